/*
 * Ties generic functions and their methods into the environment, and finds, lists, watches, saves
 * and deletes them for commands and C callers. SetupGenericFunctions registers the call entity,
 * the constructs, the save passes, the commands and the watch items, and must run first because
 * the other code reads the data it fills in. Methods sit in their generic's array in precedence
 * order and are named by index, which FindMethodByIndex turns into an array position; the two
 * numbers must not be mixed up. A call node goes through EvaluateGenericCall to GenericDispatch.
 * Deleting a named generic or its methods is refused while it is in use.
 */
#include "genrccom.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "argacces.h"
#include "bload.h"
#include "classfun.h"
#include "cstrccom.h"
#include "cstrcpsr.h"
#include "genrcbin.h"
#include "genrccmp.h"
#include "exprnops.h"
#include "exprnpsr.h"
#include "extnfunc.h"
#include "genrcexe.h"
#include "genrcpsr.h"
#include "inscom.h"
#include "memalloc.h"
#include "modulutl.h"
#include "multifld.h"
#include "prccode.h"
#include "prntutil.h"
#include "router.h"
#include "watch.h"

// Declared ahead because the entity record below takes the addresses of both.
static void PrintGenericCall(void *theEnv, const char *logName, void *value);
static intBool EvaluateGenericCall(void *theEnv, void *value, DATA_OBJECT *result);

/* The type descriptor of generic-function calls (GCALL nodes): the node's
   value is the generic, its arguments are the call's argument
   expressions. */
static const struct entityRecord GenericEntityRecord =
  { "GCALL", GCALL, 0, 0, 1,
    PrintGenericCall, PrintGenericCall, nullptr, EvaluateGenericCall,
    nullptr, DecrementGenericBusyCount, IncrementGenericBusyCount,
    nullptr, nullptr, nullptr, nullptr, nullptr };

/********************/
/* Set-up           */
/********************/

static void *FindCallableGeneric(void *theEnv, const char *name)
  { return LookupDefgenericInScope(theEnv, name); }

static void *AllocateDefgenericModule(void *theEnv)
  { return get_struct(theEnv, defgenericModule); }

// The constructs are reached through the item, so they are freed before it. The cast needs the
// general item header to be the first member of defgenericModule.
static void FreeDefgenericModule(void *theEnv, void *theItem)
  {
   FreeConstructHeaderModule(theEnv, (struct defmoduleItemHeader *) theItem,
                             DefgenericData(theEnv)->ConstructEntry);
   rtn_struct(theEnv, defgenericModule, theItem);
  }

/* Environment tear-down frees the records without touching the shared
   tables or the classes, which are torn down on their own. */
static void DestroyDefgenericAction(void *theEnv, struct constructHeader *theConstruct, void *)
  {
   DEFGENERIC *gfunc = (DEFGENERIC *) theConstruct;

   // What each method owns goes first, while the array that leads to it still exists.
   for (unsigned i = 0; i < gfunc->mcnt; i++)
     { DestroyMethodInfo(theEnv, &gfunc->methods[i]); }
   // The block is given back by size, so mcnt must still be the length the array was allocated
   // with.
   if (gfunc->methods != nullptr) rm(theEnv, gfunc->methods, sizeof(DEFMETHOD) * gfunc->mcnt);
   DestroyConstructHeader(theEnv, &gfunc->header);
   rtn_struct(theEnv, defgeneric, gfunc);
  }

static void DeallocateDefgenericData(void *theEnv)
  {
   // With a binary image loaded, the generics and methods are elements of the image's own arrays
   // and not single allocations, so they must not be freed one by one here.
   if (Bloaded(theEnv)) return;

   DestroyConstructKind(theEnv, DestroyDefgenericAction, DefgenericData(theEnv)->ModuleItemIndex,
                        sizeof(struct defgenericModule));
  }

static void SaveDefgenerics(void *theEnv, void *theModule, const char *logicalName)
  { SaveConstruct(theEnv, theModule, logicalName, DefgenericData(theEnv)->ConstructEntry); }

/* Where the generic's name ends in a method's text, which begins with the
   keyword and the module-qualified name. */
static const char *AfterMethodName(const char *ppForm)
  {
   // The array's size includes the terminating null, so one is taken off to get the 11 characters
   // of the keyword, its parenthesis and the space. In "(defmethod area 3 (?x))" the name starts
   // at offset 11 and the result points to the space after "area".
   static const char keyword[] = "(defmethod ";
   VORTE_ASSERT(std::strncmp(ppForm, keyword, sizeof(keyword) - 1) == 0);
   const char *at = ppForm + (sizeof(keyword) - 1);
   while ((*at != '\0') && (! std::isspace((unsigned char) *at))) at++;
   return at;
  }

/* The index that a method's text names after the generic's name, 0 when
   it names none. */
static unsigned IndexInMethodText(const char *ppForm)
  {
   // An index counts only when a space and then a digit, with at most a plus sign between them,
   // follow the name. "(defmethod area 3 (?x))" gives 3 and "(defmethod area (?x))" gives 0. The
   // plus sign needs no skipping in the conversion, since strtoul accepts it and stops at the
   // first character that is no digit.
   const char *at = AfterMethodName(ppForm);
   if (at[0] != ' ') return 0;
   const char *digits = (at[1] == '+') ? at + 2 : at + 1;
   if (! std::isdigit((unsigned char) *digits)) return 0;
   return (unsigned) std::strtoul(at + 1, nullptr, 10);
  }

/* Reading the texts back in precedence order, a method whose text names
   no index takes the generic's next free index, which follows its system
   methods. TRUE when such a method would take an index that a later text
   names: that later definition would then replace it. */
