/*
 * Fires the rules on the agenda and keeps the stack of modules that decides whose agenda is served
 * next. EnvRun takes the activation NextActivationToFire finds for the top of the focus stack,
 * detaches it, lets FireRule run its actions, then releases it and cleans up before looking again.
 * Actions may change both the agenda and the focus stack, so the next activation is looked up
 * afresh after each firing. The state lies in the environment's engineData, where the halt flags
 * link the commands to the run loop. The commands check their arguments and leave the work to the
 * functions before them.
 */
#include "engine.h"

#include <cstdio>

#include "agenda.h"
#include "argacces.h"
#include "cstrccom.h"
#include "factmngr.h"
#include "inscom.h"
#include "betaidx.h"
#include "memalloc.h"
#include "modulutl.h"
#include "multifld.h"
#include "prccode.h"
#include "prcdrfun.h"
#include "proflfun.h"
#include "prntutil.h"
#include "router.h"
#include "ruledef.h"
#include "sysdep.h"
#include "watch.h"

/********************/
/* Set-up           */
/********************/

static void DeallocateEngineData(void *theEnv)
  {
   struct engineData *data = EngineData(theEnv);

   DeallocateCallList(theEnv, data->RunFunctions);
   while (data->FocusStack != nullptr)
     {
      // The link has to be read before the record goes back to the memory manager; the loop below
      // does the same with nextInMemory.
      struct focus *nextFocus = data->FocusStack->next;
      rtn_struct(theEnv, focus, data->FocusStack);
      data->FocusStack = nextFocus;
     }
   while (data->GarbagePartialMatches != nullptr)
     {
      struct partialMatch *nextMatch = data->GarbagePartialMatches->nextInMemory;
      DestroyPartialMatch(theEnv, data->GarbagePartialMatches);
      data->GarbagePartialMatches = nextMatch;
     }
  }

void InitializeEngine(void *theEnv)
  {
   // The engine data must be allocated first, since the settings and the two watch items below
   // refer to fields inside it.
   AllocateEnvironmentData(theEnv, ENGINE_DATA, sizeof(struct engineData), DeallocateEngineData);
   EngineData(theEnv)->IncrementalReset = TRUE;
   EngineData(theEnv)->MemoryIndexThreshold = MEMORY_INDEX_THRESHOLD;
   EngineData(theEnv)->MemoryIndexPayback = MEMORY_INDEX_PAYBACK;

   // The watch items are given the addresses of the flags, so the run loop and the focus functions
   // can test plain fields.
   AddWatchItem(theEnv, "statistics", 0, &EngineData(theEnv)->WatchStatistics, 20, nullptr, nullptr);
   AddWatchItem(theEnv, "focus", 0, &EngineData(theEnv)->WatchFocus, 0, nullptr, nullptr);
  }

/********************/
/* The run loop     */
/********************/

