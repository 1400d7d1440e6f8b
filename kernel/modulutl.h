#ifndef VORTE_MODULUTL_H
#define VORTE_MODULUTL_H

/*
 * Module utilities: module-qualified names (module "::" name), the search of
 * a name through the imports of the current module, walks over modules, and
 * the codes by which the save commands choose between what a module defines
 * and what it sees.
 */

#include <cstddef>
#include <vector>

#include "envrnmnt.h"
#include "evaluatn.h"
#include "moduldef.h"
#include "router.h"
#include "symbol.h"

/* The save codes of the commands that save facts and instances: what
   belongs to the current module, or everything visible from it. */
#define LOCAL_SAVE 1
#define VISIBLE_SAVE 2

/* The index of the second colon of the first "::" (the length of the module
   part plus one), or 0 when the text has none. */
size_t FindModuleSeparator(const char *theString);
struct symbolHashNode *ExtractModuleName(void *theEnv, size_t thePosition, const char *theString);
struct symbolHashNode *ExtractConstructName(void *theEnv, size_t thePosition, const char *theString);
/* For a qualified text, makes the named module current and answers the
   construct part; callers save and restore the current module around it. */
const char *ExtractModuleAndConstructName(void *theEnv, const char *theName);
/* Searches the current module (when searchCurrent is TRUE) and, depth
   first, the modules it imports the name from; *count tells how many
   modules supplied a construct (more than one: ambiguous). The current
   module is unchanged afterwards. */
void *FindImportedConstruct(void *theEnv, const char *constructName, struct defmodule *matchModule,
                            const char *findName, int *count, int searchCurrent,
                            struct defmodule *notYetDefinedInModule);
/* The modules the given one imports from, directly or through their own
   imports, each once, as a depth-first walk meets them: the only ones whose
   constructs a search from it can find. */
std::vector<struct defmodule *> ImportedModules(void *theEnv, struct defmodule *theModule);
void AmbiguousReferenceErrorMessage(void *theEnv, const char *constructName, const char *findName);
/* A search through import lists visits each module once. Starting one
   (MarkModulesAsUnvisited) walks no module: a module's visitedFlag holds
   the number of the last search that visited it, so a new number leaves
   every module unvisited at once. */
void MarkModulesAsUnvisited(void *theEnv);
intBool ModuleVisited(void *theEnv, struct defmodule *theModule);
void MarkModuleVisited(void *theEnv, struct defmodule *theModule);
/* Lists the items of one module, or of every module under its name, and
   the tally when a singular word is given. */
void ListItemsDriver(void *theEnv, const char *logicalName, struct defmodule *theModule,
                     const char *singleName, const char *pluralName,
                     void *(*nextFunction)(void *, void *),
                     const char *(*nameFunction)(void *, void *),
                     void (*printFunction)(void *, const char *, void *),
                     int (*doItFunction)(void *, void *));
/* Calls the action with each module made current; the number of modules,
   or -1 when interrupted by the halt-execution flag. */
long DoForAllModules(void *theEnv, void (*actionFunction)(struct defmodule *, void *),
                     int interruptable, void *userBuffer);

/* Calls visit(module) for every module in list order, each made current in
   turn; the current module is restored afterwards. Answers the number of
   modules, or -1 as soon as a visit answers FALSE. */
template <typename ModuleVisitor>
long VisitAllModules(void *theEnv, ModuleVisitor visit)
  {
   long moduleCount = 0;

   SaveCurrentModule(theEnv);
   for (struct defmodule *theModule = EnvGetNextDefmodule(theEnv, nullptr);
        theModule != nullptr;
        theModule = EnvGetNextDefmodule(theEnv, theModule), moduleCount++)
     {
      EnvSetCurrentModule(theEnv, theModule);
      if (! visit(theModule))
        {
         RestoreCurrentModule(theEnv);
         return -1;
        }
     }
   RestoreCurrentModule(theEnv);
   return moduleCount;
  }

/* Visits the items that nextFunction yields in one module, or in every
   module in list order when theModule is none, with each module made
   current in turn; the current module is restored afterwards.
   onModule(module) is called as each module begins; onItem(item) answering
   FALSE stops the walk, which then answers FALSE. */
template <typename ModuleVisitor, typename ItemVisitor>
intBool WalkModuleItems(void *theEnv, struct defmodule *theModule,
                        void *(*nextFunction)(void *, void *),
                        ModuleVisitor onModule, ItemVisitor onItem)
  {
   intBool allModules = (theModule == nullptr);
   intBool completed = TRUE;

   SaveCurrentModule(theEnv);
   if (allModules) theModule = EnvGetNextDefmodule(theEnv, nullptr);

   while ((theModule != nullptr) && completed)
     {
      EnvSetCurrentModule(theEnv, theModule);
      onModule(theModule);
      for (void *theItem = (*nextFunction)(theEnv, nullptr);
           theItem != nullptr;
           theItem = (*nextFunction)(theEnv, theItem))
        {
         if (! onItem(theItem))
           {
            completed = FALSE;
            break;
           }
        }
      theModule = allModules ? EnvGetNextDefmodule(theEnv, theModule) : nullptr;
     }

   RestoreCurrentModule(theEnv);
   return completed;
  }

/* The listing of ListItemsDriver and of the construct listings: for every
   module, its name and ":\n" first and each item indented by three blanks;
   for one module, neither. isListed(item) leaves an item out by answering
   FALSE; printItem(item) prints its text, which "\n" follows. Answers the
   number of items visited, or -1 when the halt-execution flag stopped the
   listing. */
template <typename ItemFilter, typename ItemPrinter>
long ListModuleItems(void *theEnv, const char *logicalName, struct defmodule *theModule,
                     void *(*nextFunction)(void *, void *), ItemFilter isListed,
                     ItemPrinter printItem)
  {
   intBool allModules = (theModule == nullptr);
   long count = 0;

   intBool completed = WalkModuleItems(theEnv, theModule, nextFunction,
      [&](struct defmodule *current)
        {
         if (! allModules) return;
         EnvPrintRouter(theEnv, logicalName, EnvGetDefmoduleName(theEnv, current));
         EnvPrintRouter(theEnv, logicalName, ":\n");
        },
      [&](void *theItem)
        {
         if (GetHaltExecution(theEnv)) return FALSE;
         count++;
         if (! isListed(theItem)) return TRUE;
         if (allModules) EnvPrintRouter(theEnv, logicalName, "   ");
         printItem(theItem);
         EnvPrintRouter(theEnv, logicalName, "\n");
         return TRUE;
        });

   return completed ? count : -1;
  }

#endif
