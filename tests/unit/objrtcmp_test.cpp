#include <string>

#include "generated_c.h"

/*
 * The object pattern network in generated C: intermediate nodes in
 * depth-first order, then terminal nodes in terminal-list order, each in
 * arrays of the entry limit, and the two anchors set at start-up.
 */

namespace
  {
   class ObjectPatternsToCTest : public GeneratedCTest {};

   /* Node k of a family of arrays of three entries. */
   std::string NodeReference(const char *prefix, int k)
     { return "&" + std::string(prefix) + "1_" + std::to_string(k / 3 + 1) + "[" + std::to_string(k % 3) + "]"; }
  }

TEST_F(ObjectPatternsToCTest, AnEmptyNetworkSetsBothAnchorsToNull)
  {
   Generate("e", 1, 3);
   EXPECT_NE(scratch.Read("e.c").find("   SetObjectNetworkPointer(theEnv,NULL);\n"
                                      "   SetObjectNetworkTerminalPointer(theEnv,NULL);\n"), std::string::npos);
   EXPECT_FALSE(Exists("e6_1.c"));
   EXPECT_EQ(scratch.Read("e.h").find("objrtmch.h"), std::string::npos);
  }

/* Seven rules testing one slot against seven constants make seven sibling
   nodes, each with its own terminal node. */
TEST_F(ObjectPatternsToCTest, NodesSpreadOverArraysOfTheLimit)
  {
   std::string program = "(defclass A (is-a USER) (slot x))\n";
   for (int k = 1; k <= 7; k++)
     { program += "(defrule r" + std::to_string(k) + " (object (is-a A) (x " + std::to_string(k) + ")) =>)\n"; }
   LoadProgram(program.c_str());
   Generate("n", 1, 3);

   for (const char *file : { "n6_1.c", "n6_2.c", "n6_3.c", "n6_4.c", "n6_5.c", "n6_6.c" })
     { EXPECT_TRUE(Exists(file)) << file; }
   EXPECT_FALSE(Exists("n6_7.c"));
   std::string header = scratch.Read("n.h");
   EXPECT_NE(header.find("#include \"objrtmch.h\"\n"), std::string::npos);
   EXPECT_NE(header.find("extern OBJECT_PATTERN_NODE P_1_3[];\n"), std::string::npos);
   EXPECT_NE(header.find("extern OBJECT_ALPHA_NODE Q_1_3[];\n"), std::string::npos);
   EXPECT_EQ(header.find("P_1_4[]"), std::string::npos);
   EXPECT_EQ(header.find("Q_1_4[]"), std::string::npos);
   EXPECT_TRUE(scratch.Read("n6_3.c").ends_with("OBJECT_PATTERN_NODE P_1_3[] = {\n" + Element("&P_1_3[0]") + "};\n"));

   for (int k = 0; k < 7; k++)
     {
      std::string node = Element(NodeReference("P_", k));
      std::string left = (k == 0) ? "NULL" : NodeReference("P_", k - 1);
      std::string right = (k == 6) ? "NULL" : NodeReference("P_", k + 1);
      std::size_t links = node.find(",NULL,NULL," + left + "," + right + ",&Q_1_");
      ASSERT_NE(links, std::string::npos) << k << " " << node;

      /* The node's terminal node names it as its pattern node. */
      std::size_t at = node.find("&Q_1_", links);
      std::string terminal = node.substr(at, node.find(',', at) - at);
      EXPECT_NE(Element(terminal).find("," + NodeReference("P_", k) + ","), std::string::npos) << terminal;
     }
   EXPECT_NE(scratch.Read("n.c").find("   SetObjectNetworkPointer(theEnv,&P_1_1[0]);\n"
                                      "   SetObjectNetworkTerminalPointer(theEnv,&Q_1_1[0]);\n"), std::string::npos);

   /* Every rule's join is entered from a terminal node. */
   std::string joins;
   for (const std::string &file : CFiles())
     { if (scratch.Read(file).find("struct joinNode G1_") != std::string::npos) joins += scratch.Read(file); }
   EXPECT_EQ(Occurrences(joins, "VS &Q_1_"), 7u);
  }
