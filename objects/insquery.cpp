#include "insquery.h"

#include <utility>

#include "argacces.h"
#include "classcom.h"
#include "classfun.h"
#include "extnfunc.h"
#include "insfun.h"
#include "insmngr.h"
#include "insqypsr.h"
#include "memalloc.h"
#include "moduldef.h"
#include "multifld.h"
#include "prcdrfun.h"
#include "prntutil.h"
#include "querycore.h"
#include "utility.h"

namespace
  {
   const char *const RESTRICTION_SYNTAX = "instance-set query class restrictions";

   /********************/
   /* Cores            */
   /********************/

   /* A new active core for a set of count members, the enclosing one
      pushed on the stack. */
   struct query_core *StartInstanceQueryCore(void *theEnv, unsigned count, struct expr *query,
                                             struct expr *action, DATA_OBJECT *result)
     {
      struct instanceQueryData *data = InstanceQueryData(theEnv);
      return StartQueryCore(theEnv, data->ActiveCore, data->CoreStack, count, query, action, result);
     }

   void EndInstanceQueryCore(void *theEnv)
     {
      struct instanceQueryData *data = InstanceQueryData(theEnv);
      data->AbortFlag = FALSE;
      EndQueryCore(theEnv, data->ActiveCore, data->CoreStack);
     }

   /* Deleted instances are kept allocated while a query walks class
      instance lists: a deleted instance keeps the link it had to the next
      one, and that one must still be there when the walk follows it. */
   int KeepDeletedInstances(void *theEnv)
     {
      return std::exchange(InstanceData(theEnv)->KeepGarbageInstances, TRUE);
     }

   void RestoreDeletedInstances(void *theEnv, int old)
     {
      InstanceData(theEnv)->KeepGarbageInstances = old;
     }

   /********************/
   /* Member classes   */
   /********************/

   struct query_class *NewQueryClass(void *theEnv, DEFCLASS *cls)
     {
      struct query_class *record = get_struct(theEnv, query_class);
      record->cls = cls;
      IncrementDefclassBusyCount(theEnv, cls);
      record->theModule = DefclassInScope(theEnv, cls, nullptr) ? EnvGetCurrentModule(theEnv)
                                                                  : cls->header.whichModule->theModule;
      record->chain = nullptr;
      record->nxt = nullptr;
      return record;
     }

   void DeleteQueryClassChain(void *theEnv, struct query_class *chain)
     {
      while (chain != nullptr)
        {
         struct query_class *next = chain->chain;
         DecrementDefclassBusyCount(theEnv, chain->cls);
         rtn_struct(theEnv, query_class, chain);
         chain = next;
        }
     }

   void DeleteQueryClasses(void *theEnv, struct query_class *members)
     {
      while (members != nullptr)
        {
         struct query_class *next = members->nxt;
         DeleteQueryClassChain(theEnv, members);
         members = next;
        }
     }

   /* The class a symbol names, after CLASSFUN 1 when none. */
   DEFCLASS *NamedQueryClass(void *theEnv, const char *func, void *symbol)
     {
      DEFCLASS *cls = LookupDefclassByMdlOrScope(theEnv, ValueToString(symbol));
      if (cls == nullptr) ClassExistError(theEnv, func, ValueToString(symbol));
      return cls;
     }

   /* The class records of one class argument: a class, a class name, or a
      multifield of class names. None when the value names no class. */
   struct query_class *FormChain(void *theEnv, const char *func, DATA_OBJECT *val)
     {
      if (val->type == DEFCLASS_PTR) return NewQueryClass(theEnv, (DEFCLASS *) val->value);
      if (val->type == SYMBOL)
        {
         DEFCLASS *cls = NamedQueryClass(theEnv, func, val->value);
         return (cls != nullptr) ? NewQueryClass(theEnv, cls) : nullptr;
        }
      if (val->type != MULTIFIELD) return nullptr;

      struct query_class *head = nullptr;
      struct query_class *bottom = nullptr;
      for (long i = val->begin + 1; i <= val->end + 1; i++)
        {
         DEFCLASS *cls = nullptr;
         if (GetMFType(val->value, i) == SYMBOL)
           { cls = NamedQueryClass(theEnv, func, GetMFValue(val->value, i)); }
         if (cls == nullptr)
           {
            DeleteQueryClassChain(theEnv, head);
            return nullptr;
           }
         struct query_class *record = NewQueryClass(theEnv, cls);
         if (head == nullptr) head = record;
         else bottom->chain = record;
         bottom = record;
        }
      return head;
     }

   /* The member list from the class arguments: each member's classes end
      with the delimiter symbol. None after an error, with the evaluation
      error set. */
   struct query_class *DetermineQueryClasses(void *theEnv, struct expr *classExp,
                                             const char *func, unsigned *rcnt)
     {
      struct query_class *members = nullptr;
      struct query_class *lastMember = nullptr;
      struct query_class *lastInChain = nullptr;
      intBool newMember = TRUE;
      *rcnt = 0;

      for ( ; classExp != nullptr; classExp = classExp->nextArg)
        {
         DATA_OBJECT temp;
         if (EvaluateExpression(theEnv, classExp, &temp))
           {
            DeleteQueryClasses(theEnv, members);
            return nullptr;
           }
         if ((temp.type == SYMBOL) && (temp.value == InstanceQueryData(theEnv)->DelimiterSymbol))
           {
            if (newMember) break;
            newMember = TRUE;
            (*rcnt)++;
            continue;
           }

         struct query_class *records = FormChain(theEnv, func, &temp);
         if (records == nullptr) break;
         if (members == nullptr) members = records;
         else if (newMember) lastMember->nxt = records;
         else lastInChain->chain = records;
         if (newMember) lastMember = records;
         newMember = FALSE;
         for (lastInChain = records; lastInChain->chain != nullptr; lastInChain = lastInChain->chain) { }
        }

      /* The parser closes every member with a delimiter; a call put
         together at run time (funcall) may leave one open or empty. */
      if ((classExp != nullptr) || (! newMember) || (members == nullptr))
        {
         SyntaxErrorMessage(theEnv, RESTRICTION_SYNTAX);
         DeleteQueryClasses(theEnv, members);
         SetEvaluationError(theEnv, TRUE);
         return nullptr;
        }
      return members;
     }

   /* The arguments of a query call are the query, the action of the
      do-for forms, then the class restrictions; the action is given back
      through action when wanted. */
   struct query_class *QueryCallClasses(void *theEnv, const char *func, struct expr **action,
                                        unsigned *rcnt)
     {
      struct expr *query = GetFirstArgument();
      struct expr *classExp = (query != nullptr) ? query->nextArg : nullptr;
      if (action != nullptr)
        {
         *action = classExp;
         classExp = (classExp != nullptr) ? classExp->nextArg : nullptr;
        }
      return DetermineQueryClasses(theEnv, classExp, func, rcnt);
     }

   /********************/
   /* Solutions        */
   /********************/

   void HoldInstances(void *theEnv, struct instance **set, unsigned count)
     {
      for (unsigned i = 0; i < count; i++) EnvIncrementInstanceCount(theEnv, set[i]);
     }

   void ReleaseInstances(void *theEnv, struct instance **set, unsigned count)
     {
      for (unsigned i = 0; i < count; i++) EnvDecrementInstanceCount(theEnv, set[i]);
     }


   /********************/
   /* Enumeration      */
   /********************/

   intBool Halted(void *theEnv)
     {
      return EvaluationData(theEnv)->HaltExecution || InstanceQueryData(theEnv)->AbortFlag;
     }

   /*
    * The instance after ins in the class's list, for a walk that stood on
    * ins while a query or an action ran: the first one still in the list
    * that came after ins. Instances join a list only at its end, and one
    * that leaves it keeps the links it had then (the walk keeps deleted
    * instances allocated). So a deleted instance that had a successor goes
    * on where that one is; one that was last goes on after the instance
    * that preceded it, since whatever follows that one now was made after
    * the deletion; one that was alone in the list goes on at the head.
    */
   struct instance *NextLiveInstance(DEFCLASS *cls, struct instance *ins)
     {
      while (ins->garbage)
        {
         if (ins->nxtClass != nullptr)
           {
            ins = ins->nxtClass;
            if (! ins->garbage) return ins;
           }
         else if (ins->prvClass != nullptr)
           { ins = ins->prvClass; }
         else
           { return cls->instanceList; }
        }
      VORTE_ASSERT(ins->cls == cls);
      return ins->nxtClass;
     }

   /* Evaluates an expression of the query one evaluation depth deeper,
      with the instance held, and collects the garbage it left. */
   void EvaluateForSet(void *theEnv, struct instance *ins, struct expr *theExp,
                       DATA_OBJECT *result)
     {
      EnvIncrementInstanceCount(theEnv, ins);
      EvaluationData(theEnv)->EvaluationDepth++;
      EvaluateExpression(theEnv, theExp, result);
      EvaluationData(theEnv)->EvaluationDepth--;
      PeriodicCleanup(theEnv, FALSE, TRUE);
      EnvDecrementInstanceCount(theEnv, ins);
     }

   intBool IsFalse(void *theEnv, DATA_OBJECT *value)
     {
      return (value->type == SYMBOL) && (value->value == EnvFalseSymbol(theEnv));
     }

   intBool TestForFirstInChain(void *theEnv, struct query_class *member, unsigned indx);

   /* The walk of one class and, when no set was found among its instances,
      of its subclasses, for the first set whose query is true. */
   intBool TestForFirstInstanceInClass(void *theEnv, struct defmodule *theModule, int id,
                                       DEFCLASS *cls, struct query_class *member, unsigned indx)
     {
      if (TestTraversalID(cls->traversalRecord, id)) return FALSE;
      SetTraversalID(cls->traversalRecord, id);
      if (! DefclassInScope(theEnv, cls, theModule)) return FALSE;

      struct query_core *core = InstanceQueryData(theEnv)->ActiveCore;
      struct instance *ins;
      for (ins = cls->instanceList; ins != nullptr; ins = NextLiveInstance(cls, ins))
        {
         core->solns[indx] = ins;
         if (member->nxt != nullptr)
           {
            EnvIncrementInstanceCount(theEnv, ins);
            intBool found = TestForFirstInChain(theEnv, member->nxt, indx + 1);
            EnvDecrementInstanceCount(theEnv, ins);
            if (found || Halted(theEnv)) break;
           }
         else
           {
            DATA_OBJECT temp;
            EvaluateForSet(theEnv, ins, core->query, &temp);
            if (EvaluationData(theEnv)->HaltExecution || (! IsFalse(theEnv, &temp))) break;
           }
        }
      if (ins != nullptr) return Halted(theEnv) ? FALSE : TRUE;

      for (unsigned i = 0; i < cls->directSubclasses.classCount; i++)
        {
         if (TestForFirstInstanceInClass(theEnv, theModule, id, cls->directSubclasses.classArray[i],
                                         member, indx))
           { return TRUE; }
         if (Halted(theEnv)) return FALSE;
        }
      return FALSE;
     }

   intBool TestForFirstInChain(void *theEnv, struct query_class *member, unsigned indx)
     {
      struct instanceQueryData *data = InstanceQueryData(theEnv);
      data->AbortFlag = TRUE;
      for (struct query_class *qptr = member; qptr != nullptr; qptr = qptr->chain)
        {
         data->AbortFlag = FALSE;
         int id = GetTraversalID(theEnv);
         if (id == -1) return FALSE;
         intBool found = TestForFirstInstanceInClass(theEnv, qptr->theModule, id, qptr->cls,
                                                     member, indx);
         ReleaseTraversalID(theEnv);
         if (found) return TRUE;
         if (Halted(theEnv)) return FALSE;
        }
      return FALSE;
     }

   void TestEntireChain(void *theEnv, struct query_class *member, unsigned indx);

   /* Evaluates the action one level deeper into the core's result. The
      value of each action stays installed until the next one replaces it,
      so that the cleanup after it leaves the value the call answers. */
   void EvaluateActionIntoResult(void *theEnv, struct query_core *core)
     {
      EvaluationData(theEnv)->EvaluationDepth++;
      ValueDeinstall(theEnv, core->result);
      EvaluateExpression(theEnv, core->action, core->result);
      ValueInstall(theEnv, core->result);
      EvaluationData(theEnv)->EvaluationDepth--;
      PeriodicCleanup(theEnv, FALSE, TRUE);
     }

   /* The result of an action call, released to the caller's depth. */
   void HandBackResult(void *theEnv, DATA_OBJECT *result)
     {
      ValueDeinstall(theEnv, result);
      PropagateReturnValue(theEnv, result);
     }

   /* Runs the action for a set whose query is true; a break or a return
      ends the enumeration. */
   void PerformQueryAction(void *theEnv, struct query_core *core, struct instance *ins)
     {
      EnvIncrementInstanceCount(theEnv, ins);
      EvaluateActionIntoResult(theEnv, core);
      EnvDecrementInstanceCount(theEnv, ins);

      struct proceduralFunctionData *procedural = ProceduralFunctionData(theEnv);
      if (procedural->BreakFlag || procedural->ReturnFlag)
        { InstanceQueryData(theEnv)->AbortFlag = TRUE; }
     }

   /* The walk of one class and its subclasses through every set. */
   void TestEntireClass(void *theEnv, struct defmodule *theModule, int id, DEFCLASS *cls,
                        struct query_class *member, unsigned indx)
     {
      if (TestTraversalID(cls->traversalRecord, id)) return;
      SetTraversalID(cls->traversalRecord, id);
      if (! DefclassInScope(theEnv, cls, theModule)) return;

      struct query_core *core = InstanceQueryData(theEnv)->ActiveCore;
      for (struct instance *ins = cls->instanceList; ins != nullptr;
           ins = NextLiveInstance(cls, ins))
        {
         core->solns[indx] = ins;
         if (member->nxt != nullptr)
           {
            EnvIncrementInstanceCount(theEnv, ins);
            TestEntireChain(theEnv, member->nxt, indx + 1);
            EnvDecrementInstanceCount(theEnv, ins);
            if (Halted(theEnv)) return;
            continue;
           }

         DATA_OBJECT temp;
         EvaluateForSet(theEnv, ins, core->query, &temp);
         if (EvaluationData(theEnv)->HaltExecution) return;
         if (IsFalse(theEnv, &temp)) continue;

         if (core->action != nullptr)
           {
            PerformQueryAction(theEnv, core, ins);
            if (Halted(theEnv)) return;
           }
         else
           { AddQuerySolution(theEnv, core, EnvIncrementInstanceCount); }
        }

      for (unsigned i = 0; i < cls->directSubclasses.classCount; i++)
        {
         TestEntireClass(theEnv, theModule, id, cls->directSubclasses.classArray[i], member, indx);
         if (Halted(theEnv)) return;
        }
     }

   void TestEntireChain(void *theEnv, struct query_class *member, unsigned indx)
     {
      struct instanceQueryData *data = InstanceQueryData(theEnv);
      data->AbortFlag = TRUE;
      for (struct query_class *qptr = member; qptr != nullptr; qptr = qptr->chain)
        {
         data->AbortFlag = FALSE;
         int id = GetTraversalID(theEnv);
         if (id == -1) return;
         TestEntireClass(theEnv, qptr->theModule, id, qptr->cls, member, indx);
         ReleaseTraversalID(theEnv);
         if (Halted(theEnv)) return;
        }
     }

   /* The first set, or FALSE. */
   intBool FindFirstSet(void *theEnv, struct query_class *members)
     {
      int keep = KeepDeletedInstances(theEnv);
      intBool found = TestForFirstInChain(theEnv, members, 0);
      RestoreDeletedInstances(theEnv, keep);
      return found;
     }

   void FindEverySet(void *theEnv, struct query_class *members)
     {
      int keep = KeepDeletedInstances(theEnv);
      TestEntireChain(theEnv, members, 0);
      RestoreDeletedInstances(theEnv, keep);
     }

   /* The full names of the instances of a set, stored from position on. */
   void StoreSetNames(void *theEnv, struct multifield *mf, long position, struct instance **set,
                      unsigned count)
     {
      for (unsigned i = 0; i < count; i++)
        {
         SetMFType(mf, position + i, INSTANCE_NAME);
         SetMFValue(mf, position + i, GetFullInstanceName(theEnv, set[i]));
        }
     }

   /* The member of a (query-instance) or (query-instance-slot) call: the
      two constant arguments give the depth and the member number. None
      for a reference to no running query's member. */
   struct instance *QueryMember(void *theEnv)
     {
      struct expr *depthArg = GetFirstArgument();
      struct expr *memberArg = (depthArg != nullptr) ? depthArg->nextArg : nullptr;
      if ((memberArg == nullptr) || (depthArg->type != INTEGER) || (memberArg->type != INTEGER))
        { return nullptr; }
      struct instanceQueryData *data = InstanceQueryData(theEnv);
      struct query_core *core = FindQueryCore(data->ActiveCore, data->CoreStack,
                                              (long) ValueToLong(depthArg->value));
      vorteInteger member = ValueToLong(memberArg->value);
      if ((core == nullptr) || (member < 0) || ((unsigned) member >= core->soln_size))
        { return nullptr; }
      return core->solns[member];
     }
  }

