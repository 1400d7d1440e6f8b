#include "objrtmch.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "agenda.h"
#include "classfun.h"
#include "classini.h"
#include "drive.h"
#include "engine.h"
#include "insfun.h"
#include "lgcldpnd.h"
#include "memalloc.h"
#include "objrtbld.h"
#include "objrtfnx.h"
#include "objrtgen.h"
#include "objrtidx.h"
#include "prntutil.h"
#include "retract.h"
#include "router.h"
#include "ruledef.h"

/*****************************************/
/* Priming new patterns.                 */
/*****************************************/

/* What an incremental reset drives the instances through: the terminal
   nodes being primed, in the order of the terminal list, and for each
   level holding a node on their paths (by the level's first node) those
   nodes in the level's order. No other node can be marked while a rule
   is primed, so walking these alone visits what walking the whole network
   visits. Current while the network is as it was gathered from. */
struct objectPrimingWalk
  {
   std::vector<struct objectAlphaNode *> terminals;
   std::unordered_map<const struct objectPatternNode *, std::vector<struct objectPatternNode *>> levels;
   bool current;
   struct objectPrimingWalk *outer;
  };

static void MakePrimingWalksStale(struct objectReteData *data)
  {
   for (struct objectPrimingWalk *walk = data->PrimingWalk; walk != nullptr; walk = walk->outer)
     { walk->current = false; }
  }

static void GatherPrimingWalk(void *theEnv, struct objectPrimingWalk *walk)
  {
   struct objectReteData *data = ObjectReteData(theEnv);
   walk->terminals.clear();
   walk->levels.clear();
   std::unordered_set<const struct objectPatternNode *> onPath;
   for (struct objectAlphaNode *alphaPtr = data->TerminalList; alphaPtr != nullptr; alphaPtr = alphaPtr->nxtTerminal)
     {
      if (! alphaPtr->header.initialize) continue;
      walk->terminals.push_back(alphaPtr);
      for (const struct objectPatternNode *node = alphaPtr->patternNode;
           (node != nullptr) && onPath.insert(node).second;
           node = node->lastLevel)
        { }
     }

   for (const struct objectPatternNode *node : onPath) walk->levels.try_emplace(FirstOfLevel(theEnv, node->lastLevel));
   for (auto &[first, nodes] : walk->levels)
     {
      for (struct objectPatternNode *node = (struct objectPatternNode *) first; node != nullptr; node = node->rightNode)
        { if (onPath.contains(node)) nodes.push_back(node); }
     }
   walk->current = true;
  }

void BeginObjectPriming(void *theEnv)
  {
   struct objectReteData *data = ObjectReteData(theEnv);
   struct objectPrimingWalk *walk = new objectPrimingWalk;
   walk->current = false;
   walk->outer = data->PrimingWalk;
   data->PrimingWalk = walk;
   data->MarkReusable = false;
  }

void EndObjectPriming(void *theEnv)
  {
   struct objectReteData *data = ObjectReteData(theEnv);
   struct objectPrimingWalk *walk = data->PrimingWalk;
   VORTE_ASSERT(walk != nullptr);
   data->PrimingWalk = walk->outer;
   delete walk;
   data->MarkReusable = false;
  }

/* The walk that the instance being primed follows: none when no rule is
   primed, or when the network changed while the instance was driven (then
   the whole network is walked, as nodes placed meanwhile are unmarked). */
static inline const struct objectPrimingWalk *CurrentPrimingWalk(const struct objectReteData *data, bool primingRule)
  {
   const struct objectPrimingWalk *walk = data->PrimingWalk;
   return (primingRule && (walk != nullptr) && walk->current) ? walk : nullptr;
  }

/* The nodes of the level to visit while priming, in the level's order;
   none to walk every sibling. */
static const std::vector<struct objectPatternNode *> *PrimedNodesOfLevel(const struct objectPrimingWalk *walk,
                                                                         const struct objectPatternNode *first)
  {
   static const std::vector<struct objectPatternNode *> none;
   if (walk == nullptr) return nullptr;
   auto found = walk->levels.find(first);
   return (found == walk->levels.end()) ? &none : &found->second;
  }

/* The next node of the level to visit: the next sibling, or the next of
   the primed nodes. */
static inline struct objectPatternNode *NextToVisit(struct objectPatternNode *patternPtr,
                                                     const std::vector<struct objectPatternNode *> *primedNodes,
                                                     std::size_t *nextPrimed)
  {
   if (primedNodes == nullptr) return patternPtr->rightNode;
   return (*nextPrimed < primedNodes->size()) ? (*primedNodes)[(*nextPrimed)++] : nullptr;
  }

/* What the terminal nodes that instances of a class may receive restrict:
   the terminal nodes themselves, gathered for a class when an action of
   one of its instances first asks, and by slot those whose patterns
   restrict it; and for a long
   group of terminal nodes, from its node at GroupScanLength on, those of
   the rest whose class map holds the class, in the group's order, gathered
   when an instance of the class first reaches that far. Kept until the
   network changes. */
struct objectClassReach
  {
   struct reach
     {
      /* In the terminal list's order; by slot, gathered when first asked. */
      std::vector<struct objectAlphaNode *> terminals;
      std::unordered_map<unsigned, std::vector<struct objectAlphaNode *>> bySlot;
      std::unordered_map<const struct objectAlphaNode *, std::vector<struct objectAlphaNode *>> groupRests;
     };
   std::unordered_map<unsigned, reach> byClass;
  };

/* The terminal nodes of a group that an instance looks at one by one
   before it takes those of the rest of the group that its class may
   reach. */
static constexpr unsigned GroupScanLength = 8;

/*****************************************/
/* The anchors of the network.           */
/*****************************************/

struct objectPatternNode *ObjectNetworkPointer(void *theEnv)
  { return ObjectReteData(theEnv)->NetworkRoot; }

void SetObjectNetworkPointer(void *theEnv, struct objectPatternNode *value)
  {
   ObjectNetworkChanged(theEnv);
   ObjectReteData(theEnv)->NetworkRoot = value;
  }

struct objectAlphaNode *ObjectNetworkTerminalPointer(void *theEnv)
  { return ObjectReteData(theEnv)->TerminalList; }

void SetObjectNetworkTerminalPointer(void *theEnv, struct objectAlphaNode *value)
  {
   ObjectNetworkChanged(theEnv);
   ObjectReteData(theEnv)->TerminalList = value;
  }

void ObjectNetworkChanged(void *theEnv)
  {
   struct objectReteData *data = ObjectReteData(theEnv);
   DropObjectConstantIndex(theEnv);
   delete data->ClassReach;
   data->ClassReach = nullptr;
   data->NetworkChanges++;
   data->MarkReusable = false;
   MakePrimingWalksStale(data);
  }

/*****************************************/
/* Errors in node tests.                 */
/*****************************************/

/* Names the rules whose patterns end at the node or below it (with the
   node's siblings when asked). */
static void TraceErrorToObjectPattern(void *theEnv, int withSiblings, struct objectPatternNode *patternPtr)
  {
   for (; patternPtr != nullptr; patternPtr = withSiblings ? patternPtr->rightNode : nullptr)
     {
      for (struct objectAlphaNode *alphaPtr = patternPtr->alphaNode; alphaPtr != nullptr;
           alphaPtr = alphaPtr->nxtInGroup)
        {
         for (struct joinNode *joinPtr = alphaPtr->header.entryJoin; joinPtr != nullptr;
              joinPtr = joinPtr->rightMatchNode)
           {
            char buffer[60];
            std::snprintf(buffer, sizeof(buffer), "      Of pattern #%d in rule(s):\n",
                          GetPatternNumberFromJoin(joinPtr));
            EnvPrintRouter(theEnv, WERROR, buffer);
            TraceErrorToRule(theEnv, joinPtr, "         ");
           }
        }
      TraceErrorToObjectPattern(theEnv, TRUE, patternPtr->nextLevel);
     }
  }

/* The name of a slot id; is-a and name have theirs even while a binary
   image, whose slot-name table lacks them, is loaded. */
static struct symbolHashNode *TestedSlotName(void *theEnv, unsigned slotNameID)
  {
   if (slotNameID == ISA_ID) return DefclassData(theEnv)->IsaSymbol;
   if (slotNameID == NAME_ID) return DefclassData(theEnv)->NameSymbol;
   return FindIDSlotName(theEnv, slotNameID);
  }

/* [OBJRTMCH1]: a node test signalled an error for the instance being
   matched. */
static void ObjectPatternNetErrorMessage(void *theEnv, struct objectPatternNode *patternPtr)
  {
   struct symbolHashNode *slotName = TestedSlotName(theEnv, (unsigned) patternPtr->slotNameID);
   PrintErrorIDFormatted(theEnv, "OBJRTMCH", 1, TRUE,
                         "This error occurred in the object pattern network\n"
                         "   Currently active instance: [%s]\n"
                         "   Problem resides in slot %s field #%u\n",
                         ValueToString(ObjectReteData(theEnv)->MatchedInstance->name),
                         (slotName != nullptr) ? ValueToString(slotName) : "",
                         (unsigned) patternPtr->whichField);
   TraceErrorToObjectPattern(theEnv, FALSE, patternPtr);
   EnvPrintRouter(theEnv, WERROR, "\n");
  }

