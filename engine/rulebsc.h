#ifndef VORTE_RULEBSC_H
#define VORTE_RULEBSC_H

/*
 * The basic commands of the defrule construct: its reset, clear and save
 * hooks, the watch items "rules" and "activations" at the level of single
 * rules, and the commands that list, print and delete rules.
 */

#include "evaluatn.h"
#include "moduldef.h"

void DefruleBasicCommands(void *theEnv);
void ResetDefrules(void *theEnv);

/* Commands. */
void UndefruleCommand(void *theEnv);
void GetDefruleListFunction(void *theEnv, DATA_OBJECT_PTR returnValue);
void *DefruleModuleFunction(void *theEnv);
void PPDefruleCommand(void *theEnv);
void ListDefrulesCommand(void *theEnv);

/* Their host forms. */
intBool EnvUndefrule(void *theEnv, void *theDefrule);
void EnvGetDefruleList(void *theEnv, DATA_OBJECT_PTR returnValue, void *theModule);
int PPDefrule(void *theEnv, const char *defruleName, const char *logicalName);
void EnvListDefrules(void *theEnv, const char *logicalName, void *theModule);

/* Per-rule watch flags, set on every disjunct. */
unsigned EnvGetDefruleWatchActivations(void *theEnv, void *rulePtr);
unsigned EnvGetDefruleWatchFirings(void *theEnv, void *rulePtr);
void EnvSetDefruleWatchActivations(void *theEnv, unsigned newState, void *rulePtr);
void EnvSetDefruleWatchFirings(void *theEnv, unsigned newState, void *rulePtr);
unsigned DefruleWatchAccess(void *theEnv, int code, unsigned newState, struct expr *argExprs);
unsigned DefruleWatchPrint(void *theEnv, const char *logName, int code, struct expr *argExprs);

#endif
