/*
 * Registers throwaway functions in an environment and checks the records that describe them: how
 * they are stored, found, changed and removed, and how their restriction texts are read. The
 * records form a linked list and are also indexed by a hash table, and several tests compare the
 * two views. Tests fetch a record with FindFunction and then read its members directly, so they
 * see changes made in place. A restriction text starts with the minimum and maximum counts, then
 * the default type letter and the letters of the single arguments.
 */
#include "fixture.h"

#include <cstring>
#include <string>

namespace
  {
   // These bodies are not run by the tests; their addresses tell one registration from another.
   // NotAware takes no environment, to suit the registration without one.
   int ReturnOne(void *) { return 1; }
   int ReturnTwo(void *) { return 2; }
   int NotAware() { return 3; }
   // A parser that hands the call back as it came, used to see whether a record's parser is set.
   struct expr *KeepCall(void *, struct expr *top, const char *) { return top; }

   // Walks the list instead of using FindFunction, which answers with a single record and would
   // hide a duplicate of the name.
   int CountInList(void *theEnv, const char *name)
     {
      int count = 0;
      for (struct FunctionDefinition *fd = GetFunctionList(theEnv); fd != nullptr; fd = fd->next)
        { if (std::strcmp(ValueToString(fd->callFunctionName), name) == 0) count++; }
      return count;
     }

   class ExtnfuncTest : public EnvironmentTest {};
  }

TEST_F(ExtnfuncTest, RedefinitionUpdatesTheRecordInPlace)
  {
   ASSERT_TRUE(EnvDefineFunction2(theEnv, "t-redef", 'i', PTIEF ReturnOne, "ReturnOne", "11n"));
   struct FunctionDefinition *first = FindFunction(theEnv, "t-redef");
   ASSERT_NE(first, nullptr);
   // Moves the flags and the parser away from their defaults, so that the checks at the end can
   // show the redefinition resetting them.
   FuncSeqOvlFlags(theEnv, "t-redef", FALSE, FALSE);
   AddFunctionParser(theEnv, "t-redef", KeepCall);

   ASSERT_TRUE(EnvDefineFunction2(theEnv, "t-redef", 'l', PTIEF ReturnTwo, "ReturnTwo", "22"));
   struct FunctionDefinition *second = FindFunction(theEnv, "t-redef");
   // The record keeps its address, so a pointer obtained before the redefinition stays valid and
   // sees the new contents.
   EXPECT_EQ(first, second);
   EXPECT_EQ(CountInList(theEnv, "t-redef"), 1);
   EXPECT_EQ(second->returnValueType, 'l');
   EXPECT_EQ(second->functionPointer, PTIEF ReturnTwo);
   EXPECT_STREQ(second->actualFunctionName, "ReturnTwo");
   EXPECT_STREQ(second->restrictions, "22");
   EXPECT_EQ(second->parser, nullptr);
   EXPECT_TRUE(second->overloadable);
   EXPECT_TRUE(second->sequenceuseok);
  }

TEST_F(ExtnfuncTest, NewFunctionsGoToTheHeadOfTheList)
  {
   EnvDefineFunction(theEnv, "t-older", 'i', PTIEF ReturnOne, "ReturnOne");
   EnvDefineFunction(theEnv, "t-newer", 'i', PTIEF ReturnOne, "ReturnOne");
   struct FunctionDefinition *head = GetFunctionList(theEnv);
   ASSERT_NE(head, nullptr);
   EXPECT_STREQ(ValueToString(head->callFunctionName), "t-newer");
   ASSERT_NE(head->next, nullptr);
   EXPECT_STREQ(ValueToString(head->next->callFunctionName), "t-older");
  }

