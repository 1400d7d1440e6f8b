#ifndef VORTE_MEMALLOC_H
#define VORTE_MEMALLOC_H

/*
 * The memory manager: free lists of blocks indexed by their exact size below
 * MEM_TABLE_SIZE bytes, counted system allocation for larger blocks, release
 * of pooled blocks under pressure and the replaceable out-of-memory function;
 * and below them the system allocator, from whose chunks an environment
 * carves its small blocks (see the system allocator below).
 *
 * Blocks are handed out uncleared (only gm1 clears) and must be returned with
 * exactly the size they were taken with, and through the family they came
 * from: genalloc's blocks (counted at their exact size) with genfree; the
 * pools' blocks (gm1, gm2, gm3, genrealloc, get_struct, get_mem, counted at
 * the size the pool rounds them to) with rm, rtn_struct, rtn_mem or
 * genrealloc. A pool block given to genfree leaves the count off by the
 * rounding, which DestroyEnvironment then reports.
 *
 * The out-of-memory rule. An allocation whose caller cannot go on without
 * the block never yields none: genalloc, genlongalloc, gm1, gm2, gm3,
 * genrealloc (with a new size above 0) and the in-line pool operations
 * below always answer a block. When the system refuses one, the pools are
 * released in two steps and then the out-of-memory function decides: FALSE
 * tries again; TRUE gives up, and the process ends through the MEMORY 1
 * path: error MEMORY 1 and "Out of memory." on "werror", then EnvExitRouter
 * with code 1 (should that return, because a router aborted the exit or the
 * host's exit handler returned, the process ends at once with code 1). The
 * default function takes that path itself. Only a caller that can carry on
 * without the block (the binary loader, which halves its buffer until one
 * fits) uses TryGenlongalloc, which yields none when the function gives up,
 * and checks its answer.
 */

#include <bit>
#include <cstddef>

#include "envrnmnt.h"

#define MEM_TABLE_SIZE 500

/* The link word that a block holds while it waits in a free list. Every
   request smaller than it is served as a block of its size. */
struct memoryPtr
  {
   struct memoryPtr *next;
  };

/* The classes of carved blocks: sizes below MEM_TABLE_SIZE raised to a
   multiple of MEMORY_CARVE_GRAIN bytes. */
#define MEMORY_CARVE_GRAIN 8
#define MEMORY_CARVED_CLASSES ((MEM_TABLE_SIZE + MEMORY_CARVE_GRAIN - 1) / MEMORY_CARVE_GRAIN + 1)

/* The head of a large block obtained from the system allocator, from which
   an environment carves its small blocks, with the bytes carved from it (by
   their classes' sizes). */
struct memoryChunk
  {
   struct memoryChunk *next;
   size_t size;
   size_t carved;
  };

struct memoryData
  {
   long MemoryAmount;
   long MemoryCalls;
   intBool ConserveMemory;
   int (*OutOfMemoryFunction)(void *, size_t);
   struct memoryPtr *TempMemoryPtr;
   struct memoryPtr **MemoryTable;
   size_t TempSize;
   size_t TempSize2;
   /* The system side of the environment's small blocks (see the system
      allocator below): whether it carves them, the chunks obtained, the part
      of the newest one not carved yet, the size of the next one, and the
      blocks given back to the system (by genfree or release-mem), by class,
      to be handed out again. */
   intBool CarvesBlocks;
   struct memoryChunk *Chunks;
   char *ChunkFree;
   char *ChunkEnd;
   size_t NextChunkSize;
   struct memoryPtr *SpareBlocks[MEMORY_CARVED_CLASSES];
  };

inline struct memoryData *MemoryData(void *theEnv)
  { return (struct memoryData *) GetEnvironmentData(theEnv, MEMORY_DATA); }

void InitializeMemory(void *theEnv);
/* The last step of an environment's destruction: gives back the free-list
   heads and the chunks its small blocks were carved from. */
void FreeMemoryTables(void *theEnv);
void *genalloc(void *theEnv, size_t size);
int genfree(void *theEnv, void *block, size_t size);
void *genrealloc(void *theEnv, void *oldBlock, size_t oldSize, size_t newSize);
void *genlongalloc(void *theEnv, unsigned long size);
/* As genlongalloc, but none when the out-of-memory function gives up; the
   block is returned with genlongfree. */
void *TryGenlongalloc(void *theEnv, unsigned long size);
int genlongfree(void *theEnv, void *block, unsigned long size);
void *gm1(void *theEnv, size_t size);
void *gm2(void *theEnv, size_t size);
void *gm3(void *theEnv, long size);
int rm(void *theEnv, void *block, size_t size);
int rm3(void *theEnv, void *block, long size);
long EnvReleaseMem(void *theEnv, long maximum, int printMessage);
long EnvMemUsed(void *theEnv);
long EnvMemRequests(void *theEnv);
long UpdateMemoryUsed(void *theEnv, long delta);
long UpdateMemoryRequests(void *theEnv, long delta);
unsigned long PoolSize(void *theEnv);
unsigned long ActualPoolSize(void *theEnv);
intBool EnvSetConserveMemory(void *theEnv, intBool value);
intBool EnvGetConserveMemory(void *theEnv);
int (*EnvSetOutOfMemoryFunction(void *theEnv, int (*functionPtr)(void *, size_t)))(void *, size_t);
/* Takes the MEMORY 1 path; never returns. */
int DefaultOutOfMemoryFunction(void *theEnv, size_t size);
/* The MEMORY 1 path of the rule above: error MEMORY 1 and "Out of memory."
   on "werror" (on standard output while no router takes it yet), then the
   end of the process with code 1. */
[[noreturn]] void EndForLackOfMemory(void *theEnv);
void genmemcpy(char *destination, const char *source, unsigned long size);

