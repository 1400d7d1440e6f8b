#include "insquery.h"

/* No query function is registered yet. */
void SetupQuery(void *)
  {
  }
