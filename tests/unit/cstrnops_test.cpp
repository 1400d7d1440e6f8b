/*
 * Checks how two constraint records are intersected and united, and how a constant is taken out of
 * one. The text tests parse two records, combine them and turn the result into one line that holds
 * types, allowed values, value range and cardinality, so a row compares the whole outcome at once;
 * other tests build or read record fields directly. Both operations hand back a new record and
 * leave their arguments to the caller, so the tests remove the arguments as well as the result. An
 * empty attribute text stands for a record that allows any type.
 */
#include <vector>

#include "constraint_helpers.h"

namespace
  {
   class ConstraintOpsTest : public EnvironmentTest
     {
      protected:
         void *Sym(const char *text) { return EnvAddSymbol(theEnv, text); }
         void *Int(vorteInteger value) { return EnvAddLong(theEnv, value); }

         /* A number record with the given integer ranges. */
         struct constraintRecord *Ranges(const std::vector<std::pair<int, int>> &ranges)
           {
            struct constraintRecord *c = Record(theEnv, "(type INTEGER FLOAT)");
            // Record has already filled in default bounds; they are freed first because the
            // pointers to them are overwritten below.
            ReturnExpression(theEnv, c->minValue);
            ReturnExpression(theEnv, c->maxValue);
            // Each points to the link to fill next: first the field in the record, then nextArg of
            // the newest node, so both lists keep the given order. The closing nulls end them and,
            // when ranges is empty, replace the pointers just freed.
            struct expr **minEnd = &c->minValue, **maxEnd = &c->maxValue;
            for (const auto &range : ranges)
              {
               *minEnd = GenConstant(theEnv, INTEGER, Int(range.first));
               *maxEnd = GenConstant(theEnv, INTEGER, Int(range.second));
               minEnd = &(*minEnd)->nextArg;
               maxEnd = &(*maxEnd)->nextArg;
              }
            *minEnd = nullptr;
            *maxEnd = nullptr;
            return c;
           }

         std::string IntersectText(const char *a, const char *b, bool multislot = false)
           {
            return Combine(a, b, multislot, IntersectConstraints);
           }

         std::string UnionText(const char *a, const char *b, bool multislot = false)
           {
            return Combine(a, b, multislot, UnionConstraints);
           }

         /* Types, allowed values and ranges of the combination of two
            records parsed from text. */
         std::string Combine(const char *a, const char *b, bool multislot,
                             struct constraintRecord *(*op)(void *, struct constraintRecord *,
                                                            struct constraintRecord *))
           {
            struct constraintRecord *c1 = Record(theEnv, a, multislot);
            struct constraintRecord *c2 = Record(theEnv, b, multislot);
            struct constraintRecord *r = op(theEnv, c1, c2);
            std::string text = Describe(r);
            for (struct constraintRecord *c : { c1, c2, r })
              { RemoveConstraint(theEnv, c); }
            return text;
           }

         // Joins the parts with bars; the allowed values are left out when there is no list, so a
         // text has three parts or four. Ranges 1 to 5 and 3 to 10 intersect to "any | 3..5 |
         // 0..+oo", and a record that allows no type starts with an empty part.
         std::string Describe(struct constraintRecord *r)
           {
            std::string text = TypesText(r);
            if (r->restrictionList != nullptr) text += " | " + ListText(r->restrictionList);
            return text + " | " + RangeText(r->minValue, r->maxValue) +
                   " | " + RangeText(r->minFields, r->maxFields);
           }
     };
  }

