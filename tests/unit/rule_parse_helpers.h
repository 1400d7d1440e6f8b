#ifndef VORTE_TEST_RULE_PARSE_HELPERS_H
#define VORTE_TEST_RULE_PARSE_HELPERS_H

/*
 * Helpers for tests of rule conditions: parsing the text of a condition
 * into its reordered parse nodes, and readable forms of the results (the
 * disjuncts with their nand depths, and test expressions with the fact
 * network primitives unpacked).
 */

#include <string>

#include "fixture.h"
#include "pattern.h"

/* The reordered condition of "text", which must end with "=>"; none after
   an error. The nodes belong to the caller (ReturnLHSParseNodes). */
struct lhsParseNode *ParseCondition(void *theEnv, const char *text);

/* The CE list of disjunct i (from 0) of a reordered condition. */
struct lhsParseNode *Disjunct(struct lhsParseNode *theLHS, int i);

/* One word per CE: "~" for a negated pattern, the relation name (or
   "test"), ":", the begin and end nand depths; e.g. "a:1-1 ~b:2-1". */
std::string DescribeCEs(struct lhsParseNode *theCEs);

/* An expression in prefix form; a fact network primitive is its name
   without "FACT_" followed by its unpacked fields in record order, e.g.
   "PN_VAR3(1,0,0,0,0)". */
std::string DescribeExpression(void *theEnv, struct expr *theExpression);

/* The pattern CE at 1-based position n of a CE list. */
struct lhsParseNode *NthPattern(struct lhsParseNode *theCEs, int n);

/* The tests of the fields of a fact pattern CE after its relation, in
   order, the items of a multifield slot in place of the slot, described as
   in DescribeExpression and separated by " ; ". */
std::string DescribeFieldTests(void *theEnv, struct lhsParseNode *thePattern);

#endif
