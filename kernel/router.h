/*
 * Defines the record of one router, the state an environment keeps for routing, and the functions
 * that work on both. Callers register a record under a router name, then print or read by logical
 * name, and the list in routerData links the two. The state is reached through the environment
 * pointer, so each environment has its own list and shortcuts.
 */
#ifndef VORTE_ROUTER_H
#define VORTE_ROUTER_H

/*
 * I/O routers: every character of input and output goes through a logical
 * name; the first active router, by descending priority, whose query accepts
 * the name serves the request.
 */

#include <cstdio>

#include "envrnmnt.h"

/* These are logical names, matched by their text, unlike the fast load, save and string names,
   which are matched by address. */
#define WWARNING "wwarning"
#define WERROR "werror"
#define WTRACE "wtrace"
#define WDIALOG "wdialog"
#define WPROMPT "wvorte"
#define WDISPLAY "wdisplay"
#define STDOUT "stdout"
#define STDIN "stdin"

struct router
  {
   /* Identifies the router for deletion and activation; it is not a logical name, which only the
      query function judges. The text belongs to whoever registered the router. */
   const char *name;
   int active;
   int priority;
   /* Selects the call form: when FALSE, the function pointers below really have signatures without
      the environment and must be called only through CallEnvironmentAware. */
   short int environmentAware;
   void *context;
   /* Must answer exactly 1 to accept a name. */
   int (*query)(void *, const char *);
   /* This and the three function pointers after it may be null, and the router is then passed over
      for that operation. */
   int (*printer)(void *, const char *, const char *);
   int (*exiter)(void *, int);
   int (*charget)(void *, const char *);
   int (*charunget)(void *, int, const char *);
   struct router *next;
  };

struct routerData
  {
   int CommandInputCount;
   /* Null while no string is being read. FastGetcString is read only for requests that carry this
      same pointer. */
   const char *FastGetcName;
   const char *FastGetcString;
   /* Position of the next character to read: 1 after one character of "ab" has been read, and 0
      again after an unget. */
   long FastGetcIndex;
   struct router *RouterList;
   FILE *FastLoadFile;
   FILE *FastSaveFile;
   /* Cleared when an exit begins and tested when the exit functions have run. */
   int AbortExitFlag;
  };

/* Usable only after InitializeDefaultRouters has allocated the block for this environment. */
inline struct routerData *RouterData(void *theEnv)
  { return (struct routerData *) GetEnvironmentData(theEnv, ROUTER_DATA); }

/* The router function types. Routers that are not environment-aware are
   registered with the same pointers and called without the environment. */
typedef int (*RouterQueryFunction)(void *, const char *);
typedef int (*RouterPrintFunction)(void *, const char *, const char *);
typedef int (*RouterGetcFunction)(void *, const char *);
typedef int (*RouterUngetcFunction)(void *, int, const char *);
typedef int (*RouterExitFunction)(void *, int);

void InitializeDefaultRouters(void *theEnv);
int EnvPrintRouter(void *theEnv, const char *logicalName, const char *str);
int EnvGetcRouter(void *theEnv, const char *logicalName);
int EnvUngetcRouter(void *theEnv, int ch, const char *logicalName);
int PrintNRouter(void *theEnv, const char *logicalName, const char *str, unsigned long length);
void EnvExitRouter(void *theEnv, int num);
void AbortExit(void *theEnv);
intBool EnvAddRouterWithContext(void *theEnv, const char *routerName, int priority,
                                RouterQueryFunction queryFunction,
                                RouterPrintFunction printFunction,
                                RouterGetcFunction getcFunction,
                                RouterUngetcFunction ungetcFunction,
                                RouterExitFunction exitFunction, void *context);
intBool EnvAddRouter(void *theEnv, const char *routerName, int priority,
                     RouterQueryFunction queryFunction, RouterPrintFunction printFunction,
                     RouterGetcFunction getcFunction, RouterUngetcFunction ungetcFunction,
                     RouterExitFunction exitFunction);
intBool AddRouter(const char *routerName, int priority,
                  int (*queryFunction)(const char *),
                  int (*printFunction)(const char *, const char *),
                  int (*getcFunction)(const char *),
                  int (*ungetcFunction)(int, const char *),
                  int (*exitFunction)(int));
int EnvDeleteRouter(void *theEnv, const char *routerName);
int QueryRouters(void *theEnv, const char *logicalName);
int EnvDeactivateRouter(void *theEnv, const char *routerName);
int EnvActivateRouter(void *theEnv, const char *routerName);
void SetFastLoad(void *theEnv, FILE *filePtr);
void SetFastSave(void *theEnv, FILE *filePtr);
FILE *GetFastLoad(void *theEnv);
FILE *GetFastSave(void *theEnv);
void UnrecognizedRouterMessage(void *theEnv, const char *logicalName);
/* A pooled copy of a logical name, for the routers and sources that keep
   their own, and its release. */
char *CopyLogicalName(void *theEnv, const char *logicalName);
/* Only for names from CopyLogicalName: the text goes back to the pool, so a literal such as STDOUT
   must not be passed. */
void FreeLogicalName(void *theEnv, const char *logicalName);
void ExitCommand(void *theEnv);

#endif
