/*
 * Checks the commands that constructs share by running them on a small test construct, the thing,
 * which the fixture registers in the environment before each test. Definitions and commands go
 * through Run as text and the whole returned text is compared; C functions called directly print
 * to WDISPLAY, and capture->Take hands over what they wrote. Defining a module makes it current,
 * so the things defined after it belong to it, and many results hang on which module is current at
 * that moment. Several tests therefore check that a walk leaves it unchanged.
 */
#include "fixture.h"
#include "thingkind.h"

#include <string>

namespace
  {
   // Lends the thing's busy field to the watch functions as its watch flag, so a thing defined as
   // busy counts as watched.
   unsigned GetBusy(void *, void *theThing) { return ((struct thing *) theThing)->busy; }
   void SetBusy(void *, unsigned value, void *theThing) { ((struct thing *) theThing)->busy = (int) value; }

   // Walk callback; userBuffer must point to an int, which grows by one per call, so the caller
   // has to set a start value first.
   void CountThing(void *, struct constructHeader *, void *userBuffer) { (*(int *) userBuffer)++; }

   class ConstructCommandTest : public EnvironmentTest
     {
      protected:
         void SetUp() override
           {
            EnvironmentTest::SetUp();
            RegisterThingKind(theEnv);
           }
     };
  }

TEST_F(ConstructCommandTest, ListCommandsListOneModuleOrAll)
  {
   Run("(defthing a)");
   Run("(defthing b)");
   Run("(defmodule OTHER)");
   Run("(defthing c)");
   Run("(set-current-module MAIN)");

   EXPECT_EQ(Run("(list-defthings)"), "a\nb\nFor a total of 2 defthings.\n");
   EXPECT_EQ(Run("(list-defthings OTHER)"), "c\nFor a total of 1 defthing.\n");
   EXPECT_EQ(Run("(list-defthings *)"),
             "MAIN:\n   a\n   b\nOTHER:\n   c\nFor a total of 3 defthings.\n");
   EXPECT_EQ(Run("(get-defthing-list)"), "(a b)\n");
   EXPECT_EQ(Run("(get-defthing-list *)"), "(MAIN::a MAIN::b OTHER::c)\n");
   EXPECT_EQ(Run("(list-defthings NOWHERE)"),
             "[ARGACCES5] Function list-defthings expected argument #1 to be of type defmodule name\n");
   EXPECT_EQ(EnvGetCurrentModule(theEnv), EnvFindDefmodule(theEnv, "MAIN"));
  }

TEST_F(ConstructCommandTest, GetListWithANonSymbolIsAnEmptyMultifield)
  {
   Run("(defthing a)");
   DATA_OBJECT result;

   EnvFunctionCall(theEnv, "get-defthing-list", "3", &result);

   EXPECT_EQ(capture->Take(),
             "[ARGACCES5] Function get-defthing-list expected argument #1 to be of type defmodule name\n");
   EXPECT_EQ(GetType(result), MULTIFIELD);
   EXPECT_EQ(GetDOLength(result), 0);
  }

TEST_F(ConstructCommandTest, HaltedListingStopsWithoutTally)
  {
   Run("(defthing a)");
   // The flag is set before the call, so the listing must stop before it prints even a name or the
   // tally; it stays set until cleared below.
   SetHaltExecution(theEnv, TRUE);
   ListConstruct(theEnv, ThingConstruct(), WDISPLAY, EnvGetCurrentModule(theEnv));
   SetHaltExecution(theEnv, FALSE);
   EXPECT_EQ(capture->Take(), "");
  }

TEST_F(ConstructCommandTest, UndefineReportsUnknownAndBusyConstructs)
  {
   Run("(defthing a)");
   Run("(defthing b busy)");
   Run("(defthing c)");

   EXPECT_EQ(Run("(undefthing zz)"), "[PRNTUTIL1] Unable to find defthing zz.\n");
   EXPECT_EQ(Run("(undefthing b)"), "[PRNTUTIL4] Unable to delete defthing b.\n");
   // b stands between a and c, so one failed deletion must not end the walk: a and c go, b is
   // reported once and stays.
   EXPECT_EQ(Run("(undefthing *)"), "[PRNTUTIL4] Unable to delete defthing b.\n");
   EXPECT_EQ(Run("(list-defthings)"), "b\nFor a total of 1 defthing.\n");

   // The C function answers FALSE for a busy thing and for an unknown one and prints nothing,
   // unlike the command; the empty capture at the end proves this.
   EXPECT_FALSE(DeleteNamedConstruct(theEnv, "b", ThingConstruct()));
   EXPECT_FALSE(DeleteNamedConstruct(theEnv, "zz", ThingConstruct()));
   FindThing(theEnv, "b")->busy = FALSE;
   EXPECT_TRUE(DeleteNamedConstruct(theEnv, "b", ThingConstruct()));
   EXPECT_EQ(FindThing(theEnv, "b"), nullptr);
   EXPECT_EQ(capture->Take(), "");
  }

