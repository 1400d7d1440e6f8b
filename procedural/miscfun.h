#ifndef VORTE_MISCFUN_H
#define VORTE_MISCFUN_H

/*
 * The miscellaneous function group, among them the hidden functions that the
 * call parser inserts for sequence expansion: "(expansion-call)" wraps a call
 * whose arguments use $?var or expand$, "expand$" marks one expanded
 * argument, and "(set-evaluation-error)" stands for an argument whose
 * expansion failed.
 */

#include "envrnmnt.h"
#include "evaluatn.h"

struct miscFunctionData
  {
   long GensymNumber;
  };

inline struct miscFunctionData *MiscFunctionData(void *theEnv)
  { return (struct miscFunctionData *) GetEnvironmentData(theEnv, MISCFUN_DATA); }

void MiscFunctionDefinitions(void *theEnv);
void ExpandFuncCall(void *theEnv, DATA_OBJECT_PTR_ARG result);
void DummyExpandFuncMultifield(void *theEnv, DATA_OBJECT_PTR_ARG result);
void *CauseEvaluationError(void *theEnv);

#endif
