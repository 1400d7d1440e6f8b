/*
 * Implements the language's control functions (if, while, loop-for-count, progn, switch, bind,
 * return, break) and keeps the variables bound at command level. Break and return do not jump:
 * they raise flags in the environment's shared data, which the loops, progn and if test after
 * evaluating something. A loop that ends lowers the break flag but leaves the return flag up, so a
 * return passes through enclosing loops with its value. Running counted loops keep their counters
 * on a stack, innermost on top. ProceduralFunctionDefinitions allocates this shared data, so it
 * has to run before the rest.
 */
#include "prcdrfun.h"

#include "argacces.h"
#include "expressn.h"
#include "extnfunc.h"
#include "globldef.h"
#include "memalloc.h"
#include "prccode.h"
#include "prcdrpsr.h"
#include "utility.h"

namespace
  {
   /* At tear-down the atoms and multifields go with their tables, so only
      the records are given back. */
   void DeallocateProceduralFunctionData(void *theEnv)
     {
      struct proceduralFunctionData *data = ProceduralFunctionData(theEnv);
      ReturnStructChain(theEnv, data->BindList);
      ReturnStructChain(theEnv, data->LoopCounterStack, &loopCounterStack::nxt);
      data->BindList = nullptr;
      data->LoopCounterStack = nullptr;
     }

   // Only the symbol FALSE is false: 0, an empty multifield and the RVOID value of a bare return
   // all count as true. Symbols are compared by address.
   intBool IsFalse(void *theEnv, const DATA_OBJECT *value)
     {
      return ((value->type == SYMBOL) && (value->value == EnvFalseSymbol(theEnv))) ? TRUE : FALSE;
     }

   intBool LoopMustStop(void *theEnv)
     {
      struct proceduralFunctionData *data = ProceduralFunctionData(theEnv);
      return (data->BreakFlag || data->ReturnFlag) ? TRUE : FALSE;
     }

   /* One pass of a loop body, one level deeper. The value survives the
      cleanup that follows only when a return carries it out of the loop. */
   void EvaluateLoopBody(void *theEnv, struct expr *body, DATA_OBJECT *value)
     {
      EvaluationData(theEnv)->EvaluationDepth++;
      EvaluateExpression(theEnv, body, value);
      EvaluationData(theEnv)->EvaluationDepth--;
      // This has to come before the cleanup: a value being returned must still exist when
      // FinishLoop copies it.
      if (ProceduralFunctionData(theEnv)->ReturnFlag) PropagateReturnValue(theEnv, value);
      PeriodicCleanup(theEnv, FALSE, TRUE);
     }

   /* The value of a loop that has stopped: what it evaluated last when a
      return is under way, FALSE otherwise. The loop's break ends here. */
   void FinishLoop(void *theEnv, DATA_OBJECT *lastValue, DATA_OBJECT *result)
     {
      struct proceduralFunctionData *data = ProceduralFunctionData(theEnv);
      // Lowering the flag here confines a break to the innermost loop; left up, it would stop the
      // enclosing loop too. The return flag is only read.
      data->BreakFlag = FALSE;
      if (data->ReturnFlag)
        { CopyValueRange(result, lastValue); }
      else
        { SetResultFalse(theEnv, result); }
     }

   /* Loops nest, so the counter a loop pushed is on top when it ends. */
   void PopLoopCounter(void *theEnv, struct loopCounterStack *counter)
     {
      struct proceduralFunctionData *data = ProceduralFunctionData(theEnv);
      VORTE_ASSERT(data->LoopCounterStack == counter);
      data->LoopCounterStack = counter->nxt;
      rtn_struct(theEnv, loopCounterStack, counter);
     }

   /* The name symbol is kept along with the value, since the command that
      bound it may be gone when the binding is looked up. */
   void ReleaseBind(void *theEnv, DATA_OBJECT *bind)
     {
      // The record goes back to the allocator here, so callers unlink it from BindList first.
      ValueDeinstall(theEnv, bind);
      DecrementSymbolCount(theEnv, (SYMBOL_HN *) bind->supplementalInfo);
      rtn_struct(theEnv, dataObject, bind);
     }

   // The record comes back without a type or value; the caller has to fill and install these
   // before the list is read again.
   DATA_OBJECT *NewBind(void *theEnv, SYMBOL_HN *variableName)
     {
      DATA_OBJECT *bind = get_struct(theEnv, dataObject);
      bind->supplementalInfo = variableName;
      IncrementSymbolCount(variableName);
      bind->next = nullptr;
      return bind;
     }

   /* The value of a bind: none for an unbind, else one value or, for
      several expressions, their values joined in one multifield. */
   intBool EvaluateBindValue(void *theEnv, struct expr *valueExpressions, DATA_OBJECT *result)
     {
      // For an unbind the result is left untouched, so it still holds whatever the caller had
      // there.
      if (valueExpressions == nullptr) return FALSE;
      EvaluateAndStoreInDataObject(theEnv, FALSE, valueExpressions, result, TRUE);
      return TRUE;
     }

   // Adds, replaces or removes one binding. returnValue brings the new value in; for an unbind it
   // is set to FALSE, whether or not the name was bound.
   void BindCommandLevelVariable(void *theEnv, SYMBOL_HN *variableName, intBool hasValue,
                                 DATA_OBJECT *returnValue)
     {
      struct proceduralFunctionData *data = ProceduralFunctionData(theEnv);
      // Walking the links instead of the records leaves link at the pointer to the match, or at
      // the null end of the list. Removing the first record and appending to an empty list then
      // need no special case.
      DATA_OBJECT **link = &data->BindList;
      while ((*link != nullptr) && ((*link)->supplementalInfo != (void *) variableName))
        { link = &(*link)->next; }

      if (! hasValue)
        {
         if (*link != nullptr)
           {
            DATA_OBJECT *bind = *link;
            *link = bind->next;
            ReleaseBind(theEnv, bind);
           }
         SetResultFalse(theEnv, returnValue);
         return;
        }

      if (*link == nullptr)
        { *link = NewBind(theEnv, variableName); }
      else
        { ValueDeinstall(theEnv, *link); }
      // The old value was deinstalled while the record still held it. Copying only the range keeps
      // supplementalInfo, the name, and next, the chain, intact.
      CopyValueRange(*link, returnValue);
      ValueInstall(theEnv, *link);
     }
  }

