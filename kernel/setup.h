#ifndef VORTE_SETUP_H
#define VORTE_SETUP_H

/*
 * Build-wide definitions: the boolean convention, the INTEGER value type with
 * its wrapping arithmetic, the type codes carried by values, expressions,
 * tokens and parse nodes, and the product strings.
 */

#include <cstddef>
#include <cstdint>
#include <climits>

#include "usrsetup.h"

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

/* Booleans are plain ints throughout the C interface. */
typedef int intBool;

/*
 * INTEGER values are signed 32-bit. Arithmetic on them goes through the
 * helpers below, which compute in unsigned 32-bit arithmetic and therefore
 * wrap without undefined behaviour.
 */
typedef std::int32_t vorteInteger;
#define VORTE_INTEGER_MAX INT32_MAX
#define VORTE_INTEGER_MIN INT32_MIN

inline vorteInteger IntegerAdd(vorteInteger a, vorteInteger b)
  { return (vorteInteger) ((std::uint32_t) a + (std::uint32_t) b); }
inline vorteInteger IntegerSubtract(vorteInteger a, vorteInteger b)
  { return (vorteInteger) ((std::uint32_t) a - (std::uint32_t) b); }
inline vorteInteger IntegerMultiply(vorteInteger a, vorteInteger b)
  { return (vorteInteger) ((std::uint32_t) a * (std::uint32_t) b); }
inline vorteInteger IntegerNegate(vorteInteger a)
  { return (vorteInteger) (0u - (std::uint32_t) a); }
/* Quotient truncated towards zero; the smallest value divided by -1 wraps to
   itself. The divisor must not be 0. */
inline vorteInteger IntegerDivide(vorteInteger a, vorteInteger b)
  { return ((b == -1) ? IntegerNegate(a) : (vorteInteger) (a / b)); }
/* Remainder with the sign of the dividend; x % -1 is 0. */
inline vorteInteger IntegerRemainder(vorteInteger a, vorteInteger b)
  { return ((b == -1) ? 0 : (vorteInteger) (a % b)); }
/* Absolute value; the smallest value stays itself. */
inline vorteInteger IntegerAbs(vorteInteger a)
  { return ((a < 0) ? IntegerNegate(a) : a); }
/* Conversion of a double to an INTEGER value, truncating towards zero.
   NaN gives 0; values out of range saturate at the limits. */
inline vorteInteger DoubleToInteger(double d)
  {
   if (d != d) return 0;
   if (d >= 2147483647.0) return VORTE_INTEGER_MAX;
   if (d <= -2147483648.0) return VORTE_INTEGER_MIN;
   return (vorteInteger) d;
  }

/*
 * Invariant checks. VORTE_ASSERT is live in the checking build (VORTE_CHECKING
 * defined), where a failed check reports the expression and its place and
 * aborts; elsewhere the condition is not evaluated.
 */
#ifdef VORTE_CHECKING
[[noreturn]] void AssertionFailed(const char *expression, const char *file, int line);
#define VORTE_ASSERT(condition) \
  ((condition) ? (void) 0 : AssertionFailed(#condition, __FILE__, __LINE__))
#else
#define VORTE_ASSERT(condition) ((void) sizeof(!(condition)))
#endif

/* The router list, the hook lists and the environment cleanup list are kept
   in descending priority (newest first among equals): the check of that
   order, for VORTE_ASSERT. */
template <typename Item>
inline bool PrioritiesDescend(const Item *item)
  {
   for (; (item != nullptr) && (item->next != nullptr); item = item->next)
     { if (item->next->priority > item->priority) return false; }
   return true;
  }

/* Product strings. */
#define PRODUCT_NAME "VORTE"
#define VERSION_STRING "6.30"
#define VORTE_BANNER "         VORTE (V6.30 Alpha 11/19/06)\n"
#define VORTE_PROMPT "VORTE> "

/* Type codes (16-bit). */
#define FLOAT                   0
#define INTEGER                 1
#define SYMBOL                  2
#define STRING                  3
#define MULTIFIELD              4
#define EXTERNAL_ADDRESS        5
#define FACT_ADDRESS            6
#define INSTANCE_ADDRESS        7
#define INSTANCE_NAME           8

#define FUNCTION_CALL          30
#define GCALL                  31
#define PCALL                  32
#define GBL_VARIABLE           33
#define MULTI_GBL_VARIABLE     34
#define SINGLE_VARIABLE        35
#define MULTI_VARIABLE         36
#define SINGLE_WILDCARD        37
#define MULTI_WILDCARD         38
#define BITMAP                 39

#define FACT_PN_CMP1           50
#define FACT_JN_CMP1           51
#define FACT_JN_CMP2           52
#define FACT_SLOT_LENGTH       53
#define FACT_PN_VAR1           54
#define FACT_PN_VAR2           55
#define FACT_PN_VAR3           56
#define FACT_JN_VAR1           57
#define FACT_JN_VAR2           58
#define FACT_JN_VAR3           59
#define FACT_PN_CONSTANT1      60
#define FACT_PN_CONSTANT2      61
#define FACT_STORE_MULTIFIELD  62
#define DEFTEMPLATE_PTR        63

#define OBJ_GET_SLOT_PNVAR1    70
#define OBJ_GET_SLOT_PNVAR2    71
#define OBJ_GET_SLOT_JNVAR1    72
#define OBJ_GET_SLOT_JNVAR2    73
#define OBJ_SLOT_LENGTH        74
#define OBJ_PN_CONSTANT        75
#define OBJ_PN_CMP1            76
#define OBJ_JN_CMP1            77
#define OBJ_PN_CMP2            78
#define OBJ_JN_CMP2            79
#define OBJ_PN_CMP3            80
#define OBJ_JN_CMP3            81
#define DEFCLASS_PTR           82
#define HANDLER_GET            83
#define HANDLER_PUT            84

#define DEFGLOBAL_PTR          90

#define PROC_PARAM             95
#define PROC_WILD_PARAM        96
#define PROC_GET_BIND          97
#define PROC_BIND              98

#define PATTERN_CE            150
#define AND_CE                151
#define OR_CE                 152
#define NOT_CE                153
#define TEST_CE               154
#define EXISTS_CE             156
#define FORALL_CE             157

#define NOT_CONSTRAINT        160
#define AND_CONSTRAINT        161
#define OR_CONSTRAINT         162
#define NOT_CONNECTIVE        NOT_CONSTRAINT
#define AND_CONNECTIVE        AND_CONSTRAINT
#define OR_CONNECTIVE         OR_CONSTRAINT
#define PREDICATE_CONSTRAINT  163
#define RETURN_VALUE_CONSTRAINT 164
#define PREDICATE_RESTRICTION PREDICATE_CONSTRAINT
#define RETURN_VALUE_RESTRICTION RETURN_VALUE_CONSTRAINT

#define LEFT_PAREN            170
#define RIGHT_PAREN           171
#define END_OF_INPUT          172
#define STOP                  END_OF_INPUT
#define UNKNOWN_TOKEN         173
#define UNKNOWN_VALUE         UNKNOWN_TOKEN

#define RVOID                 175

#define NUMBER                180
#define LEXEME                181
#define INSTANCE              182

/* Number of entries of the evaluator's primitive table. */
#define MAXIMUM_PRIMITIVES    150

/* Relations of EnvArgCountCheck. */
#define EXACTLY       0
#define AT_LEAST      1
#define NO_MORE_THAN  2
#define RANGE         3

#endif
