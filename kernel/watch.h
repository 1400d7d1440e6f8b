/*
 * Declares the watch item record, the per-environment list and the functions that work on it. An
 * item points to its flag instead of holding the state, so the module that owns the flag can test
 * its own variable without a lookup.
 */
#ifndef VORTE_WATCH_H
#define VORTE_WATCH_H

/*
 * Watch items: named trace flags owned by other modules, set and listed by
 * the commands watch, unwatch, list-watch-items and get-watch-item.
 */

#include "envrnmnt.h"
#include "expressn.h"

struct watchItem
  {
   const char *name;
   unsigned *flag;
   /* Handed back to both functions below, so one function can serve several items, as
      DefclassWatchAccess does for instances (0) and slots. */
   int code;
   int priority;
   /* May be null. Gets null arguments when the whole item is set; a result of 0 makes the setting
      fail. */
   unsigned (*accessFunc)(void *, int, unsigned, struct expr *);
   unsigned (*printFunc)(void *, const char *, int, struct expr *);
   struct watchItem *next;
  };

struct watchData
  {
   struct watchItem *ListOfWatchItems;
  };

inline struct watchData *WatchData(void *theEnv)
  { return (struct watchData *) GetEnvironmentData(theEnv, WATCH_DATA); }

void InitializeWatchData(void *theEnv);
intBool EnvWatch(void *theEnv, const char *itemName);
intBool EnvUnwatch(void *theEnv, const char *itemName);
int EnvSetWatchItem(void *theEnv, const char *itemName, unsigned newState, struct expr *argExprs);
int EnvGetWatchItem(void *theEnv, const char *itemName);
intBool AddWatchItem(void *theEnv, const char *name, int code, unsigned *flag, int priority,
                     unsigned (*accessFunc)(void *, int, unsigned, struct expr *),
                     unsigned (*printFunc)(void *, const char *, int, struct expr *));
const char *GetNthWatchName(void *theEnv, int whichItem);
int GetNthWatchValue(void *theEnv, int whichItem);
void WatchCommand(void *theEnv);
void UnwatchCommand(void *theEnv);
void ListWatchItemsCommand(void *theEnv);
void WatchFunctionDefinitions(void *theEnv);
int GetWatchItemCommand(void *theEnv);

#endif
