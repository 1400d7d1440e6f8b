/*
 * Parses a defrule from its name to its closing parenthesis and turns it into a chain of rule
 * records, one for each disjunct of the condition. ParseDefrule drives the steps: conditions, then
 * actions, then ProcessRuleLHS, which analyses each disjunct, binds a copy of the actions to its
 * patterns and builds its joins and record. InstallNewRule lists the finished chain in its module.
 * Salience and auto-focus travel through PatternData rather than as arguments, so the salience
 * expression kept there has to be handed to the records or dropped before the parse ends. In
 * syntax-check mode the analyses run but no joins or records are made.
 */
#include "rulepsr.h"

#include "agenda.h"
#include "analysis.h"
#include "bload.h"
#include "constrct.h"
#include "cstrcpsr.h"
#include "engine.h"
#include "exprnops.h"
#include "exprnpsr.h"
#include "extnfunc.h"
#include "incrrset.h"
#include "memalloc.h"
#include "moduldef.h"
#include "pprint.h"
#include "prccode.h"
#include "prcdrpsr.h"
#include "prntutil.h"
#include "rulebld.h"
#include "rulebsc.h"
#include "ruledef.h"
#include "ruledlt.h"
#include "rulecstr.h"
#include "rulelhs.h"
#include "router.h"
#include "tmpltfun.h"

/* The largest complexity that a rule record holds. */
#define MAXIMUM_RULE_COMPLEXITY 2047

/**********************************/
/* Variables of the actions.      */
/**********************************/

struct lhsParseNode *FindVariable(struct symbolHashNode *name, struct lhsParseNode *theLHS)
  {
   // A later binding overwrites an earlier one, so the whole condition is walked without an early
   // return. With ?x in the first and third patterns the node from the third is returned; a name
   // bound only in a negated pattern gives none.
   struct lhsParseNode *theReturnValue = nullptr;

   for (; theLHS != nullptr; theLHS = theLHS->bottom)
     {
      /* The actions see only the bindings of positive patterns outside
         nested groups. */
      if ((theLHS->type != PATTERN_CE) || theLHS->negated || (theLHS->beginNandDepth > 1)) continue;

      // The address variable is compared before the fields, so a field of the same pattern with
      // that name would replace it as the result.
      if (theLHS->value == (void *) name) theReturnValue = theLHS;

      for (struct lhsParseNode *theField = theLHS->right; theField != nullptr; theField = theField->right)
        {
         // A multifield slot keeps its items on a chain below it, which is walked to its end. Any
         // other field is treated as a chain of one: last is its right neighbour, so the loop
         // looks at the field itself and stops.
         struct lhsParseNode *first = theField->multifieldSlot ? theField->bottom : theField;
         struct lhsParseNode *last = theField->multifieldSlot ? nullptr : theField->right;
         for (struct lhsParseNode *item = first; item != last; item = item->right)
           {
            if (IsVariableType(item->type) && (item->value == (void *) name))
              { theReturnValue = item; }
           }
        }
     }

   return theReturnValue;
  }

int ReplaceRHSVariable(void *theEnv, struct expr *list, void *VtheLHS)
  {
   // Calls are left alone except modify and duplicate, which are rewritten with the help of the
   // condition nodes. A successful rewrite reports 0, the same as a call left alone; only a failed
   // one gives -1.
   if (list->type == FUNCTION_CALL)
     {
      if (list->value == (void *) FindFunction(theEnv, "modify"))
        { return UpdateModifyDuplicate(theEnv, list, "modify", VtheLHS) ? 0 : -1; }
      if (list->value == (void *) FindFunction(theEnv, "duplicate"))
        { return UpdateModifyDuplicate(theEnv, list, "duplicate", VtheLHS) ? 0 : -1; }
      return 0;
     }

   if (! IsVariableType(list->type)) return 0;

   struct lhsParseNode *theVariable =
     FindVariable((struct symbolHashNode *) list->value, (struct lhsParseNode *) VtheLHS);
   // A name that the condition does not bind is left as it is, so a variable set by the actions
   // themselves passes through. Otherwise the parser of the pattern that bound the name turns the
   // node into an access to the matched value.
   if ((theVariable == nullptr) || (theVariable->patternType == nullptr)) return 0;

   (*theVariable->patternType->replaceGetJNValueFunction)(theEnv, list, theVariable, 0);
   return 1;
  }

/**********************************/
/* Analyses of one disjunct.      */
/**********************************/