TEST_F(ConstructCommandTest, ModuleCommandAnswersTheModuleOfTheName)
  {
   Run("(defmodule OTHER (export ?ALL))");
   Run("(defthing t)");
   Run("(defmodule USER (import OTHER ?ALL))");

   EXPECT_EQ(Run("(defthing-module t)"), "OTHER\n");
   // A module qualifier settles the answer by itself: OTHER holds no thing named nothing, yet
   // OTHER is returned. A qualifier naming no module fails.
   EXPECT_EQ(Run("(defthing-module OTHER::nothing)"), "OTHER\n");
   EXPECT_EQ(Run("(defthing-module NOWHERE::t)"), "[PRNTUTIL1] Unable to find defthing NOWHERE::t.\nFALSE\n");
   EXPECT_EQ(Run("(defthing-module zz)"), "[PRNTUTIL1] Unable to find defthing zz.\nFALSE\n");
   EXPECT_EQ(GetConstructModule(theEnv, "zz", ThingConstruct()), nullptr);
  }

TEST_F(ConstructCommandTest, FindOperationSearchesOnlyTheCurrentOrTheNamedModule)
  {
   Run("(defmodule OTHER (export ?ALL))");
   Run("(defthing t)");
   Run("(defmodule USER (import OTHER ?ALL))");

   // USER imports t, but the find operation does not follow imports, so t is found only under its
   // qualified name.
   EXPECT_EQ(Run("(ppdefthing t)"), "[PRNTUTIL1] Unable to find defthing t.\n");
   EXPECT_EQ(Run("(ppdefthing OTHER::t)"), "(defthing OTHER::t)\n");
   EXPECT_EQ(FindNamedConstruct(theEnv, "OTHER::", ThingConstruct()), nullptr);
   EXPECT_EQ(EnvGetCurrentModule(theEnv), EnvFindDefmodule(theEnv, "USER"));
   /* Imported names are visible to lookups. */
   EXPECT_NE(LookupConstruct(theEnv, ThingConstruct(), "t", FALSE), nullptr);
  }

TEST_F(ConstructCommandTest, ConstructsWithoutPrettyPrintFormAreNeitherPrintedNorSaved)
  {
   Run("(defthing a)");
   Run("(defthing b)");
   SetConstructPPForm(theEnv, &FindThing(theEnv, "b")->header, nullptr);

   // The result tells whether the thing was found, not whether text was written: b has lost its
   // form and prints nothing, yet the call answers TRUE.
   EXPECT_TRUE(PPConstruct(theEnv, "b", WDISPLAY, ThingConstruct()));
   EXPECT_FALSE(PPConstruct(theEnv, "zz", WDISPLAY, ThingConstruct()));
   SaveConstruct(theEnv, EnvGetCurrentModule(theEnv), WDISPLAY, ThingConstruct());

   EXPECT_EQ(capture->Take(), "(defthing MAIN::a)\n\n");
  }

TEST_F(ConstructCommandTest, WalksVisitEveryModuleAndStopWhenHalted)
  {
   Run("(defthing a)");
   Run("(defmodule OTHER)");
   Run("(defthing b)");
   Run("(defthing c)");
   int count = 0;

   // The return value is not the number of callback calls: it is 2 here while count reaches 3 for
   // a, b and c.
   EXPECT_EQ(DoForAllConstructs(theEnv, CountThing, ThingModuleIndex(), FALSE, &count), 2);
   EXPECT_EQ(count, 3);

   count = 0;
   DoForAllConstructsInModule(theEnv, EnvFindDefmodule(theEnv, "MAIN"), CountThing, ThingModuleIndex(),
                              FALSE, &count);
   EXPECT_EQ(count, 1);
   EXPECT_EQ(EnvGetCurrentModule(theEnv), EnvFindDefmodule(theEnv, "OTHER"));

   count = 0;
   SetHaltExecution(theEnv, TRUE);
   // With the halt flag set the walk answers -1 before a callback runs, and it must still leave
   // OTHER current.
   EXPECT_EQ(DoForAllConstructs(theEnv, CountThing, ThingModuleIndex(), TRUE, &count), -1);
   SetHaltExecution(theEnv, FALSE);
   EXPECT_EQ(count, 0);
   EXPECT_EQ(EnvGetCurrentModule(theEnv), EnvFindDefmodule(theEnv, "OTHER"));
  }

