/*
 * Implements modify and duplicate, together with the functions that report on a deftemplate's
 * slots. A modify call passes through stages: the parser turns its slot overrides into a chain of
 * name nodes with their values beneath, UpdateModifyDuplicate checks them where the rule's pattern
 * reveals the template and swaps names for positions, and DuplicateModifyCommand evaluates them
 * into a copy of the fact, which is then asserted. The slot functions share one argument check and
 * one lookup, LookupSlot, and mostly come in pairs: a command that reads its arguments and an Env
 * function that takes a deftemplate pointer.
 */
#include "tmpltfun.h"

#include <cstdio>
#include <cstring>

#include "argacces.h"
#include "commline.h"
#include "constrct.h"
#include "constrnt.h"
#include "cstrccom.h"
#include "exprnops.h"
#include "extnfunc.h"
#include "factmngr.h"
#include "factrhs.h"
#include "multifld.h"
#include "pattern.h"
#include "pprint.h"
#include "prntutil.h"
#include "router.h"
#include "symbol.h"
#include "tmpltdef.h"
#include "tmpltutl.h"

/* What EnvDeftemplateSlotDefaultP answers. */
#define NO_DEFAULT 0
#define STATIC_DEFAULT 1
#define DYNAMIC_DEFAULT 2

void DeftemplateFunctions(void *theEnv)
  {
   // The two commands carry no restriction string because their arguments have a shape of their
   // own, which their parsers check. The slot functions below state theirs: "22w" asks for exactly
   // two words.
   DEFINE_FUNCTION(theEnv, "modify", 'u', ModifyCommand, nullptr);
   DEFINE_FUNCTION(theEnv, "duplicate", 'u', DuplicateCommand, nullptr);
   DEFINE_FUNCTION(theEnv, "deftemplate-slot-names", 'u', DeftemplateSlotNamesFunction, "11z");
   DEFINE_FUNCTION(theEnv, "deftemplate-slot-default-value", 'u',
                   DeftemplateSlotDefaultValueFunction, "22w");
   DEFINE_FUNCTION(theEnv, "deftemplate-slot-cardinality", 'u', DeftemplateSlotCardinalityFunction,
                   "22w");
   DEFINE_FUNCTION(theEnv, "deftemplate-slot-allowed-values", 'u',
                   DeftemplateSlotAllowedValuesFunction, "22w");
   DEFINE_FUNCTION(theEnv, "deftemplate-slot-range", 'u', DeftemplateSlotRangeFunction, "22w");
   DEFINE_FUNCTION(theEnv, "deftemplate-slot-types", 'u', DeftemplateSlotTypesFunction, "22w");
   DEFINE_FUNCTION(theEnv, "deftemplate-slot-multip", 'b', DeftemplateSlotMultiPFunction, "22w");
   DEFINE_FUNCTION(theEnv, "deftemplate-slot-singlep", 'b', DeftemplateSlotSinglePFunction, "22w");
   DEFINE_FUNCTION(theEnv, "deftemplate-slot-existp", 'b', DeftemplateSlotExistPFunction, "22w");
   DEFINE_FUNCTION(theEnv, "deftemplate-slot-defaultp", 'w', DeftemplateSlotDefaultPFunction, "22w");

   // Without these parsers an override such as (x 1) would be read as a call of a function named
   // x.
   AddFunctionParser(theEnv, "modify", ModifyParse);
   AddFunctionParser(theEnv, "duplicate", DuplicateParse);
   FuncSeqOvlFlags(theEnv, "modify", FALSE, FALSE);
   FuncSeqOvlFlags(theEnv, "duplicate", FALSE, FALSE);
  }

/********************/
/* Parsing          */
/********************/

/* The fact designator: a fact variable, a global variable, or at the
   prompt a fact index. */
static struct expr *ParseFactDesignator(void *theEnv, struct token *theToken, const char *name)
  {
   // A variable is kept as a node and gets its value later. For a fact variable of a rule,
   // UpdateModifyDuplicate can also use it to find the pattern that bound it.
   if ((theToken->type == SINGLE_VARIABLE) || (theToken->type == GBL_VARIABLE))
     { return GenConstant(theEnv, theToken->type, theToken->value); }

   if (theToken->type == INTEGER)
     {
      // Inside a rule or function a literal index is refused, so (modify 3 (x 1)) is accepted at
      // the prompt and reported as an error elsewhere.
      if (! TopLevelCommand(theEnv))
        {
         PrintErrorIDFormatted(theEnv, "TMPLTFUN", 1, TRUE,
                               "Fact-indexes can only be used by %s as a top level command.\n", name);
         return nullptr;
        }
      return GenConstant(theEnv, INTEGER, theToken->value);
     }

   ExpectedTypeError2(theEnv, name, 1);
   return nullptr;
  }

/* One slot override, "(" already read: the slot name node holding the new
   values. FALSE after an error (the node, when made, is on the list). */
