#include "insfun.h"

#include <vector>

#include "classcom.h"
#include "classfun.h"
#include "classini.h"
#include "constrnt.h"
#include "cstrnchk.h"
#include "engine.h"
#include "expressn.h"
#include "insmngr.h"
#include "memalloc.h"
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
   /* The run of instances of one name starts at the first instance of that
      name in its bucket chain; instances of equal names lie together. */
   struct instance *FirstOfNameRun(void *theEnv, struct symbolHashNode *instanceName)
     {
      struct instance *ins = InstanceData(theEnv)->InstanceHashTable[HashInstance(instanceName)];
      while ((ins != nullptr) && (ins->name != instanceName))
        { ins = ins->nxtHash; }
      return ins;
     }

   struct defmodule *ClassModule(struct defclass *cls)
     { return cls->header.whichModule->theModule; }

   /* The first instance of the run whose class belongs to theModule and is
      visible in currentModule. */
   struct instance *FindInRunByModule(void *theEnv, struct instance *start,
                                      struct defmodule *theModule,
                                      struct defmodule *currentModule)
     {
      for (struct instance *ins = start;
           (ins != nullptr) && (ins->name == start->name);
           ins = ins->nxtHash)
        {
         if ((ClassModule(ins->cls) == theModule) && DefclassInScope(theEnv, ins->cls, currentModule))
           { return ins; }
        }
      return nullptr;
     }

   /* Searches the modules theModule imports from, depth first in import
      order, each module once; then the instances of system classes. */
   struct instance *FindImportedInstance(void *theEnv, struct defmodule *theModule,
                                         struct defmodule *currentModule,
                                         struct instance *startInstance)
     {
      if (ModuleVisited(theEnv, theModule)) return nullptr;
      MarkModuleVisited(theEnv, theModule);

      for (struct portItem *importList = theModule->importList;
           importList != nullptr;
           importList = importList->next)
        {
         struct defmodule *importModule =
            EnvFindDefmodule(theEnv, ValueToString(importList->moduleName));
         if (importModule == nullptr) continue;
         struct instance *ins = FindInRunByModule(theEnv, startInstance, importModule, currentModule);
         if (ins != nullptr) return ins;
         ins = FindImportedInstance(theEnv, importModule, currentModule, startInstance);
         if (ins != nullptr) return ins;
        }

      for (struct instance *ins = startInstance;
           (ins != nullptr) && (ins->name == startInstance->name);
           ins = ins->nxtHash)
        {
         if (ins->cls->system) return ins;
        }
      return nullptr;
     }

   /* The text of a value that a slot refused: a single-field slot given a
      one-field multifield shows that field. */
   void PrintRefusedValue(void *theEnv, DATA_OBJECT *val, struct slotDescriptor *sd)
     {
      if ((val->type == MULTIFIELD) && ! sd->multiple)
        {
         PrintAtom(theEnv, WERROR, GetMFType(val->value, val->begin + 1),
                   GetMFValue(val->value, val->begin + 1));
         return;
        }
      PrintDataObject(theEnv, WERROR, val);
     }

   /* The value a dynamic constraint check looks at: for a single-field
      slot given a one-field multifield, that field. */
   int CheckSlotConstraints(void *theEnv, DATA_OBJECT *val, struct slotDescriptor *sd)
     {
      if ((val->type == MULTIFIELD) && ! sd->multiple)
        {
         DATA_OBJECT field;
         field.type = GetMFType(val->value, val->begin + 1);
         field.value = GetMFValue(val->value, val->begin + 1);
         return ConstraintCheckDataObject(theEnv, &field, sd->constraint);
        }
      return ConstraintCheckDataObject(theEnv, val, sd->constraint);
     }

   /* [INSFUN7] */
   void SingleFieldSlotError(void *theEnv, DATA_OBJECT *val, struct slotDescriptor *sd,
                             struct instance *ins, const char *theCommand)
     {
      PrintErrorID(theEnv, "INSFUN", 7, FALSE);
      PrintDataObject(theEnv, WERROR, val);
      EnvPrintRouter(theEnv, WERROR, " illegal for single-field ");
      PrintSlot(theEnv, WERROR, sd, ins, theCommand);
      EnvPrintRouter(theEnv, WERROR, ".\n");
      SetEvaluationError(theEnv, TRUE);
     }

   /* A slot asked for its default when it has none (default ?NONE). */
   void NoDefaultValueError(void *theEnv, struct slotDescriptor *sd, struct instance *ins)
     {
      PrintErrorIDFormatted(theEnv, "INSMNGR", 14, FALSE,
                            "Override required for slot %s in instance %s.\n",
                            ValueToString(sd->slotName->name), ValueToString(ins->name));
      SetEvaluationError(theEnv, TRUE);
     }

   void InstallSlotValue(void *theEnv, struct slotDescriptor *sd, unsigned short type, void *value)
     {
      if (sd->multiple) MultifieldInstall(theEnv, (struct multifield *) value);
      else AtomInstall(theEnv, type, value);
     }

   void DeinstallSlotValue(void *theEnv, struct slotDescriptor *sd, unsigned short type, void *value)
     {
      if (sd->multiple) MultifieldDeinstall(theEnv, (struct multifield *) value);
      else AtomDeinstall(theEnv, type, value);
     }

   /* While a rule that matched the instance fires, its actions see the
      values from before the first change: the first store of each slot
      copies the old value into the basis cell. */
   void SaveBasisValue(void *theEnv, struct instance *ins, struct instanceSlot *sp)
     {
      struct instanceSlot *bsp =
         &ins->basisSlots[ins->cls->slotNameMap[sp->desc->slotName->id] - 1];
      if (bsp->value != nullptr) return;
      bsp->type = sp->type;
      bsp->value = sp->value;
      InstallSlotValue(theEnv, sp->desc, bsp->type, bsp->value);
     }

   /* A new multifield holding the fields of val (all of its range, or val
      itself as one field), not on the ephemeral list: the slot owns it. */
   struct multifield *SlotMultifieldOf(void *theEnv, DATA_OBJECT *val)
     {
      if (val->type != MULTIFIELD)
        {
         struct multifield *mf = CreateMultifield2(theEnv, 1L);
         SetMFType(mf, 1, val->type);
         SetMFValue(mf, 1, val->value);
         return mf;
        }
      long length = GetpDOLength(val);
      struct multifield *mf = CreateMultifield2(theEnv, length);
      struct multifield *src = (struct multifield *) val->value;
      for (long i = 0; i < length; i++)
        { mf->theFields[i] = src->theFields[val->begin + i]; }
      return mf;
     }

   void TraceSlotChange(void *theEnv, struct instance *ins, struct instanceSlot *sp)
     {
      EnvPrintRouter(theEnv, WTRACE, sp->desc->shared ? "::= shared slot " : "::= local slot ");
      EnvPrintRouter(theEnv, WTRACE, ValueToString(sp->desc->slotName->name));
      EnvPrintRouter(theEnv, WTRACE, " in instance ");
      EnvPrintRouter(theEnv, WTRACE, ValueToString(ins->name));
      EnvPrintRouter(theEnv, WTRACE, " <- ");
      if (sp->type == MULTIFIELD)
        {
         struct multifield *mf = (struct multifield *) sp->value;
         PrintMultifield(theEnv, WTRACE, mf, 0, GetMFLength(mf) - 1, TRUE);
        }
      else
        { PrintAtom(theEnv, WTRACE, sp->type, sp->value); }
      EnvPrintRouter(theEnv, WTRACE, "\n");
     }

   /* Tells the object network of a change of a reactive slot: a local slot
      changes one instance, a shared slot every instance of every class
      that inherits that very slot. */
   void ReportSlotChange(void *theEnv, struct instance *ins, struct instanceSlot *sp)
     {
      if (! sp->desc->shared)
        {
         ObjectNetworkAction(theEnv, OBJECT_MODIFY, ins, (int) sp->desc->slotName->id);
         return;
        }
      int sharedTraversalID = GetTraversalID(theEnv);
      if (sharedTraversalID == -1)
        {
         PrintErrorIDFormatted(theEnv, "INSFUN", 6, FALSE,
                               "Unable to pattern-match on shared slot %s in class %s.\n",
                               ValueToString(sp->desc->slotName->name),
                               ValueToString(GetConstructNamePointer(&sp->desc->cls->header)));
         return;
        }
      NetworkModifyForSharedSlot(theEnv, sharedTraversalID, sp->desc->cls, sp->desc);
      ReleaseTraversalID(theEnv);
      MatchSharedSlotModifies(theEnv);
     }

   /* A read of the slot hands out its own multifield, and the value's
      depth is lowered to that of every evaluation that returned it; holders
      that do not install it (arguments still being gathered, a caller's
      result) rely on that depth. So the multifield the slot lets go of
      becomes garbage no deeper than it already was: stamping it with the
      current depth would let a collection made further down free it under
      them. */
   void ReleaseSlotMultifield(void *theEnv, struct multifield *value)
     {
      short depth = value->depth;
      MultifieldDeinstall(theEnv, value);
      AddToMultifieldList(theEnv, value);
      if (depth < value->depth) value->depth = depth;
     }

   void ReleaseSlotValue(void *theEnv, struct instanceSlot *sp)
     {
      if (sp->desc->multiple)
        { ReleaseSlotMultifield(theEnv, (struct multifield *) sp->value); }
      else
        { AtomDeinstall(theEnv, sp->type, sp->value); }
      sp->value = nullptr;
     }

   void FreeGarbageInstance(void *theEnv, struct instance *ins)
     {
      DecrementSymbolCount(theEnv, ins->name);
      rtn_struct(theEnv, instance, ins);
     }
  }

