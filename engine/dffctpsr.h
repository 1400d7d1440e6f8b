#ifndef VORTE_DFFCTPSR_H
#define VORTE_DFFCTPSR_H

/*
 * The deffacts parser: (deffacts <name> [<comment>] <fact>*).
 */

#include "envrnmnt.h"

/* TRUE after an error. */
int ParseDeffacts(void *theEnv, const char *readSource);

#endif
