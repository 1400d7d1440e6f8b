/*
 * Random rule sets over three small templates (patterns, not and exists of
 * one pattern or of a group of two, tests), driven by random asserts,
 * retracts, modifies and single firings. After every step the agenda must
 * hold exactly the matches that a plain nested-loop matcher finds over the
 * current facts, less those that fired and have matched ever since; and
 * three environments, one with join hashing, one with join hashing and
 * every left memory indexed at the first right entry that walks it, and one
 * without hashing, must agree on every agenda and every firing.
 */

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "fixture.h"
#include "factmngr.h"
#include "agenda.h"
#include "engine.h"
#include "rulecom.h"

namespace
  {
   // Rules and facts both draw their numbers from 1 to DOMAIN. So small a range makes slots of
   // different facts agree often, which gives the joins, the nots and the exists something to
   // match.
   const int DOMAIN = 3;
   // The position in this table is the relation number used throughout, so RELATIONS, SLOT_COUNT
   // and the deftemplates that Engine defines must stay in step. The picks of 0 to 2 and the loop
   // over three names in Facts depend on the length as well.
   const char *const RELATIONS[] = { "a", "b", "c" };
   // Each relation has the slot x, which is what lets a modify name x without looking at the
   // template.
   const int SLOT_COUNT[] = { 2, 2, 1 };
   const char *const SLOT_NAMES[] = { "x", "y" };

   /* A slot restriction: a variable (by number) or a constant; a variable
      may also be constrained by (logged-gt ?it ?earlier), a variable of an
      earlier pattern, which makes the call a test of the join. */
   struct term
     {
      bool isVariable;
      int value;
      // Minus one means no constraint, as variable numbers start at 0.
      int earlier = -1;
     };

   /* A not or exists group holds two patterns, the second of which may
      use the variables of its own that the first binds. */
   enum ceKind { POSITIVE, NEGATED, EXISTS, NOT_GROUP, EXISTS_GROUP, TEST };

   // Which fields count depends on kind: a TEST uses op, left and right, the two group kinds use
   // group, and the others use relation and slots. The remaining fields may hold no set value, so
   // look at kind first.
   struct conditionElement
     {
      ceKind kind;
      int relation;
      std::vector<term> slots;
      /* A test: (op ?left right); op 0 is >, 1 is neq, 2 is logged-gt, a
         deffunction that prints its arguments and compares as >. */
      int op;
      int left;
      term right;
      std::vector<conditionElement> group;
     };

   struct rule
     {
      std::string name;
      std::vector<conditionElement> conditions;
     };

   /* One fact as the matcher sees it. */
   struct factView
     {
      long index;
      int relation;
      // For relation c the second value stays 0 and is not read, since Unify goes by the number of
      // slots in the pattern.
      int values[2];
     };

   const char *const TEST_OPERATORS[] = { ">", "neq", "logged-gt" };
   // The word "test " in the output is what the second test counts. The function has to be defined
   // before a rule that calls it.
   const char *const LOGGED_GT =
      "(deffunction logged-gt (?a ?b) (printout t \"test \" ?a \" \" ?b crlf) (> ?a ?b))";

   /* A match: the rule and the facts of its positive patterns. */
   typedef std::pair<std::string, std::vector<long>> match;

   std::string VariableName(int variable)
     { return "?v" + std::to_string(variable); }

   // Variable 1 with earlier 0 gives "?v1&:(logged-gt ?v1 ?v0)"; without an earlier variable it
   // gives "?v1", and the constant 2 gives "2".
   std::string TermText(const term &theTerm)
     {
      if (! theTerm.isVariable) return std::to_string(theTerm.value);
      std::string text = VariableName(theTerm.value);
      if (theTerm.earlier < 0) return text;
      return text + "&:(logged-gt " + text + " " + VariableName(theTerm.earlier) + ")";
     }

   std::string PatternText(const conditionElement &ce)
     {
      std::string text = std::string("(") + RELATIONS[ce.relation];
      for (size_t i = 0; i < ce.slots.size(); i++)
        { text += std::string(" (") + SLOT_NAMES[i] + " " + TermText(ce.slots[i]) + ")"; }
      return text + ")";
     }

   // A rule may come out as "(defrule r0 (a (x ?v0) (y 2)) (not (c (x ?v0))) =>)". The right side
   // is always empty, so a firing changes no fact and only takes its own activation off the
   // agenda; the bookkeeping of fired matches in the first test relies on that.
   std::string RuleText(const rule &theRule)
     {
      std::string text = "(defrule " + theRule.name;
      for (const conditionElement &ce : theRule.conditions)
        {
         switch (ce.kind)
           {
            case POSITIVE: text += " " + PatternText(ce); break;
            case NEGATED: text += " (not " + PatternText(ce) + ")"; break;
            case EXISTS: text += " (exists " + PatternText(ce) + ")"; break;
            case NOT_GROUP:
              text += " (not (and " + PatternText(ce.group[0]) + " " + PatternText(ce.group[1]) + "))";
              break;
            case EXISTS_GROUP:
              text += " (exists " + PatternText(ce.group[0]) + " " + PatternText(ce.group[1]) + ")";
              break;
            case TEST:
              text += std::string(" (test (") + TEST_OPERATORS[ce.op] + " " + VariableName(ce.left) + " " +
                      TermText(ce.right) + "))";
              break;
           }
        }
      return text + " =>)";
     }

   /* Variables 0 to 2 are shared across the rule; a negated or exists
      pattern may also use variables of its own, numbered from 10. */
   class RuleMaker
     {
      public:
         /* With logged tests, a test CE and a slot's constraint may call
            logged-gt, whose output shows which pairs the joins test, in
            which order; the nested-loop matcher does not know them. */
         explicit RuleMaker(std::mt19937 &generator, bool loggedTests = false)
           : random(generator), logged(loggedTests) {}

         // Opens with a positive pattern and adds one to three further conditions. The set bound
         // collects the variables of the positive patterns so far, and later conditions choose
         // from it what they may refer to.
         rule Make(const std::string &name)
           {
            rule theRule;
            theRule.name = name;
            std::set<int> bound;
            // Starting at 10 keeps the variables of a single not or exists apart from the shared 0
            // to 2. The counter runs on through the whole rule, so two such conditions do not
            // share one by accident.
            int localVariable = 10;

            theRule.conditions.push_back(Pattern(POSITIVE, bound, localVariable));
            int extra = Pick(1, 3);
            for (int i = 0; i < extra; i++)
              {
               // Of twelve equally likely values, 0 to 3 give a positive pattern, 4 and 5 a not, 6
               // and 7 an exists, 8 a not group, 9 an exists group, and 10 and 11 a test.
               int choice = Pick(0, 11);
               ceKind kind = (choice < 4) ? POSITIVE : (choice < 6) ? NEGATED : (choice < 8) ? EXISTS
                           : (choice < 9) ? NOT_GROUP : (choice < 10) ? EXISTS_GROUP : TEST;
               // Positive patterns made only of constants, such as (c (x 2)), bind nothing. Test
               // would then have no variable to pick, so a positive pattern takes its place.
               if ((kind == TEST) && (bound.size() < 1)) kind = POSITIVE;
               if (kind == TEST) theRule.conditions.push_back(Test(bound));
               else if ((kind == NOT_GROUP) || (kind == EXISTS_GROUP))
                 { theRule.conditions.push_back(Group(kind, bound, localVariable)); }
               else theRule.conditions.push_back(Pattern(kind, bound, localVariable));
              }
            return theRule;
           }

      private:
         // Both ends are included, and low must not exceed high; callers that pick a position in a
         // list have to make sure that the list is not empty.
         int Pick(int low, int high)
           { return std::uniform_int_distribution<int>(low, high)(random); }

         // Draws a relation and one term for each of its slots. Only a POSITIVE pattern adds to
         // bound; the other kinds leave the set as it is but may advance localVariable.
         conditionElement Pattern(ceKind kind, std::set<int> &bound, int &localVariable)
           {
            conditionElement ce;
            ce.kind = kind;
            ce.relation = Pick(0, 2);
            for (int i = 0; i < SLOT_COUNT[ce.relation]; i++)
              {
               // Values 0 to 2 give a constant. For a pattern that is not positive, 3 and 4 give a
               // new variable of its own; everything else picks a shared variable.
               int choice = Pick(0, 9);
               term theTerm;
               if (choice < 3) theTerm = { false, Pick(1, DOMAIN) };
               else if ((kind != POSITIVE) && (choice < 5)) theTerm = { true, localVariable++ };
               else theTerm = { true, Pick(0, 2) };
               // A shared variable that no earlier positive pattern has bound is replaced by a new
               // one here. With bound holding only 0, a pick of 2 in a not becomes, say, variable
               // 10, so a number below 10 in a not or exists always refers to a value known from
               // outside.
               if ((kind != POSITIVE) && theTerm.isVariable && (theTerm.value < 10) && (bound.count(theTerm.value) == 0))
                 { theTerm = { true, localVariable++ }; }
               // The flag is checked before the draw, so a maker without logged tests takes no
               // extra number from the generator.
               if (logged && theTerm.isVariable && ! bound.empty() && (Pick(0, 2) == 0))
                 {
                  std::vector<int> earlier(bound.begin(), bound.end());
                  theTerm.earlier = earlier[(size_t) Pick(0, (int) earlier.size() - 1)];
                 }
               ce.slots.push_back(theTerm);
              }
            // The variables are added only after all slots are drawn. Until then bound holds just
            // those of earlier patterns, which is what the choice of an earlier variable above
            // needs.
            if (kind == POSITIVE)
              {
               for (const term &theTerm : ce.slots)
                 { if (theTerm.isVariable) bound.insert(theTerm.value); }
              }
            return ce;
           }

         /* The second pattern takes each variable of its own, by even
            chance, from the first. */
         conditionElement Group(ceKind kind, const std::set<int> &bound, int &localVariable)
           {
            conditionElement ce;
            ce.kind = kind;
            // Pattern wants a set it may change, while bound is constant here. As both patterns
            // are made as NEGATED, the copy comes back unchanged and the second pattern sees the
            // same outer variables as the first.
            std::set<int> outer = bound;
            int firstLocal = localVariable;
            ce.group.push_back(Pattern(NEGATED, outer, localVariable));
            int lastLocal = localVariable;
            ce.group.push_back(Pattern(NEGATED, outer, localVariable));
            for (term &theTerm : ce.group[1].slots)
              {
               // The first pattern's own variables run from firstLocal up to, but not including,
               // lastLocal, and those of the second start at lastLocal. If the first took 10 and
               // 11 and the second 12, then 12 may turn into 10 or 11, which joins the two
               // patterns. If the first took none the range is empty and no pick is made.
               if (theTerm.isVariable && (theTerm.value >= lastLocal) && (lastLocal > firstLocal) && (Pick(0, 1) == 0))
                 { theTerm.value = Pick(firstLocal, lastLocal - 1); }
              }
            return ce;
           }

         // Needs at least one bound variable, which Make checks. The right side is a bound
         // variable, possibly the same as the left, or a constant.
         conditionElement Test(const std::set<int> &bound)
           {
            std::vector<int> variables(bound.begin(), bound.end());
            conditionElement ce;
            ce.kind = TEST;
            ce.relation = 0;
            // Operator 2 calls logged-gt, which exists only in an environment that was given the
            // deffunction, so it is offered only when logged is set.
            ce.op = Pick(0, logged ? 2 : 1);
            ce.left = variables[(size_t) Pick(0, (int) variables.size() - 1)];
            if (Pick(0, 1) == 0) ce.right = { true, variables[(size_t) Pick(0, (int) variables.size() - 1)] };
            else ce.right = { false, Pick(1, DOMAIN) };
            return ce;
           }

         // The generator belongs to the test, which also draws its steps from it. Rules and steps
         // thus form one sequence, and one more or one fewer draw anywhere changes everything that
         // follows.
         std::mt19937 &random;
         bool logged;
     };

   /* The plain matcher: every consistent choice of facts for the positive
      patterns, with the negated, exists and test CEs checked in order. */
   class NestedLoopMatcher
     {
      public:
         NestedLoopMatcher(const std::vector<factView> &theFacts) : facts(theFacts) {}

         // Adds to found without clearing it, so a caller can gather the matches of several rules
         // in one set.
         void Matches(const rule &theRule, std::set<match> &found)
           {
            std::map<int, int> bindings;
            std::vector<long> chosen;
            Extend(theRule, 0, bindings, chosen, found);
           }

      private:
         // Bindings made before a mismatch are not undone. For a pattern with ?v0 in both slots
         // and a fact with the values 1 and 2, variable 0 is set to 1 before the second slot
         // fails, so callers pass a copy that they can throw away.
         static bool Unify(const conditionElement &ce, const factView &theFact, std::map<int, int> &bindings)
           {
            if (theFact.relation != ce.relation) return false;
            for (size_t i = 0; i < ce.slots.size(); i++)
              {
               const term &theTerm = ce.slots[i];
               int value = theFact.values[i];
               if (! theTerm.isVariable)
                 {
                  if (theTerm.value != value) return false;
                  continue;
                 }
               auto known = bindings.find(theTerm.value);
               if (known == bindings.end()) bindings[theTerm.value] = value;
               else if (known->second != value) return false;
              }
            return true;
           }

         // Each fact starts from a new copy of the bindings, and the copy is dropped afterwards,
         // so a variable that a not or exists binds for itself never reaches later conditions.
         bool AnyUnifies(const conditionElement &ce, const std::map<int, int> &bindings)
           {
            for (const factView &theFact : facts)
              {
               std::map<int, int> local = bindings;
               if (Unify(ce, theFact, local)) return true;
              }
            return false;
           }

         // The second pattern is tried with what the first one bound, which is how a variable
         // shared inside the group takes effect. One fact may serve for both patterns.
         bool AnyGroupUnifies(const conditionElement &ce, const std::map<int, int> &bindings)
           {
            for (const factView &first : facts)
              {
               std::map<int, int> local = bindings;
               if (Unify(ce.group[0], first, local) && AnyUnifies(ce.group[1], local)) return true;
              }
            return false;
           }

         // Operator 2 falls under the greater-than case. The lookups throw for an unbound
         // variable, so a test may only name variables of positive patterns before it.
         static bool TestHolds(const conditionElement &ce, const std::map<int, int> &bindings)
           {
            int left = bindings.at(ce.left);
            int right = ce.right.isVariable ? bindings.at(ce.right.value) : ce.right.value;
            return (ce.op == 1) ? (left != right) : (left > right);
           }

         // Works depth first, one condition per level. Only a positive pattern branches over the
         // facts and adds to chosen; the other kinds either pass the same bindings on once or end
         // the branch, so an exists gives one match however many facts support it.
         void Extend(const rule &theRule, size_t position, std::map<int, int> &bindings,
                     std::vector<long> &chosen, std::set<match> &found)
           {
            if (position == theRule.conditions.size())
              {
               found.insert(match(theRule.name, chosen));
               return;
              }
            const conditionElement &ce = theRule.conditions[position];
            switch (ce.kind)
              {
               case POSITIVE:
                 for (const factView &theFact : facts)
                   {
                    std::map<int, int> extended = bindings;
                    if (! Unify(ce, theFact, extended)) continue;
                    chosen.push_back(theFact.index);
                    Extend(theRule, position + 1, extended, chosen, found);
                    // Takes back the index pushed above, so that the next fact is tried at the
                    // same place in the list.
                    chosen.pop_back();
                   }
                 return;
               case NEGATED:
                 if (! AnyUnifies(ce, bindings)) Extend(theRule, position + 1, bindings, chosen, found);
                 return;
               case EXISTS:
                 if (AnyUnifies(ce, bindings)) Extend(theRule, position + 1, bindings, chosen, found);
                 return;
               case NOT_GROUP:
                 if (! AnyGroupUnifies(ce, bindings)) Extend(theRule, position + 1, bindings, chosen, found);
                 return;
               case EXISTS_GROUP:
                 if (AnyGroupUnifies(ce, bindings)) Extend(theRule, position + 1, bindings, chosen, found);
                 return;
               case TEST:
                 if (TestHolds(ce, bindings)) Extend(theRule, position + 1, bindings, chosen, found);
                 return;
              }
           }

         // Only a reference is kept, so the list of facts must outlive the matcher.
         const std::vector<factView> &facts;
     };

   /* One environment running the program. */
   class Engine
     {
      public:
         /* An index threshold given indexes every memory from that length
            on, whatever the walks and entries. */
         explicit Engine(bool hashing, unsigned long indexThreshold = 0)
           {
            env = CreateEnvironment();
            // The router is in place before the first command, as Command hands back what it
            // captured.
            capture = new CaptureRouter(env);
            // Hashing is set before any rule exists, so every join of the environment is built
            // under the same setting.
            EnvSetJoinHashing(env, hashing);
            // Zero leaves the engine's own threshold and payback as they are.
            if (indexThreshold != 0)
              {
               EngineData(env)->MemoryIndexThreshold = indexThreshold;
               EngineData(env)->MemoryIndexPayback = 0;
              }
            Command("(deftemplate a (slot x) (slot y))");
            Command("(deftemplate b (slot x) (slot y))");
            Command("(deftemplate c (slot x))");
            // With rules watched, the output of a run names the rules that fired, so comparing the
            // output of two environments compares their firings too.
            Command("(watch rules)");
            Command("(reset)");
           }

         ~Engine()
           {
            // The router goes first, while the environment it was made for still exists. Standard
            // output is then captured because the report on memory left over by the environment is
            // looked for there.
            delete capture;
            testing::internal::CaptureStdout();
            intBool destroyed = DestroyEnvironment(env);
            std::string report = testing::internal::GetCapturedStdout();
            EXPECT_TRUE(destroyed);
            EXPECT_EQ(report.find("[ENVRNMNT8]"), std::string::npos) << report;
           }

         // Carries a command through the steps that the top level would take: run it, end the
         // command, then clean up. The output returned therefore covers what all three of them
         // print.
         std::string Command(const std::string &text)
           {
            RouteCommand(env, text.c_str(), TRUE);
            EndTopLevelCommand(env);
            PeriodicCleanup(env, TRUE, FALSE);
            return capture->Take();
           }

         /* The facts of the three templates, less the one of the excluded
            index. */
         std::vector<factView> Facts(long excluded = -1)
           {
            std::vector<factView> facts;
            for (void *theFact = EnvGetNextFact(env, nullptr); theFact != nullptr; theFact = EnvGetNextFact(env, theFact))
              {
               // Indexes are not negative, so the default of -1 leaves out nothing.
               if (EnvFactIndex(env, theFact) == excluded) continue;
               struct fact *factPtr = (struct fact *) theFact;
               const char *relation = ValueToString(factPtr->whichDeftemplate->header.name);
               factView view = { EnvFactIndex(env, theFact), -1, { 0, 0 } };
               for (int r = 0; r < 3; r++)
                 { if (std::string(relation) == RELATIONS[r]) view.relation = r; }
               // A fact whose deftemplate is none of the three is skipped, since no generated rule
               // can mention it.
               if (view.relation < 0) continue;
               for (int i = 0; i < SLOT_COUNT[view.relation]; i++)
                 {
                  DATA_OBJECT value;
                  EnvGetFactSlot(env, theFact, SLOT_NAMES[i], &value);
                  view.values[i] = (int) DOToLong(value);
                 }
               facts.push_back(view);
              }
            return facts;
           }

         /* The activations as matches; a fact prints as f-N, a negated or
            exists CE as an empty bind. */
         std::set<match> AgendaMatches()
           {
            std::set<match> found;
            char buffer[512];
            for (void *act = EnvGetNextActivation(env, nullptr); act != nullptr; act = EnvGetNextActivation(env, act))
              {
               EnvGetActivationBasisPPForm(env, buffer, sizeof(buffer), act);
               std::vector<long> indexes;
               // Each find is followed by a step of two characters past "f-", and the number is
               // read from there. A basis with f-3 and f-7 gives 3 and 7 in the order of the
               // patterns, the same order in which the matcher fills chosen.
               for (const char *p = buffer; (p = std::strstr(p, "f-")) != nullptr; p += 2)
                 { indexes.push_back(std::strtol(p + 2, nullptr, 10)); }
               found.insert(match(EnvGetActivationName(env, act), indexes));
              }
            return found;
           }

         void *env;
         CaptureRouter *capture;
     };

   /* A fact of a random template with random slot values, and the
      retraction of a random fact. */
   template <typename Pick>
   std::string RandomAssertion(Pick pick)
     {
      // A typical result is "(assert (a (x 1) (y 3)))"; relation c gets the slot x alone.
      int relation = pick(0, 2);
      std::string step = std::string("(assert (") + RELATIONS[relation];
      for (int i = 0; i < SLOT_COUNT[relation]; i++)
        { step += std::string(" (") + SLOT_NAMES[i] + " " + std::to_string(pick(1, DOMAIN)) + ")"; }
      return step + "))";
     }

   // The list must hold at least one fact; both tests make an assertion instead when it is empty.
   template <typename Pick>
   std::string RandomRetraction(Pick pick, const std::vector<factView> &facts)
     { return "(retract " + std::to_string(facts[(size_t) pick(0, (int) facts.size() - 1)].index) + ")"; }

   // Gives lines such as "r0: f-1 f-4". Equal sets give equal text because a set is walked in
   // sorted order, and a failed comparison then shows readable matches.
   std::string Describe(const std::set<match> &matches)
     {
      std::string text;
      for (const match &m : matches)
        {
         text += m.first + ":";
         for (long index : m.second) text += " f-" + std::to_string(index);
         text += "\n";
        }
      return text;
     }
  }

