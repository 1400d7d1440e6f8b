#ifndef VORTE_OBJRTMCH_H
#define VORTE_OBJRTMCH_H

/*
 * Object pattern matching: every change of an instance of a reactive class
 * that rules can see enters the object pattern network through
 * ObjectNetworkAction, and matching can be held back while a change is
 * being made (SetDelayObjectPatternMatching).
 */

#include "envrnmnt.h"

struct instance;

/* Network actions. */
#define OBJECT_ASSERT 1
#define OBJECT_RETRACT 2
#define OBJECT_MODIFY 3

/* type OBJECT_ASSERT, OBJECT_RETRACT or OBJECT_MODIFY (with the changed
   slot's name id; -1 otherwise); 0 with no instance processes the queue. */
void ObjectNetworkAction(void *theEnv, int type, struct instance *ins, int slotNameID);
/* Answers the previous setting; clearing it processes the queued actions. */
intBool SetDelayObjectPatternMatching(void *theEnv, int value);

#endif
