#include "genrcexe.h"

#include "argacces.h"
#include "classcom.h"
#include "classini.h"
#include "constrct.h"
#include "exprnops.h"
#include "inscom.h"
#include "insfun.h"
#include "moduldef.h"
#include "prccode.h"
#include "prcdrfun.h"
#include "prntutil.h"
#include "proflfun.h"
#include "router.h"
#include "utility.h"

namespace
  {
   const char *const BEGIN_TRACE = ">>";
   const char *const END_TRACE = "<<";

   /* The module name and "::" before a name of the generic when it lives
      outside the current module. */
   void PrintTraceName(void *theEnv, DEFGENERIC *gfunc)
     {
      PrintGenericName(theEnv, WTRACE, gfunc);
      EnvPrintRouter(theEnv, WTRACE, " ");
     }

   void PrintTraceDepthAndArguments(void *theEnv)
     {
      EnvPrintRouter(theEnv, WTRACE, " ED:");
      PrintLongInteger(theEnv, WTRACE, (vorteInteger) EvaluationData(theEnv)->EvaluationDepth);
      PrintProcParamArray(theEnv, WTRACE);
     }

   /* "GNC >> foo  ED:1 (1 2)" for the executing generic. */
   void WatchGeneric(void *theEnv, const char *direction)
     {
      EnvPrintRouter(theEnv, WTRACE, "GNC ");
      EnvPrintRouter(theEnv, WTRACE, direction);
      EnvPrintRouter(theEnv, WTRACE, " ");
      PrintTraceName(theEnv, DefgenericData(theEnv)->ExecutingGeneric);
      PrintTraceDepthAndArguments(theEnv);
     }

   /* "MTH >> foo:#2  ED:1 (1 2)" for the executing method. */
   void WatchMethod(void *theEnv, const char *direction)
     {
      struct defgenericData *data = DefgenericData(theEnv);

      EnvPrintRouter(theEnv, WTRACE, "MTH ");
      EnvPrintRouter(theEnv, WTRACE, direction);
      EnvPrintRouter(theEnv, WTRACE, " ");
      PrintGenericName(theEnv, WTRACE, data->ExecutingGeneric);
      EnvPrintRouter(theEnv, WTRACE, ":#");
      if (data->ExecutingMethod->system) EnvPrintRouter(theEnv, WTRACE, "SYS");
      PrintLongInteger(theEnv, WTRACE, (vorteInteger) data->ExecutingMethod->index);
      EnvPrintRouter(theEnv, WTRACE, " ");
      PrintTraceDepthAndArguments(theEnv);
     }

   /* The class a restriction tests an argument by: that of the instance an
      instance name or address stands for, else the system class of the
      type; none after [GENRCEXE3], with the evaluation error set. */
   struct defclass *DetermineRestrictionClass(void *theEnv, DATA_OBJECT *value)
     {
      struct defclass *cls = nullptr;

      if (value->type == INSTANCE_NAME)
        {
         struct instance *ins = FindInstanceBySymbol(theEnv, (struct symbolHashNode *) value->value);
         if (ins != nullptr) cls = ins->cls;
        }
      else if (value->type == INSTANCE_ADDRESS)
        { cls = (struct defclass *) EnvGetInstanceClass(theEnv, value->value); }
      else if (value->type < PRIMITIVE_CLASSES)
        { cls = DefclassData(theEnv)->ClassOfType[value->type]; }

      if (cls == nullptr)
        {
         SetEvaluationError(theEnv, TRUE);
         PrintErrorID(theEnv, "GENRCEXE", 3, FALSE);
         EnvPrintRouter(theEnv, WERROR, "Unable to determine class of ");
         PrintDataObject(theEnv, WERROR, value);
         EnvPrintRouter(theEnv, WERROR, " in generic function ");
         EnvPrintRouter(theEnv, WERROR,
                        EnvGetDefgenericName(theEnv, DefgenericData(theEnv)->ExecutingGeneric));
         EnvPrintRouter(theEnv, WERROR, ".\n");
        }
      return cls;
     }

   /* An argument of class cls (of the value's type) passes the restriction
      class allowed through the class hierarchy; an instance address or name
      also passes the system class of its own type and INSTANCE, which an
      instance's user class does not inherit from. */
   intBool ClassPasses(void *theEnv, struct defclass *cls, struct defclass *allowed,
                       unsigned short type)
     {
      if ((cls == allowed) || HasSuperclass(cls, allowed)) return TRUE;

      struct defclass **classOfType = DefclassData(theEnv)->ClassOfType;
      VORTE_ASSERT(classOfType[INSTANCE_NAME]->directSuperclasses.classCount > 0);
      if (((type == INSTANCE_ADDRESS) || (type == INSTANCE_NAME)) &&
          ((allowed == classOfType[type]) ||
           (allowed == classOfType[INSTANCE_NAME]->directSuperclasses.classArray[0])))
        { return TRUE; }
      return FALSE;
     }

   intBool ArgumentPasses(void *theEnv, RESTRICTION *rptr, DATA_OBJECT *value)
     {
      if (rptr->tcnt != 0)
        {
         struct defclass *cls = DetermineRestrictionClass(theEnv, value);
         if (cls == nullptr) return FALSE;

         intBool passed = FALSE;
         for (unsigned k = 0; (k < rptr->tcnt) && (! passed); k++)
           { passed = ClassPasses(theEnv, cls, rptr->types[k], value->type); }
         if (! passed) return FALSE;
        }

      if (rptr->query == nullptr) return TRUE;

      /* Only the symbol FALSE refuses the argument: the evaluation error
         flag may be left over from another method's test of the same call
         (an instance name without an instance), and must not decide this
         method, whose other restrictions would pass it all the same. */
      struct defgenericData *data = DefgenericData(theEnv);
      DATA_OBJECT *oldArgument = data->QueryArgument;
      data->QueryArgument = value;
      DATA_OBJECT answer;
      EvaluateExpression(theEnv, rptr->query, &answer);
      data->QueryArgument = oldArgument;
      return ((answer.type == SYMBOL) && (answer.value == EnvFalseSymbol(theEnv))) ? FALSE : TRUE;
     }

   /* A system method calls its function with the frame's arguments; the
      node's own arguments are put back afterwards, since the function may
      call the same method again while it runs. Another method runs its body
      in the generic's module, timed on its own profile record. */
   void RunMethodBody(void *theEnv, DEFGENERIC *gfunc, DEFMETHOD *meth, DATA_OBJECT *result)
     {
      if (meth->system)
        {
         struct expr *savedArguments = meth->actions->argList;
         meth->actions->argList = GetProcParamExpressions(theEnv);
         EvaluateExpression(theEnv, meth->actions, result);
         meth->actions->argList = savedArguments;
         return;
        }

      struct profileFrameInfo profileFrame;
      StartProfile(theEnv, &profileFrame, &meth->usrData, ProfileData(theEnv)->ProfilingConstructs);
      EvaluateProcActions(theEnv, gfunc->header.whichModule->theModule, meth->actions,
                          meth->localVarCount, result, UnboundMethodErr);
      EndProfile(theEnv, &profileFrame);
     }

   /* Runs the executing method, which was found applicable with its busy
      count raised, and lowers the count again. */
   void RunExecutingMethod(void *theEnv, DATA_OBJECT *result)
     {
      struct defgenericData *data = DefgenericData(theEnv);
      DEFMETHOD *meth = data->ExecutingMethod;

      if (meth->trace) WatchMethod(theEnv, BEGIN_TRACE);
      RunMethodBody(theEnv, data->ExecutingGeneric, meth, result);
      VORTE_ASSERT(meth->busy > 0);
      meth->busy--;
      if (meth->trace) WatchMethod(theEnv, END_TRACE);
     }

   void ShadowedMethodsError(void *theEnv)
     {
      PrintErrorIDFormatted(theEnv, "GENRCEXE", 2, FALSE,
                            "Shadowed methods not applicable in current context.\n");
      SetEvaluationError(theEnv, TRUE);
     }

   /* The method a dispatch runs, or none after its error. */
   DEFMETHOD *ChooseMethod(void *theEnv, DEFGENERIC *gfunc, DEFMETHOD *previous, DEFMETHOD *specific)
     {
      if (specific == nullptr) return FindApplicableMethod(theEnv, gfunc, previous);

      if (IsMethodApplicable(theEnv, specific))
        {
         specific->busy++;
         return specific;
        }
      PrintErrorIDFormatted(theEnv, "GENRCEXE", 4, FALSE,
                            "Generic function %s method #%u is not applicable to the given "
                            "arguments.\n", EnvGetDefgenericName(theEnv, gfunc), specific->index);
      SetEvaluationError(theEnv, TRUE);
      return nullptr;
     }
  }