void InitializeInstanceTable(void *theEnv)
  {
   struct instance **table = (struct instance **)
      gm2(theEnv, sizeof(struct instance *) * INSTANCE_TABLE_HASH_SIZE);
   for (unsigned i = 0; i < INSTANCE_TABLE_HASH_SIZE; i++)
     { table[i] = nullptr; }
   InstanceData(theEnv)->InstanceHashTable = table;
  }

unsigned HashInstance(struct symbolHashNode *cname)
  {
   std::uint32_t bucket = (std::uint32_t) cname->bucket;
   return (unsigned) ((bucket * (std::uint32_t) 11329) % INSTANCE_TABLE_HASH_SIZE);
  }

struct instance *FindInstanceBySymbol(void *theEnv, struct symbolHashNode *moduleAndInstanceName)
  {
   struct defmodule *currentModule = EnvGetCurrentModule(theEnv);
   const char *fullName = ValueToString(moduleAndInstanceName);
   size_t modulePosition = FindModuleSeparator(fullName);

   if (modulePosition == 0)
     { return FindInstanceInModule(theEnv, moduleAndInstanceName, currentModule, currentModule, FALSE); }

   struct symbolHashNode *instanceName = ExtractConstructName(theEnv, modulePosition, fullName);
   if (instanceName == nullptr) return nullptr;

   if (modulePosition == 1)
     { return FindInstanceInModule(theEnv, instanceName, currentModule, currentModule, TRUE); }

   struct symbolHashNode *moduleName = ExtractModuleName(theEnv, modulePosition, fullName);
   struct defmodule *theModule = EnvFindDefmodule(theEnv, ValueToString(moduleName));
   if (theModule == nullptr) return nullptr;
   return FindInstanceInModule(theEnv, instanceName, theModule, currentModule, FALSE);
  }

