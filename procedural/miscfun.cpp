/*
 * Registers a set of general-purpose functions with an environment and implements them: generated
 * symbols, lengths, clock and random numbers, memory commands, an option report, queries on the
 * function registry, and calls built at run time. MiscFunctionDefinitions must run first, since it
 * allocates the environment's counter, which the symbol generators and setgen share. Two paths
 * build a call at run time. Sequence expansion copies an argument list, splices multifield fields
 * into it, checks the count and evaluates the result, while funcall evaluates its arguments one by
 * one into constants attached to a call it holds until the end. Both free what they built before
 * returning.
 */
#include "miscfun.h"

#include <cstring>

#include "argacces.h"
#include "constrct.h"
#include "dffnxfun.h"
#include "evaluatn.h"
#include "exprnops.h"
#include "exprnpsr.h"
#include "expressn.h"
#include "extnfunc.h"
#include "memalloc.h"
#include "multifld.h"
#include "prntutil.h"
#include "router.h"
#include "strngfun.h"
#include "symbol.h"
#include "sysdep.h"

static void ExpandFuncMultifield(void *theEnv, DATA_OBJECT *result, struct expr **link,
                                 void *expmult);
static intBool ExpandOneArgument(void *theEnv, DATA_OBJECT *result, struct expr ***link);
static intBool ExpandedCallCountFits(void *theEnv, struct expr *fcallexp);
static void GensymText(void *theEnv, char *buffer, size_t size);
static void *NextGeneratedSymbol(void *theEnv);
static void AddFuncallArgument(void *theEnv, struct expr *theCall, struct expr **lastArgument,
                               DATA_OBJECT *theValue);
static void ReleaseFuncallArguments(void *theEnv, struct heldExpression *hold);
static void PrintOption(void *theEnv, const char *label, const char *value);

void MiscFunctionDefinitions(void *theEnv)
  {
   // The data must exist before the counter is set on the next line. The counter starts at 1,
   // which is also the lowest value setgen accepts.
   AllocateEnvironmentData(theEnv, MISCFUN_DATA, sizeof(struct miscFunctionData), nullptr);
   MiscFunctionData(theEnv)->GensymNumber = 1;

   DEFINE_FUNCTION(theEnv, "gensym", 'w', GensymFunction, "00");
   DEFINE_FUNCTION(theEnv, "gensym*", 'w', GensymStarFunction, "00");
   DEFINE_FUNCTION(theEnv, "setgen", 'l', SetgenFunction, "11i");
   DEFINE_FUNCTION(theEnv, "system", 'v', gensystem, "1*k");
   DEFINE_FUNCTION(theEnv, "length", 'l', LengthFunction, "11q");
   DEFINE_FUNCTION(theEnv, "length$", 'l', LengthFunction, "11q");
   DEFINE_FUNCTION(theEnv, "time", 'd', TimeFunction, "00");
   // The restriction string lets through zero to two arguments, so a call with exactly one passes
   // it and is turned down inside RandomFunction.
   DEFINE_FUNCTION(theEnv, "random", 'l', RandomFunction, "02i");
   DEFINE_FUNCTION(theEnv, "seed", 'v', SeedFunction, "11i");
   DEFINE_FUNCTION(theEnv, "conserve-mem", 'v', ConserveMemCommand, "11w");
   DEFINE_FUNCTION(theEnv, "release-mem", 'l', ReleaseMemCommand, "00");
   DEFINE_FUNCTION(theEnv, "mem-used", 'l', MemUsedCommand, "00");
   DEFINE_FUNCTION(theEnv, "mem-requests", 'l', MemRequestsCommand, "00");
   DEFINE_FUNCTION(theEnv, "options", 'v', OptionsCommand, "00");
   DEFINE_FUNCTION(theEnv, "(expansion-call)", 'u', ExpandFuncCall, nullptr);
   // The registered function only reports an error. The real expansion is done by
   // ExpandFuncMultifield, which recognises the call by comparing its value with this registry
   // entry and evaluates the argument without ever running the entry itself.
   DEFINE_FUNCTION(theEnv, "expand$", 'u', DummyExpandFuncMultifield, "11m");
   DEFINE_FUNCTION(theEnv, "(set-evaluation-error)", 'w', CauseEvaluationError, nullptr);
   DEFINE_FUNCTION(theEnv, "set-sequence-operator-recognition", 'b', SetSORCommand, "11w");
   DEFINE_FUNCTION(theEnv, "get-sequence-operator-recognition", 'b',
                      EnvGetSequenceOperatorRecognition, "00");
   DEFINE_FUNCTION(theEnv, "get-function-restrictions", 's', GetFunctionRestrictions, "11w");
   DEFINE_FUNCTION(theEnv, "create$", 'm', CreateFunction, nullptr);
   DEFINE_FUNCTION(theEnv, "mv-append", 'm', CreateFunction, nullptr);
   DEFINE_FUNCTION(theEnv, "apropos", 'v', AproposCommand, "11w");
   DEFINE_FUNCTION(theEnv, "get-function-list", 'm', GetFunctionListFunction, "00");
   DEFINE_FUNCTION(theEnv, "funcall", 'u', FuncallFunction, "1**k");
   DEFINE_FUNCTION(theEnv, "timer", 'd', TimerFunction, "**");

   // The flags are set through the function's name, so this has to follow the registration of
   // expand$.
   FuncSeqOvlFlags(theEnv, "expand$", FALSE, FALSE);
  }

