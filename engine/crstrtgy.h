#ifndef VORTE_CRSTRTGY_H
#define VORTE_CRSTRTGY_H

/*
 * Conflict-resolution strategies: where a new activation goes inside its
 * salience group, and the strategy setting with its commands.
 */

#include <vector>

#include "agenda.h"

#define DEPTH_STRATEGY 0
#define BREADTH_STRATEGY 1
#define LEX_STRATEGY 2
#define MEA_STRATEGY 3
#define COMPLEXITY_STRATEGY 4
#define SIMPLICITY_STRATEGY 5
#define RANDOM_STRATEGY 6

#define DEFAULT_STRATEGY DEPTH_STRATEGY

/* Placing can wait while every group keeps its strategy's order: not after
   an activation was moved or given another salience, nor for lex and mea
   after an entity took a new time tag under a basis. Depth and breadth do
   not wait: a new activation goes at an end of its group, after one
   comparison with that end, while both records are still in the cache. */
inline bool PlacementCanWait(struct agendaData *data)
  {
   if (data->UnorderedGroups) return false;
   if ((data->Strategy == DEPTH_STRATEGY) || (data->Strategy == BREADTH_STRATEGY)) return false;
   bool tagOrder = (data->Strategy == LEX_STRATEGY) || (data->Strategy == MEA_STRATEGY);
   return ! (tagOrder && data->ChangedBases);
  }

/* The placement index of one large salience group (agendaData): a slot
   every PLACEMENT_INDEX_SPACING activations, built after long walks have
   cost PLACEMENT_INDEX_BUDGET comparisons or the group's size. It must be
   told of every placed activation taken out of its group before the group
   changes, and forgotten whenever a group may leave its order or is
   freed otherwise. */
#define PLACEMENT_INDEX_SPACING 16
#define PLACEMENT_INDEX_BUDGET 4096
void UnindexActivation(void *theEnv, struct activation *theActivation);
void ForgetPlacementIndex(void *theEnv);
/* The index's array, at tear-down. */
void FreePlacementIndex(void *theEnv);

/* Inserts the activation into the agenda whose head is *whichAgenda, inside
   its salience group, and updates the group's ends. */
void PlaceActivation(void *theEnv, struct activation **whichAgenda, struct activation *newActivation,
                     struct salienceGroup *theGroup);
/* Whether the activation comes before the other one on their module's
   agenda once both are placed: by salience, then in the strategy's order.
   Only while every group keeps that order. */
intBool ActivationComesBefore(void *theEnv, struct activation *theActivation, struct activation *other);
/* Puts activations in their agenda order: by salience, then in the
   strategy's order, which is total, so the order they come in does not
   matter, though runs in order or in reverse order are cheap. */
void SortInStrategyOrder(void *theEnv, std::vector<struct activation *> &order);
/* The first, by salience and then in the strategy's order, of the
   activations of the module on the list linked through next; none when the
   list holds none of them. Only while every group keeps that order. */
struct activation *FirstInStrategyOrder(void *theEnv, struct activation *list, struct defruleModule *theModuleItem);
int EnvSetStrategy(void *theEnv, int value);
int EnvGetStrategy(void *theEnv);
const char *GetStrategyName(int strategy);
void *SetStrategyCommand(void *theEnv);
void *GetStrategyCommand(void *theEnv);

#endif
