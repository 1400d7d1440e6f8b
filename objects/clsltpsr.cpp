/*
 * Turns the text of one slot in a defclass into a slot record and appends it to the list of slots
 * read so far. ParseSlot drives the work: it checks the name, creates and links the record, lets
 * ParseFacet handle one parenthesised facet at a time, then hands over to CompleteSlot for
 * inheritance, conflict checks and the default value. The bit set specbits runs through these
 * steps and records which facets were given explicitly, so that completion can tell a chosen
 * setting from an initial one. Tokens are read into the shared ClassParseToken, so each read
 * overwrites the previous token. On failure the whole list is freed and a null pointer returned.
 */
#include "clsltpsr.h"

#include <cstring>

#include "classini.h"
#include "constrnt.h"
#include "cstrcpsr.h"
#include "cstrnchk.h"
#include "cstrnpsr.h"
#include "cstrnutl.h"
#include "default.h"
#include "expressn.h"
#include "exprnops.h"
#include "insfun.h"
#include "memalloc.h"
#include "pprint.h"
#include "prntutil.h"
#include "router.h"
#include "scanner.h"

/* The facets a slot gave explicitly, one bit each in a 16-bit set. */
#define STORAGE_BIT 0
// Set from ParseSlot's fieldSpecified argument, not by a facet; it stops a composite slot from
// inheriting single-field or multifield status.
#define FIELD_BIT 1
#define ACCESS_BIT 2
#define PROPAGATION_BIT 3
#define SOURCE_BIT 4
#define MATCH_BIT 5
// Set for default-dynamic as well, which is how a second default of either kind is detected. It is
// cleared again for ?DERIVE.
#define DEFAULT_BIT 6
#define DEFAULT_DYNAMIC_BIT 7
#define VISIBILITY_BIT 8
#define CREATE_ACCESSOR_BIT 9
#define OVERRIDE_MSG_BIT 10

// Bits 0 to 10 are in use, so two bytes are enough; a bit numbered 16 or higher would need a
// larger array, and the initializer in ParseSlot would have to grow with it.
#define SPECBITS_BYTES 2

/* The answers of ParseSimpleFacet besides the index of the word matched. */
#define FACET_ERROR (-1)
// Indexes 0 to 2 belong to the three words, so the other two successful answers start at 3. For
// create-accessor ?NONE the answer 3 matches neither the read nor the write test, which leaves
// both accessors off.
#define FACET_VARIABLE 3
#define FACET_SYMBOL 4

/********************/
/* Slot records     */
/********************/

static SLOT_DESC *NewSlot(void *theEnv, struct symbolHashNode *name)
  {
   // The record starts value-initialized, so flags not set below begin at zero, matching the
   // clearing words in binaryFacets.
   SLOT_DESC *slot = get_struct(theEnv, slotDescriptor);
   *slot = SLOT_DESC();
   // Until completion a default is held as an expression, and DeleteSlot uses this flag to choose
   // how to release it. Starting at 1 lets a slot abandoned midway through parsing be freed
   // correctly.
   slot->dynamicDefault = 1;
   slot->reactive = 1;
   slot->constraint = GetConstraintRecord(theEnv);
   slot->slotName = AddSlotName(theEnv, name, 0, FALSE);
   // The put handler name of the slot is the message unless override-message replaces it. The slot
   // takes its own count on the symbol, which DeleteSlot gives back.
   slot->overrideMessage = slot->slotName->putHandlerName;
   IncrementSymbolCount(slot->overrideMessage);
   return slot;
  }

