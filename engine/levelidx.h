#ifndef VORTE_LEVELIDX_H
#define VORTE_LEVELIDX_H

/*
 * Levels of a pattern network indexed by their equality constants. When
 * many rules test one place of an entity against constants of their own,
 * those tests are siblings of one level, which an entity walks in sibling
 * order: that order is the order of the alpha matches, and so of the
 * activations, and it must stay. A walk that has failed a constant test at
 * a sibling may ask the index for the nearest later sibling that it must
 * visit: one that is not an equality constant (a negated constant, any
 * other test, a multifield node, no test at all), or an equality constant
 * whose constant is the entity's value at the place it tests. Every sibling
 * passed over fails its constant test, which has no effect and signals no
 * error, so passing it over changes nothing but the cost.
 *
 * The siblings of an indexed level are numbered from the last one, 0, to
 * the first: a new sibling, which a network puts at the front of its level,
 * takes the next number, so that every list below stays in order by being
 * appended to. A level keeps the numbers of its other siblings in one list,
 * and those of its equality constants in a list for each place and
 * constant; the nearest later sibling that a list holds is found by halves.
 * A place is what the network makes of it, a kind (the type of the test)
 * and a record (its packed argument), which the index only compares; the
 * entity's value at a place is read by a function that the walk hands in.
 *
 * The network keeps its index in step: a node put at the front of an
 * indexed level enters it, a node that is freed leaves it (a level whose
 * last node goes is forgotten), and the whole index is dropped when the
 * networks go at once. The index holds no record of the network's: it
 * lives in environment data that no image or generated file sees, and it
 * reads no node, so it may be dropped after the nodes are freed.
 */

#include <cstddef>
#include <cstdint>

/* Where an equality constant reads the entity. */
struct levelIndexPlace
  {
   unsigned short kind;
   const void *record;
  };

/* A value as the in-line constant tests compare it: type and atom. */
struct levelIndexValue
  {
   unsigned short type;
   const void *value;
  };

/* What the network tells the index of a sibling: whether it is an
   equality constant, and then its place and constant. */
struct levelIndexSibling
  {
   bool equalityConstant;
   struct levelIndexPlace place;
   struct levelIndexValue constant;
  };

/* How the network shows its nodes: the sibling after a node (none for the
   last of its level), and what a node is. */
struct levelIndexNetwork
  {
   const void *(*rightSibling)(const void *node);
   struct levelIndexSibling (*describe)(const void *node);
  };

/* Reads the entity's value at a place into *value; FALSE when the entity
   has none there (a field beyond the end of a multifield), which no
   equality constant of that place then equals. */
typedef bool levelIndexValueReader(const struct levelIndexPlace &place, const void *entity,
                                   struct levelIndexValue *value);

struct levelIndex;

/* Whether the node's level is indexed. */
bool LevelIsIndexed(const struct levelIndex *index, const void *node);

/* Indexes the level that begins with firstNode, making the index when
   *index is none; the level must not be indexed yet. */
void IndexLevel(struct levelIndex **index, const struct levelIndexNetwork &network, const void *firstNode);

/* A node the network put at the front of its level, before oldFirst (none
   when it makes a new level): it enters the index when that level is
   indexed. */
void LevelIndexAddFirst(struct levelIndex *index, const struct levelIndexNetwork &network, const void *node,
                        const void *oldFirst);

/* A node that is about to be freed leaves the index. */
void LevelIndexRemove(struct levelIndex *index, const void *node);

/* Frees the index; *index becomes none. */
void DropLevelIndex(struct levelIndex **index);

/* For a node of an indexed level at which the entity failed a constant
   test: the nearest later sibling that the walk must visit, or none when
   every later sibling fails its constant test. */
const void *LevelIndexNextCandidate(const struct levelIndex *index, const void *node, const void *entity,
                                    levelIndexValueReader *valueAt);

#endif
