/*
 * Writes the modules and their port items into a binary image as fixed-size records, and on load
 * rebuilds them as two arrays whose stored indices become pointers. Saving runs from BsaveFind,
 * which numbers and counts, through BsaveStorage to BsaveBinaryItem, and all walk the module list
 * in the same order. Loading needs BloadStorage to allocate the arrays before BloadBinaryItem
 * fills them, and ClearBload later undoes both. Saving and loading share the two counts in
 * DefmoduleData, so a save sets the loaded values aside and puts them back at its end.
 */
#include "modulbin.h"

#include "bload.h"
#include "bsave.h"
#include "memalloc.h"
#include "moduldef.h"
#include "symblbin.h"

namespace
  {
   // Five 32-bit integers, which UpdateDefmodule reads at offsets 0, 4, 8, 12 and 16; a field
   // added to the record must change this size too.
   const std::size_t BSAVE_DEFMODULE_SIZE = 20;
   // Four 32-bit integers, read by UpdatePortItem at offsets 0, 4, 8 and 12.
   const std::size_t BSAVE_PORT_ITEM_SIZE = 16;

   // Used both to allocate and to release a module's itemsArray, so the number of registered kinds
   // has to stay the same from load to release.
   std::size_t ItemsArrayBytes(void *theEnv)
     { return sizeof(struct defmoduleItemHeader *) * (std::size_t) GetNumberOfModuleItems(theEnv); }

   long PortListLength(struct portItem *thePort)
     {
      long length = 0;
      for (; thePort != nullptr; thePort = thePort->next) length++;
      return length;
     }

   // Marks the symbols the port records refer to, so that they have an index by the time
   // BsavePortItems asks for one. Any of the three may be null, which is why each is tested on its
   // own.
   void MarkPortItemsNeeded(struct portItem *thePort)
     {
      for (; thePort != nullptr; thePort = thePort->next)
        {
         if (thePort->moduleName != nullptr) thePort->moduleName->neededSymbol = TRUE;
         if (thePort->constructType != nullptr) thePort->constructType->neededSymbol = TRUE;
         if (thePort->constructName != nullptr) thePort->constructName->neededSymbol = TRUE;
        }
     }

   /* The modules, numbered by their place in the list, with their port
      items. */
   void BsaveFind(void *theEnv)
     {
      // While an image is loaded these counts give the lengths of its arrays. They are saved
      // before being zeroed, and BsaveBinaryItem restores them in the same order.
      struct defmoduleData *data = DefmoduleData(theEnv);
      SaveBloadCount(theEnv, data->LoadedModuleCount);
      SaveBloadCount(theEnv, data->LoadedPortItemCount);
      data->LoadedModuleCount = 0;
      data->LoadedPortItemCount = 0;

      for (struct defmodule *theModule = EnvGetNextDefmodule(theEnv, nullptr);
           theModule != nullptr;
           theModule = EnvGetNextDefmodule(theEnv, theModule))
        {
         // The first module gets 0, and the increment leaves the count equal to the number of
         // modules once the walk ends.
         theModule->bsaveID = data->LoadedModuleCount++;
         theModule->name->neededSymbol = TRUE;
         MarkPortItemsNeeded(theModule->importList);
         MarkPortItemsNeeded(theModule->exportList);
         data->LoadedPortItemCount += PortListLength(theModule->importList) +
                                      PortListLength(theModule->exportList);
        }
     }

   void BsaveStorage(void *theEnv, FILE *fp)
     {
      struct defmoduleData *data = DefmoduleData(theEnv);
      // Size in bytes of what follows, two 32-bit counts; BloadStorage rejects any other value.
      BsaveInteger32(fp, 8);
      BsaveInteger32(fp, data->LoadedModuleCount);
      BsaveInteger32(fp, data->LoadedPortItemCount);
     }

   /* The index of a list's first port item, or -1; advances the running
      port index past the list. */
   long PortListIndex(struct portItem *thePort, long *portIndex)
     {
      if (thePort == nullptr) return -1;
      // With two imports and three exports in the first module, the calls return 0 and 2 and leave
      // the running index at 5, where the second module's lists begin.
      long first = *portIndex;
      *portIndex += PortListLength(thePort);
      return first;
     }

   void BsavePortItems(FILE *fp, struct portItem *thePort, long *portIndex)
     {
      // The index is advanced before the record is written, so it already names the following item
      // when the link is stored. A two-item list starting at index 3 writes 4, then -1, and leaves
      // 5 for the next list.
      for (; thePort != nullptr; thePort = thePort->next)
        {
         (*portIndex)++;
         BsaveInteger32(fp, BsaveAtomIndex(thePort->moduleName));
         BsaveInteger32(fp, BsaveAtomIndex(thePort->constructType));
         BsaveInteger32(fp, BsaveAtomIndex(thePort->constructName));
         BsaveInteger32(fp, (thePort->next == nullptr) ? -1 : *portIndex);
        }
     }

   void BsaveBinaryItem(void *theEnv, FILE *fp)
     {
      struct defmoduleData *data = DefmoduleData(theEnv);
      // Section length that BloadBinaryItem recomputes and compares: two modules and three port
      // items give 40 + 48 = 88 bytes.
      BsaveInteger32(fp, (long) BSAVE_DEFMODULE_SIZE * data->LoadedModuleCount +
                    (long) BSAVE_PORT_ITEM_SIZE * data->LoadedPortItemCount);

      // This pass writes no port items; it works out where each list will start from the list
      // lengths alone.
      long portIndex = 0;
      for (struct defmodule *theModule = EnvGetNextDefmodule(theEnv, nullptr);
           theModule != nullptr;
           theModule = EnvGetNextDefmodule(theEnv, theModule))
        {
         BsaveInteger32(fp, BsaveAtomIndex(theModule->name));
         BsaveInteger32(fp, PortListIndex(theModule->importList, &portIndex));
         BsaveInteger32(fp, PortListIndex(theModule->exportList, &portIndex));
         // Modules are numbered by list position, so the successor's index is this one plus one.
         BsaveInteger32(fp, (theModule->next == nullptr) ? -1 : theModule->bsaveID + 1);
         BsaveInteger32(fp, theModule->bsaveID);
        }

      // The port records start again from 0 and must follow the same order as above, imports
      // before exports within each module, or the first-item indices in the module records would
      // point at the wrong items.
      portIndex = 0;
      for (struct defmodule *theModule = EnvGetNextDefmodule(theEnv, nullptr);
           theModule != nullptr;
           theModule = EnvGetNextDefmodule(theEnv, theModule))
        {
         BsavePortItems(fp, theModule->importList, &portIndex);
         BsavePortItems(fp, theModule->exportList, &portIndex);
        }

      // Must come after the last use of the counts, since from here they describe the loaded image
      // again and not the modules just saved.
      RestoreBloadCount(theEnv, &data->LoadedModuleCount);
      RestoreBloadCount(theEnv, &data->LoadedPortItemCount);
     }

   /* The flag of a loaded module's list of a kind that the load made
      itself. */
   unsigned char &OwnItemFlag(void *theEnv, long moduleIndex, struct moduleItem *theItem)
     {
      struct defmoduleData *data = DefmoduleData(theEnv);
      // One row for each module and one column for each kind: with 12 kinds, module 2 and kind 5
      // share the flag at 2 * 12 + 5 = 29.
      return data->LoadedOwnItems[moduleIndex * GetNumberOfModuleItems(theEnv) + theItem->moduleIndex];
     }

   std::size_t OwnItemFlagsBytes(void *theEnv, long moduleCount)
     { return (std::size_t) moduleCount * (std::size_t) GetNumberOfModuleItems(theEnv); }

   /* An image holds at least one module. */
   intBool BloadStorage(void *theEnv)
     {
      struct defmoduleData *data = DefmoduleData(theEnv);
      long size, moduleCount, portCount;
      // The tests run left to right and stop at the first failure, so the counts are read only
      // after the section size is accepted, and the module array is allocated only for a count of
      // at least 1.
      if (! BloadSectionSize(theEnv, &size) || (size != 8) ||
          ! BloadReadLong(theEnv, &moduleCount) || ! BloadReadLong(theEnv, &portCount) ||
          (moduleCount < 1) ||
          ! BloadAllocateArray(theEnv, moduleCount, BSAVE_DEFMODULE_SIZE, &data->LoadedModules))
        { return FALSE; }
      // Stored once the array exists, because the release loops index LoadedModules up to this
      // count.
      data->LoadedModuleCount = moduleCount;
      // LoadedModuleItem sets flags but nothing here resets them, so the block has to start out as
      // zeros.
      data->LoadedOwnItems = (unsigned char *) gm1(theEnv, OwnItemFlagsBytes(theEnv, moduleCount));
      if (! BloadAllocateArray(theEnv, portCount, BSAVE_PORT_ITEM_SIZE, &data->LoadedPortItems))
        { return FALSE; }
      data->LoadedPortItemCount = portCount;
      return TRUE;
     }

   /* The kind's list in a loaded module: its loaded module item, or, for a
      kind the image does not hold, an empty list of the module's own. */
   struct defmoduleItemHeader *LoadedModuleItem(void *theEnv, struct moduleItem *theItem,
                                                struct defmodule *theModule, long index)
     {
      void *fromImage = nullptr;
      if (theItem->bloadModuleReference != nullptr)
        { fromImage = (*theItem->bloadModuleReference)(theEnv, (int) index); }
      if (fromImage != nullptr) return (struct defmoduleItemHeader *) fromImage;
      // A kind that cannot allocate a list leaves a null slot, and its flag stays unset.
      if (theItem->allocateFunction == nullptr) return nullptr;

      // Tells ReleaseOwnModuleItems that this list is not part of the kind's loaded array and has
      // to be freed separately.
      OwnItemFlag(theEnv, index, theItem) = TRUE;
      return NewModuleItemHeader(theEnv, theModule, theItem);
     }

   intBool UpdateDefmodule(void *theEnv, const unsigned char *record, long index)
     {
      struct defmoduleData *data = DefmoduleData(theEnv);
      struct defmodule *theModule = &data->LoadedModules[index];

      struct symbolHashNode *name;
      struct portItem *importList;
      struct portItem *exportList;
      struct defmodule *next;
      // Every reference is resolved into a local before the element is touched, so a bad record
      // returns FALSE without leaving a half-filled module or an extra symbol count. The last test
      // requires the stored index to match the record's position in the image.
      if (! BloadSymbol(theEnv, BloadInteger32(record), &name) ||
          ! BloadElement(data->LoadedPortItems, data->LoadedPortItemCount, BloadInteger32(record + 4), &importList) ||
          ! BloadElement(data->LoadedPortItems, data->LoadedPortItemCount, BloadInteger32(record + 8), &exportList) ||
          ! BloadNextElement(data->LoadedModules, data->LoadedModuleCount, index, BloadInteger32(record + 12), &next) ||
          (BloadInteger32(record + 16) != index))
        { return FALSE; }

      theModule->name = name;
      // The module's own hold on its name, given back in ClearBload.
      IncrementSymbolCount(name);
      theModule->ppForm = nullptr;
      theModule->importList = importList;
      theModule->exportList = exportList;
      theModule->visitedFlag = FALSE;
      theModule->bsaveID = index;
      theModule->usrData = nullptr;
      theModule->next = next;

      // One slot for each kind, placed by the kind's moduleIndex and not by its position in the
      // list of kinds.
      theModule->itemsArray = (struct defmoduleItemHeader **) gm2(theEnv, ItemsArrayBytes(theEnv));
      for (struct moduleItem *theItem = GetListOfModuleItems(theEnv); theItem != nullptr; theItem = theItem->next)
        { theModule->itemsArray[theItem->moduleIndex] = LoadedModuleItem(theEnv, theItem, theModule, index); }
      return TRUE;
     }

   intBool UpdatePortItem(void *theEnv, const unsigned char *record, long index)
     {
      struct defmoduleData *data = DefmoduleData(theEnv);
      struct portItem *thePort = &data->LoadedPortItems[index];

      struct symbolHashNode *moduleName, *constructType, *constructName;
      struct portItem *next;
      // As in UpdateDefmodule, all fields are checked before any is stored or counted. The three
      // symbols may be absent, so their counts are raised only when they are present.
      if (! BloadOptionalSymbol(theEnv, BloadInteger32(record), &moduleName) ||
          ! BloadOptionalSymbol(theEnv, BloadInteger32(record + 4), &constructType) ||
          ! BloadOptionalSymbol(theEnv, BloadInteger32(record + 8), &constructName) ||
          ! BloadNextElement(data->LoadedPortItems, data->LoadedPortItemCount, index, BloadInteger32(record + 12), &next))
        { return FALSE; }

      thePort->moduleName = moduleName;
      thePort->constructType = constructType;
      thePort->constructName = constructName;
      if (moduleName != nullptr) IncrementSymbolCount(moduleName);
      if (constructType != nullptr) IncrementSymbolCount(constructType);
      if (constructName != nullptr) IncrementSymbolCount(constructName);
      thePort->next = next;
      return TRUE;
     }

   intBool BloadBinaryItem(void *theEnv)
     {
      struct defmoduleData *data = DefmoduleData(theEnv);
      long size;
      // Module records come first in the section, so they must be refreshed first. They may
      // already point into LoadedPortItems, because that array was allocated in BloadStorage and
      // only its contents are filled by the second pass.
      if (! BloadSectionSize(theEnv, &size) ||
          (size != (long) BSAVE_DEFMODULE_SIZE * data->LoadedModuleCount +
                   (long) BSAVE_PORT_ITEM_SIZE * data->LoadedPortItemCount) ||
          ! BloadandRefresh(theEnv, data->LoadedModuleCount, BSAVE_DEFMODULE_SIZE, UpdateDefmodule) ||
          ! BloadandRefresh(theEnv, data->LoadedPortItemCount, BSAVE_PORT_ITEM_SIZE, UpdatePortItem))
        { return FALSE; }

      // Element 0 was the first module when saved, so the array's address serves as the list head.
      // The current module is looked up afterwards, from the list just installed.
      SetListOfDefmodules(theEnv, data->LoadedModules);
      SetNumberOfDefmodules(theEnv, data->LoadedModuleCount);
      EnvSetCurrentModule(theEnv, EnvGetNextDefmodule(theEnv, nullptr));
      return TRUE;
     }

   // Gives back exactly the counts UpdatePortItem took, with the same null tests.
   void ReleasePortItemSymbols(void *theEnv, struct portItem *thePort)
     {
      if (thePort->moduleName != nullptr) DecrementSymbolCount(theEnv, thePort->moduleName);
      if (thePort->constructType != nullptr) DecrementSymbolCount(theEnv, thePort->constructType);
      if (thePort->constructName != nullptr) DecrementSymbolCount(theEnv, thePort->constructName);
     }

   /* Lists the load made for kinds the image did not hold go with their
      constructs, through the kind's own free operation. */
   void ReleaseOwnModuleItems(void *theEnv, struct defmodule *theModule, long index)
     {
      for (struct moduleItem *theItem = GetListOfModuleItems(theEnv); theItem != nullptr; theItem = theItem->next)
        {
         // Unflagged lists came from the image or are null, so they are skipped here. The
         // itemsArray that holds the pointers is left for FreeLoadedModules.
         if (! OwnItemFlag(theEnv, index, theItem)) continue;
         if (theItem->freeFunction != nullptr)
           { (*theItem->freeFunction)(theEnv, theModule->itemsArray[theItem->moduleIndex]); }
        }
     }

   // Releases memory alone: symbol counts and the lists flagged as the load's own must be dealt
   // with beforehand if they matter to the caller. Each itemsArray is reached through its module,
   // so these go before the module array itself.
   void FreeLoadedModules(void *theEnv)
     {
      struct defmoduleData *data = DefmoduleData(theEnv);
      for (long i = 0; i < data->LoadedModuleCount; i++)
        {
         struct defmodule *theModule = &data->LoadedModules[i];
         if (theModule->itemsArray != nullptr) rm(theEnv, theModule->itemsArray, ItemsArrayBytes(theEnv));
        }
      // The byte size is computed from LoadedModuleCount, as at allocation, so this has to happen
      // while the count still holds.
      if (data->LoadedOwnItems != nullptr)
        { rm(theEnv, data->LoadedOwnItems, OwnItemFlagsBytes(theEnv, data->LoadedModuleCount)); }
      data->LoadedOwnItems = nullptr;
      BloadFreeArray(theEnv, data->LoadedModules, data->LoadedModuleCount);
      BloadFreeArray(theEnv, data->LoadedPortItems, data->LoadedPortItemCount);
     }

   void ClearBload(void *theEnv)
     {
      struct defmoduleData *data = DefmoduleData(theEnv);
      // Symbols and own lists are released first because they are reached through the arrays that
      // FreeLoadedModules is about to free.
      for (long i = 0; i < data->LoadedModuleCount; i++)
        {
         struct defmodule *theModule = &data->LoadedModules[i];
         if (theModule->name != nullptr) DecrementSymbolCount(theEnv, theModule->name);
         if (theModule->itemsArray != nullptr) ReleaseOwnModuleItems(theEnv, theModule, i);
        }
      for (long i = 0; i < data->LoadedPortItemCount; i++)
        { ReleasePortItemSymbols(theEnv, &data->LoadedPortItems[i]); }
      FreeLoadedModules(theEnv);

      // The list head and current module still point into the freed array, so both are cleared
      // before a new MAIN is created.
      SetListOfDefmodules(theEnv, nullptr);
      data->CurrentModule = nullptr;
      CreateMainModule(theEnv);
      data->MainRedefinable = TRUE;
     }
  }

void DefmoduleBinarySetup(void *theEnv)
  {
   // The modules in memory are removed before a load; if the load is aborted, CreateMainModule
   // supplies a MAIN again, so the environment is not left without a module.
   AddBeforeBloadFunction(theEnv, "defmodule", RemoveAllDefmodules, 2000);
   AddAbortBloadFunction(theEnv, "defmodule", CreateMainModule, 0);
   AddBinaryItem(theEnv, "defmodule", 0, BsaveFind, nullptr, BsaveStorage, BsaveBinaryItem,
                 BloadStorage, BloadBinaryItem, ClearBload);
  }

// Unlike ClearBload, this drops no symbol counts, frees no lists the load made for itself and
// creates no new MAIN; it just frees the arrays and empties the module list.
void DeallocateBloadedDefmodules(void *theEnv)
  {
   FreeLoadedModules(theEnv);
   SetListOfDefmodules(theEnv, nullptr);
  }
