#ifndef VORTE_STRNGFUN_H
#define VORTE_STRNGFUN_H

/*
 * String functions: concatenation into strings and symbols, length,
 * comparison, case conversion, substring extraction and search, conversion
 * of the first token of a text into a value, and the two entry points that
 * hand a text to the interpreter at run time, eval (one expression) and
 * build (one construct).
 */

#include "envrnmnt.h"
#include "evaluatn.h"

struct token;

void StringFunctionDefinitions(void *theEnv);

/* Evaluates the one expression in the text into result; TRUE when no
   evaluation error is set afterwards. */
int EnvEval(void *theEnv, const char *theString, DATA_OBJECT_PTR result);
/* Parses and installs the one construct in the text; TRUE on success. */
int EnvBuild(void *theEnv, const char *theString);
/* The value of the first token of the text (string-to-field without its
   argument check). */
void StringToField(void *theEnv, const char *theString, DATA_OBJECT_PTR result);
/* The value a token read as a field stands for: a number, symbol, string
   or instance name as it is, the end of input as the symbol EOF, an
   unknown token as the string errorText, and any other token (a
   parenthesis, a variable, a connective) as a string of its print form. */
void TokenToFieldValue(void *theEnv, const struct token *theToken, const char *errorText,
                       DATA_OBJECT_PTR result);
/* Whether a length or position fits the INTEGER type; otherwise
   [STRNGFUN3] names the function and the count, the evaluation error is
   set, and the caller answers its failure value. */
intBool CountWithinIntegerRange(void *theEnv, const char *functionName, size_t count);
/* The body of str-cat (returnType STRING) and sym-cat (SYMBOL). */
void StrOrSymCatFunction(void *theEnv, DATA_OBJECT_PTR_ARG returnValue,
                         unsigned short returnType);

void StrCatFunction(void *theEnv, DATA_OBJECT_PTR_ARG returnValue);
void SymCatFunction(void *theEnv, DATA_OBJECT_PTR_ARG returnValue);
int StrLengthFunction(void *theEnv);
int StrCompareFunction(void *theEnv);
void UpcaseFunction(void *theEnv, DATA_OBJECT_PTR_ARG returnValue);
void LowcaseFunction(void *theEnv, DATA_OBJECT_PTR_ARG returnValue);
void *SubStringFunction(void *theEnv);
void StrIndexFunction(void *theEnv, DATA_OBJECT_PTR_ARG result);
void EvalFunction(void *theEnv, DATA_OBJECT_PTR_ARG returnValue);
int BuildFunction(void *theEnv);
void StringToFieldFunction(void *theEnv, DATA_OBJECT_PTR_ARG returnValue);

#endif
