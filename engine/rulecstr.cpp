/*
 * Works out which values the variables and fields of a rule can take, and reports an error when
 * nothing can satisfy them. On the condition side, the terms of a field are intersected within one
 * alternative and united across alternatives, and the result is stored back on the node, where the
 * cardinality check of the enclosing multifield slot later reads it. A second group of functions
 * gathers, per variable, what the calls around it demand. On the action side, each variable passed
 * to a function is compared with that function's argument restriction. Constraint records are
 * passed around by hand: a node whose derivedConstraints is set owns its record, and other records
 * on nodes are left for their owners to free.
 */
#include "rulecstr.h"

#include <algorithm>
#include <limits>

#include "constrnt.h"
#include "cstrnchk.h"
#include "cstrnops.h"
#include "cstrnutl.h"
#include "exprnops.h"
#include "extnfunc.h"
#include "prcdrpsr.h"
#include "prntutil.h"
#include "router.h"
#include "rulepsr.h"

/********************************************/
/* Constraints that calls put on variables. */
/********************************************/

/* Adds the nodes of newItems (one per variable) to oldList: a variable
   already there keeps one node whose constraints are the intersection. */
static struct lhsParseNode *AddToVariableConstraints(void *theEnv, struct lhsParseNode *oldList,
                                                     struct lhsParseNode *newItems)
  {
   // Each node of newItems is either merged and freed or moved into oldList, so the caller must
   // not use newItems afterwards and must go on with the returned list.
   while (newItems != nullptr)
     {
      struct lhsParseNode *next = newItems->right;
      // Cut off from the chain so that freeing or relinking this node leaves the rest of newItems
      // alone; the remainder is held in next.
      newItems->right = nullptr;

      struct lhsParseNode *trace = oldList;
      for (; trace != nullptr; trace = trace->right)
        {
         // Names are compared as pointers to their symbol entries, not as text.
         if (trace->value != newItems->value) continue;
         /* The list's nodes own their records, so the old one may go. */
         VORTE_ASSERT(trace->derivedConstraints);
         struct constraintRecord *merged = IntersectConstraints(theEnv, trace->constraints, newItems->constraints);
         // The old record is an input of the intersection, so it can be freed once merged has been
         // built.
         ReturnConstraintRecord(theEnv, trace->constraints);
         trace->constraints = merged;
         ReturnLHSParseNodes(theEnv, newItems);
         break;
        }

      // No node of that name was found, so the node itself goes to the front of the list. The
      // order of the result therefore says nothing about the order in the expression.
      if (trace == nullptr)
        {
         newItems->right = oldList;
         oldList = newItems;
        }
      newItems = next;
     }

   return oldList;
  }

/* The variables found in both lists, with the union of their constraints;
   both lists are consumed. */
static struct lhsParseNode *UnionVariableConstraints(void *theEnv, struct lhsParseNode *list1,
                                                     struct lhsParseNode *list2)
  {
   struct lhsParseNode *list3 = nullptr;

   // A variable missing from one list is dropped, because that alternative demands nothing of it.
   // With x and y in list1 and x and z in list2, the result holds x alone, with the union of its
   // two records.
   while (list1 != nullptr)
     {
      for (struct lhsParseNode *trace = list2; trace != nullptr; trace = trace->right)
        {
         if (list1->value != trace->value) continue;
         struct lhsParseNode *temp = GetLHSParseNode(theEnv);
         temp->type = list1->type;
         temp->value = list1->value;
         // The union is a new record that belongs to this node, so the node must be marked as its
         // owner.
         temp->derivedConstraints = TRUE;
         temp->constraints = UnionConstraints(theEnv, list1->constraints, trace->constraints);
         temp->right = list3;
         list3 = temp;
         break;
        }

      // Whether or not a match was found, the node of list1 is finished with; temp carries its own
      // record and needs nothing from it.
      struct lhsParseNode *next = list1->right;
      list1->right = nullptr;
      ReturnLHSParseNodes(theEnv, list1);
      list1 = next;
     }

   // This has to wait until the loop ends, since every node of list1 is looked up in the whole of
   // list2.
   ReturnLHSParseNodes(theEnv, list2);
   return list3;
  }

