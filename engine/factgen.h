#ifndef VORTE_FACTGEN_H
#define VORTE_FACTGEN_H

/*
 * The tests and value fetches that rule conditions on facts compile into.
 *
 * Rather than general function calls, most of them are thirteen primitives
 * (type codes FACT_PN_CMP1 to FACT_STORE_MULTIFIELD) whose one argument is a
 * small packed record stored as a bit-map atom: which slot, which field,
 * which pattern, whether to count from the beginning or the end of a
 * multifield slot. The records below are the unpacked forms; the packed
 * bytes are little-endian with the bits counted from bit 0 of byte 0, built
 * with shifts and masks so that their layout does not depend on the
 * compiler (images and generated C carry the same bytes on every host).
 * Slots, fields and patterns are 0-based, except pattern2 of the two join
 * comparisons, which is the 1-based pattern number.
 *
 * This module builds the expressions (the generator functions of the
 * "facts" pattern parser) and installs the primitives; factrete.h evaluates
 * them.
 */

#include <bit>
#include <cstdint>
#include <cstring>

#include "envrnmnt.h"
#include "evaluatn.h"
#include "expressn.h"

struct lhsParseNode;

/* Limits of the packed records' fields. */
#define FACT_CMP_SLOT_LIMIT 127
#define FACT_CMP_PATTERN_LIMIT 255
#define FACT_CMP_FIELD_LIMIT 127
#define FACT_CONSTANT_LIMIT 255

/* FACT_PN_CMP1: two fields of the fact being matched are equal. 4 bytes. */
struct factCompVarsPN1Call
  {
   unsigned pass;
   unsigned fail;
   unsigned field1;
   unsigned field2;
  };

/* FACT_JN_CMP1: a slot of the right-hand fact against a slot of the fact
   of pattern2. 4 bytes. */
struct factCompVarsJN1Call
  {
   unsigned pass;
   unsigned fail;
   unsigned slot1;
   unsigned pattern2;
   unsigned slot2;
  };

/* FACT_JN_CMP2: as FACT_JN_CMP1, each side narrowed to one field of a
   multifield slot. 8 bytes. */
struct factCompVarsJN2Call
  {
   unsigned pass;
   unsigned fail;
   unsigned slot1;
   unsigned fromBeginning1;
   unsigned offset1;
   unsigned pattern2;
   unsigned slot2;
   unsigned fromBeginning2;
   unsigned offset2;
  };

/* FACT_SLOT_LENGTH: the length of a multifield slot. 8 bytes. */
struct factCheckLengthPNCall
  {
   unsigned exactly;
   unsigned minLength;
   unsigned whichSlot;
  };

/* FACT_PN_VAR1: the fact, a whole slot, or one field found through the
   multifield markers. 8 bytes. */
struct factGetVarPN1Call
  {
   unsigned factAddress;
   unsigned allFields;
   unsigned whichField;
   unsigned whichSlot;
  };

/* FACT_PN_VAR2: a slot's value as stored. 2 bytes. */
struct factGetVarPN2Call
  {
   unsigned whichSlot;
  };

/* FACT_PN_VAR3: a field or range of a multifield slot, counted from its
   beginning, its end, or both. 8 bytes. */
struct factGetVarPN3Call
  {
   unsigned fromBeginning;
   unsigned fromEnd;
   unsigned beginOffset;
   unsigned endOffset;
   unsigned whichSlot;
  };

/* FACT_JN_VAR1 to FACT_JN_VAR3: the join-network forms, on the fact of
   whichPattern. 8, 4 and 12 bytes. */
struct factGetVarJN1Call
  {
   unsigned factAddress;
   unsigned allFields;
   unsigned whichPattern;
   unsigned whichSlot;
   unsigned whichField;
  };

struct factGetVarJN2Call
  {
   unsigned whichPattern;
   unsigned whichSlot;
  };

struct factGetVarJN3Call
  {
   unsigned fromBeginning;
   unsigned fromEnd;
   unsigned beginOffset;
   unsigned endOffset;
   unsigned whichPattern;
   unsigned whichSlot;
  };

/* FACT_PN_CONSTANT1: a slot equals (or differs from) the argument. 4
   bytes. */
struct factConstantPN1Call
  {
   unsigned testForEquality;
   unsigned whichSlot;
  };

/* FACT_PN_CONSTANT2: one field of a multifield slot, at an offset from its
   beginning or end, against the argument. 4 bytes. */
struct factConstantPN2Call
  {
   unsigned testForEquality;
   unsigned fromBeginning;
   unsigned offset;
   unsigned whichSlot;
  };

