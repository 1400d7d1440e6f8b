/*
 * Exercises the tables that hold one shared node per symbol, float, integer and bit map, from the
 * hash functions up to collection, numbering and table replacement. Most fixture tests make atoms
 * in theEnv, change their counts or the evaluation depth, run PeriodicCleanup and look the values
 * up again; the same pointer means the node survived, null that it was freed. An atom with a count
 * of zero waits on an ephemeral list, and a plain collection frees it once evaluation is at a
 * smaller depth than the one it was made at. Tests that provoke system errors create an
 * ExitRecorder first, so that the process goes on and the exit codes can be read.
 */
#include <climits>
#include <cstring>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "fixture.h"
#include "seams.h"

namespace
  {
   // Adds to the environment fixture the two things these tests steer: reference counts and the
   // evaluation depth. The depth is written straight into the environment, which stands in for
   // nested evaluation without running any.
   class AtomTest : public EnvironmentTest
     {
      protected:
         // The depth goes back to 0 before the base class tears the environment down, because
         // tests raise it and a failed ASSERT can leave a test at any point.
         void TearDown() override
           {
            EvaluationData(theEnv)->EvaluationDepth = 0;
            EnvironmentTest::TearDown();
           }

         // The node comes back without a reference, so the pointer holds only until a collection
         // frees the atom. Tests that keep it longer must raise the count first.
         SYMBOL_HN *Symbol(const char *text) { return (SYMBOL_HN *) EnvAddSymbol(theEnv, text); }

         /* A symbol that is referenced and no longer on its ephemeral list. */
         SYMBOL_HN *KeptSymbol(const char *text)
           {
            // The count has to rise before the collection: with TRUE as second argument,
            // unreferenced atoms go whatever their depth, so the other order would return a
            // dangling pointer. The same collection also frees other unreferenced atoms made
            // earlier in the test.
            SYMBOL_HN *node = Symbol(text);
            IncrementSymbolCount(node);
            PeriodicCleanup(theEnv, TRUE, FALSE);
            return node;
           }

         void SetDepth(int depth) { EvaluationData(theEnv)->EvaluationDepth = depth; }
     };
  }

// Fixed results pin the hash functions down. For "abc" the running value is 97, then 97 * 127 + 98
// = 12417, then 12417 * 127 + 99 = 1577058, and its remainder by the table size is 51642. Other
// tests rely on these bucket numbers.
TEST(AtomHashing, Vectors)
  {
   // Six bytes are one group of four and two left over, and the two left over are above 127, so
   // the vector covers the tail of the map as well as its whole groups.
   const unsigned char sixBytes[] = { 1, 2, 3, 4, 0xFF, 0x80 };
   struct hashCase
     {
      const char *what;
      unsigned long actual;
      unsigned long expected;
     };
   // The byte 0xE9 counts as -23, which wraps to 4294967273 in 32 bits and leaves 273 modulo 1000.
   // Integers hash by magnitude, so 5 and -5 agree; the smallest 32-bit integer is listed because
   // its magnitude, 2147483648, does not fit a signed 32-bit value.
   const hashCase cases[] =
     {
      { "symbol abc", HashSymbol("abc", SYMBOL_HASH_SIZE), 51642 },
      { "empty symbol", HashSymbol("", SYMBOL_HASH_SIZE), 0 },
      { "signed bytes", HashSymbol("\xE9", 1000), 273 },
      { "float 1.0", HashFloat(1.0, FLOAT_HASH_SIZE), 6286 },
      { "float -2.5", HashFloat(-2.5, FLOAT_HASH_SIZE), 444 },
      { "integer 5", HashInteger(5, INTEGER_HASH_SIZE), 5 },
      { "integer -5", HashInteger(-5, INTEGER_HASH_SIZE), 5 },
      { "smallest integer", HashInteger(INT32_MIN, INTEGER_HASH_SIZE), 32 },
      { "six-byte bit map", HashBitMap((const char *) sixBytes, BITMAP_HASH_SIZE, 6), 409 },
     };
   for (const hashCase &c : cases) EXPECT_EQ(c.actual, c.expected) << c.what;
  }

