#ifndef VORTE_BETAIDX_H
#define VORTE_BETAIDX_H

/*
 * Beta memories reachable by key. A match entering a join from the
 * right is compared with every match of the join's left memory, save those
 * whose 13-bit hash for the join differs from its own: with a large left
 * memory each right entry costs its whole length. An index of the memory
 * by a key made from the values each match is hashed on for the join lets
 * a right entry walk only the matches of its own key. A key is made like
 * a hash value, but from the atoms themselves rather than their buckets
 * in the atom tables (AtomIndexShare): a bucket holds every integer of one
 * remainder, and N matches of N distinct integers would meet N/8191 others
 * of their hash value. The right match's key is its alpha match's. The
 * left memory of a positive join is its left input's beta list; that of a not join is its
 * own beta list, the free not-matches, which its right entries block.
 *
 * A join from the right pairs a not-match with the matches of its nested
 * group that hold the same binds before its blocker slot, so both of its
 * memories are indexed by a key made of those binds, the matches they hold:
 * its free not-matches, which the group's matches entering from the right
 * block (the join's left memory use), and the beta list of the group's
 * last join, in which a left entry, or a not-match whose blocker went,
 * looks for a blocker (its group memory use).
 *
 * An index costs every match entering or leaving the memory an entry made
 * or freed, many times what a walk spends on a match it passes, and in
 * most programs memories change far more often than they are walked. So
 * each use counts the matches that enter the memory through the join
 * (entries) and the matches that the join's walks pass or would pass
 * (walks): the join is indexed after a walk of at least
 * EngineData.MemoryIndexThreshold matches once the walks have reached
 * EngineData.MemoryIndexPayback times the entries, and the index is dropped
 * at a walk when they have fallen below half that.
 *
 * The matches of one key are chained in the order of the memory,
 * newest first: every match is entered at the head of its chain when it is
 * linked at the head of the memory, and leaves its chain when it leaves the
 * memory, so a walk of a chain meets them in the order that a walk of the
 * memory would. Every index over a memory is listed on the join that owns
 * the memory (memoryIndexes), and the links into and out of a beta list
 * (EnterMemoryIndexes, LeaveMemoryIndexes) keep them all.
 *
 * An index skips only pairs whose keys differ, which the join would
 * reject: left keys are made from the values that the join test compares
 * for equality, right keys from the values compared with them, and bind
 * keys from the binds that a join from the right compares. A walk skips
 * only pairs whose 13 kept bits of the
 * hash value differ, and tests the others, so a pair that only an index
 * skips must fail the test before anything with an effect runs: a join is
 * indexed only when its test compares values (the pattern networks' slot
 * comparisons, eq and neq of fetched values: they have no effects and
 * cannot fail to evaluate) before it calls anything else, as a conjunction
 * stops at its first false term (a closing join of a nested group only
 * when its test is made of slot comparisons alone); and a not join walks
 * its left memory whole while some entity's changes wait
 * (EngineData.StaleMatchTest), when a pair is decided without its test.
 *
 * An index is dropped with its join at the latest; its tables grow with
 * the memory but do not shrink.
 */

#include <cstddef>
#include <cstdint>

#include "engine.h"
#include "reteutil.h"

/* The defaults of EngineData.MemoryIndexThreshold and MemoryIndexPayback. */
#define MEMORY_INDEX_THRESHOLD 32
#define MEMORY_INDEX_PAYBACK 16

/* One match of an indexed memory, chained with the other matches of its
   bucket in memory order. */
struct memoryIndexEntry
  {
   struct partialMatch *match;
   struct memoryIndexEntry *next;
   struct memoryIndexEntry *prev;
   std::uint32_t key;
  };

/* A slot of the map from a match to its entry (an empty slot holds no
   match). */
struct memoryIndexSlot
  {
   struct partialMatch *match;
   struct memoryIndexEntry *entry;
  };

struct memoryIndex
  {
   /* The join whose walks the index replaces, its use of the index, and
      the join whose beta list the index mirrors. */
   struct joinNode *user;
   struct memoryIndexUse *use;
   struct joinNode *memoryOwner;
   struct memoryIndex *nextOverMemory;
   /* Chains of entries by the high bits of their mixed key; a power
      of two of buckets, at least as many as entries. */
   struct memoryIndexEntry **buckets;
   unsigned bucketBits;
   /* The entry of each match, by its address: open addressing with linear
      probing, a power of two of slots, at most half of them full. */
   struct memoryIndexSlot *slots;
   unsigned slotBits;
   unsigned long count;
  };

/* The bucket of a key: the high bits of the key mixed, since keys sum
   shares of several values. */
inline std::size_t MemoryIndexBucket(const struct memoryIndex *theIndex, std::uint32_t key)
  { return (std::uint32_t) (key * 0x9E3779B1u) >> (32 - theIndex->bucketBits); }

/* Hands each match of the key to visit, in the order of the
   memory. The next entry is read first: a visit may take the match out of
   the memory (a right entry into a not join blocks it). */
template <typename Visit>
inline void ForEachMatchOfKey(const struct memoryIndex *theIndex, std::uint32_t key, Visit visit)
  {
   struct memoryIndexEntry *entry = theIndex->buckets[MemoryIndexBucket(theIndex, key)];
   while (entry != nullptr)
     {
      struct memoryIndexEntry *nextEntry = entry->next;
      if (entry->key == key) visit(entry->match);
      entry = nextEntry;
     }
  }

