#include "factbld.h"

#include <cstdint>
#include <unordered_map>
#include <unordered_set>

#include "chainidx.h"
#include "engine.h"
#include "exprnops.h"
#include "factcmp.h"
#include "factgen.h"
#include "factlhs.h"
#include "factmch.h"
#include "factmngr.h"
#include "memalloc.h"
#include "moduldef.h"
#include "modulutl.h"
#include "pattern.h"
#include "tmpltdef.h"

/*****************************************/
/* Registration.                         */
/*****************************************/

void InitializeFactPatterns(void *theEnv)
  {
   InitializeFactReteFunctions(theEnv);

   struct patternParser *newPtr = get_struct(theEnv, patternParser);
   newPtr->name = "facts";
   newPtr->entityType = &FactData(theEnv)->FactEntityRecord;
   newPtr->positionInArray = 0;
   newPtr->recognizeFunction = FactPatternParserFind;
   newPtr->parseFunction = FactPatternParse;
   newPtr->postAnalysisFunction = nullptr;
   newPtr->addPatternFunction = PlaceFactPattern;
   newPtr->removePatternFunction = DetachFactPattern;
   newPtr->genJNConstantFunction = nullptr;
   newPtr->replaceGetJNValueFunction = FactReplaceGetvar;
   newPtr->genGetJNValueFunction = FactGenGetvar;
   newPtr->genCompareJNValuesFunction = FactJNVariableComparison;
   newPtr->genPNConstantFunction = FactGenPNConstant;
   newPtr->replaceGetPNValueFunction = FactReplaceGetfield;
   newPtr->genGetPNValueFunction = FactGenGetfield;
   newPtr->genComparePNValuesFunction = FactPNVariableComparison;
   newPtr->returnUserDataFunction = nullptr;
   newPtr->copyUserDataFunction = nullptr;
   newPtr->markIRPatternFunction = MarkFactPatternForIncrementalReset;
   newPtr->incrementalResetFunction = FactsIncrementalReset;
   newPtr->initialPatternFunction = CreateInitialFactPattern;
   newPtr->codeReferenceFunction = FactPatternNodeReference;
   newPtr->priority = 0;
   newPtr->next = nullptr;

   AddPatternParser(theEnv, newPtr);
  }

/*****************************************/
/* Placing a pattern.                    */
/*****************************************/

namespace
  {
   bool IsSingleFieldType(int theType)
     { return (theType == SINGLE_VARIABLE) || (theType == SINGLE_WILDCARD); }

   bool IsMultifieldType(int theType)
     { return (theType == MULTI_VARIABLE) || (theType == MULTI_WILDCARD); }

   /* Unlinks and frees the node that follows previous (or the first node
      of *chain); answers the node after it. */
   struct lhsParseNode *RemoveChainNode(void *theEnv, struct lhsParseNode **chain,
                                        struct lhsParseNode *previous, struct lhsParseNode *theNode)
     {
      struct lhsParseNode *next = theNode->right;
      if (previous == nullptr) *chain = next;
      else previous->right = next;
      theNode->right = nullptr;
      ReturnLHSParseNodes(theEnv, theNode);
      return next;
     }
  }

/* Drops the restrictions that test nothing (a variable or wildcard that
   only binds), turns a lone multifield restriction into a test on the whole
   slot, and gives each multifield slot the test of its length. Answers the
   reduced chain. */
