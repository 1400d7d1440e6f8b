#include "factmch.h"

#include <algorithm>
#include <cstdio>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "drive.h"
#include "engine.h"
#include "evaluatn.h"
#include "factbld.h"
#include "factmngr.h"
#include "factrete.h"
#include "levelidx.h"
#include "memalloc.h"
#include "prntutil.h"
#include "router.h"
#include "ruledef.h"
#include "tmpltdef.h"
#include "tmpltutl.h"

/*****************************************/
/* Errors in node tests.                 */
/*****************************************/

/* Names the rules whose patterns end at or below the node. */
static void TraceErrorToJoin(void *theEnv, struct factPatternNode *patternPtr, int traceRight)
  {
   for (; patternPtr != nullptr; patternPtr = traceRight ? patternPtr->rightNode : nullptr)
     {
      if (! patternPtr->header.stopNode)
        {
         TraceErrorToJoin(theEnv, patternPtr->nextLevel, TRUE);
         continue;
        }

      for (struct joinNode *joinPtr = patternPtr->header.entryJoin; joinPtr != nullptr; joinPtr = joinPtr->rightMatchNode)
        {
         char buffer[60];
         std::snprintf(buffer, sizeof(buffer), "      Of pattern #%d in rule(s):\n",
                       GetPatternNumberFromJoin(joinPtr));
         EnvPrintRouter(theEnv, WERROR, buffer);
         TraceErrorToRule(theEnv, joinPtr, "         ");
        }
     }
  }

/* [FACTMCH1]: a node test signalled an error for the fact being matched. */
static void PatternNetErrorMessage(void *theEnv, struct factPatternNode *patternPtr)
  {
   struct fact *theFact = FactData(theEnv)->PatternFact;

   PrintErrorID(theEnv, "FACTMCH", 1, TRUE);
   EnvPrintRouter(theEnv, WERROR, "This error occurred in the fact pattern network\n");
   EnvPrintRouter(theEnv, WERROR, "   Currently active fact: ");
   PrintFact(theEnv, WERROR, theFact, FALSE, FALSE);
   EnvPrintRouter(theEnv, WERROR, "\n");

   char buffer[40];
   if (theFact->whichDeftemplate->implied)
     {
      std::snprintf(buffer, sizeof(buffer), "   Problem resides in field #%d\n", (int) patternPtr->whichField);
      EnvPrintRouter(theEnv, WERROR, buffer);
     }
   else
     {
      struct templateSlot *theSlot = GetNthSlot(theFact->whichDeftemplate, patternPtr->whichSlot);
      EnvPrintRouter(theEnv, WERROR, "   Problem resides in slot ");
      EnvPrintRouter(theEnv, WERROR, (theSlot != nullptr) ? ValueToString(theSlot->slotName) : "");
      EnvPrintRouter(theEnv, WERROR, "\n");
     }

   TraceErrorToJoin(theEnv, patternPtr, FALSE);
   EnvPrintRouter(theEnv, WERROR, "\n");
  }

/*****************************************/
/* Node tests.                           */
/*****************************************/

namespace
  {
   bool IsCallOf(struct expr *theTest, struct FunctionDefinition *theFunction)
     { return (theTest->type == FUNCTION_CALL) && (theTest->value == (void *) theFunction); }

   /* The primitives that node tests use most are called directly, with the
      expression made current as the evaluator would. */
   intBool CallPrimitive(void *theEnv, struct expr *theTest,
                         intBool (*primitive)(void *, void *, DATA_OBJECT *))
     {
      DATA_OBJECT theResult;
      struct evaluationData *data = EvaluationData(theEnv);
      struct expr *oldExpression = data->EvaluatingExpression;
      data->EvaluatingExpression = theTest;
      intBool rv = (*primitive)(theEnv, theTest->value, &theResult);
      data->EvaluatingExpression = oldExpression;
      return rv;
     }
  }

/* A level of many rules' constants on one slot is a list of constant
   tests that each fact passes through: they are decided in line from the
   test expression, and a run of them that fail is passed over in one
   loop. A failed constant test has no effect and signals no error, so
   passing it over leaves what the walk does unchanged. */
static inline bool IsConstantTest(const struct expr *theTest)
  { return (theTest != nullptr) && ((theTest->type == FACT_PN_CONSTANT1) || (theTest->type == FACT_PN_CONSTANT2)); }

