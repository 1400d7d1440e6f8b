#include "network_fixture.h"

#include <algorithm>
#include <functional>
#include <random>

namespace
  {
   /* Five activations of three rules: r1 (a) of complexity 1, r2 (a) (b) of
      complexity 2 and r3 (b) of complexity 3, from a1, b1 and a2 asserted
      in that order (entity time tags 1, 2, 3). They are made as
      r1:a1, r3:b1, r2:a1,b1, r2:a2,b1, r1:a2 (activation time tags 0 to 4). */
   class StrategyTest : public NetworkTest
     {
      protected:
         void SetUp() override
           {
            NetworkTest::SetUp();
            a = Pattern();
            b = Pattern();
            Rule("r1", Join(nullptr, a), 0, 1);
            Rule("r2", Join(Join(nullptr, a), b), 0, 2);
            Rule("r3", Join(nullptr, b), r3Salience, 3);
            Assert(Entity(1), { a });
            Assert(Entity(2), { b });
            Assert(Entity(3), { a });
           }

         struct activation *Find(const char *ruleName, const char *basis)
           {
            char buffer[64];
            for (void *act = EnvGetNextActivation(theEnv, nullptr); act != nullptr;
                 act = EnvGetNextActivation(theEnv, act))
              {
               EnvGetActivationBasisPPForm(theEnv, buffer, sizeof(buffer), act);
               if ((std::string(EnvGetActivationName(theEnv, act)) == ruleName) && (std::string(buffer) == basis))
                 { return (struct activation *) act; }
              }
            return nullptr;
           }

         struct patternNodeHeader *a = nullptr, *b = nullptr;
         int r3Salience = 0;
     };

   struct StrategyCase
     {
      int strategy;
      const char *agenda;
     };

   const StrategyCase strategyCases[] =
     {
      { DEPTH_STRATEGY, "r1: e3\nr2: e3,e2\nr2: e1,e2\nr3: e2\nr1: e1\n" },
      { BREADTH_STRATEGY, "r1: e1\nr3: e2\nr2: e1,e2\nr2: e3,e2\nr1: e3\n" },
      { COMPLEXITY_STRATEGY, "r3: e2\nr2: e1,e2\nr2: e3,e2\nr1: e1\nr1: e3\n" },
      { SIMPLICITY_STRATEGY, "r1: e1\nr1: e3\nr2: e1,e2\nr2: e3,e2\nr3: e2\n" },
      { LEX_STRATEGY, "r2: e3,e2\nr1: e3\nr2: e1,e2\nr3: e2\nr1: e1\n" },
      { MEA_STRATEGY, "r2: e3,e2\nr1: e3\nr3: e2\nr2: e1,e2\nr1: e1\n" },
     };
  }

TEST_F(StrategyTest, EachStrategyOrdersTheSameActivations)
  {
   for (const StrategyCase &theCase : strategyCases)
     {
      EnvSetStrategy(theEnv, theCase.strategy);
      EXPECT_EQ(Agenda(), theCase.agenda) << GetStrategyName(theCase.strategy);
     }
  }

/* Fresh placement and reordering agree: the activations made under a
   strategy come out as a change to that strategy reorders them. */
TEST_F(NetworkTest, PlacementAgreesWithReordering)
  {
   for (const StrategyCase &theCase : strategyCases)
     {
      EnvSetStrategy(theEnv, theCase.strategy);
      struct patternNodeHeader *a = Pattern(), *b = Pattern();
      Rule("r1", Join(nullptr, a), 0, 1);
      Rule("r2", Join(Join(nullptr, a), b), 0, 2);
      Rule("r3", Join(nullptr, b), 0, 3);
      struct testEntity *made[] = { Entity(1), Entity(2), Entity(3) };
      for (int i = 0; i < 3; i++) made[i]->id = i + 1;
      Assert(made[0], { a });
      Assert(made[1], { b });
      Assert(made[2], { a });
      EXPECT_EQ(Agenda(), theCase.agenda) << GetStrategyName(theCase.strategy);
      for (struct testEntity *entity : made) Retract(entity);
      EnvUndefrule(theEnv, nullptr);
     }
  }

