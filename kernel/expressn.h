#ifndef VORTE_EXPRESSN_H
#define VORTE_EXPRESSN_H

/*
 * Expression nodes in their three storage forms: linked trees built by the
 * parsers, packed arrays kept by constructs (a node, then the subtree of its
 * arguments, then its next sibling) and packed expressions shared by use
 * count through the expression hash table. The table's 503 buckets hash only
 * part of a tree, so an index by the whole tree kept beside them finds a
 * shared expression without walking its bucket.
 */

#include "chainidx.h"
#include "envrnmnt.h"
#include "evaluatn.h"

struct expr
  {
   unsigned short type;
   void *value;
   struct expr *argList;
   struct expr *nextArg;
  };

typedef struct expr EXPRESSION;
typedef struct expr *EXPRESSION_PTR;

#define EXPRESSION_HASH_SIZE 503

struct exprHashNode
  {
   unsigned hashval;
   unsigned count;
   struct expr *exp;
   struct exprHashNode *next;
   long bsaveID;
  };

typedef struct exprHashNode EXPRESSION_HN;

struct saved_contexts
  {
   int rtn;
   int brk;
   struct saved_contexts *nxt;
  };

/* How calls reach one kind of construct that they can name besides
   external functions (see SetCallTargetLookup in exprnpsr.h). */
struct callTargetLookup
  {
   void *(*find)(void *theEnv, const char *name);
   intBool (*checkCall)(void *theEnv, void *target, int argumentCount);
  };

struct expressionData
  {
   struct FunctionDefinition *AndDefinition;
   struct FunctionDefinition *OrDefinition;
   struct FunctionDefinition *EqDefinition;
   struct FunctionDefinition *NeqDefinition;
   struct FunctionDefinition *NotDefinition;
   EXPRESSION_HN **ExpressionHashTable;
   /* The expressions of a loaded binary image: an array of
      NumberOfExpressions nodes taken with genalloc. */
   long NumberOfExpressions;
   struct expr *LoadedExpressions;
   long ExpressionCount;
   struct saved_contexts *SavedParseContexts;
   int ReturnAllowed;
   int BreakAllowed;
   int SequenceOperatorRecognition;
   struct callTargetLookup DeffunctionCalls;
   struct callTargetLookup GenericCalls;
   /* Calls being parsed, each inside the one before (Function2Parse). */
   int CallNestingDepth;
   /* The shared expressions indexed by their whole trees (chainidx.h). */
   struct chainIndex<EXPRESSION_HN> ExpressionIndex;
  };

inline struct expressionData *ExpressionData(void *theEnv)
  { return (struct expressionData *) GetEnvironmentData(theEnv, EXPRESSION_DATA); }

#define GetFirstArgument() (EvaluationData(theEnv)->EvaluatingExpression->argList)
#define GetNextArgument(ep) ((ep)->nextArg)

void InitExpressionData(void *theEnv);
void InitExpressionPointers(void *theEnv);
void ExpressionInstall(void *theEnv, struct expr *expression);
void ExpressionDeinstall(void *theEnv, struct expr *expression);
struct expr *PackExpression(void *theEnv, struct expr *original);
void ReturnPackedExpression(void *theEnv, struct expr *packPtr);
void ReturnExpression(void *theEnv, struct expr *waste);
struct expr *AddHashedExpression(void *theEnv, struct expr *theExp);
void RemoveHashedExpression(void *theEnv, struct expr *theExp);
long HashedExpressionIndex(void *theEnv, struct expr *theExp);
/* The shared packed copy identical to the tree, or none: the tests of
   network nodes are shared copies, so a node holds a test identical to a
   tree exactly when it holds this copy. */
struct expr *FindSharedExpression(void *theEnv, struct expr *theExp);
/* Whether the index holds exactly the entries of the expression hash table,
   in their chains; for checks. */
intBool ExpressionIndexAgrees(void *theEnv);

#endif
