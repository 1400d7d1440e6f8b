#ifndef VORTE_GENERATE_H
#define VORTE_GENERATE_H

/*
 * Test generation: each field restriction of a pattern becomes a test
 * expression, placed in the pattern network when it needs only the entity
 * being matched and at the join otherwise. A field whose variable was bound
 * in an earlier pattern also adds one value fetch to each of the pattern's
 * left and right hash chains, from which the join's left-memory hash and the
 * alpha memory's hash are computed. The tests and fetches themselves come
 * from the pattern parsers' generator functions.
 */

#include "pattern.h"

/* Sets the field's pattern-network test and the pattern's hash chains, adds
   the field's join tests to the pattern CE's networkTest and answers that
   new join test. */
struct expr *FieldConversion(void *theEnv, struct lhsParseNode *theField,
                             struct lhsParseNode *thePattern);
/* A copy of an expression held as nodes in which every variable is a
   join-network fetch (GetvarReplace) or a pattern-network fetch
   (GetfieldReplace) and every ?*global* a direct defglobal reference. */
struct expr *GetvarReplace(void *theEnv, struct lhsParseNode *nodeList);
struct expr *GetfieldReplace(void *theEnv, struct lhsParseNode *nodeList);
/* A call of "eq" on the two values, or of "neq" when the term is
   negated. */
struct expr *GenEqualityCall(void *theEnv, struct lhsParseNode *theTerm, struct expr *first,
                             struct expr *second);

#endif
