#include <vector>

#include "fixture.h"

namespace
  {
   int swapCalls = 0;

   /* Orders integers by their tens only, so that values of equal tens show
      whether the sort keeps their input order. */
   int ByTens(void *, DATA_OBJECT *first, DATA_OBJECT *second)
     {
      swapCalls++;
      return (DOPToLong(first) / 10) > (DOPToLong(second) / 10);
     }

   class MergeSortTest : public EnvironmentTest
     {
      protected:
         std::vector<vorteInteger> Sort(const std::vector<vorteInteger> &input)
           {
            std::vector<DATA_OBJECT> values(input.size());
            for (size_t i = 0; i < input.size(); i++)
              {
               values[i].type = INTEGER;
               values[i].value = EnvAddLong(theEnv, input[i]);
              }
            swapCalls = 0;
            MergeSort(theEnv, (unsigned long) values.size(), values.data(), ByTens);

            std::vector<vorteInteger> output;
            for (const DATA_OBJECT &value : values) output.push_back(DOToLong(value));
            return output;
           }
     };
  }

TEST_F(MergeSortTest, SortsStably)
  {
   EXPECT_EQ(Sort({ 31, 12, 35, 10, 21, 19, 33, 5 }),
             (std::vector<vorteInteger> { 5, 12, 10, 19, 21, 31, 35, 33 }));
   EXPECT_EQ(Sort({ 41, 42, 43, 44, 45 }), (std::vector<vorteInteger> { 41, 42, 43, 44, 45 }));
   EXPECT_EQ(Sort({ 50, 40, 30, 20, 10, 0 }), (std::vector<vorteInteger> { 0, 10, 20, 30, 40, 50 }));
  }

TEST_F(MergeSortTest, FewerThanTwoValuesAreNotCompared)
  {
   EXPECT_EQ(Sort({}), (std::vector<vorteInteger> {}));
   EXPECT_EQ(swapCalls, 0);
   EXPECT_EQ(Sort({ 7 }), (std::vector<vorteInteger> { 7 }));
   EXPECT_EQ(swapCalls, 0);
   EXPECT_EQ(Sort({ 27, 13 }), (std::vector<vorteInteger> { 13, 27 }));
   EXPECT_EQ(swapCalls, 1);
  }

namespace
  {
   /* A comparison that notes how many sorts are running when it is called. */
   int deepestChain = 0;

   int DepthGreaterThan(void *theEnv)
     {
      int chain = 0;
      for (struct expr *link = SortData(theEnv)->SortComparisonFunction; link != nullptr;
           link = link->nextArg)
        { chain++; }
      if (chain > deepestChain) deepestChain = chain;
      return EnvRtnLong(theEnv, 1) > EnvRtnLong(theEnv, 2);
     }
  }

/* A sort started by a comparison links its own comparison in front of the
   running one and unlinks it at the end. */
TEST_F(MergeSortTest, NestedSortsChainTheirComparisons)
  {
   EnvDefineFunction2(theEnv, "depth-gt", 'b', PTIEF DepthGreaterThan, "DepthGreaterThan", "22i");

   deepestChain = 0;
   EXPECT_EQ(Run("(sort depth-gt 3 1 2)"), "(1 2 3)\n");
   EXPECT_EQ(deepestChain, 1);

   EXPECT_EQ(Run("(deffunction nested-gt (?a ?b) (eq (sort depth-gt ?a ?b) (create$ ?b ?a)))"), "");
   deepestChain = 0;
   EXPECT_EQ(Run("(sort nested-gt 4 (create$ 2 9) 1)"), "(1 2 4 9)\n");
   EXPECT_EQ(deepestChain, 2);
   EXPECT_EQ(SortData(theEnv)->SortComparisonFunction, nullptr);
  }
