#include "pprint.h"

#include <cstdint>
#include <cstring>
#include <utility>

#include "memalloc.h"
#include "scanner.h"
#include "utility.h"

/* The buffer grows by this much while it is small, and by three times its
   length afterwards. */
#define PP_BUFFER_INCREMENT 512

/* PPCRAndIndent builds its text here; a deeper indentation takes a block
   of its own. */
#define INDENT_SCRATCH_SIZE 128

void InitializePrettyPrintData(void *theEnv)
  {
   AllocateEnvironmentData(theEnv, PRETTY_PRINT_DATA, sizeof(struct prettyPrintData),
                           DeallocatePrettyPrintData);
   PrettyPrintData(theEnv)->PPBufferEnabled = TRUE;
  }

void DeallocatePrettyPrintData(void *theEnv)
  {
   DestroyPPBuffer(theEnv);
  }

static intBool BufferingActive(void *theEnv)
  {
   return PrettyPrintData(theEnv)->PPBufferStatus && PrettyPrintData(theEnv)->PPBufferEnabled;
  }

void FlushPPBuffer(void *theEnv)
  {
   struct prettyPrintData *theData = PrettyPrintData(theEnv);

   if (theData->PPBuffer != nullptr) theData->PPBuffer[0] = '\0';
   theData->PPBufferPosition = 0;
   theData->BackupPosition1 = 0;
   theData->BackupPosition2 = 0;
  }

void DestroyPPBuffer(void *theEnv)
  {
   struct prettyPrintData *theData = PrettyPrintData(theEnv);

   if (theData->PPBuffer != nullptr) rm(theEnv, theData->PPBuffer, theData->PPBufferSize);
   theData->PPBuffer = nullptr;
   theData->PPBufferSize = 0;
   theData->PPBufferPosition = 0;
   theData->BackupPosition1 = 0;
   theData->BackupPosition2 = 0;
  }

void SavePPBuffer(void *theEnv, const char *str)
  {
   struct prettyPrintData *theData = PrettyPrintData(theEnv);

   if (! BufferingActive(theEnv)) return;

   size_t increment = PP_BUFFER_INCREMENT;
   if (theData->PPBufferPosition > PP_BUFFER_INCREMENT)
     {
      increment = (theData->PPBufferPosition <= (SIZE_MAX / 3)) ?
                  (theData->PPBufferPosition * 3) : PP_BUFFER_INCREMENT;
     }

   /* Growing by more than the text needs keeps reallocations rare while a
      long construct is read; the append makes up for a text that is larger
      still. */
   size_t length = std::strlen(str);
   if ((length + theData->PPBufferPosition + 1) >= theData->PPBufferSize)
     {
      theData->PPBuffer = (char *) genrealloc(theEnv, theData->PPBuffer, theData->PPBufferSize,
                                              theData->PPBufferSize + increment);
      theData->PPBufferSize += increment;
     }

   theData->BackupPosition2 = theData->BackupPosition1;
   theData->BackupPosition1 = theData->PPBufferPosition;
   theData->PPBuffer = AppendNToString(theEnv, str, theData->PPBuffer, length,
                                       &theData->PPBufferPosition, &theData->PPBufferSize);
  }

/* Takes back the last saved piece. Only two positions are remembered, so a
   third backup in a row cuts at the same place as the second. */
void PPBackup(void *theEnv)
  {
   struct prettyPrintData *theData = PrettyPrintData(theEnv);

   if ((! BufferingActive(theEnv)) || (theData->PPBuffer == nullptr)) return;
   /* Each saved piece starts where the one before it ended. */
   VORTE_ASSERT(theData->BackupPosition2 <= theData->BackupPosition1);
   VORTE_ASSERT(theData->BackupPosition1 <= theData->PPBufferPosition);
   VORTE_ASSERT(theData->PPBufferPosition < theData->PPBufferSize);

   theData->PPBufferPosition = theData->BackupPosition1;
   theData->BackupPosition1 = theData->BackupPosition2;
   theData->PPBuffer[theData->PPBufferPosition] = '\0';
  }

/* An instance name was saved as three pieces, "[", its name and "]", one
   more than the backup positions remember: its whole text, which ends the
   buffer, is cut by its length. Nothing before it can be taken back
   afterwards. */
static void TakeBackInstanceName(void *theEnv, const struct token *theToken)
  {
   struct prettyPrintData *theData = PrettyPrintData(theEnv);

   if ((! BufferingActive(theEnv)) || (theData->PPBuffer == nullptr)) return;

   size_t length = std::strlen(theToken->printForm) + 2;
   VORTE_ASSERT(length <= theData->PPBufferPosition);
   VORTE_ASSERT(theData->PPBuffer[theData->PPBufferPosition - length] == '[');
   theData->PPBufferPosition -= length;
   theData->BackupPosition1 = theData->PPBufferPosition;
   theData->BackupPosition2 = theData->PPBufferPosition;
   theData->PPBuffer[theData->PPBufferPosition] = '\0';
  }

void PPBackupToken(void *theEnv, const struct token *theToken)
  {
   if (theToken->type == INSTANCE_NAME) TakeBackInstanceName(theEnv, theToken);
   else PPBackup(theEnv);
  }

void PPSpaceBeforeToken(void *theEnv, const struct token *theToken)
  {
   PPBackupToken(theEnv, theToken);
   SavePPBuffer(theEnv, " ");
   SaveTokenPPForm(theEnv, theToken);
  }

char *CopyPPBuffer(void *theEnv)
  {
   const char *text = GetPPBuffer(theEnv);
   if (text == nullptr) text = "";

   size_t size = std::strlen(text) + 1;
   char *copy = (char *) gm2(theEnv, size);
   std::memcpy(copy, text, size);
   return copy;
  }

char *GetPPBuffer(void *theEnv)
  {
   return PrettyPrintData(theEnv)->PPBuffer;
  }

/* Saves a newline and IndentationDepth blanks as one piece, so that one
   PPBackup takes the whole indentation back. */
void PPCRAndIndent(void *theEnv)
  {
   int depth = PrettyPrintData(theEnv)->IndentationDepth;
   size_t blanks = (depth > 0) ? (size_t) depth : 0;
   size_t size = blanks + 2;
   char scratch[INDENT_SCRATCH_SIZE];
   char *text = (size <= INDENT_SCRATCH_SIZE) ? scratch : (char *) gm2(theEnv, size);

   text[0] = '\n';
   std::memset(text + 1, ' ', blanks);
   text[blanks + 1] = '\0';
   SavePPBuffer(theEnv, text);

   if (text != scratch) rm(theEnv, text, size);
  }

void IncrementIndentDepth(void *theEnv, int value)
  {
   PrettyPrintData(theEnv)->IndentationDepth += value;
  }

void DecrementIndentDepth(void *theEnv, int value)
  {
   PrettyPrintData(theEnv)->IndentationDepth -= value;
  }

void SetIndentDepth(void *theEnv, int value)
  {
   PrettyPrintData(theEnv)->IndentationDepth = value;
  }

void SetPPBufferStatus(void *theEnv, int value)
  {
   PrettyPrintData(theEnv)->PPBufferStatus = value;
  }

int GetPPBufferStatus(void *theEnv)
  {
   return PrettyPrintData(theEnv)->PPBufferStatus;
  }

int SetPPBufferEnabled(void *theEnv, int value)
  {
   return std::exchange(PrettyPrintData(theEnv)->PPBufferEnabled, value);
  }

int GetPPBufferEnabled(void *theEnv)
  {
   return PrettyPrintData(theEnv)->PPBufferEnabled;
  }
