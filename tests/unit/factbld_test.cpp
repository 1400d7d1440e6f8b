/*
 * Loads rules as text and checks the pattern network that results: which nodes appear, what each
 * one tests, which are shared, and what remains after rules are deleted. Network finds the first
 * top-level node of a relation, Level renders that node and its siblings, and Chain applies Level
 * at each depth, so expectations can be written as lists of strings. The last test also looks into
 * the matches that a node stores.
 */
#include "rule_parse_helpers.h"

#include <string>
#include <vector>

#include "factbld.h"
#include "tmpltdef.h"

class FactNetworkTest : public EnvironmentTest
  {
   protected:
      // A null result means either that no such deftemplate exists or that it has no patterns; a
      // test that must tell the two apart looks up the template itself.
      struct factPatternNode *Network(const char *templateName)
        {
         struct deftemplate *theTemplate = (struct deftemplate *) EnvFindDeftemplate(theEnv, templateName);
         return (theTemplate == nullptr) ? nullptr : theTemplate->patternNetwork;
        }

      /* The nodes of one level, newest first: each node's test, and "stop"
         for a terminal node. */
      std::vector<std::string> Level(struct factPatternNode *first)
        {
         std::vector<std::string> nodes;
         // Siblings are followed in one direction only, so the caller must pass the first node of
         // the level to see all of it.
         for (; first != nullptr; first = first->rightNode)
           {
            std::string text = DescribeExpression(theEnv, first->networkTest);
            if (first->header.stopNode) text += text.empty() ? "stop" : " stop";
            nodes.push_back(text);
           }
         return nodes;
        }

      /* The nodes of a pattern that is alone in its network, top first. */
      std::vector<std::string> Chain(const char *templateName)
        {
         std::vector<std::string> nodes;
         for (struct factPatternNode *node = Network(templateName); node != nullptr; node = node->nextLevel)
           {
            std::vector<std::string> level = Level(node);
            // "several" can equal no expected node text, so a network that branches fails the
            // comparison instead of showing only its first branch.
            nodes.push_back((level.size() == 1) ? level[0] : "several");
           }
         return nodes;
        }
  };

TEST_F(FactNetworkTest, MultifieldSlotsGetTheirLengthTests)
  {
   // SLOT_LENGTH(1,1,0) demands exactly one field, SLOT_LENGTH(0,1,0) at least one; a lone $?
   // takes any length and needs no test. In d6, a and b make the minimum 2. The place of a is
   // fixed, so its test joins the length test, whereas b follows a multifield and is compared
   // through a variable fetch.
   struct { const char *pattern; const char *relation; std::vector<std::string> chain; } cases[] =
     {
      { "(d1 ?x)", "d1", { "SLOT_LENGTH(1,1,0) stop" } },
      { "(d2 ?x $?)", "d2", { "SLOT_LENGTH(0,1,0) stop" } },
      { "(d3 $?)", "d3", { "stop" } },
      { "(d4)", "d4", { "SLOT_LENGTH(1,0,0) stop" } },
      { "(d5 $?x c)", "d5", { "SLOT_LENGTH(0,1,0)", "PN_CONSTANT2(1,0,0,0) c stop" } },
      { "(d6 a $?x b $?y)", "d6",
        { "(and SLOT_LENGTH(0,2,0) PN_CONSTANT2(1,1,0,0) a)", "", "(eq PN_VAR1(0,0,2,0) b)", "stop" } },
     };
   for (const auto &theCase : cases)
     {
      // The rule name is reused, but each relation occurs in one case only, so Chain sees a single
      // pattern.
      std::string rule = std::string("(defrule r ") + theCase.pattern + " =>)";
      Run(rule.c_str());
      EXPECT_EQ(Chain(theCase.relation), theCase.chain) << theCase.pattern << capture->Take();
     }
  }

