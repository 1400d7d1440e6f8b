/*
 * Makes, initialises and deletes instances, and provides the command bodies that scripts reach
 * these steps through. A make-instance call runs in two stages: BuildInstance creates the record,
 * gives it placeholder slot values, links it into the tables and announces it, then
 * CoreInitializeInstance stores the overrides and after them the class defaults. QuashInstance
 * reverses this, freeing the record at once or leaving it on the garbage list. The stages
 * coordinate through the bits `installed`, `initializeInProgress`, `initSlotsCalled` and `garbage`
 * and through the busy count, because handlers and slot expressions run in between and can call
 * back into this code.
 */
#include "insmngr.h"

#include <cstdio>
#include <cstring>

#include "classcom.h"
#include "classfun.h"
#include "engine.h"
#include "expressn.h"
#include "exprnops.h"
#include "extnfunc.h"
#include "insfun.h"
#include "lgcldpnd.h"
#include "memalloc.h"
#include "moduldef.h"
#include "modulutl.h"
#include "msgfun.h"
#include "msgpass.h"
#include "multifld.h"
#include "objrtmch.h"
#include "prccode.h"
#include "prntutil.h"
#include "router.h"
#include "utility.h"

namespace
  {
   struct defmodule *ClassModule(struct defclass *cls)
     { return cls->header.whichModule->theModule; }

   /* "==> instance [a] of A" and "<== instance ..." on "wtrace". */
   void PrintInstanceWatch(void *theEnv, const char *traceString, struct instance *theInstance)
     {
      EnvPrintRouter(theEnv, WTRACE, traceString);
      EnvPrintRouter(theEnv, WTRACE, " instance ");
      PrintInstanceNameAndClass(theEnv, WTRACE, theInstance, TRUE);
     }

   // Returns a bare record with each field set, neither linked nor counted anywhere. Until
   // BuildInstance gives it a name, a class and slots, it can be dropped by returning the struct
   // alone.
   struct instance *NewInstance(void *theEnv)
     {
      struct instance *ins = get_struct(theEnv, instance);
      ins->header.theInfo = &InstanceData(theEnv)->InstanceEntityRecord;
      ins->header.dependents = nullptr;
      ins->header.busyCount = 0;
      ins->header.timeTag = 0;
      ins->partialMatchList = nullptr;
      ins->basisSlots = nullptr;
      ins->installed = 0;
      ins->garbage = 0;
      ins->initSlotsCalled = 0;
      ins->initializeInProgress = 0;
      ins->reteSynchronized = 0;
      ins->name = nullptr;
      ins->depth = EvaluationData(theEnv)->EvaluationDepth;
      ins->hashTableIndex = 0;
      ins->busy = 0;
      ins->cls = nullptr;
      ins->prvClass = nullptr;
      ins->nxtClass = nullptr;
      ins->prvHash = nullptr;
      ins->nxtHash = nullptr;
      ins->prvList = nullptr;
      ins->nxtList = nullptr;
      ins->slotAddresses = nullptr;
      ins->slots = nullptr;
      ins->queuedMatchAction = nullptr;
      return ins;
     }

   /* The instance of that name whose class belongs to the module of cls,
      if any; *prv receives the instance after which a new one of that
      name goes: the last one of the name's run, or the last of the chain
      when the name does not occur (none for an empty bucket). */
   struct instance *InstanceLocationInfo(void *theEnv, struct defclass *cls,
                                         struct symbolHashNode *iname, struct instance **prv,
                                         unsigned *hashTableIndex)
     {
      *hashTableIndex = HashInstance(iname);
      struct instance *ins = InstanceData(theEnv)->InstanceHashTable[*hashTableIndex];
      *prv = nullptr;

      // Names are atoms, so comparing pointers is enough. Instances of one name stand next to each
      // other in a chain, which lets the second loop stop at the first different name. With the
      // chain b, a (module M1), a (module M2), c, a search for a in module M3 finds nothing and
      // leaves *prv on the second a, so the new one goes in before c.
      while ((ins != nullptr) && (ins->name != iname))
        {
         *prv = ins;
         ins = ins->nxtHash;
        }
      while ((ins != nullptr) && (ins->name == iname))
        {
         // The same name in a different module is no clash. When a match is returned, *prv is only
         // its predecessor and not an insertion point, so a caller that removes the match has to
         // search again.
         if (ClassModule(ins->cls) == ClassModule(cls)) return ins;
         *prv = ins;
         ins = ins->nxtHash;
        }
      return nullptr;
     }

   // Puts the instance into its hash chain after iprv and at the end of both the class list and
   // the global list, so those two keep creation order. The class must be set already, and iprv
   // must still be in the chain of that index: a handler run between the search and this call
   // could make it stale.
   void LinkInstance(void *theEnv, struct instance *ins, struct instance *iprv,
                     unsigned hashTableIndex)
     {
      struct instanceData *data = InstanceData(theEnv);
      struct defclass *cls = ins->cls;

      ins->hashTableIndex = hashTableIndex;
      ins->prvHash = iprv;
      if (iprv == nullptr)
        {
         ins->nxtHash = data->InstanceHashTable[hashTableIndex];
         data->InstanceHashTable[hashTableIndex] = ins;
        }
      else
        {
         ins->nxtHash = iprv->nxtHash;
         iprv->nxtHash = ins;
        }
      // The successor's back link is mended for both cases above, since each has just set nxtHash.
      if (ins->nxtHash != nullptr) ins->nxtHash->prvHash = ins;

      ins->prvClass = cls->instanceListBottom;
      ins->nxtClass = nullptr;
      if (cls->instanceListBottom == nullptr) cls->instanceList = ins;
      else cls->instanceListBottom->nxtClass = ins;
      cls->instanceListBottom = ins;

      ins->prvList = data->InstanceListBottom;
      ins->nxtList = nullptr;
      if (data->InstanceListBottom == nullptr) data->InstanceList = ins;
      else data->InstanceListBottom->nxtList = ins;
      data->InstanceListBottom = ins;

      data->InstancesChanged = TRUE;
     }

   /* The instance keeps its own links: a walk that stands on it can still
      move on. */
   void UnlinkInstance(void *theEnv, struct instance *ins)
     {
      struct instanceData *data = InstanceData(theEnv);
      struct defclass *cls = ins->cls;

      // An instance without a predecessor is the head of its chain, so the bucket itself must move
      // on; the index saved by LinkInstance finds it without hashing the name again. The class
      // list and the global list below follow the same pattern at both of their ends.
      if (ins->prvHash != nullptr) ins->prvHash->nxtHash = ins->nxtHash;
      else data->InstanceHashTable[ins->hashTableIndex] = ins->nxtHash;
      if (ins->nxtHash != nullptr) ins->nxtHash->prvHash = ins->prvHash;

      if (ins->prvClass != nullptr) ins->prvClass->nxtClass = ins->nxtClass;
      else cls->instanceList = ins->nxtClass;
      if (ins->nxtClass != nullptr) ins->nxtClass->prvClass = ins->prvClass;
      else cls->instanceListBottom = ins->prvClass;

      if (ins->prvList != nullptr) ins->prvList->nxtList = ins->nxtList;
      else data->InstanceList = ins->nxtList;
      if (ins->nxtList != nullptr) ins->nxtList->prvList = ins->prvList;
      else data->InstanceListBottom = ins->prvList;
     }

   /* Gives InstanceBeingBuilt its slot cells: shared slots point at their
      descriptor's cell, local ones at cells of their own. A cell without a
      value gets a placeholder (nil or an empty multifield) and, when an
      initialisation follows, demands a value from it. */
   void BuildDefaultSlots(void *theEnv, intBool initMessage)
     {
      struct instance *ins = InstanceData(theEnv)->InstanceBeingBuilt;
      struct defclass *cls = ins->cls;
      unsigned count = cls->instanceSlotCount;
      // An instance of a class without slots keeps null slot arrays.
      if (count == 0) return;

      ins->slotAddresses = (struct instanceSlot **) gm2(theEnv, sizeof(struct instanceSlot *) * count);
      // Only local slots need cells of their own; with shared slots alone, `slots` stays null
      // while slotAddresses is still filled.
      if (cls->localInstanceSlotCount != 0)
        {
         ins->slots = (struct instanceSlot *)
            gm2(theEnv, sizeof(struct instanceSlot) * cls->localInstanceSlotCount);
        }

      void *nilSymbol = nullptr;
      unsigned local = 0;
      for (unsigned i = 0; i < count; i++)
        {
         struct slotDescriptor *sd = cls->instanceTemplate[i];
         struct instanceSlot *sp;
         if (sd->shared)
           {
            // Counts this instance as a user of the shared slot, whether or not the cell already
            // holds a value.
            sd->sharedCount++;
            sp = &sd->sharedValue;
            /* A value left by deleted instances alone is gone for a new user. */
            if ((sp->value != nullptr) && (! SharedSlotUsedByOthers(theEnv, sd, ins)))
              { ReleaseStaleSharedValue(theEnv, sd); }
           }
         else
           {
            // `local` advances for local slots only, so the cells are packed in template order.
            // For a template of x (local), y (shared) and z (local), slotAddresses holds
            // &slots[0], y's shared cell and &slots[1].
            sp = &ins->slots[local++];
            // The null marks the new cell as empty for the test below, which treats local and
            // shared cells alike.
            sp->value = nullptr;
           }
         sp->desc = sd;
         ins->slotAddresses[i] = sp;

         // Only a shared cell can arrive here with a value. It belongs to other instances as well,
         // so it is kept and no override is demanded for it.
         if (sp->value != nullptr)
           { sp->valueRequired = FALSE; }
         else
           {
            // EvaluateClassDefaults reads this bit to tell a slot that must still be given a value
            // from one that may keep what it has.
            sp->valueRequired = initMessage;
            if (sd->multiple)
              {
               sp->type = MULTIFIELD;
               // Each multifield slot gets its own empty multifield, while the nil symbol is
               // looked up once and used for all single-field slots. Both kinds are installed, so
               // a placeholder is held by a reference count just as an ordinary slot value is.
               sp->value = CreateMultifield2(theEnv, 0L);
               MultifieldInstall(theEnv, (struct multifield *) sp->value);
              }
            else
              {
               if (nilSymbol == nullptr) nilSymbol = EnvAddSymbol(theEnv, "nil");
               sp->type = SYMBOL;
               sp->value = nilSymbol;
               AtomInstall(theEnv, SYMBOL, sp->value);
              }
           }
         // Cleared for shared cells too, because the bit lives in the cell and not in the
         // instance.
         sp->override = FALSE;
        }
     }

   // The two directions are not mirror images. Setting raises the counts on the name and the class
   // and the number of instances; clearing lowers only the number. A deleted instance may still be
   // asked for its name, so the name's count is dropped when the record itself is freed, as
   // QuashInstance does.
   void InstallInstance(void *theEnv, struct instance *ins, intBool set)
     {
      if (set)
        {
         // Makes a repeated call harmless: the trace line and the counts happen once per instance.
         if (ins->installed) return;
         if (ins->cls->traceInstances) PrintInstanceWatch(theEnv, "==>", ins);
         ins->installed = 1;
         // Replaces the depth taken in NewInstance; QuashInstance compares it with the depth at
         // deletion.
         ins->depth = EvaluationData(theEnv)->EvaluationDepth;
         IncrementSymbolCount(ins->name);
         IncrementDefclassBusyCount(theEnv, ins->cls);
         InstanceData(theEnv)->GlobalNumberOfInstances++;
         return;
        }
      if (! ins->installed) return;
      ins->installed = 0;
      VORTE_ASSERT(InstanceData(theEnv)->GlobalNumberOfInstances > 0);
      InstanceData(theEnv)->GlobalNumberOfInstances--;
     }

   /* The name part of a possibly module-qualified new instance name, which
      may only name the class's own module; none after error INSMNGR11. */
   struct symbolHashNode *NewInstanceBareName(void *theEnv, struct symbolHashNode *iname,
                                              struct defclass *cls)
     {
      const char *fullName = ValueToString(iname);
      size_t modulePosition = FindModuleSeparator(fullName);
      // A position of 0 means that the name has no module part, and it is used as it is. For a
      // class of module M, "a" and "M::a" both give a, while "N::a" ends in the error below.
      if (modulePosition == 0) return iname;

      struct symbolHashNode *moduleName = ExtractModuleName(theEnv, modulePosition, fullName);
      struct symbolHashNode *bareName = ExtractConstructName(theEnv, modulePosition, fullName);
      if ((moduleName == nullptr) || (moduleName != ClassModule(cls)->name) || (bareName == nullptr))
        {
         PrintErrorID(theEnv, "INSMNGR", 11, TRUE);
         EnvPrintRouter(theEnv, WERROR, "Invalid module specifier in new instance name.\n");
         SetEvaluationError(theEnv, TRUE);
         return nullptr;
        }
      return bareName;
     }

   /* [INSMNGR5]: an instance of the new one's name stays. */
   void OldInstanceStaysError(void *theEnv, struct symbolHashNode *name)
     {
      PrintErrorIDFormatted(theEnv, "INSMNGR", 5, FALSE, "Unable to delete old instance %s.\n",
                            ValueToString(name));
      SetEvaluationError(theEnv, TRUE);
     }

   /* Deletes the instance that a new one of the same name replaces; FALSE
      when it is still being made or its delete handler refused. */
   intBool ReplaceOldInstance(void *theEnv, struct instance *old)
     {
      // An uninstalled instance is in the middle of its initialisation. This happens when a slot
      // override of instance a itself evaluates a make-instance of a in the same module: deleting
      // the outer a would pull it from under its own initialisation.
      if (! old->installed)
        {
         PrintErrorIDFormatted(theEnv, "INSMNGR", 4, FALSE,
                               "The instance %s has a slot-value which depends on the instance definition.\n",
                               ValueToString(old->name));
         SetEvaluationError(theEnv, TRUE);
         return FALSE;
        }

      struct symbolHashNode *name = old->name;
      // The busy count keeps QuashInstance from freeing the record at once, so `garbage` can still
      // be read after the deletion. The symbol count does the same for the name, which the caller
      // goes on to use for the new instance.
      old->busy++;
      IncrementSymbolCount(name);
      if (! old->garbage)
        {
         if (InstanceData(theEnv)->UseInstanceMessages)
           { DirectMessage(theEnv, MessageHandlerData(theEnv)->DeleteMessageSymbol, old, nullptr, nullptr); }
         else
           { QuashInstance(theEnv, old); }
        }
      VORTE_ASSERT(old->busy > 0);
      old->busy--;
      DecrementSymbolCount(theEnv, name);

      // Success is judged by the state of the instance and not by the message's result, since a
      // delete handler can end without deleting. On the failing path the instance is still alive
      // and holds its name for the error message.
      if (old->garbage) return TRUE;
      OldInstanceStaysError(theEnv, name);
      return FALSE;
     }

   // Marks the instance deleted and queues it for a later collection. The caller must have
   // unlinked it already; this changes none of the tables.
   void PutGarbageInstance(void *theEnv, struct instance *ins)
     {
      ins->garbage = 1;
      struct igarbage *node = get_struct(theEnv, igarbage);
      node->ins = ins;
      node->nxt = InstanceData(theEnv)->GarbageInstanceList;
      InstanceData(theEnv)->GarbageInstanceList = node;
      // Two pieces of memory are announced as waiting to be collected, the instance and its list
      // node, and the byte count adds the sizes of the same two.
      UtilityData(theEnv)->EphemeralCount += 2;
      UtilityData(theEnv)->EphemeralBytes += sizeof(struct instance) + sizeof(struct igarbage);
     }

   /* Stores the overrides of the chain (pairs of a slot-name expression and
      a marker holding the value expressions), by the slots' put- messages
      or directly. Each stored cell gets its override bit, which keeps the
      class default away from it. */
   intBool InsertSlotOverrides(void *theEnv, struct instance *ins, struct expr *slot_exp)
     {
      /* Halted by an error of the create message, which stays pending:
         no part of the initialisation can run. */
      if (GetHaltExecution(theEnv)) return FALSE;
      // Starts from a clear error flag, so that the test after each store sees only what that
      // override caused.
      SetEvaluationError(theEnv, FALSE);
      // Each round takes two links. The overrides (x 1) (y 2 3) arrive as x, marker, y, marker,
      // with the values hanging from the markers' argument lists. SlotOverrideArguments has
      // checked that the number of links is even, so the marker exists for each name.
      for (; slot_exp != nullptr; slot_exp = slot_exp->nextArg->nextArg)
        {
         DATA_OBJECT temp, junk;
         if (EvaluateExpression(theEnv, slot_exp, &temp) || (temp.type != SYMBOL))
           {
            PrintErrorID(theEnv, "INSMNGR", 9, FALSE);
            EnvPrintRouter(theEnv, WERROR, "Expected a valid slot name for slot-override.\n");
            SetEvaluationError(theEnv, TRUE);
            return FALSE;
           }

         struct instanceSlot *slot = FindInstanceSlot(theEnv, ins, (struct symbolHashNode *) temp.value);
         if (slot == nullptr)
           {
            PrintErrorIDFormatted(theEnv, "INSMNGR", 13, FALSE,
                                  "Slot %s does not exist in instance %s.\n",
                                  ValueToString(temp.value), ValueToString(ins->name));
            SetEvaluationError(theEnv, TRUE);
            return FALSE;
           }

         // Null for an override written without values, as in (x).
         struct expr *values = slot_exp->nextArg->argList;
         if (InstanceData(theEnv)->UseInstanceMessages)
           { DirectMessage(theEnv, slot->desc->overrideMessage, ins, &junk, values); }
         else if (values == nullptr)
           {
            // An override without values asks for the slot's default: the missing-argument value
            // stands for it and passes the slot check. The range 0 to -1 is an empty one.
            SetResult(&temp, MULTIFIELD, ProceduralPrimitiveData(theEnv)->MissingArgumentValue);
            temp.begin = 0;
            temp.end = -1;
            PutSlotValue(theEnv, ins, slot, &temp, &junk, "function make-instance");
           }
         else if (EvaluateAndStoreInDataObject(theEnv, (int) slot->desc->multiple, values, &temp, TRUE))
           { PutSlotValue(theEnv, ins, slot, &temp, &junk, "function make-instance"); }

         // Stops at the first failure. Overrides stored before it stay in their slots;
         // MakeInstanceCommand then deletes the instance, while InitializeInstanceCommand leaves
         // it as it is.
         if (EvaluationData(theEnv)->EvaluationError) return FALSE;
         // Set only after an error-free store, and consumed by EvaluateClassDefaults.
         slot->override = TRUE;
        }
      return TRUE;
     }

   /* The body of init-slots: the class defaults go to every slot that no
      override has set; a shared slot takes its static default only at its
      first instance. */
   void EvaluateClassDefaults(void *theEnv, struct instance *ins)
     {
      // The flag is raised by CoreInitializeInstance, so a call outside an initialisation cannot
      // write defaults over the slots of a finished instance.
      if (! ins->initializeInProgress)
        {
         PrintErrorID(theEnv, "INSMNGR", 15, FALSE);
         EnvPrintRouter(theEnv, WERROR, "init-slots not valid in this context.\n");
         SetEvaluationError(theEnv, TRUE);
         return;
        }

      for (unsigned i = 0; i < ins->cls->instanceSlotCount; i++)
        {
         struct instanceSlot *slot = ins->slotAddresses[i];
         struct slotDescriptor *sd = slot->desc;
         if (! slot->override)
           {
            DATA_OBJECT temp, junk;
            // Three cases in order: a dynamic default is evaluated afresh for each initialisation;
            // a static one is stored without checking, unless the slot is shared and another
            // instance uses it; otherwise the slot must already have a value. The second instance
            // of a class thus keeps the shared value that the first one set, and passes the last
            // test because BuildDefaultSlots demanded nothing of it.
            if (sd->dynamicDefault)
              {
               if (EvaluateAndStoreInDataObject(theEnv, (int) sd->multiple,
                                                (struct expr *) sd->defaultValue, &temp, TRUE))
                 { PutSlotValue(theEnv, ins, slot, &temp, &junk, "function init-slots"); }
              }
            else if (((! sd->shared) || (! SharedSlotUsedByOthers(theEnv, sd, ins))) && (! sd->noDefault))
              { DirectPutSlotValue(theEnv, ins, slot, (DATA_OBJECT *) sd->defaultValue, &junk); }
            else if (slot->valueRequired)
              {
               PrintErrorIDFormatted(theEnv, "INSMNGR", 14, FALSE,
                                     "Override required for slot %s in instance %s.\n",
                                     ValueToString(sd->slotName->name), ValueToString(ins->name));
               SetEvaluationError(theEnv, TRUE);
              }
            // The demand holds for one initialisation only; a later initialize-instance finds the
            // slot with a value and does not ask for an override again.
            slot->valueRequired = FALSE;
            if (ins->garbage)
              {
               EnvPrintRouter(theEnv, WERROR, ValueToString(ins->name));
               EnvPrintRouter(theEnv, WERROR, " instance deleted by slot-override evaluation.\n");
               SetEvaluationError(theEnv, TRUE);
              }
            // Leaves before initSlotsCalled is set, so an initialisation cut short does not count
            // as done.
            if (EvaluationData(theEnv)->EvaluationError) return;
           }
         // The override has done its work, and the next initialisation starts with the bit clear.
         slot->override = FALSE;
        }
      // Reached only when the loop has gone through all the slots. CoreInitializeInstance returns
      // this bit as its result.
      ins->initSlotsCalled = 1;
     }

   /* The class argument of a make-instance call: a class reference made
      by the parser, or an expression that names a class visible here. */
   struct defclass *MakeInstanceClass(void *theEnv, struct expr *classExp, const char *func)
     {
      // A class reference is used directly, without evaluation or a search by name.
      if (classExp->type == DEFCLASS_PTR) return (struct defclass *) classExp->value;

      DATA_OBJECT temp;
      if (EvaluateExpression(theEnv, classExp, &temp)) return nullptr;
      if (temp.type != SYMBOL)
        {
         PrintErrorID(theEnv, "INSMNGR", 2, FALSE);
         EnvPrintRouter(theEnv, WERROR, "Expected a valid class name for new instance.\n");
         SetEvaluationError(theEnv, TRUE);
         return nullptr;
        }
      struct defclass *cls = LookupDefclassInScope(theEnv, DOToString(temp));
      // The null from the failed lookup is also the return value, so the caller needs no separate
      // error test.
      if (cls == nullptr) ClassExistError(theEnv, func, DOToString(temp));
      return cls;
     }
  }

