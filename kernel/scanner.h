#ifndef VORTE_SCANNER_H
#define VORTE_SCANNER_H

/*
 * The scanner: characters read from a logical name become tokens. A token
 * has its type, its value (an atom; punctuation and the end of input carry
 * their symbols) and its print form, the text that GetToken saves in the
 * pretty-print buffer (an instance name as three pieces, with its
 * brackets). The text of the token being read grows in the scanner's own
 * buffer, which is freed after each token.
 */

#include "envrnmnt.h"

struct token
  {
   unsigned short type;
   void *value;
   const char *printForm;
  };

struct scannerData
  {
   char *TokenText;
   size_t TokenTextMaximum;
   size_t TokenTextPosition;
   int IgnoreCompletionErrors;
  };

inline struct scannerData *ScannerData(void *theEnv)
  { return (struct scannerData *) GetEnvironmentData(theEnv, SCANNER_DATA); }

void InitializeScannerData(void *theEnv);
/* The slot's cleanup: frees the token text. */
void DeallocateScannerData(void *theEnv);
void GetToken(void *theEnv, const char *logicalName, struct token *theToken);
/* Saves the token's print form in the pretty-print buffer as GetToken does:
   an instance name as "[", its name and "]", three pieces. */
void SaveTokenPPForm(void *theEnv, const struct token *theToken);
/* A NUL byte cannot stand in a text. Wherever input is read (by the
   scanner, into the command buffer, from batch files), a NUL is reported
   as an illegal character ([SCANNER2]) and read as a blank, so that what
   follows it is read as usual; any other character is answered as it is. */
int ReadNulAsBlank(void *theEnv, int inchar);
void CopyToken(struct token *destination, struct token *source);

#endif
