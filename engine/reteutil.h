#ifndef VORTE_RETEUTIL_H
#define VORTE_RETEUTIL_H

/*
 * The records of the join network and the operations on them: the hashed
 * alpha memories, the hash values of left and right matches, making,
 * linking and freeing partial matches, and the walks of the rule network
 * (marking, numbering for images, tracing an error to its rules).
 *
 * A pattern network ends in terminal nodes, each headed by a
 * patternNodeHeader that owns a hashed alpha memory: the alpha matches of
 * that node whose hash values fall into one bucket of the environment-wide
 * alpha memory table share one alphaMemoryHash. Joins combine the partial
 * matches of their left input with the matches entering from the right and
 * keep what they produce in their beta memory.
 *
 * A partial match is one pool block: the fixed head, bcount binds, then an
 * activation slot when activationf is set and a dependents slot when
 * dependentsf is set. Beta matches are freed as soon as they are removed
 * unless they are the basis of the rule now firing; removed alpha matches,
 * such a basis and the free not-matches of a deleted join wait on
 * EngineData.GarbagePartialMatches until FlushGarbagePartialMatches.
 */

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "envrnmnt.h"
#include "evaluatn.h"
#include "expressn.h"
#include "memalloc.h"
#include "setup.h"
#include "symbol.h"

struct defrule;
struct joinNode;
struct alphaMemoryHash;
struct memoryIndex;

/* Buckets of DefruleData.AlphaMemoryTable. */
#define ALPHA_MEMORY_HASH_SIZE 63559

/* The widths of the join and match fields that bound a rule's size. */
#define MAXIMUM_JOIN_DEPTH 127
#define MAXIMUM_BIND_COUNT 511
#define PARTIAL_MATCH_HASH_BITS 13

/* Where a multifield variable or wildcard of a pattern was bound. */
struct multifieldMarker
  {
   std::int32_t whichField;
   union
     {
      void *whichSlot;
      short int whichSlotNumber;
     } where;
   std::int32_t startPosition;
   std::int32_t endPosition;
   struct multifieldMarker *next;
  };

/* The head of every terminal pattern node. */
struct patternNodeHeader
  {
   struct alphaMemoryHash *firstHash;
   struct alphaMemoryHash *lastHash;
   struct joinNode *entryJoin;
   struct expr *rightHash;
   unsigned int singlefieldNode : 1;
   unsigned int multifieldNode : 1;
   unsigned int stopNode : 1;
   unsigned int initialize : 1;
   unsigned int marked : 1;
   unsigned int beginSlot : 1;
   unsigned int endSlot : 1;
  };

/* One entity's match of one pattern, with the bucket of the alpha memory
   table that holds it and the key its values give it in the memory indexes
   of the joins it enters (AtomIndexShare; the partial match keeps the low
   bits of its hash value). */
struct alphaMatch
  {
   struct patternEntity *matchingItem;
   struct multifieldMarker *markers;
   struct alphaMatch *next;
   std::uint32_t bucket;
   std::uint32_t indexKey;
  };

/* What a pattern's right hash expressions give the entity being matched:
   the hash value of its alpha memory and match, and its key in the memory
   indexes of the joins it enters. Both are 0 without join hashing. */
struct rightHashValue
  {
   std::uint32_t hashValue;
   std::uint32_t indexKey;
  };

/* A bind of a partial match: the alpha match of a pattern, or in the last
   bind of a not-match its blocker; the slots after the binds hold an
   activation and a dependency list. */
union genericMatch
  {
   void *theValue;
   struct alphaMatch *theMatch;
  };

struct partialMatch
  {
   unsigned int betaMemory : 1;
   unsigned int busy : 1;
   unsigned int activationf : 1;
   unsigned int dependentsf : 1;
   unsigned int notOriginf : 1;
   unsigned int blocked : 1;
   unsigned int bcount : 9;
   unsigned int hashValue : 13;
   /* Entered in the indexes over its join's beta list (betaidx.h). */
   unsigned int indexed : 1;
   void *owner;
   struct expr *hashExpression;
   struct partialMatch *nextInMemory;
   struct partialMatch *prevInMemory;
   struct partialMatch *children;
   struct partialMatch *rightParent;
   struct partialMatch *nextRightChild;
   struct partialMatch *prevRightChild;
   struct partialMatch *leftParent;
   struct partialMatch *nextLeftChild;
   struct partialMatch *prevLeftChild;
   union genericMatch binds[1];
  };

