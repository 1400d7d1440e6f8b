#include "classfun.h"

#include <cstring>
#include <string>
#include <vector>

#include "bload.h"
#include "classcom.h"
#include "classini.h"
#include "constrnt.h"
#include "cstrcpsr.h"
#include "expressn.h"
#include "insfun.h"
#include "memalloc.h"
#include "msgfun.h"
#include "prntutil.h"
#include "router.h"
#include "userdata.h"

/********************/
/* Tables           */
/********************/

namespace
  {
   /* The multiplier that spreads the symbol-table buckets of names over
      the 167 buckets of the class and slot-name tables. */
   const unsigned CLASS_HASH_MULTIPLIER = 11329;

   template <typename Record>
   Record **NewEmptyTable(void *theEnv, unsigned size)
     {
      Record **table = (Record **) gm2(theEnv, sizeof(Record *) * size);
      for (unsigned i = 0; i < size; i++) table[i] = nullptr;
      return table;
     }
  }

void InitializeClasses(void *theEnv)
  {
   struct defclassData *data = DefclassData(theEnv);
   data->ClassHashTable = NewEmptyTable<DEFCLASS>(theEnv, CLASS_TABLE_HASH_SIZE);
   data->SlotNameHashTable = NewEmptyTable<SLOT_NAME>(theEnv, SLOT_NAME_TABLE_HASH_SIZE);
  }

unsigned HashClass(struct symbolHashNode *cname)
  {
   return (unsigned) ((std::uint32_t) cname->bucket * CLASS_HASH_MULTIPLIER % CLASS_TABLE_HASH_SIZE);
  }

unsigned HashSlotName(struct symbolHashNode *sname)
  {
   return (unsigned) ((std::uint32_t) sname->bucket * CLASS_HASH_MULTIPLIER % SLOT_NAME_TABLE_HASH_SIZE);
  }

void PutClassInTable(void *theEnv, DEFCLASS *cls)
  {
   DEFCLASS **table = DefclassData(theEnv)->ClassHashTable;
   cls->hashTableIndex = HashClass(GetConstructNamePointer(&cls->header));
   cls->nxtHash = table[cls->hashTableIndex];
   table[cls->hashTableIndex] = cls;
  }

void RemoveClassFromTable(void *theEnv, DEFCLASS *cls)
  {
   DEFCLASS **link = &DefclassData(theEnv)->ClassHashTable[cls->hashTableIndex];
   while ((*link != nullptr) && (*link != cls)) link = &(*link)->nxtHash;
   /* Every installed class is in the chain of its bucket. */
   VORTE_ASSERT((*link != nullptr) || (! cls->installed));
   if (*link != nullptr) *link = cls->nxtHash;
   cls->nxtHash = nullptr;
  }

DEFCLASS *NewClass(void *theEnv, struct symbolHashNode *className)
  {
   DEFCLASS *cls = get_struct(theEnv, defclass);
   *cls = DEFCLASS();
   InitializeConstructHeader(theEnv, "defclass", &cls->header, className);
   cls->reactive = 1;
   cls->traceInstances = DefclassData(theEnv)->WatchInstances ? 1 : 0;
   cls->traceSlots = DefclassData(theEnv)->WatchSlots ? 1 : 0;
   return cls;
  }

/********************/
/* Slot names       */
/********************/

/* The ids that the slot-name entries hold, by id, and an id below which
   every id is held: gathered from the table when a new id is first asked
   for, then kept as entries come and go, so that finding the lowest free
   id does not walk every entry each time. */
struct slotNameIds
  {
   std::vector<bool> held;
   unsigned lowestFree = 0;
  };

void ForgetSlotNameIds(void *theEnv)
  {
   struct defclassData *data = DefclassData(theEnv);
   delete data->SlotNameIds;
   data->SlotNameIds = nullptr;
  }

static void MarkSlotNameID(struct slotNameIds *ids, unsigned id, bool held)
  {
   if (id >= ids->held.size()) ids->held.resize(id + 1, false);
   ids->held[id] = held;
   if ((! held) && (id < ids->lowestFree)) ids->lowestFree = id;
  }

