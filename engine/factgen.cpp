/*
 * Turns parsed pattern restrictions into the expression nodes that the pattern and join networks
 * evaluate for facts. Each generator chooses a primitive by the node's position: a single-field
 * slot, a field at a known distance from one end of a multifield slot, or a general form for the
 * rest. Slot indexes, offsets and flags are packed into a bit map that becomes the node's value.
 * Slot and field numbers count from 1 in the parse nodes and from 0 in the packed records. The
 * primitives must be installed before such nodes are evaluated.
 */
#include "factgen.h"

#include "exprnops.h"
#include "factmngr.h"
#include "factprt.h"
#include "factrete.h"
#include "generate.h"
#include "memalloc.h"
#include "pattern.h"
#include "symbol.h"

/*****************************************/
/* Packed records.                       */
/*****************************************/

void *factPacking::packedBytes::Intern(void *theEnv) const
  {
   // The bytes are handed over whole, unused bits between fields included, so a record is
   // determined by its size as well as its fields.
   VORTE_ASSERT(size <= MAXIMUM_SIZE);
   return AddBitMap(theEnv, bytes, size);
  }

using factPacking::packedBytes;

// Put takes the first bit, the width and the value: field1 fills bits 2 to 8, so field2 starts at
// 2 + 7 = 9. Seven bits hold indexes 0 to 127. Whatever unpacks the record must use these same
// positions, so a change here has to be made there too.
void *PackFactCompVarsPN1(void *theEnv, const struct factCompVarsPN1Call *hack)
  {
   packedBytes packed(4);
   packed.Put(0, 1, hack->pass);
   packed.Put(1, 1, hack->fail);
   packed.Put(2, 7, hack->field1);
   packed.Put(9, 7, hack->field2);
   return packed.Intern(theEnv);
  }

// The pattern number gets eight bits, 9 to 16, which moves slot2 to bit 17. There is no pattern1,
// as the first operand is identified by its slot alone.
void *PackFactCompVarsJN1(void *theEnv, const struct factCompVarsJN1Call *hack)
  {
   packedBytes packed(4);
   packed.Put(0, 1, hack->pass);
   packed.Put(1, 1, hack->fail);
   packed.Put(2, 7, hack->slot1);
   packed.Put(9, 8, hack->pattern2);
   packed.Put(17, 7, hack->slot2);
   return packed.Intern(theEnv);
  }

// Each operand is a slot, an end to count from and an offset; the second also has a pattern. The
// last field ends at 33 + 7 = 40 bits, which no longer fits in four bytes.
void *PackFactCompVarsJN2(void *theEnv, const struct factCompVarsJN2Call *hack)
  {
   packedBytes packed(8);
   packed.Put(0, 1, hack->pass);
   packed.Put(1, 1, hack->fail);
   packed.Put(2, 7, hack->slot1);
   packed.Put(9, 1, hack->fromBeginning1);
   packed.Put(10, 7, hack->offset1);
   packed.Put(17, 8, hack->pattern2);
   packed.Put(25, 7, hack->slot2);
   packed.Put(32, 1, hack->fromBeginning2);
   packed.Put(33, 7, hack->offset2);
   return packed.Intern(theEnv);
  }

// The flag is alone in the first 16 bits, so that both numbers start on a 16-bit boundary.
void *PackFactCheckLengthPN(void *theEnv, const struct factCheckLengthPNCall *hack)
  {
   packedBytes packed(8);
   packed.Put(0, 1, hack->exactly);
   packed.Put(16, 16, hack->minLength);
   packed.Put(32, 16, hack->whichSlot);
   return packed.Intern(theEnv);
  }

void *PackFactGetVarPN1(void *theEnv, const struct factGetVarPN1Call *hack)
  {
   packedBytes packed(8);
   packed.Put(0, 1, hack->factAddress);
   packed.Put(1, 1, hack->allFields);
   packed.Put(16, 16, hack->whichField);
   packed.Put(32, 16, hack->whichSlot);
   return packed.Intern(theEnv);
  }

void *PackFactGetVarPN2(void *theEnv, const struct factGetVarPN2Call *hack)
  {
   packedBytes packed(2);
   packed.Put(0, 16, hack->whichSlot);
   return packed.Intern(theEnv);
  }