struct instance *FindInstanceInModule(void *theEnv, struct symbolHashNode *instanceName,
                                      struct defmodule *theModule,
                                      struct defmodule *currentModule, unsigned searchImports)
  {
   struct instance *startInstance = FirstOfNameRun(theEnv, instanceName);
   if (startInstance == nullptr) return nullptr;

   struct instance *ins = FindInRunByModule(theEnv, startInstance, theModule, currentModule);
   if ((ins != nullptr) || ! searchImports) return ins;

   MarkModulesAsUnvisited(theEnv);
   return FindImportedInstance(theEnv, theModule, currentModule, startInstance);
  }

struct instanceSlot *FindInstanceSlot(void *theEnv, struct instance *ins,
                                      struct symbolHashNode *slotName)
  {
   if (ins->slotAddresses == nullptr) return nullptr;
   int i = FindInstanceTemplateSlot(theEnv, ins->cls, slotName);
   return (i == -1) ? nullptr : ins->slotAddresses[i];
  }

int FindInstanceTemplateSlot(void *theEnv, struct defclass *cls, struct symbolHashNode *slotName)
  {
   if (cls->instanceSlotCount == 0) return -1;
   int sid = FindSlotNameID(theEnv, slotName);
   if ((sid == -1) || ((unsigned) sid > cls->maxSlotNameID)) return -1;
   return (int) cls->slotNameMap[sid] - 1;
  }

