/*
 * Tests the engine's utility layer: hook lists, periodic cleanup, garbage collection limits and
 * locks, growable texts, hash values and user data lists. The hooks log to the shared calls
 * vector, which SetUp empties, so that a test can compare the order of calls. The collection tests
 * begin with CollectEverything, add unreferenced symbols with MakeAtoms at a chosen evaluation
 * depth, run PeriodicCleanup, and ask Exists what survived.
 */
#include "fixture.h"
#include "seams.h"

#include <string>
#include <vector>

namespace
  {
   // Kept at namespace scope because the hooks are plain functions and have no other way to reach
   // it.
   std::vector<std::string> calls;

   void HookA(void *) { calls.push_back("a"); }
   void HookB(void *) { calls.push_back("b"); }
   void HookC(void *) { calls.push_back("c"); }
   void PlainHook() { calls.push_back("plain"); }
   void HaltingHook(void *theEnv)
     {
      calls.push_back("halt");
      SetHaltExecution(theEnv, TRUE);
     }

   class UtilityTest : public EnvironmentTest
     {
      protected:
         void SetUp() override
           {
            EnvironmentTest::SetUp();
            calls.clear();
           }

         void TearDown() override
           {
            // Some tests leave the depth raised, and the base teardown should start from depth
            // zero.
            EvaluationData(theEnv)->EvaluationDepth = 0;
            EnvironmentTest::TearDown();
           }

         /* Makes count new unreferenced symbols at the given depth. */
         void MakeAtoms(int count, int depth, const char *prefix = "ephemeral-")
           {
            // The depth is raised only while the symbols are made, so a test can make them at
            // depth 1 and clean up at depth 0, where they are collectable.
            int savedDepth = EvaluationData(theEnv)->EvaluationDepth;
            EvaluationData(theEnv)->EvaluationDepth = depth;
            for (int i = 0; i < count; i++)
              { EnvAddSymbol(theEnv, (prefix + std::to_string(i)).c_str()); }
            EvaluationData(theEnv)->EvaluationDepth = savedDepth;
           }

         // Looks the symbol up without adding it; EnvAddSymbol would create a missing one and so
         // prove nothing.
         bool Exists(const char *text)
           { return FindSymbolHN(theEnv, text) != nullptr; }

         /* Starts from a state with no garbage at all and the thresholds
            at their first values. */
         void CollectEverything()
           {
            PeriodicCleanup(theEnv, TRUE, FALSE);
            // Set after the collection, so that any change it makes to the thresholds is
            // overridden.
            UtilityData(theEnv)->CountThreshold = COUNT_INCREMENT;
            UtilityData(theEnv)->SizeThreshold = SIZE_INCREMENT;
           }
     };
  }

TEST_F(UtilityTest, HooksRunByPriorityNewestFirst)
  {
   struct callFunctionItem *list = nullptr;
   int found;

   AddCPFunction(theEnv, "first", HookA, 0, &list, TRUE);
   AddCPFunction(theEnv, "ten", HookB, 10, &list, TRUE);
   AddCPFunction(theEnv, "second", HookC, 0, &list, TRUE);
   // This variant returns the new head instead of updating the list through a pointer, so the
   // result has to be stored.
   list = AddFunctionToCallList(theEnv, "low", -5, HookA, list, TRUE);

   std::vector<std::string> names;
   for (struct callFunctionItem *item = list; item != nullptr; item = item->next)
     { names.push_back(item->name); }
   EXPECT_EQ(names, (std::vector<std::string> { "ten", "second", "first", "low" }));

   list = RemoveFunctionFromCallList(theEnv, "second", list, &found);
   EXPECT_TRUE(found);
   // Removing an absent name leaves the list as it is and reports that through found.
   list = RemoveFunctionFromCallList(theEnv, "second", list, &found);
   EXPECT_FALSE(found);
   // What remains is ten, first, low, so the entry after the head is first.
   EXPECT_STREQ(list->next->name, "first");
   DeallocateCallList(theEnv, list);
  }

