#ifndef VORTE_OBJRTGEN_H
#define VORTE_OBJRTGEN_H

/*
 * The tests and value fetches that object patterns compile into.
 *
 * Most are twelve network primitives (OBJ_GET_SLOT_PNVAR1 to OBJ_JN_CMP3):
 * an expression whose value is a bit-map atom holding a small packed record
 * of slot ids, pattern numbers, offsets and flags; cases too general for a
 * primitive become calls of "eq" and "neq" on fetches. The records below
 * are the unpacked forms; the packed bytes are little-endian, bit N being
 * bit N mod 8 of byte N / 8, so that images and generated C carry the same
 * bytes on every host. Item positions and pattern numbers count from 1.
 *
 * This module builds the expressions (the generator operations of the
 * "objects" pattern parser and the length tests of multifield slots);
 * objrtfnx.h evaluates them.
 */

#include <cstdint>

#include "envrnmnt.h"
#include "expressn.h"
#include "factgen.h"

struct lhsParseNode;

/* The widths of the packed fields: item offsets and the least slot
   length. */
#define OBJECT_OFFSET_LIMIT 127
#define OBJECT_LENGTH_LIMIT 32767

/* OBJ_GET_SLOT_PNVAR1 and OBJ_GET_SLOT_JNVAR1: the instance, a whole slot,
   or one item found through the multifield markers. 8 bytes. */
struct ObjectMatchVar1
  {
   unsigned whichSlot;
   unsigned whichPattern;
   unsigned whichField;
   unsigned objectAddress;
   unsigned allFields;
  };

/* OBJ_GET_SLOT_PNVAR2 and OBJ_GET_SLOT_JNVAR2: a field counted from one end
   of a slot, or the range between two offsets. 8 bytes. */
struct ObjectMatchVar2
  {
   unsigned whichSlot;
   unsigned whichPattern;
   unsigned fromBeginning;
   unsigned beginningOffset;
   unsigned fromEnd;
   unsigned endOffset;
  };

/* OBJ_SLOT_LENGTH: the slot holds at least (or exactly) minLength fields.
   4 bytes. */
struct ObjectMatchLength
  {
   unsigned minLength;
   unsigned exactly;
  };

/* OBJ_PN_CONSTANT: a field of the slot being tested against the constant
   argument; with general, the field is fetched by the first argument and
   the constant is the second. 4 bytes. */
struct ObjectCmpPNConstant
  {
   unsigned offset;
   unsigned pass;
   unsigned fail;
   unsigned general;
   unsigned fromBeginning;
  };

/* OBJ_PN_CMP1 to OBJ_PN_CMP3: two slots of the instance being matched, each
   either single-field or one field of a multifield slot at an offset. 8
   bytes each. */
struct ObjectCmpPNSingleSlotVars1
  {
   unsigned firstSlot;
   unsigned secondSlot;
   unsigned pass;
   unsigned fail;
  };

struct ObjectCmpPNSingleSlotVars2
  {
   unsigned firstSlot;
   unsigned secondSlot;
   unsigned pass;
   unsigned fail;
   unsigned offset;
   unsigned fromBeginning;
  };

struct ObjectCmpPNSingleSlotVars3
  {
   unsigned firstSlot;
   unsigned secondSlot;
   unsigned pass;
   unsigned fail;
   unsigned firstOffset;
   unsigned firstFromBeginning;
   unsigned secondOffset;
   unsigned secondFromBeginning;
  };

/* OBJ_JN_CMP1 to OBJ_JN_CMP3: the same between the instances of two
   patterns. 12 bytes each. */
struct ObjectCmpJoinSingleSlotVars1
  {
   unsigned firstSlot;
   unsigned secondSlot;
   unsigned firstPattern;
   unsigned secondPattern;
   unsigned pass;
   unsigned fail;
  };

struct ObjectCmpJoinSingleSlotVars2
  {
   unsigned firstSlot;
   unsigned secondSlot;
   unsigned firstPattern;
   unsigned secondPattern;
   unsigned pass;
   unsigned fromBeginning;
   unsigned offset;
   unsigned fail;
  };

