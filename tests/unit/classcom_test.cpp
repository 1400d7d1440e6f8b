/*
 * Exercises class services at two levels: plain functions on hand-built class records, and lookup,
 * printing, deletion, tracing and saving on classes defined by running constructs in an
 * environment. The hand-built records fill just enough fields for superclass tests, busy counts,
 * handler walks and generated references. The lookup tests share three modules: MAIN exports A but
 * not H, B imports A, and C imports nothing, so results depend on which module is current. The
 * last test recomputes scope maps by searching imports and compares them with the stored ones.
 */
#include <cstdio>
#include <string>

#include "fixture.h"
#include "scratch_dir.h"

namespace
  {
   /* Hand-made classes: C is a direct subclass of B, B of A; C has two
      handlers. Only the fields the services read are filled. */
   class ClassServicesTest : public EnvironmentTest
     {
      protected:
         void SetUp() override
           {
            // The base set-up comes first because the handler names below are added as symbols to
            // theEnv.
            EnvironmentTest::SetUp();
            classA = DEFCLASS();
            classB = DEFCLASS();
            classC = DEFCLASS();
            // Each list begins with the class itself and runs to the most general class, the order
            // the superclass tests rely on.
            Precedence(0, classA, { &classA });
            Precedence(1, classB, { &classB, &classA });
            Precedence(2, classC, { &classC, &classB, &classA });

            handlers[0] = HANDLER();
            handlers[1] = HANDLER();
            handlers[0].name = (struct symbolHashNode *) EnvAddSymbol(theEnv, "print");
            handlers[1].name = (struct symbolHashNode *) EnvAddSymbol(theEnv, "init");
            classC.handlers = handlers;
            classC.handlerCount = 2;
           }

         // Copies the pointers into row "which" and lets the class point at that row, so two
         // classes must not share a row. A row has room for three classes; a longer list would
         // write past it.
         void Precedence(int which, DEFCLASS &cls, std::initializer_list<DEFCLASS *> classes)
           {
            size_t i = 0;
            for (DEFCLASS *c : classes) lists[which][i++] = c;
            cls.allSuperclasses.classCount = (unsigned short) classes.size();
            cls.allSuperclasses.classArray = lists[which];
           }

         DEFCLASS classA, classB, classC;
         // Backing storage for the precedence arrays; the classes hold bare pointers into it, so
         // it has to live as long as they do.
         DEFCLASS *lists[3][3];
         HANDLER handlers[2];
     };

   TEST_F(ClassServicesTest, SuperclassTestsSkipTheClassItself)
     {
      EXPECT_TRUE(HasSuperclass(&classC, &classA));
      EXPECT_TRUE(HasSuperclass(&classC, &classB));
      // The class stands first in its own list, yet it must not count as its own superclass.
      EXPECT_FALSE(HasSuperclass(&classC, &classC));
      EXPECT_FALSE(HasSuperclass(&classA, &classC));
      EXPECT_TRUE(EnvSubclassP(theEnv, &classB, &classA));
      EXPECT_FALSE(EnvSubclassP(theEnv, &classA, &classB));
      EXPECT_FALSE(EnvSubclassP(theEnv, &classA, &classA));
     }

   TEST_F(ClassServicesTest, BusyCountHoldsStillWhileAClearRuns)
     {
      IncrementDefclassBusyCount(theEnv, &classA);
      IncrementDefclassBusyCount(theEnv, &classA);
      DecrementDefclassBusyCount(theEnv, &classA);
      EXPECT_EQ(classA.busy, 1u);

      // With the flag set the decrement is ignored, so the count stays at 1. The flag is put back
      // before anything else runs in this environment.
      ConstructData(theEnv)->ClearInProgress = TRUE;
      DecrementDefclassBusyCount(theEnv, &classA);
      ConstructData(theEnv)->ClearInProgress = FALSE;
      EXPECT_EQ(classA.busy, 1u);
     }

   TEST_F(ClassServicesTest, HandlersAreWalkedByPosition)
     {
      // Handler indices count from 1: 0 starts the walk, and a result of 0 ends it. With two
      // handlers the walk gives 1, 2, 0; classA has none, so its walk ends at once.
      EXPECT_EQ(EnvGetNextDefmessageHandler(theEnv, &classC, 0), 1u);
      EXPECT_EQ(EnvGetNextDefmessageHandler(theEnv, &classC, 1), 2u);
      EXPECT_EQ(EnvGetNextDefmessageHandler(theEnv, &classC, 2), 0u);
      EXPECT_EQ(EnvGetNextDefmessageHandler(theEnv, &classA, 0), 0u);
      // Index 2 is the second element of the array, handlers[1].
      EXPECT_EQ(GetDefmessageHandlerPointer(&classC, 2), &handlers[1]);
      EXPECT_STREQ(EnvGetDefmessageHandlerName(theEnv, &classC, 1), "print");
     }

   TEST_F(ClassServicesTest, ClassReferencesInGeneratedCode)
     {
      ScratchDirectory scratch;
      ASSERT_TRUE(scratch.Valid());
      FILE *theFile = std::fopen(scratch.Path("ref.c").c_str(), "w");
      ASSERT_NE(theFile, nullptr);
      // With at most 5 classes to an array, id 7 falls in the second array (7 / 5 + 1 = 2) at
      // position 7 % 5 = 2; the 3 is the image number passed in. A null class is written as NULL.
      classB.header.bsaveID = 7;
      PrintClassReference(theEnv, theFile, nullptr, 1, 5);
      std::fputs(" ", theFile);
      PrintClassReference(theEnv, theFile, &classB, 3, 5);
      // Closing flushes the buffered text, which must reach the file before it is read back.
      std::fclose(theFile);
      EXPECT_EQ(scratch.Read("ref.c"), "NULL &D_3_2[2]");
     }
  }

