#include "sortfun.h"

#include "argacces.h"
#include "constrct.h"
#include "dffnxfun.h"
#include "evaluatn.h"
#include "exprnops.h"
#include "expressn.h"
#include "extnfunc.h"
#include "memalloc.h"
#include "multifld.h"

static intBool ComparesTwoValues(void *theEnv, struct expr *theComparison);
static struct expr *SortComparison(void *theEnv, const char *name);
static void SortWithComparison(void *theEnv, struct expr *theComparison, DATA_OBJECT *values,
                               unsigned long count);
static unsigned long CountSortFields(DATA_OBJECT *arguments, int argumentCount);
static intBool GatherSortValues(void *theEnv, DATA_OBJECT **values, unsigned long *count);
static int DefaultCompareSwapFunction(void *theEnv, DATA_OBJECT *first, DATA_OBJECT *second);
static void SortRange(void *theEnv, DATA_OBJECT *values, DATA_OBJECT *scratch,
                      unsigned long first, unsigned long last, SortSwapFunction swapFunction);
static void MergeRanges(void *theEnv, DATA_OBJECT *values, DATA_OBJECT *scratch,
                        unsigned long first, unsigned long middle, unsigned long last,
                        SortSwapFunction swapFunction);

void SortFunctionDefinitions(void *theEnv)
  {
   AllocateEnvironmentData(theEnv, SORTFUN_DATA, sizeof(struct sortData), nullptr);
   DEFINE_FUNCTION(theEnv, "sort", 'u', SortFunction, "1**w");
  }

/* A comparison must be callable with two arguments. Generic functions
   check their arguments when they dispatch. */
static intBool ComparesTwoValues(void *theEnv, struct expr *theComparison)
  {
   if (theComparison->type == FUNCTION_CALL)
     {
      struct FunctionDefinition *theFunction = (struct FunctionDefinition *) theComparison->value;
      int minimum = GetMinimumArgs(theFunction), maximum = GetMaximumArgs(theFunction);
      if ((minimum > 2) || (maximum == 0) || (maximum == 1))
        {
         ExpectedTypeError1(theEnv, "sort", 1, "function name expecting two arguments");
         return FALSE;
        }
     }
   else if (theComparison->type == PCALL)
     {
      struct deffunctionStruct *theDeffunction = (struct deffunctionStruct *) theComparison->value;
      int minimum = theDeffunction->minNumberOfParameters;
      int maximum = theDeffunction->maxNumberOfParameters;
      if ((minimum > 2) || (maximum == 0) || (maximum == 1))
        {
         ExpectedTypeError1(theEnv, "sort", 1, "deffunction name expecting two arguments");
         return FALSE;
        }
     }
   return TRUE;
  }

/* Counts the fields of the evaluated arguments: a multifield gives its
   fields, a void value none, any other value one. */
static unsigned long CountSortFields(DATA_OBJECT *arguments, int argumentCount)
  {
   unsigned long count = 0;

   for (int i = 0; i < argumentCount; i++)
     {
      if (GetType(arguments[i]) == MULTIFIELD) count += (unsigned long) GetDOLength(arguments[i]);
      else if (GetType(arguments[i]) != RVOID) count++;
     }
   return count;
  }

/* The fields of the arguments after the first, in order: *values becomes
   an array of *count values taken with genalloc (none when there are no
   fields). FALSE when an argument raised an evaluation error. */
