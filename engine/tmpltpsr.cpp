/*
 * Parses a deftemplate construct, builds its slot list and installs the finished template.
 * ParseDeftemplate reads the name, SlotDeclarations loops over the slots, ParseSlot takes keyword
 * and slot name, and DefinedSlots reads the attributes; InstallDeftemplate then swaps the parsed
 * expressions and constraint records for the ones kept in the shared tables. Failure travels
 * through ParseError in the environment's deftemplate data, which is cleared once at the start and
 * tested on the way back up. Until installation the parser owns the slots and must free them when
 * it gives up.
 */
#include "tmpltpsr.h"

#include <climits>
#include <cstring>
#include <unordered_set>

#include "bload.h"
#include "constrct.h"
#include "constrnt.h"
#include "cstrcpsr.h"
#include "cstrnchk.h"
#include "cstrnpsr.h"
#include "cstrnutl.h"
#include "default.h"
#include "expressn.h"
#include "factmngr.h"
#include "memalloc.h"
#include "pattern.h"
#include "pprint.h"
#include "prntutil.h"
#include "scanner.h"
#include "symbol.h"
#include "tmpltbsc.h"
#include "tmpltdef.h"

namespace
  {
   /* Slots parsed but not installed own their default expressions and
      constraint records. */
   void ReturnSlots(void *theEnv, struct templateSlot *slotPtr)
     {
      // The next pointer is saved before the struct is freed. Slot names are left alone, since
      // their symbol counts are raised only in InstallDeftemplate. Null counts as an empty list.
      while (slotPtr != nullptr)
        {
         struct templateSlot *nextSlot = slotPtr->next;
         ReturnExpression(theEnv, slotPtr->defaultList);
         ReturnConstraintRecord(theEnv, slotPtr->constraints);
         rtn_struct(theEnv, templateSlot, slotPtr);
         slotPtr = nextSlot;
        }
     }

   /* Marks the parse failed after a syntax error at `location`. */
   void SlotSyntaxError(void *theEnv, const char *location)
     {
      SyntaxErrorMessage(theEnv, location);
      DeftemplateData(theEnv)->ParseError = TRUE;
     }

   // All three default flags start at 0 and stay so when the slot has no default attribute. The
   // constraint record is new for this slot, so the attribute parsers can write into it without
   // touching a shared one.
   struct templateSlot *NewSlot(void *theEnv, struct symbolHashNode *slotName, int multifieldSlot)
     {
      struct templateSlot *newSlot = get_struct(theEnv, templateSlot);
      newSlot->slotName = slotName;
      newSlot->multislot = multifieldSlot ? 1 : 0;
      newSlot->noDefault = 0;
      newSlot->defaultPresent = 0;
      newSlot->defaultDynamic = 0;
      newSlot->constraints = GetConstraintRecord(theEnv);
      newSlot->constraints->multifieldsAllowed = multifieldSlot ? 1 : 0;
      newSlot->defaultList = nullptr;
      newSlot->next = nullptr;
      return newSlot;
     }

   /* A default or default-dynamic attribute, its name already read; FALSE
      after an error. */
   intBool ParseSlotDefault(void *theEnv, const char *readSource, struct templateSlot *newSlot,
                            intBool dynamic)
     {
      // The flags are first set as for an ordinary value and corrected below, once ParseDefault
      // has reported whether a special form was used.
      newSlot->noDefault = 0;
      newSlot->defaultPresent = dynamic ? 0 : 1;
      newSlot->defaultDynamic = dynamic ? 1 : 0;

      int noneSpecified, deriveSpecified, error = FALSE;
      newSlot->defaultList = ParseDefault(theEnv, readSource, newSlot->multislot, dynamic, TRUE,
                                          &noneSpecified, &deriveSpecified, &error);
      if (error) return FALSE;

      // For a static default: (default 3) keeps defaultPresent at 1; a derived default clears it,
      // which leaves the slot as if no attribute had been given; the none form clears it too but
      // sets noDefault to 1, so the two can be told apart.
      if (deriveSpecified) newSlot->defaultPresent = 0;
      else if (noneSpecified)
        {
         newSlot->noDefault = 1;
         newSlot->defaultPresent = 0;
        }
      return TRUE;
     }

   /* The attributes of one slot up to the slot's closing parenthesis; none
      after an error. */
   struct templateSlot *DefinedSlots(void *theEnv, const char *readSource,
                                     struct symbolHashNode *slotName, int multifieldSlot,
                                     struct token *inputToken)
     {
      struct templateSlot *newSlot = NewSlot(theEnv, slotName, multifieldSlot);
      struct constraintParseRecord parsedConstraints;
      InitializeConstraintParseRecord(&parsedConstraints);
      intBool defaultFound = FALSE;

      for (GetToken(theEnv, readSource, inputToken);
           inputToken->type != RIGHT_PAREN;
           GetToken(theEnv, readSource, inputToken))
        {
         PPSpaceBeforeToken(theEnv, inputToken);

         // A token outside parentheses is turned into UNKNOWN_VALUE so that the next test catches
         // it. In (slot age type INTEGER) the bare symbol type would otherwise pass as an
         // attribute name.
         if (inputToken->type == LEFT_PAREN) GetToken(theEnv, readSource, inputToken);
         else inputToken->type = UNKNOWN_VALUE;
         if (inputToken->type != SYMBOL)
           {
            SlotSyntaxError(theEnv, "deftemplate");
            break;
           }

         const char *attribute = ValueToString(inputToken->value);
         intBool dynamic = (std::strcmp(attribute, "default-dynamic") == 0);
         if (StandardConstraint(attribute))
           {
            // The attribute's own closing parenthesis has to be consumed by its parser, because
            // the loop head takes the next right parenthesis for the end of the slot.
            if (! ParseStandardConstraint(theEnv, readSource, attribute, newSlot->constraints,
                                          &parsedConstraints, multifieldSlot))
              {
               DeftemplateData(theEnv)->ParseError = TRUE;
               break;
              }
           }
         else if (dynamic || (std::strcmp(attribute, "default") == 0))
           {
            // One flag serves default and default-dynamic, so a slot can have one of them, once,
            // but not both.
            if (defaultFound)
              {
               AlreadyParsedErrorMessage(theEnv, "default attribute", nullptr);
               DeftemplateData(theEnv)->ParseError = TRUE;
               break;
              }
            defaultFound = TRUE;
            if (! ParseSlotDefault(theEnv, readSource, newSlot, dynamic))
              {
               DeftemplateData(theEnv)->ParseError = TRUE;
               break;
              }
           }
         else
           {
            SlotSyntaxError(theEnv, "slot attributes");
            break;
           }
        }

      // The loop is left both at the closing parenthesis and by break; the flag tells the two
      // apart. It has to be FALSE when the slot begins, or a good slot would be dropped.
      if (DeftemplateData(theEnv)->ParseError)
        {
         ReturnSlots(theEnv, newSlot);
         return nullptr;
        }
      return newSlot;
     }

   /* A static default must satisfy the slot's constraints while static
      constraint checking is on. */
   intBool DefaultViolatesConstraints(void *theEnv, struct templateSlot *newSlot)
     {
      // Without a default value there is nothing to check. This includes the none form and the
      // derived form of a static default, for which ParseSlotDefault has cleared defaultPresent.
      if (! (newSlot->defaultPresent || newSlot->defaultDynamic)) return FALSE;

      int rv = ConstraintCheckExpressionChain(theEnv, newSlot->defaultList, newSlot->constraints);
      // The check has run in any case, but a violation counts only while static constraint
      // checking is on; with it off the default is accepted here.
      if ((rv == NO_VIOLATION) || (! EnvGetStaticConstraintChecking(theEnv))) return FALSE;

      const char *place = newSlot->defaultDynamic ? "the default-dynamic attribute"
                                                  : "the default attribute";
      ConstraintViolationErrorMessage(theEnv, "An expression", place, FALSE, 0, newSlot->slotName,
                                      0, rv, newSlot->constraints, TRUE);
      return TRUE;
     }

   /* One slot declaration, its keyword in inputToken; none after an
      error. slotNames holds the names of the slots parsed before it. */
   struct templateSlot *ParseSlot(void *theEnv, const char *readSource, struct token *inputToken,
                                  std::unordered_set<void *> &slotNames)
     {
      const char *keyword = ValueToString(inputToken->value);
      intBool multifieldSlot = (std::strcmp(keyword, "multifield") == 0) ||
                               (std::strcmp(keyword, "multislot") == 0);
      if ((! multifieldSlot) && (std::strcmp(keyword, "field") != 0) &&
          (std::strcmp(keyword, "slot") != 0))
        {
         SlotSyntaxError(theEnv, "deftemplate");
         return nullptr;
        }

      SavePPBuffer(theEnv, " ");
      GetToken(theEnv, readSource, inputToken);
      if (inputToken->type != SYMBOL)
        {
         SlotSyntaxError(theEnv, "deftemplate");
         return nullptr;
        }

      struct symbolHashNode *slotName = (struct symbolHashNode *) inputToken->value;
      // insert reports false when the name is already in the set. The set holds symbol pointers,
      // which are equal for equal names, so a repeated slot is found without walking the slot
      // list.
      if (! slotNames.insert(slotName).second)
        {
         AlreadyParsedErrorMessage(theEnv, "slot ", ValueToString(slotName));
         DeftemplateData(theEnv)->ParseError = TRUE;
         return nullptr;
        }

      struct templateSlot *newSlot = DefinedSlots(theEnv, readSource, slotName, multifieldSlot,
                                                  inputToken);
      if (newSlot == nullptr) return nullptr;

      // Both checks wait until the whole slot is read, since attributes come in any order: in
      // (slot age (default abc) (type INTEGER)) the type is not yet known when the default is
      // parsed. Conflicts within the constraints come first, so that the default is not tested
      // against a contradictory record.
      if ((CheckConstraintParseConflicts(theEnv, newSlot->constraints) == FALSE) ||
          DefaultViolatesConstraints(theEnv, newSlot))
        {
         ReturnSlots(theEnv, newSlot);
         DeftemplateData(theEnv)->ParseError = TRUE;
         return nullptr;
        }
      return newSlot;
     }

   /* The slot declarations up to the construct's closing parenthesis, the
      first token already read. Each slot starts a new indented line of the
      pretty-print form. */
   struct templateSlot *SlotDeclarations(void *theEnv, const char *readSource,
                                         struct token *inputToken)
     {
      struct templateSlot *slotList = nullptr, *lastSlot = nullptr;
      std::unordered_set<void *> slotNames;

      unsigned long slotCount = 0;
      while (inputToken->type != RIGHT_PAREN)
        {
         /* The slot count of a deftemplate is 16 bits wide. */
         if (inputToken->type == LEFT_PAREN) GetToken(theEnv, readSource, inputToken);
         else inputToken->type = UNKNOWN_VALUE;
         // The count rises only for a symbol token, as || stops early otherwise. Slot 65535 is
         // accepted and slot 65536 refused, which keeps the unsigned short in CountSlots from
         // wrapping to 0.
         if ((inputToken->type != SYMBOL) || (++slotCount > USHRT_MAX))
           {
            SlotSyntaxError(theEnv, "deftemplate");
            ReturnSlots(theEnv, slotList);
            return nullptr;
           }

         struct templateSlot *newSlot = ParseSlot(theEnv, readSource, inputToken, slotNames);
         if (DeftemplateData(theEnv)->ParseError)
           {
            ReturnSlots(theEnv, newSlot);
            ReturnSlots(theEnv, slotList);
            return nullptr;
           }
         if (lastSlot == nullptr) slotList = newSlot;
         else lastSlot->next = newSlot;
         lastSlot = newSlot;

         GetToken(theEnv, readSource, inputToken);
         // The token just read is already in the pretty-print buffer, so it is taken out, the line
         // break and indent go in, and it is saved again behind them. A closing parenthesis stays
         // on the line of the last slot.
         if (inputToken->type != RIGHT_PAREN)
           {
            PPBackupToken(theEnv, inputToken);
            SavePPBuffer(theEnv, "\n   ");
            SaveTokenPPForm(theEnv, inputToken);
           }
        }

      SavePPBuffer(theEnv, "\n");
      return slotList;
     }

   unsigned short CountSlots(struct templateSlot *slotPtr)
     {
      unsigned short count = 0;
      for (; slotPtr != nullptr; slotPtr = slotPtr->next) count++;
      return count;
     }
  }

