#include "dfinsbin.h"

#include "cstrcbin.h"

namespace
  {
   constructImageArrays<DEFINSTANCES_MODULE, DEFINSTANCES> DefinstancesArrays(void *theEnv)
     {
      struct definstancesBinaryData *data = DefinstancesBinaryData(theEnv);
      return { DefinstancesData(theEnv)->ModuleItemIndex, true, data->LoadedModules, data->LoadedModuleCount,
               data->LoadedDefinstances, data->LoadedDefinstancesCount };
     }

   /* A loaded definstances starts with busy count 0. */
   typedef expressionConstructImage<DEFINSTANCES_MODULE, DEFINSTANCES, DefinstancesArrays,
                                    &definstances::mkinstance> DefinstancesImage;
  }

void SetupDefinstancesBload(void *theEnv)
  { DefinstancesImage::Setup(theEnv, DFINSBIN_DATA, sizeof(struct definstancesBinaryData), "definstances"); }

void *BloadDefinstancesModuleRef(void *theEnv, int theIndex)
  {
   struct definstancesBinaryData *data = DefinstancesBinaryData(theEnv);
   return BloadModuleItemReference(data->LoadedModules, data->LoadedModuleCount, theIndex);
  }