/* One alpha memory: the matches of one header in one hash bucket. */
struct alphaMemoryHash
  {
   std::uint32_t bucket;
   struct patternNodeHeader *owner;
   struct partialMatch *alphaMemory;
   struct partialMatch *endOfQueue;
   struct alphaMemoryHash *nextHash;
   struct alphaMemoryHash *prevHash;
   struct alphaMemoryHash *next;
   struct alphaMemoryHash *prev;
  };

/* An entry of an entity's list of its alpha matches. */
struct patternMatch
  {
   struct patternMatch *next;
   struct partialMatch *theMatch;
   struct patternNodeHeader *matchingPattern;
  };

/* A join's use of an index of a memory (betaidx.h): the index, none until
   the join's walks of the memory have outweighed the matches entering it,
   and those two counts. */
struct memoryIndexUse
  {
   struct memoryIndex *index;
   unsigned long entries;
   unsigned long walks;
  };

struct joinNode
  {
   unsigned int firstJoin : 1;
   unsigned int logicalJoin : 1;
   unsigned int joinFromTheRight : 1;
   unsigned int patternIsNegated : 1;
   unsigned int initialize : 1;
   unsigned int marked : 1;
   unsigned int rhsType : 3;
   unsigned int depth : 7;
   std::uint32_t bsaveID;
   struct partialMatch *beta;
   struct partialMatch *blockedList;
   struct expr *networkTest;
   struct expr *leftHash;
   void *rightSideEntryStructure;
   struct joinNode *nextLevel;
   struct joinNode *lastLevel;
   struct joinNode *rightDriveNode;
   struct joinNode *rightMatchNode;
   struct defrule *ruleToActivate;
   /* The index of the left memory that the join's right entries walk, at
      a join from the right the index of its nested group's memory that
      its left entries walk, and the indexes of joins over this join's
      beta list (betaidx.h). */
   struct memoryIndexUse leftMemoryUse;
   struct memoryIndexUse groupMemoryUse;
   struct memoryIndex *memoryIndexes;
  };

/* The bytes of a partial match with these binds and slots. */
inline std::size_t PartialMatchSize(unsigned bcount, unsigned activationf, unsigned dependentsf)
  {
   unsigned entries = bcount + activationf + dependentsf;
   if (entries == 0) entries = 1;
   return sizeof(struct partialMatch) + (entries - 1) * sizeof(union genericMatch);
  }

inline std::size_t PartialMatchSize(const struct partialMatch *pm)
  { return PartialMatchSize(pm->bcount, pm->activationf, pm->dependentsf); }

/* The activation slot (only when activationf is set) and the dependents
   slot (only when dependentsf is set). */
inline void *&ActivationSlot(struct partialMatch *pm)
  { return pm->binds[pm->bcount].theValue; }

inline void *&DependentsSlot(struct partialMatch *pm)
  { return pm->binds[pm->bcount + pm->activationf].theValue; }

/* The activation of a match, or none when it has no activation slot. */
inline void *MatchActivation(struct partialMatch *pm)
  { return pm->activationf ? ActivationSlot(pm) : nullptr; }

/* The dependency list of a match, or none when it has no dependents slot. */
inline void *MatchDependents(struct partialMatch *pm)
  { return pm->dependentsf ? DependentsSlot(pm) : nullptr; }

/* The binds that hold entity matches: all of them but, in a not-match, the
   last, which holds the blocker. */
inline unsigned EntityBindCount(const struct partialMatch *pm)
  { return pm->notOriginf ? pm->bcount - 1 : pm->bcount; }

/* The alpha match record of bind i, or none. */
inline struct alphaMatch *BindAlphaMatch(struct partialMatch *pm, unsigned i)
  { return pm->binds[i].theMatch; }

/* The alpha match record that an alpha partial match holds. */
inline struct alphaMatch *AlphaMatchOf(struct partialMatch *alphaPM)
  { return alphaPM->binds[0].theMatch; }

/* Calls the evaluation operation of a primitive's descriptor with the
   expression made the evaluating one, as the evaluator would. */
