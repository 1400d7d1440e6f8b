/*
 * Splits names written as module::name, resolves a name through the import and export lists of
 * modules, and walks modules or their items. An import search starts in the current module and
 * moves the current module along as it follows imports, so its entry point saves and restores that
 * setting around the recursion. Visit marks shared through DefmoduleData keep the search from
 * looping or counting a module twice; a new search must begin with a fresh visit number. The
 * separator index found for a qualified name is the value that both extraction functions expect.
 */
#include "modulutl.h"

#include <climits>
#include <cstring>
#include <unordered_set>

#include "constrct.h"
#include "evaluatn.h"
#include "memalloc.h"
#include "moduldef.h"
#include "prntutil.h"
#include "router.h"

static void *SearchImportedConstructModules(void *theEnv, struct symbolHashNode *constructType,
                                            struct defmodule *matchModule,
                                            struct moduleItem *theModuleItem,
                                            struct symbolHashNode *findSymbol, const char *findName,
                                            int *count, int searchCurrent,
                                            struct defmodule *notYetDefinedInModule);
static intBool PortItemMatches(struct portItem *thePort, struct symbolHashNode *constructType,
                               struct symbolHashNode *findSymbol);
static intBool ExportsName(struct defmodule *theModule, struct symbolHashNode *constructType,
                           struct symbolHashNode *findSymbol);

/*******************/
/* Qualified names */
/*******************/

size_t FindModuleSeparator(const char *theString)
  {
   // Returns the index of the second colon of the first "::", so "MAIN::foo" gives 5. That index
   // is at least 1, which leaves 0 free to mean that there is no separator.
   intBool foundColon = FALSE;

   for (size_t i = 0; theString[i] != '\0'; i++)
     {
      if (theString[i] != ':')
        {
         // Only adjacent colons count: in "a:b::c" the b clears the flag, and the result is 4, not
         // 3.
         foundColon = FALSE;
         continue;
        }
      if (foundColon) return i;
      foundColon = TRUE;
     }
   return 0;
  }

struct symbolHashNode *ExtractModuleName(void *theEnv, size_t thePosition, const char *theString)
  {
   // Position 0 means no separator and 1 means that the string starts with "::"; either way there
   // is no module part to extract.
   if (thePosition <= 1) return nullptr;

   /* The module part is the thePosition - 1 characters before "::". */
   char *newString = (char *) gm2(theEnv, thePosition);
   std::memcpy(newString, theString, thePosition - 1);
   newString[thePosition - 1] = '\0';
   struct symbolHashNode *returnValue = (struct symbolHashNode *) EnvAddSymbol(theEnv, newString);
   // The size given back must equal the size requested from gm2, which is the name plus its
   // terminator: 5 bytes for the 4 characters of MAIN.
   rm(theEnv, newString, thePosition);
   return returnValue;
  }

struct symbolHashNode *ExtractConstructName(void *theEnv, size_t thePosition, const char *theString)
  {
   // Without a separator the whole string is the construct name.
   if (thePosition == 0) return (struct symbolHashNode *) EnvAddSymbol(theEnv, theString);
   // The name starts just after the second colon. "MAIN::" has length 6 and position 5, so 6 <= 6
   // and the empty name is refused with a null result.
   if (std::strlen(theString) <= thePosition + 1) return nullptr;
   return (struct symbolHashNode *) EnvAddSymbol(theEnv, theString + thePosition + 1);
  }

// Strips the module part and, on success, leaves the named module as the current one, so a caller
// that needs the former module must save it first. An unqualified name comes back unchanged with
// no switch. Null means a missing module part, an unknown module or an empty construct part.
const char *ExtractModuleAndConstructName(void *theEnv, const char *theName)
  {
   size_t separatorPosition = FindModuleSeparator(theName);
   if (separatorPosition == 0) return theName;

   struct symbolHashNode *moduleName = ExtractModuleName(theEnv, separatorPosition, theName);
   if (moduleName == nullptr) return nullptr;

   struct defmodule *theModule = EnvFindDefmodule(theEnv, ValueToString(moduleName));
   if (theModule == nullptr) return nullptr;

   /* A malformed construct part leaves the current module alone. */
   struct symbolHashNode *shortName = ExtractConstructName(theEnv, separatorPosition, theName);
   if (shortName == nullptr) return nullptr;

   EnvSetCurrentModule(theEnv, theModule);
   return ValueToString(shortName);
  }

/*******************/
/* Import search   */
/*******************/

