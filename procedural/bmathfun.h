#ifndef VORTE_BMATHFUN_H
#define VORTE_BMATHFUN_H

/*
 * The basic arithmetic group: + - * / div, integer and float conversion,
 * abs, min and max, and the auto-float-dividend switch that decides whether
 * "/" divides integers as floats.
 */

#include "envrnmnt.h"
#include "evaluatn.h"

struct basicMathData
  {
   int AutoFloatDividend;
  };

inline struct basicMathData *BasicMathData(void *theEnv)
  { return (struct basicMathData *) GetEnvironmentData(theEnv, BMATHFUN_DATA); }

/* The value of a number (an INTEGER or a FLOAT value) as a double; every
   INTEGER converts exactly. */
inline double NumberValueToDouble(const DATA_OBJECT *value)
  {
   return (value->type == FLOAT) ? ValueToDouble(value->value) : (double) ValueToLong(value->value);
  }

void BasicMathFunctionDefinitions(void *theEnv);

void AdditionFunction(void *theEnv, DATA_OBJECT_PTR_ARG returnValue);
void MultiplicationFunction(void *theEnv, DATA_OBJECT_PTR_ARG returnValue);
void SubtractionFunction(void *theEnv, DATA_OBJECT_PTR_ARG returnValue);
void DivisionFunction(void *theEnv, DATA_OBJECT_PTR_ARG returnValue);
int DivFunction(void *theEnv);
int SetAutoFloatDividendCommand(void *theEnv);
int GetAutoFloatDividendCommand(void *theEnv);
int IntegerFunction(void *theEnv);
double FloatFunction(void *theEnv);
void AbsFunction(void *theEnv, DATA_OBJECT_PTR_ARG returnValue);
void MinFunction(void *theEnv, DATA_OBJECT_PTR_ARG returnValue);
void MaxFunction(void *theEnv, DATA_OBJECT_PTR_ARG returnValue);

intBool EnvGetAutoFloatDividend(void *theEnv);
intBool EnvSetAutoFloatDividend(void *theEnv, int value);

#endif
