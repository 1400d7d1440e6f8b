#ifndef VORTE_CLASSFUN_H
#define VORTE_CLASSFUN_H

/*
 * The records of the class model and the operations that keep them
 * consistent: classes (defclass), their slots (slotDescriptor), the
 * environment-wide slot-name table (slotName), counted and linked lists of
 * classes (packedClassLinks, classLink) and the per-module item
 * (defclassModule); the class hash table and the class id map, slot-name
 * ids, busy counts, class links and subclass bit maps, class-hierarchy
 * traversal ids, and the installation, removal and destruction of a class.
 * The tables themselves live in DefclassData (classini.h).
 *
 * Invariants: every installed class is in exactly one chain of the class
 * hash table and is the entry of the id map at its id; a class's
 * precedence list (allSuperclasses) begins with the class itself; a class
 * appears in the directSubclasses of each of its direct superclasses;
 * slot-name ids are unique, and "is-a" and "name" hold ids 0 and 1
 * whenever their entries exist.
 */

#include "constrct.h"
#include "evaluatn.h"
#include "moduldef.h"
#include "symbol.h"
#include "insfun.h"

struct constraintRecord;
struct instance;
struct messageHandler;

#define CLASS_TABLE_HASH_SIZE 167
#define SLOT_NAME_TABLE_HASH_SIZE 167

/* The id map grows and shrinks by this many entries. */
#define CLASS_ID_MAP_CHUNK 30
/* The map counts its entries in 16 bits, a multiple of the chunk: at most
   this many class ids. */
#define MAXIMUM_CLASS_IDS ((65535 / CLASS_ID_MAP_CHUNK) * CLASS_ID_MAP_CHUNK)

/* 256 class-hierarchy traversal ids, one bit each in every class. */
#define MAX_TRAVERSALS 256
#define TRAVERSAL_BYTES 32

/* The slot-name ids that "is-a" and "name" always hold. */
#define ISA_ID 0
#define NAME_ID 1

/* The system classes. The nine classes of the primitive types have their
   type code as class id (FLOAT 0 to INSTANCE-NAME 8); the others follow. */
#define OBJECT_TYPE_CODE 9
#define PRIMITIVE_TYPE_CODE 10
#define NUMBER_TYPE_CODE 11
#define LEXEME_TYPE_CODE 12
#define ADDRESS_TYPE_CODE 13
#define INSTANCE_TYPE_CODE 14
#define USER_TYPE_CODE 15
#define INITIAL_OBJECT_TYPE_CODE 16

#define OBJECT_TYPE_NAME "OBJECT"
#define PRIMITIVE_TYPE_NAME "PRIMITIVE"
#define NUMBER_TYPE_NAME "NUMBER"
#define LEXEME_TYPE_NAME "LEXEME"
#define ADDRESS_TYPE_NAME "ADDRESS"
#define INSTANCE_TYPE_NAME "INSTANCE"
#define USER_TYPE_NAME "USER"
#define INITIAL_OBJECT_CLASS_NAME "INITIAL-OBJECT"

/* A counted list of classes; an empty list has count 0 and no array. The
   array has DoublingRoom of the count, so that a list growing one class at
   a time (the subclasses of USER as classes are defined) is copied only
   when its room is full; the array is taken and returned with that room. */
struct packedClassLinks
  {
   unsigned short classCount;
   struct defclass **classArray;
  };

#define MAXIMUM_CLASS_LINKS 65535

typedef struct packedClassLinks PACKED_CLASS_LINKS;

/* A singly linked list of classes, used while superclasses are parsed and
   precedence lists computed; freed node by node (DeleteClassLinks). */
struct classLink
  {
   struct defclass *cls;
   struct classLink *nxt;
  };

typedef struct classLink CLASS_LINK;

/* One entry per distinct slot name in the environment. */
struct slotName
  {
   unsigned hashTableIndex;
   /* Slot descriptors and other holders of the entry. */
   unsigned use;
   unsigned id;
   /* Both counted by the entry; putHandlerName is "put-" and the name. */
   struct symbolHashNode *name;
   struct symbolHashNode *putHandlerName;
   struct slotName *nxt;
   long bsaveIndex;
  };

typedef struct slotName SLOT_NAME;

