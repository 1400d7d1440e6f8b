/*
 * Checks the tables behind classes: class ids, slot name ids, traversal ids, subclass links,
 * precedence lists and instance templates. The tests run defclass and undefclass commands, then
 * read the environment's class data directly to see that ids are handed out, given back and reused
 * in the expected order. A second group covers definitions that must be refused or delayed, such
 * as deleting a class in use, a precedence loop or a full subclass list, and checks that a refusal
 * leaves the existing classes as they were. Expected ids count on a fresh environment, where the
 * system classes hold 0 to 16.
 */
#include <string>
#include <utility>

#include "fixture.h"

namespace
  {
   class ClassTableTest : public EnvironmentTest
     {
      protected:
         DEFCLASS *Class(const char *name)
           { return (DEFCLASS *) EnvFindDefclass(theEnv, name); }

         // Joins the names with single spaces in link order, starting at index "from"; an empty
         // list gives an empty text.
         static std::string Names(const PACKED_CLASS_LINKS &links, unsigned from = 0)
           {
            std::string text;
            for (unsigned i = from; i < links.classCount; i++)
              {
               if (! text.empty()) text += " ";
               text += GetConstructNameString(&links.classArray[i]->header);
              }
            return text;
           }

         struct defclassData *Data() { return DefclassData(theEnv); }
     };
  }

TEST_F(ClassTableTest, SystemClassesHaveTheirIdsLinksAndPrecedence)
  {
   // The precedence column begins with the class itself, the other two lists do not. Subclasses
   // stand in the order they were linked rather than by id, which is why NUMBER lists INTEGER
   // before FLOAT although FLOAT has the lower id.
   struct
     {
      unsigned id;
      const char *name, *superclasses, *precedence, *subclasses;
      unsigned abstract, reactive;
     }
   cases[] =
     {
      { 0, "FLOAT", "NUMBER", "FLOAT NUMBER PRIMITIVE OBJECT", "", 1, 0 },
      { 1, "INTEGER", "NUMBER", "INTEGER NUMBER PRIMITIVE OBJECT", "", 1, 0 },
      { 2, "SYMBOL", "LEXEME", "SYMBOL LEXEME PRIMITIVE OBJECT", "", 1, 0 },
      { 3, "STRING", "LEXEME", "STRING LEXEME PRIMITIVE OBJECT", "", 1, 0 },
      { 4, "MULTIFIELD", "PRIMITIVE", "MULTIFIELD PRIMITIVE OBJECT", "", 1, 0 },
      { 5, "EXTERNAL-ADDRESS", "ADDRESS", "EXTERNAL-ADDRESS ADDRESS PRIMITIVE OBJECT", "", 1, 0 },
      { 6, "FACT-ADDRESS", "ADDRESS", "FACT-ADDRESS ADDRESS PRIMITIVE OBJECT", "", 1, 0 },
      { 7, "INSTANCE-ADDRESS", "INSTANCE ADDRESS",
        "INSTANCE-ADDRESS INSTANCE ADDRESS PRIMITIVE OBJECT", "", 1, 0 },
      { 8, "INSTANCE-NAME", "INSTANCE", "INSTANCE-NAME INSTANCE PRIMITIVE OBJECT", "", 1, 0 },
      { 9, "OBJECT", "", "OBJECT", "PRIMITIVE USER", 1, 0 },
      { 10, "PRIMITIVE", "OBJECT", "PRIMITIVE OBJECT",
        "NUMBER LEXEME MULTIFIELD ADDRESS INSTANCE", 1, 0 },
      { 11, "NUMBER", "PRIMITIVE", "NUMBER PRIMITIVE OBJECT", "INTEGER FLOAT", 1, 0 },
      { 12, "LEXEME", "PRIMITIVE", "LEXEME PRIMITIVE OBJECT", "SYMBOL STRING", 1, 0 },
      { 13, "ADDRESS", "PRIMITIVE", "ADDRESS PRIMITIVE OBJECT",
        "EXTERNAL-ADDRESS FACT-ADDRESS INSTANCE-ADDRESS", 1, 0 },
      { 14, "INSTANCE", "PRIMITIVE", "INSTANCE PRIMITIVE OBJECT",
        "INSTANCE-ADDRESS INSTANCE-NAME", 1, 0 },
      { 15, "USER", "OBJECT", "USER OBJECT", "INITIAL-OBJECT", 1, 0 },
      { 16, "INITIAL-OBJECT", "USER", "INITIAL-OBJECT USER OBJECT", "", 0, 1 },
     };

   /* The same after a clear that removed user classes. */
   for (int round = 0; round < 2; round++)
     {
      // Ids 0 to 16 are taken, so the count is 17. In the second round this also shows that the
      // clear gave back the id of A.
      EXPECT_EQ(Data()->ClassIdCount, 17u);
      for (const auto &c : cases)
        {
         SCOPED_TRACE(c.name);
         DEFCLASS *cls = Class(c.name);
         ASSERT_NE(cls, nullptr);
         EXPECT_EQ(cls->id, c.id);
         EXPECT_EQ(Data()->ClassById[c.id], cls);
         EXPECT_TRUE(cls->system && cls->installed);
         EXPECT_EQ(Names(cls->directSuperclasses), c.superclasses);
         EXPECT_EQ(Names(cls->allSuperclasses), c.precedence);
         EXPECT_EQ(Names(cls->directSubclasses), c.subclasses);
         EXPECT_EQ(cls->abstract, c.abstract);
         EXPECT_EQ(cls->reactive, c.reactive);
         EXPECT_EQ(cls->slotCount, 0u);
         // The lowest ids double as type codes, so a value's type leads to its class by plain
         // indexing.
         if (c.id < PRIMITIVE_CLASSES) { EXPECT_EQ(Data()->ClassOfType[c.id], cls); }
        }
      Run("(defclass A (is-a USER))");
      EnvClear(theEnv);
      EXPECT_EQ(Class("A"), nullptr);
     }
  }