TEST_F(ConstructCommandTest, WatchSupportListsAndSetsPerConstructFlags)
  {
   Run("(defthing a)");
   Run("(defthing b busy)");

   // A null argument means the things of all modules, listed under module headings; with a name in
   // the chain only that thing is shown, without a heading.
   EXPECT_TRUE(ConstructPrintWatchAccess(theEnv, ThingConstruct(), WDISPLAY, nullptr, GetBusy, SetBusy));
   EXPECT_EQ(capture->Take(), "MAIN:\n   a = off\n   b = on\n");

   struct expr *argument = GenConstant(theEnv, SYMBOL, EnvAddSymbol(theEnv, "a"));
   EXPECT_TRUE(ConstructSetWatchAccess(theEnv, ThingConstruct(), TRUE, argument, GetBusy, SetBusy));
   EXPECT_TRUE(FindThing(theEnv, "a")->busy);
   EXPECT_TRUE(ConstructPrintWatchAccess(theEnv, ThingConstruct(), WDISPLAY, argument, GetBusy, SetBusy));
   EXPECT_EQ(capture->Take(), "a = on\n");
   ReturnExpression(theEnv, argument);

   argument = GenConstant(theEnv, SYMBOL, EnvAddSymbol(theEnv, "zz"));
   EXPECT_FALSE(ConstructPrintWatchAccess(theEnv, ThingConstruct(), WDISPLAY, argument, GetBusy, SetBusy));
   EXPECT_EQ(capture->Take(),
             "[ARGACCES5] Function list-watch-items expected argument #2 to be of type defthing\n");
   ReturnExpression(theEnv, argument);

   EXPECT_TRUE(ConstructSetWatchAccess(theEnv, ThingConstruct(), FALSE, nullptr, GetBusy, SetBusy));
   EXPECT_FALSE(FindThing(theEnv, "a")->busy);
   EXPECT_FALSE(FindThing(theEnv, "b")->busy);
  }

/* Finding a thing by name and unlinking one go through the index of each
   module's list, which must follow every change of the list: removals at
   its head, in its middle and at its end, a redefinition (the thing moves
   to the end), things added after the index was made, clear. The names
   are held meanwhile, so that each lookup asks the index and not only the
   atom's count. */
TEST_F(ConstructCommandTest, NameLookupsFollowEveryChangeOfTheList)
  {
   const char *names[] = { "a", "b", "c", "d", "e", "f", "g" };
   for (const char *name : names) IncrementSymbolCount(EnvAddSymbol(theEnv, name));
   // Gives the name stored in the thing that was found rather than the name asked for, so a hit on
   // the wrong thing shows up as a wrong letter.
   auto found = [&](const char *name)
     {
      auto *theThing = (struct constructHeader *) FindNamedConstruct(theEnv, name, ThingConstruct());
      return (theThing == nullptr) ? std::string("-") : std::string(GetConstructNameString(theThing));
     };
   auto foundAll = [&]()
     {
      std::string all;
      for (const char *name : names) all += found(name);
      return all;
     };

   for (const char *name : { "a", "b", "c", "d", "e" }) Run((std::string("(defthing ") + name + ")").c_str());
   EXPECT_EQ(foundAll(), "abcde--");

   // Takes c from the middle, e from the end and a from the head, which leaves b d; redefining b
   // gives d b, and f is then added after it.
   Run("(undefthing c)");
   Run("(undefthing e)");
   Run("(undefthing a)");
   Run("(defthing b)");
   Run("(defthing f)");
   EXPECT_EQ(Run("(list-defthings)"), "d\nb\nf\nFor a total of 3 defthings.\n");
   EXPECT_EQ(foundAll(), "-b-d-f-");

   Run("(undefthing f)");
   Run("(defthing g)");
   Run("(undefthing d)");
   EXPECT_EQ(Run("(list-defthings)"), "b\ng\nFor a total of 2 defthings.\n");
   EXPECT_EQ(foundAll(), "-b----g");

   /* Each module's list has its own index. */
   Run("(defmodule OTHER)");
   // OTHER is current now, so plain names are sought there and only d, in fourth place, is found;
   // things in MAIN need a qualifier.
   Run("(defthing d)");
   EXPECT_EQ(foundAll(), "---d---");
   EXPECT_EQ(found("MAIN::b"), "b");
   EXPECT_EQ(found("MAIN::d"), "-");

   Run("(clear)");
   EXPECT_EQ(foundAll(), "-------");
   Run("(defthing c)");
   EXPECT_EQ(foundAll(), "--c----");

   for (const char *name : names) DecrementSymbolCount(theEnv, FindSymbolHN(theEnv, name));
  }
