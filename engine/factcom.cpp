/*
 * Provides the commands that assert, retract, list, save and load facts, with the
 * environment-level calls behind listing, saving and loading. Loading has no assertion code of its
 * own: each fact read is built into a call of assert and evaluated, so it passes through
 * AssertCommand like one written in a rule. Saving prints facts as text under temporarily changed
 * printing flags. Several functions change state of the environment, such as the current module,
 * the print flags or the file being read, and put it back before they return. Failures in reading
 * are passed on through the evaluation error flag.
 */
#include "factcom.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "argacces.h"
#include "constrct.h"
#include "exprnops.h"
#include "extnfunc.h"
#include "factmngr.h"
#include "facthsh.h"
#include "factrhs.h"
#include "moduldef.h"
#include "modulutl.h"
#include "pprint.h"
#include "prntutil.h"
#include "router.h"
#include "strngrtr.h"
#include "symbol.h"
#include "sysdep.h"
#include "tmpltdef.h"

/* The string source that load-facts-from-string reads. */
#define LOAD_FACTS_STRING_SOURCE "*** load-facts-from-string ***"

/* What an invalid start, end or max argument of facts answers. */
#define INVALID_FACTS_ARGUMENT (-2L)

void FactCommandDefinitions(void *theEnv)
  {
   DEFINE_FUNCTION(theEnv, "facts", 'v', FactsCommand, "*4iu");
   DEFINE_FUNCTION(theEnv, "assert", 'u', AssertCommand, nullptr);
   DEFINE_FUNCTION(theEnv, "retract", 'v', RetractCommand, "1*z");
   DEFINE_FUNCTION(theEnv, "assert-string", 'u', AssertStringFunction, "11s");
   DEFINE_FUNCTION(theEnv, "str-assert", 'u', AssertStringFunction, "11s");
   DEFINE_FUNCTION(theEnv, "get-fact-duplication", 'b', GetFactDuplicationCommand, "00");
   DEFINE_FUNCTION(theEnv, "set-fact-duplication", 'b', SetFactDuplicationCommand, "11");
   DEFINE_FUNCTION(theEnv, "save-facts", 'b', SaveFactsCommand, "1*wk");
   DEFINE_FUNCTION(theEnv, "load-facts", 'b', LoadFactsCommand, "11k");
   DEFINE_FUNCTION(theEnv, "fact-index", 'l', FactIndexFunction, "11y");

   // What follows assert is a fact pattern, not a list of ordinary expressions, so the command has
   // its own parser. That parser supplies the deftemplate reference that AssertCommand requires as
   // first argument.
   AddFunctionParser(theEnv, "assert", AssertParse);
   FuncSeqOvlFlags(theEnv, "assert", FALSE, FALSE);
  }

/********************/
/* assert, retract  */
/********************/

/* The call holds the deftemplate reference, then one value expression per
   slot (or the ordered fact's stored multifield). */
void AssertCommand(void *theEnv, DATA_OBJECT_PTR rv)
  {
   // The result is FALSE from the start, so the early returns below need not set it; a fact
   // address replaces it only after a successful assertion.
   SetResultFalse(theEnv, rv);

   /* Only the parser makes a deftemplate reference: a call put together
      at run time (funcall) has none. */
   struct expr *theExpression = GetFirstArgument();
   if ((theExpression == nullptr) || (theExpression->type != DEFTEMPLATE_PTR))
     {
      SyntaxErrorMessage(theEnv, "assert command");
      SetEvaluationError(theEnv, TRUE);
      return;
     }
   struct deftemplate *theDeftemplate = (struct deftemplate *) theExpression->value;
   theExpression = GetNextArgument(theExpression);

   struct fact *newFact;
   if (theDeftemplate->implied)
     {
      // An implied deftemplate has a single slot that holds the fields as one multifield. For
      // (assert (alarm)) no value expression follows the reference, so the slot gets a multifield
      // of length 0 here instead of staying unset.
      newFact = CreateFactBySize(theEnv, 1);
      if (theExpression == nullptr)
        {
         newFact->theProposition.theFields[0].type = MULTIFIELD;
         newFact->theProposition.theFields[0].value = CreateMultifield2(theEnv, 0L);
        }
     }
   else
     { newFact = CreateFactBySize(theEnv, theDeftemplate->numberOfSlots); }
   newFact->whichDeftemplate = theDeftemplate;

   // At this point the fact has not been asserted, so on failure it still belongs to this function
   // and has to be given back here.
   if (! StoreFactValues(theEnv, newFact, theExpression))
     {
      ReturnFact(theEnv, newFact);
      return;
     }

   // The answer of EnvAssert, not newFact, becomes the result; a null answer leaves FALSE in
   // place.
   void *theFact = EnvAssert(theEnv, newFact);
   if (theFact != nullptr) SetResult(rv, FACT_ADDRESS, theFact);
  }

