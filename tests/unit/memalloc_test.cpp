#include <malloc.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "fixture.h"
#include "seams.h"

namespace
  {
   const char *const ReleaseMessages = "\n*** DEALLOCATING MEMORY ***\n*** MEMORY  DEALLOCATED ***\n";

   std::vector<size_t> &OutOfMemoryRequests()
     {
      static std::vector<size_t> requests;
      return requests;
     }

   int GiveUp(void *, size_t size)
     {
      OutOfMemoryRequests().push_back(size);
      return TRUE;
     }

   int TryAgain(void *, size_t size)
     {
      OutOfMemoryRequests().push_back(size);
      return FALSE;
     }

   /* The system blocks asked for while a ChunkWatch is in force, newest
      last, each with its size. */
   std::vector<std::pair<std::uintptr_t, size_t>> &SystemBlocksGiven()
     {
      static std::vector<std::pair<std::uintptr_t, size_t>> given;
      return given;
     }

   void *NoteSystemBlock(size_t size)
     {
      void *block = std::malloc(size);
      SystemBlocksGiven().push_back({ (std::uintptr_t) block, size });
      return block;
     }

   class ChunkWatch
     {
      public:
         ChunkWatch() : previous(SetSystemAllocator(NoteSystemBlock)) { SystemBlocksGiven().clear(); }
         ~ChunkWatch() { SetSystemAllocator(previous); }
         ChunkWatch(const ChunkWatch &) = delete;
         ChunkWatch &operator=(const ChunkWatch &) = delete;

      private:
         SystemAllocatorFunction previous;
     };

   /* Empties the pools so that every test starts from known free lists. */
   class MemoryTest : public EnvironmentTest
     {
      protected:
         void SetUp() override
           {
            EnvironmentTest::SetUp();
            EnvReleaseMem(theEnv, -1, FALSE);
            OutOfMemoryRequests().clear();
           }
     };
  }

TEST_F(MemoryTest, SmallBlocksArePooledAndLargeOnesGoBack)
  {
   long used = EnvMemUsed(theEnv);
   long calls = EnvMemRequests(theEnv);

   void *pooled = gm2(theEnv, 499);
   EXPECT_EQ(EnvMemUsed(theEnv), used + 499);
   EXPECT_EQ(EnvMemRequests(theEnv), calls + 1);
   rm(theEnv, pooled, 499);
   EXPECT_EQ(EnvMemUsed(theEnv), used + 499);
   EXPECT_EQ(PoolSize(theEnv), 499UL);

   void *system = gm2(theEnv, 500);
   EXPECT_EQ(EnvMemUsed(theEnv), used + 499 + 500);
   rm(theEnv, system, 500);
   EXPECT_EQ(EnvMemUsed(theEnv), used + 499);
   EXPECT_EQ(EnvMemRequests(theEnv), calls + 1);
   EXPECT_EQ(PoolSize(theEnv), 499UL);
   EXPECT_EQ(ActualPoolSize(theEnv), 499UL);

   char *again = get_mem(theEnv, 499);
   EXPECT_EQ(again, pooled);
   EXPECT_EQ(EnvMemRequests(theEnv), calls + 1);
   EXPECT_EQ(PoolSize(theEnv), 0UL);
   rtn_mem(theEnv, 499, again);
  }

TEST_F(MemoryTest, RequestsBelowTheLinkWordShareItsList)
  {
   const size_t linkWord = sizeof(struct memoryPtr);
   for (size_t size : { (size_t) 1, (size_t) 2, (size_t) 3, linkWord - 1 })
     {
      SCOPED_TRACE(size);
      EnvReleaseMem(theEnv, -1, FALSE);
      long used = EnvMemUsed(theEnv);
      void *block = gm2(theEnv, size);
      EXPECT_EQ(EnvMemUsed(theEnv), used + (long) linkWord);
      rm(theEnv, block, size);
      EXPECT_EQ(PoolSize(theEnv), linkWord);
      EXPECT_EQ(gm2(theEnv, linkWord), block);
      rm(theEnv, block, linkWord);
     }
  }

TEST_F(MemoryTest, InLineOperationsAndFunctionsShareTheLists)
  {
   struct record { char bytes[40]; };
   struct record *taken = get_struct(theEnv, record);
   rtn_struct(theEnv, record, taken);
   void *viaFunction = gm2(theEnv, sizeof(struct record));
   EXPECT_EQ(viaFunction, taken);
   rm(theEnv, viaFunction, sizeof(struct record));
   EXPECT_EQ(get_var_struct(theEnv, record, 0), taken);
   rtn_var_struct(theEnv, record, 0, taken);
   EXPECT_EQ(PoolSize(theEnv), sizeof(struct record));
  }