TEST_F(ConstraintOpsTest, IntersectionOfTypesAndRanges)
  {
   // Limits are inclusive: 1 to 5 and 5 to 6 share 5. 1 to 5 and 10 to 20 share nothing, which
   // rules out only numbers; any then turns into the list of the remaining types, and the range,
   // now without use, goes back to unlimited. An integer and a float bound can meet, as in
   // 2.5f..5.
   const struct { const char *a, *b, *expected; } cases[] =
     {
      { "(type SYMBOL INTEGER)", "(type INTEGER FLOAT)", "INTEGER | -oo..+oo | 0..+oo" },
      { "", "(type STRING)", "STRING | -oo..+oo | 0..+oo" },
      { "", "", "any | -oo..+oo | 0..+oo" },
      { "(range 1 5)", "(range 3 10)", "any | 3..5 | 0..+oo" },
      { "(range 3 10)", "(range 1 5)", "any | 3..5 | 0..+oo" },
      { "(range ?VARIABLE 5)", "(range 2.5 ?VARIABLE)", "any | 2.5f..5 | 0..+oo" },
      { "(range 1 5)", "(range 10 20)",
        "SYMBOL STRING INSTANCE-NAME INSTANCE-ADDRESS EXTERNAL-ADDRESS FACT-ADDRESS VOID"
        " | -oo..+oo | 0..+oo" },
      { "(range 1 5)", "(range 5 6)", "any | 5..5 | 0..+oo" }
     };
   for (const auto &tc : cases)
     { EXPECT_EQ(IntersectText(tc.a, tc.b), tc.expected) << tc.a << " with " << tc.b; }

   EXPECT_EQ(IntersectText("(cardinality 1 3)", "(cardinality 2 8)", true),
             "any | -oo..+oo | 2..3");
  }

TEST_F(ConstraintOpsTest, IntersectionOfCardinalitiesWithoutOverlapAllowsNothing)
  {
   struct constraintRecord *c1 = Record(theEnv, "(cardinality 1 3)", true);
   struct constraintRecord *c2 = Record(theEnv, "(cardinality 5 8)", true);
   struct constraintRecord *r = IntersectConstraints(theEnv, c1, c2);
   EXPECT_TRUE(UnmatchableConstraint(r));
   EXPECT_FALSE(r->singlefieldsAllowed);
   // The limits go back to 0..+oo, so the emptiness shows only in the flags, and code must ask
   // UnmatchableConstraint rather than read the limits.
   EXPECT_EQ(RangeText(r->minFields, r->maxFields), "0..+oo");
   for (struct constraintRecord *c : { c1, c2, r })
     { RemoveConstraint(theEnv, c); }
  }

TEST_F(ConstraintOpsTest, IntersectionOfMultifieldAndSingleFieldIsUnmatchable)
  {
   struct constraintRecord *multi = ArgumentTypeToConstraintRecord(theEnv, 'm');
   // A new record allows single fields only, so it has nothing in common with one for multifields.
   struct constraintRecord *single = GetConstraintRecord(theEnv);
   struct constraintRecord *r = IntersectConstraints(theEnv, multi, single);
   EXPECT_TRUE(UnmatchableConstraint(r));

   struct constraintRecord *both = ArgumentTypeToConstraintRecord(theEnv, 'u');
   struct constraintRecord *r2 = IntersectConstraints(theEnv, multi, both);
   EXPECT_FALSE(UnmatchableConstraint(r2));
   EXPECT_TRUE(r2->multifieldsAllowed);
   EXPECT_FALSE(r2->singlefieldsAllowed);
   ASSERT_NE(r2->multifield, nullptr);
   EXPECT_TRUE(r2->multifield->multifieldsAllowed);

   for (struct constraintRecord *c : { multi, single, r, both, r2 })
     { RemoveConstraint(theEnv, c); }
  }

