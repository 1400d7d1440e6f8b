#include "dfinsbin.h"

/* Binary images hold no definstances yet: no image item is registered. */
void SetupDefinstancesBload(void *)
  {
  }
