#include "factqpsr.h"

#include <cstring>

#include "exprnops.h"
#include "exprnpsr.h"
#include "extnfunc.h"
#include "factqury.h"
#include "modulutl.h"
#include "pprint.h"
#include "prcdrpsr.h"
#include "prntutil.h"
#include "scanner.h"
#include "strngrtr.h"

namespace
  {
   const char *const QUERY_SYNTAX = "fact-set query function";

   const char *CallName(struct expr *top)
     { return ValueToString(ExpressionFunctionCallName(top)); }

   /* A failed parse frees the whole call and the member variables; the
      syntax error is printed only when nothing more precise was. */
   struct expr *FailQuery(void *theEnv, struct expr *top, struct expr *memberVars,
                          intBool syntaxError)
     {
      if (syntaxError) SyntaxErrorMessage(theEnv, QUERY_SYNTAX);
      ReturnExpression(theEnv, top);
      ReturnExpression(theEnv, memberVars);
      return nullptr;
     }

   /* The 0-based place of the member whose variable name is the first
      length characters of name; -1 when no member has that name. */
   int MemberPosition(struct expr *memberVars, const char *name, size_t length)
     {
      int position = 0;
      for (struct expr *member = memberVars; member != nullptr; member = member->nextArg, position++)
        {
         const char *memberName = ValueToString(member->value);
         if ((std::strlen(memberName) == length) && (std::strncmp(memberName, name, length) == 0))
           { return position; }
        }
      return -1;
     }

   int MemberVariablePosition(struct expr *memberVars, void *name)
     {
      const char *text = ValueToString(name);
      return MemberPosition(memberVars, text, std::strlen(text));
     }

   /* A template argument written as a symbol names a deftemplate visible
      from the current module, which the call then refers to directly. */
   intBool ResolveTemplateName(void *theEnv, struct expr *theArgument)
     {
      int count;
      const char *name = ValueToString(theArgument->value);
      void *theTemplate = FindImportedConstruct(theEnv, "deftemplate", nullptr, name, &count,
                                                TRUE, nullptr);
      if (count > 1)
        {
         AmbiguousReferenceErrorMessage(theEnv, "deftemplate", name);
         return FALSE;
        }
      if (theTemplate == nullptr)
        {
         CantFindItemErrorMessage(theEnv, "deftemplate", name);
         return FALSE;
        }
      theArgument->type = DEFTEMPLATE_PTR;
      theArgument->value = theTemplate;
      return TRUE;
     }

   /* The template arguments of one member up to its ")", followed by the
      delimiter; none after an error, which has been reported. */
   struct expr *ParseMemberTemplates(void *theEnv, const char *readSource)
     {
      struct expr *first = nullptr;
      struct expr *last = nullptr;

      while (TRUE)
        {
         int errorFlag;
         struct expr *theArgument = ArgumentParse(theEnv, readSource, &errorFlag);
         if (errorFlag)
           {
            ReturnExpression(theEnv, first);
            return nullptr;
           }
         if (theArgument == nullptr) break;

         if (last == nullptr) first = theArgument;
         else last->nextArg = theArgument;
         last = theArgument;

         if ((theArgument->type == SYMBOL) && (! ResolveTemplateName(theEnv, theArgument)))
           {
            ReturnExpression(theEnv, first);
            return nullptr;
           }
         SavePPBuffer(theEnv, " ");
        }

      if (first == nullptr)
        {
         SyntaxErrorMessage(theEnv, QUERY_SYNTAX);
         return nullptr;
        }
      SaveClosingText(theEnv, ")");
      last->nextArg = GenConstant(theEnv, SYMBOL, FactQueryData(theEnv)->QueryDelimiterSymbol);
      return first;
     }

   /* Reads "((?a t...) (?b t...) ...)": the members' template arguments
      go into the call's arguments, and the member variables (SYMBOL nodes
      of their names, in member order) are returned. After an error the
      call is freed and none is returned. */
   struct expr *ParseQueryRestrictions(void *theEnv, struct expr *top, const char *readSource)
     {
      struct token theToken;
      struct expr *memberVars = nullptr;
      struct expr *lastVar = nullptr;
      struct expr *lastArgument = nullptr;

      SavePPBuffer(theEnv, " ");
      GetToken(theEnv, readSource, &theToken);
      if (theToken.type != LEFT_PAREN) return FailQuery(theEnv, top, nullptr, TRUE);
      GetToken(theEnv, readSource, &theToken);
      if (theToken.type != LEFT_PAREN) return FailQuery(theEnv, top, nullptr, TRUE);

      while (TRUE)
        {
         GetToken(theEnv, readSource, &theToken);
         if (theToken.type != SINGLE_VARIABLE) return FailQuery(theEnv, top, memberVars, TRUE);
         if (MemberVariablePosition(memberVars, theToken.value) >= 0)
           {
            PrintErrorIDFormatted(theEnv, "FACTQPSR", 1, FALSE,
                                  "Duplicate fact member variable name in function %s.\n",
                                  CallName(top));
            return FailQuery(theEnv, top, memberVars, FALSE);
           }
         struct expr *variable = GenConstant(theEnv, SYMBOL, theToken.value);
         if (lastVar == nullptr) memberVars = variable;
         else lastVar->nextArg = variable;
         lastVar = variable;
         SavePPBuffer(theEnv, " ");

         struct expr *templates = ParseMemberTemplates(theEnv, readSource);
         if (templates == nullptr) return FailQuery(theEnv, top, memberVars, FALSE);
         if (lastArgument == nullptr) top->argList = templates;
         else lastArgument->nextArg = templates;
         for (lastArgument = templates; lastArgument->nextArg != nullptr;
              lastArgument = lastArgument->nextArg)
           { }

         SavePPBuffer(theEnv, " ");
         GetToken(theEnv, readSource, &theToken);
         if (theToken.type == RIGHT_PAREN)
           {
            SaveClosingText(theEnv, ")");
            return memberVars;
           }
         if (theToken.type != LEFT_PAREN) return FailQuery(theEnv, top, memberVars, TRUE);
        }
     }

   /* The query becomes the call's first argument. It is parsed with a
      bind-name list of its own, since it may bind nothing. */
   intBool ParseQueryTestExpression(void *theEnv, struct expr *top, const char *readSource)
     {
      struct BindInfo *oldBindList = GetParsedBindNames(theEnv);
      SetParsedBindNames(theEnv, nullptr);
      int errorFlag;
      struct expr *query = ArgumentParse(theEnv, readSource, &errorFlag);
      intBool bindFound = ! ParsedBindNamesEmpty(theEnv);
      ClearParsedBindNames(theEnv);
      SetParsedBindNames(theEnv, oldBindList);

      if (errorFlag) return FALSE;
      if (query == nullptr)
        {
         SyntaxErrorMessage(theEnv, QUERY_SYNTAX);
         return FALSE;
        }
      if (bindFound)
        {
         ReturnExpression(theEnv, query);
         PrintErrorIDFormatted(theEnv, "FACTQPSR", 2, FALSE,
                               "Binds are not allowed in fact-set query in function %s.\n",
                               CallName(top));
         return FALSE;
        }
      query->nextArg = top->argList;
      top->argList = query;
      return TRUE;
     }

   /* The name of the first member variable that the actions bind, or
      none. */
   struct symbolHashNode *ReboundMemberVariable(void *theEnv, struct expr *memberVars)
     {
      for (struct BindInfo *entry = GetParsedBindNames(theEnv); entry != nullptr; entry = entry->next)
        {
         if (MemberVariablePosition(memberVars, entry->name) >= 0) return entry->name;
        }
      return nullptr;
     }

   /* The actions, grouped in one progn, become the call's second argument;
      the token that ends them is left in theToken. Break is allowed in
      them, return as far as the text around the call allows it. */
   intBool ParseQueryActionExpression(void *theEnv, struct expr *top, const char *readSource,
                                      struct expr *memberVars, struct token *theToken)
     {
      struct BindInfo *oldBindList = GetParsedBindNames(theEnv);
      SetParsedBindNames(theEnv, nullptr);

      struct expressionData *expressionData = ExpressionData(theEnv);
      struct saved_contexts *enclosing = expressionData->SavedParseContexts;
      expressionData->ReturnAllowed = (enclosing != nullptr) ? enclosing->rtn : FALSE;
      expressionData->BreakAllowed = TRUE;
      struct expr *action = GroupActions(theEnv, readSource, theToken, TRUE, nullptr, FALSE);
      expressionData->BreakAllowed = FALSE;

      if (action == nullptr)
        {
         ClearParsedBindNames(theEnv);
         SetParsedBindNames(theEnv, oldBindList);
         SyntaxErrorMessage(theEnv, QUERY_SYNTAX);
         return FALSE;
        }
      SaveClosingText(theEnv, theToken->printForm);

      struct symbolHashNode *rebound = ReboundMemberVariable(theEnv, memberVars);
      if (rebound != nullptr)
        {
         PrintErrorIDFormatted(theEnv, "FACTQPSR", 3, FALSE,
                               "Cannot rebind fact-set member variable %s in function %s.\n",
                               ValueToString(rebound), CallName(top));
         ClearParsedBindNames(theEnv);
         SetParsedBindNames(theEnv, oldBindList);
         ReturnExpression(theEnv, action);
         return FALSE;
        }
      /* The names bound in the actions belong to the enclosing body. */
      MergeBindNames(theEnv, oldBindList);

      /* The query is the first argument, so the actions go second. */
      VORTE_ASSERT(top->argList != nullptr);
      action->nextArg = top->argList->nextArg;
      top->argList->nextArg = action;
      return TRUE;
     }

   void MakeMemberReference(void *theEnv, struct expr *theExp, const char *reader, int depth,
                            int position)
     {
      /* The node was a variable, so no arguments are lost. */
      VORTE_ASSERT(theExp->argList == nullptr);
      theExp->type = FUNCTION_CALL;
      theExp->value = FindFunction(theEnv, reader);
      theExp->argList = GenConstant(theEnv, INTEGER, EnvAddLong(theEnv, depth));
      theExp->argList->nextArg = GenConstant(theEnv, INTEGER, EnvAddLong(theEnv, position));
     }

   /* The slot name of a reference ?v:slot is the text after the colon,
      read as one token. */
   void ReadSlotToken(void *theEnv, const char *text, struct token *theToken)
     {
      static const char *const sourceName = "query-var";
      OpenStringSource(theEnv, sourceName, text, 0);
      int oldStatus = GetPPBufferStatus(theEnv);
      SetPPBufferStatus(theEnv, FALSE);
      GetToken(theEnv, sourceName, theToken);
      SetPPBufferStatus(theEnv, oldStatus);
      CloseStringSource(theEnv, sourceName);
     }

   /* A variable ?v:slot whose v is a member becomes a read of that slot of
      the member's fact; the name is searched from its end for the colon,
      so that a slot name may hold colons of its own. */
   void ReplaceSlotReference(void *theEnv, struct expr *memberVars, struct expr *theExp, int depth)
     {
      const char *name = ValueToString(theExp->value);
      size_t length = std::strlen(name);
      if (length < 3) return;

      for (size_t i = length - 2; i > 0; i--)
        {
         if (name[i] != ':') continue;
         int position = MemberPosition(memberVars, name, i);
         if (position < 0) continue;

         struct token slotToken;
         ReadSlotToken(theEnv, name + i + 1, &slotToken);
         if (! IsAtomType(slotToken.type)) continue;
         MakeMemberReference(theEnv, theExp, "(query-fact-slot)", depth, position);
         theExp->argList->nextArg->nextArg = GenConstant(theEnv, slotToken.type, slotToken.value);
         return;
        }
     }

   void ReplaceFactVariables(void *theEnv, struct expr *memberVars, struct expr *theExp,
                             intBool slotReferences, int depth);

   /* One node and its arguments. Inside a nested query call the query and
      the action run with the nested core current, one level deeper; its
      template arguments are evaluated before that core exists, so they
      stay at this depth. */
   void ReplaceFactVariablesInNode(void *theEnv, struct expr *memberVars, struct expr *theExp,
                                   intBool slotReferences, int depth)
     {
      if (theExp->type == SINGLE_VARIABLE)
        {
         int position = MemberVariablePosition(memberVars, theExp->value);
         if (position >= 0)
           { MakeMemberReference(theEnv, theExp, "(query-fact)", depth, position); }
         else if (slotReferences)
           { ReplaceSlotReference(theEnv, memberVars, theExp, depth); }
         return;
        }
      if (theExp->argList == nullptr) return;

      intBool hasAction;
      if (! IsQueryFunction(theExp, &hasAction))
        {
         ReplaceFactVariables(theEnv, memberVars, theExp->argList, slotReferences, depth);
         return;
        }
      struct expr *argument = theExp->argList;
      for (int nested = hasAction ? 2 : 1; (nested > 0) && (argument != nullptr);
           nested--, argument = argument->nextArg)
        { ReplaceFactVariablesInNode(theEnv, memberVars, argument, slotReferences, depth + 1); }
      ReplaceFactVariables(theEnv, memberVars, argument, slotReferences, depth);
     }

   void ReplaceFactVariables(void *theEnv, struct expr *memberVars, struct expr *theExp,
                             intBool slotReferences, int depth)
     {
      for ( ; theExp != nullptr; theExp = theExp->nextArg)
        { ReplaceFactVariablesInNode(theEnv, memberVars, theExp, slotReferences, depth); }
     }
  }

