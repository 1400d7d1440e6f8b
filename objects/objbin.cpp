#include "objbin.h"

#include "bload.h"
#include "bsave.h"
#include "classini.h"
#include "cstrccom.h"
#include "msgcom.h"
#include "prntutil.h"

namespace
  {
   /* No image holds classes yet: a loaded image gets the system classes
      and their handlers as a clear makes them. */
   void CreateSystemClassesAfterBload(void *theEnv)
     {
      CreateSystemClasses(theEnv);
      CreateSystemHandlers(theEnv);
     }

   /* Nor can an image be written that would lose a class of the user's. */
   void RefuseUserClass(void *theEnv, struct constructHeader *theConstruct, void *buffer)
     {
      intBool *refused = (intBool *) buffer;
      if (*refused || ((DEFCLASS *) theConstruct)->system) return;
      PrintErrorIDFormatted(theEnv, "OBJBIN", 1, FALSE,
                            "Defclass %s cannot be saved in a binary image.\n",
                            ValueToString(theConstruct->name));
      RefuseBsave(theEnv);
      *refused = TRUE;
     }

   void RefuseUserClasses(void *theEnv)
     {
      intBool refused = FALSE;
      DoForAllConstructs(theEnv, RefuseUserClass, DefclassData(theEnv)->ModuleItemIndex, FALSE, &refused);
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
   AddBinaryItem(theEnv, "defclass", 0, RefuseUserClasses, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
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
