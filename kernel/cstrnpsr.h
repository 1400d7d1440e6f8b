#ifndef VORTE_CSTRNPSR_H
#define VORTE_CSTRNPSR_H

/*
 * The parser of the standard constraint attributes of deftemplate and
 * class slots: type, range, cardinality and the nine allowed- attributes.
 * A constraintParseRecord notes which attributes a slot already gave.
 */

#include "constrnt.h"

struct constraintParseRecord
  {
   unsigned int type : 1;
   unsigned int range : 1;
   unsigned int allowedSymbols : 1;
   unsigned int allowedStrings : 1;
   unsigned int allowedLexemes : 1;
   unsigned int allowedFloats : 1;
   unsigned int allowedIntegers : 1;
   unsigned int allowedNumbers : 1;
   unsigned int allowedValues : 1;
   unsigned int allowedClasses : 1;
   unsigned int allowedInstanceNames : 1;
   unsigned int cardinality : 1;
  };

typedef struct constraintParseRecord CONSTRAINT_PARSE_RECORD;

intBool StandardConstraint(const char *constraintName);
/* Called after "(" and the attribute name were read; reads up to and
   including the closing parenthesis. */
intBool ParseStandardConstraint(void *theEnv, const char *readSource, const char *constraintName,
                                struct constraintRecord *constraints,
                                struct constraintParseRecord *parsedConstraints,
                                int multipleValuesAllowed);
intBool CheckConstraintParseConflicts(void *theEnv, struct constraintRecord *constraints);
void OverlayConstraint(void *theEnv, struct constraintParseRecord *pc,
                       struct constraintRecord *cdst, struct constraintRecord *csrc);
void InitializeConstraintParseRecord(struct constraintParseRecord *parsedConstraints);
void OverlayConstraintParseRecord(struct constraintParseRecord *dst,
                                  struct constraintParseRecord *src);

#endif
