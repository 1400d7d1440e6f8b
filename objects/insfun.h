#ifndef VORTE_INSFUN_H
#define VORTE_INSFUN_H

/*
 * Instance records and slot cells, the record that holds the instance
 * tables, the instance hash table and lookup by (module-qualified) name,
 * the one road by which slot values are stored (ValidSlotValue,
 * PutSlotValue, DirectPutSlotValue), the entity operations that make an
 * instance a matchable value (busy and basis counts, match and
 * synchronisation), deferred freeing of deleted instances, the print forms
 * of instances and slots, and the messages INSFUN1 to INSFUN8 shared by
 * every function that takes an instance.
 *
 * A deleted instance is freed only when nothing holds it (busy count and
 * basis count 0) and evaluation has returned above the depth at which it
 * was made; until then it waits on the garbage list as a stale address.
 */

#include "envrnmnt.h"
#include "evaluatn.h"
#include "symbol.h"

struct defclass;
struct defmodule;
struct slotDescriptor;
struct objectMatchAction;
struct expr;

#define INSTANCE_TABLE_HASH_SIZE 8191

struct instanceSlot
  {
   struct slotDescriptor *desc;
   unsigned valueRequired : 1;
   unsigned override : 1;
   unsigned type : 6;
   void *value;
  };

typedef struct instanceSlot INSTANCE_SLOT;

struct instance
  {
   struct patternEntity header;
   void *partialMatchList;
   struct instanceSlot *basisSlots;
   unsigned installed : 1;
   unsigned garbage : 1;
   unsigned initSlotsCalled : 1;
   unsigned initializeInProgress : 1;
   unsigned reteSynchronized : 1;
   struct symbolHashNode *name;
   int depth;
   unsigned hashTableIndex;
   unsigned busy;
   struct defclass *cls;
   struct instance *prvClass;
   struct instance *nxtClass;
   struct instance *prvHash;
   struct instance *nxtHash;
   struct instance *prvList;
   struct instance *nxtList;
   struct instanceSlot **slotAddresses;
   struct instanceSlot *slots;
   /* The object network's queued action for the instance, while it waits
      in the queue. */
   struct objectMatchAction *queuedMatchAction;
  };

typedef struct instance INSTANCE_TYPE;

/* A deleted instance that something still holds. */
struct igarbage
  {
   struct instance *ins;
   struct igarbage *nxt;
  };

typedef struct igarbage IGARBAGE;

struct instanceData
  {
   /* Always deleted; its address stands for an instance where one is
      needed without one. */
   struct instance DummyInstance;
   struct instance **InstanceHashTable;
   int KeepGarbageInstances;
   int UseInstanceMessages;
   int InstancesChanged;
   struct igarbage *GarbageInstanceList;
   struct patternEntityRecord InstanceEntityRecord;
   struct instance *InstanceList;
   int GlobalNumberOfInstances;
   struct instance *InstanceBeingBuilt;
   struct instance *InstanceListBottom;
   int ModDupInProgress;
  };

inline struct instanceData *InstanceData(void *theEnv)
  { return (struct instanceData *) GetEnvironmentData(theEnv, INSTANCE_DATA); }

/* The instance table: INSTANCE_TABLE_HASH_SIZE bucket heads, all empty. */
void InitializeInstanceTable(void *theEnv);
/* The bucket of an instance name atom. */
unsigned HashInstance(struct symbolHashNode *cname);

/* The instance a name (or symbol) names: a plain name in the current
   module, "::name" in the current module and then in the modules it
   imports from, "module::name" in that module; none when not found.
   Prints nothing. */
struct instance *FindInstanceBySymbol(void *theEnv, struct symbolHashNode *moduleAndInstanceName);
/* The first instance of that bare name whose class belongs to theModule and
   is in scope in currentModule; with searchImports, then the modules
   theModule imports from (depth first, each once) and the system classes. */
struct instance *FindInstanceInModule(void *theEnv, struct symbolHashNode *instanceName,
                                      struct defmodule *theModule,
                                      struct defmodule *currentModule, unsigned searchImports);
/* The cell of the instance's slot of that name; none when it has no such
   slot. */
struct instanceSlot *FindInstanceSlot(void *theEnv, struct instance *ins,
                                      struct symbolHashNode *slotName);
/* The position of the slot of that name in the class's instance template;
   -1 when the class has none. */
int FindInstanceTemplateSlot(void *theEnv, struct defclass *cls, struct symbolHashNode *slotName);

/* Slot stores. ValidSlotValue checks a value against a slot: the
   missing-argument value (the slot's default) always passes; a multifield
   range of other than one field for a single-field slot, a void value and,
   with dynamic constraint checking, a constraint violation are errors.
   PutSlotValue checks and then stores; DirectPutSlotValue stores without
   checking. A store keeps reference counts and basis copies, traces the
   slot, marks the instances changed and tells the object network. setVal
   receives the value as stored (FALSE on failure); theCommand names the
   caller in messages (none: the handler now executing). TRUE on success. */
