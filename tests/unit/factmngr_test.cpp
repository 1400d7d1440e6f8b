#include "fixture.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine.h"

namespace
  {
   class FactManagerTest : public EnvironmentTest
     {
      protected:
         struct deftemplate *Template(const char *name)
           { return (struct deftemplate *) EnvFindDeftemplate(theEnv, name); }

         std::string SlotText(void *theFact, const char *slotName)
           {
            DATA_OBJECT value;
            if (! EnvGetFactSlot(theEnv, theFact, slotName, &value)) return "<none>";
            return DataObjectToString(theEnv, &value);
           }

         std::string PPForm(void *theFact)
           {
            char buffer[128];
            EnvGetFactPPForm(theEnv, buffer, sizeof(buffer), theFact);
            return buffer;
           }
     };
  }

/* The facts of the memory benchmark, (p N) and (q (a N) (b N)), spread over
   every bucket of the fixed table, none holding more than twice its share.
   The hash reads only the integers' contents, so the numbers are atoms
   made here rather than entered into the table. */
TEST_F(FactManagerTest, HashSpreadsTheBenchmarkFacts)
  {
   const long factCount = 1000000;
   Run("(deftemplate q (slot a) (slot b))");
   Run("(assert (p 0))");

   std::vector<struct integerHashNode> numbers(factCount);
   for (long n = 0; n < factCount; n++) numbers[n].contents = (vorteInteger) n;

   struct
     {
      struct deftemplate *theTemplate;
      long fields;
     } kinds[] = { { Template("p"), 1 }, { Template("q"), 2 } };

   for (const auto &kind : kinds)
     {
      ASSERT_NE(kind.theTemplate, nullptr);
      struct fact *probe = CreateFactBySize(theEnv, kind.fields);
      probe->whichDeftemplate = kind.theTemplate;
      struct multifield *values = kind.theTemplate->implied ? CreateMultifield2(theEnv, 1) : nullptr;
      if (values != nullptr)
        {
         probe->theProposition.theFields[0].type = MULTIFIELD;
         probe->theProposition.theFields[0].value = values;
        }

      std::vector<long> buckets(SIZE_FACT_HASH, 0);
      for (long n = 0; n < factCount; n++)
        {
         void *number = &numbers[n];
         if (values != nullptr)
           {
            SetMFType(values, 1, INTEGER);
            SetMFValue(values, 1, number);
           }
         else
           {
            for (long i = 0; i < kind.fields; i++)
              {
               probe->theProposition.theFields[i].type = INTEGER;
               probe->theProposition.theFields[i].value = number;
              }
           }
         unsigned long bucket = HashFact(probe);
         ASSERT_LT(bucket, (unsigned long) SIZE_FACT_HASH);
         buckets[bucket]++;
        }
      ReturnFact(theEnv, probe);

      long share = factCount / SIZE_FACT_HASH;
      EXPECT_GT(*std::min_element(buckets.begin(), buckets.end()), 0)
         << "template " << EnvGetDeftemplateName(theEnv, kind.theTemplate);
      EXPECT_LE(*std::max_element(buckets.begin(), buckets.end()), 2 * (share + 1))
         << "template " << EnvGetDeftemplateName(theEnv, kind.theTemplate);
     }
  }

/* A retracted fact that a value still holds stays a fact record until the
   value lets go, and the next collection frees it (the tear-down finds no
   memory left over). Its values were given back at retraction, and nothing
   else holds these numbers, so neither the slot reader nor the printed form
   may reach them any more. */
TEST_F(FactManagerTest, RetractedFactHeldByAValueKeepsOnlyItsRecord)
  {
   Run("(deftemplate p (slot x) (multislot y))");
   Run("(defglobal ?*f* = (assert-string \"(p (x 4242.5) (y 4243 4244))\"))");
   Run("(defglobal ?*g* = (assert-string \"(q 4245 4246)\"))");
   Run("(retract ?*f* ?*g*)");

   for (const char *name : { "f", "g" })
     {
      DATA_OBJECT held;
      ASSERT_TRUE(EnvGetDefglobalValue(theEnv, name, &held));
      ASSERT_EQ(held.type, FACT_ADDRESS);
      struct fact *theFact = (struct fact *) held.value;
      EXPECT_TRUE(theFact->garbage);
      EXPECT_EQ(SlotText(theFact, theFact->whichDeftemplate->implied ? nullptr : "x"), "<none>");
      EXPECT_EQ(SlotText(theFact, "y"), "<none>");
      EXPECT_EQ(PPForm(theFact), "");
     }
   EXPECT_EQ(Run("(fact-existp ?*f*)"), "FALSE\n");
   EXPECT_EQ(Run("(ppfact ?*f*)"), "");
   EXPECT_EQ(Run("(fact-slot-value ?*g* implied)"), "FALSE\n");

   Run("(bind ?*f* nil)");
   Run("(bind ?*g* nil)");
   EXPECT_EQ(FactData(theEnv)->GarbageFacts, nullptr);
  }

