#include "ruledef.h"

#include "engine.h"

/* Sets up the defrule construct, the engine, the agenda and the pattern
   registry; for now the records of the rule and engine data. */
void InitializeDefrules(void *theEnv)
  {
   AllocateEnvironmentData(theEnv, DEFRULE_DATA, sizeof(struct defruleData), nullptr);
   InitializeEngine(theEnv);
  }
