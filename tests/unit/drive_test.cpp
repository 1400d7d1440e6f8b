/*
 * Tests the join network by building small networks by hand and asserting and retracting entities
 * on their patterns. An entity enters at the patterns' alpha memories, its matches pass through
 * the joins, and complete matches show up as lines of the agenda. The tests compare that agenda
 * text and, where it is not enough, look into the beta memories and blocked lists. Not joins get
 * the most attention, because a retraction there can create matches as well as remove them. The
 * last test checks the layout of a newly made match without using a network.
 */
#include <cstring>

#include "network_fixture.h"

namespace
  {
   /* The counts of matches in a join's memories. */
   int Count(struct partialMatch *theList)
     {
      // The walk follows nextInMemory, so it works for alpha and beta memories and for blocked
      // lists alike; an empty list gives 0.
      int count = 0;
      for (; theList != nullptr; theList = theList->nextInMemory) count++;
      return count;
     }

   // A pattern has one alpha memory per hash value in use, chained through nextHash, so this
   // counts distinct hash values and not matches.
   int AlphaMemories(struct patternNodeHeader *theHeader)
     {
      int count = 0;
      for (struct alphaMemoryHash *theMemory = theHeader->firstHash; theMemory != nullptr;
           theMemory = theMemory->nextHash)
        { count++; }
      return count;
     }

   // The parameter switches both the environment's join hashing and the patterns' own hashing in
   // the test below.
   class JoinHashingTest : public NetworkTest, public ::testing::WithParamInterface<bool>
     {
      protected:
         void SetUp() override
           {
            NetworkTest::SetUp();
            EnvSetJoinHashing(theEnv, GetParam());
           }
     };
  }

/* (a ?x) (b ?x): only equal values join, whichever side comes first. */
TEST_P(JoinHashingTest, EqualValuesJoinInEitherOrder)
  {
   struct patternNodeHeader *a = Pattern(GetParam()), *b = Pattern(GetParam());
   Rule("r", Join(Join(nullptr, a), b, false, 0));

   // The agenda names these e1 to e5 in this order: b1 is e1, a1 is e2, a2 is e3, b2 is e4 and b3
   // is e5. The argument is the value that must agree.
   struct testEntity *b1 = Entity(1), *a1 = Entity(1), *a2 = Entity(2), *b2 = Entity(2), *b3 = Entity(1);
   Assert(b1, { b });
   Assert(a1, { a });
   Assert(a2, { a });
   EXPECT_EQ(Agenda(), "r: e2,e1\n");
   Assert(b2, { b });
   Assert(b3, { b });
   // The newest activation comes first. a1 (e2) and b3 (e5) share the value 1, a2 (e3) and b2 (e4)
   // share 2, and the older pair of a1 and b1 stays last.
   EXPECT_EQ(Agenda(), "r: e2,e5\nr: e3,e4\nr: e2,e1\n");

   Retract(b1);
   EXPECT_EQ(Agenda(), "r: e2,e5\nr: e3,e4\n");
   Retract(a1);
   EXPECT_EQ(Agenda(), "r: e3,e4\n");
  }

INSTANTIATE_TEST_SUITE_P(HashingOnAndOff, JoinHashingTest, ::testing::Bool());

TEST_F(NetworkTest, WithoutHashingEveryAlphaMatchSharesOneMemory)
  {
   EnvSetJoinHashing(theEnv, FALSE);
   struct patternNodeHeader *a = Pattern(true);
   Rule("r", Join(nullptr, a));
   Assert(Entity(1), { a });
   Assert(Entity(2), { a });
   EXPECT_EQ(AlphaMemories(a), 1);
   // With hashing off, both matches lie under hash value 0 although their values 1 and 2 differ.
   EXPECT_EQ(Count(GetAlphaMemory(theEnv, a, 0)), 2);
  }

