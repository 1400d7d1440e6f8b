/*
 * Saves programs of classes and message handlers as binary images, loads them back, and checks
 * that the loaded classes answer as the source did, that a refused load leaves only what a clear
 * leaves, and that a save or load which must fail says why. ObjectImageTest supplies the two
 * repeated checks: Looking gathers the output of a fixed series of commands for comparison, and
 * ExpectSystemClassesOnly examines an environment after a clear or a refused load. ClassSection
 * computes where each kind of record begins in an image, so that the damage tests can change one
 * field of a copy and load it.
 */
#include <functional>
#include <string>
#include <vector>

#include "image_layout.h"
#include "image_test.h"

namespace
  {
   /* Classes in two modules with multiple inheritance, shared and local
      slots, static, dynamic and create$ defaults, constraints and the four
      kinds of handlers. */
   const char *const Program =
      "(defmodule MAIN (export ?ALL))\n"
      "(defclass PERSON (is-a USER)\n"
      "   (slot name-of (default \"nobody\"))\n"
      "   (slot age (type INTEGER) (range 0 150) (default (+ 1 2)))\n"
      "   (multislot tags (default (create$)))\n"
      "   (multislot colours (default red green))\n"
      "   (slot made (default-dynamic (+ 2 3)))\n"
      "   (slot population (storage shared) (default 0)))\n"
      "(defclass WORKER (is-a PERSON) (slot salary (default 100) (visibility public)))\n"
      "(defclass STUDENT (is-a PERSON) (slot school (create-accessor read)))\n"
      "(defclass INTERN (is-a WORKER STUDENT))\n"
      "(defmessage-handler PERSON greet () (printout t \"hello from \" ?self:name-of crlf))\n"
      "(defmessage-handler WORKER greet before () (printout t \"worker before\" crlf))\n"
      "(defmessage-handler STUDENT greet after () (printout t \"student after\" crlf))\n"
      "(defmessage-handler INTERN greet around ()\n"
      "   (printout t \"around in\" crlf) (call-next-handler) (printout t \"around out\" crlf))\n"
      "(defmessage-handler PERSON count-me ($?by) (bind ?self:population (+ ?self:population 1)))\n"
      "(defmodule OTHER (import MAIN ?ALL))\n"
      "(defclass GADGET (is-a USER) (slot owner (type INSTANCE-NAME)))\n"
      "(defmessage-handler GADGET owned-by () ?self:owner)\n";

   /* What the environment shows of its classes and instances. */
   const char *const Looks[] =
     {
      "(describe-class PERSON)", "(describe-class WORKER)", "(describe-class INTERN)",
      "(describe-class OTHER::GADGET)", "(preview-send INTERN greet)", "(list-defclasses *)",
      "(browse-classes)", "(class-slots INTERN inherit)", "(get-defmessage-handler-list INTERN inherit)",
      "(slot-default-value INTERN age)", "(slot-default-value INTERN tags)",
      "(progn (make-instance i1 of INTERN (name-of \"ann\")) (send [i1] greet) (send [i1] count-me 1))",
      "(progn (make-instance p1 of PERSON) (send [p1] count-me) (send [p1] print) (send [i1] print))",
      "(progn (set-current-module OTHER) (make-instance g of GADGET (owner [i1])) (send [g] owned-by))",
      "(instances *)", "(slot-range PERSON age)", "(slot-types PERSON age)"
     };

   class ObjectImageTest : public ImageTest
     {
      protected:
         // Runs Looks in order and joins each command with its output, so that a mismatch shows
         // which command differed. The order matters: i1, made by one command, is printed and used
         // as an owner by later ones. The commands also leave instances behind, so a second call
         // can only match the first once a clear has removed them.
         std::string Looking()
           {
            std::string seen;
            // One command of Looks moves to module OTHER, so MAIN is made current before the
            // series and again after it. Names without a module, such as PERSON and INTERN, depend
            // on this.
            Run("(set-current-module MAIN)");
            for (const char *command : Looks) seen += std::string(command) + "\n" + Run(command);
            Run("(set-current-module MAIN)");
            return seen;
           }

         /* What clear leaves of the classes. */
         void ExpectSystemClassesOnly()
           {
            // No image may still count as loaded, since the defclass further down is accepted only
            // without one.
            EXPECT_FALSE(Bloaded(theEnv));
            EXPECT_EQ(Run("(get-defmodule-list)"), "(MAIN)\n");
            EXPECT_EQ(Run("(length$ (get-defclass-list))"), "17\n");
            EXPECT_EQ(Run("(message-handler-existp USER init primary)"), "TRUE\n");
            // The slot names is-a and name must have their fixed ids again; while an image is
            // loaded, looking up is-a gives -1 instead.
            EXPECT_EQ(FindSlotNameID(theEnv, (SYMBOL_HN *) EnvAddSymbol(theEnv, "is-a")), ISA_ID);
            EXPECT_EQ(FindSlotNameID(theEnv, (SYMBOL_HN *) EnvAddSymbol(theEnv, "name")), NAME_ID);
            // Defining and using a class shows that the tables work and not merely that the counts
            // are right. This leaves class Z and instance z behind, so a caller that checks again
            // must clear first, or it would count 18 classes.
            EXPECT_EQ(Run("(defclass Z (is-a USER) (slot q))"), "");
            EXPECT_EQ(Run("(progn (make-instance z of Z) (send [z] get-q))"), "nil\n");
           }
     };

   /* The offsets of the defclass section's records in an image. */
   struct ClassSection
     {
      std::size_t counts;
      std::size_t classes;
      std::size_t links;
      std::size_t slotNames;
      std::size_t slots;
      std::size_t maps;
      std::size_t handlerMaps;
      std::size_t expressions;

      // Walks the section in the order its records are written, adding record size times count at
      // each step. With the system classes alone, count(0) is 1 and count(1) is 17, so classes is
      // 12 bytes into the data and links is 80 * 17 = 1360 bytes after that. The offsets mean
      // something only for a valid layout; a constructor cannot use a fatal assertion, so an
      // invalid one is reported and the arithmetic still runs.
      explicit ClassSection(const std::string &image)
        {
         ImageLayout layout(image);
         EXPECT_TRUE(layout.valid);
         counts = layout.storage["defclass"];
         // The counts are consecutive four-byte numbers, nine in all; the ninth, at offset 32, is
         // the number of class ids and takes no part in these offsets.
         auto count = [&](int k) { return (std::size_t) ImageLayout::Long(image, counts + 4 * (std::size_t) k); };
         classes = layout.data["defclass"] + 12 * count(0);
         links = classes + 80 * count(1);
         slotNames = links + 4 * count(2);
         slots = slotNames + 16 * count(3);
         // The 4 * count(5) skips the instance templates, which lie between the slots and the
         // slot-name maps and have no offset of their own here.
         maps = slots + 24 * count(4) + 4 * count(5);
         // Steps over the slot-name maps and then the 28-byte handler records to reach the handler
         // order maps.
         handlerMaps = maps + 4 * count(6) + 28 * count(7);
         expressions = layout.expressions;
        }
     };
  }