/********************/
/* Member access    */
/********************/

void *GetQueryInstance(void *theEnv)
  {
   struct instance *ins = QueryMember(theEnv);
   if (ins == nullptr)
     {
      SetEvaluationError(theEnv, TRUE);
      return EnvFalseSymbol(theEnv);
     }
   return GetFullInstanceName(theEnv, ins);
  }

/* The slot data of a deleted instance is gone: reading it is an error. */
void GetQueryInstanceSlot(void *theEnv, DATA_OBJECT_PTR_ARG result)
  {
   SetResultFalse(theEnv, result);
   struct instance *ins = QueryMember(theEnv);
   if ((ins == nullptr) || (GetFirstArgument()->nextArg->nextArg == nullptr))
     {
      SetEvaluationError(theEnv, TRUE);
      return;
     }

   DATA_OBJECT temp;
   EvaluateExpression(theEnv, GetFirstArgument()->nextArg->nextArg, &temp);
   if (temp.type != SYMBOL)
     {
      ExpectedTypeError1(theEnv, "get", 1, "symbol");
      SetEvaluationError(theEnv, TRUE);
      return;
     }
   if (ins->garbage)
     {
      StaleInstanceAddress(theEnv, "instance-set query", 0);
      SetEvaluationError(theEnv, TRUE);
      return;
     }
   INSTANCE_SLOT *sp = FindInstanceSlot(theEnv, ins, (struct symbolHashNode *) temp.value);
   if (sp == nullptr)
     {
      SlotExistError(theEnv, DOToString(temp), "instance-set query");
      return;
     }
   SetResult(result, sp->type, sp->value);
   if (sp->type == MULTIFIELD)
     {
      result->begin = 0;
      result->end = GetMFLength(sp->value) - 1;
     }
  }

