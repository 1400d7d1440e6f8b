#ifndef VORTE_RULEPSR_H
#define VORTE_RULEPSR_H

/*
 * The defrule construct parser: name, comment, declarations, conditions and
 * actions; then each disjunct of the reordered condition is analysed, its
 * actions bound to the pattern variables, its joins built and its rule
 * record made.
 */

#include "pattern.h"

struct defrule;
struct joinNode;

/* TRUE on error. */
int ParseDefrule(void *theEnv, const char *readSource);
/* The actions up to the construct's closing parenthesis, or none after an
   error. */
struct expr *ParseRuleRHS(void *theEnv, const char *readSource);
/* The chain of new disjuncts, or none after an error (*error set). */
struct defrule *ProcessRuleLHS(void *theEnv, struct lhsParseNode *theLHS, struct expr *actions,
                               struct symbolHashNode *ruleName, int *error);
struct defrule *CreateNewDisjunct(void *theEnv, struct symbolHashNode *ruleName, int localVarCnt,
                                  struct expr *theActions, int complexity, int logicalJoin,
                                  struct joinNode *lastJoin);
/* The variable hook of the actions: 1 replaced, 0 not a pattern variable,
   -1 error. */
int ReplaceRHSVariable(void *theEnv, struct expr *list, void *VtheLHS);
/* The last binding of a variable that the actions may read. */
struct lhsParseNode *FindVariable(struct symbolHashNode *name, struct lhsParseNode *theLHS);
int RuleComplexity(void *theEnv, struct lhsParseNode *theLHS);
int ExpressionComplexity(void *theEnv, struct expr *exprPtr);
/* The number of logical patterns, or -1 after an error. */
int LogicalAnalysis(void *theEnv, struct lhsParseNode *patternList);
void AddToDefruleList(struct defrule *rulePtr);

#endif
