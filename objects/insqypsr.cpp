#include "insqypsr.h"

#include <cstring>

#include "classcom.h"
#include "exprnops.h"
#include "exprnpsr.h"
#include "extnfunc.h"
#include "insquery.h"
#include "pprint.h"
#include "prcdrpsr.h"
#include "prntutil.h"
#include "router.h"
#include "scanner.h"
#include "strngrtr.h"

namespace
  {
   const char *QueryFunctionName(struct expr *top)
     {
      return ValueToString(ExpressionFunctionCallName(top));
     }

   void QuerySyntaxError(void *theEnv)
     {
      SyntaxErrorMessage(theEnv, "instance-set query function");
     }

   /* The position of a member variable of that name, -1 when none. */
   int MemberPosition(struct expr *members, struct symbolHashNode *name)
     {
      int position = 0;
      for ( ; members != nullptr; members = members->nextArg, position++)
        { if (members->value == name) return position; }
      return -1;
     }

   /* The position of the member whose name is the first length characters
      of the text, -1 when none. */
   int MemberPositionOfPrefix(struct expr *members, const char *text, size_t length)
     {
      int position = 0;
      for ( ; members != nullptr; members = members->nextArg, position++)
        {
         const char *name = ValueToString(members->value);
         if ((std::strlen(name) == length) && (std::strncmp(name, text, length) == 0))
           { return position; }
        }
      return -1;
     }

   /* A class named by a constant symbol is looked up now, by module or
      scope; unlike the class of make-instance it may be abstract. */
   intBool ResolveQueryClassName(void *theEnv, struct expr *theExp)
     {
      if (theExp->type != SYMBOL) return TRUE;
      const char *name = ValueToString(theExp->value);
      DEFCLASS *cls = LookupDefclassByMdlOrScope(theEnv, name);
      if (cls == nullptr)
        {
         CantFindItemErrorMessage(theEnv, "class", name);
         return FALSE;
        }
      theExp->type = DEFCLASS_PTR;
      theExp->value = cls;
      return TRUE;
     }

   /* The class expressions of one restriction, up to its closing
      parenthesis, followed by the delimiter constant. None after an error. */
   struct expr *ParseRestrictionClasses(void *theEnv, const char *readSource)
     {
      struct expr *classes = nullptr;
      struct expr *last = nullptr;
      int error;
      struct expr *classExp;
      while ((classExp = ArgumentParse(theEnv, readSource, &error)) != nullptr)
        {
         if (last == nullptr) classes = classExp;
         else last->nextArg = classExp;
         last = classExp;
         if (! ResolveQueryClassName(theEnv, classExp))
           {
            ReturnExpression(theEnv, classes);
            return nullptr;
           }
         SavePPBuffer(theEnv, " ");
        }
      if (error || (classes == nullptr))
        {
         if (! error) QuerySyntaxError(theEnv);
         ReturnExpression(theEnv, classes);
         return nullptr;
        }

      PPBackup(theEnv);
      PPBackup(theEnv);
      SavePPBuffer(theEnv, ")");
      last->nextArg = GenConstant(theEnv, SYMBOL, InstanceQueryData(theEnv)->DelimiterSymbol);
      return classes;
     }

   /* Frees what the restrictions made so far, and the call. */
   struct expr *FailRestrictions(void *theEnv, struct expr *top, struct expr *members,
                                 intBool syntaxError)
     {
      if (syntaxError) QuerySyntaxError(theEnv);
      ReturnExpression(theEnv, top);
      ReturnExpression(theEnv, members);
      return nullptr;
     }

   /* The restriction list: the member variables as SINGLE_VARIABLE
      constants, in order; each restriction's classes are appended to the
      call's arguments. None after an error, with the call freed. */
   struct expr *ParseQueryRestrictions(void *theEnv, struct expr *top, const char *readSource,
                                       struct token *queryInputToken)
     {
      struct expr *members = nullptr;
      struct expr *lastMember = nullptr;
      struct expr *lastClass = nullptr;

      SavePPBuffer(theEnv, " ");
      GetToken(theEnv, readSource, queryInputToken);
      if (queryInputToken->type != LEFT_PAREN) return FailRestrictions(theEnv, top, members, TRUE);
      GetToken(theEnv, readSource, queryInputToken);
      if (queryInputToken->type != LEFT_PAREN) return FailRestrictions(theEnv, top, members, TRUE);

      while (queryInputToken->type == LEFT_PAREN)
        {
         GetToken(theEnv, readSource, queryInputToken);
         if (queryInputToken->type != SINGLE_VARIABLE)
           { return FailRestrictions(theEnv, top, members, TRUE); }
         if (MemberPosition(members, (struct symbolHashNode *) queryInputToken->value) != -1)
           {
            PrintErrorIDFormatted(theEnv, "INSQYPSR", 1, FALSE,
                                  "Duplicate instance member variable name in function %s.\n",
                                  QueryFunctionName(top));
            return FailRestrictions(theEnv, top, members, FALSE);
           }
         struct expr *member = GenConstant(theEnv, SINGLE_VARIABLE, queryInputToken->value);
         if (members == nullptr) members = member;
         else lastMember->nextArg = member;
         lastMember = member;
         SavePPBuffer(theEnv, " ");

         struct expr *classes = ParseRestrictionClasses(theEnv, readSource);
         if (classes == nullptr) return FailRestrictions(theEnv, top, members, FALSE);
         if (lastClass == nullptr) top->argList = classes;
         else lastClass->nextArg = classes;
         for (lastClass = classes; lastClass->nextArg != nullptr; lastClass = lastClass->nextArg) { }
         /* The execution finds each member's classes up to this delimiter. */
         VORTE_ASSERT(lastClass->value == (void *) InstanceQueryData(theEnv)->DelimiterSymbol);

         SavePPBuffer(theEnv, " ");
         GetToken(theEnv, readSource, queryInputToken);
        }
      if (queryInputToken->type != RIGHT_PAREN) return FailRestrictions(theEnv, top, members, TRUE);
      PPBackup(theEnv);
      PPBackup(theEnv);
      SavePPBuffer(theEnv, ")");
      return members;
     }

   /* The query goes in front of the call's arguments; it may not bind
      variables. FALSE after an error, with the call freed. */
   intBool ParseQueryTestExpression(void *theEnv, struct expr *top, const char *readSource)
     {
      struct BindInfo *oldBindList = GetParsedBindNames(theEnv);
      SetParsedBindNames(theEnv, nullptr);

      int error;
      struct expr *qtest = ArgumentParse(theEnv, readSource, &error);
      if (qtest == nullptr)
        {
         if (! error) QuerySyntaxError(theEnv);
         ClearParsedBindNames(theEnv);
         SetParsedBindNames(theEnv, oldBindList);
         ReturnExpression(theEnv, top);
         return FALSE;
        }
      qtest->nextArg = top->argList;
      top->argList = qtest;

      if (! ParsedBindNamesEmpty(theEnv))
        {
         ClearParsedBindNames(theEnv);
         SetParsedBindNames(theEnv, oldBindList);
         PrintErrorIDFormatted(theEnv, "INSQYPSR", 2, FALSE,
                               "Binds are not allowed in instance-set query in function %s.\n",
                               QueryFunctionName(top));
         ReturnExpression(theEnv, top);
         return FALSE;
        }
      SetParsedBindNames(theEnv, oldBindList);
      return TRUE;
     }

   /* The actions follow the query as one progn call; break is allowed in
      them, return as far as the enclosing text allows it. Names they bind
      become local variables of the enclosing text, but a member variable
      cannot be bound. FALSE after an error, with the call freed. */
   intBool ParseQueryActionExpression(void *theEnv, struct expr *top, const char *readSource,
                                      struct expr *members, struct token *queryInputToken)
     {
      struct BindInfo *oldBindList = GetParsedBindNames(theEnv);
      SetParsedBindNames(theEnv, nullptr);

      struct expressionData *data = ExpressionData(theEnv);
      data->BreakAllowed = TRUE;
      data->ReturnAllowed = (data->SavedParseContexts != nullptr) ? data->SavedParseContexts->rtn
                                                                   : FALSE;
      struct expr *qaction = GroupActions(theEnv, readSource, queryInputToken, TRUE, nullptr, FALSE);
      PPBackup(theEnv);
      PPBackup(theEnv);
      SavePPBuffer(theEnv, queryInputToken->printForm);
      data->BreakAllowed = FALSE;

      if (qaction == nullptr)
        {
         ClearParsedBindNames(theEnv);
         SetParsedBindNames(theEnv, oldBindList);
         ReturnExpression(theEnv, top);
         return FALSE;
        }
      qaction->nextArg = top->argList->nextArg;
      top->argList->nextArg = qaction;

      for (struct BindInfo *bound = GetParsedBindNames(theEnv); bound != nullptr; bound = bound->next)
        {
         if (MemberPosition(members, bound->name) == -1) continue;
         PrintErrorIDFormatted(theEnv, "INSQYPSR", 3, FALSE,
                               "Cannot rebind instance-set member variable %s in function %s.\n",
                               ValueToString(bound->name), QueryFunctionName(top));
         ClearParsedBindNames(theEnv);
         SetParsedBindNames(theEnv, oldBindList);
         ReturnExpression(theEnv, top);
         return FALSE;
        }
      MergeBindNames(theEnv, oldBindList);
      return TRUE;
     }

   /* Turns ?member:slot into a slot reference of the member. The member is
      the text before a colon, the slot the token after it; colons are
      tried from the right, and the slot part may be one character. */
   void ReplaceSlotReference(void *theEnv, struct expr *members, struct expr *theExp,
                             struct FunctionDefinition *slotFunction, int depth)
     {
      const char *name = ValueToString(theExp->value);
      size_t length = std::strlen(name);
      if (length < 3) return;

      for (size_t i = length - 2; i >= 1; i--)
        {
         if (name[i] != ':') continue;
         int position = MemberPositionOfPrefix(members, name, i);
         if (position == -1) continue;

         const char *const source = "query-var";
         struct token slotToken;
         OpenStringSource(theEnv, source, name + i + 1, 0);
         int oldStatus = GetPPBufferStatus(theEnv);
         SetPPBufferStatus(theEnv, FALSE);
         GetToken(theEnv, source, &slotToken);
         SetPPBufferStatus(theEnv, oldStatus);
         CloseStringSource(theEnv, source);
         if (! IsAtomType(slotToken.type)) return;

         theExp->type = FUNCTION_CALL;
         theExp->value = slotFunction;
         theExp->argList = GenConstant(theEnv, INTEGER, EnvAddLong(theEnv, depth));
         theExp->argList->nextArg = GenConstant(theEnv, INTEGER, EnvAddLong(theEnv, position));
         theExp->argList->nextArg->nextArg = GenConstant(theEnv, slotToken.type, slotToken.value);
         return;
        }
     }

   intBool IsQueryFunction(struct expr *theExp)
     {
      if (theExp->type != FUNCTION_CALL) return FALSE;
      GenericFunctionPtr called = ExpressionFunctionPointer(theExp);
      return (called == PTIF AnyInstances) || (called == PTIF QueryFindInstance) ||
             (called == PTIF QueryFindAllInstances) || (called == PTIF QueryDoForInstance) ||
             (called == PTIF QueryDoForAllInstances) ||
             (called == PTIF DelayedQueryDoForAllInstances);
     }

   /* The arguments of a query call that run with the call's own core
      current: the query and, for the do-for functions, the actions. Its
      class expressions are evaluated before that core exists. */
   unsigned NestedCoreArgumentCount(struct expr *call)
     {
      GenericFunctionPtr called = ExpressionFunctionPointer(call);
      return ((called == PTIF QueryDoForInstance) || (called == PTIF QueryDoForAllInstances) ||
              (called == PTIF DelayedQueryDoForAllInstances)) ? 2 : 1;
     }

   void ReplaceInstanceVariables(void *theEnv, struct expr *members, struct expr *bexp,
                                 intBool slotReferences, int depth);
   void ReplaceInstanceVariablesInNode(void *theEnv, struct expr *members, struct expr *bexp,
                                       intBool slotReferences, int depth);

   /* Member references in the query and the actions of a query call;
      answers the call's first class expression. */
   struct expr *ReplaceInCoreArguments(void *theEnv, struct expr *members, struct expr *call,
                                       intBool slotReferences, int depth)
     {
      struct expr *argument = call->argList;
      for (unsigned nested = NestedCoreArgumentCount(call); (nested > 0) && (argument != nullptr);
           nested--, argument = argument->nextArg)
        { ReplaceInstanceVariablesInNode(theEnv, members, argument, slotReferences, depth); }
      return argument;
     }

   /* Member references in one expression and below; within the query and
      the actions of a nested query call the members of this call are one
      level further out, within its class expressions they are not. */
   void ReplaceInstanceVariablesInNode(void *theEnv, struct expr *members, struct expr *bexp,
                                       intBool slotReferences, int depth)
     {
      if (bexp->type == SINGLE_VARIABLE)
        {
         int position = MemberPosition(members, (struct symbolHashNode *) bexp->value);
         if (position != -1)
           {
            bexp->type = FUNCTION_CALL;
            bexp->value = FindFunction(theEnv, "(query-instance)");
            bexp->argList = GenConstant(theEnv, INTEGER, EnvAddLong(theEnv, depth));
            bexp->argList->nextArg = GenConstant(theEnv, INTEGER, EnvAddLong(theEnv, position));
           }
         else if (slotReferences)
           {
            ReplaceSlotReference(theEnv, members, bexp, FindFunction(theEnv, "(query-instance-slot)"),
                                 depth);
           }
         return;
        }
      if (bexp->argList == nullptr) return;
      if (! IsQueryFunction(bexp))
        {
         ReplaceInstanceVariables(theEnv, members, bexp->argList, slotReferences, depth);
         return;
        }
      struct expr *classes = ReplaceInCoreArguments(theEnv, members, bexp, slotReferences, depth + 1);
      ReplaceInstanceVariables(theEnv, members, classes, slotReferences, depth);
     }

   void ReplaceInstanceVariables(void *theEnv, struct expr *members, struct expr *bexp,
                                 intBool slotReferences, int depth)
     {
      for ( ; bexp != nullptr; bexp = bexp->nextArg)
        { ReplaceInstanceVariablesInNode(theEnv, members, bexp, slotReferences, depth); }
     }

   /* The closing parenthesis of the call, then the member references. The
      class expressions are evaluated before the call's core exists, so a
      member variable there stays an ordinary variable. */
   struct expr *FinishQueryCall(void *theEnv, struct expr *top, struct expr *members,
                                struct token *closingToken)
     {
      if (closingToken->type != RIGHT_PAREN)
        {
         QuerySyntaxError(theEnv);
         ReturnExpression(theEnv, top);
         ReturnExpression(theEnv, members);
         return nullptr;
        }
      ReplaceInCoreArguments(theEnv, members, top, TRUE, 0);
      ReturnExpression(theEnv, members);
      return top;
     }

   /* The restrictions, the query and, with actions, the actions up to the
      call's closing parenthesis. */
   struct expr *ParseQueryCall(void *theEnv, struct expr *top, const char *readSource,
                               intBool withActions)
     {
      struct token queryInputToken;
      struct expr *members = ParseQueryRestrictions(theEnv, top, readSource, &queryInputToken);
      if (members == nullptr) return nullptr;

      IncrementIndentDepth(theEnv, 3);
      PPCRAndIndent(theEnv);
      intBool parsed = ParseQueryTestExpression(theEnv, top, readSource);
      if (parsed && withActions)
        {
         PPCRAndIndent(theEnv);
         parsed = ParseQueryActionExpression(theEnv, top, readSource, members, &queryInputToken);
        }
      DecrementIndentDepth(theEnv, 3);
      if (! parsed)
        {
         ReturnExpression(theEnv, members);
         return nullptr;
        }
      if (! withActions) GetToken(theEnv, readSource, &queryInputToken);
      return FinishQueryCall(theEnv, top, members, &queryInputToken);
     }
  }

struct expr *ParseQueryNoAction(void *theEnv, struct expr *top, const char *readSource)
  {
   return ParseQueryCall(theEnv, top, readSource, FALSE);
  }

struct expr *ParseQueryAction(void *theEnv, struct expr *top, const char *readSource)
  {
   return ParseQueryCall(theEnv, top, readSource, TRUE);
  }
