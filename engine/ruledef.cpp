#include "ruledef.h"

#include <initializer_list>

#include "engine.h"
#include "pattern.h"

/* Sets up the defrule construct, the engine, the agenda and the pattern
   registry; for now the rule and engine records, the registry and the
   symbols that rule conditions reserve. */
void InitializeDefrules(void *theEnv)
  {
   AllocateEnvironmentData(theEnv, DEFRULE_DATA, sizeof(struct defruleData), nullptr);
   InitializeEngine(theEnv);
   InitializePatterns(theEnv);
   for (const char *keyword : { "and", "not", "or", "test", "logical", "exists", "forall" })
     { AddReservedPatternSymbol(theEnv, keyword, nullptr); }
  }
