#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "image_layout.h"
#include "image_test.h"
#include "symblbin.h"

namespace
  {
   /* A program with every construct kind of the production engine and the
      procedural language, across two modules. */
   const char *const Program =
      "(defmodule MAIN (export ?ALL))\n"
      "(deftemplate point (slot x (type INTEGER) (default 0)) (slot y (allowed-values a b c))\n"
      "   (multislot tags))\n"
      "(deffacts start (point (x 1) (y a) (tags t1 t2)) (point (x 2) (y b)) (count 0)\n"
      "   (seen \"str\" 2.5))\n"
      "(defglobal ?*total* = 0 ?*names* = (create$ one two))\n"
      "(deffunction double (?n) (* 2 ?n))\n"
      "(deffunction sum ($?v) (bind ?s 0) (progn$ (?e ?v) (bind ?s (+ ?s ?e))) ?s)\n"
      "(defgeneric twice)\n"
      "(defmethod twice ((?x (numberp ?x))) (* 2 ?x))\n"
      "(defmethod twice ($?rest) (length$ ?rest))\n"
      "(defrule count-points (declare (salience 10)) (point (x ?x&:(> ?x 0)) (tags $?t))\n"
      "   ?c <- (count ?n&:(< ?n 2)) =>\n"
      "   (retract ?c) (assert (count (+ ?n 1))) (bind ?*total* (+ ?*total* (double ?x)))\n"
      "   (printout t \"point \" ?x \" tags \" ?t crlf))\n"
      "(defrule none-c (not (point (y c))) (test (> 3 1)) => (printout t \"no c point\" crlf))\n"
      "(defrule either (or (seen ?s ?) (point (y ?s&b))) => (printout t \"either \" ?s crlf))\n"
      "(defrule support (logical (count 2)) => (assert (done)))\n"
      "(defmodule OTHER (import MAIN ?ALL))\n"
      "(defrule OTHER::report (count ?n&:(= ?n 2)) =>\n"
      "   (printout t \"total \" ?*total* \" sum \" (sum 1 2 3) \" \" ?*names* \" \" (twice 3)\n"
      "      \" \" (twice a b) crlf))\n";

   const char *const Run1 = "(progn (reset) (focus MAIN OTHER) (agenda) (run) (facts) (agenda))";

   class BloadTest : public ImageTest
     {
      protected:
         /* What clear leaves: MAIN alone, the initial-fact template and
            deffacts, and an image no longer in effect. */
         void ExpectClearedEnvironment()
           {
            EXPECT_FALSE(Bloaded(theEnv));
            EXPECT_EQ(Run("(get-defmodule-list)"), "(MAIN)\n");
            EXPECT_EQ(Run("(get-deftemplate-list)"), "(initial-fact)\n");
            EXPECT_EQ(Run("(get-deffacts-list)"), "(initial-fact)\n");
            EXPECT_EQ(Run("(get-defrule-list)"), "()\n");
            EXPECT_EQ(Run("(progn (reset) (facts))"), "f-0     (initial-fact)\nFor a total of 1 fact.\n");
           }

         /* The damaged image is refused (after what why says) as damaged
            and leaves what clear leaves; the original loads and the
            command gives result. */
         void ExpectRefusedWhereTheOriginalRuns(const std::string &damaged, const std::string &original,
                                                const char *why, const char *command, const char *result)
           {
            EXPECT_FALSE(Bload(damaged));
            EXPECT_EQ(capture->Take(),
                      why + ("[BLOAD4] File " + scratch.Path("load.bin") + " is a damaged binary construct file.\n"));
            ExpectClearedEnvironment();
            EnvClear(theEnv);
            ASSERT_TRUE(Bload(original));
            EXPECT_EQ(Run(command), result);
            EnvClear(theEnv);
           }

         /* The same for the image of program as damage alters it (FALSE:
            it found nothing to alter). */
         void ExpectDamagedImageRefused(const char *program, bool (*damage)(std::string &, const ImageLayout &),
                                        const char *command, const char *result)
           {
            const std::string original = ImageOf(program);
            ImageLayout layout(original);
            ASSERT_TRUE(layout.valid);
            std::string damaged = original;
            ASSERT_TRUE(damage(damaged, layout));
            ExpectRefusedWhereTheOriginalRuns(damaged, original, "", command, result);
           }

         /* Each case of a table (what, program, damage, run, result), traced
            by what it damages. */
         template <typename Cases>
         void ExpectEachDamagedImageRefused(const Cases &cases)
           {
            for (const auto &c : cases)
              {
               SCOPED_TRACE(c.what);
               ExpectDamagedImageRefused(c.program, c.damage, c.run, c.result);
              }
           }
     };

   /* A function of a host program, which another program lacks. */
   int HostOnlyFunction(void *)
     { return 1; }

   /* An image item that refuses every image it is asked to help write. */
   void RefusingFind(void *theEnv)
     { RefuseBsave(theEnv); }

   /* An image item that writes a section of 6 bytes. */
   void ExtraStorage(void *, FILE *fp)
     {
      BsaveInteger32(fp, 2);
      BsaveUnsigned16(fp, 7);
     }
  }

TEST_F(BloadTest, ImageBeginsWithItsSixteenByteHeader)
  {
   std::string image = ImageOf("");
   ASSERT_GE(image.size(), 16u);
   EXPECT_EQ(image.substr(0, 16), std::string("\1\2\3\4VORTE\0V6.20\0", 16));
  }

TEST_F(BloadTest, RoundTripGivesTheSameAgendaFactsAndOutputAsTheSource)
  {
   LoadProgram(theEnv, Program);
   ASSERT_TRUE(EnvBsave(theEnv, scratch.Path("image.bin").c_str()));
   capture->Take();
   std::string fromSource = Run(Run1);
   EXPECT_NE(fromSource.find("total 4 sum 6 (one two) 6 2"), std::string::npos) << fromSource;

   Run("(clear)");
   ASSERT_EQ(EnvBload(theEnv, scratch.Path("image.bin").c_str()), TRUE);
   EXPECT_TRUE(Bloaded(theEnv));
   EXPECT_EQ(Run(Run1), fromSource);

   /* A second run of the same image, then its removal. */
   EXPECT_EQ(Run(Run1), fromSource);
   Run("(clear)");
   ExpectClearedEnvironment();
  }

TEST_F(BloadTest, ImageStateRulesOutDefiningDeletingAndSaving)
  {
   std::string image = ImageOf(Program);
   ASSERT_TRUE(Bload(image));
   EXPECT_EQ(Run("(deftemplate late (slot a))"),
             "\n[BLOAD1] Cannot load deftemplate construct with binary load in effect.\n\nERROR:\n(deftemplate \n");
   EXPECT_EQ(Run("(undeffunction double)"), "[PRNTUTIL4] Unable to delete deffunction double.\n");
   EXPECT_EQ(Run("(get-deffunction-list)"), "(double sum)\n");
   EXPECT_EQ(Run("(list-defmethods twice)"), "twice #1  (<qry>)\ntwice #2  $?\nFor a total of 2 methods.\n");
   EXPECT_EQ(Run("(bsave again.bin)"),
             "[BSAVE1] Cannot perform a binary save while a binary load is in effect.\nFALSE\n");

   /* A load over a loaded image replaces it. */
   ASSERT_TRUE(Bload(image));
   EXPECT_EQ(Run("(get-defrule-list *)"),
             "(MAIN::count-points MAIN::none-c MAIN::either MAIN::support OTHER::report)\n");
   Run("(clear)");
   EXPECT_EQ(Run("(deftemplate late (slot a))"), "");
  }

/* Loading gives the image's defglobals their initial values; what those
   values would define or delete is refused as it is once the image is in,
   and the environment still gives all its memory back. */
TEST_F(BloadTest, DefglobalValuesCannotDefineOrDeleteConstructsWhileTheImageLoads)
  {
   const char *program =
      "(defclass A (is-a USER))\n"
      "(definstances some (a of A))\n"
      "(deffunction side ()\n"
      "   (undefclass A)\n"
      "   (build \"(deffunction late () 1)\")\n"
      "   (assert-string (str-cat \"(t\" (length$ (get-deftemplate-list)) \")\")))\n"
      "(defglobal ?*v* = (side))\n";
   std::string image = ImageOf(program);
   capture->Take();
   ASSERT_TRUE(Bload(image));
   EXPECT_EQ(capture->Take(),
             "[PRNTUTIL4] Unable to delete defclass A.\n"
             "\n[BLOAD1] Cannot load deffunctions construct with binary load in effect.\n"
             "\nERROR:\n(deffunction \n"
             "[FACTRHS1] Template t2 does not exist for assert.\n");
   EXPECT_EQ(Run("(get-deftemplate-list)"), "(initial-fact t1)\n");
   EXPECT_EQ(Run("(get-deffunction-list)"), "(side)\n");
   EXPECT_EQ(Run("(class-existp A)"), "TRUE\n");
   Run("(clear)");
   ExpectClearedEnvironment();
  }