struct lhsParseNode *GetExpressionVarConstraints(void *theEnv, struct lhsParseNode *theExpression)
  {
   // Iterates along bottom and recurses along right, so every node of the expression is visited
   // once. Both links lead to further demands that hold together, hence the merging by
   // intersection: a variable used in two calls must suit both.
   struct lhsParseNode *list1 = nullptr;

   for (; theExpression != nullptr; theExpression = theExpression->bottom)
     {
      if (theExpression->right != nullptr)
        {
         struct lhsParseNode *list2 = GetExpressionVarConstraints(theEnv, theExpression->right);
         list1 = AddToVariableConstraints(theEnv, list2, list1);
        }

      if (theExpression->type == SINGLE_VARIABLE)
        {
         struct lhsParseNode *list2 = GetLHSParseNode(theEnv);
         // A variable that refers to an earlier node takes that node's type, which need not be
         // SINGLE_VARIABLE.
         list2->type = (theExpression->referringNode != nullptr) ? theExpression->referringNode->type
                                                                 : (unsigned short) SINGLE_VARIABLE;
         list2->value = theExpression->value;
         list2->derivedConstraints = TRUE;
         // A copy, because AddToVariableConstraints frees the record of a node it merges, and the
         // expression still needs its own.
         list2->constraints = CopyConstraintRecord(theEnv, theExpression->constraints);
         list1 = AddToVariableConstraints(theEnv, list2, list1);
        }
     }

   return list1;
  }

struct lhsParseNode *DeriveVariableConstraints(void *theEnv, struct lhsParseNode *theNode)
  {
   struct lhsParseNode *list3 = nullptr;
   // An empty list3 cannot stand for "no alternative seen yet", since a first alternative without
   // calls also yields an empty list, and that must keep the final result empty. Starting from a
   // union with an empty list would likewise lose every variable.
   bool first = true;

   // The bottom links lead through the alternatives of the field and the right links through the
   // terms joined within one alternative. Demands within an alternative are intersected, those of
   // different alternatives united.
   for (struct lhsParseNode *orNode = theNode->bottom; orNode != nullptr; orNode = orNode->bottom)
     {
      struct lhsParseNode *list2 = nullptr;
      for (struct lhsParseNode *andNode = orNode; andNode != nullptr; andNode = andNode->right)
        {
         if ((andNode->type == RETURN_VALUE_RESTRICTION) || (andNode->type == PREDICATE_RESTRICTION))
           {
            struct lhsParseNode *list1 = GetExpressionVarConstraints(theEnv, andNode->expression);
            list2 = AddToVariableConstraints(theEnv, list2, list1);
           }
        }

      if (first)
        {
         list3 = list2;
         first = false;
        }
      else
        { list3 = UnionVariableConstraints(theEnv, list3, list2); }
     }

   return list3;
  }

/***************************************/
/* Connected constraints of one field. */
/***************************************/

namespace
  {
   /* Replaces *target by its intersection with other (a record the caller
      still owns). */
   void IntersectInto(void *theEnv, struct constraintRecord **target, struct constraintRecord *other)
     {
      // Kept until the intersection is built, because it is one of its inputs. The target may
      // start as nullptr, as it does for the first term of an alternative.
      struct constraintRecord *old = *target;
      *target = IntersectConstraints(theEnv, old, other);
      ReturnConstraintRecord(theEnv, old);
     }
  }

/* The constraints of one term that is not negated, or none. */
static struct constraintRecord *TermConstraints(void *theEnv, struct lhsParseNode *andNode,
                                                bool *owned)
  {
   *owned = true;
   // The owned flag tells the caller whether to free the result: records built here for calls and
   // constants are the caller's, while the one attached to the node is only lent.
   if (andNode->type == RETURN_VALUE_RESTRICTION)
     {
      // A return value that is not a plain function call yields no record, and the caller then
      // skips the term.
      if (andNode->expression->type != FUNCTION_CALL) return nullptr;
      return FunctionCallToConstraintRecord(theEnv, andNode->expression->value);
     }
   if (IsAtomType(andNode->type))
     {
      // The constant is wrapped in a temporary expression because the conversion to a record takes
      // an expression; it is freed as soon as the record exists.
      struct expr *constant = GenConstant(theEnv, andNode->type, andNode->value);
      struct constraintRecord *rv = ExpressionToConstraintRecord(theEnv, constant);
      ReturnExpression(theEnv, constant);
      return rv;
     }
   *owned = false;
   // Variables and predicate terms end up here, with whatever record the node already carries,
   // possibly none.
   return andNode->constraints;
  }

