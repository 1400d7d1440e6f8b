#ifndef VORTE_CLASSFUN_H
#define VORTE_CLASSFUN_H

/*
 * The records of the class model (classes, their class lists and their
 * per-module item) and the busy counts that keep a class from being deleted
 * while something refers to it.
 *
 * No construct defines classes, so none exists: the operations below work
 * on the records they are given, and a clear finds no instance to purge.
 */

#include "constrct.h"
#include "moduldef.h"
#include "symbol.h"

struct defclass;
struct slotDescriptor;
struct instance;
struct messageHandler;

/* 256 class-hierarchy traversal ids, one bit each. */
#define TRAVERSAL_BYTES 32

/* A counted list of classes; an empty list has count 0 and no array. */
struct packedClassLinks
  {
   unsigned short classCount;
   struct defclass **classArray;
  };

typedef struct packedClassLinks PACKED_CLASS_LINKS;

struct defclass
  {
   struct constructHeader header;
   unsigned installed : 1;
   unsigned system : 1;
   unsigned abstract : 1;
   unsigned reactive : 1;
   unsigned traceInstances : 1;
   unsigned traceSlots : 1;
   unsigned short id;
   unsigned busy;
   unsigned hashTableIndex;
   PACKED_CLASS_LINKS directSuperclasses;
   PACKED_CLASS_LINKS directSubclasses;
   /* The class precedence list: the class itself first. */
   PACKED_CLASS_LINKS allSuperclasses;
   struct slotDescriptor *slots;
   struct slotDescriptor **instanceTemplate;
   unsigned *slotNameMap;
   unsigned slotCount;
   unsigned localInstanceSlotCount;
   unsigned instanceSlotCount;
   unsigned maxSlotNameID;
   struct instance *instanceList;
   struct instance *instanceListBottom;
   struct messageHandler *handlers;
   unsigned *handlerOrderMap;
   unsigned handlerCount;
   struct defclass *nxtHash;
   struct bitMapHashNode *scopeMap;
   char traversalRecord[TRAVERSAL_BYTES];
  };

typedef struct defclass DEFCLASS;

struct defclassModule
  {
   struct defmoduleItemHeader header;
  };

typedef struct defclassModule DEFCLASS_MODULE;

/* A singly linked list of classes, used while class lists are built. */
struct classLink
  {
   struct defclass *cls;
   struct classLink *nxt;
  };

typedef struct classLink CLASS_LINK;

/* The busy operations of class references (also those of the DEFCLASS_PTR
   type descriptor). The decrement does nothing while a clear runs. */
void IncrementDefclassBusyCount(void *theEnv, void *theDefclass);
void DecrementDefclassBusyCount(void *theEnv, void *theDefclass);
/* The clear-ready test of the classes: TRUE when no instance is left. */
intBool InstancesPurge(void *theEnv);

#endif
