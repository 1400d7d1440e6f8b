#ifndef VORTE_CSTRNCMP_H
#define VORTE_CSTRNCMP_H

/*
 * The constraint records in generated C (files <base>4_<n>.c), written only
 * while dynamic constraint checking is on.
 */

#include <cstdio>

#include "envrnmnt.h"

struct constraintRecord;

intBool ConstraintsToCode(void *theEnv, const char *fileName, int fileID, FILE *headerFP,
                          int imageID, int maxIndices);
/* &C<image>_<array>[<element>], or NULL for none or while dynamic
   constraint checking is off. */
void PrintConstraintReference(void *theEnv, FILE *fp, struct constraintRecord *cPtr, int imageID,
                              int maxIndices);

#endif
