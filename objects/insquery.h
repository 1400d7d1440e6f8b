#ifndef VORTE_INSQUERY_H
#define VORTE_INSQUERY_H

/*
 * Instance-set queries: finding sets of instances, one per member
 * variable, drawn from given classes and their subclasses, for which a
 * query holds, and acting on them. any-instancep tells whether a set
 * exists, find-instance gives the first, find-all-instances all of them;
 * do-for-instance acts on the first, do-for-all-instances on each as it is
 * found, delayed-do-for-all-instances on each of those found before any
 * action ran.
 *
 * Sets come in this order: the first member varies slowest; for each
 * member its classes as written, and for each class its own instances in
 * creation order, then those of its direct subclasses, depth first.
 *
 * Queries nest: each running query has a core on a stack, which the hidden
 * functions "(query-instance)" and "(query-instance-slot)" (put by the
 * parser in place of member variables and ?member:slot references) read at
 * a nesting depth. While a query walks, the instances of the set being
 * tested are held busy, deleted instances stay allocated (their links are
 * walked) and every stored solution holds its instances busy until it is
 * dropped, so an action that deletes an instance frees nothing that the
 * query still names.
 */

#include "envrnmnt.h"
#include "evaluatn.h"
#include "expressn.h"
#include "symbol.h"

struct defclass;
struct defmodule;
struct instance;

/* One class of a member: the class (held busy), the module whose scope
   decides which classes are visited, the next class of the same member,
   and (on a member's first class) the first class of the next member. */
struct query_class
  {
   struct defclass *cls;
   struct defmodule *theModule;
   struct query_class *chain;
   struct query_class *nxt;
  };

/* A stored instance set; its instances are held busy. */
struct query_soln
  {
   struct instance **soln;
   struct query_soln *nxt;
  };

/* The state of one running query. */
struct query_core
  {
   struct instance **solns;
   struct expr *query;
   struct expr *action;
   struct query_soln *soln_set;
   struct query_soln *soln_bottom;
   unsigned soln_size;
   unsigned soln_cnt;
   DATA_OBJECT *result;
  };

struct query_stack
  {
   struct query_core *core;
   struct query_stack *nxt;
  };

struct instanceQueryData
  {
   /* "(QDS)": ends the class list of each member in a query call. */
   struct symbolHashNode *DelimiterSymbol;
   struct query_core *ActiveCore;
   struct query_stack *CoreStack;
   /* Set to stop the enumeration after a break or a return. */
   int AbortFlag;
  };

inline struct instanceQueryData *InstanceQueryData(void *theEnv)
  { return (struct instanceQueryData *) GetEnvironmentData(theEnv, INSTANCE_QUERY_DATA); }

void SetupQuery(void *theEnv);

/* User functions and the two hidden functions. */
void *GetQueryInstance(void *theEnv);
void GetQueryInstanceSlot(void *theEnv, DATA_OBJECT_PTR_ARG result);
int AnyInstances(void *theEnv);
void QueryFindInstance(void *theEnv, DATA_OBJECT_PTR_ARG result);
void QueryFindAllInstances(void *theEnv, DATA_OBJECT_PTR_ARG result);
void QueryDoForInstance(void *theEnv, DATA_OBJECT_PTR_ARG result);
void QueryDoForAllInstances(void *theEnv, DATA_OBJECT_PTR_ARG result);
void DelayedQueryDoForAllInstances(void *theEnv, DATA_OBJECT_PTR_ARG result);

#endif
