#include "fixture.h"

#include <climits>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "agenda.h"
#include "factmngr.h"
#include "scratch_dir.h"

namespace
  {
   using Fields = std::vector<std::string>;

   /* The number of ways an ordered pattern's items match a fact's fields:
      "?" and "$?" match any field or run of fields, "~a" any field but a,
      constants themselves, and a repeated ?x or $?y the same value each
      time. Each way the multifield items can split the fields is one
      match. */
   int CountMatches(const std::vector<std::string> &items, size_t item, const Fields &fields, size_t pos,
                    std::map<std::string, Fields> &bound)
     {
      if (item == items.size()) return (pos == fields.size()) ? 1 : 0;

      const std::string &theItem = items[item];
      bool multifield = (theItem.rfind("$?", 0) == 0);
      if (! multifield)
        {
         if (pos >= fields.size()) return 0;
         const std::string &field = fields[pos];
         if (theItem == "?") return CountMatches(items, item + 1, fields, pos + 1, bound);
         if (theItem[0] == '~') return (field == theItem.substr(1)) ? 0 : CountMatches(items, item + 1, fields, pos + 1, bound);
         if (theItem[0] != '?') return (field == theItem) ? CountMatches(items, item + 1, fields, pos + 1, bound) : 0;
         auto previous = bound.find(theItem);
         if (previous != bound.end()) return (previous->second == Fields { field }) ? CountMatches(items, item + 1, fields, pos + 1, bound) : 0;
         bound[theItem] = Fields { field };
         int count = CountMatches(items, item + 1, fields, pos + 1, bound);
         bound.erase(theItem);
         return count;
        }

      int count = 0;
      for (size_t end = pos; end <= fields.size(); end++)
        {
         Fields segment(fields.begin() + (long) pos, fields.begin() + (long) end);
         if (theItem == "$?")
           {
            count += CountMatches(items, item + 1, fields, end, bound);
            continue;
           }
         auto previous = bound.find(theItem);
         if (previous != bound.end())
           {
            if (previous->second == segment) count += CountMatches(items, item + 1, fields, end, bound);
            continue;
           }
         bound[theItem] = segment;
         count += CountMatches(items, item + 1, fields, end, bound);
         bound.erase(theItem);
        }
      return count;
     }

   std::string Join(const std::vector<std::string> &words)
     {
      std::string text;
      for (const std::string &word : words) text += " " + word;
      return text;
     }
  }

using FactMatchTest = EnvironmentTest;

/* Random ordered patterns of single-field and multifield items, constants,
   negations and repeated variables against random facts: the pattern
   network must find every way the pattern matches each fact, once. */
TEST_F(FactMatchTest, MultifieldPatternsFindEveryBindingOnce)
  {
   const std::vector<std::string> itemChoices = { "?", "$?", "a", "b", "~a", "?x", "$?y", "$?z" };
   const std::vector<std::string> valueChoices = { "a", "b", "c" };
   std::mt19937 random(20261227);

   for (int round = 0; round < 150; round++)
     {
      Run("(clear)");
      std::vector<std::string> items;
      size_t itemCount = random() % 5;
      for (size_t i = 0; i < itemCount; i++) items.push_back(itemChoices[random() % itemChoices.size()]);
      std::string rule = "(defrule r (t" + Join(items) + ") =>)";
      ASSERT_EQ(Run(rule.c_str()), "") << rule;

      int expected = 0;
      for (int f = 0; f < 6; f++)
        {
         Fields fields;
         size_t length = random() % 6;
         for (size_t i = 0; i < length; i++) fields.push_back(valueChoices[random() % valueChoices.size()]);
         std::string assertion = "(assert (t" + Join(fields) + "))";
         std::string output = Run(assertion.c_str());
         if (output.find("FALSE") != std::string::npos) continue;
         std::map<std::string, Fields> bound;
         expected += CountMatches(items, 0, fields, 0, bound);
        }

      EXPECT_EQ((int) GetNumberOfActivations(theEnv), expected) << rule;
     }
  }

