#ifndef VORTE_CLASSCOM_H
#define VORTE_CLASSCOM_H

/*
 * Class lookup by name, with module qualification and module visibility,
 * iteration over the classes of the current module, and the superclass
 * test of the examination functions.
 */

#include "envrnmnt.h"
#include "classfun.h"

/* The installed class of that name (optionally "module::name") that
   belongs to the named module, the current one when none is named, or is a
   system class; none otherwise. */
void *EnvFindDefclass(void *theEnv, const char *classAndModuleName);
/* The installed class of that name visible from the current module. */
struct defclass *LookupDefclassInScope(void *theEnv, const char *className);
/* As LookupDefclassInScope; "module::name" finds the class of that module. */
struct defclass *LookupDefclassByMdlOrScope(void *theEnv, const char *classAndModuleName);
/* With none, the first class of the current module; then the next one. */
void *EnvGetNextDefclass(void *theEnv, void *theDefclass);
/* TRUE when other is a proper superclass of theDefclass. */
intBool HasSuperclass(struct defclass *theDefclass, struct defclass *other);

#endif