/* The first match of the key, in the order of the memory, that passes the
   test, or none. */
template <typename Test>
inline struct partialMatch *FirstMatchOfKey(const struct memoryIndex *theIndex, std::uint32_t key, Test passes)
  {
   for (struct memoryIndexEntry *entry = theIndex->buckets[MemoryIndexBucket(theIndex, key)];
        entry != nullptr;
        entry = entry->next)
     { if ((entry->key == key) && passes(entry->match)) return entry->match; }
   return nullptr;
  }

/* The key of a right match: that of its alpha match. */
inline std::uint32_t RightMatchIndexKey(struct partialMatch *rhsBinds)
  { return AlphaMatchOf(rhsBinds)->indexKey; }

/* The key of the binds that a join from the right compares: those of a
   match before the join's blocker slot, the matches they hold. */
inline std::uint32_t LeftBindsIndexKey(const struct joinNode *join, const struct partialMatch *thePM)
  {
   /* Every join adds one bind to the matches it makes, a not-match its
      blocker slot: the join's own not-matches hold as many binds as its
      depth. */
   unsigned count = join->depth - 1u;
   VORTE_ASSERT(thePM->bcount > count);
   std::uint64_t hashValue = 0;
   for (unsigned i = 0; i < count; i++)
     { hashValue = (hashValue + (std::uint64_t) (std::uintptr_t) thePM->binds[i].theValue) * 0x9E3779B97F4A7C15ull; }
   return (std::uint32_t) (hashValue >> 32);
  }

/* Builds the join's index for the use, unless it cannot be indexed; drops
   the index of a use; drops both of a join that goes (the indexes over
   its own memory, which its successors use, have gone with them). */
void BuildMemoryIndex(void *theEnv, struct joinNode *join, struct memoryIndexUse *use);
void DropMemoryIndex(void *theEnv, struct memoryIndexUse *use);
void DropJoinIndexes(void *theEnv, struct joinNode *join);

/* The index that a walk of the join may use now, or none; an index that no
   longer pays for itself is dropped. The walk is counted. */
inline struct memoryIndex *UsableMemoryIndex(void *theEnv, struct memoryIndexUse *use)
  {
   struct memoryIndex *theIndex = use->index;
   if (theIndex == nullptr) return nullptr;

   if (EngineData(theEnv)->MemoryIndexPayback * use->entries > 2 * use->walks)
     {
      DropMemoryIndex(theEnv, use);
      return nullptr;
     }
   use->walks += theIndex->count;
   return theIndex;
  }

/* After a walk of a memory that the use has no index of: counts the walk,
   and builds the index when the walk was long and the walks have come to
   outweigh the entries. */
inline void ConsiderMemoryIndex(void *theEnv, struct joinNode *join, struct memoryIndexUse *use, unsigned long walked)
  {
   use->walks += walked;
   struct engineData *data = EngineData(theEnv);
   if ((walked >= data->MemoryIndexThreshold) && (use->walks >= data->MemoryIndexPayback * use->entries) &&
       (use->index == nullptr))
     { BuildMemoryIndex(theEnv, join, use); }
  }

/* The first match of the nested group of a join from the right, in the
   order of its memory, that passes the test for the not-match: through
   the index of the memory when the join has one, else by a walk, which is
   counted and may have the memory indexed. */
template <typename Test>
inline struct partialMatch *FirstGroupMatch(void *theEnv, struct joinNode *join, struct partialMatch *notMatch,
                                            Test passes)
  {
   struct memoryIndex *theIndex = UsableMemoryIndex(theEnv, &join->groupMemoryUse);
   if (theIndex != nullptr) return FirstMatchOfKey(theIndex, LeftBindsIndexKey(join, notMatch), passes);

   unsigned long walked = 0;
   struct partialMatch *found = ((struct joinNode *) join->rightSideEntryStructure)->beta;
   for (; (found != nullptr) && (walked++, ! passes(found)); found = found->nextInMemory) {}
   ConsiderMemoryIndex(theEnv, join, &join->groupMemoryUse, walked);
   return found;
  }

/* A match linked at the head of the join's beta list, or leaving it:
   every index over that list follows. A match entered in them is marked
   indexed, so that the removal walk, which reads a removed match's flags
   anyway, asks nothing more of the others. In line, for the drive, which
   meets joins without indexes most often. */
void EnterMemoryIndexesInFull(void *theEnv, struct joinNode *memoryOwner, struct partialMatch *thePM);
void LeaveMemoryIndexesInFull(void *theEnv, struct joinNode *memoryOwner, struct partialMatch *thePM);

inline void EnterMemoryIndexes(void *theEnv, struct joinNode *memoryOwner, struct partialMatch *thePM)
  { if (memoryOwner->memoryIndexes != nullptr) EnterMemoryIndexesInFull(theEnv, memoryOwner, thePM); }

inline void LeaveMemoryIndexes(void *theEnv, struct joinNode *memoryOwner, struct partialMatch *thePM)
  { if (thePM->indexed) LeaveMemoryIndexesInFull(theEnv, memoryOwner, thePM); }

#endif
