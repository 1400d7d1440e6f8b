#ifndef VORTE_DEFINS_H
#define VORTE_DEFINS_H

/*
 * The definstances construct: a named, module-scoped set of instance
 * definitions that is made into instances at every reset, after every
 * instance has been deleted. Every clear also creates the definstances
 * "initial-object", which makes the instance [initial-object] of class
 * INITIAL-OBJECT at each reset; it has no pretty-print text.
 *
 * A definstances is busy while its own reset runs: it cannot then be
 * deleted or redefined, and a clear is refused.
 */

#include "envrnmnt.h"
#include "constrct.h"
#include "evaluatn.h"
#include "moduldef.h"

struct expr;
struct CodeGeneratorItem;

struct definstances
  {
   struct constructHeader header;
   unsigned busy;
   /* The packed chain of make-instance (or active-make-instance) calls, one
      per instance definition, linked through nextArg. */
   struct expr *mkinstance;
  };

typedef struct definstances DEFINSTANCES;

struct definstancesModule
  {
   struct defmoduleItemHeader header;
  };

typedef struct definstancesModule DEFINSTANCES_MODULE;

struct definstancesData
  {
   struct construct *ConstructRecord;
   int ModuleItemIndex;
   struct CodeGeneratorItem *DefinstancesCodeItem;
  };

inline struct definstancesData *DefinstancesData(void *theEnv)
  { return (struct definstancesData *) GetEnvironmentData(theEnv, DEFINSTANCES_DATA); }

void SetupDefinstances(void *theEnv);

/* User functions. */
void UndefinstancesCommand(void *theEnv);
void PPDefinstancesCommand(void *theEnv);
void ListDefinstancesCommand(void *theEnv);
void GetDefinstancesListFunction(void *theEnv, DATA_OBJECT_PTR_ARG result);
void *GetDefinstancesModuleCommand(void *theEnv);

/* Host operations. With none, EnvGetNextDefinstances gives the first of
   the current module; EnvFindDefinstances accepts "module::name". */
void *EnvGetNextDefinstances(void *theEnv, void *ptr);
void *EnvFindDefinstances(void *theEnv, const char *name);
intBool EnvIsDefinstancesDeletable(void *theEnv, void *ptr);
/* Deletes a definstances, or with none every one of the current module;
   FALSE when one could not be deleted. */
intBool EnvUndefinstances(void *theEnv, void *vptr);
void EnvListDefinstances(void *theEnv, const char *logicalName, struct defmodule *theModule);
void EnvGetDefinstancesList(void *theEnv, DATA_OBJECT *returnValue, struct defmodule *theModule);
/* The save hook: the pretty-print texts of the module's definstances. */
void SaveDefinstances(void *theEnv, void *theModule, const char *logName);

#endif
