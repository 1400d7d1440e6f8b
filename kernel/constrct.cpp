/*
 * Keeps the per-environment registry of construct kinds and runs reset, clear and save over hook
 * lists that other modules fill. All state sits in the constructData block of the environment,
 * which set-up must allocate before anything else here is called. Reset and clear guard each other
 * through that block: a running reset, a construct parse or a held expression that names a
 * construct makes clear refuse before its hooks run. The rest handles the common construct head,
 * from initialising it and linking it into a module's list to releasing what it owns. A lazily
 * built hash index beside those lists answers lookups by name and finds predecessors for
 * unlinking.
 */
#include "constrct.h"

#include <cstring>
#include <unordered_map>

#include "argacces.h"
#include "bload.h"
#include "commline.h"
#include "cstrcpsr.h"
#include "evaluatn.h"
#include "expressn.h"
#include "extnfunc.h"
#include "memalloc.h"
#include "moduldef.h"
#include "prntutil.h"
#include "router.h"
#include "sysdep.h"
#include "utility.h"
#include "watch.h"

/*
 * Hook lists keep every function as void (*)(void *); clear-ready and save
 * hooks (always registered with the environment), and reset and clear hooks
 * registered without it, are stored through that generic pointer type and
 * called back through their own type.
 */
typedef int (*ClearReadyFunction)(void *);
typedef void (*SaveFunction)(void *, void *, const char *);

namespace
  {
   /* A construct of an indexed list and the one before it in the list. */
   struct indexedConstruct
     {
      struct constructHeader *construct;
      // Null for the first construct of the list. Storing it lets a singly linked list be unlinked
      // without a walk from its head.
      struct constructHeader *previous;
     };

   /* The index of one list: its constructs by name (a name is unique
      within a list) and the last one entered. */
   struct indexedList
     {
      // The key is the address of the symbol node, not its text, so a lookup succeeds only with
      // the same node that the construct's head holds.
      std::unordered_map<const struct symbolHashNode *, struct indexedConstruct> byName;
      // Null means that nothing is entered, and the next catch-up then starts at the head of the
      // list.
      struct constructHeader *lastEntered = nullptr;
     };
  }

// The outer key is the address of a module item header. An entry left behind after its header is
// freed would be taken for the index of whatever header later gets that address.
struct constructNameIndex
  {
   std::unordered_map<const struct defmoduleItemHeader *, struct indexedList> lists;
  };

static void DeallocateConstructData(void *theEnv);
static intBool AddHook(void *theEnv, struct callFunctionItem **theList, const char *name,
                       void (*functionPtr)(void *), int priority, intBool environmentAware);
static intBool RemoveHook(void *theEnv, struct callFunctionItem **theList, const char *name);
static void ReturnPPForm(void *theEnv, struct constructHeader *theConstruct);

/*******************/
/* Set-up          */
/*******************/

void InitializeConstructData(void *theEnv)
  {
   // Only the watch flag is given a value here. The other fields, such as the list heads,
   // NameIndex and ResetInProgress, are read later without having been set, so this code relies on
   // the block arriving zeroed.
   AllocateEnvironmentData(theEnv, CONSTRUCT_DATA, sizeof(struct constructData),
                           DeallocateConstructData);
   ConstructData(theEnv)->WatchCompilations = TRUE;
  }

static void DeallocateConstructData(void *theEnv)
  {
   struct constructData *data = ConstructData(theEnv);

   DeallocateCallList(theEnv, data->ResetFunctionList);
   DeallocateCallList(theEnv, data->ClearFunctionList);
   DeallocateCallList(theEnv, data->ClearReadyFunctionList);
   DeallocateCallList(theEnv, data->SaveFunctionList);

   ReturnStructChain(theEnv, data->ConstructList);
   // The index is the one member made with new, so it is released with delete, which accepts null
   // when no list was ever asked.
   delete data->NameIndex;
   data->NameIndex = nullptr;
  }

void InitializeConstructs(void *theEnv)
  {
   DEFINE_FUNCTION(theEnv, "clear", 'v', ClearCommand, "00");
   DEFINE_FUNCTION(theEnv, "reset", 'v', ResetCommand, "00");
   // The watch item gets the address of the flag itself, so watching and SetCompilationsWatch act
   // on the same variable.
   AddWatchItem(theEnv, "compilations", 0, &ConstructData(theEnv)->WatchCompilations, 30,
                nullptr, nullptr);
  }

