#include "commline.h"

#include <cstdlib>
#include <cstring>

#include "bmathfun.h"
#include "classini.h"
#include "constrct.h"
#include "constrnt.h"
#include "cstrcpsr.h"
#include "dffctdef.h"
#include "dffnxfun.h"
#include "emathfun.h"
#include "evaluatn.h"
#include "expressn.h"
#include "exprnops.h"
#include "exprnpsr.h"
#include "extnfunc.h"
#include "filecom.h"
#include "globldef.h"
#include "iofun.h"
#include "memalloc.h"
#include "miscfun.h"
#include "moduldef.h"
#include "multifld.h"
#include "multifun.h"
#include "parsefun.h"
#include "prdctfun.h"
#include "pprint.h"
#include "prccode.h"
#include "prcdrfun.h"
#include "prcdrpsr.h"
#include "prntutil.h"
#include "proflfun.h"
#include "router.h"
#include "ruledef.h"
#include "scanner.h"
#include "sortfun.h"
#include "strngfun.h"
#include "strngrtr.h"
#include "sysdep.h"
#include "tmpltdef.h"
#include "userdata.h"
#include "utility.h"
#include "watch.h"

namespace
  {
   /* The growth step of the command buffer. */
   const size_t COMMAND_STRING_INCREMENT = 80;

   /* Symbols of the language that stay in the symbol table for the life of
      the environment; "field" is entered twice, as the list has it. */
   const char *const keywords[] =
     {
      "defrule", "defglobal", "deftemplate", "deffacts", "deffunction", "defmethod",
      "defgeneric", "defclass", "defmessage-handler", "definstances", "depth", "breadth",
      "lex", "mea", "simplicity", "complexity", "random", "when-defined", "when-activated",
      "every-cycle", "field", "multifield", "default", "type", "allowed-symbols",
      "allowed-strings", "allowed-numbers", "allowed-integers", "allowed-floats",
      "allowed-values", "min-number-of-elements", "max-number-of-elements", "NONE",
      "VARIABLE", "declare", "salience", "test", "or", "and", "not", "logical", "is-a", "role",
      "abstract", "concrete", "pattern-match", "reactive", "non-reactive", "slot", "field",
      "multiple", "single", "storage", "shared", "local", "access", "read", "write",
      "read-only", "read-write", "initialize-only", "propagation", "inherit", "no-inherit",
      "source", "composite", "exclusive", "allowed-lexemes", "allowed-instances", "around",
      "before", "primary", "after", "of", "self", "visibility", "override-message", "private",
      "public", "create-accessor", "compilations", "deffunctions", "globals", "rules",
      "activations", "statistics", "facts", "generic-functions", "methods", "instances",
      "slots", "messages", "message-handlers", "focus"
     };

   enum CommandLineAction { NO_ACTION, BATCH_ACTION, BATCH_STAR_ACTION, LOAD_ACTION };

   void DeallocateCommandLineData(void *theEnv)
     {
      struct commandLineData *data = CommandLineData(theEnv);
      if (data->CommandString != nullptr) rm(theEnv, data->CommandString, data->CommandStringSize);
     }

   /* The built-in function groups register in a fixed order: the function
      list, newest first, shows it. */
   void SystemFunctionDefinitions(void *theEnv)
     {
      ProceduralFunctionDefinitions(theEnv);
      MiscFunctionDefinitions(theEnv);
      IOFunctionDefinitions(theEnv);
      PredicateFunctionDefinitions(theEnv);
      BasicMathFunctionDefinitions(theEnv);
      FileCommandDefinitions(theEnv);
      SortFunctionDefinitions(theEnv);
      WatchFunctionDefinitions(theEnv);
      MultifieldFunctionDefinitions(theEnv);
      StringFunctionDefinitions(theEnv);
      ExtendedMathFunctionDefinitions(theEnv);
      ConstructProfilingFunctionDefinitions(theEnv);
      ParseFunctionDefinitions(theEnv);
     }

   void InitializeKeywords(void *theEnv)
     {
      for (const char *keyword : keywords)
        { IncrementSymbolCount(EnvAddSymbol(theEnv, keyword)); }
     }

   /* The length of the command buffer. While a command executes the count
      is -1 and the buffer itself tells. */
   size_t CommandStringLength(void *theEnv)
     {
      int count = RouterData(theEnv)->CommandInputCount;
      if (count >= 0) return (size_t) count;
      const char *command = CommandLineData(theEnv)->CommandString;
      return (command == nullptr) ? 0 : std::strlen(command);
     }

   void SetCommandStringLength(void *theEnv, size_t length)
     {
      RouterData(theEnv)->CommandInputCount = (int) length;
     }

   intBool IsBlank(int c)
     {
      return ((c == ' ') || (c == '\t') || (c == '\f'));
     }

   intBool IsLineEnd(int c)
     {
      return ((c == '\n') || (c == '\r'));
     }

   size_t SkipBlanks(const char *text, size_t i)
     {
      while (IsBlank((unsigned char) text[i])) i++;
      return i;
     }

   /* The position of the newline or carriage return that ends the line, or
      of the terminator when the text ends first. */
   size_t SkipToLineEnd(const char *text, size_t i)
     {
      while ((text[i] != '\0') && (! IsLineEnd((unsigned char) text[i]))) i++;
      return i;
     }

   /* Steps over a string whose opening quote has been read; FALSE when the
      text ends inside it. */
   intBool SkipString(const char *text, size_t *i)
     {
      while (TRUE)
        {
         int c = (unsigned char) text[(*i)++];
         if (c == '\0') return FALSE;
         if (c == '"') return TRUE;
         if (c == '\\')
           {
            if (text[*i] == '\0') return FALSE;
            (*i)++;
           }
        }
     }

   /* The answer at the end of a line that completes a command. */
   int LineCompletes(const char *text, size_t lineEnd, intBool strayParenthesis)
     {
      if (text[lineEnd] == '\0') return 0;
      return strayParenthesis ? -1 : 1;
     }

   void RestartCommandAfterHalt(void *theEnv)
     {
      SetHaltExecution(theEnv, FALSE);
      SetEvaluationError(theEnv, FALSE);
      FlushCommandString(theEnv);
      EnvPrintRouter(theEnv, WPROMPT, "\n");
      PrintPrompt(theEnv);
     }

   intBool RouteFunctionCall(void *theEnv, const char *name, int printResult)
     {
      struct commandLineData *data = CommandLineData(theEnv);

      data->ParsingTopLevelCommand = TRUE;
      struct expr *top = Function2Parse(theEnv, "command", name);
      data->ParsingTopLevelCommand = FALSE;
      ClearParsedBindNames(theEnv);
      CloseStringSource(theEnv, "command");
      if (top == nullptr) return FALSE;

      /* A command run by a command (batch*) leaves the outer one active. */
      int wasActive = data->TopLevelCommandActive;
      DATA_OBJECT result;
      data->TopLevelCommandActive = TRUE;
      ExpressionInstall(theEnv, top);
      EvaluateExpression(theEnv, top, &result);
      ExpressionDeinstall(theEnv, top);
      data->TopLevelCommandActive = wasActive;
      ReturnExpression(theEnv, top);

      if ((result.type != RVOID) && printResult)
        {
         PrintDataObject(theEnv, STDOUT, &result);
         EnvPrintRouter(theEnv, STDOUT, "\n");
        }
      return TRUE;
     }

   /* After "(": a construct or a function call. */
   intBool RouteParenthesizedCommand(void *theEnv, int printResult)
     {
      struct token theToken;
      GetToken(theEnv, "command", &theToken);
      if (theToken.type != SYMBOL)
        {
         PrintErrorID(theEnv, "COMMLINE", 2, FALSE);
         EnvPrintRouter(theEnv, WERROR, "Expected a command.\n");
         CloseStringSource(theEnv, "command");
         return FALSE;
        }

      const char *name = ValueToString(theToken.value);
      int errorFlag = ParseConstruct(theEnv, name, "command");
      if (errorFlag == -1) return RouteFunctionCall(theEnv, name, printResult);

      CloseStringSource(theEnv, "command");
      if (errorFlag == 1) PrintConstructErrorText(theEnv);
      DestroyPPBuffer(theEnv);
      return errorFlag;
     }

   void RouteGlobalVariable(void *theEnv, void *name, int printResult)
     {
      DATA_OBJECT result;
      struct expr *top = GenConstant(theEnv, GBL_VARIABLE, name);
      EvaluateExpression(theEnv, top, &result);
      ReturnExpression(theEnv, top);

      if (printResult)
        {
         PrintDataObject(theEnv, STDOUT, &result);
         EnvPrintRouter(theEnv, STDOUT, "\n");
        }
     }

   /* The text to complete, by the last token read before the position. */
   const char *CompletionOfToken(void *theEnv, struct token *lastToken)
     {
      switch (lastToken->type)
        {
         case SYMBOL:
           {
            const char *text = ValueToString(lastToken->value);
            return (text[0] == '[') ? text + 1 : text;
           }
         case SINGLE_VARIABLE:
         case MULTI_VARIABLE:
           return ValueToString(lastToken->value);
         case STRING:
           {
            const char *text = ValueToString(lastToken->value);
            return GetCommandCompletionString(theEnv, text, (unsigned) std::strlen(text));
           }
         case GBL_VARIABLE:
         case MULTI_GBL_VARIABLE:
         case INSTANCE_NAME:
         case FLOAT:
         case INTEGER:
           return nullptr;
         default:
           return "";
        }
     }

   enum CommandLineAction OptionAction(const char *argument)
     {
      if (std::strcmp(argument, "-f") == 0) return BATCH_ACTION;
      if (std::strcmp(argument, "-f2") == 0) return BATCH_STAR_ACTION;
      if (std::strcmp(argument, "-l") == 0) return LOAD_ACTION;
      return NO_ACTION;
     }

   void RunCommandLineFile(void *theEnv, enum CommandLineAction action, const char *fileName)
     {
      switch (action)
        {
         case BATCH_ACTION: OpenBatch(theEnv, fileName, TRUE); break;
         case BATCH_STAR_ACTION: EnvBatchStar(theEnv, fileName); break;
         case LOAD_ACTION: EnvLoad(theEnv, fileName); break;
         case NO_ACTION: break;
        }
     }
  }

