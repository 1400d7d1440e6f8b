/*
 * Exercises evaluation of expression nodes and the handling of the values they yield, with small
 * native functions and type records whose outcomes are known beforehand. The fixture registers the
 * functions afresh for each test, and two of its helpers build a node, evaluate it, free it and
 * hand back the result by value. Tests then look at the result, the captured output and the error
 * and halt flags. What callbacks observe goes into variables at file scope, read after the call.
 * Type records are static because the environment keeps pointing at them until teardown.
 */
#include "fixture.h"
#include "seams.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace
  {
   // Only the address matters: it is registered as a function context and compared with
   // contextSeen.
   int contextMarker;
   void *contextSeen;
   // Raised and lowered by the two busy callbacks. The test that uses it expects absolute values,
   // so it must bring the count back to 0.
   int primitiveBusyCount;

   // Returns a true value other than 1, so a conversion that compared with 1 instead of testing
   // for non-zero would show up as FALSE.
   int BoolFive(void *) { return 5; }
   int BoolZero(void *) { return 0; }
   int CharX(void *) { return 'x'; }
   double DoubleHalf(void *) { return 2.5; }
   // A whole number, so printing has to add ".0" to keep it recognisable as a float.
   double DoubleTwo(void *) { return 2.0; }
   int IntFortyTwo(void *) { return 42; }
   int IntMinusSeven(void *) { return -7; }
   // Strings, symbols and instance names are all returned as symbol table entries; the return
   // letter alone decides whether the entry prints as "str", sym or [inst].
   void *StringValue(void *theEnv) { return EnvAddSymbol(theEnv, "str"); }
   void *SymbolValue(void *theEnv) { return EnvAddSymbol(theEnv, "sym"); }
   void *InstanceNameValue(void *theEnv) { return EnvAddSymbol(theEnv, "inst"); }
   void NoValue(void *) {}
   // Under the letter 'u' the function fills in type and value itself, so both must be set here
   // before it returns.
   void FillValue(void *theEnv, DATA_OBJECT_PTR_ARG result)
     {
      result->type = INTEGER;
      result->value = EnvAddLong(theEnv, 9);
     }
   // Takes no environment, which is why it is registered through PTIF and DefineFunction2 instead
   // of the Env variants.
   int PlainEleven(void) { return 11; }
   int ContextFunction(void *theEnv)
     {
      contextSeen = GetEnvironmentFunctionContext(theEnv);
      return 1;
     }
   int ArgCount(void *theEnv) { return EnvRtnArgCount(theEnv); }
   /* Evaluates its first argument, then counts its own arguments: the
      count is right only when the nested call restored the current call. */
   int CountAfterNested(void *theEnv)
     {
      DATA_OBJECT ignored;
      EnvRtnUnknown(theEnv, 1, &ignored);
      return EnvRtnArgCount(theEnv);
     }

   /* A primitive type with an evaluate operation that reports which node
      it was asked to evaluate. */
   struct expr *nodeSeen;
   // Hands the node's value straight back labelled INTEGER, so nodes of this type must carry an
   // entry made by EnvAddLong.
   intBool EvaluateTestPrimitive(void *theEnv, void *value, DATA_OBJECT *result)
     {
      // Has to be read during the call: once evaluation is over the current expression is put back
      // to what it was.
      nodeSeen = EvaluationData(theEnv)->EvaluatingExpression;
      result->type = INTEGER;
      result->value = value;
      return FALSE;
     }
   // Both arguments are ignored, so the test can install and deinstall a null value of this type.
   void CountBusyUp(void *, void *) { primitiveBusyCount++; }
   void CountBusyDown(void *, void *) { primitiveBusyCount--; }
   /* An entity whose depth is kept in an int, as facts and instances keep
      theirs. */
   void LowerTestDepth(void *theEnv, void *value)
     {
      int *depth = (int *) value;
      int current = EvaluationData(theEnv)->EvaluationDepth;
      // Depth may go down but not up: a stored 3 at current depth 1 becomes 1, while a stored 0
      // would stay 0.
      if (*depth > current) *depth = current;
     }
   void ShortPrintTest(void *theEnv, const char *logicalName, void *)
     { EnvPrintRouter(theEnv, logicalName, "<short>"); }

   struct entityRecord MakeRecord(const char *name, int type)
     {
      struct entityRecord record;
      // Clearing the record leaves its callbacks null and its flags off, so a test sets just the
      // one operation it is about.
      std::memset(&record, 0, sizeof(record));
      record.name = name;
      record.type = (unsigned) type;
      return record;
     }

   // Numbers for the primitive types installed by the tests. They must differ within one
   // environment, since installing a second record under a taken number is a system error.
   const int EVALUATING_TYPE = 140;
   const int COPYING_TYPE = 141;
   const int UNEVALUABLE_TYPE = 142;
   const int BUSY_TYPE = 143;
   const int BITMAP_TYPE = 144;
   const int SHORT_PRINT_TYPE = 145;
   const int DEPTH_TYPE = 146;
   // No test installs a record under this number, so it stands for a type the environment knows
   // nothing about.
   const int UNKNOWN_TYPE = 149;

   class EvaluatorTest : public EnvironmentTest
     {
      protected:
         void SetUp() override
           {
            EnvironmentTest::SetUp();
            // The letter tells the evaluator how to call the function and which type to give the
            // result. The last argument, null here, sets no restriction on arguments, which lets
            // t-count and t-nested take differing numbers of them.
            EnvDefineFunction2(theEnv, "t-b5", 'b', PTIEF BoolFive, "BoolFive", nullptr);
            EnvDefineFunction2(theEnv, "t-b0", 'b', PTIEF BoolZero, "BoolZero", nullptr);
            EnvDefineFunction2(theEnv, "t-c", 'c', PTIEF CharX, "CharX", nullptr);
            EnvDefineFunction2(theEnv, "t-d", 'd', PTIEF DoubleHalf, "DoubleHalf", nullptr);
            EnvDefineFunction2(theEnv, "t-f", 'f', PTIEF DoubleTwo, "DoubleTwo", nullptr);
            EnvDefineFunction2(theEnv, "t-i", 'i', PTIEF IntFortyTwo, "IntFortyTwo", nullptr);
            EnvDefineFunction2(theEnv, "t-l", 'l', PTIEF IntMinusSeven, "IntMinusSeven", nullptr);
            EnvDefineFunction2(theEnv, "t-s", 's', PTIEF StringValue, "StringValue", nullptr);
            EnvDefineFunction2(theEnv, "t-w", 'w', PTIEF SymbolValue, "SymbolValue", nullptr);
            EnvDefineFunction2(theEnv, "t-o", 'o', PTIEF InstanceNameValue, "InstanceNameValue",
                               nullptr);
            EnvDefineFunction2(theEnv, "t-v", 'v', PTIEF NoValue, "NoValue", nullptr);
            EnvDefineFunction2(theEnv, "t-u", 'u', PTIEF FillValue, "FillValue", nullptr);
            EnvDefineFunction2(theEnv, "t-count", 'i', PTIEF ArgCount, "ArgCount", nullptr);
            EnvDefineFunction2(theEnv, "t-nested", 'i', PTIEF CountAfterNested,
                               "CountAfterNested", nullptr);
           }

         void TearDown() override
           {
            // A test may leave the depth raised by hand; it goes back to 0 before the base class
            // takes the environment down.
            EvaluationData(theEnv)->EvaluationDepth = 0;
            EnvironmentTest::TearDown();
           }

         /* Evaluates a call of a function without arguments. */
         DATA_OBJECT Call(const char *name)
           {
            DATA_OBJECT result;
            struct expr *call = FunctionReferenceExpression(theEnv, name);
            // ASSERT_NE needs a function returning void, so this check can't stop the helper. With
            // an unknown name the null node is still evaluated and yields the symbol FALSE.
            EXPECT_NE(call, nullptr);
            EvaluateExpression(theEnv, call, &result);
            // The result holds table entries or segments and not a pointer to the node, so the
            // node can be freed first.
            ReturnExpression(theEnv, call);
            return result;
           }

         DATA_OBJECT EvaluateNode(unsigned short type, void *value)
           {
            DATA_OBJECT result;
            // The type is not checked, which lets tests build nodes of types that can't be
            // evaluated. A value passed by address must live until this helper returns.
            struct expr *node = GenConstant(theEnv, type, value);
            EvaluateExpression(theEnv, node, &result);
            ReturnExpression(theEnv, node);
            return result;
           }

         struct multifield *MakeMultifield(std::vector<const char *> symbols)
           {
            // The environment keeps the new segment in its own list of multifields, so callers
            // don't free it.
            struct multifield *segment = (struct multifield *)
              EnvCreateMultifield(theEnv, (long) symbols.size());
            for (size_t i = 0; i < symbols.size(); i++)
              {
               // Fields of a segment count from 1 and the vector from 0, so symbols[0] goes into
               // field 1.
               SetMFType(segment, i + 1, SYMBOL);
               SetMFValue(segment, i + 1, EnvAddSymbol(theEnv, symbols[i]));
              }
            return segment;
           }

         DATA_OBJECT Range(struct multifield *segment, long begin, long end)
           {
            DATA_OBJECT value;
            // Zeroing clears next and supplementalInfo too. Bounds count from 0 and include both
            // ends: 1 to 2 of (a b c) is (b c), and 0 to -1 is empty. Tests also start from an
            // empty range to build atoms, overwriting type and value.
            std::memset(&value, 0, sizeof(value));
            value.type = MULTIFIELD;
            value.value = segment;
            value.begin = begin;
            value.end = end;
            return value;
           }
     };
  }