TEST_F(ClassTableTest, NewIdsComeFromTheTopAndTheMapShrinksByChunks)
  {
   Run("(defclass P (is-a USER))");
   Run("(defclass Q (is-a USER))");
   EXPECT_EQ(Class("P")->id, 17u);
   EXPECT_EQ(Class("Q")->id, 18u);
   // Q still holds 18, so the hole left at 17 is not filled and R takes 19.
   Run("(undefclass P)");
   Run("(defclass R (is-a USER))");
   EXPECT_EQ(Class("R")->id, 19u);
   Run("(undefclass R)");
   Run("(undefclass Q)");
   // With R and Q gone the count drops past the old hole as well, down to 17, and S starts there.
   Run("(defclass S (is-a USER))");
   EXPECT_EQ(Class("S")->id, 17u);
   EXPECT_EQ(Data()->ClassIdCapacity, 30u);

   /* Ids 17 to 46: the map grows to 60 entries, and back to 30. */
   for (int i = 0; i < 29; i++)
     {
      std::string command = "(defclass C" + std::to_string(i) + " (is-a USER))";
      Run(command.c_str());
     }
   EXPECT_EQ(Data()->ClassIdCount, 47u);
   EXPECT_EQ(Data()->ClassIdCapacity, 60u);
   Run("(undefclass *)");
   EXPECT_EQ(Data()->ClassIdCount, 17u);
   EXPECT_EQ(Data()->ClassIdCapacity, 30u);
  }

TEST_F(ClassTableTest, SlotNameIdsAreSharedAndReused)
  {
   // The is-a and name entries exist from the start and hold fixed ids, so the first slot a user
   // defines gets 2.
   EXPECT_EQ(FindSlotNameID(theEnv, Data()->IsaSymbol), ISA_ID);
   EXPECT_EQ(FindSlotNameID(theEnv, Data()->NameSymbol), NAME_ID);

   Run("(defclass A (is-a USER) (slot x) (slot y))");
   Run("(defclass B (is-a USER) (slot x))");
   // Both classes share one entry for x, hence a use count of 2. The pointer stays good only while
   // a class still uses the name, so it is not read after A is deleted.
   SLOT_NAME *x = FindClassSlot(Class("A"), (SYMBOL_HN *) EnvAddSymbol(theEnv, "x"))->slotName;
   EXPECT_EQ(x->id, 2u);
   EXPECT_EQ(x->use, 2u);
   EXPECT_STREQ(ValueToString(x->putHandlerName), "put-x");
   EXPECT_EQ(FindSlotNameID(theEnv, (SYMBOL_HN *) EnvAddSymbol(theEnv, "y")), 3);

   Run("(undefclass B)");
   EXPECT_EQ(x->use, 1u);
   Run("(undefclass A)");
   // The last user is gone, so the entry can be found neither by name, which gives -1, nor by id,
   // which gives null.
   EXPECT_EQ(FindSlotNameID(theEnv, (SYMBOL_HN *) EnvAddSymbol(theEnv, "x")), -1);
   EXPECT_EQ(FindIDSlotNameHash(theEnv, 2), nullptr);
   Run("(defclass C (is-a USER) (slot z))");
   EXPECT_EQ(FindSlotNameID(theEnv, (SYMBOL_HN *) EnvAddSymbol(theEnv, "z")), 2);
   // A symbol is stored once per environment, so comparing pointers compares the names.
   EXPECT_EQ(FindIDSlotName(theEnv, 2), (SYMBOL_HN *) EnvAddSymbol(theEnv, "z"));
  }