static struct lhsParseNode *RemoveUnneededSlots(void *theEnv, struct lhsParseNode *thePattern)
  {
   struct lhsParseNode *previous = nullptr;
   struct lhsParseNode *slotPtr = thePattern;

   while (slotPtr != nullptr)
     {
      bool alone = (slotPtr->multiFieldsBefore == 0) && (slotPtr->multiFieldsAfter == 0);

      if (IsSingleFieldType(slotPtr->type) && (slotPtr->networkTest == nullptr) && (! slotPtr->multifieldSlot))
        {
         slotPtr = RemoveChainNode(theEnv, &thePattern, previous, slotPtr);
         continue;
        }

      if (IsMultifieldType(slotPtr->type) && (! slotPtr->multifieldSlot) && alone)
        {
         if (slotPtr->networkTest == nullptr)
           {
            slotPtr = RemoveChainNode(theEnv, &thePattern, previous, slotPtr);
            continue;
           }
         slotPtr->type = SINGLE_WILDCARD;
        }
      else if (slotPtr->multifieldSlot && (slotPtr->bottom == nullptr))
        {
         slotPtr->type = SINGLE_WILDCARD;
         slotPtr->multifieldSlot = FALSE;
         slotPtr->networkTest = FactGenCheckZeroLength(theEnv, (unsigned) slotPtr->slotNumber);
        }
      else if (slotPtr->multifieldSlot)
        {
         struct lhsParseNode *first = slotPtr->bottom;
         first->networkTest = CombineExpressions(theEnv, FactGenCheckLength(theEnv, first), first->networkTest);
         slotPtr->bottom = RemoveUnneededSlots(theEnv, slotPtr->bottom);
         if (slotPtr->bottom == nullptr)
           {
            slotPtr = RemoveChainNode(theEnv, &thePattern, previous, slotPtr);
            continue;
           }
        }

      previous = slotPtr;
      slotPtr = slotPtr->right;
     }

   return thePattern;
  }

/*****************************************/
/* The index of pattern nodes.           */
/*****************************************/

namespace
  {
   /* What a node of a level shares with every restriction it can stand
      for: the level (the node above, or the template for a network's first
      level), whether it is a single-field node or a multifield node and
      then how many fields it leaves, its end-of-slot flag, field, slot and
      tests. The numbers are kept as the comparisons read them. */
   struct patternNodeKey
     {
      const void *level;
      int kind;
      int leaveFields;
      unsigned endSlot;
      int whichField;
      int whichSlot;
      const struct expr *networkTest;
      const struct expr *rightHash;

      bool operator==(const patternNodeKey &) const = default;
     };

   struct patternNodeKeyHash
     {
      std::size_t operator()(const patternNodeKey &key) const
        {
         std::uint64_t h = ChainIndexMix(0, (std::uint64_t) (std::uintptr_t) key.level);
         h = ChainIndexMix(h, (std::uint64_t) key.kind << 32 | (std::uint32_t) key.leaveFields);
         h = ChainIndexMix(h, (std::uint64_t) key.endSlot << 40 | (std::uint64_t) (std::uint16_t) key.whichField << 20 |
                                (std::uint32_t) (key.whichSlot & 0xFFFFF));
         h = ChainIndexMix(h, (std::uint64_t) (std::uintptr_t) key.networkTest);
         return (std::size_t) ChainIndexMix(h, (std::uint64_t) (std::uintptr_t) key.rightHash);
        }
     };

   enum { NO_NODE_KIND, SINGLE_NODE_KIND, MULTIFIELD_NODE_KIND };

   /* Levels shorter than this are searched by walking them. */
   constexpr unsigned NODE_INDEX_MINIMUM = 8;
  }

/* A level whose nodes a search has found many is indexed: each of its nodes
   by its key, the first of the level for keys that several share. The
   templates of indexed first levels are kept for their nodes, which do not
   name them. A node leaves the index when it is freed, and so does the
   level below it. */
struct patternNodeIndex
  {
   std::unordered_set<const void *> levels;
   std::unordered_map<patternNodeKey, struct factPatternNode *, patternNodeKeyHash> nodes;
   std::unordered_map<const struct factPatternNode *, const struct deftemplate *> firstLevelOwners;
  };