namespace
  {
   /* The figures of (watch statistics): running sums and maxima of the
      numbers of facts, instances and activations over a run. */
   struct runStatistics
     {
      long sums[3];
      long maxima[3];
      double startTime;

      // Takes one sample. The first sample sets sums and maxima alike, the later ones add to the
      // sums and raise a maximum only when it is exceeded.
      void Note(void *theEnv, bool first)
        {
         long counts[3] = { (long) GetNumberOfFacts(theEnv), (long) GetGlobalNumberOfInstances(theEnv),
                            (long) GetNumberOfActivations(theEnv) };
         for (int i = 0; i < 3; i++)
           {
            if (first)
              {
               sums[i] = counts[i];
               maxima[i] = counts[i];
              }
            else
              {
               sums[i] += counts[i];
               if (counts[i] > maxima[i]) maxima[i] = counts[i];
              }
           }
        }

      void Report(void *theEnv, long rulesFired) const
        {
         static const char *const FORMATS[3] =
           { "%ld mean number of facts (%ld maximum).\n", "%ld mean number of instances (%ld maximum).\n",
             "%ld mean number of activations (%ld maximum).\n" };

         double endTime = gentime();
         PrintLongInteger(theEnv, WDIALOG, (vorteInteger) rulesFired);
         EnvPrintRouter(theEnv, WDIALOG, " rules fired");
         // Without this test a run too short for the clock to measure would divide by zero in the
         // rate below.
         if (endTime != startTime)
           {
            EnvPrintRouter(theEnv, WDIALOG, "        Run time is ");
            PrintFloat(theEnv, WDIALOG, endTime - startTime);
            EnvPrintRouter(theEnv, WDIALOG, " seconds.\n");
            PrintFloat(theEnv, WDIALOG, (double) rulesFired / (endTime - startTime));
            EnvPrintRouter(theEnv, WDIALOG, " rules per second.\n");
           }
         else EnvPrintRouter(theEnv, WDIALOG, "\n");

         for (int i = 0; i < 3; i++)
           {
            char buffer[128];
            // EnvRun takes one sample before the first firing and one after each, hence rulesFired
            // + 1 samples; this also keeps the divisor above zero when nothing fired. Adding 0.5
            // before the cast rounds to the nearest whole number. With 3 facts at the start, then
            // 4 and 6 after two firings, the sum is 13, 13 / 3 + 0.5 is 4.83, and the mean shown
            // is 4 with a maximum of 6.
            long mean = (long) (((double) sums[i] / (double) (rulesFired + 1)) + 0.5);
            std::snprintf(buffer, sizeof(buffer), FORMATS[i], mean, maxima[i]);
            EnvPrintRouter(theEnv, WDIALOG, buffer);
           }
        }
     };

   /* Entities bound by a firing basis keep their values through its
      actions; a not-match blocked meanwhile holds its blocker in the last
      bind, which is no entity of the basis. */
   void ChangeBasisCounts(void *theEnv, struct partialMatch *basis, bool increment)
     {
      unsigned count = basis->bcount;
      // Increments and decrements must pair up exactly. If a basis with a bcount of 3 becomes
      // blocked during its actions, only binds 0 and 1 are decremented; bind 2 now holds the
      // blocker, whose entity was not counted when the firing began.
      if ((! increment) && basis->blocked) count--;
      for (unsigned i = 0; i < count; i++)
        {
         struct alphaMatch *theMatch = basis->binds[i].theMatch;
         // A bind without an alpha match, or whose alpha match has no entity, has nothing to
         // count.
         if ((theMatch == nullptr) || (theMatch->matchingItem == nullptr)) continue;
         struct patternEntity *theEntity = theMatch->matchingItem;
         if (increment) (*theEntity->theInfo->incrementBasisCount)(theEnv, theEntity);
         else (*theEntity->theInfo->decrementBasisCount)(theEnv, theEntity);
        }
     }

   void TraceFiring(void *theEnv, long rulesFired, struct defrule *theRule, struct partialMatch *basis)
     {
      char printSpace[32];
      std::snprintf(printSpace, sizeof(printSpace), "FIRE %4ld ", rulesFired);
      EnvPrintRouter(theEnv, WTRACE, printSpace);
      EnvPrintRouter(theEnv, WTRACE, GetConstructNameString(&theRule->header));
      EnvPrintRouter(theEnv, WTRACE, ": ");
      PrintPartialMatch(theEnv, WTRACE, basis);
      EnvPrintRouter(theEnv, WTRACE, "\n");
     }

   /* The rule as the construct registry sees it: the first disjunct, which
      holds the profile of all of them. */
   struct defrule *FirstDisjunct(struct defrule *theDisjunct)
     {
      struct defmoduleItemHeader *theItem = theDisjunct->header.whichModule;
      // Walks the module's rules and the disjuncts of each until the given one turns up, so the
      // cost grows with the module. A disjunct that is not found in the list stands for itself.
      for (struct constructHeader *theRule = theItem->firstItem; theRule != nullptr; theRule = theRule->next)
        {
         for (struct defrule *thePtr = (struct defrule *) theRule; thePtr != nullptr; thePtr = thePtr->disjunct)
           { if (thePtr == theDisjunct) return (struct defrule *) theRule; }
        }
      return theDisjunct;
     }

   /* Firing reads records made when the facts were asserted and long out of
      the caches, each reached through the one before: the activation, its
      basis, the basis's alpha matches and their entities. While one rule
      fires, those that the next firings read are asked for, each kind a
      step further along the agenda than the kind it is reached through, so
      that every pointer read here lies in a record asked for a firing
      before. All are read from records on the agenda now; should the agenda
      change meanwhile, a record brought in for nothing costs only the
      memory traffic. */
   void PrefetchComingFirings(struct activation *theActivation)
     {
      // With A firing and B, C, D, E next on the agenda, this call asks for E and the basis of D,
      // the alpha matches of C and the entities of B. When B fires, everything moves up one place:
      // the alpha matches of C, asked for now, are then read to reach its entities.
      struct activation *first = theActivation->next;
      struct activation *second = (first != nullptr) ? first->next : nullptr;
      struct activation *third = (second != nullptr) ? second->next : nullptr;

      if (third != nullptr)
        {
         // A prefetch of a null address does not fault, so the end of the agenda needs no test
         // here.
         __builtin_prefetch(third->next);
         __builtin_prefetch(third->basis);
         __builtin_prefetch(&third->basis->binds[0]);
        }
      // Visits first and second only. On a short agenda third is null, and the loop stops at the
      // end of the list instead.
      for (struct activation *coming = first; coming != third; coming = coming->next)
        {
         struct partialMatch *basis = coming->basis;
         unsigned count = basis->bcount;
         // The last bind of a blocked basis is its blocker, which the firing does not read as an
         // entity.
         if (basis->blocked && (count > 0)) count--;
         for (unsigned i = 0; i < count; i++)
           {
            struct alphaMatch *theMatch = basis->binds[i].theMatch;
            if (theMatch == nullptr) continue;
            if (coming == second) __builtin_prefetch(theMatch);
            else __builtin_prefetch(theMatch->matchingItem);
           }
        }
     }

   /* Runs the actions of the rule with the basis as the source of its
      pattern variables. */
   void FireRule(void *theEnv, struct defrule *theRule, struct partialMatch *basis)
     {
      struct engineData *data = EngineData(theEnv);
      DATA_OBJECT result;
      struct profileFrameInfo profileFrame;

      /* Firings do not nest: the run loop refuses to start again inside
         one. */
      VORTE_ASSERT((! basis->busy) && (! theRule->executing));
      // The activation is already off the agenda and EnvRun removes it after the firing, so the
      // basis must not lead to it any more.
      ActivationSlot(basis) = nullptr;
      // The actions may retract the very facts the basis was built from, yet the basis is read
      // until they end and once more to lower the counts. It stays marked busy for that time.
      basis->busy = TRUE;
      // Pattern variables in the actions are read through these two fields. The basis already
      // holds the binds of the whole left side, so there is no right match.
      data->JoinTestLeftMatch = basis;
      data->JoinTestRightMatch = nullptr;
      ChangeBasisCounts(theEnv, basis, true);

      // Set only while the actions run; outside a firing the field is null, so nothing done there
      // is tied to the rule's logical join.
      data->FiringLogicalJoin = theRule->logicalJoin;
      EvaluationData(theEnv)->EvaluationDepth++;
      SetEvaluationError(theEnv, FALSE);
      theRule->executing = TRUE;

      intBool profiling = ProfileData(theEnv)->ProfilingConstructs;
      // The search for the first disjunct is made only when constructs are being profiled, which
      // keeps it out of ordinary firings.
      struct defrule *profiled = profiling ? FirstDisjunct(theRule) : theRule;
      StartProfile(theEnv, &profileFrame, &profiled->header.usrData, profiling);
      EvaluateProcActions(theEnv, theRule->header.whichModule->theModule, theRule->actions,
                          theRule->localVarCnt, &result, nullptr);
      EndProfile(theEnv, &profileFrame);

      theRule->executing = FALSE;
      // An error in one rule's actions must not carry over into the next firing. The run loop
      // stops on the halt flags and not on this one.
      SetEvaluationError(theEnv, FALSE);
      EvaluationData(theEnv)->EvaluationDepth--;
      data->FiringLogicalJoin = nullptr;

      // A halt of execution is always reported, but a halt of the rules alone only when the firing
      // of this rule is watched.
      if (GetHaltExecution(theEnv) || (data->HaltRules && theRule->watchFiring))
        {
         PrintErrorID(theEnv, "PRCCODE", 4, FALSE);
         EnvPrintRouter(theEnv, WERROR, "Execution halted during the actions of defrule ");
         EnvPrintRouter(theEnv, WERROR, GetConstructNameString(&theRule->header));
         EnvPrintRouter(theEnv, WERROR, ".\n");
        }

      basis->busy = FALSE;
      ChangeBasisCounts(theEnv, basis, false);
     }
  }

