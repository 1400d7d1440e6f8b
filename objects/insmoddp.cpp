#include "insmoddp.h"

#include <cstring>

#include "argacces.h"
#include "classfun.h"
#include "expressn.h"
#include "exprnops.h"
#include "extnfunc.h"
#include "insfun.h"
#include "insmngr.h"
#include "inspsr.h"
#include "memalloc.h"
#include "modulutl.h"
#include "msgfun.h"
#include "msgpass.h"
#include "multifld.h"
#include "prccode.h"
#include "prntutil.h"
#include "router.h"

namespace
  {
   const char *CalledFunctionName(void *theEnv)
     {
      return ValueToString(ExpressionFunctionCallName(EvaluationData(theEnv)->EvaluatingExpression));
     }

   /* The value of an override written without values: the slot's
      default. */
   void SetMissingValue(void *theEnv, DATA_OBJECT *value)
     {
      SetResult(value, MULTIFIELD, ProceduralPrimitiveData(theEnv)->MissingArgumentValue);
      value->begin = 0;
      value->end = -1;
     }

   /* Sends the system message msgName to ins with the evaluated overrides
      (after extraArgs, when given) as one external-address argument, while
      the handler is allowed to run. */
   void SendModDupMessage(void *theEnv, const char *msgName, struct instance *ins,
                          struct expr *extraArgs, DATA_OBJECT *overrides, DATA_OBJECT *result)
     {
      struct expr overridesArg = { EXTERNAL_ADDRESS, overrides, nullptr, nullptr };
      struct expr *arguments = &overridesArg;
      if (extraArgs != nullptr)
        {
         extraArgs->nextArg = &overridesArg;
         arguments = extraArgs;
        }

      struct instanceData *data = InstanceData(theEnv);
      int savedModDup = data->ModDupInProgress;
      data->ModDupInProgress = TRUE;
      DirectMessage(theEnv, (struct symbolHashNode *) EnvAddSymbol(theEnv, msgName), ins, result,
                    arguments);
      data->ModDupInProgress = savedModDup;
     }

   void ModifyInstanceByMessage(void *theEnv, DATA_OBJECT *result, const char *msgName)
     {
      SetResultFalse(theEnv, result);
      struct expr *ovExprs;
      if (! SlotOverrideArguments(theEnv, 1, &ovExprs)) return;
      int ovCnt, error;
      DATA_OBJECT *overrides = EvaluateSlotOverrides(theEnv, ovExprs, &ovCnt, &error);
      if (error) return;

      struct instance *ins = CheckInstance(theEnv, CalledFunctionName(theEnv));
      if (ins != nullptr) SendModDupMessage(theEnv, msgName, ins, nullptr, overrides, result);
      DeleteSlotOverrideEvaluations(theEnv, overrides, ovCnt);
     }

   void DuplicateInstanceByMessage(void *theEnv, DATA_OBJECT *result, const char *msgName)
     {
      SetResultFalse(theEnv, result);
      struct expr *ovExprs;
      if (! SlotOverrideArguments(theEnv, 2, &ovExprs)) return;
      int ovCnt, error;
      DATA_OBJECT *overrides = EvaluateSlotOverrides(theEnv, ovExprs, &ovCnt, &error);
      if (error) return;

      const char *func = CalledFunctionName(theEnv);
      DATA_OBJECT newName;
      struct instance *ins = CheckInstance(theEnv, func);
      if ((ins != nullptr) && EnvArgTypeCheck(theEnv, func, 2, INSTANCE_NAME, &newName))
        {
         struct expr newNameArg = { INSTANCE_NAME, newName.value, nullptr, nullptr };
         SendModDupMessage(theEnv, msgName, ins, &newNameArg, overrides, result);
        }
      DeleteSlotOverrideEvaluations(theEnv, overrides, ovCnt);
     }

   /* The system handlers may be reached only from their own functions,
      which set ModDupInProgress just before they send the message. */
   intBool ClaimModDupMessage(void *theEnv, int errorID, const char *text)
     {
      struct instanceData *data = InstanceData(theEnv);
      if (! data->ModDupInProgress)
        {
         PrintErrorID(theEnv, "INSMODDP", errorID, FALSE);
         EnvPrintRouter(theEnv, WERROR, text);
         SetEvaluationError(theEnv, TRUE);
         return FALSE;
        }
      data->ModDupInProgress = FALSE;
      return TRUE;
     }

   /* A handler argument of the expected type; anything else (a wrapper's
      override-next-handler may pass any value) is an argument error. */
   intBool CheckHandlerArgument(void *theEnv, const char *func, int position, DATA_OBJECT *arg,
                                intBool (*fits)(int), const char *expectedType)
     {
      if ((*fits)(arg->type)) return TRUE;
      ExpectedTypeError1(theEnv, func, position, expectedType);
      SetEvaluationError(theEnv, TRUE);
      return FALSE;
     }

   intBool IsExternalAddress(int type)
     { return type == EXTERNAL_ADDRESS; }

   intBool IsInstanceNameOrSymbol(int type)
     { return (type == INSTANCE_NAME) || (type == SYMBOL); }

   /* An instance that a handler has deleted meanwhile can take no more
      values. */
   intBool LiveInstance(void *theEnv, struct instance *ins, const char *func)
     {
      if (! ins->garbage) return TRUE;
      StaleInstanceAddress(theEnv, func, 0);
      SetEvaluationError(theEnv, TRUE);
      return FALSE;
     }

   /* Stores one value into a slot: by the slot's put- message, or directly
      (a single value for a multifield slot becoming a one-field
      multifield). An override written without values sends the put-
      message no value, which asks for the default as the direct store of
      the marker does. FALSE when the store failed. */
   intBool StoreSlotValue(void *theEnv, struct instance *ins, struct instanceSlot *sp,
                          DATA_OBJECT *value, intBool msgpass, const char *func)
     {
      DATA_OBJECT answer;
      if (msgpass)
        {
         struct expr valueArg = { value->type, value->value, nullptr, nullptr };
         if (value->type == MULTIFIELD) valueArg.value = value;
         bool noValue = (value->value == ProceduralPrimitiveData(theEnv)->MissingArgumentValue);
         DirectMessage(theEnv, sp->desc->overrideMessage, ins, &answer, noValue ? nullptr : &valueArg);
         if (EvaluationData(theEnv)->EvaluationError) return FALSE;
         return ((answer.type != SYMBOL) || (answer.value != EnvFalseSymbol(theEnv))) ? TRUE : FALSE;
        }

      if (sp->desc->multiple && (value->type != MULTIFIELD))
        {
         DATA_OBJECT wrapped;
         struct multifield *mf = (struct multifield *) EnvCreateMultifield(theEnv, 1L);
         SetMFType(mf, 1, value->type);
         SetMFValue(mf, 1, value->value);
         SetResult(&wrapped, MULTIFIELD, mf);
         wrapped.begin = 0;
         wrapped.end = 0;
         return PutSlotValue(theEnv, ins, sp, &wrapped, &answer, func);
        }
      return PutSlotValue(theEnv, ins, sp, value, &answer, func);
     }

   /* Stores the evaluated overrides into ins; FALSE at the first failure
      (the stores before it stand). With markOverrides each stored slot is
      marked as set by an override, so that a copy does not take the
      source's value for it. */
   intBool StoreOverrides(void *theEnv, struct instance *ins, DATA_OBJECT *overrides,
                          intBool msgpass, intBool markOverrides, const char *func)
     {
      for (DATA_OBJECT *so = overrides; so != nullptr; so = so->next)
        {
         if (! LiveInstance(theEnv, ins, func)) return FALSE;
         struct symbolHashNode *slotName = (struct symbolHashNode *) so->supplementalInfo;
         struct instanceSlot *sp = FindInstanceSlot(theEnv, ins, slotName);
         if (sp == nullptr)
           {
            SlotExistError(theEnv, ValueToString(slotName), func);
            return FALSE;
           }
         if (! StoreSlotValue(theEnv, ins, sp, so, msgpass, func)) return FALSE;
         /* A put- handler that deleted the instance has released its
            slots; the next override, or the caller, reports it. */
         if (ins->garbage) continue;
         if (markOverrides) sp->override = TRUE;
        }
      return TRUE;
     }

   /* Copies the source's local slots that no override has set; shared
      slots are shared by the copy already. */
   intBool CopyLocalSlots(void *theEnv, struct instance *src, struct instance *dst, intBool msgpass)
     {
      for (unsigned i = 0; i < dst->cls->localInstanceSlotCount; i++)
        {
         if (! (LiveInstance(theEnv, src, "duplicate-instance") &&
                LiveInstance(theEnv, dst, "duplicate-instance")))
           { return FALSE; }
         struct instanceSlot *dstSlot = &dst->slots[i];
         if (dstSlot->override) continue;

         struct instanceSlot *srcSlot = &src->slots[i];
         DATA_OBJECT value;
         SetResult(&value, (unsigned short) srcSlot->type, srcSlot->value);
         if (srcSlot->type == MULTIFIELD)
           {
            value.begin = 0;
            value.end = GetMFLength(srcSlot->value) - 1;
           }

         if (msgpass)
           {
            DATA_OBJECT answer;
            struct expr *valueArg = ConvertValueToExpression(theEnv, &value);
            DirectMessage(theEnv, dstSlot->desc->overrideMessage, dst, &answer, valueArg);
            ReturnExpression(theEnv, valueArg);
            if (EvaluationData(theEnv)->EvaluationError ||
                ((answer.type == SYMBOL) && (answer.value == EnvFalseSymbol(theEnv))))
              { return FALSE; }
           }
         else
           {
            DATA_OBJECT answer;
            if (! PutSlotValue(theEnv, dst, dstSlot, &value, &answer, "duplicate-instance")) return FALSE;
           }
        }
      return TRUE;
     }

   /* The copy's init handlers run while init-slots applies no default. */
   void SendCopyInit(void *theEnv, struct instance *dst)
     {
      for (unsigned i = 0; i < dst->cls->instanceSlotCount; i++)
        { dst->slotAddresses[i]->override = TRUE; }
      dst->initializeInProgress = 1;
      DATA_OBJECT answer;
      DirectMessage(theEnv, MessageHandlerData(theEnv)->InitMessageSymbol, dst, &answer, nullptr);
      dst->initializeInProgress = 0;
     }

   /* Deletes a copy that could not be completed; the failure is an
      evaluation error. */
   struct instance *DropDuplicate(void *theEnv, struct instance *dst)
     {
      VORTE_ASSERT(dst->busy > 0);
      dst->busy--;
      QuashInstance(theEnv, dst);
      SetEvaluationError(theEnv, TRUE);
      return nullptr;
     }

   /* Builds the copy of src named newName, stores the overrides and the
      source's other local slots into it, and, for the message form, sends
      it "init". None when the copy could not be made, filled or
      initialised (it is then deleted and the evaluation error set). */
   struct instance *MakeDuplicate(void *theEnv, struct instance *src,
                                  struct symbolHashNode *newName, DATA_OBJECT *overrides,
                                  intBool msgpass)
     {
      struct instanceData *data = InstanceData(theEnv);
      int savedUseMessages = data->UseInstanceMessages;
      data->UseInstanceMessages = msgpass;
      struct instance *dst = BuildInstance(theEnv, newName, src->cls, TRUE);
      data->UseInstanceMessages = savedUseMessages;
      if (dst == nullptr) return nullptr;

      dst->busy++;
      if (! (StoreOverrides(theEnv, dst, overrides, msgpass, TRUE, "duplicate-instance") &&
             CopyLocalSlots(theEnv, src, dst, msgpass) && LiveInstance(theEnv, dst, "duplicate-instance")))
        { return DropDuplicate(theEnv, dst); }

      if (msgpass)
        {
         SendCopyInit(theEnv, dst);
         /* A copy whose initialisation failed goes, as a new instance
            whose initialisation failed does. */
         if (EvaluationData(theEnv)->EvaluationError) return DropDuplicate(theEnv, dst);
        }
      /* The marks served the copying only: a later initialize-instance
         must give every slot without an override its default again. */
      if (! dst->garbage)
        {
         for (unsigned i = 0; i < dst->cls->instanceSlotCount; i++)
           { dst->slotAddresses[i]->override = FALSE; }
        }
      VORTE_ASSERT(dst->busy > 0);
      dst->busy--;
      return dst;
     }

   /* The handlers of USER that modify and duplicate run in USER's module,
      from which a class of another module is out of scope; the put-,
      create, delete and init messages the message forms send from there
      go to an instance the caller could reach, so they are sent with the
      instance's class module current. */
   void EnterClassModule(void *theEnv, struct instance *ins, intBool msgpass)
     {
      if (! msgpass) return;
      SaveCurrentModule(theEnv);
      EnvSetCurrentModule(theEnv, ins->cls->header.whichModule->theModule);
     }

   void LeaveClassModule(void *theEnv, intBool msgpass)
     {
      if (msgpass) RestoreCurrentModule(theEnv);
     }

   /* The bare names of two instance names are compared: a copy named
      "module::name" in the source's own module would replace the source. */
   intBool SameBareName(struct symbolHashNode *newName, struct symbolHashNode *name)
     {
      const char *text = ValueToString(newName);
      size_t modulePosition = FindModuleSeparator(text);
      if (modulePosition == 0) return newName == name;
      return std::strcmp(text + modulePosition + 1, ValueToString(name)) == 0;
     }
  }

