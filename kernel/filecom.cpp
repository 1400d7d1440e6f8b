#include "filecom.h"

#include <cstring>

#include "argacces.h"
#include "bload.h"
#include "bsave.h"
#include "commline.h"
#include "constrct.h"
#include "cstrcpsr.h"
#include "evaluatn.h"
#include "extnfunc.h"
#include "memalloc.h"
#include "pprint.h"
#include "prccode.h"
#include "router.h"
#include "scanner.h"
#include "strngrtr.h"
#include "sysdep.h"
#include "utility.h"

/* Growth steps of the transcript and echo buffers and of the command text
   that batch* gathers. */
#define DRIBBLE_BUFFER_STEP 120
#define BATCH_BUFFER_STEP   120
#define BATCH_STAR_STEP      80

#define DRIBBLE_PRIORITY 40
#define BATCH_PRIORITY   20

static int RunBatchStarFile(void *theEnv, const char *fileName);

namespace
  {
   /* Gives a growable text back to the pools and leaves it empty. */
   void FreeGrowableText(void *theEnv, char **text, size_t *position, size_t *size)
     {
      if (*text != nullptr) rm(theEnv, *text, *size);
      *text = nullptr;
      *position = 0;
      *size = 0;
     }

   /* ------------------------------------------------------------------
      The transcript router "dribble".
      ------------------------------------------------------------------ */

   const char *const dribbleNames[] =
     { STDOUT, STDIN, WPROMPT, WTRACE, WERROR, WWARNING, WDISPLAY, WDIALOG };

   void WriteHeldBackText(void *theEnv)
     {
      struct fileCommandData *theData = FileCommandData(theEnv);
      if (theData->DribblePosition == 0) return;

      std::fwrite(theData->DribbleBuffer, 1, theData->DribblePosition, theData->DribbleFile);
      theData->DribblePosition = 0;
      theData->DribbleBuffer[0] = '\0';
     }

   /* While a command is being typed (and for the prompt before it) the
      characters are held back; the first character that passes while a
      command executes writes them out ahead of itself. */
   void PutcDribbleBuffer(void *theEnv, int theChar)
     {
      struct fileCommandData *theData = FileCommandData(theEnv);

      if (RouterData(theEnv)->CommandInputCount < 0)
        {
         WriteHeldBackText(theEnv);
         std::putc(theChar, theData->DribbleFile);
        }
      else
        {
         theData->DribbleBuffer = AppendCharToString(theEnv, theChar, theData->DribbleBuffer,
                                                     &theData->DribblePosition, &theData->DribbleSize,
                                                     theData->DribbleSize + DRIBBLE_BUFFER_STEP);
        }
     }

   int FindDribble(void *, const char *logicalName)
     {
      for (const char *name : dribbleNames)
        { if (std::strcmp(logicalName, name) == 0) return TRUE; }
      return FALSE;
     }

   /* The transcript only watches: it steps aside while the request goes on
      to the router that really serves the name. */
   int PrintDribble(void *theEnv, const char *logicalName, const char *str)
     {
      for (const char *p = str; *p != '\0'; p++)
        { PutcDribbleBuffer(theEnv, (unsigned char) *p); }

      EnvDeactivateRouter(theEnv, "dribble");
      EnvPrintRouter(theEnv, logicalName, str);
      EnvActivateRouter(theEnv, "dribble");
      return TRUE;
     }

   int GetcDribble(void *theEnv, const char *logicalName)
     {
      EnvDeactivateRouter(theEnv, "dribble");
      int theChar = EnvGetcRouter(theEnv, logicalName);
      EnvActivateRouter(theEnv, "dribble");

      if (theChar == -1)
        {
         WriteHeldBackText(theEnv);
         return -1;
        }
      PutcDribbleBuffer(theEnv, theChar);
      return theChar;
     }

   /* A typed character that is taken back leaves the held-back text. */
   int UngetcDribble(void *theEnv, int ch, const char *logicalName)
     {
      struct fileCommandData *theData = FileCommandData(theEnv);
      if (theData->DribblePosition > 0)
        {
         theData->DribblePosition--;
         theData->DribbleBuffer[theData->DribblePosition] = '\0';
        }

      EnvDeactivateRouter(theEnv, "dribble");
      int rv = EnvUngetcRouter(theEnv, ch, logicalName);
      EnvActivateRouter(theEnv, "dribble");
      return rv;
     }

   /* Ending the transcript here also forgets the file and removes the
      router, so that nothing writes to or closes the closed file when the
      exit is aborted or the environment is torn down. */
   int ExitDribble(void *theEnv, int)
     {
      EnvDribbleOff(theEnv);
      return TRUE;
     }

   void FreeDribbleBuffer(void *theEnv)
     {
      struct fileCommandData *theData = FileCommandData(theEnv);
      FreeGrowableText(theEnv, &theData->DribbleBuffer, &theData->DribblePosition,
                       &theData->DribbleSize);
     }

   /* ------------------------------------------------------------------
      The batch router "batch".
      ------------------------------------------------------------------ */

   int FindBatch(void *, const char *logicalName)
     {
      return (std::strcmp(logicalName, STDIN) == 0);
     }

   int GetcBatch(void *theEnv, const char *logicalName)
     {
      return LLGetcBatch(theEnv, logicalName, FALSE);
     }

   int UngetcBatch(void *theEnv, int ch, const char *)
     {
      struct fileCommandData *theData = FileCommandData(theEnv);
      if (theData->BatchPosition > 0) theData->BatchPosition--;
      if (theData->BatchBuffer != nullptr) theData->BatchBuffer[theData->BatchPosition] = '\0';

      if (theData->BatchSource == nullptr) return -1;
      if (theData->BatchType == FILE_BATCH)
        { return std::ungetc(ch, (FILE *) theData->BatchSource); }
      return EnvUngetcRouter(theEnv, ch, (const char *) theData->BatchSource);
     }

   int ExitBatch(void *theEnv, int)
     {
      CloseAllBatchSources(theEnv);
      return TRUE;
     }

   void FreeBatchBuffer(void *theEnv)
     {
      struct fileCommandData *theData = FileCommandData(theEnv);
      FreeGrowableText(theEnv, &theData->BatchBuffer, &theData->BatchPosition, &theData->BatchSize);
     }

   void PrintPendingEcho(void *theEnv)
     {
      struct fileCommandData *theData = FileCommandData(theEnv);
      if ((theData->BatchBuffer != nullptr) && (theData->BatchPosition > 0))
        { EnvPrintRouter(theEnv, STDOUT, theData->BatchBuffer); }
     }

   void AddBatchRouterWhenIdle(void *theEnv)
     {
      if (FileCommandData(theEnv)->BatchStackTop != nullptr) return;
      EnvAddRouter(theEnv, "batch", BATCH_PRIORITY, FindBatch, nullptr, GetcBatch, UngetcBatch,
                   ExitBatch);
     }

   void AddBatch(void *theEnv, int placeAtEnd, void *theSource, int type, char *theString)
     {
      struct fileCommandData *theData = FileCommandData(theEnv);
      struct batchEntry *entry = get_struct(theEnv, batchEntry);
      entry->batchType = type;
      entry->inputSource = theSource;
      entry->theString = theString;
      entry->next = nullptr;

      /* The stack is empty at both ends or at neither, and its bottom
         entry ends the chain. */
      VORTE_ASSERT((theData->BatchStackTop == nullptr) == (theData->BatchStackBottom == nullptr));
      VORTE_ASSERT((theData->BatchStackBottom == nullptr) || (theData->BatchStackBottom->next == nullptr));
      if (theData->BatchStackTop == nullptr)
        {
         theData->BatchStackTop = entry;
         theData->BatchStackBottom = entry;
        }
      else if (placeAtEnd)
        {
         theData->BatchStackBottom->next = entry;
         theData->BatchStackBottom = entry;
        }
      else
        {
         entry->next = theData->BatchStackTop;
         theData->BatchStackTop = entry;
        }

      if (theData->BatchStackTop == entry)
        {
         theData->BatchType = type;
         theData->BatchSource = theSource;
         theData->BatchPosition = 0;
        }
     }

   /* Closes a file entry's stream, gives a string entry's text and name
      back to the pools and returns the entry. */
   void ReturnBatchEntry(void *theEnv, struct batchEntry *entry)
     {
      if (entry->batchType == FILE_BATCH)
        { GenClose(theEnv, (FILE *) entry->inputSource); }
      else
        {
         FreeLogicalName(theEnv, (const char *) entry->inputSource);
         if (entry->theString != nullptr)
           { rm(theEnv, entry->theString, std::strlen(entry->theString) + 1); }
        }
      rtn_struct(theEnv, batchEntry, entry);
     }

   /* The string sources of pending entries are the string router's to
      free at tear-down; this only releases what the entries own. */
   void DeallocateFileCommandData(void *theEnv)
     {
      struct fileCommandData *theData = FileCommandData(theEnv);
      while (theData->BatchStackTop != nullptr)
        {
         struct batchEntry *entry = theData->BatchStackTop;
         theData->BatchStackTop = entry->next;
         ReturnBatchEntry(theEnv, entry);
        }
      FreeBatchBuffer(theEnv);

      if (theData->DribbleFile != nullptr) GenClose(theEnv, theData->DribbleFile);
      theData->DribbleFile = nullptr;
      FreeDribbleBuffer(theEnv);
     }

   /* Runs one complete command of batch* without printing its result; the
      flags and the bind list are left clean for the next one. */
   void RunSilentCommand(void *theEnv, const char *command)
     {
      FlushPPBuffer(theEnv);
      SetPPBufferStatus(theEnv, FALSE);
      RouteCommand(theEnv, command, FALSE);
      EndTopLevelCommand(theEnv);
     }

   /* The single file-name argument of a file command; none after the
      argument error was reported. */
   const char *FileCommandArgument(void *theEnv, const char *functionName)
     {
      if (EnvArgCountCheck(theEnv, functionName, EXACTLY, 1) == -1) return nullptr;
      return GetFileName(theEnv, functionName, 1);
     }

   int LoadWithProgress(void *theEnv, const char *functionName, intBool printWhileLoading)
     {
      const char *fileName = FileCommandArgument(theEnv, functionName);
      if (fileName == nullptr) return FALSE;

      intBool oldPrintWhileLoading = GetPrintWhileLoading(theEnv);
      SetPrintWhileLoading(theEnv, printWhileLoading);
      int rv = EnvLoad(theEnv, fileName);
      SetPrintWhileLoading(theEnv, oldPrintWhileLoading);

      if (rv == 0)
        {
         OpenErrorMessage(theEnv, functionName, fileName);
         return FALSE;
        }
      return (rv == 1);
     }
  }