TEST_F(StrategyTest, RandomOrdersByTheDrawnNumberThenByAge)
  {
   EnvSetStrategy(theEnv, RANDOM_STRATEGY);
   Find("r1", "e1")->randomID = 5;
   Find("r3", "e2")->randomID = 3;
   Find("r2", "e1,e2")->randomID = 5;
   Find("r2", "e3,e2")->randomID = 1;
   Find("r1", "e3")->randomID = -9;
   EnvReorderAgenda(theEnv, nullptr);
   EXPECT_EQ(Agenda(), "r1: e3\nr2: e3,e2\nr3: e2\nr1: e1\nr2: e1,e2\n");
  }

TEST_F(StrategyTest, SettingTheSameStrategyAgainDoesNotReorder)
  {
   EnvSetStrategy(theEnv, BREADTH_STRATEGY);
   Find("r1", "e1")->timetag = 99;
   EXPECT_EQ(EnvSetStrategy(theEnv, BREADTH_STRATEGY), BREADTH_STRATEGY);
   EXPECT_EQ(Agenda(), "r1: e1\nr3: e2\nr2: e1,e2\nr2: e3,e2\nr1: e3\n");
   EXPECT_EQ(EnvSetStrategy(theEnv, DEPTH_STRATEGY), BREADTH_STRATEGY);
   EXPECT_EQ(Agenda(), "r1: e1\nr1: e3\nr2: e3,e2\nr2: e1,e2\nr3: e2\n");
  }

class SalienceTest : public StrategyTest
  {
   protected:
      void SetUp() override
        {
         r3Salience = 10;
         StrategyTest::SetUp();
        }
  };

TEST_F(SalienceTest, HigherSalienceComesFirstUnderEveryStrategy)
  {
   for (const StrategyCase &theCase : strategyCases)
     {
      EnvSetStrategy(theEnv, theCase.strategy);
      EXPECT_EQ(Agenda().substr(0, 7), "r3: e2\n") << GetStrategyName(theCase.strategy);
     }
  }

TEST_F(SalienceTest, MovingToTheTopStaysWithinTheSalienceGroup)
  {
   struct activation *oldest = Find("r1", "e1");
   EXPECT_TRUE(MoveActivationToTop(theEnv, oldest));
   EXPECT_EQ(Agenda(), "r3: e2\nr1: e1\nr1: e3\nr2: e3,e2\nr2: e1,e2\n");
   EXPECT_FALSE(MoveActivationToTop(theEnv, oldest));
   EXPECT_FALSE(MoveActivationToTop(theEnv, Find("r3", "e2")));

   /* The groups still bound their runs: a new activation of salience 0
      goes inside the group, after the salience 10 one. */
   Assert(Entity(4), { a });
   EXPECT_EQ(Agenda(), "r3: e2\nr1: e4\nr2: e4,e2\nr1: e1\nr1: e3\nr2: e3,e2\nr2: e1,e2\n");

   /* Removing the moved activation keeps the group's ends right. */
   RemoveActivation(theEnv, Find("r2", "e1,e2"), TRUE, TRUE);
   RemoveActivation(theEnv, oldest, TRUE, TRUE);
   Assert(Entity(5), { b });
   EXPECT_EQ(Agenda().substr(0, 14), "r3: e5\nr3: e2\n");
  }

/* A salience set from the host leaves the agenda as it is until it is
   reordered; the activation's removal still takes it from the group whose
   run it bounded, which a new activation of the old salience then finds
   empty and gone. */
TEST_F(SalienceTest, RemovingAnActivationGivenAnotherSalienceLeavesNoGroupOnIt)
  {
   const std::string agenda = "r3: e2\nr1: e3\nr2: e3,e2\nr2: e1,e2\nr1: e1\n";
   ASSERT_EQ(Agenda(), agenda);
   struct activation *raised = Find("r3", "e2");
   EXPECT_EQ(EnvSetActivationSalience(theEnv, raised, 20), 10);
   EXPECT_EQ(Agenda(), agenda);

   RemoveActivation(theEnv, raised, TRUE, TRUE);
   Assert(Entity(4), { b });
   EXPECT_EQ(Agenda().substr(0, 7), "r3: e4\n");
   EXPECT_EQ(GetNumberOfActivations(theEnv), 7UL);

   /* Given the salience of the group after it, the first activation moves
      to that group's head, whose run it now starts. */
   EXPECT_EQ(EnvSetActivationSalience(theEnv, Find("r3", "e4"), 0), 10);
   EXPECT_TRUE(MoveActivationToTop(theEnv, Find("r3", "e4")));
   EXPECT_EQ(Agenda().substr(0, 7), "r3: e4\n");
   EnvReorderAgenda(theEnv, nullptr);
   Assert(Entity(5), { b });
   EXPECT_EQ(Agenda().substr(0, 7), "r3: e5\n");
   EXPECT_EQ(GetNumberOfActivations(theEnv), 10UL);
  }