/* A new slot name takes the lowest id no entry holds, also when the ids
   held reach past the number of entries. */
TEST_F(ClassTableTest, ANewSlotNameTakesTheLowestFreeId)
  {
   // x, y and z take 2, 3 and 4, and w takes 5. Deleting A frees 2 to 4 while 5 stays held; p, q
   // and r fill the gap, and s has to step over w to 6.
   Run("(defclass A (is-a USER) (slot x) (slot y) (slot z))");
   Run("(defclass B (is-a USER) (slot w))");
   Run("(undefclass A)");
   Run("(defclass C (is-a USER) (slot p))");
   Run("(defclass D (is-a USER) (slot q) (slot r))");
   Run("(defclass E (is-a USER) (slot s))");
   const std::pair<const char *, short> ids[] =
     { { "w", 5 }, { "p", 2 }, { "q", 3 }, { "r", 4 }, { "s", 6 }, { "x", -1 } };
   for (const auto &[name, id] : ids)
     { EXPECT_EQ(FindSlotNameID(theEnv, (SYMBOL_HN *) EnvAddSymbol(theEnv, name)), id) << name; }
  }

TEST_F(ClassTableTest, TraversalIdsNestUpTo256)
  {
   for (int i = 0; i < MAX_TRAVERSALS; i++) ASSERT_EQ(GetTraversalID(theEnv), i);
   EXPECT_EQ(capture->Take(), "");
   // The request beyond the limit returns -1 and sets the evaluation error, so callers have to
   // test for it before using the id.
   EXPECT_EQ(GetTraversalID(theEnv), -1);
   EXPECT_EQ(capture->Take(), "[CLASSFUN2] Maximum number of simultaneous class hierarchy\n"
                              "  traversals exceeded 256.\n");
   EXPECT_TRUE(GetEvaluationError(theEnv));
   // Both flags are cleared so that the failure just provoked does not disturb what follows.
   SetEvaluationError(theEnv, FALSE);
   SetHaltExecution(theEnv, FALSE);

   /* A released id is handed out again with its bit clear everywhere. */
   DEFCLASS *user = Class("USER");
   // Ids are released in reverse order, so the release gives back 255. The bit is set by hand to
   // stand for a mark left by that traversal, and taking the id again must wipe it.
   SetTraversalID(user->traversalRecord, 255);
   ReleaseTraversalID(theEnv);
   EXPECT_EQ(GetTraversalID(theEnv), 255);
   EXPECT_FALSE(TestTraversalID(user->traversalRecord, 255));
   // The refused request took no id and the release above was matched by a new request, so 256
   // releases bring the count to exactly zero.
   for (int i = 0; i < MAX_TRAVERSALS; i++) ReleaseTraversalID(theEnv);
   EXPECT_EQ(Data()->TraversalIdCount, 0u);
  }

TEST_F(ClassTableTest, SubclassBitMapsCoverTheWholeFamily)
  {
   Run("(defclass A (is-a USER))");
   Run("(defclass B (is-a A))");
   // Eight bytes cover ids 0 to 63; the highest id in this test is 18, for B.
   char map[8] = { 0 };
   MarkBitMapSubclasses(map, Class("USER"), TRUE);
   for (const char *name : { "USER", "INITIAL-OBJECT", "A", "B" })
     { EXPECT_TRUE(TestBitMap(map, Class(name)->id)) << name; }
   EXPECT_FALSE(TestBitMap(map, Class("OBJECT")->id));
   // FALSE clears bits instead of setting them. Clearing from A takes B along but leaves USER,
   // which is above A, marked.
   MarkBitMapSubclasses(map, Class("A"), FALSE);
   EXPECT_FALSE(TestBitMap(map, Class("B")->id));
   EXPECT_TRUE(TestBitMap(map, Class("USER")->id));
  }

