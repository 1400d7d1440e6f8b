#ifndef VORTE_PARSEFUN_H
#define VORTE_PARSEFUN_H

/*
 * check-syntax: parses one construct or function call from a string without
 * installing or evaluating it, capturing what is printed on "werror" and
 * "wwarning" meanwhile.
 */

#include "envrnmnt.h"
#include "evaluatn.h"

struct parseFunctionData
  {
   char *ErrorString;
   size_t ErrorPosition;
   size_t ErrorSize;
   char *WarningString;
   size_t WarningPosition;
   size_t WarningSize;
  };

inline struct parseFunctionData *ParseFunctionData(void *theEnv)
  { return (struct parseFunctionData *) GetEnvironmentData(theEnv, PARSEFUN_DATA); }

void ParseFunctionDefinitions(void *theEnv);
void CheckSyntaxFunction(void *theEnv, struct dataObject *returnValue);
int CheckSyntax(void *theEnv, const char *theString, struct dataObject *returnValue);

#endif