inline intBool CallNetworkPrimitive(void *theEnv, const struct entityRecord *theRecord,
                                    struct expr *theExpression, DATA_OBJECT *theResult)
  {
   struct evaluationData *evaluation = EvaluationData(theEnv);
   struct expr *oldArgument = evaluation->EvaluatingExpression;
   evaluation->EvaluatingExpression = theExpression;
   intBool outcome = (*theRecord->evaluateFunction)(theEnv, theExpression->value, theResult);
   evaluation->EvaluatingExpression = oldArgument;
   return outcome;
  }

/* The packed tests and fetches of the pattern networks have a direct
   evaluation operation and are called through it, not through the
   evaluator; FALSE when the expression is no such primitive. */
inline intBool EvaluateNetworkPrimitive(void *theEnv, struct expr *theExpression, DATA_OBJECT *theResult,
                                        intBool *outcome)
  {
   unsigned short type = theExpression->type;
   bool inRange = ((type >= FACT_PN_CMP1) && (type <= FACT_STORE_MULTIFIELD)) ||
                  ((type >= OBJ_GET_SLOT_PNVAR1) && (type <= OBJ_JN_CMP3));
   if (! inRange) return FALSE;

   struct entityRecord *theRecord = EvaluationData(theEnv)->PrimitiveTable[type];
   if ((theRecord == nullptr) || (theRecord->evaluateFunction == nullptr)) return FALSE;

   *outcome = CallNetworkPrimitive(theEnv, theRecord, theExpression, theResult);
   return TRUE;
  }

/* Alpha memory. A new alpha match is owned by its header and goes at the
   end of the memory of its hash value, made when there is none. */
struct partialMatch *CreateAlphaMatch(void *theEnv, void *theEntity, struct multifieldMarker *markers,
                                      struct patternNodeHeader *theHeader, struct rightHashValue hash);
struct alphaMemoryHash *FindAlphaMemory(void *theEnv, struct patternNodeHeader *theHeader,
                                        unsigned long bucket);

/* The bucket of the alpha memory table that holds a header's matches of a
   hash value. */
inline unsigned long AlphaMemoryHashValue(struct patternNodeHeader *theHeader, unsigned long hashOffset)
  {
   std::uint32_t address = (std::uint32_t) (std::uintptr_t) theHeader;
   std::uint32_t sum = address + (std::uint32_t) hashOffset;
   return sum % ALPHA_MEMORY_HASH_SIZE;
  }

/* The memory of a header in a bucket of the alpha memory table, given the
   table and the bit map of its buckets that may hold a memory (the
   environment's are DefruleData.AlphaMemoryTable and
   EngineData.AlphaBucketsInUse): most lookups of a left match's memory
   find none, and the small map answers them without reading the large
   table. In line, for the scans of a join's candidates. */
inline struct alphaMemoryHash *LookupAlphaMemory(struct alphaMemoryHash *const *theTable,
                                                 const std::uint64_t *bucketsInUse,
                                                 struct patternNodeHeader *theHeader, unsigned long bucket)
  {
   if (((bucketsInUse[bucket / 64] >> (bucket % 64)) & 1) == 0) return nullptr;
   for (struct alphaMemoryHash *theMemory = theTable[bucket]; theMemory != nullptr; theMemory = theMemory->next)
     { if (theMemory->owner == theHeader) return theMemory; }
   return nullptr;
  }

/* The matches of a header's memory for a hash value, or none. */
inline struct partialMatch *LookupAlphaMemoryMatches(struct alphaMemoryHash *const *theTable,
                                                     const std::uint64_t *bucketsInUse,
                                                     struct patternNodeHeader *theHeader, unsigned long hashOffset)
  {
   struct alphaMemoryHash *theMemory =
      LookupAlphaMemory(theTable, bucketsInUse, theHeader, AlphaMemoryHashValue(theHeader, hashOffset));
   return (theMemory == nullptr) ? nullptr : theMemory->alphaMemory;
  }
void RemoveAlphaMemoryMatches(void *theEnv, struct patternNodeHeader *theHeader,
                              struct partialMatch *theMatch, struct alphaMatch *theAlphaMatch);
struct partialMatch *GetAlphaMemory(void *theEnv, struct patternNodeHeader *theHeader,
                                    unsigned long hashOffset);
