#include "objrtbld.h"

/* No object pattern parser is registered yet. */
void SetupObjectPatternStuff(void *)
  {
  }
