#include "dffctbin.h"

#include "cstrcbin.h"
#include "extnfunc.h"
#include "prccode.h"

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

   bool CallOf(const struct expr *theCall, const struct FunctionDefinition *theFunction)
     { return (theCall->type == FUNCTION_CALL) && (theCall->value == (const void *) theFunction); }

   /* An assert list as the parser makes it: none, one assert call, or a
      progn of assert calls, evaluated by reset outside any procedure or
      network. The values of each assert are held to its template by the
      deftemplate item. */
   bool AssertListFits(void *theEnv, const struct expr *assertList)
     {
      if (assertList == nullptr) return true;
      if ((assertList->nextArg != nullptr) || ! ProcReferencesFit(assertList, NoFrame())) return false;
      struct FunctionDefinition *assertFunction = FindFunction(theEnv, "assert");
      if (CallOf(assertList, assertFunction)) return true;
      if (! CallOf(assertList, FindFunction(theEnv, "progn")) || (assertList->argList == nullptr)) return false;
      for (const struct expr *theCall = assertList->argList; theCall != nullptr; theCall = theCall->nextArg)
        { if (! CallOf(theCall, assertFunction)) return false; }
      return true;
     }

   typedef expressionConstructImage<struct deffactsModule, struct deffacts, DeffactsArrays,
                                    &deffacts::assertList, AssertListFits> DeffactsImage;
  }

void DeffactsBinarySetup(void *theEnv)
  { DeffactsImage::Setup(theEnv, DFFCTBIN_DATA, sizeof(struct deffactsBinaryData), "deffacts"); }

void *BloadDeffactsModuleReference(void *theEnv, int theIndex)
  {
   struct deffactsBinaryData *data = DeffactsBinaryData(theEnv);
   return BloadModuleItemReference(data->ModuleArray, data->NumberOfDeffactsModules, theIndex);
  }
