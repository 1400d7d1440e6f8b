/*
 * Declares the argument readers, the checks on argument counts and types, and the printers of the
 * related messages. A typical external function first checks its count, then reads each position
 * through a typed reader or EnvArgTypeCheck. Missing positions set the evaluation error, but a
 * plain return value does not show every failure.
 */
#ifndef VORTE_ARGACCES_H
#define VORTE_ARGACCES_H

/*
 * Argument access for external functions: all operations read the arguments
 * of the call being evaluated (EvaluationData(theEnv)->EvaluatingExpression);
 * argument positions are 1-based.
 */

#include "envrnmnt.h"
#include "evaluatn.h"
#include "expressn.h"

/* An incomplete type is enough, since only pointers to it pass through this header. */
struct defmodule;

int EnvRtnArgCount(void *theEnv);
/* Returns the number of arguments, or -1 on failure. */
int EnvArgCountCheck(void *theEnv, const char *functionName, int countRelation, int expectedNumber);
int EnvArgRangeCheck(void *theEnv, const char *functionName, int min, int max);
DATA_OBJECT_PTR EnvRtnUnknown(void *theEnv, int argumentPosition, DATA_OBJECT_PTR returnValue);
double EnvRtnDouble(void *theEnv, int argumentPosition);
vorteInteger EnvRtnLong(void *theEnv, int argumentPosition);
const char *EnvRtnLexeme(void *theEnv, int argumentPosition);
/* May replace an integer by a float, or the reverse, inside returnValue. */
int EnvArgTypeCheck(void *theEnv, const char *functionName, int argumentPosition,
                    int expectedType, DATA_OBJECT_PTR returnValue);
intBool GetNumericArgument(void *theEnv, struct expr *theArgument, const char *functionName,
                           DATA_OBJECT *result, intBool convertToFloat, int whichArgument);
const char *GetLogicalName(void *theEnv, int whichArgument, const char *defaultLogicalName);
const char *GetFileName(void *theEnv, const char *functionName, int whichArgument);
const char *GetConstructName(void *theEnv, const char *functionName, const char *constructType);
void *GetFactOrInstanceArgument(void *theEnv, int thePosition, DATA_OBJECT *item,
                                const char *functionName);
/* Check *error before treating nullptr as a failure. */
struct defmodule *GetModuleName(void *theEnv, const char *functionName, int whichArgument,
                                int *error);
/* Takes the count as a parameter and reads no current call. */
intBool CheckFunctionArgCount(void *theEnv, const char *functionName, const char *restrictions,
                              int argumentCount);
void OpenErrorMessage(void *theEnv, const char *functionName, const char *fileName);
void ExpectedCountError(void *theEnv, const char *functionName, int countRelation, int expectedNumber);
void ExpectedTypeError1(void *theEnv, const char *functionName, int whichArg, const char *expectedType);
void ExpectedTypeError2(void *theEnv, const char *functionName, int whichArg);
void IllegalLogicalNameMessage(void *theEnv, const char *theFunction);

#endif
