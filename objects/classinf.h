#ifndef VORTE_CLASSINF_H
#define VORTE_CLASSINF_H

/*
 * The class and slot information functions: facts about a class or one of
 * its slots given back as values, mostly multifields of symbols: whether a
 * class is abstract or reactive, its slots, superclasses, subclasses and
 * message handlers, and a slot's facets, sources, types, allowed values
 * and classes, numeric range and cardinality. Nothing is changed.
 *
 * The slot operations fill the result with an empty multifield and set
 * the evaluation error when the class has no slot of that name (error
 * INSFUN 3 when the name is a symbol).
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

/* Host operations on classes. */
intBool EnvClassAbstractP(void *theEnv, void *theDefclass);
intBool EnvClassReactiveP(void *theEnv, void *theDefclass);
void EnvClassSlots(void *theEnv, void *theDefclass, DATA_OBJECT *result, int inhp);
void EnvClassSuperclasses(void *theEnv, void *theDefclass, DATA_OBJECT *result, int inhp);
/* As ClassSubclassAddresses, with the class names. */
void EnvClassSubclasses(void *theEnv, void *theDefclass, DATA_OBJECT *result, int inhp);
/* Triples of class name, handler name and type word: of the class (of
   every class of the current module for none, inhp then ignored), with
   inhp of its whole precedence list, most general class first. */
void EnvGetDefmessageHandlerList(void *theEnv, void *theDefclass, DATA_OBJECT *result, int inhp);

/* Host operations on slots. */
void EnvSlotFacets(void *theEnv, void *theDefclass, const char *slotName, DATA_OBJECT *result);
void EnvSlotSources(void *theEnv, void *theDefclass, const char *slotName, DATA_OBJECT *result);
void EnvSlotTypes(void *theEnv, void *theDefclass, const char *slotName, DATA_OBJECT *result);
void EnvSlotAllowedValues(void *theEnv, void *theDefclass, const char *slotName,
                          DATA_OBJECT *result);
void EnvSlotAllowedClasses(void *theEnv, void *theDefclass, const char *slotName,
                           DATA_OBJECT *result);
void EnvSlotRange(void *theEnv, void *theDefclass, const char *slotName, DATA_OBJECT *result);
void EnvSlotCardinality(void *theEnv, void *theDefclass, const char *slotName,
                        DATA_OBJECT *result);

/* User functions. */
int ClassAbstractPCommand(void *theEnv);
int ClassReactivePCommand(void *theEnv);
void ClassSlotsCommand(void *theEnv, DATA_OBJECT_PTR_ARG result);
void ClassSuperclassesCommand(void *theEnv, DATA_OBJECT_PTR_ARG result);
void ClassSubclassesCommand(void *theEnv, DATA_OBJECT_PTR_ARG result);
void GetDefmessageHandlersListCmd(void *theEnv, DATA_OBJECT_PTR_ARG result);
void SlotFacetsCommand(void *theEnv, DATA_OBJECT_PTR_ARG result);
void SlotSourcesCommand(void *theEnv, DATA_OBJECT_PTR_ARG result);
void SlotTypesCommand(void *theEnv, DATA_OBJECT_PTR_ARG result);
void SlotAllowedValuesCommand(void *theEnv, DATA_OBJECT_PTR_ARG result);
void SlotAllowedClassesCommand(void *theEnv, DATA_OBJECT_PTR_ARG result);
void SlotRangeCommand(void *theEnv, DATA_OBJECT_PTR_ARG result);
void SlotCardinalityCommand(void *theEnv, DATA_OBJECT_PTR_ARG result);

#endif
