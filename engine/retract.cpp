#include "retract.h"

#include "agenda.h"
#include "drive.h"
#include "engine.h"
#include "betaidx.h"
#include "lgcldpnd.h"
#include "memalloc.h"
#include "prntutil.h"
#include "ruledef.h"

static struct joinNode *JoinOf(struct partialMatch *theMatch)
  { return (struct joinNode *) theMatch->owner; }

/* Takes out of the queue of postponed drives every entry whose match
   passes the test. */
template <typename Test>
static void RemoveQueuedDrives(void *theEnv, Test matches)
  {
   struct rdriveinfo **link = &EngineData(theEnv)->DriveRetractionList;
   while (*link != nullptr)
     {
      struct rdriveinfo *tempDR = *link;
      if (matches(tempDR->link))
        {
         *link = tempDR->next;
         rtn_struct(theEnv, rdriveinfo, tempDR);
        }
      else link = &tempDR->next;
     }
  }

void DropQueuedDrive(void *theEnv, struct partialMatch *theMatch)
  { RemoveQueuedDrives(theEnv, [theMatch](struct partialMatch *queued) { return queued == theMatch; }); }

/* RemoveActivation with the agenda updated, in line for the removal of
   matches: most activations removed with their matches are pending ones of
   rules whose activations are not watched, which only leave the pending
   list. Under depth and breadth none is pending. */
static inline void RemoveMatchActivation(void *theEnv, struct activation *theActivation)
  {
   struct agendaData *data = AgendaData(theEnv);
   if ((data->PendingFirst == nullptr) || (! PlacementPending(data, theActivation)) ||
       theActivation->theRule->watchActivation)
     {
      RemoveActivation(theEnv, theActivation, TRUE, TRUE);
      return;
     }
   UnlinkPendingActivation(data, theActivation);
   ReleaseActivation(theEnv, theActivation, TRUE);
  }

/* A removed beta match, whose descendants are gone, loses its activation,
   its memory and its parents, then its logical support and its entries in
   the indexes over its memory, and is freed. Its
   own links are cleared only when it waits on the garbage list, as the
   basis of the rule now firing: a block freed at once is read by nobody.
   Only a match that a block cut off can be a not-match waiting in the
   queue of postponed drives: those of a retraction bind none of the
   retracting entity's matches that it removes. Nothing here changes the
   match's flags, so they are read once; a match that is neither busy, nor
   has dependents, nor is indexed goes straight back to its pool. */
[[gnu::always_inline]] static inline void RemoveBetaMatch(void *theEnv, struct joinNode *join,
                                                         struct partialMatch *theMatch, bool cutByBlock)
  {
   VORTE_ASSERT(theMatch->betaMemory && (theMatch->children == nullptr) && (JoinOf(theMatch) == join));
   const unsigned int flags = ReadPartialMatchFlagWord(theMatch);
   if (flags & PM_ACTIVATION_BIT)
     {
      struct activation *theActivation = (struct activation *) ActivationSlot(theMatch);
      if (theActivation != nullptr) RemoveMatchActivation(theEnv, theActivation);
     }
   DetachBetaPMFromNode(join, theMatch, (flags & PM_BLOCKED_BIT) ? TRUE : FALSE);
   if (theMatch->rightParent != nullptr) DetachBetaPMFromRight(theMatch);
   if (theMatch->leftParent != nullptr) DetachBetaPMFromLeft(theMatch);
   if (flags & PM_DEPENDENTS_BIT) RemoveLogicalSupport(theEnv, theMatch);
   if (cutByBlock && (flags & PM_NOT_ORIGIN_BIT) && (EngineData(theEnv)->DriveRetractionList != nullptr))
     { DropQueuedDrive(theEnv, theMatch); }
   if ((flags & (PM_BUSY_BIT | PM_DEPENDENTS_BIT | PM_INDEXED_BIT)) == 0)
     {
      VORTE_ASSERT(PartialMatchSizeOfFlags(flags) == PartialMatchSize(theMatch));
      rtn_mem(theEnv, PartialMatchSizeOfFlags(flags), theMatch);
      return;
     }
   if (flags & PM_INDEXED_BIT) LeaveMemoryIndexesInFull(theEnv, join, theMatch);
   if (flags & PM_BUSY_BIT) ClearPMLinks(theMatch);
   ReturnPartialMatch(theEnv, theMatch);
  }

