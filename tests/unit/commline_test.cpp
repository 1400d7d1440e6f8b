/*
 * Drives the command line from raw text to printed result. Text reaches the command buffer by
 * direct calls, from a string batch or from a router that plays typed input; once the buffer holds
 * a complete command it is routed, its value is printed, the buffer is emptied and a new prompt
 * follows. The tests check each stage by return values, buffer contents and captured output, and a
 * closing random test checks that no state leaks between commands. The callbacks report through
 * variables at file level, which the tests reset before they use them.
 */
#include "fixture.h"
#include "seams.h"

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace
  {
   // Set by RecordingParser while t-parsed is being parsed, and read by TopLevelFlags afterwards.
   int parsedAtTopLevel;

   // Returns its first argument unchanged, so what the command loop prints shows which command
   // ran.
   void EchoFunction(void *theEnv, DATA_OBJECT_PTR_ARG result)
     { EnvRtnUnknown(theEnv, 1, result); }
   // Reads the flag from inside a running command, where a test cannot look from outside.
   int ActiveFunction(void *theEnv)
     { return CommandLineData(theEnv)->TopLevelCommandActive; }
   // Raises the error flag without printing a message, so a test can check that the flag is
   // cleared after the command.
   void FailFunction(void *theEnv)
     { SetEvaluationError(theEnv, TRUE); }
   void HaltBatchFunction(void *theEnv)
     { SetHaltCommandLoopBatch(theEnv, TRUE); }
   /* A host that replaces the command string while a command runs, with
      a text long enough to need a buffer of its own. */
   void ReplaceCommandFunction(void *theEnv)
     { SetCommandString(theEnv, ("(t-echo " + std::string(300, '9') + ")\n").c_str()); }
   // Samples TopLevelCommand at parse time, then lets CollectArguments parse the call like that of
   // an ordinary function.
   struct expr *RecordingParser(void *theEnv, struct expr *top, const char *logicalName)
     {
      parsedAtTopLevel = TopLevelCommand(theEnv);
      return CollectArguments(theEnv, top, logicalName);
     }

   int promptsSeen;
   int CountPrompt(void *) { return ++promptsSeen; }
   // Serves as a second event function whose address SetEventFunction can hand back.
   int NoEvent(void *) { return 0; }

   // Body of t-parsed, where the parser and not the call is of interest.
   void NoValue(void *) {}

   /* A router that serves "stdin" from a text, then reports end of
      input for ever (character requests do not set the router context,
      so the text is kept here). */
   struct TypedInput
     {
      std::string text;
      // Index of the next character to serve. It stays at the end of the text once that is
      // reached, so further reads keep giving EOF.
      size_t position = 0;
     } typedInput;
   int QueryTypedInput(void *, const char *logicalName)
     { return std::strcmp(logicalName, STDIN) == 0; }
   int GetTypedCharacter(void *, const char *)
     {
      if (typedInput.position >= typedInput.text.size()) return EOF;
      // The cast keeps a byte such as 0xFF at 255; as a negative char it could be taken for EOF.
      return (unsigned char) typedInput.text[typedInput.position++];
     }

   class CommandLineTest : public EnvironmentTest
     {
      protected:
         void SetUp() override
           {
            EnvironmentTest::SetUp();
            // The letter tells how the result comes back: 'u' through the DATA_OBJECT argument,
            // 'b' as an int shown as TRUE or FALSE, 'v' not at all, so that such a command prints
            // no value.
            EnvDefineFunction2(theEnv, "t-echo", 'u', PTIEF EchoFunction, "EchoFunction", nullptr);
            EnvDefineFunction2(theEnv, "t-active", 'b', PTIEF ActiveFunction, "ActiveFunction",
                               nullptr);
            EnvDefineFunction2(theEnv, "t-fail", 'v', PTIEF FailFunction, "FailFunction", nullptr);
            EnvDefineFunction2(theEnv, "t-halt-batch", 'v', PTIEF HaltBatchFunction,
                               "HaltBatchFunction", nullptr);
            EnvDefineFunction2(theEnv, "t-replace-command", 'v', PTIEF ReplaceCommandFunction,
                               "ReplaceCommandFunction", nullptr);
            // Keep this the last function registered here: StartUp expects t-parsed at the head of
            // the function list, which is newest first.
            EnvDefineFunction2(theEnv, "t-parsed", 'v', PTIEF NoValue, "NoValue", nullptr);
            // Attaches to a function that is already defined, so it has to follow the registration
            // of t-parsed.
            AddFunctionParser(theEnv, "t-parsed", RecordingParser);
           }

         /* Makes the text a batch source as OpenStringBatch wants it: a
            pooled copy that the batch gives back when it is used up. */
         void PushStringBatch(const std::string &text)
           {
            // One byte more than the text for the terminator, which the copy below includes.
            char *copy = (char *) gm2(theEnv, text.size() + 1);
            std::memcpy(copy, text.c_str(), text.size() + 1);
            // A failed ASSERT leaves this helper only; the calling test goes on.
            ASSERT_TRUE(OpenStringBatch(theEnv, "test-batch", copy, TRUE));
           }

         // The count kept beside the buffer: typed characters raise it and a backspace lowers it.
         // A buffer with a count of 0 is never taken for a command.
         int InputCount() { return RouterData(theEnv)->CommandInputCount; }
     };

   struct Case
     {
      const char *text;
      const char *printed;
     };
  }

