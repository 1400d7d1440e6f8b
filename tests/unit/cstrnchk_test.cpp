/*
 * Checks which violation code the constraint functions answer for single values, multifields and
 * expression chains, when a record counts as unmatchable, and how a violation is worded. Records
 * come from attribute text through Record, and their fields are changed by hand where a test needs
 * another state. Values and chains run from tables of cases whose what text names the failing row.
 * Records, expressions and multifields belong to the test that made them and are given back at its
 * end, after the last check that uses them.
 */
#include "constraint_helpers.h"

namespace
  {
   class ConstraintCheckTest : public EnvironmentTest
     {
      protected:
         void *Sym(const char *text) { return EnvAddSymbol(theEnv, text); }
         void *Int(vorteInteger value) { return EnvAddLong(theEnv, value); }
         void *Flt(double value) { return EnvAddDouble(theEnv, value); }

         struct expr *Call(const char *name)
           { return GenConstant(theEnv, FUNCTION_CALL, FindFunction(theEnv, name)); }

         /* Integers and floats from 1 to 5 whose integers must be 1, 3 or 9:
            a combination no attribute text can give. */
         struct constraintRecord *ListAndRange()
           {
            struct constraintRecord *c = Record(theEnv, "(type INTEGER FLOAT) (range 1 5)");
            // Only the integer flag is set, so the list binds integers and leaves floats to the
            // range: 4.5 passes, 4 does not.
            c->integerRestriction = TRUE;
            c->restrictionList = GenConstant(theEnv, INTEGER, Int(1));
            c->restrictionList->nextArg = GenConstant(theEnv, INTEGER, Int(3));
            c->restrictionList->nextArg->nextArg = GenConstant(theEnv, INTEGER, Int(9));
            return c;
           }

         struct multifield *Fields(std::initializer_list<std::pair<int, void *>> fields)
           {
            struct multifield *m = CreateMultifield2(theEnv, (long) fields.size());
            long i = 1;
            for (const auto &f : fields)
              {
               SetMFType(m, i, f.first);
               SetMFValue(m, i, f.second);
               i++;
              }
            return m;
           }

         // Checks the whole multifield. Here begin and end count from 0 and are both inclusive, so
         // four fields give 0 and 3, whereas SetMFType and SetMFValue count from 1.
         int CheckFields(struct multifield *m, struct constraintRecord *c)
           {
            DATA_OBJECT value;
            value.type = MULTIFIELD;
            value.value = m;
            value.begin = 0;
            value.end = GetMFLength(m) - 1;
            return ConstraintCheckDataObject(theEnv, &value, c);
           }
     };
  }

