#ifndef VORTE_MSGFUN_H
#define VORTE_MSGFUN_H

/*
 * Message handler records and the per-class handler table, and the services
 * that the dispatcher, the handler parser, the handler commands and the
 * instance functions share: the record that holds the dispatcher's state,
 * type names, argument-count checks, the check that a function runs inside
 * a handler body, the MSGFUN messages, the trace lines of the watch items
 * "messages" and "message-handlers", and the indented display of a
 * message's handler list.
 *
 * A class keeps its handlers in `handlers` in the order they were made (a
 * host addresses them by 1-based position) and orders them for lookup by
 * name in `handlerOrderMap`: by the ascending symbol-table bucket of the
 * handler's name, all handlers of one name together, a further handler of a
 * present name in front of that name's group and a new name behind every
 * name of its bucket. Binary images and generated C keep the map as it is,
 * so that rule is part of the record format.
 */

#include <cstdint>

#include "envrnmnt.h"
#include "evaluatn.h"
#include "expressn.h"
#include "symbol.h"
#include "userdata.h"

struct defclass;
struct slotDescriptor;
struct instance;

/* Handler types, in the order of MessageHandlerData.HandlerTypeNames;
   MERROR is the answer of HandlerType for a word that names none. */
#define MAROUND 0
#define MBEFORE 1
#define MPRIMARY 2
#define MAFTER 3
#define MERROR 4

#define HANDLER_TYPE_COUNT 4

struct messageHandler
  {
   /* Made by the system (USER's handlers and slot accessors): never
      redefined or deleted by name. */
   unsigned system : 1;
   unsigned type : 2;
   /* Set only between the marking and DeallocateMarkedHandlers. */
   unsigned mark : 1;
   unsigned trace : 1;
   /* Links of running messages' handler lists that refer to the handler. */
   unsigned busy;
   /* Counted once by the record. */
   struct symbolHashNode *name;
   struct defclass *cls;
   /* Required arguments, self included; maxParams is -1 after a wildcard
      parameter. */
   int minParams;
   int maxParams;
   int localVarCount;
   struct expr *actions;
   char *ppForm;
   struct userData *usrData;
  };

typedef struct messageHandler HANDLER;

/* One element of a message's list of applicable handlers. */
struct messageHandlerLink
  {
   struct messageHandler *hnd;
   struct messageHandlerLink *nxt;
  };

typedef struct messageHandlerLink HANDLER_LINK;

/* A compiled ?self:slot reference: the class whose slot descriptor the
   name resolved to when the handler was parsed, and the slot name's id.
   Stored as the bytes of a bit-map atom, so a reference is cleared whole
   before it is filled and equal references share one atom. */
struct handlerSlotReference
  {
   std::uint16_t classID;
   std::uint32_t slotID;
  };

typedef struct handlerSlotReference HANDLER_SLOT_REFERENCE;

struct messageHandlerData
  {
   ENTITY_RECORD HandlerGetEntityRecord;
   ENTITY_RECORD HandlerPutEntityRecord;
   struct symbolHashNode *InitMessageSymbol;
   struct symbolHashNode *DeleteMessageSymbol;
   struct symbolHashNode *CreateMessageSymbol;
   unsigned WatchMessageHandlers;
   unsigned WatchMessages;
   const char *HandlerTypeNames[HANDLER_TYPE_COUNT];
   struct symbolHashNode *SelfParameterSymbol;
   /* The dispatcher's state: the innermost message's name and handler
      list, the link of the running handler and of the next one to run.
      Every level saves what it changes and restores it. */
   struct symbolHashNode *ActiveMessageName;
   HANDLER_LINK *ActiveLink;
   HANDLER_LINK *CoreHead;
   HANDLER_LINK *NextLink;
  };

inline struct messageHandlerData *MessageHandlerData(void *theEnv)
  { return (struct messageHandlerData *) GetEnvironmentData(theEnv, MESSAGE_HANDLER_DATA); }

