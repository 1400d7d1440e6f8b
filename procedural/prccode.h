#ifndef VORTE_PRCCODE_H
#define VORTE_PRCCODE_H

/*
 * The machinery shared by every procedure (deffunctions, methods, message
 * handlers, rule actions): parameter lists and bodies at parse time, with
 * each variable reference of a body rewritten into an index-based reference
 * (PROC_PARAM, PROC_WILD_PARAM, PROC_GET_BIND, PROC_BIND); at run time the
 * stack of argument frames, the local-variable array of the running body,
 * the wildcard parameter gathered into a multifield, and the evaluation of
 * the four reference kinds.
 */

#include <cstdint>

#include "envrnmnt.h"
#include "evaluatn.h"
#include "expressn.h"
#include "scanner.h"
#include "symbol.h"

struct defmodule;
struct multifield;

/*
 * PACKED_PROC_VAR: the value of a PROC_GET_BIND node, 32 bits: firstFlag
 * (bit 0, always 0), first (bits 1 to 15: 1-based index of the local),
 * secondFlag (bit 16: the name is the wildcard parameter's), second (bits
 * 17 to 31: 1-based position of the parameter of the same name, 0 when there
 * is none). It is built with shifts and masks, so its layout does not depend
 * on the compiler.
 */
typedef std::uint32_t PACKED_PROC_VAR;

#define PROC_VAR_FIELD_MASK 0x7FFFu

inline PACKED_PROC_VAR PackProcVar(unsigned first, intBool secondFlag, unsigned second)
  {
   return (PACKED_PROC_VAR) (((first & PROC_VAR_FIELD_MASK) << 1) |
                             ((secondFlag ? 1u : 0u) << 16) |
                             ((second & PROC_VAR_FIELD_MASK) << 17));
  }
inline unsigned ProcVarFirst(PACKED_PROC_VAR var) { return (var >> 1) & PROC_VAR_FIELD_MASK; }
inline intBool ProcVarSecondFlag(PACKED_PROC_VAR var) { return ((var >> 16) & 1u) ? TRUE : FALSE; }
inline unsigned ProcVarSecond(PACKED_PROC_VAR var) { return (var >> 17) & PROC_VAR_FIELD_MASK; }

/*
 * The value of each of the four reference kinds is a 4-byte bit-map atom
 * holding a 32-bit number, least significant byte first, so that images and
 * generated code carry the same bytes on every host.
 */
void *ProcIndexBitMap(void *theEnv, std::uint32_t number);
std::uint32_t ProcBitMapNumber(void *bitMapAtom);
/* What a procedure's frame holds: count parameters, then the wildcard
   parameter when it takes one, and localCount locals; with
   handlerInstance, the active instance of a message handler, and with
   joinBinds, the binds of the match of the join network that the code
   runs for (a join's test, a rule's actions). */
struct procFrameShape
  {
   int count;
   bool wildcard;
   int localCount;
   bool handlerInstance;
   bool joinBinds;
  };
/* Whether every reference in code, a body, query, test or rule's actions
   read from a binary image, reads a part of the frame it runs in: each
   parameter or local reference holds a number record naming one of its
   parameters, its wildcard (number count + 1) or one of its locals, each
   slot access of the active instance has a handler's instance, each fetch
   of the join network has binds, and no code fetches what a pattern
   network matches (which only pattern networks evaluate). Each reads what
   it names unchecked. */
intBool ProcReferencesFit(const struct expr *code, const struct procFrameShape &frame);
/* The same for one node of such code, without its arguments. */
bool ProcReferenceFits(const struct expr *node, const struct procFrameShape &frame);
/* The frame of code that a command or a reset evaluates, outside any
   procedure, handler or network: nothing of it may be read. */
inline struct procFrameShape NoFrame()
  { return { 0, false, 0, false, false }; }

/* Copies a value's type, atom and range, and leaves the supplemental
   information and the link alone: locals and command-level bindings keep
   their own data there. */
inline void CopyValueRange(DATA_OBJECT *dst, const DATA_OBJECT *src)
  {
   dst->type = src->type;
   dst->value = src->value;
   dst->begin = src->begin;
   dst->end = src->end;
  }

/* One saved argument frame: the caller's frame while a procedure runs. */
struct ProcParamStack
  {
   DATA_OBJECT *ParamArray;
   struct expr *ParamExpressions;
   int ParamArraySize;
   /* The caller's wildcard multifield and the parameter position it was
      built from travel together: handlers and methods that share one frame
      (call-next-handler, call-next-method) start their wildcards at
      different positions, so a wildcard given back without its position
      would be taken for another procedure's. */
   DATA_OBJECT *WildcardValue;
   int WildcardStartIndex;
   void (*UnboundErrFunc)(void *);
   struct ProcParamStack *nxt;
  };

typedef struct ProcParamStack PROC_PARAM_STACK;