/* Marks the id held or free in the kept ids, when they are kept. */
static void NoteSlotNameID(void *theEnv, unsigned id, bool held)
  {
   struct slotNameIds *ids = DefclassData(theEnv)->SlotNameIds;
   if (ids != nullptr) MarkSlotNameID(ids, id, held);
  }

/* The ids that the table's entries hold, from a walk of every entry. */
static struct slotNameIds IdsHeldInTable(void *theEnv)
  {
   struct slotNameIds ids;
   SLOT_NAME **table = DefclassData(theEnv)->SlotNameHashTable;
   for (unsigned i = 0; i < SLOT_NAME_TABLE_HASH_SIZE; i++)
     {
      for (SLOT_NAME *snp = table[i]; snp != nullptr; snp = snp->nxt) MarkSlotNameID(&ids, snp->id, true);
     }
   return ids;
  }

static unsigned LowestFreeSlotNameID(struct slotNameIds *ids)
  {
   while ((ids->lowestFree < ids->held.size()) && ids->held[ids->lowestFree]) ids->lowestFree++;
   return ids->lowestFree;
  }

/* The lowest free id from a walk of the table: what the kept ids give.
   The checking build compares the two while the table is small enough
   for a walk at every new name. */
static constexpr std::size_t CheckedSlotNameIds = 4096;

static unsigned LowestIdFreeInTable(void *theEnv)
  {
   struct slotNameIds ids = IdsHeldInTable(theEnv);
   return LowestFreeSlotNameID(&ids);
  }

unsigned NewSlotNameID(void *theEnv)
  {
   struct defclassData *data = DefclassData(theEnv);
   if (data->SlotNameIds == nullptr) data->SlotNameIds = new slotNameIds(IdsHeldInTable(theEnv));
   unsigned id = LowestFreeSlotNameID(data->SlotNameIds);
   VORTE_ASSERT((data->SlotNameIds->held.size() > CheckedSlotNameIds) || (id == LowestIdFreeInTable(theEnv)));
   return id;
  }

SLOT_NAME *AddSlotName(void *theEnv, struct symbolHashNode *slotName, unsigned newid,
                       intBool usenewid)
  {
   SLOT_NAME **table = DefclassData(theEnv)->SlotNameHashTable;
   unsigned hashTableIndex = HashSlotName(slotName);

   for (SLOT_NAME *snp = table[hashTableIndex]; snp != nullptr; snp = snp->nxt)
     {
      if (snp->name != slotName) continue;
      if (usenewid && (newid != snp->id))
        {
         SystemError(theEnv, "CLASSFUN", 1);
         EnvExitRouter(theEnv, 1);
        }
      snp->use++;
      return snp;
     }

   SLOT_NAME *snp = get_struct(theEnv, slotName);
   snp->hashTableIndex = hashTableIndex;
   snp->use = 1;
   snp->id = usenewid ? newid : NewSlotNameID(theEnv);
   NoteSlotNameID(theEnv, snp->id, true);
   snp->name = slotName;
   IncrementSymbolCount(slotName);
   std::string putName = std::string("put-") + ValueToString(slotName);
   snp->putHandlerName = KeptSymbol(theEnv, putName.c_str());
   snp->bsaveIndex = 0L;
   snp->nxt = table[hashTableIndex];
   table[hashTableIndex] = snp;
   return snp;
  }

intBool SlotNameAvailable(void *theEnv, struct symbolHashNode *slotName)
  {
   if (FindSlotNameID(theEnv, slotName) != -1) return TRUE;
   return (NewSlotNameID(theEnv) <= MAXIMUM_SLOT_NAME_ID) ? TRUE : FALSE;
  }

