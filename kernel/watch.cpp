/*
 * Keeps a list of trace flags per environment and switches, lists and queries them by name.
 * AddWatchItem fills the list. The C calls and the watch and unwatch commands all end in
 * EnvSetWatchItem, which writes the flag through the item's pointer and then calls the item's
 * access function, if it has one. The commands check the item name and any further arguments
 * first, so a wrong call changes nothing. InitializeWatchData must have run before an item is
 * added or looked up, since the list hangs off the environment's data.
 */
#include "watch.h"

#include <cstring>

#include "argacces.h"
#include "evaluatn.h"
#include "extnfunc.h"
#include "memalloc.h"
#include "router.h"
#include "utility.h"

/* The router that swallows trace output while `clear` runs. */
#define WATCH_ROUTER_PRIORITY 1000

static void DeallocateWatchData(void *theEnv);
static int RecognizeWatchRouters(void *theEnv, const char *logicalName);
static int CaptureWatchPrints(void *theEnv, const char *logicalName, const char *str);

void InitializeWatchData(void *theEnv)
  {
   // The list head is not set here: that the list starts out empty rests on the block being handed
   // out zeroed.
   AllocateEnvironmentData(theEnv, WATCH_DATA, sizeof(struct watchData), DeallocateWatchData);
  }

static void DeallocateWatchData(void *theEnv)
  {
   // The names and flags belong to the callers that registered the items, so the item records are
   // the only thing to give back.
   ReturnStructChain(theEnv, WatchData(theEnv)->ListOfWatchItems);
  }

static struct watchItem *FindWatchItem(void *theEnv, const char *itemName)
  {
   // With no match the link is the list's final one, so dereferencing it gives null. The name must
   // match exactly, case included.
   return *LinkToNamedRecord(&WatchData(theEnv)->ListOfWatchItems, &watchItem::name, itemName);
  }

/* Items are kept in descending priority; a new one goes after the last
   item of strictly higher priority, so before those of equal priority. */
intBool AddWatchItem(void *theEnv, const char *name, int code, unsigned *flag, int priority,
                     unsigned (*accessFunc)(void *, int, unsigned, struct expr *),
                     unsigned (*printFunc)(void *, const char *, int, struct expr *))
  {
   // A name already taken is refused and the old item stays as it was, so a name identifies one
   // item.
   if (FindWatchItem(theEnv, name) != nullptr) return FALSE;

   struct watchItem *newItem = get_struct(theEnv, watchItem);
   // Both pointers are kept without copying, so the name's text and the flag must live as long as
   // the item.
   newItem->name = name;
   newItem->flag = flag;
   newItem->code = code;
   newItem->priority = priority;
   newItem->accessFunc = accessFunc;
   newItem->printFunc = printFunc;

   struct watchItem **link = &WatchData(theEnv)->ListOfWatchItems;
   // With priorities 30, 20, 10 and a new 20, the walk passes 30 and stops at the old 20, giving
   // 30, new 20, old 20, 10. Walking the links rather than the items makes an insertion at the
   // head no special case.
   while ((*link != nullptr) && ((*link)->priority > priority))
     { link = &(*link)->next; }
   newItem->next = *link;
   *link = newItem;
   VORTE_ASSERT(PrioritiesDescend(WatchData(theEnv)->ListOfWatchItems));
   return TRUE;
  }

/* Sets one item; with arguments only the access function acts (watching
   individual constructs), the item's own flag stays. */
static intBool SetOneWatchItem(void *theEnv, struct watchItem *item, unsigned newState,
                               struct expr *argExprs)
  {
   if (argExprs == nullptr) *item->flag = newState;

   // The flag may already have been written by now, and a refusal does not put it back. An item
   // without an access function succeeds even with arguments; the commands rule that case out
   // through CheckFurtherArguments.
   if ((item->accessFunc != nullptr) &&
       ! (*item->accessFunc)(theEnv, item->code, newState, argExprs))
     {
      SetEvaluationError(theEnv, TRUE);
      return FALSE;
     }
   return TRUE;
  }

