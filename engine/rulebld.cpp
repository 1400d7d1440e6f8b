#include "rulebld.h"

#include <cstdlib>
#include <vector>

#include "constrct.h"
#include "engine.h"
#include "exprnops.h"
#include "memalloc.h"
#include "pattern.h"
#include "prntutil.h"
#include "router.h"

/* "+j" and "=j" go with the "Defining defrule" line while loading shows
   compilations. */
static bool JoinMarksPrinted(void *theEnv)
  { return GetCompilationsWatch(theEnv) && GetPrintWhileLoading(theEnv); }

static void PrintJoinMark(void *theEnv, const char *mark)
  { if (JoinMarksPrinted(theEnv)) EnvPrintRouter(theEnv, WDIALOG, mark); }

/* Each test CE joins the test of the nearest pattern CE before it at the
   same nesting depth that is not negated. */
void AttachTestCEsToPatternCEs(void *theEnv, struct lhsParseNode *theLHS)
  {
   for (; theLHS != nullptr; theLHS = theLHS->bottom)
     {
      if (theLHS->negated) continue;

      struct lhsParseNode *lastNode = theLHS;
      struct lhsParseNode *trialPtr = theLHS->bottom;
      while (trialPtr != nullptr)
        {
         if (trialPtr->negated || (trialPtr->beginNandDepth != theLHS->beginNandDepth))
           {
            lastNode = trialPtr;
            trialPtr = trialPtr->bottom;
            continue;
           }
         if (trialPtr->type == PATTERN_CE) break;
         if (trialPtr->type != TEST_CE)
           {
            SystemError(theEnv, "BUILD", 1);
            EnvExitRouter(theEnv, EXIT_FAILURE);
            return;
           }

         theLHS->networkTest = CombineExpressions(theEnv, theLHS->networkTest, trialPtr->networkTest);
         trialPtr->networkTest = nullptr;
         lastNode->bottom = trialPtr->bottom;
         lastNode->endNandDepth = trialPtr->endNandDepth;
         trialPtr->bottom = nullptr;
         ReturnLHSParseNodes(theEnv, trialPtr);
         trialPtr = lastNode->bottom;
        }
     }
  }

/* The conditions under which an existing join can stand for the one the
   pattern CE needs. */
static bool TestJoinForReuse(struct joinNode *testJoin, bool firstJoin, bool negated, bool isLogical,
                             struct expr *joinTest, int endDepth, int currentDepth, bool lastIteration,
                             const std::vector<struct joinNode *> &nandReconnect, struct expr *leftHash)
  {
   if ((testJoin->firstJoin != (unsigned) firstJoin) || (testJoin->patternIsNegated != (unsigned) negated))
     { return false; }

   /* Existing matches would lack the dependents slot of a logical join. */
   if (isLogical && (! testJoin->logicalJoin) &&
       ((testJoin->beta != nullptr) || (testJoin->blockedList != nullptr)))
     { return false; }

   if ((! IdenticalExpression(testJoin->networkTest, joinTest)) || (! IdenticalExpression(testJoin->leftHash, leftHash)))
     { return false; }

   /* The groups the CE closes must close on the same joins. */
   for (int level = currentDepth; level > endDepth; level--)
     {
      testJoin = testJoin->nextLevel;
      if ((testJoin == nullptr) || (! testJoin->joinFromTheRight) ||
          (testJoin->lastLevel != nandReconnect[(size_t) (level - 1)]))
        { return false; }
     }

   /* The join the CE ends on: the rule's last join must be free, and an
      intermediate join must not close a group of another rule. */
   if (lastIteration)
     {
      return (testJoin->ruleToActivate == nullptr) && (testJoin->beta == nullptr) &&
             (testJoin->blockedList == nullptr);
     }
   struct joinNode *successor = testJoin->nextLevel;
   return ! ((successor != nullptr) && ClosesGroup(successor, testJoin));
  }

static struct joinNode *FindShareableJoin(struct joinNode *listOfJoins, struct patternNodeHeader *theHeader,
                                          bool firstJoin, bool negated, bool isLogical, struct expr *joinTest,
                                          int endDepth, int currentDepth, bool lastIteration,
                                          const std::vector<struct joinNode *> &nandReconnect,
                                          struct expr *leftHash)
  {
   for (; listOfJoins != nullptr;
        listOfJoins = firstJoin ? listOfJoins->rightMatchNode : listOfJoins->rightDriveNode)
     {
      if ((listOfJoins->rightSideEntryStructure == (void *) theHeader) &&
          TestJoinForReuse(listOfJoins, firstJoin, negated, isLogical, joinTest, endDepth, currentDepth,
                           lastIteration, nandReconnect, leftHash))
        { return listOfJoins; }
     }
   return nullptr;
  }

/* The joins from the right that close the nested groups ending with a
   CE, from the innermost out: shared while the joins so far were, else
   made, each with the join before its group as its left input. The last
   of them. */
static struct joinNode *CloseNestedGroups(void *theEnv, struct joinNode *lastJoin, int endDepth, int *currentDepth,
                                          bool *tryToReuse, const std::vector<struct joinNode *> &nandReconnect)
  {
   while (endDepth < *currentDepth)
     {
      (*currentDepth)--;
      if (lastJoin->nextLevel == nullptr) *tryToReuse = false;
      if (*tryToReuse)
        {
         lastJoin = lastJoin->nextLevel;
         PrintJoinMark(theEnv, "=j");
        }
      else
        {
         lastJoin = CreateNewJoin(theEnv, nullptr, nandReconnect[(size_t) *currentDepth], lastJoin, TRUE, FALSE,
                                  nullptr);
        }
     }
   return lastJoin;
  }

