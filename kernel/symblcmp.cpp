/*
 * Writes the atoms of the four hash tables as C source, so that a compiled image starts with its
 * tables already built. The atoms are numbered first; then come the tables, which refer to the
 * first node of each bucket, the nodes, which refer to their successors, and last the contents of
 * the bit maps. A reference is worked out from an atom's number alone, so the nodes must be
 * written in the order in which they were numbered. The external declarations go to the header
 * file while the arrays are written.
 */
#include "symblcmp.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

#include "conscomp.h"
#include "prntutil.h"

namespace
  {
   /* A bit map's contents travel as 4-byte words, the first byte lowest. */
   const int BYTES_PER_WORD = 4;

   // Rounds up to whole words: 1 to 4 bytes take one word, 5 bytes take two. The cast keeps size -
   // 1 signed, so an empty map gives -1 / 4 + 1 = 1 and still has a word to point to.
   long WordsOf(const struct bitMapHashNode *theBitMap)
     { return ((long) theBitMap->size - 1) / BYTES_PER_WORD + 1; }

   /* A float as a C constant of exactly its value: the shortest digits that
      read back to the same double (the printed form keeps only 15), always
      with a point or an exponent; the values no literal spells as constant
      expressions that compute them. */
   void PrintFloatValue(FILE *theFile, double number)
     {
      if (std::isnan(number))
        {
         std::fprintf(theFile, "(0.0/0.0)");
         return;
        }
      // 1e308*10 is beyond the range of a double and yields infinity. Both this case and NaN must
      // leave before to_chars, whose spellings for them are no C constants.
      if (std::isinf(number))
        {
         std::fprintf(theFile, (number < 0) ? "(-1e308*10)" : "(1e308*10)");
         return;
        }
      char buffer[32];
      // Three bytes are held back for ".0" and the terminator, which to_chars does not write. The
      // shortest form of a double has at most 24 characters, so the remaining 29 suffice.
      std::to_chars_result result = std::to_chars(buffer, buffer + sizeof(buffer) - 3, number);
      *result.ptr = '\0';
      // 3.0 comes out as "3" and becomes "3.0", while "1e+22" stays as it is. Minus zero shows the
      // need: "-0" would be the integer 0 in C and lose its sign, "-0.0" keeps it.
      if (std::strpbrk(buffer, ".e") == nullptr) std::strcpy(result.ptr, ".0");
      std::fprintf(theFile, "%s", buffer);
     }

   struct constructCompilerData *CompilerData(void *theEnv)
     { return ConstructCompilerData(theEnv); }

   // While code is written, the bucket field holds the atom's running number, not its hash bucket.
   // A null node is an empty bucket or the end of a chain.
   template <typename Node>
   void PrintAtomReference(void *theEnv, FILE *theFile, const char *prefix, const Node *theNode)
     {
      if (theNode == nullptr)
        {
         std::fprintf(theFile, "NULL");
         return;
        }
      struct constructCompilerData *data = CompilerData(theEnv);
      PrintArrayReference(theFile, prefix, data->ImageID, data->ItemsPerFile,
                          (long) ((const struct genericHashNode *) theNode)->bucket);
     }

   /* One hash table: each bucket's first node, in a file of its own. */
   template <typename Node, typename PrintReference>
   intBool HashTableToCode(void *theEnv, const char *fileName, int version, const char *typeName,
                           const char *tableName, Node **table, unsigned long size,
                           PrintReference printReference)
     {
      struct constructCompilerData *data = CompilerData(theEnv);
      FILE *fp = NewCFile(theEnv, fileName, ATOM_FILE_ID, version, FALSE);
      if (fp == nullptr) return FALSE;

      // The image number is part of the name, which keeps the tables of several images apart.
      std::fprintf(data->HeaderFP, "extern struct %s *%s%d[];\n", typeName, tableName, data->ImageID);
      std::fprintf(fp, "struct %s *%s%d[%lu] = {\n", typeName, tableName, data->ImageID, size);
      for (unsigned long i = 0; i < size; i++)
        {
         printReference(fp, table[i]);
         std::fprintf(fp, (i + 1 < size) ? ",\n" : "\n");
        }
      std::fprintf(fp, "};\n");
      CloseCFile(theEnv, fp, fileName);
      return TRUE;
     }

   /* The nodes of one table as arrays of at most maxIndices elements, one
      array per file from *version on; writeValue writes what follows the
      shared fields. */
   template <typename Node, typename PrintReference, typename WriteValue>
   intBool NodesToCode(void *theEnv, const char *fileName, int *version, const char *typeName,
                       const char *prefix, Node **table, unsigned long size, long count,
                       PrintReference printReference, WriteValue writeValue)
     {
      struct constructCompilerData *data = CompilerData(theEnv);
      // A table without nodes holds nothing but NULL references, so no array is needed and no
      // version number is used up.
      if (count == 0) return TRUE;
      // The arrays are numbered from 1: 250 nodes at 100 per file are declared as arrays 1 to 3.
      for (long j = 1; j <= count / data->ItemsPerFile + 1; j++)
        { std::fprintf(data->HeaderFP, "extern struct %s %s%d_%ld[];\n", typeName, prefix, data->ImageID, j); }

      FILE *fp = nullptr;
      long index = 0;
      for (unsigned long bucket = 0; bucket < size; bucket++)
        {
         // The index runs on across the buckets, so it is the node's place in the whole table and
         // has to agree with the number that references print.
         for (Node *node = table[bucket]; node != nullptr; node = node->next, index++)
           {
            // With 100 nodes per file a new array starts at the indexes 0, 100 and 200; node 250
            // is element 50 of array 3.
            if ((index % data->ItemsPerFile) == 0)
              {
               fp = NewCFile(theEnv, fileName, ATOM_FILE_ID, (*version)++, FALSE);
               if (fp == nullptr) return FALSE;
               std::fprintf(fp, "struct %s %s%d_%ld[] = {\n", typeName, prefix, data->ImageID,
                            index / data->ItemsPerFile + 1);
              }
            std::fprintf(fp, "{");
            printReference(fp, node->next);
            // The bucket comes from the loop, as the node's own field holds its running number at
            // this time: node 250 found in bucket 7 is written with 7. The count is written one
            // higher than it stands, so an atom with no user now starts at 1.
            std::fprintf(fp, ",%ld,0,1,0,0,%lu,", node->count + 1, bucket);
            writeValue(fp, node);

            // For 250 nodes at 100 per file this holds at the indexes 99, 199 and 249. The count
            // must match the nodes in the table exactly, or the last array would not be closed.
            bool lastOfArray = (index + 1 == count) || (((index + 1) % data->ItemsPerFile) == 0);
            std::fprintf(fp, lastOfArray ? "}};\n" : "},\n");
            if (lastOfArray) CloseCFile(theEnv, fp, fileName);
           }
        }
      return TRUE;
     }

   template <typename Node>
   long CountNodes(Node **table, unsigned long size)
     {
      long count = 0;
      for (unsigned long i = 0; i < size; i++)
        { for (Node *node = table[i]; node != nullptr; node = node->next) count++; }
      return count;
     }

   /* Where each bit map's words start: the contents arrays are closed only
      between bit maps, once they hold maxIndices words or more. */
   struct contentsPlace
     {
      // Numbered from 1, as in the names of the arrays.
      long array;
      // Offset in words, not bytes, of the next bit map within that array.
      long element;
     };

   // A map is never split, because its node holds a single address. With a limit of 100, a map of
   // 4 words at element 98 brings the array to 102 words, and the next map starts at element 0 of
   // the following array.
   void AdvanceContents(struct contentsPlace *place, const struct bitMapHashNode *theBitMap, long maxIndices)
     {
      place->element += WordsOf(theBitMap);
      if (place->element >= maxIndices)
        {
         place->array++;
         place->element = 0;
        }
     }

   // Must visit the maps in the same order as NodesToCode, which has already written the addresses
   // of their words.
   intBool BitMapContentsToCode(void *theEnv, const char *fileName, int *version, long count)
     {
      struct constructCompilerData *data = CompilerData(theEnv);
      struct bitMapHashNode **table = SymbolData(theEnv)->BitMapTable;
      if (count == 0) return TRUE;

      struct contentsPlace place = { 1, 0 };
      FILE *fp = nullptr;
      long written = 0;
      for (unsigned long bucket = 0; bucket < BITMAP_HASH_SIZE; bucket++)
        {
         for (struct bitMapHashNode *node = table[bucket]; node != nullptr; node = node->next)
           {
            // A null file means that a new array is due, at the start or after one was closed.
            // Otherwise a comma joins this map to the one before it.
            if (fp == nullptr)
              {
               fp = NewCFile(theEnv, fileName, ATOM_FILE_ID, (*version)++, FALSE);
               if (fp == nullptr) return FALSE;
               std::fprintf(fp, "unsigned int L%d_%ld[] = {\n", data->ImageID, place.array);
               std::fprintf(data->HeaderFP, "extern unsigned int L%d_%ld[];\n", data->ImageID, place.array);
              }
            else std::fprintf(fp, ",\n");

            const unsigned char *bytes = (const unsigned char *) node->contents;
            for (long w = 0; w < WordsOf(node); w++)
              {
               // Built from the highest byte down, with 0 for bytes past the end. The contents 1,
               // 2, 3, 4, 5 become 0x4030201L and 0x5L.
               unsigned long word = 0;
               for (int b = BYTES_PER_WORD - 1; b >= 0; b--)
                 {
                  long at = w * BYTES_PER_WORD + b;
                  word = (word << 8) | ((at < (long) node->size) ? bytes[at] : 0u);
                 }
               std::fprintf(fp, (w == 0) ? "0x%lxL" : ",0x%lxL", word);
              }

            long array = place.array;
            AdvanceContents(&place, node, data->ItemsPerFile);
            // The increment stands first so that it happens for each map; behind the other test it
            // would be skipped whenever an array fills up.
            if ((++written == count) || (place.array != array))
              {
               std::fprintf(fp, "};\n");
               CloseCFile(theEnv, fp, fileName);
               fp = nullptr;
              }
           }
        }
      return TRUE;
     }
  }

