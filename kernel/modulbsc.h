#ifndef VORTE_MODULBSC_H
#define VORTE_MODULBSC_H

/*
 * The basic defmodule commands and the clear and save hooks of modules.
 */

#include "envrnmnt.h"
#include "evaluatn.h"

void DefmoduleBasicCommands(void *theEnv);
void EnvGetDefmoduleList(void *theEnv, DATA_OBJECT_PTR_ARG returnValue);
void ListDefmodulesCommand(void *theEnv);
void EnvListDefmodules(void *theEnv, const char *logicalName);
void PPDefmoduleCommand(void *theEnv);
int PPDefmodule(void *theEnv, const char *defmoduleName, const char *logicalName);

#endif
