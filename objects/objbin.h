#ifndef VORTE_OBJBIN_H
#define VORTE_OBJBIN_H

/*
 * The "defclass" item of binary images: the classes, slots, slot names and
 * message handlers of a loaded image live in the arrays of this record,
 * and a class reference of a loaded image is an index into
 * LoadedDefclasses (-1 for none).
 */

#include "envrnmnt.h"
#include "classfun.h"

struct slotDescriptor;
struct slotName;
struct messageHandler;

struct objectBinaryData
  {
   struct defclass *LoadedDefclasses;
   int ModuleCount;
   int ClassCount;
   int LinkCount;
   int SlotCount;
   int SlotNameCount;
   int TemplateSlotCount;
   int SlotNameMapCount;
   int HandlerCount;
   struct defclassModule *LoadedModules;
   struct defclass **LoadedLinks;
   struct slotDescriptor *LoadedSlots;
   struct slotDescriptor **LoadedTemplateSlots;
   struct slotName *LoadedSlotNames;
   unsigned *LoadedSlotNameMaps;
   struct messageHandler *LoadedHandlers;
   unsigned *LoadedHandlerMaps;
  };

inline struct objectBinaryData *ObjectBinaryData(void *theEnv)
  { return (struct objectBinaryData *) GetEnvironmentData(theEnv, OBJECT_BLOAD_DATA); }

void SetupObjectsBload(void *theEnv);
/* The defclass module item of the loaded module of that image index; none
   when the image holds no classes. */
void *BloadDefclassModuleReference(void *theEnv, int theIndex);
/* TRUE while the classes are those of a loaded image, which frees them. */
intBool DefclassesBloaded(void *theEnv);

#endif
