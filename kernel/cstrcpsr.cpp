/*
 * Turns a stream of text into installed constructs. EnvLoad opens the file and passes its stream
 * on as a logical name; the loading loop looks for "(" followed by a known keyword, then
 * ParseConstruct calls the parse function of that kind. The parsers come back here through
 * GetConstructNameAndComment, which settles the module, the name and any older construct before
 * the body is read. The stages share the current token, the pretty-print buffer, the current
 * module and the halt and depth fields of the evaluation data, so the order of saving, clearing
 * and restoring these matters. Removing a construct from its module's list is done here too.
 */
#include "cstrcpsr.h"

#include <cstdio>

#include "constrct.h"
#include "evaluatn.h"
#include "exprnpsr.h"
#include "expressn.h"
#include "moduldef.h"
#include "modulpsr.h"
#include "modulutl.h"
#include "pprint.h"
#include "prccode.h"
#include "prcdrpsr.h"
#include "prntutil.h"
#include "router.h"
#include "sysdep.h"
#include "utility.h"

static void ReadNextConstruct(void *theEnv, const char *readSource, struct token *theToken,
                              int errorCorrection, int *noErrors, int *foundConstruct);
static struct symbolHashNode *SplitQualifiedName(void *theEnv, struct symbolHashNode *name,
                                                 size_t separatorPosition,
                                                 struct defmodule **theModule);
static struct symbolHashNode *ReadConstructName(void *theEnv, const char *readSource,
                                                struct token *inputToken, const char *constructName,
                                                int moduleNameAllowed, struct defmodule **theModule);
static intBool DeleteRedefinedConstruct(void *theEnv, const char *constructName,
                                        struct symbolHashNode *name,
                                        void *(*findFunction)(void *, const char *),
                                        int (*deleteFunction)(void *, void *),
                                        intBool *redefining);
static void AnnounceConstruct(void *theEnv, const char *constructName, struct symbolHashNode *name,
                              intBool redefining, const char *constructSymbol, int fullMessageCR);
static void ReadCommentAndBodyStart(void *theEnv, const char *readSource, struct token *inputToken,
                                    int getComment);

/*******************/
/* Loading         */
/*******************/

/* A load asked for while a construct is being parsed (from a global's
   value or a salience) is refused; a deffunction may still load a file
   that calls it again, so every load counts as a procedure call while it
   runs, and one refused answers as a load that failed. */
int EnvLoad(void *theEnv, const char *fileName)
  {
   // The test comes before the file is opened, so a refusal has nothing to close, and during a
   // parse even a missing file answers -1 rather than 0.
   if (ConstructParseInProgress(theEnv)) return -1;
   FILE *theFile = GenOpen(theEnv, fileName, "r");
   if (theFile == nullptr) return 0;
   // From here on the stream is open, so a refused entry has to close it itself.
   // LeaveProcedureCall is owed only when the entry succeeded.
   if (! EnterProcedureCall(theEnv, "load", "function"))
     {
      GenClose(theEnv, theFile);
      return -1;
     }

   /* The stream itself is the logical name the parsers read from. */
   FILE *outerFile = GetFastLoad(theEnv);
   // The previous fast-load stream is kept in a local and put back after the load. When a
   // construct's code loads another file, the outer load thus goes on reading from its own stream.
   SetFastLoad(theEnv, theFile);
   intBool noErrors = LoadConstructsFromLogicalName(theEnv, (const char *) theFile);
   SetFastLoad(theEnv, outerFile);
   GenClose(theEnv, theFile);
   LeaveProcedureCall(theEnv);

   return noErrors ? 1 : -1;
  }

/* Reads a token and searches the next construct beginning from it. */
static void ReadNextConstruct(void *theEnv, const char *readSource, struct token *theToken,
                              int errorCorrection, int *noErrors, int *foundConstruct)
  {
   // The old token is overwritten, so the search starts behind whatever the last parse consumed.
   // On success theToken is left on the keyword, not on the parenthesis before it.
   GetToken(theEnv, readSource, theToken);
   *foundConstruct = FindConstructBeginning(theEnv, readSource, theToken, errorCorrection, noErrors);
  }

