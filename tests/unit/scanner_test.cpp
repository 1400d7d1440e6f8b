/*
 * Feeds short texts to the scanner through a string source and checks the type, print form and
 * value of each token. The later tests turn on the pretty-print buffer, which collects token text
 * as it is read, and check how pieces are taken back from it. Scan opens and closes the source
 * around its loop, and ScanOne builds on it for the tables of single tokens. Each test that turns
 * the buffer on also turns it off and destroys it at the end. The last test changes the numeric
 * locale of the process for a while and puts it back.
 */
#include "fixture.h"

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace
  {
   struct ScannedToken
     {
      unsigned short type;
      // A copy of the text, independent of the token structure that the next GetToken fills again.
      std::string printForm;
      // Kept as the bare pointer; the type decides whether a test may read it with ValueToString,
      // ValueToLong or ValueToDouble.
      void *value;
     };

   class ScannerTest : public EnvironmentTest
     {
      protected:
         /* Every token of the text up to and including the end of input. */
         std::vector<ScannedToken> Scan(const char *text)
           {
            std::vector<ScannedToken> tokens;
            struct token theToken;

            EXPECT_TRUE(OpenStringSource(theEnv, "scan-test", text, 0));
            // The end token is stored before the condition is tested, so it counts in the size.
            // The bound of 20 ends the loop if the end does not come.
            do
              {
               GetToken(theEnv, "scan-test", &theToken);
               tokens.push_back({ theToken.type, theToken.printForm, theToken.value });
              }
            while ((theToken.type != STOP) && (tokens.size() < 20));
            CloseStringSource(theEnv, "scan-test");
            return tokens;
           }

         /* The one token of a text that holds exactly one. */
         ScannedToken ScanOne(const char *text)
           {
            std::vector<ScannedToken> tokens = Scan(text);
            // A real token is followed by the end, which makes two. Empty text or a bare comment
            // gives just the end, and the second test covers the comment, whose first character is
            // not NUL.
            EXPECT_EQ(tokens.size(), (text[0] == '\0' || tokens[0].type == STOP) ? 1u : 2u) << text;
            return tokens[0];
           }
     };

   const char *const overflowWarning = "[SCANNER1] WARNING: Over or underflow of long integer.\n";
  }

TEST_F(ScannerTest, TokenKindsAndPrintForms)
  {
   // The print form is rebuilt from the value for numbers, so "+5" becomes "5" and "1e3" becomes
   // "1000.0". A null valueText skips the value check, as for numbers, whose values are not text.
   struct Case { const char *text; unsigned short type; const char *printForm; const char *valueText; };
   // Many entries are near misses: "1e", "1e+" and "1.2.3" begin like numbers but end as symbols,
   // and "a]" lacks the opening bracket of an instance name.
   const Case cases[] =
     {
      { "12", INTEGER, "12", nullptr },
      { "+5", INTEGER, "5", nullptr },
      { "-7", INTEGER, "-7", nullptr },
      { "12.0", FLOAT, "12.0", nullptr },
      { "1e3", FLOAT, "1000.0", nullptr },
      { ".5", FLOAT, "0.5", nullptr },
      { "1.E2", FLOAT, "100.0", nullptr },
      { "-2.5e-1", FLOAT, "-0.25", nullptr },
      { "+", SYMBOL, "+", "+" },
      { "-", SYMBOL, "-", "-" },
      { ".", SYMBOL, ".", "." },
      { "1e", SYMBOL, "1e", "1e" },
      { "1e+", SYMBOL, "1e+", "1e+" },
      { "e5", SYMBOL, "e5", "e5" },
      { "12abc", SYMBOL, "12abc", "12abc" },
      { "1.2.3", SYMBOL, "1.2.3", "1.2.3" },
      { "<=", SYMBOL, "<=", "<=" },
      { "$a", SYMBOL, "$a", "$a" },
      { "[]", SYMBOL, "[]", "[]" },
      { "a]", SYMBOL, "a]", "a]" },
      { "[a]", INSTANCE_NAME, "a", "a" },
      { "?x", SINGLE_VARIABLE, "?x", "x" },
      { "?*g*", GBL_VARIABLE, "?*g*", "g" },
      { "?*", SINGLE_VARIABLE, "?*", "*" },
      { "$?y", MULTI_VARIABLE, "$?y", "y" },
      { "$?*g*", MULTI_GBL_VARIABLE, "$?*g*", "g" },
      { "? ", SINGLE_WILDCARD, "?", "?" },
      { "$?", MULTI_WILDCARD, "$?", "$?" },
      { "\"a\\\"b\"", STRING, "\"a\\\"b\"", "a\"b" },
      { "\"\"", STRING, "\"\"", "" },
      { "\"a\bb\"", STRING, "\"a\bb\"", "a\bb" },
      { "&", AND_CONNECTIVE, "&", "&" },
      { "|", OR_CONNECTIVE, "|", "|" },
      { "~", NOT_CONNECTIVE, "~", "~" },
      { "(", LEFT_PAREN, "(", "(" },
      { ")", RIGHT_PAREN, ")", ")" },
      { "\v", UNKNOWN_TOKEN, "<<<unprintable character>>>", nullptr },
      { "", STOP, "", "stop" },
      { "  ; only a comment", STOP, "", "stop" },
      { "; a comment\n  x", SYMBOL, "x", "x" },
     };

   for (const Case &c : cases)
     {
      ScannedToken t = ScanOne(c.text);
      EXPECT_EQ(t.type, c.type) << c.text;
      EXPECT_EQ(t.printForm, c.printForm) << c.text;
      if (c.valueText != nullptr)
        {
         // Asserted and not just expected, because the next line reads through the pointer.
         ASSERT_NE(t.value, nullptr) << c.text;
         EXPECT_STREQ(ValueToString(t.value), c.valueText) << c.text;
        }
     }
   // One check after the loop is enough to show that no entry of the table caused a message.
   EXPECT_EQ(capture->Take(), "");
  }