/* Releases what a parsed slot holds and the slot record itself. */
static void DeleteSlot(void *theEnv, SLOT_DESC *slot)
  {
   DeleteSlotName(theEnv, slot->slotName);
   DecrementSymbolCount(theEnv, slot->overrideMessage);
   RemoveConstraint(theEnv, slot->constraint);
   // No default is stored for ?NONE, nor before a default has been parsed, inherited or derived.
   if (slot->defaultValue != nullptr)
     {
      // The flag decides the type behind defaultValue: a packed expression when set, a DATA_OBJECT
      // when clear. Code that changes one must keep the other in step, or the wrong release
      // routine runs here.
      if (slot->dynamicDefault)
        {
         ExpressionDeinstall(theEnv, (struct expr *) slot->defaultValue);
         ReturnPackedExpression(theEnv, (struct expr *) slot->defaultValue);
        }
      else
        {
         ValueDeinstall(theEnv, (DATA_OBJECT *) slot->defaultValue);
         rtn_struct(theEnv, dataObject, slot->defaultValue);
        }
     }
   rtn_struct(theEnv, slotDescriptor, slot);
  }

// Frees the links together with the slots they point to; an empty list is accepted.
void DeleteSlots(void *theEnv, TEMP_SLOT_LINK *slots)
  {
   while (slots != nullptr)
     {
      // The successor is saved first because the link is released before the loop moves on.
      TEMP_SLOT_LINK *next = slots->nxt;
      DeleteSlot(theEnv, slots->desc);
      rtn_struct(theEnv, tempSlotLink, slots);
      slots = next;
     }
  }

/* Appends the slot; a second slot of the same name frees the whole list,
   the new slot included. */
static TEMP_SLOT_LINK *InsertSlot(void *theEnv, TEMP_SLOT_LINK *slist, SLOT_DESC *slot)
  {
   TEMP_SLOT_LINK *node = get_struct(theEnv, tempSlotLink);
   node->desc = slot;
   node->nxt = nullptr;
   if (slist == nullptr) return node;

   TEMP_SLOT_LINK *last = nullptr;
   for (TEMP_SLOT_LINK *stmp = slist; stmp != nullptr; stmp = stmp->nxt)
     {
      // Comparing pointers is enough because slots of the same name share one slot-name record.
      if (stmp->desc->slotName == slot->slotName)
        {
         PrintErrorIDFormatted(theEnv, "CLSLTPSR", 1, FALSE, "Duplicate slots not allowed.\n");
         DeleteSlots(theEnv, slist);
         // The new node is not linked yet, so freeing slist alone would leave it and its slot
         // behind.
         DeleteSlots(theEnv, node);
         return nullptr;
        }
      last = stmp;
     }
   last->nxt = node;
   return slist;
  }

/********************/
/* Facets           */
/********************/

/* Reads "word)" after a facet name: the index of word0, word1 or word2;
   FACET_VARIABLE for ?varword; FACET_SYMBOL for any symbol when
   symbolOut is given; FACET_ERROR after a message. */
static int ParseSimpleFacet(void *theEnv, const char *readSource, char *specbits,
                            const char *facetName, unsigned bitNumber, const char *word0,
                            const char *word1, const char *word2, const char *varword,
                            struct symbolHashNode **symbolOut)
  {
   // The bit records that the facet appeared, whatever its value, so repeating a facet is an error
   // even when both values agree.
   if (TestBitMap(specbits, bitNumber))
     {
      PrintErrorIDFormatted(theEnv, "CLSLTPSR", 2, FALSE, "%s facet already specified.\n", facetName);
      return FACET_ERROR;
     }
   SetBitMap(specbits, bitNumber);
   SavePPBuffer(theEnv, " ");

   struct token *theToken = &DefclassData(theEnv)->ClassParseToken;
   GetToken(theEnv, readSource, theToken);

   int answer = FACET_ERROR;
   if (theToken->type == SINGLE_VARIABLE)
     {
      if ((varword != nullptr) && (std::strcmp(ValueToString(theToken->value), varword) == 0))
        { answer = FACET_VARIABLE; }
     }
   else if (theToken->type == SYMBOL)
     {
      const char *word = ValueToString(theToken->value);
      // With symbolOut given, the fixed words are not compared: any symbol is taken as the value.
      if (symbolOut != nullptr)
        {
         *symbolOut = (struct symbolHashNode *) theToken->value;
         answer = FACET_SYMBOL;
        }
      else if ((word0 != nullptr) && (std::strcmp(word, word0) == 0)) answer = 0;
      else if ((word1 != nullptr) && (std::strcmp(word, word1) == 0)) answer = 1;
      else if ((word2 != nullptr) && (std::strcmp(word, word2) == 0)) answer = 2;
     }

   if (answer != FACET_ERROR)
     {
      // A recognised value still counts as an error unless the closing parenthesis follows
      // directly; otherwise control falls through to the syntax message.
      GetToken(theEnv, readSource, theToken);
      if (theToken->type == RIGHT_PAREN) return answer;
     }
   SyntaxErrorMessage(theEnv, "slot facet");
   return FACET_ERROR;
  }

