#ifndef VORTE_INSMULT_H
#define VORTE_INSMULT_H

/*
 * The multifield slot functions: replacing, inserting and deleting a range
 * of fields of a multifield slot in place. slot-replace$, slot-insert$ and
 * slot-delete$ work on any instance and store the new value through the
 * slot's override message, so the class's put handlers see the change;
 * slot-direct-replace$, slot-direct-insert$ and slot-direct-delete$ work
 * only inside a message handler, on the active instance, and store the
 * value directly. Each is also registered under an older name (mv-slot-
 * and direct-mv-), and every message names the function by its new name.
 *
 * Indexes are 1-based. A failure leaves the slot unchanged: the instance
 * functions then answer FALSE (or whatever the override message answers
 * once it is sent), the direct ones FALSE.
 */

#include "envrnmnt.h"
#include "evaluatn.h"

void SetupInstanceMultifieldCommands(void *theEnv);

/* User functions. */
void MVSlotReplaceCommand(void *theEnv, DATA_OBJECT_PTR_ARG result);
void MVSlotInsertCommand(void *theEnv, DATA_OBJECT_PTR_ARG result);
void MVSlotDeleteCommand(void *theEnv, DATA_OBJECT_PTR_ARG result);
int DirectMVReplaceCommand(void *theEnv);
int DirectMVInsertCommand(void *theEnv);
int DirectMVDeleteCommand(void *theEnv);

#endif
