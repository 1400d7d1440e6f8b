/*
 * Keeps each environment's facts from creation to release. A fact is built unasserted and its
 * slots are filled. EnvAssert then rejects duplicates, links, numbers, indexes and counts it, and
 * drives it through its template's pattern network. EnvRetract undoes these steps and moves the
 * record to a garbage chain, from which RemoveGarbageFacts frees it once its busy count is zero
 * and evaluation has returned far enough. JoinOperationInProgress in the engine data guards both:
 * while it is set, facts can be neither asserted nor retracted. A retracted fact keeps its record
 * but not its counts on its values, so code that receives a fact pointer tests the garbage flag
 * before reading fields or following links.
 */
#include "factmngr.h"

#include <cstdio>
#include <cstring>

#include "commline.h"
#include "constrct.h"
#include "default.h"
#include "engine.h"
#include "factbin.h"
#include "factbld.h"
#include "factcmp.h"
#include "factcom.h"
#include "factfun.h"
#include "facthsh.h"
#include "factmch.h"
#include "factqury.h"
#include "factrhs.h"
#include "lgcldpnd.h"
#include "memalloc.h"
#include "moduldef.h"
#include "prntutil.h"
#include "reteutil.h"
#include "retract.h"
#include "router.h"
#include "ruledef.h"
#include "strngrtr.h"
#include "symbol.h"
#include "tmpltbsc.h"
#include "tmpltdef.h"
#include "tmpltutl.h"
#include "utility.h"
#include "watch.h"

/* The string destination of EnvGetFactPPForm. */
#define FACT_PP_FORM_DESTINATION "FactPPForm"

static void PropagateFactDepth(void *theEnv, void *vTheFact);
static void ReleaseFactRecord(void *theEnv, struct fact *theFact);
static void NoFactResetWhileMatching(void *theEnv);

/* Facts as values: printed as f-N (short) and <Fact-N> (long), deleted by
   retraction, enumerated in assertion order, held by busy counts and, while
   they are the basis of a firing rule, by basis counts that hold their
   values too. Facts never change while matched, so there is no
   synchronisation test. */
static const struct patternEntityRecord FactInfo =
  { { "FACT_ADDRESS", FACT_ADDRESS, 1, 0, 0,
      PrintFactIdentifier, PrintFactIdentifierInLongForm, EnvRetract, nullptr, EnvGetNextFact,
      EnvDecrementFactCount, EnvIncrementFactCount, PropagateFactDepth,
      nullptr, nullptr, nullptr, nullptr },
    DecrementFactBasisCount, IncrementFactBasisCount, MatchFactFunction, nullptr };

/********************/
/* Set-up           */
/********************/

static void ReturnFactChain(void *theEnv, struct fact *theFact, intBool asserted)
  {
   // The successor is read before the record is released, because the link lies inside the freed
   // memory.
   while (theFact != nullptr)
     {
      struct fact *nextFact = theFact->nextFact;
      // Only asserted facts still have alpha memory entries and dependencies. EnvRetract removed
      // both before it put a fact on the garbage chain.
      if (asserted)
        {
         /* The entries of the fact's list of alpha memories; the matches
            themselves belong to the memories. */
         ReturnStructChain(theEnv, theFact->list);
         ReturnEntityDependencies(theEnv, &theFact->factHeader);
        }
      ReleaseFactRecord(theEnv, theFact);
      theFact = nextFact;
     }
  }

/* Environment tear-down: the atoms go with their tables, so no count is
   touched here. */
static void DeallocateFactData(void *theEnv)
  {
   struct factData *data = FactData(theEnv);
   // The array is returned by its capacity, the size it was allocated with, not by the number of
   // entries in use.
   if (data->IndexedFacts != nullptr)
     { genfree(theEnv, data->IndexedFacts, sizeof(std::uintptr_t) * data->IndexedFactsCapacity); }
   DestroyFactHashTable(theEnv);
   // The two chains share no record, although both run through nextFact: EnvRetract unlinks a fact
   // from the first before it pushes it on the second.
   ReturnFactChain(theEnv, FactData(theEnv)->FactList, TRUE);
   ReturnFactChain(theEnv, FactData(theEnv)->GarbageFacts, FALSE);
   DropPatternNodeIndex(theEnv);
   DropPrimingWalk(theEnv);
   DropConstantLevels(theEnv);
  }

/* A fact record with no template, no links, nothing asserted, and a
   proposition of `size` fields. */
static void InitializeFactRecord(void *theEnv, struct fact *theFact, long size, int depth)
  {
   // Each fact points at the environment's own copy of the entity record, which InitializeFacts
   // fills from FactInfo.
   theFact->factHeader.theInfo = &FactData(theEnv)->FactEntityRecord;
   theFact->factHeader.dependents = nullptr;
   theFact->factHeader.busyCount = 0;
   theFact->factHeader.timeTag = 0;
   theFact->whichDeftemplate = nullptr;
   theFact->list = nullptr;
   theFact->factIndex = 0;
   // The record keeps 15 bits of depth. RemoveGarbageFacts compares them with the current
   // evaluation depth to decide when a retracted fact may go.
   theFact->depth = (unsigned) depth & 0x7FFFu;
   theFact->garbage = 0;
   theFact->previousFact = nullptr;
   theFact->nextFact = nullptr;
   theFact->previousTemplateFact = nullptr;
   theFact->nextTemplateFact = nullptr;
   theFact->theProposition.busyCount = 0;
   theFact->theProposition.depth = (short) depth;
   theFact->theProposition.multifieldLength = size;
   theFact->theProposition.next = nullptr;
  }

/* The dummy fact: always retracted, index -1, no template, an empty
   proposition that never goes away. */
static void InitializeDummyFact(void *theEnv)
  {
   // The dummy lives inside the environment's fact data, not in a pool, so ReturnFact must not be
   // given it. Its garbage flag makes slot reads, retraction and walks turn it away by the same
   // tests that stop them on a retracted fact.
   struct fact *dummy = &FactData(theEnv)->DummyFact;
   InitializeFactRecord(theEnv, dummy, 0, 0);
   dummy->factIndex = -1;
   dummy->garbage = 1;
   dummy->theProposition.busyCount = 1;
  }