/* The text hash taken several bytes at a step is the one of a step a byte,
   for every length up to past a few groups and for bytes above 127. */
TEST(AtomHashing, TextHashOfEveryLengthIsTheOneOfAStepAByte)
  {
   std::string text;
   for (int length = 0; length <= 40; length++)
     {
      // The reference value wraps modulo 2^32 after each step, and the cast through signed char
      // extends the sign of bytes above 127 whether or not plain char is signed.
      std::uint32_t h = 0;
      for (char c : text) h = (h * 127u) + (std::uint32_t) (int) (signed char) c;
      EXPECT_EQ(HashSymbol(text.c_str(), SYMBOL_HASH_SIZE), h % SYMBOL_HASH_SIZE) << length;
      // The modulus 4294967291 is 2^32 - 5, so nearly the whole 32-bit value shows in the result.
      // A difference that the smaller table size happens to hide would be seen here.
      EXPECT_EQ(HashSymbol(text.c_str(), 4294967291UL), h % 4294967291UL) << length;
      // The text grows by one byte after the checks, so lengths 0 to 40 are covered. Each third
      // byte starts from 0xE9 and stays above 127, and no byte is 0, which would cut the text
      // short for HashSymbol.
      text += (char) ((length % 3 == 0) ? 0xE9 - length : 'a' + length);
     }
  }

TEST(AtomText, SearchAndCommonPrefix)
  {
   // An empty pattern is not found, unlike with strstr, which would return the text itself.
   // "reset" and "restore" agree in "res" and part at the fourth character, hence 3.
   const char *text = "abcdef";
   EXPECT_EQ(StringWithinString(text, "cd"), text + 2);
   EXPECT_EQ(StringWithinString(text, "x"), nullptr);
   EXPECT_EQ(StringWithinString(text, ""), nullptr);

   EXPECT_EQ(CommonPrefixLength("reset", "restore"), 3u);
   EXPECT_EQ(CommonPrefixLength("abc", "abc"), 3u);
   EXPECT_EQ(CommonPrefixLength("", "abc"), 0u);

   char bits[4] = { 1, 2, 3, 4 };
   ClearBitString(bits, 4);
   for (char b : bits) EXPECT_EQ(b, 0);
  }

TEST_F(AtomTest, OneNodePerValue)
  {
   // Adding a value that is already present returns the existing node and leaves its count alone;
   // taking a reference is a separate step for the caller.
   SYMBOL_HN *abc = Symbol("abc");
   long count = abc->count;
   EXPECT_EQ(Symbol("abc"), abc);
   EXPECT_EQ(abc->count, count);
   EXPECT_STREQ(ValueToString(abc), "abc");
   EXPECT_EQ(FindSymbolHN(theEnv, "abc"), abc);
   EXPECT_EQ(FindSymbolHN(theEnv, "qx-never-made"), nullptr);

   EXPECT_EQ(EnvAddDouble(theEnv, 1.0), EnvAddDouble(theEnv, 1.0));
   EXPECT_EQ(ValueToDouble(EnvAddDouble(theEnv, 2.5)), 2.5);

   // 5 and -5 share a bucket because the hash uses the magnitude, so the lookup must compare the
   // contents and not stop at the first node of the chain.
   INTEGER_HN *minusFive = (INTEGER_HN *) EnvAddLong(theEnv, -5);
   INTEGER_HN *five = (INTEGER_HN *) EnvAddLong(theEnv, 5);
   EXPECT_NE(minusFive, five);
   EXPECT_EQ(minusFive->bucket, five->bucket);
   EXPECT_EQ(FindLongHN(theEnv, 5), five);
   EXPECT_EQ(FindLongHN(theEnv, -5), minusFive);

   // The 0 in the middle shows that bit maps are compared by length and bytes, not as C strings.
   // The first two bytes alone make a different node, since the size is part of the identity.
   const char bytes[] = { 7, 0, 9 };
   BITMAP_HN *bitMap = (BITMAP_HN *) AddBitMap(theEnv, bytes, 3);
   EXPECT_EQ(AddBitMap(theEnv, bytes, 3), bitMap);
   EXPECT_NE(AddBitMap(theEnv, bytes, 2), bitMap);
   EXPECT_EQ(bitMap->size, 3);
   EXPECT_EQ(std::memcmp(ValueToBitMap(bitMap), bytes, 3), 0);
  }