/*******************/
/* Construct kinds */
/*******************/

struct construct *AddConstruct(void *theEnv, const char *name, const char *pluralName,
                               int (*parseFunction)(void *, const char *),
                               void *(*findFunction)(void *, const char *),
                               struct symbolHashNode *(*getConstructNameFunction)(struct constructHeader *),
                               char *(*getPPFormFunction)(void *, struct constructHeader *),
                               struct defmoduleItemHeader *(*getModuleItemFunction)(struct constructHeader *),
                               void *(*getNextItemFunction)(void *, void *),
                               void (*setNextItemFunction)(struct constructHeader *, struct constructHeader *),
                               intBool (*isConstructDeletableFunction)(void *, void *),
                               int (*deleteFunction)(void *, void *),
                               void (*freeFunction)(void *, void *))
  {
   struct construct *newPtr = get_struct(theEnv, construct);

   // Both names are kept as pointers, not copied, so the strings must outlive the record; string
   // literals do.
   newPtr->constructName = name;
   newPtr->pluralName = pluralName;
   newPtr->parseFunction = parseFunction;
   newPtr->findFunction = findFunction;
   newPtr->getConstructNameFunction = getConstructNameFunction;
   newPtr->getPPFormFunction = getPPFormFunction;
   newPtr->getModuleItemFunction = getModuleItemFunction;
   newPtr->getNextItemFunction = getNextItemFunction;
   newPtr->setNextItemFunction = setNextItemFunction;
   newPtr->isConstructDeletableFunction = isConstructDeletableFunction;
   newPtr->deleteFunction = deleteFunction;
   newPtr->freeFunction = freeFunction;
   // New kinds go to the front: adding A and then B leaves the list as B, A.
   newPtr->next = ConstructData(theEnv)->ConstructList;
   ConstructData(theEnv)->ConstructList = newPtr;
   return newPtr;
  }

struct construct *FindConstruct(void *theEnv, const char *name)
  {
   // LinkToNamedRecord gives the address of the link that leads to the record, so one dereference
   // gives the record, or null when no kind has the name.
   return *LinkToNamedRecord(&ConstructData(theEnv)->ConstructList, &construct::constructName, name);
  }

intBool RemoveConstruct(void *theEnv, const char *name)
  {
   // Working on the link rather than the record lets the head of the list and a later record be
   // unlinked by the same assignment.
   struct construct **link =
      LinkToNamedRecord(&ConstructData(theEnv)->ConstructList, &construct::constructName, name);
   struct construct *theConstruct = *link;
   if (theConstruct == nullptr) return FALSE;
   *link = theConstruct->next;
   // Only the kind's record is returned to the pool; constructs of that kind are not touched.
   rtn_struct(theEnv, construct, theConstruct);
   return TRUE;
  }

/*******************/
/* Hook lists      */
/*******************/

static intBool AddHook(void *theEnv, struct callFunctionItem **theList, const char *name,
                       void (*functionPtr)(void *), int priority, intBool environmentAware)
  {
   *theList = AddFunctionToCallList(theEnv, name, priority, functionPtr, *theList, environmentAware);
   // Adding has no failure path, so every registration function built on this answers TRUE.
   return TRUE;
  }

static intBool RemoveHook(void *theEnv, struct callFunctionItem **theList, const char *name)
  {
   // Filled in by the removal call and passed on as the answer, which tells the caller whether a
   // hook of that name was there.
   int found;
   *theList = RemoveFunctionFromCallList(theEnv, name, *theList, &found);
   return found;
  }

intBool EnvAddResetFunction(void *theEnv, const char *name, void (*functionPtr)(void *), int priority)
  {
   return AddHook(theEnv, &ConstructData(theEnv)->ResetFunctionList, name, functionPtr, priority, TRUE);
  }

// The hook is registered in whichever environment is current at the time of the call. The FALSE
// passed as environmentAware marks it as a function without arguments, so the cast pointer is not
// called with an environment.
intBool AddResetFunction(const char *name, void (*functionPtr)(void), int priority)
  {
   void *theEnv = GetCurrentEnvironment();
   return AddHook(theEnv, &ConstructData(theEnv)->ResetFunctionList, name,
                  (void (*)(void *)) functionPtr, priority, FALSE);
  }