/*************/
/* Start-up. */
/*************/

void InitializeCommandLineData(void *theEnv)
  {
   AllocateEnvironmentData(theEnv, COMMANDLINE_DATA, sizeof(struct commandLineData),
                           DeallocateCommandLineData);
   CommandLineData(theEnv)->BannerString = VORTE_BANNER;
   CommandLineData(theEnv)->EventFunction = DefaultGetNextEvent;
  }

/* The order is behaviour: module-item indexes, hook, watch-item and router
   order and the function list all follow it. */
void EnvInitializeEnvironment(void *theEnv, struct symbolHashNode **symbolTable,
                              struct floatHashNode **floatTable,
                              struct integerHashNode **integerTable,
                              struct bitMapHashNode **bitmapTable)
  {
   struct environmentData *theEnvironment = (struct environmentData *) theEnv;
   if (theEnvironment->initialized) return;

   InitializeMemory(theEnv);
   InitializeCommandLineData(theEnv);
   InitializeConstructData(theEnv);
   InitializeEvaluationData(theEnv);
   InitializeExternalFunctionData(theEnv);
   InitializeMultifieldData(theEnv);
   InitializePrettyPrintData(theEnv);
   InitializePrintUtilityData(theEnv);
   InitializeScannerData(theEnv);
   InitializeSystemDependentData(theEnv);
   InitializeUserDataData(theEnv);
   InitializeUtilityData(theEnv);
   InitializeWatchData(theEnv);
   InitializeAtomTables(theEnv, symbolTable, floatTable, integerTable, bitmapTable);
   InitializeDefaultRouters(theEnv);
   InitializeNonportableFeatures(theEnv);

   SystemFunctionDefinitions(theEnv);
   UserFunctions();
   EnvUserFunctions(theEnv);

   InitializeConstraints(theEnv);
   InitExpressionData(theEnv);
   InitializeConstructs(theEnv);
   AllocateDefmoduleGlobals(theEnv);
   InitializeDefrules(theEnv);
   InitializeDeffacts(theEnv);
   SetupDeffunctions(theEnv);
   InitializeDefglobals(theEnv);
   InitializeDeftemplates(theEnv);
   SetupObjectSystem(theEnv);
   InitializeDefmodules(theEnv);
   InstallProcedurePrimitives(theEnv);
   InitializeKeywords(theEnv);

   EnvClear(theEnv);
   theEnvironment->initialized = TRUE;
  }