void SetupInstanceModDupCommands(void *theEnv)
  {
   DEFINE_FUNCTION(theEnv, "modify-instance", 'u', InactiveModifyInstance, nullptr);
   DEFINE_FUNCTION(theEnv, "active-modify-instance", 'u', ModifyInstance, nullptr);
   AddFunctionParser(theEnv, "active-modify-instance", ParseInitializeInstance);
   DEFINE_FUNCTION(theEnv, "message-modify-instance", 'u', InactiveMsgModifyInstance, nullptr);
   DEFINE_FUNCTION(theEnv, "active-message-modify-instance", 'u', MsgModifyInstance, nullptr);
   AddFunctionParser(theEnv, "active-message-modify-instance", ParseInitializeInstance);
   DEFINE_FUNCTION(theEnv, "duplicate-instance", 'u', InactiveDuplicateInstance, nullptr);
   DEFINE_FUNCTION(theEnv, "active-duplicate-instance", 'u', DuplicateInstance, nullptr);
   AddFunctionParser(theEnv, "active-duplicate-instance", ParseInitializeInstance);
   DEFINE_FUNCTION(theEnv, "message-duplicate-instance", 'u', InactiveMsgDuplicateInstance, nullptr);
   DEFINE_FUNCTION(theEnv, "active-message-duplicate-instance", 'u', MsgDuplicateInstance, nullptr);
   AddFunctionParser(theEnv, "active-message-duplicate-instance", ParseInitializeInstance);

   DEFINE_FUNCTION(theEnv, "(direct-modify)", 'u', DirectModifyMsgHandler, nullptr);
   DEFINE_FUNCTION(theEnv, "(message-modify)", 'u', MsgModifyMsgHandler, nullptr);
   DEFINE_FUNCTION(theEnv, "(direct-duplicate)", 'u', DirectDuplicateMsgHandler, nullptr);
   DEFINE_FUNCTION(theEnv, "(message-duplicate)", 'u', MsgDuplicateMsgHandler, nullptr);

   AddFunctionParser(theEnv, "modify-instance", ParseInitializeInstance);
   AddFunctionParser(theEnv, "message-modify-instance", ParseInitializeInstance);
   AddFunctionParser(theEnv, "duplicate-instance", ParseInitializeInstance);
   AddFunctionParser(theEnv, "message-duplicate-instance", ParseInitializeInstance);
  }

