/*
 * Tests the registration of pattern parsers, the reserved pattern symbols, the parsing of field
 * restrictions, the walk over pattern entities and the copying of parse nodes. The restriction
 * tests share a helper that feeds text to RestrictionParse and leaves the resulting tree with the
 * fixture, which releases it. In that tree, bottom leads from a field to its first alternative and
 * from there to the next, while right joins terms that must hold together. For a multifield slot,
 * bottom leads to the first item and right to the items after it.
 */
#include "fixture.h"

#include <string>
#include <vector>

#include "factmngr.h"
#include "pattern.h"
#include "tmpltdef.h"
#include "tmpltutl.h"

namespace
  {
   const char *const restrictionSource = "t-restriction";

   /* A parser record that recognises nothing. */
   struct patternParser *TestParser(void *theEnv, const char *name, int priority)
     {
      // get_struct does not clear the memory it hands out, so the empty assignment must come
      // first; the fields not set below then stay null or zero.
      struct patternParser *theParser = get_struct(theEnv, patternParser);
      *theParser = {};
      theParser->name = name;
      theParser->priority = priority;
      return theParser;
     }

   std::vector<std::string> ParserNames(void *theEnv)
     {
      std::vector<std::string> names;
      // Following next gives the order of the list, which goes by priority and differs from the
      // numbering in positionInArray.
      for (struct patternParser *p = PatternData(theEnv)->PatternParserList; p != nullptr; p = p->next)
        { names.push_back(p->name); }
      return names;
     }

   /* The bound of a cardinality expression: its integer, or -1 for an
      infinity. */
   long Bound(struct expr *theBound)
     { return (theBound->type == INTEGER) ? (long) ValueToLong(theBound->value) : -1; }
  }

class PatternTest : public EnvironmentTest
  {
   protected:
      void TearDown() override
        {
         // The tree was allocated from this environment, so it has to be returned before the base
         // class takes the environment down.
         ReturnLHSParseNodes(theEnv, parsed);
         EnvironmentTest::TearDown();
        }

      /* Parses the restrictions of text (ending with ")") as a single-field
         or multifield slot. */
      struct lhsParseNode *Restriction(const char *text, bool multifieldSlot,
                                       struct constraintRecord *slotConstraints = nullptr)
        {
         // Each call releases the tree of the call before. Pointers into an earlier result are
         // dead from here on, so a test must finish with one tree before it parses the next.
         ReturnLHSParseNodes(theEnv, parsed);
         OpenStringSource(theEnv, restrictionSource, text, 0);
         struct token theToken;
         // RestrictionParse expects its first token to have been read already by the caller.
         GetToken(theEnv, restrictionSource, &theToken);
         parsed = RestrictionParse(theEnv, restrictionSource, &theToken, multifieldSlot, nullptr, 1,
                                   slotConstraints, multifieldSlot ? 1 : 0);
         // Closed after a failed parse as well, so that the next call can open a source of the
         // same name.
         CloseStringSource(theEnv, restrictionSource);
         return parsed;
        }

      struct constraintRecord *SlotConstraints(const char *templateName, const char *slotName)
        {
         // The template and the slot must both exist, because the result of FindSlot is
         // dereferenced at once. The record returned is the slot's own, not a copy, so the caller
         // must not release it.
         struct deftemplate *theTemplate = (struct deftemplate *) EnvFindDeftemplate(theEnv, templateName);
         return FindSlot(theTemplate, (struct symbolHashNode *) EnvAddSymbol(theEnv, slotName), nullptr)->constraints;
        }

      // Null before the first parse and after a failed one.
      struct lhsParseNode *parsed = nullptr;
  };

