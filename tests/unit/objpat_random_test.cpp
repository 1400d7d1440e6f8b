/*
 * Random rule programs built twice: once over deftemplates and facts, once
 * over classes and instances with the same slots, every pattern restricting
 * every slot of its kind (so that a modify rematches the same patterns in
 * both). Both are driven by the same random steps: make, delete, modify and
 * single firings. After every step both agendas must hold the same rules
 * with the same bindings (fact indexes and instance names mapped to the
 * entity they stand for), and, each rule having a salience of its own,
 * every firing must fire the same rule on the same entities.
 */

#include <algorithm>
#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "fixture.h"
#include "engine.h"

namespace
  {
   const int DOMAIN = 3;
   const int KINDS = 3;
   const int SLOT_COUNT[KINDS] = { 2, 2, 1 };
   const char *const SLOT_NAMES[] = { "x", "y" };

   /* A slot restriction: a wildcard, a constant, a negated constant, a
      variable, or a variable that differs from a constant. */
   enum termKind { WILDCARD, CONSTANT, NOT_CONSTANT, VARIABLE, VARIABLE_NOT };

   struct term
     {
      termKind kind;
      int variable;
      int value;
     };

   enum ceKind { POSITIVE, NEGATED, EXISTS, TEST };

   struct conditionElement
     {
      ceKind kind;
      int relation;
      std::vector<term> slots;
      int left;
      int right;
     };

   struct rule
     {
      std::string name;
      int salience;
      std::vector<conditionElement> conditions;
     };

   std::string TermText(const term &theTerm)
     {
      std::string variable = "?v" + std::to_string(theTerm.variable);
      std::string value = std::to_string(theTerm.value);
      switch (theTerm.kind)
        {
         case WILDCARD: return "?";
         case CONSTANT: return value;
         case NOT_CONSTANT: return "~" + value;
         case VARIABLE: return variable;
         default: return variable + "&~" + value;
        }
     }

   /* The pattern over facts (objects FALSE) or over instances. */
   std::string PatternText(const conditionElement &ce, bool objects)
     {
      std::string text = objects ? "(object (is-a c" + std::to_string(ce.relation) + ")"
                                 : "(t" + std::to_string(ce.relation);
      for (size_t i = 0; i < ce.slots.size(); i++)
        { text += std::string(" (") + SLOT_NAMES[i] + " " + TermText(ce.slots[i]) + ")"; }
      return text + ")";
     }

   std::string RuleText(const rule &theRule, bool objects)
     {
      std::string text = "(defrule " + theRule.name + " (declare (salience " + std::to_string(theRule.salience) + "))";
      for (const conditionElement &ce : theRule.conditions)
        {
         switch (ce.kind)
           {
            case POSITIVE: text += " " + PatternText(ce, objects); break;
            case NEGATED: text += " (not " + PatternText(ce, objects) + ")"; break;
            case EXISTS: text += " (exists " + PatternText(ce, objects) + ")"; break;
            case TEST:
              text += " (test (neq ?v" + std::to_string(ce.left) + " ?v" + std::to_string(ce.right) + "))";
              break;
           }
        }
      return text + " =>)";
     }

   class RuleMaker
     {
      public:
         explicit RuleMaker(std::mt19937 &generator) : random(generator) {}

         rule Make(int number)
           {
            rule theRule;
            theRule.name = "r" + std::to_string(number);
            theRule.salience = 100 - number;
            std::set<int> bound;
            int local = 10;
            int positives = 1;
            theRule.conditions.push_back(Pattern(POSITIVE, bound, local));
            int count = Pick(0, 2);
            for (int i = 0; i < count; i++)
              {
               int choice = Pick(0, 9);
               ceKind kind = (choice < 4) ? POSITIVE : (choice < 7) ? NEGATED : (choice < 9) ? EXISTS : TEST;
               if ((kind == POSITIVE) && (positives == 2)) kind = NEGATED;
               if ((kind == TEST) && (bound.size() < 2)) kind = EXISTS;
               if (kind == POSITIVE) positives++;
               if (kind == TEST) theRule.conditions.push_back(Test(bound));
               else theRule.conditions.push_back(Pattern(kind, bound, local));
              }
            return theRule;
           }

      private:
         int Pick(int low, int high)
           { return std::uniform_int_distribution<int>(low, high)(random); }

         /* Variables 0 to 2 are shared by the rule's positive patterns; a
            negated or exists pattern uses those already bound or its own,
            numbered from 10. */
         conditionElement Pattern(ceKind kind, std::set<int> &bound, int &local)
           {
            conditionElement ce;
            ce.kind = kind;
            ce.relation = Pick(0, KINDS - 1);
            std::set<int> here;
            for (int i = 0; i < SLOT_COUNT[ce.relation]; i++)
              {
               int choice = Pick(0, 9);
               term theTerm = { WILDCARD, 0, Pick(0, DOMAIN - 1) };
               if (choice < 2) theTerm.kind = CONSTANT;
               else if (choice < 3) theTerm.kind = NOT_CONSTANT;
               else if (choice < 8)
                 {
                  theTerm.kind = (choice == 7) ? VARIABLE_NOT : VARIABLE;
                  theTerm.variable = Pick(0, 2);
                  if ((kind != POSITIVE) && (bound.count(theTerm.variable) == 0) && (here.count(theTerm.variable) == 0))
                    { theTerm.variable = local++; }
                  here.insert(theTerm.variable);
                 }
               ce.slots.push_back(theTerm);
              }
            if (kind == POSITIVE) bound.insert(here.begin(), here.end());
            return ce;
           }

         conditionElement Test(const std::set<int> &bound)
           {
            std::vector<int> variables(bound.begin(), bound.end());
            conditionElement ce;
            ce.kind = TEST;
            ce.relation = 0;
            ce.left = variables[(size_t) Pick(0, (int) variables.size() - 1)];
            ce.right = variables[(size_t) Pick(0, (int) variables.size() - 1)];
            return ce;
           }

         std::mt19937 &random;
     };

   /* One environment with its program: facts or instances. */
   class Side
     {
      public:
         /* Indexing every memory from the first walk that passes a match. */
         Side(bool objectSide, bool indexEveryMemory) : objects(objectSide)
           {
            env = CreateEnvironment();
            capture = new CaptureRouter(env);
            if (indexEveryMemory)
              {
               EngineData(env)->MemoryIndexThreshold = 1;
               EngineData(env)->MemoryIndexPayback = 0;
              }
           }

         ~Side()
           {
            delete capture;
            testing::internal::CaptureStdout();
            intBool destroyed = DestroyEnvironment(env);
            std::string report = testing::internal::GetCapturedStdout();
            EXPECT_TRUE(destroyed);
            EXPECT_EQ(report.find("[ENVRNMNT8]"), std::string::npos) << report;
           }

         Side(const Side &) = delete;
         Side &operator=(const Side &) = delete;

         std::string Run(const std::string &command)
           {
            RouteCommand(env, command.c_str(), TRUE);
            EndTopLevelCommand(env);
            PeriodicCleanup(env, TRUE, FALSE);
            return capture->Take();
           }

         void Define(const std::vector<rule> &rules)
           {
            for (int k = 0; k < KINDS; k++)
              {
               std::string slots;
               for (int i = 0; i < SLOT_COUNT[k]; i++) slots += std::string(" (slot ") + SLOT_NAMES[i] + ")";
               if (objects) Run("(defclass c" + std::to_string(k) + " (is-a USER)" + slots + ")");
               else Run("(deftemplate t" + std::to_string(k) + slots + ")");
              }
            for (const rule &theRule : rules) EXPECT_EQ(Run(RuleText(theRule, objects)), "");
            /* Instances of equal slots are distinct entities; so must be
               facts. */
            Run("(set-fact-duplication TRUE)");
            /* Under mea the order of a rule's activations follows the time
               tags of their entities alone: a rule begins with a positive
               pattern and holds at most two, so no two of its activations
               tie, and the order in which the two pattern networks reach
               their patterns cannot show. */
            Run("(set-strategy mea)");
            Run("(reset)");
            Run("(watch rules)");
            entityOf["f-0"] = "init";
            entityOf["[initial-object]"] = "init";
           }

         void Make(int entity, int kind, const std::vector<int> &values)
           {
            std::string slots;
            for (size_t i = 0; i < values.size(); i++)
              { slots += std::string(" (") + SLOT_NAMES[i] + " " + std::to_string(values[i]) + ")"; }
            std::string name = "e" + std::to_string(entity);
            if (objects)
              {
               Run("(make-instance " + name + " of c" + std::to_string(kind) + slots + ")");
               entityOf["[" + name + "]"] = name;
               return;
              }
            Remember(entity, Run("(assert (t" + std::to_string(kind) + slots + "))"));
           }

         void Delete(int entity)
           {
            std::string name = "e" + std::to_string(entity);
            if (objects) Run("(send [" + name + "] delete)");
            else Run("(retract " + std::to_string(factOf[entity]) + ")");
           }

         void Modify(int entity, int slot, int value)
           {
            std::string change = std::string(" (") + SLOT_NAMES[slot] + " " + std::to_string(value) + "))";
            std::string name = "e" + std::to_string(entity);
            if (objects) Run("(modify-instance " + name + change);
            else Remember(entity, Run("(modify " + std::to_string(factOf[entity]) + change));
           }

         /* The agenda as "rule: entities" entries, in no order. */
         std::multiset<std::string> Agenda()
           {
            std::multiset<std::string> entries;
            std::istringstream lines(Run("(agenda)"));
            std::string line;
            while (std::getline(lines, line))
              {
               if (line.rfind("For a total", 0) == 0) continue;
               size_t start = line.find_first_not_of("-0123456789 ");
               entries.insert(Mapped(line.substr(start)));
              }
            return entries;
           }

         /* The rule fired by one step of the engine, with its entities. */
         std::string FireOne()
           {
            std::string fired = Run("(run 1)");
            size_t start = fired.find("FIRE");
            if (start == std::string::npos) return fired;
            std::string line = fired.substr(start, fired.find('\n', start) - start);
            return Mapped(line.substr(line.find_first_not_of(" 0123456789", 4)));
           }

      private:
         void Remember(int entity, const std::string &printed)
           {
            size_t dash = printed.find("<Fact-");
            ASSERT_NE(dash, std::string::npos) << printed;
            long index = std::atol(printed.c_str() + dash + 6);
            factOf[entity] = index;
            entityOf["f-" + std::to_string(index)] = "e" + std::to_string(entity);
           }

         /* "rule: a,b" with every entity replaced by what it stands for. */
         std::string Mapped(const std::string &entry)
           {
            size_t colon = entry.find(": ");
            std::string text = entry.substr(0, colon + 2);
            std::istringstream binds(entry.substr(colon + 2));
            std::string bind;
            bool first = true;
            while (std::getline(binds, bind, ','))
              {
               if (! first) text += ",";
               text += bind.empty() ? "" : entityOf.at(bind);
               first = false;
              }
            if ((! entry.empty()) && (entry.back() == ',')) text += ",";
            return text;
           }

         bool objects;
         void *env;
         CaptureRouter *capture;
         std::map<int, long> factOf;
         std::map<std::string, std::string> entityOf;
     };
  }

