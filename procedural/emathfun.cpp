/*
 * Registers a set of numeric functions by name and computes them. The functions of one float
 * argument pass their name and a small lambda to WithArgument, which checks the count, reads the
 * argument and then calls the lambda; the lambda tests the domain and either computes or returns
 * through an error helper. Those helpers end in MathError, which prints the message, raises the
 * halt and error flags and gives 0.0, so a 0.0 result alone does not tell success from failure.
 * The power, mod, pi and round functions do the same checks themselves, because their argument
 * counts or types differ.
 */
#include "emathfun.h"

#include <cmath>

#include "argacces.h"
#include "bmathfun.h"
#include "extnfunc.h"
#include "prntutil.h"
#include "router.h"

namespace
  {
   // Used by the degree and radian conversions only; the pi function computes its own value.
   const double PI_VALUE = 3.141592653589793;
   // The value acot gives around zero, where 1/x cannot be used.
   const double HALF_PI = 1.5707963267948966;
   /* Below this magnitude 1/x is taken as beyond the float range. */
   const double SMALLEST_RECIPROCAL = 1e-25;
   /* Below this magnitude sine and cosine are taken as zero. */
   const double SMALLEST_DIVISOR = 1e-15;

   // The environment and name come along with x so that a computation can report its own error.
   // This is a plain function pointer, so only lambdas without captures convert to it.
   typedef double (*unaryComputation)(void *theEnv, const char *functionName, double x);

   // The common end of the error helpers. It returns 0.0 so that a caller can write the report and
   // its own result as one return statement. Both flags are raised here, so callers need not set
   // them.
   double MathError(void *theEnv, int errorID, const char *text, const char *functionName)
     {
      PrintErrorIDFormatted(theEnv, "EMATHFUN", errorID, FALSE, "%s%s function.\n", text,
                            functionName);
      SetHaltExecution(theEnv, TRUE);
      SetEvaluationError(theEnv, TRUE);
      return 0.0;
     }

   double DomainError(void *theEnv, const char *functionName)
     { return MathError(theEnv, 1, "Domain error for ", functionName); }

   double ArgumentOverflow(void *theEnv, const char *functionName)
     { return MathError(theEnv, 2, "Argument overflow for ", functionName); }

   double Singularity(void *theEnv, const char *functionName)
     { return MathError(theEnv, 3, "Singularity at asymptote in ", functionName); }

   // The checker signals a wrong count with -1. The test is against -1 and not for zero because 0
   // is a legal count, as pi expects.
   intBool ArgumentCount(void *theEnv, const char *functionName, int count)
     {
      return (EnvArgCountCheck(theEnv, functionName, EXACTLY, count) == -1) ? FALSE : TRUE;
     }

   // Stores the argument at the given position, counted from 1, in x. After a type error x is left
   // untouched, so the caller must return without reading it.
   intBool FloatArgument(void *theEnv, const char *functionName, int position, double *x)
     {
      DATA_OBJECT value;
      if (! EnvArgTypeCheck(theEnv, functionName, position, FLOAT, &value)) return FALSE;
      *x = ValueToDouble(value.value);
      return TRUE;
     }

   /* Reads the one argument as a float and computes; 0.0 after a count or
      type error. */
   double WithArgument(void *theEnv, const char *functionName, unaryComputation compute)
     {
      double x;
      // The count is tested first, so that position 1 is read only when exactly one argument is
      // present. x has no value until the second check succeeds.
      if (! ArgumentCount(theEnv, functionName, 1)) return 0.0;
      if (! FloatArgument(theEnv, functionName, 1, &x)) return 0.0;
      return compute(theEnv, functionName, x);
     }

   /* The reciprocal functions of sinh and tanh: zero is the asymptote, and
      tiny arguments would overflow. */
   double HyperbolicReciprocal(void *theEnv, const char *functionName, double x, double denominator)
     {
      // This test must precede the next one: zero also lies within SMALLEST_RECIPROCAL and would
      // otherwise be reported as an overflow instead of a singularity.
      if (x == 0.0) return Singularity(theEnv, functionName);
      if (std::fabs(x) <= SMALLEST_RECIPROCAL) return ArgumentOverflow(theEnv, functionName);
      // The caller has already computed the denominator, even for a rejected x; only the division
      // waits for the two tests.
      return 1.0 / denominator;
     }

   // Shared by log and log10, which differ only in logFunction. A negative x is a domain error,
   // while zero, where the logarithm falls without bound, is reported as an argument overflow.
   double Logarithm(void *theEnv, const char *functionName, double x, double (*logFunction)(double))
     {
      if (x < 0.0) return DomainError(theEnv, functionName);
      if (x == 0.0) return ArgumentOverflow(theEnv, functionName);
      return logFunction(x);
     }
  }