/* A fact made under logical support keeps its link to the supporting
   match until the environment goes: the tear-down returns the link with
   the fact (the fixture fails on anything left). */
TEST_F(FactManagerTest, LogicalSupportGoesWithTheEnvironment)
  {
   Run("(defrule derive (logical (a ?x)) => (assert (b ?x)))");
   Run("(assert (a 1))");
   Run("(run)");
   EXPECT_EQ(Run("(dependencies 1)"), "f-0\n");
  }

/* While a change is driven through the networks, facts can be neither
   asserted nor retracted; the refused fact is freed, and retracting all
   facts ends at the first refusal. */
TEST_F(FactManagerTest, ChangesRefusedDuringPatternMatching)
  {
   Run("(assert (a 1))");
   void *first = EnvGetNextFact(theEnv, nullptr);
   ASSERT_NE(first, nullptr);

   EngineData(theEnv)->JoinOperationInProgress = TRUE;
   EXPECT_EQ(EnvAssertString(theEnv, "(b 2)"), nullptr);
   EXPECT_EQ(capture->Take(),
             "\n[FACTMNGR2] Facts may not be asserted during pattern-matching\n");
   EXPECT_FALSE(EnvRetract(theEnv, first));
   EXPECT_EQ(capture->Take(),
             "\n[FACTMNGR1] Facts may not be retracted during pattern-matching\n");
   ResetFacts(theEnv);
   EXPECT_EQ(GetNumberOfFacts(theEnv), 1);
   EngineData(theEnv)->JoinOperationInProgress = FALSE;
   capture->Take();

   EXPECT_TRUE(EnvRetract(theEnv, first));
   EXPECT_EQ(GetNumberOfFacts(theEnv), 0);
  }

/* Facts made through the host interface: slots are typed by kind, an
   unfilled slot asserts as nil and an unfilled multislot as no values. */
TEST_F(FactManagerTest, HostMadeFacts)
  {
   Run("(deftemplate p (slot x (default 7)) (multislot y))");
   Run("(deftemplate other (slot x))");
   void *theFact = EnvCreateFact(theEnv, Template("p"));

   DATA_OBJECT value;
   value.type = SYMBOL;
   value.value = EnvAddSymbol(theEnv, "one");
   EXPECT_FALSE(EnvPutFactSlot(theEnv, theFact, "y", &value));
   EXPECT_FALSE(EnvPutFactSlot(theEnv, theFact, "nosuch", &value));
   EXPECT_FALSE(EnvPutFactSlot(theEnv, theFact, nullptr, &value));
   EXPECT_EQ(SlotText(theFact, "x"), "<none>");

   void *asserted = EnvAssert(theEnv, theFact);
   ASSERT_EQ(asserted, theFact);
   EXPECT_EQ(PPForm(asserted), "f-0     (p (x nil) (y))");

   void *second = EnvCreateFact(theEnv, Template("p"));
   ASSERT_TRUE(EnvPutFactSlot(theEnv, second, "x", &value));
   EnvAssignFactSlotDefaults(theEnv, second);
   EXPECT_TRUE(CopyFactSlotValues(theEnv, second, asserted));
   EXPECT_EQ(SlotText(second, "x"), "nil");
   void *stranger = EnvCreateFact(theEnv, Template("other"));
   EXPECT_FALSE(CopyFactSlotValues(theEnv, stranger, second));
   ReturnFact(theEnv, (struct fact *) stranger);
   ReturnFact(theEnv, (struct fact *) second);

   void *third = EnvCreateFact(theEnv, Template("p"));
   EnvAssignFactSlotDefaults(theEnv, third);
   EXPECT_EQ(SlotText(third, "x"), "7");
   EXPECT_EQ(SlotText(third, "y"), "()");
   ReturnFact(theEnv, (struct fact *) third);
  }