struct ObjectCmpJoinSingleSlotVars3
  {
   unsigned firstSlot;
   unsigned secondSlot;
   unsigned firstPattern;
   unsigned secondPattern;
   unsigned pass;
   unsigned fail;
   unsigned firstOffset;
   unsigned firstFromBeginning;
   unsigned secondOffset;
   unsigned secondFromBeginning;
  };

/* Packing into bit-map atoms and unpacking from their contents. */
void *PackObjectMatchVar1(void *theEnv, const struct ObjectMatchVar1 *hack);
void *PackObjectMatchVar2(void *theEnv, const struct ObjectMatchVar2 *hack);
void *PackObjectMatchLength(void *theEnv, const struct ObjectMatchLength *hack);
void *PackObjectCmpPNConstant(void *theEnv, const struct ObjectCmpPNConstant *hack);
void *PackObjectCmpPNSingleSlotVars1(void *theEnv, const struct ObjectCmpPNSingleSlotVars1 *hack);
void *PackObjectCmpPNSingleSlotVars2(void *theEnv, const struct ObjectCmpPNSingleSlotVars2 *hack);
void *PackObjectCmpPNSingleSlotVars3(void *theEnv, const struct ObjectCmpPNSingleSlotVars3 *hack);
void *PackObjectCmpJoinSingleSlotVars1(void *theEnv, const struct ObjectCmpJoinSingleSlotVars1 *hack);
void *PackObjectCmpJoinSingleSlotVars2(void *theEnv, const struct ObjectCmpJoinSingleSlotVars2 *hack);
void *PackObjectCmpJoinSingleSlotVars3(void *theEnv, const struct ObjectCmpJoinSingleSlotVars3 *hack);

/* The networks evaluate these for every test and fetch, so they are in
   line: one load of each packed word, then shifts and masks. */
inline struct ObjectMatchVar1 UnpackObjectMatchVar1(const void *theBitMap)
  {
   using namespace factPacking;
   std::uint64_t word = LoadLE(theBitMap, 0, 8);
   return { Bits(word, 0, 16), Bits(word, 16, 16), Bits(word, 32, 16), Bits(word, 48, 1), Bits(word, 49, 1) };
  }

inline struct ObjectMatchVar2 UnpackObjectMatchVar2(const void *theBitMap)
  {
   using namespace factPacking;
   std::uint64_t word = LoadLE(theBitMap, 0, 8);
   return { Bits(word, 0, 16), Bits(word, 16, 16), Bits(word, 32, 1), Bits(word, 33, 7), Bits(word, 40, 1),
            Bits(word, 41, 7) };
  }

inline struct ObjectMatchLength UnpackObjectMatchLength(const void *theBitMap)
  {
   using namespace factPacking;
   std::uint64_t word = LoadLE(theBitMap, 0, 4);
   return { Bits(word, 0, 15), Bits(word, 15, 1) };
  }

inline struct ObjectCmpPNConstant UnpackObjectCmpPNConstant(const void *theBitMap)
  {
   using namespace factPacking;
   std::uint64_t word = LoadLE(theBitMap, 0, 4);
   return { Bits(word, 0, 7), Bits(word, 7, 1), Bits(word, 8, 1), Bits(word, 9, 1), Bits(word, 10, 1) };
  }

inline struct ObjectCmpPNSingleSlotVars1 UnpackObjectCmpPNSingleSlotVars1(const void *theBitMap)
  {
   using namespace factPacking;
   std::uint64_t word = LoadLE(theBitMap, 0, 8);
   return { Bits(word, 0, 16), Bits(word, 16, 16), Bits(word, 32, 1), Bits(word, 33, 1) };
  }

inline struct ObjectCmpPNSingleSlotVars2 UnpackObjectCmpPNSingleSlotVars2(const void *theBitMap)
  {
   using namespace factPacking;
   std::uint64_t word = LoadLE(theBitMap, 0, 8);
   return { Bits(word, 0, 16), Bits(word, 16, 16), Bits(word, 32, 1), Bits(word, 33, 1), Bits(word, 34, 7),
            Bits(word, 41, 1) };
  }

