/*
 * Declares predicates that share one shape: each takes just the environment pointer and returns an
 * intBool, so operands are not C++ parameters and a direct caller has no argument through which to
 * pass them.
 */
#ifndef VORTE_PRDCTFUN_H
#define VORTE_PRDCTFUN_H

/*
 * Predicate functions: the logical connectives, identity and numeric
 * comparison, the type predicates, oddp and evenp.
 */

#include "envrnmnt.h"

/* Returns nothing, so a caller gets no status from it to test. */
void PredicateFunctionDefinitions(void *theEnv);
/* Neither operand count nor operand types appear in this signature, so the compiler cannot check
   them. */
intBool EqFunction(void *theEnv);
intBool NeqFunction(void *theEnv);
intBool StringpFunction(void *theEnv);
intBool SymbolpFunction(void *theEnv);
intBool LexemepFunction(void *theEnv);
intBool NumberpFunction(void *theEnv);
intBool FloatpFunction(void *theEnv);
intBool IntegerpFunction(void *theEnv);
intBool MultifieldpFunction(void *theEnv);
intBool PointerpFunction(void *theEnv);
intBool NotFunction(void *theEnv);
intBool AndFunction(void *theEnv);
intBool OrFunction(void *theEnv);
intBool LessThanOrEqualFunction(void *theEnv);
intBool GreaterThanOrEqualFunction(void *theEnv);
intBool LessThanFunction(void *theEnv);
intBool GreaterThanFunction(void *theEnv);
intBool NumericEqualFunction(void *theEnv);
intBool NumericNotEqualFunction(void *theEnv);
intBool OddpFunction(void *theEnv);
intBool EvenpFunction(void *theEnv);

#endif
