#ifndef VORTE_FACTRETE_H
#define VORTE_FACTRETE_H

/*
 * Evaluation of the fact network primitives (factgen.h). Each receives the
 * bit-map atom of its expression and a value record; a test primitive's
 * answer is its truth value, which the pattern and join test evaluators use
 * directly. In the pattern network the fact is FactData.PatternFact with
 * its markers FactData.PatternMarkers; at a join the fact of pattern p is
 * the right-hand match's when the join under test has depth p + 1, else
 * bind p of the left-hand match.
 */

#include "evaluatn.h"

intBool FactPNGetVar1(void *theEnv, void *theValue, DATA_OBJECT_PTR theResult);
intBool FactPNGetVar2(void *theEnv, void *theValue, DATA_OBJECT_PTR theResult);
intBool FactPNGetVar3(void *theEnv, void *theValue, DATA_OBJECT_PTR theResult);
intBool FactJNGetVar1(void *theEnv, void *theValue, DATA_OBJECT_PTR theResult);
intBool FactJNGetVar2(void *theEnv, void *theValue, DATA_OBJECT_PTR theResult);
intBool FactJNGetVar3(void *theEnv, void *theValue, DATA_OBJECT_PTR theResult);
intBool FactPNCompVars1(void *theEnv, void *theValue, DATA_OBJECT_PTR theResult);
intBool FactJNCompVars1(void *theEnv, void *theValue, DATA_OBJECT_PTR theResult);
intBool FactJNCompVars2(void *theEnv, void *theValue, DATA_OBJECT_PTR theResult);
intBool FactSlotLength(void *theEnv, void *theValue, DATA_OBJECT_PTR theResult);
intBool FactPNConstant1(void *theEnv, void *theValue, DATA_OBJECT_PTR theResult);
intBool FactPNConstant2(void *theEnv, void *theValue, DATA_OBJECT_PTR theResult);
intBool FactStoreMultifield(void *theEnv, void *theValue, DATA_OBJECT_PTR theResult);

#endif
