#include "drive.h"

#include <cstdlib>

#include "agenda.h"
#include "crstrtgy.h"
#include "engine.h"
#include "factrete.h"
#include "betaidx.h"
#include "lgcldpnd.h"
#include "prntutil.h"
#include "retract.h"
#include "router.h"
#include "ruledef.h"

/* Drives arrive only at new joins while a new rule is primed. */
static bool JoinClosed(void *theEnv, struct joinNode *join)
  { return EngineData(theEnv)->IncrementalResetInProgress && (! join->initialize); }

static bool NotLikeJoin(struct joinNode *join)
  { return join->patternIsNegated || join->joinFromTheRight; }

/* A comparison of fields of multifield slots (ordered facts' fields), out
   of line: its code inside every scan would slow the scans of the slot
   comparisons. */
[[gnu::noinline]] static intBool NarrowedJoinComparison(struct partialMatch *lhsBinds, struct partialMatch *rhsBinds,
                                                       struct joinNode *join, void *theValue)
  { return FactJoinCompare2With(FactOfJoinPattern(lhsBinds, rhsBinds, join), lhsBinds, rhsBinds, join, theValue); }

/* Most join tests are one of the fact network's slot comparisons, or an
   "and" of them, or one comparison of fields of multifield slots: those
   are decided here, *outcome set and TRUE answered. The comparisons have
   no effects, so one that meets anything else answers FALSE and leaves the
   whole test to the evaluator. The fact of the join's own pattern is read
   once for all the slot comparisons; the test is in line in every scan of
   candidates. */
[[gnu::always_inline]] static inline bool InlineJoinTest(void *theEnv, struct expr *theTest,
                                                        struct partialMatch *lhsBinds, struct partialMatch *rhsBinds,
                                                        struct joinNode *join, intBool *outcome)
  {
   if (theTest->type == FACT_JN_CMP1)
     {
      *outcome = FactJoinCompare(lhsBinds, rhsBinds, join, theTest->value);
      return true;
     }
   if ((theTest->type != FUNCTION_CALL) || (theTest->value != ExpressionData(theEnv)->AndDefinition))
     {
      if (theTest->type != FACT_JN_CMP2) return false;
      *outcome = NarrowedJoinComparison(lhsBinds, rhsBinds, join, theTest->value);
      return true;
     }

   struct expr *theArgument = theTest->argList;
   if ((theArgument == nullptr) || (theArgument->type != FACT_JN_CMP1)) return false;
   struct fact *ownFact = FactOfJoinPattern(lhsBinds, rhsBinds, join);
   for (; theArgument != nullptr; theArgument = theArgument->nextArg)
     {
      if (theArgument->type != FACT_JN_CMP1) return false;
      if (! FactJoinCompareWith(ownFact, lhsBinds, rhsBinds, join, theArgument->value))
        {
         *outcome = FALSE;
         return true;
        }
     }
   *outcome = TRUE;
   return true;
  }

/* The outcome of a test that the evaluator decides. A test that fails to
   evaluate blocks at a not join and joins nothing elsewhere; the error flag
   is cleared (the halt-execution flag stays and stops the command). */
[[gnu::noinline]] static intBool EvaluatedTestOutcome(void *theEnv, struct joinNode *join,
                                                      struct partialMatch *lhsBinds, struct partialMatch *rhsBinds)
  {
   intBool outcome = EvaluateJoinExpression(theEnv, join->networkTest, lhsBinds, rhsBinds, join);
   if (EvaluationData(theEnv)->EvaluationError)
     {
      outcome = join->patternIsNegated ? TRUE : FALSE;
      SetEvaluationError(theEnv, FALSE);
     }
   return outcome;
  }

/* The outcome of the join test for a pair of matches. A pair holding a
   match that a waiting change will retract is decided untested, as one
   whose test failed to evaluate. */
