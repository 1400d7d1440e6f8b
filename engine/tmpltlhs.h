#ifndef VORTE_TMPLTLHS_H
#define VORTE_TMPLTLHS_H

/*
 * Parsing the slot restrictions of a pattern whose relation is an explicit
 * deftemplate: slots in any order, each named at most once; slots that are
 * not named are not tested.
 */

#include "envrnmnt.h"

struct deftemplate;
struct lhsParseNode;

/* The pattern's parse nodes, or none after an error. */
struct lhsParseNode *DeftemplateLHSParse(void *theEnv, const char *readSource,
                                         struct deftemplate *theDeftemplate);

#endif
