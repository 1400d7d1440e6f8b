/*
 * Supports work on deftemplates and their facts: messages, constraint checks, slot lookup,
 * printing, scope and the making of templates without slots. The checks and the printing rest on
 * one rule: the field array of a template fact runs parallel to the slot list of its deftemplate,
 * so both are walked in step and field i belongs to slot i. Slots are looked up by the pointer of
 * their name symbol, not by its text. Places are counted from 0 in GetNthSlot but from 1 in
 * FindSlot and FindSlotPosition, so a result of one can't be passed to the other unchanged.
 */
#include "tmpltutl.h"

#include <cstdio>

#include "constrct.h"
#include "constrnt.h"
#include "cstrccom.h"
#include "cstrnchk.h"
#include "factmngr.h"
#include "memalloc.h"
#include "multifld.h"
#include "prntutil.h"
#include "router.h"
#include "symbol.h"
#include "tmpltdef.h"
#include "tmpltpsr.h"

/********************/
/* Messages         */
/********************/

void InvalidDeftemplateSlotMessage(void *theEnv, const char *slotName,
                                   const char *deftemplateName, int printCR)
  {
   PrintErrorIDFormatted(theEnv, "TMPLTDEF", 1, printCR,
                         "Invalid slot %s not defined in corresponding deftemplate %s.\n",
                         slotName, deftemplateName);
  }

void SingleFieldSlotCardinalityError(void *theEnv, const char *slotName)
  {
   PrintErrorIDFormatted(theEnv, "TMPLTDEF", 2, TRUE,
                         "The single field slot %s can only contain a single field value.\n",
                         slotName);
  }

void MultiIntoSingleFieldSlotError(void *theEnv, struct templateSlot *theSlot,
                                   struct deftemplate *theDeftemplate)
  {
   const char *slotName = (theSlot == nullptr) ? "<<unknown>>" : ValueToString(theSlot->slotName);
   const char *templateName = (theDeftemplate == nullptr) ? "<<unknown>>"
                              : ValueToString(theDeftemplate->header.name);
   PrintErrorIDFormatted(theEnv, "TMPLTFUN", 2, TRUE,
                         "Attempted to assert a multifield value \n"
                         "into the single field slot %s of deftemplate %s.\n",
                         slotName, templateName);
   // Set besides the message because the function returns nothing by which its caller could learn
   // of the failure.
   SetEvaluationError(theEnv, TRUE);
  }

/********************/
/* Constraint checks*/
/********************/

/* The value of a fact's field: a multislot as its whole multifield. */
static void FieldToDataObject(struct field *theField, intBool multislot, DATA_OBJECT *theData)
  {
   VORTE_ASSERT((! multislot) || (theField->type == MULTIFIELD));
   theData->type = theField->type;
   theData->value = theField->value;
   theData->begin = 0;
   // The range is inclusive: a multifield of three values gives 0 to 2, a single value 0 to 0.
   theData->end = multislot ? (GetMFLength(theField->value) - 1) : 0;
  }

void CheckTemplateFact(void *theEnv, struct fact *theFact)
  {
   struct deftemplate *theDeftemplate = theFact->whichDeftemplate;

   if (! EnvGetDynamicConstraintChecking(theEnv)) return;
   // CreateImpliedDeftemplate leaves slotList null, so such a template has no slots whose
   // constraints could be checked.
   if (theDeftemplate->implied) return;
   // The loop below indexes the fields by slot without a bound of its own, so it depends on this
   // equality.
   VORTE_ASSERT(theFact->theProposition.multifieldLength == theDeftemplate->numberOfSlots);

   struct field *theFields = theFact->theProposition.theFields;
   int i = 0;
   for (struct templateSlot *slotPtr = theDeftemplate->slotList;
        slotPtr != nullptr;
        slotPtr = slotPtr->next, i++)
     {
      DATA_OBJECT theData;
      FieldToDataObject(&theFields[i], slotPtr->multislot, &theData);

      int rv = ConstraintCheckDataObject(theEnv, &theData, slotPtr->constraints);
      if (rv == NO_VIOLATION) continue;

      char thePlace[32];
      // The index is left-aligned in a width of five: for fact 12 the text is "fact f-12" followed
      // by three padding spaces and the literal one. Even a 64-bit index needs no more than 29
      // bytes with the closing null, so 32 are enough.
      std::snprintf(thePlace, sizeof(thePlace), "fact f-%-5ld ", (long) theFact->factIndex);
      PrintErrorID(theEnv, "CSTRNCHK", 1, TRUE);
      EnvPrintRouter(theEnv, WERROR, "Slot value ");
      PrintDataObject(theEnv, WERROR, &theData);
      EnvPrintRouter(theEnv, WERROR, " ");
      // The value has already been printed above, hence the null where CheckRHSSlotTypes passes
      // its wording for the value.
      ConstraintViolationErrorMessage(theEnv, nullptr, thePlace, FALSE, 0, slotPtr->slotName, 0, rv,
                                      slotPtr->constraints, FALSE);
      SetHaltExecution(theEnv, TRUE);
      // Stops at the first violation, so the slots after it are not checked and one fact gives at
      // most one message.
      return;
     }
  }

