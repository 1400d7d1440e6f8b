#include <string>
#include <vector>

#include "generated_c.h"

/*
 * The arrays constructs-to-c writes for classes, slots, slot names and
 * message handlers. The seventeen system classes come first in MAIN, with
 * class ids 0 to 16 in the order they are listed; a class defined next
 * takes the lowest free id.
 */

namespace
  {
   class ObjectsToCTest : public GeneratedCTest
     {
      protected:
         /* The elements of the array whose definition line is given, as
            written between "{" and "};". */
         std::string ArrayBody(const std::string &definition)
           {
            std::string text = ArrayFile(definition);
            std::size_t start = text.find(definition + "[] = {\n");
            if (start == std::string::npos) return "";
            start += definition.size() + 7;
            return text.substr(start, text.find("};", start) - start);
           }
     };

   /* The fields of an expression node "{type,VS value,argList,nextArg}". */
   std::vector<std::string> NodeFields(const std::string &node)
     {
      std::vector<std::string> fields;
      if ((node.size() < 2) || (node.front() != '{') || (node.back() != '}')) return fields;
      std::string inside = node.substr(1, node.size() - 2);
      for (std::size_t at = 0; at != std::string::npos;)
        {
         std::size_t comma = inside.find(',', at);
         fields.push_back(inside.substr(at, (comma == std::string::npos) ? std::string::npos : comma - at));
         at = (comma == std::string::npos) ? comma : comma + 1;
        }
      if ((fields.size() == 4) && fields[1].starts_with("VS ")) fields[1].erase(0, 3);
      return fields;
     }

   /* The references that follow each occurrence of marker. */
   std::vector<std::string> ReferencesAfter(const std::string &text, const std::string &marker)
     {
      std::vector<std::string> references;
      for (std::size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at + 1))
        {
         std::size_t start = at + marker.size();
         references.push_back(text.substr(start, text.find(']', start) + 1 - start));
        }
      return references;
     }
  }

TEST_F(ObjectsToCTest, AFreshEnvironmentHoldsTheSystemClasses)
  {
   Generate("f", 1, 10000);
   std::string header = scratch.Read("f.h");
   EXPECT_NE(header.find("#include \"classcom.h\"\n#include \"classini.h\"\n"), std::string::npos);
   EXPECT_NE(header.find("extern unsigned O_1;\n"), std::string::npos);
   EXPECT_NE(scratch.Read("f.c").find("   ObjectsRunTimeInitialize(theEnv,M_1_1,L_1_1,N_1_1,O_1);\n"),
             std::string::npos);

   EXPECT_EQ(Occurrences(ArrayBody("DEFCLASS D_1_1"), ",NULL,MIHS &C_1_1[0],0,"), 17u);
   EXPECT_EQ(Occurrences(ArrayBody("DEFCLASS_MODULE C_1_1"), "{{"), 1u);
   EXPECT_EQ(Occurrences(ArrayBody("HANDLER I_1_1"), "{ 1,2,0,0,0,&S"), 8u);
   EXPECT_EQ(Occurrences(ArrayBody("unsigned J_1_1"), ","), 7u);

   std::string slotNames = ArrayBody("SLOT_NAME K_1_1");
   EXPECT_EQ(Occurrences(slotNames, ",NULL,0L }"), 2u) << slotNames;
   EXPECT_EQ(Occurrences(slotNames, ",1,0,&S1_"), 1u);
   EXPECT_EQ(Occurrences(slotNames, ",1,1,&S1_"), 1u);

   for (const char *absent : { "SLOT_DESC F_1_1", "SLOT_DESC * G_1_1", "unsigned H_1_1" })
     { EXPECT_EQ(ArrayFile(absent), "") << absent; }

   std::string idMap = ArrayFile("DEFCLASS * N_1_1");
   EXPECT_NE(idMap.find("&D_1_1[15],\n&D_1_1[16]};\n\nunsigned O_1 = 17;\n"), std::string::npos) << idMap;
   EXPECT_EQ(Occurrences(ArrayBody("DEFCLASS * N_1_1"), "&D_1_1["), 17u);
   EXPECT_EQ(Occurrences(ArrayBody("DEFCLASS * M_1_1"), ",\n"), 166u);
   EXPECT_EQ(Occurrences(ArrayBody("SLOT_NAME * L_1_1"), ",\n"), 166u);
  }

/* With three entries an array, class k is element k % 3 of array k / 3 + 1
   wherever it is referred to. */
