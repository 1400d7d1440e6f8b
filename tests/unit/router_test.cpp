/*
 * Registers small callback routers in a test environment and checks which one a request reaches,
 * what it returns and what is reported when none answers. Text flows from a print call to the
 * chosen router's callback, which appends it to a context string or a log, while input requests
 * take the opposite way. The exit tests share a log written by the callbacks and cleared before
 * use, and need an ExitRecorder alive so that EnvExitRouter comes back with its code recorded. The
 * later tests send the same calls to the file router and compare the results with files in a
 * scratch directory.
 */
#include <cstring>
#include <string>

#include "fixture.h"
#include "scratch_dir.h"
#include "seams.h"

namespace
  {
   /* Routers of these tests serve the logical name "chan" and keep what
      they print in the string their context points to. */
   int QueryChan(void *, const char *logicalName)
     { return std::strcmp(logicalName, "chan") == 0; }

   // The context is the std::string address given as the last argument of EnvAddRouterWithContext,
   // so one callback can serve several routers and still keep their output apart. The string must
   // outlive the last print to its router.
   int PrintToContext(void *theEnv, const char *, const char *str)
     {
      ((std::string *) GetEnvironmentRouterContext(theEnv))->append(str);
      return TRUE;
     }

   // Filled by the exit callbacks in the order they run, so its text proves the calling order as
   // well as the codes.
   std::string exitLog;

   // Deletes its own router while EnvExitRouter is still going through the routers, so the walk
   // must not depend on the entry it has just called.
   int ExitAndDeleteSelf(void *theEnv, int code)
     {
      exitLog += "self:" + std::to_string(code) + " ";
      EnvDeleteRouter(theEnv, "self-deleting");
      return TRUE;
     }

   int ExitAfter(void *, int code)
     {
      exitLog += "after:" + std::to_string(code) + " ";
      return TRUE;
     }

   // Asks for the exit to be called off from inside an exit callback, the point at which
   // EnvExitRouter can still return to its caller.
   int ExitAndAbort(void *theEnv, int)
     {
      AbortExit(theEnv);
      return TRUE;
     }

   /* A router registered for the current environment without it. */
   std::string plainLog;
   int PlainQuery(const char *logicalName) { return std::strcmp(logicalName, "plain") == 0; }
   int PlainPrint(const char *, const char *str) { plainLog += str; return TRUE; }
   int PlainGetc(const char *) { return 'q'; }
   // Returns the character it was given, which the caller sees as success; failure would be -1.
   int PlainUngetc(int ch, const char *) { plainLog += (char) ch; return ch; }
   int PlainExit(int code) { plainLog += "exit" + std::to_string(code); return TRUE; }

   const std::string unknownFoo = "[ROUTER1] Logical name foo was not recognized by any routers\n";

   class RouterTest : public EnvironmentTest
     {
     };

   TEST_F(RouterTest, NewerOfTwoEqualPriorityRoutersGetsTheOutput)
     {
      std::string older, newer, lower;
      EnvAddRouterWithContext(theEnv, "older", 50, QueryChan, PrintToContext, nullptr, nullptr,
                              nullptr, &older);
      EnvAddRouterWithContext(theEnv, "newer", 50, QueryChan, PrintToContext, nullptr, nullptr,
                              nullptr, &newer);
      // Priority 49 against 50 keeps this router out of reach while either of the other two is
      // active, although it was added last.
      EnvAddRouterWithContext(theEnv, "lower", 49, QueryChan, PrintToContext, nullptr, nullptr,
                              nullptr, &lower);

      EXPECT_EQ(EnvPrintRouter(theEnv, "chan", "x"), 1);
      EXPECT_EQ(newer, "x");
      EXPECT_EQ(older, "");

      // Deactivation passes the output on to "older", the next router at priority 50, and not yet
      // to "lower".
      EXPECT_TRUE(EnvDeactivateRouter(theEnv, "newer"));
      EnvPrintRouter(theEnv, "chan", "y");
      EXPECT_EQ(older, "y");

      EXPECT_TRUE(EnvActivateRouter(theEnv, "newer"));
      EXPECT_TRUE(EnvDeleteRouter(theEnv, "newer"));
      EXPECT_TRUE(EnvDeleteRouter(theEnv, "older"));
      // With both routers of priority 50 gone, "z" falls through to priority 49. "newer" still
      // holds just "x", since it was inactive for "y" and deleted before "z".
      EnvPrintRouter(theEnv, "chan", "z");
      EXPECT_EQ(lower, "z");
      EXPECT_EQ(newer, "x");
     }

   TEST_F(RouterTest, UnknownNameIsReportedForEveryRequest)
     {
      // The failure value depends on the request: 0 for printing, -1 for reading and putting back.
      // Each request writes its own report, so the capture is emptied after each one.
      EXPECT_EQ(EnvPrintRouter(theEnv, "foo", "x"), 0);
      EXPECT_EQ(capture->Take(), unknownFoo);
      EXPECT_EQ(EnvGetcRouter(theEnv, "foo"), -1);
      EXPECT_EQ(capture->Take(), unknownFoo);
      EXPECT_EQ(EnvUngetcRouter(theEnv, 'a', "foo"), -1);
      EXPECT_EQ(capture->Take(), unknownFoo);
      // Asking whether a name is known is not an error, so the capture must still be empty after
      // both queries.
      EXPECT_FALSE(QueryRouters(theEnv, "foo"));
      EXPECT_TRUE(QueryRouters(theEnv, STDOUT));
      EXPECT_EQ(capture->Take(), "");
     }

   TEST_F(RouterTest, UnservedErrorChannelDropsTextSilently)
     {
      // With these two routers inactive nothing serves WERROR or WDISPLAY. A report about the
      // unknown name would itself need the error channel, so the text has to be dropped without
      // one.
      EnvDeactivateRouter(theEnv, "test-capture");
      EnvDeactivateRouter(theEnv, "fileio");
      // Catches text that would go straight to the process's standard output instead of through a
      // router.
      testing::internal::CaptureStdout();
      int errorResult = EnvPrintRouter(theEnv, WERROR, "lost");
      int displayResult = EnvPrintRouter(theEnv, WDISPLAY, "lost too");
      std::string printed = testing::internal::GetCapturedStdout();
      // The routers are switched on again before the first expectation, and the results wait in
      // locals until then, so a failed check cannot leave the environment without output.
      EnvActivateRouter(theEnv, "fileio");
      EnvActivateRouter(theEnv, "test-capture");

      EXPECT_EQ(errorResult, 0);
      EXPECT_EQ(displayResult, 0);
      EXPECT_EQ(printed, "");
      EXPECT_EQ(capture->Take(), "");
     }

   TEST_F(RouterTest, UnknownRouterNamesAreRefused)
     {
      EXPECT_FALSE(EnvDeleteRouter(theEnv, "nosuch"));
      EXPECT_FALSE(EnvActivateRouter(theEnv, "nosuch"));
      EXPECT_FALSE(EnvDeactivateRouter(theEnv, "nosuch"));
     }

   TEST_F(RouterTest, PlainRoutersAreCalledWithoutTheEnvironment)
     {
      ExitRecorder recorder;
      plainLog.clear();
      // AddRouter takes no environment and registers with the current one, so the calls below
      // reach the router only if that is theEnv.
      ASSERT_EQ(GetCurrentEnvironment(), theEnv);
      EXPECT_TRUE(AddRouter("plain-router", 50, PlainQuery, PlainPrint, PlainGetc, PlainUngetc,
                            PlainExit));

      EXPECT_EQ(EnvPrintRouter(theEnv, "plain", "hi "), 1);
      EXPECT_EQ(EnvGetcRouter(theEnv, "plain"), 'q');
      EXPECT_EQ(EnvUngetcRouter(theEnv, 'u', "plain"), 'u');
      EnvExitRouter(theEnv, 4);
      // The log is "hi " from the print, "u" from the put-back and "exit4" from the exit. Reading
      // returned 'q' and logged nothing.
      EXPECT_EQ(plainLog, "hi uexit4");
      EXPECT_EQ(ExitRecorder::Codes(), std::vector<int>{4});
     }

   TEST_F(RouterTest, FastSaveAndFastLoadStreamsBypassTheRouters)
     {
      ScratchDirectory scratch;
      ASSERT_TRUE(scratch.Valid());
      FILE *stream = std::fopen(scratch.Path("fast").c_str(), "w+");
      ASSERT_NE(stream, nullptr);
      // The stream's address itself stands for the logical name. It must not be read as text, as
      // it points to a FILE.
      const char *streamName = (const char *) (void *) stream;

      SetFastSave(theEnv, stream);
      EXPECT_EQ(GetFastSave(theEnv), stream);
      // The result 2 tells the fast path from a router's answer, which is 1 in the other tests.
      EXPECT_EQ(EnvPrintRouter(theEnv, streamName, "abc"), 2);
      SetFastSave(theEnv, nullptr);

      // An update stream needs a repositioning call between writing and reading; this one also
      // takes the reading back to the 'a'.
      std::rewind(stream);
      SetFastLoad(theEnv, stream);
      EXPECT_EQ(GetFastLoad(theEnv), stream);
      EXPECT_EQ(EnvGetcRouter(theEnv, streamName), 'a');
      // The 'a' is put back, so the loop below collects the whole "abc" and not just "bc".
      EXPECT_EQ(EnvUngetcRouter(theEnv, 'a', streamName), 'a');
      std::string read;
      for (int ch; (ch = EnvGetcRouter(theEnv, streamName)) != -1; ) read += (char) ch;
      // Cleared before fclose, so the environment does not hold a pointer to a closed stream.
      SetFastLoad(theEnv, nullptr);
      std::fclose(stream);

      EXPECT_EQ(read, "abc");
      EXPECT_EQ(capture->Take(), "");
     }

   TEST_F(RouterTest, FastGetcNameIsRecognisedByAddressAndEndsAtNul)
     {
      static const char fastName[] = "fast-name";
      // Equal characters at another address, used below to show that the text alone does not
      // select the fast string.
      const std::string sameText = fastName;
      struct routerData *theData = RouterData(theEnv);
      theData->FastGetcName = fastName;
      theData->FastGetcString = "xy";
      theData->FastGetcIndex = 0;

      EXPECT_EQ(EnvGetcRouter(theEnv, fastName), 'x');
      EXPECT_EQ(EnvGetcRouter(theEnv, fastName), 'y');
      EXPECT_EQ(EnvGetcRouter(theEnv, fastName), -1);
      // The end is put back first and then the 'y', after which the next read gives 'y' again and
      // not the end.
      EXPECT_EQ(EnvUngetcRouter(theEnv, -1, fastName), -1);
      EXPECT_EQ(EnvUngetcRouter(theEnv, 'y', fastName), 'y');
      EXPECT_EQ(EnvGetcRouter(theEnv, fastName), 'y');

      // The copy misses the fast string and goes on to the routers, where nobody knows the name,
      // hence the report.
      EXPECT_EQ(EnvGetcRouter(theEnv, sameText.c_str()), -1);
      EXPECT_EQ(capture->Take(), "[ROUTER1] Logical name fast-name was not recognized by any routers\n");

      theData->FastGetcName = nullptr;
      theData->FastGetcString = nullptr;
     }

   TEST_F(RouterTest, PrintNRouterPrintsThePrefix)
     {
      EXPECT_EQ(PrintNRouter(theEnv, STDOUT, "abcdef", 3), 1);
      EXPECT_EQ(capture->Take(), "abc");
      // A count beyond the end of the string is no error: the two characters there are printed and
      // nothing more.
      EXPECT_EQ(PrintNRouter(theEnv, STDOUT, "ab", 10), 1);
      EXPECT_EQ(capture->Take(), "ab");
     }

   TEST_F(RouterTest, ExitCallsEveryActiveExitFunctionThenEnds)
     {
      ExitRecorder recorder;
      exitLog.clear();
      // Priorities 60, 55 and 50 fix the calling order, with the inactive router between the two
      // that must run.
      EnvAddRouter(theEnv, "self-deleting", 60, QueryChan, nullptr, nullptr, nullptr, ExitAndDeleteSelf);
      EnvAddRouter(theEnv, "inactive", 55, QueryChan, nullptr, nullptr, nullptr, ExitAfter);
      EnvAddRouter(theEnv, "after", 50, QueryChan, nullptr, nullptr, nullptr, ExitAfter);
      EnvDeactivateRouter(theEnv, "inactive");

      EnvExitRouter(theEnv, 7);

      // "after" is reached although the router before it vanished during the walk, and "inactive"
      // left no entry.
      EXPECT_EQ(exitLog, "self:7 after:7 ");
      EXPECT_EQ(ExitRecorder::Codes(), std::vector<int>{7});
      // The deletion made inside the callback has taken effect, so there is nothing left to
      // delete.
      EXPECT_FALSE(EnvDeleteRouter(theEnv, "self-deleting"));
     }

   TEST_F(RouterTest, AbortedExitReturnsWithoutEnding)
     {
      ExitRecorder recorder;
      EnvAddRouter(theEnv, "aborter", 60, QueryChan, nullptr, nullptr, nullptr, ExitAndAbort);
      EnvExitRouter(theEnv, 2);
      EXPECT_TRUE(ExitRecorder::Codes().empty());

      // Without the aborting router the same call ends with 2, so one aborted exit does not block
      // a later one.
      EnvDeleteRouter(theEnv, "aborter");
      EnvExitRouter(theEnv, 2);
      EXPECT_EQ(ExitRecorder::Codes(), std::vector<int>{2});
     }

   TEST_F(RouterTest, ExitCommandEndsWithItsStatusOrReportsTheArgument)
     {
      struct
        {
         const char *command;
         // Empty where a wrong argument must keep the command from ending anything.
         std::vector<int> codes;
         std::string printed;
        }
      cases[] =
        {
         { "(exit 3)", { 3 }, "" },
         { "(exit)", { 0 }, "" },
         { "(exit (+ 1 1))", { 2 }, "" },
         { "(exit a)", { }, "[ARGACCES5] Function exit expected argument #1 to be of type integer\n" },
         { "(exit 1 2)", { }, "[ARGACCES4] Function exit expected no more than 1 argument(s)\n" },
        };

      for (const auto &c : cases)
        {
         // Made anew for each case, so that the codes of one command do not mix with those of the
         // next.
         ExitRecorder recorder;
         EXPECT_EQ(Run(c.command), c.printed) << c.command;
         EXPECT_EQ(ExitRecorder::Codes(), c.codes) << c.command;
        }
     }

   /* The file router. */

   class FileRouterTest : public EnvironmentTest
     {
      protected:
         // A member of the fixture object, which GoogleTest creates for each test and destroys
         // after TearDown, so the directory object is still there while the environment closes its
         // files.
         ScratchDirectory scratch;
     };

   TEST_F(FileRouterTest, StandardNamesReachTheStandardStreams)
     {
      for (const char *name : { STDOUT, STDIN, WTRACE, WDIALOG, WPROMPT, WDISPLAY, WERROR, WWARNING })
        { EXPECT_TRUE(FindFile(theEnv, name)) << name; }
      EXPECT_EQ(FindFptr(theEnv, STDIN), stdin);
      // Errors go to stdout here, not to stderr.
      EXPECT_EQ(FindFptr(theEnv, WERROR), stdout);
      EXPECT_FALSE(FindFile(theEnv, "nope"));
     }

   TEST_F(FileRouterTest, OpenedFileTakesOutputUntilClosed)
     {
      ASSERT_TRUE(scratch.Valid());
      // The result tells whether there was a file to close, and nothing has been opened yet.
      EXPECT_FALSE(CloseAllFiles(theEnv));
      ASSERT_TRUE(OpenAFile(theEnv, scratch.Path("out.txt").c_str(), "w", "out"));
      EXPECT_TRUE(FindFile(theEnv, "out"));
      EXPECT_EQ(EnvPrintRouter(theEnv, "out", "line\n"), 1);
      EXPECT_TRUE(CloseFile(theEnv, "out"));
      EXPECT_FALSE(CloseFile(theEnv, "out"));
      EXPECT_FALSE(FindFile(theEnv, "out"));
      // Read after the close, which flushes the stream; earlier the line might still sit in its
      // buffer.
      EXPECT_EQ(scratch.Read("out.txt"), "line\n");
     }

   TEST_F(FileRouterTest, OpenedFileIsReadAndUngot)
     {
      scratch.Write("in.txt", "ab");
      ASSERT_TRUE(OpenAFile(theEnv, scratch.Path("in.txt").c_str(), "r", "in"));
      EXPECT_EQ(EnvGetcRouter(theEnv, "in"), 'a');
      EXPECT_EQ(EnvUngetcRouter(theEnv, 'a', "in"), 'a');
      EXPECT_EQ(EnvGetcRouter(theEnv, "in"), 'a');
      EXPECT_EQ(EnvGetcRouter(theEnv, "in"), 'b');
      EXPECT_EQ(EnvGetcRouter(theEnv, "in"), -1);
      EXPECT_TRUE(CloseAllFiles(theEnv));
     }

   TEST_F(FileRouterTest, FileThatCannotBeOpenedIsRefused)
     {
      // The directory "missing" does not exist, so opening for reading fails. The refusal is told
      // by the result alone, without a message.
      EXPECT_FALSE(OpenAFile(theEnv, scratch.Path("missing/x.txt").c_str(), "r", "in"));
      EXPECT_FALSE(FindFile(theEnv, "in"));
      EXPECT_EQ(capture->Take(), "");
     }

   TEST_F(FileRouterTest, ExitClosesEveryOpenedFile)
     {
      ExitRecorder recorder;
      ASSERT_TRUE(OpenAFile(theEnv, scratch.Path("a.txt").c_str(), "w", "a"));
      ASSERT_TRUE(OpenAFile(theEnv, scratch.Path("b.txt").c_str(), "w", "b"));
      EnvPrintRouter(theEnv, "b", "kept");

      // The recorder lets the test go on after the exit and look at what was closed.
      EnvExitRouter(theEnv, 0);

      EXPECT_FALSE(FindFile(theEnv, "a"));
      EXPECT_FALSE(FindFile(theEnv, "b"));
      // The text was never flushed by the test, so finding it shows that the exit closed the
      // stream properly.
      EXPECT_EQ(scratch.Read("b.txt"), "kept");
     }

   /* The environment's tear-down closes what is left open; the fixture
      checks that every record went back. */
   TEST_F(FileRouterTest, TearDownClosesFilesLeftOpen)
     {
      ASSERT_TRUE(OpenAFile(theEnv, scratch.Path("left.txt").c_str(), "w", "left"));
      EXPECT_EQ(EnvPrintRouter(theEnv, "left", "x"), 1);
     }
  }
