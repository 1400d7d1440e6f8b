/*
 * Checks how expression trees are measured, packed, copied, compared, printed, combined and
 * shared. The fixture's builders make trees in which argList leads down to the arguments of a call
 * and nextArg across to the next sibling. Such trees belong to the test and go back through
 * ReturnExpression, while packed blocks and shared expressions have release routines of their own.
 * The sharing tests add trees to a hash table, where equal trees get one packed copy with a count
 * of users, and follow that count until the copy is gone.
 */
#include "fixture.h"

#include <initializer_list>
#include <string>
#include <vector>

namespace
  {
   // No test here evaluates a tree, so the result is irrelevant: t-f and t-g just supply two
   // distinct function definitions.
   int ReturnOne(void *) { return 1; }

   class ExpressnTest : public EnvironmentTest
     {
      protected:
         void SetUp() override
           {
            EnvironmentTest::SetUp();
            EnvDefineFunction(theEnv, "t-f", 'i', PTIEF ReturnOne, "ReturnOne");
            EnvDefineFunction(theEnv, "t-g", 'i', PTIEF ReturnOne, "ReturnOne");
           }

         struct expr *Int(vorteInteger n) { return GenConstant(theEnv, INTEGER, EnvAddLong(theEnv, n)); }
         struct expr *Sym(const char *s) { return GenConstant(theEnv, SYMBOL, EnvAddSymbol(theEnv, s)); }
         struct expr *Var(unsigned short type, const char *name)
           { return GenConstant(theEnv, type, EnvAddSymbol(theEnv, name)); }
         struct expr *Call(const char *name, struct expr *args)
           {
            // The name must be registered already, as a failed lookup would go unnoticed into the
            // node. The arguments become part of the call and are freed with it.
            struct expr *call = GenConstant(theEnv, FUNCTION_CALL, FindFunction(theEnv, name));
            call->argList = args;
            return call;
           }
         struct expr *Chain(std::initializer_list<struct expr *> nodes)
           {
            // Starting from null makes the first node the head, and an empty list gives null.
            struct expr *head = nullptr;
            for (struct expr *node : nodes) head = AppendExpressions(head, node);
            return head;
           }
         /* (t-f (t-g 1 2) x) 4 */
         struct expr *SampleTree()
           { return Chain({ Call("t-f", Chain({ Call("t-g", Chain({ Int(1), Int(2) })), Sym("x") })), Int(4) }); }
         std::string Printed(struct expr *theExpression)
           {
            // Drops output left from earlier steps, so the returned text is that of this print
            // alone.
            capture->Take();
            PrintExpression(theEnv, STDOUT, theExpression);
            return capture->Take();
           }
     };
  }

TEST_F(ExpressnTest, SizesAndCounts)
  {
   struct expr *tree = SampleTree();
   // Size counts nodes at all levels: t-f, t-g, 1, 2, x and 4 make 6. CountArguments stays on one
   // level, so it sees t-f and 4, then t-g and x.
   EXPECT_EQ(ExpressionSize(tree), 6);
   EXPECT_EQ(CountArguments(tree), 2);
   EXPECT_EQ(CountArguments(tree->argList), 2);
   EXPECT_EQ(ExpressionSize(nullptr), 0);
   EXPECT_EQ(CountArguments(nullptr), 0);
   ReturnExpression(theEnv, tree);
  }

