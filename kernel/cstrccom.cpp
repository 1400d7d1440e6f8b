/*
 * Carries out listing, deleting, printing, finding and watching of constructs without knowing
 * their kind: what differs between kinds comes in through the names and function pointers of
 * struct construct. The command functions read and check their argument, then hand a name, a
 * module or a construct pointer to an operation that does the work and answers a status. One group
 * of walks steps with getNextItemFunction and so works on the environment's current module, which
 * is shared state that lookups save and restore. The other group takes a module item index and
 * follows the linked list in each module's item directly.
 */
#include "cstrccom.h"

#include <cstring>
#include <string>

#include "argacces.h"
#include "bload.h"
#include "memalloc.h"
#include "cstrcpsr.h"
#include "moduldef.h"
#include "modulutl.h"
#include "multifld.h"
#include "prntutil.h"
#include "router.h"

namespace
  {
   /* Visits the constructs of a kind (see WalkModuleItems). */
   template <typename ModuleVisitor, typename ConstructVisitor>
   intBool WalkConstructs(void *theEnv, struct construct *constructClass,
                          struct defmodule *theModule, ModuleVisitor onModule,
                          ConstructVisitor onConstruct)
     {
      return WalkModuleItems(theEnv, theModule, constructClass->getNextItemFunction,
                             onModule, onConstruct);
     }

   const char *ConstructNameText(struct construct *constructClass, void *theConstruct)
     {
      return ValueToString((*constructClass->getConstructNameFunction)
                              ((struct constructHeader *) theConstruct));
     }

   /* The type text of a construct-name argument: the keyword and " name". */
   std::string NameDescription(struct construct *constructClass)
     {
      // For a kind whose constructName is "defrule" this gives "defrule name".
      return std::string(constructClass->constructName) + " name";
     }

   /* Calls the action for each construct of one module item; FALSE when
      interrupted by the halt-execution flag. */
   intBool ApplyToModuleConstructs(void *theEnv, struct defmodule *theModule,
                                   void (*actionFunction)(void *, struct constructHeader *, void *),
                                   int moduleItemIndex, intBool interruptable, void *userBuffer)
     {
      struct defmoduleItemHeader *theItem = GetModuleItem(theEnv, theModule, moduleItemIndex);
      // A module without an item for this kind counts as finished, so a walk over several modules
      // goes on to the next one.
      if (theItem == nullptr) return TRUE;

      struct constructHeader *theConstruct = theItem->firstItem;
      while (theConstruct != nullptr)
        {
         // The flag is tested before each construct, not after the last one. With two constructs,
         // a halt raised while handling the first gives FALSE and skips the second, but a halt
         // raised while handling the second still gives TRUE.
         if (interruptable && GetHaltExecution(theEnv)) return FALSE;
         // The successor is read first because the action may free the construct, as the
         // destroyAction of DestroyConstructKind does.
         struct constructHeader *nextConstruct = theConstruct->next;
         (*actionFunction)(theEnv, theConstruct, userBuffer);
         theConstruct = nextConstruct;
        }
      return TRUE;
     }

   // Makes the whole list the return value. Positions count from 1, so a list of three covers 1 to
   // 3, and an empty list covers 1 to 0, which is an empty range rather than an error.
   void FillMultifield(DATA_OBJECT_PTR returnValue, void *theList, long count)
     {
      SetpType(returnValue, MULTIFIELD);
      SetpDOBegin(returnValue, 1);
      SetpDOEnd(returnValue, count);
      SetpValue(returnValue, theList);
     }
  }

/* The optional module argument of the list commands: FALSE after an
   argument error; otherwise *theModule is the module meant (none for "*",
   the current module without an argument). */
intBool GetModuleArgument(void *theEnv, const char *functionName, struct defmodule **theModule)
  {
   int numArgs = EnvArgCountCheck(theEnv, functionName, NO_MORE_THAN, 1);
   // *theModule is not set on this path, so callers must test the answer before they read it.
   if (numArgs == -1) return FALSE;

   if (numArgs == 0)
     {
      *theModule = EnvGetCurrentModule(theEnv);
      return TRUE;
     }

   // The separate flag is needed because a null module is a valid answer: it stands for "*", and
   // only error tells it apart from a bad argument.
   int error = FALSE;
   *theModule = GetModuleName(theEnv, functionName, 1, &error);
   return ! error;
  }

