#ifndef VORTE_CLASSINF_H
#define VORTE_CLASSINF_H

/*
 * The class and slot information functions: facts about a class or one of
 * its slots given back as values.
 */

#include "envrnmnt.h"
#include "evaluatn.h"

struct defclass;

/* The class argument of the class functions: argument 1 names a class
   visible here, optionally followed by the symbol inherit (which sets
   *inhp); none after an error, with the evaluation error set. */
struct defclass *ClassInfoFnxArgs(void *theEnv, const char *fnx, int *inhp);
/* The subclasses of the class as class addresses (DEFCLASS_PTR fields):
   the direct ones, or with inhp every subclass once, depth first, each
   before its own subclasses. An empty multifield when no traversal id is
   free. */
void ClassSubclassAddresses(void *theEnv, void *theDefclass, DATA_OBJECT *result, int inhp);

#endif