static patternNodeKey KeyOfNode(const void *level, const struct factPatternNode *theNode)
  {
   int kind = theNode->header.singlefieldNode ? SINGLE_NODE_KIND
                                              : (theNode->header.multifieldNode ? MULTIFIELD_NODE_KIND : NO_NODE_KIND);
   return patternNodeKey { level, kind, (kind == MULTIFIELD_NODE_KIND) ? (int) theNode->leaveFields : 0,
                           theNode->header.endSlot, (int) theNode->whichField, (int) theNode->whichSlot,
                           theNode->networkTest, theNode->header.rightHash };
  }

/* The level that a node's upper node, or the template for a first level,
   stands for. */
static const void *LevelOf(void *theEnv, const struct factPatternNode *upperLevel)
  {
   if (upperLevel != nullptr) return upperLevel;
   return FactData(theEnv)->PlacementDeftemplate;
  }

/* The index, when the level that begins with firstOfLevel is indexed,
   after indexing it if it has become long; else none. */
static struct patternNodeIndex *LevelIndex(void *theEnv, const void *level, struct factPatternNode *firstOfLevel,
                                           bool firstLevel)
  {
   struct patternNodeIndex *index = FactData(theEnv)->PatternNodeIndex;
   if ((index != nullptr) && index->levels.contains(level)) return index;

   unsigned count = 0;
   for (struct factPatternNode *theNode = firstOfLevel; theNode != nullptr; theNode = theNode->rightNode)
     { count++; }
   if (count < NODE_INDEX_MINIMUM) return nullptr;

   if (index == nullptr) index = FactData(theEnv)->PatternNodeIndex = new patternNodeIndex;
   index->levels.insert(level);
   for (struct factPatternNode *theNode = firstOfLevel; theNode != nullptr; theNode = theNode->rightNode)
     {
      index->nodes.emplace(KeyOfNode(level, theNode), theNode);
      if (firstLevel) index->firstLevelOwners.emplace(theNode, (const struct deftemplate *) level);
     }
   return index;
  }

/* A new node, the first of its level, enters the index of the level. */
static void IndexNewNode(void *theEnv, struct factPatternNode *theNode)
  {
   struct patternNodeIndex *index = FactData(theEnv)->PatternNodeIndex;
   const void *level = LevelOf(theEnv, theNode->lastLevel);
   if ((index == nullptr) || (! index->levels.contains(level))) return;
   index->nodes.insert_or_assign(KeyOfNode(level, theNode), theNode);
   if (theNode->lastLevel == nullptr) index->firstLevelOwners.emplace(theNode, (const struct deftemplate *) level);
  }

/* Takes a node about to be unlinked and freed out of the index, with the
   level below it and, when it is the last node of its level, that level. */
static void ForgetPatternNode(void *theEnv, const struct factPatternNode *theNode)
  {
   struct patternNodeIndex *index = FactData(theEnv)->PatternNodeIndex;
   if (index == nullptr) return;

   index->levels.erase(theNode);
   const void *level = theNode->lastLevel;
   if (level == nullptr)
     {
      auto owner = index->firstLevelOwners.find(theNode);
      if (owner == index->firstLevelOwners.end()) return;
      level = owner->second;
      index->firstLevelOwners.erase(owner);
     }
   if (! index->levels.contains(level)) return;

   auto found = index->nodes.find(KeyOfNode(level, theNode));
   if ((found != index->nodes.end()) && (found->second == theNode)) index->nodes.erase(found);
   if ((theNode->leftNode == nullptr) && (theNode->rightNode == nullptr)) index->levels.erase(level);
  }

void DropPatternNodeIndex(void *theEnv)
  {
   struct factData *data = FactData(theEnv);
   delete data->PatternNodeIndex;
   data->PatternNodeIndex = nullptr;
  }

static struct factPatternNode *WalkForPatternNode(struct factPatternNode *thePattern, const patternNodeKey &wanted)
  {
   for (; thePattern != nullptr; thePattern = thePattern->rightNode)
     { if (KeyOfNode(wanted.level, thePattern) == wanted) return thePattern; }
   return nullptr;
  }

