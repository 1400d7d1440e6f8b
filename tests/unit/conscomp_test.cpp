#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "generated_c.h"

namespace
  {
   /* Every construct kind with an image, across modules with port items. */
   const char *const Program =
      "(defmodule MAIN (export ?ALL))\n"
      "(deftemplate item (slot name) (slot qty (type INTEGER) (range 0 100) (default 1))\n"
      "   (multislot tags (allowed-symbols a b c)))\n"
      "(deffacts stock (item (name bolt) (qty 3) (tags a b)) (item (name nut)) (other 2.5 \"s\"))\n"
      "(defglobal ?*seen* = 0 ?*list* = (create$ x y))\n"
      "(deffunction label (?n $?q) (str-cat ?n \":\" (length$ ?q)))\n"
      "(defgeneric twice)\n"
      "(defmethod twice ((?x (numberp ?x))) (* 2 ?x))\n"
      "(defmethod twice ($?rest) (length$ ?rest))\n"
      "(defrule show (declare (salience 5)) (item (name ?n) (qty ?q&:(> ?q 0)) (tags $? a $?))\n"
      "   (not (other ?q ?)) => (bind ?*seen* (+ ?*seen* (twice ?q))) (printout t (label ?n ?q) crlf))\n"
      "(defrule either (or (item (name bolt)) (other ? ?s)) => (assert (found)))\n"
      "(defmodule OTHER (import MAIN ?ALL) (export deftemplate ?ALL))\n"
      "(defrule OTHER::count ?f <- (found) => (retract ?f) (printout t ?*list* crlf))\n";

   class ConstructsToCTest : public GeneratedCTest {};

   std::size_t OpenFileCount()
     {
      std::size_t count = 0;
      for (const auto &entry : std::filesystem::directory_iterator("/proc/self/fd"))
        {
         (void) entry;
         count++;
        }
      return count;
     }

   const char *const BaseWarning =
      "[CONSCOMP1] WARNING: Base file name exceeds 3 characters.\n"
      "  This may cause files to be overwritten if file name length\n"
      "  is limited on your platform.\n";
  }

TEST_F(ConstructsToCTest, FilesAreNamedByBaseKindAndNumber)
  {
   EXPECT_EQ(Generate("abcd", 1, 10000), BaseWarning);
   for (const char *name : { "abcd.h", "abcd_init.c", "abcd.c", "abcd1_1.c", "abcd1_2.c", "abcd1_3.c", "abcd1_4.c",
                             "abcd1_5.c", "abcd2_1.c", "abcd3_1.c", "abcd5_1.c" })
     { EXPECT_TRUE(Exists(name)) << name; }

   std::string init = scratch.Read("abcd.c");
   EXPECT_NE(init.find("void *InitCImage_1()\n  {\n   static void *theEnv = NULL;\n"), std::string::npos);
   EXPECT_NE(init.find("   theEnv = CreateRuntimeEnvironment(sht1,fht1,iht1,bmht1);\n"), std::string::npos);
   EXPECT_NE(init.find("   InstallFunctionList(theEnv,P1_1);\n"), std::string::npos);
   std::string header = scratch.Read("abcd.h");
   EXPECT_EQ(header.find("#ifndef _CONSTRUCT_COMPILER_HEADER_\n#define _CONSTRUCT_COMPILER_HEADER_\n\n"
                         "#include <stdio.h>\n"), 0u);
   EXPECT_NE(header.find("extern int BsaveCommand(void *);\n"), std::string::npos);
   EXPECT_NE(header.find("extern void ConstructsToCCommand(void *);\n"), std::string::npos);
   EXPECT_NE(header.find("   void *InitCImage_1(void);\n   void FixupCImage_1(void *);\n"), std::string::npos);
  }

