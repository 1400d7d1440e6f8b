/*
 * Creates, finds, lists, prints and deletes instances for commands of the language and for a host
 * program, and registers those commands with an environment. SetupInstances has to run first,
 * because it allocates the instance data that holds the creation-order list, the garbage list and
 * the flag that keeps deleted records. Deletion goes either straight to QuashInstance or through
 * the delete message, and the second way is judged by the garbage flag of the record. A deleted
 * record can outlive its deletion with that flag set, so code given an instance address tests the
 * flag before it relies on slots or links.
 */
#include "inscom.h"

#include <cstring>

#include "argacces.h"
#include "classcom.h"
#include "classfun.h"
#include "classinf.h"
#include "classini.h"
#include "constrct.h"
#include "expressn.h"
#include "exprnops.h"
#include "extnfunc.h"
#include "insfile.h"
#include "insfun.h"
#include "insmngr.h"
#include "insmoddp.h"
#include "insmult.h"
#include "lgcldpnd.h"
#include "inspsr.h"
#include "memalloc.h"
#include "moduldef.h"
#include "msgfun.h"
#include "msgpass.h"
#include "multifld.h"
#include "prntutil.h"
#include "reteutil.h"
#include "router.h"
#include "scanner.h"
#include "strngrtr.h"
#include "utility.h"

