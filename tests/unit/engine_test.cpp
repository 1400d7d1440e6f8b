/*
 * Checks running, the agenda and the focus stack from the host's side. The fixture loads one rule
 * that keeps asserting the next number until it reaches 3, so a known number of firings follows
 * from the fact a test starts with. Callbacks registered as run functions report through variables
 * at file level, which the tests read after EnvRun returns.
 */
#include "fixture.h"

#include <string>

namespace
  {
   // Shared by the tests and the callback, which has no other place to report to; SetUp empties it
   // for each test.
   std::string calls;

   void CountingRunFunction(void *theEnv)
     { calls += std::to_string(GetNumberOfActivations(theEnv)) + " "; }

   class EngineTest : public EnvironmentTest
     {
      protected:
         void SetUp() override
           {
            EnvironmentTest::SetUp();
            calls.clear();
            // Starting from (n 0) the rule fires for 0, 1 and 2; (n 3) no longer matches and ends
            // the chain.
            Run("(defrule step (n ?x&:(< ?x 3)) => (assert (n (+ ?x 1))))");
            Run("(reset)");
           }
     };
  }

TEST_F(EngineTest, RunFunctionsFollowEveryFiringAndAnEmptyRun)
  {
   EXPECT_TRUE(EnvAddRunFunction(theEnv, "counting", CountingRunFunction, 0));
   Run("(assert (n 0))");
   EXPECT_EQ(EnvRun(theEnv, -1), 3);
   // The callback sees the agenda after each firing: one activation for (n 1), one for (n 2), then
   // none.
   EXPECT_EQ(calls, "1 1 0 ");

   calls.clear();
   EXPECT_EQ(EnvRun(theEnv, -1), 0);
   // A run that fires nothing still calls the function once.
   EXPECT_EQ(calls, "0 ");

   EXPECT_TRUE(EnvRemoveRunFunction(theEnv, "counting"));
   EXPECT_FALSE(EnvRemoveRunFunction(theEnv, "counting"));
   calls.clear();
   EnvRun(theEnv, -1);
   EXPECT_EQ(calls, "");
  }

namespace
  {
   // Starts at -1, so a 0 proves that the inner run took place and fired nothing.
   long nestedFired = -1;

   void NestedRun(void *theEnv)
     { nestedFired = EnvRun(theEnv, -1); }
  }

TEST_F(EngineTest, ARunInsideARunFiresNothing)
  {
   EnvAddRunFunction(theEnv, "nested", NestedRun, 0);
   Run("(assert (n 0))");
   EXPECT_EQ(EnvRun(theEnv, 1), 1);
   EXPECT_EQ(nestedFired, 0);
   EXPECT_EQ(GetNumberOfActivations(theEnv), 1UL);
   // The inner run left (n 1) waiting, so this run fires for 1 and 2 and stops below its limit of
   // 5.
   EXPECT_EQ(EnvRun(theEnv, 5), 2);
  }

TEST_F(EngineTest, HostAgendaOperations)
  {
   Run("(assert (n 0) (n 1))");
   void *first = EnvGetNextActivation(theEnv, nullptr);
   ASSERT_NE(first, nullptr);
   EXPECT_STREQ(EnvGetActivationName(theEnv, first), "step");

   char buffer[64];
   EnvGetActivationPPForm(theEnv, buffer, sizeof(buffer), first);
   // The newest activation is on top: (n 1) is f-2, after the initial fact f-0 and (n 0) as f-1.
   EXPECT_STREQ(buffer, "0      step: f-2");
   // A size of 4 just holds the three characters and the terminating null.
   EnvGetActivationBasisPPForm(theEnv, buffer, 4, first);
   EXPECT_STREQ(buffer, "f-2");

   EXPECT_TRUE(EnvDeleteActivation(theEnv, first));
   EXPECT_EQ(GetNumberOfActivations(theEnv), 1UL);
   // Passing nullptr deletes whatever is left on the agenda, and the salience groups must go with
   // it.
   EXPECT_TRUE(EnvDeleteActivation(theEnv, nullptr));
   EXPECT_EQ(EnvGetNextActivation(theEnv, nullptr), nullptr);
   EXPECT_EQ(GetDefruleModuleItem(theEnv, nullptr)->salienceGroups, nullptr);
  }

TEST_F(EngineTest, FocusStackOperations)
  {
   Run("(defmodule A)");
   Run("(defmodule B)");
   void *a = EnvFindDefmodule(theEnv, "A");
   void *b = EnvFindDefmodule(theEnv, "B");

   EnvClearFocusStack(theEnv);
   // Reset by hand, so that the check below shows the EnvFocus calls setting it.
   EnvSetFocusChanged(theEnv, FALSE);
   EXPECT_EQ(EnvGetFocus(theEnv), nullptr);
   EXPECT_EQ(RemoveFocus(theEnv, a), nullptr);

   EnvFocus(theEnv, a);
   EnvFocus(theEnv, b);
   EnvFocus(theEnv, a);
   EXPECT_TRUE(EnvGetFocusChanged(theEnv));
   EXPECT_EQ(EnvGetFocus(theEnv), a);
   EXPECT_EQ(EnvGetCurrentModule(theEnv), a);

   /* Only the topmost entry of a module goes; a module not on the stack
      leaves it alone and answers the top. */
   EXPECT_EQ(RemoveFocus(theEnv, a), a);
   EXPECT_EQ(EnvGetFocus(theEnv), b);
   EXPECT_EQ(EnvGetCurrentModule(theEnv), b);
   EXPECT_EQ(RemoveFocus(theEnv, EnvFindDefmodule(theEnv, "MAIN")), b);

   // The stack is read from the top: B, then the older entry for A, which the removal above left
   // in place.
   void *top = EnvGetNextFocus(theEnv, nullptr);
   EXPECT_EQ(((struct focus *) top)->theModule, b);
   EXPECT_EQ(((struct focus *) EnvGetNextFocus(theEnv, top))->theModule, a);

   DATA_OBJECT stack;
   EnvGetFocusStack(theEnv, &stack);
   EXPECT_EQ(GetpDOLength(&stack), 2);
   EXPECT_EQ(EnvPopFocus(theEnv), b);
   EXPECT_EQ(EnvPopFocus(theEnv), a);
   EXPECT_EQ(EnvPopFocus(theEnv), nullptr);
  }
