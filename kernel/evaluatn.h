#ifndef VORTE_EVALUATN_H
#define VORTE_EVALUATN_H

/*
 * The evaluator: values, type descriptors and the table of them, evaluation
 * of expression nodes, reference installation (in line for the atoms and
 * multifields that procedure frames and bindings hold) and depth
 * propagation of values, the evaluation-error and halt-execution flags, and
 * calls of functions by name from a host program.
 */

#include "envrnmnt.h"
#include "symbol.h"
#include "multifld.h"

struct expr;
struct userData;
struct FunctionDefinition;
struct dependency;

struct dataObject
  {
   void *supplementalInfo;
   unsigned short type;
   void *value;
   long begin;
   long end;
   struct dataObject *next;
  };

typedef struct dataObject DATA_OBJECT;
typedef struct dataObject *DATA_OBJECT_PTR;
/* The argument type of external functions that fill in a value record. */
typedef struct dataObject *DATA_OBJECT_PTR_ARG;

/*
 * The type descriptor of one type code. The kernel reaches every value that
 * is not an atom or a multifield (facts, instances, calls of constructs)
 * only through the descriptor installed for its type:
 * - shortPrintFunction and longPrintFunction print the value; the long form
 *   is what PrintAtom writes and, with the address settings of
 *   PrintUtilityData off, what DataObjectToString answers;
 * - propagateDepth (environment, value) lowers the depth of the value to
 *   the current EvaluationDepth when it is greater, so that a value handed
 *   back from a nested evaluation outlives it (PropagateReturnAtom);
 * - incrementBusyCount and decrementBusyCount are what AtomInstall and
 *   AtomDeinstall call.
 * Comparison is by identity (the same value pointer) for every such type.
 */
struct entityRecord
  {
   const char *name;
   unsigned int type : 13;
   unsigned int copyToEvaluate : 1;
   unsigned int bitMap : 1;
   unsigned int addsToRuleComplexity : 1;
   void (*shortPrintFunction)(void *, const char *, void *);
   void (*longPrintFunction)(void *, const char *, void *);
   intBool (*deleteFunction)(void *, void *);
   intBool (*evaluateFunction)(void *, void *, DATA_OBJECT *);
   void *(*getNextFunction)(void *, void *);
   void (*decrementBusyCount)(void *, void *);
   void (*incrementBusyCount)(void *, void *);
   void (*propagateDepth)(void *, void *);
   void (*markNeeded)(void *, void *);
   void (*install)(void *, void *);
   void (*deinstall)(void *, void *);
   struct userData *usrData;
  };

typedef struct entityRecord ENTITY_RECORD;
typedef struct entityRecord *ENTITY_RECORD_PTR;

struct patternEntityRecord
  {
   struct entityRecord base;
   void (*decrementBasisCount)(void *, void *);
   void (*incrementBasisCount)(void *, void *);
   void (*matchFunction)(void *, void *);
   intBool (*synchronized)(void *, void *);
  };

typedef struct patternEntityRecord PTRN_ENTITY_RECORD;
typedef struct patternEntityRecord *PTRN_ENTITY_RECORD_PTR;

/* The head of every fact and instance that patterns match. */
struct patternEntity
  {
   struct patternEntityRecord *theInfo;
   struct dependency *dependents;
   int busyCount;
   unsigned int timeTag;
  };

typedef struct patternEntity PATTERN_ENTITY;

/*
 * What the kernel needs of facts beyond their entity record (FACT_ADDRESS):
 * the dummy fact (the fact address derived where a value needs one without
 * a fact), the fact of an index (none when no fact has it) and the hash of
 * a fact. The fact manager registers them at set-up with SetFactServices;
 * until then no fact exists: every index finds none.
 */
struct factServices
  {
   void *dummyFact;
   void *(*findIndexedFact)(void *theEnv, long factIndex);
   unsigned long (*hashFact)(void *theEnv, void *theFact);
  };

struct evaluationData
  {
   struct expr *EvaluatingExpression;
   int EvaluationError;
   int HaltExecution;
   int EvaluationDepth;
   struct entityRecord *PrimitiveTable[MAXIMUM_PRIMITIVES];
   struct factServices FactServices;
  };

inline struct evaluationData *EvaluationData(void *theEnv)
  { return (struct evaluationData *) GetEnvironmentData(theEnv, EVALUATION_DATA); }