/* The call parser wraps a call whose arguments use sequence expansion in a
   call of "(expansion-call)": its first argument names the target, the
   others are the target's arguments. They are copied, expanded, checked
   against the target's argument count and the call made. */
void ExpandFuncCall(void *theEnv, DATA_OBJECT_PTR_ARG result)
  {
   struct expr *target = GetFirstArgument();

   /* funcall reaches this function by its name too, without a target. */
   if (target == nullptr)
     {
      SetResultFalse(theEnv, result);
      return;
     }

   // The expansion rewrites the list in place and frees nodes of it. Working on a copy leaves the
   // parsed call intact, so that it can be evaluated again and expanded afresh with other values.
   struct expr *arguments = CopyExpression(theEnv, target->nextArg);
   // The result object serves as scratch space for the value of each expand$ here. What is left in
   // it does not matter, since either FALSE or the value of the call overwrites it.
   ExpandFuncMultifield(theEnv, result, &arguments, FindFunction(theEnv, "expand$"));

   // The new node takes over the target's type and value, so one path serves system functions,
   // deffunctions and generic functions. From the next line on it owns the expanded list, and
   // returning the node frees both.
   struct expr *fcallexp = GenConstant(theEnv, target->type, target->value);
   fcallexp->argList = arguments;

   if (! ExpandedCallCountFits(theEnv, fcallexp))
     {
      SetResultFalse(theEnv, result);
      ReturnExpression(theEnv, fcallexp);
      return;
     }

   EvaluateExpression(theEnv, fcallexp, result);
   ReturnExpression(theEnv, fcallexp);
  }

/* Only now, with the fields of the expanded arguments counted, can the
   argument count of an external function or a deffunction be checked;
   generic functions check theirs when they dispatch. */
static intBool ExpandedCallCountFits(void *theEnv, struct expr *fcallexp)
  {
   // Each spliced field counts as an argument of its own: with a two-field value, one expand$ and
   // one plain argument make 3. An empty multifield adds nothing, and an expand$ that failed still
   // counts as one, because its node stays in the list.
   int count = CountArguments(fcallexp->argList);

   if (fcallexp->type == FUNCTION_CALL)
     {
      struct FunctionDefinition *theFunction = (struct FunctionDefinition *) fcallexp->value;
      return CheckFunctionArgCount(theEnv, ValueToString(theFunction->callFunctionName),
                                   theFunction->restrictions, count);
     }
   if ((fcallexp->type == PCALL) && (! CheckDeffunctionCall(theEnv, fcallexp->value, count)))
     {
      // The flag is raised here so that the FALSE handed back by the caller is known as a failure
      // and not taken for the function's value.
      SetEvaluationError(theEnv, TRUE);
      return FALSE;
     }
   return TRUE;
  }

/* Replaces, along the argument list that *link heads and inside nested
   calls, every call of expand$ by the fields of its value. A failed
   expansion ends the walk of its own list only. */