intBool AtomicValuesToCode(void *theEnv, const char *fileName)
  {
   struct symbolData *atoms = SymbolData(theEnv);
   // Comes before any output, since the references in the tables and nodes print these numbers.
   SetAtomicValueIndices(theEnv, TRUE);

   // These adapters supply the environment, so the templates can call a reference printer with
   // just the file and the node.
   auto symbolReference = [theEnv](FILE *fp, struct symbolHashNode *n) { PrintSymbolReference(theEnv, fp, n); };
   auto floatReference = [theEnv](FILE *fp, struct floatHashNode *n) { PrintFloatReference(theEnv, fp, n); };
   auto integerReference = [theEnv](FILE *fp, struct integerHashNode *n) { PrintIntegerReference(theEnv, fp, n); };
   auto bitMapReference = [theEnv](FILE *fp, struct bitMapHashNode *n) { PrintBitMapReference(theEnv, fp, n); };

   if (! HashTableToCode(theEnv, fileName, 1, "symbolHashNode", "sht", atoms->SymbolTable, SYMBOL_HASH_SIZE, symbolReference) ||
       ! HashTableToCode(theEnv, fileName, 2, "floatHashNode", "fht", atoms->FloatTable, FLOAT_HASH_SIZE, floatReference) ||
       ! HashTableToCode(theEnv, fileName, 3, "integerHashNode", "iht", atoms->IntegerTable, INTEGER_HASH_SIZE, integerReference) ||
       ! HashTableToCode(theEnv, fileName, 4, "bitMapHashNode", "bmht", atoms->BitMapTable, BITMAP_HASH_SIZE, bitMapReference))
     { return FALSE; }

   // The tables took versions 1 to 4. The counter then runs on through the node files and the
   // contents files, so no two files share a version.
   int version = 5;
   long bitMapCount = CountNodes(atoms->BitMapTable, BITMAP_HASH_SIZE);
   // Runs ahead of the place kept in BitMapContentsToCode. Both start at array 1, element 0 and
   // move by AdvanceContents over the same nodes, which makes the addresses written here fit the
   // arrays written later.
   struct contentsPlace place = { 1, 0 };
   long maxIndices = ConstructCompilerData(theEnv)->ItemsPerFile;
   int imageID = ConstructCompilerData(theEnv)->ImageID;
   return NodesToCode(theEnv, fileName, &version, "symbolHashNode", "S", atoms->SymbolTable, SYMBOL_HASH_SIZE,
                      CountNodes(atoms->SymbolTable, SYMBOL_HASH_SIZE), symbolReference,
                      [](FILE *fp, struct symbolHashNode *n) { PrintCString(fp, n->contents); }) &&
          NodesToCode(theEnv, fileName, &version, "floatHashNode", "F", atoms->FloatTable, FLOAT_HASH_SIZE,
                      CountNodes(atoms->FloatTable, FLOAT_HASH_SIZE), floatReference,
                      [](FILE *fp, struct floatHashNode *n) { PrintFloatValue(fp, n->contents); }) &&
          NodesToCode(theEnv, fileName, &version, "integerHashNode", "I", atoms->IntegerTable, INTEGER_HASH_SIZE,
                      CountNodes(atoms->IntegerTable, INTEGER_HASH_SIZE), integerReference,
                      [](FILE *fp, struct integerHashNode *n) { std::fprintf(fp, "%ld", (long) n->contents); }) &&
          NodesToCode(theEnv, fileName, &version, "bitMapHashNode", "B", atoms->BitMapTable, BITMAP_HASH_SIZE,
                      bitMapCount, bitMapReference,
                      [&place, maxIndices, imageID](FILE *fp, struct bitMapHashNode *n)
                        {
                         // In image 1 a first map of 5 bytes gives "(char *) &L1_1[0],5". It fills
                         // two words, so the next map is placed at element 2.
                         std::fprintf(fp, "(char *) &L%d_%ld[%ld],%d", imageID, place.array, place.element, n->size);
                         AdvanceContents(&place, n, maxIndices);
                        }) &&
          BitMapContentsToCode(theEnv, fileName, &version, bitMapCount);
  }

// The letter here and in the three functions below must be the prefix that AtomicValuesToCode
// passes to NodesToCode for the same kind.
void PrintSymbolReference(void *theEnv, FILE *theFile, struct symbolHashNode *theSymbol)
  { PrintAtomReference(theEnv, theFile, "S", theSymbol); }

void PrintFloatReference(void *theEnv, FILE *theFile, struct floatHashNode *theFloat)
  { PrintAtomReference(theEnv, theFile, "F", theFloat); }

void PrintIntegerReference(void *theEnv, FILE *theFile, struct integerHashNode *theInteger)
  { PrintAtomReference(theEnv, theFile, "I", theInteger); }

// Refers to the map's node; the bits themselves stand in an L array to which that node points.
void PrintBitMapReference(void *theEnv, FILE *theFile, struct bitMapHashNode *theBitMap)
  { PrintAtomReference(theEnv, theFile, "B", theBitMap); }
