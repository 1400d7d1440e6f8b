/*
 * Constraint record utilities: fresh records, copies, flag helpers, number
 * comparison and the records derived from expressions, return types and
 * argument restriction letters.
 */

#include "cstrnutl.h"

#include <cstring>

#include "exprnops.h"
#include "extnfunc.h"
#include "memalloc.h"
#include "symbol.h"

namespace
  {
   /* The type flags that one return-type or restriction letter allows. */
   struct letterTypes
     {
      // A letter appears at most once in each table, because ApplyLetter stops at the first match;
      // several types for one letter must be joined in a single mask.
      char letter;
      unsigned int types;
     };

   /* Return-type letters of external functions ("m" and "u" apart). */
   const letterTypes returnTypeLetters[] =
     {
      { 'a', EXTERNAL_ADDRESS_FLAG }, { 'b', SYMBOL_FLAG }, { 'c', SYMBOL_FLAG },
      { 'w', SYMBOL_FLAG }, { 'd', FLOAT_FLAG }, { 'f', FLOAT_FLAG },
      { 'i', INTEGER_FLAG }, { 'l', INTEGER_FLAG },
      { 'j', SYMBOL_FLAG | STRING_FLAG | INSTANCE_NAME_FLAG },
      { 'k', SYMBOL_FLAG | STRING_FLAG }, { 'n', FLOAT_FLAG | INTEGER_FLAG },
      { 'o', INSTANCE_NAME_FLAG }, { 's', STRING_FLAG }, { 'v', VOID_FLAG },
      { 'x', INSTANCE_ADDRESS_FLAG }
     };

   /* Argument restriction letters ("m" and "u" apart; "q" also allows
      multifields). */
   const letterTypes argumentLetters[] =
     {
      { 'a', EXTERNAL_ADDRESS_FLAG }, { 'd', FLOAT_FLAG }, { 'f', FLOAT_FLAG },
      { 'e', SYMBOL_FLAG | INSTANCE_NAME_FLAG | INSTANCE_ADDRESS_FLAG },
      { 'g', SYMBOL_FLAG | FLOAT_FLAG | INTEGER_FLAG },
      { 'h', SYMBOL_FLAG | INTEGER_FLAG | INSTANCE_NAME_FLAG | INSTANCE_ADDRESS_FLAG |
             FACT_ADDRESS_FLAG },
      { 'i', INTEGER_FLAG }, { 'l', INTEGER_FLAG },
      { 'j', SYMBOL_FLAG | STRING_FLAG | INSTANCE_NAME_FLAG },
      { 'k', SYMBOL_FLAG | STRING_FLAG }, { 'n', FLOAT_FLAG | INTEGER_FLAG },
      { 'o', INSTANCE_NAME_FLAG }, { 'p', SYMBOL_FLAG | INSTANCE_NAME_FLAG },
      { 'q', SYMBOL_FLAG | STRING_FLAG }, { 's', STRING_FLAG }, { 'v', VOID_FLAG },
      { 'w', SYMBOL_FLAG }, { 'x', INSTANCE_ADDRESS_FLAG }, { 'y', FACT_ADDRESS_FLAG },
      { 'z', SYMBOL_FLAG | INTEGER_FLAG | FACT_ADDRESS_FLAG }
     };

   /* Allows the types of a letter found in the table; nothing for a letter
      that is not there. */
   void ApplyLetter(struct constraintRecord *rv, int letter,
                    const letterTypes *table, size_t entries)
     {
      // An unknown letter falls out of the loop and leaves the record as it was, so a fresh
      // typeless record then allows no type at all.
      for (size_t i = 0; i < entries; i++)
        {
         if (table[i].letter == letter)
           {
            // SetTypeFlags replaces all nine flags instead of adding to them, which is fine here
            // because the callers pass a record without types. The letter "n", for example, gives
            // 0x004 | 0x008 = 0x00C: floats and integers allowed, all others not.
            SetTypeFlags(rv, table[i].types);
            return;
           }
        }
     }

   /* A fresh record that allows no type yet. */
   struct constraintRecord *GetTypelessConstraintRecord(void *theEnv)
     {
      // The new record already has its nine type flags clear and relies on anyAllowed alone, so
      // clearing that one flag leaves no type. Single fields and the infinite ranges stay as they
      // were set.
      struct constraintRecord *rv = GetConstraintRecord(theEnv);
      rv->anyAllowed = FALSE;
      return rv;
     }

   /* The letters "m" and "u" have the same meaning as return type and as
      argument restriction. Answers FALSE for any other letter. */
   intBool ApplyMultifieldLetter(struct constraintRecord *rv, int letter)
     {
      // Only multifields remain: the record comes in without types, and single fields are switched
      // off here.
      if (letter == 'm')
        {
         rv->multifieldsAllowed = TRUE;
         rv->singlefieldsAllowed = FALSE;
         return TRUE;
        }
      // Single fields stay allowed from the fresh record, so "u" accepts a value of any type,
      // single or multifield.
      if (letter == 'u')
        {
         rv->anyAllowed = TRUE;
         rv->multifieldsAllowed = TRUE;
         return TRUE;
        }
      // FALSE sends the caller on to its own letter table.
      return FALSE;
     }

   // The infinities are recognised by the address of their symbol in the environment's symbol
   // data, not by their text. A string with the same characters does not count, since its type is
   // not SYMBOL.
   intBool IsInfinity(void *theEnv, int theType, void *theValue, intBool positive)
     {
      struct symbolData *symbols = SymbolData(theEnv);
      return ((theType == SYMBOL) &&
              (theValue == (positive ? (void *) symbols->PositiveInfinity
                                     : (void *) symbols->NegativeInfinity)));
     }

   // The result codes are not signed as those of strcmp are: LESS_THAN is 0 and EQUAL is 2, so
   // callers must compare with the names and never test for zero or a sign.
   template <typename T> int Ordering(T value1, T value2)
     {
      if (value1 < value2) return LESS_THAN;
      if (value1 > value2) return GREATER_THAN;
      return EQUAL;
     }

   // The type must be INTEGER or FLOAT: whatever is not FLOAT is read as an integer.
   // CompareNumbers checks this before it calls.
   double NumberValue(int theType, void *theValue)
     {
      return (theType == FLOAT) ? ValueToDouble(theValue) : (double) ValueToLong(theValue);
     }
  }

