/*
 * Evaluates the fetches, length tests and compares that the object pattern and join networks run
 * against instances, and registers them with the environment. Each evaluation function unpacks its
 * argument record from a bit map, picks an instance and hands over to a shared routine that finds
 * the slot cell and reads a field or a range. Pattern-side functions take the instance from the
 * matcher's environment record, which must be set up before they run; join-side ones take it from
 * the engine's current partial match. A read that falls outside the slot raises one common error,
 * and the test that asked for it fails.
 */
#include "objrtfnx.h"

#include "bload.h"
#include "classfun.h"
#include "engine.h"
#include "insfun.h"
#include "memalloc.h"
#include "multifld.h"
#include "objrtbld.h"
#include "objrtidx.h"
#include "objrtmch.h"
#include "prntutil.h"
#include "symbol.h"

/*****************************************/
/* Slot cells and their fields.          */
/*****************************************/

namespace
  {
   /* One value as the compare primitives see it. */
   struct fieldValue
     {
      // The type is part of the identity, so a symbol and a string with the same text are
      // different values.
      unsigned short type;
      void *value;
     };

   // Comparing pointers is enough because equal atoms of one type share one hashed record; no
   // contents are looked at.
   bool SameValue(const fieldValue &first, const fieldValue &second)
     { return (first.type == second.type) && (first.value == second.value); }

   // Turns a slot-name id into an index from 0 into the instance's slot arrays. The class map
   // stores the position plus one and keeps 0 for a name the class does not have, so an entry of 3
   // means index 2. The caller must ask for a slot that the class has; the assertion states that
   // precondition.
   unsigned TemplatePosition(struct instance *ins, unsigned slotNameID)
     {
      struct defclass *cls = ins->cls;
      VORTE_ASSERT((slotNameID <= cls->maxSlotNameID) && (cls->slotNameMap[slotNameID] != 0));
      return cls->slotNameMap[slotNameID] - 1;
     }

   /* The cell a fetch reads: outside join operations, the basis copy
      that a firing rule keeps of a slot it saw before a change. */
   struct instanceSlot *FetchSlotCell(void *theEnv, struct instance *ins, unsigned slotNameID)
     {
      unsigned position = TemplatePosition(ins, slotNameID);
      // The basis array runs parallel to slotAddresses but holds the cells themselves, and a null
      // value marks a slot with no copy kept. During a join operation the live cell is read even
      // if a copy exists, so that joins match on current values.
      if ((ins->basisSlots != nullptr) && (! EngineData(theEnv)->JoinOperationInProgress) &&
          (ins->basisSlots[position].value != nullptr))
        { return &ins->basisSlots[position]; }
      return ins->slotAddresses[position];
     }

   /* [OBJRTFNX1]: a fetch or compare asked for fields the slot does not
      hold any more. */
   intBool StaleFieldError(void *theEnv, struct instance *ins, struct instanceSlot *theSlot,
                           DATA_OBJECT *theResult)
     {
      PrintErrorIDFormatted(theEnv, "OBJRTFNX", 1, TRUE,
                            "Slot %s of instance [%s] no longer holds the fields its pattern matched.\n",
                            ValueToString(theSlot->desc->slotName->name), ValueToString(ins->name));
      // The result is still filled in, with the symbol FALSE, so a caller that carries on after
      // the error does not read an unset value. Returning FALSE lets the readers below pass the
      // failure straight up.
      SetEvaluationError(theEnv, TRUE);
      SetResultFalse(theEnv, theResult);
      return FALSE;
     }

   // Valid just for a cell that MultifieldCell accepts; in any other cell the value is an atom,
   // not a segment.
   struct multifield *SlotSegment(struct instanceSlot *theSlot)
     { return (struct multifield *) theSlot->value; }

   bool MultifieldCell(struct instanceSlot *theSlot)
     { return theSlot->type == MULTIFIELD; }

   /* A multifield holding count fields (0 or 1) of a single-field slot:
      multifield variables and items see such a slot as a multifield of
      its one field. */
   void SingleFieldSegment(void *theEnv, struct instanceSlot *theSlot, long count, DATA_OBJECT *theResult)
     {
      // A new segment has to be made because the cell holds a bare atom and there is no multifield
      // to point into.
      struct multifield *segment = (struct multifield *) EnvCreateMultifield(theEnv, count);
      if (count == 1)
        {
         // These macros number fields from 1, whereas the begin and end of a result count from 0.
         SetMFType(segment, 1, theSlot->type);
         SetMFValue(segment, 1, theSlot->value);
        }
      SetResult(theResult, MULTIFIELD, segment);
      theResult->begin = 0;
      // A count of 0 gives begin 0 and end -1, which is how an empty multifield value is written.
      theResult->end = count - 1;
     }

   /* Fields first to last (from 1) of the slot as a multifield value;
      FALSE after OBJRTFNX1 when the slot holds fewer. */
   intBool SlotRange(void *theEnv, struct instance *ins, struct instanceSlot *theSlot, long first, long last,
                     DATA_OBJECT *theResult)
     {
      long length = (long) SlotCellLength(theSlot);
      // A range whose last is one less than its first is empty and allowed, since a multifield
      // variable may match no fields. With length 3, fields 2 to 3 pass, 4 to 3 is an empty range
      // at the end, and 2 to 4 is an error.
      if ((first < 1) || (last < first - 1) || (last > length))
        { return StaleFieldError(theEnv, ins, theSlot, theResult); }
      if (! MultifieldCell(theSlot))
        {
         // The check above used length 1, so the count here can be just 0 or 1: fields 1 to 1 give
         // 1, while 1 to 0 and 2 to 1 give 0.
         SingleFieldSegment(theEnv, theSlot, last - first + 1, theResult);
         return TRUE;
        }
      // The result refers to the slot's own segment and narrows it by its bounds, moved from
      // counting from 1 to counting from 0. Fields 2 to 4 become begin 1 and end 3.
      SetResult(theResult, MULTIFIELD, theSlot->value);
      theResult->begin = first - 1;
      theResult->end = last - 1;
      return TRUE;
     }

   /* Field position (from 1) of the slot; a single-field slot holds its
      value as field 1. FALSE after OBJRTFNX1. */
   intBool SlotField(void *theEnv, struct instance *ins, struct instanceSlot *theSlot, long position,
                     fieldValue *theField, DATA_OBJECT *theResult)
     {
      if (! MultifieldCell(theSlot))
        {
         if (position != 1) return StaleFieldError(theEnv, ins, theSlot, theResult);
         *theField = { (unsigned short) theSlot->type, theSlot->value };
         return TRUE;
        }
      struct multifield *segment = SlotSegment(theSlot);
      // The segment may have become shorter since the pattern matched, so the position is checked
      // before the array is indexed.
      if ((position < 1) || (position > segment->multifieldLength))
        { return StaleFieldError(theEnv, ins, theSlot, theResult); }
      *theField = { segment->theFields[position - 1].type, segment->theFields[position - 1].value };
      return TRUE;
     }

   /* The field offset fields from the beginning or the end of a multifield
      slot, or the value of a single-field slot. */
   intBool OffsetField(void *theEnv, struct instance *ins, struct instanceSlot *theSlot, unsigned fromBeginning,
                       unsigned offset, fieldValue *theField, DATA_OBJECT *theResult)
     {
      // The offset plays no part for a single-field slot: whichever end it is counted from, the
      // one value is the answer.
      if (! MultifieldCell(theSlot))
        {
         *theField = { (unsigned short) theSlot->type, theSlot->value };
         return TRUE;
        }
      // In a slot of 5 fields, offset 1 from the beginning is field 2, offset 0 from the end is
      // field 5 and offset 1 from the end is field 4. An offset too large for the slot gives a
      // position outside 1 to 5, which SlotField turns into the error.
      long position = OffsetPosition(SlotSegment(theSlot)->multifieldLength, fromBeginning, offset);
      return SlotField(theEnv, ins, theSlot, position, theField, theResult);
     }

   void SetFieldResult(DATA_OBJECT *theResult, const fieldValue &theField)
     { SetResult(theResult, theField.type, theField.value); }

   intBool TestResult(void *theEnv, DATA_OBJECT *theResult, bool outcome)
     {
      // The outcome is given twice, as a symbol in the result and as the return value, and the two
      // must agree because callers may use either.
      SetResultBoolean(theEnv, theResult, outcome);
      return outcome ? TRUE : FALSE;
     }

   /* A compare that could not read one of its fields counts as failed. */
   intBool CompareResult(void *theEnv, DATA_OBJECT *theResult, bool equal, unsigned pass, unsigned fail)
     { return TestResult(theEnv, theResult, equal ? (pass != 0) : (fail != 0)); }

   /* The instance and markers of pattern N (from 1) of the partial match
      under test: the right-hand match's when the join tested is that
      pattern's, else bind N of the left-hand match. */
   struct alphaMatch *JoinOperand(void *theEnv, unsigned whichPattern)
     {
      struct engineData *data = EngineData(theEnv);
      // While a right-hand match is being tested it is not yet part of the left-hand partial
      // match, so the pattern at the join's own depth has to be read from it. At a join of depth
      // 3, pattern 3 comes from the right and patterns 1 and 2 from the left.
      if ((data->JoinTestRightMatch != nullptr) && (data->JoinTestJoin != nullptr) &&
          (data->JoinTestJoin->depth == whichPattern))
        { return AlphaMatchOf(data->JoinTestRightMatch); }
      VORTE_ASSERT((data->JoinTestLeftMatch != nullptr) && (whichPattern >= 1) &&
                   (whichPattern <= EntityBindCount(data->JoinTestLeftMatch)));
      // Patterns count from 1 and binds from 0, so pattern 1 is bind 0.
      return BindAlphaMatch(data->JoinTestLeftMatch, whichPattern - 1);
     }

   struct instance *JoinInstance(void *theEnv, unsigned whichPattern)
     { return (struct instance *) JoinOperand(theEnv, whichPattern)->matchingItem; }
  }

