#ifndef VORTE_INSCOM_H
#define VORTE_INSCOM_H

/*
 * Set-up of the instance side of the object system, and the instance
 * functions and host operations on instances.
 */

#include "envrnmnt.h"
#include "evaluatn.h"

void SetupInstances(void *theEnv);
/* The class of an instance; none for a deleted one. */
void *EnvGetInstanceClass(void *theEnv, void *theInstance);
/* The number of instances in the environment, of every class and module. */
unsigned GetGlobalNumberOfInstances(void *theEnv);
/* (class value): the name of the value's class. Also the body of "type",
   which reports under its own name. */
void ClassCommand(void *theEnv, DATA_OBJECT_PTR_ARG result);

#endif
