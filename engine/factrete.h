#ifndef VORTE_FACTRETE_H
#define VORTE_FACTRETE_H

/*
 * Evaluation of the fact network primitives (factgen.h). Each receives the
 * bit-map atom of its expression and a value record; a test primitive's
 * answer is its truth value, which the pattern and join test evaluators use
 * directly. In the pattern network the fact is FactData.PatternFact with
 * its markers FactData.PatternMarkers; at a join the fact of pattern p is
 * the right-hand match's when the join under test has depth p + 1, else
 * bind p of the left-hand match.
 */

#include "evaluatn.h"
#include "factgen.h"
#include "factmngr.h"
#include "reteutil.h"
#include "symbol.h"

intBool FactPNGetVar1(void *theEnv, void *theValue, DATA_OBJECT_PTR theResult);
intBool FactPNGetVar2(void *theEnv, void *theValue, DATA_OBJECT_PTR theResult);
intBool FactPNGetVar3(void *theEnv, void *theValue, DATA_OBJECT_PTR theResult);
intBool FactJNGetVar1(void *theEnv, void *theValue, DATA_OBJECT_PTR theResult);
intBool FactJNGetVar2(void *theEnv, void *theValue, DATA_OBJECT_PTR theResult);
intBool FactJNGetVar3(void *theEnv, void *theValue, DATA_OBJECT_PTR theResult);
intBool FactPNCompVars1(void *theEnv, void *theValue, DATA_OBJECT_PTR theResult);
intBool FactJNCompVars1(void *theEnv, void *theValue, DATA_OBJECT_PTR theResult);
intBool FactJNCompVars2(void *theEnv, void *theValue, DATA_OBJECT_PTR theResult);
intBool FactSlotLength(void *theEnv, void *theValue, DATA_OBJECT_PTR theResult);
intBool FactPNConstant1(void *theEnv, void *theValue, DATA_OBJECT_PTR theResult);
intBool FactPNConstant2(void *theEnv, void *theValue, DATA_OBJECT_PTR theResult);
intBool FactStoreMultifield(void *theEnv, void *theValue, DATA_OBJECT_PTR theResult);

/*
 * The join network evaluates FACT_JN_VAR2 (in left hash values) and
 * FACT_JN_CMP1 (in join tests) far more often than anything else, so it
 * calls these in-line forms with the matches under test instead of the
 * primitives; they give what the primitives give (the fetched field, the
 * truth value of the comparison).
 */

/* The alpha match of pattern p (0-based) at the join under test. */
inline struct alphaMatch *FactJoinMatch(struct partialMatch *left, struct partialMatch *right,
                                        struct joinNode *join, unsigned p)
  {
   if ((right != nullptr) && (join != nullptr) && (join->depth == p + 1)) return AlphaMatchOf(right);
   return BindAlphaMatch(left, p);
  }

inline struct fact *FactOfJoinMatch(struct partialMatch *left, struct partialMatch *right,
                                    struct joinNode *join, unsigned p)
  { return (struct fact *) FactJoinMatch(left, right, join, p)->matchingItem; }

/* The slot that a FACT_JN_VAR2 with this bit-map argument fetches. */
inline struct field *FactJoinSlot(struct partialMatch *left, struct partialMatch *right, struct joinNode *join,
                                  void *theValue)
  {
   struct factGetVarJN2Call hack = UnpackFactGetVarJN2(ValueToBitMap(theValue));
   return &FactOfJoinMatch(left, right, join, hack.whichPattern)->theProposition.theFields[hack.whichSlot];
  }

/* The hash value of a left match for the join, from the join's left hash
   expressions (the left entry looks up the alpha memory of that value and
   skips the matches of other low bits), or with AtomIndexShare the match's
   key in the join's memory index. In line for the left entry. Most left
   hashes are made of the fact network's slot fetches alone, which are read
   straight from the left match (an evaluation of one would give the same
   field); the first other expression and all after it are evaluated, with
   the match as the join-test context and no right match. */
template <HashShare Share = HashValueShare>
inline std::uint32_t BetaMemoryHashValue(void *theEnv, struct expr *hashExpressions, struct partialMatch *lbinds,
                                         struct joinNode *theJoin)
  {
   std::uint32_t hashValue = 0;
   std::uint32_t multiplier = 1;
   struct expr *theExpression = hashExpressions;
   for (; (theExpression != nullptr) && (theExpression->type == FACT_JN_VAR2);
        theExpression = theExpression->nextArg, multiplier *= 509)
     {
      const struct field *theField = FactJoinSlot(lbinds, nullptr, theJoin, theExpression->value);
      hashValue += Share(theField->type, theField->value, multiplier);
     }
   if (theExpression == nullptr) return hashValue;
   return hashValue + EvaluatedJoinHashValues<Share>(theEnv, theExpression, multiplier, lbinds, theJoin);
  }

/* The fact of the join's own pattern, matched by the right match. */
inline struct fact *FactOfJoinPattern(struct partialMatch *left, struct partialMatch *right, struct joinNode *join)
  { return FactOfJoinMatch(left, right, join, join->depth - 1); }

/* Atoms are unique, so two fields hold the same value when they hold the
   same atom. */
inline bool SameFieldValue(const struct field *field1, const struct field *field2)
  { return (field1->type == field2->type) && (field1->value == field2->value); }

/* The truth value of a FACT_JN_CMP1 with this bit-map argument, given the
   fact of the join's own pattern: a test of several comparisons reads that
   fact once for all of them. */