static void ExpandFuncMultifield(void *theEnv, DATA_OBJECT *result, struct expr **link,
                                 void *expmult)
  {
   // The walk keeps the address of the pointer that leads to the current node, not the node
   // itself. Replacing the head of the list and replacing a later argument are therefore the same
   // operation, with no previous node to track.
   while (*link != nullptr)
     {
      struct expr *theExp = *link;
      if ((theExp->type == FUNCTION_CALL) && (theExp->value == expmult))
        {
         // On success the link already stands behind the inserted fields, so these constants are
         // not visited again. On failure the rest of this list stays unexpanded, but when this is
         // a nested list the caller's loop still goes on with the outer one.
         if (! ExpandOneArgument(theEnv, result, &link)) return;
        }
      else
        {
         // The address of the argument list is passed down so that a nested call whose first
         // argument is an expand$ gets its head pointer replaced too.
         ExpandFuncMultifield(theEnv, result, &theExp->argList, expmult);
         link = &theExp->nextArg;
        }
     }
  }

/* Evaluates the argument of the expand$ call at **link. A multifield value
   replaces the call by one constant per field and *link moves past them;
   TRUE. Anything else turns the call into "(set-evaluation-error)" with the
   error flags cleared, so that the call goes on and fails when it reaches
   this argument; FALSE. */
static intBool ExpandOneArgument(void *theEnv, DATA_OBJECT *result, struct expr ***link)
  {
   struct expr *theExp = **link;

   EvaluateExpression(theEnv, theExp->argList, result);
   ReturnExpression(theEnv, theExp->argList);
   // The node outlives its argument on the failure path, where it becomes a call without
   // arguments. Without this reset the later return of the whole expression would free the same
   // list a second time.
   theExp->argList = nullptr;

   if ((! EvaluationData(theEnv)->EvaluationError) && (result->type == MULTIFIELD))
     {
      // The chain is built from the last field to the first, starting at the argument after the
      // expand$, so each new node simply points at the one made before it. If the range is empty
      // the loop does not run, and the call vanishes from the list.
      struct expr *last = theExp->nextArg;
      for (long i = result->end; i >= result->begin; i--)
        {
         // The range in the data object counts from 0 while the field macros count from 1, hence
         // the added 1. With begin 1 and end 2 over (a b c), the loop reads field 3, then field 2,
         // and leaves b, c in front of the following argument.
         struct expr *field = GenConstant(theEnv, GetMFType(result->value, i + 1),
                                          GetMFValue(result->value, i + 1));
         field->nextArg = last;
         last = field;
        }

      // This must be read before the node is given back on the next line. Only the node itself is
      // freed there, as its argument list is already gone.
      struct expr *following = theExp->nextArg;
      rtn_struct(theEnv, expr, theExp);
      **link = last;
      // Steps over the new fields until the link points at the argument that followed the call.
      // For an empty multifield that is so at once and the link does not move.
      while (**link != following)
        { *link = &(**link)->nextArg; }
      return TRUE;
     }

   // If the evaluation itself failed, the flag is already set and no type message is added. The
   // message is for an argument that evaluated normally to something other than a multifield.
   if (! EvaluationData(theEnv)->EvaluationError)
     { ExpectedTypeError1(theEnv, "expand$", 1, "multifield"); }
   // Only the function is exchanged; the node keeps its type and its place in the list, so the
   // arguments around it are undisturbed.
   theExp->value = FindFunction(theEnv, "(set-evaluation-error)");
   SetEvaluationError(theEnv, FALSE);
   SetHaltExecution(theEnv, FALSE);
   return FALSE;
  }

// Reached when expand$ is evaluated as an ordinary function, for instance when it is called by
// name through funcall, because no expansion has then replaced the call.
void DummyExpandFuncMultifield(void *theEnv, DATA_OBJECT_PTR_ARG result)
  {
   SetResultFalse(theEnv, result);
   SetEvaluationError(theEnv, TRUE);
   PrintErrorID(theEnv, "MISCFUN", 1, FALSE);
   EnvPrintRouter(theEnv, WERROR, "expand$ must be used in the argument list of a function call.\n");
  }

