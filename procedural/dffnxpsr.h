#ifndef VORTE_DFFNXPSR_H
#define VORTE_DFFNXPSR_H

/*
 * The deffunction parser: the name check, the forward declaration that lets
 * a body call its own deffunction (and a saved file call deffunctions before
 * their bodies appear), and the installation of a parsed definition.
 */

#include "envrnmnt.h"

/* The construct kind's parse operation: TRUE after an error. */
int ParseDeffunction(void *theEnv, const char *readSource);

#endif
