/*
 * Pins down how constraint records are created, compared, copied, shared and derived from
 * expressions and from type letters. A record starts out private. AddConstraint hands it to a
 * table in the environment that merges equal records and counts their uses, and RemoveConstraint
 * gives up a private record or one use of a shared one. The tests balance the two calls by hand,
 * so an added expectation that takes a use needs a matching removal. Expected types, lists and
 * ranges are compared as text from the helpers, where "any" stands for a set anyAllowed and an
 * empty string for no type at all.
 */
#include "constraint_helpers.h"

namespace
  {
   class ConstraintRecordTest : public EnvironmentTest
     {
      protected:
         void *Sym(const char *text) { return EnvAddSymbol(theEnv, text); }
         void *Int(vorteInteger value) { return EnvAddLong(theEnv, value); }
         void *Flt(double value) { return EnvAddDouble(theEnv, value); }

         /* A record allowing only symbols, restricted to the given one. */
         struct constraintRecord *SymbolRecord(const char *symbol)
           {
            struct constraintRecord *rv = GetConstraintRecord(theEnv);
            // A fresh record has anyAllowed set, which would let other types through beside
            // symbols, so it is cleared before the one specific flag is set.
            rv->anyAllowed = FALSE;
            rv->symbolsAllowed = TRUE;
            rv->symbolRestriction = TRUE;
            // The list is generated anew on each call, so two records for the same symbol are
            // equal in content but do not share a list. The sharing tests depend on that.
            rv->restrictionList = GenConstant(theEnv, SYMBOL, Sym(symbol));
            return rv;
           }
     };
  }

TEST_F(ConstraintRecordTest, CheckingSwitchesStartStaticOnDynamicOff)
  {
   EXPECT_TRUE(EnvGetStaticConstraintChecking(theEnv));
   EXPECT_FALSE(EnvGetDynamicConstraintChecking(theEnv));
   // The setters answer the previous value, not the new one: turning the switch on answers FALSE,
   // and turning it off again answers TRUE.
   EXPECT_FALSE(EnvSetDynamicConstraintChecking(theEnv, TRUE));
   EXPECT_TRUE(EnvSetDynamicConstraintChecking(theEnv, FALSE));
   EXPECT_TRUE(EnvSetStaticConstraintChecking(theEnv, FALSE));
   EXPECT_FALSE(EnvGetStaticConstraintChecking(theEnv));
  }

TEST_F(ConstraintRecordTest, FreshRecordAllowsAnySingleValue)
  {
   struct constraintRecord *c = GetConstraintRecord(theEnv);
   EXPECT_TRUE(c->anyAllowed);
   EXPECT_TRUE(c->singlefieldsAllowed);
   EXPECT_FALSE(c->multifieldsAllowed);
   // While anyAllowed is set the specific type flags stay clear; the general flag alone stands for
   // all of them.
   EXPECT_FALSE(c->symbolsAllowed || c->anyRestriction || c->voidAllowed);
   EXPECT_EQ(RangeText(c->minValue, c->maxValue), "-oo..+oo");
   // A number of fields cannot be negative, so this range starts at 0 where the value range starts
   // at minus infinity.
   EXPECT_EQ(RangeText(c->minFields, c->maxFields), "0..+oo");
   EXPECT_EQ(c->restrictionList, nullptr);
   EXPECT_EQ(c->allowedClassList, nullptr);
   EXPECT_EQ(c->multifield, nullptr);
   // Bucket -1 with count 0 marks a record that is not in the shared table.
   EXPECT_EQ(c->bucket, -1);
   EXPECT_EQ(c->count, 0);
   RemoveConstraint(theEnv, c);
  }