// Reads the live cell, without the basis copies that FetchSlotCell considers. The compare
// primitives go through here, so they see current values.
struct instanceSlot *ObjectSlotCell(struct instance *ins, unsigned slotNameID)
  {
   return ins->slotAddresses[TemplatePosition(ins, slotNameID)];
  }

std::uint32_t SlotCellLength(struct instanceSlot *theSlot)
  {
   return MultifieldCell(theSlot) ? (std::uint32_t) SlotSegment(theSlot)->multifieldLength : 1;
  }

/*****************************************/
/* Fetches.                              */
/*****************************************/

long CalculateSlotField(struct multifieldMarker *theMarkers, struct instanceSlot *theSlot,
                        long theIndex, long *extent)
  {
   *extent = -1;
   // Without a slot there are no markers to apply, so the index stands as it is and the extent of
   // -1 says single field.
   if (theSlot == nullptr) return theIndex;

   // Markers name their slot by its name atom, so comparing pointers finds them. The markers of
   // one slot must lie next to each other in the list: the loop below stops at the first one that
   // belongs to another slot.
   void *slotName = theSlot->desc->slotName->name;
   while ((theMarkers != nullptr) && (theMarkers->where.whichSlot != slotName)) theMarkers = theMarkers->next;

   long actualIndex = theIndex;
   // Each earlier multifield item counts as one in theIndex but takes end - start + 1 fields, so
   // the position moves by end - start. If item 1 took fields 1 to 3, item 2 is at 2 + 2 = 4. If
   // item 1 matched nothing, its end is one less than its start and item 2 moves back to field 1.
   for (; (theMarkers != nullptr) && (theMarkers->where.whichSlot == slotName); theMarkers = theMarkers->next)
     {
      // The item asked for is itself a multifield one. A marker from 2 to 4 gives an extent of 3,
      // and an empty one gives 0, which must stay distinct from the -1 of a single-field item.
      if (theMarkers->whichField == theIndex)
        {
         *extent = theMarkers->endPosition - theMarkers->startPosition + 1;
         break;
        }
      // Relies on the markers of a slot being in ascending order of whichField: once one lies
      // beyond the item, none after it can shift its position.
      if (theMarkers->whichField > theIndex) break;
      actualIndex += theMarkers->endPosition - theMarkers->startPosition;
     }
   return actualIndex;
  }

