#include "betaidx.h"

#include <cstddef>

#include "expressn.h"
#include "factrete.h"
#include "memalloc.h"
#include "ruledef.h"

/* Tables start at this many bits of buckets. */
#define MEMORY_INDEX_FIRST_BITS 6

/********************/
/* Which joins      */
/********************/

static bool SlotComparison(const struct expr *theTest)
  {
   switch (theTest->type)
     {
      case FACT_JN_CMP1: case FACT_JN_CMP2: case OBJ_JN_CMP1: case OBJ_JN_CMP2: case OBJ_JN_CMP3: return true;
      default: return false;
     }
  }

/* A comparison of values that has no effect and cannot fail: the pattern
   networks' comparisons of slots and fields, which read fields that the
   matches' patterns fixed (a pair holding no stale match always has
   them), and an eq or neq of such fetches and constants. The comparisons
   that a join's hash values are made of are among these. */
static bool PlainComparison(void *theEnv, const struct expr *theTerm)
  {
   if (SlotComparison(theTerm)) return true;
   if ((theTerm->type != FUNCTION_CALL) ||
       ((theTerm->value != ExpressionData(theEnv)->EqDefinition) &&
        (theTerm->value != ExpressionData(theEnv)->NeqDefinition)))
     { return false; }
   for (const struct expr *theArgument = theTerm->argList; theArgument != nullptr; theArgument = theArgument->nextArg)
     {
      if ((theArgument->type == FUNCTION_CALL) || (theArgument->type == GCALL) || (theArgument->type == PCALL))
        { return false; }
     }
   return true;
  }

/* A pair whose hash values or keys differ fails the test before anything
   with an effect runs: the test is a conjunction whose plain comparisons
   (among them every comparison the hash values are made of) all come
   before its other terms, and a conjunction stops at its first false term.
   So a walk that skips such pairs calls the same functions, in the same
   order, as one that tests them. */
static bool TestComparesHashedValuesFirst(void *theEnv, struct expr *theTest)
  {
   if ((theTest == nullptr) || PlainComparison(theEnv, theTest)) return true;
   if ((theTest->type != FUNCTION_CALL) || (theTest->value != ExpressionData(theEnv)->AndDefinition)) return false;
   bool otherTermSeen = false;
   for (struct expr *theArgument = theTest->argList; theArgument != nullptr; theArgument = theArgument->nextArg)
     {
      if (! PlainComparison(theEnv, theArgument)) otherTermSeen = true;
      else if (otherTermSeen) return false;
     }
   return true;
  }

/* The test is made of the pattern networks' comparisons of slots and
   fields alone, or there is none. */
static bool TestOfSlotComparisons(void *theEnv, struct expr *theTest)
  {
   if ((theTest == nullptr) || SlotComparison(theTest)) return true;
   if ((theTest->type != FUNCTION_CALL) || (theTest->value != ExpressionData(theEnv)->AndDefinition)) return false;
   for (struct expr *theArgument = theTest->argList; theArgument != nullptr; theArgument = theArgument->nextArg)
     { if (! SlotComparison(theArgument)) return false; }
   return true;
  }

/* The index of the join's left memory: a join from the right with a left
   input, or a positive or not join entered from the right by alpha
   matches, hashed on both sides, whose test compares the hashed values
   before it calls anything else. The index of a nested group's memory: a
   join from the right with a left input, whose test only compares slots. */
static bool JoinCanBeIndexed(void *theEnv, struct joinNode *join, const struct memoryIndexUse *use)
  {
   if (join->firstJoin) return false;
   if (use == &join->groupMemoryUse)
     { return join->joinFromTheRight && TestOfSlotComparisons(theEnv, join->networkTest); }
   if (join->joinFromTheRight) return true;
   return DefruleData(theEnv)->JoinHashing && (join->leftHash != nullptr) &&
          TestComparesHashedValuesFirst(theEnv, join->networkTest);
  }