intBool ValidSlotValue(void *theEnv, DATA_OBJECT *val, struct slotDescriptor *sd,
                       struct instance *ins, const char *theCommand)
  {
   if (val->value == ProceduralPrimitiveData(theEnv)->MissingArgumentValue) return TRUE;

   if ((! sd->multiple) && (val->type == MULTIFIELD) && (GetpDOLength(val) != 1))
     {
      SingleFieldSlotError(theEnv, val, sd, ins, theCommand);
      return FALSE;
     }

   if (val->type == RVOID)
     {
      PrintErrorID(theEnv, "INSFUN", 8, FALSE);
      EnvPrintRouter(theEnv, WERROR, "Void function illegal value for ");
      PrintSlot(theEnv, WERROR, sd, ins, theCommand);
      EnvPrintRouter(theEnv, WERROR, ".\n");
      SetEvaluationError(theEnv, TRUE);
      return FALSE;
     }

   if (EnvGetDynamicConstraintChecking(theEnv))
     {
      int violationCode = CheckSlotConstraints(theEnv, val, sd);
      if (violationCode != NO_VIOLATION)
        {
         PrintErrorID(theEnv, "CSTRNCHK", 1, FALSE);
         PrintRefusedValue(theEnv, val, sd);
         EnvPrintRouter(theEnv, WERROR, " for ");
         PrintSlot(theEnv, WERROR, sd, ins, theCommand);
         ConstraintViolationErrorMessage(theEnv, nullptr, nullptr, 0, 0, nullptr, 0,
                                         violationCode, sd->constraint, FALSE);
         SetEvaluationError(theEnv, TRUE);
         return FALSE;
        }
     }
   return TRUE;
  }

intBool PutSlotValue(void *theEnv, struct instance *ins, struct instanceSlot *sp,
                     DATA_OBJECT *val, DATA_OBJECT *setVal, const char *theCommand)
  {
   if (! ValidSlotValue(theEnv, val, sp->desc, ins, theCommand))
     {
      SetResultFalse(theEnv, setVal);
      return FALSE;
     }
   return DirectPutSlotValue(theEnv, ins, sp, val, setVal);
  }

/* The value a store gives the slot: the value itself or, for the
   missing-argument marker, the slot's default (a dynamic one evaluated into
   *defaultValue); none after an error. */
static DATA_OBJECT *ValueOrDefault(void *theEnv, struct instance *ins, struct slotDescriptor *sd,
                                   DATA_OBJECT *val, DATA_OBJECT *defaultValue)
  {
   if (val->value != ProceduralPrimitiveData(theEnv)->MissingArgumentValue) return val;

   if (sd->dynamicDefault)
     {
      if (! EvaluateAndStoreInDataObject(theEnv, (int) sd->multiple,
                                         (struct expr *) sd->defaultValue, defaultValue, TRUE))
        { return nullptr; }
      return defaultValue;
     }
   if (sd->defaultValue == nullptr)
     {
      NoDefaultValueError(theEnv, sd, ins);
      return nullptr;
     }
   return (DATA_OBJECT *) sd->defaultValue;
  }

/* The new value is installed before the old one is released, so that a
   value stored into its own slot survives. */
static void StoreMultifieldSlot(void *theEnv, struct instanceSlot *sp, DATA_OBJECT *val,
                                DATA_OBJECT *setVal)
  {
   struct multifield *oldValue = (struct multifield *) sp->value;
   struct multifield *newValue = SlotMultifieldOf(theEnv, val);
   MultifieldInstall(theEnv, newValue);
   ReleaseSlotMultifield(theEnv, oldValue);
   sp->type = MULTIFIELD;
   sp->value = newValue;
   SetpType(setVal, MULTIFIELD);
   SetpValue(setVal, newValue);
   setVal->begin = 0;
   setVal->end = GetMFLength(newValue) - 1;
  }

/* A multifield value of one field gives that field. */
static void StoreSingleFieldSlot(void *theEnv, struct instanceSlot *sp, DATA_OBJECT *val,
                                 DATA_OBJECT *setVal)
  {
   unsigned short oldType = (unsigned short) sp->type;
   void *oldValue = sp->value;
   if (val->type == MULTIFIELD)
     {
      sp->type = GetMFType(val->value, val->begin + 1);
      sp->value = GetMFValue(val->value, val->begin + 1);
     }
   else
     {
      sp->type = val->type;
      sp->value = val->value;
     }
   AtomInstall(theEnv, sp->type, sp->value);
   AtomDeinstall(theEnv, oldType, oldValue);
   SetpType(setVal, sp->type);
   SetpValue(setVal, sp->value);
  }

