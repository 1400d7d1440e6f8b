/*
 * Turns expression nodes into values and looks after those values: their use counts, depth,
 * printing, copying, comparison and hashing. EvaluateExpression picks the way by node type:
 * constants are copied, function calls go through the registered function's return letter,
 * variables are looked up, and other types use the descriptor installed for them in the primitive
 * table. FunctionCall2 sits on top and calls a function with arguments given as text. The
 * evaluation record of the environment carries the shared state, namely the expression being
 * evaluated, the depth and the error and halt flags. InitializeEvaluationData must run first, and
 * a descriptor must be installed before a node of its type is evaluated.
 */
#include "evaluatn.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "commline.h"
#include "expressn.h"
#include "exprnops.h"
#include "exprnpsr.h"
#include "extnfunc.h"
#include "memalloc.h"
#include "multifld.h"
#include "prcdrfun.h"
#include "prntutil.h"
#include "proflfun.h"
#include "router.h"
#include "symbol.h"
#include "utility.h"

namespace
  {
   /* Calls a registered function through the implementation type of its
      return letter (see extnfunc.h). */
   template <typename Result, typename... Args>
   Result CallRegisteredFunction(void *theEnv, struct FunctionDefinition *fd, Args... args)
     {
      // The stored pointer has one general type, so Result and Args must match what the function
      // was registered with; nothing here can check that. The return letter is what callers go by.
      return CallEnvironmentAware(theEnv, fd->environmentAware,
                                  (Result (*)(void *, Args...)) fd->functionPointer, args...);
     }

   /* A malformed registration or type table cannot be recovered from. */
   void FatalEvaluationError(void *theEnv, int errorID, DATA_OBJECT_PTR returnValue)
     {
      // The result is set even after the exit request, so that a caller which gets control back
      // finds a valid value.
      SystemError(theEnv, "EVALUATN", errorID);
      EnvExitRouter(theEnv, EXIT_FAILURE);
      SetResultFalse(theEnv, returnValue);
     }

   /* Calls the function of a FUNCTION_CALL node and builds the result from
      what its return letter says it returns. */
   void CallExternalFunction(void *theEnv, struct FunctionDefinition *fd, DATA_OBJECT_PTR returnValue)
     {
      switch (fd->returnValueType)
        {
         // For the five letters from here to 'x' the function returns a pointer that becomes the
         // value as it is; the letter alone decides the type it is labelled with.
         case 'a':
           SetResult(returnValue, EXTERNAL_ADDRESS, CallRegisteredFunction<void *>(theEnv, fd));
           break;
         case 'o':
           SetResult(returnValue, INSTANCE_NAME, CallRegisteredFunction<void *>(theEnv, fd));
           break;
         case 's':
           SetResult(returnValue, STRING, CallRegisteredFunction<void *>(theEnv, fd));
           break;
         case 'w':
           SetResult(returnValue, SYMBOL, CallRegisteredFunction<void *>(theEnv, fd));
           break;
         case 'x':
           SetResult(returnValue, INSTANCE_ADDRESS, CallRegisteredFunction<void *>(theEnv, fd));
           break;
         case 'b':
           SetResultBoolean(theEnv, returnValue, CallRegisteredFunction<int>(theEnv, fd));
           break;
         // A character comes back as an int and becomes a symbol of one character: 65 gives the
         // symbol A in ASCII.
         case 'c':
           {
            char text[2];
            text[0] = (char) CallRegisteredFunction<int>(theEnv, fd);
            text[1] = '\0';
            SetResult(returnValue, SYMBOL, EnvAddSymbol(theEnv, text));
            break;
           }
         // Both letters are called as returning double, so a function registered under 'f' must
         // not return a C float.
         case 'd':
         case 'f':
           SetResult(returnValue, FLOAT,
                     EnvAddDouble(theEnv, CallRegisteredFunction<double>(theEnv, fd)));
           break;
         case 'i':
         case 'l':
           SetResult(returnValue, INTEGER,
                     EnvAddLong(theEnv, (vorteInteger) CallRegisteredFunction<int>(theEnv, fd)));
           break;
         case 'j':
         case 'k':
         case 'm':
         case 'n':
         case 'u':
           /* A function that forgets to fill the value still leaves a
              valid one behind. */
           SetResultFalse(theEnv, returnValue);
           CallRegisteredFunction<void, DATA_OBJECT_PTR_ARG>(theEnv, fd, returnValue);
           break;
         // The value still points to a real symbol, so code that looks at it does not meet a null
         // pointer; the type RVOID is what says that there is no value.
         case 'v':
           CallRegisteredFunction<void>(theEnv, fd);
           SetResult(returnValue, RVOID, EnvFalseSymbol(theEnv));
           break;
         default:
           FatalEvaluationError(theEnv, 2, returnValue);
           break;
        }
     }

   // Saves the function context and the expression being evaluated, and restores both after the
   // call, because calls nest. For (+ 1 (* 2 3)) EvaluatingExpression moves from the + node to the
   // * node and back. While it is not null, DestroyEnvironment refuses and FunctionCall2 skips its
   // cleanup.
   void EvaluateFunctionCall(void *theEnv, struct expr *problem, DATA_OBJECT_PTR returnValue)
     {
      struct evaluationData *data = EvaluationData(theEnv);
      struct FunctionDefinition *fd = (struct FunctionDefinition *) problem->value;
      struct profileFrameInfo profileFrame;

      void *oldContext = SetEnvironmentFunctionContext(theEnv, fd->context);
      // The frame lives on this stack frame and has to be closed by EndProfile before the function
      // returns.
      StartProfile(theEnv, &profileFrame, &fd->usrData, ProfileData(theEnv)->ProfilingFunctions);
      struct expr *oldExpression = data->EvaluatingExpression;
      data->EvaluatingExpression = problem;

      CallExternalFunction(theEnv, fd, returnValue);

      EndProfile(theEnv, &profileFrame);
      SetEnvironmentFunctionContext(theEnv, oldContext);
      data->EvaluatingExpression = oldExpression;
     }

   // GetBoundVariable fills returnValue itself when the name is bound. Otherwise the result is
   // FALSE and the evaluation error is set, which also halts execution.
   void EvaluateVariable(void *theEnv, struct expr *problem, DATA_OBJECT_PTR returnValue)
     {
      struct symbolHashNode *name = (struct symbolHashNode *) problem->value;
      if (GetBoundVariable(theEnv, returnValue, name)) return;

      PrintErrorIDFormatted(theEnv, "EVALUATN", 1, FALSE,
                            "Variable %s is unbound\n", ValueToString(name));
      SetResultFalse(theEnv, returnValue);
      SetEvaluationError(theEnv, TRUE);
     }

   /* Any other node type is evaluated by the descriptor of its type. */
   void EvaluatePrimitive(void *theEnv, struct expr *problem, DATA_OBJECT_PTR returnValue)
     {
      struct entityRecord *record = GetPrimitive(theEnv, problem->type);
      if (record == nullptr)
        {
         FatalEvaluationError(theEnv, 3, returnValue);
         return;
        }
      // Such a type stands for itself, like the constants in EvaluateExpression: nothing is
      // called, so neither profiling nor EvaluatingExpression is touched.
      if (record->copyToEvaluate)
        {
         SetResult(returnValue, problem->type, problem->value);
         return;
        }
      if (record->evaluateFunction == nullptr)
        {
         FatalEvaluationError(theEnv, 4, returnValue);
         return;
        }

      // From here the steps mirror EvaluateFunctionCall, except that the function context stays as
      // it is.
      struct evaluationData *data = EvaluationData(theEnv);
      struct profileFrameInfo profileFrame;
      struct expr *oldExpression = data->EvaluatingExpression;
      data->EvaluatingExpression = problem;
      StartProfile(theEnv, &profileFrame, &record->usrData, ProfileData(theEnv)->ProfilingFunctions);
      (*record->evaluateFunction)(theEnv, problem->value, returnValue);
      EndProfile(theEnv, &profileFrame);
      data->EvaluatingExpression = oldExpression;
     }

   // The depth can only fall: at evaluation depth 3 an atom of depth 5 becomes 3, while one of
   // depth 1 keeps 1. The cast relies on the atom nodes sharing the leading fields of
   // genericHashNode.
   void LowerAtomDepth(void *theEnv, void *value)
     {
      struct genericHashNode *node = (struct genericHashNode *) value;
      int depth = EvaluationData(theEnv)->EvaluationDepth;
      if (node->depth > depth) node->depth = depth;
     }
  }