static struct joinNode *MemoryOwnerOf(struct joinNode *join, const struct memoryIndexUse *use)
  {
   if (use == &join->groupMemoryUse) return (struct joinNode *) join->rightSideEntryStructure;
   return (join->patternIsNegated || join->joinFromTheRight) ? join : join->lastLevel;
  }

/* The key of a match in the index: at a join from the right the key of
   the binds it compares, else the key of the values the join's left hash
   value is made of. */
static std::uint32_t IndexKeyOf(void *theEnv, struct memoryIndex *theIndex, struct partialMatch *thePM)
  {
   struct joinNode *user = theIndex->user;
   if (user->joinFromTheRight) return LeftBindsIndexKey(user, thePM);
   return BetaMemoryHashValue<AtomIndexShare>(theEnv, user->leftHash, thePM, user);
  }

/********************/
/* The match map    */
/********************/

static std::size_t SlotHome(const struct memoryIndex *theIndex, const struct partialMatch *thePM)
  {
   std::uint64_t address = (std::uint64_t) (std::uintptr_t) thePM;
   return (std::size_t) (((address >> 3) * 0x9E3779B97F4A7C15ull) >> (64 - theIndex->slotBits));
  }

static std::size_t SlotMask(const struct memoryIndex *theIndex)
  { return (std::size_t { 1 } << theIndex->slotBits) - 1; }

static void PutSlot(struct memoryIndex *theIndex, struct partialMatch *thePM, struct memoryIndexEntry *entry)
  {
   std::size_t mask = SlotMask(theIndex);
   std::size_t i = SlotHome(theIndex, thePM);
   while (theIndex->slots[i].match != nullptr)
     {
      VORTE_ASSERT(theIndex->slots[i].match != thePM);
      i = (i + 1) & mask;
     }
   theIndex->slots[i].match = thePM;
   theIndex->slots[i].entry = entry;
  }

static std::size_t SlotOf(const struct memoryIndex *theIndex, const struct partialMatch *thePM)
  {
   std::size_t mask = SlotMask(theIndex);
   std::size_t i = SlotHome(theIndex, thePM);
   while (theIndex->slots[i].match != thePM)
     {
      VORTE_ASSERT(theIndex->slots[i].match != nullptr);
      i = (i + 1) & mask;
     }
   return i;
  }

/* Empties slot i and moves back into it every later slot of its run that
   may live there, so that no probe meets a hole before its match. */
static void EraseSlot(struct memoryIndex *theIndex, std::size_t i)
  {
   std::size_t mask = SlotMask(theIndex);
   for (std::size_t j = (i + 1) & mask; theIndex->slots[j].match != nullptr; j = (j + 1) & mask)
     {
      std::size_t home = SlotHome(theIndex, theIndex->slots[j].match);
      /* The match at j may move to i when its home does not lie in the
         cyclic interval (i, j]. */
      bool homeBetween = (i <= j) ? ((home > i) && (home <= j)) : ((home > i) || (home <= j));
      if (homeBetween) continue;
      theIndex->slots[i] = theIndex->slots[j];
      i = j;
     }
   theIndex->slots[i].match = nullptr;
  }

static struct memoryIndexSlot *NewSlots(void *theEnv, unsigned bits)
  { return (struct memoryIndexSlot *) gm1(theEnv, (std::size_t { 1 } << bits) * sizeof(struct memoryIndexSlot)); }

static void FreeSlots(void *theEnv, struct memoryIndexSlot *slots, unsigned bits)
  { rm(theEnv, slots, (std::size_t { 1 } << bits) * sizeof(struct memoryIndexSlot)); }

static void GrowSlots(void *theEnv, struct memoryIndex *theIndex)
  {
   struct memoryIndexSlot *oldSlots = theIndex->slots;
   unsigned oldBits = theIndex->slotBits;
   theIndex->slots = NewSlots(theEnv, oldBits + 1);
   theIndex->slotBits = oldBits + 1;
   for (std::size_t i = 0; i < (std::size_t { 1 } << oldBits); i++)
     { if (oldSlots[i].match != nullptr) PutSlot(theIndex, oldSlots[i].match, oldSlots[i].entry); }
   FreeSlots(theEnv, oldSlots, oldBits);
  }

