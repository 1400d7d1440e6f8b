#include "factqury.h"

#include <cstring>

#include "argacces.h"
#include "extnfunc.h"
#include "factmngr.h"
#include "factqpsr.h"
#include "memalloc.h"
#include "modulutl.h"
#include "multifld.h"
#include "prcdrfun.h"
#include "prntutil.h"
#include "querycore.h"
#include "tmpltdef.h"
#include "tmpltutl.h"
#include "utility.h"

namespace
  {
   const char *const RESTRICTION_SYNTAX = "fact-set query class restrictions";

   /********************/
   /* Cores            */
   /********************/

   /* Facts the query holds stay in memory, retracted or not, until it lets
      them go. */
   void HoldFact(void *theEnv, struct fact *theFact)
     { if (theFact != nullptr) EnvIncrementFactCount(theEnv, theFact); }

   void ReleaseFact(void *theEnv, struct fact *theFact)
     { if (theFact != nullptr) EnvDecrementFactCount(theEnv, theFact); }

   /********************/
   /* Templates        */
   /********************/

   /* The templates of the members while the restrictions are evaluated. */
   struct queryTemplateList
     {
      struct queryTemplate *first;
      /* The first template of the member being read; none between
         members. */
      struct queryTemplate *openMember;
      /* The first template of the member read last. */
      struct queryTemplate *lastMember;
      /* The last template of the member being read. */
      struct queryTemplate *last;
      unsigned memberCount;
     };

   void DeleteQueryTemplates(void *theEnv, struct queryTemplate *templates)
     {
      while (templates != nullptr)
        {
         struct queryTemplate *nextMember = templates->nxt;
         while (templates != nullptr)
           {
            struct queryTemplate *nextInChain = templates->chain;
            DecrementDeftemplateBusyCount(theEnv, templates->templatePtr);
            rtn_struct(theEnv, queryTemplate, templates);
            templates = nextInChain;
           }
         templates = nextMember;
        }
     }

   void AddQueryTemplate(void *theEnv, struct queryTemplateList *list, struct deftemplate *theTemplate)
     {
      struct queryTemplate *entry = get_struct(theEnv, queryTemplate);
      entry->templatePtr = theTemplate;
      entry->chain = nullptr;
      entry->nxt = nullptr;
      IncrementDeftemplateBusyCount(theEnv, theTemplate);

      if (list->openMember != nullptr)
        { list->last->chain = entry; }
      else
        {
         if (list->lastMember == nullptr) list->first = entry;
         else list->lastMember->nxt = entry;
         list->openMember = entry;
         list->lastMember = entry;
        }
      list->last = entry;
     }

   /* FALSE for a member without templates. */
   intBool CloseMember(struct queryTemplateList *list)
     {
      if (list->openMember == nullptr) return FALSE;
      list->openMember = nullptr;
      list->memberCount++;
      return TRUE;
     }

   intBool AddNamedTemplate(void *theEnv, struct queryTemplateList *list, void *name,
                            const char *functionName)
     {
      int count;
      void *theTemplate = FindImportedConstruct(theEnv, "deftemplate", nullptr, ValueToString(name),
                                                &count, TRUE, nullptr);
      if (count > 1)
        {
         AmbiguousReferenceErrorMessage(theEnv, "deftemplate", ValueToString(name));
         return FALSE;
        }
      if (theTemplate == nullptr)
        {
         CantFindItemInFunctionErrorMessage(theEnv, "deftemplate", ValueToString(name), functionName);
         return FALSE;
        }
      AddQueryTemplate(theEnv, list, (struct deftemplate *) theTemplate);
      return TRUE;
     }

   /* A template argument's value: a name, or a multifield of names. */
   intBool AddTemplatesOfValue(void *theEnv, struct queryTemplateList *list, DATA_OBJECT *value,
                               const char *functionName)
     {
      if (value->type == SYMBOL) return AddNamedTemplate(theEnv, list, value->value, functionName);
      if ((value->type != MULTIFIELD) || (GetpDOLength(value) <= 0)) return FALSE;

      for (long i = GetpDOBegin(value); i <= GetpDOEnd(value); i++)
        {
         if (GetMFType(value->value, i) != SYMBOL) return FALSE;
         if (! AddNamedTemplate(theEnv, list, GetMFValue(value->value, i), functionName))
           { return FALSE; }
        }
      return TRUE;
     }

   /* Evaluates the template arguments of the call: each member's
      templates, closed by the delimiter symbol. Every template found is
      busy until DeleteQueryTemplates. None after an error, which has been
      reported. */
   struct queryTemplate *DetermineQueryTemplates(void *theEnv, struct expr *templateExp,
                                                 const char *functionName, unsigned *memberCount)
     {
      struct queryTemplateList list = { nullptr, nullptr, nullptr, nullptr, 0 };
      void *delimiter = FactQueryData(theEnv)->QueryDelimiterSymbol;
      intBool valid = TRUE;

      for ( ; (templateExp != nullptr) && valid; templateExp = templateExp->nextArg)
        {
         if ((templateExp->type == SYMBOL) && (templateExp->value == delimiter))
           { valid = CloseMember(&list); }
         else if (templateExp->type == DEFTEMPLATE_PTR)
           { AddQueryTemplate(theEnv, &list, (struct deftemplate *) templateExp->value); }
         else
           {
            DATA_OBJECT value;
            if (EvaluateExpression(theEnv, templateExp, &value))
              {
               DeleteQueryTemplates(theEnv, list.first);
               return nullptr;
              }
            valid = AddTemplatesOfValue(theEnv, &list, &value, functionName);
           }
        }

      if ((! valid) || (list.openMember != nullptr) || (list.memberCount == 0))
        {
         SyntaxErrorMessage(theEnv, RESTRICTION_SYNTAX);
         DeleteQueryTemplates(theEnv, list.first);
         return nullptr;
        }
      *memberCount = list.memberCount;
      return list.first;
     }

   /********************/
   /* Running a query  */
   /********************/

   /* The arguments of the call being evaluated are the query, the action
      of the do-for forms, then the templates. Makes the call's core
      current; FALSE, with nothing set up, after an error. */
   intBool BeginQuery(void *theEnv, const char *functionName, intBool hasAction,
                      DATA_OBJECT *result, struct queryTemplate **templates)
     {
      struct expr *query = GetFirstArgument();
      struct expr *action = ((query != nullptr) && hasAction) ? query->nextArg : nullptr;
      if ((query == nullptr) || (hasAction && (action == nullptr)))
        {
         SyntaxErrorMessage(theEnv, RESTRICTION_SYNTAX);
         return FALSE;
        }

      unsigned memberCount;
      *templates = DetermineQueryTemplates(theEnv, hasAction ? action->nextArg : query->nextArg,
                                           functionName, &memberCount);
      if (*templates == nullptr) return FALSE;

      struct factQueryData *data = FactQueryData(theEnv);
      StartQueryCore(theEnv, data->QueryCore, data->QueryCoreStack, memberCount, query, action, result);
      return TRUE;
     }

   void EndQuery(void *theEnv, struct queryTemplate *templates, intBool clearBreak)
     {
      struct factQueryData *data = FactQueryData(theEnv);
      data->AbortQuery = FALSE;
      if (clearBreak) ProceduralFunctionData(theEnv)->BreakFlag = FALSE;
      EndQueryCore(theEnv, data->QueryCore, data->QueryCoreStack);
      DeleteQueryTemplates(theEnv, templates);
     }

   intBool QueryStopped(void *theEnv)
     { return (GetHaltExecution(theEnv) || FactQueryData(theEnv)->AbortQuery) ? TRUE : FALSE; }

   /* Evaluates expression one level deeper into the value record. */
   void EvaluateDeeper(void *theEnv, struct expr *expression, DATA_OBJECT *value)
     {
      EvaluationData(theEnv)->EvaluationDepth++;
      EvaluateExpression(theEnv, expression, value);
      EvaluationData(theEnv)->EvaluationDepth--;
     }

   /* Whether the set in hand satisfies the query; a halted evaluation
      satisfies nothing. */
   intBool QuerySatisfied(void *theEnv, struct factQueryCore *core)
     {
      DATA_OBJECT value;
      EvaluateDeeper(theEnv, core->query, &value);
      intBool satisfied = ((value.type != SYMBOL) || (value.value != EnvFalseSymbol(theEnv))) &&
                          (! GetHaltExecution(theEnv));
      PeriodicCleanup(theEnv, FALSE, TRUE);
      return satisfied;
     }

   /* The value of each action is installed while the query runs, so that
      the cleanups between actions leave the last one alone. */
   void EvaluateActionIntoResult(void *theEnv, struct factQueryCore *core)
     {
      ValueDeinstall(theEnv, core->result);
      EvaluateDeeper(theEnv, core->action, core->result);
      ValueInstall(theEnv, core->result);
     }

   /* The value of the last action goes to the caller, at the caller's
      depth. */
   void HandBackResult(void *theEnv, DATA_OBJECT *result)
     {
      ValueDeinstall(theEnv, result);
      PropagateReturnValue(theEnv, result);
     }

   intBool ActionStoppedQuery(void *theEnv)
     {
      struct proceduralFunctionData *flags = ProceduralFunctionData(theEnv);
      return (flags->BreakFlag || flags->ReturnFlag) ? TRUE : FALSE;
     }

   /* What the enumeration does with each complete fact set. */
   void StopAtFirstSet(void *theEnv)
     {
      struct factQueryData *data = FactQueryData(theEnv);
      if (QuerySatisfied(theEnv, data->QueryCore)) data->AbortQuery = TRUE;
     }

   void StoreEachSet(void *theEnv)
     {
      struct factQueryCore *core = FactQueryData(theEnv)->QueryCore;
      if (QuerySatisfied(theEnv, core)) AddQuerySolution(theEnv, core, HoldFact);
     }

   /* The facts of the set stay held while the action runs, since the
      enumeration holds them. */
   void ActOnEachSet(void *theEnv)
     {
      struct factQueryData *data = FactQueryData(theEnv);
      struct factQueryCore *core = data->QueryCore;
      if (! QuerySatisfied(theEnv, core)) return;

      EvaluateActionIntoResult(theEnv, core);
      PeriodicCleanup(theEnv, FALSE, TRUE);
      if (ActionStoppedQuery(theEnv)) data->AbortQuery = TRUE;
     }

   /*
    * The live fact after theFact in its template's list, for a walk that
    * has held theFact and the fact that followed it (pinned) while a query
    * or an action ran. Either may have been retracted meanwhile, and a
    * retracted fact's links are no longer kept up. Facts join the list in
    * assertion order, so when both are gone the next fact is the first one
    * with a greater index: it is searched from both ends at once, so that
    * the search costs what the shorter side holds.
    */
   struct fact *NextFactInTemplate(struct deftemplate *theTemplate, struct fact *theFact,
                                   struct fact *pinned)
     {
      if (! theFact->garbage) return theFact->nextTemplateFact;
      if ((pinned != nullptr) && (! pinned->garbage)) return pinned;

      struct fact *front = theTemplate->factList;
      struct fact *back = theTemplate->lastFact;
      while (front != nullptr)
        {
         if (front->factIndex > theFact->factIndex) return front;
         if (back->factIndex <= theFact->factIndex) return back->nextTemplateFact;
         front = front->nextTemplateFact;
         back = back->previousTemplateFact;
        }
      return nullptr;
     }

   void SearchMember(void *theEnv, struct queryTemplate *member, unsigned position,
                     void (*visitSet)(void *));

   /* Each fact of one template in turn as the member at position, with the
      members after it enumerated for each; the fact in hand is busy while
      it is part of the set. */
   void SearchTemplate(void *theEnv, struct deftemplate *theTemplate, struct queryTemplate *member,
                       unsigned position, void (*visitSet)(void *))
     {
      struct factQueryCore *core = FactQueryData(theEnv)->QueryCore;
      struct fact *theFact = theTemplate->factList;

      while ((theFact != nullptr) && (! QueryStopped(theEnv)))
        {
         struct fact *pinned = theFact->nextTemplateFact;
         HoldFact(theEnv, theFact);
         HoldFact(theEnv, pinned);
         core->solns[position] = theFact;

         if (member->nxt != nullptr)
           { SearchMember(theEnv, member->nxt, position + 1, visitSet); }
         else
           { (*visitSet)(theEnv); }

         struct fact *next = NextFactInTemplate(theTemplate, theFact, pinned);
         ReleaseFact(theEnv, pinned);
         ReleaseFact(theEnv, theFact);
         theFact = next;
        }
     }

   /* The member's templates in argument order; the first member's facts
      form the outermost loop. */
   void SearchMember(void *theEnv, struct queryTemplate *member, unsigned position,
                     void (*visitSet)(void *))
     {
      for (struct queryTemplate *entry = member; (entry != nullptr) && (! QueryStopped(theEnv));
           entry = entry->chain)
        { SearchTemplate(theEnv, entry->templatePtr, member, position, visitSet); }
     }

   /* TRUE when a set satisfies the query; it is then in the core's
      solns. The stop that ended the search is lifted, so that queries in
      the action can run. */
   intBool SearchFirstSet(void *theEnv, struct queryTemplate *templates)
     {
      struct factQueryData *data = FactQueryData(theEnv);
      SearchMember(theEnv, templates, 0, StopAtFirstSet);
      intBool found = data->AbortQuery && (! GetHaltExecution(theEnv));
      data->AbortQuery = FALSE;
      return found;
     }

   /* Stores one fact set as fact addresses in the multifield from the
      1-based position on; answers the position after it. */
   long StoreFactSet(void *theSegment, long position, struct fact **facts, unsigned count)
     {
      for (unsigned i = 0; i < count; i++, position++)
        {
         SetMFType(theSegment, position, FACT_ADDRESS);
         SetMFValue(theSegment, position, facts[i]);
        }
      return position;
     }

   /* The member fact that the call being evaluated names by its two
      integer arguments (depth, position); none when no running query has
      such a member. */
   struct fact *ReferencedMemberFact(void *theEnv)
     {
      struct expr *depthArgument = GetFirstArgument();
      if ((depthArgument == nullptr) || (depthArgument->type != INTEGER)) return nullptr;
      struct expr *positionArgument = depthArgument->nextArg;
      if ((positionArgument == nullptr) || (positionArgument->type != INTEGER)) return nullptr;

      long depth = ValueToLong(depthArgument->value);
      long position = ValueToLong(positionArgument->value);
      if ((depth < 0) || (position < 0)) return nullptr;
      struct factQueryData *data = FactQueryData(theEnv);
      struct factQueryCore *core = FindQueryCore(data->QueryCore, data->QueryCoreStack, depth);
      if ((core == nullptr) || (position >= (long) core->soln_size)) return nullptr;
      return core->solns[position];
     }

   /* The field of the named slot of theFact; none after reporting an
      unknown slot. An implied template has only the slot "implied". */
   struct field *QuerySlotField(void *theEnv, struct fact *theFact, SYMBOL_HN *slotName)
     {
      struct deftemplate *theTemplate = theFact->whichDeftemplate;
      struct field *theFields = theFact->theProposition.theFields;
      if (theTemplate->implied)
        {
         if (std::strcmp(ValueToString(slotName), "implied") == 0) return &theFields[0];
        }
      else
        {
         short position;
         if (FindSlot(theTemplate, slotName, &position) != nullptr) return &theFields[position - 1];
        }
      SlotExistError(theEnv, ValueToString(slotName), "fact-set query");
      return nullptr;
     }
  }