static intBool ParseSlotOverride(void *theEnv, const char *logicalName, struct token *theToken,
                                 struct expr *top, struct expr **lastOverride)
  {
   GetToken(theEnv, logicalName, theToken);
   if (theToken->type != SYMBOL)
     {
      SyntaxErrorMessage(theEnv, "duplicate/modify function");
      return FALSE;
     }

   // The overrides so far start after the designator. Comparing pointers is enough because equal
   // symbols share one hash node, so in (modify ?f (x 1) (x 2)) the second x is caught before it
   // is added.
   for (struct expr *tempSlot = top->argList->nextArg; tempSlot != nullptr; tempSlot = tempSlot->nextArg)
     {
      if (tempSlot->value == theToken->value)
        {
         AlreadyParsedErrorMessage(theEnv, "slot ", ValueToString(theToken->value));
         return FALSE;
        }
     }

   // The node joins the list before its values are read. After a later error the caller frees the
   // whole tree through top, and this node and the values linked so far go with it.
   struct expr *newOverride = GenConstant(theEnv, SYMBOL, theToken->value);
   (*lastOverride)->nextArg = newOverride;
   *lastOverride = newOverride;

   struct expr *lastValue = nullptr, *newField;
   int error = FALSE, printError;
   // A null argument ends the loop both at the closing parenthesis and on an error, so the error
   // flag and the token type are examined afterwards. An override with no values, such as (x),
   // leaves argList null; whether that is allowed depends on the slot and is decided later.
   for (SavePPBuffer(theEnv, " ");
        (newField = GetAssertArgument(theEnv, logicalName, theToken, &error, RIGHT_PAREN, FALSE,
                                      &printError)) != nullptr;
        SavePPBuffer(theEnv, " "))
     {
      // The first value becomes the node's argument list and later ones are chained to it in the
      // order they were written.
      if (lastValue == nullptr) newOverride->argList = newField;
      else lastValue->nextArg = newField;
      lastValue = newField;
     }

   if (error)
     {
      // printError tells whether a message is still owed, so that an error already reported is not
      // reported twice.
      if (printError) SyntaxErrorMessage(theEnv, "deftemplate pattern");
      return FALSE;
     }
   if (theToken->type != RIGHT_PAREN)
     {
      SyntaxErrorMessage(theEnv, "duplicate/modify function");
      return FALSE;
     }

   // The loop has saved a space and then the closing parenthesis. Both are taken back and the
   // parenthesis is saved again, so the pretty-print form reads (x 1) and not (x 1 ).
   PPBackup(theEnv);
   PPBackup(theEnv);
   SavePPBuffer(theEnv, ")");
   return TRUE;
  }

// Builds the argument list of the call under top, or frees top and returns none. For (modify ?f (x
// 1) (y a b)) the arguments are the variable f, a node x holding 1, and a node y holding a and b.
// The nested shape is what UpdateModifyDuplicate and ChangedCopy later walk.
static struct expr *ModAndDupParse(void *theEnv, struct expr *top, const char *logicalName,
                                   const char *name)
  {
   struct token theToken;

   SavePPBuffer(theEnv, " ");
   GetToken(theEnv, logicalName, &theToken);
   struct expr *designator = ParseFactDesignator(theEnv, &theToken, name);
   if (designator == nullptr)
     {
      ReturnExpression(theEnv, top);
      return nullptr;
     }
   // Linked at once, so that the error path below frees the designator together with top.
   top->argList = designator;

   // Starting at the designator lets the first override be appended in the same way as later ones:
   // it becomes the designator's nextArg.
   struct expr *lastOverride = designator;
   for (GetToken(theEnv, logicalName, &theToken);
        theToken.type != RIGHT_PAREN;
        GetToken(theEnv, logicalName, &theToken))
     {
      PPSpaceBeforeToken(theEnv, &theToken);

      intBool parsed = FALSE;
      if (theToken.type == LEFT_PAREN)
        { parsed = ParseSlotOverride(theEnv, logicalName, &theToken, top, &lastOverride); }
      else
        { SyntaxErrorMessage(theEnv, "duplicate/modify function"); }
      if (! parsed)
        {
         // ReturnExpression gives back top with all that was linked so far, so the caller must not
         // use its pointer after a null result.
         ReturnExpression(theEnv, top);
         return nullptr;
        }
     }
   return top;
  }

struct expr *ModifyParse(void *theEnv, struct expr *top, const char *logicalName)
  { return ModAndDupParse(theEnv, top, logicalName, "modify"); }

struct expr *DuplicateParse(void *theEnv, struct expr *top, const char *logicalName)
  { return ModAndDupParse(theEnv, top, logicalName, "duplicate"); }

/********************/
/* Rule compile time*/
/********************/

/* The relation of the pattern that binds the fact variable, when that
   pattern names nothing but its relation; none otherwise. */
static struct symbolHashNode *FindTemplateForFactAddress(struct symbolHashNode *factAddress,
                                                         struct lhsParseNode *theLHS)
  {
   struct lhsParseNode *thePattern = theLHS;
   // The patterns of the rule are chained by bottom. The variable is looked for by its hash node,
   // so no text is compared.
   while ((thePattern != nullptr) && (thePattern->value != (void *) factAddress))
     { thePattern = thePattern->bottom; }
   if (thePattern == nullptr) return nullptr;

   thePattern = thePattern->right;
   // What is accepted is one unnamed field whose constraint is a single symbol. A right or bottom
   // link on that symbol means further conditions, in which case the relation is not certain and
   // no template is derived.
   if ((thePattern == nullptr) || (thePattern->type != SINGLE_WILDCARD)) return nullptr;
   thePattern = thePattern->bottom;
   if ((thePattern == nullptr) || (thePattern->type != SYMBOL) || (thePattern->right != nullptr) ||
       (thePattern->bottom != nullptr))
     { return nullptr; }
   return (struct symbolHashNode *) thePattern->value;
  }

/* Whether the values given to a single-field slot are exactly one
   single-field value. */
static intBool SingleValueExpression(struct expr *theValues)
  {
   // The values (x) and (x 1 2) fail on their number. A $? variable and a call of a function
   // declared with return type 'm' fail because they may yield several values. A call whose
   // declared type leaves the result open passes here and is checked by ApplyOverride when it
   // runs.
   if ((theValues == nullptr) || (theValues->nextArg != nullptr)) return FALSE;
   if (theValues->type == MULTI_VARIABLE) return FALSE;
   if ((theValues->type == FUNCTION_CALL) && (ExpressionFunctionType(theValues) == 'm')) return FALSE;
   return TRUE;
  }