// The two flags say which offsets count: a single field uses one end, a multifield uses both.
void *PackFactGetVarPN3(void *theEnv, const struct factGetVarPN3Call *hack)
  {
   packedBytes packed(8);
   packed.Put(0, 1, hack->fromBeginning);
   packed.Put(1, 1, hack->fromEnd);
   packed.Put(16, 16, hack->beginOffset);
   packed.Put(32, 16, hack->endOffset);
   packed.Put(48, 16, hack->whichSlot);
   return packed.Intern(theEnv);
  }

// Not the layout of PackFactGetVarPN1 with a pattern appended: the pattern takes bits 16 to 31,
// where that record keeps whichField, and whichField moves to bit 48. Only the flags and whichSlot
// stay in place.
void *PackFactGetVarJN1(void *theEnv, const struct factGetVarJN1Call *hack)
  {
   packedBytes packed(8);
   packed.Put(0, 1, hack->factAddress);
   packed.Put(1, 1, hack->allFields);
   packed.Put(16, 16, hack->whichPattern);
   packed.Put(32, 16, hack->whichSlot);
   packed.Put(48, 16, hack->whichField);
   return packed.Intern(theEnv);
  }

void *PackFactGetVarJN2(void *theEnv, const struct factGetVarJN2Call *hack)
  {
   packedBytes packed(4);
   packed.Put(0, 16, hack->whichPattern);
   packed.Put(16, 16, hack->whichSlot);
   return packed.Intern(theEnv);
  }

// The pattern takes bit 48, where the pattern-network record has its slot, and pushes the slot to
// bit 64. That makes 80 bits, or 10 bytes, so eight bytes would not do.
void *PackFactGetVarJN3(void *theEnv, const struct factGetVarJN3Call *hack)
  {
   packedBytes packed(12);
   packed.Put(0, 1, hack->fromBeginning);
   packed.Put(1, 1, hack->fromEnd);
   packed.Put(16, 16, hack->beginOffset);
   packed.Put(32, 16, hack->endOffset);
   packed.Put(48, 16, hack->whichPattern);
   packed.Put(64, 16, hack->whichSlot);
   return packed.Intern(theEnv);
  }

// Slots have eight bits here, 0 to 255, against seven in the variable comparisons. The constant
// itself is not packed; FactGenPNConstant attaches it as an argument.
void *PackFactConstantPN1(void *theEnv, const struct factConstantPN1Call *hack)
  {
   packedBytes packed(4);
   packed.Put(0, 1, hack->testForEquality);
   packed.Put(1, 8, hack->whichSlot);
   return packed.Intern(theEnv);
  }

void *PackFactConstantPN2(void *theEnv, const struct factConstantPN2Call *hack)
  {
   packedBytes packed(4);
   packed.Put(0, 1, hack->testForEquality);
   packed.Put(1, 1, hack->fromBeginning);
   packed.Put(2, 8, hack->offset);
   packed.Put(10, 8, hack->whichSlot);
   return packed.Intern(theEnv);
  }

/*****************************************/
/* The primitives' entity records.       */
/*****************************************/

namespace
  {
   /* One primitive: a bit-map argument, evaluated by its function. */
   struct entityRecord PrimitiveRecord(const char *name, int type, intBool addsToRuleComplexity,
                                       intBool (*evaluate)(void *, void *, DATA_OBJECT *),
                                       bool printable)
     {
      // Starts from all zeros, so the members not set below, such as the print functions of an
      // unprintable primitive, stay null or zero.
      struct entityRecord theRecord = {};
      theRecord.name = name;
      theRecord.type = (unsigned) type;
      theRecord.copyToEvaluate = 0;
      theRecord.bitMap = 1;
      theRecord.addsToRuleComplexity = addsToRuleComplexity ? 1 : 0;
      if (printable)
        {
         theRecord.shortPrintFunction = PrintFactNetworkPrimitive;
         theRecord.longPrintFunction = PrintFactNetworkPrimitive;
        }
      theRecord.evaluateFunction = evaluate;
      return theRecord;
     }
  }

