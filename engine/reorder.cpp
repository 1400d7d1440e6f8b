#include "reorder.h"

#include "exprnops.h"
#include "prntutil.h"
#include "rulelhs.h"

namespace
  {
   bool IsGroupCE(struct lhsParseNode *theNode)
     {
      return (theNode->type == AND_CE) || (theNode->type == OR_CE) || (theNode->type == NOT_CE);
     }

   /* Gives what a CE node owns (tests, hash chains, expression, user data,
      an owned constraint record) to a new node and leaves the old one
      holding nothing, so that freeing the old node frees none of it. */
   void MoveCEContents(void *theEnv, struct lhsParseNode *dest, struct lhsParseNode *src)
     {
      CopyLHSParseNode(theEnv, dest, src, FALSE);
      dest->derivedConstraints = src->derivedConstraints;
      src->networkTest = nullptr;
      src->leftHashValues = nullptr;
      src->rightHashValues = nullptr;
      src->expression = nullptr;
      src->userData = nullptr;
      src->constraints = nullptr;
      src->derivedConstraints = FALSE;
     }

   /* What reordering leaves of a disjunct: an and of pattern and test CEs,
      nothing nested. */
   bool IsFlatDisjunct(struct lhsParseNode *disjunct)
     {
      if (disjunct->type != AND_CE) return false;
      for (struct lhsParseNode *theCE = disjunct->right; theCE != nullptr; theCE = theCE->bottom)
        {
         if ((theCE->type != PATTERN_CE) && (theCE->type != TEST_CE)) return false;
        }
      return true;
     }

   /* Frees a CE node alone, without the CEs or fields it links to. */
   void ReturnCENode(void *theEnv, struct lhsParseNode *theNode)
     {
      theNode->right = nullptr;
      theNode->bottom = nullptr;
      ReturnLHSParseNodes(theEnv, theNode);
     }

   /* Splices the CEs of an inner and or or node into the outer list in its
      place; answers the first spliced CE. */
   struct lhsParseNode *SpliceCEs(void *theEnv, struct lhsParseNode *outer,
                                  struct lhsParseNode *lastArg, struct lhsParseNode *inner)
     {
      if (inner->logical) outer->logical = TRUE;

      struct lhsParseNode *first = inner->right;
      struct lhsParseNode *nextArg = inner->bottom;
      ReturnCENode(theEnv, inner);

      if (lastArg == nullptr) outer->right = first;
      else lastArg->bottom = first;

      struct lhsParseNode *last = first;
      while (last->bottom != nullptr) last = last->bottom;
      last->bottom = nextArg;
      return first;
     }
  }

/* (and ... (or A B ...) ...) with the or at position orPosition becomes
   (or (and ... A ...) (and ... B ...) ...). */
static struct lhsParseNode *ReverseAndOr(void *theEnv, struct lhsParseNode *listOfCEs,
                                         struct lhsParseNode *orCE, int orPosition)
  {
   struct lhsParseNode *listOfExpandedOrCEs = nullptr;
   struct lhsParseNode *lastExpandedOrCE = nullptr;

   for (; orCE != nullptr; orCE = orCE->bottom)
     {
      struct lhsParseNode *copyOfCEs = CopyLHSParseNodes(theEnv, listOfCEs);

      struct lhsParseNode *replaceCE = copyOfCEs->right;
      for (int count = 1; count != orPosition; count++) replaceCE = replaceCE->bottom;

      ReturnLHSParseNodes(theEnv, replaceCE->right);
      CopyLHSParseNode(theEnv, replaceCE, orCE, TRUE);
      replaceCE->right = CopyLHSParseNodes(theEnv, orCE->right);

      copyOfCEs->bottom = nullptr;
      if (lastExpandedOrCE == nullptr) listOfExpandedOrCEs = copyOfCEs;
      else lastExpandedOrCE->bottom = copyOfCEs;
      lastExpandedOrCE = copyOfCEs;
     }

   ReturnLHSParseNodes(theEnv, listOfCEs);

   struct lhsParseNode *newOr = GetLHSParseNode(theEnv);
   newOr->type = OR_CE;
   newOr->right = listOfExpandedOrCEs;
   return newOr;
  }

