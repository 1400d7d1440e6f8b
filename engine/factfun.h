#ifndef VORTE_FACTFUN_H
#define VORTE_FACTFUN_H

/*
 * Fact functions: fact-existp, fact-relation, fact-slot-value,
 * fact-slot-names, get-fact-list and ppfact, with their host operations and
 * the reading of a fact argument given as an address or an index.
 */

#include "envrnmnt.h"
#include "evaluatn.h"

struct fact;

void FactFunctionDefinitions(void *theEnv);
void *FactRelationFunction(void *theEnv);
void *FactRelation(void *theEnv, void *vTheFact);
void *EnvFactDeftemplate(void *theEnv, void *vTheFact);
int FactExistpFunction(void *theEnv);
int EnvFactExistp(void *theEnv, void *vTheFact);
void FactSlotValueFunction(void *theEnv, DATA_OBJECT *returnValue);
void FactSlotValue(void *theEnv, void *vTheFact, const char *theSlotName,
                   DATA_OBJECT *returnValue);
void FactSlotNamesFunction(void *theEnv, DATA_OBJECT *returnValue);
void EnvFactSlotNames(void *theEnv, void *vTheFact, DATA_OBJECT *returnValue);
void GetFactListFunction(void *theEnv, DATA_OBJECT_PTR returnValue);
/* A module of none collects every fact. */
void EnvGetFactList(void *theEnv, DATA_OBJECT_PTR returnValue, void *vTheModule);
void PPFactFunction(void *theEnv);
void EnvPPFact(void *theEnv, void *vTheFact, const char *logicalName, int ignoreDefaults);
/* The fact that argument `position` designates: a fact address (none, without
   a message, when retracted) or a non-negative index (none when there is no
   such fact, reported when noFactError). Any other value is a type error. */
struct fact *GetFactAddressOrIndexArgument(void *theEnv, const char *theFunction,
                                           int position, int noFactError);

#endif