/* The alpha match leaves its memory for the garbage list, and the
   entity's record of it is freed. */
static void LeaveMemoryAndList(void *theEnv, struct patternMatch *theRecord)
  {
   struct partialMatch *alphaPM = theRecord->theMatch;
   RemoveAlphaMemoryMatches(theEnv, theRecord->matchingPattern, alphaPM, AlphaMatchOf(alphaPM));
   rtn_struct(theEnv, patternMatch, theRecord);
  }

/* The positive pass: every match made from the entity's alpha matches
   goes, but the not-matches they block. An alpha match left with no
   children is done with; the list's remaining records, whose alpha
   matches block not-matches, are answered. */
static struct patternMatch *RetractPositivePass(void *theEnv, struct patternMatch *listOfMatchedPatterns)
  {
   struct engineData *data = EngineData(theEnv);
   struct patternMatch *lastMatch = nullptr;
   struct patternMatch *tempMatch = listOfMatchedPatterns;
   while (tempMatch != nullptr)
     {
      struct patternMatch *nextMatch = tempMatch->next;
      struct partialMatch *alphaPM = tempMatch->theMatch;
      VORTE_ASSERT((! alphaPM->betaMemory) && (AlphaMatchOf(alphaPM)->matchingItem == data->RetractingEntity));
      data->RetractingMatches = tempMatch;
      PosEntryRetractAlpha(theEnv, alphaPM, AlphaMatchOf(alphaPM)->matchingItem);

      if (alphaPM->children == nullptr)
        {
         if (lastMatch == nullptr) listOfMatchedPatterns = nextMatch;
         else lastMatch->next = nextMatch;
         LeaveMemoryAndList(theEnv, tempMatch);
        }
      else lastMatch = tempMatch;
      tempMatch = nextMatch;
     }
   return listOfMatchedPatterns;
  }

/* The negative pass: the not-matches that the remaining alpha matches
   block lose their blocker, and the alpha matches go. */
static void RetractNegativePass(void *theEnv, struct patternMatch *listOfMatchedPatterns)
  {
   struct engineData *data = EngineData(theEnv);
   struct patternMatch *tempMatch = listOfMatchedPatterns;
   while (tempMatch != nullptr)
     {
      struct patternMatch *nextMatch = tempMatch->next;
      struct partialMatch *alphaPM = tempMatch->theMatch;
      data->RetractingMatches = tempMatch;
      NegEntryRetractAlpha(theEnv, alphaPM, AlphaMatchOf(alphaPM)->matchingItem);
      LeaveMemoryAndList(theEnv, tempMatch);
      tempMatch = nextMatch;
     }
  }

void NetworkRetract(void *theEnv, struct patternMatch *listOfMatchedPatterns)
  {
   struct engineData *data = EngineData(theEnv);
   struct patternEntity *outerEntity = data->RetractingEntity;
   struct patternMatch *outerMatches = data->RetractingMatches;
   if (listOfMatchedPatterns != nullptr)
     { data->RetractingEntity = AlphaMatchOf(listOfMatchedPatterns->theMatch)->matchingItem; }

   RetractNegativePass(theEnv, RetractPositivePass(theEnv, listOfMatchedPatterns));

   data->RetractingEntity = outerEntity;
   data->RetractingMatches = outerMatches;
   DriveRetractions(theEnv);
  }

/* TRUE when the retraction in progress has still to remove the alpha
   match (the one it is removing included). */
static bool StillToRetract(void *theEnv, struct alphaMatch *theMatch)
  {
   for (struct patternMatch *rest = EngineData(theEnv)->RetractingMatches; rest != nullptr; rest = rest->next)
     { if (AlphaMatchOf(rest->theMatch) == theMatch) return true; }
   return false;
  }

static bool BindsRetractingMatch(void *theEnv, struct partialMatch *notMatch)
  {
   unsigned count = EntityBindCount(notMatch);
   for (unsigned i = 0; i < count; i++)
     { if (StillToRetract(theEnv, notMatch->binds[i].theMatch)) return true; }
   return false;
  }

/* TRUE when some bind of the match (its blocker aside) is the alpha match
   of an entity that can change while matched (facts cannot) and answers
   the question. */
