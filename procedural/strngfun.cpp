#include "strngfun.h"

#include <cctype>
#include <cstdio>
#include <cstdint>
#include <cstring>

#include "argacces.h"
#include "constrct.h"
#include "cstrcpsr.h"
#include "engine.h"
#include "exprnops.h"
#include "exprnpsr.h"
#include "expressn.h"
#include "extnfunc.h"
#include "memalloc.h"
#include "pprint.h"
#include "prccode.h"
#include "prcdrpsr.h"
#include "prntutil.h"
#include "router.h"
#include "scanner.h"
#include "strngrtr.h"
#include "symbol.h"

static int EvalText(void *theEnv, const char *theString, DATA_OBJECT_PTR result);
static int BuildText(void *theEnv, const char *theString);

namespace
  {
   /* The nesting depth of eval, shared by every environment of the process:
      it names the string source of each nested eval, so that an inner eval
      never reuses the name of a source that is still open. */
   int depth = 0;

   const char *const CAT_TYPE_TEXT = "string, instance name, symbol, float, or integer";
   const char *const ERROR_FIELD = "*** ERROR ***";

   /* Checks the count and the lexeme arguments 1..count of a call; the
      values go to arguments[0..count-1]. */
   intBool LexemeArguments(void *theEnv, const char *functionName, int count,
                           DATA_OBJECT *arguments)
     {
      if (EnvArgCountCheck(theEnv, functionName, EXACTLY, count) == -1) return FALSE;
      for (int i = 0; i < count; i++)
        {
         if (! EnvArgTypeCheck(theEnv, functionName, i + 1, LEXEME, &arguments[i])) return FALSE;
        }
      return TRUE;
     }

   /* The text an argument contributes to str-cat or sym-cat, as the symbol
      that holds it; none for a type that has no text. */
   SYMBOL_HN *CatText(void *theEnv, DATA_OBJECT *theArg)
     {
      switch (theArg->type)
        {
         case FLOAT:
           return (SYMBOL_HN *) EnvAddSymbol(theEnv, FloatToString(theEnv, ValueToDouble(theArg->value)));
         case INTEGER:
           return (SYMBOL_HN *) EnvAddSymbol(theEnv, LongIntegerToString(theEnv, ValueToLong(theArg->value)));
         case SYMBOL:
         case STRING:
         case INSTANCE_NAME:
           return (SYMBOL_HN *) theArg->value;
         default:
           return nullptr;
        }
     }

   void ReleaseTexts(void *theEnv, SYMBOL_HN **texts, int count)
     {
      for (int i = 0; i < count; i++) DecrementSymbolCount(theEnv, texts[i]);
     }

   /* The texts joined in order, entered as a symbol. */
   void *JoinTexts(void *theEnv, SYMBOL_HN **texts, int count)
     {
      size_t total = 0;
      for (int i = 0; i < count; i++) total += std::strlen(ValueToString(texts[i]));

      size_t bufferSize = total + 1;
      char *buffer = (char *) gm2(theEnv, bufferSize);
      size_t position = 0;
      for (int i = 0; i < count; i++)
        {
         size_t length = std::strlen(ValueToString(texts[i]));
         std::memcpy(buffer + position, ValueToString(texts[i]), length);
         position += length;
        }
      buffer[position] = '\0';

      void *joined = EnvAddSymbol(theEnv, buffer);
      rm(theEnv, buffer, bufferSize);
      return joined;
     }

   /* The text with its lower-case letters made upper-case (toUpper) or its
      upper-case letters made lower-case, entered as a symbol. Characters
      are classified as unsigned bytes, so bytes above 127 are safe. */
   void *ConvertCase(void *theEnv, const char *text, intBool toUpper)
     {
      size_t bufferSize = std::strlen(text) + 1;
      char *buffer = (char *) gm2(theEnv, bufferSize);
      for (size_t i = 0; i < bufferSize; i++)
        {
         int c = (unsigned char) text[i];
         if (toUpper && std::islower(c)) c = std::toupper(c);
         else if ((! toUpper) && std::isupper(c)) c = std::tolower(c);
         buffer[i] = (char) c;
        }

      void *converted = EnvAddSymbol(theEnv, buffer);
      rm(theEnv, buffer, bufferSize);
      return converted;
     }

   /* upcase and lowcase: the result keeps the argument's type. */
   void CaseFunction(void *theEnv, DATA_OBJECT *returnValue, const char *functionName,
                     intBool toUpper)
     {
      DATA_OBJECT theArg;
      if (! LexemeArguments(theEnv, functionName, 1, &theArg))
        {
         SetResult(returnValue, STRING, EnvAddSymbol(theEnv, ""));
         return;
        }
      SetResult(returnValue, theArg.type, ConvertCase(theEnv, DOToString(theArg), toUpper));
     }

   /* A construct cannot be added while a fact or instance change is being
      driven through the pattern and join networks, nor while another
      construct is being parsed (a salience or default that builds a rule or
      template of the construct's own name would even put two of one name
      in the module). */
   intBool ConstructCannotBeBuilt(void *theEnv)
     {
      return (EngineData(theEnv)->JoinOperationInProgress || ConstructParseInProgress(theEnv))
                ? TRUE : FALSE;
     }

   /* TRUE when the source begins with "(" and a symbol, left in theToken. */
   intBool ReadConstructKeyword(void *theEnv, const char *logicalName, struct token *theToken)
     {
      GetToken(theEnv, logicalName, theToken);
      if (theToken->type != LEFT_PAREN) return FALSE;
      GetToken(theEnv, logicalName, theToken);
      return (theToken->type == SYMBOL);
     }

   /* TRUE after printing why the parsed expression cannot be evaluated
      here: a sequence expansion outside any call, or a local variable that
      eval has no frame for. */
   intBool RefuseEvalExpression(void *theEnv, struct expr *top)
     {
      if ((top->type == MULTI_VARIABLE) || (top->type == MULTI_GBL_VARIABLE))
        {
         PrintErrorID(theEnv, "MISCFUN", 1, FALSE);
         EnvPrintRouter(theEnv, WERROR, "expand$ must be used in the argument list of a function call.\n");
         return TRUE;
        }
      if (ExpressionContainsVariables(top, FALSE))
        {
         PrintErrorID(theEnv, "STRNGFUN", 2, FALSE);
         EnvPrintRouter(theEnv, WERROR, "Some variables could not be accessed by the eval function.\n");
         return TRUE;
        }
      return FALSE;
     }

   /* Ends an eval that evaluates nothing: the evaluation error set, the
      source closed, FALSE as the value and the depth given back. */
   int AbandonEval(void *theEnv, const char *logicalName, DATA_OBJECT *result)
     {
      SetEvaluationError(theEnv, TRUE);
      CloseStringSource(theEnv, logicalName);
      SetResultFalse(theEnv, result);
      depth--;
      return FALSE;
     }
  }