void DeleteSlotName(void *theEnv, SLOT_NAME *slotName)
  {
   if (slotName == nullptr) return;
   VORTE_ASSERT(slotName->use > 0);
   if (--slotName->use != 0) return;

   SLOT_NAME **link = &DefclassData(theEnv)->SlotNameHashTable[slotName->hashTableIndex];
   while (*link != slotName) link = &(*link)->nxt;
   *link = slotName->nxt;
   NoteSlotNameID(theEnv, slotName->id, false);
   DecrementSymbolCount(theEnv, slotName->name);
   DecrementSymbolCount(theEnv, slotName->putHandlerName);
   rtn_struct(theEnv, slotName, slotName);
  }

short FindSlotNameID(void *theEnv, struct symbolHashNode *slotName)
  {
   for (SLOT_NAME *snp = DefclassData(theEnv)->SlotNameHashTable[HashSlotName(slotName)];
        snp != nullptr; snp = snp->nxt)
     { if (snp->name == slotName) return (short) snp->id; }
   return -1;
  }

struct symbolHashNode *FindIDSlotName(void *theEnv, unsigned id)
  {
   SLOT_NAME *snp = FindIDSlotNameHash(theEnv, id);
   return (snp != nullptr) ? snp->name : nullptr;
  }

SLOT_NAME *FindIDSlotNameHash(void *theEnv, unsigned id)
  {
   SLOT_NAME **table = DefclassData(theEnv)->SlotNameHashTable;
   for (unsigned i = 0; i < SLOT_NAME_TABLE_HASH_SIZE; i++)
     {
      for (SLOT_NAME *snp = table[i]; snp != nullptr; snp = snp->nxt)
        { if (snp->id == id) return snp; }
     }
   return nullptr;
  }

SLOT_DESC *FindClassSlot(DEFCLASS *cls, struct symbolHashNode *sname)
  {
   for (unsigned i = 0; i < cls->slotCount; i++)
     { if (cls->slots[i].slotName->name == sname) return &cls->slots[i]; }
   return nullptr;
  }

/********************/
/* Class ids        */
/********************/

namespace
  {
   /* The id map with a new number of entries; the kept entries are copied
      and any new ones are free. */
   void ResizeClassIdMap(void *theEnv, unsigned short newCapacity)
     {
      struct defclassData *data = DefclassData(theEnv);
      DEFCLASS **newMap = nullptr;
      if (newCapacity > 0)
        {
         newMap = (DEFCLASS **) gm2(theEnv, sizeof(DEFCLASS *) * newCapacity);
         for (unsigned i = 0; i < newCapacity; i++)
           { newMap[i] = (i < data->ClassIdCapacity) ? data->ClassById[i] : nullptr; }
        }
      if (data->ClassIdCapacity > 0)
        { rm(theEnv, data->ClassById, sizeof(DEFCLASS *) * data->ClassIdCapacity); }
      data->ClassById = newMap;
      data->ClassIdCapacity = newCapacity;
     }
  }

/* The lowest id below the top that no class holds; the top when every id
   below it is in use. */
static unsigned LowestFreeClassID(const struct defclassData *data)
  {
   unsigned id = 0;
   while ((id < data->ClassIdCount) && (data->ClassById[id] != nullptr)) id++;
   return id;
  }

intBool ClassIdAvailable(void *theEnv)
  {
   const struct defclassData *data = DefclassData(theEnv);
   return (data->ClassIdCount < MAXIMUM_CLASS_IDS) || (LowestFreeClassID(data) < data->ClassIdCount);
  }

void AssignClassID(void *theEnv, DEFCLASS *cls)
  {
   struct defclassData *data = DefclassData(theEnv);
   if (data->ClassIdCount == MAXIMUM_CLASS_IDS)
     {
      cls->id = (unsigned short) LowestFreeClassID(data);
      VORTE_ASSERT(cls->id < data->ClassIdCount);
      data->ClassById[cls->id] = cls;
      return;
     }
   if ((data->ClassIdCount % CLASS_ID_MAP_CHUNK) == 0)
     { ResizeClassIdMap(theEnv, (unsigned short) (data->ClassIdCount + CLASS_ID_MAP_CHUNK)); }
   VORTE_ASSERT(data->ClassIdCount < data->ClassIdCapacity);
   cls->id = data->ClassIdCount++;
   data->ClassById[cls->id] = cls;
  }

