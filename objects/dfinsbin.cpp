#include "dfinsbin.h"

#include "bload.h"
#include "bsave.h"
#include "cstrcbin.h"
#include "cstrccom.h"
#include "exprnbin.h"
#include "memalloc.h"

namespace
  {
   const std::size_t BSAVE_DEFINSTANCES_SIZE = 16;

   int ModuleIndex(void *theEnv)
     { return DefinstancesData(theEnv)->ModuleItemIndex; }

   void MarkMakeInstances(void *theEnv, struct constructHeader *theConstruct)
     { BsaveFindExpression(theEnv, ((DEFINSTANCES *) theConstruct)->mkinstance); }

   void BsaveDefinstancesFind(void *theEnv)
     {
      struct definstancesBinaryData *data = DefinstancesBinaryData(theEnv);
      SaveBloadCount(theEnv, data->LoadedModuleCount);
      SaveBloadCount(theEnv, data->LoadedDefinstancesCount);
      MarkConstructsForBsave(theEnv, ModuleIndex(theEnv), &data->LoadedModuleCount,
                             &data->LoadedDefinstancesCount, MarkMakeInstances);
     }

   void BsaveMakeInstances(void *theEnv, struct constructHeader *theConstruct, void *fp)
     { BsaveExpression(theEnv, ((DEFINSTANCES *) theConstruct)->mkinstance, (FILE *) fp); }

   void BsaveDefinstancesExpressions(void *theEnv, FILE *fp)
     { DoForAllConstructs(theEnv, BsaveMakeInstances, ModuleIndex(theEnv), FALSE, fp); }

   void BsaveStorageDefinstances(void *theEnv, FILE *fp)
     {
      struct definstancesBinaryData *data = DefinstancesBinaryData(theEnv);
      BsaveInteger32(fp, 8);
      BsaveInteger32(fp, data->LoadedModuleCount);
      BsaveInteger32(fp, data->LoadedDefinstancesCount);
     }

   void BsaveDefinstances(void *theEnv, struct constructHeader *theConstruct, void *vfp)
     {
      FILE *fp = (FILE *) vfp;
      DEFINSTANCES *dptr = (DEFINSTANCES *) theConstruct;
      BsaveConstructHeader(theEnv, fp, &dptr->header);
      BsaveInteger32(fp, BsaveExpressionIndex(theEnv, dptr->mkinstance));
     }

   void BsaveDefinstancesDriver(void *theEnv, FILE *fp)
     {
      struct definstancesBinaryData *data = DefinstancesBinaryData(theEnv);
      BsaveInteger32(fp, (long) BSAVE_MODULE_ITEM_HEADER_SIZE * data->LoadedModuleCount +
                    (long) BSAVE_DEFINSTANCES_SIZE * data->LoadedDefinstancesCount);
      BsaveModuleItemHeaders(theEnv, fp, ModuleIndex(theEnv));
      DoForAllConstructs(theEnv, BsaveDefinstances, ModuleIndex(theEnv), FALSE, fp);
      RestoreBloadCount(theEnv, &data->LoadedModuleCount);
      RestoreBloadCount(theEnv, &data->LoadedDefinstancesCount);
     }

   intBool BloadStorageDefinstances(void *theEnv)
     {
      struct definstancesBinaryData *data = DefinstancesBinaryData(theEnv);
      return BloadConstructStorage(theEnv, true, BSAVE_DEFINSTANCES_SIZE, data->LoadedModules,
                                   data->LoadedModuleCount, data->LoadedDefinstances,
                                   data->LoadedDefinstancesCount);
     }

   intBool UpdateDefinstancesModule(void *theEnv, const unsigned char *record, long index)
     {
      struct definstancesBinaryData *data = DefinstancesBinaryData(theEnv);
      return UpdateDefmoduleItemHeader(theEnv, record, &data->LoadedModules[index].header,
                                       sizeof(DEFINSTANCES), data->LoadedDefinstances,
                                       data->LoadedDefinstancesCount, index);
     }

   intBool UpdateDefinstances(void *theEnv, const unsigned char *record, long index)
     {
      struct definstancesBinaryData *data = DefinstancesBinaryData(theEnv);
      DEFINSTANCES *dptr = &data->LoadedDefinstances[index];
      dptr->busy = 0;
      return UpdateConstructHeader(theEnv, record, &dptr->header, sizeof(DEFINSTANCES_MODULE),
                                   data->LoadedModules, data->LoadedModuleCount, sizeof(DEFINSTANCES),
                                   data->LoadedDefinstances, data->LoadedDefinstancesCount, index) &&
             BloadExpression(theEnv, BloadInteger32(record + 12), &dptr->mkinstance);
     }

   intBool BloadDefinstances(void *theEnv)
     {
      struct definstancesBinaryData *data = DefinstancesBinaryData(theEnv);
      return BloadConstructData(theEnv, data->LoadedModuleCount, data->LoadedDefinstancesCount,
                                BSAVE_DEFINSTANCES_SIZE, UpdateDefinstancesModule, UpdateDefinstances);
     }

   /* Each array goes by its own count. */
   void DeallocateDefinstancesBinaryData(void *theEnv)
     {
      struct definstancesBinaryData *data = DefinstancesBinaryData(theEnv);
      BloadFreeArray(theEnv, data->LoadedModules, data->LoadedModuleCount);
      BloadFreeArray(theEnv, data->LoadedDefinstances, data->LoadedDefinstancesCount);
     }

   void ClearDefinstancesBload(void *theEnv)
     {
      struct definstancesBinaryData *data = DefinstancesBinaryData(theEnv);
      for (long i = 0; i < data->LoadedDefinstancesCount; i++)
        { UnmarkConstructHeader(theEnv, &data->LoadedDefinstances[i].header); }
      DeallocateDefinstancesBinaryData(theEnv);
     }
  }

void SetupDefinstancesBload(void *theEnv)
  {
   AllocateEnvironmentData(theEnv, DFINSBIN_DATA, sizeof(struct definstancesBinaryData),
                           DeallocateDefinstancesBinaryData);
   AddBinaryItem(theEnv, "definstances", 0, BsaveDefinstancesFind, BsaveDefinstancesExpressions,
                 BsaveStorageDefinstances, BsaveDefinstancesDriver, BloadStorageDefinstances, BloadDefinstances,
                 ClearDefinstancesBload);
  }

void *BloadDefinstancesModuleRef(void *theEnv, int theIndex)
  {
   struct definstancesBinaryData *data = DefinstancesBinaryData(theEnv);
   return BloadModuleItemReference(data->LoadedModules, data->LoadedModuleCount, theIndex);
  }
