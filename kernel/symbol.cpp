#include "symbol.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "evaluatn.h"
#include "memalloc.h"
#include "prntutil.h"
#include "router.h"
#include "utility.h"

/*
 * The four kinds of atom share their bookkeeping through the templates
 * below; each template works on the node's own type, so that a node is
 * never read through the type of another kind.
 */

namespace
  {
   void AtomSystemError(void *theEnv, int errorID)
     {
      SystemError(theEnv, "SYMBOL", errorID);
      EnvExitRouter(theEnv, 1);
     }

   /* One step of the text hash: bytes count as signed values and the
      arithmetic wraps in 32 bits. */
   inline std::uint32_t HashStep(std::uint32_t h, char c)
     { return (h * 127u) + (std::uint32_t) (int) (signed char) c; }

   unsigned int NeededFlag(const struct symbolHashNode *node) { return node->neededSymbol; }
   unsigned int NeededFlag(const struct floatHashNode *node) { return node->neededFloat; }
   unsigned int NeededFlag(const struct integerHashNode *node) { return node->neededInteger; }
   unsigned int NeededFlag(const struct bitMapHashNode *node) { return node->neededBitMap; }

   void ClearNeededFlag(struct symbolHashNode *node) { node->neededSymbol = FALSE; }
   void ClearNeededFlag(struct floatHashNode *node) { node->neededFloat = FALSE; }
   void ClearNeededFlag(struct integerHashNode *node) { node->neededInteger = FALSE; }
   void ClearNeededFlag(struct bitMapHashNode *node) { node->neededBitMap = FALSE; }

   /* What a node holds besides itself: the text of a symbol (its length plus
      the terminator) and the bytes of a bit map. */
   void ReleaseContents(void *theEnv, struct symbolHashNode *node)
     { rtn_mem(theEnv, std::strlen(node->contents) + 1, (char *) node->contents); }
   void ReleaseContents(void *, struct floatHashNode *) { }
   void ReleaseContents(void *, struct integerHashNode *) { }
   void ReleaseContents(void *theEnv, struct bitMapHashNode *node)
     { if (node->size > 0) rtn_mem(theEnv, node->size, (char *) node->contents); }

   template <typename Node>
   void AddEphemeralHashNode(void *theEnv, Node *node, struct ephemeron **list,
                             size_t averageContentsSize)
     {
      if (node->count != 0)
        {
         AtomSystemError(theEnv, 10);
         return;
        }

      struct ephemeron *cell = get_struct(theEnv, ephemeron);
      node->markedEphemeral = TRUE;
      cell->associatedValue = (struct genericHashNode *) node;
      cell->next = *list;
      *list = cell;

      UtilityData(theEnv)->EphemeralCount++;
      UtilityData(theEnv)->EphemeralBytes += sizeof(Node) + sizeof(struct ephemeron) + averageContentsSize;
     }

   /* The hashes under which the indexes keep the nodes: any number that
      equal values share. An integer is its own hash, so that consecutive
      integers share the index's cache lines; the others are mixed, since the
      index keeps a hash's low bits as they are and those of texts and
      floats vary little. */
   std::uint64_t FloatIndexHash(double number)
     {
      std::uint64_t bits;
      std::memcpy(&bits, &number, sizeof(bits));
      return ChainIndexMix(0, bits);
     }

   /* Texts and bit maps can be long (a string built by a loop of str-cat,
      a class's scope map with a bit for every module, made anew as modules
      are added), so they are hashed eight bytes at a step. */
   std::uint64_t BytesIndexHash(const char *bytes, std::size_t size)
     {
      std::uint64_t h = 0xCBF29CE484222325ULL ^ size;
      std::size_t i = 0;
      for ( ; i + sizeof(std::uint64_t) <= size; i += sizeof(std::uint64_t))
        {
         std::uint64_t word;
         std::memcpy(&word, bytes + i, sizeof(word));
         h = (h ^ word) * 0x9E3779B97F4A7C15ULL;
         h ^= h >> 32;
        }
      for ( ; i < size; i++) h = (h ^ (unsigned char) bytes[i]) * 0x100000001B3ULL;
      return ChainIndexMix(0, h);
     }

   std::uint64_t TextIndexHash(const char *text)
     { return BytesIndexHash(text, std::strlen(text)); }

   struct nodeIndexHash
     {
      std::uint64_t operator()(const struct symbolHashNode *node) const
        { return TextIndexHash(node->contents); }
      std::uint64_t operator()(const struct floatHashNode *node) const
        { return FloatIndexHash(node->contents); }
      std::uint64_t operator()(const struct integerHashNode *node) const
        { return (std::uint64_t) node->contents; }
      std::uint64_t operator()(const struct bitMapHashNode *node) const
        { return BytesIndexHash(node->contents, node->size); }
     };

   /* One kind's table with its index and size. */
   template <typename Node>
   struct atomTable
     {
      Node **table;
      struct chainIndex<Node> *index;
      unsigned long size;
     };

   atomTable<struct symbolHashNode> TableOfKind(struct symbolData *data, const struct symbolHashNode *)
     { return { data->SymbolTable, &data->SymbolIndex, SYMBOL_HASH_SIZE }; }
   atomTable<struct floatHashNode> TableOfKind(struct symbolData *data, const struct floatHashNode *)
     { return { data->FloatTable, &data->FloatIndex, FLOAT_HASH_SIZE }; }
   atomTable<struct integerHashNode> TableOfKind(struct symbolData *data, const struct integerHashNode *)
     { return { data->IntegerTable, &data->IntegerIndex, INTEGER_HASH_SIZE }; }
   atomTable<struct bitMapHashNode> TableOfKind(struct symbolData *data, const struct bitMapHashNode *)
     { return { data->BitMapTable, &data->BitMapIndex, BITMAP_HASH_SIZE }; }

   /* A kind's table, its index built when it is not. */
   template <typename Node>
   atomTable<Node> IndexedTable(void *theEnv)
     {
      atomTable<Node> kind = TableOfKind(SymbolData(theEnv), (const Node *) nullptr);
      ChainIndexEnsure(theEnv, kind.index, kind.table, kind.size, CHAIN_INDEX_APPENDS, nodeIndexHash());
      return kind;
     }

   /* New atoms go at the end of their chain: image numbering follows bucket
      and chain order. */
   template <typename Node>
   void EnterNewAtom(void *theEnv, const atomTable<Node> &kind, unsigned long bucket, Node *node,
                     std::uint64_t hash, struct ephemeron **list, size_t averageContentsSize,
                     const struct chainIndexSpot *spot = nullptr)
     {
      node->bucket = (unsigned int) bucket;
      node->permanent = FALSE;
      node->markedEphemeral = FALSE;
      ClearNeededFlag(node);
      node->count = 0;
      ChainIndexAppend(theEnv, kind.index, kind.table, bucket, node, hash, nodeIndexHash(), spot);

      AddEphemeralHashNode(theEnv, node, list, averageContentsSize);
      node->depth = EvaluationData(theEnv)->EvaluationDepth;
     }

   template <typename Node>
   void DecrementAtomCount(void *theEnv, Node *node, struct ephemeron **list,
                           size_t averageContentsSize, int negativeErrorID, int zeroErrorID)
     {
      if (node->count < 0)
        {
         AtomSystemError(theEnv, negativeErrorID);
         return;
        }
      if (node->count == 0)
        {
         AtomSystemError(theEnv, zeroErrorID);
         return;
        }

      node->count--;
      if ((node->count == 0) && (! node->markedEphemeral))
        { AddEphemeralHashNode(theEnv, node, list, averageContentsSize); }
     }

   template <typename Node>
   void RemoveHashNode(void *theEnv, Node *node)
     {
      atomTable<Node> kind = IndexedTable<Node>(theEnv);
      if (! ChainIndexUnlink(theEnv, kind.index, kind.table, node->bucket, node, nodeIndexHash()(node),
                             nodeIndexHash()))
        {
         AtomSystemError(theEnv, 9);
         return;
        }
      ReleaseContents(theEnv, node);
      PoolReturn(theEnv, node, sizeof(Node));
     }

   /* A node taken up again leaves the list and stays; an unreferenced node
      made deeper than the current evaluation is freed; the others wait.
      A permanent node is never freed. The cells that an earlier removal at
      this depth or a shallower one left are not walked again: none of them
      can be freed yet, and a node among them that was taken up again
      leaves the list at the next removal from a shallower depth (at the
      latest the full one after the command). Without that, a long command
      that leaves unreferenced atoms at its own depth (the print forms of
      the numbers that load-instances reads) walks all of them at every
      collection. */
   template <typename Node>
   void RemoveEphemeralHashNodes(void *theEnv, struct ephemeron **list, struct settledEphemerons *settled,
                                 size_t averageContentsSize)
     {
      int currentDepth = EvaluationData(theEnv)->EvaluationDepth;
      struct ephemeron *stop = (currentDepth >= settled->depth) ? settled->first : nullptr;
      struct ephemeron **link = list;

      while (*link != stop)
        {
         struct ephemeron *cell = *link;
         Node *node = (Node *) cell->associatedValue;
         VORTE_ASSERT(node->markedEphemeral);

         if ((node->count > 0) || node->permanent)
           { node->markedEphemeral = FALSE; }
         else if (node->depth > currentDepth)
           { RemoveHashNode(theEnv, node); }
         else
           {
            link = &cell->next;
            continue;
           }

         *link = cell->next;
         rtn_struct(theEnv, ephemeron, cell);
         VORTE_ASSERT(UtilityData(theEnv)->EphemeralCount > 0);
         UtilityData(theEnv)->EphemeralCount--;
         UtilityData(theEnv)->EphemeralBytes -= sizeof(Node) + sizeof(struct ephemeron) + averageContentsSize;
        }
      *settled = { *list, currentDepth };
     }

   template <typename Node>
   Node **AllocateTable(void *theEnv, unsigned long size)
     {
      Node **table = (Node **) genalloc(theEnv, sizeof(Node *) * size);
      std::memset(table, 0, sizeof(Node *) * size);
      return table;
     }

   template <typename Node>
   void FreeTable(void *theEnv, Node **table, unsigned long size)
     {
      for (unsigned long i = 0; i < size; i++)
        {
         Node *node = table[i];
         while (node != nullptr)
           {
            Node *nextNode = node->next;
            if (! node->permanent)
              {
               ReleaseContents(theEnv, node);
               PoolReturn(theEnv, node, sizeof(Node));
              }
            node = nextNode;
           }
        }
      genfree(theEnv, table, sizeof(Node *) * size);
     }

   void FreeEphemeralList(void *theEnv, struct ephemeron *cell)
     {
      ReturnStructChain(theEnv, cell);
     }

   template <typename Node>
   void FreeLoadedArray(void *theEnv, Node **array, long count)
     {
      if ((array != nullptr) && (count > 0))
        { rm3(theEnv, array, (long) sizeof(Node *) * count); }
     }

   /* Numbers the nodes of one table in bucket and chain order; a number that
      does not fit the bucket field is reported once and stops that table. */
   template <typename Node>
   intBool NumberAtoms(void *theEnv, Node **table, unsigned long size, int setAll, int errorID)
     {
      unsigned long count = 0;
      for (unsigned long i = 0; i < size; i++)
        {
         for (Node *node = table[i]; node != nullptr; node = node->next)
           {
            if ((! setAll) && (! NeededFlag(node))) continue;
            if (count > MAXIMUM_ATOM_INDEX)
              {
               SystemError(theEnv, "SYMBOL", errorID);
               return FALSE;
              }
            node->bucket = (unsigned int) count++;
           }
        }
      return TRUE;
     }

   template <typename Node>
   void RestoreBuckets(Node **table, unsigned long size)
     {
      for (unsigned long i = 0; i < size; i++)
        {
         for (Node *node = table[i]; node != nullptr; node = node->next)
           { node->bucket = (unsigned int) i; }
        }
     }

   /* The lookups compare the full value, as a walk of the value's bucket
      would: +0.0 and -0.0 lie in different buckets and so are different
      atoms, and a NaN equals no atom. */
   struct symbolHashNode *FindSymbolNode(void *theEnv, const char *str, std::uint64_t hash)
     {
      return ChainIndexFind(IndexedTable<struct symbolHashNode>(theEnv).index, hash,
                            [str](const struct symbolHashNode *node)
                              { return std::strcmp(node->contents, str) == 0; });
     }

   struct integerHashNode *FindIntegerNode(void *theEnv, vorteInteger number)
     {
      return ChainIndexFind(IndexedTable<struct integerHashNode>(theEnv).index, (std::uint64_t) number,
                            [number](const struct integerHashNode *node)
                              { return node->contents == number; });
     }

   /* FindIntegerNode for a lookup that enters the integer when it is
      missing: *spot names where its node goes. */
   struct integerHashNode *FindIntegerNodeOrSpot(void *theEnv, const atomTable<struct integerHashNode> &kind,
                                                 vorteInteger number, struct chainIndexSpot *spot)
     {
      return ChainIndexFindOrSpot(theEnv, kind.index, (std::uint64_t) number,
                                  [number](const struct integerHashNode *node)
                                    { return node->contents == number; },
                                  spot);
     }

   struct floatHashNode *FindFloatNode(void *theEnv, double number)
     {
      return ChainIndexFind(IndexedTable<struct floatHashNode>(theEnv).index, FloatIndexHash(number),
                            [number](const struct floatHashNode *node)
                              {
                               return (node->contents == number) &&
                                      (std::signbit(node->contents) == std::signbit(number));
                              });
     }

   struct bitMapHashNode *FindBitMapNode(void *theEnv, const char *bytes, unsigned size,
                                         std::uint64_t hash)
     {
      return ChainIndexFind(IndexedTable<struct bitMapHashNode>(theEnv).index, hash,
                            [bytes, size](const struct bitMapHashNode *node)
                              {
                               return (node->size == size) &&
                                      ((size == 0) || (std::memcmp(node->contents, bytes, size) == 0));
                              });
     }

   intBool IsCompletionCandidate(const struct symbolHashNode *node)
     { return (node->contents[0] != '(') && (! node->markedEphemeral); }

   /* Whether a candidate matches the search, and the common-prefix length
      that results from it. */
   intBool CompletionMatch(const char *searchString, size_t searchLength,
                           const struct symbolHashNode *prevSymbol, const struct symbolHashNode *node,
                           int anywhere, size_t *commonPrefixLength)
     {
      if (anywhere)
        {
         if (StringWithinString(node->contents, searchString) == nullptr) return FALSE;
         if (commonPrefixLength != nullptr) *commonPrefixLength = 0;
         return TRUE;
        }

      const char *base = (prevSymbol != nullptr) ? prevSymbol->contents : searchString;
      size_t common = CommonPrefixLength(base, node->contents);
      if (common < searchLength) return FALSE;
      if (commonPrefixLength != nullptr)
        {
         if (prevSymbol == nullptr)
           { *commonPrefixLength = std::strlen(node->contents); }
         else if (common < *commonPrefixLength)
           { *commonPrefixLength = common; }
        }
      return TRUE;
     }
  }

