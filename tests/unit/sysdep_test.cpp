/*
 * Checks the calls through which the shell reaches the operating system: opening, reading,
 * writing, renaming and removing files, the clock, random numbers, exit and the system command.
 * Hooks are observed through counters in this file, which the hook functions raise and the tests
 * compare after each step. File tests work inside a scratch directory owned by the fixture. The
 * clock function and the random generator take no environment, so their state is shared by the
 * whole process and outlasts a single test.
 */
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <unistd.h>

#include "fixture.h"
#include "scratch_dir.h"
#include "seams.h"

namespace
  {
   // The hooks are plain function pointers with no room for data of their own, so they count here.
   // The fixture resets the two open counters before each test; the counters further down are
   // reset by the tests that use them.
   int BeforeCalls = 0;
   int AfterCalls = 0;
   int BeforeOpen(void *) { return ++BeforeCalls; }
   int AfterOpen(void *) { return ++AfterCalls; }

   int Pauses = 0;
   int Continues = 0;
   int ContinueArgument = 0;
   int Redraws = 0;
   void Pause(void *) { Pauses++; }
   void Continue(void *, int value) { Continues++; ContinueArgument = value; }
   void Redraw(void *) { Redraws++; }

   double FixedClock() { return 42.5; }

   bool FileExists(const std::string &name)
     {
      return access(name.c_str(), F_OK) == 0;
     }

   /* A scratch directory, removed with its files at the end of the test. */
   class SystemLayerTest : public EnvironmentTest
     {
      protected:
         void SetUp() override
           {
            EnvironmentTest::SetUp();
            ASSERT_TRUE(scratch.Valid());
            BeforeCalls = AfterCalls = 0;
           }

         std::string Path(const std::string &name) { return scratch.Path(name); }

         // The ASSERT leaves only this helper and not the calling test, which goes on with the
         // failure recorded. Binary mode writes the bytes unchanged.
         void WriteFile(const std::string &name, const std::string &contents)
           {
            FILE *theFile = std::fopen(Path(name).c_str(), "wb");
            ASSERT_NE(theFile, nullptr);
            std::fwrite(contents.data(), 1, contents.size(), theFile);
            std::fclose(theFile);
           }

         /* Calls gensystem as the evaluator would for a call of system with
            the given arguments. */
         void CallSystem(struct expr *arguments)
           {
            // The function is defined only if the environment does not have it yet. gensystem
            // finds its arguments through EvaluatingExpression, so a call node on the stack is put
            // there for the duration and the earlier expression is put back before that node goes
            // away.
            if (FindFunction(theEnv, "system") == nullptr)
              { EnvDefineFunction2(theEnv, "system", 'v', PTIEF gensystem, "gensystem", "1*k"); }
            struct expr call = { FUNCTION_CALL, FindFunction(theEnv, "system"), arguments, nullptr };
            struct expr *saved = EvaluationData(theEnv)->EvaluatingExpression;
            EvaluationData(theEnv)->EvaluatingExpression = &call;
            gensystem(theEnv);
            EvaluationData(theEnv)->EvaluatingExpression = saved;
           }

         ScratchDirectory scratch;
     };
  }

TEST_F(SystemLayerTest, GenOpenAcceptsNamesUpTo260Characters)
  {
   // The limit is on the whole path, so the padding is what the directory leaves over: a directory
   // part of 20 characters gets 240 times the letter n.
   std::string longest = Path("");
   longest += std::string(MAXIMUM_FILE_NAME_LENGTH - longest.size(), 'n');
   ASSERT_EQ(longest.size(), 260u);
   EnvSetBeforeOpenFunction(theEnv, BeforeOpen);
   EnvSetAfterOpenFunction(theEnv, AfterOpen);

   FILE *theFile = GenOpen(theEnv, longest.c_str(), "w");
   ASSERT_NE(theFile, nullptr);
   EXPECT_EQ(BeforeCalls, 1);
   EXPECT_EQ(AfterCalls, 1);
   // Closing runs both hooks as opening does, which takes the counters from 1 to 2.
   EXPECT_EQ(GenClose(theEnv, theFile), 0);
   EXPECT_EQ(BeforeCalls, 2);
   EXPECT_EQ(AfterCalls, 2);

   // At 261 characters the name is refused before the hooks run, without creating a file and
   // without printing a message.
   std::string tooLong = longest + "n";
   EXPECT_EQ(GenOpen(theEnv, tooLong.c_str(), "w"), nullptr);
   EXPECT_FALSE(FileExists(tooLong));
   EXPECT_EQ(BeforeCalls, 2);
   EXPECT_EQ(capture->Take(), "");

   // Each setter returns the hook it replaces, so clearing them also proves which ones were
   // installed.
   EXPECT_EQ(EnvSetBeforeOpenFunction(theEnv, nullptr), BeforeOpen);
   EXPECT_EQ(EnvSetAfterOpenFunction(theEnv, nullptr), AfterOpen);
  }

