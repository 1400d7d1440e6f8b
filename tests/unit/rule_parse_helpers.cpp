/*
 * Turns the linked parse nodes and expressions of a rule condition into short strings that a test
 * can compare with literals. ParseCondition produces the nodes, Disjunct and NthPattern pick a
 * part of them, and the Describe functions print it. Nodes are walked along two links: "bottom"
 * goes to the next disjunct or CE, "right" goes into a node or on to its next field. Expressions
 * nest through argList and continue through nextArg, with DescribeExpression walking the outer
 * list and DescribeOne recursing into arguments.
 */
#include "rule_parse_helpers.h"

#include <sstream>

#include "factgen.h"
#include "rulelhs.h"

namespace
  {
   // ParseCondition opens, reads and closes its text under this one name, so two conditions cannot
   // be open at once.
   const char *const conditionSource = "t-condition";

   /* The relation symbol of a pattern CE. */
   const char *RelationName(struct lhsParseNode *thePattern)
     {
      // The relation is the first field of the pattern and its symbol sits one level below, in
      // "bottom". A pattern without either gives "?" instead of a crash in the middle of a
      // description.
      struct lhsParseNode *relation = thePattern->right;
      if ((relation == nullptr) || (relation->bottom == nullptr)) return "?";
      return ValueToString(relation->bottom->value);
     }

   // Joins the values with commas in parentheses, e.g. 1, 0, 2 becomes "(1,0,2)". The order is the
   // caller's, so changing it in a case below changes the expected strings of the tests.
   std::string Fields(std::initializer_list<unsigned> values)
     {
      std::ostringstream out;
      out << "(";
      bool first = true;
      for (unsigned value : values)
        {
         if (! first) out << ",";
         out << value;
         first = false;
        }
      out << ")";
      return out.str();
     }

   std::string DescribePrimitive(struct expr *theExpression)
     {
      // The value of a primitive is a packed bit map whose layout depends on the type, so each
      // case must use the unpacking function of its own type.
      const void *bits = ValueToBitMap(theExpression->value);
      switch (theExpression->type)
        {
         case FACT_PN_CMP1:
           { auto h = UnpackFactCompVarsPN1(bits); return "PN_CMP1" + Fields({ h.pass, h.fail, h.field1, h.field2 }); }
         case FACT_JN_CMP1:
           { auto h = UnpackFactCompVarsJN1(bits); return "JN_CMP1" + Fields({ h.pass, h.fail, h.slot1, h.pattern2, h.slot2 }); }
         case FACT_JN_CMP2:
           {
            auto h = UnpackFactCompVarsJN2(bits);
            return "JN_CMP2" + Fields({ h.pass, h.fail, h.slot1, h.fromBeginning1, h.offset1, h.pattern2,
                                        h.slot2, h.fromBeginning2, h.offset2 });
           }
         case FACT_SLOT_LENGTH:
           { auto h = UnpackFactCheckLengthPN(bits); return "SLOT_LENGTH" + Fields({ h.exactly, h.minLength, h.whichSlot }); }
         case FACT_PN_VAR1:
           { auto h = UnpackFactGetVarPN1(bits); return "PN_VAR1" + Fields({ h.factAddress, h.allFields, h.whichField, h.whichSlot }); }
         case FACT_PN_VAR2:
           { auto h = UnpackFactGetVarPN2(bits); return "PN_VAR2" + Fields({ h.whichSlot }); }
         case FACT_PN_VAR3:
           {
            auto h = UnpackFactGetVarPN3(bits);
            return "PN_VAR3" + Fields({ h.fromBeginning, h.fromEnd, h.beginOffset, h.endOffset, h.whichSlot });
           }
         case FACT_JN_VAR1:
           {
            auto h = UnpackFactGetVarJN1(bits);
            return "JN_VAR1" + Fields({ h.factAddress, h.allFields, h.whichPattern, h.whichSlot, h.whichField });
           }
         case FACT_JN_VAR2:
           { auto h = UnpackFactGetVarJN2(bits); return "JN_VAR2" + Fields({ h.whichPattern, h.whichSlot }); }
         case FACT_JN_VAR3:
           {
            auto h = UnpackFactGetVarJN3(bits);
            return "JN_VAR3" + Fields({ h.fromBeginning, h.fromEnd, h.beginOffset, h.endOffset, h.whichPattern, h.whichSlot });
           }
         case FACT_PN_CONSTANT1:
           { auto h = UnpackFactConstantPN1(bits); return "PN_CONSTANT1" + Fields({ h.testForEquality, h.whichSlot }); }
         case FACT_PN_CONSTANT2:
           {
            auto h = UnpackFactConstantPN2(bits);
            return "PN_CONSTANT2" + Fields({ h.testForEquality, h.fromBeginning, h.offset, h.whichSlot });
           }
         default:
           return "?";
        }
     }

   // Describes this node and its arguments but not its nextArg, which is left to the caller. A
   // call of + with 1 and 2 gives "(+ 1 2)".
   std::string DescribeOne(void *theEnv, struct expr *theExpression)
     {
      std::ostringstream out;
      switch (theExpression->type)
        {
         case FUNCTION_CALL:
           out << "(" << ValueToString(ExpressionFunctionCallName(theExpression));
           for (struct expr *arg = theExpression->argList; arg != nullptr; arg = arg->nextArg)
             { out << " " << DescribeOne(theEnv, arg); }
           out << ")";
           return out.str();
         case SYMBOL: return ValueToString(theExpression->value);
         // The quotes keep the string "a" apart from the symbol a in the result; quotes inside the
         // text are not escaped.
         case STRING: return std::string("\"") + ValueToString(theExpression->value) + "\"";
         case INTEGER: return std::to_string(ValueToLong(theExpression->value));
         // The stream's default format drops a zero fraction, so the float 2.0 reads "2", just
         // like the integer.
         case FLOAT: out << ValueToDouble(theExpression->value); return out.str();
         default:
           // Relies on the fact primitives having consecutive type numbers between these two. A
           // type inside the range without a case of its own comes out as "?", one outside as
           // "type" and its number.
           if ((theExpression->type >= FACT_PN_CMP1) && (theExpression->type <= FACT_PN_CONSTANT2))
             {
              std::string text = DescribePrimitive(theExpression);
              // Just the first argument is added, as DescribeOne does not follow nextArg. A
              // PN_CONSTANT1 with fields 1 and 0 and the argument red becomes "PN_CONSTANT1(1,0)
              // red".
              if (theExpression->argList != nullptr) text += " " + DescribeOne(theEnv, theExpression->argList);
              return text;
             }
           return "type" + std::to_string(theExpression->type);
        }
     }
  }

