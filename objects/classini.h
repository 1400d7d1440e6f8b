#ifndef VORTE_CLASSINI_H
#define VORTE_CLASSINI_H

/*
 * Where environment initialisation enters the object system: the record
 * that holds the class tables (DefclassData), the one set-up call that
 * registers the defclass construct kind with everything belonging to it
 * and then sets up the rest of the object system in a fixed order, the
 * clear hook that rebuilds the seventeen predefined system classes, and
 * the module-visibility update run when a module is defined.
 */

#include "envrnmnt.h"
#include "evaluatn.h"
#include "scanner.h"
#include "symbol.h"
#include "classfun.h"

struct construct;
struct slotNameIds;

/* The classes of the type codes FLOAT to INSTANCE_NAME. */
#define PRIMITIVE_CLASSES 9

/* Class-defaults modes: the role, pattern-match and accessor defaults of
   classes defined afterwards. */
#define CONVENIENCE_MODE 0
#define CONSERVATION_MODE 1

struct defclassData
  {
   struct construct *ConstructRecord;
   int ModuleItemIndex;
   /* The type descriptor of class references (DEFCLASS_PTR). */
   struct entityRecord ClassEntityRecord;
   /* The system class of each primitive type code. */
   struct defclass *ClassOfType[PRIMITIVE_CLASSES];
   /* Entry N is the class of id N, none for a free id; ClassIdCapacity
      entries, ClassIdCount is one more than the highest id in use. */
   struct defclass **ClassById;
   struct defclass **ClassHashTable;
   unsigned short ClassIdCount;
   unsigned short ClassIdCapacity;
   struct slotName **SlotNameHashTable;
   /* The ids that its entries hold, kept for NewSlotNameID (classfun.cpp);
      none until first needed. */
   struct slotNameIds *SlotNameIds;
   /* "is-a", "name" and "initial-object", each counted once for good. */
   struct symbolHashNode *IsaSymbol;
   struct symbolHashNode *NameSymbol;
   struct symbolHashNode *InitialObjectSymbol;
   /* The flags of the watch items "instances" and "slots"; new classes
      copy them into their trace bits. */
   unsigned WatchInstances;
   unsigned WatchSlots;
   /* Class-hierarchy traversal ids in use. */
   unsigned short TraversalIdCount;
   /* The token the defclass, slot and superclass parsers read into. */
   struct token ClassParseToken;
   unsigned short ClassDefaultsMode;
   /* Defclass parses evaluating slot defaults while they hold the classes
      of their precedence lists; a clear must wait for them. */
   unsigned short ClassParsesHolding;
  };

inline struct defclassData *DefclassData(void *theEnv)
  { return (struct defclassData *) GetEnvironmentData(theEnv, DEFCLASS_DATA); }

void SetupObjectSystem(void *theEnv);
/* The clear hook (and abort-load hook) that builds the system classes with
   the ids 0 to 16 in the current module, MAIN. */
void CreateSystemClasses(void *theEnv);

#endif