intBool CheckRHSSlotTypes(void *theEnv, struct expr *rhsSlots, struct templateSlot *slotPtr,
                          const char *thePlace)
  {
   // With static checking switched off the values count as accepted, and the parser goes on as if
   // they had been checked.
   if (! EnvGetStaticConstraintChecking(theEnv)) return TRUE;

   // The chain is checked as a whole, because the number of values can break a constraint even
   // when each value alone is allowed.
   int rv = ConstraintCheckExpressionChain(theEnv, rhsSlots, slotPtr->constraints);
   if (rv == NO_VIOLATION) return TRUE;

   // A cardinality violation concerns the values together, so the plural is used; other violations
   // are reported as one value.
   const char *theName = (rv == CARDINALITY_VIOLATION) ? "Literal slot values"
                                                         : "A literal slot value";
   ConstraintViolationErrorMessage(theEnv, theName, thePlace, TRUE, 0, slotPtr->slotName, 0, rv,
                                   slotPtr->constraints, TRUE);
   return FALSE;
  }

/********************/
/* Slot lookup      */
/********************/

struct templateSlot *GetNthSlot(struct deftemplate *theDeftemplate, int n)
  {
   // Walks n links along the list and stops early at its end. With two slots, n = 1 gives the
   // second and n = 2 runs off the end to null. A negative n never enters the loop and would leave
   // the first slot, which is why the return tests for it.
   struct templateSlot *slotPtr = theDeftemplate->slotList;
   for (int i = 0; (slotPtr != nullptr) && (i < n); i++) slotPtr = slotPtr->next;
   return (n < 0) ? nullptr : slotPtr;
  }

int FindSlotPosition(struct deftemplate *theDeftemplate, struct symbolHashNode *name)
  {
   short position;
   // FindSlot reports a missing slot as -1; it is turned into 0 here, so the result can be used
   // directly as a truth value.
   if (FindSlot(theDeftemplate, name, &position) == nullptr) return 0;
   return position;
  }

// The name must be the symbol node from this environment's symbol table: equal names share one
// node there, so comparing pointers is enough. A null whichOne is allowed for callers that want
// only the slot. For slots a, b and c, looking up c stores 3.
struct templateSlot *FindSlot(struct deftemplate *theDeftemplate, struct symbolHashNode *name,
                              short *whichOne)
  {
   short position = 1;
   for (struct templateSlot *slotPtr = theDeftemplate->slotList;
        slotPtr != nullptr;
        slotPtr = slotPtr->next, position++)
     {
      if (slotPtr->slotName == name)
        {
         if (whichOne != nullptr) *whichOne = position;
         return slotPtr;
        }
     }

   if (whichOne != nullptr) *whichOne = -1;
   return nullptr;
  }

/********************/
/* Printing         */
/********************/

/* Whether a slot holds its own default, for printouts that leave such slots
   out. A dynamic default differs at every use and is never left out. */
static intBool SlotHoldsDefault(void *theEnv, struct deftemplate *theDeftemplate,
                                struct templateSlot *slotPtr, struct field *theField)
  {
   if (slotPtr->defaultDynamic) return FALSE;

   DATA_OBJECT defaultValue;
   // A slot for which no default can be obtained is treated as not holding one, so it is still
   // printed.
   if (! DeftemplateSlotDefault(theEnv, theDeftemplate, slotPtr, &defaultValue, TRUE)) return FALSE;

   if (slotPtr->multislot)
     {
      // Two multifields with the same values can be separate objects, so their contents are
      // compared.
      return (defaultValue.type == MULTIFIELD) &&
             MultifieldsEqual((struct multifield *) defaultValue.value,
                              (struct multifield *) theField->value);
     }
   // Equal atoms share one hashed node, so the pointers suffice. The type has to agree as well
   // because it is kept apart from the value: a symbol and a string with the same text are
   // different values.
   return (defaultValue.type == theField->type) && (defaultValue.value == theField->value);
  }

