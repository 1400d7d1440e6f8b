/*
 * Checking values and expressions against constraint records, and the
 * violation message [CSTRNCHK1].
 */

#include "cstrnchk.h"

#include "classcom.h"
#include "classexm.h"
#include "cstrnutl.h"
#include "exprnops.h"
#include "extnfunc.h"
#include "inscom.h"
#include "insfun.h"
#include "prntutil.h"
#include "router.h"
#include "symbol.h"

namespace
  {
   // RVOID is refused before the record is looked at, so it fails even without a record. A missing
   // record or one with anyAllowed then accepts every other type, and the single flags count only
   // after that.
   intBool CheckTypeConstraint(int type, struct constraintRecord *constraints)
     {
      if (type == RVOID) return FALSE;
      if ((constraints == nullptr) || constraints->anyAllowed) return TRUE;

      switch (type)
        {
         case SYMBOL: return constraints->symbolsAllowed;
         case STRING: return constraints->stringsAllowed;
         case FLOAT: return constraints->floatsAllowed;
         case INTEGER: return constraints->integersAllowed;
         case INSTANCE_NAME: return constraints->instanceNamesAllowed;
         case INSTANCE_ADDRESS: return constraints->instanceAddressesAllowed;
         case EXTERNAL_ADDRESS: return constraints->externalAddressesAllowed;
         case FACT_ADDRESS: return constraints->factAddressesAllowed;
         // Types without a flag of their own, such as FUNCTION_CALL, pass here.
         // ConstraintCheckValue tests the return type of a function call in a later step.
         default: return TRUE;
        }
     }

   /* A value passes when some range of the record holds it. */
   intBool CheckRangeConstraint(void *theEnv, int type, void *vPtr,
                                struct constraintRecord *constraints)
     {
      if (constraints == nullptr) return TRUE;
      // Ranges bind numbers only, so a symbol or string passes whatever the lists hold.
      if (! IsNumericType(type)) return TRUE;

      // The two lists run in step: the n-th minimum and the n-th maximum form one range, and the
      // walk ends with the shorter list.
      for (struct expr *minList = constraints->minValue, *maxList = constraints->maxValue;
           (minList != nullptr) && (maxList != nullptr);
           minList = minList->nextArg, maxList = maxList->nextArg)
        {
         // Both bounds are inclusive. With the ranges 1 to 5 and 10 to 20, the value 5 passes on
         // the first pair and 10 on the second, while 7 is above the first maximum and below the
         // second minimum and so fails.
         if ((CompareNumbers(theEnv, type, vPtr, minList->type, minList->value) != LESS_THAN) &&
             (CompareNumbers(theEnv, type, vPtr, maxList->type, maxList->value) != GREATER_THAN))
           { return TRUE; }
        }
      // A number also ends here when the record has no ranges at all, so empty lists refuse every
      // number.
      return FALSE;
     }

   intBool IsInfinitySymbol(struct expr *theExpression, struct symbolHashNode *infinity)
     {
      // Compares the address of the atom, not its text, so the caller must pass the environment's
      // own infinity symbol.
      return ((theExpression->type == SYMBOL) && (theExpression->value == (void *) infinity));
     }

   /* TRUE when the first element of a cardinality list is an integer below
      n (below set) or above n (below clear). */
   intBool CardinalityBound(struct expr *bound, long n, intBool below)
     {
      // A missing list or a first element that is no integer sets no limit, so the answer is FALSE
      // in both directions.
      if ((bound == nullptr) || (bound->type != INTEGER)) return FALSE;
      long value = ValueToLong(bound->value);
      // For a minimum of 2 and n = 1 with below clear, 2 > 1 gives TRUE: too few fields. For a
      // maximum of 3 and n = 4 with below set, 3 < 4 gives TRUE: too many.
      return below ? (value < n) : (value > n);
     }

   // Each end is tested only for the infinity that belongs there, negative for the minimum and
   // positive for the maximum. Such an end is printed as the bare text of its symbol, and anything
   // else goes through PrintExpression.
   void PrintRange(void *theEnv, const char *logicalName, struct constraintRecord *theConstraint)
     {
      struct symbolData *symbols = SymbolData(theEnv);
      if ((theConstraint->minValue != nullptr) &&
          IsInfinitySymbol(theConstraint->minValue, symbols->NegativeInfinity))
        { EnvPrintRouter(theEnv, logicalName, ValueToString(symbols->NegativeInfinity)); }
      else
        { PrintExpression(theEnv, logicalName, theConstraint->minValue); }
      EnvPrintRouter(theEnv, logicalName, " to ");
      if ((theConstraint->maxValue != nullptr) &&
          IsInfinitySymbol(theConstraint->maxValue, symbols->PositiveInfinity))
        { EnvPrintRouter(theEnv, logicalName, ValueToString(symbols->PositiveInfinity)); }
      else
        { PrintExpression(theEnv, logicalName, theConstraint->maxValue); }
     }

   /* The second line of the message: what the value does not satisfy. */
   void PrintViolationExplanation(void *theEnv, int violationType,
                                  struct constraintRecord *theConstraint)
     {
      // Each text starts with a line break and ends without a period, because
      // ConstraintViolationErrorMessage still appends the slot or field and then closes the
      // sentence.
      switch (violationType)
        {
         // Both type violations share this line. The message tells them apart only by its opening,
         // which names the function return value for the second.
         case TYPE_VIOLATION:
         case FUNCTION_RETURN_TYPE_VIOLATION:
           EnvPrintRouter(theEnv, WERROR, "\ndoes not match the allowed types");
           break;
         case RANGE_VIOLATION:
           EnvPrintRouter(theEnv, WERROR, "\ndoes not fall in the allowed range ");
           // Without a record there are no bounds to show, and the line ends after the word
           // "range".
           if (theConstraint != nullptr) PrintRange(theEnv, WERROR, theConstraint);
           break;
         case ALLOWED_VALUES_VIOLATION:
           EnvPrintRouter(theEnv, WERROR, "\ndoes not match the allowed values");
           break;
         case CARDINALITY_VIOLATION:
           EnvPrintRouter(theEnv, WERROR, "\ndoes not satisfy the cardinality restrictions");
           break;
         case ALLOWED_CLASSES_VIOLATION:
           EnvPrintRouter(theEnv, WERROR, "\ndoes not match the allowed classes");
           break;
         // A code that is not listed, NO_VIOLATION included, adds no explanation.
         default:
           break;
        }
     }

   /* Counts the elements of a chain that surely give one field each; the
      maximum is unknown (-1) when any other element is present. */
   void CountSingleFields(struct expr *theExpression, int *count, int *maximum)
     {
      *count = 0;
      *maximum = 0;
      // The count goes on after an uncertain element, so it remains a lower bound. A constant, a
      // call returning 'm' and another constant give count 2 and maximum -1, while two constants
      // and a call returning 'd' give 3 and 3.
      for (; theExpression != nullptr; theExpression = theExpression->nextArg)
        {
         if (ConstantType(theExpression->type))
           { (*count)++; }
         else if ((theExpression->type == FUNCTION_CALL) &&
                  (ExpressionFunctionType(theExpression) != 'm') &&
                  (ExpressionFunctionType(theExpression) != 'u'))
           { (*count)++; }
         else
           { *maximum = -1; }
        }
      // With certain elements only, the chain has one exact length, and minimum and maximum are
      // the same.
      if (*maximum != -1) *maximum = *count;
     }
  }

