/*
 * Gives external functions their arguments, checked and converted, and prints the errors when a
 * call does not fit. The position-based readers go through EvaluateArgument, which finds the
 * expression in the current call and evaluates it into a DATA_OBJECT owned by the caller. The
 * typed readers then inspect the type of that object, and failures are told by a sentinel such as
 * -1, 1.0 or nullptr. Some failures also set the evaluation error and others only print, so a
 * caller has to know which kind it uses. Nothing is cached: reading a position twice evaluates its
 * expression twice, side effects included.
 */
#include "argacces.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "extnfunc.h"
#include "insfun.h"
#include "moduldef.h"
#include "prntutil.h"
#include "router.h"
#include "symbol.h"

namespace
  {
   /* The name of the function whose arguments are being read. */
   const char *CurrentFunctionName(void *theEnv)
     {
      struct expr *theCall = EvaluationData(theEnv)->EvaluatingExpression;
      // Falls back to an empty string, so the error texts still have something to print when no
      // function call is being evaluated.
      if ((theCall == nullptr) || (theCall->type != FUNCTION_CALL)) return "";
      return ValueToString(ExpressionFunctionCallName(theCall));
     }

   // Only prints; FindArgument sets the evaluation error afterwards. The reader's name comes first
   // in the text and the calling function's second.
   void NonexistantError(void *theEnv, const char *accessFunction, const char *functionName,
                         int argumentPosition)
     {
      PrintErrorIDFormatted(theEnv, "ARGACCES", 3, FALSE,
                            "Function %s received a request from function %s for argument #%d"
                            " which is non-existent\n",
                            accessFunction, functionName, argumentPosition);
     }

   // Only prints, so the typed readers call SetEvaluationError themselves right after it.
   void ExpectedTypeError3(void *theEnv, const char *accessFunction, const char *functionName,
                           int argumentPosition, const char *type)
     {
      PrintErrorIDFormatted(theEnv, "ARGACCES", 6, FALSE,
                            "Function %s received a request from function %s for argument #%d"
                            " which is not of type %s\n",
                            accessFunction, functionName, argumentPosition, type);
     }

   /* The expression of argument N of the current call; none (after
      [ARGACCES3], with halt-execution and the evaluation error set) when
      the call has fewer arguments. */
   struct expr *FindArgument(void *theEnv, const char *accessFunction, int argumentPosition)
     {
      struct expr *theCall = EvaluationData(theEnv)->EvaluatingExpression;
      struct expr *theArgument = (theCall == nullptr) ? nullptr : theCall->argList;
      // Position 1 takes no step and position 3 takes two. Running off the list leaves nullptr,
      // which the test below reports.
      for (int count = 1; (theArgument != nullptr) && (count < argumentPosition); count++)
        { theArgument = theArgument->nextArg; }

      // A position of 0 or less makes no step above and would otherwise yield the first argument,
      // hence the separate range test.
      if ((argumentPosition < 1) || (theArgument == nullptr))
        {
         NonexistantError(theEnv, accessFunction, CurrentFunctionName(theEnv), argumentPosition);
         SetEvaluationError(theEnv, TRUE);
         return nullptr;
        }
      return theArgument;
     }

   /* Evaluates argument N into the value; FALSE when there is none, the
      value then being the symbol FALSE so that a caller that goes on reads
      a valid value. */
   intBool EvaluateArgument(void *theEnv, const char *accessFunction, int argumentPosition,
                            DATA_OBJECT_PTR returnValue)
     {
      struct expr *theArgument = FindArgument(theEnv, accessFunction, argumentPosition);
      if (theArgument == nullptr)
        {
         SetResultFalse(theEnv, returnValue);
         return FALSE;
        }
      // TRUE means only that the argument exists. An error raised while evaluating it does not
      // change the result, so callers that care must test EvaluationError, as EnvArgTypeCheck
      // does.
      EvaluateExpression(theEnv, theArgument, returnValue);
      return TRUE;
     }

   // Gives nullptr for a type code outside this list; EnvArgTypeCheck then fails without printing
   // a type message.
   const char *TypeCheckName(int expectedType)
     {
      switch (expectedType)
        {
         case FLOAT: return "float";
         case INTEGER: return "integer";
         case SYMBOL: return "symbol";
         case STRING: return "string";
         case MULTIFIELD: return "multifield";
         case INSTANCE_ADDRESS: return "instance address";
         case INSTANCE_NAME: return "instance name";
         case NUMBER: return "integer or float";
         case LEXEME: return "symbol or string";
         case INSTANCE: return "instance address or instance name";
         default: return nullptr;
        }
     }

   /* A symbol, a string or an instance name. */
   intBool IsLexeme(int type)
     {
      return IsLexemeType(type) || (type == INSTANCE_NAME);
     }

   // Tells whether a value is acceptable as it stands. Symbols and instance names pass for each
   // other, and a symbol passes for INSTANCE, but the value keeps its own type, so the caller must
   // be ready for either. An integer offered for FLOAT, or the reverse, fails here because it
   // needs the conversion done in EnvArgTypeCheck.
   intBool TypeFits(int expectedType, int actualType)
     {
      if (actualType == expectedType) return TRUE;
      switch (expectedType)
        {
         case NUMBER:
           return IsNumericType(actualType);
         case LEXEME:
           return IsLexeme(actualType);
         case SYMBOL:
           return (actualType == INSTANCE_NAME);
         case INSTANCE_NAME:
           return (actualType == SYMBOL);
         case INSTANCE:
           return ((actualType == INSTANCE_ADDRESS) || (actualType == INSTANCE_NAME) ||
                   (actualType == SYMBOL));
         default:
           return FALSE;
        }
     }

   void FactNotFound(void *theEnv, vorteInteger factIndex)
     {
      // Enough for any 64-bit long: two characters of prefix, at most 20 for sign and digits, and
      // the NUL make 23.
      char factName[32];
      std::snprintf(factName, sizeof(factName), "f-%ld", (long) factIndex);
      CantFindItemErrorMessage(theEnv, "fact", factName);
     }
  }

