#ifndef VORTE_INSMNGR_H
#define VORTE_INSMNGR_H

/*
 * The instance manager: creating, initialising and deleting instances,
 * and the full (module-qualified where needed) names of instances.
 */

#include "envrnmnt.h"
#include "symbol.h"

struct instance;

/* The symbol "Dummy Instance" for the dummy instance; the plain name of a
   deleted instance or of one whose class belongs to the current module;
   otherwise "module::name". */
struct symbolHashNode *GetFullInstanceName(void *theEnv, struct instance *theInstance);

#endif