TEST_F(ClassTableTest, PrecedenceListsFollowTheIsaLists)
  {
   // A class comes before its superclasses, and a shared superclass waits until the classes that
   // inherit from it are listed. K therefore puts USER after both A and B, and G finishes the
   // branch E D before F.
   struct
     {
      const char *construct, *className, *precedence;
     }
   cases[] =
     {
      { "(defclass A (is-a USER))", "A", "A USER OBJECT" },
      { "(defclass B (is-a USER))", "B", "B USER OBJECT" },
      { "(defclass K (is-a A B))", "K", "K A B USER OBJECT" },
      { "(defclass D (is-a USER))", "D", "D USER OBJECT" },
      { "(defclass E (is-a D))", "E", "E D USER OBJECT" },
      { "(defclass F (is-a USER))", "F", "F USER OBJECT" },
      { "(defclass G (is-a E F))", "G", "G E D F USER OBJECT" },
      { "(defclass H (is-a INTEGER))", "H", "H INTEGER NUMBER PRIMITIVE OBJECT" },
      { "(defclass J (is-a OBJECT))", "J", "J OBJECT" },
      { "(defclass L (is-a K G))", "L", "L K A B G E D F USER OBJECT" },
     };
   // The rows build on one another, so they must run in this order: L needs K and G, which need
   // the classes above them.
   for (const auto &c : cases)
     {
      EXPECT_EQ(Run(c.construct), "");
      ASSERT_NE(Class(c.className), nullptr) << c.construct;
      EXPECT_EQ(Names(Class(c.className)->allSuperclasses), c.precedence) << c.construct;
     }
   EXPECT_EQ(Names(Class("A")->directSubclasses), "K");
   // Only classes that name USER in their own is-a list appear here, in order of definition; K, E,
   // G and L reach it indirectly.
   EXPECT_EQ(Names(Class("USER")->directSubclasses), "INITIAL-OBJECT A B D F");
  }

TEST_F(ClassTableTest, InstanceTemplateOrdersSlotsFromTheMostGeneralClass)
  {
   Run("(defclass A (is-a USER) (slot x) (slot y))");
   Run("(defclass B (is-a A) (slot z) (slot x (default 3)))");
   DEFCLASS *b = Class("B");
   ASSERT_EQ(b->instanceSlotCount, 3u);
   std::string order;
   for (unsigned i = 0; i < b->instanceSlotCount; i++)
     { order += ValueToString(b->instanceTemplate[i]->slotName->name); }
   // The x of B replaces the one inherited from A and takes its place among B's own slots, so the
   // inherited y comes first, then z and x.
   EXPECT_EQ(order, "yzx");
   EXPECT_EQ(b->instanceTemplate[2]->cls, b);
   EXPECT_EQ(b->instanceTemplate[0]->cls, Class("A"));
   // The inherited y is counted along with the slots B defines itself.
   EXPECT_EQ(b->localInstanceSlotCount, 3u);

   /* x, y and z hold the ids 2, 3 and 4. */
   EXPECT_EQ(b->maxSlotNameID, 4u);
   // The map holds a slot's template position plus one, so 0 can mean that the class has no such
   // slot. Here y (id 3) maps to 1, z (id 4) to 2 and x (id 2) to 3.
   EXPECT_EQ(b->slotNameMap[ISA_ID], 0u);
   EXPECT_EQ(b->slotNameMap[2], 3u);
   EXPECT_EQ(b->slotNameMap[3], 1u);
   EXPECT_EQ(b->slotNameMap[4], 2u);
   // Each slot's shared value points back at the slot that contains it, so the pointer has to
   // match the slot's final place in the array.
   for (unsigned i = 0; i < b->slotCount; i++)
     { EXPECT_EQ(b->slots[i].sharedValue.desc, &b->slots[i]); }
  }

/* A busy count stands for an instance, a method restriction or a running
   handler that uses the class. */
