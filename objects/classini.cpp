#include "classini.h"

#include "inscom.h"
#include "objbin.h"

/* The class record starts with empty tables; the instance and image
   records follow. Nothing else is registered until the object system
   brings its constructs, functions and hooks. */
void SetupObjectSystem(void *theEnv)
  {
   AllocateEnvironmentData(theEnv, DEFCLASS_DATA, sizeof(struct defclassData), nullptr);
   SetupInstances(theEnv);
   SetupObjectsBload(theEnv);
  }

/* The system classes come with the class model; until then a clear leaves
   the class tables empty. */
void CreateSystemClasses(void *)
  {
  }
