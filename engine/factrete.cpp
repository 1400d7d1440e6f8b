/*
 * Evaluates the small primitives of the fact pattern and join networks: fetching a variable's
 * value, comparing slots, checking a slot's length, testing against a constant and gathering
 * values into a multifield. Most entry points unpack their argument from a bitmap value, locate
 * the fact, and leave a value in the caller's result record. Pattern tests read the fact and
 * markers from FactData, while join tests go through the two matches and the join held in
 * EngineData. That state must therefore be in place before a primitive is evaluated.
 */
#include "factrete.h"

#include "engine.h"
#include "factgen.h"
#include "factmngr.h"
#include "multifld.h"
#include "reteutil.h"
#include "symbol.h"

namespace
  {
   /* The fact under test and the markers of its multifield bindings. */
   struct factUnderTest
     {
      struct fact *theFact;
      struct multifieldMarker *markers;
     };

   // Fact and markers travel together because a field position in a multifield slot can only be
   // worked out with the markers of the same match.
   struct factUnderTest PatternNetworkFact(void *theEnv)
     { return { FactData(theEnv)->PatternFact, FactData(theEnv)->PatternMarkers }; }

   /* The alpha match of pattern p (0-based) at the join under test. */
   struct alphaMatch *JoinNetworkMatch(void *theEnv, unsigned p)
     {
      // The join, the left match and the right match are read afresh on each call, so the answer
      // holds only for the join test in progress.
      const struct engineData *data = EngineData(theEnv);
      return FactJoinMatch(data->JoinTestLeftMatch, data->JoinTestRightMatch, data->JoinTestJoin, p);
     }

   struct factUnderTest JoinNetworkFact(void *theEnv, unsigned p)
     {
      struct alphaMatch *theMatch = JoinNetworkMatch(theEnv, p);
      return { (struct fact *) theMatch->matchingItem, theMatch->markers };
     }

   struct field *SlotField(struct fact *theFact, unsigned whichSlot)
     { return &theFact->theProposition.theFields[whichSlot]; }

   // For a multifield the bounds must be set as well as the value. They are 0-based and inclusive,
   // so an empty multifield gets begin 0 and end -1.
   void SetWholeField(DATA_OBJECT_PTR theResult, struct field *theField)
     {
      SetResult(theResult, theField->type, theField->value);
      if (theField->type == MULTIFIELD)
        {
         theResult->begin = 0;
         theResult->end = GetMFLength(theField->value) - 1;
        }
     }

   /* The position of a field of a multifield slot once the multifield
      restrictions before it have bound their ranges; *extent receives the
      length of the range when the restriction is itself a multifield. */
   long AdjustFieldPosition(struct multifieldMarker *markList, unsigned whichField, unsigned whichSlot,
                            long *extent)
     {
      // Starts from the position the field would have if each earlier multifield restriction
      // matched exactly one field.
      long actualIndex = (long) whichField;
      for (; markList != nullptr; markList = markList->next)
        {
         if (markList->where.whichSlotNumber != (short) whichSlot) continue;
         // Stopping here relies on the markers of a slot being in ascending whichField order; a
         // later marker cannot shift this field.
         if (markList->whichField > (std::int32_t) whichField) break;
         if (markList->whichField == (std::int32_t) whichField)
           {
            *extent = (markList->endPosition - markList->startPosition) + 1;
            break;
           }
         // A range stands for one restriction, so it shifts later fields by its length less one.
         // With a range at 0 to 2 for field 0, field 1 lands at 1 + 2 = 3. An empty range, ending
         // one before its start, shifts them back by one.
         actualIndex += (markList->endPosition - markList->startPosition);
        }
      return actualIndex;
     }

   /* FACT_PN_VAR1 and FACT_JN_VAR1. */
   intBool GeneralFetch(void *theEnv, struct factUnderTest current, unsigned factAddress,
                        unsigned allFields, unsigned whichSlot, unsigned whichField,
                        DATA_OBJECT_PTR theResult)
     {
      if (factAddress)
        {
         SetResult(theResult, FACT_ADDRESS, current.theFact);
         return TRUE;
        }

      struct field *slotValue = SlotField(current.theFact, whichSlot);
      // A single-field slot has no positions to adjust, so its whole value is the answer even when
      // allFields is off.
      if (allFields || (slotValue->type != MULTIFIELD))
        {
         SetWholeField(theResult, slotValue);
         return TRUE;
        }

      // -1 means that no marker belongs to this field. It cannot be 0, which is the length of an
      // empty range.
      long extent = -1;
      long position = AdjustFieldPosition(current.markers, whichField, whichSlot, &extent);
      if (extent != -1)
        {
         // The result refers to the slot's own multifield and narrows it by bounds; no new segment
         // is built. An extent of 0 gives end = begin - 1, the empty range.
         SetResult(theResult, MULTIFIELD, slotValue->value);
         theResult->begin = position;
         theResult->end = position + extent - 1;
         return TRUE;
        }

      struct multifield *segment = (struct multifield *) slotValue->value;
      // A position outside the segment yields the symbol FALSE and a FALSE return, so the caller
      // can tell a failed fetch from a fetched value.
      if ((position < 0) || (position >= segment->multifieldLength))
        {
         SetResultFalse(theEnv, theResult);
         return FALSE;
        }
      SetResult(theResult, segment->theFields[position].type, segment->theFields[position].value);
      return TRUE;
     }

   /* FACT_PN_VAR3 and FACT_JN_VAR3: a field or a range of a multifield
      slot counted from its ends. */
   intBool RangeFetch(void *theEnv, struct fact *theFact, unsigned fromBeginning, unsigned fromEnd,
                      unsigned beginOffset, unsigned endOffset, unsigned whichSlot,
                      DATA_OBJECT_PTR theResult)
     {
      struct field *slotValue = SlotField(theFact, whichSlot);
      if (slotValue->type != MULTIFIELD)
        {
         SetWholeField(theResult, slotValue);
         return TRUE;
        }

      struct multifield *segment = (struct multifield *) slotValue->value;
      long length = segment->multifieldLength;
      // With both flags set the offsets count the fields left out at each end: length 5 with
      // offsets 1 and 1 gives the range 1 to 3.
      if (fromBeginning && fromEnd)
        {
         SetResult(theResult, MULTIFIELD, segment);
         theResult->begin = (long) beginOffset;
         theResult->end = length - (long) endOffset - 1;
         return TRUE;
        }

      // Only one end counts here. From the end, offset 0 is the last field: length 5 gives 5 - 0 -
      // 1 = 4.
      long position = fromBeginning ? (long) beginOffset : length - (long) endOffset - 1;
      if ((position < 0) || (position >= length))
        {
         SetResultFalse(theEnv, theResult);
         return FALSE;
        }
      SetResult(theResult, segment->theFields[position].type, segment->theFields[position].value);
      return TRUE;
     }

   // Gives the outcome both as the result's boolean value and as the return value, so the two
   // cannot disagree.
   intBool TestResult(void *theEnv, DATA_OBJECT_PTR theResult, intBool outcome)
     {
      SetResultBoolean(theEnv, theResult, outcome);
      return outcome;
     }

   // The bytes carry no layout of their own; each caller must unpack them with the function made
   // for its primitive.
   const void *PackedArgument(void *theValue)
     { return ValueToBitMap(theValue); }
  }