// Checks the overrides of one modify or duplicate call while its rule is compiled. TRUE also
// covers the cases where the template can't be told from the rule: the override nodes then keep
// their slot names and OverridePosition resolves them at run time. FALSE follows a definite error,
// which has been reported.
intBool UpdateModifyDuplicate(void *theEnv, struct expr *top, const char *name, void *vTheLHS)
  {
   struct expr *functionArgs = top->argList;
   // A global variable or a literal index says nothing about the template at this point, so there
   // is nothing to check.
   if (functionArgs->type != SINGLE_VARIABLE) return TRUE;

   struct symbolHashNode *templateName =
      FindTemplateForFactAddress((struct symbolHashNode *) functionArgs->value,
                                 (struct lhsParseNode *) vTheLHS);
   if (templateName == nullptr) return TRUE;

   struct deftemplate *theDeftemplate = (struct deftemplate *)
      LookupConstruct(theEnv, DeftemplateData(theEnv)->DeftemplateConstruct,
                      ValueToString(templateName), FALSE);
   // A template that is not found, or one without declared slots, gives no slot list to check
   // against.
   if ((theDeftemplate == nullptr) || theDeftemplate->implied) return TRUE;

   for (functionArgs = functionArgs->nextArg; functionArgs != nullptr; functionArgs = functionArgs->nextArg)
     {
      // FindSlot counts from 1, whereas the fact's fields are indexed from 0; the subtraction
      // below bridges the two.
      short position;
      struct templateSlot *slotPtr =
         FindSlot(theDeftemplate, (struct symbolHashNode *) functionArgs->value, &position);
      if (slotPtr == nullptr)
        {
         InvalidDeftemplateSlotMessage(theEnv, ValueToString(functionArgs->value),
                                       ValueToString(theDeftemplate->header.name), TRUE);
         return FALSE;
        }

      // Multislots take any number of values, including none, so the count matters for
      // single-field slots alone.
      if ((! slotPtr->multislot) && (! SingleValueExpression(functionArgs->argList)))
        {
         SingleFieldSlotCardinalityError(theEnv, ValueToString(slotPtr->slotName));
         return FALSE;
        }

      if (! CheckRHSSlotTypes(theEnv, functionArgs->argList, slotPtr, name)) return FALSE;

      // The node changes from slot name to field index after the checks that still need the name.
      // For a template with slots x, y and z, an override of y becomes the integer 1.
      // OverridePosition recognizes the new form by its INTEGER type.
      functionArgs->type = INTEGER;
      functionArgs->value = EnvAddLong(theEnv, (vorteInteger) (position - 1));
     }
   return TRUE;
  }

/********************/
/* Running          */
/********************/

/* The fact that the first argument designates; none after reporting. */
static struct fact *DesignatedFact(void *theEnv, const char *functionName)
  {
   DATA_OBJECT computeResult;
   EvaluateExpression(theEnv, GetFirstArgument(), &computeResult);

   // A negative integer can't be a fact index, so it falls through to the type error at the end
   // instead of being looked up.
   if ((computeResult.type == INTEGER) && (ValueToLong(computeResult.value) >= 0))
     {
      long factIndex = ValueToLong(computeResult.value);
      struct fact *oldFact = FindIndexedFact(theEnv, factIndex);
      if (oldFact == nullptr)
        {
         char tempBuffer[24];
         // With 64-bit values the longest text is two characters for the prefix, 19 digits and the
         // terminator, 22 in all, which fits the buffer.
         std::snprintf(tempBuffer, sizeof(tempBuffer), "f-%ld", factIndex);
         CantFindItemErrorMessage(theEnv, "fact", tempBuffer);
        }
      return oldFact;
     }

   // The address may belong to a retracted fact. It is handed on as it is, and
   // DuplicateModifyCommand tests the garbage flag before it looks at anything else in the fact.
   if (computeResult.type == FACT_ADDRESS) return (struct fact *) computeResult.value;

   ExpectedTypeError2(theEnv, functionName, 1);
   SetEvaluationError(theEnv, TRUE);
   return nullptr;
  }

/* The 0-based place of an override's slot: stored at rule compile time,
   else found by name; -1 after reporting an unknown slot. Overrides put
   together at run time (funcall) may be any value: only a slot name or a
   position within the template passes. */
static int OverridePosition(void *theEnv, struct expr *theOverride, struct deftemplate *theDeftemplate)
  {
   // With three slots the integers 0 to 2 pass. A 3 or a -1 drops to the symbol test, fails it and
   // is reported as a syntax error, so the returned position can index the fact's fields.
   if ((theOverride->type == INTEGER) &&
       (ValueToLong(theOverride->value) >= 0) &&
       (ValueToLong(theOverride->value) < theDeftemplate->numberOfSlots))
     { return (int) ValueToLong(theOverride->value); }
   if (theOverride->type != SYMBOL)
     {
      SyntaxErrorMessage(theEnv, "duplicate/modify function");
      SetEvaluationError(theEnv, TRUE);
      return -1;
     }

   // FindSlotPosition counts from 1 and uses 0 for an unknown name, so the subtraction at the end
   // turns the first slot into 0 and a missing one into -1.
   int position = FindSlotPosition(theDeftemplate, (struct symbolHashNode *) theOverride->value);
   if (position == 0)
     {
      InvalidDeftemplateSlotMessage(theEnv, ValueToString(theOverride->value),
                                    ValueToString(theDeftemplate->header.name), TRUE);
      SetEvaluationError(theEnv, TRUE);
     }
   return position - 1;
  }