template <typename Question>
static bool SomeChangeableBind(struct partialMatch *thePM, Question answers)
  {
   unsigned count = EntityBindCount(thePM);
   for (unsigned i = 0; i < count; i++)
     {
      struct alphaMatch *theMatch = thePM->binds[i].theMatch;
      if ((theMatch == nullptr) || (theMatch->matchingItem == nullptr)) continue;
      if ((theMatch->matchingItem->theInfo->synchronized != nullptr) && answers(theMatch)) return true;
     }
   return false;
  }

/* A match of an instance that the retraction in progress has still to
   remove: an instance's modify retracts its matches after its slots
   changed, oldest first, so the newer ones no longer fit the slots. */
static bool ChangedMatchStillToRetract(void *theEnv, struct partialMatch *thePM)
  {
   struct engineData *data = EngineData(theEnv);
   if (data->RetractingMatches == nullptr) return false;
   return SomeChangeableBind(thePM, [theEnv, data](struct alphaMatch *theMatch) {
      return (theMatch->matchingItem == data->RetractingEntity) && StillToRetract(theEnv, theMatch);
   });
  }

static void QueueDrive(void *theEnv, struct partialMatch *notMatch, struct joinNode *firstSuccessor)
  {
   struct rdriveinfo *tempDR = get_struct(theEnv, rdriveinfo);
   tempDR->link = notMatch;
   tempDR->jlist = firstSuccessor;
   tempDR->next = EngineData(theEnv)->DriveRetractionList;
   EngineData(theEnv)->DriveRetractionList = tempDR;
  }

/* The blocker of a not-match goes away: the not-match takes the next
   blocker it finds, or is freed and driven on. TRUE when it was driven on
   at once, which may have removed matches anywhere below its successors. */
static intBool UnblockNotMatch(void *theEnv, struct joinNode *join, struct partialMatch *blocker,
                               struct partialMatch *notMatch, struct patternEntity *theEntity)
  {
   BlockerSlot(notMatch) = nullptr;
   UnlinkBetaPMFromRight(notMatch);

   if (FindNextConflictingAlphaMatch(theEnv, notMatch, blocker->nextInMemory, join, blocker)) return FALSE;

   /* With no entity retracting, the freed not-match flows on at once, as
      one that the left entry finds free. A removal below a match being
      blocked names no entity, but may run during a retraction. */
   struct patternEntity *retracting = (theEntity != nullptr) ? theEntity : EngineData(theEnv)->RetractingEntity;
   if (retracting == nullptr)
     {
      PNLDrive(theEnv, join, notMatch);
      return TRUE;
     }

   FreeNotMatch(theEnv, join, notMatch);

   struct joinNode *successor = join->nextLevel;
   if (successor == nullptr) return FALSE;

   if (ClosesGroup(successor, join))
     {
      NetworkAssertRightJFTR(theEnv, notMatch, successor);
      return TRUE;
     }
   /* The not-match waits for the end of the retraction, unless it binds a
      match that the retraction is still to remove, and then goes with it.
      It may bind the entity through a match that stays: a change of an
      instance's slots retracts only the matches that test them. */
   if (! BindsRetractingMatch(theEnv, notMatch)) QueueDrive(theEnv, notMatch, successor);
   return FALSE;
  }

/* The neighbours of a match in its join's memory are written when it is
   unlinked, after the walk below it; they are most often the matches that
   the walk removes next at that join, and have mostly left the cache. */
static inline void PrefetchMemoryNeighbours(struct partialMatch *theMatch)
  {
   __builtin_prefetch(theMatch->nextInMemory, 1);
   __builtin_prefetch(theMatch->prevInMemory, 1);
  }

/* The walk descends one join at a time and joins are at most
   MAXIMUM_JOIN_DEPTH deep, so its stack cannot grow past this. Each entry
   is a match whose children are being removed; its join is read from it
   when a leaf needs it. */
#define REMOVAL_STACK_SIZE (MAXIMUM_JOIN_DEPTH + 2)

/* Depth first without recursion. A parent, the root included, is examined
   again when the walk comes back to it, for the children that remain: a
   blocked not-match of a join from the right is a child of its blocker and
   is followed by no sibling link; it leaves the blocker's children when it
   is unblocked or blocked by another match. In line in the removal of an
   alpha match's children, which walks below each of them. TRUE when a
   not-match it unblocked was driven on at once. */
