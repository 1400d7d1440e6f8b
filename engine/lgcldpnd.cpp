#include "lgcldpnd.h"

#include "argacces.h"
#include "constrct.h"
#include "engine.h"
#include "memalloc.h"
#include "pattern.h"
#include "router.h"

static struct dependency *PushDependency(void *theEnv, struct dependency **theList, void *theItem)
  {
   struct dependency *newDependency = get_struct(theEnv, dependency);
   newDependency->dPtr = theItem;
   newDependency->next = *theList;
   newDependency->prev = nullptr;
   newDependency->partner = nullptr;
   if (*theList != nullptr) (*theList)->prev = newDependency;
   *theList = newDependency;
   return newDependency;
  }

/* Takes a record out of the list it lies on and frees it. */
static void DropDependency(void *theEnv, struct dependency **theList, struct dependency *theRecord)
  {
   VORTE_ASSERT((theRecord->prev == nullptr) == (*theList == theRecord));
   if (theRecord->prev != nullptr) theRecord->prev->next = theRecord->next;
   else *theList = theRecord->next;
   if (theRecord->next != nullptr) theRecord->next->prev = theRecord->prev;
   rtn_struct(theEnv, dependency, theRecord);
  }

static struct dependency **DependencyList(struct partialMatch *theBinds)
  {
   VORTE_ASSERT(theBinds->dependentsf);
   return (struct dependency **) &DependentsSlot(theBinds);
  }

static bool BeginsWithBindsOf(struct partialMatch *theBinds, struct partialMatch *prefix)
  {
   for (unsigned i = 0; i < prefix->bcount; i++)
     { if (prefix->binds[i].theValue != theBinds->binds[i].theValue) return false; }
   return true;
  }

static struct partialMatch *ScanForLogicalBind(struct joinNode *theJoin, struct partialMatch *theBinds)
  {
   for (struct partialMatch *compPtr = theJoin->beta; compPtr != nullptr; compPtr = compPtr->nextInMemory)
     { if (BeginsWithBindsOf(theBinds, compPtr)) return compPtr; }
   return nullptr;
  }

/* The match of the logical join whose binds are the very alpha matches that
   begin the basis of the firing rule. A join's memory holds one match for
   each combination of alpha matches, and the logical conditions come
   first, so that match is the basis's ancestor made by the logical join,
   found by the left parents without a scan of the join's memory. A basis
   removed while its rule fires has lost its links to its parents, and the
   ancestors of one that has not are in their memories; a basis without
   parents is looked for in the memory. */
static struct partialMatch *FindLogicalBind(struct joinNode *theJoin, struct partialMatch *theBinds)
  {
   bool linked = (theBinds->leftParent != nullptr) || (theBinds->rightParent != nullptr);
   for (struct partialMatch *ancestor = theBinds; linked && (ancestor != nullptr); ancestor = ancestor->leftParent)
     {
      if (ancestor->owner != theJoin) continue;
      if (! BeginsWithBindsOf(theBinds, ancestor)) break;
      VORTE_ASSERT(ancestor == ScanForLogicalBind(theJoin, theBinds));
      return ancestor;
     }
   return ScanForLogicalBind(theJoin, theBinds);
  }

intBool AddLogicalDependencies(void *theEnv, struct patternEntity *theEntity, int existingEntity)
  {
   struct engineData *data = EngineData(theEnv);

   /* What a reset asserts (the initial fact, deffacts, definstances) holds
      unconditionally, also when the reset runs in the actions of a rule with
      logical conditions: the reset has already removed that rule's match. */
   if ((data->FiringLogicalJoin == nullptr) || ConstructData(theEnv)->ResetInProgress)
     {
      if (existingEntity) RemoveEntityDependencies(theEnv, theEntity);
      return TRUE;
     }
   if (existingEntity && (theEntity->dependents == nullptr)) return TRUE;

   struct partialMatch *theBinds = FindLogicalBind(data->FiringLogicalJoin, data->JoinTestLeftMatch);
   if (theBinds == nullptr) return FALSE;
   VORTE_ASSERT(theBinds->dependentsf != 0);

   struct dependency *toEntity = PushDependency(theEnv, DependencyList(theBinds), theEntity);
   struct dependency *toMatch = PushDependency(theEnv, &theEntity->dependents, theBinds);
   toEntity->partner = toMatch;
   toMatch->partner = toEntity;
   return TRUE;
  }

static struct dependency **EntityDependencyList(struct patternEntity *theEntity)
  { return &theEntity->dependents; }

/* Frees one end's list of links: each record's partner leaves the list of
   the other end, which is what the record points at. */
template <typename OtherEnd, typename OtherList>
static void ReturnLinkList(void *theEnv, struct dependency **theList, OtherList otherListOf)
  {
   struct dependency *fdPtr = *theList;
   while (fdPtr != nullptr)
     {
      struct dependency *nextPtr = fdPtr->next;
      VORTE_ASSERT(fdPtr->partner->partner == fdPtr);
      DropDependency(theEnv, otherListOf((OtherEnd *) fdPtr->dPtr), fdPtr->partner);
      rtn_struct(theEnv, dependency, fdPtr);
      fdPtr = nextPtr;
     }
   *theList = nullptr;
  }

