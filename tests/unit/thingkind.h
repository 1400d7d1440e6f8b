#ifndef VORTE_TEST_THINGKIND_H
#define VORTE_TEST_THINGKIND_H

/*
 * A small construct kind for tests of the construct registry and of
 * modules: (defthing [module::]name ["comment"] [busy]).
 * "busy" makes the thing undeletable; any other word before the closing
 * parenthesis makes the parse fail after the name step (so after a
 * redefined thing was deleted). Things are per-module,
 * importable by name (port item "defthing") and saved by a save hook.
 * The kind registers the user functions list-defthings, undefthing,
 * ppdefthing, get-defthing-list and defthing-module.
 */

#include "vorte.h"

struct thing
  {
   struct constructHeader header;
   int busy;
  };

/* Registers the kind in an initialised environment; its records are freed
   when the environment is destroyed. */
void RegisterThingKind(void *theEnv);
struct construct *ThingConstruct();
int ThingModuleIndex();
/* The thing of that name visible from the current module, or none. */
struct thing *FindThing(void *theEnv, const char *name);

#endif
