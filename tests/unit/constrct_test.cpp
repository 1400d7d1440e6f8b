/*
 * Exercises an environment's reset, clear, construct parsing, load and save from the outside and
 * judges them by what they leave behind. Small hook functions are registered with the environment
 * and append words to a shared log, so the order of calls, or their absence, can be compared as a
 * list. Printed messages are read through the fixture's capture, whose Take also empties it, so
 * each check sees just the output since the previous Take. Tests about parsing and loading use
 * defthing, a construct kind they must register before running text that names it. Load and save
 * tests go through files in the temporary directory, which they remove at the end.
 */
#include "fixture.h"
#include "thingkind.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
  {
   // Lives at file scope because the hooks are plain functions and cannot carry test state. It
   // outlasts a single test, so the fixture empties it during set-up.
   std::vector<std::string> hookLog;
   void *hookEnv = nullptr;

   void HookA(void *) { hookLog.push_back("a"); }
   void HookB(void *) { hookLog.push_back("b"); }
   void HookC(void *) { hookLog.push_back("c"); }
   // Logs first and then raises the halt flag, so the log proves that the hook itself ran and that
   // whatever is missing after it was skipped.
   void HaltingHook(void *theEnv)
     {
      hookLog.push_back("halt");
      SetHaltExecution(theEnv, TRUE);
     }
   // Logs before asking for the inner reset. If that reset ran its hooks, this one would be
   // entered again and "outer" would appear more than once.
   void NestedResetHook(void *theEnv)
     {
      hookLog.push_back("outer");
      EnvReset(theEnv);
     }
   /* Clear hooks that tell whether module A still exists when they run. */
   void NoteModuleA(void *theEnv, const char *who)
     { hookLog.push_back(std::string(who) + ((EnvFindDefmodule(theEnv, "A") != nullptr) ? ":A" : ":-")); }
   void EarlyClearHook(void *theEnv) { NoteModuleA(theEnv, "early"); }
   void LateClearHook(void *theEnv) { NoteModuleA(theEnv, "late"); }
   // Records the clear flag as the hook sees it, then writes to the trace output. The text can
   // reach the capture only if trace output is not muted at that moment.
   void TracingClearHook(void *theEnv)
     {
      hookLog.push_back(ConstructData(theEnv)->ClearInProgress ? "in-progress" : "not-in-progress");
      EnvPrintRouter(theEnv, WTRACE, "swallowed");
     }
   int RefuseClear(void *) { return FALSE; }
   // Logs that it was asked, so a test can tell a refusal from a function that was not consulted.
   int RefuseReset(void *) { hookLog.push_back("asked"); return FALSE; }
   void PlainResetHook() { hookLog.push_back("plain"); }

   std::string TempFile(const char *name)
     { return testing::TempDir() + "vorte_constrct_" + name; }

   // Binary mode keeps each "\n" as one byte on every platform. The stream closes when the
   // function returns, so the text is complete on disk before a load opens the file.
   void WriteFile(const std::string &path, const char *text)
     {
      std::ofstream out(path, std::ios::binary);
      out << text;
     }

   std::string ReadFile(const std::string &path)
     {
      std::ifstream in(path, std::ios::binary);
      std::stringstream buffer;
      buffer << in.rdbuf();
      return buffer.str();
     }

   // The base set-up runs first, and the log is emptied after it, so nothing logged by an earlier
   // test or during set-up reaches the comparisons.
   class ConstructTest : public EnvironmentTest
     {
      protected:
         void SetUp() override
           {
            EnvironmentTest::SetUp();
            hookLog.clear();
            hookEnv = theEnv;
           }
     };
  }

// A higher priority runs earlier, and among equals the hook added last runs first: b has 10 and
// leads, then c and a, both 0, run in the reverse of their registration.
TEST_F(ConstructTest, ResetRunsItsHooksNewestFirstAmongEqualPriorities)
  {
   EnvAddResetFunction(theEnv, "test-a", HookA, 0);
   EnvAddResetFunction(theEnv, "test-b", HookB, 10);
   EnvAddResetFunction(theEnv, "test-c", HookC, 0);

   EnvReset(theEnv);

   EXPECT_EQ(hookLog, (std::vector<std::string> { "b", "c", "a" }));
  }