[[gnu::always_inline]] static inline intBool TestOutcome(void *theEnv, struct joinNode *join,
                                                        struct partialMatch *lhsBinds,
                                                        struct partialMatch *rhsBinds)
  {
   if (JoinPairStale(theEnv, lhsBinds, rhsBinds)) return NotLikeJoin(join) ? TRUE : FALSE;
   if (join->networkTest == nullptr) return TRUE;

   intBool outcome;
   if (InlineJoinTest(theEnv, join->networkTest, lhsBinds, rhsBinds, join, &outcome)) return outcome;
   return EvaluatedTestOutcome(theEnv, join, lhsBinds, rhsBinds);
  }

/* The left match was hashed for this join with another value. */
static bool HashesDiffer(struct joinNode *join, struct partialMatch *lhsBinds,
                         struct partialMatch *rhsBinds)
  {
   return (join->leftHash != nullptr) && (lhsBinds->hashExpression == join->leftHash) &&
          (lhsBinds->hashValue != rhsBinds->hashValue);
  }

/* A match leaving a join goes to every successor; the last join of a
   nested group has one successor only, the join from the right it feeds.
   The drive into the last successor is the caller's last step, so that a
   chain of joins with one successor each is walked without a call each. */
static inline void DriveToSuccessors(void *theEnv, struct partialMatch *theMatch, struct joinNode *join)
  {
   struct joinNode *successor = join->nextLevel;
   if (successor == nullptr) return;
   if (ClosesGroup(successor, join))
     {
      NetworkAssertRightJFTR(theEnv, theMatch, successor);
      return;
     }
   for (; successor->rightDriveNode != nullptr; successor = successor->rightDriveNode)
     { NetworkAssertLeft(theEnv, theMatch, successor); }
   NetworkAssertLeft(theEnv, theMatch, successor);
  }

/* AddActivation, in line for every match that a rule's last join makes:
   most rules have neither auto-focus, a dynamic salience nor watched
   activations, and while placing can wait their activations only join the
   pending ones. Whether placing can wait is asked first: under depth and
   breadth it cannot, and the activation is made by AddActivation. */
static inline void ActivateRule(void *theEnv, struct defrule *theRule, struct partialMatch *theMatch)
  {
   struct agendaData *data = AgendaData(theEnv);
   if ((! PlacementCanWait(data)) || theRule->autoFocus || (theRule->dynamicSalience != nullptr) ||
       theRule->watchActivation)
     {
      AddActivation(theEnv, theRule, theMatch);
      return;
     }
   VORTE_ASSERT(theMatch->activationf != 0);
   struct activation *newActivation =
     MakeActivation(theEnv, theRule, theMatch, [theRule] { return theRule->salience; });
   data->AgendaChanged = TRUE;
   AppendPendingActivation(data, newActivation);
  }

static void ActivateIfTerminal(void *theEnv, struct partialMatch *theMatch, struct joinNode *join)
  {
   if (join->ruleToActivate != nullptr) ActivateRule(theEnv, join->ruleToActivate, theMatch);
  }

/********************/
/* Entries          */
/********************/

void NetworkAssert(void *theEnv, struct partialMatch *alphaMatch, struct joinNode *join)
  {
   if (JoinClosed(theEnv, join)) return;

   if (join->firstJoin) EmptyDrive(theEnv, join, alphaMatch);
   else if (join->patternIsNegated) NetworkAssertNegatedRight(theEnv, alphaMatch, join);
   else NetworkAssertRight(theEnv, alphaMatch, join);
  }

/* A right entry meets the left matches of its hash value in the order of
   the memory, through the index when the join has one, else by a walk of
   the whole memory, after which the join may be indexed. The walk reads
   the next match after the current one is handled: a positive drive adds
   matches below the join only. */
