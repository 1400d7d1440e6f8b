#ifndef VORTE_IMMTHPSR_H
#define VORTE_IMMTHPSR_H

/*
 * Implicit methods: a generic named after a system function gets system
 * methods that call the function, made from the function's argument
 * restriction text, so that calls the function accepts still reach it
 * when no explicit method applies.
 */

#include <vector>

#include "genrcfun.h"

/* The system methods of the system function of the generic's name, if
   there is one. */
void AddImplicitMethods(void *theEnv, DEFGENERIC *gfunc);

/* The classes of an argument type letter, in the reverse of the order in
   which the letter's types are examined; none for any type. */
std::vector<struct defclass *> ParseRestrictionType(void *theEnv, int letter);

#endif