TEST(NetworkRandomTest, AgendaHoldsWhatANestedLoopMatcherFinds)
  {
   // The fixed seed makes a failure repeatable with the same standard library.
   std::mt19937 random(20240611);
   auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
   RuleMaker maker(random);
   int steps = 0;

   for (int program = 0; program < 40; program++)
     {
      // All three get the same commands in the same order, so a fact has the same index in each,
      // and a step worked out from the facts of the first can be sent to the others.
      Engine hashed(true), indexed(true, 1), unhashed(false);
      std::vector<rule> rules;
      std::string ruleTexts;
      int ruleCount = pick(1, 3);
      for (int r = 0; r < ruleCount; r++)
        {
         rules.push_back(maker.Make("r" + std::to_string(r)));
         std::string text = RuleText(rules.back());
         ruleTexts += text + "\n";
         // Defining a rule should print nothing, so a generated rule that the parser rejects with
         // a message fails here and not later as a missing match.
         ASSERT_EQ(hashed.Command(text), "") << text;
         ASSERT_EQ(indexed.Command(text), "") << text;
         ASSERT_EQ(unhashed.Command(text), "") << text;
        }

      // Holds the matches that have fired and not ceased to match since. Such a match is not
      // activated again, so it has to be taken off what the matcher finds.
      std::set<match> fired;
      std::string history;
      for (int operation = 0; operation < 20; operation++, steps++)
        {
         std::vector<factView> facts = hashed.Facts();
         int choice = pick(0, 9);
         std::string step;
         std::vector<factView> middle;
         bool hasMiddle = false;

         // Half of the steps assert, two in ten retract, two in ten modify and one in ten fires.
         // Without facts the step is always an assertion, which also keeps the picks below from an
         // empty list.
         if ((choice < 5) || facts.empty()) step = RandomAssertion(pick);
         else if (choice < 7) step = RandomRetraction(pick, facts);
         else if (choice < 9)
           {
            size_t position = (size_t) pick(0, (int) facts.size() - 1);
            const factView &target = facts[position];
            step = "(modify " + std::to_string(target.index) + " (x " + std::to_string(pick(1, DOMAIN)) + "))";
            // A modify retracts the fact and asserts the changed one. This is the state between
            // the two, and it must be read before the command runs.
            middle = hashed.Facts(target.index);
            hasMiddle = true;
           }
         else step = "(run 1)";

         history += step + "\n";
         // Taken before the command, because the fired match can only be told by comparing the
         // agendas on both sides of it.
         std::set<match> before = hashed.AgendaMatches();
         std::string hashedOutput = hashed.Command(step);
         std::string indexedOutput = indexed.Command(step);
         std::string unhashedOutput = unhashed.Command(step);
         ASSERT_EQ(hashedOutput, indexedOutput) << ruleTexts << history;
         ASSERT_EQ(hashedOutput, unhashedOutput) << ruleTexts << history;

         // The rules do nothing when they fire, so a match that was on the agenda and is gone
         // after the run is the one that fired. With an empty agenda the difference is empty too.
         if (step == "(run 1)")
           {
            std::set<match> after = hashed.AgendaMatches();
            std::set_difference(before.begin(), before.end(), after.begin(), after.end(),
                                std::inserter(fired, fired.begin()));
           }

         std::set<match> expected;
         // A match that fails between the retraction and the assertion of a modify may fire again,
         // even if it holds before and after. Say a fired match rests on (exists (c (x 1))) and
         // the only such fact is modified to x 1 again: before and after look alike, but the match
         // was lost in between and must be back on the agenda.
         if (hasMiddle)
           {
            std::set<match> between;
            NestedLoopMatcher midMatcher(middle);
            for (const rule &theRule : rules) midMatcher.Matches(theRule, between);
            std::set<match> kept;
            std::set_intersection(fired.begin(), fired.end(), between.begin(), between.end(),
                                  std::inserter(kept, kept.begin()));
            fired = kept;
           }
         std::vector<factView> now = hashed.Facts();
         NestedLoopMatcher matcher(now);
         for (const rule &theRule : rules) matcher.Matches(theRule, expected);
         std::set<match> stillFired;
         // Fired matches that no longer hold are forgotten, so that they count as new when they
         // come back. This has to come before the difference below, which takes away only what is
         // still marked as fired.
         std::set_intersection(fired.begin(), fired.end(), expected.begin(), expected.end(),
                               std::inserter(stillFired, stillFired.begin()));
         fired = stillFired;
         std::set<match> onAgenda;
         std::set_difference(expected.begin(), expected.end(), fired.begin(), fired.end(),
                             std::inserter(onAgenda, onAgenda.begin()));

         ASSERT_EQ(Describe(hashed.AgendaMatches()), Describe(onAgenda)) << ruleTexts << history;
         // The sets compared above carry no order. The printed agenda does, so this also checks
         // that the three environments would fire in the same sequence.
         std::string agenda = hashed.Command("(agenda)");
         ASSERT_EQ(agenda, indexed.Command("(agenda)")) << ruleTexts << history;
         ASSERT_EQ(agenda, unhashed.Command("(agenda)")) << ruleTexts << history;
        }
     }
   // A full run makes 40 times 20, or 800, steps; the limit catches a change that leaves the loops
   // nearly idle.
   EXPECT_GT(steps, 500);
  }