TEST_F(CommandLineTest, CompleteCommand)
  {
   // The answer is 1 for a complete command, 0 for one that needs more text and -1 for a stray
   // closing parenthesis at the start. A line end completes a command only outside strings and
   // comments and with no parenthesis open: "(foo ; )\n" gives 0 because the comment hides the
   // parenthesis, and a second ")\n" makes it 1. The last literal is split because \x01a would be
   // read as one longer hex escape.
   struct { const char *text; int answer; } cases[] =
     {
      { nullptr, 0 },
      { "", 0 },
      { "abc", 0 },
      { "abc\n", 1 },
      { "abc def\r", 1 },
      { "   \t\n", 0 },
      { "\n\nabc\n", 1 },
      { "\"a b\"\n", 1 },
      { "\"a\nb\n", 0 },
      { "\"a\\\"\n", 0 },
      { "\"a\\\"\"\n", 1 },
      { "(foo", 0 },
      { "(foo\n", 0 },
      { "(foo)", 0 },
      { "(foo)\n", 1 },
      { "(foo\n bar)\n", 1 },
      { "(foo (bar)\n", 0 },
      { "(foo \")\"\n", 0 },
      { "(foo \")\")\n", 1 },
      { "(foo ; )\n", 0 },
      { "(foo ; )\n)\n", 1 },
      { "(foo) ; done\n", 1 },
      { "(foo) ; done", 0 },
      { "; comment\n", 0 },
      { "; comment\n(x)\n", 1 },
      { "(a) (b\n", 1 },
      { "(a) b\n", 1 },
      { ")\n", -1 },
      { ") abc\n", -1 },
      { "))(\n", -1 },
      { "(a))\n", 1 },
      { "\x01\x7f\xff\n", 0 },
      { "\x01" "a\n", 1 },
     };
   for (const auto &c : cases)
     { EXPECT_EQ(CompleteCommand(c.text), c.answer) << (c.text == nullptr ? "none" : c.text); }
  }

/* The command buffer follows its completion as characters arrive; after
   every character, a backspace included, it must answer what a scan of the
   whole buffer answers. The texts mix every character that matters with
   backspaces, and are long enough to take backspaces across the
   checkpoints the state is resumed from. */
TEST_F(CommandLineTest, BufferCompletionFollowsEveryCharacter)
  {
   // Backspace is listed twice, so it makes up 2 of the 13 characters drawn. The draw below uses
   // sizeof - 1 to leave out the terminator.
   const char alphabet[] = "()\";\n\r \tab\\\b\b";
   // A fixed seed gives the same texts on each run, so a reported text number and index can be
   // found again.
   std::mt19937 generator(20061119);
   std::vector<std::string> texts;
   for (int text = 0; text < 60; text++)
     {
      std::string characters;
      size_t length = (text < 30) ? 40 : 1500;
      for (size_t i = 0; i < length; i++)
        { characters += alphabet[generator() % (sizeof(alphabet) - 1)]; }
      texts.push_back(characters);
     }
   /* A complete command taken back, character by character, to nothing. */
   texts.push_back("(a \"" + std::string(700, 'x') + "\")\n" + std::string(710, '\b'));

   // The last text types 707 characters and then 710 backspaces, so the final three meet an empty
   // buffer.
   for (size_t text = 0; text < texts.size(); text++)
     {
      FlushCommandString(theEnv);
      for (size_t i = 0; i < texts[text].size(); i++)
        {
         ExpandCommandString(theEnv, texts[text][i]);
         // Fetched again for each character, since adding one may move the buffer.
         const char *buffer = GetCommandString(theEnv);
         // Any answer but 0 counts as complete, -1 included, so that a stray ")" is executed and
         // reported instead of waiting for more text. CompleteCommand answers 0 for a null buffer.
         intBool expected = (CompleteCommand(buffer) != 0) && (InputCount() > 0);
         // Stops at the first difference, as every later character builds on the state that went
         // wrong.
         ASSERT_EQ(CommandCompleteAndNotEmpty(theEnv), expected) << text << " at " << i;
        }
     }
   FlushCommandString(theEnv);
  }