/********************/
/* Query functions  */
/********************/

int AnyInstances(void *theEnv)
  {
   unsigned rcnt;
   struct query_class *members =
      QueryCallClasses(theEnv, "any-instancep", nullptr, &rcnt);
   if (members == nullptr) return FALSE;

   StartInstanceQueryCore(theEnv, rcnt, GetFirstArgument(), nullptr, nullptr);
   intBool found = FindFirstSet(theEnv, members);
   EndInstanceQueryCore(theEnv);
   DeleteQueryClasses(theEnv, members);
   return found;
  }

/* The names are taken while the walk still keeps deleted instances. */
void QueryFindInstance(void *theEnv, DATA_OBJECT_PTR_ARG result)
  {
   EnvSetMultifieldErrorValue(theEnv, result);
   unsigned rcnt;
   struct query_class *members =
      QueryCallClasses(theEnv, "find-instance", nullptr, &rcnt);
   if (members == nullptr) return;

   struct query_core *core = StartInstanceQueryCore(theEnv, rcnt, GetFirstArgument(), nullptr, nullptr);
   int keep = KeepDeletedInstances(theEnv);
   if (TestForFirstInChain(theEnv, members, 0))
     {
      struct multifield *mf = (struct multifield *) EnvCreateMultifield(theEnv, rcnt);
      SetResultMultifield(result, mf, 0, (long) rcnt - 1);
      StoreSetNames(theEnv, mf, 1, core->solns, rcnt);
     }
   RestoreDeletedInstances(theEnv, keep);
   EndInstanceQueryCore(theEnv);
   DeleteQueryClasses(theEnv, members);
  }

