/*
 * Turns definstances source into a packed chain of instance-making calls and evaluates that chain
 * at each reset. ParseDefinstances reads the name, the optional active and comment, then collects
 * the calls; InstallDefinstances packs them and enters the record in its module. The reset action
 * raises the busy count while it evaluates, and the deletable test and the clear-ready test look
 * at that count, so a running chain is not freed. SetupDefinstances has to run first: the other
 * functions work through the module item index and construct record it stores.
 */
#include "defins.h"

#include <cstring>

#include "bload.h"
#include "classcom.h"
#include "classfun.h"
#include "classini.h"
#include "cstrccom.h"
#include "cstrcpsr.h"
#include "dfinsbin.h"
#include "dfinscmp.h"
#include "evaluatn.h"
#include "exprnops.h"
#include "expressn.h"
#include "extnfunc.h"
#include "inspsr.h"
#include "memalloc.h"
#include "pprint.h"
#include "prntutil.h"
#include "router.h"
#include "scanner.h"

namespace
  {
   struct construct *DefinstancesConstruct(void *theEnv)
     { return DefinstancesData(theEnv)->ConstructRecord; }

   void *AllocateModule(void *theEnv)
     { return get_struct(theEnv, definstancesModule); }

   void ReturnModule(void *theEnv, void *theItem)
     {
      // The header is part of the record, so it is dealt with before the record's memory goes
      // back.
      FreeConstructHeaderModule(theEnv, (struct defmoduleItemHeader *) theItem,
                                DefinstancesConstruct(theEnv));
      rtn_struct(theEnv, definstancesModule, theItem);
     }

   /* The construct's free operation. */
   void RemoveDefinstances(void *theEnv, void *vdptr)
     {
      DEFINSTANCES *dptr = (DEFINSTANCES *) vdptr;
      // ResetDefinstancesAction walks mkinstance while it evaluates; freeing a busy record would
      // pull the chain from under that loop.
      VORTE_ASSERT(dptr->busy == 0);
      // Giving up the atom counts needs the expression still in place, so this comes before its
      // memory is returned.
      ExpressionDeinstall(theEnv, dptr->mkinstance);
      ReturnPackedExpression(theEnv, dptr->mkinstance);
      DeinstallConstructHeader(theEnv, &dptr->header);
      rtn_struct(theEnv, definstances, dptr);
     }

   /* Environment tear-down frees the records without touching the atom
      counts: the atom tables go whole. */
   void DestroyDefinstancesAction(void *theEnv, struct constructHeader *theConstruct, void *)
     {
      DEFINSTANCES *dptr = (DEFINSTANCES *) theConstruct;
      ReturnPackedExpression(theEnv, dptr->mkinstance);
      DestroyConstructHeader(theEnv, &dptr->header);
      rtn_struct(theEnv, definstances, dptr);
     }

   void DeallocateDefinstancesData(void *theEnv)
     {
      // Records of a loaded binary image lie in the arrays of DefinstancesBinaryData, not in
      // blocks of their own, so they are not returned one by one here.
      if (Bloaded(theEnv)) return;

      DestroyConstructKind(theEnv, DestroyDefinstancesAction, DefinstancesData(theEnv)->ModuleItemIndex,
                           sizeof(struct definstancesModule));
     }

   // Writes TRUE and never FALSE, so an idle definstances visited later cannot hide a busy one;
   // the caller must start the flag at FALSE.
   void NoteBusyDefinstances(void *, struct constructHeader *theConstruct, void *userBuffer)
     {
      if (((DEFINSTANCES *) theConstruct)->busy > 0) *((intBool *) userBuffer) = TRUE;
     }

   /* A clear issued from inside a definstances' reset must wait. */
   int ClearDefinstancesReady(void *theEnv)
     {
      intBool busy = FALSE;
      DoForAllConstructs(theEnv, NoteBusyDefinstances, DefinstancesData(theEnv)->ModuleItemIndex,
                         FALSE, &busy);
      return busy ? FALSE : TRUE;
     }

   /* Makes the instances of one definstances in its own module; a call
      that answers FALSE (or a halt) skips the rest of its calls. */
   void ResetDefinstancesAction(void *theEnv, struct constructHeader *theConstruct, void *)
     {
      DEFINSTANCES *dptr = (DEFINSTANCES *) theConstruct;
      SaveCurrentModule(theEnv);
      EnvSetCurrentModule(theEnv, dptr->header.whichModule->theModule);
      // A count, not a flag: if one of the calls leads to a nested reset of this definstances, it
      // goes 1, 2, 1 and the record stays busy until the outer loop ends.
      dptr->busy++;
      for (struct expr *call = dptr->mkinstance; call != nullptr; call = GetNextArgument(call))
        {
         DATA_OBJECT result;
         EvaluateExpression(theEnv, call, &result);
         // Leaves the loop instead of returning, so that the busy count and the current module are
         // still put back below. If the third of five calls answers FALSE, the first two have been
         // carried out and the last two are not tried.
         if (GetHaltExecution(theEnv) ||
             ((result.type == SYMBOL) && (result.value == EnvFalseSymbol(theEnv))))
           { break; }
        }
      VORTE_ASSERT(dptr->busy > 0);
      dptr->busy--;
      RestoreCurrentModule(theEnv);
     }

   void ResetDefinstances(void *theEnv)
     {
      DoForAllConstructs(theEnv, ResetDefinstancesAction, DefinstancesData(theEnv)->ModuleItemIndex,
                         TRUE, nullptr);
     }

   // The new record belongs to no module yet and its name is not yet counted; InstallDefinstances
   // does both.
   DEFINSTANCES *NewDefinstances(void *theEnv, struct symbolHashNode *name)
     {
      DEFINSTANCES *dptr = get_struct(theEnv, definstances);
      InitializeConstructHeader(theEnv, "definstances", &dptr->header, name);
      dptr->busy = 0;
      dptr->mkinstance = nullptr;
      return dptr;
     }

   /* Packs the chain of calls into the definstances and enters it in the
      current module. */
   void InstallDefinstances(void *theEnv, DEFINSTANCES *dptr, struct expr *calls)
     {
      // The packed form is a copy, so the parsed chain is returned right after it is made. The
      // caller hands over calls and must not use it again.
      dptr->mkinstance = PackExpression(theEnv, calls);
      ReturnExpression(theEnv, calls);
      IncrementSymbolCount(GetConstructNamePointer(&dptr->header));
      ExpressionInstall(theEnv, dptr->mkinstance);
      // Entered last, when the record already has its calls and its counts.
      AddConstructToModule(&dptr->header);
     }

   /* The clear hook: (definstances initial-object (initial-object of
      INITIAL-OBJECT)), without a pretty-print form. */
   void CreateInitialDefinstances(void *theEnv)
     {
      struct symbolHashNode *name = DefclassData(theEnv)->InitialObjectSymbol;
      // Builds by hand the shape the parser would give: a make-instance call whose arguments are
      // the instance name and then the class.
      struct expr *call = GenConstant(theEnv, FUNCTION_CALL, FindFunction(theEnv, "make-instance"));
      call->argList = GenConstant(theEnv, INSTANCE_NAME, name);
      /* The system classes were rebuilt by an earlier clear hook. */
      DEFCLASS *initialObjectClass = LookupDefclassInScope(theEnv, INITIAL_OBJECT_CLASS_NAME);
      VORTE_ASSERT(initialObjectClass != nullptr);
      call->argList->nextArg = GenConstant(theEnv, DEFCLASS_PTR, initialObjectClass);
      InstallDefinstances(theEnv, NewDefinstances(theEnv, name), call);
     }

   /* After the name: the keyword active and a comment, each on the first
      line after a blank. Answers whether the definstances is active; tkn
      holds the token after them. */
   intBool ParseActiveAndComment(void *theEnv, const char *readSource, struct token *tkn)
     {
      intBool active = FALSE;
      // Only the symbol counts, so a quoted "active" is taken as the comment. The order is fixed
      // too: in (definstances d "text" active) the word is left in tkn, and
      // ParseInstanceDefinitions reports a syntax error.
      if ((tkn->type == SYMBOL) && (std::strcmp(ValueToString(tkn->value), "active") == 0))
        {
         active = TRUE;
         SavePPBuffer(theEnv, " ");
         SavePPBuffer(theEnv, tkn->printForm);
         GetToken(theEnv, readSource, tkn);
         // Reading the token also put it in the pretty-print buffer; it is taken out again because
         // its place, after a blank or on a new line, depends on what it is.
         PPBackup(theEnv);
        }
      if (tkn->type == STRING)
        {
         SavePPBuffer(theEnv, " ");
         SavePPBuffer(theEnv, tkn->printForm);
         GetToken(theEnv, readSource, tkn);
         PPBackup(theEnv);
        }
      // A closing parenthesis stays on the first line; anything else starts the next one.
      if (tkn->type != RIGHT_PAREN) PPCRAndIndent(theEnv);
      SavePPBuffer(theEnv, tkn->printForm);
      return active;
     }

   /* The instance definitions up to the closing parenthesis, each a call
      of the given function on a line of its own; none after an error,
      which *error tells apart from an empty list. */
   struct expr *ParseInstanceDefinitions(void *theEnv, const char *readSource, struct token *tkn,
                                         struct FunctionDefinition *mkinsfcall, intBool *error)
     {
      struct expr *top = nullptr;
      struct expr *bottom = nullptr;
      *error = FALSE;
      while (tkn->type == LEFT_PAREN)
        {
         // The node carries the chosen function and is given up to the parser: after a null answer
         // only the calls collected earlier are freed here.
         struct expr *call = ParseInitializeInstance(theEnv, GenConstant(theEnv, UNKNOWN_VALUE, mkinsfcall),
                                                     readSource);
         // Reset evaluates these calls outside any procedure, where no local variable has a value.
         // Clearing call sends this case through the same clean-up as a failed parse.
         if ((call != nullptr) && ExpressionContainsVariables(call, FALSE))
           {
            LocalVariableErrorMessage(theEnv, "definstances");
            ReturnExpression(theEnv, call);
            call = nullptr;
           }
         if (call == nullptr)
           {
            ReturnExpression(theEnv, top);
            *error = TRUE;
            return nullptr;
           }
         // Appending at the bottom keeps the calls in the order written, which is the order reset
         // evaluates them in.
         if (top == nullptr) top = call;
         else bottom->nextArg = call;
         bottom = call;

         GetToken(theEnv, readSource, tkn);
         // Moves the token just read to a line of its own. This applies to the final parenthesis
         // as well, which ParseDefinstances allows for when it finishes the text.
         PPBackupToken(theEnv, tkn);
         PPCRAndIndent(theEnv);
         SaveTokenPPForm(theEnv, tkn);
        }

      // The loop ends at the first token that is not an opening parenthesis; only a closing one is
      // a proper end. For (definstances d) the answer is null with *error FALSE.
      if (tkn->type != RIGHT_PAREN)
        {
         ReturnExpression(theEnv, top);
         SyntaxErrorMessage(theEnv, "definstances");
         *error = TRUE;
         return nullptr;
        }
      return top;
     }

   /* (definstances name [active] [comment] instance-definition*); TRUE on
      error, with nothing installed. */
   int ParseDefinstances(void *theEnv, const char *readSource)
     {
      SetPPBufferStatus(theEnv, TRUE);
      FlushPPBuffer(theEnv);
      SetIndentDepth(theEnv, 3);
      SavePPBuffer(theEnv, "(definstances ");

      if (ConstructRefusedByBload(theEnv, "definstances")) return TRUE;

      struct token tkn;
      // The find and delete functions let the name reader replace an existing definstances of the
      // same name.
      struct symbolHashNode *name =
         GetConstructNameAndComment(theEnv, readSource, &tkn, "definstances", EnvFindDefinstances,
                                    EnvUndefinstances, "@", TRUE, FALSE, TRUE);
      if (name == nullptr) return TRUE;

      /* The name reader has put the token after the name on a line of its
         own; the first line is laid out here instead. */
      intBool active = FALSE;
      if (tkn.type != RIGHT_PAREN)
        {
         // One step back removes the token, the other the line break before it.
         PPBackup(theEnv);
         PPBackup(theEnv);
         active = ParseActiveAndComment(theEnv, readSource, &tkn);
        }

      // The choice is made once and holds for every definition in this definstances.
      struct FunctionDefinition *mkinsfcall =
         FindFunction(theEnv, active ? "active-make-instance" : "make-instance");
      intBool error;
      struct expr *calls = ParseInstanceDefinitions(theEnv, readSource, &tkn, mkinsfcall, &error);
      // The calls were already freed and no record exists yet, so there is nothing to undo.
      if (error) return TRUE;
      // A syntax check ends here as a success: the calls are dropped and no record is made.
      if (ConstructData(theEnv)->CheckSyntaxMode)
        {
         ReturnExpression(theEnv, calls);
         return FALSE;
        }

      DEFINSTANCES *dptr = NewDefinstances(theEnv, name);
      if (! EnvGetConserveMemory(theEnv))
        {
         // With calls, the closing parenthesis stands after a line break, so two pieces are
         // removed; without calls it follows directly and one is enough. Either way the text then
         // ends in ")" and a newline.
         if (calls != nullptr) PPBackup(theEnv);
         PPBackup(theEnv);
         SavePPBuffer(theEnv, ")\n");
         SetConstructPPForm(theEnv, &dptr->header, CopyPPBuffer(theEnv));
        }
      InstallDefinstances(theEnv, dptr, calls);
      return FALSE;
     }
  }