TEST_F(ScannerTest, NumberValues)
  {
   EXPECT_EQ(ValueToLong(ScanOne("+5").value), 5);
   // Leading zeros do not mean octal, which would give -10.
   EXPECT_EQ(ValueToLong(ScanOne("-0012").value), -12);
   EXPECT_EQ(ValueToDouble(ScanOne("1.E2").value), 100.0);
   EXPECT_EQ(ValueToDouble(ScanOne(".5").value), 0.5);
   // 1e400 is beyond the largest double, about 1.8e308, and becomes infinity instead of an error;
   // the negative one keeps its sign, and 1e-400 sinks to zero.
   EXPECT_TRUE(std::isinf(ValueToDouble(ScanOne("1e400").value)));
   EXPECT_LT(ValueToDouble(ScanOne("-1e400").value), 0.0);
   EXPECT_EQ(ValueToDouble(ScanOne("1e-400").value), 0.0);
  }

TEST_F(ScannerTest, TokenSequences)
  {
   // "<" ends the symbol before it and starts the next, giving "a" and "<b". A digit cannot begin
   // a variable name, so "?1" splits into a wildcard and the integer 1.
   std::vector<ScannedToken> tokens = Scan("a<b ?1 (f \"s\")");
   const unsigned short types[] =
     { SYMBOL, SYMBOL, SINGLE_WILDCARD, INTEGER, LEFT_PAREN, SYMBOL, STRING, RIGHT_PAREN, STOP };
   const char *const forms[] = { "a", "<b", "?", "1", "(", "f", "\"s\"", ")", "" };

   // The loop indexes two arrays of nine entries by this size, so a different count has to stop
   // the test here.
   ASSERT_EQ(tokens.size(), 9u);
   for (size_t i = 0; i < tokens.size(); i++)
     {
      EXPECT_EQ(tokens[i].type, types[i]) << i;
      EXPECT_EQ(tokens[i].printForm, forms[i]) << i;
     }
  }

TEST_F(ScannerTest, IntegersSaturateWithWarning)
  {
   struct Case { const char *text; vorteInteger value; bool warns; };
   // The limit itself already counts as an overflow: 2147483646 passes quietly, while 2147483647
   // keeps its value but warns. On the negative side -2147483647 is still quiet.
   const Case cases[] =
     {
      { "2147483646", 2147483646, false },
      { "2147483647", VORTE_INTEGER_MAX, true },
      { "99999999999", VORTE_INTEGER_MAX, true },
      { "-2147483647", -2147483647, false },
      { "-99999999999999999999999", VORTE_INTEGER_MIN, true },
     };

   for (const Case &c : cases)
     {
      ScannedToken t = ScanOne(c.text);
      EXPECT_EQ(t.type, INTEGER) << c.text;
      EXPECT_EQ(ValueToLong(t.value), c.value) << c.text;
      EXPECT_EQ(capture->Take(), c.warns ? overflowWarning : "") << c.text;
     }
   // The print form follows the saturated value, not the digits that were read.
   EXPECT_EQ(ScanOne("99999999999").printForm, "2147483647");
  }