namespace
  {
   class ClassLookupTest : public EnvironmentTest
     {
      protected:
         void SetUp() override
           {
            EnvironmentTest::SetUp();
            Run("(defmodule MAIN (export defclass A))");
            Run("(defclass A (is-a USER))");
            Run("(defclass H (is-a USER))");
            Run("(defmodule B (import MAIN defclass A))");
            Run("(defmodule C)");
            // Each defmodule makes its module current, so C is current at this point; the tests
            // are to start in MAIN.
            Enter("MAIN");
           }

         struct defmodule *Module(const char *name) { return EnvFindDefmodule(theEnv, name); }
         void Enter(const char *name) { EnvSetCurrentModule(theEnv, Module(name)); }
         // Searches MAIN whatever module is current, and gives null once the class has been
         // deleted.
         DEFCLASS *MainClass(const char *name)
           { return LookupDefclassAnywhere(theEnv, Module("MAIN"), name); }
     };
  }

TEST_F(ClassLookupTest, ModuleNamesAndImportsDecideWhatIsFound)
  {
   DEFCLASS *a = MainClass("A");
   ASSERT_NE(a, nullptr);
   Enter("B");
   // A plain name is looked up among the current module's own classes, so the imported A is not
   // found; the lookup in scope further down does follow imports.
   EXPECT_EQ(EnvFindDefclass(theEnv, "A"), nullptr);
   EXPECT_EQ(EnvFindDefclass(theEnv, "MAIN::A"), a);
   EXPECT_EQ(EnvFindDefclass(theEnv, "NOSUCH::A"), nullptr);
   EXPECT_EQ(LookupDefclassInScope(theEnv, "A"), a);
   EXPECT_EQ(LookupDefclassInScope(theEnv, "H"), nullptr);
   EXPECT_EQ(LookupDefclassByMdlOrScope(theEnv, "MAIN::H"), MainClass("H"));
   // The qualifier must name the module that holds the class. Importing A does not make it B::A.
   EXPECT_EQ(LookupDefclassByMdlOrScope(theEnv, "B::A"), nullptr);
   EXPECT_EQ(LookupDefclassAnywhere(theEnv, nullptr, "H"), MainClass("H"));
   EXPECT_EQ(LookupDefclassByMdlOrScope(theEnv, "MAIN::USER"), EnvFindDefclass(theEnv, "USER"));

   /* System classes are found and visible everywhere. */
   for (const char *module : { "MAIN", "B", "C" })
     {
      // C is the telling case: it imports nothing and still has to find the system classes.
      Enter(module);
      DEFCLASS *user = (DEFCLASS *) EnvFindDefclass(theEnv, "USER");
      ASSERT_NE(user, nullptr) << module;
      EXPECT_TRUE(DefclassInScope(theEnv, user, nullptr)) << module;
      EXPECT_EQ(LookupDefclassInScope(theEnv, "INITIAL-OBJECT"),
                EnvFindDefclass(theEnv, "INITIAL-OBJECT")) << module;
     }
   EXPECT_FALSE(DefclassInScope(theEnv, a, Module("C")));
   EXPECT_TRUE(DefclassInScope(theEnv, a, Module("B")));
   EXPECT_FALSE(DefclassInScope(theEnv, MainClass("H"), Module("B")));

   /* A class defined in B sees A by its imported name. */
   Enter("B");
   EXPECT_EQ(Run("(defclass D (is-a A))"), "");
   DEFCLASS *d = (DEFCLASS *) EnvFindDefclass(theEnv, "B::D");
   ASSERT_NE(d, nullptr);
   // Comparing pointers shows that D links to MAIN's own A.
   EXPECT_EQ(d->directSuperclasses.classArray[0], a);
   // H exists but MAIN does not export it, so from B it is treated as an undefined superclass.
   EXPECT_EQ(Run("(defclass E (is-a H))"),
             "[INHERPSR3] A class must be defined after all its superclasses.\n"
             "\nERROR:\n(defclass B::E\n   (is-a H\n");
  }

