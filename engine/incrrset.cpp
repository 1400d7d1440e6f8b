#include "incrrset.h"

#include <utility>

#include "agenda.h"
#include "argacces.h"
#include "drive.h"
#include "engine.h"
#include "pattern.h"
#include "router.h"
#include "ruledef.h"

static void MarkPatternForIncrementalReset(void *theEnv, struct joinNode *theJoin, int value)
  {
   struct patternParser *theParser = GetPatternParser(theEnv, (int) theJoin->rhsType);
   if ((theParser != nullptr) && (theParser->markIRPatternFunction != nullptr))
     {
      (*theParser->markIRPatternFunction)(theEnv, (struct patternNodeHeader *) theJoin->rightSideEntryStructure,
                                          value);
     }
  }

/* Clears the scratch mark of every join of every disjunct of the rule and
   calls action on each join still new. */
template <typename Action>
static void ForEachNewJoin(struct defrule *tempRule, Action action)
  {
   for (struct defrule *theDisjunct = tempRule; theDisjunct != nullptr; theDisjunct = theDisjunct->disjunct)
     {
      for (struct joinNode *theJoin = theDisjunct->lastJoin; theJoin != nullptr; theJoin = PreviousJoin(theJoin))
        {
         theJoin->marked = 0;
         if (theJoin->initialize) action(theJoin);
        }
     }
  }

/* Marks the pattern nodes through which the rule's new patterns are
   reached. */
static void MarkNewPatterns(void *theEnv, struct defrule *tempRule)
  {
   ForEachNewJoin(tempRule, [theEnv](struct joinNode *theJoin)
     {
      if (! theJoin->joinFromTheRight) MarkPatternForIncrementalReset(theEnv, theJoin, TRUE);
     });
  }

/* The rule's joins are no longer new once they are primed, the closing
   joins of its nested groups included: a later rule sharing one of those
   must take it as an old input, primed from its matches, and its drives
   must stay closed while that rule is primed. */
static void UnmarkNewPatterns(void *theEnv, struct defrule *tempRule)
  {
   ForEachNewJoin(tempRule, [theEnv](struct joinNode *theJoin)
     {
      theJoin->initialize = 0;
      if (! theJoin->joinFromTheRight) MarkPatternForIncrementalReset(theEnv, theJoin, FALSE);
     });
  }

/* Only the new joins accept drives meanwhile: each is primed from the
   matches that already exist at its inputs, or, when an input is new, fed
   by the pattern networks, which drive the existing entities through the
   marked pattern nodes. Priming drives matches through the joins as a
   change does, so the tests it evaluates may not assert, retract or delete
   rules meanwhile: they would free the matches being primed. */
void IncrementalReset(void *theEnv, struct defrule *tempRule)
  {
   struct engineData *data = EngineData(theEnv);
   if (! data->IncrementalReset) return;

   MarkNewPatterns(theEnv, tempRule);

   data->IncrementalResetInProgress = TRUE;
   int joinOperationInProgress = data->JoinOperationInProgress;
   data->JoinOperationInProgress = TRUE;
   for (struct defrule *theDisjunct = tempRule; theDisjunct != nullptr; theDisjunct = theDisjunct->disjunct)
     { CheckForPrimableJoins(theEnv, theDisjunct); }
   data->JoinOperationInProgress = joinOperationInProgress;
   for (struct patternParser *theParser = PatternData(theEnv)->PatternParserList;
        theParser != nullptr;
        theParser = theParser->next)
     {
      if (theParser->incrementalResetFunction != nullptr) (*theParser->incrementalResetFunction)(theEnv);
     }
   data->IncrementalResetInProgress = FALSE;

   UnmarkNewPatterns(theEnv, tempRule);
  }

void CheckForPrimableJoins(void *theEnv, struct defrule *tempRule)
  {
   for (struct joinNode *joinPtr = tempRule->lastJoin; joinPtr != nullptr; joinPtr = PreviousJoin(joinPtr))
     {
      if (joinPtr->initialize && (! joinPtr->marked))
        {
         bool oldInput = joinPtr->firstJoin
            ? (! ((struct patternNodeHeader *) joinPtr->rightSideEntryStructure)->initialize)
            : (! joinPtr->lastLevel->initialize);
         if (oldInput)
           {
            PrimeJoin(theEnv, joinPtr);
            joinPtr->marked = 1;
           }
        }
      else if (joinPtr->ruleToActivate == tempRule)
        {
         for (struct partialMatch *theList = joinPtr->beta; theList != nullptr; theList = theList->nextInMemory)
           {
            if (theList->activationf && (ActivationSlot(theList) == nullptr))
              { AddActivation(theEnv, tempRule, theList); }
           }
        }
     }
  }

void PrimeJoin(void *theEnv, struct joinNode *joinPtr)
  {
   if (joinPtr->firstJoin)
     {
      struct patternNodeHeader *theHeader = (struct patternNodeHeader *) joinPtr->rightSideEntryStructure;
      for (struct alphaMemoryHash *theMemory = theHeader->firstHash; theMemory != nullptr; theMemory = theMemory->nextHash)
        {
         for (struct partialMatch *theList = theMemory->alphaMemory; theList != nullptr; theList = theList->nextInMemory)
           { NetworkAssert(theEnv, theList, joinPtr); }
        }
      return;
     }

   if ((joinPtr->beta != nullptr) || (joinPtr->blockedList != nullptr)) return;
   for (struct partialMatch *theList = joinPtr->lastLevel->beta; theList != nullptr; theList = theList->nextInMemory)
     { NetworkAssertLeft(theEnv, theList, joinPtr); }
  }

/********************/
/* The setting      */
/********************/

intBool EnvGetIncrementalReset(void *theEnv)
  { return EngineData(theEnv)->IncrementalReset; }

intBool EnvSetIncrementalReset(void *theEnv, intBool value)
  {
   if (AnyRulesDefined(theEnv)) return -1;
   return std::exchange(EngineData(theEnv)->IncrementalReset, value);
  }

int GetIncrementalResetCommand(void *theEnv)
  {
   EnvArgCountCheck(theEnv, "get-incremental-reset", EXACTLY, 0);
   return EnvGetIncrementalReset(theEnv);
  }

int SetIncrementalResetCommand(void *theEnv)
  {
   return SetRuleSettingCommand(theEnv, "set-incremental-reset", "INCRRSET",
                                "The incremental reset behavior cannot be changed with rules loaded.\n",
                                &EngineData(theEnv)->IncrementalReset);
  }