TEST_F(NetworkTest, AnEmptyAlphaMemoryIsFreedAndMadeAgain)
  {
   struct patternNodeHeader *a = Pattern(true);
   Rule("r", Join(nullptr, a));
   struct testEntity *e1 = Entity(1), *e2 = Entity(2);
   Assert(e1, { a });
   Assert(e2, { a });
   EXPECT_EQ(AlphaMemories(a), 2);

   // Each of the two values has a memory of its own, so retracting one entity empties exactly one
   // memory.
   Retract(e1);
   EXPECT_EQ(AlphaMemories(a), 1);
   Retract(e2);
   EXPECT_EQ(AlphaMemories(a), 0);

   Assert(Entity(1), { a });
   EXPECT_EQ(AlphaMemories(a), 1);
  }

/* (a) (not (b)). */
TEST_F(NetworkTest, NotJoinActivatesWhileNothingBlocks)
  {
   struct patternNodeHeader *a = Pattern(), *b = Pattern();
   struct joinNode *notJoin = Join(Join(nullptr, a), b, true);
   Rule("r", notJoin);

   Assert(Entity(0), { a });
   EXPECT_EQ(Agenda(), "r: e1,\n");
   // Kept as a number, because the activation itself goes away once the match is blocked.
   std::uint32_t firstTimetag = ((struct activation *) EnvGetNextActivation(theEnv, nullptr))->timetag;

   struct testEntity *b1 = Entity(0), *b2 = Entity(0);
   Assert(b1, { b });
   EXPECT_EQ(Agenda(), "");
   Assert(b2, { b });
   // b1 goes while b2 is still there, so the match has to remain on the blocked list, held by the
   // other entity.
   Retract(b1);
   EXPECT_EQ(Agenda(), "");
   EXPECT_EQ(Count(notJoin->blockedList), 1);

   Retract(b2);
   EXPECT_EQ(Agenda(), "r: e1,\n");
   // The later timetag shows that unblocking makes a new activation and does not bring back the
   // old one.
   EXPECT_GT(((struct activation *) EnvGetNextActivation(theEnv, nullptr))->timetag, firstTimetag);
   EXPECT_EQ(Count(notJoin->beta), 1);
   EXPECT_EQ(Count(notJoin->blockedList), 0);
  }

/* (a ?x) (not (and (b ?x) (c ?x))): blocked exactly while some b and c
   agree with the a. */
TEST_F(NetworkTest, NestedGroupBlocksWhileAMatchAgreesOnTheSharedBinds)
  {
   struct patternNodeHeader *a = Pattern(true), *b = Pattern(true), *c = Pattern(true);
   struct joinNode *first = Join(nullptr, a);
   // The group's matches start from the same a as the outer join, so JoinFromRight can compare
   // them with first's matches through the part they share.
   struct joinNode *groupEnd = Join(Join(first, b, false, 0), c, false, 0);
   Rule("r", JoinFromRight(first, groupEnd));

   struct testEntity *a1 = Entity(1), *a2 = Entity(2), *b1 = Entity(1), *c1 = Entity(1), *c2 = Entity(1);
   Assert(a1, { a });
   Assert(a2, { a });
   EXPECT_EQ(Agenda(), "r: e2,\nr: e1,\n");
   Assert(b1, { b });
   EXPECT_EQ(Agenda(), "r: e2,\nr: e1,\n");
   Assert(c1, { c });
   // b1 and c1 complete the group for the value 1, which blocks a1 alone; a2 holds 2 and stays
   // active.
   EXPECT_EQ(Agenda(), "r: e2,\n");
   Assert(c2, { c });
   Retract(c1);
   EXPECT_EQ(Agenda(), "r: e2,\n");
   Retract(b1);
   // Retracting b1 leaves no complete group, though c2 is still present. The match of a1 is
   // activated anew and so comes ahead of the older one of a2.
   EXPECT_EQ(Agenda(), "r: e1,\nr: e2,\n");
  }

