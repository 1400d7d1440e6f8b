/*
 * Tests the life of environments: creating them, finding them by index, giving them data slots and
 * cleanup functions, and destroying them. Lookup goes through a table shared by the whole process,
 * as is the current environment, so each test destroys what it created before the next one starts.
 * Problems at this level are printed on standard output and not through a router, so the tests
 * capture that stream around the call. Allocation failures are provoked with FailAllocations
 * objects, which act as long as they are in scope.
 */
#include <cstring>
#include <string>
#include <vector>

#include "fixture.h"
#include "seams.h"

namespace
  {
   /* Destroys an environment and answers what it printed on standard
      output while doing so. */
   std::string DestroyQuietly(void *theEnv, intBool *result)
     {
      // The capture must be ended on every path, so nothing may return between these two calls.
      testing::internal::CaptureStdout();
      *result = DestroyEnvironment(theEnv);
      return testing::internal::GetCapturedStdout();
     }

   // For environments that should go without complaint; the captured text is shown if the
   // destruction fails.
   void DestroyOrFail(void *theEnv)
     {
      intBool result;
      std::string report = DestroyQuietly(theEnv, &result);
      EXPECT_TRUE(result) << report;
     }

   // Shared by the cleanup functions below, which get no pointer of their own to report through.
   // Tests clear it just before the destruction they want to observe.
   std::vector<std::string> &CleanupLog()
     {
      static std::vector<std::string> log;
      return log;
     }

   // Holds the address for comparison only; the environment is gone by the time a test reads it.
   void *SlotCleanupEnvironment = nullptr;
   void SlotCleanup(void *theEnv) { SlotCleanupEnvironment = theEnv; }

   void CleanupFirst(void *) { CleanupLog().push_back("first"); }
   void CleanupSecond(void *) { CleanupLog().push_back("second"); }
   void CleanupThird(void *) { CleanupLog().push_back("third"); }

   int DestroySelfFunction(void *theEnv)
     {
      return DestroyEnvironment(theEnv);
     }
  }

TEST(EnvironmentTable, IndexesFollowEachOtherAndNameTheirEnvironment)
  {
   void *first = CreateEnvironment();
   ASSERT_NE(first, nullptr);
   EXPECT_EQ(GetCurrentEnvironment(), first);
   void *second = CreateEnvironment();
   ASSERT_NE(second, nullptr);
   EXPECT_EQ(GetCurrentEnvironment(), second);

   // The starting index depends on what was created earlier in the process, so the checks are
   // relative to it.
   unsigned long firstIndex = GetEnvironmentIndex(first);
   EXPECT_EQ(GetEnvironmentIndex(second), firstIndex + 1);
   EXPECT_EQ(GetEnvironmentByIndex(firstIndex), first);
   EXPECT_EQ(GetEnvironmentByIndex(firstIndex + 1), second);
   EXPECT_EQ(GetEnvironmentByIndex(firstIndex + 1000), nullptr);

   // A failed switch must leave the current environment as it was, which is second here.
   EXPECT_FALSE(SetCurrentEnvironmentByIndex(firstIndex + 1000));
   EXPECT_EQ(GetCurrentEnvironment(), second);
   EXPECT_TRUE(SetCurrentEnvironmentByIndex(firstIndex));
   EXPECT_EQ(GetCurrentEnvironment(), first);

   // Destroying an environment that is not current leaves the current one alone; destroying the
   // current one leaves none.
   DestroyOrFail(second);
   EXPECT_EQ(GetCurrentEnvironment(), first);
   EXPECT_EQ(GetEnvironmentByIndex(firstIndex + 1), nullptr);
   DestroyOrFail(first);
   EXPECT_EQ(GetCurrentEnvironment(), nullptr);
  }

