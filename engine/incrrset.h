#ifndef VORTE_INCRRSET_H
#define VORTE_INCRRSET_H

/*
 * Incremental reset: a rule added while facts and instances exist is primed
 * at once. Only its new pattern nodes and joins (those with the initialize
 * flag) receive the existing matches; the drive entries ignore every other
 * join meanwhile.
 */

#include "evaluatn.h"
#include "reteutil.h"

struct defrule;

void IncrementalReset(void *theEnv, struct defrule *tempRule);
intBool EnvGetIncrementalReset(void *theEnv);
/* The old value; -1, and no change, while a module holds a rule. */
intBool EnvSetIncrementalReset(void *theEnv, intBool value);
void PrimeJoin(void *theEnv, struct joinNode *joinPtr);
void CheckForPrimableJoins(void *theEnv, struct defrule *tempRule);
int GetIncrementalResetCommand(void *theEnv);
int SetIncrementalResetCommand(void *theEnv);

#endif
