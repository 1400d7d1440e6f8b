#include "fixture.h"

#include <string>

namespace
  {
   // Logical name shared by the string sources here. An open must be paired with a close before
   // the name can be opened again.
   const char *const source = "t-parse";

   /* Evaluates every argument and answers how many there were. */
   int CountArgs(void *theEnv)
     {
      // Each argument overwrites the previous value, since evaluating is what counts: an argument
      // that raises an error does so here, and the count is still returned.
      DATA_OBJECT value;
      int count = EnvRtnArgCount(theEnv);
      for (int i = 1; i <= count; i++) EnvRtnUnknown(theEnv, i, &value);
      return count;
     }

   /* The multifield (a b c). */
   void ThreeFields(void *theEnv, DATA_OBJECT_PTR returnValue)
     {
      void *mf = EnvCreateMultifield(theEnv, 3);
      const char *names[] = { "a", "b", "c" };
      // Fields count from 1 but the array from 0, so field 3 gets names[2], "c".
      for (int i = 1; i <= 3; i++)
        {
         SetMFType(mf, i, SYMBOL);
         SetMFValue(mf, i, EnvAddSymbol(theEnv, names[i - 1]));
        }
      SetpType(returnValue, MULTIFIELD);
      SetpValue(returnValue, mf);
      // Begin and end are inclusive positions counted from 1, so 1 to 3 covers the whole
      // multifield.
      SetpDOBegin(returnValue, 1);
      SetpDOEnd(returnValue, 3);
     }

   // Yields a multifield of length zero, so expanding it adds no arguments to the call around it.
   void NoFields(void *theEnv, DATA_OBJECT_PTR returnValue)
     { EnvSetMultifieldErrorValue(theEnv, returnValue); }

   // Registered with return letter 'u', which tells the parser nothing about the type. The symbol
   // can therefore stand where a multifield is required, and the mismatch shows up at evaluation.
   void ASymbol(void *theEnv, DATA_OBJECT_PTR returnValue)
     {
      SetpType(returnValue, SYMBOL);
      SetpValue(returnValue, EnvAddSymbol(theEnv, "abc"));
     }

   /* What a function's own parser saw of the parse contexts. */
   int parserSawReturn = -1;
   int parserSawBreak = -1;
   // Return flag of the context on top of the saved stack. The start value -1 is neither TRUE nor
   // FALSE, so a check against either one fails if the parser did not run.
   int parserSawSavedReturn = -1;

   // Notes the flags before any argument is read, then lets CollectArguments finish the call in
   // the usual way. It reads the top saved context without a null check, so it must run while a
   // context is pushed.
   struct expr *RecordingParser(void *theEnv, struct expr *top, const char *logicalName)
     {
      parserSawReturn = ExpressionData(theEnv)->ReturnAllowed;
      parserSawBreak = ExpressionData(theEnv)->BreakAllowed;
      parserSawSavedReturn = ExpressionData(theEnv)->SavedParseContexts->rtn;
      return CollectArguments(theEnv, top, logicalName);
     }

   // The functions share CountArgs where the number of arguments is the result, so a test can tell
   // from the value how many arguments arrived after expansion.
   class ExprnpsrTest : public EnvironmentTest
     {
      protected:
         void SetUp() override
           {
            EnvironmentTest::SetUp();
            EnvDefineFunction(theEnv, "t-any", 'l', PTIEF CountArgs, "CountArgs");
            // A restriction text gives the minimum count, the maximum count, the default type
            // letter, then one letter per argument. "11n" means exactly one argument, an integer
            // or float; '*' in a count place sets no limit.
            EnvDefineFunction2(theEnv, "t-num", 'l', PTIEF CountArgs, "CountArgs", "11n");
            EnvDefineFunction2(theEnv, "t-two", 'l', PTIEF CountArgs, "CountArgs", "2*");
            EnvDefineFunction2(theEnv, "t-upto", 'l', PTIEF CountArgs, "CountArgs", "02");
            // No minimum, at most 4 arguments, default 'k' (symbol or string). Argument 1 is 'n',
            // argument 2 is '*' and so takes the default, argument 3 is 's', and argument 4 has no
            // letter of its own and falls back to 'k'.
            EnvDefineFunction2(theEnv, "t-typed", 'l', PTIEF CountArgs, "CountArgs", "*4kn*s");
            EnvDefineFunction(theEnv, "t-noseq", 'l', PTIEF CountArgs, "CountArgs");
            // FALSE refuses sequence expansion in the arguments; TRUE leaves the function
            // overloadable.
            FuncSeqOvlFlags(theEnv, "t-noseq", FALSE, TRUE);
            EnvDefineFunction(theEnv, "t-mf", 'm', PTIEF ThreeFields, "ThreeFields");
            EnvDefineFunction(theEnv, "t-empty", 'm', PTIEF NoFields, "NoFields");
            EnvDefineFunction(theEnv, "t-sym", 'u', PTIEF ASymbol, "ASymbol");
            EnvDefineFunction(theEnv, "t-parsed", 'l', PTIEF CountArgs, "CountArgs");
            AddFunctionParser(theEnv, "t-parsed", RecordingParser);
            // Drops whatever was printed so far, because the tests compare the captured text
            // exactly.
            capture->Take();
           }

         // The text must include the opening parenthesis, as Function0Parse reads it itself. The
         // source is closed on failure too, so the name is free for the next text. The caller owns
         // the returned tree, which is null after a parse error.
         struct expr *Parse(const char *text)
           {
            OpenStringSource(theEnv, source, text, 0);
            struct expr *result = Function0Parse(theEnv, source);
            CloseStringSource(theEnv, source);
            return result;
           }

         /* Parses a call that must fail and answers what was printed. */
         std::string ParseError(const char *text)
           {
            struct expr *result = Parse(text);
            EXPECT_EQ(result, nullptr) << text;
            // The pointer is null when the test passes; a tree that was built against expectation
            // is released here.
            ReturnExpression(theEnv, result);
            return capture->Take();
           }

         // Requires both a tree and silence, so a parse that succeeds but prints a message fails
         // too. Output left over from an earlier step would also be blamed on this text.
         void ExpectParses(const char *text)
           {
            struct expr *result = Parse(text);
            EXPECT_NE(result, nullptr) << text;
            EXPECT_EQ(capture->Take(), "") << text;
            ReturnExpression(theEnv, result);
           }

         // Returns a value, so it cannot use the fatal ASSERT macros, which need a void function.
         // Error and halt flags raised by the evaluation stay set for the caller to check and
         // clear.
         DATA_OBJECT Evaluate(const char *text)
           {
            DATA_OBJECT result;
            struct expr *call = Parse(text);
            EXPECT_NE(call, nullptr) << text;
            EvaluateExpression(theEnv, call, &result);
            ReturnExpression(theEnv, call);
            return result;
           }

         // A call node stores the address of the function's record as its value, so the tests
         // identify a call by comparing pointers.
         void *Fn(const char *name) { return FindFunction(theEnv, name); }
     };
  }