intBool DirectPutSlotValue(void *theEnv, struct instance *ins, struct instanceSlot *sp,
                           DATA_OBJECT *val, DATA_OBJECT *setVal)
  {
   SetResultFalse(theEnv, setVal);
   if (val == nullptr)
     {
      SystemError(theEnv, "INSFUN", 1);
      EnvExitRouter(theEnv, 1);
     }

   struct slotDescriptor *sd = sp->desc;
   DATA_OBJECT defaultValue;
   val = ValueOrDefault(theEnv, ins, sd, val, &defaultValue);
   if (val == nullptr) return FALSE;

   /* A single field is taken from a multifield only when it has exactly
      one; a default evaluated above is not checked by ValidSlotValue. */
   if ((! sd->multiple) && (val->type == MULTIFIELD) && (GetpDOLength(val) != 1))
     {
      SingleFieldSlotError(theEnv, val, sd, ins, nullptr);
      return FALSE;
     }

   if (EngineData(theEnv)->JoinOperationInProgress && sd->reactive &&
       (ins->cls->reactive || sd->shared))
     {
      PrintErrorIDFormatted(theEnv, "INSFUN", 5, FALSE,
                            "Cannot modify reactive instance slots while\n"
                            "  pattern-matching is in process.\n");
      SetEvaluationError(theEnv, TRUE);
      return FALSE;
     }

   if (ins->basisSlots != nullptr) SaveBasisValue(theEnv, ins, sp);

   if (sd->multiple) StoreMultifieldSlot(theEnv, sp, val, setVal);
   else StoreSingleFieldSlot(theEnv, sp, val, setVal);

   sp->override = ins->initializeInProgress;
   if (ins->cls->traceSlots) TraceSlotChange(theEnv, ins, sp);
   InstanceData(theEnv)->InstancesChanged = TRUE;
   /* A shared slot belongs to every instance that inherits it: changed
      through an instance of a non-reactive class, it still changes the
      reactive instances that share it. */
   if (sd->reactive && (ins->cls->reactive || sd->shared)) ReportSlotChange(theEnv, ins, sp);
   return TRUE;
  }

void NetworkModifyForSharedSlot(void *theEnv, int sharedTraversalID, struct defclass *cls,
                                struct slotDescriptor *sd)
  {
   if (TestTraversalID(cls->traversalRecord, sharedTraversalID)) return;
   SetTraversalID(cls->traversalRecord, sharedTraversalID);

   unsigned id = sd->slotName->id;
   if ((cls->instanceSlotCount != 0) && (id <= cls->maxSlotNameID) && (cls->slotNameMap[id] != 0) &&
       (cls->instanceTemplate[cls->slotNameMap[id] - 1] == sd))
     {
      for (struct instance *ins = cls->instanceList; ins != nullptr; ins = ins->nxtClass)
        { QueueSharedSlotModify(theEnv, ins, (int) id); }
     }

   for (unsigned i = 0; i < cls->directSubclasses.classCount; i++)
     { NetworkModifyForSharedSlot(theEnv, sharedTraversalID, cls->directSubclasses.classArray[i], sd); }
  }

void IncrementObjectBasisCount(void *theEnv, void *vins)
  {
   struct instance *ins = (struct instance *) vins;
   if ((ins->header.busyCount == 0) && (ins->cls->instanceSlotCount != 0))
     {
      unsigned count = ins->cls->instanceSlotCount;
      ins->basisSlots = (struct instanceSlot *) gm2(theEnv, sizeof(struct instanceSlot) * count);
      for (unsigned i = 0; i < count; i++)
        {
         ins->basisSlots[i].desc = ins->slotAddresses[i]->desc;
         ins->basisSlots[i].value = nullptr;
        }
     }
   ins->header.busyCount++;
  }

void DecrementObjectBasisCount(void *theEnv, void *vins)
  {
   struct instance *ins = (struct instance *) vins;
   VORTE_ASSERT(ins->header.busyCount > 0);
   ins->header.busyCount--;
   if (ins->header.busyCount != 0) return;

   if (ins->garbage) ReleaseDeletedInstanceData(theEnv, ins);
   if (ins->basisSlots == nullptr) return;

   unsigned count = ins->cls->instanceSlotCount;
   for (unsigned i = 0; i < count; i++)
     {
      struct instanceSlot *bsp = &ins->basisSlots[i];
      if (bsp->value != nullptr) DeinstallSlotValue(theEnv, bsp->desc, (unsigned short) bsp->type, bsp->value);
     }
   rm(theEnv, ins->basisSlots, sizeof(struct instanceSlot) * count);
   ins->basisSlots = nullptr;
  }

void MatchObjectFunction(void *theEnv, void *vins)
  {
   ObjectNetworkAction(theEnv, OBJECT_ASSERT, (struct instance *) vins, -1);
  }

