/*
 * Tests the profiling commands through their printed reports, under a clock that moves only when
 * told to. Most tests either write figures straight into profile records or switch profiling on,
 * run commands and switch it off, then compare the report or look at the records. Totals,
 * threshold and profiling state live in the environment's ProfileData, so the steps within a test
 * build on one another and their order matters.
 */
#include <cmath>
#include <cstdio>
#include <string>

#include "fixture.h"
#include "seams.h"

namespace
  {
   const char *const ConstructHeader =
     "Construct Name                           Entries         Time           %          Time+Kids     %+Kids\n"
     "--------------                           -------        ------        -----        ---------     ------\n";
   const char *const FunctionHeader =
     "Function Name                            Entries         Time           %          Time+Kids     %+Kids\n"
     "-------------                            -------        ------        -----        ---------     ------\n";

   /* The clock stands still unless a test moves it, so every figure of a
      report is known. */
   class ProfileCommandTest : public EnvironmentTest
     {
      protected:
         void TearDown() override
           {
            EnvironmentTest::TearDown();
           }

         /* The profile record of a deffunction, made when it has none. */
         struct constructProfileInfo *DeffunctionProfile(const char *name)
           {
            // The cast relies on a deffunction beginning with its construct header, which holds
            // the user data list. An unknown name gives null.
            struct constructHeader *theHeader = (struct constructHeader *) EnvFindDeffunction(theEnv, name);
            if (theHeader == nullptr) return nullptr;
            return (struct constructProfileInfo *)
              FetchUserData(theEnv, ProfileData(theEnv)->ProfileDataID, &theHeader->usrData);
           }

         // Looks without creating, unlike DeffunctionProfile, so a null result shows that a
         // function has no record. The name must be that of an existing function, because the
         // result of FindFunction is used at once.
         struct constructProfileInfo *FunctionProfile(const char *name)
           {
            return (struct constructProfileInfo *)
              TestUserData(ProfileData(theEnv)->ProfileDataID, FindFunction(theEnv, name)->usrData);
           }

         // Writes the figures directly, so the percentages of a report can be worked out by hand
         // without running the code being profiled.
         void SetFigures(struct constructProfileInfo *info, long entries, double self, double withKids)
           {
            info->numberOfEntries = entries;
            info->totalSelfTime = self;
            info->totalWithChildrenTime = withKids;
           }

         // A member, so it is still in place while TearDown runs and goes before the base fixture
         // does.
         StoppedClock clock;
     };
  }

TEST_F(ProfileCommandTest, ConstructReportLayout)
  {
   Run("(deffunction f () 1)");
   // This name fills the 40-character name column completely, which makes the report give it a
   // line of its own and move the figures to the next.
   Run("(deffunction a-deffunction-whose-name-has-forty-chars () 2)");
   Run("(deffunction never-entered () 3)");
   // Out of a total of 6 seconds, 1.5 is 25 percent and 3.0 is 50. For the long name, 0.0002
   // seconds is about 0.003 percent and shows as 0.00, while 6.0 is the full 100.
   SetFigures(DeffunctionProfile("f"), 3, 1.5, 3.0);
   SetFigures(DeffunctionProfile("a-deffunction-whose-name-has-forty-chars"), 1, 0.0002, 6.0);
   // Fetching creates a record with no entries, and the report must have no row for it.
   DeffunctionProfile("never-entered");
   // Tells the report what was profiled last, which selects the construct header.
   ProfileData(theEnv)->LastProfileInfo = CONSTRUCTS_CODE;
   ProfileData(theEnv)->ProfileTotalTime = 6.0;

   EXPECT_EQ(Run("(profile-info)"),
             std::string("Profile elapsed time = 6 seconds\n") + ConstructHeader +
             "\n*** Deffunctions ***\n\n"
             "f                                              3        1.500000     25.00%         3.000000     50.00%\n"
             "a-deffunction-whose-name-has-forty-chars\n"
             "                                               1        0.000200      0.00%         6.000000    100.00%\n");

   /* Below the threshold a row goes, and with no row the banner too. */
   EXPECT_EQ(SetProfilePercentThreshold(theEnv, 25.0), 0.0);
   // The threshold is compared with the share of self time and is inclusive: f stays at exactly 25
   // percent, while the long name goes although its share with children is 100.
   EXPECT_EQ(Run("(profile-info)"),
             std::string("Profile elapsed time = 6 seconds\n") + ConstructHeader +
             "\n*** Deffunctions ***\n\n"
             "f                                              3        1.500000     25.00%         3.000000     50.00%\n");
   // At 30 percent f goes as well, since its 50 percent with children does not count.
   SetProfilePercentThreshold(theEnv, 30.0);
   EXPECT_EQ(Run("(profile-info)"), std::string("Profile elapsed time = 6 seconds\n") + ConstructHeader);

   /* No elapsed time, no percentages. */
   SetProfilePercentThreshold(theEnv, 0.0);
   // With a zero total the shares are given as 0.00 instead of being divided out. The threshold is
   // back at 0, so the rows still show.
   ProfileData(theEnv)->ProfileTotalTime = 0.0;
   EXPECT_EQ(Run("(profile-info)"),
             std::string("Profile elapsed time = 0 seconds\n") + ConstructHeader +
             "\n*** Deffunctions ***\n\n"
             "f                                              3        1.500000      0.00%         3.000000      0.00%\n"
             "a-deffunction-whose-name-has-forty-chars\n"
             "                                               1        0.000200      0.00%         6.000000      0.00%\n");
  }

