#include "agenda.h"

#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "argacces.h"
#include "crstrtgy.h"
#include "cstrccom.h"
#include "engine.h"
#include "extnfunc.h"
#include "memalloc.h"
#include "modulutl.h"
#include "prntutil.h"
#include "router.h"
#include "rulebsc.h"
#include "ruledef.h"
#include "strngrtr.h"
#include "sysdep.h"
#include "watch.h"

/********************/
/* Set-up           */
/********************/

/* Pending activations are on no agenda; the module items free the others. */
static void DeallocateAgendaData(void *theEnv)
  {
   FreePlacementIndex(theEnv);
   ReturnStructChain(theEnv, AgendaData(theEnv)->PendingFirst);
  }

void InitializeAgenda(void *theEnv)
  {
   AllocateEnvironmentData(theEnv, AGENDA_DATA, sizeof(struct agendaData), DeallocateAgendaData);
   AgendaData(theEnv)->SalienceEvaluation = WHEN_DEFINED;
   AgendaData(theEnv)->Strategy = DEFAULT_STRATEGY;

   EnvAddClearFunction(theEnv, "agenda", AgendaClearFunction, 0);
   AddWatchItem(theEnv, "activations", 1, &AgendaData(theEnv)->WatchActivations, 40,
                DefruleWatchAccess, DefruleWatchPrint);

   DEFINE_FUNCTION(theEnv, "agenda", 'v', AgendaCommand, "01w");
   DEFINE_FUNCTION(theEnv, "refresh", 'v', RefreshCommand, "11w");
   DEFINE_FUNCTION(theEnv, "refresh-agenda", 'v', RefreshAgendaCommand, "01w");
   DEFINE_FUNCTION(theEnv, "get-salience-evaluation", 'w', GetSalienceEvaluationCommand, "00");
   DEFINE_FUNCTION(theEnv, "set-salience-evaluation", 'w', SetSalienceEvaluationCommand, "11w");
  }

/* Activation time tags start again, so no kept basis may be taken for a
   new activation of an old one's address and time tag. */
void AgendaClearFunction(void *theEnv)
  {
   PlacePendingActivations(theEnv);
   AgendaData(theEnv)->NextActivationTimetag = 0;
   AgendaData(theEnv)->PendingFrom = 0;
   AgendaData(theEnv)->PendingScannedTo = 0;
   for (struct keptBasis &entry : AgendaData(theEnv)->KeptBases) entry.theActivation = nullptr;
  }

static struct defruleModule *RuleModuleOf(struct defrule *theRule)
  { return (struct defruleModule *) theRule->header.whichModule; }

/****************************/
/* Adding and removing      */
/****************************/

static void TraceActivation(void *theEnv, const char *prefix, struct activation *theActivation)
  {
   EnvPrintRouter(theEnv, WTRACE, prefix);
   PrintActivation(theEnv, WTRACE, theActivation);
   EnvPrintRouter(theEnv, WTRACE, "\n");
  }

/* A placement mostly goes to the group of the one before it, which stays
   on its agenda in that group until it is removed (which forgets it) or the
   groups are made anew (which does too). */
static struct salienceGroup *GroupForPlacement(void *theEnv, struct defruleModule *theModuleItem, int salience)
  {
   struct agendaData *data = AgendaData(theEnv);
   if ((data->LastPlacement != nullptr) && (data->LastPlacementGroup->salience == salience) &&
       (RuleModuleOf(data->LastPlacement->theRule) == theModuleItem))
     { return data->LastPlacementGroup; }
   return ReuseOrCreateSalienceGroup(theEnv, theModuleItem, salience);
  }

static void PlaceInGroup(void *theEnv, struct activation *theActivation)
  {
   struct defruleModule *theModuleItem = RuleModuleOf(theActivation->theRule);
   struct salienceGroup *theGroup = GroupForPlacement(theEnv, theModuleItem, theActivation->salience);
   PlaceActivation(theEnv, &theModuleItem->agenda, theActivation, theGroup);
  }

