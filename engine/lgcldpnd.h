#ifndef VORTE_LGCLDPND_H
#define VORTE_LGCLDPND_H

/*
 * Logical support: an entity made by the actions of a rule with logical
 * conditions depends on the partial match of those conditions, and is
 * deleted when its last supporting match goes. Each link is kept twice: on
 * the match's dependents slot (records pointing at entities) and on the
 * entity's own dependents list (records pointing at matches). An entity
 * with an empty list has unconditional support.
 *
 * The two records of a link point at each other and each list is linked
 * both ways, so dropping a link from the far end costs the same however
 * many links that end holds: one fact supported by thousands of matches,
 * or one match supporting thousands of entities, loses them one at a time
 * without walking what remains.
 */

#include "evaluatn.h"
#include "reteutil.h"

struct dependency
  {
   void *dPtr;
   struct dependency *next;
   struct dependency *prev;      /* toward the head of its list; none for the first */
   struct dependency *partner;   /* the same link's record on the other end's list */
  };

/* FALSE when the rule now firing lost its logical support: the caller then
   refuses the entity. */
intBool AddLogicalDependencies(void *theEnv, struct patternEntity *theEntity, int existingEntity);
void RemoveEntityDependencies(void *theEnv, struct patternEntity *theEntity);
void ReturnEntityDependencies(void *theEnv, struct patternEntity *theEntity);
void RemoveLogicalSupport(void *theEnv, struct partialMatch *theBinds);
void RemovePMDependencies(void *theEnv, struct partialMatch *theBinds);
void DestroyPMDependencies(void *theEnv, struct partialMatch *theBinds);
void ForceLogicalRetractions(void *theEnv);
void Dependencies(void *theEnv, struct patternEntity *theEntity);
void Dependents(void *theEnv, struct patternEntity *theEntity);
void DependenciesCommand(void *theEnv);
void DependentsCommand(void *theEnv);

#endif
