#ifndef VORTE_EXPRNOPS_H
#define VORTE_EXPRNOPS_H

/*
 * Operations on linked expression trees: a node's arguments hang from its
 * argList, chained through nextArg. Nodes come one by one from the expr
 * pool (GenConstant, CopyExpression), and a tree built from them goes back
 * through ReturnExpression; ListToPacked lays a tree out in one block
 * instead (the packed form in which constructs keep their expressions, see
 * PackExpression). Also: measuring, comparing and printing trees, and
 * joining two conditions into one and-call.
 */

#include "expressn.h"

struct expr *GenConstant(void *theEnv, unsigned short type, void *value);
struct expr *CopyExpression(void *theEnv, struct expr *original);
long ListToPacked(struct expr *original, struct expr *destination, long count);
long ExpressionSize(struct expr *testPtr);
int CountArguments(struct expr *testPtr);
struct expr *AppendExpressions(struct expr *expr1, struct expr *expr2);
intBool IdenticalExpression(struct expr *firstList, struct expr *secondList);
intBool ConstantExpression(struct expr *testPtr);
intBool ConstantType(int theType);
intBool ExpressionContainsVariables(struct expr *theExpression, int globalsAreVariables);
void PrintExpression(void *theEnv, const char *fileid, struct expr *theExpression);
struct expr *CombineExpressions(void *theEnv, struct expr *expr1, struct expr *expr2);
intBool CheckArgumentAgainstRestriction(void *theEnv, struct expr *theExpression, int theRestriction);

#endif
