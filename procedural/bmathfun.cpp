/*
 * Implements the basic arithmetic functions and registers them with the environment. The operators
 * that take many arguments share one left-to-right fold, FoldArguments, whose running total moves
 * from integer to float at the first float and never back, while div stays in integers throughout.
 * The minimum and maximum functions share a scan that keeps the best argument so far, and the
 * conversions and abs share one check of count and type. The auto-float-dividend setting lives in
 * environment data that BasicMathFunctionDefinitions allocates, so that function has to run before
 * any function that reads the setting.
 */
#include "bmathfun.h"

#include <utility>

#include "argacces.h"
#include "expressn.h"
#include "extnfunc.h"
#include "prntutil.h"

namespace
  {
   // ApplyFloat and ApplyInteger handle division in their default branches, so an operation added
   // here is computed as a division until it gets a case of its own.
   enum arithmeticOperation { ADDITION, SUBTRACTION, MULTIPLICATION, DIVISION, INTEGER_DIVISION };

   /* A running total: integer arithmetic until the first float, float
      arithmetic from then on. */
   struct numericTotal
     {
      // Selects which of the two totals counts. After the switch to float, ltotal keeps its last
      // integer value and is no longer read.
      intBool isFloat;
      vorteInteger ltotal;
      double dtotal;
     };

   // A float operand of div passes through DoubleToInteger, so 7.9 counts as 7; an integer is read
   // unchanged.
   vorteInteger IntegerOf(const DATA_OBJECT *value)
     {
      return (value->type == FLOAT) ? DoubleToInteger(ValueToDouble(value->value))
                                    : ValueToLong(value->value);
     }

   // The result type follows the total, not the operator: 1 + 2 gives the integer 3, and 1 + 2.0
   // gives the float 3.0.
   void SetTotalResult(void *theEnv, DATA_OBJECT *result, const struct numericTotal *total)
     {
      if (total->isFloat)
        { SetResultFloat(theEnv, result, total->dtotal); }
      else
        { SetResultInteger(theEnv, result, total->ltotal); }
     }

   /* Integer division keeps an integer total whatever its arguments. */
   void StartTotal(struct numericTotal *total, const DATA_OBJECT *value, enum arithmeticOperation op)
     {
      // A first argument of 7.9 starts a subtraction at dtotal 7.9 but a div at ltotal 7.
      total->isFloat = ((value->type == FLOAT) && (op != INTEGER_DIVISION)) ? TRUE : FALSE;
      total->ltotal = total->isFloat ? 0 : IntegerOf(value);
      total->dtotal = total->isFloat ? ValueToDouble(value->value) : 0.0;
     }

   // INTEGER_DIVISION does not get here, because CombineNumbers finishes it beforehand; the
   // default branch therefore serves "/" alone.
   double ApplyFloat(enum arithmeticOperation op, double a, double b)
     {
      switch (op)
        {
         case ADDITION: return a + b;
         case SUBTRACTION: return a - b;
         case MULTIPLICATION: return a * b;
         default: return a / b;
        }
     }

   /* The divisor is never 0 here. */
   vorteInteger ApplyInteger(enum arithmeticOperation op, vorteInteger a, vorteInteger b)
     {
      switch (op)
        {
         case ADDITION: return IntegerAdd(a, b);
         case SUBTRACTION: return IntegerSubtract(a, b);
         case MULTIPLICATION: return IntegerMultiply(a, b);
         // Serves div, and also "/" while its total and divisor are both integers: 7 and 2 give 3.
         default: return IntegerDivide(a, b);
        }
     }

   // Adds one argument to the total. The caller has already ruled out a zero divisor with
   // IsZeroDivisor, which ApplyInteger depends on.
   void CombineNumbers(struct numericTotal *total, enum arithmeticOperation op, const DATA_OBJECT *value)
     {
      // Handled before the float test, so that a float divisor cannot turn the total of a div into
      // a float.
      if (op == INTEGER_DIVISION)
        {
         total->ltotal = ApplyInteger(op, total->ltotal, IntegerOf(value));
         return;
        }
      if ((value->type == FLOAT) && (! total->isFloat))
        {
         // The integer total so far is carried over, and earlier steps are not redone. With
         // auto-float-dividend off, 7 / 2 / 2.0 first becomes the integer 3, then 3.0, then 1.5.
         total->isFloat = TRUE;
         total->dtotal = (double) total->ltotal;
        }
      if (total->isFloat)
        { total->dtotal = ApplyFloat(op, total->dtotal, NumberValueToDouble(value)); }
      else
        { total->ltotal = ApplyInteger(op, total->ltotal, ValueToLong(value->value)); }
     }

   /* div truncates its divisors first, so 0.5 is a zero divisor there. */
   intBool IsZeroDivisor(const DATA_OBJECT *value, enum arithmeticOperation op)
     {
      if (op == INTEGER_DIVISION) return (IntegerOf(value) == 0) ? TRUE : FALSE;
      if (op != DIVISION) return FALSE;
      // Comparing as a double catches an integer 0 as well as 0.0 and -0.0.
      return (NumberValueToDouble(value) == 0.0) ? TRUE : FALSE;
     }

   /* A zero divisor stops the whole computation: the result is 1 (a float
      for "/", an integer for div). */
   void DivideByZero(void *theEnv, DATA_OBJECT *result, const char *functionName,
                     enum arithmeticOperation op)
     {
      DivideByZeroErrorMessage(theEnv, functionName);
      // The result set below is an ordinary number, so these two flags are what tells the
      // evaluator that the computation failed.
      SetHaltExecution(theEnv, TRUE);
      SetEvaluationError(theEnv, TRUE);
      if (op == INTEGER_DIVISION)
        { SetResultInteger(theEnv, result, 1); }
      else
        { SetResultFloat(theEnv, result, 1.0); }
     }

   /* Folds the arguments into the total in order. With fromFirst the first
      argument is the starting total. A non-numeric argument ends the fold
      after its message; the total so far is the result. */
   void FoldArguments(void *theEnv, DATA_OBJECT *result, const char *functionName,
                      enum arithmeticOperation op, struct numericTotal total, intBool fromFirst,
                      intBool convertToFloat)
     {
      DATA_OBJECT value;
      // Counts arguments from 1 and is passed to GetNumericArgument with each one.
      int position = 1;
      struct expr *theArgument = GetFirstArgument();

      // The first argument becomes the total instead of being combined with it: 10 - 3 - 2 runs
      // 10, 7, 5, where folding all three from 0 would give -15. It also skips the zero-divisor
      // test, so 0 is a valid dividend.
      if (fromFirst && (theArgument != nullptr))
        {
         intBool numeric = GetNumericArgument(theEnv, theArgument, functionName, &value,
                                              convertToFloat, position++);
         StartTotal(&total, &value, op);
         // A null pointer keeps the loop below from running after a non-numeric first argument.
         theArgument = numeric ? GetNextArgument(theArgument) : nullptr;
        }

      // Position is already 2 here if the first argument started the total, and 1 otherwise.
      for ( ; theArgument != nullptr; theArgument = GetNextArgument(theArgument), position++)
        {
         if (! GetNumericArgument(theEnv, theArgument, functionName, &value, convertToFloat, position))
           { break; }
         if (IsZeroDivisor(&value, op))
           {
            // DivideByZero sets the result itself, so the return must skip SetTotalResult, which
            // would overwrite it with the partial total.
            DivideByZero(theEnv, result, functionName, op);
            return;
           }
         CombineNumbers(&total, op, &value);
        }
      SetTotalResult(theEnv, result, &total);
     }

   // Callers pass the value that leaves the first operand unchanged, 0 for sums and 1 for
   // products. When the first argument starts the total, this value is replaced.
   struct numericTotal IntegerTotal(vorteInteger start)
     {
      struct numericTotal total = { FALSE, start, 0.0 };
      return total;
     }

   /* The single argument of a one-argument function, as the type the
      function needs (numbers convert); FALSE after a count or type
      error. */
   intBool OneArgument(void *theEnv, const char *functionName, int expectedType, DATA_OBJECT *value)
     {
      if (EnvArgCountCheck(theEnv, functionName, EXACTLY, 1) == -1) return FALSE;
      return EnvArgTypeCheck(theEnv, functionName, 1, expectedType, value);
     }

   /* The first argument is the best so far; a later one replaces it only
      when strictly better, so ties keep the earliest. */
   void ExtremeFunction(void *theEnv, DATA_OBJECT *result, const char *functionName, intBool larger)
     {
      // The result object doubles as the store for the best value so far, so the first argument is
      // read straight into it.
      if (! EnvArgTypeCheck(theEnv, functionName, 1, NUMBER, result))
        {
         SetResultInteger(theEnv, result, 0);
         return;
        }

      DATA_OBJECT candidate;
      int count = EnvRtnArgCount(theEnv);
      for (int position = 2; position <= count; position++)
        {
         // Returning here leaves the best of the earlier arguments as the result: 3, 5 and then a
         // symbol give 5 for the maximum.
         if (! EnvArgTypeCheck(theEnv, functionName, position, NUMBER, &candidate)) return;
         double best = NumberValueToDouble(result);
         double other = NumberValueToDouble(&candidate);
         // Both sides are compared as doubles, but the winner keeps its own type: the maximum of 2
         // and 3.5 is the float 3.5, and that of 2 and 2.0 is the integer 2. A NaN candidate fails
         // either comparison and is passed over.
         if (larger ? (other > best) : (other < best))
           {
            result->type = candidate.type;
            result->value = candidate.value;
           }
        }
     }
  }

