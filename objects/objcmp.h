#ifndef VORTE_OBJCMP_H
#define VORTE_OBJCMP_H

/*
 * The "objects" code generator of constructs-to-c: class references in
 * generated C source.
 */

#include <cstdio>

#include "envrnmnt.h"

struct defclass;

/* Registers the code generator of classes and handlers. */
void SetupObjectsCompiler(void *theEnv);

/* Writes "&D_<image>_<array>[<index>]" for a class, "NULL" for none. */
void PrintClassReference(void *theEnv, FILE *theFile, struct defclass *theDefclass,
                         int imageID, int maxIndices);

#endif
