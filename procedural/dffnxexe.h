#ifndef VORTE_DFFNXEXE_H
#define VORTE_DFFNXEXE_H

/*
 * Calling a deffunction: the argument frame, the body run in the
 * deffunction's module, the trace lines of the watch item "deffunctions"
 * and profiling.
 */

#include "dffnxfun.h"
#include "evaluatn.h"
#include "expressn.h"

/* Evaluates the argument expressions, runs the body and leaves its value in
   result (FALSE after an argument error or when execution is halted). The
   arguments are not checked against the parameter count here. */
void CallDeffunction(void *theEnv, DEFFUNCTION *dptr, struct expr *args, DATA_OBJECT *result);

#endif