// Runs the active form of a command with object matching held, so that the changes it makes are
// matched together afterwards and not one store at a time.
void CallWithMatchingDelayed(void *theEnv, DATA_OBJECT *result,
                             void (*activeForm)(void *, DATA_OBJECT_PTR_ARG))
  {
   int delaySetting = SetDelayObjectPatternMatching(theEnv, TRUE);
   (*activeForm)(theEnv, result);
   // Restores the earlier setting instead of switching the delay off. When such a call is nested
   // in another, the inner one puts back TRUE, and matching stays held until the outer one ends.
   SetDelayObjectPatternMatching(theEnv, delaySetting);
  }

// Splits the arguments of the running call after its `leading` fixed ones. For make-instance, with
// 2, the arguments name, class, x, marker leave `last` on the class and two links behind it, which
// is even and accepted. A call without overrides gives a null chain and succeeds; one with too few
// fixed arguments runs off the list and is an error.
intBool SlotOverrideArguments(void *theEnv, unsigned leading, struct expr **overrides)
  {
   struct expr *last = GetFirstArgument();
   for (unsigned i = 1; (i < leading) && (last != nullptr); i++) last = last->nextArg;
   if ((last == nullptr) || ((CountArguments(last->nextArg) % 2) != 0))
     {
      SyntaxErrorMessage(theEnv, ValueToString(ExpressionFunctionCallName(
                                    EvaluationData(theEnv)->EvaluatingExpression)));
      SetEvaluationError(theEnv, TRUE);
      return FALSE;
     }
   *overrides = last->nextArg;
   return TRUE;
  }

