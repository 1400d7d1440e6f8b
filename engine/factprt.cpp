#include "factprt.h"

void PrintFactNetworkPrimitive(void *theEnv, const char *logicalName, void *theValue)
  {
   (void) theEnv;
   (void) logicalName;
   (void) theValue;
  }
