/*
 * Keeps alpha matches in memories linked two ways, into a bucket chain of the environment-wide
 * table and into a list on their pattern header, with a bit map of occupied buckets in step. The
 * values of a pattern's right hash expressions give the hash value that picks the bucket where
 * CreateAlphaMatch appends the match. Matches that are removed or flushed wait on a garbage list
 * until FlushGarbagePartialMatches, while the Destroy functions free at once. The network walks go
 * from a disjunct's last join back through PreviousJoin and share one marked bit per join, so a
 * walk that relies on the marks clears them first.
 */
#include "reteutil.h"

#include <cstddef>
#include <cstring>

#include "engine.h"
#include "factrete.h"
#include "lgcldpnd.h"
#include "memalloc.h"
#include "moduldef.h"
#include "router.h"
#include "ruledef.h"

/********************/
/* Hash values      */
/********************/

/* Hands add the value of each expression from theExpression on, with the
   power of 509 it is weighed by (the first at the given one), each
   evaluated in the context the caller set. */
template <typename Add>
static void ForEachHashedValue(void *theEnv, struct expr *theExpression, std::uint32_t multiplier, Add add)
  {
   // The power advances for every expression, so a value's weight depends on its position alone:
   // from multiplier 1, three expressions are weighed 1, 509 and 259081. The 32-bit product wraps
   // on overflow.
   for (; theExpression != nullptr; theExpression = theExpression->nextArg, multiplier *= 509)
     {
      DATA_OBJECT theResult;
      intBool outcome;
      // The return value only tells whether the expression was a network primitive. The outcome of
      // the primitive itself is dropped, because the hash needs just the value left in theResult.
      if (! EvaluateNetworkPrimitive(theEnv, theExpression, &theResult, &outcome))
        { EvaluateExpression(theEnv, theExpression, &theResult); }
      add(theResult.type, theResult.value, multiplier);
     }
  }

struct rightHashValue ComputeRightHashValue(void *theEnv, struct patternNodeHeader *theHeader)
  {
   // A header without right hash expressions keeps both sums at 0, so all its matches share one
   // bucket.
   struct rightHashValue hash { 0, 0 };
   ForEachHashedValue(theEnv, theHeader->rightHash, 1, [&](unsigned short type, void *value, std::uint32_t multiplier) {
      hash.hashValue += HashValueShare(type, value, multiplier);
      hash.indexKey += AtomIndexShare(type, value, multiplier);
   });
   return hash;
  }

// The starting multiplier lets a caller that has already summed the leading expressions go on from
// there: with two of them done, the rest start at 259081.
template <HashShare Share>
std::uint32_t EvaluatedJoinHashValues(void *theEnv, struct expr *theExpression, std::uint32_t multiplier,
                                      struct partialMatch *lbinds, struct joinNode *theJoin)
  {
   // The scope is set before the first evaluation because the expressions read the match and join
   // from it. There is no right match here, so they can depend on the left binds only.
   JoinTestScope context(theEnv, lbinds, nullptr, theJoin);
   std::uint32_t hashValue = 0;
   ForEachHashedValue(theEnv, theExpression, multiplier, [&](unsigned short type, void *value, std::uint32_t power) {
      hashValue += Share(type, value, power);
   });
   return hashValue;
  }

// The template's body is known only to this source, and the header declares these two
// instantiations extern. Another Share function would need its own instantiation here to link.
template std::uint32_t EvaluatedJoinHashValues<HashValueShare>(void *, struct expr *, std::uint32_t,
                                                              struct partialMatch *, struct joinNode *);
template std::uint32_t EvaluatedJoinHashValues<AtomIndexShare>(void *, struct expr *, std::uint32_t,
                                                              struct partialMatch *, struct joinNode *);

/********************/
/* Alpha memory     */
/********************/

