#include "insfile.h"

/* The instance file functions are not registered yet. */
void SetupInstanceFileCommands(void *)
  {
  }
