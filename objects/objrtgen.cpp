/*
 * Turns nodes of parsed object patterns into the expressions the pattern and join networks
 * evaluate. Work runs in two stages: a generator picks the cheapest form that can locate the
 * node's field, fills an unpacked record, and a Pack function interns that record as the value of
 * the expression. The choice rests on the node's slot number and on the counts of single-field and
 * multifield items before and after it, so those must be final before a generator runs. Bit
 * positions here must match the Unpack functions of the header one for one, since nothing else
 * ties the two sides together.
 */
#include "objrtgen.h"

#include "classfun.h"
#include "exprnops.h"
#include "generate.h"
#include "pattern.h"

/*****************************************/
/* Packed records.                       */
/*****************************************/

void *PackObjectMatchVar1(void *theEnv, const struct ObjectMatchVar1 *hack)
  {
   // Slot 3 of pattern 2 with allFields set packs to the bytes 03 00 02 00 00 00 02 00: bit 49 is
   // bit 1 of byte 6.
   factPacking::packedBytes record(8);
   record.Put(0, 16, hack->whichSlot);
   record.Put(16, 16, hack->whichPattern);
   record.Put(32, 16, hack->whichField);
   record.Put(48, 1, hack->objectAddress);
   record.Put(49, 1, hack->allFields);
   return record.Intern(theEnv);
  }


void *PackObjectMatchVar2(void *theEnv, const struct ObjectMatchVar2 *hack)
  {
   factPacking::packedBytes record(8);
   record.Put(0, 16, hack->whichSlot);
   record.Put(16, 16, hack->whichPattern);
   // Each flag sits just below its offset, so one byte describes one end. Offset 1 from the
   // beginning gives byte 4 the value 3 (1 + 1 * 2), and offset 2 from the end gives byte 5 the
   // value 5 (1 + 2 * 2).
   record.Put(32, 1, hack->fromBeginning);
   record.Put(33, 7, hack->beginningOffset);
   record.Put(40, 1, hack->fromEnd);
   record.Put(41, 7, hack->endOffset);
   return record.Intern(theEnv);
  }


void *PackObjectMatchLength(void *theEnv, const struct ObjectMatchLength *hack)
  {
   factPacking::packedBytes record(4);
   // The flag takes the top bit of the same 16, which leaves 15 for the length and so sets
   // OBJECT_LENGTH_LIMIT. Exactly 3 fields packs to 0x8003.
   record.Put(0, 15, hack->minLength);
   record.Put(15, 1, hack->exactly);
   return record.Intern(theEnv);
  }


// objrtidx.cpp compares the atom returned here by pointer to tell whether neighbouring constant
// tests read the same field in the same way, so whatever changes how a field is read has to be
// part of this record.
void *PackObjectCmpPNConstant(void *theEnv, const struct ObjectCmpPNConstant *hack)
  {
   factPacking::packedBytes record(4);
   // Offset 1 from the beginning with pass set gives 1 + 128 + 1024 = 0x481.
   record.Put(0, 7, hack->offset);
   record.Put(7, 1, hack->pass);
   record.Put(8, 1, hack->fail);
   record.Put(9, 1, hack->general);
   record.Put(10, 1, hack->fromBeginning);
   return record.Intern(theEnv);
  }


void *PackObjectCmpPNSingleSlotVars1(void *theEnv, const struct ObjectCmpPNSingleSlotVars1 *hack)
  {
   factPacking::packedBytes record(8);
   record.Put(0, 16, hack->firstSlot);
   record.Put(16, 16, hack->secondSlot);
   record.Put(32, 1, hack->pass);
   record.Put(33, 1, hack->fail);
   return record.Intern(theEnv);
  }


void *PackObjectCmpPNSingleSlotVars2(void *theEnv, const struct ObjectCmpPNSingleSlotVars2 *hack)
  {
   factPacking::packedBytes record(8);
   record.Put(0, 16, hack->firstSlot);
   record.Put(16, 16, hack->secondSlot);
   record.Put(32, 1, hack->pass);
   record.Put(33, 1, hack->fail);
   // From here the layout departs from the first record: the seven offset bits run from bit 34 to
   // bit 40, across a byte boundary, so the record has to be read as a whole word rather than byte
   // by byte.
   record.Put(34, 7, hack->offset);
   record.Put(41, 1, hack->fromBeginning);
   return record.Intern(theEnv);
  }


