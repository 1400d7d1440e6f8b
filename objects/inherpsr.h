#ifndef VORTE_INHERPSR_H
#define VORTE_INHERPSR_H

/*
 * Inheritance precedence: the is-a list of a defclass is read, and the
 * class precedence list is computed as a topological sort of the orders
 * that the is-a lists of the class and of all its superclasses impose.
 * Among classes free at the same time the round-robin scan takes the first
 * it meets after the last one placed. A cycle is reported with the part of
 * the list already formed and one loop of classes.
 */

#include "envrnmnt.h"
#include "symbol.h"
#include "classfun.h"

/* Reads "(is-a class+)" when the current token is "("; the direct
   superclasses, or none after an error. */
PACKED_CLASS_LINKS *ParseSuperclasses(void *theEnv, const char *readSource,
                                      struct symbolHashNode *newClassName);
/* The precedence list of a new class with these direct superclasses, with
   position 0 left empty for the class itself; a class of the same name
   being redefined must precede all of them. None after error INHERPSR 5. */
PACKED_CLASS_LINKS *FindPrecedenceList(void *theEnv, DEFCLASS *cls, PACKED_CLASS_LINKS *supers);
/* Moves the classes of a link list, in order, into the packed record and
   frees the nodes. */
void PackClassLinks(void *theEnv, PACKED_CLASS_LINKS *plinks, CLASS_LINK *lptop);

#endif
