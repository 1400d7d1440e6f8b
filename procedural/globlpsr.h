#ifndef VORTE_GLOBLPSR_H
#define VORTE_GLOBLPSR_H

/*
 * The defglobal parser, and the resolution of ?*name* references when the
 * code that holds them is parsed.
 */

#include "envrnmnt.h"
#include "expressn.h"

/* TRUE on error; variables defined before the error stay defined. */
int ParseDefglobal(void *theEnv, const char *readSource);
/* Makes a GBL_VARIABLE node a DEFGLOBAL_PTR to the one defglobal visible
   under its name; FALSE after reporting a missing or ambiguous one. */
intBool ReplaceGlobalVariable(void *theEnv, struct expr *ePtr);
void GlobalReferenceErrorMessage(void *theEnv, const char *variableName);

#endif
