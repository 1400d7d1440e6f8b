#include "crstrtgy.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "argacces.h"
#include "ruledef.h"

/* The outcome of comparing an existing activation with a new one. */
enum Dominance { NEW_DOMINATES, EXISTING_DOMINATES, EQUALLY_DOMINANT };

/* The time tag of a bind's entity, -1 for an empty bind. */
[[gnu::always_inline]] static inline long long BindTimeTag(const union genericMatch &bind)
  {
   const struct alphaMatch *theMatch = bind.theMatch;
   const struct patternEntity *theEntity = (theMatch != nullptr) ? theMatch->matchingItem : nullptr;
   return (theEntity != nullptr) ? (long long) theEntity->timeTag : -1;
  }

/* The time tags of a basis's entities in bind order. */
[[gnu::always_inline]] static inline unsigned GatherTimeTags(struct partialMatch *binds, long long *tags)
  {
   unsigned count = binds->bcount;
   for (unsigned i = 0; i < count; i++) tags[i] = BindTimeTag(binds->binds[i]);
   return count;
  }

/* Largest first. A basis holds few binds, mostly in descending order
   already: insertion sorts them in about one pass. */
static void SortTimeTags(long long *tags, unsigned count)
  {
   for (unsigned i = 1; i < count; i++)
     {
      long long tag = tags[i];
      if (tags[i - 1] >= tag) continue;
      unsigned j = i;
      do
        {
         tags[j] = tags[j - 1];
         j--;
        }
      while ((j > 0) && (tags[j - 1] < tag));
      tags[j] = tag;
     }
  }

/* The lex order of two bases: their time tags sorted largest first are
   compared position by position, the first larger tag dominating, then the
   basis with more binds. */
static enum Dominance CompareSortedTags(const long long *existingTags, unsigned existingCount,
                                        const long long *newTags, unsigned newCount)
  {
   unsigned shorter = std::min(existingCount, newCount);
   for (unsigned i = 0; i < shorter; i++)
     {
      if (newTags[i] > existingTags[i]) return NEW_DOMINATES;
      if (newTags[i] < existingTags[i]) return EXISTING_DOMINATES;
     }
   if (newCount > existingCount) return NEW_DOMINATES;
   if (newCount < existingCount) return EXISTING_DOMINATES;
   return EQUALLY_DOMINANT;
  }

/* Kept out of line: the comparisons that need it are few, and its arrays
   would make every comparison set up a large frame. */
[[gnu::noinline]] static enum Dominance CompareBySorting(const long long *existingTags, unsigned existingCount,
                                                         const long long *newTags, unsigned newCount)
  {
   long long existingSorted[MAXIMUM_BIND_COUNT + 1], newSorted[MAXIMUM_BIND_COUNT + 1];
   std::copy(existingTags, existingTags + existingCount, existingSorted);
   std::copy(newTags, newTags + newCount, newSorted);
   SortTimeTags(existingSorted, existingCount);
   SortTimeTags(newSorted, newCount);
   return CompareSortedTags(existingSorted, existingCount, newSorted, newCount);
  }

/* The same order from the tags in bind order. The first difference of the
   sorted arrays is the largest tag that one basis holds more often than the
   other (a longer basis whose first tags are the other's holds its extra
   ones), and that basis dominates. Tags equal at the same bind position are
   held by both and cancel out; then, unless both hold the largest tag left,
   it decides without sorting. Activations of one rule mostly differ in a
   few binds only. The contest takes the tags position by position. */
struct tagContest
  {
   static constexpr long long NO_TAG = -2;
   long long existingLargest = NO_TAG;
   long long newLargest = NO_TAG;

   void AtSamePosition(long long existingTag, long long newTag)
     {
      if (existingTag == newTag) return;
      existingLargest = std::max(existingLargest, existingTag);
      newLargest = std::max(newLargest, newTag);
     }
   void ExistingOnly(long long existingTag) { existingLargest = std::max(existingLargest, existingTag); }
   void NewOnly(long long newTag) { newLargest = std::max(newLargest, newTag); }

   enum Dominance Outcome(const long long *existingTags, unsigned existingCount, const long long *newTags,
                          unsigned newCount) const
     {
      if (newLargest > existingLargest) return NEW_DOMINATES;
      if (newLargest < existingLargest) return EXISTING_DOMINATES;
      if (newLargest == NO_TAG) return EQUALLY_DOMINANT;
      return CompareBySorting(existingTags, existingCount, newTags, newCount);
     }
  };

