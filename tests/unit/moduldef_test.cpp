/*
 * Drives module handling both through command text given to Run and through direct calls on the
 * environment, then checks the resulting structures and the exact text printed. ModuleTest works
 * with the constructs already present, while ModuleImportTest also registers the defthing kind, so
 * that exports and imports have something to act on. The order of the Run calls carries meaning: a
 * defmodule makes its module current, and an unqualified defthing after it lands in that module.
 * Expected error text includes the echo of the rejected construct, which shows how far the parser
 * had read.
 */
#include "fixture.h"
#include "thingkind.h"

#include <climits>
#include <initializer_list>
#include <string>
#include <vector>

namespace
  {
   // Kept at file level because the hook is a plain function pointer with no test object to reach;
   // a test that counts must zero it first.
   int changesSeen = 0;
   void CountChange(void *) { changesSeen++; }

   // Each entry is the module current when the hook runs, not one passed in, so a right name shows
   // that the new module was made current before the hooks were called.
   std::vector<std::string> definedModules;
   void NoteDefinedModule(void *theEnv)
     { definedModules.push_back(EnvGetDefmoduleName(theEnv, EnvGetCurrentModule(theEnv))); }

   // The cast relies on the construct header being the first member of struct thing.
   const char *ThingName(void *, void *theThing)
     { return GetConstructNameString((struct constructHeader *) theThing); }
   // The index is read on each call because registration assigns it, so the kind must be
   // registered before this is used. A null thing starts at the first one of the current module.
   void *NextThing(void *theEnv, void *theThing)
     { return GetNextConstructItem(theEnv, (struct constructHeader *) theThing, ThingModuleIndex()); }
   // Serves as a listing filter: a nonzero busy field lets the thing be listed.
   int OnlyBusy(void *, void *theThing) { return ((struct thing *) theThing)->busy; }

   // The buffer is the caller's string. The blank after each name keeps the names apart and makes
   // a repeated visit visible.
   void NoteModule(struct defmodule *theModule, void *userBuffer)
     { ((std::string *) userBuffer)->append(ValueToString(theModule->name)).append(" "); }

   class ModuleTest : public EnvironmentTest
     {
      protected:
         // Gives a marker text for an absent module or form, since building a std::string from a
         // null pointer is undefined.
         std::string PPForm(const char *moduleName)
           {
            struct defmodule *theModule = EnvFindDefmodule(theEnv, moduleName);
            if ((theModule == nullptr) || (theModule->ppForm == nullptr)) return "<none>";
            return theModule->ppForm;
           }
     };

   class ModuleImportTest : public ModuleTest
     {
      protected:
         // The base setup goes first, so that the kind is registered in an environment that is
         // ready for it.
         void SetUp() override
           {
            ModuleTest::SetUp();
            RegisterThingKind(theEnv);
           }
     };
  }

TEST(ModuleNames, SeparatorIsTheSecondColonOfTheFirstPair)
  {
   // The position is the zero-based index of the second colon: in "a:b::c" the pair stands at 3
   // and 4, giving 4. Zero can therefore mean that there is no separator, as a second colon cannot
   // stand at index 0.
   struct { const char *text; size_t position; } cases[] =
     {
      { "A::b", 2 }, { "::b", 1 }, { "abc", 0 }, { "a:b::c", 4 }, { "A::", 2 },
      { "a:b", 0 }, { "A::b::c", 2 }, { "", 0 },
     };
   for (const auto &c : cases)
     { EXPECT_EQ(FindModuleSeparator(c.text), c.position) << c.text; }
  }

TEST_F(ModuleTest, ModuleAndConstructPartsOfQualifiedNames)
  {
   // The module name is the first position - 1 characters. Position 2 takes one character, "A",
   // though the real separator of this text gives 3 and "AB"; position 1 leaves no characters and
   // gives null.
   EXPECT_STREQ(ValueToString(ExtractModuleName(theEnv, 2, "AB::c")), "A");
   EXPECT_STREQ(ValueToString(ExtractModuleName(theEnv, 3, "AB::c")), "AB");
   EXPECT_EQ(ExtractModuleName(theEnv, 1, "::c"), nullptr);
   // The construct name starts right after the position, at index 4 here, and runs to the end, so
   // a later "::" stays part of it. Position 0 means an unqualified name, returned whole.
   EXPECT_STREQ(ValueToString(ExtractConstructName(theEnv, 3, "AB::c")), "c");
   EXPECT_STREQ(ValueToString(ExtractConstructName(theEnv, 3, "AB::c::d")), "c::d");
   EXPECT_STREQ(ValueToString(ExtractConstructName(theEnv, 0, "plain")), "plain");
   EXPECT_EQ(ExtractConstructName(theEnv, 3, "AB::"), nullptr);
  }