void NetworkAssertRight(void *theEnv, struct partialMatch *rhsBinds, struct joinNode *join)
  {
   if (JoinClosed(theEnv, join)) return;

   struct memoryIndex *theIndex = UsableMemoryIndex(theEnv, &join->leftMemoryUse);
   if (theIndex != nullptr)
     {
      ForEachMatchOfKey(theIndex, RightMatchIndexKey(rhsBinds), [&](struct partialMatch *lhsBinds) {
         if (TestOutcome(theEnv, join, lhsBinds, rhsBinds)) PPDrive(theEnv, lhsBinds, rhsBinds, join);
      });
      return;
     }

   unsigned long walked = 0;
   for (struct partialMatch *lhsBinds = join->lastLevel->beta; lhsBinds != nullptr; lhsBinds = lhsBinds->nextInMemory)
     {
      __builtin_prefetch(lhsBinds->nextInMemory);
      walked++;
      if ((! HashesDiffer(join, lhsBinds, rhsBinds)) && TestOutcome(theEnv, join, lhsBinds, rhsBinds))
        { PPDrive(theEnv, lhsBinds, rhsBinds, join); }
     }
   ConsiderMemoryIndex(theEnv, join, &join->leftMemoryUse, walked);
  }

/* Hands every free not-match of a not-like join to visit, in memory order,
   reading the next one first: a not-match that visit blocks leaves the
   memory. After the walk the memory may be indexed. */
template <typename Visit>
static inline void WalkFreeNotMatches(void *theEnv, struct joinNode *join, Visit visit)
  {
   unsigned long walked = 0;
   struct partialMatch *notMatch = join->beta;
   while (notMatch != nullptr)
     {
      struct partialMatch *nextMatch = notMatch->nextInMemory;
      walked++;
      visit(notMatch);
      notMatch = nextMatch;
     }
   ConsiderMemoryIndex(theEnv, join, &join->leftMemoryUse, walked);
  }

/* The same for the free not-matches of a not join, each of which the
   right match may block. */
void NetworkAssertNegatedRight(void *theEnv, struct partialMatch *rhsBinds, struct joinNode *join)
  {
   if (JoinClosed(theEnv, join)) return;

   /* While changes wait, a pair holding a stale match blocks untested. */
   struct memoryIndex *theIndex =
      (EngineData(theEnv)->StaleMatchTest == nullptr) ? UsableMemoryIndex(theEnv, &join->leftMemoryUse) : nullptr;
   if (theIndex != nullptr)
     {
      ForEachMatchOfKey(theIndex, RightMatchIndexKey(rhsBinds), [&](struct partialMatch *notMatch) {
         if (TestOutcome(theEnv, join, notMatch, rhsBinds)) PNRDrive(theEnv, join, notMatch, rhsBinds);
      });
      return;
     }

   WalkFreeNotMatches(theEnv, join, [&](struct partialMatch *notMatch) {
      if ((! HashesDiffer(join, notMatch, rhsBinds)) && TestOutcome(theEnv, join, notMatch, rhsBinds))
        { PNRDrive(theEnv, join, notMatch, rhsBinds); }
   });
  }

/* The same at a join from the right, whose free not-matches a match of
   the nested group blocks when they hold the same binds. */
void NetworkAssertRightJFTR(void *theEnv, struct partialMatch *rhsBinds, struct joinNode *join)
  {
   if (JoinClosed(theEnv, join)) return;

   join->groupMemoryUse.entries++;
   struct memoryIndex *theIndex = UsableMemoryIndex(theEnv, &join->leftMemoryUse);
   if (theIndex != nullptr)
     {
      ForEachMatchOfKey(theIndex, LeftBindsIndexKey(join, rhsBinds), [&](struct partialMatch *notMatch) {
         if (SameLeftBinds(notMatch, rhsBinds)) PNRDrive(theEnv, join, notMatch, rhsBinds);
      });
      return;
     }

   WalkFreeNotMatches(theEnv, join, [&](struct partialMatch *notMatch) {
      if (SameLeftBinds(notMatch, rhsBinds)) PNRDrive(theEnv, join, notMatch, rhsBinds);
   });
  }

/* The alpha matches that a left match can join with: those of its hash
   value, which is kept in the match for the right entries. A left entry
   into a join hashed on both sides, which alone can be indexed, is
   counted. */