void ProceduralFunctionDefinitions(void *theEnv)
  {
   AllocateEnvironmentData(theEnv, PRCDRFUN_DATA, sizeof(struct proceduralFunctionData),
                           DeallocateProceduralFunctionData);

   // Functions marked u write their result into a DATA_OBJECT passed to them.
   DEFINE_FUNCTION(theEnv, "if", 'u', IfFunction, nullptr);
   DEFINE_FUNCTION(theEnv, "while", 'u', WhileFunction, nullptr);
   DEFINE_FUNCTION(theEnv, "loop-for-count", 'u', LoopForCountFunction, nullptr);
   DEFINE_FUNCTION(theEnv, "(get-loop-count)", 'l', GetLoopCount, nullptr);
   DEFINE_FUNCTION(theEnv, "bind", 'u', BindFunction, nullptr);
   DEFINE_FUNCTION(theEnv, "progn", 'u', PrognFunction, nullptr);
   DEFINE_FUNCTION(theEnv, "return", 'u', ReturnFunction, nullptr);
   DEFINE_FUNCTION(theEnv, "break", 'v', BreakFunction, nullptr);
   DEFINE_FUNCTION(theEnv, "switch", 'u', SwitchFunction, nullptr);

   ProceduralFunctionParsers(theEnv);

   FuncSeqOvlFlags(theEnv, "progn", FALSE, FALSE);
   FuncSeqOvlFlags(theEnv, "if", FALSE, FALSE);
   FuncSeqOvlFlags(theEnv, "while", FALSE, FALSE);
   FuncSeqOvlFlags(theEnv, "loop-for-count", FALSE, FALSE);
   FuncSeqOvlFlags(theEnv, "return", FALSE, FALSE);
   FuncSeqOvlFlags(theEnv, "switch", FALSE, FALSE);
  }

void IfFunction(void *theEnv, DATA_OBJECT_PTR_ARG returnValue)
  {
   int numArgs = EnvArgRangeCheck(theEnv, "if", 2, 3);
   if (numArgs == -1)
     {
      SetResultFalse(theEnv, returnValue);
      return;
     }

   struct expr *condition = GetFirstArgument();
   // The condition is evaluated straight into returnValue. When it is FALSE and there is no third
   // argument, that FALSE is already the result.
   EvaluateExpression(theEnv, condition, returnValue);
   if (LoopMustStop(theEnv))
     {
      SetResultFalse(theEnv, returnValue);
      return;
     }

   if (IsFalse(theEnv, returnValue))
     {
      if (numArgs == 3) EvaluateExpression(theEnv, condition->nextArg->nextArg, returnValue);
      return;
     }
   EvaluateExpression(theEnv, condition->nextArg, returnValue);
  }