TEST_F(ObjectsToCTest, ClassRecordsSpreadOverArraysOfTheLimit)
  {
   LoadProgram("(defclass A (is-a USER))\n(defclass B (is-a A))\n");
   Generate("s", 1, 3);
   EXPECT_NE(ArrayFile("DEFCLASS * N_1_1").find("&D_1_1[0],\n&D_1_1[1],\n&D_1_1[2],\n&D_1_2[0],\n"),
             std::string::npos);
   EXPECT_NE(ArrayFile("DEFCLASS * N_1_1").find("&D_1_6[1],\n&D_1_6[2],\n&D_1_7[0]};\n\nunsigned O_1 = 19;\n"),
             std::string::npos);
   for (int array = 1; array <= 6; array++)
     {
      EXPECT_EQ(Occurrences(ArrayBody("DEFCLASS D_1_" + std::to_string(array)), ",NULL,MIHS &C_1_1[0],0,"), 3u)
         << array;
     }
   /* A's next class is B, the only record of the last array; B is A's
      direct subclass and the first class of its own precedence list. */
   std::string a = ArrayBody("DEFCLASS D_1_6");
   EXPECT_NE(a.find(",0,CHS &D_1_7[0]},1,0,0,1,0,0,17,0,"), std::string::npos) << a;
   std::string b = ArrayBody("DEFCLASS D_1_7");
   EXPECT_NE(b.find(",0,NULL},1,0,0,1,0,0,18,0,"), std::string::npos) << b;
   /* A's links: USER (id 15); B; A, USER and OBJECT (id 9). */
   std::size_t superclasses = a.find("{ 1,&E_1_");
   ASSERT_NE(superclasses, std::string::npos) << a;
   EXPECT_NE(a.find("{ 1,&E_1_", superclasses + 1), std::string::npos) << a;
   std::size_t precedence = a.find("{ 3,&E_1_", superclasses);
   ASSERT_NE(precedence, std::string::npos) << a;
   EXPECT_EQ(a.find(" },NULL,NULL,NULL,0,0,0,0,", precedence), a.find(" }", precedence)) << a;
   std::string links;
   for (const std::string &file : CFiles())
     { if (scratch.Read(file).find("DEFCLASS * E_1_") != std::string::npos) links += scratch.Read(file); }
   EXPECT_NE(links.find("&D_1_6[0],&D_1_7[0],&D_1_6[2],&D_1_6[0],&D_1_4[0]"), std::string::npos) << links;
   EXPECT_EQ(Occurrences(ArrayBody("DEFCLASS_MODULE C_1_1"), "CHS &D_1_7[0]}}"), 1u);
  }

/* A class's slots lie in one array even past the limit; templates refer
   to the array and position each slot was written at. */
TEST_F(ObjectsToCTest, SlotsOfAClassStayInOneArray)
  {
   LoadProgram("(defclass A (is-a USER) (slot a1) (slot a2))\n"
               "(defclass B (is-a USER) (slot b1) (slot b2))\n"
               "(defclass C (is-a USER) (slot c1))\n"
               "(defclass D (is-a B))\n");
   Generate("t", 1, 3);
   EXPECT_EQ(Occurrences(ArrayBody("SLOT_DESC F_1_1"), "{ NULL,0,0,0,NULL } }"), 4u);
   EXPECT_EQ(Occurrences(ArrayBody("SLOT_DESC F_1_2"), "{ NULL,0,0,0,NULL } }"), 1u);
   EXPECT_EQ(ArrayFile("SLOT_DESC F_1_3"), "");
   EXPECT_EQ(ArrayBody("SLOT_DESC * G_1_1"), "&F_1_1[0],&F_1_1[1],\n&F_1_1[2],&F_1_1[3]");
   EXPECT_EQ(ArrayBody("SLOT_DESC * G_1_2"), "&F_1_2[0],\n&F_1_1[2],&F_1_1[3]");
   EXPECT_EQ(ArrayFile("SLOT_DESC * G_1_3"), "");

   /* B (id 18) starts at the third slot and template entry; D (id 20) has
      no slots of its own and the second template entry of array 2. */
   std::string classes = ArrayBody("DEFCLASS D_1_7");
   EXPECT_NE(classes.find("18,0,"), std::string::npos);
   EXPECT_NE(classes.find("&F_1_1[2],&G_1_1[2],&H_1_"), std::string::npos) << classes;
   EXPECT_NE(classes.find("NULL,&G_1_2[1],&H_1_"), std::string::npos) << classes;

   /* Every array file ends its one array once, whether its last class
      filled it exactly or left room. */
   for (const std::string &file : CFiles())
     {
      if ((file == "t.c") || (file == "t_init.c")) continue;
      EXPECT_EQ(Occurrences(scratch.Read(file), "};\n"), 1u) << file;
     }
  }

TEST_F(ObjectsToCTest, ModuleItemsFillArraysOfTheLimit)
  {
   LoadProgram("(defmodule B)\n(defmodule C)\n(defclass C::K (is-a USER))\n");
   Generate("m", 1, 2);
   EXPECT_EQ(Occurrences(ArrayBody("DEFCLASS_MODULE C_1_1"), "{{"), 2u);
   EXPECT_EQ(Occurrences(ArrayBody("DEFCLASS_MODULE C_1_2"), "{{"), 1u);
   EXPECT_EQ(ArrayFile("DEFCLASS_MODULE C_1_3"), "");
   /* K, class 17, follows INITIAL-OBJECT in the last array. */
   EXPECT_EQ(Occurrences(ArrayBody("DEFCLASS D_1_9"), "{{&S1_"), 2u);
   EXPECT_EQ(Occurrences(ArrayBody("DEFCLASS D_1_9"), ",NULL,MIHS &C_1_2[0],0,NULL},1,0,0,1,0,0,17,"), 1u);
   /* The modules refer to their defclass items the same way. */
   std::string moduleItems;
   for (const std::string &file : CFiles())
     {
      std::string text = scratch.Read(file);
      if (text.find("struct defmoduleItemHeader *") != std::string::npos) moduleItems += text;
     }
   for (const char *item : { "MIHS &C_1_1[0]", "MIHS &C_1_1[1]", "MIHS &C_1_2[0]" })
     { EXPECT_EQ(Occurrences(moduleItems, item), 1u) << item << moduleItems; }
  }