/* Fills the new fact's field of one override; FALSE after an error. */
static intBool ApplyOverride(void *theEnv, struct fact *newFact, struct expr *theOverride)
  {
   // The template is taken from the copy, which StartCopy has already tied to the old fact's
   // template. The position then selects both the slot's declaration and the field to fill.
   struct deftemplate *theDeftemplate = newFact->whichDeftemplate;
   int position = OverridePosition(theEnv, theOverride, theDeftemplate);
   if (position < 0) return FALSE;

   struct templateSlot *slotPtr = GetNthSlot(theDeftemplate, position);
   struct field *theField = &newFact->theProposition.theFields[position];
   DATA_OBJECT computeResult;

   if (slotPtr->multislot)
     {
      // The override's values are gathered into one multifield, so (y a b) stores a single field
      // of length 2.
      StoreInMultifield(theEnv, &computeResult, theOverride->argList, FALSE);
      // The error flag is cleared once the values are computed, so an error raised while computing
      // them does not carry over into the following overrides.
      SetEvaluationError(theEnv, FALSE);
      // A field that is already MULTIFIELD can come only from an earlier override of the same
      // slot, as StartCopy leaves multislots unfilled. That earlier value is freed before it is
      // replaced.
      if (theField->type == MULTIFIELD) ReturnMultifield(theEnv, (struct multifield *) theField->value);
      theField->type = MULTIFIELD;
      theField->value = computeResult.value;
      return TRUE;
     }

   // This repeats the compile-time count for overrides that were not checked then: zero values are
   // refused here just like two or more.
   if ((theOverride->argList == nullptr) || (theOverride->argList->nextArg != nullptr))
     {
      MultiIntoSingleFieldSlotError(theEnv, slotPtr, theDeftemplate);
      return FALSE;
     }

   EvaluateExpression(theEnv, theOverride->argList, &computeResult);
   SetEvaluationError(theEnv, FALSE);
   // The type of a function's or variable's result is known only now. A multifield is refused even
   // when it holds a single value.
   if (computeResult.type == MULTIFIELD)
     {
      MultiIntoSingleFieldSlotError(theEnv, slotPtr, theDeftemplate);
      return FALSE;
     }
   theField->type = computeResult.type;
   theField->value = computeResult.value;
   return TRUE;
  }

/* The copy starts with the old fact's single-field values; its multislots
   stay unfilled (RVOID) until an override or the old value fills them, so
   that a failed override frees only what was filled. */
static struct fact *StartCopy(void *theEnv, struct fact *oldFact)
  {
   long length = oldFact->theProposition.multifieldLength;
   // An explicit template's fact has one field per slot, so both numbers agree. Implied templates
   // have been turned away by the caller.
   VORTE_ASSERT(length == oldFact->whichDeftemplate->numberOfSlots);
   struct fact *newFact = CreateFactBySize(theEnv, length);
   newFact->whichDeftemplate = oldFact->whichDeftemplate;

   struct field *oldFields = oldFact->theProposition.theFields;
   struct field *newFields = newFact->theProposition.theFields;
   for (long i = 0; i < length; i++)
     {
      // Skipping multifields avoids copying a value that an override is about to replace;
      // FinishCopy supplies those that remain.
      if (oldFields[i].type == MULTIFIELD) continue;
      newFields[i].type = oldFields[i].type;
      newFields[i].value = oldFields[i].value;
     }
   return newFact;
  }

// Must run after the last override, because an unfilled field is its sign that no override touched
// the slot. Given an old fact with (a 1) and (b x y), a call that changes a alone gets b copied
// here; a call that changes b finds the field filled and leaves it.
static void FinishCopy(void *theEnv, struct fact *oldFact, struct fact *newFact)
  {
   struct field *oldFields = oldFact->theProposition.theFields;
   struct field *newFields = newFact->theProposition.theFields;
   for (long i = 0; i < oldFact->theProposition.multifieldLength; i++)
     {
      if ((oldFields[i].type != MULTIFIELD) || (newFields[i].type != RVOID)) continue;
      newFields[i].type = MULTIFIELD;
      // The new fact gets a multifield of its own, so the two facts can be freed independently.
      newFields[i].value = CopyMultifield(theEnv, (struct multifield *) oldFields[i].value);
     }
  }

/* The old fact with the overrides applied; none after an override failed
   or retracted the old fact. */
static struct fact *ChangedCopy(void *theEnv, struct fact *oldFact)
  {
   struct fact *newFact = StartCopy(theEnv, oldFact);
   // The first argument is the designator, so the overrides begin with the argument after it. They
   // are applied from left to right, and a later one for the same slot replaces the earlier value.
   for (struct expr *theOverride = GetNextArgument(GetFirstArgument());
        theOverride != nullptr;
        theOverride = GetNextArgument(theOverride))
     {
      // The garbage test belongs inside the loop: evaluating an override can run code that
      // retracts the old fact, and then its remaining values may no longer be copied.
      if ((! ApplyOverride(theEnv, newFact, theOverride)) || oldFact->garbage)
        {
         ReturnFact(theEnv, newFact);
         return nullptr;
        }
     }
   FinishCopy(theEnv, oldFact, newFact);
   return newFact;
  }

void DuplicateModifyCommand(void *theEnv, int retractIt, DATA_OBJECT_PTR returnValue)
  {
   const char *functionName = retractIt ? "modify" : "duplicate";

   // FALSE is the result of every early return below, and also of an assert that yields no fact.
   SetResultFalse(theEnv, returnValue);
   struct fact *oldFact = DesignatedFact(theEnv, functionName);

   /* A retracted fact has given up its values, so there is nothing to
      copy: it designates no fact, as for the other fact functions. Its
      deftemplate is no longer kept busy by it and may be gone, so it is
      tested first. */
   if ((oldFact == nullptr) || oldFact->garbage || oldFact->whichDeftemplate->implied) return;

   /* An override may retract the old fact, a fact designated by its index
      is held by nothing else: it is held while the overrides run. Then
      the deftemplate may be deleted (undeftemplate, clear), which the copy
      and the override messages name: a reference held until the copy is
      asserted keeps it. */
   struct expr templateReference = { DEFTEMPLATE_PTR, oldFact->whichDeftemplate, nullptr, nullptr };
   struct heldExpression hold;
   // The held node lives on this function's stack, so the hold must be released before returning.
   // No return may be added between here and ReleaseHeldExpression.
   HoldExpression(theEnv, &hold, &templateReference);

   // The count is raised just around the copying. It is lowered before the retract, which then
   // deals with a fact that this function no longer holds.
   EnvIncrementFactCount(theEnv, oldFact);
   struct fact *theFact = ChangedCopy(theEnv, oldFact);
   EnvDecrementFactCount(theEnv, oldFact);
   if (theFact != nullptr)
     {
      // The old fact goes first, so that a modify which changes nothing does not meet its own
      // original as a duplicate when the copy is asserted. For duplicate the old fact stays in
      // place.
      if (retractIt) EnvRetract(theEnv, oldFact);
      theFact = (struct fact *) EnvAssert(theEnv, theFact);
     }
   ReleaseHeldExpression(theEnv, &hold);
   // Reached with no fact after a failed override as well as after an assert that gave none back;
   // the release above has to happen in both cases.
   if (theFact == nullptr) return;

   SetResult(returnValue, FACT_ADDRESS, theFact);
   // The range spans the fact's fields, so a fact with three slots gets 0 to 2.
   returnValue->begin = 0;
   returnValue->end = theFact->theProposition.multifieldLength - 1;
  }

