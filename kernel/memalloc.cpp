#include "memalloc.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#ifdef __linux__
#include <sys/mman.h>
#endif

#ifdef VORTE_POOLS_POISONED
#include <sanitizer/asan_interface.h>
#endif

#ifdef VORTE_CHECKING
#include <unordered_map>
#endif

#include "prntutil.h"
#include "router.h"
#include "sysdep.h"
#include "utility.h"

namespace
  {
   SystemAllocatorFunction TheSystemAllocator = nullptr;

#ifdef VORTE_CHECKING
   /* In the checking build every block handed out is noted with the size
      it was taken with (raised to the link word as the pools raise it), so
      that its return is checked against that size. */
   std::unordered_map<const void *, size_t> &BlocksHandedOut()
     {
      static std::unordered_map<const void *, size_t> blocks;
      return blocks;
     }

   void NoteBlockTaken(const void *block, size_t size)
     {
      bool fresh = BlocksHandedOut().emplace(block, PoolBlockSize(size)).second;
      VORTE_ASSERT(fresh);
     }

   void NoteBlockReturned(const void *block, size_t size)
     {
      auto entry = BlocksHandedOut().find(block);
      VORTE_ASSERT(entry != BlocksHandedOut().end());
      VORTE_ASSERT(entry->second == PoolBlockSize(size));
      BlocksHandedOut().erase(entry);
     }
#else
   inline void NoteBlockTaken(const void *, size_t) {}
   inline void NoteBlockReturned(const void *, size_t) {}
#endif

   /* A block waiting in a free list is poisoned in the checking build, so
      that any use of a returned record is reported; it is made addressable
      again for the moment its link word is read or written. */
   inline void PoisonBlock([[maybe_unused]] void *block, [[maybe_unused]] size_t size)
     {
#ifdef VORTE_POOLS_POISONED
      ASAN_POISON_MEMORY_REGION(block, size);
#endif
     }

   inline void UnpoisonBlock([[maybe_unused]] void *block, [[maybe_unused]] size_t size)
     {
#ifdef VORTE_POOLS_POISONED
      ASAN_UNPOISON_MEMORY_REGION(block, size);
#endif
     }

   inline struct memoryPtr *NextPooledBlock(struct memoryPtr *block, size_t size)
     {
      UnpoisonBlock(block, size);
      struct memoryPtr *next = block->next;
      PoisonBlock(block, size);
      return next;
     }

   struct memoryPtr *PopPooledBlock(struct memoryData *theMemory, size_t size)
     {
      struct memoryPtr *block = theMemory->MemoryTable[size];
      if (block == nullptr) return nullptr;
      UnpoisonBlock(block, size);
      theMemory->MemoryTable[size] = block->next;
      return block;
     }

   void PushPooledBlock(struct memoryData *theMemory, void *block, size_t size)
     {
      struct memoryPtr *link = (struct memoryPtr *) block;
      link->next = theMemory->MemoryTable[size];
      theMemory->MemoryTable[size] = link;
      PoisonBlock(block, size);
     }

   void ReportZeroSizeReturn(void *theEnv)
     {
      SystemError(theEnv, "MEMORY", 1);
      EnvExitRouter(theEnv, 1);
     }

   /* Early in the set-up of an environment no router can carry a message
      yet. */
   intBool RoutersExist(void *theEnv)
     {
      return (GetEnvironmentData(theEnv, ROUTER_DATA) != nullptr) ? TRUE : FALSE;
     }

   const size_t FirstChunkBytes = (size_t) 256 * 1024;
   const size_t LargestChunkBytes = (size_t) 32 * 1024 * 1024;
   const size_t HugePageBytes = (size_t) 2 * 1024 * 1024;
   /* With AddressSanitizer a poisoned gap follows every carved block, so
      that a write past a record's end is caught as it is between blocks
      of malloc. */
#ifdef VORTE_POOLS_POISONED
   const size_t CarveGuardBytes = 16;
#else
   const size_t CarveGuardBytes = 0;
#endif

   /* A carved block holds at least the link word that it keeps while it
      waits to be handed out again. */
   inline size_t CarvedSize(size_t size)
     { return (PoolBlockSize(size) + MEMORY_CARVE_GRAIN - 1) & ~(size_t) (MEMORY_CARVE_GRAIN - 1); }

   /* The list of the spare blocks of a size's class. */
   inline struct memoryPtr **SpareList(struct memoryData *theMemory, size_t size)
     {
      size_t carvedClass = CarvedSize(size) / MEMORY_CARVE_GRAIN;
      VORTE_ASSERT(carvedClass < MEMORY_CARVED_CLASSES);
      return &theMemory->SpareBlocks[carvedClass];
     }

   inline intBool IsCarved(struct memoryData *theMemory, size_t size)
     { return theMemory->CarvesBlocks && (size < MEM_TABLE_SIZE); }

   /* A chunk is faulted in pages of 2 MiB where the kernel offers them for
      the asking: one fault instead of 512. */
   void AdviseHugePages([[maybe_unused]] char *start, [[maybe_unused]] size_t size)
     {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
      std::uintptr_t first = ((std::uintptr_t) start + HugePageBytes - 1) & ~(HugePageBytes - 1);
      std::uintptr_t last = ((std::uintptr_t) start + size) & ~(HugePageBytes - 1);
      if (last > first) madvise((void *) first, last - first, MADV_HUGEPAGE);
#endif
     }

   /* A chunk of a huge page or more is obtained a huge page larger and
      carved from the first huge page boundary after its head on. The
      system's block seldom starts at a boundary, and the pages of a chunk
      before its first boundary and after its last would be small ones:
      most of a chunk of 2 or 4 MiB. The free lists scatter the blocks that
      a join makes over all the chunks, and every small page among them
      costs a page walk when its translation has left the TLB. Carved from
      a boundary on, the chunk's own size fills whole huge pages; what the
      block holds beyond them, less than a huge page, is carved last, in
      small pages. The bytes skipped before the boundary are never touched
      and take no memory. */
   inline size_t ChunkRequestBytes(size_t carvable)
     { return (carvable >= HugePageBytes) ? carvable + HugePageBytes : carvable; }

   inline char *FirstCarvedByte(char *start, size_t carvable)
     {
      std::uintptr_t first = (std::uintptr_t) start + sizeof(struct memoryChunk);
      if (carvable >= HugePageBytes) first = (first + HugePageBytes - 1) & ~(std::uintptr_t) (HugePageBytes - 1);
      return (char *) first;
     }

   /* Starts carving from a new chunk; FALSE when the system has none. The
      rest of the previous chunk, smaller than the block that did not fit,
      stays unused. Chunks double from FirstChunkBytes up to
      LargestChunkBytes of carvable bytes. */
   intBool AddChunk(struct memoryData *theMemory)
     {
      size_t carvable = (theMemory->NextChunkSize != 0) ? theMemory->NextChunkSize : FirstChunkBytes;
      size_t size = ChunkRequestBytes(carvable);
      char *start = (char *) SystemAllocate(size);
      if (start == nullptr) return FALSE;

      struct memoryChunk *chunk = (struct memoryChunk *) start;
      chunk->next = theMemory->Chunks;
      chunk->size = size;
      chunk->carved = 0;
      theMemory->Chunks = chunk;
      theMemory->ChunkFree = FirstCarvedByte(start, carvable);
      theMemory->ChunkEnd = start + size;
      theMemory->NextChunkSize = (carvable < LargestChunkBytes) ? 2 * carvable : carvable;
      AdviseHugePages(theMemory->ChunkFree, (size_t) (theMemory->ChunkEnd - theMemory->ChunkFree));
      PoisonBlock(theMemory->ChunkFree, (size_t) (theMemory->ChunkEnd - theMemory->ChunkFree));
      return TRUE;
     }

   const std::uintptr_t CacheLineBytes = 64;

   /* A block that spans more cache lines than its size needs costs a miss
      more each time it is read or written cold: such a block starts at the
      next line instead. */
   inline std::uintptr_t LinePlacement(std::uintptr_t at, size_t carved)
     {
      std::uintptr_t offset = at % CacheLineBytes;
      size_t linesNeeded = (carved + CacheLineBytes - 1) / CacheLineBytes;
      size_t linesSpanned = (offset + carved + CacheLineBytes - 1) / CacheLineBytes;
      return (linesSpanned > linesNeeded) ? at - offset + CacheLineBytes : at;
     }

   void ReturnCarvedBlock(struct memoryData *theMemory, void *block, size_t size)
     {
      struct memoryPtr **spare = SpareList(theMemory, size);
      struct memoryPtr *link = (struct memoryPtr *) block;
      UnpoisonBlock(link, sizeof(struct memoryPtr));
      link->next = *spare;
      *spare = link;
      PoisonBlock(block, CarvedSize(size));
     }

   /* The bytes skipped to start a block at a line wait as spare blocks for
      the smaller requests that fit them: one of a grain first when the gap
      does not start on 16 bytes, so that the rest keeps the alignment its
      class promises. */
   void KeepSkippedBytes(struct memoryData *theMemory, std::uintptr_t from, std::uintptr_t to)
     {
      VORTE_ASSERT(((to - from) % MEMORY_CARVE_GRAIN) == 0);
      while (to - from >= sizeof(struct memoryPtr))
        {
         size_t piece = ((from % 16) != 0) ? MEMORY_CARVE_GRAIN : (size_t) (to - from);
         theMemory->Chunks->carved += piece;
         ReturnCarvedBlock(theMemory, (void *) from, piece);
         from += piece;
        }
     }

   /* The next piece of the newest chunk, or none when it cannot hold the
      block; a chunk that was never obtained has no room. */
   inline void *CarveFromChunk(struct memoryData *theMemory, size_t size)
     {
      size_t carved = CarvedSize(size);
      std::uintptr_t alignment = ((carved % 16) == 0) ? 16 : MEMORY_CARVE_GRAIN;
      std::uintptr_t start = ((std::uintptr_t) theMemory->ChunkFree + alignment - 1) & ~(alignment - 1);
      std::uintptr_t at = LinePlacement(start, carved);
      if (at + carved + CarveGuardBytes > (std::uintptr_t) theMemory->ChunkEnd) return nullptr;
      if (at != start) KeepSkippedBytes(theMemory, (std::uintptr_t) theMemory->ChunkFree, at);
      theMemory->ChunkFree = (char *) (at + carved + CarveGuardBytes);
      theMemory->Chunks->carved += carved;
      VORTE_ASSERT(theMemory->Chunks->carved <= theMemory->Chunks->size);
      UnpoisonBlock((void *) at, size);
      return (void *) at;
     }

   /* A new chunk always holds a small block. */
   [[gnu::noinline]] void *CarveFromNewChunk(struct memoryData *theMemory, size_t size)
     {
      if (! AddChunk(theMemory)) return nullptr;
      void *block = CarveFromChunk(theMemory, size);
      VORTE_ASSERT(block != nullptr);
      return block;
     }

   /* A small block of an environment that carves: one given back before
      in its class, or the next piece of the newest chunk; none when no new
      chunk can be had. */
   inline void *CarveBlock(struct memoryData *theMemory, size_t size)
     {
      struct memoryPtr **spare = SpareList(theMemory, size);
      if (*spare != nullptr)
        {
         struct memoryPtr *block = *spare;
         UnpoisonBlock(block, PoolBlockSize(size));
         *spare = block->next;
         return block;
        }
      void *block = CarveFromChunk(theMemory, size);
      return (block != nullptr) ? block : CarveFromNewChunk(theMemory, size);
     }

   /* A chunk of an environment's list with the bytes of its blocks that
      wait in the spare lists, for the sweep below. */
   struct chunkTally
     {
      struct memoryChunk *chunk;
      size_t spare;
     };

   /* The tally of the chunk that holds a spare block, in a tally sorted by
      address; every spare block lies in one of the chunks. */
   struct chunkTally *TallyOf(struct chunkTally *tally, size_t count, const void *block)
     {
      size_t low = 0, high = count;
      while (high - low > 1)
        {
         size_t middle = (low + high) / 2;
         if ((std::uintptr_t) tally[middle].chunk <= (std::uintptr_t) block) low = middle;
         else high = middle;
        }
      VORTE_ASSERT(((const char *) block >= (const char *) tally[low].chunk) &&
                   ((const char *) block < (const char *) tally[low].chunk + tally[low].chunk->size));
      return &tally[low];
     }

   inline bool InNewestChunk(const struct memoryData *theMemory, const void *block)
     {
      const char *start = (const char *) theMemory->Chunks;
      return ((const char *) block >= start) && ((const char *) block < start + theMemory->Chunks->size);
     }

   inline void SetSpareLink(struct memoryPtr *block, struct memoryPtr *next)
     {
      UnpoisonBlock(block, sizeof(struct memoryPtr));
      block->next = next;
      PoisonBlock(block, sizeof(struct memoryPtr));
     }

   /* Takes the blocks of the chunks to be given back (their tallies marked
      by a spare count of SIZE_MAX) out of the spare lists, keeping the
      order of the others. */
   void DropSpareBlocksOf(struct memoryData *theMemory, struct chunkTally *tally, size_t count)
     {
      for (size_t carvedClass = 0; carvedClass < MEMORY_CARVED_CLASSES; carvedClass++)
        {
         struct memoryPtr *kept = nullptr, *lastKept = nullptr;
         struct memoryPtr *block = theMemory->SpareBlocks[carvedClass];
         while (block != nullptr)
           {
            struct memoryPtr *next = NextPooledBlock(block, sizeof(struct memoryPtr));
            if (InNewestChunk(theMemory, block) || (TallyOf(tally, count, block)->spare != SIZE_MAX))
              {
               if (lastKept == nullptr) kept = block;
               else SetSpareLink(lastKept, block);
               lastKept = block;
              }
            block = next;
           }
         if (lastKept != nullptr) SetSpareLink(lastKept, nullptr);
         theMemory->SpareBlocks[carvedClass] = kept;
        }
     }

   /* Adds to each chunk's tally the bytes of its blocks that wait in the
      spare lists; those of the newest chunk are not counted. */
   void TallySpareBlocks(struct memoryData *theMemory, struct chunkTally *tally, size_t count)
     {
      for (size_t carvedClass = 0; carvedClass < MEMORY_CARVED_CLASSES; carvedClass++)
        {
         for (struct memoryPtr *block = theMemory->SpareBlocks[carvedClass];
              block != nullptr;
              block = NextPooledBlock(block, sizeof(struct memoryPtr)))
           {
            if (! InNewestChunk(theMemory, block))
              { TallyOf(tally, count, block)->spare += carvedClass * MEMORY_CARVE_GRAIN; }
           }
        }
     }

   /* Marks, with a spare count of SIZE_MAX, the tallies of the chunks all
      of whose carved blocks wait; FALSE when there is none. */
   bool MarkEmptyChunks(struct chunkTally *tally, size_t count)
     {
      bool anyEmpty = false;
      for (size_t i = 0; i < count; i++)
        {
         VORTE_ASSERT(tally[i].spare <= tally[i].chunk->carved);
         if (tally[i].spare == tally[i].chunk->carved)
           {
            tally[i].spare = SIZE_MAX;
            anyEmpty = true;
           }
        }
      return anyEmpty;
     }

   void FreeMarkedChunks(struct memoryData *theMemory, struct chunkTally *tally, size_t count)
     {
      for (struct memoryChunk **link = &theMemory->Chunks->next; *link != nullptr; )
        {
         struct memoryChunk *chunk = *link;
         if (TallyOf(tally, count, chunk)->spare != SIZE_MAX)
           {
            link = &chunk->next;
            continue;
           }
         *link = chunk->next;
         UnpoisonBlock(chunk, chunk->size);
         SystemFree(chunk);
        }
     }

   /* Gives back to the system every chunk but the newest whose carved
      blocks all wait in the spare lists. The tally, sorted by address, is
      working memory of the system's; without it nothing is given back. */
   void ReturnEmptyChunks(struct memoryData *theMemory)
     {
      if ((theMemory->Chunks == nullptr) || (theMemory->Chunks->next == nullptr)) return;
      size_t count = 0;
      for (struct memoryChunk *chunk = theMemory->Chunks->next; chunk != nullptr; chunk = chunk->next)
        { count++; }
      struct chunkTally *tally = (struct chunkTally *) SystemAllocate(count * sizeof(struct chunkTally));
      if (tally == nullptr) return;
      count = 0;
      for (struct memoryChunk *chunk = theMemory->Chunks->next; chunk != nullptr; chunk = chunk->next)
        { tally[count++] = { chunk, 0 }; }
      std::sort(tally, tally + count, [](const chunkTally &a, const chunkTally &b)
                                        { return (std::uintptr_t) a.chunk < (std::uintptr_t) b.chunk; });

      TallySpareBlocks(theMemory, tally, count);
      if (MarkEmptyChunks(tally, count))
        {
         DropSpareBlocksOf(theMemory, tally, count);
         FreeMarkedChunks(theMemory, tally, count);
        }
      SystemFree(tally);
     }

   /* Large blocks (the arrays of big indexes, read at random) ask for huge
      pages too, which spares most misses of the address translation. */
   inline void *ObtainBlock(struct memoryData *theMemory, size_t size)
     {
      if (IsCarved(theMemory, size)) return CarveBlock(theMemory, size);
      void *block = SystemAllocate(size);
      if ((block != nullptr) && (size >= 2 * HugePageBytes)) AdviseHugePages((char *) block, size);
      return block;
     }

   /* After the system refused a block: release part of the pools, then all
      of them, then let the out-of-memory function decide between giving up
      and trying again. Giving up ends the process unless the caller can do
      without the block (mayFail), which then gets none. */
   [[gnu::noinline]] void *ObtainAfterRefusal(void *theEnv, size_t size, intBool mayFail)
     {
      long portion = (long) (5 * size);
      EnvReleaseMem(theEnv, (portion > 4096) ? portion : 4096, FALSE);
      void *block = ObtainBlock(MemoryData(theEnv), size);
      if (block == nullptr)
        {
         EnvReleaseMem(theEnv, -1, RoutersExist(theEnv));
         block = ObtainBlock(MemoryData(theEnv), size);
        }
      while (block == nullptr)
        {
         if ((*MemoryData(theEnv)->OutOfMemoryFunction)(theEnv, size))
           {
            if (mayFail) return nullptr;
            EndForLackOfMemory(theEnv);
           }
         block = ObtainBlock(MemoryData(theEnv), size);
        }
      return block;
     }

   /* Every counted allocation. */
   inline void *CountedAllocate(void *theEnv, size_t size, intBool mayFail)
     {
      struct memoryData *theMemory = MemoryData(theEnv);
      void *block = ObtainBlock(theMemory, size);
      if (block == nullptr)
        {
         block = ObtainAfterRefusal(theEnv, size, mayFail);
         if (block == nullptr) return nullptr;
        }
      theMemory->MemoryAmount += (long) size;
      theMemory->MemoryCalls++;
      return block;
     }

   void CountedFree(void *theEnv, void *block, size_t size)
     {
      struct memoryData *theMemory = MemoryData(theEnv);
      if (IsCarved(theMemory, size)) ReturnCarvedBlock(theMemory, block, size);
      else SystemFree(block);
      theMemory->MemoryAmount -= (long) size;
      theMemory->MemoryCalls--;
      VORTE_ASSERT((theMemory->MemoryAmount >= 0) && (theMemory->MemoryCalls >= 0));
     }
  }