// Walks the argument list without evaluating anything, so it is free of side effects but costs one
// step per argument. Outside a call the count is 0.
int EnvRtnArgCount(void *theEnv)
  {
   struct expr *theCall = EvaluationData(theEnv)->EvaluatingExpression;
   if (theCall == nullptr) return 0;

   int count = 0;
   for (struct expr *argPtr = theCall->argList; argPtr != nullptr; argPtr = argPtr->nextArg)
     { count++; }
   return count;
  }

// Returns the actual count, or -1 on a mismatch. Callers must compare with -1 and not test for
// zero, since a call without arguments satisfies NO_MORE_THAN 2 and returns 0. A relation other
// than the three known ones matches nothing and ends as an error.
int EnvArgCountCheck(void *theEnv, const char *functionName, int countRelation, int expectedNumber)
  {
   int numberOfArguments = EnvRtnArgCount(theEnv);

   if (((countRelation == EXACTLY) && (numberOfArguments == expectedNumber)) ||
       ((countRelation == AT_LEAST) && (numberOfArguments >= expectedNumber)) ||
       ((countRelation == NO_MORE_THAN) && (numberOfArguments <= expectedNumber)))
     { return numberOfArguments; }

   ExpectedCountError(theEnv, functionName, countRelation, expectedNumber);
   SetEvaluationError(theEnv, TRUE);
   return -1;
  }

// Both bounds are inclusive: with min 1 and max 3, three arguments return 3, while four print the
// error and return -1.
int EnvArgRangeCheck(void *theEnv, const char *functionName, int min, int max)
  {
   int numberOfArguments = EnvRtnArgCount(theEnv);
   if ((numberOfArguments >= min) && (numberOfArguments <= max)) return numberOfArguments;

   PrintErrorIDFormatted(theEnv, "ARGACCES", 1, FALSE,
                         "Function %s expected at least %d and no more than %d arguments.\n",
                         functionName, min, max);
   SetEvaluationError(theEnv, TRUE);
   return -1;
  }

// Returns the caller's own object, or nullptr when the position does not exist. No type is
// checked, and a non-null result does not prove that the evaluation succeeded.
DATA_OBJECT_PTR EnvRtnUnknown(void *theEnv, int argumentPosition, DATA_OBJECT_PTR returnValue)
  {
   if (! EvaluateArgument(theEnv, "RtnUnknown", argumentPosition, returnValue)) return nullptr;
   return returnValue;
  }

