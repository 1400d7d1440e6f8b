#include "utility.h"

#include <cstdint>
#include <cstring>
#include <utility>

#include "evaluatn.h"
#include "memalloc.h"
#include "multifld.h"
#include "prntutil.h"
#include "symbol.h"

#define INITIAL_COUNT_THRESHOLD COUNT_INCREMENT
#define INITIAL_SIZE_THRESHOLD SIZE_INCREMENT

static void DeallocateUtilityData(void *theEnv);
static void CollectGarbage(void *theEnv, intBool cleanupAllDepths);

void InitializeUtilityData(void *theEnv)
  {
   AllocateEnvironmentData(theEnv, UTILITY_DATA, sizeof(struct utilityData), DeallocateUtilityData);

   UtilityData(theEnv)->GCLocks = 0;
   UtilityData(theEnv)->UseGCHeuristics = TRUE;
   UtilityData(theEnv)->PeriodicFunctionsEnabled = TRUE;
   UtilityData(theEnv)->YieldFunctionEnabled = TRUE;
   UtilityData(theEnv)->CountThreshold = INITIAL_COUNT_THRESHOLD;
   UtilityData(theEnv)->SizeThreshold = INITIAL_SIZE_THRESHOLD;
   UtilityData(theEnv)->LastEvaluationDepth = -1;
  }

static void DeallocateUtilityData(void *theEnv)
  {
   DeallocateCallList(theEnv, UtilityData(theEnv)->CleanupFunctions);
   DeallocateCallList(theEnv, UtilityData(theEnv)->PeriodicFunctions);
  }

/*
 * The garbage collector. Periodic hooks always run first (they keep a
 * front end responsive during long runs); the collection proper is skipped
 * while locks are held, and a heuristic request is skipped as long as
 * neither threshold has been reached.
 */
void PeriodicCleanup(void *theEnv, intBool cleanupAllDepths, intBool useHeuristics)
  {
   struct utilityData *theData = UtilityData(theEnv);
   int useGCHeuristics = theData->UseGCHeuristics;

   if (theData->PeriodicFunctionsEnabled)
     { CallFunctionList(theEnv, theData->PeriodicFunctions, FALSE); }

   /* Evaluation came back to a shallower level than at the last
      collection: what piled up deeper can go, so start counting afresh. */
   if (EvaluationData(theEnv)->EvaluationDepth < theData->LastEvaluationDepth)
     {
      theData->LastEvaluationDepth = EvaluationData(theEnv)->EvaluationDepth;
      theData->CountThreshold = INITIAL_COUNT_THRESHOLD;
      theData->SizeThreshold = INITIAL_SIZE_THRESHOLD;
     }

   if (theData->GCLocks > 0) return;

   if (useGCHeuristics && useHeuristics &&
       (theData->EphemeralCount < theData->CountThreshold) &&
       (theData->EphemeralBytes < theData->SizeThreshold))
     { return; }

   CollectGarbage(theEnv, cleanupAllDepths);

   if ((theData->EphemeralCount + COUNT_INCREMENT) > theData->CountThreshold)
     { theData->CountThreshold = theData->EphemeralCount + COUNT_INCREMENT; }
   if ((theData->EphemeralBytes + SIZE_INCREMENT) > theData->SizeThreshold)
     { theData->SizeThreshold = theData->EphemeralBytes + SIZE_INCREMENT; }

   theData->LastEvaluationDepth = EvaluationData(theEnv)->EvaluationDepth;
  }

/* Frees unreferenced multifields, then whatever the cleanup hooks free
   (facts, instances), then unreferenced atoms, which the first two may have
   released. A collection of all depths pretends to stand below every level,
   so that everything unreferenced counts as deeper. */
static void CollectGarbage(void *theEnv, intBool cleanupAllDepths)
  {
   int savedDepth = EvaluationData(theEnv)->EvaluationDepth;

   if (cleanupAllDepths) EvaluationData(theEnv)->EvaluationDepth = -1;

   FlushMultifields(theEnv);
   CallFunctionList(theEnv, UtilityData(theEnv)->CleanupFunctions, FALSE);
   RemoveEphemeralAtoms(theEnv);

   if (cleanupAllDepths) EvaluationData(theEnv)->EvaluationDepth = savedDepth;
  }

/* A hook may remove itself from the list while it runs (the clear function
   of a binary image does), so the next entry is taken first. */
void CallFunctionList(void *theEnv, struct callFunctionItem *theList, intBool stopAtHalt)
  {
   struct callFunctionItem *next;
   for (struct callFunctionItem *item = theList; item != nullptr; item = next)
     {
      if (stopAtHalt && GetHaltExecution(theEnv)) return;
      next = item->next;
      CallEnvironmentAware(theEnv, item->environmentAware, item->func);
     }
  }

