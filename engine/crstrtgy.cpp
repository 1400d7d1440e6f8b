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
   mutable long long newTags[MAXIMUM_BIND_COUNT + 1];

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

   struct placement thePlacement;
   thePlacement.theEnv = theEnv;
   thePlacement.newActivation = newActivation;
   thePlacement.gathered = false;
   thePlacement.newCount = 0;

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
  }

intBool ActivationComesBefore(void *theEnv, struct activation *theActivation, struct activation *other)
  {
   if (theActivation->salience != other->salience) return theActivation->salience > other->salience;
   struct placement thePlacement;
   thePlacement.theEnv = theEnv;
   thePlacement.newActivation = other;
   thePlacement.gathered = false;
   thePlacement.newCount = 0;
   return ComesBefore(AgendaData(theEnv)->Strategy, theActivation, thePlacement);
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
