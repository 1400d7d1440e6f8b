#ifndef VORTE_DFINSCMP_H
#define VORTE_DFINSCMP_H

/*
 * The "definstances" code generator of constructs-to-c.
 */

#include "envrnmnt.h"

void SetupDefinstancesCompiler(void *theEnv);

#endif