TEST_F(BloadTest, FilesThatAreNoImagesOfThisVersionAreRefused)
  {
   scratch.Write("text.vtx", "(defrule r => (printout t hi crlf))\n");
   std::string image = ImageOf("");
   std::string otherVersion = image;
   otherVersion[14] = '1';
   scratch.Write("other.bin", otherVersion);

   EXPECT_FALSE(EnvBload(theEnv, scratch.Path("text.vtx").c_str()));
   EXPECT_EQ(capture->Take(), "[BLOAD2] File " + scratch.Path("text.vtx") + " is not a binary construct file.\n");
   EXPECT_FALSE(EnvBload(theEnv, scratch.Path("other.bin").c_str()));
   EXPECT_EQ(capture->Take(),
             "[BLOAD3] File " + scratch.Path("other.bin") + " is an incompatible binary construct file.\n");
  }

/* Every environment has the module MAIN, which reset and clear focus: an
   image whose modules lack it is damaged. */
TEST_F(BloadTest, ImageWithoutTheModuleMainIsRefused)
  {
   std::string image = ImageOf("(defrule r (go) => (printout t hi crlf))\n");
   std::size_t at = image.find(std::string("MAIN", 5));
   ASSERT_NE(at, std::string::npos);
   image[at] = 'N';

   EXPECT_FALSE(Bload(image));
   EXPECT_EQ(capture->Take(), "[BLOAD4] File " + scratch.Path("load.bin") + " is a damaged binary construct file.\n");
   ExpectClearedEnvironment();
  }

/* A test of the fact networks whose type names a record of another size
   than its packed record would be read past its end: such an image is
   refused. */
TEST_F(BloadTest, FactNetworkTestWithAPackedRecordOfTheWrongSizeIsRefused)
  {
   const char *program = "(defrule r (a ?x) (b ?x) => (printout t hit crlf))\n";
   std::string image = ImageOf(program);
   ImageLayout layout(image);
   ASSERT_TRUE(layout.valid);
   std::size_t end = image.size();
   for (auto &section : layout.data) end = std::min(end, section.second);
   bool changed = false;
   for (std::size_t at = layout.expressions; (at + 16 <= end) && ! changed; at += 16)
     {
      unsigned type = (unsigned char) image[at] | ((unsigned) (unsigned char) image[at + 1] << 8);
      if ((type < FACT_PN_CMP1) || (type > FACT_PN_CONSTANT2) || (type == FACT_JN_VAR3)) continue;
      ImageLayout::SetShort(image, at, FACT_JN_VAR3);
      changed = true;
     }
   ASSERT_TRUE(changed);

   EXPECT_FALSE(Bload(image));
   EXPECT_EQ(capture->Take(), "[BLOAD4] File " + scratch.Path("load.bin") + " is a damaged binary construct file.\n");
   ExpectClearedEnvironment();
  }

/* A slot number that fits its field but not the template the pattern
   belongs to would index past the end of the fact being matched: such an
   image is refused. */
TEST_F(BloadTest, FactNetworkSlotBeyondItsTemplateIsRefused)
  {
   const char *program =
      "(deftemplate point (slot x) (slot y))\n"
      "(defrule r (point (y a)) => (printout t hit crlf))\n"
      "(deffacts start (point (x 1) (y a)))\n";
   /* The bit map of the constant test of slot y (index 1), after its
      length byte: bit 0 says equality, the slot number follows from bit 1.
      The damage makes it slot 255. */
   const std::string constantTest("\x04\x03\x00\x00\x00", 5);
   const std::string original = ImageOf(program);
   ImageLayout layout(original);
   ASSERT_TRUE(layout.valid);

   std::string damaged = original;
   std::size_t at = original.find(constantTest, layout.bitMaps);
   ASSERT_NE(at, std::string::npos);
   ASSERT_LT(at, layout.expressions);
   ImageLayout::SetShort(damaged, at + 1, 1 | (255 << 1));

   ExpectRefusedWhereTheOriginalRuns(damaged, original, "", "(progn (reset) (run))", "hit\n");
  }

/* A parameter number beyond the procedure's parameters would read past
   the arguments of the call: an image whose deffunction or method names
   one is refused. */
TEST_F(BloadTest, ParameterReferenceBeyondTheProcedureIsRefused)
  {
   struct procedureCase
     {
      const char *program;
      const char *call;
      const char *result;
     };
   const procedureCase cases[] = {
      { "(deffunction f (?a ?b) (- ?a ?b))\n", "(f 5 2)", "3\n" },
      { "(defmethod f ((?a INTEGER) (?b INTEGER)) (- ?a ?b))\n", "(f 5 2)", "3\n" },
   };
   /* The bit map of the reference to the second parameter, after its
      length byte; the damage makes it the 65536th. */
   const std::string secondParameter("\x04\x02\x00\x00\x00", 5);
   for (const procedureCase &c : cases)
     {
      SCOPED_TRACE(c.program);
      const std::string original = ImageOf(c.program);
      ImageLayout layout(original);
      ASSERT_TRUE(layout.valid);
      std::size_t at = original.find(secondParameter, layout.bitMaps);
      ASSERT_NE(at, std::string::npos);
      ASSERT_LT(at, layout.expressions);
      std::string damaged = original;
      ImageLayout::SetShort(damaged, at + 1, 0);
      ImageLayout::SetShort(damaged, at + 3, 1);

      EXPECT_FALSE(Bload(damaged));
      EXPECT_EQ(capture->Take(), "[BLOAD4] File " + scratch.Path("load.bin") + " is a damaged binary construct file.\n");
      ExpectClearedEnvironment();
      EXPECT_EQ(Run(c.call), "\n[EXPRNPSR3] Missing function declaration for f.\n");
      EnvClear(theEnv);
      ASSERT_TRUE(Bload(original));
      EXPECT_EQ(Run(c.call), c.result);
      EnvClear(theEnv);
     }
  }

TEST_F(BloadTest, FunctionsTheProgramLacksAreListedAndNothingIsLoaded)
  {
   void *writer = CreateEnvironment();
   ASSERT_NE(writer, nullptr);
   EnvDefineFunction2(writer, "host-only-a", 'i', PTIF HostOnlyFunction, "HostOnlyFunction", "00");
   EnvDefineFunction2(writer, "host-only-b", 'i', PTIF HostOnlyFunction, "HostOnlyFunction", "00");
   LoadProgram(writer, "(deffunction calls () (+ (host-only-a) (host-only-b)))\n"
                       "(deftemplate kept (slot a))\n");
   ASSERT_TRUE(EnvBsave(writer, scratch.Path("image.bin").c_str()));
   SetCurrentEnvironment(theEnv);
   DestroyEnvironment(writer);

   Run("(deffunction before () 1)");
   EXPECT_FALSE(EnvBload(theEnv, scratch.Path("image.bin").c_str()));
   EXPECT_EQ(capture->Take(),
             "[BLOAD6] The following undefined functions are referenced by this binary image:\n"
             "   host-only-b\n   host-only-a\n");
   EXPECT_FALSE(Bloaded(theEnv));
   EXPECT_EQ(Run("(get-defmodule-list)"), "(MAIN)\n");
   EXPECT_EQ(Run("(get-deffunction-list)"), "()\n");
  }

TEST_F(BloadTest, SectionOfAnItemThisProgramLacksIsSkipped)
  {
   void *writer = CreateEnvironment();
   ASSERT_NE(writer, nullptr);
   AddBinaryItem(writer, "extra", 0, nullptr, nullptr, ExtraStorage, ExtraStorage, nullptr, nullptr, nullptr);
   LoadProgram(writer, "(deffunction kept () 1)\n");
   ASSERT_TRUE(EnvBsave(writer, scratch.Path("image.bin").c_str()));
   SetCurrentEnvironment(theEnv);
   DestroyEnvironment(writer);

   EXPECT_EQ(EnvBload(theEnv, scratch.Path("image.bin").c_str()), TRUE);
   EXPECT_EQ(capture->Take(), "\nSkipping extra constructs because of unavailibility\n");
   EXPECT_EQ(Run("(kept)"), "1\n");
  }

TEST_F(BloadTest, TheSameProgramSavedInTwoProcessesGivesTheSameBytes)
  {
   scratch.Write("program.vtx", Program);
   for (const char *name : { "first.bin", "second.bin" })
     {
      pid_t child = fork();
      ASSERT_GE(child, 0);
      if (child == 0)
        {
         void *env = CreateEnvironment();
         SetPrintWhileLoading(env, FALSE);
         int ok = (EnvLoad(env, scratch.Path("program.vtx").c_str()) == 1) &&
                  EnvBsave(env, scratch.Path(name).c_str());
         _exit(ok ? 0 : 1);
        }
      int status = 0;
      ASSERT_EQ(waitpid(child, &status, 0), child);
      ASSERT_TRUE(WIFEXITED(status) && (WEXITSTATUS(status) == 0));
     }
   std::string first = scratch.Read("first.bin");
   EXPECT_GT(first.size(), 1000u);
   EXPECT_EQ(first, scratch.Read("second.bin"));

   /* A loaded image saves nothing, but the program loaded again does. */
   LoadProgram(theEnv, Program);
   ASSERT_TRUE(EnvBsave(theEnv, scratch.Path("third.bin").c_str()));
   EXPECT_EQ(first, scratch.Read("third.bin"));
  }

