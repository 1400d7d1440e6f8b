/*
 * Builds, copies, measures, compares, prints and joins expression trees, walking each level
 * through nextArg and recursing into argList. Most functions therefore take a whole chain of
 * siblings, not one node, and treat a null pointer as an empty chain. GenConstant makes the single
 * nodes that CopyExpression and CombineExpressions link together, while ListToPacked fills a block
 * supplied by the caller, in the same node order that ExpressionSize counts. Printing goes round
 * from PrintExpression through PrintNode and PrintFunctionCall back to PrintExpression for the
 * arguments.
 */
#include "exprnops.h"

#include "constrnt.h"
#include "cstrnchk.h"
#include "cstrnops.h"
#include "cstrnutl.h"
#include "evaluatn.h"
#include "extnfunc.h"
#include "memalloc.h"
#include "prntutil.h"
#include "router.h"
#include "symbol.h"

static intBool IsAndCall(void *theEnv, struct expr *theExpression);
static void PrintFunctionCall(void *theEnv, const char *fileid, struct expr *theCall);
static void PrintNode(void *theEnv, const char *fileid, struct expr *theNode);

// The value pointer is stored as given and no reference to it is counted here.
struct expr *GenConstant(void *theEnv, unsigned short type, void *value)
  {
   struct expr *top = get_struct(theEnv, expr);
   top->nextArg = nullptr;
   top->argList = nullptr;
   top->type = type;
   top->value = value;
   return top;
  }

// Copies the node, its later siblings and all their arguments. The values are shared with the
// original, not duplicated.
struct expr *CopyExpression(void *theEnv, struct expr *original)
  {
   struct expr *head = nullptr;
   // Pointing at the link to fill next, first head and then each copy's nextArg, spares a special
   // case for the first node.
   struct expr **link = &head;

   for (; original != nullptr; original = original->nextArg)
     {
      struct expr *copy = GenConstant(theEnv, original->type, original->value);
      copy->argList = CopyExpression(theEnv, original->argList);
      *link = copy;
      link = &copy->nextArg;
     }
   return head;
  }

/* Lays the chain out in pre-order: a node, the subtree of its arguments,
   then its next sibling. The links point inside the destination block. */
long ListToPacked(struct expr *original, struct expr *destination, long count)
  {
   for (; original != nullptr; original = original->nextArg)
     {
      // The node takes its slot before its arguments are laid out, so they start at the very next
      // index. The block needs room for ExpressionSize(original) nodes from count on.
      long i = count++;
      destination[i].type = original->type;
      destination[i].value = original->value;

      if (original->argList == nullptr)
        { destination[i].argList = nullptr; }
      else
        {
         destination[i].argList = &destination[count];
         count = ListToPacked(original->argList, destination, count);
        }

      // By now count has moved past the whole argument subtree, so it is the sibling's slot. For
      // (f (g a) b) from 0, f is 0, g is 1 and a is 2; the inner call returns 3, and g's nextArg
      // points at b in slot 3.
      destination[i].nextArg = (original->nextArg == nullptr) ? nullptr : &destination[count];
     }
   return count;
  }

// Counts the siblings after testPtr as well as everything below them: the lone call (f (g a) b)
// gives 4.
long ExpressionSize(struct expr *testPtr)
  {
   long size = 0;

   for (; testPtr != nullptr; testPtr = testPtr->nextArg)
     { size += 1 + ExpressionSize(testPtr->argList); }
   return size;
  }

// Counts one level only, so a call's argList must be passed, not the call: for (f (g a) b) that
// gives 2.
int CountArguments(struct expr *testPtr)
  {
   int size = 0;

   for (; testPtr != nullptr; testPtr = testPtr->nextArg)
     { size++; }
   return size;
  }

// Links expr2 in without copying, so both chains become one. Callers need the returned head, as
// expr1 may be null.
struct expr *AppendExpressions(struct expr *expr1, struct expr *expr2)
  {
   if (expr1 == nullptr) return expr2;

   struct expr *last = expr1;
   while (last->nextArg != nullptr)
     { last = last->nextArg; }
   last->nextArg = expr2;
   return expr1;
  }

// Values are compared by pointer, not by content.
intBool IdenticalExpression(struct expr *firstList, struct expr *secondList)
  {
   for (; (firstList != nullptr) && (secondList != nullptr);
        firstList = firstList->nextArg, secondList = secondList->nextArg)
     {
      if ((firstList->type != secondList->type) || (firstList->value != secondList->value))
        { return FALSE; }
      if (! IdenticalExpression(firstList->argList, secondList->argList))
        { return FALSE; }
     }
   // The loop stops once either chain ends; the two are equal here only if both ended together.
   return (firstList == secondList) ? TRUE : FALSE;
  }

// Checks the types along the chain without descending into argList; an empty chain counts as
// constant.
intBool ConstantExpression(struct expr *testPtr)
  {
   for (; testPtr != nullptr; testPtr = testPtr->nextArg)
     {
      if (! ConstantType(testPtr->type)) return FALSE;
     }
   return TRUE;
  }

intBool ConstantType(int theType)
  {
   return (IsAtomType(theType) || (theType == INSTANCE_ADDRESS)) ? TRUE : FALSE;
  }

/* Fact addresses count as variables: a test holding one depends on the
   match it came from. */
