#ifndef VORTE_CLASSINI_H
#define VORTE_CLASSINI_H

/*
 * Set-up of the object system and the record that holds its class tables.
 *
 * The set-up allocates the class and instance records and registers no
 * classes, handlers, instance functions or object patterns, so no class
 * exists and every lookup finds none.
 */

#include "envrnmnt.h"
#include "evaluatn.h"
#include "scanner.h"
#include "symbol.h"
#include "classfun.h"

#define CLASS_TABLE_HASH_SIZE 167
#define SLOT_NAME_TABLE_HASH_SIZE 167
/* The classes of the type codes FLOAT to INSTANCE_NAME. */
#define PRIMITIVE_CLASSES 9

struct construct;
struct slotName;

struct defclassData
  {
   struct construct *ConstructRecord;
   int ModuleItemIndex;
   struct entityRecord ClassEntityRecord;
   struct defclass *ClassOfType[PRIMITIVE_CLASSES];
   struct defclass **ClassById;
   struct defclass **ClassHashTable;
   unsigned short ClassIdCount;
   unsigned short ClassIdCapacity;
   struct slotName **SlotNameHashTable;
   struct symbolHashNode *IsaSymbol;
   struct symbolHashNode *NameSymbol;
   struct symbolHashNode *InitialObjectSymbol;
   unsigned WatchInstances;
   unsigned WatchSlots;
   unsigned short TraversalIdCount;
   struct token ClassParseToken;
   unsigned short ClassDefaultsMode;
  };

inline struct defclassData *DefclassData(void *theEnv)
  { return (struct defclassData *) GetEnvironmentData(theEnv, DEFCLASS_DATA); }

void SetupObjectSystem(void *theEnv);
/* The clear hook that builds the predefined system classes. */
void CreateSystemClasses(void *theEnv);

#endif
