#ifndef VORTE_DEFAULT_H
#define VORTE_DEFAULT_H

/*
 * Slot defaults: parsing the default and default-dynamic attributes, and
 * the value derived from a slot's constraint record when no default was
 * given.
 */

#include "constrnt.h"
#include "evaluatn.h"

/* Parses the values of a default (dynamic FALSE) or default-dynamic
   attribute up to and including its closing parenthesis. A static default
   with evalStatic is evaluated into constants. ?NONE and ?DERIVE are
   reported through the two flags and give no list; *error tells a failed
   parse apart from them. */
struct expr *ParseDefault(void *theEnv, const char *readSource, int multifield, int dynamic,
                          int evalStatic, int *noneSpecified, int *deriveSpecified,
                          int *error);
/* A multifield value goes on the ephemeral list when garbageMultifield is
   TRUE. */
void DeriveDefaultFromConstraints(void *theEnv, struct constraintRecord *constraints,
                                  DATA_OBJECT *theDefault, int multifield,
                                  int garbageMultifield);
void *FindDefaultValue(void *theEnv, int theType, struct constraintRecord *theConstraints,
                       void *standardDefault);

#endif