void ModifyInstance(void *theEnv, DATA_OBJECT_PTR_ARG result)
  { ModifyInstanceByMessage(theEnv, result, "direct-modify"); }

void MsgModifyInstance(void *theEnv, DATA_OBJECT_PTR_ARG result)
  { ModifyInstanceByMessage(theEnv, result, "message-modify"); }

void DuplicateInstance(void *theEnv, DATA_OBJECT_PTR_ARG result)
  { DuplicateInstanceByMessage(theEnv, result, "direct-duplicate"); }

void MsgDuplicateInstance(void *theEnv, DATA_OBJECT_PTR_ARG result)
  { DuplicateInstanceByMessage(theEnv, result, "message-duplicate"); }

void InactiveModifyInstance(void *theEnv, DATA_OBJECT_PTR_ARG result)
  { CallWithMatchingDelayed(theEnv, result, ModifyInstance); }

void InactiveMsgModifyInstance(void *theEnv, DATA_OBJECT_PTR_ARG result)
  { CallWithMatchingDelayed(theEnv, result, MsgModifyInstance); }

void InactiveDuplicateInstance(void *theEnv, DATA_OBJECT_PTR_ARG result)
  { CallWithMatchingDelayed(theEnv, result, DuplicateInstance); }

void InactiveMsgDuplicateInstance(void *theEnv, DATA_OBJECT_PTR_ARG result)
  { CallWithMatchingDelayed(theEnv, result, MsgDuplicateInstance); }

