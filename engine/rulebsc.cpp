/*
 * Ties the defrule construct into the environment-wide reset, clear and save passes, and publishes
 * the commands that list, print and delete rules. The commands are thin: they fetch the construct
 * descriptor from the environment's defrule data and hand it to the generic construct routines, so
 * that descriptor must be in place before one of them runs. The reset and clear hooks share the
 * focus stack and the time tag counter. The per-rule watch flags are reached through getter and
 * setter pairs that the two watch callbacks pass on to the generic watch code.
 */
#include "rulebsc.h"

#include "constrct.h"
#include "cstrccom.h"
#include "engine.h"
#include "extnfunc.h"
#include "rulebin.h"
#include "rulecmp.h"
#include "ruledef.h"
#include "watch.h"

static struct construct *DefruleConstruct(void *theEnv)
  { return DefruleData(theEnv)->DefruleConstruct; }

/********************/
/* Hooks            */
/********************/

static void FocusMain(void *theEnv)
  {
   // MAIN has to exist whenever a reset or clear hook gets here; the assertion states that
   // precondition, and the pointer goes straight on to EnvFocus.
   void *mainModule = EnvFindDefmodule(theEnv, "MAIN");
   VORTE_ASSERT(mainModule != nullptr);
   EnvFocus(theEnv, mainModule);
  }

/* Runs before the fact and instance resets, so that their entities draw
   time tags from 0. */
void ResetDefrules(void *theEnv)
  {
   DefruleData(theEnv)->NextTimeTag = 0;
   // Emptying the stack before MAIN is pushed keeps modules focused in an earlier run from staying
   // underneath it.
   EnvClearFocusStack(theEnv);
   FocusMain(theEnv);
  }

/* A clear asked for by a rule's actions is refused before any other
   clear-ready hook is asked: the fact and instance hooks delete what
   they hold on their way to agreeing, so a later refusal would leave the
   rule's program without its facts and instances. */
static int NoRuleFiringClearReady(void *theEnv)
  { return (EngineData(theEnv)->FiringRule == nullptr) ? TRUE : FALSE; }

static int ClearDefrulesReady(void *theEnv)
  {
   // Holds because NoRuleFiringClearReady, registered with CLEAR_REFUSAL_PRIORITY, has already
   // turned down a clear that comes from a firing rule.
   VORTE_ASSERT(EngineData(theEnv)->FiringRule == nullptr);
   EnvClearFocusStack(theEnv);
   // Without a current module the clear is refused. The focus stack is already empty by then, but
   // the time tag counter keeps its value.
   if (EnvGetCurrentModule(theEnv) == nullptr) return FALSE;
   DefruleData(theEnv)->NextTimeTag = 0;
   return TRUE;
  }

// ClearDefrulesReady left the focus stack empty, so MAIN is focused again here.
static void ClearDefrules(void *theEnv)
  { FocusMain(theEnv); }

static void SaveDefrules(void *theEnv, void *theModule, const char *logicalName)
  { SaveConstruct(theEnv, theModule, logicalName, DefruleConstruct(theEnv)); }

void DefruleBasicCommands(void *theEnv)
  {
   // ResetDefrules relies on this priority to run ahead of the fact and instance resets.
   EnvAddResetFunction(theEnv, "defrule", ResetDefrules, 70);
   AddSaveFunction(theEnv, "defrule", SaveDefrules, 0);
   AddClearReadyFunction(theEnv, "defrule", ClearDefrulesReady, 0);
   // The refusal is a hook of its own because it must answer before other hooks change anything,
   // whereas ClearDefrulesReady itself empties the focus stack.
   AddClearReadyFunction(theEnv, "defrule-firing", NoRuleFiringClearReady, CLEAR_REFUSAL_PRIORITY);
   EnvAddClearFunction(theEnv, "defrule", ClearDefrules, 0);
   // The 0 after the name is the code handed back to DefruleWatchAccess and DefruleWatchPrint,
   // which choose the firing flags by it.
   AddWatchItem(theEnv, "rules", 0, &DefruleData(theEnv)->WatchRules, 70, DefruleWatchAccess, DefruleWatchPrint);

   // A restriction string gives the least and greatest argument count, then the type: "01w" allows
   // one optional symbol, "11w" demands exactly one.
   DEFINE_FUNCTION(theEnv, "get-defrule-list", 'm', GetDefruleListFunction, "01w");
   DEFINE_FUNCTION(theEnv, "undefrule", 'v', UndefruleCommand, "11w");
   DEFINE_FUNCTION(theEnv, "defrule-module", 'w', DefruleModuleFunction, "11w");
   DEFINE_FUNCTION(theEnv, "rules", 'v', ListDefrulesCommand, "01w");
   DEFINE_FUNCTION(theEnv, "list-defrules", 'v', ListDefrulesCommand, "01w");
   DEFINE_FUNCTION(theEnv, "ppdefrule", 'v', PPDefruleCommand, "11w");

   DefruleBinarySetup(theEnv);
   DefruleCompilerSetup(theEnv);
  }