/* Value access. */
#define GetType(target)         ((target).type)
#define GetpType(target)        ((target)->type)
#define SetType(target, val)    ((target).type = (unsigned short) (val))
#define SetpType(target, val)   ((target)->type = (unsigned short) (val))
#define GetValue(target)        ((target).value)
#define GetpValue(target)       ((target)->value)
#define SetValue(target, val)   ((target).value = (void *) (val))
#define SetpValue(target, val)  ((target)->value = (void *) (val))
#define GetDOBegin(target)      ((target).begin + 1)
#define GetDOEnd(target)        ((target).end + 1)
#define GetpDOBegin(target)     ((target)->begin + 1)
#define GetpDOEnd(target)       ((target)->end + 1)
#define SetDOBegin(target, val) ((target).begin = (long) ((val) - 1))
#define SetDOEnd(target, val)   ((target).end = (long) ((val) - 1))
#define SetpDOBegin(target, val) ((target)->begin = (long) ((val) - 1))
#define SetpDOEnd(target, val)  ((target)->end = (long) ((val) - 1))
#define GetDOLength(target)     (((target).end - (target).begin) + 1)
#define GetpDOLength(target)    (((target)->end - (target)->begin) + 1)
#define DOToString(target)      (((struct symbolHashNode *) ((target).value))->contents)
#define DOPToString(target)     (((struct symbolHashNode *) ((target)->value))->contents)
#define DOToDouble(target)      (((struct floatHashNode *) ((target).value))->contents)
#define DOPToDouble(target)     (((struct floatHashNode *) ((target)->value))->contents)
#define DOToLong(target)        (((struct integerHashNode *) ((target).value))->contents)
#define DOPToLong(target)       (((struct integerHashNode *) ((target)->value))->contents)
#define DOToInteger(target)     ((int) (((struct integerHashNode *) ((target).value))->contents))
#define DOPToInteger(target)    ((int) (((struct integerHashNode *) ((target)->value))->contents))
#define DOToPointer(target)     ((target).value)
#define DOPToPointer(target)    ((target)->value)

/*
 * Value setters: every function that fills in a value record sets its type
 * and value through these, so that a result is never half set.
 */
inline void SetResult(DATA_OBJECT *result, unsigned short type, void *value)
  {
   result->type = type;
   result->value = value;
  }

inline void SetResultFalse(void *theEnv, DATA_OBJECT *result)
  { SetResult(result, SYMBOL, EnvFalseSymbol(theEnv)); }

inline void SetResultTrue(void *theEnv, DATA_OBJECT *result)
  { SetResult(result, SYMBOL, EnvTrueSymbol(theEnv)); }

inline void SetResultBoolean(void *theEnv, DATA_OBJECT *result, intBool value)
  { SetResult(result, SYMBOL, value ? EnvTrueSymbol(theEnv) : EnvFalseSymbol(theEnv)); }

inline void SetResultInteger(void *theEnv, DATA_OBJECT *result, vorteInteger number)
  { SetResult(result, INTEGER, EnvAddLong(theEnv, number)); }

inline void SetResultFloat(void *theEnv, DATA_OBJECT *result, double number)
  { SetResult(result, FLOAT, EnvAddDouble(theEnv, number)); }

inline void SetResultSymbol(void *theEnv, DATA_OBJECT *result, const char *text)
  { SetResult(result, SYMBOL, EnvAddSymbol(theEnv, text)); }

inline void SetResultString(void *theEnv, DATA_OBJECT *result, const char *text)
  { SetResult(result, STRING, EnvAddSymbol(theEnv, text)); }

/* A multifield result: the fields begin to end (0-based) of the segment. */
inline void SetResultMultifield(DATA_OBJECT *result, void *theSegment, long begin, long end)
  {
   SetResult(result, MULTIFIELD, theSegment);
   result->begin = begin;
   result->end = end;
  }

/* Type tests of the atom kinds. */
inline bool IsLexemeType(int type)
  { return (type == SYMBOL) || (type == STRING); }

inline bool IsNumericType(int type)
  { return (type == INTEGER) || (type == FLOAT); }

/* The types whose values are atoms of the hash tables: numbers, symbols,
   strings and instance names. */
inline bool IsAtomType(int type)
  { return IsNumericType(type) || IsLexemeType(type) || (type == INSTANCE_NAME); }

/* The types of variables in tokens, parse nodes and expressions: ?x and
   $?x. */
inline bool IsVariableType(int type)
  { return (type == SINGLE_VARIABLE) || (type == MULTI_VARIABLE); }

