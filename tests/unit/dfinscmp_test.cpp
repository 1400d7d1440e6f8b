#include <string>

#include "generated_c.h"

/*
 * Definstances in generated C: one module item per module and one record
 * per definstances (the clear's initial-object first in MAIN), each with
 * busy count 0 and its list of make-instance calls.
 */

namespace
  {
   class DefinstancesToCTest : public GeneratedCTest {};
  }

TEST_F(DefinstancesToCTest, RecordsFollowTheirModules)
  {
   LoadProgram("(defmodule MAIN (export ?ALL))\n"
               "(defclass A (is-a USER) (slot x))\n"
               "(definstances d1 (a1 of A (x 1)))\n"
               "(definstances d2 (a2 of A))\n"
               "(defmodule B (import MAIN ?ALL))\n"
               "(definstances d3 (a3 of A (x 3)))\n");
   Generate("d", 1, 2);
   EXPECT_NE(scratch.Read("d.h").find("#include \"defins.h\"\n"), std::string::npos);
   EXPECT_NE(scratch.Read("d8_1.c").find("DEFINSTANCES_MODULE A_1_1[] = {\n"
                                         "{{&S_1_1[0],CHS &B_1_1[0],CHS &B_1_2[0]}},\n"
                                         "{{&S_1_1[1],CHS &B_1_2[1],CHS &B_1_2[1]}}};\n"), std::string::npos);

   std::string initialObject = Element("&B_1_1[0]");
   EXPECT_NE(initialObject.find(",NULL,MIHS &A_1_1[0],0,CHS &B_1_1[1]},0,&E1_"), std::string::npos);
   EXPECT_NE(Element("&B_1_1[1]").find(",NULL,MIHS &A_1_1[0],0,CHS &B_1_2[0]},0,&E1_"), std::string::npos);
   EXPECT_NE(Element("&B_1_2[0]").find(",NULL,MIHS &A_1_1[0],0,NULL},0,&E1_"), std::string::npos);
   std::string d3 = Element("&B_1_2[1]");
   std::size_t actions = d3.find(",NULL,MIHS &A_1_1[1],0,NULL},0,&E1_");
   ASSERT_NE(actions, std::string::npos) << d3;

   /* d3 makes a3 of A: A, class 17, is element 1 of class array 9. */
   std::size_t at = d3.find("&E1_", actions);
   std::string call = Element(d3.substr(at, d3.size() - 1 - at));
   EXPECT_TRUE(call.starts_with("{30,VS &P1_")) << call;
   std::string arguments;
   for (const std::string &file : CFiles())
     { if (scratch.Read(file).find("struct expr E1_") != std::string::npos) arguments += scratch.Read(file); }
   EXPECT_NE(arguments.find("{82,VS &D_1_9[1],"), std::string::npos);
  }