TEST_F(ModuleTest, QualifiedNameMakesItsModuleCurrent)
  {
   Run("(defmodule A)");
   // Defining A made it current, so MAIN is selected again to make a later switch to A observable.
   Run("(set-current-module MAIN)");
   struct defmodule *mainModule = EnvGetCurrentModule(theEnv);

   EXPECT_STREQ(ExtractModuleAndConstructName(theEnv, "plain"), "plain");
   // Both failures, an unknown module and a missing construct name, come before the successful
   // call, so the check of the current module after them shows that neither switched it.
   EXPECT_EQ(ExtractModuleAndConstructName(theEnv, "NOWHERE::x"), nullptr);
   EXPECT_EQ(ExtractModuleAndConstructName(theEnv, "A::"), nullptr);
   EXPECT_EQ(EnvGetCurrentModule(theEnv), mainModule);
   EXPECT_STREQ(ExtractModuleAndConstructName(theEnv, "A::x"), "x");
   EXPECT_EQ(EnvGetCurrentModule(theEnv), EnvFindDefmodule(theEnv, "A"));
  }

TEST_F(ModuleTest, ChangesInsideASaveRestoreBracketAreNotNotified)
  {
   changesSeen = 0;
   ASSERT_TRUE(AddAfterModuleChangeFunction(theEnv, "test-count", CountChange, 0));
   Run("(defmodule A)");
   struct defmodule *moduleA = EnvFindDefmodule(theEnv, "A");
   struct defmodule *mainModule = EnvFindDefmodule(theEnv, "MAIN");
   int countBefore = DefmoduleData(theEnv)->ModuleChangeCount;
   // Zeroed again because defining A has itself changed the current module; the count from the
   // environment is also read after that.
   changesSeen = 0;

   // The brackets nest like a stack. A is saved, MAIN set and saved, A set; the first restore
   // brings back MAIN and the second A.
   SaveCurrentModule(theEnv);
   EXPECT_EQ(EnvSetCurrentModule(theEnv, mainModule), moduleA);
   SaveCurrentModule(theEnv);
   EnvSetCurrentModule(theEnv, moduleA);
   RestoreCurrentModule(theEnv);
   EXPECT_EQ(EnvGetCurrentModule(theEnv), mainModule);
   RestoreCurrentModule(theEnv);

   EXPECT_EQ(EnvGetCurrentModule(theEnv), moduleA);
   EXPECT_EQ(DefmoduleData(theEnv)->ModuleChangeCount, countBefore);
   EXPECT_EQ(changesSeen, 0);

   // The same kind of switch outside a bracket raises the change count by one and calls the hook
   // once, so the zeros above are due to the brackets.
   EnvSetCurrentModule(theEnv, mainModule);
   EXPECT_EQ(DefmoduleData(theEnv)->ModuleChangeCount, countBefore + 1);
   EXPECT_EQ(changesSeen, 1);
  }

TEST_F(ModuleTest, DefinedModuleBecomesCurrentAndRunsTheHooks)
  {
   definedModules.clear();
   ASSERT_TRUE(AddAfterModuleDefinedFunction(theEnv, "test-defined", NoteDefinedModule, 0));

   Run("(defmodule A)");
   Run("(defmodule B)");
   // A second definition of B is refused: the hook list gains no entry and the number of modules
   // stays at three, counting MAIN.
   Run("(defmodule B)");

   EXPECT_EQ(definedModules, (std::vector<std::string> { "A", "B" }));
   EXPECT_EQ(GetNumberOfDefmodules(theEnv), 3);
   // The ids follow the order of definition from zero: MAIN 0, A 1, B 2.
   EXPECT_EQ(EnvFindDefmodule(theEnv, "B")->bsaveID, 2);
   EXPECT_EQ(DefmoduleData(theEnv)->LastModule, EnvFindDefmodule(theEnv, "B"));
   EXPECT_EQ(EnvFindDefmodule(theEnv, "C"), nullptr);
  }