namespace
  {
   /* The entity record of instance addresses. */
   void InitializeInstanceEntityRecord(void *theEnv)
     {
      // The record gives generic code the operations on an instance address through function
      // pointers. Its deleteFunction is EnvUnmakeInstance, so a deletion made through the record
      // sends the delete message, and a null pointer there means every instance.
      struct patternEntityRecord *theRecord = &InstanceData(theEnv)->InstanceEntityRecord;
      theRecord->base.name = "INSTANCE_ADDRESS";
      theRecord->base.type = INSTANCE_ADDRESS;
      theRecord->base.shortPrintFunction = PrintInstanceName;
      theRecord->base.longPrintFunction = PrintInstanceLongForm;
      theRecord->base.deleteFunction = EnvUnmakeInstance;
      theRecord->base.getNextFunction = EnvGetNextInstance;
      theRecord->base.decrementBusyCount = EnvDecrementInstanceCount;
      theRecord->base.incrementBusyCount = EnvIncrementInstanceCount;
      theRecord->base.propagateDepth = PropagateInstanceDepth;
      theRecord->decrementBasisCount = DecrementObjectBasisCount;
      theRecord->incrementBasisCount = IncrementObjectBasisCount;
      theRecord->matchFunction = MatchObjectFunction;
      theRecord->synchronized = NetworkSynchronized;
     }

   // Only a multifield value owns storage to give back here. A value in a single-value slot is an
   // atom, which is left to its table.
   void ReturnSlotValueStorage(void *theEnv, struct instanceSlot *sp)
     {
      if (sp->desc->multiple) ReturnMultifield(theEnv, (struct multifield *) sp->value);
     }

   /* Environment tear-down: the records go back to the pools; the atoms go
      with their tables. */
   void FreeInstanceStorage(void *theEnv, struct instance *ins)
     {
      // The class record and its slot descriptors are read further down, so they must still exist
      // when this runs. Both the match list and the dependencies hang from the instance and have
      // to go before the record does.
      ReturnStructChain(theEnv, (struct patternMatch *) ins->partialMatchList);

      ReturnEntityDependencies(theEnv, &ins->header);

      struct defclass *cls = ins->cls;
      // An instance may have no slot array at all, and then there are no values, pointers or local
      // slots to return.
      if (ins->slotAddresses != nullptr)
        {
         for (unsigned i = 0; i < cls->instanceSlotCount; i++)
           {
            // A shared slot is reached from several instances but has one value, so its counter
            // decides who frees it. With a count of 3, the first two instances lower it to 2 and 1
            // and leave the value alone; the third reaches 0 and returns it. A local slot is
            // returned at once, and the counter is not touched because the test stops early.
            struct instanceSlot *sp = ins->slotAddresses[i];
            if ((! sp->desc->shared) || (--sp->desc->sharedCount == 0))
              { ReturnSlotValueStorage(theEnv, sp); }
           }
         // The values must be gone by now, since this array is the way to reach them. It has an
         // entry for every slot, shared ones included, while the block freed next holds just the
         // local ones and does not exist when that count is 0. Both sizes must match the ones used
         // at allocation.
         rm(theEnv, ins->slotAddresses, sizeof(struct instanceSlot *) * cls->instanceSlotCount);
         if (cls->localInstanceSlotCount != 0)
           { rm(theEnv, ins->slots, sizeof(struct instanceSlot) * cls->localInstanceSlotCount); }
        }
      rtn_struct(theEnv, instance, ins);
     }

   // Frees the records directly, without delete messages or handlers, as the environment is going
   // away. An instance must be on the live list or the garbage list but not on both, or it would
   // be freed twice.
   void DeallocateInstanceData(void *theEnv)
     {
      struct instanceData *data = InstanceData(theEnv);
      // Only the array of bucket heads goes here. The instances themselves are reached through the
      // creation-order list below.
      rm(theEnv, data->InstanceHashTable, sizeof(struct instance *) * INSTANCE_TABLE_HASH_SIZE);

      struct instance *ins = data->InstanceList;
      while (ins != nullptr)
        {
         // The link is read before the record is freed, because afterwards it may no longer be
         // touched. The garbage loop below does the same with its nodes.
         struct instance *next = ins->nxtList;
         FreeInstanceStorage(theEnv, ins);
         ins = next;
        }

      struct igarbage *node = data->GarbageInstanceList;
      while (node != nullptr)
        {
         struct igarbage *next = node->nxt;
         // A garbage node owns nothing but the link, so the deleted instance is freed first and
         // then the node that led to it.
         FreeInstanceStorage(theEnv, node->ins);
         rtn_struct(theEnv, igarbage, node);
         node = next;
        }
     }

   // Takes the name from the expression being evaluated, so one body registered under several
   // names can report under the one that was called.
   const char *CalledFunctionName(void *theEnv)
     {
      return ValueToString(ExpressionFunctionCallName(EvaluationData(theEnv)->EvaluatingExpression));
     }

   /* The instance a value names or holds, after the checks every instance
      function makes; none after an error. */
   struct instance *InstanceOfValue(void *theEnv, DATA_OBJECT *value, const char *func)
     {
      // An address is used without a lookup, but its record may belong to a deleted instance,
      // which the garbage flag shows. Any other type falls through to the lookup, which reads the
      // value as a symbol, so callers must pass only an address, a name or a symbol.
      if (value->type == INSTANCE_ADDRESS)
        {
         struct instance *ins = (struct instance *) value->value;
         if (! ins->garbage) return ins;
         StaleInstanceAddress(theEnv, func, 0);
         SetEvaluationError(theEnv, TRUE);
         return nullptr;
        }
      struct instance *ins = FindInstanceBySymbol(theEnv, (struct symbolHashNode *) value->value);
      if (ins == nullptr) NoInstanceError(theEnv, DOPToString(value), func);
      return ins;
     }

   /* The print form of an instance: "[name] of class", then each slot as
      "(name value...)" after the separator, then the trailer. */
   void PrintInstanceForm(void *theEnv, const char *logicalName, struct instance *ins,
                          const char *separator, const char *trailer)
     {
      PrintInstanceNameAndClass(theEnv, logicalName, ins, FALSE);
      for (unsigned i = 0; i < ins->cls->instanceSlotCount; i++)
        {
         struct instanceSlot *sp = ins->slotAddresses[i];
         EnvPrintRouter(theEnv, logicalName, separator);
         EnvPrintRouter(theEnv, logicalName, "(");
         EnvPrintRouter(theEnv, logicalName, ValueToString(sp->desc->slotName->name));
         // The blank is printed only when a value follows. A slot x holding 3 gives "(x 3)", and
         // an empty multifield slot m gives "(m)" with no trailing blank.
         if (sp->type != MULTIFIELD)
           {
            EnvPrintRouter(theEnv, logicalName, " ");
            PrintAtom(theEnv, logicalName, sp->type, sp->value);
           }
         else if (GetMFLength(sp->value) > 0)
           {
            EnvPrintRouter(theEnv, logicalName, " ");
            // The range is zero-based and inclusive, so a multifield of 3 values is printed from 0
            // to 2. The length test above keeps the end from falling to -1.
            PrintMultifield(theEnv, logicalName, (struct multifield *) sp->value, 0,
                            GetMFLength(sp->value) - 1, FALSE);
           }
         EnvPrintRouter(theEnv, logicalName, ")");
        }
      EnvPrintRouter(theEnv, logicalName, trailer);
     }

   /* Prints the instances of a class (each class once under the traversal
      id), with those of its subclasses when inheritFlag is set. */
   long TabulateInstances(void *theEnv, int id, const char *logicalName, struct defclass *cls,
                          intBool inheritFlag, intBool allModulesFlag)
     {
      // With multiple inheritance a class can be reached by several paths. If D is a subclass of
      // both B and C, it is listed under whichever comes first, and the second visit returns 0 and
      // adds nothing to the count.
      if (TestTraversalID(cls->traversalRecord, id)) return 0L;
      SetTraversalID(cls->traversalRecord, id);

      long count = 0;
      for (struct instance *ins = cls->instanceList; ins != nullptr; ins = ins->nxtClass)
        {
         /* A deleted instance leaves its class's list at once. */
         VORTE_ASSERT((ins->cls == cls) && (! ins->garbage));
         // Tested before each line is printed, so the count returned after a halt equals the
         // number of lines already written.
         if (GetHaltExecution(theEnv)) return count;
         if (allModulesFlag) EnvPrintRouter(theEnv, logicalName, "   ");
         PrintInstanceNameAndClass(theEnv, logicalName, ins, TRUE);
         count++;
        }
      if (inheritFlag)
        {
         // Subclasses get the same traversal id, which carries the marks of visited classes
         // through the whole recursion.
         for (unsigned i = 0; i < cls->directSubclasses.classCount; i++)
           {
            count += TabulateInstances(theEnv, id, logicalName, cls->directSubclasses.classArray[i],
                                       inheritFlag, allModulesFlag);
           }
        }
      return count;
     }

   // Picks one of three listings: a named class, every class of the current module, or every
   // instance in scope. The caller must have made the wanted module current. The inherit flag
   // matters only for a named class, as the other two listings do not use it.
   long ListInstancesInModule(void *theEnv, int id, const char *logicalName, const char *className,
                              intBool inheritFlag, intBool allModulesFlag)
     {
      if (className != nullptr)
        {
         struct defclass *cls = LookupDefclassAnywhere(theEnv, EnvGetCurrentModule(theEnv), className);
         if (cls != nullptr)
           { return TabulateInstances(theEnv, id, logicalName, cls, inheritFlag, allModulesFlag); }
         // When all modules are walked, a class unknown to one of them is normal and simply counts
         // 0. For a single module it is an error.
         if (! allModulesFlag) ClassExistError(theEnv, "instances", className);
         return 0L;
        }

      long count = 0;
      if (allModulesFlag)
        {
         // Inheritance is switched off because the loop meets each class of the module itself, and
         // subclasses in other modules get their turn when those modules are current.
         for (void *cls = EnvGetNextDefclass(theEnv, nullptr);
              cls != nullptr;
              cls = EnvGetNextDefclass(theEnv, cls))
           {
            count += TabulateInstances(theEnv, id, logicalName, (struct defclass *) cls, FALSE, TRUE);
           }
         return count;
        }

      // Walks instances rather than classes, so the lines come in creation order and include
      // instances of classes that are in scope from other modules.
      for (void *ins = GetNextInstanceInScope(theEnv, nullptr);
           (ins != nullptr) && ! GetHaltExecution(theEnv);
           ins = GetNextInstanceInScope(theEnv, ins))
        {
         PrintInstanceNameAndClass(theEnv, logicalName, (struct instance *) ins, TRUE);
         count++;
        }
      return count;
     }

   // Finds a slot by its text for the host functions, and gives null for a deleted instance, an
   // unknown symbol or a slot the class lacks. The symbol is only looked up: a text with no symbol
   // cannot be the name of a slot.
   struct instanceSlot *HostSlot(void *theEnv, struct instance *ins, const char *sname)
     {
      if (ins->garbage) return nullptr;
      struct symbolHashNode *ssym = FindSymbolHN(theEnv, sname);
      if (ssym == nullptr) return nullptr;
      return FindInstanceSlot(theEnv, ins, ssym);
     }

   /* Deletes one instance, or every instance in creation order, through
      the given deletion, and answers FALSE when an instance survived its
      own. Deleted instances are kept meanwhile: a deletion may take later
      instances with it (the logical support of an instance made by a rule
      that matched the deleted one), and the walk goes on from each one's
      links as they were at its deletion, past the ones already deleted. */
   intBool DeleteKeepingGarbage(void *theEnv, struct instance *only,
                                intBool (*deleteOne)(void *, struct instance *))
     {
      struct instanceData *data = InstanceData(theEnv);
      // The old value is saved because deletions can nest: a handler run by one may start another.
      // The inner call then puts back TRUE, and the outer walk can still read its deleted records.
      int savedKeep = data->KeepGarbageInstances;
      data->KeepGarbageInstances = TRUE;

      intBool success = TRUE;
      if (only != nullptr) success = (*deleteOne)(theEnv, only);
      else
        {
         struct instance *ins = data->InstanceList;
         while (ins != nullptr)
           {
            VORTE_ASSERT(! ins->garbage);
            // A refusal is remembered but does not stop the walk, so the remaining instances are
            // still tried.
            if (! (*deleteOne)(theEnv, ins)) success = FALSE;
            // Take the list A, B, C where deleting A also deletes B. If A still links to B, the
            // loop below sees the flag on B and follows its link to C; if B left the list first, A
            // already links to C.
            ins = ins->nxtList;
            while ((ins != nullptr) && ins->garbage)
              { ins = ins->nxtList; }
           }
        }

      // The flag has to be restored before the cleanup, which would otherwise run while this walk
      // still asks for its garbage to be kept.
      data->KeepGarbageInstances = savedKeep;
      CleanupInstances(theEnv);
      return success;
     }

   /* The deletion of EnvUnmakeInstance: the "delete" message, which a
      handler may refuse; an instance already deleted is not sent it. */
   intBool SendDelete(void *theEnv, struct instance *ins)
     {
      // Answering FALSE here makes a second deletion of the same instance a failure and not a
      // silent success.
      if (ins->garbage) return FALSE;
      // The value the message returns is not asked for. Success is read from the garbage flag
      // afterwards, which is valid only while the record is kept, so this must be called through
      // DeleteKeepingGarbage.
      DirectMessage(theEnv, MessageHandlerData(theEnv)->DeleteMessageSymbol, ins, nullptr, nullptr);
      return ins->garbage ? TRUE : FALSE;
     }

   /* The arguments of "instances" after the first: a class name or "*",
      then the keyword inherit. FALSE after an error. */
   intBool InstancesClassArguments(void *theEnv, int argCount, struct defmodule *theModule,
                                   const char **className, intBool *inheritFlag)
     {
      DATA_OBJECT temp;
      // Missing arguments leave the caller's defaults in place: a null class name for all classes,
      // and no inheritance.
      if (argCount < 2) return TRUE;
      if (! EnvArgTypeCheck(theEnv, "instances", 2, SYMBOL, &temp)) return FALSE;
      *className = DOToString(temp);
      // The class lookup comes before the test for "*", so the star means all classes only when no
      // class has that name. It is then turned into a null name.
      if (LookupDefclassAnywhere(theEnv, theModule, *className) == nullptr)
        {
         if (std::strcmp(*className, "*") != 0)
           {
            ClassExistError(theEnv, "instances", *className);
            return FALSE;
           }
         *className = nullptr;
        }

      if (argCount < 3) return TRUE;
      if (! EnvArgTypeCheck(theEnv, "instances", 3, SYMBOL, &temp)) return FALSE;
      if (std::strcmp(DOToString(temp), "inherit") != 0)
        {
         ExpectedTypeError1(theEnv, "instances", 3, "keyword \"inherit\"");
         SetEvaluationError(theEnv, TRUE);
         return FALSE;
        }
      *inheritFlag = TRUE;
      return TRUE;
     }
  }