SystemAllocatorFunction SetSystemAllocator(SystemAllocatorFunction allocator)
  {
   return std::exchange(TheSystemAllocator, allocator);
  }

/* malloc may answer none for 0 bytes; every request gets a real block. */
void *SystemAllocate(size_t size)
  {
   if (size == 0) size = 1;
   if (TheSystemAllocator != nullptr) return (*TheSystemAllocator)(size);
   return std::malloc(size);
  }

void SystemFree(void *block)
  {
   std::free(block);
  }

/* Should the exit return (a router aborted it, or the host's exit handler
   returned), the process ends here all the same, without its exit handlers
   but with its output flushed: nothing more may run on an allocation that
   failed. While no router takes "werror" yet the report goes to standard
   output, like the environment's own set-up messages. */
void EndForLackOfMemory(void *theEnv)
  {
   if (! (RoutersExist(theEnv) && QueryRouters(theEnv, WERROR)))
     {
      std::fputs("\n[MEMORY1] Out of memory.\n", stdout);
      std::fflush(stdout);
      genexit(1);
     }
   else
     {
      PrintErrorID(theEnv, "MEMORY", 1, TRUE);
      EnvPrintRouter(theEnv, WERROR, "Out of memory.\n");
      EnvExitRouter(theEnv, 1);
     }
   std::fflush(nullptr);
   std::_Exit(1);
  }