[[gnu::always_inline]] static inline enum Dominance CompareTimeTags(const long long *existingTags, unsigned existingCount,
                                      const long long *newTags, unsigned newCount)
  {
   tagContest contest;
   unsigned shorter = std::min(existingCount, newCount);
   for (unsigned i = 0; i < shorter; i++) contest.AtSamePosition(existingTags[i], newTags[i]);
   for (unsigned i = shorter; i < existingCount; i++) contest.ExistingOnly(existingTags[i]);
   for (unsigned i = shorter; i < newCount; i++) contest.NewOnly(newTags[i]);
   return contest.Outcome(existingTags, existingCount, newTags, newCount);
  }

/* GatherTimeTags of a basis, contesting each tag with the existing ones as
   it is gathered. */
[[gnu::always_inline]] static inline tagContest GatherContestedTags(struct partialMatch *binds, long long *tags,
                                                                   unsigned *count, const long long *existingTags,
                                                                   unsigned existingCount)
  {
   tagContest contest;
   *count = binds->bcount;
   unsigned shorter = std::min(existingCount, *count);
   for (unsigned i = 0; i < shorter; i++)
     {
      tags[i] = BindTimeTag(binds->binds[i]);
      contest.AtSamePosition(existingTags[i], tags[i]);
     }
   for (unsigned i = shorter; i < *count; i++)
     {
      tags[i] = BindTimeTag(binds->binds[i]);
      contest.NewOnly(tags[i]);
     }
   for (unsigned i = shorter; i < existingCount; i++) contest.ExistingOnly(existingTags[i]);
   return contest;
  }

/* The new activation of one placement, with its basis's time tags gathered
   at the first comparison that needs them, once for the whole placement. */
struct placement
  {
   void *theEnv;
   struct activation *newActivation;
   mutable bool gathered;
   mutable unsigned newCount;
   mutable unsigned long comparisons;
   mutable long long newTags[MAXIMUM_BIND_COUNT + 1];

   /* Nothing gathered nor compared yet; the tags are written when first
      gathered. */
   placement(void *env, struct activation *activation)
     : theEnv(env), newActivation(activation), gathered(false), newCount(0), comparisons(0)
     {}

   const long long *Tags() const
     {
      if (! gathered) newCount = GatherTimeTags(newActivation->basis, newTags);
      gathered = true;
      return newTags;
     }
  };

/* The time tags of an activation on the agenda: kept, while every time tag
   of every basis is fixed, for the activations compared last. */
static const long long *ExistingTags(void *theEnv, struct activation *existing, long long *scratch, unsigned *count)
  {
   struct agendaData *data = AgendaData(theEnv);
   if (data->ChangedBases || (existing->basis->bcount > KEPT_BASIS_TAGS))
     {
      *count = GatherTimeTags(existing->basis, scratch);
      return scratch;
     }

   struct keptBasis &entry = data->KeptBases[(existing->timetag) % KEPT_BASIS_CACHE_SIZE];
   if ((entry.theActivation != existing) || (entry.timetag != existing->timetag))
     {
      entry.theActivation = existing;
      entry.timetag = existing->timetag;
      entry.count = GatherTimeTags(existing->basis, entry.tags);
     }
   *count = entry.count;
   return entry.tags;
  }

/* The new activation's tags, gathered for this placement, serve the next
   placements that compare with it. */
static void KeepGatheredTags(struct agendaData *data, const struct placement &thePlacement)
  {
   struct activation *newActivation = thePlacement.newActivation;
   if ((! thePlacement.gathered) || data->ChangedBases || (thePlacement.newCount > KEPT_BASIS_TAGS)) return;

   struct keptBasis &entry = data->KeptBases[(newActivation->timetag) % KEPT_BASIS_CACHE_SIZE];
   entry.theActivation = newActivation;
   entry.timetag = newActivation->timetag;
   entry.count = thePlacement.newCount;
   std::memcpy(entry.tags, thePlacement.newTags, sizeof(long long) * thePlacement.newCount);
  }