/* The running period is counted as far as it has run, and once only. */
TEST_F(ProfileCommandTest, ElapsedTimeWhileProfiling)
  {
   // The period starts at 1, so the report at 3 shows 2 seconds and the one at 6 shows 5. Had the
   // first report added its 2 seconds to the total for good, the second would show 7.
   StoppedClock::Set(1.0);
   ASSERT_TRUE(Profile(theEnv, "constructs"));
   StoppedClock::Set(3.0);
   EXPECT_EQ(Run("(profile-info)"), std::string("Profile elapsed time = 2 seconds\n") + ConstructHeader);
   StoppedClock::Set(6.0);
   EXPECT_EQ(Run("(profile-info)"), std::string("Profile elapsed time = 5 seconds\n") + ConstructHeader);
   StoppedClock::Set(7.0);
   ASSERT_TRUE(Profile(theEnv, "off"));
   EXPECT_DOUBLE_EQ(ProfileData(theEnv)->ProfileTotalTime, 6.0);
   // Switching off again is accepted and adds nothing, so the 3 seconds since the first "off" are
   // not counted.
   StoppedClock::Set(10.0);
   EXPECT_TRUE(Profile(theEnv, "off"));
   EXPECT_EQ(Run("(profile-info)"), std::string("Profile elapsed time = 6 seconds\n") + ConstructHeader);

   /* A new period adds to the total. */
   ASSERT_TRUE(Profile(theEnv, "user-functions"));
   // The new period ran from 10 to 12, so the total goes from 6 to 8.
   StoppedClock::Set(12.0);
   Profile(theEnv, "off");
   EXPECT_DOUBLE_EQ(ProfileData(theEnv)->ProfileTotalTime, 8.0);
   // An unknown word is refused with a false result.
   EXPECT_FALSE(Profile(theEnv, "everything"));
  }

/* A reset while profiling runs starts the period again at the reset. */
TEST_F(ProfileCommandTest, ResetWhileProfiling)
  {
   Run("(deffunction f () 1)");
   SetFigures(DeffunctionProfile("f"), 4, 2.0, 2.0);

   StoppedClock::Set(1.0);
   Profile(theEnv, "user-functions");
   // The reset comes 4 seconds into the period. Ending at 8 must then give 3, counted from 5, and
   // not 7, counted from the start at 1.
   StoppedClock::Set(5.0);
   EXPECT_EQ(Run("(profile-reset)"), "");
   // The kind of the last profile is forgotten, but profiling itself stays on.
   EXPECT_EQ(ProfileData(theEnv)->LastProfileInfo, NO_PROFILE);
   EXPECT_TRUE(ProfileData(theEnv)->ProfilingFunctions);
   EXPECT_EQ(DeffunctionProfile("f")->numberOfEntries, 0);
   EXPECT_EQ(DeffunctionProfile("f")->totalSelfTime, 0.0);
   StoppedClock::Set(8.0);
   Profile(theEnv, "off");
   EXPECT_DOUBLE_EQ(ProfileData(theEnv)->ProfileTotalTime, 3.0);
  }

/* The clear runs while its own call is being timed: its record must
   survive the clear hook; the others go. */