static intBool MethodTextsWouldCollide(DEFGENERIC *gfunc)
  {
   std::vector<unsigned> taken;
   unsigned next = 1;
   // Methods without a text are not written by the save, so their indexes count as taken from the
   // start, wherever they stand in the precedence order.
   for (unsigned i = 0; i < gfunc->mcnt; i++)
     {
      if (gfunc->methods[i].ppForm != nullptr) continue;
      taken.push_back(gfunc->methods[i].index);
      next = std::max(next, gfunc->methods[i].index + 1);
     }
   // Plays the reading back through, text by text. If the first text names no index and the second
   // names 1, with no system methods, the first takes 1 and the second then finds it taken: TRUE.
   // If the first names 5 and the second none, next moves to 6, the second takes 6 and nothing
   // collides.
   for (unsigned i = 0; i < gfunc->mcnt; i++)
     {
      if (gfunc->methods[i].ppForm == nullptr) continue;
      unsigned index = IndexInMethodText(gfunc->methods[i].ppForm);
      if (index == 0) index = next++;
      else if (index >= next) next = index + 1;
      if (std::find(taken.begin(), taken.end(), index) != taken.end()) return TRUE;
      taken.push_back(index);
     }
   return FALSE;
  }

/* The method's text with its own index after the generic's name. */
static void SaveMethodWithIndex(void *theEnv, const char *logicalName, DEFMETHOD *meth)
  {
   // AfterMethodName gives a const pointer; adding its offset to ppForm reaches the same character
   // through the method's own char pointer.
   char *rest = meth->ppForm + (AfterMethodName(meth->ppForm) - meth->ppForm);
   std::string head(meth->ppForm, (std::size_t) (rest - meth->ppForm));
   // With index 3, "(defmethod area (?x))" comes out as "(defmethod area 3 (?x))": the rest still
   // begins with the whitespace after the name, so none is added behind the number. The text must
   // not name an index already, or it would end up with two; SaveGenericMethods checks this.
   head += " " + std::to_string(meth->index);
   EnvPrintRouter(theEnv, logicalName, head.c_str());
   PrintInChunks(theEnv, logicalName, rest);
  }

/* The methods are written in precedence order, so that read back they
   keep their order among methods that no restriction ranks. When their
   texts would not give every method back (see MethodTextsWouldCollide),
   every method is written with its own index. */
static void SaveGenericMethods(void *theEnv, struct constructHeader *theConstruct, void *userBuffer)
  {
   DEFGENERIC *gfunc = (DEFGENERIC *) theConstruct;
   const char *logicalName = (const char *) userBuffer;
   // Decided once for the whole generic before anything is written, because a collision can
   // involve any two of its methods and the choice has to hold for all of them.
   intBool withIndexes = MethodTextsWouldCollide(gfunc);

   for (unsigned i = 0; i < gfunc->mcnt; i++)
     {
      DEFMETHOD *meth = &gfunc->methods[i];
      // A method without a text has nothing to write, which covers the system methods.
      if (meth->ppForm == nullptr) continue;
      // A text that already names an index is written unchanged even when the indexes are wanted.
      if (withIndexes && (IndexInMethodText(meth->ppForm) == 0))
        { SaveMethodWithIndex(theEnv, logicalName, meth); }
      else
        { PrintInChunks(theEnv, logicalName, meth->ppForm); }
      EnvPrintRouter(theEnv, logicalName, "\n");
     }
  }

/* The methods come after every other construct of the module, so that
   their bodies may call anything the module defines. */
static void SaveDefmethods(void *theEnv, void *theModule, const char *logicalName)
  {
   // The walk hands on a plain void pointer, so the const of logicalName is cast away here and put
   // back in SaveGenericMethods, which does not write through it.
   DoForAllConstructsInModule(theEnv, theModule, SaveGenericMethods,
                              DefgenericData(theEnv)->ModuleItemIndex, FALSE, (void *) logicalName);
  }

static unsigned DefgenericWatchAccess(void *theEnv, int, unsigned newState, struct expr *argExprs)
  {
   return ConstructSetWatchAccess(theEnv, DefgenericData(theEnv)->ConstructEntry, newState,
                                  argExprs, EnvGetDefgenericWatch, EnvSetDefgenericWatch);
  }

static unsigned DefgenericWatchPrint(void *theEnv, const char *logName, int, struct expr *argExprs)
  {
   return ConstructPrintWatchAccess(theEnv, DefgenericData(theEnv)->ConstructEntry, logName,
                                    argExprs, EnvGetDefgenericWatch, EnvSetDefgenericWatch);
  }

/* One line of the method watch listing: the generic's name, the method's
   description and its state. */
static void PrintMethodWatchFlag(void *theEnv, const char *logName, DEFGENERIC *gfunc,
                                 DEFMETHOD *meth)
  {
   // One more than the description length, for the terminating null; PrintMethod is given the full
   // size.
   char buffer[METHOD_WATCH_DESCRIPTION_LENGTH + 1];

   EnvPrintRouter(theEnv, logName, EnvGetDefgenericName(theEnv, gfunc));
   EnvPrintRouter(theEnv, logName, " ");
   PrintMethod(theEnv, buffer, sizeof(buffer), meth);
   EnvPrintRouter(theEnv, logName, buffer);
   EnvPrintRouter(theEnv, logName, meth->trace ? " = on\n" : " = off\n");
  }

/* Sets the trace bit of the method, or prints its line (logName given). */
static void WatchOneMethod(void *theEnv, const char *logName, unsigned newState, DEFGENERIC *gfunc,
                           DEFMETHOD *meth)
  {
   // A null logName means "set" and any other means "print" in all the method watch helpers. When
   // printing, newState is not looked at.
   if (logName == nullptr) meth->trace = newState ? 1 : 0;
   else PrintMethodWatchFlag(theEnv, logName, gfunc, meth);
  }