void InitializeFactReteFunctions(void *theEnv)
  {
   // The records filled in below live in this block, so it has to be allocated before
   // FactNetworkData is read.
   AllocateEnvironmentData(theEnv, FACTNETWORK_DATA, sizeof(struct factNetworkData), nullptr);
   struct factNetworkData *data = FactNetworkData(theEnv);

   data->FactJNGV1Info = PrimitiveRecord("FACT_JN_VAR1", FACT_JN_VAR1, FALSE, FactJNGetVar1, true);
   data->FactJNGV2Info = PrimitiveRecord("FACT_JN_VAR2", FACT_JN_VAR2, FALSE, FactJNGetVar2, true);
   data->FactJNGV3Info = PrimitiveRecord("FACT_JN_VAR3", FACT_JN_VAR3, FALSE, FactJNGetVar3, true);
   data->FactPNGV1Info = PrimitiveRecord("FACT_PN_VAR1", FACT_PN_VAR1, FALSE, FactPNGetVar1, true);
   data->FactPNGV2Info = PrimitiveRecord("FACT_PN_VAR2", FACT_PN_VAR2, FALSE, FactPNGetVar2, true);
   data->FactPNGV3Info = PrimitiveRecord("FACT_PN_VAR3", FACT_PN_VAR3, FALSE, FactPNGetVar3, true);
   // Comparisons and constant tests add to rule complexity; the fetches, the multifield store and
   // the length check do not.
   data->FactJNCV1Info = PrimitiveRecord("FACT_JN_CMP1", FACT_JN_CMP1, TRUE, FactJNCompVars1, true);
   data->FactJNCV2Info = PrimitiveRecord("FACT_JN_CMP2", FACT_JN_CMP2, TRUE, FactJNCompVars2, true);
   data->FactPNCV1Info = PrimitiveRecord("FACT_PN_CMP1", FACT_PN_CMP1, TRUE, FactPNCompVars1, true);
   data->FactStoreMFInfo = PrimitiveRecord("FACT_STORE_MULTIFIELD", FACT_STORE_MULTIFIELD, FALSE,
                                           FactStoreMultifield, false);
   data->FactSlotLengthInfo = PrimitiveRecord("FACT_SLOT_LENGTH", FACT_SLOT_LENGTH, FALSE, FactSlotLength, true);
   data->FactPNConstant1Info = PrimitiveRecord("FACT_PN_CONSTANT1", FACT_PN_CONSTANT1, TRUE, FactPNConstant1, true);
   data->FactPNConstant2Info = PrimitiveRecord("FACT_PN_CONSTANT2", FACT_PN_CONSTANT2, TRUE, FactPNConstant2, true);

   // This record belongs to the fact data and is only installed here, not filled in, so that data
   // must already exist when this function runs.
   InstallPrimitive(theEnv, &FactData(theEnv)->FactEntityRecord.base, FACT_ADDRESS);
   InstallPrimitive(theEnv, &data->FactJNGV1Info, FACT_JN_VAR1);
   InstallPrimitive(theEnv, &data->FactJNGV2Info, FACT_JN_VAR2);
   InstallPrimitive(theEnv, &data->FactJNGV3Info, FACT_JN_VAR3);
   InstallPrimitive(theEnv, &data->FactPNGV1Info, FACT_PN_VAR1);
   InstallPrimitive(theEnv, &data->FactPNGV2Info, FACT_PN_VAR2);
   InstallPrimitive(theEnv, &data->FactPNGV3Info, FACT_PN_VAR3);
   InstallPrimitive(theEnv, &data->FactJNCV1Info, FACT_JN_CMP1);
   InstallPrimitive(theEnv, &data->FactJNCV2Info, FACT_JN_CMP2);
   InstallPrimitive(theEnv, &data->FactPNCV1Info, FACT_PN_CMP1);
   InstallPrimitive(theEnv, &data->FactStoreMFInfo, FACT_STORE_MULTIFIELD);
   InstallPrimitive(theEnv, &data->FactSlotLengthInfo, FACT_SLOT_LENGTH);
   InstallPrimitive(theEnv, &data->FactPNConstant1Info, FACT_PN_CONSTANT1);
   InstallPrimitive(theEnv, &data->FactPNConstant2Info, FACT_PN_CONSTANT2);
  }

