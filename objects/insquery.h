#ifndef VORTE_INSQUERY_H
#define VORTE_INSQUERY_H

/*
 * Instance-set queries: finding sets of instances, one per member
 * variable, drawn from given classes and their subclasses, for which a
 * query holds, and acting on them.
 */

#include "envrnmnt.h"

void SetupQuery(void *theEnv);

#endif
