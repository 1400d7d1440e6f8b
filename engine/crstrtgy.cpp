#include "crstrtgy.h"

#include <algorithm>
#include <cstring>

#include "argacces.h"
#include "ruledef.h"

/* The outcome of comparing an existing activation with a new one. */
enum Dominance { NEW_DOMINATES, EXISTING_DOMINATES, EQUALLY_DOMINANT };

/* The time tags of a basis's entities, -1 for an empty bind, largest first.
   A basis holds few binds, mostly in descending order already: the tags are
   gathered first, then put in order by insertion. */
static unsigned SortPartialMatch(struct partialMatch *binds, long long *sorted)
  {
   unsigned count = binds->bcount;
   const union genericMatch *theBinds = binds->binds;
   for (unsigned i = 0; i < count; i++)
     {
      const struct alphaMatch *theMatch = theBinds[i].theMatch;
      const struct patternEntity *theEntity = (theMatch != nullptr) ? theMatch->matchingItem : nullptr;
      sorted[i] = (theEntity != nullptr) ? (long long) theEntity->timeTag : -1;
     }

   for (unsigned i = 1; i < count; i++)
     {
      long long tag = sorted[i];
      if (sorted[i - 1] >= tag) continue;
      unsigned j = i;
      do
        {
         sorted[j] = sorted[j - 1];
         j--;
        }
      while ((j > 0) && (sorted[j - 1] < tag));
      sorted[j] = tag;
     }
   return count;
  }

/* The new activation of one placement, with its sorted time tags made at
   the first comparison that needs them, once for the whole placement. */
struct placement
  {
   void *theEnv;
   struct activation *newActivation;
   mutable bool sorted;
   mutable unsigned newCount;
   mutable long long newTags[MAXIMUM_BIND_COUNT + 1];

   const long long *SortedTags() const
     {
      if (! sorted) newCount = SortPartialMatch(newActivation->basis, newTags);
      sorted = true;
      return newTags;
     }
  };

/* The sorted time tags of an activation on the agenda: kept, while every
   time tag of every basis is fixed, for the activations compared last. */
static const long long *ExistingTags(void *theEnv, struct activation *existing, long long *scratch, unsigned *count)
  {
   struct agendaData *data = AgendaData(theEnv);
   if (data->ChangedBases || (existing->basis->bcount > SORTED_BASIS_TAGS))
     {
      *count = SortPartialMatch(existing->basis, scratch);
      return scratch;
     }

   struct sortedBasis &entry = data->SortedBases[(existing->timetag) % SORTED_BASIS_CACHE_SIZE];
   if ((entry.theActivation != existing) || (entry.timetag != existing->timetag))
     {
      entry.theActivation = existing;
      entry.timetag = existing->timetag;
      entry.count = SortPartialMatch(existing->basis, entry.tags);
     }
   *count = entry.count;
   return entry.tags;
  }

/* The new activation's tags, sorted for this placement, serve the next
   placements that compare with it. */
static void KeepSortedTags(struct agendaData *data, const struct placement &thePlacement)
  {
   struct activation *newActivation = thePlacement.newActivation;
   if ((! thePlacement.sorted) || data->ChangedBases || (thePlacement.newCount > SORTED_BASIS_TAGS))
     { return; }

   struct sortedBasis &entry = data->SortedBases[(newActivation->timetag) % SORTED_BASIS_CACHE_SIZE];
   entry.theActivation = newActivation;
   entry.timetag = newActivation->timetag;
   entry.count = thePlacement.newCount;
   std::memcpy(entry.tags, thePlacement.newTags, sizeof(long long) * thePlacement.newCount);
  }

static enum Dominance ComparePartialMatches(struct activation *existing, const struct placement &thePlacement)
  {
   long long scratch[MAXIMUM_BIND_COUNT + 1];
   unsigned existingCount;
   const long long *existingTags = ExistingTags(thePlacement.theEnv, existing, scratch, &existingCount);
   const long long *newTags = thePlacement.SortedTags();
   unsigned newCount = thePlacement.newCount;

   unsigned shorter = std::min(existingCount, newCount);
   for (unsigned i = 0; i < shorter; i++)
     {
      if (newTags[i] > existingTags[i]) return NEW_DOMINATES;
      if (newTags[i] < existingTags[i]) return EXISTING_DOMINATES;
     }

   if (newCount > existingCount) return NEW_DOMINATES;
   if (newCount < existingCount) return EXISTING_DOMINATES;

   unsigned newComplexity = thePlacement.newActivation->theRule->complexity;
   if (newComplexity > existing->theRule->complexity) return NEW_DOMINATES;
   if (newComplexity < existing->theRule->complexity) return EXISTING_DOMINATES;
   return EQUALLY_DOMINANT;
  }

static long long FirstBindTimeTag(struct activation *theActivation)
  {
   struct partialMatch *basis = theActivation->basis;
   if (basis->bcount == 0) return -1;
   struct alphaMatch *theMatch = basis->binds[0].theMatch;
   if ((theMatch == nullptr) || (theMatch->matchingItem == nullptr)) return -1;
   return (long long) theMatch->matchingItem->timeTag;
  }

/* The first patterns decide; an empty first bind ranks above a first
   entity with time tag 0. */
static enum Dominance CompareMEA(struct activation *existing, const struct placement &thePlacement)
  {
   long long existingTag = FirstBindTimeTag(existing);
   long long newTag = FirstBindTimeTag(thePlacement.newActivation);

   if (existingTag == newTag) return ComparePartialMatches(existing, thePlacement);
   if ((newTag > existingTag) && (newTag > 0)) return NEW_DOMINATES;
   if ((existingTag > newTag) && (existingTag <= 0)) return NEW_DOMINATES;
   return EXISTING_DOMINATES;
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
        {
         enum Dominance outcome = (strategy == LEX_STRATEGY) ? ComparePartialMatches(current, thePlacement)
                                                             : CompareMEA(current, thePlacement);
         return (outcome == EXISTING_DOMINATES) || ((outcome == EQUALLY_DOMINANT) && newer);
        }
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
   thePlacement.sorted = false;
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
   KeepSortedTags(data, thePlacement);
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
