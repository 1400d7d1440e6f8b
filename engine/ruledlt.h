#ifndef VORTE_RULEDLT_H
#define VORTE_RULEDLT_H

/*
 * Deleting rules: each disjunct leaves the agenda and gives back the joins
 * that no other rule shares, with their memories, and the pattern nodes
 * that no join enters any more.
 */

#include "evaluatn.h"
#include "reteutil.h"

struct defrule;

void ReturnDefrule(void *theEnv, void *theDefrule);
void DestroyDefrule(void *theEnv, void *theDefrule);
void DetachJoins(void *theEnv, struct defrule *theRule, intBool destroy);
void RemoveIntranetworkLink(void *theEnv, struct joinNode *join);

#endif