static inline bool ConstantTestPasses(struct fact *theFact, const struct expr *theTest)
  {
   if (theTest->type == FACT_PN_CONSTANT1) return FactPNConstant1Holds(theFact, theTest->value, theTest->argList);
   return FactPNConstant2Holds(theFact, theTest->value, theTest->argList);
  }

/* Whether the node ends a run of failed constants: it is a multifield
   node, or its test is not a constant test, or the fact passes it. */
static inline bool EndsFailedConstants(struct fact *theFact, const struct factPatternNode *theNode)
  {
   return theNode->header.multifieldNode || (! IsConstantTest(theNode->networkTest)) ||
          ConstantTestPasses(theFact, theNode->networkTest);
  }

/* TRUE when the node's test holds for the fact being matched; a test that
   signals an error is reported and counts as FALSE. */
static intBool EvaluatePatternExpression(void *theEnv, struct factPatternNode *patternPtr,
                                         struct expr *theTest)
  {
   if (theTest == nullptr) return TRUE;

   switch (theTest->type)
     {
      case FACT_PN_CONSTANT1:
      case FACT_PN_CONSTANT2:
        return ConstantTestPasses(FactData(theEnv)->PatternFact, theTest);
      case FACT_SLOT_LENGTH: return CallPrimitive(theEnv, theTest, FactSlotLength);
      default: break;
     }

   if (IsCallOf(theTest, ExpressionData(theEnv)->OrDefinition))
     {
      for (theTest = theTest->argList; theTest != nullptr; theTest = theTest->nextArg)
        {
         if (EvaluatePatternExpression(theEnv, patternPtr, theTest))
           { return GetEvaluationError(theEnv) ? FALSE : TRUE; }
         if (GetEvaluationError(theEnv)) return FALSE;
        }
      return FALSE;
     }

   if (IsCallOf(theTest, ExpressionData(theEnv)->AndDefinition))
     {
      for (theTest = theTest->argList; theTest != nullptr; theTest = theTest->nextArg)
        {
         if (! EvaluatePatternExpression(theEnv, patternPtr, theTest)) return FALSE;
         if (GetEvaluationError(theEnv)) return FALSE;
        }
      return TRUE;
     }

   DATA_OBJECT theResult;
   if (EvaluateExpression(theEnv, theTest, &theResult))
     {
      PatternNetErrorMessage(theEnv, patternPtr);
      return FALSE;
     }

   return ((theResult.type == SYMBOL) && (theResult.value == EnvFalseSymbol(theEnv))) ? FALSE : TRUE;
  }

/*****************************************/
/* Hand-off to the join network.         */
/*****************************************/

namespace
  {
   bool SameMarkers(struct multifieldMarker *markers1, struct multifieldMarker *markers2)
     {
      for (; (markers1 != nullptr) && (markers2 != nullptr); markers1 = markers1->next, markers2 = markers2->next)
        {
         if ((markers1->whichField != markers2->whichField) ||
             (markers1->where.whichSlotNumber != markers2->where.whichSlotNumber) ||
             (markers1->startPosition != markers2->startPosition) ||
             (markers1->endPosition != markers2->endPosition))
           { return false; }
        }
      return (markers1 == nullptr) && (markers2 == nullptr);
     }

   /* The fact's alpha match at the node for the same multifield bindings,
      or none. */
   struct partialMatch *ExistingAlphaMatch(struct fact *theFact, struct patternNodeHeader *theHeader,
                                           struct multifieldMarker *markers)
     {
      for (struct patternMatch *theMatch = theFact->list; theMatch != nullptr; theMatch = theMatch->next)
        {
         if ((theMatch->matchingPattern == theHeader) &&
             SameMarkers(AlphaMatchOf(theMatch->theMatch)->markers, markers))
           { return theMatch->theMatch; }
        }
      return nullptr;
     }

   void DriveIntoJoins(void *theEnv, struct partialMatch *theMatch, struct patternNodeHeader *theHeader)
     {
      for (struct joinNode *listOfJoins = theHeader->entryJoin; listOfJoins != nullptr;
           listOfJoins = listOfJoins->rightMatchNode)
        { NetworkAssert(theEnv, theMatch, listOfJoins); }
     }
  }

/* A fact that satisfies a terminal node becomes an alpha match in the
   node's memory and enters every join fed by the node. While a new rule is
   primed, a node of an older pattern already holds the fact: its existing
   match is driven into the new joins instead of a second one being made. */
