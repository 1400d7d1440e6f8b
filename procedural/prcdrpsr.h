#ifndef VORTE_PRCDRPSR_H
#define VORTE_PRCDRPSR_H

/*
 * The parsers of the procedural primitives (if, while, loop-for-count,
 * progn, bind, return, break, switch) and the list of the variable names
 * bound by bind in the text being parsed, from which procedure bodies number
 * their local variables.
 */

#include "envrnmnt.h"
#include "constrnt.h"
#include "pprint.h"
#include "symbol.h"

/* One name bound in the text being parsed; its 1-based position in the list
   is its local-variable index. The constraint record is owned by the
   entry. */
struct BindInfo
  {
   struct symbolHashNode *name;
   struct constraintRecord *constraints;
   struct BindInfo *next;
  };

struct proceduralParserData
  {
   struct BindInfo *ListOfParsedBindNames;
  };

inline struct proceduralParserData *ProceduralParserData(void *theEnv)
  { return (struct proceduralParserData *) GetEnvironmentData(theEnv, PRCDRPSR_DATA); }

/* Allocates the slot and registers the parsers of the procedural
   functions, which must already be registered. */
void ProceduralFunctionParsers(void *theEnv);

/* The closing text of a call read by its own parser takes the place of the
   last two pieces saved in the pretty-print buffer (the closing token and
   the blank or indentation before it). */
void SaveClosingText(void *theEnv, const char *text);

struct BindInfo *GetParsedBindNames(void *theEnv);
void SetParsedBindNames(void *theEnv, struct BindInfo *newValue);
void ClearParsedBindNames(void *theEnv);
/* The names first bound in a body parsed with a list of its own go in
   front of those bound before it, which follow them. */
void MergeBindNames(void *theEnv, struct BindInfo *oldBindList);
intBool ParsedBindNamesEmpty(void *theEnv);
int AddBindName(void *theEnv, struct symbolHashNode *variableName,
                struct constraintRecord *theConstraint);
int SearchParsedBindNames(void *theEnv, struct symbolHashNode *name);
int CountParsedBindNames(void *theEnv);
void RemoveParsedBindName(void *theEnv, struct symbolHashNode *bname);
struct constraintRecord *FindBindConstraints(void *theEnv, struct symbolHashNode *name);

/* Runs parse() on a text read while a construct may be being parsed around
   it (eval and check-syntax called from a global's value, a default or a
   salience): the construct's pretty-print text gets none of the text's
   tokens and its bind names are kept aside, so both come back untouched;
   the names the text binds are dropped. Answers what parse() answers. */
template <typename Parse> auto ParseAsideFromConstruct(void *theEnv, Parse parse)
  {
   return WithPPBufferClosed(theEnv, [&]()
     {
      struct BindInfo *oldBindList = GetParsedBindNames(theEnv);
      SetParsedBindNames(theEnv, nullptr);
      auto result = parse();
      ClearParsedBindNames(theEnv);
      SetParsedBindNames(theEnv, oldBindList);
      return result;
     });
  }

#endif