/* One argument of the method watch: evaluated, with the type message for
   its position when it is not what the test accepts. */
static intBool MethodWatchArgument(void *theEnv, struct expr *argExp, const char *funcName,
                                   int argIndex, const char *expected, DATA_OBJECT *value,
                                   intBool (*accepts)(DATA_OBJECT *))
  {
   // A failed evaluation returns without a message from here; the type message is only for a value
   // that was obtained but has the wrong type.
   if (EvaluateExpression(theEnv, argExp, value)) return FALSE;
   if ((*accepts)(value)) return TRUE;
   ExpectedTypeError1(theEnv, funcName, argIndex, expected);
   return FALSE;
  }

static intBool IsSymbolValue(DATA_OBJECT *value)
  { return (value->type == SYMBOL) ? TRUE : FALSE; }

static intBool IsIntegerValue(DATA_OBJECT *value)
  { return (value->type == INTEGER) ? TRUE : FALSE; }

/* Every method of every generic of every module; the listing goes
   module by module. */
static void WatchEveryMethod(void *theEnv, const char *logName, unsigned newState)
  {
   WalkModuleItems(theEnv, nullptr, EnvGetNextDefgeneric,
      [&](struct defmodule *theModule)
        {
         // Headings belong to the listing only; setting the trace bits prints nothing.
         if (logName == nullptr) return;
         EnvPrintRouter(theEnv, logName, EnvGetDefmoduleName(theEnv, theModule));
         EnvPrintRouter(theEnv, logName, ":\n");
        },
      [&](void *theItem)
        {
         DEFGENERIC *gfunc = (DEFGENERIC *) theItem;
         for (unsigned i = 0; i < gfunc->mcnt; i++)
           {
            if (logName != nullptr) EnvPrintRouter(theEnv, logName, "   ");
            WatchOneMethod(theEnv, logName, newState, gfunc, &gfunc->methods[i]);
           }
         return TRUE;
        });
  }

/* Without arguments, every method (WatchEveryMethod); with arguments,
   generic names each followed by an optional method index. FALSE after an
   argument error. */
static unsigned DefmethodWatchSupport(void *theEnv, const char *funcName, const char *logName,
                                      unsigned newState, struct expr *argExprs)
  {
   // Whatever follows a generic name is read as its method index, so a name can stand without one
   // only as the last argument. "area 1 volume" acts on method 1 of area and on every method of
   // volume. The arguments are handled one after another, so what was set or printed for earlier
   // ones stays when a later one is in error.
   if (argExprs == nullptr)
     {
      WatchEveryMethod(theEnv, logName, newState);
      return TRUE;
     }

   /* Argument 1 of the command is the watch item itself. */
   int argIndex = 2;
   // The expression list and argIndex advance together, so that messages give the position the
   // user counts: the first name is argument 2, its index 3 and the next name 4.
   while (argExprs != nullptr)
     {
      DATA_OBJECT value;
      if (! MethodWatchArgument(theEnv, argExprs, funcName, argIndex, "generic function name",
                                &value, IsSymbolValue))
        { return FALSE; }
      DEFGENERIC *gfunc = LookupDefgenericByMdlOrScope(theEnv, DOToString(value));
      if (gfunc == nullptr)
        {
         ExpectedTypeError1(theEnv, funcName, argIndex, "generic function name");
         return FALSE;
        }
      argExprs = GetNextArgument(argExprs);
      argIndex++;

      if (argExprs == nullptr)
        {
         for (unsigned i = 0; i < gfunc->mcnt; i++)
           { WatchOneMethod(theEnv, logName, newState, gfunc, &gfunc->methods[i]); }
         break;
        }

      if (! MethodWatchArgument(theEnv, argExprs, funcName, argIndex, "method index", &value,
                                IsIntegerValue))
        { return FALSE; }
      // Turns the user's number into an array position. In a generic whose methods are ordered 3,
      // 1, the index 1 is found at position 1 and the index 3 at position 0.
      int position = FindMethodByIndex(gfunc, (long) DOToLong(value));
      if (position == -1)
        {
         ExpectedTypeError1(theEnv, funcName, argIndex, "method index");
         return FALSE;
        }
      WatchOneMethod(theEnv, logName, newState, gfunc, &gfunc->methods[position]);
      argExprs = GetNextArgument(argExprs);
      argIndex++;
     }
   return TRUE;
  }

static unsigned DefmethodWatchAccess(void *theEnv, int, unsigned newState, struct expr *argExprs)
  {
   // The command name serves the error messages only; the null logName is what selects setting
   // over printing.
   return DefmethodWatchSupport(theEnv, newState ? "watch" : "unwatch", nullptr, newState, argExprs);
  }

static unsigned DefmethodWatchPrint(void *theEnv, const char *logName, int, struct expr *argExprs)
  {
   return DefmethodWatchSupport(theEnv, "list-watch-items", logName, FALSE, argExprs);
  }

