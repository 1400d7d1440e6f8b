/*
 * Saves the atoms flagged as needed to a binary image and brings them back. For a save the flags
 * are cleared, the needed atoms are marked and numbered elsewhere, and the writers then go through
 * the hash tables in bucket order. A load reads the kinds in the order they were written, enters
 * their atoms in the hash tables and keeps the pointers in one array per kind. Indexes found later
 * in the image are turned into atoms through these arrays, which stay in the symbol data until
 * FreeAtomicValueStorage releases them.
 */
#include "symblbin.h"

#include <cstring>

#include "bload.h"
#include "bsave.h"
#include "memalloc.h"
#include "prntutil.h"
#include "sysdep.h"

namespace
  {
   /* A bit map's length travels in one byte. */
   const unsigned MAXIMUM_BSAVE_BITMAP_SIZE = 255;

   // The cast in the loop relies on the node kinds having the shared fields of genericHashNode at
   // their start.
   template <typename Node>
   void ClearNeededFlags(Node **table, unsigned long size)
     {
      for (unsigned long i = 0; i < size; i++)
        {
         for (Node *node = table[i]; node != nullptr; node = node->next)
           { ((struct genericHashNode *) node)->needed = 0; }
        }
     }

   template <typename Node>
   bool IsNeeded(const Node *node)
     { return ((const struct genericHashNode *) node)->needed; }

   /* Walks the needed atoms of one table in bucket and chain order. */
   template <typename Node, typename Action>
   void ForEachNeeded(Node **table, unsigned long size, Action action)
     {
      for (unsigned long i = 0; i < size; i++)
        {
         for (Node *node = table[i]; node != nullptr; node = node->next)
           { if (IsNeeded(node)) action(node); }
        }
     }

   // Two passes over the same nodes: the count and total size must stand before the texts, so that
   // a load can check them first. Needed symbols "ab" and "c" give count 2 and size 3 + 2 = 5,
   // then the five bytes with both terminators.
   void WriteNeededSymbols(void *theEnv, FILE *fp)
     {
      long count = 0;
      long size = 0;
      ForEachNeeded(SymbolData(theEnv)->SymbolTable, SYMBOL_HASH_SIZE,
                    [&](struct symbolHashNode *node)
        {
         count++;
         size += (long) std::strlen(node->contents) + 1;
        });

      BsaveInteger32(fp, count);
      BsaveInteger32(fp, size);
      ForEachNeeded(SymbolData(theEnv)->SymbolTable, SYMBOL_HASH_SIZE,
                    [&](struct symbolHashNode *node)
        { GenWrite(node->contents, std::strlen(node->contents) + 1, fp); });
     }

   // No size is written, because a float always takes 8 bytes in the image and the count alone
   // gives the length.
   void WriteNeededFloats(void *theEnv, FILE *fp)
     {
      long count = 0;
      ForEachNeeded(SymbolData(theEnv)->FloatTable, FLOAT_HASH_SIZE,
                    [&](struct floatHashNode *) { count++; });
      BsaveInteger32(fp, count);
      ForEachNeeded(SymbolData(theEnv)->FloatTable, FLOAT_HASH_SIZE,
                    [&](struct floatHashNode *node) { BsaveDouble(fp, node->contents); });
     }

   void WriteNeededIntegers(void *theEnv, FILE *fp)
     {
      long count = 0;
      ForEachNeeded(SymbolData(theEnv)->IntegerTable, INTEGER_HASH_SIZE,
                    [&](struct integerHashNode *) { count++; });
      BsaveInteger32(fp, count);
      ForEachNeeded(SymbolData(theEnv)->IntegerTable, INTEGER_HASH_SIZE,
                    [&](struct integerHashNode *node) { BsaveInteger32(fp, node->contents); });
     }

   /* A bit map too long for its length byte refuses the image instead of
      being cut short. */
   void WriteNeededBitMaps(void *theEnv, FILE *fp)
     {
      long count = 0;
      long size = 0;
      intBool tooLong = FALSE;
      ForEachNeeded(SymbolData(theEnv)->BitMapTable, BITMAP_HASH_SIZE,
                    [&](struct bitMapHashNode *node)
        {
         count++;
         // The extra 1 is the length byte that precedes the contents: a map of 3 bytes adds 4.
         size += (long) node->size + 1;
         if (node->size > MAXIMUM_BSAVE_BITMAP_SIZE) tooLong = TRUE;
        });

      // Tested after the whole pass, so that one message covers any number of long maps.
      if (tooLong)
        {
         PrintErrorIDFormatted(theEnv, "BSAVE", 2, FALSE,
                               "A bit map longer than %u bytes cannot be saved in a binary image.\n",
                               MAXIMUM_BSAVE_BITMAP_SIZE);
         RefuseBsave(theEnv);
        }

      BsaveInteger32(fp, count);
      BsaveInteger32(fp, size);
      ForEachNeeded(SymbolData(theEnv)->BitMapTable, BITMAP_HASH_SIZE,
                    [&](struct bitMapHashNode *node)
        {
         // For the lengths an image accepts the mask changes nothing. A map of 300 bytes would be
         // written with length 44, which is why such an image has been refused above.
         BsaveByte(fp, node->size & 0xFF);
         GenWrite(node->contents, node->size, fp);
        });
     }

   /* A kind's loaded-atom array and its count: a pool block of count
      pointers, each none until its atom is read. */
   template <typename Node>
   void AllocateLoadedArray(void *theEnv, Node **&array, long &number, long count)
     {
      // An empty kind has no block at all. The old pointer is overwritten without being freed, so
      // the array must be empty on entry.
      array = (count == 0) ? nullptr : (Node **) gm3(theEnv, (long) sizeof(Node *) * count);
      // Set before any atom is read: when reading stops halfway, FreeLoadedArray still knows the
      // size of the block it returns.
      number = count;
      for (long i = 0; i < count; i++) array[i] = nullptr;
     }

   template <typename Node>
   void FreeLoadedArray(void *theEnv, Node **&array, long &count)
     {
      if (array != nullptr) rm3(theEnv, array, (long) sizeof(Node *) * count);
      array = nullptr;
      count = 0;
     }

   intBool ReadNeededSymbols(void *theEnv)
     {
      struct symbolData *data = SymbolData(theEnv);
      long count, size;
      if (! BloadReadLong(theEnv, &count) || ! BloadReadLong(theEnv, &size)) return FALSE;
      // Checked before the count is used to size an array, so that a damaged count is turned down
      // without a request for memory.
      if (! BloadTextsFit(theEnv, count, size)) return FALSE;

      AllocateLoadedArray(theEnv, data->LoadedSymbols, data->NumberOfSymbols, count);
      // Atom i of the image lands in element i. The writer goes through the table in bucket and
      // chain order, so this position is the index by which the rest of the image names the
      // symbol.
      return BloadTexts(theEnv, count, size, FALSE, [&](long i, const char *text, unsigned)
        { data->LoadedSymbols[i] = (struct symbolHashNode *) EnvAddSymbol(theEnv, text); });
     }

   intBool ReadNeededBitMaps(void *theEnv)
     {
      struct symbolData *data = SymbolData(theEnv);
      long count, size;
      if (! BloadReadLong(theEnv, &count) || ! BloadReadLong(theEnv, &size)) return FALSE;
      if (! BloadTextsFit(theEnv, count, size)) return FALSE;

      AllocateLoadedArray(theEnv, data->LoadedBitMaps, data->NumberOfBitMaps, count);
      // TRUE goes with the length byte in front of each map. Symbols end at their terminator
      // instead, so their reader passes FALSE and ignores the length.
      return BloadTexts(theEnv, count, size, TRUE, [&](long i, const char *contents, unsigned length)
        { data->LoadedBitMaps[i] = (struct bitMapHashNode *) AddBitMap(theEnv, contents, length); });
     }

   intBool ReadNeededFloats(void *theEnv)
     {
      struct symbolData *data = SymbolData(theEnv);
      long count;
      if (! BloadReadLong(theEnv, &count)) return FALSE;
      // 8 is the size of one stored float: a count of 3 needs 24 more bytes. A negative count is
      // refused before it can reach the allocation.
      if ((count < 0) || ! BloadRecordsFit(theEnv, count, 8)) return FALSE;

      AllocateLoadedArray(theEnv, data->LoadedFloats, data->NumberOfFloats, count);
      for (long i = 0; i < count; i++)
        {
         unsigned char bytes[8];
         if (! BloadReadBytes(theEnv, bytes, sizeof(bytes))) return FALSE;
         data->LoadedFloats[i] = (struct floatHashNode *) EnvAddDouble(theEnv, BloadDouble(bytes));
        }
      return TRUE;
     }

   intBool ReadNeededIntegers(void *theEnv)
     {
      struct symbolData *data = SymbolData(theEnv);
      long count;
      if (! BloadReadLong(theEnv, &count)) return FALSE;
      // An integer takes 4 bytes in the image, the width in which WriteNeededIntegers stores it.
      if ((count < 0) || ! BloadRecordsFit(theEnv, count, 4)) return FALSE;

      AllocateLoadedArray(theEnv, data->LoadedIntegers, data->NumberOfIntegers, count);
      for (long i = 0; i < count; i++)
        {
         long number;
         if (! BloadReadLong(theEnv, &number)) return FALSE;
         data->LoadedIntegers[i] = (struct integerHashNode *) EnvAddLong(theEnv, (vorteInteger) number);
        }
      return TRUE;
     }

   // With a count of 3 the indexes 0 to 2 are accepted, while -1 and 3 are refused. An element
   // still without its atom is refused too. On FALSE the result is left untouched, so callers must
   // test the return value before using it.
   template <typename Node>
   intBool LoadedAtom(Node **array, long count, long index, Node **result)
     {
      if ((index < 0) || (index >= count) || (array[index] == nullptr)) return FALSE;
      *result = array[index];
      return TRUE;
     }
  }