void GenericDispatch(void *theEnv, DEFGENERIC *gfunc, DEFMETHOD *previous, DEFMETHOD *specific,
                     struct expr *params, DATA_OBJECT *result)
  {
   struct defgenericData *data = DefgenericData(theEnv);
   struct evaluationData *evaluation = EvaluationData(theEnv);

   SetResultFalse(theEnv, result);
   SetEvaluationError(theEnv, FALSE);
   if (GetHaltExecution(theEnv)) return;

   int oldExecuting = ExecutingConstruct(theEnv);
   SetExecutingConstruct(theEnv, TRUE);
   DEFGENERIC *previousGeneric = data->ExecutingGeneric;
   DEFMETHOD *previousMethod = data->ExecutingMethod;
   evaluation->EvaluationDepth++;
   gfunc->busy++;
   data->CallsInProgress++;

   PushProcParameters(theEnv, params, CountArguments(params), EnvGetDefgenericName(theEnv, gfunc),
                      "generic function", UnboundMethodErr);
   if (GetEvaluationError(theEnv))
     {
      data->CallsInProgress--;
      gfunc->busy--;
      evaluation->EvaluationDepth--;
      PeriodicCleanup(theEnv, FALSE, TRUE);
      SetExecutingConstruct(theEnv, oldExecuting);
      return;
     }

   data->ExecutingGeneric = gfunc;
   data->ExecutingMethod = ChooseMethod(theEnv, gfunc, previous, specific);
   if (data->ExecutingMethod != nullptr)
     {
      if (gfunc->trace) WatchGeneric(theEnv, BEGIN_TRACE);
      RunExecutingMethod(theEnv, result);
      if (gfunc->trace) WatchGeneric(theEnv, END_TRACE);
     }
   else if (! GetEvaluationError(theEnv))
     {
      PrintErrorIDFormatted(theEnv, "GENRCEXE", 1, FALSE, "No applicable methods for %s.\n",
                            EnvGetDefgenericName(theEnv, gfunc));
      SetEvaluationError(theEnv, TRUE);
     }

   VORTE_ASSERT((gfunc->busy > 0) && (data->CallsInProgress > 0));
   data->CallsInProgress--;
   gfunc->busy--;
   ProceduralFunctionData(theEnv)->ReturnFlag = FALSE;
   PopProcParameters(theEnv);
   data->ExecutingGeneric = previousGeneric;
   data->ExecutingMethod = previousMethod;
   evaluation->EvaluationDepth--;
   PropagateReturnValue(theEnv, result);
   PeriodicCleanup(theEnv, FALSE, TRUE);
   SetExecutingConstruct(theEnv, oldExecuting);
  }