/*
 * The system allocator behind every block that the memory manager and the
 * environment records obtain. The allocator is replaceable so that tests can
 * make it fail; a replacement answers none or a block that free accepts.
 * None restores malloc. The setting is process-wide.
 *
 * An environment created while no replacement is in force does not ask it
 * for each block below MEM_TABLE_SIZE bytes: it carves those from chunks of
 * 256 KiB, doubling up to 32 MiB, that it obtains from the allocator, so a
 * block costs neither a call nor a header, and pages are faulted a chunk at
 * a time (chunks, and blocks of 4 MiB and more, ask for transparent huge
 * pages; a chunk of 2 MiB or more is asked for 2 MiB larger and carved
 * from a huge page boundary on, so that as many bytes as the chunk's size
 * are in huge pages). A block given back to the system waits for the next request of
 * its class; a chunk all of whose blocks wait so goes back to the system at
 * the end of EnvReleaseMem (but the one being carved), and the others go
 * back with the environment. Carved blocks keep malloc's promise for the
 * objects that fit in them: one whose size is a multiple of 16 bytes starts
 * on 16, any other on 8; and a carved block spans no more cache lines of 64
 * bytes than its size needs (the bytes skipped to start one at a line wait
 * as spare blocks for the smaller requests that fit them). An environment
 * created under a replacement asks it for every block, so that each one is
 * a request that can fail.
 */
typedef void *(*SystemAllocatorFunction)(size_t);
SystemAllocatorFunction SetSystemAllocator(SystemAllocatorFunction allocator);
void *SystemAllocate(size_t size);
void SystemFree(void *block);

/*
 * In-line pool operations for records of a fixed size (get_struct,
 * rtn_struct), of a fixed head plus a variable tail (get_var_struct,
 * rtn_var_struct) and for plain blocks (get_mem, rtn_mem). PoolTake and
 * PoolReturn are gm2 and rm: their fast paths pop and push a free list in
 * line. In a build with AddressSanitizer every request takes the slow path,
 * which keeps the blocks waiting in the free lists poisoned.
 */
void *PoolTakeSlow(void *theEnv, size_t size);
void PoolReturnSlow(void *theEnv, void *block, size_t size);

/* The room of an array that grows by doubling: its count rounded up to a
   power of two. The room follows from the count, so a record keeps only
   the count and returns the array with the room it derives. */
inline unsigned DoublingRoom(unsigned count)
  { return (count == 0) ? 0 : std::bit_ceil(count); }

inline size_t PoolBlockSize(size_t size)
  { return (size < sizeof(struct memoryPtr)) ? sizeof(struct memoryPtr) : size; }

#if defined(__SANITIZE_ADDRESS__)
#define VORTE_POOLS_POISONED 1
#endif

/* The checking build takes the slow paths as well: they check every
   returned block against the size it was taken with. */
#if defined(VORTE_POOLS_POISONED) || defined(VORTE_CHECKING)
#define VORTE_POOLS_SLOW_PATHS_ONLY 1
#endif

/* Records of one size are mostly taken in runs, and a block that waited in
   its free list is seldom still in the cache: the head of the list is
   brought in, for writing, while the caller fills the block just taken. */
inline void PrefetchPooledBlock(void *block, size_t size)
  {
   if (block == nullptr) return;
   __builtin_prefetch(block, 1);
   if (size > 64) __builtin_prefetch((char *) block + 64, 1);
  }

inline void *PoolTake(void *theEnv, size_t size)
  {
#ifndef VORTE_POOLS_SLOW_PATHS_ONLY
   size = PoolBlockSize(size);
   if (size < MEM_TABLE_SIZE)
     {
      struct memoryData *md = MemoryData(theEnv);
      struct memoryPtr *block = md->MemoryTable[size];
      if (block != nullptr)
        {
         struct memoryPtr *next = block->next;
         md->MemoryTable[size] = next;
         PrefetchPooledBlock(next, size);
         return block;
        }
     }
#endif
   return PoolTakeSlow(theEnv, size);
  }

inline void PoolReturn(void *theEnv, void *block, size_t size)
  {
#ifndef VORTE_POOLS_SLOW_PATHS_ONLY
   if ((size > 0) && (size < MEM_TABLE_SIZE))
     {
      size = PoolBlockSize(size);
      struct memoryData *md = MemoryData(theEnv);
      struct memoryPtr *link = (struct memoryPtr *) block;
      link->next = md->MemoryTable[size];
      md->MemoryTable[size] = link;
      return;
     }
#endif
   PoolReturnSlow(theEnv, block, size);
  }

#define get_struct(theEnv, type) \
  ((struct type *) PoolTake(theEnv, sizeof(struct type)))
#define rtn_struct(theEnv, type, ptr) \
  PoolReturn(theEnv, (ptr), sizeof(struct type))
#define get_var_struct(theEnv, type, extra) \
  ((struct type *) PoolTake(theEnv, sizeof(struct type) + (extra)))
#define rtn_var_struct(theEnv, type, extra, ptr) \
  PoolReturn(theEnv, (ptr), sizeof(struct type) + (extra))
#define get_mem(theEnv, size) \
  ((char *) PoolTake(theEnv, (size_t) (size)))
#define rtn_mem(theEnv, size, ptr) \
  PoolReturn(theEnv, (ptr), (size_t) (size))

/* Returns every record of a chain linked through its `next` field (or the
   link field given), each taken with get_struct of its type. */
template <typename Record>
inline void ReturnStructChain(void *theEnv, Record *chain, Record *Record::*link = &Record::next)
  {
   while (chain != nullptr)
     {
      Record *nextRecord = chain->*link;
      PoolReturn(theEnv, chain, sizeof(Record));
      chain = nextRecord;
     }
  }

#endif