/********************/
/* The chains       */
/********************/

static struct memoryIndexEntry **NewBuckets(void *theEnv, unsigned bits)
  { return (struct memoryIndexEntry **) gm1(theEnv, (std::size_t { 1 } << bits) * sizeof(struct memoryIndexEntry *)); }

static void FreeBuckets(void *theEnv, struct memoryIndexEntry **buckets, unsigned bits)
  { rm(theEnv, buckets, (std::size_t { 1 } << bits) * sizeof(struct memoryIndexEntry *)); }

/* Doubling the buckets splits bucket b into 2b and 2b + 1 (a bucket is the
   high bits of the mixed key): each chain is split in its order, so the
   entries of one key keep the order of the memory. */
static void GrowBuckets(void *theEnv, struct memoryIndex *theIndex)
  {
   struct memoryIndexEntry **oldBuckets = theIndex->buckets;
   unsigned oldBits = theIndex->bucketBits;
   theIndex->buckets = NewBuckets(theEnv, oldBits + 1);
   theIndex->bucketBits = oldBits + 1;
   for (std::size_t b = 0; b < (std::size_t { 1 } << oldBits); b++)
     {
      struct memoryIndexEntry *tails[2] = { nullptr, nullptr };
      struct memoryIndexEntry *entry = oldBuckets[b];
      while (entry != nullptr)
        {
         struct memoryIndexEntry *nextEntry = entry->next;
         std::size_t target = MemoryIndexBucket(theIndex, entry->key);
         VORTE_ASSERT((target >> 1) == b);
         struct memoryIndexEntry *&tail = tails[target & 1];
         entry->prev = tail;
         entry->next = nullptr;
         if (tail == nullptr) theIndex->buckets[target] = entry;
         else tail->next = entry;
         tail = entry;
         entry = nextEntry;
        }
     }
   FreeBuckets(theEnv, oldBuckets, oldBits);
  }

/* The match goes at the head of its chain, as it goes at the head of the
   memory. */
static void EnterMatch(void *theEnv, struct memoryIndex *theIndex, struct partialMatch *thePM)
  {
   if (theIndex->count + 1 > (std::size_t { 1 } << theIndex->bucketBits)) GrowBuckets(theEnv, theIndex);
   if (2 * (theIndex->count + 1) > (std::size_t { 1 } << theIndex->slotBits)) GrowSlots(theEnv, theIndex);

   struct memoryIndexEntry *entry = get_struct(theEnv, memoryIndexEntry);
   entry->match = thePM;
   entry->key = IndexKeyOf(theEnv, theIndex, thePM);
   struct memoryIndexEntry *&head = theIndex->buckets[MemoryIndexBucket(theIndex, entry->key)];
   entry->prev = nullptr;
   entry->next = head;
   if (head != nullptr) head->prev = entry;
   head = entry;
   PutSlot(theIndex, thePM, entry);
   theIndex->count++;
   thePM->indexed = 1;
  }

static void LeaveMatch(void *theEnv, struct memoryIndex *theIndex, struct partialMatch *thePM)
  {
   std::size_t slot = SlotOf(theIndex, thePM);
   struct memoryIndexEntry *entry = theIndex->slots[slot].entry;
   EraseSlot(theIndex, slot);

   if (entry->prev == nullptr) theIndex->buckets[MemoryIndexBucket(theIndex, entry->key)] = entry->next;
   else entry->prev->next = entry->next;
   if (entry->next != nullptr) entry->next->prev = entry->prev;
   rtn_struct(theEnv, memoryIndexEntry, entry);
   theIndex->count--;
  }

/********************/
/* Entries          */
/********************/

