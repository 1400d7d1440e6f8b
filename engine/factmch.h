#ifndef VORTE_FACTMCH_H
#define VORTE_FACTMCH_H

/*
 * Matching a fact through its template's pattern network: node tests are
 * evaluated level by level, multifield restrictions are tried at every
 * length (longest first) with a chain of multifield markers recording how
 * each was bound, and every satisfied terminal node hands the fact to the
 * join network as an alpha match.
 *
 * A fact that fails a constant test passes over the siblings after it
 * whose constant tests it fails too, which have no effect: node by node
 * while the run is short, and through an index of the level by its
 * equality constants (levelidx.h) once the run reaches
 * FactData.ConstantLevelThreshold siblings. The pattern builder tells the
 * index of every node it puts into a level or frees.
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

/* The default of FactData.ConstantLevelThreshold. */
#define CONSTANT_LEVEL_THRESHOLD 16

/* A node put at the front of its level; a node about to be freed; every
   network going at once (an image cleared, the environment torn down). */
void ConstantLevelNodeAdded(void *theEnv, struct factPatternNode *theNode);
void ConstantLevelNodeFreed(void *theEnv, struct factPatternNode *theNode);
void DropConstantLevels(void *theEnv);

#endif
