/*
 * Registers the defrule construct with an environment and holds the basic services that the rest
 * of the engine uses on rules. Set-up allocates the shared defrule data, then records the module
 * index and the construct entry in it; the lookups depend on these two, so they work once set-up
 * has run. Each module has an item with its rules, agenda and salience groups, which is created
 * and returned through the callbacks registered here. Teardown frees the rules, then the module
 * items, then the tables shared by all modules.
 */
#include "ruledef.h"

#include <initializer_list>

#include "agenda.h"
#include "argacces.h"
#include "bload.h"
#include "cstrccom.h"
#include "engine.h"
#include "memalloc.h"
#include "pattern.h"
#include "prntutil.h"
#include "rulebin.h"
#include "rulebld.h"
#include "rulecmp.h"
#include "rulebsc.h"
#include "rulecom.h"
#include "ruledlt.h"
#include "rulepsr.h"

/********************/
/* Module items     */
/********************/

static void *AllocateModule(void *theEnv)
  {
   // A new module starts with an empty agenda and no salience groups.
   struct defruleModule *theItem = get_struct(theEnv, defruleModule);
   theItem->salienceGroups = nullptr;
   theItem->agenda = nullptr;
   return theItem;
  }

static void ReturnModule(void *theEnv, void *theItem)
  {
   // Releasing the module's constructs comes first, since the agenda is expected to be empty once
   // they are gone, and the item itself must outlive them.
   FreeConstructHeaderModule(theEnv, (struct defmoduleItemHeader *) theItem, DefruleData(theEnv)->DefruleConstruct);
   VORTE_ASSERT(((struct defruleModule *) theItem)->agenda == nullptr);
   rtn_struct(theEnv, defruleModule, theItem);
  }

struct defruleModule *GetDefruleModuleItem(void *theEnv, struct defmodule *theModule)
  {
   return (struct defruleModule *) GetConstructModuleItemByIndex(theEnv, theModule,
                                                                 DefruleData(theEnv)->DefruleModuleIndex);
  }

/********************/
/* Teardown         */
/********************/

static void DestroyDefruleAction(void *theEnv, struct constructHeader *theConstruct, void *)
  { DestroyDefrule(theEnv, theConstruct); }

/* The agendas and module items go back to the pools without bookkeeping. */
void ReturnModuleAgenda(void *theEnv, struct defruleModule *theItem)
  {
   // The two heads are not cleared and dangle afterwards, so the caller has to free the item, as
   // the teardown does, or reset them.
   ReturnStructChain(theEnv, theItem->agenda);
   ReturnStructChain(theEnv, theItem->salienceGroups);
  }

static void DeallocateDefruleData(void *theEnv)
  {
   struct defruleData *data = DefruleData(theEnv);

   /* The rules of a loaded image are the image's to free. */
   if (! Bloaded(theEnv))
     {
      // The rules go before the module items, because they are found through those items.
      DoForAllConstructs(theEnv, DestroyDefruleAction, data->DefruleModuleIndex, FALSE, nullptr);
      for (struct defmodule *theModule = EnvGetNextDefmodule(theEnv, nullptr);
           theModule != nullptr;
           theModule = EnvGetNextDefmodule(theEnv, theModule))
        {
         struct defruleModule *theItem = GetDefruleModuleItem(theEnv, theModule);
         ReturnModuleAgenda(theEnv, theItem);
         rtn_struct(theEnv, defruleModule, theItem);
        }
     }

   // The table and the join share index are released in both cases, with or without a loaded
   // image. The size must match the one allocated in InitializeDefrules.
   rm(theEnv, data->AlphaMemoryTable, sizeof(struct alphaMemoryHash *) * ALPHA_MEMORY_HASH_SIZE);
   DropJoinShareIndex(theEnv);
  }

/********************/
/* Set-up           */
/********************/

