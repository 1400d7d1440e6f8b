#include "classini.h"

#include "inscom.h"
#include "objbin.h"

/* The class record starts with empty tables; the instance and image
   records follow. No class construct, function or hook is registered. */
void SetupObjectSystem(void *theEnv)
  {
   AllocateEnvironmentData(theEnv, DEFCLASS_DATA, sizeof(struct defclassData), nullptr);
   SetupInstances(theEnv);
   SetupObjectsBload(theEnv);
  }

/* Without a class model there are no system classes to build: a clear
   leaves the class tables empty. */
void CreateSystemClasses(void *)
  {
  }