TEST_F(ConstraintRecordTest, EqualRecordsAreSharedByUseCount)
  {
   // The record passed in is given away: AddConstraint may answer an equal one already in the
   // table, so only the returned pointer may be used afterwards.
   struct constraintRecord *first = AddConstraint(theEnv, SymbolRecord("red"));
   struct constraintRecord *second = AddConstraint(theEnv, SymbolRecord("red"));
   EXPECT_EQ(first, second);
   EXPECT_EQ(first->count, 2);
   // Entering the table replaces the bucket of -1 by a real index.
   EXPECT_GE(first->bucket, 0);
   EXPECT_EQ(ListText(first->restrictionList), "red");

   struct constraintRecord *other = AddConstraint(theEnv, SymbolRecord("green"));
   EXPECT_NE(other, first);
   EXPECT_EQ(other->count, 1);

   // Since second is the same pointer as first, this drops one of two uses. The record stays in
   // the table at count 1, where the next equal record finds it.
   RemoveConstraint(theEnv, second);
   EXPECT_EQ(first->count, 1);
   struct constraintRecord *third = AddConstraint(theEnv, SymbolRecord("red"));
   EXPECT_EQ(third, first);
   EXPECT_EQ(first->count, 2);

   /* A record that is shared already gains a use. */
   EXPECT_EQ(AddConstraint(theEnv, first), first);
   // The count went 2, 1 after the removal, 2 with third and now 3. Adding a record to itself must
   // not release it as a duplicate, which the intact list below confirms.
   EXPECT_EQ(first->count, 3);
   EXPECT_EQ(ListText(first->restrictionList), "red");

   // Three uses are outstanding on one record, as first and third are the same pointer; other has
   // its own single use.
   RemoveConstraint(theEnv, first);
   RemoveConstraint(theEnv, first);
   RemoveConstraint(theEnv, third);
   RemoveConstraint(theEnv, other);
  }

TEST_F(ConstraintRecordTest, MultifieldRecordTakesPartInSharing)
  {
   struct constraintRecord *plain = GetConstraintRecord(theEnv);
   plain->multifieldsAllowed = TRUE;
   struct constraintRecord *nested = CopyConstraintRecord(theEnv, plain);
   // From here on the two records differ only in the nested one, so the comparison has to descend
   // into it to tell them apart. The outer record owns it, and it gets no removal of its own.
   nested->multifield = SymbolRecord("a");
   EXPECT_FALSE(ConstraintCompare(plain, nested));

   struct constraintRecord *nestedCopy = CopyConstraintRecord(theEnv, nested);
   EXPECT_TRUE(ConstraintCompare(nested, nestedCopy));
   // Equal records must hash alike, or the table would look for a duplicate in the wrong bucket
   // and never share it.
   EXPECT_EQ(HashConstraint(nested), HashConstraint(nestedCopy));

   struct constraintRecord *shared = AddConstraint(theEnv, nested);
   EXPECT_EQ(AddConstraint(theEnv, nestedCopy), shared);
   ASSERT_NE(shared->multifield, nullptr);
   EXPECT_EQ(ListText(shared->multifield->restrictionList), "a");
   struct constraintRecord *sharedPlain = AddConstraint(theEnv, plain);
   EXPECT_NE(sharedPlain, shared);

   // Both nested and nestedCopy ended up as uses of this record, hence two removals; the plain one
   // was added once.
   RemoveConstraint(theEnv, shared);
   RemoveConstraint(theEnv, shared);
   RemoveConstraint(theEnv, sharedPlain);
  }

