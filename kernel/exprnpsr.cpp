#include "exprnpsr.h"

#include <cstring>
#include <utility>

#include "argacces.h"
#include "constrnt.h"
#include "exprnops.h"
#include "extnfunc.h"
#include "memalloc.h"
#include "moduldef.h"
#include "modulutl.h"
#include "pprint.h"
#include "prntutil.h"
#include "router.h"
#include "strngrtr.h"

static intBool ArgumentToken(unsigned short type);
static struct expr *ParseCall(void *theEnv, const char *logicalName, const char *name);
static void PrintNoExpressionMessage(void *theEnv);
static struct expr *FindCallTarget(void *theEnv, const char *name);
static struct expr *ParseCallArguments(void *theEnv, struct expr *top, const char *logicalName,
                                       intBool *parsedByParser);
static intBool ReplaceCallSequenceOps(void *theEnv, struct expr *top);
static intBool CheckCallArguments(void *theEnv, struct expr *top);
static intBool IsExpansion(struct expr *theNode, void *expmult);
static intBool IsCallType(unsigned short type);
static intBool ExpandArgument(void *theEnv, struct expr *theNode, struct expr *fcallexp,
                              void *expcall, void *expmult);
static intBool ReadCount(char theChar, int starValue, int *count);

/* The tokens that stand for themselves as an argument or an action:
   constants and variables. */
static intBool ArgumentToken(unsigned short type)
  {
   if (IsAtomType(type)) return TRUE;
   switch (type)
     {
      case GBL_VARIABLE:
      case MULTI_GBL_VARIABLE:
      case SINGLE_VARIABLE:
      case MULTI_VARIABLE:
        return TRUE;
      default:
        return FALSE;
     }
  }

static void PrintNoExpressionMessage(void *theEnv)
  {
   PrintErrorID(theEnv, "EXPRNPSR", 2, TRUE);
   EnvPrintRouter(theEnv, WERROR, "Expected a constant, variable, or expression.\n");
  }

struct expr *Function0Parse(void *theEnv, const char *logicalName)
  {
   struct token theToken;

   GetToken(theEnv, logicalName, &theToken);
   if (theToken.type != LEFT_PAREN)
     {
      SyntaxErrorMessage(theEnv, "function calls");
      return nullptr;
     }
   return Function1Parse(theEnv, logicalName);
  }

struct expr *Function1Parse(void *theEnv, const char *logicalName)
  {
   struct token theToken;

   GetToken(theEnv, logicalName, &theToken);
   if (theToken.type != SYMBOL)
     {
      PrintErrorID(theEnv, "EXPRNPSR", 1, TRUE);
      EnvPrintRouter(theEnv, WERROR, "A function name must be a symbol\n");
      return nullptr;
     }
   return Function2Parse(theEnv, logicalName, ValueToString(theToken.value));
  }

/* The parser recurses once per call nested in an argument; a text nested
   deeper than MAXIMUM_CALL_NESTING is refused before it can exhaust the
   native stack. */
struct expr *Function2Parse(void *theEnv, const char *logicalName, const char *name)
  {
   struct expressionData *data = ExpressionData(theEnv);
   if (data->CallNestingDepth >= MAXIMUM_CALL_NESTING)
     {
      PrintErrorIDFormatted(theEnv, "EXPRNPSR", 8, TRUE,
                            "Function calls nested deeper than %d levels cannot be parsed.\n",
                            MAXIMUM_CALL_NESTING);
      return nullptr;
     }

   data->CallNestingDepth++;
   struct expr *top = ParseCall(theEnv, logicalName, name);
   data->CallNestingDepth--;
   return top;
  }

/* Parses the rest of a call whose opening parenthesis and name have been
   read: the arguments up to and including ")", sequence expansion, and the
   parse-time check of the arguments. */
static struct expr *ParseCall(void *theEnv, const char *logicalName, const char *name)
  {
   if (FindModuleSeparator(name))
     {
      IllegalModuleSpecifierMessage(theEnv);
      return nullptr;
     }

   struct expr *top = FindCallTarget(theEnv, name);
   if (top == nullptr)
     {
      PrintErrorIDFormatted(theEnv, "EXPRNPSR", 3, TRUE,
                            "Missing function declaration for %s.\n", name);
      return nullptr;
     }

   intBool parsedByParser;
   top = ParseCallArguments(theEnv, top, logicalName, &parsedByParser);
   if (top == nullptr) return nullptr;

   if (ReplaceCallSequenceOps(theEnv, top))
     {
      ReturnExpression(theEnv, top);
      return nullptr;
     }

   /* A function's own parser has checked its arguments, and an expansion
      call can only be checked once the sequences are expanded. */
   if (parsedByParser || (top->value == (void *) FindFunction(theEnv, "(expansion-call)")))
     { return top; }

   if (CheckCallArguments(theEnv, top))
     {
      ReturnExpression(theEnv, top);
      return nullptr;
     }
   return top;
  }