TEST_F(AtomTest, NewAtomsGoAtTheEndOfTheirChain)
  {
   /* Both texts fall into symbol bucket 41051. */
   ASSERT_EQ(HashSymbol("qxaapj", SYMBOL_HASH_SIZE), 41051UL);
   ASSERT_EQ(HashSymbol("qxaiaa", SYMBOL_HASH_SIZE), 41051UL);
   // Neither text may exist beforehand: an old node would keep its place in the chain, and the
   // order checked below would say nothing about insertion.
   ASSERT_EQ(FindSymbolHN(theEnv, "qxaapj"), nullptr);
   ASSERT_EQ(FindSymbolHN(theEnv, "qxaiaa"), nullptr);

   SYMBOL_HN *first = Symbol("qxaapj");
   SYMBOL_HN *second = Symbol("qxaiaa");
   EXPECT_EQ(first->bucket, 41051u);
   EXPECT_EQ(first->next, second);
   EXPECT_EQ(second->next, nullptr);

   // Walks from the head of the bucket to its last node, so that the result also holds if other
   // symbols were already in the chain.
   SYMBOL_HN *node = SymbolData(theEnv)->SymbolTable[41051];
   while (node->next != nullptr) node = node->next;
   EXPECT_EQ(node, second);
  }

TEST_F(AtomTest, UnreferencedAtomsLiveUntilACollectionAtASmallerDepth)
  {
   // One atom is made at depth 4 and one at depth 3. A collection at depth 3 frees only the deeper
   // one, because an atom made at the current depth may still be in use by the evaluation running
   // there.
   SetDepth(4);
   Symbol("qx-deeper");
   SetDepth(3);
   // Both totals are read after the first atom was made, so the differences belong to the second
   // alone. The bytes charged use AVERAGE_STRING_SIZE and not the real length of the text.
   unsigned long count = UtilityData(theEnv)->EphemeralCount;
   unsigned long bytes = UtilityData(theEnv)->EphemeralBytes;
   SYMBOL_HN *own = Symbol("qx-own-depth");
   EXPECT_EQ(own->depth, 3);
   EXPECT_TRUE(own->markedEphemeral);
   EXPECT_EQ(UtilityData(theEnv)->EphemeralCount, count + 1);
   EXPECT_EQ(UtilityData(theEnv)->EphemeralBytes,
             bytes + sizeof(struct symbolHashNode) + sizeof(struct ephemeron) + AVERAGE_STRING_SIZE);

   /* A threshold of 0 makes the heuristic collection run. */
   UtilityData(theEnv)->CountThreshold = 0;
   PeriodicCleanup(theEnv, FALSE, TRUE);
   EXPECT_EQ(FindSymbolHN(theEnv, "qx-deeper"), nullptr);
   EXPECT_EQ(FindSymbolHN(theEnv, "qx-own-depth"), own);

   // The plain collection keeps the same depth rule as the heuristic one; the third argument only
   // decides whether the thresholds are consulted.
   PeriodicCleanup(theEnv, FALSE, FALSE);
   EXPECT_EQ(FindSymbolHN(theEnv, "qx-own-depth"), own);

   // An atom of depth 3 goes as soon as a collection runs at depth 2.
   Symbol("qx-other");
   SetDepth(2);
   PeriodicCleanup(theEnv, FALSE, FALSE);
   EXPECT_EQ(FindSymbolHN(theEnv, "qx-other"), nullptr);

   SetDepth(3);
   PeriodicCleanup(theEnv, TRUE, FALSE);
   EXPECT_EQ(FindSymbolHN(theEnv, "qx-own-depth"), nullptr);
  }

/* Atoms that a collection left at its depth are not freed by a later one
   at that depth, which frees what was made deeper since; one taken up again
   among them leaves the list once evaluation returns below them, and the
   others go then. */
