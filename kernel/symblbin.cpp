#include "symblbin.h"

#include <cstring>

#include "bload.h"
#include "bsave.h"
#include "memalloc.h"
#include "symbol.h"
#include "sysdep.h"

namespace
  {
   /* The needed flag of each kind of node. */
   unsigned NeededFlag(struct symbolHashNode *node) { return node->neededSymbol; }
   unsigned NeededFlag(struct floatHashNode *node) { return node->neededFloat; }
   unsigned NeededFlag(struct integerHashNode *node) { return node->neededInteger; }
   unsigned NeededFlag(struct bitMapHashNode *node) { return node->neededBitMap; }
   void ClearFlag(struct symbolHashNode *node) { node->neededSymbol = FALSE; }
   void ClearFlag(struct floatHashNode *node) { node->neededFloat = FALSE; }
   void ClearFlag(struct integerHashNode *node) { node->neededInteger = FALSE; }
   void ClearFlag(struct bitMapHashNode *node) { node->neededBitMap = FALSE; }

   template <typename Node, typename Visit>
   void ForEachNeeded(Node **table, unsigned long size, Visit visit)
     {
      for (unsigned long i = 0; i < size; i++)
        {
         for (Node *node = table[i]; node != nullptr; node = node->next)
           { if (NeededFlag(node)) visit(node); }
        }
     }

   template <typename Node>
   void ClearTableFlags(Node **table, unsigned long size)
     {
      for (unsigned long i = 0; i < size; i++)
        { for (Node *node = table[i]; node != nullptr; node = node->next) ClearFlag(node); }
     }

   /* The loaded-atom array of count entries, none for 0. */
   template <typename Node>
   Node **NewLoadedArray(void *theEnv, std::uint32_t count)
     {
      if (count == 0) return nullptr;
      return (Node **) gm3(theEnv, (long) (sizeof(Node *) * count));
     }

   template <typename Node>
   void FreeLoadedArray(void *theEnv, Node **&array, long &count)
     {
      if ((array != nullptr) && (count > 0)) rm3(theEnv, array, (long) sizeof(Node *) * count);
      array = nullptr;
      count = 0;
     }

   /* Reads a block of the file when the bytes left hold it; the block is
      taken from the pools and must be given back with its size. */
   char *ReadBlock(void *theEnv, std::uint32_t size, long *bytesLeft)
     {
      if ((long) size > *bytesLeft) return nullptr;
      *bytesLeft -= (long) size;
      char *block = (char *) gm3(theEnv, (long) size);
      GenReadBinary(theEnv, block, size);
      return block;
     }

   intBool ReadCount(void *theEnv, std::uint32_t *count, long *bytesLeft)
     {
      if (*bytesLeft < 4) return FALSE;
      char bytes[4];
      GenReadBinary(theEnv, bytes, 4);
      *bytesLeft -= 4;
      *count = BloadUnsigned32(bytes);
      return TRUE;
     }

   /* A section of a count of items in a total size of bytes, each item at
      least one byte: the counts and the bytes, none for an empty section.
      FALSE when the counts do not agree or do not fit the file. */
   intBool ReadSizedSection(void *theEnv, long *bytesLeft, std::uint32_t *count,
                            std::uint32_t *size, char **block)
     {
      *block = nullptr;
      if (! ReadCount(theEnv, count, bytesLeft) || ! ReadCount(theEnv, size, bytesLeft))
        { return FALSE; }
      if ((*count > *size) || ((*count == 0) != (*size == 0))) return FALSE;
      if (*count == 0) return TRUE;
      *block = ReadBlock(theEnv, *size, bytesLeft);
      return (*block != nullptr) ? TRUE : FALSE;
     }

   /* The texts: exactly count NUL-terminated texts filling size bytes. */
   intBool ReadSymbols(void *theEnv, long *bytesLeft)
     {
      struct symbolData *data = SymbolData(theEnv);
      std::uint32_t count, size;
      char *texts;
      if (! ReadSizedSection(theEnv, bytesLeft, &count, &size, &texts)) return FALSE;
      if (count == 0) return TRUE;

      std::uint32_t terminators = 0;
      for (std::uint32_t i = 0; i < size; i++) { if (texts[i] == '\0') terminators++; }
      intBool valid = (terminators == count) && (texts[size - 1] == '\0');
      if (valid)
        {
         data->LoadedSymbols = NewLoadedArray<struct symbolHashNode>(theEnv, count);
         data->NumberOfSymbols = (long) count;
         const char *text = texts;
         for (std::uint32_t i = 0; i < count; i++)
           {
            data->LoadedSymbols[i] = (struct symbolHashNode *) EnvAddSymbol(theEnv, text);
            text += std::strlen(text) + 1;
           }
        }
      rm3(theEnv, texts, (long) size);
      return valid;
     }

   /* Fixed-size numbers: count records of width bytes each. */
   template <typename Node, typename Decode>
   intBool ReadNumbers(void *theEnv, long *bytesLeft, unsigned width, Node **&array, long &number,
                       Decode decode)
     {
      std::uint32_t count;
      if (! ReadCount(theEnv, &count, bytesLeft)) return FALSE;
      if (count == 0) return TRUE;
      if ((long) count > *bytesLeft / (long) width) return FALSE;

      std::uint32_t size = count * width;
      char *bytes = ReadBlock(theEnv, size, bytesLeft);
      array = NewLoadedArray<Node>(theEnv, count);
      number = (long) count;
      for (std::uint32_t i = 0; i < count; i++) array[i] = (Node *) decode(bytes + (i * width));
      rm3(theEnv, bytes, (long) size);
      return TRUE;
     }

   /* The bit maps: count length bytes, each followed by its bytes, filling
      size bytes exactly. */
   intBool ReadBitMaps(void *theEnv, long *bytesLeft)
     {
      struct symbolData *data = SymbolData(theEnv);
      std::uint32_t count, size;
      char *maps;
      if (! ReadSizedSection(theEnv, bytesLeft, &count, &size, &maps)) return FALSE;
      if (count == 0) return TRUE;

      std::uint32_t position = 0;
      std::uint32_t found = 0;
      while ((position < size) && (found < count))
        {
         position += 1 + (unsigned char) maps[position];
         found++;
        }
      intBool valid = (position == size) && (found == count);
      if (valid)
        {
         data->LoadedBitMaps = NewLoadedArray<struct bitMapHashNode>(theEnv, count);
         data->NumberOfBitMaps = (long) count;
         position = 0;
         for (std::uint32_t i = 0; i < count; i++)
           {
            unsigned length = (unsigned char) maps[position];
            data->LoadedBitMaps[i] =
               (struct bitMapHashNode *) AddBitMap(theEnv, maps + position + 1, length);
            position += 1 + length;
           }
        }
      rm3(theEnv, maps, (long) size);
      return valid;
     }
  }