struct alphaMemoryHash *FindAlphaMemory(void *theEnv, struct patternNodeHeader *theHeader,
                                        unsigned long bucket)
  {
   // The argument is a bucket number already reduced by AlphaMemoryHashValue, not a hash value; it
   // indexes both the table and the bit map unchecked.
   return LookupAlphaMemory(DefruleData(theEnv)->AlphaMemoryTable, EngineData(theEnv)->AlphaBucketsInUse,
                            theHeader, bucket);
  }

/* A new, empty memory heads its bucket chain and ends its header's list. */
static struct alphaMemoryHash *CreateAlphaMemory(void *theEnv, struct patternNodeHeader *theHeader,
                                                 unsigned long bucket)
  {
   struct alphaMemoryHash **theTable = DefruleData(theEnv)->AlphaMemoryTable;
   struct alphaMemoryHash *theMemory = get_struct(theEnv, alphaMemoryHash);

   theMemory->bucket = (std::uint32_t) bucket;
   theMemory->owner = theHeader;
   theMemory->alphaMemory = nullptr;
   theMemory->endOfQueue = nullptr;

   theMemory->prev = nullptr;
   theMemory->next = theTable[bucket];
   if (theMemory->next != nullptr) theMemory->next->prev = theMemory;
   theTable[bucket] = theMemory;
   // Bucket 130 is bit 2 of word 2. If the bit were left clear, LookupAlphaMemory would miss this
   // memory and the next match would get a second one for the same header and bucket.
   EngineData(theEnv)->AlphaBucketsInUse[bucket / 64] |= std::uint64_t { 1 } << (bucket % 64);

   // Appending at the tail makes a walk from firstHash meet the memories in the order they were
   // made.
   theMemory->nextHash = nullptr;
   theMemory->prevHash = theHeader->lastHash;
   if (theHeader->lastHash == nullptr) theHeader->firstHash = theMemory;
   else theHeader->lastHash->nextHash = theMemory;
   theHeader->lastHash = theMemory;

   return theMemory;
  }

// Takes the memory out of both of its lists and frees the record, but not the matches in it; the
// caller deals with those first.
static void UnlinkAlphaMemory(void *theEnv, struct patternNodeHeader *theHeader,
                              struct alphaMemoryHash *theMemory)
  {
   std::uint32_t bucket = theMemory->bucket;
   if (theMemory->prev == nullptr)
     {
      DefruleData(theEnv)->AlphaMemoryTable[bucket] = theMemory->next;
      // Memories of other headers may share the bucket, so its bit is cleared only when the chain
      // becomes empty.
      if (theMemory->next == nullptr)
        { EngineData(theEnv)->AlphaBucketsInUse[bucket / 64] &= ~(std::uint64_t { 1 } << (bucket % 64)); }
     }
   else theMemory->prev->next = theMemory->next;
   if (theMemory->next != nullptr) theMemory->next->prev = theMemory->prev;
   /* The bit map of the buckets in use marks exactly the buckets that hold
      a memory. */
   VORTE_ASSERT((DefruleData(theEnv)->AlphaMemoryTable[bucket] == nullptr) ==
                (((EngineData(theEnv)->AlphaBucketsInUse[bucket / 64] >> (bucket % 64)) & 1) == 0));

   // The header's list has two ends to keep: a missing neighbour on either side means firstHash or
   // lastHash must move instead.
   if (theMemory->prevHash == nullptr) theHeader->firstHash = theMemory->nextHash;
   else theMemory->prevHash->nextHash = theMemory->nextHash;
   if (theMemory->nextHash == nullptr) theHeader->lastHash = theMemory->prevHash;
   else theMemory->nextHash->prevHash = theMemory->prevHash;

   rtn_struct(theEnv, alphaMemoryHash, theMemory);
  }