void InitializeMemory(void *theEnv)
  {
   AllocateEnvironmentData(theEnv, MEMORY_DATA, sizeof(struct memoryData), nullptr);

   struct memoryData *theMemory = MemoryData(theEnv);
   theMemory->OutOfMemoryFunction = DefaultOutOfMemoryFunction;
   theMemory->MemoryTable = (struct memoryPtr **)
      SystemAllocate(sizeof(struct memoryPtr *) * MEM_TABLE_SIZE);
   if (theMemory->MemoryTable == nullptr) EndForLackOfMemory(theEnv);
   std::memset(theMemory->MemoryTable, 0, sizeof(struct memoryPtr *) * MEM_TABLE_SIZE);
   theMemory->CarvesBlocks = (TheSystemAllocator == nullptr);
  }

void FreeMemoryTables(void *theEnv)
  {
   struct memoryData *theMemory = MemoryData(theEnv);
   SystemFree(theMemory->MemoryTable);
   theMemory->MemoryTable = nullptr;
   while (theMemory->Chunks != nullptr)
     {
      struct memoryChunk *chunk = theMemory->Chunks;
      theMemory->Chunks = chunk->next;
      UnpoisonBlock(chunk, chunk->size);
      SystemFree(chunk);
     }
  }

void *genalloc(void *theEnv, size_t size)
  {
   void *block = CountedAllocate(theEnv, size, FALSE);
   NoteBlockTaken(block, size);
   return block;
  }