TEST_F(EvaluatorTest, NoNodeYieldsFalseAndLeavesTheErrorFlag)
  {
   DATA_OBJECT result;
   EXPECT_FALSE(EvaluateExpression(theEnv, nullptr, &result));
   EXPECT_EQ(result.type, SYMBOL);
   EXPECT_EQ(result.value, EnvFalseSymbol(theEnv));

   // With no node to evaluate, the return value is just the current error flag. The flag is
   // neither cleared nor allowed to raise the halt flag.
   EvaluationData(theEnv)->EvaluationError = TRUE;
   EXPECT_TRUE(EvaluateExpression(theEnv, nullptr, &result));
   EXPECT_TRUE(GetEvaluationError(theEnv));
   EXPECT_FALSE(GetHaltExecution(theEnv));
  }

TEST_F(EvaluatorTest, ResultsFollowTheReturnLetter)
  {
   // These go through the command text and so cover printing as well as conversion. A void
   // function prints nothing, not even the newline that follows other results.
   struct { const char *command; const char *printed; } cases[] =
     {
      { "(t-b5)", "TRUE\n" },
      { "(t-b0)", "FALSE\n" },
      { "(t-c)", "x\n" },
      { "(t-d)", "2.5\n" },
      { "(t-f)", "2.0\n" },
      { "(t-i)", "42\n" },
      { "(t-l)", "-7\n" },
      { "(t-s)", "\"str\"\n" },
      { "(t-w)", "sym\n" },
      { "(t-o)", "[inst]\n" },
      { "(t-u)", "9\n" },
      { "(t-v)", "" },
     };
   for (const auto &c : cases) EXPECT_EQ(Run(c.command), c.printed) << c.command;
  }