// The entity is held by pointer, while the markers are copied, so the caller keeps its own marker
// list and the match frees only its copy.
struct partialMatch *CreateAlphaMatch(void *theEnv, void *theEntity, struct multifieldMarker *markers,
                                      struct patternNodeHeader *theHeader, struct rightHashValue hash)
  {
   struct partialMatch *theMatch = NewPartialMatch(theEnv, PM_ALPHA, 1, FALSE, FALSE);
   // The field holds 13 bits, so the mask is 8191 and a hash value of 10000 is kept as 1808. The
   // bucket below is taken from the full value.
   theMatch->hashValue = hash.hashValue & ((1U << PARTIAL_MATCH_HASH_BITS) - 1);
   theMatch->hashExpression = theHeader->rightHash;
   theMatch->owner = theHeader;

   unsigned long bucket = AlphaMemoryHashValue(theHeader, hash.hashValue);
   struct alphaMatch *afPtr = get_struct(theEnv, alphaMatch);
   afPtr->matchingItem = (struct patternEntity *) theEntity;
   afPtr->markers = CopyMultifieldMarkers(theEnv, markers);
   afPtr->next = nullptr;
   // The match keeps only part of its hash value, from which the bucket could not be worked out
   // again, so removal relies on this stored number.
   afPtr->bucket = (std::uint32_t) bucket;
   afPtr->indexKey = hash.indexKey;
   theMatch->binds[0].theMatch = afPtr;

   struct alphaMemoryHash *theMemory = FindAlphaMemory(theEnv, theHeader, bucket);
   if (theMemory == nullptr) theMemory = CreateAlphaMemory(theEnv, theHeader, bucket);

   // In a new memory endOfQueue is null, which correctly gives the first match no predecessor.
   // NewPartialMatch has already cleared nextInMemory.
   theMatch->prevInMemory = theMemory->endOfQueue;
   if (theMemory->endOfQueue == nullptr) theMemory->alphaMemory = theMatch;
   else theMemory->endOfQueue->nextInMemory = theMatch;
   theMemory->endOfQueue = theMatch;

   return theMatch;
  }

// The garbage list is threaded through nextInMemory, so the match must be out of its memory's
// list, and a caller walking that list must have read the successor.
static void PushOnGarbage(void *theEnv, struct partialMatch *theMatch)
  {
   theMatch->nextInMemory = EngineData(theEnv)->GarbagePartialMatches;
   EngineData(theEnv)->GarbagePartialMatches = theMatch;
  }

/* An alpha match leaves its memory while its entity still exists. */
static void LeaveAlphaMemory(void *theEnv, struct partialMatch *theMatch)
  {
   theMatch->prevInMemory = nullptr;
   PushOnGarbage(theEnv, theMatch);
  }

/* The memory is looked up only when the match is at one of its ends. */
void RemoveAlphaMemoryMatches(void *theEnv, struct patternNodeHeader *theHeader,
                              struct partialMatch *theMatch, struct alphaMatch *theAlphaMatch)
  {
   // Stays null when the match has neighbours on both sides. With matches A, B and C, removing B
   // needs no lookup, and removing A or C needs one.
   struct alphaMemoryHash *theMemory = nullptr;

   if (theMatch->prevInMemory != nullptr)
     { theMatch->prevInMemory->nextInMemory = theMatch->nextInMemory; }
   else
     {
      theMemory = FindAlphaMemory(theEnv, theHeader, theAlphaMatch->bucket);
      VORTE_ASSERT((theMemory != nullptr) && (theMemory->alphaMemory == theMatch));
      theMemory->alphaMemory = theMatch->nextInMemory;
     }

   if (theMatch->nextInMemory != nullptr)
     { theMatch->nextInMemory->prevInMemory = theMatch->prevInMemory; }
   else
     {
      // A match that was also the first has had its memory found above, so a memory of one match
      // is looked up once.
      if (theMemory == nullptr) theMemory = FindAlphaMemory(theEnv, theHeader, theAlphaMatch->bucket);
      VORTE_ASSERT((theMemory != nullptr) && (theMemory->endOfQueue == theMatch));
      theMemory->endOfQueue = theMatch->prevInMemory;
     }

   // Comes after the neighbours are joined, since the push overwrites nextInMemory.
   LeaveAlphaMemory(theEnv, theMatch);

   // A memory can become empty only by losing its sole match, which is at both ends, so a null
   // theMemory here means others remain.
   if ((theMemory != nullptr) && (theMemory->alphaMemory == nullptr))
     { UnlinkAlphaMemory(theEnv, theHeader, theMemory); }
  }