intBool EnvRemoveResetFunction(void *theEnv, const char *name)
  {
   return RemoveHook(theEnv, &ConstructData(theEnv)->ResetFunctionList, name);
  }

intBool EnvAddClearFunction(void *theEnv, const char *name, void (*functionPtr)(void *), int priority)
  {
   return AddHook(theEnv, &ConstructData(theEnv)->ClearFunctionList, name, functionPtr, priority, TRUE);
  }

intBool AddClearFunction(const char *name, void (*functionPtr)(void), int priority)
  {
   void *theEnv = GetCurrentEnvironment();
   return AddHook(theEnv, &ConstructData(theEnv)->ClearFunctionList, name,
                  (void (*)(void *)) functionPtr, priority, FALSE);
  }

intBool EnvRemoveClearFunction(void *theEnv, const char *name)
  {
   return RemoveHook(theEnv, &ConstructData(theEnv)->ClearFunctionList, name);
  }

intBool AddClearReadyFunction(void *theEnv, const char *name, int (*functionPtr)(void *), int priority)
  {
   return AddHook(theEnv, &ConstructData(theEnv)->ClearReadyFunctionList, name,
                  (void (*)(void *)) PTIEF functionPtr, priority, TRUE);
  }

intBool RemoveClearReadyFunction(void *theEnv, const char *name)
  {
   return RemoveHook(theEnv, &ConstructData(theEnv)->ClearReadyFunctionList, name);
  }

intBool AddSaveFunction(void *theEnv, const char *name,
                        void (*functionPtr)(void *, void *, const char *), int priority)
  {
   return AddHook(theEnv, &ConstructData(theEnv)->SaveFunctionList, name,
                  (void (*)(void *)) PTIEF functionPtr, priority, TRUE);
  }

intBool RemoveSaveFunction(void *theEnv, const char *name)
  {
   return RemoveHook(theEnv, &ConstructData(theEnv)->SaveFunctionList, name);
  }

// Hands back the previous function so that the caller can restore or chain it. Passing null
// removes the check, and reset then goes straight to its hooks.
int (*SetBeforeResetFunction(void *theEnv, int (*theFunction)(void *)))(void *)
  {
   int (*oldFunction)(void *) = ConstructData(theEnv)->BeforeResetFunction;
   ConstructData(theEnv)->BeforeResetFunction = theFunction;
   return oldFunction;
  }

/***************************************/
/* Expressions held by evaluations     */
/***************************************/

void AddConstructReferenceType(void *theEnv, unsigned short type)
  {
   // The type indexes an array of MAXIMUM_PRIMITIVES flags, so the largest valid value is
   // MAXIMUM_PRIMITIVES - 1.
   VORTE_ASSERT(type < MAXIMUM_PRIMITIVES);
   ConstructData(theEnv)->ConstructReferenceTypes[type] = TRUE;
  }

// The record is linked in, not copied, so it must stay alive until its release. Holding A and then
// B gives the list B, A, and B has to be released first.
void HoldExpression(void *theEnv, struct heldExpression *hold, struct expr *theExpression)
  {
   struct constructData *data = ConstructData(theEnv);
   ExpressionInstall(theEnv, theExpression);
   hold->expression = theExpression;
   hold->next = data->HeldExpressions;
   data->HeldExpressions = hold;
  }

void ReleaseHeldExpression(void *theEnv, struct heldExpression *hold)
  {
   struct constructData *data = ConstructData(theEnv);
   // Only the head can be taken off. Releasing out of order would drop the inner holds from the
   // list while their evaluations still run.
   VORTE_ASSERT(data->HeldExpressions == hold);
   data->HeldExpressions = hold->next;
   ExpressionDeinstall(theEnv, hold->expression);
  }

/* Whether a node of the expression, its arguments or the expressions after
   it names a construct. */
static intBool ExpressionNamesConstruct(struct constructData *data, struct expr *theExpression)
  {
   // The loop follows siblings and the recursion goes down into arguments, so the stack depth
   // grows with nesting and not with the number of arguments. For (f (g 1) 2) it tests f, g, 1 and
   // then 2, stopping at the first node that names a construct.
   for (; theExpression != nullptr; theExpression = theExpression->nextArg)
     {
      if (data->ConstructReferenceTypes[theExpression->type]) return TRUE;
      if (ExpressionNamesConstruct(data, theExpression->argList)) return TRUE;
     }
   return FALSE;
  }

