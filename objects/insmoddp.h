#ifndef VORTE_INSMODDP_H
#define VORTE_INSMODDP_H

/*
 * Modify and duplicate: several slots of an instance changed in one call,
 * and a copy of an instance under a new name. Each user function
 * evaluates its slot overrides once and sends them, as one external-address
 * argument, to a system handler of USER ("direct-modify", "message-modify",
 * "direct-duplicate", "message-duplicate"), so that user classes can wrap
 * the change in their own handlers. The direct forms store with the
 * checked slot store; the message forms send each slot's put- message.
 *
 * The handlers run only when reached from their own user function
 * (InstanceData(theEnv)->ModDupInProgress); a plain send of those messages
 * is refused.
 */

#include "envrnmnt.h"
#include "evaluatn.h"

struct expr;

void SetupInstanceModDupCommands(void *theEnv);

/* The active forms and the forms that hold back object pattern matching
   until the whole change is done. */
void ModifyInstance(void *theEnv, DATA_OBJECT_PTR_ARG result);
void MsgModifyInstance(void *theEnv, DATA_OBJECT_PTR_ARG result);
void DuplicateInstance(void *theEnv, DATA_OBJECT_PTR_ARG result);
void MsgDuplicateInstance(void *theEnv, DATA_OBJECT_PTR_ARG result);
void InactiveModifyInstance(void *theEnv, DATA_OBJECT_PTR_ARG result);
void InactiveMsgModifyInstance(void *theEnv, DATA_OBJECT_PTR_ARG result);
void InactiveDuplicateInstance(void *theEnv, DATA_OBJECT_PTR_ARG result);
void InactiveMsgDuplicateInstance(void *theEnv, DATA_OBJECT_PTR_ARG result);

/* The bodies of the four system handlers. */
void DirectModifyMsgHandler(void *theEnv, DATA_OBJECT_PTR_ARG result);
void MsgModifyMsgHandler(void *theEnv, DATA_OBJECT_PTR_ARG result);
void DirectDuplicateMsgHandler(void *theEnv, DATA_OBJECT_PTR_ARG result);
void MsgDuplicateMsgHandler(void *theEnv, DATA_OBJECT_PTR_ARG result);

/* Evaluates an override chain into an array of values, one per override,
   linked through next, each holding its slot name in supplementalInfo;
   *ovCnt receives the count. None (with *error set) after an error, or
   none for no overrides. */
DATA_OBJECT *EvaluateSlotOverrides(void *theEnv, struct expr *ovExprs, int *ovCnt, int *error);
void DeleteSlotOverrideEvaluations(void *theEnv, DATA_OBJECT *ovEvals, int ovCnt);

/* The handler bodies: msgpass TRUE stores through put- messages. */
void ModifyMsgHandlerSupport(void *theEnv, DATA_OBJECT *result, int msgpass);
void DuplicateMsgHandlerSupport(void *theEnv, DATA_OBJECT *result, int msgpass);

#endif