static void ProcessFactAlphaMatch(void *theEnv, struct fact *theFact, struct multifieldMarker *theMarks,
                                  struct factPatternNode *thePattern)
  {
   struct patternNodeHeader *theHeader = &thePattern->header;

   if (EngineData(theEnv)->IncrementalResetInProgress)
     {
      struct partialMatch *existing = ExistingAlphaMatch(theFact, theHeader, theMarks);
      if (existing != nullptr)
        {
         DriveIntoJoins(theEnv, existing, theHeader);
         return;
        }
     }

   struct rightHashValue hash =
      DefruleData(theEnv)->JoinHashing ? ComputeRightHashValue(theEnv, theHeader) : rightHashValue { 0, 0 };
   struct partialMatch *theMatch = CreateAlphaMatch(theEnv, theFact, theMarks, theHeader, hash);
   theMatch->owner = theHeader;

   struct patternMatch *listOfMatches = get_struct(theEnv, patternMatch);
   listOfMatches->next = theFact->list;
   listOfMatches->theMatch = theMatch;
   listOfMatches->matchingPattern = theHeader;
   theFact->list = listOfMatches;

   DriveIntoJoins(theEnv, theMatch, theHeader);
  }

/*****************************************/
/* The nodes that priming visits.        */
/*****************************************/

/* Priming a new rule drives every fact through the nodes of its template's
   network that are marked for it: the new rule's terminal nodes and the
   nodes above them. The walk visits them as a walk of the whole network
   would, level by level in sibling order, but steps from one marked node to
   the next marked one instead of passing every sibling: a level of a
   thousand constants costs each fact one step. */
struct primingWalk
  {
   std::vector<struct factPatternNode *> terminals;
   /* The first marked node of a level, by the level's first node. */
   std::unordered_map<const struct factPatternNode *, struct factPatternNode *> firstMarked;
   /* The next marked sibling of a marked node, none for the last. */
   std::unordered_map<const struct factPatternNode *, struct factPatternNode *> nextMarked;
  };

static struct primingWalk &PrimingWalk(void *theEnv)
  {
   struct factData *data = FactData(theEnv);
   if (data->PrimingWalk == nullptr) data->PrimingWalk = new primingWalk;
   return *data->PrimingWalk;
  }

void DropPrimingWalk(void *theEnv)
  {
   struct factData *data = FactData(theEnv);
   delete data->PrimingWalk;
   data->PrimingWalk = nullptr;
  }

/* Orders the marked nodes of each level: a node's place is the number of
   siblings before it, and the first node of its level names the level. */
static void OrderMarkedNodes(struct primingWalk &theWalk)
  {
   std::unordered_set<const struct factPatternNode *> seen;
   std::unordered_map<const struct factPatternNode *, std::vector<std::pair<unsigned, struct factPatternNode *>>> levels;
   for (struct factPatternNode *terminal : theWalk.terminals)
     {
      for (struct factPatternNode *theNode = terminal; (theNode != nullptr) && seen.insert(theNode).second;
           theNode = theNode->lastLevel)
        {
         VORTE_ASSERT(theNode->header.initialize);
         unsigned place = 0;
         const struct factPatternNode *first = theNode;
         for (; first->leftNode != nullptr; first = first->leftNode) place++;
         levels[first].emplace_back(place, theNode);
        }
     }

   for (auto &[first, marked] : levels)
     {
      std::sort(marked.begin(), marked.end());
      theWalk.firstMarked[first] = marked.front().second;
      for (std::size_t i = 0; i < marked.size(); i++)
        { theWalk.nextMarked[marked[i].second] = (i + 1 < marked.size()) ? marked[i + 1].second : nullptr; }
     }
  }

static struct factPatternNode *FirstMarkedNode(void *theEnv, const struct factPatternNode *firstOfLevel)
  {
   const auto &firstMarked = FactData(theEnv)->PrimingWalk->firstMarked;
   auto found = firstMarked.find(firstOfLevel);
   return (found == firstMarked.end()) ? nullptr : found->second;
  }

/*****************************************/
/* Walking the network.                  */
/*****************************************/

/* The next marked node to visit while a rule is primed, in the order of
   GetNextFactPatternNode among the marked nodes. */