intBool NetworkSynchronized(void *, void *vins)
  {
   return ((struct instance *) vins)->reteSynchronized;
  }

void EnvIncrementInstanceCount(void *, void *theInstance)
  {
   ((struct instance *) theInstance)->busy++;
  }

void EnvDecrementInstanceCount(void *, void *theInstance)
  {
   VORTE_ASSERT(((struct instance *) theInstance)->busy > 0);
   ((struct instance *) theInstance)->busy--;
  }

/* A value handed back from a nested evaluation keeps its instance until
   the caller's evaluation ends. */
void PropagateInstanceDepth(void *theEnv, void *theInstance)
  {
   struct instance *ins = (struct instance *) theInstance;
   int depth = EvaluationData(theEnv)->EvaluationDepth;
   if (ins->depth > depth) ins->depth = depth;
  }

/* A shared value is released with its last instance. */
void RemoveInstanceData(void *theEnv, struct instance *ins)
  {
   DecrementDefclassBusyCount(theEnv, ins->cls);
   struct defclass *cls = ins->cls;

   for (unsigned i = 0; i < cls->instanceSlotCount; i++)
     {
      struct instanceSlot *sp = ins->slotAddresses[i];
      if (sp->desc->shared)
        {
         VORTE_ASSERT(sp->desc->sharedCount > 0);
         if (--sp->desc->sharedCount != 0) continue;
        }
      ReleaseSlotValue(theEnv, sp);
     }

   if (cls->instanceSlotCount != 0)
     {
      rm(theEnv, ins->slotAddresses, sizeof(struct instanceSlot *) * cls->instanceSlotCount);
      if (cls->localInstanceSlotCount != 0)
        { rm(theEnv, ins->slots, sizeof(struct instanceSlot) * cls->localInstanceSlotCount); }
     }
   ins->slotAddresses = nullptr;
   ins->slots = nullptr;
  }

/* A live instance other than ins of cls whose template holds sd itself. */
static bool ClassHoldsSharedSlotUser(void *theEnv, struct defclass *cls, struct slotDescriptor *sd,
                                     struct instance *ins)
  {
   int i = FindInstanceTemplateSlot(theEnv, cls, sd->slotName->name);
   if ((i == -1) || (cls->instanceTemplate[i] != sd)) return false;
   for (struct instance *other = cls->instanceList; other != nullptr; other = other->nxtClass)
     { if (other != ins) return true; }
   return false;
  }

/* A live instance other than ins of a class below cls holding sd itself.
   A subclass that redefines the slot holds sd no more, yet a class below
   it may hold it again (the redefinition is no-inherit), so every class
   below is looked at, once each. Only a class of several superclasses can
   be reached twice; those are marked in seen, indexed by class id and
   sized at the first of them. */
static bool LiveSharedSlotUserBelow(void *theEnv, struct defclass *cls, struct slotDescriptor *sd,
                                    struct instance *ins, std::vector<bool> &seen)
  {
   for (unsigned j = 0; j < cls->directSubclasses.classCount; j++)
     {
      struct defclass *sub = cls->directSubclasses.classArray[j];
      if (sub->directSuperclasses.classCount > 1)
        {
         if (seen.empty()) seen.resize(DefclassData(theEnv)->ClassIdCount, false);
         if (seen[sub->id]) continue;
         seen[sub->id] = true;
        }
      if (ClassHoldsSharedSlotUser(theEnv, sub, sd, ins)) return true;
      if (LiveSharedSlotUserBelow(theEnv, sub, sd, ins, seen)) return true;
     }
   return false;
  }

/* The users of a shared slot are its live instances, and the deleted ones
   that a firing rule holds (their basis count): a deleted instance whose
   data only a retraction waiting in the object match queue holds still
   counts in the slot's count, so that the cell keeps a value for the
   network, but uses it no more. */
intBool SharedSlotUsedByOthers(void *theEnv, struct slotDescriptor *sd, struct instance *ins)
  {
   if (ClassHoldsSharedSlotUser(theEnv, sd->cls, sd, ins)) return TRUE;
   std::vector<bool> seen;
   if (LiveSharedSlotUserBelow(theEnv, sd->cls, sd, ins, seen)) return TRUE;
   if (EngineData(theEnv)->FiringRule == nullptr) return FALSE;
   for (struct igarbage *node = InstanceData(theEnv)->GarbageInstanceList;
        node != nullptr; node = node->nxt)
     {
      struct instance *held = node->ins;
      if ((held->slotAddresses == nullptr) || (held->header.busyCount == 0)) continue;
      int i = FindInstanceTemplateSlot(theEnv, held->cls, sd->slotName->name);
      if ((i != -1) && (held->slotAddresses[i] == &sd->sharedValue)) return TRUE;
     }
   return FALSE;
  }

