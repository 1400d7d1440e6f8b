#ifndef VORTE_FACTQPSR_H
#define VORTE_FACTQPSR_H

/*
 * The parser of the fact-set query functions. A call
 *   (do-for-all-facts ((?a t1 t2) (?b t3)) query action...)
 * becomes a call whose arguments are the query, the action (a progn of the
 * actions, for the do-for forms), then for each member its template
 * arguments followed by the symbol "(QDS)". A template name given as a
 * symbol is resolved at once to the deftemplate; other template arguments
 * are evaluated when the call runs. Inside the query every member variable
 * ?v becomes ("(query-fact)" depth position) and every slot reference
 * ?v:slot ("(query-fact-slot)" depth position slot); inside the actions
 * only the member variables are replaced. The depth counts the query calls
 * between the reference and the query that declares the variable.
 */

#include "envrnmnt.h"
#include "expressn.h"

struct expr *FactParseQueryNoAction(void *theEnv, struct expr *top, const char *readSource);
struct expr *FactParseQueryAction(void *theEnv, struct expr *top, const char *readSource);

/* TRUE for a call of one of the six query functions; *hasAction (when
   given) tells whether its second argument is an action. */
intBool IsQueryFunction(struct expr *theExp, intBool *hasAction);

#endif
