/*
 * Tests how the core hands arguments to user functions, by running small functions that each pass
 * one request on to the core. SetUp registers these functions, many of them several times under
 * different names, with a pointer to the number that sets them apart. A command typed as text then
 * runs the function, and its result comes back as printed output that the tests compare with whole
 * messages. Where failure matters, RunKeepingFlags also reports the error and halt flags and
 * clears them, so that one command does not disturb the next. The last tests call the core
 * directly, without a command around the call.
 */
#include "fixture.h"

#include <string>

namespace
  {
   /* Each test function reads its parameter (an expected type, a count
      relation, a flag) from its function context. */
   int ContextInt(void *theEnv)
     { return *(int *) GetEnvironmentFunctionContext(theEnv); }

   // A null text becomes the symbol "none", so a failed request shows up in the printed output.
   void SetSymbol(void *theEnv, DATA_OBJECT_PTR result, const char *text)
     {
      result->type = SYMBOL;
      result->value = EnvAddSymbol(theEnv, (text == nullptr) ? "none" : text);
     }

   // Takes the name from the call being evaluated, so a function registered under several names
   // reports the one it was called by. It may only be used during such a call.
   const char *CurrentName(void *theEnv)
     { return ValueToString(ExpressionFunctionCallName(EvaluationData(theEnv)->EvaluatingExpression)); }

   // The context gives the position of the argument asked for: 1 for t-long, 3 for t-long3.
   int RtnLongFunction(void *theEnv) { return EnvRtnLong(theEnv, ContextInt(theEnv)); }
   double RtnDoubleFunction(void *theEnv) { return EnvRtnDouble(theEnv, 1); }
   void RtnLexemeFunction(void *theEnv, DATA_OBJECT_PTR_ARG result)
     { SetSymbol(theEnv, result, EnvRtnLexeme(theEnv, 1)); }

   // The check stores the argument in the result, converted where the type allows it, so an
   // accepted argument is printed as the check left it. A refused one is replaced by FALSE.
   void TypeCheckFunction(void *theEnv, DATA_OBJECT_PTR_ARG result)
     {
      if (! EnvArgTypeCheck(theEnv, CurrentName(theEnv), 1, ContextInt(theEnv), result))
        { SetSymbol(theEnv, result, "FALSE"); }
     }

   // The expected count is fixed at 2 and the context chooses the relation. The printed number is
   // the check's own return value: the count of arguments, or -1 on failure.
   int CountCheckFunction(void *theEnv)
     { return EnvArgCountCheck(theEnv, CurrentName(theEnv), ContextInt(theEnv), 2); }
   int RangeCheckFunction(void *theEnv)
     { return EnvArgRangeCheck(theEnv, "t-range", 1, 2); }

   void LogicalNameFunction(void *theEnv, DATA_OBJECT_PTR_ARG result)
     { SetSymbol(theEnv, result, GetLogicalName(theEnv, 1, "stdout")); }
   void FileNameFunction(void *theEnv, DATA_OBJECT_PTR_ARG result)
     { SetSymbol(theEnv, result, GetFileName(theEnv, "t-file", 1)); }
   void ConstructNameFunction(void *theEnv, DATA_OBJECT_PTR_ARG result)
     { SetSymbol(theEnv, result, GetConstructName(theEnv, "t-construct", "thing name")); }

   // A null module has two meanings, so the error flag is looked at first: "error" for a bad name,
   // "none" when no particular module was asked for.
   void ModuleNameFunction(void *theEnv, DATA_OBJECT_PTR_ARG result)
     {
      int error;
      struct defmodule *theModule = GetModuleName(theEnv, "t-module", 1, &error);
      if (error) SetSymbol(theEnv, result, "error");
      else SetSymbol(theEnv, result, (theModule == nullptr) ? nullptr
                                                            : EnvGetDefmoduleName(theEnv, theModule));
     }

   // This request takes the argument's expression and not its position. On failure "failed " is
   // printed first and the value left in the result follows it, as in "failed 0".
   void NumericFunction(void *theEnv, DATA_OBJECT_PTR_ARG result)
     {
      if (! GetNumericArgument(theEnv, GetFirstArgument(), "t-numeric", result,
                               ContextInt(theEnv), 1))
        { EnvPrintRouter(theEnv, STDOUT, "failed "); }
     }

   // Only whether something was found is reported; the item itself is not looked at.
   void FactOrInstanceFunction(void *theEnv, DATA_OBJECT_PTR_ARG result)
     {
      DATA_OBJECT item;
      void *found = GetFactOrInstanceArgument(theEnv, 1, &item, "t-entity");
      SetSymbol(theEnv, result, (found == nullptr) ? nullptr : "found");
     }

   // Returns the multifield (t). Fields are numbered from 1 when they are set, but begin and end
   // count from 0, so 0 to 0 is a range of one field.
   void MultifieldFunction(void *theEnv, DATA_OBJECT_PTR_ARG result)
     {
      void *segment = EnvCreateMultifield(theEnv, 1);
      SetMFType(segment, 1, SYMBOL);
      SetMFValue(segment, 1, EnvAddSymbol(theEnv, "t"));
      result->type = MULTIFIELD;
      result->value = segment;
      result->begin = 0;
      result->end = 0;
     }

   // The parameters are variables because a context is a pointer that is followed when the
   // function is called, so what it points to must outlive SetUp.
   int first = 1;
   int third = 3;
   int noConversion = FALSE;
   int toFloat = TRUE;
   int expectSymbol = SYMBOL;
   int expectString = STRING;
   int expectFloat = FLOAT;
   int expectInteger = INTEGER;
   int expectNumber = NUMBER;
   int expectLexeme = LEXEME;
   int expectInstance = INSTANCE;
   int expectInstanceName = INSTANCE_NAME;
   int expectMultifield = MULTIFIELD;
   int expectRvoid = RVOID;
   int exactly = EXACTLY;
   int atLeast = AT_LEAST;
   int noMoreThan = NO_MORE_THAN;
   // Matches none of the relations that the count check knows, to reach its message for an illegal
   // check.
   int illegalRelation = 7;

   class ArgumentAccessTest : public EnvironmentTest
     {
      protected:
         // The base class comes first, because the definitions need its environment.
         void SetUp() override
           {
            EnvironmentTest::SetUp();
            Define("t-long", 'i', PTIEF RtnLongFunction, &first);
            Define("t-long3", 'i', PTIEF RtnLongFunction, &third);
            Define("t-double", 'd', PTIEF RtnDoubleFunction, nullptr);
            Define("t-lexeme", 'u', PTIEF RtnLexemeFunction, nullptr);
            Define("t-check-symbol", 'u', PTIEF TypeCheckFunction, &expectSymbol);
            Define("t-check-string", 'u', PTIEF TypeCheckFunction, &expectString);
            Define("t-check-float", 'u', PTIEF TypeCheckFunction, &expectFloat);
            Define("t-check-integer", 'u', PTIEF TypeCheckFunction, &expectInteger);
            Define("t-check-number", 'u', PTIEF TypeCheckFunction, &expectNumber);
            Define("t-check-lexeme", 'u', PTIEF TypeCheckFunction, &expectLexeme);
            Define("t-check-instance", 'u', PTIEF TypeCheckFunction, &expectInstance);
            Define("t-check-instance-name", 'u', PTIEF TypeCheckFunction, &expectInstanceName);
            Define("t-check-multifield", 'u', PTIEF TypeCheckFunction, &expectMultifield);
            Define("t-check-rvoid", 'u', PTIEF TypeCheckFunction, &expectRvoid);
            Define("t-exactly", 'i', PTIEF CountCheckFunction, &exactly);
            Define("t-at-least", 'i', PTIEF CountCheckFunction, &atLeast);
            Define("t-no-more-than", 'i', PTIEF CountCheckFunction, &noMoreThan);
            Define("t-illegal", 'i', PTIEF CountCheckFunction, &illegalRelation);
            Define("t-range", 'i', PTIEF RangeCheckFunction, nullptr);
            Define("t-logical", 'u', PTIEF LogicalNameFunction, nullptr);
            Define("t-file", 'u', PTIEF FileNameFunction, nullptr);
            Define("t-construct", 'u', PTIEF ConstructNameFunction, nullptr);
            Define("t-module", 'u', PTIEF ModuleNameFunction, nullptr);
            Define("t-numeric", 'u', PTIEF NumericFunction, &noConversion);
            Define("t-numeric-float", 'u', PTIEF NumericFunction, &toFloat);
            Define("t-mf", 'm', PTIEF MultifieldFunction, nullptr);
            // This one is registered with argument restrictions, unlike the others. The "u" in
            // them is where the text "non-void return value" in its type errors comes from.
            EnvDefineFunction2(theEnv, "t-entity", 'u', PTIEF FactOrInstanceFunction,
                               "FactOrInstanceFunction", "1*u");
           }

         // Passes no restrictions, so that calls with wrong counts or types get past the parser
         // and reach the request under test.
         void Define(const char *name, int letter, GenericFunctionPtr function, void *context)
           {
            EnvDefineFunction2WithContext(theEnv, name, letter, function, name, nullptr, context);
           }

         // What one command left behind: its output and the two flags as they stood right after
         // it.
         struct Outcome
           {
            std::string printed;
            bool error;
            bool halt;
           };

         /* Runs a command and reports the flags it left, before the
            command loop would clear them. */
         Outcome RunKeepingFlags(const char *command)
           {
            RouteCommand(theEnv, command, TRUE);
            // The flags are copied before they are cleared below. Left set, they would be seen by
            // the next command and make its outcome meaningless.
            Outcome outcome = { capture->Take(), GetEvaluationError(theEnv) != FALSE,
                                GetHaltExecution(theEnv) != FALSE };
            SetEvaluationError(theEnv, FALSE);
            SetHaltExecution(theEnv, FALSE);
            return outcome;
           }

         // One row of a table: the command to run and the text expected for it.
         struct Case
           {
            const char *command;
            const char *printed;
           };

         /* Each command prints its text and sets both flags. */
         template <size_t N> void ExpectFlaggedFailures(const Case (&cases)[N])
           {
            for (const Case &c : cases)
              {
               Outcome outcome = RunKeepingFlags(c.command);
               EXPECT_EQ(outcome.printed, c.printed) << c.command;
               EXPECT_TRUE(outcome.error && outcome.halt) << c.command;
              }
           }
     };
  }

