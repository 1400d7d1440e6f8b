#ifndef VORTE_MSGCOM_H
#define VORTE_MSGCOM_H

/*
 * Message handler commands and the host operations that walk the handlers
 * of a class by their 1-based position in the class's handler array.
 */

#include "envrnmnt.h"
#include "msgfun.h"

/* 0 gives the first index (0 when the class has no handler); the last
   index gives 0; any other index the next one. */
unsigned EnvGetNextDefmessageHandler(void *theEnv, void *theDefclass, unsigned theIndex);
struct messageHandler *GetDefmessageHandlerPointer(void *theDefclass, unsigned theIndex);
const char *EnvGetDefmessageHandlerName(void *theEnv, void *theDefclass, unsigned theIndex);

#endif
