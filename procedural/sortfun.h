#ifndef VORTE_SORTFUN_H
#define VORTE_SORTFUN_H

/*
 * The sort function and the stable merge sort behind it.
 */

#include "envrnmnt.h"
#include "evaluatn.h"

struct sortData
  {
   /* The comparison call of the innermost sort now running; a nested sort
      links its own call in front through the call's nextArg. */
   struct expr *SortComparisonFunction;
  };

inline struct sortData *SortData(void *theEnv)
  { return (struct sortData *) GetEnvironmentData(theEnv, SORTFUN_DATA); }

/* TRUE when the first value must come after the second. */
typedef int (*SortSwapFunction)(void *theEnv, DATA_OBJECT *first, DATA_OBJECT *second);

void SortFunctionDefinitions(void *theEnv);
void SortFunction(void *theEnv, DATA_OBJECT_PTR_ARG returnValue);
/* Sorts count values in place; values for which swapFunction answers FALSE
   keep their order. */
void MergeSort(void *theEnv, unsigned long count, DATA_OBJECT *values,
               SortSwapFunction swapFunction);

#endif
