#ifndef VORTE_FACTCMP_H
#define VORTE_FACTCMP_H

/*
 * The "facts" code generator: every node of every deftemplate's fact
 * pattern network, numbered in the preorder of binary images.
 */

#include <cstdio>

#include "envrnmnt.h"

void FactPatternsCompilerSetup(void *theEnv);
/* "&<prefix><image>_<array>[<element>]" for a fact pattern node, or NULL;
   the code-reference function of the "facts" pattern parser. */
void FactPatternNodeReference(void *theEnv, void *theVPattern, FILE *theFile, int imageID, int maxIndices);

#endif
