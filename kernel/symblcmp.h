#ifndef VORTE_SYMBLCMP_H
#define VORTE_SYMBLCMP_H

/*
 * The atoms in generated C: the four hash tables (files <base>1_1.c to
 * <base>1_4.c) and the arrays of symbol, float, integer and bit-map nodes
 * and of bit-map contents (<base>1_5.c onwards). Every atom is written,
 * permanent and with one count more than it has.
 */

#include <cstdio>

#include "envrnmnt.h"
#include "symbol.h"

/* Numbers every atom and writes them; FALSE when a file cannot be
   opened. */
intBool AtomicValuesToCode(void *theEnv, const char *fileName);
/* &S<image>_<array>[<element>] (F, I, B likewise) from the atom's number;
   symbols and bit maps print NULL for none. */
void PrintSymbolReference(void *theEnv, FILE *theFile, struct symbolHashNode *theSymbol);
void PrintFloatReference(void *theEnv, FILE *theFile, struct floatHashNode *theFloat);
void PrintIntegerReference(void *theEnv, FILE *theFile, struct integerHashNode *theInteger);
void PrintBitMapReference(void *theEnv, FILE *theFile, struct bitMapHashNode *theBitMap);

#endif