// Returns TRUE after an error and FALSE after success, the reverse of the intBool helpers above.
// The template struct is allocated only after the last check, so the failure paths have at most
// the slot list to free.
int ParseDeftemplate(void *theEnv, const char *readSource)
  {
   struct deftemplateData *data = DeftemplateData(theEnv);

   // Must be cleared before slots are read; a flag left over from an earlier failed deftemplate
   // would make DefinedSlots discard its first slot.
   data->ParseError = FALSE;
   SetPPBufferStatus(theEnv, TRUE);
   FlushPPBuffer(theEnv);
   SavePPBuffer(theEnv, "(deftemplate ");

   if (ConstructRefusedByBload(theEnv, "deftemplate")) return TRUE;

   // Cleared before the name is read, because that call is given EnvUndeftemplate and can remove
   // an existing template of the same name. The flag is used further down to set watch.
   data->RedefinedWatch = FALSE;

   struct token inputToken;
   struct symbolHashNode *deftemplateName =
      GetConstructNameAndComment(theEnv, readSource, &inputToken, "deftemplate",
                                 EnvFindDeftemplate, EnvUndeftemplate, "%", TRUE, TRUE, TRUE);
   if (deftemplateName == nullptr) return TRUE;

   if (ReservedPatternSymbol(theEnv, ValueToString(deftemplateName), "deftemplate"))
     {
      ReservedPatternSymbolErrorMsg(theEnv, ValueToString(deftemplateName), "a deftemplate name");
      return TRUE;
     }

   struct templateSlot *slots = SlotDeclarations(theEnv, readSource, &inputToken);
   // SlotDeclarations has already freed its slots after an error. The flag is tested instead of
   // the list, since a deftemplate without slots gives null and is valid.
   if (data->ParseError) return TRUE;

   // In this mode only the syntax counts: the slots are freed, nothing is installed, and FALSE
   // reports a successful parse.
   if (ConstructData(theEnv)->CheckSyntaxMode)
     {
      ReturnSlots(theEnv, slots);
      return FALSE;
     }

   /* A default expression that uses the template's own name as an ordered
      relation created an implied deftemplate of that name while the slots
      were read; that expression refers to it, so the new template cannot
      take its place (two templates of one name would share the module). */
   if (EnvFindDeftemplate(theEnv, ValueToString(deftemplateName)) != nullptr)
     {
      CannotRedefineMessage(theEnv, "deftemplate", ValueToString(deftemplateName));
      ReturnSlots(theEnv, slots);
      return TRUE;
     }

   // There is no error return from here on, so the slots now belong to the template and must not
   // be freed separately.
   struct deftemplate *newDeftemplate = get_struct(theEnv, deftemplate);
   InitializeConstructHeader(theEnv, "deftemplate", &newDeftemplate->header, deftemplateName);
   newDeftemplate->slotList = slots;
   newDeftemplate->implied = 0;
   newDeftemplate->watch = (data->RedefinedWatch || FactData(theEnv)->WatchFacts) ? 1 : 0;
   newDeftemplate->inScope = 1;
   newDeftemplate->numberOfSlots = CountSlots(slots);
   newDeftemplate->busyCount = 0;
   newDeftemplate->patternNetwork = nullptr;
   newDeftemplate->factList = nullptr;
   newDeftemplate->lastFact = nullptr;
   // The template needs its own copy of the text, because the buffer is flushed when the next
   // deftemplate is parsed. While memory is being conserved no copy is made.
   if (! EnvGetConserveMemory(theEnv))
     { SetConstructPPForm(theEnv, &newDeftemplate->header, CopyPPBuffer(theEnv)); }

   InstallDeftemplate(theEnv, newDeftemplate);
   return FALSE;
  }

// Raises the counts of the template and slot names so that these symbols are not reclaimed while
// the template uses them. Expects slots that still own their parsed expressions and constraint
// records; a second call on the same template would free the shared expressions.
void InstallDeftemplate(void *theEnv, struct deftemplate *theDeftemplate)
  {
   VORTE_ASSERT(theDeftemplate->numberOfSlots == CountSlots(theDeftemplate->slotList));
   AddConstructToModule(&theDeftemplate->header);
   IncrementSymbolCount(theDeftemplate->header.name);

   for (struct templateSlot *slotPtr = theDeftemplate->slotList;
        slotPtr != nullptr;
        slotPtr = slotPtr->next)
     {
      IncrementSymbolCount(slotPtr->slotName);
      struct expr *parsedDefault = slotPtr->defaultList;
      // The table keeps its own copy of the expression, so the parsed one is freed once the slot
      // points to the hashed one.
      slotPtr->defaultList = AddHashedExpression(theEnv, parsedDefault);
      ReturnExpression(theEnv, parsedDefault);
      // AddConstraint can hand back an equal record that is already in the table, so the slot must
      // keep the returned pointer and the parsed record must not be used afterwards.
      slotPtr->constraints = AddConstraint(theEnv, slotPtr->constraints);
     }
  }
