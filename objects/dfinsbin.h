#ifndef VORTE_DFINSBIN_H
#define VORTE_DFINSBIN_H

/*
 * The "definstances" item of binary images: one 12-byte module item per
 * module and one 16-byte record per definstances (construct header and
 * the index of its make-instance list among the image's expressions, -1
 * for none).
 */

#include "envrnmnt.h"
#include "defins.h"

struct definstancesBinaryData
  {
   struct definstances *LoadedDefinstances;
   long LoadedDefinstancesCount;
   long LoadedModuleCount;
   struct definstancesModule *LoadedModules;
  };

inline struct definstancesBinaryData *DefinstancesBinaryData(void *theEnv)
  { return (struct definstancesBinaryData *) GetEnvironmentData(theEnv, DFINSBIN_DATA); }

void SetupDefinstancesBload(void *theEnv);
/* The loaded definstances module item of that module index, or none. */
void *BloadDefinstancesModuleRef(void *theEnv, int theIndex);

#endif
