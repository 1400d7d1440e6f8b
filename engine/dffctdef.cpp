/*
 * Owns the deffacts records and ties the construct into the environment. InitializeDeffacts
 * allocates the data, registers the per-module item, adds the commands, and last creates the
 * descriptor that lookups and commands share. Records come from CreateDeffacts and end in one of
 * two ways: ReturnDeffacts gives back the counts they hold, while tear-down frees the memory
 * alone.
 */
#include "dffctdef.h"

#include "bload.h"
#include "cstrccom.h"
#include "dffctbin.h"
#include "dffctcmp.h"
#include "dffctbsc.h"
#include "dffctpsr.h"
#include "expressn.h"
#include "memalloc.h"

/********************/
/* Set-up           */
/********************/

static void *AllocateModule(void *theEnv)
  { return get_struct(theEnv, deffactsModule); }

static void ReturnModule(void *theEnv, void *theItem)
  {
   // The module's deffacts must go first, since the item being freed holds their list.
   FreeConstructHeaderModule(theEnv, (struct defmoduleItemHeader *) theItem,
                             DeffactsData(theEnv)->DeffactsConstruct);
   rtn_struct(theEnv, deffactsModule, theItem);
  }

static void ReturnDeffacts(void *theEnv, void *vTheDeffacts)
  {
   struct deffacts *theDeffacts = (struct deffacts *) vTheDeffacts;
   if (theDeffacts == nullptr) return;
   VORTE_ASSERT(! ConstructData(theEnv)->ResetInProgress);

   // Deinstalling walks the expression, so it has to come before the memory is returned.
   ExpressionDeinstall(theEnv, theDeffacts->assertList);
   ReturnPackedExpression(theEnv, theDeffacts->assertList);
   DeinstallConstructHeader(theEnv, &theDeffacts->header);
   rtn_struct(theEnv, deffacts, theDeffacts);
  }

/* Environment tear-down: the shared tables go on their own, so no count is
   touched. */
static void DestroyDeffactsAction(void *theEnv, struct constructHeader *theConstruct, void *)
  {
   struct deffacts *theDeffacts = (struct deffacts *) theConstruct;
   ReturnPackedExpression(theEnv, theDeffacts->assertList);
   DestroyConstructHeader(theEnv, &theDeffacts->header);
   rtn_struct(theEnv, deffacts, theDeffacts);
  }

static void DeallocateDeffactsData(void *theEnv)
  {
   // With a binary image loaded, the records are elements of the image's arrays, not single
   // allocations, and must not be returned one by one here.
   if (Bloaded(theEnv)) return;

   DestroyConstructKind(theEnv, DestroyDeffactsAction, DeffactsData(theEnv)->DeffactsModuleIndex,
                        sizeof(struct deffactsModule));
  }

void InitializeDeffacts(void *theEnv)
  {
   // Everything below stores its results in this data, so it is allocated first.
   AllocateEnvironmentData(theEnv, DEFFACTS_DATA, sizeof(struct deffactsData),
                           DeallocateDeffactsData);
   struct deffactsData *data = DeffactsData(theEnv);

   // The index returned here is what later walks over deffacts use to find each module's list.
   data->DeffactsModuleIndex =
      RegisterModuleItem(theEnv, "deffacts", AllocateModule, ReturnModule,
                         BloadDeffactsModuleReference, DeffactsCModuleReference,
                         EnvFindDeffacts);

   DeffactsBasicCommands(theEnv);

   // The order of arguments is fixed by AddConstruct. EnvUndeffacts is the deletion entry that can
   // refuse, while ReturnDeffacts frees a record without asking.
   data->DeffactsConstruct =
      AddConstruct(theEnv, "deffacts", "deffacts", ParseDeffacts, EnvFindDeffacts,
                   GetConstructNamePointer, GetConstructPPForm, GetConstructModuleItem,
                   EnvGetNextDeffacts, SetNextConstruct, EnvIsDeffactsDeletable, EnvUndeffacts,
                   ReturnDeffacts);
  }

struct deffacts *CreateDeffacts(void *theEnv, struct symbolHashNode *name, struct expr *assertions)
  {
   struct deffacts *newDeffacts = get_struct(theEnv, deffacts);
   InitializeConstructHeader(theEnv, "deffacts", &newDeffacts->header, name);
   // The record holds its own count on the name.
   IncrementSymbolCount(name);
   // Packing makes a separate copy, which is why both callers return their chain afterwards. No
   // count is taken here: the copy lives on the counts from the caller's ExpressionInstall, and
   // ReturnDeffacts later gives those up. A null list, from a deffacts without facts, is accepted
   // too.
   newDeffacts->assertList = PackExpression(theEnv, assertions);
   return newDeffacts;
  }

/********************/
/* Lookups          */
/********************/

void *EnvFindDeffacts(void *theEnv, const char *deffactsName)
  { return FindNamedConstruct(theEnv, deffactsName, DeffactsData(theEnv)->DeffactsConstruct); }

void *EnvGetNextDeffacts(void *theEnv, void *deffactsPtr)
  {
   return GetNextConstructItem(theEnv, (struct constructHeader *) deffactsPtr,
                               DeffactsData(theEnv)->DeffactsModuleIndex);
  }

/* A reset evaluates the deffacts, so none may go while it runs. */
intBool EnvIsDeffactsDeletable(void *theEnv, void *)
  {
   // The general refusal is asked first; the reset flag then adds the one peculiar to deffacts.
   if (! ConstructsDeletable(theEnv)) return FALSE;
   return ConstructData(theEnv)->ResetInProgress ? FALSE : TRUE;
  }
