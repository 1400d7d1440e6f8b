/*
 * Checks the engine's multifield primitives by calling them from C++: conversion from and to text,
 * joining of argument values, equality, copying, hashing, printing and the flushing of
 * temporaries. Two kinds of segment occur. Those from Make, CreateMultifield2 or the copying calls
 * belong to the test, which hands them back with ReturnMultifield; those from EnvCreateMultifield
 * or StringToMultifield go on the environment's ephemeral list and are not returned here.
 * Positions inside a segment count from 1, but begin and end of a DATA_OBJECT count from 0, so an
 * empty range is 0..-1.
 */
#include <cstring>
#include <initializer_list>
#include <string>

#include "fixture.h"
#include "insfun.h"

namespace
  {
   // Kept at namespace scope because the engine calls TestCount with nothing but the environment.
   // A test that reads it has to set it to 0 first.
   int CountedCalls = 0;

   // Registered with the return code for no value, so as an argument of StoreInMultifield it adds
   // no field to the result.
   void TestVoid(void *) { }

   void TestCount(void *) { CountedCalls++; }

   // The flag outlives the call, so the test that evaluates this function has to clear it again.
   void TestError(void *theEnv) { SetEvaluationError(theEnv, TRUE); }

   /* The fields x and y, as the range 1..2 of the multifield (w x y z). */
   void TestPair(void *theEnv, DATA_OBJECT_PTR result)
     {
      struct multifield *theSegment = (struct multifield *) EnvCreateMultifield(theEnv, 4);
      const char *names[] = { "w", "x", "y", "z" };
      for (int i = 0; i < 4; i++)
        {
         SetMFType(theSegment, i + 1, SYMBOL);
         SetMFValue(theSegment, i + 1, EnvAddSymbol(theEnv, names[i]));
        }
      result->type = MULTIFIELD;
      result->value = theSegment;
      // begin and end count from 0 while SetMFValue counts from 1, so 1..2 selects positions 2 and
      // 3. The outer fields w and z show up in a joined result if the range is ignored.
      result->begin = 1;
      result->end = 2;
     }

   // The type decides which other member counts: number for INTEGER and FLOAT, text for the rest.
   // The unused one is filled with nullptr or 0.
   struct expectedField
     {
      unsigned short type;
      const char *text;
      double number;
     };

   class MultifieldTest : public EnvironmentTest
     {
      protected:
         void TearDown() override
           {
            // The flushing test leaves the depth at 2. Resetting it here, before the base class
            // tears the environment down, also works when a failed ASSERT ends a test early.
            EvaluationData(theEnv)->EvaluationDepth = 0;
            EnvironmentTest::TearDown();
           }

         // Type and value have to agree, since readers such as ExpectFields choose how to
         // interpret the value pointer from the type.
         void SetField(struct multifield *theSegment, long position, unsigned short type, void *value)
           {
            SetMFType(theSegment, position, type);
            SetMFValue(theSegment, position, value);
           }

         /* A multifield owned by the test, of symbols, strings and numbers. */
         struct multifield *Make(std::initializer_list<expectedField> fields)
           {
            // The caller has to return the segment. Its atoms are not installed, so it holds no
            // count on them and is meant for use within one test.
            struct multifield *theSegment = CreateMultifield2(theEnv, (long) fields.size());
            long position = 1;
            for (const expectedField &f : fields)
              {
               void *value;
               // Numbers are converted from the double. Symbols, strings and instance names all
               // keep their text in the symbol table, so one call serves the three.
               if (f.type == INTEGER) value = EnvAddLong(theEnv, (vorteInteger) f.number);
               else if (f.type == FLOAT) value = EnvAddDouble(theEnv, f.number);
               else value = EnvAddSymbol(theEnv, f.text);
               SetField(theSegment, position++, f.type, value);
              }
            return theSegment;
           }

         DATA_OBJECT Whole(struct multifield *theSegment)
           {
            // A segment of three fields gives 0..2, and one of no fields gives 0..-1, the empty
            // range.
            DATA_OBJECT value = { nullptr, MULTIFIELD, theSegment, 0, GetMFLength(theSegment) - 1, nullptr };
            return value;
           }

         void ExpectFields(struct multifield *theSegment, std::initializer_list<expectedField> fields)
           {
            // A wrong length leaves this helper at once, which keeps the loop from reading past
            // the segment. The calling test itself goes on.
            ASSERT_EQ(GetMFLength(theSegment), (long) fields.size());
            long position = 1;
            for (const expectedField &f : fields)
              {
               SCOPED_TRACE(position);
               void *value = GetMFValue(theSegment, position);
               EXPECT_EQ(GetMFType(theSegment, position), f.type);
               if (f.type == INTEGER) EXPECT_EQ(ValueToLong(value), (vorteInteger) f.number);
               else if (f.type == FLOAT) EXPECT_EQ(ValueToDouble(value), f.number);
               else EXPECT_STREQ(ValueToString(value), f.text);
               position++;
              }
           }

         void DefineTestFunctions()
           {
            // The return code fixes how the evaluator calls the function: with 'm' it passes a
            // DATA_OBJECT to fill in, hence the second parameter of TestPair. The restriction "00"
            // allows no arguments.
            ASSERT_TRUE(EnvDefineFunction2(theEnv, "test-void", 'v', PTIEF TestVoid, "TestVoid", "00"));
            ASSERT_TRUE(EnvDefineFunction2(theEnv, "test-count", 'v', PTIEF TestCount, "TestCount", "00"));
            ASSERT_TRUE(EnvDefineFunction2(theEnv, "test-error", 'v', PTIEF TestError, "TestError", "00"));
            ASSERT_TRUE(EnvDefineFunction2(theEnv, "test-pair", 'm', PTIEF TestPair, "TestPair", "00"));
           }

         // The node is returned by value and lives on the test's stack, while next is kept as a
         // bare pointer. Argument lists are therefore built from the last argument to the first,
         // and all nodes must outlive the evaluation.
         struct expr Call(const char *name, struct expr *next)
           {
            struct expr call = { FUNCTION_CALL, FindFunction(theEnv, name), nullptr, next };
            return call;
           }
     };
  }