// Adapts FindIndexedFact to the untyped signature of the services table, so that users of the
// table need not know the fact structure.
static void *FindIndexedFactService(void *theEnv, long factIndex)
  { return FindIndexedFact(theEnv, factIndex); }

// Same adaptation for HashFact, which needs no environment; the first parameter is there to fit
// the table's signature.
static unsigned long HashFactService(void *, void *theFact)
  { return HashFact((struct fact *) theFact); }

void InitializeFacts(void *theEnv)
  {
   // Must come before the other set-up steps, which store into this data or register its address.
   // DeallocateFactData is registered here to release what the data comes to hold.
   AllocateEnvironmentData(theEnv, FACTS_DATA, sizeof(struct factData), DeallocateFactData);
   struct factData *data = FactData(theEnv);
   data->FactEntityRecord = FactInfo;
   InitializeDummyFact(theEnv);
   // Differs from any module change count of zero or more, so the first walk by GetNextFactInScope
   // refreshes the template scopes.
   data->ScopeChangeCount = -1;
   data->ConstantLevelThreshold = CONSTANT_LEVEL_THRESHOLD;

   struct factServices services = { &data->DummyFact, FindIndexedFactService, HashFactService };
   SetFactServices(theEnv, &services);

   InitializeFactHashTable(theEnv);

   EnvAddResetFunction(theEnv, "facts", ResetFacts, 60);
   // A separate hook from ResetFacts, because the refusal has to be decided at its own priority,
   // ahead of hooks that already change state.
   EnvAddResetFunction(theEnv, "facts-matching", NoFactResetWhileMatching, RESET_REFUSAL_PRIORITY);
   AddClearReadyFunction(theEnv, "facts", ClearFactsReady, 0);
   AddCleanupFunction(theEnv, "facts", RemoveGarbageFacts, 0);

   InitializeFactPatterns(theEnv);
   FactBinarySetup(theEnv);
   FactPatternsCompilerSetup(theEnv);

   AddWatchItem(theEnv, "facts", 0, &data->WatchFacts, 80, DeftemplateWatchAccess,
                DeftemplateWatchPrint);

   FactCommandDefinitions(theEnv);
   FactFunctionDefinitions(theEnv);
   SetupFactQuery(theEnv);
  }

/********************/
/* Making facts     */
/********************/

struct fact *CreateFactBySize(void *theEnv, long size)
  {
   // Record and fields are one block, so the number of fields is fixed for the fact's life.
   // ReleaseFactRecord recomputes the same size from multifieldLength, which must therefore not
   // change.
   struct fact *theFact = (struct fact *) get_mem(theEnv, FactRecordSize(size));
   InitializeFactRecord(theEnv, theFact, size, EvaluationData(theEnv)->EvaluationDepth);
   // RVOID marks a field as never filled. EnvAssignFactSlotDefaults fills only such fields, and
   // FillUnsetFields replaces those still left at assertion.
   for (long i = 0; i < size; i++)
     {
      theFact->theProposition.theFields[i].type = RVOID;
      theFact->theProposition.theFields[i].value = nullptr;
     }
   return theFact;
  }

// The new fact is in no list and holds no counts, not even on its template. Whoever made it must
// either assert it or give it to ReturnFact. A null template gives a null fact.
void *EnvCreateFact(void *theEnv, void *vTheDeftemplate)
  {
   struct deftemplate *theDeftemplate = (struct deftemplate *) vTheDeftemplate;
   if (theDeftemplate == nullptr) return nullptr;

   struct fact *newFact;
   if (theDeftemplate->implied)
     {
      // A fact of an implied template has a single field that holds all its values as one
      // multifield. It starts as an empty multifield rather than RVOID, so printing and storing
      // can rely on its type.
      newFact = CreateFactBySize(theEnv, 1);
      newFact->theProposition.theFields[0].type = MULTIFIELD;
      newFact->theProposition.theFields[0].value = CreateMultifield2(theEnv, 0L);
     }
   else
     { newFact = CreateFactBySize(theEnv, theDeftemplate->numberOfSlots); }

   newFact->whichDeftemplate = theDeftemplate;
   return newFact;
  }

/* The record and the multifields its fields hold go back to the pools,
   whatever refers to them (environment tear-down frees everything). */
static void ReleaseFactRecord(void *theEnv, struct fact *theFact)
  {
   struct multifield *theSegment = &theFact->theProposition;
   for (long i = 0; i < theSegment->multifieldLength; i++)
     {
      // A multifield in a field belongs to that fact alone, which is why storing and copying make
      // their own multifields. Other values are shared atoms and are left to their tables.
      if (theSegment->theFields[i].type == MULTIFIELD)
        { ReturnMultifield(theEnv, (struct multifield *) theSegment->theFields[i].value); }
     }
   rtn_mem(theEnv, FactRecordSize(theSegment->multifieldLength), theFact);
  }

void ReturnFact(void *theEnv, struct fact *theFact)
  {
   // A fact that is still counted would leave its holder with a dangling pointer. Facts with
   // counts have to go through retraction and RemoveGarbageFacts instead.
   VORTE_ASSERT(theFact->factHeader.busyCount == 0);
   VORTE_ASSERT(theFact != &FactData(theEnv)->DummyFact);
   // CheckedFact may still name this record; left alone, it could match a later fact allocated at
   // the same address.
   if (FactData(theEnv)->CheckedFact == theFact) FactData(theEnv)->CheckedFact = nullptr;
   ReleaseFactRecord(theEnv, theFact);
  }

