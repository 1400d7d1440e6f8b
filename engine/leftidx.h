#ifndef VORTE_LEFTIDX_H
#define VORTE_LEFTIDX_H

/*
 * Left memories reachable by hash value. A match entering a join from the
 * right is compared with every match of the join's left memory, save those
 * whose 13-bit hash for the join differs from its own: with a large left
 * memory each right entry costs its whole length. An index of the memory
 * by each match's full left hash value for the join lets a right entry
 * walk only the matches of its own hash value. The memory of a positive
 * join is its left input's beta list; that of a not join is its own beta
 * list, the free not-matches, which its right entries block. A join from
 * the right pairs a not-match with the matches of its nested group that
 * hold the same binds before its blocker slot: its free not-matches are
 * indexed by a hash of those binds, the matches they hold.
 *
 * An index costs every match entering or leaving the memory an entry made
 * or freed, many times what a walk spends on a match it passes, and in
 * most programs left memories change far more often than right entries
 * walk them. So a join counts the matches that enter it from the left
 * (leftEntries) and the matches its right entries walk or would walk
 * (rightWalks): it is indexed after a right entry that walked at least
 * EngineData.LeftIndexThreshold matches once the walks have reached
 * EngineData.LeftIndexPayback times the left entries, and its index is
 * dropped at a right entry when they have fallen below half that.
 *
 * The matches of one hash value are chained in the order of the memory,
 * newest first: every match is entered at the head of its chain when it is
 * linked at the head of the memory, and leaves its chain when it leaves the
 * memory, so a walk of a chain meets them in the order that a walk of the
 * memory would. Every join whose index is built over a memory is listed on
 * the join that owns the memory (memoryIndexes), and the links into and
 * out of a beta list (EnterLeftIndexes, LeaveLeftIndexes) keep them all.
 *
 * An index skips only pairs whose hash values differ, which a join test
 * would reject: hash values are made from the values that the test
 * compares for equality. So a join is indexed only when its test is made
 * of the fact network's slot comparisons alone, which have no effects and
 * cannot fail to evaluate, and a not join walks its memory whole while
 * some entity's changes wait (EngineData.StaleMatchTest), when a pair is
 * decided without its test. A join from the right tests nothing but the
 * binds the hash is made of.
 *
 * An index is dropped with its join at the latest; its tables grow with
 * the memory but do not shrink.
 */

#include <cstddef>
#include <cstdint>

#include "engine.h"
#include "reteutil.h"

/* The defaults of EngineData.LeftIndexThreshold and LeftIndexPayback. */
#define LEFT_INDEX_THRESHOLD 32
#define LEFT_INDEX_PAYBACK 16

/* One match of an indexed memory, chained with the other matches of its
   bucket in memory order. */
struct leftIndexEntry
  {
   struct partialMatch *match;
   struct leftIndexEntry *next;
   struct leftIndexEntry *prev;
   std::uint32_t hashValue;
  };

/* A slot of the map from a match to its entry (an empty slot holds no
   match). */
struct leftIndexSlot
  {
   struct partialMatch *match;
   struct leftIndexEntry *entry;
  };

struct leftMemoryIndex
  {
   /* The join whose right entries read the index, and the join whose beta
      list it mirrors: the user's left input, or the user itself at a not
      join. */
   struct joinNode *user;
   struct joinNode *memoryOwner;
   struct leftMemoryIndex *nextOverMemory;
   /* Chains of entries by the high bits of their mixed hash value; a power
      of two of buckets, at least as many as entries. */
   struct leftIndexEntry **buckets;
   unsigned bucketBits;
   /* The entry of each match, by its address: open addressing with linear
      probing, a power of two of slots, at most half of them full. */
   struct leftIndexSlot *slots;
   unsigned slotBits;
   unsigned long count;
   /* At a join from the right, how many binds of a match make its hash. */
   unsigned prefixBinds;
  };

/* The bucket of a hash value: the high bits of the value mixed, since
   hash values made from consecutive atoms differ in their low bits. */
inline std::size_t LeftIndexBucket(const struct leftMemoryIndex *theIndex, std::uint32_t hashValue)
  { return (std::uint32_t) (hashValue * 0x9E3779B1u) >> (32 - theIndex->bucketBits); }

