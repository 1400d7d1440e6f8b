#ifndef VORTE_DFINSCMP_H
#define VORTE_DFINSCMP_H

/*
 * The "definstances" code generator of constructs-to-c: one array of
 * module items and one of definstances records (construct header, busy
 * count 0, make-instance list).
 */

#include <cstdio>

#include "envrnmnt.h"

void SetupDefinstancesCompiler(void *theEnv);
/* "MIHS &<prefix><image>_<array>[<element>]": the definstances module item
   of a module number. */
void DefinstancesCModuleReference(void *theEnv, FILE *theFile, int count, int imageID, int maxIndices);

#endif
