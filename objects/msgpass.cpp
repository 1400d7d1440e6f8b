#include "msgpass.h"

#include <cstring>

#include "argacces.h"
#include "classcom.h"
#include "classfun.h"
#include "classini.h"
#include "constrct.h"
#include "exprnops.h"
#include "exprnpsr.h"
#include "extnfunc.h"
#include "insfun.h"
#include "memalloc.h"
#include "multifld.h"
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

   void ClearReturnFlag(void *theEnv)
     { ProceduralFunctionData(theEnv)->ReturnFlag = FALSE; }

   /* Runs the handler of the active link; the caller has made it active. */
   void RunHandler(void *theEnv, DATA_OBJECT *result)
     {
      HANDLER_LINK *link = MessageHandlerData(theEnv)->ActiveLink;
      HANDLER *theHandler = link->hnd;

      if (theHandler->trace) WatchHandler(theEnv, WTRACE, link, BEGIN_TRACE);
      if (CheckHandlerArgCount(theEnv))
        {
         struct profileFrameInfo profileFrame;
         StartProfile(theEnv, &profileFrame, &theHandler->usrData,
                      ProfileData(theEnv)->ProfilingConstructs);
         EvaluateProcActions(theEnv, theHandler->cls->header.whichModule->theModule,
                             theHandler->actions, theHandler->localVarCount, result,
                             UnboundHandlerErr);
         EndProfile(theEnv, &profileFrame);
        }
      if (theHandler->trace) WatchHandler(theEnv, WTRACE, link, END_TRACE);
     }

   /* Makes the next link active and runs it; FALSE when nothing more of
      the core is to run after it (the core is exhausted or execution
      halted). */
   intBool RunNextLink(void *theEnv, DATA_OBJECT *result)
     {
      struct messageHandlerData *data = MessageHandlerData(theEnv);
      data->ActiveLink = data->NextLink;
      data->NextLink = data->NextLink->nxt;
      RunHandler(theEnv, result);
      ClearReturnFlag(theEnv);
      return ((data->NextLink != nullptr) && (! GetHaltExecution(theEnv))) ? TRUE : FALSE;
     }

   intBool NextLinkIs(void *theEnv, unsigned mtype)
     {
      HANDLER_LINK *next = MessageHandlerData(theEnv)->NextLink;
      return ((next != nullptr) && (next->hnd->type == mtype)) ? TRUE : FALSE;
     }

   /* The befores, the first remaining primary and the afters, from the
      next link on. Befores and afters give no value. */
   void RunBeforePrimaryAfter(void *theEnv, DATA_OBJECT *result)
     {
      struct messageHandlerData *data = MessageHandlerData(theEnv);
      DATA_OBJECT scratch;

      while (NextLinkIs(theEnv, MBEFORE))
        {
         if (! RunNextLink(theEnv, &scratch)) return;
        }
      if (NextLinkIs(theEnv, MPRIMARY))
        {
         if (! RunNextLink(theEnv, result)) return;
         /* Shadowed primaries run only through call-next-handler. */
         while (NextLinkIs(theEnv, MPRIMARY)) data->NextLink = data->NextLink->nxt;
        }
      /* An after handler may replace what the primary's value holds (a
         put- handler answers the slot's own value): the value is kept
         from the garbage collection of the afters' evaluations. */
      ValueInstall(theEnv, result);
      while (NextLinkIs(theEnv, MAFTER))
        {
         if (! RunNextLink(theEnv, &scratch)) break;
        }
      ValueDeinstall(theEnv, result);
     }

   void CallHandlers(void *theEnv, DATA_OBJECT *result)
     {
      if (GetHaltExecution(theEnv)) return;

      struct messageHandlerData *data = MessageHandlerData(theEnv);
      HANDLER_LINK *oldActive = data->ActiveLink;
      HANDLER_LINK *oldNext = data->NextLink;
      RunBeforePrimaryAfter(theEnv, result);
      data->ActiveLink = oldActive;
      data->NextLink = oldNext;
     }

   /* Appends a link to its type's list, but puts an after handler's in
      front: afters run from the most general class to the most
      specific. */
   void AddLink(void *theEnv, HANDLER *theHandler, HANDLER_LINK **tops, HANDLER_LINK **bottoms)
     {
      HANDLER_LINK *link = get_struct(theEnv, messageHandlerLink);
      link->hnd = theHandler;
      theHandler->busy++;
      IncrementDefclassBusyCount(theEnv, theHandler->cls);

      unsigned mtype = theHandler->type;
      if (mtype == MAFTER)
        {
         link->nxt = tops[mtype];
         tops[mtype] = link;
         if (bottoms[mtype] == nullptr) bottoms[mtype] = link;
         return;
        }
      link->nxt = nullptr;
      if (tops[mtype] == nullptr) tops[mtype] = link;
      else bottoms[mtype]->nxt = link;
      bottoms[mtype] = link;
     }

   /* The class of the receiver; the receiver instance, when there is one,
      is held busy for the whole message. None after an error. */
   DEFCLASS *FindReceiverClass(void *theEnv, DATA_OBJECT *self, struct instance **ins)
     {
      *ins = nullptr;
      if (self->type == INSTANCE_ADDRESS)
        {
         struct instance *receiver = (struct instance *) self->value;
         if (receiver->garbage)
           {
            StaleInstanceAddress(theEnv, "send", 0);
            SetEvaluationError(theEnv, TRUE);
            return nullptr;
           }
         if (! DefclassInScope(theEnv, receiver->cls, nullptr))
           {
            NoInstanceError(theEnv, ValueToString(receiver->name), "send");
            return nullptr;
           }
         receiver->busy++;
         *ins = receiver;
         return receiver->cls;
        }

      if (self->type == INSTANCE_NAME)
        {
         struct instance *receiver = FindInstanceBySymbol(theEnv, (struct symbolHashNode *) self->value);
         if (receiver == nullptr)
           {
            PrintErrorIDFormatted(theEnv, "MSGPASS", 2, FALSE, "No such instance %s in function send.\n",
                                  ValueToString(self->value));
            SetEvaluationError(theEnv, TRUE);
            return nullptr;
           }
         /* Handlers always see an instance address as self. The frame holds
            its values installed, so the name gives way to the address. */
         ValueDeinstall(theEnv, self);
         SetResult(self, INSTANCE_ADDRESS, receiver);
         ValueInstall(theEnv, self);
         receiver->busy++;
         *ins = receiver;
         return receiver->cls;
        }

      DEFCLASS *cls = (self->type < PRIMITIVE_CLASSES) ? DefclassData(theEnv)->ClassOfType[self->type] : nullptr;
      if (cls == nullptr)
        {
         SystemError(theEnv, "MSGPASS", 1);
         EnvExitRouter(theEnv, 1);
         SetEvaluationError(theEnv, TRUE);
        }
      return cls;
     }

   /* Runs the core of the message whose frame is in place. */
   void RunCore(void *theEnv, DATA_OBJECT *result, HANDLER_LINK *core)
     {
      struct messageHandlerData *data = MessageHandlerData(theEnv);
      HANDLER_LINK *oldActive = data->ActiveLink;
      HANDLER_LINK *oldNext = data->NextLink;

      intBool around = (core->hnd->type == MAROUND) ? TRUE : FALSE;
      data->ActiveLink = around ? core : nullptr;
      data->NextLink = around ? core->nxt : core;
      if (data->WatchMessages) WatchMessage(theEnv, WTRACE, BEGIN_TRACE);
      if (around) RunHandler(theEnv, result);
      else CallHandlers(theEnv, result);
      if (data->WatchMessages) WatchMessage(theEnv, WTRACE, END_TRACE);

      data->ActiveLink = oldActive;
      data->NextLink = oldNext;
     }

   /* The slot of self that a compiled reference names; none after error
      MSGPASS 3 (or INSFUN 4 for a deleted self, with the function text
      given). The reference holds the class that defined the slot as the
      handler's class saw it: an instance of another class uses the slot
      only if it inherits that very slot. */
   INSTANCE_SLOT *ReferencedSlot(void *theEnv, void *theValue, const char *staleText,
                                 struct instance **ins)
     {
      HANDLER_SLOT_REFERENCE ref;
      std::memcpy(&ref, ValueToBitMap(theValue), sizeof(ref));
      DATA_OBJECT *self = GetNthMessageArgument(theEnv, 0);
      VORTE_ASSERT(self->type == INSTANCE_ADDRESS);
      *ins = (struct instance *) self->value;
      if ((*ins)->garbage)
        {
         StaleInstanceAddress(theEnv, staleText, 0);
         return nullptr;
        }

      DEFCLASS *cls = (*ins)->cls;
      DEFCLASS *refClass = DefclassData(theEnv)->ClassById[ref.classID];
      if (cls == refClass) return (*ins)->slotAddresses[cls->slotNameMap[ref.slotID] - 1];

      if (ref.slotID <= cls->maxSlotNameID)
        {
         unsigned position = cls->slotNameMap[ref.slotID];
         if ((position != 0) && (cls->instanceTemplate[position - 1]->cls == refClass))
           { return (*ins)->slotAddresses[position - 1]; }
        }
      EarlySlotBindError(theEnv, *ins, refClass, ref.slotID);
      return nullptr;
     }

   void SetSlotResult(DATA_OBJECT *result, INSTANCE_SLOT *sp)
     {
      SetResult(result, (unsigned short) sp->type, sp->value);
      if (sp->type == MULTIFIELD)
        {
         result->begin = 0;
         result->end = GetMFLength(sp->value) - 1;
        }
     }

   /* A failed slot function or reference gives FALSE and halts. */
   intBool FailSlotAccess(void *theEnv, DATA_OBJECT *result)
     {
      SetResultFalse(theEnv, result);
      SetEvaluationError(theEnv, TRUE);
      return FALSE;
     }

   /* The value to store from the value expressions of a write: without
      any, the marker that makes the slot take its default again. */
   intBool EvaluateSlotValue(void *theEnv, struct expr *valueExpressions, SLOT_DESC *sd,
                             DATA_OBJECT *value)
     {
      if (valueExpressions == nullptr)
        {
         SetResult(value, MULTIFIELD, ProceduralPrimitiveData(theEnv)->MissingArgumentValue);
         value->begin = 0;
         value->end = -1;
         return TRUE;
        }
      return EvaluateAndStoreInDataObject(theEnv, (int) sd->multiple, valueExpressions, value, TRUE);
     }

   /* The slot of self named by argument 1 of dynamic-get or dynamic-put;
      none after an error. */
   INSTANCE_SLOT *DynamicSlot(void *theEnv, const char *func, struct instance **ins)
     {
      if (! CheckCurrentMessage(theEnv, func, TRUE)) return nullptr;

      DATA_OBJECT slotName;
      EvaluateExpression(theEnv, GetFirstArgument(), &slotName);
      if (slotName.type != SYMBOL)
        {
         ExpectedTypeError1(theEnv, func, 1, "symbol");
         SetEvaluationError(theEnv, TRUE);
         return nullptr;
        }

      *ins = (struct instance *) GetNthMessageArgument(theEnv, 0)->value;
      INSTANCE_SLOT *sp = FindInstanceSlot(theEnv, *ins, (struct symbolHashNode *) slotName.value);
      if (sp == nullptr) SlotExistError(theEnv, ValueToString(slotName.value), func);
      return sp;
     }

   /* A slot that is not public is reached only by the handlers of the class
      that defines it. dynamic-put asks this after its access check, so a
      slot that may not be written is reported as such first. */
   intBool VisibleToRunningHandler(void *theEnv, INSTANCE_SLOT *sp)
     {
      DEFCLASS *handlerClass = MessageHandlerData(theEnv)->ActiveLink->hnd->cls;
      if (sp->desc->publicVisibility || (sp->desc->cls == handlerClass)) return TRUE;
      SlotVisibilityViolationError(theEnv, sp->desc, handlerClass);
      SetEvaluationError(theEnv, TRUE);
      return FALSE;
     }

   intBool WritableNow(SLOT_DESC *sd, struct instance *ins)
     {
      if (sd->initializeOnly) return ins->initializeInProgress ? TRUE : FALSE;
      return sd->noWrite ? FALSE : TRUE;
     }
  }

