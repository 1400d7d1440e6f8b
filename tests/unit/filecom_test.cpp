/*
 * Checks batch input, batch*, transcripts and the commands over them by running them on scratch
 * files and comparing the characters read, the output captured and the files written. Reads of
 * stdin go to the batch sources while there are some, then fall through to a typed text that the
 * tests supply. Tests that need a transcript build on the same fixture but put the capture lower,
 * so that both see the output. The typed text and the status log outlive a single test, so each is
 * reset before use. Each Take on the capture yields what was printed since the one before, so the
 * order of the checks matters.
 */
#include <cstring>
#include <string>

#include "fixture.h"
#include "scratch_dir.h"
#include "seams.h"

namespace
  {
   /* Typed input: a router below the batch router that serves "stdin"
      from a text, with pushback. */
   struct typedInput
     {
      std::string text;
      // Index of the next character to hand out; it stays between 0 and text.size().
      size_t position = 0;
     };

   // One static instance, because the router callbacks are plain functions and have no fixture
   // object to reach.
   typedInput &Typed()
     {
      static typedInput input;
      return input;
     }

   int QueryStdin(void *, const char *logicalName)
     { return std::strcmp(logicalName, STDIN) == 0; }

   // Returns -1 at the end without moving on, so further reads keep answering -1. The cast keeps a
   // byte such as 0xFF at 255 instead of letting it pass for the end.
   int GetTyped(void *, const char *)
     {
      typedInput &input = Typed();
      if (input.position >= input.text.size()) return -1;
      return (unsigned char) input.text[input.position++];
     }

   // Steps back over the text and does not store ch, so the next read gives the text's own
   // character again. The test against 0 keeps the unsigned position from wrapping.
   int UngetTyped(void *, int ch, const char *)
     {
      if (Typed().position > 0) Typed().position--;
      return ch;
     }

   std::string statusLog;

   // Adds one word for each call, so the log shows both the number and the order of the status
   // changes.
   int RecordStatus(void *, int status)
     {
      statusLog += status ? "on " : "off ";
      return TRUE;
     }

   class FileCommandTest : public EnvironmentTest
     {
      protected:
         void SetUp() override
           {
            EnvironmentTest::SetUp();
            // A fatal failure here ends SetUp, and the test body is then not run without its
            // directory.
            ASSERT_TRUE(scratch.Valid());
            // Drops text and position left by an earlier test in the same process.
            Typed() = typedInput();
            // The print and exit callbacks are null: this router only supplies characters and
            // takes them back.
            EnvAddRouter(theEnv, "typed", 10, QueryStdin, nullptr, GetTyped, UngetTyped, nullptr);
           }

         std::string Path(const char *name) { return scratch.Path(name); }

         /* The characters of batch input until it ends. */
         std::string ReadBatch()
           {
            // Reads through to the -1 that ends the last source, so the sources are closed
            // afterwards. ch is an int so that -1 stays apart from every character.
            std::string text;
            for (int ch; (ch = LLGetcBatch(theEnv, STDIN, TRUE)) != -1; ) text += (char) ch;
            return text;
           }

         // Copies the text, with its terminator, into the environment's pools. A string batch that
         // opens takes the copy over and frees it; if opening fails, the caller must free strlen +
         // 1 bytes.
         char *PoolText(const char *text)
           {
            size_t size = std::strlen(text) + 1;
            char *copy = (char *) gm2(theEnv, size);
            std::memcpy(copy, text, size);
            return copy;
           }

         ScratchDirectory scratch;
     };

   /* ------------------------------------------------------------------
      Batch input.
      ------------------------------------------------------------------ */

   TEST_F(FileCommandTest, BatchEchoesEachLineAsItsNewlineIsRead)
     {
      // The second line has no newline, so its echo can only come from the end of the input.
      scratch.Write("a.bat", "x1\nx2");
      ASSERT_TRUE(Batch(theEnv, Path("a.bat").c_str()));
      EXPECT_TRUE(BatchActive(theEnv));

      EXPECT_EQ(LLGetcBatch(theEnv, STDIN, TRUE), 'x');
      EXPECT_EQ(LLGetcBatch(theEnv, STDIN, TRUE), '1');
      // The echo is held back until the line is complete: nothing is printed after "x1", and the
      // whole line appears with the newline.
      EXPECT_EQ(capture->Take(), "");
      EXPECT_EQ(LLGetcBatch(theEnv, STDIN, TRUE), '\n');
      EXPECT_EQ(capture->Take(), "x1\n");

      EXPECT_EQ(ReadBatch(), "x2");
      EXPECT_EQ(capture->Take(), "x2");
      EXPECT_FALSE(BatchActive(theEnv));
      // The batch router went away with the last source, so there is nothing left to delete.
      EXPECT_FALSE(EnvDeleteRouter(theEnv, "batch"));
     }

   TEST_F(FileCommandTest, NestedBatchRunsFirstThenTheOuterOneResumes)
     {
      scratch.Write("a.bat", "a1\na2\n");
      scratch.Write("b.bat", "b1\n");
      ASSERT_TRUE(Batch(theEnv, Path("a.bat").c_str()));
      std::string text;
      // Three characters, "a1" and its newline, leave the outer file at the start of its second
      // line when the inner one opens.
      for (int i = 0; i < 3; i++) text += (char) LLGetcBatch(theEnv, STDIN, TRUE);
      ASSERT_TRUE(Batch(theEnv, Path("b.bat").c_str()));

      text += ReadBatch();
      EXPECT_EQ(text, "a1\nb1\na2\n");
      EXPECT_EQ(capture->Take(), "a1\nb1\na2\n");
     }

   TEST_F(FileCommandTest, SourcePlacedAtTheEndWaitsForTheCurrentOne)
     {
      scratch.Write("a.bat", "a\n");
      scratch.Write("b.bat", "b\n");
      // TRUE puts a source behind those already waiting, whereas Batch puts its file in front.
      ASSERT_TRUE(OpenBatch(theEnv, Path("a.bat").c_str(), TRUE));
      ASSERT_TRUE(OpenBatch(theEnv, Path("b.bat").c_str(), TRUE));
      EXPECT_EQ(ReadBatch(), "a\nb\n");
     }

   TEST_F(FileCommandTest, BatchRouterServesStdinUntilItsInputEnds)
     {
      scratch.Write("a.bat", "q");
      Typed().text = "Z";
      ASSERT_TRUE(Batch(theEnv, Path("a.bat").c_str()));
      EXPECT_EQ(EnvGetcRouter(theEnv, STDIN), 'q');
      // This one call meets the end of the batch, closes it and goes on to the typed text, so the
      // caller gets 'Z' and never sees a -1 in between.
      EXPECT_EQ(EnvGetcRouter(theEnv, STDIN), 'Z');
      EXPECT_FALSE(BatchActive(theEnv));
      EXPECT_EQ(capture->Take(), "q");
     }

   TEST_F(FileCommandTest, UngotCharacterIsReadAgainAndEchoedOnce)
     {
      scratch.Write("a.bat", "pq\n");
      ASSERT_TRUE(Batch(theEnv, Path("a.bat").c_str()));
      EXPECT_EQ(EnvGetcRouter(theEnv, STDIN), 'p');
      // Pushing 'p' back must also take it out of the pending echo; otherwise the echo would read
      // "ppq".
      EXPECT_EQ(EnvUngetcRouter(theEnv, 'p', STDIN), 'p');
      EXPECT_EQ(ReadBatch(), "pq\n");
      EXPECT_EQ(capture->Take(), "pq\n");
     }

   /* The entry gives the text back to the pools when the source ends; the
      fixture's leak check sees it. */
   TEST_F(FileCommandTest, StringBatchReadsItsTextAndGivesItBack)
     {
      ASSERT_TRUE(OpenStringBatch(theEnv, "sb", PoolText("s1\ns2"), FALSE));
      EXPECT_TRUE(QueryRouters(theEnv, "sb"));
      EXPECT_EQ(ReadBatch(), "s1\ns2");
      EXPECT_EQ(capture->Take(), "s1\ns2");
      EXPECT_FALSE(QueryRouters(theEnv, "sb"));
     }

   /* The caller's name may go away once the batch is open. */
   TEST_F(FileCommandTest, StringBatchKeepsItsOwnName)
     {
      char name[] = "sb";
      ASSERT_TRUE(OpenStringBatch(theEnv, name, PoolText("t\n"), FALSE));
      // Were the caller's array still in use, closing would look for "xb" and leave the source
      // "sb" behind.
      name[0] = 'x';
      EXPECT_EQ(ReadBatch(), "t\n");
      EXPECT_EQ(capture->Take(), "t\n");
      EXPECT_FALSE(QueryRouters(theEnv, "sb"));
     }

   TEST_F(FileCommandTest, StringBatchUnderATakenNameIsRefused)
     {
      // Occupies the name, so the string batch cannot open its own source under it.
      ASSERT_TRUE(OpenStringSource(theEnv, "taken", "x", 0));
      char *text = PoolText("(+ 1 2)\n");
      EXPECT_FALSE(OpenStringBatch(theEnv, "taken", text, FALSE));
      EXPECT_FALSE(BatchActive(theEnv));
      // The refused batch did not take the text over, so it is given back here with the size
      // PoolText asked for.
      rm(theEnv, text, std::strlen(text) + 1);
      CloseStringSource(theEnv, "taken");
     }

   TEST_F(FileCommandTest, MissingBatchFileIsReported)
     {
      std::string missing = Path("missing.bat");
      EXPECT_FALSE(Batch(theEnv, missing.c_str()));
      EXPECT_FALSE(BatchActive(theEnv));
      EXPECT_EQ(capture->Take(),
                "[ARGACCES2] Function batch was unable to open file " + missing + ".\n");
     }

   TEST_F(FileCommandTest, ClosingAllSourcesPrintsThePendingEcho)
     {
      scratch.Write("a.bat", "abc\n");
      ASSERT_TRUE(Batch(theEnv, Path("a.bat").c_str()));
      // Placed at the end, so the next character comes from the file and the string source is
      // still untouched when everything is closed.
      ASSERT_TRUE(OpenStringBatch(theEnv, "sb", PoolText("s\n"), TRUE));
      EXPECT_EQ(LLGetcBatch(theEnv, STDIN, TRUE), 'a');

      CloseAllBatchSources(theEnv);
      // Only the 'a' already read is echoed; the unread "bc" is dropped.
      EXPECT_EQ(capture->Take(), "a");
      EXPECT_FALSE(BatchActive(theEnv));
      EXPECT_FALSE(QueryRouters(theEnv, "sb"));
      EXPECT_FALSE(EnvDeleteRouter(theEnv, "batch"));
     }

   TEST_F(FileCommandTest, ExitDropsTheBatchSources)
     {
      ExitRecorder recorder;
      scratch.Write("a.bat", "xy\n");
      ASSERT_TRUE(Batch(theEnv, Path("a.bat").c_str()));
      EXPECT_EQ(LLGetcBatch(theEnv, STDIN, TRUE), 'x');
      EnvExitRouter(theEnv, 0);
      EXPECT_EQ(capture->Take(), "x");
      EXPECT_FALSE(BatchActive(theEnv));
     }

   // Leaves a half-read string source in front of an unread file, so that destroying the
   // environment has to release both.
   TEST_F(FileCommandTest, TearDownReleasesPendingSources)
     {
      scratch.Write("a.bat", "abc\n");
      ASSERT_TRUE(Batch(theEnv, Path("a.bat").c_str()));
      ASSERT_TRUE(OpenStringBatch(theEnv, "sb", PoolText("s\n"), FALSE));
      EXPECT_EQ(LLGetcBatch(theEnv, STDIN, TRUE), 's');
     }

   /* ------------------------------------------------------------------
      batch*.
      ------------------------------------------------------------------ */

   TEST_F(FileCommandTest, BatchStarRunsCompleteCommandsSilently)
     {
      std::string transcript = Path("t.txt");
      // Covers a failing command, a value that is not printed, a carriage return between commands
      // and a last command without its closing parenthesis. The failure does not stop the commands
      // after it, and the incomplete dribble-off is not run.
      scratch.Write("s.bat", "(exit a)\n(+ 1 2)\n(dribble-on \"" + transcript + "\")\n"
                             "(printout t \"cr\")\r(bind ?x 1)\n(dribble-off");
      EXPECT_TRUE(EnvBatchStar(theEnv, Path("s.bat").c_str()));
      EXPECT_EQ(capture->Take(),
                "[ARGACCES5] Function exit expected argument #1 to be of type integer\ncr");
      // Still active because the final dribble-off was never completed.
      EXPECT_TRUE(EnvDribbleActive(theEnv));
      EXPECT_FALSE(BatchActive(theEnv));
      EXPECT_FALSE(GetHaltExecution(theEnv));
      EnvDribbleOff(theEnv);
     }

   TEST_F(FileCommandTest, BatchStarReportsAMissingFileUnderBatch)
     {
      std::string missing = Path("none.bat");
      EXPECT_FALSE(EnvBatchStar(theEnv, missing.c_str()));
      EXPECT_EQ(capture->Take(),
                "[ARGACCES2] Function batch was unable to open file " + missing + ".\n");
     }

   /* ------------------------------------------------------------------
      Transcripts.
      ------------------------------------------------------------------ */

   class DribbleTest : public FileCommandTest
     {
      protected:
         /* The capture must sit below the transcript router to let it see
            the output. */
         void SetUp() override
           {
            FileCommandTest::SetUp();
            // Replaces the fixture's capture with one at priority 30, the position that lets the
            // transcript router see output first.
            delete capture;
            capture = new CaptureRouter(theEnv, 30);
            transcript = Path("dribble.txt");
           }

         // A count of 0 means a command is being entered, and the transcript holds text back; -1
         // means none is, and output goes straight to the file.
         void Typing(bool typing)
           { RouterData(theEnv)->CommandInputCount = typing ? 0 : -1; }

         // Reads through the routers, so the transcript sees the characters as they pass. count
         // must not exceed the text left, since a -1 would be appended as a character.
         std::string Type(size_t count)
           {
            std::string text;
            for (size_t i = 0; i < count; i++) text += (char) EnvGetcRouter(theEnv, STDIN);
            return text;
           }

         /* What the transcript file holds now. */
         std::string Written()
           {
            // Pushes out what stdio still buffers, because the file is then read by its name and
            // not through this stream.
            std::fflush(FileCommandData(theEnv)->DribbleFile);
            return scratch.Read("dribble.txt");
           }

         std::string transcript;
     };

   TEST_F(DribbleTest, TypedCommandIsHeldBackUntilItsOutput)
     {
      ASSERT_TRUE(EnvDribbleOn(theEnv, transcript.c_str()));
      EXPECT_TRUE(EnvDribbleActive(theEnv));
      EnvPrintRouter(theEnv, STDOUT, "TRUE\n");

      Typing(true);
      Typed().text = "(+ 1 2)\n";
      EnvPrintRouter(theEnv, WPROMPT, "VORTE> ");
      // Eight characters are the whole command with its newline. Even so, neither the prompt nor
      // the command is in the file yet.
      EXPECT_EQ(Type(8), "(+ 1 2)\n");
      EXPECT_EQ(Written(), "TRUE\n");

      Typing(false);
      // The first output outside typing writes the held prompt and command ahead of itself, which
      // keeps the transcript in screen order.
      EnvPrintRouter(theEnv, STDOUT, "3\n");
      EXPECT_EQ(Written(), "TRUE\nVORTE> (+ 1 2)\n3\n");

      Typing(true);
      EnvPrintRouter(theEnv, WPROMPT, "VORTE> ");
      EXPECT_EQ(Written(), "TRUE\nVORTE> (+ 1 2)\n3\n");
      EXPECT_TRUE(EnvDribbleOff(theEnv));
      EXPECT_FALSE(EnvDribbleActive(theEnv));
      // Stopping writes the second prompt, which was still held back.
      EXPECT_EQ(scratch.Read("dribble.txt"), "TRUE\nVORTE> (+ 1 2)\n3\nVORTE> ");
      // The capture has prompts and output but not the typed command, since characters read are
      // not printed.
      EXPECT_EQ(capture->Take(), "TRUE\nVORTE> 3\nVORTE> ");
     }

   TEST_F(DribbleTest, TakenBackCharacterDoesNotAppear)
     {
      ASSERT_TRUE(EnvDribbleOn(theEnv, transcript.c_str()));
      Typing(true);
      Typed().text = "ab";
      EXPECT_EQ(Type(2), "ab");
      // Removes 'b' from the held text, so closing writes only "a".
      EXPECT_EQ(EnvUngetcRouter(theEnv, 'b', STDIN), 'b');
      EXPECT_TRUE(EnvDribbleOff(theEnv));
      EXPECT_EQ(scratch.Read("dribble.txt"), "a");
     }

   TEST_F(DribbleTest, EndOfInputWritesTheHeldBackText)
     {
      ASSERT_TRUE(EnvDribbleOn(theEnv, transcript.c_str()));
      Typing(true);
      Typed().text = "xy";
      EnvPrintRouter(theEnv, WPROMPT, "P> ");
      EXPECT_EQ(Type(2), "xy");
      EXPECT_EQ(Written(), "");
      // Reading past the text gives -1, and that end writes out the prompt and the input although
      // no output followed.
      EXPECT_EQ(EnvGetcRouter(theEnv, STDIN), -1);
      EXPECT_EQ(Written(), "P> xy");
      EnvDribbleOff(theEnv);
     }

   TEST_F(DribbleTest, OnlyTheStandardNamesAreCopied)
     {
      ASSERT_TRUE(EnvDribbleOn(theEnv, transcript.c_str()));
      // Prints each name to itself, so the file must hold the seven names run together in this
      // order.
      for (const char *name : { STDOUT, WTRACE, WDIALOG, WPROMPT, WDISPLAY, WERROR, WWARNING })
        { EnvPrintRouter(theEnv, name, name); }
      // Room for "hidden" and its terminator, 7 of the 8 bytes.
      char buffer[8];
      OpenStringDestination(theEnv, "elsewhere", buffer, sizeof(buffer));
      EnvPrintRouter(theEnv, "elsewhere", "hidden");
      CloseStringDestination(theEnv, "elsewhere");
      EnvDribbleOff(theEnv);
      EXPECT_EQ(scratch.Read("dribble.txt"), "stdoutwtracewdialogwvortewdisplaywerrorwwarning");
     }

   /* After the exit functions ran, nothing may reach the closed file, even
      when the exit was aborted and the environment lives on. */
   TEST_F(DribbleTest, ExitWritesClosesAndForgetsTheTranscript)
     {
      ExitRecorder recorder;
      ASSERT_TRUE(EnvDribbleOn(theEnv, transcript.c_str()));
      Typing(true);
      EnvPrintRouter(theEnv, WPROMPT, "VORTE> ");
      // Its exit function calls AbortExit, so no exit code is recorded, yet the transcript is
      // still written out and closed.
      EnvAddRouter(theEnv, "abort-exit", 50, QueryStdin, nullptr, nullptr, nullptr,
                   [](void *env, int) { AbortExit(env); return TRUE; });

      EnvExitRouter(theEnv, 0);

      EXPECT_TRUE(ExitRecorder::Codes().empty());
      EXPECT_FALSE(EnvDribbleActive(theEnv));
      EXPECT_FALSE(EnvDeleteRouter(theEnv, "dribble"));
      EXPECT_EQ(scratch.Read("dribble.txt"), "VORTE> ");
      Typing(false);
      EnvPrintRouter(theEnv, STDOUT, "later");
      // Stopping succeeds even though the exit already closed the transcript.
      EXPECT_TRUE(EnvDribbleOff(theEnv));
      EXPECT_EQ(scratch.Read("dribble.txt"), "VORTE> ");
     }

   TEST_F(DribbleTest, SecondTranscriptClosesTheFirst)
     {
      std::string second = Path("second.txt");
      ASSERT_TRUE(EnvDribbleOn(theEnv, transcript.c_str()));
      EnvPrintRouter(theEnv, STDOUT, "one");
      // Starting the second transcript closes the first, so "two" goes to the second file alone.
      ASSERT_TRUE(EnvDribbleOn(theEnv, second.c_str()));
      EnvPrintRouter(theEnv, STDOUT, "two");
      EXPECT_TRUE(EnvDribbleOff(theEnv));
      EXPECT_EQ(scratch.Read("dribble.txt"), "one");
      EXPECT_EQ(scratch.Read("second.txt"), "two");
     }

   TEST_F(DribbleTest, StatusFunctionHearsEveryStartAndStop)
     {
      statusLog.clear();
      SetDribbleStatusFunction(theEnv, RecordStatus);
      ASSERT_TRUE(EnvDribbleOn(theEnv, transcript.c_str()));
      EXPECT_TRUE(EnvDribbleOff(theEnv));
      // With no transcript running, stopping still succeeds and still reports, hence the second
      // "off".
      EXPECT_TRUE(EnvDribbleOff(theEnv));
      EXPECT_EQ(statusLog, "on off off ");
     }

   TEST_F(DribbleTest, TranscriptThatCannotBeOpenedIsReported)
     {
      std::string missing = Path("no/such/dir.txt");
      EXPECT_FALSE(EnvDribbleOn(theEnv, missing.c_str()));
      EXPECT_FALSE(EnvDribbleActive(theEnv));
      EXPECT_EQ(capture->Take(),
                "[ARGACCES2] Function dribble-on was unable to open file " + missing + ".\n");
     }

   // Ends with the transcript open and a prompt held back, leaving both to the environment's
   // teardown.
   TEST_F(DribbleTest, TearDownClosesARunningTranscript)
     {
      ASSERT_TRUE(EnvDribbleOn(theEnv, transcript.c_str()));
      Typing(true);
      EnvPrintRouter(theEnv, WPROMPT, "held");
     }

   /* ------------------------------------------------------------------
      The commands.
      ------------------------------------------------------------------ */

   TEST_F(FileCommandTest, CommandsReportTheirArgumentsAndFiles)
     {
      std::string missing = Path("missing.txt");
      // The directory does not exist, so opening the file for writing fails as well.
      std::string unwritable = Path("no/dir/out.txt");
      scratch.Write("empty.txt", "");
      std::string empty = Path("empty.txt");

      // Pairs each command with its exact output. A file that cannot be opened gives a message and
      // then FALSE, while a wrong argument gives the message alone. batch* calls itself batch in
      // the first case but batch* in the second.
      struct
        {
         std::string command;
         std::string printed;
        }
      cases[] =
        {
         { "(batch \"" + missing + "\")",
           "[ARGACCES2] Function batch was unable to open file " + missing + ".\nFALSE\n" },
         { "(batch* \"" + missing + "\")",
           "[ARGACCES2] Function batch was unable to open file " + missing + ".\nFALSE\n" },
         { "(load \"" + missing + "\")",
           "[ARGACCES2] Function load was unable to open file " + missing + ".\nFALSE\n" },
         { "(load* \"" + missing + "\")",
           "[ARGACCES2] Function load* was unable to open file " + missing + ".\nFALSE\n" },
         { "(save \"" + unwritable + "\")",
           "[ARGACCES2] Function save was unable to open file " + unwritable + ".\nFALSE\n" },
         { "(dribble-on \"" + unwritable + "\")",
           "[ARGACCES2] Function dribble-on was unable to open file " + unwritable + ".\nFALSE\n" },
         { "(load* \"" + empty + "\")", "TRUE\n" },
         { "(batch* \"" + empty + "\")", "TRUE\n" },
         { "(dribble-off)", "TRUE\n" },
         { "(batch* 7)", "[ARGACCES5] Function batch* expected argument #1 to be of type symbol or string\n" },
         { "(dribble-off 1)", "[ARGACCES4] Function dribble-off expected exactly 0 argument(s)\n" },
        };

      for (const auto &c : cases)
        { EXPECT_EQ(Run(c.command.c_str()), c.printed) << c.command; }
      // Neither the failed loads nor the successful load* may leave printing while loading
      // switched on.
      EXPECT_FALSE(GetPrintWhileLoading(theEnv));
     }
  }