[[gnu::always_inline]] static inline intBool RemoveDescendants(void *theEnv, struct partialMatch **stack,
                                                           struct partialMatch *parentMatch,
                                                           struct partialMatch *betaMatch,
                                                           struct patternEntity *theEntity, bool cutByBlock)
  {
   int top = 0;
   stack[top++] = parentMatch;
   intBool droveAtOnce = FALSE;

   struct partialMatch *current = betaMatch;
   while (true)
     {
      while (current->children != nullptr)
        {
         VORTE_ASSERT(top < REMOVAL_STACK_SIZE);
         PrefetchMemoryNeighbours(current);
         stack[top++] = current;
         current = current->children;
        }

      struct joinNode *join = JoinOf(current);
      struct partialMatch *parent = stack[top - 1];
      struct partialMatch *nextMatch;
      /* ClosesGroup(join, JoinOf(parent)), with the parent's join read
         only at a join from the right. */
      if (join->joinFromTheRight && (join->rightSideEntryStructure == (void *) JoinOf(parent)))
        {
         nextMatch = parent;
         top--;
         if (UnblockNotMatch(theEnv, join, parent, current, theEntity)) droveAtOnce = TRUE;
        }
      else
        {
         nextMatch = current->nextLeftChild;
         RemoveBetaMatch(theEnv, join, current, cutByBlock);
         if (nextMatch == nullptr)
           {
            nextMatch = parent;
            top--;
           }
        }

      if (nextMatch == parentMatch)
        {
         if (parentMatch->children == nullptr) return droveAtOnce;
         stack[top++] = parentMatch;
         nextMatch = parentMatch->children;
        }
      current = nextMatch;
     }
  }

/* The descendants of a not-match being blocked go. */
void PosEntryRetractBeta(void *theEnv, struct partialMatch *parentMatch, struct partialMatch *betaMatch,
                         struct patternEntity *theEntity)
  {
   struct partialMatch *stack[REMOVAL_STACK_SIZE];
   RemoveDescendants(theEnv, stack, parentMatch, betaMatch, theEntity, true);
  }

/* The not-matches that the alpha match blocks stay for the negative pass.
   Descendants are always newer than their ancestors, so the next older
   child survives the removal of the current one, unless a not-match that
   the removal unblocked was driven on at once: blocking a match downstream
   removes that match's descendants, which may be other children of this
   alpha match. The walk then goes on from the first child left, in the
   same order. */
void PosEntryRetractAlpha(void *theEnv, struct partialMatch *alphaMatch, struct patternEntity *theEntity)
  {
   struct partialMatch *stack[REMOVAL_STACK_SIZE];
   struct partialMatch *betaMatch = alphaMatch->children;
   while (betaMatch != nullptr)
     {
      struct partialMatch *nextMatch = betaMatch->nextRightChild;
      __builtin_prefetch(nextMatch);
      if (! JoinOf(betaMatch)->patternIsNegated)
        {
         intBool droveAtOnce = (betaMatch->children != nullptr) &&
                               RemoveDescendants(theEnv, stack, betaMatch, betaMatch->children, theEntity, false);
         RemoveBetaMatch(theEnv, JoinOf(betaMatch), betaMatch, false);
         if (droveAtOnce) nextMatch = alphaMatch->children;
        }
      betaMatch = nextMatch;
     }
  }

/* Each not-match leaves the alpha match's children when it is handled, and
   the drive into a join from the right that an unblocked not-match starts
   at once may remove other children: the walk always takes the first one
   left. */
void NegEntryRetractAlpha(void *theEnv, struct partialMatch *alphaMatch, struct patternEntity *theEntity)
  {
   struct partialMatch *notMatch;
   while ((notMatch = alphaMatch->children) != nullptr)
     {
      struct joinNode *join = JoinOf(notMatch);
      if (! join->patternIsNegated)
        {
         SystemError(theEnv, "RETRACT", 117);
         return;
        }
      NegEntryRetractBeta(theEnv, join, alphaMatch, notMatch, theEntity);
     }
  }

void NegEntryRetractBeta(void *theEnv, struct joinNode *join, struct partialMatch *blocker,
                         struct partialMatch *notMatch, struct patternEntity *theEntity)
  { UnblockNotMatch(theEnv, join, blocker, notMatch, theEntity); }

/* A candidate blocks the not-match unless it is the one to pass by or its
   instance waits for its assertion or retraction; a stale candidate
   blocks untested, and is examined again when it goes. */
