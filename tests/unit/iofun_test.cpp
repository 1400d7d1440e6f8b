#include <clocale>
#include <cstring>
#include <string>
#include <vector>

#include "fixture.h"

namespace
  {
   class IOFunctionTest : public EnvironmentTest
     {
      protected:
         /* Calls a function with constant arguments and answers the
            result's print form (strings in quotes). */
         std::string Call(const char *function, const char *args)
           {
            DATA_OBJECT result;
            EnvFunctionCall(theEnv, function, args, &result);
            return DataObjectToString(theEnv, &result);
           }
     };

   /* A source for "stdin" that hands out a text, notes the command input
      count at every read and can set the halt flag after some characters,
      as the stop key of a front end does. */
   struct scriptedInput
     {
      const char *text;
      size_t position;
      size_t haltAfter;
      std::vector<int> counts;
     };

   /* The input being handed out; the router layer sets no context for
      reads. */
   struct scriptedInput *activeInput = nullptr;

   int ScriptedQuery(void *, const char *logicalName)
     {
      return (std::strcmp(logicalName, STDIN) == 0);
     }

   int ScriptedGetc(void *theEnv, const char *)
     {
      struct scriptedInput *input = activeInput;
      input->counts.push_back(RouterData(theEnv)->CommandInputCount);
      if (input->position == input->haltAfter) SetHaltExecution(theEnv, TRUE);
      if (input->text[input->position] == '\0') return EOF;
      return (unsigned char) input->text[input->position++];
     }

   int ScriptedUngetc(void *, int, const char *)
     {
      struct scriptedInput *input = activeInput;
      if (input->position > 0) input->position--;
      return 1;
     }

   class ScriptedInputTest : public IOFunctionTest
     {
      protected:
         void Feed(const char *text, size_t haltAfter = (size_t) -1)
           {
            input.text = text;
            input.position = 0;
            input.haltAfter = haltAfter;
            input.counts.clear();
            activeInput = &input;
            EnvAddRouter(theEnv, "scripted", 50, ScriptedQuery, nullptr, ScriptedGetc,
                         ScriptedUngetc, nullptr);
           }

         void TearDown() override
           {
            EnvDeleteRouter(theEnv, "scripted");
            activeInput = nullptr;
            IOFunctionTest::TearDown();
           }

         struct scriptedInput input = { "", 0, 0, {} };
     };

   /* A process locale made of different categories reads back as one
      composite text; it must come back exactly after every conversion. */
   class CompositeLocaleTest : public IOFunctionTest
     {
      protected:
         void SetUp() override
           {
            original = std::setlocale(LC_ALL, nullptr);
            std::setlocale(LC_ALL, "C");
            if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr)
              { GTEST_SKIP() << "no C.UTF-8 locale"; }
            composite = std::setlocale(LC_ALL, nullptr);
            if (composite.find(';') == std::string::npos)
              { GTEST_SKIP() << "the platform names no composite locale"; }
            IOFunctionTest::SetUp();
           }

         void TearDown() override
           {
            if (theEnv != nullptr) IOFunctionTest::TearDown();
            std::setlocale(LC_ALL, original.c_str());
           }

         std::string original;
         std::string composite;
     };

   TEST_F(IOFunctionTest, ReadTurnsOtherTokensIntoStrings)
     {
      struct { const char *text; const char *expected; } cases[] =
        {
         { "\x01", "\"*** READ ERROR ***\"" },
         { "?*g* rest", "\"?*g*\"" },
         { "$?m", "\"$?m\"" },
         { "& x", "\"&\"" },
         { "  ; only a comment", "EOF" },
         { "[a-name]", "[a-name]" },
        };
      for (const auto &c : cases)
        {
         ASSERT_TRUE(OpenStringSource(theEnv, "src", c.text, 0));
         EXPECT_EQ(Call("read", "src"), c.expected) << c.text;
         CloseStringSource(theEnv, "src");
        }
      EXPECT_EQ(capture->Take(), "");
     }

   /* None of these reaches the C formatter: the call fails with a message
      that names the directive and says why, and prints nothing else. */
   TEST_F(IOFunctionTest, RefusedDirectivesAreReported)
     {
      const std::string foreign = ": only flags, a width, a precision and an l just before the "
                                  "conversion are allowed.\n";
      struct { const char *args; std::string message; } cases[] =
        {
         { "nil \"%2$d\" 1", "%2$d" + foreign },
         { "nil \"%'d\" 1", "%'d" + foreign },
         { "nil \"%zd|%Lf\" 1 2", "%zd" + foreign },
         { "nil \"%.*f\" 1", "%.*f" + foreign },
         { "nil \"%l5d\" 1", "%l5d" + foreign },
         { "nil \"%#c\" a", "%#c: the flag # does not apply to the conversion c.\n" },
         { "nil \"%d|%-#5s\" 1 a", "%-#5s: the flag # does not apply to the conversion s.\n" },
         { "nil \"%05c\" a", "%05c: the flag 0 does not apply to the conversion c.\n" },
         { "nil \"%.3c\" a", "%.3c: a precision does not apply to the conversion c.\n" },
         { "nil \"%10000d\" 1", "%10000d: a width above 9999.\n" },
         { "nil \"%1.10000e\" 1", "%1.10000e: a precision above 9999.\n" },
        };
      for (const auto &c : cases)
        {
         EXPECT_EQ(Call("format", c.args), "\"\"") << c.args;
         EXPECT_EQ(capture->Take(), "[IOFUN3] Function format refused the directive " + c.message)
            << c.args;
        }
     }

   /* A "%" with no conversion character after it is no directive: its text
      is copied, and it takes no value. */
   TEST_F(IOFunctionTest, TextWithoutConversionIsCopied)
     {
      EXPECT_EQ(Call("format", "nil \"%hhn|%5q\""), "\"hhn|5q\"");
      EXPECT_EQ(capture->Take(), "");
     }

   /* A width or precision inside the limit yields all the text it asks
      for. */
   TEST_F(IOFunctionTest, LargestWidthAndPrecisionAreFormattedWhole)
     {
      DATA_OBJECT result;
      EnvFunctionCall(theEnv, "format", "nil \"%9999d\" 7", &result);
      ASSERT_EQ(result.type, STRING);
      std::string text = DOToString(result);
      EXPECT_EQ(text, std::string(9998, ' ') + "7");

      EnvFunctionCall(theEnv, "format", "nil \"%.9999f\" 1e300", &result);
      ASSERT_EQ(result.type, STRING);
      text = DOToString(result);
      EXPECT_EQ(text.size(), 302u + 9999u);
      EXPECT_EQ(text.substr(0, 2), "10");
     }

   TEST_F(IOFunctionTest, SetLocaleStartsWithTheProcessLocale)
     {
      std::string processLocale = std::setlocale(LC_ALL, nullptr);
      EXPECT_EQ(Call("set-locale", ""), "\"" + processLocale + "\"");
      EXPECT_EQ(Call("set-locale", "\"xx_YY\""), "\"" + processLocale + "\"");
      EXPECT_EQ(Call("set-locale", ""), "\"xx_YY\"");
      EXPECT_EQ(std::setlocale(LC_ALL, nullptr), processLocale);
     }

   TEST_F(CompositeLocaleTest, ConversionsPutTheProcessLocaleBackExactly)
     {
      std::string setting = "\"" + composite + "\"";
      for (const char *locale : { setting.c_str(), "\"C.UTF-8\"", "\"xx_YY.none\"" })
        {
         Call("set-locale", locale);
         EXPECT_EQ(Call("format", "nil \"%.1f|%d|%x\" 2.25 -4 255"), "\"2.2|-4|ff\"") << locale;
         EXPECT_EQ(std::setlocale(LC_ALL, nullptr), composite) << locale;

         ASSERT_TRUE(OpenStringSource(theEnv, "nums", "12 2.5", 0));
         EXPECT_EQ(Call("read-number", "nums"), "12") << locale;
         EXPECT_EQ(std::setlocale(LC_ALL, nullptr), composite) << locale;
         CloseStringSource(theEnv, "nums");
        }
     }

   /* The count of typed characters is 0 before the first and follows the
      line; a backspace takes back a character. */
   TEST_F(ScriptedInputTest, ReadlinePublishesTheInputCount)
     {
      Feed("ab\bc\n");
      EXPECT_EQ(Call("readline", ""), "\"ac\"");
      EXPECT_EQ(input.counts, (std::vector<int> { 0, 1, 2, 1, 2 }));
      EXPECT_EQ(RouterData(theEnv)->CommandInputCount, -1);
     }

   /* The halt flag set while a read waits for input ends the read. */
   TEST_F(ScriptedInputTest, HaltWhileReadingGivesTheReadError)
     {
      struct { const char *function; const char *text; } cases[] =
        {
         { "read", "abc def\n" },
         { "readline", "abc def\n" },
         { "read-number", "   123\n" },
        };
      for (const auto &c : cases)
        {
         EnvDeleteRouter(theEnv, "scripted");
         Feed(c.text, 4);
         EXPECT_EQ(Call(c.function, ""), "\"*** READ ERROR ***\"") << c.function;
         EXPECT_LE(input.position, 5u) << c.function;
         EXPECT_EQ(RouterData(theEnv)->CommandInputCount, -1) << c.function;
        }
     }

   /* From "stdin" read takes the first token of a line and drops the rest;
      blank lines are passed over. */
   TEST_F(ScriptedInputTest, ReadFromStdinTakesOneTokenPerLine)
     {
      Feed("  \n\nabc def\n42\n");
      EXPECT_EQ(Call("read", ""), "abc");
      EXPECT_EQ(Call("read", "t"), "42");
      EXPECT_EQ(Call("read", ""), "EOF");
     }
  }