TEST_F(AtomTest, AtomsLeftAtADepthWaitUntilEvaluationReturnsBelowThem)
  {
   // Both atoms are made at depth 2 and outlive a collection there, which puts them among those
   // that wait for a smaller depth.
   SetDepth(2);
   SYMBOL_HN *left = Symbol("qx-left");
   SYMBOL_HN *kept = Symbol("qx-kept");
   PeriodicCleanup(theEnv, FALSE, FALSE);
   EXPECT_EQ(FindSymbolHN(theEnv, "qx-left"), left);

   SetDepth(3);
   Symbol("qx-made-deeper");
   SetDepth(2);
   // The count becomes 1 while the node is still waiting with the others. The collection at depth
   // 2 frees only the atom made at depth 3; the two of depth 2 stay, one for its depth and one for
   // its count as well.
   IncrementSymbolCount(kept);
   PeriodicCleanup(theEnv, FALSE, FALSE);
   EXPECT_EQ(FindSymbolHN(theEnv, "qx-made-deeper"), nullptr);
   EXPECT_EQ(FindSymbolHN(theEnv, "qx-left"), left);
   EXPECT_EQ(FindSymbolHN(theEnv, "qx-kept"), kept);

   // At depth 1 the waiting atoms are looked at again: the one with count 0 is freed, and the one
   // with count 1 is taken off the list, which clears markedEphemeral.
   SetDepth(1);
   PeriodicCleanup(theEnv, FALSE, FALSE);
   EXPECT_EQ(FindSymbolHN(theEnv, "qx-left"), nullptr);
   EXPECT_EQ(FindSymbolHN(theEnv, "qx-kept"), kept);
   EXPECT_FALSE(kept->markedEphemeral);

   // The count falls to zero at depth 1, yet a collection at depth 1 frees the atom. What matters
   // is the depth it was made at, 2, not the depth at which its last reference went.
   DecrementSymbolCount(theEnv, kept);
   EXPECT_TRUE(kept->markedEphemeral);
   PeriodicCleanup(theEnv, FALSE, FALSE);
   EXPECT_EQ(FindSymbolHN(theEnv, "qx-kept"), nullptr);
  }

TEST_F(AtomTest, AtomTakenUpAgainLeavesTheListAndStays)
  {
   SYMBOL_HN *node = KeptSymbol("qx-reinstalled");
   EXPECT_FALSE(node->markedEphemeral);

   DecrementSymbolCount(theEnv, node);
   EXPECT_TRUE(node->markedEphemeral);
   // The reference returns before any collection has run, so the node is on the list with a count
   // of 1. The collection must drop the list entry and keep the node, and the last part shows that
   // the node can go through the list a second time.
   IncrementSymbolCount(node);
   PeriodicCleanup(theEnv, TRUE, FALSE);
   EXPECT_EQ(FindSymbolHN(theEnv, "qx-reinstalled"), node);
   EXPECT_FALSE(node->markedEphemeral);
   EXPECT_EQ(node->count, 1);

   DecrementSymbolCount(theEnv, node);
   PeriodicCleanup(theEnv, TRUE, FALSE);
   EXPECT_EQ(FindSymbolHN(theEnv, "qx-reinstalled"), nullptr);
  }

TEST_F(AtomTest, SpecialAtomsSurviveEveryCollection)
  {
   UtilityData(theEnv)->CountThreshold = 0;
   PeriodicCleanup(theEnv, FALSE, TRUE);
   PeriodicCleanup(theEnv, TRUE, FALSE);

   struct symbolData *data = SymbolData(theEnv);
   EXPECT_EQ(FindSymbolHN(theEnv, "TRUE"), data->TrueSymbol);
   EXPECT_EQ(FindSymbolHN(theEnv, "FALSE"), data->FalseSymbol);
   EXPECT_EQ(FindSymbolHN(theEnv, "+oo"), data->PositiveInfinity);
   EXPECT_EQ(FindSymbolHN(theEnv, "-oo"), data->NegativeInfinity);
   EXPECT_EQ(FindLongHN(theEnv, 0), data->IntegerZero);
   // Without these two checks the comparisons above could pass with null on both sides, if the
   // atoms were gone and the stored pointers were null too.
   EXPECT_NE(data->TrueSymbol, nullptr);
   EXPECT_NE(data->IntegerZero, nullptr);
   EXPECT_EQ(EnvTrueSymbol(theEnv), data->TrueSymbol);

   // Only the stored pointers are cleared; the nodes stay in their tables, where
   // RefreshSpecialSymbols finds them again by value.
   data->TrueSymbol = nullptr;
   data->IntegerZero = nullptr;
   RefreshSpecialSymbols(theEnv);
   EXPECT_EQ(data->TrueSymbol, FindSymbolHN(theEnv, "TRUE"));
   EXPECT_EQ(data->IntegerZero, FindLongHN(theEnv, 0));
  }

