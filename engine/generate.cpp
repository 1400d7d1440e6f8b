#include "generate.h"

#include "exprnops.h"
#include "globlpsr.h"
#include "memalloc.h"
#include "prntutil.h"
#include "router.h"

namespace
  {
   /* Every variable of an expression held as nodes is bound in the
      pattern. */
   bool AllVariablesInExpression(struct lhsParseNode *theExpression, int pattern)
     {
      for (; theExpression != nullptr; theExpression = theExpression->right)
        {
         if (IsVariableType(theExpression->type) &&
             (theExpression->referringNode->pattern != pattern))
           { return false; }
         if (! AllVariablesInExpression(theExpression->bottom, pattern)) return false;
        }
      return true;
     }

   /* Every variable of one alternative of a field, calls included, is
      bound in the pattern. */
   bool AllVariablesInPattern(struct lhsParseNode *alternative, int pattern)
     {
      for (struct lhsParseNode *term = alternative; term != nullptr; term = term->right)
        {
         if (IsVariableType(term->type))
           { if (term->referringNode->pattern != pattern) return false; }
         else if ((term->type == PREDICATE_RESTRICTION) || (term->type == RETURN_VALUE_RESTRICTION))
           { if (! AllVariablesInExpression(term->expression, pattern)) return false; }
        }
      return true;
     }
  }

struct expr *GenEqualityCall(void *theEnv, struct lhsParseNode *theTerm, struct expr *first,
                             struct expr *second)
  {
   struct expr *top = GenConstant(theEnv, FUNCTION_CALL,
                                  theTerm->negated ? ExpressionData(theEnv)->NeqDefinition
                                                   : ExpressionData(theEnv)->EqDefinition);
   VORTE_ASSERT(first->nextArg == nullptr);
   top->argList = first;
   first->nextArg = second;
   return top;
  }

/* Copies an expression held as nodes, turning each variable into a fetch
   of its binding's value (replace(item, binding) rewrites the item) and
   each ?*global* into a defglobal reference. */
template <typename ReplaceFetch>
static struct expr *ReplaceVariables(void *theEnv, struct lhsParseNode *nodeList, ReplaceFetch replace)
  {
   struct expr *head = nullptr;
   struct expr *last = nullptr;

   for (; nodeList != nullptr; nodeList = nodeList->right)
     {
      struct expr *newItem = GenConstant(theEnv, nodeList->type, nodeList->value);
      newItem->argList = ReplaceVariables(theEnv, nodeList->bottom, replace);

      if (IsVariableType(nodeList->type))
        {
         /* Variable analysis has tied every variable to its binding. */
         VORTE_ASSERT(nodeList->referringNode != nullptr);
         replace(newItem, nodeList->referringNode);
        }
      else if (newItem->type == GBL_VARIABLE) ReplaceGlobalVariable(theEnv, newItem);

      if (last == nullptr) head = newItem;
      else last->nextArg = newItem;
      last = newItem;
     }

   return head;
  }

struct expr *GetvarReplace(void *theEnv, struct lhsParseNode *nodeList)
  {
   return ReplaceVariables(theEnv, nodeList,
      [theEnv](struct expr *theItem, struct lhsParseNode *binding)
        { (*binding->patternType->replaceGetJNValueFunction)(theEnv, theItem, binding, 0); });
  }

struct expr *GetfieldReplace(void *theEnv, struct lhsParseNode *nodeList)
  {
   return ReplaceVariables(theEnv, nodeList,
      [theEnv](struct expr *theItem, struct lhsParseNode *binding)
        { (*binding->patternType->replaceGetPNValueFunction)(theEnv, theItem, binding); });
  }

/* The pattern-network test that a field equals (or differs from) a
   variable bound in the same pattern. */
static struct expr *GenPNVariableComparison(void *theEnv, struct lhsParseNode *selfNode,
                                            struct lhsParseNode *referringNode)
  {
   if (selfNode->patternType->genComparePNValuesFunction == nullptr) return nullptr;
   return (*selfNode->patternType->genComparePNValuesFunction)(theEnv, selfNode, referringNode);
  }

/* The join test that a field equals (or differs from) a variable bound in
   an earlier pattern, possibly of another kind. */
static struct expr *GenJNVariableComparison(void *theEnv, struct lhsParseNode *selfNode,
                                            struct lhsParseNode *referringNode)
  {
   struct patternParser *selfType = selfNode->patternType;
   struct patternParser *referringType = referringNode->patternType;

   if ((selfType->genCompareJNValuesFunction == nullptr) ||
       (referringType->genCompareJNValuesFunction == nullptr))
     { return nullptr; }

   if (selfType->genCompareJNValuesFunction == referringType->genCompareJNValuesFunction)
     { return (*selfType->genCompareJNValuesFunction)(theEnv, selfNode, referringNode); }

   return GenEqualityCall(theEnv, selfNode, (*selfType->genGetJNValueFunction)(theEnv, selfNode),
                          (*referringType->genGetJNValueFunction)(theEnv, referringNode));
  }