void InitializeEvaluationData(void *theEnv)
  {
   // The record arrives zeroed, which gives the starting state: an empty primitive table, depth 0,
   // no expression under evaluation and both flags FALSE.
   AllocateEnvironmentData(theEnv, EVALUATION_DATA, sizeof(struct evaluationData), nullptr);
  }

// Returns the evaluation error flag, not a success code. The flag is not cleared here, so an error
// raised earlier is still reported; a caller that wants to know about this evaluation alone must
// clear it first. The result is set to FALSE for a null expression.
int EvaluateExpression(void *theEnv, struct expr *problem, DATA_OBJECT_PTR returnValue)
  {
   if (problem == nullptr)
     {
      SetResultFalse(theEnv, returnValue);
      return EvaluationData(theEnv)->EvaluationError;
     }

   switch (problem->type)
     {
      case FLOAT:
      case INTEGER:
      case SYMBOL:
      case STRING:
      case EXTERNAL_ADDRESS:
      case INSTANCE_ADDRESS:
      case INSTANCE_NAME:
      /* A constant made from a value that was no value (funcall passes
         such arguments on) stands for itself as well. */
      case RVOID:
        SetResult(returnValue, problem->type, problem->value);
        break;

      // The node holds a whole DATA_OBJECT, because a segment alone would not tell which range of
      // it is meant. The segment is shared with the node and not copied.
      case MULTIFIELD:
        {
         DATA_OBJECT_PTR theValue = (DATA_OBJECT_PTR) problem->value;
         SetResult(returnValue, MULTIFIELD, theValue->value);
         returnValue->begin = theValue->begin;
         returnValue->end = theValue->end;
         break;
        }

      case FUNCTION_CALL:
        EvaluateFunctionCall(theEnv, problem, returnValue);
        break;

      case SINGLE_VARIABLE:
      case MULTI_VARIABLE:
        EvaluateVariable(theEnv, problem, returnValue);
        break;

      default:
        EvaluatePrimitive(theEnv, problem, returnValue);
        break;
     }

   // Brings the result down to the current depth, since it may have been made deeper inside the
   // evaluation that has just ended.
   PropagateReturnValue(theEnv, returnValue);
   return EvaluationData(theEnv)->EvaluationError;
  }