void ExtendedMathFunctionDefinitions(void *theEnv)
  {
   // In the last string the digits agree with the counts checked in the function bodies: "11n" for
   // one argument, "22n" for two and "00" for none. The name given here is repeated in each body
   // for its error messages, so a rename must change both.
   DEFINE_FUNCTION(theEnv, "cos", 'd', CosFunction, "11n");
   DEFINE_FUNCTION(theEnv, "sin", 'd', SinFunction, "11n");
   DEFINE_FUNCTION(theEnv, "atan", 'd', AtanFunction, "11n");
   DEFINE_FUNCTION(theEnv, "exp", 'd', ExpFunction, "11n");
   DEFINE_FUNCTION(theEnv, "cosh", 'd', CoshFunction, "11n");
   DEFINE_FUNCTION(theEnv, "sinh", 'd', SinhFunction, "11n");
   DEFINE_FUNCTION(theEnv, "tanh", 'd', TanhFunction, "11n");
   DEFINE_FUNCTION(theEnv, "sech", 'd', SechFunction, "11n");
   DEFINE_FUNCTION(theEnv, "tan", 'd', TanFunction, "11n");
   DEFINE_FUNCTION(theEnv, "sec", 'd', SecFunction, "11n");
   DEFINE_FUNCTION(theEnv, "csc", 'd', CscFunction, "11n");
   DEFINE_FUNCTION(theEnv, "cot", 'd', CotFunction, "11n");
   DEFINE_FUNCTION(theEnv, "acos", 'd', AcosFunction, "11n");
   DEFINE_FUNCTION(theEnv, "asin", 'd', AsinFunction, "11n");
   DEFINE_FUNCTION(theEnv, "asec", 'd', AsecFunction, "11n");
   DEFINE_FUNCTION(theEnv, "acsc", 'd', AcscFunction, "11n");
   DEFINE_FUNCTION(theEnv, "acot", 'd', AcotFunction, "11n");
   DEFINE_FUNCTION(theEnv, "csch", 'd', CschFunction, "11n");
   DEFINE_FUNCTION(theEnv, "coth", 'd', CothFunction, "11n");
   DEFINE_FUNCTION(theEnv, "acosh", 'd', AcoshFunction, "11n");
   DEFINE_FUNCTION(theEnv, "asinh", 'd', AsinhFunction, "11n");
   DEFINE_FUNCTION(theEnv, "atanh", 'd', AtanhFunction, "11n");
   DEFINE_FUNCTION(theEnv, "asech", 'd', AsechFunction, "11n");
   DEFINE_FUNCTION(theEnv, "acsch", 'd', AcschFunction, "11n");
   DEFINE_FUNCTION(theEnv, "acoth", 'd', AcothFunction, "11n");
   DEFINE_FUNCTION(theEnv, "log", 'd', LogFunction, "11n");
   DEFINE_FUNCTION(theEnv, "log10", 'd', Log10Function, "11n");
   DEFINE_FUNCTION(theEnv, "sqrt", 'd', SqrtFunction, "11n");
   DEFINE_FUNCTION(theEnv, "**", 'd', PowFunction, "22n");
   // The one entry that hands its value back through a result parameter, since it may be an
   // integer or a float; the 'd' entries return a plain double.
   DEFINE_FUNCTION(theEnv, "mod", 'n', ModFunction, "22n");
   DEFINE_FUNCTION(theEnv, "pi", 'd', PiFunction, "00");
   DEFINE_FUNCTION(theEnv, "deg-rad", 'd', DegRadFunction, "11n");
   DEFINE_FUNCTION(theEnv, "rad-deg", 'd', RadDegFunction, "11n");
   DEFINE_FUNCTION(theEnv, "deg-grad", 'd', DegGradFunction, "11n");
   DEFINE_FUNCTION(theEnv, "grad-deg", 'd', GradDegFunction, "11n");
   DEFINE_FUNCTION(theEnv, "round", 'l', RoundFunction, "11n");
  }