void StringFunctionDefinitions(void *theEnv)
  {
   DEFINE_FUNCTION(theEnv, "str-cat", 'k', StrCatFunction, "1*");
   DEFINE_FUNCTION(theEnv, "sym-cat", 'k', SymCatFunction, "1*");
   DEFINE_FUNCTION(theEnv, "str-length", 'l', StrLengthFunction, "11j");
   DEFINE_FUNCTION(theEnv, "str-compare", 'l', StrCompareFunction, "23*jji");
   DEFINE_FUNCTION(theEnv, "upcase", 'j', UpcaseFunction, "11j");
   DEFINE_FUNCTION(theEnv, "lowcase", 'j', LowcaseFunction, "11j");
   DEFINE_FUNCTION(theEnv, "sub-string", 's', SubStringFunction, "33*iij");
   DEFINE_FUNCTION(theEnv, "str-index", 'u', StrIndexFunction, "22j");
   DEFINE_FUNCTION(theEnv, "eval", 'u', EvalFunction, "11k");
   DEFINE_FUNCTION(theEnv, "build", 'b', BuildFunction, "11k");
   DEFINE_FUNCTION(theEnv, "string-to-field", 'u', StringToFieldFunction, "11j");
  }

/***************************/
/* Concatenation           */
/***************************/