TEST_F(ModuleTest, LateModuleItemGivesEveryModuleAList)
  {
   // A exists before the kind is registered, so registration has to add a list to modules already
   // present and not just to later ones.
   Run("(defmodule A)");
   int itemsBefore = GetNumberOfModuleItems(theEnv);

   RegisterThingKind(theEnv);

   // Item indexes start at zero, so the new item takes the former count as its index.
   EXPECT_EQ(ThingModuleIndex(), itemsBefore);
   EXPECT_EQ(GetNumberOfModuleItems(theEnv), itemsBefore + 1);
   EXPECT_EQ(FindModuleItem(theEnv, "defthing")->moduleIndex, itemsBefore);
   for (const char *name : { "MAIN", "A" })
     {
      struct defmodule *theModule = EnvFindDefmodule(theEnv, name);
      struct defmoduleItemHeader *theItem = GetModuleItem(theEnv, theModule, ThingModuleIndex());
      ASSERT_NE(theItem, nullptr) << name;
      EXPECT_EQ(theItem->theModule, theModule);
      EXPECT_EQ(theItem->firstItem, nullptr);
     }
   // A is still current, and a null module in the next call means the current one, so the thing is
   // looked for where it was just defined.
   Run("(defthing t)");
   EXPECT_NE(GetModuleItem(theEnv, nullptr, ThingModuleIndex())->firstItem, nullptr);
  }

TEST_F(ModuleTest, PrettyPrintFormsOfDefmodules)
  {
   // Given on one line, so the line breaks and indentation expected below come from the pretty
   // printer. The comment string stays on the line of the name.
   Run("(defmodule A \"exports\" (export ?ALL))");
   Run("(defmodule B (import A ?ALL) (export ?NONE))");

   EXPECT_EQ(PPForm("A"), "(defmodule A \"exports\"\n   (export ?ALL))\n");
   EXPECT_EQ(PPForm("B"), "(defmodule B\n   (import A ?ALL)\n   (export ?NONE))\n");
   EXPECT_EQ(Run("(ppdefmodule A)"), "(defmodule A \"exports\"\n   (export ?ALL))\n");
   EXPECT_EQ(Run("(ppdefmodule NOWHERE)"), "[PRNTUTIL1] Unable to find defmodule NOWHERE.\n");
   EXPECT_FALSE(PPDefmodule(theEnv, "NOWHERE", WDISPLAY));
   // Exporting ?NONE is stored as an empty list, even though the printed form keeps the clause.
   EXPECT_EQ(EnvFindDefmodule(theEnv, "B")->exportList, nullptr);
  }

TEST_F(ModuleTest, CheckingSyntaxOfAnExistingModuleChangesNothing)
  {
   Run("(defmodule A (export ?ALL))");
   // The pointer is kept to compare identity: an equal but rebuilt list would also count as a
   // change.
   struct portItem *exports = EnvFindDefmodule(theEnv, "A")->exportList;
   // In this mode a defmodule is parsed but not stored, so naming the existing A raises no
   // redefinition error and Z is not created. The flag belongs to the environment and is switched
   // back by hand.
   ConstructData(theEnv)->CheckSyntaxMode = TRUE;

   EXPECT_EQ(Run("(defmodule A (export ?NONE))"), "");
   EXPECT_EQ(Run("(defmodule Z)"), "");

   ConstructData(theEnv)->CheckSyntaxMode = FALSE;
   EXPECT_EQ(EnvFindDefmodule(theEnv, "A")->exportList, exports);
   EXPECT_EQ(EnvFindDefmodule(theEnv, "Z"), nullptr);
  }

TEST_F(ModuleTest, FailedRedefinitionOfMainKeepsItsLists)
  {
   // The export clause parses well before the import fails, so it must be thrown away and not left
   // on MAIN. The echo ends at NOWHERE, where the lookup failed.
   EXPECT_EQ(Run("(defmodule MAIN (export ?ALL) (import NOWHERE ?ALL))"),
             "[PRNTUTIL1] Unable to find defmodule NOWHERE.\n"
             "\nERROR:\n(defmodule MAIN\n   (export ?ALL)\n   (import NOWHERE\n");
   struct defmodule *mainModule = EnvFindDefmodule(theEnv, "MAIN");
   EXPECT_EQ(mainModule->exportList, nullptr);
   EXPECT_EQ(mainModule->ppForm, nullptr);
   // A failed attempt does not use up the one redefinition that MAIN is allowed. The next,
   // successful one does, and the third is refused with the exports of the second still in place.
   EXPECT_TRUE(DefmoduleData(theEnv)->MainRedefinable);

   EXPECT_EQ(Run("(defmodule MAIN (export ?ALL))"), "");
   EXPECT_FALSE(DefmoduleData(theEnv)->MainRedefinable);
   EXPECT_EQ(Run("(defmodule MAIN)"),
             "\n[CSTRCPSR4] Cannot redefine defmodule MAIN while it is in use.\n\nERROR:\n(defmodule MAIN\n");
   EXPECT_NE(mainModule->exportList, nullptr);
  }

