#ifndef VORTE_GLOBLBIN_H
#define VORTE_GLOBLBIN_H

/*
 * The "defglobal" item of binary images: one 12-byte module item per
 * module and one 16-byte record per defglobal (construct header and the
 * shared-expression index of its initial value). Loaded defglobals have no
 * value until the after-bload reset gives them their initial ones.
 */

#include "envrnmnt.h"
#include "globldef.h"

struct defglobalBinaryData
  {
   struct defglobal *LoadedDefglobals;
   long NumberOfDefglobals;
   struct defglobalModule *ModuleArray;
   long NumberOfDefglobalModules;
  };

inline struct defglobalBinaryData *DefglobalBinaryData(void *theEnv)
  { return (struct defglobalBinaryData *) GetEnvironmentData(theEnv, GLOBLBIN_DATA); }

void DefglobalBinarySetup(void *theEnv);
/* The loaded defglobal module item of that module index, or none. */
void *BloadDefglobalModuleReference(void *theEnv, int theIndex);

#endif