void InitializeDefrules(void *theEnv)
  {
   // Has to be first, since everything stored through DefruleData below lives in this block.
   AllocateEnvironmentData(theEnv, DEFRULE_DATA, sizeof(struct defruleData), DeallocateDefruleData);

   InitializeEngine(theEnv);
   InitializeAgenda(theEnv);
   InitializePatterns(theEnv);

   // The index is what GetDefruleModuleItem and EnvGetNextDefrule use to find a module's rules.
   DefruleData(theEnv)->DefruleModuleIndex =
      RegisterModuleItem(theEnv, "defrule", AllocateModule, ReturnModule, BloadDefruleModuleReference,
                         DefruleCModuleReference, EnvFindDefrule);

   // These words introduce conditional elements, so they are reserved and cannot name a pattern.
   for (const char *keyword : { "and", "not", "or", "test", "logical", "exists", "forall" })
     { AddReservedPatternSymbol(theEnv, keyword, nullptr); }

   DefruleBasicCommands(theEnv);
   DefruleCommands(theEnv);

   // Lookups by name and the freeing of a module's constructs go through this entry.
   DefruleData(theEnv)->DefruleConstruct =
      AddConstruct(theEnv, "defrule", "defrules", ParseDefrule, EnvFindDefrule, GetConstructNamePointer,
                   GetConstructPPForm, GetConstructModuleItem, EnvGetNextDefrule, SetNextConstruct,
                   EnvIsDefruleDeletable, EnvUndefrule, ReturnDefrule);

   DefruleData(theEnv)->AlphaMemoryTable =
      (struct alphaMemoryHash **) gm1(theEnv, sizeof(struct alphaMemoryHash *) * ALPHA_MEMORY_HASH_SIZE);
   DefruleData(theEnv)->JoinHashing = TRUE;
  }

/********************/
/* Lookups          */
/********************/

void *EnvFindDefrule(void *theEnv, const char *defruleName)
  { return FindNamedConstruct(theEnv, defruleName, DefruleData(theEnv)->DefruleConstruct); }

void *EnvGetNextDefrule(void *theEnv, void *defrulePtr)
  {
   return GetNextConstructItem(theEnv, (struct constructHeader *) defrulePtr,
                               DefruleData(theEnv)->DefruleModuleIndex);
  }

intBool EnvIsDefruleDeletable(void *theEnv, void *vTheDefrule)
  {
   // Deletion is refused while constructs in general are locked, while a join operation is in
   // progress, or while any disjunct of the rule is executing. The disjunct chain is followed from
   // the given rule onward, so the first disjunct should be passed in.
   if (! ConstructsDeletable(theEnv)) return FALSE;
   if (EngineData(theEnv)->JoinOperationInProgress) return FALSE;
   for (struct defrule *theDisjunct = (struct defrule *) vTheDefrule;
        theDisjunct != nullptr;
        theDisjunct = theDisjunct->disjunct)
     { if (theDisjunct->executing) return FALSE; }
   return TRUE;
  }

void *DefruleArgument(void *theEnv, const char *functionName)
  {
   // A nullptr result covers both a bad argument and an unknown rule; the message for an unknown
   // name is printed here, so callers can simply stop.
   const char *ruleName = GetConstructName(theEnv, functionName, "rule name");
   if (ruleName == nullptr) return nullptr;

   void *rulePtr = EnvFindDefrule(theEnv, ruleName);
   if (rulePtr == nullptr) CantFindItemErrorMessage(theEnv, "defrule", ruleName);
   return rulePtr;
  }

intBool AnyRulesDefined(void *theEnv)
  {
   // Looks through every module, not just the current one, and stops at the first that holds a
   // rule.
   for (struct defmodule *theModule = EnvGetNextDefmodule(theEnv, nullptr);
        theModule != nullptr;
        theModule = EnvGetNextDefmodule(theEnv, theModule))
     { if (GetDefruleModuleItem(theEnv, theModule)->header.firstItem != nullptr) return TRUE; }
   return FALSE;
  }

int SetRuleSettingCommand(void *theEnv, const char *functionName, const char *errorModule,
                          const char *errorText, int *setting)
  {
   DATA_OBJECT argPtr;
   // Read before anything can change it, because every path returns the previous value, including
   // the refused ones.
   int oldValue = *setting;

   if (EnvArgCountCheck(theEnv, functionName, EXACTLY, 1) == -1) return oldValue;

   // The setting must not change under existing rules: the request is refused with an evaluation
   // error and the old value stays.
   if (AnyRulesDefined(theEnv))
     {
      // The text is passed as an argument of "%s", so percent signs in it are printed as they are.
      PrintErrorIDFormatted(theEnv, errorModule, 1, FALSE, "%s", errorText);
      SetEvaluationError(theEnv, TRUE);
      return oldValue;
     }

   // Just the symbol FALSE switches the setting off. Any other value, even the integer 0, stores
   // 1.
   EnvRtnUnknown(theEnv, 1, &argPtr);
   *setting = ! ((argPtr.type == SYMBOL) && (argPtr.value == EnvFalseSymbol(theEnv)));
   return oldValue;
  }