/* In the order they were made, each placement searching from the one
   before it, as they would have been placed one by one. The pending
   activations lie in memory in the order they were made, each among the
   records of its match, and are mostly out of the caches: the one after
   the next is asked for while this one is placed (the next was asked for a
   step before). */
void PlacePendingActivations(void *theEnv)
  {
   struct agendaData *data = AgendaData(theEnv);
   while (data->PendingFirst != nullptr)
     {
      struct activation *theActivation = data->PendingFirst;
      data->PendingFirst = theActivation->next;
      if (data->PendingFirst != nullptr) __builtin_prefetch(data->PendingFirst->next);
      theActivation->prev = nullptr;
      theActivation->next = nullptr;
      PlaceInGroup(theEnv, theActivation);
     }
   data->PendingLast = nullptr;
   data->PendingFrom = data->NextActivationTimetag;
   data->PendingScannedTo = data->NextActivationTimetag;
  }

/* A firing's actions mostly take away much of what the agenda held and make
   new activations, so that most pending activations are removed before the
   run loop looks again. It therefore compares each pending one of the module
   with the first in the strategy's order so far, once, instead of placing
   them. The pending activations that outlive the firing were compared for
   nothing; they are the oldest pending ones, and all are placed at the next
   look, so that no activation is compared more than once unplaced. */
struct activation *FirstActivationToFire(void *theEnv, struct defruleModule *theModuleItem)
  {
   struct agendaData *data = AgendaData(theEnv);
   struct activation *firstPlaced = theModuleItem->agenda;
   if (data->PendingFirst == nullptr) return firstPlaced;
   if (TimetagBetween(data->PendingFirst->timetag, data->PendingFrom, data->PendingScannedTo))
     {
      PlacePendingActivations(theEnv);
      return theModuleItem->agenda;
     }

   struct activation *firstPending = FirstInStrategyOrder(theEnv, data->PendingFirst, theModuleItem);
   data->PendingScannedTo = data->NextActivationTimetag;

   if (firstPending == nullptr) return firstPlaced;
   if ((firstPlaced != nullptr) && ActivationComesBefore(theEnv, firstPlaced, firstPending)) return firstPlaced;
   return firstPending;
  }

/* Most rules have no dynamic salience: their salience is read in line. A
   dynamic salience that fails has been reported with its rule's name; as
   after a join test that fails, the halt-execution flag stays set to stop
   the command but the evaluation error is cleared, or the join tests that
   the same change drives next would take it for their own and lose their
   matches. */
static int ActivationSalience(void *theEnv, struct defrule *theRule)
  {
   if (theRule->dynamicSalience == nullptr) return theRule->salience;
   int salience = EvaluateSalience(theEnv, theRule);
   SetEvaluationError(theEnv, FALSE);
   return salience;
  }

void AddActivation(void *theEnv, void *vTheRule, void *vBinds)
  {
   struct defrule *theRule = (struct defrule *) vTheRule;
   struct partialMatch *binds = (struct partialMatch *) vBinds;
   struct agendaData *data = AgendaData(theEnv);

   VORTE_ASSERT(binds->activationf != 0);
   if (theRule->autoFocus) EnvFocus(theEnv, theRule->header.whichModule->theModule);

   /* A salience that read or reordered the agenda has placed the pending
      activations, and the time tag taken before it then lies before the
      pending ones: this activation must be placed now too. */
   struct activation *newActivation =
     MakeActivation(theEnv, theRule, binds, [theEnv, theRule] { return ActivationSalience(theEnv, theRule); });
   if (theRule->watchActivation) TraceActivation(theEnv, "==> Activation ", newActivation);

   data->AgendaChanged = TRUE;
   if (PlacementCanWait(data) && PlacementPending(data, newActivation))
     {
      AppendPendingActivation(data, newActivation);
      return;
     }

   PlacePendingActivations(theEnv);
   PlaceInGroup(theEnv, newActivation);
  }