/* [RULECSTR1]: a field that no value can satisfy. */
static void ConstraintConflictMessage(void *theEnv, struct symbolHashNode *variableName,
                                      int thePattern, int theField, struct symbolHashNode *theSlot)
  {
   // Reads, for example, "Variable ?x in CE #2 slot color" for a named field and "Pattern #2 field
   // #3" for an unnamed field outside a slot.
   PrintErrorID(theEnv, "RULECSTR", 1, TRUE);
   if (variableName != nullptr)
     {
      EnvPrintRouter(theEnv, WERROR, "Variable ?");
      EnvPrintRouter(theEnv, WERROR, ValueToString(variableName));
      EnvPrintRouter(theEnv, WERROR, " in CE #");
     }
   else
     { EnvPrintRouter(theEnv, WERROR, "Pattern #"); }
   PrintLongInteger(theEnv, WERROR, thePattern);

   if (theSlot == nullptr)
     {
      EnvPrintRouter(theEnv, WERROR, " field #");
      PrintLongInteger(theEnv, WERROR, theField);
     }
   else
     {
      EnvPrintRouter(theEnv, WERROR, " slot ");
      EnvPrintRouter(theEnv, WERROR, ValueToString(theSlot));
     }
   EnvPrintRouter(theEnv, WERROR, "\nhas constraint conflicts which make the pattern unmatchable.\n");
  }

/* The cardinality that the items of a multifield slot give it, intersected
   with the slot's own; TRUE when no length can satisfy both. The bounds of
   the items are summed without wrapping: a maximum beyond the integer
   range bounds nothing (+oo), and a minimum beyond it stays at the largest
   integer, so that large cardinalities never make a matchable slot look
   unmatchable. */
static intBool MultifieldCardinalityViolation(void *theEnv, struct lhsParseNode *theNode)
  {
   // Nodes that are not multifield slots have no cardinality of their own to check and keep their
   // constraints unchanged.
   if (! theNode->multifieldSlot) return FALSE;

   long long minFields = 0;
   long long maxFields = 0;
   bool posInfinity = false;

   for (struct lhsParseNode *item = theNode->bottom; item != nullptr; item = item->right)
     {
      // A single-field item takes up exactly one place. With a multifield item limited to 2 to 5
      // fields beside it, the slot needs at least 1+2=3 and at most 1+5=6 fields.
      if ((item->type == SINGLE_VARIABLE) || (item->type == SINGLE_WILDCARD))
        {
         minFields++;
         maxFields++;
        }
      else if (item->constraints != nullptr)
        {
         // The minimum is taken from the first entry and the maximum from the last, so a list of
         // ranges such as 1 to 2 and 5 to 7 counts as 1 to 7. A minimum that is not an integer
         // adds nothing.
         struct expr *theMin = item->constraints->minFields;
         if ((theMin != nullptr) && (theMin->type == INTEGER))
           { minFields += ValueToLong(theMin->value); }

         struct expr *theMax = item->constraints->maxFields;
         while ((theMax != nullptr) && (theMax->nextArg != nullptr)) theMax = theMax->nextArg;
         // A missing or non-integer maximum makes the whole sum unbounded, whatever the other
         // items add.
         if ((theMax != nullptr) && (theMax->type == INTEGER))
           { maxFields += ValueToLong(theMax->value); }
         else
           { posInfinity = true; }
        }
      else
        { posInfinity = true; }
     }

   const long long largest = std::numeric_limits<vorteInteger>::max();
   const long long smallest = std::numeric_limits<vorteInteger>::min();
   // Must come before the clamping below, after which maxFields can no longer exceed the largest
   // integer and the overflow would go unnoticed.
   if (maxFields > largest) posInfinity = true;
   minFields = std::clamp(minFields, smallest, largest);
   maxFields = std::clamp(maxFields, smallest, largest);

   // Starting from a copy of the slot's own record keeps its other restrictions, so that the
   // intersection below narrows the cardinality and leaves types and values as they were.
   struct constraintRecord *itemBounds = (theNode->constraints == nullptr)
                                           ? GetConstraintRecord(theEnv)
                                           : CopyConstraintRecord(theEnv, theNode->constraints);
   // The copy owns these two lists, so they are released before being replaced.
   ReturnExpression(theEnv, itemBounds->minFields);
   ReturnExpression(theEnv, itemBounds->maxFields);
   itemBounds->minFields = GenConstant(theEnv, INTEGER, EnvAddLong(theEnv, (vorteInteger) minFields));
   itemBounds->maxFields = posInfinity ? GenConstant(theEnv, SYMBOL, SymbolData(theEnv)->PositiveInfinity)
                                       : GenConstant(theEnv, INTEGER, EnvAddLong(theEnv, (vorteInteger) maxFields));

   struct constraintRecord *newConstraint = IntersectConstraints(theEnv, theNode->constraints, itemBounds);
   // A record that was not derived belongs to someone else and is merely replaced on the node. The
   // freeing comes after the intersection, which reads the record.
   if (theNode->derivedConstraints) ReturnConstraintRecord(theEnv, theNode->constraints);
   ReturnConstraintRecord(theEnv, itemBounds);
   theNode->constraints = newConstraint;
   theNode->derivedConstraints = TRUE;

   // The narrowed constraints are stored even with static checking off; the setting decides just
   // whether a conflict counts as an error.
   if (! EnvGetStaticConstraintChecking(theEnv)) return FALSE;
   return UnmatchableConstraint(newConstraint);
  }