[[gnu::always_inline]] static inline struct partialMatch *RightCandidates(void *theEnv,
                                                                          struct partialMatch *lhsBinds,
                                                                          struct joinNode *join)
  {
   VORTE_ASSERT(! join->joinFromTheRight);
   struct patternNodeHeader *theHeader = (struct patternNodeHeader *) join->rightSideEntryStructure;
   const struct defruleData *rules = DefruleData(theEnv);
   const std::uint64_t *bucketsInUse = EngineData(theEnv)->AlphaBucketsInUse;
   if ((! rules->JoinHashing) || (join->leftHash == nullptr))
     { return LookupAlphaMemoryMatches(rules->AlphaMemoryTable, bucketsInUse, theHeader, 0); }

   join->leftMemoryUse.entries++;
   unsigned long hashValue = BetaMemoryHashValue(theEnv, join->leftHash, lhsBinds, join);
   lhsBinds->hashValue = hashValue & ((1U << PARTIAL_MATCH_HASH_BITS) - 1);
   lhsBinds->hashExpression = join->leftHash;
   return LookupAlphaMemoryMatches(rules->AlphaMemoryTable, bucketsInUse, theHeader, hashValue);
  }

/* The first candidate that blocks a not-match entering a not join or a
   join from the right, or none: the first that passes the join test and,
   at a join from the right, holds the not-match's binds. The candidates of
   a join from the right are the matches of its nested group, through the
   index of their memory when the join has one; those of a not join the
   alpha matches of the not-match's hash value. */
[[gnu::always_inline]] static inline struct partialMatch *FirstBlocker(void *theEnv, struct partialMatch *notMatch,
                                                                       struct joinNode *join)
  {
   if (! join->joinFromTheRight)
     {
      for (struct partialMatch *rhsBinds = RightCandidates(theEnv, notMatch, join);
           rhsBinds != nullptr;
           rhsBinds = rhsBinds->nextInMemory)
        { if (TestOutcome(theEnv, join, notMatch, rhsBinds)) return rhsBinds; }
      return nullptr;
     }

   join->leftMemoryUse.entries++;
   return FirstGroupMatch(theEnv, join, notMatch, [theEnv, notMatch, join](struct partialMatch *rhsBinds) {
      return TestOutcome(theEnv, join, notMatch, rhsBinds) && SameLeftBinds(notMatch, rhsBinds);
   });
  }

/* A left match at a not join or a join from the right is wrapped in a
   not-match, which the first candidate that passes the test blocks; a
   not-match that none blocks is free and flows on. The not-match is linked
   into its join's list and its left match's children once the scan has
   decided which list it belongs to: nothing reads or changes those lists
   while the tests run (no rule is deleted, nor any entity asserted or
   retracted, during a join operation), so they end as they would if it
   were linked into the blocked list first and moved on being found free. */
static void NotLikeAssertLeft(void *theEnv, struct partialMatch *lhsBinds, struct joinNode *join)
  {
   struct partialMatch *notMatch =
      AddNotMatch(theEnv, lhsBinds, join->ruleToActivate != nullptr, join->logicalJoin);

   if (join->firstJoin)
     {
      notMatch->blocked = TRUE;
      UpdatePMLinks(notMatch, lhsBinds, nullptr, join, TRUE);
      EmptyDrive(theEnv, join, notMatch);
      return;
     }

   struct partialMatch *blocker = FirstBlocker(theEnv, notMatch, join);
   if (blocker != nullptr)
     {
      notMatch->blocked = TRUE;
      UpdatePMLinks(notMatch, lhsBinds, nullptr, join, TRUE);
      SetBlocker(notMatch, blocker);
      return;
     }
   UpdatePMLinks(notMatch, lhsBinds, nullptr, join, FALSE);
   EnterMemoryIndexes(theEnv, join, notMatch);
   ActivateIfTerminal(theEnv, notMatch, join);
   DriveToSuccessors(theEnv, notMatch, join);
  }

void NetworkAssertLeft(void *theEnv, struct partialMatch *lhsBinds, struct joinNode *join)
  {
   if (JoinClosed(theEnv, join)) return;

   if (NotLikeJoin(join))
     {
      NotLikeAssertLeft(theEnv, lhsBinds, join);
      return;
     }

   if (join->firstJoin)
     {
      EmptyDrive(theEnv, join, lhsBinds);
      return;
     }

   for (struct partialMatch *rhsBinds = RightCandidates(theEnv, lhsBinds, join);
        rhsBinds != nullptr;
        rhsBinds = rhsBinds->nextInMemory)
     {
      if (TestOutcome(theEnv, join, lhsBinds, rhsBinds)) PPDrive(theEnv, lhsBinds, rhsBinds, join);
     }
  }

