#include "prcdrpsr.h"

#include <cstring>

#include "cstrnops.h"
#include "cstrnutl.h"
#include "expressn.h"
#include "exprnops.h"
#include "exprnpsr.h"
#include "extnfunc.h"
#include "globlpsr.h"
#include "memalloc.h"
#include "modulutl.h"
#include "pprint.h"
#include "prccode.h"
#include "prntutil.h"
#include "router.h"
#include "scanner.h"

namespace
  {
   void DeallocateProceduralParserData(void *theEnv)
     {
      ClearParsedBindNames(theEnv);
     }

   void ReturnBindInfo(void *theEnv, struct BindInfo *entry)
     {
      RemoveConstraint(theEnv, entry->constraints);
      rtn_struct(theEnv, BindInfo, entry);
     }

   intBool IsSymbol(struct token *theToken, const char *word)
     {
      return ((theToken->type == SYMBOL) &&
              (std::strcmp(ValueToString(theToken->value), word) == 0)) ? TRUE : FALSE;
     }

   /* The return and break permissions saved by the call parser before it
      handed the call to its parser. */
   struct saved_contexts *SavedContexts(void *theEnv)
     { return ExpressionData(theEnv)->SavedParseContexts; }

   intBool SavedReturnAllowed(void *theEnv)
     { return (SavedContexts(theEnv) != nullptr) ? SavedContexts(theEnv)->rtn : FALSE; }

   intBool SavedBreakAllowed(void *theEnv)
     { return (SavedContexts(theEnv) != nullptr) ? SavedContexts(theEnv)->brk : FALSE; }

   /* Permissions of an action group: return and break as far as the
      enclosing text allows them; loops allow break in their body. */
   void AllowEnclosingContexts(void *theEnv, intBool breakAlways)
     {
      ExpressionData(theEnv)->ReturnAllowed = SavedReturnAllowed(theEnv);
      ExpressionData(theEnv)->BreakAllowed = breakAlways ? TRUE : SavedBreakAllowed(theEnv);
     }

   struct expr *FailParse(void *theEnv, struct expr *top, const char *location)
     {
      if (location != nullptr) SyntaxErrorMessage(theEnv, location);
      ReturnExpression(theEnv, top);
      return nullptr;
     }

   void SaveClosingToken(void *theEnv, struct token *theToken)
     { SaveClosingText(theEnv, theToken->printForm); }

   struct expr *NotValidInContext(void *theEnv, struct expr *top, const char *message)
     {
      PrintErrorID(theEnv, "PRCDRPSR", 2, TRUE);
      EnvPrintRouter(theEnv, WERROR, message);
      return FailParse(theEnv, top, nullptr);
     }

   /* The keyword "do" or the "(" of the first action, which start the body
      of a loop; FALSE for anything else. readFirstToken tells whether the
      body's first token is still to be read. */
   intBool ParseLoopBodyStart(void *theEnv, struct token *theToken, int *readFirstToken)
     {
      if (IsSymbol(theToken, "do"))
        {
         *readFirstToken = TRUE;
         PPSpaceBeforeToken(theEnv, theToken);
         IncrementIndentDepth(theEnv, 3);
         PPCRAndIndent(theEnv);
         return TRUE;
        }
      if (theToken->type == LEFT_PAREN)
        {
         *readFirstToken = FALSE;
         PPBackup(theEnv);
         IncrementIndentDepth(theEnv, 3);
         PPCRAndIndent(theEnv);
         SavePPBuffer(theEnv, theToken->printForm);
         return TRUE;
        }
      return FALSE;
     }

   /* Reads the actions of a loop body up to the token that ends them, left
      in theToken; none after an error. */
   struct expr *ParseLoopBody(void *theEnv, const char *infile, struct token *theToken,
                              int readFirstToken)
     {
      AllowEnclosingContexts(theEnv, TRUE);
      return GroupActions(theEnv, infile, theToken, readFirstToken, nullptr, FALSE);
     }

   intBool FinishLoop(void *theEnv, struct token *theToken)
     {
      SaveClosingToken(theEnv, theToken);
      if (theToken->type != RIGHT_PAREN) return FALSE;
      DecrementIndentDepth(theEnv, 3);
      return TRUE;
     }

   struct expr *IfParse(void *theEnv, struct expr *top, const char *infile)
     {
      struct token theToken;

      SavePPBuffer(theEnv, " ");
      top->argList = ParseAtomOrExpression(theEnv, infile, nullptr);
      if (top->argList == nullptr) return FailParse(theEnv, top, nullptr);

      IncrementIndentDepth(theEnv, 3);
      PPCRAndIndent(theEnv);
      GetToken(theEnv, infile, &theToken);
      if (! IsSymbol(&theToken, "then")) return FailParse(theEnv, top, "if function");

      PPCRAndIndent(theEnv);
      AllowEnclosingContexts(theEnv, FALSE);
      struct expr *thenActions = GroupActions(theEnv, infile, &theToken, TRUE, "else", FALSE);
      if (thenActions == nullptr) return FailParse(theEnv, top, nullptr);
      top->argList->nextArg = RemoveUnneededProgn(theEnv, thenActions);

      if (theToken.type == RIGHT_PAREN)
        {
         DecrementIndentDepth(theEnv, 3);
         SaveClosingToken(theEnv, &theToken);
         return top;
        }
      if (! IsSymbol(&theToken, "else")) return FailParse(theEnv, top, "if function");

      PPCRAndIndent(theEnv);
      struct expr *elseActions = GroupActions(theEnv, infile, &theToken, TRUE, nullptr, FALSE);
      if (elseActions == nullptr) return FailParse(theEnv, top, nullptr);
      top->argList->nextArg->nextArg = RemoveUnneededProgn(theEnv, elseActions);

      if (theToken.type != RIGHT_PAREN) return FailParse(theEnv, top, "if function");
      SaveClosingToken(theEnv, &theToken);
      DecrementIndentDepth(theEnv, 3);
      return top;
     }

   struct expr *WhileParse(void *theEnv, struct expr *top, const char *infile)
     {
      struct token theToken;
      int readFirstToken;

      SavePPBuffer(theEnv, " ");
      top->argList = ParseAtomOrExpression(theEnv, infile, nullptr);
      if (top->argList == nullptr) return FailParse(theEnv, top, nullptr);

      GetToken(theEnv, infile, &theToken);
      if (! ParseLoopBodyStart(theEnv, &theToken, &readFirstToken))
        { return FailParse(theEnv, top, "while function"); }

      top->argList->nextArg = ParseLoopBody(theEnv, infile, &theToken, readFirstToken);
      if (top->argList->nextArg == nullptr) return FailParse(theEnv, top, nullptr);
      if (! FinishLoop(theEnv, &theToken)) return FailParse(theEnv, top, "while function");
      return top;
     }

   /* Every reference to the loop variable in the body reads the counter of
      its loop: depth counts the loop-for-count calls in between. */
   void ReplaceLoopCountVars(void *theEnv, SYMBOL_HN *loopVar, struct expr *theExp, int depth)
     {
      for ( ; theExp != nullptr; theExp = theExp->nextArg)
        {
         if ((theExp->type == SINGLE_VARIABLE) && (theExp->value == (void *) loopVar))
           {
            theExp->type = FUNCTION_CALL;
            theExp->value = FindFunction(theEnv, "(get-loop-count)");
            theExp->argList = GenConstant(theEnv, INTEGER, EnvAddLong(theEnv, depth));
           }
         else if (theExp->argList != nullptr)
           {
            int innerDepth = IsCallOfFunction(theEnv, theExp, "loop-for-count") ? depth + 1 : depth;
            ReplaceLoopCountVars(theEnv, loopVar, theExp->argList, innerDepth);
           }
        }
     }

   intBool CannotBeInteger(void *theEnv, struct expr *theExp)
     { return CheckArgumentAgainstRestriction(theEnv, theExp, 'i'); }

   /* "(" ?var start [end] ")": the start is 1 when only the end is given.
      A blank follows each bound in the pretty-print text, the last one
      being taken back with the closing parenthesis. */
   intBool ParseLoopRange(void *theEnv, struct expr *top, const char *infile)
     {
      struct token theToken;

      SavePPBuffer(theEnv, " ");
      struct expr *first = ParseAtomOrExpression(theEnv, infile, nullptr);
      if (first == nullptr) return FALSE;
      top->argList = first;
      if (CannotBeInteger(theEnv, first))
        {
         SyntaxErrorMessage(theEnv, "loop-for-count function");
         return FALSE;
        }

      SavePPBuffer(theEnv, " ");
      GetToken(theEnv, infile, &theToken);
      if (theToken.type == RIGHT_PAREN)
        {
         SaveClosingToken(theEnv, &theToken);
         struct expr *start = GenConstant(theEnv, INTEGER, EnvAddLong(theEnv, 1));
         start->nextArg = first;
         top->argList = start;
        }
      else
        {
         first->nextArg = ParseAtomOrExpression(theEnv, infile, &theToken);
         if (first->nextArg == nullptr) return FALSE;
         GetToken(theEnv, infile, &theToken);
         if (theToken.type != RIGHT_PAREN)
           {
            SyntaxErrorMessage(theEnv, "loop-for-count function");
            return FALSE;
           }
        }
      SavePPBuffer(theEnv, " ");
      return TRUE;
     }

   /* The start and end of the loop, with the loop variable when there is
      one; FALSE after an error, which has been reported. */
   intBool ParseLoopBounds(void *theEnv, struct expr *top, const char *infile, SYMBOL_HN **loopVar)
     {
      struct token theToken;

      GetToken(theEnv, infile, &theToken);
      if (theToken.type != LEFT_PAREN)
        {
         top->argList = GenConstant(theEnv, INTEGER, EnvAddLong(theEnv, 1));
         top->argList->nextArg = ParseAtomOrExpression(theEnv, infile, &theToken);
         return (top->argList->nextArg != nullptr) ? TRUE : FALSE;
        }

      GetToken(theEnv, infile, &theToken);
      if (theToken.type == SINGLE_VARIABLE)
        {
         *loopVar = (SYMBOL_HN *) theToken.value;
         return ParseLoopRange(theEnv, top, infile);
        }
      if (theToken.type != SYMBOL)
        {
         SyntaxErrorMessage(theEnv, "loop-for-count function");
         return FALSE;
        }

      top->argList = GenConstant(theEnv, INTEGER, EnvAddLong(theEnv, 1));
      top->argList->nextArg = Function2Parse(theEnv, infile, ValueToString(theToken.value));
      return (top->argList->nextArg != nullptr) ? TRUE : FALSE;
     }

   /* The body is parsed with a bind-name list of its own, which then goes
      in front of the enclosing one; the loop variable may not be bound in
      it. */
   intBool ParseCountedBody(void *theEnv, struct expr *top, const char *infile,
                            struct token *theToken, int readFirstToken, SYMBOL_HN *loopVar)
     {
      struct BindInfo *oldBindList = GetParsedBindNames(theEnv);
      SetParsedBindNames(theEnv, nullptr);

      struct expr *body = ParseLoopBody(theEnv, infile, theToken, readFirstToken);
      if (body == nullptr)
        {
         ClearParsedBindNames(theEnv);
         SetParsedBindNames(theEnv, oldBindList);
         return FALSE;
        }
      top->argList->nextArg->nextArg = body;

      struct BindInfo *last = nullptr;
      for (struct BindInfo *entry = GetParsedBindNames(theEnv); entry != nullptr; entry = entry->next)
        {
         if ((loopVar != nullptr) && (entry->name == loopVar))
           {
            ClearParsedBindNames(theEnv);
            SetParsedBindNames(theEnv, oldBindList);
            PrintErrorID(theEnv, "PRCDRPSR", 1, TRUE);
            EnvPrintRouter(theEnv, WERROR, "Cannot rebind loop variable in function loop-for-count.\n");
            return FALSE;
           }
         last = entry;
        }
      if (last == nullptr)
        { SetParsedBindNames(theEnv, oldBindList); }
      else
        { last->next = oldBindList; }

      if (loopVar != nullptr) ReplaceLoopCountVars(theEnv, loopVar, body, 0);
      return TRUE;
     }

   struct expr *LoopForCountParse(void *theEnv, struct expr *top, const char *infile)
     {
      struct token theToken;
      SYMBOL_HN *loopVar = nullptr;
      int readFirstToken;

      SavePPBuffer(theEnv, " ");
      if (! ParseLoopBounds(theEnv, top, infile, &loopVar)) return FailParse(theEnv, top, nullptr);
      if (CannotBeInteger(theEnv, top->argList->nextArg))
        { return FailParse(theEnv, top, "loop-for-count function"); }

      GetToken(theEnv, infile, &theToken);
      if (! ParseLoopBodyStart(theEnv, &theToken, &readFirstToken))
        { return FailParse(theEnv, top, "loop-for-count function"); }
      if (! ParseCountedBody(theEnv, top, infile, &theToken, readFirstToken, loopVar))
        { return FailParse(theEnv, top, nullptr); }
      if (! FinishLoop(theEnv, &theToken)) return FailParse(theEnv, top, "loop-for-count function");
      return top;
     }

   /* The progn call itself gives way to the grouped actions, which are a
      progn call of their own. */
   struct expr *PrognParse(void *theEnv, struct expr *top, const char *infile)
     {
      struct token theToken;

      ReturnExpression(theEnv, top);
      AllowEnclosingContexts(theEnv, FALSE);
      IncrementIndentDepth(theEnv, 3);
      PPCRAndIndent(theEnv);
      struct expr *actions = GroupActions(theEnv, infile, &theToken, TRUE, nullptr, FALSE);
      DecrementIndentDepth(theEnv, 3);
      if (actions == nullptr) return nullptr;
      SaveClosingToken(theEnv, &theToken);
      if (theToken.type != RIGHT_PAREN) return FailParse(theEnv, actions, "progn function");
      return actions;
     }

   intBool BindableVariable(void *theEnv, unsigned short type)
     {
      if ((type == SINGLE_VARIABLE) || (type == GBL_VARIABLE)) return TRUE;
      return ((type == MULTI_VARIABLE) && (! EnvGetSequenceOperatorRecognition(theEnv))) ? TRUE : FALSE;
     }

   /* A bound global is referred to directly; several modules exporting
      the name are no error here: the one the import search finds is
      taken. */
   intBool ResolveBoundGlobal(void *theEnv, struct expr *nameNode)
     {
      int count;
      const char *name = ValueToString(nameNode->value);
      void *theGlobal = FindImportedConstruct(theEnv, "defglobal", nullptr, name, &count, TRUE, nullptr);
      if (theGlobal == nullptr)
        {
         GlobalReferenceErrorMessage(theEnv, name);
         return FALSE;
        }
      nameNode->type = DEFGLOBAL_PTR;
      nameNode->value = theGlobal;
      return TRUE;
     }

   struct expr *BindParse(void *theEnv, struct expr *top, const char *infile)
     {
      struct token theToken;

      SavePPBuffer(theEnv, " ");
      GetToken(theEnv, infile, &theToken);
      if (! BindableVariable(theEnv, theToken.type)) return FailParse(theEnv, top, "bind function");

      SYMBOL_HN *variableName = (SYMBOL_HN *) theToken.value;
      top->argList = GenConstant(theEnv, SYMBOL, variableName);
      intBool global = (theToken.type == GBL_VARIABLE) ? TRUE : FALSE;
      if (global && (! ResolveBoundGlobal(theEnv, top->argList))) return FailParse(theEnv, top, nullptr);

      /* The value expressions follow the name; a failure frees the call. */
      if (CollectArguments(theEnv, top, infile) == nullptr) return nullptr;

      if (! global)
        {
         struct expr *firstValue = top->argList->nextArg;
         AddBindName(theEnv, variableName,
                     (firstValue != nullptr) ? ExpressionToConstraintRecord(theEnv, firstValue) : nullptr);
        }
      return top;
     }

   struct expr *ReturnParse(void *theEnv, struct expr *top, const char *infile)
     {
      struct token theToken;
      int errorFlag;

      if (! SavedReturnAllowed(theEnv))
        { return NotValidInContext(theEnv, top, "The return function is not valid in this context.\n"); }
      ExpressionData(theEnv)->ReturnAllowed = FALSE;

      SavePPBuffer(theEnv, " ");
      top->argList = ArgumentParse(theEnv, infile, &errorFlag);
      if (errorFlag) return FailParse(theEnv, top, nullptr);
      if (top->argList != nullptr)
        {
         SavePPBuffer(theEnv, " ");
         GetToken(theEnv, infile, &theToken);
         if (theToken.type != RIGHT_PAREN) return FailParse(theEnv, top, "return function");
        }
      SaveClosingText(theEnv, ")");
      return top;
     }

   struct expr *BreakParse(void *theEnv, struct expr *top, const char *infile)
     {
      struct token theToken;

      if (! SavedBreakAllowed(theEnv))
        { return NotValidInContext(theEnv, top, "The break function not valid in this context.\n"); }

      SavePPBuffer(theEnv, " ");
      GetToken(theEnv, infile, &theToken);
      if (theToken.type != RIGHT_PAREN) return FailParse(theEnv, top, "break function");
      SaveClosingText(theEnv, ")");
      return top;
     }

   /* TRUE when an earlier case of the switch has the same value. */
   intBool DuplicateCase(struct expr *top, struct expr *caseValue)
     {
      for (struct expr *earlier = top->argList->nextArg; earlier != caseValue;
           earlier = earlier->nextArg->nextArg)
        {
         if ((earlier->type == caseValue->type) && (earlier->value == caseValue->value) &&
             IdenticalExpression(earlier->argList, caseValue->argList))
           { return TRUE; }
        }
      return FALSE;
     }

   /* One "(case value then actions)" or "(default actions)" clause, whose
      "(" has been read, appended after last; the new last node, or none
      after an error (reported; nothing is freed here). */
   struct expr *ParseSwitchClause(void *theEnv, struct expr *top, struct expr *last,
                                  const char *infile, intBool *defaultSeen)
     {
      struct token theToken;

      GetToken(theEnv, infile, &theToken);
      SavePPBuffer(theEnv, " ");
      if (IsSymbol(&theToken, "case") && (! *defaultSeen))
        {
         last->nextArg = ParseAtomOrExpression(theEnv, infile, nullptr);
         SavePPBuffer(theEnv, " ");
         if (last->nextArg == nullptr) return nullptr;
         if (DuplicateCase(top, last->nextArg))
           {
            PrintErrorID(theEnv, "PRCDRPSR", 3, TRUE);
            EnvPrintRouter(theEnv, WERROR, "Duplicate case found in switch function.\n");
            return nullptr;
           }
         GetToken(theEnv, infile, &theToken);
         if (! IsSymbol(&theToken, "then"))
           {
            SyntaxErrorMessage(theEnv, "switch function");
            return nullptr;
           }
        }
      else if (IsSymbol(&theToken, "default") && (! *defaultSeen))
        {
         last->nextArg = GenConstant(theEnv, RVOID, nullptr);
         *defaultSeen = TRUE;
        }
      else
        {
         SyntaxErrorMessage(theEnv, "switch function");
         return nullptr;
        }
      last = last->nextArg;

      AllowEnclosingContexts(theEnv, FALSE);
      IncrementIndentDepth(theEnv, 3);
      PPCRAndIndent(theEnv);
      last->nextArg = GroupActions(theEnv, infile, &theToken, TRUE, nullptr, FALSE);
      DecrementIndentDepth(theEnv, 3);
      ExpressionData(theEnv)->ReturnAllowed = FALSE;
      ExpressionData(theEnv)->BreakAllowed = FALSE;
      if (last->nextArg == nullptr) return nullptr;
      SaveClosingToken(theEnv, &theToken);
      if (theToken.type != RIGHT_PAREN)
        {
         SyntaxErrorMessage(theEnv, "switch function");
         return nullptr;
        }
      return last->nextArg;
     }

   struct expr *SwitchParse(void *theEnv, struct expr *top, const char *infile)
     {
      struct token theToken;
      intBool defaultSeen = FALSE;

      IncrementIndentDepth(theEnv, 3);
      SavePPBuffer(theEnv, " ");
      struct expr *last = ParseAtomOrExpression(theEnv, infile, nullptr);
      top->argList = last;
      if (last == nullptr) return FailParse(theEnv, top, nullptr);

      for (GetToken(theEnv, infile, &theToken); theToken.type != RIGHT_PAREN;
           GetToken(theEnv, infile, &theToken))
        {
         PPBackupToken(theEnv, &theToken);
         PPCRAndIndent(theEnv);
         SaveTokenPPForm(theEnv, &theToken);
         if (theToken.type != LEFT_PAREN) return FailParse(theEnv, top, "switch function");
         last = ParseSwitchClause(theEnv, top, last, infile, &defaultSeen);
         if (last == nullptr) return FailParse(theEnv, top, nullptr);
        }
      DecrementIndentDepth(theEnv, 3);
      return top;
     }
  }