TEST_F(ExtnfuncTest, MalformedRestrictionTextsAreDropped)
  {
   // The first two characters must each be a digit or '*'. "1" is too short and "a1" and "1a" have
   // a letter in a count place, so these are stored as no restrictions; letters from the third
   // place on do not matter here.
   const struct { const char *text; bool kept; } cases[] =
     {
      { nullptr, false }, { "", false }, { "1", false }, { "a1", false }, { "1a", false },
      { "11", true }, { "*1", true }, { "**", true }, { "2*k", true }, { "0*nms", true },
     };
   for (const auto &c : cases)
     {
      SCOPED_TRACE(c.text == nullptr ? "(none)" : c.text);
      // Registration succeeds even when the text is dropped. The same name is reused, so each
      // round updates one record.
      ASSERT_TRUE(EnvDefineFunction2(theEnv, "t-restrict", 'i', PTIEF ReturnOne, "ReturnOne", c.text));
      const char *kept = FindFunction(theEnv, "t-restrict")->restrictions;
      if (c.kept)
        { EXPECT_EQ(kept, c.text); }
      else
        { EXPECT_EQ(kept, nullptr); }
     }
  }

TEST_F(ExtnfuncTest, OnlyKnownReturnLettersRegister)
  {
   for (const char *letter = "abcdfijklmnosuvwx"; *letter != '\0'; letter++)
     {
      std::string name = std::string("t-letter-") + *letter;
      EXPECT_TRUE(EnvDefineFunction(theEnv, name.c_str(), *letter, PTIEF ReturnOne, "ReturnOne")) << *letter;
     }
   // Some of these letters, such as 'e', 'g' and 'q', describe argument types but are not return
   // types. A refused registration must leave no record behind.
   for (const char *letter = "eghpqrtyz*0"; *letter != '\0'; letter++)
     {
      std::string name = std::string("t-bad-") + *letter;
      EXPECT_FALSE(DefineFunction3(theEnv, name.c_str(), *letter, PTIEF ReturnOne, "ReturnOne",
                                   nullptr, TRUE, nullptr)) << *letter;
      EXPECT_EQ(FindFunction(theEnv, name.c_str()), nullptr) << *letter;
     }
  }

TEST_F(ExtnfuncTest, RegistrationFlagsAndContext)
  {
   int marker = 0;
   EnvDefineFunction2WithContext(theEnv, "t-context", 'i', PTIEF ReturnOne, "ReturnOne", "00", &marker);
   struct FunctionDefinition *fd = FindFunction(theEnv, "t-context");
   ASSERT_NE(fd, nullptr);
   // The context pointer is stored as given, apart from usrData, which stays null.
   EXPECT_EQ(fd->context, &marker);
   EXPECT_TRUE(fd->environmentAware);
   EXPECT_EQ(fd->usrData, nullptr);

   // This form takes no environment argument, yet the record is found in theEnv. It also marks the
   // function as not environment aware and sets no context.
   DefineFunction2("t-unaware", 'i', PTIEF NotAware, "NotAware", "00");
   fd = FindFunction(theEnv, "t-unaware");
   ASSERT_NE(fd, nullptr);
   EXPECT_FALSE(fd->environmentAware);
   EXPECT_EQ(fd->context, nullptr);
  }

TEST_F(ExtnfuncTest, FindFunctionDoesNotCreateSymbols)
  {
   EXPECT_EQ(FindFunction(theEnv, "t-never-heard-of"), nullptr);
   // A lookup of an unknown name must not leave a symbol behind, or failed searches would fill the
   // symbol table.
   EXPECT_EQ(FindSymbolHN(theEnv, "t-never-heard-of"), nullptr);
  }

TEST_F(ExtnfuncTest, UndefineFunctionRemovesTheRecord)
  {
   EnvDefineFunction(theEnv, "t-gone", 'i', PTIEF ReturnOne, "ReturnOne");
   // The name is fetched while the record exists, because the record cannot be read after the
   // removal. The reference count then shows that the record gave up its one hold on the symbol.
   SYMBOL_HN *name = FindFunction(theEnv, "t-gone")->callFunctionName;
   long countBefore = name->count;

   EXPECT_TRUE(UndefineFunction(theEnv, "t-gone"));
   EXPECT_EQ(FindFunction(theEnv, "t-gone"), nullptr);
   EXPECT_EQ(CountInList(theEnv, "t-gone"), 0);
   EXPECT_EQ(name->count, countBefore - 1);
   // A second removal finds nothing and answers FALSE, just like a name that was never registered.
   EXPECT_FALSE(UndefineFunction(theEnv, "t-gone"));
   EXPECT_FALSE(UndefineFunction(theEnv, "t-never-heard-of"));
  }