/*******************/
/* Listing         */
/*******************/

void ListConstructCommand(void *theEnv, const char *functionName, struct construct *constructClass)
  {
   struct defmodule *theModule;

   if (! GetModuleArgument(theEnv, functionName, &theModule)) return;
   ListConstruct(theEnv, constructClass, WDISPLAY, theModule);
  }

void ListConstruct(void *theEnv, struct construct *constructClass, const char *logicalName,
                   struct defmodule *theModule)
  {
   long count = ListModuleItems(theEnv, logicalName, theModule, constructClass->getNextItemFunction,
      [](void *) { return TRUE; },
      [&](void *theConstruct)
        { EnvPrintRouter(theEnv, logicalName, ConstructNameText(constructClass, theConstruct)); });

   // A negative count from ListModuleItems suppresses the tally, while a count of zero still
   // prints one.
   if (count >= 0)
     { PrintTally(theEnv, logicalName, count, constructClass->constructName, constructClass->pluralName); }
  }

void GetConstructListFunction(void *theEnv, const char *functionName, DATA_OBJECT_PTR returnValue,
                              struct construct *constructClass)
  {
   struct defmodule *theModule;

   if (! GetModuleArgument(theEnv, functionName, &theModule))
     {
      // The caller reads returnValue whatever happens, so an argument error must still leave a
      // defined value in it.
      EnvSetMultifieldErrorValue(theEnv, returnValue);
      return;
     }
   GetConstructList(theEnv, returnValue, constructClass, theModule);
  }

// Builds a multifield of name symbols in two passes, since its size has to be known when it is
// created. Both passes must meet the same constructs: one more in the second pass would write past
// the end, one fewer would leave a slot unset. Nothing that adds or removes constructs may
// therefore come between them.
void GetConstructList(void *theEnv, DATA_OBJECT_PTR returnValue, struct construct *constructClass,
                      struct defmodule *theModule)
  {
   // Remembered because names from several modules need their module in front to be told apart,
   // while names from one module are returned bare.
   intBool allModules = (theModule == nullptr);
   long count = 0;

   WalkConstructs(theEnv, constructClass, theModule, [](struct defmodule *) {},
                  [&](void *) { count++; return TRUE; });

   void *theList = EnvCreateMultifield(theEnv, count);
   // Multifield slots are numbered from 1, so the last name lands in slot count.
   long position = 1;
   WalkConstructs(theEnv, constructClass, theModule, [](struct defmodule *) {},
      [&](void *theConstruct)
        {
         const char *name = ConstructNameText(constructClass, theConstruct);
         void *theSymbol;
         if (allModules)
           {
            // The prefix comes from the current module, not from the construct, so this relies on
            // the walk having made the visited module current. A construct start visited in MAIN
            // becomes "MAIN::start".
            std::string qualified = std::string(EnvGetDefmoduleName(theEnv, EnvGetCurrentModule(theEnv)))
                                    + "::" + name;
            theSymbol = EnvAddSymbol(theEnv, qualified.c_str());
           }
         else
           { theSymbol = EnvAddSymbol(theEnv, name); }
         SetMFType(theList, position, SYMBOL);
         SetMFValue(theList, position, theSymbol);
         position++;
         return TRUE;
        });

   FillMultifield(returnValue, theList, count);
  }

// Does the same two-pass build as GetConstructList for callers that have only a next and a name
// function. It has no module argument and adds no prefix: the list holds whatever nextFunction
// steps through, named exactly as nameFunction answers. Both walks start again from null, so
// nextFunction must give the same sequence twice.
void OldGetConstructList(void *theEnv, DATA_OBJECT_PTR returnValue,
                         void *(*nextFunction)(void *, void *),
                         const char *(*nameFunction)(void *, void *))
  {
   long count = 0;
   for (void *theConstruct = (*nextFunction)(theEnv, nullptr);
        theConstruct != nullptr;
        theConstruct = (*nextFunction)(theEnv, theConstruct))
     { count++; }

   void *theList = EnvCreateMultifield(theEnv, count);
   long position = 1;
   for (void *theConstruct = (*nextFunction)(theEnv, nullptr);
        theConstruct != nullptr;
        theConstruct = (*nextFunction)(theEnv, theConstruct), position++)
     {
      SetMFType(theList, position, SYMBOL);
      SetMFValue(theList, position, EnvAddSymbol(theEnv, (*nameFunction)(theEnv, theConstruct)));
     }

   FillMultifield(returnValue, theList, count);
  }