/* lex compares the whole bases, then the rules' complexities; mea first
   the first binds' time tags (-1 for none): the new activation dominates
   when its tag is the larger and positive, or the existing one's is the
   larger and not positive, so that an empty first bind ranks above a first
   entity with time tag 0. The comparison of the whole bases is asked of
   timeTagOrder only when the first binds do not decide. */
template <typename TimeTagOrder>
[[gnu::always_inline]] static inline enum Dominance DecideDominance(int strategy, const long long *existingTags,
                                                                   unsigned existingCount, struct defrule *existingRule,
                                                                   const long long *newTags, unsigned newCount,
                                                                   struct defrule *newRule, TimeTagOrder timeTagOrder)
  {
   if (strategy == MEA_STRATEGY)
     {
      long long existingTag = (existingCount == 0) ? -1 : existingTags[0];
      long long newTag = (newCount == 0) ? -1 : newTags[0];
      if (existingTag != newTag)
        {
         if ((newTag > existingTag) && (newTag > 0)) return NEW_DOMINATES;
         if ((existingTag > newTag) && (existingTag <= 0)) return NEW_DOMINATES;
         return EXISTING_DOMINATES;
        }
     }

   enum Dominance outcome = timeTagOrder();
   if (outcome != EQUALLY_DOMINANT) return outcome;

   if (newRule->complexity > existingRule->complexity) return NEW_DOMINATES;
   if (newRule->complexity < existingRule->complexity) return EXISTING_DOMINATES;
   return EQUALLY_DOMINANT;
  }

[[gnu::always_inline]] static inline enum Dominance CompareGatheredTags(int strategy, const long long *existingTags,
                                                                       unsigned existingCount,
                                                                       struct defrule *existingRule,
                                                                       const long long *newTags, unsigned newCount,
                                                                       struct defrule *newRule)
  {
   return DecideDominance(strategy, existingTags, existingCount, existingRule, newTags, newCount, newRule,
                          [=]() { return CompareTimeTags(existingTags, existingCount, newTags, newCount); });
  }

static enum Dominance CompareActivations(int strategy, struct activation *existing,
                                         const struct placement &thePlacement)
  {
   long long scratch[MAXIMUM_BIND_COUNT + 1];
   unsigned existingCount;
   const long long *existingTags = ExistingTags(thePlacement.theEnv, existing, scratch, &existingCount);
   const long long *newTags = thePlacement.Tags();
   return CompareGatheredTags(strategy, existingTags, existingCount, existing->theRule, newTags,
                              thePlacement.newCount, thePlacement.newActivation->theRule);
  }

/* Under lex and mea the existing activation comes first when it dominates,
   or when they are equal and it is the older. */
static bool ExistingComesFirst(enum Dominance outcome, struct activation *existing, struct activation *newActivation)
  {
   return (outcome == EXISTING_DOMINATES) ||
          ((outcome == EQUALLY_DOMINANT) && (newActivation->timetag > existing->timetag));
  }

/* Whether an activation of the group comes before the new one: the order
   in which each strategy keeps a salience group. */
static bool ComesBefore(int strategy, struct activation *current, const struct placement &thePlacement)
  {
   struct activation *newActivation = thePlacement.newActivation;
   bool newer = newActivation->timetag > current->timetag;
   thePlacement.comparisons++;
   switch (strategy)
     {
      case BREADTH_STRATEGY:
        return current->timetag <= newActivation->timetag;
      case LEX_STRATEGY:
      case MEA_STRATEGY:
        return ExistingComesFirst(CompareActivations(strategy, current, thePlacement), current, newActivation);
      case COMPLEXITY_STRATEGY:
      case SIMPLICITY_STRATEGY:
        {
         int newComplexity = (int) newActivation->theRule->complexity;
         int currentComplexity = (int) current->theRule->complexity;
         if (newComplexity == currentComplexity) return newer;
         return (strategy == COMPLEXITY_STRATEGY) ? (newComplexity < currentComplexity)
                                                  : (newComplexity > currentComplexity);
        }
      case RANDOM_STRATEGY:
        if (newActivation->randomID == current->randomID) return newer;
        return newActivation->randomID > current->randomID;
      case DEPTH_STRATEGY:
      default:
        return newActivation->timetag < current->timetag;
     }
  }