void ModifyCommand(void *theEnv, DATA_OBJECT_PTR returnValue)
  { DuplicateModifyCommand(theEnv, TRUE, returnValue); }

void DuplicateCommand(void *theEnv, DATA_OBJECT_PTR returnValue)
  { DuplicateModifyCommand(theEnv, FALSE, returnValue); }

/********************/
/* Slot information */
/********************/

/* How a slot name resolves in a deftemplate: a declared slot, the one slot
   "implied" of an implied deftemplate, or none. */
enum SlotLookup { DECLARED_SLOT, IMPLIED_SLOT, NO_SUCH_SLOT };

// Resolves a slot name for the functions below. The slot pointer is set for DECLARED_SLOT alone;
// it stays null for the other two results, so a caller must examine the result or the pointer
// before it reads the slot.
static enum SlotLookup LookupSlot(void *theEnv, struct deftemplate *theDeftemplate,
                                  const char *slotName, struct templateSlot **slotPtr,
                                  intBool report)
  {
   *slotPtr = nullptr;
   if (theDeftemplate->implied)
     {
      // An implied template has no slot records, so its one slot is recognized by comparing text.
      if (std::strcmp(slotName, "implied") == 0) return IMPLIED_SLOT;
     }
   else
     {
      *slotPtr = FindSlot(theDeftemplate, (struct symbolHashNode *) EnvAddSymbol(theEnv, slotName),
                          nullptr);
      if (*slotPtr != nullptr) return DECLARED_SLOT;
     }

   // Callers that ask about a slot's properties want an unknown name reported as an error.
   // EnvDeftemplateSlotExistP passes FALSE, because there a missing slot is a valid answer.
   if (report)
     {
      SetEvaluationError(theEnv, TRUE);
      InvalidDeftemplateSlotMessage(theEnv, slotName, ValueToString(theDeftemplate->header.name),
                                    FALSE);
     }
   return NO_SUCH_SLOT;
  }

/* LookupSlot for the functions with a multifield result, which is the
   multifield error value for an unknown slot. */
static enum SlotLookup LookupMultifieldSlot(void *theEnv, void *vTheDeftemplate,
                                            const char *slotName, struct templateSlot **slotPtr,
                                            DATA_OBJECT *returnValue)
  {
   enum SlotLookup found =
      LookupSlot(theEnv, (struct deftemplate *) vTheDeftemplate, slotName, slotPtr, TRUE);
   // The result is filled in here for an unknown slot, so callers can return at once without
   // setting it themselves.
   if (found == NO_SUCH_SLOT) EnvSetMultifieldErrorValue(theEnv, returnValue);
   return found;
  }

/* The two arguments of the slot functions: a deftemplate name and a slot
   name; the slot name's text, or none after reporting. */
static const char *CheckDeftemplateAndSlotArguments(void *theEnv, const char *functionName,
                                                    struct deftemplate **theDeftemplate)
  {
   // The deftemplate pointer is written only after the first argument has passed its type check.
   // Callers leave it uninitialized and may read it only when a slot name comes back.
   if (EnvArgCountCheck(theEnv, functionName, EXACTLY, 2) == -1) return nullptr;

   DATA_OBJECT tempDO;
   // The first argument is fetched without a type check of its own, so that the message can ask
   // for a deftemplate name.
   EnvRtnUnknown(theEnv, 1, &tempDO);
   if (tempDO.type != SYMBOL)
     {
      ExpectedTypeError1(theEnv, functionName, 1, "deftemplate name");
      return nullptr;
     }

   const char *templateName = DOToString(tempDO);
   *theDeftemplate = (struct deftemplate *) EnvFindDeftemplate(theEnv, templateName);
   if (*theDeftemplate == nullptr)
     {
      CantFindItemErrorMessage(theEnv, "deftemplate", templateName);
      return nullptr;
     }

   if (EnvArgTypeCheck(theEnv, functionName, 2, SYMBOL, &tempDO) == FALSE) return nullptr;
   return DOToString(tempDO);
  }

/* A slot function whose result is a multifield: the multifield error value
   after an argument error. */
static void MultifieldSlotFunction(void *theEnv, const char *functionName,
                                   void (*hostOperation)(void *, void *, const char *, DATA_OBJECT *),
                                   DATA_OBJECT *returnValue)
  {
   struct deftemplate *theDeftemplate;
   const char *slotName = CheckDeftemplateAndSlotArguments(theEnv, functionName, &theDeftemplate);
   // The host operation is skipped after an argument error, since theDeftemplate may not have been
   // set.
   if (slotName == nullptr)
     {
      EnvSetMultifieldErrorValue(theEnv, returnValue);
      return;
     }
   (*hostOperation)(theEnv, theDeftemplate, slotName, returnValue);
  }