intBool GetObjectValueGeneral(void *theEnv, DATA_OBJECT *theResult, struct instance *ins,
                              struct multifieldMarker *theMarks, const struct ObjectMatchVar1 *matchVar)
  {
   // The address, is-a and name cases come first because they are answered from the instance or
   // its class and need no slot cell; whichSlot is looked up as a real slot after them.
   if (matchVar->objectAddress)
     {
      SetResult(theResult, INSTANCE_ADDRESS, ins);
      return TRUE;
     }
   if (matchVar->whichSlot == ISA_ID)
     {
      SetResult(theResult, SYMBOL, GetConstructNamePointer(&ins->cls->header));
      return TRUE;
     }
   if (matchVar->whichSlot == NAME_ID)
     {
      SetResult(theResult, INSTANCE_NAME, ins->name);
      return TRUE;
     }

   struct instanceSlot *theSlot = FetchSlotCell(theEnv, ins, matchVar->whichSlot);
   if (matchVar->allFields)
     {
      SetResult(theResult, (unsigned short) theSlot->type, theSlot->value);
      // Bounds have a meaning for a multifield value alone, so they are left unset for a
      // single-field slot. An empty slot gets end -1.
      if (MultifieldCell(theSlot))
        {
         theResult->begin = 0;
         theResult->end = SlotSegment(theSlot)->multifieldLength - 1;
        }
      return TRUE;
     }

   long extent;
   long position = CalculateSlotField(theMarks, theSlot, (long) matchVar->whichField, &extent);
   // An extent of 0 makes the last field one less than the first, which SlotRange accepts as an
   // empty range. Position 4 with extent 3 reads fields 4 to 6.
   if (extent != -1) return SlotRange(theEnv, ins, theSlot, position, position + extent - 1, theResult);

   fieldValue theField;
   if (! SlotField(theEnv, ins, theSlot, position, &theField, theResult)) return FALSE;
   SetFieldResult(theResult, theField);
   return TRUE;
  }