struct constraintRecord *GetConstraintRecord(void *theEnv)
  {
   struct constraintRecord *rv = get_struct(theEnv, constraintRecord);
   // Clearing the whole struct turns every flag off and empties the lists, so only fields with
   // another starting value are set below.
   std::memset(rv, 0, sizeof(struct constraintRecord));

   rv->anyAllowed = TRUE;
   rv->singlefieldsAllowed = TRUE;
   // Each bound is an expression of its own, even where two hold the same symbol, so that one can
   // be replaced or released without touching another.
   rv->minValue = GenConstant(theEnv, SYMBOL, SymbolData(theEnv)->NegativeInfinity);
   rv->maxValue = GenConstant(theEnv, SYMBOL, SymbolData(theEnv)->PositiveInfinity);
   rv->minFields = GenConstant(theEnv, INTEGER, SymbolData(theEnv)->IntegerZero);
   rv->maxFields = GenConstant(theEnv, SYMBOL, SymbolData(theEnv)->PositiveInfinity);
   // The clearing would leave 0, which could be taken for a real index; -1 cannot.
   // CopyConstraintRecord sets the same value.
   rv->bucket = -1;
   return rv;
  }

struct constraintRecord *CopyConstraintRecord(void *theEnv, struct constraintRecord *source)
  {
   // This also ends the recursion through the multifield member.
   if (source == nullptr) return nullptr;

   struct constraintRecord *theConstraint = get_struct(theEnv, constraintRecord);
   *theConstraint = *source;
   // The struct assignment above copied the pointers too. Each expression list is now duplicated,
   // as otherwise two records would own the same expressions and releasing one would damage the
   // other.
   theConstraint->bsaveIndex = 0;
   theConstraint->allowedClassList = CopyExpression(theEnv, source->allowedClassList);
   theConstraint->restrictionList = CopyExpression(theEnv, source->restrictionList);
   theConstraint->minValue = CopyExpression(theEnv, source->minValue);
   theConstraint->maxValue = CopyExpression(theEnv, source->maxValue);
   theConstraint->minFields = CopyExpression(theEnv, source->minFields);
   theConstraint->maxFields = CopyExpression(theEnv, source->maxFields);
   theConstraint->multifield = CopyConstraintRecord(theEnv, source->multifield);
   // The links and counters describe the source's place among other records, so the copy starts
   // outside any chain with a count of 0.
   theConstraint->next = nullptr;
   theConstraint->bucket = -1;
   theConstraint->count = 0;
   return theConstraint;
  }