TEST_F(MultifieldTest, StringToMultifieldGivesOneFieldPerToken)
  {
   struct multifield *theSegment = (struct multifield *)
      StringToMultifield(theEnv, "a (b) \"c\" 1 2.5 [d] ?x");
   // Tokens without a field type of their own, here the parentheses and ?x, arrive as STRING
   // fields holding their text. The quotes of "c" and the brackets of [d] are dropped, as the type
   // already records them.
   ExpectFields(theSegment,
                { { SYMBOL, "a", 0 }, { STRING, "(", 0 }, { SYMBOL, "b", 0 }, { STRING, ")", 0 },
                  { STRING, "c", 0 }, { INTEGER, nullptr, 1 }, { FLOAT, nullptr, 2.5 },
                  { INSTANCE_NAME, "d", 0 }, { STRING, "?x", 0 } });
   EXPECT_EQ(GetMultifieldList(theEnv), theSegment);

   // Text of blanks alone gives a multifield of length 0, not a null pointer.
   struct multifield *empty = (struct multifield *) StringToMultifield(theEnv, "   ");
   EXPECT_EQ(GetMFLength(empty), 0);
  }

TEST_F(MultifieldTest, ImplodeMultifieldEscapesStrings)
  {
   struct multifield *theSegment = Make({ { SYMBOL, "a", 0 }, { STRING, "b\"c", 0 }, { INTEGER, nullptr, 1 },
                                          { FLOAT, nullptr, 2.0 }, { INSTANCE_NAME, "x", 0 } });
   DATA_OBJECT whole = Whole(theSegment);
   // Quotes and brackets come back from the field type, and a quote inside a string gets a
   // backslash. The float is written 2.0, so that it reads back as a float and not as an integer.
   EXPECT_STREQ(ValueToString(ImplodeMultifield(theEnv, &whole)), "a \"b\\\"c\" 1 2.0 [x]");

   // The range 1..2 covers positions 2 and 3, so the leading a and the last two fields stay out.
   DATA_OBJECT middle = { nullptr, MULTIFIELD, theSegment, 1, 2, nullptr };
   EXPECT_STREQ(ValueToString(ImplodeMultifield(theEnv, &middle)), "\"b\\\"c\" 1");

   DATA_OBJECT empty = { nullptr, MULTIFIELD, theSegment, 0, -1, nullptr };
   EXPECT_STREQ(ValueToString(ImplodeMultifield(theEnv, &empty)), "");
   ReturnMultifield(theEnv, theSegment);
  }

TEST_F(MultifieldTest, ImplodeMultifieldWritesInstanceAddressesByName)
  {
   struct multifield *theSegment = CreateMultifield2(theEnv, 1);
   // The dummy instance is part of the environment's own data, so the test has nothing to create
   // or free for it.
   SetField(theSegment, 1, INSTANCE_ADDRESS, &InstanceData(theEnv)->DummyInstance);
   DATA_OBJECT whole = Whole(theSegment);
   EXPECT_STREQ(ValueToString(ImplodeMultifield(theEnv, &whole)), "[Dummy Instance]");
   ReturnMultifield(theEnv, theSegment);
  }