intBool ProcessConnectedConstraints(void *theEnv, struct lhsParseNode *theNode,
                                    struct lhsParseNode *multifieldHeader,
                                    struct lhsParseNode *patternHead)
  {
   struct constraintRecord *orConstraints = nullptr;

   // The record of theNode is read in every pass and replaced after the loop, so each alternative
   // is intersected with the same original constraints.
   for (struct lhsParseNode *orNode = theNode->bottom; orNode != nullptr; orNode = orNode->bottom)
     {
      struct constraintRecord *andConstraints = nullptr;
      for (struct lhsParseNode *andNode = orNode; andNode != nullptr; andNode = andNode->right)
        {
         // Negated terms take no part in the intersection; negated constants are subtracted
         // further down, and other negated terms leave the constraints as they are.
         if (andNode->negated) continue;
         bool owned;
         struct constraintRecord *termConstraints = TermConstraints(theEnv, andNode, &owned);
         if (termConstraints == nullptr) continue;
         IntersectInto(theEnv, &andConstraints, termConstraints);
         if (owned) ReturnConstraintRecord(theEnv, termConstraints);
        }

      IntersectInto(theEnv, &andConstraints, theNode->constraints);

      // Constants are removed once the intersection is complete, including the field's own
      // constraints. If a slot allows red and green, a term ~red has something to be removed from
      // and leaves green.
      for (struct lhsParseNode *andNode = orNode; andNode != nullptr; andNode = andNode->right)
        {
         if (andNode->negated && IsAtomType(andNode->type))
           { RemoveConstantFromConstraint(theEnv, andNode->type, andNode->value, andConstraints); }
        }

      struct constraintRecord *oldOr = orConstraints;
      orConstraints = UnionConstraints(theEnv, oldOr, andConstraints);
      ReturnConstraintRecord(theEnv, oldOr);
      ReturnConstraintRecord(theEnv, andConstraints);
     }

   // Without any alternative under the field there is nothing new, and the node keeps the record
   // it had.
   if (orConstraints != nullptr)
     {
      if (theNode->derivedConstraints) ReturnConstraintRecord(theEnv, theNode->constraints);
      theNode->constraints = orConstraints;
      theNode->derivedConstraints = TRUE;
     }

   if (EnvGetStaticConstraintChecking(theEnv) && UnmatchableConstraint(theNode->constraints))
     {
      ConstraintConflictMessage(theEnv, (struct symbolHashNode *) theNode->value,
                                patternHead->whichCE, theNode->index, theNode->slot);
      return TRUE;
     }

   // Waits for the last field of the slot, because the sum needs the constraints of all the items,
   // and those to the left have had their turn by then when fields are processed in order.
   if ((multifieldHeader != nullptr) && (theNode->right == nullptr) &&
       MultifieldCardinalityViolation(theEnv, multifieldHeader))
     {
      ConstraintViolationErrorMessage(theEnv, "The group of restrictions", nullptr, FALSE,
                                      patternHead->whichCE, multifieldHeader->slot,
                                      multifieldHeader->index, CARDINALITY_VIOLATION,
                                      multifieldHeader->constraints, TRUE);
      return TRUE;
     }

   return FALSE;
  }

