/*
 * Feeds constraint attribute text to the parser and compares the outcome, either the exact printed
 * message or the contents of the resulting record. The message helpers build expected output, and
 * the fixture's Parse runs parsing, then the conflict check, and returns what was captured. Tests
 * that look inside a record obtain it from Record and render it with TypesText, ListText and
 * RangeText. The overlay and merge tests also keep the parse record, which notes the attributes
 * that were given, because it decides what is taken from another constraint. Cases of a test share
 * one environment, so each removes its records before the next.
 */
#include "constraint_helpers.h"

namespace
  {
   // The caller supplies the word "attribute" as part of location, while the other message helpers
   // add it themselves. The full stop is added here.
   std::string Syntax(const char *location)
     {
      return std::string("\n[PRNTUTIL2] Syntax Error:  Check appropriate syntax for ") +
             location + ".\n";
     }

   // The order of the arguments matters: first is the attribute being read when the clash is
   // noticed, second the one that came earlier in the text. "(range 1 10) (allowed-integers 1)"
   // therefore expects allowed-integers first and range second.
   std::string Conjunction(const char *first, const char *second)
     {
      return std::string("\n[CSTRNPSR3] The ") + first + " attribute cannot be used\n" +
             "in conjunction with the " + second + " attribute.\n";
     }

   // The type attribute is a fixed part of this message, so only the other attribute is passed,
   // wherever type stands in the text.
   std::string Conflict(const char *second)
     {
      return std::string("\n[CSTRNPSR1] The type attribute conflicts with the ") + second +
             " attribute.\n";
     }

   // This message ends without a full stop, unlike the ones above, and the comparison is exact.
   std::string WrongType(const char *attribute)
     {
      return std::string("\n[CSTRNPSR4] Value does not match the expected type for the ") +
             attribute + " attribute\n";
     }

   class ConstraintParseTest : public EnvironmentTest
     {
      protected:
         /* Parses the attributes, checks them for conflicts when they parsed,
            and returns what was printed; ok tells whether both passed. */
         std::string Parse(const char *text, bool multislot, bool *ok)
           {
            // The result is dropped on purpose: output left from earlier work must not be mixed
            // with what this parse prints.
            capture->Take();
            struct constraintRecord *c = ParseAttributes(theEnv, text, multislot, ok);
            // The conflict check runs only on a record that parsed, so a syntax error yields its
            // own message and nothing more. "(type SYMBOL) (range 1 10)" is well formed and gets
            // past the parser; it is this step that turns ok to false and prints the conflict.
            if (*ok) *ok = CheckConstraintParseConflicts(theEnv, c);
            // The record is handed back on both paths, after a failed parse as well as after a
            // good one.
            RemoveConstraint(theEnv, c);
            // An error can leave these flags set in the environment, and the cases of a loop share
            // it. Clearing both keeps one failing case from influencing the next.
            SetEvaluationError(theEnv, FALSE);
            SetHaltExecution(theEnv, FALSE);
            return capture->Take();
           }
     };
  }

TEST_F(ConstraintParseTest, StandardConstraintNamesTheAttributes)
  {
   for (const char *name : { "type", "range", "cardinality", "allowed-symbols",
                             "allowed-strings", "allowed-lexemes", "allowed-integers",
                             "allowed-floats", "allowed-numbers", "allowed-instance-names",
                             "allowed-classes", "allowed-values" })
     { EXPECT_TRUE(StandardConstraint(name)) << name; }
   // Near misses are refused: the match is case-sensitive, so "Type" is not "type", and "default"
   // is a slot attribute but not a constraint.
   for (const char *name : { "default", "Type", "allowed-instances", "" })
     { EXPECT_FALSE(StandardConstraint(name)) << name; }
  }