// An integer argument 3 comes back as 3.0. The 1.0 returned on failure is also a legitimate value,
// so only the evaluation error tells the two apart.
double EnvRtnDouble(void *theEnv, int argumentPosition)
  {
   DATA_OBJECT result;
   if (! EvaluateArgument(theEnv, "RtnDouble", argumentPosition, &result)) return 1.0;

   if (result.type == FLOAT) return ValueToDouble(result.value);
   if (result.type == INTEGER) return (double) ValueToLong(result.value);

   ExpectedTypeError3(theEnv, "RtnDouble", CurrentFunctionName(theEnv), argumentPosition, "number");
   SetEvaluationError(theEnv, TRUE);
   return 1.0;
  }

// Mirrors EnvRtnDouble: a float is converted through DoubleToInteger, and the failure value 1 can
// be told from a real 1 only by the evaluation error.
vorteInteger EnvRtnLong(void *theEnv, int argumentPosition)
  {
   DATA_OBJECT result;
   if (! EvaluateArgument(theEnv, "RtnLong", argumentPosition, &result)) return 1;

   if (result.type == INTEGER) return ValueToLong(result.value);
   if (result.type == FLOAT) return DoubleToInteger(ValueToDouble(result.value));

   ExpectedTypeError3(theEnv, "RtnLong", CurrentFunctionName(theEnv), argumentPosition, "number");
   SetEvaluationError(theEnv, TRUE);
   return 1;
  }

// Accepts instance names besides symbols and strings. The text is not copied here, so the caller
// must not free or modify it.
const char *EnvRtnLexeme(void *theEnv, int argumentPosition)
  {
   DATA_OBJECT result;
   if (! EvaluateArgument(theEnv, "RtnLexeme", argumentPosition, &result)) return nullptr;

   if (IsLexeme(result.type)) return ValueToString(result.value);

   ExpectedTypeError3(theEnv, "RtnLexeme", CurrentFunctionName(theEnv), argumentPosition,
                      "symbol, string, or instance name");
   SetEvaluationError(theEnv, TRUE);
   return nullptr;
  }

// Evaluates the argument and accepts it unchanged if it fits, else converts between integer and
// float in place. The type in returnValue can therefore differ from what the argument evaluated
// to.
int EnvArgTypeCheck(void *theEnv, const char *functionName, int argumentPosition,
                    int expectedType, DATA_OBJECT_PTR returnValue)
  {
   if (EnvRtnUnknown(theEnv, argumentPosition, returnValue) == nullptr) return FALSE;
   // A failed evaluation stops here, otherwise a type message about its leftover value would be
   // added to the first error.
   if (EvaluationData(theEnv)->EvaluationError) return FALSE;

   if (TypeFits(expectedType, returnValue->type)) return TRUE;

   // With FLOAT expected, an integer 3 is overwritten with 3.0, so the caller can read the value
   // as a double without looking at its type.
   if ((expectedType == FLOAT) && (returnValue->type == INTEGER))
     {
      SetResultFloat(theEnv, returnValue, (double) ValueToLong(returnValue->value));
      return TRUE;
     }
   if ((expectedType == INTEGER) && (returnValue->type == FLOAT))
     {
      SetResultInteger(theEnv, returnValue, DoubleToInteger(ValueToDouble(returnValue->value)));
      return TRUE;
     }

   const char *typeName = TypeCheckName(expectedType);
   // The error is set even when the expected type has no printable name, so the failure is never
   // lost with the message.
   if (typeName != nullptr) ExpectedTypeError1(theEnv, functionName, argumentPosition, typeName);
   SetEvaluationError(theEnv, TRUE);
   return FALSE;
  }

// Works on an expression the caller already holds, not on a position; whichArgument serves only
// the error text. This lets a function walk its own argument list without a search from the head
// for each argument.
intBool GetNumericArgument(void *theEnv, struct expr *theArgument, const char *functionName,
                           DATA_OBJECT *result, intBool convertToFloat, int whichArgument)
  {
   // A literal number is copied straight from the expression, which spares a call to
   // EvaluateExpression.
   if (IsNumericType(theArgument->type))
     { SetResult(result, theArgument->type, theArgument->value); }
   else
     {
      EvaluateExpression(theEnv, theArgument, result);
      if (! IsNumericType(result->type))
        {
         ExpectedTypeError1(theEnv, functionName, whichArgument, "integer or float");
         SetEvaluationError(theEnv, TRUE);
         // Leaves a valid number behind, so a caller that goes on computing does not read a
         // non-numeric value.
         SetResultInteger(theEnv, result, 0);
         return FALSE;
        }
     }

   // Applies to literals and evaluated values alike; without convertToFloat an integer stays an
   // integer.
   if (convertToFloat && (result->type == INTEGER))
     {
      SetResultFloat(theEnv, result, (double) ValueToLong(result->value));
     }
   return TRUE;
  }

