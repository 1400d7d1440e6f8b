#include "factbld.h"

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

/* The first node of a level that can stand for the restriction: same kind,
   position, slot, end-of-slot flag and identical tests. */
static struct factPatternNode *FindPatternNode(void *theEnv, struct factPatternNode *thePattern,
                                               struct lhsParseNode *theNode, unsigned endSlot)
  {
   /* Node tests are hashed expressions: a test that is not in the table is
      the test of no node, and the level need not be searched for it. */
   if (((theNode->networkTest != nullptr) && (HashedExpressionIndex(theEnv, theNode->networkTest) < 0)) ||
       ((theNode->rightHashValues != nullptr) && (HashedExpressionIndex(theEnv, theNode->rightHashValues) < 0)))
     { return nullptr; }

   for (; thePattern != nullptr; thePattern = thePattern->rightNode)
     {
      if (IsSingleFieldType(theNode->type))
        { if (! thePattern->header.singlefieldNode) continue; }
      else if (IsMultifieldType(theNode->type))
        {
         if ((! thePattern->header.multifieldNode) ||
             (thePattern->leaveFields != theNode->singleFieldsAfter))
           { continue; }
        }
      else continue;

      if ((thePattern->header.endSlot == endSlot) &&
          ((int) thePattern->whichField == (int) theNode->index) &&
          ((int) thePattern->whichSlot == (int) (theNode->slotNumber - 1)) &&
          IdenticalExpression(thePattern->networkTest, theNode->networkTest) &&
          IdenticalExpression(thePattern->header.rightHash, theNode->rightHashValues))
        { return thePattern; }
     }

   return nullptr;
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

   struct factPatternNode *newNode = FindPatternNode(theEnv, currentLevel, theRestriction, endSlot);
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

/* Removes from every asserted fact the entries of its pattern-match list
   that point to the node. */
static void ClearPatternMatches(void *theEnv, struct factPatternNode *patternPtr)
  {
   for (struct fact *theFact = (struct fact *) EnvGetNextFact(theEnv, nullptr);
        theFact != nullptr;
        theFact = (struct fact *) EnvGetNextFact(theEnv, theFact))
     {
      struct patternMatch *lastMatch = nullptr;
      struct patternMatch *theMatch = theFact->list;
      while (theMatch != nullptr)
        {
         struct patternMatch *next = theMatch->next;
         if (theMatch->matchingPattern == &patternPtr->header)
           {
            if (lastMatch == nullptr) theFact->list = next;
            else lastMatch->next = next;
            rtn_struct(theEnv, patternMatch, theMatch);
           }
         else lastMatch = theMatch;
         theMatch = next;
        }
     }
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