void *PackObjectCmpPNSingleSlotVars3(void *theEnv, const struct ObjectCmpPNSingleSlotVars3 *hack)
  {
   factPacking::packedBytes record(8);
   record.Put(0, 16, hack->firstSlot);
   record.Put(16, 16, hack->secondSlot);
   record.Put(32, 1, hack->pass);
   record.Put(33, 1, hack->fail);
   // The first offset and its flag keep the places they have in the second record; the second pair
   // follows at bits 42 to 49.
   record.Put(34, 7, hack->firstOffset);
   record.Put(41, 1, hack->firstFromBeginning);
   record.Put(42, 7, hack->secondOffset);
   record.Put(49, 1, hack->secondFromBeginning);
   return record.Intern(theEnv);
  }


namespace
  {
   /* The slots and patterns that begin every join-network compare
      record. */
   void StoreJoinOperands(factPacking::packedBytes &record, unsigned firstSlot,
                          unsigned secondSlot, unsigned firstPattern, unsigned secondPattern)
     {
      // These four fields fill the first eight bytes exactly, so the flags of every join record
      // start at bit 64, which the unpackers load as a separate four-byte word.
      record.Put(0, 16, firstSlot);
      record.Put(16, 16, secondSlot);
      record.Put(32, 16, firstPattern);
      record.Put(48, 16, secondPattern);
     }
  }

void *PackObjectCmpJoinSingleSlotVars1(void *theEnv, const struct ObjectCmpJoinSingleSlotVars1 *hack)
  {
   factPacking::packedBytes record(12);
   StoreJoinOperands(record, hack->firstSlot, hack->secondSlot, hack->firstPattern, hack->secondPattern);
   record.Put(64, 1, hack->pass);
   record.Put(65, 1, hack->fail);
   return record.Intern(theEnv);
  }


void *PackObjectCmpJoinSingleSlotVars2(void *theEnv, const struct ObjectCmpJoinSingleSlotVars2 *hack)
  {
   factPacking::packedBytes record(12);
   StoreJoinOperands(record, hack->firstSlot, hack->secondSlot, hack->firstPattern, hack->secondPattern);
   record.Put(64, 1, hack->pass);
   // Here fail comes last, after the offset, unlike in the other two join records. All the members
   // are unsigned, so an initializer or a reader that assumes the usual pass, fail order still
   // compiles and silently mixes up the flags.
   record.Put(65, 1, hack->fromBeginning);
   record.Put(66, 7, hack->offset);
   record.Put(73, 1, hack->fail);
   return record.Intern(theEnv);
  }


void *PackObjectCmpJoinSingleSlotVars3(void *theEnv, const struct ObjectCmpJoinSingleSlotVars3 *hack)
  {
   factPacking::packedBytes record(12);
   StoreJoinOperands(record, hack->firstSlot, hack->secondSlot, hack->firstPattern, hack->secondPattern);
   record.Put(64, 1, hack->pass);
   record.Put(65, 1, hack->fail);
   record.Put(66, 7, hack->firstOffset);
   record.Put(73, 1, hack->firstFromBeginning);
   record.Put(74, 7, hack->secondOffset);
   record.Put(81, 1, hack->secondFromBeginning);
   return record.Intern(theEnv);
  }


/*****************************************/
/* Fetches.                              */
/*****************************************/