TEST_F(MultifieldTest, TextAndMultifieldRoundTrips)
  {
   // Backslash, quote and empty string are the cases where careless quoting would change the
   // number or the text of the fields.
   struct multifield *original = Make({ { STRING, "b\\c", 0 }, { STRING, "q\"", 0 }, { SYMBOL, "z", 0 },
                                        { FLOAT, nullptr, 2.5 }, { INSTANCE_NAME, "i", 0 },
                                        { STRING, "", 0 } });
   DATA_OBJECT whole = Whole(original);
   const char *text = ValueToString(ImplodeMultifield(theEnv, &whole));
   EXPECT_STREQ(text, "\"b\\\\c\" \"q\\\"\" z 2.5 [i] \"\"");

   DATA_OBJECT back = Whole((struct multifield *) StringToMultifield(theEnv, text));
   EXPECT_TRUE(MultifieldDOsEqual(&whole, &back));
   ReturnMultifield(theEnv, original);

   // The opposite direction, from text to fields and back. It can compare exactly because the
   // source already has the form that ImplodeMultifield writes, with single blanks and 2.0 for the
   // float.
   const char *source = "a \"b\\\"c\" 1 2.0 [x]";
   DATA_OBJECT parsed = Whole((struct multifield *) StringToMultifield(theEnv, source));
   EXPECT_STREQ(ValueToString(ImplodeMultifield(theEnv, &parsed)), source);
  }

TEST_F(MultifieldTest, StoreInMultifieldJoinsTheArguments)
  {
   DefineTestFunctions();
   struct expr pair = Call("test-pair", nullptr);
   struct expr nothing = Call("test-void", &pair);
   struct expr one = { INTEGER, EnvAddLong(theEnv, 1), nullptr, &nothing };

   DATA_OBJECT result;
   // The argument 1 gives one field, test-void none and test-pair two, which makes three fields
   // and an end of 2.
   StoreInMultifield(theEnv, &result, &one, TRUE);
   EXPECT_EQ(result.type, MULTIFIELD);
   EXPECT_EQ(result.begin, 0);
   EXPECT_EQ(result.end, 2);
   ExpectFields((struct multifield *) result.value,
                { { INTEGER, nullptr, 1 }, { SYMBOL, "x", 0 }, { SYMBOL, "y", 0 } });
   EXPECT_EQ(GetMultifieldList(theEnv), result.value);

   // With FALSE the result stays off the ephemeral list, so the caller owns it and has to return
   // it.
   StoreInMultifield(theEnv, &result, &one, FALSE);
   EXPECT_EQ(result.end, 2);
   EXPECT_NE(GetMultifieldList(theEnv), result.value);
   ReturnMultifield(theEnv, (struct multifield *) result.value);

   // No arguments at all still give a proper multifield value with the range 0..-1.
   StoreInMultifield(theEnv, &result, nullptr, TRUE);
   EXPECT_EQ(result.type, MULTIFIELD);
   EXPECT_EQ(result.begin, 0);
   EXPECT_EQ(result.end, -1);
   EXPECT_EQ(GetMFLength(result.value), 0);
  }

TEST_F(MultifieldTest, StoreInMultifieldOnAnEvaluationErrorIsEmpty)
  {
   DefineTestFunctions();
   // The evaluation order is 1, test-error, test-count. A count still at 0 afterwards shows that
   // evaluation stopped at the error, and the field already obtained from 1 is dropped too.
   struct expr counted = Call("test-count", nullptr);
   struct expr failing = Call("test-error", &counted);
   struct expr one = { INTEGER, EnvAddLong(theEnv, 1), nullptr, &failing };

   CountedCalls = 0;
   DATA_OBJECT result;
   StoreInMultifield(theEnv, &result, &one, TRUE);
   EXPECT_TRUE(GetEvaluationError(theEnv));
   EXPECT_EQ(result.type, MULTIFIELD);
   EXPECT_EQ(result.begin, 0);
   EXPECT_EQ(result.end, -1);
   EXPECT_EQ(GetMFLength(result.value), 0);
   EXPECT_EQ(CountedCalls, 0);
   // Setting the evaluation error raises the halt flag as well, so both are cleared before the
   // environment is used again.
   SetEvaluationError(theEnv, FALSE);
   SetHaltExecution(theEnv, FALSE);
  }