class ConstantLevelTest : public EnvironmentTest
  {
   protected:
      /* What the commands print, run in order with the given threshold of
         the index of constant levels. */
      std::string Transcript(unsigned threshold, const std::vector<std::string> &commands)
        {
         FactData(theEnv)->ConstantLevelThreshold = threshold;
         std::string text;
         for (const std::string &command : commands) text += Run(command.c_str());
         return text;
        }

      /* The program prints what is expected both when the index serves
         from the first failed constant on and when every run is walked. */
      void ExpectTranscript(const std::vector<std::string> &program, const std::string &expected)
        {
         EXPECT_EQ(Transcript(0, program), expected);
         Run("(clear)");
         EXPECT_EQ(Transcript(WALKED, program), expected);
        }

      /* Never indexed: every run of failed constants is walked. */
      static constexpr unsigned WALKED = UINT_MAX;
  };

/* One level of the template's network mixing equality constants of two
   slots, a negated constant, a function test and a multifield item, with
   nodes removed and added between facts: each fact visits the nodes in
   sibling order, newest first (watch activations shows the order of the
   alpha matches), whether failed constants are passed over node by node or
   through the index of the level from the first failed constant on. */
TEST_F(ConstantLevelTest, TheIndexKeepsTheVisitOrder)
  {
   const std::vector<std::string> program =
     {
      "(deftemplate p (slot s) (slot t) (multislot m))",
      "(defrule a1 (p (s k1)) =>)",
      "(defrule a2 (p (s k2)) =>)",
      "(defrule a3 (p (s ~k1)) =>)",
      "(defrule a4 (p (t k1)) =>)",
      "(defrule a5 (p (m $?a k1 $?b)) =>)",
      "(defrule a6 (p (s k1) (t k2)) =>)",
      "(defrule a7 (p (s ?x&:(eq ?x k2))) =>)",
      "(defrule a8 (p (s k3)) =>)",
      "(defrule a9 (p (s k4)) =>)",
      "(watch activations)",
      "(assert (p (s k1) (t k2)))",
      "(assert (p (s k2) (t k1) (m k1)))",
      "(assert (p (s k9) (t k9)))",
      "(assert (p (s k4) (t k1)))",
      "(undefrule a8)",
      "(undefrule a2)",
      "(build \"(defrule b1 (p (s k2)) =>)\")",
      "(build \"(defrule b2 (p (t ~k2)) =>)\")",
      "(assert (p (s k2) (t k2)))",
      "(assert (p (s k1) (t k1)))",
     };
   /* The level, first node first: a9, a8, a7, a5, a4, a3, a2, a1 (a6 below
      a1's node); then b2, b1, a9, a7, a5, a4, a3, a1. */
   const std::string expected =
     "==> Activation 0      a1: f-0\n"
     "==> Activation 0      a6: f-0\n"
     "<Fact-0>\n"
     "==> Activation 0      a7: f-1\n"
     "==> Activation 0      a5: f-1\n"
     "==> Activation 0      a4: f-1\n"
     "==> Activation 0      a3: f-1\n"
     "==> Activation 0      a2: f-1\n"
     "<Fact-1>\n"
     "==> Activation 0      a3: f-2\n"
     "<Fact-2>\n"
     "==> Activation 0      a9: f-3\n"
     "==> Activation 0      a4: f-3\n"
     "==> Activation 0      a3: f-3\n"
     "<Fact-3>\n"
     "<== Activation 0      a2: f-1\n"
     "==> Activation 0      b1: f-1\n"
     "TRUE\n"
     "==> Activation 0      b2: f-1\n"
     "==> Activation 0      b2: f-2\n"
     "==> Activation 0      b2: f-3\n"
     "TRUE\n"
     "==> Activation 0      b1: f-4\n"
     "==> Activation 0      a7: f-4\n"
     "==> Activation 0      a3: f-4\n"
     "<Fact-4>\n"
     "==> Activation 0      b2: f-5\n"
     "==> Activation 0      a4: f-5\n"
     "==> Activation 0      a1: f-5\n"
     "<Fact-5>\n";

   ExpectTranscript(program, expected);
  }