TEST_F(AtomTest, CountUnderflowIsASystemErrorThatEndsTheProcess)
  {
   SYMBOL_HN *symbol = Symbol("qx-underflow");
   FLOAT_HN *number = (FLOAT_HN *) EnvAddDouble(theEnv, 12345.5);
   INTEGER_HN *integer = (INTEGER_HN *) EnvAddLong(theEnv, 12345);
   const char bytes[] = { 1, 2 };
   BITMAP_HN *bitMap = (BITMAP_HN *) AddBitMap(theEnv, bytes, 2);

   // The cases reach the count through a pointer, so one loop can set and check it for four kinds
   // of atom. The lambdas refer to the locals above and must not outlive the test.
   struct underflowCase
     {
      const char *id;
      long *count;
      long startCount;
      std::function<void()> decrement;
     };
   // Symbols and bit maps report a count of zero and a count already negative under different
   // codes, such as SYMBOL4 for 0 and SYMBOL3 for -1.
   const underflowCase cases[] =
     {
      { "SYMBOL4", &symbol->count, 0, [&] { DecrementSymbolCount(theEnv, symbol); } },
      { "SYMBOL3", &symbol->count, -1, [&] { DecrementSymbolCount(theEnv, symbol); } },
      { "SYMBOL5", &number->count, 0, [&] { DecrementFloatCount(theEnv, number); } },
      { "SYMBOL6", &integer->count, 0, [&] { DecrementIntegerCount(theEnv, integer); } },
      { "SYMBOL8", &bitMap->count, 0, [&] { DecrementBitMapCount(theEnv, bitMap); } },
      { "SYMBOL7", &bitMap->count, -1, [&] { DecrementBitMapCount(theEnv, bitMap); } },
     };

   for (const underflowCase &c : cases)
     {
      SCOPED_TRACE(c.id);
      *c.count = c.startCount;
      // A new recorder for each case keeps its exit codes apart from those of the case before.
      // Since the recorded exit returns, the count can be checked too: the refused decrement must
      // leave it as it was.
      ExitRecorder exits;
      c.decrement();
      EXPECT_EQ(ExitRecorder::Codes(), std::vector<int> { 1 });
      EXPECT_EQ(capture->Take(), SystemErrorBanner(c.id));
      EXPECT_EQ(*c.count, c.startCount);
      *c.count = 0;
     }
  }

TEST_F(AtomTest, MissingTextOrBytesAreSystemErrors)
  {
   // One recorder covers both calls, so the codes add up to 1, 1. With the exit intercepted, the
   // functions come back with null.
   ExitRecorder exits;
   EXPECT_EQ(EnvAddSymbol(theEnv, nullptr), nullptr);
   EXPECT_EQ(capture->Take(), SystemErrorBanner("SYMBOL1"));
   EXPECT_EQ(AddBitMap(theEnv, nullptr, 4), nullptr);
   EXPECT_EQ(capture->Take(), SystemErrorBanner("SYMBOL2"));
   EXPECT_EQ(ExitRecorder::Codes(), (std::vector<int> { 1, 1 }));
  }