// Prepares an environment for instances: data, entity record, hash table, commands, and the
// cleanup and reset hooks. It must run once before any other function here, since they all expect
// the instance data to be there.
void SetupInstances(void *theEnv)
  {
   // Comes first because every later step stores into this data. The deallocation function is
   // registered with it and runs when the environment is destroyed.
   AllocateEnvironmentData(theEnv, INSTANCE_DATA, sizeof(struct instanceData), DeallocateInstanceData);
   struct instanceData *data = InstanceData(theEnv);
   data->UseInstanceMessages = TRUE;
   InitializeInstanceEntityRecord(theEnv);
   // The dummy carries the entity record, so generic code can treat it as an instance address, and
   // it is marked as garbage, so code that tests the flag takes it for a deleted instance.
   data->DummyInstance.header.theInfo = &data->InstanceEntityRecord;
   data->DummyInstance.garbage = 1;
   InitializeInstanceTable(theEnv);

   InstallPrimitive(theEnv, &data->InstanceEntityRecord.base, INSTANCE_ADDRESS);

   DEFINE_FUNCTION(theEnv, "initialize-instance", 'u', InactiveInitializeInstance, nullptr);
   DEFINE_FUNCTION(theEnv, "active-initialize-instance", 'u', InitializeInstanceCommand, nullptr);
   // The parser is attached to a function already defined, so each of these calls has to follow
   // its definition. The active and inactive forms share one parser and differ in the function
   // that runs.
   AddFunctionParser(theEnv, "active-initialize-instance", ParseInitializeInstance);
   DEFINE_FUNCTION(theEnv, "make-instance", 'u', InactiveMakeInstance, nullptr);
   DEFINE_FUNCTION(theEnv, "active-make-instance", 'u', MakeInstanceCommand, nullptr);
   AddFunctionParser(theEnv, "active-make-instance", ParseInitializeInstance);
   AddFunctionParser(theEnv, "initialize-instance", ParseInitializeInstance);
   AddFunctionParser(theEnv, "make-instance", ParseInitializeInstance);

   DEFINE_FUNCTION(theEnv, "init-slots", 'u', InitSlotsCommand, "00");
   DEFINE_FUNCTION(theEnv, "delete-instance", 'b', DeleteInstanceCommand, "00");
   DEFINE_FUNCTION(theEnv, "(create-instance)", 'b', CreateInstanceHandler, "00");
   DEFINE_FUNCTION(theEnv, "unmake-instance", 'b', UnmakeInstanceCommand, "1*e");
   DEFINE_FUNCTION(theEnv, "instances", 'v', InstancesCommand, "*3w");
   DEFINE_FUNCTION(theEnv, "ppinstance", 'v', PPInstanceCommand, "00");
   DEFINE_FUNCTION(theEnv, "symbol-to-instance-name", 'u', SymbolToInstanceName, "11w");
   DEFINE_FUNCTION(theEnv, "instance-name-to-symbol", 'w', InstanceNameToSymbol, "11p");
   DEFINE_FUNCTION(theEnv, "instance-address", 'u', InstanceAddressCommand, "12eep");
   DEFINE_FUNCTION(theEnv, "instance-addressp", 'b', InstanceAddressPCommand, "11");
   DEFINE_FUNCTION(theEnv, "instance-namep", 'b', InstanceNamePCommand, "11");
   DEFINE_FUNCTION(theEnv, "instance-name", 'u', InstanceNameCommand, "11e");
   DEFINE_FUNCTION(theEnv, "instancep", 'b', InstancePCommand, "11");
   DEFINE_FUNCTION(theEnv, "instance-existp", 'b', InstanceExistPCommand, "11e");
   DEFINE_FUNCTION(theEnv, "class", 'u', ClassCommand, "11");

   SetupInstanceModDupCommands(theEnv);
   SetupInstanceMultifieldCommands(theEnv);
   SetupInstanceFileCommands(theEnv);

   // Cleanup gives the deleted instances a regular chance to be released, and the reset hooks
   // empty the instance list or refuse the reset during matching.
   AddCleanupFunction(theEnv, "instances", CleanupInstances, 0);
   EnvAddResetFunction(theEnv, "instances", DestroyAllInstances, 60);
   EnvAddResetFunction(theEnv, "instances-matching", NoInstanceResetWhileMatching,
                       RESET_REFUSAL_PRIORITY);
  }