static struct factPatternNode *NextMarkedNode(void *theEnv, int finishedMatching, struct factPatternNode *thePattern)
  {
   if ((! finishedMatching) && (thePattern->nextLevel != nullptr))
     {
      struct factPatternNode *below = FirstMarkedNode(theEnv, thePattern->nextLevel);
      if (below != nullptr) return below;
     }

   const auto &nextMarked = FactData(theEnv)->PrimingWalk->nextMarked;
   for (;;)
     {
      struct factPatternNode *next = nextMarked.at(thePattern);
      if (next != nullptr) return next;
      thePattern = thePattern->lastLevel;
      if ((thePattern == nullptr) || thePattern->header.multifieldNode) return nullptr;
     }
  }

/* The node after a level: the first right sibling found going up from
   the node above it, without leaving the levels below a multifield node
   (whose own loop tries its other bindings). */
static inline struct factPatternNode *NextAfterLevel(const struct factPatternNode *thePattern)
  {
   for (struct factPatternNode *upper = thePattern->lastLevel;
        (upper != nullptr) && (! upper->header.multifieldNode);
        upper = upper->lastLevel)
     { if (upper->rightNode != nullptr) return upper->rightNode; }
   return nullptr;
  }

/* The next node to visit: below after a success, else the next sibling,
   else the node after the level. */
static inline struct factPatternNode *GetNextFactPatternNode(void *theEnv, bool priming, int finishedMatching,
                                                             struct factPatternNode *thePattern)
  {
   EvaluationData(theEnv)->EvaluationError = FALSE;

   if (priming) return NextMarkedNode(theEnv, finishedMatching, thePattern);

   if ((! finishedMatching) && (thePattern->nextLevel != nullptr)) return thePattern->nextLevel;
   if (thePattern->rightNode != nullptr) return thePattern->rightNode;
   return NextAfterLevel(thePattern);
  }

/*****************************************/
/* Levels indexed by constant.           */
/*****************************************/

/* The fact networks as the index of levels sees them: an equality
   constant is a single-field node whose test is a constant test for
   equality; the test's type and packed argument are its place, and the
   test's argument its constant. */
namespace
  {
   const void *RightSibling(const void *theNode)
     { return ((const struct factPatternNode *) theNode)->rightNode; }

   struct levelIndexSibling DescribeSibling(const void *vTheNode)
     {
      const struct factPatternNode *theNode = (const struct factPatternNode *) vTheNode;
      const struct expr *theTest = theNode->networkTest;
      if (theNode->header.multifieldNode || (! IsConstantTest(theTest)) ||
          (! ConstantTestForEquality(theTest->type, theTest->value)))
        { return levelIndexSibling { false, {}, {} }; }
      return levelIndexSibling { true, { theTest->type, theTest->value },
                                 { theTest->argList->type, theTest->argList->value } };
     }

   const struct levelIndexNetwork FactLevels = { RightSibling, DescribeSibling };

   bool FactValueAt(const struct levelIndexPlace &place, const void *theFact, struct levelIndexValue *value)
     {
      const struct field *theField =
        ConstantTestField((struct fact *) theFact, place.kind, (void *) place.record);
      if (theField == nullptr) return false;
      *value = levelIndexValue { theField->type, theField->value };
      return true;
     }

   struct factPatternNode *FirstOfLevel(struct factPatternNode *theNode)
     {
      while (theNode->leftNode != nullptr) theNode = theNode->leftNode;
      return theNode;
     }

   /* Whether the fact fails the constant test of every sibling after from
      up to to, or to the end of the level when to is none. */
   bool FailsConstantsBetween(struct fact *theFact, const struct factPatternNode *from,
                              const struct factPatternNode *to)
     {
      for (const struct factPatternNode *theNode = from->rightNode; theNode != to; theNode = theNode->rightNode)
        { if ((theNode == nullptr) || EndsFailedConstants(theFact, theNode)) return false; }
      return true;
     }
  }

void ConstantLevelNodeAdded(void *theEnv, struct factPatternNode *theNode)
  {
   VORTE_ASSERT(theNode->leftNode == nullptr);
   LevelIndexAddFirst(FactData(theEnv)->ConstantLevels, FactLevels, theNode, theNode->rightNode);
  }

void ConstantLevelNodeFreed(void *theEnv, struct factPatternNode *theNode)
  { LevelIndexRemove(FactData(theEnv)->ConstantLevels, theNode); }

void DropConstantLevels(void *theEnv)
  { DropLevelIndex(&FactData(theEnv)->ConstantLevels); }

/* The node to visit after a long run of failed constant siblings that
   ends at thePattern, found through the index of the level, which is made
   when the level has none. */
