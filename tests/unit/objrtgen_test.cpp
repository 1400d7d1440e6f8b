/*
 * The packed records of the object network primitives: their bytes are
 * what binary images and generated C carry, so each field must sit at the
 * bit it is defined at, whatever the host.
 */

#include <string>
#include <vector>

#include "fixture.h"
#include "objrtgen.h"

namespace
  {
   // Copies the whole record, unused bytes included, so a comparison also checks its size. The
   // cast comes before the widening: where char is signed, byte 255 would otherwise turn into
   // 4294967295.
   std::vector<unsigned> Bytes(void *atom)
     {
      struct bitMapHashNode *node = (struct bitMapHashNode *) atom;
      std::vector<unsigned> bytes;
      for (unsigned i = 0; i < node->size; i++) bytes.push_back((unsigned char) node->contents[i]);
      return bytes;
     }
  }

class ObjectRecordTest : public EnvironmentTest
  {
  };

TEST_F(ObjectRecordTest, FieldsSitAtTheirBits)
  {
   // Wide fields go low byte first: 0x0102 gives 2, 1. The two flags share a byte, 1 + 2 = 3.
   struct ObjectMatchVar1 var1 = { 0x0102, 3, 0x0405, 1, 1 };
   EXPECT_EQ(Bytes(PackObjectMatchVar1(theEnv, &var1)), (std::vector<unsigned> { 2, 1, 3, 0, 5, 4, 3, 0 }));

   // Each offset sits above a one-bit flag: 1 + (5 << 1) = 11 and 1 + (127 << 1) = 255.
   struct ObjectMatchVar2 var2 = { 7, 2, 1, 5, 1, 127 };
   EXPECT_EQ(Bytes(PackObjectMatchVar2(theEnv, &var2)), (std::vector<unsigned> { 7, 0, 2, 0, 11, 255, 0, 0 }));

   // 32767 fills bits 0 to 14 and the flag is bit 15, so both bytes are 255.
   struct ObjectMatchLength length = { 32767, 1 };
   EXPECT_EQ(Bytes(PackObjectMatchLength(theEnv, &length)), (std::vector<unsigned> { 255, 255, 0, 0 }));

   // The 3 takes seven bits with a flag above it, 3 + 128 = 131; the flags 0, 1, 1 open the next
   // byte, 2 + 4 = 6.
   struct ObjectCmpPNConstant constant = { 3, 1, 0, 1, 1 };
   EXPECT_EQ(Bytes(PackObjectCmpPNConstant(theEnv, &constant)), (std::vector<unsigned> { 131, 6, 0, 0 }));

   // Here fields cross bytes: the 5 takes bits 2 to 8 (2 + 20 = 22), the 2 takes bits 10 to 16
   // above a flag (2 + 8 = 10), and the last flag is bit 17.
   struct ObjectCmpPNSingleSlotVars3 pn3 = { 2, 3, 0, 1, 5, 1, 2, 1 };
   EXPECT_EQ(Bytes(PackObjectCmpPNSingleSlotVars3(theEnv, &pn3)),
             (std::vector<unsigned> { 2, 0, 3, 0, 22, 10, 2, 0 }));

   /* In the join record of an item against a field, fail comes after the
      offset. */
   struct ObjectCmpJoinSingleSlotVars2 jn2 = { 4, 5, 1, 2, 0, 1, 127, 1 };
   // The offset takes bits 2 to 8 and fail is bit 9: 2 + 252 = 254, then 1 + 2 = 3.
   EXPECT_EQ(Bytes(PackObjectCmpJoinSingleSlotVars2(theEnv, &jn2)),
             (std::vector<unsigned> { 4, 0, 5, 0, 1, 0, 2, 0, 254, 3, 0, 0 }));
  }

TEST_F(ObjectRecordTest, EveryRecordUnpacksAsItWasPacked)
  {
   struct ObjectMatchVar2 var2 = { 300, 9, 1, 127, 0, 64 };
   struct ObjectMatchVar2 var2Back = UnpackObjectMatchVar2(ValueToBitMap(PackObjectMatchVar2(theEnv, &var2)));
   EXPECT_EQ(var2Back.whichSlot, 300u);
   EXPECT_EQ(var2Back.whichPattern, 9u);
   EXPECT_EQ(var2Back.beginningOffset, 127u);
   EXPECT_EQ(var2Back.fromEnd, 0u);
   EXPECT_EQ(var2Back.endOffset, 64u);

   // Neighbouring fields hold different values, so exchanging two of them would show.
   struct ObjectCmpJoinSingleSlotVars3 jn3 = { 1000, 2000, 126, 127, 0, 1, 99, 1, 127, 0 };
   struct ObjectCmpJoinSingleSlotVars3 back =
     UnpackObjectCmpJoinSingleSlotVars3(ValueToBitMap(PackObjectCmpJoinSingleSlotVars3(theEnv, &jn3)));
   EXPECT_EQ(back.firstSlot, 1000u);
   EXPECT_EQ(back.secondSlot, 2000u);
   EXPECT_EQ(back.firstPattern, 126u);
   EXPECT_EQ(back.secondPattern, 127u);
   EXPECT_EQ(back.pass, 0u);
   EXPECT_EQ(back.fail, 1u);
   EXPECT_EQ(back.firstOffset, 99u);
   EXPECT_EQ(back.firstFromBeginning, 1u);
   EXPECT_EQ(back.secondOffset, 127u);
   EXPECT_EQ(back.secondFromBeginning, 0u);

   struct ObjectCmpJoinSingleSlotVars2 jn2 = { 3, 4, 5, 6, 1, 0, 77, 0 };
   struct ObjectCmpJoinSingleSlotVars2 back2 =
     UnpackObjectCmpJoinSingleSlotVars2(ValueToBitMap(PackObjectCmpJoinSingleSlotVars2(theEnv, &jn2)));
   EXPECT_EQ(back2.pass, 1u);
   EXPECT_EQ(back2.fromBeginning, 0u);
   EXPECT_EQ(back2.offset, 77u);
   EXPECT_EQ(back2.fail, 0u);
  }
