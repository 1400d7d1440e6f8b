#ifndef VORTE_CLASSPSR_H
#define VORTE_CLASSPSR_H

/*
 * The defclass parser and class assembly: the class name, the is-a list,
 * the role and pattern-match qualifiers, the slots and the handler
 * documentation are read, the role and pattern-match defaults decided, and
 * the class is built and installed: a class of the same name is replaced
 * (with all its subclasses), the class is linked into the hierarchy, its
 * instance template and slot-name map are formed, it gets an id, its text,
 * its module visibility and its slot accessor handlers.
 *
 * An error leaves the class table unchanged: a class of the same name is
 * deleted only after the whole text has parsed.
 */

#include "envrnmnt.h"

/* The construct's parse operation, called after "(defclass": 0 when the
   class was parsed (and, unless checking syntax, installed), 1 on error. */
int ParseDefclass(void *theEnv, const char *readSource);

#endif
