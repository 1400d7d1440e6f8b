#ifndef VORTE_OBJRTMCH_H
#define VORTE_OBJRTMCH_H

/*
 * Object pattern matching: every change of an instance of a reactive class
 * that rules can see enters the object pattern network through
 * ObjectNetworkAction. An assert drives the instance through the network
 * into the alpha memories of the patterns it satisfies and on into the
 * joins; a retract takes all its matches out of the join network; a modify
 * of a slot retracts and rematches only the patterns that restrict that
 * slot. Every instance asserted or modified by one action, or by one
 * processing of the queue, gets that action's time tag.
 *
 * While matching is delayed (object-pattern-match-delay, the plain forms
 * of the instance functions, SetDelayObjectPatternMatching) actions are
 * queued, merged per instance, and performed when the outermost delay
 * ends, retracts first. An action that arrives while a change is being
 * driven through the networks (from a test of a pattern or a join) is
 * queued: the object network action driving them performs it when it is
 * done; behind a fact's change it waits for the next object network
 * action. Each queued action holds one busy count of its instance.
 */

#include <cstdint>

#include "envrnmnt.h"
#include "evaluatn.h"
#include "objrtbld.h"

struct instance;
struct classBitMap;
struct objectPatternNode;
struct objectAlphaNode;

/* Network actions. */
#define OBJECT_ASSERT 1
#define OBJECT_RETRACT 2
#define OBJECT_MODIFY 3

/* A queued action: for a modify, the working slot bit map of the changed
   slot-name ids. The queue is linked both ways; pastRetracts is set while
   the action lies after every queued retract. */
struct objectMatchAction
  {
   int type;
   struct instance *ins;
   struct classBitMap *slotNameIDs;
   struct objectMatchAction *nxt;
   struct objectMatchAction *prv;
   bool pastRetracts;
  };

typedef struct objectMatchAction OBJECT_MATCH_ACTION;

/* type OBJECT_ASSERT, OBJECT_RETRACT or OBJECT_MODIFY (with the changed
   slot's name id; -1 otherwise); 0 with no instance processes the queue. */
void ObjectNetworkAction(void *theEnv, int type, struct instance *ins, int slotNameID);
/* A change of a slot that several instances share reaches them all at
   once: each sharing instance's modify is queued first, then each is
   performed as its own network action (MatchSharedSlotModifies), in the
   order queued. Until its turn, the join network decides without testing
   every pair that holds a match of a pattern restricting the slot (made
   from the old value). While matching is delayed or a join operation is
   in progress the modify is an ordinary network action. */
void QueueSharedSlotModify(void *theEnv, struct instance *ins, int slotNameID);
void MatchSharedSlotModifies(void *theEnv);
/* Answers the previous setting; clearing it processes the queued actions. */
intBool SetDelayObjectPatternMatching(void *theEnv, int value);
intBool GetDelayObjectPatternMatching(void *theEnv);
/* object-pattern-match-delay: its actions run with matching delayed; the
   value is the last action's. */
void ObjectMatchDelay(void *theEnv, DATA_OBJECT_PTR_ARG result);

/* TRUE when the instance's action in the queue is an assert. */
intBool ObjectAssertQueued(void *theEnv, struct instance *ins);
/* Drives an existing instance into the patterns of a rule being primed,
   keeping its time tag. */
void IncrementalResetObject(void *theEnv, struct instance *ins);
/* Around the instances an incremental reset drives one after the other:
   the terminal nodes of the patterns being primed and the nodes on their
   paths are gathered once, so that each instance is marked from those
   terminal nodes and visits only those nodes of each level, in the
   level's order, instead of every terminal node and sibling of the
   network. What the gathering holds is gathered again for the next
   instance when the network changes meanwhile. */
void BeginObjectPriming(void *theEnv);
void EndObjectPriming(void *theEnv);
/* Frees the queue with the environment. */
void ReturnObjectMatchQueue(void *theEnv);

/* The anchors of the network: the first top-level node and the first
   terminal node. */
struct objectPatternNode *ObjectNetworkPointer(void *theEnv);
void SetObjectNetworkPointer(void *theEnv, struct objectPatternNode *value);
struct objectAlphaNode *ObjectNetworkTerminalPointer(void *theEnv);
void SetObjectNetworkTerminalPointer(void *theEnv, struct objectAlphaNode *value);

/* The marking passes, even numbers, wrap before an outermost walk when
   fewer than ObjectMatchPassReserve numbers are left for it and the walks
   nested in it: every tag is cleared and the next pass is number 2. */
constexpr std::uint32_t ObjectMatchPassReserve = 1u << 24;
void ResetObjectMatchTimeTags(void *theEnv);
/* A node or terminal node made while an instance walks the network: that
   walk, and those it is nested in, do not enter it. */
void NoteNewObjectNode(void *theEnv, const void *node);
/* The network's nodes or terminal nodes changed: what the matcher keeps
   of them (the constant index, the last marking pass, what each class
   reaches) goes. */
void ObjectNetworkChanged(void *theEnv);

#endif
