#include "objbin.h"

/* The record starts empty: no image has loaded classes, and no image item
   is registered for them. */
void SetupObjectsBload(void *theEnv)
  {
   AllocateEnvironmentData(theEnv, OBJECT_BLOAD_DATA, sizeof(struct objectBinaryData), nullptr);
  }

void *BloadDefclassModuleReference(void *theEnv, int theIndex)
  {
   return &ObjectBinaryData(theEnv)->LoadedModules[theIndex];
  }