TEST_F(ArgumentAccessTest, NumbersAndLexemes)
  {
   // Floats are cut toward zero, so 2.9 gives 2 and -2.9 gives -2. An integer is accepted where a
   // double is wanted, and an instance name loses its brackets when taken as a lexeme.
   Case cases[] =
     {
      { "(t-long 2.9)", "2\n" },
      { "(t-long -2.9)", "-2\n" },
      { "(t-long 7)", "7\n" },
      { "(t-double 3)", "3.0\n" },
      { "(t-double 1.25)", "1.25\n" },
      { "(t-lexeme \"s\")", "s\n" },
      { "(t-lexeme [i])", "i\n" },
      { "(t-lexeme sym)", "sym\n" },
     };
   for (const Case &c : cases) EXPECT_EQ(Run(c.command), c.printed) << c.command;
  }

TEST_F(ArgumentAccessTest, WrongTypesGiveTheFailureResult)
  {
   // After the message the function still returns a value: 1 for a long, 1.0 for a double and a
   // null text, shown as "none", for a lexeme.
   Case cases[] =
     {
      { "(t-double abc)", "[ARGACCES6] Function RtnDouble received a request from function t-double "
                          "for argument #1 which is not of type number\n1.0\n" },
      { "(t-long \"x\")", "[ARGACCES6] Function RtnLong received a request from function t-long "
                          "for argument #1 which is not of type number\n1\n" },
      { "(t-lexeme 4)", "[ARGACCES6] Function RtnLexeme received a request from function t-lexeme "
                        "for argument #1 which is not of type symbol, string, or instance name\n"
                        "none\n" },
     };
   ExpectFlaggedFailures(cases);
  }

