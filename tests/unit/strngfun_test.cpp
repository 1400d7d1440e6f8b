/*
 * Tests evaluating and building from text, reading a single field from text, and the limit on
 * counts. The fixture's Eval wraps EnvEval and clears the error flags, while capture collects what
 * was printed; Take is called to check the messages or to drop them before the next step. Two
 * helper functions defined in the environment make the open eval sources visible from inside an
 * evaluation, which is how the tests observe nesting depth. Several tests repeat a successful call
 * after failures to show that no state was left behind.
 */
#include "fixture.h"

#include <cstring>
#include <string>

namespace
  {
   /* The names of the open eval sources, newest first, separated by
      blanks: shows which source each nested eval reads. */
   void EvalSourcesFunction(void *theEnv, DATA_OBJECT_PTR_ARG result)
     {
      std::string names;
      for (struct stringRouter *theRouter = StringRouterData(theEnv)->StringRouterList;
           theRouter != nullptr; theRouter = theRouter->next)
        {
         // The list may hold string routers opened for other purposes, so those without the
         // five-character prefix are skipped.
         if (std::strncmp(theRouter->name, "Eval-", 5) != 0) continue;
         if (! names.empty()) names += " ";
         names += theRouter->name;
        }
      result->type = SYMBOL;
      result->value = EnvAddSymbol(theEnv, names.c_str());
     }

   /* Evaluates a call of t-eval-sources in the environment of its function
      context and hands the answer back as a symbol of the calling one. */
   void OtherEnvironmentEvalFunction(void *theEnv, DATA_OBJECT_PTR_ARG result)
     {
      DATA_OBJECT answer;
      // The context is the second environment, given when the function was defined. The answer's
      // symbol belongs to that environment, so its text is added anew to the calling one below.
      EnvEval(GetEnvironmentFunctionContext(theEnv), "(t-eval-sources)", &answer);
      result->type = SYMBOL;
      result->value = EnvAddSymbol(theEnv, ValueToString(answer.value));
     }

   // Function definitions belong to one environment, so a test with two environments calls this
   // for the one in which the sources are to be listed.
   void DefineEvalSources(void *theEnv)
     {
      EnvDefineFunction2(theEnv, "t-eval-sources", 'u', PTIEF EvalSourcesFunction,
                         "EvalSourcesFunction", "00");
     }

   class StringFunctionTest : public EnvironmentTest
     {
      protected:
         /* EnvEval from a clean state; the flags are cleared afterwards as
            the command loop would. */
         int Eval(const char *text, DATA_OBJECT *result)
           {
            // The outcome is saved before the flags are cleared, so a failed evaluation can be
            // followed by another in the same test. A test that wants to see the error flag has to
            // call EnvEval itself.
            int ok = EnvEval(theEnv, text, result);
            SetEvaluationError(theEnv, FALSE);
            SetHaltExecution(theEnv, FALSE);
            return ok;
           }

         std::string Text(DATA_OBJECT *value)
           { return DataObjectToString(theEnv, value); }
     };
  }

TEST_F(StringFunctionTest, EvalEvaluatesOneExpression)
  {
   DATA_OBJECT result;
   EXPECT_TRUE(Eval("(str-cat a 1)", &result));
   EXPECT_EQ(result.type, STRING);
   EXPECT_STREQ(DOToString(result), "a1");

   // Evaluation stops after the first expression; the rest of the text is ignored without a
   // message.
   EXPECT_TRUE(Eval("xyz more", &result));
   EXPECT_EQ(Text(&result), "xyz");
   EXPECT_EQ(capture->Take(), "");
  }

// A variable is refused at the top level and inside a call alike, but a multifield variable at the
// top level gets the message about expand$. Empty text is an error too, not an empty result.
TEST_F(StringFunctionTest, EvalRefusesVariablesAndBadText)
  {
   struct
     {
      const char *text;
      const char *message;
     } cases[] =
     {
      { "?x", "[STRNGFUN2] Some variables could not be accessed by the eval function.\n" },
      { "(str-cat ?x)", "[STRNGFUN2] Some variables could not be accessed by the eval function.\n" },
      { "$?x", "[MISCFUN1] expand$ must be used in the argument list of a function call.\n" },
      { "(nosuch)", "\n[EXPRNPSR3] Missing function declaration for nosuch.\n" },
      { "", "\n[EXPRNPSR2] Expected a constant, variable, or expression.\n" },
     };

   for (const auto &c : cases)
     {
      DATA_OBJECT result;
      // EnvEval is called directly because the next check needs the error flag, which Eval would
      // have cleared.
      EXPECT_FALSE(EnvEval(theEnv, c.text, &result)) << c.text;
      EXPECT_TRUE(GetEvaluationError(theEnv)) << c.text;
      SetEvaluationError(theEnv, FALSE);
      SetHaltExecution(theEnv, FALSE);
      EXPECT_EQ(Text(&result), "FALSE") << c.text;
      EXPECT_EQ(capture->Take(), c.message) << c.text;
     }
  }