/********************/
/* Commands         */
/********************/

void UndefruleCommand(void *theEnv)
  { UndefconstructCommand(theEnv, "undefrule", DefruleConstruct(theEnv)); }

intBool EnvUndefrule(void *theEnv, void *theDefrule)
  { return Undefconstruct(theEnv, theDefrule, DefruleConstruct(theEnv)); }

void GetDefruleListFunction(void *theEnv, DATA_OBJECT_PTR returnValue)
  { GetConstructListFunction(theEnv, "get-defrule-list", returnValue, DefruleConstruct(theEnv)); }

void EnvGetDefruleList(void *theEnv, DATA_OBJECT_PTR returnValue, void *theModule)
  { GetConstructList(theEnv, returnValue, DefruleConstruct(theEnv), (struct defmodule *) theModule); }

void *DefruleModuleFunction(void *theEnv)
  { return GetConstructModuleCommand(theEnv, "defrule-module", DefruleConstruct(theEnv)); }

void PPDefruleCommand(void *theEnv)
  { PPConstructCommand(theEnv, "ppdefrule", DefruleConstruct(theEnv)); }

int PPDefrule(void *theEnv, const char *defruleName, const char *logicalName)
  { return PPConstruct(theEnv, defruleName, logicalName, DefruleConstruct(theEnv)); }

/* "rules" reports its argument errors as list-defrules. */
void ListDefrulesCommand(void *theEnv)
  { ListConstructCommand(theEnv, "list-defrules", DefruleConstruct(theEnv)); }

void EnvListDefrules(void *theEnv, const char *logicalName, void *theModule)
  { ListConstruct(theEnv, DefruleConstruct(theEnv), logicalName, (struct defmodule *) theModule); }

/********************/
/* Watch flags      */
/********************/

unsigned EnvGetDefruleWatchActivations(void *, void *rulePtr)
  {
   // One flagged disjunct is enough for the rule to count as watched.
   for (struct defrule *thePtr = (struct defrule *) rulePtr; thePtr != nullptr; thePtr = thePtr->disjunct)
     { if (thePtr->watchActivation) return TRUE; }
   return FALSE;
  }

unsigned EnvGetDefruleWatchFirings(void *, void *rulePtr)
  {
   for (struct defrule *thePtr = (struct defrule *) rulePtr; thePtr != nullptr; thePtr = thePtr->disjunct)
     { if (thePtr->watchFiring) return TRUE; }
   return FALSE;
  }

void EnvSetDefruleWatchActivations(void *, unsigned newState, void *rulePtr)
  {
   // The walk starts at the disjunct it is given, so callers pass the rule's first one; starting
   // at the second of three would leave the first unchanged. A nonzero state is stored as 1, so 4
   // becomes 1.
   for (struct defrule *thePtr = (struct defrule *) rulePtr; thePtr != nullptr; thePtr = thePtr->disjunct)
     { thePtr->watchActivation = newState ? 1 : 0; }
  }

void EnvSetDefruleWatchFirings(void *, unsigned newState, void *rulePtr)
  {
   for (struct defrule *thePtr = (struct defrule *) rulePtr; thePtr != nullptr; thePtr = thePtr->disjunct)
     { thePtr->watchFiring = newState ? 1 : 0; }
  }

/* Code 0 is the watch item "rules" (firings), code 1 "activations". */
unsigned DefruleWatchAccess(void *theEnv, int code, unsigned newState, struct expr *argExprs)
  {
   if (code == 0)
     {
      return ConstructSetWatchAccess(theEnv, DefruleConstruct(theEnv), newState, argExprs,
                                     EnvGetDefruleWatchFirings, EnvSetDefruleWatchFirings);
     }
   // Codes other than 0 end up here, so a further watch item using this callback would need its
   // own test above.
   return ConstructSetWatchAccess(theEnv, DefruleConstruct(theEnv), newState, argExprs,
                                  EnvGetDefruleWatchActivations, EnvSetDefruleWatchActivations);
  }

unsigned DefruleWatchPrint(void *theEnv, const char *logName, int code, struct expr *argExprs)
  {
   // The codes must select the same flags as in DefruleWatchAccess, or the state printed would not
   // be the state that was set.
   if (code == 0)
     {
      return ConstructPrintWatchAccess(theEnv, DefruleConstruct(theEnv), logName, argExprs,
                                       EnvGetDefruleWatchFirings, EnvSetDefruleWatchFirings);
     }
   return ConstructPrintWatchAccess(theEnv, DefruleConstruct(theEnv), logName, argExprs,
                                    EnvGetDefruleWatchActivations, EnvSetDefruleWatchActivations);
  }
