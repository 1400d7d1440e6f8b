#include "sysdep.h"

#include <cerrno>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <utility>

#include <sys/stat.h>

#include "argacces.h"
#include "evaluatn.h"
#include "memalloc.h"
#include "prntutil.h"
#include "usrsetup.h"
#include "utility.h"

namespace
  {
   ExitHandler TheExitHandler = nullptr;
   ClockFunction TheClockFunction = nullptr;

   /* clock() counts at CLOCKS_PER_SEC ticks a second (a million on POSIX
      systems), whatever the nominal rate of the platform. */
   double ProcessorTime()
     {
      return (double) std::clock() / (double) CLOCKS_PER_SEC;
     }

   void CallOpenHook(int (*hook)(void *), void *theEnv)
     {
      if (hook != nullptr) (*hook)(theEnv);
     }

   /* Joins the arguments of system into one command line; none when an
      argument is neither a symbol nor a string (reported) or when nothing
      was given. */
   char *BuildCommandLine(void *theEnv, int argCount, size_t *maximum)
     {
      char *commandLine = nullptr;
      size_t position = 0;
      DATA_OBJECT argument;

      for (int i = 1; i <= argCount; i++)
        {
         EnvRtnUnknown(theEnv, i, &argument);
         if (! IsLexemeType(argument.type))
           {
            if (commandLine != nullptr) rm(theEnv, commandLine, *maximum);
            SetHaltExecution(theEnv, TRUE);
            SetEvaluationError(theEnv, TRUE);
            ExpectedTypeError2(theEnv, "system", i);
            return nullptr;
           }
         commandLine = AppendToString(theEnv, DOToString(argument), commandLine, &position, maximum);
        }
      return commandLine;
     }
  }

void InitializeSystemDependentData(void *theEnv)
  {
   AllocateEnvironmentData(theEnv, SYSTEM_DEPENDENT_DATA, sizeof(struct systemDependentData), nullptr);
  }

/* The console build needs no platform set-up. */
void InitializeNonportableFeatures(void *)
  {
  }

/* A directory opens for reading, but every read of it fails as if the
   file were empty: loading, batching or reading one would report success
   for text it never read, so it fails to open like any file that cannot
   be read. */
static bool IsDirectory(FILE *theFile)
  {
   struct stat status;
   return (fstat(fileno(theFile), &status) == 0) && S_ISDIR(status.st_mode);
  }

FILE *GenOpen(void *theEnv, const char *fileName, const char *accessType)
  {
   if (std::strlen(fileName) > MAXIMUM_FILE_NAME_LENGTH) return nullptr;

   CallOpenHook(SystemDependentData(theEnv)->BeforeOpenFunction, theEnv);
   FILE *theFile = std::fopen(fileName, accessType);
   if ((theFile != nullptr) && IsDirectory(theFile))
     {
      std::fclose(theFile);
      theFile = nullptr;
      errno = EISDIR;
     }
   CallOpenHook(SystemDependentData(theEnv)->AfterOpenFunction, theEnv);
   return theFile;
  }

int GenClose(void *theEnv, FILE *theFile)
  {
   CallOpenHook(SystemDependentData(theEnv)->BeforeOpenFunction, theEnv);
   int result = std::fclose(theFile);
   CallOpenHook(SystemDependentData(theEnv)->AfterOpenFunction, theEnv);
   return result;
  }

/* A failed write leaves the stream's error indicator set; the flush
   before the close tells the reason of a failure still pending. */
intBool GenCloseWritten(void *theEnv, FILE *theFile, const char *destination, const char *name,
                        int earlierError)
  {
   int error = earlierError;
   errno = 0;
   if ((std::fflush(theFile) != 0) && (error == 0)) error = (errno != 0) ? errno : EIO;
   if (std::ferror(theFile) && (error == 0)) error = EIO;
   errno = 0;
   if ((GenClose(theEnv, theFile) != 0) && (error == 0)) error = (errno != 0) ? errno : EIO;
   if (error == 0) return TRUE;

   PrintErrorIDFormatted(theEnv, "SYSDEP", 3, FALSE, "Could not write all output to %s%s%s: %s.\n",
                         destination, (name != nullptr) ? " " : "", (name != nullptr) ? name : "",
                         std::strerror(error));
   return FALSE;
  }

