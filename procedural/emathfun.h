#ifndef VORTE_EMATHFUN_H
#define VORTE_EMATHFUN_H

/*
 * The extended math group: trigonometric and hyperbolic functions with
 * their inverses, exp, log, log10, sqrt, **, mod, pi, angle conversions
 * and round. Domain errors, overflows and singularities are reported as
 * EMATHFUN errors and give 0.0.
 */

#include "envrnmnt.h"
#include "evaluatn.h"

void ExtendedMathFunctionDefinitions(void *theEnv);

double CosFunction(void *theEnv);
double SinFunction(void *theEnv);
double TanFunction(void *theEnv);
double SecFunction(void *theEnv);
double CscFunction(void *theEnv);
double CotFunction(void *theEnv);
double AcosFunction(void *theEnv);
double AsinFunction(void *theEnv);
double AtanFunction(void *theEnv);
double AsecFunction(void *theEnv);
double AcscFunction(void *theEnv);
double AcotFunction(void *theEnv);
double CoshFunction(void *theEnv);
double SinhFunction(void *theEnv);
double TanhFunction(void *theEnv);
double SechFunction(void *theEnv);
double CschFunction(void *theEnv);
double CothFunction(void *theEnv);
double AcoshFunction(void *theEnv);
double AsinhFunction(void *theEnv);
double AtanhFunction(void *theEnv);
double AsechFunction(void *theEnv);
double AcschFunction(void *theEnv);
double AcothFunction(void *theEnv);
double ExpFunction(void *theEnv);
double LogFunction(void *theEnv);
double Log10Function(void *theEnv);
double SqrtFunction(void *theEnv);
double PowFunction(void *theEnv);
void ModFunction(void *theEnv, DATA_OBJECT_PTR_ARG result);
double PiFunction(void *theEnv);
double DegRadFunction(void *theEnv);
double RadDegFunction(void *theEnv);
double DegGradFunction(void *theEnv);
double GradDegFunction(void *theEnv);
int RoundFunction(void *theEnv);

#endif