void MakeInstanceCommand(void *theEnv, DATA_OBJECT_PTR_ARG result)
  {
   // FALSE is set first, so each early return below already has its result.
   SetResultFalse(theEnv, result);
   struct expr *overrides;
   if (! SlotOverrideArguments(theEnv, 2, &overrides)) return;
   struct expr *call = EvaluationData(theEnv)->EvaluatingExpression;
   const char *func = ValueToString(ExpressionFunctionCallName(call));
   struct expr *nameExp = call->argList;

   DATA_OBJECT temp;
   if (EvaluateExpression(theEnv, nameExp, &temp)) return;
   if ((temp.type != SYMBOL) && (temp.type != INSTANCE_NAME))
     {
      PrintErrorID(theEnv, "INSMNGR", 1, FALSE);
      EnvPrintRouter(theEnv, WERROR, "Expected a valid name for new instance.\n");
      SetEvaluationError(theEnv, TRUE);
      return;
     }
   struct symbolHashNode *iname = (struct symbolHashNode *) temp.value;

   struct defclass *cls = MakeInstanceClass(theEnv, nameExp->nextArg, func);
   if (cls == nullptr) return;

   struct instance *ins = BuildInstance(theEnv, iname, cls, TRUE);
   if (ins == nullptr) return;

   // Anything but TRUE counts as failure, including an init handler that ended without running
   // init-slots. The half-made instance is then deleted, so a failed call leaves none behind;
   // CoreInitializeInstance has set `installed` again, without which QuashInstance would refuse.
   if (CoreInitializeInstance(theEnv, ins, overrides) != TRUE)
     {
      QuashInstance(theEnv, ins);
      return;
     }
   SetResult(result, INSTANCE_NAME, GetFullInstanceName(theEnv, ins));
  }

