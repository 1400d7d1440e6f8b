#ifndef VORTE_GENRCEXE_H
#define VORTE_GENRCEXE_H

/*
 * Calling a generic function: the argument frame, the search for the most
 * specific applicable method, running it (a system method calls its
 * system function with the arguments), passing control on to the next
 * applicable method (call-next-method, override-next-method) or to a
 * chosen one (call-specific-method), and the trace lines of the watch
 * items "generic-functions" and "methods".
 *
 * The executing generic and method nest like a stack through the copies
 * each dispatch saves; both are none at top level. A call's arguments
 * are evaluated in the caller's context: the callee becomes the executing
 * generic only once its frame is in place. While the methods are tested,
 * no method counts as executing, so that a query cannot pass control on.
 */

#include "evaluatn.h"
#include "expressn.h"
#include "genrcfun.h"

/* Runs a call: with a specific method, that method (when applicable);
   otherwise the first applicable method after previous (from the first
   when none). The result is FALSE after an error. */
void GenericDispatch(void *theEnv, DEFGENERIC *gfunc, DEFMETHOD *previous, DEFMETHOD *specific,
                     struct expr *params, DATA_OBJECT *result);
/* Tests the arguments of the current procedure frame against the method. */
intBool IsMethodApplicable(void *theEnv, DEFMETHOD *meth);
/* The first applicable method after the given one (from the first for
   none), with its busy count raised; none when no method applies. */
DEFMETHOD *FindApplicableMethod(void *theEnv, DEFGENERIC *gfunc, DEFMETHOD *after);

/* The tail of the unbound-variable and halt messages for method bodies. */
void UnboundMethodErr(void *theEnv);

/* User functions. */
void CallNextMethod(void *theEnv, DATA_OBJECT_PTR result);
void CallSpecificMethod(void *theEnv, DATA_OBJECT_PTR result);
void OverrideNextMethod(void *theEnv, DATA_OBJECT_PTR result);
int NextMethodP(void *theEnv);
void GetGenericCurrentArgument(void *theEnv, DATA_OBJECT_PTR result);

#endif