static intBool GatherSortValues(void *theEnv, DATA_OBJECT **values, unsigned long *count)
  {
   struct expr *firstValue = GetNextArgument(GetFirstArgument());
   int argumentCount = CountArguments(firstValue);

   *values = nullptr;
   *count = 0;
   if (argumentCount == 0) return TRUE;

   size_t argumentBytes = sizeof(DATA_OBJECT) * (size_t) argumentCount;
   DATA_OBJECT *arguments = (DATA_OBJECT *) genalloc(theEnv, argumentBytes);
   int i = 0;
   for (struct expr *argument = firstValue; argument != nullptr; argument = GetNextArgument(argument), i++)
     {
      if (EvaluateExpression(theEnv, argument, &arguments[i]))
        {
         genfree(theEnv, arguments, argumentBytes);
         return FALSE;
        }
     }

   *count = CountSortFields(arguments, argumentCount);
   if (*count > 0)
     {
      *values = (DATA_OBJECT *) genalloc(theEnv, sizeof(DATA_OBJECT) * *count);
      unsigned long next = 0;
      for (i = 0; i < argumentCount; i++)
        {
         if (GetType(arguments[i]) == MULTIFIELD)
           {
            for (long j = GetDOBegin(arguments[i]); j <= GetDOEnd(arguments[i]); j++, next++)
              {
               SetType((*values)[next], GetMFType(arguments[i].value, j));
               SetValue((*values)[next], GetMFValue(arguments[i].value, j));
              }
           }
         else if (GetType(arguments[i]) != RVOID)
           { (*values)[next++] = arguments[i]; }
        }
      VORTE_ASSERT(next == *count);
     }

   genfree(theEnv, arguments, argumentBytes);
   return TRUE;
  }

/* The comparison call for the function the name gives, or none after its
   error message. */
static struct expr *SortComparison(void *theEnv, const char *name)
  {
   struct expr *theComparison = FunctionReferenceExpression(theEnv, name);
   if (theComparison == nullptr)
     {
      ExpectedTypeError1(theEnv, "sort", 1, "function name, deffunction name, or defgeneric name");
      return nullptr;
     }
   if (! ComparesTwoValues(theEnv, theComparison))
     {
      ReturnExpression(theEnv, theComparison);
      return nullptr;
     }
   return theComparison;
  }

/* Sorts the values with the comparison call, which runs as the innermost
   comparison meanwhile. The call gets its two argument nodes once; each
   comparison only sets them to the values it compares, and they are
   released afterwards. */
static void SortWithComparison(void *theEnv, struct expr *theComparison, DATA_OBJECT *values,
                               unsigned long count)
  {
   struct sortData *theData = SortData(theEnv);

   theComparison->argList = GenConstant(theEnv, SYMBOL, EnvFalseSymbol(theEnv));
   theComparison->argList->nextArg = GenConstant(theEnv, SYMBOL, EnvFalseSymbol(theEnv));
   theComparison->nextArg = theData->SortComparisonFunction;
   theData->SortComparisonFunction = theComparison;
   for (unsigned long i = 0; i < count; i++) ValueInstall(theEnv, &values[i]);
   MergeSort(theEnv, count, values, DefaultCompareSwapFunction);
   for (unsigned long i = 0; i < count; i++) ValueDeinstall(theEnv, &values[i]);
   theData->SortComparisonFunction = theComparison->nextArg;
   theComparison->nextArg = nullptr;
   ReturnExpression(theEnv, theComparison->argList);
   theComparison->argList = nullptr;
  }

/* Sorts the values of the arguments after the first with the function the
   first names, which answers non-FALSE when its first argument must come
   after its second. */
void SortFunction(void *theEnv, DATA_OBJECT_PTR_ARG returnValue)
  {
   SetResultFalse(theEnv, returnValue);

   if (EnvArgCountCheck(theEnv, "sort", AT_LEAST, 1) == -1) return;

   DATA_OBJECT theValue;
   if (! EnvArgTypeCheck(theEnv, "sort", 1, SYMBOL, &theValue)) return;
   struct expr *theComparison = SortComparison(theEnv, DOToString(theValue));
   if (theComparison == nullptr) return;

   /* The comparison is held from here on: what the values to sort run
      cannot delete the deffunction it calls. */
   struct heldExpression hold;
   HoldExpression(theEnv, &hold, theComparison);
   DATA_OBJECT *values;
   unsigned long count;
   intBool gathered = GatherSortValues(theEnv, &values, &count);
   if (gathered && (count > 0)) SortWithComparison(theEnv, theComparison, values, count);
   ReleaseHeldExpression(theEnv, &hold);
   ReturnExpression(theEnv, theComparison);

   if ((! gathered) || (count == 0))
     {
      if (gathered) EnvSetMultifieldErrorValue(theEnv, returnValue);
      return;
     }

   void *theMultifield = EnvCreateMultifield(theEnv, (long) count);
   for (unsigned long i = 0; i < count; i++)
     {
      SetMFType(theMultifield, i + 1, GetType(values[i]));
      SetMFValue(theMultifield, i + 1, GetValue(values[i]));
     }
   genfree(theEnv, values, sizeof(DATA_OBJECT) * count);

   SetResult(returnValue, MULTIFIELD, theMultifield);
   SetpDOBegin(returnValue, 1);
   SetpDOEnd(returnValue, (long) count);
  }