/* New ids come from the top, so only freeing the highest ids lowers the
   count, and the map shrinks to the lowest multiple of the chunk size met
   on the way down. */
void DeassignClassID(void *theEnv, unsigned id)
  {
   struct defclassData *data = DefclassData(theEnv);
   VORTE_ASSERT((id < data->ClassIdCount) && (data->ClassById[id] != nullptr));
   data->ClassById[id] = nullptr;
   for (unsigned i = id + 1; i < data->ClassIdCount; i++)
     { if (data->ClassById[i] != nullptr) return; }

   intBool shrink = FALSE;
   unsigned short lowestChunk = 0;
   for (int i = (int) id; (i >= 0) && (data->ClassById[i] == nullptr); i--)
     {
      data->ClassIdCount = (unsigned short) i;
      if ((i % CLASS_ID_MAP_CHUNK) == 0)
        {
         lowestChunk = (unsigned short) i;
         shrink = TRUE;
        }
     }
   if (shrink) ResizeClassIdMap(theEnv, lowestChunk);
  }

/********************/
/* Busy counts      */
/********************/

void IncrementDefclassBusyCount(void *, void *theDefclass)
  {
   ((DEFCLASS *) theDefclass)->busy++;
  }

/* A clear frees every class at once, whatever still refers to them. */
void DecrementDefclassBusyCount(void *theEnv, void *theDefclass)
  {
   if (ConstructData(theEnv)->ClearInProgress) return;
   VORTE_ASSERT(((DEFCLASS *) theDefclass)->busy > 0);
   ((DEFCLASS *) theDefclass)->busy--;
  }

intBool IsClassBeingUsed(DEFCLASS *cls)
  {
   if (cls->busy > 0) return TRUE;
   for (unsigned i = 0; i < cls->directSubclasses.classCount; i++)
     { if (IsClassBeingUsed(cls->directSubclasses.classArray[i])) return TRUE; }
   return FALSE;
  }

/********************/
/* Class lists      */
/********************/

DEFCLASS **NewClassArray(void *theEnv, unsigned count)
  {
   unsigned room = DoublingRoom(count);
   return (room == 0) ? nullptr : (DEFCLASS **) gm2(theEnv, sizeof(DEFCLASS *) * room);
  }

namespace
  {
   /* Takes the class out of the list; no change when it is absent. The
      array shrinks when the count falls to a smaller room. */
   void DeleteLinkTo(void *theEnv, PACKED_CLASS_LINKS *links, DEFCLASS *cls)
     {
      unsigned oldCount = links->classCount;
      unsigned position = 0;
      while ((position < oldCount) && (links->classArray[position] != cls)) position++;
      if (position == oldCount) return;

      unsigned newCount = oldCount - 1;
      DEFCLASS **oldArray = links->classArray;
      if (DoublingRoom(newCount) == DoublingRoom(oldCount))
        {
         for (unsigned i = position; i < newCount; i++) oldArray[i] = oldArray[i + 1];
         links->classCount = (unsigned short) newCount;
         return;
        }

      DEFCLASS **newArray = NewClassArray(theEnv, newCount);
      for (unsigned i = 0, j = 0; i < oldCount; i++)
        { if (i != position) newArray[j++] = oldArray[i]; }
      DeletePackedClassLinks(theEnv, links, FALSE);
      links->classCount = (unsigned short) newCount;
      links->classArray = newArray;
     }
  }

void AddClassLink(void *theEnv, PACKED_CLASS_LINKS *src, DEFCLASS *cls, int posn)
  {
   unsigned oldCount = src->classCount;
   unsigned position = (posn == -1) ? oldCount : (unsigned) posn;
   VORTE_ASSERT(position <= oldCount);
   VORTE_ASSERT(oldCount < MAXIMUM_CLASS_LINKS);

   DEFCLASS **array = src->classArray;
   if (oldCount == DoublingRoom(oldCount))
     {
      array = NewClassArray(theEnv, oldCount + 1);
      for (unsigned i = 0; i < position; i++) array[i] = src->classArray[i];
      for (unsigned i = position; i < oldCount; i++) array[i + 1] = src->classArray[i];
      DeletePackedClassLinks(theEnv, src, FALSE);
     }
   else
     {
      for (unsigned i = oldCount; i > position; i--) array[i] = array[i - 1];
     }
   array[position] = cls;
   src->classCount = (unsigned short) (oldCount + 1);
   src->classArray = array;
  }