TEST_F(FactNetworkTest, PatternsShareNodesWithIdenticalTests)
  {
   Run("(deftemplate person (slot age))");
   Run("(defrule a (person (age 4)) =>)");
   Run("(defrule b (person (age 4)) =>)");
   EXPECT_EQ(Level(Network("person")), (std::vector<std::string> { "PN_CONSTANT1(1,0) 4 stop" }));

   Run("(defrule c (data 1 2) =>)");
   Run("(defrule d (data 1 3) =>)");
   struct factPatternNode *top = Network("data");
   EXPECT_EQ(Level(top), (std::vector<std::string> { "(and SLOT_LENGTH(1,2,0) PN_CONSTANT2(1,1,0,0) 1)" }));
   // Both rules share the node for 1 and part at the second field, where the later rule's 3 stands
   // in front of 2.
   EXPECT_EQ(Level(top->nextLevel),
             (std::vector<std::string> { "PN_CONSTANT2(1,1,1,0) 3 stop", "PN_CONSTANT2(1,1,1,0) 2 stop" }));
  }

TEST_F(FactNetworkTest, RelationNodesOfOrderedPatternsAreNeverShared)
  {
   Run("(defrule a (foo) =>)");
   Run("(defrule b (foo $?) =>)");
   Run("(defrule c (foo $?) =>)");
   // Rules b and c have the same pattern, yet each gets its own terminal node.
   EXPECT_EQ(Level(Network("foo")), (std::vector<std::string> { "stop", "stop", "SLOT_LENGTH(1,0,0) stop" }));
  }

TEST_F(FactNetworkTest, TheLastNodeComputesTheAlphaMemoryHash)
  {
   /* ?x of the second pattern is tested at the join only: its node goes,
      and its fetch moves to the node of the constant before it. */
   Run("(defrule r (a ?x) (b 1 ?x) =>)");
   // Dropping the node of ?x loses no field count: the length test still demands two fields.
   EXPECT_EQ(Chain("b"), (std::vector<std::string> { "(and SLOT_LENGTH(1,2,0) PN_CONSTANT2(1,1,0,0) 1) stop" }));
   EXPECT_EQ(DescribeExpression(theEnv, Network("b")->header.rightHash), "PN_VAR3(1,0,1,0,0)");
   EXPECT_EQ(Network("a")->header.rightHash, nullptr);
  }

TEST_F(FactNetworkTest, DeletingTheLastRuleFreesTheNetwork)
  {
   Run("(defrule a (data 1 2) =>)");
   Run("(defrule b (data 1 3) =>)");
   Run("(undefrule b)");
   // Only the node for 3 goes with rule b; the node for 1 stays because rule a still runs through
   // it.
   EXPECT_EQ(Chain("data"), (std::vector<std::string> { "(and SLOT_LENGTH(1,2,0) PN_CONSTANT2(1,1,0,0) 1)",
                                                      "PN_CONSTANT2(1,1,1,0) 2 stop" }));
   Run("(undefrule a)");
   EXPECT_EQ(Network("data"), nullptr);
   EXPECT_EQ(Run("(undeftemplate data)"), "");
   EXPECT_EQ(EnvFindDeftemplate(theEnv, "data"), nullptr);
  }

TEST_F(FactNetworkTest, AnOlderTerminalNodeKeepsOneMatchPerFact)
  {
   Run("(deftemplate p (slot x) (slot y))");
   Run("(defrule r1 (q) (p (x 1)) => (printout t \"r1\" crlf))");
   Run("(reset)");
   Run("(assert (p (x 1) (y 2)))");
   // The new pattern extends the node on which r1's pattern ends, and the fact already present has
   // to reach the new level without being stored again at the older node.
   Run("(defrule r2 (p (x 1) (y 2)) =>)");
   Run("(assert (q))");
   // A second stored match would print r1 twice.
   EXPECT_EQ(Run("(run)"), "r1\n");

   struct factPatternNode *older = Network("p");
   ASSERT_NE(older, nullptr);
   int matches = 0;
   // The node's matches are spread over hashed memories, so all of them are added up.
   for (struct alphaMemoryHash *memory = older->header.firstHash; memory != nullptr; memory = memory->nextHash)
     {
      for (struct partialMatch *pm = memory->alphaMemory; pm != nullptr; pm = pm->nextInMemory) matches++;
     }
   EXPECT_EQ(matches, 1);
  }
