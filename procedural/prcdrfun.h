#ifndef VORTE_PRCDRFUN_H
#define VORTE_PRCDRFUN_H

/*
 * The procedural functions at run time: if, while, loop-for-count with its
 * counter stack, progn, bind, return, break and switch; the return and break
 * flags through which return and break reach the enclosing loop or
 * procedure; and the variables bound by bind at the command level, which
 * last until the end of the command.
 */

#include <cstdint>

#include "envrnmnt.h"
#include "evaluatn.h"
#include "symbol.h"

/* One running loop-for-count. The counter is wider than an INTEGER value so
   that it can step past the largest end. */
struct loopCounterStack
  {
   std::int64_t loopCounter;
   struct loopCounterStack *nxt;
  };

struct proceduralFunctionData
  {
   int ReturnFlag;
   int BreakFlag;
   struct loopCounterStack *LoopCounterStack;
   /* Values bound at the command level; each record's supplemental
      information holds the variable's name symbol. Names and values are
      installed. */
   struct dataObject *BindList;
  };

inline struct proceduralFunctionData *ProceduralFunctionData(void *theEnv)
  { return (struct proceduralFunctionData *) GetEnvironmentData(theEnv, PRCDRFUN_DATA); }

void ProceduralFunctionDefinitions(void *theEnv);

void IfFunction(void *theEnv, DATA_OBJECT_PTR_ARG returnValue);
void WhileFunction(void *theEnv, DATA_OBJECT_PTR_ARG returnValue);
void LoopForCountFunction(void *theEnv, DATA_OBJECT_PTR_ARG loopResult);
int GetLoopCount(void *theEnv);
void BindFunction(void *theEnv, DATA_OBJECT_PTR_ARG returnValue);
void PrognFunction(void *theEnv, DATA_OBJECT_PTR_ARG returnValue);
void ReturnFunction(void *theEnv, DATA_OBJECT_PTR_ARG result);
void BreakFunction(void *theEnv);
void SwitchFunction(void *theEnv, DATA_OBJECT_PTR_ARG result);

intBool GetBoundVariable(void *theEnv, DATA_OBJECT_PTR vPtr, struct symbolHashNode *varName);
void FlushBindList(void *theEnv);

#endif