// Returns nullptr for a type that cannot name a router, without printing anything about it; the
// caller has to report that case.
const char *GetLogicalName(void *theEnv, int whichArgument, const char *defaultLogicalName)
  {
   DATA_OBJECT result;
   if (EnvRtnUnknown(theEnv, whichArgument, &result) == nullptr) return nullptr;

   if (IsLexeme(result.type))
     {
      const char *logicalName = ValueToString(result.value);
      // Only the exact one-letter names select the default; a name such as "true" is returned as
      // it is.
      if ((std::strcmp(logicalName, "t") == 0) || (std::strcmp(logicalName, "T") == 0))
        { return defaultLogicalName; }
      return logicalName;
     }
   /* The printed forms are themselves symbol texts. */
   if (result.type == FLOAT) return FloatToString(theEnv, ValueToDouble(result.value));
   if (result.type == INTEGER) return LongIntegerToString(theEnv, ValueToLong(result.value));
   return nullptr;
  }

const char *GetFileName(void *theEnv, const char *functionName, int whichArgument)
  {
   DATA_OBJECT result;
   if (EnvRtnUnknown(theEnv, whichArgument, &result) == nullptr) return nullptr;

   // Uses IsLexemeType and not the wider IsLexeme, which adds instance names. The failure prints a
   // message but sets no evaluation error here, so callers must test for nullptr.
   if (! IsLexemeType(result.type))
     {
      ExpectedTypeError1(theEnv, functionName, whichArgument, "file name");
      return nullptr;
     }
   return ValueToString(result.value);
  }

// A nullptr result has two meanings, and *error separates them: FALSE for the name "*", TRUE when
// the argument is missing, is not a symbol or names no module.
struct defmodule *GetModuleName(void *theEnv, const char *functionName, int whichArgument,
                                int *error)
  {
   DATA_OBJECT result;
   *error = FALSE;

   if (EnvRtnUnknown(theEnv, whichArgument, &result) == nullptr)
     {
      *error = TRUE;
      return nullptr;
     }

   if (result.type == SYMBOL)
     {
      const char *moduleName = ValueToString(result.value);
      if (std::strcmp(moduleName, "*") == 0) return nullptr;
      struct defmodule *theModule = EnvFindDefmodule(theEnv, moduleName);
      if (theModule != nullptr) return theModule;
     }

   ExpectedTypeError1(theEnv, functionName, whichArgument, "defmodule name");
   *error = TRUE;
   return nullptr;
  }

// Insists on exactly one argument before reading position 1. The constructType text appears in the
// message as the expected type.
const char *GetConstructName(void *theEnv, const char *functionName, const char *constructType)
  {
   if (EnvRtnArgCount(theEnv) != 1)
     {
      ExpectedCountError(theEnv, functionName, EXACTLY, 1);
      return nullptr;
     }

   DATA_OBJECT result;
   if (EnvRtnUnknown(theEnv, 1, &result) == nullptr) return nullptr;
   if (result.type != SYMBOL)
     {
      ExpectedTypeError1(theEnv, functionName, 1, constructType);
      return nullptr;
     }
   return ValueToString(result.value);
  }

// Resolves an address, a fact index or an instance name to a pointer. The evaluated argument stays
// in item, whose type tells the caller whether the pointer is a fact or an instance.
void *GetFactOrInstanceArgument(void *theEnv, int thePosition, DATA_OBJECT *item,
                                const char *functionName)
  {
   if (EnvRtnUnknown(theEnv, thePosition, item) == nullptr) return nullptr;

   switch (item->type)
     {
      case FACT_ADDRESS:
      case INSTANCE_ADDRESS:
        return item->value;

      case INTEGER:
        {
         struct factServices *facts = &EvaluationData(theEnv)->FactServices;
         void *theFact = nullptr;
         // The fact lookup is an optional hook; when none is set, each index counts as not found,
         // and index 12 is reported as f-12.
         if (facts->findIndexedFact != nullptr)
           { theFact = (*facts->findIndexedFact)(theEnv, ValueToLong(item->value)); }
         if (theFact == nullptr) FactNotFound(theEnv, ValueToLong(item->value));
         return theFact;
        }

      case SYMBOL:
      case INSTANCE_NAME:
        {
         void *theInstance = FindInstanceBySymbol(theEnv, (struct symbolHashNode *) item->value);
         if (theInstance == nullptr)
           { CantFindItemErrorMessage(theEnv, "instance", ValueToString(item->value)); }
         return theInstance;
        }

      default:
        ExpectedTypeError2(theEnv, functionName, thePosition);
        return nullptr;
     }
  }