void SetupDefinstances(void *theEnv)
  {
   // Comes first, since DefinstancesData gives the block allocated here and the lines below store
   // into it.
   AllocateEnvironmentData(theEnv, DEFINSTANCES_DATA, sizeof(struct definstancesData),
                           DeallocateDefinstancesData);
   struct definstancesData *data = DefinstancesData(theEnv);
   data->ModuleItemIndex =
      RegisterModuleItem(theEnv, "definstances", AllocateModule, ReturnModule, BloadDefinstancesModuleRef,
                         DefinstancesCModuleReference, EnvFindDefinstances);
   data->ConstructRecord =
      AddConstruct(theEnv, "definstances", "definstances", ParseDefinstances, EnvFindDefinstances,
                   GetConstructNamePointer, GetConstructPPForm, GetConstructModuleItem,
                   EnvGetNextDefinstances, SetNextConstruct, EnvIsDefinstancesDeletable,
                   EnvUndefinstances, RemoveDefinstances);
   AddClearReadyFunction(theEnv, "definstances", ClearDefinstancesReady, 0);

   // In the restriction "11w" the digits are the least and greatest argument counts and w asks for
   // a symbol; "01" allows one optional argument.
   DEFINE_FUNCTION(theEnv, "undefinstances", 'v', UndefinstancesCommand, "11w");
   AddSaveFunction(theEnv, "definstances", SaveDefinstances, 0);
   // The low priority places this hook after the one that rebuilds the system classes, because
   // CreateInitialDefinstances asserts that INITIAL-OBJECT is found.
   EnvAddClearFunction(theEnv, "definstances", CreateInitialDefinstances, -1000);
   DEFINE_FUNCTION(theEnv, "ppdefinstances", 'v', PPDefinstancesCommand, "11w");
   DEFINE_FUNCTION(theEnv, "list-definstances", 'v', ListDefinstancesCommand, "01");
   DEFINE_FUNCTION(theEnv, "get-definstances-list", 'm', GetDefinstancesListFunction, "01");
   DEFINE_FUNCTION(theEnv, "definstances-module", 'w', GetDefinstancesModuleCommand, "11w");
   EnvAddResetFunction(theEnv, "definstances", ResetDefinstances, 0);

   // Both calls rely on the data set up above: the image code reads ModuleItemIndex, and the
   // compiler code stores its item in the same block.
   SetupDefinstancesBload(theEnv);
   SetupDefinstancesCompiler(theEnv);
  }

