/*
 * When a join's memories are indexed: a left memory after
 * right entries that walked it many times more matches than entered it,
 * and for as long as that holds, never for a join whose test calls a
 * function before it compares the hashed values; the matches of a nested
 * group after the left entries of its closing join walked them. The order
 * an index keeps, and the calls of a join's functions, are checked by the
 * random network tests.
 */

#include "fixture.h"

#include <map>
#include <set>
#include <string>
#include <utility>

#include "betaidx.h"
#include "agenda.h"
#include "ruledef.h"

namespace
  {
   struct joinNode *LastJoin(void *theEnv, const char *ruleName)
     { return ((struct defrule *) EnvFindDefrule(theEnv, ruleName))->lastJoin; }

   int Count(struct partialMatch *theList)
     {
      int count = 0;
      for (; theList != nullptr; theList = theList->nextInMemory) count++;
      return count;
     }
  }

/* 100 p facts: the walks of 16 q facts reach 16 times the 100 left entries,
   and the index holds the memory; 2,000 p facts made and retracted again
   outweigh the walks, and the next right entry drops it. The not join of
   r is indexed the same way, over its free not-matches. */
TEST_F(EnvironmentTest, AJoinIsIndexedWhileItsRightEntriesOutweighItsLeftEntries)
  {
   Run("(defrule j (p ?x) (q ?x) =>)");
   Run("(defrule k (p ?x) (not (r ?x)) =>)");
   Run("(loop-for-count (?i 1 100) (assert (p ?i)))");
   struct joinNode *join = LastJoin(theEnv, "j");
   struct joinNode *notJoin = LastJoin(theEnv, "k");

   Run("(loop-for-count (?i 1001 1015) (assert (q ?i) (r ?i)))");
   EXPECT_EQ(join->leftMemoryUse.index, nullptr);
   EXPECT_EQ(notJoin->leftMemoryUse.index, nullptr);
   Run("(assert (q 1016) (r 1016))");
   ASSERT_NE(join->leftMemoryUse.index, nullptr);
   ASSERT_NE(notJoin->leftMemoryUse.index, nullptr);
   EXPECT_EQ(join->leftMemoryUse.index->count, 100u);
   EXPECT_EQ(notJoin->leftMemoryUse.index->count, 100u);

   Run("(assert (r 7) (r 8) (q 9))");
   EXPECT_EQ(notJoin->leftMemoryUse.index->count, (unsigned long) Count(notJoin->beta));
   EXPECT_EQ(Count(notJoin->beta), 98);

   Run("(loop-for-count (?i 1 2000) (retract (assert (p 5000))))");
   EXPECT_NE(join->leftMemoryUse.index, nullptr);
   Run("(assert (q 5001))");
   EXPECT_EQ(join->leftMemoryUse.index, nullptr);
  }

/* The matches of 100 integers that share one bucket of the integer table
   (they are equal modulo its 8,191 buckets, or opposite) have keys of
   their own in the index, so a right entry meets only the match of its
   own integer instead of all 100; the join still pairs equal values
   alone. */
TEST_F(EnvironmentTest, AnIndexKeepsApartIntegersOfOneAtomBucket)
  {
   Run("(defrule j (p ?x) (q ?x) =>)");
   Run("(loop-for-count (?i 0 49) (assert (p (+ 7 (* 8191 ?i))) (p (- -7 (* 8191 ?i)))))");
   Run("(loop-for-count (?i 1 17) (assert (q (+ 100 ?i))))");
   struct memoryIndex *theIndex = LastJoin(theEnv, "j")->leftMemoryUse.index;
   ASSERT_NE(theIndex, nullptr);

   std::set<std::uint32_t> keys;
   for (std::size_t b = 0; b < (std::size_t { 1 } << theIndex->bucketBits); b++)
     {
      for (struct memoryIndexEntry *entry = theIndex->buckets[b]; entry != nullptr; entry = entry->next)
        { keys.insert(entry->key); }
     }
   EXPECT_EQ(keys.size(), 100u);

   Run("(assert (q 409557) (q -7) (q 8198))");
   EXPECT_EQ(Run("(agenda)"), "0      j: f-2,f-119\n0      j: f-1,f-118\nFor a total of 2 activations.\n");
  }

/* A join whose test calls a function is indexed when the comparisons of
   the hashed values come first, as in (q ?x&:(> ?y 0)): a pair an index
   passes by fails the comparison before the call. When the call comes
   first, (q ?z&:(> ?y 0) ?x), the walk calls it for every pair of equal
   13-bit hash, and no index may skip those calls. */