// An error in a nested call makes the whole parse fail: "(t-any 1 (t-nothing))" gives null
// although the outer call was fine up to that point.
TEST_F(ExprnpsrTest, CallParserErrors)
  {
   const struct { const char *text; const char *message; } cases[] =
     {
      { "(3 4)", "\n[EXPRNPSR1] A function name must be a symbol\n" },
      { "(t-any (\"x\"))", "\n[EXPRNPSR1] A function name must be a symbol\n" },
      { "(t-any ?)", "\n[EXPRNPSR2] Expected a constant, variable, or expression.\n" },
      { "(t-any 1 $?)", "\n[EXPRNPSR2] Expected a constant, variable, or expression.\n" },
      { "(t-any (t-any ~))", "\n[EXPRNPSR2] Expected a constant, variable, or expression.\n" },
      { "(t-any 1", "\n[EXPRNPSR2] Expected a constant, variable, or expression.\n" },
      { "(t-nothing 1)", "\n[EXPRNPSR3] Missing function declaration for t-nothing.\n" },
      { "(t-any 1 (t-nothing))", "\n[EXPRNPSR3] Missing function declaration for t-nothing.\n" },
      { "(MAIN::t-any)", "\n[MODULDEF1] Illegal use of the module specifier.\n" },
     };
   for (const auto &c : cases)
     {
      EXPECT_EQ(ParseError(c.text), c.message) << c.text;
      // A parse error is reported by the message and the null tree, and leaves the evaluation
      // error flag clear.
      EXPECT_FALSE(GetEvaluationError(theEnv)) << c.text;
     }

   // Without an opening parenthesis the name is never looked at, so the general syntax message
   // appears. The evaluation error flag is not checked for this case, unlike those in the table.
   EXPECT_EQ(ParseError("t-any 1)"),
             "\n[PRNTUTIL2] Syntax Error:  Check appropriate syntax for function calls.\n");
  }