/* Where a search for a salience's group starts: activations made one after
   the other mostly have near saliences, so at the group of the last
   placement when it is of the module and groups are in order, else at the
   module's first group. */
static struct salienceGroup *GroupSearchStart(void *theEnv, struct defruleModule *theRuleModule)
  {
   const struct agendaData *data = AgendaData(theEnv);
   if ((data->LastPlacement != nullptr) && (! data->UnorderedGroups) &&
       (RuleModuleOf(data->LastPlacement->theRule) == theRuleModule))
     { return data->LastPlacementGroup; }
   return theRuleModule->salienceGroups;
  }

/* A group without activations, linked between two neighbours (none before
   it: the module's first group). */
static struct salienceGroup *InsertSalienceGroup(void *theEnv, struct defruleModule *theRuleModule, int salience,
                                                 struct salienceGroup *before, struct salienceGroup *after)
  {
   struct salienceGroup *newGroup = get_struct(theEnv, salienceGroup);
   newGroup->salience = salience;
   newGroup->first = nullptr;
   newGroup->last = nullptr;
   newGroup->next = after;
   newGroup->prev = before;
   if (after != nullptr) after->prev = newGroup;
   if (before == nullptr) theRuleModule->salienceGroups = newGroup;
   else before->next = newGroup;
   return newGroup;
  }

/* Groups run from the highest salience down: the search goes back from
   where it starts while the group before is not above the salience, then
   forward to the group of the salience or the place of a new one. */
struct salienceGroup *ReuseOrCreateSalienceGroup(void *theEnv, struct defruleModule *theRuleModule,
                                                 int salience)
  {
   struct salienceGroup *theGroup = GroupSearchStart(theEnv, theRuleModule);
   if ((theGroup != nullptr) && (theGroup->salience < salience))
     {
      while ((theGroup->prev != nullptr) && (theGroup->prev->salience <= salience)) theGroup = theGroup->prev;
     }

   struct salienceGroup *lastGroup = (theGroup == nullptr) ? nullptr : theGroup->prev;
   for (; theGroup != nullptr; theGroup = theGroup->next)
     {
      if (theGroup->salience == salience) return theGroup;
      if (theGroup->salience < salience) break;
      lastGroup = theGroup;
     }

   return InsertSalienceGroup(theEnv, theRuleModule, salience, lastGroup, theGroup);
  }

static struct salienceGroup *FindSalienceGroup(struct defruleModule *theRuleModule, int salience)
  {
   for (struct salienceGroup *theGroup = theRuleModule->salienceGroups;
        theGroup != nullptr;
        theGroup = theGroup->next)
     {
      if (theGroup->salience == salience) return theGroup;
      if (theGroup->salience < salience) return nullptr;
     }
   return nullptr;
  }

/* Once an activation was given another salience (or moved), until the
   agenda is reordered, the group whose run it bounds need not be the group
   of its salience: it is found by its ends, so that no group keeps an
   activation that has gone. */
static struct salienceGroup *GroupBoundedBy(struct defruleModule *theRuleModule,
                                           struct activation *theActivation)
  {
   for (struct salienceGroup *theGroup = theRuleModule->salienceGroups;
        theGroup != nullptr;
        theGroup = theGroup->next)
     {
      if ((theGroup->first == theActivation) || (theGroup->last == theActivation))
        { return theGroup; }
     }
   return nullptr;
  }

