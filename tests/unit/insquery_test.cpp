#include "fixture.h"

namespace
  {
   class InstanceQueryTest : public EnvironmentTest
     {
      protected:
         void SetUp() override
           {
            EnvironmentTest::SetUp();
            Run("(defclass A (is-a USER) (slot v))");
            Run("(make-instance a1 of A (v 1))");
            Run("(make-instance a2 of A (v 2))");
           }
     };

   /* The value of an action is made one level deeper than the query
      function runs, and a cleanup follows every action: the value of the
      last one must survive it. */
   TEST_F(InstanceQueryTest, LastActionValueSurvivesTheCleanupAfterIt)
     {
      SetGarbageCollectionHeuristics(theEnv, FALSE);
      const struct
        {
         const char *command;
         const char *printed;
        } cases[] =
        {
         { "(do-for-instance ((?o A)) TRUE (create$ ?o:v (str-cat \"x\" ?o:v)))", "(1 \"x1\")\n" },
         { "(do-for-all-instances ((?o A)) TRUE (create$ ?o:v (str-cat \"x\" ?o:v)))", "(2 \"x2\")\n" },
         { "(delayed-do-for-all-instances ((?o A)) TRUE (create$ ?o:v (str-cat \"x\" ?o:v)))",
           "(2 \"x2\")\n" },
         { "(delayed-do-for-all-instances ((?o A)) TRUE (str-cat \"x\" ?o:v))", "\"x2\"\n" },
        };
      for (const auto &c : cases)
        { EXPECT_EQ(Run(c.command), c.printed) << c.command; }
     }
  }