void DirectModifyMsgHandler(void *theEnv, DATA_OBJECT_PTR_ARG result)
  { ModifyMsgHandlerSupport(theEnv, result, FALSE); }

void MsgModifyMsgHandler(void *theEnv, DATA_OBJECT_PTR_ARG result)
  { ModifyMsgHandlerSupport(theEnv, result, TRUE); }

void DirectDuplicateMsgHandler(void *theEnv, DATA_OBJECT_PTR_ARG result)
  { DuplicateMsgHandlerSupport(theEnv, result, FALSE); }

void MsgDuplicateMsgHandler(void *theEnv, DATA_OBJECT_PTR_ARG result)
  { DuplicateMsgHandlerSupport(theEnv, result, TRUE); }

/* All overrides are evaluated before anything is stored, so that an error
   in one leaves the instance untouched. */
DATA_OBJECT *EvaluateSlotOverrides(void *theEnv, struct expr *ovExprs, int *ovCnt, int *error)
  {
   const char *func = CalledFunctionName(theEnv);
   *error = FALSE;
   /* The parser gives each override as a slot name and a value marker. */
   VORTE_ASSERT(CountArguments(ovExprs) % 2 == 0);
   *ovCnt = CountArguments(ovExprs) / 2;
   if (*ovCnt == 0) return nullptr;

   DATA_OBJECT *ovs = (DATA_OBJECT *) gm2(theEnv, sizeof(DATA_OBJECT) * (size_t) *ovCnt);
   for (int ovi = 0; ovExprs != nullptr; ovi++, ovExprs = ovExprs->nextArg->nextArg)
     {
      DATA_OBJECT slotName;
      intBool failed = EvaluateExpression(theEnv, ovExprs, &slotName);
      if (! failed && (slotName.type != SYMBOL))
        {
         ExpectedTypeError1(theEnv, func, ovi + 1, "slot name");
         SetEvaluationError(theEnv, TRUE);
         failed = TRUE;
        }
      struct expr *values = ovExprs->nextArg->argList;
      if (! failed)
        {
         if (values == nullptr) SetMissingValue(theEnv, &ovs[ovi]);
         else failed = ! EvaluateAndStoreInDataObject(theEnv, FALSE, values, &ovs[ovi], TRUE);
        }
      if (failed)
        {
         DeleteSlotOverrideEvaluations(theEnv, ovs, *ovCnt);
         *error = TRUE;
         return nullptr;
        }
      ovs[ovi].supplementalInfo = slotName.value;
      ovs[ovi].next = (ovi + 1 < *ovCnt) ? &ovs[ovi + 1] : nullptr;
     }
   return ovs;
  }