/* "default" and "default-dynamic" exclude each other; ?DERIVE counts as
   no default facet at all. */
static intBool ParseDefaultFacet(void *theEnv, const char *readSource, char *specbits,
                                 SLOT_DESC *slot)
  {
   // One bit serves both kinds of default, so (default 1) followed by (default-dynamic 2) stops
   // here.
   if (TestBitMap(specbits, DEFAULT_BIT))
     {
      PrintErrorIDFormatted(theEnv, "CLSLTPSR", 2, FALSE, "default facet already specified.\n");
      return FALSE;
     }
   SetBitMap(specbits, DEFAULT_BIT);

   int noneSpecified, deriveSpecified, error = FALSE;
   struct expr *defaults =
      ParseDefault(theEnv, readSource, TRUE, TestBitMap(specbits, DEFAULT_DYNAMIC_BIT), FALSE,
                   &noneSpecified, &deriveSpecified, &error);
   if (error) return FALSE;

   if (noneSpecified)
     {
      // ?NONE counts as a specified default, which keeps a composite slot from taking an inherited
      // one and keeps completion from deriving one.
      slot->noDefault = 1;
      slot->defaultSpecified = 1;
     }
   else if (deriveSpecified)
     { ClearBitMap(specbits, DEFAULT_BIT); }
   else
     {
      // The slot keeps a packed copy, so the parsed expression is returned at once. The copy is
      // installed to hold its symbols and values until DeleteSlot or EvaluateStaticDefault
      // deinstalls it.
      slot->defaultValue = PackExpression(theEnv, defaults);
      ReturnExpression(theEnv, defaults);
      ExpressionInstall(theEnv, (struct expr *) slot->defaultValue);
      slot->defaultSpecified = 1;
     }
   return TRUE;
  }

namespace
  {
   /* The facets that clear or set one flag of the slot. */
   struct BinaryFacet
     {
      const char *name;
      unsigned bit;
      // Passed as word 0 and word 1, so clearWord stores 0 and setWord stores 1. For example,
      // (storage shared) gives answer 1 and sets shared to 1.
      const char *clearWord;
      const char *setWord;
      void (*set)(SLOT_DESC *, unsigned);
     };

   const BinaryFacet binaryFacets[] =
     {
      { "storage", STORAGE_BIT, "local", "shared",
        [](SLOT_DESC *sd, unsigned value) { sd->shared = value; } },
      { "propagation", PROPAGATION_BIT, "inherit", "no-inherit",
        [](SLOT_DESC *sd, unsigned value) { sd->noInherit = value; } },
      { "source", SOURCE_BIT, "exclusive", "composite",
        [](SLOT_DESC *sd, unsigned value) { sd->composite = value; } },
      { "pattern-match", MATCH_BIT, "non-reactive", "reactive",
        [](SLOT_DESC *sd, unsigned value) { sd->reactive = value; } },
      { "visibility", VISIBILITY_BIT, "private", "public",
        [](SLOT_DESC *sd, unsigned value) { sd->publicVisibility = value; } },
     };
  }

