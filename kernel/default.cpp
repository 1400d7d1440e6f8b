/*
 * Slot defaults: the default and default-dynamic attributes and the value
 * derived from a constraint record.
 */

#include "default.h"

#include <cstring>

#include "cstrcpsr.h"
#include "cstrnchk.h"
#include "cstrnutl.h"
#include "evaluatn.h"
#include "exprnops.h"
#include "exprnpsr.h"
#include "insfun.h"
#include "multifld.h"
#include "pprint.h"
#include "prntutil.h"
#include "router.h"
#include "scanner.h"
#include "symbol.h"

namespace
  {
   void SingleFieldDefaultError(void *theEnv)
     {
      PrintErrorID(theEnv, "DEFAULT", 1, TRUE);
      EnvPrintRouter(theEnv, WERROR,
                     "The default value for a single field slot must be a single field value\n");
     }

   /* A single-field slot takes exactly one expression that can give a
      single field. */
   intBool ValidSingleFieldDefault(void *theEnv, struct expr *defaultList)
     {
      // Both an empty attribute and two or more expressions are refused before a record is built.
      if ((defaultList == nullptr) || (defaultList->nextArg != nullptr)) return FALSE;

      struct constraintRecord *theConstraint = ExpressionToConstraintRecord(theEnv, defaultList);
      // Variables are not the concern here but calls: one whose return letter is "m" has neither
      // single fields nor a type left after this, while one with "u" keeps its single fields.
      theConstraint->multifieldsAllowed = FALSE;
      intBool valid = ! UnmatchableConstraint(theConstraint);
      // The record was made only for this test and must be released on both outcomes.
      RemoveConstraint(theEnv, theConstraint);
      return valid;
     }

   /* The static default as constants: each expression evaluated in order;
      none with *error set when an evaluation fails. */
   struct expr *EvaluateDefaults(void *theEnv, struct expr *defaultList, int multifield,
                                 int *error)
     {
      struct expr *newList = nullptr, *lastValue = nullptr;
      for (struct expr *tmp = defaultList; tmp != nullptr; tmp = tmp->nextArg)
        {
         DATA_OBJECT theValue;
         // The flag is cleared for each expression so that the test after the evaluation reports
         // this one and not an earlier error.
         SetEvaluationError(theEnv, FALSE);
         auto evaluate = [&]() { return EvaluateExpression(theEnv, tmp, &theValue); };
         EvaluateDuringConstructParse(theEnv, evaluate);
         intBool failed = GetEvaluationError(theEnv);
         // ValidSingleFieldDefault judged only what the expression may return; a call that can
         // give either kind is caught here by its actual value.
         if ((! failed) && (! multifield) && (theValue.type == MULTIFIELD))
           {
            SingleFieldDefaultError(theEnv);
            failed = TRUE;
           }
         if (failed)
           {
            // Only the constants built so far are released. The source list stays with
            // ParseDefault, which frees it after success and failure alike.
            ReturnExpression(theEnv, newList);
            *error = TRUE;
            return nullptr;
           }

         /* A multifield value becomes a chain of constants; an empty one
            adds none, so that the chain holds constants only and the
            slot's cardinality is checked against what the default really
            holds (a create$ call standing for no fields would count as a
            multifield of unknown length). */
         if ((theValue.type == MULTIFIELD) && (GetpDOLength(&theValue) == 0)) continue;
         // One value can turn into several constants, so the tail has to be moved to the end of
         // the new piece before the next is linked. Values 1, then a multifield of 2 and 3, then 4
         // give the chain 1 2 3 4.
         struct expr *converted = ConvertValueToExpression(theEnv, &theValue);
         if (lastValue == nullptr) newList = converted;
         else lastValue->nextArg = converted;
         lastValue = converted;
         while (lastValue->nextArg != nullptr) lastValue = lastValue->nextArg;
        }
      return newList;
     }

   /* ?NONE or ?DERIVE as the whole of a default attribute: the next token
      must close it. */
   void ParseSpecialDefault(void *theEnv, const char *readSource, intBool derive,
                            int *noneSpecified, int *deriveSpecified, int *error)
     {
      // On entry the variable itself has been read, but not the parenthesis after it.
      struct token theToken;
      GetToken(theEnv, readSource, &theToken);
      if (theToken.type != RIGHT_PAREN)
        {
         SyntaxErrorMessage(theEnv, "default attribute");
         PPSpaceBeforeToken(theEnv, &theToken);
         *error = TRUE;
        }
      if (derive) *deriveSpecified = TRUE;
      else *noneSpecified = TRUE;
     }

   // The item must be a variable, whose value is its name without the question mark.
   intBool IsSpecialDefaultName(struct expr *item, const char *name)
     { return (std::strcmp(ValueToString(item->value), name) == 0); }

   void *NilSymbol(void *theEnv)
     { return EnvAddSymbol(theEnv, "nil"); }

   /* The single value derived for the first type the record allows. */
   void DeriveValue(void *theEnv, struct constraintRecord *constraints,
                    unsigned short *theType, void **theValue)
     {
      *theType = SYMBOL;
      // The order of these tests decides the result when several types are allowed: a slot for
      // integers and floats gets an integer. If no branch applies, the default is the symbol nil.
      if (constraints->anyAllowed || constraints->symbolsAllowed)
        { *theValue = FindDefaultValue(theEnv, SYMBOL, constraints, NilSymbol(theEnv)); }
      else if (constraints->stringsAllowed)
        {
         *theType = STRING;
         *theValue = FindDefaultValue(theEnv, STRING, constraints, EnvAddSymbol(theEnv, ""));
        }
      else if (constraints->integersAllowed)
        {
         *theType = INTEGER;
         *theValue = FindDefaultValue(theEnv, INTEGER, constraints, SymbolData(theEnv)->IntegerZero);
        }
      else if (constraints->floatsAllowed)
        {
         *theType = FLOAT;
         *theValue = FindDefaultValue(theEnv, FLOAT, constraints, EnvAddDouble(theEnv, 0.0));
        }
      else if (constraints->instanceNamesAllowed)
        {
         *theType = INSTANCE_NAME;
         *theValue = FindDefaultValue(theEnv, INSTANCE_NAME, constraints, NilSymbol(theEnv));
        }
      else if (constraints->instanceAddressesAllowed)
        {
         *theType = INSTANCE_ADDRESS;
         *theValue = &InstanceData(theEnv)->DummyInstance;
        }
      else if (constraints->factAddressesAllowed &&
               (EvaluationData(theEnv)->FactServices.dummyFact != nullptr))
        {
         *theType = FACT_ADDRESS;
         *theValue = EvaluationData(theEnv)->FactServices.dummyFact;
        }
      else if (constraints->externalAddressesAllowed)
        {
         *theType = EXTERNAL_ADDRESS;
         *theValue = nullptr;
        }
      else
        { *theValue = NilSymbol(theEnv); }
     }
  }

