#ifndef VORTE_MISCFUN_H
#define VORTE_MISCFUN_H

/*
 * The miscellaneous function group: symbol generation, lengths, the clock
 * and random numbers, the memory commands, the option report, calls by
 * name and queries of the function registry. Among them are the hidden
 * functions that the call parser inserts for sequence expansion:
 * "(expansion-call)" wraps a call whose arguments use $?var or expand$,
 * "expand$" marks one expanded argument, and "(set-evaluation-error)"
 * stands for an argument whose expansion failed.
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
void *GensymFunction(void *theEnv);
void *GensymStarFunction(void *theEnv);
int SetgenFunction(void *theEnv);
int LengthFunction(void *theEnv);
double TimeFunction(void *theEnv);
int RandomFunction(void *theEnv);
void SeedFunction(void *theEnv);
void ConserveMemCommand(void *theEnv);
int ReleaseMemCommand(void *theEnv);
int MemUsedCommand(void *theEnv);
int MemRequestsCommand(void *theEnv);
void OptionsCommand(void *theEnv);
void ExpandFuncCall(void *theEnv, DATA_OBJECT_PTR_ARG result);
void DummyExpandFuncMultifield(void *theEnv, DATA_OBJECT_PTR_ARG result);
void *CauseEvaluationError(void *theEnv);
int SetSORCommand(void *theEnv);
void *GetFunctionRestrictions(void *theEnv);
void CreateFunction(void *theEnv, DATA_OBJECT_PTR_ARG result);
void AproposCommand(void *theEnv);
void GetFunctionListFunction(void *theEnv, DATA_OBJECT_PTR_ARG result);
void FuncallFunction(void *theEnv, DATA_OBJECT_PTR_ARG result);
double TimerFunction(void *theEnv);

#endif