/* The whole of a new multifield, as the result. */
static void SetWholeMultifield(DATA_OBJECT *returnValue, struct multifield *theList)
  {
   SetResult(returnValue, MULTIFIELD, theList);
   returnValue->begin = 0;
   // Both ends are counted from 0 and included: three elements give 0 to 2, and an empty
   // multifield gives an end of -1, one before its beginning.
   returnValue->end = theList->multifieldLength - 1;
  }

/* A new multifield of two values, as the result: the (min max) of the
   cardinality and range functions. */
static void SetPairResult(void *theEnv, DATA_OBJECT *returnValue, unsigned short type1,
                          void *value1, unsigned short type2, void *value2)
  {
   // The elements of a multifield are addressed from 1 by these macros, unlike the begin and end
   // of a result.
   struct multifield *theList = (struct multifield *) EnvCreateMultifield(theEnv, 2L);
   SetMFType(theList, 1, type1);
   SetMFValue(theList, 1, value1);
   SetMFType(theList, 2, type2);
   SetMFValue(theList, 2, value2);
   SetWholeMultifield(returnValue, theList);
  }

/* The first bound of a constraint record's ranges. */
static void SetBoundsResult(void *theEnv, DATA_OBJECT *returnValue, struct expr *minimum,
                            struct expr *maximum)
  {
   // Just the head of each bound list is read. Heads holding the integers 1 and 10 give the result
   // (1 10), whatever follows them in the lists.
   SetPairResult(theEnv, returnValue, minimum->type, minimum->value, maximum->type, maximum->value);
  }

void DeftemplateSlotNamesFunction(void *theEnv, DATA_OBJECT *returnValue)
  {
   // Unlike the slot functions that use MultifieldSlotFunction, an argument error here leaves the
   // symbol FALSE and not the multifield error value.
   SetResultFalse(theEnv, returnValue);
   const char *deftemplateName =
      GetConstructName(theEnv, "deftemplate-slot-names", "deftemplate name");
   if (deftemplateName == nullptr) return;

   void *theDeftemplate = EnvFindDeftemplate(theEnv, deftemplateName);
   if (theDeftemplate == nullptr)
     {
      CantFindItemErrorMessage(theEnv, "deftemplate", deftemplateName);
      return;
     }
   EnvDeftemplateSlotNames(theEnv, theDeftemplate, returnValue);
  }

void EnvDeftemplateSlotNames(void *theEnv, void *vTheDeftemplate, DATA_OBJECT *returnValue)
  {
   struct deftemplate *theDeftemplate = (struct deftemplate *) vTheDeftemplate;

   // The name returned is the one that LookupSlot accepts for such templates, so it can be passed
   // on to the other slot functions.
   if (theDeftemplate->implied)
     {
      struct multifield *theList = (struct multifield *) EnvCreateMultifield(theEnv, 1L);
      SetMFType(theList, 1, SYMBOL);
      SetMFValue(theList, 1, EnvAddSymbol(theEnv, "implied"));
      SetWholeMultifield(returnValue, theList);
      return;
     }

   // The size is taken from numberOfSlots while the loop follows the list, so the two must agree.
   // A declared template without slots gives an empty multifield.
   struct multifield *theList =
      (struct multifield *) EnvCreateMultifield(theEnv, theDeftemplate->numberOfSlots);
   long position = 1;
   for (struct templateSlot *slotPtr = theDeftemplate->slotList;
        slotPtr != nullptr;
        slotPtr = slotPtr->next, position++)
     {
      SetMFType(theList, position, SYMBOL);
      SetMFValue(theList, position, slotPtr->slotName);
     }
   SetWholeMultifield(returnValue, theList);
  }

void *DeftemplateSlotDefaultPFunction(void *theEnv)
  {
   struct deftemplate *theDeftemplate;
   const char *slotName =
      CheckDeftemplateAndSlotArguments(theEnv, "deftemplate-slot-defaultp", &theDeftemplate);
   if (slotName == nullptr) return EnvFalseSymbol(theEnv);

   // An unknown slot and a slot declared without a default both come back as FALSE; the former has
   // also been reported as an error by LookupSlot.
   switch (EnvDeftemplateSlotDefaultP(theEnv, theDeftemplate, slotName))
     {
      case STATIC_DEFAULT: return EnvAddSymbol(theEnv, "static");
      case DYNAMIC_DEFAULT: return EnvAddSymbol(theEnv, "dynamic");
      default: return EnvFalseSymbol(theEnv);
     }
  }

int EnvDeftemplateSlotDefaultP(void *theEnv, void *vTheDeftemplate, const char *slotName)
  {
   struct templateSlot *slotPtr;
   switch (LookupSlot(theEnv, (struct deftemplate *) vTheDeftemplate, slotName, &slotPtr, TRUE))
     {
      // A field that was given no values in an ordered fact is simply empty, so the implied slot
      // counts as having a fixed default.
      case IMPLIED_SLOT: return STATIC_DEFAULT;
      case NO_SUCH_SLOT: return NO_DEFAULT;
      default: break;
     }
   // noDefault is tested first and dynamic second. What remains is static, which includes a slot
   // whose declaration gives no default of its own.
   if (slotPtr->noDefault) return NO_DEFAULT;
   if (slotPtr->defaultDynamic) return DYNAMIC_DEFAULT;
   return STATIC_DEFAULT;
  }

void DeftemplateSlotDefaultValueFunction(void *theEnv, DATA_OBJECT *returnValue)
  {
   struct deftemplate *theDeftemplate;
   SetResultFalse(theEnv, returnValue);
   const char *slotName =
      CheckDeftemplateAndSlotArguments(theEnv, "deftemplate-slot-default-value", &theDeftemplate);
   if (slotName == nullptr) return;
   // The Env function's return value is not needed here: it leaves FALSE in returnValue when it
   // fails.
   EnvDeftemplateSlotDefaultValue(theEnv, theDeftemplate, slotName, returnValue);
  }

