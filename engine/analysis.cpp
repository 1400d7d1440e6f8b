#include "analysis.h"

#include <unordered_map>
#include <unordered_set>

#include "constrnt.h"
#include "cstrnchk.h"
#include "cstrnops.h"
#include "cstrnutl.h"
#include "generate.h"
#include "memalloc.h"
#include "modulutl.h"
#include "pattern.h"
#include "prntutil.h"
#include "router.h"
#include "rulecstr.h"

/* [ANALYSIS4]: a variable referenced before it is bound. The call that
   holds it, when there is one, is printed without its following
   arguments. */
static void VariableReferenceErrorMessage(void *theEnv, struct symbolHashNode *theVariable,
                                          struct lhsParseNode *theExpression, int whichCE,
                                          struct symbolHashNode *slotName, int theField)
  {
   PrintErrorID(theEnv, "ANALYSIS", 4, TRUE);
   EnvPrintRouter(theEnv, WERROR, "Variable ?");
   EnvPrintRouter(theEnv, WERROR, ValueToString(theVariable));
   EnvPrintRouter(theEnv, WERROR, " ");

   if (theExpression != nullptr)
     {
      EnvPrintRouter(theEnv, WERROR, "found in the expression ");
      PrintCallAlone(theEnv, theExpression);
      EnvPrintRouter(theEnv, WERROR, "\n");
     }

   EnvPrintRouter(theEnv, WERROR, "was referenced in ");
   PrintFieldLocation(theEnv, whichCE, slotName, theField);
   EnvPrintRouter(theEnv, WERROR, " before being defined.\n");
  }

static void VariableMixingErrorMessage(void *theEnv, struct symbolHashNode *theVariable)
  {
   PrintErrorIDFormatted(theEnv, "ANALYSIS", 3, TRUE,
                         "Variable ?%s is used as both a single and multifield variable in the LHS\n",
                         ValueToString(theVariable));
  }

/* Checks the variables of an expression held as nodes: every variable must
   be bound, every ?*global* defined, and no single-field variable may be
   left allowing nothing. lastOne is the call that holds the arguments.
   Answers the offending node, or none. */
static struct lhsParseNode *CheckExpression(void *theEnv, struct lhsParseNode *exprPtr,
                                            struct lhsParseNode *lastOne, int whichCE,
                                            struct symbolHashNode *slotName, int whichField)
  {
   for (int position = 1; exprPtr != nullptr; exprPtr = exprPtr->right, position++)
     {
      if (IsVariableType(exprPtr->type))
        {
         if (exprPtr->referringNode == nullptr)
           {
            VariableReferenceErrorMessage(theEnv, (struct symbolHashNode *) exprPtr->value, lastOne,
                                          whichCE, slotName, whichField);
            return exprPtr;
           }
         if ((exprPtr->type == SINGLE_VARIABLE) && UnmatchableConstraint(exprPtr->constraints) &&
             EnvGetStaticConstraintChecking(theEnv))
           {
            ConstraintReferenceErrorMessage(theEnv, (struct symbolHashNode *) exprPtr->value, lastOne,
                                            position, whichCE, slotName, whichField);
            return exprPtr;
           }
        }
      else if (exprPtr->type == GBL_VARIABLE)
        {
         int count;
         if (FindImportedConstruct(theEnv, "defglobal", nullptr, ValueToString(exprPtr->value),
                                   &count, TRUE, nullptr) == nullptr)
           {
            VariableReferenceErrorMessage(theEnv, (struct symbolHashNode *) exprPtr->value, lastOne,
                                          whichCE, slotName, whichField);
            return exprPtr;
           }
        }
      else if (((exprPtr->type == FUNCTION_CALL) || (exprPtr->type == GCALL) ||
                (exprPtr->type == PCALL)) && (exprPtr->bottom != nullptr))
        {
         struct lhsParseNode *rv = CheckExpression(theEnv, exprPtr->bottom, exprPtr, whichCE,
                                                   slotName, whichField);
         if (rv != nullptr) return rv;
        }
     }

   return nullptr;
  }

/*****************************************/
/* The variables each CE names.          */
/*****************************************/