/* A run inside a run does nothing, and neither does one asked for while a
   change is driven through the networks (by a salience evaluated as an
   activation is made or refreshed, or by a pattern's test): its firings
   would change the matches and the agenda that the drive is building. */
long EnvRun(void *theEnv, long runLimit)
  {
   struct engineData *data = EngineData(theEnv);
   struct runStatistics statistics = {};
   long rulesFired = 0;

   // Returns before any state is touched, so the outer run keeps its own halt flags, firing rule
   // and statistics.
   if (data->EngineRunning || data->JoinOperationInProgress) return 0;
   data->EngineRunning = TRUE;

   if (data->WatchStatistics)
     {
      statistics.Note(theEnv, true);
      statistics.startTime = gentime();
     }

   // The halt flag is cleared only for a run started from the top level. Inside an evaluation that
   // is already being halted it stays set, and the loop then fires nothing.
   if (EvaluationData(theEnv)->EvaluationDepth == 0) SetHaltExecution(theEnv, FALSE);
   // A request to halt the rules made before the run has no effect on it.
   data->HaltRules = FALSE;

   struct activation *theActivation = NextActivationToFire(theEnv);
   // A negative limit never reaches zero, as only positive limits are counted down, and so means
   // no limit. With a limit of 2 the counter goes 2, 1, 0 and the loop ends after the second
   // firing; a limit of 0 fires nothing.
   while ((theActivation != nullptr) && (runLimit != 0) && (! GetHaltExecution(theEnv)) && (! data->HaltRules))
     {
      // Must come before the activation is detached, because it finds the coming firings through
      // the activation's next link.
      PrefetchComingFirings(theActivation);
      DetachActivation(theEnv, theActivation);
      struct defrule *theRule = theActivation->theRule;
      struct partialMatch *basis = theActivation->basis;
      data->FiringRule = theRule;
      rulesFired++;
      if (runLimit > 0) runLimit--;

      if (theRule->watchFiring) TraceFiring(theEnv, rulesFired, theRule, basis);
      FireRule(theEnv, theRule, basis);

      // The activation is kept until its actions are done. Only then are discarded matches
      // flushed, since until that point the firing could still be reading them through its basis.
      RemoveActivation(theEnv, theActivation, FALSE, FALSE);
      FlushGarbagePartialMatches(theEnv);
      PeriodicCleanup(theEnv, FALSE, TRUE);

      if (data->WatchStatistics) statistics.Note(theEnv, false);
      // Saliences are refreshed before the next activation is chosen, so that the choice rests on
      // values that reflect this firing.
      if (EnvGetSalienceEvaluation(theEnv) == EVERY_CYCLE) EnvRefreshAgenda(theEnv, nullptr);
      CallFunctionList(theEnv, data->RunFunctions, FALSE);

      // A return in the actions gives up the focus of the rule's own module, which need not be on
      // top by now. If a rule of A focuses on B and returns, the stack B, A, MAIN becomes B, MAIN
      // and B is served next. The flag is lowered so that it acts once.
      if (ProceduralFunctionData(theEnv)->ReturnFlag)
        {
         RemoveFocus(theEnv, theRule->header.whichModule->theModule);
         ProceduralFunctionData(theEnv)->ReturnFlag = FALSE;
        }

      theActivation = NextActivationToFire(theEnv);
      // Breakpoints are tested only after a firing, never for the first activation of a run. A run
      // that stopped at a breakpoint leaves that activation on the agenda, and the next run can
      // therefore fire it instead of stopping there again.
      if ((theActivation != nullptr) && theActivation->theRule->afterBreakpoint)
        {
         data->HaltRules = TRUE;
         EnvPrintRouter(theEnv, WDIALOG, "Breaking on rule ");
         EnvPrintRouter(theEnv, WDIALOG, GetConstructNameString(&theActivation->theRule->header));
         EnvPrintRouter(theEnv, WDIALOG, ".\n");
        }
     }

   // The run functions are called after each firing, so this gives them one call in a run that
   // fired nothing.
   if (rulesFired == 0) CallFunctionList(theEnv, data->RunFunctions, FALSE);
   if (runLimit == 0) EnvPrintRouter(theEnv, WDIALOG, "rule firing limit reached\n");

   data->FiringRule = nullptr;
   data->HaltRules = FALSE;

   if (data->WatchStatistics) statistics.Report(theEnv, rulesFired);

   // Actions may have changed the current module; after the run it agrees with the top of the
   // focus stack again. An empty stack leaves it alone.
   if ((data->FocusStack != nullptr) && (data->FocusStack->theModule != EnvGetCurrentModule(theEnv)))
     { EnvSetCurrentModule(theEnv, data->FocusStack->theModule); }

   // Cleared last, so that a run asked for by a run function or during the report still counts as
   // nested.
   data->EngineRunning = FALSE;
   return rulesFired;
  }

