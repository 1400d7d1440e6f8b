#ifndef VORTE_INSCOM_H
#define VORTE_INSCOM_H

/*
 * Set-up of the instance side of the object system (the instance record,
 * the instance-address type, the instance functions and the cleanup and
 * reset hooks), the user functions that list, print, look up, test,
 * convert and delete instances, the bodies of the "delete", "create" and
 * "print" system handlers, and the host operations on instances.
 *
 * Host operations that create, delete or change instances collect garbage
 * afterwards when no evaluation is under way, so that a host program that
 * calls them directly does not accumulate garbage.
 */

#include "envrnmnt.h"
#include "evaluatn.h"

void SetupInstances(void *theEnv);

/* User functions. */
int DeleteInstanceCommand(void *theEnv);
int CreateInstanceHandler(void *theEnv);
int UnmakeInstanceCommand(void *theEnv);
void InstancesCommand(void *theEnv);
void PPInstanceCommand(void *theEnv);
void SymbolToInstanceName(void *theEnv, DATA_OBJECT_PTR_ARG result);
void *InstanceNameToSymbol(void *theEnv);
void InstanceAddressCommand(void *theEnv, DATA_OBJECT_PTR_ARG result);
int InstanceAddressPCommand(void *theEnv);
int InstanceNamePCommand(void *theEnv);
void InstanceNameCommand(void *theEnv, DATA_OBJECT_PTR_ARG result);
int InstancePCommand(void *theEnv);
int InstanceExistPCommand(void *theEnv);
/* (class value): the name of the value's class. Also the body of "type",
   which reports under its own name. */
void ClassCommand(void *theEnv, DATA_OBJECT_PTR_ARG result);

/* Host operations. */

/* Parses and evaluates one make-instance call written as text, e.g.
   "(a of A (x 1))"; the new instance, none on failure. */
void *EnvMakeInstance(void *theEnv, const char *mkstr);
/* An instance of the class under that name with no overrides and no "init"
   message. */
void *EnvCreateRawInstance(void *theEnv, void *cls, const char *instanceName);
/* The instance of that name in the module (the current one when none);
   none when the name is no existing symbol. */
void *EnvFindInstance(void *theEnv, void *theModule, const char *iname, unsigned searchImports);
/* FALSE for the address of a deleted instance. */
int EnvValidInstanceAddress(void *theEnv, void *iptr);
/* Deletes without a message; none deletes every instance. */
intBool EnvDeleteInstance(void *theEnv, void *iptr);
/* Deletes by the "delete" message; none deletes every instance. Also the
   delete operation of instance addresses. */
intBool EnvUnmakeInstance(void *theEnv, void *iptr);
void EnvDirectGetSlot(void *theEnv, void *ins, const char *sname, DATA_OBJECT *result);
int EnvDirectPutSlot(void *theEnv, void *ins, const char *sname, DATA_OBJECT *val);
/* The name of an instance; none for a deleted one. */
const char *EnvGetInstanceName(void *theEnv, void *iptr);
/* The class of an instance; none for a deleted one. */
void *EnvGetInstanceClass(void *theEnv, void *theInstance);
/* The number of instances in the environment, of every class and module. */
unsigned GetGlobalNumberOfInstances(void *theEnv);
/* Iteration in creation order: none gives the first; a deleted instance
   gives none. */
void *EnvGetNextInstance(void *theEnv, void *iptr);
void *GetNextInstanceInScope(void *theEnv, void *iptr);
void *EnvGetNextInstanceInClass(void *theEnv, void *cptr, void *iptr);
/* Iteration over a class and its subclasses, each class once: with none
   the iteration starts, filling iterationInfo with the subclasses; *cptr
   follows the class of the instance returned. None at the end or for a
   deleted instance. */
void *EnvGetNextInstanceInClassAndSubclasses(void *theEnv, void **cptr, void *iptr,
                                            DATA_OBJECT *iterationInfo);
/* Writes the print form of an instance into buf, a buffer of buflen bytes:
   at most buflen - 1 characters and a terminating NUL. */
void EnvGetInstancePPForm(void *theEnv, char *buf, unsigned buflen, void *iptr);
/* Lists the instances of a module (every module when none), of a class
   (every class when none), with the subclasses when inheritFlag is set. */
void EnvInstances(void *theEnv, const char *logicalName, void *theVModule,
                  const char *className, intBool inheritFlag);

#endif