TEST_F(ConstructTest, ResetHookWithoutEnvironmentIsCalledWithoutIt)
  {
   // This call takes no environment, yet the hook runs on a reset of theEnv and is removed through
   // theEnv, so the test relies on theEnv being the one the call works on.
   ASSERT_TRUE(AddResetFunction("test-plain", PlainResetHook, 0));
   EnvReset(theEnv);
   EXPECT_EQ(hookLog, (std::vector<std::string> { "plain" }));

   EXPECT_TRUE(EnvRemoveResetFunction(theEnv, "test-plain"));
   // The first removal took the hook out, so a second finds nothing and answers false. The log
   // then stays at one entry after another reset.
   EXPECT_FALSE(EnvRemoveResetFunction(theEnv, "test-plain"));
   EnvReset(theEnv);
   EXPECT_EQ(hookLog.size(), 1u);
  }

TEST_F(ConstructTest, ResetSkipsTheRemainingHooksOnceHalted)
  {
   EnvAddResetFunction(theEnv, "test-halt", HaltingHook, 10);
   EnvAddResetFunction(theEnv, "test-a", HookA, 0);

   EnvReset(theEnv);

   EXPECT_EQ(hookLog, (std::vector<std::string> { "halt" }));
   // The early end must still drop the in-progress flag, as a completed reset does.
   EXPECT_FALSE(ConstructData(theEnv)->ResetInProgress);
  }

TEST_F(ConstructTest, ResetMakesMainCurrent)
  {
   Run("(defmodule A)");
   // Defining a module also makes it current. Without this check the test could pass with MAIN
   // having been current throughout.
   ASSERT_EQ(EnvGetCurrentModule(theEnv), EnvFindDefmodule(theEnv, "A"));

   EnvReset(theEnv);

   EXPECT_EQ(EnvGetCurrentModule(theEnv), EnvFindDefmodule(theEnv, "MAIN"));
  }

TEST_F(ConstructTest, RefusingBeforeResetFunctionStopsTheReset)
  {
   Run("(defmodule A)");
   EnvAddResetFunction(theEnv, "test-a", HookA, 0);
   // The setter returns the function it replaces: null here, and RefuseReset when it is taken out
   // again below.
   EXPECT_EQ(SetBeforeResetFunction(theEnv, RefuseReset), nullptr);

   EnvReset(theEnv);

   EXPECT_EQ(hookLog, (std::vector<std::string> { "asked" }));
   // The refusal comes before any reset work, so A is still current and HookA has not logged.
   EXPECT_EQ(EnvGetCurrentModule(theEnv), EnvFindDefmodule(theEnv, "A"));
   EXPECT_FALSE(ConstructData(theEnv)->ResetInProgress);

   EXPECT_EQ(SetBeforeResetFunction(theEnv, nullptr), RefuseReset);
   EnvReset(theEnv);
   // The log still holds "asked" from the refused reset, so the last entry is compared instead of
   // the whole list.
   EXPECT_EQ(hookLog.back(), "a");
  }

TEST_F(ConstructTest, ResetStartedDuringResetDoesNothing)
  {
   EnvAddResetFunction(theEnv, "test-nested", NestedResetHook, 0);
   EnvReset(theEnv);
   EXPECT_EQ(hookLog, (std::vector<std::string> { "outer" }));
  }

TEST_F(ConstructTest, ClearRunsItsHooksInPriorityOrderAroundTheModules)
  {
   // The two noting hooks sit on either side of the removal of modules: 3000 runs while A still
   // exists and 1000 runs after it is gone. The other three repeat the reset ordering, with b at
   // 10 before c and a at 0.
   EnvAddClearFunction(theEnv, "test-early", EarlyClearHook, 3000);
   EnvAddClearFunction(theEnv, "test-late", LateClearHook, 1000);
   EnvAddClearFunction(theEnv, "test-a", HookA, 0);
   EnvAddClearFunction(theEnv, "test-b", HookB, 10);
   EnvAddClearFunction(theEnv, "test-c", HookC, 0);
   Run("(defmodule A)");

   EnvClear(theEnv);

   /* The modules go at priority 2000. */
   EXPECT_EQ(hookLog, (std::vector<std::string> { "early:A", "late:-", "b", "c", "a" }));
   EXPECT_EQ(EnvGetCurrentModule(theEnv), EnvFindDefmodule(theEnv, "MAIN"));
   EXPECT_FALSE(ConstructData(theEnv)->ClearInProgress);
  }