TEST_F(CommandLineTest, RoutingCommands)
  {
   // Just the first command of a text is run: "(t-echo 1) (t-echo 2)" prints 1 and the rest is
   // ignored.
   Case cases[] =
     {
      { "abc def", "abc\n" },
      { "\"a string\" b", "\"a string\"\n" },
      { "12", "12\n" },
      { "1.5", "1.5\n" },
      { "[inst]", "[inst]\n" },
      { "(t-echo 1) (t-echo 2)", "1\n" },
      { "(t-echo \"x\")", "\"x\"\n" },
      { "(t-fail)", "" },
      { ")", "[COMMLINE1] Expected a '(', constant, or global variable\n" },
      { "?x", "[COMMLINE1] Expected a '(', constant, or global variable\n" },
      { "$?x", "[COMMLINE1] Expected a '(', constant, or global variable\n" },
      { "", "[COMMLINE1] Expected a '(', constant, or global variable\n" },
      { "(1 2)", "[COMMLINE2] Expected a command.\n" },
      { "(\"a\")", "[COMMLINE2] Expected a command.\n" },
      { "(no-such-function)", "\n[EXPRNPSR3] Missing function declaration for no-such-function.\n" },
     };
   for (const Case &c : cases) EXPECT_EQ(Run(c.text), c.printed) << c.text;
  }

TEST_F(CommandLineTest, RouteCommandAnswers)
  {
   // With FALSE as the last argument the value is not printed, which the empty capture below
   // confirms for both calls.
   EXPECT_TRUE(RouteCommand(theEnv, "abc", FALSE));
   EXPECT_TRUE(RouteCommand(theEnv, "(t-echo 3)", FALSE));
   EXPECT_EQ(capture->Take(), "");
   EXPECT_FALSE(RouteCommand(theEnv, nullptr, TRUE));
   EXPECT_FALSE(RouteCommand(theEnv, ")", TRUE));
   EXPECT_FALSE(RouteCommand(theEnv, "(no-such-function)", TRUE));
   // Drops the error messages, so that the next comparison sees the output of the construct alone.
   capture->Take();

   /* A construct answers what its parser answered. */
   EXPECT_EQ(RouteCommand(theEnv, "(defmodule A)", TRUE), 0);
   EXPECT_EQ(capture->Take(), "");
   EXPECT_NE(EnvFindDefmodule(theEnv, "A"), nullptr);
   // For a construct the sense is reversed: 0 above means it was parsed, 1 means an error.
   EXPECT_EQ(RouteCommand(theEnv, "(defmodule)", TRUE), 1);
   EXPECT_EQ(capture->Take(), "\n[CSTRCPSR2] Missing name for defmodule construct\n"
                              "\nERROR:\n(defmodule )\n");
   EXPECT_EQ(GetPPBuffer(theEnv), nullptr);

   /* The source is closed on every path, so the name is free again. */
   EXPECT_TRUE(OpenStringSource(theEnv, "command", "", 0));
   // The name "command" is taken by the source opened above, so even a valid text cannot be routed
   // and the answer is FALSE.
   EXPECT_FALSE(RouteCommand(theEnv, "abc", TRUE));
   // Closing succeeds, which shows that the refused call left the other source open.
   EXPECT_TRUE(CloseStringSource(theEnv, "command"));
  }

TEST_F(CommandLineTest, TopLevelFlags)
  {
   EXPECT_EQ(Run("(t-active)"), "TRUE\n");
   EXPECT_FALSE(CommandLineData(theEnv)->TopLevelCommandActive);

   parsedAtTopLevel = FALSE;
   Run("(t-parsed)");
   EXPECT_TRUE(parsedAtTopLevel);
   EXPECT_FALSE(TopLevelCommand(theEnv));
  }

