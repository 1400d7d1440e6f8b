/*
 * Parses rule conditions and checks the tree that comes out after reordering. A condition becomes
 * a list of disjuncts, each a chain of condition elements linked through bottom, and the tests
 * compare a short text of that chain or look at single fields of its nodes. The helpers find a
 * disjunct or pattern by position and write nodes and expressions as text.
 */
#include "rule_parse_helpers.h"

#include <string>
#include <vector>

namespace
  {
   struct reorderCase
     {
      const char *condition;
      // One text for each expected disjunct, in order. A negated element has a ~ in front, and the
      // two numbers are its nand depths.
      std::vector<std::string> disjuncts;
     };

   // Two ors with two branches each give four disjuncts, the last or varying fastest, while an or
   // under a not yields a single disjunct with both patterns negated. A condition that does not
   // begin with a positive pattern gets initial-fact in front. In (not (and (b) (c))) the group
   // raises the depth to 2 and its last element leads back to 1, so it reads b:2-2 c:2-1.
   const reorderCase reorderCases[] =
     {
      { "=>", { "initial-fact:1-1" } },
      { "(not (a)) =>", { "initial-fact:1-1 ~a:1-1" } },
      { "(a) (or (b) (c)) (or (d) (e)) =>",
        { "a:1-1 b:1-1 d:1-1", "a:1-1 b:1-1 e:1-1", "a:1-1 c:1-1 d:1-1", "a:1-1 c:1-1 e:1-1" } },
      { "(not (or (a) (b))) =>", { "initial-fact:1-1 ~a:1-1 ~b:1-1" } },
      { "(exists (a)) =>", { "initial-fact:1-1 initial-fact:2-2 ~a:2-1" } },
      { "(forall (a) (b)) =>", { "initial-fact:1-1 a:2-2 ~b:2-1" } },
      { "(x) (exists (b)) =>", { "x:1-1 initial-fact:2-2 ~b:2-1" } },
      { "(x) (exists (b) (c)) =>", { "x:1-1 b:3-3 c:3-1" } },
      { "(a) (not (and (b) (c))) =>", { "a:1-1 b:2-2 c:2-1" } },
      { "(test (> 1 0)) =>", { "initial-fact:1-1 test:1-1" } },
      { "(a) (test (> 1 0)) (test (< 0 1)) =>", { "a:1-1 test:1-1" } },
      { "(and (a)) (or (b)) =>", { "a:1-1 b:1-1" } },
      { "(a) (not (b)) (not (c)) (d) =>", { "a:1-1 ~b:1-1 ~c:1-1 d:1-1" } },
     };

   std::vector<std::string> DescribeDisjuncts(struct lhsParseNode *theLHS)
     {
      std::vector<std::string> result;
      for (int i = 0; Disjunct(theLHS, i) != nullptr; i++) result.push_back(DescribeCEs(Disjunct(theLHS, i)));
      return result;
     }

   // The expression built from the nodes belongs to this function and is freed once described. The
   // nodes stay with the tree.
   std::string TestOf(void *theEnv, struct lhsParseNode *testCE)
     {
      struct expr *theTest = LHSParseNodesToExpression(theEnv, testCE->expression);
      std::string text = DescribeExpression(theEnv, theTest);
      ReturnExpression(theEnv, theTest);
      return text;
     }
  }

// Keeps hold of the trees that Parse returns, so that a test can stop at a failed assertion
// without having to free them.
class ReorderTest : public EnvironmentTest
  {
   protected:
      struct lhsParseNode *Parse(const char *condition)
        {
         // A null result is recorded as well, so TearDown passes it on like the others.
         struct lhsParseNode *theLHS = ParseCondition(theEnv, condition);
         parsed.push_back(theLHS);
         return theLHS;
        }

      void TearDown() override
        {
         // The trees are given back before the base teardown, because freeing them needs theEnv.
         for (struct lhsParseNode *theLHS : parsed) ReturnLHSParseNodes(theEnv, theLHS);
         EnvironmentTest::TearDown();
        }

      std::vector<struct lhsParseNode *> parsed;
  };

TEST_F(ReorderTest, ConditionsBecomeFlatDisjunctsWithNandDepths)
  {
   for (const reorderCase &theCase : reorderCases)
     {
      struct lhsParseNode *theLHS = Parse(theCase.condition);
      // If the parse fails, the captured error output is added to the message and tells why.
      ASSERT_NE(theLHS, nullptr) << theCase.condition << capture->Take();
      EXPECT_EQ(DescribeDisjuncts(theLHS), theCase.disjuncts) << theCase.condition;
     }
  }

TEST_F(ReorderTest, AdjacentTestsAndNegatedTestsBecomeOneCall)
  {
   struct lhsParseNode *twoTests = Parse("(a) (test (> 1 0)) (test (< 0 1)) =>");
   ASSERT_NE(twoTests, nullptr);
   // The test element comes right after the pattern a. Both calls are joined under one and, in
   // their written order.
   EXPECT_EQ(TestOf(theEnv, NthPattern(Disjunct(twoTests, 0), 1)->bottom), "(and (> 1 0) (< 0 1))");

   struct lhsParseNode *notTest = Parse("(a) (not (test (> 1 0))) =>");
   ASSERT_NE(notTest, nullptr);
   // The negation moves into the expression, so the element remains a plain test.
   EXPECT_EQ(TestOf(theEnv, NthPattern(Disjunct(notTest, 0), 1)->bottom), "(not (> 1 0))");
  }

