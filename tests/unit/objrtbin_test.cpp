/*
 * Saves programs with object patterns as binary images, loads them again and checks that the
 * object network either comes back the same or is refused. Network turns the live network into one
 * string that can be compared, and SectionOf finds the network's records among the bytes of an
 * image. The round trip compares that string, and the output of Session, between the source
 * program and the loaded image. The damage tests take their offsets from the layout, change the
 * bytes of an image and load the result. A clear separates the steps that share one environment,
 * so its place in the order matters.
 */
#include <functional>
#include <initializer_list>
#include <string>

#include "image_layout.h"
#include "image_test.h"
#include "objrtbld.h"
#include "objrtmch.h"
#include "rulebin.h"

namespace
  {
   /* Classes in two modules with multiple inheritance, handlers,
      definstances and rules with object patterns on single and multifield
      slots beside a fact pattern. */
   const char *const Program =
      "(defmodule MAIN (export ?ALL))\n"
      "(defclass PART (is-a USER) (slot weight (default 1)) (multislot tags))\n"
      "(defclass TAGGED (is-a USER) (slot label (default none)))\n"
      "(defclass GEAR (is-a PART TAGGED) (slot teeth (default 12)))\n"
      "(defmessage-handler GEAR show () (printout t ?self:teeth crlf))\n"
      "(definstances parts (g1 of GEAR (tags red big) (weight 5)) (g2 of GEAR (tags blue)) (p1 of PART))\n"
      "(deftemplate count (slot n))\n"
      "(deffacts start (count (n 0)))\n"
      "(defrule heavy (object (is-a GEAR) (weight ?w&:(> ?w 2)) (tags $? red $?)) =>\n"
      "   (printout t \"heavy \" ?w crlf))\n"
      "(defrule single (count (n ?n)) (object (is-a PART) (name ?i) (tags ?t)) =>\n"
      "   (printout t \"single \" ?i \" \" ?t crlf))\n"
      "(defrule labelled (object (is-a TAGGED) (label none)) (object (is-a GEAR) (teeth 12)) =>)\n"
      "(defmodule OTHER (import MAIN ?ALL))\n"
      "(defclass OTHER::WIDGET (is-a PART) (slot size (default 3)))\n"
      "(definstances OTHER::w (w1 of WIDGET (tags one)))\n"
      "(defrule OTHER::widgets (object (is-a WIDGET) (size ?s) (tags $?t)) =>\n"
      "   (printout t \"widget \" ?s \" \" ?t crlf))\n";

   // Changing the tags of g2 after the first run makes the network match a slot change as well.
   // Before and after it g2 has exactly one tag, so single matches it both times, while heavy
   // never does: its weight stays at the default 1 and the test wants more than 2.
   const char *const Session =
      "(progn (set-current-module MAIN) (reset) (focus MAIN OTHER) (agenda *) (instances *) (run)"
      " (send [g2] put-tags red) (agenda) (run))";

   class ObjectPatternImageTest : public ImageTest
     {
      protected:
         /* The nodes of the network in the order images number them. */
         std::string Network()
           {
            // Only the presence of a test or a terminal node is noted, not its content. A node
            // with slotNameID 4, whichField 1, a test, a terminal node and time tag 0 reads
            // n4.1ta@0. The blank that ends each entry is needed by the round-trip test, which
            // uses it to find where a time tag stops.
            std::string seen;
            for (OBJECT_PATTERN_NODE *node = ObjectNetworkPointer(theEnv); node != nullptr;)
              {
               seen += "n" + std::to_string(node->slotNameID) + "." + std::to_string(node->whichField) +
                       (node->networkTest != nullptr ? "t" : "") + (node->alphaNode != nullptr ? "a" : "") +
                       "@" + std::to_string(node->matchTimeTag) + " ";
               node = NextPatternNodeInPreorder(node);
              }
            for (OBJECT_ALPHA_NODE *alpha = ObjectNetworkTerminalPointer(theEnv); alpha != nullptr;
                 alpha = alpha->nxtTerminal)
              { seen += std::string("T") + (alpha->slotbmp != nullptr ? "s" : "") + " "; }
            return seen;
           }

         /* Where the object network's records lie in an image. */
         struct NetworkSection
           {
            std::size_t counts;
            std::size_t alphas;
            std::size_t patterns;
           };

         NetworkSection SectionOf(const std::string &image)
           {
            ImageLayout layout(image);
            // A fatal assertion returns without a value, which a function with a result does not
            // allow, so a bad layout is recorded as a failure here and the function goes on.
            EXPECT_TRUE(layout.valid);
            NetworkSection s;
            s.counts = layout.storage["object patterns"];
            s.alphas = layout.data["object patterns"];
            // The terminal nodes come first, 32 bytes each, and the intermediate nodes follow
            // directly. With 5 terminal nodes the intermediate ones start 160 bytes after
            // s.alphas.
            s.patterns = s.alphas + 32 * (std::size_t) ImageLayout::Long(image, s.counts);
            return s;
           }
     };
  }