intBool HeldExpressionsNameConstructs(void *theEnv)
  {
   struct constructData *data = ConstructData(theEnv);
   for (struct heldExpression *hold = data->HeldExpressions; hold != nullptr; hold = hold->next)
     {
      if (ExpressionNamesConstruct(data, hold->expression)) return TRUE;
     }
   return FALSE;
  }

/*******************/
/* Reset and clear */
/*******************/

void CleanupAfterHostOperation(void *theEnv)
  {
   // All three tests must hold. Within an evaluation or a top-level command the collection is left
   // out, since values still in use there could otherwise be collected.
   if ((EvaluationData(theEnv)->EvaluationDepth == 0) &&
       (! CommandLineData(theEnv)->TopLevelCommandActive) &&
       (EvaluationData(theEnv)->EvaluatingExpression == nullptr))
     { PeriodicCleanup(theEnv, TRUE, FALSE); }
  }

void EnvReset(void *theEnv)
  {
   struct constructData *data = ConstructData(theEnv);

   // A reset asked for by a reset hook, or by the before-reset function, returns at once instead
   // of starting the hooks again.
   if (data->ResetInProgress) return;
   data->ResetInProgress = TRUE;

   // A halt left over from earlier work would make the hooks be skipped. Inside an evaluation the
   // halt belongs to that evaluation and is left as it is.
   if (EvaluationData(theEnv)->EvaluationDepth == 0) SetHaltExecution(theEnv, FALSE);

   if ((data->BeforeResetFunction != nullptr) && ((*data->BeforeResetFunction)(theEnv) == FALSE))
     {
      // The flag has to be dropped on this early exit too; left set, it would turn each later
      // reset into a no-op and make ClearReady refuse.
      data->ResetInProgress = FALSE;
      return;
     }

   // A hook may cut the list short by halting, but the steps below run either way: MAIN becomes
   // the current module and the flag is dropped.
   CallFunctionList(theEnv, data->ResetFunctionList, TRUE);

   struct defmodule *mainModule = EnvFindDefmodule(theEnv, "MAIN");
   if (mainModule != nullptr) EnvSetCurrentModule(theEnv, mainModule);
   // ResetInProgress is still set during this cleanup, so a reset started from it is ignored and a
   // clear is refused.
   CleanupAfterHostOperation(theEnv);

   data->ResetInProgress = FALSE;
  }

/* Constructs that an evaluation still holds, or that a running reset
   walks, would be freed under it, and a construct being parsed (whose
   global value, default or salience clears or loads an image) would be
   put into the environment that replaced the one it was read in, its
   module gone; then every clear-ready hook is asked. */
intBool ClearReady(void *theEnv)
  {
   // These tests have no side effects and come before the hooks, some of which delete facts and
   // instances on their way to agreeing.
   if (HeldExpressionsNameConstructs(theEnv) || ConstructData(theEnv)->ResetInProgress ||
       ConstructParseInProgress(theEnv))
     { return FALSE; }
   for (struct callFunctionItem *item = ConstructData(theEnv)->ClearReadyFunctionList;
        item != nullptr;
        item = item->next)
     {
      // The first FALSE ends the walk, and hooks already asked are not undone, so their order
      // matters. The cast restores the type the hook was registered with, which the call needs for
      // its return value.
      if (((ClearReadyFunction) PTIEF item->func)(theEnv) == FALSE) return FALSE;
     }
   return TRUE;
  }

void EnvClear(void *theEnv)
  {
   struct constructData *data = ConstructData(theEnv);

   /* Trace output of the hooks (a watched rule being removed, say) is
      swallowed by the "wtrace" router while clearing. */
   EnvActivateRouter(theEnv, WTRACE);

   if (ClearReady(theEnv) == FALSE)
     {
      PrintErrorID(theEnv, "CONSTRCT", 1, FALSE);
      EnvPrintRouter(theEnv, WERROR, "Some constructs are still in use. Clear cannot continue.\n");
      // Both exits must switch the router off again, or trace output would go on being swallowed
      // after the clear.
      EnvDeactivateRouter(theEnv, WTRACE);
      return;
     }

   // Set only once clearing is agreed, so the clear-ready hooks run with the flag still FALSE. It
   // stays set through the clear hooks and the cleanup.
   data->ClearInProgress = TRUE;
   CallFunctionList(theEnv, data->ClearFunctionList, FALSE);
   EnvDeactivateRouter(theEnv, WTRACE);

   CleanupAfterHostOperation(theEnv);
   data->ClearInProgress = FALSE;
  }

