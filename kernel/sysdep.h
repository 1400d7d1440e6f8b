#ifndef VORTE_SYSDEP_H
#define VORTE_SYSDEP_H

/*
 * The system layer: the only place that opens, closes, removes and renames
 * files, reads binary images, reads the clock, draws random numbers, runs
 * commands and ends the process.
 */

#include <cstdio>

#include "envrnmnt.h"

struct systemDependentData
  {
   void (*RedrawFunction)(void *);
   void (*PauseEnvFunction)(void *);
   void (*ContinueEnvFunction)(void *, int);
   FILE *BinaryFile;
   int (*BeforeOpenFunction)(void *);
   int (*AfterOpenFunction)(void *);
  };

inline struct systemDependentData *SystemDependentData(void *theEnv)
  { return (struct systemDependentData *) GetEnvironmentData(theEnv, SYSTEM_DEPENDENT_DATA); }

void InitializeSystemDependentData(void *theEnv);
void InitializeNonportableFeatures(void *theEnv);
FILE *GenOpen(void *theEnv, const char *fileName, const char *accessType);
int GenClose(void *theEnv, FILE *theFile);
/* Closes a stream that output was written to. TRUE when every write and
   the close succeeded; otherwise [SYSDEP3] says that not all output
   reached the destination ("file" and its name, say) and why, and the
   answer is FALSE. earlierError is the system's error number of a write
   that failed before and whose reason the caller kept, or 0. */
intBool GenCloseWritten(void *theEnv, FILE *theFile, const char *destination, const char *name,
                        int earlierError);
int GenOpenReadBinary(void *theEnv, const char *functionName, const char *fileName);
/* Reads size bytes of the binary image; the answer is the number the file
   gave (fewer at its end). */
size_t GenReadBinary(void *theEnv, void *dataPtr, size_t size);
void GetSeekCurBinary(void *theEnv, long offset);
void GetSeekSetBinary(void *theEnv, long offset);
void GenTellBinary(void *theEnv, long *offset);
/* The bytes of the binary input file from the current position to its end;
   0 when no file is open or its length cannot be told. Readers of binary
   files check the counts they read against it before trusting them. */
long GenBinaryBytesLeft(void *theEnv);
void GenCloseBinary(void *theEnv);
void GenWrite(const void *dataPtr, size_t size, FILE *fp);
int genremove(const char *fileName);
int genrename(const char *oldFileName, const char *newFileName);
double gentime(void);
int genrand(void);
void genseed(int seed);
char *gengetcwd(char *buffer, int buflength);
void genexit(int num);
void gensystem(void *theEnv);
void SetRedrawFunction(void *theEnv, void (*redraw)(void *));
void SetPauseEnvFunction(void *theEnv, void (*pause)(void *));
void SetContinueEnvFunction(void *theEnv, void (*cont)(void *, int));
void (*GetRedrawFunction(void *theEnv))(void *);
void (*GetPauseEnvFunction(void *theEnv))(void *);
void (*GetContinueEnvFunction(void *theEnv))(void *, int);
int (*EnvSetBeforeOpenFunction(void *theEnv, int (*theFunction)(void *)))(void *);
int (*EnvSetAfterOpenFunction(void *theEnv, int (*theFunction)(void *)))(void *);

/* The seam through which genexit ends the process. Tests replace it to
   observe an exit without dying; when the replacement returns, genexit
   returns to its caller. None restores the platform's exit. */
typedef void (*ExitHandler)(int);
ExitHandler SetExitHandler(ExitHandler handler);
/* The clock behind gentime, replaceable for tests; none restores it. */
typedef double (*ClockFunction)(void);
ClockFunction SetClockFunction(ClockFunction clock);

#endif
