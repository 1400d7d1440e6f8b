#ifndef VORTE_QUERYCORE_H
#define VORTE_QUERYCORE_H

/*
 * The cores of running set queries, shared by the fact-set and the
 * instance-set queries, each on its own records (a core, a stack entry and
 * a stored solution whose members are facts or instances).
 *
 * A running query call owns one core: its query and action, the set in
 * hand (soln_size members) and the list of stored solutions. A call nested
 * in a query or an action pushes the enclosing core on a stack, so that a
 * member reference of depth d reads the d-th enclosing core. A stored
 * solution holds its members busy until it is popped; every one is popped
 * before its core ends.
 */

#include <type_traits>

#include "evaluatn.h"
#include "expressn.h"
#include "memalloc.h"
#include "setup.h"

/* Makes a new core for count members current, the current one pushed on
   stack; the set in hand starts empty. */
template <typename Core, typename Stack>
Core *StartQueryCore(void *theEnv, Core *&current, Stack *&stack, unsigned count,
                     struct expr *query, struct expr *action, DATA_OBJECT *result)
  {
   using Member = std::remove_pointer_t<decltype(current->solns)>;

   Stack *entry = (Stack *) PoolTake(theEnv, sizeof(Stack));
   entry->core = current;
   entry->nxt = stack;
   stack = entry;

   Core *core = (Core *) PoolTake(theEnv, sizeof(Core));
   core->solns = (Member *) gm2(theEnv, sizeof(Member) * count);
   for (unsigned i = 0; i < count; i++) core->solns[i] = nullptr;
   core->query = query;
   core->action = action;
   core->soln_set = nullptr;
   core->soln_bottom = nullptr;
   core->soln_size = count;
   core->soln_cnt = 0;
   core->result = result;
   current = core;
   return core;
  }

/* Frees the current core, whose solutions are all popped, and makes the
   enclosing one current again. */
template <typename Core, typename Stack>
void EndQueryCore(void *theEnv, Core *&current, Stack *&stack)
  {
   using Member = std::remove_pointer_t<decltype(current->solns)>;

   Core *core = current;
   VORTE_ASSERT(core->soln_set == nullptr);
   rm(theEnv, core->solns, sizeof(Member) * core->soln_size);
   PoolReturn(theEnv, core, sizeof(Core));

   Stack *entry = stack;
   VORTE_ASSERT(entry != nullptr);
   current = entry->core;
   stack = entry->nxt;
   PoolReturn(theEnv, entry, sizeof(Stack));
  }

/* The core of the query depth levels out from the current one; none when
   fewer queries are running. */
template <typename Core, typename Stack>
Core *FindQueryCore(Core *current, Stack *stack, long depth)
  {
   if (depth == 0) return current;
   for ( ; (depth > 1) && (stack != nullptr); depth--)
     { stack = stack->nxt; }
   return (stack != nullptr) ? stack->core : nullptr;
  }

/* Stores the set in hand at the end of the core's solutions, each member
   held by hold until the solution is popped. */
template <typename Core, typename HoldFunction>
void AddQuerySolution(void *theEnv, Core *core, HoldFunction hold)
  {
   using Member = std::remove_pointer_t<decltype(core->solns)>;
   using Solution = std::remove_pointer_t<decltype(core->soln_set)>;

   Solution *solution = (Solution *) PoolTake(theEnv, sizeof(Solution));
   solution->soln = (Member *) gm2(theEnv, sizeof(Member) * core->soln_size);
   for (unsigned i = 0; i < core->soln_size; i++)
     {
      solution->soln[i] = core->solns[i];
      hold(theEnv, solution->soln[i]);
     }
   solution->nxt = nullptr;
   if (core->soln_bottom == nullptr) core->soln_set = solution;
   else core->soln_bottom->nxt = solution;
   core->soln_bottom = solution;
   core->soln_cnt++;
  }

/* Drops the first stored solution, its members let go by release. */
template <typename Core, typename ReleaseFunction>
void PopQuerySolution(void *theEnv, Core *core, ReleaseFunction release)
  {
   using Member = std::remove_pointer_t<decltype(core->solns)>;
   using Solution = std::remove_pointer_t<decltype(core->soln_set)>;

   Solution *solution = core->soln_set;
   VORTE_ASSERT(solution != nullptr);
   core->soln_set = solution->nxt;
   if (core->soln_set == nullptr) core->soln_bottom = nullptr;
   for (unsigned i = 0; i < core->soln_size; i++)
     { release(theEnv, solution->soln[i]); }
   rm(theEnv, solution->soln, sizeof(Member) * core->soln_size);
   PoolReturn(theEnv, solution, sizeof(Solution));
  }

#endif