int EnvSetWatchItem(void *theEnv, const char *itemName, unsigned newState, struct expr *argExprs)
  {
   // Flags set through here hold 0 or 1, which GetWatchItemCommand counts on when it compares with
   // 1.
   if ((newState != 0) && (newState != 1)) return FALSE;

   if (std::strcmp(itemName, "all") == 0)
     {
      // The first refusal ends the walk: items earlier in the list keep the new state, later ones
      // are untouched.
      for (struct watchItem *item = WatchData(theEnv)->ListOfWatchItems; item != nullptr; item = item->next)
        { if (! SetOneWatchItem(theEnv, item, newState, argExprs)) return FALSE; }
      return TRUE;
     }

   struct watchItem *item = FindWatchItem(theEnv, itemName);
   if (item == nullptr) return FALSE;
   return SetOneWatchItem(theEnv, item, newState, argExprs);
  }

intBool EnvWatch(void *theEnv, const char *itemName)
  {
   return EnvSetWatchItem(theEnv, itemName, 1, nullptr);
  }

intBool EnvUnwatch(void *theEnv, const char *itemName)
  {
   return EnvSetWatchItem(theEnv, itemName, 0, nullptr);
  }

// The answer -1 means an unknown name, to be told apart from 0 for an item that is off.
int EnvGetWatchItem(void *theEnv, const char *itemName)
  {
   struct watchItem *item = FindWatchItem(theEnv, itemName);
   return (item == nullptr) ? -1 : (int) *item->flag;
  }

// Positions count from 1 in priority order, so adding an item can shift the position of others.
static struct watchItem *NthWatchItem(void *theEnv, int whichItem)
  {
   struct watchItem *item = WatchData(theEnv)->ListOfWatchItems;

   for (int i = 1; (item != nullptr) && (i < whichItem); i++)
     { item = item->next; }
   // For 0 or a negative position the loop never runs and item is still the head, hence this test.
   return (whichItem >= 1) ? item : nullptr;
  }

const char *GetNthWatchName(void *theEnv, int whichItem)
  {
   struct watchItem *item = NthWatchItem(theEnv, whichItem);
   return (item == nullptr) ? nullptr : item->name;
  }

int GetNthWatchValue(void *theEnv, int whichItem)
  {
   struct watchItem *item = NthWatchItem(theEnv, whichItem);
   return (item == nullptr) ? -1 : (int) *item->flag;
  }

/*
 * The commands.
 */

/* Reads argument 1 as the name of a watch item, or "all" when allowed
   (*theItem is then none). FALSE after reporting a wrong argument. */
static intBool WatchItemArgument(void *theEnv, const char *functionName, intBool allowAll,
                                 struct watchItem **theItem)
  {
   DATA_OBJECT theValue;

   if (! EnvArgTypeCheck(theEnv, functionName, 1, SYMBOL, &theValue)) return FALSE;

   const char *name = DOToString(theValue);
   *theItem = FindWatchItem(theEnv, name);
   if ((*theItem != nullptr) || (allowAll && (std::strcmp(name, "all") == 0)))
     { return TRUE; }

   ExpectedTypeError1(theEnv, functionName, 1, "watchable symbol");
   SetEvaluationError(theEnv, TRUE);
   return FALSE;
  }

/* Arguments after the item name are for an item with the needed operation
   only. */
static intBool CheckFurtherArguments(void *theEnv, const char *functionName, intBool allowed)
  {
   // Argument 1 must be known to exist here, so callers run WatchItemArgument first.
   if ((GetNextArgument(GetFirstArgument()) == nullptr) || allowed) return TRUE;

   ExpectedCountError(theEnv, functionName, EXACTLY, 1);
   SetEvaluationError(theEnv, TRUE);
   return FALSE;
  }

