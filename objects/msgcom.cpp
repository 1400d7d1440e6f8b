/*
 * Ties message-handlers to the command language and to host code: it registers their functions,
 * construct parser and watch items, and it finds, lists, previews, deletes and watches them.
 * Handlers lie in an array in their class and are named by class and a one-based index, with 0
 * standing for the start of a walk, its end, or no match. The commands check their arguments, turn
 * names into a class, a symbol and a type, then hand over to the Env functions or to
 * WildDeleteHandler. Watching and listing watch flags share one walk that is given either a setter
 * or a printer. SetupMessageHandlers has to run first, since the type names and kept symbols used
 * elsewhere live in the environment data it allocates.
 */
#include "msgcom.h"

#include <cstring>

#include "argacces.h"
#include "bload.h"
#include "classcom.h"
#include "classfun.h"
#include "classinf.h"
#include "constrct.h"
#include "extnfunc.h"
#include "moduldef.h"
#include "msgpass.h"
#include "msgpsr.h"
#include "prntutil.h"
#include "router.h"
#include "watch.h"

namespace
  {
   /* The types of compiled slot references: reads and writes of slots of
      the active instance, whose values are bit-map atoms. */
   const ENTITY_RECORD HandlerGetInfo =
     { "HANDLER_GET", HANDLER_GET, 0, 1, 1, PrintHandlerSlotGetFunction, PrintHandlerSlotGetFunction,
       nullptr, HandlerSlotGetFunction, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
       nullptr };
   const ENTITY_RECORD HandlerPutInfo =
     { "HANDLER_PUT", HANDLER_PUT, 0, 1, 1, PrintHandlerSlotPutFunction, PrintHandlerSlotPutFunction,
       nullptr, HandlerSlotPutFunction, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
       nullptr };

   // The argument limits given here are relied on by the command bodies: undefmessage-handler and
   // ppdefmessage-handler read two arguments without counting and ask for the count just to learn
   // whether a third is there.
   void RegisterFunctions(void *theEnv)
     {
      DEFINE_FUNCTION(theEnv, "undefmessage-handler", 'v', UndefmessageHandlerCommand, "23w");
      DEFINE_FUNCTION(theEnv, "send", 'u', SendCommand, "2*uuw");
      DEFINE_FUNCTION(theEnv, "preview-send", 'v', PreviewSendCommand, "22w");
      DEFINE_FUNCTION(theEnv, "ppdefmessage-handler", 'v', PPDefmessageHandlerCommand, "23w");
      DEFINE_FUNCTION(theEnv, "list-defmessage-handlers", 'v', ListDefmessageHandlersCommand, "02w");
      DEFINE_FUNCTION(theEnv, "next-handlerp", 'b', NextHandlerAvailable, "00");
      FuncSeqOvlFlags(theEnv, "next-handlerp", TRUE, FALSE);
      // This name and override-next-handler run the same function; they differ in that this one
      // takes no arguments while the other has no restriction string. A change to CallNextHandler
      // therefore affects both.
      DEFINE_FUNCTION(theEnv, "call-next-handler", 'u', CallNextHandler, "00");
      FuncSeqOvlFlags(theEnv, "call-next-handler", TRUE, FALSE);
      DEFINE_FUNCTION(theEnv, "override-next-handler", 'u', CallNextHandler, nullptr);
      FuncSeqOvlFlags(theEnv, "override-next-handler", TRUE, FALSE);
      DEFINE_FUNCTION(theEnv, "dynamic-get", 'u', DynamicHandlerGetSlot, "11w");
      DEFINE_FUNCTION(theEnv, "dynamic-put", 'u', DynamicHandlerPutSlot, "1**w");
      // get and put are second names for the functions behind dynamic-get and dynamic-put, with
      // the same restrictions, so each pair has to be kept in step.
      DEFINE_FUNCTION(theEnv, "get", 'u', DynamicHandlerGetSlot, "11w");
      DEFINE_FUNCTION(theEnv, "put", 'u', DynamicHandlerPutSlot, "1**w");
     }

   // Shared by both deletion entries, the command and the call by index, for the case where a
   // binary image is loaded and the handlers cannot be changed.
   void DeleteHandlersError(void *theEnv)
     {
      PrintErrorIDFormatted(theEnv, "MSGCOM", 3, FALSE, "Unable to delete message-handlers.\n");
     }

   /* The handlers of one class, in handler order. */
   long DisplayClassHandlers(void *theEnv, const char *logName, DEFCLASS *cls)
     {
      // Goes by array position and returns the class's handler count, so that callers can add up
      // several classes for one closing tally. A class without handlers prints nothing and adds 0.
      for (unsigned i = 0; i < cls->handlerCount; i++)
        { PrintHandler(theEnv, logName, &cls->handlers[i], TRUE); }
      return (long) cls->handlerCount;
     }

   /* One argument of a watch group: a symbol, else the argument-type
      error with the expected kind. */
   intBool WatchArgumentSymbol(void *theEnv, struct expr *argExp, const char *funcName, int argIndex,
                               const char *expected, DATA_OBJECT *value)
     {
      // A failed evaluation ends here without the type error, which is kept for a value that was
      // computed but is not a symbol.
      if (EvaluateExpression(theEnv, argExp, value)) return FALSE;
      if (value->type == SYMBOL) return TRUE;
      ExpectedTypeError1(theEnv, funcName, argIndex, expected);
      return FALSE;
     }

   /* One group of the watch arguments: a class, then optionally a handler
      name and a type; answers the last argument of the group, or none
      after an error. */
   struct expr *WatchHandlerGroup(void *theEnv, const char *funcName, const char *logName,
                                  int newState, HandlerWatchPrintFunction printFunc,
                                  HandlerWatchSetFunction setFunc, struct expr *argExprs,
                                  int *argIndex)
     {
      // The one value is filled again for each argument of the group, so the class is looked up
      // and the handler name taken out before the next argument is evaluated.
      DATA_OBJECT value;
      if (! WatchArgumentSymbol(theEnv, argExprs, funcName, *argIndex, "class name", &value))
        { return nullptr; }
      DEFCLASS *cls = LookupDefclassByMdlOrScope(theEnv, DOToString(value));
      if (cls == nullptr)
        {
         ExpectedTypeError1(theEnv, funcName, *argIndex, "class name");
         return nullptr;
        }

      const char *handlerName = nullptr;
      // -1 means any type. The variable is signed for that reason, while HandlerType answers an
      // unsigned number that is cast once MERROR has been ruled out.
      int mtype = -1;
      if (argExprs->nextArg != nullptr)
        {
         // Arguments are taken greedily, up to three to a group, so a second class can be given
         // only after a full group. In "A foo primary B" the B starts a new group, but in "A B"
         // the B is read as a handler name of class A.
         argExprs = argExprs->nextArg;
         (*argIndex)++;
         if (! WatchArgumentSymbol(theEnv, argExprs, funcName, *argIndex, "handler name", &value))
           { return nullptr; }
         handlerName = DOToString(value);
         if (argExprs->nextArg != nullptr)
           {
            argExprs = argExprs->nextArg;
            (*argIndex)++;
            if (! WatchArgumentSymbol(theEnv, argExprs, funcName, *argIndex, "handler type", &value))
              { return nullptr; }
            unsigned theType = HandlerType(theEnv, funcName, DOToString(value));
            if (theType == MERROR) return nullptr;
            mtype = (int) theType;
           }
        }

      // This fails just when a name and a type were both given and nothing matched, so the index
      // reported is that of the type, the last argument read. For "A foo around" in the first
      // group that is argument 4.
      if (! WatchClassHandlers(theEnv, cls, handlerName, mtype, logName, newState, FALSE, printFunc,
                               setFunc))
        {
         ExpectedTypeError1(theEnv, funcName, *argIndex, "handler");
         return nullptr;
        }
      // The last argument used is returned, not the one after it, because the caller's loop makes
      // the step to the next group itself.
      return argExprs;
     }
  }

