#ifndef VORTE_CHAINIDX_H
#define VORTE_CHAINIDX_H

/*
 * An index by value kept beside a chained hash table of fixed size. The
 * table keeps its buckets, its chains and its nodes exactly as its owner
 * defines them, so that walks over it (completion, numbering for images and
 * generated C) and the bucket numbers other modules read do not change; the
 * index only makes the table fast when its chains grow long.
 *
 * The index is an open-addressing array (linear probing, a power of two of
 * slots, at most three quarters full) of every node of the table. A slot
 * holds the node, a 32-bit tag of the node's hash (never 0; 0 marks an
 * empty slot) and the tag of the node's predecessor in its chain (0 for a
 * chain's first node). Probes compare tags and look at a node only when its
 * tag matches; a slot's home is its tag's low bits, so slots move without
 * hashing a value again; and a predecessor is found by its tag and by its
 * link to the node, which must be rewritten anyway. Once the table holds as
 * many nodes as it has buckets, one entry per bucket as well: the last node
 * of each chain and its tag, for a table whose new nodes go at the end of
 * their chain, or the tag of each chain's first node, for a table whose new
 * nodes go at the head. So a node is found by its value in about one probe,
 * and it is linked into its chain or unlinked from it without walking the
 * chain.
 *
 * The owner gives the operations that enter a node or look one up a hash of
 * the value: any 64-bit number that nodes of equal value share, and to the
 * others the function that computes it from a node (`hashOf`). The index
 * mixes all but the two low bits of the hash, which it keeps: hashes that
 * differ only there have their homes in one aligned group of four slots, a
 * cache line of the array, so that values made in runs (consecutive
 * integers) are entered and found a line at a time. An owner whose hashes
 * do not vary in their low bits mixes them first (`ChainIndexMix`). An index that is not built (a zero-filled one, or one dropped)
 * or was built for another table (the table was replaced) is built from the
 * table by `ChainIndexEnsure` before it is used.
 *
 * Its memory comes from the memory manager (genalloc), so `mem-used` counts
 * it: 16 bytes a slot (and 48 to align the array to a cache line), and then
 * 16 bytes a bucket for a table that appends (the last node and its tag) or
 * 4 for one that pushes.
 */

#include <cstddef>
#include <cstdint>

#include "envrnmnt.h"
#include "memalloc.h"

template <typename Node>
struct chainIndexSlot
  {
   Node *node;
   std::uint32_t tag;
   std::uint32_t previousTag;
  };

/* The last node of a chain, with its tag. */
template <typename Node>
struct chainIndexLast
  {
   Node *node;
   std::uint32_t tag;
  };

/* Where a table links its new nodes. */
enum chainIndexEnd
  {
   CHAIN_INDEX_APPENDS,
   CHAIN_INDEX_PUSHES
  };

template <typename Node>
struct chainIndex
  {
   /* The slots, aligned to a cache line inside the block that holds them. */
   struct chainIndexSlot<Node> *slots;
   void *slotBlock;
   std::size_t capacity;
   std::size_t count;
   /* One of the two per-bucket arrays, as the table adds its nodes, once
      the table holds as many nodes as it has buckets. */
   struct chainIndexLast<Node> *lasts;
   std::uint32_t *firstTags;
   std::size_t buckets;
   enum chainIndexEnd end;
   /* The table the index was built for, while it is built. */
   const void *table;
   /* Counts the nodes placed and erased, so that a spot (below) knows
      whether the slots moved since it was taken. */
   std::size_t changes;
  };

/* The empty slot at which a probe for a hash the index lacks ended: a node
   of that hash placed there sits where a new probe would place it, as long
   as the index has not changed since (ChainIndexFindOrSpot). */
struct chainIndexSpot
  {
   std::size_t slot;
   std::size_t changes;
  };

/* A spot that no probe took. */
#define CHAIN_INDEX_NO_SLOT SIZE_MAX

/* The smallest array an index keeps once it holds a node. */
#define CHAIN_INDEX_MINIMUM 64

/* The slots of one cache line, whose homes a hash's low bits choose. */
#define CHAIN_INDEX_LINE_BYTES 64
#define CHAIN_INDEX_GROUP_BITS 2

/* Mixes a value into a running hash (the finaliser of splitmix64 over the
   sum), for owners that hash several values into one. */