static void RemoveActivationFromGroup(void *theEnv, struct activation *theActivation,
                                      struct defruleModule *theRuleModule)
  {
   struct salienceGroup *theGroup = AgendaData(theEnv)->UnorderedGroups
      ? GroupBoundedBy(theRuleModule, theActivation)
      : FindSalienceGroup(theRuleModule, theActivation->salience);
   if (theGroup == nullptr) return;

   if ((theActivation == theGroup->first) && (theActivation == theGroup->last))
     {
      if (theGroup->prev == nullptr) theRuleModule->salienceGroups = theGroup->next;
      else theGroup->prev->next = theGroup->next;
      if (theGroup->next != nullptr) theGroup->next->prev = theGroup->prev;
      rtn_struct(theEnv, salienceGroup, theGroup);
     }
   else if (theActivation == theGroup->first)
     { theGroup->first = theActivation->next; }
   else if (theActivation == theGroup->last)
     { theGroup->last = theActivation->prev; }
  }

/* Takes the activation out of its group and its agenda. */
static void UnlinkActivation(void *theEnv, struct activation *theActivation)
  {
   struct defruleModule *theModuleItem = RuleModuleOf(theActivation->theRule);
   if (AgendaData(theEnv)->LastPlacement == theActivation) AgendaData(theEnv)->LastPlacement = nullptr;

   UnindexActivation(theEnv, theActivation);
   RemoveActivationFromGroup(theEnv, theActivation, theModuleItem);
   if (theActivation->prev == nullptr) theModuleItem->agenda = theActivation->next;
   else theActivation->prev->next = theActivation->next;
   if (theActivation->next != nullptr) theActivation->next->prev = theActivation->prev;
   theActivation->prev = nullptr;
   theActivation->next = nullptr;
   AgendaData(theEnv)->AgendaChanged = TRUE;
  }

void RemoveActivation(void *theEnv, void *vTheActivation, int updateAgenda, int updateLinks)
  {
   struct activation *theActivation = (struct activation *) vTheActivation;

   if (updateAgenda)
     {
      struct agendaData *data = AgendaData(theEnv);
      if (PlacementPending(data, theActivation)) UnlinkPendingActivation(data, theActivation);
      else UnlinkActivation(theEnv, theActivation);
      if (theActivation->theRule->watchActivation)
        { TraceActivation(theEnv, "<== Activation ", theActivation); }
     }

   ReleaseActivation(theEnv, theActivation, updateLinks);
  }

intBool DetachActivation(void *theEnv, void *vTheActivation)
  {
   if (vTheActivation == nullptr)
     {
      SystemError(theEnv, "AGENDA", 1);
      return FALSE;
     }
   struct agendaData *data = AgendaData(theEnv);
   struct activation *theActivation = (struct activation *) vTheActivation;
   if (PlacementPending(data, theActivation)) UnlinkPendingActivation(data, theActivation);
   else UnlinkActivation(theEnv, theActivation);
   return TRUE;
  }

/* TRUE when no activation of the rule is left on its module's agenda. */
static bool AgendaHoldsNoActivationOf(struct defrule *theRule)
  {
   for (struct activation *agendaPtr = RuleModuleOf(theRule)->agenda; agendaPtr != nullptr; agendaPtr = agendaPtr->next)
     { if (agendaPtr->theRule == theRule) return false; }
   return true;
  }

/* The activations of a rule whose activations are watched go in agenda
   order, as the trace lists them; the others are found through the
   matches of the rule's last join, which hold them, rather than by a
   walk of the whole agenda. */
void ClearRuleFromAgenda(void *theEnv, void *vTheRule)
  {
   struct defrule *theRule = (struct defrule *) vTheRule;
   PlacePendingActivations(theEnv);
   if (! theRule->watchActivation)
     {
      for (struct partialMatch *basis = theRule->lastJoin->beta; basis != nullptr; basis = basis->nextInMemory)
        {
         if ((! basis->activationf) || (ActivationSlot(basis) == nullptr)) continue;
         VORTE_ASSERT(((struct activation *) ActivationSlot(basis))->theRule == theRule);
         RemoveActivation(theEnv, ActivationSlot(basis), TRUE, TRUE);
        }
      VORTE_ASSERT(AgendaHoldsNoActivationOf(theRule));
      return;
     }

   struct activation *agendaPtr = RuleModuleOf(theRule)->agenda;
   while (agendaPtr != nullptr)
     {
      struct activation *agendaNext = agendaPtr->next;
      if (agendaPtr->theRule == theRule) RemoveActivation(theEnv, agendaPtr, TRUE, TRUE);
      agendaPtr = agendaNext;
     }
  }