/********************/
/* User functions   */
/********************/

int DeleteInstanceCommand(void *theEnv)
  {
   // The message check must precede GetActiveInstance, which has an instance to give only inside a
   // message. The deletion then goes straight to QuashInstance and sends no further delete
   // message.
   if (! CheckCurrentMessage(theEnv, "delete-instance", TRUE)) return FALSE;
   return QuashInstance(theEnv, GetActiveInstance(theEnv));
  }

// Does no work and answers TRUE whatever the environment holds.
int CreateInstanceHandler(void *)
  {
   return TRUE;
  }

/* Each argument names or holds one instance, or is "*" for all of them,
   which ends the list. */
int UnmakeInstanceCommand(void *theEnv)
  {
   int result = TRUE;
   int argNumber = 1;
   for (struct expr *theArgument = GetFirstArgument();
        theArgument != nullptr;
        theArgument = GetNextArgument(theArgument), argNumber++)
     {
      DATA_OBJECT theValue;
      // Arguments are evaluated and acted on one by one, so an error does not undo earlier
      // deletions. In (unmake-instance [a] [b] [c]) with no [b], [a] has been sent its delete
      // message, the call answers FALSE and [c] is never evaluated.
      if (EvaluateExpression(theEnv, theArgument, &theValue)) return FALSE;

      struct instance *ins;
      if ((theValue.type == INSTANCE_NAME) || (theValue.type == SYMBOL))
        {
         // The name is looked up before it is compared with "*", so the star stands for all
         // instances only if none bears that name. In that case the pointer stays null and no
         // error is raised.
         ins = FindInstanceBySymbol(theEnv, (struct symbolHashNode *) theValue.value);
         if ((ins == nullptr) && (std::strcmp(DOToString(theValue), "*") != 0))
           {
            NoInstanceError(theEnv, DOToString(theValue), "unmake-instance");
            return FALSE;
           }
        }
      else if (theValue.type == INSTANCE_ADDRESS)
        {
         ins = (struct instance *) theValue.value;
         if (ins->garbage)
           {
            StaleInstanceAddress(theEnv, "unmake-instance", 0);
            SetEvaluationError(theEnv, TRUE);
            return FALSE;
           }
        }
      else
        {
         ExpectedTypeError1(theEnv, "unmake-instance", argNumber,
                            "instance-address, instance-name, or the symbol *");
         SetEvaluationError(theEnv, TRUE);
         return FALSE;
        }

      // A null pointer asks for every instance to be deleted. A refused deletion turns the result
      // to FALSE for good, but later arguments are still processed.
      if (! EnvUnmakeInstance(theEnv, ins)) result = FALSE;
      if (ins == nullptr) return result;
     }
   return result;
  }

