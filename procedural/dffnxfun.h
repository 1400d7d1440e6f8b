#ifndef VORTE_DFFNXFUN_H
#define VORTE_DFFNXFUN_H

/*
 * Deffunctions: named procedures written in the language, with single-field
 * parameters, at most one trailing wildcard parameter and a body of actions.
 * This module holds the records, their registration as a construct kind, the
 * lookups, deletion, the commands, the watch item, what save writes and the
 * argument-count check of calls. The parser is dffnxpsr, the call dffnxexe.
 */

#include <cstdint>

#include "constrct.h"
#include "evaluatn.h"
#include "expressn.h"
#include "moduldef.h"
#include "scanner.h"

struct CodeGeneratorItem;

struct deffunctionStruct
  {
   struct constructHeader header;
   /* References from other constructs' expressions; the deffunction's own
      body does not count. */
   std::uint32_t busy;
   /* Activations now running. */
   std::uint32_t executing;
   std::uint16_t trace;
   /* The packed, installed body; none for a declared but not yet defined
      deffunction, or one whose deletion left it referenced. */
   struct expr *code;
   int minNumberOfParameters;
   /* The minimum, or -1 with a wildcard parameter. */
   int maxNumberOfParameters;
   int numberOfLocalVars;
  };

typedef struct deffunctionStruct DEFFUNCTION;

struct deffunctionModule
  {
   struct defmoduleItemHeader header;
  };

typedef struct deffunctionModule DEFFUNCTION_MODULE;

struct deffunctionData
  {
   struct construct *DeffunctionConstruct;
   int DeffunctionModuleIndex;
   ENTITY_RECORD DeffunctionEntityRecord;
   /* The flag of the watch item "deffunctions" (watch flags are unsigned). */
   unsigned WatchDeffunctions;
   struct CodeGeneratorItem *DeffunctionCodeItem;
   /* The innermost deffunction whose body runs now, or none. */
   DEFFUNCTION *ExecutingDeffunction;
   struct token DFInputToken;
  };

inline struct deffunctionData *DeffunctionData(void *theEnv)
  { return (struct deffunctionData *) GetEnvironmentData(theEnv, DEFFUNCTION_DATA); }

inline const char *EnvGetDeffunctionName(void *, void *theDeffunction)
  { return GetConstructNameString((struct constructHeader *) theDeffunction); }

void SetupDeffunctions(void *theEnv);

/* Lookups. EnvFindDeffunction finds a name in the current module, or in the
   module a qualified name gives; the other two find what is visible from the
   current module (an ambiguous name is reported and gives none), the second
   also a qualified name in its module. */
void *EnvFindDeffunction(void *theEnv, const char *name);
DEFFUNCTION *LookupDeffunctionInScope(void *theEnv, const char *name);
DEFFUNCTION *LookupDeffunctionByMdlOrScope(void *theEnv, const char *name);
void *EnvGetNextDeffunction(void *theEnv, void *ptr);

/* Deletion. EnvUndeffunction with none deletes every deffunction of the
   current module it can; RemoveDeffunction frees one already unlinked from
   its module. */
intBool EnvIsDeffunctionDeletable(void *theEnv, void *ptr);
int EnvUndeffunction(void *theEnv, void *vptr);
void RemoveDeffunction(void *theEnv, void *vdptr);
/* Deinstalls and frees the body; the deffunction's own busy count is kept,
   so that recursive calls in the body never count as references. */
void ReleaseDeffunctionBody(void *theEnv, DEFFUNCTION *dptr);

/* Listing and watching. A module of none means every module. */
void EnvListDeffunctions(void *theEnv, const char *logicalName, void *theModule);
void EnvGetDeffunctionList(void *theEnv, DATA_OBJECT_PTR returnValue, void *theModule);
unsigned EnvGetDeffunctionWatch(void *theEnv, void *dptr);
void EnvSetDeffunctionWatch(void *theEnv, unsigned newState, void *dptr);

/* TRUE when a call with that many arguments fits the parameter list;
   otherwise the count error is printed and the answer is FALSE (also for
   none). */
intBool CheckDeffunctionCall(void *theEnv, void *vdptr, int args);

/* User functions. */
void UndeffunctionCommand(void *theEnv);
void ListDeffunctionsCommand(void *theEnv);
void PPDeffunctionCommand(void *theEnv);
void GetDeffunctionListFunction(void *theEnv, DATA_OBJECT_PTR returnValue);
void *GetDeffunctionModuleCommand(void *theEnv);

#endif
