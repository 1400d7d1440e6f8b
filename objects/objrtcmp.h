#ifndef VORTE_OBJRTCMP_H
#define VORTE_OBJRTCMP_H

/*
 * The "object-patterns" code generator of constructs-to-c: the
 * intermediate nodes of the object pattern network in depth-first order
 * (first array) and its terminal nodes in terminal-list order (second
 * array), and the start-up lines that set the network's two anchors.
 */

#include <cstdio>

#include "envrnmnt.h"

void ObjectPatternsCompilerSetup(void *theEnv);
/* The pattern parser's code reference: "NULL" or the terminal node of the
   header in the second array. */
void ObjectPatternNodeReference(void *theEnv, void *theVPattern, FILE *theFile, int imageID, int maxIndices);

#endif