static void SetWatchCommand(void *theEnv, const char *functionName, unsigned newState)
  {
   struct watchItem *item;

   if (! WatchItemArgument(theEnv, functionName, TRUE, &item)) return;
   // For "all" there is no item, so further arguments are refused: "all" takes none.
   if (! CheckFurtherArguments(theEnv, functionName,
                               (item != nullptr) && (item->accessFunc != nullptr)))
     { return; }

   // With the item name alone the expression is null and the item's own flag is set. With more
   // arguments that flag stays and the access function does the work.
   EnvSetWatchItem(theEnv, (item != nullptr) ? item->name : "all", newState,
                   GetNextArgument(GetFirstArgument()));
  }

void WatchCommand(void *theEnv)
  {
   SetWatchCommand(theEnv, "watch", 1);
  }

void UnwatchCommand(void *theEnv)
  {
   SetWatchCommand(theEnv, "unwatch", 0);
  }

static void PrintWatchItemState(void *theEnv, struct watchItem *item)
  {
   EnvPrintRouter(theEnv, WDISPLAY, item->name);
   // Every nonzero flag shows as on, while get-watch-item answers TRUE for exactly 1.
   EnvPrintRouter(theEnv, WDISPLAY, (*item->flag) ? " = on\n" : " = off\n");
  }

void ListWatchItemsCommand(void *theEnv)
  {
   struct watchItem *item;

   if (GetFirstArgument() == nullptr)
     {
      // The plain listing shows just the flags and calls no print function.
      for (item = WatchData(theEnv)->ListOfWatchItems; item != nullptr; item = item->next)
        { PrintWatchItemState(theEnv, item); }
      return;
     }

   // "all" is not allowed here, so item is not null once this check has passed.
   if (! WatchItemArgument(theEnv, "list-watch-items", FALSE, &item)) return;
   if (! CheckFurtherArguments(theEnv, "list-watch-items", item->printFunc != nullptr)) return;

   PrintWatchItemState(theEnv, item);
   if ((item->printFunc != nullptr) &&
       ! (*item->printFunc)(theEnv, WDISPLAY, item->code, GetNextArgument(GetFirstArgument())))
     { SetEvaluationError(theEnv, TRUE); }
  }

int GetWatchItemCommand(void *theEnv)
  {
   struct watchItem *item;

   if (EnvArgCountCheck(theEnv, "get-watch-item", EXACTLY, 1) == -1) return FALSE;
   if (! WatchItemArgument(theEnv, "get-watch-item", TRUE, &item)) return FALSE;

   // "all" passes the argument check but has no flag of its own, so the answer is FALSE.
   return (item != nullptr) && (*item->flag == 1);
  }

static int RecognizeWatchRouters(void *, const char *logicalName)
  {
   return std::strcmp(logicalName, WTRACE) == 0;
  }

static int CaptureWatchPrints(void *, const char *, const char *)
  {
   return TRUE;
  }

void WatchFunctionDefinitions(void *theEnv)
  {
   DEFINE_FUNCTION(theEnv, "watch", 'v', WatchCommand, "1**w");
   DEFINE_FUNCTION(theEnv, "unwatch", 'v', UnwatchCommand, "1**w");
   DEFINE_FUNCTION(theEnv, "list-watch-items", 'v', ListWatchItemsCommand, "0**w");
   DEFINE_FUNCTION(theEnv, "get-watch-item", 'b', GetWatchItemCommand, "11w");

   /* Inactive except while `clear` runs, which switches it on so that the
      trace output of clearing is swallowed. */
   EnvAddRouter(theEnv, WTRACE, WATCH_ROUTER_PRIORITY, RecognizeWatchRouters,
                CaptureWatchPrints, nullptr, nullptr, nullptr);
   // Must follow the adding at once: while active, this router claims WTRACE and would drop
   // ordinary trace output too.
   EnvDeactivateRouter(theEnv, WTRACE);
  }