TEST_F(PatternTest, ParsersAreNumberedInOrderAndListedByPriority)
  {
   // The built-in parsers are already numbered, so the three added here get first, first + 1 and
   // first + 2, whatever their priorities.
   int first = PatternData(theEnv)->PatternParserCount;
   ASSERT_EQ(GetPatternParser(theEnv, 0), FindPatternParser(theEnv, "facts"));

   ASSERT_TRUE(AddPatternParser(theEnv, TestParser(theEnv, "low", -5)));
   ASSERT_TRUE(AddPatternParser(theEnv, TestParser(theEnv, "high", 30)));
   ASSERT_TRUE(AddPatternParser(theEnv, TestParser(theEnv, "zero", 0)));

   EXPECT_EQ(FindPatternParser(theEnv, "low")->positionInArray, first);
   EXPECT_EQ(FindPatternParser(theEnv, "zero")->positionInArray, first + 2);
   EXPECT_EQ(GetPatternParser(theEnv, first + 1), FindPatternParser(theEnv, "high"));
   // Higher priorities come first: high (30) leads the list, zero (0) comes before low (-5), and
   // the built-in parsers keep their places among them.
   EXPECT_EQ(ParserNames(theEnv), (std::vector<std::string> { "high", "objects", "zero", "facts", "low" }));
  }

TEST_F(PatternTest, ANinthParserIsRefusedAndNotNumbered)
  {
   // The loop starts from the parsers already registered and fills the remaining places. Repeated
   // names are accepted.
   while (PatternData(theEnv)->PatternParserCount < MAXIMUM_NUMBER_OF_PATTERNS)
     { ASSERT_TRUE(AddPatternParser(theEnv, TestParser(theEnv, "filler", 1))); }

   struct patternParser *ninth = TestParser(theEnv, "ninth", 1);
   // No real position is negative, so an unchanged -7 proves that the refused parser was never
   // given a number.
   ninth->positionInArray = -7;
   EXPECT_FALSE(AddPatternParser(theEnv, ninth));
   EXPECT_EQ(ninth->positionInArray, -7);
   EXPECT_EQ(PatternData(theEnv)->PatternParserCount, MAXIMUM_NUMBER_OF_PATTERNS);
   EXPECT_EQ(FindPatternParser(theEnv, "ninth"), nullptr);
   // A refused record still belongs to the caller, which has to return it to the pool.
   rtn_struct(theEnv, patternParser, ninth);
  }

TEST_F(PatternTest, ReservedSymbolsAreReservedForEveryoneButTheirOwner)
  {
   AddReservedPatternSymbol(theEnv, "mine", "owner");
   // A null askedBy stands for no particular owner. Built-in symbols such as and are reserved
   // whoever asks; mine is free to "owner" alone.
   struct { const char *symbol; const char *askedBy; intBool reserved; } cases[] =
     {
      { "and", nullptr, TRUE }, { "and", "deftemplate", TRUE }, { "forall", "owner", TRUE },
      { "mine", "owner", FALSE }, { "mine", "deftemplate", TRUE }, { "mine", nullptr, TRUE },
      { "plain", "deftemplate", FALSE },
     };
   for (const auto &theCase : cases)
     {
      EXPECT_EQ(ReservedPatternSymbol(theEnv, theCase.symbol, theCase.askedBy), theCase.reserved)
        << theCase.symbol << " " << (theCase.askedBy ? theCase.askedBy : "none");
     }

   ReservedPatternSymbolErrorMsg(theEnv, "and", "a deftemplate name");
   EXPECT_EQ(capture->Take(),
             "\n[PATTERN1] The symbol and has special meaning\nand may not be used as a deftemplate name.\n");
  }

TEST_F(PatternTest, ABindingVariableHoldsItsAlternatives)
  {
   // The leading ?x becomes the field itself. Its alternatives hang below it: ~red at bottom, then
   // blue at the bottom of that. The negation belongs to red only.
   struct lhsParseNode *field = Restriction("?x&~red|blue)", false);
   ASSERT_NE(field, nullptr);
   EXPECT_EQ(field->type, SINGLE_VARIABLE);
   EXPECT_TRUE(field->bindingVariable);
   ASSERT_NE(field->bottom, nullptr);
   EXPECT_EQ(field->bottom->type, SYMBOL);
   EXPECT_TRUE(field->bottom->negated);
   ASSERT_NE(field->bottom->bottom, nullptr);
   EXPECT_STREQ(ValueToString(field->bottom->bottom->value), "blue");
   EXPECT_FALSE(field->bottom->bottom->negated);
  }

