#ifndef VORTE_FILECOM_H
#define VORTE_FILECOM_H

/*
 * File commands: batch input from files and strings, silent batch runs,
 * dribble transcripts, and the commands batch, batch*, dribble-on,
 * dribble-off, save, load and load*.
 */

#include <cstdio>

#include "envrnmnt.h"

#define FILE_BATCH   0
#define STRING_BATCH 1

struct batchEntry
  {
   int batchType;
   void *inputSource;
   char *theString;
   struct batchEntry *next;
  };

struct fileCommandData
  {
   FILE *DribbleFile;
   char *DribbleBuffer;
   size_t DribblePosition;
   size_t DribbleSize;
   int (*DribbleStatusFunction)(void *, int);
   int BatchType;
   void *BatchSource;
   char *BatchBuffer;
   size_t BatchPosition;
   size_t BatchSize;
   struct batchEntry *BatchStackTop;
   struct batchEntry *BatchStackBottom;
  };

inline struct fileCommandData *FileCommandData(void *theEnv)
  { return (struct fileCommandData *) GetEnvironmentData(theEnv, FILECOM_DATA); }

void FileCommandDefinitions(void *theEnv);
intBool EnvDribbleOn(void *theEnv, const char *fileName);
intBool EnvDribbleActive(void *theEnv);
intBool EnvDribbleOff(void *theEnv);
void SetDribbleStatusFunction(void *theEnv, int (*fnptr)(void *, int));
int LLGetcBatch(void *theEnv, const char *logicalName, int returnOnEOF);
int Batch(void *theEnv, const char *fileName);
int OpenBatch(void *theEnv, const char *fileName, int placeAtEnd);
/* The batch entry takes over theString, a block of its length plus one from
   the memory pools, and gives it back when the source is used up. */
int OpenStringBatch(void *theEnv, const char *stringName, char *theString, int placeAtEnd);
int RemoveBatch(void *theEnv);
intBool BatchActive(void *theEnv);
void CloseAllBatchSources(void *theEnv);
int BatchCommand(void *theEnv);
int BatchStarCommand(void *theEnv);
int EnvBatchStar(void *theEnv, const char *fileName);
int LoadCommand(void *theEnv);
int LoadStarCommand(void *theEnv);
int SaveCommand(void *theEnv);
int DribbleOnCommand(void *theEnv);
int DribbleOffCommand(void *theEnv);

#endif