TEST_F(ConstructTest, ClearSwallowsTraceOutputWhileItsHooksRun)
  {
   EnvAddClearFunction(theEnv, "test-trace", TracingClearHook, 0);
   // Throws away earlier output so that the empty result below speaks for the clear alone.
   capture->Take();

   EnvClear(theEnv);

   EXPECT_EQ(hookLog, (std::vector<std::string> { "in-progress" }));
   EXPECT_EQ(capture->Take(), "");
   // Muting must end with the clear; the same kind of print now gets through.
   EnvPrintRouter(theEnv, WTRACE, "visible");
   EXPECT_EQ(capture->Take(), "visible");
  }

TEST_F(ConstructTest, RefusedClearPrintsTheErrorAndRemovesNothing)
  {
   ASSERT_TRUE(AddClearReadyFunction(theEnv, "test-refuse", RefuseClear, 0));
   EnvAddClearFunction(theEnv, "test-a", HookA, 0);
   Run("(defmodule A)");

   EnvClear(theEnv);

   EXPECT_EQ(capture->Take(), "[CONSTRCT1] Some constructs are still in use. Clear cannot continue.\n");
   EXPECT_TRUE(hookLog.empty());
   EXPECT_NE(EnvFindDefmodule(theEnv, "A"), nullptr);
   EXPECT_FALSE(ClearReady(theEnv));
   // A refused clear must not leave trace output muted either.
   EnvPrintRouter(theEnv, WTRACE, "visible");
   EXPECT_EQ(capture->Take(), "visible");

   EXPECT_TRUE(RemoveClearReadyFunction(theEnv, "test-refuse"));
   EXPECT_FALSE(RemoveClearReadyFunction(theEnv, "test-refuse"));
   EnvClear(theEnv);
   EXPECT_EQ(EnvFindDefmodule(theEnv, "A"), nullptr);
   // One "a" in total: the hook ran in the second clear and not in the refused one.
   EXPECT_EQ(hookLog, (std::vector<std::string> { "a" }));
  }

/* A held expression keeps every construct it names from being deleted:
   the construct counts it as a use, and clear is refused while the hold
   lasts; an expression that names no construct leaves clear free. */
TEST_F(ConstructTest, HeldExpressionsKeepTheConstructsTheyName)
  {
   Run("(defglobal ?*g* = 1)");
   struct defglobal *theGlobal = (struct defglobal *) EnvFindDefglobal(theEnv, "g");
   ASSERT_NE(theGlobal, nullptr);
   struct expr *reference = GenConstant(theEnv, DEFGLOBAL_PTR, theGlobal);
   // A function call with an integer argument, so this expression has content but names no
   // construct.
   struct expr *plain = GenConstant(theEnv, FUNCTION_CALL, FindFunction(theEnv, "clear"));
   plain->argList = GenConstant(theEnv, INTEGER, EnvAddLong(theEnv, 3));

   // The hold records are locals of the test, so both must be released before it returns. They are
   // released in the reverse of the order they were taken.
   struct heldExpression outer, inner;
   HoldExpression(theEnv, &outer, plain);
   EXPECT_FALSE(HeldExpressionsNameConstructs(theEnv));
   EXPECT_TRUE(ClearReady(theEnv));

   HoldExpression(theEnv, &inner, reference);
   // Holding raised the global's use count from 0 to 1. That count makes both the undefine and the
   // clear below refuse.
   EXPECT_EQ(theGlobal->busyCount, 1);
   EXPECT_TRUE(HeldExpressionsNameConstructs(theEnv));
   EXPECT_FALSE(ClearReady(theEnv));
   EXPECT_FALSE(EnvUndefglobal(theEnv, theGlobal));
   EnvClear(theEnv);
   EXPECT_EQ(capture->Take(), "[CONSTRCT1] Some constructs are still in use. Clear cannot continue.\n");
   EXPECT_EQ(EnvFindDefglobal(theEnv, "g"), theGlobal);

   ReleaseHeldExpression(theEnv, &inner);
   EXPECT_EQ(theGlobal->busyCount, 0);
   EXPECT_TRUE(ClearReady(theEnv));
   ReleaseHeldExpression(theEnv, &outer);
   // A hold does not take over the expression: the test still owns both and returns them itself,
   // after the holds have ended.
   ReturnExpression(theEnv, reference);
   ReturnExpression(theEnv, plain);

   EnvClear(theEnv);
   EXPECT_EQ(capture->Take(), "");
   EXPECT_EQ(EnvFindDefglobal(theEnv, "g"), nullptr);
  }