TEST_F(CommandLineTest, CommandBuffer)
  {
   EXPECT_EQ(GetCommandString(theEnv), nullptr);
   SetCommandString(theEnv, "ab");
   EXPECT_STREQ(GetCommandString(theEnv), "ab");
   EXPECT_EQ(InputCount(), 2);
   EXPECT_STREQ(AppendCommandString(theEnv, "cd"), "abcd");
   EXPECT_EQ(InputCount(), 4);
   // The last argument limits the characters taken: 2 of "efgh" turn "abcd" into "abcdef".
   AppendNCommandString(theEnv, "efgh", 2);
   EXPECT_STREQ(GetCommandString(theEnv), "abcdef");

   EXPECT_TRUE(ExpandCommandString(theEnv, 'x'));
   EXPECT_STREQ(GetCommandString(theEnv), "abcdefx");
   EXPECT_TRUE(ExpandCommandString(theEnv, '\b'));
   EXPECT_STREQ(GetCommandString(theEnv), "abcdef");
   EXPECT_EQ(InputCount(), 6);

   SetNCommandString(theEnv, "uvwxyz", 3);
   EXPECT_STREQ(GetCommandString(theEnv), "uvw");
   EXPECT_EQ(InputCount(), 3);

   // 500 characters on top of the 3 in the buffer make it grow several times over; text and count
   // must still agree at 503.
   std::string longText(500, 'a');
   for (char c : longText) ExpandCommandString(theEnv, c);
   EXPECT_EQ(std::strlen(GetCommandString(theEnv)), 503u);
   EXPECT_EQ(InputCount(), 503);

   FlushCommandString(theEnv);
   // A flushed buffer is a null pointer, not an empty string, so callers have to check before they
   // use it.
   EXPECT_EQ(GetCommandString(theEnv), nullptr);
   EXPECT_EQ(InputCount(), 0);
   // A backspace with nothing to remove answers FALSE and must not push the count below 0.
   EXPECT_FALSE(ExpandCommandString(theEnv, '\b'));
   EXPECT_EQ(InputCount(), 0);
  }

TEST_F(CommandLineTest, ExecutingTheBuffer)
  {
   SetCommandString(theEnv, "(t-echo 5)");
   // The parentheses balance, but without a line end the command is not complete and the buffer
   // stays as it was.
   EXPECT_FALSE(CommandCompleteAndNotEmpty(theEnv));
   EXPECT_FALSE(ExecuteIfCommandComplete(theEnv));
   EXPECT_EQ(capture->Take(), "");
   EXPECT_STREQ(GetCommandString(theEnv), "(t-echo 5)");

   AppendCommandString(theEnv, "\n");
   // Switched on here so that the check after the command can show that executing turns it off.
   SetPPBufferStatus(theEnv, TRUE);
   EXPECT_TRUE(CommandCompleteAndNotEmpty(theEnv));
   EXPECT_TRUE(ExecuteIfCommandComplete(theEnv));
   EXPECT_EQ(capture->Take(), "5\nVORTE> ");
   EXPECT_EQ(GetCommandString(theEnv), nullptr);
   EXPECT_EQ(InputCount(), 0);
   EXPECT_FALSE(GetPPBufferStatus(theEnv));

   SetCommandString(theEnv, "(t-fail)\n");
   EXPECT_TRUE(ExecuteIfCommandComplete(theEnv));
   // The error raised by t-fail must not outlive its command, or it would disturb the next one.
   EXPECT_FALSE(GetEvaluationError(theEnv));
   EXPECT_FALSE(GetHaltExecution(theEnv));

   /* A top-level binding lasts for its command only. */
   SetCommandString(theEnv, "(bind ?x 1)\n");
   EXPECT_TRUE(ExecuteIfCommandComplete(theEnv));
   // The leading prompt belongs to the t-fail command above, whose output was not taken.
   EXPECT_EQ(capture->Take(), "VORTE> 1\nVORTE> ");
   DATA_OBJECT value;
   EXPECT_FALSE(GetBoundVariable(theEnv, &value, (struct symbolHashNode *) EnvAddSymbol(theEnv, "x")));

   /* An empty buffer and a lone newline are not commands. */
   SetCommandString(theEnv, "\n");
   EXPECT_FALSE(ExecuteIfCommandComplete(theEnv));
  }

/* The parse of a construct goes on reading its text after the code it
   evaluates, which may let the host replace the command string; the
   construct is read whole and the replacing text is dropped. */
TEST_F(CommandLineTest, ACommandStringReplacedWhileTheCommandRunsIsDropped)
  {
   SetCommandString(theEnv, "(defglobal ?*x* = (progn (t-replace-command) 7) ?*y* = 8)\n");
   EXPECT_TRUE(ExecuteIfCommandComplete(theEnv));
   EXPECT_EQ(capture->Take(), "VORTE> ");
   EXPECT_EQ(GetCommandString(theEnv), nullptr);
   // The sum 7 + 8 needs both globals, so ?*y* was read although the buffer was replaced while
   // ?*x* was being evaluated.
   EXPECT_EQ(Run("(+ ?*x* ?*y*)"), "15\n");

   SetCommandString(theEnv, "(t-replace-command)\n");
   EXPECT_TRUE(ExecuteIfCommandComplete(theEnv));
   // No row of nines appears, so the replacing t-echo command was dropped and not run next.
   EXPECT_EQ(capture->Take(), "VORTE> ");
  }