// Must run before the needed atoms of a new image are marked. The writers leave the flags set, so
// atoms marked for an earlier save would otherwise be written again.
void InitAtomicValueNeededFlags(void *theEnv)
  {
   struct symbolData *data = SymbolData(theEnv);
   ClearNeededFlags(data->SymbolTable, SYMBOL_HASH_SIZE);
   ClearNeededFlags(data->FloatTable, FLOAT_HASH_SIZE);
   ClearNeededFlags(data->IntegerTable, INTEGER_HASH_SIZE);
   ClearNeededFlags(data->BitMapTable, BITMAP_HASH_SIZE);
  }

// The kinds follow each other without any tag, so this order and the one in ReadNeededAtomicValues
// must change together.
void WriteNeededAtomicValues(void *theEnv, FILE *fp)
  {
   WriteNeededSymbols(theEnv, fp);
   WriteNeededFloats(theEnv, fp);
   WriteNeededIntegers(theEnv, fp);
   WriteNeededBitMaps(theEnv, fp);
  }

// Arrays of an earlier load must have been freed before this call, since the readers replace the
// pointers.
intBool ReadNeededAtomicValues(void *theEnv)
  {
   // Reading stops at the first kind that fails, as the position of the next one is then unknown.
   intBool valid = ReadNeededSymbols(theEnv) && ReadNeededFloats(theEnv) &&
                   ReadNeededIntegers(theEnv) && ReadNeededBitMaps(theEnv);
   // Also drops the kinds that were read in full, so a failed load leaves no array behind. Kinds
   // not reached are empty and cost nothing here.
   if (! valid) FreeAtomicValueStorage(theEnv);
   return valid;
  }