intBool FactPNGetVar1(void *theEnv, void *theValue, DATA_OBJECT_PTR theResult)
  {
   struct factGetVarPN1Call hack = UnpackFactGetVarPN1(PackedArgument(theValue));
   return GeneralFetch(theEnv, PatternNetworkFact(theEnv), hack.factAddress, hack.allFields,
                       hack.whichSlot, hack.whichField, theResult);
  }

intBool FactPNGetVar2(void *theEnv, void *theValue, DATA_OBJECT_PTR theResult)
  {
   struct factGetVarPN2Call hack = UnpackFactGetVarPN2(PackedArgument(theValue));
   SetWholeField(theResult, SlotField(FactData(theEnv)->PatternFact, hack.whichSlot));
   return TRUE;
  }

intBool FactPNGetVar3(void *theEnv, void *theValue, DATA_OBJECT_PTR theResult)
  {
   struct factGetVarPN3Call hack = UnpackFactGetVarPN3(PackedArgument(theValue));
   return RangeFetch(theEnv, FactData(theEnv)->PatternFact, hack.fromBeginning, hack.fromEnd,
                     hack.beginOffset, hack.endOffset, hack.whichSlot, theResult);
  }

intBool FactJNGetVar1(void *theEnv, void *theValue, DATA_OBJECT_PTR theResult)
  {
   struct factGetVarJN1Call hack = UnpackFactGetVarJN1(PackedArgument(theValue));
   return GeneralFetch(theEnv, JoinNetworkFact(theEnv, hack.whichPattern), hack.factAddress,
                       hack.allFields, hack.whichSlot, hack.whichField, theResult);
  }

intBool FactJNGetVar2(void *theEnv, void *theValue, DATA_OBJECT_PTR theResult)
  {
   // The packed argument is handed on as it is, since FactJoinSlot takes it directly.
   const struct engineData *data = EngineData(theEnv);
   SetWholeField(theResult, FactJoinSlot(data->JoinTestLeftMatch, data->JoinTestRightMatch, data->JoinTestJoin,
                                         theValue));
   return TRUE;
  }

