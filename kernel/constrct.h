#ifndef VORTE_CONSTRCT_H
#define VORTE_CONSTRCT_H

/*
 * The construct registry: one record per construct kind naming its keyword
 * and its operations, the head that every construct record begins with and
 * the operations on it, and the operations that work on constructs of
 * every kind: the reset, clear, clear-ready and save hook lists with reset,
 * clear and save themselves, the expressions that evaluations in progress
 * hold (so that nothing they name is deleted under them), and the name
 * index of the module item lists.
 */

#include "envrnmnt.h"
#include "symbol.h"
#include "userdata.h"
#include "utility.h"

struct constructNameIndex;
struct defmodule;
struct defmoduleItemHeader;
struct expr;

/* The common head of every construct record. */
struct constructHeader
  {
   struct symbolHashNode *name;
   char *ppForm;
   struct defmoduleItemHeader *whichModule;
   long bsaveID;
   struct constructHeader *next;
   struct userData *usrData;
  };

/* Cast of construct references in generated C source. */
#define CHS (struct constructHeader *)

/* One construct kind. Operations on a construct of the kind take it as the
   kind's own record type behind a void pointer; the shared ones (name,
   pretty-print form, module item, next link) take the common head. */
struct construct
  {
   const char *constructName;
   const char *pluralName;
   int (*parseFunction)(void *, const char *);
   void *(*findFunction)(void *, const char *);
   struct symbolHashNode *(*getConstructNameFunction)(struct constructHeader *);
   char *(*getPPFormFunction)(void *, struct constructHeader *);
   struct defmoduleItemHeader *(*getModuleItemFunction)(struct constructHeader *);
   void *(*getNextItemFunction)(void *, void *);
   void (*setNextItemFunction)(struct constructHeader *, struct constructHeader *);
   intBool (*isConstructDeletableFunction)(void *, void *);
   int (*deleteFunction)(void *, void *);
   void (*freeFunction)(void *, void *);
   struct construct *next;
  };

/*
 * Constructs held by evaluations in progress.
 *
 * An expression that no construct owns (a command typed at the prompt or
 * read by batch*, the text of eval, the value of a defglobal while its
 * construct is parsed, the comparison call of sort) may name constructs:
 * a deffunction it calls, a defglobal, a template, a class. What it runs
 * may try to delete them before it is done with them. Whoever evaluates
 * such an expression holds it meanwhile:
 * - HoldExpression installs it, so that each construct it names counts it
 *   in its busy count (the undefine commands and redefinitions then refuse
 *   that construct with their in-use errors, as for a construct that other
 *   constructs use), and puts it on the environment's list of held
 *   expressions; ReleaseHeldExpression, in the reverse order of the holds,
 *   takes it off again and deinstalls it. The hold record belongs to the
 *   caller (a local variable).
 * - clear deletes every construct whatever its busy count, so it asks the
 *   list: while a held expression names a construct, or while a reset
 *   runs (its hooks walk the constructs), clear is refused with [CONSTRCT1]
 *   as when a clear-ready hook refuses.
 * Each construct kind registers at set-up the type of the expression nodes
 * that name its constructs (AddConstructReferenceType): PCALL for
 * deffunctions, DEFGLOBAL_PTR for defglobals, DEFTEMPLATE_PTR for
 * templates, DEFCLASS_PTR for classes, GCALL for generic functions. The
 * body of a construct needs no hold: the construct whose body runs is kept
 * by its own executing count, and what the body names by its busy count.
 */
struct heldExpression
  {
   struct expr *expression;
   struct heldExpression *next;
  };