/* Handler table. InsertHandlerHeader appends a handler with empty
   parameters, body and text; the caller counts the name and fills the
   rest. DeleteHandler marks and releases the handlers of a name and type
   (-1 for any; the name "*" for every non-system handler) and answers
   FALSE when a system handler or, with indicateMissing, no handler was
   met. */
HANDLER *InsertHandlerHeader(void *theEnv, struct defclass *cls, struct symbolHashNode *mname,
                             int mtype);
/* The handler table grows by doubling (DoublingRoom of the handler count),
   so that defining handler after handler on one class does not copy the
   table each time; the arrays are returned with that room. */
void ReturnHandlerTable(void *theEnv, struct defclass *cls);
void DeallocateMarkedHandlers(void *theEnv, struct defclass *cls);
int DeleteHandler(void *theEnv, struct defclass *cls, struct symbolHashNode *mname, int mtype,
                  int indicateMissing);
intBool HandlersExecuting(struct defclass *cls);

/* Lookup: the order-map position of the first handler of the name, or -1;
   the handler of a name and type, or NULL; its index in `handlers`, or
   -1. */
int FindHandlerNameGroup(struct defclass *cls, struct symbolHashNode *mname);
HANDLER *FindHandlerByAddress(struct defclass *cls, struct symbolHashNode *mname, unsigned mtype);
int FindHandlerByIndex(struct defclass *cls, struct symbolHashNode *mname, unsigned mtype);

/* A system primary handler of the class whose body calls the named
   function, which reads the message arguments itself. */
void NewSystemHandler(void *theEnv, const char *cname, const char *mname, const char *fname,
                      int extraargs);

/* Checks. HandlerType answers MERROR after error MSGFUN 7. The other two
   answer TRUE when the check passes and report and set the evaluation
   error otherwise. CheckCurrentMessage passes only in the body of the
   running handler itself, and with instanceRequired only when self is a
   live instance. HandlerBodyRunning tells whether the running handler's
   own body is what the procedure evaluator runs now: a deffunction or a
   method that the handler called runs outside it, in a frame of its own
   whose first argument is no self. */
unsigned HandlerType(void *theEnv, const char *func, const char *str);
int CheckHandlerArgCount(void *theEnv);
intBool CheckCurrentMessage(void *theEnv, const char *func, int instanceRequired);
intBool HandlerBodyRunning(void *theEnv);

/* Text forms. PrintHandler: name, type and " in class " with the class. */
void PrintHandler(void *theEnv, const char *logName, HANDLER *theHandler, int crtn);
void PrintHandlerWatchFlag(void *theEnv, const char *logName, void *theClass, unsigned theIndex);
/* Trace lines; the direction is ">>" on entry and "<<" on exit. */
void WatchMessage(void *theEnv, const char *logName, const char *tstring);
void WatchHandler(void *theEnv, const char *logName, HANDLER_LINK *hndl, const char *tstring);
/* The preview display of a handler list; DisplayPrimaryCore answers the
   link after the last primary it displayed. */
void DisplayCore(void *theEnv, const char *logicalName, HANDLER_LINK *core, int sdepth);
HANDLER_LINK *DisplayPrimaryCore(void *theEnv, const char *logicalName, HANDLER_LINK *core,
                                 int pdepth);

/* Messages. SlotAccessViolationError takes an instance when instanceFlag
   is TRUE (run-time writes), else a class (parse-time checks). */
void PrintNoHandlerError(void *theEnv, const char *msg);
void HandlerDeleteError(void *theEnv, const char *cname);
/* [MSGPSR3]: a system handler is neither redefined nor deleted. */
void SystemHandlerError(void *theEnv);
void SlotAccessViolationError(void *theEnv, const char *slotName, intBool instanceFlag,
                              void *theInstanceOrClass);
void SlotVisibilityViolationError(void *theEnv, struct slotDescriptor *sd,
                                  struct defclass *theDefclass);
/* The tail of the procedure evaluator's messages for the running
   handler. */
void UnboundHandlerErr(void *theEnv);

#endif
