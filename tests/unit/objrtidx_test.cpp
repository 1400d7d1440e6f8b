/*
 * The index of the long runs of constant equality tests in the object
 * pattern network: an instance walked through an indexed run makes the
 * same alpha matches, in the same order and with the same errors, as the
 * walk node by node. Each case runs with every run of two nodes or more
 * indexed, and with none.
 */

#include <string>

#include "fixture.h"
#include "objrtfnx.h"
#include "objrtidx.h"

namespace
  {
   std::string Activation(const char *rule, const char *ins)
     { return std::string("==> Activation 0      ") + rule + ": [" + ins + "]\n"; }

   /* What make-instance prints after the activations: the instance made. */
   std::string Made(const char *ins)
     { return std::string("[") + ins + "]\n"; }

   /* The predicate of rule p1 signals an error for an instance whose slot s
      holds no number. */
   std::string PredicateError(const char *ins)
     {
      return std::string("[ARGACCES5] Function > expected argument #1 to be of type integer or float\n\n"
                         "[OBJRTMCH1] This error occurred in the object pattern network\n"
                         "   Currently active instance: [") + ins + "]\n"
             "   Problem resides in slot s field #1\n"
             "      Of pattern #1 in rule(s):\n"
             "         p1\n\n";
     }
  }

class ConstantIndexTest : public EnvironmentTest, public ::testing::WithParamInterface<unsigned>
  {
   protected:
      void SetUp() override
        {
         EnvironmentTest::SetUp();
         ObjectReteData(theEnv)->ConstantIndexThreshold = GetParam();
         Run("(defclass A (is-a USER) (slot s) (multislot m))");
         Run("(defclass B (is-a A))");
         Run("(watch activations)");
         /* The group of slot s: n1, p1, then the constant equality tests
            e4, e3, e2 (of class B only) and e1, newest first; below the
            length test of slot m, the run k3, k2, k1 of its second field. */
         Run("(defrule e1 (object (is-a A) (s k1)) =>)");
         Run("(defrule e2 (object (is-a B) (s k2)) =>)");
         Run("(defrule n1 (object (is-a A) (s ~k2)) =>)");
         Run("(defrule p1 (object (is-a A) (s ?x&:(> ?x 0))) =>)");
         Run("(defrule e3 (object (is-a A) (s k3)) =>)");
         Run("(defrule e4 (object (is-a A) (s 4)) =>)");
         Run("(defrule m1 (object (is-a A) (m ?a k1 $?)) =>)");
         Run("(defrule m2 (object (is-a A) (m ?a k2 $?)) =>)");
         Run("(defrule m3 (object (is-a A) (m ?a k3 $?)) =>)");
        }

      bool Indexing()
        { return GetParam() <= 2; }
  };

INSTANTIATE_TEST_SUITE_P(IndexedOrNot, ConstantIndexTest, ::testing::Values(2u, 1000u));

TEST_P(ConstantIndexTest, RunsMatchAsTheWalkDoes)
  {
   /* The holder of the field is entered from the first node of its run. */
   EXPECT_EQ(Run("(make-instance a of A (s k1) (m x k2 y))"),
             Activation("m2", "a") + Activation("n1", "a") + PredicateError("a") + Activation("e1", "a") + Made("a"));
   EXPECT_EQ(IndexedConstantRuns(theEnv), Indexing() ? 2u : 0u);
   /* A holder of another class than the instance's is not marked. */
   EXPECT_EQ(Run("(make-instance b of B (s k2))"), PredicateError("b") + Activation("e2", "b") + Made("b"));
   EXPECT_EQ(Run("(make-instance c of A (s k2))"), PredicateError("c") + Made("c"));
   /* No node holds the field; the first node of a run holds it. */
   EXPECT_EQ(Run("(make-instance d of A (s 4) (m x k9))"),
             Activation("n1", "d") + Activation("p1", "d") + Activation("e4", "d") + Made("d"));
  }

TEST_P(ConstantIndexTest, RunsChangeWithTheirRules)
  {
   Run("(make-instance a of A (s k1) (m x k2 y))");
   Run("(make-instance b of B (s k2))");
   Run("(make-instance d of A (s 4))");
   EXPECT_EQ(Run("(undefrule e4)"), "<== Activation 0      e4: [d]\n");
   EXPECT_EQ(IndexedConstantRuns(theEnv), 0u);
   /* The new rule shares the node of e2; priming walks no index. */
   EXPECT_EQ(Run("(defrule e5 (object (is-a A) (s k2)) =>)"), Activation("e5", "b"));
   EXPECT_EQ(IndexedConstantRuns(theEnv), 0u);
   EXPECT_EQ(Run("(make-instance f of A (s k3) (m x k1))"),
             Activation("m1", "f") + Activation("n1", "f") + PredicateError("f") + Activation("e3", "f") + Made("f"));
   EXPECT_EQ(Run("(make-instance g of A (s k2) (m x k3 z))"),
             Activation("m3", "g") + PredicateError("g") + Activation("e5", "g") + Made("g"));
   EXPECT_EQ(IndexedConstantRuns(theEnv), Indexing() ? 2u : 0u);
  }
