#ifndef VORTE_INSPSR_H
#define VORTE_INSPSR_H

/*
 * Parsing of the calls that create or change instances, at the time the
 * surrounding expression or construct is parsed. A call's arguments are
 * its fixed arguments (for make-instance the name, or a call of gensym*
 * when none was written, and the class; for the initialise and modify
 * forms the instance; for the duplicate forms the instance and the new
 * name) followed by the slot overrides: a flat chain of pairs, each a
 * slot-name expression and a marker node (the constant symbol TRUE) whose
 * argument list holds the override's value expressions.
 *
 * A constant class name is resolved to a class reference when the call is
 * parsed, so an unknown or abstract class is refused then.
 */

#include "envrnmnt.h"

struct expr;

/* The function parser of the make, initialise, modify and duplicate
   functions; also reads each instance definition of a definstances (a top
   node of type UNKNOWN_VALUE holding the function). None after an error,
   with top freed and the evaluation error set. */
struct expr *ParseInitializeInstance(void *theEnv, struct expr *top, const char *readSource);
/* Parses overrides while the current token is "("; sets *error on a
   failure. */
struct expr *ParseSlotOverrides(void *theEnv, const char *readSource, int *error);
/* The constant-only form of a make-instance call, as instance files and
   EnvMakeInstance write it. */
struct expr *ParseSimpleInstance(void *theEnv, struct expr *top, const char *readSource);
/* Turns a constant class name into a class reference; FALSE after an error
   for an unknown or abstract class. Other expressions are left alone. */
intBool ReplaceClassNameWithReference(void *theEnv, struct expr *theExp);

#endif