TEST_F(ClassTableTest, AClassInUseKeepsItsWholeFamily)
  {
   Run("(defclass X (is-a USER))");
   Run("(defclass S1 (is-a X))");
   Run("(defclass S2 (is-a X))");
   IncrementDefclassBusyCount(theEnv, Class("S2"));

   EXPECT_EQ(Run("(undefclass X)"), "[PRNTUTIL4] Unable to delete defclass X.\n");
   // Only S2 is in use, yet S1 survives too: the whole family is checked before anything is
   // removed.
   EXPECT_NE(Class("S1"), nullptr);
   EXPECT_EQ(Run("(defclass X (is-a USER))"),
             "[CLASSPSR3] X class cannot be redefined while\n"
             "    outstanding references to it still exist.\n"
             "\nERROR:\n(defclass MAIN::X\n   (\n");
   EXPECT_EQ(Names(Class("X")->directSubclasses), "S1 S2");

   DecrementDefclassBusyCount(theEnv, Class("S2"));
   EXPECT_EQ(Run("(undefclass X)"), "");
   EXPECT_EQ(Class("S1"), nullptr);
   EXPECT_EQ(Class("S2"), nullptr);
   EXPECT_EQ(Names(Class("USER")->directSubclasses), "INITIAL-OBJECT");
  }

TEST_F(ClassTableTest, RedefiningAClassRemovesItsSubclasses)
  {
   Run("(defclass A (is-a USER) (slot x))");
   Run("(defclass B (is-a A))");
   EXPECT_EQ(Run("(defclass A (is-a USER) (slot y))"), "");
   EXPECT_EQ(Class("B"), nullptr);
   ASSERT_NE(Class("A"), nullptr);
   /* The old A and B gave their ids back first. */
   EXPECT_EQ(Class("A")->id, 17u);
   EXPECT_EQ(Class("A")->slotCount, 1u);
   EXPECT_EQ(Names(Class("USER")->directSubclasses), "INITIAL-OBJECT A");

   /* An is-a list naming a subclass of the class being redefined is a loop,
      and nothing changes. */
   Run("(defclass B (is-a A))");
   // B already inherits from A, so A would have to come both before and after B. The check happens
   // before the old A is removed, so both classes keep their lists.
   EXPECT_EQ(Run("(defclass A (is-a B))"),
             "[INHERPSR5] Partial precedence list formed: A USER OBJECT\n"
             "Precedence loop in superclasses: A B A\n"
             "\nERROR:\n(defclass MAIN::A\n   (is-a B)\n");
   EXPECT_EQ(Names(Class("B")->allSuperclasses), "B A USER OBJECT");
   EXPECT_EQ(Names(Class("A")->allSuperclasses), "A USER OBJECT");
  }

TEST_F(ClassTableTest, ClassDefaultsFollowTheModeAndTheFirstSuperclass)
  {
   // D and F show inheritance from a user class: D is abstract because B is, and F is made
   // concrete but stays non-reactive like E.
   struct
     {
      const char *construct, *className;
      unsigned abstract, reactive;
     }
   cases[] =
     {
      { "(defclass A (is-a USER))", "A", 0, 1 },
      { "(defclass B (is-a USER) (role abstract))", "B", 1, 0 },
      { "(defclass C (is-a A))", "C", 0, 1 },
      { "(defclass D (is-a B))", "D", 1, 0 },
      { "(defclass E (is-a USER) (pattern-match non-reactive))", "E", 0, 0 },
      { "(defclass F (is-a E) (role concrete))", "F", 0, 0 },
     };
   for (const auto &c : cases)
     {
      EXPECT_EQ(Run(c.construct), "");
      ASSERT_NE(Class(c.className), nullptr) << c.construct;
      EXPECT_EQ(Class(c.className)->abstract, c.abstract) << c.construct;
      EXPECT_EQ(Class(c.className)->reactive, c.reactive) << c.construct;
     }

   // The mode decides for G, whose first superclass is the system class USER. H takes its settings
   // from the user class A, which was defined under the other mode.
   EnvSetClassDefaultsMode(theEnv, CONSERVATION_MODE);
   Run("(defclass G (is-a USER))");
   EXPECT_EQ(Class("G")->abstract, 1u);
   EXPECT_EQ(Class("G")->reactive, 0u);
   Run("(defclass H (is-a A))");
   EXPECT_EQ(Class("H")->abstract, 0u);
   EXPECT_EQ(Class("H")->reactive, 1u);
  }