// Finds a slot's default in one of three ways: a stored value list, a value derived from the
// slot's constraints, or an expression evaluated now. FALSE means that theResult holds no usable
// default, because the template is implied, the slot declares none, or the evaluation failed.
intBool DeftemplateSlotDefault(void *theEnv, struct deftemplate *theDeftemplate,
                               struct templateSlot *slotPtr, DATA_OBJECT *theResult,
                               int garbageMultifield)
  {
   if (theDeftemplate->implied) return FALSE;
   if (slotPtr->noDefault) return FALSE;

   if (slotPtr->defaultPresent)
     {
      // A multislot takes the whole stored list as one multifield; a single slot takes the first
      // entry as it is.
      if (slotPtr->multislot)
        { StoreInMultifield(theEnv, theResult, slotPtr->defaultList, garbageMultifield); }
      else
        {
         theResult->type = slotPtr->defaultList->type;
         theResult->value = slotPtr->defaultList->value;
        }
     }
   else if (slotPtr->defaultList == nullptr)
     {
      DeriveDefaultFromConstraints(theEnv, slotPtr->constraints, theResult, slotPtr->multislot,
                                   garbageMultifield);
     }
   else
     {
      /* A dynamic default may delete the deftemplate whose slot holds it
         (undeftemplate, clear): a reference held meanwhile keeps it. */
      struct expr templateReference = { DEFTEMPLATE_PTR, theDeftemplate, nullptr, nullptr };
      struct heldExpression hold;
      HoldExpression(theEnv, &hold, &templateReference);
      intBool stored = EvaluateAndStoreInDataObject(theEnv, slotPtr->multislot, slotPtr->defaultList,
                                                    theResult, garbageMultifield);
      // The hold ends whether or not the evaluation succeeded, so the result is tested only
      // afterwards. The reference expression is a local, and the hold must not outlive it.
      ReleaseHeldExpression(theEnv, &hold);
      if (! stored) return FALSE;
     }

   return TRUE;
  }

// Fills only the fields still RVOID, so values stored earlier win over defaults and a second call
// leaves filled fields alone. A slot without a usable default stays RVOID and is settled by
// FillUnsetFields at assertion.
intBool EnvAssignFactSlotDefaults(void *theEnv, void *vTheFact)
  {
   struct fact *theFact = (struct fact *) vTheFact;
   struct deftemplate *theDeftemplate = theFact->whichDeftemplate;

   if (theDeftemplate->implied) return TRUE;

   struct field *theFields = theFact->theProposition.theFields;
   int i = 0;
   // The slot list and the field array run in the same order, so i has to advance for skipped
   // slots as well.
   for (struct templateSlot *slotPtr = theDeftemplate->slotList;
        slotPtr != nullptr;
        slotPtr = slotPtr->next, i++)
     {
      if (theFields[i].type != RVOID) continue;
      DATA_OBJECT theResult;
      // The multifield is asked for without garbage tracking, since the fact owns it and
      // ReleaseFactRecord returns it.
      if (DeftemplateSlotDefault(theEnv, theDeftemplate, slotPtr, &theResult, FALSE))
        {
         theFields[i].type = theResult.type;
         theFields[i].value = theResult.value;
        }
     }
   return TRUE;
  }

/* The field of the named slot of a template fact; none when the fact's
   template has no such slot. */
static struct templateSlot *FindFactSlot(void *theEnv, struct fact *theFact, const char *slotName,
                                         struct field **theField)
  {
   // A name missing from the symbol table cannot be the name of any slot, so the search ends
   // without adding a symbol.
   struct symbolHashNode *theName = FindSymbolHN(theEnv, slotName);
   if (theName == nullptr) return nullptr;

   short position;
   struct templateSlot *slotPtr = FindSlot(theFact->whichDeftemplate, theName, &position);
   // FindSlot counts positions from 1 and the field array from 0: a slot at position 3 is
   // theFields[2]. When no slot is found, theField is left unset, so callers test the returned
   // slot first.
   if (slotPtr != nullptr) *theField = &theFact->theProposition.theFields[position - 1];
   return slotPtr;
  }

intBool EnvGetFactSlot(void *theEnv, void *vTheFact, const char *slotName,
                       DATA_OBJECT *theValue)
  {
   struct fact *theFact = (struct fact *) vTheFact;
   struct field *theField;

   /* Retraction gave the field values back, so a fact the host still holds
      after it was retracted has no values left to read. */
   if (theFact->garbage) return FALSE;
   if (theFact->whichDeftemplate->implied)
     {
      // An implied fact has no named slots; its one field is reached with a null name, while a
      // template fact requires a name.
      if (slotName != nullptr) return FALSE;
      theField = &theFact->theProposition.theFields[0];
     }
   else if ((slotName == nullptr) || (FindFactSlot(theEnv, theFact, slotName, &theField) == nullptr))
     { return FALSE; }

   // The value is handed out without a copy or a count, so a multifield result still belongs to
   // the fact.
   theValue->type = theField->type;
   theValue->value = theField->value;
   if (theField->type == MULTIFIELD)
     {
      // Bounds are inclusive and start at 0: three values give 0 to 2, and an empty multifield
      // gives an end of -1.
      theValue->begin = 0;
      theValue->end = GetMFLength(theField->value) - 1;
     }
   return (theField->type == RVOID) ? FALSE : TRUE;
  }

/* Counts are taken at assertion, so a value is stored as it is; a
   multifield becomes the fact's own copy. */
static void StoreFactField(void *theEnv, struct field *theField, DATA_OBJECT *theValue)
  {
   if (theField->type == MULTIFIELD) ReturnMultifield(theEnv, (struct multifield *) theField->value);

   theField->type = theValue->type;
   if (theValue->type == MULTIFIELD) theField->value = DOToMultifield(theEnv, theValue);
   else theField->value = theValue->value;
  }

// Stores without touching atom counts, so the fact must not be asserted yet: FactInstall counts
// the values it finds, and FactDeinstall later gives back counts for the values it finds then. The
// hash entry and the matches also rest on the values present at assertion.
intBool EnvPutFactSlot(void *theEnv, void *vTheFact, const char *slotName,
                       DATA_OBJECT *theValue)
  {
   struct fact *theFact = (struct fact *) vTheFact;
   struct field *theField;

   if (theFact->whichDeftemplate->implied)
     {
      if ((slotName != nullptr) || (theValue->type != MULTIFIELD)) return FALSE;
      theField = &theFact->theProposition.theFields[0];
     }
   else
     {
      if (slotName == nullptr) return FALSE;
      struct templateSlot *slotPtr = FindFactSlot(theEnv, theFact, slotName, &theField);
      if (slotPtr == nullptr) return FALSE;
      // A multislot accepts only a multifield and a single slot accepts anything else. Comparing
      // the flag with the result of a test relies on multislot being exactly 0 or 1.
      if (slotPtr->multislot != (theValue->type == MULTIFIELD)) return FALSE;
     }

   StoreFactField(theEnv, theField, theValue);
   return TRUE;
  }