intBool IsMethodApplicable(void *theEnv, DEFMETHOD *meth)
  {
   struct proceduralPrimitiveData *ppd = ProceduralPrimitiveData(theEnv);
   struct defgenericData *data = DefgenericData(theEnv);
   int count = ppd->ParameterCount;

   if ((count < meth->minRestrictions) ||
       ((count > meth->minRestrictions) && (meth->maxRestrictions != -1)))
     { return FALSE; }

   DEFMETHOD *executing = data->ExecutingMethod;
   data->ExecutingMethod = nullptr;
   intBool applicable = TRUE;
   for (int i = 0, j = 0; (i < count) && applicable; i++)
     {
      applicable = ArgumentPasses(theEnv, &meth->restrictions[j], &ppd->ParameterValues[i]);
      if (j < meth->restrictionCount - 1) j++;
     }
   data->ExecutingMethod = executing;
   return applicable;
  }

DEFMETHOD *FindApplicableMethod(void *theEnv, DEFGENERIC *gfunc, DEFMETHOD *after)
  {
   unsigned start = (after != nullptr) ? (unsigned) (after - gfunc->methods) + 1 : 0;
   VORTE_ASSERT(start <= gfunc->mcnt);

   for (unsigned i = start; i < gfunc->mcnt; i++)
     {
      DEFMETHOD *meth = &gfunc->methods[i];
      meth->busy++;
      if (IsMethodApplicable(theEnv, meth)) return meth;
      meth->busy--;
     }
   return nullptr;
  }