/* A pattern's test may load rules while a fact walks the level: their new
   nodes go to the front of the level, behind the walk, and are primed with
   the fact at once; the walk goes on past the test's node in its order, and
   a later fact that fails the new constant passes over the level from it
   through the index that it has entered. */
TEST_F(ConstantLevelTest, ARuleLoadedByATestDuringTheWalkJoinsTheLevel)
  {
   ScratchDirectory scratch;
   ASSERT_TRUE(scratch.Valid());
   scratch.Write("n.clp", "(defrule n1 (p (s ~k9)) =>)\n(defrule n2 (p (s k7)) =>)\n");
   const std::vector<std::string> program =
     {
      "(deftemplate p (slot s))",
      "(defrule c1 (p (s k1)) =>)",
      "(defrule c2 (p (s k2)) =>)",
      "(defrule c3 (p (s ?x&:(load* \"" + scratch.Path("n.clp") + "\"))) =>)",
      "(defrule c4 (p (s k3)) =>)",
      "(defrule c5 (p (s k4)) =>)",
      "(watch activations)",
      "(assert (p (s k2)))",
      "(undefrule c3)",
      "(assert (p (s k4)))",
     };
   const std::string expected =
     "==> Activation 0      n1: f-0\n"
     "==> Activation 0      c3: f-0\n"
     "==> Activation 0      c2: f-0\n"
     "<Fact-0>\n"
     "<== Activation 0      c3: f-0\n"
     "==> Activation 0      n1: f-1\n"
     "==> Activation 0      c5: f-1\n"
     "<Fact-1>\n";

   ExpectTranscript(program, expected);
  }

/* Random levels of constants on a template's slots and on positions of an
   ordered fact, with negated constants, alternatives, function tests and
   multifield items among them, rules deleted and added between facts: the
   activations, and their order, are those of the walk node by node,
   whether the index serves from the first failed constant or after a few. */
TEST_F(ConstantLevelTest, RandomLevelsMatchAsWalked)
  {
   const std::vector<std::string> forms =
     {
      "(p (s K))", "(p (s K))", "(p (s K))", "(p (t K))", "(p (s ~K))", "(p (s K|J))", "(p (s K) (t J))",
      "(p (s ?x&:(eq ?x K)))", "(p (m $?a K $?b))", "(p (m K $?))", "(p (m $? K))",
      "(q ?a K)", "(q ?a K)", "(q ?a ~K)", "(q ?a K $?)", "(q $? K ?b)", "(q K ?b)",
     };
   std::mt19937 random(20261228);
   auto constant = [&random]() { return "k" + std::to_string(random() % 6); };
   auto form = [&]()
     {
      std::string text = forms[random() % forms.size()];
      for (std::size_t at; (at = text.find_first_of("KJ")) != std::string::npos; )
        { text.replace(at, 1, constant()); }
      return text;
     };

   for (int round = 0; round < 12; round++)
     {
      std::vector<std::string> program = { "(deftemplate p (slot s) (slot t) (multislot m))", "(watch activations)" };
      int rules = 0;
      for (int step = 0; step < 80; step++)
        {
         switch (random() % 5)
           {
            case 0:
            case 1:
              program.push_back("(defrule r" + std::to_string(rules++) + " " + form() + " =>)");
              break;
            case 2:
              program.push_back("(assert (p (s " + constant() + ") (t " + constant() + ") (m " + constant() + " " +
                                constant() + ")))");
              break;
            case 3:
              program.push_back("(assert (q " + constant() + " " + constant() + " " + constant() + "))");
              break;
            default:
              if (rules > 0) program.push_back("(undefrule r" + std::to_string(random() % rules) + ")");
              break;
           }
        }

      std::string walked = Transcript(WALKED, program);
      Run("(clear)");
      EXPECT_EQ(Transcript(0, program), walked) << "round " << round;
      Run("(clear)");
      EXPECT_EQ(Transcript(2, program), walked) << "round " << round;
      Run("(clear)");
     }
  }
