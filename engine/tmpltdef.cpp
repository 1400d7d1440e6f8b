/*
 * Sets up the deftemplate construct in an environment and supplies the operations on its records:
 * allocation and freeing, lookup, iteration over facts, and busy counting. InitializeDeftemplates
 * builds the environment data first, then the module item, the commands and functions, the
 * construct descriptor and the DEFTEMPLATE_PTR primitive. The busy count links the parts:
 * installed expressions raise and lower it through the primitive's record, and deletion is refused
 * while it is above zero. Freeing has two paths, one for a single template that gives back its
 * shared references and one for tear-down that drops just the records.
 */
#include "tmpltdef.h"

#include "bload.h"
#include "constrct.h"
#include "constrnt.h"
#include "cstrccom.h"
#include "expressn.h"
#include "factbld.h"
#include "factmngr.h"
#include "memalloc.h"
#include "modulutl.h"
#include "tmpltbin.h"
#include "tmpltbsc.h"
#include "tmpltcmp.h"
#include "tmpltfun.h"
#include "tmpltpsr.h"

/* Expressions that name a deftemplate (an assert's first argument) keep it
   busy while they are installed. */
static const struct entityRecord DeftemplatePtrRecord =
  { "DEFTEMPLATE_PTR", DEFTEMPLATE_PTR, 1, 0, 0,
    nullptr, nullptr, nullptr, nullptr, nullptr,
    DecrementDeftemplateBusyCount, IncrementDeftemplateBusyCount,
    nullptr, nullptr, nullptr, nullptr, nullptr };

/********************/
/* Set-up           */
/********************/

static void *AllocateModule(void *theEnv)
  { return get_struct(theEnv, deftemplateModule); }

static void ReturnModule(void *theEnv, void *theItem)
  {
   // The header routine works on the module item, so it has to run before the item itself is
   // freed.
   FreeConstructHeaderModule(theEnv, (struct defmoduleItemHeader *) theItem,
                             DeftemplateData(theEnv)->DeftemplateConstruct);
   rtn_struct(theEnv, deftemplateModule, theItem);
  }

/* The construct's free operation, reached by undeftemplate, redefinition
   and clear: the deftemplate holds no facts, expressions or patterns any
   more. */
static void ReturnDeftemplate(void *theEnv, void *vTheConstruct)
  {
   struct deftemplate *theDeftemplate = (struct deftemplate *) vTheConstruct;
   if (theDeftemplate == nullptr) return;

   // Facts may still hang on the template during a clear; at other times the busy count they hold
   // keeps the template from being deleted.
   VORTE_ASSERT((theDeftemplate->factList == nullptr) || ConstructData(theEnv)->ClearInProgress);
   DeftemplateData(theEnv)->RedefinedWatch = theDeftemplate->watch;

   struct templateSlot *slotPtr = theDeftemplate->slotList;
   while (slotPtr != nullptr)
     {
      // The link is read before the slot is freed. Name, default and constraint are entries of
      // shared tables, so the slot gives up its reference to them instead of freeing them
      // outright.
      struct templateSlot *nextSlot = slotPtr->next;
      DecrementSymbolCount(theEnv, slotPtr->slotName);
      RemoveHashedExpression(theEnv, slotPtr->defaultList);
      RemoveConstraint(theEnv, slotPtr->constraints);
      rtn_struct(theEnv, templateSlot, slotPtr);
      slotPtr = nextSlot;
     }

   DeinstallConstructHeader(theEnv, &theDeftemplate->header);
   rtn_struct(theEnv, deftemplate, theDeftemplate);
  }

/* Environment tear-down: the shared tables (atoms, expressions,
   constraints) are torn down on their own, so only the records go. */
static void DestroyDeftemplateAction(void *theEnv, struct constructHeader *theConstruct, void *)
  {
   struct deftemplate *theDeftemplate = (struct deftemplate *) theConstruct;

   ReturnStructChain(theEnv, theDeftemplate->slotList);
   DestroyFactPatternNetwork(theEnv, theDeftemplate->patternNetwork);
   DestroyConstructHeader(theEnv, &theDeftemplate->header);
   rtn_struct(theEnv, deftemplate, theDeftemplate);
  }