void StrCatFunction(void *theEnv, DATA_OBJECT_PTR_ARG returnValue)
  { StrOrSymCatFunction(theEnv, returnValue, STRING); }

void SymCatFunction(void *theEnv, DATA_OBJECT_PTR_ARG returnValue)
  { StrOrSymCatFunction(theEnv, returnValue, SYMBOL); }

/* Every argument's text is held as an atom until the result is made, so a
   cleanup run while a later argument is evaluated cannot free it. */
void StrOrSymCatFunction(void *theEnv, DATA_OBJECT_PTR_ARG returnValue, unsigned short returnType)
  {
   const char *functionName = (returnType == STRING) ? "str-cat" : "sym-cat";
   SetResult(returnValue, returnType, EnvAddSymbol(theEnv, (returnType == STRING) ? "" : "nil"));

   int numArgs = EnvRtnArgCount(theEnv);
   if (numArgs <= 0) return;

   size_t arraySize = sizeof(SYMBOL_HN *) * (size_t) numArgs;
   SYMBOL_HN **texts = (SYMBOL_HN **) gm2(theEnv, arraySize);
   int collected = 0;
   int position = 1;

   for (struct expr *theArgument = GetFirstArgument(); theArgument != nullptr;
        theArgument = GetNextArgument(theArgument), position++)
     {
      DATA_OBJECT theArg;
      EvaluateExpression(theEnv, theArgument, &theArg);
      SYMBOL_HN *text = CatText(theEnv, &theArg);
      if (text == nullptr)
        {
         ExpectedTypeError1(theEnv, functionName, position, CAT_TYPE_TEXT);
         SetEvaluationError(theEnv, TRUE);
        }
      else
        {
         IncrementSymbolCount(text);
         texts[collected++] = text;
        }

      if (GetEvaluationError(theEnv))
        {
         ReleaseTexts(theEnv, texts, collected);
         rm(theEnv, texts, arraySize);
         return;
        }
     }

   SetpValue(returnValue, JoinTexts(theEnv, texts, collected));
   ReleaseTexts(theEnv, texts, collected);
   rm(theEnv, texts, arraySize);
  }

/***************************/
/* Length and comparison   */
/***************************/

intBool CountWithinIntegerRange(void *theEnv, const char *functionName, size_t count)
  {
   if (count <= (size_t) VORTE_INTEGER_MAX) return TRUE;
   PrintErrorIDFormatted(theEnv, "STRNGFUN", 3, FALSE,
                         "Function %s cannot answer %zu: the result lies beyond the integer range.\n",
                         functionName, count);
   SetEvaluationError(theEnv, TRUE);
   return FALSE;
  }

int StrLengthFunction(void *theEnv)
  {
   DATA_OBJECT theArg;
   if (! LexemeArguments(theEnv, "str-length", 1, &theArg)) return -1;
   size_t length = std::strlen(DOToString(theArg));
   if (! CountWithinIntegerRange(theEnv, "str-length", length)) return -1;
   return (int) length;
  }

int StrCompareFunction(void *theEnv)
  {
   const char *functionName = "str-compare";
   int numArgs = EnvArgCountCheck(theEnv, functionName, AT_LEAST, 2);
   if (numArgs == -1) return 0;
   if (EnvArgCountCheck(theEnv, functionName, NO_MORE_THAN, 3) == -1) return 0;

   DATA_OBJECT first, second, length;
   if (! EnvArgTypeCheck(theEnv, functionName, 1, LEXEME, &first)) return 0;
   if (! EnvArgTypeCheck(theEnv, functionName, 2, LEXEME, &second)) return 0;

   int comparison;
   if (numArgs == 3)
     {
      if (! EnvArgTypeCheck(theEnv, functionName, 3, INTEGER, &length)) return 0;
      /* A negative count bounds nothing, as the conversion to an unsigned
         size does for the standard comparison. */
      comparison = std::strncmp(DOToString(first), DOToString(second),
                                (size_t) (std::int64_t) DOToLong(length));
     }
   else
     { comparison = std::strcmp(DOToString(first), DOToString(second)); }

   return (comparison < 0) ? -1 : ((comparison > 0) ? 1 : 0);
  }