TEST_F(PatternTest, AFieldWithoutLeadingVariableIsAWildcard)
  {
   // With no variable in front, the parser supplies a wildcard as the field, so the first constant
   // is found at bottom here too.
   struct lhsParseNode *constants = Restriction("red|blue)", false);
   ASSERT_NE(constants, nullptr);
   EXPECT_EQ(constants->type, SINGLE_WILDCARD);
   EXPECT_FALSE(constants->bindingVariable);
   EXPECT_STREQ(ValueToString(constants->bottom->value), "red");
   EXPECT_STREQ(ValueToString(constants->bottom->bottom->value), "blue");

   // A negated variable binds nothing, so it goes below the wildcard as a constraint instead of
   // becoming the field.
   struct lhsParseNode *negated = Restriction("~?x)", false);
   ASSERT_NE(negated, nullptr);
   EXPECT_EQ(negated->type, SINGLE_WILDCARD);
   EXPECT_EQ(negated->bottom->type, SINGLE_VARIABLE);
   EXPECT_TRUE(negated->bottom->negated);

   // Terms joined by & form a single alternative: ~blue is to the right of red, and there is
   // nothing below red.
   struct lhsParseNode *terms = Restriction("?x&red&~blue)", false);
   ASSERT_NE(terms, nullptr);
   EXPECT_STREQ(ValueToString(terms->bottom->value), "red");
   EXPECT_STREQ(ValueToString(terms->bottom->right->value), "blue");
   EXPECT_EQ(terms->bottom->bottom, nullptr);
  }

TEST_F(PatternTest, SingleAndMultifieldConstraintsDoNotMix)
  {
   // The variable stands for many fields and the constant abc for one, so the parse fails with
   // null.
   EXPECT_EQ(Restriction("$?x&abc)", false), nullptr);
   EXPECT_EQ(capture->Take(),
             "\n[PATTERN2] Single and multifield constraints cannot be mixed in a field constraint\n");

   EXPECT_NE(Restriction("?x&:(> ?x 1))", false), nullptr);
   // The return type of the called function decides: + gives a single value and is refused beside
   // $?x, while create$ gives a multifield and is accepted.
   EXPECT_EQ(Restriction("$?x&=(+ 1 2))", false), nullptr);
   EXPECT_NE(Restriction("$?x&=(create$ a))", false), nullptr);
   // Discards the error text of the refused + call, which this test does not compare.
   capture->Take();
  }

TEST_F(PatternTest, ATermThatCannotStartIsASyntaxError)
  {
   // A wildcard may follow neither ~ nor &, and a closing parenthesis alone holds no term at all.
   for (const char *text : { "~?)", "?x&$?)", ")" })
     {
      EXPECT_EQ(Restriction(text, false), nullptr) << text;
      EXPECT_EQ(capture->Take(), "\n[PRNTUTIL2] Syntax Error:  Check appropriate syntax for defrule.\n") << text;
     }
  }

TEST_F(PatternTest, ItemsOfAMultifieldSlotAreCounted)
  {
   // The slot node is the head, with ?a at its bottom and $?b and ?c reached through right.
   struct lhsParseNode *slotNode = Restriction("?a $?b ?c)", true);
   ASSERT_NE(slotNode, nullptr);
   EXPECT_TRUE(slotNode->multifieldSlot);
   EXPECT_EQ(slotNode->index, 1);

   struct lhsParseNode *middle = slotNode->bottom->right;
   EXPECT_EQ(middle->type, MULTI_VARIABLE);
   EXPECT_EQ(middle->index, 2);
   EXPECT_TRUE(middle->withinMultifieldSlot);
   // The counts leave out the item itself: $?b has ?a before it and ?c after it, and no other
   // multifield on either side.
   EXPECT_EQ(middle->singleFieldsBefore, 1);
   EXPECT_EQ(middle->singleFieldsAfter, 1);
   EXPECT_EQ(middle->multiFieldsBefore, 0);
   EXPECT_EQ(middle->multiFieldsAfter, 0);
   EXPECT_EQ(slotNode->bottom->right->right->multiFieldsBefore, 1);
  }