TEST_F(UtilityTest, CallingAHookList)
  {
   struct callFunctionItem *list = nullptr;
   AddCPFunction(theEnv, "a", HookA, 0, &list, TRUE);
   AddCPFunction(theEnv, "halt", HaltingHook, 5, &list, TRUE);
   AddCPFunction(theEnv, "b", HookB, 10, &list, TRUE);
   // The final FALSE marks a hook that takes no environment argument; the cast only makes it fit
   // the parameter type.
   AddCPFunction(theEnv, "plain", (void (*)(void *)) PlainHook, -1, &list, FALSE);

   // With FALSE the halt is ignored and the list runs to its end, in the order of priorities 10,
   // 5, 0 and -1.
   CallFunctionList(theEnv, list, FALSE);
   EXPECT_EQ(calls, (std::vector<std::string> { "b", "halt", "a", "plain" }));

   /* Stopping at a halt: the entry that halts is the last one called. */
   calls.clear();
   // The first run left the halt flag set. Unless it is cleared, the second run would start halted
   // and could not show which entry stopped it.
   SetHaltExecution(theEnv, FALSE);
   CallFunctionList(theEnv, list, TRUE);
   EXPECT_EQ(calls, (std::vector<std::string> { "b", "halt" }));
   SetHaltExecution(theEnv, FALSE);
   DeallocateCallList(theEnv, list);
  }

TEST_F(UtilityTest, PeriodicAndCleanupHooks)
  {
   EnvAddPeriodicFunction(theEnv, "p-first", HookA, 0);
   EnvAddPeriodicFunction(theEnv, "p-ten", HookB, 10);
   EnvAddPeriodicFunction(theEnv, "p-second", HookC, 0);
   PeriodicCleanup(theEnv, FALSE, TRUE);
   EXPECT_EQ(calls, (std::vector<std::string> { "b", "c", "a" }));

   calls.clear();
   // The switch returns its former setting, hence TRUE here and FALSE when it is turned on again
   // below.
   EXPECT_EQ(EnablePeriodicFunctions(theEnv, FALSE), TRUE);
   PeriodicCleanup(theEnv, FALSE, TRUE);
   EXPECT_TRUE(calls.empty());
   EXPECT_EQ(EnablePeriodicFunctions(theEnv, TRUE), FALSE);

   EXPECT_TRUE(EnvRemovePeriodicFunction(theEnv, "p-first"));
   EXPECT_TRUE(EnvRemovePeriodicFunction(theEnv, "p-ten"));
   EXPECT_TRUE(EnvRemovePeriodicFunction(theEnv, "p-second"));
   EXPECT_FALSE(EnvRemovePeriodicFunction(theEnv, "p-second"));

   /* Cleanup hooks run with a collection only. */
   calls.clear();
   AddCleanupFunction(theEnv, "c-test", HookA, 0);
   PeriodicCleanup(theEnv, TRUE, FALSE);
   EXPECT_EQ(calls, (std::vector<std::string> { "a" }));
   calls.clear();
   // While a lock is held even a forced request collects nothing, so the cleanup hook stays
   // silent.
   EnvIncrementGCLocks(theEnv);
   PeriodicCleanup(theEnv, TRUE, FALSE);
   EnvDecrementGCLocks(theEnv);
   EXPECT_TRUE(calls.empty());
   EXPECT_TRUE(RemoveCleanupFunction(theEnv, "c-test"));
   EXPECT_FALSE(RemoveCleanupFunction(theEnv, "c-test"));
  }

TEST_F(UtilityTest, PlainPeriodicHookRunsWithoutEnvironment)
  {
   void *previous = GetCurrentEnvironment();
   // AddPeriodicFunction has no environment parameter and registers with the current one, so
   // theEnv is made current just for that call.
   SetCurrentEnvironment(theEnv);
   AddPeriodicFunction("plain", PlainHook, 0);
   SetCurrentEnvironment(previous);

   PeriodicCleanup(theEnv, FALSE, TRUE);
   EXPECT_EQ(calls, (std::vector<std::string> { "plain" }));
   EXPECT_TRUE(EnvRemovePeriodicFunction(theEnv, "plain"));
  }

