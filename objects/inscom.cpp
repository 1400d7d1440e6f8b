#include "inscom.h"

#include "classfun.h"
#include "expressn.h"
#include "extnfunc.h"
#include "argacces.h"
#include "insfun.h"
#include "prntutil.h"
#include "router.h"
#include "symbol.h"

namespace
  {
   /* The names of the system classes of the type codes FLOAT to
      FACT-ADDRESS, in type-code order. */
   const char *const primitiveClassNames[] =
     { "FLOAT", "INTEGER", "SYMBOL", "STRING", "MULTIFIELD", "EXTERNAL-ADDRESS", "FACT-ADDRESS" };

   /* Instance addresses print and count their references; with no
      instance manager there is nothing to delete, enumerate or match. */
   void InitializeInstanceEntityRecord(void *theEnv)
     {
      struct entityRecord *theRecord = &InstanceData(theEnv)->InstanceEntityRecord.base;
      theRecord->name = "INSTANCE_ADDRESS";
      theRecord->type = INSTANCE_ADDRESS;
      theRecord->shortPrintFunction = PrintInstanceName;
      theRecord->longPrintFunction = PrintInstanceLongForm;
      theRecord->decrementBusyCount = EnvDecrementInstanceCount;
      theRecord->incrementBusyCount = EnvIncrementInstanceCount;
      theRecord->propagateDepth = PropagateInstanceDepth;
     }
  }

void SetupInstances(void *theEnv)
  {
   AllocateEnvironmentData(theEnv, INSTANCE_DATA, sizeof(struct instanceData), nullptr);
   InstanceData(theEnv)->UseInstanceMessages = TRUE;
   InitializeInstanceEntityRecord(theEnv);
   InstanceData(theEnv)->DummyInstance.header.theInfo = &InstanceData(theEnv)->InstanceEntityRecord;
   InstanceData(theEnv)->DummyInstance.garbage = 1;

   InstallPrimitive(theEnv, &InstanceData(theEnv)->InstanceEntityRecord.base, INSTANCE_ADDRESS);
  }

void *EnvGetInstanceClass(void *, void *theInstance)
  {
   struct instance *ins = (struct instance *) theInstance;
   return ins->garbage ? nullptr : ins->cls;
  }

unsigned GetGlobalNumberOfInstances(void *theEnv)
  {
   return (unsigned) InstanceData(theEnv)->GlobalNumberOfInstances;
  }

/* The messages name the function as it was called, so that "type", which
   shares this body, reports under its own name. */
void ClassCommand(void *theEnv, DATA_OBJECT_PTR_ARG result)
  {
   const char *functionName =
      ValueToString(ExpressionFunctionCallName(EvaluationData(theEnv)->EvaluatingExpression));
   SetpType(result, SYMBOL);
   SetpValue(result, EnvFalseSymbol(theEnv));

   DATA_OBJECT theArg;
   EnvRtnUnknown(theEnv, 1, &theArg);

   switch (GetType(theArg))
     {
      case INSTANCE_ADDRESS:
        {
         struct instance *ins = (struct instance *) GetValue(theArg);
         if (ins->garbage)
           {
            StaleInstanceAddress(theEnv, functionName, 0);
            SetEvaluationError(theEnv, TRUE);
            return;
           }
         SetpValue(result, GetConstructNamePointer(&ins->cls->header));
         return;
        }

      case INSTANCE_NAME:
        {
         struct instance *ins = FindInstanceBySymbol(theEnv, (struct symbolHashNode *) GetValue(theArg));
         if (ins == nullptr)
           {
            NoInstanceError(theEnv, DOToString(theArg), functionName);
            return;
           }
         SetpValue(result, GetConstructNamePointer(&ins->cls->header));
         return;
        }

      case FLOAT:
      case INTEGER:
      case SYMBOL:
      case STRING:
      case MULTIFIELD:
      case EXTERNAL_ADDRESS:
      case FACT_ADDRESS:
        SetpValue(result, EnvAddSymbol(theEnv, primitiveClassNames[GetType(theArg)]));
        return;

      default:
        PrintErrorID(theEnv, "INSCOM", 1, FALSE);
        EnvPrintRouter(theEnv, WERROR, "Undefined type in function ");
        EnvPrintRouter(theEnv, WERROR, functionName);
        EnvPrintRouter(theEnv, WERROR, ".\n");
        SetEvaluationError(theEnv, TRUE);
        return;
     }
  }