static void DeallocateSymbolData(void *theEnv);

void InitializeAtomTables(void *theEnv, struct symbolHashNode **, struct floatHashNode **,
                          struct integerHashNode **, struct bitMapHashNode **)
  {
   if (! AllocateEnvironmentData(theEnv, SYMBOL_DATA, sizeof(struct symbolData), DeallocateSymbolData))
     { return; }

   struct symbolData *theData = SymbolData(theEnv);
   theData->SymbolTable = AllocateTable<struct symbolHashNode>(theEnv, SYMBOL_HASH_SIZE);
   theData->FloatTable = AllocateTable<struct floatHashNode>(theEnv, FLOAT_HASH_SIZE);
   theData->IntegerTable = AllocateTable<struct integerHashNode>(theEnv, INTEGER_HASH_SIZE);
   theData->BitMapTable = AllocateTable<struct bitMapHashNode>(theEnv, BITMAP_HASH_SIZE);

   theData->TrueSymbol = KeptSymbol(theEnv, "TRUE");
   theData->FalseSymbol = KeptSymbol(theEnv, "FALSE");
   theData->PositiveInfinity = KeptSymbol(theEnv, "+oo");
   theData->NegativeInfinity = KeptSymbol(theEnv, "-oo");
   theData->IntegerZero = (INTEGER_HN *) EnvAddLong(theEnv, 0);
   IncrementIntegerCount(theData->IntegerZero);
  }

