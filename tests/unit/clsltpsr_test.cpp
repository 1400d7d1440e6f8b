/*
 * Loads small class definitions and checks what the slot parser leaves in the slot descriptors.
 * Describe flattens one descriptor into a line of text, so a table row can state the expected
 * result as one string. The table test clears the environment before each row, runs the row's
 * constructs in order and compares that line. The other two tests cover the class defaults mode
 * and the field counts in the constraint records.
 */
#include <string>
#include <vector>

#include "fixture.h"

namespace
  {
   class SlotFacetTest : public EnvironmentTest
     {
      protected:
         /* The flags a slot has set, in record order, its default and its
            override message when that is not the put- handler's name. */
         std::string Describe(const char *className, const char *slotName)
           {
            DEFCLASS *cls = (DEFCLASS *) EnvFindDefclass(theEnv, className);
            if (cls == nullptr) return "no class";
            SLOT_DESC *sd = FindClassSlot(cls, (SYMBOL_HN *) EnvAddSymbol(theEnv, slotName));
            if (sd == nullptr) return "no slot";

            std::string text;
            // The space goes in front of a word, so the list never ends in one. Names come out in
            // the order of the calls below, which the expected strings must follow.
            auto flag = [&](unsigned set, const char *name)
              {
               if (! set) return;
               if (! text.empty()) text += " ";
               text += name;
              };
            flag(sd->shared, "shared");
            flag(sd->multiple, "multiple");
            flag(sd->composite, "composite");
            flag(sd->noInherit, "noInherit");
            flag(sd->noWrite, "noWrite");
            flag(sd->initializeOnly, "initializeOnly");
            flag(sd->dynamicDefault, "dynamic");
            flag(sd->defaultSpecified, "given");
            flag(sd->noDefault, "noDefault");
            flag(sd->reactive, "reactive");
            flag(sd->publicVisibility, "public");
            flag(sd->createReadAccessor, "read");
            flag(sd->createWriteAccessor, "write");
            flag(sd->overrideMessageSpecified, "override");

            text += " default=";
            // The null test comes first because (default-dynamic) without an expression sets
            // dynamicDefault and still has no value. The dynamic test must precede the print,
            // since such a default is an expression and not the DATA_OBJECT the cast assumes.
            if (sd->defaultValue == nullptr) text += "none";
            else if (sd->dynamicDefault) text += "expression";
            else
              {
               // Output left in the capture by an earlier step would end up inside the
               // description.
               PrintDataObject(theEnv, STDOUT, (DATA_OBJECT *) sd->defaultValue);
               text += capture->Take();
              }
            // Compares symbol pointers, not text. With (override-message ?DEFAULT) the override
            // flag is set but the message stays the put- handler's name, so no message= part is
            // added.
            if (sd->overrideMessage != sd->slotName->putHandlerName)
              { text += std::string(" message=") + ValueToString(sd->overrideMessage); }
            return text;
           }
     };
  }