void BasicMathFunctionDefinitions(void *theEnv)
  {
   // Has to precede the assignment below, which writes into this block.
   AllocateEnvironmentData(theEnv, BMATHFUN_DATA, sizeof(struct basicMathData), nullptr);
   BasicMathData(theEnv)->AutoFloatDividend = TRUE;

   // The return code must agree with the C++ signature: functions registered with 'n' write
   // through a result argument, because their type varies, while the others return an int or a
   // double directly.
   DEFINE_FUNCTION(theEnv, "+", 'n', AdditionFunction, "2*n");
   DEFINE_FUNCTION(theEnv, "*", 'n', MultiplicationFunction, "2*n");
   DEFINE_FUNCTION(theEnv, "-", 'n', SubtractionFunction, "2*n");
   DEFINE_FUNCTION(theEnv, "/", 'n', DivisionFunction, "2*n");
   DEFINE_FUNCTION(theEnv, "div", 'l', DivFunction, "2*n");
   DEFINE_FUNCTION(theEnv, "set-auto-float-dividend", 'b', SetAutoFloatDividendCommand, "11");
   DEFINE_FUNCTION(theEnv, "get-auto-float-dividend", 'b', GetAutoFloatDividendCommand, "00");
   DEFINE_FUNCTION(theEnv, "integer", 'l', IntegerFunction, "11n");
   DEFINE_FUNCTION(theEnv, "float", 'd', FloatFunction, "11n");
   DEFINE_FUNCTION(theEnv, "abs", 'n', AbsFunction, "11n");
   DEFINE_FUNCTION(theEnv, "min", 'n', MinFunction, "2*n");
   DEFINE_FUNCTION(theEnv, "max", 'n', MaxFunction, "2*n");
  }

