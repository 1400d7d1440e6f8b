#ifndef VORTE_RULELHS_H
#define VORTE_RULELHS_H

/*
 * The parser of a rule's conditional elements: patterns (through the
 * registered pattern parsers), pattern-address bindings, test CEs, the
 * connected CEs and, CE, or, not, exists, forall and logical with their
 * rewrites, and the declare statement with salience and auto-focus.
 */

#include "pattern.h"

/* Connected CEs nest at most this deep in one rule; a deeper one is
   refused with [RULELHS4] before the parser, which recurses once per
   level, can exhaust the native stack. Only groups that merge into the
   group around them (an and in an and, an or in an or) could nest deeper
   and still make a rule: every not, exists and forall takes a join. */
#define MAXIMUM_CE_NESTING 1000

/* The reordered condition up to "=>", or none after an error. */
struct lhsParseNode *ParseRuleLHS(void *theEnv, const char *readSource, struct token *theToken,
                                  const char *ruleName);
/* Records the pattern's parser in every node below a pattern CE. */
void PropagatePatternType(struct lhsParseNode *theLHS, struct patternParser *theParser);

#endif
