/*
 * Declares the commands and their host-callable counterparts; a null module given to
 * EnvShowDefglobals means every module, and EnvSetResetGlobals returns the previous setting.
 */
#ifndef VORTE_GLOBLCOM_H
#define VORTE_GLOBLCOM_H

/*
 * The reset-globals setting and show-defglobals.
 */

#include "envrnmnt.h"

void DefglobalCommandDefinitions(void *theEnv);
int SetResetGlobalsCommand(void *theEnv);
intBool EnvSetResetGlobals(void *theEnv, int value);
int GetResetGlobalsCommand(void *theEnv);
intBool EnvGetResetGlobals(void *theEnv);
void ShowDefglobalsCommand(void *theEnv);
void EnvShowDefglobals(void *theEnv, const char *logicalName, void *vTheModule);

#endif
