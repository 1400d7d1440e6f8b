#include "dfinsbin.h"

/* Binary images hold no definstances yet: no image item is registered. */
void SetupDefinstancesBload(void *)
  {
  }

/* No image holds definstances yet: the lists of a loaded image's modules
   are made by the load and freed with the definstances data. */
intBool DefinstancesBloaded(void *)
  {
   return FALSE;
  }