TEST_F(ExpressnTest, PackedFormIsPreOrderInOneBlock)
  {
   struct expr *tree = SampleTree();
   struct expr *packed = PackExpression(theEnv, tree);
   ASSERT_NE(packed, nullptr);

   /* t-f, t-g, 1, 2, x, 4 */
   EXPECT_EQ(packed[0].argList, &packed[1]);
   // A sibling comes after all that lies below its predecessor: t-g, 1, 2 and x fill places 1 to
   // 4, so 4 lands in place 5.
   EXPECT_EQ(packed[0].nextArg, &packed[5]);
   EXPECT_EQ(packed[1].argList, &packed[2]);
   EXPECT_EQ(packed[1].nextArg, &packed[4]);
   EXPECT_EQ(packed[2].nextArg, &packed[3]);
   EXPECT_EQ(packed[3].nextArg, nullptr);
   EXPECT_EQ(packed[4].argList, nullptr);
   EXPECT_EQ(packed[4].nextArg, nullptr);
   EXPECT_EQ(packed[5].nextArg, nullptr);
   EXPECT_EQ(packed[5].type, INTEGER);
   EXPECT_TRUE(IdenticalExpression(packed, tree));

   struct expr block[3];
   // Packs the list 1 2 starting at place 1 and returns the next free place, 3. Place 0 is left
   // alone, and the block must be large enough beforehand.
   EXPECT_EQ(ListToPacked(tree->argList->argList, block, 1), 3);
   EXPECT_EQ(block[1].nextArg, &block[2]);

   EXPECT_EQ(PackExpression(theEnv, nullptr), nullptr);
   // The packed form is a single block, so it needs this routine; ReturnExpression frees node by
   // node.
   ReturnPackedExpression(theEnv, packed);
   ReturnExpression(theEnv, tree);
  }

TEST_F(ExpressnTest, CopiesAreDeepAndIdentical)
  {
   struct expr *tree = SampleTree();
   struct expr *copy = CopyExpression(theEnv, tree);
   EXPECT_TRUE(IdenticalExpression(copy, tree));
   EXPECT_NE(copy, tree);
   EXPECT_NE(copy->argList, tree->argList);
   EXPECT_NE(copy->nextArg, tree->nextArg);

   // Replaces x in the copy alone. Had the two trees shared that node, they would still compare as
   // identical.
   copy->argList->nextArg->value = EnvAddSymbol(theEnv, "y");
   EXPECT_FALSE(IdenticalExpression(copy, tree));
   ReturnExpression(theEnv, copy);

   struct expr *shorter = CopyExpression(theEnv, tree->argList);
   // Both chains have two nodes, (t-g 1 2) x against 1 2, so it is the content and not the length
   // that tells them apart.
   EXPECT_FALSE(IdenticalExpression(shorter, tree->argList->argList));
   EXPECT_TRUE(IdenticalExpression(nullptr, nullptr));
   EXPECT_FALSE(IdenticalExpression(shorter, nullptr));
   ReturnExpression(theEnv, shorter);
   ReturnExpression(theEnv, tree);
  }

TEST_F(ExpressnTest, ConstantsAndVariables)
  {
   // Instance addresses count as constants, while fact and external addresses and multifields do
   // not.
   const struct { unsigned short type; bool constant; } types[] =
     {
      { FLOAT, true }, { INTEGER, true }, { SYMBOL, true }, { STRING, true },
      { INSTANCE_ADDRESS, true }, { INSTANCE_NAME, true }, { MULTIFIELD, false },
      { FACT_ADDRESS, false }, { EXTERNAL_ADDRESS, false }, { FUNCTION_CALL, false },
      { SINGLE_VARIABLE, false }, { GBL_VARIABLE, false },
     };
   for (const auto &t : types)
     { EXPECT_EQ(ConstantType(t.type) != FALSE, t.constant) << t.type; }

   struct expr *constants = Chain({ Int(1), Sym("a") });
   EXPECT_TRUE(ConstantExpression(constants));
   EXPECT_TRUE(ConstantExpression(nullptr));
   // One node that is not a constant is enough to fail the whole chain, even behind a constant; an
   // empty chain passes.
   struct expr *withCall = Chain({ Int(1), Call("t-f", nullptr) });
   EXPECT_FALSE(ConstantExpression(withCall));

   // A fact address is treated as a variable as well. Globals are reported only when the second
   // argument of ExpressionContainsVariables is TRUE.
   const struct { unsigned short type; bool local; bool global; } variables[] =
     {
      { SINGLE_VARIABLE, true, true }, { MULTI_VARIABLE, true, true }, { FACT_ADDRESS, true, true },
      { GBL_VARIABLE, false, true }, { MULTI_GBL_VARIABLE, false, true }, { SYMBOL, false, false },
     };
   for (const auto &v : variables)
     {
      /* The variable sits deep inside the second node of the chain. */
      struct expr *tree = Chain({ Int(1), Call("t-f", Chain({ Int(2), Call("t-g", Var(v.type, "v")) })) });
      EXPECT_EQ(ExpressionContainsVariables(tree, FALSE) != FALSE, v.local) << v.type;
      EXPECT_EQ(ExpressionContainsVariables(tree, TRUE) != FALSE, v.global) << v.type;
      ReturnExpression(theEnv, tree);
     }
   ReturnExpression(theEnv, constants);
   ReturnExpression(theEnv, withCall);
  }