TEST_F(CommandLineTest, BatchDrivenLoop)
  {
   PushStringBatch("abc\n\n(t-echo 2)\n(t-echo\n3)\n(t-echo 4)");
   CommandLoopBatch(theEnv);
   // Batch text is echoed as it is read, so each command shows up ahead of its result. The blank
   // line is echoed but runs nothing and brings no new prompt. The last command lacks a line end,
   // so it is echoed without a result.
   EXPECT_EQ(capture->Take(), "VORTE> abc\nabc\nVORTE> \n(t-echo 2)\n2\nVORTE> (t-echo\n3)\n3\n"
                              "VORTE> (t-echo 4)");
   EXPECT_FALSE(BatchActive(theEnv));
   /* The unfinished last command waits in the buffer. */
   EXPECT_STREQ(GetCommandString(theEnv), "(t-echo 4)");
  }

TEST_F(CommandLineTest, HaltingTheBatchDrivenLoop)
  {
   PushStringBatch("(t-halt-batch)\nabc\n");
   CommandLoopBatch(theEnv);
   // The abc line is neither echoed nor run: the halt takes effect before the next command is
   // read, closes the batch and resets its own flag.
   EXPECT_EQ(capture->Take(), "VORTE> (t-halt-batch)\nVORTE> ");
   EXPECT_FALSE(BatchActive(theEnv));
   EXPECT_FALSE(GetHaltCommandLoopBatch(theEnv));
  }

TEST_F(CommandLineTest, HaltedExecutionDropsThePartialCommand)
  {
   PushStringBatch("abc\n(t-echo 3)\n");
   SetHaltExecution(theEnv, TRUE);
   CommandLoopBatchDriver(theEnv);
   // The pending halt is noticed after "a" has gone into the buffer. That partial command is
   // dropped and a new prompt printed, so the echo still shows abc while the command that runs is
   // bc.
   EXPECT_EQ(capture->Take(), "\nVORTE> abc\nbc\nVORTE> (t-echo 3)\n3\nVORTE> ");
  }

TEST_F(CommandLineTest, OneCommandThenBatch)
  {
   PushStringBatch("(t-echo 5)\n");
   SetCommandString(theEnv, "(t-echo");
   CommandLoopOnceThenBatch(theEnv);
   // The command is unfinished, so the call returns without output and leaves the batch unread.
   // Once " 4)" and a line end are added, the next call runs it and then works through the batch.
   EXPECT_EQ(capture->Take(), "");
   EXPECT_TRUE(BatchActive(theEnv));

   AppendCommandString(theEnv, " 4)\n");
   CommandLoopOnceThenBatch(theEnv);
   EXPECT_EQ(capture->Take(), "4\nVORTE> (t-echo 5)\n5\nVORTE> ");
   EXPECT_FALSE(BatchActive(theEnv));
  }

TEST_F(CommandLineTest, EndOfTypedInput)
  {
   // Records exit codes in place of ending the process, so the test can go on after the shell
   // exits.
   ExitRecorder exits;
   TypedInput &input = typedInput;
   // The router callbacks read the file-level object, so it is reset in place through the
   // reference.
   input = TypedInput();
   // Just the query and the get-character callbacks are given; this router neither prints nor
   // takes characters back.
   EnvAddRouter(theEnv, "test-stdin", 50, QueryTypedInput, nullptr, GetTypedCharacter, nullptr,
                nullptr);

   /* The end of input completes a last line without its newline... */
   input.text = "(t-echo 7)";
   // Each event handles one character, and <= adds one more for the end of input: 10 characters
   // take 11 events, the last of which supplies the missing newline.
   for (size_t i = 0; i <= input.text.size(); i++) DefaultGetNextEvent(theEnv);
   EXPECT_STREQ(GetCommandString(theEnv), "(t-echo 7)\n");
   EXPECT_TRUE(ExitRecorder::Codes().empty());
   EXPECT_TRUE(ExecuteIfCommandComplete(theEnv));
   EXPECT_EQ(capture->Take(), "7\nVORTE> ");

   /* ...and, with nothing left to complete, ends the shell as exit does. */
   DefaultGetNextEvent(theEnv);
   EXPECT_EQ(ExitRecorder::Codes(), std::vector<int>{ 0 });

   // The recorded codes are shared by all users of the recorder, so the earlier 0 has to go before
   // the next check.
   ExitRecorder::Codes().clear();
   FlushCommandString(theEnv);
   // A newline cannot complete this text, so the end of input leads to an exit instead of a
   // command.
   input.text = "(t-echo";
   input.position = 0;
   for (size_t i = 0; i <= input.text.size(); i++) DefaultGetNextEvent(theEnv);
   EXPECT_EQ(ExitRecorder::Codes(), std::vector<int>{ 0 });
   EnvDeleteRouter(theEnv, "test-stdin");
  }

