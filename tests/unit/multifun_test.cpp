/*
 * Covers the calls that delete, replace and insert fields, the search for a sequence of fields,
 * and the progn$ loop with its parser. The edits take indices that count from 1 within the
 * source's range, not within its whole segment, and build their result in a new segment. Symbols
 * and Symbol make the operands, and Text flattens a result so that it can be compared as one
 * string. A rejected index shows as a false result and a message in the captured output.
 */
#include "fixture.h"

#include <initializer_list>
#include <string>

namespace
  {
   class MultifunTest : public EnvironmentTest
     {
      protected:
         /* An ephemeral multifield of symbols, as a value of the range
            first..last (1-based) of it. */
         DATA_OBJECT Symbols(std::initializer_list<const char *> names, long first = 1, long last = -1)
           {
            struct multifield *theSegment = (struct multifield *) EnvCreateMultifield(theEnv, (long) names.size());
            long position = 1;
            for (const char *name : names)
              {
               SetMFType(theSegment, position, SYMBOL);
               SetMFValue(theSegment, position++, EnvAddSymbol(theEnv, name));
              }
            // A negative last stands for the end of the list. An explicit 0 is kept, so first 1
            // and last 0 give the empty range 0..-1.
            if (last < 0) last = (long) names.size();
            DATA_OBJECT value = { nullptr, MULTIFIELD, theSegment, first - 1, last - 1, nullptr };
            return value;
           }

         DATA_OBJECT Symbol(const char *name)
           {
            DATA_OBJECT value = { nullptr, SYMBOL, EnvAddSymbol(theEnv, name), 0, 0, nullptr };
            return value;
           }

         /* The fields of a value's range, separated by blanks. */
         std::string Text(const DATA_OBJECT &value)
           {
            // Reads each value as a symbol, so it suits only multifields whose fields hold text.
            // An empty range gives an empty string.
            std::string text;
            for (long i = value.begin; i <= value.end; i++)
              {
               if (! text.empty()) text += " ";
               text += ValueToString(GetMFValue(value.value, i + 1));
              }
            return text;
           }
     };
  }

TEST_F(MultifunTest, EditsBuildNewMultifieldsFromTheSourceRange)
  {
   // The range covers a, b and c, so index 1 means a. If w or z turns up in a result, the edit has
   // used the segment instead of the range.
   DATA_OBJECT source = Symbols({ "w", "a", "b", "c", "z" }, 2, 4);
   DATA_OBJECT result;

   ASSERT_TRUE(DeleteMultiValueField(theEnv, &result, &source, 2, 2, "f"));
   EXPECT_EQ(Text(result), "a c");
   EXPECT_EQ(result.begin, 0);
   EXPECT_NE(result.value, source.value);
   EXPECT_EQ(GetMultifieldList(theEnv), result.value);

   DATA_OBJECT pair = Symbols({ "x", "y" });
   ASSERT_TRUE(ReplaceMultiValueField(theEnv, &result, &source, 1, 2, &pair, "f"));
   EXPECT_EQ(Text(result), "x y c");
   DATA_OBJECT single = Symbol("q");
   // A replacement that is no multifield counts as one field.
   ASSERT_TRUE(ReplaceMultiValueField(theEnv, &result, &source, 3, 3, &single, "f"));
   EXPECT_EQ(Text(result), "a b q");

   ASSERT_TRUE(InsertMultiValueField(theEnv, &result, &source, 1, &pair, "f"));
   EXPECT_EQ(Text(result), "x y a b c");
   // An insertion index beyond the end is no error; the value is appended.
   ASSERT_TRUE(InsertMultiValueField(theEnv, &result, &source, 99, &single, "f"));
   EXPECT_EQ(Text(result), "a b c q");

   EXPECT_EQ(Text(source), "a b c");
   EXPECT_EQ(capture->Take(), "");
  }

