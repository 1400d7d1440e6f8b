#ifndef VORTE_FACTMNGR_H
#define VORTE_FACTMNGR_H

/*
 * The fact manager: working memory. It creates fact records, asserts them
 * (duplicate check, index and time tag, the global fact list and the
 * template's chain, trace, constraint check, matching through the
 * template's pattern network), retracts them, keeps retracted facts as
 * garbage until no value refers to them, and describes facts to the
 * evaluator through the FACT_ADDRESS entity record.
 *
 * A fact is one pooled record with its fields inline: the fixed part and
 * room for max(1, n) fields. It is always returned with that size.
 */

#include <cstddef>
#include <cstdint>

#include "chainidx.h"
#include "envrnmnt.h"
#include "evaluatn.h"
#include "multifld.h"

struct deftemplate;
struct templateSlot;
struct patternMatch;
struct multifieldMarker;
struct factHashEntry;
struct CodeGeneratorItem;
struct patternNodeIndex;
struct primingWalk;
struct levelIndex;

struct fact
  {
   struct patternEntity factHeader;
   struct deftemplate *whichDeftemplate;
   /* One entry per alpha memory the fact entered; retraction consumes it. */
   struct patternMatch *list;
   std::int32_t factIndex;
   unsigned int depth : 15;
   unsigned int garbage : 1;
   /* The global fact list in assertion order; a retracted fact's nextFact
      links the garbage list. */
   struct fact *previousFact;
   struct fact *nextFact;
   struct fact *previousTemplateFact;
   struct fact *nextTemplateFact;
   /* Must stay last: its fields extend past the record's declared end. */
   struct multifield theProposition;
  };

struct factData
  {
   int FactListChanged;
   unsigned WatchFacts;
   struct fact DummyFact;
   struct fact *GarbageFacts;
   struct fact *LastFact;
   struct fact *FactList;
   long NextFactIndex;
   long NumberOfFacts;
   struct patternEntityRecord FactEntityRecord;
   struct deftemplate *PlacementDeftemplate;
   /* The nodes that placing a pattern finds by key (factbld). */
   struct patternNodeIndex *PatternNodeIndex;
   /* The nodes marked for priming a new rule, in walking order (factmch). */
   struct primingWalk *PrimingWalk;
   /* The levels of the networks indexed by their equality constants, and
      the length of a run of failed constant siblings from which a walk
      passes over the rest of its level through the index (factmch). */
   struct levelIndex *ConstantLevels;
   unsigned ConstantLevelThreshold;
   struct CodeGeneratorItem *FactCodeItem;
   struct factHashEntry **FactHashTable;
   int FactDuplication;
   struct fact *PatternFact;
   struct multifieldMarker *PatternMarkers;
   int ScopeChangeCount;
   /* The fact hash table indexed by the facts' values (facthsh.h). */
   struct chainIndex<struct factHashEntry> FactIndex;
   /* The fact whose duplication was checked last, while it waits to enter
      the hash table: its index hash and the spot where the lookup ended,
      which its entry takes again. */
   struct fact *CheckedFact;
   std::uint64_t CheckedFactIndexHash;
   struct chainIndexSpot CheckedFactSpot;
   /* The asserted facts in ascending index order, for the lookups by index:
      an entry is the fact or, once the fact is retracted, its index shifted
      left with the low bit set (fact records are never at odd addresses).
      Vacated entries at the end go at once, the others when they are half
      of the entries. */
   std::uintptr_t *IndexedFacts;
   std::size_t IndexedFactsCapacity;
   std::size_t IndexedFactsCount;
   std::size_t VacatedIndexedFacts;
  };

inline struct factData *FactData(void *theEnv)
  { return (struct factData *) GetEnvironmentData(theEnv, FACTS_DATA); }

/* Bytes of a fact record with room for n fields. */
inline size_t FactRecordSize(long n)
  { return sizeof(struct fact) + sizeof(struct field) * (size_t) ((n > 1) ? (n - 1) : 0); }

void InitializeFacts(void *theEnv);

/* Making facts. */
void *EnvCreateFact(void *theEnv, void *vTheDeftemplate);
struct fact *CreateFactBySize(void *theEnv, long size);
void ReturnFact(void *theEnv, struct fact *theFact);
intBool EnvAssignFactSlotDefaults(void *theEnv, void *vTheFact);
/* FALSE when the slot has no default (implied template, ?NONE); a
   multifield default goes on the ephemeral list when garbageMultifield. */
intBool DeftemplateSlotDefault(void *theEnv, struct deftemplate *theDeftemplate,
                               struct templateSlot *slotPtr, DATA_OBJECT *theResult,
                               int garbageMultifield);
intBool EnvGetFactSlot(void *theEnv, void *vTheFact, const char *slotName,
                       DATA_OBJECT *theValue);
intBool EnvPutFactSlot(void *theEnv, void *vTheFact, const char *slotName,
                       DATA_OBJECT *theValue);
intBool CopyFactSlotValues(void *theEnv, void *theDestination, void *theSource);

/* Asserting and retracting. EnvAssert answers the fact, or none when it was
   not asserted (the record is then freed). EnvRetract answers TRUE when the
   fact was retracted; none retracts every fact. */
void *EnvAssert(void *theEnv, void *vTheFact);
intBool EnvRetract(void *theEnv, void *vTheFact);
void *EnvAssertString(void *theEnv, const char *theString);
void RemoveAllFacts(void *theEnv);

/* Walks and lookups. */
void *EnvGetNextFact(void *theEnv, void *factPtr);
void *GetNextFactInScope(void *theEnv, void *vTheFact);
struct fact *FindIndexedFact(void *theEnv, long factIndexSought);
/* The oldest asserted fact whose index is not below factIndex, if any. */
struct fact *FirstFactFromIndex(void *theEnv, long factIndex);
long EnvFactIndex(void *theEnv, void *factPtr);
long GetNumberOfFacts(void *theEnv);
int EnvGetFactListChanged(void *theEnv);
void EnvSetFactListChanged(void *theEnv, int changed);

/* Counts. The basis counts also hold the fact's values, so that the fact
   behind a firing rule keeps them after retraction. */
void EnvIncrementFactCount(void *theEnv, void *factPtr);
void EnvDecrementFactCount(void *theEnv, void *factPtr);
void IncrementFactBasisCount(void *theEnv, void *factPtr);
void DecrementFactBasisCount(void *theEnv, void *factPtr);
/* Feeds an existing fact into its template's pattern network. */
void MatchFactFunction(void *theEnv, void *vTheFact);

/* Printing. */
void PrintFactIdentifier(void *theEnv, const char *logicalName, void *factPtr);
void PrintFactIdentifierInLongForm(void *theEnv, const char *logicalName, void *factPtr);
void PrintFact(void *theEnv, const char *logicalName, struct fact *factPtr,
               int separateLines, int ignoreDefaults);
void PrintFactWithIdentifier(void *theEnv, const char *logicalName, struct fact *factPtr);
void EnvGetFactPPForm(void *theEnv, char *buffer, size_t bufferLength, void *theFact);

/* Hooks. */
void ResetFacts(void *theEnv);
int ClearFactsReady(void *theEnv);
void RemoveGarbageFacts(void *theEnv);

#endif