TEST_F(ObjectImageTest, LoadedClassesBehaveAsTheirSource)
  {
   // Slot ranges and types are written only while dynamic checking is on; without this the loaded
   // PERSON would show an unbounded age and the comparison would fail.
   EnvSetDynamicConstraintChecking(theEnv, TRUE);
   LoadProgram(theEnv, Program);
   std::string source = Looking();
   // The save comes after count-me has changed the shared slot population. The equality below
   // therefore also requires the loaded classes to start again from the slot's default and not
   // from the value it had when saved.
   ASSERT_TRUE(EnvBsave(theEnv, scratch.Path("image.bin").c_str()));
   Run("(clear)");

   ASSERT_TRUE(EnvBload(theEnv, scratch.Path("image.bin").c_str()));
   EXPECT_EQ(Looking(), source);
   // Comparing two outputs would not notice both being wrong, so the handler order is spelled out
   // as well: around encloses before, primary and after.
   EXPECT_NE(source.find("around in\nworker before\nhello from ann\nstudent after\naround out\n"),
             std::string::npos) << source;
  }

TEST_F(ObjectImageTest, SameClassesGiveTheSameBytes)
  {
   // Anything in the image that depended on addresses or on leftover memory could differ between
   // the two builds.
   std::string first = ImageOf(Program);
   EXPECT_EQ(ImageOf(Program), first);
  }