TEST_F(CommandLineTest, CompletionStrings)
  {
   // A null completion means that nothing can be completed there, as after a number; an empty
   // string means that any word may follow. Otherwise it is the part of the last word before the
   // position, without its variable or instance marks: "(foo ?va" at 8 gives "va", and "abc" at 2
   // gives "ab". A position past the end, such as 99, stands for the end.
   struct { const char *text; unsigned position; const char *completion; } cases[] =
     {
      { nullptr, 3, "" },
      { "abc", 0, "" },
      { "abc", 2, "ab" },
      { "(progn ab", 9, "ab" },
      { "(foo ?va", 8, "va" },
      { "(foo $?mv", 9, "mv" },
      { "[ins", 4, "ins" },
      { "(printout t \"some te", 20, "te" },
      { "abc ", 4, "" },
      { "abc\t", 4, "" },
      { "abc\n", 4, "" },
      { "(a \"", 4, "" },
      { "(", 1, "" },
      { "abc)", 4, "" },
      { "12", 2, nullptr },
      { "1.5", 3, nullptr },
      { "?*g*", 4, nullptr },
      { "[a]", 3, nullptr },
      { "abc", 99, "abc" },
     };
   for (const auto &c : cases)
     {
      const char *shown = (c.text == nullptr) ? "none" : c.text;
      const char *completion = GetCommandCompletionString(theEnv, c.text, c.position);
      if (c.completion == nullptr) EXPECT_EQ(completion, nullptr) << shown;
      else
        {
         ASSERT_NE(completion, nullptr) << shown;
         EXPECT_STREQ(completion, c.completion) << shown;
        }
     }
   // Scanning an unfinished string such as "some te must not print an error while the user is
   // still typing.
   EXPECT_EQ(capture->Take(), "");
   EXPECT_FALSE(ScannerData(theEnv)->IgnoreCompletionErrors);
  }

TEST_F(CommandLineTest, CommandLineOptions)
  {
   // The first argument is the program's name and is skipped. Lists with fewer than three
   // arguments are ignored altogether, so a lone -f prints nothing while "x" followed by -f gets
   // both messages.
   struct { std::vector<const char *> arguments; const char *printed; } cases[] =
     {
      { { "vorte" }, "" },
      { { "vorte", "-f" }, "" },
      { { "vorte", "x", "y" }, "[SYSDEP2] Invalid option\n[SYSDEP2] Invalid option\n" },
      { { "vorte", "x", "-f" }, "[SYSDEP2] Invalid option\n[SYSDEP1] No file found for -f option\n" },
      { { "vorte", "-l", "missing.clp", "-f2" }, "[SYSDEP1] No file found for -f2 option\n" },
      { { "vorte", "-f", "missing.bat" },
        "[ARGACCES2] Function batch was unable to open file missing.bat.\n" },
      { { "vorte", "-f2", "one.bat", "word", "two.bat" },
        "[ARGACCES2] Function batch was unable to open file one.bat.\n"
        "[ARGACCES2] Function batch was unable to open file two.bat.\n" },
      { { "vorte", "-f2", "one.bat", "word" }, "[ARGACCES2] Function batch was unable to open file "
                                               "one.bat.\n[SYSDEP1] No file found for -f2 option\n" },
     };
   for (const auto &c : cases)
     {
      std::vector<char *> argv;
      for (const char *argument : c.arguments) argv.push_back((char *) argument);
      RerouteStdin(theEnv, (int) argv.size(), argv.data());
      EXPECT_EQ(capture->Take(), c.printed) << c.arguments.size();
     }

   const char *arguments[] = { "vorte", "x", "y" };
   RerouteStdin(theEnv, 3, nullptr);
   // The count of 2 hides "y" and falls under the minimum, so even the invalid "x" goes
   // unreported.
   RerouteStdin(theEnv, 2, (char **) arguments);
   EXPECT_EQ(capture->Take(), "");
   EXPECT_FALSE(BatchActive(theEnv));
  }