// Setting the error also halts execution, but clearing it leaves the halt flag alone; that one has
// to be reset through SetHaltExecution.
void SetEvaluationError(void *theEnv, intBool value)
  {
   EvaluationData(theEnv)->EvaluationError = value;
   if (value == TRUE) EvaluationData(theEnv)->HaltExecution = TRUE;
  }

int GetEvaluationError(void *theEnv)
  {
   return EvaluationData(theEnv)->EvaluationError;
  }

void SetHaltExecution(void *theEnv, int value)
  {
   EvaluationData(theEnv)->HaltExecution = value;
  }

int GetHaltExecution(void *theEnv)
  {
   return EvaluationData(theEnv)->HaltExecution;
  }

// A position can be filled once and is not replaced. The table keeps the pointer, so the
// descriptor must stay in existence as long as the environment uses it.
void InstallPrimitive(void *theEnv, struct entityRecord *thePrimitive, int whichPosition)
  {
   if ((whichPosition < 0) || (whichPosition >= MAXIMUM_PRIMITIVES) ||
       (EvaluationData(theEnv)->PrimitiveTable[whichPosition] != nullptr))
     {
      SystemError(theEnv, "EVALUATN", 5);
      EnvExitRouter(theEnv, EXIT_FAILURE);
      return;
     }

   EvaluationData(theEnv)->PrimitiveTable[whichPosition] = thePrimitive;
  }