void ProceduralFunctionParsers(void *theEnv)
  {
   AllocateEnvironmentData(theEnv, PRCDRPSR_DATA, sizeof(struct proceduralParserData),
                           DeallocateProceduralParserData);

   AddFunctionParser(theEnv, "bind", BindParse);
   AddFunctionParser(theEnv, "progn", PrognParse);
   AddFunctionParser(theEnv, "if", IfParse);
   AddFunctionParser(theEnv, "while", WhileParse);
   AddFunctionParser(theEnv, "loop-for-count", LoopForCountParse);
   AddFunctionParser(theEnv, "return", ReturnParse);
   AddFunctionParser(theEnv, "break", BreakParse);
   AddFunctionParser(theEnv, "switch", SwitchParse);
  }

void SaveClosingText(void *theEnv, const char *text)
  {
   PPBackup(theEnv);
   PPBackup(theEnv);
   SavePPBuffer(theEnv, text);
  }

struct BindInfo *GetParsedBindNames(void *theEnv)
  {
   return ProceduralParserData(theEnv)->ListOfParsedBindNames;
  }

void SetParsedBindNames(void *theEnv, struct BindInfo *newValue)
  {
   ProceduralParserData(theEnv)->ListOfParsedBindNames = newValue;
  }

void ClearParsedBindNames(void *theEnv)
  {
   struct proceduralParserData *data = ProceduralParserData(theEnv);
   while (data->ListOfParsedBindNames != nullptr)
     {
      struct BindInfo *entry = data->ListOfParsedBindNames;
      data->ListOfParsedBindNames = entry->next;
      ReturnBindInfo(theEnv, entry);
     }
  }