/***************************/
/* Case conversion         */
/***************************/

void UpcaseFunction(void *theEnv, DATA_OBJECT_PTR_ARG returnValue)
  { CaseFunction(theEnv, returnValue, "upcase", TRUE); }

void LowcaseFunction(void *theEnv, DATA_OBJECT_PTR_ARG returnValue)
  { CaseFunction(theEnv, returnValue, "lowcase", FALSE); }

/***************************/
/* Substrings and search   */
/***************************/

/* Positions are 1-based and inclusive; a range that reaches outside the
   text is cut to it, and an empty range gives the empty string. */
void *SubStringFunction(void *theEnv)
  {
   const char *functionName = "sub-string";
   DATA_OBJECT startArg, endArg, textArg;

   if ((EnvArgCountCheck(theEnv, functionName, EXACTLY, 3) == -1) ||
       (! EnvArgTypeCheck(theEnv, functionName, 1, INTEGER, &startArg)) ||
       (! EnvArgTypeCheck(theEnv, functionName, 2, INTEGER, &endArg)) ||
       (! EnvArgTypeCheck(theEnv, functionName, 3, LEXEME, &textArg)))
     { return EnvAddSymbol(theEnv, ""); }

   const char *text = DOToString(textArg);
   std::int64_t length = (std::int64_t) std::strlen(text);
   std::int64_t start = (std::int64_t) DOToLong(startArg) - 1;
   std::int64_t end = (std::int64_t) DOToLong(endArg) - 1;
   if (start < 0) start = 0;
   if (end > length - 1) end = length - 1;
   if (end < start) return EnvAddSymbol(theEnv, "");

   size_t bufferSize = (size_t) (end - start + 2);
   char *buffer = (char *) gm2(theEnv, bufferSize);
   std::memcpy(buffer, text + start, bufferSize - 1);
   buffer[bufferSize - 1] = '\0';

   void *result = EnvAddSymbol(theEnv, buffer);
   rm(theEnv, buffer, bufferSize);
   return result;
  }

void StrIndexFunction(void *theEnv, DATA_OBJECT_PTR_ARG result)
  {
   SetResultFalse(theEnv, result);

   DATA_OBJECT arguments[2];
   if (! LexemeArguments(theEnv, "str-index", 2, arguments)) return;

   const char *pattern = DOToString(arguments[0]);
   const char *text = DOToString(arguments[1]);
   /* An empty pattern occurs just past the end of the text. */
   const char *found = (pattern[0] == '\0') ? text + std::strlen(text) : std::strstr(text, pattern);
   if (found == nullptr) return;

   size_t position = (size_t) (found - text) + 1;
   if (CountWithinIntegerRange(theEnv, "str-index", position))
     { SetResultInteger(theEnv, result, (vorteInteger) position); }
  }

/***************************/
/* Text to value           */
/***************************/

void StringToFieldFunction(void *theEnv, DATA_OBJECT_PTR_ARG returnValue)
  {
   DATA_OBJECT theArg;
   if (! LexemeArguments(theEnv, "string-to-field", 1, &theArg))
     {
      SetResult(returnValue, STRING, EnvAddSymbol(theEnv, ERROR_FIELD));
      return;
     }
   StringToField(theEnv, DOToString(theArg), returnValue);
  }

void StringToField(void *theEnv, const char *theString, DATA_OBJECT_PTR result)
  {
   const char *sourceName = "string-to-field-str";
   struct token theToken;

   OpenStringSource(theEnv, sourceName, theString, 0);
   GetToken(theEnv, sourceName, &theToken);
   CloseStringSource(theEnv, sourceName);

   TokenToFieldValue(theEnv, &theToken, ERROR_FIELD, result);
  }