static struct factPatternNode *PassFailedConstantsByIndex(void *theEnv, struct fact *theFact,
                                                          struct factPatternNode *thePattern)
  {
   struct factData *data = FactData(theEnv);
   if (! LevelIsIndexed(data->ConstantLevels, thePattern))
     { IndexLevel(&data->ConstantLevels, FactLevels, FirstOfLevel(thePattern)); }

   struct factPatternNode *next = (struct factPatternNode *)
     LevelIndexNextCandidate(data->ConstantLevels, thePattern, theFact, FactValueAt);
   VORTE_ASSERT(FailsConstantsBetween(theFact, thePattern, next));
   EvaluationData(theEnv)->EvaluationError = FALSE;
   return (next != nullptr) ? next : NextAfterLevel(thePattern);
  }

/* The node to visit after a failed constant test: the first later sibling
   that is not a constant test the fact fails, else the node after the
   level. A run of such siblings is walked while it is short; from
   ConstantLevelThreshold siblings on, the index of the level passes over
   the rest. */
static struct factPatternNode *NextAfterFailedConstants(void *theEnv, struct fact *theFact,
                                                        struct factPatternNode *thePattern)
  {
   unsigned left = FactData(theEnv)->ConstantLevelThreshold;
   while (thePattern->rightNode != nullptr)
     {
      if (left-- == 0) return PassFailedConstantsByIndex(theEnv, theFact, thePattern);
      struct factPatternNode *next = thePattern->rightNode;
      if (EndsFailedConstants(theFact, next))
        {
         EvaluationData(theEnv)->EvaluationError = FALSE;
         return next;
        }
      thePattern = next;
     }
   return GetNextFactPatternNode(theEnv, false, TRUE, thePattern);
  }

/* Binds a multifield restriction to every possible range of its slot,
   longest first, and matches the rest of the pattern for each. */
static void ProcessMultifieldNode(void *theEnv, struct factPatternNode *thePattern,
                                  struct multifieldMarker *markers, struct multifieldMarker *endMark,
                                  int offset)
  {
   struct factData *data = FactData(theEnv);
   struct multifield *theSlotValue =
     (struct multifield *) data->PatternFact->theProposition.theFields[thePattern->whichSlot].value;

   struct multifieldMarker *newMark = get_struct(theEnv, multifieldMarker);
   newMark->whichField = thePattern->whichField - 1;
   newMark->where.whichSlotNumber = (short) thePattern->whichSlot;
   newMark->startPosition = (thePattern->whichField - 1) + offset;
   newMark->endPosition = newMark->startPosition - 1;
   newMark->next = nullptr;

   struct multifieldMarker *head = markers;
   if (endMark == nullptr) head = newMark;
   else endMark->next = newMark;
   data->PatternMarkers = head;

   long length = theSlotValue->multifieldLength;
   if (thePattern->header.endSlot)
     {
      newMark->endPosition = (std::int32_t) (length - (thePattern->leaveFields + 1));
      if (newMark->endPosition < newMark->startPosition) newMark->endPosition = newMark->startPosition - 1;

      intBool success = EvaluatePatternExpression(theEnv, thePattern, thePattern->networkTest);
      SetEvaluationError(theEnv, FALSE);
      if (success)
        {
         if (thePattern->header.stopNode) ProcessFactAlphaMatch(theEnv, data->PatternFact, head, thePattern);
         FactPatternMatch(theEnv, data->PatternFact, thePattern->nextLevel, 0, head, newMark);
        }
     }
   else
     {
      for (long repeatCount = length - (newMark->startPosition + thePattern->leaveFields);
           repeatCount >= 0;
           repeatCount--)
        {
         newMark->endPosition = (std::int32_t) (newMark->startPosition + repeatCount - 1);
         data->PatternMarkers = head;

         intBool success = EvaluatePatternExpression(theEnv, thePattern, thePattern->networkTest);
         SetEvaluationError(theEnv, FALSE);
         if (success)
           {
            FactPatternMatch(theEnv, data->PatternFact, thePattern->nextLevel,
                             offset + (int) repeatCount - 1, head, newMark);
           }
        }
     }

   rtn_struct(theEnv, multifieldMarker, newMark);
   if (endMark != nullptr) endMark->next = nullptr;
   data->PatternMarkers = markers;
  }