TEST_F(SystemLayerTest, GenOpenRefusesADirectory)
  {
   WriteFile("plain", "(a)");
   FILE *theFile = GenOpen(theEnv, Path("plain").c_str(), "r");
   ASSERT_NE(theFile, nullptr);
   EXPECT_EQ(GenClose(theEnv, theFile), 0);

   for (const char *mode : { "r", "rb", "r+" })
     {
      // On Linux fopen may open a directory for reading and fail only at the first read, so the
      // refusal is tested on GenOpen itself. Clearing errno keeps the value of the round before
      // from passing for this one.
      errno = 0;
      EXPECT_EQ(GenOpen(theEnv, Path("").c_str(), mode), nullptr) << mode;
      EXPECT_EQ(errno, EISDIR) << mode;
     }
  }

TEST_F(SystemLayerTest, BinaryReadingSeekingAndTelling)
  {
   WriteFile("image.bin", "ABCDEFGH");
   EnvSetBeforeOpenFunction(theEnv, BeforeOpen);
   ASSERT_TRUE(GenOpenReadBinary(theEnv, "bload", Path("image.bin").c_str()));
   EXPECT_EQ(BeforeCalls, 1);

   char buffer[8] = { 0 };
   // Reading three bytes leaves the position at 3, moving on by 2 makes it 5, and the byte there
   // is F. Seeking to 1 is then confirmed by the offset that GenTellBinary stores.
   GenReadBinary(theEnv, buffer, 3);
   EXPECT_EQ(std::string(buffer, 3), "ABC");
   GetSeekCurBinary(theEnv, 2);
   GenReadBinary(theEnv, buffer, 1);
   EXPECT_EQ(buffer[0], 'F');
   GetSeekSetBinary(theEnv, 1);
   long offset = -1;
   GenTellBinary(theEnv, &offset);
   EXPECT_EQ(offset, 1);

   /* Reading past the end leaves no stale bytes behind. */
   GetSeekSetBinary(theEnv, 6);
   // The filler x makes untouched bytes visible. From offset 6 only G and H are left, so 2 is
   // returned and the other two requested bytes must be zero. The expected string needs its
   // explicit length, since it contains zeros.
   std::fill(buffer, buffer + 8, 'x');
   EXPECT_EQ(GenReadBinary(theEnv, buffer, 4), 2u);
   EXPECT_EQ(std::string(buffer, 4), std::string("GH\0\0", 4));

   GenCloseBinary(theEnv);
   EXPECT_EQ(BeforeCalls, 2);
   EnvSetBeforeOpenFunction(theEnv, nullptr);
  }

TEST_F(SystemLayerTest, BinaryOpenFailureIsReported)
  {
   std::string missing = Path("missing.bin");
   EXPECT_FALSE(GenOpenReadBinary(theEnv, "bload", missing.c_str()));
   std::string report = capture->Take();
   EXPECT_NE(report.find("[ARGACCES2]"), std::string::npos) << report;
   EXPECT_NE(report.find("Function bload was unable to open file " + missing + ".\n"), std::string::npos)
      << report;
  }

TEST_F(SystemLayerTest, FilesAreWrittenRenamedAndRemoved)
  {
   FILE *theFile = GenOpen(theEnv, Path("old").c_str(), "wb");
   ASSERT_NE(theFile, nullptr);
   GenWrite("data", 4, theFile);
   // A length of 0 writes nothing, so the file holds exactly the four bytes of the first call when
   // it is read back below.
   GenWrite("ignored", 0, theFile);
   GenClose(theEnv, theFile);

   EXPECT_TRUE(genrename(Path("old").c_str(), Path("new").c_str()));
   EXPECT_FALSE(FileExists(Path("old")));
   // The second rename fails because its source moved away in the first one.
   EXPECT_FALSE(genrename(Path("old").c_str(), Path("other").c_str()));

   FILE *check = std::fopen(Path("new").c_str(), "rb");
   ASSERT_NE(check, nullptr);
   char contents[8] = { 0 };
   EXPECT_EQ(std::fread(contents, 1, sizeof(contents), check), 4u);
   std::fclose(check);
   EXPECT_EQ(std::string(contents), "data");

   EXPECT_TRUE(genremove(Path("new").c_str()));
   EXPECT_FALSE(genremove(Path("new").c_str()));
  }

TEST(SystemLayer, WorkingDirectoryIsAlwaysEmpty)
  {
   // The buffer starts with text so that a call which left it alone would be noticed. The function
   // returns the buffer it was given, holding an empty string.
   char buffer[16] = "not empty";
   EXPECT_EQ(gengetcwd(buffer, sizeof(buffer)), buffer);
   EXPECT_STREQ(buffer, "");
  }