/* (instances [module-or-* [class-or-* [inherit]]]) */
void InstancesCommand(void *theEnv)
  {
   int argCount = EnvRtnArgCount(theEnv);
   struct defmodule *theModule = EnvGetCurrentModule(theEnv);
   const char *className = nullptr;
   intBool inheritFlag = FALSE;

   if (argCount > 0)
     {
      DATA_OBJECT temp;
      if (! EnvArgTypeCheck(theEnv, "instances", 1, SYMBOL, &temp)) return;
      // The star gives a null module, which EnvInstances reads as all modules, while a call
      // without arguments keeps the current one. Any other unknown name is an error.
      theModule = EnvFindDefmodule(theEnv, DOToString(temp));
      if ((theModule == nullptr) && (std::strcmp(DOToString(temp), "*") != 0))
        {
         ExpectedTypeError1(theEnv, "instances", 1, "defmodule name");
         SetEvaluationError(theEnv, TRUE);
         return;
        }
      if (! InstancesClassArguments(theEnv, argCount, theModule, &className, &inheritFlag)) return;
     }
   EnvInstances(theEnv, WDISPLAY, theModule, className, inheritFlag);
  }

/* The body of the "print" system handler. */
void PPInstanceCommand(void *theEnv)
  {
   if (! CheckCurrentMessage(theEnv, "ppinstance", TRUE)) return;
   struct instance *ins = GetActiveInstance(theEnv);
   // A handler that ran earlier in the same message may have deleted the instance, and then
   // nothing is printed.
   if (ins->garbage) return;
   PrintInstanceForm(theEnv, WDISPLAY, ins, "\n", "\n");
  }

// Turns a symbol into an instance name by changing the type alone. The argument check has already
// placed the argument in the result, and both types point to the same kind of symbol record. A
// wrong argument gives FALSE.
void SymbolToInstanceName(void *theEnv, DATA_OBJECT_PTR_ARG result)
  {
   if (! EnvArgTypeCheck(theEnv, "symbol-to-instance-name", 1, SYMBOL, result))
     {
      SetResultFalse(theEnv, result);
      return;
     }
   SetpType(result, INSTANCE_NAME);
  }

// The reverse of SymbolToInstanceName: the value pointer is returned as it is, and the return type
// of the function makes it a symbol.
void *InstanceNameToSymbol(void *theEnv)
  {
   DATA_OBJECT theValue;
   if (! EnvArgTypeCheck(theEnv, "instance-name-to-symbol", 1, INSTANCE_NAME, &theValue))
     { return EnvFalseSymbol(theEnv); }
   return theValue.value;
  }