/* One facet or constraint attribute after "(" and its name. */
static intBool ParseFacet(void *theEnv, const char *readSource, const char *facetName,
                          char *specbits, SLOT_DESC *slot,
                          struct constraintParseRecord *parsedConstraint)
  {
   int answer;
   if (std::strcmp(facetName, "default") == 0)
     { return ParseDefaultFacet(theEnv, readSource, specbits, slot); }
   if (std::strcmp(facetName, "default-dynamic") == 0)
     {
      // Set before the shared routine runs, because that routine reads this bit to tell
      // ParseDefault which kind of default it is parsing.
      SetBitMap(specbits, DEFAULT_DYNAMIC_BIT);
      return ParseDefaultFacet(theEnv, readSource, specbits, slot);
     }
   if (std::strcmp(facetName, "access") == 0)
     {
      answer = ParseSimpleFacet(theEnv, readSource, specbits, facetName, ACCESS_BIT, "read-write",
                                "read-only", "initialize-only", nullptr, nullptr);
      // The two restrictions are separate flags; read-write leaves both at their initial zero.
      if (answer == 1) slot->noWrite = 1;
      else if (answer == 2) slot->initializeOnly = 1;
      return answer != FACET_ERROR;
     }
   for (const BinaryFacet &facet : binaryFacets)
     {
      if (std::strcmp(facetName, facet.name) != 0) continue;
      answer = ParseSimpleFacet(theEnv, readSource, specbits, facetName, facet.bit,
                                facet.clearWord, facet.setWord, nullptr, nullptr, nullptr);
      (*facet.set)(slot, (answer == 1) ? 1 : 0);
      return answer != FACET_ERROR;
     }
   if (std::strcmp(facetName, "create-accessor") == 0)
     {
      answer = ParseSimpleFacet(theEnv, readSource, specbits, facetName, CREATE_ACCESSOR_BIT,
                                "read", "write", "read-write", "NONE", nullptr);
      // Answer 0 is read, 1 is write and 2 is read-write, so read-write turns on both flags.
      slot->createReadAccessor = ((answer == 0) || (answer == 2)) ? 1 : 0;
      slot->createWriteAccessor = ((answer == 1) || (answer == 2)) ? 1 : 0;
      return answer != FACET_ERROR;
     }
   if (std::strcmp(facetName, "override-message") == 0)
     {
      struct symbolHashNode *message = nullptr;
      answer = ParseSimpleFacet(theEnv, readSource, specbits, facetName, OVERRIDE_MSG_BIT,
                                nullptr, nullptr, nullptr, "DEFAULT", &message);
      if (answer == FACET_ERROR) return FALSE;
      if (answer == FACET_SYMBOL)
        {
         DecrementSymbolCount(theEnv, slot->overrideMessage);
         slot->overrideMessage = message;
         IncrementSymbolCount(message);
        }
      // Also set for ?DEFAULT, where the message stays the put handler name: the explicit choice
      // then blocks an inherited override message, and CheckForFacetConflicts treats it like any
      // other override on a read-only slot.
      slot->overrideMessageSpecified = 1;
      return TRUE;
     }
   // Names that are no slot facet may still be constraint attributes; these go into the slot's
   // constraint record, while parsedConstraint notes which ones were given.
   if (StandardConstraint(facetName))
     {
      return ParseStandardConstraint(theEnv, readSource, facetName, slot->constraint,
                                     parsedConstraint, TRUE);
     }
   SyntaxErrorMessage(theEnv, "defclass slot");
   return FALSE;
  }

/********************/
/* Completion       */
/********************/

/* The nearest slot of the same name that the new class inherits, looked
   for from position 1 of its precedence list on. */
static SLOT_DESC *FindInheritedSlot(SLOT_DESC *sd, PACKED_CLASS_LINKS *preclist)
  {
   for (unsigned i = 1; i < preclist->classCount; i++)
     {
      SLOT_DESC *inherited = FindClassSlot(preclist->classArray[i], sd->slotName->name);
      // A no-inherit slot does not end the search: a class further along the list may still supply
      // the slot.
      if ((inherited != nullptr) && (! inherited->noInherit)) return inherited;
     }
   return nullptr;
  }

