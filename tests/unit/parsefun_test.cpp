/*
 * Tests CheckSyntax, called directly and through the user function check-syntax. Set-up registers
 * a function without arguments and a construct whose parser warns on every use, so that each kind
 * of answer can be provoked: no problem, a symbol naming the problem, or a pair of error and
 * warning texts. A helper turns the answer into one string and checks that the call left no
 * output, router or mode behind. The last test occupies the name of the check's string source.
 */
#include "fixture.h"

#include <string>

namespace
  {
   int NoArguments(void *) { return 1; }

   /* (defwarn ...): reads to its closing parenthesis and warns; with the
      word "bad" inside it fails instead. */
   int ParseWarningConstruct(void *theEnv, const char *readSource)
     {
      struct token theToken;
      bool bad = false;
      // STOP ends the loop too, so text without a closing parenthesis cannot keep it reading.
      do
        {
         GetToken(theEnv, readSource, &theToken);
         if ((theToken.type == SYMBOL) && (std::string(ValueToString(theToken.value)) == "bad"))
           { bad = true; }
        }
      while ((theToken.type != RIGHT_PAREN) && (theToken.type != STOP));

      // The warning is printed before success or failure is decided, so "(defwarn bad)" fills both
      // captured texts.
      PrintWarningID(theEnv, "TEST", 1, FALSE);
      EnvPrintRouter(theEnv, WWARNING, "careful\n");
      // 0 means parsed without error: "(defwarn x)" is reported as a problem because of its
      // warning alone.
      if (! bad) return 0;
      PrintErrorID(theEnv, "TEST", 2, FALSE);
      EnvPrintRouter(theEnv, WERROR, "bad\n");
      return 1;
     }

   class CheckSyntaxTest : public EnvironmentTest
     {
      protected:
         void SetUp() override
           {
            EnvironmentTest::SetUp();
            /* The check captures "werror" and "wwarning" at priority 40,
               so the test listens below it. */
            delete capture;
            // Taking the place of the fixture's router, this one receives only what the check lets
            // through, which Check expects to be nothing.
            capture = new CaptureRouter(theEnv, 10);
            // The restriction "00" sets both the minimum and the maximum number of arguments to
            // zero, which makes "(t-one 1)" an error.
            EnvDefineFunction2(theEnv, "t-one", 'i', PTIEF NoArguments, "NoArguments", "00");
            AddConstruct(theEnv, "defwarn", "defwarns", ParseWarningConstruct, nullptr, nullptr,
                         nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
           }

         /* The answer of check-syntax for the text, as symbol text or as
            the two captured texts "error|warning". */
         std::string Check(const char *text, int expectedResult)
           {
            DATA_OBJECT result;
            EXPECT_EQ(CheckSyntax(theEnv, text, &result), expectedResult) << text;
            EXPECT_EQ(capture->Take(), "") << text;
            // Deleting a router that does not exist gives FALSE, so this shows that the check has
            // already removed its own.
            EXPECT_FALSE(EnvDeleteRouter(theEnv, "error-capture")) << text;
            EXPECT_FALSE(ConstructData(theEnv)->CheckSyntaxMode) << text;
            if (result.type == SYMBOL) return ValueToString(result.value);

            EXPECT_EQ(result.type, MULTIFIELD);
            EXPECT_EQ(GetDOLength(result), 2);
            std::string answer;
            for (long i = 1; i <= 2; i++)
              {
               // A missing text is the symbol FALSE rather than a string. The angle brackets keep
               // the two apart: an error without a warning reads "error|<FALSE>".
               if (GetMFType(result.value, i) == STRING) answer += ValueToString(GetMFValue(result.value, i));
               else answer += std::string("<") + ValueToString(GetMFValue(result.value, i)) + ">";
               if (i == 1) answer += "|";
              }
            return answer;
           }
     };
  }

TEST_F(CheckSyntaxTest, Outcomes)
  {
   // The middle field is the return value, TRUE when there is a problem; clean text returns FALSE
   // and also answers with the symbol FALSE.
   struct { const char *text; int result; const char *answer; } cases[] =
     {
      { "(defmodule A)", FALSE, "FALSE" },
      { "(t-one)", FALSE, "FALSE" },
      { "  (t-one)  ; comment", FALSE, "FALSE" },
      { "", TRUE, "MISSING-LEFT-PARENTHESIS" },
      { "defmodule", TRUE, "MISSING-LEFT-PARENTHESIS" },
      { "(1 2)", TRUE, "EXPECTED-SYMBOL-AFTER-LEFT-PARENTHESIS" },
      { "()", TRUE, "EXPECTED-SYMBOL-AFTER-LEFT-PARENTHESIS" },
      { "(defmodule B) x", TRUE, "EXTRANEOUS-INPUT-AFTER-LAST-PARENTHESIS" },
      { "(t-one) 3", TRUE, "EXTRANEOUS-INPUT-AFTER-LAST-PARENTHESIS" },
      { "(no-such-function 1)", TRUE,
        "\n[EXPRNPSR3] Missing function declaration for no-such-function.\n|<FALSE>" },
      { "(t-one 1)", TRUE, "[ARGACCES4] Function t-one expected exactly 0 argument(s)\n|<FALSE>" },
      { "(defmodule)", TRUE,
        "\n[CSTRCPSR2] Missing name for defmodule construct\n\nERROR:\n(defmodule )\n|<FALSE>" },
      { "(defwarn x)", TRUE, "<FALSE>|[TEST1] WARNING: careful\n" },
      { "(defwarn bad)", TRUE, "[TEST2] bad\n\nERROR:\n\n|[TEST1] WARNING: careful\n" },
     };
   for (const auto &c : cases) EXPECT_EQ(Check(c.text, c.result), c.answer) << c.text;

   /* Nothing was defined. */
   EXPECT_EQ(EnvFindDefmodule(theEnv, "A"), nullptr);
   // The text for B was a complete construct followed by extra input, and it too must leave no
   // module.
   EXPECT_EQ(EnvFindDefmodule(theEnv, "B"), nullptr);
  }

TEST_F(CheckSyntaxTest, TheUserFunction)
  {
   EXPECT_EQ(Run("(check-syntax \"(t-one)\")"), "FALSE\n");
   EXPECT_EQ(Run("(check-syntax \"t-one\")"), "MISSING-LEFT-PARENTHESIS\n");
   EXPECT_EQ(Run("(check-syntax \"(t-one 2)\")"),
             "(\"[ARGACCES4] Function t-one expected exactly 0 argument(s)\n\" FALSE)\n");
   // A wrong argument to check-syntax itself is printed as an ordinary error, not returned as an
   // answer.
   EXPECT_EQ(Run("(check-syntax abc)"),
             "[ARGACCES5] Function check-syntax expected argument #1 to be of type string\n");
   EXPECT_EQ(Run("(check-syntax)"),
             "[ARGACCES4] Function check-syntax expected exactly 1 argument(s)\n");
  }

TEST_F(CheckSyntaxTest, SourceNameInUse)
  {
   // With the name already open, the check cannot open its own source and answers with the symbol
   // TRUE instead of a description.
   ASSERT_TRUE(OpenStringSource(theEnv, "check-syntax", "", 0));
   DATA_OBJECT result;
   EXPECT_TRUE(CheckSyntax(theEnv, "(t-one)", &result));
   EXPECT_EQ(result.type, SYMBOL);
   EXPECT_EQ(result.value, EnvTrueSymbol(theEnv));
   // The close succeeds only if the check left alone the source it did not open.
   EXPECT_TRUE(CloseStringSource(theEnv, "check-syntax"));
  }
