/*
 * Checks the list of watch items through both the C calls and the typed commands: order, switching
 * on and off, listing, and the trace router. Each test starts from two items that the fixture
 * registers, one with a bare flag and one with an access and a print function. Those two functions
 * record their calls in one shared log, which the tests read back. The log also carries the answer
 * the functions return, so a test sets it to FALSE beforehand to make them refuse.
 */
#include "fixture.h"

#include <string>

namespace
  {
   /* What the access and print functions of the test items saw. */
   struct AccessLog
     {
      int calls = 0;
      // The start values here and below differ from what the tests expect, so a check for code 7,
      // state 0 or 0 arguments cannot pass unless a function really ran.
      int code = -1;
      unsigned state = 99;
      int arguments = -1;
      unsigned answer = TRUE;
      std::string logicalName;
     };

   AccessLog accessLog;

   unsigned TestAccess(void *, int code, unsigned state, struct expr *argExprs)
     {
      accessLog.calls++;
      accessLog.code = code;
      accessLog.state = state;
      accessLog.arguments = CountArguments(argExprs);
      return accessLog.answer;
     }

   // Leaves state alone, as a listing has none to pass. The line it prints goes to the logical
   // name it was given, so the captured output shows when it ran.
   unsigned TestPrint(void *theEnv, const char *logicalName, int code, struct expr *argExprs)
     {
      accessLog.calls++;
      accessLog.code = code;
      accessLog.arguments = CountArguments(argExprs);
      accessLog.logicalName = logicalName;
      EnvPrintRouter(theEnv, logicalName, "constructs listed\n");
      return accessLog.answer;
     }

   class WatchTest : public EnvironmentTest
     {
      protected:
         void SetUp() override
           {
            EnvironmentTest::SetUp();
            // The log outlives a single test; without this reset, an answer of FALSE left by one
            // test would make the items refuse in the next.
            accessLog = AccessLog();
            // The extreme priorities put this item first and the next one last, with the
            // environment's own items between them.
            ASSERT_TRUE(AddWatchItem(theEnv, "test-plain", 0, &plainFlag, 100000, nullptr, nullptr));
            ASSERT_TRUE(AddWatchItem(theEnv, "test-traced", 7, &tracedFlag, -100000,
                                     TestAccess, TestPrint));
           }

         /* The position of an item in the list, 0 when it is not there. */
         int PositionOf(const char *name)
           {
            for (int i = 1; GetNthWatchName(theEnv, i) != nullptr; i++)
              { if (std::string(GetNthWatchName(theEnv, i)) == name) return i; }
            return 0;
           }

         // The items keep working on these flags by address, so they are members that last as long
         // as the test body.
         unsigned plainFlag = 0;
         unsigned tracedFlag = 0;
     };
  }

TEST_F(WatchTest, ItemsKeepPriorityOrder)
  {
   unsigned flagA = 0, flagB = 1;

   EXPECT_EQ(PositionOf("test-plain"), 1);
   // Being last means nothing follows. Were the item missing, PositionOf would give 0 and this
   // would look at position 1, which has a name, so the check would still fail.
   EXPECT_EQ(GetNthWatchName(theEnv, PositionOf("test-traced") + 1), nullptr);
   EXPECT_EQ(GetNthWatchValue(theEnv, PositionOf("test-traced") + 1), -1);
   EXPECT_EQ(GetNthWatchName(theEnv, 0), nullptr);

   /* Equal priorities: the newer item comes first. */
   ASSERT_TRUE(AddWatchItem(theEnv, "test-a", 0, &flagA, 100000, nullptr, nullptr));
   ASSERT_TRUE(AddWatchItem(theEnv, "test-b", 0, &flagB, 100000, nullptr, nullptr));
   EXPECT_EQ(PositionOf("test-b"), 1);
   EXPECT_EQ(PositionOf("test-a"), 2);
   EXPECT_EQ(PositionOf("test-plain"), 3);
   // Position 1 is now test-b, whose flag started at 1, so the value is read from the item's own
   // flag.
   EXPECT_EQ(GetNthWatchValue(theEnv, 1), 1);

   // A duplicate name must change nothing: had it replaced the item, priority 5 would move it from
   // position 2 and its value would be 1 instead of 0.
   unsigned other = 1;
   EXPECT_FALSE(AddWatchItem(theEnv, "test-a", 0, &other, 5, nullptr, nullptr));
   EXPECT_EQ(PositionOf("test-a"), 2);
   EXPECT_EQ(EnvGetWatchItem(theEnv, "test-a"), 0);
  }