/*****************************************/
/* Generation.                           */
/*****************************************/

namespace
  {
   bool IsSingleField(struct lhsParseNode *theNode)
     { return (theNode->type == SINGLE_VARIABLE) || (theNode->type == SINGLE_WILDCARD); }

   bool IsMultifield(struct lhsParseNode *theNode)
     { return (theNode->type == MULTI_VARIABLE) || (theNode->type == MULTI_WILDCARD); }

   /* A restriction whose fields can be counted from one end of its slot
      whatever the multifield restrictions bind. */
   bool IsSimpleSingle(struct lhsParseNode *theNode)
     {
      // In a slot written a ?x $?r ?y, ?x is one field from the beginning and ?y is last, whatever
      // $?r binds. In $?r ?x $?s the place of ?x depends on the bindings, so it fails the test.
      return IsSingleField(theNode) &&
             ((theNode->multiFieldsBefore == 0) ||
              ((theNode->multiFieldsBefore == 1) && (theNode->multiFieldsAfter == 0)));
     }

   bool IsSimpleMulti(struct lhsParseNode *theNode)
     {
      // True only for the slot's sole multifield restriction; its extent then follows from the
      // single fields on either side.
      return IsMultifield(theNode) && (theNode->multiFieldsBefore == 0) && (theNode->multiFieldsAfter == 0);
     }

   bool IsSingleFieldSlot(struct lhsParseNode *theNode)
     { return (theNode->slotNumber > 0) && (! theNode->withinMultifieldSlot); }

   // The slot number must be at least 1: at 0 the subtraction gives -1, which wraps to a huge
   // unsigned index. The fetch setters test this before they come here.
   unsigned SlotIndex(struct lhsParseNode *theNode)
     { return (unsigned) (theNode->slotNumber - 1); }

   /* The offsets of a range fetch (FACT_PN_VAR3 and FACT_JN_VAR3). */
   void RangeOffsets(struct lhsParseNode *theNode, unsigned *fromBeginning, unsigned *fromEnd,
                     unsigned *beginOffset, unsigned *endOffset)
     {
      *fromBeginning = *fromEnd = *beginOffset = *endOffset = 0;
      // For a ?x $?r, ?x has one single field before it and gives fromBeginning 1, beginOffset 1.
      // For $?r ?x b it gives fromEnd 1, endOffset 1. A multifield sets both ends: a $?r b c gives
      // offsets 1 and 2, leaving what lies between. Offsets for an end that is not flagged stay 0.
      if (IsSingleField(theNode))
        {
         if (theNode->multiFieldsBefore == 0)
           {
            *fromBeginning = 1;
            *beginOffset = theNode->singleFieldsBefore;
           }
         else
           {
            *fromEnd = 1;
            *endOffset = theNode->singleFieldsAfter;
           }
         return;
        }
      *fromBeginning = *fromEnd = 1;
      *beginOffset = theNode->singleFieldsBefore;
      *endOffset = theNode->singleFieldsAfter;
     }

   /* The fact itself, a whole slot, or one field found through the
      multifield markers (FACT_PN_VAR1 and FACT_JN_VAR1). */
   void GeneralFetch(struct lhsParseNode *theNode, unsigned *factAddress, unsigned *allFields,
                     unsigned *whichSlot, unsigned *whichField)
     {
      *factAddress = *allFields = *whichSlot = *whichField = 0;
      // A node without a slot number stands for the fact as a whole, so the slot and field stay 0
      // and are not meaningful.
      if (theNode->slotNumber <= 0)
        {
         *factAddress = 1;
         return;
        }
      *whichSlot = SlotIndex(theNode);
      // An index of 0 or less asks for the whole slot; index 3 becomes whichField 2.
      if (theNode->index <= 0) *allFields = 1;
      else *whichField = (unsigned) (theNode->index - 1);
     }

   /* Fills in a fetch node of the pattern network. */
   void SetPNFetch(void *theEnv, struct expr *theItem, struct lhsParseNode *theNode)
     {
      // The order matters: a single-field slot is settled first, so the range form is left for
      // fields inside multifield slots. Both need a positive slot number; without one the node
      // reaches the general form, which can fetch the fact address.
      if (IsSingleFieldSlot(theNode))
        {
         struct factGetVarPN2Call hack = { SlotIndex(theNode) };
         theItem->type = FACT_PN_VAR2;
         theItem->value = PackFactGetVarPN2(theEnv, &hack);
        }
      else if ((theNode->slotNumber > 0) && (IsSimpleSingle(theNode) || IsSimpleMulti(theNode)))
        {
         struct factGetVarPN3Call hack;
         RangeOffsets(theNode, &hack.fromBeginning, &hack.fromEnd, &hack.beginOffset, &hack.endOffset);
         hack.whichSlot = SlotIndex(theNode);
         theItem->type = FACT_PN_VAR3;
         theItem->value = PackFactGetVarPN3(theEnv, &hack);
        }
      else
        {
         // Handles the fact address and restrictions whose place depends on what the multifields
         // before them bind.
         struct factGetVarPN1Call hack;
         GeneralFetch(theNode, &hack.factAddress, &hack.allFields, &hack.whichSlot, &hack.whichField);
         theItem->type = FACT_PN_VAR1;
         theItem->value = PackFactGetVarPN1(theEnv, &hack);
        }
     }

   /* Fills in a fetch node of the join network. */
   void SetJNFetch(void *theEnv, struct expr *theItem, struct lhsParseNode *theNode)
     {
      // Fetches store the pattern number less one, whereas the comparison records in
      // FactJNVariableComparison store it as it stands. The two must not be mixed up.
      unsigned whichPattern = (unsigned) (theNode->pattern - 1);
      if (IsSingleFieldSlot(theNode))
        {
         // Initialized by position, so the values must follow the declaration order of the
         // structure: pattern first, then slot.
         struct factGetVarJN2Call hack = { whichPattern, SlotIndex(theNode) };
         theItem->type = FACT_JN_VAR2;
         theItem->value = PackFactGetVarJN2(theEnv, &hack);
        }
      else if ((theNode->slotNumber > 0) && (IsSimpleSingle(theNode) || IsSimpleMulti(theNode)))
        {
         struct factGetVarJN3Call hack;
         RangeOffsets(theNode, &hack.fromBeginning, &hack.fromEnd, &hack.beginOffset, &hack.endOffset);
         hack.whichPattern = whichPattern;
         hack.whichSlot = SlotIndex(theNode);
         theItem->type = FACT_JN_VAR3;
         theItem->value = PackFactGetVarJN3(theEnv, &hack);
        }
      else
        {
         struct factGetVarJN1Call hack;
         GeneralFetch(theNode, &hack.factAddress, &hack.allFields, &hack.whichSlot, &hack.whichField);
         // GeneralFetch knows nothing of patterns and leaves this member unset, so it has to be
         // filled in before packing.
         hack.whichPattern = whichPattern;
         theItem->type = FACT_JN_VAR1;
         theItem->value = PackFactGetVarJN1(theEnv, &hack);
        }
     }

  }

