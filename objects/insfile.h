#ifndef VORTE_INSFILE_H
#define VORTE_INSFILE_H

/*
 * Text and binary instance files: saving, loading and restoring instances.
 */

#include "envrnmnt.h"

void SetupInstanceFileCommands(void *theEnv);

#endif