/* (not (or A B ...)) becomes (and (not A) (not B) ...). */
static void DistributeNotOverOr(void *theEnv, struct lhsParseNode *theLHS, struct lhsParseNode *orCE)
  {
   struct lhsParseNode *alternatives = orCE->right;
   ReturnCENode(theEnv, orCE);

   theLHS->type = AND_CE;
   theLHS->right = alternatives;

   for (struct lhsParseNode *alternative = alternatives;
        alternative != nullptr;
        alternative = alternative->bottom)
     {
      struct lhsParseNode *newNode = GetLHSParseNode(theEnv);
      MoveCEContents(theEnv, newNode, alternative);
      newNode->right = alternative->right;

      alternative->type = NOT_CE;
      alternative->negated = FALSE;
      alternative->logical = FALSE;
      alternative->value = nullptr;
      alternative->right = newNode;
     }
  }

/* The first pass: or CEs are moved to the top, and not CEs are moved
   inside or CEs; nested and and or CEs of the same kind are flattened. */
static struct lhsParseNode *PerformReorder1(void *theEnv, struct lhsParseNode *theLHS, int *newChange)
  {
   *newChange = FALSE;

   for (int change = TRUE; change; )
     {
      change = FALSE;
      int count = 1;
      struct lhsParseNode *lastArg = nullptr;

      for (struct lhsParseNode *argPtr = theLHS->right; argPtr != nullptr; )
        {
         if ((theLHS->type == AND_CE) && (argPtr->type == OR_CE))
           {
            theLHS = ReverseAndOr(theEnv, theLHS, argPtr->right, count);
            change = *newChange = TRUE;
            break;
           }

         if ((theLHS->type == NOT_CE) && (argPtr->type == OR_CE))
           {
            DistributeNotOverOr(theEnv, theLHS, argPtr);
            change = *newChange = TRUE;
            break;
           }

         if (((theLHS->type == OR_CE) && (argPtr->type == OR_CE)) ||
             ((theLHS->type == AND_CE) && (argPtr->type == AND_CE)))
           {
            argPtr = SpliceCEs(theEnv, theLHS, lastArg, argPtr);
            change = *newChange = TRUE;
            continue;
           }

         count++;
         lastArg = argPtr;
         argPtr = argPtr->bottom;
        }
     }

   return theLHS;
  }

/* The second pass: not CEs become negated patterns and nand groups. */
static struct lhsParseNode *PerformReorder2(void *theEnv, struct lhsParseNode *theLHS, int *newChange)
  {
   *newChange = FALSE;

   while (theLHS->type == NOT_CE)
     {
      struct lhsParseNode *argPtr = theLHS->right;

      if (argPtr->type == PATTERN_CE)
        {
         MoveCEContents(theEnv, theLHS, argPtr);
         theLHS->negated = TRUE;
         theLHS->right = argPtr->right;
         ReturnCENode(theEnv, argPtr);
        }
      else if ((argPtr->type == AND_CE) || (argPtr->type == NOT_CE))
        {
         theLHS->type = argPtr->type;
         theLHS->negated = argPtr->negated;
         theLHS->value = argPtr->value;
         theLHS->logical = argPtr->logical;
         theLHS->right = argPtr->right;
         ReturnCENode(theEnv, argPtr);
         IncrementNandDepth(theEnv, theLHS->right, TRUE);
        }
      else break;

      *newChange = TRUE;
     }

   return theLHS;
  }

/* The expression of a test CE as an expression tree. */
static struct expr *TestExpression(void *theEnv, struct lhsParseNode *testCE)
  { return LHSParseNodesToExpression(theEnv, testCE->expression); }

