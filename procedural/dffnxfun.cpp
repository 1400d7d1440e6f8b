/*
 * Registers deffunctions as a construct kind and manages their records from lookup and saving to
 * deletion. Setup hands callbacks to the shared construct, watch, save and evaluation machinery,
 * and most commands then just pass the registered construct descriptor back to shared routines.
 * Evaluating a PCALL node leads to CallDeffunction. Two counters on each record steer deletion:
 * busy counts references from installed expressions and executing counts running calls. A body
 * must be deinstalled before its record is freed, so that the deffunctions it calls lose those
 * references.
 */
#include "dffnxfun.h"

#include "argacces.h"
#include "bload.h"
#include "constrct.h"
#include "cstrccom.h"
#include "dffnxbin.h"
#include "dffnxcmp.h"
#include "cstrcpsr.h"
#include "dffnxexe.h"
#include "dffnxpsr.h"
#include "exprnpsr.h"
#include "extnfunc.h"
#include "memalloc.h"
#include "prntutil.h"
#include "router.h"
#include "watch.h"

// Declared ahead because the type descriptor below takes their addresses.
static void PrintDeffunctionCall(void *theEnv, const char *logName, void *value);
static intBool EvaluateDeffunctionCall(void *theEnv, void *value, DATA_OBJECT *result);
static void DecrementDeffunctionBusyCount(void *theEnv, void *value);
static void IncrementDeffunctionBusyCount(void *theEnv, void *value);

/* The type descriptor of deffunction calls (PCALL nodes): the node's value
   is the deffunction, its arguments are the call's argument expressions. */
static const struct entityRecord DeffunctionEntityRecord =
  { "PCALL", PCALL, 0, 0, 1,
    PrintDeffunctionCall, PrintDeffunctionCall, nullptr, EvaluateDeffunctionCall,
    nullptr, DecrementDeffunctionBusyCount, IncrementDeffunctionBusyCount,
    nullptr, nullptr, nullptr, nullptr, nullptr };

/********************/
/* Set-up           */
/********************/

/* The deffunction that a call of the name reaches. */
static void *FindCallableDeffunction(void *theEnv, const char *name)
  { return LookupDeffunctionInScope(theEnv, name); }

static void *AllocateModule(void *theEnv)
  { return get_struct(theEnv, deffunctionModule); }

static void ReturnModule(void *theEnv, void *theItem)
  {
   // The header routine still reads the item, so the item itself is returned to the pool only
   // afterwards.
   FreeConstructHeaderModule(theEnv, (struct defmoduleItemHeader *) theItem,
                             DeffunctionData(theEnv)->DeffunctionConstruct);
   rtn_struct(theEnv, deffunctionModule, theItem);
  }

/* Environment tear-down frees the records without touching the shared
   tables, which are torn down on their own. */
static void DestroyDeffunctionAction(void *theEnv, struct constructHeader *theConstruct, void *)
  {
   DEFFUNCTION *dptr = (DEFFUNCTION *) theConstruct;

   // There is no ExpressionDeinstall here, unlike in ReleaseDeffunctionBody: it would lower the
   // busy count of each called deffunction, whose record this same walk may already have freed.
   ReturnPackedExpression(theEnv, dptr->code);
   DestroyConstructHeader(theEnv, &dptr->header);
   rtn_struct(theEnv, deffunctionStruct, dptr);
  }

static void DeallocateDeffunctionData(void *theEnv)
  {
   // Deffunctions of a loaded binary image sit in the arrays described in dffnxbin.h, so they are
   // not returned one record at a time.
   if (Bloaded(theEnv)) return;

   DestroyConstructKind(theEnv, DestroyDeffunctionAction, DeffunctionData(theEnv)->DeffunctionModuleIndex,
                        sizeof(struct deffunctionModule));
  }

static void NoteExecutingDeffunction(void *, struct constructHeader *theConstruct, void *userBuffer)
  {
   // The flag is only ever raised, so one running deffunction is enough whatever comes after it.
   // The caller must start it at FALSE.
   if (((DEFFUNCTION *) theConstruct)->executing > 0) *((intBool *) userBuffer) = TRUE;
  }

/* Clear must wait until no deffunction runs, in any module; a call counts
   from the evaluation of its arguments on. */
static int ClearDeffunctionsReady(void *theEnv)
  {
   intBool executing = FALSE;
   DoForAllConstructs(theEnv, NoteExecutingDeffunction, DeffunctionData(theEnv)->DeffunctionModuleIndex,
                      FALSE, &executing);
   return executing ? FALSE : TRUE;
  }