TEST_F(ConstraintCheckTest, ViolationCodeOfEachKindOfValue)
  {
   struct constraintRecord *any = GetConstraintRecord(theEnv);
   struct constraintRecord *numbers = Record(theEnv, "(type INTEGER FLOAT) (range 1 5)");
   struct constraintRecord *listed = ListAndRange();
   struct constraintRecord *symbols = Record(theEnv, "(type SYMBOL)");
   struct constraintRecord *classes = Record(theEnv, "(allowed-classes FOO)");
   // This function answers TRUE or FALSE, which are symbols, so a call of it fits a symbol record
   // and violates a number record.
   struct expr *call = Call("get-static-constraint-checking");

   struct checkCase
     {
      int type;
      void *value;
      struct constraintRecord *record;
      int expected;
      const char *what;
     };
   // Void fails even where any type is allowed and without a record. The bounds are inclusive and
   // compare across number types, so the float 5.0 fits the integer bound 5. Of the integers tried
   // on the listed record, 9 breaks the range and 4 the list, while 3 passes both. No instance is
   // called nobody, which matters only for an instance name under a class list. Addresses are
   // given as null because their type alone decides.
   const checkCase cases[] =
     {
      { RVOID, EnvFalseSymbol(theEnv), any, TYPE_VIOLATION, "void, any type" },
      { RVOID, EnvFalseSymbol(theEnv), nullptr, TYPE_VIOLATION, "void, no record" },
      { SYMBOL, Sym("a"), nullptr, NO_VIOLATION, "symbol, no record" },
      { SYMBOL, Sym("a"), numbers, TYPE_VIOLATION, "symbol in number slot" },
      { FLOAT, Flt(5.0), numbers, NO_VIOLATION, "float at integer bound" },
      { INTEGER, Int(7), numbers, RANGE_VIOLATION, "integer above range" },
      { FLOAT, Flt(0.5), numbers, RANGE_VIOLATION, "float below range" },
      { INTEGER, Int(9), listed, RANGE_VIOLATION, "listed but out of range" },
      { INTEGER, Int(4), listed, ALLOWED_VALUES_VIOLATION, "in range but not listed" },
      { INTEGER, Int(3), listed, NO_VIOLATION, "listed and in range" },
      { FLOAT, Flt(4.5), listed, NO_VIOLATION, "floats not restricted" },
      { INSTANCE_NAME, Sym("nobody"), classes, ALLOWED_CLASSES_VIOLATION, "no such instance" },
      { SYMBOL, Sym("nobody"), classes, NO_VIOLATION, "classes only for instances" },
      { INSTANCE_NAME, Sym("nobody"), any, NO_VIOLATION, "no class list" },
      { FACT_ADDRESS, nullptr, symbols, TYPE_VIOLATION, "fact address" },
      { EXTERNAL_ADDRESS, nullptr, any, NO_VIOLATION, "address, any type" },
      { FUNCTION_CALL, call->value, numbers, FUNCTION_RETURN_TYPE_VIOLATION, "boolean call" },
      { FUNCTION_CALL, call->value, symbols, NO_VIOLATION, "boolean call for symbols" }
     };
   for (const checkCase &tc : cases)
     { EXPECT_EQ(ConstraintCheckValue(theEnv, tc.type, tc.value, tc.record), tc.expected) << tc.what; }

   DATA_OBJECT single;
   single.type = RVOID;
   single.value = EnvFalseSymbol(theEnv);
   // With no record a data object passes unchecked, even a void one, whereas ConstraintCheckValue
   // rejects void without a record.
   EXPECT_EQ(ConstraintCheckDataObject(theEnv, &single, nullptr), NO_VIOLATION);
   single.type = INTEGER;
   single.value = Int(7);
   EXPECT_EQ(ConstraintCheckDataObject(theEnv, &single, numbers), RANGE_VIOLATION);

   ReturnExpression(theEnv, call);
   for (struct constraintRecord *c : { any, numbers, listed, symbols, classes })
     { RemoveConstraint(theEnv, c); }
  }

TEST_F(ConstraintCheckTest, CardinalityIsCheckedBeforeTheFields)
  {
   struct constraintRecord *c = Record(theEnv, "(type INTEGER) (cardinality 2 3)", true);

   // Four symbols break both the count of 2 to 3 and the type; getting the cardinality code shows
   // that the count is tested first.
   struct multifield *tooMany = Fields({ { SYMBOL, Sym("a") }, { SYMBOL, Sym("b") },
                                         { SYMBOL, Sym("c") }, { SYMBOL, Sym("d") } });
   EXPECT_EQ(CheckFields(tooMany, c), CARDINALITY_VIOLATION);
   struct multifield *badField = Fields({ { INTEGER, Int(1) }, { SYMBOL, Sym("b") } });
   EXPECT_EQ(CheckFields(badField, c), TYPE_VIOLATION);
   struct multifield *good = Fields({ { INTEGER, Int(1) }, { INTEGER, Int(2) } });
   EXPECT_EQ(CheckFields(good, c), NO_VIOLATION);

   // The count comes from begin and end, not from the multifield's own length: fields 1 to 2,
   // counted from 0, are b and c, so the count of two passes and the type fails.
   DATA_OBJECT range;
   range.type = MULTIFIELD;
   range.value = tooMany;
   range.begin = 1;
   range.end = 2;
   EXPECT_EQ(ConstraintCheckDataObject(theEnv, &range, c), TYPE_VIOLATION);

   DATA_OBJECT single;
   single.type = INTEGER;
   single.value = Int(1);
   // A value that is no multifield counts as one field, which is below the minimum of 2.
   EXPECT_EQ(ConstraintCheckDataObject(theEnv, &single, c), CARDINALITY_VIOLATION);

   EXPECT_FALSE(CheckCardinalityConstraint(theEnv, 1, c));
   EXPECT_TRUE(CheckCardinalityConstraint(theEnv, 3, c));
   EXPECT_FALSE(CheckCardinalityConstraint(theEnv, 4, c));
   EXPECT_TRUE(CheckCardinalityConstraint(theEnv, 4, nullptr));

   for (struct multifield *m : { tooMany, badField, good })
     { ReturnMultifield(theEnv, m); }
   RemoveConstraint(theEnv, c);
  }

