/*
 * Directs an environment's print, read, unread and exit requests to the routers registered in one
 * list, which is kept in descending priority. A print or character request first tries the
 * shortcuts in routerData (a stream posing as a name, or a string being read); failing those,
 * FirstServer walks the list and the chosen record's function is called through
 * CallEnvironmentAware. The registration functions differ only in what they pass to
 * AddRouterRecord. InitializeDefaultRouters has to run first, because the list and the shortcuts
 * live in the data block it allocates. Exit takes another path: it calls the active routers in
 * turn and then ends the process unless AbortExit was called meanwhile.
 */
#include "router.h"

#include <cstring>

#include "argacces.h"
#include "evaluatn.h"
#include "extnfunc.h"
#include "filertr.h"
#include "memalloc.h"
#include "prntutil.h"
#include "strngrtr.h"
#include "sysdep.h"
#include "utility.h"

/* Routers that are not environment-aware are registered with their own
   pointer types cast to the environment-aware ones (CallEnvironmentAware
   casts them back before every call). The detour through a function type
   without parameters marks the change of signature as intended. */
template <typename To, typename From>
inline To RouterFunctionCast(From function)
  { return (To) (void (*)(void)) function; }

namespace
  {
   /* A file that is being loaded or saved serves as its own logical name. */
   inline intBool NamesStream(const char *logicalName, FILE *stream)
     {
      // Only the addresses are compared; the name is never read as text, since it may really be a
      // FILE. The null test keeps a null name from matching a shortcut that is not set.
      return (stream != nullptr) && ((const void *) logicalName == (const void *) stream);
     }

   int AskQuery(void *theEnv, struct router *theRouter, const char *logicalName)
     {
      return CallEnvironmentAware(theEnv, theRouter->environmentAware, theRouter->query, logicalName);
     }

   /* Only routers that are active and answer exactly 1 serve a name. */
   intBool Serves(void *theEnv, struct router *theRouter, const char *logicalName)
     {
      // The active flag is tested first, so the query function of a deactivated router is not
      // called. A query that answers 2 counts as a refusal.
      return (theRouter->active && (AskQuery(theEnv, theRouter, logicalName) == 1));
     }

   /* The first router, in list order, that has the operation, is active
      and serves the name; none when there is no such router. A print
      request makes each router's context current before asking it. */
   template <typename Operation>
   struct router *FirstServer(void *theEnv, const char *logicalName, Operation router::*operation,
                              intBool setContext)
     {
      for (struct router *theRouter = RouterData(theEnv)->RouterList;
           theRouter != nullptr;
           theRouter = theRouter->next)
        {
         // This happens even for routers that are then passed over. The context of the router that
         // is returned stays current, and EnvPrintRouter relies on that when it calls the printer.
         if (setContext) SetEnvironmentRouterContext(theEnv, theRouter->context);
         // A router without the requested function is skipped before its query runs, so a router
         // of lower priority can still serve the name.
         if ((theRouter->*operation != nullptr) && Serves(theEnv, theRouter, logicalName))
           { return theRouter; }
        }
      return nullptr;
     }

   // The lookup yields the address of a link, not a record; when no name matches, that link holds
   // null, and so does the result here.
   struct router *FindRouterByName(void *theEnv, const char *routerName)
     { return *LinkToNamedRecord(&RouterData(theEnv)->RouterList, &router::name, routerName); }

   // The record keeps its place in the list, so a reactivated router is asked in the same order as
   // before. FALSE means that no router has this name, not that the flag was already set.
   intBool SetRouterActive(void *theEnv, const char *routerName, int value)
     {
      struct router *theRouter = FindRouterByName(theEnv, routerName);
      if (theRouter == nullptr) return FALSE;
      theRouter->active = value;
      return TRUE;
     }

   /* Keeps the list in descending priority; a new router goes before the
      routers of equal priority, so the newest of them is asked first. */
   void InsertRouter(void *theEnv, struct router *newRouter)
     {
      // Walking the address of the link rather than the record makes insertion at the head an
      // ordinary case. With priorities 40, 20, 10 and a new 20, the loop passes 40 and stops at
      // the old 20, which gives 40, new 20, old 20, 10.
      struct router **link = &RouterData(theEnv)->RouterList;
      while ((*link != nullptr) && ((*link)->priority > newRouter->priority))
        { link = &(*link)->next; }
      newRouter->next = *link;
      *link = newRouter;
      VORTE_ASSERT(PrioritiesDescend(RouterData(theEnv)->RouterList));
     }

   // The print, getc, ungetc and exit functions may be null, which means the router does not take
   // part in that operation; the query function gets no such test. The name is not compared with
   // those already in the list, so two records can share one.
   intBool AddRouterRecord(void *theEnv, const char *routerName, int priority,
                           RouterQueryFunction queryFunction, RouterPrintFunction printFunction,
                           RouterGetcFunction getcFunction, RouterUngetcFunction ungetcFunction,
                           RouterExitFunction exitFunction, void *context,
                           short int environmentAware)
     {
      struct router *newRouter = get_struct(theEnv, router);

      // The pointer is stored, not a copy, so the caller must keep the text alive and unchanged
      // for as long as the router is registered.
      newRouter->name = routerName;
      newRouter->active = TRUE;
      newRouter->priority = priority;
      newRouter->environmentAware = environmentAware;
      newRouter->context = context;
      newRouter->query = queryFunction;
      newRouter->printer = printFunction;
      newRouter->exiter = exitFunction;
      newRouter->charget = getcFunction;
      newRouter->charunget = ungetcFunction;
      InsertRouter(theEnv, newRouter);
      return TRUE;
     }

   void DeallocateRouterData(void *theEnv)
     {
      ReturnStructChain(theEnv, RouterData(theEnv)->RouterList);
      RouterData(theEnv)->RouterList = nullptr;
     }
  }

