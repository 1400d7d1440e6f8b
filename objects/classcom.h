#ifndef VORTE_CLASSCOM_H
#define VORTE_CLASSCOM_H

/*
 * The construct-level operations of defclass: finding a class by name with
 * module qualification and module visibility, iterating the classes of a
 * module, deciding whether a class may be deleted and deleting it, the
 * commands undefclass, ppdefclass, list-defclasses and get-defclass-list,
 * the per-class watch flags behind the watch items "instances" and
 * "slots", saving classes with their message handlers, the class-defaults
 * mode with its commands, and two checks of the class examination
 * functions.
 *
 * Every lookup answers none for a class that is being replaced and not yet
 * installed.
 */

#include "envrnmnt.h"
#include "evaluatn.h"
#include "expressn.h"
#include "classfun.h"

struct defmodule;

/* Lookup. EnvFindDefclass: the class of that name (optionally
   "module::name") that belongs to the named module, the current one when
   none is named, or is a system class. LookupDefclassInScope: the class of
   that name visible from the current module. LookupDefclassByMdlOrScope:
   "module::name" finds the class of that module, a plain name as
   LookupDefclassInScope. LookupDefclassAnywhere: the class of that name in
   the module, in any module for none. */
void *EnvFindDefclass(void *theEnv, const char *classAndModuleName);
DEFCLASS *LookupDefclassByMdlOrScope(void *theEnv, const char *classAndModuleName);
DEFCLASS *LookupDefclassInScope(void *theEnv, const char *className);
DEFCLASS *LookupDefclassAnywhere(void *theEnv, struct defmodule *theModule, const char *className);
/* TRUE when the class is visible in the module (the current one for
   none). */
intBool DefclassInScope(void *theEnv, DEFCLASS *theDefclass, struct defmodule *theModule);
/* With none, the first class of the current module; then the next one. */
void *EnvGetNextDefclass(void *theEnv, void *ptr);

/* Deletion. A class may be deleted unless a binary image is loaded, it is
   a system class, or it or a subclass is in use. EnvUndefclass deletes the
   class with all its subclasses; with none, every deletable user class of
   the current module. */
intBool EnvIsDefclassDeletable(void *theEnv, void *ptr);
int EnvUndefclass(void *theEnv, void *theDefclass);

/* Listing. A module of none means every module. */
void EnvListDefclasses(void *theEnv, const char *logicalName, struct defmodule *theModule);
void EnvGetDefclassList(void *theEnv, DATA_OBJECT_PTR returnValue, struct defmodule *theModule);

/* Watch flags per class. An abstract class keeps its instance trace. */
unsigned EnvGetDefclassWatchInstances(void *theEnv, void *theClass);
void EnvSetDefclassWatchInstances(void *theEnv, unsigned newState, void *theClass);
unsigned EnvGetDefclassWatchSlots(void *theEnv, void *theClass);
void EnvSetDefclassWatchSlots(void *theEnv, unsigned newState, void *theClass);
/* The access and print operations of the watch items "instances" (code 0)
   and "slots" (code 1). */
unsigned DefclassWatchAccess(void *theEnv, int code, unsigned newState, struct expr *argExprs);
unsigned DefclassWatchPrint(void *theEnv, const char *logName, int code, struct expr *argExprs);

/* The save hook: each class of the module with a pretty-print form, then
   its handlers that have one. */
void SaveDefclasses(void *theEnv, void *theModule, const char *logName);

/* The class-defaults mode: CONVENIENCE_MODE or CONSERVATION_MODE. */
const char *GetClassDefaultsModeName(unsigned short mode);
unsigned short EnvSetClassDefaultsMode(void *theEnv, unsigned short value);
unsigned short EnvGetClassDefaultsMode(void *theEnv);

/* Checks of the examination functions. HasSuperclass: TRUE when other is
   a proper superclass of theDefclass. CheckClassAndSlot: argument 1 names
   a class visible here (else error CLASSFUN 1), argument 2 is a symbol,
   which is answered; none after an error. */
intBool HasSuperclass(DEFCLASS *theDefclass, DEFCLASS *other);
struct symbolHashNode *CheckClassAndSlot(void *theEnv, const char *func, DEFCLASS **cls);

/* User functions. */
void UndefclassCommand(void *theEnv);
void PPDefclassCommand(void *theEnv);
void ListDefclassesCommand(void *theEnv);
void GetDefclassListFunction(void *theEnv, DATA_OBJECT_PTR_ARG returnValue);
void *GetClassDefaultsModeCommand(void *theEnv);
void *SetClassDefaultsModeCommand(void *theEnv);

#endif
