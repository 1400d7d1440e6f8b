#ifndef VORTE_FACTCOM_H
#define VORTE_FACTCOM_H

/*
 * Fact commands: assert, retract and facts, the fact-duplication setting,
 * assert-string, fact-index, and the fact files written by save-facts and
 * read by load-facts (one printed fact per line).
 */

#include "envrnmnt.h"
#include "evaluatn.h"
#include "expressn.h"
#include "modulutl.h"

void FactCommandDefinitions(void *theEnv);
void AssertCommand(void *theEnv, DATA_OBJECT_PTR rv);
void RetractCommand(void *theEnv);
void AssertStringFunction(void *theEnv, DATA_OBJECT_PTR returnValue);
void FactsCommand(void *theEnv);
/* A module of none lists every fact; -1 leaves start, end or max open. */
void EnvFacts(void *theEnv, const char *logicalName, void *vTheModule,
              long start, long end, long max);
int SetFactDuplicationCommand(void *theEnv);
int GetFactDuplicationCommand(void *theEnv);
int SaveFactsCommand(void *theEnv);
int LoadFactsCommand(void *theEnv);
/* templateList: expressions naming deftemplates, or none for every one. */
intBool EnvSaveFacts(void *theEnv, const char *fileName, int saveCode, struct expr *templateList);
intBool EnvLoadFacts(void *theEnv, const char *fileName);
/* A maximum length of -1 reads the whole text. */
intBool EnvLoadFactsFromString(void *theEnv, const char *theString, long theMax);
int FactIndexFunction(void *theEnv);
struct expr *AssertParse(void *theEnv, struct expr *top, const char *logicalName);

#endif