/*
 * Procedure calls nest at most this deep (a call whose arguments are being
 * evaluated counts, and so do eval, build and batch*); a deeper call is
 * refused with an error instead of overflowing the native stack. One level
 * of a body that nests while, loop-for-count, switch, progn$, if and progn
 * takes about 7.5 KB of stack in the checking build (the sanitizers pad
 * every frame) and 3 KB in the optimised build: 600 such levels fill some
 * 4.5 MB of an 8 MB stack in the checking build, which leaves no room for
 * a higher limit there.
 */
#define MAXIMUM_PROCEDURE_DEPTH 600

struct proceduralPrimitiveData
  {
   struct multifield *MissingArgumentValue;
   DATA_OBJECT *ParameterValues;
   int ParameterCount;
   struct expr *ActiveProcedureActions;
   struct expr *ParamExpressions;
   struct ProcParamStack *ParamStack;
   DATA_OBJECT *WildcardValue;
   DATA_OBJECT *LocalVarArray;
   void (*UnboundErrFunc)(void *);
   ENTITY_RECORD ProcParameterInfo;
   ENTITY_RECORD ProcWildInfo;
   ENTITY_RECORD ProcGetInfo;
   ENTITY_RECORD ProcBindInfo;
   int WildcardStartIndex;
   /* Procedure calls under way: frames pushed plus calls whose arguments
      are being evaluated. */
   int ProcedureDepth;
  };

inline struct proceduralPrimitiveData *ProceduralPrimitiveData(void *theEnv)
  { return (struct proceduralPrimitiveData *) GetEnvironmentData(theEnv, PROCEDURAL_PRIMITIVE_DATA); }

/* Callback types. A variable hook answers 1 when it took care of the node,
   0 to leave it, -1 on error; a bind hook answers 1 when the bind is its
   business, 0 to leave it, -1 on error; a name check answers TRUE to
   reject a parameter name (it prints its own message). */
typedef int (*ProcVariableFunction)(void *, struct expr *, void *);
typedef int (*ProcBindFunction)(void *, struct expr *, void *);
typedef int (*ProcParameterCheckFunction)(void *, const char *);

void InstallProcedurePrimitives(void *theEnv);

/* Parse time. */
struct expr *ParseProcParameters(void *theEnv, const char *readSource, struct token *tkn,
                                 struct expr *parameterList, SYMBOL_HN **wildcard,
                                 int *min, int *max, int *error,
                                 ProcParameterCheckFunction checkfunc);
/* The parameter-list errors that every parser of parameters shares:
   [PRCCODE7] a name given twice, [PRCCODE8] a parameter after the
   wildcard. */
void DuplicateParameterError(void *theEnv);
void ParameterAfterWildcardError(void *theEnv);
struct expr *ParseProcActions(void *theEnv, const char *bodytype, const char *readSource,
                              struct token *tkn, struct expr *params, SYMBOL_HN *wildcard,
                              ProcVariableFunction altvarfunc, ProcBindFunction altbindfunc,
                              int *lvarcnt, void *userBuffer);
int ReplaceProcVars(void *theEnv, const char *bodytype, struct expr *actions,
                    struct expr *parameterList, SYMBOL_HN *wildcard,
                    ProcVariableFunction altvarfunc, void *specdata);
intBool ReplaceProcBinds(void *theEnv, struct expr *actions, ProcBindFunction altbindfunc,
                         void *userBuffer);
struct expr *CompactActions(void *theEnv, struct expr *actions);
int FindProcParameter(SYMBOL_HN *name, struct expr *parameterList, SYMBOL_HN *wildcard);
struct expr *GenProcWildcardReference(void *theEnv, int theIndex);
/* TRUE when the node is a call of the external function of that name. */
intBool IsCallOfFunction(void *theEnv, struct expr *theExp, const char *functionName);

/* Run time. Text handed to the interpreter at run time (eval, build,
   batch*) may hand itself over again: each such call counts as one
   procedure call while it runs, through EnterProcedureCall (FALSE after
   [PRCCODE9], which names the call by its kind and name) and
   LeaveProcedureCall, so that it meets the same limit. */
intBool EnterProcedureCall(void *theEnv, const char *pname, const char *bodytype);
void LeaveProcedureCall(void *theEnv);

/* The parameter list of a push holds numberOfParameters expressions. */
void PushProcParameters(void *theEnv, struct expr *parameterList, int numberOfParameters,
                        const char *pname, const char *bodytype,
                        void (*UnboundErrFunc)(void *));
void PopProcParameters(void *theEnv);
struct expr *GetProcParamExpressions(void *theEnv);
void EvaluateProcActions(void *theEnv, struct defmodule *theModule, struct expr *actions,
                         int lvarcnt, DATA_OBJECT *result, void (*crtproc)(void *));
void PrintProcParamArray(void *theEnv, const char *logName);
void GrabProcWildargs(void *theEnv, DATA_OBJECT *result, int theIndex);

#endif