void SetAnyAllowedFlags(struct constraintRecord *theConstraint, int justOne)
  {
   // The two forms are opposites: with justOne the single flag anyAllowed stands for all types and
   // the nine flags are cleared; without it anyAllowed is off and all nine are set. The second
   // form lets a caller then take away single types.
   theConstraint->anyAllowed = justOne ? TRUE : FALSE;
   SetTypeFlags(theConstraint, justOne ? 0 : ALL_TYPE_FLAGS);
  }

void SetAnyRestrictionFlags(struct constraintRecord *theConstraint, int justOne)
  {
   // Works as SetAnyAllowedFlags does, but without justOne it sets just the five restrictions that
   // have a flag here.
   theConstraint->anyRestriction = justOne ? TRUE : FALSE;
   SetValueRestrictionFlags(theConstraint, justOne ? 0 : VALUE_RESTRICTION_FLAGS);
  }

int SetConstraintType(int theType, struct constraintRecord *theConstraint)
  {
   // UNKNOWN_TOKEN stands for any type. The nine flags are left alone.
   if (theType == UNKNOWN_TOKEN)
     {
      int rv = theConstraint->anyAllowed;
      theConstraint->anyAllowed = TRUE;
      return rv;
     }

   // Naming a particular type ends the "any type" state, even when the code turns out to have no
   // flag below.
   theConstraint->anyAllowed = FALSE;
   if (theType == MULTIFIELD)
     {
      int rv = theConstraint->multifieldsAllowed;
      theConstraint->multifieldsAllowed = TRUE;
      return rv;
     }

   // A code without a flag adds nothing and is reported as already allowed.
   unsigned int flags = ConstraintTypeFlags(theType);
   if (flags == 0) return TRUE;
   // The old mask is read first because SetTypeFlags overwrites it. For a group, one member
   // allowed before is enough for TRUE: with symbols allowed (0x001), LEXEME (0x003) yields the
   // mask 0x003 and the answer TRUE.
   unsigned int current = GetTypeFlags(theConstraint);
   SetTypeFlags(theConstraint, current | flags);
   return ((current & flags) != 0);
  }

unsigned int ConstraintTypeFlags(int theType)
  {
   switch (theType)
     {
      case SYMBOL: return SYMBOL_FLAG;
      case STRING: return STRING_FLAG;
      case LEXEME: return SYMBOL_FLAG | STRING_FLAG;
      case INTEGER: return INTEGER_FLAG;
      case FLOAT: return FLOAT_FLAG;
      case NUMBER: return INTEGER_FLAG | FLOAT_FLAG;
      case INSTANCE_NAME: return INSTANCE_NAME_FLAG;
      case INSTANCE_ADDRESS: return INSTANCE_ADDRESS_FLAG;
      case INSTANCE: return INSTANCE_NAME_FLAG | INSTANCE_ADDRESS_FLAG;
      case EXTERNAL_ADDRESS: return EXTERNAL_ADDRESS_FLAG;
      case FACT_ADDRESS: return FACT_ADDRESS_FLAG;
      case RVOID: return VOID_FLAG;
      default: return 0;
     }
  }