void InitializeAlphaMemory(struct patternNodeHeader *theHeader);
void FlushAlphaMemory(void *theEnv, struct patternNodeHeader *theHeader);
/* Calls visit with the entity of each match in the pattern's alpha memory,
   once for each match, in the memory's order. */
template <typename Visit>
void ForEachAlphaMemoryEntity(const struct patternNodeHeader *theHeader, Visit visit)
  {
   for (struct alphaMemoryHash *theMemory = theHeader->firstHash; theMemory != nullptr; theMemory = theMemory->nextHash)
     {
      for (struct partialMatch *theMatch = theMemory->alphaMemory; theMatch != nullptr; theMatch = theMatch->nextInMemory)
        { visit(AlphaMatchOf(theMatch)->matchingItem); }
     }
  }
void DestroyAlphaMemory(void *theEnv, struct patternNodeHeader *theHeader, intBool unlinkFromBuckets);
void InitializePatternHeader(void *theEnv, struct patternNodeHeader *theHeader);

/* Hash values: one formula for alpha and beta memories. Expression i of a
   hash list adds the atom-table bucket of its value times 509 to the power
   i; values that are not atoms add nothing but still advance the power. */
inline std::uint32_t HashValueShare(unsigned short type, void *value, std::uint32_t multiplier)
  { return IsAtomType(type) ? ((struct genericHashNode *) value)->bucket * multiplier : 0; }

/* The key of a match in a memory index (betaidx.h) is made by the same
   formula from the atoms themselves: a bucket of the atom tables holds
   every integer that is equal modulo its size, so keys made of buckets
   would chain all the matches of such integers together. A join passes
   only pairs holding the same atoms where it hashes, and atoms are
   unique, so the pairs it passes have equal keys. */
inline std::uint32_t AtomIndexShare(unsigned short type, void *value, std::uint32_t multiplier)
  {
   if (! IsAtomType(type)) return 0;
   std::uint64_t mixed = (std::uint64_t) (std::uintptr_t) value * 0x9E3779B97F4A7C15ull;
   return (std::uint32_t) (mixed >> 32) * multiplier;
  }

/* A share of a hash value or key: HashValueShare or AtomIndexShare. */
using HashShare = std::uint32_t (*)(unsigned short type, void *value, std::uint32_t multiplier);

/* The hash value and index key of the entity being matched at the header
   (the pattern network has made it current), in one evaluation of the
   header's right hash expressions. */
struct rightHashValue ComputeRightHashValue(void *theEnv, struct patternNodeHeader *theHeader);
/* The share of a left match's hash value or index key for the join that
   the expressions from theExpression on add, the first of them at the
   given power of 509, each evaluated with the match and the join as the
   join-test context (BetaMemoryHashValue, factrete.h, computes the whole
   value). */
template <HashShare Share>
std::uint32_t EvaluatedJoinHashValues(void *theEnv, struct expr *theExpression, std::uint32_t multiplier,
                                      struct partialMatch *lbinds, struct joinNode *theJoin);
extern template std::uint32_t EvaluatedJoinHashValues<HashValueShare>(void *, struct expr *, std::uint32_t,
                                                                     struct partialMatch *, struct joinNode *);
extern template std::uint32_t EvaluatedJoinHashValues<AtomIndexShare>(void *, struct expr *, std::uint32_t,
                                                                     struct partialMatch *, struct joinNode *);

/* Making partial matches. The drive makes one for every join a match
   passes, so these are in line. */

/* Clears the links of a match to its memory and its parents. */
inline void ClearPMLinks(struct partialMatch *thePM)
  {
   thePM->nextInMemory = nullptr;
   thePM->prevInMemory = nullptr;
   thePM->rightParent = nullptr;
   thePM->nextRightChild = nullptr;
   thePM->prevRightChild = nullptr;
   thePM->leftParent = nullptr;
   thePM->nextLeftChild = nullptr;
   thePM->prevLeftChild = nullptr;
  }

/* The kinds of match that NewPartialMatch makes. */
enum partialMatchKind { PM_ALPHA, PM_BETA, PM_NOT, PM_PSEUDO };

/* The first word of a match, which holds its bit-fields: they are laid out
   from the low bit up in the order they are declared, as the System V ABIs
   lay out bit-fields (a test reads a fresh match of every kind back through
   its fields). The hash value field starts clear. */