/***************************/
/* Trigonometric functions */
/***************************/

double CosFunction(void *theEnv)
  {
   return WithArgument(theEnv, "cos", [](void *, const char *, double x) { return std::cos(x); });
  }

double SinFunction(void *theEnv)
  {
   return WithArgument(theEnv, "sin", [](void *, const char *, double x) { return std::sin(x); });
  }

double TanFunction(void *theEnv)
  {
   // The cosine is compared with a small limit instead of zero because no double equals pi/2
   // exactly. For x = 1.5707963267948966 the cosine is about 6.1e-17, below 1e-15, so a
   // singularity is reported and not a huge quotient.
   return WithArgument(theEnv, "tan", [](void *env, const char *name, double x)
     {
      double c = std::cos(x);
      return (std::fabs(c) < SMALLEST_DIVISOR) ? Singularity(env, name) : std::sin(x) / c;
     });
  }

double SecFunction(void *theEnv)
  {
   return WithArgument(theEnv, "sec", [](void *env, const char *name, double x)
     {
      double c = std::cos(x);
      return (std::fabs(c) < SMALLEST_DIVISOR) ? Singularity(env, name) : 1.0 / c;
     });
  }

double CscFunction(void *theEnv)
  {
   // The poles are the multiples of pi. At x = 3.141592653589793 the sine is about 1.2e-16, which
   // counts as zero here.
   return WithArgument(theEnv, "csc", [](void *env, const char *name, double x)
     {
      double s = std::sin(x);
      return (std::fabs(s) < SMALLEST_DIVISOR) ? Singularity(env, name) : 1.0 / s;
     });
  }

double CotFunction(void *theEnv)
  {
   return WithArgument(theEnv, "cot", [](void *env, const char *name, double x)
     {
      double s = std::sin(x);
      return (std::fabs(s) < SMALLEST_DIVISOR) ? Singularity(env, name) : std::cos(x) / s;
     });
  }

double AcosFunction(void *theEnv)
  {
   // The bounds themselves are valid: acos of 1.0 is 0.0 and acos of -1.0 is pi.
   return WithArgument(theEnv, "acos", [](void *env, const char *name, double x)
     { return ((x > 1.0) || (x < -1.0)) ? DomainError(env, name) : std::acos(x); });
  }

double AsinFunction(void *theEnv)
  {
   return WithArgument(theEnv, "asin", [](void *env, const char *name, double x)
     { return ((x > 1.0) || (x < -1.0)) ? DomainError(env, name) : std::asin(x); });
  }

double AtanFunction(void *theEnv)
  {
   return WithArgument(theEnv, "atan", [](void *, const char *, double x) { return std::atan(x); });
  }

double AsecFunction(void *theEnv)
  {
   // Uses asec(x) = acos(1/x), so asec of 2 is acos(0.5), about 1.047. The rejected open interval
   // from -1 to 1 contains zero, so the division never meets it.
   return WithArgument(theEnv, "asec", [](void *env, const char *name, double x)
     { return ((x < 1.0) && (x > -1.0)) ? DomainError(env, name) : std::acos(1.0 / x); });
  }

double AcscFunction(void *theEnv)
  {
   // Uses acsc(x) = asin(1/x) with the same excluded interval as asec, which keeps 1/x within the
   // range asin accepts.
   return WithArgument(theEnv, "acsc", [](void *env, const char *name, double x)
     { return ((x < 1.0) && (x > -1.0)) ? DomainError(env, name) : std::asin(1.0 / x); });
  }

double AcotFunction(void *theEnv)
  {
   return WithArgument(theEnv, "acot", [](void *, const char *, double x)
     {
      // Around zero of either sign the result is pi/2, which avoids dividing by zero. Elsewhere
      // the result takes the sign of x: acot of 1 is about 0.785 and acot of -1 about -0.785.
      return ((x >= -SMALLEST_RECIPROCAL) && (x <= SMALLEST_RECIPROCAL)) ? HALF_PI : std::atan(1.0 / x);
     });
  }

/************************/
/* Hyperbolic functions */
/************************/

double CoshFunction(void *theEnv)
  {
   return WithArgument(theEnv, "cosh", [](void *, const char *, double x) { return std::cosh(x); });
  }

