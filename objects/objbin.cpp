/*
 * Saves the classes, slots, slot names and message handlers of an environment to a binary image
 * and rebuilds them from one. A save first numbers the records and marks the atoms and expressions
 * they need, then writes the counts and finally the records, with pointers replaced by indexes. A
 * load allocates one array for each kind of record, reads the records in the order they were
 * written, turns indexes back into pointers, and then checks the classes as a whole. The counts in
 * objectBinaryData serve both directions, so a save queues the loaded values and restores them at
 * its end. After a refused load, ClearBloadObjects releases whatever had been built.
 */
#include "objbin.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "bload.h"
#include "bsave.h"
#include "classini.h"
#include "cstrcbin.h"
#include "cstrccom.h"
#include "cstrnbin.h"
#include "evaluatn.h"
#include "exprnbin.h"
#include "extnfunc.h"
#include "memalloc.h"
#include "moduldef.h"
#include "msgcom.h"
#include "msgfun.h"
#include "objrtbin.h"
#include "prccode.h"
#include "prntutil.h"
#include "router.h"
#include "symblbin.h"

namespace
  {
   /* Record sizes in the image. */
   const long STORAGE_SIZE = 36;
   // The sum of what BsaveDefclass writes: a header of 12 bytes, flags and id 4, three link lists
   // of 8, five counts 20, four run indexes 16 and the scope map 4, which makes 80.
   const std::size_t BSAVE_CLASS_SIZE = 80;
   const std::size_t BSAVE_LINK_SIZE = 4;
   // Four values of 4 bytes: id, bucket, name and put- handler name.
   const std::size_t BSAVE_SLOT_NAME_SIZE = 16;
   // Six values of 4 bytes: flags, class, slot name, default, constraint and override message.
   const std::size_t BSAVE_SLOT_SIZE = 24;
   const std::size_t BSAVE_TEMPLATE_SIZE = 4;
   const std::size_t BSAVE_MAP_SIZE = 4;
   // Seven values of 4 bytes. The order-map entry of a handler is kept apart, in a run of its own,
   // and has its own size below.
   const std::size_t BSAVE_HANDLER_SIZE = 28;
   const std::size_t BSAVE_HANDLER_MAP_SIZE = 4;

   /* Flag bits: classes (abstract, reactive, system), slots (twelve
      facets) and handlers (system and two bits of type). */
   const unsigned CLASS_FLAGS = 0x7u;
   const unsigned long SLOT_FLAGS = 0xFFFul;
   // Bit 0 is the system flag, and bits 1 and 2 hold the type, so types 0 to 3 fit.
   const unsigned long HANDLER_FLAGS = 0x7ul;

   /* Slot-name ids are looked up as shorts. */
   const unsigned long LARGEST_SLOT_NAME_ID = 0x7FFFul;

   /* The classes of the type codes FLOAT to INSTANCE_NAME, which every
      image holds first, in type-code order. */
   const char *const PrimitiveClassNames[PRIMITIVE_CLASSES] =
     { "FLOAT", "INTEGER", "SYMBOL", "STRING", "MULTIFIELD", "EXTERNAL-ADDRESS",
       "FACT-ADDRESS", "INSTANCE-ADDRESS", "INSTANCE-NAME" };

   int ModuleIndex(void *theEnv)
     { return DefclassData(theEnv)->ModuleItemIndex; }

   /* Why a load refuses the image; the loader then reports the file as
      damaged. */
   intBool Refused(void *theEnv, const char *why)
     {
      // The result is FALSE on every call, so a caller can report and fail in one return
      // statement.
      PrintErrorIDFormatted(theEnv, "OBJBIN", 3, FALSE, "%s\n", why);
      return FALSE;
     }

   /* Every class of every module, in image order. */
   template <typename Action>
   void ForEveryClass(void *theEnv, Action action)
     {
      ForEachConstructOfKind(theEnv, ModuleIndex(theEnv),
                             [&action](struct defmodule *, struct constructHeader *theClass)
                               {
                                action((DEFCLASS *) theClass);
                                return TRUE;
                               });
     }

   template <typename Action>
   void ForEverySlotName(void *theEnv, Action action)
     {
      // Names are numbered in one walk of this table and written in another. Both must meet them
      // in the same order, so the table may not change during a save.
      SLOT_NAME **table = DefclassData(theEnv)->SlotNameHashTable;
      for (unsigned i = 0; i < SLOT_NAME_TABLE_HASH_SIZE; i++)
        {
         // Reserved ids, up to NAME_ID, are passed over and get no record; UpdateSlotName refuses
         // them on the way back.
         for (SLOT_NAME *snp = table[i]; snp != nullptr; snp = snp->nxt)
           { if (snp->id > NAME_ID) action(snp); }
        }
     }

   long ClassIndex(DEFCLASS *cls)
     { return (cls == nullptr) ? -1L : cls->header.bsaveID; }

   /***********/
   /* Writing */
   /***********/

   bool IsConstantType(unsigned short type)
     {
      // ConstantDefault applies the same list during a load, so a save and a load agree on which
      // values a static default may hold.
      return (type == SYMBOL) || (type == STRING) || (type == INTEGER) || (type == FLOAT) ||
             (type == INSTANCE_NAME);
     }

   /* A static default is loaded by evaluating constants: an address in one
      could not be made again. */
   void RefuseAddressDefault(void *theEnv, DEFCLASS *cls, SLOT_DESC *sd)
     {
      // A dynamic default is an expression and not a value, so it is not looked at here.
      if (sd->dynamicDefault || (sd->defaultValue == nullptr)) return;
      DATA_OBJECT *value = (DATA_OBJECT *) sd->defaultValue;
      bool constant = true;
      if (value->type != MULTIFIELD) constant = IsConstantType(value->type);
      else
        {
         struct multifield *theSegment = (struct multifield *) value->value;
         // The bounds are inclusive. An empty multifield, whose end lies before its begin, skips
         // the loop and counts as constant.
         for (long i = value->begin; i <= value->end; i++)
           { if (! IsConstantType(theSegment->theFields[i].type)) constant = false; }
        }
      if (constant) return;
      PrintErrorIDFormatted(theEnv, "OBJBIN", 2, FALSE,
                            "The default of slot %s of class %s holds an address, which binary images do not hold.\n",
                            ValueToString(sd->slotName->name), ValueToString(cls->header.name));
      // Only marks the save as refused. The walk over the slots goes on, so each offending default
      // gets a message of its own.
      RefuseBsave(theEnv);
     }

   void MarkDefclassItems(void *theEnv, DEFCLASS *cls)
     {
      struct objectBinaryData *data = ObjectBinaryData(theEnv);
      // The number given here is the class's position in the image, which ClassIndex later writes
      // wherever a record refers to the class.
      MarkConstructHeaderNeededItems(&cls->header, data->ClassCount++);
      // One link for each entry of the three lists: with 1 direct superclass, 2 direct subclasses
      // and 4 entries in allSuperclasses, the class adds 7.
      data->LinkCount += cls->directSuperclasses.classCount + cls->directSubclasses.classCount +
                         cls->allSuperclasses.classCount;
      cls->scopeMap->neededBitMap = TRUE;

      for (unsigned i = 0; i < cls->slotCount; i++)
        {
         SLOT_DESC *sd = &cls->slots[i];
         VORTE_ASSERT(sd->slotName->id > NAME_ID);
         // The slots of a class get consecutive numbers, so its record needs no more than the
         // first index and the count.
         sd->bsaveIndex = data->SlotCount++;
         sd->overrideMessage->neededSymbol = TRUE;
         RefuseAddressDefault(theEnv, cls, sd);
         WithDefaultExpression(theEnv, sd, [theEnv](struct expr *e) { BsaveFindExpression(theEnv, e); });
        }

      data->TemplateSlotCount += (int) cls->instanceSlotCount;
      // The map has a cell for each id from 0 to the largest: with a maxSlotNameID of 5, it takes
      // 6 cells. Without a template it takes none.
      if (cls->instanceSlotCount > 0) data->SlotNameMapCount += (int) cls->maxSlotNameID + 1;

      for (unsigned i = 0; i < cls->handlerCount; i++)
        {
         cls->handlers[i].name->neededSymbol = TRUE;
         BsaveFindExpression(theEnv, cls->handlers[i].actions);
        }
      data->HandlerCount += (int) cls->handlerCount;
     }

   /* The eight counts in the order the count queue keeps them. */
   std::vector<int *> QueuedCounts(struct objectBinaryData *data)
     {
      // Addresses are returned so that one loop can save the counts and clear them while another
      // restores them. Both must follow this order, as the queue gives values back first in, first
      // out.
      return { &data->ModuleCount, &data->ClassCount, &data->LinkCount, &data->SlotNameCount,
               &data->SlotCount, &data->TemplateSlotCount, &data->SlotNameMapCount, &data->HandlerCount };
     }

   void BsaveObjectsFind(void *theEnv)
     {
      struct objectBinaryData *data = ObjectBinaryData(theEnv);
      // If an image is loaded, these counts still describe its arrays and are needed to free them,
      // so they are queued before being reused for the save.
      for (int *count : QueuedCounts(data))
        {
         SaveBloadCount(theEnv, *count);
         *count = 0;
        }

      // Each module has an item header in the image, also when it has no classes, so modules are
      // counted apart from the class walk.
      for (struct defmodule *theModule = EnvGetNextDefmodule(theEnv, nullptr);
           theModule != nullptr;
           theModule = EnvGetNextDefmodule(theEnv, theModule))
        { data->ModuleCount++; }
      ForEveryClass(theEnv, [theEnv](DEFCLASS *cls) { MarkDefclassItems(theEnv, cls); });

      ForEverySlotName(theEnv, [data](SLOT_NAME *snp)
        {
         // The index is the position in the bucket walk that BsaveObjects repeats when it writes
         // the names.
         snp->bsaveIndex = data->SlotNameCount++;
         snp->name->neededSymbol = TRUE;
         snp->putHandlerName->neededSymbol = TRUE;
        });
     }

   bool NothingToSave(struct objectBinaryData *data)
     { return (data->ClassCount == 0) && (data->HandlerCount == 0); }

   /* Defaults of every class first, then the handlers' actions: the order
      in which the data writer counts them. */
   void BsaveObjectsExpressions(void *theEnv, FILE *fp)
     {
      // The same test decides the storage and data sections, so the three agree on whether the
      // image holds classes.
      if (NothingToSave(ObjectBinaryData(theEnv))) return;
      ForEveryClass(theEnv, [theEnv, fp](DEFCLASS *cls)
        {
         for (unsigned i = 0; i < cls->slotCount; i++)
           { WithDefaultExpression(theEnv, &cls->slots[i], [theEnv, fp](struct expr *e) { BsaveExpression(theEnv, e, fp); }); }
        });
      ForEveryClass(theEnv, [theEnv, fp](DEFCLASS *cls)
        {
         for (unsigned i = 0; i < cls->handlerCount; i++) BsaveExpression(theEnv, cls->handlers[i].actions, fp);
        });
     }

   void BsaveStorageObjects(void *theEnv, FILE *fp)
     {
      struct objectBinaryData *data = ObjectBinaryData(theEnv);
      if (NothingToSave(data))
        {
         // A size of zero stands for no classes; BloadStorageObjects then returns without reading
         // counts.
         BsaveInteger32(fp, 0);
         return;
        }
      // Nine values of 4 bytes follow, the eight counts and the number of class ids, which makes
      // 36.
      BsaveInteger32(fp, STORAGE_SIZE);
      for (int count : { data->ModuleCount, data->ClassCount, data->LinkCount, data->SlotNameCount,
                         data->SlotCount, data->TemplateSlotCount, data->SlotNameMapCount, data->HandlerCount })
        { BsaveInteger32(fp, count); }
      // Written apart from the class count because ids may have gaps: the loader accepts more ids
      // than classes, but not fewer.
      BsaveUnsigned32(fp, DefclassData(theEnv)->ClassIdCount);
     }

   long DataSize(long modules, long classes, long links, long slotNames, long slots, long templates,
                 long maps, long handlers)
     {
      // Each handler adds 28 + 4 = 32 bytes, for its record and its order-map entry. The save
      // writes this sum as the section size and the load compares it with the counts it read, so
      // the record writers and the size constants must change together.
      return (long) BSAVE_MODULE_ITEM_HEADER_SIZE * modules + (long) BSAVE_CLASS_SIZE * classes +
             (long) BSAVE_LINK_SIZE * links + (long) BSAVE_SLOT_NAME_SIZE * slotNames +
             (long) BSAVE_SLOT_SIZE * slots + (long) BSAVE_TEMPLATE_SIZE * templates +
             (long) BSAVE_MAP_SIZE * maps + (long) (BSAVE_HANDLER_SIZE + BSAVE_HANDLER_MAP_SIZE) * handlers;
     }

   /* A run of entries: its first index, taken from the running count, or
      -1 for an empty run. */
   long RunIndex(int *runningCount, bool present, unsigned count)
     {
      // With the running count at 7, a run of 3 gets index 7 and leaves the count at 10. An empty
      // run gets -1 and leaves the count alone, which is the form LoadedRun demands.
      if (! present) return -1;
      long index = *runningCount;
      *runningCount += (int) count;
      return index;
     }

   void BsaveLinkList(FILE *fp, int *linkCount, PACKED_CLASS_LINKS *links)
     {
      BsaveUnsigned16(fp, links->classCount);
      // Fills the list entry up to 8 bytes. UpdateLinkList refuses a value other than zero here.
      BsaveUnsigned16(fp, 0);
      BsaveInteger32(fp, RunIndex(linkCount, links->classCount > 0, links->classCount));
     }

   void BsaveDefclass(void *theEnv, FILE *fp, DEFCLASS *cls)
     {
      // The order of the writes fixes the offsets the loader uses: flags at 12, id at 14, link
      // lists at 16, counts at 40, run indexes at 60 and the scope map at 76.
      struct objectBinaryData *data = ObjectBinaryData(theEnv);
      BsaveConstructHeader(theEnv, fp, &cls->header);
      // Three flags in bits 0 to 2: a class that is abstract and system but not reactive gives 1 +
      // 4 = 5.
      BsaveUnsigned16(fp, (std::uint16_t) (cls->abstract | (cls->reactive << 1) | (cls->system << 2)));
      BsaveUnsigned16(fp, cls->id);
      BsaveLinkList(fp, &data->LinkCount, &cls->directSuperclasses);
      BsaveLinkList(fp, &data->LinkCount, &cls->directSubclasses);
      BsaveLinkList(fp, &data->LinkCount, &cls->allSuperclasses);
      for (unsigned count : { cls->slotCount, cls->localInstanceSlotCount, cls->instanceSlotCount,
                              cls->maxSlotNameID, cls->handlerCount })
        { BsaveUnsigned32(fp, count); }
      // The template and the slot-name map exist together or not at all, so one test serves both
      // runs.
      bool hasTemplate = cls->instanceSlotCount > 0;
      BsaveInteger32(fp, RunIndex(&data->SlotCount, cls->slotCount > 0, cls->slotCount));
      BsaveInteger32(fp, RunIndex(&data->TemplateSlotCount, hasTemplate, cls->instanceSlotCount));
      // One more than the largest id, because the map starts at id 0.
      BsaveInteger32(fp, RunIndex(&data->SlotNameMapCount, hasTemplate, cls->maxSlotNameID + 1));
      BsaveInteger32(fp, RunIndex(&data->HandlerCount, cls->handlerCount > 0, cls->handlerCount));
      BsaveInteger32(fp, BsaveAtomIndex(cls->scopeMap));
     }

   void BsaveClassLinks(FILE *fp, DEFCLASS *cls)
     {
      // The lists must come in the order in which BsaveDefclass took their runs from the link
      // count. Otherwise an index would lead to another list's entries.
      for (PACKED_CLASS_LINKS *links : { &cls->directSuperclasses, &cls->directSubclasses, &cls->allSuperclasses })
        {
         for (unsigned i = 0; i < links->classCount; i++) BsaveInteger32(fp, ClassIndex(links->classArray[i]));
        }
     }

   void BsaveSlots(void *theEnv, FILE *fp, DEFCLASS *cls)
     {
      for (unsigned i = 0; i < cls->slotCount; i++)
        {
         SLOT_DESC *sd = &cls->slots[i];
         // Each facet has a bit of its own, from shared in bit 0 to the write accessor in bit 11.
         // UpdateSlot takes them apart in the same order.
         BsaveUnsigned32(fp, sd->shared | (sd->multiple << 1) | (sd->composite << 2) | (sd->noInherit << 3) |
                             (sd->noWrite << 4) | (sd->initializeOnly << 5) | (sd->dynamicDefault << 6) |
                             (sd->noDefault << 7) | (sd->reactive << 8) | (sd->publicVisibility << 9) |
                             (sd->createReadAccessor << 10) | (sd->createWriteAccessor << 11));
         BsaveInteger32(fp, ClassIndex(sd->cls));
         BsaveInteger32(fp, sd->slotName->bsaveIndex);
         // Expression indexes are given out in the order the expressions were written, so the
         // slots are visited here just as BsaveObjectsExpressions visited them.
         WithDefaultExpression(theEnv, sd, [theEnv, fp](struct expr *e)
           { BsaveInteger32(fp, BsaveExpressionIndex(theEnv, e)); });
         BsaveInteger32(fp, ConstraintIndex(theEnv, sd->constraint));
         BsaveInteger32(fp, BsaveAtomIndex(sd->overrideMessage));
        }
     }

   void BsaveTemplateSlots(FILE *fp, DEFCLASS *cls)
     {
      // An inherited slot is written as the index of the defining class's record, so after a load
      // the subclass points at that same descriptor and not at a copy.
      for (unsigned i = 0; i < cls->instanceSlotCount; i++) BsaveInteger32(fp, cls->instanceTemplate[i]->bsaveIndex);
     }

   /* Only a class with an instance template has a slot-name map. */
   void BsaveSlotMap(FILE *fp, DEFCLASS *cls)
     {
      if (cls->instanceSlotCount == 0) return;
      // The cell for an id holds the template position plus one, or 0 when the class has no slot
      // of that name. The bound is inclusive.
      for (unsigned i = 0; i <= cls->maxSlotNameID; i++) BsaveUnsigned32(fp, cls->slotNameMap[i]);
     }

   void BsaveHandlers(void *theEnv, FILE *fp, DEFCLASS *cls)
     {
      for (unsigned i = 0; i < cls->handlerCount; i++)
        {
         HANDLER *hnd = &cls->handlers[i];
         // For a system handler of type 2 this gives 1 + 4 = 5.
         BsaveUnsigned32(fp, hnd->system | (hnd->type << 1));
         BsaveInteger32(fp, hnd->minParams);
         BsaveInteger32(fp, hnd->maxParams);
         BsaveInteger32(fp, hnd->localVarCount);
         BsaveInteger32(fp, BsaveAtomIndex(hnd->name));
         BsaveInteger32(fp, ClassIndex(hnd->cls));
         // Action indexes follow those of the defaults of all classes. That fits because
         // BsaveSlots has run for each class before BsaveHandlers starts.
         BsaveInteger32(fp, BsaveExpressionIndex(theEnv, hnd->actions));
        }
     }

   void BsaveHandlerMap(FILE *fp, DEFCLASS *cls)
     {
      for (unsigned i = 0; i < cls->handlerCount; i++) BsaveUnsigned32(fp, cls->handlerOrderMap[i]);
     }

   void BsaveObjects(void *theEnv, FILE *fp)
     {
      struct objectBinaryData *data = ObjectBinaryData(theEnv);
      if (NothingToSave(data)) BsaveInteger32(fp, 0);
      else
        {
         // The size is worked out before the counts are cleared below, as it depends on their full
         // values.
         BsaveInteger32(fp, DataSize(data->ModuleCount, data->ClassCount, data->LinkCount, data->SlotNameCount,
                                     data->SlotCount, data->TemplateSlotCount, data->SlotNameMapCount,
                                     data->HandlerCount));
         /* From here on the counts hand out the indexes of the runs. */
         data->ClassCount = data->LinkCount = data->SlotNameCount = data->SlotCount = 0;
         // ModuleCount keeps its value, since no run index is taken from it.
         data->TemplateSlotCount = data->SlotNameMapCount = data->HandlerCount = 0;

         // The sections must be written in the order BloadObjects reads them: the image has no
         // marks between them, and a load relies on counts and record sizes alone.
         BsaveModuleItemHeaders(theEnv, fp, ModuleIndex(theEnv));
         ForEveryClass(theEnv, [theEnv, fp](DEFCLASS *cls) { BsaveDefclass(theEnv, fp, cls); });
         ForEveryClass(theEnv, [fp](DEFCLASS *cls) { BsaveClassLinks(fp, cls); });
         ForEverySlotName(theEnv, [fp](SLOT_NAME *snp)
           {
            BsaveUnsigned32(fp, snp->id);
            BsaveUnsigned32(fp, snp->hashTableIndex);
            BsaveInteger32(fp, BsaveAtomIndex(snp->name));
            BsaveInteger32(fp, BsaveAtomIndex(snp->putHandlerName));
           });
         ForEveryClass(theEnv, [theEnv, fp](DEFCLASS *cls) { BsaveSlots(theEnv, fp, cls); });
         ForEveryClass(theEnv, [fp](DEFCLASS *cls) { BsaveTemplateSlots(fp, cls); });
         ForEveryClass(theEnv, [fp](DEFCLASS *cls) { BsaveSlotMap(fp, cls); });
         ForEveryClass(theEnv, [theEnv, fp](DEFCLASS *cls) { BsaveHandlers(theEnv, fp, cls); });
         ForEveryClass(theEnv, [fp](DEFCLASS *cls) { BsaveHandlerMap(fp, cls); });
        }

      // Runs also when nothing was written. The eight values queued by BsaveObjectsFind must leave
      // the queue again, or the next reader of the queue would get them.
      for (int *count : QueuedCounts(data))
        {
         long value;
         RestoreBloadCount(theEnv, &value);
         *count = (int) value;
        }
     }

   /***********/
   /* Loading */
   /***********/

   template <typename Record>
   void FreeLoaded(void *theEnv, Record *&array, int count)
     {
      long size = count;
      BloadFreeArray(theEnv, array, size);
     }

   /* The arrays the storage section makes, each sized by its own count. */
   void FreeLoadedArrays(void *theEnv)
     {
      struct objectBinaryData *data = ObjectBinaryData(theEnv);
      struct defclassData *classes = DefclassData(theEnv);
      // The class array can exist without the id table, when a later array could not be allocated.
      // The capacity is then zero and there is no table to return.
      if ((data->LoadedDefclasses != nullptr) && (classes->ClassIdCapacity != 0))
        { rm(theEnv, classes->ClassById, sizeof(DEFCLASS *) * classes->ClassIdCapacity); }
      // Without loaded classes the id table belongs to classes made in memory, and its fields must
      // not be touched.
      if (data->LoadedDefclasses != nullptr)
        {
         classes->ClassById = nullptr;
         classes->ClassIdCount = 0;
         classes->ClassIdCapacity = 0;
        }

      FreeLoaded(theEnv, data->LoadedModules, data->ModuleCount);
      FreeLoaded(theEnv, data->LoadedDefclasses, data->ClassCount);
      FreeLoaded(theEnv, data->LoadedLinks, data->LinkCount);
      FreeLoaded(theEnv, data->LoadedSlots, data->SlotCount);
      FreeLoaded(theEnv, data->LoadedSlotNames, data->SlotNameCount);
      FreeLoaded(theEnv, data->LoadedTemplateSlots, data->TemplateSlotCount);
      FreeLoaded(theEnv, data->LoadedSlotNameMaps, data->SlotNameMapCount);
      FreeLoaded(theEnv, data->LoadedHandlers, data->HandlerCount);
      // The order maps have no count of their own but share HandlerCount, so the counts can be
      // cleared only after both arrays are gone.
      FreeLoaded(theEnv, data->LoadedHandlerMaps, data->HandlerCount);
      // With the counts at zero, loops over the loaded records find nothing once the arrays are
      // freed.
      data->ModuleCount = data->ClassCount = data->LinkCount = data->SlotCount = data->SlotNameCount = 0;
      data->TemplateSlotCount = data->SlotNameMapCount = data->HandlerCount = 0;
     }

   /* Allocates one of the arrays and gives its count the value read. */
   template <typename Record>
   intBool AllocateLoaded(void *theEnv, long count, std::size_t fileSize, Record **array, int *theCount)
     {
      // The count is set only after the allocation, so it never promises records of an array that
      // was refused.
      if (! BloadAllocateArray(theEnv, count, fileSize, array)) return FALSE;
      *theCount = (int) count;
      return TRUE;
     }

   intBool BloadStorageObjects(void *theEnv)
     {
      struct objectBinaryData *data = ObjectBinaryData(theEnv);
      struct defclassData *classes = DefclassData(theEnv);
      // A load fills the id table from nothing, so classes still registered here mean that the
      // clear before it did not finish. That is an internal error, and the program ends.
      if ((classes->ClassById != nullptr) || (classes->ClassIdCount != 0))
        {
         SystemError(theEnv, "OBJBIN", 1);
         EnvExitRouter(theEnv, EXIT_FAILURE);
        }

      long size;
      if (! BloadSectionSize(theEnv, &size)) return FALSE;
      // The save had no classes. The arrays stay null and the counts stay as they are.
      if (size == 0) return TRUE;
      if (size != STORAGE_SIZE) return Refused(theEnv, "The storage of the image's classes is not 36 bytes long.");

      // The first eight follow the order of QueuedCounts, starting with modules and classes; the
      // ninth is the number of class ids.
      long counts[9];
      for (long &count : counts) { if (! BloadReadLong(theEnv, &count)) return FALSE; }
      long idCount = counts[8];
      // Ids must suffice for the classes and fit in an unsigned short: 12 classes need an id count
      // from 12 to 65535. The last test demands that both numbers are zero or neither is.
      if ((idCount < counts[1]) || (idCount > 0xFFFF) || ((counts[1] == 0) != (idCount == 0)))
        { return Refused(theEnv, "The image's class ids cannot hold its classes."); }

      // The size given with each count is that of the record in the image, not in memory, so that
      // a count can be held against the file. The last array is allocated directly because its
      // count is already set by the handlers.
      if (! AllocateLoaded(theEnv, counts[0], BSAVE_MODULE_ITEM_HEADER_SIZE, &data->LoadedModules, &data->ModuleCount) ||
          ! AllocateLoaded(theEnv, counts[1], BSAVE_CLASS_SIZE, &data->LoadedDefclasses, &data->ClassCount) ||
          ! AllocateLoaded(theEnv, counts[2], BSAVE_LINK_SIZE, &data->LoadedLinks, &data->LinkCount) ||
          ! AllocateLoaded(theEnv, counts[3], BSAVE_SLOT_NAME_SIZE, &data->LoadedSlotNames, &data->SlotNameCount) ||
          ! AllocateLoaded(theEnv, counts[4], BSAVE_SLOT_SIZE, &data->LoadedSlots, &data->SlotCount) ||
          ! AllocateLoaded(theEnv, counts[5], BSAVE_TEMPLATE_SIZE, &data->LoadedTemplateSlots,
                           &data->TemplateSlotCount) ||
          ! AllocateLoaded(theEnv, counts[6], BSAVE_MAP_SIZE, &data->LoadedSlotNameMaps, &data->SlotNameMapCount) ||
          ! AllocateLoaded(theEnv, counts[7], BSAVE_HANDLER_SIZE, &data->LoadedHandlers, &data->HandlerCount) ||
          ! BloadAllocateArray(theEnv, counts[7], BSAVE_HANDLER_MAP_SIZE, &data->LoadedHandlerMaps))
        { return Refused(theEnv, "The image's classes do not fit in the file."); }

      if (data->LoadedDefclasses != nullptr)
        {
         classes->ClassIdCount = (unsigned short) idCount;
         classes->ClassIdCapacity = (unsigned short) idCount;
         classes->ClassById = (DEFCLASS **) gm2(theEnv, sizeof(DEFCLASS *) * (std::size_t) idCount);
         // UpdateDefclass takes a null entry as a free id, so the table must start out empty for a
         // duplicate id to be noticed.
         for (long i = 0; i < idCount; i++) classes->ClassById[i] = nullptr;
        }
      return TRUE;
     }

   /* A run of count entries from index in an array of total entries; an
      empty run is -1 and has no entries. */
   template <typename Record>
   intBool LoadedRun(Record *array, long total, long index, unsigned long count, Record **run)
     {
      *run = nullptr;
      // An index other than -1 is refused for an empty run, which matches what RunIndex writes.
      if (count == 0) return (index == -1);
      // With 10 entries in the array, index 7 allows a run of 3 but not of 4. Comparing count with
      // total - index avoids the sum index + count, which could overflow.
      if ((index < 0) || (index > total) || (count > (unsigned long) (total - index))) return FALSE;
      *run = array + index;
      return TRUE;
     }

   /* An element of an array that every reference must name: -1 is
      refused too. */
   template <typename Record>
   intBool RequiredElement(Record *array, long count, long index, Record **element)
     { return (index != -1) && BloadElement(array, count, index, element); }

   intBool UpdateDefclassModule(void *theEnv, const unsigned char *record, long index)
     {
      struct objectBinaryData *data = ObjectBinaryData(theEnv);
      // Modules are read before classes, so the class records are still empty here and serve only
      // for their addresses.
      return UpdateLoadedModuleItem(theEnv, record, index, data->LoadedModules, data->LoadedDefclasses,
                                    data->ClassCount);
     }

   intBool UpdateLinkList(void *theEnv, const unsigned char *field, PACKED_CLASS_LINKS *links)
     {
      struct objectBinaryData *data = ObjectBinaryData(theEnv);
      unsigned count = BloadUnsigned16(field);
      // classArray is pointed at its part of LoadedLinks before those entries are read. UpdateLink
      // fills them later, so the list must not be followed yet.
      if ((BloadUnsigned16(field + 2) != 0) ||
          ! LoadedRun(data->LoadedLinks, data->LinkCount, BloadInteger32(field + 4), count, &links->classArray))
        { return FALSE; }
      links->classCount = (unsigned short) count;
      return TRUE;
     }

   /* The five counts of a class record and its runs of links, slots,
      template entries, slot-name map and handlers; FALSE when a run lies
      outside its array (a class without a template has no map either). */
   intBool UpdateClassRuns(void *theEnv, const unsigned char *record, DEFCLASS *cls)
     {
      struct objectBinaryData *data = ObjectBinaryData(theEnv);
      // The counts go into the record before the runs are checked. On a refusal installed is still
      // zero, so ClearBloadObjects does not release a scope map or table entry for it.
      cls->slotCount = BloadUnsigned32(record + 40);
      cls->localInstanceSlotCount = BloadUnsigned32(record + 44);
      cls->instanceSlotCount = BloadUnsigned32(record + 48);
      cls->maxSlotNameID = BloadUnsigned32(record + 52);
      cls->handlerCount = BloadUnsigned32(record + 56);
      bool hasTemplate = cls->instanceSlotCount > 0;
      // Tests each run against its array and sets the pointer on success; the first failure ends
      // the chain. For a class with a template and a maxSlotNameID of 5, the map must have 6
      // cells. Without a template, the map run must be empty and maxSlotNameID zero.
      return UpdateLinkList(theEnv, record + 16, &cls->directSuperclasses) &&
             UpdateLinkList(theEnv, record + 24, &cls->directSubclasses) &&
             UpdateLinkList(theEnv, record + 32, &cls->allSuperclasses) &&
             LoadedRun(data->LoadedSlots, data->SlotCount, BloadInteger32(record + 60), cls->slotCount,
                       &cls->slots) &&
             LoadedRun(data->LoadedTemplateSlots, data->TemplateSlotCount, BloadInteger32(record + 64),
                       cls->instanceSlotCount, &cls->instanceTemplate) &&
             LoadedRun(data->LoadedSlotNameMaps, data->SlotNameMapCount, BloadInteger32(record + 68),
                       hasTemplate ? (unsigned long) cls->maxSlotNameID + 1 : 0, &cls->slotNameMap) &&
             (hasTemplate || (cls->maxSlotNameID == 0)) &&
             LoadedRun(data->LoadedHandlers, data->HandlerCount, BloadInteger32(record + 72), cls->handlerCount,
                       &cls->handlers);
     }

   intBool UpdateDefclass(void *theEnv, const unsigned char *record, long index)
     {
      struct objectBinaryData *data = ObjectBinaryData(theEnv);
      struct defclassData *classes = DefclassData(theEnv);
      DEFCLASS *cls = &data->LoadedDefclasses[index];

      unsigned flags = BloadUnsigned16(record + 12);
      unsigned id = BloadUnsigned16(record + 14);
      if (flags & ~CLASS_FLAGS) return Refused(theEnv, "A class has flags that no class has.");
      // The range test must come first, as the id is then used as an index. An entry already
      // filled belongs to an earlier record with the same id.
      if ((id >= classes->ClassIdCount) || (classes->ClassById[id] != nullptr))
        { return Refused(theEnv, "A class id is outside the image's class ids or taken twice."); }

      struct bitMapHashNode *scopeMap;
      if (! UpdateClassRuns(theEnv, record, cls))
        { return Refused(theEnv, "A class's links, slots, template, map or handlers lie outside their arrays."); }
      if (! BloadBitMap(theEnv, BloadInteger32(record + 76), &scopeMap))
        { return Refused(theEnv, "A class's scope map is not in the image."); }
      // The map has one bit for each module, so 2 bytes serve up to 16 modules.
      if ((unsigned long) scopeMap->size * 8 < (unsigned long) data->ModuleCount)
        { return Refused(theEnv, "A class's scope map does not cover every module."); }
      // The last step that can fail. What follows raises a count and enters the class in tables,
      // and a refusal after that would need undoing.
      if (! UpdateLoadedConstructHeader(theEnv, record, index, data->LoadedModules, data->ModuleCount,
                                        data->LoadedDefclasses, data->ClassCount))
        { return Refused(theEnv, "A class's name, module or next class is not in the image."); }

      /* A class's order map runs beside its handlers in the loaded arrays. */
      cls->handlerOrderMap = (cls->handlers == nullptr) ? nullptr
                                                        : data->LoadedHandlerMaps + (cls->handlers - data->LoadedHandlers);
      cls->abstract = flags & 1u;
      cls->reactive = (flags >> 1) & 1u;
      cls->system = (flags >> 2) & 1u;
      cls->id = (unsigned short) id;
      // Also marks the id as taken for the records still to come.
      classes->ClassById[id] = cls;
      // The image does not hold trace settings; a loaded class takes those in force at the time of
      // the load.
      cls->traceInstances = classes->WatchInstances ? 1 : 0;
      cls->traceSlots = classes->WatchSlots ? 1 : 0;
      cls->busy = 0;
      cls->instanceList = nullptr;
      cls->instanceListBottom = nullptr;
      cls->scopeMap = scopeMap;
      IncrementBitMapCount(scopeMap);
      // Tells ClearBloadObjects that this record holds a scope-map count and a place in the class
      // table. No step between the two and this flag can fail, so they stay together.
      cls->installed = 1;
      PutClassInTable(theEnv, cls);
      return TRUE;
     }

   intBool UpdateLink(void *theEnv, const unsigned char *record, long index)
     {
      struct objectBinaryData *data = ObjectBinaryData(theEnv);
      // The class lists already point at these entries, so storing the class here completes the
      // list that contains it.
      if (! RequiredElement(data->LoadedDefclasses, data->ClassCount, BloadInteger32(record), &data->LoadedLinks[index]))
        { return Refused(theEnv, "A class link names no class."); }
      return TRUE;
     }

   intBool UpdateSlotName(void *theEnv, const unsigned char *record, long index)
     {
      struct objectBinaryData *data = ObjectBinaryData(theEnv);
      SLOT_NAME *snp = &data->LoadedSlotNames[index];
      unsigned long id = BloadUnsigned32(record);
      unsigned long hashTableIndex = BloadUnsigned32(record + 4);
      struct symbolHashNode *name, *putHandlerName;
      // The symbols go into local variables first. snp->name must stay null until all checks have
      // passed, because ClearBloadObjects takes a name that is set as a sign that the counts were
      // raised.
      if (! BloadSymbol(theEnv, BloadInteger32(record + 8), &name) ||
          ! BloadSymbol(theEnv, BloadInteger32(record + 12), &putHandlerName))
        { return Refused(theEnv, "A slot name's symbols are not in the image."); }
      if ((id <= NAME_ID) || (id > LARGEST_SLOT_NAME_ID))
        { return Refused(theEnv, "A slot-name id is reserved or too large."); }
      // The index is used below to reach the bucket, and later lookups hash the name to find it.
      // Agreement with HashSlotName keeps the index inside the table and the name findable.
      if (hashTableIndex != HashSlotName(name))
        { return Refused(theEnv, "A slot name is not in the bucket of the slot-name table its name hashes to."); }

      snp->id = (unsigned) id;
      snp->hashTableIndex = (unsigned) hashTableIndex;
      snp->name = name;
      IncrementSymbolCount(name);
      snp->putHandlerName = putHandlerName;
      IncrementSymbolCount(putHandlerName);
      snp->use = 0;
      snp->bsaveIndex = 0;
      // Names are put at the head of the bucket, so names that share one end up in reverse order:
      // a, b in the image becomes b, a in memory.
      SLOT_NAME **bucket = &DefclassData(theEnv)->SlotNameHashTable[snp->hashTableIndex];
      snp->nxt = *bucket;
      *bucket = snp;
      // The table has changed, so slot names remembered by id from before no longer count.
      ForgetSlotNameIds(theEnv);
      return TRUE;
     }

   /* What a static default is saved as: one constant for a single-field
      slot; for a multifield slot a chain of constants or a call of create$
      on constants. Only such an expression can be evaluated while the
      image is half built. */
   bool ConstantDefault(void *theEnv, struct expr *theDefault, bool multiple)
     {
      // For a multifield slot, a lone (create$ 1 2 3) is replaced by its arguments, and then 1, 2
      // and 3 are tested. A call without arguments leaves a null list, which skips the loop and
      // passes as an empty default.
      if ((theDefault->type == FUNCTION_CALL) && (theDefault->nextArg == nullptr) && multiple &&
          (theDefault->value == (void *) FindFunction(theEnv, "create$")))
        { theDefault = theDefault->argList; }
      else if ((! multiple) && (theDefault->nextArg != nullptr))
        { return false; }
      for (; theDefault != nullptr; theDefault = theDefault->nextArg)
        {
         // A constant node with arguments of its own is refused as well, so evaluation cannot
         // reach anything but constants.
         if (! IsConstantType(theDefault->type) || (theDefault->argList != nullptr)) return false;
        }
      return true;
     }

   /* A static default becomes a value again by evaluating its constants. */
   intBool LoadStaticDefault(void *theEnv, SLOT_DESC *sd, struct expr *theDefault)
     {
      // A missing expression is right only for a slot that is flagged as having no default.
      if (theDefault == nullptr)
        {
         if (sd->noDefault) return TRUE;
         return Refused(theEnv, "A slot with a static default has no default.");
        }
      // Must precede the evaluation: at this point handlers, templates and maps are not loaded, so
      // no function that might use them may run.
      if (! ConstantDefault(theEnv, theDefault, sd->multiple))
        { return Refused(theEnv, "A static slot default is not made of constants."); }

      DATA_OBJECT value;
      SetEvaluationError(theEnv, FALSE);
      if (! EvaluateAndStoreInDataObject(theEnv, (int) sd->multiple, theDefault, &value, TRUE))
        {
         // A failed evaluation may leave the error and halt flags set. They are cleared so that a
         // refused load does not stop what runs next.
         SetEvaluationError(theEnv, FALSE);
         SetHaltExecution(theEnv, FALSE);
         return Refused(theEnv, "A static slot default cannot be evaluated.");
        }
      // The value moves from the stack to a record of its own, whose atoms are then counted.
      // defaultValue is set last, so cleanup finds either null or a value that is fully installed.
      DATA_OBJECT *stored = get_struct(theEnv, dataObject);
      *stored = value;
      ValueInstall(theEnv, stored);
      sd->defaultValue = stored;
      return TRUE;
     }

   intBool UpdateSlot(void *theEnv, const unsigned char *record, long index)
     {
      struct objectBinaryData *data = ObjectBinaryData(theEnv);
      SLOT_DESC *sd = &data->LoadedSlots[index];
      unsigned long flags = BloadUnsigned32(record);
      DEFCLASS *cls;
      SLOT_NAME *slotName;
      struct expr *theDefault;
      struct constraintRecord *constraint;
      struct symbolHashNode *overrideMessage;
      if (flags & ~SLOT_FLAGS) return Refused(theEnv, "A slot has flags that no slot has.");
      // Both references may point at records; slot names have been read by now, and so have the
      // classes.
      if (! RequiredElement(data->LoadedDefclasses, data->ClassCount, BloadInteger32(record + 4), &cls) ||
          ! RequiredElement(data->LoadedSlotNames, data->SlotNameCount, BloadInteger32(record + 8), &slotName))
        { return Refused(theEnv, "A slot names no class or no slot name."); }
      if (! BloadExpression(theEnv, BloadInteger32(record + 12), &theDefault) ||
          ! BloadConstraint(theEnv, BloadInteger32(record + 16), &constraint) ||
          ! BloadSymbol(theEnv, BloadInteger32(record + 20), &overrideMessage))
        { return Refused(theEnv, "A slot's default, constraint or override message is not in the image."); }

      // The bits are taken in the order in which BsaveSlots packed them, so flags of 0x203 mean
      // shared, multiple and public visibility.
      sd->shared = flags & 1u;
      sd->multiple = (flags >> 1) & 1u;
      sd->composite = (flags >> 2) & 1u;
      sd->noInherit = (flags >> 3) & 1u;
      sd->noWrite = (flags >> 4) & 1u;
      sd->initializeOnly = (flags >> 5) & 1u;
      sd->dynamicDefault = (flags >> 6) & 1u;
      sd->noDefault = (flags >> 7) & 1u;
      sd->reactive = (flags >> 8) & 1u;
      sd->publicVisibility = (flags >> 9) & 1u;
      sd->createReadAccessor = (flags >> 10) & 1u;
      sd->createWriteAccessor = (flags >> 11) & 1u;
      // The image does not carry the two "specified" marks, so they start at zero.
      sd->defaultSpecified = 0;
      sd->overrideMessageSpecified = 0;
      sd->cls = cls;
      sd->slotName = slotName;
      sd->constraint = constraint;
      sd->sharedCount = 0;
      sd->bsaveIndex = 0;
      // The shared value refers back to its own slot, and it has no value until one is stored.
      sd->sharedValue.desc = sd;
      sd->sharedValue.value = nullptr;
      // dynamicDefault must be set by now: it decides here, and again at cleanup, whether
      // defaultValue is an evaluated data object or an expression. A dynamic default is checked
      // against an empty frame, so it may not read parameters or locals of a procedure.
      if (! sd->dynamicDefault)
        { if (! LoadStaticDefault(theEnv, sd, theDefault)) return FALSE; }
      else if (ProcReferencesFit(theDefault, NoFrame()))
        { sd->defaultValue = theDefault; }
      else
        { return Refused(theEnv, "A slot's dynamic default reads what no default can read."); }
      // Set last, because ClearBloadObjects takes a message that is set as proof that its count
      // was raised.
      sd->overrideMessage = overrideMessage;
      IncrementSymbolCount(overrideMessage);
      return TRUE;
     }

   intBool UpdateTemplateSlot(void *theEnv, const unsigned char *record, long index)
     {
      struct objectBinaryData *data = ObjectBinaryData(theEnv);
      // Several templates may name the same slot record, which is how inherited slots are shared.
      if (! RequiredElement(data->LoadedSlots, data->SlotCount, BloadInteger32(record),
                            &data->LoadedTemplateSlots[index]))
        { return Refused(theEnv, "An instance template entry names no slot."); }
      return TRUE;
     }

   intBool UpdateSlotNameMap(void *theEnv, const unsigned char *record, long index)
     {
      // Taken as it stands, since the template it must agree with cannot be judged entry by entry.
      // SlotsAndTemplatesSound compares them once all are read.
      ObjectBinaryData(theEnv)->LoadedSlotNameMaps[index] = BloadUnsigned32(record);
      return TRUE;
     }

   intBool UpdateHandler(void *theEnv, const unsigned char *record, long index)
     {
      struct objectBinaryData *data = ObjectBinaryData(theEnv);
      HANDLER *hnd = &data->LoadedHandlers[index];
      unsigned long flags = BloadUnsigned32(record);
      long minParams = BloadInteger32(record + 4);
      long maxParams = BloadInteger32(record + 8);
      long localVarCount = BloadInteger32(record + 12);
      struct symbolHashNode *name;
      DEFCLASS *cls;
      struct expr *actions;
      // The minimum is at least 1 because self is counted. The maximum is -1 with a wildcard and
      // otherwise equals the minimum: (?a ?b) gives 3 and 3, (?a $?rest) gives 2 and -1.
      if ((flags & ~HANDLER_FLAGS) || (minParams < 1) || (localVarCount < 0) ||
          ((maxParams != -1) && (maxParams != minParams)))
        { return Refused(theEnv, "A handler has flags or parameter counts that no handler has."); }
      if (! RequiredElement(data->LoadedDefclasses, data->ClassCount, BloadInteger32(record + 20), &cls))
        { return Refused(theEnv, "A handler names no class."); }
      if (! BloadSymbol(theEnv, BloadInteger32(record + 16), &name) ||
          ! BloadExpression(theEnv, BloadInteger32(record + 24), &actions))
        { return Refused(theEnv, "A handler's name or actions are not in the image."); }
      // Compares the parameter and local numbers in the actions with the frame the handler will
      // get. One beyond it would read outside the frame when the handler runs.
      if (! ProcReferencesFit(actions, { (int) minParams, maxParams == -1, (int) localVarCount, true, false }))
        { return Refused(theEnv, "A handler's actions refer to a parameter or local it does not have."); }

      hnd->system = flags & 1u;
      hnd->type = (flags >> 1) & 3u;
      hnd->mark = 0;
      // As with classes, tracing follows the current watch setting and not the image.
      hnd->trace = MessageHandlerData(theEnv)->WatchMessageHandlers ? 1 : 0;
      hnd->busy = 0;
      hnd->minParams = (int) minParams;
      hnd->maxParams = (int) maxParams;
      hnd->localVarCount = (int) localVarCount;
      hnd->cls = cls;
      hnd->actions = actions;
      // The image holds no source text of handlers, so a loaded one has none to show.
      hnd->ppForm = nullptr;
      hnd->usrData = nullptr;
      // Set after all checks: at cleanup, a name that is not null means that its count must be
      // lowered.
      hnd->name = name;
      IncrementSymbolCount(name);
      return TRUE;
     }

   intBool UpdateHandlerMap(void *theEnv, const unsigned char *record, long index)
     {
      // Stored without a check; HandlersSound later tests the positions against the class's
      // handler count.
      ObjectBinaryData(theEnv)->LoadedHandlerMaps[index] = BloadUnsigned32(record);
      return TRUE;
     }

   /* Checks of the loaded classes as a whole. */

   bool PrimitiveClassesFirst(struct objectBinaryData *data)
     {
      // Without this test the loop below could read past the end of a short class array.
      if (data->ClassCount < PRIMITIVE_CLASSES) return false;
      for (unsigned i = 0; i < PRIMITIVE_CLASSES; i++)
        {
         DEFCLASS *cls = &data->LoadedDefclasses[i];
         // Record position, class id and type code must coincide, because ClassOfType is filled by
         // position alone. Record 1, for example, must be the system class INTEGER with id 1 in
         // the first module.
         if ((cls->id != i) || (! cls->system) || (cls->header.whichModule != &data->LoadedModules[0].header) ||
             (std::strcmp(ValueToString(cls->header.name), PrimitiveClassNames[i]) != 0))
           { return false; }
        }
      return true;
     }

   /* Each module's list, from its first class to its last, holds classes
      of that module only, and every class is on one list once. */
   bool ModuleListsHoldEveryClassOnce(struct objectBinaryData *data)
     {
      std::vector<bool> seen((std::size_t) data->ClassCount, false);
      long listed = 0;
      for (long m = 0; m < data->ModuleCount; m++)
        {
         struct defmoduleItemHeader *theItem = &data->LoadedModules[m].header;
         struct constructHeader *last = nullptr;
         for (struct constructHeader *theClass = theItem->firstItem; theClass != nullptr; theClass = theClass->next)
           {
            // Subtracting the start of the array turns the list's pointer back into the record
            // number, which indexes the marks.
            std::size_t position = (std::size_t) ((DEFCLASS *) theClass - data->LoadedDefclasses);
            // Finding a class already marked also stops a list that runs in a circle: the walk
            // fails on its second visit instead of going round forever.
            if (seen[position] || (theClass->whichModule != theItem)) return false;
            seen[position] = true;
            listed++;
            last = theClass;
           }
         // An empty list leaves last null, so its lastItem must be null too.
         if (theItem->lastItem != last) return false;
        }
      // No class was counted twice, so an equal total means that none is missing from the lists.
      return listed == data->ClassCount;
     }

   /* The direct superclass and subclass lists name the same pairs, no
      class is its own ancestor, and each precedence list begins with its
      class: the class walks then always end. */
   bool HierarchySound(struct objectBinaryData *data)
     {
      // Both lists hold pairs of superclass and subclass, one gathered from the subclasses' side
      // and the other from the superclasses' side.
      std::vector<std::pair<DEFCLASS *, DEFCLASS *>> upward, downward;
      std::vector<unsigned> superclassesLeft((std::size_t) data->ClassCount);
      std::vector<DEFCLASS *> ready;
      for (long i = 0; i < data->ClassCount; i++)
        {
         DEFCLASS *cls = &data->LoadedDefclasses[i];
         if ((cls->allSuperclasses.classCount == 0) || (cls->allSuperclasses.classArray[0] != cls)) return false;
         for (unsigned j = 0; j < cls->directSuperclasses.classCount; j++)
           { upward.emplace_back(cls->directSuperclasses.classArray[j], cls); }
         for (unsigned j = 0; j < cls->directSubclasses.classCount; j++)
           { downward.emplace_back(cls, cls->directSubclasses.classArray[j]); }
         // Counts the superclasses not yet placed in the order. A class becomes ready once its
         // count reaches zero.
         superclassesLeft[(std::size_t) i] = cls->directSuperclasses.classCount;
         if (cls->directSuperclasses.classCount == 0) ready.push_back(cls);
        }
      std::sort(upward.begin(), upward.end());
      std::sort(downward.begin(), downward.end());
      // Sorting makes the order of discovery irrelevant. If B names A as its superclass but A does
      // not list B, the pair (A, B) is in one list only and the image is refused.
      if (upward != downward) return false;

      long ordered = 0;
      // Takes classes whose superclasses have all been taken. With B under A, and C under both,
      // the counts start at 0, 1 and 2: A brings them to 0 and 1 for B and C, B brings C to 0, and
      // all three are ordered.
      while (! ready.empty())
        {
         DEFCLASS *cls = ready.back();
         ready.pop_back();
         ordered++;
         for (unsigned j = 0; j < cls->directSubclasses.classCount; j++)
           {
            DEFCLASS *subclass = cls->directSubclasses.classArray[j];
            // The count cannot drop below zero: the lists were found equal, so a class is met here
            // exactly as often as it has direct superclasses.
            if (--superclassesLeft[(std::size_t) (subclass - data->LoadedDefclasses)] == 0) ready.push_back(subclass);
           }
        }
      // Classes on a cycle wait for each other and never become ready, so the total then stays
      // below the class count.
      return ordered == data->ClassCount;
     }

   /* A class's own slots are defined by it; its template and slot-name
      map agree entry for entry, and its instances get one cell of their
      own for each local slot of the template. */
   bool SlotsAndTemplatesSound(struct objectBinaryData *data)
     {
      for (long i = 0; i < data->ClassCount; i++)
        {
         DEFCLASS *cls = &data->LoadedDefclasses[i];
         for (unsigned j = 0; j < cls->slotCount; j++)
           { if (cls->slots[j].cls != cls) return false; }
         if (cls->instanceSlotCount == 0)
           {
            // Such a class has no template to count slots in, and its map pointer is null, so the
            // tests below must be skipped.
            if (cls->localInstanceSlotCount != 0) return false;
            continue;
           }

         unsigned local = 0;
         for (unsigned j = 0; j < cls->instanceSlotCount; j++)
           {
            SLOT_DESC *sd = cls->instanceTemplate[j];
            unsigned id = sd->slotName->id;
            // The id is tested against the largest before it indexes the map. If the first
            // template entry has slot-name id 4, cell 4 must hold 1.
            if ((id > cls->maxSlotNameID) || (cls->slotNameMap[id] != j + 1)) return false;
            // Shared slots keep their value in the descriptor, so they need no cell in an
            // instance.
            if (! sd->shared) local++;
           }
         unsigned mapped = 0;
         for (unsigned id = 0; id <= cls->maxSlotNameID; id++)
           { if (cls->slotNameMap[id] != 0) mapped++; }
         // The loop above proves that each template entry has its cell. This count proves the
         // reverse: a template of 2 slots with 3 filled cells has one that leads to no entry of
         // its own.
         if ((mapped != cls->instanceSlotCount) || (local != cls->localInstanceSlotCount)) return false;
        }
      return true;
     }

   /* A class's handlers are its own, and its order map is a permutation
      of their positions. */
   bool HandlersSound(struct objectBinaryData *data)
     {
      for (long i = 0; i < data->ClassCount; i++)
        {
         DEFCLASS *cls = &data->LoadedDefclasses[i];
         // Made anew for each class, because positions in an order map start at zero in each one.
         std::vector<bool> seen(cls->handlerCount, false);
         for (unsigned j = 0; j < cls->handlerCount; j++)
           {
            unsigned position = cls->handlerOrderMap[j];
            // The range test guards the access to seen. As many entries as handlers, in range and
            // without repeats, can only be a permutation.
            if ((cls->handlers[j].cls != cls) || (position >= cls->handlerCount) || seen[position]) return false;
            seen[position] = true;
           }
        }
      return true;
     }

   bool SlotNamesUnique(struct objectBinaryData *data)
     {
      std::vector<unsigned> ids;
      // Symbols are unique in the symbol table, so equal names have equal addresses and comparing
      // pointers is enough.
      std::vector<struct symbolHashNode *> names;
      for (long i = 0; i < data->SlotNameCount; i++)
        {
         ids.push_back(data->LoadedSlotNames[i].id);
         names.push_back(data->LoadedSlotNames[i].name);
        }
      std::sort(ids.begin(), ids.end());
      std::sort(names.begin(), names.end());
      // After sorting, equal values stand next to each other, so one pass over neighbours finds a
      // duplicate.
      return (std::adjacent_find(ids.begin(), ids.end()) == ids.end()) &&
             (std::adjacent_find(names.begin(), names.end()) == names.end());
     }

   /* A compiled ?self:slot reference names a loaded class that has the
      slot. */
   bool HandlerSlotReferencesSound(void *theEnv)
     {
      struct expressionData *expressions = ExpressionData(theEnv);
      struct defclassData *classes = DefclassData(theEnv);
      // Goes through the loaded expressions of the whole image, not just those reached from
      // handlers, so no reference node escapes the check by being stored elsewhere.
      for (long i = 0; i < expressions->NumberOfExpressions; i++)
        {
         struct expr *node = &expressions->LoadedExpressions[i];
         if ((node->type != HANDLER_GET) && (node->type != HANDLER_PUT)) continue;
         struct bitMapHashNode *theBitMap = (struct bitMapHashNode *) node->value;
         // The size must match before the copy below, which reads a whole HANDLER_SLOT_REFERENCE
         // from the bit map.
         if ((theBitMap == nullptr) || (theBitMap->size != sizeof(HANDLER_SLOT_REFERENCE))) return false;
         HANDLER_SLOT_REFERENCE ref;
         // Copied and not cast, because the contents are plain bytes that need not be aligned for
         // the structure.
         std::memcpy(&ref, theBitMap->contents, sizeof(ref));
         if (ref.classID >= classes->ClassIdCount) return false;
         DEFCLASS *cls = classes->ClassById[ref.classID];
         // The order of the tests matters: the class must exist and have a template before its map
         // can be read, and the slot id must lie within the map.
         if ((cls == nullptr) || (cls->instanceSlotCount == 0) || (ref.slotID > cls->maxSlotNameID) ||
             (cls->slotNameMap[ref.slotID] == 0))
           { return false; }
        }
      return true;
     }

   intBool LoadedClassesSound(void *theEnv)
     {
      // These checks follow pointers between kinds of records, so they can run only after all
      // sections are read. HandlerSlotReferencesSound comes last and leans on the maps that
      // SlotsAndTemplatesSound has compared with the templates.
      struct objectBinaryData *data = ObjectBinaryData(theEnv);
      if (! PrimitiveClassesFirst(data))
        { return Refused(theEnv, "The image's first nine classes are not those of the primitive types."); }
      if (! ModuleListsHoldEveryClassOnce(data))
        { return Refused(theEnv, "The image's module lists do not hold every class once."); }
      if (! HierarchySound(data)) return Refused(theEnv, "The image's class hierarchy does not hold together.");
      if (! SlotsAndTemplatesSound(data))
        { return Refused(theEnv, "A class's slots, instance template and slot-name map disagree."); }
      if (! HandlersSound(data)) return Refused(theEnv, "A class's handlers or handler order map disagree.");
      if (! SlotNamesUnique(data)) return Refused(theEnv, "Two slot names of the image share an id or a name.");
      if (! HandlerSlotReferencesSound(theEnv))
        { return Refused(theEnv, "A handler refers to a slot that its class does not have."); }
      return TRUE;
     }

   /* The classes of the primitive types are the image's first classes
      (PrimitiveClassesFirst has checked it). */
   void UpdatePrimitiveClassesMap(void *theEnv)
     {
      struct objectBinaryData *data = ObjectBinaryData(theEnv);
      for (unsigned i = 0; i < PRIMITIVE_CLASSES; i++)
        { DefclassData(theEnv)->ClassOfType[i] = &data->LoadedDefclasses[i]; }
     }

   intBool BloadObjects(void *theEnv)
     {
      struct objectBinaryData *data = ObjectBinaryData(theEnv);
      long size;
      if (! BloadSectionSize(theEnv, &size)) return FALSE;
      // The counts came from the storage section. A difference here means the two sections do not
      // belong together, and it is found before a record is read.
      if (size != DataSize(data->ModuleCount, data->ClassCount, data->LinkCount, data->SlotNameCount,
                           data->SlotCount, data->TemplateSlotCount, data->SlotNameMapCount, data->HandlerCount))
        { return Refused(theEnv, "The data of the image's classes do not match their counts."); }
      // The save writes an item header for each module, so this number must agree with the modules
      // that were loaded.
      if (data->ModuleCount != DefmoduleData(theEnv)->LoadedModuleCount)
        { return Refused(theEnv, "The image's classes are not given for each of its modules."); }

      /* The object pattern network, read before the classes, is checked
         against them last. */
      if (! BloadandRefresh(theEnv, data->ModuleCount, BSAVE_MODULE_ITEM_HEADER_SIZE, UpdateDefclassModule) ||
          ! BloadandRefresh(theEnv, data->ClassCount, BSAVE_CLASS_SIZE, UpdateDefclass) ||
          ! BloadandRefresh(theEnv, data->LinkCount, BSAVE_LINK_SIZE, UpdateLink) ||
          ! BloadandRefresh(theEnv, data->SlotNameCount, BSAVE_SLOT_NAME_SIZE, UpdateSlotName) ||
          ! BloadandRefresh(theEnv, data->SlotCount, BSAVE_SLOT_SIZE, UpdateSlot) ||
          ! BloadandRefresh(theEnv, data->TemplateSlotCount, BSAVE_TEMPLATE_SIZE, UpdateTemplateSlot) ||
          ! BloadandRefresh(theEnv, data->SlotNameMapCount, BSAVE_MAP_SIZE, UpdateSlotNameMap) ||
          ! BloadandRefresh(theEnv, data->HandlerCount, BSAVE_HANDLER_SIZE, UpdateHandler) ||
          ! BloadandRefresh(theEnv, data->HandlerCount, BSAVE_HANDLER_MAP_SIZE, UpdateHandlerMap) ||
          ! LoadedClassesSound(theEnv) || ! ObjectNetworkFitsClasses(theEnv))
        { return FALSE; }

      // Done only after all checks, so a refused image never supplies the classes of the primitive
      // types.
      UpdatePrimitiveClassesMap(theEnv);
      return TRUE;
     }

   /* Releases what the load made the records hold, however far it came:
      records not reached are still zero. */
   void ClearBloadObjects(void *theEnv)
     {
      struct objectBinaryData *data = ObjectBinaryData(theEnv);
      for (long i = 0; i < data->ClassCount; i++)
        {
         DEFCLASS *cls = &data->LoadedDefclasses[i];
         UnmarkConstructHeader(theEnv, &cls->header);
         // Records that were not reached, or were refused partway, hold neither a scope-map count
         // nor a table entry.
         if (! cls->installed) continue;
         DecrementBitMapCount(theEnv, cls->scopeMap);
         RemoveClassFromTable(theEnv, cls);
        }
      for (long i = 0; i < data->SlotCount; i++)
        {
         SLOT_DESC *sd = &data->LoadedSlots[i];
         if (sd->overrideMessage != nullptr) DecrementSymbolCount(theEnv, sd->overrideMessage);
         // A dynamic default is one of the loaded expressions and is not owned by the slot, so
         // only a static value is released here.
         if ((! sd->dynamicDefault) && (sd->defaultValue != nullptr))
           {
            // The atoms must be released while the data object still exists, for it is the record
            // that names them.
            ValueDeinstall(theEnv, (DATA_OBJECT *) sd->defaultValue);
            rtn_struct(theEnv, dataObject, sd->defaultValue);
           }
        }
      for (long i = 0; i < data->SlotNameCount; i++)
        {
         SLOT_NAME *snp = &data->LoadedSlotNames[i];
         // A null name marks a record that UpdateSlotName did not complete; its counts were not
         // raised and its bucket index was not set.
         if (snp->name == nullptr) continue;
         DefclassData(theEnv)->SlotNameHashTable[snp->hashTableIndex] = nullptr;
         ForgetSlotNameIds(theEnv);
         DecrementSymbolCount(theEnv, snp->name);
         DecrementSymbolCount(theEnv, snp->putHandlerName);
        }
      for (long i = 0; i < data->HandlerCount; i++)
        {
         if (data->LoadedHandlers[i].name != nullptr) DecrementSymbolCount(theEnv, data->LoadedHandlers[i].name);
        }
      // Comes last, because the loops above need both the arrays and the counts.
      FreeLoadedArrays(theEnv);
     }

   /* Environment teardown: the atom tables go with the environment, so
      only records are returned. */
   void DeallocateObjectBinaryData(void *theEnv)
     {
      struct objectBinaryData *data = ObjectBinaryData(theEnv);
      for (long i = 0; i < data->SlotCount; i++)
        {
         SLOT_DESC *sd = &data->LoadedSlots[i];
         // Unlike in ClearBloadObjects, ValueDeinstall is left out, as it would touch atoms that
         // may be gone by now.
         if ((! sd->dynamicDefault) && (sd->defaultValue != nullptr)) rtn_struct(theEnv, dataObject, sd->defaultValue);
        }
      FreeLoadedArrays(theEnv);
     }

   intBool DefclassReference(void *theEnv, long index, void **value)
     {
      struct objectBinaryData *data = ObjectBinaryData(theEnv);
      // An index of -1 is refused, so a class reference in the image cannot turn into a null
      // pointer.
      return RequiredElement(data->LoadedDefclasses, data->ClassCount, index, (DEFCLASS **) value);
     }

   /* What a clear makes of the classes: the system classes and the
      handlers of USER. */
   void CreateSystemClassesAndHandlers(void *theEnv)
     {
      // The classes must come first, because the system handlers are attached to one of them.
      CreateSystemClasses(theEnv);
      CreateSystemHandlers(theEnv);
     }
  }

