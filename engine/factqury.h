#ifndef VORTE_FACTQURY_H
#define VORTE_FACTQURY_H

/*
 * Fact-set queries at run time: the six query functions (any-factp,
 * find-fact, find-all-facts, do-for-fact, do-for-all-facts,
 * delayed-do-for-all-facts), the enumeration of fact sets over the
 * templates of each member, and the two hidden functions through which a
 * query and its actions read the members of the set in hand.
 *
 * A running query call owns one core; calls nested in a query or an action
 * push the enclosing core on a stack, so that a member reference of depth d
 * reads the core of the d-th enclosing query. While a query runs its
 * templates are busy, and so is every fact it holds: the facts of the set
 * being tested and every fact of a stored solution.
 */

#include "envrnmnt.h"
#include "evaluatn.h"
#include "expressn.h"
#include "symbol.h"

struct deftemplate;
struct fact;

/* The templates of the members: chain links the templates of one member in
   argument order, nxt (set on a member's first template) the next member. */
struct queryTemplate
  {
   struct deftemplate *templatePtr;
   struct queryTemplate *chain;
   struct queryTemplate *nxt;
  };

/* One stored fact set: soln_size facts in member order. */
struct factQuerySolution
  {
   struct fact **soln;
   struct factQuerySolution *nxt;
  };

struct factQueryCore
  {
   struct fact **solns;
   struct expr *query;
   struct expr *action;
   struct factQuerySolution *soln_set;
   struct factQuerySolution *soln_bottom;
   unsigned soln_size;
   unsigned soln_cnt;
   DATA_OBJECT_PTR result;
  };

struct factQueryStack
  {
   struct factQueryCore *core;
   struct factQueryStack *nxt;
  };

struct factQueryData
  {
   /* "(QDS)": closes the template arguments of each member of a call. */
   SYMBOL_HN *QueryDelimiterSymbol;
   struct factQueryCore *QueryCore;
   struct factQueryStack *QueryCoreStack;
   int AbortQuery;
  };

inline struct factQueryData *FactQueryData(void *theEnv)
  { return (struct factQueryData *) GetEnvironmentData(theEnv, FACT_QUERY_DATA); }

void SetupFactQuery(void *theEnv);

void GetQueryFact(void *theEnv, DATA_OBJECT_PTR_ARG result);
void GetQueryFactSlot(void *theEnv, DATA_OBJECT_PTR_ARG result);
int AnyFacts(void *theEnv);
void QueryFindFact(void *theEnv, DATA_OBJECT_PTR_ARG result);
void QueryFindAllFacts(void *theEnv, DATA_OBJECT_PTR_ARG result);
void QueryDoForFact(void *theEnv, DATA_OBJECT_PTR_ARG result);
void QueryDoForAllFacts(void *theEnv, DATA_OBJECT_PTR_ARG result);
void DelayedQueryDoForAllFacts(void *theEnv, DATA_OBJECT_PTR_ARG result);

#endif