// Finds the activation without detaching it, popping each module that has none to offer. A null
// result means the focus stack is now empty. MAIN is pushed only when the stack is empty on entry:
// a stack holding just A, with nothing to fire, yields null even if MAIN has activations, and
// those wait for the next call.
struct activation *NextActivationToFire(void *theEnv)
  {
   struct engineData *data = EngineData(theEnv);

   if (data->FocusStack == nullptr) EnvFocus(theEnv, EnvFindDefmodule(theEnv, "MAIN"));
   while (data->FocusStack != nullptr)
     {
      struct activation *theActivation = FirstActivationToFire(theEnv, data->FocusStack->theDefruleModule);
      if (theActivation != nullptr) return theActivation;
      EnvPopFocus(theEnv);
     }
   return nullptr;
  }

/********************/
/* The focus stack  */
/********************/

static const char *ModuleName(void *theEnv, struct defmodule *theModule)
  { return EnvGetDefmoduleName(theEnv, theModule); }

// Makes the module current even when it already has the focus, but then pushes nothing. Only the
// top is compared, so a module can be on the stack more than once: focusing on B with A, B on the
// stack gives B, A, B.
intBool EnvFocus(void *theEnv, void *vTheModule)
  {
   struct engineData *data = EngineData(theEnv);
   struct defmodule *theModule = (struct defmodule *) vTheModule;

   EnvSetCurrentModule(theEnv, theModule);
   if ((data->FocusStack != nullptr) && (data->FocusStack->theModule == theModule)) return TRUE;

   // Traced before the push, while the top of the stack is still the module that loses the focus.
   if (data->WatchFocus)
     {
      EnvPrintRouter(theEnv, WTRACE, "==> Focus ");
      EnvPrintRouter(theEnv, WTRACE, ModuleName(theEnv, theModule));
      if (data->FocusStack != nullptr)
        {
         EnvPrintRouter(theEnv, WTRACE, " from ");
         EnvPrintRouter(theEnv, WTRACE, ModuleName(theEnv, data->FocusStack->theModule));
        }
      EnvPrintRouter(theEnv, WTRACE, "\n");
     }

   struct focus *tempFocus = get_struct(theEnv, focus);
   tempFocus->theModule = theModule;
   // The module's defrule item is kept in the entry, so that NextActivationToFire reaches its
   // agenda without looking it up each time.
   tempFocus->theDefruleModule = GetDefruleModuleItem(theEnv, theModule);
   tempFocus->next = data->FocusStack;
   data->FocusStack = tempFocus;
   data->FocusChanged = TRUE;
   return TRUE;
  }

