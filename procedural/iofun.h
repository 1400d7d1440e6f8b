#ifndef VORTE_IOFUN_H
#define VORTE_IOFUN_H

/*
 * The I/O functions: printout and format write values to a logical name;
 * read, readline, read-number and get-char read from one; open and close
 * attach files to logical names; remove and rename act on files; set-locale
 * names the locale under which format and read-number write and read
 * numbers. The process locale is switched to that name only around each
 * such conversion and put back at once.
 */

#include "envrnmnt.h"
#include "evaluatn.h"
#include "symbol.h"

struct ioFunctionData
  {
   /* The locale name of format and read-number, held with its count
      incremented. */
   struct symbolHashNode *locale;
  };

inline struct ioFunctionData *IOFunctionData(void *theEnv)
  { return (struct ioFunctionData *) GetEnvironmentData(theEnv, IO_FUNCTION_DATA); }

void IOFunctionDefinitions(void *theEnv);
void PrintoutFunction(void *theEnv);
void ReadFunction(void *theEnv, DATA_OBJECT_PTR_ARG returnValue);
int OpenFunction(void *theEnv);
int CloseFunction(void *theEnv);
int GetCharFunction(void *theEnv);
int RemoveFunction(void *theEnv);
int RenameFunction(void *theEnv);
void *FormatFunction(void *theEnv);
void ReadlineFunction(void *theEnv, DATA_OBJECT_PTR_ARG returnValue);
void SetLocaleFunction(void *theEnv, DATA_OBJECT_PTR_ARG returnValue);
void ReadNumberFunction(void *theEnv, DATA_OBJECT_PTR_ARG returnValue);

#endif
