#ifndef VORTE_MODULCMP_H
#define VORTE_MODULCMP_H

/*
 * The "defmodule" code generator: the array of every module's item
 * pointers (one per module item), the modules and their port items.
 */

#include <cstdio>

#include "envrnmnt.h"

struct defmodule;

void DefmoduleCompilerSetup(void *theEnv);
/* &<module prefix><image>_<array>[<element>] or NULL. */
void PrintDefmoduleReference(void *theEnv, FILE *theFile, struct defmodule *theModule);

#endif
