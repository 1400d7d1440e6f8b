#ifndef VORTE_SYMBLBIN_H
#define VORTE_SYMBLBIN_H

/*
 * The atom section of binary images: the symbols (with strings and
 * instance names), floats, integers and bit maps that the image needs,
 * each kind in hash-table order, and the arrays of loaded atoms that the
 * rest of a load indexes.
 */

#include <cstdio>

#include "envrnmnt.h"
#include "symbol.h"

/* Clears the needed flag of every atom. */
void InitAtomicValueNeededFlags(void *theEnv);
/* Writes the needed atoms, numbered beforehand by SetAtomicValueIndices.
   A bit map longer than its one-byte length allows refuses the image. */
void WriteNeededAtomicValues(void *theEnv, FILE *fp);
/* Reads the atoms into the loaded-atom arrays (checked reading, see
   bload.h); FALSE, with nothing loaded, for an unsound part. The atoms
   entered are not counted: the caller keeps them from collection until it
   is done with them. */
intBool ReadNeededAtomicValues(void *theEnv);
/* Frees the loaded-atom arrays; their counts become 0. */
void FreeAtomicValueStorage(void *theEnv);

/* The loaded atoms of an index read from the image; FALSE for one that
   the image does not hold. */
intBool BloadSymbol(void *theEnv, long index, struct symbolHashNode **result);
intBool BloadFloat(void *theEnv, long index, struct floatHashNode **result);
intBool BloadInteger(void *theEnv, long index, struct integerHashNode **result);
intBool BloadBitMap(void *theEnv, long index, struct bitMapHashNode **result);
/* As BloadSymbol, with -1 for none. */
intBool BloadOptionalSymbol(void *theEnv, long index, struct symbolHashNode **result);

/* The index an atom has in the image being written (its running number). */
inline long BsaveAtomIndex(const void *theAtom)
  { return (theAtom == nullptr) ? -1L : (long) ((const struct genericHashNode *) theAtom)->bucket; }

#endif
