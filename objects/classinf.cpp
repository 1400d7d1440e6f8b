#include "classinf.h"

#include <cstring>

#include "argacces.h"
#include "classcom.h"
#include "classfun.h"
#include "prntutil.h"

struct defclass *ClassInfoFnxArgs(void *theEnv, const char *fnx, int *inhp)
  {
   *inhp = FALSE;
   int argCount = EnvRtnArgCount(theEnv);
   if (argCount == 0)
     {
      ExpectedCountError(theEnv, fnx, AT_LEAST, 1);
      SetEvaluationError(theEnv, TRUE);
      return nullptr;
     }

   DATA_OBJECT argument;
   if (! EnvArgTypeCheck(theEnv, fnx, 1, SYMBOL, &argument)) return nullptr;
   DEFCLASS *cls = LookupDefclassByMdlOrScope(theEnv, DOToString(argument));
   if (cls == nullptr)
     {
      ClassExistError(theEnv, fnx, DOToString(argument));
      return nullptr;
     }

   if (argCount == 2)
     {
      if (! EnvArgTypeCheck(theEnv, fnx, 2, SYMBOL, &argument)) return nullptr;
      if (std::strcmp(DOToString(argument), "inherit") != 0)
        {
         SyntaxErrorMessage(theEnv, fnx);
         SetEvaluationError(theEnv, TRUE);
         return nullptr;
        }
      *inhp = TRUE;
     }
   return cls;
  }