inline std::uint64_t ChainIndexMix(std::uint64_t hash, std::uint64_t value)
  {
   std::uint64_t z = hash + value + 0x9E3779B97F4A7C15ULL;
   z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
   z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
   return z ^ (z >> 31);
  }

/* The hash of a value that comes in runs, from a mixed part that the
   members of a run share and their place in it, of which the index keeps the
   low bits: members that differ only there share a line of slots. */
inline std::uint64_t ChainIndexRunHash(std::uint64_t mixed, std::uint64_t place)
  {
   const std::uint64_t groupMask = ((std::uint64_t) 1 << CHAIN_INDEX_GROUP_BITS) - 1;
   return (mixed << CHAIN_INDEX_GROUP_BITS) | (place & groupMask);
  }

namespace chain_index_detail
  {
   inline std::uint32_t Tag(std::uint64_t hash)
     {
      const std::uint64_t groupMask = ((std::uint64_t) 1 << CHAIN_INDEX_GROUP_BITS) - 1;
      std::uint64_t group = ChainIndexMix(0, hash >> CHAIN_INDEX_GROUP_BITS);
      std::uint32_t tag = (std::uint32_t) ((group << CHAIN_INDEX_GROUP_BITS) | (hash & groupMask));
      return (tag == 0) ? 1 : tag;
     }

   /* The block of an array: its slots and the room to align them. */
   template <typename Node>
   inline std::size_t SlotBlockBytes(std::size_t capacity)
     {
      return (sizeof(struct chainIndexSlot<Node>) * capacity) + CHAIN_INDEX_LINE_BYTES -
             alignof(std::max_align_t);
     }

   template <typename Node>
   void FreeSlots(void *theEnv, struct chainIndex<Node> *index)
     {
      if (index->slotBlock != nullptr)
        { genfree(theEnv, index->slotBlock, SlotBlockBytes<Node>(index->capacity)); }
     }

   /* Places a node that the index does not hold yet; room must be left. */
   template <typename Node>
   std::size_t FirstEmptySlot(const struct chainIndex<Node> *index, std::uint32_t tag)
     {
      std::size_t mask = index->capacity - 1;
      std::size_t i = tag & mask;
      while (index->slots[i].tag != 0) i = (i + 1) & mask;
      return i;
     }

   template <typename Node>
   void PlaceAt(struct chainIndex<Node> *index, std::size_t i, Node *node, std::uint32_t tag,
                std::uint32_t previousTag)
     {
      VORTE_ASSERT(i == FirstEmptySlot(index, tag));
      index->slots[i] = { node, tag, previousTag };
      index->count++;
      index->changes++;
     }

   template <typename Node>
   void Place(struct chainIndex<Node> *index, Node *node, std::uint32_t tag, std::uint32_t previousTag)
     { PlaceAt(index, FirstEmptySlot(index, tag), node, tag, previousTag); }

   /* Places a new node at the spot its lookup found when the index has not
      changed since, else where a probe finds room. */
   template <typename Node>
   void PlaceAtSpot(struct chainIndex<Node> *index, Node *node, std::uint32_t tag,
                    std::uint32_t previousTag, const struct chainIndexSpot *spot)
     {
      if ((spot != nullptr) && (spot->slot != CHAIN_INDEX_NO_SLOT) && (spot->changes == index->changes))
        { PlaceAt(index, spot->slot, node, tag, previousTag); }
      else
        { Place(index, node, tag, previousTag); }
     }

   /* Moves every node into an array of the new capacity. The old array is
      read from just after an empty slot round to it, so that the nodes of
      one probe sequence keep their order (a lookup that wants the last
      match relies on it). */
   template <typename Node>
   void Resize(void *theEnv, struct chainIndex<Node> *index, std::size_t newCapacity)
     {
      struct chainIndex<Node> old = *index;

      VORTE_ASSERT(newCapacity <= ((std::size_t) 1 << 32));
      index->slotBlock = genalloc(theEnv, SlotBlockBytes<Node>(newCapacity));
      std::uintptr_t line = ((std::uintptr_t) index->slotBlock + CHAIN_INDEX_LINE_BYTES - 1) &
                            ~(std::uintptr_t) (CHAIN_INDEX_LINE_BYTES - 1);
      index->slots = (struct chainIndexSlot<Node> *) line;
      VORTE_ASSERT((char *) (index->slots + newCapacity) <=
                   (char *) index->slotBlock + SlotBlockBytes<Node>(newCapacity));
      for (std::size_t i = 0; i < newCapacity; i++) index->slots[i] = { nullptr, 0, 0 };
      index->capacity = newCapacity;
      index->count = 0;
      if (old.slots == nullptr) return;

      struct chainIndexSlot<Node> *oldSlots = old.slots;
      std::size_t oldCapacity = old.capacity;

      std::size_t start = 0;
      while (oldSlots[start].tag != 0) start++;
      for (std::size_t n = 1; n <= oldCapacity; n++)
        {
         const struct chainIndexSlot<Node> &slot = oldSlots[(start + n) & (oldCapacity - 1)];
         if (slot.tag != 0) Place(index, slot.node, slot.tag, slot.previousTag);
        }
      FreeSlots(theEnv, &old);
     }

   /* Leaves room for one node more. */
   template <typename Node>
   void Reserve(void *theEnv, struct chainIndex<Node> *index)
     {
      if (index->capacity == 0)
        { Resize(theEnv, index, CHAIN_INDEX_MINIMUM); }
      else if ((index->count + 1) * 4 > index->capacity * 3)
        { Resize(theEnv, index, index->capacity * 2); }
     }

   /* An index that has shed most of its nodes gives half its array back. */
   template <typename Node>
   void Trim(void *theEnv, struct chainIndex<Node> *index)
     {
      if ((index->capacity > CHAIN_INDEX_MINIMUM) && (index->count * 8 < index->capacity))
        { Resize(theEnv, index, index->capacity / 2); }
     }

   /* Empties a slot and closes the gap: each node that follows in the same
      run moves back when the gap lies between its home and its place. */
   template <typename Node>
   void Erase(struct chainIndex<Node> *index, std::size_t gap)
     {
      std::size_t mask = index->capacity - 1;
      for (std::size_t i = (gap + 1) & mask; index->slots[i].tag != 0; i = (i + 1) & mask)
        {
         std::size_t home = index->slots[i].tag & mask;
         if (((i - home) & mask) >= ((i - gap) & mask))
           {
            index->slots[gap] = index->slots[i];
            gap = i;
           }
        }
      index->slots[gap] = { nullptr, 0, 0 };
      index->count--;
      index->changes++;
     }

   /* Calls visit on every slot of the given tag, in probe order, until it
      answers true; yields that slot, or none, and then the empty slot that
      ended the probe in *end when asked. */
   template <typename Node, typename Visitor>
   struct chainIndexSlot<Node> *ProbeTag(const struct chainIndex<Node> *index, std::uint32_t tag,
                                         Visitor visit, std::size_t *end = nullptr)
     {
      if (index->capacity == 0) return nullptr;
      std::size_t mask = index->capacity - 1;
      std::size_t i = tag & mask;
      for ( ; index->slots[i].tag != 0; i = (i + 1) & mask)
        {
         if ((index->slots[i].tag == tag) && visit(index->slots[i].node)) return &index->slots[i];
        }
      if (end != nullptr) *end = i;
      return nullptr;
     }

   template <typename Node>
   struct chainIndexSlot<Node> *SlotWithTag(const struct chainIndex<Node> *index, const Node *node,
                                            std::uint32_t tag)
     { return ProbeTag(index, tag, [node](const Node *candidate) { return candidate == node; }); }

   /* The slot of the node whose link leads to the given node. */
   template <typename Node>
   struct chainIndexSlot<Node> *PredecessorSlot(const struct chainIndex<Node> *index, const Node *node,
                                                std::uint32_t previousTag)
     {
      return ProbeTag(index, previousTag,
                      [node](const Node *candidate) { return candidate->next == node; });
     }
  }