TEST_F(ConstructsToCTest, BadArgumentsWriteNothing)
  {
   EXPECT_EQ(Run("(constructs-to-c abc 1 0)"),
             "[ARGACCES5] Function constructs-to-c expected argument #3 to be of type positive integer\n");
   EXPECT_EQ(Run("(constructs-to-c abc -1)"),
             "[ARGACCES5] Function constructs-to-c expected argument #2 to be of type positive integer\n");
   std::string longName(241, 'n');
   EXPECT_EQ(Run(("(constructs-to-c " + longName + " 1)").c_str()),
             "[CONSCOMP1] Aborting because the base file name may cause the fopen maximum of 260 to be "
             "violated when file names are generated.\n");
   EXPECT_FALSE(std::filesystem::exists("abc.h"));
   EXPECT_FALSE(std::filesystem::exists(longName + ".h"));
  }

/* The records of a loaded binary image are not in the tables the arrays
   are written from: their constraint records and shared expressions would
   be named by arrays that no file defines. */
TEST_F(ConstructsToCTest, ALoadedBinaryImageIsRefused)
  {
   LoadProgram(Program);
   EnvSetDynamicConstraintChecking(theEnv, TRUE);
   ASSERT_TRUE(EnvBsave(theEnv, scratch.Path("program.bin").c_str()));
   ASSERT_TRUE(EnvBload(theEnv, scratch.Path("program.bin").c_str()));
   EXPECT_EQ(Generate("b", 1, 10000),
             std::string(BaseWarning) +
             "[CONSCOMP2] Cannot write constructs as C source while a binary load is in effect.\n");
   EXPECT_TRUE(CFiles().empty());
   EXPECT_FALSE(Exists("b.h"));
   EXPECT_FALSE(ConstructsToC(theEnv, scratch.Path("c").c_str(), 1, 10000));
   EXPECT_FALSE(Exists("c.h"));
  }

/* A file that cannot be opened is reported once and ends the run: the
   expression file is not tried again for every expression after it. */
TEST_F(ConstructsToCTest, AnExpressionFileThatCannotBeOpenedIsReportedOnce)
  {
   LoadProgram(Program);
   std::filesystem::create_directory(scratch.Path("e3_1.c"));
   std::string output = Generate("e", 1, 10000);
   EXPECT_EQ(Occurrences(output, "[ARGACCES2] Function constructs-to-c was unable to open file " +
                                 scratch.Path("e3_1.c") + ".\n"), 1u) << output;
   EXPECT_EQ(Occurrences(output, "[ARGACCES2]"), 1u) << output;
   EXPECT_FALSE(Exists("e.c"));
   EXPECT_FALSE(Exists("e5_1.c"));
  }

/* A node that holds the dummy fact or the dummy instance is written with
   no value, which the fixup function sets: its line names that node. */
TEST_F(ConstructsToCTest, FixupsSetTheValuesOfTheAddressNodes)
  {
   LoadProgram("(defclass A (is-a USER) (slot i (type INSTANCE-ADDRESS)) (slot f (type FACT-ADDRESS)))\n");
   Generate("a", 1, 10000);
   std::string fixup = scratch.Read("a_init.c");
   struct { const char *value; int type; } cases[] = {
      { "&InstanceData(theEnv)->DummyInstance", INSTANCE_ADDRESS },
      { "&FactData(theEnv)->DummyFact", FACT_ADDRESS },
   };
   for (const auto &c : cases)
     {
      std::string assignment = std::string(".value = ") + c.value + ";\n";
      ASSERT_EQ(Occurrences(fixup, assignment), 1u) << fixup;
      std::size_t end = fixup.find(assignment);
      std::size_t start = fixup.rfind("   E", end) + 3;
      std::string node = Element("&" + fixup.substr(start, end - start));
      EXPECT_EQ(node, "{" + std::to_string(c.type) + ",VS NULL,NULL,NULL}") << fixup;
     }
  }

/* A generator that cannot open a file for one of its arrays ends the
   arrays it has open, and closes their files, before the run stops. */
