#ifndef VORTE_OBJRTBLD_H
#define VORTE_OBJRTBLD_H

/*
 * The object pattern parser "objects": rule conditions that begin with the
 * reserved symbol "object" match instances through the object pattern
 * network.
 */

#include "envrnmnt.h"

void SetupObjectPatternStuff(void *theEnv);

#endif
