#include <cstring>
#include <string>
#include <vector>

#include "fixture.h"
#include "immthpsr.h"
#include "seams.h"

namespace
  {
   /* A system function that answers how many arguments it was called
      with, registered under restriction texts of the tests' choice. */
   int CountArgumentsFunction(void *theEnv)
     { return EnvRtnArgCount(theEnv); }

   class GenericTest : public EnvironmentTest
     {
      protected:
         DEFGENERIC *Find(const char *name)
           { return (DEFGENERIC *) EnvFindDefgeneric(theEnv, name); }

         void DefineCounter(const char *name, const char *restrictions)
           {
            EnvDefineFunction2(theEnv, name, 'l', PTIEF CountArgumentsFunction,
                               "CountArgumentsFunction", restrictions);
           }

         std::string ClassNames(const std::vector<struct defclass *> &classes)
           {
            std::string names;
            for (struct defclass *cls : classes)
              {
               if (! names.empty()) names += " ";
               names += GetConstructNameString(&cls->header);
              }
            return names;
           }
     };
  }

/* The implicit methods of a generic named after a system function follow
   the function's restriction text: one method per optional argument
   written out, one with a wildcard for the rest (limited by a query when
   there is a maximum), one for the required arguments alone. */
TEST_F(GenericTest, ImplicitMethodsFollowTheRestrictionText)
  {
   struct { const char *restrictions; const char *listing; } cases[] =
     {
      { nullptr, "t #SYS1  $?\n" },
      { "22", "t #SYS1  () ()\n" },
      { "00", "t #SYS1  \n" },
      { "*1", "t #SYS1  ($? <qry>)\n" },
      { "2*n", "t #SYS1  (NUMBER) (NUMBER) ($? NUMBER)\n" },
      { "13nk", "t #SYS1  (LEXEME) ($? NUMBER <qry>)\n" },
      { "23*jji", "t #SYS1  (INSTANCE-NAME LEXEME) (INSTANCE-NAME LEXEME) ($? INTEGER <qry>)\n" },
      { "14*kin", "t #SYS2  (LEXEME) (INTEGER) (NUMBER) ($? <qry>)\n"
                  "t #SYS1  (LEXEME) (INTEGER)\n"
                  "t #SYS3  (LEXEME)\n" },
     };

   for (const auto &c : cases)
     {
      SCOPED_TRACE(c.restrictions == nullptr ? "none" : c.restrictions);
      DefineCounter("t", c.restrictions);
      Run("(defgeneric t)");
      std::string listing = Run("(list-defmethods t)");
      EXPECT_EQ(listing.substr(0, listing.find("For a total")), c.listing);
      Run("(undefgeneric t)");
      ASSERT_TRUE(UndefineFunction(theEnv, "t"));
     }
  }

/* The system methods hand every argument to the function, and the
   wildcard's query keeps the count within the maximum. */
TEST_F(GenericTest, SystemMethodsCallTheFunctionWithinItsCounts)
  {
   DefineCounter("t", "14*kin");
   Run("(defgeneric t)");
   EXPECT_EQ(Run("(t a)"), "1\n");
   EXPECT_EQ(Run("(t a 1)"), "2\n");
   EXPECT_EQ(Run("(t \"a\" 1 2.5)"), "3\n");
   EXPECT_EQ(Run("(t a 1 2 x)"), "4\n");
   EXPECT_EQ(Run("(t a 1 2 x y)"), "[GENRCEXE1] No applicable methods for t.\nFALSE\n");
   EXPECT_EQ(Run("(t 1)"), "[GENRCEXE1] No applicable methods for t.\nFALSE\n");

   /* An explicit method comes before the system methods it is more
      specific than, and passes on to them. */
   Run("(defmethod t ((?a SYMBOL) (?b INTEGER)) (* 10 (call-next-method)))");
   EXPECT_EQ(Run("(t a 1)"), "20\n");
   EXPECT_EQ(Run("(t \"a\" 1)"), "2\n");
  }

TEST_F(GenericTest, RestrictionTypesOfArgumentLetters)
  {
   struct { int letter; const char *classes; } cases[] =
     {
      { 'n', "NUMBER" }, { 'k', "LEXEME" }, { 'e', "INSTANCE SYMBOL" },
      { 'h', "FACT-ADDRESS INSTANCE INTEGER SYMBOL" }, { 'u', "" }, { 'm', "MULTIFIELD" },
      { 'q', "MULTIFIELD LEXEME" }, { 'j', "INSTANCE-NAME LEXEME" }, { 'a', "EXTERNAL-ADDRESS" },
      { 'x', "INSTANCE-ADDRESS" }, { 'y', "FACT-ADDRESS" }, { 'd', "FLOAT" }, { 's', "STRING" },
     };
   for (const auto &c : cases)
     {
      SCOPED_TRACE(std::string(1, (char) c.letter));
      EXPECT_EQ(ClassNames(ParseRestrictionType(theEnv, c.letter)), c.classes);
     }
  }

