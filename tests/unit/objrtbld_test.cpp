/*
 * The object pattern network: which nodes patterns build, how they share
 * them and order them within a level, and that deleting rules takes away
 * exactly what no other pattern uses.
 */

#include <sstream>
#include <string>

#include "fixture.h"
#include "classfun.h"
#include "objrtbld.h"
#include "objrtfnx.h"
#include "objrtgen.h"
#include "objrtmch.h"

namespace
  {
   // Writes the fields in the order given, so { 3, 1 } becomes (3,1). The expected strings of the
   // tests depend on this form.
   std::string Flags(std::initializer_list<unsigned> fields)
     {
      std::ostringstream out;
      out << "(";
      bool first = true;
      for (unsigned field : fields)
        {
         if (! first) out << ",";
         out << field;
         first = false;
        }
      out << ")";
      return out.str();
     }
  }

// Turns the live network into text so that a test can compare nodes, order and sharing in one
// string. Define adds a rule, Network prints the tree through Level and Test, and TerminalCount
// follows the separate list of terminal nodes. Both classes have a slot x, which lets patterns on
// different classes share a test, while z and m belong to A alone.
class ObjectNetworkTest : public EnvironmentTest
  {
   protected:
      void SetUp() override
        {
         EnvironmentTest::SetUp();
         Run("(defclass A (is-a USER) (slot x) (slot z) (multislot m))");
         Run("(defclass B (is-a USER) (slot x))");
        }

      /* A test in prefix form; a primitive is its name without "OBJ_" and
         its unpacked fields in record order. */
      std::string Test(struct expr *theTest)
        {
         if (theTest == nullptr) return "";
         // Only the types in this range are read as packed records. For a function call, a number
         // or a symbol the value is something else and must not be unpacked, so bits stays null. A
         // case that unpacks bits needs its type inside the range.
         const void *bits = (theTest->type >= OBJ_GET_SLOT_PNVAR1) && (theTest->type <= OBJ_JN_CMP3)
                              ? ValueToBitMap(theTest->value) : nullptr;
         std::string text;
         switch (theTest->type)
           {
            // Arguments are printed by recursion, so a call that compares a fetched slot with 0
            // reads (> PNVAR1(2,0,0,1) 0).
            case FUNCTION_CALL:
              text = std::string("(") + ValueToString(ExpressionFunctionCallName(theTest));
              for (struct expr *arg = theTest->argList; arg != nullptr; arg = arg->nextArg) text += " " + Test(arg);
              return text + ")";
            case INTEGER: return std::to_string(ValueToLong(theTest->value));
            case SYMBOL: return ValueToString(theTest->value);
            case INSTANCE_NAME: return std::string("[") + ValueToString(theTest->value) + "]";
            case OBJ_SLOT_LENGTH:
              { auto h = UnpackObjectMatchLength(bits); return "LENGTH" + Flags({ h.minLength, h.exactly }); }
            case OBJ_GET_SLOT_PNVAR1:
              {
               auto h = UnpackObjectMatchVar1(bits);
               return "PNVAR1" + Flags({ h.whichSlot, h.whichField, h.objectAddress, h.allFields });
              }
            case OBJ_PN_CONSTANT:
              {
               // The second and third fields tell equality from its negation: 1,0 for a value that
               // must be equal and 0,1 for ~1. When general is 1, the argument list starts with
               // the fetch of the value and the constant comes after it; otherwise it holds the
               // constant alone.
               auto h = UnpackObjectCmpPNConstant(bits);
               text = "CONSTANT" + Flags({ h.offset, h.pass, h.fail, h.general, h.fromBeginning });
               for (struct expr *arg = theTest->argList; arg != nullptr; arg = arg->nextArg) text += " " + Test(arg);
               return text;
              }
            // An unexpected type still leaves its number in the text, so the comparison fails
            // visibly instead of passing over it.
            default:
              return "type" + std::to_string(theTest->type);
           }
        }

      /* One level: each node as slot#field, "*" for a multifield node, "$"
         for the end of its slot, "^" and the fields it leaves, its test,
         "T" and the number of its terminal nodes, and its children in
         brackets; siblings in order, separated by " | ". */
      std::string Level(struct objectPatternNode *node)
        {
         std::string text;
         for (; node != nullptr; node = node->rightNode)
           {
            if (! text.empty()) text += " | ";
            text += ValueToString(FindIDSlotName(theEnv, (unsigned) node->slotNameID));
            text += "#" + std::to_string(node->whichField);
            if (node->multifieldNode) text += "*";
            if (node->endSlot) text += "$";
            if (node->leaveFields != 0) text += "^" + std::to_string(node->leaveFields);
            if (node->networkTest != nullptr) text += " " + Test(node->networkTest);
            int terminals = 0;
            // nxtInGroup links the terminal nodes of this one node, whereas nxtTerminal, used by
            // TerminalCount, runs through those of the whole network.
            for (struct objectAlphaNode *alpha = node->alphaNode; alpha != nullptr; alpha = alpha->nxtInGroup) terminals++;
            if (terminals != 0) text += " T" + std::to_string(terminals);
            // Siblings are handled by the loop and only a deeper level recurses, so brackets nest
            // exactly as deep as the network.
            if (node->nextLevel != nullptr) text += " [" + Level(node->nextLevel) + "]";
           }
         return text;
        }

      std::string Network()
        { return Level(ObjectNetworkPointer(theEnv)); }

      // Counts from the list's own anchor and not through the tree, so a terminal node left on the
      // list after its intermediate node is gone still shows.
      int TerminalCount()
        {
         int count = 0;
         for (struct objectAlphaNode *alpha = ObjectNetworkTerminalPointer(theEnv); alpha != nullptr;
              alpha = alpha->nxtTerminal)
           { count++; }
         return count;
        }

      // The rule has no actions, and the tests neither reset nor run: defining it is enough to
      // build its nodes.
      std::string Define(const char *name, const char *condition)
        {
         std::string rule = std::string("(defrule ") + name + " " + condition + " =>)";
         return Run(rule.c_str());
        }
  };

