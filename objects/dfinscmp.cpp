#include "dfinscmp.h"

/* Generated C holds no definstances yet: no code generator is registered. */
void SetupDefinstancesCompiler(void *)
  {
  }