void InitializeDefaultRouters(void *theEnv)
  {
   // The block has to exist before the next statement writes into it. DeallocateRouterData is
   // handed over with it to give back the list records.
   AllocateEnvironmentData(theEnv, ROUTER_DATA, sizeof(struct routerData), DeallocateRouterData);
   RouterData(theEnv)->CommandInputCount = -1;

   DEFINE_FUNCTION(theEnv, "exit", 'v', ExitCommand, "*1i");

   InitializeFileRouter(theEnv);
   InitializeStringRouter(theEnv);
  }

// Answers 2 when the text went straight to the fast save file, 1 when a router was called and 0
// when none served the name. The printer's own result is dropped, so 1 does not tell whether the
// output succeeded.
int EnvPrintRouter(void *theEnv, const char *logicalName, const char *str)
  {
   struct routerData *theData = RouterData(theEnv);

   if (NamesStream(logicalName, theData->FastSaveFile))
     {
      std::fputs(str, theData->FastSaveFile);
      return 2;
     }

   /* The router may delete itself while it prints: its record is not
      touched after the call. */
   struct router *theRouter = FirstServer(theEnv, logicalName, &router::printer, TRUE);
   if (theRouter != nullptr)
     {
      CallEnvironmentAware(theEnv, theRouter->environmentAware, theRouter->printer, logicalName, str);
      return 1;
     }

   /* A complaint about the error channel would go to that same channel. */
   if (std::strcmp(logicalName, WERROR) != 0)
     { UnrecognizedRouterMessage(theEnv, logicalName); }
   return 0;
  }

int EnvGetcRouter(void *theEnv, const char *logicalName)
  {
   struct routerData *theData = RouterData(theEnv);

   if (NamesStream(logicalName, theData->FastLoadFile))
     { return std::getc(theData->FastLoadFile); }

   // The name is matched by address, not by text: a caller reading the string must pass the very
   // pointer stored in FastGetcName, and an equal text elsewhere goes on to the routers.
   if ((theData->FastGetcName != nullptr) && (logicalName == theData->FastGetcName))
     {
      // The unsigned type keeps bytes above 127 apart from the end mark: byte 255 is returned as
      // 255, not as -1.
      unsigned char theChar = (unsigned char) theData->FastGetcString[theData->FastGetcIndex];
      // The index moves even past the terminator, so that pushing back the end works like any
      // other character. For "abc", reading the end moves it from 3 to 4, an unget returns it to
      // 3, and the next read gives -1 again.
      theData->FastGetcIndex++;
      if (theChar == '\0') return -1;
      return theChar;
     }

   /* The batch router deletes itself when its last source ends, inside
      this very call: its record is not touched after the call. */
   struct router *theRouter = FirstServer(theEnv, logicalName, &router::charget, FALSE);
   if (theRouter != nullptr)
     {
      return CallEnvironmentAware(theEnv, theRouter->environmentAware, theRouter->charget, logicalName);
     }

   UnrecognizedRouterMessage(theEnv, logicalName);
   return -1;
  }

