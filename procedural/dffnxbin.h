#ifndef VORTE_DFFNXBIN_H
#define VORTE_DFFNXBIN_H

/*
 * The "deffunctions" item of binary images: one 12-byte module item per
 * module and one 32-byte record per deffunction (construct header, the
 * parameter counts, the number of local variables, a reserved word and the
 * index of the body's first expression node). Calls (PCALL nodes) name a
 * deffunction by its index in the image.
 */

#include "envrnmnt.h"
#include "dffnxfun.h"

struct deffunctionBinaryData
  {
   DEFFUNCTION *LoadedDeffunctions;
   long DeffunctionCount;
   long ModuleCount;
   DEFFUNCTION_MODULE *ModuleArray;
  };

inline struct deffunctionBinaryData *DeffunctionBinaryData(void *theEnv)
  { return (struct deffunctionBinaryData *) GetEnvironmentData(theEnv, DFFNXBIN_DATA); }

void SetupDeffunctionsBload(void *theEnv);
/* The loaded deffunction module item of that module index, or none. */
void *BloadDeffunctionModuleReference(void *theEnv, int theIndex);

#endif