/* A binding is propagated to every later CE of its scope, and a rule of P
   patterns joined on a chain of variables makes about P bindings, each
   walking the fields of the P CEs after it. For a long rule the variables
   each CE names anywhere (its pattern address, its fields, their
   alternatives and expressions, a test's expression) are gathered once, so
   that a propagation passes over a CE that does not name its variable in
   one step. */
struct variableMentions
  {
   std::unordered_map<const struct lhsParseNode *, std::unordered_set<const void *>> byCE;
  };

/* Rules with fewer CEs are walked as they are. */
constexpr unsigned MENTIONS_MINIMUM_CES = 8;

static void GatherVariables(const struct lhsParseNode *theNode, std::unordered_set<const void *> &names)
  {
   for (; theNode != nullptr; theNode = theNode->bottom)
     {
      if (IsVariableType(theNode->type)) names.insert(theNode->value);
      GatherVariables(theNode->expression, names);
      GatherVariables(theNode->right, names);
     }
  }

static std::unordered_set<const void *> VariablesOfCE(const struct lhsParseNode *theCE)
  {
   std::unordered_set<const void *> names;
   if ((theCE->type == PATTERN_CE) && (theCE->value != nullptr)) names.insert(theCE->value);
   GatherVariables(theCE->expression, names);
   GatherVariables(theCE->right, names);
   return names;
  }

/* TRUE when the node is a CE of the conditions being analysed that names
   no variable of that name, so a propagation has nothing to do in it. */
static bool PassesOverCE(void *theEnv, const struct lhsParseNode *theNode, const struct symbolHashNode *variableName)
  {
   if ((theNode->type != PATTERN_CE) && (theNode->type != TEST_CE)) return false;
   const struct variableMentions *mentions = PatternData(theEnv)->AnalysisMentions;
   if (mentions == nullptr) return false;
   auto found = mentions->byCE.find(theNode);
   if ((found == mentions->byCE.end()) || found->second.contains(variableName)) return false;
   VORTE_ASSERT(! VariablesOfCE(theNode).contains(variableName));
   return true;
  }

static intBool PropagateVariableToNodes(void *theEnv, struct lhsParseNode *theNode, int theType,
                                        struct symbolHashNode *variableName,
                                        struct lhsParseNode *theReference, int startDepth,
                                        int assignReference, int ignoreVariableTypes);

/* The visit of one node and the nodes to its right. TRUE when the variable
   is used both as a single-field and as a multifield variable. */
static intBool PropagateVariableToNode(void *theEnv, struct lhsParseNode *theNode, int theType,
                                       struct symbolHashNode *variableName,
                                       struct lhsParseNode *theReference, int startDepth,
                                       int assignReference, int ignoreVariableTypes)
  {
   if (theNode->expression != nullptr)
     {
      if (PropagateVariableToNodes(theEnv, theNode->expression, theType, variableName,
                                   theReference, startDepth, assignReference, TRUE))
        { return TRUE; }
     }
   else if (IsVariableType(theNode->type) && (theNode->value == (void *) variableName))
     {
      if ((! ignoreVariableTypes) &&
          (((theType == SINGLE_VARIABLE) && (theNode->type == MULTI_VARIABLE)) ||
           ((theType == MULTI_VARIABLE) && (theNode->type == SINGLE_VARIABLE))))
        { return TRUE; }

      if (! theNode->negated)
        {
         struct constraintRecord *oldConstraints = theNode->constraints;
         theNode->constraints = IntersectConstraints(theEnv, theReference->constraints, oldConstraints);
         if (theNode->derivedConstraints) ReturnConstraintRecord(theEnv, oldConstraints);
         theNode->derivedConstraints = TRUE;
        }

      /* A reference ends up tied to the most recent earlier binding in
         a pattern of its own kind, otherwise to the first binding. */
      if (assignReference)
        {
         if ((theNode->referringNode == nullptr) ||
             (theReference->pattern == theNode->pattern) ||
             (theReference->patternType == theNode->patternType))
           { theNode->referringNode = theReference; }
        }
     }
   else if ((theNode->type == PATTERN_CE) && (theNode->value == (void *) variableName) &&
            assignReference)
     {
      if (theType == MULTI_VARIABLE) return TRUE;
      theNode->referringNode = theReference;
     }

   return (theNode->right != nullptr) &&
          PropagateVariableToNodes(theEnv, theNode->right, theType, variableName, theReference,
                                   startDepth, assignReference, ignoreVariableTypes);
  }