TEST_F(ConstraintRecordTest, CopyOfSharedRecordIsDeepAndUnshared)
  {
   struct constraintRecord *shared = AddConstraint(theEnv, SymbolRecord("red"));
   struct constraintRecord *copy = CopyConstraintRecord(theEnv, shared);
   // The copy must not inherit the table's bookkeeping: with the original's bucket and count it
   // would pass for a shared record when removed.
   EXPECT_EQ(copy->bucket, -1);
   EXPECT_EQ(copy->count, 0);
   EXPECT_EQ(copy->next, nullptr);
   EXPECT_NE(copy->restrictionList, shared->restrictionList);
   // Bucket and count differ here (-1 and 0 against a table index and 1), so the comparison looks
   // at content alone.
   EXPECT_TRUE(ConstraintCompare(copy, shared));

   // Taking the only allowed constant out of the copy would show in the shared record if the two
   // had a list in common.
   RemoveConstantFromConstraint(theEnv, SYMBOL, Sym("red"), copy);
   EXPECT_EQ(ListText(shared->restrictionList), "red");
   EXPECT_TRUE(shared->symbolsAllowed);

   RemoveConstraint(theEnv, copy);
   RemoveConstraint(theEnv, shared);
   EXPECT_EQ(CopyConstraintRecord(theEnv, nullptr), nullptr);
  }

TEST_F(ConstraintRecordTest, RecordsOutsideTheTableAreLeftAlone)
  {
   RemoveConstraint(theEnv, nullptr);
   EXPECT_EQ(AddConstraint(theEnv, nullptr), nullptr);

   /* A record of a loaded image: its bucket says nothing. */
   struct constraintData *data = ConstraintData(theEnv);
   // The record under test is the second of two, so its address is not the one LoadedConstraints
   // holds.
   struct constraintRecord *image = (struct constraintRecord *)
     genalloc(theEnv, 2 * sizeof(struct constraintRecord));
   // Elsewhere -1 means a private record to release and 3 a table entry to count down. For a
   // record inside the loaded image neither may happen.
   for (int bucket : { -1, 3 })
     {
      memset(image, 0, 2 * sizeof(struct constraintRecord));
      image[1].bucket = bucket;
      image[1].count = 1;
      data->LoadedConstraints = image;
      data->NumberOfConstraints = 2;
      RemoveConstraint(theEnv, &image[1]);
      EXPECT_EQ(image[1].count, 1);
      // Adding an image record answers the same pointer without counting a use or moving it into
      // the table.
      EXPECT_EQ(AddConstraint(theEnv, &image[1]), &image[1]);
      EXPECT_EQ(image[1].count, 1);
      EXPECT_EQ(image[1].bucket, bucket);
     }

   /* A record that claims a bucket it is not in. */
   image[0].bucket = 5;
   image[0].count = 1;
   // The image has to be withdrawn first, or image[0] would still count as loaded and its false
   // bucket would not be put to the test. It also keeps the environment from pointing at memory
   // freed below.
   data->LoadedConstraints = nullptr;
   data->NumberOfConstraints = 0;
   RemoveConstraint(theEnv, &image[0]);
   // The record is not found in bucket 5, so its count stays 1 instead of dropping to 0.
   EXPECT_EQ(image[0].count, 1);
   genfree(theEnv, image, 2 * sizeof(struct constraintRecord));
  }

