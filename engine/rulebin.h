#ifndef VORTE_RULEBIN_H
#define VORTE_RULEBIN_H

/*
 * The "defrule" item of binary images: every defrule module item, every
 * rule disjunct (44-byte records) and every join of the network (36-byte
 * records), and the 12-byte pattern node header that the pattern networks
 * write in front of each of their nodes. The item comes first in an image,
 * so the joins exist when the pattern networks link their headers to them.
 */

#include <cstdio>

#include "envrnmnt.h"
#include "reteutil.h"
#include "ruledef.h"

struct defruleBinaryData
  {
   long NumberOfDefruleModules;
   long NumberOfDefrules;
   long NumberOfJoins;
   struct defruleModule *ModuleArray;
   struct defrule *DefruleArray;
   struct joinNode *JoinArray;
  };

inline struct defruleBinaryData *DefruleBinaryData(void *theEnv)
  { return (struct defruleBinaryData *) GetEnvironmentData(theEnv, RULEBIN_DATA); }

#define BSAVE_PATTERN_HEADER_SIZE 12

/* The pattern networks (of facts and of objects) are trees of nodes linked
   by nextLevel, lastLevel, leftNode and rightNode, which images number in
   preorder. */

/* The node after this one in preorder within one network. */
template <typename Node>
Node *NextPatternNodeInPreorder(Node *theNode)
  {
   if (theNode->nextLevel != nullptr) return theNode->nextLevel;
   while ((theNode != nullptr) && (theNode->rightNode == nullptr)) theNode = theNode->lastLevel;
   return (theNode == nullptr) ? nullptr : theNode->rightNode;
  }

/* The image indexes of a node's links point the way preorder allows: the
   level below right after the node, later siblings further on, the earlier
   sibling and the level above before it (-1 for none). */
inline bool PatternLinksInPreorder(long index, long nextLevel, long lastLevel, long leftNode, long rightNode)
  {
   return ((nextLevel == -1) || (nextLevel == index + 1)) && (lastLevel < index) && (leftNode < index) &&
          ((rightNode == -1) || (rightNode > index));
  }

/* Every link of a loaded node has its counterpart: the level below starts
   with a first node that names this one as its level above, and siblings
   name each other and share the level above. */
template <typename Node>
bool PatternLinksAgree(const Node *theNode)
  {
   if ((theNode->nextLevel != nullptr) &&
       ((theNode->nextLevel->lastLevel != theNode) || (theNode->nextLevel->leftNode != nullptr)))
     { return false; }
   if ((theNode->rightNode != nullptr) &&
       ((theNode->rightNode->leftNode != theNode) || (theNode->rightNode->lastLevel != theNode->lastLevel)))
     { return false; }
   return (theNode->leftNode == nullptr) || (theNode->leftNode->rightNode == theNode);
  }

/* The join before this one on the way back from a rule's last join, the
   walk in which images number joins: the group a join from the right is
   entered from, else its left input. */
inline struct joinNode *JoinWalkPrevious(struct joinNode *theJoin)
  {
   return theJoin->joinFromTheRight ? (struct joinNode *) theJoin->rightSideEntryStructure
                                    : theJoin->lastLevel;
  }

void DefruleBinarySetup(void *theEnv);
/* The loaded defrule module item of that module index, or none. */
void *BloadDefruleModuleReference(void *theEnv, int theIndex);

/* After the pattern networks are loaded: TRUE when every join has what it
   is entered from on its right. */
intBool EveryJoinHasItsRightSide(void *theEnv);

/* The pattern node header record: entry join, right hash expression and
   flags. */
void AssignBsavePatternHeaderValues(void *theEnv, FILE *fp, struct patternNodeHeader *theHeader);
/* Rebuilds a header from its record (empty alpha memory, no initialize or
   marked flag) and links the joins it enters to it; FALSE for a record
   that names what the image does not hold. */
intBool UpdatePatternNodeHeader(void *theEnv, const unsigned char *record,
                                struct patternNodeHeader *theHeader);

#endif
