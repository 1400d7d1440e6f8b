#ifndef VORTE_TMPLTDEF_H
#define VORTE_TMPLTDEF_H

/*
 * Deftemplates: the record of a kind of fact and of each of its slots, the
 * per-module list of deftemplates, the environment data of the construct,
 * its set-up and the lookups and busy counts that facts, patterns and
 * expressions rely on.
 *
 * A deftemplate is explicit (declared with slots; its facts hold one field
 * per slot in slot order) or implied (made for an ordered relation name; its
 * facts hold all their values in one multifield field).
 */

#include "constrct.h"
#include "evaluatn.h"
#include "moduldef.h"

struct constraintRecord;
struct expr;
struct fact;
struct factPatternNode;

struct templateSlot
  {
   struct symbolHashNode *slotName;
   unsigned int multislot : 1;
   unsigned int noDefault : 1;
   unsigned int defaultPresent : 1;
   unsigned int defaultDynamic : 1;
   struct constraintRecord *constraints;
   struct expr *defaultList;
   struct templateSlot *next;
  };

struct deftemplate
  {
   struct constructHeader header;
   struct templateSlot *slotList;
   unsigned int implied : 1;
   unsigned int watch : 1;
   unsigned int inScope : 1;
   unsigned short numberOfSlots;
   /* Asserted facts, installed expression references and running queries. */
   int busyCount;
   struct factPatternNode *patternNetwork;
   struct fact *factList;
   struct fact *lastFact;
  };

struct deftemplateModule
  {
   struct defmoduleItemHeader header;
  };

struct deftemplateData
  {
   struct construct *DeftemplateConstruct;
   int DeftemplateModuleIndex;
   struct entityRecord DeftemplatePtrRecord;
   /* The watch bit of the deftemplate deleted last: a redefinition keeps
      it. */
   int RedefinedWatch;
   struct CodeGeneratorItem *DeftemplateCodeItem;
   int ParseError;
  };

inline struct deftemplateData *DeftemplateData(void *theEnv)
  { return (struct deftemplateData *) GetEnvironmentData(theEnv, DEFTEMPLATE_DATA); }

#define EnvGetDeftemplateName(theEnv, x) GetConstructNameString((struct constructHeader *) (x))
#define EnvGetDeftemplatePPForm(theEnv, x) GetConstructPPForm(theEnv, (struct constructHeader *) (x))

void InitializeDeftemplates(void *theEnv);
void *EnvFindDeftemplate(void *theEnv, const char *deftemplateName);
void *EnvGetNextDeftemplate(void *theEnv, void *deftemplatePtr);
intBool EnvIsDeftemplateDeletable(void *theEnv, void *vTheDeftemplate);
/* The template's first fact (fact none), else the next fact of the same
   template; none after a retracted fact. */
void *EnvGetNextFactInTemplate(void *theEnv, void *vTheTemplate, void *vFact);
void IncrementDeftemplateBusyCount(void *theEnv, void *vTheTemplate);
/* Leaves the count alone while a clear is in progress. */
void DecrementDeftemplateBusyCount(void *theEnv, void *vTheTemplate);

#endif
