#include "globlpsr.h"

#include <cstring>

#include "bload.h"
#include "constrct.h"
#include "cstrcpsr.h"
#include "exprnpsr.h"
#include "globldef.h"
#include "moduldef.h"
#include "modulpsr.h"
#include "modulutl.h"
#include "pprint.h"
#include "prntutil.h"
#include "router.h"
#include "scanner.h"

/* Progress output of a variable while a file loads. */
static void AnnounceDefinition(void *theEnv, struct symbolHashNode *variableName)
  {
   if ((! GetPrintWhileLoading(theEnv)) || ConstructData(theEnv)->CheckSyntaxMode) return;

   if (! GetCompilationsWatch(theEnv))
     {
      EnvPrintRouter(theEnv, WDIALOG, ":");
      return;
     }

   if (QFindDefglobal(theEnv, variableName) != nullptr)
     {
      PrintWarningID(theEnv, "CSTRCPSR", 1, TRUE);
      EnvPrintRouter(theEnv, WDIALOG, "Redefining defglobal: ");
     }
   else EnvPrintRouter(theEnv, WDIALOG, "Defining defglobal: ");
   EnvPrintRouter(theEnv, WDIALOG, ValueToString(variableName));
   EnvPrintRouter(theEnv, WDIALOG, "\n");
  }

/* The variable of one definition, announced while a file loads; none at
   the closing parenthesis of the construct or after an error (*error set). */
static struct symbolHashNode *ParseVariableName(void *theEnv, const char *readSource, int *error,
                                                int tokenRead, struct token *theToken)
  {
   if (! tokenRead) GetToken(theEnv, readSource, theToken);
   if (theToken->type == RIGHT_PAREN) return nullptr;

   if (theToken->type != GBL_VARIABLE)
     {
      SyntaxErrorMessage(theEnv, "defglobal");
      *error = TRUE;
      return nullptr;
     }

   struct symbolHashNode *variableName = (struct symbolHashNode *) theToken->value;
   if (ConstructNameHoldsSeparator(theEnv, "defglobal", ValueToString(variableName)))
     {
      *error = TRUE;
      return nullptr;
     }
   SavePPBuffer(theEnv, " ");
   AnnounceDefinition(theEnv, variableName);

   if (FindImportExportConflict(theEnv, "defglobal", EnvGetCurrentModule(theEnv),
                                ValueToString(variableName)))
     {
      ImportExportConflictMessage(theEnv, "defglobal", ValueToString(variableName), nullptr, nullptr);
      *error = TRUE;
      return nullptr;
     }
   return variableName;
  }

/* "= expression": the expression, evaluated into *assignValue at once; in
   check-syntax mode it is released and *assignPtr is none. FALSE after an
   error, with nothing left allocated. */
static intBool ParseInitialValue(void *theEnv, const char *readSource, struct token *theToken,
                                 struct expr **assignPtr, DATA_OBJECT *assignValue)
  {
   GetToken(theEnv, readSource, theToken);
   if ((theToken->type != SYMBOL) || (std::strcmp(ValueToString(theToken->value), "=") != 0))
     {
      SyntaxErrorMessage(theEnv, "defglobal");
      return FALSE;
     }

   SavePPBuffer(theEnv, " ");
   *assignPtr = ParseAtomOrExpression(theEnv, readSource, nullptr);
   if (*assignPtr == nullptr) return FALSE;

   /* $?*g* standing alone has nothing to expand into: it means the whole
      value of ?*g*, which the evaluator knows only as a GBL_VARIABLE. */
   if ((*assignPtr)->type == MULTI_GBL_VARIABLE) (*assignPtr)->type = GBL_VARIABLE;

   if (ConstructData(theEnv)->CheckSyntaxMode)
     {
      ReturnExpression(theEnv, *assignPtr);
      *assignPtr = nullptr;
      return TRUE;
     }

   SetEvaluationError(theEnv, FALSE);
   struct heldExpression hold;
   HoldExpression(theEnv, &hold, *assignPtr);
   auto evaluate = [&]() { return EvaluateExpression(theEnv, *assignPtr, assignValue); };
   intBool failed = EvaluateDuringConstructParse(theEnv, evaluate);
   ReleaseHeldExpression(theEnv, &hold);
   if (failed)
     {
      ReturnExpression(theEnv, *assignPtr);
      *assignPtr = nullptr;
      return FALSE;
     }
   return TRUE;
  }