TEST_F(StringFunctionTest, EvalErrorKeepsTheValueProduced)
  {
   DATA_OBJECT result;
   // The symbol xyz is no valid index, so sub-string fails after its first argument was evaluated.
   // The result is then the empty string it produced, not the FALSE that refused text gives.
   EXPECT_FALSE(Eval("(sub-string (eval \"a\") 2 xyz)", &result));
   EXPECT_EQ(result.type, STRING);
   EXPECT_STREQ(DOToString(result), "");
   EXPECT_NE(capture->Take().find("[ARGACCES5]"), std::string::npos);
  }

TEST_F(StringFunctionTest, NestedEvalsReadDistinctSourcesAndDepthIsRestored)
  {
   DefineEvalSources(theEnv);
   DATA_OBJECT result;

   EXPECT_TRUE(Eval("(t-eval-sources)", &result));
   EXPECT_EQ(Text(&result), "Eval-1");
   // Unescaped, this is an eval within an eval. The outer call takes Eval-1 and the two inner ones
   // Eval-2 and Eval-3, and all three are still open when the function lists them.
   EXPECT_TRUE(Eval("(eval \"(eval \\\"(t-eval-sources)\\\")\")", &result));
   EXPECT_EQ(Text(&result), "Eval-3 Eval-2 Eval-1");

   /* Every failure path gives the depth back. */
   EXPECT_FALSE(Eval("?x", &result));
   EXPECT_FALSE(Eval("$?x", &result));
   EXPECT_FALSE(Eval("(nosuch)", &result));
   // This one fails at the second level, so two levels must be given back.
   EXPECT_FALSE(Eval("(eval \"?x\")", &result));
   capture->Take();

   EXPECT_TRUE(Eval("(t-eval-sources)", &result));
   EXPECT_EQ(Text(&result), "Eval-1");
  }

TEST_F(StringFunctionTest, EvalDepthIsSharedByEnvironments)
  {
   void *other = CreateEnvironment();
   ASSERT_NE(other, nullptr);
   DefineEvalSources(other);
   SetCurrentEnvironment(theEnv);
   // The other environment travels as the function context, which OtherEnvironmentEvalFunction
   // reads back to know where to evaluate.
   EnvDefineFunction2WithContext(theEnv, "t-other-eval", 'u', PTIEF OtherEnvironmentEvalFunction,
                                 "OtherEnvironmentEvalFunction", "00", other);

   DATA_OBJECT result;
   EXPECT_TRUE(Eval("(t-other-eval)", &result));
   // The outer eval holds Eval-1 in theEnv, so the one in the other environment is numbered 2.
   // Eval-1 is not listed because the function walks the other environment's routers.
   EXPECT_EQ(Text(&result), "Eval-2");

   EXPECT_TRUE(DestroyEnvironment(other));
   SetCurrentEnvironment(theEnv);
  }

TEST_F(StringFunctionTest, EvalLeavesTheEnclosingParseAlone)
  {
   // Sets up the state of a parse in progress: pretty-printing on and one bound name. The eval
   // below binds a name of its own, which must not end up in this list.
   SetPPBufferStatus(theEnv, TRUE);
   AddBindName(theEnv, (struct symbolHashNode *) EnvAddSymbol(theEnv, "outer"), nullptr);
   struct BindInfo *outerNames = GetParsedBindNames(theEnv);

   DATA_OBJECT result;
   Eval("(progn (bind ?inner 1) ?inner)", &result);

   // Comparing the pointer shows that the very same list is back, not an equal copy.
   EXPECT_EQ(GetParsedBindNames(theEnv), outerNames);
   EXPECT_EQ(CountParsedBindNames(theEnv), 1);
   EXPECT_TRUE(GetPPBufferStatus(theEnv));

   ClearParsedBindNames(theEnv);
   SetPPBufferStatus(theEnv, FALSE);
   capture->Take();
  }

