#ifndef VORTE_EXPRNBIN_H
#define VORTE_EXPRNBIN_H

/*
 * The expression section of binary images. Expressions are written as
 * 16-byte records in preorder (a node, the subtree of its arguments, its
 * next sibling): first every shared expression of the expression hash
 * table, then the expressions of each item. While an image is written,
 * ExpressionData.ExpressionCount is the running index of the next record;
 * a loaded image keeps its nodes in ExpressionData.LoadedExpressions.
 */

#include <cstddef>
#include <cstdio>
#include <vector>

#include "envrnmnt.h"
#include "expressn.h"

/* The size of one expression record. */
#define BSAVE_EXPRESSION_SIZE 16

/* The values that are atoms of the four tables: numbers, symbols (with
   strings, instance names and global names) and bit maps. Images hold
   these by their index in the atom section. */
enum atomKind { NOT_AN_ATOM, SYMBOL_ATOM, FLOAT_ATOM, INTEGER_ATOM, BITMAP_ATOM };
enum atomKind AtomKindOf(void *theEnv, unsigned short type);

/* The shared expressions in the order images hold them: sorted by what
   they say (types, atom texts and numbers, function and construct names),
   not by where they lie in memory, so that the same constructs give the
   same image in every process. */
std::vector<EXPRESSION_HN *> HashedExpressionsInImageOrder(void *theEnv);
/* Numbers the shared expressions and marks what they need. */
void FindHashedExpressions(void *theEnv);
void BsaveHashedExpressions(void *theEnv, FILE *fp);
/* Writes the records of an expression tree, advancing the running index. */
void BsaveExpression(void *theEnv, struct expr *testPtr, FILE *fp);
/* For find functions: counts an item's expression in the running index and
   marks what it needs. */
void BsaveFindExpression(void *theEnv, struct expr *theExpression);
/* For data writers: the index an item's expression was written at (the
   running index, which then advances past it), or -1 for none. */
long BsaveExpressionIndex(void *theEnv, struct expr *theExpression);

/* Loading: the expression count and the array; the records; the release
   of what the loaded nodes hold. */
intBool AllocateExpressions(void *theEnv);
intBool RefreshExpressions(void *theEnv);
void ClearBloadedExpressions(void *theEnv);
/* The loaded node of an index read from the image, or none for -1; FALSE
   for an index the image does not hold. */
intBool BloadExpression(void *theEnv, long index, struct expr **result);
/* Whether every loaded node of a type from firstType to lastType carries a
   bit map of the size that sizes[type - firstType] gives: the networks read
   their packed test records without looking at the size. */
intBool LoadedPackedRecordsFit(void *theEnv, unsigned short firstType, unsigned short lastType,
                               const std::size_t *sizes);

/* The codes of the fact and the object network's fetches and tests, which
   read the fact or instance that their pattern network is matching or the
   binds of the join under test: evaluated anywhere else, each would read
   what is not there. */
inline bool FactNetworkCode(unsigned short type)
  { return (type >= FACT_PN_CMP1) && (type <= FACT_PN_CONSTANT2); }

inline bool ObjectNetworkCode(unsigned short type)
  { return (type >= OBJ_GET_SLOT_PNVAR1) && (type <= OBJ_JN_CMP3); }

/* The codes of the pattern networks' own fetches and tests, which read
   the entity being matched: of the network codes, the join network's read
   the binds of the join under test instead. */
inline bool PatternNetworkCode(unsigned short type)
  {
   switch (type)
     {
      case FACT_PN_CMP1: case FACT_SLOT_LENGTH: case FACT_PN_VAR1: case FACT_PN_VAR2: case FACT_PN_VAR3:
      case FACT_PN_CONSTANT1: case FACT_PN_CONSTANT2:
      case OBJ_GET_SLOT_PNVAR1: case OBJ_GET_SLOT_PNVAR2: case OBJ_SLOT_LENGTH: case OBJ_PN_CONSTANT:
      case OBJ_PN_CMP1: case OBJ_PN_CMP2: case OBJ_PN_CMP3:
        return true;
      default:
        return false;
     }
  }

#endif