/* The tests of a term compare the value of its field: the fetches below
   are made for the field node (a single or multifield restriction, whose
   kind says where its value lies among the multifield restrictions of its
   slot), while the term gives the constant or call and the negation. */

static struct expr *GenPNConstant(void *theEnv, struct lhsParseNode *theField, struct lhsParseNode *theTerm)
  {
   if (theTerm->patternType->genPNConstantFunction != nullptr)
     { return (*theTerm->patternType->genPNConstantFunction)(theEnv, theTerm); }
   return GenEqualityCall(theEnv, theTerm, (*theTerm->patternType->genGetPNValueFunction)(theEnv, theField),
                          GenConstant(theEnv, theTerm->type, theTerm->value));
  }

static struct expr *GenJNConstant(void *theEnv, struct lhsParseNode *theField, struct lhsParseNode *theTerm)
  {
   if (theTerm->patternType->genJNConstantFunction != nullptr)
     { return (*theTerm->patternType->genJNConstantFunction)(theEnv, theTerm); }
   return GenEqualityCall(theEnv, theTerm, (*theTerm->patternType->genGetJNValueFunction)(theEnv, theField),
                          GenConstant(theEnv, theTerm->type, theTerm->value));
  }

/* A ":" term: the call itself, negated by "not". */
static struct expr *GenColon(void *theEnv, struct lhsParseNode *theField, bool inPatternNetwork)
  {
   struct expr *conversion = inPatternNetwork ? GetfieldReplace(theEnv, theField->expression)
                                              : GetvarReplace(theEnv, theField->expression);
   if (! theField->negated) return conversion;

   struct expr *top = GenConstant(theEnv, FUNCTION_CALL, ExpressionData(theEnv)->NotDefinition);
   top->argList = conversion;
   return top;
  }

/* A "=" term: the field's value equals (or differs from) the call's. */
static struct expr *GenEq(void *theEnv, struct lhsParseNode *theField, struct lhsParseNode *theTerm,
                          bool inPatternNetwork)
  {
   struct patternParser *theType = theTerm->patternType;
   if (inPatternNetwork)
     {
      return GenEqualityCall(theEnv, theTerm, (*theType->genGetPNValueFunction)(theEnv, theField),
                             GetfieldReplace(theEnv, theTerm->expression));
     }
   return GenEqualityCall(theEnv, theTerm, (*theType->genGetJNValueFunction)(theEnv, theField),
                          GetvarReplace(theEnv, theTerm->expression));
  }

/* The test of one term of a field, in the pattern network or at the
   join. */
static void ExtractFieldTest(void *theEnv, struct lhsParseNode *theField, struct lhsParseNode *theTerm,
                             bool testInPatternNetwork, struct expr **patternNetTest, struct expr **joinNetTest)
  {
   *patternNetTest = nullptr;
   *joinNetTest = nullptr;

   if (IsAtomType(theTerm->type))
     {
      if (testInPatternNetwork) *patternNetTest = GenPNConstant(theEnv, theField, theTerm);
      else *joinNetTest = GenJNConstant(theEnv, theField, theTerm);
     }
   else if ((theTerm->type == PREDICATE_RESTRICTION) || (theTerm->type == RETURN_VALUE_RESTRICTION))
     {
      bool inPattern = testInPatternNetwork && AllVariablesInExpression(theTerm->expression, theTerm->pattern);
      struct expr *theTest = (theTerm->type == PREDICATE_RESTRICTION) ? GenColon(theEnv, theTerm, inPattern)
                                                                       : GenEq(theEnv, theField, theTerm, inPattern);
      if (inPattern) *patternNetTest = theTest;
      else *joinNetTest = theTest;
     }
   else if (IsVariableType(theTerm->type))
     {
      if (testInPatternNetwork && (theTerm->referringNode->pattern == theTerm->pattern))
        { *patternNetTest = GenPNVariableComparison(theEnv, theTerm, theTerm->referringNode); }
      else
        { *joinNetTest = GenJNVariableComparison(theEnv, theTerm, theTerm->referringNode); }
     }
  }

/* The conjunction of the tests of one alternative of a field, per
   network. */
static void ExtractAnds(void *theEnv, struct lhsParseNode *theField, struct lhsParseNode *andField,
                        bool testInPatternNetwork, struct expr **patternNetTest, struct expr **joinNetTest)
  {
   *patternNetTest = nullptr;
   *joinNetTest = nullptr;

   for (; andField != nullptr; andField = andField->right)
     {
      struct expr *newPNTest;
      struct expr *newJNTest;
      ExtractFieldTest(theEnv, theField, andField, testInPatternNetwork, &newPNTest, &newJNTest);
      *patternNetTest = CombineExpressions(theEnv, *patternNetTest, newPNTest);
      *joinNetTest = CombineExpressions(theEnv, *joinNetTest, newJNTest);
     }
  }