/*****************************************/
/* Node tests.                           */
/*****************************************/

namespace
  {
   bool IsCallOf(struct expr *theTest, struct FunctionDefinition *theFunction)
     { return (theTest->type == FUNCTION_CALL) && (theTest->value == (void *) theFunction); }

   /* A pattern-network primitive, called directly. */
   intBool CallPrimitive(void *theEnv, struct expr *theTest)
     {
      DATA_OBJECT theResult;
      const struct entityRecord *theRecord =
        &ObjectReteData(theEnv)->PrimitiveRecords[theTest->type - OBJ_GET_SLOT_PNVAR1];
      return CallNetworkPrimitive(theEnv, theRecord, theTest, &theResult);
     }

   bool IsPatternNetworkTest(unsigned short type)
     {
      return (type == OBJ_SLOT_LENGTH) || (type == OBJ_PN_CMP1) || (type == OBJ_PN_CMP2) || (type == OBJ_PN_CMP3);
     }
  }

namespace
  {
   /* The field that the walk last read for a constant test decided in
      line, kept for the siblings whose tests have the same packed record
      (the same atom): they read the very same field. It stays valid while
      the slot being tested is the same, as slot values do not change
      while the networks are driven (a change of a reactive slot is
      refused then). */
   struct readField
     {
      const void *record;
      unsigned pass;
      unsigned fail;
      struct testedField field;
     };

   /* TRUE when the test reads now the field that was kept for it. */
   bool ReadsKeptField(void *theEnv, const struct expr *theTest, const struct readField *lastRead)
     {
      struct testedField fresh;
      return ConstantTestField(ObjectReteData(theEnv), UnpackObjectCmpPNConstant(ValueToBitMap(theTest->value)),
                               &fresh) &&
             (fresh.type == lastRead->field.type) && (fresh.value == lastRead->field.value);
     }
  }

/* Keeps the field that the test's record reads in line; FALSE when it
   cannot be read in line. */
static bool ReadTestedField(void *theEnv, const struct expr *theTest, struct readField *lastRead)
  {
   struct ObjectCmpPNConstant hack = UnpackObjectCmpPNConstant(ValueToBitMap(theTest->value));
   if (! ConstantTestField(ObjectReteData(theEnv), hack, &lastRead->field))
     {
      lastRead->record = nullptr;
      return false;
     }
   lastRead->record = theTest->value;
   lastRead->pass = hack.pass;
   lastRead->fail = hack.fail;
   return true;
  }

/* The constant test evaluated by its primitive; a passed equality test
   marks the node blocked. */
static intBool PrimitiveConstantTest(void *theEnv, struct expr *theTest, struct objectPatternNode *patternPtr)
  {
   intBool rv = CallPrimitive(theEnv, theTest);
   if (rv && IsConstantEquality(theTest)) patternPtr->blocked = TRUE;
   return rv;
  }

/* The outcome of an OBJ_PN_CONSTANT test: the record's pass bit when the
   field read equals the constant, its fail bit otherwise; a passed
   equality test marks the node blocked. The field is read in line, or
   taken from the last read when the record is the same; what cannot be
   read in line is decided by the primitive. */
static inline intBool ConstantTestPasses(void *theEnv, struct expr *theTest, struct objectPatternNode *patternPtr,
                                         struct readField *lastRead)
  {
   if ((theTest->value != lastRead->record) && (! ReadTestedField(theEnv, theTest, lastRead)))
     { return PrimitiveConstantTest(theEnv, theTest, patternPtr); }
   VORTE_ASSERT(ReadsKeptField(theEnv, theTest, lastRead));

   const struct expr *theConstant = theTest->argList;
   bool equal = (lastRead->field.type == theConstant->type) && (lastRead->field.value == theConstant->value);
   intBool rv = (intBool) (equal ? lastRead->pass : lastRead->fail);
   if (rv && lastRead->pass) patternPtr->blocked = TRUE;
   return rv;
  }

/* TRUE when the test holds for the instance being matched. A test that
   signals an error is reported with the node and counts as FALSE; the
   error flags as they were before the test are kept. */
static intBool EvaluateObjectPatternTest(void *theEnv, struct expr *theTest, struct objectPatternNode *patternPtr)
  {
   if (theTest->type == OBJ_PN_CONSTANT)
     {
      struct readField none = {};
      return ConstantTestPasses(theEnv, theTest, patternPtr, &none);
     }

   if (IsCallOf(theTest, ExpressionData(theEnv)->OrDefinition))
     {
      for (struct expr *argument = theTest->argList; argument != nullptr; argument = argument->nextArg)
        {
         intBool rv = EvaluateObjectPatternTest(theEnv, argument, patternPtr);
         patternPtr->blocked = FALSE;
         if (rv) return TRUE;
        }
      return FALSE;
     }

   if (IsCallOf(theTest, ExpressionData(theEnv)->AndDefinition))
     {
      for (struct expr *argument = theTest->argList; argument != nullptr; argument = argument->nextArg)
        {
         intBool rv = EvaluateObjectPatternTest(theEnv, argument, patternPtr);
         patternPtr->blocked = FALSE;
         if (! rv) return FALSE;
        }
      return TRUE;
     }

   struct evaluationData *data = EvaluationData(theEnv);
   int oldError = data->EvaluationError;
   int oldHalt = data->HaltExecution;
   data->EvaluationError = FALSE;
   data->HaltExecution = FALSE;

   intBool rv;
   if (IsPatternNetworkTest(theTest->type)) rv = CallPrimitive(theEnv, theTest);
   else
     {
      DATA_OBJECT theResult;
      EvaluateExpression(theEnv, theTest, &theResult);
      rv = ((theResult.type == SYMBOL) && (theResult.value == EnvFalseSymbol(theEnv))) ? FALSE : TRUE;
     }

   if (data->EvaluationError)
     {
      ObjectPatternNetErrorMessage(theEnv, patternPtr);
      rv = FALSE;
     }
   data->EvaluationError = oldError;
   data->HaltExecution = oldHalt;
   return rv;
  }

/*****************************************/
/* Deciding which nodes a walk enters.   */
/*****************************************/

/* A pass decides which nodes the walk of one instance enters: the terminal
   nodes that may receive the instance and the nodes on their paths. Each
   node is decided when the walk first asks about it, from the nodes below
   it, so an action costs what it reaches rather than a look at every
   terminal node of the network. Passes are even numbers: a node decided in
   the pass walked holds the pass's number when it is marked and the odd
   number after it when it is not; any other number leaves it undecided.

   A test may load rules while an instance walks the network. The new rules
   are primed at once, the walked instance among the instances, through
   walks of their own nested in this one; when they end the walk goes on
   with its own pass, and enters none of the nodes made meanwhile. */
struct objectNodesMade
  {
   std::unordered_map<const void *, std::uint32_t> passWalked;
  };

void ResetObjectMatchTimeTags(void *theEnv)
  {
   struct objectReteData *data = ObjectReteData(theEnv);
   VORTE_ASSERT(data->WalkDepth == 0);
   data->CurrentMatchTimeTag = 0;
   data->MarkReusable = false;
   for (struct objectAlphaNode *alphaPtr = data->TerminalList; alphaPtr != nullptr; alphaPtr = alphaPtr->nxtTerminal)
     {
      alphaPtr->matchTimeTag = 0;
      for (struct objectPatternNode *upper = alphaPtr->patternNode; upper != nullptr; upper = upper->lastLevel)
        { upper->matchTimeTag = 0; }
     }
  }

void NoteNewObjectNode(void *theEnv, const void *node)
  {
   struct objectReteData *data = ObjectReteData(theEnv);
   if (data->WalkDepth == 0) return;
   if (data->NodesMadeInWalks == nullptr) data->NodesMadeInWalks = new objectNodesMade;
   data->NodesMadeInWalks->passWalked.insert_or_assign(node, data->MarkedPass);
  }