void EnvSend(void *theEnv, DATA_OBJECT *idata, const char *msg, const char *args,
             DATA_OBJECT *result)
  {
   CleanupAfterHostOperation(theEnv);
   SetEvaluationError(theEnv, FALSE);
   SetResultFalse(theEnv, result);

   struct symbolHashNode *msym = FindSymbolHN(theEnv, msg);
   if (msym == nullptr)
     {
      PrintNoHandlerError(theEnv, msg);
      SetEvaluationError(theEnv, TRUE);
      return;
     }

   /* A multifield receiver node refers to the host's value record, so that
      its range carries over. */
   struct expr *iexp = GenConstant(theEnv, idata->type,
                                   (idata->type == MULTIFIELD) ? (void *) idata : idata->value);
   int error;
   iexp->nextArg = ParseConstantArguments(theEnv, args, &error);
   if (error)
     {
      ReturnExpression(theEnv, iexp);
      SetEvaluationError(theEnv, TRUE);
      return;
     }
   PerformMessage(theEnv, result, iexp, msym);
   ReturnExpression(theEnv, iexp);
  }

/* The receiver expression is evaluated once, as the first message
   argument: the temporary node stands for it, followed by the message's
   own arguments. */
void SendCommand(void *theEnv, DATA_OBJECT_PTR_ARG result)
  {
   SetResultFalse(theEnv, result);
   DATA_OBJECT messageName;
   if (! EnvArgTypeCheck(theEnv, "send", 2, SYMBOL, &messageName)) return;

   struct expr *receiver = GetFirstArgument();
   struct expr args = { receiver->type, receiver->value, receiver->argList,
                        receiver->nextArg->nextArg };
   PerformMessage(theEnv, result, &args, (struct symbolHashNode *) messageName.value);
  }

