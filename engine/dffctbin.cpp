#include "dffctbin.h"

#include "cstrcbin.h"

namespace
  {
   /* The storage section gives the deffacts count before the module
      count. */
   constructImageArrays<struct deffactsModule, struct deffacts> DeffactsArrays(void *theEnv)
     {
      struct deffactsBinaryData *data = DeffactsBinaryData(theEnv);
      return { DeffactsData(theEnv)->DeffactsModuleIndex, false, data->ModuleArray, data->NumberOfDeffactsModules,
               data->DeffactsArray, data->NumberOfDeffacts };
     }

   typedef expressionConstructImage<struct deffactsModule, struct deffacts, DeffactsArrays,
                                    &deffacts::assertList> DeffactsImage;
  }

void DeffactsBinarySetup(void *theEnv)
  { DeffactsImage::Setup(theEnv, DFFCTBIN_DATA, sizeof(struct deffactsBinaryData), "deffacts"); }

void *BloadDeffactsModuleReference(void *theEnv, int theIndex)
  {
   struct deffactsBinaryData *data = DeffactsBinaryData(theEnv);
   return BloadModuleItemReference(data->ModuleArray, data->NumberOfDeffactsModules, theIndex);
  }
