/*
 * Exercises the engine code that parses and runs procedure bodies, from parameter lists through
 * argument frames to result values. In most body tests, text goes through Parse, which yields a
 * Procedure, and Call then pushes a frame, evaluates the body and hands back the result as text
 * for comparison. Other tests drive the push, evaluate and pop steps by hand to look at the frame
 * between them, or check the bind name list and the pretty-print buffer. The engine state in
 * theEnv is shared by all steps of a test, so error flags, captured output and frames have to be
 * cleared or balanced before the next case starts.
 */
#include "fixture.h"

#include <string>
#include <vector>

namespace
  {
   // Names the string source in all the parsing tests. Since the name is shared, a source is
   // closed before the next one is opened.
   const char *const sourceName = "prccode-test";

   // Supplies the tail of both the PRCCODE5 and the PRCCODE4 message: the engine prints "Variable
   // x unbound in " and this adds "deffunction f." with the line end. The expected outputs in the
   // body tests depend on this exact text.
   void UnboundErr(void *theEnv)
     { EnvPrintRouter(theEnv, WERROR, "deffunction f.\n"); }

   // Needs no body: the test registers it with return type 'v', and that alone makes it illegal as
   // an argument.
   void VoidFunction(void *) {}

   /* A procedure as a deffunction holds it: its parameters and its packed,
      installed body. */
   struct Procedure
     {
      // Linked parameter nodes, with the wildcard as the last one if there is one; null for an
      // empty list.
      struct expr *params = nullptr;
      SYMBOL_HN *wildcard = nullptr;
      int min = 0;
      // Is -1 when a wildcard parameter removes the upper limit, otherwise equal to min.
      int max = 0;
      struct expr *body = nullptr;
      // Number of distinct local variables the body binds; EvaluateProcActions needs it along with
      // the body.
      int lvarcnt = 0;
     };

   class ProcCodeTest : public EnvironmentTest
     {
      protected:
         // Releases what Parse stored. This comes before the base class TearDown because the
         // release calls still work on theEnv.
         void TearDown() override
           {
            for (Procedure &proc : procedures)
              {
               // Runs even for a failed parse, where params can be null or can hold a list whose
               // actions did not parse.
               ReturnExpression(theEnv, proc.params);
               if (proc.body != nullptr)
                 {
                  // The deinstall walks the expression to drop the use counts taken in Parse, so
                  // it must come before the memory is given back.
                  ExpressionDeinstall(theEnv, proc.body);
                  ReturnPackedExpression(theEnv, proc.body);
                 }
              }
            procedures.clear();
            EnvironmentTest::TearDown();
           }

         /* Parses "(parameters) actions)" the way a deffunction does;
            FALSE when either part fails. */
         bool Parse(const char *text, Procedure &proc,
                    ProcVariableFunction altvarfunc = nullptr,
                    ProcBindFunction altbindfunc = nullptr)
           {
            // Carries the lookahead between the two parsers: ParseProcParameters expects the
            // opening parenthesis to have been read already, and ParseProcActions goes on from the
            // token the first parser stopped at.
            struct token tkn;
            int error;
            OpenStringSource(theEnv, sourceName, text, 0);
            GetToken(theEnv, sourceName, &tkn);
            proc.params = ParseProcParameters(theEnv, sourceName, &tkn, nullptr, &proc.wildcard,
                                              &proc.min, &proc.max, &error, nullptr);
            // After a failed parameter list the actions are not tried, so body stays null and
            // TearDown skips it.
            if (! error)
              {
               proc.body = ParseProcActions(theEnv, "deffunction", sourceName, &tkn, proc.params,
                                            proc.wildcard, altvarfunc, altbindfunc,
                                            &proc.lvarcnt, nullptr);
               // Installing raises the use counts of the symbols and numbers in the body, so
               // garbage collection between calls cannot take them.
               if (proc.body != nullptr) ExpressionInstall(theEnv, proc.body);
              }
            CloseStringSource(theEnv, sourceName);
            // Stores a copy even on failure, so parameters parsed before a faulty body are still
            // released. The caller's Procedure shares its pointers with this copy and must not
            // free them.
            procedures.push_back(proc);
            return (! error) && (proc.body != nullptr);
           }

         /* Runs the body with the given argument expressions, as a call
            does: one level deeper, a frame pushed for the arguments. */
         std::string Call(const Procedure &proc, struct expr *args)
           {
            DATA_OBJECT result;
            // The depth is raised before the push, so values made while evaluating the arguments
            // and the body belong to the call's level and not to the caller's.
            EvaluationData(theEnv)->EvaluationDepth++;
            PushProcParameters(theEnv, args, CountArguments(args), "f", "deffunction", UnboundErr);
            std::string text;
            // A push that fails sets the evaluation error and leaves no frame behind, so this
            // branch must not pop. The flag also has to be clear on entry, or the push does
            // nothing and the text reads "<not called>".
            if (GetEvaluationError(theEnv))
              { text = "<not called>"; }
            else
              {
               EvaluateProcActions(theEnv, EnvGetCurrentModule(theEnv), proc.body, proc.lvarcnt,
                                   &result, UnboundErr);
               PopProcParameters(theEnv);
               // The text is taken while the depth is still raised, and the std::string then
               // carries it out of the call without relying on engine storage.
               text = DataObjectToString(theEnv, &result);
              }
            EvaluationData(theEnv)->EvaluationDepth--;
            return text;
           }

         // Parses the arguments from text and frees them after the call, whereas the other
         // overload leaves its expression with the caller. A bare nullptr would fit both overloads
         // and not compile, so a call without arguments passes an empty string.
         std::string Call(const Procedure &proc, const char *argText)
           {
            int error;
            struct expr *args = ParseConstantArguments(theEnv, argText, &error);
            std::string text = Call(proc, args);
            ReturnExpression(theEnv, args);
            return text;
           }

         // Resets what a failed case leaves behind. Both flags matter: a set evaluation error
         // makes the next push refuse its frame, and a set halt flag stops later evaluation.
         void ClearFlags()
           {
            SetEvaluationError(theEnv, FALSE);
            SetHaltExecution(theEnv, FALSE);
           }

         /* A constant argument holding the multifield (fields...). */
         struct expr *MultifieldArgument(DATA_OBJECT &holder, std::vector<long> fields)
           {
            // The returned node refers to holder by address, so holder must live as long as the
            // expression does. That is why the caller declares it and passes it in.
            struct multifield *segment = (struct multifield *) EnvCreateMultifield(theEnv, (long) fields.size());
            for (size_t i = 0; i < fields.size(); i++)
              {
               // The field macros count from 1, while begin and end below count from 0.
               SetMFType(segment, i + 1, INTEGER);
               SetMFValue(segment, i + 1, EnvAddLong(theEnv, (vorteInteger) fields[i]));
              }
            holder.type = MULTIFIELD;
            holder.value = segment;
            holder.begin = 0;
            // The end is inclusive: for { 2, 3 } begin is 0 and end is 1, and an empty list gives
            // end -1, the engine's form of an empty multifield.
            holder.end = (long) fields.size() - 1;
            return GenConstant(theEnv, MULTIFIELD, &holder);
           }

         // Makes a fresh node that the caller has to return or link into a list that is returned.
         struct expr *Integer(long value)
           { return GenConstant(theEnv, INTEGER, EnvAddLong(theEnv, (vorteInteger) value)); }

         // One entry for each Parse call of the running test, failed ones included; TearDown
         // empties it.
         std::vector<Procedure> procedures;
     };

   // Fixes the bit positions and the byte order, so that a change to the packing shows up here
   // rather than as a wrong variable at run time.
   TEST_F(ProcCodeTest, PackedVariableLayoutIsFixed)
     {
      PACKED_PROC_VAR var = PackProcVar(3, TRUE, 5);
      // The first number sits one bit up in the low half, 3 * 2 = 6. The flag is bit 16 and the
      // second number starts at bit 17, so the high half is 5 * 2 + 1 = 11, or 0xB.
      EXPECT_EQ(var, 0x000B0006u);
      EXPECT_EQ(ProcVarFirst(var), 3u);
      EXPECT_TRUE(ProcVarSecondFlag(var));
      EXPECT_EQ(ProcVarSecond(var), 5u);
      // 32767 is the largest value that fits in 15 bits. With both numbers at that limit the flag
      // must still read as clear, which shows that neither spills into it.
      EXPECT_EQ(ProcVarSecond(PackProcVar(32767, FALSE, 32767)), 32767u);
      EXPECT_FALSE(ProcVarSecondFlag(PackProcVar(32767, FALSE, 32767)));

      void *bitMap = ProcIndexBitMap(theEnv, var);
      const unsigned char *bytes = (const unsigned char *) ValueToBitMap(bitMap);
      EXPECT_EQ(((BITMAP_HN *) bitMap)->size, 4);
      // The lowest byte comes first, whatever the byte order of the host, so 0x000B0006 is stored
      // as 06 00 0B 00.
      EXPECT_EQ(bytes[0], 0x06);
      EXPECT_EQ(bytes[1], 0x00);
      EXPECT_EQ(bytes[2], 0x0B);
      EXPECT_EQ(bytes[3], 0x00);
      EXPECT_EQ(ProcBitMapNumber(bitMap), var);
     }

   // One parameter list and what parsing it must give. For a case with ok false, min, max and
   // wildcard are not compared; a null wildcard in a good case means that none may be reported.
   struct ParameterCase
     {
      const char *text;
      bool ok;
      int min;
      int max;
      const char *wildcard;
      const char *output;
     };

   TEST_F(ProcCodeTest, ParameterLists)
     {
      const ParameterCase cases[] =
        {
         { "(?a ?b $?c)", true, 2, -1, "c", "" },
         { "()", true, 0, 0, nullptr, "" },
         { "(?a ?b)", true, 2, 2, nullptr, "" },
         { "(?a ?a)", false, 0, 0, nullptr, "[PRCCODE7] Duplicate parameter names not allowed.\n" },
         { "(?a $?a)", false, 0, 0, nullptr, "[PRCCODE7] Duplicate parameter names not allowed.\n" },
         { "($?a ?b)", false, 0, 0, nullptr,
           "[PRCCODE8] No parameters allowed after wildcard parameter.\n" },
         { "(?a 1)", false, 0, 0, nullptr,
           "\n[PRNTUTIL2] Syntax Error:  Check appropriate syntax for parameter list.\n" },
         { "?a)", false, 0, 0, nullptr,
           "\n[PRNTUTIL2] Syntax Error:  Check appropriate syntax for parameter list.\n" },
        };
      // Output is compared for good cases too, where it must be empty, so a stray message fails
      // the test as well.
      for (const ParameterCase &c : cases)
        {
         SCOPED_TRACE(c.text);
         struct token tkn;
         SYMBOL_HN *wildcard;
         int min, max, error;
         OpenStringSource(theEnv, sourceName, c.text, 0);
         GetToken(theEnv, sourceName, &tkn);
         struct expr *params = ParseProcParameters(theEnv, sourceName, &tkn, nullptr, &wildcard,
                                                   &min, &max, &error, nullptr);
         CloseStringSource(theEnv, sourceName);
         EXPECT_EQ(capture->Take(), c.output);
         EXPECT_EQ(error == FALSE, c.ok);
         if (c.ok)
           {
            EXPECT_EQ(min, c.min);
            EXPECT_EQ(max, c.max);
            // The wildcard has a node in the list but does not count towards min: "(?a ?b $?c)"
            // has min 2 and max -1, yet three nodes.
            EXPECT_EQ(CountArguments(params), c.max == -1 ? c.min + 1 : c.min);
            if (c.wildcard == nullptr)
              { EXPECT_EQ(wildcard, nullptr); }
            else
              { EXPECT_STREQ(ValueToString(wildcard), c.wildcard); }
           }
         else
           { EXPECT_EQ(params, nullptr); }
         // In failing cases this passes null, which ReturnExpression accepts.
         ReturnExpression(theEnv, params);
         ClearFlags();
        }
     }

   // A name check for ParseProcParameters: TRUE refuses the name. It prints its own message, and
   // the expected output shows that the parser adds none. The std::string is needed to compare the
   // characters and not the pointers.
   int RejectBad(void *theEnv, const char *name)
     {
      if (std::string(name) != "bad") return FALSE;
      EnvPrintRouter(theEnv, WERROR, "rejected\n");
      return TRUE;
     }

   TEST_F(ProcCodeTest, ParameterListsStartFromAGivenListAndAskTheCheck)
     {
      const char *texts[] = { "(?x)", "(?x ?self)", "(?x ?bad)" };
      const char *outputs[] = { "", "[PRCCODE7] Duplicate parameter names not allowed.\n", "rejected\n" };
      for (int i = 0; i < 3; i++)
        {
         struct token tkn;
         SYMBOL_HN *wildcard;
         int min, max, error;
         // A new node is made for each round because the parser takes the list over. On success it
         // is the head of the result; on failure the result is null and the test must not return
         // self by itself.
         struct expr *self = GenConstant(theEnv, SINGLE_VARIABLE, EnvAddSymbol(theEnv, "self"));
         OpenStringSource(theEnv, sourceName, texts[i], 0);
         GetToken(theEnv, sourceName, &tkn);
         struct expr *params = ParseProcParameters(theEnv, sourceName, &tkn, self, &wildcard,
                                                   &min, &max, &error, RejectBad);
         CloseStringSource(theEnv, sourceName);
         EXPECT_EQ(capture->Take(), outputs[i]);
         if (i == 0)
           {
            EXPECT_EQ(params, self);
            // The given parameter counts like a written one, so self and ?x together make 2. For
            // the same reason "?self" in the second text is a duplicate.
            EXPECT_EQ(min, 2);
            EXPECT_EQ(max, 2);
           }
         else
           { EXPECT_EQ(params, nullptr); }
         ReturnExpression(theEnv, params);
         ClearFlags();
        }
     }

   TEST_F(ProcCodeTest, ParameterListPrettyPrintHasNoBlankBeforeTheParenthesis)
     {
      struct token tkn;
      SYMBOL_HN *wildcard;
      int min, max, error;
      // Recording has to be on before the first token is read, since tokens enter the buffer as
      // they are scanned and the opening parenthesis would otherwise be lost.
      SetPPBufferStatus(theEnv, TRUE);
      FlushPPBuffer(theEnv);
      OpenStringSource(theEnv, sourceName, "(?a $?b)", 0);
      GetToken(theEnv, sourceName, &tkn);
      struct expr *params = ParseProcParameters(theEnv, sourceName, &tkn, nullptr, &wildcard,
                                                &min, &max, &error, nullptr);
      CloseStringSource(theEnv, sourceName);
      EXPECT_STREQ(GetPPBuffer(theEnv), "(?a $?b)");
      ReturnExpression(theEnv, params);
      SetPPBufferStatus(theEnv, FALSE);
      DestroyPPBuffer(theEnv);
     }

   // One procedure text, the constant arguments it is called with, the result as text, and the
   // messages the run must print. An empty args string is a call without arguments.
   struct BodyCase
     {
      const char *text;
      const char *args;
      const char *result;
      const char *output;
     };

   TEST_F(ProcCodeTest, BodiesReadParametersAndLocals)
     {
      // In the ?old case, ?old takes the argument 5 while ?x is still the parameter; after the
      // bind ?x is the local 9, so ?both is (5 9). Likewise ?w starts as (2) and becomes (2 1).
      // The last two cases parse because the body binds the name somewhere, but they fail when
      // run: a bind without a value unbinds ?x, and ?y is read before its bind with no parameter
      // to fall back on.
      const BodyCase cases[] =
        {
         { "())", "", "FALSE", "" },
         { "(?a) ?a)", "7", "7", "" },
         { "(?a $?rest) ?rest)", "1 2 3", "(2 3)", "" },
         { "(?a $?rest) ?rest)", "1", "()", "" },
         { "($?all) ?all)", "", "()", "" },
         { "(?x) (bind ?y ?x) ?y)", "5", "5", "" },
         /* A local read before its bind is the parameter of the same name. */
         { "(?x) (bind ?old ?x) (bind ?x 9) (bind ?both ?old ?x) ?both)", "5", "(5 9)", "" },
         { "(?a $?w) (bind ?w ?w ?a) ?w)", "1 2", "(2 1)", "" },
         { "() (bind ?x 1 2) ?x)", "", "(1 2)", "" },
         { "(?a) (progn (bind ?x ?a) (bind ?x ?x ?x)) ?x)", "ab", "(ab ab)", "" },
         { "() (bind ?x 1) (bind ?x) ?x)", "", "FALSE",
           "[PRCCODE5] Variable x unbound in deffunction f.\n"
           "[PRCCODE4] Execution halted during the actions of deffunction f.\n" },
         { "() ?y (bind ?y 1))", "", "FALSE",
           "[PRCCODE5] Variable y unbound in deffunction f.\n"
           "[PRCCODE4] Execution halted during the actions of deffunction f.\n" },
        };
      for (const BodyCase &c : cases)
        {
         SCOPED_TRACE(c.text);
         Procedure proc;
         ASSERT_TRUE(Parse(c.text, proc));
         EXPECT_EQ(Call(proc, c.args), c.result);
         EXPECT_EQ(capture->Take(), c.output);
         ClearFlags();
        }
     }

   // The parser drops the progn around a body where it can: no action becomes the symbol FALSE,
   // one action stands alone, and two or more keep the progn. Code that walks a body must expect
   // all three shapes.
   TEST_F(ProcCodeTest, BodiesAreCompacted)
     {
      Procedure empty, single, twoActions;
      ASSERT_TRUE(Parse("())", empty));
      ASSERT_TRUE(Parse("(?a) ?a)", single));
      ASSERT_TRUE(Parse("(?a) ?a ?a)", twoActions));
      EXPECT_EQ(empty.body->type, SYMBOL);
      EXPECT_EQ(empty.body->value, EnvFalseSymbol(theEnv));
      EXPECT_EQ(single.body->type, PROC_PARAM);
      EXPECT_TRUE(IsCallOfFunction(theEnv, twoActions.body, "progn"));
      EXPECT_EQ(empty.lvarcnt, 0);
     }

   TEST_F(ProcCodeTest, LocalsAreNumberedInBindOrder)
     {
      Procedure proc;
      ASSERT_TRUE(Parse("(?p) (bind ?b 1) (bind ?a 2) (bind ?b 3) ?p)", proc));
      // The second bind of ?b reuses number 1, so three binds make two locals.
      EXPECT_EQ(proc.lvarcnt, 2);
      // The body is a progn, so its argument list holds the actions and the next one after the
      // first is (bind ?a 2).
      struct expr *secondBind = proc.body->argList->nextArg;
      ASSERT_EQ(secondBind->type, PROC_BIND);
      EXPECT_EQ(ProcBitMapNumber(secondBind->value), 2u);
      // The name is no longer an argument; it has become the number in the node's value, and the
      // arguments start with the value to bind.
      EXPECT_EQ(secondBind->argList->type, INTEGER);
      // The bind names are collected in a list that all parsers of the environment share, so a
      // finished parse must leave it empty for the next one.
      EXPECT_EQ(ParsedBindNamesEmpty(theEnv), TRUE);
     }

   // Unlike a read before the bind, ?z is neither a parameter nor bound anywhere, so it is refused
   // while parsing. ?x has been noted as a bind name by then, which makes the check for an empty
   // list meaningful on this path.
   TEST_F(ProcCodeTest, UndefinedVariableFailsTheParse)
     {
      Procedure proc;
      EXPECT_FALSE(Parse("(?a) (bind ?x ?a) ?z)", proc));
      EXPECT_EQ(capture->Take(), "\n[PRCCODE3] Undefined variable z referenced in deffunction.\n");
      EXPECT_EQ(proc.body, nullptr);
      EXPECT_EQ(ParsedBindNamesEmpty(theEnv), TRUE);
     }

   TEST_F(ProcCodeTest, VoidOrFailingArgumentLeavesTheCallerFrame)
     {
      EnvDefineFunction(theEnv, "test-void", 'v', PTIEF VoidFunction, "VoidFunction");
      Procedure proc;
      ASSERT_TRUE(Parse("(?a) ?a)", proc));
      struct proceduralPrimitiveData *ppd = ProceduralPrimitiveData(theEnv);

      // Two ways for an argument to fail: the first calls a function that returns no value, the
      // second reads a variable that is not bound. Both must end in the PRCCODE6 line.
      struct
        {
         unsigned short type;
         void *value;
         const char *output;
        }
      cases[] =
        {
         { FUNCTION_CALL, FindFunction(theEnv, "test-void"),
           "[PRCCODE2] Functions without a return value are illegal as deffunction arguments.\n"
           "[PRCCODE6] This error occurred while evaluating arguments for the deffunction f.\n" },
         { SINGLE_VARIABLE, EnvAddSymbol(theEnv, "q"),
           "[EVALUATN1] Variable q is unbound\n"
           "[PRCCODE6] This error occurred while evaluating arguments for the deffunction f.\n" },
        };
      for (auto &c : cases)
        {
         struct expr *argument = GenConstant(theEnv, c.type, c.value);
         EXPECT_EQ(Call(proc, argument), "<not called>");
         EXPECT_EQ(capture->Take(), c.output);
         ReturnExpression(theEnv, argument);
         // Without this the second case would be refused because of the first one's error and
         // would not reach its own message.
         ClearFlags();
        }

      // No frame is in place, just as before the first call. The good call that follows shows that
      // the frame code still works after the failures.
      EXPECT_EQ(ppd->ParamStack, nullptr);
      EXPECT_EQ(ppd->ParameterValues, nullptr);
      EXPECT_EQ(ppd->ProcedureDepth, 0);
      EXPECT_EQ(Call(proc, "3"), "3");
     }

   // The frame holds three arguments, 1, (2 3) and 4, so the multifield takes one position
   // although it has two fields.
   TEST_F(ProcCodeTest, WildcardSplicesMultifieldArguments)
     {
      DATA_OBJECT holder, result, again;
      struct expr *args = Integer(1);
      args->nextArg = MultifieldArgument(holder, { 2, 3 });
      args->nextArg->nextArg = Integer(4);

      PushProcParameters(theEnv, args, 3, "f", "deffunction", UnboundErr);
      GrabProcWildargs(theEnv, &result, 2);
      EXPECT_STREQ(DataObjectToString(theEnv, &result), "(2 3 4)");
      GrabProcWildargs(theEnv, &again, 2);
      // Asking again for the same position gives the same segment and not an equal copy. The check
      // must come before result is filled anew for position 1.
      EXPECT_EQ(again.value, result.value);
      GrabProcWildargs(theEnv, &result, 1);
      EXPECT_STREQ(DataObjectToString(theEnv, &result), "(1 2 3 4)");
      GrabProcWildargs(theEnv, &result, 4);
      // Position 4 lies past the three arguments, so the result is the shared empty multifield
      // with end -1.
      EXPECT_EQ(result.value, ProceduralPrimitiveData(theEnv)->MissingArgumentValue);
      EXPECT_EQ(result.end, -1);

      /* Positions count arguments, not fields. */
      struct expr *reference = GenProcWildcardReference(theEnv, 3);
      EvaluateExpression(theEnv, reference, &result);
      EXPECT_STREQ(DataObjectToString(theEnv, &result), "(4)");
      ReturnExpression(theEnv, reference);
      PopProcParameters(theEnv);
      ReturnExpression(theEnv, args);
     }

   // The result is built inside the frame but read after the pop, so this goes through the steps
   // of Call by hand in order to keep the DATA_OBJECT itself instead of its text.
   TEST_F(ProcCodeTest, ReturnedWildcardOutlivesTheCall)
     {
      Procedure proc;
      ASSERT_TRUE(Parse("(?a $?rest) ?rest)", proc));
      DATA_OBJECT holder, result;
      struct expr *args = Integer(1);
      args->nextArg = MultifieldArgument(holder, { 2, 3 });

      EvaluationData(theEnv)->EvaluationDepth++;
      PushProcParameters(theEnv, args, 2, "f", "deffunction", UnboundErr);
      EvaluateProcActions(theEnv, EnvGetCurrentModule(theEnv), proc.body, proc.lvarcnt, &result, UnboundErr);
      PopProcParameters(theEnv);
      EvaluationData(theEnv)->EvaluationDepth--;
      // Must follow the depth decrease: it moves the value to the caller's level, and without it
      // the cleanup below could reclaim the segment.
      PropagateReturnValue(theEnv, &result);
      ReturnExpression(theEnv, args);

      // The arguments are already returned and garbage is swept before the value is read, so the
      // test fails if the result still leans on storage of the call.
      PeriodicCleanup(theEnv, FALSE, FALSE);
      EXPECT_STREQ(DataObjectToString(theEnv, &result), "(2 3)");
     }

   TEST_F(ProcCodeTest, ParameterExpressionsAndPrintedArguments)
     {
      DATA_OBJECT holder, value;
      struct expr *args = Integer(1);
      args->nextArg = MultifieldArgument(holder, { 2, 3 });
      args->nextArg->nextArg = GenConstant(theEnv, SYMBOL, EnvAddSymbol(theEnv, "x"));
      struct proceduralPrimitiveData *ppd = ProceduralPrimitiveData(theEnv);

      // Without a frame there are no parameters to describe, hence null.
      EXPECT_EQ(GetProcParamExpressions(theEnv), nullptr);
      PushProcParameters(theEnv, args, 3, "f", "deffunction", UnboundErr);
      struct expr *nodes = GetProcParamExpressions(theEnv);
      ASSERT_NE(nodes, nullptr);
      // The nodes are built once for a frame and handed out again on later requests. They belong
      // to the frame, so the test does not return them.
      EXPECT_EQ(GetProcParamExpressions(theEnv), nodes);
      EXPECT_EQ(CountArguments(nodes), 3);
      EXPECT_EQ(nodes->type, INTEGER);
      EXPECT_EQ(nodes->nextArg->type, MULTIFIELD);
      // The multifield node points into the frame's own value array, where index 1 is the second
      // argument. Such nodes are therefore good only until the frame is popped.
      EXPECT_EQ(nodes->nextArg->value, (void *) &ppd->ParameterValues[1]);
      EvaluateExpression(theEnv, nodes->nextArg, &value);
      EXPECT_STREQ(DataObjectToString(theEnv, &value), "(2 3)");

      PrintProcParamArray(theEnv, WTRACE);
      EXPECT_EQ(capture->Take(), " (1 (2 3) x)\n");
      PopProcParameters(theEnv);
      ReturnExpression(theEnv, args);
     }

   TEST_F(ProcCodeTest, FramesNest)
     {
      struct proceduralPrimitiveData *ppd = ProceduralPrimitiveData(theEnv);
      struct expr *outer = Integer(1);
      outer->nextArg = Integer(2);
      struct expr *inner = Integer(3);

      PushProcParameters(theEnv, outer, 2, "f", "deffunction", UnboundErr);
      // Kept to show that the pop brings back this very array and does not evaluate the outer
      // arguments again.
      DATA_OBJECT *outerValues = ppd->ParameterValues;
      PushProcParameters(theEnv, inner, 1, "g", "deffunction", nullptr);
      EXPECT_EQ(ppd->ParameterCount, 1);
      // The inner frame has its own handler, here null; the outer one's must not show through and
      // must return after the pop.
      EXPECT_EQ(ppd->UnboundErrFunc, nullptr);
      EXPECT_EQ(ppd->ProcedureDepth, 2);
      PopProcParameters(theEnv);
      EXPECT_EQ(ppd->ParameterValues, outerValues);
      EXPECT_EQ(ppd->ParameterCount, 2);
      EXPECT_EQ(ppd->UnboundErrFunc, UnboundErr);
      PopProcParameters(theEnv);
      EXPECT_EQ(ppd->ParameterCount, 0);
      EXPECT_EQ(ppd->ProcedureDepth, 0);
      ReturnExpression(theEnv, outer);
      ReturnExpression(theEnv, inner);
     }

   TEST_F(ProcCodeTest, PushUnderAnEvaluationErrorLeavesTheCallerFrame)
     {
      struct proceduralPrimitiveData *ppd = ProceduralPrimitiveData(theEnv);
      struct expr *outer = Integer(1);
      PushProcParameters(theEnv, outer, 1, "f", "deffunction", UnboundErr);
      DATA_OBJECT *outerValues = ppd->ParameterValues;

      // With the error set beforehand the push must add nothing, even though it has no arguments
      // to evaluate. The checks below find the outer frame's array, count, handler and depth
      // unchanged.
      SetEvaluationError(theEnv, TRUE);
      PushProcParameters(theEnv, nullptr, 0, "g", "deffunction", nullptr);
      EXPECT_EQ(ppd->ParameterValues, outerValues);
      EXPECT_EQ(ppd->ParameterCount, 1);
      EXPECT_EQ(ppd->UnboundErrFunc, UnboundErr);
      EXPECT_EQ(ppd->ProcedureDepth, 1);
      ClearFlags();

      // One pop suffices, since the refused push added no frame.
      PopProcParameters(theEnv);
      ReturnExpression(theEnv, outer);
     }

   // The limit is inclusive: MAXIMUM_PROCEDURE_DEPTH frames are accepted and the next push is
   // refused with an evaluation error.
   TEST_F(ProcCodeTest, CallsNestedTooDeeplyAreRefused)
     {
      struct proceduralPrimitiveData *ppd = ProceduralPrimitiveData(theEnv);
      for (int i = 0; i < MAXIMUM_PROCEDURE_DEPTH; i++)
        { PushProcParameters(theEnv, nullptr, 0, "f", "deffunction", UnboundErr); }
      EXPECT_FALSE(GetEvaluationError(theEnv));
      PROC_PARAM_STACK *top = ppd->ParamStack;

      PushProcParameters(theEnv, nullptr, 0, "f", "deffunction", UnboundErr);
      EXPECT_TRUE(GetEvaluationError(theEnv));
      EXPECT_EQ(ppd->ParamStack, top);
      EXPECT_EQ(capture->Take(), "[PRCCODE9] Procedure calls nested deeper than " +
                                 std::to_string(MAXIMUM_PROCEDURE_DEPTH) +
                                 " levels; the call of deffunction f is refused.\n");
      // Pops as many frames as were accepted; the refused push is not counted, so the depth ends
      // at 0.
      for (int i = 0; i < MAXIMUM_PROCEDURE_DEPTH; i++)
        { PopProcParameters(theEnv); }
      EXPECT_EQ(ppd->ProcedureDepth, 0);
      ClearFlags();
     }

   /* A procedure call written in the host: (test-recurse n) runs the body
      of the procedure below with n - 1 as its argument until n is 0, the
      way a deffunction calls itself. */
   Procedure *recursiveProcedure = nullptr;

   // Follows the same steps as Call, but passes the value on to its caller. At n = 2 it pushes a
   // frame holding 1, whose body calls back and pushes one holding 0; the body of that frame calls
   // with 0 and gets 0 without a frame. A call with n thus needs n frames. recursiveProcedure must
   // be set before any call with n above 0.
   void TestRecurse(void *theEnv, DATA_OBJECT_PTR_ARG result)
     {
      vorteInteger n = EnvRtnLong(theEnv, 1);
      if (n <= 0)
        {
         result->type = INTEGER;
         result->value = EnvAddLong(theEnv, 0);
         return;
        }
      struct expr *arg = GenConstant(theEnv, INTEGER, EnvAddLong(theEnv, n - 1));
      EvaluationData(theEnv)->EvaluationDepth++;
      PushProcParameters(theEnv, arg, 1, "recurse", "deffunction", UnboundErr);
      // After a refused push there is no frame to pop, so the result is FALSE and the code goes
      // straight to lowering the depth.
      if (GetEvaluationError(theEnv))
        { SetpType(result, SYMBOL); SetpValue(result, EnvFalseSymbol(theEnv)); }
      else
        {
         EvaluateProcActions(theEnv, EnvGetCurrentModule(theEnv), recursiveProcedure->body,
                             recursiveProcedure->lvarcnt, result, UnboundErr);
         PopProcParameters(theEnv);
        }
      EvaluationData(theEnv)->EvaluationDepth--;
      // Done after the depth is lowered, so the result survives at the level of the body that
      // asked for it.
      PropagateReturnValue(theEnv, result);
      ReturnExpression(theEnv, arg);
     }

   TEST_F(ProcCodeTest, DeepRecursionWithinTheLimitCompletes)
     {
      // Return type 'u' lets the function set the type itself through the DATA_OBJECT, since it
      // yields either an integer or the symbol FALSE.
      EnvDefineFunction(theEnv, "test-recurse", 'u', PTIEF TestRecurse, "TestRecurse");
      Procedure proc;
      /* Each level nests several control functions, as real bodies do. */
      ASSERT_TRUE(Parse("(?n) (while TRUE (switch ?n (case -5 then (bind ?r 0)) "
                        "(default (if TRUE then (progn (loop-for-count 1 do "
                        "(bind ?r (test-recurse ?n))))))) (break)) ?r)", proc));
      recursiveProcedure = &proc;

      struct expr *call = GenConstant(theEnv, FUNCTION_CALL, FindFunction(theEnv, "test-recurse"));
      call->argList = Integer(MAXIMUM_PROCEDURE_DEPTH);
      DATA_OBJECT result;
      EvaluateExpression(theEnv, call, &result);
      EXPECT_STREQ(DataObjectToString(theEnv, &result), "0");
      EXPECT_EQ(capture->Take(), "");

      // One more than the limit needs one frame too many. The innermost push is refused and the
      // evaluation ends with FALSE.
      call->argList->value = EnvAddLong(theEnv, MAXIMUM_PROCEDURE_DEPTH + 1);
      EvaluateExpression(theEnv, call, &result);
      EXPECT_STREQ(DataObjectToString(theEnv, &result), "FALSE");
      std::string output = capture->Take();
      // Only the start is compared, because the enclosing bodies may add their own messages after
      // the first one.
      EXPECT_EQ(output.find("[PRCCODE9]"), 0u);
      ReturnExpression(theEnv, call);
      // The pointer refers to a local of this test, so it is reset before that local goes away.
      recursiveProcedure = nullptr;
      ClearFlags();
     }

   /* A variable hook that reads ?g as the constant 42. */
   int GlobalAs42(void *theEnv, struct expr *node, void *)
     {
      if ((node->type != SINGLE_VARIABLE) || (std::string(ValueToString(node->value)) != "g"))
        { return 0; }
      node->type = INTEGER;
      node->value = EnvAddLong(theEnv, 42);
      return 1;
     }

   // A variable hook answers 1 when it has rewritten the node, 0 to leave the variable to the
   // parser and -1 to fail the parse. This one prints nothing, so the PRCCODE3 message in the test
   // comes from the parser.
   int RefuseAll(void *, struct expr *node, void *)
     { return (node->type == SINGLE_VARIABLE) ? -1 : 0; }

   TEST_F(ProcCodeTest, VariableHookSuppliesValuesAndFallbacks)
     {
      Procedure direct, fallback, refused;
      ASSERT_TRUE(Parse("() ?g)", direct, GlobalAs42));
      EXPECT_EQ(Call(direct, ""), "42");
      // ?g is read before its bind, so the hook's 42 stands in for the missing local. After the
      // bind the local 1 is used, which gives (42 1). The hook answers 0 for ?r, which stays an
      // ordinary local.
      ASSERT_TRUE(Parse("() (bind ?r ?g) (bind ?g 1) (bind ?r ?r ?g) ?r)", fallback, GlobalAs42));
      EXPECT_EQ(Call(fallback, ""), "(42 1)");
      EXPECT_FALSE(Parse("() ?h)", refused, RefuseAll));
      EXPECT_EQ(capture->Take(), "\n[PRCCODE3] Undefined variable h referenced in deffunction.\n");
     }

   /* A bind hook that takes binds of ?s: the call becomes a progn of its
      values, so ?s is no local. */
   int TakeBindOfS(void *theEnv, struct expr *bindCall, void *)
     {
      // The first argument of the bind call is still the variable's name at this point. The
      // answers are those of a variable hook: -1 fails the parse, 0 keeps the bind as a local, 1
      // says it has been taken.
      if (std::string(ValueToString(bindCall->argList->value)) == "fail") return -1;
      if (std::string(ValueToString(bindCall->argList->value)) != "s") return 0;
      struct expr *name = bindCall->argList;
      bindCall->value = FindFunction(theEnv, "progn");
      bindCall->argList = name->nextArg;
      // The name node is cut off first because ReturnExpression also frees the nodes linked behind
      // it, and those are now the arguments of the progn.
      name->nextArg = nullptr;
      ReturnExpression(theEnv, name);
      return 1;
     }

   TEST_F(ProcCodeTest, BindHookTakesBindsAwayFromTheLocals)
     {
      Procedure proc, failing;
      ASSERT_TRUE(Parse("() (bind ?s 5) (bind ?t 6) ?t)", proc, nullptr, TakeBindOfS));
      // ?s was taken by the hook and gets no number, so ?t is the only local.
      EXPECT_EQ(proc.lvarcnt, 1);
      EXPECT_EQ(Call(proc, ""), "6");
      EXPECT_FALSE(Parse("() (bind ?fail 5))", failing, nullptr, TakeBindOfS));
      EXPECT_EQ(ParsedBindNamesEmpty(theEnv), TRUE);
     }

   // Positions start at 1 and 0 means not found. The wildcard comes after the ordinary parameters,
   // so with ?a and ?b it is 3, and without a wildcard its name is unknown. Symbols are kept once
   // for each text, so the new "b" matches the one in the list.
   TEST_F(ProcCodeTest, FindProcParameterCountsTheWildcard)
     {
      struct expr *params = GenConstant(theEnv, SINGLE_VARIABLE, EnvAddSymbol(theEnv, "a"));
      params->nextArg = GenConstant(theEnv, SINGLE_VARIABLE, EnvAddSymbol(theEnv, "b"));
      SYMBOL_HN *wildcard = (SYMBOL_HN *) EnvAddSymbol(theEnv, "w");
      EXPECT_EQ(FindProcParameter((SYMBOL_HN *) EnvAddSymbol(theEnv, "b"), params, wildcard), 2);
      EXPECT_EQ(FindProcParameter(wildcard, params, wildcard), 3);
      EXPECT_EQ(FindProcParameter((SYMBOL_HN *) EnvAddSymbol(theEnv, "z"), params, wildcard), 0);
      EXPECT_EQ(FindProcParameter(wildcard, params, nullptr), 0);
      ReturnExpression(theEnv, params);
     }

   TEST_F(ProcCodeTest, BodyRunsInTheGivenModule)
     {
      // Defining a module makes it the current one, so the body is parsed in A and then run in
      // MAIN.
      Run("(defmodule A)");
      struct defmodule *moduleA = EnvGetCurrentModule(theEnv);
      struct defmodule *mainModule = EnvFindDefmodule(theEnv, "MAIN");
      ASSERT_NE(moduleA, mainModule);
      Procedure proc;
      ASSERT_TRUE(Parse("() (get-current-module))", proc));
      DATA_OBJECT result;
      // No frame is pushed, as the body reads no parameter, and the handler can be null because
      // there is no variable to report as unbound.
      EvaluateProcActions(theEnv, mainModule, proc.body, proc.lvarcnt, &result, nullptr);
      EXPECT_STREQ(DataObjectToString(theEnv, &result), "MAIN");
      // The caller's module must be back in place after the run.
      EXPECT_EQ(EnvGetCurrentModule(theEnv), moduleA);
     }

   TEST_F(ProcCodeTest, BindNameList)
     {
      SYMBOL_HN *a = (SYMBOL_HN *) EnvAddSymbol(theEnv, "a");
      SYMBOL_HN *b = (SYMBOL_HN *) EnvAddSymbol(theEnv, "b");
      SYMBOL_HN *c = (SYMBOL_HN *) EnvAddSymbol(theEnv, "c");
      struct expr *one = Integer(1);
      struct expr *word = GenConstant(theEnv, SYMBOL, EnvAddSymbol(theEnv, "x"));

      EXPECT_TRUE(ParsedBindNamesEmpty(theEnv));
      // AddBindName answers the position of the name, counted from 1. A repeated name keeps its
      // position and has its constraints united with the earlier ones, so ?a ends up allowing
      // integers and symbols. The test does not return the records it passes in.
      EXPECT_EQ(AddBindName(theEnv, a, ExpressionToConstraintRecord(theEnv, one)), 1);
      EXPECT_EQ(AddBindName(theEnv, b, nullptr), 2);
      EXPECT_EQ(AddBindName(theEnv, a, ExpressionToConstraintRecord(theEnv, word)), 1);
      EXPECT_EQ(CountParsedBindNames(theEnv), 2);
      struct constraintRecord *united = FindBindConstraints(theEnv, a);
      ASSERT_NE(united, nullptr);
      EXPECT_TRUE(united->integersAllowed);
      EXPECT_TRUE(united->symbolsAllowed);
      EXPECT_FALSE(united->stringsAllowed);
      EXPECT_EQ(FindBindConstraints(theEnv, b), nullptr);

      // Puts the list aside the way a nested parse has to: the inner list numbers from 1 again and
      // is cleared before the saved one returns. Clearing after the restore would lose the outer
      // names.
      struct BindInfo *saved = GetParsedBindNames(theEnv);
      SetParsedBindNames(theEnv, nullptr);
      EXPECT_EQ(AddBindName(theEnv, c, nullptr), 1);
      ClearParsedBindNames(theEnv);
      SetParsedBindNames(theEnv, saved);

      EXPECT_EQ(SearchParsedBindNames(theEnv, c), 0);
      RemoveParsedBindName(theEnv, a);
      // Removing ?a moves ?b from position 2 to 1, so a position obtained before a removal no
      // longer holds.
      EXPECT_EQ(SearchParsedBindNames(theEnv, b), 1);
      EXPECT_EQ(SearchParsedBindNames(theEnv, a), 0);
      ClearParsedBindNames(theEnv);
      EXPECT_TRUE(ParsedBindNamesEmpty(theEnv));
      ReturnExpression(theEnv, one);
      ReturnExpression(theEnv, word);
     }

   // A bind outside a procedure has no frame to live in, so its value is kept by the environment
   // until FlushBindList removes it. The printed (1 2) is the value of the bind call itself.
   TEST_F(ProcCodeTest, CommandLevelBindingsLastUntilFlushed)
     {
      DATA_OBJECT value;
      SYMBOL_HN *x = (SYMBOL_HN *) EnvAddSymbol(theEnv, "x");
      RouteCommand(theEnv, "(bind ?x 1 2)", TRUE);
      EXPECT_EQ(capture->Take(), "(1 2)\n");
      ASSERT_TRUE(GetBoundVariable(theEnv, &value, x));
      EXPECT_STREQ(DataObjectToString(theEnv, &value), "(1 2)");
      FlushBindList(theEnv);
      EXPECT_FALSE(GetBoundVariable(theEnv, &value, x));
     }

   /* The text the parsers record for ppdeffunction and save. */
   TEST_F(ProcCodeTest, PrettyPrintTexts)
     {
      // Input on the left, recorded text on the right. Blanks count: the comparison is exact, down
      // to the blank after "default" and the two before "do" when the loop has a range in
      // parentheses.
      const char *texts[][2] =
        {
         { "(if ?x then a else b)", "(if ?x\n   then\n   a\n   else\n   b)" },
         { "(if ?x then a)", "(if ?x\n   then\n   a)" },
         { "(while ?x do a)", "(while ?x do\n   a)" },
         { "(while ?x (get-current-module))", "(while ?x\n   (get-current-module))" },
         { "(switch ?x (case 1 then a) (default b))",
           "(switch ?x\n   (case 1 then\n      a)\n   (default \n      b))" },
         { "(progn a b)", "(progn\n   a\n   b)" },
         { "(return ?x)", "(return ?x)" },
         { "(loop-for-count (?i 5) do)", "(loop-for-count (?i 5)  do)" },
         { "(loop-for-count (?i 2 5) do)", "(loop-for-count (?i 2 5)  do)" },
         { "(loop-for-count 3 do)", "(loop-for-count 3 do)" },
        };
      for (auto &text : texts)
        {
         SCOPED_TRACE(text[0]);
         struct token tkn;
         // Without this the (return ?x) text would be refused by its parser. It is switched off
         // again after the loop.
         ExpressionData(theEnv)->ReturnAllowed = TRUE;
         SetPPBufferStatus(theEnv, TRUE);
         FlushPPBuffer(theEnv);
         OpenStringSource(theEnv, sourceName, text[0], 0);
         // Reads the opening parenthesis, since Function1Parse starts at the function name. The
         // buffer is emptied first so that the parenthesis is the first thing recorded.
         GetToken(theEnv, sourceName, &tkn);
         struct expr *call = Function1Parse(theEnv, sourceName);
         CloseStringSource(theEnv, sourceName);
         EXPECT_NE(call, nullptr);
         EXPECT_STREQ(GetPPBuffer(theEnv), text[1]);
         ReturnExpression(theEnv, call);
         // Keeps names noted in one round from being seen in the next.
         ClearParsedBindNames(theEnv);
        }
      ExpressionData(theEnv)->ReturnAllowed = FALSE;
      SetPPBufferStatus(theEnv, FALSE);
      DestroyPPBuffer(theEnv);
     }
  }
