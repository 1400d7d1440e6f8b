#ifndef VORTE_OBJRTIDX_H
#define VORTE_OBJRTIDX_H

/*
 * The index of the long runs of constant equality tests in the object
 * pattern network. A level of many rules' patterns on one slot is a group
 * whose constant equality tests come last (objrtbld.h). When all of them
 * read the field the same way (one packed record) and each tests its own
 * constant, an instance passes at most one of them, and once it has passed
 * one the matcher skips the others (they are blocked). The index finds,
 * for the field an instance holds, the one node of the run whose constant
 * it is, so that the walk goes from the first node of the run it enters
 * straight to that node and then past the end of the run: every node it
 * passes over would fail or be blocked, so the nodes the walk processes,
 * and the order of the alpha matches they make, stay the walk's.
 *
 * Environment data that no image or generated file sees. A run is looked
 * at the first time a walk that primes no rule enters it, and indexed when
 * it holds at least ObjectReteData.ConstantIndexThreshold nodes; the whole
 * index is dropped whenever the network changes (a pattern placed or
 * detached, an image loaded or cleared, the network of generated C
 * installed) and freed with the environment.
 */

#include "objrtfnx.h"

struct objectPatternNode;
struct indexedConstantRun;

/* The runs shorter than this are walked. */
#define OBJECT_CONSTANT_INDEX_THRESHOLD 8

/* A node of an indexed run and its place in the run (from 0). */
struct constantRunPlace
  {
   const struct indexedConstantRun *run;
   unsigned place;
  };

/* The place of a node whose test is a constant equality test in the run
   of its group's constant equality tests, the run indexed the first time;
   no run when the run is not indexed. */
struct constantRunPlace ConstantRunPlaceOf(void *theEnv, struct objectPatternNode *node);
/* The node of the run, at the place given or after it, whose constant is
   the field; none when there is no such node. */
struct objectPatternNode *RunNodeHolding(const struct constantRunPlace &at, const struct testedField &field);
/* The last node of the run: the last of its group. */
struct objectPatternNode *LastOfRun(const struct indexedConstantRun *run);
/* TRUE when the run, from the node at the place given to its end, is as
   the index holds it, and every node of it but the holder (if any) tests
   another constant than the field: what the checking build asserts before
   the walk passes over them. */
bool IndexedRunAgrees(const struct constantRunPlace &at, const struct objectPatternNode *from,
                      const struct objectPatternNode *holder, const struct testedField &field);

/* The number of runs the index holds. */
unsigned IndexedConstantRuns(void *theEnv);
/* The network changed: the index goes, runs are indexed again as walks
   enter them. */
void DropObjectConstantIndex(void *theEnv);

#endif