/* The lookup record of a call type; none for a type that names no
   construct. */
static struct callTargetLookup *CallTargetKind(void *theEnv, unsigned short callType)
  {
   switch (callType)
     {
      case PCALL: return &ExpressionData(theEnv)->DeffunctionCalls;
      case GCALL: return &ExpressionData(theEnv)->GenericCalls;
      default: return nullptr;
     }
  }

void SetCallTargetLookup(void *theEnv, unsigned short callType,
                         void *(*find)(void *theEnv, const char *name),
                         intBool (*checkCall)(void *theEnv, void *target, int argumentCount))
  {
   struct callTargetLookup *kind = CallTargetKind(theEnv, callType);
   VORTE_ASSERT(kind != nullptr);
   kind->find = find;
   kind->checkCall = checkCall;
  }

void *LookupCallTarget(void *theEnv, unsigned short callType, const char *name)
  {
   struct callTargetLookup *kind = CallTargetKind(theEnv, callType);
   if ((kind == nullptr) || (kind->find == nullptr)) return nullptr;
   return (*kind->find)(theEnv, name);
  }

/* The call node for a function name, or none when nothing of that name can
   be called. A generic function takes a name over from the external
   function; a deffunction never shares its name with either, so it is
   looked for only when neither exists. */
static struct expr *FindCallTarget(void *theEnv, const char *name)
  {
   struct FunctionDefinition *theFunction = FindFunction(theEnv, name);
   void *theGeneric = LookupCallTarget(theEnv, GCALL, name);
   if ((theFunction == nullptr) && (theGeneric == nullptr))
     {
      void *theDeffunction = LookupCallTarget(theEnv, PCALL, name);
      if (theDeffunction == nullptr) return nullptr;
      return GenConstant(theEnv, PCALL, theDeffunction);
     }

   if (theGeneric != nullptr) return GenConstant(theEnv, GCALL, theGeneric);
   return GenConstant(theEnv, FUNCTION_CALL, theFunction);
  }

/* Reads the arguments of the call through the function's own parser or
   CollectArguments. Arguments may not use return or break unless a parser
   allows them again; the enclosing permissions are restored afterwards. */
static struct expr *ParseCallArguments(void *theEnv, struct expr *top, const char *logicalName,
                                       intBool *parsedByParser)
  {
   struct expr *(*parser)(void *, struct expr *, const char *) = nullptr;
   if (top->type == FUNCTION_CALL)
     { parser = ((struct FunctionDefinition *) top->value)->parser; }
   *parsedByParser = (parser != nullptr) ? TRUE : FALSE;

   PushRtnBrkContexts(theEnv);
   ExpressionData(theEnv)->ReturnAllowed = FALSE;
   ExpressionData(theEnv)->BreakAllowed = FALSE;

   if (parser != nullptr)
     { top = (*parser)(theEnv, top, logicalName); }
   else
     { top = CollectArguments(theEnv, top, logicalName); }

   PopRtnBrkContexts(theEnv);
   return top;
  }

static intBool ReplaceCallSequenceOps(void *theEnv, struct expr *top)
  {
   return ReplaceSequenceExpansionOps(theEnv, top->argList, top,
                                      FindFunction(theEnv, "(expansion-call)"),
                                      FindFunction(theEnv, "expand$"));
  }

/* The parse-time check of a finished call against what its target
   accepts; TRUE after an error. */
static intBool CheckCallArguments(void *theEnv, struct expr *top)
  {
   if (top->type == FUNCTION_CALL)
     {
      if (! EnvGetStaticConstraintChecking(theEnv)) return FALSE;

      struct FunctionDefinition *theFunction = (struct FunctionDefinition *) top->value;
      return CheckExpressionAgainstRestrictions(theEnv, top, theFunction->restrictions,
                                                ValueToString(theFunction->callFunctionName));
     }
   struct callTargetLookup *kind = CallTargetKind(theEnv, top->type);
   if ((kind == nullptr) || (kind->checkCall == nullptr)) return FALSE;
   return (*kind->checkCall)(theEnv, top->value, CountArguments(top->argList)) ? FALSE : TRUE;
  }