int genfree(void *theEnv, void *block, size_t size)
  {
   NoteBlockReturned(block, size);
   CountedFree(theEnv, block, size);
   return TRUE;
  }

void *genlongalloc(void *theEnv, unsigned long size)
  {
   return genalloc(theEnv, (size_t) size);
  }

void *TryGenlongalloc(void *theEnv, unsigned long size)
  {
   void *block = CountedAllocate(theEnv, (size_t) size, TRUE);
   if (block != nullptr) NoteBlockTaken(block, (size_t) size);
   return block;
  }

int genlongfree(void *theEnv, void *block, unsigned long size)
  {
   return genfree(theEnv, block, (size_t) size);
  }

void *PoolTakeSlow(void *theEnv, size_t size)
  {
   size = PoolBlockSize(size);
   void *block = (size < MEM_TABLE_SIZE) ? PopPooledBlock(MemoryData(theEnv), size) : nullptr;
   if (block == nullptr) block = CountedAllocate(theEnv, size, FALSE);
   NoteBlockTaken(block, size);
   return block;
  }

void PoolReturnSlow(void *theEnv, void *block, size_t size)
  {
   if (size == 0)
     {
      ReportZeroSizeReturn(theEnv);
      return;
     }
   NoteBlockReturned(block, size);
   size = PoolBlockSize(size);
   if (size < MEM_TABLE_SIZE)
     { PushPooledBlock(MemoryData(theEnv), block, size); }
   else
     { CountedFree(theEnv, block, size); }
  }

