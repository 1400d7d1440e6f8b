#ifndef VORTE_TMPLTUTL_H
#define VORTE_TMPLTUTL_H

/*
 * Deftemplate utilities shared by facts, modify, queries and patterns: slot
 * lookup, the implied-template factory, the scope of deftemplates, the
 * printed form of a template fact, the constraint checks of slot values and
 * the three slot messages.
 */

#include "envrnmnt.h"
#include "evaluatn.h"

struct deftemplate;
struct expr;
struct fact;
struct symbolHashNode;
struct templateSlot;

/* [TMPLTDEF1]: the slot is not defined in the deftemplate. */
void InvalidDeftemplateSlotMessage(void *theEnv, const char *slotName,
                                   const char *deftemplateName, int printCR);
/* [TMPLTDEF2]: a single-field slot given more or less than one value. */
void SingleFieldSlotCardinalityError(void *theEnv, const char *slotName);
/* [TMPLTFUN2]: a multifield value into a single-field slot; sets the
   evaluation error. A missing slot or template prints as "<<unknown>>". */
void MultiIntoSingleFieldSlotError(void *theEnv, struct templateSlot *theSlot,
                                   struct deftemplate *theDeftemplate);
/* The dynamic constraint check of a just-asserted template fact; a
   violation prints [CSTRNCHK1] and sets the halt-execution flag. */
void CheckTemplateFact(void *theEnv, struct fact *theFact);
/* The static check of literal slot values parsed for a right-hand side;
   FALSE after printing the violation. */
intBool CheckRHSSlotTypes(void *theEnv, struct expr *rhsSlots, struct templateSlot *slotPtr,
                          const char *thePlace);
/* The slot at 0-based place n, none past the end. */
struct templateSlot *GetNthSlot(struct deftemplate *theDeftemplate, int n);
/* The 1-based place of the slot, 0 when there is none. */
int FindSlotPosition(struct deftemplate *theDeftemplate, struct symbolHashNode *name);
/* The slot of that name symbol; *whichOne (when given) receives its 1-based
   place, or -1 when there is none. */
struct templateSlot *FindSlot(struct deftemplate *theDeftemplate, struct symbolHashNode *name,
                              short *whichOne);
void PrintTemplateFact(void *theEnv, const char *logicalName, struct fact *theFact,
                       int separateLines, int ignoreDefaults);
/* Recomputes the inScope bit of every deftemplate for the current module. */
void UpdateDeftemplateScope(void *theEnv);
/* A new deftemplate without slots in the current module: implied (for an
   ordered relation) or explicit (initial-fact). */
struct deftemplate *CreateImpliedDeftemplate(void *theEnv, struct symbolHashNode *deftemplateName,
                                             int setFlag);

#endif