struct expr *ParseDefault(void *theEnv, const char *readSource, int multifield, int dynamic,
                          int evalStatic, int *noneSpecified, int *deriveSpecified,
                          int *error)
  {
   // Used only in error messages, to name the attribute the user wrote.
   const char *location = dynamic ? "default-dynamic attribute" : "default attribute";
   struct expr *defaultList = nullptr, *lastDefault = nullptr;
   struct token theToken;

   *noneSpecified = FALSE;
   *deriveSpecified = FALSE;

   // Every error path sets *error to TRUE but nothing here sets it to FALSE, so the caller must
   // clear it first. A null result alone proves nothing: it also stands for ?NONE, ?DERIVE and an
   // empty multifield default.
   SavePPBuffer(theEnv, " ");
   GetToken(theEnv, readSource, &theToken);
   while (theToken.type != RIGHT_PAREN)
     {
      // The token already read is handed over, since it is the start of the item.
      struct expr *newItem = ParseAtomOrExpression(theEnv, readSource, &theToken);
      if (newItem == nullptr)
        {
         // Items gathered so far belong to this function until it returns them, so each early exit
         // releases them.
         ReturnExpression(theEnv, defaultList);
         *error = TRUE;
         return nullptr;
        }

      if (IsVariableType(newItem->type))
        {
         // The special names count only as the first item of a static default: "(default ?NONE)"
         // is accepted, while "(default 1 ?NONE)" and "(default-dynamic ?NONE)" are syntax errors.
         intBool special = (newItem->type == SINGLE_VARIABLE) && (! dynamic) &&
                           (defaultList == nullptr) &&
                           (IsSpecialDefaultName(newItem, "NONE") ||
                            IsSpecialDefaultName(newItem, "DERIVE"));
         // This must be worked out before the item is released, as it reads the item's name.
         intBool derive = special && IsSpecialDefaultName(newItem, "DERIVE");
         ReturnExpression(theEnv, newItem);
         ReturnExpression(theEnv, defaultList);
         if (special)
           { ParseSpecialDefault(theEnv, readSource, derive, noneSpecified, deriveSpecified, error); }
         else
           {
            SyntaxErrorMessage(theEnv, location);
            *error = TRUE;
           }
         return nullptr;
        }

      // A variable standing alone was handled above; this finds one deeper inside a call, such as
      // (+ ?x 1).
      if (ExpressionContainsVariables(newItem, FALSE))
        {
         ReturnExpression(theEnv, newItem);
         ReturnExpression(theEnv, defaultList);
         SyntaxErrorMessage(theEnv, location);
         *error = TRUE;
         return nullptr;
        }

      // Items are linked at the tail to keep the order in which they were written, which is also
      // the order of evaluation and of the fields.
      if (lastDefault == nullptr) defaultList = newItem;
      else lastDefault->nextArg = newItem;
      lastDefault = newItem;

      SavePPBuffer(theEnv, " ");
      GetToken(theEnv, readSource, &theToken);
     }

   // The buffer ends with a space and the closing parenthesis as separate pieces. Both are taken
   // back and the parenthesis is written again, so that "1 2 )" prints as "1 2)". The space saved
   // before the first token makes this hold for an empty list too.
   PPBackup(theEnv);
   PPBackup(theEnv);
   SavePPBuffer(theEnv, ")");

   /* The error flag tells this failure apart from an empty default, which
      also gives no list. */
   if ((! multifield) && ! ValidSingleFieldDefault(theEnv, defaultList))
     {
      SingleFieldDefaultError(theEnv);
      ReturnExpression(theEnv, defaultList);
      *error = TRUE;
      return nullptr;
     }

   // Here the expressions themselves are the result, still to be evaluated, and the caller takes
   // over the list.
   if (dynamic || (! evalStatic)) return defaultList;

   // The constants are a separate list, so the parsed expressions can be released at once. On
   // failure the result is null and *error is already set.
   struct expr *constants = EvaluateDefaults(theEnv, defaultList, multifield, error);
   ReturnExpression(theEnv, defaultList);
   return constants;
  }