TEST_F(MultifieldTest, EqualityOfRangesAndOfNestedMultifields)
  {
   struct multifield *ab = Make({ { SYMBOL, "a", 0 }, { SYMBOL, "b", 0 } });
   struct multifield *xab = Make({ { SYMBOL, "x", 0 }, { SYMBOL, "a", 0 }, { SYMBOL, "b", 0 } });
   struct multifield *ba = Make({ { SYMBOL, "b", 0 }, { SYMBOL, "a", 0 } });

   DATA_OBJECT wholeAb = Whole(ab);
   DATA_OBJECT tailOfXab = { nullptr, MULTIFIELD, xab, 1, 2, nullptr };
   DATA_OBJECT wholeXab = Whole(xab);
   DATA_OBJECT wholeBa = Whole(ba);
   // Ranges are compared field by field from their own begin: positions 2 and 3 of xab equal
   // positions 1 and 2 of ab. A different length or order makes them unequal.
   EXPECT_TRUE(MultifieldDOsEqual(&wholeAb, &tailOfXab));
   EXPECT_FALSE(MultifieldDOsEqual(&wholeAb, &wholeXab));
   EXPECT_FALSE(MultifieldDOsEqual(&wholeAb, &wholeBa));

   struct multifield *copy = CopyMultifield(theEnv, ab);
   EXPECT_NE(copy, ab);
   EXPECT_TRUE(MultifieldsEqual(copy, ab));
   EXPECT_FALSE(MultifieldsEqual(ab, ba));

   struct multifield *outer1 = CreateMultifield2(theEnv, 1);
   struct multifield *outer2 = CreateMultifield2(theEnv, 1);
   SetField(outer1, 1, MULTIFIELD, ab);
   SetField(outer2, 1, MULTIFIELD, copy);
   // MultifieldsEqual descends into a nested multifield and compares its fields, so ab and its
   // copy count as equal. MultifieldDOsEqual compares the nested pointers, which differ, and so
   // gives the opposite answer below.
   EXPECT_TRUE(MultifieldsEqual(outer1, outer2));
   DATA_OBJECT wholeOuter1 = Whole(outer1);
   DATA_OBJECT wholeOuter2 = Whole(outer2);
   EXPECT_FALSE(MultifieldDOsEqual(&wholeOuter1, &wholeOuter2));

   // ab and copy are also fields of outer1 and outer2, yet each segment is returned exactly once,
   // by its own entry.
   for (struct multifield *m : { ab, xab, ba, copy, outer1, outer2 }) ReturnMultifield(theEnv, m);
  }

TEST_F(MultifieldTest, CopiesBelongToTheirCaller)
  {
   struct multifield *xab = Make({ { SYMBOL, "x", 0 }, { SYMBOL, "a", 0 }, { SYMBOL, "b", 0 } });
   // Taken after Make, so that the later comparison shows whether any of the copying calls put
   // something on the ephemeral list.
   struct multifield *listHead = GetMultifieldList(theEnv);

   DATA_OBJECT tail = { nullptr, MULTIFIELD, xab, 1, 2, nullptr };
   struct multifield *fromValue = DOToMultifield(theEnv, &tail);
   ExpectFields(fromValue, { { SYMBOL, "a", 0 }, { SYMBOL, "b", 0 } });

   DATA_OBJECT duplicate;
   DuplicateMultifield(theEnv, &duplicate, &tail);
   EXPECT_EQ(duplicate.type, MULTIFIELD);
   // The copy holds just the range, so the source's 1..2 becomes 0..1 in a segment of two fields.
   EXPECT_EQ(duplicate.begin, 0);
   EXPECT_EQ(duplicate.end, 1);
   ExpectFields((struct multifield *) duplicate.value, { { SYMBOL, "a", 0 }, { SYMBOL, "b", 0 } });

   DATA_OBJECT symbol = { nullptr, SYMBOL, EnvAddSymbol(theEnv, "a"), 0, 0, nullptr };
   // A value that is no multifield gives a null pointer instead of a multifield of one field.
   EXPECT_EQ(DOToMultifield(theEnv, &symbol), nullptr);
   EXPECT_EQ(GetMultifieldList(theEnv), listHead);

   for (struct multifield *m : { xab, fromValue, (struct multifield *) duplicate.value })
     { ReturnMultifield(theEnv, m); }
  }

