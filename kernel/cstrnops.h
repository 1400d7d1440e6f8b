#ifndef VORTE_CSTRNOPS_H
#define VORTE_CSTRNOPS_H

/*
 * Set operations on constraint records. Both operations return a new
 * unshared record and leave their arguments unchanged (either may be a
 * shared record).
 */

#include "constrnt.h"

struct constraintRecord *IntersectConstraints(void *theEnv, struct constraintRecord *c1,
                                              struct constraintRecord *c2);
struct constraintRecord *UnionConstraints(void *theEnv, struct constraintRecord *c1,
                                          struct constraintRecord *c2);
/* Deletes a value from the allowed-values list of an unshared record. */
void RemoveConstantFromConstraint(void *theEnv, int theType, void *theValue,
                                  struct constraintRecord *theConstraint);

#endif