namespace
  {
   /* TRUE when the two maps share a set bit. */
   bool CompareSlotBitMaps(const struct classBitMap *smap1, const struct classBitMap *smap2)
     {
      unsigned maxByte = ((smap1->maxid < smap2->maxid) ? smap1->maxid : smap2->maxid) / 8;
      for (unsigned i = 0; i <= maxByte; i++)
        { if (smap1->map[i] & smap2->map[i]) return true; }
      return false;
     }

   /* TRUE when the node holds its decision for the pass walked. */
   inline bool DecidedInPass(const struct objectReteData *data, std::uint32_t matchTimeTag)
     { return (matchTimeTag & ~1u) == data->MarkedPass; }

   /* TRUE when the node was made while the pass walked, or a walk nested
      in it, was under way. */
   bool MadeInPassWalked(const struct objectReteData *data, const void *node)
     {
      const auto &passWalked = data->NodesMadeInWalks->passWalked;
      auto found = passWalked.find(node);
      return (found != passWalked.end()) && (data->MarkedPass <= found->second);
     }

   inline bool MadeDuringPass(const struct objectReteData *data, const void *node)
     { return (data->NodesMadeInWalks != nullptr) && MadeInPassWalked(data, node); }

   /* Stores the decision for the pass walked. */
   inline bool Decide(const struct objectReteData *data, std::uint32_t *matchTimeTag, bool marked)
     {
      *matchTimeTag = marked ? data->MarkedPass : (data->MarkedPass | 1u);
      return marked;
     }

   /* TRUE when the terminal node may receive the instance of the pass:
      its class is in the node's class map; for a modify, the node's
      pattern restricts a changed slot; while a rule is primed, the node is
      being primed. */
   inline bool TerminalReceives(const struct objectReteData *data, const struct objectAlphaNode *alphaPtr)
     {
      if (data->MarkedForPriming && (! alphaPtr->header.initialize)) return false;
      if (! BitMapHolds(BitMapOfAtom(alphaPtr->classbmp), data->MarkedClassID)) return false;
      if (MadeDuringPass(data, alphaPtr)) return false;
      return (data->MarkedSlots == nullptr) ||
             ((alphaPtr->slotbmp != nullptr) && CompareSlotBitMaps(data->MarkedSlots, BitMapOfAtom(alphaPtr->slotbmp)));
     }
  }

/* TRUE when the pass marked its nodes when it began, from the terminal
   nodes of a priming walk, and that walk still holds: then a node not
   marked then is not marked. */
static inline bool MarkedWhenBegun(const struct objectReteData *data)
  { return data->MarkedEagerly && (data->NetworkChanges == data->MarkedAtChange); }

static inline bool TerminalMarked(struct objectReteData *data, struct objectAlphaNode *alphaPtr)
  {
   if (DecidedInPass(data, alphaPtr->matchTimeTag)) return alphaPtr->matchTimeTag == data->MarkedPass;
   return Decide(data, &alphaPtr->matchTimeTag, (! MarkedWhenBegun(data)) && TerminalReceives(data, alphaPtr));
  }

static bool DecidePatternNode(struct objectReteData *data, struct objectPatternNode *patternPtr);
static objectClassReach::reach &ReachOfClass(struct objectReteData *data, unsigned classID);

/* The terminal nodes of the group from rest on whose class map holds the
   class, in the group's order. */
static std::vector<struct objectAlphaNode *> GroupRestOfClass(struct objectAlphaNode *rest, unsigned classID)
  {
   std::vector<struct objectAlphaNode *> ofClass;
   for (; rest != nullptr; rest = rest->nxtInGroup)
     { if (BitMapHolds(BitMapOfAtom(rest->classbmp), classID)) ofClass.push_back(rest); }
   return ofClass;
  }

/* Those of the pass's class, gathered when first asked for. */
static const std::vector<struct objectAlphaNode *> &GroupRestOfPassClass(struct objectReteData *data,
                                                                         struct objectAlphaNode *rest)
  {
   objectClassReach::reach &reach = ReachOfClass(data, data->MarkedClassID);
   auto [at, gather] = reach.groupRests.try_emplace(rest);
   if (gather) at->second = GroupRestOfClass(rest, data->MarkedClassID);
   VORTE_ASSERT(at->second == GroupRestOfClass(rest, data->MarkedClassID));
   return at->second;
  }

/* TRUE when a terminal node of the group is marked: the first
   GroupScanLength looked at one by one, in a longer group then those of
   the rest that the class may reach (the others are not marked). */
static bool GroupHasMarked(struct objectReteData *data, struct objectAlphaNode *alphaPtr)
  {
   for (unsigned scanned = 0; alphaPtr != nullptr; alphaPtr = alphaPtr->nxtInGroup, scanned++)
     {
      if (scanned == GroupScanLength)
        {
         for (struct objectAlphaNode *ofClass : GroupRestOfPassClass(data, alphaPtr))
           { if (TerminalMarked(data, ofClass)) return true; }
         return false;
        }
      if (TerminalMarked(data, alphaPtr)) return true;
     }
   return false;
  }

static inline bool PatternNodeMarked(struct objectReteData *data, struct objectPatternNode *patternPtr)
  {
   if (DecidedInPass(data, patternPtr->matchTimeTag)) return patternPtr->matchTimeTag == data->MarkedPass;
   return DecidePatternNode(data, patternPtr);
  }

/* A node is marked when a terminal node of its group or a node of the
   level below is; while a rule is primed only the primed nodes of that
   level can be. */
static bool DecidePatternNode(struct objectReteData *data, struct objectPatternNode *patternPtr)
  {
   if (MarkedWhenBegun(data) || MadeDuringPass(data, patternPtr)) return Decide(data, &patternPtr->matchTimeTag, false);

   bool marked = GroupHasMarked(data, patternPtr->alphaNode);

   struct objectPatternNode *below = patternPtr->nextLevel;
   const std::vector<struct objectPatternNode *> *primedNodes =
     (below == nullptr) ? nullptr : PrimedNodesOfLevel(CurrentPrimingWalk(data, data->MarkedForPriming), below);
   std::size_t nextPrimed = 0;
   if (primedNodes != nullptr) below = NextToVisit(below, primedNodes, &nextPrimed);
   for (; (! marked) && (below != nullptr); below = NextToVisit(below, primedNodes, &nextPrimed))
     { marked = PatternNodeMarked(data, below); }

   return Decide(data, &patternPtr->matchTimeTag, marked);
  }

static objectClassReach::reach &ReachOfClass(struct objectReteData *data, unsigned classID)
  {
   if (data->ClassReach == nullptr) data->ClassReach = new objectClassReach;
   auto [at, gather] = data->ClassReach->byClass.try_emplace(classID);
   objectClassReach::reach &reach = at->second;
   if (! gather) return reach;

   for (struct objectAlphaNode *alphaPtr = data->TerminalList; alphaPtr != nullptr; alphaPtr = alphaPtr->nxtTerminal)
     {
      if (BitMapHolds(BitMapOfAtom(alphaPtr->classbmp), classID)) reach.terminals.push_back(alphaPtr);
     }
   return reach;
  }

/* The terminal nodes of the class whose patterns restrict the slot. */
static const std::vector<struct objectAlphaNode *> &TerminalsRestricting(objectClassReach::reach &reach, unsigned slotID)
  {
   auto [at, gather] = reach.bySlot.try_emplace(slotID);
   if (! gather) return at->second;
   for (struct objectAlphaNode *alphaPtr : reach.terminals)
     {
      if ((alphaPtr->slotbmp != nullptr) && BitMapHolds(BitMapOfAtom(alphaPtr->slotbmp), slotID))
        { at->second.push_back(alphaPtr); }
     }
   return at->second;
  }

/* Calls visit with each slot id of the map, lowest first, until it
   answers FALSE; FALSE then. */
template <typename Visit>
static bool ForEachSlotOf(const struct classBitMap *slotNameIDs, Visit visit)
  {
   for (unsigned byte = 0; byte <= slotNameIDs->maxid / 8; byte++)
     {
      const unsigned bits = (unsigned char) slotNameIDs->map[byte];
      for (unsigned bit = 0; (bits >> bit) != 0; bit++)
        {
         if ((((bits >> bit) & 1) != 0) && (! visit(byte * 8 + bit))) return false;
        }
     }
   return true;
  }

/* The terminal nodes that alone may receive the instance of an action
   that primes no rule: those of its class, or for a modify those of its
   class whose patterns restrict a changed slot (a node restricting two of
   them counts twice). Their lists are kept when there are at most
   EagerMarkingLimit of them; the count stops once it is past that. */
static constexpr std::size_t EagerMarkingLimit = 16;

struct candidateTerminals
  {
   std::array<const std::vector<struct objectAlphaNode *> *, EagerMarkingLimit> lists;
   std::size_t listCount = 0;
   std::size_t count = 0;
  };

static candidateTerminals CandidateTerminals(struct objectReteData *data, unsigned classID,
                                             const struct classBitMap *slotNameIDs)
  {
   candidateTerminals candidates;
   objectClassReach::reach &reach = ReachOfClass(data, classID);
   if (slotNameIDs == nullptr)
     {
      candidates.count = reach.terminals.size();
      if ((candidates.count > 0) && (candidates.count <= EagerMarkingLimit))
        { candidates.lists[candidates.listCount++] = &reach.terminals; }
      return candidates;
     }
   ForEachSlotOf(slotNameIDs, [&](unsigned slotID)
     {
      const std::vector<struct objectAlphaNode *> &restricting = TerminalsRestricting(reach, slotID);
      if (restricting.empty()) return true;
      candidates.count += restricting.size();
      if (candidates.count > EagerMarkingLimit) return false;
      candidates.lists[candidates.listCount++] = &restricting;
      return true;
     });
   return candidates;
  }