TEST_F(GenericTest, HostOperationsWalkMethodsInPrecedenceOrder)
  {
   Run("(defmethod h ((?x NUMBER)) number)");
   Run("(defmethod h ((?x INTEGER)) integer)");
   Run("(defmethod h 7 ((?x STRING)) string)");
   DEFGENERIC *gfunc = Find("h");
   ASSERT_NE(gfunc, nullptr);

   std::vector<unsigned> order;
   for (unsigned i = EnvGetNextDefmethod(theEnv, gfunc, 0); i != 0; i = EnvGetNextDefmethod(theEnv, gfunc, i))
     { order.push_back(i); }
   EXPECT_EQ(order, (std::vector<unsigned> { 2, 1, 7 }));
   EXPECT_EQ(EnvGetNextDefmethod(theEnv, gfunc, 99), 0u);
   EXPECT_EQ(gfunc->new_index, 8u);

   EXPECT_STREQ(EnvGetDefmethodPPForm(theEnv, gfunc, 7),
                "(defmethod MAIN::h 7\n   ((?x STRING))\n   string)\n");
   EXPECT_TRUE(EnvIsDefmethodDeletable(theEnv, gfunc, 1));

   EXPECT_FALSE(EnvGetDefmethodWatch(theEnv, gfunc, 2));
   EnvSetDefmethodWatch(theEnv, TRUE, gfunc, 2);
   EXPECT_TRUE(EnvGetDefmethodWatch(theEnv, gfunc, 2));

   EXPECT_TRUE(EnvUndefmethod(theEnv, gfunc, 1));
   EXPECT_EQ(gfunc->mcnt, 2u);
   EXPECT_EQ(Run("(h 1.5)"), "[GENRCEXE1] No applicable methods for h.\nFALSE\n");
   EXPECT_FALSE(EnvUndefmethod(theEnv, gfunc, 1));
   EXPECT_EQ(capture->Take(), "[GENRCFUN2] Unable to find method h #1 in function undefmethod.\n");

   /* Host calls and funcall reach generics through the function lookup. */
   DATA_OBJECT result;
   EXPECT_FALSE(EnvFunctionCall(theEnv, "h", "3", &result));
   ASSERT_EQ(result.type, SYMBOL);
   EXPECT_STREQ(DOToString(result), "integer");

   EXPECT_TRUE(EnvUndefgeneric(theEnv, gfunc));
   EXPECT_EQ(Find("h"), nullptr);
  }

TEST_F(GenericTest, SystemMethodsCannotBeDeleted)
  {
   Run("(defgeneric abs)");
   DEFGENERIC *gfunc = Find("abs");
   ASSERT_NE(gfunc, nullptr);
   ASSERT_EQ(gfunc->mcnt, 1u);
   EXPECT_TRUE(gfunc->methods[0].system);
   EXPECT_FALSE(EnvIsDefmethodDeletable(theEnv, gfunc, 1));
   EXPECT_FALSE(RemoveDefgenericMethod(theEnv, gfunc, 0));
   EXPECT_TRUE(GetEvaluationError(theEnv));
   EXPECT_EQ(capture->Take(),
             "[GENRCCOM4] Cannot remove implicit system function method for generic function abs.\n");
   EXPECT_EQ(gfunc->mcnt, 1u);
  }

/* The description is cut at the buffer, never written past it; the
   listings cut theirs at 255 characters. */
TEST_F(GenericTest, DescriptionsStayWithinTheirBuffers)
  {
   Run("(defmethod d ((?x INTEGER) ($?y NUMBER (> 1 0))) 1)");
   DEFGENERIC *gfunc = Find("d");
   ASSERT_NE(gfunc, nullptr);

   char buffer[64];
   EnvGetDefmethodDescription(theEnv, buffer, sizeof(buffer), gfunc, 1);
   EXPECT_STREQ(buffer, "1  (INTEGER) ($? NUMBER <qry>)");
   for (size_t size : { 1, 2, 5, 14 })
     {
      char small[16];
      std::memset(small, 'X', sizeof(small));
      EnvGetDefmethodDescription(theEnv, small, size, gfunc, 1);
      EXPECT_EQ(std::string(small), std::string("1  (INTEGER) ($? NUMBER <qry>)").substr(0, size - 1));
      EXPECT_EQ(small[size], 'X');
     }

   std::string classes;
   for (int i = 0; i < 6; i++)
     {
      std::string name = "A-CLASS-WITH-A-NAME-LONG-ENOUGH-TO-FILL-THE-LINE-" + std::to_string(i);
      Run(("(defclass " + name + " (is-a USER))").c_str());
      classes += " " + name;
     }
   Run(("(defmethod wide ((?x" + classes + ")) 1)").c_str());
   std::string listing = Run("(list-defmethods wide)");
   std::string line = listing.substr(0, listing.find('\n'));
   EXPECT_EQ(line.size(), std::string("wide #").size() + METHOD_DESCRIPTION_LENGTH);
   EXPECT_EQ(line.substr(0, 29), "wide #1  (A-CLASS-WITH-A-NAME");
  }