// Both facts must have the same template, so that fields correspond by position. Multifields are
// duplicated because each fact returns its own on release; other values are shared as they are.
// Like EnvPutFactSlot, it takes no counts, so the destination must be unasserted.
intBool CopyFactSlotValues(void *theEnv, void *theDestination, void *theSource)
  {
   struct fact *theDestinationFact = (struct fact *) theDestination;
   struct fact *theSourceFact = (struct fact *) theSource;
   struct deftemplate *theDeftemplate = theSourceFact->whichDeftemplate;

   if (theDestinationFact->whichDeftemplate != theDeftemplate) return FALSE;

   struct field *destinationFields = theDestinationFact->theProposition.theFields;
   struct field *sourceFields = theSourceFact->theProposition.theFields;
   for (int i = 0; i < (int) theDeftemplate->numberOfSlots; i++)
     {
      if (destinationFields[i].type == MULTIFIELD)
        { ReturnMultifield(theEnv, (struct multifield *) destinationFields[i].value); }
      destinationFields[i].type = sourceFields[i].type;
      if (sourceFields[i].type == MULTIFIELD)
        {
         destinationFields[i].value =
            CopyMultifield(theEnv, (struct multifield *) sourceFields[i].value);
        }
      else
        { destinationFields[i].value = sourceFields[i].value; }
     }
   return TRUE;
  }

/********************/
/* Asserting        */
/********************/

/* A field never filled holds nil, or, in a multislot, no values. */
static void FillUnsetFields(void *theEnv, struct fact *theFact)
  {
   struct deftemplate *theDeftemplate = theFact->whichDeftemplate;
   // An implied template has no slots to walk, so slotPtr stays null and an unset field would
   // become nil.
   struct templateSlot *slotPtr = theDeftemplate->implied ? nullptr : theDeftemplate->slotList;
   struct field *theFields = theFact->theProposition.theFields;

   for (long i = 0; i < theFact->theProposition.multifieldLength; i++)
     {
      if (theFields[i].type == RVOID)
        {
         if ((slotPtr != nullptr) && slotPtr->multislot)
           {
            theFields[i].type = MULTIFIELD;
            theFields[i].value = CreateMultifield2(theEnv, 0L);
           }
         else
           {
            theFields[i].type = SYMBOL;
            theFields[i].value = EnvAddSymbol(theEnv, "nil");
           }
        }
      if (slotPtr != nullptr) slotPtr = slotPtr->next;
     }
  }

/* Appends the fact to the global fact list and to its template's chain. */
static void LinkFact(void *theEnv, struct fact *theFact)
  {
   struct factData *data = FactData(theEnv);
   struct deftemplate *theDeftemplate = theFact->whichDeftemplate;

   VORTE_ASSERT((data->LastFact == nullptr) == (data->FactList == nullptr));
   VORTE_ASSERT((theDeftemplate->lastFact == nullptr) == (theDeftemplate->factList == nullptr));

   // Appending at both tails keeps both chains in assertion order, which for facts present
   // together is also ascending index order.
   theFact->list = nullptr;
   theFact->nextFact = nullptr;
   theFact->previousFact = data->LastFact;
   if (data->LastFact == nullptr) data->FactList = theFact;
   else data->LastFact->nextFact = theFact;
   data->LastFact = theFact;

   theFact->nextTemplateFact = nullptr;
   theFact->previousTemplateFact = theDeftemplate->lastFact;
   if (theDeftemplate->lastFact == nullptr) theDeftemplate->factList = theFact;
   else theDeftemplate->lastFact->nextTemplateFact = theFact;
   theDeftemplate->lastFact = theFact;
  }

// Takes the fact out of both chains without a search, moving a head or tail pointer when the fact
// stands at that end. The fact's own links keep their old values and must not be followed
// afterwards; EnvRetract reuses nextFact for the garbage chain.
static void UnlinkFact(void *theEnv, struct fact *theFact)
  {
   struct factData *data = FactData(theEnv);
   struct deftemplate *theDeftemplate = theFact->whichDeftemplate;

   if (theFact->previousTemplateFact == nullptr) theDeftemplate->factList = theFact->nextTemplateFact;
   else theFact->previousTemplateFact->nextTemplateFact = theFact->nextTemplateFact;
   if (theFact->nextTemplateFact == nullptr) theDeftemplate->lastFact = theFact->previousTemplateFact;
   else theFact->nextTemplateFact->previousTemplateFact = theFact->previousTemplateFact;

   if (theFact->previousFact == nullptr) data->FactList = theFact->nextFact;
   else theFact->previousFact->nextFact = theFact->nextFact;
   if (theFact->nextFact == nullptr) data->LastFact = theFact->previousFact;
   else theFact->nextFact->previousFact = theFact->previousFact;
  }

/************************/
/* The index by number  */
/************************/

static inline bool IsVacatedEntry(std::uintptr_t entry)
  { return (entry & 1u) != 0; }

// An entry is either a fact pointer, whose lowest bit is 0 through alignment, or a vacated index
// shifted left with the lowest bit set. Retracting f-5 leaves (5 << 1) | 1 = 11, and 11 >> 1 gives
// back 5, so both kinds compare by index.
static inline long EntryFactIndex(std::uintptr_t entry)
  {
   if (IsVacatedEntry(entry)) return (long) (entry >> 1);
   return ((struct fact *) entry)->factIndex;
  }

/* The position of the first entry whose index is not below factIndex. */
static std::size_t IndexedFactPosition(const struct factData *data, long factIndex)
  {
   std::size_t low = 0;
   std::size_t high = data->IndexedFactsCount;
   while (low < high)
     {
      // Entries below low are under factIndex and those from high on are not. With indexes 2, 5
      // and 9 and a search for 6, middle 1 holds 5 and moves low to 2, then middle 2 holds 9 and
      // moves high to 2; position 2 is the answer. If all are smaller, the result is the entry
      // count.
      std::size_t middle = low + (high - low) / 2;
      if (EntryFactIndex(data->IndexedFacts[middle]) < factIndex) low = middle + 1;
      else high = middle;
     }
   return low;
  }