/* The first node of a level that can stand for the restriction: same kind,
   position, slot, end-of-slot flag and identical tests. */
static struct factPatternNode *FindPatternNode(void *theEnv, struct factPatternNode *thePattern,
                                               struct factPatternNode *upperLevel, struct lhsParseNode *theNode,
                                               unsigned endSlot)
  {
   /* Node tests are shared expressions: a test that is not in the table is
      the test of no node, and the level need not be searched for it. */
   struct expr *sharedTest = FindSharedExpression(theEnv, theNode->networkTest);
   struct expr *sharedHash = FindSharedExpression(theEnv, theNode->rightHashValues);
   if (((theNode->networkTest != nullptr) && (sharedTest == nullptr)) ||
       ((theNode->rightHashValues != nullptr) && (sharedHash == nullptr)))
     { return nullptr; }

   int kind;
   if (IsSingleFieldType(theNode->type)) kind = SINGLE_NODE_KIND;
   else if (IsMultifieldType(theNode->type)) kind = MULTIFIELD_NODE_KIND;
   else return nullptr;

   const void *level = LevelOf(theEnv, upperLevel);
   patternNodeKey wanted { level, kind, (kind == MULTIFIELD_NODE_KIND) ? (int) theNode->singleFieldsAfter : 0,
                           endSlot, (int) theNode->index, (int) (theNode->slotNumber - 1), sharedTest, sharedHash };

   struct patternNodeIndex *index = LevelIndex(theEnv, level, thePattern, upperLevel == nullptr);
   if (index == nullptr) return WalkForPatternNode(thePattern, wanted);

   auto found = index->nodes.find(wanted);
   struct factPatternNode *indexed = (found == index->nodes.end()) ? nullptr : found->second;
   VORTE_ASSERT(indexed == WalkForPatternNode(thePattern, wanted));
   return indexed;
  }

/* A new node for the restriction, put at the front of its level. */
static struct factPatternNode *CreateNewPatternNode(void *theEnv, struct lhsParseNode *thePattern,
                                                    struct factPatternNode *firstOfLevel,
                                                    struct factPatternNode *upperLevel,
                                                    unsigned endSlot)
  {
   struct factPatternNode *newNode = get_struct(theEnv, factPatternNode);

   InitializePatternHeader(theEnv, &newNode->header);
   newNode->bsaveID = 0L;
   newNode->leaveFields = thePattern->singleFieldsAfter;
   newNode->whichField = (thePattern->index > 0) ? (unsigned short) thePattern->index : 0;
   newNode->whichSlot = (thePattern->slotNumber >= 0) ? (unsigned short) (thePattern->slotNumber - 1)
                                                      : newNode->whichField;
   newNode->header.singlefieldNode = IsSingleFieldType(thePattern->type) ? 1 : 0;
   newNode->header.multifieldNode = IsMultifieldType(thePattern->type) ? 1 : 0;
   newNode->header.endSlot = endSlot;
   newNode->networkTest = AddHashedExpression(theEnv, thePattern->networkTest);
   newNode->header.rightHash = AddHashedExpression(theEnv, thePattern->rightHashValues);
   newNode->nextLevel = nullptr;
   newNode->lastLevel = upperLevel;
   newNode->leftNode = nullptr;
   newNode->rightNode = firstOfLevel;

   if (firstOfLevel != nullptr) firstOfLevel->leftNode = newNode;
   if (upperLevel == nullptr) FactData(theEnv)->PlacementDeftemplate->patternNetwork = newNode;
   else upperLevel->nextLevel = newNode;

   IndexNewNode(theEnv, newNode);
   ConstantLevelNodeAdded(theEnv, newNode);
   return newNode;
  }

/* The last restriction of a chain, the items of a multifield slot in place
   of the slot. */
