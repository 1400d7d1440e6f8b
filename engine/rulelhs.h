#ifndef VORTE_RULELHS_H
#define VORTE_RULELHS_H

/*
 * The parser of a rule's conditional elements: patterns (through the
 * registered pattern parsers), pattern-address bindings, test CEs, the
 * connected CEs and, CE, or, not, exists, forall and logical with their
 * rewrites, and the declare statement with salience and auto-focus.
 */

#include "pattern.h"

/* The reordered condition up to "=>", or none after an error. */
struct lhsParseNode *ParseRuleLHS(void *theEnv, const char *readSource, struct token *theToken,
                                  const char *ruleName);
/* Records the pattern's parser in every node below a pattern CE. */
void PropagatePatternType(struct lhsParseNode *theLHS, struct patternParser *theParser);

#endif
