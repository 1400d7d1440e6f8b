#include "miscfun.h"

#include "argacces.h"
#include "evaluatn.h"
#include "exprnops.h"
#include "expressn.h"
#include "extnfunc.h"
#include "memalloc.h"
#include "multifld.h"
#include "prntutil.h"
#include "router.h"

static void ExpandFuncMultifield(void *theEnv, DATA_OBJECT *result, struct expr **link,
                                 void *expmult);
static intBool ExpandOneArgument(void *theEnv, DATA_OBJECT *result, struct expr ***link);
static void SetFalseResult(void *theEnv, DATA_OBJECT *result);

void MiscFunctionDefinitions(void *theEnv)
  {
   AllocateEnvironmentData(theEnv, MISCFUN_DATA, sizeof(struct miscFunctionData), nullptr);
   MiscFunctionData(theEnv)->GensymNumber = 1;

   EnvDefineFunction2(theEnv, "(expansion-call)", 'u', PTIEF ExpandFuncCall,
                      "ExpandFuncCall", nullptr);
   EnvDefineFunction2(theEnv, "expand$", 'u', PTIEF DummyExpandFuncMultifield,
                      "DummyExpandFuncMultifield", "11m");
   FuncSeqOvlFlags(theEnv, "expand$", FALSE, FALSE);
   EnvDefineFunction2(theEnv, "(set-evaluation-error)", 'w', PTIEF CauseEvaluationError,
                      "CauseEvaluationError", nullptr);
  }

static void SetFalseResult(void *theEnv, DATA_OBJECT *result)
  {
   result->type = SYMBOL;
   result->value = EnvFalseSymbol(theEnv);
  }

/* The call parser wraps a call whose arguments use sequence expansion in a
   call of "(expansion-call)": its first argument names the target, the
   others are the target's arguments. They are copied, expanded, checked
   against the target's argument count and the call made. */
void ExpandFuncCall(void *theEnv, DATA_OBJECT_PTR_ARG result)
  {
   struct expr *target = GetFirstArgument();
   struct expr *arguments = CopyExpression(theEnv, target->nextArg);
   ExpandFuncMultifield(theEnv, result, &arguments, FindFunction(theEnv, "expand$"));

   struct expr *fcallexp = GenConstant(theEnv, target->type, target->value);
   fcallexp->argList = arguments;

   if (fcallexp->type == FUNCTION_CALL)
     {
      struct FunctionDefinition *theFunction = (struct FunctionDefinition *) fcallexp->value;
      if (! CheckFunctionArgCount(theEnv, ValueToString(theFunction->callFunctionName),
                                  theFunction->restrictions, CountArguments(arguments)))
        {
         SetFalseResult(theEnv, result);
         ReturnExpression(theEnv, fcallexp);
         return;
        }
     }

   EvaluateExpression(theEnv, fcallexp, result);
   ReturnExpression(theEnv, fcallexp);
  }

/* Replaces, along the argument list that *link heads and inside nested
   calls, every call of expand$ by the fields of its value. A failed
   expansion ends the walk of its own list only. */
static void ExpandFuncMultifield(void *theEnv, DATA_OBJECT *result, struct expr **link,
                                 void *expmult)
  {
   while (*link != nullptr)
     {
      struct expr *theExp = *link;
      if ((theExp->type == FUNCTION_CALL) && (theExp->value == expmult))
        {
         if (! ExpandOneArgument(theEnv, result, &link)) return;
        }
      else
        {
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
   theExp->argList = nullptr;

   if ((! EvaluationData(theEnv)->EvaluationError) && (result->type == MULTIFIELD))
     {
      struct expr *last = theExp->nextArg;
      for (long i = result->end; i >= result->begin; i--)
        {
         struct expr *field = GenConstant(theEnv, GetMFType(result->value, i + 1),
                                          GetMFValue(result->value, i + 1));
         field->nextArg = last;
         last = field;
        }

      struct expr *following = theExp->nextArg;
      rtn_struct(theEnv, expr, theExp);
      **link = last;
      while (**link != following)
        { *link = &(**link)->nextArg; }
      return TRUE;
     }

   if (! EvaluationData(theEnv)->EvaluationError)
     { ExpectedTypeError1(theEnv, "expand$", 1, "multifield"); }
   theExp->value = FindFunction(theEnv, "(set-evaluation-error)");
   SetEvaluationError(theEnv, FALSE);
   SetHaltExecution(theEnv, FALSE);
   return FALSE;
  }

void DummyExpandFuncMultifield(void *theEnv, DATA_OBJECT_PTR_ARG result)
  {
   SetFalseResult(theEnv, result);
   SetEvaluationError(theEnv, TRUE);
   PrintErrorID(theEnv, "MISCFUN", 1, FALSE);
   EnvPrintRouter(theEnv, WERROR, "expand$ must be used in the argument list of a function call.\n");
  }

void *CauseEvaluationError(void *theEnv)
  {
   SetEvaluationError(theEnv, TRUE);
   return EnvFalseSymbol(theEnv);
  }