TEST(EnvironmentTable, EnvironmentsInTheSameBucketStayApart)
  {
   std::vector<void *> made;
   // The loop makes one environment more than there are buckets. The last index is the first plus
   // SIZE_ENVIRONMENT_HASH, so both fall into the same bucket.
   for (int i = 0; i <= SIZE_ENVIRONMENT_HASH; i++) made.push_back(CreateEnvironment());
   void *first = made.front();
   void *last = made.back();
   ASSERT_EQ(GetEnvironmentIndex(last) % SIZE_ENVIRONMENT_HASH,
             GetEnvironmentIndex(first) % SIZE_ENVIRONMENT_HASH);

   EXPECT_EQ(GetEnvironmentByIndex(GetEnvironmentIndex(first)), first);
   EXPECT_EQ(GetEnvironmentByIndex(GetEnvironmentIndex(last)), last);
   // Taking one entry out of the bucket must not lose the other entry that shares it.
   DestroyOrFail(first);
   EXPECT_EQ(GetEnvironmentByIndex(GetEnvironmentIndex(last)), last);
   for (size_t i = 1; i < made.size(); i++) DestroyOrFail(made[i]);
  }

TEST(EnvironmentTable, DeallocateEnvironmentDataDestroysEveryEnvironment)
  {
   unsigned long firstIndex = GetEnvironmentIndex(CreateEnvironment());
   unsigned long secondIndex = GetEnvironmentIndex(CreateEnvironment());

   testing::internal::CaptureStdout();
   intBool result = DeallocateEnvironmentData();
   std::string report = testing::internal::GetCapturedStdout();
   EXPECT_TRUE(result) << report;
   EXPECT_EQ(GetEnvironmentByIndex(firstIndex), nullptr);
   EXPECT_EQ(GetEnvironmentByIndex(secondIndex), nullptr);
   EXPECT_EQ(GetCurrentEnvironment(), nullptr);

   // Creation must also work after the deallocation, with a lookup table that is usable again.
   void *later = CreateEnvironment();
   ASSERT_NE(later, nullptr);
   EXPECT_EQ(GetEnvironmentByIndex(GetEnvironmentIndex(later)), later);
   DestroyOrFail(later);
  }

TEST(EnvironmentTable, AnEnvironmentThatRefusesStaysFindable)
  {
   void *busy = CreateEnvironment();
   void *idle = CreateEnvironment();
   unsigned long busyIndex = GetEnvironmentIndex(busy);
   unsigned long idleIndex = GetEnvironmentIndex(idle);
   struct expr underEvaluation = {};
   // A non-null expression makes the environment look busy. The record itself is never evaluated,
   // so an empty one is enough.
   EvaluationData(busy)->EvaluatingExpression = &underEvaluation;

   testing::internal::CaptureStdout();
   intBool result = DeallocateEnvironmentData();
   testing::internal::GetCapturedStdout();
   EXPECT_FALSE(result);
   // The refusal of one environment does not stop the other from being destroyed, whatever their
   // order in the table.
   EXPECT_EQ(GetEnvironmentByIndex(idleIndex), nullptr);
   EXPECT_EQ(GetEnvironmentByIndex(busyIndex), busy);

   // The pointer must be cleared here: destruction would be refused again, and it points at a
   // local variable.
   EvaluationData(busy)->EvaluatingExpression = nullptr;
   DestroyOrFail(busy);
   EXPECT_EQ(GetEnvironmentByIndex(busyIndex), nullptr);
  }