TEST_F(ConstructTest, ConstructKindsAreFoundByKeyword)
  {
   ASSERT_NE(FindConstruct(theEnv, "defmodule"), nullptr);
   EXPECT_STREQ(FindConstruct(theEnv, "defmodule")->pluralName, "defmodules");
   EXPECT_EQ(FindConstruct(theEnv, "defnothing"), nullptr);
   // An unknown keyword answers -1.
   EXPECT_EQ(ParseConstruct(theEnv, "defnothing", "command"), -1);

   struct construct *added = AddConstruct(theEnv, "defnothing", "defnothings", nullptr, nullptr,
                                          nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                          nullptr, nullptr);
   EXPECT_EQ(FindConstruct(theEnv, "defnothing"), added);
   // A new kind goes to the front of the list.
   EXPECT_EQ(ConstructData(theEnv)->ConstructList, added);
   EXPECT_TRUE(RemoveConstruct(theEnv, "defnothing"));
   EXPECT_FALSE(RemoveConstruct(theEnv, "defnothing"));
   EXPECT_EQ(FindConstruct(theEnv, "defnothing"), nullptr);
  }

/* A redefinition deletes the old construct before the new one is parsed, so
   a new definition that fails leaves neither. */
TEST_F(ConstructTest, FailedRedefinitionLosesTheOldConstruct)
  {
   RegisterThingKind(theEnv);
   Run("(defthing x)");
   ASSERT_NE(FindThing(theEnv, "x"), nullptr);

   std::string output = Run("(defthing x wrong)");

   // The echo after ERROR shows the text as the parser had stored it, with the name already
   // qualified by its module: x became MAIN::x.
   EXPECT_EQ(output, "\n[PRNTUTIL2] Syntax Error:  Check appropriate syntax for defthing.\n"
                     "\nERROR:\n(defthing MAIN::x\n   wrong\n");
   EXPECT_EQ(FindThing(theEnv, "x"), nullptr);
  }

TEST_F(ConstructTest, ConstructInUseRefusesRedefinition)
  {
   RegisterThingKind(theEnv);
   Run("(defthing x busy)");

   // The refusal comes before the old thing is deleted, unlike the failed redefinition above, so
   // the thing found below still has its busy mark.
   EXPECT_EQ(Run("(defthing x)"),
             "\n[CSTRCPSR4] Cannot redefine defthing x while it is in use.\n"
             "\nERROR:\n(defthing MAIN::x\n");
   struct thing *old = FindThing(theEnv, "x");
   ASSERT_NE(old, nullptr);
   EXPECT_TRUE(old->busy);
  }

TEST_F(ConstructTest, ParsersGetTheNameTheCommentAndTheQualifiedForm)
  {
   RegisterThingKind(theEnv);
   Run("(defmodule OTHER)");
   // Defining OTHER made it current. Going back to MAIN lets the check below show that a qualified
   // name switches the current module by itself.
   Run("(set-current-module MAIN)");

   EXPECT_EQ(Run("(defthing OTHER::t \"a comment\")"), "");
   EXPECT_EQ(EnvGetCurrentModule(theEnv), EnvFindDefmodule(theEnv, "OTHER"));
   EXPECT_EQ(Run("(ppdefthing t)"), "(defthing OTHER::t \"a comment\")\n");

   EXPECT_EQ(Run("(defthing 3)"),
             "\n[CSTRCPSR2] Missing name for defthing construct\n\nERROR:\n(defthing 3\n");
   EXPECT_EQ(Run("(defthing NOWHERE::t)"),
             "[PRNTUTIL1] Unable to find defmodule NOWHERE.\n\nERROR:\n(defthing NOWHERE::t\n");
   // Both halves of a qualified name are required: an empty module part fails here and an empty
   // name part fails next, with the same message.
   EXPECT_EQ(Run("(defthing ::t)"),
             "\n[PRNTUTIL2] Syntax Error:  Check appropriate syntax for construct name.\n"
             "\nERROR:\n(defthing ::t\n");
   EXPECT_EQ(Run("(defthing OTHER::)"),
             "\n[PRNTUTIL2] Syntax Error:  Check appropriate syntax for construct name.\n"
             "\nERROR:\n(defthing OTHER::\n");
   // A module's own name may not be qualified, and the message speaks of a module specifier
   // instead of a construct name.
   EXPECT_EQ(Run("(defmodule M::N)"),
             "\n[PRNTUTIL2] Syntax Error:  Check appropriate syntax for module specifier.\n"
             "\nERROR:\n(defmodule M::N\n");
  }