static struct lhsParseNode *LastRestriction(struct lhsParseNode *theChain)
  {
   while (theChain->right != nullptr) theChain = theChain->right;
   if (theChain->multifieldSlot) return LastRestriction(theChain->bottom);
   return theChain;
  }

/* Places one restriction below upperLevel; answers its node. */
static struct factPatternNode *PlaceRestriction(void *theEnv, struct lhsParseNode *theRestriction,
                                                struct factPatternNode *upperLevel, unsigned endSlot,
                                                bool lastOfPattern)
  {
   struct factPatternNode *currentLevel = (upperLevel == nullptr)
                                            ? FactData(theEnv)->PlacementDeftemplate->patternNetwork
                                            : upperLevel->nextLevel;

   struct factPatternNode *newNode = FindPatternNode(theEnv, currentLevel, upperLevel, theRestriction, endSlot);
   if (newNode == nullptr)
     { newNode = CreateNewPatternNode(theEnv, theRestriction, currentLevel, upperLevel, endSlot); }

   /* A node that ends a pattern for the first time holds no alpha matches
      yet, though facts that satisfy it may exist: like a new node, it is
      to be fed with them when the new rule is primed. */
   if (lastOfPattern && (! newNode->header.stopNode))
     {
      newNode->header.stopNode = TRUE;
      newNode->header.initialize = EngineData(theEnv)->IncrementalReset ? 1 : 0;
     }
   return newNode;
  }

struct patternNodeHeader *PlaceFactPattern(void *theEnv, struct lhsParseNode *thePattern)
  {
   const char *deftemplateName = ValueToString(thePattern->right->bottom->value);

   thePattern->right = RemoveUnneededSlots(theEnv, thePattern->right);

   /* The relation is what selects the template's network: its own test is
      needed only to keep a pattern that tests nothing else. */
   struct lhsParseNode *relation = thePattern->right;
   if (relation->right == nullptr)
     {
      ReturnExpression(theEnv, relation->networkTest);
      relation->networkTest = nullptr;
     }
   else
     {
      thePattern->right = relation->right;
      relation->right = nullptr;
      ReturnLHSParseNodes(theEnv, relation);
     }

   struct lhsParseNode *last = LastRestriction(thePattern->right);
   last->rightHashValues = thePattern->rightHashValues;
   thePattern->rightHashValues = nullptr;

   int count;
   FactData(theEnv)->PlacementDeftemplate = (struct deftemplate *)
     FindImportedConstruct(theEnv, "deftemplate", nullptr, deftemplateName, &count, TRUE, nullptr);
   VORTE_ASSERT(FactData(theEnv)->PlacementDeftemplate != nullptr);

   struct factPatternNode *upperLevel = nullptr;
   for (struct lhsParseNode *slotPtr = thePattern->right; slotPtr != nullptr; slotPtr = slotPtr->right)
     {
      if (! slotPtr->multifieldSlot)
        {
         upperLevel = PlaceRestriction(theEnv, slotPtr, upperLevel, FALSE, (slotPtr == last));
         continue;
        }
      for (struct lhsParseNode *item = slotPtr->bottom; item != nullptr; item = item->right)
        {
         upperLevel = PlaceRestriction(theEnv, item, upperLevel, (item->right == nullptr) ? TRUE : FALSE,
                                       (item == last));
        }
     }

   return &upperLevel->header;
  }

/*****************************************/
/* Detaching a pattern.                  */
/*****************************************/

/* Removes from each fact that the node's alpha memory holds the entries
   of its pattern-match list that point to the node (only the facts that
   the node matched have such entries), then empties the memory. */
