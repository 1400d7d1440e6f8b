/*
 * Tests the help-text lookup in two parts: loading, topic search and regions on a small menu file
 * written by the fixture, and the contents of the help file that the shell ships. A file must be
 * loaded with TextLookupFetch before topics can be looked up, and the current menu is remembered
 * between calls, so the order of the lookups in a test matters. Results are checked as byte
 * offsets, as the first line read from the returned file, or by walking the tree of entries that
 * loading builds.
 */
#include "fixture.h"
#include "scratch_dir.h"

#include <cctype>
#include <cstring>
#include <set>
#include <string>

namespace
  {
   const char *const menuFile =
      "1MBEGIN-ENTRY-MAIN\n"
      "main text\n"
      "END-ENTRY\n"
      "2IBEGIN-ENTRY-FACTS\n"
      "facts text\n"
      "END-ENTRY\n"
      "2MBEGIN-ENTRY-RULES\n"
      "rules text\n"
      "END-ENTRY\n"
      "3IBEGIN-ENTRY-DEFRULE\n"
      "defrule text\n"
      "END-ENTRY\n";

   class TextLookupTest : public EnvironmentTest
     {
      protected:
         void SetUp() override
           {
            EnvironmentTest::SetUp();
            ASSERT_TRUE(scratch.Valid());
            scratch.Write("menu.hlp", menuFile);
            file = scratch.Path("menu.hlp");
           }

         /* The offset of the text of the entry whose marker line is given. */
         long TextOffset(const char *marker)
           { return (long) (std::string(menuFile).find(marker) + std::strlen(marker) + 1); }

         std::string ReadLine(FILE *fp)
           {
            char line[256];
            return (std::fgets(line, sizeof(line), fp) != nullptr) ? line : "";
           }

         ScratchDirectory scratch;
         std::string file;
     };
  }

TEST_F(TextLookupTest, LookupsMoveThroughTheMenusFromTheCurrentOne)
  {
   ASSERT_EQ(TextLookupFetch(theEnv, file.c_str()), 4);

   struct step
     {
      const char *topic;
      int status;
      const char *menu;
      const char *entry;
     };
   // The steps form one session, each starting from the menu the last one left. "FaC" and "r" show
   // that case is ignored and a prefix is enough. A miss stays in the current menu and gives the
   // offset of its text. After leaving the top, "facts" is not found, since only MAIN is at that
   // level.
   const step steps[] =
     {
      { "main", HELP_NEW_MENU, "MAIN", "1MBEGIN-ENTRY-MAIN" },
      { "FaC", HELP_NORMAL, "MAIN", "2IBEGIN-ENTRY-FACTS" },
      { "nosuch", HELP_NO_TOPIC, "MAIN", "1MBEGIN-ENTRY-MAIN" },
      { "r", HELP_NEW_MENU, "RULES", "2MBEGIN-ENTRY-RULES" },
      { "defrule", HELP_NORMAL, "RULES", "3IBEGIN-ENTRY-DEFRULE" },
      { nullptr, HELP_BRANCH_UP, "MAIN", "1MBEGIN-ENTRY-MAIN" },
      { nullptr, HELP_EXIT, nullptr, nullptr },
      { nullptr, HELP_EXIT, nullptr, nullptr },
      { "facts", HELP_NO_TOPIC, nullptr, nullptr },
     };
   const char *menu = nullptr;
   for (const step &theStep : steps)
     {
      std::string label = (theStep.topic != nullptr) ? theStep.topic : "(up)";
      char topic[NAME_SIZE];
      // The topic is copied into a buffer that may be written to, so that the literal of the step
      // is not handed over itself.
      if (theStep.topic != nullptr) std::strcpy(topic, theStep.topic);
      int status;
      long offset = LookupEntry(theEnv, file.c_str(), &menu,
                                (theStep.topic != nullptr) ? topic : nullptr, &status);
      EXPECT_EQ(status, theStep.status) << label;
      EXPECT_EQ(offset, (theStep.entry != nullptr) ? TextOffset(theStep.entry) : -1) << label;
      if (theStep.menu == nullptr) EXPECT_EQ(menu, nullptr) << label;
      else EXPECT_STREQ(menu, theStep.menu) << label;
     }

   int status;
   // A name that was not loaded is told apart from a missing topic by its status, although the
   // offset is -1 in both cases.
   EXPECT_EQ(LookupEntry(theEnv, "other.hlp", &menu, nullptr, &status), -1);
   EXPECT_EQ(status, HELP_NO_FILE);
  }

/* Leaving the top does not stop a list of topics: the next one is looked
   up among the top-level entries. A "?" that is not the last topic is an
   ordinary topic, which finds nothing here. */
