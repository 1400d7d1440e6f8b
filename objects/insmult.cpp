#include "insmult.h"

/* The multifield slot functions are not registered yet. */
void SetupInstanceMultifieldCommands(void *)
  {
  }