intBool GetObjectValueSimple(void *theEnv, DATA_OBJECT *theResult, struct instance *ins,
                             const struct ObjectMatchVar2 *matchVar)
  {
   struct instanceSlot *theSlot = FetchSlotCell(theEnv, ins, matchVar->whichSlot);
   // With both ends given, the offsets say how many fields to leave out on each side. For a slot
   // of 6 fields, a beginning offset of 1 and an end offset of 2 select fields 2 to 4. If the
   // offsets together exceed the length, the range is refused as stale.
   if (matchVar->fromBeginning && matchVar->fromEnd)
     {
      long length = (long) SlotCellLength(theSlot);
      return SlotRange(theEnv, ins, theSlot, (long) matchVar->beginningOffset + 1,
                       length - (long) matchVar->endOffset, theResult);
     }

   fieldValue theField;
   // Just one end applies here, so the other offset in the record is ignored.
   unsigned offset = matchVar->fromBeginning ? matchVar->beginningOffset : matchVar->endOffset;
   if (! OffsetField(theEnv, ins, theSlot, matchVar->fromBeginning, offset, &theField, theResult)) return FALSE;
   SetFieldResult(theResult, theField);
   return TRUE;
  }

intBool ObjectGetVarPNFunction1(void *theEnv, void *theValue, DATA_OBJECT *theResult)
  {
   struct objectReteData *data = ObjectReteData(theEnv);
   // The record is unpacked into a local structure, so the shared bit-map atom is read and never
   // changed through it.
   struct ObjectMatchVar1 hack = UnpackObjectMatchVar1(ValueToBitMap(theValue));
   return GetObjectValueGeneral(theEnv, theResult, data->MatchedInstance, data->MatchedMarkers, &hack);
  }

intBool ObjectGetVarPNFunction2(void *theEnv, void *theValue, DATA_OBJECT *theResult)
  {
   struct ObjectMatchVar2 hack = UnpackObjectMatchVar2(ValueToBitMap(theValue));
   return GetObjectValueSimple(theEnv, theResult, ObjectReteData(theEnv)->MatchedInstance, &hack);
  }

intBool ObjectGetVarJNFunction1(void *theEnv, void *theValue, DATA_OBJECT *theResult)
  {
   struct ObjectMatchVar1 hack = UnpackObjectMatchVar1(ValueToBitMap(theValue));
   // The markers must come from the same alpha match as the instance, since they hold the field
   // positions of that particular match.
   struct alphaMatch *theMatch = JoinOperand(theEnv, hack.whichPattern);
   return GetObjectValueGeneral(theEnv, theResult, (struct instance *) theMatch->matchingItem,
                                theMatch->markers, &hack);
  }