TEST_F(CommandLineTest, BannerPromptAndHooks)
  {
   PrintBanner(theEnv);
   EXPECT_EQ(capture->Take(), "         VORTE (V6.30 Alpha 11/19/06)\n");

   promptsSeen = 0;
   PrintPrompt(theEnv);
   EXPECT_EQ(promptsSeen, 0);
   SetAfterPromptFunction(theEnv, CountPrompt);
   PrintPrompt(theEnv);
   // Both prompts are printed, but the hook counts just the one that came after it was set.
   EXPECT_EQ(capture->Take(), "VORTE> VORTE> ");
   EXPECT_EQ(promptsSeen, 1);

   // The call returns the function it replaces, which lets the next line check NoEvent and restore
   // the default together.
   EXPECT_EQ(SetEventFunction(theEnv, NoEvent), DefaultGetNextEvent);
   EXPECT_EQ(SetEventFunction(theEnv, DefaultGetNextEvent), NoEvent);
  }

TEST_F(CommandLineTest, StartUp)
  {
   /* The keywords stay whatever is collected. */
   PeriodicCleanup(theEnv, TRUE, FALSE);
   for (const char *keyword : { "defrule", "when-activated", "max-number-of-elements", "VARIABLE",
                                "override-message", "message-handlers", "focus" })
     {
      // FindSymbolHN looks a symbol up without adding it. EnvAddSymbol would create a missing
      // keyword and hide its loss.
      struct symbolHashNode *symbol = FindSymbolHN(theEnv, keyword);
      ASSERT_NE(symbol, nullptr) << keyword;
      // A count of at least 1 is what keeps a symbol from being collected.
      EXPECT_GE(symbol->count, 1) << keyword;
     }
   EXPECT_GE(FindSymbolHN(theEnv, "field")->count, 2);

   EXPECT_EQ(GetFunctionList(theEnv)->callFunctionName, FindSymbolHN(theEnv, "t-parsed"));

   /* The built-in groups register in their fixed order (the list is newest
      first), check-syntax last; then the two start-up hooks of the
      embedding program, the plain one first. */
   const char *groupOrder[] = { "t-host", "t-host-plain", "check-syntax", "profile", "cos",
                                "str-cat", "nth$", "watch", "sort", "batch", "+", "numberp",
                                "printout", "gensym", "progn" };
   std::vector<struct FunctionDefinition *> expected;
   for (const char *name : groupOrder)
     {
      expected.push_back(FindFunction(theEnv, name));
      ASSERT_NE(expected.back(), nullptr) << name;
     }
   std::vector<struct FunctionDefinition *> seen;
   // Walks the list and keeps the functions named above, so others may stand between them; what is
   // compared is their relative order.
   for (struct FunctionDefinition *fd = GetFunctionList(theEnv); fd != nullptr; fd = fd->next)
     { if (std::find(expected.begin(), expected.end(), fd) != expected.end()) seen.push_back(fd); }
   EXPECT_EQ(seen, expected);
   // Stricter than the order check: nothing may be registered between these neighbours.
   EXPECT_EQ(FindFunction(theEnv, "t-host")->next, FindFunction(theEnv, "t-host-plain"));
   EXPECT_EQ(FindFunction(theEnv, "t-host-plain")->next, FindFunction(theEnv, "check-syntax"));

   /* An environment is initialised once. */
   struct FunctionDefinition *head = GetFunctionList(theEnv);
   EnvInitializeEnvironment(theEnv, nullptr, nullptr, nullptr, nullptr);
   // An unchanged head shows that the second call registered nothing again.
   EXPECT_EQ(GetFunctionList(theEnv), head);
   EXPECT_EQ(capture->Take(), "");

   InitializeEnvironment();
   EXPECT_EQ(GetCurrentEnvironment(), theEnv);
  }

