#ifndef VORTE_RULECMP_H
#define VORTE_RULECMP_H

/*
 * The "defrules" code generator: the defrule module items, every rule
 * disjunct and every join, each disjunct followed by the joins its walk
 * reaches first; and the initialiser of the pattern node header that the
 * pattern networks' generators put in front of their nodes.
 */

#include <cstdio>

#include "envrnmnt.h"

struct patternNodeHeader;

void DefruleCompilerSetup(void *theEnv);
void DefruleCModuleReference(void *theEnv, FILE *theFile, int count, int imageID, int maxIndices);
void PatternNodeHeaderToCode(void *theEnv, FILE *fp, struct patternNodeHeader *theHeader, int imageID,
                             int maxIndices);

#endif
