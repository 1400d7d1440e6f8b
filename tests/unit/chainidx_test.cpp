#include "fixture.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <random>
#include <vector>

#include "chainidx.h"

/*
 * The index beside a chained table, driven by random links and unlinks on a
 * small table of long chains and compared after every step with a model of
 * the chains: the chains hold what the model holds in the model's order,
 * the index agrees with them, and a lookup finds the node a walk of the
 * bucket finds first.
 */

namespace
  {
   struct toyNode
     {
      struct toyNode *next;
      int key;
     };

   const std::size_t toyBuckets = 5;

   /* Four keys share each hash, so probes meet equal tags of other values. */
   struct toyHash
     {
      std::uint64_t operator()(const toyNode *node) const { return (std::uint64_t) (node->key / 4); }
     };

   class ChainIndexTest : public EnvironmentTest
     {
      protected:
         void TearDown() override
           {
            ChainIndexDrop(theEnv, &index);
            for (toyNode *node : nodes) delete node;
            EnvironmentTest::TearDown();
           }

         void Link(int key, enum chainIndexEnd end, const struct chainIndexSpot *spot = nullptr)
           {
            toyNode *node = new toyNode { nullptr, key };
            nodes.push_back(node);
            std::size_t bucket = (std::size_t) key % toyBuckets;
            if (end == CHAIN_INDEX_APPENDS)
              {
               ChainIndexAppend(theEnv, &index, table, bucket, node, (std::uint64_t) (key / 4), toyHash(),
                                spot);
               model[bucket].push_back(node);
              }
            else
              {
               ChainIndexPush(theEnv, &index, table, bucket, node, (std::uint64_t) (key / 4), toyHash(),
                              spot);
               model[bucket].push_front(node);
              }
           }

         void UnlinkAt(std::size_t bucket, std::size_t position)
           {
            toyNode *node = model[bucket][position];
            std::uint64_t hash = toyHash()(node);
            ASSERT_TRUE(ChainIndexUnlink(theEnv, &index, table, bucket, node, hash, toyHash()));
            model[bucket].erase(model[bucket].begin() + (long) position);
            EXPECT_FALSE(ChainIndexUnlink(theEnv, &index, table, bucket, node, hash, toyHash()));
           }

         /* The node of the key that a walk of its bucket meets first. */
         toyNode *Walked(int key)
           {
            for (toyNode *node : model[(std::size_t) key % toyBuckets])
              { if (node->key == key) return node; }
            return nullptr;
           }

         void ExpectAgreement()
           {
            for (std::size_t b = 0; b < toyBuckets; b++)
              {
               std::vector<toyNode *> chain;
               for (toyNode *node = table[b]; node != nullptr; node = node->next) chain.push_back(node);
               ASSERT_EQ(chain, std::vector<toyNode *>(model[b].begin(), model[b].end())) << "bucket " << b;
              }
            ASSERT_TRUE(ChainIndexAgrees(&index, table, toyBuckets, toyHash()));
           }

         std::size_t Size() const
           {
            std::size_t n = 0;
            for (const auto &chain : model) n += chain.size();
            return n;
           }

         void Run(enum chainIndexEnd end, int keyRange)
           {
            ChainIndexEnsure(theEnv, &index, table, toyBuckets, end, toyHash());
            std::mt19937 random(12345);
            std::size_t peakCapacity = 0;

            /* Grow to a thousand nodes or so, then shrink to a handful. */
            for (int phase = 0; phase < 2; phase++)
              {
               for (int step = 0; step < ((phase == 0) ? 2000 : 3000); step++)
                 {
                  bool grow = (phase == 0) ? (random() % 4 != 0) : (random() % 4 == 0);
                  if (grow || (Size() == 0))
                    {
                     int key = (int) (random() % (unsigned) keyRange);
                     if ((end == CHAIN_INDEX_APPENDS) && (Walked(key) != nullptr)) continue;
                     Link(key, end);
                    }
                  else
                    {
                     std::size_t bucket = random() % toyBuckets;
                     if (model[bucket].empty()) continue;
                     UnlinkAt(bucket, random() % model[bucket].size());
                    }
                  ExpectAgreement();
                  if (HasFatalFailure()) return;

                  int probe = (int) (random() % (unsigned) keyRange);
                  auto hasKey = [probe](const toyNode *node) { return node->key == probe; };
                  toyNode *found = (end == CHAIN_INDEX_APPENDS)
                                     ? ChainIndexFind(&index, (std::uint64_t) (probe / 4), hasKey)
                                     : ChainIndexFindLast(&index, (std::uint64_t) (probe / 4), hasKey);
                  ASSERT_EQ(found, Walked(probe)) << "key " << probe;
                  peakCapacity = std::max(peakCapacity, index.capacity);
                 }
              }
            EXPECT_GE(peakCapacity, (std::size_t) 1024);
            EXPECT_LE(index.capacity, std::max((std::size_t) CHAIN_INDEX_MINIMUM, 16 * Size()));
           }

         struct chainIndex<toyNode> index = {};
         toyNode *table[toyBuckets] = {};
         std::deque<toyNode *> model[toyBuckets];
         std::vector<toyNode *> nodes;
     };
  }