TEST_F(UtilityTest, HeuristicCollectionWaitsForCountThreshold)
  {
   CollectEverything();
   struct utilityData *data = UtilityData(theEnv);
   // With 999 or more left over, MakeAtoms below would get a count of zero or less and make no
   // symbols.
   ASSERT_LT(data->EphemeralCount, 999u);
   // Puts the size limit out of reach, so that only the count can start a collection.
   data->SizeThreshold = 100000000;

   // Tops the count up to one below the threshold of 1000: with 4 left over, 995 symbols are made.
   MakeAtoms(999 - (int) data->EphemeralCount, 1);
   ASSERT_EQ(data->EphemeralCount, 999u);
   PeriodicCleanup(theEnv, FALSE, TRUE);
   EXPECT_TRUE(Exists("ephemeral-0"));
   EXPECT_EQ(data->EphemeralCount, 999u);

   // The thousandth symbol reaches the threshold, and the collection then takes the older symbols
   // as well.
   MakeAtoms(1, 1, "last-");
   PeriodicCleanup(theEnv, FALSE, TRUE);
   EXPECT_FALSE(Exists("ephemeral-0"));
   EXPECT_FALSE(Exists("last-0"));
  }

TEST_F(UtilityTest, HeuristicCollectionWaitsForSizeThreshold)
  {
   CollectEverything();
   struct utilityData *data = UtilityData(theEnv);
   // Here the count limit is out of reach, so only the size can start a collection.
   data->CountThreshold = 100000000;

   MakeAtoms(1, 1);
   PeriodicCleanup(theEnv, FALSE, TRUE);
   EXPECT_TRUE(Exists("ephemeral-0"));

   // Set to exactly the present size: reaching the threshold is enough, it need not be exceeded.
   data->SizeThreshold = data->EphemeralBytes;
   PeriodicCleanup(theEnv, FALSE, TRUE);
   EXPECT_FALSE(Exists("ephemeral-0"));

   /* With the heuristics setting off every request collects. */
   EXPECT_EQ(SetGarbageCollectionHeuristics(theEnv, FALSE), TRUE);
   // Raised again so that the size cannot be what causes the next collection.
   data->SizeThreshold = 100000000;
   MakeAtoms(1, 1);
   PeriodicCleanup(theEnv, FALSE, TRUE);
   EXPECT_FALSE(Exists("ephemeral-0"));
   EXPECT_EQ(SetGarbageCollectionHeuristics(theEnv, TRUE), FALSE);
  }

TEST_F(UtilityTest, ThresholdsRiseAndFallBack)
  {
   CollectEverything();
   struct utilityData *data = UtilityData(theEnv);

   /* 3000 atoms made at depth 2 survive a collection at depth 2. */
   EvaluationData(theEnv)->EvaluationDepth = 2;
   MakeAtoms(3000 - (int) data->EphemeralCount, 2);
   PeriodicCleanup(theEnv, FALSE, TRUE);
   EXPECT_EQ(data->EphemeralCount, 3000u);
   // The survivors plus one increment: 3000 + 1000 = 4000. The size threshold follows the same
   // rule with 10240 bytes, so garbage that cannot go yet does not cause a collection at every
   // request.
   EXPECT_EQ(data->CountThreshold, 4000u);
   EXPECT_EQ(data->SizeThreshold, data->EphemeralBytes + 10240u);
   EXPECT_EQ(data->LastEvaluationDepth, 2);

   /* Back at a shallower depth the thresholds start again, and the atoms
      made deeper go. */
   EvaluationData(theEnv)->EvaluationDepth = 1;
   // The drop from depth 2 to 1 has to reset the thresholds before they are tested: 3000 symbols
   // are below the old 4000 but above the fresh 1000.
   PeriodicCleanup(theEnv, FALSE, TRUE);
   EXPECT_FALSE(Exists("ephemeral-0"));
   EXPECT_EQ(data->CountThreshold, 1000u);
   EXPECT_EQ(data->SizeThreshold, 10240u);
   EXPECT_EQ(data->LastEvaluationDepth, 1);
  }