/*******************/
/* Deleting        */
/*******************/

/* Unlinks and frees the construct unless it is in use; FALSE when it is. */
static intBool DeleteIfDeletable(void *theEnv, void *theConstruct, struct construct *constructClass)
  {
   if (! (*constructClass->isConstructDeletableFunction)(theEnv, theConstruct)) return FALSE;
   // Unlinking works on the construct's header, so it has to come before freeFunction releases
   // that header.
   RemoveConstructFromModule(theEnv, (struct constructHeader *) theConstruct);
   (*constructClass->freeFunction)(theEnv, theConstruct);
   return TRUE;
  }

// Deletes one construct, or every deletable one of the current walk when theConstruct is null. The
// two cases report differently: a single construct in use only gives FALSE and leaves the message
// to the caller, while the null case prints a message for each construct it keeps. After a TRUE
// answer the caller's pointer is no longer valid.
intBool Undefconstruct(void *theEnv, void *theConstruct, struct construct *constructClass)
  {
   intBool success = TRUE;

   if (theConstruct != nullptr)
     { success = DeleteIfDeletable(theEnv, theConstruct, constructClass); }
   else
     {
      void *constructPtr = (*constructClass->getNextItemFunction)(theEnv, nullptr);
      while (constructPtr != nullptr)
        {
         // Fetched before the deletion, since getNextItemFunction could not step on from a
         // construct that has been freed.
         void *nextConstruct = (*constructClass->getNextItemFunction)(theEnv, constructPtr);
         if (! DeleteIfDeletable(theEnv, constructPtr, constructClass))
           {
            // The construct was kept, so its name can still be read here. One construct in use
            // does not stop the walk: with a, b and c where b is in use, a and c are deleted, b is
            // reported and the answer is FALSE.
            CantDeleteItemErrorMessage(theEnv, constructClass->constructName,
                                       ConstructNameText(constructClass, constructPtr));
            success = FALSE;
           }
         constructPtr = nextConstruct;
        }
     }

   CleanupAfterHostOperation(theEnv);
   return success;
  }

void UndefconstructCommand(void *theEnv, const char *command, struct construct *constructClass)
  {
   // Held in a local variable so that the text behind c_str() stays alive during the
   // GetConstructName call.
   std::string description = NameDescription(constructClass);
   const char *constructName = GetConstructName(theEnv, command, description.c_str());
   if (constructName == nullptr) return;

   intBool all = (std::strcmp("*", constructName) == 0);
   // The lookup runs for "*" as well, but its result is then ignored, because the branch for all
   // constructs passes null to deleteFunction.
   void *constructPtr = (*constructClass->findFunction)(theEnv, constructName);

   if ((constructPtr == nullptr) && (! all))
     {
      CantFindItemErrorMessage(theEnv, constructClass->constructName, constructName);
      return;
     }

   // While a binary image is loaded its constructs cannot be deleted one by one. The test follows
   // the lookup, so an unknown name is reported as not found even then.
   if (Bloaded(theEnv))
     {
      CantDeleteItemErrorMessage(theEnv, constructClass->constructName, constructName);
      return;
     }

   /* The kind's delete operation reports each construct it must keep. */
   if (all)
     {
      (*constructClass->deleteFunction)(theEnv, nullptr);
      return;
     }

   if ((*constructClass->deleteFunction)(theEnv, constructPtr) == FALSE)
     { CantDeleteItemErrorMessage(theEnv, constructClass->constructName, constructName); }
  }