// Takes the full hash value and reduces it to a bucket itself, unlike FindAlphaMemory.
struct partialMatch *GetAlphaMemory(void *theEnv, struct patternNodeHeader *theHeader,
                                    unsigned long hashOffset)
  {
   return LookupAlphaMemoryMatches(DefruleData(theEnv)->AlphaMemoryTable, EngineData(theEnv)->AlphaBucketsInUse,
                                   theHeader, hashOffset);
  }

// Frees nothing, so it suits a new header or one whose memories are already gone.
void InitializeAlphaMemory(struct patternNodeHeader *theHeader)
  {
   theHeader->firstHash = nullptr;
   theHeader->lastHash = nullptr;
  }

void FlushAlphaMemory(void *theEnv, struct patternNodeHeader *theHeader)
  {
   // UnlinkAlphaMemory moves firstHash on to the next memory, which is what ends this loop.
   while (theHeader->firstHash != nullptr)
     {
      struct alphaMemoryHash *theMemory = theHeader->firstHash;
      struct partialMatch *theMatch = theMemory->alphaMemory;
      while (theMatch != nullptr)
        {
         struct partialMatch *nextMatch = theMatch->nextInMemory;
         // Cuts the children's parent links as well, so nothing done later to a child reaches a
         // match on the garbage list.
         UnlinkBetaPartialMatchfromAlphaAndBetaLineage(theMatch);
         LeaveAlphaMemory(theEnv, theMatch);
         theMatch = nextMatch;
        }
      theMemory->alphaMemory = nullptr;
      theMemory->endOfQueue = nullptr;
      UnlinkAlphaMemory(theEnv, theHeader, theMemory);
     }
  }

// Frees the matches at once without unlinking parents or children. With unlinkFromBuckets FALSE
// the table and the bit map are left as they were and still refer to the freed records, so neither
// may be used for lookups afterwards.
void DestroyAlphaMemory(void *theEnv, struct patternNodeHeader *theHeader, intBool unlinkFromBuckets)
  {
   struct alphaMemoryHash *theMemory = theHeader->firstHash;
   while (theMemory != nullptr)
     {
      // Read first, because both branches below free the record that holds the link.
      struct alphaMemoryHash *nextMemory = theMemory->nextHash;
      DestroyAlphaBetaMemory(theEnv, theMemory->alphaMemory);
      if (unlinkFromBuckets) UnlinkAlphaMemory(theEnv, theHeader, theMemory);
      else rtn_struct(theEnv, alphaMemoryHash, theMemory);
      theMemory = nextMemory;
     }
   InitializeAlphaMemory(theHeader);
  }

void InitializePatternHeader(void *theEnv, struct patternNodeHeader *theHeader)
  {
   InitializeAlphaMemory(theHeader);
   theHeader->entryJoin = nullptr;
   theHeader->rightHash = nullptr;
   theHeader->singlefieldNode = FALSE;
   theHeader->multifieldNode = FALSE;
   theHeader->stopNode = FALSE;
   theHeader->marked = FALSE;
   theHeader->beginSlot = FALSE;
   theHeader->endSlot = FALSE;
   // Patterns made while an incremental reset is under way start out flagged for initialization.
   theHeader->initialize = EngineData(theEnv)->IncrementalReset ? 1 : 0;
  }

/************************/
/* Making partial matches */
/************************/

struct partialMatch *AddSingleMatch(void *theEnv, struct partialMatch *list, struct alphaMatch *value,
                                    int addActivationSlot, int addDependencySlot)
  {
   // A list of 3 binds gives a match of 4 with the new value at index 3. The alpha matches are
   // shared by pointer, not copied.
   struct partialMatch *linker =
      NewPartialMatch(theEnv, PM_BETA, list->bcount + 1, addActivationSlot, addDependencySlot);
   CopyBinds(linker->binds, list->binds, list->bcount);
   linker->binds[list->bcount].theMatch = value;
   return linker;
  }

