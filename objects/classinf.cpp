#include "classinf.h"

#include <cstring>

#include "argacces.h"
#include "classcom.h"
#include "classfun.h"
#include "multifld.h"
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

namespace
  {
   /* One pass over the subclass graph under a traversal id: counts the
      subclasses not yet marked, and stores them from position on when
      store is given. Answers the position after the last one. */
   long WalkSubclasses(DEFCLASS *cls, int inhp, int traversalID, struct multifield *store,
                       long position)
     {
      for (unsigned i = 0; i < cls->directSubclasses.classCount; i++)
        {
         DEFCLASS *subclass = cls->directSubclasses.classArray[i];
         if (TestTraversalID(subclass->traversalRecord, traversalID)) continue;
         SetTraversalID(subclass->traversalRecord, traversalID);
         if (store != nullptr)
           {
            SetMFType(store, position + 1, DEFCLASS_PTR);
            SetMFValue(store, position + 1, subclass);
           }
         position++;
         if (inhp && (subclass->directSubclasses.classCount != 0))
           { position = WalkSubclasses(subclass, inhp, traversalID, store, position); }
        }
      return position;
     }
  }

void ClassSubclassAddresses(void *theEnv, void *theDefclass, DATA_OBJECT *result, int inhp)
  {
   DEFCLASS *cls = (DEFCLASS *) theDefclass;
   long count = 0;
   int traversalID = GetTraversalID(theEnv);
   if (traversalID != -1)
     {
      count = WalkSubclasses(cls, inhp, traversalID, nullptr, 0);
      ReleaseTraversalID(theEnv);
     }

   struct multifield *mf = (struct multifield *) EnvCreateMultifield(theEnv, count);
   if (count > 0)
     {
      traversalID = GetTraversalID(theEnv);
      if (traversalID == -1)
        { count = 0; }
      else
        {
         WalkSubclasses(cls, inhp, traversalID, mf, 0);
         ReleaseTraversalID(theEnv);
        }
     }
   SetResult(result, MULTIFIELD, mf);
   result->begin = 0;
   result->end = count - 1;
  }