/* Visits the nodes from theNode on that name the variable: through right
   and bottom links and into the expressions of ":" and "=" terms and test
   CEs, and along the CE chain up to the CE that closes the group in which
   the propagation started (startDepth). At every variable node of that
   name its constraints are narrowed by the reference's, and, when
   references are being assigned, its binding is recorded. TRUE when the
   variable is used both as a single-field and as a multifield variable. */
static intBool PropagateVariableToNodes(void *theEnv, struct lhsParseNode *theNode, int theType,
                                        struct symbolHashNode *variableName,
                                        struct lhsParseNode *theReference, int startDepth,
                                        int assignReference, int ignoreVariableTypes)
  {
   while (theNode != nullptr)
     {
      if ((! PassesOverCE(theEnv, theNode, variableName)) &&
          PropagateVariableToNode(theEnv, theNode, theType, variableName, theReference, startDepth,
                                  assignReference, ignoreVariableTypes))
        { return TRUE; }

      if (((theNode->type == PATTERN_CE) || (theNode->type == TEST_CE)) &&
          (theNode->endNandDepth < startDepth))
        { theNode = nullptr; }
      else
        { theNode = theNode->bottom; }
     }

   return FALSE;
  }

/* Propagates a binding (or the constraints a call puts on a variable) to
   the rest of its multifield slot, the rest of its pattern, and, unless the
   CE is negated or closes its group, the CEs after it. */
static intBool PropagateVariableDriver(void *theEnv, struct lhsParseNode *patternHead,
                                       struct lhsParseNode *theNode,
                                       struct lhsParseNode *multifieldHeader, int theType,
                                       struct symbolHashNode *variableName,
                                       struct lhsParseNode *theReference, int assignReference)
  {
   int startDepth = patternHead->beginNandDepth;

   if ((multifieldHeader != nullptr) &&
       PropagateVariableToNodes(theEnv, multifieldHeader->right, theType, variableName,
                                theReference, startDepth, assignReference, FALSE))
     {
      VariableMixingErrorMessage(theEnv, variableName);
      return TRUE;
     }

   if (PropagateVariableToNodes(theEnv, theNode->right, theType, variableName, theReference,
                                startDepth, assignReference, FALSE))
     {
      VariableMixingErrorMessage(theEnv, variableName);
      return TRUE;
     }

   if (((patternHead->type == PATTERN_CE) || (patternHead->type == TEST_CE)) &&
       (! patternHead->negated) &&
       (patternHead->beginNandDepth <= patternHead->endNandDepth))
     {
      if (PropagateVariableToNodes(theEnv, patternHead->bottom, theType, variableName,
                                   theReference, startDepth, assignReference,
                                   (patternHead->type == TEST_CE)))
        {
         VariableMixingErrorMessage(theEnv, variableName);
         return TRUE;
        }
     }

   return FALSE;
  }

/* Propagates the constraints listed in theList (one node per variable)
   without assigning references. */
static intBool PropagateConstraintList(void *theEnv, struct lhsParseNode *patternHead,
                                       struct lhsParseNode *theNode,
                                       struct lhsParseNode *multifieldHeader,
                                       struct lhsParseNode *theList, int fixedType)
  {
   for (struct lhsParseNode *tempList = theList; tempList != nullptr; tempList = tempList->right)
     {
      int theType = (fixedType != 0) ? fixedType : tempList->type;
      if (PropagateVariableDriver(theEnv, patternHead, theNode, multifieldHeader, theType,
                                  (struct symbolHashNode *) tempList->value, tempList, FALSE))
        {
         ReturnLHSParseNodes(theEnv, theList);
         return TRUE;
        }
     }
   ReturnLHSParseNodes(theEnv, theList);
   return FALSE;
  }

/* Every term of every alternative must refer only to bound variables, and
   constants must be allowed by the field's constraints. */