TEST_F(StrategyTest, DeletingEveryActivationLeavesNoSalienceGroup)
  {
   EXPECT_EQ(GetNumberOfActivations(theEnv), 5UL);
   EXPECT_TRUE(EnvDeleteActivation(theEnv, nullptr));
   EXPECT_EQ(Agenda(), "");
   EXPECT_EQ(GetNumberOfActivations(theEnv), 0UL);
   EXPECT_EQ(GetDefruleModuleItem(theEnv, nullptr)->salienceGroups, nullptr);
  }

namespace
  {
   const int allStrategies[] = { DEPTH_STRATEGY, BREADTH_STRATEGY, LEX_STRATEGY, MEA_STRATEGY,
                                 COMPLEXITY_STRATEGY, SIMPLICITY_STRATEGY, RANDOM_STRATEGY };

   /* Rules over two patterns a and b, and random changes to them. The
      rules of MakeRules have two saliences and one holds a not. */
   class AgendaChangesTest : public NetworkTest
     {
      protected:
         void MakeRules()
           {
            a = Pattern();
            b = Pattern();
            Rule("r1", Join(nullptr, a), 0, 1);
            Rule("r2", Join(Join(nullptr, a), b), 5, 2);
            Rule("r3", Join(Join(nullptr, b), a), 0, 2);
            Rule("r4", Join(Join(nullptr, a), b, true), 5, 3);
           }

         /* An entity of that value asserted at a or b, or a live one
            retracted. */
         void RandomChange(std::mt19937 &random, long value)
           {
            if (live.empty() || (random() % 3 != 0))
              {
               struct testEntity *entity = Entity(value);
               Assert(entity, { (random() % 2 == 0) ? a : b });
               live.push_back(entity);
              }
            else
              {
               size_t victim = random() % live.size();
               Retract(live[victim]);
               live.erase(live.begin() + (long) victim);
              }
           }

         /* One to six changes; new entities get the values firstValue on. */
         void RandomChanges(std::mt19937 &random, long firstValue)
           {
            for (int step = (int) (random() % 6); step >= 0; step--) RandomChange(random, firstValue + step);
           }

         void RemoveRules()
           {
            for (struct testEntity *entity : live) Retract(entity);
            live.clear();
            EnvUndefrule(theEnv, nullptr);
           }

         struct patternNodeHeader *a = nullptr, *b = nullptr;
         std::vector<struct testEntity *> live;
     };

   bool PlacesAtOnce(int strategy)
     { return (strategy == DEPTH_STRATEGY) || (strategy == BREADTH_STRATEGY); }

   /* The rule and the values of the entities bound, which do not depend on
      the order in which the entities were made. */
   std::string Firing(struct activation *theActivation)
     {
      std::string text = std::string(GetConstructNameString(&theActivation->theRule->header)) + ":";
      struct partialMatch *basis = theActivation->basis;
      for (unsigned i = 0; i < basis->bcount; i++)
        {
         struct alphaMatch *theMatch = basis->binds[i].theMatch;
         if ((theMatch == nullptr) || (theMatch->matchingItem == nullptr)) text += " -";
         else text += " " + std::to_string(((struct testEntity *) theMatch->matchingItem)->value);
        }
      return text;
     }
  }

/* Each placement searches from the one before it; the order must be the
   one the strategies' own walks give, which a reordering of the agenda
   with those walks reproduces. */