TEST_F(ArgumentAccessTest, MissingArguments)
  {
   // The first row passes two arguments but asks for the third. The type check reports RtnUnknown
   // because it fetches its argument through that function.
   Case cases[] =
     {
      { "(t-long3 1 2)", "[ARGACCES3] Function RtnLong received a request from function t-long3 "
                         "for argument #3 which is non-existent\n1\n" },
      { "(t-double)", "[ARGACCES3] Function RtnDouble received a request from function t-double "
                      "for argument #1 which is non-existent\n1.0\n" },
      { "(t-lexeme)", "[ARGACCES3] Function RtnLexeme received a request from function t-lexeme "
                      "for argument #1 which is non-existent\nnone\n" },
      { "(t-check-symbol)", "[ARGACCES3] Function RtnUnknown received a request from function "
                            "t-check-symbol for argument #1 which is non-existent\nFALSE\n" },
     };
   ExpectFlaggedFailures(cases);
  }

TEST_F(ArgumentAccessTest, TypeChecks)
  {
   // Symbols and instance names pass for each other and are printed as they were given. Numbers
   // are converted to the type asked for: 2 becomes 2.0, and 2.7 becomes 2.
   Case accepted[] =
     {
      { "(t-check-symbol abc)", "abc\n" },
      { "(t-check-symbol [a])", "[a]\n" },
      { "(t-check-instance-name abc)", "abc\n" },
      { "(t-check-float 2)", "2.0\n" },
      { "(t-check-integer 2.7)", "2\n" },
      { "(t-check-integer -2.7)", "-2\n" },
      { "(t-check-number 4)", "4\n" },
      { "(t-check-lexeme [i])", "[i]\n" },
      { "(t-check-lexeme \"s\")", "\"s\"\n" },
      { "(t-check-instance abc)", "abc\n" },
      { "(t-check-multifield (t-mf))", "(t)\n" },
     };
   for (const Case &c : accepted) EXPECT_EQ(Run(c.command), c.printed) << c.command;

   // Here the second member holds just the name of the type; the loop builds the rest of the
   // message around it.
   Case refused[] =
     {
      { "(t-check-number abc)", "integer or float" },
      { "(t-check-string abc)", "string" },
      { "(t-check-symbol \"s\")", "symbol" },
      { "(t-check-float abc)", "float" },
      { "(t-check-integer abc)", "integer" },
      { "(t-check-lexeme 1)", "symbol or string" },
      { "(t-check-instance 1)", "instance address or instance name" },
      { "(t-check-instance-name 1)", "instance name" },
      { "(t-check-multifield 1)", "multifield" },
     };
   for (const Case &c : refused)
     {
      // Cuts the function's name out of the command. In "(t-check-number abc)" the blank is at
      // index 15, so 14 characters are taken after the parenthesis.
      std::string name(c.command + 1, std::string(c.command).find(' ') - 1);
      Outcome outcome = RunKeepingFlags(c.command);
      EXPECT_EQ(outcome.printed, "[ARGACCES5] Function " + name + " expected argument #1 to be of type " +
                                 c.printed + "\nFALSE\n") << c.command;
      EXPECT_TRUE(outcome.error && outcome.halt) << c.command;
     }

   /* A type without a text of its own fails silently. */
   Outcome outcome = RunKeepingFlags("(t-check-rvoid 1)");
   EXPECT_EQ(outcome.printed, "FALSE\n");
   EXPECT_TRUE(outcome.error && outcome.halt);
  }

