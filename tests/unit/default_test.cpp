/*
 * Checks both sources of a slot's default value: deriving it from a constraint record and parsing
 * it from a default attribute. The fixture registers small functions that fail or return a
 * multifield, because static defaults are evaluated while they are parsed. Its Parse collects the
 * expressions, messages, pretty-print text and flags of one run in a parsedDefault, and Derived
 * renders a computed default as text. The tests are mostly tables run through these two helpers;
 * address defaults are compared as pointers instead.
 */
#include "constraint_helpers.h"

#include "insfun.h"

namespace
  {
   /* Test functions: one that fails, one whose result is a multifield
      although its return type does not say so, one that returns a
      multifield by its type. */
   int FailingFunction(void *theEnv)
     {
      // The failure is signalled by this flag. The returned FALSE alone would pass for an ordinary
      // result. Nothing is printed, so the matching error case expects empty output.
      SetEvaluationError(theEnv, TRUE);
      return FALSE;
     }

   // Returns a multifield with the single symbol x. It is registered twice below under different
   // return types, so that one result can be met with and without advance notice.
   void AnyValueFunction(void *theEnv, DATA_OBJECT_PTR returnValue)
     {
      void *m = EnvCreateMultifield(theEnv, 1);
      SetMFType(m, 1, SYMBOL);
      SetMFValue(m, 1, EnvAddSymbol(theEnv, "x"));
      SetpType(returnValue, MULTIFIELD);
      SetpValue(returnValue, m);
      // The bounds count from 0 and include both ends, so 0 to 0 is one field, while the macros
      // above address the same field as 1.
      returnValue->begin = 0;
      returnValue->end = 0;
     }

   // Everything one call of Parse produced, copied into strings so that it outlives the
   // expressions and buffers it came from.
   struct parsedDefault
     {
      // Top-level expressions separated by blanks. A function left unevaluated appears as "call"
      // and its name.
      std::string list;
      std::string printed;
      std::string ppForm;
      int none;
      int derive;
      int error;
     };

   class DefaultTest : public EnvironmentTest
     {
      protected:
         void SetUp() override
           {
            // Runs first because the registrations below need theEnv.
            EnvironmentTest::SetUp();
            EnvDefineFunction2(theEnv, "default-test-fail", 'b', PTIEF FailingFunction,
                               "FailingFunction", "00");
            // The code 'u' leaves the result type open, so a multifield shows only once the
            // function has run. With 'm' it is known from the definition. The restriction "00"
            // permits no arguments.
            EnvDefineFunction2(theEnv, "default-test-any", 'u', PTIEF AnyValueFunction,
                               "AnyValueFunction", "00");
            EnvDefineFunction2(theEnv, "default-test-multi", 'm', PTIEF AnyValueFunction,
                               "AnyValueFunction", "00");
           }

         /* Reads "(default ..." or "(default-dynamic ..." and parses the rest. */
         parsedDefault Parse(const char *text, bool multifield, bool evalStatic = true)
           {
            parsedDefault result;
            capture->Take();
            // Saving starts before the first token is read, so that the opening "(default" becomes
            // part of ppForm.
            SetPPBufferStatus(theEnv, TRUE);
            FlushPPBuffer(theEnv);

            OpenStringSource(theEnv, "default-test", text, 0);
            struct token theToken;
            // The two reads consume the parenthesis and the attribute name, because ParseDefault
            // continues after the name. The name also decides whether the default is dynamic.
            GetToken(theEnv, "default-test", &theToken);
            GetToken(theEnv, "default-test", &theToken);
            bool dynamic = (strcmp(ValueToString(theToken.value), "default-dynamic") == 0);
            // Only error gets a starting value here; none and derive are left for ParseDefault to
            // fill.
            result.error = FALSE;
            struct expr *list = ParseDefault(theEnv, "default-test", multifield, dynamic,
                                             evalStatic, &result.none, &result.derive,
                                             &result.error);
            CloseStringSource(theEnv, "default-test");

            for (struct expr *tmp = list; tmp != nullptr; tmp = tmp->nextArg)
              {
               if (! result.list.empty()) result.list += " ";
               // Writing calls differently from values shows whether evaluation took place: the
               // same text gives "TRUE" when evaluated and "call get-static-constraint-checking"
               // when not. Arguments of a call are not listed.
               result.list += (tmp->type == FUNCTION_CALL)
                 ? std::string("call ") + ValueToString(ExpressionFunctionCallName(tmp))
                 : AtomText(tmp->type, tmp->value);
              }
            ReturnExpression(theEnv, list);
            // Copied before the buffer is flushed and destroyed, with an empty string in place of
            // a null buffer.
            result.ppForm = GetPPBuffer(theEnv) ? GetPPBuffer(theEnv) : "";
            FlushPPBuffer(theEnv);
            SetPPBufferStatus(theEnv, FALSE);
            DestroyPPBuffer(theEnv);
            // The failing function leaves an error flag behind, which would carry over into the
            // next case.
            SetEvaluationError(theEnv, FALSE);
            SetHaltExecution(theEnv, FALSE);
            result.printed = capture->Take();
            return result;
           }

         /* The derived default of a record parsed from text, printed. */
         std::string Derived(const char *text, bool multislot)
           {
            // A null text means deriving without a constraint record.
            struct constraintRecord *c = (text == nullptr) ? nullptr : Record(theEnv, text, multislot);
            DATA_OBJECT value;
            // With FALSE as the last argument the multifield belongs to the caller, which is why
            // it is returned by hand below.
            DeriveDefaultFromConstraints(theEnv, c, &value, multislot, FALSE);
            std::string printed;
            if (value.type == MULTIFIELD)
              {
               printed = "(";
               // Both ends are included. An empty multifield ends before it begins, so the loop is
               // skipped and the text is "()".
               for (long i = value.begin; i <= value.end; i++)
                 {
                  struct field *f = &((struct multifield *) value.value)->theFields[i];
                  if (i > value.begin) printed += " ";
                  printed += AtomText(f->type, f->value);
                 }
               printed += ")";
               ReturnMultifield(theEnv, (struct multifield *) value.value);
              }
            else
              { printed = AtomText(value.type, value.value); }
            RemoveConstraint(theEnv, c);
            return printed;
           }
     };

   const char *const singleFieldError =
     "\n[DEFAULT1] The default value for a single field slot must be a single field value\n";

   std::string Syntax(const char *location)
     {
      return std::string("\n[PRNTUTIL2] Syntax Error:  Check appropriate syntax for ") +
             location + ".\n";
     }
  }