TEST_F(ClassLookupTest, ClassNamesArePrintedWithTheirModuleElsewhere)
  {
   Enter("B");
   Run("(defclass D (is-a A))");
   DEFCLASS *d = (DEFCLASS *) EnvFindDefclass(theEnv, "D");
   // D belongs to the current module and is printed bare, A gets its module's prefix, and the
   // system classes USER and OBJECT go without one.
   PrintPackedClassLinks(theEnv, STDOUT, "precedence:", &d->allSuperclasses);
   EXPECT_EQ(capture->Take(), "precedence: D MAIN::A USER OBJECT\n");
   Enter("MAIN");
   PrintClassName(theEnv, STDOUT, d, TRUE);
   EXPECT_EQ(capture->Take(), "B::D\n");
  }

/* Deleting every class of MAIN takes along the subclass in B, which would
   otherwise name a freed class; while that subclass is in use, neither
   goes. */
TEST_F(ClassLookupTest, DeletingAllClassesTakesSubclassesOfOtherModules)
  {
   Enter("B");
   Run("(defclass D (is-a A))");
   DEFCLASS *d = (DEFCLASS *) EnvFindDefclass(theEnv, "D");
   Enter("MAIN");

   IncrementDefclassBusyCount(theEnv, d);
   // The command carries on after a failure: A stays because its subclass D is in use, while H is
   // deleted.
   EXPECT_EQ(Run("(undefclass *)"), "[PRNTUTIL4] Unable to delete defclass A.\n");
   EXPECT_NE(MainClass("A"), nullptr);
   EXPECT_EQ(MainClass("H"), nullptr);
   // d is still valid because the failed deletion left D in place; after the next undefclass it
   // must not be used.
   DecrementDefclassBusyCount(theEnv, d);

   EXPECT_EQ(Run("(undefclass *)"), "");
   EXPECT_EQ(MainClass("A"), nullptr);
   EXPECT_EQ(EnvFindDefclass(theEnv, "B::D"), nullptr);
   EXPECT_NE(EnvFindDefclass(theEnv, "OBJECT"), nullptr);
   EXPECT_EQ(Run("(undefclass OBJECT)"), "[PRNTUTIL4] Unable to delete defclass OBJECT.\n");
  }