// Gives the slot its own copy of the inherited default, since each slot releases its default
// separately in DeleteSlot. Marking it as specified while DEFAULT_BIT stays clear is how
// EvaluateSlotDefaultValue later recognises an inherited default.
static void CopyInheritedDefault(void *theEnv, SLOT_DESC *sd, SLOT_DESC *compslot)
  {
   sd->dynamicDefault = compslot->dynamicDefault;
   sd->noDefault = compslot->noDefault;
   sd->defaultSpecified = 1;
   // An inherited ?NONE has no value to copy; the flags above are all that is needed.
   if (compslot->defaultValue == nullptr) return;

   if (sd->dynamicDefault)
     {
      sd->defaultValue = PackExpression(theEnv, (struct expr *) compslot->defaultValue);
      ExpressionInstall(theEnv, (struct expr *) sd->defaultValue);
     }
   else
     {
      DATA_OBJECT *copy = get_struct(theEnv, dataObject);
      *copy = *((DATA_OBJECT *) compslot->defaultValue);
      // Installed here, which is why EvaluateSlotDefaultValue returns early for an inherited
      // static default instead of installing it a second time.
      ValueInstall(theEnv, copy);
      sd->defaultValue = copy;
     }
  }

/* Facets this slot did not give come from the inherited slot; propagation
   and source never do. */
static void BuildCompositeFacets(void *theEnv, SLOT_DESC *sd, PACKED_CLASS_LINKS *preclist,
                                 const char *specbits,
                                 struct constraintParseRecord *parsedConstraint)
  {
   SLOT_DESC *compslot = FindInheritedSlot(sd, preclist);
   if (compslot == nullptr) return;

   if ((! sd->defaultSpecified) && compslot->defaultSpecified)
     { CopyInheritedDefault(theEnv, sd, compslot); }

   if (! TestBitMap(specbits, FIELD_BIT)) sd->multiple = compslot->multiple;
   if (! TestBitMap(specbits, STORAGE_BIT)) sd->shared = compslot->shared;
   // Both access flags are inherited as a pair, so the slot cannot end up with a mix of its own
   // and the inherited access.
   if (! TestBitMap(specbits, ACCESS_BIT))
     {
      sd->noWrite = compslot->noWrite;
      sd->initializeOnly = compslot->initializeOnly;
     }
   if (! TestBitMap(specbits, MATCH_BIT)) sd->reactive = compslot->reactive;
   if (! TestBitMap(specbits, VISIBILITY_BIT)) sd->publicVisibility = compslot->publicVisibility;
   if (! TestBitMap(specbits, CREATE_ACCESSOR_BIT))
     {
      sd->createReadAccessor = compslot->createReadAccessor;
      sd->createWriteAccessor = compslot->createWriteAccessor;
     }
   // An inherited message that was never overridden needs no copying: slots of the same name
   // already share the same put handler name.
   if ((! TestBitMap(specbits, OVERRIDE_MSG_BIT)) && compslot->overrideMessageSpecified)
     {
      DecrementSymbolCount(theEnv, sd->overrideMessage);
      sd->overrideMessage = compslot->overrideMessage;
      IncrementSymbolCount(sd->overrideMessage);
      sd->overrideMessageSpecified = 1;
     }
   // parsedConstraint tells the overlay which attributes this slot gave itself.
   OverlayConstraint(theEnv, parsedConstraint, sd->constraint, compslot->constraint);
  }

