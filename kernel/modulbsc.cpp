/*
 * Registers the clear and save hooks for modules together with the commands that list and print
 * them, and also sets up the binary image and C code support. The commands check their arguments
 * and then pass the work to functions that take a logical name, so the same output can be sent to
 * another destination.
 */
#include "modulbsc.h"

#include "argacces.h"
#include "bload.h"
#include "constrct.h"
#include "cstrccom.h"
#include "extnfunc.h"
#include "modulbin.h"
#include "modulcmp.h"
#include "moduldef.h"
#include "prntutil.h"
#include "router.h"

static void ClearDefmodules(void *theEnv);
static void SaveDefmodules(void *theEnv, void *theModule, const char *logicalName);
static void *NextDefmodule(void *theEnv, void *theModule);

void DefmoduleBasicCommands(void *theEnv)
  {
   EnvAddClearFunction(theEnv, "defmodule", ClearDefmodules, 2000);
   AddSaveFunction(theEnv, "defmodule", SaveDefmodules, 1100);

   DEFINE_FUNCTION(theEnv, "get-defmodule-list", 'm', EnvGetDefmoduleList, "00");
   DEFINE_FUNCTION(theEnv, "list-defmodules", 'v', ListDefmodulesCommand, "00");
   DEFINE_FUNCTION(theEnv, "ppdefmodule", 'v', PPDefmoduleCommand, "11w");

   DefmoduleBinarySetup(theEnv);
   DefmoduleCompilerSetup(theEnv);
  }

/* Every module goes with its constructs; a fresh MAIN may be redefined
   again. An image's modules belong to the image and are left to it. */
static void ClearDefmodules(void *theEnv)
  {
   if (Bloaded(theEnv)) return;

   // The old modules must be gone before MAIN is created, otherwise the new one would be removed
   // with them.
   RemoveAllDefmodules(theEnv);
   CreateMainModule(theEnv);
   DefmoduleData(theEnv)->MainRedefinable = TRUE;
  }

// A module without stored source text adds nothing to the saved file, not even the newline.
static void SaveDefmodules(void *theEnv, void *theModule, const char *logicalName)
  {
   char *ppform = EnvGetDefmodulePPForm(theEnv, theModule);
   if (ppform == nullptr) return;

   PrintInChunks(theEnv, logicalName, ppform);
   EnvPrintRouter(theEnv, logicalName, "\n");
  }

// Gives the module walk the untyped signature that OldGetConstructList is handed.
static void *NextDefmodule(void *theEnv, void *theModule)
  {
   return EnvGetNextDefmodule(theEnv, theModule);
  }

void EnvGetDefmoduleList(void *theEnv, DATA_OBJECT_PTR_ARG returnValue)
  {
   OldGetConstructList(theEnv, returnValue, NextDefmodule, EnvGetDefmoduleName);
  }

void ListDefmodulesCommand(void *theEnv)
  {
   // A count of -1 signals a wrong number of arguments, so nothing is listed.
   if (EnvArgCountCheck(theEnv, "list-defmodules", EXACTLY, 0) == -1) return;
   EnvListDefmodules(theEnv, WDISPLAY);
  }

void EnvListDefmodules(void *theEnv, const char *logicalName)
  {
   long count = 0;

   for (struct defmodule *theModule = EnvGetNextDefmodule(theEnv, nullptr);
        theModule != nullptr;
        theModule = EnvGetNextDefmodule(theEnv, theModule))
     {
      EnvPrintRouter(theEnv, logicalName, EnvGetDefmoduleName(theEnv, theModule));
      EnvPrintRouter(theEnv, logicalName, "\n");
      count++;
     }

   PrintTally(theEnv, logicalName, count, "defmodule", "defmodules");
  }

void PPDefmoduleCommand(void *theEnv)
  {
   const char *defmoduleName = GetConstructName(theEnv, "ppdefmodule", "defmodule name");
   if (defmoduleName == nullptr) return;

   PPDefmodule(theEnv, defmoduleName, WDISPLAY);
  }

// FALSE means the name was not found, which is also reported. A module that exists but has no
// source text prints nothing and still returns TRUE.
int PPDefmodule(void *theEnv, const char *defmoduleName, const char *logicalName)
  {
   struct defmodule *defmodulePtr = EnvFindDefmodule(theEnv, defmoduleName);
   if (defmodulePtr == nullptr)
     {
      CantFindItemErrorMessage(theEnv, "defmodule", defmoduleName);
      return FALSE;
     }

   char *ppForm = EnvGetDefmodulePPForm(theEnv, defmodulePtr);
   if (ppForm != nullptr) PrintInChunks(theEnv, logicalName, ppForm);
   return TRUE;
  }
