#ifndef VORTE_CSTRNBIN_H
#define VORTE_CSTRNBIN_H

/*
 * The constraint section of binary images: the records of the constraint
 * hash table, numbered in table order, as 28-byte records (a flag word and
 * the image indices of six shared expressions). They are written only
 * while dynamic constraint checking is on.
 */

#include <cstdio>

#include "envrnmnt.h"

struct constraintRecord;

#define BSAVE_CONSTRAINT_SIZE 28

void WriteNeededConstraints(void *theEnv, FILE *fp);
intBool ReadNeededConstraints(void *theEnv);
void ClearBloadedConstraints(void *theEnv);
/* The image index of a slot's record: -1 for none or when the records are
   not being written. */
long ConstraintIndex(void *theEnv, struct constraintRecord *theConstraint);
/* The loaded record of an index read from the image, or none for -1. */
intBool BloadConstraint(void *theEnv, long index, struct constraintRecord **result);

#endif