TEST_F(ConstraintRecordTest, SetConstraintTypeReportsEarlierPermission)
  {
   // The earlier type is set first, with -1 for none; expected is the answer to setting type after
   // it, and types the text of the flags both leave behind.
   struct typeCase
     {
      int earlier;
      int type;
      int expected;
      const char *types;
     };
   // A group type answers TRUE when just one member was allowed before, as NUMBER does after
   // INTEGER, yet allows the whole group. SINGLE_VARIABLE names no type flag: it answers TRUE and
   // leaves the text empty rather than "any", as anyAllowed is cleared all the same.
   const typeCase cases[] =
     {
      { -1, SYMBOL, FALSE, "SYMBOL" },
      { SYMBOL, SYMBOL, TRUE, "SYMBOL" },
      { INTEGER, NUMBER, TRUE, "FLOAT INTEGER" },
      { FLOAT, INTEGER, FALSE, "FLOAT INTEGER" },
      { STRING, LEXEME, TRUE, "SYMBOL STRING" },
      { -1, INSTANCE, FALSE, "INSTANCE-NAME INSTANCE-ADDRESS" },
      { -1, EXTERNAL_ADDRESS, FALSE, "EXTERNAL-ADDRESS" },
      { -1, FACT_ADDRESS, FALSE, "FACT-ADDRESS" },
      { -1, RVOID, FALSE, "VOID" },
      { -1, SINGLE_VARIABLE, TRUE, "" }
     };
   for (const typeCase &tc : cases)
     {
      struct constraintRecord *c = GetConstraintRecord(theEnv);
      if (tc.earlier >= 0) SetConstraintType(tc.earlier, c);
      EXPECT_EQ(SetConstraintType(tc.type, c), tc.expected) << tc.types;
      EXPECT_EQ(TypesText(c), tc.types);
      RemoveConstraint(theEnv, c);
     }

   struct constraintRecord *c = GetConstraintRecord(theEnv);
   EXPECT_FALSE(SetConstraintType(MULTIFIELD, c));
   EXPECT_TRUE(c->multifieldsAllowed);
   EXPECT_FALSE(c->anyAllowed);
   // UNKNOWN_TOKEN brings the general permission back. The answer is FALSE because the MULTIFIELD
   // call before it had cleared anyAllowed.
   EXPECT_FALSE(SetConstraintType(UNKNOWN_TOKEN, c));
   EXPECT_TRUE(c->anyAllowed);
   RemoveConstraint(theEnv, c);
  }

TEST_F(ConstraintRecordTest, AnyFlagHelpersSwapTheGeneralAndSpecificFlags)
  {
   struct constraintRecord *c = GetConstraintRecord(theEnv);
   SetAnyAllowedFlags(c, FALSE);
   EXPECT_EQ(TypesText(c), "SYMBOL STRING FLOAT INTEGER INSTANCE-NAME INSTANCE-ADDRESS "
                           "EXTERNAL-ADDRESS FACT-ADDRESS VOID");
   SetAnyAllowedFlags(c, TRUE);
   EXPECT_TRUE(c->anyAllowed);
   EXPECT_FALSE(c->symbolsAllowed || c->voidAllowed);

   // Set beforehand because the restriction helper must not touch it: the flag has to survive both
   // calls below.
   c->allowedClassesRestriction = TRUE;
   SetAnyRestrictionFlags(c, FALSE);
   EXPECT_FALSE(c->anyRestriction);
   EXPECT_TRUE(c->symbolRestriction && c->stringRestriction && c->floatRestriction &&
               c->integerRestriction && c->instanceNameRestriction);
   SetAnyRestrictionFlags(c, TRUE);
   EXPECT_TRUE(c->anyRestriction);
   EXPECT_FALSE(c->symbolRestriction || c->instanceNameRestriction);
   EXPECT_TRUE(c->allowedClassesRestriction);
   RemoveConstraint(theEnv, c);
  }

TEST_F(ConstraintRecordTest, CompareNumbersHandlesInfinitiesAndMixedTypes)
  {
   // The infinities are symbols, so they come with type SYMBOL and count as numbers only by being
   // these particular values; another symbol such as abc is not comparable.
   void *posInf = SymbolData(theEnv)->PositiveInfinity;
   void *negInf = SymbolData(theEnv)->NegativeInfinity;
   struct compareCase
     {
      int type1;
      void *value1;
      int type2;
      void *value2;
      int expected;
     };
   // Mixed types compare by value: 5.0 equals 5, while 5 is less than 5.5, which cutting the float
   // to an integer would turn into EQUAL. A string that reads as a number is still not one.
   const compareCase cases[] =
     {
      { INTEGER, Int(3), INTEGER, Int(3), EQUAL },
      { INTEGER, Int(2), INTEGER, Int(3), LESS_THAN },
      { INTEGER, Int(-1), INTEGER, Int(-7), GREATER_THAN },
      { FLOAT, Flt(5.0), INTEGER, Int(5), EQUAL },
      { INTEGER, Int(5), FLOAT, Flt(5.5), LESS_THAN },
      { FLOAT, Flt(2.5), FLOAT, Flt(2.25), GREATER_THAN },
      { SYMBOL, posInf, INTEGER, Int(100), GREATER_THAN },
      { SYMBOL, negInf, FLOAT, Flt(-1e300), LESS_THAN },
      { INTEGER, Int(100), SYMBOL, posInf, LESS_THAN },
      { INTEGER, Int(100), SYMBOL, negInf, GREATER_THAN },
      { SYMBOL, posInf, SYMBOL, posInf, EQUAL },
      { SYMBOL, posInf, SYMBOL, negInf, GREATER_THAN },
      { SYMBOL, Sym("abc"), INTEGER, Int(1), NOT_COMPARABLE },
      { STRING, Sym("1"), FLOAT, Flt(1.0), NOT_COMPARABLE }
     };
   for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); i++)
     {
      const compareCase &tc = cases[i];
      EXPECT_EQ(CompareNumbers(theEnv, tc.type1, tc.value1, tc.type2, tc.value2), tc.expected)
        << "case " << i;
     }
  }

