#include "msgpsr.h"

/* Slots get no accessor handlers until the handler parser exists. */
void CreateGetAndPutHandlers(void *, struct slotDescriptor *)
  {
  }