/* The first node (in probe order) for which matches holds, of those that
   may have the given hash. */
template <typename Node, typename Matcher>
Node *ChainIndexFind(const struct chainIndex<Node> *index, std::uint64_t hash, Matcher matches)
  {
   struct chainIndexSlot<Node> *slot =
     chain_index_detail::ProbeTag(index, chain_index_detail::Tag(hash), matches);
   return (slot == nullptr) ? nullptr : slot->node;
  }

/* The last node, in probe order, for which matches holds: of equal nodes,
   the one entered last. When there is none and a spot is asked for, room
   for one node more is made and *spot names where a node of the hash goes
   (for ChainIndexAppend or ChainIndexPush); otherwise it names no slot. */
template <typename Node, typename Matcher>
Node *ChainIndexFindLast(const struct chainIndex<Node> *index, std::uint64_t hash, Matcher matches)
  {
   Node *found = nullptr;
   chain_index_detail::ProbeTag(index, chain_index_detail::Tag(hash), [&](Node *node)
     {
      if (matches(node)) found = node;
      return false;
     });
   return found;
  }

template <typename Node, typename Matcher>
Node *ChainIndexFindLastOrSpot(void *theEnv, struct chainIndex<Node> *index, std::uint64_t hash,
                               Matcher matches, struct chainIndexSpot *spot)
  {
   chain_index_detail::Reserve(theEnv, index);
   Node *found = nullptr;
   std::size_t end = CHAIN_INDEX_NO_SLOT;
   chain_index_detail::ProbeTag(index, chain_index_detail::Tag(hash), [&](Node *node)
     {
      if (matches(node)) found = node;
      return false;
     }, &end);
   *spot = { (found == nullptr) ? end : CHAIN_INDEX_NO_SLOT, index->changes };
   return found;
  }