TEST_F(ExtnfuncTest, ReinstallingTheListKeepsEveryFunctionFindable)
  {
   EnvDefineFunction(theEnv, "t-reinstalled", 'i', PTIEF ReturnOne, "ReturnOne");
   // Installs the list that is already in place, which must leave the hash table able to find each
   // record on it.
   InstallFunctionList(theEnv, GetFunctionList(theEnv));
   for (struct FunctionDefinition *fd = GetFunctionList(theEnv); fd != nullptr; fd = fd->next)
     { EXPECT_EQ(FindFunction(theEnv, ValueToString(fd->callFunctionName)), fd); }

   struct FunctionDefinition *fd = FindFunction(theEnv, "t-reinstalled");
   ASSERT_NE(fd, nullptr);
   // Takes the record out of the hash table alone. It is not freed, so fd can be used for the
   // second attempt and then be added back.
   EXPECT_TRUE(RemoveHashFunction(theEnv, fd));
   EXPECT_EQ(FindFunction(theEnv, "t-reinstalled"), nullptr);
   EXPECT_FALSE(RemoveHashFunction(theEnv, fd));
   AddHashFunction(theEnv, fd);
   EXPECT_EQ(FindFunction(theEnv, "t-reinstalled"), fd);
  }

TEST_F(ExtnfuncTest, ParserAndFlagOperations)
  {
   EnvDefineFunction2(theEnv, "t-parsed", 'i', PTIEF ReturnOne, "ReturnOne", "11n");

   EXPECT_TRUE(AddFunctionParser(theEnv, "t-parsed", KeepCall));
   struct FunctionDefinition *fd = FindFunction(theEnv, "t-parsed");
   EXPECT_EQ(fd->parser, KeepCall);
   // A function with its own parser loses its restriction text and becomes non-overloadable.
   // Removing the parser clears the pointer; the flag is set again by the explicit call below.
   EXPECT_EQ(fd->restrictions, nullptr);
   EXPECT_FALSE(fd->overloadable);
   EXPECT_TRUE(RemoveFunctionParser(theEnv, "t-parsed"));
   EXPECT_EQ(fd->parser, nullptr);

   // The 5 shows that a nonzero value is stored as TRUE rather than as given.
   EXPECT_TRUE(FuncSeqOvlFlags(theEnv, "t-parsed", FALSE, 5));
   EXPECT_EQ(fd->sequenceuseok, FALSE);
   EXPECT_EQ(fd->overloadable, TRUE);
   EXPECT_EQ(capture->Take(), "");

   EXPECT_FALSE(AddFunctionParser(theEnv, "t-nothing", KeepCall));
   EXPECT_EQ(capture->Take(), "Function parsers can only be added for existing functions.\n");
   EXPECT_FALSE(RemoveFunctionParser(theEnv, "t-nothing"));
   EXPECT_EQ(capture->Take(), "Function parsers can only be removed from existing functions.\n");
   EXPECT_FALSE(FuncSeqOvlFlags(theEnv, "t-nothing", TRUE, TRUE));
   EXPECT_EQ(capture->Take(),
             "Only existing functions can be marked as using sequence expansion arguments/overloadable or not.\n");
  }