TEST_F(ConstraintCheckTest, ExpressionChainsCountTheirFields)
  {
   struct constraintRecord *atMostTwo = Record(theEnv, "(cardinality 0 2)", true);
   struct constraintRecord *fiveToTen = Record(theEnv, "(cardinality 5 10)", true);
   struct constraintRecord *integers = Record(theEnv, "(type INTEGER)", true);

   struct expr *threeSymbols = GenConstant(theEnv, SYMBOL, Sym("a"));
   threeSymbols->nextArg = GenConstant(theEnv, SYMBOL, Sym("b"));
   threeSymbols->nextArg->nextArg = GenConstant(theEnv, SYMBOL, Sym("c"));
   struct expr *withVariable = GenConstant(theEnv, SYMBOL, Sym("a"));
   withVariable->nextArg = GenConstant(theEnv, SINGLE_VARIABLE, Sym("x"));
   struct expr *twoCalls = Call("get-static-constraint-checking");
   // The second call doubles as a chain of one element in the table, so it must not be freed apart
   // from twoCalls.
   twoCalls->nextArg = Call("get-dynamic-constraint-checking");
   struct expr *multifieldCall = GenConstant(theEnv, SYMBOL, Sym("a"));
   multifieldCall->nextArg = GenConstant(theEnv, MULTI_VARIABLE, Sym("m"));
   struct expr *mixed = GenConstant(theEnv, INTEGER, Int(1));
   mixed->nextArg = GenConstant(theEnv, SYMBOL, Sym("a"));

   struct chainCase
     {
      struct expr *chain;
      struct constraintRecord *record;
      int expected;
      const char *what;
     };
   // The expected codes weigh the fewest and the most fields a chain can give. A constant or a
   // call with a single-field result adds one to both, so three symbols are over 2 and under 5. A
   // variable leaves the most open, so a symbol and a variable may reach five and yet fit a limit
   // of two.
   const chainCase cases[] =
     {
      { threeSymbols, atMostTwo, CARDINALITY_VIOLATION, "three constants, two allowed" },
      { threeSymbols, fiveToTen, CARDINALITY_VIOLATION, "three constants, five needed" },
      { withVariable, fiveToTen, NO_VIOLATION, "a variable may give more fields" },
      { withVariable, atMostTwo, NO_VIOLATION, "two elements, two allowed" },
      { twoCalls, atMostTwo, NO_VIOLATION, "single-field calls count one each" },
      { twoCalls->nextArg, fiveToTen, CARDINALITY_VIOLATION, "one call, five needed" },
      { multifieldCall, fiveToTen, NO_VIOLATION, "multifield variable" },
      { mixed, integers, TYPE_VIOLATION, "symbol among integers" },
      { mixed, nullptr, NO_VIOLATION, "no record" }
     };
   for (const chainCase &tc : cases)
     {
      EXPECT_EQ(ConstraintCheckExpressionChain(theEnv, tc.chain, tc.record), tc.expected)
        << tc.what;
     }

   for (struct expr *e : { threeSymbols, withVariable, twoCalls, multifieldCall, mixed })
     { ReturnExpression(theEnv, e); }
   for (struct constraintRecord *c : { atMostTwo, fiveToTen, integers })
     { RemoveConstraint(theEnv, c); }
  }

TEST_F(ConstraintCheckTest, ExpressionCheckDescendsIntoArguments)
  {
   struct constraintRecord *symbols = Record(theEnv, "(type SYMBOL)");
   struct expr *call = Call("set-static-constraint-checking");
   EXPECT_EQ(ConstraintCheckExpression(theEnv, call, symbols), NO_VIOLATION);
   // The call itself still fits symbols; the violation comes from its argument, since the same
   // record is applied to argList too.
   call->argList = GenConstant(theEnv, INTEGER, Int(3));
   EXPECT_EQ(ConstraintCheckExpression(theEnv, call, symbols), TYPE_VIOLATION);
   EXPECT_EQ(ConstraintCheckExpression(theEnv, call, nullptr), NO_VIOLATION);
   ReturnExpression(theEnv, call);
   RemoveConstraint(theEnv, symbols);
  }

TEST_F(ConstraintCheckTest, UnmatchableOnlyWithoutAnyTypeOrMultifield)
  {
   EXPECT_FALSE(UnmatchableConstraint(nullptr));
   struct constraintRecord *c = GetConstraintRecord(theEnv);
   EXPECT_FALSE(UnmatchableConstraint(c));
   // A new record allows any type. With that flag cleared no type is left, so nothing can match
   // until multifields or a single type, here void, are allowed.
   c->anyAllowed = FALSE;
   EXPECT_TRUE(UnmatchableConstraint(c));
   c->multifieldsAllowed = TRUE;
   EXPECT_FALSE(UnmatchableConstraint(c));
   c->multifieldsAllowed = FALSE;
   c->voidAllowed = TRUE;
   EXPECT_FALSE(UnmatchableConstraint(c));
   RemoveConstraint(theEnv, c);
  }