static void DeallocateSymbolData(void *theEnv)
  {
   struct symbolData *theData = SymbolData(theEnv);
   if ((theData->SymbolTable == nullptr) || (theData->FloatTable == nullptr) ||
       (theData->IntegerTable == nullptr) || (theData->BitMapTable == nullptr))
     { return; }

   FreeTable(theEnv, theData->SymbolTable, SYMBOL_HASH_SIZE);
   FreeTable(theEnv, theData->FloatTable, FLOAT_HASH_SIZE);
   FreeTable(theEnv, theData->IntegerTable, INTEGER_HASH_SIZE);
   FreeTable(theEnv, theData->BitMapTable, BITMAP_HASH_SIZE);

   FreeEphemeralList(theEnv, theData->EphemeralSymbolList);
   FreeEphemeralList(theEnv, theData->EphemeralFloatList);
   FreeEphemeralList(theEnv, theData->EphemeralIntegerList);
   FreeEphemeralList(theEnv, theData->EphemeralBitMapList);

   FreeLoadedArray(theEnv, theData->LoadedSymbols, theData->NumberOfSymbols);
   FreeLoadedArray(theEnv, theData->LoadedFloats, theData->NumberOfFloats);
   FreeLoadedArray(theEnv, theData->LoadedIntegers, theData->NumberOfIntegers);
   FreeLoadedArray(theEnv, theData->LoadedBitMaps, theData->NumberOfBitMaps);

   ChainIndexDrop(theEnv, &theData->SymbolIndex);
   ChainIndexDrop(theEnv, &theData->FloatIndex);
   ChainIndexDrop(theEnv, &theData->IntegerIndex);
   ChainIndexDrop(theEnv, &theData->BitMapIndex);
  }

