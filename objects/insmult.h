#ifndef VORTE_INSMULT_H
#define VORTE_INSMULT_H

/*
 * The multifield slot functions (slot-replace$, slot-insert$, slot-delete$ and
 * their direct forms).
 */

#include "envrnmnt.h"

void SetupInstanceMultifieldCommands(void *theEnv);

#endif
