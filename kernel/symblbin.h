#ifndef VORTE_SYMBLBIN_H
#define VORTE_SYMBLBIN_H

/*
 * The atom section of binary files: the symbols (strings and instance
 * names among them), floats, integers and bit maps that a file's records
 * refer to, written once each and referred to by their number in the
 * section. A writer clears every atom's needed flag, sets the flags of the
 * atoms it will name, writes the section and numbers the needed atoms
 * (SetAtomicValueIndices with FALSE, in the order the section lists them);
 * a reader reads the section into SymbolData's loaded-atom arrays, indexed
 * by those numbers, and frees them when done.
 *
 * Layout, every number unsigned 32-bit least significant byte first:
 * symbol count, total bytes, the texts each with its NUL; float count, the
 * 8-byte doubles; integer count, the signed 32-bit integers; bit-map count,
 * total bytes, each bit map as a length byte and its bytes. Each kind comes
 * in the order of its hash table (bucket by bucket, chain order).
 */

#include <cstdio>

#include "envrnmnt.h"

void InitAtomicValueNeededFlags(void *theEnv);
/* The needed atoms; a needed bit map is at most 255 bytes long. */
void WriteNeededAtomicValues(void *theEnv, FILE *fp);
/* Reads the section from the binary input file. Every count is checked
   against the bytes left in the file and the texts and bit maps against
   their declared sizes: FALSE for a damaged section, with nothing loaded.
   The atoms entered are not counted: the caller holds garbage collection
   until it is done with them. */
intBool ReadNeededAtomicValues(void *theEnv);
/* Frees the loaded-atom arrays; their counts become 0. */
void FreeAtomicValueStorage(void *theEnv);

#endif