/* Reads arguments up to ")" and appends them to the call's arguments. The
   blank saved before the closing parenthesis is taken back, so that the
   pretty-print text reads "(f a b)". */
struct expr *CollectArguments(void *theEnv, struct expr *top, const char *logicalName)
  {
   struct expr *lastOne = top->argList;
   while ((lastOne != nullptr) && (lastOne->nextArg != nullptr))
     { lastOne = lastOne->nextArg; }

   while (TRUE)
     {
      int errorFlag;

      SavePPBuffer(theEnv, " ");
      struct expr *nextOne = ArgumentParse(theEnv, logicalName, &errorFlag);
      if (errorFlag)
        {
         ReturnExpression(theEnv, top);
         return nullptr;
        }

      if (nextOne == nullptr)
        {
         PPBackup(theEnv);
         PPBackup(theEnv);
         SavePPBuffer(theEnv, ")");
         return top;
        }

      if (lastOne == nullptr)
        { top->argList = nextOne; }
      else
        { lastOne->nextArg = nextOne; }
      lastOne = nextOne;
     }
  }

struct expr *ArgumentParse(void *theEnv, const char *logicalName, int *errorFlag)
  {
   struct token theToken;

   *errorFlag = FALSE;
   GetToken(theEnv, logicalName, &theToken);
   if (theToken.type == RIGHT_PAREN) return nullptr;

   struct expr *theArgument = ParseAtomOrExpression(theEnv, logicalName, &theToken);
   if (theArgument == nullptr) *errorFlag = TRUE;
   return theArgument;
  }

struct expr *ParseAtomOrExpression(void *theEnv, const char *logicalName, struct token *useToken)
  {
   struct token tempToken;
   struct token *theToken = useToken;

   if (theToken == nullptr)
     {
      theToken = &tempToken;
      GetToken(theEnv, logicalName, theToken);
     }

   if (ArgumentToken(theToken->type))
     { return GenConstant(theEnv, theToken->type, theToken->value); }

   if (theToken->type == LEFT_PAREN)
     { return Function1Parse(theEnv, logicalName); }

   PrintNoExpressionMessage(theEnv);
   return nullptr;
  }

/* Reads actions into a call of progn until a token that cannot start an
   action (normally ")"), which is left in theToken, or until the end word.
   With functionNameParsed, theToken already holds the name of a call whose
   "(" has been read. */
struct expr *GroupActions(void *theEnv, const char *logicalName, struct token *theToken,
                          int readFirstToken, const char *endWord, int functionNameParsed)
  {
   struct expr *top = GenConstant(theEnv, FUNCTION_CALL, FindFunction(theEnv, "progn"));
   struct expr *lastOne = nullptr;

   while (TRUE)
     {
      if (readFirstToken)
        { GetToken(theEnv, logicalName, theToken); }
      else
        { readFirstToken = TRUE; }

      if ((theToken->type == SYMBOL) && (endWord != nullptr) && (! functionNameParsed) &&
          (std::strcmp(ValueToString(theToken->value), endWord) == 0))
        { return top; }

      struct expr *nextOne;
      if (functionNameParsed)
        {
         nextOne = Function2Parse(theEnv, logicalName, ValueToString(theToken->value));
         functionNameParsed = FALSE;
        }
      else if (ArgumentToken(theToken->type) || (theToken->type == LEFT_PAREN))
        { nextOne = ParseAtomOrExpression(theEnv, logicalName, theToken); }
      else
        {
         if (ReplaceSequenceExpansionOps(theEnv, top->argList, nullptr,
                                         FindFunction(theEnv, "(expansion-call)"),
                                         FindFunction(theEnv, "expand$")))
           {
            ReturnExpression(theEnv, top);
            return nullptr;
           }
         return top;
        }

      if (nextOne == nullptr)
        {
         theToken->type = UNKNOWN_TOKEN;
         ReturnExpression(theEnv, top);
         return nullptr;
        }

      if (lastOne == nullptr)
        { top->argList = nextOne; }
      else
        { lastOne->nextArg = nextOne; }
      lastOne = nextOne;

      PPCRAndIndent(theEnv);
     }
  }

/* The arguments of a call made by a host program: a text of constants read
   through a string source of its own. */