/* Calls the comparison of the innermost sort with the two values as its
   constant arguments; the call itself is held by its sort, the arguments
   are installed around the call. Its nextArg links the comparisons of the
   enclosing sorts. */
static int DefaultCompareSwapFunction(void *theEnv, DATA_OBJECT *first, DATA_OBJECT *second)
  {
   struct expr *theComparison = SortData(theEnv)->SortComparisonFunction;
   struct expr *firstArgument = theComparison->argList;
   struct expr *secondArgument = firstArgument->nextArg;
   DATA_OBJECT result;

   firstArgument->type = GetpType(first);
   firstArgument->value = GetpValue(first);
   secondArgument->type = GetpType(second);
   secondArgument->value = GetpValue(second);
   ExpressionInstall(theEnv, firstArgument);
   EvaluateExpression(theEnv, theComparison, &result);
   ExpressionDeinstall(theEnv, firstArgument);

   return ! ((GetType(result) == SYMBOL) && (GetValue(result) == EnvFalseSymbol(theEnv)));
  }

/*
 * The merge sort. A range is split so that its left part gets the larger
 * half; the merge takes from the left part unless the right value must come
 * first, which keeps the sort stable.
 */

void MergeSort(void *theEnv, unsigned long count, DATA_OBJECT *values,
               SortSwapFunction swapFunction)
  {
   if (count < 2) return;

   DATA_OBJECT *scratch = (DATA_OBJECT *) genalloc(theEnv, sizeof(DATA_OBJECT) * count);
   SortRange(theEnv, values, scratch, 0, count - 1, swapFunction);
   genfree(theEnv, scratch, sizeof(DATA_OBJECT) * count);
  }

static void SortRange(void *theEnv, DATA_OBJECT *values, DATA_OBJECT *scratch,
                      unsigned long first, unsigned long last, SortSwapFunction swapFunction)
  {
   if (first == last) return;
   if (first + 1 == last)
     {
      if ((*swapFunction)(theEnv, &values[first], &values[last]))
        {
         DATA_OBJECT temp = values[first];
         values[first] = values[last];
         values[last] = temp;
        }
      return;
     }

   unsigned long middle = first + (last - first + 2) / 2;
   SortRange(theEnv, values, scratch, first, middle - 1, swapFunction);
   SortRange(theEnv, values, scratch, middle, last, swapFunction);
   MergeRanges(theEnv, values, scratch, first, middle, last, swapFunction);
  }

/* Merges first..middle-1 and middle..last through the scratch array. */
static void MergeRanges(void *theEnv, DATA_OBJECT *values, DATA_OBJECT *scratch,
                        unsigned long first, unsigned long middle, unsigned long last,
                        SortSwapFunction swapFunction)
  {
   unsigned long left = first, right = middle, next = first;

   while (next <= last)
     {
      intBool takeRight = (left >= middle) ||
                          ((right <= last) && (*swapFunction)(theEnv, &values[left], &values[right]));
      scratch[next++] = takeRight ? values[right++] : values[left++];
     }
   for (next = first; next <= last; next++) values[next] = scratch[next];
  }