/* A binary clear must find no instance of the image's classes left. A load
   that fails for undefined functions makes the system classes and their
   handlers again, after the defmodule hook has made MAIN again. */
void SetupObjectsBload(void *theEnv)
  {
   AllocateEnvironmentData(theEnv, OBJECT_BLOAD_DATA, sizeof(struct objectBinaryData), DeallocateObjectBinaryData);
   AddClearBloadReadyFunction(theEnv, "defclass", InstancesPurge, 0);
   AddAbortBloadFunction(theEnv, "defclass", CreateSystemClassesAndHandlers, 0);
   // The three save steps share indexes: marking assigns them, and the expressions must be written
   // in the order the data section counts them. On the load side, the storage step allocates the
   // arrays that the data step fills.
   AddBinaryItem(theEnv, "defclass", 0, BsaveObjectsFind, BsaveObjectsExpressions, BsaveStorageObjects,
                 BsaveObjects, BloadStorageObjects, BloadObjects, ClearBloadObjects);
   SetBloadReferenceType(theEnv, DEFCLASS_PTR, DefclassReference);
  }

void *BloadDefclassModuleReference(void *theEnv, int theIndex)
  {
   struct objectBinaryData *data = ObjectBinaryData(theEnv);
   // Gives a module's item by its position in the image, the same numbering that
   // UpdateDefclassModule used to fill the array.
   return BloadModuleItemReference(data->LoadedModules, data->ModuleCount, theIndex);
  }

intBool DefclassesBloaded(void *theEnv)
  {
   // Answers for the environment as a whole and looks at no class, so it holds as long as an image
   // is loaded.
   return Bloaded(theEnv);
  }