void InactiveMakeInstance(void *theEnv, DATA_OBJECT_PTR_ARG result)
  {
   CallWithMatchingDelayed(theEnv, result, MakeInstanceCommand);
  }

void InitializeInstanceCommand(void *theEnv, DATA_OBJECT_PTR_ARG result)
  {
   SetResultFalse(theEnv, result);
   struct expr *overrides;
   if (! SlotOverrideArguments(theEnv, 1, &overrides)) return;
   struct instance *ins = CheckInstance(theEnv, "initialize-instance");
   if (ins == nullptr) return;
   // Unlike make-instance, a failure here does not delete the instance, which existed before the
   // call.
   if (CoreInitializeInstance(theEnv, ins, overrides) == TRUE)
     { SetResult(result, INSTANCE_NAME, ins->name); }
  }

void InactiveInitializeInstance(void *theEnv, DATA_OBJECT_PTR_ARG result)
  {
   CallWithMatchingDelayed(theEnv, result, InitializeInstanceCommand);
  }

void InitSlotsCommand(void *theEnv, DATA_OBJECT_PTR_ARG result)
  {
   SetResultFalse(theEnv, result);
   // Cleared so that the test at the end reports errors of the defaults alone.
   SetEvaluationError(theEnv, FALSE);
   // Must come before GetActiveInstance, which takes the receiver from the running message and has
   // none to take outside a handler.
   if (! CheckCurrentMessage(theEnv, "init-slots", TRUE)) return;
   struct instance *ins = GetActiveInstance(theEnv);
   EvaluateClassDefaults(theEnv, ins);
   if (! EvaluationData(theEnv)->EvaluationError)
     { SetResult(result, INSTANCE_ADDRESS, ins); }
  }