// Keeps one token of lookahead: the keyword of the next construct is found before the cleanup of
// the current one and carried into the next round. An error in one construct does not end the
// loop; only the end of the input or a halt does. noErrors starts TRUE and is only ever lowered,
// so one failure anywhere decides the answer.
intBool LoadConstructsFromLogicalName(void *theEnv, const char *readSource)
  {
   struct evaluationData *evaluation = EvaluationData(theEnv);
   struct token theToken;
   int noErrors = TRUE;
   int foundConstruct;

   // Only a load at depth 0 clears a pending halt. A nested load leaves it standing, and its loop
   // then does not start.
   if (evaluation->EvaluationDepth == 0) SetHaltExecution(theEnv, FALSE);
   SetEvaluationError(theEnv, FALSE);
   evaluation->EvaluationDepth++;

   // errorCorrection is FALSE here, so stray text before the first construct is reported.
   ReadNextConstruct(theEnv, readSource, &theToken, FALSE, &noErrors, &foundConstruct);

   while (foundConstruct && (GetHaltExecution(theEnv) == FALSE))
     {
      // The buffer is emptied for each construct, so that the text printed after a failure belongs
      // to that construct alone.
      FlushPPBuffer(theEnv);
      int constructFlag = ParseConstruct(theEnv, ValueToString(theToken.value), readSource);

      // Only 1 counts as a failure. The text has to be printed before the loop comes round,
      // because the flush at its top would drop it.
      if (constructFlag == 1)
        {
         PrintConstructErrorText(theEnv);
         noErrors = FALSE;
         /* The rest of the failed construct is skipped silently. */
         ReadNextConstruct(theEnv, readSource, &theToken, TRUE, &noErrors, &foundConstruct);
        }
      else
        { ReadNextConstruct(theEnv, readSource, &theToken, FALSE, &noErrors, &foundConstruct); }

      /* The keyword of the next construct must survive the collection that
         follows each construct, which runs one level up. */
      if (foundConstruct) IncrementSymbolCount(theToken.value);
      // The depth is lowered just for the cleanup and raised again at once, so each round leaves
      // it as it found it and the single decrement after the loop balances the increment before
      // it.
      evaluation->EvaluationDepth--;
      PeriodicCleanup(theEnv, FALSE, TRUE);
      YieldTime(theEnv);
      evaluation->EvaluationDepth++;
      if (foundConstruct) DecrementSymbolCount(theEnv, (struct symbolHashNode *) theToken.value);
     }

   evaluation->EvaluationDepth--;

   /* Progress marks are printed on one line, which the end of the load ends. */
   if ((GetCompilationsWatch(theEnv) == FALSE) && GetPrintWhileLoading(theEnv))
     { EnvPrintRouter(theEnv, WDIALOG, "\n"); }

   DestroyPPBuffer(theEnv);
   return noErrors;
  }

// Scans token by token until a known keyword directly follows "(". With the tokens ") x ( K", K
// being a keyword, ")" is reported, x is passed over silently, "(" sets the flag and K answers
// TRUE. FALSE means that the input ended. theToken must already hold a token on entry.
intBool FindConstructBeginning(void *theEnv, const char *readSource, struct token *theToken,
                               int errorCorrection, int *noErrors)
  {
   intBool leftParenthesisFound = FALSE;
   intBool firstAttempt = TRUE;

   while (theToken->type != STOP)
     {
      if (theToken->type == LEFT_PAREN)
        { leftParenthesisFound = TRUE; }
      else
        {
         if ((theToken->type == SYMBOL) && leftParenthesisFound &&
             (FindConstruct(theEnv, ValueToString(theToken->value)) != nullptr))
           { return TRUE; }

         // At most one message is printed per call, however much text is skipped. errorCorrection
         // is a by-value parameter, so raising it here silences this search and not the caller's
         // next one.
         if (firstAttempt && (! errorCorrection))
           {
            errorCorrection = TRUE;
            *noErrors = FALSE;
            PrintErrorID(theEnv, "CSTRCPSR", 1, TRUE);
            EnvPrintRouter(theEnv, WERROR, "Expected the beginning of a construct.\n");
           }

         firstAttempt = FALSE;
         // Any token other than "(" clears the flag, so a keyword deeper in a skipped form, as K
         // in "(x K", is not taken for a beginning. "((K" is accepted, since a second "(" leaves
         // the flag set.
         leftParenthesisFound = FALSE;
        }

      GetToken(theEnv, readSource, theToken);
     }

   return FALSE;
  }

/*******************/
/* Parsing         */
/*******************/

intBool ConstructParseInProgress(void *theEnv)
  { return (ConstructData(theEnv)->ParsingConstruct > 0) ? TRUE : FALSE; }

