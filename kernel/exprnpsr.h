#ifndef VORTE_EXPRNPSR_H
#define VORTE_EXPRNPSR_H

/*
 * The call parser: the text of a call becomes a call node of a deffunction,
 * a generic function or an external function, with its arguments parsed
 * recursively, sequence expansion rewritten and the arguments checked
 * against the function's restriction text.
 */

#include "expressn.h"
#include "scanner.h"

/*
 * Deffunctions (call type PCALL) and generic functions (GCALL) belong to
 * the procedural layer, which registers at set-up how calls reach them:
 * find gives the construct of a name visible from the current module, or
 * none; checkCall, which may be none, checks the argument count of a
 * parsed call and answers FALSE after printing the error. The call parser
 * and GetFunctionReference reach them only this way; a kind that has not
 * registered names no call.
 */
void SetCallTargetLookup(void *theEnv, unsigned short callType,
                         void *(*find)(void *theEnv, const char *name),
                         intBool (*checkCall)(void *theEnv, void *target, int argumentCount));
void *LookupCallTarget(void *theEnv, unsigned short callType, const char *name);

struct expr *Function0Parse(void *theEnv, const char *logicalName);
struct expr *Function1Parse(void *theEnv, const char *logicalName);
/*
 * Calls nest at most this deep in one text; a deeper one is refused with
 * [EXPRNPSR8]. Every walk over an expression (installation, evaluation,
 * packing, release) recurses once per level too, so the limit bounds them
 * all. A level of nested calls takes about 900 bytes of native stack in
 * the checking build: a thousand levels fit beside the deepest procedure
 * calls (see MAXIMUM_PROCEDURE_DEPTH).
 */
#define MAXIMUM_CALL_NESTING 1000

struct expr *Function2Parse(void *theEnv, const char *logicalName, const char *name);
struct expr *CollectArguments(void *theEnv, struct expr *top, const char *logicalName);
struct expr *ArgumentParse(void *theEnv, const char *logicalName, int *errorFlag);
struct expr *ParseAtomOrExpression(void *theEnv, const char *logicalName, struct token *useToken);
struct expr *GroupActions(void *theEnv, const char *logicalName, struct token *theToken,
                          int readFirstToken, const char *endWord, int functionNameParsed);
struct expr *ParseConstantArguments(void *theEnv, const char *argstr, int *error);
intBool ReplaceSequenceExpansionOps(void *theEnv, struct expr *actions, struct expr *fcallexp,
                                    void *expcall, void *expmult);
intBool CheckExpressionAgainstRestrictions(void *theEnv, struct expr *theExpression,
                                           const char *restrictions, const char *functionName);
void PushRtnBrkContexts(void *theEnv);
void PopRtnBrkContexts(void *theEnv);
struct expr *RemoveUnneededProgn(void *theEnv, struct expr *theExpression);
intBool EnvSetSequenceOperatorRecognition(void *theEnv, int value);
intBool EnvGetSequenceOperatorRecognition(void *theEnv);

#endif
