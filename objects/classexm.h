#ifndef VORTE_CLASSEXM_H
#define VORTE_CLASSEXM_H

/*
 * Class examination: the report describe-class, the subclass tree
 * browse-classes, the tests between classes (superclassp, subclassp,
 * class-existp, message-handler-existp), the slot predicates (slot-existp,
 * slot-writablep, slot-initablep, slot-publicp, slot-direct-accessp), the
 * value of a slot's default and the module of a class. Nothing here
 * changes a class: everything reads the class, slot, constraint and
 * handler records and prints or answers.
 *
 * The host operations name a slot by its text and print no error: a name
 * that is not yet a symbol is simply no slot.
 */

#include "envrnmnt.h"
#include "evaluatn.h"

struct slotDescriptor;

/* The reports, printed on the logical name. */
void EnvDescribeClass(void *theEnv, const char *logicalName, void *theDefclass);
void EnvBrowseClasses(void *theEnv, const char *logicalName, void *theDefclass);

/* TRUE when secondClass stands in firstClass's precedence list after
   firstClass itself: EnvSubclassP when firstClass is a proper subclass of
   secondClass, EnvSuperclassP when firstClass is a proper superclass of
   secondClass. */
intBool EnvSubclassP(void *theEnv, void *firstClass, void *secondClass);
intBool EnvSuperclassP(void *theEnv, void *firstClass, void *secondClass);

/* Slot tests; inherited slots count unless said otherwise. EnvSlotExistP
   accepts an inherited slot only with inherit; EnvSlotPublicP only the
   class's own slots. */
intBool EnvSlotExistP(void *theEnv, void *theDefclass, const char *slotName, intBool inherit);
intBool EnvSlotWritableP(void *theEnv, void *theDefclass, const char *slotName);
intBool EnvSlotInitableP(void *theEnv, void *theDefclass, const char *slotName);
intBool EnvSlotPublicP(void *theEnv, void *theDefclass, const char *slotName);
intBool EnvSlotDirectAccessP(void *theEnv, void *theDefclass, const char *slotName);
/* The slot's default: ?NONE, the value of a dynamic default evaluated now,
   or the stored value. FALSE (and the symbol FALSE) when there is no such
   slot, or when a dynamic default failed. */
intBool EnvSlotDefaultValue(void *theEnv, void *theDefclass, const char *slotName,
                            DATA_OBJECT_PTR result);

/* The create-accessor facet as "RW", "R", "W" or "NIL". */
const char *GetCreateAccessorString(struct slotDescriptor *sd);

/* User functions. */
void DescribeClassCommand(void *theEnv);
void BrowseClassesCommand(void *theEnv);
int SuperclassPCommand(void *theEnv);
int SubclassPCommand(void *theEnv);
int ClassExistPCommand(void *theEnv);
int MessageHandlerExistPCommand(void *theEnv);
int SlotExistPCommand(void *theEnv);
int SlotWritablePCommand(void *theEnv);
int SlotInitablePCommand(void *theEnv);
int SlotPublicPCommand(void *theEnv);
int SlotDirectAccessPCommand(void *theEnv);
void SlotDefaultValueCommand(void *theEnv, DATA_OBJECT_PTR_ARG result);
void *GetDefclassModuleCommand(void *theEnv);

#endif
