#include "dffnxexe.h"

#include "constrct.h"
#include "exprnops.h"
#include "moduldef.h"
#include "prccode.h"
#include "prcdrfun.h"
#include "prntutil.h"
#include "proflfun.h"
#include "router.h"
#include "utility.h"

namespace
  {
   const char *const BEGIN_TRACE = ">> ";
   const char *const END_TRACE = "<< ";

   /* The tail of the unbound-variable and halt messages of the procedure
      machinery for the running deffunction. */
   void UnboundDeffunctionErr(void *theEnv)
     {
      EnvPrintRouter(theEnv, WERROR, "deffunction ");
      EnvPrintRouter(theEnv, WERROR,
                     EnvGetDeffunctionName(theEnv, DeffunctionData(theEnv)->ExecutingDeffunction));
      EnvPrintRouter(theEnv, WERROR, ".\n");
     }

   /* "DFN >> name ED:depth (arguments)" for the running deffunction, its
      name qualified when it lives outside the current module. */
   void WatchDeffunction(void *theEnv, const char *direction)
     {
      DEFFUNCTION *dptr = DeffunctionData(theEnv)->ExecutingDeffunction;
      struct defmodule *theModule = dptr->header.whichModule->theModule;

      EnvPrintRouter(theEnv, WTRACE, "DFN ");
      EnvPrintRouter(theEnv, WTRACE, direction);
      if (theModule != EnvGetCurrentModule(theEnv))
        {
         EnvPrintRouter(theEnv, WTRACE, EnvGetDefmoduleName(theEnv, theModule));
         EnvPrintRouter(theEnv, WTRACE, "::");
        }
      EnvPrintRouter(theEnv, WTRACE, EnvGetDeffunctionName(theEnv, dptr));
      EnvPrintRouter(theEnv, WTRACE, " ED:");
      PrintLongInteger(theEnv, WTRACE, (vorteInteger) EvaluationData(theEnv)->EvaluationDepth);
      PrintProcParamArray(theEnv, WTRACE);
     }

   /* Runs the body of a deffunction whose argument frame is in place. */
   void RunDeffunctionBody(void *theEnv, DEFFUNCTION *dptr, DATA_OBJECT *result)
     {
      if (dptr->trace) WatchDeffunction(theEnv, BEGIN_TRACE);

      struct profileFrameInfo profileFrame;
      StartProfile(theEnv, &profileFrame, &dptr->header.usrData, ProfileData(theEnv)->ProfilingConstructs);
      EvaluateProcActions(theEnv, dptr->header.whichModule->theModule, dptr->code,
                          dptr->numberOfLocalVars, result, UnboundDeffunctionErr);
      EndProfile(theEnv, &profileFrame);

      if (dptr->trace) WatchDeffunction(theEnv, END_TRACE);
      ProceduralFunctionData(theEnv)->ReturnFlag = FALSE;
     }
  }

/* The argument count is checked again here although the call parser checks
   it: a call compiled before its deffunction was redefined with other
   parameters, or made by a host program, would otherwise read parameters
   that were never pushed. The evaluation depth is raised before the
   arguments are evaluated, so that the argument values are made at the
   call's own depth; the frame installs them, so that they stay valid while
   the body runs even when they are storage of something the body changes
   or deletes (an instance's slot value). The arguments
   belong to the caller's body: the deffunction becomes the executing one
   (named by the unbound-variable and halt messages) only once its frame is
   in place, while its executing count guards it against redefinition,
   deletion and clear from the start. */
void CallDeffunction(void *theEnv, DEFFUNCTION *dptr, struct expr *args, DATA_OBJECT *result)
  {
   struct deffunctionData *data = DeffunctionData(theEnv);
   struct evaluationData *evaluation = EvaluationData(theEnv);

   SetResultFalse(theEnv, result);
   SetEvaluationError(theEnv, FALSE);
   if (GetHaltExecution(theEnv)) return;

   int argumentCount = CountArguments(args);
   if (! CheckDeffunctionCall(theEnv, dptr, argumentCount))
     {
      SetEvaluationError(theEnv, TRUE);
      return;
     }

   int oldExecuting = ExecutingConstruct(theEnv);
   SetExecutingConstruct(theEnv, TRUE);
   evaluation->EvaluationDepth++;
   dptr->executing++;

   PushProcParameters(theEnv, args, argumentCount, EnvGetDeffunctionName(theEnv, dptr),
                      "deffunction", UnboundDeffunctionErr);
   if (GetEvaluationError(theEnv))
     {
      dptr->executing--;
      evaluation->EvaluationDepth--;
     }
   else
     {
      DEFFUNCTION *previouslyExecuting = data->ExecutingDeffunction;
      data->ExecutingDeffunction = dptr;
      RunDeffunctionBody(theEnv, dptr, result);
      /* Calls made by the body have put their own frames back. */
      VORTE_ASSERT((data->ExecutingDeffunction == dptr) && (dptr->executing > 0));
      dptr->executing--;
      PopProcParameters(theEnv);
      data->ExecutingDeffunction = previouslyExecuting;
      evaluation->EvaluationDepth--;
      PropagateReturnValue(theEnv, result);
     }

   PeriodicCleanup(theEnv, FALSE, TRUE);
   SetExecutingConstruct(theEnv, oldExecuting);
  }