/* The walks of the strategies, each inside the group. lastAct starts as the
   previous group's last activation (none for the highest salience); the
   result is the activation to insert after, none for the agenda's head.
   Breadth walks back from the group's last activation; lex and mea first
   try the group's last one, for activations that belong at the end; the
   others walk from the group's first. */
static struct activation *StrategyWalk(int strategy, const struct placement &thePlacement,
                                       struct salienceGroup *theGroup, struct activation *lastAct)
  {
   if (theGroup->first == nullptr) return lastAct;

   if (strategy == BREADTH_STRATEGY)
     {
      for (struct activation *current = theGroup->last; ; current = current->prev)
        {
         if (ComesBefore(strategy, current, thePlacement)) return current;
         if (current == theGroup->first) return lastAct;
        }
     }

   if (((strategy == LEX_STRATEGY) || (strategy == MEA_STRATEGY)) &&
       ComesBefore(strategy, theGroup->last, thePlacement))
     { return theGroup->last; }

   for (struct activation *current = theGroup->first; ; current = current->next)
     {
      if (! ComesBefore(strategy, current, thePlacement)) break;
      lastAct = current;
      if (current == theGroup->last) break;
     }
   return lastAct;
  }

/* In a group kept in its strategy's order the new activation has one
   place, whatever activation of the group the search starts from: the
   search goes forward or back from the last placement to the neighbours
   that come before and after it. */
static struct activation *SearchFrom(int strategy, const struct placement &thePlacement,
                                     struct salienceGroup *theGroup, struct activation *start,
                                     struct activation *lastAct)
  {
   if (ComesBefore(strategy, start, thePlacement))
     {
      while ((start != theGroup->last) && ComesBefore(strategy, start->next, thePlacement)) start = start->next;
      return start;
     }
   while (start != theGroup->first)
     {
      if (ComesBefore(strategy, start->prev, thePlacement)) return start->prev;
      start = start->prev;
     }
   return lastAct;
  }

/****************************/
/* The placement index      */
/****************************/

/* Forgets the index, leaving its array for the next one. */
void ForgetPlacementIndex(void *theEnv)
  {
   struct agendaData *data = AgendaData(theEnv);
   if (data->PlacementIndexGroup == nullptr) return;
   for (std::size_t i = data->PlacementIndexBegin; i < data->PlacementIndexEnd; i++)
     {
      struct activation *landmark = data->PlacementIndex[i];
      if (landmark != nullptr) landmark->indexSlot = 0;
     }
   data->PlacementIndexGroup = nullptr;
   data->PlacementIndexBegin = 0;
   data->PlacementIndexEnd = 0;
   data->PlacementIndexHoles = 0;
  }

void FreePlacementIndex(void *theEnv)
  {
   struct agendaData *data = AgendaData(theEnv);
   if (data->PlacementIndex != nullptr)
     { genfree(theEnv, data->PlacementIndex, sizeof(struct activation *) * data->PlacementIndexCapacity); }
   data->PlacementIndex = nullptr;
   data->PlacementIndexCapacity = 0;
   data->PlacementIndexGroup = nullptr;
  }

static void SetLandmark(struct agendaData *data, std::size_t slot, struct activation *landmark)
  {
   data->PlacementIndex[slot] = landmark;
   if (landmark != nullptr) landmark->indexSlot = (std::uint32_t) (slot + 1);
  }