TEST_F(AgendaChangesTest, SearchingFromTheLastPlacementKeepsTheStrategysOrder)
  {
   std::mt19937 random(7);

   for (int strategy : allStrategies)
     {
      EnvSetStrategy(theEnv, strategy);
      a = Pattern();
      b = Pattern();
      Rule("r1", Join(nullptr, a), 0, 1);
      Rule("r2", Join(Join(nullptr, a), b), 0, 2);
      Rule("r3", Join(Join(nullptr, b), a), 0, 2);
      Rule("r4", Join(nullptr, b), 0, 3);

      for (int step = 0; step < 60; step++)
        {
         RandomChange(random, step);
         std::string placed = Agenda();
         AgendaData(theEnv)->UnorderedGroups = TRUE;
         EnvReorderAgenda(theEnv, nullptr);
         ASSERT_EQ(Agenda(), placed) << GetStrategyName(strategy) << " step " << step;
        }
      RemoveRules();
     }
  }

/* Placing waits until an agenda is read, except under depth and breadth,
   which place at once: however the activations made and removed in between
   mix, the agenda read is the one the strategies' own walks give. */
TEST_F(AgendaChangesTest, PlacementsThatWaitKeepTheStrategysOrder)
  {
   std::mt19937 random(11);

   for (int strategy : allStrategies)
     {
      EnvSetStrategy(theEnv, strategy);
      MakeRules();
      int waited = 0;
      for (int batch = 0; batch < 40; batch++)
        {
         RandomChanges(random, batch * 10);
         if (AgendaData(theEnv)->PendingFirst != nullptr) waited++;

         std::string placed = Agenda();
         AgendaData(theEnv)->UnorderedGroups = TRUE;
         EnvReorderAgenda(theEnv, nullptr);
         ASSERT_EQ(Agenda(), placed) << GetStrategyName(strategy) << " batch " << batch;
        }
      if (PlacesAtOnce(strategy)) EXPECT_EQ(waited, 0) << GetStrategyName(strategy);
      else EXPECT_GT(waited, 0) << GetStrategyName(strategy);
      RemoveRules();
     }
  }

namespace
  {
   /* lex and mea as defined: each basis's time tags (-1 for an empty bind)
      sorted largest first and compared position by position, then the
      longer basis, then the more complex rule; mea first compares the first
      binds' tags. Answers > 0 when x dominates y. */
   int Dominance(int strategy, struct activation *x, struct activation *y)
     {
      auto tags = [](struct activation *theActivation)
        {
         std::vector<long long> result;
         struct partialMatch *basis = theActivation->basis;
         for (unsigned i = 0; i < basis->bcount; i++)
           {
            struct alphaMatch *theMatch = basis->binds[i].theMatch;
            bool empty = (theMatch == nullptr) || (theMatch->matchingItem == nullptr);
            result.push_back(empty ? -1 : (long long) theMatch->matchingItem->timeTag);
           }
         return result;
        };
      std::vector<long long> xTags = tags(x), yTags = tags(y);
      if (strategy == MEA_STRATEGY)
        {
         long long xFirst = xTags.empty() ? -1 : xTags[0], yFirst = yTags.empty() ? -1 : yTags[0];
         if (xFirst != yFirst)
           {
            if (((xFirst > yFirst) && (xFirst > 0)) || ((yFirst > xFirst) && (yFirst <= 0))) return 1;
            return -1;
           }
        }
      std::sort(xTags.begin(), xTags.end(), std::greater<long long>());
      std::sort(yTags.begin(), yTags.end(), std::greater<long long>());
      for (size_t i = 0; (i < xTags.size()) && (i < yTags.size()); i++)
        { if (xTags[i] != yTags[i]) return (xTags[i] > yTags[i]) ? 1 : -1; }
      if (xTags.size() != yTags.size()) return (xTags.size() > yTags.size()) ? 1 : -1;
      return (int) x->theRule->complexity - (int) y->theRule->complexity;
     }
  }

/* Every pair of neighbours on a lex or mea agenda is in the order the
   strategy defines: higher salience first, then the dominating activation,
   then for equal ones the older. Rules r2 and r3 bind the same entities in
   swapped positions. */