void *EnvAddSymbol(void *theEnv, const char *str)
  {
   if (str == nullptr)
     {
      AtomSystemError(theEnv, 1);
      return nullptr;
     }

   std::uint64_t hash = TextIndexHash(str);
   struct symbolHashNode *found = FindSymbolNode(theEnv, str, hash);
   if (found != nullptr) return found;

   size_t length = std::strlen(str) + 1;
   struct symbolHashNode *node = get_struct(theEnv, symbolHashNode);
   char *text = get_mem(theEnv, length);
   std::memcpy(text, str, length);
   node->contents = text;
   EnterNewAtom(theEnv, IndexedTable<struct symbolHashNode>(theEnv), HashSymbol(str, SYMBOL_HASH_SIZE),
                node, hash, &SymbolData(theEnv)->EphemeralSymbolList, AVERAGE_STRING_SIZE);
   return node;
  }

struct symbolHashNode *KeptSymbol(void *theEnv, const char *str)
  {
   struct symbolHashNode *theSymbol = (struct symbolHashNode *) EnvAddSymbol(theEnv, str);
   IncrementSymbolCount(theSymbol);
   return theSymbol;
  }

SYMBOL_HN *FindSymbolHN(void *theEnv, const char *str)
  {
   return FindSymbolNode(theEnv, str, TextIndexHash(str));
  }