void QueryFindAllInstances(void *theEnv, DATA_OBJECT_PTR_ARG result)
  {
   EnvSetMultifieldErrorValue(theEnv, result);
   unsigned rcnt;
   struct query_class *members =
      QueryCallClasses(theEnv, "find-all-instances", nullptr, &rcnt);
   if (members == nullptr) return;

   struct query_core *core = StartInstanceQueryCore(theEnv, rcnt, GetFirstArgument(), nullptr, nullptr);
   FindEverySet(theEnv, members);

   long count = (long) core->soln_cnt * (long) rcnt;
   struct multifield *mf = (struct multifield *) EnvCreateMultifield(theEnv, count);
   SetResultMultifield(result, mf, 0, count - 1);
   for (long position = 1; core->soln_set != nullptr; position += rcnt)
     {
      StoreSetNames(theEnv, mf, position, core->soln_set->soln, rcnt);
      PopQuerySolution(theEnv, core, EnvDecrementInstanceCount);
     }
   EndInstanceQueryCore(theEnv);
   DeleteQueryClasses(theEnv, members);
  }

/* The set found is held while the action runs. */
void QueryDoForInstance(void *theEnv, DATA_OBJECT_PTR_ARG result)
  {
   SetResultFalse(theEnv, result);
   unsigned rcnt;
   struct expr *action;
   struct query_class *members = QueryCallClasses(theEnv, "do-for-instance", &action, &rcnt);
   if (members == nullptr) return;

   struct query_core *core =
      StartInstanceQueryCore(theEnv, rcnt, GetFirstArgument(), action, nullptr);
   int keep = KeepDeletedInstances(theEnv);
   if (TestForFirstInChain(theEnv, members, 0))
     {
      HoldInstances(theEnv, core->solns, rcnt);
      RestoreDeletedInstances(theEnv, keep);
      EvaluateExpression(theEnv, core->action, result);
      ReleaseInstances(theEnv, core->solns, rcnt);
     }
   else
     { RestoreDeletedInstances(theEnv, keep); }
   ProceduralFunctionData(theEnv)->BreakFlag = FALSE;
   EndInstanceQueryCore(theEnv);
   DeleteQueryClasses(theEnv, members);
  }

