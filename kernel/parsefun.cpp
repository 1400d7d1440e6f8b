#include "parsefun.h"

#include <cstring>

#include "argacces.h"
#include "commline.h"
#include "constrct.h"
#include "cstrcpsr.h"
#include "expressn.h"
#include "exprnpsr.h"
#include "extnfunc.h"
#include "memalloc.h"
#include "multifld.h"
#include "pprint.h"
#include "prcdrpsr.h"
#include "router.h"
#include "scanner.h"
#include "strngrtr.h"
#include "symbol.h"
#include "utility.h"

namespace
  {
   const char *const CHECK_SYNTAX_SOURCE = "check-syntax";
   const char *const ERROR_CAPTURE_ROUTER = "error-capture";

   int FindErrorCapture(void *, const char *logicalName)
     {
      return ((std::strcmp(logicalName, WERROR) == 0) ||
              (std::strcmp(logicalName, WWARNING) == 0));
     }

   /* Keeps what is printed on "werror" and "wwarning" and passes nothing
      on. */
   int PrintErrorCapture(void *theEnv, const char *logicalName, const char *str)
     {
      struct parseFunctionData *data = ParseFunctionData(theEnv);
      if (std::strcmp(logicalName, WERROR) == 0)
        {
         data->ErrorString = AppendToString(theEnv, str, data->ErrorString,
                                            &data->ErrorPosition, &data->ErrorSize);
        }
      else
        {
         data->WarningString = AppendToString(theEnv, str, data->WarningString,
                                              &data->WarningPosition, &data->WarningSize);
        }
      return TRUE;
     }

   void FreeCapturedText(void *theEnv, char **text, size_t *position, size_t *size)
     {
      if (*text != nullptr) rm(theEnv, *text, *size);
      *text = nullptr;
      *position = 0;
      *size = 0;
     }

   void RemoveErrorCapture(void *theEnv)
     {
      struct parseFunctionData *data = ParseFunctionData(theEnv);
      EnvDeleteRouter(theEnv, ERROR_CAPTURE_ROUTER);
      FreeCapturedText(theEnv, &data->ErrorString, &data->ErrorPosition, &data->ErrorSize);
      FreeCapturedText(theEnv, &data->WarningString, &data->WarningPosition, &data->WarningSize);
     }

   void SetCapturedField(void *theEnv, void *theMultifield, long position, const char *text)
     {
      if (text == nullptr)
        {
         SetMFType(theMultifield, position, SYMBOL);
         SetMFValue(theMultifield, position, EnvFalseSymbol(theEnv));
        }
      else
        {
         SetMFType(theMultifield, position, STRING);
         SetMFValue(theMultifield, position, EnvAddSymbol(theEnv, text));
        }
     }

   /* The answer after an error (or, for a construct, warnings): the
      captured error and warning texts, each FALSE when nothing was
      captured. */
   void SetCapturedAnswer(void *theEnv, DATA_OBJECT_PTR returnValue)
     {
      struct parseFunctionData *data = ParseFunctionData(theEnv);
      void *theMultifield = EnvCreateMultifield(theEnv, 2L);
      SetCapturedField(theEnv, theMultifield, 1, data->ErrorString);
      SetCapturedField(theEnv, theMultifield, 2, data->WarningString);

      SetResultMultifield(returnValue, theMultifield, 0, 1);
     }

   void SetAnswerForEnding(void *theEnv, DATA_OBJECT_PTR returnValue, struct token *lastToken)
     {
      if (lastToken->type == STOP) SetResultFalse(theEnv, returnValue);
      else SetResultSymbol(theEnv, returnValue, "EXTRANEOUS-INPUT-AFTER-LAST-PARENTHESIS");
     }

   /* Parses the construct from the source in check-syntax mode: checked,
      never installed. */
   void CheckConstructSyntax(void *theEnv, const char *name, DATA_OBJECT_PTR returnValue)
     {
      struct token theToken;

      ConstructData(theEnv)->CheckSyntaxMode = TRUE;
      int errorFlag = ParseConstruct(theEnv, name, CHECK_SYNTAX_SOURCE);
      GetToken(theEnv, CHECK_SYNTAX_SOURCE, &theToken);
      ConstructData(theEnv)->CheckSyntaxMode = FALSE;

      if (errorFlag) PrintConstructErrorText(theEnv);
      DestroyPPBuffer(theEnv);
      CloseStringSource(theEnv, CHECK_SYNTAX_SOURCE);

      if (errorFlag || (ParseFunctionData(theEnv)->WarningString != nullptr))
        { SetCapturedAnswer(theEnv, returnValue); }
      else SetAnswerForEnding(theEnv, returnValue, &theToken);
     }

   /* Warnings do not count for function calls. */
   void CheckCallSyntax(void *theEnv, const char *name, DATA_OBJECT_PTR returnValue)
     {
      struct token theToken;

      struct expr *top = Function2Parse(theEnv, CHECK_SYNTAX_SOURCE, name);
      GetToken(theEnv, CHECK_SYNTAX_SOURCE, &theToken);
      CloseStringSource(theEnv, CHECK_SYNTAX_SOURCE);

      if (top == nullptr) SetCapturedAnswer(theEnv, returnValue);
      else SetAnswerForEnding(theEnv, returnValue, &theToken);
      ReturnExpression(theEnv, top);
     }

   /* Checks the text of the open source; TRUE unless it passed. */
   int CheckSourceSyntax(void *theEnv, struct dataObject *returnValue)
     {
      struct token theToken;

      GetToken(theEnv, CHECK_SYNTAX_SOURCE, &theToken);
      if (theToken.type != LEFT_PAREN)
        {
         CloseStringSource(theEnv, CHECK_SYNTAX_SOURCE);
         SetResultSymbol(theEnv, returnValue, "MISSING-LEFT-PARENTHESIS");
         return TRUE;
        }

      GetToken(theEnv, CHECK_SYNTAX_SOURCE, &theToken);
      if (theToken.type != SYMBOL)
        {
         CloseStringSource(theEnv, CHECK_SYNTAX_SOURCE);
         SetResultSymbol(theEnv, returnValue, "EXPECTED-SYMBOL-AFTER-LEFT-PARENTHESIS");
         return TRUE;
        }

      /* A construct is checked with the state of construct parsing, which
         a construct being parsed around this call holds: it cannot be
         checked then, as a taken source cannot. */
      const char *name = ValueToString(theToken.value);
      intBool isConstruct = (FindConstruct(theEnv, name) != nullptr);
      if (isConstruct && ConstructParseInProgress(theEnv))
        {
         CloseStringSource(theEnv, CHECK_SYNTAX_SOURCE);
         return TRUE;
        }

      EnvAddRouter(theEnv, ERROR_CAPTURE_ROUTER, 40, FindErrorCapture, PrintErrorCapture,
                   nullptr, nullptr, nullptr);

      if (isConstruct) CheckConstructSyntax(theEnv, name, returnValue);
      else CheckCallSyntax(theEnv, name, returnValue);

      RemoveErrorCapture(theEnv);
      return ((returnValue->type == SYMBOL) && (returnValue->value == EnvFalseSymbol(theEnv))) ? FALSE
                                                                                             : TRUE;
     }
  }

