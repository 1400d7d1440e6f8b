/*
 * Saves generic functions with their methods, parameter restrictions and restriction types to a
 * binary image, and loads them back as five flat arrays. Saving first counts the records and marks
 * the expressions, then writes the expressions, the counts and the records, with pointers replaced
 * by array indexes. Loading reads the counts and allocates the arrays, then reads the records in
 * the order they were written and turns indexes back into pointers, refusing values that do not
 * fit. Both directions share the totals in the environment's binary data, so a save sets the
 * totals of a loaded image aside and restores them at its end.
 */
#include "genrcbin.h"

#include "bload.h"
#include "bsave.h"
#include "cstrcbin.h"
#include "cstrccom.h"
#include "exprnbin.h"
#include "memalloc.h"
#include "prccode.h"

namespace
  {
   // The construct header takes the first 12 bytes; the index of the first method follows at 12
   // and the method count at 16. These sizes must agree with the writes in BsaveGenerics and the
   // offsets in the update functions.
   const std::size_t BSAVE_GENERIC_SIZE = 20;
   // Eight integers of four bytes, from the method index at 0 to the body expression at 28.
   const std::size_t BSAVE_METHOD_SIZE = 32;
   // Three integers: the index of the first type at 0, the query expression at 4 and the type
   // count at 8.
   const std::size_t BSAVE_RESTRICTION_SIZE = 12;
   // One class index.
   const std::size_t BSAVE_TYPE_SIZE = 4;

   int ModuleIndex(void *theEnv)
     { return DefgenericData(theEnv)->ModuleItemIndex; }

   // Run for each generic function during the counting pass. Its totals decide the counts and the
   // section size written later, so it must count exactly the records that BsaveGenerics writes.
   void MarkDefgenericItems(void *theEnv, struct constructHeader *theConstruct)
     {
      struct defgenericBinaryData *data = DefgenericBinaryData(theEnv);
      DEFGENERIC *gfunc = (DEFGENERIC *) theConstruct;
      data->MethodTotal += gfunc->mcnt;
      for (unsigned i = 0; i < gfunc->mcnt; i++)
        {
         DEFMETHOD *meth = &gfunc->methods[i];
         BsaveFindExpression(theEnv, meth->actions);
         data->RestrictionTotal += meth->restrictionCount;
         for (int j = 0; j < meth->restrictionCount; j++)
           {
            BsaveFindExpression(theEnv, meth->restrictions[j].query);
            data->TypeTotal += meth->restrictions[j].tcnt;
           }
        }
     }

   // Starts a save. The current totals may describe a loaded image whose arrays are still in use,
   // so they are put aside before being overwritten; BsaveGenerics takes them back in the same
   // order.
   void BsaveGenericsFind(void *theEnv)
     {
      struct defgenericBinaryData *data = DefgenericBinaryData(theEnv);
      for (long count : { data->ModuleTotal, data->GenericTotal, data->MethodTotal, data->RestrictionTotal,
                          data->TypeTotal })
        { SaveBloadCount(theEnv, count); }
      // MarkDefgenericItems only adds to these three, so they must start at zero. The module and
      // generic totals are passed by address to the marking call.
      data->MethodTotal = 0;
      data->RestrictionTotal = 0;
      data->TypeTotal = 0;
      MarkConstructsForBsave(theEnv, ModuleIndex(theEnv), &data->ModuleTotal, &data->GenericTotal,
                             MarkDefgenericItems);
     }

   // Calls action for each method of each generic function. Every pass over the methods uses this
   // same traversal, and the indexes written rely on that: a record's place in its array is its
   // place in the walk.
   template <typename Action>
   void ForEveryMethod(void *theEnv, Action action)
     {
      // The callback has no captures, so it can be passed as a function pointer; action travels
      // through the buffer argument instead. Its address stays valid because it is used only
      // during this call.
      DoForAllConstructs(theEnv, [](void *, struct constructHeader *theConstruct, void *buffer)
        {
         DEFGENERIC *gfunc = (DEFGENERIC *) theConstruct;
         for (unsigned i = 0; i < gfunc->mcnt; i++) (*(Action *) buffer)(&gfunc->methods[i]);
        }, ModuleIndex(theEnv), FALSE, &action);
     }

   /* The bodies of all methods, then all queries. */
   void BsaveGenericsExpressions(void *theEnv, FILE *fp)
     {
      ForEveryMethod(theEnv, [theEnv, fp](DEFMETHOD *meth) { BsaveExpression(theEnv, meth->actions, fp); });
      ForEveryMethod(theEnv, [theEnv, fp](DEFMETHOD *meth)
        {
         for (int j = 0; j < meth->restrictionCount; j++)
           { BsaveExpression(theEnv, meth->restrictions[j].query, fp); }
        });
     }

   void BsaveStorageGenerics(void *theEnv, FILE *fp)
     {
      struct defgenericBinaryData *data = DefgenericBinaryData(theEnv);
      // The size in bytes of what follows: five counts of four bytes. BloadStorageGenerics expects
      // the same number and order.
      BsaveInteger32(fp, 20);
      for (long count : { data->ModuleTotal, data->GenericTotal, data->MethodTotal, data->RestrictionTotal,
                          data->TypeTotal })
        { BsaveInteger32(fp, count); }
     }

   // The byte size of the record section for the current totals. Apart from the module headers,
   // one generic with 2 methods, 3 restrictions and 4 types takes 20 + 64 + 36 + 16 = 136 bytes.
   // The writer stores this value and the loader compares it with the one in the file.
   long DataSize(struct defgenericBinaryData *data)
     {
      return (long) BSAVE_MODULE_ITEM_HEADER_SIZE * data->ModuleTotal + (long) BSAVE_GENERIC_SIZE * data->GenericTotal +
             (long) BSAVE_METHOD_SIZE * data->MethodTotal +
             (long) BSAVE_RESTRICTION_SIZE * data->RestrictionTotal + (long) BSAVE_TYPE_SIZE * data->TypeTotal;
     }

   /* The index of the first of count records at the running index, which
      then advances past them; -1 for none. */
   long RunningIndex(long *running, long count)
     {
      // With the running index at 5, a count of 3 returns 5 and moves it to 8; a count of 0 then
      // returns -1 and leaves it at 8.
      if (count == 0) return -1;
      long first = *running;
      *running += count;
      return first;
     }

   // Writes the size, then the module headers, generics, methods, restrictions and types. An
   // owner's record holds the index of its first child and the number of children, so the children
   // must follow in the order of their owners.
   void BsaveGenerics(void *theEnv, FILE *fp)
     {
      struct defgenericBinaryData *data = DefgenericBinaryData(theEnv);
      BsaveInteger32(fp, DataSize(data));
      BsaveModuleItemHeaders(theEnv, fp, ModuleIndex(theEnv));

      struct generics { FILE *fp; long methods; };
      struct generics writing = { fp, 0 };
      // The method indexes handed out here match the later method records because both loops visit
      // the generics, and the methods within each, in the same order.
      DoForAllConstructs(theEnv, [](void *env, struct constructHeader *theConstruct, void *buffer)
        {
         struct generics *w = (struct generics *) buffer;
         DEFGENERIC *gfunc = (DEFGENERIC *) theConstruct;
         BsaveConstructHeader(env, w->fp, &gfunc->header);
         BsaveInteger32(w->fp, RunningIndex(&w->methods, gfunc->mcnt));
         BsaveInteger32(w->fp, (long) gfunc->mcnt);
        }, ModuleIndex(theEnv), FALSE, &writing);

      long restrictions = 0;
      // The field order fixes the offsets that UpdateMethod reads, from the index at 0 to the body
      // at 28.
      ForEveryMethod(theEnv, [theEnv, fp, &restrictions](DEFMETHOD *meth)
        {
         BsaveInteger32(fp, (long) meth->index);
         BsaveInteger32(fp, meth->restrictionCount);
         BsaveInteger32(fp, meth->minRestrictions);
         BsaveInteger32(fp, meth->maxRestrictions);
         BsaveInteger32(fp, meth->localVarCount);
         BsaveInteger32(fp, meth->system);
         BsaveInteger32(fp, RunningIndex(&restrictions, meth->restrictionCount));
         BsaveInteger32(fp, BsaveExpressionIndex(theEnv, meth->actions));
        });

      long types = 0;
      // The type index runs on across methods and is not reset for each one, since all types share
      // one array.
      ForEveryMethod(theEnv, [theEnv, fp, &types](DEFMETHOD *meth)
        {
         for (int j = 0; j < meth->restrictionCount; j++)
           {
            RESTRICTION *rptr = &meth->restrictions[j];
            BsaveInteger32(fp, RunningIndex(&types, rptr->tcnt));
            BsaveInteger32(fp, BsaveExpressionIndex(theEnv, rptr->query));
            BsaveInteger32(fp, (long) rptr->tcnt);
           }
        });

      ForEveryMethod(theEnv, [fp](DEFMETHOD *meth)
        {
         for (int j = 0; j < meth->restrictionCount; j++)
           {
            for (unsigned k = 0; k < meth->restrictions[j].tcnt; k++)
              {
               struct constructHeader *theClass = (struct constructHeader *) meth->restrictions[j].types[k];
               // A class is stored by its save number, with -1 standing for a null pointer.
               BsaveInteger32(fp, (theClass == nullptr) ? -1L : theClass->bsaveID);
              }
           }
        });

      // This must come last: the totals of the save were needed for the section size above. The
      // order repeats that of BsaveGenericsFind.
      for (long *count : { &data->ModuleTotal, &data->GenericTotal, &data->MethodTotal, &data->RestrictionTotal,
                           &data->TypeTotal })
        { RestoreBloadCount(theEnv, count); }
     }

   // Reads the five counts and allocates the arrays; the records themselves are read later by
   // BloadGenerics.
   intBool BloadStorageGenerics(void *theEnv)
     {
      struct defgenericBinaryData *data = DefgenericBinaryData(theEnv);
      long size;
      long counts[5];
      if (! BloadSectionSize(theEnv, &size)) return FALSE;
      // An empty section is valid and allocates nothing.
      if (size == 0) return TRUE;
      if (size != 20) return FALSE;
      for (long &count : counts) { if (! BloadReadLong(theEnv, &count)) return FALSE; }
      // Generic functions need a module item to belong to, so an image with generics but no
      // modules is refused.
      if ((counts[0] == 0) && (counts[1] != 0)) return FALSE;

      if (! BloadAllocateArray(theEnv, counts[0], BSAVE_MODULE_ITEM_HEADER_SIZE, &data->ModuleArray)) return FALSE;
      // Each total is set only after its array has been allocated. If a later allocation fails,
      // the totals therefore describe just the arrays that exist, which is what the deallocation
      // goes by.
      data->ModuleTotal = counts[0];
      if (! BloadAllocateArray(theEnv, counts[1], BSAVE_GENERIC_SIZE, &data->LoadedDefgenerics)) return FALSE;
      data->GenericTotal = counts[1];
      if (! BloadAllocateArray(theEnv, counts[2], BSAVE_METHOD_SIZE, &data->MethodArray)) return FALSE;
      data->MethodTotal = counts[2];
      if (! BloadAllocateArray(theEnv, counts[3], BSAVE_RESTRICTION_SIZE, &data->RestrictionArray)) return FALSE;
      data->RestrictionTotal = counts[3];
      if (! BloadAllocateArray(theEnv, counts[4], BSAVE_TYPE_SIZE, &data->TypeArray)) return FALSE;
      data->TypeTotal = counts[4];
      return TRUE;
     }

   /* count consecutive records from the one at index of an array of total:
      none for -1 with a count of 0. */
   template <typename Record>
   intBool LoadedRun(Record *array, long total, long index, long count, Record **first)
     {
      // An index of -1 and a count of 0 must occur together, as RunningIndex writes them; one
      // without the other is refused.
      if ((count < 0) || ((index == -1) != (count == 0))) return FALSE;
      // With a total of 10 and an index of 8, a count of 2 fits and a count of 3 does not.
      // Subtracting from total, instead of adding index and count, keeps large values from
      // overflowing.
      if ((index != -1) && ((index < 0) || (count > total - index))) return FALSE;
      return BloadElement(array, total, index, first);
     }

   intBool UpdateGenericModule(void *theEnv, const unsigned char *record, long index)
     {
      struct defgenericBinaryData *data = DefgenericBinaryData(theEnv);
      return UpdateLoadedModuleItem(theEnv, record, index, data->ModuleArray, data->LoadedDefgenerics,
                                    data->GenericTotal);
     }

   // Rebuilds one generic function in place. The method array is already allocated, so the pointer
   // to its first method can be set although the method records are read later.
   intBool UpdateGeneric(void *theEnv, const unsigned char *record, long index)
     {
      struct defgenericBinaryData *data = DefgenericBinaryData(theEnv);
      DEFGENERIC *gfunc = &data->LoadedDefgenerics[index];
      if (! UpdateLoadedConstructHeader(theEnv, record, index, data->ModuleArray, data->ModuleTotal,
                                        data->LoadedDefgenerics, data->GenericTotal))
        { return FALSE; }
      gfunc->busy = 0;
      // The watch state is not part of the record; it comes from the setting in force at load
      // time.
      gfunc->trace = DefgenericData(theEnv)->WatchGenericFunctions;
      gfunc->new_index = 0;
      long count = BloadInteger32(record + 16);
      gfunc->mcnt = (unsigned) count;
      return LoadedRun(data->MethodArray, data->MethodTotal, BloadInteger32(record + 12), count, &gfunc->methods);
     }

   /* The frame of a method's body, or with no locals of its queries: the
      arguments of the call, of which the method has at least
      minRestrictions. */
   struct procFrameShape MethodFrame(const DEFMETHOD *meth, int localCount)
     { return { meth->minRestrictions, meth->maxRestrictions == -1, localCount, false, false }; }

   /* The queries are read after the methods that own them: each may refer
      to any parameter of its method, as the arguments are all on the frame
      while a call tests them, and binds nothing. */
   intBool QueriesFit(void *theEnv)
     {
      struct defgenericBinaryData *data = DefgenericBinaryData(theEnv);
      for (long i = 0; i < data->MethodTotal; i++)
        {
         const DEFMETHOD *meth = &data->MethodArray[i];
         for (int j = 0; j < meth->restrictionCount; j++)
           {
            // The frame is given no locals, unlike the frame used for a method's body.
            if (! ProcReferencesFit(meth->restrictions[j].query, MethodFrame(meth, 0))) return FALSE;
           }
        }
      return TRUE;
     }

   /* A method with count parameters takes count arguments, or count - 1 and
      more when its last parameter is a wildcard. */
   intBool UpdateMethod(void *theEnv, const unsigned char *record, long index)
     {
      struct defgenericBinaryData *data = DefgenericBinaryData(theEnv);
      DEFMETHOD *meth = &data->MethodArray[index];
      long count = BloadInteger32(record + 4);
      long minimum = BloadInteger32(record + 8);
      long maximum = BloadInteger32(record + 12);
      long locals = BloadInteger32(record + 16);
      long system = BloadInteger32(record + 20);
      intBool wildcard = (maximum == -1);
      // With two plain parameters, count, minimum and maximum are all 2. With three of which the
      // last is a wildcard, count is 3, minimum 2 and maximum -1. Other combinations are refused
      // before anything is stored in the method.
      if ((locals < 0) || ((system != 0) && (system != 1)) || (wildcard ? (count < 1) : (count < 0)) ||
          (minimum != (wildcard ? count - 1 : count)) || (! wildcard && (maximum != count)))
        { return FALSE; }

      meth->index = (unsigned) BloadInteger32(record);
      meth->busy = 0;
      meth->restrictionCount = (int) count;
      meth->minRestrictions = (int) minimum;
      meth->maxRestrictions = (int) maximum;
      meth->localVarCount = (int) locals;
      meth->system = (unsigned) system;
      meth->trace = DefgenericData(theEnv)->WatchMethods ? 1 : 0;
      // No source text is stored in the record, so a loaded method has none.
      meth->ppForm = nullptr;
      meth->usrData = nullptr;
      // The order matters: the body must be loaded before its references can be checked, and
      // MethodFrame reads the argument limits stored above. The queries cannot be checked yet, as
      // the restriction records follow the method records.
      return LoadedRun(data->RestrictionArray, data->RestrictionTotal, BloadInteger32(record + 24), count,
                       &meth->restrictions) &&
             BloadExpression(theEnv, BloadInteger32(record + 28), &meth->actions) &&
             ProcReferencesFit(meth->actions, MethodFrame(meth, meth->localVarCount));
     }

   // Sets the type run and the query of one restriction. The query is only loaded here; QueriesFit
   // checks it once all records have been read.
   intBool UpdateRestriction(void *theEnv, const unsigned char *record, long index)
     {
      struct defgenericBinaryData *data = DefgenericBinaryData(theEnv);
      RESTRICTION *rptr = &data->RestrictionArray[index];
      long count = BloadInteger32(record + 8);
      rptr->tcnt = (unsigned) count;
      return LoadedRun(data->TypeArray, data->TypeTotal, BloadInteger32(record), count, &rptr->types) &&
             BloadExpression(theEnv, BloadInteger32(record + 4), &rptr->query);
     }

   // Turns the stored class index into a class pointer in the shared type array; the restrictions
   // already point into that array, so they see the value without further work.
   intBool UpdateType(void *theEnv, const unsigned char *record, long index)
     {
      void *theClass;
      if (! BloadReference(theEnv, DEFCLASS_PTR, BloadInteger32(record), &theClass)) return FALSE;
      DefgenericBinaryData(theEnv)->TypeArray[index] = (struct defclass *) theClass;
      return TRUE;
     }

   // Needs the totals and arrays from BloadStorageGenerics. The size in the file must equal the
   // size those totals imply before any record is read. The calls follow the writing order, and
   // the first failure stops the chain.
   intBool BloadGenerics(void *theEnv)
     {
      struct defgenericBinaryData *data = DefgenericBinaryData(theEnv);
      long size;
      return BloadSectionSize(theEnv, &size) && (size == DataSize(data)) &&
             BloadandRefresh(theEnv, data->ModuleTotal, BSAVE_MODULE_ITEM_HEADER_SIZE, UpdateGenericModule) &&
             BloadandRefresh(theEnv, data->GenericTotal, BSAVE_GENERIC_SIZE, UpdateGeneric) &&
             BloadandRefresh(theEnv, data->MethodTotal, BSAVE_METHOD_SIZE, UpdateMethod) &&
             BloadandRefresh(theEnv, data->RestrictionTotal, BSAVE_RESTRICTION_SIZE, UpdateRestriction) &&
             BloadandRefresh(theEnv, data->TypeTotal, BSAVE_TYPE_SIZE, UpdateType) &&
             QueriesFit(theEnv);
     }

   // Serves both as the cleanup of the environment data and as the last step of clearing a loaded
   // image.
   void DeallocateDefgenericBinaryData(void *theEnv)
     {
      struct defgenericBinaryData *data = DefgenericBinaryData(theEnv);
      BloadFreeArray(theEnv, data->ModuleArray, data->ModuleTotal);
      BloadFreeArray(theEnv, data->LoadedDefgenerics, data->GenericTotal);
      BloadFreeArray(theEnv, data->MethodArray, data->MethodTotal);
      BloadFreeArray(theEnv, data->RestrictionArray, data->RestrictionTotal);
      BloadFreeArray(theEnv, data->TypeArray, data->TypeTotal);
     }

   void ClearBloadGenerics(void *theEnv)
     {
      struct defgenericBinaryData *data = DefgenericBinaryData(theEnv);
      // The headers lie inside the LoadedDefgenerics array, so they must be unmarked before the
      // arrays are freed.
      for (long i = 0; i < data->GenericTotal; i++)
        { UnmarkConstructHeader(theEnv, &data->LoadedDefgenerics[i].header); }
      DeallocateDefgenericBinaryData(theEnv);
     }

   // Resolves the index stored for a generic function call in an expression to the loaded generic
   // function.
   intBool GenericReference(void *theEnv, long index, void **value)
     {
      struct defgenericBinaryData *data = DefgenericBinaryData(theEnv);
      return BloadElement(data->LoadedDefgenerics, data->GenericTotal, index, (DEFGENERIC **) value);
     }
  }

void SetupGenericsBload(void *theEnv)
  {
   // The data is allocated first, since the functions registered below work on it. They are passed
   // by position: find, expressions, storage and records for saving, then storage, records and
   // clear for loading.
   AllocateEnvironmentData(theEnv, GENRCBIN_DATA, sizeof(struct defgenericBinaryData),
                           DeallocateDefgenericBinaryData);
   AddBinaryItem(theEnv, "generic functions", 0, BsaveGenericsFind, BsaveGenericsExpressions,
                 BsaveStorageGenerics, BsaveGenerics, BloadStorageGenerics, BloadGenerics, ClearBloadGenerics);
   SetBloadReferenceType(theEnv, GCALL, GenericReference);
  }

// Gives the loaded module item for an index, looked up in the module array of the current image.
void *BloadDefgenericModuleReference(void *theEnv, int theIndex)
  {
   struct defgenericBinaryData *data = DefgenericBinaryData(theEnv);
   return BloadModuleItemReference(data->ModuleArray, data->ModuleTotal, theIndex);
  }