static void RegisterGenericFunctions(void *theEnv)
  {
   DEFINE_FUNCTION(theEnv, "undefgeneric", 'v', UndefgenericCommand, "11w");
   DEFINE_FUNCTION(theEnv, "undefmethod", 'v', UndefmethodCommand, "22*wg");
   DEFINE_FUNCTION(theEnv, "call-next-method", 'u', CallNextMethod, "00");
   DEFINE_FUNCTION(theEnv, "call-specific-method", 'u', CallSpecificMethod, "2**wi");
   DEFINE_FUNCTION(theEnv, "override-next-method", 'u', OverrideNextMethod, nullptr);
   DEFINE_FUNCTION(theEnv, "next-methodp", 'b', NextMethodP, "00");
   DEFINE_FUNCTION(theEnv, "(gnrc-current-arg)", 'u', GetGenericCurrentArgument, nullptr);
   DEFINE_FUNCTION(theEnv, "ppdefgeneric", 'v', PPDefgenericCommand, "11w");
   DEFINE_FUNCTION(theEnv, "list-defgenerics", 'v', ListDefgenericsCommand, "01");
   DEFINE_FUNCTION(theEnv, "ppdefmethod", 'v', PPDefmethodCommand, "22*wi");
   DEFINE_FUNCTION(theEnv, "list-defmethods", 'v', ListDefmethodsCommand, "01w");
   DEFINE_FUNCTION(theEnv, "preview-generic", 'v', PreviewGeneric, "1**w");
   DEFINE_FUNCTION(theEnv, "get-defgeneric-list", 'm', GetDefgenericListFunction, "01");
   DEFINE_FUNCTION(theEnv, "get-defmethod-list", 'm', GetDefmethodListCommand, "01w");
   DEFINE_FUNCTION(theEnv, "get-method-restrictions", 'm', GetMethodRestrictionsCommand, "22iw");
   DEFINE_FUNCTION(theEnv, "defgeneric-module", 'w', GetDefgenericModuleCommand, "11w");
   DEFINE_FUNCTION(theEnv, "type", 'u', ClassCommand, "11u");

   /* The method-calling functions pass their arguments on: sequences may
      be expanded in them, and no generic may take their names. */
   for (const char *name : { "call-next-method", "call-specific-method", "override-next-method",
                             "next-methodp" })
     { FuncSeqOvlFlags(theEnv, name, TRUE, FALSE); }
  }