TEST_F(ExtnfuncTest, NthRestrictionLetters)
  {
   EnvDefineFunction2(theEnv, "t-nth", 'i', PTIEF ReturnOne, "ReturnOne", "2*nk");
   EnvDefineFunction2(theEnv, "t-star", 'i', PTIEF ReturnOne, "ReturnOne", "2*s*");
   EnvDefineFunction2(theEnv, "t-short", 'i', PTIEF ReturnOne, "ReturnOne", "11");
   EnvDefineFunction(theEnv, "t-free", 'i', PTIEF ReturnOne, "ReturnOne");
   struct FunctionDefinition *nth = FindFunction(theEnv, "t-nth");
   struct FunctionDefinition *star = FindFunction(theEnv, "t-star");

   // In "2*nk" the third character 'n' is the default and 'k' belongs to argument 1, so arguments
   // 2 and 7 get 'n'.
   EXPECT_EQ(GetNthRestriction(nth, 1), 'k');
   EXPECT_EQ(GetNthRestriction(nth, 2), 'n');
   EXPECT_EQ(GetNthRestriction(nth, 7), 'n');
   // A '*' given for a single argument is returned as it is, not replaced by the default 's'; the
   // caller has to resolve it.
   EXPECT_EQ(GetNthRestriction(star, 1), '*');
   EXPECT_EQ(GetNthRestriction(star, 2), 's');
   // With no default letter, no restriction text or no record at all, the answer is 'u', which
   // accepts any non-void value.
   EXPECT_EQ(GetNthRestriction(FindFunction(theEnv, "t-short"), 1), 'u');
   EXPECT_EQ(GetNthRestriction(FindFunction(theEnv, "t-free"), 1), 'u');
   EXPECT_EQ(GetNthRestriction(nullptr, 1), 'u');

   // A '*' in the default place is read as 'u', unlike the one for a single argument above.
   EnvDefineFunction2(theEnv, "t-anydefault", 'i', PTIEF ReturnOne, "ReturnOne", "*1*");
   EXPECT_EQ(GetNthRestriction(FindFunction(theEnv, "t-anydefault"), 1), 'u');
  }

TEST_F(ExtnfuncTest, ArgumentCounts)
  {
   EnvDefineFunction2(theEnv, "t-counts", 'i', PTIEF ReturnOne, "ReturnOne", "2*");
   EnvDefineFunction2(theEnv, "t-fixed", 'i', PTIEF ReturnOne, "ReturnOne", "35k");
   EnvDefineFunction(theEnv, "t-free", 'i', PTIEF ReturnOne, "ReturnOne");

   EXPECT_EQ(GetMinimumArgs(FindFunction(theEnv, "t-counts")), 2);
   // -1 stands for no limit. It is returned for '*' as well as for a function without restriction
   // text, while "35k" gives 3 and 5 from its first two digits.
   EXPECT_EQ(GetMaximumArgs(FindFunction(theEnv, "t-counts")), -1);
   EXPECT_EQ(GetMinimumArgs(FindFunction(theEnv, "t-fixed")), 3);
   EXPECT_EQ(GetMaximumArgs(FindFunction(theEnv, "t-fixed")), 5);
   EXPECT_EQ(GetMinimumArgs(FindFunction(theEnv, "t-free")), -1);
   EXPECT_EQ(GetMaximumArgs(FindFunction(theEnv, "t-free")), -1);
  }

TEST_F(ExtnfuncTest, ArgumentTypeNames)
  {
   // Several letters share a text, such as 'd' and 'f' or 'i' and 'l'. Letters that name no
   // argument type, here 'v' and '*', get the fallback text instead of null.
   const struct { char letter; const char *name; } cases[] =
     {
      { 'a', "external address" }, { 'd', "float" }, { 'f', "float" },
      { 'e', "instance address, instance name, or symbol" },
      { 'g', "integer, float, or symbol" },
      { 'h', "instance address, instance name, fact address, integer, or symbol" },
      { 'i', "integer" }, { 'l', "integer" }, { 'j', "symbol, string, or instance name" },
      { 'k', "symbol or string" }, { 'm', "multifield" }, { 'n', "integer or float" },
      { 'o', "instance name" }, { 'p', "instance name or symbol" },
      { 'q', "multifield, symbol, or string" }, { 's', "string" },
      { 'u', "non-void return value" }, { 'w', "symbol" }, { 'x', "instance address" },
      { 'y', "fact-address" }, { 'z', "fact-address, integer, or symbol" },
      { 'v', "unknown argument type" }, { '*', "unknown argument type" },
     };
   for (const auto &c : cases)
     { EXPECT_STREQ(GetArgumentTypeName(c.letter), c.name) << c.letter; }
  }