// Null stands both for a type outside the table and for a position that was not filled, so callers
// need a single test.
struct entityRecord *GetPrimitive(void *theEnv, int type)
  {
   if ((type < 0) || (type >= MAXIMUM_PRIMITIVES)) return nullptr;
   return EvaluationData(theEnv)->PrimitiveTable[type];
  }

void SetFactServices(void *theEnv, const struct factServices *services)
  {
   // The structure is copied, so the caller's own may go away afterwards.
   EvaluationData(theEnv)->FactServices = *services;
  }

/* A variable node names its variable by a symbol that the node keeps, as a
   global's node does: an expression kept after the command that parsed it
   (a defglobal's initial value built at run time) must not lose the name. */
void AtomInstall(void *theEnv, int type, void *vPtr)
  {
   switch (type)
     {
      case SYMBOL:
      case STRING:
      case INSTANCE_NAME:
      case GBL_VARIABLE:
      case SINGLE_VARIABLE:
      case MULTI_VARIABLE:
        IncrementSymbolCount(vPtr);
        break;
      case FLOAT:
        IncrementFloatCount(vPtr);
        break;
      case INTEGER:
        IncrementIntegerCount(vPtr);
        break;
      case MULTIFIELD:
        MultifieldInstall(theEnv, (struct multifield *) vPtr);
        break;
      // An RVOID value is not counted, although CallExternalFunction puts a symbol in it;
      // AtomDeinstall skips it in the same way.
      case RVOID:
        break;
      default:
        {
         struct entityRecord *record = GetPrimitive(theEnv, type);
         // A type without a descriptor is passed over silently, and so is one that has neither the
         // bitmap flag nor a busy count function.
         if (record == nullptr) break;
         if (record->bitMap) IncrementBitMapCount(vPtr);
         else if (record->incrementBusyCount != nullptr) (*record->incrementBusyCount)(theEnv, vPtr);
         break;
        }
     }
  }

// The exact mirror of AtomInstall: each install needs one deinstall with the same type and
// pointer. A type added to one switch must be added to the other, or the counts drift apart.
void AtomDeinstall(void *theEnv, int type, void *vPtr)
  {
   switch (type)
     {
      case SYMBOL:
      case STRING:
      case INSTANCE_NAME:
      case GBL_VARIABLE:
      case SINGLE_VARIABLE:
      case MULTI_VARIABLE:
        DecrementSymbolCount(theEnv, (struct symbolHashNode *) vPtr);
        break;
      case FLOAT:
        DecrementFloatCount(theEnv, (struct floatHashNode *) vPtr);
        break;
      case INTEGER:
        DecrementIntegerCount(theEnv, (struct integerHashNode *) vPtr);
        break;
      case MULTIFIELD:
        MultifieldDeinstall(theEnv, (struct multifield *) vPtr);
        break;
      case RVOID:
        break;
      default:
        {
         struct entityRecord *record = GetPrimitive(theEnv, type);
         if (record == nullptr) break;
         if (record->bitMap) DecrementBitMapCount(theEnv, (struct bitMapHashNode *) vPtr);
         else if (record->decrementBusyCount != nullptr) (*record->decrementBusyCount)(theEnv, vPtr);
         break;
        }
     }
  }

// Each object on the list must have been installed and must come from the pooled allocator, as
// both are undone here. The next pointer is read first because the object is gone afterwards. A
// null list does nothing.
void ReturnValues(void *theEnv, DATA_OBJECT_PTR garbagePtr)
  {
   while (garbagePtr != nullptr)
     {
      DATA_OBJECT_PTR nextPtr = garbagePtr->next;
      ValueDeinstall(theEnv, garbagePtr);
      rtn_struct(theEnv, dataObject, garbagePtr);
      garbagePtr = nextPtr;
     }
  }

