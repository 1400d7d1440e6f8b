#ifndef VORTE_RULECOM_H
#define VORTE_RULECOM_H

/*
 * The engine commands of the defrule construct (registered here with their
 * handlers in the engine modules), the join-hashing switch, and the
 * diagnostic listings matches and matches-count.
 */

#include "evaluatn.h"

void DefruleCommands(void *theEnv);

intBool EnvGetJoinHashing(void *theEnv);
/* The old value; -1, and no change, while a module holds a rule. */
intBool EnvSetJoinHashing(void *theEnv, intBool value);
int GetJoinHashingCommand(void *theEnv);
int SetJoinHashingCommand(void *theEnv);

intBool EnvMatches(void *theEnv, void *theRule);
intBool EnvMatchesCount(void *theEnv, void *theRule);
void MatchesCommand(void *theEnv);
void MatchesCountCommand(void *theEnv);

#endif