int LogicalAnalysis(void *theEnv, struct lhsParseNode *patternList)
  {
   if (patternList == nullptr) return 0;

   // The first node decides whether logical patterns are permitted at all. Logical, logical, plain
   // gives 2; plain, logical stops with RULEPSR 1; logical, plain, logical stops with RULEPSR 2.
   int firstLogical = patternList->logical;
   int logicalJoin = 0;
   bool gap = false;

   for (; patternList != nullptr; patternList = patternList->bottom)
     {
      // Patterns that do not end at depth 1 neither count nor open a gap. CreateNewDisjunct
      // compares the resulting count with the depths of the joins.
      if ((patternList->type != PATTERN_CE) || (patternList->endNandDepth != 1)) continue;

      if (! patternList->logical)
        {
         gap = true;
         continue;
        }

      if (! firstLogical)
        {
         PrintErrorIDFormatted(theEnv, "RULEPSR", 1, TRUE, "Logical CEs must be placed first in a rule\n");
         return -1;
        }
      if (gap)
        {
         PrintErrorIDFormatted(theEnv, "RULEPSR", 2, TRUE, "Gaps may not exist between logical CEs\n");
         return -1;
        }
      logicalJoin++;
     }

   return logicalJoin;
  }

int ExpressionComplexity(void *theEnv, struct expr *exprPtr)
  {
   // Adds up the expression and its nextArg siblings. The connectives and, or and not cost nothing
   // themselves and pass on the cost of their arguments, while another call costs 1 whatever its
   // arguments hold: (and (> ?x 1) (not (= ?x 5))) gives 2.
   int complexity = 0;

   for (; exprPtr != nullptr; exprPtr = exprPtr->nextArg)
     {
      if (exprPtr->type == FUNCTION_CALL)
        {
         struct expressionData *data = ExpressionData(theEnv);
         if ((exprPtr->value == data->AndDefinition) || (exprPtr->value == data->OrDefinition) ||
             (exprPtr->value == data->NotDefinition))
           { complexity += ExpressionComplexity(theEnv, exprPtr->argList); }
         else
           { complexity++; }
        }
      else if ((exprPtr->type == GCALL) || (exprPtr->type == PCALL))
        { complexity++; }
      else if (exprPtr->type < MAXIMUM_PRIMITIVES)
        {
         // A type without a record in the table adds nothing.
         struct entityRecord *theRecord = EvaluationData(theEnv)->PrimitiveTable[exprPtr->type];
         if ((theRecord != nullptr) && theRecord->addsToRuleComplexity) complexity++;
        }
     }

   return complexity;
  }

int RuleComplexity(void *theEnv, struct lhsParseNode *theLHS)
  {
   // Each node on the chain costs 1 plus its tests, so a pattern with one comparison on each of
   // two fields gives 3. For a multifield slot the tests of the items below it are counted, not a
   // test on the slot node.
   int complexity = 0;

   for (; theLHS != nullptr; theLHS = theLHS->bottom)
     {
      complexity += 1 + ExpressionComplexity(theEnv, theLHS->networkTest);
      for (struct lhsParseNode *theField = theLHS->right; theField != nullptr; theField = theField->right)
        {
         if (! theField->multifieldSlot)
           {
            complexity += ExpressionComplexity(theEnv, theField->networkTest);
            continue;
           }
         for (struct lhsParseNode *item = theField->bottom; item != nullptr; item = item->right)
           { complexity += ExpressionComplexity(theEnv, item->networkTest); }
        }
     }

   return complexity;
  }

/**********************************/
/* Rule records.                  */
/**********************************/