struct slotDescriptor
  {
   /* One value for all instances, kept in sharedValue. */
   unsigned shared : 1;
   unsigned multiple : 1;
   /* Facets not given come from the nearest inheritable slot of the same
      name. */
   unsigned composite : 1;
   unsigned noInherit : 1;
   unsigned noWrite : 1;
   unsigned initializeOnly : 1;
   /* Set: defaultValue is a packed expression evaluated for every new
      instance. Clear: defaultValue is a dataObject holding the value. */
   unsigned dynamicDefault : 1;
   unsigned defaultSpecified : 1;
   /* The default is ?NONE: no value unless one is given. */
   unsigned noDefault : 1;
   unsigned reactive : 1;
   unsigned publicVisibility : 1;
   unsigned createReadAccessor : 1;
   unsigned createWriteAccessor : 1;
   unsigned overrideMessageSpecified : 1;
   /* The class that defines the slot. */
   struct defclass *cls;
   struct slotName *slotName;
   /* The message that puts the slot during initialisation and modify;
      counted. */
   struct symbolHashNode *overrideMessage;
   /* None when the slot has no default; see dynamicDefault. */
   void *defaultValue;
   /* Shared and counted. */
   struct constraintRecord *constraint;
   /* Instances that use the shared value. */
   unsigned sharedCount;
   long bsaveIndex;
   struct instanceSlot sharedValue;
  };

typedef struct slotDescriptor SLOT_DESC;

struct defclass
  {
   struct constructHeader header;
   /* Entered in the tables, with its name symbol counted. */
   unsigned installed : 1;
   /* A predefined system class: never deleted by the user. */
   unsigned system : 1;
   unsigned abstract : 1;
   unsigned reactive : 1;
   unsigned traceInstances : 1;
   unsigned traceSlots : 1;
   /* The index of the class in the id map. */
   unsigned short id;
   /* References that forbid deleting the class: instances, method
      restrictions, query chains, handler links of running messages and
      object pattern network nodes. */
   unsigned busy;
   unsigned hashTableIndex;
   /* The is-a list, in the order written. */
   PACKED_CLASS_LINKS directSuperclasses;
   /* Classes naming this one in their is-a list, in definition order. */
   PACKED_CLASS_LINKS directSubclasses;
   /* The class precedence list: the class itself, then its superclasses
      from most to least specific. */
   PACKED_CLASS_LINKS allSuperclasses;
   /* The slots the class defines itself (slotCount of them). */
   struct slotDescriptor *slots;
   /* Every slot an instance has, in instance order (instanceSlotCount). */
   struct slotDescriptor **instanceTemplate;
   /* Indexed by slot-name id 0 to maxSlotNameID: 0 when the class has no
      slot of that name, else the slot's template position plus 1. */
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
   /* Next class of the same hash table bucket. */
   struct defclass *nxtHash;
   /* Bit N set when the class is visible in the module whose index is N. */
   struct bitMapHashNode *scopeMap;
   /* Bit T set when the traversal with id T has visited the class. */
   char traversalRecord[TRAVERSAL_BYTES];
  };

typedef struct defclass DEFCLASS;

struct defclassModule
  {
   struct defmoduleItemHeader header;
  };

typedef struct defclassModule DEFCLASS_MODULE;

/* Bits of bit strings (scope maps, traversal records, class bit maps):
   bit N is bit N mod 8, counted from the least significant, of byte N / 8. */
inline intBool TestBitMap(const char *map, unsigned id)
  { return (map[id / 8] & (1 << (id % 8))) ? TRUE : FALSE; }
inline void SetBitMap(char *map, unsigned id)
  { map[id / 8] = (char) (map[id / 8] | (1 << (id % 8))); }
inline void ClearBitMap(char *map, unsigned id)
  { map[id / 8] = (char) (map[id / 8] & ~(1 << (id % 8))); }

/* Traversal marks of one class. */
inline intBool TestTraversalID(const char *traversalRecord, int id)
  { return TestBitMap(traversalRecord, (unsigned) id); }
inline void SetTraversalID(char *traversalRecord, int id)
  { SetBitMap(traversalRecord, (unsigned) id); }
inline void ClearTraversalID(char *traversalRecord, int id)
  { ClearBitMap(traversalRecord, (unsigned) id); }

/* Tables. */
void InitializeClasses(void *theEnv);
unsigned HashClass(struct symbolHashNode *cname);
unsigned HashSlotName(struct symbolHashNode *sname);
void PutClassInTable(void *theEnv, DEFCLASS *cls);
void RemoveClassFromTable(void *theEnv, DEFCLASS *cls);

/* A pool record for a new class of that name in the current module:
   reactive, trace bits from the watch flags, nothing else set. */
DEFCLASS *NewClass(void *theEnv, struct symbolHashNode *className);

/* Slot names. AddSlotName adds one use of the name's entry, making the
   entry when there is none: with usenewid the id given (a different id of
   an existing entry is a system error that ends the process), else the
   lowest free id. DeleteSlotName releases one use and frees the entry at
   0 uses. The id searches answer -1 or none when nothing has the id. */
SLOT_NAME *AddSlotName(void *theEnv, struct symbolHashNode *slotName, unsigned newid,
                       intBool usenewid);
unsigned NewSlotNameID(void *theEnv);
/* The largest slot-name id there may be: FindSlotNameID answers a signed
   16-bit id. SlotNameAvailable: FALSE when the name has no entry and every
   id up to it is held (a new slot of that name is then refused). */