TEST_F(MemoryTest, Gm1ClearsWhatItHandsOut)
  {
   char *block = (char *) gm2(theEnv, 48);
   std::memset(block, 0x5A, 48);
   rm(theEnv, block, 48);
   char *cleared = (char *) gm1(theEnv, 48);
   ASSERT_EQ(cleared, block);
   for (int i = 0; i < 48; i++) EXPECT_EQ(cleared[i], 0) << i;
   rm(theEnv, cleared, 48);
  }

TEST_F(MemoryTest, ReleaseMemStopsAfterTheSizeClassThatPassesTheMaximum)
  {
   void *blocks[] = { gm2(theEnv, 400), gm2(theEnv, 300), gm2(theEnv, 100), gm2(theEnv, 100) };
   const size_t sizes[] = { 400, 300, 100, 100 };
   for (int i = 0; i < 4; i++) rm(theEnv, blocks[i], sizes[i]);
   long used = EnvMemUsed(theEnv);
   long calls = EnvMemRequests(theEnv);

   EXPECT_EQ(EnvReleaseMem(theEnv, 100, FALSE), 400);
   EXPECT_EQ(PoolSize(theEnv), 500UL);
   EXPECT_EQ(EnvMemUsed(theEnv), used - 400);
   EXPECT_EQ(EnvMemRequests(theEnv), calls - 1);

   EXPECT_EQ(EnvReleaseMem(theEnv, 0, FALSE), 500);
   EXPECT_EQ(PoolSize(theEnv), 0UL);
   EXPECT_EQ(EnvMemUsed(theEnv), used - 900);
   EXPECT_EQ(EnvMemRequests(theEnv), calls - 4);
   EXPECT_EQ(capture->Take(), "");
  }

TEST_F(MemoryTest, ReleaseMemOfEmptyListsPrintsBothMessages)
  {
   EXPECT_EQ(EnvReleaseMem(theEnv, -1, TRUE), 0);
   EXPECT_EQ(capture->Take(), ReleaseMessages);
  }

TEST_F(MemoryTest, GenreallocKeepsAndClears)
  {
   char *small = (char *) gm2(theEnv, 10);
   std::memcpy(small, "0123456789", 10);
   char *grown = (char *) genrealloc(theEnv, small, 10, 20);
   ASSERT_NE(grown, nullptr);
   EXPECT_EQ(std::memcmp(grown, "0123456789", 10), 0);
   for (int i = 10; i < 20; i++) EXPECT_EQ(grown[i], 0) << i;
   EXPECT_EQ(PoolSize(theEnv), 10UL);

   EXPECT_EQ(genrealloc(theEnv, grown, 20, 0), nullptr);
   EXPECT_EQ(PoolSize(theEnv), 30UL);

   char *fresh = (char *) genrealloc(theEnv, nullptr, 0, 20);
   EXPECT_EQ(fresh, grown);
   rm(theEnv, fresh, 20);
  }

TEST_F(MemoryTest, OutOfMemoryFunctionThatTriesAgainIsCalledForEachFailure)
  {
   rm(theEnv, gm2(theEnv, 100), 100);
   long used = EnvMemUsed(theEnv) - 100;
   EnvSetOutOfMemoryFunction(theEnv, TryAgain);

   void *block;
     {
      /* The first try, the one after a partial release and the one after a
         full release, then two retries ordered by the function. */
      FailAllocations failure(1, 5, 1000);
      block = genalloc(theEnv, 1000);
      EXPECT_EQ(FailAllocations::Failures(), 5);
     }
   ASSERT_NE(block, nullptr);
   EXPECT_EQ(OutOfMemoryRequests(), (std::vector<size_t> { 1000, 1000, 1000 }));
   EXPECT_EQ(PoolSize(theEnv), 0UL);
   EXPECT_EQ(EnvMemUsed(theEnv), used + 1000);
   EXPECT_EQ(capture->Take(), ReleaseMessages);
   genfree(theEnv, block, 1000);
   EXPECT_EQ(EnvMemUsed(theEnv), used);
  }

/* Only the variant for callers that can do without the block yields none
   when the function gives up; nothing is counted then. */