static void SaveDeffunctions(void *theEnv, void *theModule, const char *logicalName)
  { SaveConstruct(theEnv, theModule, logicalName, DeffunctionData(theEnv)->DeffunctionConstruct); }

/* Writes "(deffunction MODULE::name (?p0 ?p1 $?wildargs))" and an empty
   line: loading a saved file thus declares every deffunction before any
   body or other construct calls it. */
static void SaveDeffunctionHeader(void *theEnv, struct constructHeader *theConstruct, void *userBuffer)
  {
   DEFFUNCTION *dptr = (DEFFUNCTION *) theConstruct;
   const char *logicalName = (const char *) userBuffer;

   // A deffunction without a pretty-print form gets no header either. That is the case for one
   // only declared, one emptied by a partial deletion, and one defined while memory is being
   // conserved.
   if (dptr->header.ppForm == nullptr) return;

   EnvPrintRouter(theEnv, logicalName, "(deffunction ");
   EnvPrintRouter(theEnv, logicalName, EnvGetDefmoduleName(theEnv, dptr->header.whichModule->theModule));
   EnvPrintRouter(theEnv, logicalName, "::");
   EnvPrintRouter(theEnv, logicalName, EnvGetDeffunctionName(theEnv, dptr));
   EnvPrintRouter(theEnv, logicalName, " (");
   // With a minimum of 2 and a maximum of -1 the list becomes "(?p0 ?p1 $?wildargs)"; with both at
   // 0 it is "()". The names are made up from the position, since only the number of parameters
   // matters to calls read before the real definition.
   for (int i = 0; i < dptr->minNumberOfParameters; i++)
     {
      if (i > 0) EnvPrintRouter(theEnv, logicalName, " ");
      EnvPrintRouter(theEnv, logicalName, "?p");
      PrintLongInteger(theEnv, logicalName, (vorteInteger) i);
     }
   // The separating space is needed only after a regular parameter, so a lone wildcard gives
   // "($?wildargs)". The second parenthesis written in either branch closes the construct.
   if (dptr->maxNumberOfParameters == -1)
     {
      if (dptr->minNumberOfParameters > 0) EnvPrintRouter(theEnv, logicalName, " ");
      EnvPrintRouter(theEnv, logicalName, "$?wildargs))\n\n");
     }
   else
     { EnvPrintRouter(theEnv, logicalName, "))\n\n"); }
  }

static void SaveDeffunctionHeaders(void *theEnv, void *theModule, const char *logicalName)
  {
   // The logical name travels as the user buffer; the cast drops const only for the trip, and
   // SaveDeffunctionHeader restores it.
   DoForAllConstructsInModule(theEnv, theModule, SaveDeffunctionHeader,
                              DeffunctionData(theEnv)->DeffunctionModuleIndex, FALSE,
                              (void *) logicalName);
  }

static unsigned DeffunctionWatchAccess(void *theEnv, int, unsigned newState, struct expr *argExprs)
  {
   return ConstructSetWatchAccess(theEnv, DeffunctionData(theEnv)->DeffunctionConstruct, newState,
                                  argExprs, EnvGetDeffunctionWatch, EnvSetDeffunctionWatch);
  }

static unsigned DeffunctionWatchPrint(void *theEnv, const char *logName, int, struct expr *argExprs)
  {
   return ConstructPrintWatchAccess(theEnv, DeffunctionData(theEnv)->DeffunctionConstruct, logName,
                                    argExprs, EnvGetDeffunctionWatch, EnvSetDeffunctionWatch);
  }