TEST_F(AtomTest, SymbolCompletion)
  {
   SYMBOL_HN *one = KeptSymbol("qxres-one");
   SYMBOL_HN *two = KeptSymbol("qxres-two");
   KeptSymbol("(qxres-paren");
   // This symbol is made last on purpose. KeptSymbol runs a full collection, which would free it,
   // and the check that unreferenced symbols are not offered would then prove nothing.
   Symbol("qxres-ephemeral");

   size_t firstPrefix = 0;
   // Which of the two comes first depends on their buckets, so either is accepted. After a single
   // match the common prefix is the whole text of that match.
   SYMBOL_HN *firstFound = GetNextSymbolMatch(theEnv, "qxres", 5, nullptr, FALSE, &firstPrefix);
   ASSERT_TRUE((firstFound == one) || (firstFound == two));
   EXPECT_EQ(firstPrefix, std::strlen(ValueToString(firstFound)));

   unsigned matches = 0;
   size_t prefix = 0;
   // The two matches share "qxres-", hence a prefix of 6. Each match is put at the head of the
   // list, so the one found first stands second. The symbol that starts with a parenthesis and the
   // unreferenced one are left out.
   struct symbolMatch *list = FindSymbolMatches(theEnv, "qxres", &matches, &prefix);
   EXPECT_EQ(matches, 2u);
   EXPECT_EQ(prefix, 6u);
   ASSERT_NE(list, nullptr);
   ASSERT_NE(list->next, nullptr);
   EXPECT_EQ(list->next->match, firstFound);
   EXPECT_EQ(list->match, (firstFound == one) ? two : one);
   EXPECT_EQ(list->next->next, nullptr);
   ReturnSymbolMatches(theEnv, list);

   // With TRUE the text may lie anywhere in the symbol, and then no common prefix is reported; the
   // starting value 99 shows that the call writes the 0 itself.
   size_t anywherePrefix = 99;
   EXPECT_EQ(GetNextSymbolMatch(theEnv, "res-t", 5, nullptr, TRUE, &anywherePrefix), two);
   EXPECT_EQ(anywherePrefix, 0u);
   EXPECT_EQ(GetNextSymbolMatch(theEnv, "qxres-paren", 11, nullptr, TRUE, nullptr), nullptr);
   EXPECT_EQ(GetNextSymbolMatch(theEnv, "qxres-eph", 9, nullptr, FALSE, nullptr), nullptr);
  }

TEST_F(AtomTest, AtomNumberingFollowsBucketOrderAndIsUndone)
  {
   // The first two share bucket 41051 and "abc" lies in 51642, so walking the table in order
   // numbers them 0, 1 and 2. Floats are numbered separately and start from 0 again.
   SYMBOL_HN *low = Symbol("qxaapj");
   SYMBOL_HN *high = Symbol("qxaiaa");
   SYMBOL_HN *abc = Symbol("abc");
   FLOAT_HN *number = (FLOAT_HN *) EnvAddDouble(theEnv, 6.75);
   low->neededSymbol = TRUE;
   high->neededSymbol = TRUE;
   abc->neededSymbol = TRUE;
   number->neededFloat = TRUE;

   // With FALSE only atoms flagged as needed get a number. The number overwrites the bucket field,
   // so until RestoreAtomicValueBuckets has run, that field no longer tells which chain a node is
   // in.
   EXPECT_TRUE(SetAtomicValueIndices(theEnv, FALSE));
   EXPECT_EQ(low->bucket, 0u);
   EXPECT_EQ(high->bucket, 1u);
   EXPECT_EQ(abc->bucket, 2u);
   EXPECT_EQ(number->bucket, 0u);

   RestoreAtomicValueBuckets(theEnv);
   EXPECT_EQ(low->bucket, 41051u);
   EXPECT_EQ(high->bucket, 41051u);
   EXPECT_EQ(abc->bucket, 51642u);
   EXPECT_EQ(number->bucket, HashFloat(6.75, FLOAT_HASH_SIZE));
   low->neededSymbol = high->neededSymbol = abc->neededSymbol = FALSE;
   number->neededFloat = FALSE;
  }