TEST_F(BloadTest, FailedWritesLeaveNoAcceptableImage)
  {
   LoadProgram(theEnv, Program);
   EXPECT_FALSE(EnvBsave(theEnv, "/dev/full"));
   EXPECT_NE(capture->Take().find("[SYSDEP3] Could not write all output to file /dev/full"), std::string::npos);

   /* A refused image is written without its header. */
   AddBinaryItem(theEnv, "refuser", 0, RefusingFind, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
   EXPECT_FALSE(EnvBsave(theEnv, scratch.Path("refused.bin").c_str()));
   EXPECT_FALSE(EnvBload(theEnv, scratch.Path("refused.bin").c_str()));
   EXPECT_NE(capture->Take().find("[BLOAD2]"), std::string::npos);
  }

TEST_F(BloadTest, BitMapsTooLongForTheirLengthByteAreRefused)
  {
   std::string contents(300, 'b');
   struct bitMapHashNode *longMap = (struct bitMapHashNode *) AddBitMap(theEnv, contents.data(), 300);
   IncrementBitMapCount(longMap);
   FILE *fp = std::tmpfile();
   ASSERT_NE(fp, nullptr);

   BsaveData(theEnv)->SaveRefused = FALSE;
   InitAtomicValueNeededFlags(theEnv);
   longMap->neededBitMap = TRUE;
   ASSERT_TRUE(SetAtomicValueIndices(theEnv, FALSE));
   WriteNeededAtomicValues(theEnv, fp);
   RestoreAtomicValueBuckets(theEnv);
   std::fclose(fp);

   EXPECT_TRUE(BsaveData(theEnv)->SaveRefused);
   EXPECT_EQ(capture->Take(), "[BSAVE2] A bit map longer than 255 bytes cannot be saved in a binary image.\n");
   DecrementBitMapCount(theEnv, longMap);
  }

TEST_F(BloadTest, ConstraintsTravelOnlyWithDynamicCheckingOn)
  {
   const char *program = "(deftemplate t (slot a (type SYMBOL) (allowed-symbols x y)))\n";
   LoadProgram(theEnv, program);
   ASSERT_TRUE(EnvBsave(theEnv, scratch.Path("unchecked.bin").c_str()));
   EXPECT_EQ(capture->Take(), "[CSTRNBIN1] WARNING: Constraints are not saved with a binary image\n"
                              "  when dynamic constraint checking is disabled.\n");
   std::string unchecked = scratch.Read("unchecked.bin");
   ASSERT_TRUE(Bload(unchecked));
   EXPECT_EQ(Run("(assert (t (a 3)))"), "<Fact-0>\n");
   Run("(clear)");

   EnvSetDynamicConstraintChecking(theEnv, TRUE);
   std::string checked = ImageOf(program);
   EXPECT_GT(checked.size(), unchecked.size());
   ASSERT_TRUE(Bload(checked));
   EXPECT_NE(Run("(assert (t (a 3)))").find("[CSTRNCHK1]"), std::string::npos);
  }

/* A wildcard, a local or a parameter of a method's query named by a
   number that the procedure's frame lacks would read outside the frame (a
   wildcard from number 0 takes the argument before the first, a local 0
   the slot before the locals): an image holding one is refused. */
TEST_F(BloadTest, ReferencesOutsideTheProcedureFrameAreRefused)
  {
   struct frameCase
     {
      const char *program;
      std::uint32_t number;
      std::uint32_t damagedNumber;
      const char *why;
      const char *call;
      const char *result;
     };
   const char *const handlerWhy = "[OBJBIN3] A handler's actions refer to a parameter or local it does not have.\n";
   const frameCase cases[] = {
      /* The wildcard of f is its second parameter. */
      { "(deffunction f (?a $?r) (length$ ?r))\n", 2, 0, "", "(f 1 2 3)", "2\n" },
      /* The read of ?x holds its local 1 as 2 (packed). */
      { "(deffunction f (?a) (bind ?x (+ ?a 1)) (* ?x 2))\n", 2, 0, "", "(f 3)", "8\n" },
      /* The query alone refers to ?b. */
      { "(defmethod f ((?a INTEGER) (?b INTEGER (> ?b 0))) ?a)\n", 2, 3, "", "(f 1 2)", "1\n" },
      /* A bind of the handler's local 1 made the bind of local 2. */
      { "(defclass A (is-a USER))\n(defmessage-handler A five () (bind ?x 5) (+ 1 ?x))\n", 1, 2, handlerWhy,
        "(send (make-instance a of A) five)", "6\n" },
   };
   for (const frameCase &c : cases)
     {
      SCOPED_TRACE(c.program);
      const std::string original = ImageOf(c.program);
      ImageLayout layout(original);
      ASSERT_TRUE(layout.valid);
      std::string reference("\x04", 1);
      for (int i = 0; i < 4; i++) reference += (char) ((c.number >> (8 * i)) & 0xFFu);
      std::size_t at = original.find(reference, layout.bitMaps);
      ASSERT_NE(at, std::string::npos);
      ASSERT_LT(at, layout.expressions);
      std::string damaged = original;
      ImageLayout::SetLong(damaged, at + 1, (std::int32_t) c.damagedNumber);
      ExpectRefusedWhereTheOriginalRuns(damaged, original, c.why, c.call, c.result);
     }
  }

/* A sibling link that skips a sibling leaves every link pointing forward
   but drops an argument of the call (and in a larger image can splice one
   tree into another): an image whose expressions are not each laid out in
   preorder is refused. */
TEST_F(BloadTest, ExpressionSiblingLinksOutOfPreorderAreRefused)
  {
   const std::string original = ImageOf("(deffunction f (?a ?b ?c) (+ ?a ?b ?c))\n");
   ImageLayout layout(original);
   ASSERT_TRUE(layout.valid);
   auto nextOf = [&](std::size_t i) { return ImageLayout::Long(original, layout.expressions + 16 * i + 12); };
   std::size_t skipping = layout.expressionCount;
   for (std::size_t i = 0; i < layout.expressionCount; i++)
     {
      if ((nextOf(i) != -1) && (nextOf((std::size_t) nextOf(i)) != -1))
        {
         skipping = i;
         break;
        }
     }
   ASSERT_LT(skipping, layout.expressionCount);
   std::string damaged = original;
   ImageLayout::SetLong(damaged, layout.expressions + 16 * skipping + 12, nextOf((std::size_t) nextOf(skipping)));
   ExpectRefusedWhereTheOriginalRuns(damaged, original, "", "(f 1 2 3)", "6\n");
  }

/* A pattern node's test runs while a fact or instance walks the pattern
   network, where no join is under test: a fetch of the join network
   there, one changed type code away from the pattern network's fetch of
   the same record size, would read the binds of no join. An image whose
   pattern tests hold one is refused. */
TEST_F(BloadTest, JoinNetworkReadsInPatternTestsAreRefused)
  {
   struct patternTestCase
     {
      const char *program;
      unsigned short patternType;
      unsigned short joinType;
      const char *why;
      const char *command;
      const char *result;
     };
   const patternTestCase cases[] = {
      { "(deftemplate t (multislot b))\n(defrule r (t (b $? x $?)) => (printout t \"hit\" crlf))\n",
        FACT_SLOT_LENGTH, FACT_JN_CMP2, "", "(progn (assert (t (b y x))) (run))", "hit\n" },
      { "(defclass A (is-a USER) (role concrete) (pattern-match reactive) (slot x))\n"
        "(defrule r (object (is-a A) (x ?v&:(> ?v 1))) => (printout t \"hit \" ?v crlf))\n",
        OBJ_GET_SLOT_PNVAR1, OBJ_GET_SLOT_JNVAR1,
        "[OBJRTBIN1] A join of the object patterns reads a pattern or slot it does not have.\n",
        "(progn (make-instance a of A (x 2)) (run))", "hit 2\n" },
   };
   for (const patternTestCase &c : cases)
     {
      SCOPED_TRACE(c.program);
      const std::string original = ImageOf(c.program);
      ImageLayout layout(original);
      ASSERT_TRUE(layout.valid);
      std::size_t at = layout.ExpressionOfType(original, c.patternType);
      ASSERT_NE(at, std::string::npos);
      std::string damaged = original;
      ImageLayout::SetShort(damaged, at, c.joinType);
      ExpectRefusedWhereTheOriginalRuns(damaged, original, c.why, c.command, c.result);
     }
  }

namespace
  {
   /* A program whose image holds a deffunction's parameter reference, a
      handler's slot access and an object pattern fetch, besides a rule on
      facts whose pattern has a test. */
   const char *const ReadsOfEveryKind =
      "(deffunction f (?x) (+ ?x 1))\n"
      "(defclass A (is-a USER) (role concrete) (pattern-match reactive) (slot x))\n"
      "(defmessage-handler A next () (+ ?self:x 1))\n"
      "(defrule ro (object (is-a A) (x ?v&:(> ?v 1))) => (printout t \"object \" ?v crlf))\n"
      "(deftemplate t (slot a))\n"
      "(defrule r (t (a 1)) => (printout t \"fact\" crlf))\n";

   /* The first fact pattern node with a test takes instead the first
      expression of that type as its test. */
   bool TestAFactPatternWith(std::string &image, const ImageLayout &layout, unsigned type)
     {
      std::int32_t expression = layout.IndexOfType(image, type);
      if (expression == -1) return false;
      for (std::size_t i = 0; i < layout.FactPatternCount(image); i++)
        {
         std::size_t at = layout.FactPatternRecord(i) + 20;
         if (ImageLayout::Long(image, at) == -1) continue;
         ImageLayout::SetLong(image, at, expression);
         return true;
        }
      return false;
     }
  }

/* A pattern network tests an entity while no procedure, handler or other
   pattern network runs: a test that read a procedure's parameters, a
   handler's instance or what the other network matches would read a frame
   or entity that is not there. An image whose pattern tests hold such a
   read is refused. */
TEST_F(BloadTest, PatternTestsReadingWhatNoPatternHasAreRefused)
  {
   struct readCase
     {
      const char *what;
      unsigned type;
     };
   const readCase factCases[] = {
      { "a parameter of a deffunction", PROC_PARAM },
      { "a slot of a handler's instance", HANDLER_GET },
      { "a slot of the instance the object network matches", OBJ_GET_SLOT_PNVAR1 },
   };
   const std::string original = ImageOf(ReadsOfEveryKind);
   ImageLayout layout(original);
   ASSERT_TRUE(layout.valid);
   const char *command = "(progn (assert (t (a 1))) (make-instance a of A (x 2)) (run))";
   for (const readCase &c : factCases)
     {
      SCOPED_TRACE(c.what);
      std::string damaged = original;
      ASSERT_TRUE(TestAFactPatternWith(damaged, layout, c.type));
      ExpectRefusedWhereTheOriginalRuns(damaged, original, "", command, "object 2\nfact\n");
     }

   SCOPED_TRACE("an object pattern's fetch becomes a parameter reference");
   std::string damaged = original;
   ImageLayout::SetShort(damaged, layout.ExpressionOfType(damaged, OBJ_GET_SLOT_PNVAR1), PROC_PARAM);
   ExpectRefusedWhereTheOriginalRuns(damaged, original,
                                     "[OBJRTBIN1] A join of the object patterns reads a pattern or slot it does not "
                                     "have.\n",
                                     command, "object 2\nfact\n");
  }

/* Truncated and corrupted images are refused or loaded whole: never a
   crash, a wild pointer, a leak or a half-loaded set. */
TEST_F(BloadTest, DamagedImagesAreRefusedOrLoadedWhole)
  {
   std::string image = ImageOf(Program);
   ASSERT_GT(image.size(), 1000u);
   /* A load evaluates nothing then: the defglobals keep no value. */
   EnvSetResetGlobals(theEnv, FALSE);

   /* Cut after every byte of the image but the last footer, then random
      bytes changed, one to four at a time. */
   auto [trials, refused] = LoadDamagedImages(image, { 0, 400, 16, 3000, 4, 20240601 });
   EXPECT_GT(trials, 3000);
   EXPECT_GT(refused, trials / 4);
   ExpectClearedEnvironment();
  }

namespace
  {
   struct benchmarkProgram
     {
      const char *rules;
      const char *data;
      const char *strategy;
     };

   /* The output of a reset and a run with every rule firing traced. */
   std::string TracedRun(void *theEnv, CaptureRouter *capture, const char *strategy)
     {
      std::string command = std::string("(progn (set-strategy ") + strategy + ") (watch rules) (reset) "
                            "(printout t (length$ (get-fact-list)) crlf) (run) (unwatch rules))";
      RouteCommand(theEnv, command.c_str(), TRUE);
      EndTopLevelCommand(theEnv);
      PeriodicCleanup(theEnv, TRUE, FALSE);
      return capture->Take();
     }
  }

/* The benchmark programs (Miss Manners with eight guests, WaltzDB on its
   smallest drawing) fire the same rules in the same order from their
   images as from their source. */
TEST_F(BloadTest, BenchmarkProgramsRunTheSameFromTheirImages)
  {
   const benchmarkProgram programs[] =
     {
      { "manners.vtx", "manners8.vtx", "mea" },
      { "waltzdb.vtx", "waltzdb4.vtx", "depth" },
     };
   for (const benchmarkProgram &program : programs)
     {
      SetPrintWhileLoading(theEnv, FALSE);
      for (const char *file : { program.rules, program.data })
        { ASSERT_EQ(EnvLoad(theEnv, (std::string(VORTE_SOURCE_DIR "/tests/data/") + file).c_str()), 1) << file; }
      ASSERT_TRUE(EnvBsave(theEnv, scratch.Path("bench.bin").c_str()));
      capture->Take();
      std::string fromSource = TracedRun(theEnv, capture, program.strategy);
      EXPECT_NE(fromSource.find("FIRE   20 "), std::string::npos) << program.rules;

      Run("(clear)");
      ASSERT_TRUE(EnvBload(theEnv, scratch.Path("bench.bin").c_str()));
      EXPECT_EQ(TracedRun(theEnv, capture, program.strategy), fromSource) << program.rules;
      Run("(clear)");
     }
  }

namespace
  {
   const char *const FactTemplates =
      "(deftemplate a (slot x))\n(deftemplate b (slot x) (slot z))\n(deftemplate c (slot y))\n";
   const char *const ObjectClass = "(defclass A (is-a USER) (slot s))\n";

   /* One field of one packed record of the pattern or join networks, and
      what the undamaged image does. */
   struct packedReadCase
     {
      const char *what;
      std::string program;
      std::vector<unsigned> types;
      /* The record's bytes, to tell it from others of its type. */
      std::string contents;
      /* The damage: the byte (width 1) or 16-bit field (width 2) at offset
         becomes value. */
      std::size_t offset;
      int width;
      unsigned value;
      const char *run;
      const char *result;
      /* What the object network says before the image is refused. */
      const char *why;
     };

   const char *const NoWhy = "";
   const char *const ObjectWhy =
      "[OBJRTBIN1] A join of the object patterns reads a pattern or slot it does not have.\n";
   const char *const ObjectPatternWhy =
      "[OBJRTBIN1] A pattern of the object pattern network names a class or slot the image lacks.\n";
  }

/* A join test, left hash or action reads its facts and instances from the
   binds of the matches under test, by pattern number, and their fields by
   slot; a pattern network test or a right hash reads the fields of the
   fact or instance being matched: an image whose numbers name a pattern
   the matches lack, the empty blocker of a not pattern, a pattern of the
   other kind, a slot the pattern's facts or instances lack, or is-a or
   name where a record reads a slot, is refused. So is a range of a
   multifield slot whose offsets from both ends together pass the fewest
   fields that the pattern's length test leaves the slot: the range would
   end before it begins. */
TEST_F(BloadTest, NetworkReadsBeyondTheirMatchesAreRefused)
  {
   auto facts = [](const char *rule) { return std::string(FactTemplates) + rule; };
   auto objects = [](const char *rule) { return std::string(ObjectClass) + FactTemplates + rule; };
   const std::string oneFact = facts("(defrule r (a (x ?x)) => (printout t ?x crlf))\n");
   const std::string twoFacts = facts("(defrule r (a (x ?x)) (b (x ?x)) => (printout t hit crlf))\n");
   const std::string notFact = facts("(defrule r (a (x ?x)) (not (b (x ?x))) (c (y ?y)) => (printout t ?y crlf))\n");
   const std::string objectThenFact = objects("(defrule r (object (is-a A)) (a (x ?x)) => (printout t ?x crlf))\n");
   const std::string oneObject = objects("(defrule r (object (is-a A) (s ?s)) => (printout t ?s crlf))\n");
   const std::string factThenObject =
      objects("(defrule r (a (x ?x)) (object (is-a A) (s ?s)) => (printout t ?s crlf))\n");
   const std::string twoObjects =
      objects("(defrule r (object (is-a A) (s ?s)) (object (is-a A) (s ?s)) => (printout t hit crlf))\n");
   const std::string twoSlots =
      "(defclass B (is-a USER) (slot s) (slot t))\n"
      "(defrule r (object (is-a B) (s ?v) (t ?v)) => (printout t hit crlf))\n";
   const std::string multislot =
      "(defclass M (is-a USER) (multislot m))\n"
      "(defrule r (object (is-a M) (m ?x&:(> ?x 1) $?)) => (printout t ?x crlf))\n";
   const std::string named = objects("(defrule r (object (is-a A) (name [i])) => (printout t hit crlf))\n");
   const std::string ordered = "(defrule r (d ?a $?m ?b) => (printout t ?m crlf))\n";
   const std::string orderedTest = "(defrule r (d ?a $?m&:(> (length$ ?m) 0) ?b) => (printout t ?m crlf))\n";
   const char *twoSlotsI = "(progn (make-instance i of B (s 1) (t 1)) (run))";
   const char *multislotI = "(progn (make-instance i of M (m 2 3)) (run))";
   const char *namedI = "(progn (make-instance i of A) (run))";
   const char *fourFields = "(progn (assert (d 1 2 3 4)) (run))";
   const char *oneA = "(progn (assert (a (x 5))) (run))";
   const char *aAndB = "(progn (assert (a (x 1)) (b (x 1))) (run))";
   const char *oneI = "(progn (make-instance i of A (s 7)) (run))";
   const std::vector<unsigned> factGet = { FACT_JN_VAR2 };
   const std::vector<unsigned> factCompare = { FACT_JN_CMP1 };
   const std::vector<unsigned> objectGet = { OBJ_GET_SLOT_JNVAR1, OBJ_GET_SLOT_JNVAR2 };
   const std::vector<unsigned> objectCompare = { OBJ_JN_CMP1, OBJ_JN_CMP2, OBJ_JN_CMP3 };
   const std::string pattern0(4, '\0');
   /* FACT_JN_VAR2 {whichPattern, whichSlot 0}; FACT_JN_CMP1 {pass, slot1 0,
      pattern2 1, slot2 0}. */
   const std::string pattern1("\x01\x00\x00\x00", 4), pattern2("\x02\x00\x00\x00", 4);
   const std::string comparison("\x01\x02\x00\x00", 4);
   /* FACT_JN_VAR3 and FACT_PN_VAR3 of $?m: both ends, one field off each. */
   const std::string middle("\x03\x00\x01\x00\x01\x00", 6);
   /* OBJ_PN_CONSTANT of the name: pass, general. */
   const std::string generalConstant("\x80\x02", 2);

   const packedReadCase cases[] = {
      { "an action reads a pattern beyond its rule's", oneFact, factGet, pattern0, 0, 2, 1, oneA, "5\n", NoWhy },
      { "an action reads a slot beyond its template", oneFact, factGet, pattern0, 2, 2, 1, oneA, "5\n", NoWhy },
      { "a join test compares with a pattern beyond its join", twoFacts, factCompare, comparison, 1, 1, 0x06,
        aAndB, "hit\n", NoWhy },
      { "a join test compares with pattern 0", twoFacts, factCompare, comparison, 1, 1, 0x00, aAndB, "hit\n",
        NoWhy },
      { "a join test compares a slot beyond the right-hand template", twoFacts, factCompare, comparison, 0, 1,
        0x01 | (5 << 2), aAndB, "hit\n", NoWhy },
      { "a left hash reads its join's own pattern", twoFacts, factGet, pattern0, 0, 2, 1, aAndB, "hit\n", NoWhy },
      { "a right hash fetches a slot beyond its template", twoFacts, { FACT_PN_VAR2 }, std::string(2, '\0'), 0, 2,
        5, aAndB, "hit\n", NoWhy },
      { "an action reads the blocker of a not pattern", notFact, factGet, pattern2, 0, 2, 1,
        "(progn (assert (a (x 1)) (c (y 4))) (run))", "4\n", NoWhy },
      { "a fact fetch names an object pattern", objectThenFact, factGet, pattern1, 0, 2, 0,
        "(progn (make-instance i of A) (assert (a (x 5))) (run))", "5\n", NoWhy },
      { "an object fetch reads a pattern beyond its rule's", oneObject, objectGet, "", 2, 2, 2, oneI, "7\n",
        ObjectWhy },
      { "an object fetch reads pattern 0", oneObject, objectGet, "", 2, 2, 0, oneI, "7\n", ObjectWhy },
      { "an object fetch reads a slot its class lacks", oneObject, objectGet, "", 0, 2, 1000, oneI, "7\n",
        ObjectWhy },
      { "an object fetch names a fact pattern", factThenObject, objectGet, "", 2, 2, 1,
        "(progn (assert (a (x 1))) (make-instance i of A (s 7)) (run))", "7\n", ObjectWhy },
      { "an object comparison reads a pattern beyond its join", twoObjects, objectCompare, "", 6, 2, 3, oneI,
        "hit\n", ObjectWhy },
      { "an object comparison reads is-a", twoObjects, objectCompare, "", 0, 2, 0, oneI, "hit\n", ObjectWhy },
      { "a pattern comparison reads a slot its class lacks", twoSlots, { OBJ_PN_CMP1 }, "", 2, 2, 1000,
        twoSlotsI, "hit\n", ObjectPatternWhy },
      { "a pattern comparison reads the name", twoSlots, { OBJ_PN_CMP1 }, "", 0, 2, 1, twoSlotsI, "hit\n",
        ObjectPatternWhy },
      { "an object right hash reads a slot its class lacks", twoObjects, { OBJ_GET_SLOT_PNVAR1 }, "", 0, 2, 1000,
        oneI, "hit\n", ObjectPatternWhy },
      { "a field fetch of a pattern test reads is-a", multislot, { OBJ_GET_SLOT_PNVAR2 }, "", 0, 2, 0,
        multislotI, "2\n", ObjectPatternWhy },
      { "a constant test of the name reads the tested slot", named, { OBJ_PN_CONSTANT }, generalConstant, 1, 1,
        0x04, namedI, "hit\n", ObjectPatternWhy },
      { "an action's range passes the slot's length test", ordered, { FACT_JN_VAR3 }, middle, 4, 2, 2,
        fourFields, "(2 3)\n", NoWhy },
      { "a pattern test's range passes the slot's length test", orderedTest, { FACT_PN_VAR3 }, middle, 2, 2, 2,
        fourFields, "(2 3)\n", NoWhy },
   };
   for (const packedReadCase &c : cases)
     {
      SCOPED_TRACE(c.what);
      const std::string original = ImageOf(c.program.c_str());
      ImageLayout layout(original);
      ASSERT_TRUE(layout.valid);
      std::size_t at = layout.PackedRecordOf(original, c.types, c.contents);
      ASSERT_NE(at, std::string::npos);
      std::string damaged = original;
      if (c.width == 1) damaged[at + c.offset] = (char) c.value;
      else ImageLayout::SetShort(damaged, at + c.offset, c.value);
      ExpectRefusedWhereTheOriginalRuns(damaged, original, c.why, c.run, c.result);
     }
  }

namespace
  {
   const std::int32_t JOIN_FROM_THE_RIGHT = 1 << 2;
   const int DEPTH_SHIFT = 7;

   /* The index of the first join whose flag word has all of the flags and
      none of the others asked for, or -1. */
   long FindJoin(const std::string &image, const ImageLayout &layout, std::int32_t with, std::int32_t without)
     {
      long count = ImageLayout::Long(image, layout.storage.at("defrule") + 8);
      for (long i = 0; i < count; i++)
        {
         std::int32_t flags = ImageLayout::Long(image, layout.JoinRecord(image, (std::size_t) i));
         if (((flags & with) == with) && ((flags & without) == 0)) return i;
        }
      return -1;
     }

   /* The rule's first join, which completes the rule before it, gets the
      rule whose actions read the third pattern to activate. */
   bool ActivateADeeperRule(std::string &image, const ImageLayout &layout)
     {
      long first = FindJoin(image, layout, 1, 0);
      if (first < 0) return false;
      ImageLayout::SetLong(image, layout.JoinRecord(image, (std::size_t) first) + 32, 1);
      return true;
     }

   /* The rule's logical join becomes its last join, whose matches have no
      dependents slot. */
   bool MakeTheLastJoinLogical(std::string &image, const ImageLayout &layout)
     {
      std::size_t rule = layout.RuleRecord(image, 0);
      ImageLayout::SetLong(image, rule + 32, ImageLayout::Long(image, rule + 36));
      return true;
     }

   /* One way of damaging the records of an image, and what the undamaged
      image does. */
   struct damageCase
     {
      const char *what;
      const char *program;
      /* Damages the image; FALSE when it finds nothing to damage. */
      bool (*damage)(std::string &image, const ImageLayout &layout);
      const char *run;
      const char *result;
     };

   /* The last join of a rule of two patterns gets depth 3. */
   bool DeepenLastJoin(std::string &image, const ImageLayout &layout)
     {
      long last = FindJoin(image, layout, 0, 1);
      if (last < 0) return false;
      std::size_t at = layout.JoinRecord(image, (std::size_t) last);
      std::int32_t flags = ImageLayout::Long(image, at);
      ImageLayout::SetLong(image, at, (flags & ~(0x7F << DEPTH_SHIFT)) | (3 << DEPTH_SHIFT));
      return true;
     }

   /* The first join of the rule of three patterns drives its matches into
      the third join, whose left input is the second. */
   bool SkipTheSecondJoin(std::string &image, const ImageLayout &layout)
     {
      long count = ImageLayout::Long(image, layout.storage.at("defrule") + 8);
      auto nextOf = [&](long join) { return ImageLayout::Long(image, layout.JoinRecord(image, (std::size_t) join) + 16); };
      for (long i = 0; i < count; i++)
        {
         std::int32_t flags = ImageLayout::Long(image, layout.JoinRecord(image, (std::size_t) i));
         if (! (flags & 1) || (nextOf(i) == -1) || (nextOf(nextOf(i)) == -1)) continue;
         ImageLayout::SetLong(image, layout.JoinRecord(image, (std::size_t) i) + 16, nextOf(nextOf(i)));
         return true;
        }
      return false;
     }

   /* The join from the right gets the test of another join, which
      compares a slot of the right-hand match: at a join from the right
      that match is one of the group's matches, no fact. */
   bool TestAJoinFromTheRight(std::string &image, const ImageLayout &layout)
     {
      long fromTheRight = FindJoin(image, layout, JOIN_FROM_THE_RIGHT, 0);
      if (fromTheRight < 0) return false;
      long count = ImageLayout::Long(image, layout.storage.at("defrule") + 8);
      for (long i = 0; i < count; i++)
        {
         std::int32_t test = ImageLayout::Long(image, layout.JoinRecord(image, (std::size_t) i) + 4);
         if (test == -1) continue;
         ImageLayout::SetLong(image, layout.JoinRecord(image, (std::size_t) fromTheRight) + 4, test);
         return true;
        }
      return false;
     }

   /* The join from the right is entered from the rule's first join, whose
      matches hold fewer binds than its left input's. */
   bool EnterAJoinFromTheRightFromTheFirstJoin(std::string &image, const ImageLayout &layout)
     {
      long fromTheRight = FindJoin(image, layout, JOIN_FROM_THE_RIGHT, 0);
      long first = FindJoin(image, layout, 1, 0);
      if ((fromTheRight < 0) || (first < 0)) return false;
      ImageLayout::SetLong(image, layout.JoinRecord(image, (std::size_t) fromTheRight) + 12, (std::int32_t) first);
      return true;
     }
  }

namespace
  {
   /* Gives the first expression of type from the type code to. */
   bool Retype(std::string &image, const ImageLayout &layout, unsigned from, unsigned to)
     {
      std::size_t at = layout.ExpressionOfType(image, from);
      if (at == std::string::npos) return false;
      ImageLayout::SetShort(image, at, to);
      return true;
     }
  }

/* The evaluator knows the constants and calls it evaluates itself and the
   codes whose primitives are installed; evaluating any other code ends the
   program. An image holding an expression of such a code is refused. */
TEST_F(BloadTest, ExpressionsOfCodesTheEvaluatorLacksAreRefused)
  {
   const char *program = "(deffunction f () (+ 1 2))\n";
   const damageCase cases[] = {
      { "a code between the atoms and the function calls", program,
        [](std::string &image, const ImageLayout &layout) { return Retype(image, layout, INTEGER, 20); },
        "(f)", "3\n" },
      { "the scanner's multifield global variable", program,
        [](std::string &image, const ImageLayout &layout)
          { return Retype(image, layout, INTEGER, MULTI_GBL_VARIABLE); },
        "(f)", "3\n" },
   };
   ExpectEachDamagedImageRefused(cases);
  }

/* The tests and fetches of a join find their patterns by the depth of the
   join, a join reads the matches driven into it as its left input's, a
   join from the right compares the binds of its left input with those of
   its group's last join, and a rule's actions and logical support read
   the binds of its last join's matches: an image whose joins and rules
   disagree on these, or whose join from the right reads a fact from the
   right, is refused. */
TEST_F(BloadTest, JoinsWhoseDepthsOrRightInputsDisagreeAreRefused)
  {
   const std::string group =
      std::string(FactTemplates) +
      "(defrule r (a (x ?x)) (b (x ?x)) (not (and (c (y ?x)) (b (z ?x)))) => (printout t hit crlf))\n";
   const std::string twoFacts =
      std::string(FactTemplates) + "(defrule r (a (x ?x)) (b (x ?x)) => (printout t hit crlf))\n";
   const std::string twoRules =
      std::string(FactTemplates) + "(defrule r1 (a (x ?x)) => (printout t ?x crlf))\n"
                                   "(defrule r2 (a (x ?x)) (b (x ?x)) (c (y ?y)) => (printout t ?y crlf))\n";
   const std::string logical =
      std::string(FactTemplates) + "(defrule r (logical (a (x ?x))) (b (x ?x)) => (assert (c (y ?x))))\n";
   const char *aAndB = "(progn (assert (a (x 1)) (b (x 1))) (run))";
   const damageCase cases[] = {
      { "a join activates a rule that another join completes", twoRules.c_str(), ActivateADeeperRule,
        "(progn (assert (a (x 1)) (b (x 1)) (c (y 2))) (run))", "2\n1\n" },
      { "a rule's logical join keeps no logical support", logical.c_str(), MakeTheLastJoinLogical,
        "(progn (assert (a (x 1)) (b (x 1))) (run) (retract 0) (facts))",
        "f-1     (b (x 1) (z nil))\nFor a total of 1 fact.\n" },
      { "a join one deeper than its left input's next", twoFacts.c_str(), DeepenLastJoin, aAndB, "hit\n" },
      { "a first join drives its matches past its successor", twoRules.c_str(), SkipTheSecondJoin,
        "(progn (assert (a (x 1)) (b (x 1)) (c (y 2))) (run))", "2\n1\n" },
      { "a join from the right tests a fact on its right", group.c_str(), TestAJoinFromTheRight, aAndB, "hit\n" },
      { "a join from the right entered from a shallower join", group.c_str(),
        EnterAJoinFromTheRightFromTheFirstJoin, aAndB, "hit\n" },
   };
   ExpectEachDamagedImageRefused(cases);
  }

namespace
  {
   /* The flag byte of a fact pattern node's header. */
   const std::size_t NODE_FLAGS = 8;
   const unsigned MULTIFIELD_NODE = 1u << 1;
   const unsigned END_SLOT = 1u << 7;

   /* The record of the first fact pattern node, after skip others, that
      binds multifield values; npos when there is none. */
   std::size_t MultifieldNode(const std::string &image, const ImageLayout &layout, int skip)
     {
      for (std::size_t i = 0; i < layout.FactPatternCount(image); i++)
        {
         std::size_t at = layout.FactPatternRecord(i);
         if (((unsigned char) image[at + NODE_FLAGS] & MULTIFIELD_NODE) && (skip-- == 0)) return at;
        }
      return std::string::npos;
     }

   /* Flips the end-of-slot flag of multifield node skip (from 0). */
   bool FlipEndSlot(std::string &image, const ImageLayout &layout, int skip)
     {
      std::size_t at = MultifieldNode(image, layout, skip);
      if (at == std::string::npos) return false;
      image[at + NODE_FLAGS] = (char) ((unsigned char) image[at + NODE_FLAGS] ^ END_SLOT);
      return true;
     }
  }

/* A multifield node binds a range of its slot's fields, which starts where
   the bindings above it in the slot left off; fetches find it again from
   those bindings. An image whose multifield node binds a slot that holds
   no multifield, or whose bindings of one slot are not carried from node
   to node (a node that ends its slot followed by another binding of it, a
   node that leaves its slot open followed by another slot), is refused:
   the fetches would read ranges beyond the slot's fields. */
TEST_F(BloadTest, MultifieldBindingsOutsideTheirSlotsAreRefused)
  {
   const std::string twoBindings = "(deftemplate m (multislot y) (slot x))\n"
                                   "(defrule r (m (y $?a 3 $?b)) => (printout t ?a \" \" ?b crlf))\n";
   const std::string thenSlot = "(deftemplate m (multislot y) (slot x))\n"
                                "(defrule r (m (y $?a 3 $?b) (x 1)) => (printout t ?a \" \" ?b crlf))\n";
   const char *twoRanges = "(progn (assert (m (y 1 3 2) (x 1))) (run))";
   const damageCase cases[] = {
      { "a multifield node binds a single-field slot", twoBindings.c_str(),
        [](std::string &image, const ImageLayout &layout)
          {
           std::size_t at = MultifieldNode(image, layout, 0);
           if (at == std::string::npos) return false;
           ImageLayout::SetShort(image, at + 12, 1);
           return true;
          },
        twoRanges, "(1) (2)\n" },
      { "a node that ends its slot is followed by a binding of it", twoBindings.c_str(),
        [](std::string &image, const ImageLayout &layout) { return FlipEndSlot(image, layout, 0); }, twoRanges,
        "(1) (2)\n" },
      { "a node that leaves its slot open is followed by another slot", thenSlot.c_str(),
        [](std::string &image, const ImageLayout &layout) { return FlipEndSlot(image, layout, 1); }, twoRanges,
        "(1) (2)\n" },
   };
   ExpectEachDamagedImageRefused(cases);
  }

namespace
  {
   const char *const AssertOfATemplate =
      "(deftemplate t (slot a (default 1)) (multislot b))\n(defrule r => (assert (t (b x))))\n";
   const char *const TemplateFactAsserted =
      "f-0     (initial-fact)\nf-1     (t (a 1) (b x))\nFor a total of 2 facts.\n";

   /* The first template slot, a of template t, becomes a multislot. */
   bool MakeTheFirstSlotAMultislot(std::string &image, const ImageLayout &layout)
     {
      std::size_t at = layout.TemplateSlotRecord(image, 0) + 4;
      if (image[at] & 1) return false;
      image[at] = (char) (image[at] | 1);
      return true;
     }

   /* The first deftemplate reference names the first template of the
      image, initial-fact, which has no slots. */
   bool ReferToTheFirstTemplate(std::string &image, const ImageLayout &layout)
     {
      std::size_t at = layout.ExpressionOfType(image, DEFTEMPLATE_PTR);
      if ((at == std::string::npos) || (ImageLayout::Long(image, at + 4) == 0)) return false;
      ImageLayout::SetLong(image, at + 4, 0);
      return true;
     }
  }

/* An assert call holds the reference to its template and then the value
   of each slot, a stored multifield for a multislot or an ordered fact,
   from which the fact is filled unchecked: an image whose assert calls do
   not fit the templates they name is refused. */
TEST_F(BloadTest, AssertCallsThatDoNotFitTheirTemplatesAreRefused)
  {
   const damageCase cases[] = {
      { "an ordered fact's stored multifield becomes a template reference", "(deffacts d (o 1))\n",
        [](std::string &image, const ImageLayout &layout)
          { return Retype(image, layout, FACT_STORE_MULTIFIELD, DEFTEMPLATE_PTR); },
        "(progn (reset) (facts))", "f-0     (initial-fact)\nf-1     (o 1)\nFor a total of 2 facts.\n" },
      { "a single-field slot with a value becomes a multislot", AssertOfATemplate, MakeTheFirstSlotAMultislot,
        "(progn (reset) (run) (facts))", TemplateFactAsserted },
      { "the values are those of another template", AssertOfATemplate, ReferToTheFirstTemplate,
        "(progn (reset) (run) (facts))", TemplateFactAsserted },
   };
   ExpectEachDamagedImageRefused(cases);
  }

/* A template's pattern network tests the slots of that template's facts:
   an image in which two templates start at the same network is refused. */
TEST_F(BloadTest, TemplatesSharingAPatternNetworkAreRefused)
  {
   const std::string program = std::string(FactTemplates) + "(defrule ra (a) => (printout t a crlf))\n"
                                                           "(defrule rb (b (z 2)) => (printout t b crlf))\n";
   /* Templates initial-fact, a, b: a's facts would take b's network,
      whose test reads slot z, which a lacks; a's own network tests
      nothing. */
   auto shareANetwork = [](std::string &image, const ImageLayout &layout)
     {
      std::size_t a = layout.TemplateRecord(image, 1), b = layout.TemplateRecord(image, 2);
      if ((ImageLayout::Long(image, a + 20) == -1) || (ImageLayout::Long(image, b + 20) == -1)) return false;
      ImageLayout::SetLong(image, a + 20, ImageLayout::Long(image, b + 20));
      return true;
     };
   ExpectDamagedImageRefused(program.c_str(), shareANetwork, "(progn (assert (a (x 1)) (b (z 2))) (run))", "b\na\n");
  }

namespace
  {
   const char *const TemplatesOfTwoModules = "(defmodule MAIN (export ?ALL))\n(deftemplate t (slot a))\n"
                                             "(defmodule B (import MAIN ?ALL))\n(deftemplate B::u (slot b))\n";

   /* Template t (after initial-fact) takes the header field at offset
      from initial-fact or, for the module field, the value 1 (B). */
   bool ChangeTheSecondTemplate(std::string &image, const ImageLayout &layout, std::size_t offset)
     {
      std::size_t t = layout.TemplateRecord(image, 1);
      std::int32_t value = (offset == 4) ? 1 : ImageLayout::Long(image, layout.TemplateRecord(image, 0) + offset);
      if (ImageLayout::Long(image, t + offset) == value) return false;
      ImageLayout::SetLong(image, t + offset, value);
      return true;
     }
  }

/* A module's constructs of a kind are those of its list, which the name
   index and every walk of the module take, each known by its name: an
   image in which a construct of one module's list names another module,
   or two constructs of one list have the same name, is refused. */
TEST_F(BloadTest, ModuleListsHoldingOtherConstructsAreRefused)
  {
   const damageCase cases[] = {
      { "a template of MAIN's list names module B", TemplatesOfTwoModules,
        [](std::string &image, const ImageLayout &layout) { return ChangeTheSecondTemplate(image, layout, 4); },
        "(deftemplate-module t)", "MAIN\n" },
      { "two templates of MAIN are named initial-fact", TemplatesOfTwoModules,
        [](std::string &image, const ImageLayout &layout) { return ChangeTheSecondTemplate(image, layout, 0); },
        "(deftemplate-module t)", "MAIN\n" },
   };
   ExpectEachDamagedImageRefused(cases);
  }

namespace
  {
   /* Sets and clears flags of template slot index (from 0); FALSE when
      that changes nothing. */
   bool ChangeSlotFlags(std::string &image, const ImageLayout &layout, std::size_t index, unsigned set,
                        unsigned clear)
     {
      std::size_t at = layout.TemplateSlotRecord(image, index) + 4;
      unsigned flags = ((unsigned char) image[at] | set) & ~clear;
      if (flags == (unsigned char) image[at]) return false;
      image[at] = (char) flags;
      return true;
     }
  }

/* Facts and the patterns that match them take a slot's kind from its
   multislot flag, and a single-field slot's static default is read as its
   one expression: an image whose slot flags disagree with the slot's
   constraints or default is refused. */
TEST_F(BloadTest, SlotsWhoseFlagsDisagreeWithTheirConstraintsOrDefaultsAreRefused)
  {
   /* Slot a has no default; slot b is a multislot. */
   const char *program = "(deftemplate t (slot a) (multislot b (type SYMBOL)))\n"
                         "(defrule r (t (b x y)) => (printout t hit crlf))\n";
   const damageCase cases[] = {
      { "a multislot whose constraints allow multifields becomes a single-field slot", program,
        [](std::string &image, const ImageLayout &layout) { return ChangeSlotFlags(image, layout, 1, 0, 1); },
        "(progn (assert (t (b x y))) (run))", "hit\n" },
      { "a single-field slot without a default gets a static one", program,
        [](std::string &image, const ImageLayout &layout) { return ChangeSlotFlags(image, layout, 0, 4, 0); },
        "(deftemplate-slot-default-value t a)", "nil\n" },
   };
   EnvSetDynamicConstraintChecking(theEnv, TRUE);
   ExpectEachDamagedImageRefused(cases);
  }

namespace
  {
   const char *const ListsOfAReset =
      "(defglobal ?*g* = (create$ 1 2))\n"
      "(deffunction f (?x) (printout t \"f \" ?x crlf))\n"
      "(defclass A (is-a USER) (role concrete))\n"
      "(definstances i (i1 of A))\n"
      "(deffacts d (a 1) (b 2))\n"
      "(deffacts e (c 3))\n";
   const char *const ResetOfTheLists = "(progn (reset) (facts) (instances))";
   const char *const FactsAndInstancesOfTheReset =
      "f-0     (initial-fact)\nf-1     (a 1)\nf-2     (b 2)\nf-3     (c 3)\nFor a total of 4 facts.\n"
      "[initial-object] of INITIAL-OBJECT\n[i1] of A\nFor a total of 2 instances.\n";

   /* The expression of construct index of the kind (deffacts, after
      initial-fact, or definstances, after initial-object) becomes the
      first expression of that type. */
   bool ListBecomes(std::string &image, const ImageLayout &layout, const char *kind, std::size_t index,
                    unsigned type)
     {
      std::int32_t expression = layout.IndexOfType(image, type);
      if (expression == -1) return false;
      bool modulesFirst = std::string(kind) == "definstances";
      ImageLayout::SetLong(image, layout.ExpressionConstructRecord(image, kind, modulesFirst, index) + 12, expression);
      return true;
     }
  }

/* A reset evaluates the list of each deffacts, one assert call or a progn
   of them, and each definstances' calls of make-instance, outside any
   procedure: an image whose lists are other expressions, which could read
   a frame that is not there, is refused. */
TEST_F(BloadTest, ListsOfAResetThatTheParsersDoNotMakeAreRefused)
  {
   const damageCase cases[] = {
      { "the facts of a deffacts are a deffunction's parameter", ListsOfAReset,
        [](std::string &image, const ImageLayout &layout)
          { return ListBecomes(image, layout, "deffacts", 1, PROC_PARAM); },
        ResetOfTheLists, FactsAndInstancesOfTheReset },
      { "the fact of a deffacts is a call of another function", ListsOfAReset,
        [](std::string &image, const ImageLayout &layout)
          { return ListBecomes(image, layout, "deffacts", 2, FUNCTION_CALL); },
        ResetOfTheLists, FactsAndInstancesOfTheReset },
      { "the instances of a definstances are a deffunction's parameter", ListsOfAReset,
        [](std::string &image, const ImageLayout &layout)
          { return ListBecomes(image, layout, "definstances", 1, PROC_PARAM); },
        ResetOfTheLists, FactsAndInstancesOfTheReset },
   };
   ExpectEachDamagedImageRefused(cases);
  }

/* A constant test of a pattern network compares with the constant that is
   its argument, after the fetch of the value it compares when it is a
   general test of the object network; it reads them unchecked. An image
   whose constant tests lack them is refused. */
TEST_F(BloadTest, ConstantTestsWithoutWhatTheyCompareAreRefused)
  {
   const damageCase cases[] = {
      { "a fact pattern's constant test loses its constant",
        "(deftemplate t (slot a))\n(defrule r (t (a 1)) => (printout t hit crlf))\n",
        [](std::string &image, const ImageLayout &layout)
          {
           std::size_t at = layout.ExpressionOfType(image, FACT_PN_CONSTANT1);
           if ((at == std::string::npos) || (ImageLayout::Long(image, at + 8) == -1)) return false;
           ImageLayout::SetLong(image, at + 8, -1);
           return true;
          },
        "(progn (assert (t (a 1))) (run))", "hit\n" },
   };
   ExpectEachDamagedImageRefused(cases);

   SCOPED_TRACE("an object pattern's constant test becomes general without a fetch");
   const std::string original =
      ImageOf("(defclass A (is-a USER) (role concrete) (pattern-match reactive) (slot x))\n"
              "(defrule r (object (is-a A) (x 1)) => (printout t hit crlf))\n");
   ImageLayout layout(original);
   ASSERT_TRUE(layout.valid);
   std::size_t record = layout.PackedRecordOf(original, { OBJ_PN_CONSTANT });
   ASSERT_NE(record, std::string::npos);
   std::string damaged = original;
   damaged[record + 1] = (char) ((unsigned char) damaged[record + 1] | 0x02);
   ExpectRefusedWhereTheOriginalRuns(damaged, original,
                                     "[OBJRTBIN1] A pattern of the object pattern network names a class or slot the "
                                     "image lacks.\n",
                                     "(progn (make-instance a of A (x 1)) (run))", "hit\n");
  }

namespace
  {
   const char *const CodeOfEveryFrame =
      "(deffunction f (?x) (+ ?x 1))\n"
      "(defclass A (is-a USER) (role concrete) (slot x))\n"
      "(defmessage-handler A next () (+ ?self:x 1))\n"
      "(deftemplate t (slot a))\n"
      "(defrule r (t (a ?a)) (t (a ?b&:(> ?b ?a))) => (bind ?x 1) (printout t \"fired \" ?a \" \" ?x crlf))\n";
   const char *const RunOfEveryFrame = "(progn (assert (t (a 1)) (t (a 2))) (run) (f 1))";
   const char *const OutputOfEveryFrame = "fired 1 1\n2\n";

   /* The index of the first fetch of the join network from facts, or -1. */
   std::int32_t JoinNetworkFetch(const std::string &image, const ImageLayout &layout)
     {
      for (unsigned type : { FACT_JN_VAR1, FACT_JN_VAR2, FACT_JN_VAR3 })
        {
         std::int32_t index = layout.IndexOfType(image, type);
         if (index != -1) return index;
        }
      return -1;
     }

   /* The code of deffunction f, the only one, becomes expression index. */
   bool DeffunctionCodeBecomes(std::string &image, const ImageLayout &layout, std::int32_t index)
     {
      if (index == -1) return false;
      std::size_t modules = (std::size_t) ImageLayout::Long(image, layout.storage.at("deffunctions"));
      ImageLayout::SetLong(image, layout.data.at("deffunctions") + 12 * modules + 28, index);
      return true;
     }
  }

/* The join network tests matches outside any procedure, a rule's actions
   run in a frame of the rule's locals with the binds of its match, and a
   deffunction in a frame of its parameters and locals alone: an image
   whose code reads a frame, an instance or binds that are not there where
   it runs is refused. */
TEST_F(BloadTest, CodeReadingWhatItsFrameLacksIsRefused)
  {
   const damageCase cases[] = {
      { "a rule's actions read a local beyond its locals", CodeOfEveryFrame,
        [](std::string &image, const ImageLayout &layout)
          {
           ImageLayout::SetLong(image, layout.RuleRecord(image, 0) + 16, 0);
           return true;
          },
        RunOfEveryFrame, OutputOfEveryFrame },
      { "a join's test is a deffunction's parameter", CodeOfEveryFrame,
        [](std::string &image, const ImageLayout &layout)
          {
           std::int32_t parameter = layout.IndexOfType(image, PROC_PARAM);
           std::size_t test = layout.JoinRecord(image, 0) + 4;
           if ((parameter == -1) || (ImageLayout::Long(image, test) == -1)) return false;
           ImageLayout::SetLong(image, test, parameter);
           return true;
          },
        RunOfEveryFrame, OutputOfEveryFrame },
      { "a rule's actions are a handler's slot access", CodeOfEveryFrame,
        [](std::string &image, const ImageLayout &layout)
          {
           std::int32_t access = layout.IndexOfType(image, HANDLER_GET);
           if (access == -1) return false;
           ImageLayout::SetLong(image, layout.RuleRecord(image, 0) + 28, access);
           return true;
          },
        RunOfEveryFrame, OutputOfEveryFrame },
      { "a deffunction's code is a fetch of the join network", CodeOfEveryFrame,
        [](std::string &image, const ImageLayout &layout)
          { return DeffunctionCodeBecomes(image, layout, JoinNetworkFetch(image, layout)); },
        RunOfEveryFrame, OutputOfEveryFrame },
      { "a deffunction's code is a handler's slot access", CodeOfEveryFrame,
        [](std::string &image, const ImageLayout &layout)
          { return DeffunctionCodeBecomes(image, layout, layout.IndexOfType(image, HANDLER_GET)); },
        RunOfEveryFrame, OutputOfEveryFrame },
   };
   ExpectEachDamagedImageRefused(cases);
  }

namespace
  {
   const char *const DefaultsOfEveryKind =
      "(deffunction f (?x) (+ ?x 1))\n"
      "(deftemplate t (slot a (default-dynamic (+ 1 2))))\n"
      "(defclass A (is-a USER) (role concrete) (slot x (default-dynamic (+ 2 3))))\n"
      "(defglobal ?*g* = (+ 3 4))\n";
   const char *const MakeOfEveryDefault =
      "(progn (reset) (assert (t)) (make-instance a of A) (printout t (fact-slot-value 1 a) \" \" (send [a] get-x)"
      " \" \" ?*g* crlf))";

   /* The default of the first class slot with a dynamic default becomes
      expression index. */
   bool ClassDefaultBecomes(std::string &image, const ImageLayout &layout, std::int32_t index)
     {
      if (index == -1) return false;
      for (std::size_t i = 0; i < layout.ClassSlotCount(image); i++)
        {
         std::size_t at = layout.ClassSlotRecord(image, i);
         if (! (ImageLayout::Long(image, at) & (1 << 6))) continue;
         ImageLayout::SetLong(image, at + 12, index);
         return true;
        }
      return false;
     }
  }

/* Slot defaults and the values of globals are evaluated wherever a fact or
   instance is made or a reset runs, and read no procedure's frame or
   match: an image whose default or global value reads one is refused. */
TEST_F(BloadTest, DefaultsReadingAFrameAreRefused)
  {
   const damageCase cases[] = {
      { "a template slot's default is a deffunction's parameter", DefaultsOfEveryKind,
        [](std::string &image, const ImageLayout &layout)
          {
           std::int32_t parameter = layout.IndexOfType(image, PROC_PARAM);
           if (parameter == -1) return false;
           ImageLayout::SetLong(image, layout.TemplateSlotRecord(image, 0) + 12, parameter);
           return true;
          },
        MakeOfEveryDefault, "3 5 7\n" },
      { "a global's value is a deffunction's parameter", DefaultsOfEveryKind,
        [](std::string &image, const ImageLayout &layout)
          {
           std::int32_t parameter = layout.IndexOfType(image, PROC_PARAM);
           std::size_t modules = (std::size_t) ImageLayout::Long(image, layout.storage.at("defglobal") + 4);
           if (parameter == -1) return false;
           ImageLayout::SetLong(image, layout.data.at("defglobal") + 12 * modules + 12, parameter);
           return true;
          },
        MakeOfEveryDefault, "3 5 7\n" },
   };
   ExpectEachDamagedImageRefused(cases);

   SCOPED_TRACE("a class slot's dynamic default is a deffunction's parameter");
   const std::string original = ImageOf(DefaultsOfEveryKind);
   ImageLayout layout(original);
   ASSERT_TRUE(layout.valid);
   std::string damaged = original;
   ASSERT_TRUE(ClassDefaultBecomes(damaged, layout, layout.IndexOfType(damaged, PROC_PARAM)));
   ExpectRefusedWhereTheOriginalRuns(damaged, original,
                                     "[OBJBIN3] A slot's dynamic default reads what no default can read.\n",
                                     MakeOfEveryDefault, "3 5 7\n");
  }