TEST_F(ExprnpsrTest, RestrictionTextsAreCheckedAtParseTime)
  {
   // Types are judged from the text alone: a constant by its token, a nested call by its
   // registered return letter. "(t-num (t-mf))" fails because 'm' cannot be a number, without t-mf
   // being run.
   const struct { const char *text; const char *message; } cases[] =
     {
      { "(t-num abc)", "[ARGACCES5] Function t-num expected argument #1 to be of type integer or float\n" },
      { "(t-num \"1\")", "[ARGACCES5] Function t-num expected argument #1 to be of type integer or float\n" },
      { "(t-num (t-mf))", "[ARGACCES5] Function t-num expected argument #1 to be of type integer or float\n" },
      { "(t-num)", "[ARGACCES4] Function t-num expected exactly 1 argument(s)\n" },
      { "(t-num 1 2)", "[ARGACCES4] Function t-num expected exactly 1 argument(s)\n" },
      { "(t-two 1)", "[ARGACCES4] Function t-two expected at least 2 argument(s)\n" },
      { "(t-upto 1 2 3)", "[ARGACCES4] Function t-upto expected no more than 2 argument(s)\n" },
      { "(t-typed a)", "[ARGACCES5] Function t-typed expected argument #1 to be of type integer or float\n" },
      { "(t-typed 1 2)", "[ARGACCES5] Function t-typed expected argument #2 to be of type symbol or string\n" },
      { "(t-typed 1 a b)", "[ARGACCES5] Function t-typed expected argument #3 to be of type string\n" },
      { "(t-typed 1 a \"b\" 4)", "[ARGACCES5] Function t-typed expected argument #4 to be of type symbol or string\n" },
      { "(t-typed 1 a \"b\" c d)", "[ARGACCES4] Function t-typed expected no more than 4 argument(s)\n" },
      { "(t-any (t-num x))", "[ARGACCES5] Function t-num expected argument #1 to be of type integer or float\n" },
     };
   for (const auto &c : cases)
     {
      EXPECT_EQ(ParseError(c.text), c.message) << c.text;
      EXPECT_FALSE(GetEvaluationError(theEnv)) << c.text;
     }

   ExpectParses("(t-num 1.5)");
   // The type of a variable is unknown while parsing, so it is let through. In the next line t-any
   // returns 'l', an integer, which satisfies 'n'.
   ExpectParses("(t-num ?x)");
   ExpectParses("(t-num (t-any))");
   ExpectParses("(t-typed 1 a \"b\" c)");
   // The '*' in the minimum place allows zero arguments, and type letters for absent arguments are
   // ignored.
   ExpectParses("(t-typed)");
   ExpectParses("(t-parsed abc def)");

   // With static checking off, the same two calls that failed in the table above parse without a
   // message.
   EnvSetStaticConstraintChecking(theEnv, FALSE);
   ExpectParses("(t-num abc)");
   ExpectParses("(t-num)");
  }

TEST_F(ExprnpsrTest, CheckExpressionAgainstRestrictionsDirectly)
  {
   struct expr *call = Parse("(t-any 1)");
   ASSERT_NE(call, nullptr);

   // TRUE means a violation was found. The name is used for the message and need not belong to a
   // registered function; the call has one argument where "2*" wants two.
   EXPECT_TRUE(CheckExpressionAgainstRestrictions(theEnv, call, "2*", "t-direct"));
   EXPECT_EQ(capture->Take(), "[ARGACCES4] Function t-direct expected at least 2 argument(s)\n");

   // The first five are not well-formed texts and lead to no check at all, so they report no
   // violation. The other four are well formed and are met by a single integer.
   const char *unchecked[] = { nullptr, "", "1", "a1", "1a", "0*", "**", "11n", "*1n" };
   for (const char *text : unchecked)
     { EXPECT_FALSE(CheckExpressionAgainstRestrictions(theEnv, call, text, "t-direct")) << text; }
   EXPECT_EQ(capture->Take(), "");
   ReturnExpression(theEnv, call);
  }

TEST_F(ExprnpsrTest, ArgumentAgainstRestrictionLetters)
  {
   // One call supplies the four kinds of argument to test: two constants, a variable and a nested
   // call. The pointers below borrow nodes of this tree, so it is released after the loop.
   struct expr *call = Parse("(t-any 1 abc ?x (t-mf))");
   ASSERT_NE(call, nullptr);
   struct expr *integer = call->argList;
   struct expr *symbol = integer->nextArg;
   struct expr *variable = symbol->nextArg;
   struct expr *multifield = variable->nextArg;

   // The last member is true when the argument can never satisfy the letter. A variable is not
   // ruled out by 'n' or 'm', as its value is unknown, while t-mf is judged by its return letter:
   // it fits 'm' and 'q' but not 'k'.
   const struct { struct expr *argument; char letter; bool never; } cases[] =
     {
      { integer, 'n', false }, { integer, 'i', false }, { integer, 'f', true }, { integer, 's', true },
      { integer, 'u', false }, { symbol, 'k', false }, { symbol, 'n', true }, { symbol, 'm', true },
      { variable, 'n', false }, { variable, 'm', false }, { multifield, 'm', false },
      { multifield, 'q', false }, { multifield, 'k', true },
     };
   for (const auto &c : cases)
     {
      // Comparing with FALSE turns whatever nonzero value comes back into a bool that can be
      // compared with the expectation.
      EXPECT_EQ(CheckArgumentAgainstRestriction(theEnv, c.argument, c.letter) != FALSE, c.never)
        << c.letter;
     }
   ReturnExpression(theEnv, call);
  }