// A multislot default repeats the single-field default as often as the minimum cardinality asks:
// symbols a and b with a minimum of 3 give "(a a a)". An open or negative minimum gives "()".
TEST_F(DefaultTest, DerivedDefaults)
  {
   // When several types remain possible, a symbol is preferred: "(allowed-values 1 red)" gives
   // red, and "(allowed-integers 1 2)" gives nil because it does not rule symbols out. Otherwise
   // the first allowed value of the type is used. For numbers the lower bound comes next, then the
   // upper, then 0, so a range open below and ending at 8 gives 8. A float bound is cut toward
   // zero for an integer, turning -2.9 into -2.
   const struct { const char *text; bool multislot; const char *expected; } cases[] =
     {
      { nullptr, false, "nil" },
      { nullptr, true, "()" },
      { "", false, "nil" },
      { "(type INTEGER FLOAT) (range 3.7 10)", false, "3" },
      { "(type INTEGER) (range -2.9 10)", false, "-2" },
      { "(type INTEGER) (range ?VARIABLE 8)", false, "8" },
      { "(type INTEGER)", false, "0" },
      { "(type INTEGER) (allowed-integers 7 8)", false, "7" },
      { "(type FLOAT)", false, "0f" },
      { "(type FLOAT) (range ?VARIABLE 4)", false, "4f" },
      { "(type FLOAT) (range 1.5 4)", false, "1.5f" },
      { "(allowed-values red green)", false, "red" },
      { "(allowed-values 1 red)", false, "red" },
      { "(allowed-integers 1 2)", false, "nil" },
      { "(type STRING)", false, "\"\"" },
      { "(type STRING) (allowed-strings \"x\" \"y\")", false, "\"x\"" },
      { "(type LEXEME)", false, "nil" },
      { "(type INSTANCE-NAME)", false, "[nil]" },
      { "(type INSTANCE-NAME) (allowed-instance-names [a])", false, "[a]" },
      { "(cardinality 2 5)", true, "(nil nil)" },
      { "(type SYMBOL) (allowed-symbols a b) (cardinality 3 ?VARIABLE)", true, "(a a a)" },
      { "(cardinality ?VARIABLE 3)", true, "()" },
      { "(cardinality -2 3)", true, "()" },
      { "(type INTEGER) (cardinality 1 1)", true, "(0)" }
     };
   for (const auto &tc : cases)
     {
      EXPECT_EQ(Derived(tc.text, tc.multislot), tc.expected)
        << (tc.text ? tc.text : "no record") << (tc.multislot ? " multislot" : "");
     }
  }

