#ifndef VORTE_RULEBIN_H
#define VORTE_RULEBIN_H

/*
 * The "defrule" item of binary images: every defrule module item, every
 * rule disjunct (44-byte records) and every join of the network (36-byte
 * records), and the 12-byte pattern node header that the pattern networks
 * write in front of each of their nodes. The item comes first in an image,
 * so the joins exist when the pattern networks link their headers to them.
 * A load checks that the joins' depths agree with their inputs; each
 * pattern network checks, once it is loaded, what the join network reads
 * of its entities (LoadedJoinReadsFit).
 */

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "envrnmnt.h"
#include "exprnbin.h"
#include "prccode.h"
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

/* What the tests and fetches at one place of a loaded join network can
   read, by pattern number p (from 0): below patterns, the pattern node
   header that pattern p entered from, or none where its bind holds no
   entity (the blocker of a not join or of a join from the right). With
   rightMatch, the last of them is the right-hand match under test, the
   join's own pattern; the others are binds of the left-hand match. */
struct loadedJoinReads
  {
   unsigned patterns;
   bool rightMatch;
   struct patternNodeHeader *headers[MAXIMUM_JOIN_DEPTH];
  };

/* The header of pattern p where reads lets a test read it, else none. */
inline struct patternNodeHeader *ReadablePattern(const struct loadedJoinReads &reads, unsigned p)
  { return (p < reads.patterns) ? reads.headers[p] : nullptr; }

/* The right-hand match's pattern, which the fact network's join
   comparisons read on their first side, or none. */
inline struct patternNodeHeader *RightHandPattern(const struct loadedJoinReads &reads)
  { return reads.rightMatch ? ReadablePattern(reads, reads.patterns - 1) : nullptr; }

/* The index of the loaded node whose header theHeader is, among count
   nodes that begin with their header, or -1 when it is none of them. */
template <typename Node>
long LoadedNodeOfHeader(const struct patternNodeHeader *theHeader, const Node *nodes, long count)
  {
   static_assert(offsetof(Node, header) == 0);
   std::uintptr_t at = (std::uintptr_t) theHeader;
   std::uintptr_t first = (std::uintptr_t) nodes;
   if ((theHeader == nullptr) || (at < first) || ((at - first) % sizeof(Node) != 0)) return -1;
   std::uintptr_t index = (at - first) / sizeof(Node);
   return (index < (std::uintptr_t) count) ? (long) index : -1L;
  }

/* Whether fits accepts every node of theExpression (arguments and
   following arguments included) read with reads. */
template <typename Fits>
bool ExpressionReadsFit(struct expr *theExpression, const struct loadedJoinReads &reads, Fits fits)
  {
   for (; theExpression != nullptr; theExpression = theExpression->nextArg)
     {
      if (! fits(theExpression, reads) || ! ExpressionReadsFit(theExpression->argList, reads, fits)) return false;
     }
   return true;
  }

/* The fits for the tests and right hashes of a pattern network, made
   from those of its own reads: they run while an entity of that network is
   matched, outside any procedure, handler or join, so fits decides the
   nodes of that network's codes (OwnNetworkCode), and any other node may
   read no more than code run by a command. */
template <bool (*OwnNetworkCode)(unsigned short), typename Fits>
auto PatternTestFits(Fits fits)
  {
   return [fits](struct expr *theNode, const struct loadedJoinReads &reads)
     { return OwnNetworkCode(theNode->type) ? fits(theNode, reads) : ProcReferenceFits(theNode, NoFrame()); };
  }

/* Where a loaded join network evaluates expressions: a join's test, with
   the right-hand match; its left hash, with the left-hand match alone;
   the actions of the rule it completes, with the rule's basis. */
enum joinReadPlace { AT_JOIN_TEST, AT_LEFT_HASH, AT_ACTIONS };

/* What theJoin's expressions read at place; a join of a loaded image
   whose depths agree (the load checks them first). */
void LoadedJoinReads(struct joinNode *theJoin, enum joinReadPlace place, struct loadedJoinReads *reads);

/* Whether fits accepts every node of every loaded join's test and left
   hash and of every loaded rule's actions, each read where it is
   evaluated. */
template <typename Fits>
bool LoadedJoinReadsFit(void *theEnv, Fits fits)
  {
   struct defruleBinaryData *data = DefruleBinaryData(theEnv);
   struct loadedJoinReads reads;
   for (long i = 0; i < data->NumberOfJoins; i++)
     {
      struct joinNode *theJoin = &data->JoinArray[i];
      LoadedJoinReads(theJoin, AT_JOIN_TEST, &reads);
      if (! ExpressionReadsFit(theJoin->networkTest, reads, fits)) return false;
      LoadedJoinReads(theJoin, AT_LEFT_HASH, &reads);
      if (! ExpressionReadsFit(theJoin->leftHash, reads, fits)) return false;
     }
   for (long i = 0; i < data->NumberOfDefrules; i++)
     {
      struct defrule *theRule = &data->DefruleArray[i];
      LoadedJoinReads(theRule->lastJoin, AT_ACTIONS, &reads);
      if (! ExpressionReadsFit(theRule->actions, reads, fits)) return false;
     }
   return true;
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