/*********************/
/* Error messages.   */
/*********************/

void PrintCallAlone(void *theEnv, struct lhsParseNode *theExpression)
  {
   // The conversion also brings along the arguments that follow the call. They are freed and
   // unlinked before printing, so that they are neither printed nor freed a second time. The
   // expression must not be null.
   struct expr *theCall = LHSParseNodesToExpression(theEnv, theExpression);
   ReturnExpression(theEnv, theCall->nextArg);
   theCall->nextArg = nullptr;
   PrintExpression(theEnv, WERROR, theCall);
   ReturnExpression(theEnv, theCall);
  }

// A slot name takes precedence over a field number, and a number of 0 or less is left out, giving
// just "CE #3".
void PrintFieldLocation(void *theEnv, int whichCE, struct symbolHashNode *slotName, int theField)
  {
   EnvPrintRouter(theEnv, WERROR, "CE #");
   PrintLongInteger(theEnv, WERROR, whichCE);
   if (slotName != nullptr)
     {
      EnvPrintRouter(theEnv, WERROR, " slot ");
      EnvPrintRouter(theEnv, WERROR, ValueToString(slotName));
     }
   else if (theField > 0)
     {
      EnvPrintRouter(theEnv, WERROR, " field #");
      PrintLongInteger(theEnv, WERROR, theField);
     }
  }

void ConstraintReferenceErrorMessage(void *theEnv, struct symbolHashNode *theVariable,
                                     struct lhsParseNode *theExpression, int whichArgument,
                                     int whichCE, struct symbolHashNode *slotName, int theField)
  {
   PrintErrorID(theEnv, "RULECSTR", 2, TRUE);
   EnvPrintRouter(theEnv, WERROR, "Previous variable bindings of ?");
   EnvPrintRouter(theEnv, WERROR, ValueToString(theVariable));
   EnvPrintRouter(theEnv, WERROR, " caused the type restrictions");
   EnvPrintRouter(theEnv, WERROR, "\nfor argument #");
   PrintLongInteger(theEnv, WERROR, whichArgument);
   EnvPrintRouter(theEnv, WERROR, " of the expression ");
   PrintCallAlone(theEnv, theExpression);
   EnvPrintRouter(theEnv, WERROR, "\n");
   EnvPrintRouter(theEnv, WERROR, "found in ");
   PrintFieldLocation(theEnv, whichCE, slotName, theField);
   EnvPrintRouter(theEnv, WERROR, " to be violated.\n");
  }

/****************************************/
/* Variables of the actions.            */
/****************************************/

/* [RULECSTR3] when the bindings of a variable passed as argument i of a
   call cannot satisfy the argument's restriction. */