static void ClearPatternMatches(void *theEnv, struct factPatternNode *patternPtr)
  {
   ForEachAlphaMemoryEntity(&patternPtr->header, [theEnv, patternPtr](struct patternEntity *entity)
     {
      struct fact *theFact = (struct fact *) entity;
      struct patternMatch **link = &theFact->list;
      while (*link != nullptr)
        {
         struct patternMatch *theMatch = *link;
         if (theMatch->matchingPattern != &patternPtr->header)
           {
            link = &theMatch->next;
            continue;
           }
         *link = theMatch->next;
         rtn_struct(theEnv, patternMatch, theMatch);
        }
     });
   FlushAlphaMemory(theEnv, &patternPtr->header);
  }

/* Makes newNetwork the network of the deftemplate whose network is
   oldNetwork. */
static void FindAndSetDeftemplatePatternNetwork(void *theEnv, struct factPatternNode *oldNetwork,
                                                struct factPatternNode *newNetwork)
  {
   VisitAllModules(theEnv, [&](struct defmodule *)
     {
      for (struct deftemplate *theDeftemplate = (struct deftemplate *) EnvGetNextDeftemplate(theEnv, nullptr);
           theDeftemplate != nullptr;
           theDeftemplate = (struct deftemplate *) EnvGetNextDeftemplate(theEnv, theDeftemplate))
        {
         if (theDeftemplate->patternNetwork != oldNetwork) continue;
         theDeftemplate->patternNetwork = newNetwork;
         return FALSE;
        }
      return TRUE;
     });
  }

static void ReturnFactPatternNode(void *theEnv, struct factPatternNode *patternPtr)
  {
   ConstantLevelNodeFreed(theEnv, patternPtr);
   RemoveHashedExpression(theEnv, patternPtr->networkTest);
   RemoveHashedExpression(theEnv, patternPtr->header.rightHash);
   rtn_struct(theEnv, factPatternNode, patternPtr);
  }

void DetachFactPattern(void *theEnv, struct patternNodeHeader *theHeader)
  {
   struct factPatternNode *patternPtr = (struct factPatternNode *) theHeader;

   ClearPatternMatches(theEnv, patternPtr);

   if (patternPtr->header.entryJoin == nullptr) patternPtr->header.stopNode = FALSE;
   if (patternPtr->nextLevel != nullptr) return;

   /* Frees the node and every node above it that no other pattern uses. */
   while (patternPtr != nullptr)
     {
      struct factPatternNode *upperLevel = patternPtr->lastLevel;
      VORTE_ASSERT(patternPtr->header.firstHash == nullptr);
      ForgetPatternNode(theEnv, patternPtr);

      if (patternPtr->leftNode != nullptr)
        {
         patternPtr->leftNode->rightNode = patternPtr->rightNode;
         if (patternPtr->rightNode != nullptr) patternPtr->rightNode->leftNode = patternPtr->leftNode;
         ReturnFactPatternNode(theEnv, patternPtr);
         return;
        }

      if (patternPtr->rightNode != nullptr)
        {
         patternPtr->rightNode->leftNode = nullptr;
         if (upperLevel == nullptr) FindAndSetDeftemplatePatternNetwork(theEnv, patternPtr, patternPtr->rightNode);
         else upperLevel->nextLevel = patternPtr->rightNode;
         ReturnFactPatternNode(theEnv, patternPtr);
         return;
        }

      if (upperLevel == nullptr) FindAndSetDeftemplatePatternNetwork(theEnv, patternPtr, nullptr);
      else upperLevel->nextLevel = nullptr;
      ReturnFactPatternNode(theEnv, patternPtr);

      if ((upperLevel == nullptr) || upperLevel->header.stopNode) return;
      patternPtr = upperLevel;
     }
  }

void DestroyFactPatternNetwork(void *theEnv, struct factPatternNode *thePattern)
  {
   while (thePattern != nullptr)
     {
      struct factPatternNode *next = thePattern->rightNode;
      DestroyFactPatternNetwork(theEnv, thePattern->nextLevel);
      DestroyAlphaMemory(theEnv, &thePattern->header, FALSE);
      rtn_struct(theEnv, factPatternNode, thePattern);
      thePattern = next;
     }
  }
