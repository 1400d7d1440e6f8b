#ifndef VORTE_FACTBLD_H
#define VORTE_FACTBLD_H

/*
 * The fact pattern network: every deftemplate owns a discrimination network
 * of pattern nodes that filters its facts before they reach the join
 * network. This module registers the "facts" pattern parser, places a
 * parsed and analysed pattern into its template's network (sharing the
 * nodes whose tests are identical), and detaches a pattern's nodes when the
 * last join that enters it goes.
 *
 * The nodes of one level are siblings (leftNode, rightNode); a node's
 * nextLevel is the first node of the level below and lastLevel the node
 * above. A node tests one restriction of one slot: whichSlot is the 0-based
 * slot, whichField the 1-based position of the restriction within a
 * multifield slot (0 for single-field slots and the relation node), and
 * leaveFields the number of single-field restrictions after it in that
 * slot.
 */

#include "evaluatn.h"
#include "expressn.h"
#include "reteutil.h"

struct lhsParseNode;

struct factPatternNode
  {
   struct patternNodeHeader header;
   long bsaveID;
   unsigned short whichField;
   unsigned short whichSlot;
   unsigned short leaveFields;
   struct expr *networkTest;
   struct factPatternNode *nextLevel;
   struct factPatternNode *lastLevel;
   struct factPatternNode *leftNode;
   struct factPatternNode *rightNode;
  };

void InitializeFactPatterns(void *theEnv);
/* The header of the pattern's terminal node. */
struct patternNodeHeader *PlaceFactPattern(void *theEnv, struct lhsParseNode *thePattern);
void DetachFactPattern(void *theEnv, struct patternNodeHeader *theHeader);
/* Frees the index that placing patterns searches levels with (environment
   tear-down). */
void DropPatternNodeIndex(void *theEnv);
/* Frees a whole network at environment teardown. */
void DestroyFactPatternNetwork(void *theEnv, struct factPatternNode *thePattern);

#endif