intBool EnvDeftemplateSlotDefaultValue(void *theEnv, void *vTheDeftemplate, const char *slotName,
                                       DATA_OBJECT *returnValue)
  {
   struct deftemplate *theDeftemplate = (struct deftemplate *) vTheDeftemplate;
   struct templateSlot *slotPtr;

   // Set before the lookup, so that an unknown slot returns with a defined result.
   SetResultFalse(theEnv, returnValue);
   switch (LookupSlot(theEnv, theDeftemplate, slotName, &slotPtr, TRUE))
     {
      case IMPLIED_SLOT:
        // For the implied slot the multifield error value is the answer itself, which is why TRUE
        // is returned and no error is raised.
        EnvSetMultifieldErrorValue(theEnv, returnValue);
        return TRUE;
      case NO_SUCH_SLOT:
        return FALSE;
      default:
        break;
     }

   if (slotPtr->noDefault)
     {
      // The symbol ?NONE distinguishes a slot that must be given a value from a failed lookup,
      // whose result is FALSE.
      SetResult(returnValue, SYMBOL, EnvAddSymbol(theEnv, "?NONE"));
      return TRUE;
     }
   if (DeftemplateSlotDefault(theEnv, theDeftemplate, slotPtr, returnValue, TRUE)) return TRUE;
   // A failed evaluation may have left something in returnValue, so it is set back to FALSE.
   SetResultFalse(theEnv, returnValue);
   return FALSE;
  }

void DeftemplateSlotCardinalityFunction(void *theEnv, DATA_OBJECT *returnValue)
  {
   MultifieldSlotFunction(theEnv, "deftemplate-slot-cardinality", EnvDeftemplateSlotCardinality,
                          returnValue);
  }

void EnvDeftemplateSlotCardinality(void *theEnv, void *vTheDeftemplate, const char *slotName,
                                   DATA_OBJECT *returnValue)
  {
   struct templateSlot *slotPtr;
   enum SlotLookup found = LookupMultifieldSlot(theEnv, vTheDeftemplate, slotName, &slotPtr,
                                                returnValue);
   if (found == NO_SUCH_SLOT) return;
   if (found == DECLARED_SLOT)
     {
      // Cardinality has meaning for multislots only, so a single-field slot gets the multifield
      // error value, though no error is reported for it.
      if (! slotPtr->multislot)
        {
         EnvSetMultifieldErrorValue(theEnv, returnValue);
         return;
        }
      if (slotPtr->constraints != nullptr)
        {
         SetBoundsResult(theEnv, returnValue, slotPtr->constraints->minFields,
                         slotPtr->constraints->maxFields);
         return;
        }
     }
   // Reached by the implied slot and by a multislot without a constraint record: any number of
   // values is allowed, from zero to positive infinity.
   SetPairResult(theEnv, returnValue, INTEGER, SymbolData(theEnv)->IntegerZero, SYMBOL,
                 SymbolData(theEnv)->PositiveInfinity);
  }

void DeftemplateSlotAllowedValuesFunction(void *theEnv, DATA_OBJECT *returnValue)
  {
   MultifieldSlotFunction(theEnv, "deftemplate-slot-allowed-values", EnvDeftemplateSlotAllowedValues,
                          returnValue);
  }

void EnvDeftemplateSlotAllowedValues(void *theEnv, void *vTheDeftemplate, const char *slotName,
                                     DATA_OBJECT *returnValue)
  {
   struct templateSlot *slotPtr;
   enum SlotLookup found = LookupMultifieldSlot(theEnv, vTheDeftemplate, slotName, &slotPtr,
                                                returnValue);
   if (found == NO_SUCH_SLOT) return;
   // The implied test has to come first, since slotPtr is null in that case and the following
   // tests read through it.
   if ((found == IMPLIED_SLOT) || (slotPtr->constraints == nullptr) ||
       (slotPtr->constraints->restrictionList == nullptr))
     {
      SetResultFalse(theEnv, returnValue);
      return;
     }

   struct expr *restrictions = slotPtr->constraints->restrictionList;
   // The list is counted first because the multifield is created with its final size. Each value
   // is copied with its own type, so a list of the symbol red and the integer 3 keeps both kinds.
   long count = CountArguments(restrictions);
   struct multifield *theList = (struct multifield *) EnvCreateMultifield(theEnv, count);
   long position = 1;
   for (struct expr *theExp = restrictions; theExp != nullptr; theExp = theExp->nextArg, position++)
     {
      SetMFType(theList, position, theExp->type);
      SetMFValue(theList, position, theExp->value);
     }
   SetWholeMultifield(returnValue, theList);
  }

void DeftemplateSlotRangeFunction(void *theEnv, DATA_OBJECT *returnValue)
  {
   MultifieldSlotFunction(theEnv, "deftemplate-slot-range", EnvDeftemplateSlotRange,
                          returnValue);
  }

void EnvDeftemplateSlotRange(void *theEnv, void *vTheDeftemplate, const char *slotName,
                             DATA_OBJECT *returnValue)
  {
   struct templateSlot *slotPtr;
   enum SlotLookup found = LookupMultifieldSlot(theEnv, vTheDeftemplate, slotName, &slotPtr,
                                                returnValue);
   if (found == NO_SUCH_SLOT) return;

   // The implied slot has no record and is treated like a declared slot without constraints: both
   // get the range from negative to positive infinity.
   struct constraintRecord *theConstraints = (slotPtr == nullptr) ? nullptr : slotPtr->constraints;
   if (theConstraints == nullptr)
     {
      SetPairResult(theEnv, returnValue, SYMBOL, SymbolData(theEnv)->NegativeInfinity, SYMBOL,
                    SymbolData(theEnv)->PositiveInfinity);
      return;
     }
   // A slot limited to other types, for instance symbols, has no numeric range, and the answer is
   // FALSE. One permitted numeric type is enough to go on to the bounds.
   if (! (theConstraints->anyAllowed || theConstraints->floatsAllowed ||
          theConstraints->integersAllowed))
     {
      SetResultFalse(theEnv, returnValue);
      return;
     }
   SetBoundsResult(theEnv, returnValue, theConstraints->minValue, theConstraints->maxValue);
  }