TEST_F(ArgumentAccessTest, ArgumentCounts)
  {
   // A passed check gives the number of arguments, even 0 for t-no-more-than without any, and a
   // failed one gives -1. The range check allows 1 to 2 and has a message of its own.
   Case cases[] =
     {
      { "(t-exactly 1 2)", "2\n" },
      { "(t-exactly 1)", "[ARGACCES4] Function t-exactly expected exactly 2 argument(s)\n-1\n" },
      { "(t-at-least 1 2 3)", "3\n" },
      { "(t-at-least 1)", "[ARGACCES4] Function t-at-least expected at least 2 argument(s)\n-1\n" },
      { "(t-no-more-than)", "0\n" },
      { "(t-no-more-than 1 2 3)",
        "[ARGACCES4] Function t-no-more-than expected no more than 2 argument(s)\n-1\n" },
      { "(t-illegal)",
        "[ARGACCES4] Function t-illegal generated an illegal argument check for 2 argument(s)\n-1\n" },
      { "(t-range 1 2)", "2\n" },
      { "(t-range)", "[ARGACCES1] Function t-range expected at least 1 and no more than 2 "
                     "arguments.\n-1\n" },
      { "(t-range 1 2 3)", "[ARGACCES1] Function t-range expected at least 1 and no more than 2 "
                           "arguments.\n-1\n" },
     };
   for (const Case &c : cases)
     {
      Outcome outcome = RunKeepingFlags(c.command);
      EXPECT_EQ(outcome.printed, c.printed) << c.command;
      // Rows that expect a message must set both flags, and the other rows must leave both clear.
      bool failed = (std::string(c.printed).find("[ARGACCES") != std::string::npos);
      EXPECT_EQ(outcome.error, failed) << c.command;
      EXPECT_EQ(outcome.halt, failed) << c.command;
     }
  }

