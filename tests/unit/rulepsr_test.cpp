#include "fixture.h"

#include <string>

#include "pattern.h"
#include "rulelhs.h"
#include "ruledef.h"
#include "tmpltdef.h"

namespace
  {
   /* Rules that fail at every stage of the parse: the nodes, expressions
      and constraint records made before the failure must all be freed,
      which the fixture's tear-down checks. */
   const char *const failingRules[] =
     {
      "(defrule e (logical (a)) (b) (logical (c)) =>)",
      "(defrule e (not (logical (a))) =>)",
      "(defrule e (exists ?f <- (a)) =>)",
      "(defrule e (not (a) (b)) =>)",
      "(defrule e (forall (a)) =>)",
      "(defrule e (= a) =>)",
      "(defrule e ?x <- a =>)",
      "(defrule e (test (> 1 2) 3) =>)",
      "(defrule e (a ?x&:(> ?x 1)|red&~blue) (b))",
      "(defrule e (declare (salience 1) (salience 2)) =>)",
      "(defrule e (declare (salience (+ 1 1)) (auto-focus maybe)) =>)",
      "(defrule e (declare (salience (div 1 0))) =>)",
      "(defrule e ?f <- (a) ?f <- (b) =>)",
      "(defrule e (a $?x) (b ?x) =>)",
      "(defrule e (a ?x) (or (b ?x) (c ?y&:(> ?y ?z))) =>)",
      "(defrule e (a $?x&abc) =>)",
      "(defrule e (t (x ?v)) (u (y ?v)) =>)",
      "(defrule e (t (x abc|1)) =>)",
      "(defrule e (t (m ? ? ?)) =>)",
      "(defrule e (u (y ?y)) (test (> ?y 1)) =>)",
      "(defrule e (u (y ?y)) => (printout t (+ ?y 1) crlf))",
      "(defrule e (t (x 1) (x 2)) =>)",
      "(defrule e (t (x $?x)) =>)",
      "(defrule e (a ?x) => (printout t ?x) (nosuchfunction))",
      "(defrule e (a ?x) (or (b ?x) (c ?x)) => (printout t ?undefined))",
     };
  }

class RuleParseTest : public EnvironmentTest
  {
   protected:
      void SetUp() override
        {
         EnvironmentTest::SetUp();
         Run("(deftemplate t (slot x (type INTEGER)) (multislot m (cardinality 1 2)))");
         Run("(deftemplate u (slot y (type SYMBOL)))");
        }
  };

TEST_F(RuleParseTest, AFailedRuleLeavesNothingBehind)
  {
   for (const char *text : failingRules)
     {
      EXPECT_NE(Run(text).find("ERROR:"), std::string::npos) << text;
      EXPECT_EQ(EnvFindDefrule(theEnv, "e"), nullptr) << text;
      EXPECT_EQ(PatternData(theEnv)->RuleSalienceExpression, nullptr) << text;
      EXPECT_FALSE(PatternData(theEnv)->InsideNotCE) << text;
     }
  }

TEST_F(RuleParseTest, ADisjunctThatFailsTakesTheEarlierOnesWithIt)
  {
   Run("(defglobal ?*s* = 5)");
   std::string output = Run("(defrule e (declare (salience ?*s*)) (or (a ?x) (b ?y)) => (printout t ?x crlf))");
   EXPECT_NE(output.find("[PRCCODE3]"), std::string::npos) << output;
   EXPECT_EQ(EnvFindDefrule(theEnv, "e"), nullptr);
  }

TEST_F(RuleParseTest, CheckSyntaxInstallsNothing)
  {
   EXPECT_EQ(Run("(check-syntax \"(defrule cs (newrelation ?x) (declare2 1) => (printout t ?x))\")"), "FALSE\n");
   EXPECT_EQ(EnvFindDefrule(theEnv, "cs"), nullptr);
   EXPECT_EQ(EnvFindDeftemplate(theEnv, "newrelation"), nullptr);
  }