void SetupDeffunctions(void *theEnv)
  {
   // This must come first: the steps below store into the environment data or read the module
   // index and construct descriptor from it.
   AllocateEnvironmentData(theEnv, DEFFUNCTION_DATA, sizeof(struct deffunctionData),
                           DeallocateDeffunctionData);
   struct deffunctionData *data = DeffunctionData(theEnv);
   // Each environment gets its own copy of the descriptor, and the address of that copy is what
   // gets installed.
   data->DeffunctionEntityRecord = DeffunctionEntityRecord;
   InstallPrimitive(theEnv, &data->DeffunctionEntityRecord, PCALL);
   AddConstructReferenceType(theEnv, PCALL);
   // Calls are resolved by scope and checked for argument count through these two functions;
   // CallDeffunction repeats the same count check at run time.
   SetCallTargetLookup(theEnv, PCALL, FindCallableDeffunction, CheckDeffunctionCall);

   data->DeffunctionModuleIndex =
      RegisterModuleItem(theEnv, "deffunction", AllocateModule, ReturnModule,
                         BloadDeffunctionModuleReference, DeffunctionCModuleReference,
                         EnvFindDeffunction);
   data->DeffunctionConstruct =
      AddConstruct(theEnv, "deffunction", "deffunctions", ParseDeffunction, EnvFindDeffunction,
                   GetConstructNamePointer, GetConstructPPForm, GetConstructModuleItem,
                   EnvGetNextDeffunction, SetNextConstruct, EnvIsDeffunctionDeletable,
                   EnvUndeffunction, RemoveDeffunction);
   AddClearReadyFunction(theEnv, "deffunction", ClearDeffunctionsReady, 0);
   // The priority of 1000 against 0 puts the headers ahead of the full definitions in a saved
   // file.
   AddSaveFunction(theEnv, "deffunction-headers", SaveDeffunctionHeaders, 1000);
   AddSaveFunction(theEnv, "deffunctions", SaveDeffunctions, 0);
   AddPortConstructItem(theEnv, "deffunction", SYMBOL);
   SetupDeffunctionsBload(theEnv);
   SetupDeffunctionCompiler(theEnv);

   DEFINE_FUNCTION(theEnv, "undeffunction", 'v', UndeffunctionCommand, "11w");
   DEFINE_FUNCTION(theEnv, "list-deffunctions", 'v', ListDeffunctionsCommand, "01");
   DEFINE_FUNCTION(theEnv, "ppdeffunction", 'v', PPDeffunctionCommand, "11w");
   DEFINE_FUNCTION(theEnv, "get-deffunction-list", 'm', GetDeffunctionListFunction, "01");
   DEFINE_FUNCTION(theEnv, "deffunction-module", 'w', GetDeffunctionModuleCommand, "11w");

   // AddDeffunction also reads this flag, so a deffunction defined while the item is on starts out
   // traced.
   AddWatchItem(theEnv, "deffunctions", 0, &data->WatchDeffunctions, 32,
                DeffunctionWatchAccess, DeffunctionWatchPrint);
  }

/********************/
/* Calls            */
/********************/

/* A call node has no printed form of its own. */
static void PrintDeffunctionCall(void *, const char *, void *)
  {
  }

static intBool EvaluateDeffunctionCall(void *theEnv, void *value, DATA_OBJECT *result)
  {
   CallDeffunction(theEnv, (DEFFUNCTION *) value, GetFirstArgument(), result);
   // Only the symbol FALSE counts as false. The type is compared as well as the value, so the
   // number 0 and the string "FALSE" both give TRUE.
   return ((result->type == SYMBOL) && (result->value == EnvFalseSymbol(theEnv))) ? FALSE : TRUE;
  }

/* While clear runs, the deffunction a reference names may already be gone. */
static void DecrementDeffunctionBusyCount(void *theEnv, void *value)
  {
   if (! ConstructData(theEnv)->ClearInProgress) ((DEFFUNCTION *) value)->busy--;
  }

// Runs for a PCALL node when its expression is installed. While the count is above zero the record
// must stay allocated, because the node holds a direct pointer to it.
static void IncrementDeffunctionBusyCount(void *, void *value)
  { ((DEFFUNCTION *) value)->busy++; }

intBool CheckDeffunctionCall(void *theEnv, void *vdptr, int args)
  {
   DEFFUNCTION *dptr = (DEFFUNCTION *) vdptr;
   // A missing deffunction fails without printing a count error.
   if (dptr == nullptr) return FALSE;

   // The maximum is either -1 or equal to the minimum, so testing for the wildcard is enough. With
   // a minimum of 2 and a wildcard, 2 or 5 arguments pass; without the wildcard only 2 do.
   intBool wildcard = (dptr->maxNumberOfParameters == -1);
   if ((args == dptr->minNumberOfParameters) || ((args > dptr->minNumberOfParameters) && wildcard))
     { return TRUE; }

   // Too few arguments for a wildcard list are reported as "at least". A fixed list reports
   // "exactly", whether the call had too few or too many.
   int relation = ((args < dptr->minNumberOfParameters) && wildcard) ? AT_LEAST : EXACTLY;
   ExpectedCountError(theEnv, EnvGetDeffunctionName(theEnv, dptr), relation,
                      dptr->minNumberOfParameters);
   return FALSE;
  }