inline unsigned int PartialMatchFlagWord(unsigned betaMemory, unsigned activationf, unsigned dependentsf,
                                         unsigned notOriginf, unsigned bcount)
  { return betaMemory | (activationf << 2) | (dependentsf << 3) | (notOriginf << 4) | (bcount << 6); }

/* The bits of the flag word's fields, for code that reads the word once
   and tests them in it: a field read after a store through another
   pointer is read from the match again. */
enum partialMatchFlagBits : unsigned int
  {
   PM_BUSY_BIT = 1U << 1,
   PM_ACTIVATION_BIT = 1U << 2,
   PM_DEPENDENTS_BIT = 1U << 3,
   PM_NOT_ORIGIN_BIT = 1U << 4,
   PM_BLOCKED_BIT = 1U << 5,
   PM_INDEXED_BIT = 1U << 28
  };

inline unsigned int ReadPartialMatchFlagWord(const struct partialMatch *pm)
  {
   unsigned int flagWord;
   std::memcpy(&flagWord, (const void *) pm, sizeof(flagWord));
   return flagWord;
  }

/* The bytes of the match whose flag word this is. */
inline std::size_t PartialMatchSizeOfFlags(unsigned int flagWord)
  {
   return PartialMatchSize((flagWord >> 6) & MAXIMUM_BIND_COUNT, (flagWord & PM_ACTIVATION_BIT) ? 1 : 0,
                           (flagWord & PM_DEPENDENTS_BIT) ? 1 : 0);
  }

/* A fresh match: the flags of its kind, clear hash fields and children,
   empty slots; the caller fills the binds and writes the owner and links.
   No match is made blocked: the scan that places a not-match marks it
   when a candidate blocks it. The flag word is stored whole: setting the
   bit-fields one by one would first read the block's word for the bits
   that no field uses, and a block taken from its pool has most often left
   the cache, so that every other write to it goes on without waiting but
   that read would not. */
inline struct partialMatch *TakePartialMatch(void *theEnv, enum partialMatchKind kind, unsigned bcount,
                                             int addActivationSlot, int addDependencySlot)
  {
   unsigned activationf = addActivationSlot ? 1 : 0;
   unsigned dependentsf = addDependencySlot ? 1 : 0;
   VORTE_ASSERT(bcount <= MAXIMUM_BIND_COUNT);

   struct partialMatch *theMatch =
      (struct partialMatch *) get_mem(theEnv, PartialMatchSize(bcount, activationf, dependentsf));
   static_assert(offsetof(struct partialMatch, owner) >= sizeof(unsigned int));
   unsigned int flagWord = PartialMatchFlagWord((kind != PM_ALPHA) ? 1 : 0, activationf, dependentsf,
                                                ((kind == PM_NOT) || (kind == PM_PSEUDO)) ? 1 : 0, bcount);
   std::memcpy((void *) theMatch, &flagWord, sizeof(flagWord));
   theMatch->hashExpression = nullptr;
   theMatch->children = nullptr;
   if (activationf) theMatch->binds[bcount].theValue = nullptr;
   if (dependentsf) theMatch->binds[bcount + activationf].theValue = nullptr;
   return theMatch;
  }

/* A fresh match with no owner and no links. */
inline struct partialMatch *NewPartialMatch(void *theEnv, enum partialMatchKind kind, unsigned bcount,
                                            int addActivationSlot, int addDependencySlot)
  {
   struct partialMatch *theMatch = TakePartialMatch(theEnv, kind, bcount, addActivationSlot, addDependencySlot);
   theMatch->owner = nullptr;
   ClearPMLinks(theMatch);
   return theMatch;
  }

/* Copies binds one by one: a match holds few, fewer than a block copy
   needs to pay for itself. Up to eight are copied without a loop, from
   the last down. */
inline void CopyBinds(union genericMatch *target, const union genericMatch *source, unsigned count)
  {
   switch (count)
     {
      case 8: target[7] = source[7]; [[fallthrough]];
      case 7: target[6] = source[6]; [[fallthrough]];
      case 6: target[5] = source[5]; [[fallthrough]];
      case 5: target[4] = source[4]; [[fallthrough]];
      case 4: target[3] = source[3]; [[fallthrough]];
      case 3: target[2] = source[2]; [[fallthrough]];
      case 2: target[1] = source[1]; [[fallthrough]];
      case 1: target[0] = source[0]; [[fallthrough]];
      case 0: return;
      default:
        for (unsigned i = 0; i < count; i++) target[i] = source[i];
     }
  }