void *EnvAddDouble(void *theEnv, double number)
  {
   struct floatHashNode *found = FindFloatNode(theEnv, number);
   if (found != nullptr) return found;

   struct floatHashNode *node = get_struct(theEnv, floatHashNode);
   node->contents = number;
   EnterNewAtom(theEnv, IndexedTable<struct floatHashNode>(theEnv), HashFloat(number, FLOAT_HASH_SIZE),
                node, FloatIndexHash(number), &SymbolData(theEnv)->EphemeralFloatList, 0);
   return node;
  }

/* A new integer's node goes where the lookup that missed it ended. */
void *EnvAddLong(void *theEnv, vorteInteger number)
  {
   atomTable<struct integerHashNode> kind = IndexedTable<struct integerHashNode>(theEnv);
   struct chainIndexSpot spot;
   struct integerHashNode *found = FindIntegerNodeOrSpot(theEnv, kind, number, &spot);
   if (found != nullptr) return found;

   struct integerHashNode *node = get_struct(theEnv, integerHashNode);
   node->contents = number;
   EnterNewAtom(theEnv, kind, HashInteger(number, INTEGER_HASH_SIZE), node, (std::uint64_t) number,
                &SymbolData(theEnv)->EphemeralIntegerList, 0, &spot);
   return node;
  }

