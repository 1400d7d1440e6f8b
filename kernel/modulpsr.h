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
/* TRUE when, with a construct of that kind and name defined in the module,
   some module would see it and a construct of the other kind of that name. */
int FindVisibleKindConflict(void *theEnv, const char *constructName, struct defmodule *matchModule,
                            const char *otherKind, const char *findName);

#endif