double SinhFunction(void *theEnv)
  {
   return WithArgument(theEnv, "sinh", [](void *, const char *, double x) { return std::sinh(x); });
  }

double TanhFunction(void *theEnv)
  {
   return WithArgument(theEnv, "tanh", [](void *, const char *, double x) { return std::tanh(x); });
  }

double SechFunction(void *theEnv)
  {
   // No test is needed, as cosh is never below 1.
   return WithArgument(theEnv, "sech", [](void *, const char *, double x) { return 1.0 / std::cosh(x); });
  }

double CschFunction(void *theEnv)
  {
   return WithArgument(theEnv, "csch", [](void *env, const char *name, double x)
     { return HyperbolicReciprocal(env, name, x, std::sinh(x)); });
  }

double CothFunction(void *theEnv)
  {
   return WithArgument(theEnv, "coth", [](void *env, const char *name, double x)
     { return HyperbolicReciprocal(env, name, x, std::tanh(x)); });
  }

double AcoshFunction(void *theEnv)
  {
   // At the lower bound x = 1 the root is 0 and the result log(1) = 0. Below 1 the formula has no
   // real value.
   return WithArgument(theEnv, "acosh", [](void *env, const char *name, double x)
     { return (x < 1.0) ? DomainError(env, name) : std::log(x + std::sqrt(x * x - 1.0)); });
  }

double AsinhFunction(void *theEnv)
  {
   return WithArgument(theEnv, "asinh", [](void *, const char *, double x)
     { return std::log(x + std::sqrt(x * x + 1.0)); });
  }

double AtanhFunction(void *theEnv)
  {
   return WithArgument(theEnv, "atanh", [](void *env, const char *name, double x)
     {
      // Both ends are excluded: at 1 the quotient would divide by zero and at -1 the logarithm
      // would be taken of zero. For x = 0.5 the result is 0.5 * log(3), about 0.549.
      if ((x >= 1.0) || (x <= -1.0)) return DomainError(env, name);
      return 0.5 * std::log((1.0 + x) / (1.0 - x));
     });
  }

double AsechFunction(void *theEnv)
  {
   return WithArgument(theEnv, "asech", [](void *env, const char *name, double x)
     {
      // The formula is that of acosh applied to 1/x. The upper bound is valid and gives log(1 + 0)
      // = 0; for 0.5 the result is log(2 + sqrt(3)), about 1.317.
      if ((x <= 0.0) || (x > 1.0)) return DomainError(env, name);
      return std::log(1.0 / x + std::sqrt(1.0 / (x * x) - 1.0));
     });
  }

double AcschFunction(void *theEnv)
  {
   return WithArgument(theEnv, "acsch", [](void *env, const char *name, double x)
     {
      // Zero is the only excluded value and is reported as a domain error, whereas csch and coth
      // report a singularity there.
      if (x == 0.0) return DomainError(env, name);
      return std::log(1.0 / x + std::sqrt(1.0 / (x * x) + 1.0));
     });
  }

double AcothFunction(void *theEnv)
  {
   return WithArgument(theEnv, "acoth", [](void *env, const char *name, double x)
     {
      // The complement of the atanh domain, again without the ends -1 and 1. For x = 2 the result
      // is 0.5 * log(3), the same as atanh of 0.5.
      if ((x <= 1.0) && (x >= -1.0)) return DomainError(env, name);
      return 0.5 * std::log((x + 1.0) / (x - 1.0));
     });
  }

/*****************************/
/* Exponents and logarithms  */
/*****************************/

double ExpFunction(void *theEnv)
  {
   return WithArgument(theEnv, "exp", [](void *, const char *, double x) { return std::exp(x); });
  }

double LogFunction(void *theEnv)
  {
   return WithArgument(theEnv, "log", [](void *env, const char *name, double x)
     { return Logarithm(env, name, x, [](double y) { return std::log(y); }); });
  }

double Log10Function(void *theEnv)
  {
   return WithArgument(theEnv, "log10", [](void *env, const char *name, double x)
     { return Logarithm(env, name, x, [](double y) { return std::log10(y); }); });
  }

double SqrtFunction(void *theEnv)
  {
   return WithArgument(theEnv, "sqrt", [](void *env, const char *name, double x)
     { return (x < 0.0) ? DomainError(env, name) : std::sqrt(x); });
  }

/* Zero to a power that is not positive, and a negative base to a power
   that is not whole, have no real value. */