TEST_F(ConstraintCheckTest, ViolationMessageTexts)
  {
   struct constraintRecord *range = Record(theEnv, "(range 1 5)");
   struct constraintRecord *open = Record(theEnv, "(range ?VARIABLE 2.5)");
   struct constraintRecord *twoRanges = Record(theEnv, "(range 1 5)");
   // Gives the record two ranges, 1 to 5 and 10 to 20; the message writes the minimums first and
   // the maximums after them, as 1 10 to 5 20.
   twoRanges->minValue->nextArg = GenConstant(theEnv, INTEGER, Int(10));
   twoRanges->maxValue->nextArg = GenConstant(theEnv, INTEGER, Int(20));
   SYMBOL_HN *slot = (SYMBOL_HN *) Sym("age");

   struct messageCase
     {
      const char *what;
      const char *place;
      int command;
      int pattern;
      SYMBOL_HN *slot;
      int field;
      int violation;
      struct constraintRecord *record;
      int prelude;
      const char *expected;
     };
   // In these rows the heading with the error code appears where prelude is set and what is given.
   // The place comes from pattern when that is above 0, otherwise from place, which is worded as a
   // command when command is TRUE. For a bad function return value fixed words replace what, so
   // "ignored" does not show. A null slot with a field of 0 drops the closing part that names
   // them, and an open minimum is printed as -oo.
   const messageCase cases[] =
     {
      { "A literal slot value", "assert", TRUE, 0, slot, 0, TYPE_VIOLATION, nullptr, TRUE,
        "\n[CSTRNCHK1] A literal slot value found in the assert command\n"
        "does not match the allowed types for slot age.\n" },
      { "ignored", nullptr, FALSE, 2, nullptr, 3, FUNCTION_RETURN_TYPE_VIOLATION, nullptr, TRUE,
        "\n[CSTRNCHK1] The function return value found in CE #2\n"
        "does not match the allowed types for field #3.\n" },
      { "A literal restriction value", nullptr, FALSE, 1, slot, 0, RANGE_VIOLATION, range, TRUE,
        "\n[CSTRNCHK1] A literal restriction value found in CE #1\n"
        "does not fall in the allowed range 1 to 5 for slot age.\n" },
      { nullptr, nullptr, FALSE, 0, nullptr, 0, RANGE_VIOLATION, open, FALSE,
        "\ndoes not fall in the allowed range -oo to 2.5.\n" },
      { nullptr, nullptr, FALSE, 0, nullptr, 0, RANGE_VIOLATION, twoRanges, FALSE,
        "\ndoes not fall in the allowed range 1 10 to 5 20.\n" },
      { "An expression", "the default attribute", FALSE, 0, slot, 0, ALLOWED_VALUES_VIOLATION,
        nullptr, TRUE,
        "\n[CSTRNCHK1] An expression found in the default attribute\n"
        "does not match the allowed values for slot age.\n" },
      { nullptr, "fact f-1     ", FALSE, 0, slot, 0, CARDINALITY_VIOLATION, nullptr, FALSE,
        "found in fact f-1     \ndoes not satisfy the cardinality restrictions for slot age.\n" },
      { "x", nullptr, FALSE, 0, nullptr, 0, ALLOWED_CLASSES_VIOLATION, nullptr, FALSE,
        "\ndoes not match the allowed classes.\n" },
      { nullptr, nullptr, FALSE, 0, nullptr, 0, TYPE_VIOLATION, nullptr, TRUE,
        "\ndoes not match the allowed types.\n" }
     };
   // Drops anything written so far, so that the first comparison sees only its own message.
   capture->Take();
   for (const messageCase &tc : cases)
     {
      ConstraintViolationErrorMessage(theEnv, tc.what, tc.place, tc.command, tc.pattern,
                                      tc.slot, tc.field, tc.violation, tc.record, tc.prelude);
      EXPECT_EQ(capture->Take(), tc.expected);
     }
   // Wording a violation does not raise the evaluation error flag, so a caller that wants it set
   // must do so itself.
   EXPECT_FALSE(GetEvaluationError(theEnv));

   for (struct constraintRecord *c : { range, open, twoRanges })
     { RemoveConstraint(theEnv, c); }
  }