void RemoveEntityDependencies(void *theEnv, struct patternEntity *theEntity)
  {
   ReturnLinkList<struct partialMatch>(theEnv, EntityDependencyList(theEntity), DependencyList);
  }

void ReturnEntityDependencies(void *theEnv, struct patternEntity *theEntity)
  {
   ReturnStructChain(theEnv, theEntity->dependents);
   theEntity->dependents = nullptr;
  }

/* Entities left without support wait, held busy, on the list of
   unsupported entities. */
void RemoveLogicalSupport(void *theEnv, struct partialMatch *theBinds)
  {
   if (! theBinds->dependentsf) return;

   struct dependency *dlPtr = *DependencyList(theBinds);
   *DependencyList(theBinds) = nullptr;

   while (dlPtr != nullptr)
     {
      struct dependency *tempPtr = dlPtr->next;
      struct patternEntity *theEntity = (struct patternEntity *) dlPtr->dPtr;
      VORTE_ASSERT(dlPtr->partner->partner == dlPtr);
      DropDependency(theEnv, &theEntity->dependents, dlPtr->partner);
      if (theEntity->dependents == nullptr)
        {
         (*theEntity->theInfo->base.incrementBusyCount)(theEnv, theEntity);
         dlPtr->next = EngineData(theEnv)->UnsupportedEntities;
         EngineData(theEnv)->UnsupportedEntities = dlPtr;
        }
      else rtn_struct(theEnv, dependency, dlPtr);
      dlPtr = tempPtr;
     }
  }

void RemovePMDependencies(void *theEnv, struct partialMatch *theBinds)
  {
   ReturnLinkList<struct patternEntity>(theEnv, DependencyList(theBinds), EntityDependencyList);
  }

void DestroyPMDependencies(void *theEnv, struct partialMatch *theBinds)
  {
   ReturnStructChain(theEnv, *DependencyList(theBinds));
   *DependencyList(theBinds) = nullptr;
  }

/* Deleting an entity may leave others without support; they join the list
   and are deleted by this same loop, which does not nest. */
void ForceLogicalRetractions(void *theEnv)
  {
   struct engineData *data = EngineData(theEnv);
   if (data->RetractionsInProgress) return;

   data->RetractionsInProgress = TRUE;
   while (data->UnsupportedEntities != nullptr)
     {
      struct dependency *tempPtr = data->UnsupportedEntities;
      data->UnsupportedEntities = tempPtr->next;
      struct patternEntity *theEntity = (struct patternEntity *) tempPtr->dPtr;
      rtn_struct(theEnv, dependency, tempPtr);
      (*theEntity->theInfo->base.decrementBusyCount)(theEnv, theEntity);
      (*theEntity->theInfo->base.deleteFunction)(theEnv, theEntity);
     }
   data->RetractionsInProgress = FALSE;
  }

/********************/
/* Listings         */
/********************/

void Dependencies(void *theEnv, struct patternEntity *theEntity)
  {
   if (theEntity->dependents == nullptr)
     {
      EnvPrintRouter(theEnv, WDISPLAY, "None\n");
      return;
     }

   for (struct dependency *fdPtr = theEntity->dependents; fdPtr != nullptr; fdPtr = fdPtr->next)
     {
      if (GetHaltExecution(theEnv)) return;
      PrintPartialMatch(theEnv, WDISPLAY, (struct partialMatch *) fdPtr->dPtr);
      EnvPrintRouter(theEnv, WDISPLAY, "\n");
     }
  }

static bool SupportedBy(struct patternEntity *theEntity, struct patternEntity *supporter)
  {
   for (struct dependency *fdPtr = theEntity->dependents; fdPtr != nullptr; fdPtr = fdPtr->next)
     { if (FindEntityInPartialMatch(supporter, (struct partialMatch *) fdPtr->dPtr)) return true; }
   return false;
  }

void Dependents(void *theEnv, struct patternEntity *theEntity)
  {
   struct patternParser *theParser = nullptr;
   struct patternEntity *entityPtr = nullptr;
   bool found = false;

   for (GetNextPatternEntity(theEnv, &theParser, &entityPtr);
        entityPtr != nullptr;
        GetNextPatternEntity(theEnv, &theParser, &entityPtr))
     {
      if (GetHaltExecution(theEnv)) return;
      if (! SupportedBy(entityPtr, theEntity)) continue;

      if (found) EnvPrintRouter(theEnv, WDISPLAY, ",");
      (*entityPtr->theInfo->base.shortPrintFunction)(theEnv, WDISPLAY, entityPtr);
      found = true;
     }

   EnvPrintRouter(theEnv, WDISPLAY, found ? "\n" : "None\n");
  }

static struct patternEntity *EntityArgument(void *theEnv, const char *functionName)
  {
   DATA_OBJECT item;
   if (EnvArgCountCheck(theEnv, functionName, EXACTLY, 1) == -1) return nullptr;
   return (struct patternEntity *) GetFactOrInstanceArgument(theEnv, 1, &item, functionName);
  }

void DependenciesCommand(void *theEnv)
  {
   struct patternEntity *theEntity = EntityArgument(theEnv, "dependencies");
   if (theEntity != nullptr) Dependencies(theEnv, theEntity);
  }

void DependentsCommand(void *theEnv)
  {
   struct patternEntity *theEntity = EntityArgument(theEnv, "dependents");
   if (theEntity != nullptr) Dependents(theEnv, theEntity);
  }