// Stands in for an expand$ that failed: evaluating the argument raises the error flag again, which
// the expansion had cleared.
void *CauseEvaluationError(void *theEnv)
  {
   SetEvaluationError(theEnv, TRUE);
   return EnvFalseSymbol(theEnv);
  }

/***************************/
/* Generated symbols       */
/***************************/

/* "gen" and the counter in decimal; written by hand, since instances made
   without a name take one each. */
static void GensymText(void *theEnv, char *buffer, size_t size)
  {
   // An unsigned long of 64 bits has at most 20 decimal digits, so they all fit. With the prefix
   // and the terminator that makes 24 characters, which also fits the 32-byte buffers of the
   // callers.
   char digits[24];
   size_t count = 0;
   unsigned long number = (unsigned long) MiscFunctionData(theEnv)->GensymNumber;
   // The digits come out lowest first: 253 is stored as 3, 5, 2 and written backwards below to
   // give gen253. Testing at the end of the loop makes sure that a counter of 0 still yields one
   // digit.
   do
     {
      digits[count++] = (char) ('0' + (number % 10));
      number /= 10;
     }
   while ((number != 0) && (count < sizeof(digits)));

   size_t position = 0;
   // Both copying loops stop one place short of the size, which keeps room for the terminator. A
   // buffer that is too small gets a shortened text.
   for (const char *prefix = "gen"; (*prefix != '\0') && (position + 1 < size); prefix++)
     { buffer[position++] = *prefix; }
   while ((count > 0) && (position + 1 < size))
     { buffer[position++] = digits[--count]; }
   buffer[position] = '\0';
  }

/* The symbol of the counter, which then rises. */
static void *NextGeneratedSymbol(void *theEnv)
  {
   char genstring[32];

   GensymText(theEnv, genstring, sizeof(genstring));
   // The text is formed before the counter rises, so a counter of 7 gives gen7 and leaves 8 for
   // the next caller.
   MiscFunctionData(theEnv)->GensymNumber++;
   return EnvAddSymbol(theEnv, genstring);
  }

// Does not look whether the symbol is already in use, unlike gensym*, so it can hand out a name
// that the program has written itself. A wrong argument count does not stop it from producing a
// symbol.
void *GensymFunction(void *theEnv)
  {
   EnvArgCountCheck(theEnv, "gensym", EXACTLY, 0);
   return NextGeneratedSymbol(theEnv);
  }

/* Numbers whose symbol already exists are passed over. */
void *GensymStarFunction(void *theEnv)
  {
   EnvArgCountCheck(theEnv, "gensym*", EXACTLY, 0);

   char genstring[32];
   // The text is formed anew after each step of the counter. With the counter at 5 and gen5 and
   // gen6 present, the loop ends with gen7 in the buffer; the increment below then leaves 8, and
   // gen7 is returned.
   for (GensymText(theEnv, genstring, sizeof(genstring)); FindSymbolHN(theEnv, genstring) != nullptr;
        GensymText(theEnv, genstring, sizeof(genstring)))
     { MiscFunctionData(theEnv)->GensymNumber++; }
   MiscFunctionData(theEnv)->GensymNumber++;
   return EnvAddSymbol(theEnv, genstring);
  }

// Returns the number that the next generated symbol will use: the new one, or the unchanged
// counter when the argument is rejected. Setting the counter back makes gensym repeat earlier
// names, while gensym* still passes over those that exist.
int SetgenFunction(void *theEnv)
  {
   struct miscFunctionData *theData = MiscFunctionData(theEnv);
   DATA_OBJECT theValue;

   if (EnvArgCountCheck(theEnv, "setgen", EXACTLY, 1) == -1) return (int) theData->GensymNumber;
   if (! EnvArgTypeCheck(theEnv, "setgen", 1, INTEGER, &theValue)) return (int) theData->GensymNumber;

   vorteInteger theNumber = DOToLong(theValue);
   if (theNumber < 1)
     {
      ExpectedTypeError1(theEnv, "setgen", 1, "number (greater than or equal to 1)");
      return (int) theData->GensymNumber;
     }

   theData->GensymNumber = theNumber;
   return theNumber;
  }

/***************************/
/* Lengths, clock, random  */
/***************************/