TEST_F(ExprnpsrTest, SequenceExpansionWithRecognitionOn)
  {
   // The setter answers the previous setting, which shows that recognition starts off.
   EXPECT_FALSE(EnvSetSequenceOperatorRecognition(theEnv, TRUE));
   EXPECT_TRUE(EnvGetSequenceOperatorRecognition(theEnv));

   // The call is rebuilt as (expansion-call) with t-any as first argument, followed by 1, (expand$
   // ?x) and (expand$ ?*g*). The nodes are checked in that order along nextArg.
   struct expr *call = Parse("(t-any 1 $?x $?*g*)");
   ASSERT_NE(call, nullptr);
   EXPECT_EQ(call->type, FUNCTION_CALL);
   EXPECT_EQ(call->value, Fn("(expansion-call)"));

   struct expr *target = call->argList;
   EXPECT_EQ(target->type, FUNCTION_CALL);
   EXPECT_EQ(target->value, Fn("t-any"));
   // The target node has no arguments of its own; they follow it as siblings, where the expansion
   // can splice fields in.
   EXPECT_EQ(target->argList, nullptr);

   struct expr *one = target->nextArg;
   EXPECT_EQ(one->type, INTEGER);

   struct expr *local = one->nextArg;
   EXPECT_EQ(local->type, FUNCTION_CALL);
   EXPECT_EQ(local->value, Fn("expand$"));
   ASSERT_NE(local->argList, nullptr);
   EXPECT_EQ(local->argList->type, SINGLE_VARIABLE);
   EXPECT_STREQ(ValueToString(local->argList->value), "x");

   struct expr *global = local->nextArg;
   EXPECT_EQ(global->value, Fn("expand$"));
   EXPECT_EQ(global->argList->type, GBL_VARIABLE);
   EXPECT_STREQ(ValueToString(global->argList->value), "g");
   EXPECT_EQ(global->nextArg, nullptr);
   ReturnExpression(theEnv, call);

   /* Only the innermost call that holds the expansion is wrapped. */
   call = Parse("(t-any (t-any $?x) (expand$ (t-mf)))");
   ASSERT_NE(call, nullptr);
   // The outer call is wrapped for its own (expand$ (t-mf)) and the inner one for $?x, so both
   // nodes become expansion calls.
   EXPECT_EQ(call->value, Fn("(expansion-call)"));
   // The first argument of a wrapped call is its target, so the first real argument is one step
   // further on.
   struct expr *inner = call->argList->nextArg;
   EXPECT_EQ(inner->value, Fn("(expansion-call)"));
   EXPECT_EQ(inner->argList->value, Fn("t-any"));
   EXPECT_EQ(inner->nextArg->value, Fn("expand$"));
   EXPECT_EQ(inner->nextArg->argList->value, Fn("t-mf"));
   ReturnExpression(theEnv, call);

   // The flag set for t-noseq in SetUp makes the parser refuse the sequence, also when the call is
   // nested as in the next check.
   EXPECT_EQ(ParseError("(t-noseq 1 $?x)"),
             "[EXPRNPSR4] $ Sequence operator not a valid argument for t-noseq.\n");
   EXPECT_EQ(ParseError("(t-any (t-noseq $?*g*))"),
             "[EXPRNPSR4] $ Sequence operator not a valid argument for t-noseq.\n");
   // expand$ itself does not accept a sequence operator among its arguments.
   EXPECT_EQ(ParseError("(t-any (expand$ $?x))"),
             "[EXPRNPSR4] $ Sequence operator not a valid argument for expand$.\n");
   EXPECT_FALSE(GetEvaluationError(theEnv));
  }

TEST_F(ExprnpsrTest, SequenceExpansionWithRecognitionOff)
  {
   // With recognition off, $?x is rewritten to the plain variable ?x and nothing is expanded. That
   // is why even t-noseq accepts it and the call is not wrapped.
   struct expr *call = Parse("(t-noseq $?x (t-any $?y))");
   ASSERT_NE(call, nullptr);
   EXPECT_EQ(call->value, Fn("t-noseq"));
   EXPECT_EQ(call->argList->type, SINGLE_VARIABLE);
   EXPECT_STREQ(ValueToString(call->argList->value), "x");
   EXPECT_EQ(call->argList->nextArg->value, Fn("t-any"));
   EXPECT_EQ(call->argList->nextArg->argList->type, SINGLE_VARIABLE);
   ReturnExpression(theEnv, call);

   /* Globals and expand$ expand whatever the setting. */
   call = Parse("(t-any $?*g*)");
   ASSERT_NE(call, nullptr);
   EXPECT_EQ(call->value, Fn("(expansion-call)"));
   ReturnExpression(theEnv, call);
   EXPECT_EQ(ParseError("(t-noseq (expand$ (t-mf)))"),
             "[EXPRNPSR4] $ Sequence operator not a valid argument for t-noseq.\n");
  }

