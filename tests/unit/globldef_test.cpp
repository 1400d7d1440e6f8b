/*
 * Exercises global variables through host calls and through commands given to Run. The fixture can
 * also hold a parsed procedure body: ParseBody fills params and body, and ReleaseBody gives them
 * back, from a test that checks the counts in between or else from TearDown. Tests that span
 * modules depend on the order of their commands, because a plain name is looked up from the
 * current module.
 */
#include "fixture.h"

#include <string>

namespace
  {
   const char *const sourceName = "globldef-test";

   class DefglobalTest : public EnvironmentTest
     {
      protected:
         void TearDown() override
           {
            // The expressions were made in the environment, so they have to go back while it still
            // exists.
            ReleaseBody();
            EnvironmentTest::TearDown();
           }

         struct defglobal *Find(const char *name)
           { return (struct defglobal *) EnvFindDefglobal(theEnv, name); }

         std::string Value(const char *name)
           {
            DATA_OBJECT result;
            if (! EnvGetDefglobalValue(theEnv, name, &result)) return "<absent>";
            return DataObjectToString(theEnv, &result);
           }

         /* Parses "(parameters) actions)" as a deffunction body and
            installs it; FALSE when the parse fails. */
         bool ParseBody(const char *text)
           {
            struct token tkn;
            int error;
            SYMBOL_HN *wildcard = nullptr;
            int min, max, lvarcnt;

            OpenStringSource(theEnv, sourceName, text, 0);
            GetToken(theEnv, sourceName, &tkn);
            // The token already read is the opening parenthesis of the parameter list. The result
            // goes straight into the member, so ReleaseBody can return the parameters even when
            // the actions fail to parse.
            params = ParseProcParameters(theEnv, sourceName, &tkn, nullptr, &wildcard,
                                         &min, &max, &error, nullptr);
            if (! error)
              {
               body = ParseProcActions(theEnv, "deffunction", sourceName, &tkn, params, wildcard,
                                       nullptr, nullptr, &lvarcnt, nullptr);
               // Installing counts the body as a user of the globals it refers to, which the
               // checks of busyCount rely on; ReleaseBody must undo this before it returns the
               // memory.
               if (body != nullptr) ExpressionInstall(theEnv, body);
              }
            CloseStringSource(theEnv, sourceName);
            return (! error) && (body != nullptr);
           }

         void ReleaseBody()
           {
            ReturnExpression(theEnv, params);
            params = nullptr;
            if (body == nullptr) return;
            ExpressionDeinstall(theEnv, body);
            ReturnPackedExpression(theEnv, body);
            body = nullptr;
           }

         // Passing nullptr starts the walk at the first global. Each name is followed by a space,
         // so two globals give "a1 a2 " and none gives an empty string.
         std::string ScopeNames()
           {
            std::string names;
            for (struct defglobal *theGlobal = GetNextDefglobalInScope(theEnv, nullptr);
                 theGlobal != nullptr;
                 theGlobal = GetNextDefglobalInScope(theEnv, theGlobal))
              { names += std::string(EnvGetDefglobalName(theEnv, theGlobal)) + " "; }
            return names;
           }

         struct expr *params = nullptr;
         struct expr *body = nullptr;
     };
  }