/* Registered as both "length" and "length$"; it reports as the latter. */
int LengthFunction(void *theEnv)
  {
   DATA_OBJECT item;

   if (EnvArgCountCheck(theEnv, "length$", EXACTLY, 1) == -1) return -1;
   // The argument is fetched without a type demand, since strings, symbols and multifields are all
   // accepted and told apart below.
   EnvRtnUnknown(theEnv, 1, &item);

   size_t length;
   if ((GetType(item) == STRING) || (GetType(item) == SYMBOL))
     { length = std::strlen(DOToString(item)); }
   else if (GetType(item) == MULTIFIELD)
     { length = (size_t) GetDOLength(item); }
   else
     {
      SetEvaluationError(theEnv, TRUE);
      ExpectedTypeError2(theEnv, "length$", 1);
      return -1;
     }

   // The length is tested while it is still a size_t; only after that is the narrowing to int
   // below free of loss. Failures return -1, which no real length can equal.
   if (! CountWithinIntegerRange(theEnv, "length$", length)) return -1;
   return (int) length;
  }

double TimeFunction(void *theEnv)
  {
   EnvArgCountCheck(theEnv, "time", EXACTLY, 0);
   return gentime();
  }

/* Whatever goes wrong with the arguments, the generator's number is the
   answer. The width of the range is computed in 64 bits, so that the full
   INTEGER range neither wraps to 0 nor divides by zero. */
int RandomFunction(void *theEnv)
  {
   // The number is drawn before the arguments are looked at, so a call that fails also moves the
   // generator on by one step.
   int randomNumber = genrand();
   int argCount = EnvRtnArgCount(theEnv);

   if (argCount == 0) return randomNumber;
   if (argCount != 2)
     {
      PrintErrorID(theEnv, "MISCFUN", 2, FALSE);
      EnvPrintRouter(theEnv, WERROR, "Function random expected either 0 or 2 arguments\n");
      return randomNumber;
     }

   DATA_OBJECT theValue;
   if (! EnvArgTypeCheck(theEnv, "random", 1, INTEGER, &theValue)) return randomNumber;
   // The lower bound is saved before the same data object is reused for the second argument.
   long long low = DOToLong(theValue);
   if (! EnvArgTypeCheck(theEnv, "random", 2, INTEGER, &theValue)) return randomNumber;
   long long high = DOToLong(theValue);

   // Equal bounds pass this test: the width is then 1, the remainder 0, and the answer is the
   // bound itself.
   if (high < low)
     {
      PrintErrorID(theEnv, "MISCFUN", 3, FALSE);
      EnvPrintRouter(theEnv, WERROR,
                     "Function random expected argument #1 to be less than argument #2\n");
      return randomNumber;
     }

   // Both ends belong to the range. With 3 and 7 the width is 5, so a generator value of 12 leaves
   // 2 and the answer is 5.
   return (int) (low + ((long long) randomNumber % (high - low + 1)));
  }

// If the argument is missing or not an integer, the generator is not reseeded and its sequence
// goes on as before.
void SeedFunction(void *theEnv)
  {
   DATA_OBJECT theValue;

   if (EnvArgCountCheck(theEnv, "seed", EXACTLY, 1) == -1) return;
   if (! EnvArgTypeCheck(theEnv, "seed", 1, INTEGER, &theValue)) return;
   genseed(DOToInteger(theValue));
  }

/***************************/
/* Memory commands         */
/***************************/

void ConserveMemCommand(void *theEnv)
  {
   DATA_OBJECT theValue;

   if (EnvArgCountCheck(theEnv, "conserve-mem", EXACTLY, 1) == -1) return;
   if (! EnvArgTypeCheck(theEnv, "conserve-mem", 1, SYMBOL, &theValue)) return;

   const char *argument = DOToString(theValue);
   // The comparison is exact and depends on case, so ON is rejected with a message and the setting
   // stays as it was.
   if (std::strcmp(argument, "on") == 0)
     { EnvSetConserveMemory(theEnv, TRUE); }
   else if (std::strcmp(argument, "off") == 0)
     { EnvSetConserveMemory(theEnv, FALSE); }
   else
     { ExpectedTypeError1(theEnv, "conserve-mem", 1, "symbol with value on or off"); }
  }