TEST_F(ConstructsToCTest, AGeneratorThatFailsClosesItsFiles)
  {
   LoadProgram(Program);
   struct { const char *blocked; const char *open; } cases[] = {
      { "w9_2.c", "w9_1.c" },     /* deftemplates after their module items */
      { "w11_2.c", "w11_1.c" },   /* defglobals */
      { "w12_2.c", "w12_1.c" },   /* deffunctions */
      { "w13_3.c", "w13_2.c" },   /* methods after the generics */
      { "w14_2.c", "w14_1.c" },   /* deffacts */
      { "w15_2.c", "w15_1.c" },   /* rules after their module items */
      { "w15_3.c", "w15_2.c" },   /* joins after the rules */
   };
   for (const auto &c : cases)
     {
      std::filesystem::create_directory(scratch.Path(c.blocked));
      std::size_t openFiles = OpenFileCount();
      Generate("w", 1, 10000);
      EXPECT_EQ(OpenFileCount(), openFiles) << c.blocked;
      EXPECT_TRUE(scratch.Read(c.open).ends_with("};\n")) << c.blocked << ": " << scratch.Read(c.open);
      std::filesystem::remove(scratch.Path(c.blocked));
     }
  }

TEST_F(ConstructsToCTest, FullArraysContinueInTheNextFile)
  {
   Generate("f", 1, 2);
   std::string first = scratch.Read("f2_1.c");
   EXPECT_EQ(Occurrences(first, "PTIF "), 2u);
   EXPECT_NE(first.find("struct FunctionDefinition P1_1[] = {\n"), std::string::npos);
   EXPECT_NE(first.find("&P1_2[0]}};\n"), std::string::npos);
   std::string second = scratch.Read("f2_2.c");
   EXPECT_NE(second.find("struct FunctionDefinition P1_2[] = {\n"), std::string::npos);
   EXPECT_NE(second.find(",\n"), std::string::npos);
   EXPECT_NE(scratch.Read("f.h").find("extern struct FunctionDefinition P1_2[];\n"), std::string::npos);
  }

/* Every text reaches the C literal with exactly its bytes and nothing in
   it can end the literal early, continue it on another line or read as a
   trigraph; the escaped files compile. */
TEST_F(ConstructsToCTest, TextsAreWrittenEscaped)
  {
   struct { const char *program; const char *literal; } cases[] = {
      { "say \\\"hi\\\" \\\\ there", "\"say \\\"hi\\\" \\\\ there\"}" },
      { "line\none", "\"line\\none\"}" },
      { "cr\rtab\tbell\a", "\"cr\\015tab\\011bell\\007\"}" },
      { "\0011 and \177", "\"\\0011 and \\177\"}" },
      { "what?" "?=?" "?/", "\"what?\\?=?\\?/\"}" },
      { "?" "?" "?!", "\"?\\?\\?!\"}" },
      { "caf\303\251 \342\202\254", "\"caf\\303\\251 \\342\\202\\254\"}" },
      { "end */ int x; /* %s%n", "\"end */ int x; /* %s%n\"}" },
   };
   std::string program;
   for (const auto &c : cases) program += std::string("(deffunction f") + std::to_string(program.size()) +
                                          " () \"" + c.program + "\")\n";
   LoadProgram(program.c_str());
   Generate("q", 1, 10000);
   std::string symbols = ArrayFile("struct symbolHashNode S1_1");
   for (const auto &c : cases)
     { EXPECT_NE(symbols.find(c.literal), std::string::npos) << c.literal; }
   EXPECT_EQ(CompileGeneratedFiles(), 0);
  }

/* Floats are written with every digit they need to read back to the same
   double, and the values that no literal spells as constant expressions. */
TEST_F(ConstructsToCTest, FloatsAreWrittenExactly)
  {
   struct { const char *program; const char *value; } cases[] = {
      { "0.1", ",0.1}" },
      { "-0.0", ",-0.0}" },
      { "3.0", ",3.0}" },
      { "1.7976931348623157e308", ",1.7976931348623157e+308}" },
      { "4.9406564584124654e-324", ",5e-324}" },
      { "12345678901234567.0", ",12345678901234568.0}" },
      { "0.30000000000000004", ",0.30000000000000004}" },
      { "1e400", ",(1e308*10)}" },
      { "-1e400", ",(-1e308*10)}" },
   };
   std::string program = "(deffunction floats () (create$";
   for (const auto &c : cases) program += std::string(" ") + c.program;
   LoadProgram((program + "))\n(defglobal ?*nan* = (- 1e400 1e400))\n").c_str());
   Generate("d", 1, 10000);
   std::string floats = ArrayFile("struct floatHashNode F1_1");
   for (const auto &c : cases)
     { EXPECT_NE(floats.find(c.value), std::string::npos) << c.value << "\n" << floats; }
   EXPECT_NE(floats.find(",(0.0/0.0)}"), std::string::npos) << floats;
   EXPECT_EQ(CompileGeneratedFiles(), 0);
  }