TEST_F(RuleParseTest, RulesAndTheirDisjunctsAreInstalledTogether)
  {
   Run("(defrule d (a ?x) (or (b ?x) (c ?x) (d ?x)) => (printout t ?x crlf))");
   struct defrule *theRule = (struct defrule *) EnvFindDefrule(theEnv, "d");
   ASSERT_NE(theRule, nullptr);
   int disjuncts = 0;
   for (struct defrule *disjunct = theRule; disjunct != nullptr; disjunct = disjunct->disjunct)
     {
      disjuncts++;
      EXPECT_EQ(disjunct->header.whichModule, theRule->header.whichModule);
      EXPECT_EQ(disjunct->lastJoin->ruleToActivate, disjunct);
     }
   EXPECT_EQ(disjuncts, 3);
   EXPECT_NE(theRule->header.ppForm, nullptr);
   EXPECT_EQ(theRule->disjunct->header.ppForm, nullptr);
  }

namespace
  {
   /* A rule whose one pattern sits inside depth connected CEs of the
      kind given. */
   std::string NestedRule(const char *connective, int depth)
     {
      std::string text = "(defrule deep ";
      for (int i = 0; i < depth; i++) text += std::string("(") + connective + " ";
      text += "(a)";
      text.append((std::size_t) depth, ')');
      return text + " =>)";
     }
  }

/* The connected CEs of a rule nest up to MAXIMUM_CE_NESTING levels; a
   deeper rule, however deep, is refused at the first level too many
   instead of exhausting the stack of the recursive parser. */
TEST_F(RuleParseTest, ConnectedCEsNestedBeyondTheLimitAreRefused)
  {
   EXPECT_EQ(Run(NestedRule("and", MAXIMUM_CE_NESTING).c_str()), "");
   EXPECT_NE(EnvFindDefrule(theEnv, "deep"), nullptr);
   Run("(undefrule deep)");

   const std::string refusal = "[RULELHS4] Conditional elements nested deeper than 1000 levels cannot be parsed.\n";
   for (int depth : { MAXIMUM_CE_NESTING + 1, 200000 })
     {
      std::string output = Run(NestedRule("not", depth).c_str());
      EXPECT_NE(output.find(refusal), std::string::npos) << depth;
      EXPECT_EQ(EnvFindDefrule(theEnv, "deep"), nullptr) << depth;
      EXPECT_EQ(PatternData(theEnv)->CENestingDepth, 0) << depth;
     }
  }

/* Terms joined by "&" in a row number at most MAXIMUM_CONJUNCTION_TERMS in
   a field constraint; a longer run, however long, is refused while it is
   read instead of exhausting the stack of the analysis that walks it. An
   "|" starts a new run. */
TEST_F(RuleParseTest, LongRunsOfTermsJoinedByAndAreRefused)
  {
   auto field = [](int terms, const char *connective)
     {
      std::string text = "(defrule long (a ?x";
      for (int i = 1; i < terms; i++) text += std::string(connective) + ":(> ?x " + std::to_string(i) + ")";
      return text + ") =>)";
     };
   EXPECT_EQ(Run(field(MAXIMUM_CONJUNCTION_TERMS, "&").c_str()), "");
   EXPECT_NE(EnvFindDefrule(theEnv, "long"), nullptr);
   Run("(undefrule long)");

   const std::string refusal = "[PATTERN3] A field constraint can join at most 1000 terms with &\n";
   for (int terms : { MAXIMUM_CONJUNCTION_TERMS + 1, 200000 })
     {
      std::string output = Run(field(terms, "&").c_str());
      EXPECT_NE(output.find(refusal), std::string::npos) << terms;
      EXPECT_EQ(EnvFindDefrule(theEnv, "long"), nullptr) << terms;
     }
   EXPECT_EQ(Run(field(MAXIMUM_CONJUNCTION_TERMS + 1, "|").c_str()).find("[PATTERN3]"), std::string::npos);
  }