/* Only the topmost entry for the module goes. */
void *RemoveFocus(void *theEnv, void *vTheModule)
  {
   struct engineData *data = EngineData(theEnv);
   struct defmodule *theModule = (struct defmodule *) vTheModule;

   if (data->FocusStack == nullptr) return nullptr;

   struct focus *prevFocus = nullptr, *tempFocus = data->FocusStack;
   while ((tempFocus != nullptr) && (tempFocus->theModule != theModule))
     {
      prevFocus = tempFocus;
      tempFocus = tempFocus->next;
     }
   // A module that is not on the stack changes nothing, and the caller gets the current focus
   // instead of the module it named.
   if (tempFocus == nullptr) return EnvGetFocus(theEnv);

   // No predecessor means the entry was on top. Only then does the focus pass to another module;
   // removing a deeper entry leaves the current module as it is.
   bool currentFocusRemoved = (prevFocus == nullptr);
   if (currentFocusRemoved) data->FocusStack = tempFocus->next;
   else prevFocus->next = tempFocus->next;
   rtn_struct(theEnv, focus, tempFocus);

   if (data->WatchFocus)
     {
      EnvPrintRouter(theEnv, WTRACE, "<== Focus ");
      EnvPrintRouter(theEnv, WTRACE, ModuleName(theEnv, theModule));
      if (currentFocusRemoved && (data->FocusStack != nullptr))
        {
         EnvPrintRouter(theEnv, WTRACE, " to ");
         EnvPrintRouter(theEnv, WTRACE, ModuleName(theEnv, data->FocusStack->theModule));
        }
      EnvPrintRouter(theEnv, WTRACE, "\n");
     }

   // When the last entry goes there is no module to switch to, and the current module stays.
   if (currentFocusRemoved && (data->FocusStack != nullptr))
     { EnvSetCurrentModule(theEnv, data->FocusStack->theModule); }

   data->FocusChanged = TRUE;
   return theModule;
  }

