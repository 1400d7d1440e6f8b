#ifndef VORTE_CSTRCPSR_H
#define VORTE_CSTRCPSR_H

/*
 * The construct loader: reading a file or a logical name of constructs,
 * finding each construct's beginning, handing it to its kind's parser, and
 * the first step every construct parser shares (name, module qualifier,
 * redefinition, progress output, comment).
 */

#include "envrnmnt.h"
#include "moduldef.h"
#include "pprint.h"
#include "scanner.h"
#include "symbol.h"

struct defmodule;
struct constructHeader;

/* 0 when the file cannot be opened, 1 when every construct parsed, -1
   otherwise. */
int EnvLoad(void *theEnv, const char *fileName);
intBool LoadConstructsFromLogicalName(void *theEnv, const char *readSource);
intBool FindConstructBeginning(void *theEnv, const char *readSource, struct token *theToken,
                               int errorCorrection, int *noErrors);
/* -1 when the name is no construct keyword, else the kind's parser result
   (0 installed, 1 error). */
int ParseConstruct(void *theEnv, const char *name, const char *logicalName);
/* TRUE while a construct is being parsed. A parse evaluates saliences,
   static defaults and global values; what they call must define no other
   construct then (build, load and batch* answer FALSE): the parsers share
   the pretty-print buffer and their scratch state, so the construct under
   way would lose its text or go on with what the other one left there. */
intBool ConstructParseInProgress(void *theEnv);

/* Runs work(), code that a construct's parse evaluates (a global's value,
   a static default, a salience), and answers what it answers. Tokens the
   code reads from other sources stay out of the construct's text, and the
   construct's module is made current again should the code have made
   another current (set-current-module, or a function of another module),
   so that the construct goes into the module it was read for. */
template <typename Work> auto EvaluateDuringConstructParse(void *theEnv, Work work)
  {
   struct defmodule *parseModule = EnvGetCurrentModule(theEnv);
   auto result = WithPPBufferClosed(theEnv, work);
   if (EnvGetCurrentModule(theEnv) != parseModule) EnvSetCurrentModule(theEnv, parseModule);
   return result;
  }

struct symbolHashNode *GetConstructNameAndComment(void *theEnv, const char *readSource,
                                                  struct token *inputToken,
                                                  const char *constructName,
                                                  void *(*findFunction)(void *, const char *),
                                                  int (*deleteFunction)(void *, void *),
                                                  const char *constructSymbol,
                                                  int fullMessageCR, int getComment,
                                                  int moduleNameAllowed);
/* A construct's own name, after any module part, may not hold the module
   separator "::": such a name could be neither found nor deleted. TRUE
   after [CSTRCPSR5] names the kind and the name; every construct parser
   checks the name it defines through this. */
intBool ConstructNameHoldsSeparator(void *theEnv, const char *constructName, const char *name);
/* [CSTRCPSR4]: a construct of that kind and name is in use, so a new one
   cannot take its place. */
void CannotRedefineMessage(void *theEnv, const char *constructName, const char *name);
/* What a construct that failed to parse leaves on "werror": "\nERROR:\n",
   the text read so far (the pretty-print buffer) and "\n". */
void PrintConstructErrorText(void *theEnv);
void ImportExportConflictMessage(void *theEnv, const char *constructName, const char *itemName,
                                 const char *causedByConstruct, const char *causedByName);
void RemoveConstructFromModule(void *theEnv, struct constructHeader *theConstruct);

#endif