intBool ObjectGetVarJNFunction2(void *theEnv, void *theValue, DATA_OBJECT *theResult)
  {
   struct ObjectMatchVar2 hack = UnpackObjectMatchVar2(ValueToBitMap(theValue));
   // No markers are needed: the simple form counts from the ends of the slot, so multifield items
   // do not shift it.
   return GetObjectValueSimple(theEnv, theResult, JoinInstance(theEnv, hack.whichPattern), &hack);
  }

/*****************************************/
/* Tests.                                */
/*****************************************/

intBool SlotLengthTestFunction(void *theEnv, void *theValue, DATA_OBJECT *theResult)
  {
   struct ObjectMatchLength hack = UnpackObjectMatchLength(ValueToBitMap(theValue));
   // The length was recorded by the matcher for the slot its current node tests, so the slot is
   // not read again here. With a minimum of 2, lengths 2 and 5 both pass, but with exactly set
   // just length 2 does.
   std::uint32_t length = ObjectReteData(theEnv)->MatchedSlotLength;
   bool passes = (length >= hack.minLength) && ((! hack.exactly) || (length == hack.minLength));
   return TestResult(theEnv, theResult, passes);
  }

intBool ObjectCmpConstantFunction(void *theEnv, void *theValue, DATA_OBJECT *theResult)
  {
   struct objectReteData *data = ObjectReteData(theEnv);
   struct ObjectCmpPNConstant hack = UnpackObjectCmpPNConstant(ValueToBitMap(theValue));
   // The arguments come from the expression under evaluation and not from the bit map, so whoever
   // calls this must have made the test's own expression the current one. The general form has two
   // arguments, the fetch and then the constant; the other form has the constant alone.
   struct expr *constantExp = EvaluationData(theEnv)->EvaluatingExpression->argList;

   fieldValue theField;
   if (hack.general)
     {
      DATA_OBJECT fetched;
      struct expr *fetch = constantExp;
      // The fetch is called directly instead of through the evaluator, and any type other than
      // OBJ_GET_SLOT_PNVAR1 is taken to be the simple fetch.
      intBool fetchedOK = (fetch->type == OBJ_GET_SLOT_PNVAR1) ? ObjectGetVarPNFunction1(theEnv, fetch->value, &fetched)
                                                                : ObjectGetVarPNFunction2(theEnv, fetch->value, &fetched);
      // The record's fail flag is not consulted: a not-equal test, with pass 0 and fail 1, would
      // otherwise succeed on a field that could not be read.
      if (! fetchedOK) return TestResult(theEnv, theResult, false);
      theField = { fetched.type, fetched.value };
      constantExp = fetch->nextArg;
     }
   else if (! OffsetField(theEnv, data->MatchedInstance, data->MatchedSlot, hack.fromBeginning, hack.offset,
                          &theField, theResult))
     { return TestResult(theEnv, theResult, false); }

   bool equal = SameValue(theField, { constantExp->type, constantExp->value });
   // The two flags choose the meaning of the test. Pass 1 with fail 0 asks for equality, and pass
   // 0 with fail 1 asks for inequality.
   return CompareResult(theEnv, theResult, equal, hack.pass, hack.fail);
  }

namespace
  {
   /* The value of a whole single-field slot, or of field 1 of a
      multifield one read whole: what the compare primitives read of a
      slot that is not an item. */
   fieldValue WholeSlotValue(struct instanceSlot *theSlot)
     { return { (unsigned short) theSlot->type, theSlot->value }; }

   // Common body of the six compare primitives. An item is a pair, first whether to count from the
   // beginning and then the offset; a null item means that the cell's whole value is compared. The
   // first operand is read before the second, and a failed read ends the compare at once.
   intBool CompareOperands(void *theEnv, DATA_OBJECT *theResult, struct instance *firstIns,
                           struct instance *secondIns, unsigned firstSlot, unsigned secondSlot,
                           const unsigned *firstItem, const unsigned *secondItem, unsigned pass, unsigned fail)
     {
      fieldValue firstValue, secondValue;
      struct instanceSlot *firstCell = ObjectSlotCell(firstIns, firstSlot);
      struct instanceSlot *secondCell = ObjectSlotCell(secondIns, secondSlot);

      if (firstItem == nullptr) firstValue = WholeSlotValue(firstCell);
      else if (! OffsetField(theEnv, firstIns, firstCell, firstItem[0], firstItem[1], &firstValue, theResult))
        { return TestResult(theEnv, theResult, false); }

      if (secondItem == nullptr) secondValue = WholeSlotValue(secondCell);
      else if (! OffsetField(theEnv, secondIns, secondCell, secondItem[0], secondItem[1], &secondValue, theResult))
        { return TestResult(theEnv, theResult, false); }

      return CompareResult(theEnv, theResult, SameValue(firstValue, secondValue), pass, fail);
     }
  }