namespace
  {
   bool IsMultifieldNode(struct lhsParseNode *theNode)
     { return (theNode->type == MULTI_VARIABLE) || (theNode->type == MULTI_WILDCARD); }

   bool IsSingleFieldNode(struct lhsParseNode *theNode)
     { return (theNode->type == SINGLE_VARIABLE) || (theNode->type == SINGLE_WILDCARD); }

   // Holds for a single-field slot and also for the lone item of a multifield slot, so callers
   // that care about the difference must look at withinMultifieldSlot as well.
   bool AloneInSlot(struct lhsParseNode *theNode)
     {
      return (theNode->multiFieldsBefore == 0) && (theNode->multiFieldsAfter == 0) &&
             (theNode->singleFieldsBefore == 0) && (theNode->singleFieldsAfter == 0);
     }

   /* An item is found from the beginning of its slot when no multifield
      item precedes it, else from the end. */
   void ItemOffset(struct lhsParseNode *theNode, unsigned *fromBeginning, unsigned *offset)
     {
      *fromBeginning = (theNode->multiFieldsBefore == 0) ? 1 : 0;
      *offset = *fromBeginning ? theNode->singleFieldsBefore : theNode->singleFieldsAfter;
     }

   // Changes the type and value of the item and nothing else. Its argList and nextArg stay as they
   // were, which lets the Replace functions rewrite an item in place without unlinking it from its
   // expression.
   void SetFetch(struct expr *theItem, int joinReference, unsigned short pnType, unsigned short jnType,
                 void *record)
     {
      theItem->type = joinReference ? jnType : pnType;
      theItem->value = record;
     }

   void SetGeneralFetch(void *theEnv, int joinReference, struct expr *theItem, struct ObjectMatchVar1 *hack)
     {
      SetFetch(theItem, joinReference, OBJ_GET_SLOT_PNVAR1, OBJ_GET_SLOT_JNVAR1,
               PackObjectMatchVar1(theEnv, hack));
     }

   void SetSimpleFetch(void *theEnv, int joinReference, struct expr *theItem, struct ObjectMatchVar2 *hack)
     {
      SetFetch(theItem, joinReference, OBJ_GET_SLOT_PNVAR2, OBJ_GET_SLOT_JNVAR2,
               PackObjectMatchVar2(theEnv, hack));
     }
  }

// Tries the forms from the most specific to the most general, and the order matters: each test
// relies on the earlier ones having returned. Offsets from an end of the slot are preferred, and
// the multifield markers are used only when neither end gives a fixed position.
void GenObjectGetVar(void *theEnv, int joinReference, struct expr *theItem, struct lhsParseNode *theNode)
  {
   // The pattern network matches one instance at a time, so its fetches carry pattern 0; only join
   // fetches have to say which pattern's instance they mean.
   unsigned whichPattern = joinReference ? (unsigned) theNode->pattern : 0;
   unsigned whichSlot = (theNode->slotNumber > 0) ? (unsigned) theNode->slotNumber : 0;

   // A negative slot number stands for the instance itself. This has to come first, since
   // whichSlot has already been clamped to 0 and would otherwise pass for a slot id.
   if (theNode->slotNumber < 0)
     {
      struct ObjectMatchVar1 hack = { 0, whichPattern, 0, 1, 0 };
      SetGeneralFetch(theEnv, joinReference, theItem, &hack);
      return;
     }

   /* A multifield variable that stands alone for a real slot takes the
      range of the whole slot, so that a slot that is single-field in some
      class yields a multifield of its one field there. */
   bool alone = AloneInSlot(theNode);
   if (alone && IsMultifieldNode(theNode) && (theNode->slotNumber > 1))
     {
      struct ObjectMatchVar2 hack = { whichSlot, whichPattern, 1, 0, 1, 0 };
      SetSimpleFetch(theEnv, joinReference, theItem, &hack);
      return;
     }

   // A lone single-field item of a multifield slot must not take this branch, or it would yield
   // the whole multifield instead of its one field. It falls through and is fetched as offset 0
   // from the beginning.
   if (alone && ((! theNode->withinMultifieldSlot) || IsMultifieldNode(theNode)))
     {
      struct ObjectMatchVar1 hack = { whichSlot, whichPattern, 0, 0, 1 };
      SetGeneralFetch(theEnv, joinReference, theItem, &hack);
      return;
     }

   /* Any item that is not a multifield one stands for one field: a
      return-value term fetches the field it tests like a variable would.
      Positioning it through the markers instead would miss a lone
      multifield item before it, which the network tests as a
      single-field item and which leaves no marker. */
   if ((! IsMultifieldNode(theNode)) && ((theNode->multiFieldsBefore == 0) || (theNode->multiFieldsAfter == 0)))
     {
      struct ObjectMatchVar2 hack = { whichSlot, whichPattern, 0, 0, 0, 0 };
      // The beginning wins when both ends would do. For ?x in ($?a ?x b) one multifield item comes
      // before and none after, so the field is read from the end at offset 1.
      if (theNode->multiFieldsBefore == 0)
        {
         hack.fromBeginning = 1;
         hack.beginningOffset = theNode->singleFieldsBefore;
        }
      else
        {
         hack.fromEnd = 1;
         hack.endOffset = theNode->singleFieldsAfter;
        }
      SetSimpleFetch(theEnv, joinReference, theItem, &hack);
      return;
     }

   // The only multifield item of its slot spans what the single fields around it leave. For $?m in
   // (a $?m b c) the range skips 1 field at the beginning and 2 at the end.
   if (IsMultifieldNode(theNode) && (theNode->multiFieldsBefore == 0) && (theNode->multiFieldsAfter == 0))
     {
      struct ObjectMatchVar2 hack = { whichSlot, whichPattern, 1, theNode->singleFieldsBefore, 1,
                                      theNode->singleFieldsAfter };
      SetSimpleFetch(theEnv, joinReference, theItem, &hack);
      return;
     }

   // What remains has a multifield item on both sides, or is a multifield item with another one
   // beside it. Its position changes from match to match, so it is found by its index through the
   // markers.
   struct ObjectMatchVar1 hack = { whichSlot, whichPattern, (unsigned) theNode->index, 0, 0 };
   SetGeneralFetch(theEnv, joinReference, theItem, &hack);
  }

