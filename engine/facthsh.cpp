#include "facthsh.h"

#include <cstdint>
#include <utility>

#include "factmngr.h"
#include "lgcldpnd.h"
#include "memalloc.h"
#include "multifld.h"
#include "router.h"
#include "symbol.h"
#include "tmpltdef.h"

namespace
  {
   /* The hash under which the index keeps a fact: its template and, field
      by field, the type and the value, nested multifields by their fields,
      so that facts that MultifieldsEqual holds for share it. An integer
      enters by its value: all but its low bits into the mixed part, and
      its sum with the fact's other integers gives the place in a run
      (ChainIndexRunHash). Facts asserted with a counter, (n 1) (n 2) (n 3)
      and on, so lie four to a cache line of the index. */
   struct factIndexHash
     {
      std::uint64_t mixed;
      std::uint64_t place;
     };

   void FieldsIndexHash(struct factIndexHash &h, const struct multifield *theSegment)
     {
      h.mixed = ChainIndexMix(h.mixed, (std::uint64_t) theSegment->multifieldLength);
      for (long i = 0; i < theSegment->multifieldLength; i++)
        {
         const struct field *theField = &theSegment->theFields[i];
         h.mixed = ChainIndexMix(h.mixed, theField->type);
         if (theField->type == MULTIFIELD)
           { FieldsIndexHash(h, (const struct multifield *) theField->value); }
         else if (theField->type == INTEGER)
           {
            std::uint64_t value = (std::uint64_t) (std::int64_t) ValueToLong(theField->value);
            h.mixed = ChainIndexMix(h.mixed, value >> CHAIN_INDEX_GROUP_BITS);
            h.place += value;
           }
         else
           { h.mixed = ChainIndexMix(h.mixed, (std::uint64_t) (std::uintptr_t) theField->value); }
        }
     }

   std::uint64_t FactIndexHash(const struct fact *theFact)
     {
      struct factIndexHash h = { (std::uint64_t) (std::uintptr_t) theFact->whichDeftemplate, 0 };
      FieldsIndexHash(h, &theFact->theProposition);
      return ChainIndexRunHash(h.mixed, h.place);
     }

   struct entryIndexHash
     {
      std::uint64_t operator()(const struct factHashEntry *entry) const
        { return FactIndexHash(entry->theFact); }
     };

   struct chainIndex<struct factHashEntry> *FactIndex(void *theEnv)
     {
      struct factData *data = FactData(theEnv);
      ChainIndexEnsure(theEnv, &data->FactIndex, data->FactHashTable, SIZE_FACT_HASH, CHAIN_INDEX_PUSHES,
                       entryIndexHash());
      return &data->FactIndex;
     }

   struct sameFact
     {
      struct fact *theFact;
      bool operator()(const struct factHashEntry *candidate) const
        {
         struct fact *existing = candidate->theFact;
         return (existing->whichDeftemplate == theFact->whichDeftemplate) &&
                MultifieldsEqual(&existing->theProposition, &theFact->theProposition);
        }
     };

   /* The asserted fact of the same template and values, given the new
      fact's index hash. */
   struct fact *FindFactOfIndexHash(void *theEnv, struct fact *theFact, std::uint64_t indexHash)
     {
      struct factHashEntry *entry = ChainIndexFindLast(FactIndex(theEnv), indexHash, sameFact { theFact });
      return (entry == nullptr) ? nullptr : entry->theFact;
     }
  }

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

   for (unsigned i = 0; i < SIZE_FACT_HASH; i++) ReturnStructChain(theEnv, theTable[i]);
   rm(theEnv, theTable, sizeof(struct factHashEntry *) * SIZE_FACT_HASH);
   FactData(theEnv)->FactHashTable = nullptr;
   ChainIndexDrop(theEnv, &FactData(theEnv)->FactIndex);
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
   struct factData *data = FactData(theEnv);
   bool checked = (data->CheckedFact == theFact);
   std::uint64_t indexHash = checked ? data->CheckedFactIndexHash : FactIndexHash(theFact);
   VORTE_ASSERT(indexHash == FactIndexHash(theFact));
   data->CheckedFact = nullptr;

   struct factHashEntry *newEntry = get_struct(theEnv, factHashEntry);
   newEntry->theFact = theFact;
   ChainIndexPush(theEnv, FactIndex(theEnv), data->FactHashTable, hashValue, newEntry, indexHash,
                  entryIndexHash(), checked ? &data->CheckedFactSpot : nullptr);
  }

intBool RemoveHashedFact(void *theEnv, struct fact *theFact)
  {
   struct chainIndex<struct factHashEntry> *index = FactIndex(theEnv);
   std::uint64_t hash = FactIndexHash(theFact);
   struct factHashEntry *entry =
     ChainIndexFind(index, hash, [theFact](const struct factHashEntry *candidate)
                                   { return candidate->theFact == theFact; });
   if (entry == nullptr) return FALSE;

   ChainIndexUnlink(theEnv, index, FactData(theEnv)->FactHashTable, HashFact(theFact), entry, hash,
                    entryIndexHash());
   rtn_struct(theEnv, factHashEntry, entry);
   return TRUE;
  }

/* Identical facts (asserted while duplication was allowed) lie in one bucket,
   the newest first; the index yields the one it entered last, the same. */
struct fact *FindIdenticalFact(void *theEnv, struct fact *theFact)
  {
   return FindFactOfIndexHash(theEnv, theFact, FactIndexHash(theFact));
  }

long HandleFactDuplication(void *theEnv, void *vTheFact)
  {
   struct fact *theFact = (struct fact *) vTheFact;
   unsigned long hashValue = HashFact(theFact);
   std::uint64_t indexHash = FactIndexHash(theFact);
   struct factData *data = FactData(theEnv);
   ChainIndexPrefetchPush(FactIndex(theEnv), hashValue, indexHash);
   data->CheckedFact = theFact;
   data->CheckedFactIndexHash = indexHash;
   data->CheckedFactSpot = { CHAIN_INDEX_NO_SLOT, 0 };

   if (data->FactDuplication) return (long) hashValue;

   struct factHashEntry *entry = ChainIndexFindLastOrSpot(theEnv, FactIndex(theEnv), indexHash,
                                                          sameFact { theFact }, &data->CheckedFactSpot);
   if (entry == nullptr) return (long) hashValue;
   struct fact *existing = entry->theFact;

   ReturnFact(theEnv, theFact);
   AddLogicalDependencies(theEnv, &existing->factHeader, TRUE);
   return -1;
  }

intBool EnvGetFactDuplication(void *theEnv)
  { return FactData(theEnv)->FactDuplication; }

intBool EnvSetFactDuplication(void *theEnv, int value)
  {
   return std::exchange(FactData(theEnv)->FactDuplication, value);
  }

intBool FactIndexAgrees(void *theEnv)
  {
   return ChainIndexAgrees(FactIndex(theEnv), FactData(theEnv)->FactHashTable, SIZE_FACT_HASH,
                           entryIndexHash());
  }