int GenOpenReadBinary(void *theEnv, const char *functionName, const char *fileName)
  {
   struct systemDependentData *theData = SystemDependentData(theEnv);
   CallOpenHook(theData->BeforeOpenFunction, theEnv);
   theData->BinaryFile = std::fopen(fileName, "rb");
   CallOpenHook(theData->AfterOpenFunction, theEnv);

   if (theData->BinaryFile == nullptr)
     {
      OpenErrorMessage(theEnv, functionName, fileName);
      return FALSE;
     }
   return TRUE;
  }

/* A file that ends early leaves the rest of the buffer cleared, never with
   stale bytes; the answer tells how many bytes the file gave. */
size_t GenReadBinary(void *theEnv, void *dataPtr, size_t size)
  {
   if (size == 0) return 0;
   size_t got = std::fread(dataPtr, 1, size, SystemDependentData(theEnv)->BinaryFile);
   if (got < size) std::memset((char *) dataPtr + got, 0, size - got);
   return got;
  }

void GetSeekCurBinary(void *theEnv, long offset)
  {
   std::fseek(SystemDependentData(theEnv)->BinaryFile, offset, SEEK_CUR);
  }

void GetSeekSetBinary(void *theEnv, long offset)
  {
   std::fseek(SystemDependentData(theEnv)->BinaryFile, offset, SEEK_SET);
  }

void GenTellBinary(void *theEnv, long *offset)
  {
   *offset = std::ftell(SystemDependentData(theEnv)->BinaryFile);
  }

long GenBinaryBytesLeft(void *theEnv)
  {
   FILE *theFile = SystemDependentData(theEnv)->BinaryFile;
   if (theFile == nullptr) return 0;
   long position = std::ftell(theFile);
   if ((position < 0) || (std::fseek(theFile, 0, SEEK_END) != 0)) return 0;
   long end = std::ftell(theFile);
   std::fseek(theFile, position, SEEK_SET);
   return (end > position) ? end - position : 0;
  }

/* Closing when no image is open does nothing. */
void GenCloseBinary(void *theEnv)
  {
   struct systemDependentData *theData = SystemDependentData(theEnv);
   if (theData->BinaryFile == nullptr) return;
   CallOpenHook(theData->BeforeOpenFunction, theEnv);
   std::fclose(theData->BinaryFile);
   theData->BinaryFile = nullptr;
   CallOpenHook(theData->AfterOpenFunction, theEnv);
  }

void GenWrite(const void *dataPtr, size_t size, FILE *fp)
  {
   if (size == 0) return;
   std::fwrite(dataPtr, size, 1, fp);
  }

int genremove(const char *fileName)
  {
   return (std::remove(fileName) == 0) ? TRUE : FALSE;
  }

int genrename(const char *oldFileName, const char *newFileName)
  {
   return (std::rename(oldFileName, newFileName) == 0) ? TRUE : FALSE;
  }

double gentime()
  {
   if (TheClockFunction != nullptr) return (*TheClockFunction)();
   return ProcessorTime();
  }

namespace
  {
   /* The generator behind genrand and genseed draws what the C library's
      rand and srand draw here: an additive feedback generator over 31
      words, the sum of the words at two positions three apart replacing the
      front one and giving its upper 31 bits, seeded through a
      multiplicative congruential generator and run 310 steps. It is drawn in
      line, without the lock that rand takes at every call, since an
      activation draws once. Unseeded it draws as seeded with 1. */
   constexpr int RANDOM_WORDS = 31;
   constexpr int RANDOM_TAP = 3;

   struct randomState
     {
      std::int32_t words[RANDOM_WORDS];
      int front;
      int rear;
     };

   constexpr int Draw(randomState &state)
     {
      std::uint32_t value = (std::uint32_t) state.words[state.front] + (std::uint32_t) state.words[state.rear];
      state.words[state.front] = (std::int32_t) value;
      state.front = (state.front == RANDOM_WORDS - 1) ? 0 : state.front + 1;
      state.rear = (state.rear == RANDOM_WORDS - 1) ? 0 : state.rear + 1;
      return (int) (value >> 1);
     }

   /* Each word is 16807 times the one before modulo 2^31 - 1, computed
      without overflow by Schrage's method; a seed of 0 counts as 1. */
   constexpr randomState Seeded(unsigned seed)
     {
      randomState state = {};
      if (seed == 0) seed = 1;
      std::int32_t word = (std::int32_t) seed;
      state.words[0] = word;
      for (int i = 1; i < RANDOM_WORDS; i++)
        {
         long hi = word / 127773;
         long lo = word % 127773;
         word = (std::int32_t) (16807 * lo - 2836 * hi);
         if (word < 0) word += 2147483647;
         state.words[i] = word;
        }
      state.front = RANDOM_TAP;
      state.rear = 0;
      for (int i = 0; i < 10 * RANDOM_WORDS; i++) Draw(state);
      return state;
     }

   randomState TheRandomState = Seeded(1);
  }

