#ifndef VORTE_SCANNER_H
#define VORTE_SCANNER_H

/*
 * The scanner: characters read from a logical name become tokens.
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
void CopyToken(struct token *destination, struct token *source);

#endif