// The silent counterpart of UndefconstructCommand: it prints nothing itself, and FALSE may mean a
// loaded binary image, an unknown name or a refusal by deleteFunction. A caller that needs the
// reason must find it out separately.
intBool DeleteNamedConstruct(void *theEnv, const char *constructName, struct construct *constructClass)
  {
   if (Bloaded(theEnv)) return FALSE;

   if (std::strcmp("*", constructName) == 0)
     { return (*constructClass->deleteFunction)(theEnv, nullptr); }

   void *constructPtr = (*constructClass->findFunction)(theEnv, constructName);
   if (constructPtr == nullptr) return FALSE;
   return (*constructClass->deleteFunction)(theEnv, constructPtr);
  }

/*******************/
/* Pretty printing */
/*******************/

void PPConstructCommand(void *theEnv, const char *command, struct construct *constructClass)
  {
   std::string description = NameDescription(constructClass);
   const char *constructName = GetConstructName(theEnv, command, description.c_str());
   if (constructName == nullptr) return;

   // FALSE here means only that the name was not found, so that is the one message needed.
   if (PPConstruct(theEnv, constructName, WDISPLAY, constructClass) == FALSE)
     { CantFindItemErrorMessage(theEnv, constructClass->constructName, constructName); }
  }

intBool PPConstruct(void *theEnv, const char *constructName, const char *logicalName,
                    struct construct *constructClass)
  {
   void *constructPtr = (*constructClass->findFunction)(theEnv, constructName);
   if (constructPtr == nullptr) return FALSE;

   char *ppForm = (*constructClass->getPPFormFunction)(theEnv, (struct constructHeader *) constructPtr);
   // A construct without stored source text still counts as found: nothing is printed and the
   // answer is TRUE, so the command does not claim the construct is missing.
   if (ppForm != nullptr) PrintInChunks(theEnv, logicalName, ppForm);
   return TRUE;
  }

void SaveConstruct(void *theEnv, void *theModule, const char *logicalName,
                   struct construct *constructClass)
  {
   WalkConstructs(theEnv, constructClass, (struct defmodule *) theModule, [](struct defmodule *) {},
      [&](void *theConstruct)
        {
         char *ppForm = (*constructClass->getPPFormFunction)(theEnv, (struct constructHeader *) theConstruct);
         // Constructs without source text are left out of the saved output entirely, including the
         // blank line that separates the others.
         if (ppForm != nullptr)
           {
            PrintInChunks(theEnv, logicalName, ppForm);
            EnvPrintRouter(theEnv, logicalName, "\n");
           }
         return TRUE;
        });
  }

/*******************/
/* Lookups         */
/*******************/

struct symbolHashNode *GetConstructModuleCommand(void *theEnv, const char *command,
                                                 struct construct *constructClass)
  {
   std::string description = NameDescription(constructClass);
   const char *constructName = GetConstructName(theEnv, command, description.c_str());
   // Errors answer the symbol FALSE, which keeps the result a usable symbol node on each path.
   if (constructName == nullptr) return SymbolData(theEnv)->FalseSymbol;

   struct defmodule *theModule = GetConstructModule(theEnv, constructName, constructClass);
   if (theModule == nullptr)
     {
      CantFindItemErrorMessage(theEnv, constructClass->constructName, constructName);
      return SymbolData(theEnv)->FalseSymbol;
     }
   return theModule->name;
  }

struct defmodule *GetConstructModule(void *theEnv, const char *constructName,
                                     struct construct *constructClass)
  {
   // Zero means the name has no module separator. For "MAIN::start" the answer is the module MAIN
   // even if it holds no construct start; for plain start the search below decides.
   size_t position = FindModuleSeparator(constructName);

   /* A qualified name answers its module without looking for the construct. */
   if (position != 0)
     {
      struct symbolHashNode *theName = ExtractModuleName(theEnv, position, constructName);
      if (theName == nullptr) return nullptr;
      return EnvFindDefmodule(theEnv, ValueToString(theName));
     }

   int count;
   void *constructPtr = FindImportedConstruct(theEnv, constructClass->constructName, nullptr,
                                              constructName, &count, TRUE, nullptr);
   if (constructPtr == nullptr) return nullptr;
   // The answer is the module whose item holds the construct, which may be another one than the
   // current module when the name is imported. The match count is not consulted, so several
   // matches do not raise the ambiguity error that LookupConstruct gives.
   return (*constructClass->getModuleItemFunction)((struct constructHeader *) constructPtr)->theModule;
  }