void SetupFactQuery(void *theEnv)
  {
   AllocateEnvironmentData(theEnv, FACT_QUERY_DATA, sizeof(struct factQueryData), nullptr);
   struct factQueryData *data = FactQueryData(theEnv);
   data->QueryDelimiterSymbol = KeptSymbol(theEnv, "(QDS)");

   DEFINE_FUNCTION(theEnv, "(query-fact)", 'u', GetQueryFact, nullptr);
   DEFINE_FUNCTION(theEnv, "(query-fact-slot)", 'u', GetQueryFactSlot, nullptr);

   DEFINE_FUNCTION(theEnv, "any-factp", 'b', AnyFacts, nullptr);
   AddFunctionParser(theEnv, "any-factp", FactParseQueryNoAction);
   DEFINE_FUNCTION(theEnv, "find-fact", 'm', QueryFindFact, nullptr);
   AddFunctionParser(theEnv, "find-fact", FactParseQueryNoAction);
   DEFINE_FUNCTION(theEnv, "find-all-facts", 'm', QueryFindAllFacts, nullptr);
   AddFunctionParser(theEnv, "find-all-facts", FactParseQueryNoAction);
   DEFINE_FUNCTION(theEnv, "do-for-fact", 'u', QueryDoForFact, nullptr);
   AddFunctionParser(theEnv, "do-for-fact", FactParseQueryAction);
   DEFINE_FUNCTION(theEnv, "do-for-all-facts", 'u', QueryDoForAllFacts, nullptr);
   AddFunctionParser(theEnv, "do-for-all-facts", FactParseQueryAction);
   DEFINE_FUNCTION(theEnv, "delayed-do-for-all-facts", 'u', DelayedQueryDoForAllFacts, nullptr);
   AddFunctionParser(theEnv, "delayed-do-for-all-facts", FactParseQueryAction);
  }