void FileCommandDefinitions(void *theEnv)
  {
   AllocateEnvironmentData(theEnv, FILECOM_DATA, sizeof(struct fileCommandData),
                           DeallocateFileCommandData);

   DEFINE_FUNCTION(theEnv, "batch", 'b', BatchCommand, "11k");
   DEFINE_FUNCTION(theEnv, "batch*", 'b', BatchStarCommand, "11k");
   DEFINE_FUNCTION(theEnv, "dribble-on", 'b', DribbleOnCommand, "11k");
   DEFINE_FUNCTION(theEnv, "dribble-off", 'b', DribbleOffCommand, "00");
   DEFINE_FUNCTION(theEnv, "save", 'b', SaveCommand, "11k");
   DEFINE_FUNCTION(theEnv, "load", 'b', LoadCommand, "11k");
   DEFINE_FUNCTION(theEnv, "load*", 'b', LoadStarCommand, "11k");

   InitializeBsaveData(theEnv);
   DEFINE_FUNCTION(theEnv, "bsave", 'b', BsaveCommand, "11k");
   InitializeBloadData(theEnv);
   DEFINE_FUNCTION(theEnv, "bload", 'b', BloadCommand, "11k");
  }

/* ----------------------------------------------------------------------
   Transcripts.
   ---------------------------------------------------------------------- */