/* Packing into bit-map atoms and unpacking from their contents. */
void *PackFactCompVarsPN1(void *theEnv, const struct factCompVarsPN1Call *hack);
void *PackFactCompVarsJN1(void *theEnv, const struct factCompVarsJN1Call *hack);
void *PackFactCompVarsJN2(void *theEnv, const struct factCompVarsJN2Call *hack);
void *PackFactCheckLengthPN(void *theEnv, const struct factCheckLengthPNCall *hack);
void *PackFactGetVarPN1(void *theEnv, const struct factGetVarPN1Call *hack);
void *PackFactGetVarPN2(void *theEnv, const struct factGetVarPN2Call *hack);
void *PackFactGetVarPN3(void *theEnv, const struct factGetVarPN3Call *hack);
void *PackFactGetVarJN1(void *theEnv, const struct factGetVarJN1Call *hack);
void *PackFactGetVarJN2(void *theEnv, const struct factGetVarJN2Call *hack);
void *PackFactGetVarJN3(void *theEnv, const struct factGetVarJN3Call *hack);
void *PackFactConstantPN1(void *theEnv, const struct factConstantPN1Call *hack);
void *PackFactConstantPN2(void *theEnv, const struct factConstantPN2Call *hack);

/* The network evaluates these for every test and fetch, so they are in
   line: one load of the packed word, then shifts and masks. */
namespace factPacking
  {
   /* size bytes (at most 8) from byte offset, read as a little-endian
      number. */
   inline std::uint64_t LoadLE(const void *theBitMap, unsigned offset, unsigned size)
     {
      const unsigned char *bytes = (const unsigned char *) theBitMap + offset;
      std::uint64_t word = 0;
      if constexpr (std::endian::native == std::endian::little)
        { std::memcpy(&word, bytes, size); }
      else
        { for (unsigned i = 0; i < size; i++) word |= (std::uint64_t) bytes[i] << (8 * i); }
      return word;
     }

   inline unsigned Bits(std::uint64_t word, unsigned offset, unsigned width)
     { return (unsigned) ((word >> offset) & ((1u << width) - 1u)); }

   /* Bytes of a packed record under construction, zero-filled,
      little-endian; the fact and object networks pack their tests and
      fetches through it. */
   struct packedBytes
     {
      /* The largest packed record, in bytes. */
      static constexpr unsigned MAXIMUM_SIZE = 12;

      unsigned char bytes[MAXIMUM_SIZE] = {};
      unsigned size;

      explicit packedBytes(unsigned theSize) : size(theSize) {}

      /* Stores the low width bits of value at bit offset (from bit 0 of
         byte 0). */
      void Put(unsigned offset, unsigned width, unsigned value)
        {
         for (unsigned i = 0; i < width; i++)
           {
            if ((value >> i) & 1u)
              { bytes[(offset + i) / 8] |= (unsigned char) (1u << ((offset + i) % 8)); }
           }
        }

      /* The record as a bit map atom of its size. */
      void *Intern(void *theEnv) const;
     };
  }

inline struct factCompVarsPN1Call UnpackFactCompVarsPN1(const void *theBitMap)
  {
   using namespace factPacking;
   std::uint64_t word = LoadLE(theBitMap, 0, 4);
   return { Bits(word, 0, 1), Bits(word, 1, 1), Bits(word, 2, 7), Bits(word, 9, 7) };
  }

inline struct factCompVarsJN1Call UnpackFactCompVarsJN1(const void *theBitMap)
  {
   using namespace factPacking;
   std::uint64_t word = LoadLE(theBitMap, 0, 4);
   return { Bits(word, 0, 1), Bits(word, 1, 1), Bits(word, 2, 7), Bits(word, 9, 8), Bits(word, 17, 7) };
  }

inline struct factCompVarsJN2Call UnpackFactCompVarsJN2(const void *theBitMap)
  {
   using namespace factPacking;
   std::uint64_t word = LoadLE(theBitMap, 0, 8);
   return { Bits(word, 0, 1), Bits(word, 1, 1), Bits(word, 2, 7), Bits(word, 9, 1), Bits(word, 10, 7),
            Bits(word, 17, 8), Bits(word, 25, 7), Bits(word, 32, 1), Bits(word, 33, 7) };
  }

inline struct factCheckLengthPNCall UnpackFactCheckLengthPN(const void *theBitMap)
  {
   using namespace factPacking;
   std::uint64_t word = LoadLE(theBitMap, 0, 8);
   return { Bits(word, 0, 1), Bits(word, 16, 16), Bits(word, 32, 16) };
  }

inline struct factGetVarPN1Call UnpackFactGetVarPN1(const void *theBitMap)
  {
   using namespace factPacking;
   std::uint64_t word = LoadLE(theBitMap, 0, 8);
   return { Bits(word, 0, 1), Bits(word, 1, 1), Bits(word, 16, 16), Bits(word, 32, 16) };
  }