// Both operands are slots of the one instance being matched, each compared as a whole.
intBool PNSimpleCompareFunction1(void *theEnv, void *theValue, DATA_OBJECT *theResult)
  {
   struct ObjectCmpPNSingleSlotVars1 hack = UnpackObjectCmpPNSingleSlotVars1(ValueToBitMap(theValue));
   struct instance *ins = ObjectReteData(theEnv)->MatchedInstance;
   return CompareOperands(theEnv, theResult, ins, ins, hack.firstSlot, hack.secondSlot, nullptr, nullptr,
                          hack.pass, hack.fail);
  }

intBool PNSimpleCompareFunction2(void *theEnv, void *theValue, DATA_OBJECT *theResult)
  {
   struct ObjectCmpPNSingleSlotVars2 hack = UnpackObjectCmpPNSingleSlotVars2(ValueToBitMap(theValue));
   struct instance *ins = ObjectReteData(theEnv)->MatchedInstance;
   // The order of the pair is fixed by CompareOperands, which passes element 0 on as the direction
   // and element 1 as the offset.
   unsigned firstItem[2] = { hack.fromBeginning, hack.offset };
   return CompareOperands(theEnv, theResult, ins, ins, hack.firstSlot, hack.secondSlot, firstItem, nullptr,
                          hack.pass, hack.fail);
  }

intBool PNSimpleCompareFunction3(void *theEnv, void *theValue, DATA_OBJECT *theResult)
  {
   struct ObjectCmpPNSingleSlotVars3 hack = UnpackObjectCmpPNSingleSlotVars3(ValueToBitMap(theValue));
   struct instance *ins = ObjectReteData(theEnv)->MatchedInstance;
   unsigned firstItem[2] = { hack.firstFromBeginning, hack.firstOffset };
   unsigned secondItem[2] = { hack.secondFromBeginning, hack.secondOffset };
   return CompareOperands(theEnv, theResult, ins, ins, hack.firstSlot, hack.secondSlot, firstItem, secondItem,
                          hack.pass, hack.fail);
  }

intBool JNSimpleCompareFunction1(void *theEnv, void *theValue, DATA_OBJECT *theResult)
  {
   struct ObjectCmpJoinSingleSlotVars1 hack = UnpackObjectCmpJoinSingleSlotVars1(ValueToBitMap(theValue));
   // The two patterns are resolved separately, so one operand may come from the right-hand match
   // and the other from the left, or both from the left.
   return CompareOperands(theEnv, theResult, JoinInstance(theEnv, hack.firstPattern),
                          JoinInstance(theEnv, hack.secondPattern), hack.firstSlot, hack.secondSlot, nullptr,
                          nullptr, hack.pass, hack.fail);
  }

intBool JNSimpleCompareFunction2(void *theEnv, void *theValue, DATA_OBJECT *theResult)
  {
   struct ObjectCmpJoinSingleSlotVars2 hack = UnpackObjectCmpJoinSingleSlotVars2(ValueToBitMap(theValue));
   unsigned firstItem[2] = { hack.fromBeginning, hack.offset };
   return CompareOperands(theEnv, theResult, JoinInstance(theEnv, hack.firstPattern),
                          JoinInstance(theEnv, hack.secondPattern), hack.firstSlot, hack.secondSlot, firstItem,
                          nullptr, hack.pass, hack.fail);
  }

