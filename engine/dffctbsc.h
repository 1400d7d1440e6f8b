#ifndef VORTE_DFFCTBSC_H
#define VORTE_DFFCTBSC_H

/*
 * The deffacts construct's reset, clear and save hooks and its commands
 * (undeffacts, list-deffacts, ppdeffacts, get-deffacts-list,
 * deffacts-module).
 */

#include "envrnmnt.h"
#include "evaluatn.h"

void DeffactsBasicCommands(void *theEnv);
void UndeffactsCommand(void *theEnv);
intBool EnvUndeffacts(void *theEnv, void *theDeffacts);
void GetDeffactsListFunction(void *theEnv, DATA_OBJECT_PTR returnValue);
void EnvGetDeffactsList(void *theEnv, DATA_OBJECT_PTR returnValue, void *theModule);
void *DeffactsModuleFunction(void *theEnv);
void PPDeffactsCommand(void *theEnv);
int PPDeffacts(void *theEnv, const char *deffactsName, const char *logicalName);
void ListDeffactsCommand(void *theEnv);
void EnvListDeffacts(void *theEnv, const char *logicalName, void *theModule);

#endif