TEST_F(MemoryTest, TryGenlongallocYieldsNoneWhenTheFunctionGivesUp)
  {
   long used = EnvMemUsed(theEnv);
   long calls = EnvMemRequests(theEnv);
   EXPECT_EQ(EnvSetOutOfMemoryFunction(theEnv, GiveUp), DefaultOutOfMemoryFunction);
     {
      FailAllocations failure(1, -1, 1000);
      EXPECT_EQ(TryGenlongalloc(theEnv, 1000), nullptr);
     }
   EXPECT_EQ(OutOfMemoryRequests(), (std::vector<size_t> { 1000 }));
   EXPECT_EQ(EnvMemUsed(theEnv), used);
   EXPECT_EQ(EnvMemRequests(theEnv), calls);

   void *block = TryGenlongalloc(theEnv, 1000);
   ASSERT_NE(block, nullptr);
   EXPECT_EQ(EnvMemUsed(theEnv), used + 1000);
   genlongfree(theEnv, block, 1000);
   EXPECT_EQ(EnvSetOutOfMemoryFunction(theEnv, DefaultOutOfMemoryFunction), GiveUp);
   EXPECT_EQ(capture->Take(), ReleaseMessages);
  }

/* Small blocks are carved from larger chunks; each still starts where
   malloc would let an object of its size start. */
TEST_F(MemoryTest, SmallBlocksAreAlignedForWhatFitsInThem)
  {
   std::vector<void *> blocks;
   for (size_t size = 1; size < MEM_TABLE_SIZE; size++) blocks.push_back(gm2(theEnv, size));
   for (size_t size = 1; size < MEM_TABLE_SIZE; size++)
     {
      std::uintptr_t address = (std::uintptr_t) blocks[size - 1];
      EXPECT_EQ(address % (((size % 16) == 0) ? 16 : 8), 0u) << size;
      rm(theEnv, blocks[size - 1], size);
     }
  }

/* A carved block spans no more cache lines than its size needs, and the
   bytes skipped to start one at a line serve smaller requests: blocks of
   a mix of sizes are all distinct and disjoint. */
TEST_F(MemoryTest, CarvedBlocksSpanTheFewestLinesAndShareNoByte)
  {
   const size_t sizes[] = { 24, 120, 8, 152, 40, 128, 16, 48 };
   std::vector<std::pair<std::uintptr_t, size_t>> blocks;
   for (int round = 0; round < 200; round++)
     {
      for (size_t size : sizes) blocks.push_back({ (std::uintptr_t) gm2(theEnv, size), size });
     }
   for (const auto &[address, size] : blocks)
     {
      if ((size == 120) || (size == 128) || (size == 152))
        { EXPECT_EQ((address % 64 + size + 63) / 64, (size + 63) / 64) << size; }
     }

   std::vector<std::pair<std::uintptr_t, size_t>> sorted = blocks;
   std::sort(sorted.begin(), sorted.end());
   for (size_t i = 1; i < sorted.size(); i++)
     { EXPECT_LE(sorted[i - 1].first + sorted[i - 1].second, sorted[i].first); }
   for (const auto &[address, size] : blocks) rm(theEnv, (void *) address, size);
  }

/* A chunk of a huge page (2 MiB) or more is carved from a huge page
   boundary on, so that all the pages its blocks lie in can be huge ones:
   the first block taken after such a chunk was asked for starts at one,
   inside the system block. */
TEST_F(MemoryTest, BlocksOfChunksOfAHugePageOrMoreStartAtAHugePage)
  {
   const std::uintptr_t hugePage = 2 * 1024 * 1024;
   std::vector<void *> blocks;
   int chunksSeen = 0;
     {
      ChunkWatch watch;
      while (chunksSeen < 2)
        {
         size_t requests = SystemBlocksGiven().size();
         blocks.push_back(gm2(theEnv, 64));
         ASSERT_LT(blocks.size(), 1000000u);
         if (SystemBlocksGiven().size() == requests) continue;
         ASSERT_EQ(SystemBlocksGiven().size(), requests + 1);
         const auto &[start, size] = SystemBlocksGiven().back();
         std::uintptr_t first = (std::uintptr_t) blocks.back();
         EXPECT_TRUE((first >= start) && (first + 64 <= start + size));
         if (size < hugePage) continue;
         EXPECT_EQ(first % hugePage, 0u);
         chunksSeen++;
        }
     }
   for (void *block : blocks) rm(theEnv, block, 64);
  }

#if defined(__SANITIZE_ADDRESS__)
/* The sanitizer's allocator statistics (its interface header is not
   installed with every compiler). */
extern "C" size_t __sanitizer_get_current_allocated_bytes(void);
#endif

/* Bytes the C library's allocator has handed out and not got back. */
static size_t SystemBytesInUse()
  {
#if defined(__SANITIZE_ADDRESS__)
   return __sanitizer_get_current_allocated_bytes();
#else
   struct mallinfo2 info = mallinfo2();
   return info.uordblks + info.hblkhd;
#endif
  }