void InitAtomicValueNeededFlags(void *theEnv)
  {
   struct symbolData *data = SymbolData(theEnv);
   ClearTableFlags(data->SymbolTable, SYMBOL_HASH_SIZE);
   ClearTableFlags(data->FloatTable, FLOAT_HASH_SIZE);
   ClearTableFlags(data->IntegerTable, INTEGER_HASH_SIZE);
   ClearTableFlags(data->BitMapTable, BITMAP_HASH_SIZE);
  }

void WriteNeededAtomicValues(void *theEnv, FILE *fp)
  {
   struct symbolData *data = SymbolData(theEnv);

   std::uint32_t count = 0;
   std::uint32_t size = 0;
   ForEachNeeded(data->SymbolTable, SYMBOL_HASH_SIZE, [&](struct symbolHashNode *node)
     { count++; size += (std::uint32_t) std::strlen(node->contents) + 1; });
   BsaveUnsigned32(fp, count);
   BsaveUnsigned32(fp, size);
   ForEachNeeded(data->SymbolTable, SYMBOL_HASH_SIZE, [&](struct symbolHashNode *node)
     { std::fwrite(node->contents, 1, std::strlen(node->contents) + 1, fp); });

   count = 0;
   ForEachNeeded(data->FloatTable, FLOAT_HASH_SIZE, [&](struct floatHashNode *) { count++; });
   BsaveUnsigned32(fp, count);
   ForEachNeeded(data->FloatTable, FLOAT_HASH_SIZE, [&](struct floatHashNode *node)
     { BsaveDouble(fp, node->contents); });

   count = 0;
   ForEachNeeded(data->IntegerTable, INTEGER_HASH_SIZE, [&](struct integerHashNode *) { count++; });
   BsaveUnsigned32(fp, count);
   ForEachNeeded(data->IntegerTable, INTEGER_HASH_SIZE, [&](struct integerHashNode *node)
     { BsaveInteger32(fp, node->contents); });

   count = 0;
   size = 0;
   ForEachNeeded(data->BitMapTable, BITMAP_HASH_SIZE, [&](struct bitMapHashNode *node)
     { count++; size += (std::uint32_t) node->size + 1; });
   BsaveUnsigned32(fp, count);
   BsaveUnsigned32(fp, size);
   ForEachNeeded(data->BitMapTable, BITMAP_HASH_SIZE, [&](struct bitMapHashNode *node)
     {
      VORTE_ASSERT(node->size <= 255);
      std::fputc((unsigned char) node->size, fp);
      std::fwrite(node->contents, 1, node->size, fp);
     });
  }

intBool ReadNeededAtomicValues(void *theEnv)
  {
   struct symbolData *data = SymbolData(theEnv);
   long bytesLeft = GenBinaryBytesLeft(theEnv);
   intBool valid =
      ReadSymbols(theEnv, &bytesLeft) &&
      ReadNumbers(theEnv, &bytesLeft, 8, data->LoadedFloats, data->NumberOfFloats,
                  [&](const char *bytes) { return EnvAddDouble(theEnv, BloadDouble(bytes)); }) &&
      ReadNumbers(theEnv, &bytesLeft, 4, data->LoadedIntegers, data->NumberOfIntegers,
                  [&](const char *bytes) { return EnvAddLong(theEnv, BloadInteger32(bytes)); }) &&
      ReadBitMaps(theEnv, &bytesLeft);
   if (! valid) FreeAtomicValueStorage(theEnv);
   return valid;
  }

void FreeAtomicValueStorage(void *theEnv)
  {
   struct symbolData *data = SymbolData(theEnv);
   FreeLoadedArray(theEnv, data->LoadedSymbols, data->NumberOfSymbols);
   FreeLoadedArray(theEnv, data->LoadedFloats, data->NumberOfFloats);
   FreeLoadedArray(theEnv, data->LoadedIntegers, data->NumberOfIntegers);
   FreeLoadedArray(theEnv, data->LoadedBitMaps, data->NumberOfBitMaps);
  }