void DirectMessage(void *theEnv, struct symbolHashNode *msg, struct instance *ins,
                   DATA_OBJECT *resultbuf, struct expr *remargs)
  {
   DATA_OBJECT scratch;
   struct expr args = { INSTANCE_ADDRESS, ins, nullptr, remargs };
   PerformMessage(theEnv, (resultbuf != nullptr) ? resultbuf : &scratch, &args, msg);
  }

void PerformMessage(void *theEnv, DATA_OBJECT *result, struct expr *args,
                    struct symbolHashNode *mname)
  {
   struct messageHandlerData *data = MessageHandlerData(theEnv);
   struct evaluationData *evaluation = EvaluationData(theEnv);

   SetResultFalse(theEnv, result);
   /* A message that halted execution keeps from running leaves the error
      that halted it pending: the caller must still see its failure. */
   if (GetHaltExecution(theEnv)) return;
   SetEvaluationError(theEnv, FALSE);

   int oldExecuting = ExecutingConstruct(theEnv);
   SetExecutingConstruct(theEnv, TRUE);
   struct symbolHashNode *oldName = data->ActiveMessageName;
   data->ActiveMessageName = mname;
   evaluation->EvaluationDepth++;

   PushProcParameters(theEnv, args, CountArguments(args), ValueToString(mname), "message",
                      UnboundHandlerErr);
   if (GetEvaluationError(theEnv))
     {
      evaluation->EvaluationDepth--;
      data->ActiveMessageName = oldName;
     }
   else
     {
      struct instance *ins;
      DEFCLASS *cls = FindReceiverClass(theEnv, GetNthMessageArgument(theEnv, 0), &ins);
      if (! GetEvaluationError(theEnv))
        {
         HANDLER_LINK *oldCore = data->CoreHead;
         data->CoreHead = FindApplicableHandlers(theEnv, cls, mname);
         if (data->CoreHead != nullptr)
           {
            RunCore(theEnv, result, data->CoreHead);
            DestroyHandlerLinks(theEnv, data->CoreHead);
           }
         data->CoreHead = oldCore;
        }
      ClearReturnFlag(theEnv);
      if (ins != nullptr)
        {
         VORTE_ASSERT(ins->busy > 0);
         ins->busy--;
        }
      PopProcParameters(theEnv);
      evaluation->EvaluationDepth--;
      data->ActiveMessageName = oldName;
      PropagateReturnValue(theEnv, result);
     }

   PeriodicCleanup(theEnv, FALSE, TRUE);
   SetExecutingConstruct(theEnv, oldExecuting);
   if (GetEvaluationError(theEnv)) SetResultFalse(theEnv, result);
  }

