#include "insmult.h"

#include "argacces.h"
#include "classfun.h"
#include "extnfunc.h"
#include "insfun.h"
#include "msgfun.h"
#include "msgpass.h"
#include "multifun.h"
#include "prntutil.h"
#include "router.h"

namespace
  {
   enum MultifieldOperation { INSERT_FIELDS, REPLACE_FIELDS, DELETE_FIELDS };

   /* The arguments of one change: the slot, the range (the index alone for
      an insertion) and the fields to put in. */
   struct slotChange
     {
      INSTANCE_SLOT *slot;
      long begin;
      long end;
      DATA_OBJECT fields;
     };

   /* The value of a slot as a whole multifield range. */
   void WholeSlotValue(INSTANCE_SLOT *sp, DATA_OBJECT *value)
     {
      VORTE_ASSERT(sp->desc->multiple && (sp->type == MULTIFIELD));
      SetResultMultifield(value, sp->value, 0, GetMFLength(sp->value) - 1);
     }

   /* An integer argument; FALSE after the type error, with the evaluation
      error set. */
   intBool IndexArgument(void *theEnv, struct expr *arg, const char *func, int position,
                         long *index)
     {
      DATA_OBJECT temp;
      EvaluateExpression(theEnv, arg, &temp);
      if (temp.type != INTEGER)
        {
         ExpectedTypeError1(theEnv, func, position, "integer");
         SetEvaluationError(theEnv, TRUE);
         return FALSE;
        }
      *index = (long) DOToLong(temp);
      return TRUE;
     }

   /* Reads the slot-name argument and those after it: the slot must be a
      multifield slot of the instance. The slot name is argument 1 of the
      direct functions and argument 2 of the others. FALSE after an error,
      with the evaluation error set. */
   intBool CheckMultifieldSlotModify(void *theEnv, MultifieldOperation code, const char *func,
                                     INSTANCE_TYPE *ins, struct expr *args,
                                     struct slotChange *change)
     {
      EvaluationData(theEnv)->EvaluationError = FALSE;
      int position = (args == GetFirstArgument()) ? 1 : 2;

      DATA_OBJECT temp;
      EvaluateExpression(theEnv, args, &temp);
      if (temp.type != SYMBOL)
        {
         ExpectedTypeError1(theEnv, func, position, "symbol");
         SetEvaluationError(theEnv, TRUE);
         return FALSE;
        }
      change->slot = FindInstanceSlot(theEnv, ins, (struct symbolHashNode *) temp.value);
      if (change->slot == nullptr)
        {
         SlotExistError(theEnv, DOToString(temp), func);
         return FALSE;
        }
      if (! change->slot->desc->multiple)
        {
         PrintErrorIDFormatted(theEnv, "INSMULT", 1, FALSE,
                               "Function %s cannot be used on single-field slot %s in instance %s.\n",
                               func, DOToString(temp), ValueToString(ins->name));
         SetEvaluationError(theEnv, TRUE);
         return FALSE;
        }

      args = args->nextArg;
      if (! IndexArgument(theEnv, args, func, position + 1, &change->begin)) return FALSE;
      if (code != INSERT_FIELDS)
        {
         args = args->nextArg;
         if (! IndexArgument(theEnv, args, func, position + 2, &change->end)) return FALSE;
        }
      if (code != DELETE_FIELDS)
        {
         EvaluateAndStoreInDataObject(theEnv, TRUE, args->nextArg, &change->fields, TRUE);
         if (EvaluationData(theEnv)->EvaluationError) return FALSE;
        }
      return TRUE;
     }

   /* The slot's new value; FALSE after an index error. */
   intBool NewSlotValue(void *theEnv, MultifieldOperation code, const char *func,
                        struct slotChange *change, DATA_OBJECT *newValue)
     {
      DATA_OBJECT oldValue;
      WholeSlotValue(change->slot, &oldValue);
      switch (code)
        {
         case INSERT_FIELDS:
           return InsertMultiValueField(theEnv, newValue, &oldValue, change->begin,
                                        &change->fields, func);
         case REPLACE_FIELDS:
           return ReplaceMultiValueField(theEnv, newValue, &oldValue, change->begin, change->end,
                                         &change->fields, func);
         default:
           return DeleteMultiValueField(theEnv, newValue, &oldValue, change->begin, change->end,
                                        func);
        }
     }

   /* The instance named by argument 1: an instance address that is not
      deleted, or an instance name or symbol that finds one. None after an
      error, with the evaluation error set. */
   INSTANCE_TYPE *InstanceArgument(void *theEnv, const char *func)
     {
      DATA_OBJECT temp;
      if (! EnvArgTypeCheck(theEnv, func, 1, INSTANCE, &temp)) return nullptr;
      if (temp.type == INSTANCE_ADDRESS)
        {
         INSTANCE_TYPE *ins = (INSTANCE_TYPE *) temp.value;
         if (! ins->garbage) return ins;
         StaleInstanceAddress(theEnv, func, 0);
         SetEvaluationError(theEnv, TRUE);
         return nullptr;
        }
      INSTANCE_TYPE *ins = FindInstanceBySymbol(theEnv, (struct symbolHashNode *) temp.value);
      if (ins == nullptr) NoInstanceError(theEnv, DOToString(temp), func);
      return ins;
     }

   /* The instance functions: the new value goes to the slot's override
      message (by default put-<slot>), whose answer is the result. */
   void MessageSlotChange(void *theEnv, DATA_OBJECT *result, MultifieldOperation code,
                          const char *func)
     {
      SetResultFalse(theEnv, result);
      INSTANCE_TYPE *ins = InstanceArgument(theEnv, func);
      if (ins == nullptr) return;

      struct slotChange change;
      if (! CheckMultifieldSlotModify(theEnv, code, func, ins, GetFirstArgument()->nextArg,
                                      &change))
        { return; }
      DATA_OBJECT newValue;
      if (! NewSlotValue(theEnv, code, func, &change, &newValue)) return;

      struct expr argument = { MULTIFIELD, &newValue, nullptr, nullptr };
      DirectMessage(theEnv, change.slot->desc->overrideMessage, ins, result, &argument);
     }

   /* The direct functions: the active instance's slot is put directly,
      checked against its constraints, without any message. */
   int DirectSlotChange(void *theEnv, MultifieldOperation code, const char *func,
                        const char *command)
     {
      if (! CheckCurrentMessage(theEnv, func, TRUE)) return FALSE;
      INSTANCE_TYPE *ins = GetActiveInstance(theEnv);

      struct slotChange change;
      if (! CheckMultifieldSlotModify(theEnv, code, func, ins, GetFirstArgument(), &change))
        { return FALSE; }
      DATA_OBJECT newValue;
      if (! NewSlotValue(theEnv, code, func, &change, &newValue)) return FALSE;

      DATA_OBJECT stored;
      return PutSlotValue(theEnv, ins, change.slot, &newValue, &stored, command);
     }
  }

