#ifndef VORTE_TMPLTPSR_H
#define VORTE_TMPLTPSR_H

/*
 * The deftemplate parser: (deftemplate <name> [<comment>] <slot>*) with its
 * slot declarations and attributes, and the installation of a new
 * deftemplate into its module.
 */

#include "envrnmnt.h"

struct deftemplate;

/* TRUE after an error. */
int ParseDeftemplate(void *theEnv, const char *readSource);
/* Adds the deftemplate to the end of the current module's list and takes
   the counts it holds: its name, its slot names, the hashed default
   expressions and the shared constraint records, which replace the parsed
   ones. */
void InstallDeftemplate(void *theEnv, struct deftemplate *theDeftemplate);

#endif