class ObjectFactDifferential : public ::testing::TestWithParam<bool> {};

/* With every memory of the instances' side indexed as well, against facts
   whose memories are walked. */
INSTANTIATE_TEST_SUITE_P(IndexedOrNot, ObjectFactDifferential, ::testing::Bool());

TEST_P(ObjectFactDifferential, RandomProgramsAgreeStepByStep)
  {
   const int PROGRAMS = 40;
   const int STEPS = 80;
   for (int seed = 1; seed <= PROGRAMS; seed++)
     {
      std::mt19937 random((unsigned) seed);
      auto pick = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };

      RuleMaker maker(random);
      std::vector<rule> rules;
      int ruleCount = pick(2, 6);
      for (int i = 0; i < ruleCount; i++) rules.push_back(maker.Make(i));
      std::string program;
      for (const rule &theRule : rules) program += RuleText(theRule, false) + "\n";

      Side facts(false, false);
      Side instances(true, GetParam());
      facts.Define(rules);
      instances.Define(rules);
      ASSERT_EQ(facts.Agenda(), instances.Agenda()) << "seed " << seed << "\n" << program;

      /* Live entities: their kind and values. */
      std::map<int, std::pair<int, std::vector<int>>> live;
      int nextEntity = 1;
      for (int step = 0; step < STEPS; step++)
        {
         int choice = pick(0, 9);
         std::string what;
         if ((choice < 4) || live.empty())
           {
            int kind = pick(0, KINDS - 1);
            std::vector<int> values;
            for (int i = 0; i < SLOT_COUNT[kind]; i++) values.push_back(pick(0, DOMAIN - 1));
            facts.Make(nextEntity, kind, values);
            instances.Make(nextEntity, kind, values);
            live[nextEntity] = { kind, values };
            what = "make e" + std::to_string(nextEntity++);
           }
         else if (choice < 8)
           {
            auto it = live.begin();
            std::advance(it, pick(0, (int) live.size() - 1));
            int entity = it->first;
            if (choice < 5)
              {
               facts.Delete(entity);
               instances.Delete(entity);
               live.erase(it);
               what = "delete e" + std::to_string(entity);
              }
            else
              {
               int slot = pick(0, SLOT_COUNT[it->second.first] - 1);
               int value = pick(0, DOMAIN - 1);
               facts.Modify(entity, slot, value);
               instances.Modify(entity, slot, value);
               it->second.second[(size_t) slot] = value;
               what = "modify e" + std::to_string(entity);
              }
           }
         else
           {
            std::string fromFacts = facts.FireOne();
            std::string fromInstances = instances.FireOne();
            ASSERT_EQ(fromFacts, fromInstances) << "seed " << seed << " step " << step << "\n" << program;
            what = "fire " + fromFacts;
           }
         ASSERT_EQ(facts.Agenda(), instances.Agenda())
           << "seed " << seed << " step " << step << " (" << what << ")\n" << program;
        }
     }
  }
