#ifndef VORTE_INSQYPSR_H
#define VORTE_INSQYPSR_H

/*
 * The parsers of the instance-set query functions. A call
 *    (function ((?member class+)+) query action*)
 * becomes a call whose arguments are the query, then (for the functions
 * with actions) the actions as one progn call, then each member's class
 * expressions followed by the delimiter symbol "(QDS)". A class name
 * written as a constant becomes a reference to the class. Every reference
 * to a member variable becomes a call of "(query-instance)", and every
 * ?member:slot a call of "(query-instance-slot)", with the nesting depth
 * of the query that owns the member (0 for the call itself) and the
 * member's number from 0.
 *
 * In ?member:slot the member is the longest part before a colon that
 * names a member; the slot is the token after that colon, and may be a
 * single character (?p:x). A name without such a colon stays a variable.
 */

#include "envrnmnt.h"
#include "expressn.h"

/* any-instancep, find-instance and find-all-instances. */
struct expr *ParseQueryNoAction(void *theEnv, struct expr *top, const char *readSource);
/* do-for-instance, do-for-all-instances and delayed-do-for-all-instances. */
struct expr *ParseQueryAction(void *theEnv, struct expr *top, const char *readSource);

#endif