TEST_F(DefglobalTest, HostReadsAndWritesValues)
  {
   Run("(defglobal ?*x* = 1)");
   // OTHER becomes the current module, so ?*y* is defined there while ?*x* stays in MAIN and is
   // found only by its qualified name.
   Run("(defmodule OTHER)");
   Run("(defglobal ?*y* = 2)");

   EXPECT_EQ(Value("MAIN::x"), "1");
   EXPECT_EQ(Value("x"), "<absent>");
   EXPECT_EQ(Value("y"), "2");

   /* Setting finds the name in the current module only. */
   DATA_OBJECT newValue;
   newValue.type = SYMBOL;
   newValue.value = EnvAddSymbol(theEnv, "hello");
   EXPECT_FALSE(EnvSetDefglobalValue(theEnv, "x", &newValue));
   EnvSetGlobalsChanged(theEnv, FALSE);
   EXPECT_TRUE(EnvSetDefglobalValue(theEnv, "y", &newValue));
   EXPECT_TRUE(EnvGetGlobalsChanged(theEnv));
   EXPECT_EQ(Value("y"), "hello");
   EXPECT_EQ(capture->Take(), "");

   char buffer[32];
   EnvGetDefglobalValueForm(theEnv, buffer, sizeof(buffer), Find("y"));
   EXPECT_STREQ(buffer, "?*y* = hello");
   // Eight bytes hold the seven characters of "?*y* = " and the terminating null, so nothing of
   // the value fits.
   char small[8];
   EnvGetDefglobalValueForm(theEnv, small, sizeof(small), Find("y"));
   EXPECT_STREQ(small, "?*y* = ");
  }

TEST_F(DefglobalTest, DefinitionAndDeletionMarkTheGlobalsChanged)
  {
   EnvSetGlobalsChanged(theEnv, FALSE);
   Run("(defglobal ?*x* = 1)");
   EXPECT_TRUE(EnvGetGlobalsChanged(theEnv));

   EnvSetGlobalsChanged(theEnv, FALSE);
   EXPECT_TRUE(EnvUndefglobal(theEnv, Find("x")));
   EXPECT_TRUE(EnvGetGlobalsChanged(theEnv));
   EXPECT_EQ(Find("x"), nullptr);
  }

TEST_F(DefglobalTest, ReadMultifieldIsACopyOfItsOwn)
  {
   Run("(defglobal ?*m* = 1)");
   Run("(bind ?*m* a b c)");

   DATA_OBJECT held;
   ASSERT_TRUE(EnvGetDefglobalValue(theEnv, "m", &held));
   ASSERT_EQ(held.type, MULTIFIELD);
   EXPECT_NE(held.value, Find("m")->current.value);
   EXPECT_EQ(held.begin, 0);
   EXPECT_EQ(held.end, 2);
   // Run ends with a periodic cleanup, so the copy is installed to keep it alive across the next
   // command.
   ValueInstall(theEnv, &held);

   Run("(bind ?*m* d)");
   EXPECT_STREQ(DataObjectToString(theEnv, &held), "(a b c)");
   EXPECT_EQ(Value("m"), "d");
   ValueDeinstall(theEnv, &held);
  }

TEST_F(DefglobalTest, RedefinitionKeepsTheRecordItsPlaceAndItsWatch)
  {
   Run("(defglobal ?*a* = 1 ?*b* = 2)");
   struct defglobal *first = Find("a");
   EnvSetDefglobalWatch(theEnv, TRUE, first);
   Run("(bind ?*a* x y)");
   capture->Take();

   EXPECT_EQ(Run("(defglobal ?*a* = 3)"), "");
   EXPECT_EQ(Find("a"), first);
   EXPECT_TRUE(EnvGetDefglobalWatch(theEnv, first));
   EXPECT_STREQ(EnvGetDefglobalPPForm(theEnv, first), "(defglobal MAIN ?*a* = 3)\n");
   EXPECT_EQ(Run("(get-defglobal-list)"), "(a b)\n");
   EXPECT_EQ(Value("a"), "3");

   /* A new definition takes the watch flag of the item "globals". */
   EXPECT_FALSE(EnvGetDefglobalWatch(theEnv, Find("b")));
   Run("(watch globals)");
   Run("(defglobal ?*c* = 4)");
   EXPECT_TRUE(EnvGetDefglobalWatch(theEnv, Find("c")));
   Run("(unwatch globals)");
  }