// Returns the module that lost the focus, or null for an empty stack. Searching by the module of
// the top entry stops at that entry at once, so RemoveFocus takes exactly the top even if the
// module occurs again further down.
void *EnvPopFocus(void *theEnv)
  {
   struct focus *top = EngineData(theEnv)->FocusStack;
   if (top == nullptr) return nullptr;
   return RemoveFocus(theEnv, top->theModule);
  }

// Goes through EnvPopFocus entry by entry, so each removal is traced and the current module
// follows the stack down. The change flag is raised even if the stack was already empty.
void EnvClearFocusStack(void *theEnv)
  {
   while (EngineData(theEnv)->FocusStack != nullptr) EnvPopFocus(theEnv);
   EngineData(theEnv)->FocusChanged = TRUE;
  }

void *EnvGetFocus(void *theEnv)
  {
   struct focus *top = EngineData(theEnv)->FocusStack;
   return (top == nullptr) ? nullptr : top->theModule;
  }

// Steps through the stack from the top: null asks for the first entry, and null comes back after
// the last. It deals in stack entries, whereas EnvGetFocus returns a module.
void *EnvGetNextFocus(void *theEnv, void *theFocus)
  {
   if (theFocus == nullptr) return EngineData(theEnv)->FocusStack;
   return ((struct focus *) theFocus)->next;
  }

// Lists the module names from the top down. The entries are counted first because the multifield
// is created at its final size.
void EnvGetFocusStack(void *theEnv, DATA_OBJECT_PTR returnValue)
  {
   long count = 0;
   for (struct focus *theFocus = EngineData(theEnv)->FocusStack; theFocus != nullptr; theFocus = theFocus->next)
     { count++; }

   struct multifield *theList = (struct multifield *) EnvCreateMultifield(theEnv, count);
   // Multifield positions start at 1. An empty stack leaves count at 0, and the range 1 to 0 set
   // below then denotes a multifield with no fields.
   long i = 1;
   for (struct focus *theFocus = EngineData(theEnv)->FocusStack; theFocus != nullptr; theFocus = theFocus->next, i++)
     {
      SetMFType(theList, i, SYMBOL);
      SetMFValue(theList, i, theFocus->theModule->name);
     }

   SetpType(returnValue, MULTIFIELD);
   SetpValue(returnValue, theList);
   SetpDOBegin(returnValue, 1);
   SetpDOEnd(returnValue, count);
  }

void EnvListFocusStack(void *theEnv, const char *logicalName)
  {
   for (struct focus *theFocus = EngineData(theEnv)->FocusStack; theFocus != nullptr; theFocus = theFocus->next)
     {
      EnvPrintRouter(theEnv, logicalName, ModuleName(theEnv, theFocus->theModule));
      EnvPrintRouter(theEnv, logicalName, "\n");
     }
  }

// The focus functions only raise this flag; lowering it is left to whoever has dealt with the
// change, through EnvSetFocusChanged.
int EnvGetFocusChanged(void *theEnv)
  { return EngineData(theEnv)->FocusChanged; }

void EnvSetFocusChanged(void *theEnv, int value)
  { EngineData(theEnv)->FocusChanged = value; }

/********************/
/* Breakpoints      */
/********************/

void EnvSetBreak(void *, void *theRule)
  {
   // Each disjunct has its own activations and the run loop tests the flag on the disjunct about
   // to fire, so all of them are marked. The walk follows the chain onward only, so it must start
   // at the first disjunct.
   for (struct defrule *thePtr = (struct defrule *) theRule; thePtr != nullptr; thePtr = thePtr->disjunct)
     { thePtr->afterBreakpoint = 1; }
  }