/********************/
/* Drives           */
/********************/

void PPDrive(void *theEnv, struct partialMatch *lhsBinds, struct partialMatch *rhsBinds,
             struct joinNode *join)
  {
   struct partialMatch *linker =
      MergePartialMatches(theEnv, lhsBinds, rhsBinds, join->ruleToActivate != nullptr, join->logicalJoin);
   UpdatePMLinks(linker, lhsBinds, rhsBinds, join, FALSE);
   EnterMemoryIndexes(theEnv, join, linker);
   ActivateIfTerminal(theEnv, linker, join);
   DriveToSuccessors(theEnv, linker, join);
  }

void FreeNotMatch(void *theEnv, struct joinNode *join, struct partialMatch *notMatch)
  {
   VORTE_ASSERT(notMatch->notOriginf && notMatch->blocked && (notMatch->owner == join));
   notMatch->blocked = FALSE;
   BlockerSlot(notMatch) = nullptr;
   UnlinkBetaPMFromNode(join, notMatch, TRUE);
   LinkBetaPMToNode(join, notMatch, FALSE);
   EnterMemoryIndexes(theEnv, join, notMatch);
   ActivateIfTerminal(theEnv, notMatch, join);
  }

void PNLDrive(void *theEnv, struct joinNode *join, struct partialMatch *notMatch)
  {
   FreeNotMatch(theEnv, join, notMatch);
   DriveToSuccessors(theEnv, notMatch, join);
  }

void PNRDrive(void *theEnv, struct joinNode *join, struct partialMatch *notMatch,
              struct partialMatch *blocker)
  {
   VORTE_ASSERT(notMatch->notOriginf && (notMatch->owner == join));
   if (notMatch->blocked) return;
   notMatch->blocked = TRUE;
   if (EngineData(theEnv)->DriveRetractionList != nullptr) DropQueuedDrive(theEnv, notMatch);

   struct activation *theActivation = (struct activation *) MatchActivation(notMatch);
   if (theActivation != nullptr) RemoveActivation(theEnv, theActivation, TRUE, TRUE);
   if (notMatch->children != nullptr) PosEntryRetractBeta(theEnv, notMatch, notMatch->children, nullptr);
   if (notMatch->dependentsf) RemoveLogicalSupport(theEnv, notMatch);

   LeaveMemoryIndexes(theEnv, join, notMatch);
   UnlinkBetaPMFromNode(join, notMatch, FALSE);
   LinkBetaPMToNode(join, notMatch, TRUE);
   SetBlocker(notMatch, blocker);
  }

void EmptyDrive(void *theEnv, struct joinNode *join, struct partialMatch *rhsBinds)
  {
   if (join->networkTest != nullptr)
     {
      intBool outcome = EvaluateJoinExpression(theEnv, join->networkTest, nullptr, rhsBinds, join);
      SetEvaluationError(theEnv, FALSE);
      if (! outcome) return;
     }

   if (join->patternIsNegated)
     {
      SystemError(theEnv, "DRIVE", 2);
      EnvExitRouter(theEnv, EXIT_FAILURE);
      return;
     }

   struct partialMatch *linker =
      CopyPartialMatch(theEnv, rhsBinds, join->ruleToActivate != nullptr, join->logicalJoin);
   UpdatePMLinks(linker, nullptr, rhsBinds, join, FALSE);
   EnterMemoryIndexes(theEnv, join, linker);
   ActivateIfTerminal(theEnv, linker, join);
   DriveToSuccessors(theEnv, linker, join);
  }

/********************/
/* Join tests       */
/********************/

static intBool EvaluateJoinArguments(void *theEnv, struct expr *theArguments, bool singleArgument,
                                     bool andLogic, struct joinNode *joinPtr);