TEST_F(ExprnpsrTest, ExpansionCallsSpliceTheFields)
  {
   // The value is the number of arguments t-any received: 0, a, b, c and 9 make 5. In the last
   // case the inner call counts 3 fields but hands one integer to the outer call, which sees 1 and
   // 3 and answers 2.
   const struct { const char *text; vorteInteger count; } cases[] =
     {
      { "(t-any 0 (expand$ (t-mf)) 9)", 5 },
      { "(t-any (expand$ (t-mf)) (expand$ (t-mf)))", 6 },
      { "(t-any (expand$ (t-empty)))", 0 },
      { "(t-any 1 (t-any (expand$ (t-mf))))", 2 },
     };
   for (const auto &c : cases)
     {
      DATA_OBJECT result = Evaluate(c.text);
      EXPECT_EQ(result.type, INTEGER) << c.text;
      EXPECT_EQ(ValueToLong(result.value), c.count) << c.text;
      EXPECT_FALSE(GetEvaluationError(theEnv)) << c.text;
     }

   /* The parsed call is left as it was: each evaluation expands afresh. */
   struct expr *call = Parse("(t-any (expand$ (t-mf)))");
   ASSERT_NE(call, nullptr);
   DATA_OBJECT result;
   for (int i = 0; i < 2; i++)
     {
      EvaluateExpression(theEnv, call, &result);
      EXPECT_EQ(ValueToLong(result.value), 3);
     }
   // The four nodes are (expansion-call), t-any, expand$ and t-mf. Had the fields been spliced
   // into the tree itself, its size would have changed.
   EXPECT_EQ(ExpressionSize(call), 4);
   ReturnExpression(theEnv, call);
   EXPECT_EQ(capture->Take(), "");
  }

TEST_F(ExprnpsrTest, ExpansionCallErrors)
  {
   // The parser cannot know how many fields t-mf yields, so the count is checked after expansion:
   // three fields reach a function that takes one, and the call answers FALSE.
   DATA_OBJECT result = Evaluate("(t-num (expand$ (t-mf)))");
   EXPECT_EQ(capture->Take(), "[ARGACCES4] Function t-num expected exactly 1 argument(s)\n");
   EXPECT_EQ(result.type, SYMBOL);
   EXPECT_EQ(result.value, EnvFalseSymbol(theEnv));
   EXPECT_TRUE(GetEvaluationError(theEnv));
   // Both flags are cleared before the next evaluation so that its outcome does not depend on this
   // error.
   SetEvaluationError(theEnv, FALSE);
   SetHaltExecution(theEnv, FALSE);

   /* A value that is not a multifield reaches the call as an argument that
      raises the error when it is evaluated. */
   result = Evaluate("(t-any 1 (expand$ (t-sym)) 2)");
   EXPECT_EQ(capture->Take(), "[ARGACCES5] Function expand$ expected argument #1 to be of type multifield\n");
   EXPECT_EQ(result.type, INTEGER);
   // The failing argument still counts as one, between 1 and 2, because CountArgs does not look at
   // the error while it evaluates.
   EXPECT_EQ(ValueToLong(result.value), 3);
   EXPECT_TRUE(GetEvaluationError(theEnv));
   SetEvaluationError(theEnv, FALSE);
   SetHaltExecution(theEnv, FALSE);

   // At the top level there is no surrounding call to expand into, so the function behind expand$
   // runs itself and reports the misuse.
   result = Evaluate("(expand$ (t-mf))");
   EXPECT_EQ(capture->Take(), "[MISCFUN1] expand$ must be used in the argument list of a function call.\n");
   EXPECT_EQ(result.value, EnvFalseSymbol(theEnv));
   EXPECT_TRUE(GetEvaluationError(theEnv));
   SetEvaluationError(theEnv, FALSE);
   SetHaltExecution(theEnv, FALSE);

   /* A call of "(expansion-call)" that the parser did not build (funcall
      can name it) has no target: it answers FALSE. */
   struct expr *bare = GenConstant(theEnv, FUNCTION_CALL, Fn("(expansion-call)"));
   // Overwrites the type left by the previous evaluation, so that SYMBOL below must come from this
   // one.
   result.type = INTEGER;
   EvaluateExpression(theEnv, bare, &result);
   ReturnExpression(theEnv, bare);
   EXPECT_EQ(result.type, SYMBOL);
   EXPECT_EQ(result.value, EnvFalseSymbol(theEnv));
   EXPECT_EQ(capture->Take(), "");
  }