/********************/
/* Lookups          */
/********************/

void *EnvFindDeffunction(void *theEnv, const char *name)
  { return FindNamedConstruct(theEnv, name, DeffunctionData(theEnv)->DeffunctionConstruct); }

DEFFUNCTION *LookupDeffunctionInScope(void *theEnv, const char *name)
  {
   return (DEFFUNCTION *) LookupConstruct(theEnv, DeffunctionData(theEnv)->DeffunctionConstruct,
                                          name, FALSE);
  }

DEFFUNCTION *LookupDeffunctionByMdlOrScope(void *theEnv, const char *name)
  {
   return (DEFFUNCTION *) LookupConstruct(theEnv, DeffunctionData(theEnv)->DeffunctionConstruct,
                                          name, TRUE);
  }

void *EnvGetNextDeffunction(void *theEnv, void *ptr)
  {
   // A null pointer starts the walk at the first deffunction of the current module, as
   // RemoveAllDeffunctions does.
   return GetNextConstructItem(theEnv, (struct constructHeader *) ptr,
                               DeffunctionData(theEnv)->DeffunctionModuleIndex);
  }

/********************/
/* Deletion         */
/********************/

intBool EnvIsDeffunctionDeletable(void *theEnv, void *ptr)
  {
   DEFFUNCTION *dptr = (DEFFUNCTION *) ptr;

   if (! ConstructsDeletable(theEnv)) return FALSE;
   // Calls a deffunction makes to itself are left out of busy, so recursion alone does not prevent
   // its deletion.
   return ((dptr->busy == 0) && (dptr->executing == 0)) ? TRUE : FALSE;
  }

void ReleaseDeffunctionBody(void *theEnv, DEFFUNCTION *dptr)
  {
   if (dptr->code == nullptr) return;

   // Deinstalling lowers busy once for each call in the body, including recursive ones that
   // InstallDeffunctionBody never counted. With busy at 1 and two recursive calls, the unsigned
   // count would wrap to 4294967295; putting the saved value back keeps it at 1.
   std::uint32_t ownBusy = dptr->busy;
   ExpressionDeinstall(theEnv, dptr->code);
   dptr->busy = ownBusy;
   ReturnPackedExpression(theEnv, dptr->code);
   // Clearing the pointer makes a second release harmless, which matters when
   // RemoveAllDeffunctions empties a body and RemoveDeffunction later releases it again.
   dptr->code = nullptr;
  }

void RemoveDeffunction(void *theEnv, void *vdptr)
  {
   DEFFUNCTION *dptr = (DEFFUNCTION *) vdptr;
   if (dptr == nullptr) return;
   /* Deletion and clear wait for a running deffunction to return. */
   VORTE_ASSERT(dptr->executing == 0);

   // The body goes first because deinstalling a recursive call still writes to this record's busy
   // count.
   ReleaseDeffunctionBody(theEnv, dptr);
   DeinstallConstructHeader(theEnv, &dptr->header);
   rtn_struct(theEnv, deffunctionStruct, dptr);
  }

static void UnlinkAndRemoveDeffunction(void *theEnv, DEFFUNCTION *dptr)
  {
   // Unlinking needs the header, so it has to happen before the record is freed. RemoveDeffunction
   // does not unlink by itself.
   RemoveConstructFromModule(theEnv, &dptr->header);
   RemoveDeffunction(theEnv, dptr);
  }

static void PartialDeletionWarning(void *theEnv, DEFFUNCTION *dptr)
  {
   PrintWarningID(theEnv, "DFFNXFUN", 1, FALSE);
   EnvPrintRouter(theEnv, WWARNING, "Deffunction ");
   EnvPrintRouter(theEnv, WWARNING, EnvGetDeffunctionName(theEnv, dptr));
   EnvPrintRouter(theEnv, WWARNING, " only partially deleted due to usage by other constructs.\n");
  }

/* Two passes over the current module: the first drops every body that is
   not running, which releases the references those bodies held on other
   deffunctions; the second frees each one no longer referenced and empties
   the others. Running deffunctions are left whole. */
