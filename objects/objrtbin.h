#ifndef VORTE_OBJRTBIN_H
#define VORTE_OBJRTBIN_H

/*
 * The "object patterns" item of binary images: the object pattern network
 * as one 32-byte record per terminal node, in terminal-list order, then one
 * per intermediate node in depth-first order (a node, the level below it,
 * its later siblings). A loaded network lives in the two blocks of this
 * record; its terminal list and root are the first entries of each.
 *
 * A load refuses a network whose links disagree with that numbering (the
 * level below right after its node, later siblings and next terminals
 * further on, the level above and earlier siblings before), whose link
 * partners disagree, or whose terminal nodes name bit maps of the wrong
 * size, classes the image lacks or slots those classes lack (tested by the
 * nodes above them or read by those nodes' tests and by the right hash;
 * is-a and name only where the record answers them without a slot), and
 * one whose joins read instances of patterns they do not hold: no image
 * can make matching or tear-down loop or read past a class's slots. The
 * offsets into multifield slots are bounded only by the lengths the slots
 * have when matched, and the fetches and tests check them there.
 */

#include <cstdio>

#include "envrnmnt.h"

struct objectAlphaNode;
struct objectPatternNode;

struct objectReteBinaryData
  {
   long AlphaNodeCount;
   long PatternNodeCount;
   struct objectAlphaNode *AlphaArray;
   struct objectPatternNode *PatternArray;
  };

inline struct objectReteBinaryData *ObjectReteBinaryData(void *theEnv)
  { return (struct objectReteBinaryData *) GetEnvironmentData(theEnv, OBJECT_RETE_BINARY_DATA); }

void SetupObjectPatternsBload(void *theEnv);
/* After the classes of an image are loaded: TRUE when every class of a
   terminal node's class map is loaded and has every slot that its
   pattern's nodes test and that their tests and the terminal node's right
   hash read, and every instance fetch and comparison of the join network
   names a pattern from the object network that its join holds and a slot
   every class of that pattern has, so that matching finds each slot it
   reads (reports why not). */
intBool ObjectNetworkFitsClasses(void *theEnv);

/* Numbers the terminal nodes in terminal-list order and the intermediate
   nodes depth-first, from 0 (their bsaveID); the counts are stored
   through the pointers. */
void NumberObjectPatternNodes(void *theEnv, long *alphaCount, long *patternCount);
#endif