HANDLER_LINK *FindApplicableHandlers(void *theEnv, DEFCLASS *cls, struct symbolHashNode *mname)
  {
   HANDLER_LINK *tops[HANDLER_TYPE_COUNT] = { nullptr, nullptr, nullptr, nullptr };
   HANDLER_LINK *bottoms[HANDLER_TYPE_COUNT] = { nullptr, nullptr, nullptr, nullptr };

   for (unsigned i = 0; i < cls->allSuperclasses.classCount; i++)
     {
      DEFCLASS *superclass = cls->allSuperclasses.classArray[i];
      int start = FindHandlerNameGroup(superclass, mname);
      if (start == -1) continue;
      for (unsigned j = (unsigned) start; j < superclass->handlerCount; j++)
        {
         HANDLER *theHandler = &superclass->handlers[superclass->handlerOrderMap[j]];
         if (theHandler->name != mname) break;
         AddLink(theEnv, theHandler, tops, bottoms);
        }
     }

   if (tops[MPRIMARY] == nullptr)
     {
      PrintNoHandlerError(theEnv, ValueToString(mname));
      for (unsigned mtype = MAROUND; mtype <= MAFTER; mtype++) DestroyHandlerLinks(theEnv, tops[mtype]);
      SetEvaluationError(theEnv, TRUE);
      return nullptr;
     }

   HANDLER_LINK *core = nullptr;
   for (int mtype = MAFTER; mtype >= (int) MAROUND; mtype--)
     {
      if (tops[mtype] == nullptr) continue;
      bottoms[mtype]->nxt = core;
      core = tops[mtype];
     }
   return core;
  }