TEST_F(ScannerTest, UnterminatedString)
  {
   // The end of input closes the string: the token is still a STRING with the text so far, and the
   // message comes beside it.
   ScannedToken t = ScanOne("\"abc");
   EXPECT_EQ(t.type, STRING);
   EXPECT_STREQ(ValueToString(t.value), "abc");
   EXPECT_EQ(capture->Take(), "\nEncountered End-Of-File while scanning a string\n");

   // Silences the message. The text also ends in a lone backslash, which has nothing to escape and
   // is left out of the value.
   ScannerData(theEnv)->IgnoreCompletionErrors = TRUE;
   t = ScanOne("\"abc\\");
   ScannerData(theEnv)->IgnoreCompletionErrors = FALSE;
   EXPECT_STREQ(ValueToString(t.value), "abc");
   EXPECT_EQ(capture->Take(), "");
  }

TEST_F(ScannerTest, InstanceNameSavesThreePieces)
  {
   struct token theToken;

   // Token text is collected only while the status is on, so this comes before the first GetToken.
   SetPPBufferStatus(theEnv, TRUE);
   ASSERT_TRUE(OpenStringSource(theEnv, "scan-test", "[a]", 0));
   GetToken(theEnv, "scan-test", &theToken);
   CloseStringSource(theEnv, "scan-test");
   EXPECT_EQ(theToken.type, INSTANCE_NAME);
   EXPECT_STREQ(GetPPBuffer(theEnv), "[a]");
   // The name was saved as "[", "a" and "]", so one step back removes just the closing bracket and
   // a second one the "a".
   PPBackup(theEnv);
   EXPECT_STREQ(GetPPBuffer(theEnv), "[a");
   PPBackup(theEnv);
   EXPECT_STREQ(GetPPBuffer(theEnv), "[");
   SetPPBufferStatus(theEnv, FALSE);
   DestroyPPBuffer(theEnv);
  }

/* A parser that moves the token just read behind a blank takes its whole
   text back, an instance name's three pieces as one. */
TEST_F(ScannerTest, TokenTakenBackWholeBeforeABlank)
  {
   struct token theToken;

   SetPPBufferStatus(theEnv, TRUE);
   ASSERT_TRUE(OpenStringSource(theEnv, "scan-test", "(x [ab] c", 0));
   // Three reads reach the instance name: "(", "x" and "[ab]". Blanks of the source are not saved,
   // so the one expected before "[ab]" comes from PPSpaceBeforeToken.
   GetToken(theEnv, "scan-test", &theToken);
   GetToken(theEnv, "scan-test", &theToken);
   GetToken(theEnv, "scan-test", &theToken);
   ASSERT_EQ(theToken.type, INSTANCE_NAME);
   PPSpaceBeforeToken(theEnv, &theToken);
   EXPECT_STREQ(GetPPBuffer(theEnv), "(x [ab]");
   GetToken(theEnv, "scan-test", &theToken);
   PPSpaceBeforeToken(theEnv, &theToken);
   EXPECT_STREQ(GetPPBuffer(theEnv), "(x [ab] c");
   // Takes back the "c" but leaves the blank before it, which is a piece of its own.
   PPBackupToken(theEnv, &theToken);
   EXPECT_STREQ(GetPPBuffer(theEnv), "(x [ab] ");
   CloseStringSource(theEnv, "scan-test");
   SetPPBufferStatus(theEnv, FALSE);
   DestroyPPBuffer(theEnv);
  }

TEST_F(ScannerTest, PrettyPrintBackupKeepsTwoLevels)
  {
   SetPPBufferStatus(theEnv, TRUE);
   SavePPBuffer(theEnv, "(");
   SavePPBuffer(theEnv, "a");
   SavePPBuffer(theEnv, " ");
   PPBackup(theEnv);
   PPBackup(theEnv);
   EXPECT_STREQ(GetPPBuffer(theEnv), "(");
   // Two steps have removed the blank and the "a". A third has nothing remembered to go back to
   // and leaves "(" in place.
   PPBackup(theEnv);
   EXPECT_STREQ(GetPPBuffer(theEnv), "(");

   char *copy = CopyPPBuffer(theEnv);
   EXPECT_STREQ(copy, "(");
   // The size must be that of the allocation: one character and the NUL.
   rm(theEnv, copy, 2);

   FlushPPBuffer(theEnv);
   EXPECT_STREQ(GetPPBuffer(theEnv), "");

   SetPPBufferStatus(theEnv, FALSE);
   SavePPBuffer(theEnv, "ignored");
   EXPECT_STREQ(GetPPBuffer(theEnv), "");

   SetPPBufferStatus(theEnv, TRUE);
   // The result is the previous setting, TRUE here and FALSE at the second call. While disabled,
   // the buffer takes no text even though its status is on.
   EXPECT_TRUE(SetPPBufferEnabled(theEnv, FALSE));
   SavePPBuffer(theEnv, "ignored");
   EXPECT_STREQ(GetPPBuffer(theEnv), "");
   EXPECT_FALSE(SetPPBufferEnabled(theEnv, TRUE));
   SetPPBufferStatus(theEnv, FALSE);
   DestroyPPBuffer(theEnv);
  }