/* A fact just given the next index goes at the end. */
static void IndexFact(void *theEnv, struct fact *theFact)
  {
   struct factData *data = FactData(theEnv);
   // Binary search depends on strictly rising indexes, and the low bit of the address must be free
   // to serve as the vacated mark.
   VORTE_ASSERT((data->IndexedFactsCount == 0) ||
                (EntryFactIndex(data->IndexedFacts[data->IndexedFactsCount - 1]) < theFact->factIndex));
   VORTE_ASSERT(! IsVacatedEntry((std::uintptr_t) theFact));

   if (data->IndexedFactsCount == data->IndexedFactsCapacity)
     {
      // Capacity goes 64, 128, 256 and so on, so appending costs constant time on average. Vacated
      // entries are copied along with the rest, which leaves their count valid.
      std::size_t newCapacity = (data->IndexedFactsCapacity == 0) ? 64 : 2 * data->IndexedFactsCapacity;
      auto *entries = (std::uintptr_t *) genalloc(theEnv, sizeof(std::uintptr_t) * newCapacity);
      if (data->IndexedFacts != nullptr)
        {
         std::memcpy(entries, data->IndexedFacts, sizeof(std::uintptr_t) * data->IndexedFactsCount);
         genfree(theEnv, data->IndexedFacts, sizeof(std::uintptr_t) * data->IndexedFactsCapacity);
        }
      data->IndexedFacts = entries;
      data->IndexedFactsCapacity = newCapacity;
     }
   data->IndexedFacts[data->IndexedFactsCount++] = (std::uintptr_t) theFact;
  }

/* Drops the vacated entries, keeping the others in order. */
static void SqueezeIndexedFacts(struct factData *data)
  {
   std::size_t kept = 0;
   for (std::size_t i = 0; i < data->IndexedFactsCount; i++)
     {
      // kept never passes i, so entries move down within the same array without overwriting one
      // that has not been read. The capacity is not reduced.
      if (! IsVacatedEntry(data->IndexedFacts[i]))
        { data->IndexedFacts[kept++] = data->IndexedFacts[i]; }
     }
   VORTE_ASSERT(kept + data->VacatedIndexedFacts == data->IndexedFactsCount);
   data->IndexedFactsCount = kept;
   data->VacatedIndexedFacts = 0;
  }

/* A retracted fact's entry keeps its index, so that the entries stay
   searchable, until it is dropped: at once from the end (facts retracted
   newest first, or all of them), by a squeeze once the vacated entries
   are half of them, so that each entry is moved at most once per squeeze
   that halves their number. */
static void UnindexFact(void *theEnv, struct fact *theFact)
  {
   struct factData *data = FactData(theEnv);
   // Relies on the fact's index being unchanged since IndexFact; a live fact is found at exactly
   // this position.
   std::size_t position = IndexedFactPosition(data, theFact->factIndex);
   VORTE_ASSERT((position < data->IndexedFactsCount) &&
                (data->IndexedFacts[position] == (std::uintptr_t) theFact));

   data->IndexedFacts[position] = ((std::uintptr_t) theFact->factIndex << 1) | 1u;
   data->VacatedIndexedFacts++;
   // With entries 0 to 4 and 3 already vacated, retracting 4 drops both and leaves three entries.
   // The last entry is therefore live whenever there is one.
   while ((data->IndexedFactsCount > 0) &&
          IsVacatedEntry(data->IndexedFacts[data->IndexedFactsCount - 1]))
     {
      data->IndexedFactsCount--;
      data->VacatedIndexedFacts--;
     }
   // Retracting 100 facts oldest first leaves vacated entries at the front. After 50 the test is
   // 100 > 100 and fails; after 51 it is 102 > 100, and the squeeze leaves 49 entries.
   if (2 * data->VacatedIndexedFacts > data->IndexedFactsCount) SqueezeIndexedFacts(data);
  }

/* While asserted a fact holds its values, its template and one count of
   its own. */
static void FactInstall(void *theEnv, struct fact *theFact)
  {
   FactData(theEnv)->NumberOfFacts++;
   theFact->whichDeftemplate->busyCount++;
   struct field *theFields = theFact->theProposition.theFields;
   for (long i = 0; i < theFact->theProposition.multifieldLength; i++)
     { AtomInstall(theEnv, theFields[i].type, theFields[i].value); }
   // This count stands for being asserted. It keeps the busy count above zero until FactDeinstall
   // takes it back, whatever other holders do in between.
   theFact->factHeader.busyCount++;
  }

// Mirrors FactInstall step for step, so the fields must still hold the values counted there.
// Afterwards the fact has no claim on them, though a basis count may still hold them.
static void FactDeinstall(void *theEnv, struct fact *theFact)
  {
   FactData(theEnv)->NumberOfFacts--;
   theFact->whichDeftemplate->busyCount--;
   struct field *theFields = theFact->theProposition.theFields;
   for (long i = 0; i < theFact->theProposition.multifieldLength; i++)
     { AtomDeinstall(theEnv, theFields[i].type, theFields[i].value); }
   theFact->factHeader.busyCount--;
   VORTE_ASSERT(FactData(theEnv)->NumberOfFacts >= 0);
   VORTE_ASSERT(theFact->whichDeftemplate->busyCount >= 0);
   VORTE_ASSERT(theFact->factHeader.busyCount >= 0);
  }

/* "==> f-3     (point 1 2)" and "<== ...": the trace of a watched template. */
static void TraceFact(void *theEnv, const char *direction, struct fact *theFact)
  {
   if (! theFact->whichDeftemplate->watch) return;
   EnvPrintRouter(theEnv, WTRACE, direction);
   PrintFactWithIdentifier(theEnv, WTRACE, theFact);
   EnvPrintRouter(theEnv, WTRACE, "\n");
  }