void SetupGenericFunctions(void *theEnv)
  {
   // This has to come first: DefgenericData and everything stored below depend on the allocation.
   AllocateEnvironmentData(theEnv, DEFGENERIC_DATA, sizeof(struct defgenericData),
                           DeallocateDefgenericData);
   struct defgenericData *data = DefgenericData(theEnv);
   // The constant record is copied into the environment's data and the copy is installed, so each
   // environment has a descriptor of its own that lasts as long as that data.
   data->CallEntityRecord = GenericEntityRecord;
   InstallPrimitive(theEnv, &data->CallEntityRecord, GCALL);
   SetCallTargetLookup(theEnv, GCALL, FindCallableGeneric, nullptr);

   // The index and the construct entry below are kept because nearly all lookups, walks, listings
   // and deletions here go through one of them.
   data->ModuleItemIndex =
      RegisterModuleItem(theEnv, "defgeneric", AllocateDefgenericModule, FreeDefgenericModule,
                         BloadDefgenericModuleReference, DefgenericCModuleReference, EnvFindDefgeneric);
   data->ConstructEntry =
      AddConstruct(theEnv, "defgeneric", "defgenerics", ParseDefgeneric, EnvFindDefgeneric,
                   GetConstructNamePointer, GetConstructPPForm, GetConstructModuleItem,
                   EnvGetNextDefgeneric, SetNextConstruct, EnvIsDefgenericDeletable,
                   EnvUndefgeneric, RemoveDefgeneric);
   AddClearReadyFunction(theEnv, "defgeneric", ClearDefgenericsReady, CLEAR_REFUSAL_PRIORITY);
   AddPortConstructItem(theEnv, "defgeneric", SYMBOL);
   // Only a parser is given for defmethod. Methods are not constructs held by a module but entries
   // of a generic, so the lookup, walking and deletion functions of a construct have nothing to
   // work on and are null.
   AddConstruct(theEnv, "defmethod", "defmethods", ParseDefmethod, nullptr, nullptr, nullptr,
                nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
   // The two priorities place the generics ahead of the methods, which come last. Read back, a
   // generic is then known before the constructs that may call it and before its own methods.
   AddSaveFunction(theEnv, "defgeneric", SaveDefgenerics, 1000);
   AddSaveFunction(theEnv, "defmethod", SaveDefmethods, -1000);
   SetupGenericsBload(theEnv);
   SetupGenericsCompiler(theEnv);

   RegisterGenericFunctions(theEnv);

   // The watch items are given the addresses of flags inside the environment's data, so that block
   // must stay where it is while they are registered.
   AddWatchItem(theEnv, "generic-functions", 0, &data->WatchGenericFunctions, 34,
                DefgenericWatchAccess, DefgenericWatchPrint);
   AddWatchItem(theEnv, "methods", 0, &data->WatchMethods, 33,
                DefmethodWatchAccess, DefmethodWatchPrint);
  }

/********************/
/* Calls            */
/********************/

/* A call node has no printed form of its own. */
static void PrintGenericCall(void *, const char *, void *)
  {
  }

static intBool EvaluateGenericCall(void *theEnv, void *value, DATA_OBJECT *result)
  {
   // The call's arguments are passed on as expressions, not as values; evaluating them is left to
   // the dispatch.
   GenericDispatch(theEnv, (DEFGENERIC *) value, nullptr, nullptr, GetFirstArgument(), result);
   // Tells whether the value counts as true, apart from the value itself in result. Only the
   // symbol FALSE gives FALSE; the integer 0 or a string that reads "FALSE" gives TRUE. The symbol
   // is recognised by its address.
   return ((result->type == SYMBOL) && (result->value == EnvFalseSymbol(theEnv))) ? FALSE : TRUE;
  }

/********************/
/* Lookups          */
/********************/

void *EnvFindDefgeneric(void *theEnv, const char *name)
  { return FindNamedConstruct(theEnv, name, DefgenericData(theEnv)->ConstructEntry); }

DEFGENERIC *LookupDefgenericInScope(void *theEnv, const char *name)
  {
   return (DEFGENERIC *) LookupConstruct(theEnv, DefgenericData(theEnv)->ConstructEntry, name, FALSE);
  }

// Differs from LookupDefgenericInScope only in the last argument, TRUE, which lets the name carry
// a module. The commands here use this one, while resolving a call's name uses the other.
DEFGENERIC *LookupDefgenericByMdlOrScope(void *theEnv, const char *name)
  {
   return (DEFGENERIC *) LookupConstruct(theEnv, DefgenericData(theEnv)->ConstructEntry, name, TRUE);
  }

// A null ptr starts the walk and a null result ends it. The current generic must still exist when
// the next one is asked for.
void *EnvGetNextDefgeneric(void *theEnv, void *ptr)
  {
   return GetNextConstructItem(theEnv, (struct constructHeader *) ptr,
                               DefgenericData(theEnv)->ModuleItemIndex);
  }

unsigned EnvGetNextDefmethod(void *, void *ptr, unsigned theIndex)
  {
   DEFGENERIC *gfunc = (DEFGENERIC *) ptr;

   // Index 0 starts the walk and a result of 0 ends it, so 0 cannot be a method's index. The walk
   // follows the array and not the numbers: with methods ordered 3, 1, 2 the calls give 3, 1, 2
   // and then 0. An index the generic does not have gives 0 as well.
   if (theIndex == 0) return (gfunc->mcnt > 0) ? gfunc->methods[0].index : 0;

   int position = FindMethodByIndex(gfunc, theIndex);
   if ((position == -1) || ((unsigned) position + 1 >= gfunc->mcnt)) return 0;
   return gfunc->methods[position + 1].index;
  }

// For indexes known to exist: a missing one fails the assertion. The result points into the
// generic's array, so it should not be kept while methods are added or removed.
DEFMETHOD *GetDefmethodPointer(void *ptr, unsigned theIndex)
  {
   DEFGENERIC *gfunc = (DEFGENERIC *) ptr;
   int position = FindMethodByIndex(gfunc, (long) theIndex);
   VORTE_ASSERT(position != -1);
   return &gfunc->methods[position];
  }

/********************/
/* Deletion         */
/********************/

intBool EnvIsDefgenericDeletable(void *theEnv, void *ptr)
  {
   if (! ConstructsDeletable(theEnv)) return FALSE;
   // The busy count is raised by installed call nodes as well as by a running preview, so a
   // generic that another construct merely mentions cannot be deleted either.
   return (((DEFGENERIC *) ptr)->busy == 0) ? TRUE : FALSE;
  }

intBool EnvIsDefmethodDeletable(void *theEnv, void *ptr, unsigned theIndex)
  {
   if (! ConstructsDeletable(theEnv)) return FALSE;
   if (GetDefmethodPointer(ptr, theIndex)->system) return FALSE;
   // Looks for running methods and not at the busy count as for a whole generic: a generic that is
   // only referred to may lose a method, since call nodes point to the generic and not to its
   // methods.
   return MethodsExecuting((DEFGENERIC *) ptr) ? FALSE : TRUE;
  }

int EnvUndefgeneric(void *theEnv, void *vptr)
  {
   DEFGENERIC *gfunc = (DEFGENERIC *) vptr;

   if (gfunc == nullptr)
     {
      // The two results are taken separately so that the generics are cleared even when the
      // methods could not all be. Joining the calls themselves with && would skip the second one
      // after a failure.
      intBool methodsGone = ClearDefmethods(theEnv);
      intBool genericsGone = ClearDefgenerics(theEnv);
      return (methodsGone && genericsGone) ? TRUE : FALSE;
     }

   if (! EnvIsDefgenericDeletable(theEnv, gfunc)) return FALSE;
   // Unlinking uses the header inside the record, so it has to come before the record is freed.
   RemoveConstructFromModule(theEnv, &gfunc->header);
   RemoveDefgeneric(theEnv, gfunc);
   return TRUE;
  }

/* EnvUndefmethod for any index a command may give: 0 means all explicit
   methods, any other number names one. */
static intBool UndefmethodByNumber(void *theEnv, DEFGENERIC *gfunc, long mi)
  {
   // Checked ahead of everything else: while a binary image is loaded, no method is deleted,
   // whichever generic or index was named. A null generic is reported as "*".
   if (Bloaded(theEnv))
     {
      if (gfunc == nullptr)
        { PrintErrorIDFormatted(theEnv, "PRNTUTIL", 4, FALSE, "Unable to delete method *.\n"); }
      else
        {
         PrintErrorIDFormatted(theEnv, "PRNTUTIL", 4, FALSE, "Unable to delete method %s #%ld.\n",
                               EnvGetDefgenericName(theEnv, gfunc), mi);
        }
      return FALSE;
     }

   if (gfunc == nullptr)
     {
      // Without a generic, only "all methods of all generics" makes sense; a method number alone
      // names nothing.
      if (mi == 0) return ClearDefmethods(theEnv);
      PrintErrorIDFormatted(theEnv, "GENRCCOM", 3, FALSE, "Incomplete method specification for deletion.\n");
      return FALSE;
     }

   // Stands before the split between one method and all of them, so neither can be removed from
   // under a method that is running.
   if (MethodsExecuting(gfunc))
     {
      MethodAlterError(theEnv, gfunc);
      return FALSE;
     }

   if (mi == 0)
     {
      RemoveAllExplicitMethods(theEnv, gfunc);
      return TRUE;
     }

   // From here on mi names one method. It is a long, so a negative number from a command arrives
   // as it was typed and does not wrap round to a large index. A method that is not found ends the
   // deletion with FALSE.
   int position = CheckMethodExists(theEnv, "undefmethod", gfunc, mi);
   if (position == -1) return FALSE;
   RemoveDefgenericMethod(theEnv, gfunc, position);
   return TRUE;
  }

intBool EnvUndefmethod(void *theEnv, void *vptr, unsigned mi)
  { return UndefmethodByNumber(theEnv, (DEFGENERIC *) vptr, (long) mi); }

/********************/
/* Inspection       */
/********************/

void EnvGetDefmethodDescription(void *theEnv, char *buffer, size_t bufferSize, void *ptr,
                                unsigned theIndex)
  { PrintMethod(theEnv, buffer, bufferSize, GetDefmethodPointer(ptr, theIndex)); }

// Gives the method's own text, not a copy, so the caller must not free it. It is null for a method
// that has no text.
char *EnvGetDefmethodPPForm(void *, void *ptr, unsigned theIndex)
  { return GetDefmethodPointer(ptr, theIndex)->ppForm; }

unsigned EnvGetDefgenericWatch(void *, void *theGeneric)
  { return ((DEFGENERIC *) theGeneric)->trace; }

void EnvSetDefgenericWatch(void *, unsigned newState, void *theGeneric)
  { ((DEFGENERIC *) theGeneric)->trace = newState ? TRUE : FALSE; }

unsigned EnvGetDefmethodWatch(void *, void *theGeneric, unsigned theIndex)
  { return GetDefmethodPointer(theGeneric, theIndex)->trace; }

// The index must belong to an existing method, as GetDefmethodPointer requires; any nonzero
// newState is stored as 1.
void EnvSetDefmethodWatch(void *, unsigned newState, void *theGeneric, unsigned theIndex)
  { GetDefmethodPointer(theGeneric, theIndex)->trace = newState ? 1 : 0; }

/********************/
/* Listing          */
/********************/

void EnvListDefgenerics(void *theEnv, const char *logicalName, struct defmodule *theModule)
  { ListConstruct(theEnv, DefgenericData(theEnv)->ConstructEntry, logicalName, theModule); }

void EnvGetDefgenericList(void *theEnv, DATA_OBJECT_PTR returnValue, struct defmodule *theModule)
  { GetConstructList(theEnv, returnValue, DefgenericData(theEnv)->ConstructEntry, theModule); }

/* The generic's methods in precedence order, one line each; answers how
   many were listed. */
static long ListMethodsForGeneric(void *theEnv, const char *logicalName, DEFGENERIC *gfunc)
  {
   char buffer[METHOD_DESCRIPTION_LENGTH + 1];

   for (unsigned i = 0; i < gfunc->mcnt; i++)
     {
      EnvPrintRouter(theEnv, logicalName, EnvGetDefgenericName(theEnv, gfunc));
      EnvPrintRouter(theEnv, logicalName, " #");
      PrintMethod(theEnv, buffer, sizeof(buffer), &gfunc->methods[i]);
      EnvPrintRouter(theEnv, logicalName, buffer);
      EnvPrintRouter(theEnv, logicalName, "\n");
     }
   return (long) gfunc->mcnt;
  }

void EnvListDefmethods(void *theEnv, const char *logicalName, void *vptr)
  {
   long count = 0;

   if (vptr != nullptr)
     { count = ListMethodsForGeneric(theEnv, logicalName, (DEFGENERIC *) vptr); }
   else
     {
      // The loop advances in its body because the blank line goes between generics only: it is
      // printed once the next generic is known to exist, so none follows the last.
      for (void *gfunc = EnvGetNextDefgeneric(theEnv, nullptr); gfunc != nullptr;)
        {
         count += ListMethodsForGeneric(theEnv, logicalName, (DEFGENERIC *) gfunc);
         gfunc = EnvGetNextDefgeneric(theEnv, gfunc);
         if (gfunc != nullptr) EnvPrintRouter(theEnv, logicalName, "\n");
        }
     }
   PrintTally(theEnv, logicalName, count, "method", "methods");
  }

void EnvGetDefmethodList(void *theEnv, void *vgfunc, DATA_OBJECT_PTR returnValue)
  {
   DEFGENERIC *only = (DEFGENERIC *) vgfunc;
   // Lets one loop serve both uses. With a generic given, it yields that generic for a null
   // argument and then null, so the loop runs once; without one, it steps through the generics.
   auto nextGeneric = [&](void *gfunc) -> void *
     {
      if (only != nullptr) return (gfunc == nullptr) ? only : nullptr;
      return EnvGetNextDefgeneric(theEnv, gfunc);
     };

   unsigned long count = 0;
   // A first pass only counts, because the multifield needs its length when it is created. The
   // second pass must visit the same generics in the same order to fill it exactly.
   for (void *gfunc = nextGeneric(nullptr); gfunc != nullptr; gfunc = nextGeneric(gfunc))
     { count += ((DEFGENERIC *) gfunc)->mcnt; }

   void *theList = EnvCreateMultifield(theEnv, (long) (count * 2));
   // Fields are numbered from 1 and each method takes two, the generic's name and then the
   // method's index. Three methods fill fields 1 to 6.
   long position = 1;
   for (void *gfunc = nextGeneric(nullptr); gfunc != nullptr; gfunc = nextGeneric(gfunc))
     {
      DEFGENERIC *theGeneric = (DEFGENERIC *) gfunc;
      for (unsigned i = 0; i < theGeneric->mcnt; i++)
        {
         SetMFType(theList, position, SYMBOL);
         SetMFValue(theList, position++, GetConstructNamePointer(&theGeneric->header));
         SetMFType(theList, position, INTEGER);
         SetMFValue(theList, position++, EnvAddLong(theEnv, (vorteInteger) theGeneric->methods[i].index));
        }
     }
   // The range here counts from 0, unlike the field positions above. Without any methods it runs
   // from 0 to -1, which is the empty multifield.
   SetResultMultifield(returnValue, theList, 0, (long) (count * 2) - 1);
  }

void EnvGetMethodRestrictions(void *theEnv, void *vgfunc, unsigned mi, DATA_OBJECT_PTR result)
  {
   DEFMETHOD *meth = GetDefmethodPointer(vgfunc, mi);

   // Three leading numbers, then for each restriction a field telling where its description
   // starts, a query flag, a class count and one name per class. The first of these four groups
   // together, ahead of all descriptions. One restriction with 2 classes needs 3 + 3 + 2 = 8
   // fields.
   long size = 3;
   for (int i = 0; i < meth->restrictionCount; i++)
     { size += 3 + (long) meth->restrictions[i].tcnt; }

   void *theList = EnvCreateMultifield(theEnv, size);
   auto putInteger = [&](long position, long number)
     {
      SetMFType(theList, position, INTEGER);
      SetMFValue(theList, position, EnvAddLong(theEnv, (vorteInteger) number));
     };

   putInteger(1, meth->minRestrictions);
   putInteger(2, meth->maxRestrictions);
   putInteger(3, meth->restrictionCount);

   // The descriptions start after the 3 leading numbers and the start fields. Two restrictions
   // with 1 and 0 classes begin at 6: field 4 holds 6, fields 6 to 8 hold flag, count and class,
   // field 5 holds 9, and fields 9 and 10 hold flag and a count of 0.
   long position = 4 + meth->restrictionCount;
   for (int i = 0; i < meth->restrictionCount; i++)
     {
      RESTRICTION *rptr = &meth->restrictions[i];
      // Must come before position moves on, since it records where this restriction's flag is
      // about to go.
      putInteger(4 + i, position);
      SetMFType(theList, position, SYMBOL);
      SetMFValue(theList, position++, (rptr->query != nullptr) ? EnvTrueSymbol(theEnv)
                                                             : EnvFalseSymbol(theEnv));
      putInteger(position++, (long) rptr->tcnt);
      for (unsigned j = 0; j < rptr->tcnt; j++)
        {
         SetMFType(theList, position, SYMBOL);
         SetMFValue(theList, position++, GetConstructNamePointer(&rptr->types[j]->header));
        }
     }
   SetResultMultifield(result, theList, 0, size - 1);
  }

/********************/
/* Commands         */
/********************/

void UndefgenericCommand(void *theEnv)
  { UndefconstructCommand(theEnv, "undefgeneric", DefgenericData(theEnv)->ConstructEntry); }

void UndefmethodCommand(void *theEnv)
  {
   DATA_OBJECT temp;

   if (! EnvArgTypeCheck(theEnv, "undefmethod", 1, SYMBOL, &temp)) return;
   const char *gname = DOToString(temp);
   DEFGENERIC *gfunc = LookupDefgenericByMdlOrScope(theEnv, gname);
   // The lookup goes first, so a generic that is itself named * is taken as that generic. Only
   // when there is none does * stand for every generic, passed on as a null gfunc.
   if ((gfunc == nullptr) && (std::strcmp(gname, "*") != 0))
     {
      PrintErrorIDFormatted(theEnv, "GENRCCOM", 1, FALSE,
                            "No such generic function %s in function undefmethod.\n", gname);
      return;
     }

   // Read without a type check because the second argument may be either a symbol or an integer;
   // the tests below sort it out.
   EnvRtnUnknown(theEnv, 2, &temp);
   long mi;
   // The symbol * becomes 0, the number for all explicit methods. A typed 0 is refused below, so
   // that it cannot delete everything by mistake: "undefmethod area 0" is an error, "undefmethod
   // area *" clears area.
   if ((temp.type == SYMBOL) && (std::strcmp(DOToString(temp), "*") == 0))
     { mi = 0; }
   else if ((temp.type == INTEGER) && (DOToLong(temp) != 0))
     { mi = (long) DOToLong(temp); }
   else
     {
      PrintErrorIDFormatted(theEnv, "GENRCCOM", 2, FALSE,
                            "Expected a valid method index in function undefmethod.\n");
      return;
     }
   UndefmethodByNumber(theEnv, gfunc, mi);
  }

void PPDefgenericCommand(void *theEnv)
  { PPConstructCommand(theEnv, "ppdefgeneric", DefgenericData(theEnv)->ConstructEntry); }

void ListDefgenericsCommand(void *theEnv)
  { ListConstructCommand(theEnv, "list-defgenerics", DefgenericData(theEnv)->ConstructEntry); }

void GetDefgenericListFunction(void *theEnv, DATA_OBJECT_PTR returnValue)
  {
   GetConstructListFunction(theEnv, "get-defgeneric-list", returnValue,
                            DefgenericData(theEnv)->ConstructEntry);
  }

void *GetDefgenericModuleCommand(void *theEnv)
  {
   return GetConstructModuleCommand(theEnv, "defgeneric-module", DefgenericData(theEnv)->ConstructEntry);
  }

/* The generic and method position the two arguments of a method command
   name; FALSE after an error. */
static intBool MethodArguments(void *theEnv, const char *fname, DEFGENERIC **gfunc, int *position)
  {
   // The second argument is looked at only once the generic is known. On TRUE both results are
   // set, and position is a place in the methods array, not the index the user gave.
   DATA_OBJECT temp;

   if (! EnvArgTypeCheck(theEnv, fname, 1, SYMBOL, &temp)) return FALSE;
   *gfunc = CheckGenericExists(theEnv, fname, DOToString(temp));
   if (*gfunc == nullptr) return FALSE;
   if (! EnvArgTypeCheck(theEnv, fname, 2, INTEGER, &temp)) return FALSE;
   *position = CheckMethodExists(theEnv, fname, *gfunc, (long) DOToLong(temp));
   return (*position != -1) ? TRUE : FALSE;
  }

void PPDefmethodCommand(void *theEnv)
  {
   DEFGENERIC *gfunc;
   int position;

   if (! MethodArguments(theEnv, "ppdefmethod", &gfunc, &position)) return;
   char *ppForm = gfunc->methods[position].ppForm;
   // A method without a text prints nothing and gives no error.
   if (ppForm != nullptr) PrintInChunks(theEnv, WDISPLAY, ppForm);
  }

/* The generic the optional name argument gives: none without the
   argument; FALSE after an error. */
static intBool OptionalGenericArgument(void *theEnv, const char *fname, DEFGENERIC **gfunc)
  {
   // A null generic comes with TRUE when the argument was left out and with FALSE after an error,
   // so callers have to test the return value and not the pointer.
   DATA_OBJECT temp;

   *gfunc = nullptr;
   if (EnvRtnArgCount(theEnv) == 0) return TRUE;
   if (! EnvArgTypeCheck(theEnv, fname, 1, SYMBOL, &temp)) return FALSE;
   *gfunc = CheckGenericExists(theEnv, fname, DOToString(temp));
   return (*gfunc != nullptr) ? TRUE : FALSE;
  }

void ListDefmethodsCommand(void *theEnv)
  {
   DEFGENERIC *gfunc;
   if (OptionalGenericArgument(theEnv, "list-defmethods", &gfunc))
     { EnvListDefmethods(theEnv, WDISPLAY, gfunc); }
  }

void GetDefmethodListCommand(void *theEnv, DATA_OBJECT_PTR returnValue)
  {
   DEFGENERIC *gfunc;
   if (! OptionalGenericArgument(theEnv, "get-defmethod-list", &gfunc))
     {
      // The result must hold something even after an error, so it is set to the multifield error
      // value.
      EnvSetMultifieldErrorValue(theEnv, returnValue);
      return;
     }
   EnvGetDefmethodList(theEnv, gfunc, returnValue);
  }

void GetMethodRestrictionsCommand(void *theEnv, DATA_OBJECT_PTR result)
  {
   DEFGENERIC *gfunc;
   int position;

   if (! MethodArguments(theEnv, "get-method-restrictions", &gfunc, &position))
     {
      EnvSetMultifieldErrorValue(theEnv, result);
      return;
     }
   // The position is turned back into an index because EnvGetMethodRestrictions takes one and
   // looks the method up again.
   EnvGetMethodRestrictions(theEnv, gfunc, gfunc->methods[position].index, result);
  }

/* The arguments after the name are evaluated into a procedure frame, as
   for a call, and each method is tested against them without running. */
void PreviewGeneric(void *theEnv)
  {
   DATA_OBJECT temp;

   // Cleared so that the test after the arguments are pushed sees only errors raised by this
   // preview.
   SetEvaluationError(theEnv, FALSE);
   if (! EnvArgTypeCheck(theEnv, "preview-generic", 1, SYMBOL, &temp)) return;
   DEFGENERIC *gfunc = LookupDefgenericByMdlOrScope(theEnv, DOToString(temp));
   if (gfunc == nullptr)
     {
      PrintErrorIDFormatted(theEnv, "GENRCFUN", 3, FALSE,
                            "Unable to find generic function %s in function preview-generic.\n",
                            DOToString(temp));
      return;
     }

   // The returns above come before any state is changed, so they have nothing to put back. From
   // here on there is a single way out, which undoes every change.
   struct defgenericData *data = DefgenericData(theEnv);
   int oldExecuting = ExecutingConstruct(theEnv);
   SetExecutingConstruct(theEnv, TRUE);
   DEFGENERIC *previousGeneric = data->ExecutingGeneric;
   DEFMETHOD *previousMethod = data->ExecutingMethod;
   EvaluationData(theEnv)->EvaluationDepth++;
   // Raised before the arguments are evaluated, since they may run anything: with busy above 0,
   // EnvIsDefgenericDeletable refuses to let them delete the generic being previewed.
   gfunc->busy++;
   data->CallsInProgress++;

   // The first argument is the generic's name; the call's own arguments start at the second.
   struct expr *arguments = GetNextArgument(GetFirstArgument());
   PushProcParameters(theEnv, arguments, CountArguments(arguments),
                      EnvGetDefgenericName(theEnv, gfunc), "generic function", UnboundMethodErr);
   // After an error in the arguments there is no frame to pop, so both the display and the pop are
   // skipped, while the counts below are still put back.
   if (! GetEvaluationError(theEnv))
     {
      // Set only after the arguments are evaluated, so that they still see the caller's generic
      // and method as the current ones. The method is null because no method runs in a preview.
      data->ExecutingGeneric = gfunc;
      data->ExecutingMethod = nullptr;
      DisplayGenericCore(theEnv, gfunc);
      PopProcParameters(theEnv);
     }

   /* What the preview evaluated has put its own counts back. */
   VORTE_ASSERT((gfunc->busy > 0) && (data->CallsInProgress > 0));
   data->CallsInProgress--;
   gfunc->busy--;
   EvaluationData(theEnv)->EvaluationDepth--;
   // Put back on the error path too, where they are unchanged and the assignments do no harm.
   data->ExecutingGeneric = previousGeneric;
   data->ExecutingMethod = previousMethod;
   SetExecutingConstruct(theEnv, oldExecuting);
  }