static void FactIndexNotFound(void *theEnv, long factIndex)
  {
   // A 64-bit long takes at most 20 characters including its sign. With the two of "f-" and the
   // terminating zero that makes 23, which fits into 24.
   char tempBuffer[24];
   std::snprintf(tempBuffer, sizeof(tempBuffer), "f-%ld", factIndex);
   CantFindItemErrorMessage(theEnv, "fact", tempBuffer);
  }

// Arguments are evaluated one at a time, right before their fact is retracted, so a later argument
// is evaluated after the effects of earlier retractions. In (retract 3 5) a missing fact 3 is
// reported and 5 is still handled. A negative index, by contrast, ends the command with the
// remaining arguments unevaluated.
void RetractCommand(void *theEnv)
  {
   int argNumber = 1;
   for (struct expr *theArgument = GetFirstArgument();
        theArgument != nullptr;
        theArgument = GetNextArgument(theArgument), argNumber++)
     {
      DATA_OBJECT theResult;
      EvaluateExpression(theEnv, theArgument, &theResult);

      if (theResult.type == INTEGER)
        {
         long factIndex = ValueToLong(theResult.value);
         if (factIndex < 0)
           {
            ExpectedTypeError1(theEnv, "retract", argNumber, "fact-address, fact-index, or the symbol *");
            return;
           }
         struct fact *ptr = FindIndexedFact(theEnv, factIndex);
         if (ptr != nullptr) EnvRetract(theEnv, ptr);
         else FactIndexNotFound(theEnv, factIndex);
        }
      else if (theResult.type == FACT_ADDRESS)
        { EnvRetract(theEnv, theResult.value); }
      else if ((theResult.type == SYMBOL) && (std::strcmp(ValueToString(theResult.value), "*") == 0))
        {
         // Nothing is left to retract after this, so arguments that follow the * are not
         // evaluated.
         RemoveAllFacts(theEnv);
         return;
        }
      else
        {
         ExpectedTypeError1(theEnv, "retract", argNumber, "fact-address, fact-index, or the symbol *");
         SetEvaluationError(theEnv, TRUE);
        }
     }
  }

void AssertStringFunction(void *theEnv, DATA_OBJECT_PTR returnValue)
  {
   DATA_OBJECT argPtr;

   SetResultFalse(theEnv, returnValue);
   if (EnvArgTypeCheck(theEnv, "assert-string", 1, STRING, &argPtr) == FALSE) return;

   void *theFact = EnvAssertString(theEnv, DOToString(argPtr));
   if (theFact != nullptr) SetResult(returnValue, FACT_ADDRESS, theFact);
  }

