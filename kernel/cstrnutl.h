#ifndef VORTE_CSTRNUTL_H
#define VORTE_CSTRNUTL_H

/*
 * Constraint record utilities: fresh records and copies, the flag helpers,
 * comparison of numbers with the infinity symbols, and the records that
 * describe an expression, a function's return type or an argument
 * restriction letter.
 */

#include "constrnt.h"

/* Results of CompareNumbers. */
#define LESS_THAN     0
#define GREATER_THAN  1
#define EQUAL         2
#define NOT_COMPARABLE (-1)

/* The nine type flags symbolsAllowed to voidAllowed as bits; the value
   restrictions of symbols, strings, floats, integers and instance names use
   the bits of their types. */
#define SYMBOL_FLAG            0x001u
#define STRING_FLAG            0x002u
#define FLOAT_FLAG             0x004u
#define INTEGER_FLAG           0x008u
#define INSTANCE_NAME_FLAG     0x010u
#define INSTANCE_ADDRESS_FLAG  0x020u
#define EXTERNAL_ADDRESS_FLAG  0x040u
#define FACT_ADDRESS_FLAG      0x080u
#define VOID_FLAG              0x100u
#define ALL_TYPE_FLAGS         0x1FFu
#define VALUE_RESTRICTION_FLAGS \
  (SYMBOL_FLAG | STRING_FLAG | FLOAT_FLAG | INTEGER_FLAG | INSTANCE_NAME_FLAG)

struct FunctionDefinition;

/* The type flags that a type code stands for (LEXEME, NUMBER and INSTANCE
   for their groups); 0 for codes without a type flag. */
unsigned int ConstraintTypeFlags(int theType);
unsigned int GetTypeFlags(struct constraintRecord *theConstraint);
void SetTypeFlags(struct constraintRecord *theConstraint, unsigned int flags);
unsigned int GetValueRestrictionFlags(struct constraintRecord *theConstraint);
void SetValueRestrictionFlags(struct constraintRecord *theConstraint, unsigned int flags);

/* Every type and single fields allowed, one range -oo to +oo, one
   cardinality range 0 to +oo. */
struct constraintRecord *GetConstraintRecord(void *theEnv);
struct constraintRecord *CopyConstraintRecord(void *theEnv, struct constraintRecord *source);
void SetAnyAllowedFlags(struct constraintRecord *theConstraint, int justOne);
void SetAnyRestrictionFlags(struct constraintRecord *theConstraint, int justOne);
/* Allows the type code; TRUE when it was allowed before. */
int SetConstraintType(int theType, struct constraintRecord *theConstraint);
int CompareNumbers(void *theEnv, int type1, void *vptr1, int type2, void *vptr2);
struct constraintRecord *ExpressionToConstraintRecord(void *theEnv, struct expr *theExpression);
struct constraintRecord *FunctionCallToConstraintRecord(void *theEnv, void *theFunction);
struct constraintRecord *ArgumentTypeToConstraintRecord(void *theEnv, int theRestriction);

#endif