void EnterMemoryIndexesInFull(void *theEnv, struct joinNode *memoryOwner, struct partialMatch *thePM)
  {
   VORTE_ASSERT((thePM->owner == memoryOwner) && (memoryOwner->beta == thePM));
   for (struct memoryIndex *theIndex = memoryOwner->memoryIndexes; theIndex != nullptr;
        theIndex = theIndex->nextOverMemory)
     { EnterMatch(theEnv, theIndex, thePM); }
  }

void LeaveMemoryIndexesInFull(void *theEnv, struct joinNode *memoryOwner, struct partialMatch *thePM)
  {
   VORTE_ASSERT(thePM->indexed && (thePM->owner == memoryOwner) && (memoryOwner->memoryIndexes != nullptr));
   for (struct memoryIndex *theIndex = memoryOwner->memoryIndexes; theIndex != nullptr;
        theIndex = theIndex->nextOverMemory)
     { LeaveMatch(theEnv, theIndex, thePM); }
   thePM->indexed = 0;
  }

/* The memory is entered from its oldest match to its newest, each at the
   head of its chain, as they were linked. */
void BuildMemoryIndex(void *theEnv, struct joinNode *join, struct memoryIndexUse *use)
  {
   if (! JoinCanBeIndexed(theEnv, join, use)) return;

   struct joinNode *memoryOwner = MemoryOwnerOf(join, use);
   struct memoryIndex *theIndex = get_struct(theEnv, memoryIndex);
   theIndex->user = join;
   theIndex->use = use;
   theIndex->memoryOwner = memoryOwner;
   theIndex->bucketBits = MEMORY_INDEX_FIRST_BITS;
   theIndex->buckets = NewBuckets(theEnv, theIndex->bucketBits);
   theIndex->slotBits = MEMORY_INDEX_FIRST_BITS + 1;
   theIndex->slots = NewSlots(theEnv, theIndex->slotBits);
   theIndex->count = 0;

   struct partialMatch *oldest = memoryOwner->beta;
   while ((oldest != nullptr) && (oldest->nextInMemory != nullptr)) oldest = oldest->nextInMemory;
   for (struct partialMatch *thePM = oldest; thePM != nullptr; thePM = thePM->prevInMemory)
     { EnterMatch(theEnv, theIndex, thePM); }

   theIndex->nextOverMemory = memoryOwner->memoryIndexes;
   memoryOwner->memoryIndexes = theIndex;
   use->index = theIndex;
  }

void DropMemoryIndex(void *theEnv, struct memoryIndexUse *use)
  {
   struct memoryIndex *theIndex = use->index;
   if (theIndex == nullptr) return;
   use->index = nullptr;

   struct memoryIndex **link = &theIndex->memoryOwner->memoryIndexes;
   while (*link != theIndex)
     {
      VORTE_ASSERT(*link != nullptr);
      link = &(*link)->nextOverMemory;
     }
   *link = theIndex->nextOverMemory;
   bool lastOverMemory = (theIndex->memoryOwner->memoryIndexes == nullptr);

   for (std::size_t b = 0; b < (std::size_t { 1 } << theIndex->bucketBits); b++)
     {
      struct memoryIndexEntry *entry = theIndex->buckets[b];
      while (entry != nullptr)
        {
         struct memoryIndexEntry *nextEntry = entry->next;
         if (lastOverMemory) entry->match->indexed = 0;
         rtn_struct(theEnv, memoryIndexEntry, entry);
         entry = nextEntry;
        }
     }
   FreeBuckets(theEnv, theIndex->buckets, theIndex->bucketBits);
   FreeSlots(theEnv, theIndex->slots, theIndex->slotBits);
   rtn_struct(theEnv, memoryIndex, theIndex);
  }

void DropJoinIndexes(void *theEnv, struct joinNode *join)
  {
   DropMemoryIndex(theEnv, &join->leftMemoryUse);
   DropMemoryIndex(theEnv, &join->groupMemoryUse);
  }