namespace
  {
   /* Characters that cannot spell the names of the commands that touch
      files, end the process or loop ("a", "e", "l" and "t" are missing, and
      "*" so that no global variable is read). */
   const char fuzzAlphabet[] =
     "bcdfghijkmnopqrsuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"
     "()\"\\;?$[]&|~<>+-.:#@!%^=_/,'{} \t\n\r\f";

   // Well-formed commands mixed with faulty ones, such as a nameless defmodule, an unbound
   // variable, and return and break outside a function body.
   const char *const fuzzFragments[] =
     {
      "(progn 1 2 3)", "(bind ?x 5)", "(progn (bind ?y (progn 1 2)) ?y)", "(if 1 then 2 else 3)",
      "(switch 1 (case 1 then 2) (default 3))", "(defmodule FUZZ (export ?ALL))", "(defmodule)",
      "(check-syntax \"(progn\")", "(check-syntax \"(defmodule X) y\")", "(return 1)", "(break)",
      "(t-echo \"a)b\" [inst] 1.5e3)", "(t-echo (t-echo (t-echo 7)))", "; note )\n(t-echo 1)",
      "(progn ?unbound)", "\"str\\\"ing\"", "(defmodule M (import FUZZ ?ALL))",
     };

   class CommandTextGenerator
     {
      public:
         std::string Next()
           {
            // Four equally likely kinds: up to 59 random characters, a fragment cut short, two
            // joined fragments with stray characters put in, or a whole fragment with up to 7
            // random characters and a newline.
            switch (Below(4))
              {
               case 0: return RandomText(Below(60));
               case 1: return Truncated(Fragment());
               case 2: return Mutated(Fragment() + Fragment());
               default: return Fragment() + RandomText(Below(8)) + "\n";
              }
           }

         // Gives 0 to bound - 1. The bound must not be 0, which is why callers that pass a text's
         // size add 1 to it.
         unsigned Below(unsigned bound) { return (unsigned) (engine() % bound); }

      private:
         char RandomCharacter()
           {
            if (Below(10) != 0) return fuzzAlphabet[Below(sizeof(fuzzAlphabet) - 1)];
            // One character in ten comes from outside the alphabet, from 1 to 31 or from 127 to
            // 255. Zero is left out because it would end the C string early.
            unsigned byte = Below(2) ? 1 + Below(31) : 127 + Below(129);
            return (char) byte;
           }

         std::string RandomText(unsigned length)
           {
            std::string text;
            for (unsigned i = 0; i < length; i++) text += RandomCharacter();
            return text;
           }

         std::string Fragment()
           { return fuzzFragments[Below(sizeof(fuzzFragments) / sizeof(fuzzFragments[0]))]; }

         // The length runs from 0 to the full size, so the result may be empty or the whole text.
         std::string Truncated(const std::string &text)
           { return text.substr(0, Below((unsigned) text.size() + 1)); }

         std::string Mutated(std::string text)
           {
            // Puts in 0 to 3 characters, the end of the text being a possible place too.
            for (unsigned n = Below(4); n > 0; n--)
              { text.insert(Below((unsigned) text.size() + 1), 1, RandomCharacter()); }
            return text;
           }

         std::mt19937 engine{ 20061119u };
     };
  }

TEST_F(CommandLineTest, RandomCommandTextsLeaveTheLoopSound)
  {
   // Catches an exit that a command might cause; the last check of each round expects none.
   ExitRecorder exits;
   CommandTextGenerator generator;

   for (int round = 0; round < 3000; round++)
     {
      std::string text = generator.Next();
      SCOPED_TRACE(round);

      int completion = CompleteCommand(text.c_str());
      EXPECT_TRUE((completion >= -1) && (completion <= 1));

      Run(text.c_str());
      // Run leaves top-level bindings behind, so they are removed here; otherwise ?x from one
      // round could be seen in the next.
      FlushBindList(theEnv);

      /* Typed character by character, as the command loop gathers it. */
      for (char c : text)
        {
         // The cast keeps bytes above 127 from arriving as negative values.
         ExpandCommandString(theEnv, (unsigned char) c);
         ExecuteIfCommandComplete(theEnv);
        }
      FlushCommandString(theEnv);

      // The position runs from 0 to one past the end of the text.
      GetCommandCompletionString(theEnv, text.c_str(), generator.Below((unsigned) text.size() + 2));

      DATA_OBJECT result;
      CheckSyntax(theEnv, text.c_str(), &result);

      // Rounds 0, 7, 14 and so on, 429 of the 3000, also feed the text through a batch. A last
      // command without a line end stays in the buffer and is flushed afterwards.
      if (round % 7 == 0)
        {
         PushStringBatch(text);
         CommandLoopBatch(theEnv);
         FlushCommandString(theEnv);
        }

      // Clears what a failed command may have left, so that each round starts from the same state.
      SetHaltExecution(theEnv, FALSE);
      SetEvaluationError(theEnv, FALSE);
      PeriodicCleanup(theEnv, TRUE, FALSE);
      capture->Take();

      // From here on the checks are fatal, because leftover state would make the rounds after it
      // fail for the wrong reason.
      ASSERT_EQ(EvaluationData(theEnv)->EvaluatingExpression, nullptr);
      ASSERT_EQ(EvaluationData(theEnv)->EvaluationDepth, 0);
      ASSERT_FALSE(CommandLineData(theEnv)->TopLevelCommandActive);
      ASSERT_FALSE(ConstructData(theEnv)->CheckSyntaxMode);
      ASSERT_FALSE(BatchActive(theEnv));
      // Deleting answers FALSE when no router has that name, so this passes when CheckSyntax has
      // removed its own.
      ASSERT_FALSE(EnvDeleteRouter(theEnv, "error-capture"));
      ASSERT_TRUE(ExitRecorder::Codes().empty());
     }
  }
