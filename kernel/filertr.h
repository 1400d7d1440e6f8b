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
int CloseAllFiles(void *theEnv);
int CloseFile(void *theEnv, const char *logicalName);
int FindFile(void *theEnv, const char *logicalName);

#endif
