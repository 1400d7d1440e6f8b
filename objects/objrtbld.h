#ifndef VORTE_OBJRTBLD_H
#define VORTE_OBJRTBLD_H

/*
 * Object patterns in rules: the pattern parser "objects" and the object
 * pattern network it places patterns in.
 *
 * A rule condition (object <restriction>*) is read into a list of parse
 * nodes, one per restriction: is-a (the instance's class), name (the
 * instance's name) or a slot, each holding the field restriction of the
 * rule language (a multifield slot holds its items below it). With the
 * list goes the pattern's class bit map, the set of classes whose instances
 * can ever match it: concrete, reactive classes in scope of the current
 * module that have every restricted slot as a reactive slot, narrowed by
 * the is-a restriction and, after the rule's analysis, by the slots'
 * constraints. Class maps are fixed when the rule is parsed: a class
 * defined afterwards is not matched by the rule.
 *
 * The object pattern network is one tree for all classes. An intermediate
 * node tests one field of one slot (or the is-a or name field); siblings
 * of a level are alternatives, and the nodes of one level that test the
 * same slot and field form a group in which the constant equality tests
 * come last. Terminal nodes hang from the node of their pattern's last
 * test; each holds the pattern node header through which the join network
 * is entered, the pattern's class bit map and the bit map of the slots the
 * pattern restricts, so that a change of an instance visits only the
 * patterns it can affect. Patterns share every node whose tests agree from
 * the top; a node lives while some terminal node hangs below it.
 */

#include <cstdint>

#include "envrnmnt.h"
#include "expressn.h"
#include "objrtgen.h"
#include "reteutil.h"
#include "symbol.h"

struct instance;
struct lhsParseNode;

/*
 * A set of ids: class ids (a class bit map) or slot-name ids (a slot bit
 * map). Bit N is bit N mod 8, least significant first, of map byte N / 8.
 * A record for the highest id maxid takes ClassBitMapSize(maxid) bytes:
 * that size is used for its allocation, its release and its atom. A kept
 * map is a bit-map atom holding a packed record (maxid is the highest id
 * set, 0 when none is), shared through the atom's count.
 */
struct classBitMap
  {
   unsigned short maxid;
   char map[1];
  };

typedef struct classBitMap CLASS_BITMAP;
typedef struct classBitMap SLOT_BITMAP;

inline unsigned ClassBitMapSize(unsigned maxid)
  { return maxid / 8 + 4; }

inline struct classBitMap *BitMapOfAtom(struct bitMapHashNode *atom)
  { return (struct classBitMap *) ValueToBitMap(atom); }

/* TRUE when the id is within the map and set in it. */
inline bool BitMapHolds(const struct classBitMap *bmp, unsigned id)
  { return (id <= bmp->maxid) && ((bmp->map[id / 8] & (1 << (id % 8))) != 0); }

/* An intermediate node of the object pattern network. */
struct objectPatternNode
  {
   /* Set while matching when the node's constant equality test passed:
      later nodes of its group that read the same field the same way are
      skipped. */
   unsigned int blocked : 1;
   /* The node binds a multifield item of a multifield slot. */
   unsigned int multifieldNode : 1;
   /* The node is the last item tested in its multifield slot: a
      multifield item takes the fields up to leaveFields before the end, a
      single-field item must be the field leaveFields before the end. */
   unsigned int endSlot : 1;
   /* The field tested: 0 for is-a and name restrictions, 1 for a
      single-field slot, the item's position (from 1) in a multifield
      slot. */
   unsigned int whichField : 8;
   /* Single-field items after this one in its slot. */
   unsigned int leaveFields : 8;
   std::uint32_t matchTimeTag;
   std::int32_t slotNameID;
   struct expr *networkTest;
   struct objectPatternNode *nextLevel;
   struct objectPatternNode *lastLevel;
   struct objectPatternNode *leftNode;
   struct objectPatternNode *rightNode;
   struct objectAlphaNode *alphaNode;
   std::int32_t bsaveID;
  };

typedef struct objectPatternNode OBJECT_PATTERN_NODE;

/* The nodes of a level that test the same field of the same slot form a
   group. */
inline bool SameGroup(const struct objectPatternNode *node, std::int32_t slotNameID, unsigned whichField)
  { return (node->slotNameID == slotNameID) && (node->whichField == whichField); }