TEST_F(UtilityTest, FullAndHeuristicCollectionAtOneDepth)
  {
   CollectEverything();
   EvaluationData(theEnv)->EvaluationDepth = 3;
   MakeAtoms(1, 3);
   // A zero threshold makes a collection due at once, so the symbol's survival below comes from
   // its depth and not from the limits.
   UtilityData(theEnv)->CountThreshold = 0;

   PeriodicCleanup(theEnv, FALSE, TRUE);
   EXPECT_TRUE(Exists("ephemeral-0"));
   // A full request also takes symbols made at the current depth, which the heuristic one spared.
   PeriodicCleanup(theEnv, TRUE, FALSE);
   EXPECT_FALSE(Exists("ephemeral-0"));
   // Whatever depth the full collection works at, the caller gets its own back.
   EXPECT_EQ(EvaluationData(theEnv)->EvaluationDepth, 3);
  }

TEST_F(UtilityTest, GarbageCollectionLocks)
  {
   CollectEverything();
   MakeAtoms(1, 0);

   EXPECT_EQ(EnvIncrementGCLocks(theEnv), 1);
   PeriodicCleanup(theEnv, TRUE, FALSE);
   EXPECT_TRUE(Exists("ephemeral-0"));
   EXPECT_EQ(EnvDecrementGCLocks(theEnv), 0);
   // An unmatched decrement stops at zero, so the lock count cannot go negative.
   EXPECT_EQ(EnvDecrementGCLocks(theEnv), 0);
   EXPECT_EQ(UtilityData(theEnv)->GCLocks, 0);

   PeriodicCleanup(theEnv, TRUE, FALSE);
   EXPECT_FALSE(Exists("ephemeral-0"));
  }

TEST_F(UtilityTest, GrowableTexts)
  {
   // pos is the text's length without the terminator and max the size of its buffer. A null text
   // with both at zero starts a new one.
   size_t pos = 0, max = 0;
   char *text = AppendToString(theEnv, "xy", nullptr, &pos, &max);
   // Two characters and the terminator.
   EXPECT_EQ(max, 3u);
   // The limit of 3 takes only abc from the source, so the length goes from 2 to 5.
   text = AppendNToString(theEnv, "abcdef", text, 3, &pos, &max);
   EXPECT_STREQ(text, "xyabc");
   EXPECT_EQ(pos, 5u);
   // The source is shorter than the limit, so copying ends at its terminator.
   text = AppendNToString(theEnv, "ab", text, 3, &pos, &max);
   EXPECT_STREQ(text, "xyabcab");
   // The last argument is the size to grow to when the character does not fit.
   text = ExpandStringWithChar(theEnv, 'z', text, &pos, &max, max + 80);
   EXPECT_STREQ(text, "xyabcabz");
   // ExpandStringWithChar treats a backspace as an erase and drops the z, while AppendCharToString
   // below stores it like any other character, taking the length from 7 to 8.
   text = ExpandStringWithChar(theEnv, '\b', text, &pos, &max, max + 80);
   EXPECT_STREQ(text, "xyabcab");
   text = AppendCharToString(theEnv, '\b', text, &pos, &max, max + 80);
   EXPECT_STREQ(text, "xyabcab\b");
   EXPECT_EQ(pos, 8u);
   // Memory is returned by size, so max has to have followed each reallocation.
   rm(theEnv, text, max);

   pos = 0;
   max = 0;
   // A backspace on an empty text must leave pos at 0; being unsigned, it would wrap to a huge
   // value if decremented.
   text = ExpandStringWithChar(theEnv, '\b', nullptr, &pos, &max, 80);
   EXPECT_STREQ(text, "");
   EXPECT_EQ(pos, 0u);
   rm(theEnv, text, max);

   /* A new size too small for the character still gives room for it. */
   pos = 0;
   max = 0;
   text = AppendCharToString(theEnv, 'q', nullptr, &pos, &max, 1);
   EXPECT_STREQ(text, "q");
   EXPECT_GE(max, 2u);
   rm(theEnv, text, max);
  }