static void BuildPlacementIndex(void *theEnv, struct salienceGroup *theGroup)
  {
   struct agendaData *data = AgendaData(theEnv);
   ForgetPlacementIndex(theEnv);

   std::size_t size = 1;
   for (struct activation *current = theGroup->first; current != theGroup->last; current = current->next) size++;
   std::size_t slots = size / PLACEMENT_INDEX_SPACING + 1;
   if (slots > data->PlacementIndexCapacity)
     {
      FreePlacementIndex(theEnv);
      data->PlacementIndex = (struct activation **) genalloc(theEnv, sizeof(struct activation *) * slots);
      data->PlacementIndexCapacity = slots;
     }

   std::size_t slot = 0, position = 0;
   for (struct activation *current = theGroup->first; ; current = current->next, position++)
     {
      if ((position % PLACEMENT_INDEX_SPACING) == 0) SetLandmark(data, slot++, current);
      if (current == theGroup->last) break;
     }
   VORTE_ASSERT(slot <= slots);
   data->PlacementIndexGroup = theGroup;
   data->PlacementIndexEnd = slot;
   data->PlacementIndexBuiltSize = size;
  }

/* The slot of the last landmark that comes before the new activation, or
   PlacementIndexEnd when none does. A hole takes the answer of the nearest
   landmark before it. */
static std::size_t LandmarkBefore(struct agendaData *data, int strategy, const struct placement &thePlacement)
  {
   std::size_t low = data->PlacementIndexBegin, high = data->PlacementIndexEnd;
   std::size_t found = data->PlacementIndexEnd;
   while (low < high)
     {
      std::size_t middle = low + (high - low) / 2;
      std::size_t probe = middle;
      while ((probe > low) && (data->PlacementIndex[probe] == nullptr)) probe--;
      struct activation *landmark = data->PlacementIndex[probe];
      if (landmark == nullptr)
        { low = middle + 1; }
      else if (ComesBefore(strategy, landmark, thePlacement))
        {
         found = probe;
         low = middle + 1;
        }
      else
        { high = probe; }
     }
   return found;
  }

/* From the landmark before the new activation, or the group's first; a
   walk longer than the spacing takes the landmark along to where it ended,
   so that placements that keep going to one place (the end of a run of
   equal rank) walk little. */
static struct activation *IndexedPlacement(struct agendaData *data, int strategy,
                                           const struct placement &thePlacement,
                                           struct salienceGroup *theGroup, struct activation *lastAct)
  {
   std::size_t slot = LandmarkBefore(data, strategy, thePlacement);
   if (slot == data->PlacementIndexEnd) return SearchFrom(strategy, thePlacement, theGroup, theGroup->first, lastAct);

   unsigned long before = thePlacement.comparisons;
   struct activation *place = SearchFrom(strategy, thePlacement, theGroup, data->PlacementIndex[slot], lastAct);
   if ((thePlacement.comparisons - before > PLACEMENT_INDEX_SPACING) && (place->indexSlot == 0))
     {
      data->PlacementIndex[slot]->indexSlot = 0;
      SetLandmark(data, slot, place);
     }
   return place;
  }

/* Long walks add up; once they have cost as much as walking the group, the
   group they are in is indexed anew. */
static void NotePlacementWalk(void *theEnv, struct salienceGroup *theGroup, unsigned long comparisons)
  {
   struct agendaData *data = AgendaData(theEnv);
   if (comparisons <= 2 * PLACEMENT_INDEX_SPACING) return;
   data->PlacementComparisons += comparisons;
   unsigned long budget = std::max((unsigned long) PLACEMENT_INDEX_BUDGET, (unsigned long) data->PlacementIndexBuiltSize);
   if (data->PlacementComparisons < budget) return;
   data->PlacementComparisons = 0;
   bool tagOrder = (data->Strategy == LEX_STRATEGY) || (data->Strategy == MEA_STRATEGY);
   if (data->UnorderedGroups || (tagOrder && data->ChangedBases)) return;
   BuildPlacementIndex(theEnv, theGroup);
  }

/* Drops the holes at the ends at once, and the others once they are an
   eighth of the slots. */
static void SqueezePlacementIndex(struct agendaData *data)
  {
   while ((data->PlacementIndexBegin < data->PlacementIndexEnd) &&
          (data->PlacementIndex[data->PlacementIndexBegin] == nullptr))
     {
      data->PlacementIndexBegin++;
      data->PlacementIndexHoles--;
     }
   while ((data->PlacementIndexEnd > data->PlacementIndexBegin) &&
          (data->PlacementIndex[data->PlacementIndexEnd - 1] == nullptr))
     {
      data->PlacementIndexEnd--;
      data->PlacementIndexHoles--;
     }
   if (8 * data->PlacementIndexHoles <= data->PlacementIndexEnd - data->PlacementIndexBegin) return;

   std::size_t kept = 0;
   for (std::size_t i = data->PlacementIndexBegin; i < data->PlacementIndexEnd; i++)
     { if (data->PlacementIndex[i] != nullptr) SetLandmark(data, kept++, data->PlacementIndex[i]); }
   data->PlacementIndexBegin = 0;
   data->PlacementIndexEnd = kept;
   data->PlacementIndexHoles = 0;
  }