/* The first node of a level (the network's top level for no parent). */
struct objectPatternNode *&FirstOfLevel(void *theEnv, struct objectPatternNode *parent);

/* A constant equality test (OBJ_PN_CONSTANT with its pass bit set): such
   tests come last in their group, and one that passes lets the matcher
   skip the group's other constant tests of the same field. */
inline bool IsConstantEquality(const struct expr *theTest)
  {
   return (theTest != nullptr) && (theTest->type == OBJ_PN_CONSTANT) &&
          UnpackObjectCmpPNConstant(ValueToBitMap(theTest->value)).pass;
  }

/* A terminal node: the end of one pattern. */
struct objectAlphaNode
  {
   struct patternNodeHeader header;
   std::uint32_t matchTimeTag;
   struct bitMapHashNode *classbmp;
   /* None when the pattern restricts no slot but is-a and name. */
   struct bitMapHashNode *slotbmp;
   struct objectPatternNode *patternNode;
   struct objectAlphaNode *nxtInGroup;
   struct objectAlphaNode *nxtTerminal;
   std::int32_t bsaveID;
  };

typedef struct objectAlphaNode OBJECT_ALPHA_NODE;

/* The last step of the object system's set-up: the pattern parser
   "objects", the reserved symbol "object", the user function
   "object-pattern-match-delay" and the network's primitives. */
void SetupObjectPatternStuff(void *theEnv);

/* Class bit maps. A working map comes from the pools, zero-filled, with
   the bits of every concrete, reactive class in scope of the current
   module when set is TRUE (a maxid of -1 counts as 0). */
struct classBitMap *NewClassBitMap(void *theEnv, int maxid, int set);
void InitializeClassBitMap(void *theEnv, struct classBitMap *bmp, int set);
void DeleteIntermediateClassBitMap(void *theEnv, struct classBitMap *bmp);
/* Sharing and releasing a kept map (a bit-map atom, or none). */
void *CopyClassBitMap(void *theEnv, void *gset);
void DeleteClassBitMap(void *theEnv, void *gset);
/* Adds offset (+1 or -1) to the busy count of every class of the kept
   map; nothing while a clear runs. */
void MarkBitMapClassesBusy(void *theEnv, struct bitMapHashNode *bmphn, int offset);
intBool EmptyClassBitMap(struct classBitMap *bmp);
intBool IdenticalClassBitMap(struct classBitMap *cs1, struct classBitMap *cs2);
/* cs1 = cs1 AND cs2, cs1 = cs1 OR cs2, over the bytes of cs2. */
void IntersectClassBitMaps(struct classBitMap *cs1, struct classBitMap *cs2);
void UnionClassBitMaps(struct classBitMap *cs1, struct classBitMap *cs2);
/* The map with maxid lowered to its highest set bit: the same map or a new
   one, the old one freed. */
struct classBitMap *PackClassBitMap(void *theEnv, struct classBitMap *oldset);

/* The operations of the pattern parser. */
int PatternParserFind(struct symbolHashNode *value);
struct lhsParseNode *ObjectLHSParse(void *theEnv, const char *readSource, struct token *lastToken,
                                    int recognized);
int ReorderAndAnalyzeObjectPattern(void *theEnv, struct lhsParseNode *topNode);
struct lhsParseNode *CreateInitialObjectPattern(void *theEnv);
struct patternNodeHeader *PlaceObjectPattern(void *theEnv, struct lhsParseNode *thePattern);
void DetachObjectPattern(void *theEnv, struct patternNodeHeader *thePattern);
void MarkObjectPtnIncrementalReset(void *theEnv, struct patternNodeHeader *theHeader, int value);
void ObjectIncrementalReset(void *theEnv);

/* The argument parser of object-pattern-match-delay: the actions up to the
   closing parenthesis; none after an error. */
struct expr *ObjectMatchDelayParse(void *theEnv, struct expr *top, const char *infile);

/* Removes the terminal node's entries from the match lists of the
   instances that its alpha memory holds (deleted ones awaiting collection
   among them), then empties the memory. */
void ClearObjectPatternMatches(void *theEnv, struct objectAlphaNode *alphaPtr);
void RemoveObjectPartialMatches(void *theEnv, struct instance *ins, struct patternNodeHeader *phead);

#endif
