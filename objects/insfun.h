#ifndef VORTE_INSFUN_H
#define VORTE_INSFUN_H

/*
 * Instance records, the record that holds the instance tables, instance
 * lookup by name, the busy counts and print forms of instance addresses,
 * and the messages shared by every function that takes an instance.
 *
 * No instance is ever created: a lookup by name finds none, and the only
 * instance address is the dummy instance.
 */

#include "envrnmnt.h"
#include "evaluatn.h"
#include "symbol.h"

struct defclass;
struct slotDescriptor;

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

/* The instance a name (or symbol) names, by the module rules of instance
   names; none when not found. Prints nothing. */
struct instance *FindInstanceBySymbol(void *theEnv, struct symbolHashNode *moduleAndInstanceName);
/* The busy operations of instance addresses. */
void EnvIncrementInstanceCount(void *theEnv, void *theInstance);
void EnvDecrementInstanceCount(void *theEnv, void *theInstance);
/* The short and long print forms of instance addresses. */
void PrintInstanceName(void *theEnv, const char *logicalName, void *theInstance);
void PrintInstanceLongForm(void *theEnv, const char *logicalName, void *theInstance);
/* [INSFUN2] for an instance name that names no instance. */
void NoInstanceError(void *theEnv, const char *instanceName, const char *functionName);
/* [INSFUN4] for the address of a deleted instance; the argument number is
   printed when it is above 0. */
void StaleInstanceAddress(void *theEnv, const char *functionName, int whichArg);

#endif