// Wraps the kind's parse function in a fresh evaluation state and puts the caller's back
// afterwards. The parse function has to come back by a normal return, as the counters and contexts
// are restored only after the call.
int ParseConstruct(void *theEnv, const char *name, const char *logicalName)
  {
   struct construct *currentPtr = FindConstruct(theEnv, name);
   if (currentPtr == nullptr) return -1;

   // The caller's halt flag is saved, cleared for the parse and put back at the end, so a halt
   // raised inside the parser does not outlive this function.
   int oldHaltExecution = GetHaltExecution(theEnv);
   SetEvaluationError(theEnv, FALSE);
   SetHaltExecution(theEnv, FALSE);
   ClearParsedBindNames(theEnv);
   PushRtnBrkContexts(theEnv);
   // Cleared after PushRtnBrkContexts has saved the outer values; in the other order the pop would
   // bring back these FALSE values instead of the caller's.
   ExpressionData(theEnv)->ReturnAllowed = FALSE;
   ExpressionData(theEnv)->BreakAllowed = FALSE;

   EvaluationData(theEnv)->EvaluationDepth++;
   // A counter rather than a flag: if parses nest, the end of the inner one takes it from 2 to 1
   // and ConstructParseInProgress still answers TRUE for the outer one.
   ConstructData(theEnv)->ParsingConstruct++;
   int rv = (*currentPtr->parseFunction)(theEnv, logicalName);
   ConstructData(theEnv)->ParsingConstruct--;
   VORTE_ASSERT(ConstructData(theEnv)->ParsingConstruct >= 0);
   EvaluationData(theEnv)->EvaluationDepth--;

   PopRtnBrkContexts(theEnv);
   // Cleared a second time so that variables bound in this construct are not still known when the
   // next one is parsed.
   ClearParsedBindNames(theEnv);
   // With the buffer off, tokens read while searching for the next construct are not added to the
   // text of this one.
   SetPPBufferStatus(theEnv, FALSE);
   SetHaltExecution(theEnv, oldHaltExecution);
   return rv;
  }

/* Splits module::name, making the module current; none after reporting a
   malformed or unknown qualifier. */
static struct symbolHashNode *SplitQualifiedName(void *theEnv, struct symbolHashNode *name,
                                                 size_t separatorPosition,
                                                 struct defmodule **theModule)
  {
   // Works in two steps, module part first. The module is made current before the name part is
   // taken, so it stays current even when the name part then proves malformed.
   struct symbolHashNode *moduleName =
      ExtractModuleName(theEnv, separatorPosition, ValueToString(name));
   if (moduleName == nullptr)
     {
      SyntaxErrorMessage(theEnv, "construct name");
      return nullptr;
     }

   *theModule = EnvFindDefmodule(theEnv, ValueToString(moduleName));
   if (*theModule == nullptr)
     {
      CantFindItemErrorMessage(theEnv, "defmodule", ValueToString(moduleName));
      return nullptr;
     }
   EnvSetCurrentModule(theEnv, *theModule);

   struct symbolHashNode *constructName =
      ExtractConstructName(theEnv, separatorPosition, ValueToString(name));
   if (constructName == nullptr) SyntaxErrorMessage(theEnv, "construct name");
   return constructName;
  }

// TRUE means the name is bad and has already been reported, so callers stop on TRUE.
// FindModuleSeparator answers 0 when there is no separator.
intBool ConstructNameHoldsSeparator(void *theEnv, const char *constructName, const char *name)
  {
   if (FindModuleSeparator(name) == 0) return FALSE;
   PrintErrorIDFormatted(theEnv, "CSTRCPSR", 5, TRUE,
                         "The %s name %s may not hold the module separator \"::\".\n",
                         constructName, name);
   return TRUE;
  }

// Has three outcomes: nothing when printing is off, the bare constructSymbol as a progress mark
// when compilations are not watched, else a full message. For kind K and name n that message reads
// "Defining K: n", or "Redefining K: n" behind a warning ID.
static void AnnounceConstruct(void *theEnv, const char *constructName, struct symbolHashNode *name,
                              intBool redefining, const char *constructSymbol, int fullMessageCR)
  {
   if (! GetPrintWhileLoading(theEnv)) return;

   if (! GetCompilationsWatch(theEnv))
     {
      EnvPrintRouter(theEnv, WDIALOG, constructSymbol);
      return;
     }

   if (redefining)
     {
      PrintWarningID(theEnv, "CSTRCPSR", 1, TRUE);
      EnvPrintRouter(theEnv, WDIALOG, "Redefining ");
     }
   else
     { EnvPrintRouter(theEnv, WDIALOG, "Defining "); }

   EnvPrintRouter(theEnv, WDIALOG, constructName);
   EnvPrintRouter(theEnv, WDIALOG, ": ");
   EnvPrintRouter(theEnv, WDIALOG, ValueToString(name));
   // With fullMessageCR off the line is left open, and whatever is printed next continues it.
   EnvPrintRouter(theEnv, WDIALOG, fullMessageCR ? "\n" : " ");
  }

