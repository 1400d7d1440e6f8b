#ifndef VORTE_BLOAD_H
#define VORTE_BLOAD_H

/*
 * The binary loader: the guard that forbids defining or deleting constructs
 * while a binary image is in effect.
 */

#include "envrnmnt.h"

/* TRUE while a binary image is loaded. */
intBool Bloaded(void *theEnv);
/* The error construct parsers print instead of defining while an image is
   loaded. */
void CannotLoadWithBloadMessage(void *theEnv, const char *constructName);

#endif