// The first character of restrictions is the minimum and the second the maximum, each a single
// digit; other characters keep the default. "13" allows one to three arguments, so four report at
// most 3, and "2*" asks for at least 2.
intBool CheckFunctionArgCount(void *theEnv, const char *functionName, const char *restrictions,
                              int argumentCount)
  {
   if (restrictions == nullptr) return TRUE;

   // No count is below -1, so this default sets no lower limit. The default maximum is a real
   // limit: 10001 arguments are refused.
   int minArguments = -1;
   int maxArguments = 10000;
   if (std::isdigit((unsigned char) restrictions[0]))
     { minArguments = restrictions[0] - '0'; }
   // Testing the first character keeps the read of the second within an empty string.
   if ((restrictions[0] != '\0') && std::isdigit((unsigned char) restrictions[1]))
     { maxArguments = restrictions[1] - '0'; }

   int relation;
   int expected;
   // Tested before the single limits so that "22" reports "exactly 2" and not "at least 2".
   if (minArguments == maxArguments)
     {
      if (argumentCount == minArguments) return TRUE;
      relation = EXACTLY;
      expected = minArguments;
     }
   else if (argumentCount < minArguments)
     {
      relation = AT_LEAST;
      expected = minArguments;
     }
   else if (argumentCount > maxArguments)
     {
      relation = NO_MORE_THAN;
      expected = maxArguments;
     }
   else return TRUE;

   ExpectedCountError(theEnv, functionName, relation, expected);
   /* A parse-time failure flags the error but leaves execution running. */
   EvaluationData(theEnv)->EvaluationError = TRUE;
   return FALSE;
  }

void OpenErrorMessage(void *theEnv, const char *functionName, const char *fileName)
  {
   PrintErrorIDFormatted(theEnv, "ARGACCES", 2, FALSE,
                         "Function %s was unable to open file %s.\n", functionName, fileName);
  }

void ExpectedCountError(void *theEnv, const char *functionName, int countRelation, int expectedNumber)
  {
   const char *relation;
   switch (countRelation)
     {
      case EXACTLY: relation = " expected exactly "; break;
      case AT_LEAST: relation = " expected at least "; break;
      case NO_MORE_THAN: relation = " expected no more than "; break;
      // Reached when EnvArgCountCheck is given an unknown relation; it keeps the format supplied
      // with a phrase.
      default: relation = " generated an illegal argument check for "; break;
     }

   PrintErrorIDFormatted(theEnv, "ARGACCES", 4, FALSE, "Function %s%s%d argument(s)\n",
                         functionName, relation, expectedNumber);
  }

void ExpectedTypeError1(void *theEnv, const char *functionName, int whichArg, const char *expectedType)
  {
   PrintErrorIDFormatted(theEnv, "ARGACCES", 5, FALSE,
                         "Function %s expected argument #%d to be of type %s\n",
                         functionName, whichArg, expectedType);
  }

// Takes the expected type from the function's registered restriction for that argument. An
// unregistered functionName prints nothing at all.
void ExpectedTypeError2(void *theEnv, const char *functionName, int whichArg)
  {
   struct FunctionDefinition *theFunction = FindFunction(theEnv, functionName);
   if (theFunction == nullptr) return;

   ExpectedTypeError1(theEnv, functionName, whichArg,
                      GetArgumentTypeName(GetNthRestriction(theFunction, whichArg)));
  }

void IllegalLogicalNameMessage(void *theEnv, const char *theFunction)
  {
   PrintErrorIDFormatted(theEnv, "IOFUN", 1, FALSE,
                         "Illegal logical name used for %s function.\n", theFunction);
  }