TEST(SystemLayer, GentimeIsProcessorSecondsUnlessReplaced)
  {
   /* Some processor time first, so that a wrong tick rate cannot hide
      behind a clock that still reads 0. */
   while (std::clock() < CLOCKS_PER_SEC / 50) { }
   // Two readings of the same clock enclose the one under test, so no tolerance is needed: the
   // value must lie between them.
   double before = (double) std::clock() / CLOCKS_PER_SEC;
   double now = gentime();
   double after = (double) std::clock() / CLOCKS_PER_SEC;
   EXPECT_LE(before, now);
   EXPECT_LE(now, after);

   EXPECT_EQ(SetClockFunction(FixedClock), nullptr);
   EXPECT_EQ(gentime(), 42.5);
   // The replaced clock belongs to the whole process, so it has to be removed again here. Passing
   // null brings back processor time.
   EXPECT_EQ(SetClockFunction(nullptr), FixedClock);
   EXPECT_NE(gentime(), 42.5);
  }

TEST(SystemLayer, RandomNumbersRepeatForTheSameSeed)
  {
   genseed(17);
   int first = genrand();
   int second = genrand();
   genseed(17);
   EXPECT_EQ(genrand(), first);
   EXPECT_EQ(genrand(), second);
  }

/* genrand draws, for every seed, what the C library's rand draws after
   srand with that seed, the sequences that the random function and the
   random strategy have always shown; a seed of 0 draws as 1. */
TEST(SystemLayer, RandomNumbersAreThoseOfTheCLibrarysGenerator)
  {
   // The seeds include both ends of the int range and a negative value. The draws alternate
   // between genrand and rand, so the two must keep separate states: with a shared one each call
   // would move the other on and the numbers would differ.
   for (int seed : { 1, 0, 17, -7, 2147483647, (int) 0x80000000u })
     {
      genseed(seed);
      std::srand((unsigned) seed);
      for (int i = 0; i < 1000; i++) ASSERT_EQ(genrand(), std::rand()) << "seed " << seed << " draw " << i;
     }
   genseed(0);
   int first = genrand();
   genseed(1);
   EXPECT_EQ(genrand(), first);
  }

TEST(SystemLayer, GenexitGoesThroughTheExitHandler)
  {
   // The recorder must exist before the first call, as genexit would otherwise end the test
   // program. A status of 0 passes through the handler just as 3 does.
   ExitRecorder exits;
   genexit(3);
   genexit(0);
   EXPECT_EQ(ExitRecorder::Codes(), (std::vector<int> { 3, 0 }));
  }

TEST_F(SystemLayerTest, SystemJoinsItsArgumentsIntoOneCommand)
  {
   SetPauseEnvFunction(theEnv, Pause);
   SetContinueEnvFunction(theEnv, Continue);
   SetRedrawFunction(theEnv, Redraw);
   EXPECT_EQ(GetPauseEnvFunction(theEnv), Pause);
   EXPECT_EQ(GetContinueEnvFunction(theEnv), Continue);
   EXPECT_EQ(GetRedrawFunction(theEnv), Redraw);
   Pauses = Continues = ContinueArgument = Redraws = 0;

   std::string target = Path("made");
   // The parts are joined without a blank: "tou" and "ch " followed by the path give one touch
   // command. The created file shows that the command ran as a whole.
   std::string rest = "ch " + target;
   struct expr second = { STRING, EnvAddSymbol(theEnv, rest.c_str()), nullptr, nullptr };
   struct expr first = { SYMBOL, EnvAddSymbol(theEnv, "tou"), nullptr, &second };
   CallSystem(&first);
   EXPECT_TRUE(FileExists(target));
   EXPECT_EQ(Pauses, 1);
   EXPECT_EQ(Continues, 1);
   EXPECT_EQ(ContinueArgument, 1);
   EXPECT_EQ(Redraws, 1);
   EXPECT_FALSE(GetEvaluationError(theEnv));

   // An empty command is not run, and the pause hook is not called for it, so the count stays at
   // 1.
   struct expr empty = { STRING, EnvAddSymbol(theEnv, ""), nullptr, nullptr };
   CallSystem(&empty);
   EXPECT_EQ(Pauses, 1);
  }

TEST_F(SystemLayerTest, SystemRefusesArgumentsThatAreNotText)
  {
   SetPauseEnvFunction(theEnv, Pause);
   Pauses = 0;
   std::string target = Path("never");
   std::string command = "touch " + target;
   // The number comes second, after a complete and valid touch command. Since no file appears, the
   // arguments are checked to the end before anything is run.
   struct expr number = { INTEGER, EnvAddLong(theEnv, 3), nullptr, nullptr };
   struct expr first = { STRING, EnvAddSymbol(theEnv, command.c_str()), nullptr, &number };
   CallSystem(&first);

   EXPECT_FALSE(FileExists(target));
   EXPECT_EQ(Pauses, 0);
   EXPECT_TRUE(GetEvaluationError(theEnv));
   EXPECT_TRUE(GetHaltExecution(theEnv));
   std::string report = capture->Take();
   EXPECT_NE(report.find("[ARGACCES5] Function system expected argument #2"), std::string::npos) << report;
   // The refused argument leaves both flags set in the environment; they are cleared so that the
   // tear-down does not start in an error state.
   SetEvaluationError(theEnv, FALSE);
   SetHaltExecution(theEnv, FALSE);
  }
