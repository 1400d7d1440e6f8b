#include "bload.h"

#include "prntutil.h"
#include "router.h"

/* This build has no binary image loader, so no image is ever in effect. */
intBool Bloaded(void *)
  {
   return FALSE;
  }

void CannotLoadWithBloadMessage(void *theEnv, const char *constructName)
  {
   PrintErrorID(theEnv, "BLOAD", 1, TRUE);
   EnvPrintRouter(theEnv, WERROR, "Cannot load ");
   EnvPrintRouter(theEnv, WERROR, constructName);
   EnvPrintRouter(theEnv, WERROR, " construct with binary load in effect.\n");
  }