TEST_F(ObjectNetworkTest, PatternsBuildTheNodesOfTheirTests)
  {
   // Three fixed fields give LENGTH(3,1), exactly three, tested once at the first node, then one
   // node per constant at offsets 0, 1 and 2. In $?x 1 $?y the position of the 1 is not fixed, so
   // it is compared through a fetch of field 2 and the length need only be at least 1. The
   // variables ?a $?b ?z compare nothing, which leaves just the minimum length 2. A lone $?
   // accepts any value and adds no node for m.
   struct { const char *condition; const char *network; } cases[] =
     {
      { "(object (is-a A) (x 1))", "x#1 CONSTANT(0,1,0,0,1) 1 T1" },
      { "(object (x ~1))", "x#1 CONSTANT(0,0,1,0,1) 1 T1" },
      { "(object (is-a A))", "is-a#1 T1" },
      { "(object (m $?))", "is-a#1 T1" },
      { "(object (m))", "m#1 LENGTH(0,1) T1" },
      { "(object (m red green blue))",
        "m#1^2 (and LENGTH(3,1) CONSTANT(0,1,0,0,1) red) [m#2^1 CONSTANT(1,1,0,0,1) green "
        "[m#3 CONSTANT(2,1,0,0,1) blue T1]]" },
      { "(object (m $?x 1 $?y))",
        "m#1*^1 LENGTH(1,0) [m#2 CONSTANT(0,1,0,1,0) PNVAR1(4,2,0,0) 1 [m#3*$ T1]]" },
      { "(object (m ?a $?b ?z))", "m#1^1 LENGTH(2,0) T1" },
      { "(object (name [a]))", "name#0 CONSTANT(0,1,0,1,0) PNVAR1(1,0,0,1) [a] T1" },
     };
   for (const auto &theCase : cases)
     {
      // The same rule name serves each case, and it is removed before the next, so the text shows
      // the nodes of one condition only.
      Define("r", theCase.condition);
      EXPECT_EQ(Network(), theCase.network) << theCase.condition;
      Run("(undefrule r)");
      EXPECT_EQ(ObjectNetworkPointer(theEnv), nullptr) << theCase.condition;
      EXPECT_EQ(TerminalCount(), 0) << theCase.condition;
     }
  }

