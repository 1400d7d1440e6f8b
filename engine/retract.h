#ifndef VORTE_RETRACT_H
#define VORTE_RETRACT_H

/*
 * Taking an entity out of the join network: the matches derived from its
 * alpha matches are found through the parent and child links and removed,
 * not-matches that lose their last blocker are freed, and during the
 * retraction the freed not-matches that would start new matches are queued
 * and driven only once every match holding the entity is gone.
 */

#include "engine.h"
#include "evaluatn.h"
#include "reteutil.h"

/* A drive postponed during a retraction. */
struct rdriveinfo
  {
   struct partialMatch *link;
   struct joinNode *jlist;
   struct rdriveinfo *next;
  };

/* Consumes the entity's whole list of pattern matches. */
void NetworkRetract(void *theEnv, struct patternMatch *listOfMatchedPatterns);
void PosEntryRetractAlpha(void *theEnv, struct partialMatch *alphaMatch, struct patternEntity *theEntity);
void NegEntryRetractAlpha(void *theEnv, struct partialMatch *alphaMatch, struct patternEntity *theEntity);
void PosEntryRetractBeta(void *theEnv, struct partialMatch *parentMatch, struct partialMatch *betaMatch,
                         struct patternEntity *theEntity);
void NegEntryRetractBeta(void *theEnv, struct joinNode *join, struct partialMatch *blocker,
                         struct partialMatch *notMatch, struct patternEntity *theEntity);
intBool FindNextConflictingAlphaMatch(void *theEnv, struct partialMatch *notMatch,
                                      struct partialMatch *candidates, struct joinNode *theJoin,
                                      struct partialMatch *skip);
intBool PartialMatchDefunct(void *theEnv, struct partialMatch *thePM);
/* TRUE when the match binds an alpha match made from values that its
   entity no longer holds (EngineData.StaleMatchTest): a change already
   made will retract it. Such a pair is not tested: it blocks at a not join
   and joins nothing elsewhere, and is examined again, if it still exists,
   when the waiting change has been matched. */
intBool PartialMatchStale(void *theEnv, struct partialMatch *thePM);
inline bool JoinPairStale(void *theEnv, struct partialMatch *lhsBinds, struct partialMatch *rhsBinds)
  {
   return (EngineData(theEnv)->StaleMatchTest != nullptr) &&
          (PartialMatchStale(theEnv, lhsBinds) || PartialMatchStale(theEnv, rhsBinds));
  }
void DriveRetractions(void *theEnv);
/* A freed not-match queued to be driven on can be removed, or blocked
   again, before the queue is driven: the drive of another not-match that
   the same retraction frees at once into a join from the right blocks
   matches downstream. Its queued drive goes then. */
void DropQueuedDrive(void *theEnv, struct partialMatch *notMatch);
/* Drops the queued drives of matches that hold the alpha match at bind
   position; for host code, the engine's retraction does not need it. */
void RetractCheckDriveRetractions(void *theEnv, struct alphaMatch *theAlphaNode, int position);

#endif