TEST_F(FactManagerTest, OrderedFactsTakeOnlyTheirWholeMultifield)
  {
   Run("(assert (a 1 2))");
   void *theFact = EnvGetNextFact(theEnv, nullptr);
   EXPECT_EQ(SlotText(theFact, nullptr), "(1 2)");
   EXPECT_EQ(SlotText(theFact, "x"), "<none>");

   void *fresh = EnvCreateFact(theEnv, ((struct fact *) theFact)->whichDeftemplate);
   DATA_OBJECT value;
   value.type = SYMBOL;
   value.value = EnvAddSymbol(theEnv, "lone");
   EXPECT_FALSE(EnvPutFactSlot(theEnv, fresh, nullptr, &value));
   DATA_OBJECT values;
   values.type = MULTIFIELD;
   values.value = StringToMultifield(theEnv, "b c");
   values.begin = 0;
   values.end = 1;
   EXPECT_TRUE(EnvPutFactSlot(theEnv, fresh, nullptr, &values));
   EXPECT_EQ(SlotText(fresh, nullptr), "(b c)");
   ReturnFact(theEnv, (struct fact *) fresh);
  }

TEST_F(FactManagerTest, AddressesPrintThroughTheEntityRecord)
  {
   Run("(assert (a))");
   DATA_OBJECT value;
   value.type = FACT_ADDRESS;
   value.value = EnvGetNextFact(theEnv, nullptr);
   EXPECT_STREQ(DataObjectToString(theEnv, &value), "<Fact-0>");
   value.value = &FactData(theEnv)->DummyFact;
   EXPECT_STREQ(DataObjectToString(theEnv, &value), "<Dummy Fact>");
  }

TEST_F(FactManagerTest, FactsLoadFromAText)
  {
   EXPECT_TRUE(EnvLoadFactsFromString(theEnv, "(a 1) (b \"x\")", -1));
   EXPECT_EQ(GetNumberOfFacts(theEnv), 2);
   EXPECT_TRUE(EnvLoadFactsFromString(theEnv, "(c 3) (d 4)", 5));
   EXPECT_EQ(GetNumberOfFacts(theEnv), 3);
   EXPECT_EQ(Run("(facts)"),
             "f-0     (a 1)\nf-1     (b \"x\")\nf-2     (c 3)\nFor a total of 3 facts.\n");
  }

/* An environment cannot go while a rule's actions run, and no construct
   can be built while a change is driven through the networks. */
TEST_F(FactManagerTest, EngineStatesGuardDestructionAndBuild)
  {
   int firing;
   EngineData(theEnv)->FiringRule = (struct defrule *) &firing;
   EXPECT_FALSE(DestroyEnvironment(theEnv));
   EngineData(theEnv)->FiringRule = nullptr;

   EngineData(theEnv)->JoinOperationInProgress = TRUE;
   EXPECT_FALSE(EnvBuild(theEnv, "(deftemplate q)"));
   EngineData(theEnv)->JoinOperationInProgress = FALSE;
   EXPECT_EQ(Template("q"), nullptr);
   EXPECT_TRUE(EnvBuild(theEnv, "(deftemplate q)"));
   EXPECT_NE(Template("q"), nullptr);
  }

/* Negative numbers hash to a bucket like any other value, and the
   duplicate check finds their facts. */
TEST_F(FactManagerTest, FactsOfNegativeNumbersAreFoundAgain)
  {
   for (const char *text : { "(n -1)", "(n -2147483648)", "(n -1.5 -7)" })
     {
      void *theFact = EnvAssertString(theEnv, text);
      ASSERT_NE(theFact, nullptr) << text;
      EXPECT_LT(HashFact((struct fact *) theFact), (unsigned long) SIZE_FACT_HASH);
      EXPECT_EQ(EnvAssertString(theEnv, text), nullptr) << text;
     }
   EXPECT_EQ(GetNumberOfFacts(theEnv), 3);
  }

/* The index hashes integers by value, all but their low bits mixed and
   those summed, so facts whose integers trade places or share that sum,
   (s 1 2), (s 2 1), (s 3 0) and (s 0 3), share one index hash: the
   duplicate check still tells each from the others, before and after one
   of them goes. */