TEST_F(ArgumentAccessTest, LogicalAndFileNames)
  {
   // The name t, in either case and also as a string, stands for the default that the function
   // passed, here stdout. Numbers become names by their printed form, and a multifield gives no
   // name at all. File names must be symbols or strings.
   Case cases[] =
     {
      { "(t-logical t)", "stdout\n" },
      { "(t-logical T)", "stdout\n" },
      { "(t-logical \"t\")", "stdout\n" },
      { "(t-logical mine)", "mine\n" },
      { "(t-logical [named])", "named\n" },
      { "(t-logical 7)", "7\n" },
      { "(t-logical 2.5)", "2.5\n" },
      { "(t-logical (t-mf))", "none\n" },
      { "(t-file \"a.txt\")", "a.txt\n" },
      { "(t-file b.txt)", "b.txt\n" },
      { "(t-file 3)", "[ARGACCES5] Function t-file expected argument #1 to be of type file name\nnone\n" },
     };
   for (const Case &c : cases) EXPECT_EQ(Run(c.command), c.printed) << c.command;
  }

TEST_F(ArgumentAccessTest, ConstructAndModuleNames)
  {
   // The construct name checks the count before the type. For modules, * is accepted and gives no
   // module without an error, whereas the string "MAIN" is refused although the symbol is
   // accepted.
   Case cases[] =
     {
      { "(t-construct a)", "a\n" },
      { "(t-construct)", "[ARGACCES4] Function t-construct expected exactly 1 argument(s)\nnone\n" },
      { "(t-construct a b)", "[ARGACCES4] Function t-construct expected exactly 1 argument(s)\nnone\n" },
      { "(t-construct 1)", "[ARGACCES5] Function t-construct expected argument #1 to be of type "
                           "thing name\nnone\n" },
      { "(t-module MAIN)", "MAIN\n" },
      { "(t-module *)", "none\n" },
      { "(t-module NOPE)", "[ARGACCES5] Function t-module expected argument #1 to be of type "
                           "defmodule name\nerror\n" },
      { "(t-module \"MAIN\")", "[ARGACCES5] Function t-module expected argument #1 to be of type "
                               "defmodule name\nerror\n" },
     };
   for (const Case &c : cases) EXPECT_EQ(Run(c.command), c.printed) << c.command;
  }

TEST_F(ArgumentAccessTest, NumericArguments)
  {
   // The argument is evaluated first, so a nested call works like a plain number. Only
   // t-numeric-float turns 5 into 5.0, and the refused symbol leaves 0 in the result.
   Case cases[] =
     {
      { "(t-numeric 5)", "5\n" },
      { "(t-numeric 1.5)", "1.5\n" },
      { "(t-numeric-float 5)", "5.0\n" },
      { "(t-numeric (t-long 8))", "8\n" },
      { "(t-numeric abc)", "[ARGACCES5] Function t-numeric expected argument #1 to be of type "
                           "integer or float\nfailed 0\n" },
     };
   for (const Case &c : cases) EXPECT_EQ(Run(c.command), c.printed) << c.command;
  }

TEST_F(ArgumentAccessTest, FactsAndInstancesThatDoNotExist)
  {
   // An integer is looked up as a fact index, and a symbol is looked up as an instance just as a
   // name in brackets is. A float is neither and gives a type error.
   Case cases[] =
     {
      { "(t-entity 3)", "[PRNTUTIL1] Unable to find fact f-3.\nnone\n" },
      { "(t-entity [nobody])", "[PRNTUTIL1] Unable to find instance nobody.\nnone\n" },
      { "(t-entity nobody)", "[PRNTUTIL1] Unable to find instance nobody.\nnone\n" },
      { "(t-entity 1.5)", "[ARGACCES5] Function t-entity expected argument #1 to be of type "
                          "non-void return value\nnone\n" },
     };
   for (const Case &c : cases)
     {
      Outcome outcome = RunKeepingFlags(c.command);
      EXPECT_EQ(outcome.printed, c.printed) << c.command;
      // These failures print their message but set neither flag, unlike the type checks above.
      EXPECT_FALSE(outcome.error || outcome.halt) << c.command;
     }
  }

namespace
  {
   int testFacts[3];
   // Knows the indexes 0 to 2 and gives null for the rest, so 2 is found and 5 is missing.
   void *FindTestFact(void *, long factIndex)
     { return ((factIndex >= 0) && (factIndex < 3)) ? &testFacts[factIndex] : nullptr; }
  }