/* ChainIndexFind with the spot of ChainIndexFindLastOrSpot. */
template <typename Node, typename Matcher>
Node *ChainIndexFindOrSpot(void *theEnv, struct chainIndex<Node> *index, std::uint64_t hash,
                           Matcher matches, struct chainIndexSpot *spot)
  {
   chain_index_detail::Reserve(theEnv, index);
   std::size_t end = CHAIN_INDEX_NO_SLOT;
   struct chainIndexSlot<Node> *slot =
     chain_index_detail::ProbeTag(index, chain_index_detail::Tag(hash), matches, &end);
   *spot = { (slot == nullptr) ? end : CHAIN_INDEX_NO_SLOT, index->changes };
   return (slot == nullptr) ? nullptr : slot->node;
  }

/* The slot of a node the index holds, or none. */
template <typename Node, typename Hasher>
struct chainIndexSlot<Node> *ChainIndexSlotOf(const struct chainIndex<Node> *index, const Node *node,
                                              Hasher hashOf)
  { return chain_index_detail::SlotWithTag(index, node, chain_index_detail::Tag(hashOf(node))); }

namespace chain_index_detail
  {
   /* A table with fewer nodes than buckets has chains of less than one
      node on average, which are walked; from then on the per-bucket array
      of its kind names each chain's end. */
   template <typename Node, typename Hasher>
   void KeepEnds(void *theEnv, struct chainIndex<Node> *index, Node *const *table, Hasher hashOf)
     {
      if ((index->count < index->buckets) || (index->lasts != nullptr) || (index->firstTags != nullptr))
        { return; }

      if (index->end == CHAIN_INDEX_APPENDS)
        {
         index->lasts = (struct chainIndexLast<Node> *)
           genalloc(theEnv, sizeof(struct chainIndexLast<Node>) * index->buckets);
         for (std::size_t b = 0; b < index->buckets; b++)
           {
            Node *last = table[b];
            while ((last != nullptr) && (last->next != nullptr)) last = last->next;
            index->lasts[b] = { last, (last == nullptr) ? 0 : Tag(hashOf(last)) };
           }
        }
      else
        {
         index->firstTags = (std::uint32_t *) genalloc(theEnv, sizeof(std::uint32_t) * index->buckets);
         for (std::size_t b = 0; b < index->buckets; b++)
           { index->firstTags[b] = (table[b] == nullptr) ? 0 : Tag(hashOf(table[b])); }
        }
     }
  }

/* Links a node at the end of its bucket's chain and enters it in the index
   of a table that appends, at the spot its lookup found when there is one. */