/* The drive's makers of beta matches leave the owner and the links to
   UpdatePMLinks, which the drive applies to every match it makes at once.
   The right match of a merge is most often an alpha match, of one bind. */
inline struct partialMatch *MergePartialMatches(void *theEnv, struct partialMatch *lhsBind,
                                                struct partialMatch *rhsBind, int addActivationSlot,
                                                int addDependencySlot)
  {
   unsigned lcount = lhsBind->bcount;
   struct partialMatch *linker =
      TakePartialMatch(theEnv, PM_BETA, lcount + rhsBind->bcount, addActivationSlot, addDependencySlot);
   CopyBinds(linker->binds, lhsBind->binds, lcount);
   if (rhsBind->bcount == 1) linker->binds[lcount] = rhsBind->binds[0];
   else CopyBinds(linker->binds + lcount, rhsBind->binds, rhsBind->bcount);
   return linker;
  }

inline struct partialMatch *CopyPartialMatch(void *theEnv, struct partialMatch *list, int addActivationSlot,
                                             int addDependencySlot)
  {
   struct partialMatch *linker =
      TakePartialMatch(theEnv, PM_BETA, list->bcount, addActivationSlot, addDependencySlot);
   CopyBinds(linker->binds, list->binds, list->bcount);
   return linker;
  }

/* The last bind of a not-match: its blocker, or none while it is free. */
inline void *&BlockerSlot(struct partialMatch *notMatch)
  { return notMatch->binds[notMatch->bcount - 1].theValue; }

/* A not-match is made free: its last bind, the blocker slot, is empty. */
inline struct partialMatch *AddNotMatch(void *theEnv, struct partialMatch *lhsBind, int addActivationSlot,
                                        int addDependencySlot)
  {
   unsigned lcount = lhsBind->bcount;
   struct partialMatch *linker = TakePartialMatch(theEnv, PM_NOT, lcount + 1, addActivationSlot, addDependencySlot);
   CopyBinds(linker->binds, lhsBind->binds, lcount);
   linker->binds[lcount].theValue = nullptr;
   return linker;
  }

/* A join from the right pairs a not-match with a match of its nested group
   when they hold the same binds before the not-match's blocker slot. */
inline bool SameLeftBinds(const struct partialMatch *notMatch, const struct partialMatch *groupMatch)
  {
   for (unsigned i = 0; i + 1 < notMatch->bcount; i++)
     { if (notMatch->binds[i].theValue != groupMatch->binds[i].theValue) return false; }
   return true;
  }

/* For host code that builds matches of its own: the engine makes none of
   these two. A beta copy of the match with one more bind, and a beta
   not-match of no patterns whose one bind is an alpha match without an
   entity. */
struct partialMatch *AddSingleMatch(void *theEnv, struct partialMatch *list, struct alphaMatch *value,
                                    int addActivationSlot, int addDependencySlot);
struct partialMatch *NewPseudoFactPartialMatch(void *theEnv);
struct multifieldMarker *CopyMultifieldMarkers(void *theEnv, struct multifieldMarker *theMarkers);

/* Links of partial matches to their memories, parents and children. Every
   match made or removed passes through these, so they are in line. */
inline void LinkBetaPMToNode(struct joinNode *join, struct partialMatch *thePM, intBool toBlockedList)
  {
   struct partialMatch **theList = toBlockedList ? &join->blockedList : &join->beta;
   VORTE_ASSERT(thePM->betaMemory && (*theList != thePM));
   thePM->prevInMemory = nullptr;
   thePM->nextInMemory = *theList;
   if (*theList != nullptr) (*theList)->prevInMemory = thePM;
   *theList = thePM;
  }

/* The detaching functions take a match out of one list and leave its own
   links as they were, for callers that free it at once or link it again;
   the unlinking functions also clear those links. */