void MVSlotReplaceCommand(void *theEnv, DATA_OBJECT_PTR_ARG result)
  {
   MessageSlotChange(theEnv, result, REPLACE_FIELDS, "slot-replace$");
  }

void MVSlotInsertCommand(void *theEnv, DATA_OBJECT_PTR_ARG result)
  {
   MessageSlotChange(theEnv, result, INSERT_FIELDS, "slot-insert$");
  }

void MVSlotDeleteCommand(void *theEnv, DATA_OBJECT_PTR_ARG result)
  {
   MessageSlotChange(theEnv, result, DELETE_FIELDS, "slot-delete$");
  }

int DirectMVReplaceCommand(void *theEnv)
  {
   return DirectSlotChange(theEnv, REPLACE_FIELDS, "slot-direct-replace$",
                           "function slot-direct-replace$");
  }

int DirectMVInsertCommand(void *theEnv)
  {
   return DirectSlotChange(theEnv, INSERT_FIELDS, "slot-direct-insert$",
                           "function slot-direct-insert$");
  }

int DirectMVDeleteCommand(void *theEnv)
  {
   return DirectSlotChange(theEnv, DELETE_FIELDS, "slot-direct-delete$",
                           "function slot-direct-delete$");
  }

void SetupInstanceMultifieldCommands(void *theEnv)
  {
   DEFINE_FUNCTION(theEnv, "direct-mv-replace", 'b', DirectMVReplaceCommand, "4**wii");
   DEFINE_FUNCTION(theEnv, "direct-mv-insert", 'b', DirectMVInsertCommand, "3**wi");
   DEFINE_FUNCTION(theEnv, "direct-mv-delete", 'b', DirectMVDeleteCommand, "33iw");
   DEFINE_FUNCTION(theEnv, "mv-slot-replace", 'u', MVSlotReplaceCommand, "5*uewii");
   DEFINE_FUNCTION(theEnv, "mv-slot-insert", 'u', MVSlotInsertCommand, "4*uewi");
   DEFINE_FUNCTION(theEnv, "mv-slot-delete", 'u', MVSlotDeleteCommand, "44iew");
   DEFINE_FUNCTION(theEnv, "slot-direct-replace$", 'b', DirectMVReplaceCommand, "4**wii");
   DEFINE_FUNCTION(theEnv, "slot-direct-insert$", 'b', DirectMVInsertCommand, "3**wi");
   DEFINE_FUNCTION(theEnv, "slot-direct-delete$", 'b', DirectMVDeleteCommand, "33iw");
   DEFINE_FUNCTION(theEnv, "slot-replace$", 'u', MVSlotReplaceCommand, "5*uewii");
   DEFINE_FUNCTION(theEnv, "slot-insert$", 'u', MVSlotInsertCommand, "4*uewi");
   DEFINE_FUNCTION(theEnv, "slot-delete$", 'u', MVSlotDeleteCommand, "44iew");
  }