TEST_F(ConstraintParseTest, AttributeErrors)
  {
   // One failing input. The text may hold several attributes in a row, since some errors only
   // arise from their combination.
   struct errorCase
     {
      const char *text;
      // Passed on to the parser, which accepts cardinality only when this is true; the same
      // attribute gives a different error without it.
      bool multislot;
      // The complete captured output, so a second message printed for the same input would also
      // fail the case.
      std::string expected;
     };
   // The rows go from single attributes to pairs that exclude each other, then bounds, then
   // conflicts with type. When an attribute clashes with two earlier ones, just one message is
   // expected: allowed-integers, allowed-floats, then allowed-numbers names allowed-floats only. A
   // range must suit the type of its bounds too: "(type FLOAT) (range ?VARIABLE 3)" conflicts
   // because 3 is an integer, and "(type INTEGER) (range 1.5 10.0)" because both bounds are
   // floats.
   const errorCase cases[] =
     {
      { "(type ?VARIABLE SYMBOL)", false, Syntax("type attribute") },
      { "(type SYMBOL ?VARIABLE)", false, Syntax("type attribute") },
      { "(type ?VARIABLE ?VARIABLE)", false, Syntax("type attribute") },
      { "(type SYMBOL SYMBOL)", false, Syntax("type attribute") },
      { "(type INTEGER NUMBER)", false, Syntax("type attribute") },
      { "(type symbol)", false, Syntax("type attribute") },
      { "(type ?x)", false, Syntax("type attribute") },
      { "(type 1)", false, Syntax("type attribute") },
      { "(type)", false, Syntax("type attribute") },
      { "(allowed-symbols a ?VARIABLE)", false, Syntax("allowed-symbols attribute") },
      { "(allowed-symbols ?VARIABLE a)", false, Syntax("allowed-symbols attribute") },
      { "(allowed-symbols ?x)", false, Syntax("allowed-symbols attribute") },
      { "(allowed-symbols (a))", false, Syntax("allowed-symbols attribute") },
      { "(allowed-symbols)", false, Syntax("allowed-symbols attribute") },
      { "(allowed-integers 1 2.0)", false, WrongType("allowed-integers") },
      { "(allowed-symbols \"s\")", false, WrongType("allowed-symbols") },
      { "(allowed-numbers a)", false, WrongType("allowed-numbers") },
      { "(allowed-lexemes [i])", false, WrongType("allowed-lexemes") },
      { "(allowed-instance-names i)", false, WrongType("allowed-instance-names") },
      { "(allowed-classes 1)", false, WrongType("allowed-classes") },
      { "(allowed-lexemes a) (allowed-symbols b)", false,
        Conjunction("allowed-symbols", "allowed-lexemes") },
      { "(allowed-lexemes a) (allowed-strings \"b\")", false,
        Conjunction("allowed-strings", "allowed-lexemes") },
      { "(allowed-symbols a) (allowed-strings \"s\") (allowed-lexemes b)", false,
        Conjunction("allowed-lexemes", "allowed-symbols") },
      { "(allowed-strings \"s\") (allowed-lexemes b)", false,
        Conjunction("allowed-lexemes", "allowed-strings") },
      { "(allowed-numbers 1) (allowed-integers 2)", false,
        Conjunction("allowed-integers", "allowed-number") },
      { "(allowed-numbers 1) (allowed-floats 2.0)", false,
        Conjunction("allowed-floats", "allowed-number") },
      { "(allowed-integers 1) (allowed-floats 2.0) (allowed-numbers 3)", false,
        Conjunction("allowed-numbers", "allowed-floats") },
      { "(allowed-integers 1) (allowed-numbers 3)", false,
        Conjunction("allowed-numbers", "allowed-integers") },
      { "(allowed-strings \"s\") (allowed-integers 1) (allowed-values 1)", false,
        Conjunction("allowed-values", "allowed-strings") },
      { "(allowed-values a) (allowed-classes A)", false,
        Conjunction("allowed-classes", "allowed-values") },
      { "(range 1 10) (allowed-integers 1)", false, Conjunction("allowed-integers", "range") },
      { "(range 1 10) (allowed-values 1)", false, Conjunction("allowed-values", "range") },
      { "(allowed-floats 1.0) (allowed-values 1) (range 1 2)", false,
        Conjunction("allowed-values", "allowed-floats") },
      { "(allowed-numbers 1.0) (range 1 2)", false, Conjunction("range", "allowed-numbers") },
      { "(allowed-instance-names [a]) (allowed-instance-names [b])", false,
        "\n[PRNTUTIL5] The allowed-instance-names attribute has already been parsed.\n" },
      { "(type SYMBOL) (type STRING)", false,
        "\n[PRNTUTIL5] The type attribute has already been parsed.\n" },
      { "(range 5 1)", false,
        "\n[CSTRNPSR2] Minimum range value must be less than\n"
        "or equal to the maximum range value\n" },
      { "(cardinality 5 1)", true,
        "\n[CSTRNPSR2] Minimum cardinality value must be less than\n"
        "or equal to the maximum cardinality value\n" },
      { "(range 1 2 3)", false, Syntax("range attribute") },
      { "(cardinality 1 2 3)", true, Syntax("range attribute") },
      { "(range a 2)", false, Syntax("range attribute") },
      { "(range 1 ?x)", false, Syntax("range attribute") },
      { "(cardinality 1.5 3)", true, Syntax("cardinality attribute") },
      { "(cardinality 1 2)", false,
        "\n[CSTRNPSR5] The cardinality attribute can only be used with multifield slots.\n" },
      { "(type SYMBOL) (range 1 10)", false, Conflict("range") },
      { "(type FLOAT) (range ?VARIABLE 3)", false, Conflict("range") },
      { "(type INTEGER) (range 1.5 10.0)", false, Conflict("range") },
      { "(type SYMBOL) (allowed-integers 1)", false, Conflict("allowed-integers/numbers") },
      { "(type SYMBOL) (allowed-floats 1.0)", false, Conflict("allowed-floats/numbers") },
      { "(type INTEGER) (allowed-symbols a)", false, Conflict("allowed-symbols") },
      { "(type SYMBOL) (allowed-strings \"a\")", false, Conflict("allowed-strings") },
      { "(type STRING) (allowed-values \"a\" 1)", false, Conflict("allowed-values") },
      { "(type SYMBOL) (allowed-classes A)", false, Conflict("allowed-classes") },
      { "(type SYMBOL) (allowed-instance-names [a])", false, Conflict("allowed-instance-names") }
     };
   for (const errorCase &tc : cases)
     {
      bool ok;
      // Parse stores its verdict in ok, which has no value before the call, so this statement must
      // stay ahead of the check on ok. Both checks are needed, since a message could be printed
      // while the parse still reports success.
      EXPECT_EQ(Parse(tc.text, tc.multislot, &ok), tc.expected) << tc.text;
      EXPECT_FALSE(ok) << tc.text;
     }
  }