struct expr *AssertParse(void *theEnv, struct expr *top, const char *logicalName)
  {
   struct token theToken;
   int error;

   // The call expression begun for assert is freed because BuildRHSAssert builds the whole
   // expression itself. The caller must go on with the returned expression and not use top again.
   ReturnExpression(theEnv, top);
   SavePPBuffer(theEnv, " ");
   IncrementIndentDepth(theEnv, 8);
   struct expr *rv = BuildRHSAssert(theEnv, logicalName, &theToken, &error, TRUE, TRUE,
                                    "assert command");
   // Undoes the increase above by the same amount. No return lies between the two, so the depth is
   // restored after a failed parse too.
   DecrementIndentDepth(theEnv, 8);
   return rv;
  }

/********************/
/* facts            */
/********************/

/* Start, end and max of facts: non-negative integers; -1 when not given. */
static long GetFactsArgument(void *theEnv, int whichOne, int argumentCount)
  {
   // Accepted values are 0 or greater, so neither -1 for an absent argument nor -2 for an invalid
   // one can be mistaken for a number the user gave.
   if (whichOne > argumentCount) return -1L;

   DATA_OBJECT theValue;
   EnvRtnUnknown(theEnv, whichOne, &theValue);
   if ((theValue.type != INTEGER) || (ValueToLong(theValue.value) < 0))
     {
      ExpectedTypeError1(theEnv, "facts", whichOne, "positive number");
      SetHaltExecution(theEnv, TRUE);
      SetEvaluationError(theEnv, TRUE);
      return INVALID_FACTS_ARGUMENT;
     }
   return ValueToLong(theValue.value);
  }

// The first argument may be a module name or already the start index, and firstNumber records at
// which position the numbers begin. (facts MAIN 2 10 3) gives firstNumber 2 and the limits 2, 10,
// 3; (facts 2 10) gives firstNumber 1 and the limits 2, 10, -1.
void FactsCommand(void *theEnv)
  {
   int argumentCount = EnvArgCountCheck(theEnv, "facts", NO_MORE_THAN, 4);
   if (argumentCount == -1) return;

   struct defmodule *theModule = EnvGetCurrentModule(theEnv);
   if (argumentCount == 0)
     {
      EnvFacts(theEnv, WDISPLAY, theModule, -1L, -1L, -1L);
      return;
     }

   DATA_OBJECT theValue;
   EnvRtnUnknown(theEnv, 1, &theValue);

   int firstNumber;
   if (theValue.type == SYMBOL)
     {
      const char *moduleName = ValueToString(theValue.value);
      // For * the lookup finds no module and theModule stays null, which EnvFacts takes as a
      // request for the facts of all modules. Any other unknown name is an error.
      theModule = EnvFindDefmodule(theEnv, moduleName);
      if ((theModule == nullptr) && (std::strcmp(moduleName, "*") != 0))
        {
         SetEvaluationError(theEnv, TRUE);
         CantFindItemErrorMessage(theEnv, "defmodule", moduleName);
         return;
        }
      firstNumber = 2;
     }
   else if ((theValue.type == INTEGER) && (ValueToLong(theValue.value) >= 0))
     { firstNumber = 1; }
   else
     {
      ExpectedTypeError1(theEnv, "facts", 1, "symbol or positive number");
      SetHaltExecution(theEnv, TRUE);
      SetEvaluationError(theEnv, TRUE);
      return;
     }

   long limits[3];
   for (int i = 0; i < 3; i++)
     {
      limits[i] = GetFactsArgument(theEnv, firstNumber + i, argumentCount);
      // The argument has been reported by then; returning here means that no part of the list is
      // printed for a call with a bad limit.
      if (limits[i] == INVALID_FACTS_ARGUMENT) return;
     }
   EnvFacts(theEnv, WDISPLAY, theModule, limits[0], limits[1], limits[2]);
  }

/* With a module, the facts visible from it (made current meanwhile, so that
   the scope follows it); without, every fact. */
