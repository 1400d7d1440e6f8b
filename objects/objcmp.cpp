/*
 * Writes the classes of an environment as C source text: initialised arrays that refer to one
 * another by name and position. ReadyObjectsForCode must run first, since it numbers the classes,
 * slots and slot names, and the printed references are built from those numbers. ObjectsToCode
 * then writes the lookup tables and slot names, followed by the module items and class records,
 * with each class's links, slots, template, maps and handlers going to six array families. The
 * objectWriting record carries the state of those families from class to class; a class record
 * takes its pointers from their current positions, so it has to be printed before the class's own
 * entries. InitObjectsCode adds the start-up call that receives the finished tables.
 */
#include "objcmp.h"

#include "classfun.h"
#include "classini.h"
#include "conscomp.h"
#include "cstrccom.h"
#include "cstrncmp.h"
#include "msgfun.h"
#include "objbin.h"
#include "symblcmp.h"

namespace
  {
   /* The families in the order of their prefixes. */
   enum objectArray
     {
      // LINK_ARRAY to ORDERED_HANDLER_ARRAY must stay adjacent and in this order: they index the
      // arrays of objectWriting after subtracting LINK_ARRAY, and structureNames in ObjectsToCode
      // lists their element types in the same order.
      MODULE_ARRAY, CLASS_ARRAY, LINK_ARRAY, SLOT_ARRAY, TEMPLATE_ARRAY, ORDERED_SLOT_ARRAY, HANDLER_ARRAY,
      ORDERED_HANDLER_ARRAY, SLOT_NAME_ARRAY, SLOT_NAME_HASH_ARRAY, CLASS_HASH_ARRAY, CLASS_ID_MAP_ARRAY,
      // MAX_CLASS_ID_VARIABLE names a single unsigned variable rather than an array, but takes its
      // prefix from the same list. OBJECT_ARRAY_COUNT comes to 13 and is the number of prefixes
      // asked for in SetupObjectsCompiler, so it has to stay last.
      MAX_CLASS_ID_VARIABLE, OBJECT_ARRAY_COUNT
     };

   /* A slot's array number takes the low 16 bits of its bsaveIndex. */
   const long SLOT_ARRAY_SHIFT = 65536L;

   // Valid once SetupObjectsCompiler has stored ObjectCodeItem; the enum value is used directly as
   // the index of the prefix.
   const char *Prefix(void *theEnv, enum objectArray which)
     { return ObjectCompilerData(theEnv)->ObjectCodeItem->arrayNames[which]; }

   /* An array family of the entries of classes, written class by class:
      closed after each class, full once it holds the entry limit or more,
      otherwise with room left and reopened for the next class that has
      entries of its kind. The module items and class records, one entry
      at a time, are written as every construct kind's are. */
   struct classArray
     {
      // Its arrayVersion and count together name the place where the next entry will go, which is
      // what PrintRunReference prints.
      struct codeArray array;
      // TRUE while the current array has been closed with room left and still lacks its end; FALSE
      // before the first opening and after a full close. CloseObjectFiles relies on this to know
      // which arrays to end.
      int canBeReopened;
      // Passed to both the opening and the closing call, so it has to survive from one class to
      // the next along with the array.
      struct CodeGeneratorFile codeFile;
     };

   struct objectWriting
     {
      struct codeFiles files;
      // Six families, 7 - 2 + 1, from LINK_ARRAY to ORDERED_HANDLER_ARRAY.
      struct classArray arrays[ORDERED_HANDLER_ARRAY - LINK_ARRAY + 1];
     };

   struct classArray *Family(struct objectWriting *w, enum objectArray which)
     {
      // Another family, such as MODULE_ARRAY, would give an index outside arrays.
      VORTE_ASSERT((which >= LINK_ARRAY) && (which <= ORDERED_HANDLER_ARRAY));
      return &w->arrays[which - LINK_ARRAY];
     }

   // Makes the family's current array ready for the entries of one class, either by starting a
   // file or by continuing an earlier one. Returns null when the file cannot be opened; after a
   // success the caller must finish with CloseClassArray.
   FILE *OpenClassArray(void *theEnv, struct objectWriting *w, enum objectArray which)
     {
      struct classArray *a = Family(w, which);
      a->array.fp = OpenFileIfNeeded(theEnv, a->array.fp, w->files.fileName, w->files.fileID, w->files.imageID,
                                     &w->files.fileCount, a->array.arrayVersion, w->files.headerFP,
                                     a->array.structureName, a->array.prefix, a->canBeReopened, &a->codeFile);
      /* An array whose file cannot be opened again is not finished. */
      if (a->array.fp == nullptr) a->canBeReopened = FALSE;
      return a->array.fp;
     }

   // Counts the entries just written and then closes the file. The count is raised first because
   // it decides whether the array is full; the limit is thus tested between classes, so a class's
   // run stays in one array even when it takes the array past the limit.
   void CloseClassArray(void *theEnv, struct objectWriting *w, enum objectArray which, unsigned entries)
     {
      struct classArray *a = Family(w, which);
      VORTE_ASSERT(a->array.fp != nullptr);
      a->array.count += (int) entries;
      // Count, arrayVersion and canBeReopened go by address, since closing a full array moves the
      // family on to its next one. Later references read the updated values.
      a->array.fp = CloseFileIfNeeded(theEnv, a->array.fp, &a->array.count, &a->array.arrayVersion,
                                      w->files.maxIndices, &a->canBeReopened, &a->codeFile);
     }

   /* Ends every array left open for continuation; those closed full are
      finished already. */
   void CloseObjectFiles(void *theEnv, struct objectWriting *w)
     {
      for (struct classArray &a : w->arrays)
        {
         if (! a.canBeReopened) continue;
         // Raising the count to the limit makes the closing call treat the array as full and end
         // it, whatever number of entries it really holds.
         a.array.count = w->files.maxIndices;
         a.array.fp = CloseFileIfNeeded(theEnv, a.array.fp, &a.array.count, &a.array.arrayVersion,
                                        w->files.maxIndices, &a.canBeReopened, &a.codeFile);
        }
     }

   /* "&<prefix><image>_<array>[<position>]," where the class's entries of
      that family are about to be written, or "NULL," when it has none. */
   void PrintRunReference(FILE *fp, struct objectWriting *w, enum objectArray which, bool present)
     {
      // The count of entries already in the array is also the index of the next one. With prefix
      // P, image 1, array 2 and 30 entries written, the result is "&P1_2[30],". Once the class's
      // entries are written the position has moved on, so this must be called before them.
      const struct codeArray &a = Family(w, which)->array;
      if (present) std::fprintf(fp, "&%s%d_%d[%d],", a.prefix, w->files.imageID, a.arrayVersion, a.count);
      else std::fprintf(fp, "NULL,");
     }

   void PrintSlotReference(void *theEnv, FILE *fp, struct slotDescriptor *sd, int imageID)
     {
      // Takes apart the index packed by MarkDefclassAndSlots: 327682 is 5 * 65536 + 2, which
      // prints as array 2, position 5. Slots need this form because their arrays can hold more
      // than the limit, so a plain running number would not tell the array.
      std::fprintf(fp, "&%s%d_%u[%u]", Prefix(theEnv, SLOT_ARRAY), imageID,
                   (unsigned) (sd->bsaveIndex % SLOT_ARRAY_SHIFT), (unsigned) (sd->bsaveIndex / SLOT_ARRAY_SHIFT));
     }

   void PrintSlotNameReference(void *theEnv, FILE *fp, struct slotName *snp, int imageID, int maxIndices)
     {
      // Null stands for an empty bucket or the end of a chain. Otherwise bsaveIndex is the running
      // number given in ReadyObjectsForCode.
      if (snp == nullptr) std::fprintf(fp, "NULL");
      else PrintArrayReference(fp, Prefix(theEnv, SLOT_NAME_ARRAY), imageID, maxIndices, snp->bsaveIndex);
     }

   /************/
   /* Numbering */
   /************/

   struct slotNumbering
     {
      long classCount;
      long slotArray;
      long slotPosition;
      // Has to be the limit the writer later uses, or the numbered slot positions and the written
      // ones part ways.
      long maxIndices;
     };

   /* A class's own slots lie in one slot array, where the writer puts
      them: a class starts a new array once the last reached the limit. */
   void MarkDefclassAndSlots(void *, struct constructHeader *theConstruct, void *buffer)
     {
      struct slotNumbering *n = (struct slotNumbering *) buffer;
      DEFCLASS *cls = (DEFCLASS *) theConstruct;
      // Classes are numbered in the order they are visited, from 0; PrintClassReference turns this
      // number into an array and a position.
      cls->header.bsaveID = n->classCount++;
      // A larger array number would spill into the bits that hold the position.
      VORTE_ASSERT(n->slotArray < SLOT_ARRAY_SHIFT);
      for (unsigned i = 0; i < cls->slotCount; i++)
        { cls->slots[i].bsaveIndex = n->slotPosition++ * SLOT_ARRAY_SHIFT + n->slotArray; }
      // Tested after the whole class, so its slots are not split. With a limit of 100 and two
      // classes of 60 slots, the first gets positions 0 to 59 and the second 60 to 119 of array 1;
      // the next class begins at position 0 of array 2.
      if (n->slotPosition >= n->maxIndices)
        {
         n->slotArray++;
         n->slotPosition = 0;
        }
     }

   void ReadyObjectsForCode(void *theEnv)
     {
      // Classes and slot positions start at 0, but slot arrays at 1, to match the array numbers in
      // the generated names.
      struct slotNumbering n = { 0, 1, 0, ConstructCompilerData(theEnv)->ItemsPerFile };
      DoForAllConstructs(theEnv, MarkDefclassAndSlots, DefclassData(theEnv)->ModuleItemIndex, FALSE, &n);

      // Slot names are numbered bucket by bucket and along each chain. SlotNameEntriesToCode walks
      // the table in the same order, so each number equals the place where the entry is written;
      // changing one walk means changing the other.
      long slotNameCount = 0;
      for (unsigned i = 0; i < SLOT_NAME_TABLE_HASH_SIZE; i++)
        {
         for (SLOT_NAME *snp = DefclassData(theEnv)->SlotNameHashTable[i]; snp != nullptr; snp = snp->nxt)
           { snp->bsaveIndex = slotNameCount++; }
        }
     }

   /*****************/
   /* Class tables  */
   /*****************/

   /* A table of references written whole as array 1 of its family; the
      file is left open for what follows the array. */
   template <typename Entry>
   FILE *TableToCode(void *theEnv, struct codeFiles *files, const char *structureName, enum objectArray which,
                     unsigned size, Entry entry)
     {
      // The loop does not call EndCodeElement, so the entry limit does not split the table and its
      // name keeps the suffix _1 that InitObjectsCode prints. The closing brace is left to the
      // caller. Null is returned as soon as an element cannot be started.
      struct codeArray table = CodeArray(structureName, Prefix(theEnv, which));
      for (unsigned i = 0; i < size; i++)
        {
         FILE *fp = StartCodeElement(theEnv, files, &table);
         if (fp == nullptr) return nullptr;
         entry(fp, i);
        }
      return table.fp;
     }

   intBool ClassIDMapToCode(void *theEnv, struct codeFiles *files)
     {
      struct defclassData *classes = DefclassData(theEnv);
      // With no entries TableToCode would start no file, and there would be nowhere to put the
      // count below.
      VORTE_ASSERT(classes->ClassIdCount > 0);
      FILE *fp = TableToCode(theEnv, files, "DEFCLASS *", CLASS_ID_MAP_ARRAY, classes->ClassIdCount,
                             [theEnv, files, classes](FILE *f, unsigned i)
        { PrintClassReference(theEnv, f, classes->ClassById[i], files->imageID, files->maxIndices); });
      if (fp == nullptr) return FALSE;
      const char *countName = Prefix(theEnv, MAX_CLASS_ID_VARIABLE);
      std::fprintf(fp, "};\n\n");
      // The count is defined in the file of the map and declared in the common header, because the
      // call printed by InitObjectsCode names it from another file.
      std::fprintf(fp, "unsigned %s%d = %u;\n", countName, files->imageID, (unsigned) classes->ClassIdCount);
      std::fprintf(files->headerFP, "extern unsigned %s%d;\n", countName, files->imageID);
      CloseCFile(theEnv, fp, ConstructCompilerData(theEnv)->FilePrefix);
      return TRUE;
     }

   /* A hash table is closed full once its buckets are written. */
   intBool CloseTable(void *theEnv, FILE *fp)
     {
      // Null means TableToCode could not start an element; the failure is passed on and nothing
      // more is printed.
      if (fp == nullptr) return FALSE;
      std::fprintf(fp, "};\n");
      CloseCFile(theEnv, fp, ConstructCompilerData(theEnv)->FilePrefix);
      return TRUE;
     }

   intBool ClassHashTableToCode(void *theEnv, struct codeFiles *files)
     {
      struct defclassData *classes = DefclassData(theEnv);
      return CloseTable(theEnv, TableToCode(theEnv, files, "DEFCLASS *", CLASS_HASH_ARRAY, CLASS_TABLE_HASH_SIZE,
                                            [theEnv, files, classes](FILE *f, unsigned i)
        { PrintClassReference(theEnv, f, classes->ClassHashTable[i], files->imageID, files->maxIndices); }));
     }

   intBool SlotNameHashTableToCode(void *theEnv, struct codeFiles *files)
     {
      struct defclassData *classes = DefclassData(theEnv);
      return CloseTable(theEnv, TableToCode(theEnv, files, "SLOT_NAME *", SLOT_NAME_HASH_ARRAY,
                                            SLOT_NAME_TABLE_HASH_SIZE, [theEnv, files, classes](FILE *f, unsigned i)
        { PrintSlotNameReference(theEnv, f, classes->SlotNameHashTable[i], files->imageID, files->maxIndices); }));
     }

   intBool SlotNameEntriesToCode(void *theEnv, struct codeFiles *files)
     {
      // Unlike the hash tables, the entries may spread over several arrays: EndCodeElement follows
      // each one, and the references allow for it by taking maxIndices.
      struct codeArray entries = CodeArray("SLOT_NAME", Prefix(theEnv, SLOT_NAME_ARRAY));
      for (unsigned i = 0; i < SLOT_NAME_TABLE_HASH_SIZE; i++)
        {
         for (SLOT_NAME *snp = DefclassData(theEnv)->SlotNameHashTable[i]; snp != nullptr; snp = snp->nxt)
           {
            FILE *fp = StartCodeElement(theEnv, files, &entries);
            if (fp == nullptr) return FALSE;
            // The bucket number and id are written unchanged, because the hash table is written
            // bucket for bucket and the slot-name maps are indexed by these ids.
            std::fprintf(fp, "{ %u,1,%u,", snp->hashTableIndex, snp->id);
            PrintSymbolReference(theEnv, fp, snp->name);
            std::fprintf(fp, ",");
            PrintSymbolReference(theEnv, fp, snp->putHandlerName);
            std::fprintf(fp, ",");
            // Keeps the chain of the bucket. The entry referred to may come later, even in another
            // array, as its number is already known.
            PrintSlotNameReference(theEnv, fp, snp->nxt, files->imageID, files->maxIndices);
            std::fprintf(fp, ",0L }");
            EndCodeElement(theEnv, files, &entries);
           }
        }
      EndCodeArray(theEnv, files, &entries);
      return TRUE;
     }

   /*****************/
   /* Class records */
   /*****************/

   void PrintLinkRun(FILE *fp, struct objectWriting *w, unsigned count, int position, const char *emptyTail)
     {
      // Position is passed in rather than taken from the family's count, since three runs of one
      // class are described before any of its links is written.
      const struct codeArray &links = Family(w, LINK_ARRAY)->array;
      if (count == 0) std::fprintf(fp, "{ 0,NULL },%s", emptyTail);
      else std::fprintf(fp, "{ %u,&%s%d_%d[%d] },", count, links.prefix, w->files.imageID, links.arrayVersion,
                        position);
     }

   /* The class record after its construct header. */
   void SingleDefclassToCode(void *theEnv, FILE *fp, struct objectWriting *w, DEFCLASS *cls)
     {
      int imageID = w->files.imageID;
      int maxIndices = w->files.maxIndices;
      // The values form a positional initialiser and must follow the field order of the class
      // structure. The leading comma continues after the construct header printed before it.
      std::fprintf(fp, ",1,%u,%u,%u,0,0,%u,0,%u,\n   ", (unsigned) cls->system, (unsigned) cls->abstract,
                   (unsigned) cls->reactive, (unsigned) cls->id, cls->hashTableIndex);

      // The three lists share one run, so each starts where the previous one ends. With 10 links
      // already in the array, 2 direct superclasses and 3 direct subclasses, they start at 10, 12
      // and 15. InheritanceLinksToCode must write them in that same order.
      int firstLink = Family(w, LINK_ARRAY)->array.count;
      unsigned superCount = cls->directSuperclasses.classCount;
      unsigned subCount = cls->directSubclasses.classCount;
      PrintLinkRun(fp, w, superCount, firstLink, "");
      PrintLinkRun(fp, w, subCount, firstLink + (int) superCount, "");
      PrintLinkRun(fp, w, cls->allSuperclasses.classCount, firstLink + (int) (superCount + subCount), "\n   ");

      // Slot positions were fixed during numbering, while the writer keeps its own count. This
      // checks that the class's first slot is about to land exactly where references to it already
      // point.
      VORTE_ASSERT((cls->slotCount == 0) ||
                   (cls->slots[0].bsaveIndex == Family(w, SLOT_ARRAY)->array.count * SLOT_ARRAY_SHIFT +
                                                Family(w, SLOT_ARRAY)->array.arrayVersion));
      PrintRunReference(fp, w, SLOT_ARRAY, cls->slotCount > 0);
      PrintRunReference(fp, w, TEMPLATE_ARRAY, cls->instanceSlotCount > 0);
      // Depends on instanceSlotCount, not on maxSlotNameID, to agree with OrderedSlotsToCode,
      // which writes no map for a class without a template. Otherwise the pointer would name an
      // entry of another class or none.
      PrintRunReference(fp, w, ORDERED_SLOT_ARRAY, cls->instanceSlotCount > 0);
      std::fprintf(fp, "%u,%u,%u,%u,NULL,NULL,\n   ", cls->slotCount, cls->localInstanceSlotCount,
                   cls->instanceSlotCount, cls->maxSlotNameID);
      PrintRunReference(fp, w, HANDLER_ARRAY, cls->handlerCount > 0);
      PrintRunReference(fp, w, ORDERED_HANDLER_ARRAY, cls->handlerCount > 0);
      std::fprintf(fp, "%u,", cls->handlerCount);
      // Carries the hash chain over, so the bucket reference in the class hash table reaches every
      // class of that bucket.
      PrintClassReference(theEnv, fp, cls->nxtHash, imageID, maxIndices);
      std::fprintf(fp, ",");
      PrintBitMapReference(theEnv, fp, cls->scopeMap);
      std::fprintf(fp, ",\"\"");
     }

   /* The entries of one kind of a class, separated by separator, in the
      family's current array; nothing when count is 0. */
   template <typename Entry>
   intBool ClassEntriesToCode(void *theEnv, struct objectWriting *w, enum objectArray which, unsigned count,
                              const char *separator, Entry entry)
     {
      // Leaves before a file is opened, so a kind with no entries does not start an array; the
      // class record holds NULL for it.
      if (count == 0) return TRUE;
      FILE *fp = OpenClassArray(theEnv, w, which);
      if (fp == nullptr) return FALSE;
      for (unsigned i = 0; i < count; i++)
        {
         if (i > 0) std::fprintf(fp, "%s", separator);
         entry(fp, i);
        }
      // The family advances by count, so entry must have printed exactly one element for each
      // index, or later references would be off.
      CloseClassArray(theEnv, w, which, count);
      return TRUE;
     }

   void SlotToCode(void *theEnv, FILE *fp, struct objectWriting *w, struct slotDescriptor *sd)
     {
      int imageID = w->files.imageID;
      int maxIndices = w->files.maxIndices;
      // Fourteen flags in the field order of the slot descriptor; a flag added to the structure
      // needs its place here too.
      std::fprintf(fp, "{ %u,%u,%u,%u,%u,%u,%u,%u,%u,%u,%u,%u,%u,%u,", (unsigned) sd->shared,
                   (unsigned) sd->multiple, (unsigned) sd->composite, (unsigned) sd->noInherit,
                   (unsigned) sd->noWrite, (unsigned) sd->initializeOnly, (unsigned) sd->dynamicDefault,
                   (unsigned) sd->defaultSpecified, (unsigned) sd->noDefault, (unsigned) sd->reactive,
                   (unsigned) sd->publicVisibility, (unsigned) sd->createReadAccessor,
                   (unsigned) sd->createWriteAccessor, (unsigned) sd->overrideMessageSpecified);
      PrintClassReference(theEnv, fp, sd->cls, imageID, maxIndices);
      std::fprintf(fp, ",");
      PrintSlotNameReference(theEnv, fp, sd->slotName, imageID, maxIndices);
      std::fprintf(fp, ",\n   ");
      PrintSymbolReference(theEnv, fp, sd->overrideMessage);
      // The expression of a static default exists only while the action runs and is returned
      // straight afterwards, so it has to be written inside the callback.
      WithDefaultExpression(theEnv, sd, [theEnv, fp](struct expr *theDefault)
        {
         if (theDefault == nullptr) std::fprintf(fp, ",NULL");
         else
           {
            std::fprintf(fp, ",(void *) ");
            ExpressionToCode(theEnv, fp, theDefault);
           }
        });
      std::fprintf(fp, ",");
      PrintConstraintReference(theEnv, fp, sd->constraint, imageID, maxIndices);
      std::fprintf(fp, ",0,0L,");
      // A shared slot's value field refers back to the slot itself, using the position given in
      // numbering; for other slots that reference is NULL.
      if (sd->shared)
        {
         std::fprintf(fp, "{ ");
         PrintSlotReference(theEnv, fp, sd, imageID);
         std::fprintf(fp, ",0,0,0,NULL } }");
        }
      else std::fprintf(fp, "{ NULL,0,0,0,NULL } }");
     }

   void HandlerToCode(void *theEnv, FILE *fp, struct objectWriting *w, HANDLER *hnd)
     {
      std::fprintf(fp, "{ %u,%u,0,0,0,", (unsigned) hnd->system, (unsigned) hnd->type);
      PrintSymbolReference(theEnv, fp, hnd->name);
      std::fprintf(fp, ",");
      PrintClassReference(theEnv, fp, hnd->cls, w->files.imageID, w->files.maxIndices);
      std::fprintf(fp, ",%d,%d,%d,", hnd->minParams, hnd->maxParams, hnd->localVarCount);
      // The handler's body is written as an expression reference, or whatever ExpressionToCode
      // prints for its actions, between the local variable count and the closing NULL.
      ExpressionToCode(theEnv, fp, hnd->actions);
      std::fprintf(fp, ",NULL }");
     }

   /* The direct superclasses, then the direct subclasses, then the
      precedence list, as one run of links. */
   intBool InheritanceLinksToCode(void *theEnv, struct objectWriting *w, DEFCLASS *cls)
     {
      // This order is the one SingleDefclassToCode assumes for its three start positions.
      PACKED_CLASS_LINKS *lists[] = { &cls->directSuperclasses, &cls->directSubclasses, &cls->allSuperclasses };
      unsigned linkCount = 0;
      for (PACKED_CLASS_LINKS *links : lists) linkCount += links->classCount;
      return ClassEntriesToCode(theEnv, w, LINK_ARRAY, linkCount, ",", [&](FILE *f, unsigned i)
        {
         unsigned list = 0;
         // Turns a position in the joined run into a list and an index within it. With lists of 2,
         // 3 and 5 links, position 6 becomes 4, then 1, and so selects entry 1 of the precedence
         // list. Empty lists are passed over, and as i is below the total the search ends within
         // the three lists.
         for (; i >= lists[list]->classCount; list++) i -= lists[list]->classCount;
         PrintClassReference(theEnv, f, lists[list]->classArray[i], w->files.imageID, w->files.maxIndices);
        });
     }

   intBool SlotsToCode(void *theEnv, struct objectWriting *w, DEFCLASS *cls)
     {
      return ClassEntriesToCode(theEnv, w, SLOT_ARRAY, cls->slotCount, ",\n", [&](FILE *f, unsigned i)
        { SlotToCode(theEnv, f, w, &cls->slots[i]); });
     }

   intBool TemplateSlotsToCode(void *theEnv, struct objectWriting *w, DEFCLASS *cls)
     {
      // Template entries point at slot descriptors that may belong to another class, so they use
      // the packed slot number and not an offset from this class's own slots.
      return ClassEntriesToCode(theEnv, w, TEMPLATE_ARRAY, cls->instanceSlotCount, ",", [&](FILE *f, unsigned i)
        { PrintSlotReference(theEnv, f, cls->instanceTemplate[i], w->files.imageID); });
     }

   /* Only a class with an instance template has a slot-name map. */
   intBool OrderedSlotsToCode(void *theEnv, struct objectWriting *w, DEFCLASS *cls)
     {
      // The map is indexed by slot-name id from 0 to maxSlotNameID, hence one more entry than the
      // highest id: a highest id of 7 gives 8 entries.
      unsigned count = (cls->instanceSlotCount > 0) ? cls->maxSlotNameID + 1 : 0;
      return ClassEntriesToCode(theEnv, w, ORDERED_SLOT_ARRAY, count, ",", [&](FILE *f, unsigned i)
        { std::fprintf(f, "%u", cls->slotNameMap[i]); });
     }

   intBool HandlersToCode(void *theEnv, struct objectWriting *w, DEFCLASS *cls)
     {
      return ClassEntriesToCode(theEnv, w, HANDLER_ARRAY, cls->handlerCount, ",\n", [&](FILE *f, unsigned i)
        { HandlerToCode(theEnv, f, w, &cls->handlers[i]); });
     }

   intBool OrderedHandlersToCode(void *theEnv, struct objectWriting *w, DEFCLASS *cls)
     {
      // As many entries as there are handlers; the values are copied as plain indexes, which stay
      // right because HandlersToCode keeps the handlers in their order.
      return ClassEntriesToCode(theEnv, w, ORDERED_HANDLER_ARRAY, cls->handlerCount, ",", [&](FILE *f, unsigned i)
        { std::fprintf(f, "%u", cls->handlerOrderMap[i]); });
     }

   /* The links, slots, template, slot-name map, handlers and handler
      order map of a class, each appended to its family. */
   intBool ClassEntriesOfDefclassToCode(void *theEnv, struct objectWriting *w, DEFCLASS *cls)
     {
      // The first kind that fails stops the rest, and the failure reaches ConstructsOfKindToCode
      // through the callback.
      return InheritanceLinksToCode(theEnv, w, cls) && SlotsToCode(theEnv, w, cls) &&
             TemplateSlotsToCode(theEnv, w, cls) && OrderedSlotsToCode(theEnv, w, cls) &&
             HandlersToCode(theEnv, w, cls) && OrderedHandlersToCode(theEnv, w, cls);
     }

   int ObjectsToCode(void *theEnv, const char *fileName, int fileID, FILE *headerFP, int imageID, int maxIndices)
     {
      // The generated arrays use the class structures and the start-up code calls
      // ObjectsRunTimeInitialize, so the common header has to bring in their declarations.
      std::fprintf(headerFP, "#include \"classcom.h\"\n");
      std::fprintf(headerFP, "#include \"classini.h\"\n");
      struct objectWriting w;
      w.files = CodeFiles(fileName, fileID, headerFP, imageID, maxIndices);
      const char *structureNames[] = { "DEFCLASS *", "SLOT_DESC", "SLOT_DESC *", "unsigned", "HANDLER", "unsigned" };
      for (int i = LINK_ARRAY; i <= ORDERED_HANDLER_ARRAY; i++)
        {
         *Family(&w, (enum objectArray) i) =
            { CodeArray(structureNames[i - LINK_ARRAY], Prefix(theEnv, (enum objectArray) i)), FALSE, { nullptr, 0, 0 } };
        }

      // The tables come first and can refer to class records not yet written, because the
      // references rest on numbers and not on written positions. None of the class families is
      // open yet, so a failure here can return without closing them.
      if (! ClassIDMapToCode(theEnv, &w.files) || ! ClassHashTableToCode(theEnv, &w.files) ||
          ! SlotNameHashTableToCode(theEnv, &w.files) || ! SlotNameEntriesToCode(theEnv, &w.files))
        { return FALSE; }
      struct codeArray modules = CodeArray("DEFCLASS_MODULE", Prefix(theEnv, MODULE_ARRAY));
      struct codeArray classes = CodeArray("DEFCLASS", Prefix(theEnv, CLASS_ARRAY));
      // The first callback prints the rest of a class record after its header; the second writes
      // the entries that record points to. Both work on the same w, which is how the record's
      // pointers meet the entries.
      intBool written = ConstructsOfKindToCode(theEnv, &w.files, DefclassData(theEnv)->ModuleItemIndex, &modules,
                                               &classes, "}",
                                               [theEnv, &w](FILE *fp, struct constructHeader *theClass)
        { SingleDefclassToCode(theEnv, fp, &w, (DEFCLASS *) theClass); },
                                               [theEnv, &w](struct constructHeader *theClass)
        { return ClassEntriesOfDefclassToCode(theEnv, &w, (DEFCLASS *) theClass); });
      /* After a failure, the arrays written so far are ended all the same. */
      EndCodeArray(theEnv, &w.files, &modules);
      EndCodeArray(theEnv, &w.files, &classes);
      // Needed even when all went well, since a family whose last array is below the limit is
      // still waiting for its end.
      CloseObjectFiles(theEnv, &w);
      return written;
     }

   void InitObjectsCode(void *theEnv, FILE *initFP, int imageID, int)
     {
      // The suffix _1 is fixed because each table is written whole as array 1, while the count is
      // a plain variable without one. For image 3 and prefixes A, B, C and D the arguments are
      // A3_1, B3_1, C3_1 and D3.
      std::fprintf(initFP, "   ObjectsRunTimeInitialize(theEnv,%s%d_1,%s%d_1,%s%d_1,%s%d);\n",
                   Prefix(theEnv, CLASS_HASH_ARRAY), imageID, Prefix(theEnv, SLOT_NAME_HASH_ARRAY), imageID,
                   Prefix(theEnv, CLASS_ID_MAP_ARRAY), imageID, Prefix(theEnv, MAX_CLASS_ID_VARIABLE), imageID);
     }

   // Adapts PrintClassReference to the signature used for values inside expressions;
   // SetupObjectsCompiler registers it for DEFCLASS_PTR.
   void ClassExpressionReference(void *theEnv, FILE *theFile, void *theValue, int imageID, int maxIndices)
     { PrintClassReference(theEnv, theFile, (DEFCLASS *) theValue, imageID, maxIndices); }
  }

