#include "retract.h"

/* Removes every match derived from the entity's alpha matches. */
void NetworkRetract(void *, struct patternMatch *)
  {
  }
