/*
 * Answers rule-language calls about facts: whether one exists, its relation, slot values and slot
 * names, the facts visible from a module, and its printed form. The calls that take a fact check
 * their argument count, turn the first argument into a record through one shared reader, and hand
 * that record to an operation host code can also call. A record marked garbage counts as no fact.
 * Evaluating a later argument can retract the fact, so those calls raise its count meanwhile and
 * consult the mark again before using its contents.
 */
#include "factfun.h"

#include <cstdio>
#include <cstring>

#include "argacces.h"
#include "extnfunc.h"
#include "factmngr.h"
#include "moduldef.h"
#include "multifld.h"
#include "prntutil.h"
#include "router.h"
#include "symbol.h"
#include "tmpltdef.h"
#include "tmpltfun.h"
#include "tmpltutl.h"

void FactFunctionDefinitions(void *theEnv)
  {
   // The first two characters of a restriction string are the least and greatest argument count
   // and must agree with the check in the function: "13*z" for ppfact goes with its range check of
   // 1 to 3. The return code must fit the C signature too: 'u' and 'm' go with functions that fill
   // in a DATA_OBJECT.
   DEFINE_FUNCTION(theEnv, "fact-existp", 'b', FactExistpFunction, "11z");
   DEFINE_FUNCTION(theEnv, "fact-relation", 'w', FactRelationFunction, "11z");
   DEFINE_FUNCTION(theEnv, "fact-slot-value", 'u', FactSlotValueFunction, "22*zw");
   DEFINE_FUNCTION(theEnv, "fact-slot-names", 'u', FactSlotNamesFunction, "11z");
   DEFINE_FUNCTION(theEnv, "get-fact-list", 'm', GetFactListFunction, "01w");
   DEFINE_FUNCTION(theEnv, "ppfact", 'v', PPFactFunction, "13*z");
  }

// Evaluates the argument on every call, so a caller should read each position once. A null result
// covers a retracted address, an unknown index and a wrong type alike; callers only learn that
// there is no fact to work on.
struct fact *GetFactAddressOrIndexArgument(void *theEnv, const char *theFunction,
                                           int position, int noFactError)
  {
   DATA_OBJECT item;
   EnvRtnUnknown(theEnv, position, &item);

   if (item.type == FACT_ADDRESS)
     {
      // An address value can outlast the retraction of its fact, so the mark decides, not the
      // pointer.
      struct fact *theFact = (struct fact *) item.value;
      return theFact->garbage ? nullptr : theFact;
     }

   // The type test comes first because the value is read as a number only for an INTEGER. A
   // negative number falls through to the type error, so -1 is reported as a wrong argument and
   // not as a missing fact.
   if ((item.type == INTEGER) && (ValueToLong(item.value) >= 0))
     {
      long factIndex = ValueToLong(item.value);
      struct fact *theFact = FindIndexedFact(theEnv, factIndex);
      VORTE_ASSERT((theFact == nullptr) || (! theFact->garbage));
      if ((theFact == nullptr) && noFactError)
        {
         // Large enough for "f-", the 19 digits of the largest 64-bit index and the terminator, 22
         // characters in all.
         char tempBuffer[24];
         std::snprintf(tempBuffer, sizeof(tempBuffer), "f-%ld", factIndex);
         CantFindItemErrorMessage(theEnv, "fact", tempBuffer);
        }
      return theFact;
     }

   ExpectedTypeError1(theEnv, theFunction, position, "fact-address or fact-index");
   return nullptr;
  }

/********************/
/* Relation, exists */
/********************/

void *FactRelationFunction(void *theEnv)
  {
   if (EnvArgCountCheck(theEnv, "fact-relation", EXACTLY, 1) == -1) return EnvFalseSymbol(theEnv);

   // FALSE keeps an unknown index quiet, since the FALSE symbol is the answer then; a wrong type
   // is still reported.
   struct fact *theFact = GetFactAddressOrIndexArgument(theEnv, "fact-relation", 1, FALSE);
   if (theFact == nullptr) return EnvFalseSymbol(theEnv);
   return FactRelation(theEnv, theFact);
  }

// Reads the record without testing it, so the caller must pass a fact that is not null.
void *FactRelation(void *, void *vTheFact)
  { return ((struct fact *) vTheFact)->whichDeftemplate->header.name; }

void *EnvFactDeftemplate(void *, void *vTheFact)
  { return ((struct fact *) vTheFact)->whichDeftemplate; }

int FactExistpFunction(void *theEnv)
  {
   if (EnvArgCountCheck(theEnv, "fact-existp", EXACTLY, 1) == -1) return FALSE;
   return EnvFactExistp(theEnv, GetFactAddressOrIndexArgument(theEnv, "fact-existp", 1, FALSE));
  }

// Accepts null, which lets FactExistpFunction pass on the reader's result untested.
int EnvFactExistp(void *, void *vTheFact)
  {
   struct fact *theFact = (struct fact *) vTheFact;
   return ((theFact != nullptr) && (! theFact->garbage)) ? TRUE : FALSE;
  }

/********************/
/* Slots            */
/********************/