void SetupObjectsCompiler(void *theEnv)
  {
   // The data must be allocated before the item is stored in it, and Prefix reads the item from
   // there.
   AllocateEnvironmentData(theEnv, OBJECT_COMPILER_DATA, sizeof(struct objectCompilerData), nullptr);
   ObjectCompilerData(theEnv)->ObjectCodeItem =
      AddCodeGeneratorItem(theEnv, "objects", 0, ReadyObjectsForCode, InitObjectsCode, ObjectsToCode,
                           OBJECT_ARRAY_COUNT);
   SetCodeReferenceType(theEnv, DEFCLASS_PTR, ClassExpressionReference);
  }

void PrintClassReference(void *theEnv, FILE *theFile, struct defclass *theDefclass, int imageID, int maxIndices)
  {
   // Null is a normal case: an empty bucket, the end of a hash chain or an unused id. For a class,
   // bsaveID must hold the number given by MarkDefclassAndSlots.
   if (theDefclass == nullptr) std::fprintf(theFile, "NULL");
   else PrintArrayReference(theFile, Prefix(theEnv, CLASS_ARRAY), imageID, maxIndices, theDefclass->header.bsaveID);
  }

// Refers to the module item by the module's index, so module items must be written in the order of
// those indexes.
void DefclassCModuleReference(void *theEnv, FILE *theFile, int moduleIndex, int imageID, int maxIndices)
  { PrintModuleItemReference(theFile, Prefix(theEnv, MODULE_ARRAY), imageID, maxIndices, moduleIndex); }