/* A static default is saved as its value, an empty multifield as a call of
   create$ and a dynamic default as its expression. */
TEST_F(ObjectImageTest, DefaultsKeepTheirKind)
  {
   ASSERT_TRUE(Bload(ImageOf("(defclass C (is-a USER) (slot s (default (+ 1 2))) (multislot e (default (create$)))\n"
                             "   (multislot m (default (create$ a b))) (slot d (default-dynamic (gensym*))))\n")));
   EXPECT_EQ(Run("(slot-default-value C s)"), "3\n");
   EXPECT_EQ(Run("(slot-default-value C e)"), "()\n");
   EXPECT_EQ(Run("(slot-default-value C m)"), "(a b)\n");
   // Two instances get different symbols only if gensym* is evaluated for each of them; a default
   // saved as a value would make eq return TRUE.
   EXPECT_EQ(Run("(progn (make-instance c1 of C) (make-instance c2 of C) (eq (send [c1] get-d) (send [c2] get-d)))"),
             "FALSE\n");
   EXPECT_EQ(Run("(send [c1] get-s)"), "3\n");
  }

TEST_F(ObjectImageTest, ConstraintsTravelOnlyWithDynamicChecking)
  {
   const char *program = "(defclass C (is-a USER) (slot age (type INTEGER) (range 0 150)))\n";
   ASSERT_TRUE(Bload(ImageOf(program)));
   // Dynamic checking was off during the save, so the 0 to 150 range is not in the image and the
   // slot reads as unbounded.
   EXPECT_EQ(Run("(slot-range C age)"), "(-oo +oo)\n");
   Run("(clear)");

   EnvSetDynamicConstraintChecking(theEnv, TRUE);
   ASSERT_TRUE(Bload(ImageOf(program)));
   EXPECT_EQ(Run("(slot-range C age)"), "(0 150)\n");
   EXPECT_NE(Run("(make-instance c of C (age 200))").find("[CSTRNCHK1]"), std::string::npos);
  }

TEST_F(ObjectImageTest, WatchFlagsApplyToLoadedClassesAndHandlers)
  {
   std::string image = ImageOf(Program);
   // The watches are turned on after the image bytes were taken, so the trace below has to come
   // from the settings of the loading environment.
   Run("(watch instances)");
   Run("(watch message-handlers)");
   ASSERT_TRUE(Bload(image));
   std::string seen = Run("(make-instance w of WORKER)");
   EXPECT_NE(seen.find("==> instance [w] of WORKER"), std::string::npos) << seen;
   EXPECT_NE(seen.find("HND >> init primary in class USER"), std::string::npos) << seen;
   EXPECT_EQ(Run("(get-defmessage-handler-list WORKER)").size() > 2, true);
  }