int EnvUngetcRouter(void *theEnv, int ch, const char *logicalName)
  {
   struct routerData *theData = RouterData(theEnv);

   // Pushing back EOF leaves the stream unchanged, as the C library defines it, so a reader may
   // hand back whatever ended its token.
   if (NamesStream(logicalName, theData->FastLoadFile))
     { return std::ungetc(ch, theData->FastLoadFile); }

   if ((theData->FastGetcName != nullptr) && (logicalName == theData->FastGetcName))
     {
      // The string is not written to: stepping back makes the next read deliver its own character
      // again, whatever ch is. At index 0 there is nothing to step back over.
      if (theData->FastGetcIndex > 0) theData->FastGetcIndex--;
      return ch;
     }

   // The router is searched for afresh, not remembered from the last read, so a change of the list
   // or of the active flags in between can send the character to another router.
   struct router *theRouter = FirstServer(theEnv, logicalName, &router::charunget, FALSE);
   if (theRouter != nullptr)
     {
      return CallEnvironmentAware(theEnv, theRouter->environmentAware, theRouter->charunget, ch,
                                  logicalName);
     }

   UnrecognizedRouterMessage(theEnv, logicalName);
   return -1;
  }

int PrintNRouter(void *theEnv, const char *logicalName, const char *str, unsigned long length)
  {
   // The count stops at the terminator or at length, whichever comes first, so str needs no
   // terminator within its first length characters. For "hello" and 3 the copy is "hel" in 4
   // bytes; for "hi" and 10 it is "hi" in 3.
   size_t count = strnlen(str, (size_t) length);
   char *tempStr = (char *) gm2(theEnv, count + 1);

   std::memcpy(tempStr, str, count);
   tempStr[count] = '\0';
   int rv = EnvPrintRouter(theEnv, logicalName, tempStr);
   // The pool is given back the same size that was requested, count + 1.
   rm(theEnv, tempStr, count + 1);
   return rv;
  }

void EnvExitRouter(void *theEnv, int num)
  {
   // Clears what an earlier, aborted exit left behind; otherwise that old request would also stop
   // this one.
   RouterData(theEnv)->AbortExitFlag = FALSE;

   /* An exit function may delete its own router: the successor is taken
      before each call. */
   struct router *theRouter = RouterData(theEnv)->RouterList;
   while (theRouter != nullptr)
     {
      struct router *nextRouter = theRouter->next;
      if (theRouter->active && (theRouter->exiter != nullptr))
        {
         CallEnvironmentAware(theEnv, theRouter->environmentAware, theRouter->exiter, num);
        }
      theRouter = nextRouter;
     }

   // The flag is looked at only after the whole list has been walked: an abort keeps the process
   // alive but does not spare the remaining routers their exit functions.
   if (RouterData(theEnv)->AbortExitFlag) return;
   genexit(num);
  }

// Takes effect only when called while EnvExitRouter is running its exit functions, since a flag
// set earlier is cleared at the start of the exit.
void AbortExit(void *theEnv)
  {
   RouterData(theEnv)->AbortExitFlag = TRUE;
  }

intBool EnvAddRouterWithContext(void *theEnv, const char *routerName, int priority,
                                RouterQueryFunction queryFunction,
                                RouterPrintFunction printFunction,
                                RouterGetcFunction getcFunction,
                                RouterUngetcFunction ungetcFunction,
                                RouterExitFunction exitFunction, void *context)
  {
   return AddRouterRecord(theEnv, routerName, priority, queryFunction, printFunction,
                          getcFunction, ungetcFunction, exitFunction, context, TRUE);
  }

intBool EnvAddRouter(void *theEnv, const char *routerName, int priority,
                     RouterQueryFunction queryFunction, RouterPrintFunction printFunction,
                     RouterGetcFunction getcFunction, RouterUngetcFunction ungetcFunction,
                     RouterExitFunction exitFunction)
  {
   return AddRouterRecord(theEnv, routerName, priority, queryFunction, printFunction,
                          getcFunction, ungetcFunction, exitFunction, nullptr, TRUE);
  }