// Returns the new instance, linked and installed but not yet initialised, or null. The refusals
// for matching, abstract classes and bad names come before an old instance of the name is touched,
// so a call that fails there changes no instance.
struct instance *BuildInstance(void *theEnv, struct symbolHashNode *iname, struct defclass *cls,
                               intBool initMessage)
  {
   struct instanceData *data = InstanceData(theEnv);

   if (EngineData(theEnv)->JoinOperationInProgress && cls->reactive)
     {
      PrintErrorIDFormatted(theEnv, "INSMNGR", 10, FALSE,
                            "Cannot create instances of reactive classes while\n"
                            "  pattern-matching is in process.\n");
      SetEvaluationError(theEnv, TRUE);
      return nullptr;
     }
   if (cls->abstract)
     {
      PrintErrorIDFormatted(theEnv, "INSMNGR", 3, FALSE,
                            "Cannot create instances of abstract class %s.\n",
                            ValueToString(GetConstructNamePointer(&cls->header)));
      SetEvaluationError(theEnv, TRUE);
      return nullptr;
     }

   iname = NewInstanceBareName(theEnv, iname, cls);
   if (iname == nullptr) return nullptr;

   struct instance *iprv;
   unsigned hashTableIndex;
   // iprv and hashTableIndex remember where the new instance goes. No handler may run between the
   // last search and LinkInstance, which is why replacing the old instance is followed by a second
   // search.
   struct instance *old = InstanceLocationInfo(theEnv, cls, iname, &iprv, &hashTableIndex);
   if (old != nullptr)
     {
      if (! ReplaceOldInstance(theEnv, old)) return nullptr;
      /* The delete handlers may have changed the chain, or made another
         instance of the name (by a reset, say), which is not replaced in
         turn: two instances would share the name. */
      if (InstanceLocationInfo(theEnv, cls, iname, &iprv, &hashTableIndex) != nullptr)
        {
         OldInstanceStaysError(theEnv, iname);
         return nullptr;
        }
     }

   struct instance *ins = NewInstance(theEnv);
   // BuildDefaultSlots takes the instance from here and not as an argument, so the field must stay
   // set until the slots are built.
   data->InstanceBeingBuilt = ins;
   /* Made by a rule whose logical conditions no longer hold, the instance
      is dropped without a word. */
   if (! AddLogicalDependencies(theEnv, &ins->header, FALSE))
     {
      // Nothing but the record has to be given back: no slots exist yet, no count has been raised
      // and no table points to it.
      rtn_struct(theEnv, instance, ins);
      data->InstanceBeingBuilt = nullptr;
      return nullptr;
     }
   ins->name = iname;
   ins->cls = cls;
   // Needs `cls`, set just above. The slots are complete before the instance is linked, so a walk
   // over the tables does not meet one without its cells.
   BuildDefaultSlots(theEnv, initMessage);
   LinkInstance(theEnv, ins, iprv, hashTableIndex);
   InstallInstance(theEnv, ins, TRUE);
   data->InstanceBeingBuilt = nullptr;

   if (data->UseInstanceMessages)
     {
      DATA_OBJECT temp;
      DirectMessage(theEnv, MessageHandlerData(theEnv)->CreateMessageSymbol, ins, &temp, nullptr);
     }
   /* A create handler that deleted the instance leaves nothing to match
      or to initialise. */
   if (ins->garbage) return nullptr;
   // The network learns of the instance after the create message but before overrides and
   // defaults, so slots can still hold placeholders at this point. The later stores report their
   // own changes, and the inactive forms hold matching until those are done.
   if (cls->reactive) ObjectNetworkAction(theEnv, OBJECT_ASSERT, ins, -1);
   return ins;
  }

