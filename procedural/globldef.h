#ifndef VORTE_GLOBLDEF_H
#define VORTE_GLOBLDEF_H

/*
 * Defglobals: module-level variables ?*name* with an initial-value
 * expression that reset re-evaluates. This module holds the records, their
 * registration as a construct kind, the definition of a variable, the
 * value reads and writes with their trace line, the lookups, the marks of
 * the variables visible from the current module, the changed flag and the
 * per-variable watch flags. The parser is globlpsr, the commands globlbsc
 * and globlcom.
 */

#include "constrct.h"
#include "evaluatn.h"
#include "expressn.h"
#include "moduldef.h"

struct defglobal
  {
   struct constructHeader header;
   unsigned int watch : 1;
   /* Visible from the current module, as of the last scope update. */
   unsigned int inScope : 1;
   /* References from expressions; a referenced defglobal cannot be deleted. */
   int busyCount;
   DATA_OBJECT current;
   /* The initial-value expression, in the shared expression table. */
   struct expr *initial;
  };

struct defglobalModule
  {
   struct defmoduleItemHeader header;
  };

struct defglobalData
  {
   struct construct *DefglobalConstruct;
   int DefglobalModuleIndex;
   /* Set whenever a value is stored or a defglobal is removed; whoever
      shows the defglobals clears it (EnvSetGlobalsChanged). */
   int ChangeFlag;
   int ResetGlobals;
   struct entityRecord GlobalInfo;
   struct entityRecord DefglobalPtrRecord;
   /* The module change count at the last scope update: the inScope marks
      are made again once the current module has changed since. */
   int LastModuleIndex;
   /* The module whose defglobals GetNextDefglobalInScope is walking. */
   struct defmodule *TheDefmodule;
   struct CodeGeneratorItem *DefglobalCodeItem;
  };

inline struct defglobalData *DefglobalData(void *theEnv)
  { return (struct defglobalData *) GetEnvironmentData(theEnv, DEFGLOBAL_DATA); }

/* The flag of the watch item "globals": one for the whole process. */
extern unsigned WatchGlobals;

#define EnvGetDefglobalName(theEnv, x) GetConstructNameString((struct constructHeader *) (x))
#define EnvGetDefglobalPPForm(theEnv, x) GetConstructPPForm(theEnv, (struct constructHeader *) (x))

void InitializeDefglobals(void *theEnv);
void *EnvFindDefglobal(void *theEnv, const char *globalName);
struct defglobal *QFindDefglobal(void *theEnv, struct symbolHashNode *globalName);
/* The one defglobal of that name visible from the current module; none
   after printing notFoundMessage, or the ambiguous-reference message when
   several modules supply one. */
struct defglobal *FindVisibleDefglobal(void *theEnv, const char *variableName,
                                       void (*notFoundMessage)(void *, const char *));
void *EnvGetNextDefglobal(void *theEnv, void *defglobalPtr);
struct defglobal *GetNextDefglobalInScope(void *theEnv, struct defglobal *theGlobal);
void UpdateDefglobalScope(void *theEnv);
intBool EnvIsDefglobalDeletable(void *theEnv, void *ptr);
intBool EnvGetDefglobalValue(void *theEnv, const char *variableName, DATA_OBJECT_PTR vPtr);
intBool EnvSetDefglobalValue(void *theEnv, const char *variableName, DATA_OBJECT_PTR vPtr);
void QSetDefglobalValue(void *theEnv, struct defglobal *theGlobal, DATA_OBJECT_PTR vPtr,
                        int resetVar);
intBool QGetDefglobalValue(void *theEnv, void *vTheGlobal, DATA_OBJECT_PTR vPtr);
/* "?*name* = value", without a line end. */
void PrintDefglobalValueForm(void *theEnv, const char *logicalName, void *vTheGlobal);
void EnvGetDefglobalValueForm(void *theEnv, char *buffer, size_t bufferLength, void *vTheGlobal);
int EnvGetGlobalsChanged(void *theEnv);
void EnvSetGlobalsChanged(void *theEnv, int value);
unsigned EnvGetDefglobalWatch(void *theEnv, void *theGlobal);
void EnvSetDefglobalWatch(void *theEnv, unsigned newState, void *theGlobal);
/* Records a new or redefined defglobal of the current module with its value
   and initial expression (a parsed tree, which is released). */
void AddDefglobal(void *theEnv, struct symbolHashNode *name, DATA_OBJECT_PTR vPtr,
                  struct expr *ePtr);

#endif