intBool ValidSlotValue(void *theEnv, DATA_OBJECT *val, struct slotDescriptor *sd,
                       struct instance *ins, const char *theCommand);
intBool PutSlotValue(void *theEnv, struct instance *ins, struct instanceSlot *sp,
                     DATA_OBJECT *val, DATA_OBJECT *setVal, const char *theCommand);
intBool DirectPutSlotValue(void *theEnv, struct instance *ins, struct instanceSlot *sp,
                           DATA_OBJECT *val, DATA_OBJECT *setVal);
/* Reports every instance of cls and of its subclasses that inherit the very
   shared slot sd as modified in that slot, each class once under the
   traversal id, in class-list order. Unless matching is held, the reports
   wait in the object network's queue until MatchSharedSlotModifies. */
void NetworkModifyForSharedSlot(void *theEnv, int sharedTraversalID, struct defclass *cls,
                                struct slotDescriptor *sd);

/* The entity operations of instance addresses: basis counts (raised while a
   rule that matched the instance fires), match, synchronisation, and the
   busy counts of values that hold the instance. */
void IncrementObjectBasisCount(void *theEnv, void *vins);
void DecrementObjectBasisCount(void *theEnv, void *vins);
void MatchObjectFunction(void *theEnv, void *vins);
intBool NetworkSynchronized(void *theEnv, void *vins);
void EnvIncrementInstanceCount(void *theEnv, void *theInstance);
void EnvDecrementInstanceCount(void *theEnv, void *theInstance);
/* The depth operation: lowers the instance's depth to the current
   evaluation depth, so that an instance handed back from a nested
   evaluation is not freed before the caller's evaluation ends. */
void PropagateInstanceDepth(void *theEnv, void *theInstance);

/* Releases the slot values and slot arrays of an instance. */
void RemoveInstanceData(void *theEnv, struct instance *ins);

/* Releases them for an instance being deleted, or already deleted, once
   nothing reads them any more: not a rule firing on it (its basis count),
   and not the join network, which holds the instance's matches and tests
   their slots until the object network has performed its retraction (a
   retraction waiting in the match queue leaves `reteSynchronized` clear).
   Deletion calls it, then the basis count falling to 0 and the object
   network's retraction, whichever comes last releasing the data. */
void ReleaseDeletedInstanceData(void *theEnv, struct instance *ins);
/* Whether an instance other than ins uses a shared slot: a live one, or a
   deleted one that a firing rule holds; not one that only the object
   network's pending retraction keeps reading. */
intBool SharedSlotUsedByOthers(void *theEnv, struct slotDescriptor *sd, struct instance *ins);
/* Lets go of the value of a shared slot that only such deleted instances
   read; they read the value that takes its place. */
void ReleaseStaleSharedValue(void *theEnv, struct slotDescriptor *sd);
/* The garbage-collection hook: frees the garbage instances that nothing
   holds any more. */
void CleanupInstances(void *theEnv);
/* The reset hook: sends "delete" to every instance. */
void DestroyAllInstances(void *theEnv);

/* The flag that every creation, deletion and slot change sets. */
int EnvGetInstancesChanged(void *theEnv);
void EnvSetInstancesChanged(void *theEnv, int changed);

/* The short and long print forms of instance addresses. */
void PrintInstanceName(void *theEnv, const char *logicalName, void *theInstance);
void PrintInstanceLongForm(void *theEnv, const char *logicalName, void *theInstance);
/* "[name] of class", and a newline when asked. */
void PrintInstanceNameAndClass(void *theEnv, const char *logicalName, struct instance *ins,
                               intBool linefeed);
/* "slot x of instance [i] found in ..." for the messages of slot stores. */
void PrintSlot(void *theEnv, const char *logicalName, struct slotDescriptor *sd,
               struct instance *ins, const char *theCommand);

/* The receiver of the message whose handler runs now (message argument
   0), for the bodies of system handlers. */
struct instance *GetActiveInstance(void *theEnv);
/* The instance that the first argument of the call now being evaluated
   names or holds; none after an error (INSFUN1, INSFUN2 or INSFUN4, with
   the evaluation error set). */
struct instance *CheckInstance(void *theEnv, const char *func);
/* [INSFUN2] for an instance name that names no instance; sets the
   evaluation error. */
void NoInstanceError(void *theEnv, const char *instanceName, const char *functionName);
/* [INSFUN4] for the address of a deleted instance; the argument number is
   printed when it is above 0. Sets no flag. */
void StaleInstanceAddress(void *theEnv, const char *functionName, int whichArg);

#endif