// Returns TRUE only when overrides and defaults went through without an error and init-slots ran
// to its end. It works on new instances and on existing ones alike, and deletes nothing itself.
intBool CoreInitializeInstance(void *theEnv, struct instance *ins, struct expr *ovrexp)
  {
   if (! ins->installed)
     {
      PrintErrorIDFormatted(theEnv, "INSMNGR", 7, FALSE, "Instance %s is already being initialized.\n",
                            ValueToString(ins->name));
      SetEvaluationError(theEnv, TRUE);
      return FALSE;
     }

   ins->initializeInProgress = 1;
   // Cleared directly and not through InstallInstance, so the number of instances does not change.
   // While the bit is clear, the instance cannot be deleted, replaced or initialised a second
   // time: QuashInstance, ReplaceOldInstance and the test above each refuse it.
   ins->installed = 0;
   ins->initSlotsCalled = 0;
   // Keeps the record in memory while handlers and slot expressions run, since the code after them
   // still reads it.
   ins->busy++;

   intBool overridden = InsertSlotOverrides(theEnv, ins, ovrexp);
   if (overridden)
     {
      if (InstanceData(theEnv)->UseInstanceMessages)
        {
         DATA_OBJECT temp;
         DirectMessage(theEnv, MessageHandlerData(theEnv)->InitMessageSymbol, ins, &temp, nullptr);
        }
      else
        { EvaluateClassDefaults(theEnv, ins); }
     }

   // Put back before the outcome is examined, so that each return below leaves an instance that
   // can be deleted again.
   ins->installed = 1;
   VORTE_ASSERT(ins->busy > 0);
   ins->busy--;
   /* Failed or not, the initialisation is over: an instance that stayed
      marked would take later stores as overrides and let initialize-only
      slots be written. */
   ins->initializeInProgress = 0;

   // InsertSlotOverrides failed on an error raised earlier, so the general message below is not
   // added to it.
   if (! overridden) return FALSE;
   if (EvaluationData(theEnv)->EvaluationError)
     {
      PrintErrorIDFormatted(theEnv, "INSMNGR", 8, FALSE,
                            "An error occurred during the initialization of instance %s.\n",
                            ValueToString(ins->name));
      return FALSE;
     }
   // 0 when an init handler finished without error but init-slots was not completed.
   return ins->initSlotsCalled;
  }