TEST_F(ConstructTest, CheckSyntaxModeInstallsNothingAndAnnouncesNothing)
  {
   RegisterThingKind(theEnv);
   Run("(defthing x busy)");
   // Announcements are turned on so that the empty outputs below mean something; with them off,
   // silence would prove nothing.
   SetPrintWhileLoading(theEnv, TRUE);
   ConstructData(theEnv)->CheckSyntaxMode = TRUE;

   /* The busy thing would refuse a real redefinition. */
   EXPECT_EQ(Run("(defthing x)"), "");
   EXPECT_EQ(Run("(defthing y)"), "");

   ConstructData(theEnv)->CheckSyntaxMode = FALSE;
   SetPrintWhileLoading(theEnv, FALSE);
   EXPECT_EQ(FindThing(theEnv, "y"), nullptr);
   EXPECT_NE(FindThing(theEnv, "x"), nullptr);
  }

TEST_F(ConstructTest, LoadAnswersByOutcomeAndPrintsMarks)
  {
   RegisterThingKind(theEnv);
   std::string good = TempFile("good.vtx");
   std::string bad = TempFile("bad.vtx");
   WriteFile(good, "(defthing a)\n(defthing b \"c\")\n");
   WriteFile(bad, "(defthing c wrong)\n(defthing d)\n");
   SetCompilationsWatch(theEnv, FALSE);
   SetPrintWhileLoading(theEnv, TRUE);

   EXPECT_EQ(EnvLoad(theEnv, TempFile("missing.vtx").c_str()), 0);
   EXPECT_EQ(capture->Take(), "");
   EXPECT_EQ(EnvLoad(theEnv, good.c_str()), 1);
   EXPECT_EQ(capture->Take(), "??\n");
   // The answers are 0 for a file that cannot be opened, 1 for a load without errors and -1 for
   // one with errors. An error does not end the load: c fails after its mark, then d gets its own
   // mark and is defined.
   EXPECT_EQ(EnvLoad(theEnv, bad.c_str()), -1);
   EXPECT_EQ(capture->Take(),
             "?\n[PRNTUTIL2] Syntax Error:  Check appropriate syntax for defthing.\n"
             "\nERROR:\n(defthing MAIN::c\n   wrong\n?\n");
   EXPECT_NE(FindThing(theEnv, "d"), nullptr);

   SetPrintWhileLoading(theEnv, FALSE);
   EXPECT_EQ(EnvLoad(theEnv, good.c_str()), 1);
   EXPECT_EQ(capture->Take(), "");
   std::remove(good.c_str());
   std::remove(bad.c_str());
  }

/* A load asked for by a global's value while its file is loaded is
   refused: the global keeps its whole text, the inner file defines nothing,
   and the outer load goes on with the constructs after it. A file that
   loads itself that way therefore ends at once. */