static intBool RemoveAllDeffunctions(void *theEnv)
  {
   intBool success = TRUE;

   // Suppose A calls B and B comes first in the list. Freeing in a single pass would find B still
   // referenced; once this loop has dropped A's body, B's count is 0 and the second loop can free
   // it.
   for (DEFFUNCTION *dptr = (DEFFUNCTION *) EnvGetNextDeffunction(theEnv, nullptr);
        dptr != nullptr;
        dptr = (DEFFUNCTION *) EnvGetNextDeffunction(theEnv, dptr))
     {
      // The body kept here goes on holding its references, so the deffunctions it calls stay busy
      // and are only emptied below.
      if (dptr->executing > 0)
        {
         CantDeleteItemErrorMessage(theEnv, "deffunction", EnvGetDeffunctionName(theEnv, dptr));
         success = FALSE;
        }
      else
        { ReleaseDeffunctionBody(theEnv, dptr); }
     }

   DEFFUNCTION *dptr = (DEFFUNCTION *) EnvGetNextDeffunction(theEnv, nullptr);
   while (dptr != nullptr)
     {
      // The successor is fetched first because the current record may be freed in this step.
      DEFFUNCTION *nextOne = (DEFFUNCTION *) EnvGetNextDeffunction(theEnv, dptr);
      if (dptr->executing == 0)
        {
         // The body is already gone, but a PCALL node elsewhere still points at the record, so it
         // stays in the module as a bare declaration. Dropping its form also keeps
         // SaveDeffunctionHeader from writing it out.
         if (dptr->busy > 0)
           {
            PartialDeletionWarning(theEnv, dptr);
            SetConstructPPForm(theEnv, &dptr->header, nullptr);
            success = FALSE;
           }
         else
           { UnlinkAndRemoveDeffunction(theEnv, dptr); }
        }
      dptr = nextOne;
     }

   return success;
  }

int EnvUndeffunction(void *theEnv, void *vptr)
  {
   // Nothing can be deleted, singly or all together, while a binary image is loaded.
   if (Bloaded(theEnv)) return FALSE;
   if (vptr != nullptr)
     { return Undefconstruct(theEnv, vptr, DeffunctionData(theEnv)->DeffunctionConstruct); }

   // The answer is FALSE when even one deffunction was running or remained referenced, although
   // the others have been deleted by then.
   intBool success = RemoveAllDeffunctions(theEnv);
   CleanupAfterHostOperation(theEnv);
   return success;
  }

/********************/
/* Commands         */
/********************/

void UndeffunctionCommand(void *theEnv)
  { UndefconstructCommand(theEnv, "undeffunction", DeffunctionData(theEnv)->DeffunctionConstruct); }

void *GetDeffunctionModuleCommand(void *theEnv)
  {
   return GetConstructModuleCommand(theEnv, "deffunction-module",
                                    DeffunctionData(theEnv)->DeffunctionConstruct);
  }

void PPDeffunctionCommand(void *theEnv)
  { PPConstructCommand(theEnv, "ppdeffunction", DeffunctionData(theEnv)->DeffunctionConstruct); }

void ListDeffunctionsCommand(void *theEnv)
  { ListConstructCommand(theEnv, "list-deffunctions", DeffunctionData(theEnv)->DeffunctionConstruct); }

void EnvListDeffunctions(void *theEnv, const char *logicalName, void *theModule)
  {
   ListConstruct(theEnv, DeffunctionData(theEnv)->DeffunctionConstruct, logicalName,
                 (struct defmodule *) theModule);
  }

void GetDeffunctionListFunction(void *theEnv, DATA_OBJECT_PTR returnValue)
  {
   GetConstructListFunction(theEnv, "get-deffunction-list", returnValue,
                            DeffunctionData(theEnv)->DeffunctionConstruct);
  }

void EnvGetDeffunctionList(void *theEnv, DATA_OBJECT_PTR returnValue, void *theModule)
  {
   // Host programs name the module directly here, while GetDeffunctionListFunction serves the
   // command of the language.
   GetConstructList(theEnv, returnValue, DeffunctionData(theEnv)->DeffunctionConstruct,
                    (struct defmodule *) theModule);
  }

unsigned EnvGetDeffunctionWatch(void *, void *dptr)
  { return ((DEFFUNCTION *) dptr)->trace; }

// The state is reduced to TRUE or FALSE before it is narrowed to 16 bits; a plain cast would turn
// 65536 into 0 and switch the trace off.
void EnvSetDeffunctionWatch(void *, unsigned newState, void *dptr)
  { ((DEFFUNCTION *) dptr)->trace = (std::uint16_t) (newState ? TRUE : FALSE); }