// Judges a call by the declared return code of its function, since the value itself is not known
// yet. A code that covers several types passes when the record allows at least one of them: 'n'
// passes a record that allows integers but no floats.
intBool CheckFunctionReturnType(int functionReturnType, struct constraintRecord *constraints)
  {
   if ((constraints == nullptr) || constraints->anyAllowed) return TRUE;

   switch (functionReturnType)
     {
      case 'a': return constraints->externalAddressesAllowed;
      case 'b':
      case 'c':
      case 'w': return constraints->symbolsAllowed;
      case 'd':
      case 'f': return constraints->floatsAllowed;
      case 'i':
      case 'l': return constraints->integersAllowed;
      case 'j':
        return (constraints->symbolsAllowed || constraints->stringsAllowed ||
                constraints->instanceNamesAllowed);
      case 'k': return (constraints->symbolsAllowed || constraints->stringsAllowed);
      case 'm': return constraints->multifieldsAllowed;
      case 'n': return (constraints->floatsAllowed || constraints->integersAllowed);
      case 'o': return constraints->instanceNamesAllowed;
      case 's': return constraints->stringsAllowed;
      case 'x': return constraints->instanceAddressesAllowed;
      // Codes without a case say nothing that could be tested against the flags, so they pass.
      default: return TRUE;
     }
  }