TEST_F(ExprnpsrTest, ArgumentsParseWithReturnAndBreakDisallowed)
  {
   // Both flags start TRUE so that the FALSE values seen by the parser can come from nowhere but
   // the parsing of the call.
   ExpressionData(theEnv)->ReturnAllowed = TRUE;
   ExpressionData(theEnv)->BreakAllowed = TRUE;

   struct expr *call = Parse("(t-parsed 1 $?x)");
   ASSERT_NE(call, nullptr);
   EXPECT_EQ(parserSawReturn, FALSE);
   EXPECT_EQ(parserSawBreak, FALSE);
   // The outer setting is held on the stack while the arguments are parsed, and the checks below
   // show it restored and the stack empty.
   EXPECT_EQ(parserSawSavedReturn, TRUE);
   EXPECT_TRUE(ExpressionData(theEnv)->ReturnAllowed);
   EXPECT_TRUE(ExpressionData(theEnv)->BreakAllowed);
   EXPECT_EQ(ExpressionData(theEnv)->SavedParseContexts, nullptr);
   /* Sequence operators are rewritten in a parser's result too. */
   EXPECT_EQ(call->argList->nextArg->type, SINGLE_VARIABLE);
   ReturnExpression(theEnv, call);

   // Two pushes, each followed by clearing one flag. The first pop undoes the change to
   // BreakAllowed and leaves ReturnAllowed FALSE; the second brings back TRUE for ReturnAllowed.
   PushRtnBrkContexts(theEnv);
   ExpressionData(theEnv)->ReturnAllowed = FALSE;
   PushRtnBrkContexts(theEnv);
   ExpressionData(theEnv)->BreakAllowed = FALSE;
   PopRtnBrkContexts(theEnv);
   EXPECT_FALSE(ExpressionData(theEnv)->ReturnAllowed);
   EXPECT_TRUE(ExpressionData(theEnv)->BreakAllowed);
   PopRtnBrkContexts(theEnv);
   EXPECT_TRUE(ExpressionData(theEnv)->ReturnAllowed);
   // This third pop has no push to match. With nothing left on the stack, the flag is expected to
   // keep its value.
   PopRtnBrkContexts(theEnv);
   EXPECT_TRUE(ExpressionData(theEnv)->ReturnAllowed);
  }

TEST_F(ExprnpsrTest, PrettyPrintTextOfACall)
  {
   const char *texts[] = { "(t-any 1 2)", "(t-any)", "(t-any 1 (t-any a \"b\") ?x)" };
   for (const char *text : texts)
     {
      // The buffer records text while its status is on, so it is switched on before parsing.
      // Flushing drops the text of the previous round.
      SetPPBufferStatus(theEnv, TRUE);
      FlushPPBuffer(theEnv);
      struct expr *call = Parse(text);
      ASSERT_NE(call, nullptr) << text;
      // The text must come back unchanged, with no blank before a closing parenthesis and quotes
      // kept around strings.
      EXPECT_STREQ(GetPPBuffer(theEnv), text);
      ReturnExpression(theEnv, call);
     }
   SetPPBufferStatus(theEnv, FALSE);
   DestroyPPBuffer(theEnv);
  }

TEST_F(ExprnpsrTest, ConstantArgumentsOfAHostCall)
  {
   // Starts as TRUE to prove that a successful parse clears it; the failing cases below start from
   // FALSE for the same reason.
   int error = TRUE;
   struct expr *args = ParseConstantArguments(theEnv, "1 abc \"s\" 2.5 [i]", &error);
   EXPECT_FALSE(error);
   const unsigned short types[] = { INTEGER, SYMBOL, STRING, FLOAT, INSTANCE_NAME };
   struct expr *arg = args;
   for (unsigned short type : types)
     {
      ASSERT_NE(arg, nullptr);
      EXPECT_EQ(arg->type, type);
      arg = arg->nextArg;
     }
   EXPECT_EQ(arg, nullptr);
   ReturnExpression(theEnv, args);

   // A nested call, a variable and a stray parenthesis are no constants. Constants read before the
   // bad token do not survive: the result is null.
   const char *bad[] = { "1 (a)", "?x", "1 2 )" };
   for (const char *text : bad)
     {
      error = FALSE;
      EXPECT_EQ(ParseConstantArguments(theEnv, text, &error), nullptr) << text;
      EXPECT_TRUE(error) << text;
      EXPECT_EQ(capture->Take(), "[EXPRNPSR7] Only constant arguments allowed for external function call.\n");
     }

   // Null and empty text both mean no arguments, which is not an error. A null result is therefore
   // ambiguous, and the error flag must be consulted.
   error = TRUE;
   EXPECT_EQ(ParseConstantArguments(theEnv, nullptr, &error), nullptr);
   EXPECT_FALSE(error);
   error = TRUE;
   EXPECT_EQ(ParseConstantArguments(theEnv, "", &error), nullptr);
   EXPECT_FALSE(error);

   /* The source of the arguments is closed again after each call. */
   ASSERT_TRUE(OpenStringSource(theEnv, "***FNXARGS***", "", 0));
   // The test now holds the source name itself, so the parser cannot open its own source and
   // reports an error although "1" is a valid argument.
   error = FALSE;
   EXPECT_EQ(ParseConstantArguments(theEnv, "1", &error), nullptr);
   EXPECT_TRUE(error);
   EXPECT_EQ(capture->Take(), "[EXPRNPSR6] Cannot read arguments for external call.\n");
   CloseStringSource(theEnv, "***FNXARGS***");
  }