TEST_F(ConstructTest, LoadsAskedForWhileAConstructIsParsedAreRefused)
  {
   std::string self = TempFile("self.vtx");
   // The file's single construct asks to load the same file again, so the load ends only because
   // the inner request is refused.
   WriteFile(self, ("(defglobal ?*x* = (load* \"" + self + "\"))\n").c_str());
   EXPECT_EQ(EnvLoad(theEnv, self.c_str()), 1);
   EXPECT_EQ(capture->Take(), "");

   std::string inner = TempFile("inner.vtx");
   std::string outer = TempFile("outer.vtx");
   WriteFile(inner, "(defglobal ?*i* = 1)\n");
   WriteFile(outer, ("(defglobal ?*o* = (load* \"" + inner + "\"))\n(defglobal ?*after* = 2)\n").c_str());
   // The refusal does not count as an error, so the outer load still answers 1 and prints nothing.
   EXPECT_EQ(EnvLoad(theEnv, outer.c_str()), 1);
   EXPECT_EQ(capture->Take(), "");
   EXPECT_EQ(EnvFindDefglobal(theEnv, "i"), nullptr);
   DATA_OBJECT value;
   ASSERT_TRUE(EnvGetDefglobalValue(theEnv, "o", &value));
   // FALSE is what the refused load* returned, and it became the global's value.
   EXPECT_EQ(DataObjectToString(theEnv, &value), std::string("FALSE"));
   ASSERT_TRUE(EnvGetDefglobalValue(theEnv, "after", &value));
   EXPECT_EQ(DataObjectToString(theEnv, &value), std::string("2"));
   EXPECT_EQ(std::string(GetConstructPPForm(theEnv, (struct constructHeader *) EnvFindDefglobal(theEnv, "o"))),
             "(defglobal MAIN ?*o* = (load* \"" + inner + "\"))\n");
   for (const std::string &file : { self, inner, outer }) std::remove(file.c_str());
  }

TEST_F(ConstructTest, LoadAnnouncesRedefinitionsWithTheWarning)
  {
   RegisterThingKind(theEnv);
   std::string file = TempFile("twice.vtx");
   WriteFile(file, "(defthing a)\n(defthing a)\n");
   SetPrintWhileLoading(theEnv, TRUE);

   // The compilations watch is left on here, so full lines appear instead of marks. Redefining is
   // a warning and not an error, hence the answer 1.
   EXPECT_EQ(EnvLoad(theEnv, file.c_str()), 1);
   EXPECT_EQ(capture->Take(),
             "Defining defthing: a\n\n[CSTRCPSR1] WARNING: Redefining defthing: a\n");
   std::remove(file.c_str());
  }

TEST_F(ConstructTest, LoadFromALogicalNameSkipsStrayText)
  {
   RegisterThingKind(theEnv);
   OpenStringSource(theEnv, "test-source", "junk (more junk) (defthing a) ) (defthing b)", 0);

   // Stray text makes the answer false although both things are defined. The first search starts
   // at "junk", complains once and passes "(more junk)" silently to reach a; the second starts at
   // the lone ")" and complains once before reaching b.
   EXPECT_FALSE(LoadConstructsFromLogicalName(theEnv, "test-source"));
   CloseStringSource(theEnv, "test-source");

   /* One message per search, and only for its very first token. */
   EXPECT_EQ(capture->Take(),
             "\n[CSTRCPSR1] Expected the beginning of a construct.\n"
             "\n[CSTRCPSR1] Expected the beginning of a construct.\n");
   EXPECT_NE(FindThing(theEnv, "a"), nullptr);
   EXPECT_NE(FindThing(theEnv, "b"), nullptr);
  }

TEST_F(ConstructTest, SaveWritesEachModuleBeforeItsConstructs)
  {
   RegisterThingKind(theEnv);
   Run("(defthing m)");
   Run("(defmodule A (export ?ALL))");
   Run("(defthing t)");
   std::string file = TempFile("saved.vtx");

   ASSERT_TRUE(EnvSave(theEnv, file.c_str()));

   // MAIN gets no defmodule of its own, so m comes first. Names are written with their module, so
   // each construct returns to the right one on loading.
   EXPECT_EQ(ReadFile(file),
             "(defthing MAIN::m)\n\n"
             "(defmodule A\n   (export ?ALL))\n\n"
             "(defthing A::t)\n\n");
   // The save must put its temporary setting back to null when it is done.
   EXPECT_EQ(GetFastSave(theEnv), nullptr);
   EXPECT_FALSE(EnvSave(theEnv, (testing::TempDir() + "no/such/dir/x.vtx").c_str()));

   // Clearing first means that A and its thing can come only from the saved file.
   EnvClear(theEnv);
   EXPECT_EQ(EnvLoad(theEnv, file.c_str()), 1);
   EXPECT_NE(EnvFindDefmodule(theEnv, "A"), nullptr);
   EXPECT_NE(FindThing(theEnv, "A::t"), nullptr);
   std::remove(file.c_str());
  }