TEST_F(AgendaChangesTest, LexAndMeaKeepTheOrderOfTheSortedTimeTags)
  {
   for (int strategy : { LEX_STRATEGY, MEA_STRATEGY })
     {
      EnvSetStrategy(theEnv, strategy);
      std::mt19937 random(17);
      MakeRules();
      unsigned compared = 0;
      for (int batch = 0; batch < 40; batch++)
        {
         RandomChanges(random, batch * 10);
         struct activation *previous = (struct activation *) EnvGetNextActivation(theEnv, nullptr);
         for (struct activation *current = previous ? previous->next : nullptr; current != nullptr;
              previous = current, current = current->next)
           {
            compared++;
            if (previous->salience != current->salience)
              {
               ASSERT_GT(previous->salience, current->salience);
               continue;
              }
            int dominance = Dominance(strategy, previous, current);
            ASSERT_TRUE((dominance > 0) || ((dominance == 0) && (previous->timetag < current->timetag)))
               << GetStrategyName(strategy) << " batch " << batch << ": " << Firing(previous) << " before "
               << Firing(current);
           }
        }
      EXPECT_GT(compared, 200U) << GetStrategyName(strategy);
      RemoveRules();
     }
  }

/* The run loop takes the first activation without placing those that
   wait, and places them at its next look when they outlive the firing:
   the same changes and firings, once with every pending activation placed
   before each look and once not, fire the same activations in the same
   order. Between changes one or two activations fire, so that some
   pending ones are looked at twice. */
TEST_F(AgendaChangesTest, TheRunLoopFiresInTheStrategysOrderWithoutPlacing)
  {
   for (int strategy : allStrategies)
     {
      EnvSetStrategy(theEnv, strategy);
      std::vector<std::string> fired[2];
      int unplaced = 0;
      for (int pass = 0; pass < 2; pass++)
        {
         genseed(3);
         std::mt19937 random(13);
         MakeRules();
         for (int batch = 0; batch < 40; batch++)
           {
            RandomChanges(random, batch * 10);
            for (int firing = (int) (random() % 2); firing >= 0; firing--)
              {
               if (pass == 0) PlacePendingActivations(theEnv);
               else if (AgendaData(theEnv)->PendingFirst != nullptr) unplaced++;
               struct activation *first = FirstActivationToFire(theEnv, GetDefruleModuleItem(theEnv, nullptr));
               if (first == nullptr) break;
               fired[pass].push_back(Firing(first));
               DetachActivation(theEnv, first);
               RemoveActivation(theEnv, first, FALSE, TRUE);
              }
           }
         RemoveRules();
        }
      EXPECT_GT(fired[0].size(), 40U) << GetStrategyName(strategy);
      EXPECT_EQ(fired[0], fired[1]) << GetStrategyName(strategy);
      if (PlacesAtOnce(strategy)) EXPECT_EQ(unplaced, 0) << GetStrategyName(strategy);
      else EXPECT_GT(unplaced, 0) << GetStrategyName(strategy);
     }
  }

/* An entity that takes a new time tag while a basis holds it leaves its
   activation where it was, and the lex group out of order: placements
   then walk the group as the strategy says, until the agenda is empty
   again. Searched from the last placement, e4 would have gone after the
   changed e2. */
TEST_F(NetworkTest, PlacementsWalkAfterATimeTagChangedUnderABasis)
  {
   EnvSetStrategy(theEnv, LEX_STRATEGY);
   struct patternNodeHeader *a = Pattern();
   Rule("r", Join(nullptr, a));

   struct testEntity *e1 = Entity(1), *e2 = Entity(2), *e3 = Entity(3);
   Assert(e3, { a });
   Assert(e2, { a });
   Assert(e1, { a });
   EXPECT_EQ(Agenda(), "r: e3\nr: e2\nr: e1\n");

   BasisTimeTagsChanging(theEnv);
   EXPECT_TRUE(AgendaData(theEnv)->ChangedBases);
   e2->header.timeTag = 10;
   struct testEntity *e4 = Entity(4);
   Assert(e4, { a });
   EXPECT_EQ(Agenda(), "r: e4\nr: e3\nr: e2\nr: e1\n");

   for (struct testEntity *entity : { e1, e2, e3 }) Retract(entity);
   EXPECT_TRUE(AgendaData(theEnv)->ChangedBases);
   Retract(e4);
   EXPECT_FALSE(AgendaData(theEnv)->ChangedBases);
   BasisTimeTagsChanging(theEnv);
   EXPECT_FALSE(AgendaData(theEnv)->ChangedBases);
  }