static void SetTestExpression(void *theEnv, struct lhsParseNode *testCE, struct expr *theExpression)
  {
   ReturnLHSParseNodes(theEnv, testCE->expression);
   testCE->expression = ExpressionToLHSParseNodes(theEnv, theExpression);
   ReturnExpression(theEnv, theExpression);
  }

/* Simplifications made after each rewrite of either pass. */
static struct lhsParseNode *CompressCEs(void *theEnv, struct lhsParseNode *theLHS, int *newChange)
  {
   *newChange = FALSE;

   for (int change = TRUE; change; )
     {
      change = FALSE;
      struct lhsParseNode *lastArg = nullptr;

      for (struct lhsParseNode *argPtr = theLHS->right; argPtr != nullptr; )
        {
         if (((theLHS->type == OR_CE) && (argPtr->type == OR_CE)) ||
             ((theLHS->type == AND_CE) && (argPtr->type == AND_CE)))
           {
            argPtr = SpliceCEs(theEnv, theLHS, lastArg, argPtr);
            change = *newChange = TRUE;
            continue;
           }

         /* (not (test X)) is (test (not X)). */
         if ((theLHS->type == NOT_CE) && (argPtr->type == TEST_CE))
           {
            struct expr *negation = GenConstant(theEnv, FUNCTION_CALL, ExpressionData(theEnv)->NotDefinition);
            negation->argList = TestExpression(theEnv, argPtr);
            theLHS->type = TEST_CE;
            theLHS->right = nullptr;
            SetTestExpression(theEnv, theLHS, negation);
            ReturnLHSParseNodes(theEnv, argPtr);
            change = *newChange = TRUE;
            break;
           }

         /* Adjacent tests of one depth are one test. */
         if ((theLHS->type == AND_CE) && (argPtr->type == TEST_CE) &&
             (argPtr->bottom != nullptr) && (argPtr->bottom->type == TEST_CE) &&
             (argPtr->beginNandDepth == argPtr->endNandDepth) &&
             (argPtr->endNandDepth == argPtr->bottom->beginNandDepth))
           {
            struct lhsParseNode *second = argPtr->bottom;
            struct expr *combined = CombineExpressions(theEnv, TestExpression(theEnv, argPtr),
                                                       TestExpression(theEnv, second));
            SetTestExpression(theEnv, argPtr, combined);
            argPtr->endNandDepth = second->endNandDepth;
            argPtr->bottom = second->bottom;
            second->bottom = nullptr;
            ReturnLHSParseNodes(theEnv, second);
            change = *newChange = TRUE;
            continue;
           }

         /* An and CE holding only a test is the test. */
         if ((theLHS->type == AND_CE) && (argPtr->type == TEST_CE) &&
             (theLHS->right == argPtr) && (argPtr->bottom == nullptr))
           {
            MoveCEContents(theEnv, theLHS, argPtr);
            theLHS->right = nullptr;
            ReturnCENode(theEnv, argPtr);
            change = *newChange = TRUE;
            break;
           }

         lastArg = argPtr;
         argPtr = argPtr->bottom;
        }
     }

   return theLHS;
  }

/* Applies one pass to a node and, recursively, to its and, or and not CEs,
   until nothing changes; *anyChange tells whether anything did. */
static struct lhsParseNode *ReorderDriver(void *theEnv, struct lhsParseNode *theLHS, int pass,
                                          int *anyChange)
  {
   *anyChange = FALSE;

   for (int change = TRUE; change; )
     {
      change = FALSE;
      if (! IsGroupCE(theLHS)) break;

      int newChange;
      theLHS = (pass == 1) ? PerformReorder1(theEnv, theLHS, &newChange)
                           : PerformReorder2(theEnv, theLHS, &newChange);
      if (newChange) change = *anyChange = TRUE;

      if (! IsGroupCE(theLHS)) break;
      theLHS = CompressCEs(theEnv, theLHS, &newChange);
      if (newChange) change = *anyChange = TRUE;

      if (! IsGroupCE(theLHS)) break;
      struct lhsParseNode *before = nullptr;
      for (struct lhsParseNode *argPtr = theLHS->right; argPtr != nullptr; )
        {
         if (IsGroupCE(argPtr))
           {
            struct lhsParseNode *save = argPtr->bottom;
            argPtr->bottom = nullptr;
            argPtr = ReorderDriver(theEnv, argPtr, pass, &newChange);
            if (newChange) change = *anyChange = TRUE;

            if (before == nullptr) theLHS->right = argPtr;
            else before->bottom = argPtr;
            argPtr->bottom = save;
           }

         before = argPtr;
         argPtr = argPtr->bottom;
        }
     }

   return theLHS;
  }

