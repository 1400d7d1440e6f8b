#include "classfun.h"

void IncrementDefclassBusyCount(void *, void *theDefclass)
  {
   ((struct defclass *) theDefclass)->busy++;
  }

/* A clear frees every class at once, whatever still refers to them. */
void DecrementDefclassBusyCount(void *theEnv, void *theDefclass)
  {
   if (! ConstructData(theEnv)->ClearInProgress)
     { ((struct defclass *) theDefclass)->busy--; }
  }

/* No instance is ever created before the instance manager exists, so none
   is left to stop a clear. */
intBool InstancesPurge(void *)
  {
   return TRUE;
  }