TEST_F(FactManagerTest, FactsOfOneIndexHashStayApart)
  {
   const char *texts[] = { "(s 1 2)", "(s 2 1)", "(s 3 0)", "(s 0 3)" };
   std::vector<void *> facts;
   for (const char *text : texts)
     {
      facts.push_back(EnvAssertString(theEnv, text));
      ASSERT_NE(facts.back(), nullptr) << text;
     }
   for (const char *text : texts) EXPECT_EQ(EnvAssertString(theEnv, text), nullptr) << text;
   EXPECT_EQ(GetNumberOfFacts(theEnv), 4);

   EXPECT_TRUE(EnvRetract(theEnv, facts[1]));
   EXPECT_EQ(EnvAssertString(theEnv, "(s 1 2)"), nullptr);
   EXPECT_EQ(EnvAssertString(theEnv, "(s 0 3)"), nullptr);
   EXPECT_NE(EnvAssertString(theEnv, "(s 2 1)"), nullptr);
   EXPECT_EQ(GetNumberOfFacts(theEnv), 4);
   EXPECT_TRUE(FactIndexAgrees(theEnv));
  }

namespace
  {
   int FindFactOrInstanceFunction(void *theEnv)
     {
      DATA_OBJECT item;
      return (GetFactOrInstanceArgument(theEnv, 1, &item, "t-find") != nullptr) ? TRUE : FALSE;
     }
  }

/* The kernel finds facts by index through the services the fact manager
   registers. */
TEST_F(FactManagerTest, KernelFindsIndexedFacts)
  {
   DEFINE_FUNCTION(theEnv, "t-find", 'b', FindFactOrInstanceFunction, "11");
   Run("(assert (a))");
   EXPECT_EQ(Run("(t-find 0)"), "TRUE\n");
   EXPECT_EQ(Run("(t-find 5)"), "[PRNTUTIL1] Unable to find fact f-5.\nFALSE\n");
  }

/* The slot count is 16 bits wide: a deftemplate of more slots is refused
   rather than given facts too small for it. */
TEST_F(FactManagerTest, DeftemplatesHoldAtMost65535Slots)
  {
   std::string text = "(deftemplate wide";
   for (long i = 0; i < 65535; i++) text += " (slot s" + std::to_string(i) + ")";
   EXPECT_TRUE(EnvBuild(theEnv, (text + ")").c_str()));
   ASSERT_NE(Template("wide"), nullptr);
   EXPECT_EQ(Template("wide")->numberOfSlots, 65535);
   capture->Take();

   text.replace(0, std::string("(deftemplate wide").size(), "(deftemplate wider");
   EXPECT_FALSE(EnvBuild(theEnv, (text + " (slot extra))").c_str()));
   EXPECT_NE(capture->Take().find("[PRNTUTIL2] Syntax Error:  Check appropriate syntax for deftemplate."),
             std::string::npos);
   EXPECT_EQ(Template("wider"), nullptr);
  }

/* Thousands of facts of two templates, enough for long buckets, with every
   third retracted and some asserted again: the index agrees with the
   buckets at each stage, duplicates are still refused, and reset empties
   both. */
TEST_F(FactManagerTest, FactIndexFollowsTheBucketsThroughGrowthAndRetraction)
  {
   const int count = 12000;
   Run("(deftemplate q (slot a) (multislot b))");
   Run("(loop-for-count (?i 0 11999) (assert (p ?i)) (assert (q (a ?i) (b x ?i))))");
   ASSERT_EQ(GetNumberOfFacts(theEnv), 2 * count);
   ASSERT_TRUE(FactIndexAgrees(theEnv));

   Run("(progn$ (?f (get-fact-list)) (if (= (mod (fact-index ?f) 3) 0) then (retract ?f)))");
   ASSERT_EQ(GetNumberOfFacts(theEnv), 2 * count - 2 * count / 3);
   ASSERT_TRUE(FactIndexAgrees(theEnv));

   /* Fact 2 is (p 1) and fact 5 (q (a 2) (b x 2)); facts 0, (p 0), and 3,
      (q (a 1) (b x 1)), were retracted. */
   EXPECT_EQ(Run("(assert (p 1))"), "FALSE\n");
   EXPECT_EQ(Run("(assert (q (a 2) (b x 2)))"), "FALSE\n");
   EXPECT_EQ(Run("(assert (p 0))"), "<Fact-24000>\n");
   EXPECT_EQ(Run("(assert (q (a 1) (b x 1)))"), "<Fact-24001>\n");
   EXPECT_EQ(Run("(assert (q (a 1) (b x 1)))"), "FALSE\n");
   EXPECT_EQ(Run("(assert (q (a 1) (b x)))"), "<Fact-24002>\n");
   ASSERT_TRUE(FactIndexAgrees(theEnv));

   Run("(reset)");
   EXPECT_TRUE(FactIndexAgrees(theEnv));
   EXPECT_LT(FactData(theEnv)->FactIndex.capacity, (std::size_t) 1024);
  }

