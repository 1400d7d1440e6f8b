/*
 * Object pattern matching seen from a host program: the delay switch and
 * its queue, the wrap of the marking passes, and the queue left behind
 * when the environment goes.
 */

#include <cstdint>
#include <string>

#include "fixture.h"
#include "objrtfnx.h"
#include "objrtmch.h"

class ObjectMatchTest : public EnvironmentTest
  {
   protected:
      void SetUp() override
        {
         EnvironmentTest::SetUp();
         Run("(defclass A (is-a USER) (slot x) (slot y))");
         Run("(defrule onx (object (is-a A) (x ?x)) =>)");
        }

      std::string Agenda()
        { return Run("(agenda)"); }
  };

TEST_F(ObjectMatchTest, ActionsWaitUntilTheOutermostDelayEnds)
  {
   EXPECT_FALSE(SetDelayObjectPatternMatching(theEnv, TRUE));
   EXPECT_TRUE(SetDelayObjectPatternMatching(theEnv, TRUE));
   Run("(make-instance a of A (x 1))");
   EXPECT_EQ(Agenda(), "");
   EXPECT_TRUE(SetDelayObjectPatternMatching(theEnv, TRUE));
   EXPECT_EQ(Agenda(), "");
   EXPECT_TRUE(SetDelayObjectPatternMatching(theEnv, FALSE));
   EXPECT_FALSE(GetDelayObjectPatternMatching(theEnv));
   EXPECT_EQ(Agenda(), "0      onx: [a]\nFor a total of 1 activation.\n");
  }

TEST_F(ObjectMatchTest, MarkingPassesWrapAround)
  {
   Run("(make-instance a of A (x 1))");
   ObjectReteData(theEnv)->CurrentMatchTimeTag = UINT32_MAX - ObjectMatchPassReserve - 1;
   Run("(modify-instance a (x 2))");
   EXPECT_EQ(ObjectReteData(theEnv)->CurrentMatchTimeTag, UINT32_MAX - ObjectMatchPassReserve + 1);
   Run("(modify-instance a (x 3))");
   EXPECT_EQ(ObjectReteData(theEnv)->CurrentMatchTimeTag, 2u);
   EXPECT_EQ(Agenda(), "0      onx: [a]\nFor a total of 1 activation.\n");
   Run("(modify-instance a (x 4))");
   EXPECT_EQ(Agenda(), "0      onx: [a]\nFor a total of 1 activation.\n");
  }

/* The tear-down's leak check would see actions still queued. */
TEST_F(ObjectMatchTest, QueuedActionsGoWithTheEnvironment)
  {
   Run("(make-instance a of A (x 1))");
   SetDelayObjectPatternMatching(theEnv, TRUE);
   Run("(make-instance b of A (x 1))");
   Run("(modify-instance a (x 2))");
   Run("(modify-instance a (y 2))");
   EXPECT_NE(ObjectReteData(theEnv)->ActionQueue, nullptr);
  }

/* Asserts of instances of one class take one marking pass while the
   network stays as it is; a rule placed meanwhile, which no priming walk
   marks for, is marked by the next. */
TEST_F(ObjectMatchTest, AssertsOfOneClassMarkTheNetworkAsItIsNow)
  {
   Run("(clear)");
   Run("(set-incremental-reset FALSE)");
   Run("(defclass A (is-a USER) (slot x) (slot y))");
   Run("(defrule onx (object (is-a A) (x ?x)) =>)");
   Run("(watch activations)");
   EXPECT_EQ(Run("(make-instance a of A (x 1))"), "==> Activation 0      onx: [a]\n[a]\n");
   std::uint32_t pass = ObjectReteData(theEnv)->CurrentMatchTimeTag;
   EXPECT_EQ(Run("(make-instance b of A (x 1))"), "==> Activation 0      onx: [b]\n[b]\n");
   EXPECT_EQ(ObjectReteData(theEnv)->CurrentMatchTimeTag, pass);
   EXPECT_EQ(Run("(defrule ony (object (is-a A) (y ?y)) =>)"), "");
   EXPECT_EQ(Run("(make-instance c of A (x 1))"),
             "==> Activation 0      ony: [c]\n==> Activation 0      onx: [c]\n[c]\n");
   EXPECT_EQ(ObjectReteData(theEnv)->CurrentMatchTimeTag, pass + 2);
  }
