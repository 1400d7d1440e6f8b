#include "rule_parse_helpers.h"

#include <string>
#include <vector>

#include "analysis.h"

namespace
  {
   /* A condition and, for one of its patterns, the expected tests: the
      pattern-network tests of its fields, its join test and its two hash
      chains. */
   struct generationCase
     {
      const char *condition;
      int pattern;
      const char *fieldTests;
      const char *joinTest;
      const char *leftHash;
      const char *rightHash;
     };

   const generationCase generationCases[] =
     {
      /* A variable repeated in one ordered pattern: two range fetches. */
      { "(data ?x ?x) =>", 1, "(eq PN_VAR3(1,0,1,0,0) PN_VAR3(1,0,0,0,0))", "", "", "" },
      /* Repeated in two slots of a template: one slot comparison. */
      { "(p (a ?x) (b ?x)) =>", 1, "PN_CMP1(1,0,1,0)", "", "", "" },
      /* Constants counted from the beginning and from the end. */
      { "(data 1 $? 2) =>", 1, "PN_CONSTANT2(1,1,0,0) 1 ; PN_CONSTANT2(1,0,0,0) 2", "", "", "" },
      /* A constant between two multifield restrictions. */
      { "(data $? 1 $?) =>", 1, "(eq PN_VAR1(0,0,1,0) 1)", "", "", "" },
      { "(p (a ~red)) =>", 1, "PN_CONSTANT1(0,0) red", "", "", "" },
      { "(data red|blue) =>", 1, "(or PN_CONSTANT2(1,1,0,0) red PN_CONSTANT2(1,1,0,0) blue)", "", "", "" },
      { "(p (a ?x&:(> ?x 1))) =>", 1, "(> PN_VAR2(0) 1)", "", "", "" },
      /* A variable of an earlier pattern: a join comparison and hashing. */
      { "(a ?x) (b ?x) =>", 2, "", "JN_CMP2(1,0,0,1,0,1,0,1,0)", "JN_VAR3(1,0,0,0,0,0)", "PN_VAR3(1,0,0,0,0)" },
      { "(p (a ?x)) (p (b ?x)) =>", 2, "", "JN_CMP1(1,0,1,1,0)", "JN_VAR2(0,0)", "PN_VAR2(1)" },
      { "(a ?x) (b ~?x) =>", 2, "", "JN_CMP2(0,1,0,1,0,1,0,1,0)", "", "" },
      /* Variables used in calls or alternatives are tested without
         hashing. */
      { "(a ?x) (b ?y&:(> ?y ?x)) =>", 2, "", "(> JN_VAR3(1,0,0,0,1,0) JN_VAR3(1,0,0,0,0,0))", "", "" },
      { "(a ?x) (b ?y&red|?x) =>", 2, "", "(or (eq JN_VAR3(1,0,0,0,1,0) red) JN_CMP2(1,0,0,1,0,1,0,1,0))", "", "" },
      /* The value that a "=" term or a constant at the join compares is
         fetched as its field is: after a multifield, from the end. */
      { "(data $? =(+ 1 2)) =>", 1, "(eq PN_VAR3(0,1,0,0,0) (+ 1 2))", "", "", "" },
      { "(a ?x) (b $? =(+ ?x 1)) =>", 2, "", "(eq JN_VAR3(0,1,0,0,1,0) (+ JN_VAR3(1,0,0,0,0,0) 1))", "", "" },
      { "(a ?x) (b $? ?y&red|?x) =>", 2, "", "(or (eq JN_VAR3(0,1,0,0,1,0) red) JN_CMP2(1,0,0,0,0,1,0,1,0))", "", "" },
      /* Two repeated variables: both hash chains newest first. */
      { "(a ?x ?y) (b ?y ?x) =>", 2, "",
        "(and JN_CMP2(1,0,0,1,0,1,0,1,1) JN_CMP2(1,0,0,1,1,1,0,1,0))",
        "JN_VAR3(1,0,0,0,0,0) JN_VAR3(1,0,1,0,0,0)", "PN_VAR3(1,0,1,0,0) PN_VAR3(1,0,0,0,0)" },
      /* A multifield variable of an earlier pattern. */
      { "(a $?x c $?y) (b $?x) =>", 2, "",
        "(eq JN_VAR3(1,1,0,0,1,0) JN_VAR1(0,0,0,0,0))", "JN_VAR1(0,0,0,0,0)", "PN_VAR3(1,1,0,0,0)" },
      /* A pattern address compared with a field of a later pattern. */
      { "?f <- (a) (b ?f) =>", 2, "", "(eq JN_VAR3(1,0,0,0,1,0) JN_VAR1(1,0,0,0,0))", "JN_VAR1(1,0,0,0,0)",
        "PN_VAR3(1,0,0,0,0)" },
     };
  }

