#include "factrete.h"

#include "expressn.h"
#include "multifld.h"

/* The values of the arguments in one new multifield, not garbage. */
intBool FactStoreMultifield(void *theEnv, void *, DATA_OBJECT_PTR theResult)
  {
   StoreInMultifield(theEnv, theResult, GetFirstArgument(), FALSE);
   return TRUE;
  }