/* The result is the value of the last action run, kept while the
   enumeration goes on. */
void QueryDoForAllInstances(void *theEnv, DATA_OBJECT_PTR_ARG result)
  {
   SetResultFalse(theEnv, result);
   unsigned rcnt;
   struct expr *action;
   struct query_class *members = QueryCallClasses(theEnv, "do-for-all-instances", &action, &rcnt);
   if (members == nullptr) return;

   StartInstanceQueryCore(theEnv, rcnt, GetFirstArgument(), action, result);
   ValueInstall(theEnv, result);
   FindEverySet(theEnv, members);
   HandBackResult(theEnv, result);
   ProceduralFunctionData(theEnv)->BreakFlag = FALSE;
   EndInstanceQueryCore(theEnv);
   DeleteQueryClasses(theEnv, members);
  }

/* Every set is found before any action runs; each stored set holds its
   instances until its action has run. */
void DelayedQueryDoForAllInstances(void *theEnv, DATA_OBJECT_PTR_ARG result)
  {
   SetResultFalse(theEnv, result);
   unsigned rcnt;
   struct expr *action;
   struct query_class *members = QueryCallClasses(theEnv, "delayed-do-for-all-instances", &action, &rcnt);
   if (members == nullptr) return;

   struct query_core *core = StartInstanceQueryCore(theEnv, rcnt, GetFirstArgument(), nullptr, result);
   FindEverySet(theEnv, members);
   InstanceQueryData(theEnv)->AbortFlag = FALSE;
   core->action = action;

   struct proceduralFunctionData *procedural = ProceduralFunctionData(theEnv);
   ValueInstall(theEnv, result);
   while (core->soln_set != nullptr)
     {
      for (unsigned i = 0; i < rcnt; i++) core->solns[i] = core->soln_set->soln[i];
      EvaluateActionIntoResult(theEnv, core);
      PopQuerySolution(theEnv, core, EnvDecrementInstanceCount);
      if (EvaluationData(theEnv)->HaltExecution || procedural->BreakFlag || procedural->ReturnFlag)
        {
         while (core->soln_set != nullptr) PopQuerySolution(theEnv, core, EnvDecrementInstanceCount);
        }
     }
   HandBackResult(theEnv, result);
   procedural->BreakFlag = FALSE;
   EndInstanceQueryCore(theEnv);
   DeleteQueryClasses(theEnv, members);
  }