void UnindexActivation(void *theEnv, struct activation *theActivation)
  {
   struct agendaData *data = AgendaData(theEnv);
   struct salienceGroup *theGroup = data->PlacementIndexGroup;
   if (theGroup == nullptr) return;
   if ((theGroup->first == theActivation) && (theGroup->last == theActivation))
     {
      ForgetPlacementIndex(theEnv);
      return;
     }
   if (theActivation->indexSlot == 0) return;

   std::size_t slot = theActivation->indexSlot - 1;
   VORTE_ASSERT(data->PlacementIndex[slot] == theActivation);
   theActivation->indexSlot = 0;
   struct activation *neighbour = (theActivation == theGroup->first) ? theActivation->next : theActivation->prev;
   if (neighbour->indexSlot == 0) SetLandmark(data, slot, neighbour);
   else
     {
      data->PlacementIndex[slot] = nullptr;
      data->PlacementIndexHoles++;
     }
   SqueezePlacementIndex(data);
  }

static struct activation *FindPlacement(void *theEnv, const struct placement &thePlacement,
                                        struct salienceGroup *theGroup)
  {
   struct agendaData *data = AgendaData(theEnv);
   int strategy = data->Strategy;
   struct activation *lastAct = (theGroup->prev == nullptr) ? nullptr : theGroup->prev->last;

   /* The first step of the depth and breadth walks, in line: a new
      activation is mostly the newest, and goes first (depth) or last
      (breadth) of its group. */
   struct activation *newActivation = thePlacement.newActivation;
   if ((strategy == DEPTH_STRATEGY) && (theGroup->first != nullptr) &&
       (newActivation->timetag >= theGroup->first->timetag))
     { return lastAct; }
   if ((strategy == BREADTH_STRATEGY) && (theGroup->last != nullptr) &&
       (theGroup->last->timetag <= newActivation->timetag))
     { return theGroup->last; }

   if (data->PlacementIndexGroup == theGroup)
     { return IndexedPlacement(data, strategy, thePlacement, theGroup, lastAct); }

   bool tagOrder = (strategy == LEX_STRATEGY) || (strategy == MEA_STRATEGY);
   bool searchable = (data->LastPlacement != nullptr) && (data->LastPlacementGroup == theGroup) &&
                     (! data->UnorderedGroups) && (! (tagOrder && data->ChangedBases));
   if (! searchable) return StrategyWalk(strategy, thePlacement, theGroup, lastAct);
   return SearchFrom(strategy, thePlacement, theGroup, data->LastPlacement, lastAct);
  }

void PlaceActivation(void *theEnv, struct activation **whichAgenda, struct activation *newActivation,
                     struct salienceGroup *theGroup)
  {
   struct agendaData *data = AgendaData(theEnv);
   data->AgendaChanged = TRUE;

   if (*whichAgenda == nullptr)
     {
      VORTE_ASSERT(theGroup->first == nullptr);
      *whichAgenda = newActivation;
      theGroup->first = newActivation;
      theGroup->last = newActivation;
      data->LastPlacement = newActivation;
      data->LastPlacementGroup = theGroup;
      return;
     }

   struct placement thePlacement(theEnv, newActivation);
   struct activation *previousLast = (theGroup->prev == nullptr) ? nullptr : theGroup->prev->last;
   intBool wasEmpty = (theGroup->first == nullptr);
   struct activation *lastAct = FindPlacement(theEnv, thePlacement, theGroup);

   if ((lastAct == nullptr) || (lastAct == previousLast)) theGroup->first = newActivation;
   if (wasEmpty || (lastAct == theGroup->last)) theGroup->last = newActivation;

   if (lastAct == nullptr)
     {
      newActivation->prev = nullptr;
      newActivation->next = *whichAgenda;
      (*whichAgenda)->prev = newActivation;
      *whichAgenda = newActivation;
     }
   else
     {
      newActivation->prev = lastAct;
      newActivation->next = lastAct->next;
      if (lastAct->next != nullptr) lastAct->next->prev = newActivation;
      lastAct->next = newActivation;
     }
   data->LastPlacement = newActivation;
   data->LastPlacementGroup = theGroup;
   KeepGatheredTags(data, thePlacement);
   NotePlacementWalk(theEnv, theGroup, thePlacement.comparisons);
  }