TEST_F(ExprnpsrTest, GroupActionsCollectsActionsIntoAProgn)
  {
   struct token theToken;

   OpenStringSource(theEnv, source, "1 (t-any) ?x )", 0);
   // The first TRUE makes GroupActions read the opening token itself. It stops at the closing
   // parenthesis and leaves that token in theToken for the caller.
   struct expr *actions = GroupActions(theEnv, source, &theToken, TRUE, nullptr, FALSE);
   CloseStringSource(theEnv, source);
   ASSERT_NE(actions, nullptr);
   EXPECT_EQ(actions->value, Fn("progn"));
   EXPECT_EQ(CountArguments(actions->argList), 3);
   EXPECT_EQ(theToken.type, RIGHT_PAREN);
   ReturnExpression(theEnv, actions);

   OpenStringSource(theEnv, source, "a b else c", 0);
   // The end word stops the collection as a parenthesis would. It is not made an action, and "c"
   // stays unread.
   actions = GroupActions(theEnv, source, &theToken, TRUE, "else", FALSE);
   CloseStringSource(theEnv, source);
   ASSERT_NE(actions, nullptr);
   EXPECT_EQ(CountArguments(actions->argList), 2);
   EXPECT_EQ(theToken.type, SYMBOL);
   EXPECT_STREQ(ValueToString(theToken.value), "else");
   ReturnExpression(theEnv, actions);

   /* The token holds the name of a call whose "(" was read already. */
   OpenStringSource(theEnv, source, "t-any 1 2) 3 )", 0);
   // Puts t-any into the token. The FALSE in the next call says not to read another one first, and
   // the final TRUE says to treat it as a function name.
   GetToken(theEnv, source, &theToken);
   actions = GroupActions(theEnv, source, &theToken, FALSE, nullptr, TRUE);
   CloseStringSource(theEnv, source);
   ASSERT_NE(actions, nullptr);
   // The actions are the call (t-any 1 2) and the constant 3; the first parenthesis closes the
   // call, the second ends the list.
   ASSERT_EQ(CountArguments(actions->argList), 2);
   EXPECT_EQ(actions->argList->value, Fn("t-any"));
   EXPECT_EQ(CountArguments(actions->argList->argList), 2);
   ReturnExpression(theEnv, actions);

   OpenStringSource(theEnv, source, "1 (t-nothing) 2)", 0);
   EXPECT_EQ(GroupActions(theEnv, source, &theToken, TRUE, nullptr, FALSE), nullptr);
   CloseStringSource(theEnv, source);
   // After a failed action the token is marked unknown, so a caller does not mistake its last
   // content for the normal end of the list.
   EXPECT_EQ(theToken.type, UNKNOWN_TOKEN);
   EXPECT_EQ(capture->Take(), "\n[EXPRNPSR3] Missing function declaration for t-nothing.\n");

   /* A sequence used as an action becomes a call of expand$ on its own. */
   EnvSetSequenceOperatorRecognition(theEnv, TRUE);
   OpenStringSource(theEnv, source, "$?x )", 0);
   actions = GroupActions(theEnv, source, &theToken, TRUE, nullptr, FALSE);
   CloseStringSource(theEnv, source);
   ASSERT_NE(actions, nullptr);
   EXPECT_EQ(actions->value, Fn("progn"));
   EXPECT_EQ(actions->argList->value, Fn("expand$"));
   EXPECT_EQ(actions->argList->argList->type, SINGLE_VARIABLE);
   ReturnExpression(theEnv, actions);
  }