#define MAXIMUM_SLOT_NAME_ID 32767
intBool SlotNameAvailable(void *theEnv, struct symbolHashNode *slotName);
/* The table's entries were put or taken otherwise than by AddSlotName and
   DeleteSlotName (an image loaded or cleared, the environment freed): the
   ids kept for NewSlotNameID are gathered again when next needed. */
void ForgetSlotNameIds(void *theEnv);
void DeleteSlotName(void *theEnv, SLOT_NAME *slotName);
short FindSlotNameID(void *theEnv, struct symbolHashNode *slotName);
struct symbolHashNode *FindIDSlotName(void *theEnv, unsigned id);
SLOT_NAME *FindIDSlotNameHash(void *theEnv, unsigned id);
/* A slot the class defines itself; none otherwise. */
SLOT_DESC *FindClassSlot(DEFCLASS *cls, struct symbolHashNode *sname);

/* Class ids: a new id is taken from the top, and only once the top has
   reached MAXIMUM_CLASS_IDS from the lowest free id below it; the id map
   keeps the smallest multiple of CLASS_ID_MAP_CHUNK entries that covers
   the ids in use. ClassIdAvailable: FALSE when every id is in use (a new
   class is then refused). */
intBool ClassIdAvailable(void *theEnv);
void AssignClassID(void *theEnv, DEFCLASS *cls);
void DeassignClassID(void *theEnv, unsigned id);

/* The busy operations of class references (also those of the
   DEFCLASS_PTR type descriptor). The decrement does nothing while a clear
   runs, which frees every class whatever still refers to it. */
void IncrementDefclassBusyCount(void *theEnv, void *theDefclass);
void DecrementDefclassBusyCount(void *theEnv, void *theDefclass);
/* TRUE when the class or any of its subclasses is busy. */
intBool IsClassBeingUsed(DEFCLASS *cls);

/* Class lists. AddClassLink inserts the class at the position (-1
   appends); DeleteSubclassLink takes the class out of the superclass's
   direct subclasses (no change when absent); DeletePackedClassLinks frees
   the array, and the record itself when deleteTop is set. */
DEFCLASS **NewClassArray(void *theEnv, unsigned count);
void AddClassLink(void *theEnv, PACKED_CLASS_LINKS *src, DEFCLASS *cls, int posn);
void DeleteSubclassLink(void *theEnv, DEFCLASS *sclass, DEFCLASS *cls);
void DeletePackedClassLinks(void *theEnv, PACKED_CLASS_LINKS *plp, intBool deleteTop);
void DeleteClassLinks(void *theEnv, CLASS_LINK *clink);

/* Sets (or clears) the bit of the class id of the class and of every
   subclass in the bit map. */
void MarkBitMapSubclasses(char *map, DEFCLASS *cls, int set);

/* Traversal ids nest like a stack. GetTraversalID answers -1 after error
   CLASSFUN 2 when MAX_TRAVERSALS are in use; otherwise the new id's bit is
   clear in every class. */
int GetTraversalID(void *theEnv);
void ReleaseTraversalID(void *theEnv);

/* Installation: set counts the class's name and marks it installed;
   clear releases the atoms the class and its slots and handlers hold. */
void InstallClass(void *theEnv, DEFCLASS *cls, intBool set);
/* The construct's free operation: unlinks the class from the hierarchy
   and the tables, releases and frees everything it holds and its id. */
void RemoveDefclass(void *theEnv, void *vcls);
/* Environment tear-down: frees the class's storage without touching other
   classes, atom counts, slot names, constraints or ids. */
void DestroyDefclass(void *theEnv, void *vcls);
/* Deletes a class with all its subclasses, wherever they are defined;
   FALSE, with nothing deleted, when any of them is in use. */
intBool DeleteClassUAG(void *theEnv, DEFCLASS *cls);
/* Deletes every user class of the current module that can be deleted,
   with its subclasses; prints the cannot-delete message for each one that
   stays. TRUE when every one was deleted. */
intBool RemoveAllUserClasses(void *theEnv);

/* The clear-ready test of the classes: deletes every instance, collects
   instance garbage and answers TRUE when no instance is left. */
int InstancesPurge(void *theEnv);

/* Error CLASSFUN 1 for a class name that names no class; sets the
   evaluation error. */
void ClassExistError(void *theEnv, const char *func, const char *cname);
/* The class's name, with its module and "::" before a user class of
   another module than the current one, and "\n" when asked. */
void PrintClassName(void *theEnv, const char *logicalName, DEFCLASS *theDefclass,
                    intBool linefeedFlag);
/* The title, then " " and each class name, then "\n". */
void PrintPackedClassLinks(void *theEnv, const char *logicalName, const char *title,
                           PACKED_CLASS_LINKS *plinks);

#endif