TEST_F(ConstraintOpsTest, IntersectionOfMultifieldRecords)
  {
   struct constraintRecord *c1 = ArgumentTypeToConstraintRecord(theEnv, 'u');
   struct constraintRecord *c2 = ArgumentTypeToConstraintRecord(theEnv, 'u');
   // The nested record describes the elements of a multifield. SYMBOL and INTEGER share no type,
   // so multifields are ruled out, though the result keeps an empty nested record.
   c1->multifield = Record(theEnv, "(type SYMBOL)");
   c2->multifield = Record(theEnv, "(type INTEGER)");
   struct constraintRecord *r = IntersectConstraints(theEnv, c1, c2);
   EXPECT_FALSE(r->multifieldsAllowed);
   ASSERT_NE(r->multifield, nullptr);
   EXPECT_EQ(TypesText(r->multifield), "");

   // Changes an argument between the two operations: the elements of c2 may now be symbols too, so
   // SYMBOL is common and multifields are allowed again.
   c2->multifield->symbolsAllowed = TRUE;
   struct constraintRecord *r2 = IntersectConstraints(theEnv, c1, c2);
   EXPECT_TRUE(r2->multifieldsAllowed);
   EXPECT_EQ(TypesText(r2->multifield), "SYMBOL");
   for (struct constraintRecord *c : { c1, c2, r, r2 })
     { RemoveConstraint(theEnv, c); }
  }

TEST_F(ConstraintOpsTest, IntersectionOfAllowedValues)
  {
   // The order of the expected values matters, and later ones stand in front: the shared b and c
   // come out as c b. A list binds only its own type, so symbols a b and integers 1 2 all stay.
   // Where two lists of one type share no value, that type is dropped, which leaves INTEGER in the
   // third case and no type at all in the fourth.
   EXPECT_EQ(IntersectText("(allowed-symbols a b c)", "(allowed-symbols b c d)"),
             "any | c b | -oo..+oo | 0..+oo");
   EXPECT_EQ(IntersectText("(allowed-symbols a b)", "(allowed-integers 1 2)"),
             "any | 2 1 b a | -oo..+oo | 0..+oo");
   EXPECT_EQ(IntersectText("(type SYMBOL INTEGER) (allowed-symbols a)", "(allowed-symbols b)"),
             "INTEGER | -oo..+oo | 0..+oo");
   EXPECT_EQ(IntersectText("(allowed-values a 1)", "(allowed-values 2)"),
             " | -oo..+oo | 0..+oo");

   struct constraintRecord *c1 = Record(theEnv, "(allowed-classes A B)");
   struct constraintRecord *c2 = Record(theEnv, "(allowed-classes B C)");
   struct constraintRecord *r = IntersectConstraints(theEnv, c1, c2);
   EXPECT_EQ(ListText(r->allowedClassList), "C B A");
   EXPECT_TRUE(r->allowedClassesRestriction);
   for (struct constraintRecord *c : { c1, c2, r })
     { RemoveConstraint(theEnv, c); }
  }

TEST_F(ConstraintOpsTest, OperationsLeaveSharedArgumentsUnchanged)
  {
   struct constraintRecord *any = AddConstraint(theEnv, GetConstraintRecord(theEnv));
   struct constraintRecord *values = AddConstraint(theEnv, Record(theEnv, "(allowed-values a 1)"));
   // Copies taken before the operations are the measure: any and values are shared, so an
   // operation that changed them in place would alter the record for its other holders too.
   struct constraintRecord *anyCopy = CopyConstraintRecord(theEnv, any);
   struct constraintRecord *valuesCopy = CopyConstraintRecord(theEnv, values);
   struct constraintRecord *typed = Record(theEnv, "(type SYMBOL) (allowed-symbols a b)");

   struct constraintRecord *results[] =
     {
      IntersectConstraints(theEnv, any, typed), IntersectConstraints(theEnv, typed, values),
      UnionConstraints(theEnv, values, typed), UnionConstraints(theEnv, typed, any)
     };
   EXPECT_TRUE(ConstraintCompare(any, anyCopy));
   EXPECT_TRUE(ConstraintCompare(values, valuesCopy));
   EXPECT_FALSE(any->symbolsAllowed);
   EXPECT_FALSE(values->symbolRestriction);

   for (struct constraintRecord *c : results)
     { RemoveConstraint(theEnv, c); }
   for (struct constraintRecord *c : { any, values, anyCopy, valuesCopy, typed })
     { RemoveConstraint(theEnv, c); }
  }

