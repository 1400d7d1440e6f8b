#include "prdctfun.h"

#include "argacces.h"
#include "bmathfun.h"
#include "evaluatn.h"
#include "expressn.h"
#include "extnfunc.h"

void PredicateFunctionDefinitions(void *theEnv)
  {
   DEFINE_FUNCTION(theEnv, "not", 'b', NotFunction, "11");
   DEFINE_FUNCTION(theEnv, "and", 'b', AndFunction, "2*");
   DEFINE_FUNCTION(theEnv, "or", 'b', OrFunction, "2*");
   DEFINE_FUNCTION(theEnv, "eq", 'b', EqFunction, "2*");
   DEFINE_FUNCTION(theEnv, "neq", 'b', NeqFunction, "2*");
   DEFINE_FUNCTION(theEnv, "<=", 'b', LessThanOrEqualFunction, "2*n");
   DEFINE_FUNCTION(theEnv, ">=", 'b', GreaterThanOrEqualFunction, "2*n");
   DEFINE_FUNCTION(theEnv, "<", 'b', LessThanFunction, "2*n");
   DEFINE_FUNCTION(theEnv, ">", 'b', GreaterThanFunction, "2*n");
   DEFINE_FUNCTION(theEnv, "=", 'b', NumericEqualFunction, "2*n");
   DEFINE_FUNCTION(theEnv, "<>", 'b', NumericNotEqualFunction, "2*n");
   DEFINE_FUNCTION(theEnv, "!=", 'b', NumericNotEqualFunction, "2*n");
   DEFINE_FUNCTION(theEnv, "symbolp", 'b', SymbolpFunction, "11");
   DEFINE_FUNCTION(theEnv, "wordp", 'b', SymbolpFunction, "11");
   DEFINE_FUNCTION(theEnv, "stringp", 'b', StringpFunction, "11");
   DEFINE_FUNCTION(theEnv, "lexemep", 'b', LexemepFunction, "11");
   DEFINE_FUNCTION(theEnv, "numberp", 'b', NumberpFunction, "11");
   DEFINE_FUNCTION(theEnv, "integerp", 'b', IntegerpFunction, "11");
   DEFINE_FUNCTION(theEnv, "floatp", 'b', FloatpFunction, "11");
   DEFINE_FUNCTION(theEnv, "oddp", 'b', OddpFunction, "11i");
   DEFINE_FUNCTION(theEnv, "evenp", 'b', EvenpFunction, "11i");
   DEFINE_FUNCTION(theEnv, "multifieldp", 'b', MultifieldpFunction, "11");
   DEFINE_FUNCTION(theEnv, "sequencep", 'b', MultifieldpFunction, "11");
   DEFINE_FUNCTION(theEnv, "pointerp", 'b', PointerpFunction, "11");
  }

/* The name the running call was written with: `!=` and `<>`, `wordp` and
   `symbolp`, `sequencep` and `multifieldp` share their handlers, and a
   message names the function the user called. */
static const char *CalledFunctionName(void *theEnv, const char *defaultName)
  {
   struct expr *theCall = EvaluationData(theEnv)->EvaluatingExpression;
   if ((theCall == nullptr) || (theCall->type != FUNCTION_CALL)) return defaultName;
   return ValueToString(ExpressionFunctionCallName(theCall));
  }

/***************************/
/* Connectives             */
/***************************/

static intBool IsFalseSymbol(void *theEnv, DATA_OBJECT *value)
  { return (value->type == SYMBOL) && (value->value == EnvFalseSymbol(theEnv)); }

intBool NotFunction(void *theEnv)
  {
   struct expr *theArgument = GetFirstArgument();
   if (theArgument == nullptr) return FALSE;

   DATA_OBJECT result;
   if (EvaluateExpression(theEnv, theArgument, &result)) return FALSE;
   return IsFalseSymbol(theEnv, &result);
  }

intBool AndFunction(void *theEnv)
  {
   DATA_OBJECT result;
   for (struct expr *theArgument = GetFirstArgument(); theArgument != nullptr;
        theArgument = GetNextArgument(theArgument))
     {
      if (EvaluateExpression(theEnv, theArgument, &result)) return FALSE;
      if (IsFalseSymbol(theEnv, &result)) return FALSE;
     }
   return TRUE;
  }

intBool OrFunction(void *theEnv)
  {
   DATA_OBJECT result;
   for (struct expr *theArgument = GetFirstArgument(); theArgument != nullptr;
        theArgument = GetNextArgument(theArgument))
     {
      if (EvaluateExpression(theEnv, theArgument, &result)) return FALSE;
      if (! IsFalseSymbol(theEnv, &result)) return TRUE;
     }
   return FALSE;
  }

/***************************/
/* Identity                */
/***************************/

/* Evaluates the first argument and compares every later one with it (never
   with its neighbour): FALSE as soon as a later argument's identity with
   the first is `stopOnIdentical`, otherwise TRUE. */
static intBool CompareWithFirst(void *theEnv, intBool stopOnIdentical)
  {
   struct expr *theArgument = GetFirstArgument();
   if (theArgument == nullptr) return FALSE;

   DATA_OBJECT first, item;
   EvaluateExpression(theEnv, theArgument, &first);
   for (theArgument = GetNextArgument(theArgument); theArgument != nullptr;
        theArgument = GetNextArgument(theArgument))
     {
      EvaluateExpression(theEnv, theArgument, &item);
      if (DOsEqual(&first, &item) == stopOnIdentical) return FALSE;
     }
   return TRUE;
  }

intBool EqFunction(void *theEnv)
  { return CompareWithFirst(theEnv, FALSE); }