void ParseFunctionDefinitions(void *theEnv)
  {
   AllocateEnvironmentData(theEnv, PARSEFUN_DATA, sizeof(struct parseFunctionData), nullptr);
   DEFINE_FUNCTION(theEnv, "check-syntax", 'u', CheckSyntaxFunction, "11s");
  }

void CheckSyntaxFunction(void *theEnv, struct dataObject *returnValue)
  {
   DATA_OBJECT theArg;

   SetResultTrue(theEnv, returnValue);
   if (EnvArgCountCheck(theEnv, "check-syntax", EXACTLY, 1) == -1) return;
   if (EnvArgTypeCheck(theEnv, "check-syntax", 1, STRING, &theArg) == FALSE) return;

   /* The string source reads the text in place, so the atom is held
      while it is parsed. */
   struct symbolHashNode *theString = (struct symbolHashNode *) theArg.value;
   IncrementSymbolCount(theString);
   CheckSyntax(theEnv, ValueToString(theString), returnValue);
   DecrementSymbolCount(theEnv, theString);
  }

/* TRUE unless the text passed (the answer is then the symbol FALSE). The
   text is read aside from any construct being parsed around the call (from
   a global's value, a default or a salience), whose pretty-print form would
   otherwise take its tokens. */
int CheckSyntax(void *theEnv, const char *theString, struct dataObject *returnValue)
  {
   SetResultTrue(theEnv, returnValue);
   if (! OpenStringSource(theEnv, CHECK_SYNTAX_SOURCE, theString, 0)) return TRUE;
   return ParseAsideFromConstruct(theEnv, [&]() { return CheckSourceSyntax(theEnv, returnValue); });
  }