TEST_F(DefaultTest, DerivedAddressDefaults)
  {
   // Addresses are checked for identity, so the expected value is the pointer itself: the dummy
   // instance for an instance address and null for an external one.
   const struct { const char *text; int type; void *value; } cases[] =
     {
      { "(type INSTANCE-ADDRESS)", INSTANCE_ADDRESS, &InstanceData(theEnv)->DummyInstance },
      { "(type EXTERNAL-ADDRESS)", EXTERNAL_ADDRESS, nullptr }
     };
   for (const auto &tc : cases)
     {
      struct constraintRecord *c = Record(theEnv, tc.text);
      DATA_OBJECT value;
      DeriveDefaultFromConstraints(theEnv, c, &value, FALSE, FALSE);
      EXPECT_EQ(value.type, tc.type) << tc.text;
      EXPECT_EQ(value.value, tc.value) << tc.text;
      RemoveConstraint(theEnv, c);
     }

   /* A fact address is the dummy fact of the fact manager. */
   int dummyFact = 0;
   struct factServices saved = EvaluationData(theEnv)->FactServices;
   struct factServices facts = { &dummyFact, nullptr, nullptr };
   SetFactServices(theEnv, &facts);
   struct constraintRecord *factOnly = Record(theEnv, "(type FACT-ADDRESS)");
   DATA_OBJECT factValue;
   DeriveDefaultFromConstraints(theEnv, factOnly, &factValue, FALSE, FALSE);
   // Restored straight after the call, because facts and dummyFact are local and must not be used
   // by the environment once this test returns.
   SetFactServices(theEnv, &saved);
   EXPECT_EQ(factValue.type, FACT_ADDRESS);
   EXPECT_EQ(factValue.value, &dummyFact);
   RemoveConstraint(theEnv, factOnly);

   struct constraintRecord *c = Record(theEnv, "(type SYMBOL) (cardinality 1 ?VARIABLE)", true);
   DATA_OBJECT value;
   // Here the last argument is TRUE, so the multifield is not returned by hand but left to the
   // cleanup at the end of the test.
   DeriveDefaultFromConstraints(theEnv, c, &value, TRUE, TRUE);
   EXPECT_EQ(value.type, MULTIFIELD);
   EXPECT_EQ(GetMFLength(value.value), 1);
   EXPECT_EQ(value.begin, 0);
   EXPECT_EQ(value.end, 0);
   RemoveConstraint(theEnv, c);
   PeriodicCleanup(theEnv, TRUE, FALSE);
  }

