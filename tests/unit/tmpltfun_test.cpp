/*
 * Checks how a modify call on a fact bound by a rule's pattern is verified before the rule ever
 * runs. The fixture defines a template, BindPattern builds a left-hand side by hand, and
 * ParseModify turns argument text into an expression. Check runs UpdateModifyDuplicate on the two
 * and returns the printed output. BindPattern has to come first, and since Check overwrites call,
 * a test that checks again returns the earlier expression before doing so.
 */
#include "fixture.h"

#include <string>

#include "pattern.h"

namespace
  {
   const char *const sourceName = "tmpltfun-test";

   /* A rule's left-hand side as the defrule parser leaves it: one pattern
      CE, bound to ?f, whose relation node names the relation. */
   class ModifyCheckTest : public EnvironmentTest
     {
      protected:
         void SetUp() override
           {
            EnvironmentTest::SetUp();
            Run("(deftemplate person (slot name) (slot age (type INTEGER)) (multislot kids))");
           }

         void TearDown() override
           {
            // Both structures are returned while theEnv still exists; call may be null here.
            ReturnLHSParseNodes(theEnv, lhs);
            ReturnExpression(theEnv, call);
            EnvironmentTest::TearDown();
           }

         // The variable is stored as f, without its question mark, so ?f in a call matches this
         // pattern and ?g does not.
         void BindPattern(const char *relation)
           {
            lhs = GetLHSParseNode(theEnv);
            lhs->type = PATTERN_CE;
            lhs->value = EnvAddSymbol(theEnv, "f");
            lhs->right = GetLHSParseNode(theEnv);
            lhs->right->type = SINGLE_WILDCARD;
            lhs->right->bottom = GetLHSParseNode(theEnv);
            lhs->right->bottom->type = SYMBOL;
            lhs->right->bottom->value = EnvAddSymbol(theEnv, relation);
           }

         /* Parses the arguments of a modify call, as in a rule's actions. */
         bool ParseModify(const char *arguments)
           {
            // The parser gets only the text after the function name, so the call node is made here
            // and the argument strings end with the parenthesis that closes the call.
            struct expr *top = GenConstant(theEnv, FUNCTION_CALL, FindFunction(theEnv, "modify"));
            OpenStringSource(theEnv, sourceName, arguments, 0);
            call = ModifyParse(theEnv, top, sourceName);
            CloseStringSource(theEnv, sourceName);
            return call != nullptr;
           }

         std::string Check(const char *arguments, bool expected)
           {
            EXPECT_TRUE(ParseModify(arguments)) << arguments;
            // EXPECT_TRUE only records a failure, so the null call has to be stopped here.
            if (call == nullptr) return "<unparsed>";
            EXPECT_EQ(UpdateModifyDuplicate(theEnv, call, "modify", lhs) ? true : false, expected)
               << arguments;
            return capture->Take();
           }

         /* The slot designators of the overrides: positions once checked. */
         std::string Overrides()
           {
            std::string text;
            // The first argument is the fact variable, so the overrides start at the second.
            for (struct expr *arg = call->argList->nextArg; arg != nullptr; arg = arg->nextArg)
              {
               DATA_OBJECT value;
               value.type = arg->type;
               value.value = arg->value;
               text += std::string(DataObjectToString(theEnv, &value)) + " ";
              }
            return text;
           }

         struct lhsParseNode *lhs = nullptr;
         struct expr *call = nullptr;
     };
  }

TEST_F(ModifyCheckTest, OverridesOfABoundTemplateBecomeSlotPositions)
  {
   BindPattern("person");
   EXPECT_EQ(Check("?f (kids a b) (age 3))", true), "");
   // Positions count from zero in the template's order (name 0, age 1, kids 2) but are listed as
   // the call wrote them.
   EXPECT_EQ(Overrides(), "2 1 ");
  }

TEST_F(ModifyCheckTest, WrongOverridesRejectTheRule)
  {
   const struct { const char *arguments; const char *message; } cases[] =
     {
      { "?f (wings 2))",
        "\n[TMPLTDEF1] Invalid slot wings not defined in corresponding deftemplate person.\n" },
      { "?f (name))",
        "\n[TMPLTDEF2] The single field slot name can only contain a single field value.\n" },
      { "?f (name a b))",
        "\n[TMPLTDEF2] The single field slot name can only contain a single field value.\n" },
      { "?f (name $?x))",
        "\n[TMPLTDEF2] The single field slot name can only contain a single field value.\n" },
      { "?f (age x))",
        "\n[CSTRNCHK1] A literal slot value found in the modify command\n"
        "does not match the allowed types for slot age.\n" },
     };
   BindPattern("person");
   for (const auto &c : cases)
     {
      EXPECT_EQ(Check(c.arguments, false), c.message) << c.arguments;
      // The next Check overwrites call, and clearing it keeps TearDown from returning the last
      // expression twice.
      ReturnExpression(theEnv, call);
      call = nullptr;
     }
  }

/* Without a template pattern behind the variable the call stays as it is
   and is checked when it runs. */
TEST_F(ModifyCheckTest, OtherFactVariablesAreLeftAlone)
  {
   BindPattern("point");
   // The assertion makes point an ordered relation, which has no named slots to check wings
   // against.
   Run("(assert (point 1))");
   EXPECT_EQ(Check("?f (wings 2))", true), "");
   EXPECT_EQ(Overrides(), "wings ");
   ReturnExpression(theEnv, call);
   call = nullptr;

   // No pattern binds ?g, so there is no relation to look up at all.
   EXPECT_EQ(Check("?g (wings 2))", true), "");
   EXPECT_EQ(Overrides(), "wings ");
  }