// Takes over the fact: when it returns null the caller must not use the pointer again, since the
// refusals below release the record. The steps that can refuse come first, before the fact is in
// any list or holds any count.
void *EnvAssert(void *theEnv, void *vTheFact)
  {
   struct fact *theFact = (struct fact *) vTheFact;
   struct factData *data = FactData(theEnv);

   if (EngineData(theEnv)->JoinOperationInProgress)
     {
      ReturnFact(theEnv, theFact);
      PrintErrorIDFormatted(theEnv, "FACTMNGR", 2, TRUE,
                            "Facts may not be asserted during pattern-matching\n");
      return nullptr;
     }

   // Done before the duplicate test, so that an unset slot is compared as the nil or empty
   // multifield it will hold.
   FillUnsetFields(theEnv, theFact);

   // A negative result ends the assertion; any other is the hash value, kept so that AddHashedFact
   // need not compute it again.
   long hashValue = HandleFactDuplication(theEnv, theFact);
   if (hashValue < 0) return nullptr;

   if (! AddLogicalDependencies(theEnv, &theFact->factHeader, FALSE))
     {
      ReturnFact(theEnv, theFact);
      return nullptr;
     }

   AddHashedFact(theEnv, theFact, (unsigned long) hashValue);
   LinkFact(theEnv, theFact);

   // The index is set before IndexFact, which checks it against the last entry. A number is used
   // up only by a fact that passed the tests above.
   theFact->factIndex = (std::int32_t) data->NextFactIndex++;
   IndexFact(theEnv, theFact);
   theFact->factHeader.timeTag = DefruleData(theEnv)->NextTimeTag++;

   // No return below this point refuses the assertion, so no path has to give these counts back.
   FactInstall(theEnv, theFact);
   TraceFact(theEnv, "==> ", theFact);
   data->FactListChanged = TRUE;
   CheckTemplateFact(theEnv, theFact);

   SetEvaluationError(theEnv, FALSE);
   // Functions called from patterns could otherwise assert or retract and change the chains and
   // memories being walked. The flag is cleared before logical retractions are forced, because
   // EnvRetract refuses while it is set.
   EngineData(theEnv)->JoinOperationInProgress = TRUE;
   FactPatternMatch(theEnv, theFact, theFact->whichDeftemplate->patternNetwork, 0, nullptr, nullptr);
   EngineData(theEnv)->JoinOperationInProgress = FALSE;

   /* Facts that lost their logical support go, the matches left over are
      released when no rule fires, and a host calling directly gets a full
      collection. */
   ForceLogicalRetractions(theEnv);
   if (EngineData(theEnv)->FiringRule == nullptr) FlushGarbagePartialMatches(theEnv);
   CleanupAfterHostOperation(theEnv);
   return theFact;
  }

void *EnvAssertString(void *theEnv, const char *theString)
  {
   // Text that yields no fact ends here with a null result; otherwise EnvAssert takes over the
   // fact.
   struct fact *theFact = StringToFact(theEnv, theString);
   if (theFact == nullptr) return nullptr;
   return EnvAssert(theEnv, theFact);
  }

/********************/
/* Retracting       */
/********************/

/* Bytes a retracted fact adds to the ephemeral estimate. */
static unsigned long FactEphemeralBytes(struct fact *theFact)
  {
   // EnvRetract adds this amount and RemoveGarbageFacts subtracts it. It depends only on the field
   // count, so both get the same number even though the values have been given back in between.
   return (unsigned long) (sizeof(struct fact) +
                           sizeof(struct field) * (size_t) theFact->theProposition.multifieldLength);
  }

static void RetractionDuringMatchingError(void *theEnv)
  {
   PrintErrorIDFormatted(theEnv, "FACTMNGR", 1, TRUE,
                         "Facts may not be retracted during pattern-matching\n");
  }

// Retracts one fact, or all of them for a null pointer. The record survives on the garbage chain
// because matches and other holders may still point to it. FALSE means that matching is in
// progress or the fact was already retracted.
intBool EnvRetract(void *theEnv, void *vTheFact)
  {
   struct fact *theFact = (struct fact *) vTheFact;
   struct factData *data = FactData(theEnv);

   if (EngineData(theEnv)->JoinOperationInProgress)
     {
      RetractionDuringMatchingError(theEnv);
      return FALSE;
     }

   if (theFact == nullptr)
     {
      RemoveAllFacts(theEnv);
      return TRUE;
     }
   if (theFact->garbage) return FALSE;

   // Tracing, and the removal from the hash table, come before FactDeinstall while the fact still
   // holds its values.
   TraceFact(theEnv, "<== ", theFact);
   data->FactListChanged = TRUE;
   RemoveEntityDependencies(theEnv, &theFact->factHeader);
   intBool wasHashed = RemoveHashedFact(theEnv, theFact);
   VORTE_ASSERT(wasHashed);
   UnlinkFact(theEnv, theFact);
   UnindexFact(theEnv, theFact);
   FactDeinstall(theEnv, theFact);

   UtilityData(theEnv)->EphemeralCount++;
   UtilityData(theEnv)->EphemeralBytes += FactEphemeralBytes(theFact);
   // nextFact can serve the garbage chain only because UnlinkFact has already taken the fact out
   // of the fact list.
   theFact->nextFact = data->GarbageFacts;
   data->GarbageFacts = theFact;
   theFact->garbage = 1;

   SetEvaluationError(theEnv, FALSE);
   EngineData(theEnv)->JoinOperationInProgress = TRUE;
   // The fact is already marked garbage and off the lists while its matches are removed. The flag
   // keeps functions run on the way from changing facts; it is cleared before logical retractions,
   // which may call for further ones.
   NetworkRetract(theEnv, theFact->list);
   theFact->list = nullptr;
   EngineData(theEnv)->JoinOperationInProgress = FALSE;

   if (EngineData(theEnv)->FiringRule == nullptr) FlushGarbagePartialMatches(theEnv);
   ForceLogicalRetractions(theEnv);
   CleanupAfterHostOperation(theEnv);
   return TRUE;
  }

