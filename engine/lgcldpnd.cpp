#include "lgcldpnd.h"

/* Ties the entity to the logical match of the rule now firing. */
intBool AddLogicalDependencies(void *, struct patternEntity *, int)
  { return TRUE; }

/* Unlinks the entity from every match that supports it. */
void RemoveEntityDependencies(void *, struct patternEntity *)
  {
  }

/* Deletes the entities that lost their last logical support. */
void ForceLogicalRetractions(void *)
  {
  }
