#include "insfun.h"

#include "classfun.h"
#include "insmngr.h"
#include "prntutil.h"
#include "router.h"

/* No instance is ever created, so the instance table stays empty and
   every name finds none. */
struct instance *FindInstanceBySymbol(void *, struct symbolHashNode *)
  {
   return nullptr;
  }

void EnvIncrementInstanceCount(void *, void *theInstance)
  {
   ((struct instance *) theInstance)->busy++;
  }

void EnvDecrementInstanceCount(void *, void *theInstance)
  {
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

/* A deleted instance shows the name it had; the dummy instance, which never
   had one, shows its full name. */
void PrintInstanceName(void *theEnv, const char *logicalName, void *theInstance)
  {
   struct instance *ins = (struct instance *) theInstance;
   const char *name = ValueToString(GetFullInstanceName(theEnv, ins));

   if (ins->garbage)
     {
      EnvPrintRouter(theEnv, logicalName, "<stale instance [");
      EnvPrintRouter(theEnv, logicalName, name);
      EnvPrintRouter(theEnv, logicalName, "]>");
      return;
     }
   EnvPrintRouter(theEnv, logicalName, "[");
   EnvPrintRouter(theEnv, logicalName, name);
   EnvPrintRouter(theEnv, logicalName, "]");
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
        { PrintInstanceName(theEnv, logicalName, ins); }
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

void NoInstanceError(void *theEnv, const char *instanceName, const char *functionName)
  {
   PrintErrorID(theEnv, "INSFUN", 2, FALSE);
   EnvPrintRouter(theEnv, WERROR, "No such instance ");
   EnvPrintRouter(theEnv, WERROR, instanceName);
   EnvPrintRouter(theEnv, WERROR, " in function ");
   EnvPrintRouter(theEnv, WERROR, functionName);
   EnvPrintRouter(theEnv, WERROR, ".\n");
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

/* Every value passes until slot values are checked by the instance table. */
intBool ValidSlotValue(void *, DATA_OBJECT *, struct slotDescriptor *, struct instance *,
                       const char *)
  {
   return TRUE;
  }

/* Slots are named in messages once the instance table prints them. */
void PrintSlot(void *, const char *, struct slotDescriptor *, struct instance *, const char *)
  {
  }

/* No instance exists to delete or collect. */
void DestroyAllInstances(void *)
  {
  }

void CleanupInstances(void *)
  {
  }

struct instanceSlot *FindInstanceSlot(void *theEnv, struct instance *ins,
                                      struct symbolHashNode *slotName)
  {
   int position = FindInstanceTemplateSlot(theEnv, ins->cls, slotName);
   return (position == -1) ? nullptr : ins->slotAddresses[position];
  }

int FindInstanceTemplateSlot(void *theEnv, struct defclass *cls, struct symbolHashNode *slotName)
  {
   int id = FindSlotNameID(theEnv, slotName);
   if ((id == -1) || ((unsigned) id > cls->maxSlotNameID)) return -1;
   return (int) cls->slotNameMap[id] - 1;
  }

intBool PutSlotValue(void *, struct instance *, struct instanceSlot *, DATA_OBJECT *, DATA_OBJECT *,
                     const char *)
  {
   return FALSE;
  }

/* Instances are named in messages once the instance table prints them. */
void PrintInstanceNameAndClass(void *, const char *, struct instance *, intBool)
  {
  }
