#ifndef VORTE_FACTHSH_H
#define VORTE_FACTHSH_H

/*
 * The fact hash table: 7717 fixed buckets of asserted facts keyed by their
 * relation and values, which serve the duplicate check, and the
 * fact-duplication setting that turns the check off. An index by value kept
 * beside the buckets (chainidx.h) finds a fact's entry without walking its
 * bucket, however many facts share it.
 */

#include "envrnmnt.h"

struct fact;

#define SIZE_FACT_HASH 7717

struct factHashEntry
  {
   struct fact *theFact;
   struct factHashEntry *next;
  };

void InitializeFactHashTable(void *theEnv);
/* Frees every entry and the bucket array. */
void DestroyFactHashTable(void *theEnv);
unsigned long HashFact(struct fact *theFact);
/* The fact's bucket, or -1 when an identical fact is asserted already; the
   new fact is then freed and the existing one gains the current logical
   support. */
long HandleFactDuplication(void *theEnv, void *theFact);
/* The asserted fact of the same template and values that the duplicate check
   finds (of several, the one entered last), or none. */
struct fact *FindIdenticalFact(void *theEnv, struct fact *theFact);
void AddHashedFact(void *theEnv, struct fact *theFact, unsigned long hashValue);
intBool RemoveHashedFact(void *theEnv, struct fact *theFact);
intBool EnvGetFactDuplication(void *theEnv);
intBool EnvSetFactDuplication(void *theEnv, int value);
/* Whether the index holds exactly the entries of the buckets, in their
   chains; for checks. */
intBool FactIndexAgrees(void *theEnv);

#endif
