#ifndef VORTE_RULEBLD_H
#define VORTE_RULEBLD_H

/*
 * Building the joins of a rule disjunct from its analysed conditions: each
 * pattern is placed in its pattern network by its pattern parser, and the
 * joins that enter it are shared with existing rules as long as the leading
 * conditions agree, then created for the rest of the disjunct.
 */

#include "evaluatn.h"
#include "expressn.h"
#include "reteutil.h"

struct lhsParseNode;

/* The disjunct's last join, or none for an empty list of conditions. */
struct joinNode *ConstructJoins(void *theEnv, int logicalJoin, struct lhsParseNode *theLHS);
struct joinNode *CreateNewJoin(void *theEnv, struct expr *joinTest, struct joinNode *lhsEntryStruct,
                               void *rhsEntryStruct, int joinFromTheRight, int negatedRHSPattern,
                               struct expr *leftHash);
void AttachTestCEsToPatternCEs(void *theEnv, struct lhsParseNode *theLHS);
/* Unlink a join about to be freed from the entry joins of its pattern node
   (a join that enters one) or from the successors of the join before it
   (a join that is not a first join). */
void UnlinkEntryJoin(void *theEnv, struct joinNode *theJoin);
void UnlinkSuccessorJoin(void *theEnv, struct joinNode *theJoin);
/* Frees the index of long join lists that searches for a join to share
   and unlinking use (environment tear-down). */
void DropJoinShareIndex(void *theEnv);

#endif