void IncrementNandDepth(void *theEnv, struct lhsParseNode *theLHS, int lastCE)
  {
   for (; theLHS != nullptr; theLHS = theLHS->bottom)
     {
      if ((theLHS->type == PATTERN_CE) || (theLHS->type == TEST_CE))
        {
         theLHS->beginNandDepth++;
         if ((! lastCE) || (theLHS->bottom != nullptr)) theLHS->endNandDepth++;
        }
      else if ((theLHS->type == AND_CE) || (theLHS->type == NOT_CE))
        { IncrementNandDepth(theEnv, theLHS->right, (lastCE && (theLHS->bottom == nullptr))); }
      else if (theLHS->type == OR_CE)
        { SystemError(theEnv, "REORDER", 1); }
     }
  }

struct lhsParseNode *CreateInitialPattern(void *theEnv, struct patternParser *theParser)
  {
   if ((theParser != nullptr) && (theParser->initialPatternFunction == nullptr)) theParser = nullptr;
   if (theParser == nullptr)
     {
      theParser = FindPatternParser(theEnv, "facts");
      if ((theParser != nullptr) && (theParser->initialPatternFunction == nullptr)) theParser = nullptr;
     }
   if (theParser == nullptr)
     {
      for (theParser = PatternData(theEnv)->PatternParserList;
           theParser != nullptr;
           theParser = theParser->next)
        { if (theParser->initialPatternFunction != nullptr) break; }
     }
   if (theParser == nullptr)
     {
      SystemError(theEnv, "REORDER", 2);
      return nullptr;
     }

   struct lhsParseNode *topNode = GetLHSParseNode(theEnv);
   topNode->type = PATTERN_CE;
   topNode->userCE = FALSE;
   topNode->patternType = theParser;
   topNode->right = (*theParser->initialPatternFunction)(theEnv);
   if (topNode->right == nullptr)
     {
      ReturnLHSParseNodes(theEnv, topNode);
      return nullptr;
     }
   PropagatePatternType(topNode, theParser);
   return topNode;
  }

/* Puts an initial pattern in front of every negated or test CE that has
   no positive pattern before it at its own nand depth within its own
   group. The negated and test CEs that follow a pattern are covered by it
   only up to the end of the not-group that holds the pattern (the CE whose
   end depth is below the pattern's depth): a CE of the same depth in a
   later group still needs a pattern of its own, since its join test
   cannot be merged into a join of another group. */
