/*
 * Creates environments, makes them findable by index, hands out their per-module data slots and
 * takes them apart again. A creation allocates the record, links it into the hash table, makes it
 * current and only then calls EnvInitializeEnvironment; modules obtain their slots through
 * AllocateEnvironmentData. A destruction runs the slot cleanups, then the registered cleanup
 * functions, compares the memory counters with zero and frees the record last. The table, the
 * index counter and the current environment are shared by the whole process.
 */
#include "envrnmnt.h"

#include <cstdio>
#include <cstring>

#include "commline.h"
#include "engine.h"
#include "evaluatn.h"
#include "memalloc.h"

namespace
  {
   /* Process-wide: numbers are never reused, even after a failed creation. */
   unsigned long NextEnvironmentIndex = 0;
   struct environmentData **EnvironmentHashTable = nullptr;
   // Null before the first creation and after the current environment is destroyed: no other one
   // takes its place by itself.
   struct environmentData *CurrentEnvironment = nullptr;

   // Hands back the old pointer so that a caller can restore it later, as the evaluator does
   // around a function call. The context itself is neither copied nor freed here.
   void *ExchangeContext(void **place, void *theContext)
     {
      void *oldContext = *place;
      *place = theContext;
      return oldContext;
     }

   /* The set-up and tear-down messages go straight to standard output: they
      may be printed while no router exists. */
   void PrintEnvironmentMessage(const char *message)
     {
      std::fprintf(stdout, "\n%s\n", message);
      std::fflush(stdout);
     }

   // The format must hold exactly one %d, as position is its single argument and is cast to int to
   // match.
   void PrintPositionMessage(const char *format, unsigned int position)
     {
      std::fputc('\n', stdout);
      std::fprintf(stdout, format, (int) position);
      std::fputc('\n', stdout);
      std::fflush(stdout);
     }

   // Gives zeroed memory, or null when none could be had. The slot arrays depend on the zeroing: a
   // null entry marks a position as free, or as having no cleanup function.
   void *AllocateCleared(size_t size)
     {
      void *block = SystemAllocate(size);
      if (block != nullptr) std::memset(block, 0, size);
      return block;
     }

   // Keeps an existing table, since replacing it would lose the environments already linked. After
   // a failure the pointer stays null and the next creation tries again.
   intBool InitializeEnvironmentHashTable()
     {
      if (EnvironmentHashTable != nullptr) return TRUE;
      EnvironmentHashTable = (struct environmentData **)
         AllocateCleared(sizeof(struct environmentData *) * SIZE_ENVIRONMENT_HASH);
      return (EnvironmentHashTable != nullptr);
     }

   // Returns the address of the chain head, so that callers can relink it. Index 133 falls into
   // bucket 133 % 131 = 2, the same chain as index 2. The table must exist.
   struct environmentData **EnvironmentBucket(unsigned long environmentIndex)
     { return &EnvironmentHashTable[environmentIndex % SIZE_ENVIRONMENT_HASH]; }

   void AddHashedEnvironment(struct environmentData *theEnvironment)
     {
      struct environmentData **bucket = EnvironmentBucket(theEnvironment->environmentIndex);
      theEnvironment->next = *bucket;
      *bucket = theEnvironment;
     }

   // Walks the links rather than the nodes, so that taking out the first environment of a chain
   // needs no special case. One that is not in the chain leaves the table as it was.
   void RemoveHashedEnvironment(struct environmentData *theEnvironment)
     {
      if (EnvironmentHashTable == nullptr) return;
      struct environmentData **link = EnvironmentBucket(theEnvironment->environmentIndex);
      while ((*link != nullptr) && (*link != theEnvironment))
        { link = &(*link)->next; }
      if (*link != nullptr) *link = theEnvironment->next;
     }

   // Compares the full index, because a chain mixes environments whose indexes merely share a
   // remainder. Null means that none was found.
   struct environmentData *FindEnvironment(unsigned long environmentIndex)
     {
      if (EnvironmentHashTable == nullptr) return nullptr;
      struct environmentData *theEnvironment = *EnvironmentBucket(environmentIndex);
      while ((theEnvironment != nullptr) && (theEnvironment->environmentIndex != environmentIndex))
        { theEnvironment = theEnvironment->next; }
      return theEnvironment;
     }

   /* Steps 1 to 4 of a creation: the record with its two arrays and its
      index, none after reporting what could not be obtained. */
   struct environmentData *AllocateEnvironmentRecord()
     {
      // This block is not cleared, so each field is assigned by hand below; a field added to the
      // struct needs a starting value here too.
      struct environmentData *theEnvironment =
         (struct environmentData *) SystemAllocate(sizeof(struct environmentData));
      if (theEnvironment == nullptr)
        {
         PrintEnvironmentMessage("[ENVRNMNT5] Unable to create new environment.");
         return nullptr;
        }

      theEnvironment->theData = (void **) AllocateCleared(sizeof(void *) * MAXIMUM_ENVIRONMENT_POSITIONS);
      if (theEnvironment->theData == nullptr)
        {
         SystemFree(theEnvironment);
         PrintEnvironmentMessage("[ENVRNMNT6] Unable to create environment data.");
         return nullptr;
        }

      // The number is taken before the last allocation, so a failure there leaves a gap: if
      // environment 3 fails at that point, the next one becomes 4.
      theEnvironment->environmentIndex = NextEnvironmentIndex++;
      theEnvironment->initialized = FALSE;
      theEnvironment->next = nullptr;
      theEnvironment->listOfCleanupEnvironmentFunctions = nullptr;
      theEnvironment->context = nullptr;
      theEnvironment->routerContext = nullptr;
      theEnvironment->functionContext = nullptr;

      theEnvironment->cleanupFunctions = (void (**)(void *))
         AllocateCleared(sizeof(void (*)(void *)) * MAXIMUM_ENVIRONMENT_POSITIONS);
      if (theEnvironment->cleanupFunctions == nullptr)
        {
         SystemFree(theEnvironment->theData);
         SystemFree(theEnvironment);
         PrintEnvironmentMessage("[ENVRNMNT7] Unable to create environment data.");
         return nullptr;
        }
      return theEnvironment;
     }

   void *CreateEnvironmentDriver(struct symbolHashNode **symbolTable,
                                 struct floatHashNode **floatTable,
                                 struct integerHashNode **integerTable,
                                 struct bitMapHashNode **bitmapTable)
     {
      struct environmentData *theEnvironment = AllocateEnvironmentRecord();
      if (theEnvironment == nullptr) return nullptr;

      if (! InitializeEnvironmentHashTable())
        {
         PrintEnvironmentMessage("[ENVRNMNT4] Unable to initialize environment hash table.");
         SystemFree(theEnvironment->cleanupFunctions);
         SystemFree(theEnvironment->theData);
         SystemFree(theEnvironment);
         return nullptr;
        }

      // From here on the environment can be found by its index and is the current one, even while
      // its initialization is still running.
      AddHashedEnvironment(theEnvironment);
      CurrentEnvironment = theEnvironment;
      EnvInitializeEnvironment(theEnvironment, symbolTable, floatTable, integerTable, bitmapTable);
      return theEnvironment;
     }

   /* An expression under evaluation, or the actions of a firing rule, still
      use the environment's records. */
   intBool EnvironmentBusy(struct environmentData *theEnvironment)
     {
      // Each slot is tested before its contents, as an environment whose set-up did not get that
      // far has no record there.
      if ((theEnvironment->theData[EVALUATION_DATA] != nullptr) &&
          (EvaluationData(theEnvironment)->EvaluatingExpression != nullptr))
        { return TRUE; }
      if ((theEnvironment->theData[ENGINE_DATA] != nullptr) &&
          (EngineData(theEnvironment)->FiringRule != nullptr))
        { return TRUE; }
      return FALSE;
     }

   // Goes by ascending slot number, so a cleanup of slot 44 runs before one of slot 59. The
   // records stay allocated during the whole pass and are freed later by FreeEnvironmentRecords: a
   // cleanup can still reach the records of other slots, and must not free its own.
   void RunSlotCleanupFunctions(struct environmentData *theEnvironment)
     {
      for (unsigned int i = 0; i < MAXIMUM_ENVIRONMENT_POSITIONS; i++)
        {
         if (theEnvironment->cleanupFunctions[i] != nullptr)
           { (*theEnvironment->cleanupFunctions[i])(theEnvironment); }
        }
      SystemFree(theEnvironment->cleanupFunctions);
      theEnvironment->cleanupFunctions = nullptr;
     }

   // Follows the list, so the highest priority runs first. The loop reads next after the function
   // has returned, which is why the cells are freed together at the end and not one by one.
   void RunEnvironmentCleanupFunctions(struct environmentData *theEnvironment)
     {
      for (struct environmentCleanupFunction *cell = theEnvironment->listOfCleanupEnvironmentFunctions;
           cell != nullptr;
           cell = cell->next)
        { (*cell->func)(theEnvironment); }
      RemoveEnvironmentCleanupFunctions(theEnvironment);
     }

   /* The free-list heads go last: every cleanup above may still return
      blocks to the pools. */
   void FreeEnvironmentRecords(struct environmentData *theEnvironment)
     {
      if (theEnvironment->theData[MEMORY_DATA] != nullptr)
        { FreeMemoryTables(theEnvironment); }
      for (unsigned int i = 0; i < MAXIMUM_ENVIRONMENT_POSITIONS; i++)
        {
         SystemFree(theEnvironment->theData[i]);
         theEnvironment->theData[i] = nullptr;
        }
      SystemFree(theEnvironment->theData);
      if (theEnvironment == CurrentEnvironment) CurrentEnvironment = nullptr;
      SystemFree(theEnvironment);
     }

   void ReleasePooledMemory(struct environmentData *theEnvironment)
     {
      if (theEnvironment->theData[MEMORY_DATA] != nullptr)
        { EnvReleaseMem(theEnvironment, -1, FALSE); }
     }

   // Both counters must be back at zero. They live in the memory record, so this has to run before
   // FreeEnvironmentRecords.
   intBool MemoryFullyReturned(struct environmentData *theEnvironment)
     {
      if (theEnvironment->theData[MEMORY_DATA] == nullptr) return TRUE;
      struct memoryData *theMemory = MemoryData(theEnvironment);
      return ((theMemory->MemoryAmount == 0) && (theMemory->MemoryCalls == 0));
     }
  }