void AdditionFunction(void *theEnv, DATA_OBJECT_PTR_ARG returnValue)
  {
   FoldArguments(theEnv, returnValue, "+", ADDITION, IntegerTotal(0), FALSE, FALSE);
  }

// The total starts at 1, since a start of 0 would make every integer product 0.
void MultiplicationFunction(void *theEnv, DATA_OBJECT_PTR_ARG returnValue)
  {
   FoldArguments(theEnv, returnValue, "*", MULTIPLICATION, IntegerTotal(1), FALSE, FALSE);
  }

void SubtractionFunction(void *theEnv, DATA_OBJECT_PTR_ARG returnValue)
  {
   FoldArguments(theEnv, returnValue, "-", SUBTRACTION, IntegerTotal(0), TRUE, FALSE);
  }

/* With auto-float-dividend on every argument is read as a float, so the
   quotient is always a float. */
void DivisionFunction(void *theEnv, DATA_OBJECT_PTR_ARG returnValue)
  {
   FoldArguments(theEnv, returnValue, "/", DIVISION, IntegerTotal(0), TRUE,
                 BasicMathData(theEnv)->AutoFloatDividend);
  }

int DivFunction(void *theEnv)
  {
   DATA_OBJECT result;
   // An INTEGER_DIVISION fold leaves an integer even after a zero divisor, which is why the value
   // can be read with ValueToLong below. 17 div 5.9 is computed as 17 / 5 and gives 3.
   FoldArguments(theEnv, &result, "div", INTEGER_DIVISION, IntegerTotal(0), TRUE, FALSE);
   return ValueToLong(result.value);
  }

