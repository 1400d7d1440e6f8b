#ifndef VORTE_COMMLINE_H
#define VORTE_COMMLINE_H

/*
 * The command loop: the banner and the prompt, the command buffer that typed,
 * batched and front-end input fill, the test for a complete command, and the
 * execution of one command.
 */

#include "envrnmnt.h"
#include "symbol.h"

/* Whether a text is a complete command, known from its characters so far:
   what the scan of the text has seen (the parenthesis depth, whether a
   whole element was seen at top level and whether a stray ")" came first),
   where it is (between elements, in a string, after a backslash in one, in
   a comment, in a word at top level), and the answer once a line end has
   decided it (1 complete, -1 complete after a stray ")"). */
struct commandCompletion
  {
   int place;
   long depth;
   int elementSeen;
   int strayParenthesis;
   int commentCompletes;
   int answer;
  };

/* The length of CommandString is kept in RouterData(theEnv)->
   CommandInputCount: 0 after each prompt, -1 while a command executes.
   The completion state follows the characters of the buffer as they are
   added, so that the test after each character does not read the buffer
   again: Completion holds the state after CompletionLength characters, and
   Checkpoints the states after every COMPLETION_CHECKPOINT_STEP characters
   (CheckpointCount of them, from the empty text on), from which a
   backspace resumes. */
struct commandLineData
  {
   int TopLevelCommandActive;
   int HaltCommandLoopBatch;
   char *CommandString;
   size_t CommandStringSize;
   int ParsingTopLevelCommand;
   const char *BannerString;
   int (*EventFunction)(void *);
   int (*AfterPromptFunction)(void *);
   struct commandCompletion Completion;
   size_t CompletionLength;
   struct commandCompletion *Checkpoints;
   size_t CheckpointCount;
   size_t CheckpointSize;
  };

inline struct commandLineData *CommandLineData(void *theEnv)
  { return (struct commandLineData *) GetEnvironmentData(theEnv, COMMANDLINE_DATA); }

void InitializeCommandLineData(void *theEnv);
int ExpandCommandString(void *theEnv, int inchar);
void FlushCommandString(void *theEnv);
void SetCommandString(void *theEnv, const char *str);
char *AppendCommandString(void *theEnv, const char *str);
char *GetCommandString(void *theEnv);
/* 0 while the text is no complete command, 1 when it is one, -1 when it is
   one that began with a stray ")"; CommandCompleteAndNotEmpty asks the
   same of the command buffer, without reading it again. */
int CompleteCommand(const char *mstring);
void ResetCommandCompletion(struct commandCompletion *state);
void AdvanceCommandCompletion(struct commandCompletion *state, int c);
void CommandLoop(void *theEnv);
void CommandLoopBatch(void *theEnv);
void CommandLoopBatchDriver(void *theEnv);
void PrintPrompt(void *theEnv);
void PrintBanner(void *theEnv);
void SetAfterPromptFunction(void *theEnv, int (*funptr)(void *));
intBool RouteCommand(void *theEnv, const char *command, int printResult);
int (*SetEventFunction(void *theEnv, int (*theFunction)(void *)))(void *);
intBool TopLevelCommand(void *theEnv);
void AppendNCommandString(void *theEnv, const char *str, unsigned length);
void SetNCommandString(void *theEnv, const char *str, unsigned length);
const char *GetCommandCompletionString(void *theEnv, const char *theString, unsigned maxPosition);
intBool ExecuteIfCommandComplete(void *theEnv);
/* Clears what a top-level command leaves behind: the pretty-print text,
   the error flags, the top-level bind list, return and break. */
void EndTopLevelCommand(void *theEnv);
void CommandLoopOnceThenBatch(void *theEnv);
intBool CommandCompleteAndNotEmpty(void *theEnv);
void SetHaltCommandLoopBatch(void *theEnv, int value);
int GetHaltCommandLoopBatch(void *theEnv);
int DefaultGetNextEvent(void *theEnv);

/* Start-up. UserFunctions and EnvUserFunctions run during start-up after
   the built-in functions: the places where an embedding program registers
   its own functions. Every program that links the core defines both (the
   console shell's are empty). */
void EnvInitializeEnvironment(void *theEnv, struct symbolHashNode **symbolTable,
                              struct floatHashNode **floatTable,
                              struct integerHashNode **integerTable,
                              struct bitMapHashNode **bitmapTable);
void InitializeEnvironment(void);
void RerouteStdin(void *theEnv, int argc, char *argv[]);
void UserFunctions(void);
void EnvUserFunctions(void *theEnv);

#endif