intBool EnvDribbleOn(void *theEnv, const char *fileName)
  {
   struct fileCommandData *theData = FileCommandData(theEnv);

   if (theData->DribbleFile != nullptr) EnvDribbleOff(theEnv);

   theData->DribbleFile = GenOpen(theEnv, fileName, "w");
   if (theData->DribbleFile == nullptr)
     {
      OpenErrorMessage(theEnv, "dribble-on", fileName);
      return FALSE;
     }

   EnvAddRouter(theEnv, "dribble", DRIBBLE_PRIORITY, FindDribble, PrintDribble, GetcDribble,
                UngetcDribble, ExitDribble);
   theData->DribblePosition = 0;
   if (theData->DribbleStatusFunction != nullptr)
     { (*theData->DribbleStatusFunction)(theEnv, TRUE); }
   return TRUE;
  }

intBool EnvDribbleActive(void *theEnv)
  {
   return (FileCommandData(theEnv)->DribbleFile != nullptr);
  }

intBool EnvDribbleOff(void *theEnv)
  {
   struct fileCommandData *theData = FileCommandData(theEnv);
   intBool rv = TRUE;

   if (theData->DribbleStatusFunction != nullptr)
     { (*theData->DribbleStatusFunction)(theEnv, FALSE); }

   if (theData->DribbleFile != nullptr)
     {
      WriteHeldBackText(theEnv);
      EnvDeleteRouter(theEnv, "dribble");
      rv = GenCloseWritten(theEnv, theData->DribbleFile, "the transcript file", nullptr, 0);
     }

   theData->DribbleFile = nullptr;
   FreeDribbleBuffer(theEnv);
   return rv;
  }