void RemoveAllActivations(void *theEnv)
  {
   PlacePendingActivations(theEnv);
   struct defruleModule *theModuleItem = GetDefruleModuleItem(theEnv, nullptr);
   while (theModuleItem->agenda != nullptr)
     { RemoveActivation(theEnv, theModuleItem->agenda, TRUE, TRUE); }
   VORTE_ASSERT(theModuleItem->salienceGroups == nullptr);
  }

intBool EnvDeleteActivation(void *theEnv, void *activationPtr)
  {
   if (activationPtr == nullptr) RemoveAllActivations(theEnv);
   else RemoveActivation(theEnv, activationPtr, TRUE, TRUE);
   return TRUE;
  }

/* The activation becomes the first of its salience group, so that the
   groups keep bounding contiguous runs of the agenda. One given another
   salience leaves the run it was placed in for the group of its new one;
   with no such group it stays where it is. */
intBool MoveActivationToTop(void *theEnv, void *vTheActivation)
  {
   struct activation *theActivation = (struct activation *) vTheActivation;
   PlacePendingActivations(theEnv);
   struct defruleModule *theModuleItem = RuleModuleOf(theActivation->theRule);
   struct salienceGroup *theGroup = FindSalienceGroup(theModuleItem, theActivation->salience);
   if ((theGroup == nullptr) || (theGroup->first == theActivation)) return FALSE;

   struct activation *oldFirst = theGroup->first;
   UnlinkActivation(theEnv, theActivation);

   theActivation->prev = oldFirst->prev;
   theActivation->next = oldFirst;
   if (oldFirst->prev == nullptr) theModuleItem->agenda = theActivation;
   else oldFirst->prev->next = theActivation;
   oldFirst->prev = theActivation;
   theGroup->first = theActivation;

   AgendaData(theEnv)->AgendaChanged = TRUE;
   AgendaData(theEnv)->UnorderedGroups = TRUE;
   ForgetPlacementIndex(theEnv);
   return TRUE;
  }

/********************/
/* Access           */
/********************/

void *EnvGetNextActivation(void *theEnv, void *actPtr)
  {
   PlacePendingActivations(theEnv);
   if (actPtr == nullptr) return GetDefruleModuleItem(theEnv, nullptr)->agenda;
   return ((struct activation *) actPtr)->next;
  }

const char *EnvGetActivationName(void *, void *actPtr)
  { return GetConstructNameString(&((struct activation *) actPtr)->theRule->header); }

int EnvSetActivationSalience(void *theEnv, void *actPtr, int value)
  {
   struct activation *theActivation = (struct activation *) actPtr;
   PlacePendingActivations(theEnv);
   int temp = theActivation->salience;
   theActivation->salience = value;
   AgendaData(theEnv)->UnorderedGroups = TRUE;
   ForgetPlacementIndex(theEnv);
   return temp;
  }

unsigned long GetNumberOfActivations(void *theEnv)
  { return AgendaData(theEnv)->NumberOfActivations; }

int EnvGetAgendaChanged(void *theEnv)
  { return AgendaData(theEnv)->AgendaChanged; }

void EnvSetAgendaChanged(void *theEnv, int value)
  { AgendaData(theEnv)->AgendaChanged = value; }

/********************/
/* Printing         */
/********************/

static const char *const ACTIVATION_PP_FORM = "ActPPForm";

void EnvGetActivationPPForm(void *theEnv, char *buffer, std::size_t bufferLength, void *theActivation)
  {
   OpenStringDestination(theEnv, ACTIVATION_PP_FORM, buffer, bufferLength);
   PrintActivation(theEnv, ACTIVATION_PP_FORM, theActivation);
   CloseStringDestination(theEnv, ACTIVATION_PP_FORM);
  }