int ReleaseMemCommand(void *theEnv)
  {
   if (EnvArgCountCheck(theEnv, "release-mem", EXACTLY, 0) == -1) return 0;
   return (int) EnvReleaseMem(theEnv, -1, FALSE);
  }

int MemUsedCommand(void *theEnv)
  {
   if (EnvArgCountCheck(theEnv, "mem-used", EXACTLY, 0) == -1) return 0;
   return (int) EnvMemUsed(theEnv);
  }

int MemRequestsCommand(void *theEnv)
  {
   if (EnvArgCountCheck(theEnv, "mem-requests", EXACTLY, 0) == -1) return 0;
   return (int) EnvMemRequests(theEnv);
  }

/***************************/
/* Option report           */
/***************************/

static void PrintOption(void *theEnv, const char *label, const char *value)
  {
   // The label is printed without a line end; the callers put the newline into the value, so one
   // call prints one line.
   EnvPrintRouter(theEnv, WDISPLAY, label);
   EnvPrintRouter(theEnv, WDISPLAY, value);
  }

void OptionsCommand(void *theEnv)
  {
   // These labels all share the value ON and are printed in array order. The lists are split where
   // the report needs a line with another value in between, and an indented label belongs to the
   // construct above it.
   static const char *const constructsAndPackages[] =
     {
      "Defrule construct is ", "Defmodule construct is ", "Deftemplate construct is ",
      "  Fact-set queries are ", "  Deffacts construct is ", "Defglobal construct is ",
      "Deffunction construct is ", "Defgeneric/Defmethod constructs are ", "Object System is ",
      "  Definstances construct is ", "  Instance-set queries are ",
      "  Binary loading of instances is ", "  Binary saving of instances is ",
      "Extended math package is ", "Text processing package is ", "Help system is "
     };
   static const char *const compilerAndLibrary[] =
     {
      "Construct compiler is ", "Basic I/O is ", "Extended I/O is ",
      "String function package is ", "Multifield function package is ",
      "Debugging functions are "
     };

   if (EnvArgCountCheck(theEnv, "options", EXACTLY, 0) == -1) return;

   // All values in the report are fixed texts. Nothing is queried here, so a change to what the
   // program supports has to be entered by hand.
   PrintOption(theEnv, "Machine type: ", "UNIX System V or 4.2BSD \n");
   for (const char *label : constructsAndPackages) PrintOption(theEnv, label, "ON\n");
   PrintOption(theEnv, "Bload capability is ", "BLOAD AND BSAVE\n");
   PrintOption(theEnv, "EMACS Editor is ", "OFF\n");
   for (const char *label : compilerAndLibrary) PrintOption(theEnv, label, "ON\n");
   PrintOption(theEnv, "Block memory is ", "OFF\n");
   PrintOption(theEnv, "Window Interface flag is ", "ON\n");
   PrintOption(theEnv, "Developer flag is ", "OFF\n");
   PrintOption(theEnv, "Run time module is ", "OFF\n");
  }

/***************************/
/* Registry queries        */
/***************************/

/* Any symbol but FALSE turns recognition on; the old setting is returned,
   or the current one after an argument error. */
int SetSORCommand(void *theEnv)
  {
   DATA_OBJECT theValue;

   if (EnvArgTypeCheck(theEnv, "set-sequence-operator-recognition", 1, SYMBOL, &theValue))
     {
      // Comparing addresses is enough because equal symbols share one entry in the symbol table.
      // Only FALSE itself turns recognition off; a symbol such as off turns it on.
      int recognize = (theValue.value == EnvFalseSymbol(theEnv)) ? FALSE : TRUE;
      return EnvSetSequenceOperatorRecognition(theEnv, recognize);
     }
   return EnvGetSequenceOperatorRecognition(theEnv);
  }

