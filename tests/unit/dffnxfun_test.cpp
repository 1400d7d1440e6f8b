/*
 * Exercises deffunctions through the host interface and through commands run in the fixture's
 * environment. Each test builds its constructs with Run, then looks at the result three ways: in
 * the printed text, in the DEFFUNCTION structure and in the length of the deffunction list. The
 * reference count in busy links the tests, since it decides what can be deleted and what survives.
 * Captured output accumulates in the fixture, so a test takes it at the point where it expects
 * either a message or silence.
 */
#include "fixture.h"
#include "scratch_dir.h"

#include <string>

namespace
  {
   class DeffunctionTest : public EnvironmentTest
     {
      protected:
         DEFFUNCTION *Find(const char *name)
           { return (DEFFUNCTION *) EnvFindDeffunction(theEnv, name); }

         long ListLength()
           {
            // The list comes back as a multifield, so its length is the number of deffunctions the
            // call lists.
            DATA_OBJECT names;
            EnvGetDeffunctionList(theEnv, &names, nullptr);
            return GetpDOLength(&names);
           }

         // A failed host call can leave these flags set, so they are reset before the environment
         // is used further.
         void ClearFlags()
           {
            SetEvaluationError(theEnv, FALSE);
            SetHaltExecution(theEnv, FALSE);
           }
     };
  }

/* f is redefined after h, which calls it, so h's body comes first in the
   file and loads only because every header precedes it. */
TEST_F(DeffunctionTest, SaveWritesHeadersBeforeOtherConstructsAndBodies)
  {
   ScratchDirectory scratch;
   ASSERT_TRUE(scratch.Valid());
   Run("(deffunction f (?x) ?x)");
   Run("(deffunction h (?a ?b $?c) (f ?a))");
   Run("(deffunction g ($?r) ?r)");
   Run("(deffunction f (?x) (g ?x))");
   Run("(defglobal ?*v* = (h 1 2))");
   // While memory is conserved no source text is kept for a new construct. The function unsaved
   // therefore appears neither among the headers nor among the bodies below, and the reload gives
   // 3 functions, not 4.
   EnvSetConserveMemory(theEnv, TRUE);
   Run("(deffunction unsaved () 0)");
   EnvSetConserveMemory(theEnv, FALSE);
   std::string global = Run("(ppdefglobal v)");
   ASSERT_FALSE(global.empty());

   ASSERT_TRUE(EnvSave(theEnv, scratch.Path("saved.clp").c_str()));
   // A header keeps just the parameter count: h has two fixed parameters and a rest, giving ?p0
   // ?p1 $?wildargs.
   EXPECT_EQ(scratch.Read("saved.clp"),
             "(deffunction MAIN::h (?p0 ?p1 $?wildargs))\n\n"
             "(deffunction MAIN::g ($?wildargs))\n\n"
             "(deffunction MAIN::f (?p0))\n\n"
             + global + "\n"
             "(deffunction MAIN::h\n   (?a ?b $?c)\n   (f ?a))\n\n"
             "(deffunction MAIN::g\n   ($?r)\n   ?r)\n\n"
             "(deffunction MAIN::f\n   (?x)\n   (g ?x))\n\n");

   // Taken before the clear, so that the reloaded h can be compared with it.
   std::string form = Run("(ppdeffunction h)");
   EnvClear(theEnv);
   EXPECT_EQ(ListLength(), 0);
   EXPECT_EQ(EnvLoad(theEnv, scratch.Path("saved.clp").c_str()), 1);
   EXPECT_EQ(capture->Take(), "");
   EXPECT_EQ(ListLength(), 3);
   EXPECT_EQ(Run("(ppdeffunction h)"), form);
   // h passes 7 to f and f passes it to g, whose rest parameter gathers it into the multifield
   // (7).
   EXPECT_EQ(Run("(h 7 8)"), "(7)\n");
  }

/* A deffunction's calls of itself are no references: it stays deletable. */
TEST_F(DeffunctionTest, BusyCountsOnlyReferencesFromOtherConstructs)
  {
   Run("(deffunction rec (?n) (if (> ?n 0) then (rec (- ?n 1)) else (rec 0)))");
   DEFFUNCTION *rec = Find("rec");
   ASSERT_NE(rec, nullptr);
   EXPECT_EQ(rec->busy, 0u);
   EXPECT_TRUE(EnvIsDeffunctionDeletable(theEnv, rec));

   Run("(deffunction user () (rec 1) (rec 2))");
   // Both calls in the one body count, so a single caller makes busy 2.
   EXPECT_EQ(rec->busy, 2u);
   EXPECT_FALSE(EnvIsDeffunctionDeletable(theEnv, rec));

   Run("(deffunction rec (?n) (rec ?n))");
   // Redefinition keeps the same structure, so rec stays valid and the two references from user
   // survive.
   EXPECT_EQ(Find("rec"), rec);
   EXPECT_EQ(rec->busy, 2u);

   EXPECT_TRUE(EnvUndeffunction(theEnv, Find("user")));
   EXPECT_EQ(rec->busy, 0u);
   EXPECT_TRUE(EnvUndeffunction(theEnv, rec));
   EXPECT_EQ(ListLength(), 0);
  }

TEST_F(DeffunctionTest, HostCallsReachDeffunctionsAndHaveTheirCountsChecked)
  {
   Run("(deffunction twice (?x) (* ?x 2))");
   DATA_OBJECT result;

   // The return value is an error flag: FALSE means that the call succeeded.
   EXPECT_FALSE(EnvFunctionCall(theEnv, "twice", "21", &result));
   EXPECT_STREQ(DataObjectToString(theEnv, &result), "42");

   EXPECT_TRUE(EnvFunctionCall(theEnv, "twice", "1 2", &result));
   EXPECT_STREQ(DataObjectToString(theEnv, &result), "FALSE");
   EXPECT_EQ(capture->Take(), "[ARGACCES4] Function twice expected exactly 1 argument(s)\n");
   ClearFlags();

   EXPECT_EQ(DeffunctionData(theEnv)->ExecutingDeffunction, nullptr);
   EXPECT_EQ(Find("twice")->executing, 0u);
  }

/* Clear frees deffunctions in any order, whoever refers to whom; the
   fixture checks that the environment then frees everything else. */
TEST_F(DeffunctionTest, ClearReleasesDeffunctionsThatReferToEachOther)
  {
   // The empty first definition lets my-odd be parsed before my-even gets its real body.
   Run("(deffunction my-even (?n))");
   Run("(deffunction my-odd (?n) (if (= ?n 0) then FALSE else (my-even (- ?n 1))))");
   Run("(deffunction my-even (?n) (if (= ?n 0) then TRUE else (my-odd (- ?n 1))))");
   Run("(defglobal ?*e* = (my-even 4))");
   Run("(watch deffunctions)");
   Run("(deffunction traced () (my-odd 3))");
   // The defglobal's expression still refers to my-even, so that one stays listed while my-odd and
   // traced go.
   EXPECT_EQ(Run("(undeffunction *)"),
             "[DFFNXFUN1] WARNING: Deffunction my-even only partially deleted due to usage by other constructs.\n");
   EXPECT_EQ(ListLength(), 1);

   EnvClear(theEnv);
   EXPECT_EQ(ListLength(), 0);
   EXPECT_EQ(capture->Take(), "");

   /* The watch outlives the clear. */
   Run("(deffunction after-clear ($?x) ?x)");
   EXPECT_EQ(Run("(after-clear 1 2)"),
             "DFN >> after-clear ED:1 (1 2)\nDFN << after-clear ED:1 (1 2)\n(1 2)\n");
  }
