#ifndef VORTE_TMPLTRHS_H
#define VORTE_TMPLTRHS_H

/*
 * The slot part of a template fact written as an action: slot labels and
 * values up to the closing parenthesis, checked against the slots, and put
 * in slot order with the defaults of the slots left out.
 */

#include "envrnmnt.h"
#include "expressn.h"
#include "scanner.h"

struct deftemplate;

/* One value expression per slot in slot order, a multislot's values inside
   one stored-multifield call; none after an error (*error set). */
struct expr *ParseAssertTemplate(void *theEnv, const char *readSource, struct token *theToken,
                                 int *error, int endType, int constantsOnly,
                                 struct deftemplate *theDeftemplate);

#endif