struct defrule *CreateNewDisjunct(void *theEnv, struct symbolHashNode *ruleName, int localVarCnt,
                                  struct expr *theActions, int complexity, int logicalJoin,
                                  struct joinNode *lastJoin)
  {
   struct defrule *theDefrule = get_struct(theEnv, defrule);

   InitializeConstructHeader(theEnv, "defrule", &theDefrule->header, ruleName);
   IncrementSymbolCount(ruleName);
   theDefrule->salience = PatternData(theEnv)->RuleSalience;
   theDefrule->localVarCnt = localVarCnt;
   // The mask keeps only the low bits, so 2048 would be stored as 0. ProcessRuleLHS therefore
   // tests the unmasked value and abandons the rule when it is above the limit.
   theDefrule->complexity = (unsigned) complexity & MAXIMUM_RULE_COMPLEXITY;
   theDefrule->afterBreakpoint = FALSE;
   theDefrule->watchActivation = FALSE;
   theDefrule->watchFiring = FALSE;
   theDefrule->autoFocus = PatternData(theEnv)->RuleAutoFocus ? 1 : 0;
   theDefrule->executing = FALSE;
   // All disjuncts of a rule point to this one expression, which ProcessRuleLHS installs only for
   // the first of them.
   theDefrule->dynamicSalience = PatternData(theEnv)->RuleSalienceExpression;
   theDefrule->actions = theActions;
   theDefrule->logicalJoin = nullptr;
   theDefrule->lastJoin = lastJoin;
   theDefrule->disjunct = nullptr;

   if (lastJoin != nullptr) lastJoin->ruleToActivate = theDefrule;

   // Follows the joins back from the last one to find where the logical patterns end. With two
   // logical patterns at the front of four, the join of depth 2 is marked and remembered.
   for (struct joinNode *tempJoin = lastJoin; tempJoin != nullptr; tempJoin = tempJoin->lastLevel)
     {
      if ((int) tempJoin->depth == logicalJoin)
        {
         theDefrule->logicalJoin = tempJoin;
         tempJoin->logicalJoin = TRUE;
        }
     }

   return theDefrule;
  }

void AddToDefruleList(struct defrule *rulePtr)
  {
   // The list ends are read from the record's module, so whichModule has to be set before the
   // call.
   struct defmoduleItemHeader *theRuleModule = rulePtr->header.whichModule;

   if (theRuleModule->lastItem == nullptr)
     { theRuleModule->firstItem = &rulePtr->header; }
   else
     {
      // The rule that was last may have several disjuncts, and each gets the same next link, so a
      // walk from any of them reaches the new rule. This works because lastItem holds the top
      // disjunct, from which the others can be reached.
      for (struct defrule *tempRule = (struct defrule *) theRuleModule->lastItem;
           tempRule != nullptr;
           tempRule = tempRule->disjunct)
        { tempRule->header.next = &rulePtr->header; }
     }
   theRuleModule->lastItem = &rulePtr->header;
  }

/* Deletes the disjuncts made so far; the first one owns the salience
   expression, which the parse must then not free again. */
static void AbandonDisjuncts(void *theEnv, struct defrule *topDisjunct)
  {
   if (topDisjunct == nullptr) return;
   ReturnDefrule(theEnv, topDisjunct);
   PatternData(theEnv)->RuleSalienceExpression = nullptr;
  }

/* [RULEPSR3]: the complexity field cannot hold the rule's complexity. */
static void ComplexityErrorMessage(void *theEnv, struct symbolHashNode *ruleName, int complexity)
  {
   PrintErrorIDFormatted(theEnv, "RULEPSR", 3, TRUE,
                         "Rule %s is too complex: its complexity %d exceeds %d.\n",
                         ValueToString(ruleName), complexity, MAXIMUM_RULE_COMPLEXITY);
  }

/* The checks of one disjunct before its joins are built; its actions with
   the variables bound to the disjunct's patterns, or none after an
   error. */
static struct expr *AnalyzeDisjunct(void *theEnv, struct lhsParseNode *tempNode, struct expr *actions,
                                    int *logicalJoin)
  {
   // The checks stop at the first failure. No copy of the actions exists yet, so these early
   // returns have none to free.
   if (VariableAnalysis(theEnv, tempNode)) return nullptr;
   if (PostPatternAnalysis(theEnv, tempNode)) return nullptr;
   if ((*logicalJoin = LogicalAnalysis(theEnv, tempNode)) < 0) return nullptr;
   if (CheckRHSForConstraintErrors(theEnv, actions, tempNode)) return nullptr;

   // The variables are replaced in a copy, because the next disjunct binds the same names to its
   // own patterns and needs the actions as they were parsed.
   struct expr *newActions = CopyExpression(theEnv, actions);
   if (ReplaceProcVars(theEnv, "RHS of defrule", newActions, nullptr, nullptr, ReplaceRHSVariable, tempNode))
     {
      ReturnExpression(theEnv, newActions);
      return nullptr;
     }
   return newActions;
  }