inline struct ObjectCmpPNSingleSlotVars3 UnpackObjectCmpPNSingleSlotVars3(const void *theBitMap)
  {
   using namespace factPacking;
   std::uint64_t word = LoadLE(theBitMap, 0, 8);
   return { Bits(word, 0, 16), Bits(word, 16, 16), Bits(word, 32, 1), Bits(word, 33, 1), Bits(word, 34, 7),
            Bits(word, 41, 1), Bits(word, 42, 7), Bits(word, 49, 1) };
  }

/* The twelve-byte join records: slots and patterns in the first word, the
   flags and offsets in the last four bytes. */
inline struct ObjectCmpJoinSingleSlotVars1 UnpackObjectCmpJoinSingleSlotVars1(const void *theBitMap)
  {
   using namespace factPacking;
   std::uint64_t word = LoadLE(theBitMap, 0, 8);
   std::uint64_t flags = LoadLE(theBitMap, 8, 4);
   return { Bits(word, 0, 16), Bits(word, 16, 16), Bits(word, 32, 16), Bits(word, 48, 16), Bits(flags, 0, 1),
            Bits(flags, 1, 1) };
  }

inline struct ObjectCmpJoinSingleSlotVars2 UnpackObjectCmpJoinSingleSlotVars2(const void *theBitMap)
  {
   using namespace factPacking;
   std::uint64_t word = LoadLE(theBitMap, 0, 8);
   std::uint64_t flags = LoadLE(theBitMap, 8, 4);
   return { Bits(word, 0, 16), Bits(word, 16, 16), Bits(word, 32, 16), Bits(word, 48, 16), Bits(flags, 0, 1),
            Bits(flags, 1, 1), Bits(flags, 2, 7), Bits(flags, 9, 1) };
  }

inline struct ObjectCmpJoinSingleSlotVars3 UnpackObjectCmpJoinSingleSlotVars3(const void *theBitMap)
  {
   using namespace factPacking;
   std::uint64_t word = LoadLE(theBitMap, 0, 8);
   std::uint64_t flags = LoadLE(theBitMap, 8, 4);
   return { Bits(word, 0, 16), Bits(word, 16, 16), Bits(word, 32, 16), Bits(word, 48, 16), Bits(flags, 0, 1),
            Bits(flags, 1, 1), Bits(flags, 2, 7), Bits(flags, 9, 1), Bits(flags, 10, 7), Bits(flags, 17, 1) };
  }

/* Generator operations of the "objects" pattern parser. */
struct expr *GenObjectPNConstantCompare(void *theEnv, struct lhsParseNode *theNode);
struct expr *GenGetPNObjectValue(void *theEnv, struct lhsParseNode *theNode);
int ReplaceGetPNObjectValue(void *theEnv, struct expr *theItem, struct lhsParseNode *theNode);
struct expr *ObjectPNVariableComparison(void *theEnv, struct lhsParseNode *selfNode,
                                        struct lhsParseNode *referringNode);
struct expr *GenGetJNObjectValue(void *theEnv, struct lhsParseNode *theNode);
int ReplaceGetJNObjectValue(void *theEnv, struct expr *theItem, struct lhsParseNode *theNode, int side);
struct expr *ObjectJNVariableComparison(void *theEnv, struct lhsParseNode *selfNode,
                                        struct lhsParseNode *referringNode);

/* Fills theItem with a fetch of the node's value, for the join network
   when joinReference is TRUE, else for the pattern network. */
void GenObjectGetVar(void *theEnv, int joinReference, struct expr *theItem, struct lhsParseNode *theNode);
struct expr *GenerateSlotComparisonTest(void *theEnv, int joinTest, struct lhsParseNode *selfNode,
                                        struct lhsParseNode *referringNode);

/* The length tests of multifield slots, put in front of the node's own
   network test: the least number of fields the items need (none needed
   when the first item is a multifield item followed only by multifield
   items), and that the slot holds no field. */
void GenObjectLengthTest(void *theEnv, struct lhsParseNode *theNode);
void GenObjectZeroLengthTest(void *theEnv, struct lhsParseNode *theNode);

#endif