static bool CandidateBlocks(void *theEnv, struct partialMatch *notMatch, struct partialMatch *candidate,
                            struct joinNode *theJoin, struct partialMatch *skip)
  {
   if ((candidate == skip) || PartialMatchDefunct(theEnv, candidate)) return false;

   intBool result = TRUE;
   if ((theJoin->networkTest != nullptr) && (! ChangedMatchStillToRetract(theEnv, candidate)) &&
       (! JoinPairStale(theEnv, notMatch, candidate)))
     {
      result = EvaluateJoinExpression(theEnv, theJoin->networkTest, notMatch, candidate, theJoin);
      if (GetEvaluationError(theEnv))
        {
         result = TRUE;
         SetEvaluationError(theEnv, FALSE);
        }
     }
   return result && ((! theJoin->joinFromTheRight) || SameLeftBinds(notMatch, candidate));
  }

/* The first candidate that blocks the not-match, or none. Hash values are
   not compared: the candidates are the rest of the old blocker's alpha
   memory, which the not-match's left hash value chose, or at a join from
   the right the matches of the nested group, through the index of their
   memory when the join has one. */
static struct partialMatch *NextBlocker(void *theEnv, struct partialMatch *notMatch,
                                        struct partialMatch *candidates, struct joinNode *theJoin,
                                        struct partialMatch *skip)
  {
   auto blocks = [theEnv, notMatch, theJoin, skip](struct partialMatch *candidate) {
      return CandidateBlocks(theEnv, notMatch, candidate, theJoin, skip);
   };
   if (! theJoin->joinFromTheRight)
     {
      for (struct partialMatch *candidate = candidates; candidate != nullptr; candidate = candidate->nextInMemory)
        { if (blocks(candidate)) return candidate; }
      return nullptr;
     }

   return FirstGroupMatch(theEnv, theJoin, notMatch, blocks);
  }

/* TRUE when a candidate blocks the not-match: it is then the not-match's
   blocker. */
intBool FindNextConflictingAlphaMatch(void *theEnv, struct partialMatch *notMatch,
                                      struct partialMatch *candidates, struct joinNode *theJoin,
                                      struct partialMatch *skip)
  {
   struct partialMatch *blocker = NextBlocker(theEnv, notMatch, candidates, theJoin, skip);
   if (blocker == nullptr) return FALSE;
   SetBlocker(notMatch, blocker);
   return TRUE;
  }

/* An instance whose assertion or retraction waits answers its
   synchronisation test with FALSE. */
intBool PartialMatchDefunct(void *theEnv, struct partialMatch *thePM)
  {
   return SomeChangeableBind(thePM, [theEnv](struct alphaMatch *theMatch) {
      struct patternEntity *theEntity = theMatch->matchingItem;
      return ! (*theEntity->theInfo->synchronized)(theEnv, theEntity);
   }) ? TRUE : FALSE;
  }

intBool PartialMatchStale(void *theEnv, struct partialMatch *thePM)
  {
   auto staleMatchTest = EngineData(theEnv)->StaleMatchTest;
   VORTE_ASSERT(staleMatchTest != nullptr);
   return SomeChangeableBind(thePM, [theEnv, staleMatchTest](struct alphaMatch *theMatch) {
      return (*staleMatchTest)(theEnv, theMatch) != FALSE;
   }) ? TRUE : FALSE;
  }

void DriveRetractions(void *theEnv)
  {
   struct engineData *data = EngineData(theEnv);
   while (data->DriveRetractionList != nullptr)
     {
      struct rdriveinfo *tempDR = data->DriveRetractionList;
      data->DriveRetractionList = tempDR->next;
      VORTE_ASSERT(! tempDR->link->blocked);
      for (struct joinNode *join = tempDR->jlist; join != nullptr; join = join->rightDriveNode)
        { NetworkAssertLeft(theEnv, tempDR->link, join); }
      rtn_struct(theEnv, rdriveinfo, tempDR);
     }
  }

void RetractCheckDriveRetractions(void *theEnv, struct alphaMatch *theAlphaNode, int position)
  {
   RemoveQueuedDrives(theEnv, [theAlphaNode, position](struct partialMatch *queued) {
      return (position >= 0) && (queued->bcount > (unsigned) position) &&
             (queued->binds[position].theMatch == theAlphaNode);
   });
  }