/* Reads the name (qualified or not) and makes its module current; none
   after reporting a missing or malformed name. */
static struct symbolHashNode *ReadConstructName(void *theEnv, const char *readSource,
                                                struct token *inputToken, const char *constructName,
                                                int moduleNameAllowed, struct defmodule **theModule)
  {
   // theModule is not filled in when the name is missing or a qualifier is not allowed, so the
   // caller may use it only when a name comes back.
   GetToken(theEnv, readSource, inputToken);
   if (inputToken->type != SYMBOL)
     {
      PrintErrorIDFormatted(theEnv, "CSTRCPSR", 2, TRUE,
                            "Missing name for %s construct\n", constructName);
      return nullptr;
     }

   struct symbolHashNode *name = (struct symbolHashNode *) inputToken->value;
   size_t separatorPosition = FindModuleSeparator(ValueToString(name));
   if (separatorPosition != 0)
     {
      if (moduleNameAllowed)
        { return SplitQualifiedName(theEnv, name, separatorPosition, theModule); }
      SyntaxErrorMessage(theEnv, "module specifier");
      return nullptr;
     }

   *theModule = EnvGetCurrentModule(theEnv);
   if (moduleNameAllowed)
     {
      /* The form keeps the qualified name, so that it can be loaded back
         into the same module. */
      PPBackup(theEnv);
      // PPBackup takes the name just read out of the buffer, then it is written again behind its
      // module. In module A the name foo is kept as A::foo.
      SavePPBuffer(theEnv, EnvGetDefmoduleName(theEnv, *theModule));
      SavePPBuffer(theEnv, "::");
      SavePPBuffer(theEnv, ValueToString(name));
     }
   return name;
  }

/* A construct of the name in the current module is deleted before the new
   one is parsed; FALSE after reporting one that refuses deletion. */
static intBool DeleteRedefinedConstruct(void *theEnv, const char *constructName,
                                        struct symbolHashNode *name,
                                        void *(*findFunction)(void *, const char *),
                                        int (*deleteFunction)(void *, void *),
                                        intBool *redefining)
  {
   *redefining = FALSE;
   // Kinds that pass no find function skip the lookup and are never reported as redefined.
   if (findFunction == nullptr) return TRUE;

   // The lookup uses the bare name and relies on ReadConstructName having made the right module
   // current.
   void *theConstruct = (*findFunction)(theEnv, ValueToString(name));
   if (theConstruct == nullptr) return TRUE;

   *redefining = TRUE;
   // A kind without a delete function counts as redefined with nothing deleted here. Otherwise the
   // delete function's answer decides.
   if ((deleteFunction == nullptr) || (*deleteFunction)(theEnv, theConstruct)) return TRUE;

   CannotRedefineMessage(theEnv, constructName, ValueToString(name));
   return FALSE;
  }

void CannotRedefineMessage(void *theEnv, const char *constructName, const char *name)
  {
   PrintErrorIDFormatted(theEnv, "CSTRCPSR", 4, TRUE, "Cannot redefine %s %s while it is in use.\n",
                         constructName, name);
  }

/* Reads past the comment, when one is allowed and given; a token other than
   ")" then begins the body, which goes on a new indented line of the
   pretty-print form. */
static void ReadCommentAndBodyStart(void *theEnv, const char *readSource, struct token *inputToken,
                                    int getComment)
  {
   // When getComment is FALSE a string is not skipped but taken as the first token of the body.
   GetToken(theEnv, readSource, inputToken);
   if (getComment && (inputToken->type == STRING))
     {
      PPSpaceBeforeToken(theEnv, inputToken);
      GetToken(theEnv, readSource, inputToken);
     }

   // An empty body stays on the same line. The ")" is left in inputToken for the caller.
   if (inputToken->type == RIGHT_PAREN) return;
   // The token is already in the buffer, so it is taken back, the line break and indent are added
   // and the token is written again. The caller goes on from inputToken and must not read a new
   // token first.
   PPBackupToken(theEnv, inputToken);
   SavePPBuffer(theEnv, "\n   ");
   SaveTokenPPForm(theEnv, inputToken);
  }