struct expr *GenGetPNObjectValue(void *theEnv, struct lhsParseNode *theNode)
  {
   // The empty constant is only a shell: GenObjectGetVar overwrites both its type and its value.
   struct expr *theItem = GenConstant(theEnv, 0, nullptr);
   GenObjectGetVar(theEnv, FALSE, theItem, theNode);
   return theItem;
  }

int ReplaceGetPNObjectValue(void *theEnv, struct expr *theItem, struct lhsParseNode *theNode)
  {
   GenObjectGetVar(theEnv, FALSE, theItem, theNode);
   return TRUE;
  }

struct expr *GenGetJNObjectValue(void *theEnv, struct lhsParseNode *theNode)
  {
   struct expr *theItem = GenConstant(theEnv, 0, nullptr);
   GenObjectGetVar(theEnv, TRUE, theItem, theNode);
   return theItem;
  }

// The last argument is ignored: the pattern number in the node already says which instance the
// fetch reads.
int ReplaceGetJNObjectValue(void *theEnv, struct expr *theItem, struct lhsParseNode *theNode, int)
  {
   GenObjectGetVar(theEnv, TRUE, theItem, theNode);
   return TRUE;
  }

/*****************************************/
/* Tests.                                */
/*****************************************/

struct expr *GenObjectPNConstantCompare(void *theEnv, struct lhsParseNode *theNode)
  {
   struct ObjectCmpPNConstant hack = { 0, 0, 0, 0, 0 };
   if (theNode->negated) hack.fail = 1;
   else hack.pass = 1;

   // With multifield items on both sides the constant has no fixed offset from either end, so its
   // field has to be fetched through the markers.
   bool betweenMultifields = theNode->withinMultifieldSlot && (theNode->multiFieldsBefore > 0) &&
                             (theNode->multiFieldsAfter > 0);
   if (betweenMultifields || (theNode->slotNumber == ISA_ID) || (theNode->slotNumber == NAME_ID))
     {
      hack.general = 1;
      struct expr *top = GenConstant(theEnv, OBJ_PN_CONSTANT, PackObjectCmpPNConstant(theEnv, &hack));
      unsigned short constantType = theNode->type;
      // The node is made to look like a variable while its field is fetched, because
      // GenObjectGetVar chooses by type. The constant's own type must be back before the next
      // argument is built from it, and the caller expects the node unchanged.
      theNode->type = SINGLE_VARIABLE;
      top->argList = GenGetPNObjectValue(theEnv, theNode);
      theNode->type = constantType;
      top->argList->nextArg = GenConstant(theEnv, theNode->type, theNode->value);
      return top;
     }

   // For a in ($? a b) this gives offset 1 from the end. A single-field slot always reads as
   // offset 0 from the beginning.
   if (theNode->withinMultifieldSlot) ItemOffset(theNode, &hack.fromBeginning, &hack.offset);
   else hack.fromBeginning = 1;
   struct expr *top = GenConstant(theEnv, OBJ_PN_CONSTANT, PackObjectCmpPNConstant(theEnv, &hack));
   // Without general the constant is the first and only argument. objrtidx.cpp takes its lookup
   // key from that first argument and declines runs whose record has general set, so the two forms
   // must stay distinct.
   top->argList = GenConstant(theEnv, theNode->type, theNode->value);
   return top;
  }