// Finds a construct as seen from the current module, imports included, and turns to the kind's own
// findFunction only when that search finds nothing, the name carries a module separator and
// moduleNameAllowed permits it. Null therefore means either not found or ambiguous, and only the
// ambiguous case has printed a message here.
void *LookupConstruct(void *theEnv, struct construct *constructClass, const char *constructName,
                      intBool moduleNameAllowed)
  {
   int moduleCount;
   void *constructPtr = FindImportedConstruct(theEnv, constructClass->constructName, nullptr,
                                              constructName, &moduleCount, TRUE, nullptr);
   if (constructPtr != nullptr)
     {
      // With the same name visible from two modules, choosing one would be arbitrary, so the found
      // pointer is dropped.
      if (moduleCount > 1)
        {
         AmbiguousReferenceErrorMessage(theEnv, constructClass->constructName, constructName);
         return nullptr;
        }
      return constructPtr;
     }

   if (moduleNameAllowed && FindModuleSeparator(constructName))
     { return (*constructClass->findFunction)(theEnv, constructName); }
   return nullptr;
  }

/* The construct of the kind in the current module whose name is the given
   symbol, or none, found by a walk: what the name index must answer (the
   checking build compares the two). */
static void *FindConstructOfName(void *theEnv, struct symbolHashNode *findValue,
                                 struct construct *constructClass)
  {
   for (void *theConstruct = (*constructClass->getNextItemFunction)(theEnv, nullptr);
        theConstruct != nullptr;
        theConstruct = (*constructClass->getNextItemFunction)(theEnv, theConstruct))
     {
      // Comparing pointers is enough because symbols are interned: equal names share one node.
      if ((*constructClass->getConstructNameFunction)((struct constructHeader *) theConstruct) == findValue)
        { return theConstruct; }
     }
   return nullptr;
  }

void *FindConstructInCurrentModule(void *theEnv, struct symbolHashNode *name,
                                   struct construct *constructClass)
  {
   void *found = nullptr;
   struct constructHeader *first =
      (struct constructHeader *) (*constructClass->getNextItemFunction)(theEnv, nullptr);
   // The index belongs to the module item, which is reached here through the first construct of
   // the list. An empty list offers no such way in, and as it can hold no match, null is already
   // the right answer.
   if (first != nullptr)
     { found = FindIndexedConstruct(theEnv, (*constructClass->getModuleItemFunction)(first), name); }
   VORTE_ASSERT(found == FindConstructOfName(theEnv, name, constructClass));
   return found;
  }

/* Every construct holds a reference to its name, so a name that nobody
   holds (the name of a construct being defined, as a rule of a loaded file
   usually is) names none. Any other name is looked up in the name index of
   the current module's list of the kind. */
void *FindNamedConstruct(void *theEnv, const char *constructName, struct construct *constructClass)
  {
   void *found = nullptr;

   // Extracting the module part may change the current module, and the lookup below depends on
   // that change. For "A::b" the index searched is that of A. Save and restore must stay paired,
   // so do not return early between them; a failed lookup also has to reach the restore.
   SaveCurrentModule(theEnv);
   const char *shortName = ExtractModuleAndConstructName(theEnv, constructName);
   // This searches the symbol table without adding to it, so asking for an unknown name does not
   // create a symbol.
   struct symbolHashNode *findValue = (shortName == nullptr) ? nullptr : FindSymbolHN(theEnv, shortName);

   if ((findValue != nullptr) && (findValue->count > 0))
     { found = FindConstructInCurrentModule(theEnv, findValue, constructClass); }
   else
     {
      // Checks the shortcut itself: a symbol with a zero count must not be the name of a construct
      // in the index.
      VORTE_ASSERT((findValue == nullptr) ||
                   (FindConstructInCurrentModule(theEnv, findValue, constructClass) == nullptr));
     }

   RestoreCurrentModule(theEnv);
   return found;
  }

