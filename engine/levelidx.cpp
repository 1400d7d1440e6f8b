#include "levelidx.h"

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <vector>

#include "chainidx.h"
#include "setup.h"

namespace
  {
   /* A sibling of an indexed level by its number. */
   struct levelEntry
     {
      std::uint64_t number;
      const void *node;
     };

   /* Siblings in ascending numbers, so from the last of the level to the
      first. */
   using levelList = std::vector<levelEntry>;

   bool SamePlace(const struct levelIndexPlace &a, const struct levelIndexPlace &b)
     { return (a.kind == b.kind) && (a.record == b.record); }

   /* The key of the equality constants of a level that one value at one
      place passes. */
   struct placedConstant
     {
      struct levelIndexPlace place;
      struct levelIndexValue constant;

      bool operator==(const placedConstant &other) const
        {
         return SamePlace(place, other.place) && (constant.type == other.constant.type) &&
                (constant.value == other.constant.value);
        }
     };

   struct placedConstantHash
     {
      std::size_t operator()(const placedConstant &key) const
        {
         std::uint64_t h = ChainIndexMix((std::uint64_t) key.place.kind << 16 | key.constant.type,
                                         (std::uint64_t) (std::uintptr_t) key.place.record);
         return (std::size_t) ChainIndexMix(h, (std::uint64_t) (std::uintptr_t) key.constant.value);
        }
     };

   /* A place of a level, with the number of its equality constants. */
   struct levelPlace
     {
      struct levelIndexPlace place;
      std::size_t constants;
     };

   /* An indexed level: the number its next new first sibling takes, how
      many siblings it holds, and their lists. */
   struct indexedLevel
     {
      std::uint64_t nextNumber = 0;
      std::size_t siblings = 0;
      levelList others;
      std::vector<levelPlace> places;
      std::unordered_map<placedConstant, levelList, placedConstantHash> constants;
     };

   /* Where a node is: its level, its number, and what it is there. */
   struct nodePosition
     {
      struct indexedLevel *level;
      std::uint64_t number;
      struct levelIndexSibling sibling;
     };

   bool NumberedBelow(const levelEntry &entry, std::uint64_t number)
     { return entry.number < number; }

   std::vector<levelPlace>::iterator PlaceOfLevel(struct indexedLevel *level, const struct levelIndexPlace &place)
     {
      return std::find_if(level->places.begin(), level->places.end(),
                          [&](const levelPlace &known) { return SamePlace(known.place, place); });
     }

   /* The entry of the list with the greatest number below the given one:
      the nearest later sibling that the list holds. */
   const levelEntry *NearestBelow(const levelList &list, std::uint64_t number)
     {
      auto after = std::lower_bound(list.begin(), list.end(), number, NumberedBelow);
      return (after == list.begin()) ? nullptr : &*(after - 1);
     }
  }

struct levelIndex
  {
   std::unordered_map<const void *, nodePosition> positions;
   std::vector<std::unique_ptr<indexedLevel>> levels;
  };

/* Enters a node with the next number of its level, at the end of its
   list. */
static void EnterSibling(struct levelIndex *index, struct indexedLevel *level, const void *node,
                         const struct levelIndexSibling &sibling)
  {
   levelList *list = &level->others;
   if (sibling.equalityConstant)
     {
      list = &level->constants[placedConstant { sibling.place, sibling.constant }];
      auto known = PlaceOfLevel(level, sibling.place);
      if (known == level->places.end()) level->places.push_back(levelPlace { sibling.place, 1 });
      else known->constants++;
     }

   std::uint64_t number = level->nextNumber++;
   list->push_back(levelEntry { number, node });
   level->siblings++;
   bool fresh = index->positions.emplace(node, nodePosition { level, number, sibling }).second;
   VORTE_ASSERT(fresh);
  }

bool LevelIsIndexed(const struct levelIndex *index, const void *node)
  { return (index != nullptr) && index->positions.contains(node); }