intBool AddCleanupFunction(void *theEnv, const char *name, void (*theFunction)(void *), int priority)
  {
   return AddCPFunction(theEnv, name, theFunction, priority,
                        &UtilityData(theEnv)->CleanupFunctions, TRUE);
  }

intBool EnvAddPeriodicFunction(void *theEnv, const char *name, void (*theFunction)(void *), int priority)
  {
   return AddCPFunction(theEnv, name, theFunction, priority,
                        &UtilityData(theEnv)->PeriodicFunctions, TRUE);
  }

/* The hook is kept under the generic pointer type and called without the
   environment, as its environmentAware flag says. */
intBool AddPeriodicFunction(const char *name, void (*theFunction)(void), int priority)
  {
   void *theEnv = GetCurrentEnvironment();

   return AddCPFunction(theEnv, name, (void (*)(void *)) theFunction, priority,
                        &UtilityData(theEnv)->PeriodicFunctions, FALSE);
  }

intBool RemoveCleanupFunction(void *theEnv, const char *name)
  {
   int found;

   UtilityData(theEnv)->CleanupFunctions =
     RemoveFunctionFromCallList(theEnv, name, UtilityData(theEnv)->CleanupFunctions, &found);
   return found;
  }

intBool EnvRemovePeriodicFunction(void *theEnv, const char *name)
  {
   int found;

   UtilityData(theEnv)->PeriodicFunctions =
     RemoveFunctionFromCallList(theEnv, name, UtilityData(theEnv)->PeriodicFunctions, &found);
   return found;
  }

intBool AddCPFunction(void *theEnv, const char *name, void (*func)(void *), int priority,
                      struct callFunctionItem **head, intBool environmentAware)
  {
   *head = AddFunctionToCallList(theEnv, name, priority, func, *head, environmentAware);
   return TRUE;
  }

/* A new entry goes before the first entry whose priority is less than or
   equal to its own: among equal priorities the newest runs first. */
struct callFunctionItem *AddFunctionToCallList(void *theEnv, const char *name, int priority,
                                               void (*func)(void *), struct callFunctionItem *head,
                                               intBool environmentAware)
  {
   struct callFunctionItem *newItem = get_struct(theEnv, callFunctionItem);

   newItem->name = name;
   newItem->func = func;
   newItem->priority = priority;
   newItem->environmentAware = (short int) environmentAware;

   if ((head == nullptr) || (head->priority <= priority))
     {
      newItem->next = head;
      VORTE_ASSERT(PrioritiesDescend(newItem));
      return newItem;
     }

   struct callFunctionItem *previous = head;
   while ((previous->next != nullptr) && (previous->next->priority > priority))
     { previous = previous->next; }
   newItem->next = previous->next;
   previous->next = newItem;
   VORTE_ASSERT(PrioritiesDescend(head));
   return head;
  }

struct callFunctionItem *RemoveFunctionFromCallList(void *theEnv, const char *name,
                                                    struct callFunctionItem *head, int *found)
  {
   struct callFunctionItem **link = LinkToNamedRecord(&head, &callFunctionItem::name, name);
   struct callFunctionItem *item = *link;
   *found = (item != nullptr);
   if (item == nullptr) return head;
   *link = item->next;
   rtn_struct(theEnv, callFunctionItem, item);
   return head;
  }

void DeallocateCallList(void *theEnv, struct callFunctionItem *theList)
  {
   ReturnStructChain(theEnv, theList);
  }

/* The symbol of a text made in a pooled scratch block; the symbol is what
   lasts, the block goes back at once. */
static const char *SymbolOfBlock(void *theEnv, char *block, size_t size)
  {
   const char *result = ValueToString(EnvAddSymbol(theEnv, block));
   rm(theEnv, block, size);
   return result;
  }

const char *AppendStrings(void *theEnv, const char *str1, const char *str2)
  {
   size_t pos = 0, max = 0;
   char *theString = AppendToString(theEnv, str1, nullptr, &pos, &max);

   theString = AppendToString(theEnv, str2, theString, &pos, &max);
   return SymbolOfBlock(theEnv, theString, max);
  }

/* The quoted form of a string, in which a double quote or a backslash is
   preceded by a backslash. Every other character stands as it is, a
   backspace included: fact and instance files are written in this form and
   must read back the very text that was saved. */
const char *StringPrintForm(void *theEnv, const char *str)
  {
   size_t pos = 0, max = 0;
   char *theString = AppendCharToString(theEnv, '"', nullptr, &pos, &max, max + 80);

   for (; *str != '\0'; str++)
     {
      if ((*str == '"') || (*str == '\\'))
        { theString = AppendCharToString(theEnv, '\\', theString, &pos, &max, max + 80); }
      theString = AppendCharToString(theEnv, *str, theString, &pos, &max, max + 80);
     }
   theString = AppendCharToString(theEnv, '"', theString, &pos, &max, max + 80);
   return SymbolOfBlock(theEnv, theString, max);
  }