TEST_F(WatchTest, SettingItems)
  {
   EXPECT_TRUE(EnvWatch(theEnv, "test-plain"));
   EXPECT_EQ(plainFlag, 1u);
   EXPECT_EQ(EnvGetWatchItem(theEnv, "test-plain"), 1);
   EXPECT_TRUE(EnvUnwatch(theEnv, "test-plain"));
   EXPECT_EQ(plainFlag, 0u);

   // Only on and off are accepted; 2 is refused and the flag keeps its value.
   EXPECT_FALSE(EnvSetWatchItem(theEnv, "test-plain", 2, nullptr));
   EXPECT_EQ(plainFlag, 0u);
   EXPECT_FALSE(EnvWatch(theEnv, "no-such-item"));
   EXPECT_EQ(EnvGetWatchItem(theEnv, "no-such-item"), -1);
   EXPECT_EQ(capture->Take(), "");

   EXPECT_TRUE(EnvWatch(theEnv, "test-traced"));
   EXPECT_EQ(tracedFlag, 1u);
   // One call, because the earlier changes were to test-plain, which has no access function.
   EXPECT_EQ(accessLog.calls, 1);
   EXPECT_EQ(accessLog.code, 7);
   EXPECT_EQ(accessLog.state, 1u);
   EXPECT_EQ(accessLog.arguments, 0);

   /* A refusing access function is an error. */
   accessLog.answer = FALSE;
   EXPECT_FALSE(EnvUnwatch(theEnv, "test-traced"));
   EXPECT_TRUE(GetEvaluationError(theEnv));
   // The error stays set in the environment after the refusal, so it is cleared by hand together
   // with the halt flag.
   SetEvaluationError(theEnv, FALSE);
   SetHaltExecution(theEnv, FALSE);
  }

TEST_F(WatchTest, AllSetsEveryItem)
  {
   EXPECT_TRUE(EnvWatch(theEnv, "all"));
   EXPECT_EQ(plainFlag, 1u);
   EXPECT_EQ(tracedFlag, 1u);
   EXPECT_EQ(accessLog.state, 1u);
   // Walks the whole list, so the environment's own items are checked too.
   for (int i = 1; GetNthWatchName(theEnv, i) != nullptr; i++)
     { EXPECT_EQ(GetNthWatchValue(theEnv, i), 1) << GetNthWatchName(theEnv, i); }

   EXPECT_TRUE(EnvUnwatch(theEnv, "all"));
   EXPECT_EQ(plainFlag, 0u);
   EXPECT_EQ(tracedFlag, 0u);
   EXPECT_EQ(accessLog.state, 0u);
  }

TEST_F(WatchTest, CommandsWithConstructArguments)
  {
   /* Further arguments go to the access function; the flag stays. */
   EXPECT_EQ(Run("(watch test-traced r1 r2)"), "");
   EXPECT_EQ(tracedFlag, 0u);
   EXPECT_EQ(accessLog.state, 1u);
   // The item name is not counted: r1 and r2 make 2.
   EXPECT_EQ(accessLog.arguments, 2);

   EXPECT_EQ(Run("(unwatch test-traced r1)"), "");
   EXPECT_EQ(accessLog.state, 0u);
   EXPECT_EQ(accessLog.arguments, 1);

   // Without an access function there is nobody to take r1, so the command is refused and the flag
   // stays off.
   EXPECT_EQ(Run("(watch test-plain r1)"),
             "[ARGACCES4] Function watch expected exactly 1 argument(s)\n");
   EXPECT_EQ(plainFlag, 0u);

   EXPECT_EQ(Run("(watch test-traced)"), "");
   EXPECT_EQ(tracedFlag, 1u);
   EXPECT_EQ(Run("(get-watch-item test-traced)"), "TRUE\n");
   EXPECT_EQ(Run("(get-watch-item test-plain)"), "FALSE\n");
  }

TEST_F(WatchTest, ListingWithPrintFunction)
  {
   // The item's own status line comes first, then the output of its print function.
   EXPECT_EQ(Run("(list-watch-items test-traced r1)"),
             "test-traced = off\nconstructs listed\n");
   EXPECT_EQ(accessLog.logicalName, WDISPLAY);
   EXPECT_EQ(accessLog.code, 7);
   EXPECT_EQ(accessLog.arguments, 1);

   EXPECT_EQ(Run("(list-watch-items test-traced)"), "test-traced = off\nconstructs listed\n");
   EXPECT_EQ(accessLog.arguments, 0);

   EXPECT_EQ(Run("(list-watch-items test-plain)"), "test-plain = off\n");
   EXPECT_EQ(Run("(list-watch-items test-plain r1)"),
             "[ARGACCES4] Function list-watch-items expected exactly 1 argument(s)\n");

   std::string all = Run("(list-watch-items)");
   // Searching backwards from position 0 can match only at the very start, so 0 means the listing
   // begins with this item.
   EXPECT_EQ(all.rfind("test-plain = off\n", 0), 0u) << all;
   EXPECT_NE(all.find("compilations = on\n"), std::string::npos) << all;
   // The expected line is 18 characters long. Ending on it also shows that the full listing does
   // not call the print function.
   EXPECT_EQ(all.substr(all.size() - 18), "test-traced = off\n");

   /* A refusing print function is an error. */
   accessLog.answer = FALSE;
   RouteCommand(theEnv, "(list-watch-items test-traced)", TRUE);
   EXPECT_TRUE(GetEvaluationError(theEnv));
   SetEvaluationError(theEnv, FALSE);
   SetHaltExecution(theEnv, FALSE);
   capture->Take();
  }

TEST_F(WatchTest, TraceRouterSwallowsOnlyWhileActive)
  {
   EnvPrintRouter(theEnv, WTRACE, "seen");
   EXPECT_EQ(capture->Take(), "seen");
   EnvActivateRouter(theEnv, WTRACE);
   EnvPrintRouter(theEnv, WTRACE, "swallowed");
   EnvPrintRouter(theEnv, WDISPLAY, "display");
   EnvDeactivateRouter(theEnv, WTRACE);
   // Taken after the router is off again, so the missing text was dropped and not merely held
   // back.
   EXPECT_EQ(capture->Take(), "display");
  }
