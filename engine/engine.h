#ifndef VORTE_ENGINE_H
#define VORTE_ENGINE_H

/*
 * The inference engine's cycle: the run loop that fires the first
 * activation of the module on top of the focus stack until no focused
 * agenda holds one, a limit is reached or execution is halted; the focus
 * stack; breakpoints; the run functions a host registers; the watch items
 * "statistics" and "focus"; and the engine's environment record, whose
 * flags guard the join network against re-entry.
 */

#include <cstdint>

#include "evaluatn.h"
#include "moduldef.h"
#include "reteutil.h"
#include "utility.h"

struct defrule;
struct defruleModule;
struct dependency;
struct rdriveinfo;

struct focus
  {
   struct defmodule *theModule;
   struct defruleModule *theDefruleModule;
   struct focus *next;
  };

struct engineData
  {
   struct defrule *FiringRule;
   int HaltRules;
   struct joinNode *FiringLogicalJoin;
   struct dependency *UnsupportedEntities;
   int RetractionsInProgress;
   struct callFunctionItem *RunFunctions;
   struct focus *FocusStack;
   int FocusChanged;
   unsigned WatchStatistics;
   unsigned WatchFocus;
   int IncrementalResetInProgress;
   int IncrementalReset;
   int JoinOperationInProgress;
   struct partialMatch *JoinTestLeftMatch;
   struct partialMatch *JoinTestRightMatch;
   struct joinNode *JoinTestJoin;
   struct rdriveinfo *DriveRetractionList;
   /* The entity whose matches a retraction is removing, until its
      postponed drives start: a not-match that a block downstream frees
      meanwhile waits with them, so that it cannot join the entity. */
   struct patternEntity *RetractingEntity;
   /* The entries of the entity's match list that the retraction has still
      to remove, from the one it is removing on. */
   struct patternMatch *RetractingMatches;
   /* Set while some entity's changes are made but not yet matched (the
      object system's queued modifies): TRUE for an alpha match made from
      values its entity no longer holds, which the waiting change will
      retract. The joins decide a pair holding one without their test. */
   intBool (*StaleMatchTest)(void *theEnv, struct alphaMatch *theMatch);
   struct partialMatch *GarbagePartialMatches;
   int EngineRunning;
   /* One bit for each bucket of DefruleData.AlphaMemoryTable, set while
      the bucket may hold a memory: most lookups of a left match's memory
      find none, and this small map answers them without reading the
      large table. */
   std::uint64_t AlphaBucketsInUse[(ALPHA_MEMORY_HASH_SIZE + 63) / 64];
   /* When a join's memory is indexed (betaidx.h): the length of a walk of
      it, and how many times the matches that entered it the walks must
      have passed. */
   unsigned long MemoryIndexThreshold;
   unsigned long MemoryIndexPayback;
  };

inline struct engineData *EngineData(void *theEnv)
  { return (struct engineData *) GetEnvironmentData(theEnv, ENGINE_DATA); }

/* Makes the matches and the join the join-test context for as long as it
   lives, then puts the previous context back. */
class JoinTestScope
  {
   public:
      JoinTestScope(void *theEnv, struct partialMatch *left, struct partialMatch *right, struct joinNode *join)
         : data(EngineData(theEnv)), oldLeft(data->JoinTestLeftMatch), oldRight(data->JoinTestRightMatch),
           oldJoin(data->JoinTestJoin)
        {
         data->JoinTestLeftMatch = left;
         data->JoinTestRightMatch = right;
         data->JoinTestJoin = join;
        }
      ~JoinTestScope()
        {
         data->JoinTestLeftMatch = oldLeft;
         data->JoinTestRightMatch = oldRight;
         data->JoinTestJoin = oldJoin;
        }
      JoinTestScope(const JoinTestScope &) = delete;
      JoinTestScope &operator=(const JoinTestScope &) = delete;

   private:
      struct engineData *data;
      struct partialMatch *oldLeft;
      struct partialMatch *oldRight;
      struct joinNode *oldJoin;
  };

void InitializeEngine(void *theEnv);

/* Running rules; a negative limit means none. Answers the number fired. */
long EnvRun(void *theEnv, long runLimit);
struct activation *NextActivationToFire(void *theEnv);

/* The focus stack. */
intBool EnvFocus(void *theEnv, void *vTheModule);
void *RemoveFocus(void *theEnv, void *vTheModule);
void *EnvPopFocus(void *theEnv);
void EnvClearFocusStack(void *theEnv);
void *EnvGetFocus(void *theEnv);
void *EnvGetNextFocus(void *theEnv, void *theFocus);
void EnvGetFocusStack(void *theEnv, DATA_OBJECT_PTR returnValue);
void EnvListFocusStack(void *theEnv, const char *logicalName);
int EnvGetFocusChanged(void *theEnv);
void EnvSetFocusChanged(void *theEnv, int value);

/* Breakpoints. */
void EnvSetBreak(void *theEnv, void *theRule);
intBool EnvRemoveBreak(void *theEnv, void *theRule);
void RemoveAllBreakpoints(void *theEnv);
intBool EnvDefruleHasBreakpoint(void *theEnv, void *theRule);
void EnvShowBreaks(void *theEnv, const char *logicalName, void *vTheModule);

/* Halting. */
void EnvSetHaltRules(void *theEnv, intBool value);
intBool EnvGetHaltRules(void *theEnv);

/* Run functions, called after every firing. */
intBool EnvAddRunFunction(void *theEnv, const char *name, void (*functionPtr)(void *), int priority);
intBool AddRunFunction(const char *name, void (*functionPtr)(void), int priority);
intBool EnvRemoveRunFunction(void *theEnv, const char *name);

/* Commands. */
void RunCommand(void *theEnv);
void HaltCommand(void *theEnv);
int FocusCommand(void *theEnv);
void ClearFocusStackCommand(void *theEnv);
void GetFocusStackFunction(void *theEnv, DATA_OBJECT_PTR returnValue);
void *PopFocusFunction(void *theEnv);
void *GetFocusFunction(void *theEnv);
void ListFocusStackCommand(void *theEnv);
void SetBreakCommand(void *theEnv);
void RemoveBreakCommand(void *theEnv);
void ShowBreaksCommand(void *theEnv);

#endif