static intBool AddRemainingInitialPatterns(void *theEnv, struct lhsParseNode *theLHS,
                                           struct patternParser *defaultType)
  {
   for (struct lhsParseNode *trackNode = theLHS; trackNode != nullptr; trackNode = trackNode->bottom)
     { trackNode->marked = FALSE; }

   struct lhsParseNode *lastNode = nullptr;
   while (theLHS != nullptr)
     {
      if ((theLHS->negated || (theLHS->type == TEST_CE)) && (! theLHS->marked))
        {
         if (lastNode == nullptr)
           {
            SystemError(theEnv, "REORDER", 3);
            return FALSE;
           }

         struct patternParser *theType = theLHS->negated ? theLHS->patternType : defaultType;
         struct lhsParseNode *tempNode = CreateInitialPattern(theEnv, theType);
         if (tempNode == nullptr) return FALSE;

         tempNode->logical = theLHS->logical;
         tempNode->beginNandDepth = theLHS->beginNandDepth;
         tempNode->endNandDepth = theLHS->beginNandDepth;
         lastNode->bottom = tempNode;
         tempNode->bottom = theLHS;
         theLHS = tempNode;
        }

      if (((! theLHS->negated) || (! theLHS->marked)) &&
          (theLHS->endNandDepth >= theLHS->beginNandDepth))
        {
         for (struct lhsParseNode *trackNode = theLHS->bottom;
              trackNode != nullptr;
              trackNode = trackNode->bottom)
           {
            if (trackNode->beginNandDepth == theLHS->beginNandDepth)
              {
               if (trackNode->negated)
                 { trackNode->marked = TRUE; }
               else if (trackNode->type == TEST_CE)
                 {
                  trackNode->marked = TRUE;
                  trackNode->patternType = theLHS->patternType;
                 }
               else break;
              }
            if (trackNode->endNandDepth < theLHS->beginNandDepth) break;
           }
        }

      lastNode = theLHS;
      theLHS = theLHS->bottom;
     }

   return TRUE;
  }

intBool AddInitialPatterns(void *theEnv, struct lhsParseNode *theLHS)
  {
   if (theLHS->type == OR_CE)
     {
      for (struct lhsParseNode *disjunct = theLHS->right; disjunct != nullptr; disjunct = disjunct->bottom)
        { if (! AddInitialPatterns(theEnv, disjunct)) return FALSE; }
      return TRUE;
     }

   struct patternParser *theParser = nullptr;
   for (struct lhsParseNode *thePattern = theLHS->right; thePattern != nullptr; thePattern = thePattern->bottom)
     {
      if (thePattern->type == PATTERN_CE)
        {
         theParser = thePattern->patternType;
         break;
        }
     }

   struct lhsParseNode *first = theLHS->right;
   if (first->negated || (first->type == TEST_CE) || (first->beginNandDepth > 1))
     {
      struct lhsParseNode *thePattern = CreateInitialPattern(theEnv, theParser);
      if (thePattern == nullptr) return FALSE;
      if (first->logical || theLHS->logical) thePattern->logical = TRUE;
      thePattern->bottom = first;
      theLHS->right = thePattern;
     }

   return AddRemainingInitialPatterns(theEnv, theLHS->right, theParser);
  }

/* Gives the terms of a field (or the items of a multifield slot) the
   field's pattern, position and slot. */
static void PropagateIndexSlotPatternValues(struct lhsParseNode *theField, short thePattern,
                                            short theIndex, struct symbolHashNode *theSlot,
                                            short theSlotNumber)
  {
   if (theField->multifieldSlot)
     {
      for (struct lhsParseNode *item = theField->bottom; item != nullptr; item = item->right)
        {
         item->pattern = thePattern;
         item->slot = theSlot;
         PropagateIndexSlotPatternValues(item, thePattern, item->index, theSlot, theSlotNumber);
        }
      return;
     }

   for (struct lhsParseNode *alternative = theField->bottom; alternative != nullptr; alternative = alternative->bottom)
     {
      for (struct lhsParseNode *term = alternative; term != nullptr; term = term->right)
        {
         term->pattern = thePattern;
         if (theIndex > 0) term->index = theIndex;
         term->slot = theSlot;
         term->slotNumber = theSlotNumber;
        }
     }
  }

/* Numbers the CEs of the group at nand depth `depth` that starts with
   theLHS, and returns the CE that ends the group. A CE that begins deeper
   opens a group one level down, even when it begins deeper still (a group
   whose first CE is itself a group): that inner group is numbered inside
   the one-level-down group, which takes one index here. */