struct lhsParseNode *ParseCondition(void *theEnv, const char *text)
  {
   OpenStringSource(theEnv, conditionSource, text, 0);
   struct token theToken;
   // ParseRuleLHS starts from a token already read, so the first one is fetched here.
   GetToken(theEnv, conditionSource, &theToken);
   struct lhsParseNode *theLHS = ParseRuleLHS(theEnv, conditionSource, &theToken, "r");
   // Closed before the result is looked at, so a failed parse also frees the name for the next
   // call.
   CloseStringSource(theEnv, conditionSource);
   return theLHS;
  }

// Without an OR at the top the condition is its own single disjunct. With two disjuncts, i = 1
// takes one step along "bottom" and i = 2 runs off the end and gives null. theLHS itself must not
// be null.
struct lhsParseNode *Disjunct(struct lhsParseNode *theLHS, int i)
  {
   struct lhsParseNode *disjunct = (theLHS->type == OR_CE) ? theLHS->right : theLHS;
   for (; (i > 0) && (disjunct != nullptr); i--) disjunct = disjunct->bottom;
   return (disjunct == nullptr) ? nullptr : disjunct->right;
  }

std::string DescribeCEs(struct lhsParseNode *theCEs)
  {
   std::ostringstream out;
   for (struct lhsParseNode *theCE = theCEs; theCE != nullptr; theCE = theCE->bottom)
     {
      if (theCE != theCEs) out << " ";
      if (theCE->negated) out << "~";
      // A test CE has no relation to look up, so its type is checked first.
      out << ((theCE->type == TEST_CE) ? "test" : RelationName(theCE));
      out << ":" << theCE->beginNandDepth << "-" << theCE->endNandDepth;
     }
   return out.str();
  }

std::string DescribeExpression(void *theEnv, struct expr *theExpression)
  {
   std::string text;
   // A null expression skips the loop and gives an empty string.
   for (; theExpression != nullptr; theExpression = theExpression->nextArg)
     {
      if (! text.empty()) text += " ";
      text += DescribeOne(theEnv, theExpression);
     }
   return text;
  }

struct lhsParseNode *NthPattern(struct lhsParseNode *theCEs, int n)
  {
   for (; theCEs != nullptr; theCEs = theCEs->bottom)
     {
      // The type is tested before n is counted down, so test CEs do not use up a position: in the
      // list a, test, b, n = 2 gives b. A list with fewer patterns gives null.
      if ((theCEs->type == PATTERN_CE) && (--n == 0)) return theCEs;
     }
   return nullptr;
  }

std::string DescribeFieldTests(void *theEnv, struct lhsParseNode *thePattern)
  {
   std::string text;
   // The pattern must have its relation field, as the loop starts from it.
   struct lhsParseNode *relation = thePattern->right;
   for (struct lhsParseNode *theField = relation->right; theField != nullptr; theField = theField->right)
     {
      // For a multifield slot the walk covers the items under "bottom" to their end; for a single
      // field it stops at the next field, so that the inner loop runs once.
      struct lhsParseNode *first = theField->multifieldSlot ? theField->bottom : theField;
      struct lhsParseNode *last = theField->multifieldSlot ? nullptr : theField->right;
      for (struct lhsParseNode *item = first; item != last; item = item->right)
        {
         // Fields without a test are skipped before the separator is written, so no empty piece
         // appears between two " ; ".
         if (item->networkTest == nullptr) continue;
         if (! text.empty()) text += " ; ";
         text += DescribeExpression(theEnv, item->networkTest);
        }
     }
   return text;
  }