TEST_F(DefglobalTest, ProcedureBodiesHoldTheGlobalsTheyReferTo)
  {
   Run("(defglobal ?*x* = 7)");
   struct defglobal *theGlobal = Find("x");

   ASSERT_TRUE(ParseBody("() ?*x*)"));
   ASSERT_EQ(body->type, DEFGLOBAL_PTR);
   EXPECT_EQ(body->value, theGlobal);
   // The single reference in the body makes the count 1, and until it drops to zero the global
   // cannot be deleted.
   EXPECT_EQ(theGlobal->busyCount, 1);
   DATA_OBJECT result;
   EvaluateExpression(theEnv, body, &result);
   EXPECT_STREQ(DataObjectToString(theEnv, &result), "7");

   EXPECT_FALSE(EnvIsDefglobalDeletable(theEnv, theGlobal));
   EXPECT_EQ(Run("(undefglobal x)"), "[PRNTUTIL4] Unable to delete defglobal x.\n");
   EXPECT_EQ(Find("x"), theGlobal);

   ReleaseBody();
   EXPECT_EQ(theGlobal->busyCount, 0);
   EXPECT_EQ(Run("(undefglobal x)"), "");
   EXPECT_EQ(Find("x"), nullptr);
  }

TEST_F(DefglobalTest, UndefinedGlobalInAProcedureBodyFailsItsParse)
  {
   EXPECT_FALSE(ParseBody("() ?*nope*)"));
   EXPECT_EQ(capture->Take(),
             "\n[GLOBLPSR1] \nGlobal variable ?*nope* was referenced, but is not defined.\n");
  }

TEST_F(DefglobalTest, ScopeFollowsTheCurrentModule)
  {
   Run("(defmodule A (export defglobal ?ALL))");
   Run("(defglobal A ?*a1* = 1 ?*a2* = 2)");
   Run("(defmodule B (import A defglobal ?ALL))");
   Run("(defglobal B ?*b* = 3)");
   Run("(defmodule C)");
   Run("(defglobal C ?*c* = 4)");

   // C is still current from its definition and imports nothing, so only its own global is in
   // scope. B lists the globals it imports from A before its own, while A and MAIN see nothing of
   // the other modules.
   EXPECT_EQ(ScopeNames(), "c ");
   EnvSetCurrentModule(theEnv, EnvFindDefmodule(theEnv, "B"));
   EXPECT_EQ(ScopeNames(), "a1 a2 b ");
   EnvSetCurrentModule(theEnv, EnvFindDefmodule(theEnv, "A"));
   EXPECT_EQ(ScopeNames(), "a1 a2 ");
   EnvSetCurrentModule(theEnv, EnvFindDefmodule(theEnv, "MAIN"));
   EXPECT_EQ(ScopeNames(), "");
  }

TEST_F(DefglobalTest, ResetSettingAnswersTheOldValue)
  {
   EXPECT_TRUE(EnvGetResetGlobals(theEnv));
   // The setter returns the setting it replaces: TRUE here, then FALSE when it is turned back on.
   EXPECT_TRUE(EnvSetResetGlobals(theEnv, FALSE));
   EXPECT_FALSE(EnvSetResetGlobals(theEnv, TRUE));
   EXPECT_TRUE(EnvGetResetGlobals(theEnv));
  }

TEST_F(DefglobalTest, TearDownWithDeffunctionsReferringToGlobals)
  {
   Run("(defglobal ?*x* = 1 ?*m* = 0)");
   Run("(bind ?*m* a b)");
   // The body refers to ?*m* through bind and to ?*x* by value, and each reference counts once.
   // Nothing is released in the test: the fixture's tear-down has to destroy the environment while
   // the deffunction still holds both globals.
   Run("(deffunction get-x () (bind ?*m* c) ?*x*)");
   EXPECT_EQ(Find("x")->busyCount, 1);
   EXPECT_EQ(Find("m")->busyCount, 1);
   EXPECT_EQ(Run("(get-x)"), "1\n");
  }