void *GetFunctionRestrictions(void *theEnv)
  {
   DATA_OBJECT theValue;

   if (EnvArgCountCheck(theEnv, "get-function-restrictions", EXACTLY, 1) == -1)
     { return EnvAddSymbol(theEnv, ""); }
   if (! EnvArgTypeCheck(theEnv, "get-function-restrictions", 1, SYMBOL, &theValue))
     { return EnvAddSymbol(theEnv, ""); }

   struct FunctionDefinition *theFunction = FindFunction(theEnv, DOToString(theValue));
   if (theFunction == nullptr)
     {
      CantFindItemErrorMessage(theEnv, "function", DOToString(theValue));
      SetEvaluationError(theEnv, TRUE);
      return EnvAddSymbol(theEnv, "");
     }

   // A function registered without a restriction string accepts any number of arguments of any
   // type, which is spelled out here as a minimum of 0 and no maximum. So create$ answers 0** and
   // setgen answers 11i.
   if (theFunction->restrictions == nullptr) return EnvAddSymbol(theEnv, "0**");
   return EnvAddSymbol(theEnv, theFunction->restrictions);
  }

// Serves both create$ and mv-append. Neither has a restriction string, so any number of arguments
// is accepted, including none; funcall relies on this when it wraps an empty multifield.
void CreateFunction(void *theEnv, DATA_OBJECT_PTR_ARG result)
  {
   StoreInMultifield(theEnv, result, GetFirstArgument(), TRUE);
  }

void AproposCommand(void *theEnv)
  {
   DATA_OBJECT theValue;

   if (EnvArgCountCheck(theEnv, "apropos", EXACTLY, 1) == -1) return;
   if (! EnvArgTypeCheck(theEnv, "apropos", 1, SYMBOL, &theValue)) return;

   const char *searchText = DOToString(theValue);
   size_t searchLength = std::strlen(searchText);
   SYMBOL_HN *match = nullptr;
   // Each match is handed back as the starting point for the next search. The null value at first
   // starts from the beginning, and a null result ends the loop.
   while ((match = GetNextSymbolMatch(theEnv, searchText, searchLength, match, TRUE, nullptr)) != nullptr)
     {
      EnvPrintRouter(theEnv, WDISPLAY, ValueToString(match));
      EnvPrintRouter(theEnv, WDISPLAY, "\n");
     }
  }

/* The names in the order of the function list. */
void GetFunctionListFunction(void *theEnv, DATA_OBJECT_PTR_ARG result)
  {
   if (EnvArgCountCheck(theEnv, "get-function-list", EXACTLY, 0) == -1)
     {
      EnvSetMultifieldErrorValue(theEnv, result);
      return;
     }

   // The list is walked twice because the multifield needs its size when it is created. The second
   // walk fills exactly the number of fields counted here.
   long count = 0;
   for (struct FunctionDefinition *theFunction = GetFunctionList(theEnv);
        theFunction != nullptr; theFunction = theFunction->next)
     { count++; }

   void *theList = EnvCreateMultifield(theEnv, count);
   long position = 1;
   for (struct FunctionDefinition *theFunction = GetFunctionList(theEnv);
        theFunction != nullptr; theFunction = theFunction->next, position++)
     {
      SetMFType(theList, position, SYMBOL);
      SetMFValue(theList, position, theFunction->callFunctionName);
     }

   SetResult(result, MULTIFIELD, theList);
   SetpDOBegin(result, 1);
   SetpDOEnd(result, count);
  }

/***************************/
/* funcall and timer       */
/***************************/

/* Appends the value to the call as a constant argument and installs it. A
   multifield arrives whole, as a call of create$ over its fields; a void
   value (a deffunction may return one) is passed on as it is, so the
   callee meets it as in a direct call. */
static void AddFuncallArgument(void *theEnv, struct expr *theCall, struct expr **lastArgument,
                               DATA_OBJECT *theValue)
  {
   struct expr *newArgument;

   if (GetpType(theValue) == MULTIFIELD)
     {
      // Placing the fields directly in the list would turn one value into several arguments.
      // Wrapped like this, a value (a b) becomes one nested call that yields the multifield again
      // when the callee evaluates it, and it counts as a single argument.
      newArgument = GenConstant(theEnv, FUNCTION_CALL, FindFunction(theEnv, "create$"));
      struct expr *lastField = nullptr;
      // The range macros used here count from 1, so the index goes to the field macros unchanged,
      // whereas ExpandOneArgument reads the raw range and adds 1.
      for (long i = GetpDOBegin(theValue); i <= GetpDOEnd(theValue); i++)
        {
         struct expr *field = GenConstant(theEnv, GetMFType(theValue->value, i),
                                          GetMFValue(theValue->value, i));
         if (lastField == nullptr) newArgument->argList = field;
         else lastField->nextArg = field;
         lastField = field;
        }
     }
   else
     { newArgument = GenConstant(theEnv, GetpType(theValue), GetpValue(theValue)); }

   if (*lastArgument == nullptr) theCall->argList = newArgument;
   else (*lastArgument)->nextArg = newArgument;
   *lastArgument = newArgument;
   // Installing raises the use counts of the values in the argument, so they survive cleanup while
   // later arguments are evaluated. It is done once the wrapped fields are attached, so they are
   // covered too, and for the new argument alone, so earlier ones are not counted twice.
   ExpressionInstall(theEnv, newArgument);
  }