TEST_F(EvaluatorTest, VoidFunctionYieldsRvoidHoldingFalse)
  {
   DATA_OBJECT result = Call("t-v");
   // The type marks the result as void, yet value still points at a real symbol, so reading it
   // finds FALSE and not garbage.
   EXPECT_EQ(result.type, RVOID);
   EXPECT_EQ(result.value, EnvFalseSymbol(theEnv));
  }

TEST_F(EvaluatorTest, FunctionsWithoutEnvironmentAreCalledWithout)
  {
   // DefineFunction2 takes no environment and works on the current one. Were that a different one,
   // Run would not find t-plain.
   ASSERT_EQ(GetCurrentEnvironment(), theEnv);
   DefineFunction2("t-plain", 'i', PTIF PlainEleven, "PlainEleven", nullptr);
   EXPECT_EQ(Run("(t-plain)"), "11\n");
  }

TEST_F(EvaluatorTest, FunctionContextIsSetForTheCallOnly)
  {
   // The context is bound to the function at registration, not passed with the call.
   EnvDefineFunction2WithContext(theEnv, "t-context", 'i', PTIEF ContextFunction,
                                 "ContextFunction", nullptr, &contextMarker);
   contextSeen = nullptr;
   Call("t-context");
   EXPECT_EQ(contextSeen, &contextMarker);
   // Outside a call there is no context; a leftover pointer would be visible to the next function
   // that asks for one.
   EXPECT_EQ(GetEnvironmentFunctionContext(theEnv), nullptr);
  }

TEST_F(EvaluatorTest, NestedCallsRestoreTheCurrentCall)
  {
   // The outer call has two arguments, the inner call and 5. If the inner call stayed current
   // after it ended, the answer would be 3.
   EXPECT_EQ(Run("(t-nested (t-nested 1 2 3) 5)"), "2\n");
   // Same idea with a different function inside: the outer call has one argument, while the call
   // nested in it has three.
   EXPECT_EQ(Run("(t-nested (t-count 1 2 3))"), "1\n");
   EXPECT_EQ(EvaluationData(theEnv)->EvaluatingExpression, nullptr);
  }

TEST_F(EvaluatorTest, UnboundVariable)
  {
   // No construct surrounds the node, so nothing can bind x. The result becomes FALSE, and both
   // the error and halt flags are raised.
   DATA_OBJECT result = EvaluateNode(SINGLE_VARIABLE, EnvAddSymbol(theEnv, "x"));
   EXPECT_EQ(capture->Take(), "[EVALUATN1] Variable x is unbound\n");
   EXPECT_EQ(result.type, SYMBOL);
   EXPECT_EQ(result.value, EnvFalseSymbol(theEnv));
   EXPECT_TRUE(GetEvaluationError(theEnv));
   EXPECT_TRUE(GetHaltExecution(theEnv));
  }

TEST_F(EvaluatorTest, ConstantsAndMultifieldNodes)
  {
   void *symbol = EnvAddSymbol(theEnv, "abc");
   DATA_OBJECT result = EvaluateNode(INSTANCE_NAME, symbol);
   EXPECT_EQ(result.type, INSTANCE_NAME);
   EXPECT_EQ(result.value, symbol);

   struct multifield *segment = MakeMultifield({ "a", "b", "c" });
   DATA_OBJECT range = Range(segment, 1, 2);
   // A MULTIFIELD node points at a whole DATA_OBJECT, not at a segment. Evaluation takes over its
   // segment and bounds without copying fields, so 1 to 2 comes back unchanged; range must stay
   // alive meanwhile.
   result = EvaluateNode(MULTIFIELD, &range);
   EXPECT_EQ(result.type, MULTIFIELD);
   EXPECT_EQ(result.value, segment);
   EXPECT_EQ(result.begin, 1);
   EXPECT_EQ(result.end, 2);
  }

