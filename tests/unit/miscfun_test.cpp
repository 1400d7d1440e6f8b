#include "fixture.h"

namespace
  {
   /* Calls a command's handler directly, as the evaluator would, with a call
      node of that function and no arguments as the expression being
      evaluated; so nothing the evaluator does around the call changes the
      pools between the handler's answer and the comparison. */
   class MemoryCommandTest : public EnvironmentTest
     {
      protected:
         void Enter(const char *name)
           {
            call = { FUNCTION_CALL, FindFunction(theEnv, name), nullptr, nullptr };
            ASSERT_NE(call.value, nullptr);
            saved = EvaluationData(theEnv)->EvaluatingExpression;
            EvaluationData(theEnv)->EvaluatingExpression = &call;
           }

         void Leave()
           { EvaluationData(theEnv)->EvaluatingExpression = saved; }

         struct expr call = {};
         struct expr *saved = nullptr;
     };
  }

TEST_F(MemoryCommandTest, UsedAndRequestsAreThePoolFigures)
  {
   Enter("mem-used");
   EXPECT_EQ(MemUsedCommand(theEnv), (int) EnvMemUsed(theEnv));
   EXPECT_EQ(MemRequestsCommand(theEnv), (int) EnvMemRequests(theEnv));
   EXPECT_GT(MemUsedCommand(theEnv), 0);
   Leave();
  }

TEST_F(MemoryCommandTest, ReleaseGivesBackExactlyThePooledBytes)
  {
   /* A block of a size nobody else uses, waiting in its free list. */
   rtn_mem(theEnv, 333, get_mem(theEnv, 333));
   unsigned long pooled = PoolSize(theEnv);
   ASSERT_GE(pooled, 333UL);

   long usedBefore = EnvMemUsed(theEnv);
   long requestsBefore = EnvMemRequests(theEnv);

   Enter("release-mem");
   int released = ReleaseMemCommand(theEnv);
   EXPECT_EQ((unsigned long) released, pooled);
   EXPECT_EQ(PoolSize(theEnv), 0UL);
   EXPECT_EQ(MemUsedCommand(theEnv), (int) (usedBefore - released));
   EXPECT_LT(MemRequestsCommand(theEnv), (int) requestsBefore);
   EXPECT_EQ(MemRequestsCommand(theEnv), (int) EnvMemRequests(theEnv));

   /* Nothing is left to release a second time. */
   EXPECT_EQ(ReleaseMemCommand(theEnv), 0);
   Leave();
   EXPECT_EQ(capture->Take(), "");
  }

TEST_F(MemoryCommandTest, ConserveMemSwitchesTheSetting)
  {
   EXPECT_FALSE(EnvGetConserveMemory(theEnv));
   EXPECT_EQ(Run("(conserve-mem on)"), "");
   EXPECT_TRUE(EnvGetConserveMemory(theEnv));
   EXPECT_EQ(Run("(conserve-mem other)"),
             "[ARGACCES5] Function conserve-mem expected argument #1 to be of type symbol with value on or off\n");
   EXPECT_TRUE(EnvGetConserveMemory(theEnv));
   EXPECT_EQ(Run("(conserve-mem off)"), "");
   EXPECT_FALSE(EnvGetConserveMemory(theEnv));
  }