// May be called again without harm: a freed array is null with count 0, and FreeLoadedArray then
// returns no block.
void FreeAtomicValueStorage(void *theEnv)
  {
   struct symbolData *data = SymbolData(theEnv);
   FreeLoadedArray(theEnv, data->LoadedSymbols, data->NumberOfSymbols);
   FreeLoadedArray(theEnv, data->LoadedFloats, data->NumberOfFloats);
   FreeLoadedArray(theEnv, data->LoadedIntegers, data->NumberOfIntegers);
   FreeLoadedArray(theEnv, data->LoadedBitMaps, data->NumberOfBitMaps);
  }

intBool BloadSymbol(void *theEnv, long index, struct symbolHashNode **result)
  {
   struct symbolData *data = SymbolData(theEnv);
   return LoadedAtom(data->LoadedSymbols, data->NumberOfSymbols, index, result);
  }

// -1 is what BsaveAtomIndex writes for a null atom. It must be caught here because LoadedAtom
// refuses negative indexes; -2 is still refused. A null result with TRUE therefore means that the
// image names no symbol.
intBool BloadOptionalSymbol(void *theEnv, long index, struct symbolHashNode **result)
  {
   if (index != -1) return BloadSymbol(theEnv, index, result);
   *result = nullptr;
   return TRUE;
  }

// Indexes count within one kind: index 0 names a different atom in each array, so the caller must
// know which kind it has read.
intBool BloadFloat(void *theEnv, long index, struct floatHashNode **result)
  {
   struct symbolData *data = SymbolData(theEnv);
   return LoadedAtom(data->LoadedFloats, data->NumberOfFloats, index, result);
  }

intBool BloadInteger(void *theEnv, long index, struct integerHashNode **result)
  {
   struct symbolData *data = SymbolData(theEnv);
   return LoadedAtom(data->LoadedIntegers, data->NumberOfIntegers, index, result);
  }

intBool BloadBitMap(void *theEnv, long index, struct bitMapHashNode **result)
  {
   struct symbolData *data = SymbolData(theEnv);
   return LoadedAtom(data->LoadedBitMaps, data->NumberOfBitMaps, index, result);
  }
