/*
 * Gives the rest of the program its access to defglobal commands, in a form for the command
 * language and, for several of them, one for C++ callers.
 */
#ifndef VORTE_GLOBLBSC_H
#define VORTE_GLOBLBSC_H

/*
 * The defglobal construct's commands, its save and reset hooks and the watch
 * item "globals".
 */

#include "envrnmnt.h"
#include "evaluatn.h"

struct defmodule;

void DefglobalBasicCommands(void *theEnv);
/* Also runs after a binary load; has no effect while the reset-globals setting is off. */
void ResetDefglobals(void *theEnv);
void UndefglobalCommand(void *theEnv);
intBool EnvUndefglobal(void *theEnv, void *theDefglobal);
void GetDefglobalListFunction(void *theEnv, DATA_OBJECT_PTR returnValue);
void EnvGetDefglobalList(void *theEnv, DATA_OBJECT_PTR returnValue, void *theModule);
void *DefglobalModuleFunction(void *theEnv);
void PPDefglobalCommand(void *theEnv);
int PPDefglobal(void *theEnv, const char *defglobalName, const char *logicalName);
void ListDefglobalsCommand(void *theEnv);
void EnvListDefglobals(void *theEnv, const char *logicalName, void *theModule);

#endif