void SetDribbleStatusFunction(void *theEnv, int (*fnptr)(void *, int))
  {
   FileCommandData(theEnv)->DribbleStatusFunction = fnptr;
  }

/* ----------------------------------------------------------------------
   Batch input.
   ---------------------------------------------------------------------- */

/* Each line is echoed on "stdout" when its newline is read, a last line
   without one when its source ends. When every source is used up the
   router goes away, and the request is answered by whichever router now
   serves the name, unless the caller wants to see the end itself. */
int LLGetcBatch(void *theEnv, const char *logicalName, int returnOnEOF)
  {
   struct fileCommandData *theData = FileCommandData(theEnv);
   int theChar = -1;

   while ((theChar == -1) && (theData->BatchSource != nullptr))
     {
      if (theData->BatchType == FILE_BATCH)
        { theChar = ReadNulAsBlank(theEnv, std::getc((FILE *) theData->BatchSource)); }
      else
        { theChar = EnvGetcRouter(theEnv, (const char *) theData->BatchSource); }

      if (theChar == -1)
        {
         PrintPendingEcho(theEnv);
         RemoveBatch(theEnv);
        }
     }

   if (theChar == -1)
     {
      EnvDeleteRouter(theEnv, "batch");
      if (returnOnEOF) return -1;
      return EnvGetcRouter(theEnv, logicalName);
     }

   theData->BatchBuffer = AppendCharToString(theEnv, theChar, theData->BatchBuffer,
                                             &theData->BatchPosition, &theData->BatchSize,
                                             theData->BatchSize + BATCH_BUFFER_STEP);
   if (theChar == '\n')
     {
      EnvPrintRouter(theEnv, STDOUT, theData->BatchBuffer);
      theData->BatchPosition = 0;
      if (theData->BatchSize > BATCH_BUFFER_STEP) FreeBatchBuffer(theEnv);
     }
   return theChar;
  }

int Batch(void *theEnv, const char *fileName)
  {
   return OpenBatch(theEnv, fileName, FALSE);
  }

int OpenBatch(void *theEnv, const char *fileName, int placeAtEnd)
  {
   FILE *theFile = GenOpen(theEnv, fileName, "r");
   if (theFile == nullptr)
     {
      OpenErrorMessage(theEnv, "batch", fileName);
      return FALSE;
     }

   AddBatchRouterWhenIdle(theEnv);
   AddBatch(theEnv, placeAtEnd, theFile, FILE_BATCH, nullptr);
   return TRUE;
  }

int OpenStringBatch(void *theEnv, const char *stringName, char *theString, int placeAtEnd)
  {
   if (! OpenStringSource(theEnv, stringName, theString, 0)) return FALSE;

   /* The entry reads its source under a name of its own, so that the
      caller's text need not outlive the call. */
   AddBatchRouterWhenIdle(theEnv);
   AddBatch(theEnv, placeAtEnd, CopyLogicalName(theEnv, stringName), STRING_BATCH, theString);
   return TRUE;
  }

/* Drops the current source; the next pending one, if any, becomes
   current. FALSE when none is left. */
int RemoveBatch(void *theEnv)
  {
   struct fileCommandData *theData = FileCommandData(theEnv);
   struct batchEntry *entry = theData->BatchStackTop;
   if (entry == nullptr) return FALSE;
   VORTE_ASSERT((entry->next != nullptr) || (entry == theData->BatchStackBottom));

   theData->BatchStackTop = entry->next;
   if (entry->batchType == STRING_BATCH)
     { CloseStringSource(theEnv, (const char *) entry->inputSource); }
   ReturnBatchEntry(theEnv, entry);

   if (theData->BatchStackTop != nullptr)
     {
      theData->BatchType = theData->BatchStackTop->batchType;
      theData->BatchSource = theData->BatchStackTop->inputSource;
      theData->BatchPosition = 0;
      return TRUE;
     }

   theData->BatchSource = nullptr;
   theData->BatchStackBottom = nullptr;
   FreeBatchBuffer(theEnv);
   return FALSE;
  }

