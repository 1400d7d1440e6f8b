/*
 * Drives StartProfile and EndProfile directly, with frames, record lists and clock times chosen by
 * the test, and checks the arithmetic of self time and time with children. A start pushes a frame
 * on top of the active one and the matching end restores it, so frames are ended in reverse order
 * of their start. The records hang in the fixture's two lists, where a timed start puts them.
 */
#include "fixture.h"
#include "seams.h"

namespace
  {
   class ProfileTest : public EnvironmentTest
     {
      protected:
         // The lists belong to the fixture and not to the environment, so they are freed here,
         // while theEnv can still be used.
         void TearDown() override
           {
            ClearUserDataList(theEnv, outer);
            ClearUserDataList(theEnv, inner);
            EnvironmentTest::TearDown();
           }

         struct constructProfileInfo *Info(struct userData *list)
           {
            return (struct constructProfileInfo *) TestUserData(ProfileData(theEnv)->ProfileDataID, list);
           }

         // The clock is set before the call because the start time is read from it. The list is
         // passed by address, since the first timed start for it has to put a new record at its
         // head.
         void Start(struct profileFrameInfo *frame, struct userData **list, double at)
           {
            StoppedClock::Set(at);
            StartProfile(theEnv, frame, list, TRUE);
           }

         void End(struct profileFrameInfo *frame, double at)
           {
            StoppedClock::Set(at);
            EndProfile(theEnv, frame);
           }

         // Two lists stand for two pieces of code, the caller and the callee. Starting with the
         // same list again is recursion.
         struct userData *outer = nullptr;
         struct userData *inner = nullptr;
         StoppedClock clock;
     };
  }

TEST_F(ProfileTest, SetUpState)
  {
   struct profileData *data = ProfileData(theEnv);
   EXPECT_STREQ(data->OutputString, "%-40s %7ld %15.6f  %8.2f%%  %15.6f  %8.2f%%\n");
   EXPECT_EQ(data->PercentThreshold, 0.0);
   EXPECT_EQ(data->ActiveProfileFrame, nullptr);
   EXPECT_EQ(data->ProfileDataRecord.createUserData, CreateProfileData);
   EXPECT_EQ(data->ProfileDataRecord.dataID, data->ProfileDataID);

   const char *format = "%s\n";
   EXPECT_STREQ(SetProfileOutputString(theEnv, format), "%-40s %7ld %15.6f  %8.2f%%  %15.6f  %8.2f%%\n");
   // Compares addresses and not texts: the string is stored by pointer, so it has to outlive its
   // use. A null format is refused, returns the current one and leaves it in place.
   EXPECT_EQ(SetProfileOutputString(theEnv, nullptr), format);
   EXPECT_EQ(data->OutputString, format);
  }

TEST_F(ProfileTest, CallerTimeStopsWhileCalleeRuns)
  {
   struct profileFrameInfo outerFrame, innerFrame;

   Start(&outerFrame, &outer, 1.0);
   Start(&innerFrame, &inner, 3.0);
   End(&innerFrame, 7.0);
   End(&outerFrame, 8.0);

   struct constructProfileInfo *caller = Info(outer), *callee = Info(inner);
   ASSERT_NE(caller, nullptr);
   ASSERT_NE(callee, nullptr);
   EXPECT_EQ(caller->numberOfEntries, 1);
   // The caller runs alone from 1 to 3 and from 7 to 8, which makes 3 seconds. Its time with
   // children spans 1 to 8 and makes 7. The callee has 3 to 7, so 4 for both figures.
   EXPECT_DOUBLE_EQ(caller->totalSelfTime, 3.0);
   EXPECT_DOUBLE_EQ(caller->totalWithChildrenTime, 7.0);
   EXPECT_EQ(callee->numberOfEntries, 1);
   EXPECT_DOUBLE_EQ(callee->totalSelfTime, 4.0);
   EXPECT_DOUBLE_EQ(callee->totalWithChildrenTime, 4.0);
   EXPECT_FALSE(caller->childCall);
   EXPECT_EQ(ProfileData(theEnv)->ActiveProfileFrame, nullptr);
  }

TEST_F(ProfileTest, RecursionCountsTimeWithChildrenOnce)
  {
   struct profileFrameInfo first, second, third;

   Start(&first, &outer, 0.0);
   Start(&second, &outer, 1.0);
   Start(&third, &outer, 2.0);
   End(&third, 4.0);
   End(&second, 5.0);
   End(&first, 9.0);

   struct constructProfileInfo *info = Info(outer);
   ASSERT_NE(info, nullptr);
   EXPECT_EQ(info->numberOfEntries, 3);
   // The activations last 9, 4 and 2 seconds. Adding them would give 15, so just the outermost may
   // count towards the time with children. Self time also comes to 9, as the stretches between the
   // starts and ends all go to the same record.
   EXPECT_DOUBLE_EQ(info->totalWithChildrenTime, 9.0);
   EXPECT_DOUBLE_EQ(info->totalSelfTime, 9.0);
   EXPECT_FALSE(info->childCall);

   ResetProfileInfo(info);
   EXPECT_EQ(info->numberOfEntries, 0);
   EXPECT_EQ(info->totalSelfTime, 0.0);
   EXPECT_EQ(info->totalWithChildrenTime, 0.0);
   EXPECT_EQ(info->startTime, 0.0);
  }

TEST_F(ProfileTest, ClearFlagChangesNothing)
  {
   struct profileFrameInfo frame, innerFrame;

   StoppedClock::Set(1.0);
   // With the last argument FALSE neither a record nor an active frame may appear. The frame is
   // not initialised by the test, so the start has to mark it in a way that lets EndProfile leave
   // things alone.
   StartProfile(theEnv, &frame, &outer, FALSE);
   EXPECT_EQ(outer, nullptr);
   EXPECT_EQ(ProfileData(theEnv)->ActiveProfileFrame, nullptr);
   StoppedClock::Set(2.0);
   EndProfile(theEnv, &frame);
   EXPECT_EQ(ProfileData(theEnv)->ActiveProfileFrame, nullptr);

   /* An untimed activation inside a timed one leaves the caller's clock
      running. */
   Start(&frame, &outer, 0.0);
   StoppedClock::Set(1.0);
   StartProfile(theEnv, &innerFrame, &inner, FALSE);
   StoppedClock::Set(3.0);
   EndProfile(theEnv, &innerFrame);
   End(&frame, 4.0);
   EXPECT_EQ(inner, nullptr);
   // The inner stretch from 1 to 3 is not taken off, so the caller keeps the full 4 seconds.
   EXPECT_DOUBLE_EQ(Info(outer)->totalSelfTime, 4.0);
  }

TEST_F(ProfileTest, RecordsLiveInTheUserDataList)
  {
   struct profileFrameInfo frame;

   Start(&frame, &outer, 0.0);
   End(&frame, 1.0);
   // The frame can be used again once it has ended. The second timing, 2 seconds, is added to the
   // first, 1 second, in the same record, and the list does not grow.
   Start(&frame, &outer, 2.0);
   End(&frame, 4.0);

   ASSERT_NE(outer, nullptr);
   EXPECT_EQ(outer->next, nullptr);
   EXPECT_EQ(Info(outer)->numberOfEntries, 2);
   EXPECT_DOUBLE_EQ(Info(outer)->totalSelfTime, 3.0);

   // The call returns the new head of the list. It has to be stored, or TearDown would walk a
   // record already freed.
   outer = DeleteUserData(theEnv, ProfileData(theEnv)->ProfileDataID, outer);
   EXPECT_EQ(outer, nullptr);
  }