/* Indexed memories give the matches of a right entry in the
   order of a walk of the whole memory: with duplicate facts allowed, the
   memories grow long with many matches of one hash value, and an
   environment that indexes them from a length of three prints every
   activation, firing and agenda as one that never indexes, and every call
   of a function that a join's test makes. */
TEST(NetworkRandomTest, IndexedLeftMemoriesKeepTheOrderOfTheirWalk)
  {
   std::mt19937 random(20261227);
   auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
   RuleMaker maker(random, true);
   int activations = 0;
   int testCalls = 0;

   for (int program = 0; program < 30; program++)
     {
      // No memory reaches the largest unsigned long, so the first environment never indexes. Both
      // pass a threshold other than zero and so both have a payback of 0, which leaves the
      // threshold as the only difference.
      Engine walking(true, ~0UL), indexed(true, 3);
      std::string history;
      // The settings and the function come before the rules and facts, so that duplicates,
      // activations and logged calls are covered from the first step.
      for (Engine *engine : { &walking, &indexed })
        {
         engine->Command("(set-fact-duplication TRUE)");
         engine->Command("(watch activations)");
         engine->Command(LOGGED_GT);
        }
      int ruleCount = pick(2, 4);
      for (int r = 0; r < ruleCount; r++)
        {
         std::string text = RuleText(maker.Make("r" + std::to_string(r)));
         history += text + "\n";
         ASSERT_EQ(walking.Command(text), indexed.Command(text)) << history;
        }

      for (int operation = 0; operation < 120; operation++)
        {
         std::vector<factView> facts = walking.Facts();
         int choice = pick(0, 9);
         std::string step;
         // Six steps in ten assert and two retract, so 120 operations bring about 72 new facts
         // against 24 removed, and the memories grow well past a length of three.
         if ((choice < 6) || facts.empty()) step = RandomAssertion(pick);
         else if (choice < 8) step = RandomRetraction(pick, facts);
         else if (choice < 9)
           {
            long index = facts[(size_t) pick(0, (int) facts.size() - 1)].index;
            step = "(modify " + std::to_string(index) + " (x " + std::to_string(pick(1, DOMAIN)) + "))";
           }
         else step = "(run 2)";

         history += step + "\n";
         std::string output = walking.Command(step);
         // Counts in the output of one environment are enough, as the assertion below requires the
         // other to print the same. Moving on by one character keeps the search from finding the
         // same place again.
         for (size_t p = 0; (p = output.find("==> Activation", p)) != std::string::npos; p++) activations++;
         for (size_t p = 0; (p = output.find("test ", p)) != std::string::npos; p++) testCalls++;
         ASSERT_EQ(output, indexed.Command(step)) << history;
         ASSERT_EQ(walking.Command("(agenda)"), indexed.Command("(agenda)")) << history;
        }
     }
   // These totals over all programs show that the comparisons had something to compare: two
   // environments that activate nothing and test nothing would agree as well.
   EXPECT_GT(activations, 3000);
   EXPECT_GT(testCalls, 3000);
  }