TEST_F(AtomTest, NumberingThatOverflowsItsFieldIsReportedAndFails)
  {
   /* A float chain that loops on itself numbers one node for ever, so its
      running number passes the 29-bit field after 2^29 steps. */
   struct floatHashNode looping = {};
   looping.next = &looping;
   std::vector<struct floatHashNode *> table(FLOAT_HASH_SIZE, nullptr);
   table[7] = &looping;
   struct floatHashNode **realTable = GetFloatTable(theEnv);
   SetFloatTable(theEnv, table.data());

   ExitRecorder exits;
   EXPECT_FALSE(SetAtomicValueIndices(theEnv, TRUE));
   // The real table must be back before the buckets are restored, because restoring walks the
   // chains and would not come to the end of the looping one.
   SetFloatTable(theEnv, realTable);
   RestoreAtomicValueBuckets(theEnv);

   EXPECT_EQ(capture->Take(), SystemErrorBanner("SYMBOL668"));
   // A 29-bit field holds at most 536870911, and the node keeps the last number that fitted. The
   // failure is reported and returned but does not end the process, and the symbols get their
   // buckets back afterwards.
   EXPECT_EQ(looping.bucket, MAXIMUM_ATOM_INDEX);
   EXPECT_TRUE(ExitRecorder::Codes().empty());
   EXPECT_EQ(FindSymbolHN(theEnv, "TRUE")->bucket, HashSymbol("TRUE", SYMBOL_HASH_SIZE));
  }

TEST_F(AtomTest, SymbolAndStringOfOneTextShareTheirNode)
  {
   // Fields of a multifield are counted from 1. The type is kept in the field and not in the node,
   // which is why a symbol and a string of the same text can share one.
   struct multifield *theSegment = (struct multifield *) StringToMultifield(theEnv, "qx-same \"qx-same\"");
   ASSERT_EQ(GetMFLength(theSegment), 2);
   EXPECT_EQ(GetMFType(theSegment, 1), SYMBOL);
   EXPECT_EQ(GetMFType(theSegment, 2), STRING);
   EXPECT_EQ(GetMFValue(theSegment, 1), GetMFValue(theSegment, 2));
   EXPECT_EQ(GetMFValue(theSegment, 1), FindSymbolHN(theEnv, "qx-same"));
  }

/* Many atoms of every kind, enough for chains of several nodes in every
   bucket, then a collection that frees every third: the chains keep the
   order the atoms were made in, the indexes agree with them, and lookups
   find exactly the atoms that are left. */
TEST_F(AtomTest, IndexesFollowTheChainsThroughGrowthAndRemoval)
  {
   const int count = 40000;
   std::vector<void *> kept;
   SetDepth(1);
   for (int i = 0; i < count; i++)
     {
      std::string text = "qx-index-" + std::to_string(i);
      // The index stays below 65536, so its two low bytes tell the bit maps apart. Adding 0.25 is
      // exact at this size, so the floats differ as well.
      unsigned char bytes[3] = { (unsigned char) i, (unsigned char) (i >> 8), 0x5A };
      void *atoms[] = { EnvAddLong(theEnv, 1000000 + i), EnvAddDouble(theEnv, i + 0.25),
                        EnvAddSymbol(theEnv, text.c_str()), AddBitMap(theEnv, bytes, 3) };
      // Every third index is left without references. The rest go into kept in groups of four, in
      // the order integer, float, symbol, bit map, and the release loop below depends on that
      // order.
      if (i % 3 == 0) continue;
      IncrementIntegerCount(atoms[0]);
      IncrementFloatCount(atoms[1]);
      IncrementSymbolCount(atoms[2]);
      IncrementBitMapCount(atoms[3]);
      kept.insert(kept.end(), std::begin(atoms), std::end(atoms));
     }
   ASSERT_TRUE(AtomIndexesAgree(theEnv));
   SetDepth(0);
   PeriodicCleanup(theEnv, TRUE, FALSE);
   ASSERT_TRUE(AtomIndexesAgree(theEnv));

   for (int i = 0; i < count; i++)
     {
      std::string text = "qx-index-" + std::to_string(i);
      bool left = (i % 3 != 0);
      INTEGER_HN *number = FindLongHN(theEnv, 1000000 + i);
      SYMBOL_HN *symbol = FindSymbolHN(theEnv, text.c_str());
      ASSERT_EQ(number != nullptr, left) << i;
      ASSERT_EQ(symbol != nullptr, left) << i;
      if (left)
        {
         EXPECT_EQ(number->contents, 1000000 + i);
         EXPECT_STREQ(symbol->contents, text.c_str());
        }
     }

   /* Integers made in rising order lie in rising order along each chain. */
   struct integerHashNode **table = GetIntegerTable(theEnv);
   // Integers below 1000000 are skipped because the environment made them, in an order that this
   // test does not know.
   for (unsigned long b = 0; b < INTEGER_HASH_SIZE; b++)
     {
      for (INTEGER_HN *node = table[b]; (node != nullptr) && (node->next != nullptr); node = node->next)
        {
         if (node->contents >= 1000000)
           { ASSERT_LT(node->contents, node->next->contents) << "bucket " << b; }
        }
     }

   for (std::size_t i = 0; i < kept.size(); i += 4)
     {
      DecrementIntegerCount(theEnv, (INTEGER_HN *) kept[i]);
      DecrementFloatCount(theEnv, (FLOAT_HN *) kept[i + 1]);
      DecrementSymbolCount(theEnv, (SYMBOL_HN *) kept[i + 2]);
      DecrementBitMapCount(theEnv, (BITMAP_HN *) kept[i + 3]);
     }
   PeriodicCleanup(theEnv, TRUE, FALSE);
   EXPECT_TRUE(AtomIndexesAgree(theEnv));
   EXPECT_EQ(FindLongHN(theEnv, 1000001), nullptr);
   // Over 26000 integers were still held before this release. A capacity under 1024 means that the
   // index gives room back as atoms go, rather than only emptying its slots.
   EXPECT_LT(SymbolData(theEnv)->IntegerIndex.capacity, (std::size_t) 1024);
  }