/* A pass with few terminal nodes that may receive the instance (a rule's
   priming walk, or an action of a class that few patterns reach) marks
   those that do, with their paths, as it begins: deciding nodes from
   below as the walk asks would look at more. */
static void MarkTerminalsOf(struct objectReteData *data, const std::vector<struct objectAlphaNode *> &candidates)
  {
   for (struct objectAlphaNode *alphaPtr : candidates)
     {
      if (! TerminalReceives(data, alphaPtr)) continue;
      alphaPtr->matchTimeTag = data->MarkedPass;
      for (struct objectPatternNode *upper = alphaPtr->patternNode;
           (upper != nullptr) && (upper->matchTimeTag != data->MarkedPass);
           upper = upper->lastLevel)
        { upper->matchTimeTag = data->MarkedPass; }
     }
  }

/* Starts the pass of the instance being matched, for a modify of the
   slots in the map or, without one, an assert, with the terminal nodes
   that may receive it when it primes no rule. The numbers wrap before an
   outermost walk only, keeping room for the passes of nested walks. */
static void BeginMarkingPass(void *theEnv, struct classBitMap *slotNameIDs, const candidateTerminals *candidates)
  {
   struct objectReteData *data = ObjectReteData(theEnv);
   if ((data->WalkDepth == 0) && (data->CurrentMatchTimeTag > UINT32_MAX - ObjectMatchPassReserve))
     { ResetObjectMatchTimeTags(theEnv); }
   VORTE_ASSERT(data->CurrentMatchTimeTag <= UINT32_MAX - 3);
   data->CurrentMatchTimeTag += 2;
   data->MarkedPass = data->CurrentMatchTimeTag;
   data->MarkedClassID = data->MatchedInstance->cls->id;
   data->MarkedSlots = slotNameIDs;
   data->MarkedForPriming = EngineData(theEnv)->IncrementalResetInProgress;
   data->MarkReusable = (slotNameIDs == nullptr);
   data->MarkedAtChange = data->NetworkChanges;
   if (data->MarkedForPriming)
     {
      const struct objectPrimingWalk *walk = CurrentPrimingWalk(data, true);
      data->MarkedEagerly = (walk != nullptr);
      if (walk != nullptr) MarkTerminalsOf(data, walk->terminals);
      return;
     }
   VORTE_ASSERT(candidates != nullptr);
   data->MarkedEagerly = (candidates->count <= EagerMarkingLimit);
   for (std::size_t i = 0; i < candidates->listCount; i++) MarkTerminalsOf(data, *candidates->lists[i]);
  }

/*****************************************/
/* Hand-off to the join network.         */
/*****************************************/

/* The terminal node receives the instance as an alpha match, which enters
   every join it feeds. */
static void ReceiveInstance(void *theEnv, struct objectAlphaNode *alphaPtr)
  {
   struct objectReteData *data = ObjectReteData(theEnv);
   struct instance *ins = data->MatchedInstance;
   struct patternNodeHeader *theHeader = &alphaPtr->header;
   struct rightHashValue hash =
      DefruleData(theEnv)->JoinHashing ? ComputeRightHashValue(theEnv, theHeader) : rightHashValue { 0, 0 };
   ins->busy++;
   struct partialMatch *theMatch = CreateAlphaMatch(theEnv, ins, data->MatchedMarkers, theHeader, hash);

   struct patternMatch *newMatch = get_struct(theEnv, patternMatch);
   newMatch->next = (struct patternMatch *) ins->partialMatchList;
   newMatch->theMatch = theMatch;
   newMatch->matchingPattern = theHeader;
   ins->partialMatchList = newMatch;

   for (struct joinNode *listOfJoins = theHeader->entryJoin; listOfJoins != nullptr;
        listOfJoins = listOfJoins->rightMatchNode)
     { NetworkAssert(theEnv, theMatch, listOfJoins); }
  }

/* Gives the instance to the terminal nodes of the group from rest on that
   this pass marks, taking only those whose class map holds the instance's
   class (the others are not marked). A join test that changes the network
   meanwhile drops what was gathered: the node after the one that last
   received the instance is then where the group is to be looked at again,
   node by node; none when the group is done. */
static struct objectAlphaNode *ReceiveInGroupRest(void *theEnv, struct objectAlphaNode *rest)
  {
   struct objectReteData *data = ObjectReteData(theEnv);
   const std::vector<struct objectAlphaNode *> &ofClass = GroupRestOfPassClass(data, rest);
   const unsigned long changes = data->NetworkChanges;
   for (struct objectAlphaNode *alphaPtr : ofClass)
     {
      if (! TerminalMarked(data, alphaPtr)) continue;
      ReceiveInstance(theEnv, alphaPtr);
      if (data->NetworkChanges != changes) return alphaPtr->nxtInGroup;
     }
   return nullptr;
  }

/* Every terminal node of the group marked in this pass receives the
   instance, in the group's order: the first GroupScanLength looked at one
   by one, the rest of a longer group through the nodes that the class may
   reach. */
static void CreateObjectAlphaMatch(void *theEnv, struct objectAlphaNode *alphaPtr)
  {
   struct objectReteData *data = ObjectReteData(theEnv);
   unsigned scanned = 0;
   while (alphaPtr != nullptr)
     {
      if (scanned++ == GroupScanLength)
        {
         alphaPtr = ReceiveInGroupRest(theEnv, alphaPtr);
         continue;
        }
      if (TerminalMarked(data, alphaPtr)) ReceiveInstance(theEnv, alphaPtr);
      alphaPtr = alphaPtr->nxtInGroup;
     }
  }

/*****************************************/
/* Walking the network.                  */
/*****************************************/

static void ObjectPatternMatch(void *theEnv, long offset, struct objectPatternNode *patternPtr,
                               struct multifieldMarker *endMark);

/* Tries every extent of a multifield item, matching the levels below for
   each. A last item takes the fields up to leaveFields before the end. */
static void ProcessMultifieldNode(void *theEnv, long fieldIndex, struct objectPatternNode *patternPtr,
                                  struct multifieldMarker *endMark)
  {
   struct objectReteData *data = ObjectReteData(theEnv);
   VORTE_ASSERT(data->MatchedSlot != nullptr);

   struct multifieldMarker *newMark = get_struct(theEnv, multifieldMarker);
   newMark->whichField = (std::int32_t) patternPtr->whichField;
   newMark->where.whichSlot = (void *) data->MatchedSlot->desc->slotName->name;
   newMark->startPosition = (std::int32_t) fieldIndex;
   newMark->next = nullptr;
   if (endMark == nullptr) data->MatchedMarkers = newMark;
   else endMark->next = newMark;

   long length = (long) data->MatchedSlotLength;
   if (patternPtr->endSlot)
     {
      newMark->endPosition = (std::int32_t) (length - (long) patternPtr->leaveFields);
      if ((newMark->endPosition >= newMark->startPosition - 1) &&
          ((patternPtr->networkTest == nullptr) ||
           EvaluateObjectPatternTest(theEnv, patternPtr->networkTest, patternPtr)))
        {
         if (patternPtr->alphaNode != nullptr) CreateObjectAlphaMatch(theEnv, patternPtr->alphaNode);
         ObjectPatternMatch(theEnv, 0, patternPtr->nextLevel, newMark);
        }
     }
   else
     {
      struct instanceSlot *savedSlot = data->MatchedSlot;
      std::uint32_t savedLength = data->MatchedSlotLength;
      long tries = length - fieldIndex - (long) patternPtr->leaveFields + 2;
      newMark->endPosition = newMark->startPosition - 1;
      for (long i = 0; i < tries; i++, newMark->endPosition++)
        {
         if ((patternPtr->networkTest != nullptr) &&
             (! EvaluateObjectPatternTest(theEnv, patternPtr->networkTest, patternPtr)))
           { continue; }
         if (patternPtr->alphaNode != nullptr) CreateObjectAlphaMatch(theEnv, patternPtr->alphaNode);
         ObjectPatternMatch(theEnv, newMark->endPosition - (long) patternPtr->whichField,
                            patternPtr->nextLevel, newMark);
         data->MatchedSlot = savedSlot;
         data->MatchedSlotLength = savedLength;
        }
     }

   if (endMark == nullptr) data->MatchedMarkers = nullptr;
   else endMark->next = nullptr;
   rtn_struct(theEnv, multifieldMarker, newMark);
  }

/* What follows a passed test at a node that is no multifield item: its
   terminal nodes receive the instance, and the level below is matched. */
static void ProcessPassedNode(void *theEnv, long offset, struct objectPatternNode *patternPtr,
                              struct multifieldMarker *endMark)
  {
   if (patternPtr->alphaNode != nullptr) CreateObjectAlphaMatch(theEnv, patternPtr->alphaNode);
   ObjectPatternMatch(theEnv, offset, patternPtr->nextLevel, endMark);
  }