TEST_F(EvaluatorTest, PrimitiveTypesEvaluateThroughTheirRecord)
  {
   // Static, because the installed record is used through its address and the environment outlives
   // this function body.
   static struct entityRecord evaluating = MakeRecord("T_EVALUATING", EVALUATING_TYPE);
   evaluating.evaluateFunction = EvaluateTestPrimitive;
   static struct entityRecord copying = MakeRecord("T_COPYING", COPYING_TYPE);
   // This record has no evaluate function; the flag alone makes evaluation copy the node's type
   // and value into the result.
   copying.copyToEvaluate = 1;
   InstallPrimitive(theEnv, &evaluating, EVALUATING_TYPE);
   InstallPrimitive(theEnv, &copying, COPYING_TYPE);

   void *three = EnvAddLong(theEnv, 3);
   // Built by hand and not through EvaluateNode, since the node's address is needed afterwards to
   // compare with nodeSeen.
   struct expr *node = GenConstant(theEnv, EVALUATING_TYPE, three);
   DATA_OBJECT result;
   EvaluateExpression(theEnv, node, &result);
   EXPECT_EQ(nodeSeen, node);
   EXPECT_EQ(result.type, INTEGER);
   EXPECT_EQ(result.value, three);
   // The node was current during the callback, and the earlier state, no expression at all, is
   // back after it.
   EXPECT_EQ(EvaluationData(theEnv)->EvaluatingExpression, nullptr);
   ReturnExpression(theEnv, node);

   result = EvaluateNode(COPYING_TYPE, three);
   EXPECT_EQ(result.type, COPYING_TYPE);
   EXPECT_EQ(result.value, three);
  }

TEST_F(EvaluatorTest, MalformedTypesAreSystemErrors)
  {
   // A system error ends in an exit request; recording its code lets the test carry on and look at
   // the result.
   ExitRecorder exits;
   static struct entityRecord unevaluable = MakeRecord("T_UNEVALUABLE", UNEVALUABLE_TYPE);
   // The record exists but offers neither an evaluate function nor the copy flag, which is a
   // different error from having no record.
   InstallPrimitive(theEnv, &unevaluable, UNEVALUABLE_TYPE);

   struct { int type; const char *id; } cases[] =
     {
      { UNKNOWN_TYPE, "EVALUATN3" },
      { UNEVALUABLE_TYPE, "EVALUATN4" },
     };
   for (const auto &c : cases)
     {
      // Emptied for each case, so that a vector holding a single 1 proves exactly one exit
      // request.
      ExitRecorder::Codes().clear();
      DATA_OBJECT result = EvaluateNode((unsigned short) c.type, nullptr);
      EXPECT_EQ(capture->Take(), SystemErrorBanner(c.id));
      EXPECT_EQ(ExitRecorder::Codes(), std::vector<int>{ 1 });
      // Even after a system error the result is filled in, since evaluation goes on when the exit
      // is merely recorded.
      EXPECT_EQ(result.value, EnvFalseSymbol(theEnv));
     }

   ExitRecorder::Codes().clear();
   // The number was taken by the first install above, so repeating it is an error even with the
   // same record.
   InstallPrimitive(theEnv, &unevaluable, UNEVALUABLE_TYPE);
   EXPECT_EQ(capture->Take(), SystemErrorBanner("EVALUATN5"));
   EXPECT_EQ(ExitRecorder::Codes(), std::vector<int>{ 1 });
  }

TEST_F(EvaluatorTest, UnknownReturnLetterIsASystemError)
  {
   ExitRecorder exits;
   // Changed on the definition already registered, so the bad letter is met during evaluation and
   // not at registration.
   FindFunction(theEnv, "t-i")->returnValueType = 'e';
   DATA_OBJECT result = Call("t-i");
   EXPECT_EQ(capture->Take(), SystemErrorBanner("EVALUATN2"));
   EXPECT_EQ(ExitRecorder::Codes(), std::vector<int>{ 1 });
   EXPECT_EQ(result.type, SYMBOL);
  }

TEST_F(EvaluatorTest, InstallingAtomsCountsThem)
  {
   static struct entityRecord busy = MakeRecord("T_BUSY", BUSY_TYPE);
   busy.incrementBusyCount = CountBusyUp;
   busy.decrementBusyCount = CountBusyDown;
   static struct entityRecord bitmaps = MakeRecord("T_BITMAP", BITMAP_TYPE);
   // Marks values of this type as bitmap entries, whose own count is then used; this record has no
   // busy callbacks.
   bitmaps.bitMap = 1;
   InstallPrimitive(theEnv, &busy, BUSY_TYPE);
   InstallPrimitive(theEnv, &bitmaps, BITMAP_TYPE);

   struct symbolHashNode *symbol = (struct symbolHashNode *) EnvAddSymbol(theEnv, "counted");
   struct floatHashNode *number = (struct floatHashNode *) EnvAddDouble(theEnv, 7.5);
   char bits[2] = { 1, 2 };
   struct bitMapHashNode *bitMap = (struct bitMapHashNode *) AddBitMap(theEnv, bits, 2);

   // All four types keep their value in the symbol table, so one entry is counted four times.
   for (int type : { SYMBOL, STRING, INSTANCE_NAME, GBL_VARIABLE }) AtomInstall(theEnv, type, symbol);
   AtomInstall(theEnv, FLOAT, number);
   AtomInstall(theEnv, BITMAP_TYPE, bitMap);
   AtomInstall(theEnv, BUSY_TYPE, nullptr);
   // Void and unknown types have nothing to count, so these two calls have no effect and need no
   // matching AtomDeinstall below.
   AtomInstall(theEnv, RVOID, nullptr);
   AtomInstall(theEnv, UNKNOWN_TYPE, nullptr);
   EXPECT_EQ(symbol->count, 4);
   EXPECT_EQ(number->count, 1);
   EXPECT_EQ(bitMap->count, 1);
   EXPECT_EQ(primitiveBusyCount, 1);

   for (int type : { SYMBOL, STRING, INSTANCE_NAME, GBL_VARIABLE }) AtomDeinstall(theEnv, type, symbol);
   AtomDeinstall(theEnv, FLOAT, number);
   AtomDeinstall(theEnv, BITMAP_TYPE, bitMap);
   AtomDeinstall(theEnv, BUSY_TYPE, nullptr);
   // An entry whose count drops to 0 is not freed at once, which is why it can still be read here.
   EXPECT_EQ(symbol->count, 0);
   EXPECT_EQ(number->count, 0);
   EXPECT_EQ(bitMap->count, 0);
   EXPECT_EQ(primitiveBusyCount, 0);
  }