void IndexLevel(struct levelIndex **index, const struct levelIndexNetwork &network, const void *firstNode)
  {
   if (*index == nullptr) *index = new levelIndex;
   VORTE_ASSERT(! LevelIsIndexed(*index, firstNode));

   std::vector<const void *> siblings;
   for (const void *node = firstNode; node != nullptr; node = (*network.rightSibling)(node))
     { siblings.push_back(node); }

   (*index)->levels.push_back(std::make_unique<indexedLevel>());
   struct indexedLevel *level = (*index)->levels.back().get();
   for (auto node = siblings.rbegin(); node != siblings.rend(); ++node)
     { EnterSibling(*index, level, *node, (*network.describe)(*node)); }
  }

void LevelIndexAddFirst(struct levelIndex *index, const struct levelIndexNetwork &network, const void *node,
                        const void *oldFirst)
  {
   if ((index == nullptr) || (oldFirst == nullptr)) return;
   auto found = index->positions.find(oldFirst);
   if (found == index->positions.end()) return;
   VORTE_ASSERT((*network.rightSibling)(node) == oldFirst);
   EnterSibling(index, found->second.level, node, (*network.describe)(node));
  }

/* Takes the node's entry out of its list, and the list and the place of
   an equality constant out of the level when they hold no more. */
static void LeaveLevel(const struct nodePosition &position)
  {
   struct indexedLevel *level = position.level;
   const struct levelIndexSibling &sibling = position.sibling;
   auto constants = level->constants.end();
   levelList *list = &level->others;
   if (sibling.equalityConstant)
     {
      constants = level->constants.find(placedConstant { sibling.place, sibling.constant });
      VORTE_ASSERT(constants != level->constants.end());
      list = &constants->second;
     }

   auto entry = std::lower_bound(list->begin(), list->end(), position.number, NumberedBelow);
   VORTE_ASSERT((entry != list->end()) && (entry->number == position.number));
   list->erase(entry);
   level->siblings--;
   if (! sibling.equalityConstant) return;

   if (list->empty()) level->constants.erase(constants);
   auto place = PlaceOfLevel(level, sibling.place);
   VORTE_ASSERT(place != level->places.end());
   if (--place->constants == 0) level->places.erase(place);
  }

void LevelIndexRemove(struct levelIndex *index, const void *node)
  {
   if (index == nullptr) return;
   auto found = index->positions.find(node);
   if (found == index->positions.end()) return;

   struct nodePosition position = found->second;
   index->positions.erase(found);
   LeaveLevel(position);
   if (position.level->siblings != 0) return;

   auto owner = std::find_if(index->levels.begin(), index->levels.end(),
                             [&](const std::unique_ptr<indexedLevel> &level) { return level.get() == position.level; });
   VORTE_ASSERT(owner != index->levels.end());
   index->levels.erase(owner);
  }

void DropLevelIndex(struct levelIndex **index)
  {
   delete *index;
   *index = nullptr;
  }

const void *LevelIndexNextCandidate(const struct levelIndex *index, const void *node, const void *entity,
                                    levelIndexValueReader *valueAt)
  {
   auto found = index->positions.find(node);
   VORTE_ASSERT(found != index->positions.end());
   const struct indexedLevel *level = found->second.level;
   std::uint64_t number = found->second.number;

   const levelEntry *nearest = NearestBelow(level->others, number);
   for (const levelPlace &place : level->places)
     {
      struct levelIndexValue value;
      if (! (*valueAt)(place.place, entity, &value)) continue;
      auto constants = level->constants.find(placedConstant { place.place, value });
      if (constants == level->constants.end()) continue;
      const levelEntry *candidate = NearestBelow(constants->second, number);
      if ((candidate != nullptr) && ((nearest == nullptr) || (candidate->number > nearest->number)))
        { nearest = candidate; }
     }
   return (nearest == nullptr) ? nullptr : nearest->node;
  }