static struct lhsParseNode *NumberNandGroup(struct lhsParseNode *theLHS, short startIndex, int depth)
  {
   while (theLHS != nullptr)
     {
      if (theLHS->beginNandDepth > depth)
        {
         theLHS = NumberNandGroup(theLHS, startIndex, depth + 1);
         if (theLHS == nullptr) return nullptr;
         if (theLHS->endNandDepth < depth) return theLHS;
         startIndex++;
        }
      else if (theLHS->type == TEST_CE)
        {
         if (theLHS->endNandDepth < depth) return theLHS;
        }
      else if (theLHS->type == PATTERN_CE)
        {
         theLHS->pattern = startIndex;
         for (struct lhsParseNode *theField = theLHS->right; theField != nullptr; theField = theField->right)
           {
            theField->pattern = startIndex;
            PropagateIndexSlotPatternValues(theField, startIndex, theField->index,
                                            theField->slot, theField->slotNumber);
           }
         if (theLHS->endNandDepth < depth) return theLHS;
         startIndex++;
        }
      theLHS = theLHS->bottom;
     }

   return nullptr;
  }

struct lhsParseNode *AssignPatternIndices(struct lhsParseNode *theLHS, short startIndex)
  { return NumberNandGroup(theLHS, startIndex, theLHS->beginNandDepth); }

/* Numbers the CEs that the user wrote, from 1. */
static void NumberUserCEs(struct lhsParseNode *disjunct)
  {
   unsigned int whichCE = 1;
   for (struct lhsParseNode *theCE = disjunct->right; theCE != nullptr; theCE = theCE->bottom)
     {
      if (theCE->userCE) theCE->whichCE = (whichCE++) & MAXIMUM_CE_NUMBER;
     }
  }

struct lhsParseNode *ReorderPatterns(void *theEnv, struct lhsParseNode *theLHS, int *errorFlag)
  {
   *errorFlag = FALSE;

   struct lhsParseNode *newLHS = GetLHSParseNode(theEnv);
   newLHS->type = AND_CE;
   newLHS->right = (theLHS != nullptr) ? theLHS : CreateInitialPattern(theEnv, nullptr);
   if (newLHS->right == nullptr)
     {
      ReturnLHSParseNodes(theEnv, newLHS);
      *errorFlag = TRUE;
      return nullptr;
     }

   int change;
   newLHS = ReorderDriver(theEnv, newLHS, 1, &change);
   newLHS = ReorderDriver(theEnv, newLHS, 2, &change);

   if (newLHS->type == OR_CE)
     {
      struct lhsParseNode *lastLHS = nullptr;
      for (struct lhsParseNode *tempLHS = newLHS->right; tempLHS != nullptr; tempLHS = tempLHS->bottom)
        {
         if (tempLHS->type != AND_CE)
           {
            struct lhsParseNode *wrapper = GetLHSParseNode(theEnv);
            wrapper->type = AND_CE;
            wrapper->right = tempLHS;
            wrapper->bottom = tempLHS->bottom;
            tempLHS->bottom = nullptr;
            if (lastLHS == nullptr) newLHS->right = wrapper;
            else lastLHS->bottom = wrapper;
            tempLHS = wrapper;
           }
         lastLHS = tempLHS;
        }
     }
   else if (newLHS->type != AND_CE)
     {
      struct lhsParseNode *wrapper = GetLHSParseNode(theEnv);
      wrapper->type = AND_CE;
      wrapper->right = newLHS;
      newLHS = wrapper;
     }

   if (! AddInitialPatterns(theEnv, newLHS))
     {
      ReturnLHSParseNodes(theEnv, newLHS);
      *errorFlag = TRUE;
      return nullptr;
     }

   struct lhsParseNode *disjunct = (newLHS->type == OR_CE) ? newLHS->right : newLHS;
   for (; disjunct != nullptr; disjunct = (newLHS->type == OR_CE) ? disjunct->bottom : nullptr)
     {
      VORTE_ASSERT(IsFlatDisjunct(disjunct));
      NumberUserCEs(disjunct);
      AssignPatternIndices(disjunct->right, 1);
     }

   return newLHS;
  }