struct defrule *ProcessRuleLHS(void *theEnv, struct lhsParseNode *theLHS, struct expr *actions,
                               struct symbolHashNode *ruleName, int *error)
  {
   // A null result alone is no failure: in syntax-check mode no record is made and *error stays
   // FALSE, so a caller has to look at *error.
   struct defrule *topDisjunct = nullptr;
   struct defrule *lastDisjunct = nullptr;

   *error = FALSE;
   // Counted while the names bound by the actions are still recorded; ParseDefrule clears them
   // after this call. Each disjunct gets the same count.
   int localVarCnt = CountParsedBindNames(theEnv);

   // The disjuncts of an or hang to its right and are chained by bottom. Without an or, the top
   // node is itself the first disjunct.
   if (theLHS->type == OR_CE) theLHS = theLHS->right;

   for (; theLHS != nullptr; theLHS = theLHS->bottom)
     {
      struct lhsParseNode *tempNode = (theLHS->type == AND_CE) ? theLHS->right : theLHS;

      int logicalJoin;
      struct expr *newActions = AnalyzeDisjunct(theEnv, tempNode, actions, &logicalJoin);
      if (newActions == nullptr)
        {
         *error = TRUE;
         AbandonDisjuncts(theEnv, topDisjunct);
         return nullptr;
        }

      // The loop goes on in this mode, so an error in a later disjunct is still found, while the
      // join network stays untouched.
      if (ConstructData(theEnv)->CheckSyntaxMode)
        {
         ReturnExpression(theEnv, newActions);
         continue;
        }

      // Installing comes before packing and freeing: the packed copy lives on with the counts
      // taken here and is not installed a second time.
      ExpressionInstall(theEnv, newActions);
      struct expr *packPtr = PackExpression(theEnv, newActions);
      ReturnExpression(theEnv, newActions);

      struct joinNode *lastJoin = ConstructJoins(theEnv, logicalJoin, tempNode);
      int complexity = RuleComplexity(theEnv, tempNode);
      struct defrule *currentDisjunct = CreateNewDisjunct(theEnv, ruleName, localVarCnt, packPtr,
                                                          complexity, logicalJoin, lastJoin);

      if (topDisjunct == nullptr)
        {
         topDisjunct = currentDisjunct;
         ExpressionInstall(theEnv, topDisjunct->dynamicSalience);
        }
      else lastDisjunct->disjunct = currentDisjunct;
      lastDisjunct = currentDisjunct;

      // Tested after the record is linked, so that it is deleted together with the rest of the
      // chain. A complexity of 2047 is accepted, 2048 is not.
      if (complexity > MAXIMUM_RULE_COMPLEXITY)
        {
         ComplexityErrorMessage(theEnv, ruleName, complexity);
         *error = TRUE;
         AbandonDisjuncts(theEnv, topDisjunct);
         return nullptr;
        }
     }

   return topDisjunct;
  }

/**********************************/
/* The construct parser.          */
/**********************************/

struct expr *ParseRuleRHS(void *theEnv, const char *readSource)
  {
   struct token theToken;

   SavePPBuffer(theEnv, "\n   ");
   SetIndentDepth(theEnv, 3);

   struct expr *actions = GroupActions(theEnv, readSource, &theToken, TRUE, nullptr, FALSE);
   if (actions == nullptr) return nullptr;

   // The saved text is taken back two steps and the token that ended the actions is written again,
   // so that it follows the last action directly.
   PPBackup(theEnv);
   PPBackup(theEnv);
   SavePPBuffer(theEnv, theToken.printForm);

   if (theToken.type != RIGHT_PAREN)
     {
      SyntaxErrorMessage(theEnv, "defrule");
      ReturnExpression(theEnv, actions);
      return nullptr;
     }

   return actions;
  }

/* Makes a parsed rule visible: text, module, list, inherited breakpoint
   and watch flags, then primes its joins. */