/* Stops at a refused retraction rather than trying the same fact again. */
void RemoveAllFacts(void *theEnv)
  {
   // Starts from the head each time instead of saving a successor, because one retraction can take
   // dependent facts with it, including the next in the list.
   while (FactData(theEnv)->FactList != nullptr)
     {
      if (! EnvRetract(theEnv, FactData(theEnv)->FactList)) return;
     }
  }

/* Retracted facts go once nothing refers to them and evaluation has
   returned above the depth at which they were made. */
void RemoveGarbageFacts(void *theEnv)
  {
   struct fact *lastFact = nullptr;
   struct fact *theFact = FactData(theEnv)->GarbageFacts;
   int depth = EvaluationData(theEnv)->EvaluationDepth;

   while (theFact != nullptr)
     {
      struct fact *nextFact = theFact->nextFact;
      // A fact made at depth 3 stays while the depth is 3 or more and goes at 2 or less, so a
      // value just returned by a nested evaluation survives until its level is left. A busy count
      // keeps it beyond that.
      if ((theFact->factHeader.busyCount == 0) && (((int) theFact->depth) > depth))
        {
         UtilityData(theEnv)->EphemeralCount--;
         UtilityData(theEnv)->EphemeralBytes -= FactEphemeralBytes(theFact);
         ReturnFact(theEnv, theFact);
         // lastFact is the last record kept, not the last visited, so a run of freed records is
         // cut out correctly.
         if (lastFact == nullptr) FactData(theEnv)->GarbageFacts = nextFact;
         else lastFact->nextFact = nextFact;
        }
      else
        { lastFact = theFact; }
      theFact = nextFact;
     }
  }

/********************/
/* Walks, lookups   */
/********************/

void *EnvGetNextFact(void *theEnv, void *factPtr)
  {
   struct fact *theFact = (struct fact *) factPtr;

   if (theFact == nullptr) return FactData(theEnv)->FactList;
   // The nextFact of a retracted fact leads along the garbage chain, so a walk whose current fact
   // was retracted ends here.
   if (theFact->garbage) return nullptr;
   return theFact->nextFact;
  }

// Walks the fact list like EnvGetNextFact, passing over facts whose template is not in scope. Null
// starts the walk, and null is returned at its end or when the given fact was retracted.
void *GetNextFactInScope(void *theEnv, void *vTheFact)
  {
   struct fact *theFact = (struct fact *) vTheFact;
   struct factData *data = FactData(theEnv);

   if (theFact == nullptr)
     {
      // Scope flags are recomputed only at the start of a walk, and only if the module count has
      // changed since the last refresh made here.
      if (data->ScopeChangeCount != DefmoduleData(theEnv)->ModuleChangeCount)
        {
         UpdateDeftemplateScope(theEnv);
         data->ScopeChangeCount = DefmoduleData(theEnv)->ModuleChangeCount;
        }
      theFact = data->FactList;
     }
   else if (theFact->garbage)
     { return nullptr; }
   else
     { theFact = theFact->nextFact; }

   while ((theFact != nullptr) && (! theFact->whichDeftemplate->inScope))
     { theFact = theFact->nextFact; }
   return theFact;
  }

// Gives the live fact with the lowest index not below factIndex. With live entries 2 and 9 and a
// vacated 5, asking for 4 lands on the vacated entry and moves on to f-9.
struct fact *FirstFactFromIndex(void *theEnv, long factIndex)
  {
   const struct factData *data = FactData(theEnv);
   for (std::size_t position = IndexedFactPosition(data, factIndex); position < data->IndexedFactsCount; position++)
     {
      std::uintptr_t entry = data->IndexedFacts[position];
      if (! IsVacatedEntry(entry)) return (struct fact *) entry;
     }
   return nullptr;
  }

struct fact *FindIndexedFact(void *theEnv, long factIndexSought)
  {
   struct fact *theFact = FirstFactFromIndex(theEnv, factIndexSought);
   // The fact found may have a higher index than the one sought, as when 4 is asked for and f-9
   // comes back; that means the sought fact does not exist.
   return ((theFact != nullptr) && (theFact->factIndex == factIndexSought)) ? theFact : nullptr;
  }

long EnvFactIndex(void *, void *factPtr)
  { return ((struct fact *) factPtr)->factIndex; }

long GetNumberOfFacts(void *theEnv)
  { return FactData(theEnv)->NumberOfFacts; }

int EnvGetFactListChanged(void *theEnv)
  { return FactData(theEnv)->FactListChanged; }

// EnvAssert and EnvRetract only ever set the flag, so whoever watches for changes has to clear it
// through here.
void EnvSetFactListChanged(void *theEnv, int changed)
  { FactData(theEnv)->FactListChanged = changed; }

/********************/
/* Counts           */
/********************/

void EnvIncrementFactCount(void *, void *factPtr)
  { ((struct fact *) factPtr)->factHeader.busyCount++; }

// Dropping the last count frees nothing at once; a retracted fact waits for RemoveGarbageFacts.
void EnvDecrementFactCount(void *, void *factPtr)
  {
   struct fact *theFact = (struct fact *) factPtr;
   theFact->factHeader.busyCount--;
   VORTE_ASSERT(theFact->factHeader.busyCount >= 0);
  }

// An ordinary busy count keeps just the record, while retraction gives up the values. Counting
// each value too keeps them readable for a firing rule whose basis fact is retracted. Each call
// needs one DecrementFactBasisCount.
void IncrementFactBasisCount(void *theEnv, void *factPtr)
  {
   struct fact *theFact = (struct fact *) factPtr;
   theFact->factHeader.busyCount++;
   struct field *theFields = theFact->theProposition.theFields;
   for (long i = 0; i < theFact->theProposition.multifieldLength; i++)
     { AtomInstall(theEnv, theFields[i].type, theFields[i].value); }
  }

void DecrementFactBasisCount(void *theEnv, void *factPtr)
  {
   struct fact *theFact = (struct fact *) factPtr;
   theFact->factHeader.busyCount--;
   struct field *theFields = theFact->theProposition.theFields;
   for (long i = 0; i < theFact->theProposition.multifieldLength; i++)
     { AtomDeinstall(theEnv, theFields[i].type, theFields[i].value); }
   VORTE_ASSERT(theFact->factHeader.busyCount >= 0);
  }