TEST_F(TextLookupTest, TopicListsGoOnAfterLeavingTheTop)
  {
   ASSERT_EQ(TextLookupFetch(theEnv, file.c_str()), 4);
   struct topics *first = nullptr;
   struct topics **link = &first;
   for (const char *name : { "main", "^", "main", "rules", "?", "defrule" })
     {
      *link = get_struct(theEnv, topics);
      std::strcpy((*link)->name, name);
      (*link)->end_list = nullptr;
      (*link)->next = nullptr;
      link = &(*link)->next;
     }
   // The fifth node, the question mark. As end_list of the first node it stops the first search
   // before it, so only main, ^, main and rules are followed.
   struct topics *question = first->next->next->next->next;

   const char *menu = nullptr;
   int status;
   first->end_list = question;
   FILE *fp = FindTopicInEntries(theEnv, file.c_str(), first, &menu, &status);
   EXPECT_EQ(status, HELP_NEW_MENU);
   EXPECT_STREQ(menu, "RULES");
   ASSERT_NE(fp, nullptr);
   EXPECT_EQ(ReadLine(fp), "rules text\n");
   GenClose(theEnv, fp);

   first->end_list = nullptr;
   // The second search begins in RULES, where the first one ended. The question mark finds nothing
   // and ends the search: defrule, which follows it, would have been found there. The returned
   // file stands at the text of the menu that is still current.
   fp = FindTopicInEntries(theEnv, file.c_str(), question, &menu, &status);
   EXPECT_EQ(status, HELP_NO_TOPIC);
   ASSERT_NE(fp, nullptr);
   EXPECT_EQ(ReadLine(fp), "rules text\n");
   GenClose(theEnv, fp);

   while (first != nullptr)
     {
      // The link is read before the node goes back to its pool, after which its contents must not
      // be used.
      struct topics *next = first->next;
      rtn_struct(theEnv, topics, first);
      first = next;
     }
  }

TEST_F(TextLookupTest, TossUnloadsOnlyTheFileOfThatName)
  {
   ASSERT_EQ(TextLookupFetch(theEnv, file.c_str()), 4);
   // Loading the same name again is refused with -1 and a message. The name is compared as it was
   // given, so the bare file name does not unload what was loaded under its full path.
   EXPECT_EQ(TextLookupFetch(theEnv, file.c_str()), -1);
   EXPECT_EQ(capture->Take(), "[TEXTPRO2] File \"" + file + "\" already loaded.\n");
   EXPECT_FALSE(TextLookupToss(theEnv, "menu.hlp"));
   EXPECT_TRUE(TextLookupToss(theEnv, file.c_str()));
   EXPECT_FALSE(TextLookupToss(theEnv, file.c_str()));
   EXPECT_EQ(TextLookupFetch(theEnv, file.c_str()), 4);
  }

/* The text is built in a growing pooled block; whatever size the pools round
   it to, it goes back whole (the fixture's tear-down checks the counts). */
TEST_F(TextLookupTest, GetRegionGivesItsTextBackWhateverItsLength)
  {
   for (const char *text : { "a", "ab cd", "abcdefg", "a line of some forty characters, say" })
     {
      // The same path is rewritten in each round, so the file has to be unloaded at the end of the
      // round; otherwise the next fetch would be refused as already loaded.
      scratch.Write("short.hlp", std::string("1MBEGIN-ENTRY-MAIN\n") + text + "\nEND-ENTRY\n");
      std::string shortFile = scratch.Path("short.hlp");
      ASSERT_EQ(TextLookupFetch(theEnv, shortFile.c_str()), 1);
      EXPECT_EQ(Run(("(get-region \"" + shortFile + "\" main)").c_str()),
                std::string("\"") + text + "\n\"\n");
      EXPECT_TRUE(TextLookupToss(theEnv, shortFile.c_str()));
     }
  }

TEST(FindstrTest, FirstOccurrenceOrMinusOne)
  {
   struct example
     {
      const char *text;
      const char *pattern;
      int index;
     };
   // In "aab" the match begins at the second a, so the search must go back after matching one
   // character and failing on the next. An empty pattern gives -1, where strstr would report a
   // match at the start.
   const example examples[] =
     {
      { "1MBEGIN-ENTRY-MAIN", "BEGIN-ENTRY-", 2 },
      { "aab", "ab", 1 },
      { "END-ENTRY", "END-ENTRY", 0 },
      { "abc", "d", -1 },
      { "abc", "", -1 },
      { "", "a", -1 },
     };
   for (const example &theExample : examples)
     {
      EXPECT_EQ(findstr(theExample.text, theExample.pattern), theExample.index)
         << theExample.text << " / " << theExample.pattern;
     }
  }