struct expr *FactGenGetfield(void *theEnv, struct lhsParseNode *theNode)
  {
   // The type and null value are placeholders: SetPNFetch overwrites both on each of its branches.
   struct expr *theItem = GenConstant(theEnv, FACT_PN_VAR1, nullptr);
   SetPNFetch(theEnv, theItem, theNode);
   return theItem;
  }

int FactReplaceGetfield(void *theEnv, struct expr *theItem, struct lhsParseNode *theNode)
  {
   // Rewrites the type and value of an existing node in place; its other links, such as its
   // arguments, are left alone.
   SetPNFetch(theEnv, theItem, theNode);
   return TRUE;
  }

struct expr *FactGenGetvar(void *theEnv, struct lhsParseNode *theNode)
  {
   struct expr *theItem = GenConstant(theEnv, FACT_JN_VAR1, nullptr);
   SetJNFetch(theEnv, theItem, theNode);
   return theItem;
  }

int FactReplaceGetvar(void *theEnv, struct expr *theItem, struct lhsParseNode *theNode, int)
  {
   // Works in place like FactReplaceGetfield, and ignores the unnamed last argument.
   SetJNFetch(theEnv, theItem, theNode);
   return TRUE;
  }

// The slot number must be positive, because each branch derives an index from it without a check.
struct expr *FactGenPNConstant(void *theEnv, struct lhsParseNode *theField)
  {
   unsigned testForEquality = theField->negated ? 0 : 1;
   struct expr *top;

   if (! theField->withinMultifieldSlot)
     {
      struct factConstantPN1Call hack = { testForEquality, SlotIndex(theField) };
      top = GenConstant(theEnv, FACT_PN_CONSTANT1, PackFactConstantPN1(theEnv, &hack));
     }
   else if ((theField->multiFieldsBefore == 0) ||
            ((theField->multiFieldsBefore == 1) && (theField->multiFieldsAfter == 0)))
     {
      // For $?r red b the constant has one multifield before it and none after, so fromBeginning
      // is 0 and offset is its singleFieldsAfter, 1. For a red $?r it is counted from the
      // beginning, also with offset 1.
      struct factConstantPN2Call hack;
      hack.testForEquality = testForEquality;
      hack.fromBeginning = (theField->multiFieldsBefore == 0) ? 1 : 0;
      hack.offset = hack.fromBeginning ? theField->singleFieldsBefore : theField->singleFieldsAfter;
      hack.whichSlot = SlotIndex(theField);
      top = GenConstant(theEnv, FACT_PN_CONSTANT2, PackFactConstantPN2(theEnv, &hack));
     }
   else
     {
      /* Between multifield restrictions the field is found through the
         markers: the constant is compared with a general fetch. */
      unsigned short constantType = theField->type;
      // The fetch is generated as if for a single variable. The constant's type is put back
      // straight afterwards, because the equality call and its constant operand are built from
      // this same node.
      theField->type = SINGLE_VARIABLE;
      struct expr *fetch = FactGenGetfield(theEnv, theField);
      theField->type = constantType;
      // Returns here since the equality call already holds the constant as an operand; the packed
      // forms get it as an argument below. testForEquality is not used on this path.
      return GenEqualityCall(theEnv, theField, fetch, GenConstant(theEnv, theField->type, theField->value));
     }

   // The bit map says only where to look and which outcome counts, so the value to compare with
   // travels as the node's argument.
   top->argList = GenConstant(theEnv, theField->type, theField->value);
   return top;
  }