void DeftemplateSlotTypesFunction(void *theEnv, DATA_OBJECT *returnValue)
  {
   MultifieldSlotFunction(theEnv, "deftemplate-slot-types", EnvDeftemplateSlotTypes,
                          returnValue);
  }

void EnvDeftemplateSlotTypes(void *theEnv, void *vTheDeftemplate, const char *slotName,
                             DATA_OBJECT *returnValue)
  {
   struct templateSlot *slotPtr;
   if (LookupMultifieldSlot(theEnv, vTheDeftemplate, slotName, &slotPtr, returnValue) ==
       NO_SUCH_SLOT)
     { return; }

   struct constraintRecord *theConstraints = (slotPtr == nullptr) ? nullptr : slotPtr->constraints;
   // With no constraint record allTypes is TRUE, and the short-circuit in the table below then
   // keeps the null pointer from being read.
   intBool allTypes = (theConstraints == nullptr) || theConstraints->anyAllowed;
   // The order of the table is the order of the answer. A slot that allows symbols and integers
   // yields (INTEGER SYMBOL), however its types were declared.
   const struct { const char *name; intBool allowed; } typeNames[] =
     {
      { "FLOAT", allTypes || theConstraints->floatsAllowed },
      { "INTEGER", allTypes || theConstraints->integersAllowed },
      { "SYMBOL", allTypes || theConstraints->symbolsAllowed },
      { "STRING", allTypes || theConstraints->stringsAllowed },
      { "EXTERNAL-ADDRESS", allTypes || theConstraints->externalAddressesAllowed },
      { "FACT-ADDRESS", allTypes || theConstraints->factAddressesAllowed },
      { "INSTANCE-ADDRESS", allTypes || theConstraints->instanceAddressesAllowed },
      { "INSTANCE-NAME", allTypes || theConstraints->instanceNamesAllowed }
     };

   // A first pass finds the size of the multifield, a second one fills it. Both test the same
   // flag, so position ends one past the count.
   long count = 0;
   for (const auto &typeName : typeNames) { if (typeName.allowed) count++; }

   struct multifield *theList = (struct multifield *) EnvCreateMultifield(theEnv, count);
   long position = 1;
   for (const auto &typeName : typeNames)
     {
      if (! typeName.allowed) continue;
      SetMFType(theList, position, SYMBOL);
      SetMFValue(theList, position, EnvAddSymbol(theEnv, typeName.name));
      position++;
     }
   VORTE_ASSERT(position == count + 1);
   SetWholeMultifield(returnValue, theList);
  }

int DeftemplateSlotMultiPFunction(void *theEnv)
  {
   struct deftemplate *theDeftemplate;
   const char *slotName =
      CheckDeftemplateAndSlotArguments(theEnv, "deftemplate-slot-multip", &theDeftemplate);
   if (slotName == nullptr) return FALSE;
   return EnvDeftemplateSlotMultiP(theEnv, theDeftemplate, slotName);
  }

int EnvDeftemplateSlotMultiP(void *theEnv, void *vTheDeftemplate, const char *slotName)
  {
   struct templateSlot *slotPtr;
   switch (LookupSlot(theEnv, (struct deftemplate *) vTheDeftemplate, slotName, &slotPtr, TRUE))
     {
      // An ordered fact keeps its values in one multifield field, so its implied slot counts as a
      // multislot.
      case IMPLIED_SLOT: return TRUE;
      case NO_SUCH_SLOT: return FALSE;
      default: return slotPtr->multislot;
     }
  }

int DeftemplateSlotSinglePFunction(void *theEnv)
  {
   struct deftemplate *theDeftemplate;
   const char *slotName =
      CheckDeftemplateAndSlotArguments(theEnv, "deftemplate-slot-singlep", &theDeftemplate);
   if (slotName == nullptr) return FALSE;
   return EnvDeftemplateSlotSingleP(theEnv, theDeftemplate, slotName);
  }

int EnvDeftemplateSlotSingleP(void *theEnv, void *vTheDeftemplate, const char *slotName)
  {
   struct templateSlot *slotPtr;
   // Not simply the opposite of EnvDeftemplateSlotMultiP: an unknown slot is FALSE in both, and
   // the implied slot is FALSE here and TRUE there.
   switch (LookupSlot(theEnv, (struct deftemplate *) vTheDeftemplate, slotName, &slotPtr, TRUE))
     {
      case DECLARED_SLOT: return ! slotPtr->multislot;
      default: return FALSE;
     }
  }

int DeftemplateSlotExistPFunction(void *theEnv)
  {
   struct deftemplate *theDeftemplate;
   const char *slotName =
      CheckDeftemplateAndSlotArguments(theEnv, "deftemplate-slot-existp", &theDeftemplate);
   // An argument error, such as an unknown deftemplate, is reported and also gives FALSE, the same
   // value as a slot that does not exist.
   if (slotName == nullptr) return FALSE;
   return EnvDeftemplateSlotExistP(theEnv, theDeftemplate, slotName);
  }

int EnvDeftemplateSlotExistP(void *theEnv, void *vTheDeftemplate, const char *slotName)
  {
   struct templateSlot *slotPtr;
   // The implied slot counts as existing, so the test is against NO_SUCH_SLOT and not for a
   // declared slot or a non-null pointer.
   return (LookupSlot(theEnv, (struct deftemplate *) vTheDeftemplate, slotName, &slotPtr, FALSE) !=
           NO_SUCH_SLOT) ? TRUE : FALSE;
  }