TEST_F(ClassTableTest, CheckSyntaxModeDefinesNothing)
  {
   ConstructData(theEnv)->CheckSyntaxMode = TRUE;
   // The parser is called directly, after the point where the construct's opening would have been
   // read, so the text starts at the class name.
   OpenStringSource(theEnv, "syntax", "A (is-a USER) (slot x (default 1)))", 0);
   // The result 0 reports no syntax error; the checks below show that no class and no id came of
   // it.
   EXPECT_EQ(ParseDefclass(theEnv, "syntax"), 0);
   CloseStringSource(theEnv, "syntax");
   ConstructData(theEnv)->CheckSyntaxMode = FALSE;
   EXPECT_EQ(Class("A"), nullptr);
   EXPECT_EQ(Data()->ClassIdCount, 17u);
  }

/* Evaluating a slot default may run any code: the classes the new class
   inherits from can be neither deleted nor cleared away meanwhile. */
TEST_F(ClassTableTest, SlotDefaultsCannotRemoveTheClassesBeingInherited)
  {
   Run("(defclass B (is-a USER))");
   // The default is evaluated in the middle of parsing A, while B is held, so the nested clear has
   // to be refused.
   EXPECT_EQ(Run("(defclass A (is-a B) (slot x (default (progn (clear) 1))))"),
             "[CONSTRCT1] Some constructs are still in use. Clear cannot continue.\n");
   EXPECT_EQ(Run("(defclass C (is-a B) (slot x (default (progn (undefclass B) 1))))"),
             "[PRNTUTIL4] Unable to delete defclass B.\n");
   ASSERT_NE(Class("C"), nullptr);
   EXPECT_EQ(Names(Class("C")->allSuperclasses), "C B USER OBJECT");
   // The hold must be fully given back once parsing ends, or the clear below would be refused as
   // well.
   EXPECT_EQ(Class("B")->busy, 0u);
   EXPECT_EQ(Data()->ClassParsesHolding, 0u);
   Run("(clear)");
   EXPECT_EQ(Class("B"), nullptr);
  }

/* A list of subclasses that grows and shrinks one class at a time keeps
   its order (the fixture's tear-down checks that every array went back
   with the size it was taken with). */
TEST_F(ClassTableTest, SubclassListsGrowAndShrinkInOrder)
  {
   Run("(defclass A (is-a USER))");
   std::string expected;
   for (int i = 1; i <= 40; i++)
     {
      Run(("(defclass B" + std::to_string(i) + " (is-a A))").c_str());
      // B3 and B17 leave from inside the list and B40 from its end, so closing a gap and cutting
      // the tail are both covered.
      if ((i != 3) && (i != 17) && (i != 40)) expected += (expected.empty() ? "B" : " B") + std::to_string(i);
     }
   for (const char *gone : { "B3", "B17", "B40" })
     { EXPECT_EQ(Run(("(undefclass " + std::string(gone) + ")").c_str()), ""); }
   EXPECT_EQ(Names(Class("A")->directSubclasses), expected);
   // A class defined again joins at the end of the list and does not return to its old place.
   EXPECT_EQ(Run("(defclass B3 (is-a A))"), "");
   EXPECT_EQ(Names(Class("A")->directSubclasses), expected + " B3");
  }

/* The subclass count is 16 bits wide: a class that has the most direct
   subclasses takes no further one. */
TEST_F(ClassTableTest, AFullSubclassListRefusesANewSubclass)
  {
   Run("(defclass A (is-a USER))");
   Run("(defclass B (is-a A))");
   DEFCLASS *a = Class("A");
   // Keeps the real list aside while an artificial full one stands in for it. Filling the list
   // with repeated pointers to B avoids defining 65535 classes.
   PACKED_CLASS_LINKS own = a->directSubclasses;
   a->directSubclasses.classArray = NewClassArray(theEnv, MAXIMUM_CLASS_LINKS);
   for (unsigned i = 0; i < MAXIMUM_CLASS_LINKS; i++) a->directSubclasses.classArray[i] = Class("B");
   a->directSubclasses.classCount = MAXIMUM_CLASS_LINKS;

   EXPECT_EQ(Run("(defclass C (is-a A))"),
             "[INHERPSR7] Class A already has 65535 direct subclasses, the most a class may have.\n"
             "\nERROR:\n(defclass MAIN::C\n   (is-a A\n");
   EXPECT_EQ(Class("C"), nullptr);

   // Frees the artificial array only; FALSE keeps the link structure itself, which is part of the
   // class. This has to happen before the real list is put back, or the wrong array would be
   // freed.
   DeletePackedClassLinks(theEnv, &a->directSubclasses, FALSE);
   a->directSubclasses = own;
  }