namespace
  {
   /* The help file the shell ships, as help finds it. */
   class ShippedHelpFileTest : public EnvironmentTest
     {
      protected:
         const std::string file = VORTE_SOURCE_DIR "/vorte.hlp";

         // Reads from the offset stored for the entry up to the first line that contains
         // END-ENTRY, leaving that line out. The newlines are kept, which the line scan of the
         // menu test needs.
         std::string EntryText(struct entries *entry)
           {
            std::string text;
            FILE *fp = GenOpen(theEnv, file.c_str(), "r");
            if (fp == nullptr) return text;
            std::fseek(fp, entry->offset, SEEK_SET);
            char line[256];
            while ((std::fgets(line, sizeof(line), fp) != nullptr) &&
                   (std::strstr(line, "END-ENTRY") == nullptr))
              { text += line; }
            GenClose(theEnv, fp);
            return text;
           }

         /* Every entry below the top menu, depth first. */
         template <typename Visit>
         void ForEachEntry(struct entries *entry, Visit visit)
           {
            for ( ; entry != nullptr; entry = entry->next)
              {
               visit(entry);
               ForEachEntry(entry->child, visit);
              }
           }

         // The loaded files are compared by full path, and null is returned if the help file is
         // not among them.
         struct entries *Root()
           {
            for (struct lists *loaded = TextProcessingData(theEnv)->LoadedFiles; loaded != nullptr;
                 loaded = loaded->next)
              {
               if (file == loaded->file) return loaded->topics;
              }
            return nullptr;
           }
     };

   /* The words that name something other than a function or a construct
      right after a parenthesis in the help texts: parts of constructs and
      conditions, the placeholders of the syntax summaries and the facts of
      the examples. */
   const std::set<std::string> syntaxWords =
     {
      "slot", "multislot", "default", "default-dynamic", "type", "allowed-values", "range",
      "cardinality", "declare", "salience", "test", "exists", "forall", "logical", "is-a",
      "role", "export", "import", "case", "pattern", "fact", "empty", "point", "initial-fact",
     };
  }

TEST_F(ShippedHelpFileTest, LoadsWithAMainMenuAtTheTop)
  {
   ASSERT_GT(TextLookupFetch(theEnv, file.c_str()), 0) << capture->Take();
   struct entries *root = Root();
   ASSERT_NE(root, nullptr);
   EXPECT_STREQ(root->name, "MAIN");
   EXPECT_EQ(root->type, HELP_MENU);
   EXPECT_EQ(root->next, nullptr);
  }

/* A menu lists its subtopics one a line, indented by three blanks, and
   lists exactly the entries below it. */
TEST_F(ShippedHelpFileTest, EveryMenuListsExactlyItsSubtopics)
  {
   // The load is asserted first because without a loaded file there would be no entry to visit,
   // and the test would pass without checking anything.
   ASSERT_GT(TextLookupFetch(theEnv, file.c_str()), 0);
   ForEachEntry(Root(), [&](struct entries *entry)
     {
      if (entry->type != HELP_MENU) return;
      std::set<std::string> listed;
      std::string text = EntryText(entry);
      for (size_t start = 0; start < text.size(); start = text.find('\n', start) + 1)
        {
         // Only lines with three blanks and then a capital letter count as topics, which skips
         // running text and lines indented further. From a line "   FACTS  ..." the name FACTS is
         // cut out, up to the next blank.
         if ((text.compare(start, 3, "   ") != 0) || (! std::isupper((unsigned char) text[start + 3])))
           { continue; }
         size_t end = text.find(' ', start + 3);
         listed.insert(text.substr(start + 3, end - start - 3));
        }
      std::set<std::string> children;
      for (struct entries *child = entry->child; child != nullptr; child = child->next)
        { children.insert(child->name); }
      // Both sides are sets, so the order of the topics in the menu text does not matter, but a
      // name missing from either side does.
      EXPECT_EQ(listed, children) << entry->name;
     });
  }

/* Every call written in the help texts names a function of the shell, a
   construct or a word of a construct's syntax. */
TEST_F(ShippedHelpFileTest, EveryCallNamesSomethingTheShellHas)
  {
   ASSERT_GT(TextLookupFetch(theEnv, file.c_str()), 0);
   ForEachEntry(Root(), [&](struct entries *entry)
     {
      std::string text = EntryText(entry);
      // The search goes on just after each parenthesis, so nested calls are checked as well. From
      // "(str-cat (sym-cat a))" it takes str-cat first and sym-cat next.
      for (size_t open = text.find('('); open != std::string::npos; open = text.find('(', open + 1))
        {
         size_t end = open + 1;
         while ((end < text.size()) &&
                (std::islower((unsigned char) text[end]) || std::isdigit((unsigned char) text[end]) ||
                 (std::strchr("-$*", text[end]) != nullptr)))
           { end++; }
         std::string word = text.substr(open + 1, end - open - 1);
         // Whatever does not begin with a small letter is passed over, such as variables, numbers,
         // operators like + and placeholders in angle brackets, because it need not be the name of
         // a function or construct.
         if (word.empty() || (! std::islower((unsigned char) word[0]))) continue;
         bool known = (FindFunction(theEnv, word.c_str()) != nullptr) ||
                      (FindConstruct(theEnv, word.c_str()) != nullptr) ||
                      (syntaxWords.count(word) > 0);
         EXPECT_TRUE(known) << word << " in " << entry->name;
        }
     });
  }
