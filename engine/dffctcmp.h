#ifndef VORTE_DFFCTCMP_H
#define VORTE_DFFCTCMP_H

/*
 * The "deffacts" code generator: the deffacts module items and the
 * deffacts with their assert expressions.
 */

#include <cstdio>

#include "envrnmnt.h"

void DeffactsCompilerSetup(void *theEnv);
void DeffactsCModuleReference(void *theEnv, FILE *theFile, int count, int imageID, int maxIndices);

#endif