void ReleaseStaleSharedValue(void *theEnv, struct slotDescriptor *sd)
  {
   VORTE_ASSERT(sd->shared && (sd->sharedValue.value != nullptr));
   ReleaseSlotValue(theEnv, &sd->sharedValue);
  }

void ReleaseDeletedInstanceData(void *theEnv, struct instance *ins)
  {
   if (ins->header.busyCount != 0) return;
   if (ins->cls->reactive && (! ins->reteSynchronized)) return;
   /* Once nothing holds the data, nothing takes them again: the first
      call that finds them free is the only one that releases them. */
   VORTE_ASSERT((ins->cls->instanceSlotCount == 0) || (ins->slotAddresses != nullptr));
   RemoveInstanceData(theEnv, ins);
  }

void CleanupInstances(void *theEnv)
  {
   struct instanceData *data = InstanceData(theEnv);
   if (data->KeepGarbageInstances) return;

   int depth = EvaluationData(theEnv)->EvaluationDepth;
   struct igarbage **link = &data->GarbageInstanceList;
   while (*link != nullptr)
     {
      struct igarbage *node = *link;
      struct instance *ins = node->ins;
      if ((ins->busy != 0) || (ins->header.busyCount != 0) || (ins->depth <= depth))
        {
         link = &node->nxt;
         continue;
        }
      UtilityData(theEnv)->EphemeralCount -= 2;
      UtilityData(theEnv)->EphemeralBytes -= sizeof(struct instance) + sizeof(struct igarbage);
      FreeGarbageInstance(theEnv, ins);
      *link = node->nxt;
      rtn_struct(theEnv, igarbage, node);
     }
  }

/* Instances deleted by another instance's delete handler are skipped; the
   garbage kept meanwhile keeps the links walked here valid. */
void DestroyAllInstances(void *theEnv)
  {
   struct instanceData *data = InstanceData(theEnv);
   SaveCurrentModule(theEnv);
   int savedKeep = data->KeepGarbageInstances;
   data->KeepGarbageInstances = TRUE;

   struct instance *ins = data->InstanceList;
   while (ins != nullptr)
     {
      EnvSetCurrentModule(theEnv, ClassModule(ins->cls));
      DirectMessage(theEnv, MessageHandlerData(theEnv)->DeleteMessageSymbol, ins, nullptr, nullptr);
      ins = ins->nxtList;
      while ((ins != nullptr) && ins->garbage)
        { ins = ins->nxtList; }
     }

   data->KeepGarbageInstances = savedKeep;
   RestoreCurrentModule(theEnv);
  }

int EnvGetInstancesChanged(void *theEnv)
  {
   return InstanceData(theEnv)->InstancesChanged;
  }

void EnvSetInstancesChanged(void *theEnv, int changed)
  {
   InstanceData(theEnv)->InstancesChanged = changed;
  }

/* A deleted instance shows the name it had; the dummy instance, which never
   had one, shows its full name. */
/* "[", the full name, "]": the form an instance name is read back in; a
   deleted instance's full name is its own name. */
static void PrintBracketedInstanceName(void *theEnv, const char *logicalName, struct instance *ins)
  {
   EnvPrintRouter(theEnv, logicalName, "[");
   EnvPrintRouter(theEnv, logicalName, ValueToString(GetFullInstanceName(theEnv, ins)));
   EnvPrintRouter(theEnv, logicalName, "]");
  }

void PrintInstanceName(void *theEnv, const char *logicalName, void *theInstance)
  {
   struct instance *ins = (struct instance *) theInstance;
   if (ins->garbage) EnvPrintRouter(theEnv, logicalName, "<stale instance ");
   PrintBracketedInstanceName(theEnv, logicalName, ins);
   if (ins->garbage) EnvPrintRouter(theEnv, logicalName, ">");
  }