void WhileFunction(void *theEnv, DATA_OBJECT_PTR_ARG returnValue)
  {
   struct expr *condition = GetFirstArgument();
   struct expr *body = (condition != nullptr) ? condition->nextArg : nullptr;
   DATA_OBJECT lastValue;

   while (TRUE)
     {
      EvaluationData(theEnv)->EvaluationDepth++;
      EvaluateExpression(theEnv, condition, &lastValue);
      EvaluationData(theEnv)->EvaluationDepth--;
      if (IsFalse(theEnv, &lastValue) || GetHaltExecution(theEnv) || LoopMustStop(theEnv)) break;

      EvaluateLoopBody(theEnv, body, &lastValue);
      // Stopping here, before the condition is evaluated again, keeps a returned value in
      // lastValue for FinishLoop.
      if (LoopMustStop(theEnv)) break;
     }
   FinishLoop(theEnv, &lastValue, returnValue);
  }

void LoopForCountFunction(void *theEnv, DATA_OBJECT_PTR_ARG loopResult)
  {
   struct proceduralFunctionData *data = ProceduralFunctionData(theEnv);
   DATA_OBJECT bound, lastValue;

   /* The counter is on the stack before the bounds are evaluated, so that
      references to enclosing counters keep their depth. */
   struct loopCounterStack *counter = get_struct(theEnv, loopCounterStack);
   counter->loopCounter = 0;
   counter->nxt = data->LoopCounterStack;
   data->LoopCounterStack = counter;

   // From here on each way out has to pop the counter, or later references would count one loop
   // too many.
   if (! EnvArgTypeCheck(theEnv, "loop-for-count", 1, INTEGER, &bound))
     {
      SetResultFalse(theEnv, loopResult);
      PopLoopCounter(theEnv, counter);
      return;
     }
   counter->loopCounter = DOToLong(bound);
   if (! EnvArgTypeCheck(theEnv, "loop-for-count", 2, INTEGER, &bound))
     {
      SetResultFalse(theEnv, loopResult);
      PopLoopCounter(theEnv, counter);
      return;
     }
   std::int64_t iterationEnd = DOToLong(bound);
   struct expr *body = GetFirstArgument()->nextArg->nextArg;

   // Gives FinishLoop a defined value to copy if a return raised while evaluating the bounds stops
   // the loop before its first pass.
   SetResultFalse(theEnv, &lastValue);
   // Both bounds are evaluated once and are inclusive: 1 to 3 makes passes 1, 2 and 3, while 3 to
   // 2 makes none and yields FALSE.
   for ( ; counter->loopCounter <= iterationEnd; counter->loopCounter++)
     {
      if (GetHaltExecution(theEnv) || LoopMustStop(theEnv)) break;
      EvaluateLoopBody(theEnv, body, &lastValue);
      if (LoopMustStop(theEnv)) break;
     }
   FinishLoop(theEnv, &lastValue, loopResult);
   PopLoopCounter(theEnv, counter);
  }

/* Every reference to a loop variable calls this, so the depth, which the
   loop parser always writes as an integer constant, is read in place; any
   other argument is evaluated. */
int GetLoopCount(void *theEnv)
  {
   struct expr *depthArgument = GetFirstArgument();
   vorteInteger depth;
   if ((depthArgument != nullptr) && (depthArgument->type == INTEGER))
     { depth = ValueToLong(depthArgument->value); }
   else
     {
      DATA_OBJECT item;
      EnvRtnUnknown(theEnv, 1, &item);
      if (item.type != INTEGER) return 0;
      depth = DOToLong(item);
     }

   struct loopCounterStack *counter = ProceduralFunctionData(theEnv)->LoopCounterStack;
   // Depth 0 is the innermost loop. With an inner counter at 5 and an outer one at 2, depth 1
   // steps once and finds 2. A depth beyond the stack gives 0.
   for ( ; (depth > 0) && (counter != nullptr); depth--) counter = counter->nxt;
   return (counter != nullptr) ? (int) counter->loopCounter : 0;
  }