double PowFunction(void *theEnv)
  {
   double base, exponent;
   if (! ArgumentCount(theEnv, "**", 2)) return 0.0;
   if (! FloatArgument(theEnv, "**", 1, &base)) return 0.0;
   if (! FloatArgument(theEnv, "**", 2, &exponent)) return 0.0;

   // So 0 ** 0 and 0 ** -1 are errors, as is -8 ** 0.5, while -2 ** 3 is accepted and gives -8.
   if (((base == 0.0) && (exponent <= 0.0)) ||
       ((base < 0.0) && (std::trunc(exponent) != exponent)))
     { return DomainError(theEnv, "**"); }
   return std::pow(base, exponent);
  }

/* Two integers give the integer remainder with the sign of the dividend;
   otherwise x - t*y with t the quotient truncated towards zero. The
   quotient stays a float, so no conversion to an integer can overflow. */
void ModFunction(void *theEnv, DATA_OBJECT_PTR_ARG result)
  {
   DATA_OBJECT dividend, divisor;
   // Sets the result for the early returns below, and also the float type that the last line of
   // this function relies on.
   SetResultFloat(theEnv, result, 0.0);
   if (! ArgumentCount(theEnv, "mod", 2)) return;
   if (! EnvArgTypeCheck(theEnv, "mod", 1, NUMBER, &dividend)) return;
   if (! EnvArgTypeCheck(theEnv, "mod", 2, NUMBER, &divisor)) return;

   // One test covers both an integer and a float zero, and comes before either kind of division.
   // The result then changes from 0.0 to the integer 0.
   if (NumberValueToDouble(&divisor) == 0.0)
     {
      DivideByZeroErrorMessage(theEnv, "mod");
      SetEvaluationError(theEnv, TRUE);
      SetResultInteger(theEnv, result, 0);
      return;
     }

   if ((dividend.type == INTEGER) && (divisor.type == INTEGER))
     {
      // The type must be replaced together with the value, since the result was prepared as a
      // float.
      result->type = INTEGER;
      result->value = EnvAddLong(theEnv, IntegerRemainder(ValueToLong(dividend.value),
                                                          ValueToLong(divisor.value)));
      return;
     }

   // Reached when at least one argument is a float. For -7.5 and 2 the quotient -3.75 truncates to
   // -3, giving -7.5 + 6 = -1.5.
   double x = NumberValueToDouble(&dividend);
   double y = NumberValueToDouble(&divisor);
   result->value = EnvAddDouble(theEnv, x - std::trunc(x / y) * y);
  }

/*****************************/
/* Constants and conversions */
/*****************************/

double PiFunction(void *theEnv)
  {
   if (! ArgumentCount(theEnv, "pi", 0)) return 0.0;
   return std::acos(-1.0);
  }

double DegRadFunction(void *theEnv)
  {
   return WithArgument(theEnv, "deg-rad", [](void *, const char *, double x) { return x * PI_VALUE / 180.0; });
  }

double RadDegFunction(void *theEnv)
  {
   return WithArgument(theEnv, "rad-deg", [](void *, const char *, double x) { return x * 180.0 / PI_VALUE; });
  }

double DegGradFunction(void *theEnv)
  {
   // A right angle is 90 degrees or 100 grads, hence the factor 0.9 here and in grad-deg.
   return WithArgument(theEnv, "deg-grad", [](void *, const char *, double x) { return x / 0.9; });
  }

double GradDegFunction(void *theEnv)
  {
   return WithArgument(theEnv, "grad-deg", [](void *, const char *, double x) { return x * 0.9; });
  }

/* Halves round down: x becomes ceil(x - 0.5). NaN gives 0 and floats
   beyond the integer range saturate at its limits. */
int RoundFunction(void *theEnv)
  {
   DATA_OBJECT value;
   if (! ArgumentCount(theEnv, "round", 1)) return 0;
   if (! EnvArgTypeCheck(theEnv, "round", 1, NUMBER, &value)) return 0;
   // Integers return unchanged, without a detour through a float.
   if (value.type == INTEGER) return ValueToLong(value.value);
   // For 2.5 this is ceil(2.0) = 2, for 2.6 it is ceil(2.1) = 3 and for -2.5 it is ceil(-3.0) =
   // -3.
   return DoubleToInteger(std::ceil(ValueToDouble(value.value) - 0.5));
  }
