#ifndef VORTE_MODULDEF_H
#define VORTE_MODULDEF_H

/*
 * Modules: the module records with one construct list per registered kind
 * (a module item), the registry of module items and of the kinds that may
 * be imported and exported, the current module with its save/restore stack
 * and change notification, and the module list itself.
 */

#include <cstdio>

#include "envrnmnt.h"
#include "symbol.h"
#include "userdata.h"
#include "utility.h"

struct constructHeader;
struct defmoduleNameIndex;

/* The head of one module's list of constructs of one kind; each kind's
   per-module record begins with it. */
struct defmoduleItemHeader
  {
   struct defmodule *theModule;
   struct constructHeader *firstItem;
   struct constructHeader *lastItem;
  };

/* Cast of module item references in generated C source. */
#define MIHS (struct defmoduleItemHeader *)

/* One entry of an import or export list; a missing part means all. On an
   export list moduleName is none. */
struct portItem
  {
   struct symbolHashNode *moduleName;
   struct symbolHashNode *constructType;
   struct symbolHashNode *constructName;
   struct portItem *next;
  };

struct defmodule
  {
   struct symbolHashNode *name;
   char *ppForm;
   struct defmoduleItemHeader **itemsArray;
   struct portItem *importList;
   struct portItem *exportList;
   int visitedFlag;
   long bsaveID;
   struct userData *usrData;
   struct defmodule *next;
  };

/* A kind with per-module construct lists. */
struct moduleItem
  {
   const char *name;
   int moduleIndex;
   void *(*allocateFunction)(void *);
   void (*freeFunction)(void *, void *);
   void *(*bloadModuleReference)(void *, int);
   void (*constructsToCModuleReference)(void *, FILE *, int, int, int);
   void *(*findFunction)(void *, const char *);
   struct moduleItem *next;
  };

/* A kind that may appear in import and export specifications, with the
   token type of the names that follow it there. */
struct portConstructItem
  {
   const char *constructName;
   int typeExpected;
   struct portConstructItem *next;
  };

struct moduleStackItem
  {
   intBool changeFlag;
   struct defmodule *theModule;
   struct moduleStackItem *next;
  };

struct defmoduleData
  {
   struct moduleItem *LastModuleItem;
   struct callFunctionItem *AfterChangeFunctions;
   struct moduleStackItem *ModuleStack;
   intBool ChangeNotification;
   struct defmodule *ModuleList;
   struct defmodule *CurrentModule;
   struct defmodule *LastModule;
   int ModuleItemCount;
   struct moduleItem *ModuleItemList;
   int ModuleChangeCount;
   intBool MainRedefinable;
   struct portConstructItem *PortConstructItems;
   long ModuleCount;
   struct callFunctionItem *AfterDefinedFunctions;
   /* The modules and port items of a loaded binary image, and for each
      loaded module and module item whether the load made that list itself
      (a kind the image does not hold). */
   struct defmodule *LoadedModules;
   struct portItem *LoadedPortItems;
   long LoadedModuleCount;
   long LoadedPortItemCount;
   unsigned char *LoadedOwnItems;
   /* The code generator item of the modules in generated C. */
   struct CodeGeneratorItem *DefmoduleCodeItem;
   /* The number of the latest search through import lists (see
      MarkModulesAsUnvisited); never 0, the mark of a module not visited. */
   int VisitNumber;
   /* The modules by name (see FindDefmoduleBySymbol); none until first
      asked. */
   struct defmoduleNameIndex *NameIndex;
  };

inline struct defmoduleData *DefmoduleData(void *theEnv)
  { return (struct defmoduleData *) GetEnvironmentData(theEnv, DEFMODULE_DATA); }

/* Set-up. */
void AllocateDefmoduleGlobals(void *theEnv);
void InitializeDefmodules(void *theEnv);

/* Module items. */
int RegisterModuleItem(void *theEnv, const char *theItem, void *(*allocateFunction)(void *),
                       void (*freeFunction)(void *, void *),
                       void *(*bloadModuleReference)(void *, int),
                       void (*constructsToCModuleReference)(void *, FILE *, int, int, int),
                       void *(*findFunction)(void *, const char *));
struct moduleItem *FindModuleItem(void *theEnv, const char *theName);
int GetNumberOfModuleItems(void *theEnv);
struct moduleItem *GetListOfModuleItems(void *theEnv);
/* The module's header for an item index; a module of none means the
   current one. */
struct defmoduleItemHeader *GetModuleItem(void *theEnv, struct defmodule *theModule, int moduleItemIndex);
void SetModuleItem(void *theEnv, struct defmodule *theModule, int moduleItemIndex, void *newValue);
/* Gives a module one header per module item, made by each item's allocate
   operation. */
void AllocateModuleItems(void *theEnv, struct defmodule *theModule);
/* The empty list of one item for one module, or none for an item without
   an allocate operation. */
struct defmoduleItemHeader *NewModuleItemHeader(void *theEnv, struct defmodule *theModule,
                                                struct moduleItem *theItem);

/* The current module. Saving suspends change notification until the
   matching restore. */
struct defmodule *EnvGetCurrentModule(void *theEnv);
struct defmodule *EnvSetCurrentModule(void *theEnv, void *xNewValue);
void SaveCurrentModule(void *theEnv);
void RestoreCurrentModule(void *theEnv);
intBool AddAfterModuleChangeFunction(void *theEnv, const char *name, void (*func)(void *), int priority);
intBool AddAfterModuleDefinedFunction(void *theEnv, const char *name, void (*func)(void *), int priority);
/* Runs the hooks registered for a newly defined module, made current. */
void CallAfterModuleDefinedFunctions(void *theEnv);

/* The module list. */
struct defmodule *EnvGetNextDefmodule(void *theEnv, void *defmodulePtr);
const char *EnvGetDefmoduleName(void *theEnv, void *defmodulePtr);
char *EnvGetDefmodulePPForm(void *theEnv, void *defmodulePtr);
struct defmodule *EnvFindDefmodule(void *theEnv, const char *defmoduleName);
/* Answered by an index of the modules by name, so that finding a module
   need not walk the list (defining many modules would otherwise take time
   growing with the square of their number). */
struct defmodule *FindDefmoduleBySymbol(void *theEnv, struct symbolHashNode *defmoduleName);
long GetNumberOfDefmodules(void *theEnv);
void SetNumberOfDefmodules(void *theEnv, long value);
void SetListOfDefmodules(void *theEnv, void *defmodulePtr);
/* A module record with the name (not yet held) and nothing else: no
   pretty-print form, items, imports, exports, user data or successor. */
struct defmodule *NewDefmodule(void *theEnv, struct symbolHashNode *defmoduleName);
void CreateMainModule(void *theEnv);
void RemoveAllDefmodules(void *theEnv);
void ReturnDefmodule(void *theEnv, struct defmodule *theDefmodule, intBool environmentClear);
/* Gives back a list of port items; held ones release their symbols. */
void ReturnPortItems(void *theEnv, struct portItem *thePort, intBool releaseSymbols);

/* Importable kinds. */
void AddPortConstructItem(void *theEnv, const char *theName, int theType);
struct portConstructItem *ValidPortConstructItem(void *theEnv, const char *theName);

void IllegalModuleSpecifierMessage(void *theEnv);

/* User functions. */
void *GetCurrentModuleCommand(void *theEnv);
void *SetCurrentModuleCommand(void *theEnv);

#endif
