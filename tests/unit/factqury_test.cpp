#include "fixture.h"

#include <string>

namespace
  {
   /* Three a facts, two b facts; every query must leave the query data and
      the counts of templates and facts as it found them, however it
      ends. */
   class FactQueryTest : public EnvironmentTest
     {
      protected:
         void SetUp() override
           {
            EnvironmentTest::SetUp();
            Run("(deftemplate a (slot x))");
            Run("(deftemplate b (slot y))");
            Run("(assert (a (x 1)) (a (x 2)) (a (x 3)) (b (y 1)) (b (y 2)))");
           }

         struct deftemplate *Template(const char *name)
           { return (struct deftemplate *) EnvFindDeftemplate(theEnv, name); }

         /* Runs a command with queries in it and checks that the query data
            and the counts of templates and facts are as before: asserted
            facts are held once each, by working memory. */
         std::string RunQuery(const char *command)
           {
            int busyBefore[2] = { Template("a")->busyCount, Template("b")->busyCount };
            std::string printed = Run(command);

            struct factQueryData *data = FactQueryData(theEnv);
            EXPECT_EQ(data->QueryCore, nullptr) << command;
            EXPECT_EQ(data->QueryCoreStack, nullptr) << command;
            EXPECT_FALSE(data->AbortQuery) << command;
            EXPECT_FALSE(ProceduralFunctionData(theEnv)->BreakFlag) << command;
            EXPECT_EQ(Template("a")->busyCount, busyBefore[0]) << command;
            EXPECT_EQ(Template("b")->busyCount, busyBefore[1]) << command;
            for (const char *name : { "a", "b" })
              {
               for (struct fact *theFact = Template(name)->factList; theFact != nullptr;
                    theFact = theFact->nextTemplateFact)
                 { EXPECT_EQ(theFact->factHeader.busyCount, 1) << command; }
              }
            return printed;
           }
     };
  }

TEST_F(FactQueryTest, EveryWayOfEndingReleasesCoresTemplatesAndFacts)
  {
   const char *commands[] =
     {
      "(any-factp ((?f a) (?g b)) (= ?f:x ?g:y))",
      "(find-fact ((?f a b)) FALSE)",
      "(find-all-facts ((?f a) (?g b)) TRUE)",
      "(do-for-fact ((?f a)) (> ?f:x 1) (find-all-facts ((?g b)) TRUE))",
      "(do-for-all-facts ((?f a)) TRUE (if (= (fact-slot-value ?f x) 2) then (break)))",
      "(delayed-do-for-all-facts ((?f a) (?g b)) TRUE (break))",
      "(any-factp ((?f a)) ?f:nosuch)",
      "(find-all-facts ((?f a) (?g (create$ b 1))) TRUE)",
      "(do-for-all-facts ((?f a)) TRUE (nth$ 0 (create$)))",
      "(any-factp ((?f a)) (do-for-all-facts ((?g b)) TRUE (break)))",
     };
   for (const char *command : commands) RunQuery(command);
  }

TEST_F(FactQueryTest, ReturnFromAnActionLeavesTheFunctionWithItsValue)
  {
   Run("(deffunction over (?n) (do-for-all-facts ((?f a)) TRUE "
       "(if (> (fact-slot-value ?f x) ?n) then (return (fact-slot-value ?f x)))) none)");
   EXPECT_EQ(RunQuery("(over 1)"), "2\n");
   EXPECT_FALSE(ProceduralFunctionData(theEnv)->ReturnFlag);
  }

/* A template named in a query that a deffunction holds stays busy as long
   as the deffunction exists. */
TEST_F(FactQueryTest, ParsedTemplateNamesKeepTheirTemplatesBusy)
  {
   Run("(deftemplate c (slot z))");
   Run("(deffunction q () (any-factp ((?f c)) TRUE))");
   EXPECT_EQ(Template("c")->busyCount, 1);
   EXPECT_NE(Run("(undeftemplate c)"), "");
   ASSERT_NE(Template("c"), nullptr);
   Run("(undeffunction q)");
   EXPECT_EQ(Template("c")->busyCount, 0);
   EXPECT_EQ(Run("(undeftemplate c)"), "");
   EXPECT_EQ(Template("c"), nullptr);
  }

/* The hidden member readers answer FALSE, rather than read a core that
   does not exist, when they are reached outside a query. */
TEST_F(FactQueryTest, MemberReadersOutsideAQueryAnswerFalse)
  {
   EXPECT_EQ(Run("(funcall (sym-cat \"(query-fact)\") 0 0)"), "FALSE\n");
   EXPECT_EQ(Run("(funcall (sym-cat \"(query-fact-slot)\") 3 0 x)"), "FALSE\n");
   EXPECT_EQ(Run("(do-for-fact ((?f a)) TRUE (funcall (sym-cat \"(query-fact)\") 0 5))"), "FALSE\n");
  }

/* Retraction releases a fact's values, though the query still holds the
   fact: a slot of a member that an action retracted reads as FALSE, as
   fact-slot-value reads it, instead of a value that may be gone. */
TEST_F(FactQueryTest, SlotOfARetractedMemberReadsFalse)
  {
   SetGarbageCollectionHeuristics(theEnv, FALSE);
   Run("(deftemplate c (slot z))");
   Run("(assert (c (z (+ 1000 7))))");
   EXPECT_EQ(RunQuery("(do-for-all-facts ((?f c) (?g b)) (eq ?f:z 1007) "
                      "(printout t ?g crlf) (retract ?f))"),
             "<Fact-3>\n");
   EXPECT_EQ(RunQuery("(any-factp ((?f c)) TRUE)"), "FALSE\n");
  }
