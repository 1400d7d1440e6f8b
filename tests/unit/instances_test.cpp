/*
 * Exercises the host interface to instances: making them from text, reading and writing slots,
 * printing, walking, deleting and finding them across modules. Each test starts with class A,
 * which has a single slot x defaulting to 1 and a multislot y, and adds further classes, rules or
 * handlers as it needs them. Calls go straight to the C functions, so failures show up as null or
 * FALSE results, as the evaluation error flag, or as captured text. A deleted instance may outlive
 * its deletion while something holds it, so the tests on deletion release it, run the cleanup and
 * then look at the garbage list.
 */
#include <cstring>
#include <string>

#include "fixture.h"

namespace
  {
   class InstanceHostTest : public EnvironmentTest
     {
      protected:
         void SetUp() override
           {
            EnvironmentTest::SetUp();
            Run("(defclass A (is-a USER) (slot x (default 1)) (multislot y))");
            capture->Take();
           }

         // A refused call may leave these flags raised, and they would spoil the next check in the
         // same test.
         void ClearFlags()
           {
            SetEvaluationError(theEnv, FALSE);
            SetHaltExecution(theEnv, FALSE);
           }

         // Answers null when the text is refused, so callers check the result before using it.
         struct instance *Make(const char *text)
           { return (struct instance *) EnvMakeInstance(theEnv, text); }

         // Takes all the captured text, so output left from before the call would come first in
         // the answer. For a slot that does not exist the value read is the symbol FALSE, with the
         // error flag raised.
         std::string SlotText(void *ins, const char *slot)
           {
            DATA_OBJECT value;
            EnvDirectGetSlot(theEnv, ins, slot, &value);
            PrintDataObject(theEnv, STDOUT, &value);
            return capture->Take();
           }
     };

   TEST_F(InstanceHostTest, MakeInstanceFromTextFindsAndNamesIt)
     {
      // The empty (create$) adds nothing to y, which therefore holds two values and not three.
      struct instance *ins = Make("(a of A (x 2) (y p \"q\" (create$)))");
      ASSERT_NE(ins, nullptr);
      EXPECT_EQ(EnvFindInstance(theEnv, nullptr, "a", FALSE), ins);
      EXPECT_STREQ(EnvGetInstanceName(theEnv, ins), "a");
      EXPECT_EQ(EnvGetInstanceClass(theEnv, ins), EnvFindDefclass(theEnv, "A"));
      EXPECT_EQ(SlotText(ins, "x"), "2");
      EXPECT_EQ(SlotText(ins, "y"), "(p \"q\")");
      EXPECT_EQ(GetGlobalNumberOfInstances(theEnv), 1u);
     }

   TEST_F(InstanceHostTest, MakeInstanceRefusesMalformedText)
     {
      const char *prefix = "\n[PRNTUTIL2] Syntax Error:  Check appropriate syntax for ";
      struct
        {
         const char *text;
         std::string printed;
        }
      // The second case shows that text after the closing parenthesis refuses the whole form: not
      // even a is made, as the count of 0 at the end confirms. In the last case the missing class
      // is reported first and the syntax error follows.
      cases[] =
        {
         { "a of A", std::string(prefix) + "instance definition.\n" },
         { "(a of A) (b of A)", std::string(prefix) + "instance definition.\n" },
         { "(a A)", std::string(prefix) + "make-instance.\n" },
         { "(a of A (x (+ 1 2)))", std::string(prefix) + "slot-override.\n" },
         { "(a of NOSUCH)", "[PRNTUTIL1] Unable to find class NOSUCH.\n" +
                            std::string(prefix) + "make-instance.\n" },
        };

      for (const auto &c : cases)
        {
         EXPECT_EQ(Make(c.text), nullptr) << c.text;
         EXPECT_EQ(capture->Take(), c.printed) << c.text;
         ClearFlags();
        }
      EXPECT_EQ(GetGlobalNumberOfInstances(theEnv), 0u);
     }

   TEST_F(InstanceHostTest, FindInstanceAddsNoSymbol)
     {
      // Without this check the last one would prove nothing, since the symbol might have been
      // there before the search.
      ASSERT_EQ(FindSymbolHN(theEnv, "never-named"), nullptr);
      EXPECT_EQ(EnvFindInstance(theEnv, nullptr, "never-named", TRUE), nullptr);
      EXPECT_EQ(FindSymbolHN(theEnv, "never-named"), nullptr);
     }

   TEST_F(InstanceHostTest, DirectSlotAccessChecksInstanceSlotAndValue)
     {
      struct instance *ins = Make("(a of A)");
      ASSERT_NE(ins, nullptr);

      DATA_OBJECT value;
      SetResult(&value, INTEGER, EnvAddLong(theEnv, 7));
      EXPECT_TRUE(EnvDirectPutSlot(theEnv, ins, "x", &value));
      EXPECT_EQ(SlotText(ins, "x"), "7");
      // A single value put into a multislot is stored as a multifield of one, so 7 reads back as
      // (7).
      EXPECT_TRUE(EnvDirectPutSlot(theEnv, ins, "y", &value));
      EXPECT_EQ(SlotText(ins, "y"), "(7)");

      EXPECT_FALSE(EnvDirectPutSlot(theEnv, ins, "nosuch", &value));
      EXPECT_TRUE(GetEvaluationError(theEnv));
      ClearFlags();
      // A null value is refused like an unknown slot, with the error flag raised, and x keeps its
      // 7.
      EXPECT_FALSE(EnvDirectPutSlot(theEnv, ins, "x", nullptr));
      EXPECT_TRUE(GetEvaluationError(theEnv));
      ClearFlags();
      EXPECT_EQ(SlotText(ins, "nosuch"), "FALSE");
      EXPECT_TRUE(GetEvaluationError(theEnv));
      ClearFlags();
      // The direct slot functions report errors through the flag alone; none of the failures above
      // printed a message.
      EXPECT_EQ(capture->Take(), "");
     }

   /* The form is written within the buffer whatever its length. */
   TEST_F(InstanceHostTest, PrintFormIsCutToTheBuffer)
     {
      struct instance *ins = Make("(a of A (x 2) (y p q))");
      ASSERT_NE(ins, nullptr);
      const std::string full = "[a] of A (x 2) (y p q)";

      // The size counts the terminating null. The full form has 22 characters, so 23 holds it
      // exactly, 8 leaves the 7 characters "[a] of " and 1 leaves an empty string.
      for (unsigned size : { 64u, (unsigned) full.size() + 1, 8u, 1u })
        {
         char buffer[80];
         // The filler shows a write past the given size: buffer[size] must still be '#'. The array
         // is larger than the largest size, 64, so that byte always exists.
         std::memset(buffer, '#', sizeof(buffer));
         EnvGetInstancePPForm(theEnv, buffer, size, ins);
         std::string expected = full.substr(0, size - 1);
         EXPECT_STREQ(buffer, expected.c_str()) << size;
         EXPECT_EQ(buffer[size], '#') << size;
        }
     }

   TEST_F(InstanceHostTest, DeletedInstanceIsStaleWhileHeld)
     {
      struct instance *ins = Make("(a of A)");
      ASSERT_NE(ins, nullptr);
      // The count keeps the deleted instance's memory from being collected, so the calls below may
      // still be given its address.
      EnvIncrementInstanceCount(theEnv, ins);

      EXPECT_TRUE(EnvDeleteInstance(theEnv, ins));
      EXPECT_FALSE(EnvValidInstanceAddress(theEnv, ins));
      EXPECT_EQ(EnvGetInstanceName(theEnv, ins), nullptr);
      EXPECT_EQ(EnvGetInstanceClass(theEnv, ins), nullptr);
      EXPECT_EQ(EnvGetNextInstance(theEnv, ins), nullptr);
      EXPECT_EQ(EnvFindInstance(theEnv, nullptr, "a", FALSE), nullptr);
      // A second deletion is refused by both functions and does no harm to the held instance.
      EXPECT_FALSE(EnvDeleteInstance(theEnv, ins));
      EXPECT_FALSE(EnvUnmakeInstance(theEnv, ins));
      PrintAtom(theEnv, STDOUT, INSTANCE_ADDRESS, ins);
      EXPECT_EQ(capture->Take(), "<Stale Instance-a>");

      /* Released and collected, it leaves nothing behind (the fixture checks
         that every block went back). */
      EnvDecrementInstanceCount(theEnv, ins);
      // Must follow the release above, because the cleanup collects only instances that nothing
      // holds.
      PeriodicCleanup(theEnv, TRUE, FALSE);
      EXPECT_EQ(InstanceData(theEnv)->GarbageInstanceList, nullptr);
     }

   /* Deleting every instance also removes, with each instance of A, the
      instance of K that a rule made under its logical support, which comes
      later in creation order: both walks go on past it. */
   TEST_F(InstanceHostTest, DeletingEveryInstanceGoesOnPastThoseDeletedWithOthers)
     {
      Run("(defclass K (is-a USER))");
      // For a1 the rule makes ka1 and for a2 it makes ka2, so two instances of A become four in
      // all. Each derived instance loses its logical support when its A instance goes.
      Run("(defrule derive (logical (object (is-a A) (name ?n))) => "
          "(make-instance (sym-cat k (instance-name-to-symbol ?n)) of K))");
      // Both functions take null to mean every instance. The first round leaves none, so the
      // second makes its own and the rule fires again for them.
      for (auto deleteEvery : { EnvDeleteInstance, EnvUnmakeInstance })
        {
         ASSERT_NE(Make("(a1 of A)"), nullptr);
         ASSERT_NE(Make("(a2 of A)"), nullptr);
         EnvRun(theEnv, -1);
         ASSERT_EQ(GetGlobalNumberOfInstances(theEnv), 4u);

         EXPECT_TRUE(deleteEvery(theEnv, nullptr));
         EXPECT_EQ(GetGlobalNumberOfInstances(theEnv), 0u);
         EXPECT_EQ(EnvGetNextInstance(theEnv, nullptr), nullptr);
         EXPECT_EQ(InstanceData(theEnv)->GarbageInstanceList, nullptr);
         EXPECT_EQ(capture->Take(), "");
        }
     }

   TEST_F(InstanceHostTest, IterationFollowsCreationOrder)
     {
      Run("(defclass B (is-a A))");
      struct instance *a1 = Make("(a1 of A)");
      struct instance *b1 = Make("(b1 of B)");
      struct instance *a2 = Make("(a2 of A)");
      ASSERT_NE(a2, nullptr);

      EXPECT_EQ(EnvGetNextInstance(theEnv, nullptr), a1);
      EXPECT_EQ(EnvGetNextInstance(theEnv, a1), b1);
      EXPECT_EQ(EnvGetNextInstance(theEnv, b1), a2);
      EXPECT_EQ(EnvGetNextInstance(theEnv, a2), nullptr);

      void *classA = EnvFindDefclass(theEnv, "A");
      // The walk over one class takes direct instances only: b1 is passed over although B is a
      // subclass of A.
      EXPECT_EQ(EnvGetNextInstanceInClass(theEnv, classA, nullptr), a1);
      EXPECT_EQ(EnvGetNextInstanceInClass(theEnv, classA, a1), a2);
      EXPECT_EQ(EnvGetNextInstanceInClass(theEnv, classA, a2), nullptr);

      EXPECT_TRUE(EnvDeleteInstance(theEnv, nullptr));
      EXPECT_EQ(GetGlobalNumberOfInstances(theEnv), 0u);
      EXPECT_EQ(EnvGetNextInstance(theEnv, nullptr), nullptr);
     }

   /* Each class is visited once, depth first, though C is reached through
      both B and A; classes without instances are passed over. */
   TEST_F(InstanceHostTest, IterationOverAClassAndItsSubclasses)
     {
      Run("(defclass B (is-a A))");
      Run("(defclass C (is-a B A))");
      Run("(defclass D (is-a B))");
      // Made in an order unlike the expected one, so that following creation order across classes
      // would fail. Within A, a1 still comes before a2.
      struct instance *d1 = Make("(d1 of D)");
      struct instance *a1 = Make("(a1 of A)");
      struct instance *c1 = Make("(c1 of C)");
      struct instance *a2 = Make("(a2 of A)");
      ASSERT_NE(a2, nullptr);

      struct
        {
         struct instance *ins;
         const char *className;
        }
      expected[] = { { a1, "A" }, { a2, "A" }, { c1, "C" }, { d1, "D" } };

      void *cls = EnvFindDefclass(theEnv, "A");
      DATA_OBJECT iteration;
      void *ins = nullptr;
      for (const auto &e : expected)
        {
         // The place in the walk is kept in cls, ins and iteration together, so all three must be
         // handed back as the last call left them. The call moves cls on to the class of the
         // instance it returns.
         ins = EnvGetNextInstanceInClassAndSubclasses(theEnv, &cls, ins, &iteration);
         EXPECT_EQ(ins, e.ins) << e.className;
         EXPECT_STREQ(ValueToString(GetConstructNamePointer((struct constructHeader *) cls)),
                      e.className);
        }
      EXPECT_EQ(EnvGetNextInstanceInClassAndSubclasses(theEnv, &cls, ins, &iteration), nullptr);
     }

   /* A raw instance gets no overrides and no init message: its slots keep
      their placeholders, but "create" is still sent. */
   TEST_F(InstanceHostTest, RawInstanceIsNotInitialised)
     {
      Run("(defmessage-handler A create after () (printout t \"created \" (instance-name ?self) crlf))");
      struct instance *ins =
         (struct instance *) EnvCreateRawInstance(theEnv, EnvFindDefclass(theEnv, "A"), "r");
      ASSERT_NE(ins, nullptr);
      EXPECT_EQ(capture->Take(), "created [r]\n");
      // An initialised instance would show the default 1 here; nil is the placeholder of a single
      // slot and () that of a multislot.
      EXPECT_EQ(SlotText(ins, "x"), "nil");
      EXPECT_EQ(SlotText(ins, "y"), "()");
     }

   TEST_F(InstanceHostTest, InstancesInScopeOfTheCurrentModule)
     {
      // MAIN must export its constructs before B can import them. Defining B also makes it the
      // current module, so C and c1 belong to B, while A from the set-up belongs to MAIN.
      Run("(defmodule MAIN (export ?ALL))");
      Run("(defmodule B (import MAIN ?ALL))");
      Run("(defclass C (is-a USER))");
      struct instance *c1 = Make("(c1 of C)");
      ASSERT_NE(c1, nullptr);
      Run("(set-current-module MAIN)");
      struct instance *a1 = Make("(a1 of A)");
      ASSERT_NE(a1, nullptr);

      // c1 was made first, but its class cannot be seen from MAIN, so the walk starts at a1.
      EXPECT_EQ(GetNextInstanceInScope(theEnv, nullptr), a1);
      EXPECT_STREQ(ValueToString(GetFullInstanceName(theEnv, c1)), "B::c1");
      // Naming module B does not help while MAIN is current: c1 is found only once B is the
      // current module, as below.
      EXPECT_EQ(EnvFindInstance(theEnv, EnvFindDefmodule(theEnv, "B"), "c1", FALSE), nullptr);
      Run("(set-current-module B)");
      EXPECT_EQ(GetNextInstanceInScope(theEnv, nullptr), c1);
      // B imports MAIN, so its walk covers both instances, in creation order.
      EXPECT_EQ(GetNextInstanceInScope(theEnv, c1), a1);
      EXPECT_EQ(EnvFindInstance(theEnv, nullptr, "c1", FALSE), c1);
      // The full name depends on the current module: it carries the prefix B:: when seen from MAIN
      // and none when seen from B itself.
      EXPECT_STREQ(ValueToString(GetFullInstanceName(theEnv, c1)), "c1");
     }

   /* While a rule that matched an instance fires, the instance's basis
      count is raised: a slot changed meanwhile keeps its first old value in
      the basis, and a deletion keeps the slot values until the count falls
      back to 0. */
   TEST_F(InstanceHostTest, BasisKeepsValuesFromBeforeTheFirstChange)
     {
      struct instance *ins = Make("(a of A (x 2))");
      ASSERT_NE(ins, nullptr);
      struct patternEntityRecord *record = ins->header.theInfo;

      (*record->incrementBasisCount)(theEnv, ins);
      ASSERT_NE(ins->basisSlots, nullptr);
      // A null value marks a slot not changed since the count was raised; its current value is
      // then still the old one.
      EXPECT_EQ(ins->basisSlots[0].value, nullptr);

      DATA_OBJECT value;
      SetResult(&value, INTEGER, EnvAddLong(theEnv, 3));
      ASSERT_TRUE(EnvDirectPutSlot(theEnv, ins, "x", &value));
      // The second change must not replace the saved value: x goes from 2 to 3 to 4, and the basis
      // still holds 2, not 3.
      SetResult(&value, INTEGER, EnvAddLong(theEnv, 4));
      ASSERT_TRUE(EnvDirectPutSlot(theEnv, ins, "x", &value));
      EXPECT_EQ(SlotText(ins, "x"), "4");
      PrintAtom(theEnv, STDOUT, ins->basisSlots[0].type, ins->basisSlots[0].value);
      EXPECT_EQ(capture->Take(), "2");

      EXPECT_TRUE(EnvDeleteInstance(theEnv, ins));
      EXPECT_TRUE(ins->garbage);
      // The instance is already marked as garbage, but its slots must stay readable while the
      // basis count is above 0.
      EXPECT_NE(ins->slotAddresses, nullptr);

      (*record->decrementBasisCount)(theEnv, ins);
      // Lowering the count to 0 frees the slot values and the basis at once; the instance itself
      // waits for the cleanup below.
      EXPECT_EQ(ins->slotAddresses, nullptr);
      EXPECT_EQ(ins->basisSlots, nullptr);
      PeriodicCleanup(theEnv, TRUE, FALSE);
      EXPECT_EQ(InstanceData(theEnv)->GarbageInstanceList, nullptr);
     }
  }
