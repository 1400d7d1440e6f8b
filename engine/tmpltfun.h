#ifndef VORTE_TMPLTFUN_H
#define VORTE_TMPLTFUN_H

/*
 * Functions on template facts and declarations: modify and duplicate (their
 * parsers, the check made when a rule's actions are compiled, and their
 * execution), and the ten deftemplate-slot functions with their host
 * operations.
 */

#include "envrnmnt.h"
#include "evaluatn.h"
#include "expressn.h"

void DeftemplateFunctions(void *theEnv);
void ModifyCommand(void *theEnv, DATA_OBJECT_PTR returnValue);
void DuplicateCommand(void *theEnv, DATA_OBJECT_PTR returnValue);
/* Copies the fact of the first argument with the slot overrides of the
   others and asserts the copy; with retractIt the original goes first. */
void DuplicateModifyCommand(void *theEnv, int retractIt, DATA_OBJECT_PTR returnValue);
struct expr *ModifyParse(void *theEnv, struct expr *top, const char *logicalName);
struct expr *DuplicateParse(void *theEnv, struct expr *top, const char *logicalName);
/* Checks the slot overrides of a modify or duplicate call in a rule's
   actions against the template that its fact variable is bound to on the
   left-hand side (a chain of lhsParseNode patterns); FALSE after an error. */
intBool UpdateModifyDuplicate(void *theEnv, struct expr *top, const char *name, void *vTheLHS);

void DeftemplateSlotNamesFunction(void *theEnv, DATA_OBJECT *returnValue);
void EnvDeftemplateSlotNames(void *theEnv, void *vTheDeftemplate, DATA_OBJECT *returnValue);
void DeftemplateSlotDefaultValueFunction(void *theEnv, DATA_OBJECT *returnValue);
intBool EnvDeftemplateSlotDefaultValue(void *theEnv, void *vTheDeftemplate, const char *slotName,
                                       DATA_OBJECT *returnValue);
void DeftemplateSlotCardinalityFunction(void *theEnv, DATA_OBJECT *returnValue);
void EnvDeftemplateSlotCardinality(void *theEnv, void *vTheDeftemplate, const char *slotName,
                                   DATA_OBJECT *returnValue);
void DeftemplateSlotAllowedValuesFunction(void *theEnv, DATA_OBJECT *returnValue);
void EnvDeftemplateSlotAllowedValues(void *theEnv, void *vTheDeftemplate, const char *slotName,
                                     DATA_OBJECT *returnValue);
void DeftemplateSlotRangeFunction(void *theEnv, DATA_OBJECT *returnValue);
void EnvDeftemplateSlotRange(void *theEnv, void *vTheDeftemplate, const char *slotName,
                             DATA_OBJECT *returnValue);
void DeftemplateSlotTypesFunction(void *theEnv, DATA_OBJECT *returnValue);
void EnvDeftemplateSlotTypes(void *theEnv, void *vTheDeftemplate, const char *slotName,
                             DATA_OBJECT *returnValue);
int DeftemplateSlotMultiPFunction(void *theEnv);
int EnvDeftemplateSlotMultiP(void *theEnv, void *vTheDeftemplate, const char *slotName);
int DeftemplateSlotSinglePFunction(void *theEnv);
int EnvDeftemplateSlotSingleP(void *theEnv, void *vTheDeftemplate, const char *slotName);
int DeftemplateSlotExistPFunction(void *theEnv);
int EnvDeftemplateSlotExistP(void *theEnv, void *vTheDeftemplate, const char *slotName);
void *DeftemplateSlotDefaultPFunction(void *theEnv);
/* 0 no default (?NONE), 1 static, 2 dynamic. */
int EnvDeftemplateSlotDefaultP(void *theEnv, void *vTheDeftemplate, const char *slotName);

#endif
