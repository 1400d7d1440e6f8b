/*
 * Connects defglobals to the command language, to saving, to resets and to the watch facility.
 * Most functions are thin: they pass the defglobal construct descriptor to the general construct
 * routines, which do the work. DefglobalBasicCommands registers them and must run before the
 * commands can be called. ResetDefglobals is the exception, as it walks modules and defglobals
 * itself, both at a reset and after a binary load.
 */
#include "globlbsc.h"

#include "cstrccom.h"
#include "extnfunc.h"
#include "globlbin.h"
#include "globlcmp.h"
#include "globldef.h"
#include "watch.h"

static void SaveDefglobals(void *theEnv, void *theModule, const char *logicalName)
  { SaveConstruct(theEnv, theModule, logicalName, DefglobalData(theEnv)->DefglobalConstruct); }

// The unnamed parameter goes unused because one watch item is registered with this function. The
// get and set functions let the general routine change the flag without knowing the defglobal
// structure.
static unsigned DefglobalWatchAccess(void *theEnv, int, unsigned newState, struct expr *argExprs)
  {
   return ConstructSetWatchAccess(theEnv, DefglobalData(theEnv)->DefglobalConstruct, newState,
                                  argExprs, EnvGetDefglobalWatch, EnvSetDefglobalWatch);
  }

static unsigned DefglobalWatchPrint(void *theEnv, const char *logName, int, struct expr *argExprs)
  {
   return ConstructPrintWatchAccess(theEnv, DefglobalData(theEnv)->DefglobalConstruct, logName,
                                    argExprs, EnvGetDefglobalWatch, EnvSetDefglobalWatch);
  }

void DefglobalBasicCommands(void *theEnv)
  {
   AddSaveFunction(theEnv, "defglobal", SaveDefglobals, 40);
   EnvAddResetFunction(theEnv, "defglobal", ResetDefglobals, 50);

   // A restriction string gives the least and greatest number of arguments, then their type: "01w"
   // takes no argument or one symbol, "11w" exactly one.
   DEFINE_FUNCTION(theEnv, "get-defglobal-list", 'm', GetDefglobalListFunction, "01w");
   DEFINE_FUNCTION(theEnv, "undefglobal", 'v', UndefglobalCommand, "11w");
   DEFINE_FUNCTION(theEnv, "defglobal-module", 'w', DefglobalModuleFunction, "11w");
   DEFINE_FUNCTION(theEnv, "list-defglobals", 'v', ListDefglobalsCommand, "01w");
   DEFINE_FUNCTION(theEnv, "ppdefglobal", 'v', PPDefglobalCommand, "11w");

   // The flag is passed by address, so switching the item changes the same WatchGlobals that a
   // binary load reads for its defglobals.
   AddWatchItem(theEnv, "globals", 0, &WatchGlobals, 0, DefglobalWatchAccess, DefglobalWatchPrint);
   DefglobalBinarySetup(theEnv);
   DefglobalCompilerSetup(theEnv);
  }

/* Gives every defglobal of every module its initial value again, while the
   reset-globals setting is on. */
void ResetDefglobals(void *theEnv)
  {
   // With the setting off, the values stay as they are, whichever hook made the call.
   if (! DefglobalData(theEnv)->ResetGlobals) return;

   SaveCurrentModule(theEnv);
   for (struct defmodule *theModule = EnvGetNextDefmodule(theEnv, nullptr);
        (theModule != nullptr) && (! GetHaltExecution(theEnv));
        theModule = EnvGetNextDefmodule(theEnv, theModule))
     {
      // The inner loop starts from a null pointer, which means the first defglobal of the current
      // module, so the module must be set first.
      EnvSetCurrentModule(theEnv, theModule);
      // Evaluating an initial value can halt execution. If that happens at the third of five
      // defglobals, the last two keep their old values, and the outer loop ends too.
      for (struct defglobal *theGlobal = (struct defglobal *) EnvGetNextDefglobal(theEnv, nullptr);
           (theGlobal != nullptr) && (! GetHaltExecution(theEnv));
           theGlobal = (struct defglobal *) EnvGetNextDefglobal(theEnv, theGlobal))
        {
         DATA_OBJECT assignValue;
         // TRUE asks for the initial value to be evaluated, so assignValue needs no contents
         // beforehand and only provides room for the result.
         QSetDefglobalValue(theEnv, theGlobal, &assignValue, TRUE);
        }
     }
   // Reached after a halt as well, so the caller gets its current module back.
   RestoreCurrentModule(theEnv);
  }

void UndefglobalCommand(void *theEnv)
  { UndefconstructCommand(theEnv, "undefglobal", DefglobalData(theEnv)->DefglobalConstruct); }

intBool EnvUndefglobal(void *theEnv, void *theDefglobal)
  { return Undefconstruct(theEnv, theDefglobal, DefglobalData(theEnv)->DefglobalConstruct); }

void GetDefglobalListFunction(void *theEnv, DATA_OBJECT_PTR returnValue)
  {
   GetConstructListFunction(theEnv, "get-defglobal-list", returnValue,
                            DefglobalData(theEnv)->DefglobalConstruct);
  }

// Unlike the command above, this takes the module from the caller and not from the arguments of a
// function call.
void EnvGetDefglobalList(void *theEnv, DATA_OBJECT_PTR returnValue, void *theModule)
  {
   GetConstructList(theEnv, returnValue, DefglobalData(theEnv)->DefglobalConstruct,
                    (struct defmodule *) theModule);
  }

void *DefglobalModuleFunction(void *theEnv)
  {
   return GetConstructModuleCommand(theEnv, "defglobal-module",
                                    DefglobalData(theEnv)->DefglobalConstruct);
  }

void PPDefglobalCommand(void *theEnv)
  { PPConstructCommand(theEnv, "ppdefglobal", DefglobalData(theEnv)->DefglobalConstruct); }

int PPDefglobal(void *theEnv, const char *defglobalName, const char *logicalName)
  {
   return PPConstruct(theEnv, defglobalName, logicalName, DefglobalData(theEnv)->DefglobalConstruct);
  }

void ListDefglobalsCommand(void *theEnv)
  { ListConstructCommand(theEnv, "list-defglobals", DefglobalData(theEnv)->DefglobalConstruct); }

void EnvListDefglobals(void *theEnv, const char *logicalName, void *theModule)
  {
   ListConstruct(theEnv, DefglobalData(theEnv)->DefglobalConstruct, logicalName,
                 (struct defmodule *) theModule);
  }