void ResetCommand(void *theEnv)
  {
   // A count of -1 means the arguments were wrong, and the command then ends without resetting.
   if (EnvArgCountCheck(theEnv, "reset", EXACTLY, 0) == -1) return;
   EnvReset(theEnv);
  }

void ClearCommand(void *theEnv)
  {
   if (EnvArgCountCheck(theEnv, "clear", EXACTLY, 0) == -1) return;
   EnvClear(theEnv);
  }

/*******************/
/* Save            */
/*******************/

intBool EnvSave(void *theEnv, const char *fileName)
  {
   return SaveConstructsToFile(theEnv, fileName) == SAVE_WRITTEN;
  }

enum saveOutcome SaveConstructsToFile(void *theEnv, const char *fileName)
  {
   FILE *filePtr = GenOpen(theEnv, fileName, "w");
   if (filePtr == nullptr) return SAVE_NOT_OPENED;

   /* The stream itself is the logical name the save hooks print on. */
   SetFastSave(theEnv, filePtr);
   const char *logicalName = (const char *) filePtr;

   // Modules form the outer loop, so one module is written completely before the next. With
   // modules M and N and hooks a and b, the calls are a(M), b(M), a(N), b(N).
   for (struct defmodule *theModule = EnvGetNextDefmodule(theEnv, nullptr);
        theModule != nullptr;
        theModule = EnvGetNextDefmodule(theEnv, theModule))
     {
      for (struct callFunctionItem *item = ConstructData(theEnv)->SaveFunctionList;
           item != nullptr;
           item = item->next)
        { ((SaveFunction) PTIEF item->func)(theEnv, theModule, logicalName); }
     }

   // Fast save is switched off before the close, so that no later output is directed to a stream
   // that no longer exists.
   SetFastSave(theEnv, nullptr);
   // The save hooks return nothing, so a failed write shows up only in the answer of this closing
   // call.
   return GenCloseWritten(theEnv, filePtr, "file", fileName, 0) ? SAVE_WRITTEN : SAVE_NOT_WRITTEN;
  }

/*******************/
/* Settings        */
/*******************/

unsigned GetCompilationsWatch(void *theEnv)
  { return ConstructData(theEnv)->WatchCompilations; }

void SetCompilationsWatch(void *theEnv, unsigned value)
  { ConstructData(theEnv)->WatchCompilations = value; }

intBool GetPrintWhileLoading(void *theEnv)
  { return ConstructData(theEnv)->PrintWhileLoading; }

void SetPrintWhileLoading(void *theEnv, intBool value)
  { ConstructData(theEnv)->PrintWhileLoading = value; }

int ExecutingConstruct(void *theEnv)
  { return ConstructData(theEnv)->Executing; }

// Stores the value outright and does not count, so a caller that may be nested has to read the old
// value first and put it back afterwards.
void SetExecutingConstruct(void *theEnv, int value)
  { ConstructData(theEnv)->Executing = value; }

intBool ConstructsDeletable(void *theEnv)
  { return ! Bloaded(theEnv); }

/*******************/
/* Construct heads */
/*******************/

void InitializeConstructHeader(void *theEnv, const char *constructType,
                               struct constructHeader *theConstruct,
                               struct symbolHashNode *theConstructName)
  {
   // An unknown construct type leaves whichModule null. Such a construct must not go to
   // AddConstructToModule or GetConstructModuleName, which follow that pointer unchecked.
   struct moduleItem *theModuleItem = FindModuleItem(theEnv, constructType);

   theConstruct->whichModule =
      (theModuleItem == nullptr) ? nullptr : GetModuleItem(theEnv, nullptr, theModuleItem->moduleIndex);
   // The use count of the symbol is not raised here, yet DeinstallConstructHeader lowers it, so
   // whoever installs the construct has to raise it.
   theConstruct->name = theConstructName;
   // The old pointers are overwritten without being released, so this is for fresh records only;
   // on a live construct it would lose the pretty-print form and user data.
   theConstruct->ppForm = nullptr;
   theConstruct->bsaveID = 0L;
   theConstruct->next = nullptr;
   theConstruct->usrData = nullptr;
  }