TEST_F(EvaluatorTest, ValuesAndChainsOfValues)
  {
   struct multifield *segment = MakeMultifield({ "a" });
   DATA_OBJECT range = Range(segment, 0, 0);
   // Installing a multifield raises the busy count of the segment and also the count of the atoms
   // in its fields.
   ValueInstall(theEnv, &range);
   EXPECT_EQ(segment->busyCount, 1);
   EXPECT_EQ(ValueToSymbol(GetMFValue(segment, 1))->count, 1);
   ValueDeinstall(theEnv, &range);
   EXPECT_EQ(segment->busyCount, 0);

   // Allocated with get_struct because ReturnValues gives the structures back to the environment;
   // objects on the stack would not do.
   DATA_OBJECT_PTR first = get_struct(theEnv, dataObject);
   DATA_OBJECT_PTR second = get_struct(theEnv, dataObject);
   struct symbolHashNode *symbol = (struct symbolHashNode *) EnvAddSymbol(theEnv, "held");
   for (DATA_OBJECT_PTR value : { first, second })
     {
      value->type = SYMBOL;
      value->value = symbol;
      ValueInstall(theEnv, value);
     }
   // Linked after installing: ValueInstall was called for each value by itself, while ReturnValues
   // walks the chain, deinstalling and freeing both.
   first->next = second;
   second->next = nullptr;
   EXPECT_EQ(symbol->count, 2);
   ReturnValues(theEnv, first);
   EXPECT_EQ(symbol->count, 0);
  }

TEST_F(EvaluatorTest, HandedBackValuesOutliveTheirDepth)
  {
   // Set by hand to act as if three calls deep. New segments and symbols take on the depth at
   // which they are made.
   EvaluationData(theEnv)->EvaluationDepth = 3;
   struct multifield *segment = MakeMultifield({ "deep-one", "deep-two" });
   struct symbolHashNode *loose = (struct symbolHashNode *) EnvAddSymbol(theEnv, "deep-three");
   // FALSE existed before the depth was raised, so it serves as an entry that is shallow already.
   struct symbolHashNode *shallow = (struct symbolHashNode *) EnvFalseSymbol(theEnv);
   int shallowDepth = shallow->depth;

   EvaluationData(theEnv)->EvaluationDepth = 1;
   // The range covers the first field alone, yet the symbols of both fields are lowered: the
   // operation works on the whole segment.
   DATA_OBJECT range = Range(segment, 0, 0);
   PropagateReturnValue(theEnv, &range);
   EXPECT_EQ(segment->depth, 1);
   EXPECT_EQ(ValueToSymbol(GetMFValue(segment, 1))->depth, 1);
   EXPECT_EQ(ValueToSymbol(GetMFValue(segment, 2))->depth, 1);

   PropagateReturnAtom(theEnv, SYMBOL, loose);
   PropagateReturnAtom(theEnv, SYMBOL, shallow);
   EXPECT_EQ(loose->depth, 1);
   // Lowering has no effect on an entry that is not deeper than the current depth.
   EXPECT_EQ(shallow->depth, shallowDepth);

   struct instance *theInstance = &InstanceData(theEnv)->DummyInstance;
   theInstance->depth = 3;
   PropagateReturnAtom(theEnv, INSTANCE_ADDRESS, theInstance);
   EXPECT_EQ(theInstance->depth, 1);
   // The dummy instance belongs to the environment, so the depth given to it for this check is
   // taken back.
   theInstance->depth = 0;

   /* Any other type goes to the depth operation of its descriptor; a type
      without one keeps its value as it is. */
   static struct entityRecord depthRecord = MakeRecord("T_DEPTH", DEPTH_TYPE);
   depthRecord.propagateDepth = LowerTestDepth;
   InstallPrimitive(theEnv, &depthRecord, DEPTH_TYPE);
   int entityDepth = 3;
   PropagateReturnAtom(theEnv, DEPTH_TYPE, &entityDepth);
   EXPECT_EQ(entityDepth, 1);
   int otherDepth = 3;
   // No record is installed for BUSY_TYPE in this test, so there is no depth operation to call.
   PropagateReturnAtom(theEnv, BUSY_TYPE, &otherDepth);
   EXPECT_EQ(otherDepth, 3);

   /* Kept to the caller's depth, the values survive a collection there. */
   PeriodicCleanup(theEnv, FALSE, FALSE);
   // Neither value was installed, so depth alone protects them. Left at 3, above the current depth
   // of 1, they could have been collected.
   EXPECT_EQ(FindSymbolHN(theEnv, "deep-three"), loose);
   EXPECT_EQ(MultifieldData(theEnv)->ListOfMultifields, segment);
  }

