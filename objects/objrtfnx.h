#ifndef VORTE_OBJRTFNX_H
#define VORTE_OBJRTFNX_H

/*
 * The run-time side of the object pattern network: the matcher's
 * environment record, the type descriptors of the twelve network
 * primitives (type codes OBJ_GET_SLOT_PNVAR1 to OBJ_JN_CMP3) and what each
 * computes, and the network's tear-down with the environment.
 *
 * Pattern-network primitives read the instance being matched
 * (MatchedInstance), the slot its current node tests (MatchedSlot, with
 * MatchedSlotLength fields) and the markers of the multifield items bound
 * on the current path (MatchedMarkers). Join-network primitives read the
 * instance of a pattern of the partial match under test: the right-hand
 * match when the join tested is that pattern's, else the left-hand match's
 * bind; during a rule's actions the left-hand match is the activation's
 * basis, so the same fetches serve the actions, which see the basis copies
 * of slots changed since the rule began to fire.
 *
 * Two values are equal when their types are equal and their atoms are
 * the same. A fetch never reads beyond a slot's value: a field that the
 * slot no longer holds (its instance changed while matching was delayed)
 * is error OBJRTFNX1, with the evaluation error set.
 */

#include <cstdint>

#include "envrnmnt.h"
#include "evaluatn.h"
#include "insfun.h"
#include "multifld.h"
#include "objrtgen.h"
#include "reteutil.h"

struct instance;
struct objectPatternNode;
struct objectAlphaNode;
struct objectMatchAction;
struct objectConstantIndex;
struct objectPrimingWalk;
struct objectNodesMade;
struct objectClassReach;
struct classBitMap;
struct CodeGeneratorItem;

/* The descriptors of codes OBJ_GET_SLOT_PNVAR1 to OBJ_JN_CMP3. */
#define OBJECT_PRIMITIVE_COUNT 12

struct objectReteData
  {
   struct instance *MatchedInstance;
   /* None while is-a or name is tested. */
   struct instanceSlot *MatchedSlot;
   std::uint32_t MatchedSlotLength;
   struct multifieldMarker *MatchedMarkers;
   /* Indexed by type code minus OBJ_GET_SLOT_PNVAR1. */
   struct entityRecord PrimitiveRecords[OBJECT_PRIMITIVE_COUNT];
   /* The queue of delayed actions, its last action and its last retract,
      where a new retract goes. */
   struct objectMatchAction *ActionQueue;
   struct objectMatchAction *ActionQueueTail;
   struct objectMatchAction *LastQueuedRetract;
   struct objectPatternNode *NetworkRoot;
   struct objectAlphaNode *TerminalList;
   int DelayMatching;
   /* The last marking pass begun (objrtmch.cpp). */
   std::uint32_t CurrentMatchTimeTag;
   std::uint32_t ActionTimeTag;
   struct CodeGeneratorItem *GeneratorItem;
   /* The index of the network's long runs of constant equality tests
      (objrtidx.h), none until a walk enters one, and the least run it
      indexes. */
   struct objectConstantIndex *ConstantIndex;
   unsigned ConstantIndexThreshold;
   /* The pass being walked, and what it decides for: an instance of class
      MarkedClassID, a modify of the slots of MarkedSlots or, without a
      map, an assert; MarkedForPriming while a rule is primed, and
      MarkedEagerly when the pass marked the few terminal nodes that may
      receive the instance as it began, which holds while the count of
      the network's changes is still MarkedAtChange.
      MarkReusable is set after the pass of an assert, until the network
      changes or a priming begins or ends: while no other pass has begun,
      another assert of an instance of that class, priming the same rule or
      none, takes the pass again, as it would mark the same nodes. */
   bool MarkReusable;
   bool MarkedForPriming;
   bool MarkedEagerly;
   unsigned long MarkedAtChange;
   unsigned MarkedClassID;
   struct classBitMap *MarkedSlots;
   std::uint32_t MarkedPass;
   /* The walks in progress: more than one while a rule that a test of a
      walk loaded is primed. The nodes made meanwhile are kept, with the
      pass walked when each was made, until the outermost walk ends. */
   unsigned WalkDepth;
   struct objectNodesMade *NodesMadeInWalks;
   /* What the terminal nodes that each class's instances may receive
      restrict, and which of a long group they are (objrtmch.cpp), until
      the network changes; the count of the network's changes. */
   struct objectClassReach *ClassReach;
   unsigned long NetworkChanges;
   /* The nodes that an incremental reset primes the instances through
      (objrtmch.cpp), none outside one; an incremental reset run while
      another primes keeps the other's as its outer walk. */
   struct objectPrimingWalk *PrimingWalk;
  };

inline struct objectReteData *ObjectReteData(void *theEnv)
  { return (struct objectReteData *) GetEnvironmentData(theEnv, OBJECT_RETE_DATA); }

/* Allocates the record (with its tear-down) and installs the twelve
   primitives. */