HANDLER_LINK *FindPreviewApplicableHandlers(void *theEnv, DEFCLASS *cls,
                                            struct symbolHashNode *mname)
  {
   return FindApplicableHandlers(theEnv, cls, mname);
  }

void DestroyHandlerLinks(void *theEnv, HANDLER_LINK *mhead)
  {
   while (mhead != nullptr)
     {
      HANDLER_LINK *next = mhead->nxt;
      VORTE_ASSERT(mhead->hnd->busy > 0);
      mhead->hnd->busy--;
      DecrementDefclassBusyCount(theEnv, mhead->hnd->cls);
      rtn_struct(theEnv, messageHandlerLink, mhead);
      mhead = next;
     }
  }

/* override-next-handler passes self unchanged in front of its own
   arguments, in a frame of their own; call-next-handler keeps the
   caller's frame. */
void CallNextHandler(void *theEnv, DATA_OBJECT_PTR_ARG result)
  {
   struct messageHandlerData *data = MessageHandlerData(theEnv);

   SetResultFalse(theEnv, result);
   if (GetHaltExecution(theEnv)) return;
   SetEvaluationError(theEnv, FALSE);
   if (! NextHandlerAvailable(theEnv))
     {
      PrintErrorIDFormatted(theEnv, "MSGPASS", 1, FALSE,
                            "Shadowed message-handlers not applicable in current context.\n");
      SetEvaluationError(theEnv, TRUE);
      return;
     }

   struct expr *call = EvaluationData(theEnv)->EvaluatingExpression;
   intBool overriding =
      (std::strcmp(ValueToString(ExpressionFunctionCallName(call)), "override-next-handler") == 0) ? TRUE : FALSE;
   if (overriding)
     {
      DATA_OBJECT *self = GetNthMessageArgument(theEnv, 0);
      struct expr args = { self->type, (self->type == MULTIFIELD) ? (void *) self : self->value,
                           nullptr, call->argList };
      PushProcParameters(theEnv, &args, CountArguments(&args), ValueToString(data->ActiveMessageName),
                         "message", UnboundHandlerErr);
      if (GetEvaluationError(theEnv))
        {
         ClearReturnFlag(theEnv);
         return;
        }
     }

   HANDLER_LINK *oldActive = data->ActiveLink;
   HANDLER_LINK *oldNext = data->NextLink;
   if ((oldActive->hnd->type == MPRIMARY) || (oldNext->hnd->type == MAROUND))
     {
      data->ActiveLink = data->NextLink;
      data->NextLink = data->NextLink->nxt;
      RunHandler(theEnv, result);
     }
   else
     { CallHandlers(theEnv, result); }
   data->ActiveLink = oldActive;
   data->NextLink = oldNext;

   if (overriding) PopProcParameters(theEnv);
   ClearReturnFlag(theEnv);
  }