class GenerateTest : public EnvironmentTest
  {
   protected:
      void SetUp() override
        {
         EnvironmentTest::SetUp();
         Run("(deftemplate p (slot a) (slot b))");
        }

      void TearDown() override
        {
         for (struct lhsParseNode *theLHS : parsed) ReturnLHSParseNodes(theEnv, theLHS);
         EnvironmentTest::TearDown();
        }

      /* The analysed first disjunct of a condition. */
      struct lhsParseNode *Analyse(const char *condition)
        {
         struct lhsParseNode *theLHS = ParseCondition(theEnv, condition);
         if (theLHS == nullptr) return nullptr;
         parsed.push_back(theLHS);
         if (VariableAnalysis(theEnv, Disjunct(theLHS, 0))) return nullptr;
         return Disjunct(theLHS, 0);
        }

      std::vector<struct lhsParseNode *> parsed;
  };

TEST_F(GenerateTest, FieldsCompileIntoPatternAndJoinTests)
  {
   for (const generationCase &theCase : generationCases)
     {
      struct lhsParseNode *theCEs = Analyse(theCase.condition);
      ASSERT_NE(theCEs, nullptr) << theCase.condition << capture->Take();
      struct lhsParseNode *thePattern = NthPattern(theCEs, theCase.pattern);
      ASSERT_NE(thePattern, nullptr) << theCase.condition;

      EXPECT_EQ(DescribeFieldTests(theEnv, thePattern), theCase.fieldTests) << theCase.condition;
      EXPECT_EQ(DescribeExpression(theEnv, thePattern->networkTest), theCase.joinTest) << theCase.condition;
      EXPECT_EQ(DescribeExpression(theEnv, thePattern->leftHashValues), theCase.leftHash) << theCase.condition;
      EXPECT_EQ(DescribeExpression(theEnv, thePattern->rightHashValues), theCase.rightHash) << theCase.condition;
     }
  }

TEST_F(GenerateTest, ATestFetchesItsVariablesAtTheJoin)
  {
   struct lhsParseNode *theCEs = Analyse("(a ?x) (test (> ?x 1)) =>");
   ASSERT_NE(theCEs, nullptr);
   ASSERT_EQ(theCEs->bottom->type, TEST_CE);
   EXPECT_EQ(DescribeExpression(theEnv, theCEs->bottom->networkTest), "(> JN_VAR3(1,0,0,0,0,0) 1)");
  }

TEST_F(GenerateTest, VariablesAreTiedToTheirBindingsAndNarrowed)
  {
   Run("(deftemplate n (slot v (type INTEGER)))");
   struct lhsParseNode *theCEs = Analyse("(n (v ?x)) (a ?x) =>");
   ASSERT_NE(theCEs, nullptr);

   struct lhsParseNode *binding = NthPattern(theCEs, 1)->right->right;
   struct lhsParseNode *reference = NthPattern(theCEs, 2)->right->right->bottom;
   ASSERT_EQ(reference->type, SINGLE_VARIABLE);
   EXPECT_EQ(reference->referringNode, binding);
   ASSERT_NE(reference->constraints, nullptr);
   EXPECT_TRUE(reference->constraints->integersAllowed);
   EXPECT_FALSE(reference->constraints->anyAllowed);
   EXPECT_FALSE(reference->constraints->symbolsAllowed);
  }

TEST_F(GenerateTest, ANegatedPatternBindsOnlyInsideItself)
  {
   struct lhsParseNode *theCEs = Analyse("(not (a ?x)) (b ?x) =>");
   ASSERT_NE(theCEs, nullptr);
   struct lhsParseNode *second = NthPattern(theCEs, 3)->right->right->bottom;
   EXPECT_EQ(second->referringNode, nullptr);
   EXPECT_EQ(NthPattern(theCEs, 3)->networkTest, nullptr);
  }