void DeleteSubclassLink(void *theEnv, DEFCLASS *sclass, DEFCLASS *cls)
  {
   DeleteLinkTo(theEnv, &sclass->directSubclasses, cls);
  }

void DeletePackedClassLinks(void *theEnv, PACKED_CLASS_LINKS *plp, intBool deleteTop)
  {
   if (plp->classCount > 0)
     { rm(theEnv, plp->classArray, sizeof(DEFCLASS *) * DoublingRoom(plp->classCount)); }
   plp->classCount = 0;
   plp->classArray = nullptr;
   if (deleteTop) rtn_struct(theEnv, packedClassLinks, plp);
  }

void DeleteClassLinks(void *theEnv, CLASS_LINK *clink)
  {
   ReturnStructChain(theEnv, clink, &CLASS_LINK::nxt);
  }

void MarkBitMapSubclasses(char *map, DEFCLASS *cls, int set)
  {
   if (set) SetBitMap(map, cls->id);
   else ClearBitMap(map, cls->id);
   for (unsigned i = 0; i < cls->directSubclasses.classCount; i++)
     { MarkBitMapSubclasses(map, cls->directSubclasses.classArray[i], set); }
  }

/********************/
/* Traversal ids    */
/********************/

int GetTraversalID(void *theEnv)
  {
   struct defclassData *data = DefclassData(theEnv);
   if (data->TraversalIdCount >= MAX_TRAVERSALS)
     {
      PrintErrorIDFormatted(theEnv, "CLASSFUN", 2, FALSE,
                            "Maximum number of simultaneous class hierarchy\n"
                            "  traversals exceeded %d.\n", MAX_TRAVERSALS);
      SetEvaluationError(theEnv, TRUE);
      return -1;
     }

   for (unsigned i = 0; i < CLASS_TABLE_HASH_SIZE; i++)
     {
      for (DEFCLASS *cls = data->ClassHashTable[i]; cls != nullptr; cls = cls->nxtHash)
        { ClearTraversalID(cls->traversalRecord, data->TraversalIdCount); }
     }
   return data->TraversalIdCount++;
  }

void ReleaseTraversalID(void *theEnv)
  {
   VORTE_ASSERT(DefclassData(theEnv)->TraversalIdCount > 0);
   DefclassData(theEnv)->TraversalIdCount--;
  }

/********************/
/* Installation     */
/********************/

namespace
  {
   void DeinstallSlotDefault(void *theEnv, SLOT_DESC *sd)
     {
      if (sd->defaultValue == nullptr) return;
      if (sd->dynamicDefault) ExpressionDeinstall(theEnv, (struct expr *) sd->defaultValue);
      else ValueDeinstall(theEnv, (DATA_OBJECT *) sd->defaultValue);
     }

   void FreeSlotDefault(void *theEnv, SLOT_DESC *sd)
     {
      if (sd->defaultValue == nullptr) return;
      if (sd->dynamicDefault) ReturnPackedExpression(theEnv, (struct expr *) sd->defaultValue);
      else rtn_struct(theEnv, dataObject, sd->defaultValue);
      sd->defaultValue = nullptr;
     }

   /* Frees the slot arrays, the template and the slot-name map, and the
      handler table with each handler's body, text and user data. */
   void FreeClassStorage(void *theEnv, DEFCLASS *cls)
     {
      for (unsigned i = 0; i < cls->slotCount; i++) FreeSlotDefault(theEnv, &cls->slots[i]);
      if (cls->instanceSlotCount != 0)
        {
         rm(theEnv, cls->instanceTemplate, sizeof(SLOT_DESC *) * cls->instanceSlotCount);
         rm(theEnv, cls->slotNameMap, sizeof(unsigned) * (cls->maxSlotNameID + 1));
        }
      if (cls->slotCount != 0) rm(theEnv, cls->slots, sizeof(SLOT_DESC) * cls->slotCount);

      for (unsigned i = 0; i < cls->handlerCount; i++)
        {
         HANDLER *hnd = &cls->handlers[i];
         if (hnd->actions != nullptr) ReturnPackedExpression(theEnv, hnd->actions);
         if (hnd->ppForm != nullptr) rm(theEnv, hnd->ppForm, std::strlen(hnd->ppForm) + 1);
         if (hnd->usrData != nullptr) ClearUserDataList(theEnv, hnd->usrData);
        }
      ReturnHandlerTable(theEnv, cls);

      DeletePackedClassLinks(theEnv, &cls->directSuperclasses, FALSE);
      DeletePackedClassLinks(theEnv, &cls->allSuperclasses, FALSE);
      DeletePackedClassLinks(theEnv, &cls->directSubclasses, FALSE);
     }
  }