void TokenToFieldValue(void *theEnv, const struct token *theToken, const char *errorText,
                       DATA_OBJECT_PTR result)
  {
   if (IsAtomType(theToken->type))
     {
      SetResult(result, theToken->type, theToken->value);
      return;
     }

   switch (theToken->type)
     {
      case STOP:
        SetResult(result, SYMBOL, EnvAddSymbol(theEnv, "EOF"));
        break;
      case UNKNOWN_VALUE:
        SetResult(result, STRING, EnvAddSymbol(theEnv, errorText));
        break;
      default:
        SetResult(result, STRING, EnvAddSymbol(theEnv, theToken->printForm));
        break;
     }
  }

/***************************/
/* eval and build          */
/***************************/

void EvalFunction(void *theEnv, DATA_OBJECT_PTR_ARG returnValue)
  {
   DATA_OBJECT theArg;
   if (! LexemeArguments(theEnv, "eval", 1, &theArg))
     {
      SetResultFalse(theEnv, returnValue);
      return;
     }
   EnvEval(theEnv, DOToString(theArg), returnValue);
  }

/* The text of eval may eval it again: every eval counts as a procedure
   call while it runs. */
int EnvEval(void *theEnv, const char *theString, DATA_OBJECT_PTR result)
  {
   if (! EnterProcedureCall(theEnv, "eval", "function"))
     {
      SetResultFalse(theEnv, result);
      return FALSE;
     }
   int ok = EvalText(theEnv, theString, result);
   LeaveProcedureCall(theEnv);
   return ok;
  }

static int EvalText(void *theEnv, const char *theString, DATA_OBJECT_PTR result)
  {
   char logicalName[32];

   depth++;
   std::snprintf(logicalName, sizeof(logicalName), "Eval-%d", depth);
   if (OpenStringSource(theEnv, logicalName, theString, 0) == FALSE)
     {
      SetResultFalse(theEnv, result);
      depth--;
      return FALSE;
     }

   struct expr *top = ParseAsideFromConstruct(theEnv,
                        [&]() { return ParseAtomOrExpression(theEnv, logicalName, nullptr); });
   if (top == nullptr) return AbandonEval(theEnv, logicalName, result);
   if (RefuseEvalExpression(theEnv, top))
     {
      ReturnExpression(theEnv, top);
      return AbandonEval(theEnv, logicalName, result);
     }

   struct heldExpression hold;
   HoldExpression(theEnv, &hold, top);
   EvaluateExpression(theEnv, top, result);
   ReleaseHeldExpression(theEnv, &hold);
   depth--;
   ReturnExpression(theEnv, top);
   CloseStringSource(theEnv, logicalName);

   return GetEvaluationError(theEnv) ? FALSE : TRUE;
  }

int BuildFunction(void *theEnv)
  {
   DATA_OBJECT theArg;
   if (! LexemeArguments(theEnv, "build", 1, &theArg)) return FALSE;
   return EnvBuild(theEnv, DOToString(theArg));
  }

/* A construct built may build again while it is parsed (a defglobal's
   value): every build counts as a procedure call while it runs. */
int EnvBuild(void *theEnv, const char *theString)
  {
   if (! EnterProcedureCall(theEnv, "build", "function")) return FALSE;
   int ok = BuildText(theEnv, theString);
   LeaveProcedureCall(theEnv);
   return ok;
  }

static int BuildText(void *theEnv, const char *theString)
  {
   const char *sourceName = "build";
   struct token theToken;

   if (ConstructCannotBeBuilt(theEnv)) return FALSE;
   if (OpenStringSource(theEnv, sourceName, theString, 0) == FALSE) return FALSE;

   if (! ReadConstructKeyword(theEnv, sourceName, &theToken))
     {
      CloseStringSource(theEnv, sourceName);
      return FALSE;
     }

   int errorFlag = ParseConstruct(theEnv, ValueToString(theToken.value), sourceName);
   CloseStringSource(theEnv, sourceName);

   if (errorFlag == 1) PrintConstructErrorText(theEnv);
   DestroyPPBuffer(theEnv);
   return (errorFlag == 0) ? TRUE : FALSE;
  }
