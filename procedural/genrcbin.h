#ifndef VORTE_GENRCBIN_H
#define VORTE_GENRCBIN_H

/*
 * The "generic functions" item of binary images: one 12-byte module item
 * per module, one 20-byte record per generic function (construct header,
 * first method, method count), one 32-byte record per method, one 12-byte
 * record per parameter restriction and one 4-byte class entry per class
 * of a restriction. A generic's methods, a method's restrictions and a
 * restriction's classes are consecutive records. Calls (GCALL nodes) name
 * a generic by its index in the image.
 */

#include "envrnmnt.h"
#include "genrcfun.h"

struct defgenericBinaryData
  {
   DEFGENERIC *LoadedDefgenerics;
   long ModuleTotal;
   long GenericTotal;
   long MethodTotal;
   long RestrictionTotal;
   long TypeTotal;
   DEFGENERIC_MODULE *ModuleArray;
   DEFMETHOD *MethodArray;
   RESTRICTION *RestrictionArray;
   struct defclass **TypeArray;
  };

inline struct defgenericBinaryData *DefgenericBinaryData(void *theEnv)
  { return (struct defgenericBinaryData *) GetEnvironmentData(theEnv, GENRCBIN_DATA); }

void SetupGenericsBload(void *theEnv);
/* The loaded defgeneric module item of that module index, or none. */
void *BloadDefgenericModuleReference(void *theEnv, int theIndex);

#endif