void PropagateReturnValue(void *theEnv, DATA_OBJECT *vPtr)
  {
   if (vPtr->type != MULTIFIELD)
     {
      PropagateReturnAtom(theEnv, vPtr->type, vPtr->value);
      return;
     }

   // The whole segment is handled, not just begin to end: with five fields and a range of 1 to 2,
   // all five atoms are lowered, since the segment holds on to every one of them.
   struct multifield *theSegment = (struct multifield *) vPtr->value;
   int depth = EvaluationData(theEnv)->EvaluationDepth;
   if (theSegment->depth > depth) theSegment->depth = (short) depth;

   for (long i = 0; i < theSegment->multifieldLength; i++)
     { PropagateReturnAtom(theEnv, theSegment->theFields[i].type, theSegment->theFields[i].value); }
  }

// Hashed atoms carry their depth in the node. Other types are left to the hook of their
// descriptor, and without a hook nothing happens.
void PropagateReturnAtom(void *theEnv, int type, void *value)
  {
   if (IsAtomType(type))
     {
      LowerAtomDepth(theEnv, value);
      return;
     }

   struct entityRecord *record = GetPrimitive(theEnv, type);
   if ((record != nullptr) && (record->propagateDepth != nullptr))
     { (*record->propagateDepth)(theEnv, value); }
  }

void PrintDataObject(void *theEnv, const char *fileid, DATA_OBJECT_PTR argPtr)
  {
   switch (argPtr->type)
     {
      case FLOAT:
      case INTEGER:
      case SYMBOL:
      case STRING:
      case INSTANCE_NAME:
      case EXTERNAL_ADDRESS:
      case FACT_ADDRESS:
      case INSTANCE_ADDRESS:
      case RVOID:
        PrintAtom(theEnv, fileid, argPtr->type, argPtr->value);
        return;
      case MULTIFIELD:
        PrintMultifield(theEnv, fileid, (struct multifield *) argPtr->value,
                        argPtr->begin, argPtr->end, TRUE);
        return;
      default:
        break;
     }

   // The long form is preferred and the short one is the fallback. With neither, a value of type
   // 77 would print as <UnknownPrintType77> and raise an evaluation error.
   struct entityRecord *record = GetPrimitive(theEnv, argPtr->type);
   if ((record != nullptr) && (record->longPrintFunction != nullptr))
     { (*record->longPrintFunction)(theEnv, fileid, argPtr->value); }
   else if ((record != nullptr) && (record->shortPrintFunction != nullptr))
     { (*record->shortPrintFunction)(theEnv, fileid, argPtr->value); }
   else
     {
      EnvPrintRouter(theEnv, fileid, "<UnknownPrintType");
      PrintLongInteger(theEnv, fileid, (vorteInteger) argPtr->type);
      EnvPrintRouter(theEnv, fileid, ">");
      SetEvaluationError(theEnv, TRUE);
     }
  }

// Gives an empty multifield: with begin 1 and end 0 the length end - begin + 1 is 0, and a loop
// from begin to end does not run.
void EnvSetMultifieldErrorValue(void *theEnv, DATA_OBJECT_PTR returnValue)
  {
   SetResult(returnValue, MULTIFIELD, EnvCreateMultifield(theEnv, 0L));
   returnValue->begin = 1;
   returnValue->end = 0;
  }

// For a single value just type and value are set, so begin and end of dst keep what they held. A
// multifield gets a segment of its own; unless garbageMultifield puts it on the multifield list,
// the caller has to release it.
void CopyDataObject(void *theEnv, DATA_OBJECT *dst, DATA_OBJECT *src, int garbageMultifield)
  {
   if (src->type != MULTIFIELD)
     {
      dst->type = src->type;
      dst->value = src->value;
      return;
     }

   DuplicateMultifield(theEnv, dst, src);
   if (garbageMultifield) AddToMultifieldList(theEnv, (struct multifield *) dst->value);
  }

