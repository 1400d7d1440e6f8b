/*
 * Saves and loads definstances in binary images by filling in the shared expression-construct
 * template. DefinstancesArrays tells the template where the loaded arrays and their counts are,
 * and MakeInstanceCallsFit decides whether a loaded chain has the form reset can evaluate.
 */
#include "dfinsbin.h"

#include "cstrcbin.h"
#include "extnfunc.h"
#include "prccode.h"

namespace
  {
   constructImageArrays<DEFINSTANCES_MODULE, DEFINSTANCES> DefinstancesArrays(void *theEnv)
     {
      struct definstancesBinaryData *data = DefinstancesBinaryData(theEnv);
      return { DefinstancesData(theEnv)->ModuleItemIndex, true, data->LoadedModules, data->LoadedModuleCount,
               data->LoadedDefinstances, data->LoadedDefinstancesCount };
     }

   /* The instance list as the parser makes it: a chain of calls of
      make-instance or active-make-instance, each evaluated by reset
      outside any procedure or network. */
   bool MakeInstanceCallsFit(void *theEnv, const struct expr *calls)
     {
      const void *inactive = FindFunction(theEnv, "make-instance");
      const void *active = FindFunction(theEnv, "active-make-instance");
      // Function definitions are compared by address. An empty chain skips the loop, as a
      // definstances may have no calls.
      for (const struct expr *theCall = calls; theCall != nullptr; theCall = theCall->nextArg)
        {
         if ((theCall->type != FUNCTION_CALL) || ((theCall->value != inactive) && (theCall->value != active)))
           { return false; }
        }
      // No frame is offered, matching the parser's refusal of local variables.
      return ProcReferencesFit(calls, NoFrame());
     }

   /* A loaded definstances starts with busy count 0. */
   typedef expressionConstructImage<DEFINSTANCES_MODULE, DEFINSTANCES, DefinstancesArrays,
                                    &definstances::mkinstance, MakeInstanceCallsFit> DefinstancesImage;
  }

void SetupDefinstancesBload(void *theEnv)
  { DefinstancesImage::Setup(theEnv, DFINSBIN_DATA, sizeof(struct definstancesBinaryData), "definstances"); }

void *BloadDefinstancesModuleRef(void *theEnv, int theIndex)
  {
   struct definstancesBinaryData *data = DefinstancesBinaryData(theEnv);
   // The count goes along with the array so that the index can be judged against it.
   return BloadModuleItemReference(data->LoadedModules, data->LoadedModuleCount, theIndex);
  }
