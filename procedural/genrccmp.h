#ifndef VORTE_GENRCCMP_H
#define VORTE_GENRCCMP_H

/*
 * The "generics" code generator: the defgeneric module items, the generic
 * functions, their methods, the methods' restrictions and the
 * restrictions' classes; a GCALL node names its generic's element.
 */

#include <cstdio>

#include "envrnmnt.h"

void SetupGenericsCompiler(void *theEnv);
void DefgenericCModuleReference(void *theEnv, FILE *theFile, int count, int imageID, int maxIndices);

#endif
