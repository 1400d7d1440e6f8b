/*
 * Defines a print operation that reads none of its arguments, null included.
 */
#include "factprt.h"

void PrintFactNetworkPrimitive(void *, const char *, void *)
  { }
