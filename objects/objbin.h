#ifndef VORTE_OBJBIN_H
#define VORTE_OBJBIN_H

/*
 * The "defclass" item of binary images: every class of every module with
 * its links, own slots, instance template and slot-name map, the slot-name
 * table and every message handler. A loaded image keeps them in the large
 * arrays of this record, in image order (modules in list order, each
 * module's classes in list order), and a class reference of an image is an
 * index into LoadedDefclasses (-1 for none).
 *
 * While an image is written, the counts serve as running counters (the
 * values they hold for a loaded image wait on the count queue), and the
 * bsaveID of each class and the bsaveIndex of each slot and slot name hold
 * their image indexes.
 *
 * A load refuses an image whose counts, indexes and sizes disagree, whose
 * class hierarchy, instance templates, slot-name maps or handler maps do
 * not hold together, or whose first nine classes are not the classes of
 * the primitive types: the loaded arrays are then released and the
 * environment cleared. While an image is loaded the slot-name table holds
 * only the image's entries, without "is-a" and "name".
 */

#include "envrnmnt.h"
#include "evaluatn.h"
#include "expressn.h"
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

/* The expression a slot's default is saved as in an image or generated C,
   handed to action: a dynamic default's own, none without a default, or one
   made from a static default's value for the occasion. */
template <typename Action>
void WithDefaultExpression(void *theEnv, struct slotDescriptor *sd, Action action)
  {
   if ((sd->defaultValue == nullptr) || sd->dynamicDefault)
     {
      action((struct expr *) sd->defaultValue);
      return;
     }
   struct expr *made = ConvertValueToExpression(theEnv, (DATA_OBJECT *) sd->defaultValue);
   action(made);
   ReturnExpression(theEnv, made);
  }

/* Registers the item, its class references and the hooks that keep
   instances and system classes right around a load. */
void SetupObjectsBload(void *theEnv);
/* The defclass module item of the loaded module of that image index; none
   when the image holds no such module. */
void *BloadDefclassModuleReference(void *theEnv, int theIndex);
/* TRUE while the classes are those of a loaded image, which frees them. */
intBool DefclassesBloaded(void *theEnv);

#endif