/* Several alternatives are one "or" call. */
static struct expr *EncloseInOr(void *theEnv, struct expr *alternatives)
  {
   if ((alternatives == nullptr) || (alternatives->nextArg == nullptr)) return alternatives;
   struct expr *top = GenConstant(theEnv, FUNCTION_CALL, ExpressionData(theEnv)->OrDefinition);
   top->argList = alternatives;
   return top;
  }

/* A field whose binding variable repeats one of an earlier pattern is
   compared at the join; the values compared are also fetched for the
   join's left-memory hash and the alpha memory's hash. The two hash lists
   are built in step: both get an entry or neither does. */
static struct expr *AddJoinComparison(void *theEnv, struct lhsParseNode *theField,
                                      struct lhsParseNode *thePattern, struct expr *joinTests)
  {
   struct lhsParseNode *referringNode = theField->referringNode;

   struct expr *comparison = GenJNVariableComparison(theEnv, theField, referringNode);
   joinTests = CombineExpressions(theEnv, comparison, joinTests);

   if ((theField->patternType->genGetPNValueFunction == nullptr) ||
       (referringNode->patternType->genGetJNValueFunction == nullptr))
     { return joinTests; }

   struct expr *rightFetch = (*theField->patternType->genGetPNValueFunction)(theEnv, theField);
   struct expr *leftFetch = (*referringNode->patternType->genGetJNValueFunction)(theEnv, referringNode);
   rightFetch->nextArg = thePattern->rightHashValues;
   thePattern->rightHashValues = rightFetch;
   leftFetch->nextArg = thePattern->leftHashValues;
   thePattern->leftHashValues = leftFetch;
   VORTE_ASSERT(CountArguments(thePattern->rightHashValues) == CountArguments(thePattern->leftHashValues));
   return joinTests;
  }

struct expr *FieldConversion(void *theEnv, struct lhsParseNode *theField, struct lhsParseNode *thePattern)
  {
   if (theField == nullptr)
     {
      SystemError(theEnv, "ANALYSIS", 3);
      EnvExitRouter(theEnv, 1);
      return nullptr;
     }

   /* With several alternatives, all tests go to the join network as soon
      as one alternative needs a variable of another pattern. */
   bool testInPatternNetwork = true;
   if ((theField->bottom != nullptr) && (theField->bottom->bottom != nullptr))
     {
      for (struct lhsParseNode *alternative = theField->bottom; alternative != nullptr; alternative = alternative->bottom)
        {
         if (! AllVariablesInPattern(alternative, theField->pattern))
           {
            testInPatternNetwork = false;
            break;
           }
        }
     }

   struct expr *headOfPNExpression = nullptr;
   struct expr *lastPNExpression = nullptr;
   struct expr *headOfJNExpression = nullptr;
   struct expr *lastJNExpression = nullptr;

   for (struct lhsParseNode *alternative = theField->bottom; alternative != nullptr; alternative = alternative->bottom)
     {
      struct expr *patternNetTest;
      struct expr *joinNetTest;
      ExtractAnds(theEnv, theField, alternative, testInPatternNetwork, &patternNetTest, &joinNetTest);

      if (patternNetTest != nullptr)
        {
         if (lastPNExpression == nullptr) headOfPNExpression = patternNetTest;
         else lastPNExpression->nextArg = patternNetTest;
         lastPNExpression = patternNetTest;
        }
      if (joinNetTest != nullptr)
        {
         if (lastJNExpression == nullptr) headOfJNExpression = joinNetTest;
         else lastJNExpression->nextArg = joinNetTest;
         lastJNExpression = joinNetTest;
        }
     }

   headOfPNExpression = EncloseInOr(theEnv, headOfPNExpression);
   headOfJNExpression = EncloseInOr(theEnv, headOfJNExpression);

   if (IsVariableType(theField->type) && (theField->referringNode != nullptr))
     {
      if (theField->referringNode->pattern == theField->pattern)
        {
         struct expr *comparison = GenPNVariableComparison(theEnv, theField, theField->referringNode);
         headOfPNExpression = CombineExpressions(theEnv, comparison, headOfPNExpression);
        }
      else if (theField->referringNode->pattern > 0)
        { headOfJNExpression = AddJoinComparison(theEnv, theField, thePattern, headOfJNExpression); }
     }

   theField->networkTest = headOfPNExpression;
   thePattern->networkTest = CombineExpressions(theEnv, thePattern->networkTest, headOfJNExpression);
   return thePattern->networkTest;
  }