static void DeallocateDeftemplateData(void *theEnv)
  {
   // Templates loaded from a binary image sit in the arrays of deftemplateBinaryData, not in
   // separately allocated records, so they must not be returned one by one.
   if (Bloaded(theEnv)) return;

   DestroyConstructKind(theEnv, DestroyDeftemplateAction, DeftemplateData(theEnv)->DeftemplateModuleIndex,
                        sizeof(struct deftemplateModule));
  }

void InitializeDeftemplates(void *theEnv)
  {
   AllocateEnvironmentData(theEnv, DEFTEMPLATE_DATA, sizeof(struct deftemplateData),
                           DeallocateDeftemplateData);
   struct deftemplateData *data = DeftemplateData(theEnv);
   data->DeftemplatePtrRecord = DeftemplatePtrRecord;

   InitializeFacts(theEnv);

   data->DeftemplateModuleIndex =
      RegisterModuleItem(theEnv, "deftemplate", AllocateModule, ReturnModule,
                         BloadDeftemplateModuleReference, DeftemplateCModuleReference,
                         EnvFindDeftemplate);
   AddPortConstructItem(theEnv, "deftemplate", SYMBOL);

   DeftemplateBasicCommands(theEnv);
   DeftemplateFunctions(theEnv);

   data->DeftemplateConstruct =
      AddConstruct(theEnv, "deftemplate", "deftemplates", ParseDeftemplate, EnvFindDeftemplate,
                   GetConstructNamePointer, GetConstructPPForm, GetConstructModuleItem,
                   EnvGetNextDeftemplate, SetNextConstruct, EnvIsDeftemplateDeletable,
                   EnvUndeftemplate, ReturnDeftemplate);

   InstallPrimitive(theEnv, &data->DeftemplatePtrRecord, DEFTEMPLATE_PTR);
   AddConstructReferenceType(theEnv, DEFTEMPLATE_PTR);
  }

/********************/
/* Lookups          */
/********************/

void *EnvFindDeftemplate(void *theEnv, const char *deftemplateName)
  {
   return FindNamedConstruct(theEnv, deftemplateName, DeftemplateData(theEnv)->DeftemplateConstruct);
  }

void *EnvGetNextDeftemplate(void *theEnv, void *deftemplatePtr)
  {
   return GetNextConstructItem(theEnv, (struct constructHeader *) deftemplatePtr,
                               DeftemplateData(theEnv)->DeftemplateModuleIndex);
  }

intBool EnvIsDeftemplateDeletable(void *theEnv, void *vTheDeftemplate)
  {
   struct deftemplate *theDeftemplate = (struct deftemplate *) vTheDeftemplate;

   if (! ConstructsDeletable(theEnv)) return FALSE;
   // Facts, installed expressions and running queries count here alike: a single asserted fact
   // makes the count 1 and blocks deletion.
   if (theDeftemplate->busyCount > 0) return FALSE;
   // Patterns that match the template's facts hang their nodes here, so the network must be empty
   // before the template may go.
   if (theDeftemplate->patternNetwork != nullptr) return FALSE;
   return TRUE;
  }

void *EnvGetNextFactInTemplate(void *, void *vTheTemplate, void *vFact)
  {
   struct fact *theFact = (struct fact *) vFact;

   if (theFact == nullptr) return ((struct deftemplate *) vTheTemplate)->factList;
   // A retracted fact's link is not followed, so a loop that retracts its current fact must fetch
   // the next one beforehand.
   if (theFact->garbage) return nullptr;
   return theFact->nextTemplateFact;
  }

/********************/
/* Busy counts      */
/********************/

void IncrementDeftemplateBusyCount(void *, void *vTheTemplate)
  {
   ((struct deftemplate *) vTheTemplate)->busyCount++;
  }

/* A clear frees every deftemplate regardless of its count, and expressions
   freed after their deftemplate must not reach it. */
void DecrementDeftemplateBusyCount(void *theEnv, void *vTheTemplate)
  {
   // This test must come before the record is touched, since during a clear the pointer may refer
   // to a template that is already freed.
   if (ConstructData(theEnv)->ClearInProgress) return;

   struct deftemplate *theDeftemplate = (struct deftemplate *) vTheTemplate;
   theDeftemplate->busyCount--;
   VORTE_ASSERT(theDeftemplate->busyCount >= 0);
  }