void MarkModulesAsUnvisited(void *theEnv)
  {
   // Raising the number makes all older marks stale at once, without a walk over the modules.
   struct defmoduleData *data = DefmoduleData(theEnv);
   if (data->VisitNumber < INT_MAX)
     {
      data->VisitNumber++;
      return;
     }

   /* The numbers are used up: every mark goes back to 0 and numbering
      starts again. The current module may be one being defined, not yet
      in the list, from which a search starts. */
   if (data->CurrentModule != nullptr) data->CurrentModule->visitedFlag = FALSE;
   for (struct defmodule *theModule = data->ModuleList; theModule != nullptr; theModule = theModule->next)
     { theModule->visitedFlag = FALSE; }
   // Starting at 1 keeps the cleared marks, which are 0, from reading as visited.
   data->VisitNumber = 1;
  }

intBool ModuleVisited(void *theEnv, struct defmodule *theModule)
  { return theModule->visitedFlag == DefmoduleData(theEnv)->VisitNumber; }

void MarkModuleVisited(void *theEnv, struct defmodule *theModule)
  { theModule->visitedFlag = DefmoduleData(theEnv)->VisitNumber; }

// Sets count to the number of distinct modules that supply the name, so a value above 1 means an
// ambiguous reference. The module given as notYetDefinedInModule counts as a supplier when
// searched even if its find function returns null, so count can be positive while the result is
// null. Qualified names give null and a count of 0.
void *FindImportedConstruct(void *theEnv, const char *constructName, struct defmodule *matchModule,
                            const char *findName, int *count, int searchCurrent,
                            struct defmodule *notYetDefinedInModule)
  {
   *count = 0;
   if (FindModuleSeparator(findName)) return nullptr;

   struct moduleItem *theModuleItem = FindModuleItem(theEnv, constructName);
   if ((theModuleItem == nullptr) || (theModuleItem->findFunction == nullptr)) return nullptr;
   if (EnvGetCurrentModule(theEnv) == nullptr) return nullptr;

   /* Import lists hold atoms, so they are compared with the atoms of the
      kind and the name; an atom that does not exist matches only the
      entries that leave that part open. */
   struct symbolHashNode *constructType = FindSymbolHN(theEnv, constructName);
   struct symbolHashNode *findSymbol = FindSymbolHN(theEnv, findName);

   // The search changes the current module at each step and does not put it back itself.
   SaveCurrentModule(theEnv);
   MarkModulesAsUnvisited(theEnv);
   void *rv = SearchImportedConstructModules(theEnv, constructType, matchModule, theModuleItem,
                                             findSymbol, findName, count, searchCurrent,
                                             notYetDefinedInModule);
   RestoreCurrentModule(theEnv);
   return rv;
  }

static intBool PortItemMatches(struct portItem *thePort, struct symbolHashNode *constructType,
                               struct symbolHashNode *findSymbol)
  {
   // A null field in the port item is a wildcard. The rest can be compared by pointer because
   // equal symbols share one atom.
   return ((thePort->constructType == nullptr) || (thePort->constructType == constructType)) &&
          ((thePort->constructName == nullptr) || (thePort->constructName == findSymbol));
  }

static intBool ExportsName(struct defmodule *theModule, struct symbolHashNode *constructType,
                           struct symbolHashNode *findSymbol)
  {
   for (struct portItem *theExport = theModule->exportList; theExport != nullptr; theExport = theExport->next)
     {
      if (PortItemMatches(theExport, constructType, findSymbol)) return TRUE;
     }
   return FALSE;
  }

/* Searches the current module and, depth first, the modules it imports the
   name from (newest import first); each module is searched once. */