intBool ParsedBindNamesEmpty(void *theEnv)
  {
   return (GetParsedBindNames(theEnv) == nullptr) ? TRUE : FALSE;
  }

void MergeBindNames(void *theEnv, struct BindInfo *oldBindList)
  {
   struct BindInfo *last = GetParsedBindNames(theEnv);
   if (last == nullptr)
     {
      SetParsedBindNames(theEnv, oldBindList);
      return;
     }
   while (last->next != nullptr) last = last->next;
   last->next = oldBindList;
  }

int AddBindName(void *theEnv, struct symbolHashNode *variableName,
                struct constraintRecord *theConstraint)
  {
   struct BindInfo *last = nullptr;
   int theIndex = 1;

   for (struct BindInfo *entry = GetParsedBindNames(theEnv); entry != nullptr;
        entry = entry->next, theIndex++)
     {
      if (entry->name == variableName)
        {
         if (theConstraint != nullptr)
           {
            struct constraintRecord *united = UnionConstraints(theEnv, theConstraint, entry->constraints);
            RemoveConstraint(theEnv, entry->constraints);
            RemoveConstraint(theEnv, theConstraint);
            entry->constraints = united;
           }
         return theIndex;
        }
      last = entry;
     }

   struct BindInfo *entry = get_struct(theEnv, BindInfo);
   entry->name = variableName;
   entry->constraints = theConstraint;
   entry->next = nullptr;
   if (last == nullptr)
     { SetParsedBindNames(theEnv, entry); }
   else
     { last->next = entry; }
   return theIndex;
  }

