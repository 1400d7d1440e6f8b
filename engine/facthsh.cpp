#include "facthsh.h"

#include <cstdint>

#include "factmngr.h"
#include "lgcldpnd.h"
#include "memalloc.h"
#include "multifld.h"
#include "router.h"
#include "symbol.h"
#include "tmpltdef.h"

void InitializeFactHashTable(void *theEnv)
  {
   size_t tableSize = sizeof(struct factHashEntry *) * SIZE_FACT_HASH;
   struct factHashEntry **theTable = (struct factHashEntry **) gm2(theEnv, tableSize);
   if (theTable == nullptr) EnvExitRouter(theEnv, 1);
   for (unsigned i = 0; i < SIZE_FACT_HASH; i++) theTable[i] = nullptr;
   FactData(theEnv)->FactHashTable = theTable;
  }

void DestroyFactHashTable(void *theEnv)
  {
   struct factHashEntry **theTable = FactData(theEnv)->FactHashTable;
   if (theTable == nullptr) return;

   for (unsigned i = 0; i < SIZE_FACT_HASH; i++)
     {
      struct factHashEntry *entry = theTable[i];
      while (entry != nullptr)
        {
         struct factHashEntry *nextEntry = entry->next;
         rtn_struct(theEnv, factHashEntry, entry);
         entry = nextEntry;
        }
     }
   rm(theEnv, theTable, sizeof(struct factHashEntry *) * SIZE_FACT_HASH);
   FactData(theEnv)->FactHashTable = nullptr;
  }

/* Computed in unsigned 32 bits, so that the bucket is never negative. */
unsigned long HashFact(struct fact *theFact)
  {
   std::uint32_t count =
      (std::uint32_t) HashSymbol(ValueToString(theFact->whichDeftemplate->header.name), SIZE_FACT_HASH);
   count += (std::uint32_t) HashMultifield(&theFact->theProposition, SIZE_FACT_HASH);
   return (unsigned long) (count % SIZE_FACT_HASH);
  }

void AddHashedFact(void *theEnv, struct fact *theFact, unsigned long hashValue)
  {
   struct factHashEntry *newEntry = get_struct(theEnv, factHashEntry);
   struct factHashEntry **theTable = FactData(theEnv)->FactHashTable;
   newEntry->theFact = theFact;
   newEntry->next = theTable[hashValue];
   theTable[hashValue] = newEntry;
  }

intBool RemoveHashedFact(void *theEnv, struct fact *theFact)
  {
   struct factHashEntry **theTable = FactData(theEnv)->FactHashTable;
   unsigned long hashValue = HashFact(theFact);
   struct factHashEntry *lastEntry = nullptr;

   for (struct factHashEntry *entry = theTable[hashValue]; entry != nullptr; entry = entry->next)
     {
      if (entry->theFact == theFact)
        {
         if (lastEntry == nullptr) theTable[hashValue] = entry->next;
         else lastEntry->next = entry->next;
         rtn_struct(theEnv, factHashEntry, entry);
         return TRUE;
        }
      lastEntry = entry;
     }
   return FALSE;
  }

long HandleFactDuplication(void *theEnv, void *vTheFact)
  {
   struct fact *theFact = (struct fact *) vTheFact;
   unsigned long hashValue = HashFact(theFact);

   if (FactData(theEnv)->FactDuplication) return (long) hashValue;

   for (struct factHashEntry *entry = FactData(theEnv)->FactHashTable[hashValue];
        entry != nullptr;
        entry = entry->next)
     {
      struct fact *existing = entry->theFact;
      if ((existing->whichDeftemplate == theFact->whichDeftemplate) &&
          MultifieldsEqual(&existing->theProposition, &theFact->theProposition))
        {
         ReturnFact(theEnv, theFact);
         AddLogicalDependencies(theEnv, &existing->factHeader, TRUE);
         return -1;
        }
     }
   return (long) hashValue;
  }

intBool EnvGetFactDuplication(void *theEnv)
  { return FactData(theEnv)->FactDuplication; }

intBool EnvSetFactDuplication(void *theEnv, int value)
  {
   int oldValue = FactData(theEnv)->FactDuplication;
   FactData(theEnv)->FactDuplication = value;
   return oldValue;
  }