void UnboundMethodErr(void *theEnv)
  {
   struct defgenericData *data = DefgenericData(theEnv);

   EnvPrintRouter(theEnv, WERROR, "generic function ");
   EnvPrintRouter(theEnv, WERROR, EnvGetDefgenericName(theEnv, data->ExecutingGeneric));
   if (data->ExecutingMethod != nullptr)
     {
      EnvPrintRouter(theEnv, WERROR, " method #");
      PrintLongInteger(theEnv, WERROR, (vorteInteger) data->ExecutingMethod->index);
     }
   EnvPrintRouter(theEnv, WERROR, ".\n");
  }

/* The next applicable method runs with the same arguments, in the same
   frame. At top level there is no method to pass on from. */
void CallNextMethod(void *theEnv, DATA_OBJECT_PTR result)
  {
   struct defgenericData *data = DefgenericData(theEnv);

   SetResultFalse(theEnv, result);
   if (GetHaltExecution(theEnv)) return;

   DEFMETHOD *oldMethod = data->ExecutingMethod;
   if (oldMethod == nullptr)
     {
      ShadowedMethodsError(theEnv);
      return;
     }

   DEFMETHOD *next = FindApplicableMethod(theEnv, data->ExecutingGeneric, oldMethod);
   if (next == nullptr)
     {
      ShadowedMethodsError(theEnv);
      return;
     }

   data->ExecutingMethod = next;
   RunExecutingMethod(theEnv, result);
   data->ExecutingMethod = oldMethod;
   ProceduralFunctionData(theEnv)->ReturnFlag = FALSE;
  }

void CallSpecificMethod(void *theEnv, DATA_OBJECT_PTR result)
  {
   DATA_OBJECT temp;

   SetResultFalse(theEnv, result);
   if (! EnvArgTypeCheck(theEnv, "call-specific-method", 1, SYMBOL, &temp)) return;
   DEFGENERIC *gfunc = CheckGenericExists(theEnv, "call-specific-method", DOToString(temp));
   if (gfunc == nullptr) return;
   if (! EnvArgTypeCheck(theEnv, "call-specific-method", 2, INTEGER, &temp)) return;
   int position = CheckMethodExists(theEnv, "call-specific-method", gfunc, (long) DOToLong(temp));
   if (position == -1) return;

   DEFMETHOD *meth = &gfunc->methods[position];
   meth->busy++;
   GenericDispatch(theEnv, gfunc, nullptr, meth, GetNextArgument(GetNextArgument(GetFirstArgument())),
                   result);
   meth->busy--;
  }

/* The next applicable methods after the executing one receive new
   arguments: the call's own. */
void OverrideNextMethod(void *theEnv, DATA_OBJECT_PTR result)
  {
   struct defgenericData *data = DefgenericData(theEnv);

   SetResultFalse(theEnv, result);
   if (GetHaltExecution(theEnv)) return;
   if (data->ExecutingMethod == nullptr)
     {
      ShadowedMethodsError(theEnv);
      return;
     }
   GenericDispatch(theEnv, data->ExecutingGeneric, data->ExecutingMethod, nullptr,
                   GetFirstArgument(), result);
  }

int NextMethodP(void *theEnv)
  {
   struct defgenericData *data = DefgenericData(theEnv);

   if (data->ExecutingMethod == nullptr) return FALSE;
   DEFMETHOD *next = FindApplicableMethod(theEnv, data->ExecutingGeneric, data->ExecutingMethod);
   if (next == nullptr) return FALSE;
   next->busy--;
   return TRUE;
  }

/* Only a method's query restriction has an argument under test; a call
   reached by name elsewhere (funcall) answers FALSE. */
void GetGenericCurrentArgument(void *theEnv, DATA_OBJECT_PTR result)
  {
   DATA_OBJECT *argument = DefgenericData(theEnv)->QueryArgument;
   if (argument == nullptr)
     {
      SetResultFalse(theEnv, result);
      return;
     }
   CopyValueRange(result, argument);
  }