void EnvFacts(void *theEnv, const char *logicalName, void *vTheModule,
              long start, long end, long max)
  {
   struct defmodule *theModule = (struct defmodule *) vTheModule;
   // Remembered even when no module is given, so that both exits below can restore it without a
   // test.
   struct defmodule *oldModule = EnvGetCurrentModule(theEnv);
   void *(*nextFact)(void *, void *) = EnvGetNextFact;

   if (theModule != nullptr)
     {
      EnvSetCurrentModule(theEnv, theModule);
      nextFact = GetNextFactInScope;
     }

   /* The fact list is in assertion order, so indexes ascend: the walk
      starts at the first fact from start on, found by its index, and may
      stop at the first index beyond end. */
   struct fact *factPtr = (struct fact *) (*nextFact)(theEnv, nullptr);
   if ((factPtr != nullptr) && (factPtr->factIndex < start))
     {
      struct fact *from = FirstFactFromIndex(theEnv, start);
      // The first fact in scope lies before start, so a fact found at or after start cannot be the
      // head of the list. This matters because a null predecessor would make the call below begin
      // the list anew.
      VORTE_ASSERT((from == nullptr) || (from->previousFact != nullptr));
      // The walk resumes from the predecessor so that the found fact itself undergoes the scope
      // test. With facts 1, 4 and 9 and start 3, the predecessor of 4 is 1, and the next fact
      // after 1 is 4 if it is in scope, else 9.
      factPtr = (from == nullptr) ? nullptr : (struct fact *) (*nextFact)(theEnv, from->previousFact);
     }

   long count = 0;
   long lastIndex = -1;
   for (; factPtr != nullptr; factPtr = (struct fact *) (*nextFact)(theEnv, factPtr))
     {
      VORTE_ASSERT(factPtr->factIndex > lastIndex);
      lastIndex = factPtr->factIndex;
      // A halt ends the listing without the closing count, but the module must still be restored.
      if (GetHaltExecution(theEnv))
        {
         EnvSetCurrentModule(theEnv, oldModule);
         return;
        }
      // An end of -1 sets no upper index, and a max of -1 no limit, since only positive values are
      // counted down. With max 2 and facts 2, 3 and 4, max falls to 0 after fact 3, the loop stops
      // at fact 4, and the count printed is 2.
      if (((end != -1) && (factPtr->factIndex > end)) || (max == 0)) break;
      if (factPtr->factIndex >= start)
        {
         PrintFactWithIdentifier(theEnv, logicalName, factPtr);
         EnvPrintRouter(theEnv, logicalName, "\n");
         count++;
         if (max > 0) max--;
        }
     }

   PrintTally(theEnv, logicalName, count, "fact", "facts");
   EnvSetCurrentModule(theEnv, oldModule);
  }

/********************/
/* Settings, index  */
/********************/

int SetFactDuplicationCommand(void *theEnv)
  {
   // Read before the arguments are checked, because the previous setting is the answer in the
   // error case as well.
   int oldValue = EnvGetFactDuplication(theEnv);
   if (EnvArgCountCheck(theEnv, "set-fact-duplication", EXACTLY, 1) == -1) return oldValue;

   DATA_OBJECT theValue;
   EnvRtnUnknown(theEnv, 1, &theValue);
   // Only the symbol FALSE turns duplication off; any other value, of whatever type, turns it on.
   // Symbols are shared table entries, so comparing addresses is enough.
   intBool turnOff = (theValue.type == SYMBOL) && (theValue.value == EnvFalseSymbol(theEnv));
   EnvSetFactDuplication(theEnv, turnOff ? FALSE : TRUE);
   return oldValue;
  }

int GetFactDuplicationCommand(void *theEnv)
  {
   int currentValue = EnvGetFactDuplication(theEnv);
   // A wrong argument count is reported here, but the current setting is answered all the same.
   EnvArgCountCheck(theEnv, "get-fact-duplication", EXACTLY, 0);
   return currentValue;
  }