TEST_F(ModuleTest, ListItemsDriverAndModuleWalks)
  {
   RegisterThingKind(theEnv);
   Run("(defthing a busy)");
   Run("(defthing b)");
   Run("(defmodule OTHER)");
   Run("(defthing c busy)");

   // A null module lists every module under its own heading. The filter hides b, yet the total is
   // 3, as it counts the things walked and not the lines printed.
   ListItemsDriver(theEnv, WDISPLAY, nullptr, "thing", "things", NextThing, ThingName, nullptr, OnlyBusy);
   EXPECT_EQ(capture->Take(), "MAIN:\n   a\nOTHER:\n   c\nFor a total of 3 things.\n");
   // With one module given there are no headings or indentation, and null singular and plural
   // names leave out the total.
   ListItemsDriver(theEnv, WDISPLAY, EnvFindDefmodule(theEnv, "MAIN"), nullptr, nullptr, NextThing,
                   ThingName, nullptr, nullptr);
   EXPECT_EQ(capture->Take(), "a\nb\n");
   // Listing switches the current module as it walks, so it has to put back OTHER, the one current
   // before the calls.
   EXPECT_EQ(EnvGetCurrentModule(theEnv), EnvFindDefmodule(theEnv, "OTHER"));

   std::string visited;
   EXPECT_EQ(DoForAllModules(theEnv, NoteModule, FALSE, &visited), 2);
   EXPECT_EQ(visited, "MAIN OTHER ");
   // With the interruptible flag set, a pending halt gives -1 before the callback runs even once,
   // which the unchanged string shows. The halt is cleared again afterwards.
   SetHaltExecution(theEnv, TRUE);
   EXPECT_EQ(DoForAllModules(theEnv, NoteModule, TRUE, &visited), -1);
   SetHaltExecution(theEnv, FALSE);
   EXPECT_EQ(visited, "MAIN OTHER ");
  }

TEST_F(ModuleImportTest, ImportedNamesAreVisibleAndCannotBeDefinedAgain)
  {
   Run("(defmodule A (export defthing ?ALL))");
   Run("(defmodule B (import A defthing ?ALL))");
   Run("(set-current-module A)");
   Run("(defthing t)");
   Run("(set-current-module B)");

   // B is current and has no t of its own, so the search must go through its import; the owner
   // checked below is A.
   struct thing *found = FindThing(theEnv, "t");
   ASSERT_NE(found, nullptr);
   EXPECT_EQ(found->header.whichModule->theModule, EnvFindDefmodule(theEnv, "A"));

   EXPECT_EQ(Run("(defthing t)"),
             "\n[CSTRCPSR3] Cannot define defthing t because of an import/export conflict.\n"
             "\nERROR:\n(defthing B::t\n");
   EXPECT_EQ(FindThing(theEnv, "t"), found);
  }

TEST_F(ModuleImportTest, ImportingFromTwoSuppliersOfANameIsAConflict)
  {
   // The export names t before any such thing exists; defining it on the next line makes it
   // visible to importers.
   Run("(defmodule A (export defthing t))");
   Run("(defthing t)");
   Run("(defmodule B (export ?ALL))");
   Run("(defthing t)");

   EXPECT_EQ(Run("(defmodule C (import A ?ALL) (import B defthing ?ALL))"),
             "\n[CSTRCPSR3] Cannot define defmodule C because of an import/export conflict"
             " caused by the defthing t.\n"
             "\nERROR:\n(defmodule C\n   (import A ?ALL)\n   (import B defthing ?ALL))\n");
   // The conflict shows only once both imports are known, so the module built so far has to be
   // removed again.
   EXPECT_EQ(EnvFindDefmodule(theEnv, "C"), nullptr);
  }

/* The name reported is the first conflicting one in module order, even when
   a module that the new one does not import holds it first. */