TEST_F(MultifunTest, ResultMayBeTheSource)
  {
   DATA_OBJECT value = Symbols({ "a", "b", "c" });
   DATA_OBJECT pair = Symbols({ "x", "y" });
   // Source and result are the same object, so an edit has to finish reading before it stores its
   // result. The steps give a x y c, then x y c, then x x y y c.
   ASSERT_TRUE(ReplaceMultiValueField(theEnv, &value, &value, 2, 2, &pair, nullptr));
   ASSERT_TRUE(DeleteMultiValueField(theEnv, &value, &value, 1, 1, nullptr));
   ASSERT_TRUE(InsertMultiValueField(theEnv, &value, &value, 2, &pair, nullptr));
   EXPECT_EQ(Text(value), "x x y y c");
  }

TEST_F(MultifunTest, MissingSourceReadsAsEmpty)
  {
   DATA_OBJECT result;
   DATA_OBJECT pair = Symbols({ "x", "y" });
   // A null source acts as a multifield of no fields, so index 3 lies past the end and the pair is
   // simply appended, in a segment of its own.
   ASSERT_TRUE(InsertMultiValueField(theEnv, &result, nullptr, 3, &pair, "slot-insert$"));
   EXPECT_EQ(Text(result), "x y");
   EXPECT_NE(result.value, pair.value);

   // With no fields there is no valid index to delete, which the message shows as the range 1..0.
   EXPECT_FALSE(DeleteMultiValueField(theEnv, &result, nullptr, 1, 1, "slot-delete$"));
   EXPECT_EQ(capture->Take(), "[MULTIFUN1] Multifield index 1 out of range 1..0 in function slot-delete$.\n");
  }

TEST_F(MultifunTest, RangeErrorsReportAndSetNoFlag)
  {
   DATA_OBJECT source = Symbols({ "a", "b" });
   // Preset to a symbol, so that the check at the end can tell whether a failing edit wrote to its
   // result.
   DATA_OBJECT result = Symbol("untouched");
   DATA_OBJECT single = Symbol("q");

   struct
     {
      long rb, re;
      const char *message;
     } cases[] =
     {
      { 0, 1, "[MULTIFUN1] Multifield index range 0..1 out of range 1..2 in function f.\n" },
      { 2, 1, "[MULTIFUN1] Multifield index range 2..1 out of range 1..2 in function f.\n" },
      { 3, 3, "[MULTIFUN1] Multifield index 3 out of range 1..2 in function f.\n" },
     };
   for (const auto &c : cases)
     {
      SCOPED_TRACE(c.message);
      EXPECT_FALSE(DeleteMultiValueField(theEnv, &result, &source, c.rb, c.re, "f"));
      EXPECT_EQ(capture->Take(), c.message);
      EXPECT_FALSE(ReplaceMultiValueField(theEnv, &result, &source, c.rb, c.re, &single, "f"));
      EXPECT_EQ(capture->Take(), c.message);
     }
   // For an insertion the valid range reaches 3 with two fields, since a value may also go after
   // the last one. A null function name leaves out that part of the message.
   EXPECT_FALSE(InsertMultiValueField(theEnv, &result, &source, -1, &single, nullptr));
   EXPECT_EQ(capture->Take(), "[MULTIFUN1] Multifield index -1 out of range 1..3.\n");

   EXPECT_EQ(result.type, SYMBOL);
   EXPECT_FALSE(GetEvaluationError(theEnv));
   EXPECT_FALSE(GetHaltExecution(theEnv));
  }