int FactIndexFunction(void *theEnv)
  {
   if (EnvArgCountCheck(theEnv, "fact-index", EXACTLY, 1) == -1) return -1;

   DATA_OBJECT item;
   EnvRtnUnknown(theEnv, 1, &item);
   if (item.type != FACT_ADDRESS)
     {
      ExpectedTypeError1(theEnv, "fact-index", 1, "fact-address");
      return -1;
     }
   // An address can still be held after its fact has been discarded; such a fact is answered with
   // -1, as is an argument of the wrong type.
   if (((struct fact *) item.value)->garbage) return -1;
   return (int) EnvFactIndex(theEnv, item.value);
  }

/********************/
/* save-facts       */
/********************/

/* The deftemplates that save-facts names after its scope argument; FALSE
   after reporting an argument that names none. */
static intBool GetSaveFactsDeftemplateNames(void *theEnv, struct expr *theList, int saveCode,
                                            std::vector<struct deftemplate *> &theTemplates)
  {
   // The file name and the scope are arguments 1 and 2 of save-facts, so the first template name
   // is argument 3 in error messages.
   int position = 3;
   for (; theList != nullptr; theList = GetNextArgument(theList), position++)
     {
      DATA_OBJECT tempArg;
      EvaluateExpression(theEnv, theList, &tempArg);
      if (GetEvaluationError(theEnv)) return FALSE;

      const char *expected = "symbol";
      // Stays null for an argument that is not a symbol as well as for a name that is not found,
      // so both cases end in the one report below, with the matching text in expected.
      void *theDeftemplate = nullptr;
      if (tempArg.type == SYMBOL)
        {
         const char *name = ValueToString(tempArg.value);
         // A local save looks the name up as a deftemplate of the current module, while a visible
         // save also accepts imported ones.
         if (saveCode == LOCAL_SAVE)
           {
            theDeftemplate = EnvFindDeftemplate(theEnv, name);
            expected = "local deftemplate name";
           }
         else
           {
            int count;
            theDeftemplate = FindImportedConstruct(theEnv, "deftemplate", nullptr, name, &count,
                                                   TRUE, nullptr);
            expected = "visible deftemplate name";
           }
        }

      if (theDeftemplate == nullptr)
        {
         ExpectedTypeError1(theEnv, "save-facts", position, expected);
         return FALSE;
        }
      theTemplates.push_back((struct deftemplate *) theDeftemplate);
     }
   return TRUE;
  }

// A fact has to pass two filters: for a local save its deftemplate must belong to theModule, and
// if templates were named it must be one of them. An empty list means that no names were given and
// lets through whatever passed the first filter.
static intBool SavedFact(struct fact *theFact, int saveCode, struct defmodule *theModule,
                         const std::vector<struct deftemplate *> &theTemplates)
  {
   struct deftemplate *theDeftemplate = theFact->whichDeftemplate;
   if ((saveCode == LOCAL_SAVE) && (theDeftemplate->header.whichModule->theModule != theModule))
     { return FALSE; }
   if (theTemplates.empty()) return TRUE;
   for (struct deftemplate *named : theTemplates)
     { if (named == theDeftemplate) return TRUE; }
   return FALSE;
  }

/* The names are checked before the file is opened, so that a failed save
   leaves an existing file as it was. */