INTEGER_HN *FindLongHN(void *theEnv, vorteInteger number)
  {
   return FindIntegerNode(theEnv, number);
  }

/* A size beyond the node's 16-bit size field could not be given back with
   the size it was taken with, so it is refused like missing bytes. */
void *AddBitMap(void *theEnv, const void *vTheBitMap, unsigned size)
  {
   const char *theBitMap = (const char *) vTheBitMap;
   if ((theBitMap == nullptr) || (size > USHRT_MAX))
     {
      AtomSystemError(theEnv, 2);
      return nullptr;
     }

   std::uint64_t hash = BytesIndexHash(theBitMap, size);
   struct bitMapHashNode *found = FindBitMapNode(theEnv, theBitMap, size, hash);
   if (found != nullptr) return found;

   struct bitMapHashNode *node = get_struct(theEnv, bitMapHashNode);
   char *bytes = nullptr;
   if (size > 0)
     {
      bytes = get_mem(theEnv, size);
      std::memcpy(bytes, theBitMap, size);
     }
   node->contents = bytes;
   node->size = (unsigned short) size;
   EnterNewAtom(theEnv, IndexedTable<struct bitMapHashNode>(theEnv),
                HashBitMap(theBitMap, BITMAP_HASH_SIZE, size), node, hash,
                &SymbolData(theEnv)->EphemeralBitMapList, AVERAGE_BITMAP_SIZE);
   return node;
  }

/* Four steps at a time, h * 127^4 plus each byte times its power of 127,
   the same sum as one step a byte (the arithmetic wraps alike): the four
   products of a group do not wait for one another, so a long text hashes
   at a fraction of the time of the one chain of multiplications. */
unsigned long HashSymbol(const char *word, unsigned long range)
  {
   constexpr std::uint32_t power1 = 127u, power2 = power1 * power1, power3 = power2 * power1,
                           power4 = power3 * power1;
   auto value = [word](std::size_t i) { return (std::uint32_t) (int) (signed char) word[i]; };

   std::size_t length = std::strlen(word);
   std::uint32_t h = 0;
   std::size_t i = 0;
   for ( ; i + 4 <= length; i += 4)
     {
      h = (h * power4) + (value(i) * power3) + (value(i + 1) * power2) + (value(i + 2) * power1) +
          value(i + 3);
     }
   for ( ; i < length; i++) h = HashStep(h, word[i]);
   return h % range;
  }

/* The bytes of the IEEE 754 representation, lowest first. */
unsigned long HashFloat(double number, unsigned long range)
  {
   std::uint64_t bits;
   std::memcpy(&bits, &number, sizeof(bits));
   std::uint32_t h = 0;
   for (unsigned i = 0; i < sizeof(bits); i++)
     { h = HashStep(h, (char) ((bits >> (8 * i)) & 0xFF)); }
   return h % range;
  }

unsigned long HashInteger(vorteInteger number, unsigned long range)
  {
   std::uint32_t magnitude = (number < 0) ? (0u - (std::uint32_t) number) : (std::uint32_t) number;
   return magnitude % range;
  }

/* Whole 4-byte words are read little-endian; the remaining bytes count as
   signed values. */
unsigned long HashBitMap(const char *word, unsigned long range, unsigned length)
  {
   const unsigned char *bytes = (const unsigned char *) word;
   std::uint32_t h = 0;
   unsigned i = 0;
   for ( ; i + 4 <= length; i += 4)
     {
      h += (std::uint32_t) bytes[i] | ((std::uint32_t) bytes[i + 1] << 8) |
           ((std::uint32_t) bytes[i + 2] << 16) | ((std::uint32_t) bytes[i + 3] << 24);
     }
   for ( ; i < length; i++) h += (std::uint32_t) (int) (signed char) word[i];
   return h % range;
  }

