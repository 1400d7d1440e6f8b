#ifndef VORTE_PPRINT_H
#define VORTE_PPRINT_H

/*
 * The pretty-print buffer, in which construct parsers record the text of the
 * construct being parsed: the scanner saves the print form of every token it
 * reads, and the parsers reshape the text as they go, taking back the last
 * pieces (PPBackup remembers the start of the last two) and starting new
 * lines at the current indentation depth. Text is saved only while the
 * status is on (a construct is being read) and the buffer is enabled.
 */

#include "envrnmnt.h"

struct token;

struct prettyPrintData
  {
   int PPBufferStatus;
   int PPBufferEnabled;
   int IndentationDepth;
   size_t PPBufferPosition;
   size_t PPBufferSize;
   size_t BackupPosition1;
   size_t BackupPosition2;
   char *PPBuffer;
  };

inline struct prettyPrintData *PrettyPrintData(void *theEnv)
  { return (struct prettyPrintData *) GetEnvironmentData(theEnv, PRETTY_PRINT_DATA); }

void InitializePrettyPrintData(void *theEnv);
/* The slot's cleanup: frees the buffer. */
void DeallocatePrettyPrintData(void *theEnv);
void FlushPPBuffer(void *theEnv);
void DestroyPPBuffer(void *theEnv);
void SavePPBuffer(void *theEnv, const char *str);
void PPBackup(void *theEnv);
/* Takes back the text of the token just read (SaveTokenPPForm saves it
   again), whether the scanner saved it as one piece or, for an instance
   name, as three. */
void PPBackupToken(void *theEnv, const struct token *theToken);
/* Takes back the text of the token just read and saves it again after a
   blank. */
void PPSpaceBeforeToken(void *theEnv, const struct token *theToken);
char *CopyPPBuffer(void *theEnv);
char *GetPPBuffer(void *theEnv);
void PPCRAndIndent(void *theEnv);
void IncrementIndentDepth(void *theEnv, int value);
void DecrementIndentDepth(void *theEnv, int value);
void SetIndentDepth(void *theEnv, int value);
void SetPPBufferStatus(void *theEnv, int value);
int GetPPBufferStatus(void *theEnv);
int SetPPBufferEnabled(void *theEnv, int value);
int GetPPBufferEnabled(void *theEnv);

/* Runs work() with the status off and answers what it answers: code that
   a construct's parse evaluates (EvaluateDuringConstructParse) and texts
   read while a construct may be read around them (ParseAsideFromConstruct)
   take tokens from other sources (string-to-field, explode$, read, eval),
   which must not enter the construct's text. */
template <typename Work> auto WithPPBufferClosed(void *theEnv, Work work)
  {
   int ppStatus = GetPPBufferStatus(theEnv);
   SetPPBufferStatus(theEnv, FALSE);
   auto result = work();
   SetPPBufferStatus(theEnv, ppStatus);
   return result;
  }

#endif