TEST_F(MultifunTest, SearchHonoursOrderSequencesAndExclusions)
  {
   DATA_OBJECT list = Symbols({ "a", "b", "c", "b", "c" });
   DATA_OBJECT sought[2] = { Symbols({ "b", "c" }), Symbol("c") };
   long si = 0, ei = 0;

   // The earliest position wins: b c starts at 2, before the single c at 3, and the answer 2..3
   // counts from 1.
   ASSERT_TRUE(FindDOsInSegment(sought, 2, &list, &si, &ei, nullptr, 0));
   EXPECT_EQ(si, 2);
   EXPECT_EQ(ei, 3);

   /* An occurrence that ends inside an excluded range is passed over. */
   long excluded[2] = { 3, 3 };
   // The exclusions are pairs of bounds, here the one pair 3..3. That rules out b c at 2..3 and c
   // at 3, so the next find is b c at 4..5.
   ASSERT_TRUE(FindDOsInSegment(sought, 2, &list, &si, &ei, excluded, 1));
   EXPECT_EQ(si, 4);
   EXPECT_EQ(ei, 5);

   // c also matches the last field, where the comparison with d must stop instead of reading past
   // the list.
   DATA_OBJECT tooLong = Symbols({ "c", "d" });
   EXPECT_FALSE(FindDOsInSegment(&tooLong, 1, &list, &si, &ei, nullptr, 0));

   // An empty sequence matches at once, before the first field, and is reported as 1..0.
   DATA_OBJECT empty = Symbols({ "x" }, 1, 0);
   ASSERT_TRUE(FindDOsInSegment(&empty, 1, &list, &si, &ei, nullptr, 0));
   EXPECT_EQ(si, 1);
   EXPECT_EQ(ei, 0);

   // An empty range cannot touch an exclusion. 3..4 begins inside the excluded field and 2..3 ends
   // inside it, so both fail.
   EXPECT_TRUE(MVRangeCheck(1, 0, excluded, 1));
   EXPECT_FALSE(MVRangeCheck(3, 4, excluded, 1));
   EXPECT_FALSE(MVRangeCheck(2, 3, excluded, 1));
  }

/* The value of the last action is made one level deeper than progn$ runs;
   it must survive the collection that follows that action. */
TEST_F(MultifunTest, PrognValueSurvivesTheCleanupAfterItsAction)
  {
   // Without the heuristics, cleanup does not wait for a threshold, so a value that is not
   // protected would really be collected here.
   SetGarbageCollectionHeuristics(theEnv, FALSE);
   // The last action runs with index 2, and the sum 1002 is the value of the whole loop.
   EXPECT_EQ(Run("(progn$ (?f (create$ a b)) (+ ?f-index 1000))"), "1002\n");
   EXPECT_EQ(Run("(progn$ (?f (create$ a b)) (implode$ (create$ ?f ?f-index)))"), "\"b 2\"\n");
   EXPECT_EQ(MultifieldFunctionData(theEnv)->PrognFieldStack, nullptr);
  }

TEST_F(MultifunTest, PrognParserRewritesFieldReferencesByDepth)
  {
   struct token theToken;
   OpenStringSource(theEnv, "progn-test", "(progn$ (?f ?l) (progn$ (?g (create$ ?f)) ?f ?g-index ?f-index))", 0);
   // Function1Parse expects the opening parenthesis to have been read already and starts at the
   // function name.
   GetToken(theEnv, "progn-test", &theToken);
   struct expr *top = Function1Parse(theEnv, "progn-test");
   CloseStringSource(theEnv, "progn-test");
   ASSERT_NE(top, nullptr);

   // The loop's list is its first argument and the actions follow, so inner is the first action of
   // the outer loop. innerList is the ?f within create$, and references starts the three actions
   // of the inner loop.
   struct expr *inner = top->argList->nextArg;
   struct expr *innerList = inner->argList->argList;
   struct expr *references = inner->argList->nextArg;
   struct
     {
      struct expr *node;
      const char *reader;
      vorteInteger depth;
     } expected[] =
     {
      { innerList, "(get-progn$-field)", 1 },
      { references, "(get-progn$-field)", 1 },
      { references->nextArg, "(get-progn$-index)", 0 },
      { references->nextArg->nextArg, "(get-progn$-index)", 1 },
     };
   // The depth counts loops outwards from the reference: ?g-index belongs to the inner loop and
   // gets 0, ?f-index gets 1. The ?f in the inner loop's list already gets 1.
   for (const auto &e : expected)
     {
      ASSERT_EQ(e.node->type, FUNCTION_CALL);
      EXPECT_STREQ(ValueToString(ExpressionFunctionCallName(e.node)), e.reader);
      EXPECT_EQ(ValueToLong(e.node->argList->value), e.depth);
     }
   ReturnExpression(theEnv, top);
  }