TEST_F(ConstraintRecordTest, ExpressionRecordsDescribeConstantsAndVariables)
  {
   struct exprCase
     {
      unsigned short type;
      void *value;
      const char *types;
      const char *list;
      bool multifields;
     };
   // Constants give their type and a one-item list, written with quotes for strings and brackets
   // for instance names. An instance address gives only its type. A variable's value is not known
   // beforehand, so it allows any type and multifields too.
   const exprCase cases[] =
     {
      { INTEGER, Int(7), "INTEGER", "7", false },
      { FLOAT, Flt(1.5), "FLOAT", "1.5f", false },
      { SYMBOL, Sym("a"), "SYMBOL", "a", false },
      { STRING, Sym("s"), "STRING", "\"s\"", false },
      { INSTANCE_NAME, Sym("i"), "INSTANCE-NAME", "[i]", false },
      { INSTANCE_ADDRESS, nullptr, "INSTANCE-ADDRESS", "", false },
      { SINGLE_VARIABLE, Sym("x"), "any", "", true },
      { MULTI_GBL_VARIABLE, Sym("g"), "any", "", true }
     };
   for (const exprCase &tc : cases)
     {
      struct expr *e = GenConstant(theEnv, tc.type, tc.value);
      struct constraintRecord *c = ExpressionToConstraintRecord(theEnv, e);
      EXPECT_EQ(TypesText(c), tc.types);
      EXPECT_EQ(ListText(c->restrictionList), tc.list);
      EXPECT_EQ((bool) c->multifieldsAllowed, tc.multifields) << tc.types;
      RemoveConstraint(theEnv, c);
      ReturnExpression(theEnv, e);
     }

   // No expression at all means no possible value, so the record is one that nothing can match,
   // not one that allows everything.
   struct constraintRecord *c = ExpressionToConstraintRecord(theEnv, nullptr);
   EXPECT_TRUE(UnmatchableConstraint(c));
   RemoveConstraint(theEnv, c);

   struct expr *e = GenConstant(theEnv, INTEGER, Int(3));
   c = ExpressionToConstraintRecord(theEnv, e);
   // A constant restricts its own type only; the general restriction flag stays clear.
   EXPECT_TRUE(c->integerRestriction);
   EXPECT_FALSE(c->anyRestriction);
   RemoveConstraint(theEnv, c);
   ReturnExpression(theEnv, e);
  }

