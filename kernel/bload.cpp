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
   PrintErrorIDFormatted(theEnv, "BLOAD", 1, TRUE,
                         "Cannot load %s construct with binary load in effect.\n", constructName);
  }