/* A program without object patterns writes 8, 0, 0 and no records, and
   loads with both anchors empty. */
TEST_F(ObjectPatternImageTest, EmptyNetworkWritesNoRecords)
  {
   std::string image = ImageOf("(defclass A (is-a USER))");
   NetworkSection s = SectionOf(image);
   // The word in front of the counts is their length in bytes: two counts of four bytes make 8,
   // even when both counts are 0.
   EXPECT_EQ(ImageLayout::Long(image, s.counts - 4), 8);
   EXPECT_EQ(ImageLayout::Long(image, s.counts), 0);
   EXPECT_EQ(ImageLayout::Long(image, s.counts + 4), 0);
   EXPECT_EQ(ImageLayout::Long(image, s.alphas - 4), 0);
   ASSERT_TRUE(Bload(image));
   EXPECT_EQ(ObjectNetworkPointer(theEnv), nullptr);
   EXPECT_EQ(ObjectNetworkTerminalPointer(theEnv), nullptr);
  }

/* The loaded network has the nodes, sibling order, terminal order and
   tests of the saved one, every match time tag 0; the rules then behave
   as those of the source, and the same source gives the same bytes. */
TEST_F(ObjectPatternImageTest, RoundTripKeepsTheNetworkAndItsBehaviour)
  {
   LoadProgram(theEnv, Program);
   Run("(progn (reset) (run))");
   // The network has to be read before the clear takes it away. Matching has already run by now,
   // so the tags in this string may differ from 0.
   std::string network = Network();
   Run("(clear)");
   LoadProgram(theEnv, Program);
   // The session runs on a freshly loaded program, just as it will after the image is loaded;
   // facts, instances or time tags left from the first run could otherwise change the output.
   std::string source = Run(Session);
   // Guards the comparison below: two sessions in which nothing fired would also be equal. The 5
   // is the weight of g1, which has red among its tags.
   ASSERT_NE(source.find("heavy 5"), std::string::npos) << source;
   Run("(clear)");

   std::string image = ImageOf(Program);
   EXPECT_EQ(ImageOf(Program), image);
   ASSERT_TRUE(Bload(image));
   std::string loaded = Network();
   // Rewrites the text from each @ up to the next blank, so n4.1ta@37 becomes n4.1ta@0. The
   // terminal entries have no @ and stay as they are.
   for (std::size_t at = network.find('@'); at != std::string::npos; at = network.find('@', at + 1))
     { network.replace(at, network.find(' ', at) - at, "@0"); }
   EXPECT_EQ(loaded, network);
   EXPECT_EQ(Run(Session), source);
   Run("(clear)");
   EXPECT_EQ(ObjectNetworkPointer(theEnv), nullptr);
   // Once the image is cleared, the environment must again build a network from source and match
   // instances against it.
   LoadProgram(theEnv, "(defclass Z (is-a USER) (slot q)) (defrule z (object (is-a Z) (q 1)) =>)");
   EXPECT_EQ(Run("(progn (make-instance z of Z (q 1)) (agenda))"), "0      z: [z]\nFor a total of 1 activation.\n");
  }

/* Hand-damaged networks are refused with their reason, and the clear that
   follows leaves the system classes. */