inline intBool FactJoinCompareWith(struct fact *ownFact, struct partialMatch *left, struct partialMatch *right,
                                   struct joinNode *join, void *theValue)
  {
   struct factCompVarsJN1Call hack = UnpackFactCompVarsJN1(ValueToBitMap(theValue));
   const struct field *field1 = &ownFact->theProposition.theFields[hack.slot1];
   const struct field *field2 =
      &FactOfJoinMatch(left, right, join, hack.pattern2 - 1)->theProposition.theFields[hack.slot2];
   return (intBool) (SameFieldValue(field1, field2) ? hack.pass : hack.fail);
  }

/* The truth value of a FACT_JN_CMP1 with this bit-map argument. */
inline intBool FactJoinCompare(struct partialMatch *left, struct partialMatch *right, struct joinNode *join,
                               void *theValue)
  { return FactJoinCompareWith(FactOfJoinPattern(left, right, join), left, right, join, theValue); }

/*
 * The pattern network tests a fact against constants far more often than
 * anything else: a level of many rules' patterns on one slot is a list of
 * constant tests, each of which the fact passes through. The tests are
 * decided in line from the test expression itself, whose argument is the
 * constant.
 */

/* The field of a slot that a constant test reads: a single-field slot's
   value, or the field of a multifield slot at an offset from its
   beginning or end (none when the slot is too short). */
inline struct field *NarrowedField(struct fact *theFact, unsigned whichSlot, unsigned fromBeginning,
                                   unsigned offset)
  {
   struct field *slotValue = &theFact->theProposition.theFields[whichSlot];
   if (slotValue->type != MULTIFIELD) return slotValue;

   struct multifield *segment = (struct multifield *) slotValue->value;
   long position = fromBeginning ? (long) offset : segment->multifieldLength - (long) offset - 1;
   if ((position < 0) || (position >= segment->multifieldLength)) return nullptr;
   return &segment->theFields[position];
  }

/* The truth value of a FACT_JN_CMP2 with this bit-map argument, given the
   fact of the join's own pattern: a FACT_JN_CMP1 of one field of each
   side, a side without such a field counting as unequal. */
inline intBool FactJoinCompare2With(struct fact *ownFact, struct partialMatch *left, struct partialMatch *right,
                                    struct joinNode *join, void *theValue)
  {
   struct factCompVarsJN2Call hack = UnpackFactCompVarsJN2(ValueToBitMap(theValue));
   const struct field *field1 = NarrowedField(ownFact, hack.slot1, hack.fromBeginning1, hack.offset1);
   const struct field *field2 = NarrowedField(FactOfJoinMatch(left, right, join, hack.pattern2 - 1), hack.slot2,
                                              hack.fromBeginning2, hack.offset2);
   bool equal = (field1 != nullptr) && (field2 != nullptr) && SameFieldValue(field1, field2);
   return (intBool) (equal ? hack.pass : hack.fail);
  }

inline intBool ConstantTestHolds(const struct field *theField, const struct expr *constant,
                                 unsigned testForEquality)
  {
   bool equal = (theField != nullptr) && (theField->type == constant->type) &&
                (theField->value == constant->value);
   return (intBool) (equal ? testForEquality : ! testForEquality);
  }

/* The truth value of a FACT_PN_CONSTANT1 test of the fact, given the
   test's bit-map argument and its constant. */
inline intBool FactPNConstant1Holds(struct fact *theFact, void *theValue, const struct expr *constant)
  {
   struct factConstantPN1Call hack = UnpackFactConstantPN1(ValueToBitMap(theValue));
   return ConstantTestHolds(&theFact->theProposition.theFields[hack.whichSlot], constant, hack.testForEquality);
  }

/* The truth value of a FACT_PN_CONSTANT2 test of the fact, given the
   test's bit-map argument and its constant. */
inline intBool FactPNConstant2Holds(struct fact *theFact, void *theValue, const struct expr *constant)
  {
   struct factConstantPN2Call hack = UnpackFactConstantPN2(ValueToBitMap(theValue));
   return ConstantTestHolds(NarrowedField(theFact, hack.whichSlot, hack.fromBeginning, hack.offset),
                            constant, hack.testForEquality);
  }

/* Whether a FACT_PN_CONSTANT1 or FACT_PN_CONSTANT2 test with this bit-map
   argument tests for equality (the constant is not negated). */
inline bool ConstantTestForEquality(unsigned short testType, void *theValue)
  {
   if (testType == FACT_PN_CONSTANT1) return UnpackFactConstantPN1(ValueToBitMap(theValue)).testForEquality;
   return UnpackFactConstantPN2(ValueToBitMap(theValue)).testForEquality;
  }

/* The field of the fact that a FACT_PN_CONSTANT1 or FACT_PN_CONSTANT2 test
   with this bit-map argument compares with its constant, none when the
   slot is too short. */
inline struct field *ConstantTestField(struct fact *theFact, unsigned short testType, void *theValue)
  {
   if (testType == FACT_PN_CONSTANT1)
     { return &theFact->theProposition.theFields[UnpackFactConstantPN1(ValueToBitMap(theValue)).whichSlot]; }
   struct factConstantPN2Call hack = UnpackFactConstantPN2(ValueToBitMap(theValue));
   return NarrowedField(theFact, hack.whichSlot, hack.fromBeginning, hack.offset);
  }

#endif
