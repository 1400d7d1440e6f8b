/*
 * Declares the tests that compare values, data objects and expressions with a constraint record,
 * and the codes that tell which test failed. ConstraintCheckValue judges one value, and the data
 * object and expression checks apply it to element after element until one fails. The intBool
 * tests answer TRUE when the value passes, and a missing record restricts nothing for them. A code
 * other than NO_VIOLATION can be handed to ConstraintViolationErrorMessage, which puts it into
 * words.
 */
#ifndef VORTE_CSTRNCHK_H
#define VORTE_CSTRNCHK_H

/*
 * Checking values and expressions against constraint records, and the
 * violation message [CSTRNCHK1] through which every such check reports.
 */

#include "constrnt.h"
#include "evaluatn.h"

/* Violation codes of the checking operations. */
#define NO_VIOLATION                    0
#define TYPE_VIOLATION                  1
#define RANGE_VIOLATION                 2
#define ALLOWED_VALUES_VIOLATION        3
#define FUNCTION_RETURN_TYPE_VIOLATION  4
/* Comes from the checks of a data object or an expression chain, since ConstraintCheckValue does
   not count fields. */
#define CARDINALITY_VIOLATION           5
#define ALLOWED_CLASSES_VIOLATION       6

struct symbolHashNode;

int ConstraintCheckDataObject(void *theEnv, DATA_OBJECT *theData,
                              struct constraintRecord *theConstraints);
int ConstraintCheckValue(void *theEnv, int theType, void *theValue,
                         struct constraintRecord *theConstraints);
int ConstraintCheckExpressionChain(void *theEnv, struct expr *theExpression,
                                   struct constraintRecord *theConstraints);
int ConstraintCheckExpression(void *theEnv, struct expr *theExpression,
                              struct constraintRecord *theConstraints);
/* TRUE is the bad answer here: the flags of the record allow nothing. A missing record gives
   FALSE. */
intBool UnmatchableConstraint(struct constraintRecord *theConstraint);
intBool CheckCardinalityConstraint(void *theEnv, long number,
                                   struct constraintRecord *theConstraints);
/* A max of -1 stands for an unknown upper end. */
intBool CheckRangeAgainstCardinalityConstraint(void *theEnv, int min, int max,
                                               struct constraintRecord *theConstraints);
intBool CheckAllowedValuesConstraint(int theType, void *theValue,
                                     struct constraintRecord *theConstraints);
intBool CheckAllowedClassesConstraint(void *theEnv, int theType, void *theValue,
                                      struct constraintRecord *theConstraints);
intBool CheckFunctionReturnType(int functionReturnType, struct constraintRecord *theConstraints);
/* Prints the explanation of a violation on "werror"; with printPrelude the
   identifier [CSTRNCHK1] and theWhat come first. Sets no flag. */
void ConstraintViolationErrorMessage(void *theEnv, const char *theWhat, const char *thePlace,
                                     int command, int thePattern,
                                     struct symbolHashNode *theSlot, int theField,
                                     int violationType,
                                     struct constraintRecord *theConstraint,
                                     int printPrelude);

#endif