intBool NeqFunction(void *theEnv)
  { return CompareWithFirst(theEnv, TRUE); }

/***************************/
/* Numeric comparison      */
/***************************/

/* How two numbers compare. A NaN is unordered with every number, itself
   included: it is neither below, equal to nor above any of them. */
enum numberOrder { NUMBER_BELOW, NUMBER_EQUAL, NUMBER_ABOVE, NUMBER_UNORDERED };

/* Two integers compare as integers, anything else as doubles. */
static enum numberOrder CompareNumbers(DATA_OBJECT *a, DATA_OBJECT *b)
  {
   if ((a->type == INTEGER) && (b->type == INTEGER))
     {
      vorteInteger x = ValueToLong(a->value), y = ValueToLong(b->value);
      return (x < y) ? NUMBER_BELOW : ((x > y) ? NUMBER_ABOVE : NUMBER_EQUAL);
     }

   double x = NumberValueToDouble(a), y = NumberValueToDouble(b);
   if (x < y) return NUMBER_BELOW;
   if (x > y) return NUMBER_ABOVE;
   return (x == y) ? NUMBER_EQUAL : NUMBER_UNORDERED;
  }

/* The shared body of the six numeric comparisons: each later argument is
   compared with the previous one (chained) or with the first one, and
   `holds` tells whether the relation is satisfied. */
template <typename Relation>
static intBool NumericComparison(void *theEnv, const char *functionName, intBool chained,
                                 Relation holds)
  {
   struct expr *theArgument = GetFirstArgument();
   if (theArgument == nullptr) return TRUE;

   functionName = CalledFunctionName(theEnv, functionName);
   DATA_OBJECT reference, item;
   if (! GetNumericArgument(theEnv, theArgument, functionName, &reference, FALSE, 1)) return FALSE;

   int position = 2;
   for (theArgument = GetNextArgument(theArgument); theArgument != nullptr;
        theArgument = GetNextArgument(theArgument), position++)
     {
      if (! GetNumericArgument(theEnv, theArgument, functionName, &item, FALSE, position)) return FALSE;
      if (! holds(CompareNumbers(&reference, &item))) return FALSE;
      if (chained) reference = item;
     }
   return TRUE;
  }

intBool LessThanOrEqualFunction(void *theEnv)
  {
   return NumericComparison(theEnv, "<=", TRUE, [](enum numberOrder c)
                            { return (c == NUMBER_BELOW) || (c == NUMBER_EQUAL); });
  }

intBool GreaterThanOrEqualFunction(void *theEnv)
  {
   return NumericComparison(theEnv, ">=", TRUE, [](enum numberOrder c)
                            { return (c == NUMBER_ABOVE) || (c == NUMBER_EQUAL); });
  }

intBool LessThanFunction(void *theEnv)
  { return NumericComparison(theEnv, "<", TRUE, [](enum numberOrder c) { return c == NUMBER_BELOW; }); }

intBool GreaterThanFunction(void *theEnv)
  { return NumericComparison(theEnv, ">", TRUE, [](enum numberOrder c) { return c == NUMBER_ABOVE; }); }

intBool NumericEqualFunction(void *theEnv)
  { return NumericComparison(theEnv, "=", FALSE, [](enum numberOrder c) { return c == NUMBER_EQUAL; }); }

intBool NumericNotEqualFunction(void *theEnv)
  { return NumericComparison(theEnv, "<>", FALSE, [](enum numberOrder c) { return c != NUMBER_EQUAL; }); }

/***************************/
/* Type predicates         */
/***************************/

/* The type of the single argument, or -1 when the count is wrong. */
static int ArgumentType(void *theEnv, const char *functionName)
  {
   if (EnvArgCountCheck(theEnv, CalledFunctionName(theEnv, functionName), EXACTLY, 1) == -1)
     { return -1; }

   DATA_OBJECT item;
   EnvRtnUnknown(theEnv, 1, &item);
   return item.type;
  }

intBool StringpFunction(void *theEnv)
  { return ArgumentType(theEnv, "stringp") == STRING; }

intBool SymbolpFunction(void *theEnv)
  { return ArgumentType(theEnv, "symbolp") == SYMBOL; }

intBool LexemepFunction(void *theEnv)
  {
   return IsLexemeType(ArgumentType(theEnv, "lexemep"));
  }

intBool NumberpFunction(void *theEnv)
  {
   return IsNumericType(ArgumentType(theEnv, "numberp"));
  }

intBool FloatpFunction(void *theEnv)
  { return ArgumentType(theEnv, "floatp") == FLOAT; }

intBool IntegerpFunction(void *theEnv)
  { return ArgumentType(theEnv, "integerp") == INTEGER; }

intBool MultifieldpFunction(void *theEnv)
  { return ArgumentType(theEnv, "multifieldp") == MULTIFIELD; }

intBool PointerpFunction(void *theEnv)
  { return ArgumentType(theEnv, "pointerp") == EXTERNAL_ADDRESS; }

/* TRUE, FALSE, or -1 when the argument is missing or not an integer. */
static int IsOdd(void *theEnv, const char *functionName)
  {
   if (EnvArgCountCheck(theEnv, functionName, EXACTLY, 1) == -1) return -1;

   DATA_OBJECT item;
   if (! EnvArgTypeCheck(theEnv, functionName, 1, INTEGER, &item)) return -1;
   return (DOToLong(item) % 2) != 0;
  }

intBool OddpFunction(void *theEnv)
  { return IsOdd(theEnv, "oddp") == TRUE; }

intBool EvenpFunction(void *theEnv)
  { return IsOdd(theEnv, "evenp") == FALSE; }