/********************/
/* Set-up           */
/********************/

void SetupQuery(void *theEnv)
  {
   AllocateEnvironmentData(theEnv, INSTANCE_QUERY_DATA, sizeof(struct instanceQueryData), nullptr);
   struct instanceQueryData *data = InstanceQueryData(theEnv);
   data->DelimiterSymbol = KeptSymbol(theEnv, "(QDS)");

   DEFINE_FUNCTION(theEnv, "(query-instance)", 'o', GetQueryInstance, nullptr);
   DEFINE_FUNCTION(theEnv, "(query-instance-slot)", 'u', GetQueryInstanceSlot, nullptr);
   DEFINE_FUNCTION(theEnv, "any-instancep", 'b', AnyInstances, nullptr);
   AddFunctionParser(theEnv, "any-instancep", ParseQueryNoAction);
   DEFINE_FUNCTION(theEnv, "find-instance", 'm', QueryFindInstance, nullptr);
   AddFunctionParser(theEnv, "find-instance", ParseQueryNoAction);
   DEFINE_FUNCTION(theEnv, "find-all-instances", 'm', QueryFindAllInstances, nullptr);
   AddFunctionParser(theEnv, "find-all-instances", ParseQueryNoAction);
   DEFINE_FUNCTION(theEnv, "do-for-instance", 'u', QueryDoForInstance, nullptr);
   AddFunctionParser(theEnv, "do-for-instance", ParseQueryAction);
   DEFINE_FUNCTION(theEnv, "do-for-all-instances", 'u', QueryDoForAllInstances, nullptr);
   AddFunctionParser(theEnv, "do-for-all-instances", ParseQueryAction);
   DEFINE_FUNCTION(theEnv, "delayed-do-for-all-instances", 'u', DelayedQueryDoForAllInstances,
                   nullptr);
   AddFunctionParser(theEnv, "delayed-do-for-all-instances", ParseQueryAction);
  }