inline struct factGetVarPN2Call UnpackFactGetVarPN2(const void *theBitMap)
  { return { (unsigned) factPacking::LoadLE(theBitMap, 0, 2) }; }

inline struct factGetVarPN3Call UnpackFactGetVarPN3(const void *theBitMap)
  {
   using namespace factPacking;
   std::uint64_t word = LoadLE(theBitMap, 0, 8);
   return { Bits(word, 0, 1), Bits(word, 1, 1), Bits(word, 16, 16), Bits(word, 32, 16), Bits(word, 48, 16) };
  }

inline struct factGetVarJN1Call UnpackFactGetVarJN1(const void *theBitMap)
  {
   using namespace factPacking;
   std::uint64_t word = LoadLE(theBitMap, 0, 8);
   return { Bits(word, 0, 1), Bits(word, 1, 1), Bits(word, 16, 16), Bits(word, 32, 16), Bits(word, 48, 16) };
  }

inline struct factGetVarJN2Call UnpackFactGetVarJN2(const void *theBitMap)
  {
   using namespace factPacking;
   std::uint64_t word = LoadLE(theBitMap, 0, 4);
   return { Bits(word, 0, 16), Bits(word, 16, 16) };
  }

inline struct factGetVarJN3Call UnpackFactGetVarJN3(const void *theBitMap)
  {
   using namespace factPacking;
   std::uint64_t word = LoadLE(theBitMap, 0, 8);
   return { Bits(word, 0, 1), Bits(word, 1, 1), Bits(word, 16, 16), Bits(word, 32, 16), Bits(word, 48, 16),
            (unsigned) LoadLE(theBitMap, 8, 2) };
  }

inline struct factConstantPN1Call UnpackFactConstantPN1(const void *theBitMap)
  {
   using namespace factPacking;
   std::uint64_t word = LoadLE(theBitMap, 0, 4);
   return { Bits(word, 0, 1), Bits(word, 1, 8) };
  }

inline struct factConstantPN2Call UnpackFactConstantPN2(const void *theBitMap)
  {
   using namespace factPacking;
   std::uint64_t word = LoadLE(theBitMap, 0, 4);
   return { Bits(word, 0, 1), Bits(word, 1, 1), Bits(word, 2, 8), Bits(word, 10, 8) };
  }

/* The thirteen primitives' entity records, in the order JN_VAR1, JN_VAR2,
   JN_VAR3, PN_VAR1, PN_VAR2, PN_VAR3, JN_CMP1, JN_CMP2, PN_CMP1,
   STORE_MULTIFIELD, SLOT_LENGTH, PN_CONSTANT1, PN_CONSTANT2. */
struct factNetworkData
  {
   struct entityRecord FactJNGV1Info;
   struct entityRecord FactJNGV2Info;
   struct entityRecord FactJNGV3Info;
   struct entityRecord FactPNGV1Info;
   struct entityRecord FactPNGV2Info;
   struct entityRecord FactPNGV3Info;
   struct entityRecord FactJNCV1Info;
   struct entityRecord FactJNCV2Info;
   struct entityRecord FactPNCV1Info;
   struct entityRecord FactStoreMFInfo;
   struct entityRecord FactSlotLengthInfo;
   struct entityRecord FactPNConstant1Info;
   struct entityRecord FactPNConstant2Info;
  };

inline struct factNetworkData *FactNetworkData(void *theEnv)
  { return (struct factNetworkData *) GetEnvironmentData(theEnv, FACTNETWORK_DATA); }

void InitializeFactReteFunctions(void *theEnv);

/* Generator functions of the "facts" pattern parser. */
struct expr *FactGenPNConstant(void *theEnv, struct lhsParseNode *theField);
struct expr *FactGenGetfield(void *theEnv, struct lhsParseNode *theNode);
int FactReplaceGetfield(void *theEnv, struct expr *theItem, struct lhsParseNode *theNode);
struct expr *FactPNVariableComparison(void *theEnv, struct lhsParseNode *selfNode,
                                      struct lhsParseNode *referringNode);
struct expr *FactGenGetvar(void *theEnv, struct lhsParseNode *theNode);
int FactReplaceGetvar(void *theEnv, struct expr *theItem, struct lhsParseNode *theNode, int side);
struct expr *FactJNVariableComparison(void *theEnv, struct lhsParseNode *selfNode,
                                      struct lhsParseNode *referringNode);
/* The length tests that pattern placement puts on multifield slots. */
struct expr *FactGenCheckLength(void *theEnv, struct lhsParseNode *theNode);
struct expr *FactGenCheckZeroLength(void *theEnv, unsigned slotNumber);

#endif