TEST_F(ConstraintOpsTest, MissingArgumentsGiveCopiesOrDefaults)
  {
   struct constraintRecord *r = IntersectConstraints(theEnv, nullptr, nullptr);
   // Two missing records give different defaults: the intersection allows multifields as well, the
   // union only single fields.
   EXPECT_TRUE(r->anyAllowed && r->multifieldsAllowed);
   RemoveConstraint(theEnv, r);
   r = UnionConstraints(theEnv, nullptr, nullptr);
   EXPECT_TRUE(r->anyAllowed);
   EXPECT_FALSE(r->multifieldsAllowed);
   RemoveConstraint(theEnv, r);

   struct constraintRecord *c = Record(theEnv, "(type STRING)");
   for (struct constraintRecord *copy :
          { IntersectConstraints(theEnv, c, nullptr), UnionConstraints(theEnv, nullptr, c) })
     {
      EXPECT_NE(copy, c);
      EXPECT_TRUE(ConstraintCompare(copy, c));
      RemoveConstraint(theEnv, copy);
     }
   RemoveConstraint(theEnv, c);
  }

TEST_F(ConstraintOpsTest, UnionOfTypesAndValues)
  {
   // A side that allows any value of a type drops the other's list for it: with symbols b, which
   // says nothing about integers, the 1 disappears from a 1. Ranges that touch or overlap are
   // joined, 1..3 and 3..5 to 1..5, while separate ones stay as two, in ascending order whichever
   // side they came from.
   const struct { const char *a, *b, *expected; } cases[] =
     {
      { "(type SYMBOL)", "(type INTEGER)", "SYMBOL INTEGER | -oo..+oo | 0..+oo" },
      { "(type SYMBOL)", "", "any | -oo..+oo | 0..+oo" },
      { "(allowed-symbols a b)", "(allowed-symbols b c)", "any | c b a | -oo..+oo | 0..+oo" },
      { "(allowed-symbols a)", "", "any | -oo..+oo | 0..+oo" },
      { "(allowed-values a 1)", "(allowed-symbols b)", "any | b a | -oo..+oo | 0..+oo" },
      { "(allowed-values a 1)", "(allowed-values 2)", "any | 2 1 a | -oo..+oo | 0..+oo" },
      { "(type INTEGER) (range 1 5)", "(type INTEGER) (range 10 20)",
        "INTEGER | 1..5 10..20 | 0..+oo" },
      { "(type INTEGER) (range 10 20)", "(type INTEGER) (range 1 5)",
        "INTEGER | 1..5 10..20 | 0..+oo" },
      { "(range 1 5)", "(range 4 8)", "any | 1..8 | 0..+oo" },
      { "(range 1 3)", "(range 3 5)", "any | 1..5 | 0..+oo" },
      { "(range 1 10)", "(range 2 3)", "any | 1..10 | 0..+oo" }
     };
   for (const auto &tc : cases)
     { EXPECT_EQ(UnionText(tc.a, tc.b), tc.expected) << tc.a << " with " << tc.b; }

   EXPECT_EQ(UnionText("(cardinality 1 2)", "(cardinality 4 6)", true),
             "any | -oo..+oo | 1..2 4..6");

   struct constraintRecord *c1 = Record(theEnv, "(allowed-classes A)");
   struct constraintRecord *c2 = Record(theEnv, "(allowed-classes B)");
   struct constraintRecord *r = UnionConstraints(theEnv, c1, c2);
   EXPECT_TRUE(r->allowedClassesRestriction);
   EXPECT_EQ(r->allowedClassList, nullptr);
   for (struct constraintRecord *c : { c1, c2, r })
     { RemoveConstraint(theEnv, c); }
  }

