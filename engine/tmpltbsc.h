#ifndef VORTE_TMPLTBSC_H
#define VORTE_TMPLTBSC_H

/*
 * The deftemplate construct's commands (undeftemplate, list-deftemplates,
 * ppdeftemplate, get-deftemplate-list, deftemplate-module), its clear and
 * save hooks, and the per-template flags of the watch item "facts".
 */

#include "envrnmnt.h"
#include "evaluatn.h"
#include "expressn.h"

void DeftemplateBasicCommands(void *theEnv);
void UndeftemplateCommand(void *theEnv);
intBool EnvUndeftemplate(void *theEnv, void *theDeftemplate);
void GetDeftemplateListFunction(void *theEnv, DATA_OBJECT_PTR returnValue);
void EnvGetDeftemplateList(void *theEnv, DATA_OBJECT_PTR returnValue, void *theModule);
void *DeftemplateModuleFunction(void *theEnv);
void PPDeftemplateCommand(void *theEnv);
int PPDeftemplate(void *theEnv, const char *deftemplateName, const char *logicalName);
void ListDeftemplatesCommand(void *theEnv);
void EnvListDeftemplates(void *theEnv, const char *logicalName, void *theModule);
unsigned EnvGetDeftemplateWatch(void *theEnv, void *theTemplate);
void EnvSetDeftemplateWatch(void *theEnv, unsigned newState, void *theTemplate);
/* The access and print operations of the watch item "facts": with template
   names they set or list the flags of those templates only. */
unsigned DeftemplateWatchAccess(void *theEnv, int code, unsigned newState, struct expr *argExprs);
unsigned DeftemplateWatchPrint(void *theEnv, const char *logName, int code, struct expr *argExprs);

#endif