static void *SearchImportedConstructModules(void *theEnv, struct symbolHashNode *constructType,
                                            struct defmodule *matchModule,
                                            struct moduleItem *theModuleItem,
                                            struct symbolHashNode *findSymbol, const char *findName,
                                            int *count, int searchCurrent,
                                            struct defmodule *notYetDefinedInModule)
  {
   struct defmodule *theModule = EnvGetCurrentModule(theEnv);
   void *arv = nullptr;

   // If two imports both lead to module D, D adds to the count once, on the first path that
   // reaches it.
   if (ModuleVisited(theEnv, theModule)) return nullptr;

   // A module that fails this test is still passed through: matchModule limits where the name is
   // looked up, not which imports are followed.
   if (searchCurrent && ((matchModule == nullptr) || (theModule == matchModule)))
     {
      void *rv = (*theModuleItem->findFunction)(theEnv, findName);
      if (notYetDefinedInModule == theModule)
        {
         (*count)++;
         arv = rv;
        }
      else if (rv != nullptr)
        {
         // A construct that belongs to another module is still returned but not counted here.
         if (((struct constructHeader *) rv)->whichModule->theModule == theModule) (*count)++;
         arv = rv;
        }
     }

   // The mark must be set before the imports are followed, or modules that import each other would
   // recurse without end.
   MarkModuleVisited(theEnv, theModule);

   for (struct portItem *theImport = theModule->importList; theImport != nullptr; theImport = theImport->next)
     {
      if (! PortItemMatches(theImport, constructType, findSymbol)) continue;

      struct defmodule *exporter = FindDefmoduleBySymbol(theEnv, theImport->moduleName);
      // The exporter must export the name itself, even when it only passes on something it
      // imports, so each link of a chain needs both a matching import and a matching export.
      if ((exporter == nullptr) || (! ExportsName(exporter, constructType, findSymbol))) continue;

      EnvSetCurrentModule(theEnv, exporter);
      // Passing TRUE limits a false searchCurrent to the starting module. The loop stays correct
      // after the recursion moves the current module because it works from the local theModule.
      void *rv = SearchImportedConstructModules(theEnv, constructType, matchModule, theModuleItem,
                                                findSymbol, findName, count, TRUE,
                                                notYetDefinedInModule);
      // With several matches the last one found is returned, so the pointer is meaningful as a
      // unique answer only when count is 1.
      if (rv != nullptr) arv = rv;
     }

   return arv;
  }

// Collects the modules reachable through import lists, directly or through others, ignoring which
// constructs are imported and whether they are exported. It uses its own set rather than the visit
// marks, so it does not disturb a search in progress.
std::vector<struct defmodule *> ImportedModules(void *theEnv, struct defmodule *theModule)
  {
   std::vector<struct defmodule *> found;
   // Seeding the set with the starting module keeps it out of the result even when an import cycle
   // leads back to it.
   std::unordered_set<struct defmodule *> seen { theModule };
   std::vector<struct defmodule *> pending { theModule };

   while (! pending.empty())
     {
      struct defmodule *importer = pending.back();
      pending.pop_back();
      for (struct portItem *theImport = importer->importList; theImport != nullptr; theImport = theImport->next)
        {
         struct defmodule *exporter = FindDefmoduleBySymbol(theEnv, theImport->moduleName);
         if ((exporter == nullptr) || (! seen.insert(exporter).second)) continue;
         found.push_back(exporter);
         pending.push_back(exporter);
        }
     }
   return found;
  }

void AmbiguousReferenceErrorMessage(void *theEnv, const char *constructName, const char *findName)
  {
   EnvPrintRouter(theEnv, WERROR, "Ambiguous reference to ");
   EnvPrintRouter(theEnv, WERROR, constructName);
   EnvPrintRouter(theEnv, WERROR, " ");
   EnvPrintRouter(theEnv, WERROR, findName);
   EnvPrintRouter(theEnv, WERROR, ".\nIt is imported from more than one module.\n");
  }

/*******************/
/* Walks           */
/*******************/

void ListItemsDriver(void *theEnv, const char *logicalName, struct defmodule *theModule,
                     const char *singleName, const char *pluralName,
                     void *(*nextFunction)(void *, void *),
                     const char *(*nameFunction)(void *, void *),
                     void (*printFunction)(void *, const char *, void *),
                     int (*doItFunction)(void *, void *))
  {
   // A null doItFunction accepts every item. An item's name is preferred, and printFunction is
   // used only when there is no name to print.
   long count = ListModuleItems(theEnv, logicalName, theModule, nextFunction,
      [&](void *itemPtr) { return (doItFunction == nullptr) || (*doItFunction)(theEnv, itemPtr); },
      [&](void *itemPtr)
        {
         const char *itemName = (nameFunction == nullptr) ? nullptr : (*nameFunction)(theEnv, itemPtr);
         if (itemName != nullptr) EnvPrintRouter(theEnv, logicalName, itemName);
         else if (printFunction != nullptr) (*printFunction)(theEnv, logicalName, itemPtr);
        });

   // A negative count suppresses the tally, as does a null singleName.
   if ((count >= 0) && (singleName != nullptr))
     { PrintTally(theEnv, logicalName, count, singleName, pluralName); }
  }

long DoForAllModules(void *theEnv, void (*actionFunction)(struct defmodule *, void *),
                     int interruptable, void *userBuffer)
  {
   return VisitAllModules(theEnv, [&](struct defmodule *theModule)
     {
      // The halt flag is tested before each action, so an action already running is not cut short
      // by this check.
      if (interruptable && GetHaltExecution(theEnv)) return FALSE;
      (*actionFunction)(theModule, userBuffer);
      return TRUE;
     });
  }
