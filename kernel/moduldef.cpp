/*
 * Keeps each environment's modules, the registry of per-module construct kinds and the current
 * module, all in one shared data record. The registry and the module list grow together:
 * registering a kind extends the items array of every module in the list, and a new module gets
 * one entry per registered kind, so a kind's index is valid in each of them. Name lookup goes
 * through an index that catches up with the list when asked. Changing the current module runs the
 * registered change functions unless a save has suspended them. Code that replaces the list must
 * also drop the name index and reset the last-module pointer, since new modules are linked behind
 * that pointer.
 */
#include "moduldef.h"

#include <cstring>
#include <unordered_map>

#include "argacces.h"
#include "bload.h"
#include "constrct.h"
#include "evaluatn.h"
#include "extnfunc.h"
#include "memalloc.h"
#include "modulbin.h"
#include "modulbsc.h"
#include "modulpsr.h"
#include "prntutil.h"
#include "router.h"

/* The modules by name. Modules join the list only at its end and leave it
   only all together (clear, a binary image, the modules of generated C):
   the index enters the modules after the last one it holds when it is
   next asked, and is dropped whenever the list is replaced. */
struct defmoduleNameIndex
  {
   // Keyed by the address of the name's symbol node, not by its text. This works because a name
   // has one shared node, which is also why the list walk can compare pointers.
   std::unordered_map<const struct symbolHashNode *, struct defmodule *> byName;
   // Null means that nothing has been entered yet, so the next lookup starts at the head of the
   // module list.
   struct defmodule *lastEntered = nullptr;
  };

static void DeallocateDefmoduleData(void *theEnv);
static void DropModuleNameIndex(void *theEnv);
static size_t ItemsArraySize(int itemCount);
static void AppendModuleItem(void *theEnv, struct defmodule *theModule, struct moduleItem *theItem);

/*******************/
/* Set-up          */
/*******************/

void AllocateDefmoduleGlobals(void *theEnv)
  {
   AllocateEnvironmentData(theEnv, DEFMODULE_DATA, sizeof(struct defmoduleData), nullptr);
   AddEnvironmentCleanupFunction(theEnv, "defmodules", DeallocateDefmoduleData, -1000);
   DefmoduleData(theEnv)->ChangeNotification = TRUE;
   DefmoduleData(theEnv)->MainRedefinable = TRUE;
   // Starts at 1 because NewDefmodule sets visitedFlag to 0, which has to mean "not visited" from
   // the first search on.
   DefmoduleData(theEnv)->VisitNumber = 1;
  }

/* Runs after the slot cleanups, when the atom tables and the construct
   kinds' own records are gone: the modules are freed without touching
   symbols or constructs. The modules of a loaded image are the image's
   arrays. */
static void DeallocateDefmoduleData(void *theEnv)
  {
   struct defmoduleData *data = DefmoduleData(theEnv);

   if (Bloaded(theEnv)) DeallocateBloadedDefmodules(theEnv);
   struct defmodule *theModule = data->ModuleList;
   while (theModule != nullptr)
     {
      // Read before the record is given back, as its next field cannot be used afterwards.
      struct defmodule *nextModule = theModule->next;
      // TRUE keeps ReturnDefmodule from making the module current, which could run change
      // functions, and from touching symbols or the kinds' own records.
      ReturnDefmodule(theEnv, theModule, TRUE);
      theModule = nextModule;
     }
   data->ModuleList = nullptr;
   DropModuleNameIndex(theEnv);

   ReturnStructChain(theEnv, data->ModuleItemList);
   ReturnStructChain(theEnv, data->PortConstructItems);
   ReturnStructChain(theEnv, data->ModuleStack);

   DeallocateCallList(theEnv, data->AfterChangeFunctions);
   DeallocateCallList(theEnv, data->AfterDefinedFunctions);
  }