namespace
  {
   /* A field a compare primitive can read directly: a single field of a
      real slot, found from one end of its slot. */
   bool SimpleComparand(struct lhsParseNode *theNode)
     {
      // Slot numbers up to NAME_ID, the negative ones for the instance included, are not real
      // slots and have to go through a general fetch.
      if (IsMultifieldNode(theNode) || (theNode->slotNumber <= NAME_ID)) return false;
      if (! theNode->withinMultifieldSlot) return true;
      return (! theNode->multifieldSlot) &&
             ((theNode->multiFieldsBefore == 0) || (theNode->multiFieldsAfter == 0));
     }

   struct expr *GenFetch(void *theEnv, int joinTest, struct lhsParseNode *theNode)
     { return joinTest ? GenGetJNObjectValue(theEnv, theNode) : GenGetPNObjectValue(theEnv, theNode); }

   // The cast would turn a negative slot number into a huge one, so this is called only once
   // SimpleComparand has accepted the node.
   unsigned Slot(struct lhsParseNode *theNode)
     { return (unsigned) theNode->slotNumber; }

   unsigned Pattern(struct lhsParseNode *theNode)
     { return (unsigned) theNode->pattern; }
  }

struct expr *GenerateSlotComparisonTest(void *theEnv, int joinTest, struct lhsParseNode *selfNode,
                                        struct lhsParseNode *referringNode)
  {
   // One awkward side is enough to send both through fetches, since the compare records have no
   // way to describe a field found by markers.
   if ((! SimpleComparand(selfNode)) || (! SimpleComparand(referringNode)))
     {
      return GenEqualityCall(theEnv, selfNode, GenFetch(theEnv, joinTest, selfNode),
                             GenFetch(theEnv, joinTest, referringNode));
     }

   // Exactly one of the two flags is set, and the sense comes from selfNode alone; negation on
   // referringNode plays no part.
   unsigned pass = selfNode->negated ? 0 : 1;
   unsigned fail = selfNode->negated ? 1 : 0;

   if ((! selfNode->withinMultifieldSlot) && (! referringNode->withinMultifieldSlot))
     {
      if (joinTest)
        {
         struct ObjectCmpJoinSingleSlotVars1 hack = { Slot(selfNode), Slot(referringNode), Pattern(selfNode),
                                                      Pattern(referringNode), pass, fail };
         return GenConstant(theEnv, OBJ_JN_CMP1, PackObjectCmpJoinSingleSlotVars1(theEnv, &hack));
        }
      struct ObjectCmpPNSingleSlotVars1 hack = { Slot(selfNode), Slot(referringNode), pass, fail };
      return GenConstant(theEnv, OBJ_PN_CMP1, PackObjectCmpPNSingleSlotVars1(theEnv, &hack));
     }

   if (selfNode->withinMultifieldSlot != referringNode->withinMultifieldSlot)
     {
      // The record has room for one offset, which belongs to its first slot, so the multifield
      // side is put first whichever node it came from. Equality is symmetric, so the swap is
      // harmless, but slot and pattern must move together. With selfNode in single-field slot 4
      // and referringNode at offset 2 of slot 6, firstSlot is 6, secondSlot 4 and offset 2.
      struct lhsParseNode *first = selfNode->withinMultifieldSlot ? selfNode : referringNode;
      struct lhsParseNode *second = selfNode->withinMultifieldSlot ? referringNode : selfNode;
      unsigned fromBeginning, offset;
      ItemOffset(first, &fromBeginning, &offset);
      if (joinTest)
        {
         struct ObjectCmpJoinSingleSlotVars2 hack = { Slot(first), Slot(second), Pattern(first), Pattern(second),
                                                      pass, fromBeginning, offset, fail };
         return GenConstant(theEnv, OBJ_JN_CMP2, PackObjectCmpJoinSingleSlotVars2(theEnv, &hack));
        }
      struct ObjectCmpPNSingleSlotVars2 hack = { Slot(first), Slot(second), pass, fail, offset, fromBeginning };
      return GenConstant(theEnv, OBJ_PN_CMP2, PackObjectCmpPNSingleSlotVars2(theEnv, &hack));
     }

   // Each side picks its own end, so a field counted from the beginning of one slot can be
   // compared with one counted from the end of another.
   unsigned firstFromBeginning, firstOffset, secondFromBeginning, secondOffset;
   ItemOffset(selfNode, &firstFromBeginning, &firstOffset);
   ItemOffset(referringNode, &secondFromBeginning, &secondOffset);
   if (joinTest)
     {
      struct ObjectCmpJoinSingleSlotVars3 hack = { Slot(selfNode), Slot(referringNode), Pattern(selfNode),
                                                   Pattern(referringNode), pass, fail, firstOffset,
                                                   firstFromBeginning, secondOffset, secondFromBeginning };
      return GenConstant(theEnv, OBJ_JN_CMP3, PackObjectCmpJoinSingleSlotVars3(theEnv, &hack));
     }
   struct ObjectCmpPNSingleSlotVars3 hack = { Slot(selfNode), Slot(referringNode), pass, fail, firstOffset,
                                              firstFromBeginning, secondOffset, secondFromBeginning };
   return GenConstant(theEnv, OBJ_PN_CMP3, PackObjectCmpPNSingleSlotVars3(theEnv, &hack));
  }