TEST(EnvironmentTable, FailedCreationsReportAndGiveNothingBack)
  {
   // A case names the allocation that fails, the message it causes and whether an index is used up
   // by then. The first two failures come before the index is taken, the last two after it.
   struct creationCase
     {
      int failingCall;
      const char *message;
      unsigned long indexesTaken;
     };
   const creationCase cases[] =
     {
      { 1, "\n[ENVRNMNT5] Unable to create new environment.\n", 0 },
      { 2, "\n[ENVRNMNT6] Unable to create environment data.\n", 0 },
      { 3, "\n[ENVRNMNT7] Unable to create environment data.\n", 1 },
      { 4, "\n[ENVRNMNT4] Unable to initialize environment hash table.\n", 1 },
     };

   for (const creationCase &c : cases)
     {
      SCOPED_TRACE(c.failingCall);
      // Created just to learn the current index, then destroyed so that the table can be
      // deallocated.
      void *before = CreateEnvironment();
      unsigned long beforeIndex = GetEnvironmentIndex(before);
      DestroyOrFail(before);
      /* The table is made again by the next creation: its allocation is
         the fourth one. */
      ASSERT_TRUE(DeallocateEnvironmentData());

      void *failed;
      testing::internal::CaptureStdout();
        {
         // The braces end the failure right after the creation, so that later allocations work
         // normally.
         FailAllocations failure(c.failingCall, 1);
         failed = CreateEnvironment();
        }
      std::string report = testing::internal::GetCapturedStdout();
      EXPECT_EQ(failed, nullptr);
      EXPECT_EQ(report, c.message);

      void *after = CreateEnvironment();
      ASSERT_NE(after, nullptr);
      // If the first environment had index 20, the next gets 21 after the first two cases and 22
      // after the last two.
      EXPECT_EQ(GetEnvironmentIndex(after), beforeIndex + 1 + c.indexesTaken);
      DestroyOrFail(after);
     }
  }

TEST(EnvironmentTable, ContextsAreKeptAndSwapped)
  {
   void *theEnv = CreateEnvironment();
   // Only the addresses matter: three different ones show that the contexts are not mixed up.
   int host = 0, router = 0, function = 0;

   EXPECT_EQ(GetEnvironmentContext(theEnv), nullptr);
   EXPECT_EQ(SetEnvironmentContext(theEnv, &host), nullptr);
   // Setting a context answers the one it replaces, so the host's pointer comes back here.
   EXPECT_EQ(SetEnvironmentContext(theEnv, &router), &host);
   EXPECT_EQ(GetEnvironmentContext(theEnv), &router);

   SetEnvironmentRouterContext(theEnv, &router);
   EXPECT_EQ(GetEnvironmentRouterContext(theEnv), &router);
   EXPECT_EQ(SetEnvironmentRouterContext(theEnv, nullptr), &router);

   EXPECT_EQ(SetEnvironmentFunctionContext(theEnv, &function), nullptr);
   EXPECT_EQ(GetEnvironmentFunctionContext(theEnv), &function);
   EXPECT_EQ(SetEnvironmentFunctionContext(theEnv, nullptr), &function);
   DestroyOrFail(theEnv);
  }

TEST(EnvironmentData, SlotsAreZeroedAndCleanedUpOnDestruction)
  {
   const unsigned int position = 72;
   const unsigned long size = 40;
   void *theEnv = CreateEnvironment();
   ASSERT_TRUE(AllocateEnvironmentData(theEnv, position, size, SlotCleanup));

   const unsigned char *record = (const unsigned char *) GetEnvironmentData(theEnv, position);
   ASSERT_NE(record, nullptr);
   // The slot must start out zeroed, so every byte of the record is checked.
   for (unsigned long i = 0; i < size; i++) EXPECT_EQ(record[i], 0) << i;

   SlotCleanupEnvironment = nullptr;
   DestroyOrFail(theEnv);
   // The cleanup function is handed the environment that is being destroyed.
   EXPECT_EQ(SlotCleanupEnvironment, theEnv);
  }

TEST_F(EnvironmentTest, AllocateEnvironmentDataRejectsBadRequests)
  {
   struct slotCase
     {
      unsigned int position;
      unsigned long size;
      const char *message;
     };
   const slotCase cases[] =
     {
      { 70, 0, "\n[ENVRNMNT1] Environment data position 70 allocated with size of 0 or less.\n" },
      { 100, 8, "\n[ENVRNMNT2] Environment data position 100 exceeds the maximum allowed.\n" },
      { MEMORY_DATA, 8, "\n[ENVRNMNT3] Environment data position 59 already allocated.\n" },
     };
   // Kept to show that the rejected request for an occupied position neither replaces nor moves
   // the existing record.
   void *memoryRecord = GetEnvironmentData(theEnv, MEMORY_DATA);

   for (const slotCase &c : cases)
     {
      SCOPED_TRACE(c.position);
      testing::internal::CaptureStdout();
      intBool result = AllocateEnvironmentData(theEnv, c.position, c.size, nullptr);
      EXPECT_EQ(testing::internal::GetCapturedStdout(), c.message);
      EXPECT_FALSE(result);
     }
   EXPECT_EQ(GetEnvironmentData(theEnv, MEMORY_DATA), memoryRecord);
   EXPECT_EQ(GetEnvironmentData(theEnv, 70), nullptr);
  }