TEST_F(ConstraintParseTest, AcceptedAttributes)
  {
   // Several rows are the permitted neighbours of error cases. Equal bounds pass even when one is
   // an integer and the other a float, as in "(range 1 1.0)". "(type SYMBOL) (allowed-classes
   // ?VARIABLE)" passes although a class name in the same place conflicts, because the variable
   // restricts nothing. The type may also follow the value lists, since conflicts are looked for
   // after all attributes are read.
   const struct { const char *text; bool multislot; } cases[] =
     {
      { "(type SYMBOL STRING)", false },
      { "(type ?VARIABLE)", false },
      { "(type LEXEME NUMBER INSTANCE EXTERNAL-ADDRESS FACT-ADDRESS)", false },
      { "(allowed-symbols ?VARIABLE)", false },
      { "(allowed-values 1 2.5 a \"s\" [i])", false },
      { "(allowed-classes A) (allowed-values a)", false },
      { "(type INSTANCE-NAME) (allowed-classes A)", false },
      { "(type INSTANCE-ADDRESS) (allowed-classes A)", false },
      { "(type INTEGER) (range ?VARIABLE 10)", false },
      { "(type NUMBER) (range 1 1.0)", false },
      { "(cardinality ?VARIABLE ?VARIABLE)", true },
      { "(type SYMBOL) (allowed-values a b)", false },
      { "(allowed-symbols a) (allowed-integers 1) (type SYMBOL INTEGER)", false },
      { "(type SYMBOL) (allowed-classes ?VARIABLE)", false }
     };
   for (const auto &tc : cases)
     {
      bool ok;
      // Acceptance means silence: any output at all fails the case, even when ok is true.
      EXPECT_EQ(Parse(tc.text, tc.multislot, &ok), "") << tc.text;
      EXPECT_TRUE(ok) << tc.text;
     }
  }

