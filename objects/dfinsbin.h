#ifndef VORTE_DFINSBIN_H
#define VORTE_DFINSBIN_H

/*
 * The "definstances" item of binary images.
 */

#include "envrnmnt.h"

void SetupDefinstancesBload(void *theEnv);
/* TRUE while the definstances are those of a loaded image, which frees
   them. */
intBool DefinstancesBloaded(void *theEnv);

#endif