intBool EnvSaveFacts(void *theEnv, const char *fileName, int saveCode, struct expr *templateList)
  {
   std::vector<struct deftemplate *> theTemplates;
   if (! GetSaveFactsDeftemplateNames(theEnv, templateList, saveCode, theTemplates)) return FALSE;

   FILE *filePtr = GenOpen(theEnv, fileName, "w");
   if (filePtr == nullptr)
     {
      OpenErrorMessage(theEnv, "save-facts", fileName);
      return FALSE;
     }
   SetFastSave(theEnv, filePtr);
   // The FILE pointer itself serves as the logical name. Having been registered with SetFastSave,
   // it lets the ordinary printing functions write straight to the file, so registration has to
   // come before the first print.
   const char *logicalName = (const char *) filePtr;

   struct printUtilityData *flags = PrintUtilityData(theEnv);
   // The flags are shared by all printing in the environment, so the whole structure is copied
   // here and put back after the loop. The settings below keep escapes in strings and write
   // addresses in forms that can be read as text.
   struct printUtilityData savedFlags = *flags;
   flags->KeepEscapes = TRUE;
   flags->PrintAddressesAsStrings = TRUE;
   flags->PrintInstanceAddressesAsNames = TRUE;

   struct defmodule *theModule = EnvGetCurrentModule(theEnv);
   // The walk covers the facts visible from the current module, which is already the scope of a
   // visible save; SavedFact narrows it for a local one.
   for (struct fact *theFact = (struct fact *) GetNextFactInScope(theEnv, nullptr);
        theFact != nullptr;
        theFact = (struct fact *) GetNextFactInScope(theEnv, theFact))
     {
      if (! SavedFact(theFact, saveCode, theModule, theTemplates)) continue;
      PrintFact(theEnv, logicalName, theFact, FALSE, FALSE);
      EnvPrintRouter(theEnv, logicalName, "\n");
     }

   *flags = savedFlags;
   GenClose(theEnv, filePtr);
   SetFastSave(theEnv, nullptr);
   return TRUE;
  }

int SaveFactsCommand(void *theEnv)
  {
   int numArgs = EnvArgCountCheck(theEnv, "save-facts", AT_LEAST, 1);
   if (numArgs == -1) return FALSE;

   const char *fileName = GetFileName(theEnv, "save-facts", 1);
   if (fileName == nullptr) return FALSE;

   int saveCode = LOCAL_SAVE;
   if (numArgs > 1)
     {
      DATA_OBJECT theValue;
      if (EnvArgTypeCheck(theEnv, "save-facts", 2, SYMBOL, &theValue) == FALSE) return FALSE;
      const char *argument = DOToString(theValue);
      if (std::strcmp(argument, "visible") == 0) saveCode = VISIBLE_SAVE;
      else if (std::strcmp(argument, "local") != 0)
        {
         ExpectedTypeError1(theEnv, "save-facts", 2, "symbol with value local or visible");
         return FALSE;
        }
     }

   struct expr *theList = nullptr;
   // Skips the file name and the scope. (save-facts "f.dat" visible a b) passes on the list a, b;
   // with one or two arguments the list is null and no template filter applies.
   if (numArgs > 2) theList = GetNextArgument(GetNextArgument(GetFirstArgument()));
   return EnvSaveFacts(theEnv, fileName, saveCode, theList);
  }

/********************/
/* load-facts       */
/********************/

static void LoadFactsError(void *theEnv)
  {
   // The reading functions return nothing to say that they failed. The error flag set here is what
   // EnvLoadFacts and EnvLoadFactsFromString turn into their answer of FALSE.
   EnvPrintRouter(theEnv, WERROR, "Function load-facts encountered an error\n");
   SetEvaluationError(theEnv, TRUE);
  }

/* One fact, its "(" already read, as a call of assert; none after an
   error. The pattern is read in constants-only mode, which refuses every
   variable written in the file, so whatever else it holds comes from the
   defaults of the slots the fact leaves out: a dynamic default that reads
   a global variable, the dummy fact derived for a fact-address slot. Those
   are evaluated as for any assert, so such a fact is loaded like the
   others rather than ending the file there. */
static struct expr *StandardLoadFact(void *theEnv, const char *logicalName, struct token *theToken)
  {
   int error = FALSE;
   struct expr *temp = GenConstant(theEnv, FUNCTION_CALL, FindFunction(theEnv, "assert"));
   // The parsed pattern is hung on the call at once, so the two form one expression, to be freed
   // together by a single ReturnExpression.
   temp->argList = GetRHSPattern(theEnv, logicalName, theToken, &error, TRUE, FALSE, TRUE,
                                 RIGHT_PAREN);

   if (error)
     {
      LoadFactsError(theEnv);
      ReturnExpression(theEnv, temp);
      return nullptr;
     }
   return temp;
  }