// Clears the whole chain before answering, and returns TRUE if at least one disjunct had the flag
// set.
intBool EnvRemoveBreak(void *, void *theRule)
  {
   intBool rv = FALSE;
   for (struct defrule *thePtr = (struct defrule *) theRule; thePtr != nullptr; thePtr = thePtr->disjunct)
     {
      if (thePtr->afterBreakpoint) rv = TRUE;
      thePtr->afterBreakpoint = 0;
     }
   return rv;
  }

void RemoveAllBreakpoints(void *theEnv)
  {
   ForEachConstructOfKind(theEnv, DefruleData(theEnv)->DefruleModuleIndex,
                          [theEnv](struct defmodule *, struct constructHeader *theRule)
                            {
                             // The result is dropped, as a rule without a breakpoint is no error
                             // when all are cleared.
                             EnvRemoveBreak(theEnv, theRule);
                             return TRUE;
                            });
  }

// Looking at the given disjunct is enough, because setting and removing treat the chain from the
// first disjunct alike.
intBool EnvDefruleHasBreakpoint(void *, void *theRule)
  { return ((struct defrule *) theRule)->afterBreakpoint; }

static const char *DefruleName(void *, void *theRule)
  { return GetConstructNameString((struct constructHeader *) theRule); }

void EnvShowBreaks(void *theEnv, const char *logicalName, void *vTheModule)
  {
   ListItemsDriver(theEnv, logicalName, (struct defmodule *) vTheModule, nullptr, nullptr,
                   EnvGetNextDefrule, DefruleName, nullptr, EnvDefruleHasBreakpoint);
  }

/********************/
/* Halting          */
/********************/

void EnvSetHaltRules(void *theEnv, intBool value)
  { EngineData(theEnv)->HaltRules = value; }

// Meaningful only during a run, as EnvRun clears the flag both when it starts and when it ends.
intBool EnvGetHaltRules(void *theEnv)
  { return EngineData(theEnv)->HaltRules; }

/********************/
/* Run functions    */
/********************/

intBool EnvAddRunFunction(void *theEnv, const char *name, void (*functionPtr)(void *), int priority)
  {
   // The head of the list may change, so the returned list has to be stored back, here as in the
   // two functions below.
   EngineData(theEnv)->RunFunctions =
      AddFunctionToCallList(theEnv, name, priority, functionPtr, EngineData(theEnv)->RunFunctions, TRUE);
   return TRUE;
  }

intBool AddRunFunction(const char *name, void (*functionPtr)(void), int priority)
  {
   // This form has no environment parameter and registers with the current environment. The cast
   // only fits the function to the list; FALSE, where EnvAddRunFunction passes TRUE, marks it as
   // one that takes no environment.
   void *theEnv = GetCurrentEnvironment();
   EngineData(theEnv)->RunFunctions =
      AddFunctionToCallList(theEnv, name, priority, (void (*)(void *)) functionPtr,
                            EngineData(theEnv)->RunFunctions, FALSE);
   return TRUE;
  }

intBool EnvRemoveRunFunction(void *theEnv, const char *name)
  {
   int found;
   EngineData(theEnv)->RunFunctions =
      RemoveFunctionFromCallList(theEnv, name, EngineData(theEnv)->RunFunctions, &found);
   return found;
  }

/********************/
/* Commands         */
/********************/

void RunCommand(void *theEnv)
  {
   // Without an argument the limit stays negative, which EnvRun takes as no limit; a negative
   // argument has the same effect.
   long runLimit = -1;
   DATA_OBJECT argPtr;

   int numArgs = EnvArgCountCheck(theEnv, "run", NO_MORE_THAN, 1);
   if (numArgs == -1) return;
   if (numArgs == 1)
     {
      if (EnvArgTypeCheck(theEnv, "run", 1, INTEGER, &argPtr) == FALSE) return;
      runLimit = DOToLong(argPtr);
     }
   EnvRun(theEnv, runLimit);
  }

void HaltCommand(void *theEnv)
  {
   EnvArgCountCheck(theEnv, "halt", EXACTLY, 0);
   // Raises a flag that the run loop tests between firings, so no further rule is started once the
   // present one is done.
   EnvSetHaltRules(theEnv, TRUE);
  }

