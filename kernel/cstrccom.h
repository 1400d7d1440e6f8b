#ifndef VORTE_CSTRCCOM_H
#define VORTE_CSTRCCOM_H

/*
 * Generic construct commands: the list-, undef-, pp-, get-...-list and
 * ...-module commands that each construct kind registers under its own
 * names, the lookups and walks they rest on, and per-construct watch flags.
 */

#include <cstddef>

#include "constrct.h"
#include "evaluatn.h"
#include "expressn.h"
#include "moduldef.h"

struct defmodule;

/* Commands. */
void ListConstructCommand(void *theEnv, const char *functionName, struct construct *constructClass);
void UndefconstructCommand(void *theEnv, const char *command, struct construct *constructClass);
void PPConstructCommand(void *theEnv, const char *command, struct construct *constructClass);
void GetConstructListFunction(void *theEnv, const char *functionName, DATA_OBJECT_PTR returnValue,
                              struct construct *constructClass);
struct symbolHashNode *GetConstructModuleCommand(void *theEnv, const char *command,
                                                 struct construct *constructClass);

/* The optional module argument of the list commands: FALSE after an
   argument error; otherwise *theModule is the module meant (none for "*",
   the current module without an argument). */
intBool GetModuleArgument(void *theEnv, const char *functionName, struct defmodule **theModule);

/* The operations behind them. A module of none means every module. */
void ListConstruct(void *theEnv, struct construct *constructClass, const char *logicalName,
                   struct defmodule *theModule);
intBool Undefconstruct(void *theEnv, void *theConstruct, struct construct *constructClass);
intBool DeleteNamedConstruct(void *theEnv, const char *constructName, struct construct *constructClass);
intBool PPConstruct(void *theEnv, const char *constructName, const char *logicalName,
                    struct construct *constructClass);
void GetConstructList(void *theEnv, DATA_OBJECT_PTR returnValue, struct construct *constructClass,
                      struct defmodule *theModule);
struct defmodule *GetConstructModule(void *theEnv, const char *constructName,
                                     struct construct *constructClass);
void *LookupConstruct(void *theEnv, struct construct *constructClass, const char *constructName,
                      intBool moduleNameAllowed);
void *FindNamedConstruct(void *theEnv, const char *constructName, struct construct *constructClass);
/* The construct of the kind whose name is the symbol in the current
   module, or none; answered by the name index of the module's list. */
void *FindConstructInCurrentModule(void *theEnv, struct symbolHashNode *name,
                                   struct construct *constructClass);
void SaveConstruct(void *theEnv, void *theModule, const char *logicalName,
                   struct construct *constructClass);

/* Walks. DoForAllConstructs answers the number of modules visited, or -1
   when interrupted by the halt-execution flag. */
long DoForAllConstructs(void *theEnv, void (*actionFunction)(void *, struct constructHeader *, void *),
                        int moduleItemIndex, intBool interruptable, void *userBuffer);
void DoForAllConstructsInModule(void *theEnv, void *theModule,
                                void (*actionFunction)(void *, struct constructHeader *, void *),
                                int moduleItemIndex, intBool interruptable, void *userBuffer);
/* Calls action(module, construct) for every construct of a kind, module by
   module in list order, leaving the current module alone; FALSE as soon as
   an action answers FALSE. */
template <typename Action>
intBool ForEachConstructOfKind(void *theEnv, int moduleItemIndex, Action action)
  {
   for (struct defmodule *theModule = EnvGetNextDefmodule(theEnv, nullptr);
        theModule != nullptr;
        theModule = EnvGetNextDefmodule(theEnv, theModule))
     {
      for (struct constructHeader *theConstruct = GetModuleItem(theEnv, theModule, moduleItemIndex)->firstItem;
           theConstruct != nullptr;
           theConstruct = theConstruct->next)
        { if (! action(theModule, theConstruct)) return FALSE; }
     }
   return TRUE;
  }
void FreeConstructHeaderModule(void *theEnv, struct defmoduleItemHeader *theModuleItem,
                               struct construct *constructClass);
/* Gives every construct of a kind, through setInScope, whether its name
   finds it from its own module (1) or not (0). */
void UpdateConstructScope(void *theEnv, const char *constructName, int moduleItemIndex,
                          void (*setInScope)(struct constructHeader *, unsigned));
/* Environment tear-down of one construct kind: every construct goes through
   destroyAction, which frees it without touching atom counts (the atom
   tables go whole), then each module's item of the kind, a record of
   moduleItemSize bytes, returns to the pool. */
void DestroyConstructKind(void *theEnv, void (*destroyAction)(void *, struct constructHeader *, void *),
                          int moduleItemIndex, size_t moduleItemSize);
void OldGetConstructList(void *theEnv, DATA_OBJECT_PTR returnValue,
                         void *(*nextFunction)(void *, void *),
                         const char *(*nameFunction)(void *, void *));

/* Per-construct watch flags: the access and print operations of watch items
   such as "rules" call these with the kind's get and set operations. */
unsigned ConstructPrintWatchAccess(void *theEnv, struct construct *constructClass,
                                   const char *logName, struct expr *argExprs,
                                   unsigned (*getWatchFunc)(void *, void *),
                                   void (*setWatchFunc)(void *, unsigned, void *));
unsigned ConstructSetWatchAccess(void *theEnv, struct construct *constructClass, unsigned newState,
                                 struct expr *argExprs,
                                 unsigned (*getWatchFunc)(void *, void *),
                                 void (*setWatchFunc)(void *, unsigned, void *));
unsigned ConstructWatchSupport(void *theEnv, struct construct *constructClass, const char *funcName,
                               const char *logName, struct expr *argExprs, intBool setFlag,
                               unsigned newState, unsigned (*getWatchFunc)(void *, void *),
                               void (*setWatchFunc)(void *, unsigned, void *));
void ConstructPrintWatch(void *theEnv, const char *logName, struct construct *constructClass,
                         void *theConstruct, unsigned (*getWatchFunc)(void *, void *));

#endif
