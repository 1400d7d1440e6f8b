#ifndef VORTE_FACTRHS_H
#define VORTE_FACTRHS_H

/*
 * Fact patterns written as actions: the parsers that turn the facts of
 * assert, deffacts, assert-string and fact files into expressions (a
 * deftemplate reference followed by the value of each slot, or a single
 * stored multifield for an ordered fact), and the making of an unasserted
 * fact from a text.
 */

#include "envrnmnt.h"
#include "expressn.h"
#include "scanner.h"

struct fact;

/* The facts up to the closing parenthesis: one "assert" call, or a "progn"
   of several. None after an error (*error set) or when there are none. */
struct expr *BuildRHSAssert(void *theEnv, const char *logicalName, struct token *theToken,
                            int *error, int atLeastOne, int readFirstParen,
                            const char *whereParsed);
/* One fact pattern; none without an error when a token of endType ends the
   list (only when checkFirstParen). */
struct expr *GetRHSPattern(void *theEnv, const char *readSource, struct token *tempToken,
                           int *error, int constantsOnly, int readFirstParen,
                           int checkFirstParen, int endType);
/* One value of a pattern; none at a token of endType. *printError asks the
   caller for a syntax message after an error. */
struct expr *GetAssertArgument(void *theEnv, const char *logicalName, struct token *theToken,
                               int *error, int endType, int constantsOnly, int *printError);
/* A call of the primitive that stores the values of its arguments in one
   new multifield; the arguments are still to be added. */
struct expr *GenStoreMultifield(void *theEnv);
/* Evaluates a fact's value expressions, one per field, into its fields. A
   multifield for a single-field slot is refused ([TMPLTFUN2]): the field
   gets FALSE, the other values are still evaluated, and the answer is
   FALSE; so it is when an evaluation reported an error. */
intBool StoreFactValues(void *theEnv, struct fact *theFact, struct expr *values);
/* Whether the arguments of an assert call, the deftemplate reference
   first, are values that StoreFactValues can take for that template as the
   parsers make them: one per slot in slot order, a stored multifield for
   each multislot and for an ordered fact's fields (which may be left out),
   and for a single-field slot and each field of a stored multifield a value
   that is neither a stored multifield nor a deftemplate reference. Loaded
   images are held to it, since the values fill the fact unchecked. */
intBool AssertArgumentsFit(const struct expr *arguments);
/* An unasserted fact parsed from the text, or none after an error. */
struct fact *StringToFact(void *theEnv, const char *str);

#endif