struct joinNode *ConstructJoins(void *theEnv, int logicalJoin, struct lhsParseNode *theLHS)
  {
   struct joinNode *lastJoin = nullptr;
   bool firstJoin = true, tryToReuse = true;
   int joinNumber = 1, currentDepth = 1;
   std::vector<struct joinNode *> nandReconnect(2, nullptr);

   AttachTestCEsToPatternCEs(theEnv, theLHS);

   for (; theLHS != nullptr; theLHS = theLHS->bottom)
     {
      VORTE_ASSERT((theLHS->type == PATTERN_CE) && (theLHS->patternType != nullptr));

      while (currentDepth < theLHS->beginNandDepth)
        {
         if (nandReconnect.size() <= (size_t) currentDepth) nandReconnect.resize((size_t) currentDepth + 1);
         nandReconnect[(size_t) currentDepth] = lastJoin;
         currentDepth++;
        }

      struct patternParser *theParser = theLHS->patternType;
      struct patternNodeHeader *theHeader = (*theParser->addPatternFunction)(theEnv, theLHS);
      bool isLogical = (logicalJoin == joinNumber);

      struct joinNode *candidates = firstJoin ? theHeader->entryJoin : lastJoin->nextLevel;
      struct joinNode *theJoin = nullptr;
      if (tryToReuse)
        {
         theJoin = FindShareableJoin(candidates, theHeader, firstJoin, theLHS->negated, isLogical,
                                     theLHS->networkTest, theLHS->endNandDepth, currentDepth,
                                     theLHS->bottom == nullptr, nandReconnect, theLHS->leftHashValues);
        }
      if (theJoin != nullptr) PrintJoinMark(theEnv, "=j");
      else
        {
         theJoin = CreateNewJoin(theEnv, theLHS->networkTest, lastJoin, theHeader, FALSE, theLHS->negated,
                                 theLHS->leftHashValues);
         tryToReuse = false;
        }
      theJoin->rhsType = (unsigned) theParser->positionInArray;
      lastJoin = theJoin;

      lastJoin = CloseNestedGroups(theEnv, lastJoin, theLHS->endNandDepth, &currentDepth, &tryToReuse,
                                   nandReconnect);

      joinNumber++;
      firstJoin = false;
     }

   PrintJoinMark(theEnv, "\n");
   return lastJoin;
  }

struct joinNode *CreateNewJoin(void *theEnv, struct expr *joinTest, struct joinNode *lhsEntryStruct,
                               void *rhsEntryStruct, int joinFromTheRight, int negatedRHSPattern,
                               struct expr *leftHash)
  {
   PrintJoinMark(theEnv, "+j");

   struct joinNode *newJoin = get_struct(theEnv, joinNode);
   newJoin->firstJoin = (lhsEntryStruct == nullptr) ? 1 : 0;
   newJoin->logicalJoin = 0;
   newJoin->joinFromTheRight = joinFromTheRight ? 1 : 0;
   newJoin->patternIsNegated = negatedRHSPattern ? 1 : 0;
   newJoin->initialize = EngineData(theEnv)->IncrementalReset ? 1 : 0;
   newJoin->marked = 0;
   newJoin->rhsType = 0;
   newJoin->bsaveID = 0;
   newJoin->beta = nullptr;
   newJoin->blockedList = nullptr;
   newJoin->networkTest = AddHashedExpression(theEnv, joinTest);
   newJoin->leftHash = AddHashedExpression(theEnv, leftHash);
   newJoin->nextLevel = nullptr;
   newJoin->lastLevel = lhsEntryStruct;
   newJoin->ruleToActivate = nullptr;
   newJoin->leftIndex = nullptr;
   newJoin->memoryIndexes = nullptr;
   newJoin->leftEntries = 0;
   newJoin->rightWalks = 0;

   if (lhsEntryStruct == nullptr)
     {
      newJoin->depth = 1;
      newJoin->rightDriveNode = nullptr;
     }
   else
     {
      VORTE_ASSERT(lhsEntryStruct->depth < MAXIMUM_JOIN_DEPTH);
      newJoin->depth = lhsEntryStruct->depth + 1;
      newJoin->rightDriveNode = lhsEntryStruct->nextLevel;
      lhsEntryStruct->nextLevel = newJoin;
     }

   newJoin->rightSideEntryStructure = rhsEntryStruct;
   if (joinFromTheRight)
     {
      /* The group's last join is new, or shared with no successor. */
      VORTE_ASSERT(((struct joinNode *) rhsEntryStruct)->nextLevel == nullptr);
      ((struct joinNode *) rhsEntryStruct)->nextLevel = newJoin;
      newJoin->rightMatchNode = nullptr;
     }
   else
     {
      struct patternNodeHeader *theHeader = (struct patternNodeHeader *) rhsEntryStruct;
      newJoin->rightMatchNode = theHeader->entryJoin;
      theHeader->entryJoin = newJoin;
     }
   return newJoin;
  }
