#ifndef VORTE_SYMBOL_H
#define VORTE_SYMBOL_H

/*
 * Atom tables: every symbol, string, instance name, float, integer and bit map
 * exists once per environment as a reference-counted node of a hash table.
 * A node whose count falls to zero waits on an ephemeral list until a
 * collection at a smaller evaluation depth removes it. Lookups go through an
 * index of each table by value (chainidx.h); the tables keep their buckets
 * and chains as they are.
 */

#include "chainidx.h"
#include "envrnmnt.h"

#define SYMBOL_HASH_SIZE  63559
#define FLOAT_HASH_SIZE    8191
#define INTEGER_HASH_SIZE  8191
#define BITMAP_HASH_SIZE   8191

/* Average contents sizes entered into the ephemeral byte estimate. */
#define AVERAGE_STRING_SIZE  10
#define AVERAGE_BITMAP_SIZE   4

/* Kinds handed to RemoveEphemeralHashNodes. */
#define SYMBOL_KIND   0
#define FLOAT_KIND    1
#define INTEGER_KIND  2
#define BITMAP_KIND   3

/* The largest running number that fits the bucket field. */
#define MAXIMUM_ATOM_INDEX ((1UL << 29) - 1)

struct genericHashNode
  {
   struct genericHashNode *next;
   long count;
   int depth;
   unsigned int permanent : 1;
   unsigned int markedEphemeral : 1;
   unsigned int needed : 1;
   unsigned int bucket : 29;
  };

struct symbolHashNode
  {
   struct symbolHashNode *next;
   long count;
   int depth;
   unsigned int permanent : 1;
   unsigned int markedEphemeral : 1;
   unsigned int neededSymbol : 1;
   unsigned int bucket : 29;
   const char *contents;
  };

struct floatHashNode
  {
   struct floatHashNode *next;
   long count;
   int depth;
   unsigned int permanent : 1;
   unsigned int markedEphemeral : 1;
   unsigned int neededFloat : 1;
   unsigned int bucket : 29;
   double contents;
  };

struct integerHashNode
  {
   struct integerHashNode *next;
   long count;
   int depth;
   unsigned int permanent : 1;
   unsigned int markedEphemeral : 1;
   unsigned int neededInteger : 1;
   unsigned int bucket : 29;
   vorteInteger contents;
  };

struct bitMapHashNode
  {
   struct bitMapHashNode *next;
   long count;
   int depth;
   unsigned int permanent : 1;
   unsigned int markedEphemeral : 1;
   unsigned int neededBitMap : 1;
   unsigned int bucket : 29;
   const char *contents;
   unsigned short size;
  };

typedef struct symbolHashNode SYMBOL_HN;
typedef struct floatHashNode FLOAT_HN;
typedef struct integerHashNode INTEGER_HN;
typedef struct bitMapHashNode BITMAP_HN;
typedef struct genericHashNode GENERIC_HN;

struct ephemeron
  {
   struct genericHashNode *associatedValue;
   struct ephemeron *next;
  };

struct symbolMatch
  {
   struct symbolHashNode *match;
   struct symbolMatch *next;
  };

/* The part of an ephemeral list that a removal left: every cell from the
   first on holds a node whose depth is not above the depth of that removal,
   so a removal at that depth or deeper cannot free any of them and stops
   where they begin (cells are only ever pushed at the head). */
struct settledEphemerons
  {
   struct ephemeron *first;
   int depth;
  };

struct symbolData
  {
   struct symbolHashNode *TrueSymbol;
   struct symbolHashNode *FalseSymbol;
   struct symbolHashNode *PositiveInfinity;
   struct symbolHashNode *NegativeInfinity;
   struct integerHashNode *IntegerZero;
   struct symbolHashNode **SymbolTable;
   struct floatHashNode **FloatTable;
   struct integerHashNode **IntegerTable;
   struct bitMapHashNode **BitMapTable;
   struct ephemeron *EphemeralSymbolList;
   struct ephemeron *EphemeralFloatList;
   struct ephemeron *EphemeralIntegerList;
   struct ephemeron *EphemeralBitMapList;
   long NumberOfSymbols;
   long NumberOfFloats;
   long NumberOfIntegers;
   long NumberOfBitMaps;
   struct symbolHashNode **LoadedSymbols;
   struct floatHashNode **LoadedFloats;
   struct integerHashNode **LoadedIntegers;
   struct bitMapHashNode **LoadedBitMaps;
   /* The four tables indexed by value (chainidx.h); replacing a table drops
      its index, which is built again from the new table when next used. */
   struct chainIndex<struct symbolHashNode> SymbolIndex;
   struct chainIndex<struct floatHashNode> FloatIndex;
   struct chainIndex<struct integerHashNode> IntegerIndex;
   struct chainIndex<struct bitMapHashNode> BitMapIndex;
   struct settledEphemerons SettledSymbols;
   struct settledEphemerons SettledFloats;
   struct settledEphemerons SettledIntegers;
   struct settledEphemerons SettledBitMaps;
  };

