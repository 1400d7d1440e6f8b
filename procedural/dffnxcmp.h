#ifndef VORTE_DFFNXCMP_H
#define VORTE_DFFNXCMP_H

/*
 * The "deffunctions" code generator: the deffunction module items and the
 * deffunctions; a PCALL node names its deffunction's element.
 */

#include <cstdio>

#include "envrnmnt.h"

void SetupDeffunctionCompiler(void *theEnv);
/* The module item of a module index: "MIHS &<prefix><image>_<array>[<i>]". */
void DeffunctionCModuleReference(void *theEnv, FILE *theFile, int count, int imageID, int maxIndices);

#endif
