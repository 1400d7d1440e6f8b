#ifndef VORTE_CLASSEXM_H
#define VORTE_CLASSEXM_H

/*
 * Class examination: the subclass and superclass tests between classes.
 */

#include "envrnmnt.h"

/* TRUE when secondClass is a proper superclass of firstClass. */
intBool EnvSubclassP(void *theEnv, void *firstClass, void *secondClass);

#endif
