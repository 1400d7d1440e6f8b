#ifndef VORTE_MSGPSR_H
#define VORTE_MSGPSR_H

/*
 * The defmessage-handler construct parser, the compilation of the slot
 * references that only handler bodies may use ("?self:" and a slot name
 * reads a slot of the active instance, a bind of it writes the slot), and
 * the get- and put- accessor handlers of slots, made by feeding generated
 * text to the same parser.
 */

#include "envrnmnt.h"
#include "expressn.h"

struct defclass;
struct slotDescriptor;

/* The construct's parse operation; TRUE after an error. */
int ParseDefmessageHandler(void *theEnv, const char *readSource);

/* Makes the accessors that the slot's facets ask for; errors are printed
   like those of any definition. */
void CreateGetAndPutHandlers(void *theEnv, struct slotDescriptor *sd);

/* Hooks of the procedure body parser: 1 compiled a slot reference, 0 not
   one, -1 an error (printed). The class is the handler's. */
int SlotReferenceVar(void *theEnv, struct expr *varexp, void *theClass);
int BindSlotReference(void *theEnv, struct expr *bindExp, void *theClass);
/* TRUE (after error MSGPSR 4) for a parameter name of the form self:x. */
int IsParameterSlotReference(void *theEnv, const char *pname);

/* The slot descriptor the reference names as the class sees it, or NULL
   after an error; a write is checked against the slot's access and, with
   static constraint checking, its value expressions. */
struct slotDescriptor *CheckSlotReference(void *theEnv, struct defclass *theDefclass, int theType,
                                          void *theValue, intBool writeFlag,
                                          struct expr *writeExpression);
/* Turns the node into a compiled reference of the type (HANDLER_GET or
   HANDLER_PUT) to the slot. */
void GenHandlerSlotReference(void *theEnv, struct expr *theExp, unsigned short theType,
                             struct slotDescriptor *sd);

#endif
