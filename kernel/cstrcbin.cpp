/*
 * Turns the links between constructs and their modules into indexes for a binary image, and back
 * into addresses on loading. When saving, MarkConstructsForBsave has to run first: it numbers the
 * constructs, and the writers then store those numbers, with -1 for no construct. When loading,
 * the update functions check each index against the arrays before making a pointer of it, and
 * refuse a record that does not fit. LoadedModuleListsSound then follows the finished links, which
 * can be judged only when all records are in place.
 */
#include "cstrcbin.h"

#include <algorithm>
#include <vector>

#include "bload.h"
#include "bsave.h"
#include "constrct.h"
#include "cstrccom.h"
#include "moduldef.h"
#include "symblbin.h"

namespace
  {
   /* Element index of an array of count records of size bytes, or none for
      -1; FALSE for any other index. */
   intBool SizedElement(void *array, std::size_t size, long count, long index, void **element)
     {
      if (index == -1)
        {
         *element = nullptr;
         return TRUE;
        }
      // With a count of 3 and a size of 40, index 2 gives the address 80 bytes into the array,
      // while index 3 is refused.
      if ((index < 0) || (index >= count) || (array == nullptr)) return FALSE;
      *element = (char *) array + (std::size_t) index * size;
      return TRUE;
     }

   long NextBsaveID(struct constructHeader *theConstruct)
     { return (theConstruct == nullptr) ? -1L : theConstruct->bsaveID; }
  }

void MarkConstructHeaderNeededItems(struct constructHeader *theConstruct, long theBsaveID)
  {
   theConstruct->name->neededSymbol = TRUE;
   theConstruct->bsaveID = theBsaveID;
  }

namespace
  {
   // Passed through the walk as its buffer: count is the next index to give out and, once the walk
   // ends, the number of constructs.
   struct constructMarking
     {
      long count;
      void (*markItems)(void *, struct constructHeader *);
     };

   void MarkConstructForBsave(void *theEnv, struct constructHeader *theConstruct, void *buffer)
     {
      struct constructMarking *marking = (struct constructMarking *) buffer;
      // The index is taken before the count is raised, so three constructs get 0, 1 and 2 and
      // count ends at 3. Numbering does not restart with a new module.
      MarkConstructHeaderNeededItems(theConstruct, marking->count++);
      if (marking->markItems != nullptr) (*marking->markItems)(theEnv, theConstruct);
     }
  }

void MarkConstructsForBsave(void *theEnv, int moduleItemIndex, long *moduleCount, long *constructCount,
                            void (*markItems)(void *, struct constructHeader *))
  {
   struct constructMarking marking = { 0, markItems };
   *moduleCount = DoForAllConstructs(theEnv, MarkConstructForBsave, moduleItemIndex, FALSE, &marking);
   *constructCount = marking.count;
  }

void BsaveModuleItemHeaders(void *theEnv, FILE *fp, int moduleItemIndex)
  {
   for (struct defmodule *theModule = EnvGetNextDefmodule(theEnv, nullptr);
        theModule != nullptr;
        theModule = EnvGetNextDefmodule(theEnv, theModule))
     { BsaveDefmoduleItemHeader(theEnv, fp, GetModuleItem(theEnv, theModule, moduleItemIndex)); }
  }

void BsaveConstructHeader(void *, FILE *fp, struct constructHeader *theConstruct)
  {
   BsaveInteger32(fp, BsaveAtomIndex(theConstruct->name));
   // The module's own index is written, yet loading uses it to pick a module item. The two agree
   // because the item headers are written one per module in module order.
   BsaveInteger32(fp, theConstruct->whichModule->theModule->bsaveID);
   BsaveInteger32(fp, NextBsaveID(theConstruct->next));
  }

void BsaveDefmoduleItemHeader(void *, FILE *fp, struct defmoduleItemHeader *theHeader)
  {
   BsaveInteger32(fp, theHeader->theModule->bsaveID);
   BsaveInteger32(fp, NextBsaveID(theHeader->firstItem));
   BsaveInteger32(fp, NextBsaveID(theHeader->lastItem));
  }

