#include "crstrtgy.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include "argacces.h"
#include "ruledef.h"

/* The outcome of comparing an existing activation with a new one. */
enum Dominance { NEW_DOMINATES, EXISTING_DOMINATES, EQUALLY_DOMINANT };

/* The time tags of a basis's entities, -1 for an empty bind, largest first. */
static unsigned SortPartialMatch(struct partialMatch *binds, long long *sorted)
  {
   for (unsigned i = 0; i < binds->bcount; i++)
     {
      struct alphaMatch *theMatch = binds->binds[i].theMatch;
      sorted[i] = ((theMatch != nullptr) && (theMatch->matchingItem != nullptr))
                     ? (long long) theMatch->matchingItem->timeTag : -1;
     }
   std::sort(sorted, sorted + binds->bcount, std::greater<long long>());
   return binds->bcount;
  }

static enum Dominance ComparePartialMatches(struct activation *existing, struct activation *newActivation)
  {
   long long existingTags[MAXIMUM_BIND_COUNT + 1], newTags[MAXIMUM_BIND_COUNT + 1];
   unsigned existingCount = SortPartialMatch(existing->basis, existingTags);
   unsigned newCount = SortPartialMatch(newActivation->basis, newTags);

   unsigned shorter = std::min(existingCount, newCount);
   for (unsigned i = 0; i < shorter; i++)
     {
      if (newTags[i] > existingTags[i]) return NEW_DOMINATES;
      if (newTags[i] < existingTags[i]) return EXISTING_DOMINATES;
     }

   if (newCount > existingCount) return NEW_DOMINATES;
   if (newCount < existingCount) return EXISTING_DOMINATES;

   if (newActivation->theRule->complexity > existing->theRule->complexity) return NEW_DOMINATES;
   if (newActivation->theRule->complexity < existing->theRule->complexity) return EXISTING_DOMINATES;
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
static enum Dominance CompareMEA(struct activation *existing, struct activation *newActivation)
  {
   long long existingTag = FirstBindTimeTag(existing);
   long long newTag = FirstBindTimeTag(newActivation);

   if (existingTag == newTag) return ComparePartialMatches(existing, newActivation);
   if ((newTag > existingTag) && (newTag > 0)) return NEW_DOMINATES;
   if ((existingTag > newTag) && (existingTag <= 0)) return NEW_DOMINATES;
   return EXISTING_DOMINATES;
  }

/* Walks the group in agenda order while goOn holds for the current
   activation, which then becomes the one to insert after; stops after the
   group's last activation. */
template <typename GoOn>
static struct activation *WalkGroup(struct salienceGroup *theGroup, struct activation *lastAct, GoOn goOn)
  {
   if (theGroup->first == nullptr) return lastAct;
   for (struct activation *current = theGroup->first; ; current = current->next)
     {
      if (! goOn(current)) break;
      lastAct = current;
      if (current == theGroup->last) break;
     }
   return lastAct;
  }

static struct activation *PlaceBreadthActivation(struct activation *newActivation,
                                                 struct salienceGroup *theGroup,
                                                 struct activation *lastAct)
  {
   if (theGroup->last == nullptr) return lastAct;
   for (struct activation *current = theGroup->last; ; current = current->prev)
     {
      if (current->timetag <= newActivation->timetag) return current;
      if (current == theGroup->first) return lastAct;
     }
  }

/* Lex and mea: an activation that belongs at the end of its group is found
   by comparing it with the group's last activation first. */
static struct activation *PlaceDominanceActivation(struct activation *newActivation,
                                                   struct salienceGroup *theGroup,
                                                   struct activation *lastAct,
                                                   enum Dominance (*compare)(struct activation *,
                                                                             struct activation *))
  {
   if (theGroup->last == nullptr) return lastAct;

   auto goesAfter = [&](struct activation *current)
     {
      enum Dominance outcome = (*compare)(current, newActivation);
      return (outcome == EXISTING_DOMINATES) ||
             ((outcome == EQUALLY_DOMINANT) && (newActivation->timetag > current->timetag));
     };

   if (goesAfter(theGroup->last)) return theGroup->last;
   return WalkGroup(theGroup, lastAct, goesAfter);
  }

/* Goes on while the key of the new activation ranks below the current
   one's; equal keys order by creation, oldest first. */
template <typename RanksBelow>
static struct activation *PlaceKeyedActivation(struct activation *newActivation,
                                               struct salienceGroup *theGroup,
                                               struct activation *lastAct, RanksBelow ranksBelow)
  {
   return WalkGroup(theGroup, lastAct, [&](struct activation *current)
     {
      if (ranksBelow(current)) return true;
      if (ranksBelow.equal(current)) return newActivation->timetag > current->timetag;
      return false;
     });
  }

struct ComplexityKey
  {
   struct activation *newActivation;
   int direction;
   bool operator()(struct activation *current) const
     {
      int newComplexity = (int) newActivation->theRule->complexity;
      int currentComplexity = (int) current->theRule->complexity;
      return (direction > 0) ? (newComplexity < currentComplexity) : (newComplexity > currentComplexity);
     }
   bool equal(struct activation *current) const
     { return newActivation->theRule->complexity == current->theRule->complexity; }
  };

struct RandomKey
  {
   struct activation *newActivation;
   bool operator()(struct activation *current) const
     { return newActivation->randomID > current->randomID; }
   bool equal(struct activation *current) const
     { return newActivation->randomID == current->randomID; }
  };

/* The activation after which the new one goes, inside its group; none for
   the head of the agenda. */
static struct activation *FindPlacement(void *theEnv, struct activation *newActivation,
                                        struct salienceGroup *theGroup)
  {
   struct activation *lastAct = (theGroup->prev == nullptr) ? nullptr : theGroup->prev->last;

   switch (EnvGetStrategy(theEnv))
     {
      case BREADTH_STRATEGY:
        return PlaceBreadthActivation(newActivation, theGroup, lastAct);
      case LEX_STRATEGY:
        return PlaceDominanceActivation(newActivation, theGroup, lastAct, ComparePartialMatches);
      case MEA_STRATEGY:
        return PlaceDominanceActivation(newActivation, theGroup, lastAct, CompareMEA);
      case COMPLEXITY_STRATEGY:
        return PlaceKeyedActivation(newActivation, theGroup, lastAct, ComplexityKey{ newActivation, 1 });
      case SIMPLICITY_STRATEGY:
        return PlaceKeyedActivation(newActivation, theGroup, lastAct, ComplexityKey{ newActivation, -1 });
      case RANDOM_STRATEGY:
        return PlaceKeyedActivation(newActivation, theGroup, lastAct, RandomKey{ newActivation });
      case DEPTH_STRATEGY:
      default:
        return WalkGroup(theGroup, lastAct, [&](struct activation *current)
          { return newActivation->timetag < current->timetag; });
     }
  }

void PlaceActivation(void *theEnv, struct activation **whichAgenda, struct activation *newActivation,
                     struct salienceGroup *theGroup)
  {
   AgendaData(theEnv)->AgendaChanged = TRUE;

   if (*whichAgenda == nullptr)
     {
      VORTE_ASSERT(theGroup->first == nullptr);
      *whichAgenda = newActivation;
      theGroup->first = newActivation;
      theGroup->last = newActivation;
      return;
     }

   struct activation *previousLast = (theGroup->prev == nullptr) ? nullptr : theGroup->prev->last;
   intBool wasEmpty = (theGroup->first == nullptr);
   struct activation *lastAct = FindPlacement(theEnv, newActivation, theGroup);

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
  }

/********************/
/* The setting      */
/********************/

int EnvSetStrategy(void *theEnv, int value)
  {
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