void DecrementSymbolCount(void *theEnv, struct symbolHashNode *theValue)
  {
   DecrementAtomCount(theEnv, theValue, &SymbolData(theEnv)->EphemeralSymbolList,
                      AVERAGE_STRING_SIZE, 3, 4);
  }

void DecrementFloatCount(void *theEnv, struct floatHashNode *theValue)
  {
   DecrementAtomCount(theEnv, theValue, &SymbolData(theEnv)->EphemeralFloatList, 0, 5, 5);
  }

void DecrementIntegerCount(void *theEnv, struct integerHashNode *theValue)
  {
   DecrementAtomCount(theEnv, theValue, &SymbolData(theEnv)->EphemeralIntegerList, 0, 6, 6);
  }

void DecrementBitMapCount(void *theEnv, struct bitMapHashNode *theValue)
  {
   DecrementAtomCount(theEnv, theValue, &SymbolData(theEnv)->EphemeralBitMapList,
                      AVERAGE_BITMAP_SIZE, 7, 8);
  }

void RemoveEphemeralAtoms(void *theEnv)
  {
   struct symbolData *theData = SymbolData(theEnv);
   RemoveEphemeralHashNodes<struct symbolHashNode>(theEnv, &theData->EphemeralSymbolList,
                                                   &theData->SettledSymbols, AVERAGE_STRING_SIZE);
   RemoveEphemeralHashNodes<struct floatHashNode>(theEnv, &theData->EphemeralFloatList,
                                                  &theData->SettledFloats, 0);
   RemoveEphemeralHashNodes<struct integerHashNode>(theEnv, &theData->EphemeralIntegerList,
                                                    &theData->SettledIntegers, 0);
   RemoveEphemeralHashNodes<struct bitMapHashNode>(theEnv, &theData->EphemeralBitMapList,
                                                   &theData->SettledBitMaps, AVERAGE_BITMAP_SIZE);
  }

struct symbolHashNode **GetSymbolTable(void *theEnv)
  { return SymbolData(theEnv)->SymbolTable; }

void SetSymbolTable(void *theEnv, struct symbolHashNode **value)
  {
   SymbolData(theEnv)->SymbolTable = value;
   ChainIndexDrop(theEnv, &SymbolData(theEnv)->SymbolIndex);
  }

struct floatHashNode **GetFloatTable(void *theEnv)
  { return SymbolData(theEnv)->FloatTable; }

void SetFloatTable(void *theEnv, struct floatHashNode **value)
  {
   SymbolData(theEnv)->FloatTable = value;
   ChainIndexDrop(theEnv, &SymbolData(theEnv)->FloatIndex);
  }

struct integerHashNode **GetIntegerTable(void *theEnv)
  { return SymbolData(theEnv)->IntegerTable; }

void SetIntegerTable(void *theEnv, struct integerHashNode **value)
  {
   SymbolData(theEnv)->IntegerTable = value;
   ChainIndexDrop(theEnv, &SymbolData(theEnv)->IntegerIndex);
  }

struct bitMapHashNode **GetBitMapTable(void *theEnv)
  { return SymbolData(theEnv)->BitMapTable; }

void SetBitMapTable(void *theEnv, struct bitMapHashNode **value)
  {
   SymbolData(theEnv)->BitMapTable = value;
   ChainIndexDrop(theEnv, &SymbolData(theEnv)->BitMapIndex);
  }

void RefreshSpecialSymbols(void *theEnv)
  {
   struct symbolData *theData = SymbolData(theEnv);
   theData->TrueSymbol = FindSymbolHN(theEnv, "TRUE");
   theData->FalseSymbol = FindSymbolHN(theEnv, "FALSE");
   theData->PositiveInfinity = FindSymbolHN(theEnv, "+oo");
   theData->NegativeInfinity = FindSymbolHN(theEnv, "-oo");
   theData->IntegerZero = FindLongHN(theEnv, 0);
  }

/* Every table is numbered even after one overflowed, so that all four
   reports appear; the result tells the writer to abandon its file. */