static intBool UnboundVariablesInPattern(void *theEnv, struct lhsParseNode *theSlot, int whichCE)
  {
   if (theSlot->multifieldSlot)
     {
      for (struct lhsParseNode *item = theSlot->bottom; item != nullptr; item = item->right)
        { if (UnboundVariablesInPattern(theEnv, item, whichCE)) return TRUE; }
      return FALSE;
     }

   struct symbolHashNode *slotName = theSlot->slot;
   int theField = theSlot->index;
   struct constraintRecord *theConstraints = theSlot->constraints;

   for (struct lhsParseNode *orField = theSlot->bottom; orField != nullptr; orField = orField->bottom)
     {
      for (struct lhsParseNode *andField = orField; andField != nullptr; andField = andField->right)
        {
         if (IsVariableType(andField->type) && (andField->referringNode == nullptr))
           {
            VariableReferenceErrorMessage(theEnv, (struct symbolHashNode *) andField->value, nullptr,
                                          whichCE, slotName, theField);
            return TRUE;
           }
         if ((andField->type == PREDICATE_RESTRICTION) || (andField->type == RETURN_VALUE_RESTRICTION))
           {
            if (CheckExpression(theEnv, andField->expression, nullptr, whichCE, slotName, theField) != nullptr)
              { return TRUE; }
           }
         else if (IsAtomType(andField->type) && EnvGetStaticConstraintChecking(theEnv))
           {
            int result = ConstraintCheckValue(theEnv, andField->type, andField->value, theConstraints);
            if (result != NO_VIOLATION)
              {
               ConstraintViolationErrorMessage(theEnv, "A literal restriction value", nullptr, FALSE,
                                               whichCE, slotName, theField, result,
                                               theConstraints, TRUE);
               return TRUE;
              }
           }
        }
     }

   return FALSE;
  }

/* Step 5 of the analysis for one field (or item of a multifield slot):
   the constraints of its calls, its unbound references, its connected
   constraints, then its tests. */
static intBool ProcessField(void *theEnv, struct lhsParseNode *theField,
                            struct lhsParseNode *multifieldHeader, struct lhsParseNode *patternHead)
  {
   if (theField->type == PATTERN_CE) return FALSE;

   if (PropagateConstraintList(theEnv, patternHead, theField, multifieldHeader,
                               DeriveVariableConstraints(theEnv, theField), 0))
     { return TRUE; }

   if (UnboundVariablesInPattern(theEnv, theField, patternHead->whichCE)) return TRUE;

   if (ProcessConnectedConstraints(theEnv, theField, multifieldHeader, patternHead)) return TRUE;

   FieldConversion(theEnv, theField, patternHead);
   return FALSE;
  }

/* A binding: the pattern-address variable of a pattern CE, or a variable
   that is the first term of its field. */
static intBool ProcessVariable(void *theEnv, struct lhsParseNode *theNode,
                               struct lhsParseNode *multifieldHeader, struct lhsParseNode *patternHead)
  {
   int theType;
   struct symbolHashNode *theVariable = (struct symbolHashNode *) theNode->value;

   if (theNode->type == PATTERN_CE)
     {
      /* The parser refuses a pattern address inside a not CE. */
      VORTE_ASSERT(! theNode->negated);
      theType = SINGLE_VARIABLE;
      if (theNode->derivedConstraints) ReturnConstraintRecord(theEnv, theNode->constraints);
      struct constraintRecord *addressConstraints = GetConstraintRecord(theEnv);
      addressConstraints->anyAllowed = FALSE;
      addressConstraints->instanceAddressesAllowed = TRUE;
      addressConstraints->factAddressesAllowed = TRUE;
      theNode->constraints = addressConstraints;
      theNode->derivedConstraints = TRUE;
     }
   else
     {
      theType = theNode->type;
      if (PropagateVariableToNodes(theEnv, theNode->bottom, theType, theVariable, theNode,
                                   patternHead->beginNandDepth, TRUE, FALSE))
        {
         VariableMixingErrorMessage(theEnv, theVariable);
         return TRUE;
        }
      if (ProcessField(theEnv, theNode, multifieldHeader, patternHead)) return TRUE;
     }

   return PropagateVariableDriver(theEnv, patternHead, theNode, multifieldHeader, theType,
                                  theVariable, theNode, TRUE);
  }

static intBool ProcessPatternNode(void *theEnv, struct lhsParseNode *theNode,
                                  struct lhsParseNode *multifieldHeader,
                                  struct lhsParseNode *patternHead)
  {
   if (IsVariableType(theNode->type) ||
       ((theNode->type == PATTERN_CE) && (theNode->value != nullptr)))
     { return ProcessVariable(theEnv, theNode, multifieldHeader, patternHead); }
   return ProcessField(theEnv, theNode, multifieldHeader, patternHead);
  }