/*******************/
/* Walks           */
/*******************/

long DoForAllConstructs(void *theEnv, void (*actionFunction)(void *, struct constructHeader *, void *),
                        int moduleItemIndex, intBool interruptable, void *userBuffer)
  {
   return VisitAllModules(theEnv, [&](struct defmodule *theModule)
     {
      // A FALSE answer from one module ends the visit, so later modules are not touched after a
      // halt.
      return ApplyToModuleConstructs(theEnv, theModule, actionFunction, moduleItemIndex,
                                     interruptable, userBuffer);
     });
  }

void DoForAllConstructsInModule(void *theEnv, void *theModule,
                                void (*actionFunction)(void *, struct constructHeader *, void *),
                                int moduleItemIndex, intBool interruptable, void *userBuffer)
  {
   // The list is found through theModule itself; the module is made current for the benefit of the
   // action, which may depend on it. The result of the walk is dropped, so a caller cannot tell an
   // interrupted walk from a complete one, but the former module is restored in both cases.
   SaveCurrentModule(theEnv);
   EnvSetCurrentModule(theEnv, theModule);
   ApplyToModuleConstructs(theEnv, (struct defmodule *) theModule, actionFunction, moduleItemIndex,
                           interruptable, userBuffer);
   RestoreCurrentModule(theEnv);
  }

// Empties a module's list of one kind without asking whether constructs are deletable and without
// unlinking them singly. The item record itself stays allocated and is left as a valid empty list.
void FreeConstructHeaderModule(void *theEnv, struct defmoduleItemHeader *theModuleItem,
                               struct construct *constructClass)
  {
   struct constructHeader *thisOne = theModuleItem->firstItem;
   while (thisOne != nullptr)
     {
      // Must be read before freeFunction releases thisOne.
      struct constructHeader *nextOne = thisOne->next;
      (*constructClass->freeFunction)(theEnv, thisOne);
      thisOne = nextOne;
     }
   // Both ends still point at freed constructs at this stage, so they are cleared together.
   theModuleItem->firstItem = nullptr;
   theModuleItem->lastItem = nullptr;
   // The name index would otherwise still lead lookups to the freed constructs.
   ForgetModuleItemIndex(theEnv, theModuleItem);
  }

// The parameter constructName is the keyword of the kind, such as "defrule", not the name of one
// construct; the individual names come from the walk.
void UpdateConstructScope(void *theEnv, const char *constructName, int moduleItemIndex,
                          void (*setInScope)(struct constructHeader *, unsigned))
  {
   ForEachConstructOfKind(theEnv, moduleItemIndex,
                          [&](struct defmodule *theModule, struct constructHeader *theConstruct)
     {
      int moduleCount;
      // The module is passed explicitly because this walk does not change the current one. Only
      // whether something is found matters: a name with several matches still counts as in scope.
      void *found = FindImportedConstruct(theEnv, constructName, theModule,
                                          ValueToString(theConstruct->name), &moduleCount, TRUE, nullptr);
      (*setInScope)(theConstruct, (found != nullptr) ? 1 : 0);
      return TRUE;
     });
  }

void DestroyConstructKind(void *theEnv, void (*destroyAction)(void *, struct constructHeader *, void *),
                          int moduleItemIndex, size_t moduleItemSize)
  {
   // Not interruptable, because a pending halt would otherwise leave constructs unfreed while
   // their module items are released below.
   DoForAllConstructs(theEnv, destroyAction, moduleItemIndex, FALSE, nullptr);
   // The items can go only after the constructs, since the head of each list lives in its item.
   // moduleItemSize must equal the size the item was allocated with, as rtn_mem is told the size
   // by its caller.
   for (struct defmodule *theModule = EnvGetNextDefmodule(theEnv, nullptr);
        theModule != nullptr;
        theModule = EnvGetNextDefmodule(theEnv, theModule))
     { rtn_mem(theEnv, moduleItemSize, GetModuleItem(theEnv, theModule, moduleItemIndex)); }
  }

/*******************/
/* Watch flags     */
/*******************/