TEST_F(SlotFacetTest, FacetsSetTheSlotFlagsAndDefaults)
  {
   struct
     {
      // Superclasses come before the classes that name them; the last construct defines the class
      // described.
      std::vector<const char *> constructs;
      const char *className;
      const char *description;
     }
   // Read-only access with a static default comes out shared, while with default-dynamic it does
   // not. A static default is evaluated when the class is defined, so (+ 3 4) shows as 7. A
   // composite slot can take over the field kind too: C writes slot x, P has multislot x, and the
   // result carries multiple. What C states itself wins, as default 5 does over the inherited 3.
   cases[] =
     {
      { { "(defclass C (is-a USER) (slot x))" }, "C", "reactive read write default=nil" },
      { { "(defclass C (is-a USER) (multislot x))" }, "C", "multiple reactive read write default=()" },
      { { "(defclass C (is-a USER) (slot x (type INTEGER)))" }, "C", "reactive read write default=0" },
      { { "(defclass C (is-a USER) (slot x (access read-only)))" }, "C",
        "shared noWrite reactive read default=nil" },
      { { "(defclass C (is-a USER) (slot x (access initialize-only)))" }, "C",
        "initializeOnly reactive read write default=nil" },
      { { "(defclass C (is-a USER) (slot x (access read-only) (default-dynamic (gensym*))))" }, "C",
        "noWrite dynamic given reactive read default=expression" },
      { { "(defclass C (is-a USER) (slot x (storage shared) (visibility public)))" }, "C",
        "shared reactive public read write default=nil" },
      { { "(defclass C (is-a USER) (slot x (propagation no-inherit) (pattern-match non-reactive)))" },
        "C", "noInherit read write default=nil" },
      { { "(defclass C (is-a USER) (slot x (create-accessor read)))" }, "C",
        "reactive read default=nil" },
      { { "(defclass C (is-a USER) (slot x (create-accessor ?NONE)))" }, "C",
        "reactive default=nil" },
      { { "(defclass C (is-a USER) (slot x (override-message set-x)))" }, "C",
        "reactive read write override default=nil message=set-x" },
      { { "(defclass C (is-a USER) (slot x (override-message ?DEFAULT)))" }, "C",
        "reactive read write override default=nil" },
      { { "(defclass C (is-a USER) (slot x (default ?DERIVE)))" }, "C",
        "reactive read write default=nil" },
      { { "(defclass C (is-a USER) (slot x (default ?NONE)))" }, "C",
        "given noDefault reactive read write default=none" },
      { { "(defclass C (is-a USER) (slot x (default (+ 3 4))))" }, "C",
        "given reactive read write default=7" },
      { { "(defclass C (is-a USER) (multislot x (default-dynamic)))" }, "C",
        "multiple dynamic given reactive read write default=none" },
      /* Composite slots take what they do not say from the nearest slot
         they inherit, passing over no-inherit slots. */
      { { "(defclass P (is-a USER) (multislot x (default a b) (visibility public)"
          " (create-accessor read)))",
          "(defclass C (is-a P) (slot x (source composite)))" }, "C",
        "multiple composite given reactive public read default=(a b)" },
      { { "(defclass P (is-a USER) (slot x (default-dynamic (gensym*)) (override-message set-x)))",
          "(defclass C (is-a P) (slot x (source composite) (create-accessor write)))" }, "C",
        "composite dynamic given reactive write override default=expression message=set-x" },
      { { "(defclass P (is-a USER) (slot x (default 3) (storage shared)))",
          "(defclass M (is-a P) (slot x (propagation no-inherit) (default 4)))",
          "(defclass C (is-a M) (slot x (source composite)))" }, "C",
        "shared composite given reactive read write default=3" },
      { { "(defclass P (is-a USER) (slot x (default 3)))",
          "(defclass C (is-a P) (slot x (source composite) (default 5) (storage shared)))" }, "C",
        "shared composite given reactive read write default=5" },
     };

   for (const auto &c : cases)
     {
      // Removes the previous row's classes, since each row defines its own C.
      EnvClear(theEnv);
      for (const char *construct : c.constructs) { EXPECT_EQ(Run(construct), "") << construct; }
      EXPECT_EQ(Describe(c.className, "x"), c.description) << c.constructs.back();
     }
  }

TEST_F(SlotFacetTest, ConservationModeMakesNoAccessors)
  {
   // Set before the class is parsed, because the mode decides what a slot without a
   // create-accessor facet gets: x has no accessors, y keeps the two it asks for.
   EnvSetClassDefaultsMode(theEnv, CONSERVATION_MODE);
   Run("(defclass C (is-a USER) (slot x) (slot y (create-accessor read-write)))");
   EXPECT_EQ(Describe("C", "x"), "reactive default=nil");
   EXPECT_EQ(Describe("C", "y"), "reactive read write default=nil");
  }

TEST_F(SlotFacetTest, SingleFieldSlotsHoldExactlyOneField)
  {
   Run("(defclass C (is-a USER) (slot x) (multislot y (cardinality 1 3)))");
   DEFCLASS *cls = (DEFCLASS *) EnvFindDefclass(theEnv, "C");
   // The slots array follows the definition, so index 0 is x and index 1 is y.
   struct constraintRecord *single = cls->slots[0].constraint;
   struct constraintRecord *multiple = cls->slots[1].constraint;
   // The bounds are expression nodes holding integer atoms, hence the access through value.
   EXPECT_EQ(ValueToLong(single->minFields->value), 1);
   EXPECT_EQ(ValueToLong(single->maxFields->value), 1);
   EXPECT_EQ(ValueToLong(multiple->minFields->value), 1);
   EXPECT_EQ(ValueToLong(multiple->maxFields->value), 3);
   /* Parsed records are shared. */
   EXPECT_GE(single->bucket, 0);
  }
