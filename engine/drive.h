#ifndef VORTE_DRIVE_H
#define VORTE_DRIVE_H

/*
 * Driving matches through the joins: a new alpha match enters each join fed
 * by its pattern node, matches that satisfy a join are merged and handed to
 * its successors, and a match reaching the join that completes a rule
 * becomes an activation. A not join, and a join from the right (the closing
 * join of a nested not or exists group), keeps each left match as a
 * not-match, blocked by a match from the right or free; only free
 * not-matches flow on.
 */

#include "evaluatn.h"
#include "expressn.h"
#include "reteutil.h"

void NetworkAssert(void *theEnv, struct partialMatch *alphaMatch, struct joinNode *join);
void NetworkAssertLeft(void *theEnv, struct partialMatch *lhsBinds, struct joinNode *join);
void NetworkAssertRight(void *theEnv, struct partialMatch *rhsBinds, struct joinNode *join);
void NetworkAssertNegatedRight(void *theEnv, struct partialMatch *rhsBinds, struct joinNode *join);
void NetworkAssertRightJFTR(void *theEnv, struct partialMatch *rhsBinds, struct joinNode *join);
intBool EvaluateJoinExpression(void *theEnv, struct expr *joinExpr, struct partialMatch *lbinds,
                               struct partialMatch *rbinds, struct joinNode *joinPtr);
void PPDrive(void *theEnv, struct partialMatch *lhsBinds, struct partialMatch *rhsBinds,
             struct joinNode *join);
/* A free not-match becomes blocked: what was made from it goes. */
void PNRDrive(void *theEnv, struct joinNode *join, struct partialMatch *notMatch,
              struct partialMatch *blocker);
/* A blocked not-match becomes free: it moves to the head of its join's
   memory and activates the join's rule (FreeNotMatch), then PNLDrive drives
   it into the join's successors. */
void FreeNotMatch(void *theEnv, struct joinNode *join, struct partialMatch *notMatch);
void PNLDrive(void *theEnv, struct joinNode *join, struct partialMatch *notMatch);
void EmptyDrive(void *theEnv, struct joinNode *join, struct partialMatch *rhsBinds);
void JoinNetErrorMessage(void *theEnv, struct joinNode *joinPtr);

#endif
