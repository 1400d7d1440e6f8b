#ifndef VORTE_GENRCFUN_H
#define VORTE_GENRCFUN_H

/*
 * Generic functions: the records of a generic function (defgeneric), of
 * its methods (method) and of the parameter restrictions of a method
 * (restriction), the environment record of the construct kind, and the
 * operations that the commands, the parser and the dispatcher share:
 * finding methods, the method description, busy counts, previews and the
 * rules and steps of deletion.
 *
 * Invariants: the methods array of a generic holds exactly mcnt methods,
 * in precedence order (the most specific first), and no two of them share
 * an index; each class named by a restriction carries one busy count for
 * that restriction for as long as the restriction exists; the busy count
 * of a generic counts the installed calls of it in the expressions of
 * other constructs (calls in its own method bodies are left out) and the
 * dispatches and previews now running.
 */

#include <cstddef>

#include "constrct.h"
#include "evaluatn.h"
#include "expressn.h"
#include "moduldef.h"
#include "scanner.h"

struct CodeGeneratorItem;
struct defclass;

struct restriction
  {
   /* tcnt classes; none when tcnt is 0, which allows every type. */
   struct defclass **types;
   /* Must not evaluate to FALSE for the argument; none when absent. */
   struct expr *query;
   unsigned tcnt;
  };

typedef struct restriction RESTRICTION;

struct method
  {
   /* The method's number within its generic, which users name it by; never
      changed by reordering. */
   unsigned index;
   /* Executions of the method under way plus applicability tests of it. */
   unsigned busy;
   /* The number of parameters, the wildcard included. */
   int restrictionCount;
   int minRestrictions;
   /* -1 when the last parameter is a wildcard. */
   int maxRestrictions;
   int localVarCount;
   /* An implicit method made from a system function's restriction text;
      its body is a call of that function. */
   unsigned system : 1;
   unsigned trace : 1;
   RESTRICTION *restrictions;
   struct expr *actions;
   char *ppForm;
   struct userData *usrData;
  };

typedef struct method DEFMETHOD;

struct defgeneric
  {
   struct constructHeader header;
   /* References from expressions plus calls and previews under way; the
      calls in the generic's own method bodies do not count (see
      genericBusyHold). */
   unsigned busy;
   unsigned trace;
   /* mcnt methods in precedence order, the most specific first. */
   DEFMETHOD *methods;
   unsigned mcnt;
   /* The index a method added without one receives. */
   unsigned new_index;
  };

typedef struct defgeneric DEFGENERIC;

struct defgenericModule
  {
   struct defmoduleItemHeader header;
  };

typedef struct defgenericModule DEFGENERIC_MODULE;

struct defgenericData
  {
   struct construct *ConstructEntry;
   int ModuleItemIndex;
   ENTITY_RECORD CallEntityRecord;
   unsigned WatchGenericFunctions;
   unsigned WatchMethods;
   /* The generic whose method runs, or is being previewed, and that
      method; none at top level. */
   DEFGENERIC *ExecutingGeneric;
   DEFMETHOD *ExecutingMethod;
   /* The argument a query restriction tests now. */
   DATA_OBJECT *QueryArgument;
   /* Calls and previews under way, counted from the evaluation of their
      arguments on (the generic becomes the executing one only later);
      clear waits for them. */
   unsigned CallsInProgress;
   /* The generic whose busy count is held (see HoldGenericBusyCount);
      none outside such a hold. */
   DEFGENERIC *BusyCountHolder;
   struct CodeGeneratorItem *GeneratorItem;
   struct token ParseToken;
  };

inline struct defgenericData *DefgenericData(void *theEnv)
  { return (struct defgenericData *) GetEnvironmentData(theEnv, DEFGENERIC_DATA); }

inline const char *EnvGetDefgenericName(void *, void *theGeneric)
  { return GetConstructNameString((struct constructHeader *) theGeneric); }

