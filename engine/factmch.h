#ifndef VORTE_FACTMCH_H
#define VORTE_FACTMCH_H

/*
 * Matching a fact through its template's pattern network: node tests are
 * evaluated level by level, multifield restrictions are tried at every
 * length (longest first) with a chain of multifield markers recording how
 * each was bound, and every satisfied terminal node hands the fact to the
 * join network as an alpha match.
 */

#include "evaluatn.h"
#include "reteutil.h"

struct fact;
struct factPatternNode;

/* Drives a fact through the network from a node; offset is the number of
   fields that the multifield restrictions bound so far in the starting
   node's slot use beyond one each, markers the chain of their bindings and
   endMark its last entry. */
void FactPatternMatch(void *theEnv, struct fact *theFact, struct factPatternNode *patternPtr,
                      int offset, struct multifieldMarker *markers,
                      struct multifieldMarker *endMark);
void MarkFactPatternForIncrementalReset(void *theEnv, struct patternNodeHeader *theHeader,
                                        int value);
void FactsIncrementalReset(void *theEnv);
/* Frees the record of the nodes marked for priming (environment
   tear-down). */
void DropPrimingWalk(void *theEnv);

#endif