void InstallClass(void *theEnv, DEFCLASS *cls, intBool set)
  {
   if (set)
     {
      if (cls->installed) return;
      cls->installed = 1;
      IncrementSymbolCount(GetConstructNamePointer(&cls->header));
      return;
     }

   if (! cls->installed) return;
   cls->installed = 0;
   DecrementSymbolCount(theEnv, GetConstructNamePointer(&cls->header));
   if (cls->scopeMap != nullptr) DecrementBitMapCount(theEnv, cls->scopeMap);
   ClearUserDataList(theEnv, cls->header.usrData);
   cls->header.usrData = nullptr;

   for (unsigned i = 0; i < cls->slotCount; i++)
     {
      DecrementSymbolCount(theEnv, cls->slots[i].overrideMessage);
      DeinstallSlotDefault(theEnv, &cls->slots[i]);
     }
   for (unsigned i = 0; i < cls->handlerCount; i++)
     {
      DecrementSymbolCount(theEnv, cls->handlers[i].name);
      if (cls->handlers[i].actions != nullptr) ExpressionDeinstall(theEnv, cls->handlers[i].actions);
     }
  }

/* A class can outlive one of its direct superclasses only while a sweep
   (a clear, or the removal of every module) frees them all: the
   superclass then takes itself out of the subclass's is-a list, so that
   the subclass, freed later, never reaches the freed record. */
void RemoveDefclass(void *theEnv, void *vcls)
  {
   DEFCLASS *cls = (DEFCLASS *) vcls;

   for (unsigned i = 0; i < cls->directSuperclasses.classCount; i++)
     { DeleteSubclassLink(theEnv, cls->directSuperclasses.classArray[i], cls); }
   for (unsigned i = 0; i < cls->directSubclasses.classCount; i++)
     { DeleteLinkTo(theEnv, &cls->directSubclasses.classArray[i]->directSuperclasses, cls); }

   RemoveClassFromTable(theEnv, cls);
   InstallClass(theEnv, cls, FALSE);
   for (unsigned i = 0; i < cls->slotCount; i++)
     {
      DeleteSlotName(theEnv, cls->slots[i].slotName);
      RemoveConstraint(theEnv, cls->slots[i].constraint);
     }
   FreeClassStorage(theEnv, cls);

   SetConstructPPForm(theEnv, &cls->header, nullptr);
   if ((cls->id < DefclassData(theEnv)->ClassIdCapacity) &&
       (DefclassData(theEnv)->ClassById[cls->id] == cls))
     { DeassignClassID(theEnv, cls->id); }
   rtn_struct(theEnv, defclass, cls);
  }

void DestroyDefclass(void *theEnv, void *vcls)
  {
   DEFCLASS *cls = (DEFCLASS *) vcls;
   FreeClassStorage(theEnv, cls);
   DestroyConstructHeader(theEnv, &cls->header);
   rtn_struct(theEnv, defclass, cls);
  }