intBool UpdateConstructHeader(void *theEnv, const unsigned char *record,
                              struct constructHeader *theConstruct,
                              std::size_t itemModuleSize, void *itemModuleArray, long moduleCount,
                              std::size_t itemSize, void *itemArray, long itemCount, long index)
  {
   long nameIndex = BloadInteger32(record);
   long moduleIndex = BloadInteger32(record + 4);
   long nextIndex = BloadInteger32(record + 8);

   struct symbolHashNode *name;
   void *theModuleItem;
   void *next;
   // SizedElement accepts -1 as none, but a construct must have a module, so that value is refused
   // separately. The next index must be higher than this one: construct 4 may lead to 5, not to 4
   // or 3, so a list cannot loop.
   if (! BloadSymbol(theEnv, nameIndex, &name) || (moduleIndex == -1) ||
       ! SizedElement(itemModuleArray, itemModuleSize, moduleCount, moduleIndex, &theModuleItem) ||
       ((nextIndex != -1) && (nextIndex <= index)) ||
       ! SizedElement(itemArray, itemSize, itemCount, nextIndex, &next))
     { return FALSE; }

   // Nothing is stored until every check has passed, so a refused record leaves no symbol count
   // raised.
   theConstruct->name = name;
   IncrementSymbolCount(name);
   theConstruct->whichModule = (struct defmoduleItemHeader *) theModuleItem;
   theConstruct->next = (struct constructHeader *) next;
   theConstruct->ppForm = nullptr;
   theConstruct->bsaveID = 0L;
   theConstruct->usrData = nullptr;
   return TRUE;
  }

void UnmarkConstructHeader(void *theEnv, struct constructHeader *theConstruct)
  {
   // A construct without a name holds no symbol count and is skipped. Clearing the name afterwards
   // keeps a second call from lowering the count again.
   if (theConstruct->name != nullptr) DecrementSymbolCount(theEnv, theConstruct->name);
   theConstruct->name = nullptr;
  }

intBool UpdateDefmoduleItemHeader(void *theEnv, const unsigned char *record,
                                  struct defmoduleItemHeader *theHeader,
                                  std::size_t itemSize, void *itemArray, long itemCount, long index)
  {
   struct defmoduleData *data = DefmoduleData(theEnv);
   long moduleIndex = BloadInteger32(record);
   long firstIndex = BloadInteger32(record + 4);
   long lastIndex = BloadInteger32(record + 8);

   void *first;
   void *last;
   // An empty list has -1 for both ends; -1 for just one is refused. Since links lead to higher
   // indexes, last may equal first but not precede it: 2 and 5 pass, 5 and 2 do not.
   if ((moduleIndex != index) || (moduleIndex >= data->LoadedModuleCount) ||
       ((firstIndex == -1) != (lastIndex == -1)) || (lastIndex < firstIndex) ||
       ! SizedElement(itemArray, itemSize, itemCount, firstIndex, &first) ||
       ! SizedElement(itemArray, itemSize, itemCount, lastIndex, &last))
     { return FALSE; }

   theHeader->theModule = &data->LoadedModules[moduleIndex];
   theHeader->firstItem = (struct constructHeader *) first;
   theHeader->lastItem = (struct constructHeader *) last;
   ForgetModuleItemIndex(theEnv, theHeader);
   return TRUE;
  }

/* The name index and every walk of a module's constructs take the list
   from the module's item header as the constructs of that module, each
   known once by its name. */
intBool LoadedModuleListsSound(void *theEnv)
  {
   std::vector<struct symbolHashNode *> names;
   for (struct defmodule *theModule = EnvGetNextDefmodule(theEnv, nullptr);
        theModule != nullptr;
        theModule = EnvGetNextDefmodule(theEnv, theModule))
     {
      for (struct moduleItem *theItem = GetListOfModuleItems(theEnv); theItem != nullptr; theItem = theItem->next)
        {
         struct defmoduleItemHeader *theHeader = GetModuleItem(theEnv, theModule, theItem->moduleIndex);
         if (theHeader == nullptr) continue;
         // Names are collected per list, so the same name may occur in another module or for
         // another kind of construct.
         names.clear();
         struct constructHeader *last = nullptr;
         for (struct constructHeader *theConstruct = theHeader->firstItem;
              theConstruct != nullptr;
              theConstruct = theConstruct->next)
           {
            if (theConstruct->whichModule != theHeader) return FALSE;
            names.push_back(theConstruct->name);
            last = theConstruct;
           }
         // Sorting the name pointers brings equal ones together, so a single pass over neighbours
         // finds a duplicate.
         std::sort(names.begin(), names.end());
         // For an empty list last is still null and must match a null lastItem. A chain that stops
         // before or runs past the recorded last construct fails here.
         if ((last != theHeader->lastItem) || (std::adjacent_find(names.begin(), names.end()) != names.end()))
           { return FALSE; }
        }
     }
   return TRUE;
  }