TEST_F(ExprnpsrTest, RemoveUnneededProgn)
  {
   struct expr *single = GenConstant(theEnv, FUNCTION_CALL, Fn("progn"));
   single->argList = GenConstant(theEnv, INTEGER, EnvAddLong(theEnv, 1));
   // Fetched before the call, since the progn node must not be read once it has been unwrapped.
   // What comes back is the action itself, and releasing it is enough.
   struct expr *action = single->argList;
   EXPECT_EQ(RemoveUnneededProgn(theEnv, single), action);
   ReturnExpression(theEnv, action);

   struct expr *two = GenConstant(theEnv, FUNCTION_CALL, Fn("progn"));
   two->argList = GenConstant(theEnv, INTEGER, EnvAddLong(theEnv, 1));
   two->argList->nextArg = GenConstant(theEnv, INTEGER, EnvAddLong(theEnv, 2));
   // Two actions still need the progn to hold them together, so the same node is returned. The
   // next cases show that another function with one argument is left alone and that null passes
   // through.
   EXPECT_EQ(RemoveUnneededProgn(theEnv, two), two);
   ReturnExpression(theEnv, two);

   struct expr *other = GenConstant(theEnv, FUNCTION_CALL, Fn("t-any"));
   other->argList = GenConstant(theEnv, INTEGER, EnvAddLong(theEnv, 1));
   EXPECT_EQ(RemoveUnneededProgn(theEnv, other), other);
   ReturnExpression(theEnv, other);
   EXPECT_EQ(RemoveUnneededProgn(theEnv, nullptr), nullptr);
  }

namespace
  {
   /* A generic function kind that knows the names t-gen and t-any. */
   int genericMarker;
   // The address of genericMarker stands in for a generic function; its content is not read. Null
   // means the name is unknown to this kind.
   void *FindTestGeneric(void *, const char *name)
     {
      if ((std::string(name) == "t-gen") || (std::string(name) == "t-any")) return &genericMarker;
      return nullptr;
     }

   /* A call check that accepts one argument only. */
   int checkedCount = -1;
   // Records the count before deciding, so a refused call can be checked too. It prints its own
   // message, and the parser adds nothing to it.
   intBool CheckOneArgument(void *theEnv, void *, int argumentCount)
     {
      checkedCount = argumentCount;
      if (argumentCount == 1) return TRUE;
      EnvPrintRouter(theEnv, WERROR, "one argument\n");
      return FALSE;
     }
  }

/* Generic functions are reached through the lookup their layer registers:
   a generic function takes a name over from an external function, a
   deffunction is looked for only when neither has the name, and the
   registered check decides about the argument count. */
TEST_F(ExprnpsrTest, CallsReachConstructsThroughRegisteredLookups)
  {
   EXPECT_EQ(ParseError("(t-gen 1)"), "\n[EXPRNPSR3] Missing function declaration for t-gen.\n");

   SetCallTargetLookup(theEnv, GCALL, FindTestGeneric, CheckOneArgument);
   EXPECT_EQ(LookupCallTarget(theEnv, GCALL, "t-gen"), &genericMarker);
   // t-num is an external function, but this lookup answers for registered generic names alone.
   EXPECT_EQ(LookupCallTarget(theEnv, GCALL, "t-num"), nullptr);

   struct expr *call = Parse("(t-gen (t-num 2))");
   ASSERT_NE(call, nullptr);
   EXPECT_EQ(call->type, GCALL);
   EXPECT_EQ(call->value, &genericMarker);
   EXPECT_EQ(call->argList->type, FUNCTION_CALL);
   // The nested (t-num 2) counts as one argument. It is a plain function call and does not go
   // through this check.
   EXPECT_EQ(checkedCount, 1);
   ReturnExpression(theEnv, call);

   // t-any exists as an external function as well, yet the generic lookup wins.
   call = Parse("(t-any 1)");
   ASSERT_NE(call, nullptr);
   EXPECT_EQ(call->type, GCALL);
   ReturnExpression(theEnv, call);
   EXPECT_EQ(ParseError("(t-gen 1 2)"), "one argument\n");
   EXPECT_EQ(checkedCount, 2);

   // Defines t-gen as a deffunction too, so that the parser has to choose; it still produces a
   // GCALL. The name t-df is known to no other kind and gives a PCALL.
   EXPECT_EQ(Run("(deffunction t-gen (?x) ?x)"), "");
   EXPECT_EQ(Run("(deffunction t-df (?x) ?x)"), "");
   call = Parse("(t-gen 1)");
   ASSERT_NE(call, nullptr);
   EXPECT_EQ(call->type, GCALL);
   ReturnExpression(theEnv, call);
   call = Parse("(t-df 1)");
   ASSERT_NE(call, nullptr);
   EXPECT_EQ(call->type, PCALL);
   ReturnExpression(theEnv, call);

   /* A host call by name takes the deffunction first. */
   struct expr reference;
   EXPECT_TRUE(GetFunctionReference(theEnv, "t-gen", &reference));
   EXPECT_EQ(reference.type, PCALL);
   // No deffunction is called t-any, so the search moves on to the generic function, ahead of the
   // external one.
   EXPECT_TRUE(GetFunctionReference(theEnv, "t-any", &reference));
   EXPECT_EQ(reference.type, GCALL);
   EXPECT_EQ(reference.value, &genericMarker);
   EXPECT_EQ(capture->Take(), "");
  }