struct constructData
  {
   int ClearInProgress;
   int ResetInProgress;
   struct callFunctionItem *SaveFunctionList;
   int PrintWhileLoading;
   /* The flag of the watch item "compilations" (watch flags are unsigned). */
   unsigned WatchCompilations;
   struct construct *ConstructList;
   struct callFunctionItem *ResetFunctionList;
   struct callFunctionItem *ClearFunctionList;
   struct callFunctionItem *ClearReadyFunctionList;
   int Executing;
   int (*BeforeResetFunction)(void *);
   int CheckSyntaxMode;
   /* How many construct parses are under way (a parse evaluates salience,
      static defaults and global values, which may call build). */
   int ParsingConstruct;
   /* The expressions held by evaluations in progress, innermost first. */
   struct heldExpression *HeldExpressions;
   /* TRUE for each type of expression node whose value is a construct. */
   unsigned char ConstructReferenceTypes[MAXIMUM_PRIMITIVES];
   /* The module item lists by name (see the construct heads below); none
      until a list is first asked. */
   struct constructNameIndex *NameIndex;
  };

inline struct constructData *ConstructData(void *theEnv)
  { return (struct constructData *) GetEnvironmentData(theEnv, CONSTRUCT_DATA); }

/* Set-up. */
void InitializeConstructData(void *theEnv);
void InitializeConstructs(void *theEnv);

/* Construct kinds. */
struct construct *AddConstruct(void *theEnv, const char *name, const char *pluralName,
                               int (*parseFunction)(void *, const char *),
                               void *(*findFunction)(void *, const char *),
                               struct symbolHashNode *(*getConstructNameFunction)(struct constructHeader *),
                               char *(*getPPFormFunction)(void *, struct constructHeader *),
                               struct defmoduleItemHeader *(*getModuleItemFunction)(struct constructHeader *),
                               void *(*getNextItemFunction)(void *, void *),
                               void (*setNextItemFunction)(struct constructHeader *, struct constructHeader *),
                               intBool (*isConstructDeletableFunction)(void *, void *),
                               int (*deleteFunction)(void *, void *),
                               void (*freeFunction)(void *, void *));
struct construct *FindConstruct(void *theEnv, const char *name);
intBool RemoveConstruct(void *theEnv, const char *name);

/* Hook lists. Reset and clear hooks take the environment (the forms without
   Env take the current environment and a function without arguments); a
   clear-ready hook answers TRUE when clearing may go on; a save hook gets
   the module to save and the logical name to write on. */
intBool EnvAddResetFunction(void *theEnv, const char *name, void (*functionPtr)(void *), int priority);
intBool AddResetFunction(const char *name, void (*functionPtr)(void), int priority);
intBool EnvRemoveResetFunction(void *theEnv, const char *name);
intBool EnvAddClearFunction(void *theEnv, const char *name, void (*functionPtr)(void *), int priority);
intBool AddClearFunction(const char *name, void (*functionPtr)(void), int priority);
intBool EnvRemoveClearFunction(void *theEnv, const char *name);
/* Priority of the clear-ready hooks that only refuse (a rule firing, a
   generic function or a message handler executing): they are asked
   before the hooks that delete facts and instances on their way to
   agreeing, so that a refused clear deletes nothing. */
#define CLEAR_REFUSAL_PRIORITY 1000
/* Priority of the reset hooks that only refuse (facts or instances that a
   reset could not remove while a change is being matched): they run before
   the hooks that restart time tags and the focus stack, and refuse by
   setting the evaluation error, whose halt skips every later hook, so that
   a refused reset changes nothing. */
#define RESET_REFUSAL_PRIORITY 1000
intBool AddClearReadyFunction(void *theEnv, const char *name, int (*functionPtr)(void *), int priority);
intBool RemoveClearReadyFunction(void *theEnv, const char *name);
intBool AddSaveFunction(void *theEnv, const char *name,
                        void (*functionPtr)(void *, void *, const char *), int priority);
intBool RemoveSaveFunction(void *theEnv, const char *name);
int (*SetBeforeResetFunction(void *theEnv, int (*theFunction)(void *)))(void *);

/* Expressions held by evaluations (see above). */
void AddConstructReferenceType(void *theEnv, unsigned short type);
void HoldExpression(void *theEnv, struct heldExpression *hold, struct expr *theExpression);
void ReleaseHeldExpression(void *theEnv, struct heldExpression *hold);
/* TRUE when a held expression names a construct. */
intBool HeldExpressionsNameConstructs(void *theEnv);