/* Class ids, holes included, are those of the saving environment. */
TEST_F(ObjectImageTest, ClassIdsAndTheirHolesSurvive)
  {
   LoadProgram(theEnv, "(defclass A (is-a USER)) (defclass B (is-a USER)) (defclass C (is-a USER))\n");
   // Removing a class from between two others leaves a gap in the ids, which a load that
   // renumbered classes would close.
   Run("(undefclass B)");
   Run("(defclass D (is-a USER))");
   struct defclassData *data = DefclassData(theEnv);
   std::vector<std::pair<std::string, unsigned>> ids;
   // Names and ids are kept rather than class pointers, because the clear below frees the classes
   // and the load makes new records.
   for (const char *name : { "A", "C", "D" })
     { ids.emplace_back(name, ((DEFCLASS *) EnvFindDefclass(theEnv, name))->id); }
   unsigned idCount = data->ClassIdCount;
   ASSERT_TRUE(EnvBsave(theEnv, scratch.Path("image.bin").c_str()));
   Run("(clear)");

   ASSERT_TRUE(EnvBload(theEnv, scratch.Path("image.bin").c_str()));
   EXPECT_EQ(data->ClassIdCount, idCount);
   for (auto &[name, id] : ids)
     {
      // Must stop the test on failure, because the next line uses id as an index into ClassById.
      ASSERT_LT(id, data->ClassIdCount);
      EXPECT_EQ(data->ClassById[id], EnvFindDefclass(theEnv, name.c_str())) << name;
     }
   // ids[0] is A, and the entry right after it must be empty: the hole is stored as a null
   // pointer, which code walking ClassById has to expect.
   EXPECT_EQ(data->ClassById[ids[0].second + 1], nullptr);
  }

TEST_F(ObjectImageTest, ClearAfterLoadRestoresTheSystemClasses)
  {
   ASSERT_TRUE(Bload(ImageOf(Program)));
   EXPECT_EQ(FindSlotNameID(theEnv, (SYMBOL_HN *) EnvAddSymbol(theEnv, "is-a")), -1);
   // Constructs cannot be defined while an image is loaded, so the definition is answered with an
   // error until the clear.
   EXPECT_NE(Run("(defclass Y (is-a USER))").find("[BLOAD1]"), std::string::npos);
   Run("(clear)");
   ExpectSystemClassesOnly();
  }

TEST_F(ObjectImageTest, SystemClassesAloneStillFillTheSection)
  {
   std::string image = ImageOf("");
   ClassSection section(image);
   std::vector<int> counts;
   for (int k = 0; k < 9; k++) counts.push_back(ImageLayout::Long(image, section.counts + 4 * (std::size_t) k));
   // One module record, 17 classes, no slot names, slots, templates or maps, 8 handlers and 17
   // class ids. The number of links is compared with itself, which leaves it open.
   EXPECT_EQ(counts, (std::vector<int>{ 1, 17, counts[2], 0, 0, 0, 0, 8, 17 }));
   ASSERT_TRUE(Bload(image));
   EXPECT_EQ(Run("(length$ (get-defclass-list))"), "17\n");
  }

TEST_F(ObjectImageTest, AnAddressInAStaticDefaultRefusesTheSave)
  {
   // The reset creates initial-object, which must exist when the defclass is read because a static
   // default is evaluated at that moment.
   Run("(reset)");
   Run("(defclass H (is-a USER) (slot a (default (instance-address [initial-object]))))");
   EXPECT_FALSE(EnvBsave(theEnv, scratch.Path("h.bin").c_str()));
   EXPECT_NE(capture->Take().find(
                "[OBJBIN2] The default of slot a of class H holds an address, which binary images do not hold.\n"),
             std::string::npos);
  }

/* A load abandoned for undefined functions leaves the classes a clear
   makes. */