/* Instances of reactive classes cannot be deleted while a change is being
   matched: their matches would be taken from under the match. TRUE, after
   the error, when the instance of the class is not to be deleted now. */
static intBool ReactiveDeletionRefused(void *theEnv, struct defclass *cls)
  {
   if (! (EngineData(theEnv)->JoinOperationInProgress && cls->reactive)) return FALSE;
   PrintErrorIDFormatted(theEnv, "INSMNGR", 12, FALSE,
                         "Cannot delete instances of reactive classes while\n"
                         "  pattern-matching is in process.\n");
   SetEvaluationError(theEnv, TRUE);
   return TRUE;
  }

// Deletes the instance without sending messages; TRUE when it was deleted. An instance already
// deleted gives FALSE without a message, while the other two refusals set the evaluation error.
// After TRUE the record may be gone, so a caller that still needs it must hold its busy count, as
// ReplaceOldInstance does.
intBool QuashInstance(void *theEnv, struct instance *ins)
  {
   if (ReactiveDeletionRefused(theEnv, ins->cls)) return FALSE;
   if (ins->garbage) return FALSE;
   if (! ins->installed)
     {
      PrintErrorIDFormatted(theEnv, "INSMNGR", 6, FALSE,
                            "Cannot delete instance %s during initialization.\n",
                            ValueToString(ins->name));
      SetEvaluationError(theEnv, TRUE);
      return FALSE;
     }

   // The trace, the dependencies and the network all come first, while the instance still has its
   // slots and its place in the lists.
   if (ins->cls->traceInstances) PrintInstanceWatch(theEnv, "<==", ins);
   RemoveEntityDependencies(theEnv, &ins->header);
   if (ins->cls->reactive) ObjectNetworkAction(theEnv, OBJECT_RETRACT, ins, -1);

   UnlinkInstance(theEnv, ins);
   InstallInstance(theEnv, ins, FALSE);
   ReleaseDeletedInstanceData(theEnv, ins);

   struct instanceData *data = InstanceData(theEnv);
   // The record is freed at once only when nothing counts on it and evaluation has come back above
   // the depth at which it was made. Made at depth 3 and deleted at depth 1, it can go now (3 >
   // 1); deleted at depth 3 it waits on the garbage list, because values of that evaluation may
   // still hold its address.
   if ((ins->busy == 0) && (ins->depth > EvaluationData(theEnv)->EvaluationDepth) &&
       (! data->KeepGarbageInstances) && (ins->header.busyCount == 0))
     {
      // Gives back the count that InstallInstance took on the name.
      DecrementSymbolCount(theEnv, ins->name);
      rtn_struct(theEnv, instance, ins);
     }
   else
     { PutGarbageInstance(theEnv, ins); }

   data->InstancesChanged = TRUE;
   return TRUE;
  }

