#include "objbin.h"

#include "bload.h"
#include "classini.h"
#include "msgcom.h"

namespace
  {
   /* No image holds classes yet: a loaded image gets the system classes
      and their handlers as a clear makes them. */
   void CreateSystemClassesAfterBload(void *theEnv)
     {
      CreateSystemClasses(theEnv);
      CreateSystemHandlers(theEnv);
     }
  }

/* The record starts empty: no image has loaded classes. A load that fails
   for undefined functions makes the system classes again, after the
   defmodule hook has made MAIN again. */
void SetupObjectsBload(void *theEnv)
  {
   AllocateEnvironmentData(theEnv, OBJECT_BLOAD_DATA, sizeof(struct objectBinaryData), nullptr);
   AddAfterBloadFunction(theEnv, "defclass", CreateSystemClassesAfterBload, 0);
   AddAbortBloadFunction(theEnv, "defclass", CreateSystemClasses, 0);
  }

void *BloadDefclassModuleReference(void *theEnv, int theIndex)
  {
   struct objectBinaryData *data = ObjectBinaryData(theEnv);
   if ((data->LoadedModules == nullptr) || (theIndex < 0) || (theIndex >= data->ModuleCount))
     { return nullptr; }
   return &data->LoadedModules[theIndex];
  }

intBool DefclassesBloaded(void *theEnv)
  {
   return ObjectBinaryData(theEnv)->LoadedDefclasses != nullptr;
  }
