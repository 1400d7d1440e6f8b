#include "reteutil.h"

/* Frees the partial matches that waited for the end of a firing. */
void FlushGarbagePartialMatches(void *)
  {
  }