TEST_F(EvaluatorTest, PrintingValues)
  {
   static struct entityRecord shortOnly = MakeRecord("T_SHORT", SHORT_PRINT_TYPE);
   // PrintDataObject uses the short print function here, as the record has no other.
   shortOnly.shortPrintFunction = ShortPrintTest;
   InstallPrimitive(theEnv, &shortOnly, SHORT_PRINT_TYPE);

   DATA_OBJECT range = Range(MakeMultifield({ "a", "b", "c" }), 1, 2);
   PrintDataObject(theEnv, STDOUT, &range);
   EXPECT_EQ(capture->Take(), "(b c)");

   // The null value is harmless because ShortPrintTest does not look at it.
   DATA_OBJECT value = Range(nullptr, 0, -1);
   value.type = SHORT_PRINT_TYPE;
   PrintDataObject(theEnv, STDOUT, &value);
   EXPECT_EQ(capture->Take(), "<short>");
   EXPECT_FALSE(GetHaltExecution(theEnv));

   // A type without a record prints its number in a placeholder and raises both flags. It comes
   // last, since the flags would spoil the halt check above.
   value.type = UNKNOWN_TYPE;
   PrintDataObject(theEnv, STDOUT, &value);
   EXPECT_EQ(capture->Take(), "<UnknownPrintType149>");
   EXPECT_TRUE(GetEvaluationError(theEnv));
   EXPECT_TRUE(GetHaltExecution(theEnv));
  }

TEST_F(EvaluatorTest, MultifieldErrorValueIsEmpty)
  {
   DATA_OBJECT result;
   EnvSetMultifieldErrorValue(theEnv, &result);
   EXPECT_EQ(result.type, MULTIFIELD);
   // Length is end - begin + 1, so 1 and 0 give 0. The value is still a real segment, one without
   // fields, and can be passed to GetMFLength.
   EXPECT_EQ(result.begin, 1);
   EXPECT_EQ(result.end, 0);
   EXPECT_EQ(GetDOLength(result), 0);
   EXPECT_EQ(GetMFLength(result.value), 0);
  }

TEST_F(EvaluatorTest, CopyingValues)
  {
   DATA_OBJECT source = Range(MakeMultifield({ "a", "b", "c" }), 1, 2);
   DATA_OBJECT copy;
   // Just the covered fields are copied: 1 to 2 of the source becomes 0 to 1 of a new segment.
   // Passing TRUE puts that segment in the environment's list, where the newest leads.
   CopyDataObject(theEnv, &copy, &source, TRUE);
   EXPECT_EQ(copy.type, MULTIFIELD);
   EXPECT_NE(copy.value, source.value);
   EXPECT_EQ(copy.begin, 0);
   EXPECT_EQ(copy.end, 1);
   EXPECT_TRUE(DOsEqual(&copy, &source));
   EXPECT_EQ(MultifieldData(theEnv)->ListOfMultifields, copy.value);

   DATA_OBJECT symbol = Range(nullptr, 0, -1);
   symbol.type = SYMBOL;
   symbol.value = EnvAddSymbol(theEnv, "s");
   // An atom is shared and not duplicated, so there is no segment to track here.
   CopyDataObject(theEnv, &copy, &symbol, FALSE);
   EXPECT_TRUE(DOsEqual(&copy, &symbol));

   DATA_OBJECT transferred;
   // Any two distinct addresses would do; they show that the links are carried over along with
   // type, value and bounds.
   symbol.next = &source;
   symbol.supplementalInfo = &copy;
   TransferDataObjectValues(&transferred, &symbol);
   EXPECT_EQ(transferred.type, symbol.type);
   EXPECT_EQ(transferred.value, symbol.value);
   EXPECT_EQ(transferred.begin, symbol.begin);
   EXPECT_EQ(transferred.end, symbol.end);
   EXPECT_EQ(transferred.next, symbol.next);
   EXPECT_EQ(transferred.supplementalInfo, symbol.supplementalInfo);
  }

TEST_F(EvaluatorTest, ComparingValues)
  {
   DATA_OBJECT symbolA = Range(nullptr, 0, -1);
   symbolA.type = SYMBOL;
   symbolA.value = EnvAddSymbol(theEnv, "a");
   DATA_OBJECT stringA = symbolA;
   // Same table entry as symbolA under another type, so comparing value pointers alone would
   // wrongly call them equal.
   stringA.type = STRING;
   DATA_OBJECT symbolB = symbolA;
   symbolB.value = EnvAddSymbol(theEnv, "b");
   DATA_OBJECT abc = Range(MakeMultifield({ "a", "b", "c" }), 0, 1);
   DATA_OBJECT ab = Range(MakeMultifield({ "a", "b" }), 0, 1);
   DATA_OBJECT bc = Range(MakeMultifield({ "b", "c" }), 0, 1);

   EXPECT_TRUE(DOsEqual(&symbolA, &symbolA));
   EXPECT_FALSE(DOsEqual(&symbolA, &stringA));
   EXPECT_FALSE(DOsEqual(&symbolA, &symbolB));
   // Compared by covered fields and not by segment: the first two of three fields equal a segment
   // holding just those two.
   EXPECT_TRUE(DOsEqual(&abc, &ab));
   EXPECT_FALSE(DOsEqual(&ab, &bc));
  }