/* A clear asked for by a handler's actions would free the handler, its
   class and the instance it runs for while they still run: it is
   refused before any instance is deleted. */
static int NoHandlerRunningClearReady(void *theEnv)
  { return (MessageHandlerData(theEnv)->ActiveLink == nullptr) ? TRUE : FALSE; }

void SetupMessageHandlers(void *theEnv)
  {
   // The allocation comes before everything else here, because the lines below store into this
   // block or hand out addresses within it.
   AllocateEnvironmentData(theEnv, MESSAGE_HANDLER_DATA, sizeof(struct messageHandlerData), nullptr);
   struct messageHandlerData *data = MessageHandlerData(theEnv);

   // The constant records are copied into the environment's data and the copies are installed, so
   // each environment has entity records of its own.
   data->HandlerGetEntityRecord = HandlerGetInfo;
   data->HandlerPutEntityRecord = HandlerPutInfo;
   // The table is indexed by the type number stored in a handler, so these entries must agree with
   // the type constants. The MPRIMARY entry also supplies the default type of the commands that
   // take an optional one.
   data->HandlerTypeNames[MAROUND] = "around";
   data->HandlerTypeNames[MBEFORE] = "before";
   data->HandlerTypeNames[MPRIMARY] = "primary";
   data->HandlerTypeNames[MAFTER] = "after";
   InstallPrimitive(theEnv, &data->HandlerGetEntityRecord, HANDLER_GET);
   InstallPrimitive(theEnv, &data->HandlerPutEntityRecord, HANDLER_PUT);

   data->InitMessageSymbol = KeptSymbol(theEnv, "init");
   data->DeleteMessageSymbol = KeptSymbol(theEnv, "delete");
   data->CreateMessageSymbol = KeptSymbol(theEnv, "create");
   // Setup only registers this function. The system handlers are made when a clear runs it, which
   // also brings them back after a clear has removed the classes.
   EnvAddClearFunction(theEnv, "defclass", CreateSystemHandlers, -100);
   AddClearReadyFunction(theEnv, "defmessage-handler", NoHandlerRunningClearReady, CLEAR_REFUSAL_PRIORITY);
   data->SelfParameterSymbol = KeptSymbol(theEnv, "self");

   // The parser is the only function supplied. Handlers are kept in the arrays of their classes
   // and are reached by class and index, not through the construct's own find and next functions.
   AddConstruct(theEnv, "defmessage-handler", "defmessage-handlers", ParseDefmessageHandler, nullptr,
                nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
   RegisterFunctions(theEnv);

   // Messages are watched through one flag for all, so no access functions are given. Handlers
   // each carry a trace flag, so their item needs one function to set the flags and one to print
   // them.
   AddWatchItem(theEnv, "messages", 0, &data->WatchMessages, 36, nullptr, nullptr);
   AddWatchItem(theEnv, "message-handlers", 0, &data->WatchMessageHandlers, 35,
                DefmessageHandlerWatchAccess, DefmessageHandlerWatchPrint);
  }

/* The bodies call functions of the instance manager, which read the
   message arguments themselves. */
void CreateSystemHandlers(void *theEnv)
  {
   // All of these are attached to the one class named by USER_TYPE_NAME, from which subclasses
   // inherit them. The names init, delete and create also appear as symbols kept by
   // SetupMessageHandlers, so a renaming has to be made in both places.
   NewSystemHandler(theEnv, USER_TYPE_NAME, "init", "init-slots", 0);
   NewSystemHandler(theEnv, USER_TYPE_NAME, "delete", "delete-instance", 0);
   NewSystemHandler(theEnv, USER_TYPE_NAME, "create", "(create-instance)", 0);
   NewSystemHandler(theEnv, USER_TYPE_NAME, "print", "ppinstance", 0);
   NewSystemHandler(theEnv, USER_TYPE_NAME, "direct-modify", "(direct-modify)", 1);
   NewSystemHandler(theEnv, USER_TYPE_NAME, "message-modify", "(message-modify)", 1);
   NewSystemHandler(theEnv, USER_TYPE_NAME, "direct-duplicate", "(direct-duplicate)", 2);
   NewSystemHandler(theEnv, USER_TYPE_NAME, "message-duplicate", "(message-duplicate)", 2);
  }

// Steps through the one-based indexes of a class: with two handlers, 0 gives 1, 1 gives 2 and 2
// gives 0, and an empty class gives 0 at once. The index passed in must be 0 or a current one. It
// is a position and not an identity, so it holds only while the class's array is unchanged.
unsigned EnvGetNextDefmessageHandler(void *, void *theDefclass, unsigned theIndex)
  {
   DEFCLASS *cls = (DEFCLASS *) theDefclass;
   if (theIndex == 0) return (cls->handlerCount > 0) ? 1 : 0;
   if (theIndex == cls->handlerCount) return 0;
   return theIndex + 1;
  }

// Turns a one-based index into an address inside the class's array, so index 3 is element 2. Index
// 0, which means no handler elsewhere, is not allowed here. The pointer belongs to the class and
// must not be kept across a change of its handlers.
HANDLER *GetDefmessageHandlerPointer(void *theDefclass, unsigned theIndex)
  {
   DEFCLASS *cls = (DEFCLASS *) theDefclass;
   VORTE_ASSERT((theIndex >= 1) && (theIndex <= cls->handlerCount));
   return &cls->handlers[theIndex - 1];
  }

const char *EnvGetDefmessageHandlerName(void *, void *theDefclass, unsigned theIndex)
  {
   return ValueToString(GetDefmessageHandlerPointer(theDefclass, theIndex)->name);
  }

const char *EnvGetDefmessageHandlerType(void *theEnv, void *theDefclass, unsigned theIndex)
  {
   return MessageHandlerData(theEnv)->HandlerTypeNames[GetDefmessageHandlerPointer(theDefclass, theIndex)->type];
  }

// Hands out the handler's own text, not a copy. It may be null, which is why
// PPDefmessageHandlerCommand tests it before printing.
char *EnvGetDefmessageHandlerPPForm(void *, void *theDefclass, unsigned theIndex)
  {
   return GetDefmessageHandlerPointer(theDefclass, theIndex)->ppForm;
  }

unsigned EnvGetDefmessageHandlerWatch(void *, void *theDefclass, unsigned theIndex)
  {
   return GetDefmessageHandlerPointer(theDefclass, theIndex)->trace;
  }

// Stores any nonzero state as 1. It is also the setter that DefmessageHandlerWatchAccess passes
// down the watch walk, so its parameters have to fit HandlerWatchSetFunction.
void EnvSetDefmessageHandlerWatch(void *, int newState, void *theDefclass, unsigned theIndex)
  {
   GetDefmessageHandlerPointer(theDefclass, theIndex)->trace = newState ? 1 : 0;
  }

unsigned EnvFindDefmessageHandler(void *theEnv, void *theDefclass, const char *hname,
                                  const char *htypestr)
  {
   unsigned mtype = HandlerType(theEnv, "handler-lookup", htypestr);
   if (mtype == MERROR) return 0;
   // The name is only looked up, not added: a text that is no symbol yet cannot be the name of a
   // handler.
   struct symbolHashNode *hsym = FindSymbolHN(theEnv, hname);
   if (hsym == nullptr) return 0;
   // The search works with zero-based positions and the callers with one-based indexes, so
   // position 0 becomes 1, and a result of -1 would become 0, the answer for no match.
   return (unsigned) (FindHandlerByIndex((DEFCLASS *) theDefclass, hsym, mtype) + 1);
  }

// Makes the same kinds of checks as the deletion by index but reports nothing. The index must name
// an existing handler; 0, which EnvUndefmessageHandler takes to mean all handlers, is not accepted
// here.
intBool EnvIsDefmessageHandlerDeletable(void *theEnv, void *theDefclass, unsigned theIndex)
  {
   if (! ConstructsDeletable(theEnv)) return FALSE;
   if (GetDefmessageHandlerPointer(theDefclass, theIndex)->system) return FALSE;
   return HandlersExecuting((DEFCLASS *) theDefclass) ? FALSE : TRUE;
  }

/* A host deleting by index meets the same refusal of system handlers as
   a deletion by name. */
intBool EnvUndefmessageHandler(void *theEnv, void *theDefclass, unsigned theIndex)
  {
   DEFCLASS *cls = (DEFCLASS *) theDefclass;
   if (Bloaded(theEnv))
     {
      DeleteHandlersError(theEnv);
      return FALSE;
     }
   // Index 0 asks for all handlers, and with a null class for those of all the classes walked.
   // This test must stay ahead of the null class check below, which would otherwise refuse that
   // request.
   if (theIndex == 0) return WildDeleteHandler(theEnv, cls, nullptr, nullptr);
   if (cls == nullptr)
     {
      PrintErrorIDFormatted(theEnv, "MSGCOM", 1, FALSE,
                            "Incomplete message-handler specification for deletion.\n");
      return FALSE;
     }
   // Deleting changes the array in which running handlers are stored, so nothing is removed while
   // the class has one executing.
   if (HandlersExecuting(cls))
     {
      HandlerDeleteError(theEnv, GetConstructNameString(&cls->header));
      return FALSE;
     }
   HANDLER *theHandler = GetDefmessageHandlerPointer(cls, theIndex);
   if (theHandler->system)
     {
      SystemHandlerError(theEnv);
      return FALSE;
     }
   // The mark tells DeallocateMarkedHandlers which element to remove. It is set after the last
   // refusal, so a refused deletion leaves no mark behind for a later one to act on.
   theHandler->mark = 1;
   DeallocateMarkedHandlers(theEnv, cls);
   return TRUE;
  }

// A null class lists the classes of the walk one by one, and inhp then has no effect. Otherwise
// inhp chooses between the class's superclass links and its own handlers alone. The tally covers
// whatever was printed.
void EnvListDefmessageHandlers(void *theEnv, const char *logName, void *theDefclass, int inhp)
  {
   long count = 0;
   DEFCLASS *cls = (DEFCLASS *) theDefclass;
   if (cls == nullptr)
     {
      for (cls = (DEFCLASS *) EnvGetNextDefclass(theEnv, nullptr); cls != nullptr;
           cls = (DEFCLASS *) EnvGetNextDefclass(theEnv, cls))
        { count += DisplayClassHandlers(theEnv, logName, cls); }
     }
   else if (inhp)
     { count = DisplayHandlersInLinks(theEnv, logName, &cls->allSuperclasses, 0); }
   else
     { count = DisplayClassHandlers(theEnv, logName, cls); }
   PrintTally(theEnv, logName, count, "message-handler", "message-handlers");
  }

void EnvPreviewSend(void *theEnv, const char *logicalName, void *theDefclass, const char *msgname)
  {
   struct symbolHashNode *msym = FindSymbolHN(theEnv, msgname);
   // A message name that is not yet a symbol can match no handler, so the preview ends silently,
   // as it also does when no handler applies.
   if (msym == nullptr) return;
   HANDLER_LINK *core = FindPreviewApplicableHandlers(theEnv, (DEFCLASS *) theDefclass, msym);
   if (core == nullptr) return;
   DisplayCore(theEnv, logicalName, core, 0);
   // The links were built for this display alone and no handler is run, so they are released here.
   DestroyHandlerLinks(theEnv, core);
  }

void UndefmessageHandlerCommand(void *theEnv)
  {
   if (Bloaded(theEnv))
     {
      DeleteHandlersError(theEnv);
      return;
     }

   DATA_OBJECT argument;
   if (! EnvArgTypeCheck(theEnv, "undefmessage-handler", 1, SYMBOL, &argument)) return;
   DEFCLASS *cls = LookupDefclassByMdlOrScope(theEnv, DOToString(argument));
   // The lookup comes first, and "*" is accepted only when it finds no class. The class then stays
   // null, which WildDeleteHandler reads as all classes.
   if ((cls == nullptr) && (std::strcmp(DOToString(argument), "*") != 0))
     {
      ClassExistError(theEnv, "undefmessage-handler", DOToString(argument));
      return;
     }

   if (! EnvArgTypeCheck(theEnv, "undefmessage-handler", 2, SYMBOL, &argument)) return;
   struct symbolHashNode *mname = (struct symbolHashNode *) argument.value;

   // Without a third argument only primary handlers are meant. An explicit "*" becomes null,
   // meaning any type: "A foo" deletes the primary foo of A, "A foo *" its foo handlers of all
   // types.
   const char *tname = MessageHandlerData(theEnv)->HandlerTypeNames[MPRIMARY];
   if (EnvRtnArgCount(theEnv) == 3)
     {
      if (! EnvArgTypeCheck(theEnv, "undefmessage-handler", 3, SYMBOL, &argument)) return;
      tname = (std::strcmp(DOToString(argument), "*") == 0) ? nullptr : DOToString(argument);
     }
   WildDeleteHandler(theEnv, cls, mname, tname);
  }

void PreviewSendCommand(void *theEnv)
  {
   DATA_OBJECT argument;
   if (! EnvArgTypeCheck(theEnv, "preview-send", 1, SYMBOL, &argument)) return;
   DEFCLASS *cls = LookupDefclassByMdlOrScope(theEnv, DOToString(argument));
   if (cls == nullptr)
     {
      ClassExistError(theEnv, "preview-send", DOToString(argument));
      return;
     }
   if (! EnvArgTypeCheck(theEnv, "preview-send", 2, SYMBOL, &argument)) return;
   EnvPreviewSend(theEnv, WDISPLAY, cls, DOToString(argument));
  }

/* The names are looked up only as existing symbols; the message of a
   missing handler repeats them as they were given. */
void PPDefmessageHandlerCommand(void *theEnv)
  {
   DATA_OBJECT argument;
   if (! EnvArgTypeCheck(theEnv, "ppdefmessage-handler", 1, SYMBOL, &argument)) return;
   const char *className = DOToString(argument);
   if (! EnvArgTypeCheck(theEnv, "ppdefmessage-handler", 2, SYMBOL, &argument)) return;
   const char *handlerName = DOToString(argument);
   const char *tname = MessageHandlerData(theEnv)->HandlerTypeNames[MPRIMARY];
   if (EnvRtnArgCount(theEnv) == 3)
     {
      if (! EnvArgTypeCheck(theEnv, "ppdefmessage-handler", 3, SYMBOL, &argument)) return;
      // Here "*" is not turned into any type as undefmessage-handler does; the text goes to
      // HandlerType as it stands, because one handler is to be printed.
      tname = DOToString(argument);
     }
   unsigned mtype = HandlerType(theEnv, "ppdefmessage-handler", tname);
   if (mtype == MERROR)
     {
      SetEvaluationError(theEnv, TRUE);
      return;
     }

   struct symbolHashNode *csym = FindSymbolHN(theEnv, className);
   struct symbolHashNode *msym = FindSymbolHN(theEnv, handlerName);
   DEFCLASS *cls = (csym != nullptr) ? LookupDefclassByMdlOrScope(theEnv, className) : nullptr;
   // The search needs both a class and a symbol, so a failure of either lookup skips it and ends
   // in the same error as a handler that does not exist.
   HANDLER *theHandler = ((cls != nullptr) && (msym != nullptr)) ? FindHandlerByAddress(cls, msym, mtype)
                                                                 : nullptr;
   if (theHandler == nullptr)
     {
      PrintErrorIDFormatted(theEnv, "MSGCOM", 2, FALSE,
                            "Unable to find message-handler %s %s for class %s in function ppdefmessage-handler.\n",
                            handlerName, tname, className);
      SetEvaluationError(theEnv, TRUE);
      return;
     }
   if (theHandler->ppForm != nullptr) PrintInChunks(theEnv, WDISPLAY, theHandler->ppForm);
  }

void ListDefmessageHandlersCommand(void *theEnv)
  {
   if (EnvRtnArgCount(theEnv) == 0)
     {
      EnvListDefmessageHandlers(theEnv, WDISPLAY, nullptr, FALSE);
      return;
     }
   int inhp;
   DEFCLASS *cls = ClassInfoFnxArgs(theEnv, "list-defmessage-handlers", &inhp);
   // A null class means the arguments were not accepted. It must not be passed on, since the
   // listing would take it as a request for all classes.
   if (cls != nullptr) EnvListDefmessageHandlers(theEnv, WDISPLAY, cls, inhp);
  }

// Deletes by name, where a null class, name or type each widens the request. A null name is
// replaced by the symbol "*", the form a user's wildcard already has, so DeleteHandler sees one
// kind of wildcard; a null type becomes -1.
int WildDeleteHandler(void *theEnv, DEFCLASS *cls, struct symbolHashNode *msym, const char *tname)
  {
   if (msym == nullptr) msym = (struct symbolHashNode *) EnvAddSymbol(theEnv, "*");
   int mtype = -1;
   if (tname != nullptr)
     {
      unsigned theType = HandlerType(theEnv, "undefmessage-handler", tname);
      if (theType == MERROR) return FALSE;
      mtype = (int) theType;
     }
   if (cls != nullptr) return DeleteHandler(theEnv, cls, msym, mtype, TRUE);

   int success = TRUE;
   for (cls = (DEFCLASS *) EnvGetNextDefclass(theEnv, nullptr); cls != nullptr;
        cls = (DEFCLASS *) EnvGetNextDefclass(theEnv, cls))
     {
      // A class that fails does not stop the walk: the remaining classes are still handled, and
      // the result is FALSE if any of them failed.
      if (! DeleteHandler(theEnv, cls, msym, mtype, FALSE)) success = FALSE;
     }
   return success;
  }

// Runs from the end of the array down to theIndex, inclusive: with three classes and theIndex 0 it
// shows elements 2, 1 and 0. The loop variable stays one above the element, so the unsigned count
// never goes below zero.
long DisplayHandlersInLinks(void *theEnv, const char *logName, PACKED_CLASS_LINKS *plinks,
                            unsigned theIndex)
  {
   long count = 0;
   for (unsigned i = plinks->classCount; i > theIndex; i--)
     { count += DisplayClassHandlers(theEnv, logName, plinks->classArray[i - 1]); }
   return count;
  }

// Setting passes a setter and no printer, and no logical name since nothing is listed.
// DefmessageHandlerWatchPrint does the reverse, with -1 as a state that is not used. Exactly one
// of the two functions must be given, because the code below chooses by whether the setter is
// null.
unsigned DefmessageHandlerWatchAccess(void *theEnv, int, unsigned newState, struct expr *argExprs)
  {
   return DefmessageHandlerWatchSupport(theEnv, newState ? "watch" : "unwatch", nullptr, (int) newState,
                                        nullptr, EnvSetDefmessageHandlerWatch, argExprs);
  }

unsigned DefmessageHandlerWatchPrint(void *theEnv, const char *logName, int, struct expr *argExprs)
  {
   return DefmessageHandlerWatchSupport(theEnv, "list-watch-items", logName, -1, PrintHandlerWatchFlag,
                                        nullptr, argExprs);
  }

intBool DefmessageHandlerWatchSupport(void *theEnv, const char *funcName, const char *logName,
                                      int newState, HandlerWatchPrintFunction printFunc,
                                      HandlerWatchSetFunction setFunc, struct expr *argExprs)
  {
   if (argExprs == nullptr)
     {
      // The class walk follows the current module, so each module is made current in turn and the
      // caller's module is put back at the end. A return added inside the loop would have to
      // restore it too.
      struct defmodule *oldModule = EnvGetCurrentModule(theEnv);
      for (struct defmodule *theModule = EnvGetNextDefmodule(theEnv, nullptr); theModule != nullptr;
           theModule = EnvGetNextDefmodule(theEnv, theModule))
        {
         EnvSetCurrentModule(theEnv, theModule);
         if (setFunc == nullptr)
           {
            EnvPrintRouter(theEnv, logName, EnvGetDefmoduleName(theEnv, theModule));
            EnvPrintRouter(theEnv, logName, ":\n");
           }
         for (void *cls = EnvGetNextDefclass(theEnv, nullptr); cls != nullptr;
              cls = EnvGetNextDefclass(theEnv, cls))
           { WatchClassHandlers(theEnv, cls, nullptr, -1, logName, newState, TRUE, printFunc, setFunc); }
        }
      EnvSetCurrentModule(theEnv, oldModule);
      return TRUE;
     }

   /* Positions count from 2: the watch item's name is argument 1. */
   int argIndex = 2;
   for ( ; argExprs != nullptr; argExprs = argExprs->nextArg, argIndex++)
     {
      // The group moves both the argument and argIndex to its last argument, and the loop header
      // then steps past it. With "A foo primary B" the first group goes from 2 to 4, and B is
      // argument 5. Each group takes effect before the next is read, so an error in a later group
      // leaves the flags set by earlier ones changed.
      argExprs = WatchHandlerGroup(theEnv, funcName, logName, newState, printFunc, setFunc, argExprs,
                                   &argIndex);
      if (argExprs == nullptr) return FALSE;
     }
   return TRUE;
  }

/* A handler named with an explicit type must exist; a name alone, or any
   type, may match none. */
intBool WatchClassHandlers(void *theEnv, void *theClass, const char *theHandlerStr, int theType,
                           const char *logName, int newState, int indentp,
                           HandlerWatchPrintFunction printFunc, HandlerWatchSetFunction setFunc)
  {
   intBool found = FALSE;
   for (unsigned theIndex = EnvGetNextDefmessageHandler(theEnv, theClass, 0); theIndex != 0;
        theIndex = EnvGetNextDefmessageHandler(theEnv, theClass, theIndex))
     {
      HANDLER *theHandler = GetDefmessageHandlerPointer(theClass, theIndex);
      // The stored type is cast to int so that it compares with theType as a signed number; -1 and
      // a null name each switch off their test.
      if ((theType != -1) && ((int) theHandler->type != theType)) continue;
      if ((theHandlerStr != nullptr) && (std::strcmp(theHandlerStr, ValueToString(theHandler->name)) != 0))
        { continue; }
      found = TRUE;
      // The presence of a setter decides between changing the flag and printing it, so a setting
      // call prints nothing and never touches printFunc.
      if (setFunc != nullptr)
        {
         (*setFunc)(theEnv, newState, theClass, theIndex);
         continue;
        }
      // Lines are indented only in the listing of all modules, where they stand beneath a module's
      // name.
      if (indentp) EnvPrintRouter(theEnv, logName, "   ");
      (*printFunc)(theEnv, logName, theClass, theIndex);
     }
   return ((theHandlerStr == nullptr) || (theType == -1) || found) ? TRUE : FALSE;
  }