/* Asserts the facts read from the logical name until its end. A token that
   cannot begin a fact ends the reading as an error, after the facts before
   it. */
static void LoadFactsFromLogicalName(void *theEnv, const char *logicalName)
  {
   struct token theToken;

   // Each round must begin with the left parenthesis already consumed, as StandardLoadFact
   // expects. For the text (a) b (c) the fact a is asserted, b ends the loop and is reported as an
   // error, and (c) is not read.
   for (GetToken(theEnv, logicalName, &theToken);
        theToken.type == LEFT_PAREN;
        GetToken(theEnv, logicalName, &theToken))
     {
      struct expr *testPtr = StandardLoadFact(theEnv, logicalName, &theToken);
      // The error has been reported and the expression freed by then, so the rest of the input is
      // simply left unread.
      if (testPtr == nullptr) return;

      /* Held, not only installed: a dynamic default of a slot the file
         leaves out may clear the environment, which must then refuse. */
      DATA_OBJECT rv;
      struct heldExpression hold;
      HoldExpression(theEnv, &hold, testPtr);
      // The result is not examined: an assertion that answers FALSE does not end the loop, and the
      // next fact is read. The hold has to span this evaluation and be released before the
      // expression is freed.
      EvaluateExpression(theEnv, testPtr, &rv);
      ReleaseHeldExpression(theEnv, &hold);
      ReturnExpression(theEnv, testPtr);
     }

   if (theToken.type != END_OF_INPUT)
     {
      SyntaxErrorMessage(theEnv, "load-facts");
      LoadFactsError(theEnv);
     }
  }

intBool EnvLoadFacts(void *theEnv, const char *fileName)
  {
   FILE *filePtr = GenOpen(theEnv, fileName, "r");
   if (filePtr == nullptr)
     {
      OpenErrorMessage(theEnv, "load-facts", fileName);
      return FALSE;
     }

   /* A fact's assertion may run a rule's test that loads facts or
      constructs from another file meanwhile: the outer file is read on
      when it ends. */
   FILE *outerFile = GetFastLoad(theEnv);
   SetFastLoad(theEnv, filePtr);
   LoadFactsFromLogicalName(theEnv, (const char *) filePtr);
   // Restored before the file is closed, so that the closed file does not remain registered as the
   // one being read.
   SetFastLoad(theEnv, outerFile);
   GenClose(theEnv, filePtr);
   // Facts asserted before an error stay asserted, so FALSE does not mean that nothing was loaded.
   // An evaluation error raised during an assertion counts here just as a syntax error does.
   return GetEvaluationError(theEnv) ? FALSE : TRUE;
  }

intBool EnvLoadFactsFromString(void *theEnv, const char *theString, long theMax)
  {
   const char *theStrRouter = LOAD_FACTS_STRING_SOURCE;
   // A theMax of -1 takes the string as a whole; another value is passed on as the size of the
   // text to read.
   int opened = (theMax == -1) ? OpenStringSource(theEnv, theStrRouter, theString, 0)
                               : OpenTextSource(theEnv, theStrRouter, theString, 0,
                                                (size_t) theMax);
   if (! opened) return FALSE;

   LoadFactsFromLogicalName(theEnv, theStrRouter);
   // The source is closed under the name it was opened with, also after a reading error, because
   // the reading function returns normally in that case.
   CloseStringSource(theEnv, theStrRouter);
   return GetEvaluationError(theEnv) ? FALSE : TRUE;
  }

int LoadFactsCommand(void *theEnv)
  {
   if (EnvArgCountCheck(theEnv, "load-facts", EXACTLY, 1) == -1) return FALSE;

   const char *fileName = GetFileName(theEnv, "load-facts", 1);
   if (fileName == nullptr) return FALSE;
   return EnvLoadFacts(theEnv, fileName);
  }