TEST_F(MultifieldTest, EphemeralMultifieldsAreFlushedBelowTheirDepth)
  {
   EvaluationData(theEnv)->EvaluationDepth = 3;
   // The symbol must be one that nothing else holds, because the test expects its count to be
   // exactly 1 and later 0.
   void *held = EnvAddSymbol(theEnv, "qx-held");
   void *number = EnvAddLong(theEnv, 77);
   // The list and the counters need not start out empty, so everything below is measured against
   // these starting values.
   struct multifield *before = GetMultifieldList(theEnv);
   unsigned long count = UtilityData(theEnv)->EphemeralCount;
   unsigned long bytes = UtilityData(theEnv)->EphemeralBytes;

   struct multifield *kept = (struct multifield *) EnvCreateMultifield(theEnv, 2);
   SetField(kept, 1, SYMBOL, held);
   SetField(kept, 2, INTEGER, number);
   struct multifield *dropped = (struct multifield *) EnvCreateMultifield(theEnv, 0);
   EXPECT_EQ(UtilityData(theEnv)->EphemeralCount, count + 2);
   // A segment counts as 24 bytes plus 8 for each field: 40 for kept and 24 for dropped, 64
   // together.
   EXPECT_EQ(UtilityData(theEnv)->EphemeralBytes, bytes + (24 + 8 * 2) + 24);
   EXPECT_EQ(kept->depth, 3);

   // Both segments were made at depth 3 and the current depth is still 3, so this flush must leave
   // them alone.
   FlushMultifields(theEnv);
   EXPECT_EQ(GetMultifieldList(theEnv), dropped);

   MultifieldInstall(theEnv, kept);
   EXPECT_EQ(kept->busyCount, 1);
   EXPECT_EQ(((SYMBOL_HN *) held)->count, 1);
   // At depth 2 both segments are deep enough to go. The busy count of 1 saves kept, while dropped
   // is removed and its share of the counters with it.
   EvaluationData(theEnv)->EvaluationDepth = 2;
   FlushMultifields(theEnv);
   EXPECT_EQ(GetMultifieldList(theEnv), kept);
   EXPECT_EQ(kept->next, before);
   EXPECT_EQ(UtilityData(theEnv)->EphemeralCount, count + 1);

   // Deinstalling frees nothing by itself. It lowers the counts of the segment and its fields, and
   // the next flush then removes the segment.
   MultifieldDeinstall(theEnv, kept);
   EXPECT_EQ(kept->busyCount, 0);
   EXPECT_EQ(((SYMBOL_HN *) held)->count, 0);
   FlushMultifields(theEnv);
   EXPECT_EQ(GetMultifieldList(theEnv), before);
   EXPECT_EQ(UtilityData(theEnv)->EphemeralCount, count);
   EXPECT_EQ(UtilityData(theEnv)->EphemeralBytes, bytes);
  }

TEST_F(MultifieldTest, HashAddsWeightedTerms)
  {
   /* 29 * 2 + 2, then 51642 * 30 for abc, then 31 * 0 + 1 for 1.0 (whose
      low 32 bits are 0). */
   struct multifield *theSegment = Make({ { INTEGER, nullptr, 2 }, { SYMBOL, "abc", 0 },
                                          { FLOAT, nullptr, 1.0 } });
   // The multiplier is 29 plus the field's index from 0, so the same fields in another order would
   // in general hash differently. The total here is 1549321.
   EXPECT_EQ(HashMultifield(theSegment, SYMBOL_HASH_SIZE), 60UL + 1549260UL + 1UL);
   ReturnMultifield(theEnv, theSegment);

   /* The sum wraps in 32 bits: -1 gives 29 * (2^32 - 1) + 2^32 - 1, that
      is 2^32 - 30. */
   struct multifield *negative = Make({ { INTEGER, nullptr, -1 } });
   // unsigned long may have 64 bits, where such a sum would not wrap by itself, so the expected
   // value pins the hash to 32 bits on those platforms too.
   EXPECT_EQ(HashMultifield(negative, SYMBOL_HASH_SIZE), 4294967266UL);
   ReturnMultifield(theEnv, negative);
  }

TEST_F(MultifieldTest, PrintMultifieldSeparatesFieldsByBlanks)
  {
   struct multifield *theSegment = Make({ { SYMBOL, "a", 0 }, { STRING, "b", 0 }, { INTEGER, nullptr, 1 } });
   // The range counts from 0, and the last argument asks for the enclosing parentheses. Strings
   // are printed with their quotes.
   PrintMultifield(theEnv, STDOUT, theSegment, 0, 2, TRUE);
   EXPECT_EQ(capture->Take(), "(a \"b\" 1)");
   PrintMultifield(theEnv, STDOUT, theSegment, 1, 2, FALSE);
   EXPECT_EQ(capture->Take(), "\"b\" 1");
   // An empty range still prints its parentheses, with no blank between them.
   PrintMultifield(theEnv, STDOUT, theSegment, 0, -1, TRUE);
   EXPECT_EQ(capture->Take(), "()");
   ReturnMultifield(theEnv, theSegment);
  }