/* The call is held while its arguments are evaluated and while it runs:
   what they run cannot delete the deffunction it calls. */
static void ReleaseFuncallArguments(void *theEnv, struct heldExpression *hold)
  {
   struct expr *theCall = hold->expression;
   // The hold refers to the expression and its arguments, so it has to be released before they are
   // freed. The call node itself lives on the caller's stack, which is why only its argument list
   // is returned.
   ReleaseHeldExpression(theEnv, hold);
   ReturnExpression(theEnv, theCall->argList);
   theCall->argList = nullptr;
  }

/* Calls the named function with the values of the other arguments. */
void FuncallFunction(void *theEnv, DATA_OBJECT_PTR_ARG result)
  {
   // Set in advance so that every early return below leaves a defined value in the result.
   SetResultFalse(theEnv, result);

   if (EnvArgCountCheck(theEnv, "funcall", AT_LEAST, 1) == -1) return;

   DATA_OBJECT theValue;
   if (! EnvArgTypeCheck(theEnv, "funcall", 1, LEXEME, &theValue)) return;

   struct expr theCall;
   if (! GetFunctionReference(theEnv, DOToString(theValue), &theCall))
     {
      ExpectedTypeError1(theEnv, "funcall", 1, "function, deffunction, or generic function name");
      return;
     }

   struct heldExpression hold;
   // The hold is taken while the call has no arguments yet, which is why AddFuncallArgument
   // installs each one as it is attached. From here on every way out must go through
   // ReleaseFuncallArguments.
   HoldExpression(theEnv, &hold, &theCall);
   struct expr *lastArgument = nullptr;
   // Starts at the second argument, since the first is the name. The data object that held the
   // name can be reused, because the name has already been resolved into the call.
   for (struct expr *argument = GetNextArgument(GetFirstArgument()); argument != nullptr;
        argument = GetNextArgument(argument))
     {
      EvaluateExpression(theEnv, argument, &theValue);
      // The first failing argument ends the work: later arguments are not evaluated, the function
      // is not called, and the result remains FALSE.
      if (GetEvaluationError(theEnv))
        {
         ReleaseFuncallArguments(theEnv, &hold);
         return;
        }
      AddFuncallArgument(theEnv, &theCall, &lastArgument, &theValue);
     }

   // The name is not part of this count, and a multifield counts as one. For example, (funcall f 1
   // (create$ a b)) is checked as a call with two arguments.
   if ((theCall.type == PCALL) &&
       (! CheckDeffunctionCall(theEnv, theCall.value, CountArguments(theCall.argList))))
     {
      PrintErrorIDFormatted(theEnv, "MISCFUN", 4, FALSE,
                            "Function funcall called with the wrong number of arguments for "
                            "deffunction %s\n", EnvGetDeffunctionName(theEnv, theCall.value));
      ReleaseFuncallArguments(theEnv, &hold);
      return;
     }

   EvaluateExpression(theEnv, &theCall, result);
   ReleaseFuncallArguments(theEnv, &hold);
  }

/* The clock time that evaluating the arguments took. */
double TimerFunction(void *theEnv)
  {
   double startTime = gentime();
   DATA_OBJECT theValue;

   // The values are discarded, as only the time matters. Once execution is halted the remaining
   // arguments are skipped, and the time spent up to then is returned.
   for (struct expr *argument = GetFirstArgument();
        (argument != nullptr) && (! GetHaltExecution(theEnv));
        argument = GetNextArgument(argument))
     { EvaluateExpression(theEnv, argument, &theValue); }

   return gentime() - startTime;
  }