void InitializeDefmodules(void *theEnv)
  {
   DefmoduleBasicCommands(theEnv);
   // MAIN gets entries for the kinds registered so far. Kinds registered later reach it through
   // AppendModuleItem, so registration may come before or after this call.
   CreateMainModule(theEnv);
   AddConstruct(theEnv, "defmodule", "defmodules", ParseDefmodule, nullptr, nullptr, nullptr,
                nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
   DEFINE_FUNCTION(theEnv, "get-current-module", 'w', GetCurrentModuleCommand, "00");
   DEFINE_FUNCTION(theEnv, "set-current-module", 'w', SetCurrentModuleCommand, "11w");
  }

/*******************/
/* Module items    */
/*******************/

int RegisterModuleItem(void *theEnv, const char *theItem, void *(*allocateFunction)(void *),
                       void (*freeFunction)(void *, void *),
                       void *(*bloadModuleReference)(void *, int),
                       void (*constructsToCModuleReference)(void *, FILE *, int, int, int),
                       void *(*findFunction)(void *, const char *))
  {
   struct defmoduleData *data = DefmoduleData(theEnv);
   struct moduleItem *newModuleItem = get_struct(theEnv, moduleItem);

   // The pointer is stored, not the text, so the caller's string must live as long as the
   // registry. FindModuleItem reads it on each search.
   newModuleItem->name = theItem;
   newModuleItem->allocateFunction = allocateFunction;
   newModuleItem->freeFunction = freeFunction;
   newModuleItem->bloadModuleReference = bloadModuleReference;
   newModuleItem->constructsToCModuleReference = constructsToCModuleReference;
   newModuleItem->findFunction = findFunction;
   // The new kind takes the old count as its index, and the count is raised before any array is
   // grown. With two kinds registered, the third gets index 2 and the count becomes 3, which
   // AppendModuleItem relies on when it works out the old size.
   newModuleItem->moduleIndex = data->ModuleItemCount++;
   newModuleItem->next = nullptr;

   // Adding at the tail keeps the list in index order.
   if (data->LastModuleItem == nullptr) data->ModuleItemList = newModuleItem;
   else data->LastModuleItem->next = newModuleItem;
   data->LastModuleItem = newModuleItem;

   /* Modules that exist already get a list for the new kind, so that every
      items array always has one entry per registered item. */
   for (struct defmodule *theModule = data->ModuleList; theModule != nullptr; theModule = theModule->next)
     { AppendModuleItem(theEnv, theModule, newModuleItem); }

   return newModuleItem->moduleIndex;
  }

struct moduleItem *FindModuleItem(void *theEnv, const char *theName)
  {
   for (struct moduleItem *theModuleItem = DefmoduleData(theEnv)->ModuleItemList;
        theModuleItem != nullptr;
        theModuleItem = theModuleItem->next)
     {
      if (std::strcmp(theModuleItem->name, theName) == 0) return theModuleItem;
     }
   return nullptr;
  }

int GetNumberOfModuleItems(void *theEnv)
  { return DefmoduleData(theEnv)->ModuleItemCount; }

struct moduleItem *GetListOfModuleItems(void *theEnv)
  { return DefmoduleData(theEnv)->ModuleItemList; }

// Null is answered when there is no current module to fall back on, when the module has no items
// array, and for a kind whose entry is null because it has no allocate function. Callers have to
// allow for it.
struct defmoduleItemHeader *GetModuleItem(void *theEnv, struct defmodule *theModule, int moduleItemIndex)
  {
   if (theModule == nullptr) theModule = DefmoduleData(theEnv)->CurrentModule;
   if ((theModule == nullptr) || (theModule->itemsArray == nullptr)) return nullptr;
   // The index must be one that RegisterModuleItem returned; an index out of range is not reported
   // through the return value.
   VORTE_ASSERT((moduleItemIndex >= 0) && (moduleItemIndex < DefmoduleData(theEnv)->ModuleItemCount));
   return theModule->itemsArray[moduleItemIndex];
  }

// Overwrites the entry without freeing the header that was there, so the caller must already have
// dealt with the old one. Without an items array the call does nothing.
void SetModuleItem(void *theEnv, struct defmodule *theModule, int moduleItemIndex, void *newValue)
  {
   if (theModule == nullptr) theModule = DefmoduleData(theEnv)->CurrentModule;
   if ((theModule == nullptr) || (theModule->itemsArray == nullptr)) return;
   VORTE_ASSERT((moduleItemIndex >= 0) && (moduleItemIndex < DefmoduleData(theEnv)->ModuleItemCount));
   theModule->itemsArray[moduleItemIndex] = (struct defmoduleItemHeader *) newValue;
  }

// The one place where the byte size of an items array is worked out. Allocation, growth and
// release must name the same size for the same block; with 8-byte pointers, 5 kinds make 40 bytes.
static size_t ItemsArraySize(int itemCount)
  {
   return sizeof(struct defmoduleItemHeader *) * (size_t) itemCount;
  }

struct defmoduleItemHeader *NewModuleItemHeader(void *theEnv, struct defmodule *theModule,
                                                struct moduleItem *theItem)
  {
   if (theItem->allocateFunction == nullptr) return nullptr;

   struct defmoduleItemHeader *theHeader =
      (struct defmoduleItemHeader *) (*theItem->allocateFunction)(theEnv);
   // The allocate function returns the kind's own record, which may be longer than the header.
   // Only the common leading part is filled in here, so the kind must set up its further fields
   // itself.
   theHeader->theModule = theModule;
   theHeader->firstItem = nullptr;
   theHeader->lastItem = nullptr;
   ForgetModuleItemIndex(theEnv, theHeader);
   return theHeader;
  }

void AllocateModuleItems(void *theEnv, struct defmodule *theModule)
  {
   int itemCount = DefmoduleData(theEnv)->ModuleItemCount;

   // A null array stands for "no kinds yet". AppendModuleItem recognises it and makes a first
   // allocation instead of growing a block.
   if (itemCount == 0)
     {
      theModule->itemsArray = nullptr;
      return;
     }

   theModule->itemsArray = (struct defmoduleItemHeader **) gm2(theEnv, ItemsArraySize(itemCount));
   // The fresh block is not cleared first. The indexes run from 0 to the count less one with one
   // kind each, so this loop writes every entry, with null for a kind that has no allocate
   // function.
   for (struct moduleItem *theItem = DefmoduleData(theEnv)->ModuleItemList;
        theItem != nullptr;
        theItem = theItem->next)
     { theModule->itemsArray[theItem->moduleIndex] = NewModuleItemHeader(theEnv, theModule, theItem); }
  }

/* Grows a module's items array by the entry of a newly registered item
   (the last one). */
static void AppendModuleItem(void *theEnv, struct defmodule *theModule, struct moduleItem *theItem)
  {
   // The count already includes the new kind, so the existing array has one entry fewer. When the
   // third kind is added, the block grows from 2 entries to 3.
   int itemCount = DefmoduleData(theEnv)->ModuleItemCount;
   size_t oldSize = ItemsArraySize(itemCount - 1);

   if (theModule->itemsArray == nullptr)
     { theModule->itemsArray = (struct defmoduleItemHeader **) gm2(theEnv, ItemsArraySize(itemCount)); }
   else
     {
      // The block may move when it grows, so the module's pointer is replaced by the result.
      // Headers already in the array keep their own addresses, because only the array of pointers
      // is resized.
      theModule->itemsArray = (struct defmoduleItemHeader **)
         genrealloc(theEnv, theModule->itemsArray, oldSize, ItemsArraySize(itemCount));
     }
   theModule->itemsArray[theItem->moduleIndex] = NewModuleItemHeader(theEnv, theModule, theItem);
  }

/*******************/
/* Current module  */
/*******************/

struct defmodule *EnvGetCurrentModule(void *theEnv)
  { return DefmoduleData(theEnv)->CurrentModule; }

// Answers the module that was current before, so that a caller can put it back. Null is accepted
// and leaves no module current. Between a save and its restore the pointer alone changes: the
// change count stays and no function runs.
struct defmodule *EnvSetCurrentModule(void *theEnv, void *xNewValue)
  {
   struct defmoduleData *data = DefmoduleData(theEnv);
   struct defmodule *oldModule = data->CurrentModule;

   data->CurrentModule = (struct defmodule *) xNewValue;
   if (data->ChangeNotification)
     {
      // Raised before the functions run, so they already see the new count as well as the new
      // current module.
      data->ModuleChangeCount++;
      CallFunctionList(theEnv, data->AfterChangeFunctions, FALSE);
     }
   return oldModule;
  }

// Pushes the current module together with the notification flag, then turns notification off.
// Storing the flag makes nesting work: an outer save stores TRUE and an inner one stores FALSE, so
// the inner restore leaves notification off and the outer restore turns it on again.
void SaveCurrentModule(void *theEnv)
  {
   struct defmoduleData *data = DefmoduleData(theEnv);
   struct moduleStackItem *tmp = get_struct(theEnv, moduleStackItem);

   tmp->changeFlag = data->ChangeNotification;
   tmp->theModule = data->CurrentModule;
   tmp->next = data->ModuleStack;
   data->ModuleStack = tmp;
   data->ChangeNotification = FALSE;
  }

// Puts the module back by plain assignment rather than through EnvSetCurrentModule, so a save, any
// switches and the restore pass without a notification. Every path out of a saved stretch must
// come through here, or notification stays off.
void RestoreCurrentModule(void *theEnv)
  {
   struct defmoduleData *data = DefmoduleData(theEnv);
   struct moduleStackItem *tmp = data->ModuleStack;
   /* Saves and restores come in pairs. */
   VORTE_ASSERT(tmp != nullptr);
   if (tmp == nullptr) return;

   data->ModuleStack = tmp->next;
   data->ChangeNotification = tmp->changeFlag;
   data->CurrentModule = tmp->theModule;
   rtn_struct(theEnv, moduleStackItem, tmp);
  }

intBool AddAfterModuleChangeFunction(void *theEnv, const char *name, void (*func)(void *), int priority)
  {
   // Adding may give the list a new head, so the result has to be stored back.
   DefmoduleData(theEnv)->AfterChangeFunctions =
      AddFunctionToCallList(theEnv, name, priority, func, DefmoduleData(theEnv)->AfterChangeFunctions, TRUE);
   return TRUE;
  }

intBool AddAfterModuleDefinedFunction(void *theEnv, const char *name, void (*func)(void *), int priority)
  {
   DefmoduleData(theEnv)->AfterDefinedFunctions =
      AddFunctionToCallList(theEnv, name, priority, func, DefmoduleData(theEnv)->AfterDefinedFunctions, TRUE);
   return TRUE;
  }

// InstallDefmodule calls this after linking the new module and making it current. The functions
// receive only the environment and find the module as the current one.
void CallAfterModuleDefinedFunctions(void *theEnv)
  {
   CallFunctionList(theEnv, DefmoduleData(theEnv)->AfterDefinedFunctions, FALSE);
  }

/*******************/
/* The module list */
/*******************/

struct defmodule *EnvGetNextDefmodule(void *theEnv, void *defmodulePtr)
  {
   // Null asks for the first module. Passing each answer back in walks the modules in list order
   // until null comes back.
   if (defmodulePtr == nullptr) return DefmoduleData(theEnv)->ModuleList;
   return ((struct defmodule *) defmodulePtr)->next;
  }

const char *EnvGetDefmoduleName(void *, void *defmodulePtr)
  { return ValueToString(((struct defmodule *) defmodulePtr)->name); }

// The text belongs to the module and is freed when the module is returned or redefined. It is null
// for a MAIN that was never redefined, and for modules defined while memory is being conserved.
char *EnvGetDefmodulePPForm(void *, void *defmodulePtr)
  { return ((struct defmodule *) defmodulePtr)->ppForm; }

struct defmodule *EnvFindDefmodule(void *theEnv, const char *defmoduleName)
  {
   struct symbolHashNode *findValue = FindSymbolHN(theEnv, defmoduleName);
   // A text with no symbol node cannot be the name of a module, since each module refers to its
   // name's node. The index need not be asked.
   if (findValue == nullptr) return nullptr;
   return FindDefmoduleBySymbol(theEnv, findValue);
  }

/* The module of the name found by a walk: what the index must answer (the
   checking build compares the two). */
static struct defmodule *FindDefmoduleInList(void *theEnv, struct symbolHashNode *defmoduleName)
  {
   for (struct defmodule *defmodulePtr = DefmoduleData(theEnv)->ModuleList;
        defmodulePtr != nullptr;
        defmodulePtr = defmodulePtr->next)
     {
      if (defmodulePtr->name == defmoduleName) return defmodulePtr;
     }
   return nullptr;
  }

// First enters the modules added since the last lookup, then answers from the index. If it ends at
// the third module and two more have been linked, just those two are entered, so over many
// definitions each module is entered once per life of the index.
struct defmodule *FindDefmoduleBySymbol(void *theEnv, struct symbolHashNode *defmoduleName)
  {
   struct defmoduleData *data = DefmoduleData(theEnv);
   if (data->NameIndex == nullptr) data->NameIndex = new defmoduleNameIndex;

   struct defmoduleNameIndex &index = *data->NameIndex;
   // Follows a pointer kept from an earlier lookup, so that module must still exist. This is why
   // the index has to be dropped when the list is replaced.
   struct defmodule *next = (index.lastEntered == nullptr) ? data->ModuleList : index.lastEntered->next;
   for (; next != nullptr; next = next->next)
     {
      // The insertion stands outside the assertion so that it happens even where assertions are
      // compiled out. If a name were already present, emplace would keep the earlier module, the
      // same one a walk from the head finds first.
      [[maybe_unused]] bool entered = index.byName.emplace(next->name, next).second;
      VORTE_ASSERT(entered);
      index.lastEntered = next;
     }

   auto found = index.byName.find(defmoduleName);
   struct defmodule *theModule = (found == index.byName.end()) ? nullptr : found->second;
   VORTE_ASSERT(theModule == FindDefmoduleInList(theEnv, defmoduleName));
   return theModule;
  }

static void DropModuleNameIndex(void *theEnv)
  {
   // Deleting a null pointer does nothing, so this may be called before any lookup has built an
   // index.
   delete DefmoduleData(theEnv)->NameIndex;
   DefmoduleData(theEnv)->NameIndex = nullptr;
  }

long GetNumberOfDefmodules(void *theEnv)
  { return DefmoduleData(theEnv)->ModuleCount; }

// Sets the count alone. Whoever replaces the list must set both, because InstallDefmodule takes
// the next module's bsaveID from this count.
void SetNumberOfDefmodules(void *theEnv, long value)
  { DefmoduleData(theEnv)->ModuleCount = value; }

// Takes over a ready-linked list, or null for none. The former modules are not freed, and neither
// the module count nor the current module is changed.
void SetListOfDefmodules(void *theEnv, void *defmodulePtr)
  {
   struct defmoduleData *data = DefmoduleData(theEnv);

   DropModuleNameIndex(theEnv);
   data->ModuleList = (struct defmodule *) defmodulePtr;
   // The last module is found by walking the new list, because InstallDefmodule links the next
   // module behind it without searching.
   data->LastModule = data->ModuleList;
   if (data->LastModule == nullptr) return;
   while (data->LastModule->next != nullptr) data->LastModule = data->LastModule->next;
  }

// The record is neither linked into the list nor counted as a holder of its name. A definition
// that fails can therefore be abandoned by giving back its port items and the bare record;
// InstallDefmodule takes the hold and links it.
struct defmodule *NewDefmodule(void *theEnv, struct symbolHashNode *defmoduleName)
  {
   struct defmodule *newDefmodule = get_struct(theEnv, defmodule);

   newDefmodule->name = defmoduleName;
   newDefmodule->ppForm = nullptr;
   newDefmodule->itemsArray = nullptr;
   newDefmodule->importList = nullptr;
   newDefmodule->exportList = nullptr;
   newDefmodule->visitedFlag = FALSE;
   newDefmodule->bsaveID = 0L;
   newDefmodule->usrData = nullptr;
   newDefmodule->next = nullptr;
   return newDefmodule;
  }

// Starts a new list holding just MAIN. It does not free an earlier list, so the old modules must
// be gone by now. MAIN has bsaveID 0 and the count becomes 1, so the next module defined gets
// bsaveID 1.
void CreateMainModule(void *theEnv)
  {
   struct defmoduleData *data = DefmoduleData(theEnv);
   struct defmodule *newDefmodule =
      NewDefmodule(theEnv, (struct symbolHashNode *) EnvAddSymbol(theEnv, "MAIN"));

   // Matches the release in ReturnDefmodule; without it the name would be released once more than
   // it was held.
   IncrementSymbolCount(newDefmodule->name);
   AllocateModuleItems(theEnv, newDefmodule);

   SetNumberOfDefmodules(theEnv, 1L);
   DropModuleNameIndex(theEnv);
   data->ModuleList = newDefmodule;
   data->LastModule = newDefmodule;
   // Comes last because it may run change functions, which should find the list and MAIN's items
   // complete.
   EnvSetCurrentModule(theEnv, newDefmodule);
  }

// Frees the modules from the head on and leaves the registered kinds in place, so modules made
// afterwards get their items as before. No module is current when it returns.
void RemoveAllDefmodules(void *theEnv)
  {
   struct defmoduleData *data = DefmoduleData(theEnv);

   while (data->ModuleList != nullptr)
     {
      struct defmodule *nextDefmodule = data->ModuleList->next;
      ReturnDefmodule(theEnv, data->ModuleList, FALSE);
      data->ModuleList = nextDefmodule;
     }

   DropModuleNameIndex(theEnv);
   data->CurrentModule = nullptr;
   data->LastModule = nullptr;
   data->ModuleCount = 0;
  }

// Frees a module and what it owns, but does not unlink it: the caller must move the list past it.
// With environmentClear set, only memory is given back; otherwise the kinds' free functions run
// and the symbol holds are released too.
void ReturnDefmodule(void *theEnv, struct defmodule *theDefmodule, intBool environmentClear)
  {
   if (theDefmodule == nullptr) return;

   // Makes the module current so that the free functions work in its context. It stays current
   // afterwards although its record is gone, so the caller must set another module or null, as
   // RemoveAllDefmodules does.
   if (! environmentClear) EnvSetCurrentModule(theEnv, theDefmodule);

   if (theDefmodule->itemsArray != nullptr)
     {
      /* At environment destruction each kind has freed its own records. */
      if (! environmentClear)
        {
         for (struct moduleItem *theItem = DefmoduleData(theEnv)->ModuleItemList;
              theItem != nullptr;
              theItem = theItem->next)
           {
            struct defmoduleItemHeader *theHeader = theDefmodule->itemsArray[theItem->moduleIndex];
            if ((theItem->freeFunction != nullptr) && (theHeader != nullptr))
              { (*theItem->freeFunction)(theEnv, theHeader); }
           }
        }
      // The present count gives the right size because every registration also grew the arrays of
      // the modules in the list.
      rm(theEnv, theDefmodule->itemsArray, ItemsArraySize(DefmoduleData(theEnv)->ModuleItemCount));
     }

   if (! environmentClear) DecrementSymbolCount(theEnv, theDefmodule->name);

   ReturnPortItems(theEnv, theDefmodule->importList, ! environmentClear);
   ReturnPortItems(theEnv, theDefmodule->exportList, ! environmentClear);

   // The size is worked out again from the text, plus one for the terminator, so the stored text
   // must keep the length it was allocated with.
   if (theDefmodule->ppForm != nullptr)
     { rm(theEnv, theDefmodule->ppForm, std::strlen(theDefmodule->ppForm) + 1); }

   ClearUserDataList(theEnv, theDefmodule->usrData);
   rtn_struct(theEnv, defmodule, theDefmodule);
  }

// releaseSymbols must match whether the items were ever held. AbandonDefmodule passes FALSE, as
// its items come straight from the parser and HoldPortItems has not run on them; releasing them
// would take away holds that belong to others.
void ReturnPortItems(void *theEnv, struct portItem *thePort, intBool releaseSymbols)
  {
   while (thePort != nullptr)
     {
      struct portItem *nextPort = thePort->next;
      if (releaseSymbols)
        {
         // Any part may be null, which stands for "all" or, on an export list, for no module, and
         // then there is no symbol to release.
         if (thePort->moduleName != nullptr) DecrementSymbolCount(theEnv, thePort->moduleName);
         if (thePort->constructType != nullptr) DecrementSymbolCount(theEnv, thePort->constructType);
         if (thePort->constructName != nullptr) DecrementSymbolCount(theEnv, thePort->constructName);
        }
      rtn_struct(theEnv, portItem, thePort);
      thePort = nextPort;
     }
  }

/*******************/
/* Importable kinds */
/*******************/

void AddPortConstructItem(void *theEnv, const char *theName, int theType)
  {
   struct portConstructItem *newItem = get_struct(theEnv, portConstructItem);

   newItem->constructName = theName;
   newItem->typeExpected = theType;
   // Added at the head, so searches and the conflict checks meet the latest registered kind first.
   newItem->next = DefmoduleData(theEnv)->PortConstructItems;
   DefmoduleData(theEnv)->PortConstructItems = newItem;
  }

// Serves both as a test and as a lookup: null means that the kind cannot be imported or exported,
// and otherwise typeExpected tells the parser which token type its names must have.
struct portConstructItem *ValidPortConstructItem(void *theEnv, const char *theName)
  {
   for (struct portConstructItem *theItem = DefmoduleData(theEnv)->PortConstructItems;
        theItem != nullptr;
        theItem = theItem->next)
     {
      if (std::strcmp(theName, theItem->constructName) == 0) return theItem;
     }
   return nullptr;
  }

void IllegalModuleSpecifierMessage(void *theEnv)
  {
   PrintErrorID(theEnv, "MODULDEF", 1, TRUE);
   EnvPrintRouter(theEnv, WERROR, "Illegal use of the module specifier.\n");
  }

/*******************/
/* User functions  */
/*******************/

void *GetCurrentModuleCommand(void *theEnv)
  {
   struct defmodule *theModule = EnvGetCurrentModule(theEnv);

   /* The name is answered even after a reported argument error. */
   EnvArgCountCheck(theEnv, "get-current-module", EXACTLY, 0);
   if (theModule == nullptr) return SymbolData(theEnv)->FalseSymbol;
   return theModule->name;
  }

// Answers the name of the module that was current before the call, whether or not the switch
// succeeds. With MAIN current, switching to an existing module answers MAIN, and so does naming an
// unknown one, which also prints an error and leaves MAIN current.
void *SetCurrentModuleCommand(void *theEnv)
  {
   struct defmodule *theModule = EnvGetCurrentModule(theEnv);
   if (theModule == nullptr) return SymbolData(theEnv)->FalseSymbol;

   // Taken before theModule is reused for the lookup result, which may be null.
   void *defaultReturn = theModule->name;
   DATA_OBJECT argPtr;

   if (EnvArgCountCheck(theEnv, "set-current-module", EXACTLY, 1) == -1) return defaultReturn;
   if (EnvArgTypeCheck(theEnv, "set-current-module", 1, SYMBOL, &argPtr) == FALSE) return defaultReturn;

   const char *argument = DOToString(argPtr);
   theModule = EnvFindDefmodule(theEnv, argument);
   if (theModule == nullptr)
     {
      CantFindItemErrorMessage(theEnv, "defmodule", argument);
      return defaultReturn;
     }

   EnvSetCurrentModule(theEnv, theModule);
   return defaultReturn;
  }