TEST_F(ConstraintOpsTest, UnionMergesRangeLists)
  {
   // In the last row 5..7 touches 4..5 at 5 and 7..8 at 7, so the three join to 4..8. Ranges 1..2
   // and 3..5 stay apart even though no integer lies between them; these records allow floats as
   // well, and 2.5 is in the gap.
   const struct
     {
      std::vector<std::pair<int, int>> a, b;
      const char *expected;
     } cases[] =
     {
      { { { 1, 2 }, { 4, 5 }, { 7, 8 } }, { { 0, 9 } }, "0..9" },
      { { { 1, 2 }, { 7, 8 } }, { { 4, 5 } }, "1..2 4..5 7..8" },
      { { { 1, 2 }, { 4, 8 } }, { { 3, 5 } }, "1..2 3..8" },
      { { { 1, 2 }, { 4, 5 } }, { { 2, 4 } }, "1..5" },
      { { { 4, 5 } }, { { 1, 2 }, { 9, 12 } }, "1..2 4..5 9..12" },
      { { { 1, 2 }, { 4, 5 }, { 7, 8 } }, { { 5, 7 } }, "1..2 4..8" }
     };
   for (const auto &tc : cases)
     {
      struct constraintRecord *c1 = Ranges(tc.a);
      struct constraintRecord *c2 = Ranges(tc.b);
      struct constraintRecord *r = UnionConstraints(theEnv, c1, c2);
      EXPECT_EQ(RangeText(r->minValue, r->maxValue), tc.expected);
      for (struct constraintRecord *c : { c1, c2, r })
        { RemoveConstraint(theEnv, c); }
     }
  }

TEST_F(ConstraintOpsTest, UnionOfMultifieldRecords)
  {
   struct constraintRecord *c1 = ArgumentTypeToConstraintRecord(theEnv, 'm');
   struct constraintRecord *c2 = ArgumentTypeToConstraintRecord(theEnv, 'm');
   c1->multifield = Record(theEnv, "(type SYMBOL)");
   c2->multifield = Record(theEnv, "(type STRING)");
   struct constraintRecord *r = UnionConstraints(theEnv, c1, c2);
   EXPECT_TRUE(r->multifieldsAllowed);
   EXPECT_TRUE(r->singlefieldsAllowed);
   ASSERT_NE(r->multifield, nullptr);
   EXPECT_EQ(TypesText(r->multifield), "SYMBOL STRING");
   for (struct constraintRecord *c : { c1, c2, r })
     { RemoveConstraint(theEnv, c); }
  }

TEST_F(ConstraintOpsTest, RemovingTheLastConstantOfATypeDisallowsIt)
  {
   struct constraintRecord *c = Record(theEnv, "(type SYMBOL INTEGER) (allowed-symbols red)");
   // blue is not in the list, so nothing changes; red is the last allowed symbol, so SYMBOL goes
   // with it and the empty list becomes null. INTEGER had no list and stays.
   RemoveConstantFromConstraint(theEnv, SYMBOL, Sym("blue"), c);
   EXPECT_EQ(TypesText(c), "SYMBOL INTEGER");
   RemoveConstantFromConstraint(theEnv, SYMBOL, Sym("red"), c);
   EXPECT_EQ(TypesText(c), "INTEGER");
   EXPECT_EQ(c->restrictionList, nullptr);
   RemoveConstraint(theEnv, c);

   // red stands twice and one call takes out both. With 1 gone too, no type is left and nothing
   // can match.
   c = Record(theEnv, "(allowed-values red red 1)");
   RemoveConstantFromConstraint(theEnv, SYMBOL, Sym("red"), c);
   EXPECT_EQ(ListText(c->restrictionList), "1");
   EXPECT_FALSE(UnmatchableConstraint(c));
   RemoveConstantFromConstraint(theEnv, INTEGER, Int(1), c);
   EXPECT_TRUE(UnmatchableConstraint(c));
   RemoveConstraint(theEnv, c);

   // A null record is ignored; the test only needs the call to return.
   RemoveConstantFromConstraint(theEnv, SYMBOL, Sym("red"), nullptr);
  }