// The steps run from harmless to destructive: name, conflict check, deletion, message, comment.
// Each failure answers nullptr after its message, so callers need not report it again. On success
// inputToken holds the first token of the body or ")", and the module the name was read for is
// current. An older construct is gone by then, even if parsing the new body fails later.
struct symbolHashNode *GetConstructNameAndComment(void *theEnv, const char *readSource,
                                                  struct token *inputToken,
                                                  const char *constructName,
                                                  void *(*findFunction)(void *, const char *),
                                                  int (*deleteFunction)(void *, void *),
                                                  const char *constructSymbol,
                                                  int fullMessageCR, int getComment,
                                                  int moduleNameAllowed)
  {
   struct defmodule *theModule;
   struct symbolHashNode *name = ReadConstructName(theEnv, readSource, inputToken, constructName,
                                                   moduleNameAllowed, &theModule);
   if (name == nullptr) return nullptr;
   // Only a name split from its module can fail here, since ReadConstructName has already turned
   // away or split any name with a separator.
   if (ConstructNameHoldsSeparator(theEnv, constructName, ValueToString(name))) return nullptr;

   // Tested before the deletion, so a conflict leaves an existing construct of that name in place.
   if (FindImportExportConflict(theEnv, constructName, theModule, ValueToString(name)))
     {
      ImportExportConflictMessage(theEnv, constructName, ValueToString(name), nullptr, nullptr);
      return nullptr;
     }

   /* A syntax check neither replaces nor announces anything. */
   if (! ConstructData(theEnv)->CheckSyntaxMode)
     {
      intBool redefining;
      if (! DeleteRedefinedConstruct(theEnv, constructName, name, findFunction, deleteFunction,
                                     &redefining))
        { return nullptr; }
      // Announced after the deletion, so a construct that cannot be replaced is not announced as
      // being redefined.
      AnnounceConstruct(theEnv, constructName, name, redefining, constructSymbol, fullMessageCR);
     }

   ReadCommentAndBodyStart(theEnv, readSource, inputToken, getComment);
   return name;
  }

void PrintConstructErrorText(void *theEnv)
  {
   EnvPrintRouter(theEnv, WERROR, "\nERROR:\n");
   PrintInChunks(theEnv, WERROR, GetPPBuffer(theEnv));
   EnvPrintRouter(theEnv, WERROR, "\n");
  }

// The cause is optional: causedByName is read only when causedByConstruct is given, so both are
// passed or both are nullptr. The full stop is printed last, so it ends either form.
void ImportExportConflictMessage(void *theEnv, const char *constructName, const char *itemName,
                                 const char *causedByConstruct, const char *causedByName)
  {
   PrintErrorIDFormatted(theEnv, "CSTRCPSR", 3, TRUE,
                         "Cannot define %s %s because of an import/export conflict",
                         constructName, itemName);

   if (causedByConstruct != nullptr)
     {
      EnvPrintRouter(theEnv, WERROR, " caused by the ");
      EnvPrintRouter(theEnv, WERROR, causedByConstruct);
      EnvPrintRouter(theEnv, WERROR, " ");
      EnvPrintRouter(theEnv, WERROR, causedByName);
     }

   EnvPrintRouter(theEnv, WERROR, ".\n");
  }

// Unlinks the construct from its module's singly linked list, which needs its predecessor. The
// construct itself is neither freed nor changed.
void RemoveConstructFromModule(void *theEnv, struct constructHeader *theConstruct)
  {
   struct defmoduleItemHeader *theItem = theConstruct->whichModule;
   struct constructHeader *lastConstruct = nullptr;

   /* The name index knows the predecessor of every construct of the list;
      only a construct that is not in the list is looked for by a walk. */
   if (! FindIndexedPredecessor(theEnv, theConstruct, &lastConstruct))
     {
      // The walk drags lastConstruct one step behind, so when the construct is found lastConstruct
      // is its predecessor, or nullptr for the first one.
      struct constructHeader *currentConstruct = theItem->firstItem;
      while ((currentConstruct != nullptr) && (currentConstruct != theConstruct))
        {
         lastConstruct = currentConstruct;
         currentConstruct = currentConstruct->next;
        }

      if (currentConstruct == nullptr)
        {
         SystemError(theEnv, "CSTRCPSR", 1);
         EnvExitRouter(theEnv, 1);
         // Returning here leaves the list and the index untouched should the exit call come back.
         return;
        }
     }

   // No predecessor means that the construct is first, so the head of the list moves on.
   if (lastConstruct == nullptr) theItem->firstItem = theConstruct->next;
   else lastConstruct->next = theConstruct->next;

   // Removing C from A, B, C makes B the last item. Removing the only item leaves both ends
   // nullptr.
   if (theConstruct == theItem->lastItem) theItem->lastItem = lastConstruct;
   // The predecessor is passed along because the construct that followed the removed one now comes
   // after it.
   ForgetIndexedConstruct(theEnv, theConstruct, lastConstruct);
  }