static void ProcessPatternNode(void *theEnv, long offset, struct objectPatternNode *patternPtr,
                               struct multifieldMarker *endMark)
  {
   struct objectReteData *data = ObjectReteData(theEnv);
   long fieldIndex = offset + (long) patternPtr->whichField;

   if ((data->MatchedSlot != nullptr) && patternPtr->multifieldNode)
     {
      ProcessMultifieldNode(theEnv, fieldIndex, patternPtr, endMark);
      return;
     }

   /* The last item of a multifield slot holding multifield items must be
      the field that leaves exactly its single-field items after it. */
   if (patternPtr->endSlot && (data->MatchedSlot != nullptr) &&
       (fieldIndex + (long) patternPtr->leaveFields != (long) data->MatchedSlotLength))
     { return; }

   if ((patternPtr->networkTest != nullptr) &&
       (! EvaluateObjectPatternTest(theEnv, patternPtr->networkTest, patternPtr)))
     { return; }

   ProcessPassedNode(theEnv, offset, patternPtr, endMark);
  }

namespace
  {
   /* A node whose test the walk decides itself: a constant test at a node
      that is neither a multifield item nor the last item of its slot, so
      that ProcessPatternNode would evaluate the test first and do nothing
      else when it fails. */
   bool ConstantTestNode(const struct objectReteData *data, const struct objectPatternNode *patternPtr)
     {
      return (patternPtr->networkTest != nullptr) && (patternPtr->networkTest->type == OBJ_PN_CONSTANT) &&
             (! patternPtr->endSlot) && ((data->MatchedSlot == nullptr) || (! patternPtr->multifieldNode));
     }

   /* A node whose constant equality test passed, and whether that test
      fetched its field (the general form). */
   struct groupBlocker
     {
      struct objectPatternNode *node;
      bool general;
     };

   groupBlocker BlockerOf(struct objectPatternNode *patternPtr)
     {
      VORTE_ASSERT(IsConstantEquality(patternPtr->networkTest));
      return { patternPtr, UnpackObjectCmpPNConstant(ValueToBitMap(patternPtr->networkTest->value)).general != 0 };
     }

   /* TRUE when the sibling's test is a constant equality test reading
      the very field that the blocker's passing one read, against another
      constant: it cannot pass. The same record is the same atom, and a
      constant test with the blocker's record is an equality test. */
   bool BlockedBy(const groupBlocker &blocker, struct objectPatternNode *sibling)
     {
      struct expr *passed = blocker.node->networkTest;
      struct expr *theTest = sibling->networkTest;
      if ((theTest == nullptr) || (theTest->type != OBJ_PN_CONSTANT) || (theTest->value != passed->value))
        { return false; }

      struct expr *theConstant = theTest->argList;
      struct expr *passedConstant = passed->argList;
      if (blocker.general)
        {
         if ((theConstant->type != passedConstant->type) || (theConstant->value != passedConstant->value))
           { return false; }
         theConstant = theConstant->nextArg;
         passedConstant = passedConstant->nextArg;
        }
      return (theConstant->type != passedConstant->type) || (theConstant->value != passedConstant->value);
     }

   /* TRUE when the node, whose constant equality test was just decided
      in line, may lead a run of such tests that the index holds: the next
      sibling tests the same field the same way. */
   bool MayLeadRun(const struct objectPatternNode *patternPtr, const struct readField &lastRead)
     {
      const struct objectPatternNode *next = patternPtr->rightNode;
      return lastRead.pass && (lastRead.record == patternPtr->networkTest->value) && (next != nullptr) &&
             SameGroup(next, patternPtr->slotNameID, patternPtr->whichField) && (next->networkTest != nullptr) &&
             (next->networkTest->value == lastRead.record);
     }

   /* The slot id that MatchedSlot holds, -1 for none. */
   std::int32_t MatchedSlotID(const struct objectReteData *data)
     { return (data->MatchedSlot == nullptr) ? -1 : (std::int32_t) data->MatchedSlot->desc->slotName->id; }

   /* Makes the node's slot the one being tested: none for is-a and name.
      TRUE when the field positions start again from the slot's first. */
   bool MakeSlotCurrent(struct objectReteData *data, const struct objectPatternNode *patternPtr,
                        std::int32_t *matchedSlotID)
     {
      VORTE_ASSERT(*matchedSlotID == MatchedSlotID(data));
      if ((patternPtr->slotNameID == ISA_ID) || (patternPtr->slotNameID == NAME_ID))
        {
         data->MatchedSlotLength = 1;
         data->MatchedSlot = nullptr;
         *matchedSlotID = -1;
         return true;
        }
      if (*matchedSlotID == patternPtr->slotNameID) return false;
      data->MatchedSlot = ObjectSlotCell(data->MatchedInstance, (unsigned) patternPtr->slotNameID);
      data->MatchedSlotLength = SlotCellLength(data->MatchedSlot);
      *matchedSlotID = patternPtr->slotNameID;
      return true;
     }
  }

/* The node of an indexed run at which the walk, entering the run at the
   given node, goes on: the one node from there whose constant is the field
   read (the node itself when its test passed), or none when no node from
   there holds it or that node is not marked in this pass. Every other node
   of the run from there would fail or be blocked. */
static struct objectPatternNode *IndexedRunHolder(void *theEnv, const struct constantRunPlace &at,
                                                  struct objectPatternNode *patternPtr,
                                                  const struct readField &lastRead)
  {
   struct objectPatternNode *holder = RunNodeHolding(at, lastRead.field);
   VORTE_ASSERT(IndexedRunAgrees(at, patternPtr, holder, lastRead.field));
   if ((holder == nullptr) || (! PatternNodeMarked(ObjectReteData(theEnv), holder))) return nullptr;
   return holder;
  }

/* Matches the instance against one level of the network: each node that
   this pass marked is entered with its slot made current. Constant tests
   are decided here, and a sibling whose test has the same record as the
   last one decided compares its constant with the field already read. A
   walk that primes no rule goes through a long run of constant equality
   tests by the index (objrtidx.h): from the first node of the run it
   enters to the one node holding the field, then past the run. */
static void ObjectPatternMatch(void *theEnv, long offset, struct objectPatternNode *patternPtr,
                               struct multifieldMarker *endMark)
  {
   struct objectReteData *data = ObjectReteData(theEnv);
   const bool indexing = ! data->MarkedForPriming;
   groupBlocker blocker = { nullptr, false };
   const struct objectPatternNode *unindexedGroup = nullptr;
   std::int32_t matchedSlotID = MatchedSlotID(data);
   struct readField lastRead = {};
   /* Groups are runs of siblings, so the blocker goes at the first node
      visited of another group whether or not the nodes between are. */
   const std::vector<struct objectPatternNode *> *primedNodes =
     (patternPtr == nullptr) ? nullptr : PrimedNodesOfLevel(CurrentPrimingWalk(data, ! indexing), patternPtr);
   std::size_t nextPrimed = 0;
   if (primedNodes != nullptr) patternPtr = NextToVisit(patternPtr, primedNodes, &nextPrimed);

   for (; patternPtr != nullptr; patternPtr = NextToVisit(patternPtr, primedNodes, &nextPrimed))
     {
      if ((blocker.node != nullptr) && (! SameGroup(patternPtr, blocker.node->slotNameID, blocker.node->whichField)))
        { blocker.node = nullptr; }
      if (! PatternNodeMarked(data, patternPtr)) continue;
      if ((blocker.node != nullptr) && BlockedBy(blocker, patternPtr)) continue;

      long nodeOffset = offset;
      if (MakeSlotCurrent(data, patternPtr, &matchedSlotID))
        {
         nodeOffset = 0;
         lastRead.record = nullptr;
        }

      struct instanceSlot *savedSlot = data->MatchedSlot;
      std::uint32_t savedLength = data->MatchedSlotLength;
      struct objectPatternNode *runLast = nullptr;
      if (! ConstantTestNode(data, patternPtr)) ProcessPatternNode(theEnv, nodeOffset, patternPtr, endMark);
      else
        {
         bool passed = ConstantTestPasses(theEnv, patternPtr->networkTest, patternPtr, &lastRead);
         if (indexing && MayLeadRun(patternPtr, lastRead) &&
             ((unindexedGroup == nullptr) ||
              (! SameGroup(patternPtr, unindexedGroup->slotNameID, unindexedGroup->whichField))))
           {
            struct constantRunPlace at = ConstantRunPlaceOf(theEnv, patternPtr);
            if (at.run == nullptr) unindexedGroup = patternPtr;
            else
              {
               VORTE_ASSERT(primedNodes == nullptr);
               runLast = LastOfRun(at.run);
               struct objectPatternNode *holder = IndexedRunHolder(theEnv, at, patternPtr, lastRead);
               VORTE_ASSERT((! passed) || (holder == patternPtr));
               if (holder == nullptr)
                 {
                  patternPtr = runLast;
                  continue;
                 }
               if (holder != patternPtr)
                 {
                  patternPtr = holder;
                  passed = ConstantTestPasses(theEnv, patternPtr->networkTest, patternPtr, &lastRead);
                  VORTE_ASSERT(passed);
                 }
              }
           }
         if (! passed) continue;
         ProcessPassedNode(theEnv, nodeOffset, patternPtr, endMark);
        }
      data->MatchedSlot = savedSlot;
      data->MatchedSlotLength = savedLength;

      if (patternPtr->blocked)
        {
         patternPtr->blocked = FALSE;
         blocker = BlockerOf(patternPtr);
        }
      if (runLast != nullptr) patternPtr = runLast;
     }
  }