// Applies the allowed-values list to one constant. The list matters only when the record restricts
// the type of the value, through the type's own flag or through anyRestriction.
intBool CheckAllowedValuesConstraint(int type, void *vPtr, struct constraintRecord *constraints)
  {
   if (constraints == nullptr) return TRUE;

   intBool restricted;
   switch (type)
     {
      case SYMBOL: restricted = constraints->symbolRestriction; break;
      case STRING: restricted = constraints->stringRestriction; break;
      case INTEGER: restricted = constraints->integerRestriction; break;
      case FLOAT: restricted = constraints->floatRestriction; break;
      case INSTANCE_NAME: restricted = constraints->instanceNameRestriction; break;
      // The remaining types have no value restriction, and they pass even under anyRestriction.
      default: return TRUE;
     }
   // A list that holds only symbols must not refuse an integer unless integers are restricted too.
   if (! (restricted || constraints->anyRestriction)) return TRUE;

   for (struct expr *tmp = constraints->restrictionList; tmp != nullptr; tmp = tmp->nextArg)
     {
      // Type and atom address must both match, so the integer 3 does not match the float 3.0. A
      // restricted type with an empty list matches nothing and is refused.
      if ((tmp->type == type) && (tmp->value == vPtr)) return TRUE;
     }
   return FALSE;
  }

intBool CheckAllowedClassesConstraint(void *theEnv, int type, void *vPtr,
                                      struct constraintRecord *constraints)
  {
   if ((constraints == nullptr) || (constraints->allowedClassList == nullptr)) return TRUE;
   // Only instances belong to a class in this sense; values of other types are left to the other
   // checks.
   if ((type != INSTANCE_ADDRESS) && (type != INSTANCE_NAME)) return TRUE;

   // A name is first resolved to its instance, so the answer for a name depends on the instances
   // that exist at the time of the call.
   void *ins = (type == INSTANCE_ADDRESS) ? vPtr
                                          : (void *) FindInstanceBySymbol(theEnv, (SYMBOL_HN *) vPtr);
   // A name without an instance has no class to compare and fails.
   if (ins == nullptr) return FALSE;

   void *insClass = EnvGetInstanceClass(theEnv, ins);
   if (insClass == nullptr) return FALSE;

   for (struct expr *tmp = constraints->allowedClassList; tmp != nullptr; tmp = tmp->nextArg)
     {
      // The list holds class names, which are looked up again at each check. A name that finds no
      // class is skipped, and if no name leads to a match the value is refused.
      void *cmpClass = EnvFindDefclass(theEnv, ValueToString(tmp->value));
      if (cmpClass == nullptr) continue;
      if (cmpClass == insClass) return TRUE;
      // An instance of a subclass is accepted as well: with ANIMAL in the list, an instance of DOG
      // passes if DOG is a subclass of ANIMAL.
      if (EnvSubclassP(theEnv, insClass, cmpClass)) return TRUE;
     }
   return FALSE;
  }

/* The infinity symbols are no integers, so they bound nothing. */
intBool CheckCardinalityConstraint(void *, long number, struct constraintRecord *constraints)
  {
   if (constraints == nullptr) return TRUE;
   // Both limits are inclusive. With 2 to 4 fields allowed, 1 fails because 2 > 1, 4 passes
   // because 4 < 4 is false, and 5 fails.
   return ! (CardinalityBound(constraints->minFields, number, FALSE) ||
             CardinalityBound(constraints->maxFields, number, TRUE));
  }