TEST_F(ConstraintParseTest, TypeAttributeSetsTheTypeFlags)
  {
   // Some type names stand for a group and set more than one flag: NUMBER gives FLOAT and INTEGER,
   // INSTANCE gives the name and the address form, and LEXEME gives SYMBOL and STRING. ?VARIABLE
   // lifts the restriction instead of naming a type.
   const struct { const char *text, *types; } cases[] =
     {
      { "(type SYMBOL STRING)", "SYMBOL STRING" },
      { "(type ?VARIABLE)", "any" },
      { "(type NUMBER)", "FLOAT INTEGER" },
      { "(type INSTANCE)", "INSTANCE-NAME INSTANCE-ADDRESS" },
      { "(type LEXEME EXTERNAL-ADDRESS FACT-ADDRESS)",
        "SYMBOL STRING EXTERNAL-ADDRESS FACT-ADDRESS" }
     };
   for (const auto &tc : cases)
     {
      struct constraintRecord *c = Record(theEnv, tc.text);
      EXPECT_EQ(TypesText(c), tc.types) << tc.text;
      RemoveConstraint(theEnv, c);
     }
  }

TEST_F(ConstraintParseTest, AllowedAttributesFillTheirLists)
  {
   // Values from different allowed attributes are appended to one common restrictionList in the
   // order of the text, giving "a b 1 2". Class names are kept apart in allowedClassList.
   struct constraintRecord *c =
     Record(theEnv, "(allowed-symbols a b) (allowed-integers 1 2) (allowed-classes A B)");
   EXPECT_EQ(ListText(c->restrictionList), "a b 1 2");
   EXPECT_EQ(ListText(c->allowedClassList), "A B");
   // As the list mixes kinds, these flags tell which kinds it limits. Strings and floats were not
   // mentioned, so their flags must stay clear.
   EXPECT_TRUE(c->symbolRestriction && c->integerRestriction && c->allowedClassesRestriction);
   EXPECT_FALSE(c->anyRestriction || c->stringRestriction || c->floatRestriction);
   RemoveConstraint(theEnv, c);

   // allowed-values limits every type at once and therefore sets anyRestriction. The f in "2.5f"
   // is how the rendered text marks a float, which keeps it distinct from an integer.
   c = Record(theEnv, "(allowed-values 1 2.5 a \"s\" [i])");
   EXPECT_EQ(ListText(c->restrictionList), "1 2.5f a \"s\" [i]");
   EXPECT_TRUE(c->anyRestriction);
   RemoveConstraint(theEnv, c);

   // The kind says which flags the attribute must set: 0 for symbol and string together, 1 for
   // integer and float together, 2 for instance names.
   const struct { const char *text; int kind; } restrictions[] =
     {
      { "(allowed-lexemes a \"b\")", 0 }, { "(allowed-numbers 1 2.0)", 1 },
      { "(allowed-instance-names [x])", 2 }
     };
   for (const auto &tc : restrictions)
     {
      c = Record(theEnv, tc.text);
      // Each line works in both directions: the matching kind needs both flags, while for the
      // other kinds the pair must not be set together. The casts give both sides of the comparison
      // the type bool.
      EXPECT_EQ((bool) (c->symbolRestriction && c->stringRestriction), tc.kind == 0);
      EXPECT_EQ((bool) (c->integerRestriction && c->floatRestriction), tc.kind == 1);
      EXPECT_EQ((bool) c->instanceNameRestriction, tc.kind == 2);
      RemoveConstraint(theEnv, c);
     }
  }