void InitializeEnvironment(void)
  {
   if (GetCurrentEnvironment() == nullptr) CreateEnvironment();
  }

/* An option stays in force: a plain word after an option's file name
   repeats the option on the argument after it. */
void RerouteStdin(void *theEnv, int argc, char *argv[])
  {
   if ((argc < 3) || (argv == nullptr)) return;

   enum CommandLineAction action = NO_ACTION;
   const char *option = nullptr;

   for (int i = 1; i < argc; i++)
     {
      enum CommandLineAction selected = OptionAction(argv[i]);
      if (selected != NO_ACTION)
        {
         action = selected;
         option = argv[i];
        }
      else if (action == NO_ACTION)
        {
         PrintErrorID(theEnv, "SYSDEP", 2, FALSE);
         EnvPrintRouter(theEnv, WERROR, "Invalid option\n");
         continue;
        }

      if (++i >= argc)
        {
         PrintErrorIDFormatted(theEnv, "SYSDEP", 1, FALSE, "No file found for %s option\n", option);
         return;
        }

      RunCommandLineFile(theEnv, action, argv[i]);
     }
  }

/***********************/
/* The command buffer. */
/***********************/

int ExpandCommandString(void *theEnv, int inchar)
  {
   struct commandLineData *data = CommandLineData(theEnv);
   inchar = ReadNulAsBlank(theEnv, inchar);
   size_t oldLength = CommandStringLength(theEnv);
   size_t length = oldLength;

   data->CommandString = ExpandStringWithChar(theEnv, inchar, data->CommandString, &length,
                                              &data->CommandStringSize,
                                              data->CommandStringSize + COMMAND_STRING_INCREMENT);
   SetCommandStringLength(theEnv, length);
   return (length != oldLength);
  }