// Tests whether a possible number of fields between min and max can meet the limits, not whether
// all of them do. A max of -1 means that the upper end is unknown.
intBool CheckRangeAgainstCardinalityConstraint(void *, int min, int max,
                                               struct constraintRecord *constraints)
  {
   if (constraints == nullptr) return TRUE;
   // Even the smallest possible number is too many here: with at most 1 field allowed, a min of 2
   // fails whatever max is.
   if (CardinalityBound(constraints->maxFields, min, TRUE)) return FALSE;
   // An unknown upper end could still reach the required minimum, so this test is left out for -1.
   return ! ((max != -1) && CardinalityBound(constraints->minFields, max, FALSE));
  }

intBool UnmatchableConstraint(struct constraintRecord *theConstraint)
  {
   // No record means no restriction, so something can match.
   if (theConstraint == nullptr) return FALSE;

   // Looks at flags only, not at value lists or ranges. The operations that combine records
   // therefore clear the type flags when a list or range leaves nothing over, so that this test
   // notices it.
   return ! (theConstraint->anyAllowed || theConstraint->symbolsAllowed ||
             theConstraint->stringsAllowed || theConstraint->floatsAllowed ||
             theConstraint->integersAllowed || theConstraint->instanceNamesAllowed ||
             theConstraint->instanceAddressesAllowed ||
             theConstraint->externalAddressesAllowed ||
             theConstraint->factAddressesAllowed || theConstraint->voidAllowed ||
             theConstraint->multifieldsAllowed);
  }

// Runs the checks in a fixed order and returns the first violation, so the order decides what is
// reported: a string that is neither of an allowed type nor in the list gives TYPE_VIOLATION. The
// number of fields is not looked at; callers with several fields check that themselves.
int ConstraintCheckValue(void *theEnv, int theType, void *theValue,
                         struct constraintRecord *theConstraints)
  {
   if (! CheckTypeConstraint(theType, theConstraints)) return TYPE_VIOLATION;
   if (! CheckAllowedValuesConstraint(theType, theValue, theConstraints))
     { return ALLOWED_VALUES_VIOLATION; }
   if (! CheckAllowedClassesConstraint(theEnv, theType, theValue, theConstraints))
     { return ALLOWED_CLASSES_VIOLATION; }
   if (! CheckRangeConstraint(theEnv, theType, theValue, theConstraints))
     { return RANGE_VIOLATION; }
   // For a call the value is the function, and its declared return code is what can be compared.
   if ((theType == FUNCTION_CALL) &&
       ! CheckFunctionReturnType(ValueFunctionType(theValue), theConstraints))
     { return FUNCTION_RETURN_TYPE_VIOLATION; }
   return NO_VIOLATION;
  }

int ConstraintCheckDataObject(void *theEnv, DATA_OBJECT *theData,
                              struct constraintRecord *theConstraints)
  {
   // This exit also lets an RVOID value through, which ConstraintCheckValue would refuse even
   // without a record.
   if (theConstraints == nullptr) return NO_VIOLATION;

   if (theData->type != MULTIFIELD)
     {
      // A value that is no multifield counts as one field, so a record that demands at least 2
      // refuses it before its type is tested.
      if (! CheckCardinalityConstraint(theEnv, 1L, theConstraints))
        { return CARDINALITY_VIOLATION; }
      return ConstraintCheckValue(theEnv, theData->type, theData->value, theConstraints);
     }

   // Begin and end are both inclusive: 2 to 4 is three fields, and an empty segment has its end
   // one below its begin, which gives 0.
   if (! CheckCardinalityConstraint(theEnv, (theData->end - theData->begin) + 1, theConstraints))
     { return CARDINALITY_VIOLATION; }

   struct multifield *theSegment = (struct multifield *) theData->value;
   // Fields are indexed in the whole stored multifield from begin, not from its first field. An
   // empty segment runs no round and passes once its length is accepted.
   for (long i = theData->begin; i <= theData->end; i++)
     {
      int rv = ConstraintCheckValue(theEnv, theSegment->theFields[i].type,
                                    theSegment->theFields[i].value, theConstraints);
      if (rv != NO_VIOLATION) return rv;
     }
   return NO_VIOLATION;
  }