TEST_F(ExpressnTest, PrintsInSourceForm)
  {
   struct expr *tree = Chain({ Call("t-f", Chain({ Var(SINGLE_VARIABLE, "x"), Var(MULTI_VARIABLE, "y"),
                                                  Call("t-g", nullptr),
                                                  GenConstant(theEnv, STRING, EnvAddSymbol(theEnv, "s")) })),
                               Var(GBL_VARIABLE, "g"), Var(MULTI_GBL_VARIABLE, "h"),
                               GenConstant(theEnv, FLOAT, EnvAddDouble(theEnv, 2.0)) });
   // Top-level siblings are separated by spaces with no parentheses around them, a call without
   // arguments keeps its own pair, and the float keeps its ".0".
   EXPECT_EQ(Printed(tree), "(t-f ?x $?y (t-g) \"s\") ?g $?h 2.0");
   EXPECT_EQ(EvaluationData(theEnv)->EvaluatingExpression, nullptr);
   ReturnExpression(theEnv, tree);
  }

TEST_F(ExpressnTest, CombineExpressionsMakesOneAndCall)
  {
   struct expressionData *data = ExpressionData(theEnv);
   ASSERT_NE(data->AndDefinition, nullptr);

   struct expr *a = Sym("a");
   // With one side missing the other comes back as the same node, without an and call around it.
   EXPECT_EQ(CombineExpressions(theEnv, nullptr, a), a);
   EXPECT_EQ(CombineExpressions(theEnv, a, nullptr), a);

   // Both operands end up inside the result, so from here on they are freed through it and not
   // separately.
   struct expr *both = CombineExpressions(theEnv, a, Sym("b"));
   EXPECT_EQ(both->value, data->AndDefinition);
   EXPECT_EQ(Printed(both), "(and a b)");

   // An operand that is already an and call is extended instead of nested, so c joins a and b on
   // one level.
   both = CombineExpressions(theEnv, both, Sym("c"));
   EXPECT_EQ(Printed(both), "(and a b c)");

   // The order of the operands is kept: z goes in front of the existing arguments.
   both = CombineExpressions(theEnv, Sym("z"), both);
   EXPECT_EQ(Printed(both), "(and z a b c)");

   struct expr *other = GenConstant(theEnv, FUNCTION_CALL, data->AndDefinition);
   other->argList = Chain({ Sym("d"), Sym("e") });
   // Two and calls merge into one, the arguments of the second following those of the first. The
   // old pointer in other must not be used afterwards.
   both = CombineExpressions(theEnv, both, other);
   EXPECT_EQ(Printed(both), "(and z a b c d e)");

   struct expr *emptyAnd = GenConstant(theEnv, FUNCTION_CALL, data->AndDefinition);
   // An and call without arguments adds nothing, whether it is the first operand or, below, the
   // second.
   both = CombineExpressions(theEnv, emptyAnd, both);
   EXPECT_EQ(Printed(both), "(and z a b c d e)");
   emptyAnd = GenConstant(theEnv, FUNCTION_CALL, data->AndDefinition);
   both = CombineExpressions(theEnv, both, emptyAnd);
   EXPECT_EQ(Printed(both), "(and z a b c d e)");
   ReturnExpression(theEnv, both);
  }