intBool FactJNGetVar3(void *theEnv, void *theValue, DATA_OBJECT_PTR theResult)
  {
   struct factGetVarJN3Call hack = UnpackFactGetVarJN3(PackedArgument(theValue));
   return RangeFetch(theEnv, (struct fact *) JoinNetworkMatch(theEnv, hack.whichPattern)->matchingItem, hack.fromBeginning,
                     hack.fromEnd, hack.beginOffset, hack.endOffset, hack.whichSlot, theResult);
  }

intBool FactPNCompVars1(void *theEnv, void *theValue, DATA_OBJECT_PTR theResult)
  {
   struct factCompVarsPN1Call hack = UnpackFactCompVarsPN1(PackedArgument(theValue));
   struct fact *theFact = FactData(theEnv)->PatternFact;
   bool equal = SameFieldValue(SlotField(theFact, hack.field1), SlotField(theFact, hack.field2));
   // The argument holds an outcome for equal and one for unequal fields, so the same primitive
   // serves tests for equality and for difference.
   return TestResult(theEnv, theResult, (intBool) (equal ? hack.pass : hack.fail));
  }

intBool FactJNCompVars1(void *theEnv, void *theValue, DATA_OBJECT_PTR theResult)
  {
   const struct engineData *data = EngineData(theEnv);
   return TestResult(theEnv, theResult,
                     FactJoinCompare(data->JoinTestLeftMatch, data->JoinTestRightMatch, data->JoinTestJoin, theValue));
  }

intBool FactJNCompVars2(void *theEnv, void *theValue, DATA_OBJECT_PTR theResult)
  {
   const struct engineData *data = EngineData(theEnv);
   // The fact of the join's own pattern is looked up first, because the comparison takes it as a
   // separate argument.
   struct fact *ownFact = FactOfJoinPattern(data->JoinTestLeftMatch, data->JoinTestRightMatch, data->JoinTestJoin);
   return TestResult(theEnv, theResult,
                     FactJoinCompare2With(ownFact, data->JoinTestLeftMatch, data->JoinTestRightMatch,
                                          data->JoinTestJoin, theValue));
  }

intBool FactSlotLength(void *theEnv, void *theValue, DATA_OBJECT_PTR theResult)
  {
   struct factCheckLengthPNCall hack = UnpackFactCheckLengthPN(PackedArgument(theValue));

   long extra = 0;
   for (struct multifieldMarker *marker = FactData(theEnv)->PatternMarkers; marker != nullptr; marker = marker->next)
     {
      if (marker->where.whichSlotNumber != (short) hack.whichSlot) continue;
      // Here the full length of each range counts, not the length less one as in
      // AdjustFieldPosition, so minLength must cover only the fields outside these ranges.
      extra += (marker->endPosition - marker->startPosition) + 1;
     }

   struct field *slotValue = SlotField(FactData(theEnv)->PatternFact, hack.whichSlot);
   // A slot that does not hold a multifield counts as one field.
   long length = (slotValue->type == MULTIFIELD) ? GetMFLength(slotValue->value) : 1;
   long needed = extra + (long) hack.minLength;

   // With a range of 3 fields bound and minLength 2, needed is 5: a slot of 4 fails, 5 passes, and
   // 6 passes only when exactly is off.
   if ((length < needed) || (hack.exactly && (length > needed))) return TestResult(theEnv, theResult, FALSE);
   return TestResult(theEnv, theResult, TRUE);
  }

/* The constant of a constant test is the argument of the expression being
   evaluated. */
intBool FactPNConstant1(void *theEnv, void *theValue, DATA_OBJECT_PTR theResult)
  {
   struct expr *constant = EvaluationData(theEnv)->EvaluatingExpression->argList;
   return TestResult(theEnv, theResult, FactPNConstant1Holds(FactData(theEnv)->PatternFact, theValue, constant));
  }

intBool FactPNConstant2(void *theEnv, void *theValue, DATA_OBJECT_PTR theResult)
  {
   struct expr *constant = EvaluationData(theEnv)->EvaluatingExpression->argList;
   return TestResult(theEnv, theResult, FactPNConstant2Holds(FactData(theEnv)->PatternFact, theValue, constant));
  }

intBool FactStoreMultifield(void *theEnv, void *theValue, DATA_OBJECT_PTR theResult)
  {
   (void) theValue;
   // The values come from the arguments of the call being evaluated, not from a packed argument.
   StoreInMultifield(theEnv, theResult, GetFirstArgument(), FALSE);
   return TRUE;
  }