void FactSlotValueFunction(void *theEnv, DATA_OBJECT *returnValue)
  {
   // Set before anything can fail, so that each early return below leaves the FALSE symbol as the
   // result.
   SetResultFalse(theEnv, returnValue);
   if (EnvArgCountCheck(theEnv, "fact-slot-value", EXACTLY, 2) == -1) return;

   struct fact *theFact = GetFactAddressOrIndexArgument(theEnv, "fact-slot-value", 1, TRUE);
   if (theFact == nullptr) return;

   /* The slot name's evaluation may retract the fact, whose values then
      go: the fact is held meanwhile, and once retracted designates none. */
   EnvIncrementFactCount(theEnv, theFact);
   DATA_OBJECT theValue;
   intBool named = EnvArgTypeCheck(theEnv, "fact-slot-value", 2, SYMBOL, &theValue);
   // Released before the outcome of the type check is examined, so that a bad slot name does not
   // leave the fact held.
   EnvDecrementFactCount(theEnv, theFact);
   if ((! named) || theFact->garbage) return;
   FactSlotValue(theEnv, theFact, DOToString(theValue), returnValue);

   /* A multifield slot's value is the fact's own multifield, which is freed
      with the fact once it is retracted and no longer busy, whatever holds
      the value then: a variable or a deffunction's result can outlive the
      fact, so the caller gets an ephemeral copy, which lives as long as any
      other function's result. */
   if (returnValue->type == MULTIFIELD)
     {
      DATA_OBJECT slotValue = *returnValue;
      CopyDataObject(theEnv, returnValue, &slotValue, TRUE);
     }
  }

/* An ordered fact has the one slot "implied", its whole multifield. */
void FactSlotValue(void *theEnv, void *vTheFact, const char *theSlotName,
                   DATA_OBJECT *returnValue)
  {
   struct fact *theFact = (struct fact *) vTheFact;
   struct deftemplate *theDeftemplate = theFact->whichDeftemplate;

   intBool known = theDeftemplate->implied
      ? (std::strcmp(theSlotName, "implied") == 0)
      : (FindSlot(theDeftemplate, (struct symbolHashNode *) EnvAddSymbol(theEnv, theSlotName),
                  nullptr) != nullptr);
   if (! known)
     {
      // The return value is left untouched on this path: the caller must have given it a value
      // beforehand, as FactSlotValueFunction does with FALSE.
      SetEvaluationError(theEnv, TRUE);
      InvalidDeftemplateSlotMessage(theEnv, theSlotName, ValueToString(theDeftemplate->header.name),
                                    FALSE);
      return;
     }

   // The name "implied" is only the caller's spelling for an ordered fact's slot; the fetch itself
   // takes a null name for it.
   EnvGetFactSlot(theEnv, theFact, theDeftemplate->implied ? nullptr : theSlotName, returnValue);
  }

void FactSlotNamesFunction(void *theEnv, DATA_OBJECT *returnValue)
  {
   if (EnvArgCountCheck(theEnv, "fact-slot-names", EXACTLY, 1) == -1)
     {
      // Failures give the multifield error value, not FALSE, so the result keeps the type callers
      // expect.
      EnvSetMultifieldErrorValue(theEnv, returnValue);
      return;
     }

   struct fact *theFact = GetFactAddressOrIndexArgument(theEnv, "fact-slot-names", 1, TRUE);
   if (theFact == nullptr)
     {
      EnvSetMultifieldErrorValue(theEnv, returnValue);
      return;
     }
   EnvFactSlotNames(theEnv, theFact, returnValue);
  }

void EnvFactSlotNames(void *theEnv, void *vTheFact, DATA_OBJECT *returnValue)
  { EnvDeftemplateSlotNames(theEnv, ((struct fact *) vTheFact)->whichDeftemplate, returnValue); }

/********************/
/* Fact lists       */
/********************/

void GetFactListFunction(void *theEnv, DATA_OBJECT_PTR returnValue)
  {
   int numArgs = EnvArgCountCheck(theEnv, "get-fact-list", NO_MORE_THAN, 1);
   if (numArgs == -1)
     {
      EnvSetMultifieldErrorValue(theEnv, returnValue);
      return;
     }

   struct defmodule *theModule = EnvGetCurrentModule(theEnv);
   if (numArgs == 1)
     {
      DATA_OBJECT result;
      EnvRtnUnknown(theEnv, 1, &result);
      intBool valid = (result.type == SYMBOL);
      if (valid)
        {
         // Both an unknown name and "*" leave the module null, so the comparison tells them apart:
         // "*" goes on as a request for every fact, any other unknown name is an error.
         theModule = EnvFindDefmodule(theEnv, ValueToString(result.value));
         valid = (theModule != nullptr) || (std::strcmp("*", ValueToString(result.value)) == 0);
        }
      if (! valid)
        {
         ExpectedTypeError1(theEnv, "get-fact-list", 1, "defmodule name");
         EnvSetMultifieldErrorValue(theEnv, returnValue);
         return;
        }
     }

   EnvGetFactList(theEnv, returnValue, theModule);
  }