intBool ActivationComesBefore(void *theEnv, struct activation *theActivation, struct activation *other)
  {
   if (theActivation->salience != other->salience) return theActivation->salience > other->salience;
   struct placement thePlacement(theEnv, other);
   return ComesBefore(AgendaData(theEnv)->Strategy, theActivation, thePlacement);
  }

/* One activation being sorted, with its basis's time tags gathered once
   into a shared pool when its strategy compares them. */
struct sortEntry
  {
   struct activation *theActivation;
   std::size_t tagsAt;
   unsigned count;
  };

/* Cuts the entries into runs in order (a run in reverse order is turned
   round) and answers where each begins. */
template <typename Before>
static std::vector<std::size_t> FindRuns(std::vector<struct sortEntry> &entries, Before before)
  {
   std::vector<std::size_t> runStarts;
   for (std::size_t start = 0; start < entries.size(); )
     {
      runStarts.push_back(start);
      std::size_t end = start + 1;
      if ((end < entries.size()) && before(entries[end], entries[start]))
        {
         while ((end < entries.size()) && before(entries[end], entries[end - 1])) end++;
         std::reverse(entries.begin() + (std::ptrdiff_t) start, entries.begin() + (std::ptrdiff_t) end);
        }
      else
        { while ((end < entries.size()) && (! before(entries[end], entries[end - 1]))) end++; }
      start = end;
     }
   return runStarts;
  }

/* Merges neighbouring runs pairwise until one is left. Two runs already in
   order, the first's last entry before the second's first, are joined
   without a merge: an agenda a step or two out of order, as a change of
   strategy mostly leaves one, costs about a comparison an entry. */
template <typename Before>
static void MergeRuns(std::vector<struct sortEntry> &entries, std::vector<std::size_t> runStarts, Before before)
  {
   std::vector<struct sortEntry> scratch(entries.size());
   while (runStarts.size() > 1)
     {
      std::vector<std::size_t> merged;
      for (std::size_t i = 0; i < runStarts.size(); i += 2)
        {
         merged.push_back(runStarts[i]);
         if (i + 1 == runStarts.size()) break;
         std::size_t begin = runStarts[i], middle = runStarts[i + 1];
         std::size_t end = (i + 2 < runStarts.size()) ? runStarts[i + 2] : entries.size();
         if (! before(entries[middle], entries[middle - 1])) continue;
         auto first = entries.begin() + (std::ptrdiff_t) begin;
         std::merge(first, entries.begin() + (std::ptrdiff_t) middle, entries.begin() + (std::ptrdiff_t) middle,
                    entries.begin() + (std::ptrdiff_t) end, scratch.begin(), before);
         std::copy(scratch.begin(), scratch.begin() + (std::ptrdiff_t) (end - begin), first);
        }
      runStarts.swap(merged);
     }
  }

