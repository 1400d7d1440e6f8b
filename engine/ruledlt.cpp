#include "ruledlt.h"

#include "agenda.h"
#include "constrct.h"
#include "engine.h"
#include "expressn.h"
#include "betaidx.h"
#include "memalloc.h"
#include "pattern.h"
#include "rulebld.h"
#include "ruledef.h"

void RemoveIntranetworkLink(void *theEnv, struct joinNode *join)
  {
   struct patternNodeHeader *theHeader = (struct patternNodeHeader *) join->rightSideEntryStructure;
   UnlinkEntryJoin(theEnv, join);
   if (theHeader->entryJoin == nullptr) DetachPattern(theEnv, (int) join->rhsType, theHeader);
  }

/* Walks back from the disjunct's last join and frees every join that no
   other rule uses; a join from the right leads into its nested group. */
void DetachJoins(void *theEnv, struct defrule *theRule, intBool destroy)
  {
   struct joinNode *join = theRule->lastJoin;
   theRule->lastJoin = nullptr;
   if (join == nullptr) return;
   join->ruleToActivate = nullptr;
   if (join->nextLevel != nullptr) return;

   while (join != nullptr)
     {
      struct joinNode *prevJoin = join->lastLevel;
      struct joinNode *rightJoin =
         join->joinFromTheRight ? (struct joinNode *) join->rightSideEntryStructure : nullptr;

      if ((! destroy) && (! join->joinFromTheRight)) RemoveIntranetworkLink(theEnv, join);
      /* Its successors, and their indexes over its memory, are gone. */
      DropJoinIndexes(theEnv, join);
      VORTE_ASSERT(join->memoryIndexes == nullptr);

      if (destroy)
        {
         DestroyAlphaBetaMemory(theEnv, join->beta);
         DestroyAlphaBetaMemory(theEnv, join->blockedList);
        }
      else
        {
         FlushAlphaBetaMemory(theEnv, join->beta);
         FlushAlphaBetaMemory(theEnv, join->blockedList);
         RemoveHashedExpression(theEnv, join->networkTest);
         RemoveHashedExpression(theEnv, join->leftHash);
        }
      join->beta = nullptr;
      join->blockedList = nullptr;

      if (join->firstJoin)
        {
         rtn_struct(theEnv, joinNode, join);
         return;
        }

      UnlinkSuccessorJoin(theEnv, join);
      rtn_struct(theEnv, joinNode, join);

      if (rightJoin != nullptr)
        {
         VORTE_ASSERT(rightJoin->nextLevel == join);
         rightJoin->nextLevel = nullptr;
         join = rightJoin;
        }
      else join = prevJoin;

      if ((join->ruleToActivate != nullptr) || (join->nextLevel != nullptr)) return;
     }
  }

/* Frees the disjuncts; the first holds the shared dynamic salience and the
   pretty-print text. */
static void FreeDisjuncts(void *theEnv, struct defrule *theDefrule, intBool destroy)
  {
   bool first = true;
   while (theDefrule != nullptr)
     {
      /* Deletion and clear are refused while a rule fires. */
      VORTE_ASSERT(destroy || (! theDefrule->executing));
      if (! destroy) ClearRuleFromAgenda(theEnv, theDefrule);
      DetachJoins(theEnv, theDefrule, destroy);

      if (first && (theDefrule->dynamicSalience != nullptr))
        {
         if (! destroy) ExpressionDeinstall(theEnv, theDefrule->dynamicSalience);
         ReturnPackedExpression(theEnv, theDefrule->dynamicSalience);
        }
      first = false;

      if (destroy) DestroyConstructHeader(theEnv, &theDefrule->header);
      else DeinstallConstructHeader(theEnv, &theDefrule->header);

      if (theDefrule->actions != nullptr)
        {
         if (! destroy) ExpressionDeinstall(theEnv, theDefrule->actions);
         ReturnPackedExpression(theEnv, theDefrule->actions);
        }

      struct defrule *nextPtr = theDefrule->disjunct;
      rtn_struct(theEnv, defrule, theDefrule);
      theDefrule = nextPtr;
     }
  }

/* Unlinking a rule from its module's list moves only the first disjunct of
   the rule before it on to the successor; that rule's other disjuncts must
   follow, since every disjunct points at the rule after its own. The
   predecessor is the successor's (or, for the last rule, the list's last). */
static void RelinkPrecedingDisjuncts(void *theEnv, struct defrule *waste)
  {
   struct constructHeader *successor = waste->header.next;
   struct constructHeader *previous = waste->header.whichModule->lastItem;
   if ((successor != nullptr) && (! FindIndexedPredecessor(theEnv, successor, &previous))) return;
   if ((previous == nullptr) || (previous == &waste->header)) return;

   VORTE_ASSERT(previous->next == successor);
   for (struct defrule *theDisjunct = ((struct defrule *) previous)->disjunct;
        theDisjunct != nullptr;
        theDisjunct = theDisjunct->disjunct)
     { theDisjunct->header.next = successor; }
  }

void ReturnDefrule(void *theEnv, void *vWaste)
  {
   struct defrule *waste = (struct defrule *) vWaste;
   if (waste == nullptr) return;

   RelinkPrecedingDisjuncts(theEnv, waste);

   int flags = 0;
   if (waste->afterBreakpoint) flags |= REDEFINED_BREAKPOINT;
   if (waste->watchActivation) flags |= REDEFINED_WATCH_ACTIVATIONS;
   if (waste->watchFiring) flags |= REDEFINED_WATCH_FIRINGS;
   DefruleData(theEnv)->RedefinedRuleFlags = flags;

   FreeDisjuncts(theEnv, waste, FALSE);

   if (EngineData(theEnv)->FiringRule == nullptr) FlushGarbagePartialMatches(theEnv);
  }

void DestroyDefrule(void *theEnv, void *vTheDefrule)
  {
   FreeDisjuncts(theEnv, (struct defrule *) vTheDefrule, TRUE);
  }