TEST_F(ObjectPatternImageTest, UnsoundNetworksAreRefused)
  {
   const std::string image = ImageOf(Program);
   const NetworkSection s = SectionOf(image);
   const std::int32_t alphaCount = ImageLayout::Long(image, s.counts);
   // Some changes below write to the second record, 32 bytes in, so the network must have more
   // than one terminal node.
   ASSERT_GT(alphaCount, 3);

   struct damage
     {
      const char *what;
      std::function<void(std::string &)> change;
      const char *message;
     };
   /* A constant test (a 4-byte record) given the packed record of a
      variable fetch (8 bytes). */
   ImageLayout layout(image);
   // Walks the 16-byte expression records and returns the offset of the first whose type, two
   // bytes with the low one first, is among those wanted. The result 0 means that none was found,
   // which the assertions below rule out before the offsets are used.
   auto firstOfTypes = [&](std::initializer_list<unsigned> types)
     {
      for (std::size_t at = layout.expressions; at < layout.expressions + 16 * 4096 && at + 16 <= image.size(); at += 16)
        {
         unsigned type = (unsigned char) image[at] | ((unsigned char) image[at + 1] << 8);
         for (unsigned wanted : types) { if (type == wanted) return at; }
        }
      return (std::size_t) 0;
     };
   const std::size_t constantTest = firstOfTypes({ OBJ_PN_CONSTANT });
   const std::size_t variableFetch = firstOfTypes({ OBJ_GET_SLOT_PNVAR1, OBJ_GET_SLOT_JNVAR1 });
   ASSERT_NE(constantTest, 0u);
   ASSERT_NE(variableFetch, 0u);

   // Records link to each other by index, and the order of the nodes limits which indexes are
   // valid. A child directly follows its parent, so 2 is wrong as the level below node 0. A right
   // sibling or next terminal lies further on, so 0 is wrong for record 1. The packed-record case
   // leaves the type of the constant test alone and changes only the index at byte 4.
   const damage cases[] =
     {
      { "a packed record of the wrong size",
        [&](std::string &i) { ImageLayout::SetLong(i, constantTest + 4, ImageLayout::Long(i, variableFetch + 4)); },
        "A test of the object networks has a packed record of the wrong size." },
      { "storage of another length", [&](std::string &i) { ImageLayout::SetLong(i, s.counts - 4, 12); }, nullptr },
      { "intermediate nodes without terminal nodes", [&](std::string &i) { ImageLayout::SetLong(i, s.counts, 0); },
        "The object pattern network has terminal nodes without intermediate nodes or the reverse." },
      { "right sibling back to the root", [&](std::string &i) { ImageLayout::SetLong(i, s.patterns + 32 + 24, 0); },
        "An intermediate node of the object pattern network is linked out of order." },
      { "level below not the next node", [&](std::string &i) { ImageLayout::SetLong(i, s.patterns + 12, 2); },
        "An intermediate node of the object pattern network is linked out of order." },
      { "next terminal backwards", [&](std::string &i) { ImageLayout::SetLong(i, s.alphas + 32 + 28, 0); },
        "A terminal node of the object pattern network is linked out of order." },
      { "terminal of no node", [&](std::string &i) { ImageLayout::SetLong(i, s.alphas + 20, -1); },
        "A terminal node of the object pattern network is linked out of order." },
      { "reserved flag bits", [&](std::string &i) { ImageLayout::SetLong(i, s.patterns, 1 << 20); },
        "An intermediate node of the object pattern network is linked out of order." },
      { "a slot no class has", [&](std::string &i) { ImageLayout::SetLong(i, s.patterns + 32 + 4, 5000); },
        "A pattern of the object pattern network names a class or slot the image lacks." },
     };

   for (const damage &d : cases)
     {
      std::string damaged = image;
      d.change(damaged);
      EXPECT_FALSE(Bload(damaged)) << d.what;
      std::string seen = capture->Take();
      // A case without a message asks only for the general load error checked next, not for a
      // particular reason.
      if (d.message != nullptr)
        { EXPECT_NE(seen.find(std::string("[OBJRTBIN1] ") + d.message), std::string::npos) << d.what << ": " << seen; }
      EXPECT_NE(seen.find("[BLOAD4]"), std::string::npos) << d.what << ": " << seen;
      // The count would be higher if PART, GEAR or another class of the image had survived the
      // failed load.
      EXPECT_EQ(Run("(length$ (get-defclass-list))"), "17\n") << d.what;
      EXPECT_EQ(ObjectNetworkPointer(theEnv), nullptr) << d.what;
      Run("(clear)");
     }
  }

/* Truncated and corrupted images holding classes, handlers, definstances
   and object patterns are refused or loaded whole: never a crash, a leak
   or a sanitizer report. What a damaged image would evaluate is not run:
   a changed function index may name any function. */
TEST_F(ObjectPatternImageTest, DamagedObjectImagesAreRefusedOrLoadedWhole)
  {
   const std::string image = ImageOf(Program);
   ImageLayout layout(image);
   ASSERT_TRUE(layout.valid);
   const std::size_t from = layout.expressions;
   ASSERT_LT(from + 100, image.size());

   auto [trials, refused] = LoadDamagedImages(image, { from, 50, from, 2000, 3, 20261227 });
   // Some changed bytes still give an image that loads, so not every trial has to be refused. The
   // division drops the remainder: of 2000 trials at least 501 must be refused.
   EXPECT_GT(refused, trials / 4);
   EXPECT_EQ(Run("(length$ (get-defclass-list))"), "17\n");
  }
