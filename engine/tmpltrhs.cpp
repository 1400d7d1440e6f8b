/*
 * Reads the slot part of a template fact in an action and turns it into one value expression per
 * slot. ParseAssertTemplate works in two passes. The first matches each label to a slot, reads the
 * values and hangs them under a SYMBOL node for that slot, so the chain of nodes keeps the order
 * written. The second walks the deftemplate's own slot list, moves the given values out of those
 * nodes and fills the gaps with defaults. Failure travels through *error, and a function that
 * fails releases the expressions it has gathered itself, leaving the slot nodes to
 * ParseAssertTemplate.
 */
#include "tmpltrhs.h"

#include "default.h"
#include "exprnops.h"
#include "extnfunc.h"
#include "factrhs.h"
#include "pprint.h"
#include "prntutil.h"
#include "symbol.h"
#include "tmpltdef.h"
#include "tmpltutl.h"

namespace
  {
   /* The slot named by the next label, "(" and a slot name; none at a token
      of endType, or after an error. */
   struct templateSlot *ParseSlotLabel(void *theEnv, const char *inputSource,
                                       struct token *tempToken,
                                       struct deftemplate *theDeftemplate, int *error, int endType)
     {
      *error = FALSE;
      GetToken(theEnv, inputSource, tempToken);
      // Null is returned here with *error still FALSE, so the caller tells a normal end from a
      // failure by *error and not by the result.
      if (tempToken->type == endType) return nullptr;

      PPSpaceBeforeToken(theEnv, tempToken);

      // Any token but "(" is marked UNKNOWN_VALUE so that the one test below refuses both a
      // missing parenthesis and a name that is no symbol. Without the mark a bare symbol would
      // pass as a slot label.
      if (tempToken->type == LEFT_PAREN) GetToken(theEnv, inputSource, tempToken);
      else tempToken->type = UNKNOWN_VALUE;
      if (tempToken->type != SYMBOL)
        {
         SyntaxErrorMessage(theEnv, "deftemplate pattern");
         *error = TRUE;
         return nullptr;
        }

      struct templateSlot *slotPtr =
         FindSlot(theDeftemplate, (struct symbolHashNode *) tempToken->value, nullptr);
      if (slotPtr == nullptr)
        {
         InvalidDeftemplateSlotMessage(theEnv, ValueToString(tempToken->value),
                                       ValueToString(theDeftemplate->header.name), TRUE);
         *error = TRUE;
        }
      return slotPtr;
     }

   /* Whether a value can stand for only one field: not a multifield
      variable, nor a call of a function that returns a multifield. */
   intBool SingleFieldValue(struct expr *theValue)
     {
      if (theValue->type == MULTI_VARIABLE) return FALSE;
      // A call is judged by its declared return type alone, so one with a code other than 'm'
      // passes here whatever it yields when run.
      if ((theValue->type == FUNCTION_CALL) && (ExpressionFunctionType(theValue) == 'm')) return FALSE;
      return TRUE;
     }

   /* The value of a single-field slot: exactly one, then ")". */
   struct expr *ParseSingleSlotValue(void *theEnv, const char *inputSource, struct token *tempToken,
                                     struct templateSlot *slotPtr, int *error, int constantsOnly)
     {
      // Filled in by GetAssertArgument and read only once *error is set; it says whether the
      // message still has to be printed here.
      int printError;
      struct expr *newField = GetAssertArgument(theEnv, inputSource, tempToken, error, RIGHT_PAREN,
                                                constantsOnly, &printError);
      if (*error)
        {
         if (printError) SyntaxErrorMessage(theEnv, "deftemplate pattern");
         return nullptr;
        }

      // Null without an error means that ")" came at once, as in (x). An empty slot and a
      // multifield value get the same cardinality message.
      if ((newField == nullptr) || (! SingleFieldValue(newField)))
        {
         *error = TRUE;
         SingleFieldSlotCardinalityError(theEnv, ValueToString(slotPtr->slotName));
         ReturnExpression(theEnv, newField);
         return nullptr;
        }

      // The next token has to close the slot: in (x 1 2) the 1 is taken as the value, then the 2
      // turns up here and the slot is refused.
      GetToken(theEnv, inputSource, tempToken);
      if (tempToken->type != RIGHT_PAREN)
        {
         *error = TRUE;
         SingleFieldSlotCardinalityError(theEnv, ValueToString(slotPtr->slotName));
         ReturnExpression(theEnv, newField);
         return nullptr;
        }
      return newField;
     }

   /* The values of a multislot up to ")", any number of them. */
   struct expr *ParseMultiSlotValues(void *theEnv, const char *inputSource, struct token *tempToken,
                                     int *error, int constantsOnly)
     {
      struct expr *valueList = nullptr, *lastValue = nullptr, *newField;
      int printError;

      // Null ends the loop both at ")" and after an error, so *error has to be tested afterwards.
      // New values go on the tail, which keeps them in the order written.
      while ((newField = GetAssertArgument(theEnv, inputSource, tempToken, error, RIGHT_PAREN,
                                           constantsOnly, &printError)) != nullptr)
        {
         if (lastValue == nullptr) valueList = newField;
         else lastValue->nextArg = newField;
         lastValue = newField;
         SavePPBuffer(theEnv, " ");
        }

      if (*error)
        {
         if (printError) SyntaxErrorMessage(theEnv, "deftemplate pattern");
         ReturnExpression(theEnv, valueList);
         return nullptr;
        }

      // The print buffer now ends with a space and the ")". Both pieces are dropped and the
      // parenthesis is saved again, so the text closes as (x 1 2) without a gap. With no values at
      // all, the space dropped is the one ParseAssertSlotValues saved.
      PPBackup(theEnv);
      PPBackup(theEnv);
      SavePPBuffer(theEnv, ")");
      return valueList;
     }

   /* The slot's values under a SYMBOL node naming the slot. */
   struct expr *ParseAssertSlotValues(void *theEnv, const char *inputSource,
                                      struct token *tempToken, struct templateSlot *slotPtr,
                                      int *error, int constantsOnly)
     {
      SavePPBuffer(theEnv, " ");
      struct expr *values = slotPtr->multislot
         ? ParseMultiSlotValues(theEnv, inputSource, tempToken, error, constantsOnly)
         : ParseSingleSlotValue(theEnv, inputSource, tempToken, slotPtr, error, constantsOnly);
      // Nothing to release: both parsers free their values before they return with *error set.
      if (*error) return nullptr;

      struct expr *nextSlot = GenConstant(theEnv, SYMBOL, slotPtr->slotName);
      nextSlot->argList = values;
      return nextSlot;
     }

   // Compares symbol pointers, not text. This works because ParseAssertSlotValues stores
   // slotPtr->slotName itself in the node. It serves both the duplicate test and the reordering.
   struct expr *FindAssertSlotItem(struct templateSlot *slotPtr, struct expr *listOfSlots)
     {
      for (; listOfSlots != nullptr; listOfSlots = listOfSlots->nextArg)
        { if (listOfSlots->value == slotPtr->slotName) return listOfSlots; }
      return nullptr;
     }

   /* The default of a slot left out, as expressions: a copy of its default
      expressions, or the default derived from its constraints. A ?NONE slot
      has none: [TMPLTRHS1]. */
   struct expr *SlotDefaultExpressions(void *theEnv, struct templateSlot *slotPtr, int *error)
     {
      if (slotPtr->noDefault)
        {
         PrintErrorIDFormatted(theEnv, "TMPLTRHS", 1, TRUE,
                               "Slot %s requires a value because of its (default ?NONE) attribute.\n",
                               ValueToString(slotPtr->slotName));
         *error = TRUE;
         return nullptr;
        }

      /* A single-field slot needs one expression: without a default
         expression its value is derived. */
      intBool hasExpressions = (slotPtr->defaultPresent || slotPtr->defaultDynamic) &&
                               (slotPtr->multislot || (slotPtr->defaultList != nullptr));
      // A copy, because the deftemplate keeps its own list while the result becomes part of an
      // expression that is released separately. A multislot comes this way even with an empty
      // list, since holding no values is valid for it.
      if (hasExpressions) return CopyExpression(theEnv, slotPtr->defaultList);

      DATA_OBJECT theDefault;
      DeriveDefaultFromConstraints(theEnv, slotPtr->constraints, &theDefault, slotPtr->multislot, TRUE);
      return ConvertValueToExpression(theEnv, &theDefault);
     }

   /* One value expression per slot in slot order; a multislot's values
      inside one stored-multifield call. The given values are moved out of
      the slot nodes. */
   struct expr *ReorderAssertSlotValues(void *theEnv, struct templateSlot *slotPtr,
                                        struct expr *firstSlot, int *error)
     {
      struct expr *firstArg = nullptr, *lastArg = nullptr;

      for (; slotPtr != nullptr; slotPtr = slotPtr->next)
        {
         struct expr *newArg;
         struct expr *slotItem = FindAssertSlotItem(slotPtr, firstSlot);
         if (slotItem != nullptr)
           {
            newArg = slotItem->argList;
            // Detaches the values from the slot node. ParseAssertTemplate releases the nodes
            // afterwards, and values still attached would be freed while the result uses them.
            slotItem->argList = nullptr;
           }
         else
           {
            newArg = SlotDefaultExpressions(theEnv, slotPtr, error);
            if (*error)
              {
               // Releases only the values already moved or created; those still under slot nodes
               // are left to the caller, which frees firstSlot.
               ReturnExpression(theEnv, firstArg);
               return nullptr;
              }
           }

         /* A single-field slot takes exactly one value expression. */
         VORTE_ASSERT(slotPtr->multislot || ((newArg != nullptr) && (newArg->nextArg == nullptr)));
         if (slotPtr->multislot)
           {
            // The call packs all values of the slot into one argument, so that arguments and slots
            // stay in step. For slots a and multislot b, the input (b 1 2) (a 3) becomes two
            // arguments: 3, then a call holding 1 and 2. It is needed for an empty multislot too,
            // which would otherwise leave no argument in its place.
            struct expr *storeCall = GenStoreMultifield(theEnv);
            storeCall->argList = newArg;
            newArg = storeCall;
           }

         if (lastArg == nullptr) firstArg = newArg;
         else lastArg->nextArg = newArg;
         lastArg = newArg;
        }
      return firstArg;
     }
  }

