#ifndef VORTE_AGENDA_H
#define VORTE_AGENDA_H

/*
 * The agenda: each module's list of activations (a rule disjunct with the
 * partial match that satisfies it), ordered by salience, highest first, and
 * within one salience by the conflict-resolution strategy. The activations
 * of one salience are a contiguous run of the agenda described by a
 * salience group, so that placing an activation scans only its own group.
 * This module also holds salience evaluation, dynamic salience, refreshing
 * and the agenda listing.
 */

#include <cstddef>
#include <cstdint>

#include "evaluatn.h"
#include "moduldef.h"
#include "reteutil.h"
#include "sysdep.h"

struct defrule;
struct defruleModule;

/* Salience evaluation modes. */
#define WHEN_DEFINED 0
#define WHEN_ACTIVATED 1
#define EVERY_CYCLE 2

struct activation
  {
   struct defrule *theRule;
   struct partialMatch *basis;
   std::int32_t salience;
   std::uint32_t timetag;
   std::int32_t randomID;
   /* One more than the activation's slot in the placement index, 0 when it
      has none. */
   std::uint32_t indexSlot;
   struct activation *prev;
   struct activation *next;
  };

struct salienceGroup
  {
   std::int32_t salience;
   struct activation *first;
   struct activation *last;
   struct salienceGroup *next;
   struct salienceGroup *prev;
  };

/* The time tags of one activation's basis in bind order, kept for lex and
   mea, which compare a new activation with the same few neighbours again
   and again. */
#define KEPT_BASIS_CACHE_SIZE 64
#define KEPT_BASIS_TAGS 16

struct keptBasis
  {
   struct activation *theActivation;
   std::uint32_t timetag;
   unsigned count;
   long long tags[KEPT_BASIS_TAGS];
  };

struct agendaData
  {
   /* The flag of the watch item "activations". */
   unsigned WatchActivations;
   unsigned long NumberOfActivations;
   std::uint32_t NextActivationTimetag;
   int AgendaChanged;
   int SalienceEvaluation;
   int Strategy;
   /* The activation placed last and its salience group. Every placement
      keeps a group sorted by its strategy's order, so the next placement in
      that group can start its search there; while some group may be out of
      order (an activation moved to the top), searches start as the
      strategies say. */
   struct activation *LastPlacement;
   struct salienceGroup *LastPlacementGroup;
   int UnorderedGroups;
   /* Set when an entity took a new time tag while it stayed in the basis
      of an activation (an instance modified in a slot that the pattern
      does not restrict): the activation keeps its place, so lex and mea
      groups may be out of order. Until every agenda is empty or reordered
      they are walked as the strategies say and no basis's tags are kept. */
   int ChangedBases;
   struct keptBasis KeptBases[KEPT_BASIS_CACHE_SIZE];
   /* Where placements in one large salience group start their walks: every
      PLACEMENT_INDEX_SPACING-th activation of the group in its order,
      searched by halves. It is built once long walks have cost more
      comparisons than the group held when it was last built (at least
      PLACEMENT_INDEX_BUDGET), and only while every group keeps its order. A
      long walk from a slot moves the slot to where the walk ended. A
      removed activation's slot goes to its neighbour, or becomes a hole
      when the neighbour has a slot already; slots at the ends are dropped
      and the holes squeezed out once they are an eighth of the slots. */
   struct activation **PlacementIndex;
   std::size_t PlacementIndexCapacity;
   std::size_t PlacementIndexBegin;
   std::size_t PlacementIndexEnd;
   std::size_t PlacementIndexHoles;
   struct salienceGroup *PlacementIndexGroup;
   std::size_t PlacementIndexBuiltSize;
   unsigned long PlacementComparisons;
   /* Activations made since the agendas were last read, in the order they
      were made, linked through prev and next, not yet placed. While every
      group keeps its strategy's order, an activation's place does not
      depend on when it is placed, so placing waits until something reads
      an agenda and activations removed before that are never placed. The
      pending ones are those whose time tag is at least PendingFrom; those
      below PendingScannedTo were compared by the run loop's last look for
      the first activation, and are placed at the next. */
   struct activation *PendingFirst;
   struct activation *PendingLast;
   std::uint32_t PendingFrom;
   std::uint32_t PendingScannedTo;
  };

inline struct agendaData *AgendaData(void *theEnv)
  { return (struct agendaData *) GetEnvironmentData(theEnv, AGENDA_DATA); }

#define EnvGetActivationSalience(theEnv, actPtr) (((struct activation *) (actPtr))->salience)

void InitializeAgenda(void *theEnv);

/* Called before an entity that stays matched takes a new time tag, so
   that the activations holding it are placed, and compared afterwards, as
   the strategies say. */
void BasisTimeTagsChanging(void *theEnv);

/* Places the activations made since the agendas were last read; every
   operation that reads an agenda or its salience groups does this first. */
void PlacePendingActivations(void *theEnv);

/* The activation that comes first on the module's agenda, pending ones
   included, for the run loop, which detaches it next: the pending ones
   need not be placed for that. */
struct activation *FirstActivationToFire(void *theEnv, struct defruleModule *theModuleItem);

/* Adding and removing activations. */
void AddActivation(void *theEnv, void *vTheRule, void *vBinds);
void RemoveActivation(void *theEnv, void *vTheActivation, int updateAgenda, int updateLinks);