TEST_F(EnvironmentTest, AllocateEnvironmentDataReportsExhaustedMemory)
  {
   testing::internal::CaptureStdout();
   intBool result;
     {
      // The first allocation inside this scope fails, which is the one for the slot's data; the
      // position must then stay empty.
      FailAllocations failure(1, 1);
      result = AllocateEnvironmentData(theEnv, 71, 16, nullptr);
     }
   EXPECT_EQ(testing::internal::GetCapturedStdout(),
             "\n[ENVRNMNT4] Environment data position 71 could not be allocated.\n");
   EXPECT_FALSE(result);
   EXPECT_EQ(GetEnvironmentData(theEnv, 71), nullptr);
  }

TEST(EnvironmentCleanup, FunctionsRunByDescendingPriorityNewestFirst)
  {
   void *theEnv = CreateEnvironment();
   ASSERT_TRUE(AddEnvironmentCleanupFunction(theEnv, "first", CleanupFirst, 0));
   ASSERT_TRUE(AddEnvironmentCleanupFunction(theEnv, "second", CleanupSecond, 10));
   ASSERT_TRUE(AddEnvironmentCleanupFunction(theEnv, "third", CleanupThird, 0));

   CleanupLog().clear();
   DestroyOrFail(theEnv);
   // Priority 10 puts second ahead of the others. Of the two with priority 0, third was added
   // later and runs before first.
   EXPECT_EQ(CleanupLog(), (std::vector<std::string> { "second", "third", "first" }));
  }

TEST(EnvironmentCleanup, AddingFailsWithoutMemory)
  {
   void *theEnv = CreateEnvironment();
     {
      FailAllocations failure(1, 1);
      EXPECT_FALSE(AddEnvironmentCleanupFunction(theEnv, "first", CleanupFirst, 0));
     }
   CleanupLog().clear();
   DestroyOrFail(theEnv);
   // A function whose registration failed must not be called at destruction.
   EXPECT_TRUE(CleanupLog().empty());
  }

/* The leftover block was carved from one of the environment's chunks,
   which go back to the system with it. */
TEST(EnvironmentDestruction, LeftoverMemoryIsReported)
  {
   void *theEnv = CreateEnvironment();
   // The pointer is dropped, so these 24 bytes are still counted as in use when the environment
   // goes.
   genalloc(theEnv, 24);

   intBool result;
   std::string report = DestroyQuietly(theEnv, &result);
   EXPECT_FALSE(result);
   EXPECT_EQ(report, "\n[ENVRNMNT8] Environment data not fully deallocated.\n");
   // FALSE does not mean here that the environment survived: unlike a refusal, the destruction has
   // been carried out and no environment is current.
   EXPECT_EQ(GetCurrentEnvironment(), nullptr);
  }

TEST_F(EnvironmentTest, DestructionIsRefusedWhileEvaluating)
  {
   // The argument restriction "00" means that the function takes no arguments.
   ASSERT_TRUE(EnvDefineFunction2(theEnv, "destroy-self", 'b', PTIEF DestroySelfFunction,
                                  "DestroySelfFunction", "00"));
   // The call comes from inside an evaluation, so the environment may not be destroyed under it.
   // The second call shows that it still works after the refusal.
   EXPECT_EQ(Run("(destroy-self)"), "FALSE\n");
   EXPECT_EQ(GetCurrentEnvironment(), theEnv);
   EXPECT_EQ(Run("(destroy-self)"), "FALSE\n");
  }
