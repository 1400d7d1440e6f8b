/*
 * Gives the rule language its commands for the reset-globals setting and for listing defglobals,
 * each paired with a function that host code can call directly. The commands check their arguments
 * and then pass on to that function. The setting itself lives in the environment's defglobal data.
 */
#include "globlcom.h"

#include <utility>

#include "argacces.h"
#include "extnfunc.h"
#include "globldef.h"
#include "moduldef.h"
#include "modulutl.h"
#include "router.h"

void DefglobalCommandDefinitions(void *theEnv)
  {
   DEFINE_FUNCTION(theEnv, "set-reset-globals", 'b', SetResetGlobalsCommand, "11");
   DEFINE_FUNCTION(theEnv, "get-reset-globals", 'b', GetResetGlobalsCommand, "00");
   DEFINE_FUNCTION(theEnv, "show-defglobals", 'v', ShowDefglobalsCommand, "01w");
  }

/* Only the symbol FALSE turns the setting off; the old setting is the
   answer, also after a wrong argument count. */
int SetResetGlobalsCommand(void *theEnv)
  {
   int oldValue = EnvGetResetGlobals(theEnv);
   if (EnvArgCountCheck(theEnv, "set-reset-globals", EXACTLY, 1) == -1) return oldValue;

   DATA_OBJECT argPtr;
   EnvRtnUnknown(theEnv, 1, &argPtr);
   // The type is tested as well as the value, so the number 0 and the string "FALSE" both turn the
   // setting on.
   intBool newValue = ! ((argPtr.type == SYMBOL) && (argPtr.value == EnvFalseSymbol(theEnv)));
   EnvSetResetGlobals(theEnv, newValue);
   return oldValue;
  }

intBool EnvSetResetGlobals(void *theEnv, int value)
  {
   // Stores the new value and hands back the previous one in a single step; the value is stored as
   // given, without reducing it to TRUE or FALSE.
   return std::exchange(DefglobalData(theEnv)->ResetGlobals, value);
  }

int GetResetGlobalsCommand(void *theEnv)
  {
   // The result of the check is not used: a wrong count is reported, but the setting is still the
   // answer.
   EnvArgCountCheck(theEnv, "get-reset-globals", EXACTLY, 0);
   return EnvGetResetGlobals(theEnv);
  }

intBool EnvGetResetGlobals(void *theEnv)
  { return DefglobalData(theEnv)->ResetGlobals; }

void ShowDefglobalsCommand(void *theEnv)
  {
   int numArgs = EnvArgCountCheck(theEnv, "show-defglobals", NO_MORE_THAN, 1);
   if (numArgs == -1) return;

   struct defmodule *theModule = EnvGetCurrentModule(theEnv);
   if (numArgs == 1)
     {
      int error = FALSE;
      // A null module with error still FALSE is passed on, and makes EnvShowDefglobals list every
      // module.
      theModule = GetModuleName(theEnv, "show-defglobals", 1, &error);
      if (error) return;
     }

   EnvShowDefglobals(theEnv, WDISPLAY, theModule);
  }

/* One module's defglobals, or, for none, every module's under its name with
   the lines indented. */
void EnvShowDefglobals(void *theEnv, const char *logicalName, void *vTheModule)
  {
   struct defmodule *theModule = (struct defmodule *) vTheModule;
   intBool allModules = (theModule == nullptr);

   WalkModuleItems(theEnv, theModule, EnvGetNextDefglobal,
      [&](struct defmodule *module)
        {
         if (! allModules) return;
         EnvPrintRouter(theEnv, logicalName, EnvGetDefmoduleName(theEnv, module));
         EnvPrintRouter(theEnv, logicalName, ":\n");
        },
      [&](void *theItem)
        {
         // The halt is tested before an item is begun, so a line once started still gets its line
         // end.
         if (GetHaltExecution(theEnv)) return FALSE;
         if (allModules) EnvPrintRouter(theEnv, logicalName, "   ");
         PrintDefglobalValueForm(theEnv, logicalName, theItem);
         EnvPrintRouter(theEnv, logicalName, "\n");
         return TRUE;
        });
  }