void *CreateEnvironment()
  {
   return CreateEnvironmentDriver(nullptr, nullptr, nullptr, nullptr);
  }

void *CreateRuntimeEnvironment(struct symbolHashNode **symbolTable,
                               struct floatHashNode **floatTable,
                               struct integerHashNode **integerTable,
                               struct bitMapHashNode **bitmapTable)
  {
   return CreateEnvironmentDriver(symbolTable, floatTable, integerTable, bitmapTable);
  }

// FALSE has two meanings: the environment was busy and is untouched, or it is gone but its memory
// counters did not return to zero. In the second case the pointer is no longer valid.
intBool DestroyEnvironment(void *vEnvironment)
  {
   struct environmentData *theEnvironment = (struct environmentData *) vEnvironment;

   // Tested before anything is torn down, so that a refusal leaves the environment usable.
   if (EnvironmentBusy(theEnvironment)) return FALSE;

   ReleasePooledMemory(theEnvironment);
   RunSlotCleanupFunctions(theEnvironment);
   RunEnvironmentCleanupFunctions(theEnvironment);
   // The cleanups may have given blocks back to the pools since the first call; without this
   // second pass those could still be counted when the counters are tested below.
   ReleasePooledMemory(theEnvironment);
   // Done after the cleanups, which can thus still look the environment up, and before its next
   // link is freed.
   RemoveHashedEnvironment(theEnvironment);

   intBool result = TRUE;
   if (! MemoryFullyReturned(theEnvironment))
     {
      PrintEnvironmentMessage("[ENVRNMNT8] Environment data not fully deallocated.");
      result = FALSE;
     }

   FreeEnvironmentRecords(theEnvironment);
   return result;
  }