/* (instance-address [module-or-*] instance) */
void InstanceAddressCommand(void *theEnv, DATA_OBJECT_PTR_ARG result)
  {
   SetResultFalse(theEnv, result);
   if (EnvRtnArgCount(theEnv) == 1)
     {
      // FALSE was stored beforehand, so a failed check needs no result of its own here.
      struct instance *ins = CheckInstance(theEnv, "instance-address");
      if (ins != nullptr) SetResult(result, INSTANCE_ADDRESS, ins);
      return;
     }

   DATA_OBJECT temp;
   EnvRtnUnknown(theEnv, 1, &temp);
   struct defmodule *currentModule = EnvGetCurrentModule(theEnv);
   // Stays null both for an argument that is not a symbol and for an unknown module, so the one
   // test below reports both.
   struct defmodule *theModule = nullptr;
   unsigned searchImports = FALSE;
   if (temp.type == SYMBOL)
     {
      if (std::strcmp(DOToString(temp), "*") == 0)
        {
         // The star starts from the current module and also searches imports. With a module named
         // outright, imports are left out.
         theModule = currentModule;
         searchImports = TRUE;
        }
      else
        { theModule = EnvFindDefmodule(theEnv, DOToString(temp)); }
     }
   if (theModule == nullptr)
     {
      ExpectedTypeError1(theEnv, "instance-address", 1, "module name");
      SetEvaluationError(theEnv, TRUE);
      return;
     }

   // The module name has been fully used by now, so temp can be overwritten. This form accepts
   // just an instance name, whereas the form with one argument leaves the check to CheckInstance.
   if (! EnvArgTypeCheck(theEnv, "instance-address", 2, INSTANCE_NAME, &temp)) return;
   struct instance *ins = FindInstanceInModule(theEnv, (struct symbolHashNode *) temp.value, theModule,
                                               currentModule, searchImports);
   if (ins == nullptr)
     {
      NoInstanceError(theEnv, DOToString(temp), "instance-address");
      return;
     }
   SetResult(result, INSTANCE_ADDRESS, ins);
  }

// Tests the type only, so the address of a deleted instance still answers TRUE. Use
// instance-existp to learn whether the instance is alive.
int InstanceAddressPCommand(void *theEnv)
  {
   DATA_OBJECT temp;
   EvaluateExpression(theEnv, GetFirstArgument(), &temp);
   return (temp.type == INSTANCE_ADDRESS) ? TRUE : FALSE;
  }

// Tests the type only; whether an instance has this name is not looked up.
int InstanceNamePCommand(void *theEnv)
  {
   DATA_OBJECT temp;
   EvaluateExpression(theEnv, GetFirstArgument(), &temp);
   return (temp.type == INSTANCE_NAME) ? TRUE : FALSE;
  }

// TRUE for an address or a name, again by type alone. A plain symbol answers FALSE here, though
// instance-existp accepts one.
int InstancePCommand(void *theEnv)
  {
   DATA_OBJECT temp;
   EvaluateExpression(theEnv, GetFirstArgument(), &temp);
   return ((temp.type == INSTANCE_ADDRESS) || (temp.type == INSTANCE_NAME)) ? TRUE : FALSE;
  }

/* The plain name, whatever module the class belongs to. */
void InstanceNameCommand(void *theEnv, DATA_OBJECT_PTR_ARG result)
  {
   SetResultFalse(theEnv, result);
   struct instance *ins = CheckInstance(theEnv, "instance-name");
   if (ins != nullptr) SetResult(result, INSTANCE_NAME, ins->name);
  }

// Answers whether the instance is alive: an address by its garbage flag, a name or symbol by
// lookup. Other types are an error and not merely FALSE.
int InstanceExistPCommand(void *theEnv)
  {
   DATA_OBJECT temp;
   EvaluateExpression(theEnv, GetFirstArgument(), &temp);
   if (temp.type == INSTANCE_ADDRESS)
     { return ((struct instance *) temp.value)->garbage ? FALSE : TRUE; }
   if ((temp.type == INSTANCE_NAME) || (temp.type == SYMBOL))
     { return (FindInstanceBySymbol(theEnv, (struct symbolHashNode *) temp.value) != nullptr) ? TRUE : FALSE; }
   ExpectedTypeError1(theEnv, "instance-existp", 1, "instance name, instance address or symbol");
   SetEvaluationError(theEnv, TRUE);
   return FALSE;
  }

/* The messages name the function as it was called, so that "type", which
   shares this body, reports under its own name. */
void ClassCommand(void *theEnv, DATA_OBJECT_PTR_ARG result)
  {
   const char *functionName = CalledFunctionName(theEnv);
   SetResultFalse(theEnv, result);

   DATA_OBJECT theArg;
   EnvRtnUnknown(theEnv, 1, &theArg);
   switch (theArg.type)
     {
      case INSTANCE_ADDRESS:
      case INSTANCE_NAME:
        {
         // The class depends on the instance, so the value must be resolved first. After an error
         // the FALSE stored above remains the answer.
         struct instance *ins = InstanceOfValue(theEnv, &theArg, functionName);
         if (ins != nullptr) SetpValue(result, GetConstructNamePointer(&ins->cls->header));
         return;
        }

      case FLOAT:
      case INTEGER:
      case SYMBOL:
      case STRING:
      case MULTIFIELD:
      case EXTERNAL_ADDRESS:
      case FACT_ADDRESS:
        // For these types the type code itself is the index into the table of classes. A type
        // added to this group therefore needs an entry there first.
        SetpValue(result, GetConstructNamePointer(&DefclassData(theEnv)->ClassOfType[theArg.type]->header));
        return;

      default:
        PrintErrorIDFormatted(theEnv, "INSCOM", 1, FALSE, "Undefined type in function %s.\n",
                              functionName);
        SetEvaluationError(theEnv, TRUE);
        return;
     }
  }

/********************/
/* Host operations  */
/********************/