intBool ExpressionContainsVariables(struct expr *theExpression, int globalsAreVariables)
  {
   for (; theExpression != nullptr; theExpression = theExpression->nextArg)
     {
      switch (theExpression->type)
        {
         case SINGLE_VARIABLE:
         case MULTI_VARIABLE:
         case FACT_ADDRESS:
           return TRUE;
         case GBL_VARIABLE:
         case MULTI_GBL_VARIABLE:
           if (globalsAreVariables) return TRUE;
           break;
         default:
           break;
        }
      // A variable nested at any depth below the node counts too.
      if (ExpressionContainsVariables(theExpression->argList, globalsAreVariables))
        { return TRUE; }
     }
   return FALSE;
  }

void PrintExpression(void *theEnv, const char *fileid, struct expr *theExpression)
  {
   for (; theExpression != nullptr; theExpression = theExpression->nextArg)
     {
      PrintNode(theEnv, fileid, theExpression);
      if (theExpression->nextArg != nullptr)
        { EnvPrintRouter(theEnv, fileid, " "); }
     }
  }

static void PrintNode(void *theEnv, const char *fileid, struct expr *theNode)
  {
   switch (theNode->type)
     {
      case FUNCTION_CALL:
        PrintFunctionCall(theEnv, fileid, theNode);
        break;
      case SINGLE_VARIABLE:
      case GBL_VARIABLE:
        EnvPrintRouter(theEnv, fileid, "?");
        EnvPrintRouter(theEnv, fileid, ValueToString(theNode->value));
        break;
      case MULTI_VARIABLE:
      case MULTI_GBL_VARIABLE:
        EnvPrintRouter(theEnv, fileid, "$?");
        EnvPrintRouter(theEnv, fileid, ValueToString(theNode->value));
        break;
      default:
        {
         /* The print functions of some primitive types read the node being
            "evaluated" to find their context. */
         struct expr *oldExpression = EvaluationData(theEnv)->EvaluatingExpression;
         EvaluationData(theEnv)->EvaluatingExpression = theNode;
         PrintAtom(theEnv, fileid, theNode->type, theNode->value);
         // Put back so that printing in the middle of an evaluation leaves its current node
         // unchanged.
         EvaluationData(theEnv)->EvaluatingExpression = oldExpression;
        }
        break;
     }
  }

static void PrintFunctionCall(void *theEnv, const char *fileid, struct expr *theCall)
  {
   EnvPrintRouter(theEnv, fileid, "(");
   EnvPrintRouter(theEnv, fileid, ValueToString(ExpressionFunctionCallName(theCall)));
   if (theCall->argList != nullptr)
     {
      EnvPrintRouter(theEnv, fileid, " ");
      PrintExpression(theEnv, fileid, theCall->argList);
     }
   EnvPrintRouter(theEnv, fileid, ")");
  }

// An and-call is recognised by its definition pointer, not by name.
static intBool IsAndCall(void *theEnv, struct expr *theExpression)
  {
   return (theExpression->value == (void *) ExpressionData(theEnv)->AndDefinition) ? TRUE : FALSE;
  }

/* One condition that holds when both hold: a single and-call whose arguments
   are the conditions of expr1 followed by those of expr2. The and-nodes that
   become superfluous are freed. */
struct expr *CombineExpressions(void *theEnv, struct expr *expr1, struct expr *expr2)
  {
   // Both trees are consumed: their nodes end up in the result or are freed. Each must be a single
   // node without siblings, since nextArg is overwritten or appended to below.
   if (expr1 == nullptr) return expr2;
   if (expr2 == nullptr) return expr1;

   // An and-call without arguments adds no condition, so the other expression is the whole result.
   // Dropping it here also guarantees that the and-calls merged below have at least one argument.
   if (IsAndCall(theEnv, expr1) && (expr1->argList == nullptr))
     {
      ReturnExpression(theEnv, expr1);
      return expr2;
     }
   if (IsAndCall(theEnv, expr2) && (expr2->argList == nullptr))
     {
      ReturnExpression(theEnv, expr2);
      return expr1;
     }

   if (IsAndCall(theEnv, expr1))
     {
      if (IsAndCall(theEnv, expr2))
        {
         // The result can be ignored because expr1's argument list is not empty, so its head stays
         // the same.
         AppendExpressions(expr1->argList, expr2->argList);
         // Detached first, so that only the and-node is released and not the arguments that expr1
         // now holds.
         expr2->argList = nullptr;
         ReturnExpression(theEnv, expr2);
        }
      else
        { AppendExpressions(expr1->argList, expr2); }
      return expr1;
     }

   if (IsAndCall(theEnv, expr2))
     {
      // Puts expr1 in front to keep the order: a joined with (and b c) becomes (and a b c).
      expr1->nextArg = expr2->argList;
      expr2->argList = expr1;
      return expr2;
     }

   struct expr *andCall = GenConstant(theEnv, FUNCTION_CALL, ExpressionData(theEnv)->AndDefinition);
   andCall->argList = expr1;
   expr1->nextArg = expr2;
   return andCall;
  }

/* TRUE when no value the argument can produce satisfies the restriction
   letter: the two constraint records have nothing in common. */
intBool CheckArgumentAgainstRestriction(void *theEnv, struct expr *theExpression, int theRestriction)
  {
   struct constraintRecord *cr1 = ExpressionToConstraintRecord(theEnv, theExpression);
   struct constraintRecord *cr2 = ArgumentTypeToConstraintRecord(theEnv, theRestriction);
   struct constraintRecord *cr3 = IntersectConstraints(theEnv, cr1, cr2);

   // The verdict is taken before the records it rests on are released. TRUE means a mismatch,
   // which CheckExpressionAgainstRestrictions reports as a type error.
   intBool unmatchable = UnmatchableConstraint(cr3);

   RemoveConstraint(theEnv, cr1);
   RemoveConstraint(theEnv, cr2);
   RemoveConstraint(theEnv, cr3);
   return unmatchable;
  }