/* An environment that refuses destruction keeps the table alive, so that it
   can still be found and destroyed later. */
intBool DeallocateEnvironmentData()
  {
   if (EnvironmentHashTable == nullptr) return TRUE;

   intBool result = TRUE;
   intBool anyLeft = FALSE;
   for (unsigned int i = 0; i < SIZE_ENVIRONMENT_HASH; i++)
     {
      struct environmentData *theEnvironment = EnvironmentHashTable[i];
      while (theEnvironment != nullptr)
        {
         struct environmentData *nextEnvironment = theEnvironment->next;
         if (! DestroyEnvironment(theEnvironment)) result = FALSE;
         theEnvironment = nextEnvironment;
        }
      // A FALSE from DestroyEnvironment does not tell a refusal from unreturned memory, so the
      // chain itself is looked at: an environment that refused is still linked in it.
      if (EnvironmentHashTable[i] != nullptr) anyLeft = TRUE;
     }

   if (! anyLeft)
     {
      SystemFree(EnvironmentHashTable);
      EnvironmentHashTable = nullptr;
     }
   return result;
  }

// Gives a module a zeroed record in a free slot and remembers its cleanup function, which may be
// null. The environment owns the record and frees it at destruction, so the cleanup releases just
// what the record points to. On FALSE the slot is unchanged.
intBool AllocateEnvironmentData(void *vEnvironment, unsigned int position, unsigned long size,
                                void (*cleanupFunction)(void *))
  {
   struct environmentData *theEnvironment = (struct environmentData *) vEnvironment;

   if (size == 0)
     {
      PrintPositionMessage("[ENVRNMNT1] Environment data position %d allocated with size of 0 or less.",
                           position);
      return FALSE;
     }
   // Has to come before the slot is read: positions 0 to 99 exist, and 100 is refused.
   if (position >= MAXIMUM_ENVIRONMENT_POSITIONS)
     {
      PrintPositionMessage("[ENVRNMNT2] Environment data position %d exceeds the maximum allowed.",
                           position);
      return FALSE;
     }
   if (theEnvironment->theData[position] != nullptr)
     {
      PrintPositionMessage("[ENVRNMNT3] Environment data position %d already allocated.", position);
      return FALSE;
     }

   void *record = AllocateCleared(size);
   if (record == nullptr)
     {
      PrintPositionMessage("[ENVRNMNT4] Environment data position %d could not be allocated.",
                           position);
      /* A module being set up cannot go on without its record (the
         out-of-memory rule of memalloc.h); a host that asks for a slot
         later is told and goes on. */
      if (! theEnvironment->initialized) EndForLackOfMemory(vEnvironment);
      return FALSE;
     }

   theEnvironment->theData[position] = record;
   theEnvironment->cleanupFunctions[position] = cleanupFunction;
   return TRUE;
  }

