#ifndef VORTE_FACTBIN_H
#define VORTE_FACTBIN_H

/*
 * The "facts" item of binary images: the fact pattern networks of all
 * deftemplates, as one 40-byte record per node (the pattern node header,
 * the slot and field tested, the test and the four links), numbered in
 * preorder: a node, its level below, then its later siblings.
 */

#include "envrnmnt.h"
#include "factbld.h"

struct factBinaryData
  {
   struct factPatternNode *FactPatternArray;
   long NumberOfPatterns;
  };

inline struct factBinaryData *FactBinaryData(void *theEnv)
  { return (struct factBinaryData *) GetEnvironmentData(theEnv, FACTBIN_DATA); }

void FactBinarySetup(void *theEnv);
/* The loaded node of an index read from the image, or none for -1. */
intBool BloadFactPatternNode(void *theEnv, long index, struct factPatternNode **result);
/* Numbers the nodes of every deftemplate's network (templates in module
   and list order) in preorder, from 0; answers the number of nodes. */
long NumberFactPatternNodes(void *theEnv);

#endif