/********************/
/* Deleting classes */
/********************/

/* The whole family is checked first, so that a refusal deletes nothing. */
intBool DeleteClassUAG(void *theEnv, DEFCLASS *cls)
  {
   if (! EnvIsDefclassDeletable(theEnv, cls)) return FALSE;

   while (cls->directSubclasses.classCount != 0)
     {
      unsigned short subclassCount = cls->directSubclasses.classCount;
      DeleteClassUAG(theEnv, cls->directSubclasses.classArray[0]);
      if (cls->directSubclasses.classCount == subclassCount) return FALSE;
     }

   RemoveConstructFromModule(theEnv, &cls->header);
   RemoveDefclass(theEnv, cls);
   return TRUE;
  }

/* Deleting a class deletes its subclasses too, which always stand later
   in a module's list than their superclass: the walk goes on after the
   last class it kept. */
intBool RemoveAllUserClasses(void *theEnv)
  {
   if (Bloaded(theEnv)) return FALSE;

   intBool success = TRUE;
   DEFCLASS *kept = nullptr;
   DEFCLASS *cls = (DEFCLASS *) EnvGetNextDefclass(theEnv, nullptr);
   while ((cls != nullptr) && cls->system)
     {
      kept = cls;
      cls = (DEFCLASS *) EnvGetNextDefclass(theEnv, cls);
     }

   while (cls != nullptr)
     {
      if (! DeleteClassUAG(theEnv, cls))
        {
         CantDeleteItemErrorMessage(theEnv, "defclass", GetConstructNameString(&cls->header));
         success = FALSE;
         kept = cls;
        }
      cls = (DEFCLASS *) EnvGetNextDefclass(theEnv, kept);
     }
   return success;
  }

/* The current evaluation depth 0 would keep the instances made at the top
   level; -1 lets the collection free them. A defclass whose slot default
   is being evaluated still needs its superclasses, so no clear can go on
   meanwhile. */
int InstancesPurge(void *theEnv)
  {
   if (DefclassData(theEnv)->ClassParsesHolding > 0) return FALSE;
   DestroyAllInstances(theEnv);
   int savedDepth = EvaluationData(theEnv)->EvaluationDepth;
   if (savedDepth == 0) EvaluationData(theEnv)->EvaluationDepth = -1;
   CleanupInstances(theEnv);
   EvaluationData(theEnv)->EvaluationDepth = savedDepth;
   return (InstanceData(theEnv)->InstanceList == nullptr) ? TRUE : FALSE;
  }

/********************/
/* Messages         */
/********************/

void ClassExistError(void *theEnv, const char *func, const char *cname)
  {
   PrintErrorIDFormatted(theEnv, "CLASSFUN", 1, FALSE, "Unable to find class %s in function %s.\n",
                         cname, func);
   SetEvaluationError(theEnv, TRUE);
  }

void PrintClassName(void *theEnv, const char *logicalName, DEFCLASS *theDefclass,
                    intBool linefeedFlag)
  {
   struct defmodule *theModule = theDefclass->header.whichModule->theModule;
   if ((theModule != EnvGetCurrentModule(theEnv)) && (! theDefclass->system))
     {
      EnvPrintRouter(theEnv, logicalName, EnvGetDefmoduleName(theEnv, theModule));
      EnvPrintRouter(theEnv, logicalName, "::");
     }
   EnvPrintRouter(theEnv, logicalName, GetConstructNameString(&theDefclass->header));
   if (linefeedFlag) EnvPrintRouter(theEnv, logicalName, "\n");
  }

void PrintPackedClassLinks(void *theEnv, const char *logicalName, const char *title,
                           PACKED_CLASS_LINKS *plinks)
  {
   EnvPrintRouter(theEnv, logicalName, title);
   for (unsigned i = 0; i < plinks->classCount; i++)
     {
      EnvPrintRouter(theEnv, logicalName, " ");
      PrintClassName(theEnv, logicalName, plinks->classArray[i], FALSE);
     }
   EnvPrintRouter(theEnv, logicalName, "\n");
  }
