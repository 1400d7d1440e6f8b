#ifndef VORTE_REORDER_H
#define VORTE_REORDER_H

/*
 * Reordering of a parsed rule condition: nested and, or and not CEs become
 * an or of disjuncts, each a flat list of pattern CEs (possibly negated) and
 * test CEs in which the nesting of not groups survives only as nand depths.
 * Initial patterns are put where a negated or test CE would otherwise have
 * no positive pattern before it; the CEs of each disjunct are numbered and
 * their patterns indexed.
 */

#include "pattern.h"

/* The reordered top node: an OR_CE whose CEs are the disjuncts, or one
   disjunct (an AND_CE). Takes over the CE list. None, with *errorFlag set
   and the nodes freed, when an initial pattern could not be made. */
struct lhsParseNode *ReorderPatterns(void *theEnv, struct lhsParseNode *theLHS, int *errorFlag);
/* A PATTERN_CE that the user did not write, holding the given kind's
   initial pattern; none after a system error. */
struct lhsParseNode *CreateInitialPattern(void *theEnv, struct patternParser *theParser);
void IncrementNandDepth(void *theEnv, struct lhsParseNode *theLHS, int lastCE);
struct lhsParseNode *AssignPatternIndices(struct lhsParseNode *theLHS, short startIndex);
/* FALSE after a system error that leaves a disjunct without its initial
   pattern. */
intBool AddInitialPatterns(void *theEnv, struct lhsParseNode *theLHS);

#endif
