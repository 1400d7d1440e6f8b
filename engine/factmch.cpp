#include "factmch.h"

/* Drives the fact through the template's pattern network to the joins. */
void FactPatternMatch(void *, struct fact *, struct factPatternNode *, int,
                      struct multifieldMarker *, struct multifieldMarker *)
  {
  }