TEST_F(UtilityTest, StringPrintFormKeepsEveryCharacter)
  {
   EXPECT_STREQ(StringPrintForm(theEnv, "plain"), "\"plain\"");
   EXPECT_STREQ(StringPrintForm(theEnv, ""), "\"\"");
   // The quote and the backslash each gain a backslash, so five characters become nine with the
   // enclosing quotes.
   EXPECT_STREQ(StringPrintForm(theEnv, "a\"b\\c"), "\"a\\\"b\\\\c\"");
   // A backspace inside the text is kept here and does not erase the b before it.
   EXPECT_STREQ(StringPrintForm(theEnv, "ab\bc"), "\"ab\bc\"");
   EXPECT_STREQ(AppendStrings(theEnv, "?", "x"), "?x");
   EXPECT_STREQ(AppendStrings(theEnv, "", ""), "");
  }

TEST_F(UtilityTest, ItemHashValue)
  {
   void *symbol = EnvAddSymbol(theEnv, "abc");
   // The literal pins the symbol hash itself. The comparisons below only tie each type to its own
   // hash function and would follow a change in it.
   EXPECT_EQ(ItemHashValue(theEnv, SYMBOL, symbol, 63559), 51642u);
   EXPECT_EQ(ItemHashValue(theEnv, STRING, symbol, 100), HashSymbol("abc", 100));
   EXPECT_EQ(ItemHashValue(theEnv, INTEGER, EnvAddLong(theEnv, -5), 8191), HashInteger(-5, 8191));
   EXPECT_EQ(ItemHashValue(theEnv, FLOAT, EnvAddDouble(theEnv, 1.5), 8191), HashFloat(1.5, 8191));

   void *segment = EnvCreateMultifield(theEnv, 1);
   SetMFType(segment, 1, SYMBOL);
   SetMFValue(segment, 1, symbol);
   EXPECT_EQ(ItemHashValue(theEnv, MULTIFIELD, segment, 7), HashMultifield((struct multifield *) segment, 7));

   int target;
   // The address can differ from run to run, so only the range can be checked.
   EXPECT_LT(ItemHashValue(theEnv, EXTERNAL_ADDRESS, &target, 13), 13u);
   EXPECT_EQ(capture->Take(), "");

   // A type that cannot be hashed gives 0 and an error report; the empty Take above shows that the
   // earlier types printed nothing.
   EXPECT_EQ(ItemHashValue(theEnv, RVOID, nullptr, 13), 0u);
   std::string report = capture->Take();
   EXPECT_NE(report.find("[PRNTUTIL3]"), std::string::npos);
   EXPECT_NE(report.find("ID = UTILITY1\n"), std::string::npos);
  }

namespace
  {
   unsigned long HashTestFact(void *, void *) { return 1000; }
  }

/* A fact hashes as the fact manager says, reduced to the range; before a
   fact manager registers, a fact address is an unexpected type. */
TEST_F(UtilityTest, ItemHashValueOfAFact)
  {
   int fact = 0;
   struct factServices saved = EvaluationData(theEnv)->FactServices;
   struct factServices facts = { nullptr, nullptr, nullptr };
   SetFactServices(theEnv, &facts);
   // The hash callback is null here, which stands for the time before a fact manager registers.
   EXPECT_EQ(ItemHashValue(theEnv, FACT_ADDRESS, &fact, 13), 0u);
   EXPECT_NE(capture->Take().find("ID = UTILITY1\n"), std::string::npos);

   facts.hashFact = HashTestFact;
   SetFactServices(theEnv, &facts);
   unsigned long reduced = ItemHashValue(theEnv, FACT_ADDRESS, &fact, 13);
   // A range of 0 asks for the unreduced value, as a modulo by zero is undefined. With 13 the
   // result is 1000 % 13 = 12.
   unsigned long whole = ItemHashValue(theEnv, FACT_ADDRESS, &fact, 0);
   // Put back before the checks, so that teardown works with the original services.
   SetFactServices(theEnv, &saved);
   EXPECT_EQ(reduced, 1000u % 13u);
   EXPECT_EQ(whole, 1000u);
   EXPECT_EQ(capture->Take(), "");
  }