void BindFunction(void *theEnv, DATA_OBJECT_PTR_ARG returnValue)
  {
   struct expr *target = GetFirstArgument();
   SetResultFalse(theEnv, returnValue);
   if (target == nullptr) return;

   if (target->type == DEFGLOBAL_PTR)
     {
      intBool hasValue = EvaluateBindValue(theEnv, target->nextArg, returnValue);
      // The last argument is TRUE when no value expression was given, which tells an unbind from
      // binding the value FALSE.
      QSetDefglobalValue(theEnv, (struct defglobal *) target->value, returnValue, ! hasValue);
      return;
     }

   EvaluateExpression(theEnv, target, returnValue);
   if (returnValue->type != SYMBOL)
     {
      SetResultFalse(theEnv, returnValue);
      return;
     }
   // The name is saved first because returnValue is reused for the value. The value is evaluated
   // before BindList is searched, so a bind nested in it cannot leave a stale link behind.
   SYMBOL_HN *variableName = (SYMBOL_HN *) returnValue->value;
   intBool hasValue = EvaluateBindValue(theEnv, target->nextArg, returnValue);
   BindCommandLevelVariable(theEnv, variableName, hasValue, returnValue);
  }

void PrognFunction(void *theEnv, DATA_OBJECT_PTR_ARG returnValue)
  {
   SetResultFalse(theEnv, returnValue);
   for (struct expr *action = GetFirstArgument(); action != nullptr; action = action->nextArg)
     {
      if (GetHaltExecution(theEnv)) break;
      EvaluateExpression(theEnv, action, returnValue);
      // The value of the action that raised the flag stays in returnValue, which is how the 5 of
      // (return 5) travels outward.
      if (LoopMustStop(theEnv)) break;
     }
   if (GetHaltExecution(theEnv)) SetResultFalse(theEnv, returnValue);
  }

void ReturnFunction(void *theEnv, DATA_OBJECT_PTR_ARG result)
  {
   if (EnvRtnArgCount(theEnv) == 0)
     {
      // The type is RVOID, not SYMBOL, so IsFalse does not take this for FALSE although the value
      // is that symbol.
      SetResult(result, RVOID, EnvFalseSymbol(theEnv));
     }
   else
     { EnvRtnUnknown(theEnv, 1, result); }
   // Raised only after the argument is evaluated. Raised earlier, it would make the progn in
   // (return (progn 1 2)) stop after its first action and return 1 instead of 2.
   ProceduralFunctionData(theEnv)->ReturnFlag = TRUE;
  }

// Switch neither tests nor lowers this flag, so a break inside a case ends the loop around the
// switch.
void BreakFunction(void *theEnv)
  {
   ProceduralFunctionData(theEnv)->BreakFlag = TRUE;
  }

void SwitchFunction(void *theEnv, DATA_OBJECT_PTR_ARG result)
  {
   DATA_OBJECT switchValue, caseValue;

   /* funcall can reach this without the arguments the parser builds. */
   SetResultFalse(theEnv, result);
   struct expr *theExp = GetFirstArgument();
   if ((theExp == nullptr) || EvaluateExpression(theEnv, theExp, &switchValue)) return;

   // After the switch value the arguments come in pairs, a case and its action, hence the step of
   // two.
   for (theExp = theExp->nextArg; (theExp != nullptr) && (theExp->nextArg != nullptr);
        theExp = theExp->nextArg->nextArg)
     {
      // An RVOID node in the case position marks the default: its action runs without a
      // comparison, and pairs after it are not reached.
      if (theExp->type != RVOID)
        {
         if (EvaluateExpression(theEnv, theExp, &caseValue)) return;
         if (! DOsEqual(&switchValue, &caseValue)) continue;
        }
      // Only the first matching case runs; there is no fall-through. With no match the result
      // stays the FALSE set at the start.
      EvaluateExpression(theEnv, theExp->nextArg, result);
      return;
     }
  }

// Copies the value without installing it, so the binding's own hold is what this function relies
// on. When the name is not bound, vPtr is left as it was.
intBool GetBoundVariable(void *theEnv, DATA_OBJECT_PTR vPtr, struct symbolHashNode *varName)
  {
   for (DATA_OBJECT *bind = ProceduralFunctionData(theEnv)->BindList; bind != nullptr; bind = bind->next)
     {
      if (bind->supplementalInfo == (void *) varName)
        {
         CopyValueRange(vPtr, bind);
         return TRUE;
        }
     }
   return FALSE;
  }

// Unlike the tear-down function, this gives back the counts held on names and values, so the
// environment can go on being used afterwards.
void FlushBindList(void *theEnv)
  {
   struct proceduralFunctionData *data = ProceduralFunctionData(theEnv);
   while (data->BindList != nullptr)
     {
      DATA_OBJECT *bind = data->BindList;
      data->BindList = bind->next;
      ReleaseBind(theEnv, bind);
     }
  }