static intBool CheckArgumentForConstraintError(void *theEnv, struct expr *theArgument,
                                               struct expr *theCall, int i,
                                               struct lhsParseNode *theVariable)
  {
   // The cast holds because the caller has checked that theCall is a FUNCTION_CALL. Arguments are
   // numbered from 1.
   struct FunctionDefinition *theFunction = (struct FunctionDefinition *) theCall->value;
   struct constraintRecord *restriction =
     ArgumentTypeToConstraintRecord(theEnv, GetNthRestriction(theFunction, i));

   struct constraintRecord *lhsBinding;
   // A multifield variable is described by its kind alone: a multifield value and no single field.
   if (theVariable->type == MULTI_VARIABLE)
     {
      lhsBinding = GetConstraintRecord(theEnv);
      lhsBinding->anyAllowed = FALSE;
      lhsBinding->singlefieldsAllowed = FALSE;
      lhsBinding->multifieldsAllowed = TRUE;
     }
   else if (theVariable->constraints == nullptr)
     { lhsBinding = GetConstraintRecord(theEnv); }
   else
     { lhsBinding = CopyConstraintRecord(theEnv, theVariable->constraints); }

   // The variable may hold its value from the conditions or one from a bind in the actions, so
   // both are united. An error needs the restriction to rule out every possibility, not just one
   // of them.
   struct constraintRecord *bindings =
     UnionConstraints(theEnv, FindBindConstraints(theEnv, (struct symbolHashNode *) theArgument->value),
                      lhsBinding);
   struct constraintRecord *allowed = IntersectConstraints(theEnv, bindings, restriction);

   intBool rv = FALSE;
   if (UnmatchableConstraint(allowed) && EnvGetStaticConstraintChecking(theEnv))
     {
      PrintErrorID(theEnv, "RULECSTR", 3, TRUE);
      EnvPrintRouter(theEnv, WERROR, "Previous variable bindings of ?");
      EnvPrintRouter(theEnv, WERROR, ValueToString(theArgument->value));
      EnvPrintRouter(theEnv, WERROR, " caused the type restrictions");
      EnvPrintRouter(theEnv, WERROR, "\nfor argument #");
      PrintLongInteger(theEnv, WERROR, i);
      EnvPrintRouter(theEnv, WERROR, " of the expression ");
      // The call is printed without the actions or arguments after it. The link is put back at
      // once, because the expression is still part of the rule being checked.
      struct expr *following = theCall->nextArg;
      theCall->nextArg = nullptr;
      PrintExpression(theEnv, WERROR, theCall);
      theCall->nextArg = following;
      EnvPrintRouter(theEnv, WERROR, "\nfound in the rule's RHS to be violated.\n");
      rv = TRUE;
     }

   ReturnConstraintRecord(theEnv, restriction);
   ReturnConstraintRecord(theEnv, lhsBinding);
   ReturnConstraintRecord(theEnv, bindings);
   ReturnConstraintRecord(theEnv, allowed);
   return rv;
  }

/* Checks the arguments of one call and, recursively, of the calls among
   them. */
static intBool CheckCallForConstraintErrors(void *theEnv, struct expr *theCall, struct lhsParseNode *theLHS)
  {
   int i = 1;
   // The number i counts every argument, variable or not, to stay in step with the function's
   // restrictions.
   for (struct expr *theArgument = theCall->argList; theArgument != nullptr;
        theArgument = theArgument->nextArg, i++)
     {
      if ((theArgument->type == SINGLE_VARIABLE) && (theCall->type == FUNCTION_CALL))
        {
         struct lhsParseNode *theVariable =
           FindVariable((struct symbolHashNode *) theArgument->value, theLHS);
         // A variable that the conditions do not bind is skipped here.
         if ((theVariable != nullptr) &&
             CheckArgumentForConstraintError(theEnv, theArgument, theCall, i, theVariable))
           { return TRUE; }
        }

      // Nested calls are checked even when the enclosing node is not a function call itself. The
      // first error ends the search, so one message is printed at most.
      if ((theArgument->argList != nullptr) && CheckCallForConstraintErrors(theEnv, theArgument, theLHS))
        { return TRUE; }
     }
   return FALSE;
  }

intBool CheckRHSForConstraintErrors(void *theEnv, struct expr *expressionList, struct lhsParseNode *theLHS)
  {
   // Each action needs its own call, because the check descends into the arguments of a node but
   // does not follow its nextArg.
   for (; expressionList != nullptr; expressionList = expressionList->nextArg)
     {
      if (CheckCallForConstraintErrors(theEnv, expressionList, theLHS)) return TRUE;
     }
   return FALSE;
  }