/* A shared slot's value cell refers to the slot itself; a static default
   is the expression of its value, a dynamic one its own expression. */
TEST_F(ObjectsToCTest, SlotsHoldTheirDefaultsAndSharedCells)
  {
   LoadProgram("(defclass A (is-a USER) (slot s (storage shared) (default 7))\n"
               "   (multislot m (default (create$ a b))) (slot d (default-dynamic (gensym))))\n");
   Generate("d", 1, 10000);
   std::string slots = ArrayBody("SLOT_DESC F_1_1");
   EXPECT_NE(slots.find("{ &F_1_1[0],0,0,0,NULL } }"), std::string::npos) << slots;
   EXPECT_EQ(Occurrences(slots, "{ NULL,0,0,0,NULL } }"), 2u);

   std::vector<std::string> defaults = ReferencesAfter(slots, "(void *) ");
   ASSERT_EQ(defaults.size(), 3u);

   /* 7; a b as a chain of two constants; a call of gensym. */
   std::vector<std::string> seven = NodeFields(Element(defaults[0]));
   ASSERT_EQ(seven.size(), 4u);
   EXPECT_EQ(seven[0], "1");
   std::vector<std::string> first = NodeFields(Element(defaults[1]));
   ASSERT_EQ(first.size(), 4u) << Element(defaults[1]);
   EXPECT_EQ(first[0], "2");
   EXPECT_TRUE(Element(first[1]).ends_with(",\"a\"}"));
   EXPECT_EQ(first[2], "NULL");
   std::vector<std::string> second = NodeFields(Element(first[3]));
   ASSERT_EQ(second.size(), 4u) << Element(first[3]);
   EXPECT_EQ(second[0], "2");
   EXPECT_TRUE(Element(second[1]).ends_with(",\"b\"}"));
   EXPECT_EQ(second[2], "NULL");
   EXPECT_EQ(second[3], "NULL");
   std::vector<std::string> call = NodeFields(Element(defaults[2]));
   ASSERT_EQ(call.size(), 4u) << Element(defaults[2]);
   EXPECT_EQ(call[0], "30");
   EXPECT_NE(Element(call[1]).find("\"GensymFunction\""), std::string::npos);
   EXPECT_EQ(call[2], "NULL");
   EXPECT_NE(slots.find("{ 0,0,0,0,0,0,1,1,0,1,0,1,1,0,&D_1_1[17],"), std::string::npos) << slots;
  }

/* A program of every object construct: classes in two modules with
   multiple inheritance, handlers of all four types, definstances, a generic
   restricted to a class and rules on instances beside facts, written with
   small arrays, compiles against the project's headers. */
TEST_F(ObjectsToCTest, GeneratedObjectFilesCompile)
  {
   LoadProgram("(defmodule MAIN (export ?ALL))\n"
               "(defclass A (is-a USER) (slot x (default (+ 1 2))) (multislot m (default (create$ a b)))\n"
               "   (slot s (storage shared) (default 7)))\n"
               "(defclass B (is-a A) (slot y (default-dynamic (gensym))))\n"
               "(defclass C (is-a USER) (slot z (type INTEGER)))\n"
               "(defclass D (is-a B C))\n"
               "(defmessage-handler A hello () (printout t \"hi \" ?self:x crlf))\n"
               "(defmessage-handler A hello before () (printout t before crlf))\n"
               "(defmessage-handler B hello around () (call-next-handler))\n"
               "(defmessage-handler B hello after () (printout t after crlf))\n"
               "(definstances objs (a1 of A) (d1 of D (x 5)))\n"
               "(deftemplate t (slot v))\n"
               "(defrule r (object (is-a A) (x ?x) (m $? b $?)) (t (v ?x)) => (printout t ?x crlf))\n"
               "(defmethod typed ((?x A)) ?x)\n"
               "(defmodule OTHER (import MAIN ?ALL))\n"
               "(defclass OTHER::E (is-a D) (slot w))\n"
               "(defrule OTHER::q (object (is-a E) (w ?w)) => (printout t ?w crlf))\n");
   EnvSetDynamicConstraintChecking(theEnv, TRUE);
   EXPECT_EQ(Generate("o", 2, 3).find("[CSTRNCMP1]"), std::string::npos);
   EXPECT_EQ(CompileGeneratedFiles(), 0);

   /* The method's class restriction and the definstances' class refer to
      A, the first class after the system classes. */
   EXPECT_EQ(ArrayBody("DEFCLASS * Q2_1"), "&D_2_6[2]");
  }