inline void DetachBetaPMFromNode(struct joinNode *join, struct partialMatch *thePM, intBool fromBlockedList)
  {
   if (thePM->prevInMemory == nullptr)
     {
      struct partialMatch **theList = fromBlockedList ? &join->blockedList : &join->beta;
      VORTE_ASSERT(*theList == thePM);
      *theList = thePM->nextInMemory;
     }
   else thePM->prevInMemory->nextInMemory = thePM->nextInMemory;

   if (thePM->nextInMemory != nullptr) thePM->nextInMemory->prevInMemory = thePM->prevInMemory;
  }

inline void UnlinkBetaPMFromNode(struct joinNode *join, struct partialMatch *thePM, intBool fromBlockedList)
  {
   DetachBetaPMFromNode(join, thePM, fromBlockedList);
   thePM->nextInMemory = nullptr;
   thePM->prevInMemory = nullptr;
  }

inline void UpdatePMAlphaLinks(struct partialMatch *thePM, struct partialMatch *parent)
  {
   VORTE_ASSERT(parent != thePM);
   thePM->rightParent = parent;
   thePM->prevRightChild = nullptr;
   thePM->nextRightChild = parent->children;
   if (parent->children != nullptr) parent->children->prevRightChild = thePM;
   parent->children = thePM;
  }

inline void UpdatePMLeftLinks(struct partialMatch *thePM, struct partialMatch *parent)
  {
   VORTE_ASSERT(parent != thePM);
   thePM->leftParent = parent;
   thePM->prevLeftChild = nullptr;
   thePM->nextLeftChild = parent->children;
   if (parent->children != nullptr) parent->children->prevLeftChild = thePM;
   parent->children = thePM;
  }

/* The blocker holds the not-match in its last bind and as a right child. */
inline void SetBlocker(struct partialMatch *notMatch, struct partialMatch *blocker)
  {
   BlockerSlot(notMatch) = blocker;
   UpdatePMAlphaLinks(notMatch, blocker);
  }

/* Writes every link of a new match: a parent not given leaves its links
   clear. */
inline void UpdatePMLinks(struct partialMatch *thePM, struct partialMatch *lhsBinds,
                          struct partialMatch *rhsBinds, struct joinNode *join, intBool toBlockedList)
  {
   LinkBetaPMToNode(join, thePM, toBlockedList);
   thePM->owner = join;
   if (rhsBinds != nullptr) UpdatePMAlphaLinks(thePM, rhsBinds);
   else
     {
      thePM->rightParent = nullptr;
      thePM->nextRightChild = nullptr;
      thePM->prevRightChild = nullptr;
     }
   if (lhsBinds != nullptr) UpdatePMLeftLinks(thePM, lhsBinds);
   else
     {
      thePM->leftParent = nullptr;
      thePM->nextLeftChild = nullptr;
      thePM->prevLeftChild = nullptr;
     }
  }

/* The match has a right parent. */
inline void DetachBetaPMFromRight(struct partialMatch *thePM)
  {
   VORTE_ASSERT(thePM->rightParent != nullptr);
   VORTE_ASSERT((thePM->prevRightChild != nullptr) || (thePM->rightParent->children == thePM));
   if (thePM->prevRightChild == nullptr) thePM->rightParent->children = thePM->nextRightChild;
   else thePM->prevRightChild->nextRightChild = thePM->nextRightChild;
   if (thePM->nextRightChild != nullptr) thePM->nextRightChild->prevRightChild = thePM->prevRightChild;
  }

/* The match has a left parent. */
inline void DetachBetaPMFromLeft(struct partialMatch *thePM)
  {
   VORTE_ASSERT(thePM->leftParent != nullptr);
   VORTE_ASSERT((thePM->prevLeftChild != nullptr) || (thePM->leftParent->children == thePM));
   if (thePM->prevLeftChild == nullptr) thePM->leftParent->children = thePM->nextLeftChild;
   else thePM->prevLeftChild->nextLeftChild = thePM->nextLeftChild;
   if (thePM->nextLeftChild != nullptr) thePM->nextLeftChild->prevLeftChild = thePM->prevLeftChild;
  }

inline void UnlinkBetaPMFromRight(struct partialMatch *thePM)
  {
   if (thePM->rightParent == nullptr) return;

   DetachBetaPMFromRight(thePM);
   thePM->rightParent = nullptr;
   thePM->nextRightChild = nullptr;
   thePM->prevRightChild = nullptr;
  }

