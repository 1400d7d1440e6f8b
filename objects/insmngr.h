#ifndef VORTE_INSMNGR_H
#define VORTE_INSMNGR_H

/*
 * The instance manager: every creation of an instance goes through
 * BuildInstance (which replaces an old instance of the same name in the
 * class's module), every initialisation through CoreInitializeInstance
 * (slot overrides, then the "init" message, whose system handler applies
 * the class defaults through init-slots) and every deletion through
 * QuashInstance. Also the user functions make-instance, initialize-instance,
 * their active forms and init-slots, and the full (module-qualified where
 * needed) names of instances.
 *
 * A new instance is not installed while it is built and while it is being
 * initialised: it cannot then be deleted, initialised again or replaced by
 * an instance of its own name.
 */

#include "envrnmnt.h"
#include "evaluatn.h"
#include "symbol.h"

struct instance;
struct defclass;
struct expr;

/* (active-make-instance name of class override*) and (make-instance ...),
   which holds back object pattern matching until the instance is complete.
   The result is the new instance's full name, FALSE on failure. */
void MakeInstanceCommand(void *theEnv, DATA_OBJECT_PTR_ARG result);
void InactiveMakeInstance(void *theEnv, DATA_OBJECT_PTR_ARG result);
/* (active-initialize-instance instance override*) and its delaying form;
   the result is the instance's plain name, FALSE on failure. */
void InitializeInstanceCommand(void *theEnv, DATA_OBJECT_PTR_ARG result);
void InactiveInitializeInstance(void *theEnv, DATA_OBJECT_PTR_ARG result);
/* (init-slots): the body of the "init" system handler; applies the class
   defaults to the slots that no override has set. */
void InitSlotsCommand(void *theEnv, DATA_OBJECT_PTR_ARG result);

/* Runs the active form of a function that creates or changes instances
   with object pattern matching held back, so that rules see the whole
   change at once. */
void CallWithMatchingDelayed(void *theEnv, DATA_OBJECT *result,
                             void (*activeForm)(void *, DATA_OBJECT_PTR_ARG));

/* The arguments of the creation and change functions: the given number of
   leading ones (instance, class or new name), then slot name and value
   marker pairs, as their parser builds them. Gives the first pair; a call
   put together at run time (funcall) with too few arguments or an unpaired
   one is a syntax error (FALSE, evaluation error set). */
intBool SlotOverrideArguments(void *theEnv, unsigned leading, struct expr **overrides);
/* Makes and links in an instance of cls under iname (which may carry the
   class's own module), replacing an instance of that name in that module;
   initMessage tells that an initialisation follows. None after an error. */
struct instance *BuildInstance(void *theEnv, struct symbolHashNode *iname, struct defclass *cls,
                               intBool initMessage);
/* Stores the override chain and sends "init"; TRUE when the class defaults
   were applied without error. */
intBool CoreInitializeInstance(void *theEnv, struct instance *ins, struct expr *ovrexp);
/* Deletes an instance without a message; FALSE when it cannot be deleted
   now (or is deleted already). */
intBool QuashInstance(void *theEnv, struct instance *ins);
/* The reset hook that refuses a reset asked for while a change is being
   matched when an instance of a reactive class exists, which the reset
   could not delete: the same error as deleting it, before any reset hook
   has changed anything (the evaluation error halts the reset). */
void NoInstanceResetWhileMatching(void *theEnv);

/* The symbol "Dummy Instance" for the dummy instance; the plain name of a
   deleted instance or of one whose class belongs to the current module;
   otherwise "module::name". */
struct symbolHashNode *GetFullInstanceName(void *theEnv, struct instance *theInstance);

#endif