/* Reset, clear and save. */
void EnvReset(void *theEnv);
void EnvClear(void *theEnv);
intBool ClearReady(void *theEnv);
/* EnvSave answers FALSE when the file cannot be opened (the caller reports
   that) and after [SYSDEP3] when not all of it could be written;
   SaveConstructsToFile tells the two apart. */
intBool EnvSave(void *theEnv, const char *fileName);
enum saveOutcome { SAVE_WRITTEN, SAVE_NOT_OPENED, SAVE_NOT_WRITTEN };
enum saveOutcome SaveConstructsToFile(void *theEnv, const char *fileName);
void ResetCommand(void *theEnv);
void ClearCommand(void *theEnv);
/* The full collection that host-level operations (reset, clear, undefining)
   run when called neither from a command nor from within an evaluation. */
void CleanupAfterHostOperation(void *theEnv);

/* Settings. */
unsigned GetCompilationsWatch(void *theEnv);
void SetCompilationsWatch(void *theEnv, unsigned value);
intBool GetPrintWhileLoading(void *theEnv);
void SetPrintWhileLoading(void *theEnv, intBool value);
int ExecutingConstruct(void *theEnv);
void SetExecutingConstruct(void *theEnv, int value);
intBool ConstructsDeletable(void *theEnv);

/* Construct heads. */
void InitializeConstructHeader(void *theEnv, const char *constructType,
                               struct constructHeader *theConstruct,
                               struct symbolHashNode *theConstructName);
void AddConstructToModule(struct constructHeader *theConstruct);
void SetConstructPPForm(void *theEnv, struct constructHeader *theConstruct, char *ppForm);
void DeinstallConstructHeader(void *theEnv, struct constructHeader *theConstruct);
void DestroyConstructHeader(void *theEnv, struct constructHeader *theConstruct);
struct symbolHashNode *GetConstructNamePointer(struct constructHeader *theConstruct);
const char *GetConstructNameString(struct constructHeader *theConstruct);
const char *EnvGetConstructNameString(void *theEnv, struct constructHeader *theConstruct);
char *GetConstructPPForm(void *theEnv, struct constructHeader *theConstruct);
struct defmoduleItemHeader *GetConstructModuleItem(struct constructHeader *theConstruct);
const char *GetConstructModuleName(struct constructHeader *theConstruct);
void SetNextConstruct(struct constructHeader *theConstruct, struct constructHeader *targetConstruct);
struct constructHeader *GetNextConstructItem(void *theEnv, struct constructHeader *theConstruct,
                                             int moduleIndex);
struct defmoduleItemHeader *GetConstructModuleItemByIndex(void *theEnv, struct defmodule *theModule,
                                                          int moduleIndex);

/*
 * The name index of the module item lists, so that finding a construct by
 * name and unlinking one need not walk its whole list (loading many
 * constructs of a kind would otherwise take time growing with the square of
 * their number). The index of a list is made when it is first asked and
 * follows the list from then on: constructs join a list only at its end
 * (AddConstructToModule), so the ones after the last construct indexed are
 * entered the next time the list is asked; they leave it only through
 * RemoveConstructFromModule, which tells the index. A list emptied,
 * replaced or freed as a whole (clear, a binary image, a module item header
 * made anew, perhaps where a freed one was) has its index dropped. The
 * index holds no order of its own: every walk still follows the lists.
 */
/* The construct of the name in the list, or none. */
struct constructHeader *FindIndexedConstruct(void *theEnv, struct defmoduleItemHeader *theItem,
                                             struct symbolHashNode *name);
/* TRUE when the index knows the construct before theConstruct in its list,
   given in *previous (none for the first one). */
intBool FindIndexedPredecessor(void *theEnv, struct constructHeader *theConstruct,
                               struct constructHeader **previous);
/* Takes a construct just unlinked from its list out of the index; previous
   was the construct before it. */
void ForgetIndexedConstruct(void *theEnv, struct constructHeader *theConstruct,
                            struct constructHeader *previous);
void ForgetModuleItemIndex(void *theEnv, struct defmoduleItemHeader *theItem);

#endif