// A shallow copy: both objects then refer to the same segment, and dst also takes over the next
// link of src, so it continues the same list.
void TransferDataObjectValues(DATA_OBJECT *dst, DATA_OBJECT *src)
  {
   dst->type = src->type;
   dst->value = src->value;
   dst->begin = src->begin;
   dst->end = src->end;
   dst->supplementalInfo = src->supplementalInfo;
   dst->next = src->next;
  }

// Comparing pointers is enough for single values because equal atoms share one hash node. The
// types must match first, so the integer 1 and the float 1.0 differ.
intBool DOsEqual(DATA_OBJECT_PTR dobj1, DATA_OBJECT_PTR dobj2)
  {
   if (dobj1->type != dobj2->type) return FALSE;
   if (dobj1->type == MULTIFIELD) return MultifieldDOsEqual(dobj1, dobj2);
   return (dobj1->value == dobj2->value);
  }

// Equal values at the same position give equal hashes, but the reverse does not hold, so a match
// still has to be compared. Addresses are hashed by pointer, which makes those hashes meaningless
// outside this process.
unsigned long GetAtomicHashValue(unsigned short type, void *value, int position)
  {
   unsigned long tvalue;

   switch (type)
     {
      case FLOAT:
        {
         // Copying the bytes reads the bit pattern without breaking the aliasing rules. For 0.1
         // the bits are 0x3FB999999999999A, of which the low word 0x9999999A is used.
         double number = ValueToDouble(value);
         std::uint64_t bits;
         std::memcpy(&bits, &number, sizeof(bits));
         tvalue = (unsigned long) (bits & 0xFFFFFFFFu);
         break;
        }
      case INTEGER:
        tvalue = (unsigned long) ValueToLong(value);
        break;
      case SYMBOL:
      case STRING:
      case INSTANCE_NAME:
        tvalue = ((struct symbolHashNode *) value)->bucket;
        break;
      case EXTERNAL_ADDRESS:
      case FACT_ADDRESS:
      case INSTANCE_ADDRESS:
        tvalue = (unsigned long) (std::uintptr_t) value;
        break;
      default:
        tvalue = type;
        break;
     }

   // Mixing in the position makes the order of fields count: a symbol in bucket 10 gives 290 at
   // position 0 and 300 at position 1. A negative position leaves the hash as it is.
   if (position >= 0) tvalue *= (unsigned long) (position + 29);
   return tvalue;
  }

// A single expression with mfp FALSE keeps its own type, so one constant 5 gives an INTEGER; with
// mfp TRUE, or with several expressions, the result is a multifield. No expression at all gives an
// empty multifield and TRUE.
intBool EvaluateAndStoreInDataObject(void *theEnv, int mfp, struct expr *theExp,
                                     DATA_OBJECT *val, int garbageSegment)
  {
   val->type = MULTIFIELD;
   val->begin = 0;
   val->end = -1;

   if (theExp == nullptr)
     {
      if (garbageSegment) val->value = EnvCreateMultifield(theEnv, 0L);
      else val->value = CreateMultifield2(theEnv, 0L);
      return TRUE;
     }

   if (mfp || (theExp->nextArg != nullptr)) StoreInMultifield(theEnv, val, theExp, garbageSegment);
   else EvaluateExpression(theEnv, theExp, val);

   // Inverts the sense of the flag: TRUE means success here. An error left over from before the
   // call also gives FALSE.
   return (GetEvaluationError(theEnv) ? FALSE : TRUE);
  }

/* An empty range becomes a call of create$ without arguments; without that
   function there is nothing to build it from and the answer is none. */
struct expr *ConvertValueToExpression(void *theEnv, DATA_OBJECT *theValue)
  {
   if (theValue->type != MULTIFIELD) return GenConstant(theEnv, theValue->type, theValue->value);

   struct multifield *theSegment = (struct multifield *) theValue->value;
   struct expr *head = nullptr;
   struct expr *last = nullptr;
   // Follows the range and not the segment: a range of 2 to 4 gives three constants chained
   // through nextArg, in field order.
   for (long i = theValue->begin; i <= theValue->end; i++)
     {
      struct expr *node = GenConstant(theEnv, theSegment->theFields[i].type,
                                      theSegment->theFields[i].value);
      if (last == nullptr) head = node;
      else last->nextArg = node;
      last = node;
     }

   if (head != nullptr) return head;

   struct FunctionDefinition *createFunction = FindFunction(theEnv, "create$");
   if (createFunction == nullptr) return nullptr;
   return GenConstant(theEnv, FUNCTION_CALL, createFunction);
  }