void InstallObjectPrimitives(void *theEnv);

/* The evaluation operations of the primitives: fetches fill the result
   and answer TRUE (FALSE after OBJRTFNX1); tests put TRUE or FALSE in the
   result and answer the same. */
intBool ObjectGetVarPNFunction1(void *theEnv, void *theValue, DATA_OBJECT *theResult);
intBool ObjectGetVarPNFunction2(void *theEnv, void *theValue, DATA_OBJECT *theResult);
intBool ObjectGetVarJNFunction1(void *theEnv, void *theValue, DATA_OBJECT *theResult);
intBool ObjectGetVarJNFunction2(void *theEnv, void *theValue, DATA_OBJECT *theResult);
intBool SlotLengthTestFunction(void *theEnv, void *theValue, DATA_OBJECT *theResult);
intBool ObjectCmpConstantFunction(void *theEnv, void *theValue, DATA_OBJECT *theResult);
intBool PNSimpleCompareFunction1(void *theEnv, void *theValue, DATA_OBJECT *theResult);
intBool PNSimpleCompareFunction2(void *theEnv, void *theValue, DATA_OBJECT *theResult);
intBool PNSimpleCompareFunction3(void *theEnv, void *theValue, DATA_OBJECT *theResult);
intBool JNSimpleCompareFunction1(void *theEnv, void *theValue, DATA_OBJECT *theResult);
intBool JNSimpleCompareFunction2(void *theEnv, void *theValue, DATA_OBJECT *theResult);
intBool JNSimpleCompareFunction3(void *theEnv, void *theValue, DATA_OBJECT *theResult);

/* The value of a general fetch (whole slot, is-a, name, the instance, or
   an item positioned by the markers) and of a simple one (a field or range
   counted from the ends of the slot). */
intBool GetObjectValueGeneral(void *theEnv, DATA_OBJECT *theResult, struct instance *ins,
                              struct multifieldMarker *theMarks, const struct ObjectMatchVar1 *matchVar);
intBool GetObjectValueSimple(void *theEnv, DATA_OBJECT *theResult, struct instance *ins,
                             const struct ObjectMatchVar2 *matchVar);
/* The field position (from 1) of the item once the multifield items
   before it in the slot have taken their fields; *extent receives the
   number of fields of a multifield item, -1 for a single-field one. */
long CalculateSlotField(struct multifieldMarker *theMarkers, struct instanceSlot *theSlot,
                        long theIndex, long *extent);

/* The slot cell of the instance for a slot-name id. */
struct instanceSlot *ObjectSlotCell(struct instance *ins, unsigned slotNameID);
/* The number of fields of a slot cell: 1 for a single-field slot. */
std::uint32_t SlotCellLength(struct instanceSlot *theSlot);

/* The field (from 1) that an offset counted from the beginning or from the
   end names in a multifield of length fields. */
inline long OffsetPosition(long length, unsigned fromBeginning, unsigned offset)
  { return fromBeginning ? (long) offset + 1 : length - (long) offset; }

/*
 * The pattern network tests instances against constants far more often
 * than anything else: a level of many rules' patterns on one slot is a
 * group of constant tests that each instance passes through. The matcher
 * decides an OBJ_PN_CONSTANT test in line from the test expression, whose
 * only argument is the constant, and the field it reads of the slot being
 * tested (MatchedSlot). The general form (a fetch first) and a field that
 * the slot does not hold (OBJRTFNX1, with the evaluation error set) go
 * through the primitive, ObjectCmpConstantFunction, so the answer and
 * every effect are the primitive's.
 */

/* A field as the compare primitives see it. */
struct testedField
  {
   unsigned short type;
   void *value;
  };

/* The field that an OBJ_PN_CONSTANT test with this record reads: a
   single-field slot's value, or the field of a multifield slot at the
   record's offset from its beginning or end. FALSE when the record is of
   the general form or the slot does not hold the field. */
inline bool ConstantTestField(const struct objectReteData *data, const struct ObjectCmpPNConstant &hack,
                              struct testedField *theField)
  {
   if (hack.general) return false;
   const struct instanceSlot *theSlot = data->MatchedSlot;
   VORTE_ASSERT(theSlot != nullptr);
   if (theSlot->type != MULTIFIELD)
     {
      *theField = { (unsigned short) theSlot->type, theSlot->value };
      return true;
     }
   const struct multifield *segment = (const struct multifield *) theSlot->value;
   long position = OffsetPosition(segment->multifieldLength, hack.fromBeginning, hack.offset);
   if ((position < 1) || (position > segment->multifieldLength)) return false;
   *theField = { segment->theFields[position - 1].type, segment->theFields[position - 1].value };
   return true;
  }

/* Frees a level of the network, the levels below it and their terminal
   nodes with their alpha memories, at environment tear-down. */
void DestroyObjectPatternNetwork(void *theEnv, struct objectPatternNode *thePattern);

#endif