TEST_F(ObjectImageTest, AbandonedLoadLeavesTheSystemClassesAndHandlers)
  {
   // A second environment is needed because the handler must call a function that the loading
   // environment does not define.
   void *writer = CreateEnvironment();
   ASSERT_NE(writer, nullptr);
   EnvDefineFunction2(writer, "host-only", 'i', PTIF EnvRtnArgCount, "EnvRtnArgCount", "00");
   scratch.Write("host.vtx", "(defclass K (is-a USER)) (defmessage-handler K run () (host-only))\n");
   SetPrintWhileLoading(writer, FALSE);
   ASSERT_EQ(EnvLoad(writer, scratch.Path("host.vtx").c_str()), 1);
   ASSERT_TRUE(EnvBsave(writer, scratch.Path("host.bin").c_str()));
   // Creating the writer made it the current environment, so theEnv is made current again before
   // the writer is destroyed.
   SetCurrentEnvironment(theEnv);
   DestroyEnvironment(writer);

   EXPECT_FALSE(EnvBload(theEnv, scratch.Path("host.bin").c_str()));
   EXPECT_NE(capture->Take().find("[BLOAD6]"), std::string::npos);
   ExpectSystemClassesOnly();
  }

TEST_F(ObjectImageTest, AnImageWithoutClassesIsRefused)
  {
   std::string image = ImageOf(Program);
   for (std::size_t at = image.find("defclass"); at != std::string::npos; at = image.find("defclass", at + 1))
     {
      // The zero byte test picks out the complete name and passes over longer words that merely
      // begin with it. Changing one letter keeps the length, so no offset in the image moves.
      if (image[at + 8] == '\0') image[at + 7] = 'z';
     }
   EXPECT_FALSE(Bload(image));
   EXPECT_NE(capture->Take().find("[BLOAD4]"), std::string::npos);
   ExpectSystemClassesOnly();
  }

/* Hand-made damage to one record of the class section: each is refused
   with what is wrong, and leaves the environment as clear leaves it. */
TEST_F(ObjectImageTest, DamagedClassRecordsAreRefused)
  {
   const std::string image = ImageOf(Program);
   const ClassSection s(image);
   // The 17 system classes come first, so this is the record of PERSON, the first class of
   // Program.
   const std::size_t firstUserClass = s.classes + 80 * 17;
   // Valid ids run from 0 to idCount - 1, which makes idCount itself the smallest id out of range.
   const std::int32_t idCount = ImageLayout::Long(image, s.counts + 32);

   struct damage
     {
      const char *what;
      std::function<void(std::string &)> change;
      const char *message;
     };
   // Most values lie just outside a rule. The slot-name table has 167 buckets, 0 to 166, so 167 is
   // the first that does not exist; id 16 already belongs to the last system class; slot-name ids
   // 0 and 1 are kept for is-a and name. The length at counts - 4 becomes 32 where nine four-byte
   // counts need 36. The 7 put in the handler order map is a possible index among eight handlers,
   // but now stands there twice.
   const damage cases[] =
     {
      { "class id out of range", [&](std::string &i) { ImageLayout::SetShort(i, firstUserClass + 14, (unsigned) idCount); },
        "A class id is outside the image's class ids or taken twice." },
      { "class id taken twice", [&](std::string &i) { ImageLayout::SetShort(i, firstUserClass + 14, 16); },
        "A class id is outside the image's class ids or taken twice." },
      { "slot name in bucket 167", [&](std::string &i) { ImageLayout::SetLong(i, s.slotNames + 4, 167); },
        "A slot name is not in the bucket of the slot-name table its name hashes to." },
      { "reserved slot-name id", [&](std::string &i) { ImageLayout::SetLong(i, s.slotNames, 1); },
        "A slot-name id is reserved or too large." },
      { "default calling a function", [&](std::string &i)
          {
           /* The first slot, name-of, has the static default "nobody". */
           std::size_t e = s.expressions + 16 * (std::size_t) ImageLayout::Long(i, s.slots + 12);
           // Type 30 marks a function call, so the constant "nobody" turns into a call, which a
           // static default may not contain.
           ImageLayout::SetShort(i, e, 30);
           ImageLayout::SetLong(i, e + 4, 0);
          },
        "A static slot default is not made of constants." },
      { "storage of another length", [&](std::string &i) { ImageLayout::SetLong(i, s.counts - 4, 32); },
        "The storage of the image's classes is not 36 bytes long." },
      /* FLOAT's links: its superclass NUMBER, then its precedence list
         from itself on. */
      { "precedence not led by its class", [&](std::string &i) { ImageLayout::SetLong(i, s.links + 4, 1); },
        "The image's class hierarchy does not hold together." },
      { "first class not FLOAT", [&](std::string &i) { ImageLayout::SetShort(i, s.classes + 12, 0); },
        "The image's first nine classes are not those of the primitive types." },
      { "map disagreeing with the template", [&](std::string &i) { ImageLayout::SetLong(i, s.maps + 8, 0); },
        "A class's slots, instance template and slot-name map disagree." },
      { "handler order map not a permutation", [&](std::string &i) { ImageLayout::SetLong(i, s.handlerMaps, 7); },
        "A class's handlers or handler order map disagree." },
      { "link to no class", [&](std::string &i) { ImageLayout::SetLong(i, s.links, 999); },
        "A class link names no class." },
      { "class of no module", [&](std::string &i) { ImageLayout::SetLong(i, firstUserClass + 4, 5); },
        "A class's name, module or next class is not in the image." },
     };

   for (const damage &d : cases)
     {
      // Each case changes a fresh copy, so exactly one record is wrong and the expected message
      // cannot come from an earlier case.
      std::string damaged = image;
      d.change(damaged);
      EXPECT_FALSE(Bload(damaged)) << d.what;
      std::string seen = capture->Take();
      EXPECT_NE(seen.find(std::string("[OBJBIN3] ") + d.message), std::string::npos) << d.what << ": " << seen;
      EXPECT_NE(seen.find("[BLOAD4]"), std::string::npos) << d.what << ": " << seen;
      ExpectSystemClassesOnly();
      // Removes the class Z and instance z that ExpectSystemClassesOnly made, so that the next
      // case starts from the 17 system classes.
      Run("(clear)");
     }
  }