void *EnvMakeInstance(void *theEnv, const char *mkstr)
  {
   const char *router = "***MKINS***";
   if (! OpenStringSource(theEnv, router, mkstr, 0)) return nullptr;

   DATA_OBJECT result;
   SetResultFalse(theEnv, &result);
   struct token tkn;
   // The opening parenthesis is consumed here, so the parser starts at the first token after it.
   GetToken(theEnv, router, &tkn);
   if (tkn.type != LEFT_PAREN)
     { SyntaxErrorMessage(theEnv, "instance definition"); }
   else
     {
      struct expr *top = GenConstant(theEnv, FUNCTION_CALL, FindFunction(theEnv, "make-instance"));
      if (ParseSimpleInstance(theEnv, top, router) != nullptr)
        {
         // Only the end of the text may follow the definition. With "(a of A) x" the extra token
         // is a syntax error and nothing is evaluated.
         GetToken(theEnv, router, &tkn);
         if (tkn.type == STOP)
           {
            // Installing the expression keeps its atoms in use while the call runs, since
            // evaluation may trigger a collection. It must be deinstalled before it is returned
            // below.
            ExpressionInstall(theEnv, top);
            EvaluateExpression(theEnv, top, &result);
            ExpressionDeinstall(theEnv, top);
           }
         else
           { SyntaxErrorMessage(theEnv, "instance definition"); }
         ReturnExpression(theEnv, top);
        }
     }
   CloseStringSource(theEnv, router);

   /* The name the call answered may be collected with the garbage. */
   struct instance *ins = nullptr;
   // The type is tested as well as the value, because a name and a symbol with the same text share
   // one record. An instance called [FALSE] is thus not mistaken for failure.
   if ((result.type != SYMBOL) || (result.value != EnvFalseSymbol(theEnv)))
     { ins = FindInstanceBySymbol(theEnv, (struct symbolHashNode *) result.value); }
   CleanupAfterHostOperation(theEnv);
   return ins;
  }

// Adds the name as a symbol if needed and passes the class pointer on unchecked, so the host must
// supply a valid class.
void *EnvCreateRawInstance(void *theEnv, void *cls, const char *instanceName)
  {
   return BuildInstance(theEnv, (struct symbolHashNode *) EnvAddSymbol(theEnv, instanceName),
                        (struct defclass *) cls, FALSE);
  }

// A null module means the current one. A name with no symbol ends the search early, since an
// instance cannot exist under it.
void *EnvFindInstance(void *theEnv, void *theModule, const char *iname, unsigned searchImports)
  {
   struct symbolHashNode *isym = FindSymbolHN(theEnv, iname);
   if (isym == nullptr) return nullptr;
   struct defmodule *currentModule = EnvGetCurrentModule(theEnv);
   if (theModule == nullptr) theModule = currentModule;
   return FindInstanceInModule(theEnv, isym, (struct defmodule *) theModule, currentModule, searchImports);
  }

// Reads the flag from the record itself, so the pointer must not be null and the record must not
// have been released yet.
int EnvValidInstanceAddress(void *, void *iptr)
  {
   return ((struct instance *) iptr)->garbage ? FALSE : TRUE;
  }

// Deletes without the delete message, so handlers get no chance to refuse. A null pointer means
// all instances; only that walk needs the deleted records kept for their links.
intBool EnvDeleteInstance(void *theEnv, void *iptr)
  {
   intBool success = (iptr != nullptr) ? QuashInstance(theEnv, (struct instance *) iptr)
                                       : DeleteKeepingGarbage(theEnv, nullptr, QuashInstance);
   CleanupAfterHostOperation(theEnv);
   return success;
  }

// Deletes through the delete message, for one instance or, with null, for all. Even a single
// instance goes through DeleteKeepingGarbage, because SendDelete reads its flag after the message.
intBool EnvUnmakeInstance(void *theEnv, void *iptr)
  {
   intBool success = DeleteKeepingGarbage(theEnv, (struct instance *) iptr, SendDelete);
   CleanupAfterHostOperation(theEnv);
   return success;
  }

// Reads a slot without sending a message. If the slot cannot be found, the result is FALSE and the
// evaluation error is set, which tells this from a slot that really holds FALSE.
void EnvDirectGetSlot(void *theEnv, void *ins, const char *sname, DATA_OBJECT *result)
  {
   struct instanceSlot *sp = HostSlot(theEnv, (struct instance *) ins, sname);
   if (sp == nullptr)
     {
      SetEvaluationError(theEnv, TRUE);
      SetResultFalse(theEnv, result);
      return;
     }
   SetResult(result, (unsigned short) sp->type, sp->value);
   if (sp->type == MULTIFIELD)
     {
      // The range covers the whole multifield. Three values give 0 to 2, and an empty one gives 0
      // to -1, which readers must take as no values.
      result->begin = 0;
      result->end = GetMFLength(sp->value) - 1;
     }
   PropagateReturnValue(theEnv, result);
  }

// Writes a slot without a put message. A null value is handled like a missing slot: the evaluation
// error is set and FALSE returned.
int EnvDirectPutSlot(void *theEnv, void *ins, const char *sname, DATA_OBJECT *val)
  {
   struct instanceSlot *sp = (val == nullptr) ? nullptr : HostSlot(theEnv, (struct instance *) ins, sname);
   if (sp == nullptr)
     {
      SetEvaluationError(theEnv, TRUE);
      return FALSE;
     }
   DATA_OBJECT junk;
   if (! PutSlotValue(theEnv, (struct instance *) ins, sp, val, &junk, "external put")) return FALSE;
   CleanupAfterHostOperation(theEnv);
   return TRUE;
  }