/* A fact handed back from a nested evaluation lives as long as its new
   holder's evaluation. */
static void PropagateFactDepth(void *theEnv, void *vTheFact)
  {
   struct fact *theFact = (struct fact *) vTheFact;
   int depth = EvaluationData(theEnv)->EvaluationDepth;
   // Depth is only ever lowered: a fact of depth 5 returned to depth 2 becomes 2, while one of
   // depth 1 stays. The test for a negative depth matters because the mask would turn -1 into
   // 32767.
   if ((depth >= 0) && (((int) theFact->depth) > depth)) theFact->depth = (unsigned) depth & 0x7FFFu;
  }

void MatchFactFunction(void *theEnv, void *vTheFact)
  {
   struct fact *theFact = (struct fact *) vTheFact;
   // Starts at the root of the template's network with no multifield bindings yet, as EnvAssert
   // does, but leaves JoinOperationInProgress as the caller set it.
   FactPatternMatch(theEnv, theFact, theFact->whichDeftemplate->patternNetwork, 0, nullptr, nullptr);
  }

/********************/
/* Printing         */
/********************/

void PrintFactIdentifier(void *theEnv, const char *logicalName, void *factPtr)
  {
   char printSpace[24];
   // Assertion narrows the index to 32 bits, so it prints in at most 11 characters and the text
   // fits the buffer.
   std::snprintf(printSpace, sizeof(printSpace), "f-%ld", (long) ((struct fact *) factPtr)->factIndex);
   EnvPrintRouter(theEnv, logicalName, printSpace);
  }

void PrintFactIdentifierInLongForm(void *theEnv, const char *logicalName, void *factPtr)
  {
   intBool quoted = PrintUtilityData(theEnv)->PrintAddressesAsStrings;

   if (quoted) EnvPrintRouter(theEnv, logicalName, "\"");
   // The dummy is recognised by its address, since its index of -1 would otherwise be printed as
   // an ordinary number.
   if (factPtr == (void *) &FactData(theEnv)->DummyFact)
     { EnvPrintRouter(theEnv, logicalName, "<Dummy Fact>"); }
   else
     {
      char printSpace[32];
      std::snprintf(printSpace, sizeof(printSpace), "<Fact-%ld>",
                    (long) ((struct fact *) factPtr)->factIndex);
      EnvPrintRouter(theEnv, logicalName, printSpace);
     }
   if (quoted) EnvPrintRouter(theEnv, logicalName, "\"");
  }

// Reads the field values, so the fact must still hold them, by being asserted or through a basis
// count. The layout options apply to facts with named slots; an implied fact is printed on one
// line as its name and values.
void PrintFact(void *theEnv, const char *logicalName, struct fact *factPtr,
               int separateLines, int ignoreDefaults)
  {
   if (! factPtr->whichDeftemplate->implied)
     {
      PrintTemplateFact(theEnv, logicalName, factPtr, separateLines, ignoreDefaults);
      return;
     }

   EnvPrintRouter(theEnv, logicalName, "(");
   EnvPrintRouter(theEnv, logicalName, ValueToString(factPtr->whichDeftemplate->header.name));
   struct multifield *theSegment = (struct multifield *) factPtr->theProposition.theFields[0].value;
   // An empty fact prints as its name in parentheses with no space, and the test also avoids
   // passing an end position of -1.
   if (theSegment->multifieldLength > 0)
     {
      EnvPrintRouter(theEnv, logicalName, " ");
      PrintMultifield(theEnv, logicalName, theSegment, 0, theSegment->multifieldLength - 1, FALSE);
     }
   EnvPrintRouter(theEnv, logicalName, ")");
  }

void PrintFactWithIdentifier(void *theEnv, const char *logicalName, struct fact *factPtr)
  {
   char printSpace[24];
   // The index is padded to five places and followed by a space, so f-3 and f-12345 start their
   // facts in the same column.
   std::snprintf(printSpace, sizeof(printSpace), "f-%-5ld ", (long) factPtr->factIndex);
   EnvPrintRouter(theEnv, logicalName, printSpace);
   PrintFact(theEnv, logicalName, factPtr, FALSE, FALSE);
  }

void EnvGetFactPPForm(void *theEnv, char *buffer, size_t bufferLength, void *theFact)
  {
   /* A retracted fact's values were given back (see EnvGetFactSlot). */
   if (((struct fact *) theFact)->garbage)
     {
      // The caller still gets a terminated, empty string, provided the buffer has room for the
      // terminator.
      if (bufferLength > 0) buffer[0] = '\0';
      return;
     }
   if (! OpenStringDestination(theEnv, FACT_PP_FORM_DESTINATION, buffer, bufferLength)) return;
   PrintFactWithIdentifier(theEnv, FACT_PP_FORM_DESTINATION, (struct fact *) theFact);
   CloseStringDestination(theEnv, FACT_PP_FORM_DESTINATION);
  }

/********************/
/* Hooks            */
/********************/

void ResetFacts(void *theEnv)
  {
   // Numbering may restart at 0 only because the list is emptied as well: IndexFact needs every
   // new index to be above the last one stored.
   FactData(theEnv)->NextFactIndex = 0L;
   RemoveAllFacts(theEnv);
  }

/* A reset asked for while a change is being matched could not retract the
   facts; it is refused with the same error before any reset hook has
   restarted time tags, the focus stack or the fact indexes. */
static void NoFactResetWhileMatching(void *theEnv)
  {
   // With no facts there is nothing to retract, so the reset may proceed even while matching.
   if (EngineData(theEnv)->JoinOperationInProgress && (FactData(theEnv)->FactList != nullptr))
     {
      RetractionDuringMatchingError(theEnv);
      // The evaluation error carries the refusal, as a reset hook has no return value.
      SetEvaluationError(theEnv, TRUE);
     }
  }

int ClearFactsReady(void *theEnv)
  {
   ResetFacts(theEnv);
   // Facts remain if a retraction was refused, and FALSE then reports that the environment is not
   // ready to be cleared.
   return (FactData(theEnv)->FactList == nullptr) ? TRUE : FALSE;
  }
