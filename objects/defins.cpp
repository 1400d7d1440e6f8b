#include "defins.h"

/* No definstances construct is registered yet. */
void SetupDefinstances(void *)
  {
  }