struct expr *ParseConstantArguments(void *theEnv, const char *argstr, int *error)
  {
   static const char *const sourceName = "***FNXARGS***";

   *error = FALSE;
   if (argstr == nullptr) return nullptr;

   if (OpenStringSource(theEnv, sourceName, argstr, 0) == 0)
     {
      PrintErrorID(theEnv, "EXPRNPSR", 6, FALSE);
      EnvPrintRouter(theEnv, WERROR, "Cannot read arguments for external call.\n");
      *error = TRUE;
      return nullptr;
     }

   struct expr *top = nullptr;
   struct expr *bot = nullptr;
   struct token theToken;

   for (GetToken(theEnv, sourceName, &theToken); theToken.type != STOP;
        GetToken(theEnv, sourceName, &theToken))
     {
      if (! ConstantType(theToken.type))
        {
         PrintErrorID(theEnv, "EXPRNPSR", 7, FALSE);
         EnvPrintRouter(theEnv, WERROR, "Only constant arguments allowed for external function call.\n");
         ReturnExpression(theEnv, top);
         *error = TRUE;
         CloseStringSource(theEnv, sourceName);
         return nullptr;
        }

      struct expr *temp = GenConstant(theEnv, theToken.type, theToken.value);
      if (bot == nullptr)
        { top = temp; }
      else
        { bot->nextArg = temp; }
      bot = temp;
     }

   CloseStringSource(theEnv, sourceName);
   return top;
  }

static intBool IsCallType(unsigned short type)
  {
   return ((type == FUNCTION_CALL) || (type == GCALL) || (type == PCALL)) ? TRUE : FALSE;
  }

/* $?x (while the operator is recognised), $?*g* and a call of expand$ each
   expand into the arguments of the enclosing call. */
static intBool IsExpansion(struct expr *theNode, void *expmult)
  {
   if ((theNode->type == MULTI_VARIABLE) || (theNode->type == MULTI_GBL_VARIABLE))
     { return TRUE; }
   return ((theNode->type == FUNCTION_CALL) && (theNode->value == expmult)) ? TRUE : FALSE;
  }

/* Rewrites one expansion: the enclosing call becomes a call of
   "(expansion-call)" whose first argument names the original target, and
   the variable becomes a call of expand$ on the variable. TRUE after an
   error. */
static intBool ExpandArgument(void *theEnv, struct expr *theNode, struct expr *fcallexp,
                              void *expcall, void *expmult)
  {
   if (fcallexp != nullptr)
     {
      if ((fcallexp->type == FUNCTION_CALL) &&
          (! ((struct FunctionDefinition *) fcallexp->value)->sequenceuseok))
        {
         struct FunctionDefinition *theFunction = (struct FunctionDefinition *) fcallexp->value;
         PrintErrorIDFormatted(theEnv, "EXPRNPSR", 4, FALSE,
                               "$ Sequence operator not a valid argument for %s.\n",
                               ValueToString(theFunction->callFunctionName));
         return TRUE;
        }

      if ((fcallexp->type != FUNCTION_CALL) || (fcallexp->value != expcall))
        {
         struct expr *target = GenConstant(theEnv, fcallexp->type, fcallexp->value);
         target->nextArg = fcallexp->argList;
         fcallexp->argList = target;
         fcallexp->type = FUNCTION_CALL;
         fcallexp->value = expcall;
        }
     }

   if ((theNode->type != FUNCTION_CALL) || (theNode->value != expmult))
     {
      unsigned short variableType =
        (theNode->type == MULTI_GBL_VARIABLE) ? GBL_VARIABLE : SINGLE_VARIABLE;
      theNode->argList = GenConstant(theEnv, variableType, theNode->value);
      theNode->type = FUNCTION_CALL;
      theNode->value = expmult;
     }
   return FALSE;
  }

intBool ReplaceSequenceExpansionOps(void *theEnv, struct expr *actions, struct expr *fcallexp,
                                    void *expcall, void *expmult)
  {
   for (; actions != nullptr; actions = actions->nextArg)
     {
      if ((! ExpressionData(theEnv)->SequenceOperatorRecognition) &&
          (actions->type == MULTI_VARIABLE))
        {
         actions->type = SINGLE_VARIABLE;
         continue;
        }

      if (IsExpansion(actions, expmult) &&
          ExpandArgument(theEnv, actions, fcallexp, expcall, expmult))
        { return TRUE; }

      struct expr *enclosing = IsCallType(actions->type) ? actions : fcallexp;
      if (ReplaceSequenceExpansionOps(theEnv, actions->argList, enclosing, expcall, expmult))
        { return TRUE; }
     }
   return FALSE;
  }