void *gm1(void *theEnv, size_t size)
  {
   size = PoolBlockSize(size);
   void *block = PoolTake(theEnv, size);
   std::memset(block, 0, size);
   return block;
  }

void *gm2(void *theEnv, size_t size)
  {
   return PoolTake(theEnv, size);
  }

void *gm3(void *theEnv, long size)
  {
   return PoolTake(theEnv, (size_t) size);
  }

int rm(void *theEnv, void *block, size_t size)
  {
   PoolReturn(theEnv, block, size);
   return (size != 0);
  }

int rm3(void *theEnv, void *block, long size)
  {
   return rm(theEnv, block, (size_t) size);
  }

void *genrealloc(void *theEnv, void *oldBlock, size_t oldSize, size_t newSize)
  {
   void *newBlock = (newSize != 0) ? gm2(theEnv, newSize) : nullptr;

   if (oldBlock == nullptr) return newBlock;

   size_t kept = (oldSize < newSize) ? oldSize : newSize;
   if (kept > 0) std::memcpy(newBlock, oldBlock, kept);
   if (newSize > kept) std::memset((char *) newBlock + kept, 0, newSize - kept);
   rm(theEnv, oldBlock, oldSize);
   return newBlock;
  }

long EnvReleaseMem(void *theEnv, long maximum, int printMessage)
  {
   struct memoryData *theMemory = MemoryData(theEnv);
   long amount = 0;
   long blocksFreed = 0;

   if (printMessage) EnvPrintRouter(theEnv, WDIALOG, "\n*** DEALLOCATING MEMORY ***\n");

   for (size_t size = MEM_TABLE_SIZE - 1; size >= sizeof(struct memoryPtr); size--)
     {
      YieldTime(theEnv);
      struct memoryPtr *block;
      while ((block = PopPooledBlock(theMemory, size)) != nullptr)
        {
         CountedFree(theEnv, block, size);
         amount += (long) size;
         if ((++blocksFreed % 100) == 0) YieldTime(theEnv);
        }
      if ((maximum > 0) && (amount > maximum)) break;
     }
   if (theMemory->CarvesBlocks) ReturnEmptyChunks(theMemory);

   if (printMessage) EnvPrintRouter(theEnv, WDIALOG, "*** MEMORY  DEALLOCATED ***\n");
   return amount;
  }