TEST_F(EvaluatorTest, AtomicHashValues)
  {
   void *five = EnvAddLong(theEnv, 5);
   // A position of -1 leaves the value as it is; from 0 on it is multiplied by the position plus
   // 29, so position 2 gives 5 * 31 = 155.
   EXPECT_EQ(GetAtomicHashValue(INTEGER, five, -1), 5UL);
   EXPECT_EQ(GetAtomicHashValue(INTEGER, five, 0), 5UL * 29);
   EXPECT_EQ(GetAtomicHashValue(INTEGER, five, 2), 5UL * 31);
   /* 0.1 is 0x3FB999999999999A. */
   EXPECT_EQ(GetAtomicHashValue(FLOAT, EnvAddDouble(theEnv, 0.1), -1), 0x9999999AUL);
   struct symbolHashNode *symbol = (struct symbolHashNode *) EnvAddSymbol(theEnv, "abc");
   // Symbol table entries reuse the bucket worked out when they were added, while an external
   // address hashes to the pointer itself.
   EXPECT_EQ(GetAtomicHashValue(STRING, symbol, -1), (unsigned long) symbol->bucket);
   EXPECT_EQ(GetAtomicHashValue(EXTERNAL_ADDRESS, symbol, -1), (unsigned long) (uintptr_t) symbol);
   // Void has no value to hash, so its type number is used: with position 1 the factor is 1 + 29 =
   // 30.
   EXPECT_EQ(GetAtomicHashValue(RVOID, nullptr, 1), (unsigned long) RVOID * 30);
  }

TEST_F(EvaluatorTest, EvaluatingIntoOneValue)
  {
   DATA_OBJECT result;
   // No expression at all counts as success and gives an empty multifield. The final TRUE puts the
   // segment in the environment's list.
   EXPECT_TRUE(EvaluateAndStoreInDataObject(theEnv, FALSE, nullptr, &result, TRUE));
   EXPECT_EQ(result.type, MULTIFIELD);
   EXPECT_EQ(GetDOLength(result), 0);
   EXPECT_EQ(MultifieldData(theEnv)->ListOfMultifields, result.value);

   struct expr *one = GenConstant(theEnv, INTEGER, EnvAddLong(theEnv, 1));
   EXPECT_TRUE(EvaluateAndStoreInDataObject(theEnv, FALSE, one, &result, TRUE));
   EXPECT_EQ(result.type, INTEGER);
   // The second argument forces a multifield even for one plain value; with FALSE the same node
   // gave an INTEGER.
   EXPECT_TRUE(EvaluateAndStoreInDataObject(theEnv, TRUE, one, &result, TRUE));
   EXPECT_EQ(result.type, MULTIFIELD);
   EXPECT_EQ(GetDOLength(result), 1);

   // Chained to the first node, so the failure comes from the second value, after the first was
   // evaluated. ReturnExpression below frees both nodes.
   one->nextArg = GenConstant(theEnv, SINGLE_VARIABLE, EnvAddSymbol(theEnv, "unbound"));
   EXPECT_FALSE(EvaluateAndStoreInDataObject(theEnv, FALSE, one, &result, TRUE));
   capture->Take();
   ReturnExpression(theEnv, one);
  }

TEST_F(EvaluatorTest, ValuesBecomeExpressions)
  {
   DATA_OBJECT range = Range(MakeMultifield({ "a", "b", "c" }), 1, 2);
   // Becomes a chain with one constant per covered field, b and c, leaving out the a that lies
   // outside the range.
   struct expr *chain = ConvertValueToExpression(theEnv, &range);
   ASSERT_NE(chain, nullptr);
   EXPECT_EQ(CountArguments(chain), 2);
   EXPECT_EQ(chain->type, SYMBOL);
   EXPECT_STREQ(ValueToString(chain->value), "b");
   EXPECT_STREQ(ValueToString(chain->nextArg->value), "c");
   ReturnExpression(theEnv, chain);

   DATA_OBJECT number = Range(nullptr, 0, -1);
   number.type = INTEGER;
   number.value = EnvAddLong(theEnv, 4);
   struct expr *constant = ConvertValueToExpression(theEnv, &number);
   EXPECT_EQ(constant->type, INTEGER);
   EXPECT_EQ(constant->value, number.value);
   EXPECT_EQ(constant->nextArg, nullptr);
   ReturnExpression(theEnv, constant);
  }

TEST_F(EvaluatorTest, FunctionReferences)
  {
   struct expr reference;
   // The structure is not initialised, so its type must be written even when the name is unknown;
   // RVOID then marks it as unusable.
   EXPECT_FALSE(GetFunctionReference(theEnv, "no-such-function", &reference));
   EXPECT_EQ(reference.type, RVOID);
   EXPECT_EQ(FunctionReferenceExpression(theEnv, "no-such-function"), nullptr);

   EXPECT_TRUE(GetFunctionReference(theEnv, "t-i", &reference));
   EXPECT_EQ(reference.type, FUNCTION_CALL);
   EXPECT_EQ(reference.value, FindFunction(theEnv, "t-i"));
   // Must be cleared by the lookup: the structure is on the stack, and a stale pointer would be
   // taken for arguments.
   EXPECT_EQ(reference.argList, nullptr);
  }