TEST_F(ProfileCommandTest, ClearWhileProfilingUserFunctions)
  {
   Profile(theEnv, "user-functions");
   // Gives length$ a record, so its absence after the clear means something.
   EXPECT_EQ(Run("(length$ abc)"), "3\n");
   ASSERT_NE(FunctionProfile("length$"), nullptr);

   EXPECT_EQ(Run("(clear)"), "");
   EXPECT_EQ(FunctionProfile("length$"), nullptr);
   ASSERT_NE(FunctionProfile("clear"), nullptr);
   // The surviving record has no entries and its childCall flag is down, and no frame stays
   // active, so nothing of the interrupted timing is carried into later calls.
   EXPECT_EQ(FunctionProfile("clear")->numberOfEntries, 0);
   EXPECT_FALSE(FunctionProfile("clear")->childCall);
   EXPECT_EQ(ProfileData(theEnv)->ActiveProfileFrame, nullptr);

   Profile(theEnv, "off");
   // The clock never moved, hence 0 seconds. The clear record has no entries and therefore no row.
   EXPECT_EQ(Run("(profile-info)"), std::string("Profile elapsed time = 0 seconds\n") + FunctionHeader);
  }

/* Value types keep their records in their type descriptors (a deffunction
   call is evaluated by that of PCALL); clear and the end of the environment
   remove them. */
TEST_F(ProfileCommandTest, TypeDescriptorRecords)
  {
   Run("(deffunction f (?x) ?x)");
   Profile(theEnv, "user-functions");
   EXPECT_EQ(Run("(create$ (f 1))"), "(1)\n");
   Profile(theEnv, "off");

   // The descriptor stays at the same address through the clear, so this pointer is used again
   // afterwards.
   struct entityRecord *calls = EvaluationData(theEnv)->PrimitiveTable[PCALL];
   ASSERT_NE(TestUserData(ProfileData(theEnv)->ProfileDataID, calls->usrData), nullptr);
   std::string report = Run("(profile-info)");
   char row[64];
   // Rebuilds the start of the expected row: the name padded to 40 columns, then one entry in a
   // field of 7. The newline in front ties the match to the beginning of a row.
   std::snprintf(row, sizeof(row), "\n%-40s %7ld ", "PCALL", 1L);
   EXPECT_NE(report.find(row), std::string::npos) << report;
   // Functions are listed before value types. A missing create$ row fails here too, because npos
   // is the largest value find can return.
   EXPECT_LT(report.find("\ncreate$ "), report.find("\nPCALL "));

   Run("(clear)");
   EXPECT_EQ(TestUserData(ProfileData(theEnv)->ProfileDataID, calls->usrData), nullptr);

   /* A record made after the clear is freed with the environment (the
      fixture checks that nothing is left). */
   Run("(deffunction g () 2)");
   Profile(theEnv, "user-functions");
   Run("(g)");
   Profile(theEnv, "off");
   EXPECT_NE(TestUserData(ProfileData(theEnv)->ProfileDataID, calls->usrData), nullptr);
  }

TEST_F(ProfileCommandTest, ThresholdOutsideTheRangeIsRefused)
  {
   // A successful call returns the threshold it replaces, while a refused one returns -1.0 and
   // leaves the old value.
   EXPECT_EQ(SetProfilePercentThreshold(theEnv, 10.0), 0.0);
   EXPECT_EQ(SetProfilePercentThreshold(theEnv, 101.0), -1.0);
   EXPECT_EQ(SetProfilePercentThreshold(theEnv, -0.5), -1.0);
   // NaN compares false with any bound, so a plain test for below 0 or above 100 would let it
   // through.
   EXPECT_EQ(SetProfilePercentThreshold(theEnv, std::nan("")), -1.0);
   EXPECT_EQ(GetProfilePercentThreshold(theEnv), 10.0);
   // The upper bound itself is allowed. The value printed is the previous threshold, 10.
   EXPECT_EQ(Run("(set-profile-percent-threshold 100)"), "10.0\n");
   EXPECT_EQ(Run("(set-profile-percent-threshold -1)"),
             "[ARGACCES5] Function set-profile-percent-threshold expected argument #1 to be of type number in the range 0 to 100\n-1.0\n");
   EXPECT_EQ(Run("(get-profile-percent-threshold)"), "100.0\n");
  }