static void InstallNewRule(void *theEnv, struct defrule *topDisjunct)
  {
   // The records own the salience expression from here on. Clearing the pointer keeps a later
   // DropRuleSalience from freeing it under them.
   PatternData(theEnv)->RuleSalienceExpression = nullptr;

   SavePPBuffer(theEnv, "\n");
   // Only the first disjunct gets the text, and it gets none when memory is being conserved.
   topDisjunct->header.ppForm = EnvGetConserveMemory(theEnv) ? nullptr : CopyPPBuffer(theEnv);

   struct defmoduleItemHeader *theModuleItem =
     GetModuleItem(theEnv, nullptr, DefruleData(theEnv)->DefruleModuleIndex);
   for (struct defrule *tempPtr = topDisjunct; tempPtr != nullptr; tempPtr = tempPtr->disjunct)
     {
      /* Every disjunct ends in the join that activates it. */
      VORTE_ASSERT((tempPtr->lastJoin != nullptr) && (tempPtr->lastJoin->ruleToActivate == tempPtr));
      tempPtr->header.whichModule = theModuleItem;
     }

   AddToDefruleList(topDisjunct);

   // ParseDefrule zeroes these flags before it reads the name, so nothing is carried over from an
   // earlier parse. A watch is switched on if its flag is set here or if it is on globally.
   int flags = DefruleData(theEnv)->RedefinedRuleFlags;
   if (flags & REDEFINED_BREAKPOINT) EnvSetBreak(theEnv, topDisjunct);
   if ((flags & REDEFINED_WATCH_ACTIVATIONS) || AgendaData(theEnv)->WatchActivations)
     { EnvSetDefruleWatchActivations(theEnv, TRUE, topDisjunct); }
   if ((flags & REDEFINED_WATCH_FIRINGS) || DefruleData(theEnv)->WatchRules)
     { EnvSetDefruleWatchFirings(theEnv, TRUE, topDisjunct); }

   IncrementalReset(theEnv, topDisjunct);
  }

/* Frees the salience expression of a rule that is not installed. */
static void DropRuleSalience(void *theEnv)
  {
   ReturnPackedExpression(theEnv, PatternData(theEnv)->RuleSalienceExpression);
   PatternData(theEnv)->RuleSalienceExpression = nullptr;
  }

static int FailDefrule(void *theEnv)
  {
   // The common way out for errors once the conditions have been started, when a salience
   // expression may be waiting in PatternData. The result is the TRUE that ParseDefrule returns.
   VORTE_ASSERT(! PatternData(theEnv)->InsideNotCE);
   DropRuleSalience(theEnv);
   return TRUE;
  }

static void ReleaseParsedRule(void *theEnv, struct expr *actions, struct lhsParseNode *theLHS)
  {
   // Must not run before ProcessRuleLHS has counted the bound names. The records keep packed
   // copies of the actions, so the parsed ones can go whether or not the rule was accepted.
   ReturnExpression(theEnv, actions);
   ClearParsedBindNames(theEnv);
   ReturnLHSParseNodes(theEnv, theLHS);
  }

int ParseDefrule(void *theEnv, const char *readSource)
  {
   SetPPBufferStatus(theEnv, TRUE);
   FlushPPBuffer(theEnv);
   SavePPBuffer(theEnv, "(defrule ");

   if (ConstructRefusedByBload(theEnv, "defrule")) return TRUE;

   // Reset before the name is read, because reading it is given EnvUndefrule to remove an existing
   // rule of that name.
   DefruleData(theEnv)->RedefinedRuleFlags = 0;

   struct token theToken;
   struct symbolHashNode *ruleName =
     GetConstructNameAndComment(theEnv, readSource, &theToken, "defrule", EnvFindDefrule,
                                EnvUndefrule, "*", FALSE, TRUE, TRUE);
   if (ruleName == nullptr) return TRUE;

   struct lhsParseNode *theLHS = ParseRuleLHS(theEnv, readSource, &theToken, ValueToString(ruleName));
   if (theLHS == nullptr) return FailDefrule(theEnv);
   VORTE_ASSERT(! PatternData(theEnv)->InsideNotCE);

   // Names left from earlier parsing would otherwise be counted among the local variables of this
   // rule.
   ClearParsedBindNames(theEnv);
   ExpressionData(theEnv)->ReturnAllowed = TRUE;
   struct expr *actions = ParseRuleRHS(theEnv, readSource);
   if (actions == nullptr)
     {
      ReleaseParsedRule(theEnv, nullptr, theLHS);
      return FailDefrule(theEnv);
     }

   int error;
   struct defrule *topDisjunct = ProcessRuleLHS(theEnv, theLHS, actions, ruleName, &error);
   ReleaseParsedRule(theEnv, actions, theLHS);
   if (error) return FailDefrule(theEnv);

   // No record exists to take over the salience expression in this mode, so it is freed here
   // although the parse succeeded.
   if (ConstructData(theEnv)->CheckSyntaxMode)
     {
      DropRuleSalience(theEnv);
      return FALSE;
     }

   InstallNewRule(theEnv, topDisjunct);
   return FALSE;
  }