TEST_F(EvaluatorTest, HostCallsByName)
  {
   DATA_OBJECT result;
   result.type = INTEGER;
   // TRUE means failure here. An unknown name leaves the result's type and the error flag as they
   // were, so the return value is what a host has to check.
   EXPECT_TRUE(EnvFunctionCall(theEnv, "no-such-function", nullptr, &result));
   EXPECT_EQ(capture->Take(), "[EVALUATN2] No function, generic function or deffunction of name "
                              "no-such-function exists for external call.\n");
   EXPECT_EQ(result.type, INTEGER);
   EXPECT_FALSE(GetEvaluationError(theEnv));

   // A halt left over from earlier work must not stop a host's call; the flag is cleared by it.
   SetHaltExecution(theEnv, TRUE);
   // The argument text is parsed into three constants, a number, a symbol and a string, which
   // t-count then counts.
   EXPECT_FALSE(EnvFunctionCall(theEnv, "t-count", "1 abc \"s\"", &result));
   EXPECT_EQ(result.type, INTEGER);
   EXPECT_EQ(ValueToLong(result.value), 3);
   EXPECT_FALSE(GetHaltExecution(theEnv));
   /* The arguments were held for the call only. */
   EXPECT_EQ(FindSymbolHN(theEnv, "abc")->count, 0);

   // An opening parenthesis must be followed by a function name, so the text fails to parse and
   // the call reports failure.
   EXPECT_TRUE(EnvFunctionCall(theEnv, "t-count", "(1)", &result));
   EXPECT_NE(capture->Take().find("[EXPRNPSR7]"), std::string::npos);

   struct expr reference;
   GetFunctionReference(theEnv, "t-i", &reference);
   // The caller keeps ownership of the reference, which here lives on the stack and carries no
   // arguments of its own.
   EXPECT_FALSE(FunctionCall2(theEnv, &reference, nullptr, &result));
   EXPECT_EQ(ValueToLong(result.value), 42);
  }

namespace
  {
   // Time as the profiler sees it. It moves only inside TimedFunction, which makes the measured
   // totals exact and not dependent on the machine.
   double profileClock = 0.0;
   double ProfileClock() { return profileClock; }
   /* Lets the clock run on by two seconds inside the call. */
   int TimedFunction(void *) { profileClock += 2.0; return 1; }
  }

TEST_F(EvaluatorTest, FunctionCallsAndPrimitivesAreTimedWhileProfiling)
  {
   static struct entityRecord evaluating = MakeRecord("T_TIMED", EVALUATING_TYPE);
   evaluating.evaluateFunction = EvaluateTestPrimitive;
   InstallPrimitive(theEnv, &evaluating, EVALUATING_TYPE);
   EnvDefineFunction2(theEnv, "t-timed", 'i', PTIEF TimedFunction, "TimedFunction", nullptr);
   struct FunctionDefinition *timed = FindFunction(theEnv, "t-timed");
   // Profile results hang on a function or type record as user data, looked up under this id.
   unsigned char id = ProfileData(theEnv)->ProfileDataID;
   ClockFunction previousClock = SetClockFunction(ProfileClock);

   /* Without the profiling flag nothing is recorded. */
   Call("t-timed");
   EvaluateNode(EVALUATING_TYPE, EnvAddLong(theEnv, 1));
   EXPECT_EQ(TestUserData(id, timed->usrData), nullptr);
   EXPECT_EQ(TestUserData(id, evaluating.usrData), nullptr);

   // The flag goes on after the unprofiled calls, so those leave no trace in the totals checked
   // below.
   ProfileData(theEnv)->ProfilingFunctions = TRUE;
   Call("t-timed");
   Call("t-timed");
   EvaluateNode(EVALUATING_TYPE, EnvAddLong(theEnv, 1));
   ProfileData(theEnv)->ProfilingFunctions = FALSE;
   // The replacement clock must not stay in place for whatever runs after this test.
   SetClockFunction(previousClock);

   struct constructProfileInfo *info =
     (struct constructProfileInfo *) TestUserData(id, timed->usrData);
   ASSERT_NE(info, nullptr);
   EXPECT_EQ(info->numberOfEntries, 2);
   // Two profiled calls of two seconds each make 4.0. Nothing timed is nested inside them, so own
   // time and time with children agree.
   EXPECT_DOUBLE_EQ(info->totalSelfTime, 4.0);
   EXPECT_DOUBLE_EQ(info->totalWithChildrenTime, 4.0);
   struct constructProfileInfo *primitiveInfo =
     (struct constructProfileInfo *) TestUserData(id, evaluating.usrData);
   ASSERT_NE(primitiveInfo, nullptr);
   EXPECT_EQ(primitiveInfo->numberOfEntries, 1);
   // Each timed call must unlink its frame when it ends; a frame left here would point to a call
   // that is over.
   EXPECT_EQ(ProfileData(theEnv)->ActiveProfileFrame, nullptr);
   // The record is static and outlives the environment, so data allocated from that environment is
   // detached and freed while it still exists.
   evaluating.usrData = DeleteUserData(theEnv, id, evaluating.usrData);
  }
