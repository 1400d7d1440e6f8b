#ifndef VORTE_MODULPSR_H
#define VORTE_MODULPSR_H

/*
 * The defmodule parser with its import and export specifications, and the
 * checks that keep references through imports unambiguous.
 */

#include "envrnmnt.h"

struct defmodule;

int ParseDefmodule(void *theEnv, const char *readSource);
/* TRUE when defining a construct of that kind and name in the module would
   make a name visible from some module ambiguous. */
int FindImportExportConflict(void *theEnv, const char *constructName, struct defmodule *matchModule,
                             const char *findName);

#endif