TEST_F(ModuleImportTest, ConflictReportedIsTheFirstInModuleOrder)
  {
   Run("(defmodule X)");
   Run("(defthing t)");
   // Each supplier defines s before t, so a search in the order of the suppliers' own things would
   // report s. X comes earlier in the module list and holds t, which makes t the answer.
   for (const char *supplier : { "A", "B" })
     {
      Run((std::string("(defmodule ") + supplier + " (export ?ALL))").c_str());
      Run("(defthing s)");
      Run("(defthing t)");
     }

   EXPECT_EQ(Run("(defmodule C (import A ?ALL) (import B ?ALL))"),
             "\n[CSTRCPSR3] Cannot define defmodule C because of an import/export conflict"
             " caused by the defthing t.\n"
             "\nERROR:\n(defmodule C\n   (import A ?ALL)\n   (import B ?ALL))\n");
   // One supplier alone gives no conflict, so the refusal of C came from the pair.
   EXPECT_EQ(Run("(defmodule D (import A ?ALL))"), "");
  }

/* MAIN, redefined with imports after a thing of its own was defined, sees
   that name twice without its definition failing; a module importing MAIN
   alone then fails, though a module importing one other module cannot. */
TEST_F(ModuleImportTest, ANameMainSeesTwiceConflictsInAModuleImportingMain)
  {
   Run("(defthing t)");
   Run("(defmodule A (export ?ALL))");
   Run("(defthing t)");
   EXPECT_EQ(Run("(defmodule MAIN (import A ?ALL) (export ?ALL))"), "");

   // MAIN passes on its own t and the one from A, so B meets two different things named t through
   // a single import.
   EXPECT_EQ(Run("(defmodule B (import MAIN ?ALL))"),
             "\n[CSTRCPSR3] Cannot define defmodule B because of an import/export conflict"
             " caused by the defthing t.\n"
             "\nERROR:\n(defmodule B\n   (import MAIN ?ALL))\n");
   EXPECT_EQ(EnvFindDefmodule(theEnv, "B"), nullptr);
  }

/* Modules that export nothing may each define a thing of one name; one that
   sees the name from elsewhere may not, and neither may any while MAIN sees
   the name twice. */
TEST_F(ModuleImportTest, NamesDefinedInModulesThatExportNothing)
  {
   Run("(defmodule A (export ?ALL))");
   Run("(defthing t)");
   Run("(defmodule D)");
   EXPECT_EQ(Run("(defthing u)"), "");
   Run("(defmodule E)");
   EXPECT_EQ(Run("(defthing u)"), "");
   Run("(defmodule F (import A ?ALL))");
   EXPECT_EQ(Run("(defthing t)"),
             "\n[CSTRCPSR3] Cannot define defthing t because of an import/export conflict.\n"
             "\nERROR:\n(defthing F::t\n");

   // Clearing drops the modules and lets MAIN be redefined, which the second half depends on.
   Run("(clear)");
   Run("(defthing t)");
   Run("(defmodule A (export ?ALL))");
   Run("(defthing t)");
   EXPECT_EQ(Run("(defmodule MAIN (import A ?ALL))"), "");
   // G imports nothing, yet its t is refused because MAIN already sees both its own t and that of
   // A.
   Run("(defmodule G)");
   EXPECT_EQ(Run("(defthing t)"),
             "\n[CSTRCPSR3] Cannot define defthing t because of an import/export conflict.\n"
             "\nERROR:\n(defthing G::t\n");
  }

/* Along a chain of modules, each importing the one before, the last sees
   the first one's things, and neither a name it sees nor one defined in a
   module between can be defined again at its end. */
TEST_F(ModuleImportTest, AChainOfImportsSeesAndGuardsEveryNameBefore)
  {
   Run("(defmodule A (export ?ALL))");
   Run("(defthing t)");
   Run("(defmodule B (import A ?ALL) (export ?ALL))");
   Run("(defthing u)");
   EXPECT_EQ(Run("(defmodule C (import B ?ALL) (export ?ALL))"), "");

   // C is current and t belongs to A, so the search passes through B to reach it.
   struct thing *found = FindThing(theEnv, "t");
   ASSERT_NE(found, nullptr);
   EXPECT_EQ(found->header.whichModule->theModule, EnvFindDefmodule(theEnv, "A"));
   for (const char *name : { "t", "u" })
     {
      EXPECT_EQ(Run((std::string("(defthing ") + name + ")").c_str()),
                std::string("\n[CSTRCPSR3] Cannot define defthing ") + name +
                " because of an import/export conflict.\n\nERROR:\n(defthing C::" + name + "\n");
     }
   // A name not used along the chain is still accepted, so the refusals above concern the names
   // and not C itself.
   EXPECT_EQ(Run("(defthing v)"), "");
  }

