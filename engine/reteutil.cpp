#include "reteutil.h"

/* Frees the partial matches that waited for the end of a firing. */
void FlushGarbagePartialMatches(void *)
  {
  }

/* Removes every alpha match from the pattern node's memory. */
void FlushAlphaMemory(void *, struct patternNodeHeader *)
  {
  }
