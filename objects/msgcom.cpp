#include "msgcom.h"

#include "classfun.h"

unsigned EnvGetNextDefmessageHandler(void *, void *theDefclass, unsigned theIndex)
  {
   struct defclass *cls = (struct defclass *) theDefclass;
   if (theIndex == 0) return (cls->handlerCount > 0) ? 1 : 0;
   if (theIndex == cls->handlerCount) return 0;
   return theIndex + 1;
  }

struct messageHandler *GetDefmessageHandlerPointer(void *theDefclass, unsigned theIndex)
  {
   return &((struct defclass *) theDefclass)->handlers[theIndex - 1];
  }

const char *EnvGetDefmessageHandlerName(void *, void *theDefclass, unsigned theIndex)
  {
   return ValueToString(GetDefmessageHandlerPointer(theDefclass, theIndex)->name);
  }

char *EnvGetDefmessageHandlerPPForm(void *, void *theDefclass, unsigned theIndex)
  {
   return GetDefmessageHandlerPointer(theDefclass, theIndex)->ppForm;
  }

/* No handler construct, function or system handler is registered yet. */
void SetupMessageHandlers(void *)
  {
  }
