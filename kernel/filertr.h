#ifndef VORTE_FILERTR_H
#define VORTE_FILERTR_H

/*
 * The router "fileio": the standard streams and the files opened by `open`.
 */

#include <cstdio>

#include "envrnmnt.h"

struct fileRouter
  {
   const char *logicalName;
   FILE *stream;
   struct fileRouter *next;
   /* The system's error number of the first write to the file that
      failed, 0 while none did; closing the file reports it. */
   int writeError;
  };

struct fileRouterData
  {
   struct fileRouter *OpenFileList;
  };

inline struct fileRouterData *FileRouterData(void *theEnv)
  { return (struct fileRouterData *) GetEnvironmentData(theEnv, FILE_ROUTER_DATA); }

void InitializeFileRouter(void *theEnv);
FILE *FindFptr(void *theEnv, const char *logicalName);
int OpenAFile(void *theEnv, const char *fileName, const char *accessMode, const char *logicalName);
/* Both answer FALSE after [SYSDEP3] when output to a file they close was
   not all written; CloseFile also when no file has the name, CloseAllFiles
   when none is open. */
int CloseAllFiles(void *theEnv);
int CloseFile(void *theEnv, const char *logicalName);
int FindFile(void *theEnv, const char *logicalName);

#endif