/* A chunk none of whose blocks is in use or pooled any longer goes back to
   the system when the pools are released; the blocks of the chunks kept
   serve later requests, each once. */
TEST_F(MemoryTest, ReleasedChunksGoBackToTheSystem)
  {
   long used = EnvMemUsed(theEnv);
   std::vector<void *> blocks;
     {
      /* Up to the second chunk asked for, the first of them all taken by
         these blocks. */
      FailAllocations watch(1, 0);
      while (FailAllocations::Requests() < 2)
        {
         blocks.push_back(gm2(theEnv, 200));
         ASSERT_LT(blocks.size(), 1000000u);
        }
     }
   for (void *block : blocks) rm(theEnv, block, 200);
   size_t before = SystemBytesInUse();
   EXPECT_EQ(EnvReleaseMem(theEnv, -1, FALSE), 200 * (long) blocks.size());
   EXPECT_LE(SystemBytesInUse() + 256 * 1024, before);
   EXPECT_EQ(EnvMemUsed(theEnv), used);

   std::set<void *> distinct;
   for (void *&block : blocks)
     {
      block = gm2(theEnv, 200);
      std::memset(block, 0x5A, 200);
      distinct.insert(block);
     }
   EXPECT_EQ(distinct.size(), blocks.size());
   EXPECT_EQ(EnvMemUsed(theEnv), used + 200 * (long) blocks.size());
   for (void *block : blocks) rm(theEnv, block, 200);
  }

/* When the last chunk is used up and the system has no other, the pooled
   blocks released by the retry serve the request. */
TEST_F(MemoryTest, ReleasedPoolsServeSmallBlocksWhenNoChunkIsLeft)
  {
   EnvSetOutOfMemoryFunction(theEnv, GiveUp);
   void *pooled = gm2(theEnv, 200);
   long used = EnvMemUsed(theEnv);
   std::vector<void *> taken;
     {
      FailAllocations failure(1, -1);
      void *block;
      while ((block = TryGenlongalloc(theEnv, 200)) != nullptr)
        {
         taken.push_back(block);
         ASSERT_LT(taken.size(), 1000000u);
        }
      EXPECT_EQ(OutOfMemoryRequests(), (std::vector<size_t> { 200 }));
      EXPECT_EQ(EnvMemUsed(theEnv), used + 200 * (long) taken.size());

      rm(theEnv, pooled, 200);
      EXPECT_EQ(TryGenlongalloc(theEnv, 200), pooled);
      EXPECT_EQ(OutOfMemoryRequests().size(), 1u);
      EXPECT_EQ(PoolSize(theEnv), 0UL);
      EXPECT_EQ(EnvMemUsed(theEnv), used + 200 * (long) taken.size());
     }
   EXPECT_EQ(capture->Take(), ReleaseMessages);
   for (void *block : taken) genlongfree(theEnv, block, 200);
   genlongfree(theEnv, pooled, 200);
   EXPECT_EQ(EnvMemUsed(theEnv), used - 200);
  }

namespace
  {
   int QueryError(void *, const char *logicalName)
     { return std::strcmp(logicalName, WERROR) == 0; }

   int PrintToStandardError(void *, const char *, const char *str)
     {
      std::fputs(str, stderr);
      return TRUE;
     }

   /* A router that aborts every exit, as a host may. */
   int QueryNothing(void *, const char *) { return FALSE; }
   int AbortEveryExit(void *theEnv, int)
     {
      AbortExit(theEnv);
      return TRUE;
     }

   /* Fails every system allocation of 1000 bytes from now on and makes the
      allocation `request` names; error text goes to standard error, where
      the death test reads it. */
   void RunOutOfMemory(void *theEnv, const std::string &request)
     {
      EnvAddRouter(theEnv, "to-stderr", 200, QueryError, PrintToStandardError, nullptr, nullptr,
                   nullptr);
      void *old = gm2(theEnv, 16);
      FailAllocations failure(1, -1, 1000);
      void *block = nullptr;
      if (request == "genalloc") block = genalloc(theEnv, 1000);
      else if (request == "genlongalloc") block = genlongalloc(theEnv, 1000);
      else if (request == "gm1") block = gm1(theEnv, 1000);
      else if (request == "gm2") block = gm2(theEnv, 1000);
      else if (request == "gm3") block = gm3(theEnv, 1000);
      else if (request == "genrealloc") block = genrealloc(theEnv, old, 16, 1000);
      else if (request == "get_mem") block = get_mem(theEnv, 1000);
      std::fprintf(stderr, "went on with %p\n", block);
      std::exit(2);
     }
  }