void GetQueryFact(void *theEnv, DATA_OBJECT_PTR_ARG result)
  {
   struct fact *theFact = ReferencedMemberFact(theEnv);
   if (theFact == nullptr)
     {
      SetResultFalse(theEnv, result);
      return;
     }
   SetResult(result, FACT_ADDRESS, theFact);
  }

void GetQueryFactSlot(void *theEnv, DATA_OBJECT_PTR_ARG result)
  {
   SetResultFalse(theEnv, result);
   struct fact *theFact = ReferencedMemberFact(theEnv);
   if ((theFact == nullptr) || (EnvRtnArgCount(theEnv) < 3)) return;

   DATA_OBJECT slotName;
   EnvRtnUnknown(theEnv, 3, &slotName);
   if (slotName.type != SYMBOL)
     {
      ExpectedTypeError1(theEnv, "get", 1, "symbol");
      SetEvaluationError(theEnv, TRUE);
      return;
     }

   /* The query holds a member that an action retracted, but retraction
      released the fact's values: its slots read as FALSE, as they do for
      fact-slot-value. */
   struct field *theField = QuerySlotField(theEnv, theFact, (SYMBOL_HN *) slotName.value);
   if ((theField == nullptr) || theFact->garbage) return;
   if (theField->type == MULTIFIELD)
     { SetResultMultifield(result, theField->value, 0, GetMFLength(theField->value) - 1); }
   else
     { SetResult(result, theField->type, theField->value); }
  }

