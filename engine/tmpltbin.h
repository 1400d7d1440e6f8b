#ifndef VORTE_TMPLTBIN_H
#define VORTE_TMPLTBIN_H

/*
 * The "deftemplate" item of binary images: one 12-byte module item per
 * module, one 24-byte record per deftemplate (construct header, first slot,
 * implied flag and slot count, first pattern node) and one 20-byte record
 * per slot (name, flags, constraint record, default list, end of the
 * template's slots). A template's slots are consecutive records.
 */

#include "envrnmnt.h"
#include "tmpltdef.h"

struct deftemplateBinaryData
  {
   struct deftemplate *LoadedDeftemplates;
   long NumberOfDeftemplates;
   long NumberOfTemplateSlots;
   long NumberOfTemplateModules;
   struct templateSlot *SlotArray;
   struct deftemplateModule *ModuleArray;
  };

inline struct deftemplateBinaryData *DeftemplateBinaryData(void *theEnv)
  { return (struct deftemplateBinaryData *) GetEnvironmentData(theEnv, TMPLTBIN_DATA); }

void DeftemplateBinarySetup(void *theEnv);
/* The loaded deftemplate module item of that module index, or none. */
void *BloadDeftemplateModuleReference(void *theEnv, int theIndex);

#endif