/* Whatever the out-of-memory function and whatever the exit does, an
   allocation that cannot be served ends the process with MEMORY 1 and code
   1; it never hands none to a caller that cannot go on without the block. */
TEST_F(MemoryTest, AllocationThatCannotBeServedEndsTheProcess)
  {
   GTEST_FLAG_SET(death_test_style, "threadsafe");
   const char *requests[] = { "genalloc", "genlongalloc", "gm1", "gm2", "gm3", "genrealloc", "get_mem" };
   for (const char *request : requests)
     {
      EXPECT_EXIT(RunOutOfMemory(theEnv, request), ::testing::ExitedWithCode(1),
                  "^\n\\[MEMORY1\\] Out of memory\\.\n$") << request;
      EXPECT_EXIT(
        {
         EnvSetOutOfMemoryFunction(theEnv, GiveUp);
         RunOutOfMemory(theEnv, request);
        },
        ::testing::ExitedWithCode(1), "^\n\\[MEMORY1\\] Out of memory\\.\n$") << request;
     }

   /* An exit that returns, or one a router aborts, still ends it. */
   EXPECT_EXIT(
     {
      ExitRecorder exits;
      RunOutOfMemory(theEnv, "genalloc");
     },
     ::testing::ExitedWithCode(1), "^\n\\[MEMORY1\\] Out of memory\\.\n$");
   EXPECT_EXIT(
     {
      EnvAddRouter(theEnv, "no-exit", 10, QueryNothing, nullptr, nullptr, nullptr, AbortEveryExit);
      EnvSetOutOfMemoryFunction(theEnv, GiveUp);
      RunOutOfMemory(theEnv, "gm2");
     },
     ::testing::ExitedWithCode(1), "^\n\\[MEMORY1\\] Out of memory\\.\n$");
  }

TEST_F(MemoryTest, ReturningWithSizeZeroIsASystemError)
  {
   ExitRecorder exits;
   void *block = gm2(theEnv, 16);
   EXPECT_FALSE(rm(theEnv, block, 0));
   EXPECT_EQ(ExitRecorder::Codes(), std::vector<int> { 1 });
   EXPECT_EQ(capture->Take(), SystemErrorBanner("MEMORY1"));
   EXPECT_EQ(PoolSize(theEnv), 0UL);
   rm(theEnv, block, 16);
  }

TEST_F(MemoryTest, SettingsAndCounters)
  {
   EXPECT_FALSE(EnvGetConserveMemory(theEnv));
   EXPECT_FALSE(EnvSetConserveMemory(theEnv, TRUE));
   EXPECT_TRUE(EnvGetConserveMemory(theEnv));
   EXPECT_TRUE(EnvSetConserveMemory(theEnv, FALSE));

   long used = EnvMemUsed(theEnv);
   EXPECT_EQ(UpdateMemoryUsed(theEnv, 12), used + 12);
   EXPECT_EQ(UpdateMemoryUsed(theEnv, -12), used);
   long calls = EnvMemRequests(theEnv);
   EXPECT_EQ(UpdateMemoryRequests(theEnv, 2), calls + 2);
   EXPECT_EQ(UpdateMemoryRequests(theEnv, -2), calls);
  }

#ifdef VORTE_POOLS_POISONED
TEST_F(MemoryTest, UseOfAReturnedRecordIsCaught)
  {
   GTEST_FLAG_SET(death_test_style, "threadsafe");
   EXPECT_DEATH(
     {
      volatile char *block = (volatile char *) gm2(theEnv, 32);
      rm(theEnv, (void *) block, 32);
      block[4] = 'x';
     },
     "use-after-poison");
  }
#endif

#ifdef VORTE_CHECKING
/* The checking build holds every block to the size it was taken with: a
   block returned with another size, or returned twice, or one the memory
   manager never gave out, stops the program at once. */
TEST_F(MemoryTest, ReturnsWithTheWrongSizeAreCaught)
  {
   GTEST_FLAG_SET(death_test_style, "threadsafe");
   EXPECT_DEATH(rm(theEnv, gm2(theEnv, 32), 40), "invariant failed");
   EXPECT_DEATH(genfree(theEnv, genalloc(theEnv, 600), 601), "invariant failed");
   EXPECT_DEATH(
     {
      void *block = gm2(theEnv, 32);
      rm(theEnv, block, 32);
      rm(theEnv, block, 32);
     },
     "invariant failed");
   static char foreign[32];
   EXPECT_DEATH(rm(theEnv, foreign, 32), "invariant failed");

   /* A request below the link word is the link word's block. */
   void *small = gm2(theEnv, 2);
   rm(theEnv, small, 3);
  }
#endif