struct expr *ObjectPNVariableComparison(void *theEnv, struct lhsParseNode *selfNode,
                                        struct lhsParseNode *referringNode)
  {
   return GenerateSlotComparisonTest(theEnv, FALSE, selfNode, referringNode);
  }

struct expr *ObjectJNVariableComparison(void *theEnv, struct lhsParseNode *selfNode,
                                        struct lhsParseNode *referringNode)
  {
   return GenerateSlotComparisonTest(theEnv, TRUE, selfNode, referringNode);
  }

/*****************************************/
/* Length tests.                         */
/*****************************************/

namespace
  {
   void AddLengthTest(void *theEnv, struct lhsParseNode *theNode, unsigned minLength, unsigned exactly)
     {
      struct ObjectMatchLength hack = { minLength, exactly };
      struct expr *theTest = GenConstant(theEnv, OBJ_SLOT_LENGTH, PackObjectMatchLength(theEnv, &hack));
      // The length test goes in front so that it is evaluated before the node's own test. Each
      // call adds one more, so a node should get it once.
      theNode->networkTest = CombineExpressions(theEnv, theTest, theNode->networkTest);
     }
  }

// Counts only the node and the items after it, so the node must be the first item of its slot;
// items before it would be left out of the length.
void GenObjectLengthTest(void *theEnv, struct lhsParseNode *theNode)
  {
   bool single = IsSingleFieldNode(theNode);
   // A leading multifield item can match no fields at all, so without single fields after it any
   // length will do and no test is added.
   if ((theNode->singleFieldsAfter == 0) && (! single)) return;

   unsigned minLength = theNode->singleFieldsAfter + (single ? 1u : 0u);
   // The length is exact only when no item can stretch. (?a ?b) needs exactly 2 fields, (?a ?b
   // $?c) at least 2, and ($?c ?a) at least 1, because its first item is itself a multifield one.
   unsigned exactly = (single && (theNode->multiFieldsAfter == 0)) ? 1 : 0;
   AddLengthTest(theEnv, theNode, minLength, exactly);
  }

void GenObjectZeroLengthTest(void *theEnv, struct lhsParseNode *theNode)
  {
   // The exactly flag does the work here: a minimum of 0 without it would accept a slot of any
   // length.
   AddLengthTest(theEnv, theNode, 0, 1);
  }
