#ifndef VORTE_DFINSBIN_H
#define VORTE_DFINSBIN_H

/*
 * The "definstances" item of binary images.
 */

#include "envrnmnt.h"

void SetupDefinstancesBload(void *theEnv);

#endif