TEST_F(ConstraintParseTest, VariableLeavesTheAttributeUnrestricted)
  {
   const char *texts[] =
     {
      "(allowed-symbols ?VARIABLE)", "(allowed-lexemes ?VARIABLE)",
      "(allowed-values ?VARIABLE)", "(allowed-classes ?VARIABLE)",
      "(allowed-numbers ?VARIABLE)"
     };
   for (const char *text : texts)
     {
      struct constraintRecord *c = Record(theEnv, text);
      // With ?VARIABLE none of the restriction flags may be set, whichever attribute it was given
      // to.
      EXPECT_FALSE(c->anyRestriction || c->symbolRestriction || c->stringRestriction ||
                   c->integerRestriction || c->floatRestriction ||
                   c->allowedClassesRestriction) << text;
      /* The variable is no value: a class list holding it would fail every
         instance, an allowed-values list would report it as a value. */
      EXPECT_EQ(c->allowedClassList, nullptr) << text;
      EXPECT_EQ(c->restrictionList, nullptr) << text;
      // The flags and lists are confirmed by use: a plain symbol has to pass even for
      // allowed-numbers and allowed-classes. Only type and value are filled in, as begin and end
      // matter for multifields alone.
      DATA_OBJECT value;
      value.type = SYMBOL;
      value.value = EnvAddSymbol(theEnv, "anything");
      EXPECT_EQ(ConstraintCheckDataObject(theEnv, &value, c), NO_VIOLATION) << text;
      RemoveConstraint(theEnv, c);
     }
  }

TEST_F(ConstraintParseTest, RangeAndCardinalityReplaceTheOpenBounds)
  {
   // A ?VARIABLE bound leaves that end as it was: -oo and +oo for a range, 0 and +oo for a
   // cardinality. Each row checks both pairs, so setting one attribute must not disturb the other.
   // Rows with a cardinality need multislot, or the parser would refuse them.
   const struct { const char *text; bool multislot; const char *range, *cardinality; } cases[] =
     {
      { "(range ?VARIABLE 10)", false, "-oo..10", "0..+oo" },
      { "(range 2.5 ?VARIABLE)", false, "2.5f..+oo", "0..+oo" },
      { "(range -3 7)", false, "-3..7", "0..+oo" },
      { "(cardinality 2 ?VARIABLE)", true, "-oo..+oo", "2..+oo" },
      { "(cardinality ?VARIABLE 4)", true, "-oo..+oo", "0..4" },
      { "(range 1 5) (cardinality 1 1)", true, "1..5", "1..1" }
     };
   for (const auto &tc : cases)
     {
      struct constraintRecord *c = Record(theEnv, tc.text, tc.multislot);
      EXPECT_EQ(RangeText(c->minValue, c->maxValue), tc.range) << tc.text;
      EXPECT_EQ(RangeText(c->minFields, c->maxFields), tc.cardinality) << tc.text;
      RemoveConstraint(theEnv, c);
     }
  }

TEST_F(ConstraintParseTest, PrettyPrintTextHasSingleBlanks)
  {
   // Runs of blanks and line breaks become one blank, and a blank before a closing parenthesis
   // disappears. Nothing is put between two attributes, hence "(type NUMBER)(range 1 2)".
   const struct { const char *text, *expected; } cases[] =
     {
      { "(type  SYMBOL\n  STRING )", "(type SYMBOL STRING)" },
      { "(allowed-values a   \"s\"  [i] )", "(allowed-values a \"s\" [i])" },
      { "(range  1   ?VARIABLE)", "(range 1 ?VARIABLE)" },
      { "(type NUMBER) (range 1 2)", "(type NUMBER)(range 1 2)" }
     };
   for (const auto &tc : cases)
     {
      // Saving must be switched on before the text is read, and the flush removes earlier text
      // that would otherwise precede this case.
      SetPPBufferStatus(theEnv, TRUE);
      FlushPPBuffer(theEnv);
      struct constraintRecord *c = Record(theEnv, tc.text);
      // The buffer has to be read before the flush below empties it.
      EXPECT_STREQ(GetPPBuffer(theEnv), tc.expected);
      RemoveConstraint(theEnv, c);
      FlushPPBuffer(theEnv);
      SetPPBufferStatus(theEnv, FALSE);
     }
   // Done once after the loop, since every case uses the buffer again.
   DestroyPPBuffer(theEnv);
  }