// The class makes no test of its own here but sets terminal nodes apart. The rules r1 and r2 have
// equal conditions and share one terminal node; r3 names B, so it shares the test on x but gets a
// second.
TEST_F(ObjectNetworkTest, EqualTestsAreSharedAndRulesTakeOnlyWhatIsTheirs)
  {
   Define("r1", "(object (is-a A) (x 1))");
   Define("r2", "(object (is-a A) (x 1))");
   EXPECT_EQ(Network(), "x#1 CONSTANT(0,1,0,0,1) 1 T1");
   Define("r3", "(object (is-a B) (x 1))");
   EXPECT_EQ(Network(), "x#1 CONSTANT(0,1,0,0,1) 1 T2");
   EXPECT_EQ(TerminalCount(), 2);

   // The count stays at 2 because r2 still uses the terminal node that r1 shared. It falls only
   // when the last rule using a terminal node goes.
   Run("(undefrule r1)");
   EXPECT_EQ(Network(), "x#1 CONSTANT(0,1,0,0,1) 1 T2");
   Run("(undefrule r3)");
   EXPECT_EQ(Network(), "x#1 CONSTANT(0,1,0,0,1) 1 T1");
   Run("(undefrule r2)");
   EXPECT_EQ(Network(), "");
   EXPECT_EQ(TerminalCount(), 0);
  }

TEST_F(ObjectNetworkTest, ConstantEqualityTestsComeLastInTheirGroup)
  {
   Define("r1", "(object (x 1))");
   Define("r2", "(object (x 2))");
   // Among constant tests on one slot the newest comes first, so 2 stands before 1.
   EXPECT_EQ(Network(), "x#1 CONSTANT(0,1,0,0,1) 2 T1 | x#1 CONSTANT(0,1,0,0,1) 1 T1");
   Define("r3", "(object (x ?y&:(> ?y 0)))");
   Define("r4", "(object (x 3))");
   Define("r5", "(object (z 4))");
   // The test of r3 is no constant equality and goes ahead of those on x. The constant 3 then
   // enters behind it but before 2, and the new slot z opens a group at the front.
   EXPECT_EQ(Network(), "z#1 CONSTANT(0,1,0,0,1) 4 T1 | x#1 (> PNVAR1(2,0,0,1) 0) T1 | "
                        "x#1 CONSTANT(0,1,0,0,1) 3 T1 | x#1 CONSTANT(0,1,0,0,1) 2 T1 | "
                        "x#1 CONSTANT(0,1,0,0,1) 1 T1");
   // The first removal unlinks a node between two siblings, the second the head of the level, so
   // the network's anchor must move on to the next node.
   Run("(undefrule r4)");
   Run("(undefrule r5)");
   EXPECT_EQ(Network(), "x#1 (> PNVAR1(2,0,0,1) 0) T1 | x#1 CONSTANT(0,1,0,0,1) 2 T1 | "
                        "x#1 CONSTANT(0,1,0,0,1) 1 T1");
  }

// The restriction written first becomes the upper level. So r1 and r2 test the same values but
// share no node, while r3 begins like r1 and adds only a second child below x.
TEST_F(ObjectNetworkTest, LevelsFollowTheOrderOfTheRestrictions)
  {
   Define("r1", "(object (x 1) (z 2))");
   Define("r2", "(object (z 2) (x 1))");
   Define("r3", "(object (x 1) (z 3))");
   EXPECT_EQ(Network(), "z#1 CONSTANT(0,1,0,0,1) 2 [x#1 CONSTANT(0,1,0,0,1) 1 T1] | "
                        "x#1 CONSTANT(0,1,0,0,1) 1 [z#1 CONSTANT(0,1,0,0,1) 3 T1 | z#1 CONSTANT(0,1,0,0,1) 2 T1]");
   // Only the leaf for 3 goes, since r1 still needs the node above it. Removing r2 afterwards
   // takes its whole branch, as no other rule passes through either node.
   Run("(undefrule r3)");
   EXPECT_EQ(Network(), "z#1 CONSTANT(0,1,0,0,1) 2 [x#1 CONSTANT(0,1,0,0,1) 1 T1] | "
                        "x#1 CONSTANT(0,1,0,0,1) 1 [z#1 CONSTANT(0,1,0,0,1) 2 T1]");
   Run("(undefrule r2)");
   EXPECT_EQ(Network(), "x#1 CONSTANT(0,1,0,0,1) 1 [z#1 CONSTANT(0,1,0,0,1) 2 T1]");
  }