/* A match of no patterns whose one bind is an alpha match without an
   entity; its owner frees that alpha match. */
struct partialMatch *NewPseudoFactPartialMatch(void *theEnv)
  {
   // The bind count is 0, but PartialMatchSize reserves room for at least one entry, so binds[0]
   // can be written. The kind sets betaMemory, so freeing the match leaves the alpha match alone.
   struct partialMatch *linker = NewPartialMatch(theEnv, PM_PSEUDO, 0, FALSE, FALSE);

   struct alphaMatch *tempAlpha = get_struct(theEnv, alphaMatch);
   tempAlpha->matchingItem = nullptr;
   tempAlpha->markers = nullptr;
   tempAlpha->next = nullptr;
   tempAlpha->bucket = 0;
   tempAlpha->indexKey = 0;
   linker->binds[0].theMatch = tempAlpha;
   return linker;
  }

struct multifieldMarker *CopyMultifieldMarkers(void *theEnv, struct multifieldMarker *theMarkers)
  {
   // The tail pointer keeps the copy in the original order; an empty list gives null.
   struct multifieldMarker *head = nullptr, *last = nullptr;

   for (; theMarkers != nullptr; theMarkers = theMarkers->next)
     {
      struct multifieldMarker *newMark = get_struct(theEnv, multifieldMarker);
      newMark->whichField = theMarkers->whichField;
      // The union is copied whole, so it does not matter which of its members is in use.
      newMark->where = theMarkers->where;
      newMark->startPosition = theMarkers->startPosition;
      newMark->endPosition = theMarkers->endPosition;
      newMark->next = nullptr;
      if (last == nullptr) head = newMark;
      else last->next = newMark;
      last = newMark;
     }
   return head;
  }

/********************/
/* Freeing          */
/********************/

void FlushAlphaBetaMemory(void *theEnv, struct partialMatch *pfl)
  {
   while (pfl != nullptr)
     {
      struct partialMatch *pfltemp = pfl->nextInMemory;
      UnlinkBetaPartialMatchfromAlphaAndBetaLineage(pfl);
      // Alpha matches and free not-matches go on the garbage list. The others are returned, though
      // ReturnPartialMatch still defers a busy one.
      if ((! pfl->betaMemory) || (pfl->notOriginf && (! pfl->blocked)))
        { PushOnGarbage(theEnv, pfl); }
      else
        { ReturnPartialMatch(theEnv, pfl); }
      pfl = pfltemp;
     }
  }

// For alpha matches only: the first bind of a beta match usually points to a record that an alpha
// match owns. The entity is not touched.
static void ReturnAlphaMatchRecord(void *theEnv, struct partialMatch *waste)
  {
   struct alphaMatch *theAlpha = AlphaMatchOf(waste);
   ReturnMarkers(theEnv, theAlpha->markers);
   rtn_struct(theEnv, alphaMatch, theAlpha);
  }

// Leaves the links of parents and children as they are, so nothing may follow them to these
// matches afterwards.
void DestroyAlphaBetaMemory(void *theEnv, struct partialMatch *pfl)
  {
   while (pfl != nullptr)
     {
      struct partialMatch *pfltemp = pfl->nextInMemory;
      DestroyPartialMatch(theEnv, pfl);
      pfl = pfltemp;
     }
  }

void ReturnPartialMatchInFull(void *theEnv, struct partialMatch *waste)
  {
   /* Only a rule's basis, a beta match, is busy. */
   VORTE_ASSERT(waste->betaMemory || (! waste->busy));
   if (waste->busy)
     {
      PushOnGarbage(theEnv, waste);
      return;
     }

   if (! waste->betaMemory) ReturnAlphaMatchRecord(theEnv, waste);
   // The dependency list hangs from a slot inside the block, so it is released before the block
   // is.
   if (waste->dependentsf) RemovePMDependencies(theEnv, waste);
   // The size is worked out again from bcount and the slot flags, which must therefore not change
   // after allocation: 3 binds and both slots make 5 entries, 4 beyond the one in the struct.
   rtn_mem(theEnv, PartialMatchSize(waste), waste);
  }