TEST_F(UtilityTest, YieldAndSwitches)
  {
   // Static because a lambda without captures, the only kind that converts to a function pointer,
   // can still reach it. The reset below covers repeated runs.
   static int yields = 0;
   yields = 0;
   // No yield function is set yet, so this call adds nothing. Of the three calls only the second
   // counts, since the third runs with yielding switched off.
   YieldTime(theEnv);
   UtilityData(theEnv)->YieldTimeFunction = [] { yields++; };
   YieldTime(theEnv);
   EXPECT_EQ(EnableYieldFunction(theEnv, FALSE), TRUE);
   YieldTime(theEnv);
   EXPECT_EQ(EnableYieldFunction(theEnv, TRUE), FALSE);
   UtilityData(theEnv)->YieldTimeFunction = nullptr;
   EXPECT_EQ(yields, 1);
  }

namespace
  {
   struct testItem
     {
      // Has to be the first member, since the list handles items as userData pointers and the test
      // casts them back.
      struct userData head;
      int payload;
     };

   int deletions = 0;

   void *CreateTestItem(void *theEnv)
     {
      struct testItem *item = (struct testItem *) genalloc(theEnv, sizeof(struct testItem));
      // Only the payload is set here; the id and the link in head are left to FetchUserData.
      item->payload = 0;
      return item;
     }

   void DeleteTestItem(void *theEnv, void *item)
     {
      deletions++;
      // Must give the same size as the allocation in CreateTestItem.
      genfree(theEnv, item, sizeof(struct testItem));
     }
  }

TEST_F(UtilityTest, UserDataKindsShareOneList)
  {
   // Both kinds share their callbacks, so only the id assigned at installation tells them apart.
   static struct userDataRecord kindA = { 0, CreateTestItem, DeleteTestItem };
   static struct userDataRecord kindB = { 0, CreateTestItem, DeleteTestItem };
   struct userData *list = nullptr;
   deletions = 0;

   int idA = InstallUserDataRecord(theEnv, &kindA);
   int idB = InstallUserDataRecord(theEnv, &kindB);
   ASSERT_GE(idA, 0);
   EXPECT_EQ(idB, idA + 1);
   EXPECT_EQ(kindB.dataID, idB);

   // TestUserData only looks, whereas FetchUserData creates a missing item and puts it at the
   // front of the list.
   EXPECT_EQ(TestUserData((unsigned char) idA, list), nullptr);
   struct userData *itemA = FetchUserData(theEnv, (unsigned char) idA, &list);
   ((struct testItem *) itemA)->payload = 5;
   struct userData *itemB = FetchUserData(theEnv, (unsigned char) idB, &list);
   EXPECT_EQ(list, itemB);
   EXPECT_EQ(itemB->next, itemA);
   // A second fetch returns the existing item, so its payload of 5 is still there.
   EXPECT_EQ(FetchUserData(theEnv, (unsigned char) idA, &list), itemA);
   EXPECT_EQ(((struct testItem *) TestUserData((unsigned char) idA, list))->payload, 5);

   list = DeleteUserData(theEnv, (unsigned char) idA, list);
   EXPECT_EQ(deletions, 1);
   EXPECT_EQ(list, itemB);
   EXPECT_EQ(itemB->next, nullptr);
   // The id is no longer in the list, so no delete callback runs and the counter stays at 1.
   list = DeleteUserData(theEnv, (unsigned char) idA, list);
   EXPECT_EQ(deletions, 1);

   // Puts a new item of the first kind beside the remaining one, so clearing the list adds two
   // deletions: 1 + 2 = 3.
   FetchUserData(theEnv, (unsigned char) idA, &list);
   ClearUserDataList(theEnv, list);
   EXPECT_EQ(deletions, 3);

   /* Ids run out after the last kind the registry holds. */
   static struct userDataRecord spare = { 0, CreateTestItem, DeleteTestItem };
   // The same record is installed again and again, taking a fresh id each time, until the registry
   // is full and returns -1.
   int lastId = idB;
   while (lastId >= 0) lastId = InstallUserDataRecord(theEnv, &spare);
   EXPECT_EQ(UserDataRecordData(theEnv)->UserDataRecordCount, MAXIMUM_USER_DATA_RECORDS);
   EXPECT_EQ(InstallUserDataRecord(theEnv, &spare), -1);
  }