unsigned ConstructPrintWatchAccess(void *theEnv, struct construct *constructClass,
                                   const char *logName, struct expr *argExprs,
                                   unsigned (*getWatchFunc)(void *, void *),
                                   void (*setWatchFunc)(void *, unsigned, void *))
  {
   // With setFlag FALSE the new state and setWatchFunc are passed along but not used.
   return ConstructWatchSupport(theEnv, constructClass, "list-watch-items", logName, argExprs,
                                FALSE, FALSE, getWatchFunc, setWatchFunc);
  }

unsigned ConstructSetWatchAccess(void *theEnv, struct construct *constructClass, unsigned newState,
                                 struct expr *argExprs,
                                 unsigned (*getWatchFunc)(void *, void *),
                                 void (*setWatchFunc)(void *, unsigned, void *))
  {
   // Setting flags prints nothing to logName, so WERROR only fills the parameter here.
   return ConstructWatchSupport(theEnv, constructClass, "watch", WERROR, argExprs,
                                TRUE, newState, getWatchFunc, setWatchFunc);
  }

// Serves both listing and setting, chosen by setFlag. Without arguments it covers every construct
// of the kind in all modules; with arguments it handles just the named ones, in order. FALSE means
// an argument failed to evaluate or named no usable construct.
unsigned ConstructWatchSupport(void *theEnv, struct construct *constructClass, const char *funcName,
                               const char *logName, struct expr *argExprs, intBool setFlag,
                               unsigned newState, unsigned (*getWatchFunc)(void *, void *),
                               void (*setWatchFunc)(void *, unsigned, void *))
  {
   if (argExprs == nullptr)
     {
      WalkConstructs(theEnv, constructClass, nullptr,
         [&](struct defmodule *theModule)
           {
            // Module headings belong to the listing alone. A listing reads "MAIN:" followed by an
            // indented line such as "   start = on".
            if (setFlag) return;
            EnvPrintRouter(theEnv, logName, EnvGetDefmoduleName(theEnv, theModule));
            EnvPrintRouter(theEnv, logName, ":\n");
           },
         [&](void *theConstruct)
           {
            if (setFlag) (*setWatchFunc)(theEnv, newState, theConstruct);
            else
              {
               EnvPrintRouter(theEnv, logName, "   ");
               ConstructPrintWatch(theEnv, logName, constructClass, theConstruct, getWatchFunc);
              }
            return TRUE;
           });
      return TRUE;
     }

   /* Argument 1 of the command is the watch item itself. */
   int argIndex = 2;
   // The index serves the error message only. In a command with the watch item followed by a and
   // b, a is argument 2 and b is argument 3.
   for (; argExprs != nullptr; argExprs = GetNextArgument(argExprs), argIndex++)
     {
      DATA_OBJECT constructName;
      // Arguments are evaluated and applied one at a time, so a failure at the second leaves the
      // flag already set, or the line already printed, for the first.
      if (EvaluateExpression(theEnv, argExprs, &constructName)) return FALSE;

      void *theConstruct = nullptr;
      // A value that is not a symbol skips the lookup and leaves theConstruct null, so it ends in
      // the same type error as an unknown name.
      if (constructName.type == SYMBOL)
        { theConstruct = LookupConstruct(theEnv, constructClass, DOToString(constructName), TRUE); }
      if (theConstruct == nullptr)
        {
         ExpectedTypeError1(theEnv, funcName, argIndex, constructClass->constructName);
         return FALSE;
        }

      if (setFlag) (*setWatchFunc)(theEnv, newState, theConstruct);
      else ConstructPrintWatch(theEnv, logName, constructClass, theConstruct, getWatchFunc);
     }
   return TRUE;
  }

void ConstructPrintWatch(void *theEnv, const char *logName, struct construct *constructClass,
                         void *theConstruct, unsigned (*getWatchFunc)(void *, void *))
  {
   EnvPrintRouter(theEnv, logName, ConstructNameText(constructClass, theConstruct));
   // Any nonzero flag value prints as on.
   EnvPrintRouter(theEnv, logName, (*getWatchFunc)(theEnv, theConstruct) ? " = on\n" : " = off\n");
  }