/* The last module is pushed first, so that the first ends on top. */
int FocusCommand(void *theEnv)
  {
   DATA_OBJECT argPtr;

   int argCount = EnvArgCountCheck(theEnv, "focus", AT_LEAST, 1);
   if (argCount == -1) return FALSE;

   // Each argument is checked just before its push. For the modules A and B, B is pushed first and
   // A ends on top; if A turns out to be unknown, the result is FALSE and B keeps the focus it has
   // just been given.
   for (int i = argCount; i > 0; i--)
     {
      if (EnvArgTypeCheck(theEnv, "focus", i, SYMBOL, &argPtr) == FALSE) return FALSE;
      const char *argument = DOToString(argPtr);
      struct defmodule *theModule = EnvFindDefmodule(theEnv, argument);
      if (theModule == nullptr)
        {
         CantFindItemErrorMessage(theEnv, "defmodule", argument);
         return FALSE;
        }
      EnvFocus(theEnv, theModule);
     }
   return TRUE;
  }

void ClearFocusStackCommand(void *theEnv)
  {
   if (EnvArgCountCheck(theEnv, "clear-focus-stack", EXACTLY, 0) == -1) return;
   EnvClearFocusStack(theEnv);
  }

void GetFocusStackFunction(void *theEnv, DATA_OBJECT_PTR returnValue)
  {
   if (EnvArgCountCheck(theEnv, "get-focus-stack", EXACTLY, 0) == -1)
     {
      // The caller reads the return value in any case, so it is filled even when the arguments are
      // wrong.
      EnvSetMultifieldErrorValue(theEnv, returnValue);
      return;
     }
   EnvGetFocusStack(theEnv, returnValue);
  }

// Turns the null that stands for an empty focus stack into the symbol FALSE, so that both commands
// below always return a symbol.
static void *ModuleNameOrFalse(void *theEnv, struct defmodule *theModule)
  {
   if (theModule == nullptr) return EnvFalseSymbol(theEnv);
   return theModule->name;
  }

void *PopFocusFunction(void *theEnv)
  {
   EnvArgCountCheck(theEnv, "pop-focus", EXACTLY, 0);
   return ModuleNameOrFalse(theEnv, (struct defmodule *) EnvPopFocus(theEnv));
  }

void *GetFocusFunction(void *theEnv)
  {
   EnvArgCountCheck(theEnv, "get-focus", EXACTLY, 0);
   return ModuleNameOrFalse(theEnv, (struct defmodule *) EnvGetFocus(theEnv));
  }

void ListFocusStackCommand(void *theEnv)
  {
   if (EnvArgCountCheck(theEnv, "list-focus-stack", EXACTLY, 0) == -1) return;
   EnvListFocusStack(theEnv, WDISPLAY);
  }

void SetBreakCommand(void *theEnv)
  {
   void *defrulePtr = DefruleArgument(theEnv, "set-break");
   // A null rule means the argument named none, and no breakpoint is set.
   if (defrulePtr != nullptr) EnvSetBreak(theEnv, defrulePtr);
  }

void RemoveBreakCommand(void *theEnv)
  {
   DATA_OBJECT argPtr;

   int nargs = EnvArgCountCheck(theEnv, "remove-break", NO_MORE_THAN, 1);
   if (nargs == -1) return;
   // Without an argument the command clears the breakpoints of all rules and says nothing about
   // rules that had none.
   if (nargs == 0)
     {
      RemoveAllBreakpoints(theEnv);
      return;
     }

   if (EnvArgTypeCheck(theEnv, "remove-break", 1, SYMBOL, &argPtr) == FALSE) return;
   const char *argument = DOToString(argPtr);
   void *defrulePtr = EnvFindDefrule(theEnv, argument);
   if (defrulePtr == nullptr)
     {
      CantFindItemErrorMessage(theEnv, "defrule", argument);
      return;
     }

   // Only a rule named by the user is worth a message when it had no breakpoint.
   if (EnvRemoveBreak(theEnv, defrulePtr) == FALSE)
     {
      EnvPrintRouter(theEnv, WERROR, "Rule ");
      EnvPrintRouter(theEnv, WERROR, argument);
      EnvPrintRouter(theEnv, WERROR, " does not have a breakpoint set.\n");
     }
  }

void ShowBreaksCommand(void *theEnv)
  {
   struct defmodule *theModule;
   // The module is filled in by the argument check and must not be used when that fails.
   if (! GetModuleArgument(theEnv, "show-breaks", &theModule)) return;
   EnvShowBreaks(theEnv, WDISPLAY, theModule);
  }