/* (a) (not (a)) on one pattern: an entity blocks its own match. */
TEST_F(NetworkTest, AnEntityThatFeedsAndBlocksLeavesNoMatch)
  {
   struct patternNodeHeader *a = Pattern();
   struct joinNode *first = Join(nullptr, a);
   struct joinNode *notJoin = Join(first, a, true);
   Rule("r", notJoin);

   struct testEntity *e1 = Entity(0), *e2 = Entity(0);
   Assert(e1, { a });
   Assert(e2, { a });
   EXPECT_EQ(Agenda(), "");
   EXPECT_EQ(Count(notJoin->blockedList), 2);

   Retract(e1);
   EXPECT_EQ(Count(first->beta), 1);
   EXPECT_EQ(Count(notJoin->blockedList), 1);
   // The second bind of a blocked match holds the match that blocks it. With e1 gone this must be
   // e2's own match, not one belonging to the retracted entity.
   EXPECT_EQ(notJoin->blockedList->binds[1].theValue, e2->matches->theMatch);
   Retract(e2);
   EXPECT_EQ(first->beta, nullptr);
   EXPECT_EQ(notJoin->beta, nullptr);
   EXPECT_EQ(notJoin->blockedList, nullptr);
  }

/* (a) (not (b)) (b): a freed not-match is driven only after every match
   of the retracted b is gone, so it cannot join with that b. */
TEST_F(NetworkTest, FreedNotMatchesAreDrivenAfterTheRetraction)
  {
   struct patternNodeHeader *a = Pattern(), *b = Pattern();
   struct joinNode *notJoin = Join(Join(nullptr, a), b, true);
   struct joinNode *last = Join(notJoin, b);
   Rule("r", last);

   struct testEntity *b1 = Entity(0);
   Assert(Entity(0), { a });
   Assert(b1, { b });
   EXPECT_EQ(Agenda(), "");
   Retract(b1);
   EXPECT_EQ(Agenda(), "");
   // The freed match waits in the not join's memory; last stays empty because no b remains to join
   // it.
   EXPECT_EQ(Count(notJoin->beta), 1);
   EXPECT_EQ(last->beta, nullptr);
  }

TEST_F(NetworkTest, AFreeNotMatchPrintsWithATrailingComma)
  {
   struct patternNodeHeader *a = Pattern(), *b = Pattern(), *c = Pattern();
   Rule("r", Join(Join(Join(nullptr, a), b, true), c));
   Assert(Entity(0), { a });
   Assert(Entity(0), { c });
   // The not join leaves an empty place between the two commas, so c's entity is printed third.
   EXPECT_EQ(Agenda(), "r: e1,,e2\n");
  }

namespace
  {
   // Raising the error flag is what makes this a failing evaluation; returning FALSE alone would
   // be an ordinary negative result.
   int FailingTest(void *theEnv)
     {
      SetEvaluationError(theEnv, TRUE);
      return FALSE;
     }
  }

/* A test that fails to evaluate reports the join and the rules it feeds,
   joins nothing at an ordinary join and blocks at a not join. */
TEST_F(NetworkTest, AnErringTestReportsTheJoinAndItsRules)
  {
   DEFINE_FUNCTION(theEnv, "(test-failing)", 'b', FailingTest, "00");
   struct expr *failing = GenConstant(theEnv, FUNCTION_CALL, FindFunction(theEnv, "(test-failing)"));

   struct patternNodeHeader *a = Pattern(), *b = Pattern(), *c = Pattern();
   struct joinNode *first = Join(nullptr, a);
   struct joinNode *ordinary = CreateNewJoin(theEnv, failing, first, b, FALSE, FALSE, nullptr);
   struct joinNode *negated = CreateNewJoin(theEnv, failing, first, c, FALSE, TRUE, nullptr);
   // The expression is given back before anything is asserted, so the joins must not depend on
   // this copy.
   ReturnExpression(theEnv, failing);
   // These joins are made directly with CreateNewJoin, so the type that the entities' side needs
   // is copied from a join made by the fixture.
   ordinary->rhsType = negated->rhsType = first->rhsType;
   Rule("r1", ordinary);
   Rule("r2", negated);

   Assert(Entity(0), { a });
   // Only r2 is active: it needs no c, while r1 still waits for a b. Clearing the capture keeps
   // the next comparison to the join's message.
   EXPECT_EQ(Agenda(), "r2: e1,\n");
   capture->Take();

   Assert(Entity(0), { b });
   EXPECT_EQ(capture->Take(),
             "\n[DRIVE1] This error occurred in the join network\n"
             "   Problem resides in join #2 in rule(s):\n"
             "      r1\n\n");
   Assert(Entity(0), { c });
   EXPECT_EQ(capture->Take(),
             "\n[DRIVE1] This error occurred in the join network\n"
             "   Problem resides in join #2 in rule(s):\n"
             "      r2\n\n");
   // The erring test against c counts as a block, so r2 loses its activation; r1 never gained one.
   EXPECT_EQ(Agenda(), "");
   EXPECT_FALSE(GetEvaluationError(theEnv));
   SetHaltExecution(theEnv, FALSE);
  }

