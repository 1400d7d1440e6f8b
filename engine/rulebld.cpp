#include "rulebld.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "chainidx.h"
#include "constrct.h"
#include "engine.h"
#include "exprnops.h"
#include "memalloc.h"
#include "pattern.h"
#include "prntutil.h"
#include "router.h"
#include "ruledef.h"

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

/* The conditions under which an existing join that enters the CE's
   pattern node with the CE's tests can stand for the one the CE needs. */
static bool TestJoinForReuse(struct joinNode *testJoin, bool firstJoin, bool negated, bool isLogical,
                             int endDepth, int currentDepth, bool lastIteration,
                             const std::vector<struct joinNode *> &nandReconnect)
  {
   if ((testJoin->firstJoin != (unsigned) firstJoin) || (testJoin->patternIsNegated != (unsigned) negated))
     { return false; }

   /* Existing matches would lack the dependents slot of a logical join. */
   if (isLogical && (! testJoin->logicalJoin) &&
       ((testJoin->beta != nullptr) || (testJoin->blockedList != nullptr)))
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

/*****************************************/
/* The index of shareable joins.         */
/*****************************************/

namespace
  {
   /* What a join shares with every join that can stand for it, before the
      rest of TestJoinForReuse is asked: the join before it (none for a
      first join), the pattern node it enters and its two shared tests. */
   struct joinShareKey
     {
      const struct joinNode *lastLevel;
      const void *rightEntry;
      const struct expr *networkTest;
      const struct expr *leftHash;

      bool operator==(const joinShareKey &) const = default;
     };

   struct joinShareKeyHash
     {
      std::size_t operator()(const joinShareKey &key) const
        {
         std::uint64_t h = ChainIndexMix(0, (std::uint64_t) (std::uintptr_t) key.lastLevel);
         h = ChainIndexMix(h, (std::uint64_t) (std::uintptr_t) key.rightEntry);
         h = ChainIndexMix(h, (std::uint64_t) (std::uintptr_t) key.networkTest);
         return (std::size_t) ChainIndexMix(h, (std::uint64_t) (std::uintptr_t) key.leftHash);
        }
     };

   /* Lists shorter than this are searched by walking them. */
   constexpr unsigned SHARE_INDEX_MINIMUM = 8;
  }

/* A pattern node's entry joins (linked by rightMatchNode) and a join's
   successors (by rightDriveNode) are lists that new joins enter at the
   head. A search for a join to share walks one (the entry joins for a
   first join), and unlinking a join walks both to its predecessors. Once a
   list is long, the index keeps the predecessor of each of its joins, and
   its joins that searches can find by key, each key's joins in the reverse
   of their list order, so that the first join of the list that can be
   shared is found among those with the right key. A list is indexed when a
   walk first finds it long; a join leaves the index when it is unlinked,
   and a list when it becomes empty or its owner goes. */
struct joinShareIndex
  {
   /* The owners of the indexed lists: pattern nodes and joins. */
   std::unordered_set<const void *> lists;
   std::unordered_map<joinShareKey, std::vector<struct joinNode *>, joinShareKeyHash> joins;
   std::unordered_map<const struct joinNode *, struct joinNode *> previousEntry;
   std::unordered_map<const struct joinNode *, struct joinNode *> previousSuccessor;
  };

static joinShareKey KeyOfJoin(const struct joinNode *theJoin)
  {
   return joinShareKey { theJoin->lastLevel, theJoin->rightSideEntryStructure, theJoin->networkTest,
                         theJoin->leftHash };
  }

static struct joinNode *NextInList(struct joinNode *theJoin, bool entryList)
  { return entryList ? theJoin->rightMatchNode : theJoin->rightDriveNode; }

static struct joinNode *FirstInList(const void *owner, bool entryList)
  {
   return entryList ? ((const struct patternNodeHeader *) owner)->entryJoin
                    : ((const struct joinNode *) owner)->nextLevel;
  }

/* The joins of a list that searches find by key: the first joins of an
   entry list, the joins of a successor list that enter a pattern node. */
static bool FoundByKey(const struct joinNode *theJoin, bool entryList)
  { return (! theJoin->joinFromTheRight) && (theJoin->firstJoin == (unsigned) entryList); }

static std::unordered_map<const struct joinNode *, struct joinNode *> &Predecessors(struct joinShareIndex *index,
                                                                                   bool entryList)
  { return entryList ? index->previousEntry : index->previousSuccessor; }

/* The index when the owner's list is indexed, after indexing it if it has
   become long; else none. */
static struct joinShareIndex *ListIndex(void *theEnv, const void *owner, bool entryList)
  {
   struct joinShareIndex *index = DefruleData(theEnv)->JoinShareIndex;
   if ((index != nullptr) && index->lists.contains(owner)) return index;

   unsigned count = 0;
   for (struct joinNode *member = FirstInList(owner, entryList); (member != nullptr) && (count < SHARE_INDEX_MINIMUM);
        member = NextInList(member, entryList))
     { count++; }
   if (count < SHARE_INDEX_MINIMUM) return nullptr;

   std::vector<struct joinNode *> members;
   for (struct joinNode *member = FirstInList(owner, entryList); member != nullptr;
        member = NextInList(member, entryList))
     { members.push_back(member); }

   if (index == nullptr) index = DefruleData(theEnv)->JoinShareIndex = new joinShareIndex;
   index->lists.insert(owner);
   auto &predecessors = Predecessors(index, entryList);
   struct joinNode *previous = nullptr;
   for (struct joinNode *member : members)
     {
      predecessors[member] = previous;
      previous = member;
     }
   for (auto member = members.rbegin(); member != members.rend(); ++member)
     { if (FoundByKey(*member, entryList)) index->joins[KeyOfJoin(*member)].push_back(*member); }
   return index;
  }

/* A join just linked at the head of the owner's list enters its index. */
static void IndexNewHead(struct joinShareIndex *index, const void *owner, struct joinNode *theJoin, bool entryList)
  {
   if (! index->lists.contains(owner)) return;
   auto &predecessors = Predecessors(index, entryList);
   predecessors[theJoin] = nullptr;
   struct joinNode *next = NextInList(theJoin, entryList);
   if (next != nullptr) predecessors[next] = theJoin;
   if (FoundByKey(theJoin, entryList)) index->joins[KeyOfJoin(theJoin)].push_back(theJoin);
  }

static void IndexNewJoin(void *theEnv, struct joinNode *theJoin)
  {
   struct joinShareIndex *index = DefruleData(theEnv)->JoinShareIndex;
   if (index == nullptr) return;
   if (theJoin->lastLevel != nullptr) IndexNewHead(index, theJoin->lastLevel, theJoin, false);
   if (! theJoin->joinFromTheRight) IndexNewHead(index, theJoin->rightSideEntryStructure, theJoin, true);
  }

/* Unlinks the join from the owner's list, found through the index or by a
   walk, and takes it out of the list's index. The join's own list of
   successors, empty by now, goes too. */
static void UnlinkFromList(void *theEnv, const void *owner, struct joinNode *theJoin, bool entryList)
  {
   struct joinShareIndex *index = ListIndex(theEnv, owner, entryList);
   struct joinNode *previous = nullptr;
   if (index != nullptr) previous = Predecessors(index, entryList).at(theJoin);
   else
     {
      for (struct joinNode *member = FirstInList(owner, entryList); member != theJoin;
           member = NextInList(member, entryList))
        {
         VORTE_ASSERT(member != nullptr);
         previous = member;
        }
     }
   VORTE_ASSERT((previous == nullptr) ? (FirstInList(owner, entryList) == theJoin)
                                      : (NextInList(previous, entryList) == theJoin));

   struct joinNode *next = NextInList(theJoin, entryList);
   if (previous != nullptr)
     {
      if (entryList) previous->rightMatchNode = next;
      else previous->rightDriveNode = next;
     }
   else if (entryList) ((struct patternNodeHeader *) owner)->entryJoin = next;
   else ((struct joinNode *) owner)->nextLevel = next;

   index = DefruleData(theEnv)->JoinShareIndex;
   if (index == nullptr) return;
   index->lists.erase(theJoin);
   if (! index->lists.contains(owner)) return;

   auto &predecessors = Predecessors(index, entryList);
   predecessors.erase(theJoin);
   if (next != nullptr) predecessors[next] = previous;
   if (FirstInList(owner, entryList) == nullptr) index->lists.erase(owner);
   if (! FoundByKey(theJoin, entryList)) return;

   auto found = index->joins.find(KeyOfJoin(theJoin));
   VORTE_ASSERT(found != index->joins.end());
   std::vector<struct joinNode *> &sameKey = found->second;
   sameKey.erase(std::find(sameKey.begin(), sameKey.end(), theJoin));
   if (sameKey.empty()) index->joins.erase(found);
  }

void UnlinkEntryJoin(void *theEnv, struct joinNode *theJoin)
  {
   VORTE_ASSERT(! theJoin->joinFromTheRight);
   UnlinkFromList(theEnv, theJoin->rightSideEntryStructure, theJoin, true);
  }

void UnlinkSuccessorJoin(void *theEnv, struct joinNode *theJoin)
  {
   VORTE_ASSERT(! theJoin->firstJoin);
   UnlinkFromList(theEnv, theJoin->lastLevel, theJoin, false);
  }

void DropJoinShareIndex(void *theEnv)
  {
   struct defruleData *data = DefruleData(theEnv);
   delete data->JoinShareIndex;
   data->JoinShareIndex = nullptr;
  }

/* The first join of a list that enters the pattern node with the shared
   tests and passes the other conditions. */
template <typename Reusable>
static struct joinNode *WalkForShareableJoin(struct joinNode *listOfJoins, bool firstJoin,
                                             struct patternNodeHeader *theHeader, struct expr *sharedTest,
                                             struct expr *sharedHash, Reusable reusable)
  {
   for (; listOfJoins != nullptr; listOfJoins = NextInList(listOfJoins, firstJoin))
     {
      if ((listOfJoins->rightSideEntryStructure == (void *) theHeader) &&
          (listOfJoins->networkTest == sharedTest) && (listOfJoins->leftHash == sharedHash) &&
          reusable(listOfJoins))
        { return listOfJoins; }
     }
   return nullptr;
  }

/* The first join of the candidates that can stand for the one the pattern
   CE needs. A join's tests are shared copies, so a test that is not in the
   table of shared expressions is held by no join. */
static struct joinNode *FindShareableJoin(void *theEnv, struct joinNode *lastJoin,
                                          struct patternNodeHeader *theHeader, bool negated, bool isLogical,
                                          struct expr *joinTest, int endDepth, int currentDepth,
                                          bool lastIteration, const std::vector<struct joinNode *> &nandReconnect,
                                          struct expr *leftHash)
  {
   bool firstJoin = (lastJoin == nullptr);
   struct expr *sharedTest = FindSharedExpression(theEnv, joinTest);
   struct expr *sharedHash = FindSharedExpression(theEnv, leftHash);
   if (((joinTest != nullptr) && (sharedTest == nullptr)) || ((leftHash != nullptr) && (sharedHash == nullptr)))
     { return nullptr; }

   auto reusable = [&](struct joinNode *testJoin)
     {
      return TestJoinForReuse(testJoin, firstJoin, negated, isLogical, endDepth, currentDepth,
                              lastIteration, nandReconnect);
     };

   const void *owner = firstJoin ? (const void *) theHeader : (const void *) lastJoin;
   struct joinNode *listOfJoins = FirstInList(owner, firstJoin);
   struct joinShareIndex *index = ListIndex(theEnv, owner, firstJoin);
   if (index == nullptr)
     { return WalkForShareableJoin(listOfJoins, firstJoin, theHeader, sharedTest, sharedHash, reusable); }

   struct joinNode *theJoin = nullptr;
   auto found = index->joins.find(joinShareKey { lastJoin, theHeader, sharedTest, sharedHash });
   if (found != index->joins.end())
     {
      auto candidate = std::find_if(found->second.rbegin(), found->second.rend(), reusable);
      if (candidate != found->second.rend()) theJoin = *candidate;
     }
   VORTE_ASSERT(theJoin == WalkForShareableJoin(listOfJoins, firstJoin, theHeader, sharedTest, sharedHash, reusable));
   return theJoin;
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
   bool tryToReuse = true;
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

      struct joinNode *theJoin = nullptr;
      if (tryToReuse)
        {
         theJoin = FindShareableJoin(theEnv, lastJoin, theHeader, theLHS->negated, isLogical,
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
   newJoin->leftMemoryUse = memoryIndexUse {};
   newJoin->groupMemoryUse = memoryIndexUse {};
   newJoin->memoryIndexes = nullptr;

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
   IndexNewJoin(theEnv, newJoin);
   return newJoin;
  }