/* With a module, the facts visible from it (made current meanwhile, with
   the scope refreshed for it and again afterwards); without, every fact. */
void EnvGetFactList(void *theEnv, DATA_OBJECT_PTR returnValue, void *vTheModule)
  {
   struct defmodule *theModule = (struct defmodule *) vTheModule;
   struct defmodule *oldModule = EnvGetCurrentModule(theEnv);

   if (theModule != nullptr)
     {
      EnvSetCurrentModule(theEnv, theModule);
      UpdateDeftemplateScope(theEnv);
     }

   // The inScope flag reflects the module the scope was last refreshed for, so it is consulted
   // only when the refresh above has run.
   auto listed = [&](struct fact *theFact)
     { return (theModule == nullptr) || theFact->whichDeftemplate->inScope; };

   // The multifield's size is fixed when it is created, hence one pass to count and a second to
   // fill. Both must apply the same test, or the list would be overrun or left partly unset.
   long count = 0;
   for (struct fact *theFact = (struct fact *) EnvGetNextFact(theEnv, nullptr);
        theFact != nullptr;
        theFact = (struct fact *) EnvGetNextFact(theEnv, theFact))
     { if (listed(theFact)) count++; }

   struct multifield *theList = (struct multifield *) EnvCreateMultifield(theEnv, count);
   long position = 1;
   for (struct fact *theFact = (struct fact *) EnvGetNextFact(theEnv, nullptr);
        theFact != nullptr;
        theFact = (struct fact *) EnvGetNextFact(theEnv, theFact))
     {
      if (! listed(theFact)) continue;
      SetMFType(theList, position, FACT_ADDRESS);
      SetMFValue(theList, position, theFact);
      position++;
     }
   VORTE_ASSERT(position == count + 1);

   SetResult(returnValue, MULTIFIELD, theList);
   // Positions in the multifield count from 1, but begin and end count from 0: three facts fill
   // positions 1 to 3 and give 0 and 2. With no facts end is -1, which denotes an empty
   // multifield.
   returnValue->begin = 0;
   returnValue->end = count - 1;

   if (theModule != nullptr)
     {
      EnvSetCurrentModule(theEnv, oldModule);
      UpdateDeftemplateScope(theEnv);
     }
  }

/********************/
/* ppfact           */
/********************/

/* The logical name and the omit-defaults flag of ppfact; none after
   reporting an invalid logical name. */
static const char *PPFactOptions(void *theEnv, int numberOfArguments, intBool *ignoreDefaults)
  {
   const char *logicalName = STDOUT;
   if (numberOfArguments >= 2)
     {
      logicalName = GetLogicalName(theEnv, 2, STDOUT);
      if (logicalName == nullptr)
        {
         IllegalLogicalNameMessage(theEnv, "ppfact");
         SetHaltExecution(theEnv, TRUE);
         SetEvaluationError(theEnv, TRUE);
         return nullptr;
        }
     }

   *ignoreDefaults = FALSE;
   if (numberOfArguments == 3)
     {
      // Any value except the symbol FALSE turns the flag on, the number 0 included.
      DATA_OBJECT theArg;
      EnvRtnUnknown(theEnv, 3, &theArg);
      *ignoreDefaults = ! ((theArg.type == SYMBOL) && (theArg.value == EnvFalseSymbol(theEnv)));
     }
   return logicalName;
  }

void PPFactFunction(void *theEnv)
  {
   int numberOfArguments = EnvArgRangeCheck(theEnv, "ppfact", 1, 3);
   if (numberOfArguments == -1) return;

   struct fact *theFact = GetFactAddressOrIndexArgument(theEnv, "ppfact", 1, TRUE);
   if (theFact == nullptr) return;

   /* The other arguments may retract the fact, which then prints nothing:
      it is held meanwhile, so that its record outlives them. */
   EnvIncrementFactCount(theEnv, theFact);
   // Has no value until PPFactOptions succeeds; the return on a null logical name keeps it from
   // being read before that.
   intBool ignoreDefaults;
   const char *logicalName = PPFactOptions(theEnv, numberOfArguments, &ignoreDefaults);
   EnvDecrementFactCount(theEnv, theFact);
   if (logicalName == nullptr) return;

   // The name nil asks for no output, and testing it here keeps it away from the router query and
   // its error message.
   if (std::strcmp(logicalName, "nil") == 0) return;
   if (QueryRouters(theEnv, logicalName) == FALSE)
     {
      UnrecognizedRouterMessage(theEnv, logicalName);
      return;
     }

   // The fact may have been retracted by the arguments; EnvPPFact checks the mark and then prints
   // nothing.
   EnvPPFact(theEnv, theFact, logicalName, ignoreDefaults);
  }

void EnvPPFact(void *theEnv, void *vTheFact, const char *logicalName, int ignoreDefaults)
  {
   struct fact *theFact = (struct fact *) vTheFact;
   if (theFact->garbage) return;

   PrintFact(theEnv, logicalName, theFact, TRUE, ignoreDefaults);
   EnvPrintRouter(theEnv, logicalName, "\n");
  }
