#include "filertr.h"

#include <cerrno>
#include <cstring>

#include "memalloc.h"
#include "router.h"
#include "sysdep.h"
#include "utility.h"

namespace
  {
   /* Every standard output name reaches standard output. */
   const char *const standardOutputNames[] =
     { STDOUT, WTRACE, WDIALOG, WPROMPT, WDISPLAY, WERROR, WWARNING };

   /* The link to the record of a file opened under the name. */
   struct fileRouter **LinkToOpenFile(void *theEnv, const char *logicalName)
     {
      return LinkToNamedRecord(&FileRouterData(theEnv)->OpenFileList, &fileRouter::logicalName,
                               logicalName);
     }

   /* The record of a file opened under the name, or none. */
   struct fileRouter *FindOpenFile(void *theEnv, const char *logicalName)
     { return *LinkToOpenFile(theEnv, logicalName); }

   /* The first failed write to an opened file keeps its reason for the
      close; standard output has nobody to tell. */
   int PrintFile(void *theEnv, const char *logicalName, const char *str)
     {
      FILE *stream = FindFptr(theEnv, logicalName);
      errno = 0;
      int written = std::fputs(str, stream);
      int flushed = std::fflush(stream);
      if ((written == EOF) || (flushed != 0))
        {
         struct fileRouter *theFile = FindOpenFile(theEnv, logicalName);
         if ((theFile != nullptr) && (theFile->writeError == 0))
           { theFile->writeError = (errno != 0) ? errno : EIO; }
        }
      return TRUE;
     }

   /* An end of file on the terminal is not lasting: it is cleared so that
      later reads wait for input again. A failed read (of a file opened
      only for writing) is cleared too, so that the close does not take it
      for lost output: write failures are kept in the file's record. */
   int GetcFile(void *theEnv, const char *logicalName)
     {
      FILE *stream = FindFptr(theEnv, logicalName);
      int theChar = std::getc(stream);
      if ((theChar == EOF) && ((stream == stdin) || std::ferror(stream))) std::clearerr(stream);
      return theChar;
     }

   int UngetcFile(void *theEnv, int ch, const char *logicalName)
     {
      return std::ungetc(ch, FindFptr(theEnv, logicalName));
     }

   int ExitFile(void *theEnv, int)
     {
      CloseAllFiles(theEnv);
      return TRUE;
     }

   /* Unlinks the record from the list and gives its stream, name and
      record back; FALSE after reporting output that was not all written. */
   int DropFile(void *theEnv, struct fileRouter **link)
     {
      struct fileRouter *theFile = *link;
      *link = theFile->next;
      int rv = GenCloseWritten(theEnv, theFile->stream, "logical name", theFile->logicalName,
                               theFile->writeError);
      FreeLogicalName(theEnv, theFile->logicalName);
      rtn_struct(theEnv, fileRouter, theFile);
      return rv;
     }

   /* The environment is going away: nothing is reported any more. */
   void DeallocateFileRouterData(void *theEnv)
     {
      struct fileRouterData *data = FileRouterData(theEnv);
      while (data->OpenFileList != nullptr)
        {
         struct fileRouter *theFile = data->OpenFileList;
         data->OpenFileList = theFile->next;
         GenClose(theEnv, theFile->stream);
         FreeLogicalName(theEnv, theFile->logicalName);
         rtn_struct(theEnv, fileRouter, theFile);
        }
     }
  }

void InitializeFileRouter(void *theEnv)
  {
   AllocateEnvironmentData(theEnv, FILE_ROUTER_DATA, sizeof(struct fileRouterData),
                           DeallocateFileRouterData);
   EnvAddRouter(theEnv, "fileio", 0, FindFile, PrintFile, GetcFile, UngetcFile, ExitFile);
  }

FILE *FindFptr(void *theEnv, const char *logicalName)
  {
   if (std::strcmp(logicalName, STDIN) == 0) return stdin;
   for (const char *name : standardOutputNames)
     { if (std::strcmp(logicalName, name) == 0) return stdout; }

   struct fileRouter *theFile = FindOpenFile(theEnv, logicalName);
   return (theFile != nullptr) ? theFile->stream : nullptr;
  }

int OpenAFile(void *theEnv, const char *fileName, const char *accessMode, const char *logicalName)
  {
   FILE *newStream = GenOpen(theEnv, fileName, accessMode);
   if (newStream == nullptr) return FALSE;

   struct fileRouter *newRouter = get_struct(theEnv, fileRouter);
   newRouter->logicalName = CopyLogicalName(theEnv, logicalName);
   newRouter->stream = newStream;
   newRouter->writeError = 0;
   newRouter->next = FileRouterData(theEnv)->OpenFileList;
   FileRouterData(theEnv)->OpenFileList = newRouter;
   return TRUE;
  }

int CloseFile(void *theEnv, const char *logicalName)
  {
   struct fileRouter **link = LinkToOpenFile(theEnv, logicalName);
   return (*link != nullptr) ? DropFile(theEnv, link) : FALSE;
  }

int CloseAllFiles(void *theEnv)
  {
   if (FileRouterData(theEnv)->OpenFileList == nullptr) return FALSE;

   int rv = TRUE;
   while (FileRouterData(theEnv)->OpenFileList != nullptr)
     { if (! DropFile(theEnv, &FileRouterData(theEnv)->OpenFileList)) rv = FALSE; }
   return rv;
  }

int FindFile(void *theEnv, const char *logicalName)
  {
   return (FindFptr(theEnv, logicalName) != nullptr);
  }