void EnvGetActivationBasisPPForm(void *theEnv, char *buffer, std::size_t bufferLength,
                                 void *vTheActivation)
  {
   struct activation *theActivation = (struct activation *) vTheActivation;
   OpenStringDestination(theEnv, ACTIVATION_PP_FORM, buffer, bufferLength);
   PrintPartialMatch(theEnv, ACTIVATION_PP_FORM, theActivation->basis);
   CloseStringDestination(theEnv, ACTIVATION_PP_FORM);
  }

void PrintActivation(void *theEnv, const char *logicalName, void *vTheActivation)
  {
   struct activation *theActivation = (struct activation *) vTheActivation;
   char printSpace[20];

   std::snprintf(printSpace, sizeof(printSpace), "%-6d ", (int) theActivation->salience);
   EnvPrintRouter(theEnv, logicalName, printSpace);
   EnvPrintRouter(theEnv, logicalName, GetConstructNameString(&theActivation->theRule->header));
   EnvPrintRouter(theEnv, logicalName, ": ");
   PrintPartialMatch(theEnv, logicalName, theActivation->basis);
  }

void EnvAgenda(void *theEnv, const char *logicalName, void *vTheModule)
  {
   ListItemsDriver(theEnv, logicalName, (struct defmodule *) vTheModule, "activation", "activations",
                   EnvGetNextActivation, nullptr, PrintActivation, nullptr);
  }

/********************/
/* Salience         */
/********************/

int EvaluateSalience(void *theEnv, void *vPtr)
  {
   struct defrule *theRule = (struct defrule *) vPtr;
   DATA_OBJECT salienceValue;

   if ((AgendaData(theEnv)->SalienceEvaluation == WHEN_DEFINED) || (theRule->dynamicSalience == nullptr))
     { return theRule->salience; }

   const char *ruleName = GetConstructNameString(&theRule->header);
   SetEvaluationError(theEnv, FALSE);
   if (EvaluateExpression(theEnv, theRule->dynamicSalience, &salienceValue))
     {
      SalienceInformationError(theEnv, "defrule", ruleName);
      return theRule->salience;
     }

   if (salienceValue.type != INTEGER)
     {
      SalienceNonIntegerError(theEnv);
      SalienceInformationError(theEnv, "defrule", ruleName);
      SetEvaluationError(theEnv, TRUE);
      return theRule->salience;
     }

   vorteInteger salience = DOToLong(salienceValue);
   if ((salience > MAX_DEFRULE_SALIENCE) || (salience < MIN_DEFRULE_SALIENCE))
     {
      SalienceRangeError(theEnv, MIN_DEFRULE_SALIENCE, MAX_DEFRULE_SALIENCE);
      SetEvaluationError(theEnv, TRUE);
      SalienceInformationError(theEnv, "defrule", ruleName);
      return theRule->salience;
     }

   theRule->salience = salience;
   return salience;
  }

intBool EnvGetSalienceEvaluation(void *theEnv)
  { return AgendaData(theEnv)->SalienceEvaluation; }

intBool EnvSetSalienceEvaluation(void *theEnv, intBool value)
  {
   return std::exchange(AgendaData(theEnv)->SalienceEvaluation, value);
  }

static const char *const SALIENCE_EVALUATION_NAMES[] = { "when-defined", "when-activated", "every-cycle" };

const char *SalienceEvaluationName(int strategy)
  {
   if ((strategy < WHEN_DEFINED) || (strategy > EVERY_CYCLE)) return "unknown";
   return SALIENCE_EVALUATION_NAMES[strategy];
  }

/****************************/
/* Reordering and refreshing */
/****************************/

