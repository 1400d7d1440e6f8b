#ifndef VORTE_GENRCCOM_H
#define VORTE_GENRCCOM_H

/*
 * The generic-function construct kinds "defgeneric" and "defmethod": their
 * registration with the kernel (construct kinds, module item, call type,
 * hooks, functions and watch items), the lookups of generics by name, the
 * host operations, the commands that list, print, inspect, watch and
 * delete generics and methods, and what save writes.
 */

#include <cstddef>

#include "evaluatn.h"
#include "expressn.h"
#include "genrcfun.h"

struct defmodule;

void SetupGenericFunctions(void *theEnv);

/* Lookups. EnvFindDefgeneric: the generic of the name in the current
   module, or in the module a qualified name gives. LookupDefgenericInScope:
   the generic visible from the current module (an ambiguous name is
   reported and gives none). LookupDefgenericByMdlOrScope: the same, or a
   qualified name in its module. */
void *EnvFindDefgeneric(void *theEnv, const char *name);
DEFGENERIC *LookupDefgenericInScope(void *theEnv, const char *name);
DEFGENERIC *LookupDefgenericByMdlOrScope(void *theEnv, const char *name);
/* The next generic of the current module, the first for none. */
void *EnvGetNextDefgeneric(void *theEnv, void *ptr);
/* Index 0 gives the index of the first method in precedence order, any
   other the index of the method after it; 0 after the last. */
unsigned EnvGetNextDefmethod(void *theEnv, void *ptr, unsigned theIndex);
DEFMETHOD *GetDefmethodPointer(void *ptr, unsigned theIndex);

/* Deletion. EnvUndefgeneric with none deletes every generic of the current
   module that nothing uses (and every explicit method); EnvUndefmethod
   with no generic and index 0 deletes the explicit methods of every
   generic of the current module. */
intBool EnvIsDefgenericDeletable(void *theEnv, void *ptr);
intBool EnvIsDefmethodDeletable(void *theEnv, void *ptr, unsigned theIndex);
int EnvUndefgeneric(void *theEnv, void *vptr);
intBool EnvUndefmethod(void *theEnv, void *vptr, unsigned mi);

/* Inspection. */
void EnvGetDefmethodDescription(void *theEnv, char *buffer, size_t bufferSize, void *ptr,
                                unsigned theIndex);
char *EnvGetDefmethodPPForm(void *theEnv, void *ptr, unsigned theIndex);
unsigned EnvGetDefgenericWatch(void *theEnv, void *theGeneric);
void EnvSetDefgenericWatch(void *theEnv, unsigned newState, void *theGeneric);
unsigned EnvGetDefmethodWatch(void *theEnv, void *theGeneric, unsigned theIndex);
void EnvSetDefmethodWatch(void *theEnv, unsigned newState, void *theGeneric, unsigned theIndex);

/* Listing. A module of none means every module; a generic of none means
   every generic of the current module. */
void EnvListDefgenerics(void *theEnv, const char *logicalName, struct defmodule *theModule);
void EnvGetDefgenericList(void *theEnv, DATA_OBJECT_PTR returnValue, struct defmodule *theModule);
void EnvListDefmethods(void *theEnv, const char *logicalName, void *vptr);
void EnvGetDefmethodList(void *theEnv, void *vgfunc, DATA_OBJECT_PTR returnValue);
void EnvGetMethodRestrictions(void *theEnv, void *vgfunc, unsigned mi, DATA_OBJECT_PTR result);

/* User functions. */
void UndefgenericCommand(void *theEnv);
void UndefmethodCommand(void *theEnv);
void PPDefgenericCommand(void *theEnv);
void ListDefgenericsCommand(void *theEnv);
void PPDefmethodCommand(void *theEnv);
void ListDefmethodsCommand(void *theEnv);
void PreviewGeneric(void *theEnv);
void GetDefgenericListFunction(void *theEnv, DATA_OBJECT_PTR returnValue);
void GetDefmethodListCommand(void *theEnv, DATA_OBJECT_PTR returnValue);
void GetMethodRestrictionsCommand(void *theEnv, DATA_OBJECT_PTR result);
void *GetDefgenericModuleCommand(void *theEnv);

#endif
