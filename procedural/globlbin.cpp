/*
 * Saves defglobals to a binary image and rebuilds them from one. A save marks and counts the
 * constructs first, because the sizes written afterwards come from those counts. A load goes the
 * opposite way: the stored counts size two arrays, whose elements are then filled from fixed-size
 * records. Counts and arrays sit in one environment data block that both directions share.
 * Clearing an image releases headers and values before the arrays that hold them.
 */
#include "globlbin.h"

#include "bload.h"
#include "bsave.h"
#include "cstrcbin.h"
#include "cstrccom.h"
#include "exprnbin.h"
#include "globlbsc.h"
#include "memalloc.h"
#include "multifld.h"
#include "prccode.h"

namespace
  {
   // The 4-byte expression index that UpdateDefglobal reads starts at offset 12, and 12 + 4 gives
   // 16; a change to the record must reach both places.
   const std::size_t BSAVE_DEFGLOBAL_SIZE = 16;

   int ModuleIndex(void *theEnv)
     { return DefglobalData(theEnv)->DefglobalModuleIndex; }

   void BsaveFind(void *theEnv)
     {
      struct defglobalBinaryData *data = DefglobalBinaryData(theEnv);
      // The counts may still describe a loaded image, so they are saved before the marking below
      // overwrites them.
      SaveBloadCount(theEnv, data->NumberOfDefglobalModules);
      SaveBloadCount(theEnv, data->NumberOfDefglobals);
      MarkConstructsForBsave(theEnv, ModuleIndex(theEnv), &data->NumberOfDefglobalModules,
                             &data->NumberOfDefglobals, nullptr);
     }

   void BsaveStorage(void *theEnv, FILE *fp)
     {
      struct defglobalBinaryData *data = DefglobalBinaryData(theEnv);
      // Length in bytes of what follows: two counts of 4 bytes each, 2 * 4 = 8.
      BsaveInteger32(fp, 8);
      BsaveInteger32(fp, data->NumberOfDefglobals);
      BsaveInteger32(fp, data->NumberOfDefglobalModules);
     }

   // DoForAllConstructs calls this for a defglobal and hands the file through as an untyped
   // pointer. The current value is not written, only the index of the initial expression.
   void BsaveDefglobal(void *theEnv, struct constructHeader *theConstruct, void *vfp)
     {
      FILE *fp = (FILE *) vfp;
      struct defglobal *theGlobal = (struct defglobal *) theConstruct;
      BsaveConstructHeader(theEnv, fp, &theGlobal->header);
      BsaveInteger32(fp, HashedExpressionIndex(theEnv, theGlobal->initial));
     }

   void BsaveBinaryItem(void *theEnv, FILE *fp)
     {
      struct defglobalBinaryData *data = DefglobalBinaryData(theEnv);
      // The size precedes the data: 3 defglobals and 2 module items give 16 * 3 + 12 * 2 = 72
      // bytes.
      BsaveInteger32(fp, (long) BSAVE_DEFGLOBAL_SIZE * data->NumberOfDefglobals +
                    (long) BSAVE_MODULE_ITEM_HEADER_SIZE * data->NumberOfDefglobalModules);
      BsaveModuleItemHeaders(theEnv, fp, ModuleIndex(theEnv));
      DoForAllConstructs(theEnv, BsaveDefglobal, ModuleIndex(theEnv), FALSE, fp);
      RestoreBloadCount(theEnv, &data->NumberOfDefglobalModules);
      RestoreBloadCount(theEnv, &data->NumberOfDefglobals);
     }

   intBool BloadStorage(void *theEnv)
     {
      struct defglobalBinaryData *data = DefglobalBinaryData(theEnv);
      return BloadConstructStorage(theEnv, false, BSAVE_DEFGLOBAL_SIZE, data->ModuleArray,
                                   data->NumberOfDefglobalModules, data->LoadedDefglobals,
                                   data->NumberOfDefglobals);
     }

   intBool UpdateDefglobalModule(void *theEnv, const unsigned char *record, long index)
     {
      struct defglobalBinaryData *data = DefglobalBinaryData(theEnv);
      return UpdateLoadedModuleItem(theEnv, record, index, data->ModuleArray, data->LoadedDefglobals,
                                    data->NumberOfDefglobals);
     }

   // Rebuilds one defglobal and returns FALSE when its header, its expression or the references in
   // that expression do not fit. NoFrame stands for evaluation outside a procedure, where an
   // initial value has no parameters or local variables to read.
   intBool UpdateDefglobal(void *theEnv, const unsigned char *record, long index)
     {
      struct defglobalBinaryData *data = DefglobalBinaryData(theEnv);
      struct defglobal *theGlobal = &data->LoadedDefglobals[index];
      // Emptied before the first step that can fail, so a rejected record leaves no value that
      // cleanup would try to free.
      theGlobal->current.type = RVOID;
      theGlobal->current.value = nullptr;
      if (! UpdateLoadedConstructHeader(theEnv, record, index, data->ModuleArray, data->NumberOfDefglobalModules,
                                        data->LoadedDefglobals, data->NumberOfDefglobals))
        { return FALSE; }

      // The record holds no watch bit, so the flag follows the present state of the watch item.
      theGlobal->watch = WatchGlobals ? 1 : 0;
      theGlobal->inScope = 0;
      theGlobal->busyCount = 0;
      /* The value is evaluated by commands and resets alone. */
      return BloadExpression(theEnv, BloadInteger32(record + 12), &theGlobal->initial) &&
             ProcReferencesFit(theGlobal->initial, NoFrame());
     }

   intBool BloadBinaryItem(void *theEnv)
     {
      struct defglobalBinaryData *data = DefglobalBinaryData(theEnv);
      return BloadConstructData(theEnv, data->NumberOfDefglobalModules, data->NumberOfDefglobals,
                                BSAVE_DEFGLOBAL_SIZE, UpdateDefglobalModule, UpdateDefglobal);
     }

   /* A multifield value is the defglobal's own copy. */
   void ReturnOwnedMultifield(void *theEnv, struct defglobal *theGlobal)
     {
      if (theGlobal->current.type == MULTIFIELD)
        { ReturnMultifield(theEnv, (struct multifield *) theGlobal->current.value); }
      // Left empty so that a second call on the same defglobal frees nothing.
      theGlobal->current.type = RVOID;
      theGlobal->current.value = nullptr;
     }

   // The counts serve as the array sizes here, so they must be the ones the arrays were allocated
   // with.
   void FreeLoadedArrays(void *theEnv)
     {
      struct defglobalBinaryData *data = DefglobalBinaryData(theEnv);
      BloadFreeArray(theEnv, data->ModuleArray, data->NumberOfDefglobalModules);
      BloadFreeArray(theEnv, data->LoadedDefglobals, data->NumberOfDefglobals);
     }

   void ClearBload(void *theEnv)
     {
      struct defglobalBinaryData *data = DefglobalBinaryData(theEnv);
      for (long i = 0; i < data->NumberOfDefglobals; i++)
        {
         struct defglobal *theGlobal = &data->LoadedDefglobals[i];
         if (theGlobal->header.name == nullptr) continue;
         UnmarkConstructHeader(theEnv, &theGlobal->header);
         // Deinstalling comes first because it needs the multifield that the next call frees.
         ValueDeinstall(theEnv, &theGlobal->current);
         ReturnOwnedMultifield(theEnv, theGlobal);
        }
      FreeLoadedArrays(theEnv);
     }

   /* Environment teardown: the atoms go with their tables. */
   void DeallocateDefglobalBloadData(void *theEnv)
     {
      struct defglobalBinaryData *data = DefglobalBinaryData(theEnv);
      // No name test is needed, as no header is touched and a value that is not a multifield is
      // just emptied.
      for (long i = 0; i < data->NumberOfDefglobals; i++)
        { ReturnOwnedMultifield(theEnv, &data->LoadedDefglobals[i]); }
      FreeLoadedArrays(theEnv);
     }

   intBool DefglobalReference(void *theEnv, long index, void **value)
     {
      struct defglobalBinaryData *data = DefglobalBinaryData(theEnv);
      return BloadElement(data->LoadedDefglobals, data->NumberOfDefglobals, index,
                          (struct defglobal **) value);
     }
  }

void DefglobalBinarySetup(void *theEnv)
  {
   // The data block must exist before the binary item's functions run, since they reach the counts
   // and arrays through it.
   AllocateEnvironmentData(theEnv, GLOBLBIN_DATA, sizeof(struct defglobalBinaryData),
                           DeallocateDefglobalBloadData);
   AddAfterBloadFunction(theEnv, "defglobal", ResetDefglobals, 50);
   // The null entry means that the item writes no expressions of its own; BsaveDefglobal refers to
   // the shared ones by index.
   AddBinaryItem(theEnv, "defglobal", 0, BsaveFind, nullptr, BsaveStorage, BsaveBinaryItem,
                 BloadStorage, BloadBinaryItem, ClearBload);
   SetBloadReferenceType(theEnv, DEFGLOBAL_PTR, DefglobalReference);
  }

void *BloadDefglobalModuleReference(void *theEnv, int theIndex)
  {
   struct defglobalBinaryData *data = DefglobalBinaryData(theEnv);
   return BloadModuleItemReference(data->ModuleArray, data->NumberOfDefglobalModules, theIndex);
  }