// Treats the chain as the fields of one value: first the possible length, then each element by
// itself. Arguments of calls are not visited, unlike in ConstraintCheckExpression. A missing
// record is handled by the called checks.
int ConstraintCheckExpressionChain(void *theEnv, struct expr *theExpression,
                                   struct constraintRecord *theConstraints)
  {
   int count, maximum;
   CountSingleFields(theExpression, &count, &maximum);
   if (! CheckRangeAgainstCardinalityConstraint(theEnv, count, maximum, theConstraints))
     { return CARDINALITY_VIOLATION; }

   for (; theExpression != nullptr; theExpression = theExpression->nextArg)
     {
      int rv = ConstraintCheckValue(theEnv, theExpression->type, theExpression->value,
                                    theConstraints);
      if (rv != NO_VIOLATION) return rv;
     }
   return NO_VIOLATION;
  }

// Checks each element and, by recursion, its arguments against the same record, depth first, and
// stops at the first violation. The number of fields plays no part here.
int ConstraintCheckExpression(void *theEnv, struct expr *theExpression,
                              struct constraintRecord *theConstraints)
  {
   if (theConstraints == nullptr) return NO_VIOLATION;

   for (; theExpression != nullptr; theExpression = theExpression->nextArg)
     {
      int rv = ConstraintCheckValue(theEnv, theExpression->type, theExpression->value,
                                    theConstraints);
      if (rv != NO_VIOLATION) return rv;
      rv = ConstraintCheckExpression(theEnv, theExpression->argList, theConstraints);
      if (rv != NO_VIOLATION) return rv;
     }
   return NO_VIOLATION;
  }

void ConstraintViolationErrorMessage(void *theEnv, const char *theWhat, const char *thePlace,
                                     int command, int thePattern,
                                     struct symbolHashNode *theSlot, int theField,
                                     int violationType,
                                     struct constraintRecord *theConstraint,
                                     int printPrelude)
  {
   // Without the prelude the text starts at "found in", so the caller must already have printed
   // the beginning of the sentence.
   if (printPrelude)
     {
      if (violationType == FUNCTION_RETURN_TYPE_VIOLATION)
        {
         PrintErrorID(theEnv, "CSTRNCHK", 1, TRUE);
         EnvPrintRouter(theEnv, WERROR, "The function return value ");
        }
      else if (theWhat != nullptr)
        {
         PrintErrorID(theEnv, "CSTRNCHK", 1, TRUE);
         EnvPrintRouter(theEnv, WERROR, theWhat);
         EnvPrintRouter(theEnv, WERROR, " ");
        }
     }

   // With command set, a thePlace of "assert" reads "found in the assert command"; otherwise the
   // text of thePlace stands alone.
   if (thePlace != nullptr)
     {
      EnvPrintRouter(theEnv, WERROR, "found in ");
      if (command) EnvPrintRouter(theEnv, WERROR, "the ");
      EnvPrintRouter(theEnv, WERROR, thePlace);
      if (command) EnvPrintRouter(theEnv, WERROR, " command");
     }

   // Zero or a negative number means that no pattern is named.
   if (thePattern > 0)
     {
      EnvPrintRouter(theEnv, WERROR, "found in CE #");
      PrintLongInteger(theEnv, WERROR, (vorteInteger) thePattern);
     }

   PrintViolationExplanation(theEnv, violationType, theConstraint);

   // The slot takes precedence, and a field number is printed only without a slot and when it is
   // above 0. A type violation in slot x thus ends with "does not match the allowed types for slot
   // x."
   if (theSlot != nullptr)
     {
      EnvPrintRouter(theEnv, WERROR, " for slot ");
      EnvPrintRouter(theEnv, WERROR, ValueToString(theSlot));
     }
   else if (theField > 0)
     {
      EnvPrintRouter(theEnv, WERROR, " for field #");
      PrintLongInteger(theEnv, WERROR, (vorteInteger) theField);
     }
   EnvPrintRouter(theEnv, WERROR, ".\n");
  }