intBool JNSimpleCompareFunction3(void *theEnv, void *theValue, DATA_OBJECT *theResult)
  {
   struct ObjectCmpJoinSingleSlotVars3 hack = UnpackObjectCmpJoinSingleSlotVars3(ValueToBitMap(theValue));
   unsigned firstItem[2] = { hack.firstFromBeginning, hack.firstOffset };
   unsigned secondItem[2] = { hack.secondFromBeginning, hack.secondOffset };
   return CompareOperands(theEnv, theResult, JoinInstance(theEnv, hack.firstPattern),
                          JoinInstance(theEnv, hack.secondPattern), hack.firstSlot, hack.secondSlot, firstItem,
                          secondItem, hack.pass, hack.fail);
  }

/*****************************************/
/* Set-up and tear-down.                 */
/*****************************************/

namespace
  {
   /* The primitives print nothing: they appear only inside the
      networks. */
   void PrintObjectNetworkPrimitive(void *, const char *, void *)
     {
     }

   // Builds a descriptor from zero, so the members not assigned here stay null or 0. The bitMap
   // flag matches how the evaluation functions treat their value, as a packed record read through
   // ValueToBitMap.
   struct entityRecord PrimitiveRecord(const char *name, unsigned short type, intBool addsToRuleComplexity,
                                       intBool (*evaluate)(void *, void *, DATA_OBJECT *))
     {
      struct entityRecord theRecord = {};
      theRecord.name = name;
      theRecord.type = type;
      theRecord.copyToEvaluate = 0;
      theRecord.bitMap = 1;
      theRecord.addsToRuleComplexity = addsToRuleComplexity ? 1 : 0;
      theRecord.shortPrintFunction = PrintObjectNetworkPrimitive;
      theRecord.longPrintFunction = PrintObjectNetworkPrimitive;
      theRecord.evaluateFunction = evaluate;
      return theRecord;
     }

   void DestroyTerminalNodes(void *theEnv, struct objectAlphaNode *alphaPtr)
     {
      while (alphaPtr != nullptr)
        {
         // The link is saved first because the node that holds it is about to be returned. The
         // alpha memory has to go before the node too, since it is reached through the header
         // embedded in it.
         struct objectAlphaNode *next = alphaPtr->nxtInGroup;
         DestroyAlphaMemory(theEnv, &alphaPtr->header, FALSE);
         rtn_struct(theEnv, objectAlphaNode, alphaPtr);
         alphaPtr = next;
        }
     }

   /* The environment is going away: hashed expressions and atom counts go
      with their tables, so only the records are returned. A loaded image
      owns its network. */
   void DeallocateObjectReteData(void *theEnv)
     {
      // The queue and the network-change step are dealt with before the test for a loaded image,
      // because they are needed whether or not the nodes themselves are to be freed.
      ReturnObjectMatchQueue(theEnv);
      ObjectNetworkChanged(theEnv);
      if (Bloaded(theEnv)) return;
      DestroyObjectPatternNetwork(theEnv, ObjectReteData(theEnv)->NetworkRoot);
     }
  }

// Recurses down the levels but loops along siblings, so the stack grows with the depth of the
// patterns and not with the number of alternatives on a level. A node is returned after everything
// below it, with its right link saved beforehand. A null argument does nothing.
void DestroyObjectPatternNetwork(void *theEnv, struct objectPatternNode *thePattern)
  {
   while (thePattern != nullptr)
     {
      struct objectPatternNode *next = thePattern->rightNode;
      DestroyObjectPatternNetwork(theEnv, thePattern->nextLevel);
      DestroyTerminalNodes(theEnv, thePattern->alphaNode);
      rtn_struct(theEnv, objectPatternNode, thePattern);
      thePattern = next;
     }
  }

