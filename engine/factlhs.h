#ifndef VORTE_FACTLHS_H
#define VORTE_FACTLHS_H

/*
 * Parsing fact patterns on a rule's left-hand side: the "facts" pattern
 * parser claims every pattern that no other kind does, parses an ordered
 * pattern as one multifield slot and hands a template pattern to the
 * template's slot parser; and it makes the initial-fact pattern of rules
 * that need a first pattern.
 */

#include "scanner.h"
#include "symbol.h"

struct lhsParseNode;

int FactPatternParserFind(struct symbolHashNode *theRelation);
/* The parse nodes of one fact pattern, or none after an error. */
struct lhsParseNode *FactPatternParse(void *theEnv, const char *readSource,
                                      struct token *theToken, int recognized);
struct lhsParseNode *SequenceRestrictionParse(void *theEnv, const char *readSource,
                                              struct token *theToken);
struct lhsParseNode *CreateInitialFactPattern(void *theEnv);
/* The node that stands for a pattern's relation: a single-field wildcard
   whose one alternative is the relation symbol. */
struct lhsParseNode *FactRelationNode(void *theEnv, void *relationName, short index);

#endif