int AnyFacts(void *theEnv)
  {
   struct queryTemplate *templates;
   if (! BeginQuery(theEnv, "any-factp", FALSE, nullptr, &templates)) return FALSE;
   intBool found = SearchFirstSet(theEnv, templates);
   EndQuery(theEnv, templates, FALSE);
   return found;
  }

void QueryFindFact(void *theEnv, DATA_OBJECT_PTR_ARG result)
  {
   struct queryTemplate *templates;
   EnvSetMultifieldErrorValue(theEnv, result);
   if (! BeginQuery(theEnv, "find-fact", FALSE, result, &templates)) return;
   struct factQueryCore *core = FactQueryData(theEnv)->QueryCore;
   if (SearchFirstSet(theEnv, templates))
     {
      void *theSegment = EnvCreateMultifield(theEnv, core->soln_size);
      StoreFactSet(theSegment, 1, core->solns, core->soln_size);
      SetResultMultifield(result, theSegment, 0, (long) core->soln_size - 1);
     }
   EndQuery(theEnv, templates, FALSE);
  }

void QueryFindAllFacts(void *theEnv, DATA_OBJECT_PTR_ARG result)
  {
   struct queryTemplate *templates;
   EnvSetMultifieldErrorValue(theEnv, result);
   if (! BeginQuery(theEnv, "find-all-facts", FALSE, result, &templates)) return;
   struct factQueryCore *core = FactQueryData(theEnv)->QueryCore;
   SearchMember(theEnv, templates, 0, StoreEachSet);

   /* The sets in the order found, each in member order. */
   long size = (long) core->soln_size * (long) core->soln_cnt;
   void *theSegment = EnvCreateMultifield(theEnv, size);
   for (long position = 1; core->soln_set != nullptr; PopQuerySolution(theEnv, core, ReleaseFact))
     { position = StoreFactSet(theSegment, position, core->soln_set->soln, core->soln_size); }
   SetResultMultifield(result, theSegment, 0, size - 1);
   EndQuery(theEnv, templates, FALSE);
  }

