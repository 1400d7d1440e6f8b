/*
 * When a join's memories are indexed by hash value: a left memory after
 * right entries that walked it many times more matches than entered it,
 * and for as long as that holds, never for a join whose test calls a
 * function; the matches of a nested group after the left entries of its
 * closing join walked them. The order an index keeps is checked by the
 * random network tests.
 */

#include "fixture.h"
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

/* The test of (q ?x&:(> ?y 0)) calls a function at the join: a pair that
   an index would pass by may have to be tested. */
TEST_F(EnvironmentTest, AJoinWhoseTestCallsAFunctionIsNotIndexed)
  {
   Run("(defrule j (p ?x ?y) (q ?x&:(> ?y 0)) =>)");
   Run("(loop-for-count (?i 1 100) (assert (p ?i ?i)))");
   Run("(loop-for-count (?i 1 100) (assert (q (+ ?i 1000))))");
   EXPECT_EQ(LastJoin(theEnv, "j")->leftMemoryUse.index, nullptr);
   Run("(assert (q 50))");
   EXPECT_EQ(Run("(agenda)"), "0      j: f-49,f-200\nFor a total of 1 activation.\n");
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