/* Parses one "?*name* = expression" of a defglobal. FALSE at the closing
   parenthesis of the construct or after an error (*error set). */
static intBool GetVariableDefinition(void *theEnv, const char *readSource, int *error,
                                     int tokenRead, struct token *theToken)
  {
   struct symbolHashNode *variableName = ParseVariableName(theEnv, readSource, error, tokenRead, theToken);
   if (variableName == nullptr) return FALSE;

   struct expr *assignPtr;
   DATA_OBJECT assignValue;
   if (! ParseInitialValue(theEnv, readSource, theToken, &assignPtr, &assignValue))
     {
      *error = TRUE;
      return FALSE;
     }

   SavePPBuffer(theEnv, ")");
   if (assignPtr != nullptr) AddDefglobal(theEnv, variableName, &assignValue, assignPtr);
   return TRUE;
  }

/* Every variable's pretty-print form names the module it is defined in. */
static void SaveModulePrefix(void *theEnv)
  {
   SavePPBuffer(theEnv, EnvGetDefmoduleName(theEnv, EnvGetCurrentModule(theEnv)));
   SavePPBuffer(theEnv, " ");
  }

int ParseDefglobal(void *theEnv, const char *readSource)
  {
   SetPPBufferStatus(theEnv, TRUE);
   FlushPPBuffer(theEnv);
   SetIndentDepth(theEnv, 3);
   SavePPBuffer(theEnv, "(defglobal ");

   if (ConstructRefusedByBload(theEnv, "defglobal")) return TRUE;

   /* An optional module name comes first; it stays the current module
      after the construct. */
   struct token theToken;
   int tokenRead = TRUE;
   GetToken(theEnv, readSource, &theToken);
   if (theToken.type == SYMBOL)
     {
      const char *moduleName = ValueToString(theToken.value);
      if (FindModuleSeparator(moduleName))
        {
         SyntaxErrorMessage(theEnv, "defglobal");
         return TRUE;
        }
      struct defmodule *theModule = EnvFindDefmodule(theEnv, moduleName);
      if (theModule == nullptr)
        {
         CantFindItemErrorMessage(theEnv, "defmodule", moduleName);
         return TRUE;
        }
      SavePPBuffer(theEnv, " ");
      EnvSetCurrentModule(theEnv, theModule);
      tokenRead = FALSE;
     }
   else
     {
      PPBackup(theEnv);
      SaveModulePrefix(theEnv);
      SavePPBuffer(theEnv, theToken.printForm);
     }

   int error = FALSE;
   while (GetVariableDefinition(theEnv, readSource, &error, tokenRead, &theToken))
     {
      tokenRead = FALSE;
      FlushPPBuffer(theEnv);
      SavePPBuffer(theEnv, "(defglobal ");
      SaveModulePrefix(theEnv);
     }

   return error;
  }

intBool ReplaceGlobalVariable(void *theEnv, struct expr *ePtr)
  {
   struct defglobal *theGlobal =
      FindVisibleDefglobal(theEnv, ValueToString(ePtr->value), GlobalReferenceErrorMessage);
   if (theGlobal == nullptr) return FALSE;

   ePtr->type = DEFGLOBAL_PTR;
   ePtr->value = theGlobal;
   return TRUE;
  }

void GlobalReferenceErrorMessage(void *theEnv, const char *variableName)
  {
   PrintErrorIDFormatted(theEnv, "GLOBLPSR", 1, TRUE,
                         "\nGlobal variable ?*%s* was referenced, but is not defined.\n",
                         variableName);
  }