/* The chain that holds the matches of a hash value, with others. */
inline struct leftIndexEntry *LeftIndexChain(const struct leftMemoryIndex *theIndex, std::uint32_t hashValue)
  { return theIndex->buckets[LeftIndexBucket(theIndex, hashValue)]; }

/* Hands each match of the hash value to visit, in the order of the
   memory. The next entry is read first: a visit may take the match out of
   the memory (a right entry into a not join blocks it). */
template <typename Visit>
inline void ForEachLeftMatchOfHash(const struct leftMemoryIndex *theIndex, std::uint32_t hashValue, Visit visit)
  {
   struct leftIndexEntry *entry = LeftIndexChain(theIndex, hashValue);
   while (entry != nullptr)
     {
      struct leftIndexEntry *nextEntry = entry->next;
      if (entry->hashValue == hashValue) visit(entry->match);
      entry = nextEntry;
     }
  }

/* The full hash value that the right match was hashed with for its alpha
   memory. */
inline std::uint32_t RightMatchHashValue(struct partialMatch *rhsBinds)
  { return AlphaMatchOf(rhsBinds)->hashValue; }

/* The hash of the first count binds of a match, the matches they hold. */
inline std::uint32_t LeftBindsHashValue(const struct partialMatch *thePM, unsigned count)
  {
   std::uint64_t hashValue = 0;
   for (unsigned i = 0; i < count; i++)
     { hashValue = (hashValue + (std::uint64_t) (std::uintptr_t) thePM->binds[i].theValue) * 0x9E3779B97F4A7C15ull; }
   return (std::uint32_t) (hashValue >> 32);
  }

/* Builds the join's index, unless the join cannot be indexed; drops it. */
void BuildLeftIndex(void *theEnv, struct joinNode *join);
void DropLeftIndex(void *theEnv, struct joinNode *join);

/* The index that a right entry into the join may walk now, or none; an
   index that no longer pays for itself is dropped. The walk is counted. */
inline struct leftMemoryIndex *UsableLeftIndex(void *theEnv, struct joinNode *join)
  {
   struct leftMemoryIndex *theIndex = join->leftIndex;
   if (theIndex == nullptr) return nullptr;

   struct engineData *data = EngineData(theEnv);
   if (join->patternIsNegated && (! join->joinFromTheRight) && (data->StaleMatchTest != nullptr)) return nullptr;
   if (data->LeftIndexPayback * join->leftEntries > 2 * join->rightWalks)
     {
      DropLeftIndex(theEnv, join);
      return nullptr;
     }
   join->rightWalks += theIndex->count;
   return theIndex;
  }

/* After a right entry that walked the join's left memory whole: counts the
   walk, and builds the join's index when the walk was long and the walks
   have come to outweigh the left entries. */
inline void ConsiderLeftIndex(void *theEnv, struct joinNode *join, unsigned long walked)
  {
   join->rightWalks += walked;
   struct engineData *data = EngineData(theEnv);
   if ((walked >= data->LeftIndexThreshold) && (join->rightWalks >= data->LeftIndexPayback * join->leftEntries) &&
       (join->leftIndex == nullptr))
     { BuildLeftIndex(theEnv, join); }
  }

/* A match linked at the head of the join's beta list, or leaving it:
   every index over that list follows. A match entered in them is marked
   indexed, so that the removal walk, which reads a removed match's flags
   anyway, asks nothing more of the others. In line, for the drive, which
   meets joins without indexes most often. */
void EnterLeftIndexesInFull(void *theEnv, struct joinNode *memoryOwner, struct partialMatch *thePM);
void LeaveLeftIndexesInFull(void *theEnv, struct joinNode *memoryOwner, struct partialMatch *thePM);

inline void EnterLeftIndexes(void *theEnv, struct joinNode *memoryOwner, struct partialMatch *thePM)
  { if (memoryOwner->memoryIndexes != nullptr) EnterLeftIndexesInFull(theEnv, memoryOwner, thePM); }

inline void LeaveLeftIndexes(void *theEnv, struct joinNode *memoryOwner, struct partialMatch *thePM)
  { if (thePM->indexed) LeaveLeftIndexesInFull(theEnv, memoryOwner, thePM); }

#endif