// Unlike ReturnPartialMatchInFull, ignores the busy flag and frees immediately.
void DestroyPartialMatch(void *theEnv, struct partialMatch *waste)
  {
   if (! waste->betaMemory) ReturnAlphaMatchRecord(theEnv, waste);
   if (waste->dependentsf) DestroyPMDependencies(theEnv, waste);
   rtn_mem(theEnv, PartialMatchSize(waste), waste);
  }

void DeletePartialMatches(void *theEnv, struct partialMatch *listOfPMs)
  {
   while (listOfPMs != nullptr)
     {
      struct partialMatch *nextPM = listOfPMs->nextInMemory;
      // Logical support is withdrawn while the match still exists, because the list of dependents
      // is found through it.
      if (listOfPMs->dependentsf) RemoveLogicalSupport(theEnv, listOfPMs);
      ReturnPartialMatch(theEnv, listOfPMs);
      listOfPMs = nextPM;
     }
  }

void ReturnMarkers(void *theEnv, struct multifieldMarker *waste)
  {
   ReturnStructChain(theEnv, waste);
  }

void FlushGarbagePartialMatches(void *theEnv)
  {
   struct engineData *data = EngineData(theEnv);
   while (data->GarbagePartialMatches != nullptr)
     {
      struct partialMatch *theMatch = data->GarbagePartialMatches;
      // The head is taken off before it is freed, and the loop reads the list afresh each time, so
      // a match pushed meanwhile is handled too.
      data->GarbagePartialMatches = theMatch->nextInMemory;
      // A match still busy would be pushed straight back by ReturnPartialMatchInFull, and the loop
      // would never end.
      theMatch->busy = FALSE;
      ReturnPartialMatch(theEnv, theMatch);
     }
  }

/********************/
/* Inspection       */
/********************/

intBool FindEntityInPartialMatch(struct patternEntity *theEntity, struct partialMatch *thePartialMatch)
  {
   // Leaves out the last bind of a not-match, which holds a blocking partial match and must not be
   // read as an alpha match.
   unsigned count = EntityBindCount(thePartialMatch);
   for (unsigned i = 0; i < count; i++)
     {
      struct alphaMatch *theMatch = thePartialMatch->binds[i].theMatch;
      if ((theMatch != nullptr) && (theMatch->matchingItem == theEntity)) return TRUE;
     }
   return FALSE;
  }

intBool PartialMatchInvalid(void *, struct partialMatch *)
  { return FALSE; }

void PrintPartialMatch(void *theEnv, const char *logicalName, struct partialMatch *list)
  {
   unsigned count = EntityBindCount(list);
   // Runs over all binds, not just those with entities, so that positions stay visible: three
   // binds with an empty middle one print as the first, two commas and the third.
   for (unsigned i = 0; i < list->bcount; i++)
     {
      struct alphaMatch *theMatch = (i < count) ? list->binds[i].theMatch : nullptr;
      if ((theMatch != nullptr) && (theMatch->matchingItem != nullptr))
        {
         struct patternEntity *matchingItem = theMatch->matchingItem;
         (*matchingItem->theInfo->base.shortPrintFunction)(theEnv, logicalName, matchingItem);
        }
      if (i + 1 < list->bcount) EnvPrintRouter(theEnv, logicalName, ",");
     }
  }

/********************/
/* Network walks    */
/********************/

/* Calls the action for every disjunct of every rule of every module. */
template <typename DisjunctAction>
static void ForEveryDisjunct(void *theEnv, DisjunctAction action)
  {
   for (struct defmodule *theModule = EnvGetNextDefmodule(theEnv, nullptr);
        theModule != nullptr;
        theModule = EnvGetNextDefmodule(theEnv, theModule))
     {
      struct defruleModule *theItem = GetDefruleModuleItem(theEnv, theModule);
      for (struct defrule *theRule = (struct defrule *) theItem->header.firstItem;
           theRule != nullptr;
           theRule = (struct defrule *) theRule->header.next)
        {
         // The module's list holds the first disjunct of each rule; the others are reached only
         // through this chain.
         for (struct defrule *theDisjunct = theRule; theDisjunct != nullptr; theDisjunct = theDisjunct->disjunct)
           { action(theDisjunct); }
        }
     }
  }