// Raises the deletion error if matching is under way and at least one instance belongs to a
// reactive class; otherwise it does nothing. It deletes nothing, and callers learn the outcome
// from the evaluation error.
void NoInstanceResetWhileMatching(void *theEnv)
  {
   if (! EngineData(theEnv)->JoinOperationInProgress) return;
   for (struct instance *ins = InstanceData(theEnv)->InstanceList; ins != nullptr; ins = ins->nxtList)
     {
      VORTE_ASSERT(! ins->garbage);
      // One such instance is enough: returning here prints the message once and not for each
      // instance.
      if (ins->cls->reactive) { ReactiveDeletionRefused(theEnv, ins->cls); return; }
     }
  }

/* "module::name" is built in a block of exactly its length plus the
   terminating NUL. */
struct symbolHashNode *GetFullInstanceName(void *theEnv, struct instance *theInstance)
  {
   if (theInstance == &InstanceData(theEnv)->DummyInstance)
     { return (struct symbolHashNode *) EnvAddSymbol(theEnv, "Dummy Instance"); }
   // Comes before the class is looked at, so a deleted instance gives its bare name without its
   // `cls` being read.
   if (theInstance->garbage) return theInstance->name;

   struct defmodule *theModule = ClassModule(theInstance->cls);
   // The result depends on the current module. An instance a whose class belongs to MAIN is plain
   // a while MAIN is current, and MAIN::a from elsewhere.
   if (theModule == EnvGetCurrentModule(theEnv)) return theInstance->name;

   const char *moduleName = ValueToString(theModule->name);
   const char *instanceName = ValueToString(theInstance->name);
   // The 3 covers the two colons and the terminating NUL: MAIN and a need 4 + 1 + 3 = 8 bytes for
   // the seven characters of MAIN::a.
   size_t size = std::strlen(moduleName) + std::strlen(instanceName) + 3;
   char *buffer = (char *) gm2(theEnv, size);
   std::snprintf(buffer, size, "%s::%s", moduleName, instanceName);
   struct symbolHashNode *fullName = (struct symbolHashNode *) EnvAddSymbol(theEnv, buffer);
   // The block must be returned with the size it was requested with, which is why `size` is kept.
   rm(theEnv, buffer, size);
   return fullName;
  }
