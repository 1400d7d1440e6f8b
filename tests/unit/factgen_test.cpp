/*
 * Checks the packed argument records of the fact network's primitives, and the table entries that
 * describe those primitives. Records are first compared byte by byte with a fixed layout, then
 * packed and unpacked to see that field values survive. Both paths start from a plain struct whose
 * initialisers follow its field order. The last test reads the primitive table that the
 * environment has set up.
 */
#include "fixture.h"

#include <string>
#include <vector>

#include "factgen.h"

namespace
  {
   // Copies out the whole stored record by its own size, so padding bytes and the total length are
   // compared as well.
   std::vector<unsigned> Bytes(void *theBitMap)
     {
      struct bitMapHashNode *node = (struct bitMapHashNode *) theBitMap;
      std::vector<unsigned> bytes;
      // Without the cast, a byte such as 0xFE would be sign-extended where char is signed and
      // would not equal 0xFE.
      for (unsigned i = 0; i < node->size; i++) bytes.push_back((unsigned char) node->contents[i]);
      return bytes;
     }
  }

using FactGenTest = EnvironmentTest;

TEST_F(FactGenTest, PackedRecordsHaveTheirLittleEndianLayout)
  {
   // Fields are packed from the lowest bit up and cross byte borders. The leading 1, 0, 3 give 1 +
   // (3 << 2) = 0x0D; the next 1 and 2, at bits 9 and 10, give 0x0A; 5 at bit 17 gives another
   // 0x0A; 127 at bit 25 gives 0xFE; and the final 1 at bit 33 gives 0x02. Three zero bytes fill
   // the record to eight.
   struct factCompVarsJN2Call jn2 = { 1, 0, 3, 1, 2, 5, 127, 0, 1 };
   EXPECT_EQ(Bytes(PackFactCompVarsJN2(theEnv, &jn2)),
             (std::vector<unsigned> { 0x0D, 0x0A, 0x0A, 0xFE, 0x02, 0, 0, 0 }));

   // 0x0102 has two different bytes, so the expected 0x02, 0x01 shows that the low byte comes
   // first.
   struct factCheckLengthPNCall length = { 1, 0x0102, 3 };
   EXPECT_EQ(Bytes(PackFactCheckLengthPN(theEnv, &length)),
             (std::vector<unsigned> { 1, 0, 0x02, 0x01, 0x03, 0, 0, 0 }));

   // The two flags share the first 16-bit unit, 1 + 2 = 3, and the other four values take one unit
   // each.
   struct factGetVarJN3Call jn3 = { 1, 1, 2, 3, 4, 5 };
   EXPECT_EQ(Bytes(PackFactGetVarJN3(theEnv, &jn3)),
             (std::vector<unsigned> { 3, 0, 2, 0, 3, 0, 4, 0, 5, 0, 0, 0 }));

   // The sum 1 + (200 << 2) + (7 << 10) is 0x1F21, stored as 0x21, 0x1F.
   struct factConstantPN2Call constant2 = { 1, 0, 200, 7 };
   EXPECT_EQ(Bytes(PackFactConstantPN2(theEnv, &constant2)), (std::vector<unsigned> { 0x21, 0x1F, 0, 0 }));

   struct factGetVarPN2Call pn2 = { 0x0304 };
   EXPECT_EQ(Bytes(PackFactGetVarPN2(theEnv, &pn2)), (std::vector<unsigned> { 4, 3 }));
  }