TEST_F(ConstructsToCTest, ConstraintsAreWrittenOnlyWithDynamicChecking)
  {
   LoadProgram(Program);
   EXPECT_EQ(Generate("u", 1, 10000), std::string(BaseWarning) +
             "[CSTRNCMP1] WARNING: Constraints are not saved with a constructs-to-c image\n"
             "  when dynamic constraint checking is disabled.\n");
   EXPECT_FALSE(Exists("u4_1.c"));

   EnvSetDynamicConstraintChecking(theEnv, TRUE);
   Generate("k", 1, 2);
   EXPECT_NE(scratch.Read("k4_1.c").find("CONSTRAINT_RECORD C1_1[] = {\n"), std::string::npos);
   EXPECT_NE(scratch.Read("k4_2.c").find("CONSTRAINT_RECORD C1_2[] = {\n"), std::string::npos);
  }

TEST_F(ConstructsToCTest, TheMainModuleAloneHasNoPortItems)
  {
   Generate("m", 1, 10000);
   std::string modules;
   for (const std::string &file : CFiles())
     {
      std::string text = scratch.Read(file);
      if (text.find("struct defmodule ") != std::string::npos) modules = text;
     }
   EXPECT_EQ(Occurrences(modules, "{&S1_1["), 1u) << modules;
   EXPECT_NE(modules.find(",NULL,NULL,0,0,NULL,NULL}};\n"), std::string::npos) << modules;
   EXPECT_EQ(scratch.Read("m.h").find("struct portItem"), std::string::npos);
  }

/* An expression node's value names an element of the atom array of its
   type: symbols (S), floats (F), integers (I) or the bit maps (B) of the
   network's primitives. */
TEST_F(ConstructsToCTest, ExpressionValuesNameTheAtomsOfTheirType)
  {
   LoadProgram(Program);
   Generate("x", 1, 10000);

   std::map<std::string, int> kinds;
   for (const std::string &file : CFiles())
     {
      std::string text = scratch.Read(file);
      /* Each node is written "{type,VS value,...": other records that
         hold a value cast the same way have more fields before it. */
      for (std::size_t at = text.find(",VS "); at != std::string::npos; at = text.find(",VS ", at + 1))
        {
         std::size_t open = text.rfind('{', at);
         std::string typeText = text.substr(open + 1, at - open - 1);
         if (typeText.empty() || (typeText.find_first_not_of("0123456789") != std::string::npos)) continue;
         int type = std::stoi(typeText);
         std::string value = text.substr(at + 4, text.find(',', at + 4) - at - 4);
         struct entityRecord *record = GetPrimitive(theEnv, type);
         const char *array = (type == FLOAT) ? "&F1_" : (type == INTEGER) ? "&I1_"
                           : ((type == SYMBOL) || (type == STRING)) ? "&S1_"
                           : ((record != nullptr) && record->bitMap) ? "&B1_" : nullptr;
         if (array == nullptr) continue;
         EXPECT_TRUE(value.starts_with(array)) << "type " << type << ": " << value;
         kinds[array]++;
        }
     }
   EXPECT_EQ(kinds.size(), 4u);
  }

/* The generated files compile with the project's compiler against its
   headers; small arrays make the references cross from file to file. The
   second program holds what the first lacks: every conditional element,
   join hashes, objects with their patterns, methods of every kind of
   restriction and slot defaults that the fix-up function completes. */