TEST_F(ConstraintRecordTest, ArgumentLettersMapToTypes)
  {
   struct letterCase
     {
      int letter;
      const char *types;
      bool multifields;
      bool singlefields;
     };
   // The letter m allows multifields alone, while q and u allow them beside single values. A
   // letter without a mapping, such as *, leaves no type but still single fields.
   const letterCase cases[] =
     {
      { 'a', "EXTERNAL-ADDRESS", false, true },
      { 'd', "FLOAT", false, true },
      { 'e', "SYMBOL INSTANCE-NAME INSTANCE-ADDRESS", false, true },
      { 'g', "SYMBOL FLOAT INTEGER", false, true },
      { 'h', "SYMBOL INTEGER INSTANCE-NAME INSTANCE-ADDRESS FACT-ADDRESS", false, true },
      { 'l', "INTEGER", false, true },
      { 'j', "SYMBOL STRING INSTANCE-NAME", false, true },
      { 'k', "SYMBOL STRING", false, true },
      { 'm', "", true, false },
      { 'n', "FLOAT INTEGER", false, true },
      { 'o', "INSTANCE-NAME", false, true },
      { 'p', "SYMBOL INSTANCE-NAME", false, true },
      { 'q', "SYMBOL STRING", true, true },
      { 's', "STRING", false, true },
      { 'u', "any", true, true },
      { 'v', "VOID", false, true },
      { 'w', "SYMBOL", false, true },
      { 'x', "INSTANCE-ADDRESS", false, true },
      { 'y', "FACT-ADDRESS", false, true },
      { 'z', "SYMBOL INTEGER FACT-ADDRESS", false, true },
      { '*', "", false, true }
     };
   for (const letterCase &tc : cases)
     {
      struct constraintRecord *c = ArgumentTypeToConstraintRecord(theEnv, tc.letter);
      EXPECT_EQ(TypesText(c), tc.types) << (char) tc.letter;
      EXPECT_EQ((bool) c->multifieldsAllowed, tc.multifields) << (char) tc.letter;
      EXPECT_EQ((bool) c->singlefieldsAllowed, tc.singlefields) << (char) tc.letter;
      RemoveConstraint(theEnv, c);
     }
  }

TEST_F(ConstraintRecordTest, ReturnTypeLettersMapToTypes)
  {
   struct FunctionDefinition fake;
   // Only returnValueType is filled in for each case; the zeroed rest keeps stray stack contents
   // out of the result.
   memset(&fake, 0, sizeof(fake));
   // These letters are read separately from the argument letters: e stands for three types as an
   // argument but for none as a return type.
   const struct { char letter; const char *types; bool multifields; } cases[] =
     {
      { 'b', "SYMBOL", false }, { 'c', "SYMBOL", false }, { 'f', "FLOAT", false },
      { 'i', "INTEGER", false }, { 'j', "SYMBOL STRING INSTANCE-NAME", false },
      { 'k', "SYMBOL STRING", false }, { 'm', "", true }, { 'n', "FLOAT INTEGER", false },
      { 'o', "INSTANCE-NAME", false }, { 's', "STRING", false }, { 'u', "any", true },
      { 'v', "VOID", false }, { 'x', "INSTANCE-ADDRESS", false },
      { 'a', "EXTERNAL-ADDRESS", false }, { 'e', "", false }
     };
   for (const auto &tc : cases)
     {
      fake.returnValueType = tc.letter;
      struct constraintRecord *c = FunctionCallToConstraintRecord(theEnv, &fake);
      EXPECT_EQ(TypesText(c), tc.types) << tc.letter;
      EXPECT_EQ((bool) c->multifieldsAllowed, tc.multifields) << tc.letter;
      RemoveConstraint(theEnv, c);
     }

   // The same mapping reached through a real call expression, whose value is the function's
   // definition. The function answers a truth value, which is a symbol.
   struct FunctionDefinition *registered = FindFunction(theEnv, "get-static-constraint-checking");
   ASSERT_NE(registered, nullptr);
   struct expr *call = GenConstant(theEnv, FUNCTION_CALL, registered);
   struct constraintRecord *c = ExpressionToConstraintRecord(theEnv, call);
   EXPECT_EQ(TypesText(c), "SYMBOL");
   RemoveConstraint(theEnv, c);
   ReturnExpression(theEnv, call);
  }
