#ifndef VORTE_RULEDEF_H
#define VORTE_RULEDEF_H

/*
 * The defrule construct: the rule record (one per disjunct, the disjuncts of
 * a rule chained through disjunct), the per-module defrule item that also
 * holds the module's agenda, the defrule module's environment data with the
 * time-tag counter shared by facts and instances and the alpha memory table,
 * and the set-up that registers the construct and its commands.
 */

#include <cstdint>

#include "constrct.h"
#include "evaluatn.h"
#include "expressn.h"
#include "moduldef.h"
#include "reteutil.h"

struct salienceGroup;
struct activation;
struct CodeGeneratorItem;
struct joinShareIndex;

/* The salience range. */
#define MAX_DEFRULE_SALIENCE 10000
#define MIN_DEFRULE_SALIENCE -10000

struct defrule
  {
   struct constructHeader header;
   std::int32_t salience;
   std::int32_t localVarCnt;
   unsigned int complexity : 11;
   unsigned int afterBreakpoint : 1;
   unsigned int watchActivation : 1;
   unsigned int watchFiring : 1;
   unsigned int autoFocus : 1;
   unsigned int executing : 1;
   struct expr *dynamicSalience;
   struct expr *actions;
   struct joinNode *logicalJoin;
   struct joinNode *lastJoin;
   struct defrule *disjunct;
  };

struct defruleModule
  {
   struct defmoduleItemHeader header;
   struct salienceGroup *salienceGroups;
   struct activation *agenda;
  };

struct defruleData
  {
   struct construct *DefruleConstruct;
   int DefruleModuleIndex;
   std::uint32_t NextTimeTag;
   struct alphaMemoryHash **AlphaMemoryTable;
   int JoinHashing;
   /* The flag of the watch item "rules". */
   unsigned WatchRules;
   int RedefinedRuleFlags;
   struct CodeGeneratorItem *DefruleCodeItem;
   /* The joins that searches for a join to share find by key (rulebld). */
   struct joinShareIndex *JoinShareIndex;
  };

inline struct defruleData *DefruleData(void *theEnv)
  { return (struct defruleData *) GetEnvironmentData(theEnv, DEFRULE_DATA); }

/* Bits of DefruleData.RedefinedRuleFlags: what a deleted rule had, for the
   rule that replaces it. */
#define REDEFINED_BREAKPOINT 1
#define REDEFINED_WATCH_ACTIVATIONS 2
#define REDEFINED_WATCH_FIRINGS 4

#define EnvGetDefruleName(theEnv, x) GetConstructNameString((struct constructHeader *) (x))
#define EnvGetDefrulePPForm(theEnv, x) GetConstructPPForm(theEnv, (struct constructHeader *) (x))
#define EnvDefruleModule(theEnv, x) GetConstructModuleName((struct constructHeader *) (x))

void InitializeDefrules(void *theEnv);
void *EnvFindDefrule(void *theEnv, const char *defruleName);
void *EnvGetNextDefrule(void *theEnv, void *defrulePtr);
struct defruleModule *GetDefruleModuleItem(void *theEnv, struct defmodule *theModule);
/* Returns a module item's activations and salience groups to the pools
   without bookkeeping (environment teardown). */
void ReturnModuleAgenda(void *theEnv, struct defruleModule *theItem);
intBool EnvIsDefruleDeletable(void *theEnv, void *vTheDefrule);
/* The rule named by the one argument of the function being called; none
   after reporting a wrong argument or an unknown rule. */
void *DefruleArgument(void *theEnv, const char *functionName);
/* TRUE when some module holds a rule. */
intBool AnyRulesDefined(void *theEnv);
/* The commands that change a setting the rules were built under: exactly
   one argument, the symbol FALSE for off and any other value for on; while
   a module holds a rule, the error (without a leading newline) and no
   change. The old value in every case. */
int SetRuleSettingCommand(void *theEnv, const char *functionName, const char *errorModule,
                          const char *errorText, int *setting);

#endif
