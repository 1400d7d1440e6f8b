#ifndef VORTE_TMPLTCMP_H
#define VORTE_TMPLTCMP_H

/*
 * The "deftemplate" code generator: the deftemplate module items, the
 * deftemplates and their slots; a DEFTEMPLATE_PTR node names its
 * template's element.
 */

#include <cstdio>

#include "envrnmnt.h"

void DeftemplateCompilerSetup(void *theEnv);
void DeftemplateCModuleReference(void *theEnv, FILE *theFile, int count, int imageID, int maxIndices);

#endif