/* Kept in descending priority; a new cell goes before the cells of equal
   priority, so among them the newest runs first. */
intBool AddEnvironmentCleanupFunction(void *vEnvironment, const char *name,
                                      void (*func)(void *), int priority)
  {
   struct environmentData *theEnvironment = (struct environmentData *) vEnvironment;
   struct environmentCleanupFunction *newCell = (struct environmentCleanupFunction *)
      SystemAllocate(sizeof(struct environmentCleanupFunction));
   if (newCell == nullptr) return FALSE;

   // The name is kept as a pointer and not copied, so the string must live as long as the cell.
   newCell->name = name;
   newCell->func = func;
   newCell->priority = priority;

   // With priorities 10, 5 and 3 in the list, a new 5 steps past the 10 and stops at the old 5,
   // giving 10, new 5, old 5, 3. Since link addresses the pointer to be changed, an empty list and
   // a new highest priority need no case of their own.
   struct environmentCleanupFunction **link = &theEnvironment->listOfCleanupEnvironmentFunctions;
   while ((*link != nullptr) && ((*link)->priority > priority))
     { link = &(*link)->next; }
   newCell->next = *link;
   *link = newCell;
   VORTE_ASSERT(PrioritiesDescend(theEnvironment->listOfCleanupEnvironmentFunctions));
   return TRUE;
  }

// Frees the cells without calling their functions; at destruction RunEnvironmentCleanupFunctions
// has called them before.
void RemoveEnvironmentCleanupFunctions(void *vEnvironment)
  {
   struct environmentData *theEnvironment = (struct environmentData *) vEnvironment;
   while (theEnvironment->listOfCleanupEnvironmentFunctions != nullptr)
     {
      struct environmentCleanupFunction *nextCell =
         theEnvironment->listOfCleanupEnvironmentFunctions->next;
      SystemFree(theEnvironment->listOfCleanupEnvironmentFunctions);
      theEnvironment->listOfCleanupEnvironmentFunctions = nextCell;
     }
  }

void SetCurrentEnvironment(void *theEnv)
  {
   CurrentEnvironment = (struct environmentData *) theEnv;
  }

// An unknown index leaves the current environment as it was.
intBool SetCurrentEnvironmentByIndex(unsigned long environmentIndex)
  {
   struct environmentData *theEnvironment = FindEnvironment(environmentIndex);
   if (theEnvironment == nullptr) return FALSE;
   CurrentEnvironment = theEnvironment;
   return TRUE;
  }

void *GetEnvironmentByIndex(unsigned long environmentIndex)
  {
   return FindEnvironment(environmentIndex);
  }

void *GetCurrentEnvironment()
  {
   return CurrentEnvironment;
  }

unsigned long GetEnvironmentIndex(void *theEnv)
  {
   return ((struct environmentData *) theEnv)->environmentIndex;
  }

void *GetEnvironmentContext(void *theEnv)
  {
   return ((struct environmentData *) theEnv)->context;
  }

void *SetEnvironmentContext(void *theEnv, void *theContext)
  {
   return ExchangeContext(&((struct environmentData *) theEnv)->context, theContext);
  }

void *GetEnvironmentRouterContext(void *theEnv)
  {
   return ((struct environmentData *) theEnv)->routerContext;
  }

void *SetEnvironmentRouterContext(void *theEnv, void *theContext)
  {
   return ExchangeContext(&((struct environmentData *) theEnv)->routerContext, theContext);
  }

void *GetEnvironmentFunctionContext(void *theEnv)
  {
   return ((struct environmentData *) theEnv)->functionContext;
  }

// The evaluator sets this context to that of the function it calls and puts the old one back
// afterwards, so a value set from inside a running function lasts until that function returns.
void *SetEnvironmentFunctionContext(void *theEnv, void *theContext)
  {
   return ExchangeContext(&((struct environmentData *) theEnv)->functionContext, theContext);
  }
