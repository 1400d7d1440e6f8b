#include "dffnxpsr.h"

#include "bload.h"
#include "constrct.h"
#include "cstrccom.h"
#include "cstrcpsr.h"
#include "dffnxfun.h"
#include "extnfunc.h"
#include "memalloc.h"
#include "moduldef.h"
#include "modulpsr.h"
#include "pprint.h"
#include "prccode.h"
#include "prntutil.h"
#include "router.h"

namespace
  {
   /* The deffunction a definition is parsed into before its body, and what
      must be put back if the definition is given up. In check-syntax mode
      an existing deffunction only lends its record (overwrite): its counts
      are changed for the parse and restored afterwards. */
   struct forwardDeclaration
     {
      DEFFUNCTION *dptr;
      intBool overwrite;
      int oldMin;
      int oldMax;
     };

   void NameCheckError(void *theEnv, const char *module, int errorID, const char *text)
     {
      PrintErrorID(theEnv, module, errorID, FALSE);
      EnvPrintRouter(theEnv, WERROR, text);
     }

   /* A deffunction may not hide a generic function visible from the
      current module, nor be seen beside one from any other module. The
      generic functions are reached through their construct kind, so that
      this check needs nothing else of theirs. */
   intBool ConflictsWithGeneric(void *theEnv, const char *name)
     {
      struct construct *genericKind = FindConstruct(theEnv, "defgeneric");
      if (genericKind == nullptr) return FALSE;

      struct constructHeader *theGeneric =
         (struct constructHeader *) LookupConstruct(theEnv, genericKind, name, FALSE);
      if (theGeneric == nullptr)
        {
         if (! FindVisibleKindConflict(theEnv, "deffunction", EnvGetCurrentModule(theEnv),
                                       "defgeneric", name))
           { return FALSE; }
         ImportExportConflictMessage(theEnv, "deffunction", name, "defgeneric", name);
         return TRUE;
        }

      struct defmodule *genericModule = (*genericKind->getModuleItemFunction)(theGeneric)->theModule;
      if (genericModule == EnvGetCurrentModule(theEnv))
        {
         NameCheckError(theEnv, "DFFNXPSR", 3, "Deffunctions are not allowed to replace generic functions.\n");
         return TRUE;
        }

      PrintErrorIDFormatted(theEnv, "DFFNXPSR", 5, FALSE,
                            "Defgeneric %s imported from module %s conflicts with this "
                            "deffunction.\n", GetConstructNameString(theGeneric),
                            EnvGetDefmoduleName(theEnv, genericModule));
      return TRUE;
     }

   intBool ValidDeffunctionName(void *theEnv, const char *name)
     {
      if (FindConstruct(theEnv, name) != nullptr)
        {
         NameCheckError(theEnv, "DFFNXPSR", 1, "Deffunctions are not allowed to replace constructs.\n");
         return FALSE;
        }

      if (FindFunction(theEnv, name) != nullptr)
        {
         NameCheckError(theEnv, "DFFNXPSR", 2,
                        "Deffunctions are not allowed to replace external functions.\n");
         return FALSE;
        }

      if (ConflictsWithGeneric(theEnv, name)) return FALSE;

      /* The running body would lose its code. */
      DEFFUNCTION *dptr = (DEFFUNCTION *) EnvFindDeffunction(theEnv, name);
      if ((dptr != nullptr) && (dptr->executing > 0))
        {
         PrintErrorIDFormatted(theEnv, "DFNXPSR", 4, FALSE,
                               "Deffunction %s may not be redefined while it is executing.\n",
                               name);
         return FALSE;
        }
      return TRUE;
     }

   /* The body is installed so that the constructs it calls count it as a
      reference; calls of the deffunction itself do not count. */
   void InstallDeffunctionBody(void *theEnv, DEFFUNCTION *dptr, struct expr *actions)
     {
      std::uint32_t ownBusy = dptr->busy;
      ExpressionInstall(theEnv, actions);
      dptr->busy = ownBusy;
      dptr->code = actions;
     }

   /* Records a deffunction of the current module: a new one, or an existing
      one emptied of its body and form (it keeps its busy count and its
      trace flag and moves to the end of the module's list). A header-only
      call keeps no pretty-print form. */
   DEFFUNCTION *AddDeffunction(void *theEnv, struct symbolHashNode *name, struct expr *actions,
                               int min, int max, int lvars, intBool headerOnly)
     {
      DEFFUNCTION *dptr = (DEFFUNCTION *) EnvFindDeffunction(theEnv, ValueToString(name));
      unsigned oldTrace = FALSE;

      if (dptr == nullptr)
        {
         dptr = get_struct(theEnv, deffunctionStruct);
         InitializeConstructHeader(theEnv, "deffunction", &dptr->header, name);
         IncrementSymbolCount(name);
         dptr->code = nullptr;
         dptr->busy = 0;
         dptr->executing = 0;
        }
      else
        {
         oldTrace = dptr->trace;
         ReleaseDeffunctionBody(theEnv, dptr);
         SetConstructPPForm(theEnv, &dptr->header, nullptr);
         RemoveConstructFromModule(theEnv, &dptr->header);
        }

      dptr->minNumberOfParameters = min;
      dptr->maxNumberOfParameters = max;
      dptr->numberOfLocalVars = lvars;
      AddConstructToModule(&dptr->header);

      if (actions != nullptr) InstallDeffunctionBody(theEnv, dptr, actions);
      dptr->trace = (std::uint16_t) ((oldTrace || DeffunctionData(theEnv)->WatchDeffunctions) ? TRUE : FALSE);

      if ((! headerOnly) && (! EnvGetConserveMemory(theEnv)))
        { SetConstructPPForm(theEnv, &dptr->header, CopyPPBuffer(theEnv)); }
      return dptr;
     }

   /* Makes the name callable with the new counts before the body is read,
      so that recursive calls resolve and are checked against them. */
   void DeclareDeffunction(void *theEnv, struct symbolHashNode *name, int min, int max,
                           struct forwardDeclaration *declaration)
     {
      declaration->overwrite = FALSE;

      if (ConstructData(theEnv)->CheckSyntaxMode)
        {
         DEFFUNCTION *dptr = (DEFFUNCTION *) EnvFindDeffunction(theEnv, ValueToString(name));
         if (dptr != nullptr)
           {
            declaration->dptr = dptr;
            declaration->overwrite = TRUE;
            declaration->oldMin = dptr->minNumberOfParameters;
            declaration->oldMax = dptr->maxNumberOfParameters;
            dptr->minNumberOfParameters = min;
            dptr->maxNumberOfParameters = max;
            return;
           }
        }

      declaration->dptr = AddDeffunction(theEnv, name, nullptr, min, max, 0, TRUE);
     }

   /* Gives up a declaration: a lent record gets its counts back; a
      declared one goes unless other constructs still call it, in which case
      it stays without a body. */
   void UndoDeclaration(void *theEnv, struct forwardDeclaration *declaration)
     {
      DEFFUNCTION *dptr = declaration->dptr;

      if (declaration->overwrite)
        {
         dptr->minNumberOfParameters = declaration->oldMin;
         dptr->maxNumberOfParameters = declaration->oldMax;
        }
      else if (dptr->busy == 0)
        {
         RemoveConstructFromModule(theEnv, &dptr->header);
         RemoveDeffunction(theEnv, dptr);
        }
     }
  }

