#include "objbin.h"

/* The record starts empty: no image has loaded classes. The image item
   itself is registered with the class model. */
void SetupObjectsBload(void *theEnv)
  {
   AllocateEnvironmentData(theEnv, OBJECT_BLOAD_DATA, sizeof(struct objectBinaryData), nullptr);
  }