void SortInStrategyOrder(void *theEnv, std::vector<struct activation *> &order)
  {
   int strategy = AgendaData(theEnv)->Strategy;
   bool tagOrder = (strategy == LEX_STRATEGY) || (strategy == MEA_STRATEGY);
   std::vector<long long> tags;
   std::vector<struct sortEntry> entries;
   entries.reserve(order.size());
   for (struct activation *theActivation : order)
     {
      struct sortEntry entry = { theActivation, tags.size(), 0 };
      if (tagOrder)
        {
         tags.resize(entry.tagsAt + theActivation->basis->bcount);
         entry.count = GatherTimeTags(theActivation->basis, tags.data() + entry.tagsAt);
        }
      entries.push_back(entry);
     }

   /* Salience first; then, with the tags gathered, the comparison a
      placement makes. */
   auto before = [&](const struct sortEntry &a, const struct sortEntry &b)
     {
      struct activation *first = a.theActivation, *second = b.theActivation;
      if (first->salience != second->salience) return first->salience > second->salience;
      if (! tagOrder)
        {
         struct placement thePlacement(theEnv, second);
         return ComesBefore(strategy, first, thePlacement);
        }
      enum Dominance outcome = CompareGatheredTags(strategy, tags.data() + a.tagsAt, a.count, first->theRule,
                                                   tags.data() + b.tagsAt, b.count, second->theRule);
      return ExistingComesFirst(outcome, first, second);
     };
   MergeRuns(entries, FindRuns(entries, before), before);

   for (std::size_t i = 0; i < entries.size(); i++) order[i] = entries[i].theActivation;
  }

/* Each activation is compared with the first so far. Under lex and mea the
   tags of each are gathered once, and contested with the first's as they
   are; those of the first so far stay gathered while it stays first. */
struct activation *FirstInStrategyOrder(void *theEnv, struct activation *list, struct defruleModule *theModuleItem)
  {
   int strategy = AgendaData(theEnv)->Strategy;
   bool tagOrder = (strategy == LEX_STRATEGY) || (strategy == MEA_STRATEGY);
   long long buffers[2][MAXIMUM_BIND_COUNT + 1];
   long long *firstTags = buffers[0], *tags = buffers[1];
   unsigned firstCount = 0;
   bool firstGathered = false;
   struct activation *first = nullptr;

   for (struct activation *theActivation = list; theActivation != nullptr; theActivation = theActivation->next)
     {
      if ((struct defruleModule *) theActivation->theRule->header.whichModule != theModuleItem) continue;
      if ((first != nullptr) && tagOrder && (theActivation->salience == first->salience))
        {
         if (! firstGathered) firstCount = GatherTimeTags(first->basis, firstTags);
         firstGathered = true;
         unsigned count;
         tagContest contest = GatherContestedTags(theActivation->basis, tags, &count, firstTags, firstCount);
         enum Dominance outcome =
            DecideDominance(strategy, firstTags, firstCount, first->theRule, tags, count, theActivation->theRule,
                            [&]() { return contest.Outcome(firstTags, firstCount, tags, count); });
         if (ExistingComesFirst(outcome, first, theActivation)) continue;
         std::swap(firstTags, tags);
         firstCount = count;
         first = theActivation;
         continue;
        }
      if ((first == nullptr) || (! ActivationComesBefore(theEnv, first, theActivation)))
        {
         first = theActivation;
         firstGathered = false;
        }
     }
   return first;
  }

/********************/
/* The setting      */
/********************/

int EnvSetStrategy(void *theEnv, int value)
  {
   PlacePendingActivations(theEnv);
   int oldStrategy = AgendaData(theEnv)->Strategy;
   AgendaData(theEnv)->Strategy = value;
   if (oldStrategy != value) EnvReorderAgenda(theEnv, nullptr);
   return oldStrategy;
  }

int EnvGetStrategy(void *theEnv)
  { return AgendaData(theEnv)->Strategy; }

static const char *const STRATEGY_NAMES[] =
  { "depth", "breadth", "lex", "mea", "complexity", "simplicity", "random" };

const char *GetStrategyName(int strategy)
  {
   if ((strategy < DEPTH_STRATEGY) || (strategy > RANDOM_STRATEGY)) return "unknown";
   return STRATEGY_NAMES[strategy];
  }

void *GetStrategyCommand(void *theEnv)
  {
   EnvArgCountCheck(theEnv, "get-strategy", EXACTLY, 0);
   return EnvAddSymbol(theEnv, GetStrategyName(EnvGetStrategy(theEnv)));
  }

void *SetStrategyCommand(void *theEnv)
  {
   return SetNamedSettingCommand(theEnv, "set-strategy", STRATEGY_NAMES, RANDOM_STRATEGY + 1,
                                 "symbol with value depth, breadth, lex, mea, complexity, simplicity, or random",
                                 EnvSetStrategy, EnvGetStrategy(theEnv));
  }