void FlushCommandString(void *theEnv)
  {
   struct commandLineData *data = CommandLineData(theEnv);
   if (data->CommandString != nullptr) rm(theEnv, data->CommandString, data->CommandStringSize);
   data->CommandString = nullptr;
   data->CommandStringSize = 0;
   SetCommandStringLength(theEnv, 0);
  }

void SetCommandString(void *theEnv, const char *str)
  {
   FlushCommandString(theEnv);
   AppendCommandString(theEnv, str);
  }

void SetNCommandString(void *theEnv, const char *str, unsigned length)
  {
   FlushCommandString(theEnv);
   AppendNCommandString(theEnv, str, length);
  }

char *AppendCommandString(void *theEnv, const char *str)
  {
   struct commandLineData *data = CommandLineData(theEnv);
   size_t length = CommandStringLength(theEnv);
   data->CommandString = AppendToString(theEnv, str, data->CommandString, &length,
                                        &data->CommandStringSize);
   SetCommandStringLength(theEnv, length);
   return data->CommandString;
  }

void AppendNCommandString(void *theEnv, const char *str, unsigned length)
  {
   struct commandLineData *data = CommandLineData(theEnv);
   size_t position = CommandStringLength(theEnv);
   data->CommandString = AppendNToString(theEnv, str, data->CommandString, length, &position,
                                         &data->CommandStringSize);
   SetCommandStringLength(theEnv, position);
  }

char *GetCommandString(void *theEnv)
  {
   return CommandLineData(theEnv)->CommandString;
  }

/* Scans the text with the parenthesis depth, whether a whole element has
   been seen at top level and whether a stray ")" came first: a newline
   after a complete element at depth 0 completes the command. */
int CompleteCommand(const char *mstring)
  {
   if (mstring == nullptr) return 0;

   int depth = 0;
   intBool elementSeen = FALSE;
   intBool strayParenthesis = FALSE;
   size_t i = 0;
   int c;

   while ((c = (unsigned char) mstring[i++]) != '\0')
     {
      switch (c)
        {
         case '\n':
         case '\r':
           if (strayParenthesis) return -1;
           if (elementSeen && (depth == 0)) return 1;
           i = SkipBlanks(mstring, i);
           break;

         case ' ':
         case '\t':
         case '\f':
           i = SkipBlanks(mstring, i);
           break;

         case '"':
           if (! SkipString(mstring, &i)) return 0;
           if (depth == 0) elementSeen = TRUE;
           break;

         case '(':
           if (depth > 0) depth++;
           else if (! elementSeen)
             {
              depth = 1;
              elementSeen = TRUE;
             }
           break;

         case ')':
           if (depth > 0) depth--;
           else if (! elementSeen) strayParenthesis = TRUE;
           break;

         case ';':
           i = SkipToLineEnd(mstring, i);
           if (elementSeen && (depth == 0)) return LineCompletes(mstring, i, strayParenthesis);
           if (mstring[i] == '\0') return 0;
           i++;
           break;

         default:
           if ((depth == 0) && (c >= 32) && (c <= 126))
             { return LineCompletes(mstring, SkipToLineEnd(mstring, i), strayParenthesis); }
           break;
        }
     }

   return 0;
  }