struct expr *FactPNVariableComparison(void *theEnv, struct lhsParseNode *selfNode,
                                      struct lhsParseNode *referringNode)
  {
   // The record has no room for offsets or a pattern number, so both variables must be
   // single-field slots of the fact being matched. Anything inside a multifield slot takes the
   // equality call.
   if (IsSingleFieldSlot(selfNode) && IsSingleFieldSlot(referringNode))
     {
      struct factCompVarsPN1Call hack;
      // pass is the result for equal values and fail for unequal ones, so a negated restriction
      // swaps them: 0 and 1 instead of 1 and 0.
      hack.pass = selfNode->negated ? 0 : 1;
      hack.fail = selfNode->negated ? 1 : 0;
      hack.field1 = SlotIndex(selfNode);
      hack.field2 = SlotIndex(referringNode);
      return GenConstant(theEnv, FACT_PN_CMP1, PackFactCompVarsPN1(theEnv, &hack));
     }

   return GenEqualityCall(theEnv, selfNode, FactGenGetfield(theEnv, selfNode),
                       FactGenGetfield(theEnv, referringNode));
  }

struct expr *FactJNVariableComparison(void *theEnv, struct lhsParseNode *selfNode,
                                      struct lhsParseNode *referringNode)
  {
   unsigned pass = selfNode->negated ? 0 : 1;
   unsigned fail = selfNode->negated ? 1 : 0;

   // Tried before the offset form below because two single-field slots need only slots and a
   // pattern to be compared.
   if (IsSingleFieldSlot(selfNode) && IsSingleFieldSlot(referringNode))
     {
      struct factCompVarsJN1Call hack;
      hack.pass = pass;
      hack.fail = fail;
      hack.slot1 = SlotIndex(selfNode);
      hack.pattern2 = (unsigned) referringNode->pattern;
      // A negative index stands for no particular field, and slot 0 is stored for it instead of
      // the slot number less one.
      hack.slot2 = (referringNode->index < 0) ? 0 : SlotIndex(referringNode);
      return GenConstant(theEnv, FACT_JN_CMP1, PackFactCompVarsJN1(theEnv, &hack));
     }

   // Only a single-field variable at a fixed distance from one end will do: the record keeps one
   // offset per operand, which cannot describe a multifield.
   bool selfFixed = (selfNode->slotNumber > 0) && (selfNode->type == SINGLE_VARIABLE) &&
                    ((selfNode->multiFieldsBefore == 0) ||
                     ((selfNode->multiFieldsBefore == 1) && (selfNode->multiFieldsAfter == 0)));
   bool referringFixed = (referringNode->slotNumber > 0) && (referringNode->type == SINGLE_VARIABLE) &&
                         ((referringNode->multiFieldsBefore == 0) || (referringNode->multiFieldsAfter == 0));
   if (selfFixed && referringFixed)
     {
      // Comparing ?x in a ?x $? with ?x in $? ?x b c gives fromBeginning1 1 and offset1 1, then
      // fromBeginning2 0 and offset2 2, the number of fields after it.
      struct factCompVarsJN2Call hack;
      hack.pass = pass;
      hack.fail = fail;
      hack.slot1 = SlotIndex(selfNode);
      hack.fromBeginning1 = (selfNode->multiFieldsBefore == 0) ? 1 : 0;
      hack.offset1 = hack.fromBeginning1 ? selfNode->singleFieldsBefore : selfNode->singleFieldsAfter;
      hack.pattern2 = (unsigned) referringNode->pattern;
      hack.slot2 = SlotIndex(referringNode);
      hack.fromBeginning2 = (referringNode->multiFieldsBefore == 0) ? 1 : 0;
      hack.offset2 = hack.fromBeginning2 ? referringNode->singleFieldsBefore : referringNode->singleFieldsAfter;
      return GenConstant(theEnv, FACT_JN_CMP2, PackFactCompVarsJN2(theEnv, &hack));
     }

   // Here each side gets its own fetch, so an operand that is the whole fact, a multifield or a
   // field between multifields can still be compared.
   return GenEqualityCall(theEnv, selfNode, FactGenGetvar(theEnv, selfNode),
                       FactGenGetvar(theEnv, referringNode));
  }