TEST_F(ConstraintParseTest, OverlayFillsWhatWasNotParsed)
  {
   // This record serves as the source of two overlays, so overlaying must leave it unchanged. It
   // is removed only at the end.
   struct constraintRecord *inherited =
     Record(theEnv, "(type SYMBOL INTEGER) (allowed-symbols red green) (range 1 10)", true);
   bool ok;

   struct constraintParseRecord parsed;
   // Only allowed-integers is given, so type, symbols and range come from the inherited record.
   // The inherited values are placed ahead of the own one: "red green" and 3 become "red green 3".
   struct constraintRecord *own = ParseAttributes(theEnv, "(allowed-integers 3)", true, &ok, &parsed);
   OverlayConstraint(theEnv, &parsed, own, inherited);
   EXPECT_EQ(TypesText(own), "SYMBOL INTEGER");
   EXPECT_EQ(ListText(own->restrictionList), "red green 3");
   EXPECT_TRUE(own->symbolRestriction && own->integerRestriction);
   EXPECT_EQ(RangeText(own->minValue, own->maxValue), "1..10");
   RemoveConstraint(theEnv, own);

   // An attribute that was given wins over the inherited one: the type stays SYMBOL, without the
   // inherited INTEGER, and the cardinality stays 1..2. The symbols were not given and are still
   // filled in.
   own = ParseAttributes(theEnv, "(type SYMBOL) (cardinality 1 2)", true, &ok, &parsed);
   OverlayConstraint(theEnv, &parsed, own, inherited);
   EXPECT_EQ(TypesText(own), "SYMBOL");
   EXPECT_EQ(ListText(own->restrictionList), "red green");
   EXPECT_TRUE(own->symbolRestriction);
   EXPECT_EQ(RangeText(own->minFields, own->maxFields), "1..2");
   RemoveConstraint(theEnv, own);

   // Inherited order is not kept across kinds: a and "b" arrive with the string ahead of the
   // symbol, followed by the own value 1.
   struct constraintRecord *lexemes = Record(theEnv, "(allowed-lexemes a \"b\")");
   own = ParseAttributes(theEnv, "(allowed-integers 1)", false, &ok, &parsed);
   OverlayConstraint(theEnv, &parsed, own, lexemes);
   EXPECT_EQ(ListText(own->restrictionList), "\"b\" a 1");
   RemoveConstraint(theEnv, own);
   RemoveConstraint(theEnv, lexemes);
   RemoveConstraint(theEnv, inherited);
  }

TEST_F(ConstraintParseTest, OverlaidClassListWithoutItsFlagConflicts)
  {
   // Each text is acceptable by itself. The conflict arises only when the class list joins a
   // record whose type is SYMBOL, so it must be looked for again after the overlay.
   struct constraintRecord *inherited = Record(theEnv, "(allowed-classes A)");
   struct constraintParseRecord parsed;
   bool ok;
   struct constraintRecord *own =
     ParseAttributes(theEnv, "(type SYMBOL) (allowed-symbols x)", false, &ok, &parsed);
   OverlayConstraint(theEnv, &parsed, own, inherited);
   EXPECT_EQ(ListText(own->allowedClassList), "A");
   EXPECT_FALSE(own->allowedClassesRestriction);
   // Drops earlier output, so that the next Take holds the conflict message alone.
   capture->Take();
   EXPECT_FALSE(CheckConstraintParseConflicts(theEnv, own));
   EXPECT_EQ(capture->Take(), Conflict("allowed-class"));
   RemoveConstraint(theEnv, own);
   RemoveConstraint(theEnv, inherited);
  }

TEST_F(ConstraintParseTest, ParseRecordsMerge)
  {
   struct constraintParseRecord a, b;
   bool ok;
   // Only the parse record is of interest here, so the constraint is removed at once; the marks in
   // a outlive it.
   RemoveConstraint(theEnv, ParseAttributes(theEnv, "(type SYMBOL) (allowed-values x)", false,
                                            &ok, &a));
   RemoveConstraint(theEnv, ParseAttributes(theEnv, "(cardinality 1 2)", true, &ok, &b));
   // The first argument is the target. It keeps its own cardinality mark and gains type and
   // allowedValues from the second.
   OverlayConstraintParseRecord(&b, &a);
   EXPECT_TRUE(b.type && b.allowedValues && b.cardinality);
   // Attributes that neither text gave must remain unmarked after the merge.
   EXPECT_FALSE(b.range || b.allowedSymbols || b.allowedClasses);
   // Clears the three marks just merged, so a used parse record can serve again.
   InitializeConstraintParseRecord(&b);
   EXPECT_FALSE(b.type || b.allowedValues || b.cardinality);
  }