TEST_F(FactGenTest, UnpackingGivesBackWhatWasPacked)
  {
   // 127 sets seven bits and 64 only the seventh, so a field cut to six bits would come back as 63
   // or 0.
   struct factCompVarsPN1Call pn1 = { 0, 1, 127, 64 };
   auto pn1Back = UnpackFactCompVarsPN1(ValueToBitMap(PackFactCompVarsPN1(theEnv, &pn1)));
   EXPECT_EQ(pn1Back.fail, 1u);
   EXPECT_EQ(pn1Back.field1, 127u);
   EXPECT_EQ(pn1Back.field2, 64u);

   struct factCompVarsJN1Call jn1 = { 1, 0, 9, 255, 100 };
   auto jn1Back = UnpackFactCompVarsJN1(ValueToBitMap(PackFactCompVarsJN1(theEnv, &jn1)));
   EXPECT_EQ(jn1Back.pattern2, 255u);
   EXPECT_EQ(jn1Back.slot2, 100u);

   // 65535 needs all sixteen bits, and the slot after it must still read 12.
   struct factGetVarPN1Call var1 = { 0, 1, 65535, 12 };
   auto var1Back = UnpackFactGetVarPN1(ValueToBitMap(PackFactGetVarPN1(theEnv, &var1)));
   EXPECT_EQ(var1Back.allFields, 1u);
   EXPECT_EQ(var1Back.whichField, 65535u);
   EXPECT_EQ(var1Back.whichSlot, 12u);

   struct factGetVarJN1Call jvar1 = { 1, 0, 7, 8, 9 };
   auto jvar1Back = UnpackFactGetVarJN1(ValueToBitMap(PackFactGetVarJN1(theEnv, &jvar1)));
   EXPECT_EQ(jvar1Back.factAddress, 1u);
   EXPECT_EQ(jvar1Back.whichPattern, 7u);
   EXPECT_EQ(jvar1Back.whichField, 9u);

   struct factConstantPN1Call constant1 = { 0, 255 };
   auto constant1Back = UnpackFactConstantPN1(ValueToBitMap(PackFactConstantPN1(theEnv, &constant1)));
   EXPECT_EQ(constant1Back.testForEquality, 0u);
   EXPECT_EQ(constant1Back.whichSlot, 255u);

   // The offsets and the slot all differ, so fields exchanged between packing and unpacking would
   // show.
   struct factGetVarPN3Call var3 = { 0, 1, 5, 6, 7 };
   auto var3Back = UnpackFactGetVarPN3(ValueToBitMap(PackFactGetVarPN3(theEnv, &var3)));
   EXPECT_EQ(var3Back.fromEnd, 1u);
   EXPECT_EQ(var3Back.endOffset, 6u);
   EXPECT_EQ(var3Back.whichSlot, 7u);

   // 300 does not fit in a byte; cut to eight bits it would come back as 44.
   struct factGetVarJN2Call jvar2 = { 300, 2 };
   auto jvar2Back = UnpackFactGetVarJN2(ValueToBitMap(PackFactGetVarJN2(theEnv, &jvar2)));
   EXPECT_EQ(jvar2Back.whichPattern, 300u);
   EXPECT_EQ(jvar2Back.whichSlot, 2u);

   /* Equal records are one atom, so equal tests are one hashed
      expression. */
   EXPECT_EQ(PackFactConstantPN1(theEnv, &constant1), PackFactConstantPN1(theEnv, &constant1));
  }

TEST_F(FactGenTest, ThePrimitivesAreInstalledWithTheirRecords)
  {
   // Comparisons and constant tests add 1 to a rule's complexity, while fetches, the length test
   // and the multifield store add nothing. The store is the one entry expected to have no short
   // print function.
   struct { int type; const char *name; unsigned addsToComplexity; bool printable; } primitives[] =
     {
      { FACT_JN_VAR1, "FACT_JN_VAR1", 0, true }, { FACT_JN_VAR2, "FACT_JN_VAR2", 0, true },
      { FACT_JN_VAR3, "FACT_JN_VAR3", 0, true }, { FACT_PN_VAR1, "FACT_PN_VAR1", 0, true },
      { FACT_PN_VAR2, "FACT_PN_VAR2", 0, true }, { FACT_PN_VAR3, "FACT_PN_VAR3", 0, true },
      { FACT_JN_CMP1, "FACT_JN_CMP1", 1, true }, { FACT_JN_CMP2, "FACT_JN_CMP2", 1, true },
      { FACT_PN_CMP1, "FACT_PN_CMP1", 1, true }, { FACT_STORE_MULTIFIELD, "FACT_STORE_MULTIFIELD", 0, false },
      { FACT_SLOT_LENGTH, "FACT_SLOT_LENGTH", 0, true }, { FACT_PN_CONSTANT1, "FACT_PN_CONSTANT1", 1, true },
      { FACT_PN_CONSTANT2, "FACT_PN_CONSTANT2", 1, true },
     };
   for (const auto &primitive : primitives)
     {
      struct entityRecord *theRecord = EvaluationData(theEnv)->PrimitiveTable[primitive.type];
      // Stops the test before a missing entry is dereferenced below.
      ASSERT_NE(theRecord, nullptr) << primitive.name;
      EXPECT_STREQ(theRecord->name, primitive.name);
      EXPECT_EQ(theRecord->bitMap, 1u) << primitive.name;
      EXPECT_EQ(theRecord->copyToEvaluate, 0u) << primitive.name;
      EXPECT_EQ(theRecord->addsToRuleComplexity, primitive.addsToComplexity) << primitive.name;
      EXPECT_EQ(theRecord->shortPrintFunction != nullptr, primitive.printable) << primitive.name;
      EXPECT_NE(theRecord->evaluateFunction, nullptr) << primitive.name;
     }
   // A FACT_ADDRESS value points to a fact and not to a packed record, so it stays out of the loop
   // and only its name is compared.
   EXPECT_STREQ(EvaluationData(theEnv)->PrimitiveTable[FACT_ADDRESS]->name, "FACT_ADDRESS");
  }
