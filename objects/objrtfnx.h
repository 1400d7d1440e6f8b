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
#include "objrtgen.h"
#include "reteutil.h"

struct instance;
struct instanceSlot;
struct objectPatternNode;
struct objectAlphaNode;
struct objectMatchAction;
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
   std::uint32_t CurrentMatchTimeTag;
   std::uint32_t ActionTimeTag;
   struct CodeGeneratorItem *GeneratorItem;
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

/* Frees a level of the network, the levels below it and their terminal
   nodes with their alpha memories, at environment tear-down. */
void DestroyObjectPatternNetwork(void *theEnv, struct objectPatternNode *thePattern);

#endif
