#ifndef VORTE_CLSLTPSR_H
#define VORTE_CLSLTPSR_H

/*
 * The slot and facet parser of defclass: one "slot", "single-slot" or
 * "multislot" with its facets and constraint attributes becomes a slot
 * descriptor; a composite slot is completed from the inherited slot of the
 * same name, the facets are checked against each other and the default is
 * settled (a static default is evaluated once, here). The parsed slots of
 * a class wait in a list of tempSlotLink nodes, in the order written, until
 * the class is built.
 */

#include "envrnmnt.h"
#include "classfun.h"

struct tempSlotLink
  {
   SLOT_DESC *desc;
   struct tempSlotLink *nxt;
  };

typedef struct tempSlotLink TEMP_SLOT_LINK;

/* Parses one slot after its keyword and appends it to the list; none after
   an error, with the whole list freed. preclist is the new class's
   precedence list (position 0 still empty); multiSlot and fieldSpecified
   tell "multislot" and "single-slot" from "slot". */
TEMP_SLOT_LINK *ParseSlot(void *theEnv, const char *readSource, TEMP_SLOT_LINK *slist,
                          PACKED_CLASS_LINKS *preclist, intBool multiSlot,
                          intBool fieldSpecified);
/* Frees a list of parsed slots with everything they hold. */
void DeleteSlots(void *theEnv, TEMP_SLOT_LINK *slots);

#endif