// anyAllowed is not part of the mask, so a fresh record gives 0 although it accepts every type;
// callers must look at that flag separately.
unsigned int GetTypeFlags(struct constraintRecord *theConstraint)
  {
   return ((theConstraint->symbolsAllowed ? SYMBOL_FLAG : 0) |
           (theConstraint->stringsAllowed ? STRING_FLAG : 0) |
           (theConstraint->floatsAllowed ? FLOAT_FLAG : 0) |
           (theConstraint->integersAllowed ? INTEGER_FLAG : 0) |
           (theConstraint->instanceNamesAllowed ? INSTANCE_NAME_FLAG : 0) |
           (theConstraint->instanceAddressesAllowed ? INSTANCE_ADDRESS_FLAG : 0) |
           (theConstraint->externalAddressesAllowed ? EXTERNAL_ADDRESS_FLAG : 0) |
           (theConstraint->factAddressesAllowed ? FACT_ADDRESS_FLAG : 0) |
           (theConstraint->voidAllowed ? VOID_FLAG : 0));
  }

// A bit missing from the mask switches its type off. To add a type, join its bit with GetTypeFlags
// first, as SetConstraintType does.
void SetTypeFlags(struct constraintRecord *theConstraint, unsigned int flags)
  {
   theConstraint->symbolsAllowed = (flags & SYMBOL_FLAG) ? TRUE : FALSE;
   theConstraint->stringsAllowed = (flags & STRING_FLAG) ? TRUE : FALSE;
   theConstraint->floatsAllowed = (flags & FLOAT_FLAG) ? TRUE : FALSE;
   theConstraint->integersAllowed = (flags & INTEGER_FLAG) ? TRUE : FALSE;
   theConstraint->instanceNamesAllowed = (flags & INSTANCE_NAME_FLAG) ? TRUE : FALSE;
   theConstraint->instanceAddressesAllowed = (flags & INSTANCE_ADDRESS_FLAG) ? TRUE : FALSE;
   theConstraint->externalAddressesAllowed = (flags & EXTERNAL_ADDRESS_FLAG) ? TRUE : FALSE;
   theConstraint->factAddressesAllowed = (flags & FACT_ADDRESS_FLAG) ? TRUE : FALSE;
   theConstraint->voidAllowed = (flags & VOID_FLAG) ? TRUE : FALSE;
  }

unsigned int GetValueRestrictionFlags(struct constraintRecord *theConstraint)
  {
   return ((theConstraint->symbolRestriction ? SYMBOL_FLAG : 0) |
           (theConstraint->stringRestriction ? STRING_FLAG : 0) |
           (theConstraint->floatRestriction ? FLOAT_FLAG : 0) |
           (theConstraint->integerRestriction ? INTEGER_FLAG : 0) |
           (theConstraint->instanceNameRestriction ? INSTANCE_NAME_FLAG : 0));
  }

// Bits outside VALUE_RESTRICTION_FLAGS are ignored, and anyRestriction is left unchanged.
void SetValueRestrictionFlags(struct constraintRecord *theConstraint, unsigned int flags)
  {
   theConstraint->symbolRestriction = (flags & SYMBOL_FLAG) ? TRUE : FALSE;
   theConstraint->stringRestriction = (flags & STRING_FLAG) ? TRUE : FALSE;
   theConstraint->floatRestriction = (flags & FLOAT_FLAG) ? TRUE : FALSE;
   theConstraint->integerRestriction = (flags & INTEGER_FLAG) ? TRUE : FALSE;
   theConstraint->instanceNameRestriction = (flags & INSTANCE_NAME_FLAG) ? TRUE : FALSE;
  }