/* Each salience group, the activations of its salience, comes out in its
   strategy's order, which is total (ties go by the activations' own time
   tags): the one order that placing the activations again one by one would
   build, whatever the order they came in. Placing them walked a group from
   its start whenever the activation before went to another group, as after
   a refresh that changed saliences; sorting them costs N log N at most. */
static void ReorderModuleAgenda(void *theEnv, struct defmodule *theModule)
  {
   struct defruleModule *theModuleItem = GetDefruleModuleItem(theEnv, theModule);
   struct agendaData *data = AgendaData(theEnv);
   data->LastPlacement = nullptr;
   ForgetPlacementIndex(theEnv);

   ReturnStructChain(theEnv, theModuleItem->salienceGroups);
   theModuleItem->salienceGroups = nullptr;

   std::vector<struct activation *> order;
   for (struct activation *theActivation = theModuleItem->agenda; theActivation != nullptr;
        theActivation = theActivation->next)
     { order.push_back(theActivation); }
   theModuleItem->agenda = nullptr;
   if (order.empty()) return;
   SortInStrategyOrder(theEnv, order);

   struct activation *previous = nullptr;
   struct salienceGroup *lastGroup = nullptr;
   for (struct activation *theActivation : order)
     {
      if ((lastGroup == nullptr) || (lastGroup->salience != theActivation->salience))
        {
         lastGroup = InsertSalienceGroup(theEnv, theModuleItem, theActivation->salience, lastGroup, nullptr);
         lastGroup->first = theActivation;
        }
      lastGroup->last = theActivation;
      theActivation->prev = previous;
      theActivation->next = nullptr;
      if (previous == nullptr) theModuleItem->agenda = theActivation;
      else previous->next = theActivation;
      previous = theActivation;
     }
   data->AgendaChanged = TRUE;
  }

void EnvReorderAgenda(void *theEnv, void *vTheModule)
  {
   PlacePendingActivations(theEnv);
   if (vTheModule != nullptr)
     {
      ReorderModuleAgenda(theEnv, (struct defmodule *) vTheModule);
      return;
     }
   for (struct defmodule *theModule = EnvGetNextDefmodule(theEnv, nullptr);
        theModule != nullptr;
        theModule = EnvGetNextDefmodule(theEnv, theModule))
     { ReorderModuleAgenda(theEnv, theModule); }
   AgendaData(theEnv)->UnorderedGroups = FALSE;
   AgendaData(theEnv)->ChangedBases = FALSE;
  }

void BasisTimeTagsChanging(void *theEnv)
  {
   struct agendaData *data = AgendaData(theEnv);
   if ((data->NumberOfActivations == 0) || data->ChangedBases) return;
   PlacePendingActivations(theEnv);
   data->ChangedBases = TRUE;
   ForgetPlacementIndex(theEnv);
   for (struct keptBasis &entry : data->KeptBases) entry.theActivation = nullptr;
  }

/* Saliences evaluated while the agenda or a rule's matches are walked are
   evaluated as when activations are made during matching: an expression may
   not change facts, instances or rules, whose removal would take matches or
   activations away from under the walk. Answers the flag to restore. */
static int HoldMatching(void *theEnv)
  {
   struct engineData *engine = EngineData(theEnv);
   return std::exchange(engine->JoinOperationInProgress, TRUE);
  }

static void RefreshModuleAgenda(void *theEnv, struct defmodule *theModule)
  {
   EnvSetCurrentModule(theEnv, theModule);
   PlacePendingActivations(theEnv);
   int joinOperationInProgress = HoldMatching(theEnv);
   for (struct activation *theActivation = GetDefruleModuleItem(theEnv, theModule)->agenda;
        theActivation != nullptr;
        theActivation = theActivation->next)
     { theActivation->salience = EvaluateSalience(theEnv, theActivation->theRule); }
   EngineData(theEnv)->JoinOperationInProgress = joinOperationInProgress;
   EnvReorderAgenda(theEnv, theModule);
  }