/* Identical facts asserted while duplication was allowed share a bucket,
   the newest first; the duplicate check finds that one, and the one before
   it once it is retracted. */
TEST_F(FactManagerTest, IdenticalFactsAreFoundNewestFirst)
  {
   Run("(set-fact-duplication TRUE)");
   std::vector<struct fact *> copies;
   for (int i = 0; i < 3; i++)
     {
      copies.push_back((struct fact *) EnvAssertString(theEnv, "(same 1 2)"));
      ASSERT_NE(copies.back(), nullptr);
      /* Others in between make the index grow and move its slots. */
      Run("(loop-for-count (?i 1 500) (assert (other ?i)))");
     }
   Run("(set-fact-duplication FALSE)");

   struct fact *probe = (struct fact *) EnvAssertString(theEnv, "(other 1)");
   EXPECT_EQ(probe, nullptr);
   unsigned long bucket = HashFact(copies[0]);
   struct factHashEntry *entry = FactData(theEnv)->FactHashTable[bucket];
   for (int i = 2; i >= 0; i--)
     {
      while ((entry != nullptr) && (entry->theFact->whichDeftemplate != copies[0]->whichDeftemplate))
        { entry = entry->next; }
      ASSERT_NE(entry, nullptr);
      EXPECT_EQ(entry->theFact, copies[(std::size_t) i]);
      entry = entry->next;
     }

   EXPECT_EQ(FindIdenticalFact(theEnv, copies[0]), copies[2]);
   EnvRetract(theEnv, copies[2]);
   EXPECT_EQ(FindIdenticalFact(theEnv, copies[0]), copies[1]);
   EXPECT_EQ(EnvAssertString(theEnv, "(same 1 2)"), nullptr);
   EXPECT_TRUE(FactIndexAgrees(theEnv));
  }

/* The fact found by each index, and the first from each index on, are the
   ones the fact list holds, through retractions newest first, oldest first
   and at random (which leave the lookup's vacated entries at the end, at
   the front and inside), and after a reset has started the indexes again. */
TEST_F(FactManagerTest, FactsAreFoundByIndexThroughRetractions)
  {
   auto agrees = [this]()
     {
      long last = FactData(theEnv)->NextFactIndex + 2;
      struct fact *listed = FactData(theEnv)->FactList;
      for (long i = -1; i <= last; i++)
        {
         while ((listed != nullptr) && (listed->factIndex < i)) listed = listed->nextFact;
         struct fact *expected = ((listed != nullptr) && (listed->factIndex == i)) ? listed : nullptr;
         if (FindIndexedFact(theEnv, i) != expected) return false;
         if (FirstFactFromIndex(theEnv, i) != listed) return false;
        }
      return true;
     };

   std::srand(7);
   for (int round = 0; round < 3; round++)
     {
      Run("(loop-for-count (?i 1 3000) (assert (p ?i)))");
      ASSERT_TRUE(agrees());
      long first = FactData(theEnv)->FactList->factIndex;
      long last = FactData(theEnv)->LastFact->factIndex;
      for (long i = last; i > last - 500; i--)
        { ASSERT_TRUE(EnvRetract(theEnv, FindIndexedFact(theEnv, i))); }
      ASSERT_TRUE(agrees());
      for (long i = first; i < first + 500; i++)
        { ASSERT_TRUE(EnvRetract(theEnv, FindIndexedFact(theEnv, i))); }
      ASSERT_TRUE(agrees());
      for (int k = 0; k < 1500; k++)
        {
         struct fact *theFact = FindIndexedFact(theEnv, first + std::rand() % (last - first + 1));
         if (theFact != nullptr) { ASSERT_TRUE(EnvRetract(theEnv, theFact)); }
         if (k % 100 == 0) { ASSERT_TRUE(agrees()); }
        }
      ASSERT_TRUE(agrees());
     }

   Run("(reset)");
   EXPECT_EQ(FactData(theEnv)->IndexedFactsCount, (std::size_t) GetNumberOfFacts(theEnv));
   Run("(assert (a))");
   Run("(assert (b))");
   long newest = FactData(theEnv)->LastFact->factIndex;
   EXPECT_LT(newest, 3);
   EXPECT_EQ(FindIndexedFact(theEnv, newest), FactData(theEnv)->LastFact);
   EXPECT_TRUE(agrees());
  }