void UndefinstancesCommand(void *theEnv)
  { UndefconstructCommand(theEnv, "undefinstances", DefinstancesConstruct(theEnv)); }

void PPDefinstancesCommand(void *theEnv)
  { PPConstructCommand(theEnv, "ppdefinstances", DefinstancesConstruct(theEnv)); }

void ListDefinstancesCommand(void *theEnv)
  { ListConstructCommand(theEnv, "list-definstances", DefinstancesConstruct(theEnv)); }

void GetDefinstancesListFunction(void *theEnv, DATA_OBJECT_PTR_ARG result)
  { GetConstructListFunction(theEnv, "get-definstances-list", result, DefinstancesConstruct(theEnv)); }

void *GetDefinstancesModuleCommand(void *theEnv)
  { return GetConstructModuleCommand(theEnv, "definstances-module", DefinstancesConstruct(theEnv)); }

void *EnvGetNextDefinstances(void *theEnv, void *ptr)
  {
   return GetNextConstructItem(theEnv, (struct constructHeader *) ptr,
                               DefinstancesData(theEnv)->ModuleItemIndex);
  }

void *EnvFindDefinstances(void *theEnv, const char *name)
  {
   return FindNamedConstruct(theEnv, name, DefinstancesConstruct(theEnv));
  }

intBool EnvIsDefinstancesDeletable(void *theEnv, void *ptr)
  {
   // Two separate conditions: constructs in general may be deleted now, and this one is not in the
   // middle of its reset.
   return ConstructsDeletable(theEnv) && (((DEFINSTANCES *) ptr)->busy == 0);
  }

intBool EnvUndefinstances(void *theEnv, void *vptr)
  {
   // Tested before vptr is looked at, so a request to delete all is refused as well while a binary
   // image is loaded.
   if (Bloaded(theEnv)) return FALSE;
   return Undefconstruct(theEnv, vptr, DefinstancesConstruct(theEnv));
  }

void EnvListDefinstances(void *theEnv, const char *logicalName, struct defmodule *theModule)
  { ListConstruct(theEnv, DefinstancesConstruct(theEnv), logicalName, theModule); }

void EnvGetDefinstancesList(void *theEnv, DATA_OBJECT *returnValue, struct defmodule *theModule)
  { GetConstructList(theEnv, returnValue, DefinstancesConstruct(theEnv), theModule); }

void SaveDefinstances(void *theEnv, void *theModule, const char *logName)
  { SaveConstruct(theEnv, theModule, logName, DefinstancesConstruct(theEnv)); }