int ParseDeffunction(void *theEnv, const char *readSource)
  {
   SetPPBufferStatus(theEnv, TRUE);
   FlushPPBuffer(theEnv);
   SetIndentDepth(theEnv, 3);
   SavePPBuffer(theEnv, "(deffunction ");

   if (ConstructRefusedByBload(theEnv, "deffunctions")) return TRUE;

   struct token *tkn = &DeffunctionData(theEnv)->DFInputToken;
   struct symbolHashNode *name =
      GetConstructNameAndComment(theEnv, readSource, tkn, "deffunction", EnvFindDeffunction,
                                 nullptr, "!", TRUE, TRUE, TRUE);
   if ((name == nullptr) || (! ValidDeffunctionName(theEnv, ValueToString(name)))) return TRUE;

   SYMBOL_HN *wildcard;
   int min, max, error;
   struct expr *parameterList =
      ParseProcParameters(theEnv, readSource, tkn, nullptr, &wildcard, &min, &max, &error, nullptr);
   if (error) return TRUE;

   struct forwardDeclaration declaration = { nullptr, FALSE, 0, 0 };
   DeclareDeffunction(theEnv, name, min, max, &declaration);

   PPCRAndIndent(theEnv);
   ExpressionData(theEnv)->ReturnAllowed = TRUE;
   int lvars;
   struct expr *actions = ParseProcActions(theEnv, "deffunction", readSource, tkn, parameterList,
                                           wildcard, nullptr, nullptr, &lvars, nullptr);
   ReturnExpression(theEnv, parameterList);

   if ((actions != nullptr) && (tkn->type != RIGHT_PAREN))
     {
      SyntaxErrorMessage(theEnv, "deffunction");
      ReturnPackedExpression(theEnv, actions);
      actions = nullptr;
     }

   if ((actions == nullptr) || ConstructData(theEnv)->CheckSyntaxMode)
     {
      intBool failed = (actions == nullptr);
      ReturnPackedExpression(theEnv, actions);
      UndoDeclaration(theEnv, &declaration);
      return failed;
     }

   PPBackup(theEnv);
   PPBackup(theEnv);
   SavePPBuffer(theEnv, ")");
   SavePPBuffer(theEnv, "\n");
   AddDeffunction(theEnv, name, actions, min, max, lvars, FALSE);
   return FALSE;
  }
