#include "classcom.h"

/* No class is defined yet, so the class hash table stays empty and
   every name finds none. */

void *EnvFindDefclass(void *, const char *)
  {
   return nullptr;
  }

struct defclass *LookupDefclassInScope(void *, const char *)
  {
   return nullptr;
  }

struct defclass *LookupDefclassByMdlOrScope(void *, const char *)
  {
   return nullptr;
  }

void *EnvGetNextDefclass(void *, void *)
  {
   return nullptr;
  }

/* Position 0 of the precedence list is the class itself. */
intBool HasSuperclass(struct defclass *theDefclass, struct defclass *other)
  {
   for (unsigned i = 1; i < theDefclass->allSuperclasses.classCount; i++)
     { if (theDefclass->allSuperclasses.classArray[i] == other) return TRUE; }
   return FALSE;
  }