inline void UnlinkBetaPMFromLeft(struct partialMatch *thePM)
  {
   if (thePM->leftParent == nullptr) return;

   DetachBetaPMFromLeft(thePM);
   thePM->leftParent = nullptr;
   thePM->nextLeftChild = nullptr;
   thePM->prevLeftChild = nullptr;
  }

/* The children keep their sibling links; each loses only its link to this
   parent, through whichever side points here (the children of a beta match
   are left children, except those a blocker holds from the right). */
inline void UnlinkBetaPartialMatchfromAlphaAndBetaLineage(struct partialMatch *thePM)
  {
   UnlinkBetaPMFromRight(thePM);
   UnlinkBetaPMFromLeft(thePM);

   struct partialMatch *theChild = thePM->children;
   while (theChild != nullptr)
     {
      struct partialMatch *nextChild;
      if (theChild->leftParent == thePM)
        {
         nextChild = theChild->nextLeftChild;
         theChild->leftParent = nullptr;
        }
      else
        {
         nextChild = theChild->nextRightChild;
         theChild->rightParent = nullptr;
        }
      theChild = nextChild;
     }
   thePM->children = nullptr;
  }

inline void UnlinkBetaPMFromNodeAndLineage(struct joinNode *join, struct partialMatch *thePM,
                                           intBool fromBlockedList)
  {
   UnlinkBetaPMFromNode(join, thePM, fromBlockedList);
   UnlinkBetaPartialMatchfromAlphaAndBetaLineage(thePM);
  }

/* Freeing partial matches. */
void FlushAlphaBetaMemory(void *theEnv, struct partialMatch *pfl);
void DestroyAlphaBetaMemory(void *theEnv, struct partialMatch *pfl);
/* The general case of ReturnPartialMatch: a busy match waits on the
   garbage list; an alpha match returns its record and markers, a match with
   a dependents slot its dependency list. */
void ReturnPartialMatchInFull(void *theEnv, struct partialMatch *waste);

/* Most matches returned are idle beta matches without dependents: those go
   straight back to their pool. */
inline void ReturnPartialMatch(void *theEnv, struct partialMatch *waste)
  {
   if (waste->betaMemory && (! waste->busy) && (! waste->dependentsf))
     {
      rtn_mem(theEnv, PartialMatchSize(waste), waste);
      return;
     }
   ReturnPartialMatchInFull(theEnv, waste);
  }
void DestroyPartialMatch(void *theEnv, struct partialMatch *waste);
void DeletePartialMatches(void *theEnv, struct partialMatch *listOfPMs);
void ReturnMarkers(void *theEnv, struct multifieldMarker *waste);
void FlushGarbagePartialMatches(void *theEnv);

/* Inspection. */
intBool FindEntityInPartialMatch(struct patternEntity *theEntity, struct partialMatch *thePartialMatch);
/* Always FALSE: the network removes a match as soon as one of its
   entities is retracted, so none that it holds is invalid. */
intBool PartialMatchInvalid(void *theEnv, struct partialMatch *thePM);
void PrintPartialMatch(void *theEnv, const char *logicalName, struct partialMatch *list);

/* Walks of the rule network. */

/* The join before this one on a disjunct's walk from its last join: a join
   from the right continues into the nested group's last join. */
inline struct joinNode *PreviousJoin(struct joinNode *theJoin)
  {
   return theJoin->joinFromTheRight ? (struct joinNode *) theJoin->rightSideEntryStructure
                                    : theJoin->lastLevel;
  }

/* The join is the join from the right that closes the nested group ending
   at groupEnd: the group's last join feeds it from the right, as its only
   successor. */
inline bool ClosesGroup(const struct joinNode *join, const struct joinNode *groupEnd)
  { return join->joinFromTheRight && (join->rightSideEntryStructure == (const void *) groupEnd); }

void MarkRuleNetwork(void *theEnv, int value);
void TagRuleNetwork(void *theEnv, long *moduleCount, long *ruleCount, long *joinCount);
int GetPatternNumberFromJoin(struct joinNode *joinPtr);
void TraceErrorToRule(void *theEnv, struct joinNode *joinPtr, const char *indentSpaces);

#endif