/* The facts of the set found stay held while the action runs. */
void QueryDoForFact(void *theEnv, DATA_OBJECT_PTR_ARG result)
  {
   struct queryTemplate *templates;
   SetResultFalse(theEnv, result);
   if (! BeginQuery(theEnv, "do-for-fact", TRUE, result, &templates)) return;
   struct factQueryCore *core = FactQueryData(theEnv)->QueryCore;
   if (SearchFirstSet(theEnv, templates))
     {
      for (unsigned i = 0; i < core->soln_size; i++) HoldFact(theEnv, core->solns[i]);
      EvaluateExpression(theEnv, core->action, result);
      for (unsigned i = 0; i < core->soln_size; i++) ReleaseFact(theEnv, core->solns[i]);
     }
   EndQuery(theEnv, templates, TRUE);
  }

void QueryDoForAllFacts(void *theEnv, DATA_OBJECT_PTR_ARG result)
  {
   struct queryTemplate *templates;
   SetResultFalse(theEnv, result);
   if (! BeginQuery(theEnv, "do-for-all-facts", TRUE, result, &templates)) return;
   ValueInstall(theEnv, result);
   SearchMember(theEnv, templates, 0, ActOnEachSet);
   HandBackResult(theEnv, result);
   EndQuery(theEnv, templates, TRUE);
  }