// Runs after inheritance, so the combination tested is the final one. A slot can therefore fail on
// a setting it did not write: a composite slot with no-inherit is refused if it inherits public
// visibility.
static intBool CheckForFacetConflicts(void *theEnv, SLOT_DESC *sd,
                                      struct constraintParseRecord *parsedConstraint)
  {
   if (! sd->multiple)
     {
      if (parsedConstraint->cardinality)
        {
         PrintErrorIDFormatted(theEnv, "CLSLTPSR", 3, TRUE,
                               "Cardinality facet can only be used with multifield slots\n");
         return FALSE;
        }
      /* A single-field slot holds exactly one field. */
      ReturnExpression(theEnv, sd->constraint->minFields);
      ReturnExpression(theEnv, sd->constraint->maxFields);
      sd->constraint->minFields = GenConstant(theEnv, INTEGER, EnvAddLong(theEnv, 1));
      sd->constraint->maxFields = GenConstant(theEnv, INTEGER, EnvAddLong(theEnv, 1));
     }
   // With ?NONE the value would have to be supplied for each instance, which a read-only slot does
   // not permit.
   if (sd->noWrite && sd->noDefault)
     {
      PrintErrorIDFormatted(theEnv, "CLSLTPSR", 4, TRUE, "read-only slots must have a default value\n");
      return FALSE;
     }
   if (sd->noWrite && (sd->createWriteAccessor || sd->overrideMessageSpecified))
     {
      PrintErrorIDFormatted(theEnv, "CLSLTPSR", 5, TRUE,
                            "read-only slots cannot have a write accessor\n");
      return FALSE;
     }
   if (sd->noInherit && sd->publicVisibility)
     {
      PrintErrorIDFormatted(theEnv, "CLSLTPSR", 6, TRUE, "no-inherit slots cannot also be public\n");
      return FALSE;
     }
   return TRUE;
  }

/* A static default is evaluated now, with constraint checking as static
   checking has it, and kept as a value; a dynamic default stays an
   expression, checked statically now and evaluated for every instance. */
static intBool EvaluateStaticDefault(void *theEnv, SLOT_DESC *sd)
  {
   DATA_OBJECT temp;
   // Both this setting and the constraint checking mode are changed for the evaluation and put
   // back before the result is tested, so success and failure leave them as they were.
   int oldExecuting = ExecutingConstruct(theEnv);
   SetExecutingConstruct(theEnv, TRUE);
   intBool oldChecking =
      EnvSetDynamicConstraintChecking(theEnv, EnvGetStaticConstraintChecking(theEnv));

   intBool valid = EvaluateDuringConstructParse(theEnv, [&]()
     {
      return EvaluateAndStoreInDataObject(theEnv, (int) sd->multiple,
                                          (struct expr *) sd->defaultValue, &temp, TRUE);
     });
   // Validation runs while the temporary checking mode is still in force, and is skipped if
   // evaluation failed, since temp then holds no usable result.
   if (valid) valid = ValidSlotValue(theEnv, &temp, sd, nullptr, "slot default value");

   EnvSetDynamicConstraintChecking(theEnv, oldChecking);
   SetExecutingConstruct(theEnv, oldExecuting);

   if (! valid)
     {
      // The default is still an expression at this point, so the flag goes back to 1 for
      // DeleteSlot to release it as one.
      sd->dynamicDefault = 1;
      return FALSE;
     }

   /* A single-field slot given a one-field multifield holds that field, so
      its default is the field itself, as a binary image restores it. */
   if ((! sd->multiple) && (temp.type == MULTIFIELD))
     {
      VORTE_ASSERT(GetpDOLength(&temp) == 1);
      // The segment pointer is kept because temp.value is about to be overwritten. The offset
      // begin counts from 0 while fields count from 1: with begin 2, field 3 is the one taken.
      void *segment = temp.value;
      temp.type = GetMFType(segment, temp.begin + 1);
      temp.value = GetMFValue(segment, temp.begin + 1);
     }

   // The expression is given up only after validation succeeded. The new value is not installed
   // here; the caller does that for evaluated and derived defaults alike.
   ExpressionDeinstall(theEnv, (struct expr *) sd->defaultValue);
   ReturnPackedExpression(theEnv, (struct expr *) sd->defaultValue);
   DATA_OBJECT *value = get_struct(theEnv, dataObject);
   *value = temp;
   sd->defaultValue = value;
   return TRUE;
  }