/* A deffunction first, then a generic function, then an external
   function. */
intBool GetFunctionReference(void *theEnv, const char *name, struct expr *theReference)
  {
   // Set before the search, so that a failed lookup leaves a defined, empty reference in place of
   // uninitialized fields.
   theReference->nextArg = nullptr;
   theReference->argList = nullptr;
   theReference->type = RVOID;
   theReference->value = nullptr;

   for (unsigned short callType : { PCALL, GCALL })
     {
      void *theTarget = LookupCallTarget(theEnv, callType, name);
      if (theTarget != nullptr)
        {
         theReference->type = callType;
         theReference->value = theTarget;
         return TRUE;
        }
     }

   struct FunctionDefinition *fptr = FindFunction(theEnv, name);
   if (fptr == nullptr) return FALSE;

   theReference->type = FUNCTION_CALL;
   theReference->value = fptr;
   return TRUE;
  }

// The reference filled in on the stack is copied into a node of its own, without arguments. Null
// means that the name is unknown.
struct expr *FunctionReferenceExpression(void *theEnv, const char *name)
  {
   struct expr theReference;
   if (! GetFunctionReference(theEnv, name, &theReference)) return nullptr;
   return GenConstant(theEnv, theReference.type, theReference.value);
  }

// TRUE reports a failure, the opposite of EvaluateAndStoreInDataObject. For an unknown name the
// result object is not touched.
int EnvFunctionCall(void *theEnv, const char *name, const char *args, DATA_OBJECT *result)
  {
   struct expr theReference;

   if (! GetFunctionReference(theEnv, name, &theReference))
     {
      PrintErrorIDFormatted(theEnv, "EVALUATN", 2, FALSE,
                            "No function, generic function or deffunction of name %s "
                            "exists for external call.\n", name);
      return TRUE;
     }

   return FunctionCall2(theEnv, &theReference, args, result);
  }

/* The parsed arguments are installed while the call runs, so that a
   collection made by the called function cannot take their atoms. */
int FunctionCall2(void *theEnv, struct expr *theReference, const char *args, DATA_OBJECT *result)
  {
   struct evaluationData *data = EvaluationData(theEnv);

   // Cleanup is left to the outermost call: at a greater depth, during a command or inside another
   // evaluation, values that are not installed may still be in use. It also comes before the
   // arguments are parsed, so it cannot take their atoms.
   if ((data->EvaluationDepth == 0) && (! CommandLineData(theEnv)->TopLevelCommandActive) &&
       (data->EvaluatingExpression == nullptr))
     { PeriodicCleanup(theEnv, TRUE, FALSE); }

   // A nested call must not cancel a halt that the evaluation around it has requested. The error
   // flag below is cleared at any depth.
   if (data->EvaluationDepth == 0) SetHaltExecution(theEnv, FALSE);
   data->EvaluationError = FALSE;
   // Set before parsing, so that a call with malformed arguments still leaves FALSE in the result.
   SetResultFalse(theEnv, result);

   int error = FALSE;
   struct expr *argexps = ParseConstantArguments(theEnv, args, &error);
   if (error) return TRUE;

   // The reference is borrowed: its argList is overwritten here and null afterwards, so it must
   // not own arguments of its own.
   theReference->argList = argexps;
   ExpressionInstall(theEnv, argexps);
   EvaluateExpression(theEnv, theReference, result);
   // The atoms are released before the nodes that name them are returned.
   ExpressionDeinstall(theEnv, argexps);
   ReturnExpression(theEnv, argexps);
   // The argument nodes are gone by now, and the caller may use the reference again.
   theReference->argList = nullptr;

   return data->EvaluationError;
  }