template <typename Node, typename Hasher>
void ChainIndexAppend(void *theEnv, struct chainIndex<Node> *index, Node **table, std::size_t bucket,
                      Node *node, std::uint64_t hash, Hasher hashOf,
                      const struct chainIndexSpot *spot = nullptr)
  {
   VORTE_ASSERT((index->table == table) && (index->end == CHAIN_INDEX_APPENDS) &&
                (bucket < index->buckets));
   chain_index_detail::Reserve(theEnv, index);
   chain_index_detail::KeepEnds(theEnv, index, table, hashOf);

   struct chainIndexLast<Node> last;
   if (index->lasts != nullptr)
     { last = index->lasts[bucket]; }
   else
     {
      last.node = table[bucket];
      while ((last.node != nullptr) && (last.node->next != nullptr)) last.node = last.node->next;
      last.tag = (last.node == nullptr) ? 0 : chain_index_detail::Tag(hashOf(last.node));
     }

   std::uint32_t tag = chain_index_detail::Tag(hash);
   node->next = nullptr;
   if (last.node == nullptr) table[bucket] = node;
   else last.node->next = node;
   if (index->lasts != nullptr) index->lasts[bucket] = { node, tag };
   chain_index_detail::PlaceAtSpot(index, node, tag, last.tag, spot);
  }

/* Links a node at the head of its bucket's chain and enters it in the index
   of a table that pushes, at the spot its lookup found when there is one. */
template <typename Node, typename Hasher>
void ChainIndexPush(void *theEnv, struct chainIndex<Node> *index, Node **table, std::size_t bucket,
                    Node *node, std::uint64_t hash, Hasher hashOf,
                    const struct chainIndexSpot *spot = nullptr)
  {
   VORTE_ASSERT((index->table == table) && (index->end == CHAIN_INDEX_PUSHES) &&
                (bucket < index->buckets));
   chain_index_detail::Reserve(theEnv, index);
   chain_index_detail::KeepEnds(theEnv, index, table, hashOf);

   std::uint32_t tag = chain_index_detail::Tag(hash);
   Node *first = table[bucket];
   if (first != nullptr)
     {
      std::uint32_t firstTag = (index->firstTags != nullptr) ? index->firstTags[bucket]
                                                             : chain_index_detail::Tag(hashOf(first));
      struct chainIndexSlot<Node> *firstSlot = chain_index_detail::SlotWithTag(index, first, firstTag);
      VORTE_ASSERT(firstSlot != nullptr);
      firstSlot->previousTag = tag;
     }
   node->next = first;
   table[bucket] = node;
   if (index->firstTags != nullptr) index->firstTags[bucket] = tag;
   chain_index_detail::PlaceAtSpot(index, node, tag, (std::uint32_t) 0, spot);
  }

namespace chain_index_detail
  {
   /* Reads a slot's tag for its cache line alone. In a large array the
      page's address translation is mostly not cached either, and a software
      prefetch is then dropped; a load that nothing waits for brings in both
      while the code goes on. */
   template <typename Node>
   inline void TouchSlot(const struct chainIndex<Node> *index, std::uint32_t tag)
     { (void) *(const volatile std::uint32_t *) &index->slots[tag & (index->capacity - 1)].tag; }
  }

/* Starts loading the two slots that a push of a node of the given hash into
   the bucket reads, its home and the slot of the chain's first node, whose
   predecessor it becomes: in a large index each is a cache miss, and started
   together before a lookup of the same hash, they overlap. */
template <typename Node>
void ChainIndexPrefetchPush(const struct chainIndex<Node> *index, std::size_t bucket, std::uint64_t hash)
  {
   if (index->capacity == 0) return;
   chain_index_detail::TouchSlot(index, chain_index_detail::Tag(hash));
   if ((index->firstTags != nullptr) && (index->firstTags[bucket] != 0))
     { chain_index_detail::TouchSlot(index, index->firstTags[bucket]); }
  }

/* Unlinks a node of the given hash from its bucket's chain and drops it from
   the index; FALSE, with nothing changed, when the index does not hold it. */