/* The description lengths of the listings: the method listings, the watch
   listing and the profile report. */
#define METHOD_DESCRIPTION_LENGTH 255
#define METHOD_WATCH_DESCRIPTION_LENGTH 59
#define METHOD_PROFILE_DESCRIPTION_LENGTH 510

/* Methods. FindMethodByIndex answers the 0-based position of the method
   with that index, -1 when there is none (so for every number below 1). */
int FindMethodByIndex(DEFGENERIC *gfunc, long theIndex);
intBool MethodsExecuting(DEFGENERIC *gfunc);
/* [GENRCFUN1]: the generic cannot be changed while a method runs. */
void MethodAlterError(void *theEnv, DEFGENERIC *gfunc);

/* The description of a method ("1  (INTEGER) ($? NUMBER <qry>)"), at most
   bufferSize - 1 characters of it (bufferSize is at least 1). */
void PrintMethod(void *theEnv, char *buffer, size_t bufferSize, DEFMETHOD *meth);
/* The generic's name, after its module's name and "::" when it lives
   outside the current module. */
void PrintGenericName(void *theEnv, const char *logicalName, DEFGENERIC *gfunc);

/* Checks of the commands: the generic a name gives, or none after
   [GENRCFUN3]; the position of a method, or -1 after [GENRCFUN2]. Both
   set the evaluation error when they fail. */
DEFGENERIC *CheckGenericExists(void *theEnv, const char *fname, const char *gname);
int CheckMethodExists(void *theEnv, const char *fname, DEFGENERIC *gfunc, long mi);

/* The busy operations of GCALL nodes. The decrement does nothing while a
   clear runs: the generic a call names may already be gone. */
void IncrementGenericBusyCount(void *theEnv, void *value);
void DecrementGenericBusyCount(void *theEnv, void *value);

/* Calls of a generic from its own methods (bodies and query restrictions)
   do not count in its busy count: the count is held while such a method
   is installed or deinstalled and put back afterwards. Meanwhile it may
   pass below zero (a deinstalled self-call was never counted), which the
   decrement allows for the held generic alone. Holds of one generic may
   nest. */
struct genericBusyHold
  {
   DEFGENERIC *generic;
   unsigned busy;
   DEFGENERIC *outerHolder;
  };
genericBusyHold HoldGenericBusyCount(void *theEnv, DEFGENERIC *gfunc);
void RestoreGenericBusyCount(void *theEnv, const genericBusyHold &hold);

/* Prints on "wdisplay" every method of the generic applicable to the
   arguments of the current procedure frame, in precedence order. */
void DisplayGenericCore(void *theEnv, DEFGENERIC *gfunc);

/* Deletion. DeleteMethodInfo releases everything a method holds, keeping
   the generic's busy count as it was (a body calling its own generic
   never counted in it); DestroyMethodInfo frees the same at environment
   destruction without touching other records. RemoveDefgenericMethod
   removes the method at the position (FALSE for a system method, after
   [GENRCCOM4]); RemoveAllExplicitMethods keeps only the system methods
   (FALSE, with nothing changed, while a method runs). RemoveDefgeneric
   frees a generic already unlinked from its module. ClearDefmethods and
   ClearDefgenerics work on the generics of the current module. */
void DeleteMethodInfo(void *theEnv, DEFGENERIC *gfunc, DEFMETHOD *meth);
void DestroyMethodInfo(void *theEnv, DEFMETHOD *meth);
intBool RemoveDefgenericMethod(void *theEnv, DEFGENERIC *gfunc, int position);
intBool RemoveAllExplicitMethods(void *theEnv, DEFGENERIC *gfunc);
void RemoveDefgeneric(void *theEnv, void *vgfunc);
intBool ClearDefmethods(void *theEnv);
intBool ClearDefgenerics(void *theEnv);
int ClearDefgenericsReady(void *theEnv);

#endif
