#ifndef VORTE_DFFCTBIN_H
#define VORTE_DFFCTBIN_H

/*
 * The "deffacts" item of binary images: one 12-byte module item per module
 * and one 16-byte record per deffacts (construct header and the index of
 * its assert expression among the image's expressions).
 */

#include "envrnmnt.h"
#include "dffctdef.h"

struct deffactsBinaryData
  {
   struct deffacts *DeffactsArray;
   long NumberOfDeffacts;
   struct deffactsModule *ModuleArray;
   long NumberOfDeffactsModules;
  };

inline struct deffactsBinaryData *DeffactsBinaryData(void *theEnv)
  { return (struct deffactsBinaryData *) GetEnvironmentData(theEnv, DFFCTBIN_DATA); }

void DeffactsBinarySetup(void *theEnv);
/* The loaded deffacts module item of that module index, or none. */
void *BloadDeffactsModuleReference(void *theEnv, int theIndex);

#endif