TEST_F(ExpressnTest, InitialisationFindsTheBuiltInConditions)
  {
   struct expressionData *data = ExpressionData(theEnv);
   EXPECT_EQ(data->AndDefinition, FindFunction(theEnv, "and"));
   EXPECT_EQ(data->OrDefinition, FindFunction(theEnv, "or"));
   EXPECT_EQ(data->EqDefinition, FindFunction(theEnv, "eq"));
   EXPECT_EQ(data->NeqDefinition, FindFunction(theEnv, "neq"));
   EXPECT_EQ(data->NotDefinition, FindFunction(theEnv, "not"));
   // The comparisons above would also hold if both sides were null, so this makes sure that at
   // least this lookup found something.
   EXPECT_NE(data->NotDefinition, nullptr);
   EXPECT_FALSE(data->SequenceOperatorRecognition);
  }

TEST_F(ExpressnTest, HashedExpressionsAreSharedAndReleased)
  {
   SYMBOL_HN *atom = (SYMBOL_HN *) EnvAddSymbol(theEnv, "t-hashed-atom");
   // Counts are checked relative to this value, so the test doesn't depend on how the atom was
   // counted before.
   long atomCount = atom->count;

   // The first two trees are equal but separate, and the third differs in its last argument alone.
   struct expr *tree1 = Call("t-f", Chain({ Sym("t-hashed-atom"), Int(7) }));
   struct expr *tree2 = Call("t-f", Chain({ Sym("t-hashed-atom"), Int(7) }));
   struct expr *tree3 = Call("t-f", Chain({ Sym("t-hashed-atom"), Int(8) }));

   // The table keeps a packed copy, not the tree itself, so the test still owns tree1 and has to
   // free it.
   struct expr *shared1 = AddHashedExpression(theEnv, tree1);
   struct expr *shared2 = AddHashedExpression(theEnv, tree2);
   struct expr *shared3 = AddHashedExpression(theEnv, tree3);
   ASSERT_NE(shared1, nullptr);
   EXPECT_EQ(shared1, shared2);
   EXPECT_NE(shared1, tree1);
   EXPECT_NE(shared1, shared3);
   EXPECT_TRUE(IdenticalExpression(shared1, tree1));
   /* Two packed copies hold the atom, each installed once. */
   EXPECT_EQ(atom->count, atomCount + 2);

   // The user count sits in the table entry and not in the expression, so the buckets are searched
   // for the entry holding shared1.
   unsigned count = 0;
   for (unsigned i = 0; i < EXPRESSION_HASH_SIZE; i++)
     {
      for (EXPRESSION_HN *entry = ExpressionData(theEnv)->ExpressionHashTable[i];
           entry != nullptr; entry = entry->next)
        { if (entry->exp == shared1) count = entry->count; }
     }
   EXPECT_EQ(count, 2u);
   // Only -1 means absent; 0 is a valid index of an expression that was found.
   EXPECT_EQ(HashedExpressionIndex(theEnv, tree1), 0);
   EXPECT_EQ(HashedExpressionIndex(theEnv, nullptr), -1);

   // Removal goes by content, so the original tree releases one use of the shared copy. One user
   // remains, and shared1 is still valid.
   RemoveHashedExpression(theEnv, tree1);
   EXPECT_EQ(HashedExpressionIndex(theEnv, shared1), 0);
   // The last use ends here and the copy is freed. The next lookup therefore goes through tree2,
   // as shared1 and shared2 no longer point to anything usable.
   RemoveHashedExpression(theEnv, shared2);
   EXPECT_EQ(HashedExpressionIndex(theEnv, tree2), -1);
   EXPECT_EQ(atom->count, atomCount + 1);
   RemoveHashedExpression(theEnv, tree3);
   EXPECT_EQ(atom->count, atomCount);

   EXPECT_EQ(AddHashedExpression(theEnv, nullptr), nullptr);
   // The expression is no longer in the table, so a further removal must leave things as they are.
   RemoveHashedExpression(theEnv, tree3);
   ReturnExpression(theEnv, tree1);
   ReturnExpression(theEnv, tree2);
   ReturnExpression(theEnv, tree3);
  }

TEST_F(ExpressnTest, HashedExpressionsLeftInUseAreFreedWithTheEnvironment)
  {
   struct expr *tree = Call("t-g", Int(5));
   // This use is left in the table on purpose, for teardown to release. The tree itself still has
   // to be freed here.
   EXPECT_NE(AddHashedExpression(theEnv, tree), nullptr);
   ReturnExpression(theEnv, tree);
  }

