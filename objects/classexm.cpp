#include "classexm.h"

#include "classcom.h"

intBool EnvSubclassP(void *, void *firstClass, void *secondClass)
  {
   return HasSuperclass((struct defclass *) firstClass, (struct defclass *) secondClass);
  }
