#include "insmngr.h"

#include <cstdio>
#include <cstring>

#include "classfun.h"
#include "insfun.h"
#include "memalloc.h"
#include "moduldef.h"

struct symbolHashNode *GetFullInstanceName(void *theEnv, struct instance *theInstance)
  {
   if (theInstance == &InstanceData(theEnv)->DummyInstance)
     { return (struct symbolHashNode *) EnvAddSymbol(theEnv, "Dummy Instance"); }
   if (theInstance->garbage) return theInstance->name;

   struct defmodule *theModule = theInstance->cls->header.whichModule->theModule;
   if (theModule == EnvGetCurrentModule(theEnv)) return theInstance->name;

   const char *moduleName = ValueToString(theModule->name);
   const char *instanceName = ValueToString(theInstance->name);
   size_t size = std::strlen(moduleName) + std::strlen(instanceName) + 3;
   char *buffer = (char *) gm2(theEnv, size);
   std::snprintf(buffer, size, "%s::%s", moduleName, instanceName);
   struct symbolHashNode *fullName = (struct symbolHashNode *) EnvAddSymbol(theEnv, buffer);
   rm(theEnv, buffer, size);
   return fullName;
  }