intBool BatchActive(void *theEnv)
  {
   return (FileCommandData(theEnv)->BatchStackTop != nullptr);
  }

void CloseAllBatchSources(void *theEnv)
  {
   PrintPendingEcho(theEnv);
   FreeBatchBuffer(theEnv);
   EnvDeleteRouter(theEnv, "batch");
   while (RemoveBatch(theEnv)) { }
  }

/* Runs the commands of a file at once: nothing is echoed, no result is
   printed, and the batch stack is left alone. An unfinished command at the
   end of the file is dropped. It is refused while a construct is being
   parsed, since each command it runs starts with a fresh pretty-print
   buffer. A file may run itself again: every batch* counts as a procedure
   call while it runs. */
int EnvBatchStar(void *theEnv, const char *fileName)
  {
   if (ConstructParseInProgress(theEnv)) return FALSE;
   if (! EnterProcedureCall(theEnv, "batch*", "function")) return FALSE;
   int ok = RunBatchStarFile(theEnv, fileName);
   LeaveProcedureCall(theEnv);
   return ok;
  }

static int RunBatchStarFile(void *theEnv, const char *fileName)
  {
   FILE *theFile = GenOpen(theEnv, fileName, "r");
   if (theFile == nullptr)
     {
      OpenErrorMessage(theEnv, "batch", fileName);
      return FALSE;
     }

   SetHaltExecution(theEnv, FALSE);
   SetEvaluationError(theEnv, FALSE);

   char *theString = nullptr;
   size_t position = 0;
   size_t maximum = 0;
   int theChar;
   struct commandCompletion completion;
   ResetCommandCompletion(&completion);

   while ((theChar = std::getc(theFile)) != EOF)
     {
      theChar = ReadNulAsBlank(theEnv, theChar);
      theString = AppendCharToString(theEnv, theChar, theString, &position, &maximum,
                                     maximum + BATCH_STAR_STEP);
      AdvanceCommandCompletion(&completion, theChar);
      if (completion.answer == 0) continue;

      RunSilentCommand(theEnv, theString);
      FreeGrowableText(theEnv, &theString, &position, &maximum);
      ResetCommandCompletion(&completion);
     }

   FreeGrowableText(theEnv, &theString, &position, &maximum);
   GenClose(theEnv, theFile);
   return TRUE;
  }

/* ----------------------------------------------------------------------
   The file commands.
   ---------------------------------------------------------------------- */

int BatchCommand(void *theEnv)
  {
   const char *fileName = FileCommandArgument(theEnv, "batch");
   if (fileName == nullptr) return FALSE;
   return OpenBatch(theEnv, fileName, FALSE);
  }

int BatchStarCommand(void *theEnv)
  {
   const char *fileName = FileCommandArgument(theEnv, "batch*");
   if (fileName == nullptr) return FALSE;
   return EnvBatchStar(theEnv, fileName);
  }

int DribbleOnCommand(void *theEnv)
  {
   const char *fileName = FileCommandArgument(theEnv, "dribble-on");
   if (fileName == nullptr) return FALSE;
   return EnvDribbleOn(theEnv, fileName);
  }

int DribbleOffCommand(void *theEnv)
  {
   if (EnvArgCountCheck(theEnv, "dribble-off", EXACTLY, 0) == -1) return FALSE;
   return EnvDribbleOff(theEnv);
  }

int SaveCommand(void *theEnv)
  {
   const char *fileName = FileCommandArgument(theEnv, "save");
   if (fileName == nullptr) return FALSE;

   enum saveOutcome outcome = SaveConstructsToFile(theEnv, fileName);
   if (outcome == SAVE_NOT_OPENED) OpenErrorMessage(theEnv, "save", fileName);
   return outcome == SAVE_WRITTEN;
  }

int LoadCommand(void *theEnv)
  {
   return LoadWithProgress(theEnv, "load", TRUE);
  }

int LoadStarCommand(void *theEnv)
  {
   return LoadWithProgress(theEnv, "load*", FALSE);
  }