int SetAutoFloatDividendCommand(void *theEnv)
  {
   int oldValue = BasicMathData(theEnv)->AutoFloatDividend;
   // A wrong argument count leaves the setting as it was.
   if (EnvArgCountCheck(theEnv, "set-auto-float-dividend", EXACTLY, 1) == -1) return oldValue;

   DATA_OBJECT value;
   EnvRtnUnknown(theEnv, 1, &value);
   // Only the symbol FALSE switches the setting off. Any other value, including the number 0 or
   // the string "FALSE", switches it on.
   intBool off = ((value.type == SYMBOL) && (value.value == EnvFalseSymbol(theEnv))) ? TRUE : FALSE;
   BasicMathData(theEnv)->AutoFloatDividend = off ? FALSE : TRUE;
   return oldValue;
  }

int GetAutoFloatDividendCommand(void *theEnv)
  {
   EnvArgCountCheck(theEnv, "get-auto-float-dividend", EXACTLY, 0);
   return BasicMathData(theEnv)->AutoFloatDividend;
  }

intBool EnvGetAutoFloatDividend(void *theEnv)
  {
   return BasicMathData(theEnv)->AutoFloatDividend;
  }

intBool EnvSetAutoFloatDividend(void *theEnv, int value)
  {
   // Stores the value as given, unlike the command above, which reduces its argument to TRUE or
   // FALSE, and returns the previous setting.
   return std::exchange(BasicMathData(theEnv)->AutoFloatDividend, value);
  }

/* The argument check truncates a float towards zero; NaN gives 0 and
   floats beyond the integer range saturate at its limits. */
int IntegerFunction(void *theEnv)
  {
   DATA_OBJECT value;
   if (! OneArgument(theEnv, "integer", INTEGER, &value)) return 0;
   return ValueToLong(value.value);
  }

double FloatFunction(void *theEnv)
  {
   DATA_OBJECT value;
   // The check converts an integer argument, so 3 arrives as 3.0 and can be read as a double.
   if (! OneArgument(theEnv, "float", FLOAT, &value)) return 0.0;
   return ValueToDouble(value.value);
  }

/* The smallest integer has no positive counterpart and stays itself, as
   integer negation wraps. */
void AbsFunction(void *theEnv, DATA_OBJECT_PTR_ARG returnValue)
  {
   DATA_OBJECT value;
   if (! OneArgument(theEnv, "abs", NUMBER, &value))
     { SetResultInteger(theEnv, returnValue, 0); }
   else if (value.type == INTEGER)
     { SetResultInteger(theEnv, returnValue, IntegerAbs(ValueToLong(value.value))); }
   else
     {
      double number = ValueToDouble(value.value);
      // NaN and -0.0 both fail the comparison and are returned unchanged.
      SetResultFloat(theEnv, returnValue, (number < 0.0) ? -number : number);
     }
  }

void MinFunction(void *theEnv, DATA_OBJECT_PTR_ARG returnValue)
  {
   ExtremeFunction(theEnv, returnValue, "min", FALSE);
  }

void MaxFunction(void *theEnv, DATA_OBJECT_PTR_ARG returnValue)
  {
   ExtremeFunction(theEnv, returnValue, "max", TRUE);
  }