int CompareNumbers(void *theEnv, int type1, void *vptr1, int type2, void *vptr2)
  {
   // This must come before the infinity tests: +oo against itself would otherwise be answered with
   // GREATER_THAN.
   if (vptr1 == vptr2) return EQUAL;

   // An infinity settles the order before the other value's type is looked at, so symbols that are
   // not infinities only reach the numeric tests below.
   if (IsInfinity(theEnv, type1, vptr1, TRUE)) return GREATER_THAN;
   if (IsInfinity(theEnv, type1, vptr1, FALSE)) return LESS_THAN;
   if (IsInfinity(theEnv, type2, vptr2, TRUE)) return LESS_THAN;
   if (IsInfinity(theEnv, type2, vptr2, FALSE)) return GREATER_THAN;

   // Two integers are compared as integers, since large ones could lose digits as doubles and seem
   // equal.
   if ((type1 == INTEGER) && (type2 == INTEGER))
     { return Ordering(ValueToLong(vptr1), ValueToLong(vptr2)); }

   // At least one value is a float here, so both are compared as doubles: 3 and 3.5 become 3.0 and
   // 3.5, giving LESS_THAN.
   if (IsNumericType(type1) && IsNumericType(type2))
     { return Ordering(NumberValue(type1, vptr1), NumberValue(type2, vptr2)); }

   return NOT_COMPARABLE;
  }

struct constraintRecord *ExpressionToConstraintRecord(void *theEnv, struct expr *theExpression)
  {
   // The caller owns the record returned on every path and must release it.
   if (theExpression == nullptr) return GetTypelessConstraintRecord(theEnv);

   switch (theExpression->type)
     {
      case FUNCTION_CALL:
        return FunctionCallToConstraintRecord(theEnv, theExpression->value);
      case GCALL:
      case PCALL:
      case GBL_VARIABLE:
      case MULTI_GBL_VARIABLE:
      case SINGLE_VARIABLE:
      case MULTI_VARIABLE:
        {
         // The value is unknown until run time, so any type is accepted, as a single field or as a
         // multifield.
         struct constraintRecord *rv = GetConstraintRecord(theEnv);
         rv->multifieldsAllowed = TRUE;
         return rv;
        }
      default:
        break;
     }

   /* A constant allows its own type; a value of the types that allowed
      values can restrict is moreover restricted to itself. */
   struct constraintRecord *rv = GetTypelessConstraintRecord(theEnv);
   // The mask drops external addresses, fact addresses and void, so a constant of such a type
   // gives a record that allows no type.
   unsigned int flags = ConstraintTypeFlags(theExpression->type) &
                        (VALUE_RESTRICTION_FLAGS | INSTANCE_ADDRESS_FLAG);
   SetTypeFlags(rv, flags);
   // An instance address gets its type flag but no restriction. The integer 5 gets the integer
   // type, the integer restriction and a list holding just 5.
   if ((flags & VALUE_RESTRICTION_FLAGS) != 0)
     {
      SetValueRestrictionFlags(rv, flags & VALUE_RESTRICTION_FLAGS);
      rv->restrictionList = GenConstant(theEnv, theExpression->type, theExpression->value);
     }
   return rv;
  }

struct constraintRecord *FunctionCallToConstraintRecord(void *theEnv, void *theFunction)
  {
   struct constraintRecord *rv = GetTypelessConstraintRecord(theEnv);
   // The letter comes from the function's definition; the call's arguments play no part in the
   // result.
   int letter = ValueFunctionType(theFunction);
   if (! ApplyMultifieldLetter(rv, letter))
     {
      ApplyLetter(rv, letter, returnTypeLetters,
                  sizeof(returnTypeLetters) / sizeof(returnTypeLetters[0]));
     }
   return rv;
  }

struct constraintRecord *ArgumentTypeToConstraintRecord(void *theEnv, int theRestriction)
  {
   struct constraintRecord *rv = GetTypelessConstraintRecord(theEnv);
   if (! ApplyMultifieldLetter(rv, theRestriction))
     {
      ApplyLetter(rv, theRestriction, argumentLetters,
                  sizeof(argumentLetters) / sizeof(argumentLetters[0]));
      // "q" needs this extra step because the table holds type flags only. Single fields stay
      // allowed beside the multifields.
      if (theRestriction == 'q') rv->multifieldsAllowed = TRUE;
     }
   return rv;
  }