TEST_F(ConstructsToCTest, GeneratedFilesCompile)
  {
   const char *programs[] = {
      Program,
      "(defmodule MAIN (export ?ALL))\n"
      "(defglobal ?*limit* = 10)\n"
      "(deftemplate point (slot x (type INTEGER) (default 0)) (multislot tags (cardinality 0 3)))\n"
      "(defclass NODE (is-a USER) (slot i (type INSTANCE-ADDRESS)) (slot f (type FACT-ADDRESS))\n"
      "   (slot next (type INSTANCE-NAME) (allowed-classes NODE)) (multislot m (default a b)))\n"
      "(defmessage-handler NODE visit around () (call-next-handler))\n"
      "(defmessage-handler NODE visit () ?self:m)\n"
      "(definstances nodes (n1 of NODE) (n2 of NODE (next [n1])))\n"
      "(deffunction near (?a ?b) (< (abs (- ?a ?b)) ?*limit*))\n"
      "(defmethod kind ((?x INTEGER FLOAT (> ?x 0))) positive)\n"
      "(defmethod kind ((?x INSTANCE-NAME INSTANCE-ADDRESS)) instance)\n"
      "(defmethod kind ((?x FACT-ADDRESS EXTERNAL-ADDRESS)) address)\n"
      "(defmethod kind ((?x NODE) $?rest) node)\n"
      "(defmethod kind (($?any LEXEME)) words)\n"
      "(defrule pairs (declare (salience (- ?*limit* 1)) (auto-focus TRUE))\n"
      "   (logical ?p <- (point (x ?x) (tags $? a $?)))\n"
      "   (point (x ?y&~?x&:(near ?x ?y)))\n"
      "   (exists (point (x =(+ ?x 1))))\n"
      "   (forall (point (x ?z)) (test (integerp ?z)))\n"
      "   (not (and (point (x ?x) (tags)) (object (is-a NODE) (m $? ?x $?))))\n"
      "   (or (object (is-a NODE) (next ?n&:(neq ?n [n9]))) (test (> ?x ?*limit*)))\n"
      "   => (assert (pair ?x ?y)) (kind ?p) (send [n1] visit))\n",
   };
   EnvSetDynamicConstraintChecking(theEnv, TRUE);
   for (const char *program : programs)
     {
      for (const std::string &file : CFiles()) std::filesystem::remove(scratch.Path(file));
      EnvClear(theEnv);
      LoadProgram(program);
      Generate("img", 7, 40);
      ASSERT_GT(CFiles().size(), 20u);
      EXPECT_EQ(CompileGeneratedFiles(), 0) << program;
     }
   EXPECT_NE(scratch.Read("img_init.c").find(".value = &FactData(theEnv)->DummyFact;\n"), std::string::npos);
  }

/* An array written element by element with its file closed between the
   elements: each element reopens the file to append. */
TEST_F(ConstructsToCTest, ArrayFilesCanBeClosedBetweenElements)
  {
   std::string base = scratch.Path("r");
   ConstructCompilerData(theEnv)->FilePrefix = base.c_str();
   FILE *header = std::fopen(scratch.Path("r.h").c_str(), "w");
   ASSERT_NE(header, nullptr);

   struct CodeGeneratorFile codeFile = { nullptr, 0, 0 };
   int fileCount = 1, arrayVersion = 1, count = 0, canBeReopened = FALSE;
   FILE *fp = nullptr;
   for (int element = 0; element < 3; element++)
     {
      fp = OpenFileIfNeeded(theEnv, fp, base.c_str(), 9, 1, &fileCount, arrayVersion, header, "int", "Z",
                            canBeReopened, &codeFile);
      ASSERT_NE(fp, nullptr);
      std::fprintf(fp, "%d", element);
      count++;
      fp = CloseFileIfNeeded(theEnv, fp, &count, &arrayVersion, 10, &canBeReopened, &codeFile);
      EXPECT_EQ(fp, nullptr);
      EXPECT_TRUE(canBeReopened);
     }
   count = 10;
   fp = CloseFileIfNeeded(theEnv, fp, &count, &arrayVersion, 10, &canBeReopened, &codeFile);
   std::fclose(header);

   EXPECT_EQ(fp, nullptr);
   EXPECT_FALSE(canBeReopened);
   EXPECT_EQ(arrayVersion, 2);
   EXPECT_EQ(fileCount, 2);
   EXPECT_EQ(scratch.Read("r9_1.c"), "#include \"" + base + ".h\"\n\nint Z1_1[] = {\n0,\n1,\n2};\n");
   EXPECT_EQ(scratch.Read("r.h"), "extern int Z1_1[];\n");
  }
