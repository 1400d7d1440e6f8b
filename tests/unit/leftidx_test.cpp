/*
 * When a join's left memory is indexed by hash value: after right entries
 * that walked a long memory many times more matches than entered it from
 * the left, and for as long as that holds; never for a join whose test
 * calls a function. The order the index keeps is checked by the random
 * network tests.
 */

#include "fixture.h"
#include "leftidx.h"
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
   EXPECT_EQ(join->leftIndex, nullptr);
   EXPECT_EQ(notJoin->leftIndex, nullptr);
   Run("(assert (q 1016) (r 1016))");
   ASSERT_NE(join->leftIndex, nullptr);
   ASSERT_NE(notJoin->leftIndex, nullptr);
   EXPECT_EQ(join->leftIndex->count, 100u);
   EXPECT_EQ(notJoin->leftIndex->count, 100u);

   Run("(assert (r 7) (r 8) (q 9))");
   EXPECT_EQ(notJoin->leftIndex->count, (unsigned long) Count(notJoin->beta));
   EXPECT_EQ(Count(notJoin->beta), 98);

   Run("(loop-for-count (?i 1 2000) (retract (assert (p 5000))))");
   EXPECT_NE(join->leftIndex, nullptr);
   Run("(assert (q 5001))");
   EXPECT_EQ(join->leftIndex, nullptr);
  }

/* The test of (q ?x&:(> ?y 0)) calls a function at the join: a pair that
   an index would pass by may have to be tested. */
TEST_F(EnvironmentTest, AJoinWhoseTestCallsAFunctionIsNotIndexed)
  {
   Run("(defrule j (p ?x ?y) (q ?x&:(> ?y 0)) =>)");
   Run("(loop-for-count (?i 1 100) (assert (p ?i ?i)))");
   Run("(loop-for-count (?i 1 100) (assert (q (+ ?i 1000))))");
   EXPECT_EQ(LastJoin(theEnv, "j")->leftIndex, nullptr);
   Run("(assert (q 50))");
   EXPECT_EQ(Run("(agenda)"), "0      j: f-49,f-200\nFor a total of 1 activation.\n");
  }
