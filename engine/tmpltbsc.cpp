/*
 * Registers the deftemplate commands with the environment and forwards them to the generic
 * construct routines. DeftemplateBasicCommands hooks up the clear and save functions, the user
 * functions, and the binary-image and code-generator parts. Afterwards a command reaches a short
 * wrapper here, which adds the command name and the construct descriptor and lets the shared
 * routine do the work. The wrappers keep no state of their own: the descriptor lies in the
 * environment data and the watch flag is a bit of the deftemplate record.
 */
#include "tmpltbsc.h"

#include "constrct.h"
#include "cstrccom.h"
#include "extnfunc.h"
#include "symbol.h"
#include "tmpltbin.h"
#include "tmpltcmp.h"
#include "tmpltdef.h"
#include "tmpltutl.h"

// Read at call time, not at registration: InitializeDeftemplates runs DeftemplateBasicCommands
// before it stores the construct pointer, so the pointer must not be captured during set-up.
static struct construct *DeftemplateConstruct(void *theEnv)
  { return DeftemplateData(theEnv)->DeftemplateConstruct; }

/* Every clear leaves the explicit deftemplate initial-fact, without slots,
   for the deffacts that reset asserts first. */
static void ClearDeftemplates(void *theEnv)
  {
   /* The clear has deleted every deftemplate before its hooks run. */
   VORTE_ASSERT(EnvFindDeftemplate(theEnv, "initial-fact") == nullptr);
   // FALSE makes the new template explicit: it is not marked implied, so the slot functions treat
   // it as a declared template with zero slots.
   CreateImpliedDeftemplate(theEnv, (struct symbolHashNode *) EnvAddSymbol(theEnv, "initial-fact"),
                            FALSE);
  }

/* Implied deftemplates have no pretty-print form and are never saved. */
static void SaveDeftemplates(void *theEnv, void *theModule, const char *logicalName)
  { SaveConstruct(theEnv, theModule, logicalName, DeftemplateConstruct(theEnv)); }

void DeftemplateBasicCommands(void *theEnv)
  {
   EnvAddClearFunction(theEnv, "deftemplate", ClearDeftemplates, 0);
   AddSaveFunction(theEnv, "deftemplate", SaveDeftemplates, 10);

   // The restriction strings give the least and greatest argument count, then the argument type:
   // "01w" takes zero or one word, "11w" exactly one.
   DEFINE_FUNCTION(theEnv, "get-deftemplate-list", 'm', GetDeftemplateListFunction, "01w");
   DEFINE_FUNCTION(theEnv, "undeftemplate", 'v', UndeftemplateCommand, "11w");
   DEFINE_FUNCTION(theEnv, "deftemplate-module", 'w', DeftemplateModuleFunction, "11w");
   DEFINE_FUNCTION(theEnv, "list-deftemplates", 'v', ListDeftemplatesCommand, "01w");
   DEFINE_FUNCTION(theEnv, "ppdeftemplate", 'v', PPDeftemplateCommand, "11w");

   DeftemplateBinarySetup(theEnv);
   DeftemplateCompilerSetup(theEnv);
  }

void UndeftemplateCommand(void *theEnv)
  { UndefconstructCommand(theEnv, "undeftemplate", DeftemplateConstruct(theEnv)); }

intBool EnvUndeftemplate(void *theEnv, void *theDeftemplate)
  { return Undefconstruct(theEnv, theDeftemplate, DeftemplateConstruct(theEnv)); }

void GetDeftemplateListFunction(void *theEnv, DATA_OBJECT_PTR returnValue)
  {
   GetConstructListFunction(theEnv, "get-deftemplate-list", returnValue,
                            DeftemplateConstruct(theEnv));
  }

void EnvGetDeftemplateList(void *theEnv, DATA_OBJECT_PTR returnValue, void *theModule)
  {
   GetConstructList(theEnv, returnValue, DeftemplateConstruct(theEnv),
                    (struct defmodule *) theModule);
  }

void *DeftemplateModuleFunction(void *theEnv)
  {
   return GetConstructModuleCommand(theEnv, "deftemplate-module", DeftemplateConstruct(theEnv));
  }

void PPDeftemplateCommand(void *theEnv)
  { PPConstructCommand(theEnv, "ppdeftemplate", DeftemplateConstruct(theEnv)); }

int PPDeftemplate(void *theEnv, const char *deftemplateName, const char *logicalName)
  { return PPConstruct(theEnv, deftemplateName, logicalName, DeftemplateConstruct(theEnv)); }

void ListDeftemplatesCommand(void *theEnv)
  { ListConstructCommand(theEnv, "list-deftemplates", DeftemplateConstruct(theEnv)); }

void EnvListDeftemplates(void *theEnv, const char *logicalName, void *theModule)
  {
   ListConstruct(theEnv, DeftemplateConstruct(theEnv), logicalName,
                 (struct defmodule *) theModule);
  }

unsigned EnvGetDeftemplateWatch(void *, void *theTemplate)
  { return ((struct deftemplate *) theTemplate)->watch; }

// The field is one bit wide, so just the lowest bit of the new state counts: 1 sets the flag, 0
// clears it, and 2 would clear it too.
void EnvSetDeftemplateWatch(void *, unsigned newState, void *theTemplate)
  { ((struct deftemplate *) theTemplate)->watch = newState & 1u; }

// The getter and setter go along as callbacks, so the shared routine can change the flag without
// knowing the layout of the record.
unsigned DeftemplateWatchAccess(void *theEnv, int, unsigned newState, struct expr *argExprs)
  {
   return ConstructSetWatchAccess(theEnv, DeftemplateConstruct(theEnv), newState, argExprs,
                                  EnvGetDeftemplateWatch, EnvSetDeftemplateWatch);
  }

unsigned DeftemplateWatchPrint(void *theEnv, const char *logName, int, struct expr *argExprs)
  {
   return ConstructPrintWatchAccess(theEnv, DeftemplateConstruct(theEnv), logName, argExprs,
                                    EnvGetDeftemplateWatch, EnvSetDeftemplateWatch);
  }