void AddConstructToModule(struct constructHeader *theConstruct)
  {
   struct defmoduleItemHeader *theItem = theConstruct->whichModule;

   // An empty list is recognised by its null lastItem, so code that empties a list must reset that
   // field as well as firstItem.
   if (theItem->lastItem == nullptr) theItem->firstItem = theConstruct;
   else theItem->lastItem->next = theConstruct;
   theItem->lastItem = theConstruct;
   // Ends the list at the new construct even if its record still carried a link from earlier use.
   theConstruct->next = nullptr;
  }

/* Pretty-print forms are pooled copies of their text, terminator included. */
static void ReturnPPForm(void *theEnv, struct constructHeader *theConstruct)
  {
   if (theConstruct->ppForm == nullptr) return;
   // The pool needs the size that was allocated, and it is worked out from the text: "abc" gives
   // back 4 bytes. The text must therefore never be shortened or lengthened in place.
   rm(theEnv, theConstruct->ppForm, std::strlen(theConstruct->ppForm) + 1);
   // Clearing the pointer makes a second return harmless.
   theConstruct->ppForm = nullptr;
  }

void SetConstructPPForm(void *theEnv, struct constructHeader *theConstruct, char *ppForm)
  {
   // The construct takes ownership of the new form, which must be a pool block of exactly its
   // length plus one. The old form is freed first, so passing the form the construct already has
   // would leave it pointing at freed memory. Null just removes the form.
   ReturnPPForm(theEnv, theConstruct);
   theConstruct->ppForm = ppForm;
  }

void DeinstallConstructHeader(void *theEnv, struct constructHeader *theConstruct)
  {
   // This is the difference from DestroyConstructHeader, which releases the form and user data but
   // leaves the symbol's count alone.
   DecrementSymbolCount(theEnv, theConstruct->name);
   DestroyConstructHeader(theEnv, theConstruct);
  }

void DestroyConstructHeader(void *theEnv, struct constructHeader *theConstruct)
  {
   ReturnPPForm(theEnv, theConstruct);
   if (theConstruct->usrData != nullptr)
     {
      ClearUserDataList(theEnv, theConstruct->usrData);
      theConstruct->usrData = nullptr;
     }
  }

struct symbolHashNode *GetConstructNamePointer(struct constructHeader *theConstruct)
  { return theConstruct->name; }

const char *GetConstructNameString(struct constructHeader *theConstruct)
  { return ValueToString(theConstruct->name); }

const char *EnvGetConstructNameString(void *, struct constructHeader *theConstruct)
  { return ValueToString(theConstruct->name); }

// The text still belongs to the construct, and the pointer goes stale once the form is replaced or
// the construct is destroyed.
char *GetConstructPPForm(void *, struct constructHeader *theConstruct)
  { return theConstruct->ppForm; }

struct defmoduleItemHeader *GetConstructModuleItem(struct constructHeader *theConstruct)
  { return theConstruct->whichModule; }

const char *GetConstructModuleName(struct constructHeader *theConstruct)
  { return ValueToString(theConstruct->whichModule->theModule->name); }

// Changes the link alone. The firstItem and lastItem of the module's list and the name index are
// not adjusted, so a caller that unlinks or moves a construct must see to them.
void SetNextConstruct(struct constructHeader *theConstruct, struct constructHeader *targetConstruct)
  { theConstruct->next = targetConstruct; }

struct constructHeader *GetNextConstructItem(void *theEnv, struct constructHeader *theConstruct,
                                             int moduleIndex)
  {
   // A walk starts with null and passes back each construct it was given; moduleIndex matters only
   // for that first call. Fetch the next construct before deleting the current one, since its link
   // is read here.
   if (theConstruct != nullptr) return theConstruct->next;

   struct defmoduleItemHeader *theModuleItem = GetModuleItem(theEnv, nullptr, moduleIndex);
   return (theModuleItem == nullptr) ? nullptr : theModuleItem->firstItem;
  }

struct defmoduleItemHeader *GetConstructModuleItemByIndex(void *theEnv, struct defmodule *theModule,
                                                          int moduleIndex)
  {
   return GetModuleItem(theEnv, theModule, moduleIndex);
  }

/*******************/
/* Name index      */
/*******************/

/* The index of a list, first brought up to date with the constructs
   appended since it was last asked. */