TEST_F(EnvironmentTest, AJoinWhoseTestCallsAFunctionIsIndexedOnlyWhenItComparesFirst)
  {
   struct joinCase
     {
      const char *rule;
      const char *miss;
      const char *hit;
      bool indexed;
      const char *agenda;
     };
   const joinCase cases[] =
     {
      { "(defrule j (p ?x ?y) (q ?x&:(> ?y 0)) =>)", "(q (+ ?i 1000))", "(q 50)", true,
        "0      j: f-49,f-200\nFor a total of 1 activation.\n" },
      { "(defrule j (p ?x ?y) (q ?z&:(> ?y 0) ?x) =>)", "(q 1 (+ ?i 1000))", "(q 1 50)", false,
        "0      j: f-49,f-200\nFor a total of 1 activation.\n" },
     };
   for (const joinCase &theCase : cases)
     {
      Run("(clear)");
      Run(theCase.rule);
      Run("(loop-for-count (?i 1 100) (assert (p ?i ?i)))");
      Run((std::string("(loop-for-count (?i 1 100) (assert ") + theCase.miss + "))").c_str());
      Run((std::string("(assert ") + theCase.hit + ")").c_str());
      EXPECT_EQ(LastJoin(theEnv, "j")->leftMemoryUse.index != nullptr, theCase.indexed) << theCase.rule;
      EXPECT_EQ(Run("(agenda)"), theCase.agenda) << theCase.rule;
     }
  }

/* Two symbols whose left hash values differ but agree in the bits a match
   keeps: a walk tests their pair, since it skips only pairs whose kept bits
   differ. */
static std::pair<std::string, std::string> SymbolsOfOneShortHash(void *theEnv)
  {
   std::map<unsigned, std::pair<std::string, unsigned>> seen;
   for (int i = 0;; i++)
     {
      std::string name = "c" + std::to_string(i);
      unsigned bucket = ((struct symbolHashNode *) EnvAddSymbol(theEnv, name.c_str()))->bucket;
      unsigned shortHash = bucket & ((1U << PARTIAL_MATCH_HASH_BITS) - 1);
      auto found = seen.find(shortHash);
      if ((found != seen.end()) && (found->second.second != bucket)) return { found->second.first, name };
      seen.emplace(shortHash, std::make_pair(name, bucket));
     }
  }

/* A join whose call comes before the comparison of the hashed values stays
   walked however long its left memory: the walk calls the function for a
   pair whose values differ but whose kept hash bits agree, which an index
   by key would skip. */
TEST_F(EnvironmentTest, AWalkedJoinCallsItsFunctionForPairsOfOneShortHash)
  {
   auto [first, second] = SymbolsOfOneShortHash(theEnv);
   Run("(deffunction logged (?z ?y) (printout t \"tested \" ?y crlf) TRUE)");
   Run("(defrule j (p ?x ?y) (q ?z&:(logged ?z ?y) ?x) =>)");
   Run(("(assert (p " + first + " first))").c_str());
   Run("(loop-for-count (?i 1 99) (assert (p (sym-cat u ?i) ?i)))");
   Run("(loop-for-count (?i 1 100) (assert (q 0 (sym-cat w ?i))))");
   EXPECT_EQ(LastJoin(theEnv, "j")->leftMemoryUse.index, nullptr);
   EXPECT_NE(Run(("(assert (q 0 " + second + "))").c_str()).find("tested first\n"), std::string::npos);
   EXPECT_EQ(Run("(agenda)"), "");
  }

/* 40 q and r facts, then 200 p facts whose left entries each walk the
   matches of the group: a closing join of the nested groups that make the
   exists indexes them, and the rule is activated by the 40 p facts that
   have partners. */
TEST_F(EnvironmentTest, AJoinFromTheRightIndexesTheMatchesOfItsGroup)
  {
   Run("(defrule e (p ?x) (exists (q ?x) (r ?x)) =>)");
   Run("(loop-for-count (?i 1 40) (assert (q ?i) (r ?i)))");
   Run("(loop-for-count (?i 1 200) (assert (p ?i)))");
   int indexed = 0;
   for (struct joinNode *join = LastJoin(theEnv, "e"); join != nullptr; join = PreviousJoin(join))
     { if (join->groupMemoryUse.index != nullptr) indexed++; }
   EXPECT_GE(indexed, 1);
   int activations = 0;
   for (void *act = EnvGetNextActivation(theEnv, nullptr); act != nullptr; act = EnvGetNextActivation(theEnv, act))
     { activations++; }
   EXPECT_EQ(activations, 40);
  }