/*****************************************/
/* Performing actions.                   */
/*****************************************/

/* TRUE when the last pass decides what this one would: what an assert
   that primes no rule marks depends on the instance's class alone, as
   class maps are fixed, so asserts of instances of one class, one after
   the other, take the first one's pass again, with what it decided. */
static inline bool MarkingStands(void *theEnv, struct classBitMap *slotNameIDs)
  {
   const struct objectReteData *data = ObjectReteData(theEnv);
   return (slotNameIDs == nullptr) && data->MarkReusable && (data->MarkedClassID == data->MatchedInstance->cls->id) &&
          (data->MarkedPass == data->CurrentMatchTimeTag) &&
          (data->MarkedForPriming == (EngineData(theEnv)->IncrementalResetInProgress != FALSE));
  }

namespace
  {
   /* What a walk keeps in the matcher's record while it runs. */
   struct objectWalkState
     {
      struct instance *instance;
      struct instanceSlot *slot;
      std::uint32_t slotLength;
      struct multifieldMarker *markers;
      std::uint32_t pass;
      unsigned classID;
      struct classBitMap *slots;
      bool priming;
      bool eagerly;
      unsigned long atChange;
     };

   objectWalkState WalkState(const struct objectReteData *data)
     {
      return { data->MatchedInstance, data->MatchedSlot, data->MatchedSlotLength, data->MatchedMarkers,
               data->MarkedPass, data->MarkedClassID, data->MarkedSlots, data->MarkedForPriming,
               data->MarkedEagerly, data->MarkedAtChange };
     }

   /* The walk goes on after walks nested in it: the network changed, so
      its pass can serve no later assert. */
   void ResumeWalk(struct objectReteData *data, const objectWalkState &state)
     {
      data->MatchedInstance = state.instance;
      data->MatchedSlot = state.slot;
      data->MatchedSlotLength = state.slotLength;
      data->MatchedMarkers = state.markers;
      data->MarkedPass = state.pass;
      data->MarkedClassID = state.classID;
      data->MarkedSlots = state.slots;
      data->MarkedForPriming = state.priming;
      data->MarkedEagerly = state.eagerly;
      data->MarkedAtChange = state.atChange;
      data->MarkReusable = false;
     }
  }

/* Walks the network with the instance, through the nodes its pass marks. */
static void WalkMarkedPatterns(void *theEnv, struct instance *ins, struct classBitMap *slotNameIDs,
                               const candidateTerminals *candidates)
  {
   struct objectReteData *data = ObjectReteData(theEnv);
   data->MatchedInstance = ins;
   data->MatchedSlot = nullptr;
   data->MatchedSlotLength = 1;
   data->MatchedMarkers = nullptr;
   if (! MarkingStands(theEnv, slotNameIDs)) BeginMarkingPass(theEnv, slotNameIDs, candidates);
   data->WalkDepth++;
   ObjectPatternMatch(theEnv, 0, data->NetworkRoot, nullptr);
   data->WalkDepth--;
  }

/* A walk begun while another runs (a rule primed that a test of the
   other loaded) leaves the other's state as it found it. */
[[gnu::noinline]] static void WalkNestedMarkedPatterns(void *theEnv, struct instance *ins,
                                                        struct classBitMap *slotNameIDs)
  {
   struct objectReteData *data = ObjectReteData(theEnv);
   const objectWalkState outer = WalkState(data);
   WalkMarkedPatterns(theEnv, ins, slotNameIDs, nullptr);
   ResumeWalk(data, outer);
  }

/* The outermost walk ended: the nodes made meanwhile are as old as any. */
[[gnu::noinline]] static void ForgetNodesMadeInWalks(struct objectReteData *data)
  {
   delete data->NodesMadeInWalks;
   data->NodesMadeInWalks = nullptr;
  }

/* Drives the instance through the patterns marked for it. */
static void MatchMarkedPatterns(void *theEnv, struct instance *ins, struct classBitMap *slotNameIDs)
  {
   struct objectReteData *data = ObjectReteData(theEnv);
   if (data->WalkDepth > 0)
     {
      VORTE_ASSERT(EngineData(theEnv)->IncrementalResetInProgress);
      WalkNestedMarkedPatterns(theEnv, ins, slotNameIDs);
      return;
     }
   if (EngineData(theEnv)->IncrementalResetInProgress) WalkMarkedPatterns(theEnv, ins, slotNameIDs, nullptr);
   else
     {
      /* An action that can reach no terminal node walks nothing. */
      const candidateTerminals candidates = CandidateTerminals(data, ins->cls->id, slotNameIDs);
      if (candidates.count == 0) return;
      WalkMarkedPatterns(theEnv, ins, slotNameIDs, &candidates);
     }
   if (data->NodesMadeInWalks != nullptr) ForgetNodesMadeInWalks(data);
  }

static void ObjectAssertAction(void *theEnv, struct instance *ins)
  {
   ins->header.timeTag = ObjectReteData(theEnv)->ActionTimeTag;
   MatchMarkedPatterns(theEnv, ins, nullptr);
   ins->reteSynchronized = TRUE;
  }

/* TRUE when a modify of the slots in the map retracts the match: its
   pattern restricts one of them. */
static bool ModifyRetracts(struct patternMatch *theMatch, struct classBitMap *slotNameIDs)
  {
   struct objectAlphaNode *alphaPtr = (struct objectAlphaNode *) theMatch->matchingPattern;
   return (alphaPtr->slotbmp != nullptr) && CompareSlotBitMaps(slotNameIDs, BitMapOfAtom(alphaPtr->slotbmp));
  }

/* Without a slot map every match of the instance goes; with one, the
   matches of patterns that restrict a changed slot. Each alpha match of
   the instance holds one of its busy counts (CreateObjectAlphaMatch),
   given back as the match leaves its list. The instance's own logical
   support cannot go with its matches: it was linked when the instance was
   made, to matches of other entities. */
static void ObjectRetractAction(void *theEnv, struct instance *ins, struct classBitMap *slotNameIDs)
  {
   if (slotNameIDs == nullptr)
     {
      for (struct patternMatch *theMatch = (struct patternMatch *) ins->partialMatchList; theMatch != nullptr;
           theMatch = theMatch->next)
        {
         VORTE_ASSERT(ins->busy > 0);
         ins->busy--;
        }
      struct patternMatch *allMatches = (struct patternMatch *) ins->partialMatchList;
      ins->partialMatchList = nullptr;
      NetworkRetract(theEnv, allMatches);
      ins->reteSynchronized = TRUE;
      if (ins->garbage) ReleaseDeletedInstanceData(theEnv, ins);
      return;
     }

   struct patternMatch *affected = nullptr;
   struct patternMatch **link = (struct patternMatch **) &ins->partialMatchList;
   while (*link != nullptr)
     {
      struct patternMatch *theMatch = *link;
      if (ModifyRetracts(theMatch, slotNameIDs))
        {
         *link = theMatch->next;
         theMatch->next = affected;
         affected = theMatch;
         VORTE_ASSERT(ins->busy > 0);
         ins->busy--;
        }
      else link = &theMatch->next;
     }

   if (affected != nullptr) NetworkRetract(theEnv, affected);
   ins->reteSynchronized = TRUE;
  }

/* TRUE when a match of the instance that the modify leaves in place feeds
   the join network: partial matches made from it, and perhaps activations,
   then hold the instance while it takes its new time tag. */
static bool MatchesStayBehind(struct instance *ins, struct classBitMap *slotNameIDs)
  {
   for (struct patternMatch *theMatch = (struct patternMatch *) ins->partialMatchList; theMatch != nullptr;
        theMatch = theMatch->next)
     {
      if ((! ModifyRetracts(theMatch, slotNameIDs)) && (theMatch->theMatch->children != nullptr)) return true;
     }
   return false;
  }

/* The first half of a modify: the instance takes the action's time tag
   and loses the matches of patterns that restrict a changed slot. Done
   twice before the second half, the second time changes nothing. */
static void RetractModifiedMatches(void *theEnv, struct instance *ins, struct classBitMap *slotNameIDs)
  {
   if (MatchesStayBehind(ins, slotNameIDs)) BasisTimeTagsChanging(theEnv);
   ins->header.timeTag = ObjectReteData(theEnv)->ActionTimeTag;
   ObjectRetractAction(theEnv, ins, slotNameIDs);
  }