// Settles the default in its final form. ?NONE stores nothing, a dynamic default remains an
// expression, an explicit static one is evaluated, an inherited static one is kept as copied, and
// otherwise a value is derived from the constraints.
static intBool EvaluateSlotDefaultValue(void *theEnv, SLOT_DESC *sd, const char *specbits)
  {
   // An inherited default keeps the kind copied with it. For (default 5), DEFAULT_BIT is set, so
   // this is false and the initial dynamicDefault of 1 drops to 0 below, leading to evaluation.
   intBool inheritedDefault = sd->defaultSpecified && (! TestBitMap(specbits, DEFAULT_BIT));
   if ((! TestBitMap(specbits, DEFAULT_DYNAMIC_BIT)) && (! inheritedDefault))
     { sd->dynamicDefault = 0; }

   if (sd->noDefault) return TRUE;

   if (sd->dynamicDefault)
     {
      if (! EnvGetStaticConstraintChecking(theEnv)) return TRUE;
      int violation = ConstraintCheckExpressionChain(theEnv, (struct expr *) sd->defaultValue,
                                                     sd->constraint);
      if (violation == NO_VIOLATION) return TRUE;
      PrintErrorID(theEnv, "CSTRNCHK", 1, FALSE);
      EnvPrintRouter(theEnv, WERROR, "Expression for ");
      PrintSlot(theEnv, WERROR, sd, nullptr, "dynamic default value");
      ConstraintViolationErrorMessage(theEnv, nullptr, nullptr, 0, 0, nullptr, 0, violation,
                                      sd->constraint, FALSE);
      // The flag is still 1 and the default still an expression, so the slot can be released as it
      // stands.
      return FALSE;
     }

   if (TestBitMap(specbits, DEFAULT_BIT))
     {
      if (! EvaluateStaticDefault(theEnv, sd)) return FALSE;
     }
   else if (sd->defaultSpecified)
     { return TRUE; }
   else
     {
      DATA_OBJECT *value = get_struct(theEnv, dataObject);
      // Needs the settled constraint record and field count, which is why inheritance and the
      // single-field limits come earlier.
      DeriveDefaultFromConstraints(theEnv, sd->constraint, value, (int) sd->multiple, TRUE);
      sd->defaultValue = value;
     }
   ValueInstall(theEnv, (DATA_OBJECT *) sd->defaultValue);
   return TRUE;
  }

/* The checks and settlements that need every facet of the slot. */
static intBool CompleteSlot(void *theEnv, SLOT_DESC *slot, PACKED_CLASS_LINKS *preclist,
                            const char *specbits, struct constraintParseRecord *parsedConstraint)
  {
   // Convenience mode supplies accessors where create-accessor was not given. This comes before
   // inheritance, so a composite slot that finds an inherited slot takes that slot's accessor
   // settings instead.
   if ((DefclassData(theEnv)->ClassDefaultsMode == CONVENIENCE_MODE) &&
       (! TestBitMap(specbits, CREATE_ACCESSOR_BIT)))
     {
      slot->createReadAccessor = 1;
      if (! slot->noWrite) slot->createWriteAccessor = 1;
     }
   if (slot->composite) BuildCompositeFacets(theEnv, slot, preclist, specbits, parsedConstraint);

   // The order matters: the conflict check fixes the field limits of single-field slots, and the
   // default is then validated against or derived from the finished constraints.
   if ((! CheckForFacetConflicts(theEnv, slot, parsedConstraint)) ||
       (! CheckConstraintParseConflicts(theEnv, slot->constraint)) ||
       (! EvaluateSlotDefaultValue(theEnv, slot, specbits)))
     { return FALSE; }

   /* A value nobody can change is the same for every instance. */
   if (slot->noWrite && (! slot->initializeOnly) && (! slot->dynamicDefault)) slot->shared = 1;
   // The returned record replaces the slot's own, so changes to the constraint must be finished
   // before this step.
   slot->constraint = AddConstraint(theEnv, slot->constraint);
   return TRUE;
  }

/********************/
/* The slot         */
/********************/