struct expr *FactParseQueryNoAction(void *theEnv, struct expr *top, const char *readSource)
  {
   struct expr *memberVars = ParseQueryRestrictions(theEnv, top, readSource);
   if (memberVars == nullptr) return nullptr;

   IncrementIndentDepth(theEnv, 3);
   PPCRAndIndent(theEnv);
   intBool parsed = ParseQueryTestExpression(theEnv, top, readSource);
   DecrementIndentDepth(theEnv, 3);
   if (! parsed) return FailQuery(theEnv, top, memberVars, FALSE);

   struct token theToken;
   GetToken(theEnv, readSource, &theToken);
   if (theToken.type != RIGHT_PAREN) return FailQuery(theEnv, top, memberVars, TRUE);

   ReplaceFactVariablesInNode(theEnv, memberVars, top->argList, TRUE, 0);
   ReturnExpression(theEnv, memberVars);
   return top;
  }

struct expr *FactParseQueryAction(void *theEnv, struct expr *top, const char *readSource)
  {
   struct expr *memberVars = ParseQueryRestrictions(theEnv, top, readSource);
   if (memberVars == nullptr) return nullptr;

   struct token theToken;
   IncrementIndentDepth(theEnv, 3);
   PPCRAndIndent(theEnv);
   intBool parsed = ParseQueryTestExpression(theEnv, top, readSource);
   if (parsed)
     {
      PPCRAndIndent(theEnv);
      parsed = ParseQueryActionExpression(theEnv, top, readSource, memberVars, &theToken);
     }
   DecrementIndentDepth(theEnv, 3);
   if (! parsed) return FailQuery(theEnv, top, memberVars, FALSE);
   if (theToken.type != RIGHT_PAREN) return FailQuery(theEnv, top, memberVars, TRUE);

   ReplaceFactVariablesInNode(theEnv, memberVars, top->argList, TRUE, 0);
   ReplaceFactVariablesInNode(theEnv, memberVars, top->argList->nextArg, FALSE, 0);
   ReturnExpression(theEnv, memberVars);
   return top;
  }

intBool IsQueryFunction(struct expr *theExp, intBool *hasAction)
  {
   if (theExp->type != FUNCTION_CALL) return FALSE;
   struct expr *(*parser)(void *, struct expr *, const char *) =
      ((struct FunctionDefinition *) theExp->value)->parser;
   if (parser == FactParseQueryAction)
     {
      if (hasAction != nullptr) *hasAction = TRUE;
      return TRUE;
     }
   if (parser == FactParseQueryNoAction)
     {
      if (hasAction != nullptr) *hasAction = FALSE;
      return TRUE;
     }
   return FALSE;
  }