/* The pattern CE itself, then each field in order, the items of a
   multifield slot in place of the slot. */
static intBool GetVariables(void *theEnv, struct lhsParseNode *thePattern)
  {
   if (ProcessPatternNode(theEnv, thePattern, nullptr, thePattern)) return TRUE;

   for (struct lhsParseNode *theField = thePattern->right; theField != nullptr; theField = theField->right)
     {
      if (! theField->multifieldSlot)
        {
         if (ProcessPatternNode(theEnv, theField, nullptr, thePattern)) return TRUE;
         continue;
        }

      for (struct lhsParseNode *item = theField->bottom; item != nullptr; item = item->right)
        { if (ProcessPatternNode(theEnv, item, theField, thePattern)) return TRUE; }
     }

   return FALSE;
  }

static void PatternAddressErrorMessage(void *theEnv, struct lhsParseNode *thePattern)
  {
   if (thePattern->referringNode->type == PATTERN_CE)
     {
      PrintErrorIDFormatted(theEnv, "ANALYSIS", 1, TRUE, "Duplicate pattern-address ?%s found in CE #%d.\n",
                            ValueToString(thePattern->value), (int) thePattern->whichCE);
     }
   else
     {
      PrintErrorIDFormatted(theEnv, "ANALYSIS", 2, TRUE,
                            "Pattern-address ?%s used in CE #%d was previously bound within a pattern CE.\n",
                            ValueToString(thePattern->value), (int) thePattern->whichCE);
     }
  }

/* Gathers the variables of each CE of a long list of conditions for the
   analysis of the list, and drops them after it. */
class MentionsDuringAnalysis
  {
  public:
   MentionsDuringAnalysis(void *theEnv, const struct lhsParseNode *theLHS)
     : env(theEnv), outer(PatternData(theEnv)->AnalysisMentions)
     {
      unsigned count = 0;
      for (const struct lhsParseNode *theCE = theLHS; theCE != nullptr; theCE = theCE->bottom) count++;
      if (count < MENTIONS_MINIMUM_CES) return;
      for (const struct lhsParseNode *theCE = theLHS; theCE != nullptr; theCE = theCE->bottom)
        { mentions.byCE.emplace(theCE, VariablesOfCE(theCE)); }
      PatternData(theEnv)->AnalysisMentions = &mentions;
     }
   ~MentionsDuringAnalysis() { PatternData(env)->AnalysisMentions = outer; }
   MentionsDuringAnalysis(const MentionsDuringAnalysis &) = delete;
   MentionsDuringAnalysis &operator=(const MentionsDuringAnalysis &) = delete;

  private:
   void *env;
   struct variableMentions *outer;
   struct variableMentions mentions;
  };

intBool VariableAnalysis(void *theEnv, struct lhsParseNode *patternPtr)
  {
   intBool errorFlag = FALSE;
   MentionsDuringAnalysis gathered(theEnv, patternPtr);

   for (; patternPtr != nullptr; patternPtr = patternPtr->bottom)
     {
      if (patternPtr->type == PATTERN_CE)
        {
         if ((patternPtr->value != nullptr) && (patternPtr->referringNode != nullptr))
           {
            PatternAddressErrorMessage(theEnv, patternPtr);
            errorFlag = TRUE;
           }
         if (GetVariables(theEnv, patternPtr)) return TRUE;
        }
      else if (patternPtr->type == TEST_CE)
        {
         if (CheckExpression(theEnv, patternPtr->expression, nullptr, patternPtr->whichCE,
                             nullptr, 0) != nullptr)
           { return TRUE; }

         if (PropagateConstraintList(theEnv, patternPtr, patternPtr, nullptr,
                                     GetExpressionVarConstraints(theEnv, patternPtr->expression),
                                     SINGLE_VARIABLE))
           { return TRUE; }

         VORTE_ASSERT(patternPtr->networkTest == nullptr);
         patternPtr->networkTest = GetvarReplace(theEnv, patternPtr->expression);
        }
     }

   return errorFlag;
  }