void InitializeEvaluationData(void *theEnv);
int EvaluateExpression(void *theEnv, struct expr *problem, DATA_OBJECT_PTR returnValue);
void SetEvaluationError(void *theEnv, intBool value);
int GetEvaluationError(void *theEnv);
void SetHaltExecution(void *theEnv, int value);
int GetHaltExecution(void *theEnv);
void InstallPrimitive(void *theEnv, struct entityRecord *thePrimitive, int whichPosition);
/* The descriptor of a type code; none when no module installed one. */
struct entityRecord *GetPrimitive(void *theEnv, int type);
void SetFactServices(void *theEnv, const struct factServices *services);
void AtomInstall(void *theEnv, int type, void *vPtr);
void AtomDeinstall(void *theEnv, int type, void *vPtr);

namespace evaluation_detail
  {
   /* A count falls in line unless the atom becomes garbage with it (it is
      then put on its ephemeral list, unless it is there already) or the
      count is already wrong (a system error). */
   template <typename Node>
   inline bool CountFallsInLine(Node *node)
     {
      if ((node->count > 1) || ((node->count == 1) && node->markedEphemeral))
        {
         node->count--;
         return true;
        }
      return false;
     }
  }

/* Procedure frames, bindings and results install and deinstall values all
   the time, mostly symbols, strings, instance names, floats and integers:
   their counts change in line, and the other types and the counts that
   need more take the full road. */
inline void ValueInstall(void *theEnv, DATA_OBJECT *vPtr)
  {
   switch (vPtr->type)
     {
      case SYMBOL:
      case STRING:
      case INSTANCE_NAME:
      case GBL_VARIABLE:
        ((struct symbolHashNode *) vPtr->value)->count++;
        return;
      case FLOAT:
        ((struct floatHashNode *) vPtr->value)->count++;
        return;
      case INTEGER:
        ((struct integerHashNode *) vPtr->value)->count++;
        return;
      case MULTIFIELD:
        MultifieldInstall(theEnv, (struct multifield *) vPtr->value);
        return;
      default:
        AtomInstall(theEnv, vPtr->type, vPtr->value);
     }
  }

inline void ValueDeinstall(void *theEnv, DATA_OBJECT *vPtr)
  {
   using evaluation_detail::CountFallsInLine;
   switch (vPtr->type)
     {
      case SYMBOL:
      case STRING:
      case INSTANCE_NAME:
      case GBL_VARIABLE:
        if (CountFallsInLine((struct symbolHashNode *) vPtr->value)) return;
        break;
      case FLOAT:
        if (CountFallsInLine((struct floatHashNode *) vPtr->value)) return;
        break;
      case INTEGER:
        if (CountFallsInLine((struct integerHashNode *) vPtr->value)) return;
        break;
      case MULTIFIELD:
        MultifieldDeinstall(theEnv, (struct multifield *) vPtr->value);
        return;
      default:
        break;
     }
   AtomDeinstall(theEnv, vPtr->type, vPtr->value);
  }

void ReturnValues(void *theEnv, DATA_OBJECT_PTR garbagePtr);
void PropagateReturnValue(void *theEnv, DATA_OBJECT *vPtr);
void PropagateReturnAtom(void *theEnv, int type, void *value);
void PrintDataObject(void *theEnv, const char *fileid, DATA_OBJECT_PTR argPtr);
void EnvSetMultifieldErrorValue(void *theEnv, DATA_OBJECT_PTR returnValue);
void CopyDataObject(void *theEnv, DATA_OBJECT *dst, DATA_OBJECT *src, int garbageMultifield);
void TransferDataObjectValues(DATA_OBJECT *dst, DATA_OBJECT *src);
intBool DOsEqual(DATA_OBJECT_PTR dobj1, DATA_OBJECT_PTR dobj2);
unsigned long GetAtomicHashValue(unsigned short type, void *value, int position);
intBool EvaluateAndStoreInDataObject(void *theEnv, int mfp, struct expr *theExp,
                                     DATA_OBJECT *val, int garbageSegment);
struct expr *ConvertValueToExpression(void *theEnv, DATA_OBJECT *theValue);
intBool GetFunctionReference(void *theEnv, const char *name, struct expr *theReference);
struct expr *FunctionReferenceExpression(void *theEnv, const char *name);
int EnvFunctionCall(void *theEnv, const char *name, const char *args, DATA_OBJECT *result);
int FunctionCall2(void *theEnv, struct expr *theReference, const char *args, DATA_OBJECT *result);

#endif
