#ifndef VORTE_MSGPASS_H
#define VORTE_MSGPASS_H

/*
 * Message dispatch: a message is sent to a receiver value with a name and
 * arguments; the applicable handlers of the receiver's class and of its
 * superclasses are gathered into one list (the core) in the order around,
 * before, primary, after, and run with the declarative combination that
 * call-next-handler, override-next-handler and next-handlerp control.
 *
 * The arguments, receiver first, are the current procedure frame while the
 * handlers run: message argument 0 is self. While a message runs, its
 * receiver, every handler of its core and the classes of those handlers are
 * held busy. Also here: evaluation of compiled ?self:slot references (types
 * HANDLER_GET and HANDLER_PUT) and dynamic-get, dynamic-put, get and put.
 */

#include "envrnmnt.h"
#include "evaluatn.h"
#include "expressn.h"
#include "symbol.h"
#include "msgfun.h"

struct defclass;
struct instance;

/* Host operation: the argument text holds constants separated by blanks. */
void EnvSend(void *theEnv, DATA_OBJECT *idata, const char *msg, const char *args,
             DATA_OBJECT *result);
/* (send receiver message argument*) */
void SendCommand(void *theEnv, DATA_OBJECT_PTR_ARG result);
/* Sends a message to an instance address, with the extra argument
   expressions after self; with a NULL result a scratch value takes the
   answer. */
void DirectMessage(void *theEnv, struct symbolHashNode *msg, struct instance *ins,
                   DATA_OBJECT *resultbuf, struct expr *remargs);
/* The dispatcher; the first argument expression is the receiver. */
void PerformMessage(void *theEnv, DATA_OBJECT *result, struct expr *args,
                    struct symbolHashNode *mname);

/* The core of a message to the class, or NULL after error MSGFUN 1 when no
   primary handler applies. Each link holds its handler and the handler's
   class busy until DestroyHandlerLinks releases the core. */
HANDLER_LINK *FindApplicableHandlers(void *theEnv, struct defclass *cls,
                                     struct symbolHashNode *mname);
HANDLER_LINK *FindPreviewApplicableHandlers(void *theEnv, struct defclass *cls,
                                            struct symbolHashNode *mname);
void DestroyHandlerLinks(void *theEnv, HANDLER_LINK *mhead);

/* call-next-handler, override-next-handler and next-handlerp. */
void CallNextHandler(void *theEnv, DATA_OBJECT_PTR_ARG result);
int NextHandlerAvailable(void *theEnv);

/* The value of message argument n of the current frame (0 is self). */
DATA_OBJECT *GetNthMessageArgument(void *theEnv, int n);

/* The evaluation and print operations of the HANDLER_GET and HANDLER_PUT
   types; the value is the bit-map atom of a handler slot reference and a
   write's value expressions are the node's arguments. */
intBool HandlerSlotGetFunction(void *theEnv, void *theValue, DATA_OBJECT *theResult);
intBool HandlerSlotPutFunction(void *theEnv, void *theValue, DATA_OBJECT *theResult);
void PrintHandlerSlotGetFunction(void *theEnv, const char *logicalName, void *theValue);
void PrintHandlerSlotPutFunction(void *theEnv, const char *logicalName, void *theValue);

/* dynamic-get and get; dynamic-put and put. */
void DynamicHandlerGetSlot(void *theEnv, DATA_OBJECT_PTR_ARG result);
void DynamicHandlerPutSlot(void *theEnv, DATA_OBJECT_PTR_ARG result);

/* Error MSGPASS 3: a slot reference bound to another class's slot. */
void EarlySlotBindError(void *theEnv, struct instance *theInstance, struct defclass *theDefclass,
                        unsigned slotID);

#endif