int genrand()
  {
   return Draw(TheRandomState);
  }

void genseed(int seed)
  {
   TheRandomState = Seeded((unsigned) seed);
  }

/* The working directory is never reported. */
char *gengetcwd(char *buffer, int buflength)
  {
   if ((buffer != nullptr) && (buflength > 0)) buffer[0] = '\0';
   return buffer;
  }

void genexit(int num)
  {
   if (TheExitHandler != nullptr)
     {
      (*TheExitHandler)(num);
      return;
     }
   std::exit(num);
  }

ExitHandler SetExitHandler(ExitHandler handler)
  {
   return std::exchange(TheExitHandler, handler);
  }

ClockFunction SetClockFunction(ClockFunction newClock)
  {
   return std::exchange(TheClockFunction, newClock);
  }

void gensystem(void *theEnv)
  {
   int argCount = EnvArgCountCheck(theEnv, "system", AT_LEAST, 1);
   if (argCount == -1) return;

   size_t maximum = 0;
   char *commandLine = BuildCommandLine(theEnv, argCount, &maximum);
   if (commandLine == nullptr) return;

   struct systemDependentData *theData = SystemDependentData(theEnv);
   if (commandLine[0] != '\0')
     {
      if (theData->PauseEnvFunction != nullptr) (*theData->PauseEnvFunction)(theEnv);
      std::fflush(stdout);
      [[maybe_unused]] int status = std::system(commandLine);
      if (theData->ContinueEnvFunction != nullptr) (*theData->ContinueEnvFunction)(theEnv, 1);
      if (theData->RedrawFunction != nullptr) (*theData->RedrawFunction)(theEnv);
     }
   rm(theEnv, commandLine, maximum);
  }

void SetRedrawFunction(void *theEnv, void (*redraw)(void *))
  {
   SystemDependentData(theEnv)->RedrawFunction = redraw;
  }

void SetPauseEnvFunction(void *theEnv, void (*pause)(void *))
  {
   SystemDependentData(theEnv)->PauseEnvFunction = pause;
  }

void SetContinueEnvFunction(void *theEnv, void (*cont)(void *, int))
  {
   SystemDependentData(theEnv)->ContinueEnvFunction = cont;
  }

void (*GetRedrawFunction(void *theEnv))(void *)
  {
   return SystemDependentData(theEnv)->RedrawFunction;
  }

void (*GetPauseEnvFunction(void *theEnv))(void *)
  {
   return SystemDependentData(theEnv)->PauseEnvFunction;
  }

void (*GetContinueEnvFunction(void *theEnv))(void *, int)
  {
   return SystemDependentData(theEnv)->ContinueEnvFunction;
  }

int (*EnvSetBeforeOpenFunction(void *theEnv, int (*theFunction)(void *)))(void *)
  {
   int (*previous)(void *) = SystemDependentData(theEnv)->BeforeOpenFunction;
   SystemDependentData(theEnv)->BeforeOpenFunction = theFunction;
   return previous;
  }

int (*EnvSetAfterOpenFunction(void *theEnv, int (*theFunction)(void *)))(void *)
  {
   int (*previous)(void *) = SystemDependentData(theEnv)->AfterOpenFunction;
   SystemDependentData(theEnv)->AfterOpenFunction = theFunction;
   return previous;
  }

#ifdef VORTE_CHECKING
/* A broken invariant of the checking build: report where, then stop at once
   so that the sanitizer and the test harness see the failure. */
void AssertionFailed(const char *expression, const char *file, int line)
  {
   std::fprintf(stderr, "%s:%d: invariant failed: %s\n", file, line, expression);
   std::abort();
  }
#endif