inline struct symbolData *SymbolData(void *theEnv)
  { return (struct symbolData *) GetEnvironmentData(theEnv, SYMBOL_DATA); }

/* Reading atom nodes. */
#define ValueToString(target) (((struct symbolHashNode *) (target))->contents)
#define ValueToSymbol(target) ((struct symbolHashNode *) (target))
#define ValueToDouble(target) (((struct floatHashNode *) (target))->contents)
#define ValueToLong(target) (((struct integerHashNode *) (target))->contents)
#define ValueToInteger(target) ((int) (((struct integerHashNode *) (target))->contents))
#define ValueToBitMap(target) ((void *) ((struct bitMapHashNode *) (target))->contents)

#define IncrementSymbolCount(theValue) (((SYMBOL_HN *) (theValue))->count++)
#define IncrementFloatCount(theValue) (((FLOAT_HN *) (theValue))->count++)
#define IncrementIntegerCount(theValue) (((INTEGER_HN *) (theValue))->count++)
#define IncrementBitMapCount(theValue) (((BITMAP_HN *) (theValue))->count++)

#define EnvTrueSymbol(theEnv) ((void *) SymbolData(theEnv)->TrueSymbol)
#define EnvFalseSymbol(theEnv) ((void *) SymbolData(theEnv)->FalseSymbol)

void InitializeAtomTables(void *theEnv, struct symbolHashNode **symbolTable,
                          struct floatHashNode **floatTable,
                          struct integerHashNode **integerTable,
                          struct bitMapHashNode **bitmapTable);
void *EnvAddSymbol(void *theEnv, const char *str);
/* The symbol of str with a count held for the caller: for a symbol that an
   environment record keeps for as long as it lives (a reserved word, a
   message name, a delimiter), which no collection may take. */
struct symbolHashNode *KeptSymbol(void *theEnv, const char *str);
void *EnvAddDouble(void *theEnv, double number);
void *EnvAddLong(void *theEnv, vorteInteger number);
void *AddBitMap(void *theEnv, const void *vTheBitMap, unsigned size);
SYMBOL_HN *FindSymbolHN(void *theEnv, const char *str);
INTEGER_HN *FindLongHN(void *theEnv, vorteInteger number);
unsigned long HashSymbol(const char *word, unsigned long range);
unsigned long HashFloat(double number, unsigned long range);
unsigned long HashInteger(vorteInteger number, unsigned long range);
unsigned long HashBitMap(const char *word, unsigned long range, unsigned length);
void DecrementSymbolCount(void *theEnv, struct symbolHashNode *theValue);
void DecrementFloatCount(void *theEnv, struct floatHashNode *theValue);
void DecrementIntegerCount(void *theEnv, struct integerHashNode *theValue);
void DecrementBitMapCount(void *theEnv, struct bitMapHashNode *theValue);
void RemoveEphemeralAtoms(void *theEnv);
struct symbolHashNode **GetSymbolTable(void *theEnv);
void SetSymbolTable(void *theEnv, struct symbolHashNode **value);
struct floatHashNode **GetFloatTable(void *theEnv);
void SetFloatTable(void *theEnv, struct floatHashNode **value);
struct integerHashNode **GetIntegerTable(void *theEnv);
void SetIntegerTable(void *theEnv, struct integerHashNode **value);
struct bitMapHashNode **GetBitMapTable(void *theEnv);
void SetBitMapTable(void *theEnv, struct bitMapHashNode **value);
void RefreshSpecialSymbols(void *theEnv);
/* Numbers the atoms in their bucket fields; FALSE when a number did not fit
   (the image or code being written must then be abandoned). */
intBool SetAtomicValueIndices(void *theEnv, int setAll);
void RestoreAtomicValueBuckets(void *theEnv);
SYMBOL_HN *GetNextSymbolMatch(void *theEnv, const char *searchString, size_t searchLength,
                              SYMBOL_HN *prevSymbol, int anywhere, size_t *commonPrefixLength);
struct symbolMatch *FindSymbolMatches(void *theEnv, const char *searchString,
                                      unsigned *numberOfMatches, size_t *commonPrefixLength);
void ReturnSymbolMatches(void *theEnv, struct symbolMatch *listOfMatches);
const char *StringWithinString(const char *cs, const char *ct);
size_t CommonPrefixLength(const char *cs, const char *ct);
void ClearBitString(void *vTheBitMap, unsigned length);
/* Whether the indexes by value hold exactly the nodes of the four tables,
   in their chains; for checks. */
intBool AtomIndexesAgree(void *theEnv);

#endif