void DeleteSlotOverrideEvaluations(void *theEnv, DATA_OBJECT *ovEvals, int ovCnt)
  {
   if (ovEvals != nullptr) rm(theEnv, ovEvals, sizeof(DATA_OBJECT) * (size_t) ovCnt);
  }

void ModifyMsgHandlerSupport(void *theEnv, DATA_OBJECT *result, int msgpass)
  {
   SetResultFalse(theEnv, result);
   if (! ClaimModDupMessage(theEnv, 1, "Direct/message-modify message valid only in modify-instance.\n"))
     { return; }

   struct instance *ins = GetActiveInstance(theEnv);
   if (! LiveInstance(theEnv, ins, "modify-instance")) return;

   DATA_OBJECT *overridesArg = GetNthMessageArgument(theEnv, 1);
   if (! CheckHandlerArgument(theEnv, "modify-instance", 1, overridesArg, IsExternalAddress,
                              "external address"))
     { return; }

   EnterClassModule(theEnv, ins, msgpass);
   intBool stored = StoreOverrides(theEnv, ins, (DATA_OBJECT *) overridesArg->value, msgpass,
                                   FALSE, "modify-instance");
   LeaveClassModule(theEnv, msgpass);
   if (stored) SetResultTrue(theEnv, result);
  }