int NextHandlerAvailable(void *theEnv)
  {
   /* Outside the handler's own body the current frame is not the message's
      (its first argument is no self), so no handler can be passed on to. */
   struct messageHandlerData *data = MessageHandlerData(theEnv);
   if (! HandlerBodyRunning(theEnv)) return FALSE;
   switch (data->ActiveLink->hnd->type)
     {
      case MAROUND:
        return (data->NextLink != nullptr) ? TRUE : FALSE;
      case MPRIMARY:
        return NextLinkIs(theEnv, MPRIMARY);
      default:
        return FALSE;
     }
  }

DATA_OBJECT *GetNthMessageArgument(void *theEnv, int n)
  {
   return &ProceduralPrimitiveData(theEnv)->ParameterValues[n];
  }

intBool HandlerSlotGetFunction(void *theEnv, void *theValue, DATA_OBJECT *theResult)
  {
   struct instance *ins;
   INSTANCE_SLOT *sp = ReferencedSlot(theEnv, theValue, "for slot get", &ins);
   if (sp == nullptr) return FailSlotAccess(theEnv, theResult);
   SetSlotResult(theResult, sp);
   return TRUE;
  }

/* Read-only slots never get here: the parser refuses to compile writes to
   them. */
intBool HandlerSlotPutFunction(void *theEnv, void *theValue, DATA_OBJECT *theResult)
  {
   struct expr *valueExpressions = GetFirstArgument();
   struct instance *ins;
   INSTANCE_SLOT *sp = ReferencedSlot(theEnv, theValue, "for slot put", &ins);
   if (sp == nullptr) return FailSlotAccess(theEnv, theResult);

   if (sp->desc->initializeOnly && (! ins->initializeInProgress))
     {
      SlotAccessViolationError(theEnv, ValueToString(sp->desc->slotName->name), TRUE, ins);
      return FailSlotAccess(theEnv, theResult);
     }

   DATA_OBJECT value;
   if ((! EvaluateSlotValue(theEnv, valueExpressions, sp->desc, &value)) ||
       (! PutSlotValue(theEnv, ins, sp, &value, theResult, nullptr)))
     { return FailSlotAccess(theEnv, theResult); }
   return TRUE;
  }

/* A compiled reference prints nothing of its own. */
void PrintHandlerSlotGetFunction(void *, const char *, void *)
  {
  }

void PrintHandlerSlotPutFunction(void *, const char *, void *)
  {
  }

/* Also the body of get, which still names itself dynamic-get. */
void DynamicHandlerGetSlot(void *theEnv, DATA_OBJECT_PTR_ARG result)
  {
   SetResultFalse(theEnv, result);
   struct instance *ins;
   INSTANCE_SLOT *sp = DynamicSlot(theEnv, "dynamic-get", &ins);
   if ((sp != nullptr) && VisibleToRunningHandler(theEnv, sp)) SetSlotResult(result, sp);
  }

/* Also the body of put, which still names itself dynamic-put. */
void DynamicHandlerPutSlot(void *theEnv, DATA_OBJECT_PTR_ARG result)
  {
   SetResultFalse(theEnv, result);
   struct instance *ins;
   INSTANCE_SLOT *sp = DynamicSlot(theEnv, "dynamic-put", &ins);
   if (sp == nullptr) return;

   if (! WritableNow(sp->desc, ins))
     {
      SlotAccessViolationError(theEnv, ValueToString(sp->desc->slotName->name), TRUE, ins);
      FailSlotAccess(theEnv, result);
      return;
     }
   if (! VisibleToRunningHandler(theEnv, sp)) return;

   DATA_OBJECT value;
   if ((! EvaluateSlotValue(theEnv, GetFirstArgument()->nextArg, sp->desc, &value)) ||
       (! PutSlotValue(theEnv, ins, sp, &value, result, "dynamic-put")))
     { FailSlotAccess(theEnv, result); }
  }

void EarlySlotBindError(void *theEnv, struct instance *theInstance, DEFCLASS *theDefclass,
                        unsigned slotID)
  {
   PrintErrorIDFormatted(theEnv, "MSGPASS", 3, FALSE, "Static reference to slot %s of class ",
                         ValueToString(FindIDSlotName(theEnv, slotID)));
   PrintClassName(theEnv, WERROR, theDefclass, FALSE);
   EnvPrintRouter(theEnv, WERROR, " does not apply to ");
   PrintInstanceNameAndClass(theEnv, WERROR, theInstance, TRUE);
  }