intBool CommandCompleteAndNotEmpty(void *theEnv)
  {
   return ((CompleteCommand(CommandLineData(theEnv)->CommandString) != 0) &&
           (RouterData(theEnv)->CommandInputCount > 0));
  }

/***************************/
/* Executing one command. */
/***************************/

/* Only the first command of the text runs; the rest of the text is
   dropped. A construct answers its parser's result (0 defined, 1 error), a
   call or constant 1 once it ran, anything else 0. */
intBool RouteCommand(void *theEnv, const char *command, int printResult)
  {
   if (command == nullptr) return FALSE;
   if (! OpenStringSource(theEnv, "command", command, 0)) return FALSE;

   struct token theToken;
   GetToken(theEnv, "command", &theToken);

   if (IsAtomType(theToken.type))
     {
      CloseStringSource(theEnv, "command");
      if (printResult)
        {
         PrintAtom(theEnv, STDOUT, theToken.type, theToken.value);
         EnvPrintRouter(theEnv, STDOUT, "\n");
        }
      return TRUE;
     }

   switch (theToken.type)
     {
      case GBL_VARIABLE:
        CloseStringSource(theEnv, "command");
        RouteGlobalVariable(theEnv, theToken.value, printResult);
        return TRUE;

      case LEFT_PAREN:
        return RouteParenthesizedCommand(theEnv, printResult);

      default:
        PrintErrorID(theEnv, "COMMLINE", 1, FALSE);
        EnvPrintRouter(theEnv, WERROR, "Expected a '(', constant, or global variable\n");
        CloseStringSource(theEnv, "command");
        return FALSE;
     }
  }

/* A return or break that reached no procedure or loop (funcall can call
   them directly) must not stop the next command's loops. */
void EndTopLevelCommand(void *theEnv)
  {
   FlushPPBuffer(theEnv);
   SetHaltExecution(theEnv, FALSE);
   SetEvaluationError(theEnv, FALSE);
   FlushBindList(theEnv);
   ProceduralFunctionData(theEnv)->ReturnFlag = FALSE;
   ProceduralFunctionData(theEnv)->BreakFlag = FALSE;
  }

intBool ExecuteIfCommandComplete(void *theEnv)
  {
   if (! CommandCompleteAndNotEmpty(theEnv)) return FALSE;

   FlushPPBuffer(theEnv);
   SetPPBufferStatus(theEnv, FALSE);
   RouterData(theEnv)->CommandInputCount = -1;
   RouteCommand(theEnv, CommandLineData(theEnv)->CommandString, TRUE);
   EndTopLevelCommand(theEnv);
   FlushCommandString(theEnv);
   PeriodicCleanup(theEnv, TRUE, FALSE);
   PrintPrompt(theEnv);
   return TRUE;
  }

/*********************/
/* The command loop. */
/*********************/

void CommandLoop(void *theEnv)
  {
   PrintBanner(theEnv);
   SetHaltExecution(theEnv, FALSE);
   SetEvaluationError(theEnv, FALSE);
   PeriodicCleanup(theEnv, TRUE, FALSE);
   PrintPrompt(theEnv);
   SetCommandStringLength(theEnv, 0);

   while (TRUE)
     {
      int inchar = EOF;
      if (BatchActive(theEnv)) inchar = LLGetcBatch(theEnv, STDIN, TRUE);

      if (inchar != EOF) ExpandCommandString(theEnv, inchar);
      else (*CommandLineData(theEnv)->EventFunction)(theEnv);

      if (GetHaltExecution(theEnv)) RestartCommandAfterHalt(theEnv);
      ExecuteIfCommandComplete(theEnv);
     }
  }