TEST_F(DefaultTest, ParsedDefaults)
  {
   struct parseCase
     {
      const char *text;
      bool multifield;
      bool evalStatic;
      const char *list;
      const char *ppForm;
     };
   // A static default is stored as its value, a dynamic one as the call even when evalStatic is
   // true. Turning evalStatic off keeps a static call as well. A multifield result is spread among
   // its neighbours, so a call yielding x followed by z becomes "x z". The pretty-print text keeps
   // the call in each of these cases.
   const parseCase cases[] =
     {
      { "(default 1)", false, true, "1", "(default 1)" },
      { "(default a   b  \"c\")", true, true, "a b \"c\"", "(default a b \"c\")" },
      { "(default)", true, true, "", "(default)" },
      { "(default (get-static-constraint-checking))", false, true, "TRUE",
        "(default (get-static-constraint-checking))" },
      { "(default (get-static-constraint-checking))", false, false,
        "call get-static-constraint-checking", "(default (get-static-constraint-checking))" },
      { "(default-dynamic (get-static-constraint-checking))", false, true,
        "call get-static-constraint-checking",
        "(default-dynamic (get-static-constraint-checking))" },
      { "(default (default-test-any) z)", true, true, "x z", "(default (default-test-any) z)" },
      { "(default-dynamic (default-test-multi))", true, true, "call default-test-multi",
        "(default-dynamic (default-test-multi))" }
     };
   for (const parseCase &tc : cases)
     {
      parsedDefault result = Parse(tc.text, tc.multifield, tc.evalStatic);
      EXPECT_EQ(result.list, tc.list) << tc.text;
      EXPECT_EQ(result.ppForm, tc.ppForm) << tc.text;
      EXPECT_EQ(result.printed, "") << tc.text;
      EXPECT_FALSE(result.error || result.none || result.derive) << tc.text;
     }
  }

TEST_F(DefaultTest, SpecialDefaults)
  {
   // ?NONE and ?DERIVE are reported through their flags alone, so the list stays empty and no
   // message appears.
   parsedDefault none = Parse("(default ?NONE)", false);
   EXPECT_TRUE(none.none);
   EXPECT_FALSE(none.derive || none.error);
   EXPECT_EQ(none.list, "");
   EXPECT_EQ(none.ppForm, "(default ?NONE)");
   EXPECT_EQ(none.printed, "");

   parsedDefault derive = Parse("(default ?DERIVE)", true);
   EXPECT_TRUE(derive.derive);
   EXPECT_FALSE(derive.none || derive.error);

   parsedDefault extra = Parse("(default ?NONE 1)", false);
   EXPECT_TRUE(extra.error);
   EXPECT_EQ(extra.printed, Syntax("default attribute"));
   // Parsing stops at the unexpected 1, so the closing parenthesis is never read and is absent
   // from the text.
   EXPECT_EQ(extra.ppForm, "(default ?NONE 1");
  }

TEST_F(DefaultTest, DefaultErrors)
  {
   // A single field slot needs exactly one value, so both "(default)" and "(default 1 2)" fail. A
   // multifield function is refused either by its return type or, for default-test-any, after it
   // has run. Variables are not allowed, not even inside a call, and ?NONE and ?DERIVE are valid
   // only as the sole content of a static default.
   const struct { const char *text; bool multifield; std::string expected; } cases[] =
     {
      { "(default)", false, singleFieldError },
      { "(default 1 2)", false, singleFieldError },
      { "(default (default-test-multi))", false, singleFieldError },
      { "(default (default-test-any))", false, singleFieldError },
      { "(default-dynamic ?DERIVE)", false, Syntax("default-dynamic attribute") },
      { "(default-dynamic ?NONE)", true, Syntax("default-dynamic attribute") },
      { "(default 1 ?NONE)", true, Syntax("default attribute") },
      { "(default ?x)", false, Syntax("default attribute") },
      { "(default $?x)", true, Syntax("default attribute") },
      { "(default (set-static-constraint-checking ?x))", false, Syntax("default attribute") },
      { "(default-dynamic (set-static-constraint-checking ?x))", false,
        Syntax("default-dynamic attribute") },
      { "(default (default-test-fail))", false, "" }
     };
   for (const auto &tc : cases)
     {
      // evalStatic keeps its default of true, without which default-test-any and default-test-fail
      // would not be run.
      parsedDefault result = Parse(tc.text, tc.multifield);
      EXPECT_TRUE(result.error) << tc.text;
      // No expressions may come back after an error, not even those read before it, such as the 1
      // in "(default 1 ?NONE)".
      EXPECT_EQ(result.list, "") << tc.text;
      EXPECT_EQ(result.printed, tc.expected) << tc.text;
      EXPECT_FALSE(result.none || result.derive) << tc.text;
     }
  }
