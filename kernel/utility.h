#ifndef VORTE_UTILITY_H
#define VORTE_UTILITY_H

/*
 * Shared machinery: named, prioritised hook lists and the lookup of records
 * by name in linked lists; the periodic garbage collector with its
 * thresholds and locks; growable-text helpers; the value hash; the yield
 * hook.
 */

#include <cstring>

#include "envrnmnt.h"

struct callFunctionItem
  {
   const char *name;
   void (*func)(void *);
   int priority;
   struct callFunctionItem *next;
   short int environmentAware;
  };

struct utilityData
  {
   struct callFunctionItem *CleanupFunctions;
   struct callFunctionItem *PeriodicFunctions;
   short GCLocks;
   short UseGCHeuristics;
   short PeriodicFunctionsEnabled;
   short YieldFunctionEnabled;
   unsigned long EphemeralCount;
   unsigned long EphemeralBytes;
   unsigned long CountThreshold;
   unsigned long SizeThreshold;
   void (*YieldTimeFunction)(void);
   int LastEvaluationDepth;
  };

inline struct utilityData *UtilityData(void *theEnv)
  { return (struct utilityData *) GetEnvironmentData(theEnv, UTILITY_DATA); }

#define COUNT_INCREMENT 1000
#define SIZE_INCREMENT 10240

/* Many records are kept in a list linked through next and found by a name
   (hook entries, routers, open files, watch items, pattern parsers): the
   link, starting at *list, that points to the first record whose name
   field is name, or the list's final link, which points to none. */
template <typename Record>
inline Record **LinkToNamedRecord(Record **list, const char *Record::*nameField, const char *name)
  {
   while ((*list != nullptr) && (std::strcmp((*list)->*nameField, name) != 0))
     { list = &(*list)->next; }
   return list;
  }

void InitializeUtilityData(void *theEnv);
void PeriodicCleanup(void *theEnv, intBool cleanupAllDepths, intBool useHeuristics);
intBool AddCleanupFunction(void *theEnv, const char *name, void (*theFunction)(void *), int priority);
intBool EnvAddPeriodicFunction(void *theEnv, const char *name, void (*theFunction)(void *), int priority);
intBool AddPeriodicFunction(const char *name, void (*theFunction)(void), int priority);
intBool RemoveCleanupFunction(void *theEnv, const char *name);
intBool EnvRemovePeriodicFunction(void *theEnv, const char *name);
const char *AppendStrings(void *theEnv, const char *str1, const char *str2);
const char *StringPrintForm(void *theEnv, const char *str);
char *AppendToString(void *theEnv, const char *appendStr, char *oldStr, size_t *oldPos, size_t *oldMax);
char *AppendNToString(void *theEnv, const char *appendStr, char *oldStr, size_t length,
                      size_t *oldPos, size_t *oldMax);
/* Adds a character to a growable text (a backspace takes the last one
   back). A full block grows to newSize, or by half its size when that is
   more, so that building a long text a character at a time takes time in
   proportion to its length. */
char *ExpandStringWithChar(void *theEnv, int inchar, char *str, size_t *pos, size_t *max, size_t newSize);
/* As ExpandStringWithChar, but every character is kept, a backspace too:
   the form for texts whose contents must survive unchanged (strings read by
   the scanner, print forms written to fact and instance files). */
char *AppendCharToString(void *theEnv, int inchar, char *str, size_t *pos, size_t *max, size_t newSize);
struct callFunctionItem *AddFunctionToCallList(void *theEnv, const char *name, int priority,
                                               void (*func)(void *), struct callFunctionItem *head,
                                               intBool environmentAware);
struct callFunctionItem *RemoveFunctionFromCallList(void *theEnv, const char *name,
                                                    struct callFunctionItem *head, int *found);
void DeallocateCallList(void *theEnv, struct callFunctionItem *theList);
/* Calls every entry in list order, with the environment when the entry is
   environment-aware; with stopAtHalt the walk ends once the halt-execution
   flag is set. */
void CallFunctionList(void *theEnv, struct callFunctionItem *theList, intBool stopAtHalt);
intBool AddCPFunction(void *theEnv, const char *name, void (*func)(void *), int priority,
                      struct callFunctionItem **head, intBool environmentAware);
unsigned long ItemHashValue(void *theEnv, unsigned short theType, void *theValue, unsigned long theRange);
void YieldTime(void *theEnv);
short EnvIncrementGCLocks(void *theEnv);
short EnvDecrementGCLocks(void *theEnv);
short EnablePeriodicFunctions(void *theEnv, short value);
short EnableYieldFunction(void *theEnv, short value);
short SetGarbageCollectionHeuristics(void *theEnv, short value);

#endif