/* Modules are found by name after the list changed: modules added, the list
   emptied by clear, and a search through imports once the search numbers
   are used up (every module's mark starts again). */
TEST_F(ModuleImportTest, ModulesAndImportedNamesAreFoundAfterTheListChanged)
  {
   Run("(defmodule A (export ?ALL))");
   Run("(defthing t)");
   EXPECT_NE(EnvFindDefmodule(theEnv, "A"), nullptr);
   Run("(defmodule B (import A ?ALL))");
   EXPECT_NE(EnvFindDefmodule(theEnv, "B"), nullptr);

   // Puts the counter at its largest value, so the next search cannot simply add one. It starts
   // again at 1, and the search after it must still find t with the fresh marks.
   DefmoduleData(theEnv)->VisitNumber = INT_MAX;
   struct thing *found = FindThing(theEnv, "t");
   ASSERT_NE(found, nullptr);
   EXPECT_EQ(found->header.whichModule->theModule, EnvFindDefmodule(theEnv, "A"));
   EXPECT_EQ(DefmoduleData(theEnv)->VisitNumber, 1);
   EXPECT_EQ(FindThing(theEnv, "t"), found);

   Run("(clear)");
   // A lookup by name must not return a module remembered from before the clear.
   EXPECT_EQ(EnvFindDefmodule(theEnv, "A"), nullptr);
   EXPECT_NE(EnvFindDefmodule(theEnv, "MAIN"), nullptr);
   // B existed before the clear as well, so this shows that a reused name leads to the new module.
   Run("(defmodule B)");
   EXPECT_NE(EnvFindDefmodule(theEnv, "B"), nullptr);
  }

/* Every listed name is held against the exporter, not only the last. */
TEST_F(ModuleImportTest, EveryNameOfAMultiNameImportMustBeExported)
  {
   Run("(defmodule A (export defthing a))");
   Run("(defthing a)");
   Run("(defthing b)");

   // The same message is expected for both orders of the list. Both echoes reach the closing
   // parenthesis of the import, so the whole list is read before the refusal.
   const char *notExported = "\n[MODULPSR1] Module A does not export the defthing b.\n";
   EXPECT_EQ(Run("(defmodule C (import A defthing a b))"),
             std::string(notExported) + "\nERROR:\n(defmodule C\n   (import A defthing a b)\n");
   EXPECT_EQ(Run("(defmodule D (import A defthing b a))"),
             std::string(notExported) + "\nERROR:\n(defmodule D\n   (import A defthing b a)\n");
   EXPECT_EQ(EnvFindDefmodule(theEnv, "C"), nullptr);
   EXPECT_EQ(EnvFindDefmodule(theEnv, "D"), nullptr);

   EXPECT_EQ(Run("(defmodule E (import A defthing a))"), "");
   EXPECT_EQ(Run("(defmodule F (import A defthing ?ALL))"), "");
  }

TEST_F(ModuleImportTest, ImportedNamesMustExistAndKindsMustBeExported)
  {
   Run("(defmodule A (export defthing ?ALL))");
   Run("(defmodule N (export defthing ?NONE))");

   // Exporting every defthing does not cover a name that has no thing: z is refused because A
   // holds none.
   EXPECT_EQ(Run("(defmodule C (import A defthing z))"),
             "\n[MODULPSR1] Module A does not export the defthing z.\n"
             "\nERROR:\n(defmodule C\n   (import A defthing z)\n");
   // N exports nothing, so the import is refused at the module name and the echo stops before the
   // kind.
   EXPECT_EQ(Run("(defmodule D (import N defthing ?ALL))"),
             "\n[MODULPSR1] Module N does not export any constructs.\n"
             "\nERROR:\n(defmodule D\n   (import N\n");
   EXPECT_EQ(Run("(defmodule E (import A defthing))"),
             "\n[PRNTUTIL2] Syntax Error:  Check appropriate syntax for defmodule import specification.\n"
             "\nERROR:\n(defmodule E\n   (import A defthing )\n");
  }
