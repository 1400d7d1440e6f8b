#ifndef VORTE_ANALYSIS_H
#define VORTE_ANALYSIS_H

/*
 * Variable analysis of one disjunct of a rule condition: every variable
 * reference is tied to the node that binds it, a variable used both as a
 * single-field and as a multifield variable is refused, so is a reference
 * before any binding, and constraint records are propagated and intersected
 * so that unmatchable patterns and type errors are found at parse time.
 * Each field's tests are then generated (generate.h).
 */

#include "pattern.h"

/* TRUE when an error was reported. */
intBool VariableAnalysis(void *theEnv, struct lhsParseNode *patternPtr);

#endif