template <typename Node, typename Hasher>
bool ChainIndexUnlink(void *theEnv, struct chainIndex<Node> *index, Node **table, std::size_t bucket,
                      Node *node, std::uint64_t hash, Hasher hashOf)
  {
   VORTE_ASSERT((index->table == table) && (bucket < index->buckets));
   if (index->capacity == 0) return false;
   struct chainIndexSlot<Node> *own =
     chain_index_detail::SlotWithTag(index, node, chain_index_detail::Tag(hash));
   if (own == nullptr) return false;

   std::uint32_t previousTag = own->previousTag;
   Node *previous = nullptr;
   if (previousTag == 0)
     {
      VORTE_ASSERT(table[bucket] == node);
      table[bucket] = node->next;
     }
   else
     {
      struct chainIndexSlot<Node> *previousSlot =
        chain_index_detail::PredecessorSlot(index, node, previousTag);
      VORTE_ASSERT(previousSlot != nullptr);
      previous = previousSlot->node;
      previous->next = node->next;
     }

   Node *following = node->next;
   if (following != nullptr)
     {
      struct chainIndexSlot<Node> *followingSlot = ChainIndexSlotOf(index, following, hashOf);
      VORTE_ASSERT(followingSlot != nullptr);
      followingSlot->previousTag = previousTag;
      if ((previous == nullptr) && (index->firstTags != nullptr))
        { index->firstTags[bucket] = followingSlot->tag; }
     }
   else if (index->lasts != nullptr)
     { index->lasts[bucket] = { previous, previousTag }; }

   chain_index_detail::Erase(index, (std::size_t) (own - index->slots));
   chain_index_detail::Trim(theEnv, index);
   return true;
  }

/* Gives the memory back; the index is no longer built. */
template <typename Node>
void ChainIndexDrop(void *theEnv, struct chainIndex<Node> *index)
  {
   chain_index_detail::FreeSlots(theEnv, index);
   if (index->lasts != nullptr)
     { genfree(theEnv, index->lasts, sizeof(struct chainIndexLast<Node>) * index->buckets); }
   if (index->firstTags != nullptr)
     { genfree(theEnv, index->firstTags, sizeof(std::uint32_t) * index->buckets); }
   *index = { nullptr, nullptr, 0, 0, nullptr, nullptr, 0, CHAIN_INDEX_APPENDS, nullptr, index->changes + 1 };
  }

/* Builds the index of a table of the given number of buckets when it is not
   built for that table: every node of every chain, in table order. */
template <typename Node, typename Hasher>
void ChainIndexEnsure(void *theEnv, struct chainIndex<Node> *index, Node *const *table,
                      std::size_t buckets, enum chainIndexEnd end, Hasher hashOf)
  {
   if (index->table == table) return;
   ChainIndexDrop(theEnv, index);
   index->table = table;
   index->buckets = buckets;
   index->end = end;

   for (std::size_t b = 0; b < buckets; b++)
     {
      std::uint32_t previousTag = 0;
      for (Node *node = table[b]; node != nullptr; node = node->next)
        {
         chain_index_detail::Reserve(theEnv, index);
         std::uint32_t tag = chain_index_detail::Tag(hashOf(node));
         chain_index_detail::Place(index, node, tag, previousTag);
         previousTag = tag;
        }
     }
   chain_index_detail::KeepEnds(theEnv, index, table, hashOf);
  }

/* Whether the index holds exactly the nodes of the table, each with the tag
   of its predecessor in its chain, and the per-bucket array names each
   chain's end; for checks. */
template <typename Node, typename Hasher>
bool ChainIndexAgrees(const struct chainIndex<Node> *index, Node *const *table, std::size_t buckets,
                      Hasher hashOf)
  {
   if ((index->table != table) || (index->buckets != buckets)) return false;

   std::size_t nodes = 0;
   for (std::size_t b = 0; b < buckets; b++)
     {
      Node *last = nullptr;
      std::uint32_t previousTag = 0;
      for (Node *node = table[b]; node != nullptr; node = node->next)
        {
         const struct chainIndexSlot<Node> *slot = ChainIndexSlotOf(index, node, hashOf);
         if ((slot == nullptr) || (slot->previousTag != previousTag)) return false;
         if ((last == nullptr) && (index->firstTags != nullptr) && (index->firstTags[b] != slot->tag))
           { return false; }
         previousTag = slot->tag;
         last = node;
         nodes++;
        }
      if ((index->lasts != nullptr) &&
          ((index->lasts[b].node != last) || (index->lasts[b].tag != previousTag)))
        { return false; }
     }
   if (nodes != index->count) return false;
   return (index->capacity == 0) || (index->count * 4 <= index->capacity * 3);
  }

#endif