/* Every set is found before any action runs; each stored set keeps its
   facts held until its action is done, so that earlier actions cannot free
   the facts of later sets. */
void DelayedQueryDoForAllFacts(void *theEnv, DATA_OBJECT_PTR_ARG result)
  {
   struct queryTemplate *templates;
   SetResultFalse(theEnv, result);
   if (! BeginQuery(theEnv, "delayed-do-for-all-facts", TRUE, result, &templates)) return;
   struct factQueryCore *core = FactQueryData(theEnv)->QueryCore;
   SearchMember(theEnv, templates, 0, StoreEachSet);

   ValueInstall(theEnv, result);
   while (core->soln_set != nullptr)
     {
      for (unsigned i = 0; i < core->soln_size; i++) core->solns[i] = core->soln_set->soln[i];
      EvaluateActionIntoResult(theEnv, core);
      PopQuerySolution(theEnv, core, ReleaseFact);
      PeriodicCleanup(theEnv, FALSE, TRUE);
      if (GetHaltExecution(theEnv) || ActionStoppedQuery(theEnv))
        {
         while (core->soln_set != nullptr) PopQuerySolution(theEnv, core, ReleaseFact);
        }
     }
   HandBackResult(theEnv, result);
   EndQuery(theEnv, templates, TRUE);
  }