void PrintInstanceLongForm(void *theEnv, const char *logicalName, void *theInstance)
  {
   struct instance *ins = (struct instance *) theInstance;
   intBool isDummy = (ins == &InstanceData(theEnv)->DummyInstance);

   if (PrintUtilityData(theEnv)->PrintInstanceAddressesAsNames)
     {
      if (isDummy)
        { EnvPrintRouter(theEnv, logicalName, "\"<Dummy Instance>\""); }
      else
        { PrintBracketedInstanceName(theEnv, logicalName, ins); }
      return;
     }

   intBool quoted = PrintUtilityData(theEnv)->PrintAddressesAsStrings;
   if (quoted) EnvPrintRouter(theEnv, logicalName, "\"");
   if (isDummy)
     { EnvPrintRouter(theEnv, logicalName, "<Dummy Instance>"); }
   else
     {
      EnvPrintRouter(theEnv, logicalName, ins->garbage ? "<Stale Instance-" : "<Instance-");
      EnvPrintRouter(theEnv, logicalName, ValueToString(GetFullInstanceName(theEnv, ins)));
      EnvPrintRouter(theEnv, logicalName, ">");
     }
   if (quoted) EnvPrintRouter(theEnv, logicalName, "\"");
  }

void PrintInstanceNameAndClass(void *theEnv, const char *logicalName, struct instance *ins,
                               intBool linefeed)
  {
   EnvPrintRouter(theEnv, logicalName, "[");
   EnvPrintRouter(theEnv, logicalName, ValueToString(ins->name));
   EnvPrintRouter(theEnv, logicalName, "] of ");
   PrintClassName(theEnv, logicalName, ins->cls, linefeed);
  }

void PrintSlot(void *theEnv, const char *logicalName, struct slotDescriptor *sd,
               struct instance *ins, const char *theCommand)
  {
   EnvPrintRouter(theEnv, logicalName, "slot ");
   EnvPrintRouter(theEnv, logicalName, ValueToString(sd->slotName->name));
   if (ins != nullptr)
     {
      EnvPrintRouter(theEnv, logicalName, " of instance [");
      EnvPrintRouter(theEnv, logicalName, ValueToString(ins->name));
      EnvPrintRouter(theEnv, logicalName, "]");
     }
   else if (sd->cls != nullptr)
     {
      EnvPrintRouter(theEnv, logicalName, " of class ");
      EnvPrintRouter(theEnv, logicalName, ValueToString(GetConstructNamePointer(&sd->cls->header)));
     }
   EnvPrintRouter(theEnv, logicalName, " found in ");
   if (theCommand != nullptr)
     { EnvPrintRouter(theEnv, logicalName, theCommand); }
   else if (MessageHandlerData(theEnv)->ActiveLink != nullptr)
     { PrintHandler(theEnv, logicalName, MessageHandlerData(theEnv)->ActiveLink->hnd, FALSE); }
  }

struct instance *GetActiveInstance(void *theEnv)
  {
   return (struct instance *) GetNthMessageArgument(theEnv, 0)->value;
  }

struct instance *CheckInstance(void *theEnv, const char *func)
  {
   DATA_OBJECT temp;
   EvaluateExpression(theEnv, GetFirstArgument(), &temp);

   switch (temp.type)
     {
      case INSTANCE_ADDRESS:
        {
         struct instance *ins = (struct instance *) temp.value;
         if (! ins->garbage) return ins;
         StaleInstanceAddress(theEnv, func, 0);
         SetEvaluationError(theEnv, TRUE);
         return nullptr;
        }

      case INSTANCE_NAME:
      case SYMBOL:
        {
         struct instance *ins = FindInstanceBySymbol(theEnv, (struct symbolHashNode *) temp.value);
         if (ins == nullptr) NoInstanceError(theEnv, ValueToString(temp.value), func);
         return ins;
        }

      default:
        PrintErrorIDFormatted(theEnv, "INSFUN", 1, FALSE,
                              "Expected a valid instance in function %s.\n", func);
        SetEvaluationError(theEnv, TRUE);
        return nullptr;
     }
  }

void NoInstanceError(void *theEnv, const char *instanceName, const char *functionName)
  {
   PrintErrorIDFormatted(theEnv, "INSFUN", 2, FALSE, "No such instance %s in function %s.\n",
                         instanceName, functionName);
   SetEvaluationError(theEnv, TRUE);
  }

void StaleInstanceAddress(void *theEnv, const char *functionName, int whichArg)
  {
   PrintErrorID(theEnv, "INSFUN", 4, FALSE);
   EnvPrintRouter(theEnv, WERROR, "Invalid instance-address in function ");
   EnvPrintRouter(theEnv, WERROR, functionName);
   if (whichArg > 0)
     {
      EnvPrintRouter(theEnv, WERROR, ", argument #");
      PrintLongInteger(theEnv, WERROR, (vorteInteger) whichArg);
     }
   EnvPrintRouter(theEnv, WERROR, ".\n");
  }
