#ifndef VORTE_DFFCTDEF_H
#define VORTE_DFFCTDEF_H

/*
 * Deffacts: named lists of facts that every reset asserts, held as one
 * packed "assert" call (or a "progn" of several); the records, the
 * per-module list, the environment data and the construct's set-up.
 */

#include "constrct.h"
#include "evaluatn.h"
#include "moduldef.h"

struct expr;

struct deffacts
  {
   struct constructHeader header;
   struct expr *assertList;
  };

struct deffactsModule
  {
   struct defmoduleItemHeader header;
  };

struct deffactsData
  {
   struct construct *DeffactsConstruct;
   int DeffactsModuleIndex;
   struct CodeGeneratorItem *DeffactsCodeItem;
  };

inline struct deffactsData *DeffactsData(void *theEnv)
  { return (struct deffactsData *) GetEnvironmentData(theEnv, DEFFACTS_DATA); }

#define EnvGetDeffactsName(theEnv, x) GetConstructNameString((struct constructHeader *) (x))
#define EnvGetDeffactsPPForm(theEnv, x) GetConstructPPForm(theEnv, (struct constructHeader *) (x))

void InitializeDeffacts(void *theEnv);
void *EnvFindDeffacts(void *theEnv, const char *deffactsName);
void *EnvGetNextDeffacts(void *theEnv, void *deffactsPtr);
intBool EnvIsDeffactsDeletable(void *theEnv, void *ptr);
/* A deffacts of the given name that holds the installed assertions packed;
   the caller still owns the chain given and enters the record in its
   module. */
struct deffacts *CreateDeffacts(void *theEnv, struct symbolHashNode *name, struct expr *assertions);

#endif