intBool AddRouter(const char *routerName, int priority,
                  int (*queryFunction)(const char *),
                  int (*printFunction)(const char *, const char *),
                  int (*getcFunction)(const char *),
                  int (*ungetcFunction)(int, const char *),
                  int (*exitFunction)(int))
  {
   // The final FALSE belongs with the casts: it makes CallEnvironmentAware restore the shorter
   // signatures. Passing TRUE here would call these functions with an argument they do not take.
   return AddRouterRecord(GetCurrentEnvironment(), routerName, priority,
                          RouterFunctionCast<RouterQueryFunction>(queryFunction),
                          RouterFunctionCast<RouterPrintFunction>(printFunction),
                          RouterFunctionCast<RouterGetcFunction>(getcFunction),
                          RouterFunctionCast<RouterUngetcFunction>(ungetcFunction),
                          RouterFunctionCast<RouterExitFunction>(exitFunction), nullptr, FALSE);
  }

int EnvDeleteRouter(void *theEnv, const char *routerName)
  {
   // Holding the link that points to the record lets the first router be unlinked like any other.
   // The exit function is not called on deletion.
   struct router **link = LinkToNamedRecord(&RouterData(theEnv)->RouterList, &router::name, routerName);
   struct router *theRouter = *link;
   if (theRouter == nullptr) return FALSE;
   *link = theRouter->next;
   rtn_struct(theEnv, router, theRouter);
   return TRUE;
  }

// Asks only whether an active router accepts the name, not which functions it has, so TRUE does
// not promise that a print or a read will find a server. The fast load and save streams are not
// considered.
int QueryRouters(void *theEnv, const char *logicalName)
  {
   for (struct router *theRouter = RouterData(theEnv)->RouterList;
        theRouter != nullptr;
        theRouter = theRouter->next)
     { if (Serves(theEnv, theRouter, logicalName)) return TRUE; }
   return FALSE;
  }

int EnvDeactivateRouter(void *theEnv, const char *routerName)
  {
   return SetRouterActive(theEnv, routerName, FALSE);
  }

int EnvActivateRouter(void *theEnv, const char *routerName)
  {
   return SetRouterActive(theEnv, routerName, TRUE);
  }

// The stream is neither opened nor closed here; it stays with the caller, who passes null to end
// the shortcut.
void SetFastLoad(void *theEnv, FILE *filePtr)
  {
   RouterData(theEnv)->FastLoadFile = filePtr;
  }

void SetFastSave(void *theEnv, FILE *filePtr)
  {
   RouterData(theEnv)->FastSaveFile = filePtr;
  }

FILE *GetFastLoad(void *theEnv)
  {
   return RouterData(theEnv)->FastLoadFile;
  }

FILE *GetFastSave(void *theEnv)
  {
   return RouterData(theEnv)->FastSaveFile;
  }

char *CopyLogicalName(void *theEnv, const char *logicalName)
  {
   size_t size = std::strlen(logicalName) + 1;
   char *copy = (char *) gm2(theEnv, size);
   std::memcpy(copy, logicalName, size);
   return copy;
  }

// The size is worked out again from the text, so a copy made by CopyLogicalName must still have
// its original length when it is released.
void FreeLogicalName(void *theEnv, const char *logicalName)
  {
   rm(theEnv, (void *) logicalName, std::strlen(logicalName) + 1);
  }

void UnrecognizedRouterMessage(void *theEnv, const char *logicalName)
  {
   PrintErrorIDFormatted(theEnv, "ROUTER", 1, FALSE,
                         "Logical name %s was not recognized by any routers\n", logicalName);
  }

/* (exit [code]): a bad argument has already been reported, and then the
   process stays. */
void ExitCommand(void *theEnv)
  {
   int argCount = EnvArgCountCheck(theEnv, "exit", NO_MORE_THAN, 1);
   if (argCount == -1) return;

   int status = 0;
   if (argCount == 1)
     {
      DATA_OBJECT theArg;
      if (! EnvArgTypeCheck(theEnv, "exit", 1, INTEGER, &theArg)) return;
      // The argument can have the right type although its evaluation failed; then the process
      // stays too.
      if (GetEvaluationError(theEnv)) return;
      status = (int) DOToLong(theArg);
     }

   // This call comes back when an exit function has requested an abort, and the command then ends
   // like any other.
   EnvExitRouter(theEnv, status);
  }