TEST_F(StringFunctionTest, BuildDefinesOneConstruct)
  {
   EXPECT_TRUE(EnvBuild(theEnv, "(defmodule ONE)"));
   EXPECT_NE(EnvFindDefmodule(theEnv, "ONE"), nullptr);
   EXPECT_EQ(capture->Take(), "");

   /* The source is closed again: a second build can open it. */
   EXPECT_TRUE(EnvBuild(theEnv, "(defmodule TWO) (defmodule THREE)"));
   // The build succeeds although text follows the first construct, and that text is not built: TWO
   // exists, THREE does not.
   EXPECT_NE(EnvFindDefmodule(theEnv, "TWO"), nullptr);
   EXPECT_EQ(EnvFindDefmodule(theEnv, "THREE"), nullptr);
  }

// Text that does not start a known construct is refused silently; a message appears once a
// construct was recognised and then fails to parse, as in the next test.
TEST_F(StringFunctionTest, BuildRefusesWhatIsNoConstruct)
  {
   const char *texts[] = { "(foo)", "defmodule X", "(1 2)", "", ")" };
   for (const char *text : texts)
     {
      EXPECT_FALSE(EnvBuild(theEnv, text)) << text;
      EXPECT_EQ(capture->Take(), "") << text;
     }
  }

TEST_F(StringFunctionTest, BuildReportsAParseError)
  {
   EXPECT_FALSE(EnvBuild(theEnv, "(defmodule)"));
   EXPECT_EQ(capture->Take(),
             "\n[CSTRCPSR2] Missing name for defmodule construct\n\nERROR:\n(defmodule )\n");
   EXPECT_EQ(GetPPBuffer(theEnv), nullptr);
   EXPECT_TRUE(EnvBuild(theEnv, "(defmodule AFTER)"));
  }

// The expected values are in printed form, so strings carry their quotes. Punctuation and
// variables come back as strings holding the token's text, and text with no token gives the symbol
// EOF.
TEST_F(StringFunctionTest, StringToFieldTakesTheFirstToken)
  {
   struct
     {
      const char *text;
      unsigned short type;
      const char *value;
     } cases[] =
     {
      { "  42 x", INTEGER, "42" },
      { "-1.5", FLOAT, "-1.5" },
      { "abc def", SYMBOL, "abc" },
      { "\"a b\" c", STRING, "\"a b\"" },
      { "[inst]", INSTANCE_NAME, "[inst]" },
      { "", SYMBOL, "EOF" },
      { "   ", SYMBOL, "EOF" },
      { "(a)", STRING, "\"(\"" },
      { "?v", STRING, "\"?v\"" },
      { "&", STRING, "\"&\"" },
      { "\x01", STRING, "\"*** ERROR ***\"" },
     };

   for (const auto &c : cases)
     {
      DATA_OBJECT result;
      StringToField(theEnv, c.text, &result);
      EXPECT_EQ(result.type, c.type) << c.text;
      EXPECT_EQ(Text(&result), c.value) << c.text;
     }
   EXPECT_EQ(capture->Take(), "");
  }

/* A text or multifield longer than the INTEGER type can count (more than
   two gigabytes of text) cannot be made in a test; the shared check that
   str-length, str-index and length$ apply is shown at its bound. */
TEST_F(StringFunctionTest, CountsBeyondTheIntegerRangeAreRefused)
  {
   // The bound is 2147483647, the largest 32-bit signed value: it passes silently, and one more is
   // refused with the error flag set.
   EXPECT_TRUE(CountWithinIntegerRange(theEnv, "str-length", 2147483647u));
   EXPECT_FALSE(GetEvaluationError(theEnv));
   EXPECT_EQ(capture->Take(), "");

   EXPECT_FALSE(CountWithinIntegerRange(theEnv, "str-length", 2147483648u));
   EXPECT_TRUE(GetEvaluationError(theEnv));
   EXPECT_EQ(capture->Take(), "[STRNGFUN3] Function str-length cannot answer 2147483648: "
                              "the result lies beyond the integer range.\n");
  }
