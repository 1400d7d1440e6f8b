#include "objrtmch.h"

/* No object pattern network exists yet: no rule matches instances, so a
   change has nothing to drive and nothing is ever queued. */
void ObjectNetworkAction(void *, int, struct instance *, int)
  {
  }

intBool SetDelayObjectPatternMatching(void *, int)
  {
   return FALSE;
  }
