#ifndef VORTE_GLOBLCMP_H
#define VORTE_GLOBLCMP_H

/*
 * The "defglobal" code generator: the defglobal module items and the
 * defglobals, whose initial values a generated program evaluates at start;
 * a DEFGLOBAL_PTR node names its defglobal's element.
 */

#include <cstdio>

#include "envrnmnt.h"

void DefglobalCompilerSetup(void *theEnv);
void DefglobalCModuleReference(void *theEnv, FILE *theFile, int count, int imageID, int maxIndices);

#endif