/* Distinct values at the end of their chains, as the atom tables keep them. */
TEST_F(ChainIndexTest, AppendedChainsStayInOrderThroughGrowthAndShrinking)
  {
   Run(CHAIN_INDEX_APPENDS, 100000);
  }

/* Values pushed at the head, equal ones among them (identical facts); a
   lookup yields the newest, which leads its bucket. */
TEST_F(ChainIndexTest, PushedChainsYieldTheNewestOfEqualValues)
  {
   Run(CHAIN_INDEX_PUSHES, 3000);
  }

/* A lookup that misses names the empty slot where the node goes; a node
   entered after the index changed meanwhile goes where a probe finds room. */
TEST_F(ChainIndexTest, NodesEnterAtTheSpotOfTheirMissedLookup)
  {
   auto hasKey = [](int key) { return [key](const toyNode *node) { return node->key == key; }; };
   for (enum chainIndexEnd end : { CHAIN_INDEX_APPENDS, CHAIN_INDEX_PUSHES })
     {
      SCOPED_TRACE(end);
      ChainIndexDrop(theEnv, &index);
      for (auto &chain : model) chain.clear();
      for (toyNode *&head : table) head = nullptr;
      ChainIndexEnsure(theEnv, &index, table, toyBuckets, end, toyHash());

      for (int key = 0; key < 200; key++)
        {
         struct chainIndexSpot spot;
         ASSERT_EQ(ChainIndexFindOrSpot(theEnv, &index, (std::uint64_t) (key / 4), hasKey(key), &spot),
                   nullptr);
         ASSERT_NE(spot.slot, (std::size_t) CHAIN_INDEX_NO_SLOT);
         EXPECT_EQ(index.slots[spot.slot].tag, 0u);
         Link(key, end, &spot);
         EXPECT_EQ(index.slots[spot.slot].node, Walked(key));
        }
      ExpectAgreement();

      struct chainIndexSpot spot;
      EXPECT_EQ(ChainIndexFindOrSpot(theEnv, &index, 7 / 4, hasKey(7), &spot), Walked(7));
      EXPECT_EQ(spot.slot, (std::size_t) CHAIN_INDEX_NO_SLOT);
      EXPECT_EQ(ChainIndexFindLastOrSpot(theEnv, &index, 7 / 4, hasKey(7), &spot), Walked(7));
      EXPECT_EQ(spot.slot, (std::size_t) CHAIN_INDEX_NO_SLOT);

      /* Nodes of the hash of 1000 leave and come back before it enters. */
      ASSERT_EQ(ChainIndexFindLastOrSpot(theEnv, &index, 1000 / 4, hasKey(1000), &spot), nullptr);
      for (int key = 1001; key < 1004; key++) Link(key, end);
      UnlinkAt(1001 % toyBuckets, (end == CHAIN_INDEX_APPENDS) ? model[1001 % toyBuckets].size() - 1 : 0);
      Link(1000, end, &spot);
      ExpectAgreement();
      EXPECT_EQ(ChainIndexFind(&index, 1000 / 4, hasKey(1000)), Walked(1000));
     }
  }

/* An index is built from the chains a table already holds, and again for
   a table put in its place. */
TEST_F(ChainIndexTest, BuiltFromExistingChains)
  {
   toyNode a { nullptr, 3 }, b { nullptr, 8 }, c { nullptr, 13 };
   a.next = &b;
   b.next = &c;
   table[3] = &a;
   model[3] = { &a, &b, &c };

   ChainIndexEnsure(theEnv, &index, table, toyBuckets, CHAIN_INDEX_APPENDS, toyHash());
   ExpectAgreement();
   EXPECT_EQ(index.count, 3u);
   EXPECT_EQ(ChainIndexFind(&index, 8 / 4, [](const toyNode *node) { return node->key == 8; }), &b);

   UnlinkAt(3, 1);
   ExpectAgreement();
   UnlinkAt(3, 1);
   UnlinkAt(3, 0);
   ExpectAgreement();
   EXPECT_EQ(table[3], nullptr);

   /* Another table in its place is indexed afresh. */
   toyNode d { nullptr, 4 };
   toyNode *other[toyBuckets] = { nullptr, nullptr, nullptr, nullptr, &d };
   ChainIndexEnsure(theEnv, &index, other, toyBuckets, CHAIN_INDEX_APPENDS, toyHash());
   EXPECT_TRUE(ChainIndexAgrees(&index, other, toyBuckets, toyHash()));
   EXPECT_EQ(ChainIndexFind(&index, 4 / 4, [](const toyNode *node) { return node->key == 4; }), &d);
   EXPECT_EQ(ChainIndexFind(&index, 8 / 4, [](const toyNode *node) { return node->key == 8; }), nullptr);
  }