TEST_F(ScannerTest, PrettyPrintBufferGrowsForLongText)
  {
   std::string longText(3000, 'x');

   SetPPBufferStatus(theEnv, TRUE);
   // Three pieces of 3000 characters make 9000, and the step back must remove exactly the last
   // 3000 after the buffer has grown.
   for (int i = 0; i < 3; i++) SavePPBuffer(theEnv, longText.c_str());
   EXPECT_EQ(std::string(GetPPBuffer(theEnv)), longText + longText + longText);
   PPBackup(theEnv);
   EXPECT_EQ(std::string(GetPPBuffer(theEnv)), longText + longText);
   SetPPBufferStatus(theEnv, FALSE);
   DestroyPPBuffer(theEnv);
  }

TEST_F(ScannerTest, IndentationIsOnePiece)
  {
   struct Case { int depth; size_t blanks; };
   // A negative depth counts as zero blanks, and 1000 checks an indentation far longer than usual.
   const Case cases[] = { { 3, 3 }, { 0, 0 }, { -2, 0 }, { 1000, 1000 } };

   SetPPBufferStatus(theEnv, TRUE);
   for (const Case &c : cases)
     {
      SavePPBuffer(theEnv, "(a");
      SetIndentDepth(theEnv, c.depth);
      PPCRAndIndent(theEnv);
      EXPECT_EQ(std::string(GetPPBuffer(theEnv)), "(a\n" + std::string(c.blanks, ' ')) << c.depth;
      // The line break and its blanks go together in one step, whatever the depth.
      PPBackup(theEnv);
      EXPECT_STREQ(GetPPBuffer(theEnv), "(a") << c.depth;
      FlushPPBuffer(theEnv);
     }
   // Starts from the 1000 that the last case left: 1000 + 4 - 1 = 1003. Reordering the cases
   // changes this number.
   IncrementIndentDepth(theEnv, 4);
   DecrementIndentDepth(theEnv, 1);
   EXPECT_EQ(PrettyPrintData(theEnv)->IndentationDepth, 1003);
   SetIndentDepth(theEnv, 0);
   SetPPBufferStatus(theEnv, FALSE);
   DestroyPPBuffer(theEnv);
  }

/* A decimal-comma locale changes neither how a float literal is read nor
   how it prints. The locale is built in a temporary directory when the
   system has none installed. */
TEST_F(ScannerTest, NumbersIgnoreTheLocale)
  {
   const char *name = "de_DE.UTF-8";
   if (std::setlocale(LC_NUMERIC, name) == nullptr)
     {
      // mkdtemp writes the final name over the six X's, so this has to be a modifiable array.
      char directory[] = "/tmp/vorte-locale-XXXXXX";
      if (mkdtemp(directory) != nullptr)
        {
         std::string command = std::string("localedef -i de_DE -f UTF-8 ") + directory + "/" + name +
                               " >/dev/null 2>&1";
         if (std::system(command.c_str()) == 0)
           {
            // LOCPATH must be set before setlocale, which then looks for the locale in the new
            // directory.
            setenv("LOCPATH", directory, 1);
            std::setlocale(LC_NUMERIC, name);
           }
         // Removed after the setlocale call above, as the files are needed only while the locale
         // is being loaded.
         std::system((std::string("rm -rf ") + directory).c_str());
        }
     }
   // A null name asks for the current locale without changing it, so this one check covers both
   // the installed and the built locale.
   char *current = std::setlocale(LC_NUMERIC, nullptr);
   if ((current == nullptr) || (std::string(current) != name))
     {
      std::setlocale(LC_NUMERIC, "C");
      GTEST_SKIP() << "no decimal-comma locale available";
     }

   // Under this locale the C library expects "1,5" and would stop reading "1.5" at the point, and
   // would print 0.25 as "0,25".
   ScannedToken t = ScanOne("1.5");
   std::string print = FloatToString(theEnv, 0.25);
   // The locale belongs to the whole process, so it goes back to "C" before the expectations, and
   // a failure cannot carry it into other tests.
   std::setlocale(LC_NUMERIC, "C");
   unsetenv("LOCPATH");

   EXPECT_EQ(t.type, FLOAT);
   EXPECT_EQ(ValueToDouble(t.value), 1.5);
   EXPECT_EQ(t.printForm, "1.5");
   EXPECT_EQ(print, "0.25");
  }