intBool SetAtomicValueIndices(void *theEnv, int setAll)
  {
   struct symbolData *theData = SymbolData(theEnv);
   intBool result = NumberAtoms(theEnv, theData->SymbolTable, SYMBOL_HASH_SIZE, setAll, 667);
   result = NumberAtoms(theEnv, theData->FloatTable, FLOAT_HASH_SIZE, setAll, 668) && result;
   result = NumberAtoms(theEnv, theData->IntegerTable, INTEGER_HASH_SIZE, setAll, 669) && result;
   result = NumberAtoms(theEnv, theData->BitMapTable, BITMAP_HASH_SIZE, setAll, 670) && result;
   return result;
  }

void RestoreAtomicValueBuckets(void *theEnv)
  {
   struct symbolData *theData = SymbolData(theEnv);
   RestoreBuckets(theData->SymbolTable, SYMBOL_HASH_SIZE);
   RestoreBuckets(theData->FloatTable, FLOAT_HASH_SIZE);
   RestoreBuckets(theData->IntegerTable, INTEGER_HASH_SIZE);
   RestoreBuckets(theData->BitMapTable, BITMAP_HASH_SIZE);
  }

SYMBOL_HN *GetNextSymbolMatch(void *theEnv, const char *searchString, size_t searchLength,
                              SYMBOL_HN *prevSymbol, int anywhere, size_t *commonPrefixLength)
  {
   struct symbolHashNode **table = SymbolData(theEnv)->SymbolTable;
   unsigned long bucket = (prevSymbol != nullptr) ? prevSymbol->bucket : 0;
   struct symbolHashNode *node = (prevSymbol != nullptr) ? prevSymbol->next : table[0];

   for (;;)
     {
      while (node == nullptr)
        {
         if (++bucket >= SYMBOL_HASH_SIZE) return nullptr;
         node = table[bucket];
        }
      if (IsCompletionCandidate(node) &&
          CompletionMatch(searchString, searchLength, prevSymbol, node, anywhere, commonPrefixLength))
        { return node; }
      node = node->next;
     }
  }

/* The list holds the last match first. */
struct symbolMatch *FindSymbolMatches(void *theEnv, const char *searchString,
                                      unsigned *numberOfMatches, size_t *commonPrefixLength)
  {
   struct symbolMatch *list = nullptr;
   size_t searchLength = std::strlen(searchString);
   *numberOfMatches = 0;

   SYMBOL_HN *match = GetNextSymbolMatch(theEnv, searchString, searchLength, nullptr, FALSE,
                                         commonPrefixLength);
   while (match != nullptr)
     {
      struct symbolMatch *cell = get_struct(theEnv, symbolMatch);
      cell->match = match;
      cell->next = list;
      list = cell;
      (*numberOfMatches)++;
      match = GetNextSymbolMatch(theEnv, searchString, searchLength, match, FALSE,
                                 commonPrefixLength);
     }
   return list;
  }

void ReturnSymbolMatches(void *theEnv, struct symbolMatch *listOfMatches)
  {
   ReturnStructChain(theEnv, listOfMatches);
  }

const char *StringWithinString(const char *cs, const char *ct)
  {
   if (*ct == '\0') return nullptr;
   return std::strstr(cs, ct);
  }

size_t CommonPrefixLength(const char *cs, const char *ct)
  {
   size_t i = 0;
   while ((cs[i] != '\0') && (cs[i] == ct[i])) i++;
   return i;
  }

void ClearBitString(void *vTheBitMap, unsigned length)
  {
   std::memset(vTheBitMap, 0, length);
  }

namespace
  {
   template <typename Node>
   bool IndexAgrees(void *theEnv)
     {
      atomTable<Node> kind = IndexedTable<Node>(theEnv);
      return ChainIndexAgrees(kind.index, kind.table, kind.size, nodeIndexHash());
     }
  }

intBool AtomIndexesAgree(void *theEnv)
  {
   return IndexAgrees<struct symbolHashNode>(theEnv) && IndexAgrees<struct floatHashNode>(theEnv) &&
          IndexAgrees<struct integerHashNode>(theEnv) && IndexAgrees<struct bitMapHashNode>(theEnv);
  }