void DuplicateMsgHandlerSupport(void *theEnv, DATA_OBJECT *result, int msgpass)
  {
   SetResultFalse(theEnv, result);
   if (! ClaimModDupMessage(theEnv, 2, "Direct/message-duplicate message valid only in duplicate-instance.\n"))
     { return; }

   struct instance *src = GetActiveInstance(theEnv);
   if (! LiveInstance(theEnv, src, "duplicate-instance")) return;

   DATA_OBJECT *newName = GetNthMessageArgument(theEnv, 1);
   DATA_OBJECT *overridesArg = GetNthMessageArgument(theEnv, 2);
   if (! (CheckHandlerArgument(theEnv, "duplicate-instance", 1, newName, IsInstanceNameOrSymbol,
                               "instance name") &&
          CheckHandlerArgument(theEnv, "duplicate-instance", 2, overridesArg, IsExternalAddress,
                               "external address")))
     { return; }

   struct symbolHashNode *newNameSymbol = (struct symbolHashNode *) newName->value;
   if (SameBareName(newNameSymbol, src->name))
     {
      PrintErrorID(theEnv, "INSMODDP", 3, FALSE);
      EnvPrintRouter(theEnv, WERROR, "Instance copy must have a different name in duplicate-instance.\n");
      SetEvaluationError(theEnv, TRUE);
      return;
     }

   EnterClassModule(theEnv, src, msgpass);
   struct instance *dst = MakeDuplicate(theEnv, src, newNameSymbol,
                                        (DATA_OBJECT *) overridesArg->value, msgpass);
   LeaveClassModule(theEnv, msgpass);
   if (dst == nullptr) return;
   if (dst->garbage)
     {
      SetEvaluationError(theEnv, TRUE);
      return;
     }
   SetResult(result, INSTANCE_NAME, GetFullInstanceName(theEnv, dst));
  }