void PrintTemplateFact(void *theEnv, const char *logicalName, struct fact *theFact,
                       int separateLines, int ignoreDefaults)
  {
   struct deftemplate *theDeftemplate = theFact->whichDeftemplate;
   struct field *theFields = theFact->theProposition.theFields;
   // Facts of implied templates must not come here, and the field count has to match because
   // theFields[i] is read without a further bound.
   VORTE_ASSERT((! theDeftemplate->implied) &&
                (theFact->theProposition.multifieldLength == theDeftemplate->numberOfSlots));

   EnvPrintRouter(theEnv, logicalName, "(");
   EnvPrintRouter(theEnv, logicalName, ValueToString(theDeftemplate->header.name));

   intBool printedOne = FALSE;
   int i = 0;
   for (struct templateSlot *slotPtr = theDeftemplate->slotList;
        slotPtr != nullptr;
        slotPtr = slotPtr->next, i++)
     {
      // The continue still runs the loop's i++, so the fields stay in step with the slots when one
      // is left out.
      if (ignoreDefaults && SlotHoldsDefault(theEnv, theDeftemplate, slotPtr, &theFields[i]))
        { continue; }

      // The space after the name is printed once, before the first slot shown. If all slots are
      // left out, the output is just the name in parentheses.
      if (! printedOne) EnvPrintRouter(theEnv, logicalName, " ");
      printedOne = TRUE;
      if (separateLines) EnvPrintRouter(theEnv, logicalName, "\n   ");
      EnvPrintRouter(theEnv, logicalName, "(");
      EnvPrintRouter(theEnv, logicalName, ValueToString(slotPtr->slotName));

      if (! slotPtr->multislot)
        {
         EnvPrintRouter(theEnv, logicalName, " ");
         PrintAtom(theEnv, logicalName, theFields[i].type, theFields[i].value);
        }
      else
        {
         struct multifield *theSegment = (struct multifield *) theFields[i].value;
         // An empty multislot prints as (x), without a space after the name. The test also keeps
         // the last index, length minus one, from being formed for a length of zero.
         if (theSegment->multifieldLength > 0)
           {
            EnvPrintRouter(theEnv, logicalName, " ");
            PrintMultifield(theEnv, logicalName, theSegment, 0, theSegment->multifieldLength - 1,
                            FALSE);
           }
        }

      EnvPrintRouter(theEnv, logicalName, ")");
      if (slotPtr->next != nullptr) EnvPrintRouter(theEnv, logicalName, " ");
     }

   EnvPrintRouter(theEnv, logicalName, ")");
  }

/********************/
/* Scope            */
/********************/

void UpdateDeftemplateScope(void *theEnv)
  {
   // The general walk knows only construct headers, while inScope belongs to the deftemplate, so
   // the callback stores it. Its cast from header to deftemplate requires the header to stay the
   // first member of the structure.
   UpdateConstructScope(theEnv, "deftemplate", DeftemplateData(theEnv)->DeftemplateModuleIndex,
                        [](struct constructHeader *theConstruct, unsigned inScope)
     { ((struct deftemplate *) theConstruct)->inScope = inScope; });
  }

/********************/
/* Implied templates*/
/********************/

struct deftemplate *CreateImpliedDeftemplate(void *theEnv, struct symbolHashNode *deftemplateName,
                                             int setFlag)
  {
   struct deftemplate *newDeftemplate = get_struct(theEnv, deftemplate);
   InitializeConstructHeader(theEnv, "deftemplate", &newDeftemplate->header, deftemplateName);
   newDeftemplate->slotList = nullptr;
   // Only the lowest bit of setFlag is kept, so callers must pass 0 or 1; a 2 would be stored as
   // 0.
   newDeftemplate->implied = (unsigned) setFlag & 1u;
   // Takes the setting for watching facts as it stands at this moment.
   newDeftemplate->watch = FactData(theEnv)->WatchFacts ? 1 : 0;
   newDeftemplate->inScope = 1;
   newDeftemplate->numberOfSlots = 0;
   newDeftemplate->busyCount = 0;
   newDeftemplate->patternNetwork = nullptr;
   newDeftemplate->factList = nullptr;
   newDeftemplate->lastFact = nullptr;

   // Installed last, because the installation takes its counts from the name and slot list filled
   // in above and puts the template on the current module's list.
   InstallDeftemplate(theEnv, newDeftemplate);
   return newDeftemplate;
  }