/* A new activation of the rule for the match, with the next activation
   time tag, the salience salienceOf gives and then a random number drawn;
   the match holds it before the salience is evaluated, so that a salience
   which refreshes the rule does not activate the match again. It is on no
   agenda yet. */
template <typename SalienceOf>
inline struct activation *MakeActivation(void *theEnv, struct defrule *theRule, struct partialMatch *binds,
                                         SalienceOf salienceOf)
  {
   struct agendaData *data = AgendaData(theEnv);
   struct activation *newActivation = get_struct(theEnv, activation);
   newActivation->theRule = theRule;
   newActivation->basis = binds;
   newActivation->timetag = data->NextActivationTimetag++;
   newActivation->prev = nullptr;
   newActivation->next = nullptr;
   data->NumberOfActivations++;
   ActivationSlot(binds) = newActivation;
   newActivation->salience = salienceOf();
   newActivation->randomID = genrand();
   newActivation->indexSlot = 0;
   return newActivation;
  }

inline void AppendPendingActivation(struct agendaData *data, struct activation *newActivation)
  {
   newActivation->prev = data->PendingLast;
   if (data->PendingLast == nullptr) data->PendingFirst = newActivation;
   else data->PendingLast->next = newActivation;
   data->PendingLast = newActivation;
  }

/* Whether the time tag lies in [from, to), counted as the time tags wrap. */
inline bool TimetagBetween(std::uint32_t timetag, std::uint32_t from, std::uint32_t to)
  { return (std::uint32_t) (timetag - from) < (std::uint32_t) (to - from); }

/* The activation waits among the pending ones. */
inline bool PlacementPending(struct agendaData *data, struct activation *theActivation)
  { return TimetagBetween(theActivation->timetag, data->PendingFrom, data->NextActivationTimetag); }

inline void UnlinkPendingActivation(struct agendaData *data, struct activation *theActivation)
  {
   if (theActivation->prev == nullptr) data->PendingFirst = theActivation->next;
   else theActivation->prev->next = theActivation->next;
   if (theActivation->next == nullptr) data->PendingLast = theActivation->prev;
   else theActivation->next->prev = theActivation->prev;
   theActivation->prev = nullptr;
   theActivation->next = nullptr;
   data->AgendaChanged = TRUE;
  }

/* The last step of a removal, once the activation has left its agenda:
   its basis forgets it (when updateLinks is set) and it is freed. */
inline void ReleaseActivation(void *theEnv, struct activation *theActivation, int updateLinks)
  {
   struct agendaData *data = AgendaData(theEnv);
   if (updateLinks && (theActivation->basis != nullptr)) ActivationSlot(theActivation->basis) = nullptr;

   VORTE_ASSERT(data->NumberOfActivations > 0);
   data->NumberOfActivations--;
   /* Empty agendas are in order. */
   if (data->NumberOfActivations == 0) data->ChangedBases = FALSE;
   rtn_struct(theEnv, activation, theActivation);
  }

intBool DetachActivation(void *theEnv, void *vTheActivation);
void ClearRuleFromAgenda(void *theEnv, void *vTheRule);
intBool EnvDeleteActivation(void *theEnv, void *activationPtr);
void RemoveAllActivations(void *theEnv);
intBool MoveActivationToTop(void *theEnv, void *vTheActivation);
struct salienceGroup *ReuseOrCreateSalienceGroup(void *theEnv, struct defruleModule *theRuleModule,
                                                 int salience);

/* Access. */
void *EnvGetNextActivation(void *theEnv, void *actPtr);
const char *EnvGetActivationName(void *theEnv, void *actPtr);
int EnvSetActivationSalience(void *theEnv, void *actPtr, int value);
unsigned long GetNumberOfActivations(void *theEnv);
int EnvGetAgendaChanged(void *theEnv);
void EnvSetAgendaChanged(void *theEnv, int value);

/* Printing. */
void EnvGetActivationPPForm(void *theEnv, char *buffer, std::size_t bufferLength, void *theActivation);
void EnvGetActivationBasisPPForm(void *theEnv, char *buffer, std::size_t bufferLength,
                                 void *vTheActivation);
void PrintActivation(void *theEnv, const char *logicalName, void *vTheActivation);
void EnvAgenda(void *theEnv, const char *logicalName, void *vTheModule);

/* Salience. */
int EvaluateSalience(void *theEnv, void *vPtr);
intBool EnvGetSalienceEvaluation(void *theEnv);
intBool EnvSetSalienceEvaluation(void *theEnv, intBool value);
const char *SalienceEvaluationName(int strategy);

/* Reordering and refreshing. */
void EnvReorderAgenda(void *theEnv, void *vTheModule);
void EnvRefreshAgenda(void *theEnv, void *theModule);
intBool EnvRefresh(void *theEnv, void *theRule);

/* Clear hook "agenda". */
void AgendaClearFunction(void *theEnv);

/* The commands that choose a setting by name: one symbol, the name of
   value i at names[i]; any other symbol is an argument error that names
   the expected values and changes nothing. The old value's name in every
   case. */
void *SetNamedSettingCommand(void *theEnv, const char *functionName, const char *const *names, int count,
                             const char *expected, int (*setter)(void *, int), int oldValue);

/* Commands. */
void AgendaCommand(void *theEnv);
void RefreshCommand(void *theEnv);
void RefreshAgendaCommand(void *theEnv);
void *GetSalienceEvaluationCommand(void *theEnv);
void *SetSalienceEvaluationCommand(void *theEnv);

#endif
