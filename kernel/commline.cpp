/*
 * Gathers characters from standard input, batch sources and host calls into one command buffer,
 * works out character by character when that text is a complete command, then runs it and prompts
 * again. The loops add characters and call ExecuteIfCommandComplete after each step, which brings
 * the completion state up to date and hands a copy of the text to RouteCommand. CommandInputCount
 * in the router data ties these together: it is the text's length during input and -1 while a
 * command runs. EnvInitializeEnvironment has to set up an environment first; start-up options and
 * word completion are handled here too.
 */
#include "commline.h"

#include <cstdlib>
#include <cstring>

#include "bmathfun.h"
#include "classini.h"
#include "conscomp.h"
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
#include "genrccom.h"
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
#include "textpro.h"
#include "tmpltdef.h"
#include "userdata.h"
#include "utility.h"
#include "watch.h"

namespace
  {
   /* The growth step of the command buffer. */
   const size_t COMMAND_STRING_INCREMENT = 80;

   /* The command buffer's completion state is kept after every this many
      characters, so that a backspace rescans at most this many. */
   const size_t COMPLETION_CHECKPOINT_STEP = 256;

   /* Where the scan of a command text is. */
   enum completionPlace
     {
      // Also the place inside parentheses; there the depth alone tells whether a line end can
      // complete anything.
      BETWEEN_ELEMENTS,
      IN_STRING,
      AFTER_STRING_BACKSLASH,
      IN_COMMENT,
      // Parentheses, quotes and semicolons are not looked at in this place, so foo(bar completes
      // at its line end just as foo does.
      IN_TOP_LEVEL_WORD,
      // Further characters are ignored until the state is reset or replaced by an earlier
      // checkpoint.
      DECIDED
     };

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

   // The size given back is that of the allocated entries, not of the used ones. All three fields
   // are cleared so that the next KeepCheckpoint finds a count of 0 and starts again at index 0.
   void FreeCompletionCheckpoints(void *theEnv)
     {
      struct commandLineData *data = CommandLineData(theEnv);
      if (data->Checkpoints != nullptr)
        { rm(theEnv, data->Checkpoints, sizeof(struct commandCompletion) * data->CheckpointSize); }
      data->Checkpoints = nullptr;
      data->CheckpointCount = 0;
      data->CheckpointSize = 0;
     }

   void DeallocateCommandLineData(void *theEnv)
     {
      struct commandLineData *data = CommandLineData(theEnv);
      if (data->CommandString != nullptr) rm(theEnv, data->CommandString, data->CommandStringSize);
      FreeCompletionCheckpoints(theEnv);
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
      HelpFunctionDefinitions(theEnv);
      ConstructsToCCommandDefinition(theEnv);
      ConstructProfilingFunctionDefinitions(theEnv);
      ParseFunctionDefinitions(theEnv);
     }

   void InitializeKeywords(void *theEnv)
     {
      for (const char *keyword : keywords)
        { KeptSymbol(theEnv, keyword); }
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

   // Any length set here also ends the -1 that marks a running command, because both share the one
   // counter.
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

   void Decide(struct commandCompletion *state, int answer)
     {
      state->place = DECIDED;
      state->answer = answer;
     }

   /* The answer of a line end that completes a command. */
   int CompletingAnswer(const struct commandCompletion *state)
     {
      // For example, ")" followed by "foo" and a line end answers -1, while "foo" and a line end
      // answers 1.
      return state->strayParenthesis ? -1 : 1;
     }

   void AdvanceBetweenElements(struct commandCompletion *state, int c)
     {
      switch (c)
        {
         case '\n':
         case '\r':
           // In "(+ 1", line end, "2)", line end, the first line end finds depth 1 and is passed
           // over; the second finds depth 0 with an element seen and decides 1. A line end in an
           // empty buffer decides nothing.
           if (state->strayParenthesis) Decide(state, -1);
           else if (state->elementSeen && (state->depth == 0)) Decide(state, 1);
           break;

         case '"':
           state->place = IN_STRING;
           break;

         case '(':
           // Only the first top-level element opens a depth. In "(a)(b" the second parenthesis
           // arrives at depth 0 with an element seen, so it is skipped and b begins a top-level
           // word: the first command is already whole, and the next line end completes it.
           if (state->depth > 0) state->depth++;
           else if (! state->elementSeen)
             {
              state->depth = 1;
              state->elementSeen = TRUE;
             }
           break;

         case ')':
           // A closing parenthesis is stray only when no element came before it; the extra one in
           // "(a))" changes nothing.
           if (state->depth > 0) state->depth--;
           else if (! state->elementSeen) state->strayParenthesis = TRUE;
           break;

         /* A comment after a complete element at top level completes the
            command at its line end; any other comment's line end ends
            nothing. */
         case ';':
           state->commentCompletes = (state->elementSeen && (state->depth == 0));
           state->place = IN_COMMENT;
           break;

         /* A printable character at top level starts a word that the end
            of its line completes; anything else inside parentheses, blanks
            and control characters change nothing. */
         default:
           if ((state->depth == 0) && (c >= 32) && (c <= 126) && (! IsBlank(c)))
             { state->place = IN_TOP_LEVEL_WORD; }
           break;
        }
     }

   /* Keeps the buffer's completion state after checkpoint `index`, when it
      is the next one to keep. */
   void KeepCheckpoint(void *theEnv, size_t index)
     {
      struct commandLineData *data = CommandLineData(theEnv);
      // After a resume the scan passes the checkpoint it resumed from once more. The count is then
      // already index + 1, so the entry is left as it is and not added twice.
      if (data->CheckpointCount != index) return;

      if (data->CheckpointCount == data->CheckpointSize)
        {
         // Sizes run 16, 32, 64 and so on; the first 16 entries serve a text of 4096 characters.
         size_t newSize = (data->CheckpointSize == 0) ? 16 : data->CheckpointSize * 2;
         data->Checkpoints = (struct commandCompletion *)
            genrealloc(theEnv, data->Checkpoints, sizeof(struct commandCompletion) * data->CheckpointSize,
                       sizeof(struct commandCompletion) * newSize);
         data->CheckpointSize = newSize;
        }
      // The entry is the state before character index * 256 is scanned, so a resume has to start
      // with exactly that character.
      data->Checkpoints[data->CheckpointCount++] = data->Completion;
     }

   /* Brings the completion state up to the buffer's length and answers it.
      A buffer that became shorter (a backspace took a character back)
      resumes from the last checkpoint within it. */
   int FollowCommandString(void *theEnv)
     {
      struct commandLineData *data = CommandLineData(theEnv);
      size_t length = CommandStringLength(theEnv);

      // With 600 characters scanned, checkpoints 0, 1 and 2 stand for positions 0, 256 and 512. A
      // cut to 599 resumes at 512 and rescans 87 characters; a cut to 511 resumes at 256 and drops
      // checkpoint 2. Only lengths are compared, so after a character is taken back this has to
      // run before another is added, or the replaced character keeps its old effect.
      if (data->CompletionLength > length)
        {
         size_t index = length / COMPLETION_CHECKPOINT_STEP;
         // This holds because more than length characters were scanned, so the scan went past
         // position index * 256 and kept its state there.
         VORTE_ASSERT(index < data->CheckpointCount);
         data->CheckpointCount = index + 1;
         data->Completion = data->Checkpoints[index];
         data->CompletionLength = index * COMPLETION_CHECKPOINT_STEP;
        }

      for (; data->CompletionLength < length; data->CompletionLength++)
        {
         // The state is kept before the character is applied; the other order would make a resume
         // count that character twice.
         if ((data->CompletionLength % COMPLETION_CHECKPOINT_STEP) == 0)
           { KeepCheckpoint(theEnv, data->CompletionLength / COMPLETION_CHECKPOINT_STEP); }
         AdvanceCommandCompletion(&data->Completion,
                                  (unsigned char) data->CommandString[data->CompletionLength]);
        }
      return data->Completion.answer;
     }

   // A halt seen between commands drops the partly entered text, so the next characters start a
   // new command after a fresh prompt.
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

      // The flag covers the parse alone and is what TopLevelCommand reports; it is down again
      // before the call is evaluated.
      data->ParsingTopLevelCommand = TRUE;
      struct expr *top = Function2Parse(theEnv, "command", name);
      data->ParsingTopLevelCommand = FALSE;
      ClearParsedBindNames(theEnv);
      // Closed before the evaluation, since a command run from within this one goes through
      // RouteCommand, which opens a source of the same name.
      CloseStringSource(theEnv, "command");
      if (top == nullptr) return FALSE;

      /* A command run by a command (batch*) leaves the outer one active. */
      int wasActive = data->TopLevelCommandActive;
      DATA_OBJECT result;
      struct heldExpression hold;
      data->TopLevelCommandActive = TRUE;
      HoldExpression(theEnv, &hold, top);
      EvaluateExpression(theEnv, top, &result);
      // The hold is released before the expression is returned, and the saved flag is put back
      // rather than cleared, so nested commands unwind in order.
      ReleaseHeldExpression(theEnv, &hold);
      data->TopLevelCommandActive = wasActive;
      ReturnExpression(theEnv, top);

      // A call without a value prints nothing, not even the newline. The answer is TRUE once the
      // call parsed, whatever its evaluation gave.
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
      // The word after the parenthesis has to be a symbol, as it names the construct or function;
      // "(3 4)" ends here with an error.
      if (theToken.type != SYMBOL)
        {
         PrintErrorID(theEnv, "COMMLINE", 2, FALSE);
         EnvPrintRouter(theEnv, WERROR, "Expected a command.\n");
         CloseStringSource(theEnv, "command");
         return FALSE;
        }

      const char *name = ValueToString(theToken.value);
      int errorFlag = ParseConstruct(theEnv, name, "command");
      // An answer of -1 means the name is no construct, so the still open source passes to
      // RouteFunctionCall, which reads the arguments from it and closes it. Closing it here first
      // would lose them.
      if (errorFlag == -1) return RouteFunctionCall(theEnv, name, printResult);

      CloseStringSource(theEnv, "command");
      if (errorFlag == 1) PrintConstructErrorText(theEnv);
      DestroyPPBuffer(theEnv);
      // This is the parser's own result, so 0 stands for success here, the reverse of the function
      // call path.
      return errorFlag;
     }

   void RouteGlobalVariable(void *theEnv, void *name, int printResult)
     {
      DATA_OBJECT result;
      // The variable is looked up by evaluating a one-node expression, so it goes through the same
      // evaluation as any other expression.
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
      // There are three kinds of answer: the text begun so far, nullptr after a global variable,
      // an instance name or a number, and an empty string after anything else, such as a
      // parenthesis, or when there was no token.
      switch (lastToken->type)
        {
         case SYMBOL:
           {
            const char *text = ValueToString(lastToken->value);
            // An opening bracket is left out of the answer: "[foo" gives "foo".
            return (text[0] == '[') ? text + 1 : text;
           }
         case SINGLE_VARIABLE:
         case MULTI_VARIABLE:
           return ValueToString(lastToken->value);
         case STRING:
           {
            // The contents of a string are completed as a text of their own. If they are "(pri",
            // the nested call reads the parenthesis and then pri, and answers "pri".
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

   // The whole argument has to match, so "-f2" is not taken for "-f" and a file name is not taken
   // for an option unless it is spelled exactly like one.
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
   // Both fields have defaults from the start, because PrintBanner and CommandLoop use them
   // without a null check.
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
   // A second call changes nothing and ignores the tables passed to it.
   if (theEnvironment->initialized) return;

   InitializeMemory(theEnv);
   InitializeCommandLineData(theEnv);
   InitializeConstructCompilerData(theEnv);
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
   SetupGenericFunctions(theEnv);
   SetupDeffunctions(theEnv);
   InitializeDefglobals(theEnv);
   InitializeDeftemplates(theEnv);
   SetupObjectSystem(theEnv);
   InitializeDefmodules(theEnv);
   InstallProcedurePrimitives(theEnv);
   InitializeKeywords(theEnv);

   EnvClear(theEnv);
   // Set last, so the environment does not count as initialized during the set-up and the first
   // clear.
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
   // Options come in pairs with a file name, so fewer than two arguments are passed over without a
   // message.
   if ((argc < 3) || (argv == nullptr)) return;

   enum CommandLineAction action = NO_ACTION;
   const char *option = nullptr;

   for (int i = 1; i < argc; i++)
     {
      enum CommandLineAction selected = OptionAction(argv[i]);
      // With the arguments "-f a b c", "-f" selects the action and runs a; b is no option, so the
      // action stays and c is run. The word b itself is never opened.
      if (selected != NO_ACTION)
        {
         action = selected;
         option = argv[i];
        }
      else if (action == NO_ACTION)
        {
         // Words before the first valid option are reported one by one and the scan goes on: "x -l
         // r" reports x and then loads r.
         PrintErrorID(theEnv, "SYSDEP", 2, FALSE);
         EnvPrintRouter(theEnv, WERROR, "Invalid option\n");
         continue;
        }

      // Moves on to the file name, which is taken as it is even if it looks like an option. In "-l
      // a -f" nothing follows "-f", so the message names "-f"; a has been loaded by then.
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
   // The buffer is a C string whose length is taken with strlen while a command runs, so a zero
   // byte in it would cut the text short.
   inchar = ReadNulAsBlank(theEnv, inchar);
   size_t oldLength = CommandStringLength(theEnv);
   size_t length = oldLength;

   data->CommandString = ExpandStringWithChar(theEnv, inchar, data->CommandString, &length,
                                              &data->CommandStringSize,
                                              data->CommandStringSize + COMMAND_STRING_INCREMENT);
   SetCommandStringLength(theEnv, length);
   // True for a character added and for one taken back; a character that left the length as it was
   // answers FALSE.
   return (length != oldLength);
  }

// The text, its length and the completion state are dropped together. A state left over from the
// old text would be applied to the new one, since FollowCommandString continues from
// CompletionLength.
void FlushCommandString(void *theEnv)
  {
   struct commandLineData *data = CommandLineData(theEnv);
   if (data->CommandString != nullptr) rm(theEnv, data->CommandString, data->CommandStringSize);
   data->CommandString = nullptr;
   data->CommandStringSize = 0;
   SetCommandStringLength(theEnv, 0);
   FreeCompletionCheckpoints(theEnv);
   ResetCommandCompletion(&data->Completion);
   data->CompletionLength = 0;
  }

void SetCommandString(void *theEnv, const char *str)
  {
   // The old buffer is freed before str is read, so str must not point into it, as the result of
   // GetCommandString does.
   FlushCommandString(theEnv);
   AppendCommandString(theEnv, str);
  }

void SetNCommandString(void *theEnv, const char *str, unsigned length)
  {
   FlushCommandString(theEnv);
   AppendNCommandString(theEnv, str, length);
  }

// The returned pointer is the buffer itself; a later append may move it and a flush frees it.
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

// Gives nullptr after a flush until something is added. The buffer stays owned by the environment.
char *GetCommandString(void *theEnv)
  {
   return CommandLineData(theEnv)->CommandString;
  }

// Has to run on a new state before its first AdvanceCommandCompletion. The answer 0 means not
// complete yet.
void ResetCommandCompletion(struct commandCompletion *state)
  {
   state->place = BETWEEN_ELEMENTS;
   state->depth = 0;
   state->elementSeen = FALSE;
   state->strayParenthesis = FALSE;
   state->commentCompletes = FALSE;
   state->answer = 0;
  }

/* A newline after a complete element at depth 0 completes the command;
   once a line end has decided, nothing after it changes the answer. */
void AdvanceCommandCompletion(struct commandCompletion *state, int c)
  {
   switch (state->place)
     {
      case BETWEEN_ELEMENTS:
        AdvanceBetweenElements(state, c);
        break;

      /* A backslash makes the next character part of the string. */
      case IN_STRING:
        if (c == '\\') state->place = AFTER_STRING_BACKSLASH;
        else if (c == '"')
          {
           state->place = BETWEEN_ELEMENTS;
           // A string is an element of its own only at top level, so "abc" in quotes and a line
           // end answer 1. Inside parentheses the element was already noted at the opening one.
           if (state->depth == 0) state->elementSeen = TRUE;
          }
        break;

      case AFTER_STRING_BACKSLASH:
        state->place = IN_STRING;
        break;

      case IN_COMMENT:
        // The line end that closes a comment is used up here and not passed on. After a complete
        // element it decides at once; otherwise, as in a comment between the lines of an open
        // call, the scan just goes on at the same depth.
        if (! IsLineEnd(c)) break;
        if (state->commentCompletes) Decide(state, CompletingAnswer(state));
        else state->place = BETWEEN_ELEMENTS;
        break;

      case IN_TOP_LEVEL_WORD:
        if (IsLineEnd(c)) Decide(state, CompletingAnswer(state));
        break;

      default:
        break;
     }
  }

// Answers 1 for a complete command, -1 for one with a stray closing parenthesis before any
// element, and 0 otherwise. "(a)" alone is 0, since only a line end completes; with a line end it
// is 1.
int CompleteCommand(const char *mstring)
  {
   if (mstring == nullptr) return 0;

   struct commandCompletion state;
   ResetCommandCompletion(&state);
   // The cast keeps characters above 127 from turning negative.
   for (const char *p = mstring; (*p != '\0') && (state.place != DECIDED); p++)
     { AdvanceCommandCompletion(&state, (unsigned char) *p); }
   return state.answer;
  }

intBool CommandCompleteAndNotEmpty(void *theEnv)
  {
   // An answer of -1 counts as complete too, so a stray parenthesis reaches RouteCommand and is
   // reported there. The count is -1 while a command runs, which keeps the same text from being
   // started again from within.
   return ((FollowCommandString(theEnv) != 0) &&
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
   // The first token alone chooses the path. Each path closes the source once; behind an opening
   // parenthesis that duty passes to RouteParenthesizedCommand.
   GetToken(theEnv, "command", &theToken);

   // A constant stands for itself, so it is printed without being evaluated.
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
   // From here until the flush below, or until the host sets a new text, the length comes from the
   // text itself and CommandCompleteAndNotEmpty answers FALSE.
   RouterData(theEnv)->CommandInputCount = -1;

   /* The command is read from a copy: a host may replace the command
      string while the command runs (an event handled by a periodic
      function or while stdin is read), and the parse of a construct reads
      on after the code it evaluates. What the host sets then is discarded. */
   const char *buffer = CommandLineData(theEnv)->CommandString;
   size_t size = std::strlen(buffer) + 1;
   char *command = (char *) gm2(theEnv, size);
   std::memcpy(command, buffer, size);
   RouteCommand(theEnv, command, TRUE);
   rm(theEnv, command, size);
   EndTopLevelCommand(theEnv);
   // The flush sets the count back to 0 and comes before the prompt, so text that the after-prompt
   // function puts into the buffer is kept.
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
   // Text from before the loop is dropped by its length alone; the completion state follows at the
   // next check by going back to checkpoint 0.
   SetCommandStringLength(theEnv, 0);

   while (TRUE)
     {
      // EOF stands both for no active batch and for a batch that has run out; either way the event
      // function supplies the next input.
      int inchar = EOF;
      if (BatchActive(theEnv)) inchar = LLGetcBatch(theEnv, STDIN, TRUE);

      if (inchar != EOF) ExpandCommandString(theEnv, inchar);
      else (*CommandLineData(theEnv)->EventFunction)(theEnv);

      // Checked before the completeness test, so a halt raised while input was read discards the
      // text instead of running it.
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

// Runs the command already in the buffer, then the batch input. Without a complete command it
// returns and leaves the batch unread.
void CommandLoopOnceThenBatch(void *theEnv)
  {
   if (! ExecuteIfCommandComplete(theEnv)) return;
   CommandLoopBatchDriver(theEnv);
  }

void CommandLoopBatchDriver(void *theEnv)
  {
   while (TRUE)
     {
      // Looked at before each character, so a command that sets the flag still finishes, and the
      // rest of the batch is then dropped. The flag is cleared here and thus serves one request.
      if (CommandLineData(theEnv)->HaltCommandLoopBatch)
        {
         CloseAllBatchSources(theEnv);
         CommandLineData(theEnv)->HaltCommandLoopBatch = FALSE;
        }

      // Unlike CommandLoop, this loop has an end: it returns to its caller when the batch input is
      // used up and never asks the event function.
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

// The earlier function is returned so that a caller can put it back. CommandLoop calls the
// function without a null check, so it must not be nullptr; only the after-prompt function may be.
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

   // The added newline lets a last line without a line end still run. With "(a)" and then end of
   // input, the text becomes complete and the loop runs it; the next call finds the end again, now
   // with an empty buffer, and exits.
   ExpandCommandString(theEnv, '\n');
   if (FollowCommandString(theEnv) == 0)
     { EnvExitRouter(theEnv, EXIT_SUCCESS); }
   return 0;
  }

const char *GetCommandCompletionString(void *theEnv, const char *theString, unsigned maxPosition)
  {
   if ((theString == nullptr) || (maxPosition == 0)) return "";

   // The position is cut to the text's length: for "(def" a maxPosition of 10 becomes 4, and one
   // of 3 completes "(de".
   size_t position = std::strlen(theString);
   if (maxPosition < position) position = maxPosition;
   if (position == 0) return "";

   int lastCharacter = (unsigned char) theString[position - 1];
   // After a blank, a line end or a quote no word has been begun, so there is nothing to continue.
   if (IsBlank(lastCharacter) || IsLineEnd(lastCharacter) || (lastCharacter == '"')) return "";

   if (! OpenTextSource(theEnv, "CommandCompletion", theString, 0, position)) return "";
   ScannerData(theEnv)->IgnoreCompletionErrors = TRUE;

   /* A text without tokens leaves the end of input as the last one. */
   struct token lastToken;
   struct token theToken;
   lastToken.type = STOP;
   // STOP itself is not copied, so lastToken ends as the last real token. If it keeps its first
   // type, CompletionOfToken answers without reading the unset value.
   for (GetToken(theEnv, "CommandCompletion", &theToken); theToken.type != STOP;
        GetToken(theEnv, "CommandCompletion", &theToken))
     { CopyToken(&lastToken, &theToken); }

   // The source is closed and the flag cleared before CompletionOfToken, because for a string
   // token that calls this function again, with the same source name and the same flag.
   CloseStringSource(theEnv, "CommandCompletion");
   ScannerData(theEnv)->IgnoreCompletionErrors = FALSE;
   return CompletionOfToken(theEnv, &lastToken);
  }