static TEMP_SLOT_LINK *ParseSlotError(void *theEnv, TEMP_SLOT_LINK *slist)
  {
   // Undoes the indentation added in ParseSlot, so it suits only failures after that point;
   // earlier ones free the list directly. The current slot is already linked and goes with it.
   DecrementIndentDepth(theEnv, 3);
   DeleteSlots(theEnv, slist);
   return nullptr;
  }

// Takes over slist: on success the returned list ends with the new slot, on failure everything is
// freed and the result is null, so the caller must drop its old pointer either way. Success is
// never null, because the list then holds at least the new slot.
TEMP_SLOT_LINK *ParseSlot(void *theEnv, const char *readSource, TEMP_SLOT_LINK *slist,
                          PACKED_CLASS_LINKS *preclist, intBool multiSlot,
                          intBool fieldSpecified)
  {
   struct defclassData *data = DefclassData(theEnv);
   struct token *theToken = &data->ClassParseToken;

   SavePPBuffer(theEnv, " ");
   GetToken(theEnv, readSource, theToken);
   // The symbols for is-a and name are refused as slot names, compared by pointer because equal
   // symbols share one table entry.
   if ((theToken->type != SYMBOL) || (theToken->value == data->IsaSymbol) ||
       (theToken->value == data->NameSymbol))
     {
      DeleteSlots(theEnv, slist);
      SyntaxErrorMessage(theEnv, "defclass slot");
      return nullptr;
     }

   // Tested before the record is created, because NewSlot registers the name without a way to
   // report failure.
   if (! SlotNameAvailable(theEnv, (struct symbolHashNode *) theToken->value))
     {
      DeleteSlots(theEnv, slist);
      PrintErrorIDFormatted(theEnv, "CLSLTPSR", 7, FALSE, "No slot-name id is left: at most %u slot names may exist.\n",
                            (unsigned) MAXIMUM_SLOT_NAME_ID + 1);
      return nullptr;
     }
   SLOT_DESC *slot = NewSlot(theEnv, (struct symbolHashNode *) theToken->value);
   slist = InsertSlot(theEnv, slist, slot);
   // InsertSlot has already freed the old list and the new slot, so nothing is left to release
   // here.
   if (slist == nullptr) return nullptr;

   char specbits[SPECBITS_BYTES] = { 0, 0 };
   if (multiSlot) slot->multiple = 1;
   if (fieldSpecified) SetBitMap(specbits, FIELD_BIT);

   struct constraintParseRecord parsedConstraint;
   GetToken(theEnv, readSource, theToken);
   IncrementIndentDepth(theEnv, 3);
   InitializeConstraintParseRecord(&parsedConstraint);

   while (theToken->type == LEFT_PAREN)
     {
      // The parenthesis just read is already in the pretty-print buffer; it is taken back and
      // written again after a line break and indentation.
      PPBackup(theEnv);
      PPCRAndIndent(theEnv);
      SavePPBuffer(theEnv, "(");
      GetToken(theEnv, readSource, theToken);
      if (theToken->type != SYMBOL)
        {
         SyntaxErrorMessage(theEnv, "defclass slot");
         return ParseSlotError(theEnv, slist);
        }
      if (! ParseFacet(theEnv, readSource, ValueToString(theToken->value), specbits, slot,
                       &parsedConstraint))
        { return ParseSlotError(theEnv, slist); }
      // ParseFacet must have consumed the facet's own closing parenthesis, since the token read
      // here decides whether another facet follows or the slot ends.
      GetToken(theEnv, readSource, theToken);
     }

   if (theToken->type != RIGHT_PAREN)
     {
      SyntaxErrorMessage(theEnv, "defclass slot");
      return ParseSlotError(theEnv, slist);
     }
   // Called only after the closing parenthesis, when specbits is final; inheriting earlier could
   // take a value for a facet still to come in the text.
   if (! CompleteSlot(theEnv, slot, preclist, specbits, &parsedConstraint))
     { return ParseSlotError(theEnv, slist); }

   DecrementIndentDepth(theEnv, 3);
   return slist;
  }