TEST_F(ExpressnTest, InstallAndDeinstallCountEveryAtom)
  {
   SYMBOL_HN *atom = (SYMBOL_HN *) EnvAddSymbol(theEnv, "t-installed");
   long before = atom->count;
   struct expr *tree = Chain({ Call("t-f", Chain({ Sym("t-installed"), Call("t-g", Sym("t-installed")) })),
                               Sym("t-installed") });
   ExpressionInstall(theEnv, tree);
   // The atom occurs three times, at three levels of the chain, and each occurrence counts.
   EXPECT_EQ(atom->count, before + 3);
   ExpressionDeinstall(theEnv, tree);
   EXPECT_EQ(atom->count, before);
   ReturnExpression(theEnv, tree);
  }

/* Tests that differ only in a constant below the first call's arguments
   share one bucket of the table; the index tells them apart, and each is
   shared, counted and released on its own, the newest leading the bucket. */
TEST_F(ExpressnTest, SharedExpressionsOfOneBucketAreFoundThroughTheIndex)
  {
   // All of these land in one bucket, so a lookup that walked the bucket would slow down visibly
   // at this number.
   const int count = 2000;
   auto test = [this](int n) { return Call("t-f", Chain({ Call("t-g", Int(1)), Call("t-g", Int(n)) })); };
   std::vector<struct expr *> trees, shared;
   for (int n = 0; n < count; n++)
     {
      trees.push_back(test(n));
      shared.push_back(AddHashedExpression(theEnv, trees.back()));
     }
   ASSERT_TRUE(ExpressionIndexAgrees(theEnv));

   EXPRESSION_HN *first = nullptr;
   unsigned bucketSize = 0;
   for (unsigned i = 0; i < EXPRESSION_HASH_SIZE; i++)
     {
      for (EXPRESSION_HN *entry = ExpressionData(theEnv)->ExpressionHashTable[i]; entry != nullptr;
           entry = entry->next)
        {
         // Adding puts new entries in front, so the oldest expression is at the far end. Once it
         // is found, the head of its bucket is remembered.
         if (entry->exp == shared[0]) first = ExpressionData(theEnv)->ExpressionHashTable[i];
        }
     }
   ASSERT_NE(first, nullptr);
   for (EXPRESSION_HN *entry = first; entry != nullptr; entry = entry->next) bucketSize++;
   // Equality shows that the bucket holds all the test trees and nothing besides.
   EXPECT_EQ(bucketSize, (unsigned) count);
   EXPECT_EQ(first->exp, shared[count - 1]);

   for (int n = 0; n < count; n++)
     {
      struct expr *again = test(n);
      // Gives each expression a second user, and the same shared pointer shows that the existing
      // entry was found.
      EXPECT_EQ(AddHashedExpression(theEnv, again), shared[(std::size_t) n]);
      ReturnExpression(theEnv, again);
     }
   // Takes one of the two uses from the even numbers; the next loop takes one from all. Even
   // entries go from 2 to 0 and vanish, odd ones go from 2 to 1 and stay.
   for (int n = 0; n < count; n += 2) RemoveHashedExpression(theEnv, trees[(std::size_t) n]);
   for (int n = 0; n < count; n++)
     {
      RemoveHashedExpression(theEnv, trees[(std::size_t) n]);
      EXPECT_EQ(HashedExpressionIndex(theEnv, trees[(std::size_t) n]), (n % 2 == 0) ? -1 : 0) << n;
     }
   // Every other entry of the bucket has been taken out by now, which would expose an index that
   // still refers to freed entries.
   EXPECT_TRUE(ExpressionIndexAgrees(theEnv));

   // Ends the last use of the odd numbers, after which none of the trees may be found.
   for (int n = 1; n < count; n += 2) RemoveHashedExpression(theEnv, trees[(std::size_t) n]);
   for (struct expr *tree : trees)
     {
      EXPECT_EQ(HashedExpressionIndex(theEnv, tree), -1);
      ReturnExpression(theEnv, tree);
     }
   EXPECT_TRUE(ExpressionIndexAgrees(theEnv));
  }