/* A count character of a restriction text: a digit, or "*" standing for
   starValue. FALSE for anything else. */
static intBool ReadCount(char theChar, int starValue, int *count)
  {
   if ((theChar >= '0') && (theChar <= '9'))
     {
      *count = theChar - '0';
      return TRUE;
     }
   if (theChar == '*')
     {
      *count = starValue;
      return TRUE;
     }
   return FALSE;
  }

/* Checks the number of arguments of a call and every argument that can
   never satisfy its type letter. The error flags are left alone: the
   caller gives up the parse. */
intBool CheckExpressionAgainstRestrictions(void *theEnv, struct expr *theExpression,
                                           const char *restrictions, const char *functionName)
  {
   if (restrictions == nullptr) return FALSE;

   int minArgs, maxArgs;
   if (! ReadCount(restrictions[0], -1, &minArgs)) return FALSE;
   if (! ReadCount(restrictions[1], 10000, &maxArgs)) return FALSE;

   int number = CountArguments(theExpression->argList);
   if ((minArgs == maxArgs) && (number != minArgs))
     {
      ExpectedCountError(theEnv, functionName, EXACTLY, minArgs);
      return TRUE;
     }
   if (number < minArgs)
     {
      ExpectedCountError(theEnv, functionName, AT_LEAST, minArgs);
      return TRUE;
     }
   if (number > maxArgs)
     {
      ExpectedCountError(theEnv, functionName, NO_MORE_THAN, maxArgs);
      return TRUE;
     }

   int defaultLetter = ((restrictions[2] == '\0') || (restrictions[2] == '*')) ? 'u' : restrictions[2];
   const char *nextLetter = (restrictions[2] == '\0') ? nullptr : &restrictions[3];

   int argumentPosition = 1;
   for (struct expr *argPtr = theExpression->argList; argPtr != nullptr;
        argPtr = argPtr->nextArg, argumentPosition++)
     {
      int theLetter = defaultLetter;
      if ((nextLetter != nullptr) && (*nextLetter != '\0'))
        {
         if (*nextLetter != '*') theLetter = *nextLetter;
         nextLetter++;
        }

      if (CheckArgumentAgainstRestriction(theEnv, argPtr, theLetter))
        {
         ExpectedTypeError1(theEnv, functionName, argumentPosition, GetArgumentTypeName(theLetter));
         return TRUE;
        }
     }
   return FALSE;
  }

void PushRtnBrkContexts(void *theEnv)
  {
   struct saved_contexts *svtmp = get_struct(theEnv, saved_contexts);
   svtmp->rtn = ExpressionData(theEnv)->ReturnAllowed;
   svtmp->brk = ExpressionData(theEnv)->BreakAllowed;
   svtmp->nxt = ExpressionData(theEnv)->SavedParseContexts;
   ExpressionData(theEnv)->SavedParseContexts = svtmp;
  }

void PopRtnBrkContexts(void *theEnv)
  {
   struct saved_contexts *svtmp = ExpressionData(theEnv)->SavedParseContexts;
   if (svtmp == nullptr) return;

   ExpressionData(theEnv)->ReturnAllowed = svtmp->rtn;
   ExpressionData(theEnv)->BreakAllowed = svtmp->brk;
   ExpressionData(theEnv)->SavedParseContexts = svtmp->nxt;
   rtn_struct(theEnv, saved_contexts, svtmp);
  }

/* A progn of one action is that action; it takes the progn's place in its
   chain. */
struct expr *RemoveUnneededProgn(void *theEnv, struct expr *theExpression)
  {
   if (theExpression == nullptr) return nullptr;
   if (theExpression->type != FUNCTION_CALL) return theExpression;
   if (theExpression->value != (void *) FindFunction(theEnv, "progn")) return theExpression;
   if ((theExpression->argList == nullptr) || (theExpression->argList->nextArg != nullptr))
     { return theExpression; }

   struct expr *action = theExpression->argList;
   action->nextArg = theExpression->nextArg;
   rtn_struct(theEnv, expr, theExpression);
   return action;
  }

intBool EnvSetSequenceOperatorRecognition(void *theEnv, int value)
  {
   return std::exchange(ExpressionData(theEnv)->SequenceOperatorRecognition, value);
  }

intBool EnvGetSequenceOperatorRecognition(void *theEnv)
  {
   return ExpressionData(theEnv)->SequenceOperatorRecognition;
  }