// Null for a deleted instance. The text belongs to the symbol, so the caller must neither change
// nor free it.
const char *EnvGetInstanceName(void *, void *iptr)
  {
   struct instance *ins = (struct instance *) iptr;
   return ins->garbage ? nullptr : ValueToString(ins->name);
  }

void *EnvGetInstanceClass(void *, void *theInstance)
  {
   struct instance *ins = (struct instance *) theInstance;
   return ins->garbage ? nullptr : ins->cls;
  }

unsigned GetGlobalNumberOfInstances(void *theEnv)
  {
   return (unsigned) InstanceData(theEnv)->GlobalNumberOfInstances;
  }

// Null starts the walk in creation order. A deleted instance ends it, so a caller that deletes
// while walking must fetch the next instance beforehand.
void *EnvGetNextInstance(void *theEnv, void *iptr)
  {
   struct instance *ins = (struct instance *) iptr;
   if (ins == nullptr) return InstanceData(theEnv)->InstanceList;
   if (ins->garbage) return nullptr;
   VORTE_ASSERT((ins->nxtList == nullptr) || (ins->nxtList->prvList == ins));
   return ins->nxtList;
  }

// Skips instances whose class is not in scope in the current module. Changing the module during a
// walk changes what the rest of it returns.
void *GetNextInstanceInScope(void *theEnv, void *iptr)
  {
   struct instance *ins = (struct instance *) EnvGetNextInstance(theEnv, iptr);
   while ((ins != nullptr) && ! DefclassInScope(theEnv, ins->cls, nullptr))
     { ins = ins->nxtList; }
   return ins;
  }

// Walks the direct instances of one class. The class pointer is used only at the start; afterwards
// the links of the instance are enough.
void *EnvGetNextInstanceInClass(void *, void *cptr, void *iptr)
  {
   struct instance *ins = (struct instance *) iptr;
   if (ins == nullptr) return ((struct defclass *) cptr)->instanceList;
   if (ins->garbage) return nullptr;
   VORTE_ASSERT((ins->nxtClass == nullptr) || (ins->nxtClass->prvClass == ins));
   return ins->nxtClass;
  }

// Walks a class and then its subclasses. The caller must hand back the same cptr and iterationInfo
// on each call, since they hold the current class and the subclasses still to visit.
void *EnvGetNextInstanceInClassAndSubclasses(void *theEnv, void **cptr, void *iptr,
                                            DATA_OBJECT *iterationInfo)
  {
   struct instance *ins = (struct instance *) iptr;
   struct instance *next;
   if (ins == nullptr)
     {
      ClassSubclassAddresses(theEnv, *cptr, iterationInfo, TRUE);
      next = ((struct defclass *) *cptr)->instanceList;
     }
   else if (ins->garbage)
     { return nullptr; }
   else
     { next = ins->nxtClass; }

   while ((next == nullptr) && (iterationInfo->begin <= iterationInfo->end))
     {
      // The loop passes over classes without instances. The range counts from 0 but GetMFValue
      // from 1, hence the added 1: with begin 0 and end 1, positions 1 and 2 are read and begin
      // stops at 2.
      struct defclass *cls =
         (struct defclass *) GetMFValue(iterationInfo->value, iterationInfo->begin + 1);
      iterationInfo->begin++;
      *cptr = cls;
      next = cls->instanceList;
     }
   return next;
  }

// Writes the print form on one line into the host's buffer by opening it as an output destination.
// For a deleted instance the buffer is left as it was.
void EnvGetInstancePPForm(void *theEnv, char *buf, unsigned buflen, void *iptr)
  {
   struct instance *ins = (struct instance *) iptr;
   if (ins->garbage) return;

   const char *pbuf = "***InstancePPForm***";
   if (! OpenStringDestination(theEnv, pbuf, buf, buflen)) return;
   PrintInstanceForm(theEnv, pbuf, ins, " ", "");
   CloseStringDestination(theEnv, pbuf);
  }

void EnvInstances(void *theEnv, const char *logicalName, void *theVModule,
                  const char *className, intBool inheritFlag)
  {
   // A single id serves all modules, so a class visible from several of them is listed once, under
   // the first. Without an id nothing is printed.
   int id = GetTraversalID(theEnv);
   if (id == -1) return;

   // Lookups and scope tests depend on the current module, which is switched below and must be
   // restored on the way out, after a halt too.
   SaveCurrentModule(theEnv);
   long count = 0;
   if (theVModule != nullptr)
     {
      EnvSetCurrentModule(theEnv, theVModule);
      count = ListInstancesInModule(theEnv, id, logicalName, className, inheritFlag, FALSE);
     }
   else
     {
      for (struct defmodule *theModule = EnvGetNextDefmodule(theEnv, nullptr);
           (theModule != nullptr) && ! GetHaltExecution(theEnv);
           theModule = EnvGetNextDefmodule(theEnv, theModule))
        {
         EnvPrintRouter(theEnv, logicalName, EnvGetDefmoduleName(theEnv, theModule));
         EnvPrintRouter(theEnv, logicalName, ":\n");
         EnvSetCurrentModule(theEnv, theModule);
         count += ListInstancesInModule(theEnv, id, logicalName, className, inheritFlag, TRUE);
        }
     }
   RestoreCurrentModule(theEnv);
   ReleaseTraversalID(theEnv);

   // After a halt the count would cover only part of the instances, so no total is printed.
   if (! GetHaltExecution(theEnv)) PrintTally(theEnv, logicalName, count, "instance", "instances");
  }
