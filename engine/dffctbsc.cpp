/*
 * Asserts each deffacts at reset, rebuilds the built-in one at clear, and puts the construct's
 * commands in front of the general construct functions. DeffactsBasicCommands registers the three
 * hooks and five commands, then sets up the binary and code generator items. The command and Env
 * functions only add the deffacts descriptor, and where needed a command name, to a shared
 * routine. They fetch that descriptor at call time, because InitializeDeffacts fills it in after
 * registration.
 */
#include "dffctbsc.h"

#include "constrct.h"
#include "cstrccom.h"
#include "dffctbin.h"
#include "dffctcmp.h"
#include "dffctdef.h"
#include "expressn.h"
#include "exprnops.h"
#include "extnfunc.h"
#include "memalloc.h"
#include "symbol.h"
#include "tmpltdef.h"

static struct construct *DeffactsConstruct(void *theEnv)
  { return DeffactsData(theEnv)->DeffactsConstruct; }

/* Each deffacts asserts its facts in the order written, with its module
   current. */
static void ResetDeffactsAction(void *theEnv, struct constructHeader *theConstruct, void *)
  {
   // The cast holds because the header is the first field of struct deffacts.
   struct deffacts *theDeffacts = (struct deffacts *) theConstruct;
   /* The flag keeps the deffacts being walked from being deleted. */
   VORTE_ASSERT(ConstructData(theEnv)->ResetInProgress);
   // A deffacts written without facts has a null list and adds nothing to the reset.
   if (theDeffacts->assertList == nullptr) return;

   DATA_OBJECT result;
   // An error left by an earlier deffacts is cleared here, so it is not taken for an error of this
   // one.
   SetEvaluationError(theEnv, FALSE);
   // The result is dropped; the evaluation is done for the facts it asserts.
   EvaluateExpression(theEnv, theDeffacts->assertList, &result);
  }

static void ResetDeffacts(void *theEnv)
  {
   DoForAllConstructs(theEnv, ResetDeffactsAction, DeffactsData(theEnv)->DeffactsModuleIndex, TRUE,
                      nullptr);
  }

/* Runs after the deftemplate clear hook has made initial-fact: the deffacts
   initial-fact asserts (initial-fact) at every reset. It has no pretty-print
   form, so it is never listed in full or saved. */
static void ClearDeffacts(void *theEnv)
  {
   void *initialFact = EnvFindDeftemplate(theEnv, "initial-fact");
   VORTE_ASSERT(initialFact != nullptr);
   // The stub is the call (assert (initial-fact)): a function call whose single argument is the
   // deftemplate. A lone assert call is also the shape that the parser gives a deffacts with one
   // fact.
   struct expr *stub = GenConstant(theEnv, FUNCTION_CALL, FindFunction(theEnv, "assert"));
   stub->argList = GenConstant(theEnv, DEFTEMPLATE_PTR, initialFact);
   // CreateDeffacts expects installed assertions. The counts taken here stay with its packed copy
   // until ReturnDeffacts deinstalls that, so the stub is returned below without being
   // deinstalled.
   ExpressionInstall(theEnv, stub);

   struct symbolHashNode *name = (struct symbolHashNode *) EnvAddSymbol(theEnv, "initial-fact");
   struct deffacts *newDeffacts = CreateDeffacts(theEnv, name, stub);
   ReturnExpression(theEnv, stub);
   // CreateDeffacts does not link the record; without this step no walk over the module's
   // deffacts, reset included, would reach it.
   AddConstructToModule(&newDeffacts->header);
  }

static void SaveDeffacts(void *theEnv, void *theModule, const char *logicalName)
  { SaveConstruct(theEnv, theModule, logicalName, DeffactsConstruct(theEnv)); }

void DeffactsBasicCommands(void *theEnv)
  {
   EnvAddResetFunction(theEnv, "deffacts", ResetDeffacts, 0);
   EnvAddClearFunction(theEnv, "deffacts", ClearDeffacts, 0);
   AddSaveFunction(theEnv, "deffacts", SaveDeffacts, 10);

   // The return code must agree with the C signature: 'v' goes with a void function, 'w' with one
   // returning a pointer, and 'm' with one that fills the DATA_OBJECT it is given.
   DEFINE_FUNCTION(theEnv, "get-deffacts-list", 'm', GetDeffactsListFunction, "01w");
   DEFINE_FUNCTION(theEnv, "undeffacts", 'v', UndeffactsCommand, "11w");
   DEFINE_FUNCTION(theEnv, "deffacts-module", 'w', DeffactsModuleFunction, "11w");
   DEFINE_FUNCTION(theEnv, "list-deffacts", 'v', ListDeffactsCommand, "01w");
   DEFINE_FUNCTION(theEnv, "ppdeffacts", 'v', PPDeffactsCommand, "11w");

   DeffactsBinarySetup(theEnv);
   // This stores into DeffactsData, so the environment data must be allocated before the commands
   // are registered.
   DeffactsCompilerSetup(theEnv);
  }

void UndeffactsCommand(void *theEnv)
  { UndefconstructCommand(theEnv, "undeffacts", DeffactsConstruct(theEnv)); }

// Serves both as the descriptor's delete entry and as the routine ParseDeffacts hands to the name
// reader.
intBool EnvUndeffacts(void *theEnv, void *theDeffacts)
  { return Undefconstruct(theEnv, theDeffacts, DeffactsConstruct(theEnv)); }

void GetDeffactsListFunction(void *theEnv, DATA_OBJECT_PTR returnValue)
  { GetConstructListFunction(theEnv, "get-deffacts-list", returnValue, DeffactsConstruct(theEnv)); }

void EnvGetDeffactsList(void *theEnv, DATA_OBJECT_PTR returnValue, void *theModule)
  { GetConstructList(theEnv, returnValue, DeffactsConstruct(theEnv), (struct defmodule *) theModule); }

void *DeffactsModuleFunction(void *theEnv)
  { return GetConstructModuleCommand(theEnv, "deffacts-module", DeffactsConstruct(theEnv)); }

void PPDeffactsCommand(void *theEnv)
  { PPConstructCommand(theEnv, "ppdeffacts", DeffactsConstruct(theEnv)); }

int PPDeffacts(void *theEnv, const char *deffactsName, const char *logicalName)
  { return PPConstruct(theEnv, deffactsName, logicalName, DeffactsConstruct(theEnv)); }

void ListDeffactsCommand(void *theEnv)
  { ListConstructCommand(theEnv, "list-deffacts", DeffactsConstruct(theEnv)); }

void EnvListDeffacts(void *theEnv, const char *logicalName, void *theModule)
  { ListConstruct(theEnv, DeffactsConstruct(theEnv), logicalName, (struct defmodule *) theModule); }
