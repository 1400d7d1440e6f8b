#ifndef VORTE_RULECSTR_H
#define VORTE_RULECSTR_H

/*
 * Constraint reasoning over rule conditions and actions: the constraints
 * that calls put on their variables, the connected constraints of a field
 * and the cardinality of a multifield slot, and the check of the actions'
 * variables against the argument restrictions of the functions they are
 * passed to.
 */

#include "pattern.h"

/* TRUE when an error was reported. */
intBool ProcessConnectedConstraints(void *theEnv, struct lhsParseNode *theNode,
                                    struct lhsParseNode *multifieldHeader,
                                    struct lhsParseNode *patternHead);
intBool CheckRHSForConstraintErrors(void *theEnv, struct expr *expressionList,
                                    struct lhsParseNode *theLHS);
/* One node per distinct single-field variable of an expression held as
   nodes, with the constraints the calls put on it (merged by name). */
struct lhsParseNode *GetExpressionVarConstraints(void *theEnv, struct lhsParseNode *theExpression);
/* The constraints that the ":" and "=" calls of a field put on its
   single-field variables. */
struct lhsParseNode *DeriveVariableConstraints(void *theEnv, struct lhsParseNode *theNode);
/* Parts of the messages about rule conditions, on "werror": a call held as
   nodes without the arguments that follow it, and where a field is ("CE
   #n", then " slot name" or " field #n"). */
void PrintCallAlone(void *theEnv, struct lhsParseNode *theExpression);
void PrintFieldLocation(void *theEnv, int whichCE, struct symbolHashNode *slotName, int theField);
/* [RULECSTR2]: a variable's earlier bindings violate an argument
   restriction of a call in the condition. */
void ConstraintReferenceErrorMessage(void *theEnv, struct symbolHashNode *theVariable,
                                     struct lhsParseNode *theExpression, int whichArgument,
                                     int whichCE, struct symbolHashNode *slotName, int theField);

#endif