TEST_F(ClassLookupTest, WatchFlagsOfClasses)
  {
   DEFCLASS *a = MainClass("A");
   DEFCLASS *user = (DEFCLASS *) EnvFindDefclass(theEnv, "USER");
   Run("(watch instances A)");
   EXPECT_TRUE(a->traceInstances);
   EXPECT_FALSE(MainClass("H")->traceInstances);

   Run("(watch instances)");
   EXPECT_TRUE(MainClass("H")->traceInstances);
   // USER is abstract, so watching instances passes it over, whereas watching slots reaches it.
   EXPECT_FALSE(user->traceInstances);
   Run("(watch slots)");
   EXPECT_TRUE(user->traceSlots);

   /* New classes, the system classes of a clear among them, start traced;
      an abstract user class does not. */
   Run("(defclass N (is-a USER))");
   Run("(defclass M (is-a USER) (role abstract))");
   EXPECT_TRUE(MainClass("N")->traceInstances && MainClass("N")->traceSlots);
   EXPECT_FALSE(MainClass("M")->traceInstances || MainClass("M")->traceSlots);
   EnvClear(theEnv);
   // INTEGER is abstract too, but as a system class recreated by the clear it does start traced.
   EXPECT_TRUE(((DEFCLASS *) EnvFindDefclass(theEnv, "INTEGER"))->traceInstances);
   EXPECT_TRUE(((DEFCLASS *) EnvFindDefclass(theEnv, "INITIAL-OBJECT"))->traceSlots);

   /* A redefined class keeps the trace it had. */
   Run("(unwatch instances)");
   // The clear removed A, so this defines it afresh with instance watching off. Only A is then
   // watched, so the trace found after the next definition must come from the class it replaced.
   Run("(defclass A (is-a USER))");
   Run("(watch instances A)");
   Run("(defclass A (is-a USER))");
   EXPECT_TRUE(MainClass("A")->traceInstances);
  }

TEST_F(ClassLookupTest, DefaultsModeCommandsAnswerTheOldMode)
  {
   EXPECT_EQ(Run("(get-class-defaults-mode)"), "convenience\n");
   DATA_OBJECT result;
   // The answer is the mode before the call: the first call gives convenience, the second
   // conservation. A bad argument changes nothing and answers the mode in force.
   EnvFunctionCall(theEnv, "set-class-defaults-mode", "conservation", &result);
   EXPECT_STREQ(DOToString(result), "convenience");
   EnvFunctionCall(theEnv, "set-class-defaults-mode", "conservation", &result);
   EXPECT_STREQ(DOToString(result), "conservation");
   EnvFunctionCall(theEnv, "set-class-defaults-mode", "foo", &result);
   EXPECT_STREQ(DOToString(result), "conservation");
   EXPECT_EQ(capture->Take(), "[ARGACCES5] Function set-class-defaults-mode expected argument #1 "
                              "to be of type symbol with value conservation or convenience\n");
   EXPECT_EQ(EnvGetClassDefaultsMode(theEnv), CONSERVATION_MODE);
   EXPECT_STREQ(GetClassDefaultsModeName(7), "unknown");
  }

TEST_F(ClassLookupTest, SaveWritesEachClassInItsModule)
  {
   ScratchDirectory scratch;
   ASSERT_TRUE(scratch.Valid());
   Enter("B");
   Run("(defclass D (is-a A) (slot x (default 1)))");
   // A class defined while memory is conserved keeps no source text, so the save has nothing to
   // write for it.
   EnvSetConserveMemory(theEnv, TRUE);
   Run("(defclass Unsaved (is-a USER))");
   EnvSetConserveMemory(theEnv, FALSE);

   ASSERT_TRUE(EnvSave(theEnv, scratch.Path("classes.clp").c_str()));
   std::string saved = scratch.Read("classes.clp");
   EXPECT_NE(saved.find("(defclass MAIN::A\n   (is-a USER))\n\n(defclass MAIN::H\n   (is-a USER))\n\n"),
             std::string::npos) << saved;
   EXPECT_NE(saved.find("(defclass B::D\n   (is-a A)\n   (slot x\n      (default 1)))\n\n"),
             std::string::npos) << saved;
   EXPECT_EQ(saved.find("Unsaved"), std::string::npos);

   // The clear removes the modules and classes, so finding B::D afterwards proves that the file
   // alone can rebuild them.
   EnvClear(theEnv);
   EXPECT_EQ(EnvLoad(theEnv, scratch.Path("classes.clp").c_str()), 1);
   EXPECT_NE(EnvFindDefclass(theEnv, "B::D"), nullptr);
  }