/* Grows a growable text's block to newSize. */
static char *GrowString(void *theEnv, char *str, size_t newSize, size_t *max)
  {
   char *newStr = (char *) genrealloc(theEnv, str, *max, newSize);
   *max = newSize;
   return newStr;
  }

char *AppendToString(void *theEnv, const char *appendStr, char *oldStr, size_t *oldPos, size_t *oldMax)
  {
   return AppendNToString(theEnv, appendStr, oldStr, std::strlen(appendStr) + 1, oldPos, oldMax);
  }

/* The first `length` characters of appendStr, or fewer when it ends
   earlier; the block grows to exactly what the text needs. */
char *AppendNToString(void *theEnv, const char *appendStr, char *oldStr, size_t length,
                      size_t *oldPos, size_t *oldMax)
  {
   size_t count = strnlen(appendStr, length);

   size_t needed = *oldPos + count + 1;
   if (*oldMax < needed) oldStr = GrowString(theEnv, oldStr, needed, oldMax);

   std::memcpy(oldStr + *oldPos, appendStr, count);
   *oldPos += count;
   oldStr[*oldPos] = '\0';
   return oldStr;
  }

/* Grows the block to newSize when one more character and the terminator
   would not fit; a newSize too small for them is raised so that the block
   never overflows. A block grows by at least half its size, so that a
   text built a character at a time, however long, is copied a bounded
   number of times per character. */
static char *RoomForOneChar(void *theEnv, char *str, size_t *pos, size_t *max, size_t newSize)
  {
   if ((*pos + 1) < *max) return str;
   if (newSize < (*max + (*max / 2))) newSize = *max + (*max / 2);
   if (newSize < (*pos + 2)) newSize = *pos + 2;
   return GrowString(theEnv, str, newSize, max);
  }

char *AppendCharToString(void *theEnv, int inchar, char *str, size_t *pos, size_t *max, size_t newSize)
  {
   str = RoomForOneChar(theEnv, str, pos, max, newSize);
   str[(*pos)++] = (char) inchar;
   str[*pos] = '\0';
   return str;
  }

/* A backspace takes back the last character instead: this is how typed
   input is edited. */
char *ExpandStringWithChar(void *theEnv, int inchar, char *str, size_t *pos, size_t *max, size_t newSize)
  {
   if (inchar != '\b')
     { return AppendCharToString(theEnv, inchar, str, pos, max, newSize); }

   str = RoomForOneChar(theEnv, str, pos, max, newSize);
   if (*pos > 0) (*pos)--;
   str[*pos] = '\0';
   return str;
  }

unsigned long ItemHashValue(void *theEnv, unsigned short theType, void *theValue, unsigned long theRange)
  {
   switch (theType)
     {
      case FLOAT:
        return HashFloat(ValueToDouble(theValue), theRange);

      case INTEGER:
        return HashInteger(ValueToLong(theValue), theRange);

      case SYMBOL:
      case STRING:
      case INSTANCE_NAME:
        return HashSymbol(ValueToString(theValue), theRange);

      case MULTIFIELD:
        return HashMultifield((struct multifield *) theValue, theRange);

      case FACT_ADDRESS:
        {
         struct factServices *facts = &EvaluationData(theEnv)->FactServices;
         if (facts->hashFact == nullptr) break;
         unsigned long hash = (*facts->hashFact)(theEnv, theValue);
         return (theRange == 0) ? hash : (hash % theRange);
        }

      case EXTERNAL_ADDRESS:
      case INSTANCE_ADDRESS:
        {
         unsigned long address = (unsigned long) (std::uintptr_t) theValue;
         return (theRange == 0) ? address : (address % theRange);
        }

      default:
        break;
     }

   SystemError(theEnv, "UTILITY", 1);
   return 0;
  }

void YieldTime(void *theEnv)
  {
   if ((UtilityData(theEnv)->YieldTimeFunction != nullptr) && UtilityData(theEnv)->YieldFunctionEnabled)
     { (*UtilityData(theEnv)->YieldTimeFunction)(); }
  }

short EnvIncrementGCLocks(void *theEnv)
  {
   return ++UtilityData(theEnv)->GCLocks;
  }

short EnvDecrementGCLocks(void *theEnv)
  {
   if (UtilityData(theEnv)->GCLocks > 0) UtilityData(theEnv)->GCLocks--;
   return UtilityData(theEnv)->GCLocks;
  }

short EnablePeriodicFunctions(void *theEnv, short value)
  {
   return std::exchange(UtilityData(theEnv)->PeriodicFunctionsEnabled, value);
  }

short EnableYieldFunction(void *theEnv, short value)
  {
   return std::exchange(UtilityData(theEnv)->YieldFunctionEnabled, value);
  }

short SetGarbageCollectionHeuristics(void *theEnv, short value)
  {
   return std::exchange(UtilityData(theEnv)->UseGCHeuristics, value);
  }