void InstallObjectPrimitives(void *theEnv)
  {
   // Must come first: the record pointer taken next, and the descriptors stored in it, live in the
   // memory allocated here.
   AllocateEnvironmentData(theEnv, OBJECT_RETE_DATA, sizeof(struct objectReteData), DeallocateObjectReteData);
   struct objectReteData *data = ObjectReteData(theEnv);
   // One field is the length of a single-field slot, so the length starts out consistent with that
   // case.
   data->MatchedSlotLength = 1;
   data->ConstantIndexThreshold = OBJECT_CONSTANT_INDEX_THRESHOLD;

   // Each descriptor sits at its type code minus the first code, which needs the twelve codes to
   // be consecutive and OBJ_GET_SLOT_PNVAR1 to be the lowest.
   struct entityRecord *records = data->PrimitiveRecords;
   records[OBJ_GET_SLOT_PNVAR1 - OBJ_GET_SLOT_PNVAR1] =
     PrimitiveRecord("OBJ_GET_SLOT_PNVAR1", OBJ_GET_SLOT_PNVAR1, FALSE, ObjectGetVarPNFunction1);
   records[OBJ_GET_SLOT_PNVAR2 - OBJ_GET_SLOT_PNVAR1] =
     PrimitiveRecord("OBJ_GET_SLOT_PNVAR2", OBJ_GET_SLOT_PNVAR2, FALSE, ObjectGetVarPNFunction2);
   records[OBJ_GET_SLOT_JNVAR1 - OBJ_GET_SLOT_PNVAR1] =
     PrimitiveRecord("OBJ_GET_SLOT_JNVAR1", OBJ_GET_SLOT_JNVAR1, FALSE, ObjectGetVarJNFunction1);
   records[OBJ_GET_SLOT_JNVAR2 - OBJ_GET_SLOT_PNVAR1] =
     PrimitiveRecord("OBJ_GET_SLOT_JNVAR2", OBJ_GET_SLOT_JNVAR2, FALSE, ObjectGetVarJNFunction2);
   // The fetches and this length test do not add to rule complexity, while the constant test and
   // the slot compares below do.
   records[OBJ_SLOT_LENGTH - OBJ_GET_SLOT_PNVAR1] =
     PrimitiveRecord("OBJ_SLOT_LENGTH", OBJ_SLOT_LENGTH, FALSE, SlotLengthTestFunction);
   records[OBJ_PN_CONSTANT - OBJ_GET_SLOT_PNVAR1] =
     PrimitiveRecord("OBJ_PN_CONSTANT", OBJ_PN_CONSTANT, TRUE, ObjectCmpConstantFunction);
   records[OBJ_PN_CMP1 - OBJ_GET_SLOT_PNVAR1] =
     PrimitiveRecord("OBJ_PN_CMP1", OBJ_PN_CMP1, TRUE, PNSimpleCompareFunction1);
   records[OBJ_JN_CMP1 - OBJ_GET_SLOT_PNVAR1] =
     PrimitiveRecord("OBJ_JN_CMP1", OBJ_JN_CMP1, TRUE, JNSimpleCompareFunction1);
   records[OBJ_PN_CMP2 - OBJ_GET_SLOT_PNVAR1] =
     PrimitiveRecord("OBJ_PN_CMP2", OBJ_PN_CMP2, TRUE, PNSimpleCompareFunction2);
   records[OBJ_JN_CMP2 - OBJ_GET_SLOT_PNVAR1] =
     PrimitiveRecord("OBJ_JN_CMP2", OBJ_JN_CMP2, TRUE, JNSimpleCompareFunction2);
   records[OBJ_PN_CMP3 - OBJ_GET_SLOT_PNVAR1] =
     PrimitiveRecord("OBJ_PN_CMP3", OBJ_PN_CMP3, TRUE, PNSimpleCompareFunction3);
   records[OBJ_JN_CMP3 - OBJ_GET_SLOT_PNVAR1] =
     PrimitiveRecord("OBJ_JN_CMP3", OBJ_JN_CMP3, TRUE, JNSimpleCompareFunction3);

   // Installation order differs from code order, so the loop finds each descriptor by its type and
   // not by its place in this list. Each of the twelve codes must appear once, or a primitive
   // would stay uninstalled.
   static const unsigned short installationOrder[OBJECT_PRIMITIVE_COUNT] =
     { OBJ_GET_SLOT_JNVAR1, OBJ_GET_SLOT_JNVAR2, OBJ_GET_SLOT_PNVAR1, OBJ_GET_SLOT_PNVAR2, OBJ_PN_CONSTANT,
       OBJ_SLOT_LENGTH, OBJ_PN_CMP1, OBJ_PN_CMP2, OBJ_PN_CMP3, OBJ_JN_CMP1, OBJ_JN_CMP2, OBJ_JN_CMP3 };
   // The installed pointers lead into the environment's own record, so the descriptors must remain
   // in place for as long as the primitives are in use.
   for (unsigned short type : installationOrder)
     { InstallPrimitive(theEnv, &records[type - OBJ_GET_SLOT_PNVAR1], type); }
  }