static struct indexedList &IndexedList(void *theEnv, struct defmoduleItemHeader *theItem)
  {
   struct constructData *data = ConstructData(theEnv);
   if (data->NameIndex == nullptr) data->NameIndex = new constructNameIndex;

   // The subscript creates an empty index for a list not seen before. References into an
   // unordered_map survive rehashing, so the returned one stays valid until this list's entry is
   // erased.
   struct indexedList &theList = data->NameIndex->lists[theItem];
   // With A and B indexed and C and D appended since, lastEntered is B and the loop starts at C. C
   // is entered with previous B, then D with previous C. When nothing was appended the loop does
   // not run.
   struct constructHeader *next = (theList.lastEntered == nullptr) ? theItem->firstItem
                                                                   : theList.lastEntered->next;
   for (; next != nullptr; next = next->next)
     {
      // An existing entry is not replaced by emplace, so a duplicate name would keep the earlier
      // construct; the assertion below checks that this does not happen.
      [[maybe_unused]] bool entered =
         theList.byName.emplace(next->name, indexedConstruct { next, theList.lastEntered }).second;
      VORTE_ASSERT(entered && (next->whichModule == theItem));
      // Must follow the emplace, which uses the old value as the predecessor of this construct.
      theList.lastEntered = next;
     }
   return theList;
  }

struct constructHeader *FindIndexedConstruct(void *theEnv, struct defmoduleItemHeader *theItem,
                                             struct symbolHashNode *name)
  {
   struct indexedList &theList = IndexedList(theEnv, theItem);
   auto entry = theList.byName.find(name);
   return (entry == theList.byName.end()) ? nullptr : entry->second.construct;
  }

intBool FindIndexedPredecessor(void *theEnv, struct constructHeader *theConstruct,
                               struct constructHeader **previous)
  {
   struct indexedList &theList = IndexedList(theEnv, theConstruct->whichModule);
   auto entry = theList.byName.find(theConstruct->name);
   // Comparing the construct itself matters because the name may belong to another one in the
   // list. On FALSE *previous is not written, so the caller has to find the predecessor by
   // walking.
   if ((entry == theList.byName.end()) || (entry->second.construct != theConstruct)) return FALSE;

   *previous = entry->second.previous;
   VORTE_ASSERT((*previous == nullptr) ? (theConstruct->whichModule->firstItem == theConstruct)
                                       : ((*previous)->next == theConstruct));
   return TRUE;
  }

void ForgetIndexedConstruct(void *theEnv, struct constructHeader *theConstruct,
                            struct constructHeader *previous)
  {
   // Looks up the index directly instead of through IndexedList, which would create or extend it;
   // an index that does not exist has nothing to forget.
   struct constructNameIndex *index = ConstructData(theEnv)->NameIndex;
   if (index == nullptr) return;
   auto found = index->lists.find(theConstruct->whichModule);
   if (found == index->lists.end()) return;
   struct indexedList &theList = found->second;

   /* The unlinked construct still points at its successor. */
   struct constructHeader *successor = theConstruct->next;
   // With A, B, C indexed and B removed, C's predecessor becomes A. A successor not yet indexed is
   // skipped, because the next catch-up enters it with the right predecessor.
   if (successor != nullptr)
     {
      auto next = theList.byName.find(successor->name);
      if ((next != theList.byName.end()) && (next->second.construct == successor))
        { next->second.previous = previous; }
     }
   // Without this step the next catch-up would read the link of a freed construct. Moving back to
   // previous resumes at its successor, and a null previous resumes at firstItem, so no remaining
   // construct is missed.
   if (theList.lastEntered == theConstruct) theList.lastEntered = previous;

   auto entry = theList.byName.find(theConstruct->name);
   // The entry goes only if it stands for this very construct, so that another construct indexed
   // under the same name stays findable.
   if ((entry != theList.byName.end()) && (entry->second.construct == theConstruct))
     { theList.byName.erase(entry); }
  }

void ForgetModuleItemIndex(void *theEnv, struct defmoduleItemHeader *theItem)
  {
   struct constructNameIndex *index = ConstructData(theEnv)->NameIndex;
   // Only the address is used as a key and the header is not read. If the list is asked again, its
   // index is rebuilt from firstItem.
   if (index != nullptr) index->lists.erase(theItem);
  }