static void ObjectModifyAction(void *theEnv, struct instance *ins, struct classBitMap *slotNameIDs)
  {
   RetractModifiedMatches(theEnv, ins, slotNameIDs);
   MatchMarkedPatterns(theEnv, ins, slotNameIDs);
   ins->reteSynchronized = TRUE;
  }

void IncrementalResetObject(void *theEnv, struct instance *ins)
  {
   struct objectReteData *data = ObjectReteData(theEnv);
   if ((data->PrimingWalk != nullptr) && (! data->PrimingWalk->current)) GatherPrimingWalk(theEnv, data->PrimingWalk);
   int joinOperationInProgress = std::exchange(EngineData(theEnv)->JoinOperationInProgress, TRUE);
   MatchMarkedPatterns(theEnv, ins, nullptr);
   EngineData(theEnv)->JoinOperationInProgress = joinOperationInProgress;
  }

static void PerformAction(void *theEnv, int type, struct instance *ins, struct classBitMap *slotNameIDs)
  {
   switch (type)
     {
      case OBJECT_ASSERT: ObjectAssertAction(theEnv, ins); break;
      case OBJECT_RETRACT: ObjectRetractAction(theEnv, ins, slotNameIDs); break;
      default: ObjectModifyAction(theEnv, ins, slotNameIDs); break;
     }
  }

/*****************************************/
/* The queue.                            */
/*****************************************/

/* Adds the slot id to the action's slot map, which grows to twice the id
   when it cannot hold it. */
static void QueueModifySlotMap(void *theEnv, struct objectMatchAction *theMatchAction, int slotNameID)
  {
   unsigned id = (unsigned) slotNameID;
   struct classBitMap *oldMap = theMatchAction->slotNameIDs;
   if ((oldMap == nullptr) || (id > oldMap->maxid))
     {
      struct classBitMap *newMap = NewClassBitMap(theEnv, (int) (2 * id), FALSE);
      if (oldMap != nullptr)
        {
         for (unsigned i = 0; i <= oldMap->maxid / 8u; i++) newMap->map[i] = oldMap->map[i];
         DeleteIntermediateClassBitMap(theEnv, oldMap);
        }
      theMatchAction->slotNameIDs = newMap;
     }
   SetBitMap(theMatchAction->slotNameIDs->map, id);
  }

static void ReturnObjectMatchAction(void *theEnv, struct objectMatchAction *theMatchAction)
  {
   if (theMatchAction->slotNameIDs != nullptr) DeleteIntermediateClassBitMap(theEnv, theMatchAction->slotNameIDs);
   rtn_struct(theEnv, objectMatchAction, theMatchAction);
  }

/* The join network's question while modifies wait in the queue: a match of
   an instance whose modify waits, of a pattern that restricts a changed
   slot, was made from the slot's old value and goes when the modify is
   performed; every match of an instance whose retraction waits goes (a
   modify followed by a deletion becomes a retraction). Once the modify's
   first half has run, the instance holds no such match. */
static intBool ObjectMatchStale(void *theEnv, struct alphaMatch *theMatch)
  {
   VORTE_ASSERT(theMatch->matchingItem->theInfo == &InstanceData(theEnv)->InstanceEntityRecord);
   struct instance *ins = (struct instance *) theMatch->matchingItem;
   struct objectMatchAction *theAction = ins->queuedMatchAction;
   if (theAction == nullptr) return FALSE;
   if (theAction->type == OBJECT_RETRACT) return TRUE;
   if (theAction->type != OBJECT_MODIFY) return FALSE;
   for (struct patternMatch *listed = (struct patternMatch *) ins->partialMatchList; listed != nullptr;
        listed = listed->next)
     {
      if (AlphaMatchOf(listed->theMatch) == theMatch)
        { return ModifyRetracts(listed, theAction->slotNameIDs) ? TRUE : FALSE; }
     }
   return FALSE;
  }

/* The question is asked from the moment a modify is queued until no
   queued modify has yet to retract its matches. */
static void AskForStaleMatches(void *theEnv, bool modifiesWait)
  { EngineData(theEnv)->StaleMatchTest = modifiesWait ? ObjectMatchStale : nullptr; }

/*****************************************/
/* The queue of delayed actions.         */
/*****************************************/

/* Links the action after the given one, or at the head. */
static void LinkQueuedAction(struct objectReteData *data, struct objectMatchAction *theAction,
                             struct objectMatchAction *after)
  {
   theAction->prv = after;
   theAction->nxt = (after == nullptr) ? data->ActionQueue : after->nxt;
   if (theAction->nxt != nullptr) theAction->nxt->prv = theAction;
   else data->ActionQueueTail = theAction;
   if (after != nullptr) after->nxt = theAction;
   else data->ActionQueue = theAction;
  }

/* Actions leave the queue from its head, retracts also in queue order
   while the queue is worked off, and an assert that a retract cancels from
   anywhere: a last retract that leaves has no retract left before it. */
static void UnlinkQueuedAction(struct objectReteData *data, struct objectMatchAction *theAction)
  {
   if (theAction->prv != nullptr) theAction->prv->nxt = theAction->nxt;
   else data->ActionQueue = theAction->nxt;
   if (theAction->nxt != nullptr) theAction->nxt->prv = theAction->prv;
   else data->ActionQueueTail = theAction->prv;
   if (data->LastQueuedRetract == theAction) data->LastQueuedRetract = nullptr;
  }

/* A queued action that becomes a retract where it stands may now be the
   last retract: the actions between the old last retract and it no longer
   lie after every retract. Each action is passed over so at most once
   while it waits, as it never lies after every retract again. */
static void BecomeRetract(struct objectReteData *data, struct objectMatchAction *theAction)
  {
   theAction->type = OBJECT_RETRACT;
   if (! theAction->pastRetracts) return;
   struct objectMatchAction *passed =
      (data->LastQueuedRetract == nullptr) ? data->ActionQueue : data->LastQueuedRetract->nxt;
   for (; passed != theAction; passed = passed->nxt) passed->pastRetracts = false;
   theAction->pastRetracts = false;
   data->LastQueuedRetract = theAction;
  }

/* The instance already has an action in the queue: the new one joins it. */
static void MergeQueuedAction(void *theEnv, struct objectMatchAction *theAction, int type, int slotNameID)
  {
   struct instance *ins = theAction->ins;

   /* A new instance changed by its own create handler has its modify
      queued before its assert, and no match yet: the assert, which matches
      every slot, takes the modify's place. */
   if ((type == OBJECT_ASSERT) && (theAction->type == OBJECT_MODIFY) && (ins->partialMatchList == nullptr))
     {
      theAction->type = OBJECT_ASSERT;
      DeleteIntermediateClassBitMap(theEnv, theAction->slotNameIDs);
      theAction->slotNameIDs = nullptr;
      return;
     }
   /* Otherwise an assert never follows a queued action of the same
      instance: instances are asserted once, when made, and the priming of a
      new rule skips instances with a queued assert. */
   VORTE_ASSERT(type != OBJECT_ASSERT);
   if (theAction->type == OBJECT_ASSERT)
     {
      if (type != OBJECT_RETRACT) return;
      UnlinkQueuedAction(ObjectReteData(theEnv), theAction);
      ins->queuedMatchAction = nullptr;
      VORTE_ASSERT(ins->busy > 0);
      ins->busy--;
      ReturnObjectMatchAction(theEnv, theAction);
      /* The instance never reached the network: nothing of it is left
         to process. */
      ins->reteSynchronized = TRUE;
      return;
     }
   if (theAction->type == OBJECT_RETRACT) return;
   if (type == OBJECT_RETRACT)
     {
      BecomeRetract(ObjectReteData(theEnv), theAction);
      DeleteIntermediateClassBitMap(theEnv, theAction->slotNameIDs);
      theAction->slotNameIDs = nullptr;
      return;
     }
   QueueModifySlotMap(theEnv, theAction, slotNameID);
  }

/* Merges the action with the one the instance already has in the queue, or
   queues it: a retract after the last queued retract, an assert or modify
   at the end. */
static void QueueObjectMatchAction(void *theEnv, int type, struct instance *ins, int slotNameID)
  {
   struct objectReteData *data = ObjectReteData(theEnv);
   if (ins->queuedMatchAction != nullptr)
     {
      VORTE_ASSERT(ins->queuedMatchAction->ins == ins);
      MergeQueuedAction(theEnv, ins->queuedMatchAction, type, slotNameID);
      return;
     }

   struct objectMatchAction *theAction = get_struct(theEnv, objectMatchAction);
   theAction->type = type;
   theAction->ins = ins;
   theAction->slotNameIDs = nullptr;
   VORTE_ASSERT(ins->queuedMatchAction == nullptr);
   ins->queuedMatchAction = theAction;
   if (type == OBJECT_MODIFY)
     {
      QueueModifySlotMap(theEnv, theAction, slotNameID);
      AskForStaleMatches(theEnv, true);
     }
   ins->busy++;

   if (type == OBJECT_RETRACT)
     {
      LinkQueuedAction(data, theAction, data->LastQueuedRetract);
      theAction->pastRetracts = false;
      data->LastQueuedRetract = theAction;
     }
   else
     {
      LinkQueuedAction(data, theAction, data->ActionQueueTail);
      theAction->pastRetracts = true;
     }
  }