/* A fact index is looked up by what the fact manager registered. */
TEST_F(ArgumentAccessTest, FactIndexesAreLookedUpThroughTheFactServices)
  {
   // A copy of the whole structure, so that it still holds the old services after they are
   // replaced.
   struct factServices saved = EvaluationData(theEnv)->FactServices;
   struct factServices facts = { nullptr, FindTestFact, nullptr };
   SetFactServices(theEnv, &facts);
   Outcome found = RunKeepingFlags("(t-entity 2)");
   Outcome missing = RunKeepingFlags("(t-entity 5)");
   // The environment's own services go back before anything is compared, since the replacement is
   // local to this test.
   SetFactServices(theEnv, &saved);

   EXPECT_EQ(found.printed, "found\n");
   EXPECT_EQ(missing.printed, "[PRNTUTIL1] Unable to find fact f-5.\nnone\n");
   EXPECT_FALSE(missing.error || missing.halt);
  }

TEST_F(ArgumentAccessTest, ParseTimeCountCheck)
  {
   // The first character is the minimum and the second the maximum, and * or a missing character
   // sets no limit. So "2" accepts 30 arguments, "23" accepts 2 or 3, and "22" is worded as
   // "exactly". Without restrictions any of the counts tried here passes.
   struct
     {
      const char *restrictions;
      int count;
      bool accepted;
      const char *printed;
     } cases[] =
     {
      { nullptr, 9, true, "" },
      { "", 9, true, "" },
      { "**", 100, true, "" },
      { "2", 30, true, "" },
      { "23", 2, true, "" },
      { "23", 1, false, "[ARGACCES4] Function f expected at least 2 argument(s)\n" },
      { "23", 4, false, "[ARGACCES4] Function f expected no more than 3 argument(s)\n" },
      { "22", 3, false, "[ARGACCES4] Function f expected exactly 2 argument(s)\n" },
      { "*1", 2, false, "[ARGACCES4] Function f expected no more than 1 argument(s)\n" },
     };
   for (const auto &c : cases)
     {
      // Used only to label a failed row, since a null pointer cannot be printed as text.
      const char *shown = (c.restrictions == nullptr) ? "none" : c.restrictions;
      EXPECT_EQ(CheckFunctionArgCount(theEnv, "f", c.restrictions, c.count) != FALSE, c.accepted) << shown;
      // Accepted rows expect empty text, so this also checks that they print nothing.
      EXPECT_EQ(capture->Take(), c.printed) << shown;
      EXPECT_EQ(GetEvaluationError(theEnv) != FALSE, ! c.accepted) << shown;
      /* Only the evaluation error is set: parsing goes on being possible. */
      EXPECT_FALSE(GetHaltExecution(theEnv)) << shown;
      // Cleared by hand, or an accepted row after a refused one would find the error still set.
      EvaluationData(theEnv)->EvaluationError = FALSE;
     }
  }

TEST_F(ArgumentAccessTest, StandardMessages)
  {
   OpenErrorMessage(theEnv, "load", "x.clp");
   EXPECT_EQ(capture->Take(), "[ARGACCES2] Function load was unable to open file x.clp.\n");
   IllegalLogicalNameMessage(theEnv, "printout");
   EXPECT_EQ(capture->Take(), "[IOFUN1] Illegal logical name used for printout function.\n");
   ExpectedTypeError1(theEnv, "f", 2, "thing");
   EXPECT_EQ(capture->Take(), "[ARGACCES5] Function f expected argument #2 to be of type thing\n");
   // The type's text is looked up from the function's restrictions, so a name that is not
   // registered prints nothing at all.
   ExpectedTypeError2(theEnv, "no-such-function", 1);
   EXPECT_EQ(capture->Take(), "");
   // Takes its text from the restrictions that SetUp gave to t-entity.
   ExpectedTypeError2(theEnv, "t-entity", 1);
   EXPECT_EQ(capture->Take(), "[ARGACCES5] Function t-entity expected argument #1 to be of type "
                              "non-void return value\n");
   // Printing a message sets no flags by itself; that is left to the code that reports the
   // failure.
   EXPECT_FALSE(GetEvaluationError(theEnv) || GetHaltExecution(theEnv));
  }

TEST_F(ArgumentAccessTest, ArgumentCountOutsideACall)
  {
   // No function call is being evaluated here, so there are no arguments to count.
   EXPECT_EQ(EnvRtnArgCount(theEnv), 0);
   DATA_OBJECT result;
   EXPECT_EQ(EnvRtnUnknown(theEnv, 1, &result), nullptr);
   // Without a call there is no function name to print either, which leaves two blanks in a row
   // before "for".
   EXPECT_EQ(capture->Take(), "[ARGACCES3] Function RtnUnknown received a request from function  "
                              "for argument #1 which is non-existent\n");
  }