TEST_F(ReorderTest, UserCEsAreNumberedAndPatternsIndexedPerDisjunct)
  {
   // The leading not calls for an initial-fact, and the or splits the condition in two.
   struct lhsParseNode *theLHS = Parse("(not (a)) (b) (or (c) (test (> 1 0))) =>");
   ASSERT_NE(theLHS, nullptr);

   struct lhsParseNode *first = Disjunct(theLHS, 0);
   EXPECT_EQ(DescribeCEs(first), "initial-fact:1-1 ~a:1-1 b:1-1 c:1-1");
   std::vector<int> whichCE, pattern;
   for (struct lhsParseNode *theCE = first; theCE != nullptr; theCE = theCE->bottom)
     {
      whichCE.push_back(theCE->whichCE);
      pattern.push_back(theCE->pattern);
     }
   // The inserted element has number 0 and the written ones count from 1. The pattern index also
   // starts at 1 but includes the inserted element, so the two differ by one throughout this
   // disjunct.
   EXPECT_EQ(whichCE, (std::vector<int> { 0, 1, 2, 3 }));
   EXPECT_EQ(pattern, (std::vector<int> { 1, 2, 3, 4 }));
   EXPECT_FALSE(first->userCE);

   struct lhsParseNode *second = Disjunct(theLHS, 1);
   EXPECT_EQ(DescribeCEs(second), "initial-fact:1-1 ~a:1-1 b:1-1 test:1-1");
   // The test is the other branch of the or and takes the same number 3 as c, since the branches
   // share one place in the condition.
   EXPECT_EQ(second->bottom->bottom->bottom->whichCE, 3u);
  }

TEST_F(ReorderTest, ANandGroupTakesOneIndexOfItsEnclosingList)
  {
   struct lhsParseNode *theLHS = Parse("(a) (not (and (b) (c))) (d) =>");
   ASSERT_NE(theLHS, nullptr);
   std::vector<int> pattern;
   for (struct lhsParseNode *theCE = Disjunct(theLHS, 0); theCE != nullptr; theCE = theCE->bottom)
     { pattern.push_back(theCE->pattern); }
   // The group takes index 2 in the outer list. Inside it the count goes on from there, so b is 2
   // and c is 3, while d, back in the outer list, is 3 as well.
   EXPECT_EQ(pattern, (std::vector<int> { 1, 2, 3, 3 }));
  }

TEST_F(ReorderTest, LogicalFlagsFollowTheGroupsThatHoldThem)
  {
   struct lhsParseNode *logical = Parse("(logical (a)) (b) =>");
   ASSERT_NE(logical, nullptr);
   EXPECT_TRUE(NthPattern(Disjunct(logical, 0), 1)->logical);
   EXPECT_FALSE(NthPattern(Disjunct(logical, 0), 2)->logical);

   struct lhsParseNode *cleared = Parse("(and (logical (a))) =>");
   ASSERT_NE(cleared, nullptr);
   // A logical group placed inside an explicit and loses its flag.
   EXPECT_FALSE(NthPattern(Disjunct(cleared, 0), 1)->logical);

   struct lhsParseNode *initial = Parse("(logical (not (a))) (b) =>");
   ASSERT_NE(initial, nullptr);
   EXPECT_EQ(DescribeCEs(Disjunct(initial, 0)), "initial-fact:1-1 ~a:1-1 b:1-1");
   // The first element here is the inserted initial-fact, which has to carry the flag of the
   // logical group it was added for.
   EXPECT_TRUE(NthPattern(Disjunct(initial, 0), 1)->logical);
  }

TEST_F(ReorderTest, ATestTakesTheParserOfThePatternBeforeIt)
  {
   struct lhsParseNode *theLHS = Parse("(a) (test (> 1 0)) =>");
   ASSERT_NE(theLHS, nullptr);
   struct lhsParseNode *testCE = Disjunct(theLHS, 0)->bottom;
   ASSERT_EQ(testCE->type, TEST_CE);
   EXPECT_EQ(testCE->patternType, FindPatternParser(theEnv, "facts"));
  }

TEST_F(ReorderTest, WithoutAnyInitialPatternTheParseEnds)
  {
   struct patternParser *facts = FindPatternParser(theEnv, "facts");
   struct patternParser *objects = FindPatternParser(theEnv, "objects");
   // Both parsers can supply an initial pattern, so both functions are taken away. They are saved
   // because the parsers belong to the environment and the last check needs them back.
   struct lhsParseNode *(*initialPattern)(void *) = facts->initialPatternFunction;
   struct lhsParseNode *(*initialObjectPattern)(void *) = objects->initialPatternFunction;
   facts->initialPatternFunction = nullptr;
   objects->initialPatternFunction = nullptr;

   // Three conditions without a positive pattern, which therefore depend on an inserted one.
   for (const char *condition : { "(not (a)) =>", "=>", "(test (> 1 0)) =>" })
     {
      EXPECT_EQ(Parse(condition), nullptr) << condition;
      EXPECT_NE(capture->Take().find("ID = REORDER2"), std::string::npos) << condition;
     }

   facts->initialPatternFunction = initialPattern;
   objects->initialPatternFunction = initialObjectPattern;
   // Shows that the earlier failures came from the missing functions and that parsing works again
   // after them.
   EXPECT_NE(Parse("(not (a)) =>"), nullptr);
  }