void CommandLoopBatch(void *theEnv)
  {
   SetHaltExecution(theEnv, FALSE);
   SetEvaluationError(theEnv, FALSE);
   PeriodicCleanup(theEnv, TRUE, FALSE);
   PrintPrompt(theEnv);
   SetCommandStringLength(theEnv, 0);
   CommandLoopBatchDriver(theEnv);
  }

void CommandLoopOnceThenBatch(void *theEnv)
  {
   if (! ExecuteIfCommandComplete(theEnv)) return;
   CommandLoopBatchDriver(theEnv);
  }

void CommandLoopBatchDriver(void *theEnv)
  {
   while (TRUE)
     {
      if (CommandLineData(theEnv)->HaltCommandLoopBatch)
        {
         CloseAllBatchSources(theEnv);
         CommandLineData(theEnv)->HaltCommandLoopBatch = FALSE;
        }

      if (! BatchActive(theEnv)) return;
      int inchar = LLGetcBatch(theEnv, STDIN, TRUE);
      if (inchar == EOF) return;
      ExpandCommandString(theEnv, inchar);

      if (GetHaltExecution(theEnv)) RestartCommandAfterHalt(theEnv);
      ExecuteIfCommandComplete(theEnv);
     }
  }

void PrintPrompt(void *theEnv)
  {
   EnvPrintRouter(theEnv, WPROMPT, VORTE_PROMPT);
   if (CommandLineData(theEnv)->AfterPromptFunction != nullptr)
     { (*CommandLineData(theEnv)->AfterPromptFunction)(theEnv); }
  }

void PrintBanner(void *theEnv)
  {
   EnvPrintRouter(theEnv, WPROMPT, CommandLineData(theEnv)->BannerString);
  }

void SetAfterPromptFunction(void *theEnv, int (*funptr)(void *))
  {
   CommandLineData(theEnv)->AfterPromptFunction = funptr;
  }

int (*SetEventFunction(void *theEnv, int (*theFunction)(void *)))(void *)
  {
   int (*previous)(void *) = CommandLineData(theEnv)->EventFunction;
   CommandLineData(theEnv)->EventFunction = theFunction;
   return previous;
  }

intBool TopLevelCommand(void *theEnv)
  {
   return CommandLineData(theEnv)->ParsingTopLevelCommand;
  }

void SetHaltCommandLoopBatch(void *theEnv, int value)
  {
   CommandLineData(theEnv)->HaltCommandLoopBatch = value;
  }

int GetHaltCommandLoopBatch(void *theEnv)
  {
   return CommandLineData(theEnv)->HaltCommandLoopBatch;
  }

/* End of input counts as a newline. When that newline leaves the buffer
   without a complete command, no further input can complete one: standard
   input is exhausted and the shell ends as exit does. */
int DefaultGetNextEvent(void *theEnv)
  {
   int inchar = EnvGetcRouter(theEnv, STDIN);
   if (inchar != EOF)
     {
      ExpandCommandString(theEnv, inchar);
      return 0;
     }

   ExpandCommandString(theEnv, '\n');
   if (CompleteCommand(CommandLineData(theEnv)->CommandString) == 0)
     { EnvExitRouter(theEnv, EXIT_SUCCESS); }
   return 0;
  }

const char *GetCommandCompletionString(void *theEnv, const char *theString, unsigned maxPosition)
  {
   if ((theString == nullptr) || (maxPosition == 0)) return "";

   size_t position = std::strlen(theString);
   if (maxPosition < position) position = maxPosition;
   if (position == 0) return "";

   int lastCharacter = (unsigned char) theString[position - 1];
   if (IsBlank(lastCharacter) || IsLineEnd(lastCharacter) || (lastCharacter == '"')) return "";

   if (! OpenTextSource(theEnv, "CommandCompletion", theString, 0, position)) return "";
   ScannerData(theEnv)->IgnoreCompletionErrors = TRUE;

   /* A text without tokens leaves the end of input as the last one. */
   struct token lastToken;
   struct token theToken;
   lastToken.type = STOP;
   for (GetToken(theEnv, "CommandCompletion", &theToken); theToken.type != STOP;
        GetToken(theEnv, "CommandCompletion", &theToken))
     { CopyToken(&lastToken, &theToken); }

   CloseStringSource(theEnv, "CommandCompletion");
   ScannerData(theEnv)->IgnoreCompletionErrors = FALSE;
   return CompletionOfToken(theEnv, &lastToken);
  }