TEST_F(PatternTest, MultifieldItemsGetWhatTheSlotsCardinalityLeavesThem)
  {
   Run("(deftemplate c (multislot m (cardinality 2 5)))");
   struct constraintRecord *slotConstraints = SlotConstraints("c", "m");

   // ?a always takes one field, so the cardinality 2 to 5 leaves $?b at least 2 - 1 = 1 and at
   // most 5 - 1 = 4.
   struct lhsParseNode *oneMulti = Restriction("?a $?b)", true, slotConstraints);
   ASSERT_NE(oneMulti, nullptr);
   struct constraintRecord *bounds = oneMulti->bottom->right->constraints;
   EXPECT_FALSE(bounds->singlefieldsAllowed);
   EXPECT_TRUE(bounds->multifieldsAllowed);
   EXPECT_EQ(Bound(bounds->minFields), 1);
   EXPECT_EQ(Bound(bounds->maxFields), 4);

   // With two multifields either may be empty while the other makes up the minimum, so the lower
   // bound falls to 0; the upper one stays 5 - 1 = 4.
   struct lhsParseNode *twoMultis = Restriction("?a $?b $?c)", true, slotConstraints);
   ASSERT_NE(twoMultis, nullptr);
   struct constraintRecord *first = twoMultis->bottom->right->constraints;
   EXPECT_EQ(Bound(first->minFields), 0);
   EXPECT_EQ(Bound(first->maxFields), 4);
  }

TEST_F(PatternTest, EveryEntityOfEveryKindIsEnumerated)
  {
   Run("(assert (a 1) (b 2))");
   std::vector<long> indexes;
   // Two null pointers start the walk. Each call moves both on, so they must be passed back
   // unchanged until the result is null.
   struct patternParser *theParser = nullptr;
   struct patternEntity *theEntity = nullptr;
   // EnvFactIndex suits every entity met here because the test makes facts and no instances.
   while (GetNextPatternEntity(theEnv, &theParser, &theEntity) != nullptr)
     { indexes.push_back(EnvFactIndex(theEnv, theEntity)); }
   EXPECT_EQ(indexes, (std::vector<long> { 0, 1 }));
  }

TEST_F(PatternTest, ADeepCopyOwnsItsConstraintsAndAShallowOneShares)
  {
   struct lhsParseNode *original = Restriction("?x&:(> ?x 1))", false);
   ASSERT_NE(original, nullptr);
   ASSERT_NE(original->constraints, nullptr);

   // The deep copy has its own constraints and expressions, and derivedConstraints marks the
   // former as its to release. Returning it leaves the original whole for the tear-down.
   struct lhsParseNode *deep = CopyLHSParseNodes(theEnv, original);
   EXPECT_NE(deep->constraints, original->constraints);
   EXPECT_TRUE(deep->derivedConstraints);
   EXPECT_NE(deep->bottom->expression, original->bottom->expression);
   ReturnLHSParseNodes(theEnv, deep);

   struct lhsParseNode *shallow = GetLHSParseNode(theEnv);
   // FALSE asks for a copy that shares: the constraints are the same record, and the cleared
   // derivedConstraints keeps the copy's release from freeing them.
   CopyLHSParseNode(theEnv, shallow, original, FALSE);
   EXPECT_EQ(shallow->constraints, original->constraints);
   EXPECT_FALSE(shallow->derivedConstraints);
   // Cut off before the release, so that returning the copy cannot free an expression that the
   // original still holds.
   shallow->expression = nullptr;
   ReturnLHSParseNodes(theEnv, shallow);
  }