/* The action has left the queue: its instance is matched as it is now. */
static void PerformQueuedAction(void *theEnv, struct objectMatchAction *theAction)
  {
   VORTE_ASSERT(theAction->ins->queuedMatchAction == theAction);
   theAction->ins->queuedMatchAction = nullptr;
   PerformAction(theEnv, theAction->type, theAction->ins, theAction->slotNameIDs);
   VORTE_ASSERT(theAction->ins->busy > 0);
   theAction->ins->busy--;
   ReturnObjectMatchAction(theEnv, theAction);
  }

/* Every queued retract, and the first half of every queued modify, is
   performed before any queued instance is matched again: a join test
   reads the slots as they are now, so an instance whose change still
   waits in the queue (a modify that became a retract stays where the
   modify was) must not be joined through matches made from its old
   values. The queue cannot grow while it is worked off (a join operation
   is in progress). */
static void ProcessObjectMatchQueue(void *theEnv)
  {
   struct objectReteData *data = ObjectReteData(theEnv);
   if (data->DelayMatching) return;
   struct objectMatchAction *kept = nullptr;
   for (struct objectMatchAction *theAction = data->ActionQueue;
        theAction != nullptr;
        theAction = (kept == nullptr) ? data->ActionQueue : kept->nxt)
     {
      if (theAction->type == OBJECT_RETRACT)
        {
         UnlinkQueuedAction(data, theAction);
         PerformQueuedAction(theEnv, theAction);
         continue;
        }
      if (theAction->type == OBJECT_MODIFY)
        { RetractModifiedMatches(theEnv, theAction->ins, theAction->slotNameIDs); }
      theAction->pastRetracts = true;
      kept = theAction;
     }
   VORTE_ASSERT(data->LastQueuedRetract == nullptr);
   AskForStaleMatches(theEnv, false);
   while ((data->ActionQueue != nullptr) && (! data->DelayMatching))
     {
      struct objectMatchAction *first = data->ActionQueue;
      UnlinkQueuedAction(data, first);
      PerformQueuedAction(theEnv, first);
     }
  }

intBool ObjectAssertQueued(void *, struct instance *ins)
  {
   VORTE_ASSERT((ins->queuedMatchAction == nullptr) || (ins->queuedMatchAction->ins == ins));
   return ((ins->queuedMatchAction != nullptr) && (ins->queuedMatchAction->type == OBJECT_ASSERT)) ? TRUE : FALSE;
  }

void ReturnObjectMatchQueue(void *theEnv)
  {
   struct objectReteData *data = ObjectReteData(theEnv);
   while (data->ActionQueue != nullptr)
     {
      struct objectMatchAction *theAction = data->ActionQueue;
      UnlinkQueuedAction(data, theAction);
      ReturnObjectMatchAction(theEnv, theAction);
     }
  }

/*****************************************/
/* The entry.                            */
/*****************************************/

/* The join network takes no match of an instance that waits for its
   assertion or retraction as a blocker of a not-match (the instance's
   synchronisation test answers FALSE). A waiting modify leaves the instance
   synchronised: the matches it replaces are decided untested meanwhile
   (ObjectMatchStale) and examined again when it retracts them, and the
   others test none of the changed slots. */
static void MarkUnsynchronized(struct instance *ins, int type)
  {
   if (type != OBJECT_MODIFY) ins->reteSynchronized = FALSE;
  }

namespace
  {
   /* One network action: the join operation it runs under, the time tag
      it gives, and the error flags put aside while it runs. A change may
      reach the network after an error: the instance manager deletes what
      it failed to initialise, and the end of a delay that an error cut
      short processes the queue. The joins' tests read the error flags as
      their own outcome, so the changes are matched with the flags clear,
      and the flags are set again afterwards. */
   class NetworkActionScope
     {
      public:
         explicit NetworkActionScope(void *env)
            : theEnv(env), savedError(EvaluationData(env)->EvaluationError),
              savedHalt(EvaluationData(env)->HaltExecution)
           {
            EngineData(theEnv)->JoinOperationInProgress = TRUE;
            ObjectReteData(theEnv)->ActionTimeTag = DefruleData(theEnv)->NextTimeTag++;
            EvaluationData(theEnv)->EvaluationError = FALSE;
            EvaluationData(theEnv)->HaltExecution = FALSE;
           }
         ~NetworkActionScope()
           {
            if (savedError) EvaluationData(theEnv)->EvaluationError = TRUE;
            if (savedHalt) EvaluationData(theEnv)->HaltExecution = TRUE;
            struct engineData *engine = EngineData(theEnv);
            engine->JoinOperationInProgress = FALSE;
            ForceLogicalRetractions(theEnv);
            if (engine->FiringRule == nullptr) FlushGarbagePartialMatches(theEnv);
           }
         NetworkActionScope(const NetworkActionScope &) = delete;
         NetworkActionScope &operator=(const NetworkActionScope &) = delete;

      private:
         void *theEnv;
         int savedError;
         int savedHalt;
     };

   /* Matching waits for the end of a delay, and for the end of the join
      operation in progress. */
   bool MatchingHeld(void *theEnv)
     { return ObjectReteData(theEnv)->DelayMatching || EngineData(theEnv)->JoinOperationInProgress; }
  }

void ObjectNetworkAction(void *theEnv, int type, struct instance *ins, int slotNameID)
  {
   struct objectReteData *data = ObjectReteData(theEnv);

   /* A change that reaches the networks while another is being driven
      through them waits in the queue, which the action driving them
      processes when it is done. */
   if (EngineData(theEnv)->JoinOperationInProgress)
     {
      if (ins == nullptr) return;
      MarkUnsynchronized(ins, type);
      QueueObjectMatchAction(theEnv, type, ins, slotNameID);
      return;
     }

   NetworkActionScope action(theEnv);
   if (ins != nullptr)
     {
      MarkUnsynchronized(ins, type);
      if (data->DelayMatching) QueueObjectMatchAction(theEnv, type, ins, slotNameID);
      else if (type == OBJECT_MODIFY)
        {
         struct classBitMap *slotMap = NewClassBitMap(theEnv, slotNameID, FALSE);
         SetBitMap(slotMap->map, (unsigned) slotNameID);
         ObjectModifyAction(theEnv, ins, slotMap);
         DeleteIntermediateClassBitMap(theEnv, slotMap);
        }
      else PerformAction(theEnv, type, ins, nullptr);
     }
   ProcessObjectMatchQueue(theEnv);
  }

void QueueSharedSlotModify(void *theEnv, struct instance *ins, int slotNameID)
  {
   if (MatchingHeld(theEnv))
     {
      ObjectNetworkAction(theEnv, OBJECT_MODIFY, ins, slotNameID);
      return;
     }
   QueueObjectMatchAction(theEnv, OBJECT_MODIFY, ins, slotNameID);
  }

/* Each instance's modify is its own network action, with its own time tag,
   in queue order. An action that one of them queues (a join's test may
   make an instance) is performed in turn after them; a logical retraction
   between two of them that deletes an instance processes the rest of the
   queue with its own action. */
void MatchSharedSlotModifies(void *theEnv)
  {
   struct objectReteData *data = ObjectReteData(theEnv);
   while ((data->ActionQueue != nullptr) && (! MatchingHeld(theEnv)))
     {
      NetworkActionScope action(theEnv);
      struct objectMatchAction *theAction = data->ActionQueue;
      UnlinkQueuedAction(data, theAction);
      if (data->ActionQueue == nullptr) AskForStaleMatches(theEnv, false);
      PerformQueuedAction(theEnv, theAction);
     }
  }

/*****************************************/
/* Delaying.                             */
/*****************************************/

intBool SetDelayObjectPatternMatching(void *theEnv, int value)
  {
   struct objectReteData *data = ObjectReteData(theEnv);
   intBool oldValue = data->DelayMatching;
   if (value) data->DelayMatching = TRUE;
   else
     {
      data->DelayMatching = FALSE;
      ObjectNetworkAction(theEnv, 0, nullptr, -1);
     }
   return oldValue;
  }

intBool GetDelayObjectPatternMatching(void *theEnv)
  {
   return ObjectReteData(theEnv)->DelayMatching;
  }

void ObjectMatchDelay(void *theEnv, DATA_OBJECT_PTR_ARG result)
  {
   intBool oldDelay = SetDelayObjectPatternMatching(theEnv, TRUE);
   EvaluateExpression(theEnv, GetFirstArgument(), result);
   SetDelayObjectPatternMatching(theEnv, oldDelay);
  }
