#include "engine.h"

/* Sets up the run loop, the focus stack and their watch items; for now
   the engine's record. */
void InitializeEngine(void *theEnv)
  {
   AllocateEnvironmentData(theEnv, ENGINE_DATA, sizeof(struct engineData), nullptr);
  }