/* Calls from other constructs count; a method body calling its own
   generic does not, neither when installed nor when deleted. Classes of
   restrictions stay busy while their methods exist. */
TEST_F(GenericTest, BusyCountsOfGenericsAndClasses)
  {
   Run("(defmethod rec ((?n INTEGER)) (if (> ?n 0) then (rec (- ?n 1)) else 0))");
   DEFGENERIC *rec = Find("rec");
   ASSERT_NE(rec, nullptr);
   EXPECT_EQ(rec->busy, 0u);
   EXPECT_EQ(Run("(rec 3)"), "0\n");

   Run("(deffunction user () (rec 1) (rec 2))");
   EXPECT_EQ(rec->busy, 2u);
   EXPECT_FALSE(EnvIsDefgenericDeletable(theEnv, rec));

   Run("(defmethod rec ((?n INTEGER)) (rec 0) (rec 1))");
   EXPECT_EQ(rec->busy, 2u);
   Run("(undefmethod rec 1)");
   EXPECT_EQ(rec->busy, 2u);
   Run("(undeffunction user)");
   EXPECT_EQ(rec->busy, 0u);
   EXPECT_TRUE(EnvIsDefgenericDeletable(theEnv, rec));

   Run("(defclass K (is-a USER))");
   DEFCLASS *k = (DEFCLASS *) EnvFindDefclass(theEnv, "K");
   ASSERT_NE(k, nullptr);
   Run("(defmethod rec ((?k K) (?j K INTEGER)) 1)");
   EXPECT_EQ(k->busy, 2u);
   Run("(undefgeneric rec)");
   EXPECT_EQ(k->busy, 0u);
  }

/* With no method executing, call-next-method fails as
   override-next-method does, with the evaluation error. */
TEST_F(GenericTest, PassingOnAtTopLevelIsAnError)
  {
   DATA_OBJECT result;
   EXPECT_TRUE(EnvFunctionCall(theEnv, "call-next-method", nullptr, &result));
   EXPECT_EQ(capture->Take(), "[GENRCEXE2] Shadowed methods not applicable in current context.\n");
   EXPECT_TRUE(EnvFunctionCall(theEnv, "override-next-method", nullptr, &result));
   EXPECT_EQ(capture->Take(), "[GENRCEXE2] Shadowed methods not applicable in current context.\n");
  }

/* A query that passes control on has no method to pass on from (its own
   error, then the failed search's), so the search for an applicable
   method never nests in itself. */
TEST_F(GenericTest, QueriesCannotPassControlOn)
  {
   Run("(defmethod q ((?x INTEGER)) (call-next-method))");
   Run("(defmethod q ((?x NUMBER (call-next-method))) number)");
   EXPECT_EQ(Run("(q 1)"),
             "[GENRCEXE2] Shadowed methods not applicable in current context.\n"
             "[GENRCEXE2] Shadowed methods not applicable in current context.\n"
             "[PRCCODE4] Execution halted during the actions of generic function q method #1.\n"
             "FALSE\n");
   Run("(defmethod p ((?x NUMBER (next-methodp))) number)");
   EXPECT_EQ(Run("(p 1)"), "[GENRCEXE1] No applicable methods for p.\nFALSE\n");
  }

/* Each method is timed on its own record, the one that call-next-method
   runs included. */
TEST_F(GenericTest, MethodsAreProfiledOnTheirOwnRecords)
  {
   StoppedClock clock;
   Run("(defmethod pr ((?x INTEGER)) (call-next-method))");
   Run("(defmethod pr ((?x NUMBER)) ?x)");
   Run("(profile constructs)");
   Run("(pr 1)");
   Run("(pr 2.5)");
   Run("(profile off)");

   std::string report = Run("(profile-info)");
   EXPECT_NE(report.find(
               "\n*** Defgenerics ***\n"
               "\npr\n"
               "1  (INTEGER)                                   1        0.000000      0.00%         0.000000      0.00%\n"
               "2  (NUMBER)                                    2        0.000000      0.00%         0.000000      0.00%\n"),
             std::string::npos) << report;

   Run("(profile-reset)");
   Run("(profile constructs)");
   Run("(profile off)");
   EXPECT_EQ(Run("(profile-info)").find("Defgenerics"), std::string::npos);
  }
