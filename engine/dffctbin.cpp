#include "dffctbin.h"

#include "bload.h"
#include "bsave.h"
#include "cstrcbin.h"
#include "cstrccom.h"
#include "exprnbin.h"
#include "memalloc.h"

namespace
  {
   const std::size_t BSAVE_DEFFACTS_SIZE = 16;

   int ModuleIndex(void *theEnv)
     { return DeffactsData(theEnv)->DeffactsModuleIndex; }

   void MarkAssertList(void *theEnv, struct constructHeader *theConstruct)
     { BsaveFindExpression(theEnv, ((struct deffacts *) theConstruct)->assertList); }

   void BsaveFind(void *theEnv)
     {
      struct deffactsBinaryData *data = DeffactsBinaryData(theEnv);
      SaveBloadCount(theEnv, data->NumberOfDeffactsModules);
      SaveBloadCount(theEnv, data->NumberOfDeffacts);
      MarkConstructsForBsave(theEnv, ModuleIndex(theEnv), &data->NumberOfDeffactsModules,
                             &data->NumberOfDeffacts, MarkAssertList);
     }

   void BsaveAssertList(void *theEnv, struct constructHeader *theConstruct, void *fp)
     { BsaveExpression(theEnv, ((struct deffacts *) theConstruct)->assertList, (FILE *) fp); }

   void BsaveExpressions(void *theEnv, FILE *fp)
     { DoForAllConstructs(theEnv, BsaveAssertList, ModuleIndex(theEnv), FALSE, fp); }

   void BsaveStorage(void *theEnv, FILE *fp)
     {
      struct deffactsBinaryData *data = DeffactsBinaryData(theEnv);
      BsaveInteger32(fp, 8);
      BsaveInteger32(fp, data->NumberOfDeffacts);
      BsaveInteger32(fp, data->NumberOfDeffactsModules);
     }

   void BsaveDeffacts(void *theEnv, struct constructHeader *theConstruct, void *vfp)
     {
      FILE *fp = (FILE *) vfp;
      struct deffacts *theDeffacts = (struct deffacts *) theConstruct;
      BsaveConstructHeader(theEnv, fp, &theDeffacts->header);
      BsaveInteger32(fp, BsaveExpressionIndex(theEnv, theDeffacts->assertList));
     }

   void BsaveBinaryItem(void *theEnv, FILE *fp)
     {
      struct deffactsBinaryData *data = DeffactsBinaryData(theEnv);
      BsaveInteger32(fp, (long) BSAVE_DEFFACTS_SIZE * data->NumberOfDeffacts +
                    (long) BSAVE_MODULE_ITEM_HEADER_SIZE * data->NumberOfDeffactsModules);
      BsaveModuleItemHeaders(theEnv, fp, ModuleIndex(theEnv));
      DoForAllConstructs(theEnv, BsaveDeffacts, ModuleIndex(theEnv), FALSE, fp);
      RestoreBloadCount(theEnv, &data->NumberOfDeffactsModules);
      RestoreBloadCount(theEnv, &data->NumberOfDeffacts);
     }

   intBool BloadStorage(void *theEnv)
     {
      struct deffactsBinaryData *data = DeffactsBinaryData(theEnv);
      return BloadConstructStorage(theEnv, false, BSAVE_DEFFACTS_SIZE, data->ModuleArray,
                                   data->NumberOfDeffactsModules, data->DeffactsArray,
                                   data->NumberOfDeffacts);
     }

   intBool UpdateDeffactsModule(void *theEnv, const unsigned char *record, long index)
     {
      struct deffactsBinaryData *data = DeffactsBinaryData(theEnv);
      return UpdateDefmoduleItemHeader(theEnv, record, &data->ModuleArray[index].header,
                                       sizeof(struct deffacts), data->DeffactsArray,
                                       data->NumberOfDeffacts, index);
     }

   intBool UpdateDeffacts(void *theEnv, const unsigned char *record, long index)
     {
      struct deffactsBinaryData *data = DeffactsBinaryData(theEnv);
      struct deffacts *theDeffacts = &data->DeffactsArray[index];
      return UpdateConstructHeader(theEnv, record, &theDeffacts->header, sizeof(struct deffactsModule),
                                   data->ModuleArray, data->NumberOfDeffactsModules,
                                   sizeof(struct deffacts), data->DeffactsArray,
                                   data->NumberOfDeffacts, index) &&
             BloadExpression(theEnv, BloadInteger32(record + 12), &theDeffacts->assertList);
     }

   intBool BloadBinaryItem(void *theEnv)
     {
      struct deffactsBinaryData *data = DeffactsBinaryData(theEnv);
      return BloadConstructData(theEnv, data->NumberOfDeffactsModules, data->NumberOfDeffacts,
                                BSAVE_DEFFACTS_SIZE, UpdateDeffactsModule, UpdateDeffacts);
     }

   void FreeLoadedArrays(void *theEnv)
     {
      struct deffactsBinaryData *data = DeffactsBinaryData(theEnv);
      BloadFreeArray(theEnv, data->ModuleArray, data->NumberOfDeffactsModules);
      BloadFreeArray(theEnv, data->DeffactsArray, data->NumberOfDeffacts);
     }

   void ClearBload(void *theEnv)
     {
      struct deffactsBinaryData *data = DeffactsBinaryData(theEnv);
      for (long i = 0; i < data->NumberOfDeffacts; i++)
        { UnmarkConstructHeader(theEnv, &data->DeffactsArray[i].header); }
      FreeLoadedArrays(theEnv);
     }
  }

void DeffactsBinarySetup(void *theEnv)
  {
   AllocateEnvironmentData(theEnv, DFFCTBIN_DATA, sizeof(struct deffactsBinaryData), FreeLoadedArrays);
   AddBinaryItem(theEnv, "deffacts", 0, BsaveFind, BsaveExpressions, BsaveStorage, BsaveBinaryItem,
                 BloadStorage, BloadBinaryItem, ClearBload);
  }

void *BloadDeffactsModuleReference(void *theEnv, int theIndex)
  {
   struct deffactsBinaryData *data = DeffactsBinaryData(theEnv);
   return BloadModuleItemReference(data->ModuleArray, data->NumberOfDeffactsModules, theIndex);
  }