struct expr *ParseAssertTemplate(void *theEnv, const char *readSource, struct token *theToken,
                                 int *error, int endType, int constantsOnly,
                                 struct deftemplate *theDeftemplate)
  {
   struct expr *firstSlot = nullptr, *lastSlot = nullptr;
   struct templateSlot *slotPtr;

   while ((slotPtr = ParseSlotLabel(theEnv, readSource, theToken, theDeftemplate, error,
                                    endType)) != nullptr)
     {
      // A second (x ...) is refused at its label, before its values are read. If it were let
      // through, the lookup in ReorderAssertSlotValues would find only the first node and the
      // later values would be lost without a message.
      if (FindAssertSlotItem(slotPtr, firstSlot) != nullptr)
        {
         AlreadyParsedErrorMessage(theEnv, "slot ", ValueToString(slotPtr->slotName));
         *error = TRUE;
         break;
        }

      struct expr *nextSlot = ParseAssertSlotValues(theEnv, readSource, theToken, slotPtr, error,
                                                    constantsOnly);
      if (*error) break;

      // The node is linked before its types are checked, so that after a violation the cleanup
      // below releases it along with the others.
      if (lastSlot == nullptr) firstSlot = nextSlot;
      else lastSlot->nextArg = nextSlot;
      lastSlot = nextSlot;

      if (! CheckRHSSlotTypes(theEnv, nextSlot->argList, slotPtr, "assert"))
        {
         *error = TRUE;
         break;
        }
     }

   // Reached from all failures of the loop, including a bad label, where ParseSlotLabel returned
   // null and ended the loop just as a normal end would.
   if (*error)
     {
      ReturnExpression(theEnv, firstSlot);
      return nullptr;
     }

   struct expr *firstArg = ReorderAssertSlotValues(theEnv, theDeftemplate->slotList, firstSlot, error);
   // The nodes are released whether or not the reordering succeeded; values that were moved out
   // are no longer under them. A deftemplate without slots also gives a null result, so callers
   // must test *error to recognise a failure.
   ReturnExpression(theEnv, firstSlot);
   return firstArg;
  }