long EnvMemUsed(void *theEnv)
  {
   return MemoryData(theEnv)->MemoryAmount;
  }

long EnvMemRequests(void *theEnv)
  {
   return MemoryData(theEnv)->MemoryCalls;
  }

long UpdateMemoryUsed(void *theEnv, long delta)
  {
   MemoryData(theEnv)->MemoryAmount += delta;
   return MemoryData(theEnv)->MemoryAmount;
  }

long UpdateMemoryRequests(void *theEnv, long delta)
  {
   MemoryData(theEnv)->MemoryCalls += delta;
   return MemoryData(theEnv)->MemoryCalls;
  }

unsigned long PoolSize(void *theEnv)
  {
   struct memoryData *theMemory = MemoryData(theEnv);
   unsigned long total = 0;
   for (size_t size = sizeof(struct memoryPtr); size < MEM_TABLE_SIZE; size++)
     {
      for (struct memoryPtr *block = theMemory->MemoryTable[size];
           block != nullptr;
           block = NextPooledBlock(block, size))
        { total += size; }
     }
   return total;
  }

/* Blocks carry no hidden header, so what the pools hold is the sum itself. */
unsigned long ActualPoolSize(void *theEnv)
  {
   return PoolSize(theEnv);
  }

intBool EnvSetConserveMemory(void *theEnv, intBool value)
  {
   return std::exchange(MemoryData(theEnv)->ConserveMemory, value);
  }

intBool EnvGetConserveMemory(void *theEnv)
  {
   return MemoryData(theEnv)->ConserveMemory;
  }

int (*EnvSetOutOfMemoryFunction(void *theEnv, int (*functionPtr)(void *, size_t)))(void *, size_t)
  {
   int (*previous)(void *, size_t) = MemoryData(theEnv)->OutOfMemoryFunction;
   MemoryData(theEnv)->OutOfMemoryFunction = functionPtr;
   return previous;
  }

int DefaultOutOfMemoryFunction(void *theEnv, size_t)
  {
   EndForLackOfMemory(theEnv);
  }

void genmemcpy(char *destination, const char *source, unsigned long size)
  {
   std::memmove(destination, source, (size_t) size);
  }
