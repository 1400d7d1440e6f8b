#include "fixture.h"

#include <map>
#include <random>
#include <string>
#include <vector>

#include "agenda.h"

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