/* The outcome of an argument that is no network primitive; *failed is set
   when an evaluation error makes the whole test FALSE. Kept out of line:
   the tests of most joins are primitives only. */
[[gnu::noinline]] static intBool EvaluateGeneralJoinArgument(void *theEnv, struct expr *theArgument,
                                                             struct joinNode *joinPtr, bool *failed)
  {
   struct expressionData *expressions = ExpressionData(theEnv);

   if ((theArgument->type == FUNCTION_CALL) &&
       ((theArgument->value == expressions->OrDefinition) || (theArgument->value == expressions->AndDefinition)))
     {
      intBool outcome = EvaluateJoinArguments(theEnv, theArgument->argList, false,
                                              theArgument->value == expressions->AndDefinition, joinPtr);
      if (EvaluationData(theEnv)->EvaluationError) *failed = true;
      return outcome;
     }

   DATA_OBJECT theResult;
   EvaluateExpression(theEnv, theArgument, &theResult);
   if (EvaluationData(theEnv)->EvaluationError)
     {
      JoinNetErrorMessage(theEnv, joinPtr);
      *failed = true;
      return FALSE;
     }
   return ((theResult.type == SYMBOL) && (theResult.value == EnvFalseSymbol(theEnv))) ? FALSE : TRUE;
  }

/* The fact network's join comparisons are evaluated in line on the matches
   of the join-test context. */
static intBool EvaluateJoinArguments(void *theEnv, struct expr *theArguments, bool singleArgument,
                                     bool andLogic, struct joinNode *joinPtr)
  {
   const struct engineData *data = EngineData(theEnv);
   intBool outcome = TRUE;
   for (struct expr *theArgument = theArguments;
        theArgument != nullptr;
        theArgument = singleArgument ? nullptr : theArgument->nextArg)
     {
      DATA_OBJECT theResult;
      if (theArgument->type == FACT_JN_CMP1)
        {
         outcome = FactJoinCompare(data->JoinTestLeftMatch, data->JoinTestRightMatch, data->JoinTestJoin,
                                   theArgument->value);
        }
      else if (theArgument->type == FACT_JN_CMP2)
        {
         outcome = NarrowedJoinComparison(data->JoinTestLeftMatch, data->JoinTestRightMatch, data->JoinTestJoin,
                                          theArgument->value);
        }
      else if (! EvaluateNetworkPrimitive(theEnv, theArgument, &theResult, &outcome))
        {
         bool failed = false;
         outcome = EvaluateGeneralJoinArgument(theEnv, theArgument, joinPtr, &failed);
         if (failed) return FALSE;
        }
      if (andLogic && (! outcome)) return FALSE;
      if ((! andLogic) && outcome) return TRUE;
     }
   return outcome;
  }

intBool EvaluateJoinExpression(void *theEnv, struct expr *joinExpr, struct partialMatch *lbinds,
                               struct partialMatch *rbinds, struct joinNode *joinPtr)
  {
   if (joinExpr == nullptr) return TRUE;

   JoinTestScope context(theEnv, lbinds, rbinds, joinPtr);
   if (joinExpr->type == FUNCTION_CALL)
     {
      struct expressionData *expressions = ExpressionData(theEnv);
      if (joinExpr->value == expressions->AndDefinition)
        { return EvaluateJoinArguments(theEnv, joinExpr->argList, false, true, joinPtr); }
      if (joinExpr->value == expressions->OrDefinition)
        { return EvaluateJoinArguments(theEnv, joinExpr->argList, false, false, joinPtr); }
     }
   return EvaluateJoinArguments(theEnv, joinExpr, true, true, joinPtr);
  }

void JoinNetErrorMessage(void *theEnv, struct joinNode *joinPtr)
  {
   PrintErrorIDFormatted(theEnv, "DRIVE", 1, TRUE,
                         "This error occurred in the join network\n"
                         "   Problem resides in join #%d in rule(s):\n", (int) joinPtr->depth);
   TraceErrorToRule(theEnv, joinPtr, "      ");
   EnvPrintRouter(theEnv, WERROR, "\n");
  }