void MarkRuleNetwork(void *theEnv, int value)
  {
   ForEveryDisjunct(theEnv, [value](struct defrule *theDisjunct)
     {
      for (struct joinNode *theJoin = theDisjunct->lastJoin; theJoin != nullptr; theJoin = PreviousJoin(theJoin))
        { theJoin->marked = value ? 1 : 0; }
     });
  }

void TagRuleNetwork(void *theEnv, long *moduleCount, long *ruleCount, long *joinCount)
  {
   *moduleCount = 0;
   *ruleCount = 0;
   *joinCount = 0;

   // A mark left by an earlier walk would make the numbering below skip that join and leave it
   // with an old number.
   MarkRuleNetwork(theEnv, 0);

   for (struct defmodule *theModule = EnvGetNextDefmodule(theEnv, nullptr);
        theModule != nullptr;
        theModule = EnvGetNextDefmodule(theEnv, theModule))
     { (*moduleCount)++; }

   ForEveryDisjunct(theEnv, [&](struct defrule *theDisjunct)
     {
      // Each disjunct takes a number of its own, so a rule with two disjuncts counts as two.
      theDisjunct->header.bsaveID = *ruleCount;
      (*ruleCount)++;
      for (struct joinNode *theJoin = theDisjunct->lastJoin; theJoin != nullptr; theJoin = PreviousJoin(theJoin))
        {
         // Joins shared between disjuncts are numbered once. If one rule has joins A, B and the
         // next A, C, the walks give B 0, A 1 and C 2, and the count is 3.
         if (theJoin->marked) continue;
         theJoin->marked = 1;
         theJoin->bsaveID = (std::uint32_t) *joinCount;
         (*joinCount)++;
        }
     });
  }

int GetPatternNumberFromJoin(struct joinNode *joinPtr)
  {
   int whichOne = 0;
   // A join from the right closes a nested group and adds no pattern itself, but the walk goes on
   // through the group's joins and counts them. A null join gives 0.
   for (; joinPtr != nullptr; joinPtr = PreviousJoin(joinPtr))
     { if (! joinPtr->joinFromTheRight) whichOne++; }
   return whichOne;
  }

// Recursion goes down a level and the loop goes across siblings. The mark stops a join reached by
// two paths from printing its rule twice.
static void TraceErrorToRuleDriver(void *theEnv, struct joinNode *joinPtr, const char *indentSpaces,
                                   intBool withSiblings)
  {
   for (; joinPtr != nullptr; joinPtr = withSiblings ? joinPtr->rightDriveNode : nullptr)
     {
      if (joinPtr->marked) continue;
      joinPtr->marked = 1;
      if (joinPtr->ruleToActivate != nullptr)
        {
         EnvPrintRouter(theEnv, WERROR, indentSpaces);
         EnvPrintRouter(theEnv, WERROR, GetConstructNameString(&joinPtr->ruleToActivate->header));
         EnvPrintRouter(theEnv, WERROR, "\n");
        }
      // Below the starting join all siblings are followed, whatever the caller passed, since they
      // are all fed by this join.
      TraceErrorToRuleDriver(theEnv, joinPtr->nextLevel, indentSpaces, TRUE);
     }
  }

/* The rules fed by the join: the one it completes and those of the joins
   below it, a join that completes a rule and feeds others included. Its
   siblings feed other rules and are not followed. */
void TraceErrorToRule(void *theEnv, struct joinNode *joinPtr, const char *indentSpaces)
  {
   // The driver passes over marked joins, so marks left by TagRuleNetwork or an earlier trace
   // would hide rules.
   MarkRuleNetwork(theEnv, 0);
   TraceErrorToRuleDriver(theEnv, joinPtr, indentSpaces, FALSE);
  }