/* +0.0 and -0.0 lie in different buckets and so are different atoms. */
TEST_F(AtomTest, SignedZerosAreTwoAtoms)
  {
   // In C++ 0.0 == -0.0 is true, so comparing contents cannot tell the two apart; they stay
   // separate because their hashes lead to different buckets.
   FLOAT_HN *plus = (FLOAT_HN *) EnvAddDouble(theEnv, 0.0);
   FLOAT_HN *minus = (FLOAT_HN *) EnvAddDouble(theEnv, -0.0);
   EXPECT_NE(plus, minus);
   EXPECT_NE(plus->bucket, minus->bucket);
   EXPECT_EQ(EnvAddDouble(theEnv, -0.0), minus);
   EXPECT_EQ(EnvAddDouble(theEnv, 0.0), plus);
  }

/* A table put in place of the integer table (as a generated program does)
   is looked up through an index built from it; the old table's index
   comes back with it. */
TEST_F(AtomTest, ReplacedTablesAreIndexedAgain)
  {
   INTEGER_HN *own = (INTEGER_HN *) EnvAddLong(theEnv, 77);
   // 77 and 77 + INTEGER_HASH_SIZE leave the same remainder, so both nodes belong in bucket 77 and
   // the second can only be reached through the chain of the first.
   struct integerHashNode second = {};
   second.contents = 77 + INTEGER_HASH_SIZE;
   second.bucket = 77;
   second.permanent = TRUE;
   struct integerHashNode first = {};
   first.next = &second;
   first.contents = 77;
   first.bucket = 77;
   first.permanent = TRUE;
   std::vector<struct integerHashNode *> table(INTEGER_HASH_SIZE, nullptr);
   table[77] = &first;

   struct integerHashNode **realTable = GetIntegerTable(theEnv);
   SetIntegerTable(theEnv, table.data());
   EXPECT_EQ(FindLongHN(theEnv, 77), &first);
   EXPECT_EQ(FindLongHN(theEnv, 77 + INTEGER_HASH_SIZE), &second);
   EXPECT_EQ(FindLongHN(theEnv, 0), nullptr);
   EXPECT_TRUE(AtomIndexesAgree(theEnv));

   // The nodes and the table put in place are locals, so the real table has to return before the
   // test ends. Zero is found again only now, because its node lies in the real table.
   SetIntegerTable(theEnv, realTable);
   EXPECT_EQ(FindLongHN(theEnv, 77), own);
   EXPECT_EQ(FindLongHN(theEnv, 0), SymbolData(theEnv)->IntegerZero);
   EXPECT_TRUE(AtomIndexesAgree(theEnv));
  }