void FactPatternMatch(void *theEnv, struct fact *theFact, struct factPatternNode *patternPtr,
                      int offset, struct multifieldMarker *markers,
                      struct multifieldMarker *endMark)
  {
   if (patternPtr == nullptr) return;

   struct factData *data = FactData(theEnv);
   unsigned offsetSlot = patternPtr->whichSlot;
   data->PatternFact = theFact;
   data->PatternMarkers = markers;
   /* Tests run during matching can start no reset: the walk is a priming
      walk or not from its first node to its last. */
   const bool priming = EngineData(theEnv)->IncrementalResetInProgress;
   if (priming) patternPtr = FirstMarkedNode(theEnv, patternPtr);

   while (patternPtr != nullptr)
     {
      /* Priming a new rule visits only the nodes that are new to it. */
      if (priming && (! patternPtr->header.initialize))
        {
         patternPtr = GetNextFactPatternNode(theEnv, priming, TRUE, patternPtr);
         continue;
        }

      int slotOffset = (patternPtr->whichSlot == offsetSlot) ? offset : 0;

      if (patternPtr->header.multifieldNode)
        {
         ProcessMultifieldNode(theEnv, patternPtr, markers, endMark, slotOffset);
         patternPtr = GetNextFactPatternNode(theEnv, priming, TRUE, patternPtr);
         continue;
        }

      /* The last restriction of a multifield slot must use up the fields
         that the multifield restrictions before it left. */
      struct field *slotValue = &theFact->theProposition.theFields[patternPtr->whichSlot];
      if (patternPtr->header.endSlot && (data->PatternMarkers != nullptr) &&
          (data->PatternMarkers->where.whichSlotNumber == (short) patternPtr->whichSlot) &&
          (slotValue->type == MULTIFIELD) &&
          ((long) (patternPtr->leaveFields + patternPtr->whichField + slotOffset) !=
           GetMFLength(slotValue->value)))
        {
         patternPtr = GetNextFactPatternNode(theEnv, priming, TRUE, patternPtr);
         continue;
        }

      struct expr *theTest = patternPtr->networkTest;
      bool constantTest = IsConstantTest(theTest);
      if (constantTest ? ConstantTestPasses(theFact, theTest) : EvaluatePatternExpression(theEnv, patternPtr, theTest))
        {
         if (patternPtr->header.stopNode) ProcessFactAlphaMatch(theEnv, theFact, markers, patternPtr);
         patternPtr = GetNextFactPatternNode(theEnv, priming, FALSE, patternPtr);
        }
      else if (constantTest && ! priming)
        { patternPtr = NextAfterFailedConstants(theEnv, theFact, patternPtr); }
      else
        { patternPtr = GetNextFactPatternNode(theEnv, priming, TRUE, patternPtr); }
     }
  }

/*****************************************/
/* Incremental reset.                    */
/*****************************************/

void MarkFactPatternForIncrementalReset(void *theEnv, struct patternNodeHeader *theHeader, int value)
  {
   struct factPatternNode *patternPtr = (struct factPatternNode *) theHeader;
   if (! patternPtr->header.initialize) return;

   struct primingWalk &theWalk = PrimingWalk(theEnv);
   if (value) theWalk.terminals.push_back(patternPtr);
   else
     {
      theWalk.terminals.clear();
      theWalk.firstMarked.clear();
      theWalk.nextMarked.clear();
     }

   for (; patternPtr != nullptr; patternPtr = patternPtr->lastLevel)
     { patternPtr->header.initialize = value ? 1 : 0; }
  }

/* A fact whose template's network holds no marked node is not walked. */
void FactsIncrementalReset(void *theEnv)
  {
   if (EnvGetNextFact(theEnv, nullptr) == nullptr) return;

   struct primingWalk &theWalk = PrimingWalk(theEnv);
   OrderMarkedNodes(theWalk);
   if (theWalk.firstMarked.empty()) return;

   for (struct fact *factPtr = (struct fact *) EnvGetNextFact(theEnv, nullptr);
        factPtr != nullptr;
        factPtr = (struct fact *) EnvGetNextFact(theEnv, factPtr))
     {
      struct factPatternNode *network = factPtr->whichDeftemplate->patternNetwork;
      if ((network == nullptr) || (FirstMarkedNode(theEnv, network) == nullptr)) continue;
      int joinOperationInProgress = std::exchange(EngineData(theEnv)->JoinOperationInProgress, TRUE);
      FactPatternMatch(theEnv, factPtr, network, 0, nullptr, nullptr);
      EngineData(theEnv)->JoinOperationInProgress = joinOperationInProgress;
     }
  }
