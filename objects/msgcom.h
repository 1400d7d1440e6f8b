#ifndef VORTE_MSGCOM_H
#define VORTE_MSGCOM_H

/*
 * Set-up of the message-handler family, its user functions (send,
 * undefmessage-handler, ppdefmessage-handler, list-defmessage-handlers,
 * preview-send, the handler combination functions and the slot functions),
 * the watch items "messages" and "message-handlers", the system handlers
 * that every clear puts on USER, and the host operations that address a
 * class's handlers by their 1-based position in its handler array (0 means
 * none).
 */

#include "envrnmnt.h"
#include "evaluatn.h"
#include "expressn.h"
#include "symbol.h"
#include "msgfun.h"

struct defclass;
struct packedClassLinks;

void SetupMessageHandlers(void *theEnv);

/* The clear hook that puts the eight system handlers on USER. */
void CreateSystemHandlers(void *theEnv);

/* Host operations. EnvGetNextDefmessageHandler: 0 gives the first index
   (0 when the class has no handler), the last index gives 0, any other
   index the next one. */
unsigned EnvGetNextDefmessageHandler(void *theEnv, void *theDefclass, unsigned theIndex);
HANDLER *GetDefmessageHandlerPointer(void *theDefclass, unsigned theIndex);
const char *EnvGetDefmessageHandlerName(void *theEnv, void *theDefclass, unsigned theIndex);
const char *EnvGetDefmessageHandlerType(void *theEnv, void *theDefclass, unsigned theIndex);
char *EnvGetDefmessageHandlerPPForm(void *theEnv, void *theDefclass, unsigned theIndex);
unsigned EnvGetDefmessageHandlerWatch(void *theEnv, void *theDefclass, unsigned theIndex);
void EnvSetDefmessageHandlerWatch(void *theEnv, int newState, void *theDefclass, unsigned theIndex);
/* 0 when the type word names no type, the name no existing symbol, or the
   class no such handler. */
unsigned EnvFindDefmessageHandler(void *theEnv, void *theDefclass, const char *hname,
                                  const char *htypestr);
intBool EnvIsDefmessageHandlerDeletable(void *theEnv, void *theDefclass, unsigned theIndex);
/* Index 0 deletes every non-system handler of the class (of every class
   of the current module for a NULL class). */
intBool EnvUndefmessageHandler(void *theEnv, void *theDefclass, unsigned theIndex);
void EnvListDefmessageHandlers(void *theEnv, const char *logName, void *theDefclass, int inhp);
void EnvPreviewSend(void *theEnv, const char *logicalName, void *theDefclass, const char *msgname);

/* User functions. */
void UndefmessageHandlerCommand(void *theEnv);
void PreviewSendCommand(void *theEnv);
void PPDefmessageHandlerCommand(void *theEnv);
void ListDefmessageHandlersCommand(void *theEnv);

/* Deletes handlers of a class (of every class of the current module for a
   NULL class); a NULL name means "*", a NULL type text any type. */
int WildDeleteHandler(void *theEnv, struct defclass *cls, struct symbolHashNode *msym,
                      const char *tname);

/* Lists the handlers of the classes of the list from its last class back
   to the class at position theIndex, each class's in handler order;
   answers how many were listed. */
long DisplayHandlersInLinks(void *theEnv, const char *logName, struct packedClassLinks *plinks,
                            unsigned theIndex);

/* Watch support of "message-handlers". The print and set functions take
   the class and the 1-based handler index. */
unsigned DefmessageHandlerWatchAccess(void *theEnv, int code, unsigned newState,
                                      struct expr *argExprs);
unsigned DefmessageHandlerWatchPrint(void *theEnv, const char *logName, int code,
                                     struct expr *argExprs);
typedef void (*HandlerWatchPrintFunction)(void *, const char *, void *, unsigned);
typedef void (*HandlerWatchSetFunction)(void *, int, void *, unsigned);
intBool DefmessageHandlerWatchSupport(void *theEnv, const char *funcName, const char *logName,
                                      int newState, HandlerWatchPrintFunction printFunc,
                                      HandlerWatchSetFunction setFunc, struct expr *argExprs);
intBool WatchClassHandlers(void *theEnv, void *theClass, const char *theHandlerStr,
                           int theType, const char *logName, int newState, int indentp,
                           HandlerWatchPrintFunction printFunc, HandlerWatchSetFunction setFunc);

#endif