/* A parameter number beyond the handler's own (?self is the first) would
   read past the arguments of the message. */
TEST_F(ObjectImageTest, HandlerReferringToAParameterItLacksIsRefused)
  {
   const std::string image = ImageOf("(defclass A (is-a USER))\n"
                                     "(defmessage-handler A sub (?a ?b) (- ?a ?b))\n");
   const char *send = "(send (make-instance a of A) sub 5 2)";
   ImageLayout layout(image);
   ASSERT_TRUE(layout.valid);
   /* The bit map of the reference to ?b, the third parameter, after its
      length byte; the damage makes it the 65536th. */
   std::size_t at = image.find(std::string("\x04\x03\x00\x00\x00", 5), layout.bitMaps);
   ASSERT_NE(at, std::string::npos);
   // The same five bytes could also occur by chance later in the image; a match before the
   // expressions lies among the bit maps.
   ASSERT_LT(at, layout.expressions);
   std::string damaged = image;
   // The two shorts together form one little-endian number: 3 is stored as 03 00 00 00, and a low
   // half of 0 with a high half of 1 gives 65536.
   ImageLayout::SetShort(damaged, at + 1, 0);
   ImageLayout::SetShort(damaged, at + 3, 1);

   EXPECT_FALSE(Bload(damaged));
   std::string seen = capture->Take();
   EXPECT_NE(seen.find("[OBJBIN3] A handler's actions refer to a parameter or local it does not have."), std::string::npos) << seen;
   EXPECT_NE(seen.find("[BLOAD4]"), std::string::npos) << seen;
   ExpectSystemClassesOnly();
   EXPECT_NE(Run(send).find("[PRNTUTIL1] Unable to find class A."), std::string::npos);
   Run("(clear)");
   // The undamaged image must still load and compute 5 - 2 = 3, which shows that the refusal was
   // due to the changed number and not to the handler itself.
   ASSERT_TRUE(Bload(image));
   EXPECT_EQ(Run(send), "3\n");
  }