// Counts this node and the fields after it but nothing before it, so the result describes the
// whole slot only when called for the slot's first restriction.
struct expr *FactGenCheckLength(void *theEnv, struct lhsParseNode *theNode)
  {
   bool single = IsSingleField(theNode);
   // A multifield with no single fields after it accepts any length, even zero, so there is
   // nothing to test and null is returned.
   if ((theNode->singleFieldsAfter == 0) && (! single)) return nullptr;

   struct factCheckLengthPNCall hack;
   hack.whichSlot = SlotIndex(theNode);
   // For ?a ?b, called on ?a, the length must be exactly 1 + 1 = 2. For ?a $?r ?b it must be at
   // least 2. For $?r ?a ?b, called on $?r, it is also at least 2, since the multifield itself may
   // be empty and adds nothing.
   hack.exactly = (single && (theNode->multiFieldsAfter == 0)) ? 1 : 0;
   hack.minLength = single ? (unsigned) theNode->singleFieldsAfter + 1u : theNode->singleFieldsAfter;
   return GenConstant(theEnv, FACT_SLOT_LENGTH, PackFactCheckLengthPN(theEnv, &hack));
  }

struct expr *FactGenCheckZeroLength(void *theEnv, unsigned slotNumber)
  {
   // Exactly 1 with minimum 0 accepts only an empty slot. The values follow the structure's
   // declaration order, and slotNumber counts from 1, so 0 would wrap.
   struct factCheckLengthPNCall hack = { 1, 0, slotNumber - 1 };
   return GenConstant(theEnv, FACT_SLOT_LENGTH, PackFactCheckLengthPN(theEnv, &hack));
  }