void DeriveDefaultFromConstraints(void *theEnv, struct constraintRecord *constraints,
                                  DATA_OBJECT *theDefault, int multifield,
                                  int garbageMultifield)
  {
   unsigned short theType = SYMBOL;
   void *theValue;
   long minimum = 0;

   // Without constraints a single-field slot gets nil and a multifield slot gets an empty
   // multifield, as the minimum stays 0.
   if (constraints == nullptr) theValue = NilSymbol(theEnv);
   else
     {
      DeriveValue(theEnv, constraints, &theType, &theValue);

      /* A cardinality below zero asks for no fields. */
      struct expr *minFields = constraints->minFields;
      // Only an integer minimum is used; any other type leaves the count at 0.
      if ((minFields != nullptr) && (minFields->type == INTEGER) &&
          (ValueToLong(minFields->value) > 0))
        { minimum = ValueToLong(minFields->value); }
     }

   // The minimum cardinality matters only for multifield slots; a single-field slot takes the
   // derived value directly.
   if (! multifield)
     {
      theDefault->type = theType;
      theDefault->value = theValue;
      return;
     }

   // The flag chooses only how the segment is allocated; it is filled the same way in both cases.
   struct multifield *theSegment = garbageMultifield
     ? (struct multifield *) EnvCreateMultifield(theEnv, minimum)
     : CreateMultifield2(theEnv, minimum);
   // Field positions count from 1, and every field shares the one derived value. A minimum of 3
   // for an integer slot without other limits gives 0 0 0.
   for (long i = 1; i <= minimum; i++)
     {
      SetMFType(theSegment, i, theType);
      SetMFValue(theSegment, i, theValue);
     }
   theDefault->type = MULTIFIELD;
   theDefault->value = theSegment;
   theDefault->begin = 0;
   // The begin and end positions count from 0 and include the last field: three fields give 0 to
   // 2, and none gives an end of -1, which marks an empty multifield.
   theDefault->end = minimum - 1;
  }

void *FindDefaultValue(void *theEnv, int theType, struct constraintRecord *theConstraints,
                       void *standardDefault)
  {
   // The first allowed value of the wanted type wins over the range and the standard default, so
   // the order of the allowed values matters.
   for (struct expr *tmp = theConstraints->restrictionList; tmp != nullptr; tmp = tmp->nextArg)
     {
      if (tmp->type == theType) return tmp->value;
     }

   if (! IsNumericType(theType)) return standardDefault;

   // The lower bound is tried before the upper one. An infinity is a symbol and matches no case
   // below, so it is passed over: -oo to 5 gives 5, 3 to 10 gives 3, and -oo to +oo falls through
   // to the standard default.
   struct expr *bounds[] = { theConstraints->minValue, theConstraints->maxValue };
   for (struct expr *bound : bounds)
     {
      if (bound == nullptr) continue;
      if (bound->type == theType) return bound->value;
      if ((theType == INTEGER) && (bound->type == FLOAT))
        { return EnvAddLong(theEnv, DoubleToInteger(ValueToDouble(bound->value))); }
      // The bound is converted to the slot's type, so a float slot with the lower bound 3 gets
      // 3.0.
      if ((theType == FLOAT) && (bound->type == INTEGER))
        { return EnvAddDouble(theEnv, (double) ValueToLong(bound->value)); }
     }
   return standardDefault;
  }