/* Agendas large enough that placements walk far, so that the group they
   go to is indexed: with entities asserted and retracted and the first
   activation fired at random, every activation stays before its successor
   in the strategy's order, and a reordering by the strategies' own walks
   gives the same agenda. */
TEST_F(AgendaChangesTest, IndexedPlacementsKeepTheStrategysOrder)
  {
   std::mt19937 random(17);

   for (int strategy : allStrategies)
     {
      EnvSetStrategy(theEnv, strategy);
      MakeRules();
      int indexed = 0;
      for (int batch = 0; batch < 120; batch++)
        {
         RandomChanges(random, batch * 10);
         PlacePendingActivations(theEnv);
         if (AgendaData(theEnv)->PlacementIndexGroup != nullptr) indexed++;
         for (int firing = (int) (random() % 3); firing > 0; firing--)
           {
            struct activation *first = GetDefruleModuleItem(theEnv, nullptr)->agenda;
            if (first == nullptr) break;
            DetachActivation(theEnv, first);
            RemoveActivation(theEnv, first, FALSE, TRUE);
           }
         for (struct activation *act = GetDefruleModuleItem(theEnv, nullptr)->agenda;
              (act != nullptr) && (act->next != nullptr); act = act->next)
           { ASSERT_TRUE(ActivationComesBefore(theEnv, act, act->next)) << GetStrategyName(strategy) << " batch " << batch; }
        }
      std::string placed = Agenda();
      AgendaData(theEnv)->UnorderedGroups = TRUE;
      EnvReorderAgenda(theEnv, nullptr);
      EXPECT_EQ(Agenda(), placed) << GetStrategyName(strategy);
      if ((strategy == COMPLEXITY_STRATEGY) || (strategy == SIMPLICITY_STRATEGY) || (strategy == RANDOM_STRATEGY))
        { EXPECT_GT(indexed, 0) << GetStrategyName(strategy); }
      RemoveRules();
     }
  }

/* A refresh gives activations new saliences and reorders the agenda, whose
   groups then take runs of activations from many old ones: every
   activation must come before its successor, each group hold the
   activations of its salience from its first to its last, and none be
   lost. */
TEST_F(AgendaChangesTest, ReorderingAfterNewSaliencesKeepsTheStrategysOrder)
  {
   std::mt19937 random(23);

   for (int strategy : allStrategies)
     {
      EnvSetStrategy(theEnv, strategy);
      MakeRules();
      for (int batch = 0; batch < 40; batch++)
        {
         RandomChanges(random, batch * 10);
         PlacePendingActivations(theEnv);
         struct defruleModule *theModuleItem = GetDefruleModuleItem(theEnv, nullptr);
         for (struct activation *act = theModuleItem->agenda; act != nullptr; act = act->next)
           { act->salience = (int) (random() % 4); }
         EnvReorderAgenda(theEnv, nullptr);

         unsigned long count = 0;
         struct salienceGroup *theGroup = theModuleItem->salienceGroups;
         for (struct activation *act = theModuleItem->agenda; act != nullptr; act = act->next, count++)
           {
            if ((act->prev == nullptr) || (act->prev->salience != act->salience))
              {
               ASSERT_NE(theGroup, nullptr);
               ASSERT_EQ(theGroup->first, act);
               ASSERT_EQ(theGroup->salience, act->salience);
              }
            if ((act->next == nullptr) || (act->next->salience != act->salience))
              {
               ASSERT_EQ(theGroup->last, act);
               theGroup = theGroup->next;
              }
            if (act->next != nullptr)
              {
               ASSERT_EQ(act->next->prev, act);
               ASSERT_TRUE(ActivationComesBefore(theEnv, act, act->next)) << GetStrategyName(strategy) << " batch " << batch;
              }
           }
         ASSERT_EQ(theGroup, nullptr);
         ASSERT_EQ(count, GetNumberOfActivations(theEnv));
        }
      RemoveRules();
     }
  }