int SearchParsedBindNames(void *theEnv, struct symbolHashNode *name)
  {
   int theIndex = 1;
   for (struct BindInfo *entry = GetParsedBindNames(theEnv); entry != nullptr;
        entry = entry->next, theIndex++)
     {
      if (entry->name == name) return theIndex;
     }
   return 0;
  }

int CountParsedBindNames(void *theEnv)
  {
   int count = 0;
   for (struct BindInfo *entry = GetParsedBindNames(theEnv); entry != nullptr; entry = entry->next)
     { count++; }
   return count;
  }

void RemoveParsedBindName(void *theEnv, struct symbolHashNode *bname)
  {
   struct BindInfo **link = &ProceduralParserData(theEnv)->ListOfParsedBindNames;
   while ((*link != nullptr) && ((*link)->name != bname))
     { link = &(*link)->next; }
   if (*link == nullptr) return;

   struct BindInfo *entry = *link;
   *link = entry->next;
   ReturnBindInfo(theEnv, entry);
  }

struct constraintRecord *FindBindConstraints(void *theEnv, struct symbolHashNode *name)
  {
   for (struct BindInfo *entry = GetParsedBindNames(theEnv); entry != nullptr; entry = entry->next)
     {
      if (entry->name == name) return entry->constraints;
     }
   return nullptr;
  }