/* A fresh match holds the flags of its kind and its slots and nothing else,
   whatever its block held before: the flag word is written whole. A
   not-match is made free. */
TEST_F(EnvironmentTest, FreshMatchesReadBackTheirKindThroughTheirFields)
  {
   // One row gives the arguments of a new match and the flags expected to be read back. The last
   // row uses the largest bind count, so a field too narrow for it would show up.
   struct flagCase
     {
      enum partialMatchKind kind;
      unsigned bcount;
      int activationSlot, dependencySlot;
      unsigned betaMemory, notOriginf;
     };
   const flagCase cases[] = {
      { PM_ALPHA, 1, FALSE, FALSE, 0, 0 },
      { PM_BETA, 7, TRUE, FALSE, 1, 0 },
      { PM_BETA, 3, FALSE, TRUE, 1, 0 },
      { PM_NOT, 4, TRUE, TRUE, 1, 1 },
      { PM_PSEUDO, 0, FALSE, FALSE, 1, 1 },
      { PM_BETA, MAXIMUM_BIND_COUNT, TRUE, TRUE, 1, 0 },
   };
   for (const flagCase &c : cases)
     {
      std::size_t size = PartialMatchSize(c.bcount, c.activationSlot ? 1 : 0, c.dependencySlot ? 1 : 0);
      // A block of the same size is filled with ones and returned, so that the next request can
      // receive it. Any flag that is not written would then read as set.
      void *previous = get_mem(theEnv, size);
      std::memset(previous, 0xff, size);
      rtn_mem(theEnv, size, previous);

      struct partialMatch *pm = NewPartialMatch(theEnv, c.kind, c.bcount, c.activationSlot, c.dependencySlot);
      EXPECT_EQ(pm->betaMemory, c.betaMemory);
      EXPECT_EQ(pm->busy, 0u);
      EXPECT_EQ(pm->activationf, c.activationSlot ? 1u : 0u);
      EXPECT_EQ(pm->dependentsf, c.dependencySlot ? 1u : 0u);
      EXPECT_EQ(pm->notOriginf, c.notOriginf);
      EXPECT_EQ(pm->blocked, 0u);
      EXPECT_EQ(pm->bcount, c.bcount);
      EXPECT_EQ(pm->hashValue, 0u);
      EXPECT_EQ(pm->indexed, 0u);
      pm->indexed = 1;
      // Setting the bit through the field and reading it through the whole word checks that both
      // agree on its place. It is cleared again before the match is measured and released.
      EXPECT_EQ(ReadPartialMatchFlagWord(pm) & PM_INDEXED_BIT, PM_INDEXED_BIT);
      pm->indexed = 0;
      // The size worked out from the match's own fields must equal the size requested, since a
      // wrong size would return the block incorrectly.
      EXPECT_EQ(PartialMatchSize(pm), size);
      EXPECT_EQ(MatchActivation(pm), nullptr);
      EXPECT_EQ(MatchDependents(pm), nullptr);
      rtn_mem(theEnv, size, pm);
     }
  }