/* After every module defined, each class's scope map is the map of as many
   bytes as the modules need whose bits are the modules that find the class
   through their imports (system classes: all of them): MAIN redefined to
   import from X, modules that import from X or MAIN or nothing, across the
   modules whose bit takes a byte more, some with classes of their own. */
TEST_F(EnvironmentTest, ScopeMapsFollowEveryModuleDefined)
  {
   auto expectMapsAsSearched = [this](const std::string &when)
     {
      long modules = GetNumberOfDefmodules(theEnv);
      // The size steps up when the module count reaches a multiple of 8: 7 modules give 7 / 8 + 1
      // = 1 byte, 8 modules give 2.
      unsigned mapSize = (unsigned) (modules / 8) + 1;
      std::string bits(mapSize, '\0');
      // The search below starts from the current module, so each module is made current in turn
      // and the caller's module is restored at the end.
      SaveCurrentModule(theEnv);
      // Walking the hash table reaches classes of every module, not just those of the current one.
      for (unsigned b = 0; b < CLASS_TABLE_HASH_SIZE; b++)
        {
         for (DEFCLASS *cls = DefclassData(theEnv)->ClassHashTable[b]; cls != nullptr; cls = cls->nxtHash)
           {
            bits.assign(mapSize, '\0');
            for (struct defmodule *m = EnvGetNextDefmodule(theEnv, nullptr); m != nullptr;
                 m = EnvGetNextDefmodule(theEnv, m))
              {
               EnvSetCurrentModule(theEnv, m);
               int count;
               if (cls->system ||
                   (FindImportedConstruct(theEnv, "defclass", cls->header.whichModule->theModule,
                                          GetConstructNameString(&cls->header), &count, TRUE,
                                          nullptr) != nullptr))
                 { SetBitMap(bits.data(), (unsigned) m->bsaveID); }
              }
            // Equal bitmaps share one table entry, so equal pointers mean the same size and the
            // same bits.
            EXPECT_EQ(cls->scopeMap, AddBitMap(theEnv, bits.data(), mapSize))
              << GetConstructNameString(&cls->header) << " " << when;
           }
        }
      RestoreCurrentModule(theEnv);
     };

   Run("(defclass P (is-a USER))");
   Run("(defmodule X (export ?ALL))");
   Run("(defclass Q (is-a USER))");
   Run("(defclass S (is-a USER))");
   expectMapsAsSearched("before MAIN is redefined");
   // MAIN now sees Q but not S, so the two classes of X must end up with different maps.
   EXPECT_EQ(Run("(defmodule MAIN (import X defclass Q) (export ?ALL))"), "");
   expectMapsAsSearched("after MAIN is redefined");

   // MAIN and X already exist, so M6 is the eighth module and M14 the sixteenth, where the map
   // grows to 2 and then 3 bytes. The remainder i % 4 picks the import: M1 takes all of X, M2 all
   // of MAIN, M3 only S, M4 nothing.
   for (int i = 1; i <= 20; i++)
     {
      std::string name = "M" + std::to_string(i);
      const char *imports[] = { "", " (import X ?ALL)", " (import MAIN ?ALL)", " (import X defclass S)" };
      EXPECT_EQ(Run(("(defmodule " + name + imports[i % 4] + " (export ?ALL))").c_str()), "");
      // The new module is current, so R5, R10, R15 and R20 each belong to the module just defined.
      if (i % 5 == 0) Run(("(defclass R" + std::to_string(i) + " (is-a USER))").c_str());
      expectMapsAsSearched("after " + name);
     }
  }