/* Saliences are evaluated as when activated, whatever the mode. */
void EnvRefreshAgenda(void *theEnv, void *theModule)
  {
   SaveCurrentModule(theEnv);
   intBool oldValue = EnvSetSalienceEvaluation(theEnv, WHEN_ACTIVATED);

   if (theModule != nullptr) RefreshModuleAgenda(theEnv, (struct defmodule *) theModule);
   else
     {
      for (struct defmodule *current = EnvGetNextDefmodule(theEnv, nullptr);
           current != nullptr;
           current = EnvGetNextDefmodule(theEnv, current))
        { RefreshModuleAgenda(theEnv, current); }
     }

   EnvSetSalienceEvaluation(theEnv, oldValue);
   RestoreCurrentModule(theEnv);
  }

/* Puts back the activations of matches whose activation has fired. */
intBool EnvRefresh(void *theEnv, void *theRule)
  {
   int joinOperationInProgress = HoldMatching(theEnv);
   for (struct defrule *rulePtr = (struct defrule *) theRule; rulePtr != nullptr; rulePtr = rulePtr->disjunct)
     {
      for (struct partialMatch *listOfMatches = rulePtr->lastJoin->beta;
           listOfMatches != nullptr;
           listOfMatches = listOfMatches->nextInMemory)
        {
         if (listOfMatches->activationf && (! listOfMatches->blocked) &&
             (ActivationSlot(listOfMatches) == nullptr))
           { AddActivation(theEnv, rulePtr, listOfMatches); }
        }
     }
   EngineData(theEnv)->JoinOperationInProgress = joinOperationInProgress;
   return TRUE;
  }

/********************/
/* Commands         */
/********************/

void AgendaCommand(void *theEnv)
  {
   struct defmodule *theModule;
   if (! GetModuleArgument(theEnv, "agenda", &theModule)) return;
   EnvAgenda(theEnv, WDISPLAY, theModule);
  }

void RefreshCommand(void *theEnv)
  {
   void *rulePtr = DefruleArgument(theEnv, "refresh");
   if (rulePtr != nullptr) EnvRefresh(theEnv, rulePtr);
  }

void RefreshAgendaCommand(void *theEnv)
  {
   struct defmodule *theModule;
   if (! GetModuleArgument(theEnv, "refresh-agenda", &theModule)) return;
   EnvRefreshAgenda(theEnv, theModule);
  }

void *GetSalienceEvaluationCommand(void *theEnv)
  {
   EnvArgCountCheck(theEnv, "get-salience-evaluation", EXACTLY, 0);
   return EnvAddSymbol(theEnv, SalienceEvaluationName(EnvGetSalienceEvaluation(theEnv)));
  }

void *SetNamedSettingCommand(void *theEnv, const char *functionName, const char *const *names, int count,
                             const char *expected, int (*setter)(void *, int), int oldValue)
  {
   DATA_OBJECT argPtr;
   void *oldName = EnvAddSymbol(theEnv, names[oldValue]);

   if (EnvArgCountCheck(theEnv, functionName, EXACTLY, 1) == -1) return oldName;
   if (EnvArgTypeCheck(theEnv, functionName, 1, SYMBOL, &argPtr) == FALSE) return oldName;

   for (int value = 0; value < count; value++)
     {
      if (std::strcmp(DOToString(argPtr), names[value]) == 0)
        {
         (*setter)(theEnv, value);
         return oldName;
        }
     }
   ExpectedTypeError1(theEnv, functionName, 1, expected);
   return oldName;
  }

void *SetSalienceEvaluationCommand(void *theEnv)
  {
   return SetNamedSettingCommand(theEnv, "set-salience-evaluation", SALIENCE_EVALUATION_NAMES, EVERY_CYCLE + 1,
                                 "symbol with value when-defined, when-activated, or every-cycle",
                                 EnvSetSalienceEvaluation, EnvGetSalienceEvaluation(theEnv));
  }
