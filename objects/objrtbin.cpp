#include "objrtbin.h"

#include "bload.h"
#include "bsave.h"
#include "classini.h"
#include "exprnbin.h"
#include "expressn.h"
#include "objrtbld.h"
#include "objrtfnx.h"
#include "objrtmch.h"
#include "prntutil.h"
#include "rulebin.h"
#include "symblbin.h"

namespace
  {
   const long STORAGE_SIZE = 8;
   const std::size_t BSAVE_ALPHA_SIZE = 32;
   const std::size_t BSAVE_PATTERN_SIZE = 32;

   /* Flag word of an intermediate node: multifieldNode, endSlot, eight
      bits of whichField, eight of leaveFields; the rest is zero. */
   const unsigned long PATTERN_FLAGS = 0x3FFFFul;

   /* Why a load refuses the image; the loader then reports the file as
      damaged. */
   intBool Refused(void *theEnv, const char *why)
     {
      PrintErrorIDFormatted(theEnv, "OBJRTBIN", 1, FALSE, "%s\n", why);
      return FALSE;
     }

   long AlphaIndex(struct objectAlphaNode *theNode)
     { return (theNode == nullptr) ? -1L : (long) theNode->bsaveID; }

   long PatternIndex(struct objectPatternNode *theNode)
     { return (theNode == nullptr) ? -1L : (long) theNode->bsaveID; }

   /***********/
   /* Writing */
   /***********/

   /* The bit maps of the terminal nodes go into the image's atoms. */
   void BsaveObjectPatternsFind(void *theEnv)
     {
      struct objectReteBinaryData *data = ObjectReteBinaryData(theEnv);
      SaveBloadCount(theEnv, data->AlphaNodeCount);
      SaveBloadCount(theEnv, data->PatternNodeCount);
      NumberObjectPatternNodes(theEnv, &data->AlphaNodeCount, &data->PatternNodeCount);
      for (struct objectAlphaNode *alphaPtr = ObjectNetworkTerminalPointer(theEnv); alphaPtr != nullptr;
           alphaPtr = alphaPtr->nxtTerminal)
        {
         alphaPtr->classbmp->neededBitMap = TRUE;
         if (alphaPtr->slotbmp != nullptr) alphaPtr->slotbmp->neededBitMap = TRUE;
        }
     }

   void BsaveStorageObjectPatterns(void *theEnv, FILE *fp)
     {
      struct objectReteBinaryData *data = ObjectReteBinaryData(theEnv);
      BsaveInteger32(fp, STORAGE_SIZE);
      BsaveInteger32(fp, data->AlphaNodeCount);
      BsaveInteger32(fp, data->PatternNodeCount);
     }

   void BsaveAlphaNode(void *theEnv, FILE *fp, struct objectAlphaNode *alphaPtr)
     {
      AssignBsavePatternHeaderValues(theEnv, fp, &alphaPtr->header);
      BsaveInteger32(fp, BsaveAtomIndex(alphaPtr->classbmp));
      BsaveInteger32(fp, BsaveAtomIndex(alphaPtr->slotbmp));
      BsaveInteger32(fp, PatternIndex(alphaPtr->patternNode));
      BsaveInteger32(fp, AlphaIndex(alphaPtr->nxtInGroup));
      BsaveInteger32(fp, AlphaIndex(alphaPtr->nxtTerminal));
     }

   void BsavePatternNode(void *theEnv, FILE *fp, struct objectPatternNode *patternPtr)
     {
      BsaveUnsigned32(fp, patternPtr->multifieldNode | (patternPtr->endSlot << 1) |
                          (patternPtr->whichField << 2) | (patternPtr->leaveFields << 10));
      BsaveInteger32(fp, patternPtr->slotNameID);
      BsaveInteger32(fp, HashedExpressionIndex(theEnv, patternPtr->networkTest));
      BsaveInteger32(fp, PatternIndex(patternPtr->nextLevel));
      BsaveInteger32(fp, PatternIndex(patternPtr->lastLevel));
      BsaveInteger32(fp, PatternIndex(patternPtr->leftNode));
      BsaveInteger32(fp, PatternIndex(patternPtr->rightNode));
      BsaveInteger32(fp, AlphaIndex(patternPtr->alphaNode));
     }

   void BsaveObjectPatterns(void *theEnv, FILE *fp)
     {
      struct objectReteBinaryData *data = ObjectReteBinaryData(theEnv);
      BsaveInteger32(fp, (long) BSAVE_ALPHA_SIZE * (data->AlphaNodeCount + data->PatternNodeCount));
      for (struct objectAlphaNode *alphaPtr = ObjectNetworkTerminalPointer(theEnv); alphaPtr != nullptr;
           alphaPtr = alphaPtr->nxtTerminal)
        { BsaveAlphaNode(theEnv, fp, alphaPtr); }
      for (struct objectPatternNode *patternPtr = ObjectNetworkPointer(theEnv); patternPtr != nullptr;
           patternPtr = NextPatternNodeInPreorder(patternPtr))
        { BsavePatternNode(theEnv, fp, patternPtr); }
      RestoreBloadCount(theEnv, &data->AlphaNodeCount);
      RestoreBloadCount(theEnv, &data->PatternNodeCount);
     }

   /***********/
   /* Loading */
   /***********/

   /* Every terminal node hangs from an intermediate node, and every
      intermediate node leads to a terminal node. */
   intBool BloadStorageObjectPatterns(void *theEnv)
     {
      struct objectReteBinaryData *data = ObjectReteBinaryData(theEnv);
      long size, alphaCount, patternCount;
      if (! BloadSectionSize(theEnv, &size) || (size != STORAGE_SIZE) || ! BloadReadLong(theEnv, &alphaCount) ||
          ! BloadReadLong(theEnv, &patternCount))
        { return FALSE; }
      if ((alphaCount < 0) || (patternCount < 0) || ((alphaCount == 0) != (patternCount == 0)))
        { return Refused(theEnv, "The object pattern network has terminal nodes without intermediate nodes or the reverse."); }
      if (! BloadAllocateArray(theEnv, alphaCount, BSAVE_ALPHA_SIZE, &data->AlphaArray)) return FALSE;
      data->AlphaNodeCount = alphaCount;
      if (! BloadAllocateArray(theEnv, patternCount, BSAVE_PATTERN_SIZE, &data->PatternArray)) return FALSE;
      data->PatternNodeCount = patternCount;
      return TRUE;
     }

   /* A kept map of a terminal node, counted: a bit-map atom exactly as
      large as its highest id implies. */
   intBool BloadClassMap(void *theEnv, long index, struct bitMapHashNode **result)
     {
      struct bitMapHashNode *theMap;
      if (! BloadBitMap(theEnv, index, &theMap)) return FALSE;
      if ((theMap->size < sizeof(unsigned short)) || (theMap->size != ClassBitMapSize(BitMapOfAtom(theMap)->maxid)))
        { return Refused(theEnv, "A bit map of the object pattern network has the wrong size."); }
      IncrementBitMapCount(theMap);
      *result = theMap;
      return TRUE;
     }

   /* The next terminal of the list and of the group lie further on. */
   intBool UpdateAlpha(void *theEnv, const unsigned char *record, long index)
     {
      struct objectReteBinaryData *data = ObjectReteBinaryData(theEnv);
      struct objectAlphaNode *alphaPtr = &data->AlphaArray[index];
      long slotbmp = BloadInteger32(record + 16);
      long patternNode = BloadInteger32(record + 20);
      long nxtInGroup = BloadInteger32(record + 24);
      long nxtTerminal = BloadInteger32(record + 28);
      if ((patternNode == -1) || ((nxtInGroup != -1) && (nxtInGroup <= index)) ||
          ((nxtTerminal != -1) && (nxtTerminal <= index)))
        { return Refused(theEnv, "A terminal node of the object pattern network is linked out of order."); }

      alphaPtr->matchTimeTag = 0;
      alphaPtr->bsaveID = 0;
      if (! UpdatePatternNodeHeader(theEnv, record, &alphaPtr->header) ||
          ! BloadClassMap(theEnv, BloadInteger32(record + 12), &alphaPtr->classbmp))
        { return FALSE; }
      alphaPtr->slotbmp = nullptr;
      if ((slotbmp != -1) && ! BloadClassMap(theEnv, slotbmp, &alphaPtr->slotbmp)) return FALSE;
      return BloadElement(data->PatternArray, data->PatternNodeCount, patternNode, &alphaPtr->patternNode) &&
             BloadElement(data->AlphaArray, data->AlphaNodeCount, nxtInGroup, &alphaPtr->nxtInGroup) &&
             BloadElement(data->AlphaArray, data->AlphaNodeCount, nxtTerminal, &alphaPtr->nxtTerminal);
     }

   intBool UpdatePattern(void *theEnv, const unsigned char *record, long index)
     {
      struct objectReteBinaryData *data = ObjectReteBinaryData(theEnv);
      struct objectPatternNode *patternPtr = &data->PatternArray[index];
      unsigned long flags = BloadUnsigned32(record);
      long slotNameID = BloadInteger32(record + 4);
      long nextLevel = BloadInteger32(record + 12);
      long lastLevel = BloadInteger32(record + 16);
      long leftNode = BloadInteger32(record + 20);
      long rightNode = BloadInteger32(record + 24);
      if (((flags & ~PATTERN_FLAGS) != 0) || (slotNameID < 0) ||
          ! PatternLinksInPreorder(index, nextLevel, lastLevel, leftNode, rightNode))
        { return Refused(theEnv, "An intermediate node of the object pattern network is linked out of order."); }

      patternPtr->blocked = 0;
      patternPtr->multifieldNode = flags & 1u;
      patternPtr->endSlot = (flags >> 1) & 1u;
      patternPtr->whichField = (flags >> 2) & 0xFFu;
      patternPtr->leaveFields = (flags >> 10) & 0xFFu;
      patternPtr->slotNameID = (std::int32_t) slotNameID;
      patternPtr->matchTimeTag = 0;
      patternPtr->bsaveID = 0;
      return BloadExpression(theEnv, BloadInteger32(record + 8), &patternPtr->networkTest) &&
             BloadElement(data->PatternArray, data->PatternNodeCount, nextLevel, &patternPtr->nextLevel) &&
             BloadElement(data->PatternArray, data->PatternNodeCount, lastLevel, &patternPtr->lastLevel) &&
             BloadElement(data->PatternArray, data->PatternNodeCount, leftNode, &patternPtr->leftNode) &&
             BloadElement(data->PatternArray, data->PatternNodeCount, rightNode, &patternPtr->rightNode) &&
             BloadElement(data->AlphaArray, data->AlphaNodeCount, BloadInteger32(record + 28),
                          &patternPtr->alphaNode);
     }

   /* The size of the bit map that each test or fetch of the object networks
      packs its record into, by type from OBJ_GET_SLOT_PNVAR1 on: what
      objrtgen's packing functions make. */
   const std::size_t OBJECT_PACKED_RECORD_SIZES[] = { 8, 8, 8, 8, 4, 4, 8, 12, 8, 12, 8, 12 };
   static_assert(sizeof(OBJECT_PACKED_RECORD_SIZES) / sizeof(OBJECT_PACKED_RECORD_SIZES[0]) ==
                 OBJ_JN_CMP3 - OBJ_GET_SLOT_PNVAR1 + 1);

   /* Every link has its counterpart, the root starts the top level, and
      the terminal nodes of a group all hang from the group's node. */
   intBool NetworkIsATree(void *theEnv)
     {
      struct objectReteBinaryData *data = ObjectReteBinaryData(theEnv);
      for (long i = 0; i < data->PatternNodeCount; i++)
        {
         struct objectPatternNode *theNode = &data->PatternArray[i];
         if (! PatternLinksAgree(theNode)) return FALSE;
         for (struct objectAlphaNode *alphaPtr = theNode->alphaNode; alphaPtr != nullptr;
              alphaPtr = alphaPtr->nxtInGroup)
           { if (alphaPtr->patternNode != theNode) return FALSE; }
        }
      return (data->PatternNodeCount == 0) || (data->PatternArray[0].leftNode == nullptr);
     }

   intBool BloadObjectPatterns(void *theEnv)
     {
      struct objectReteBinaryData *data = ObjectReteBinaryData(theEnv);
      long size;
      if (! BloadSectionSize(theEnv, &size) ||
          (size != (long) BSAVE_ALPHA_SIZE * (data->AlphaNodeCount + data->PatternNodeCount)))
        { return FALSE; }
      /* The networks read a packed record without looking at its size. */
      if (! LoadedPackedRecordsFit(theEnv, OBJ_GET_SLOT_PNVAR1, OBJ_JN_CMP3, OBJECT_PACKED_RECORD_SIZES))
        { return Refused(theEnv, "A test of the object networks has a packed record of the wrong size."); }
      if (size == 0) return TRUE;
      if (! BloadandRefresh(theEnv, data->AlphaNodeCount, BSAVE_ALPHA_SIZE, UpdateAlpha) ||
          ! BloadandRefresh(theEnv, data->PatternNodeCount, BSAVE_PATTERN_SIZE, UpdatePattern))
        { return FALSE; }
      if (! NetworkIsATree(theEnv))
        { return Refused(theEnv, "The links of the object pattern network do not agree."); }
      SetObjectNetworkTerminalPointer(theEnv, &data->AlphaArray[0]);
      SetObjectNetworkPointer(theEnv, &data->PatternArray[0]);
      return TRUE;
     }

   /* The maps of a terminal node not yet loaded are none. */
   void ReleaseBitMaps(void *theEnv, struct objectAlphaNode *alphaPtr)
     {
      if (alphaPtr->classbmp != nullptr) DecrementBitMapCount(theEnv, alphaPtr->classbmp);
      if (alphaPtr->slotbmp != nullptr) DecrementBitMapCount(theEnv, alphaPtr->slotbmp);
     }

   /* The loaded class of that id, or none. */
   struct defclass *LoadedClass(void *theEnv, unsigned id)
     {
      struct defclassData *classes = DefclassData(theEnv);
      return (id < classes->ClassIdCount) ? classes->ClassById[id] : nullptr;
     }

   /* What a slot id may name: a slot of the instance's class, or also
      is-a and name, which the general fetches and the nodes' own tests
      answer for every instance without reading a slot. */
   enum slotIdKind { CLASS_SLOT, CLASS_SLOT_ISA_OR_NAME };

   /* One slot that a packed record of the object networks reads, of the
      instance of pattern whichPattern (from 1) in the join network, of the
      instance being matched in the pattern network; a fetch of the
      instance itself reads none (hasSlot clear). */
   struct objectSlotRead
     {
      unsigned whichPattern;
      bool hasSlot;
      unsigned slotNameID;
      enum slotIdKind kind;
     };

   /* Whether the type is a fetch or comparison of the pattern network,
      which reads slots by id. */
   bool PatternNetworkSlotRead(unsigned short type)
     {
      return (type == OBJ_GET_SLOT_PNVAR1) || (type == OBJ_GET_SLOT_PNVAR2) || (type == OBJ_PN_CMP1) ||
             (type == OBJ_PN_CMP2) || (type == OBJ_PN_CMP3);
     }

   /* The same of the join network. */
   bool JoinNetworkSlotRead(unsigned short type)
     {
      return (type == OBJ_GET_SLOT_JNVAR1) || (type == OBJ_GET_SLOT_JNVAR2) || (type == OBJ_JN_CMP1) ||
             (type == OBJ_JN_CMP2) || (type == OBJ_JN_CMP3);
     }

   /* The slots that a fetch or comparison of either network reads, stored
      in reads; returns how many. */
   unsigned SlotReadsOf(const struct expr *theNode, struct objectSlotRead reads[2])
     {
      const void *record = ValueToBitMap(theNode->value);
      switch (theNode->type)
        {
         case OBJ_GET_SLOT_PNVAR1:
         case OBJ_GET_SLOT_JNVAR1:
           {
            struct ObjectMatchVar1 hack = UnpackObjectMatchVar1(record);
            reads[0] = { hack.whichPattern, ! hack.objectAddress, hack.whichSlot, CLASS_SLOT_ISA_OR_NAME };
            return 1;
           }
         case OBJ_GET_SLOT_PNVAR2:
         case OBJ_GET_SLOT_JNVAR2:
           {
            struct ObjectMatchVar2 hack = UnpackObjectMatchVar2(record);
            reads[0] = { hack.whichPattern, true, hack.whichSlot, CLASS_SLOT };
            return 1;
           }
         case OBJ_PN_CMP1:
         case OBJ_PN_CMP2:
         case OBJ_PN_CMP3:
           {
            /* The slots lie at the same place in the three records. */
            struct ObjectCmpPNSingleSlotVars1 hack = UnpackObjectCmpPNSingleSlotVars1(record);
            reads[0] = { 0, true, hack.firstSlot, CLASS_SLOT };
            reads[1] = { 0, true, hack.secondSlot, CLASS_SLOT };
            return 2;
           }
         default:
           {
            /* The slots and patterns lie at the same place in the three
               join records. */
            VORTE_ASSERT(JoinNetworkSlotRead(theNode->type));
            struct ObjectCmpJoinSingleSlotVars1 hack = UnpackObjectCmpJoinSingleSlotVars1(record);
            reads[0] = { hack.firstPattern, true, hack.firstSlot, CLASS_SLOT };
            reads[1] = { hack.secondPattern, true, hack.secondSlot, CLASS_SLOT };
            return 2;
           }
        }
     }

   /* Whether the instances of the class answer a read of that slot id. */
   bool ClassHasSlot(struct defclass *cls, unsigned slotNameID, enum slotIdKind kind)
     {
      if ((slotNameID == ISA_ID) || (slotNameID == NAME_ID)) return kind == CLASS_SLOT_ISA_OR_NAME;
      return (cls->instanceSlotCount != 0) && (slotNameID <= cls->maxSlotNameID) &&
             (cls->slotNameMap[slotNameID] != 0);
     }

   /* A constant test holds its constant as its argument, after the fetch
      of the value it compares when it is general: the test reads both
      unchecked. */
   bool ConstantTestArgumentsFit(const struct expr *theTest, bool general)
     {
      const struct expr *constant = theTest->argList;
      if (general)
        {
         if ((constant == nullptr) ||
             ((constant->type != OBJ_GET_SLOT_PNVAR1) && (constant->type != OBJ_GET_SLOT_PNVAR2)))
           { return false; }
         constant = constant->nextArg;
        }
      return constant != nullptr;
     }

   /* Whether a node of a test or fetch of the object pattern network, at
      a node that tests slot nodeSlot, reads only slots that the instances
      of the class have, and what a constant test reads is there. A
      constant test that is not general reads the node's own slot, which is
      none while is-a or name is tested. */
   bool PatternReadFits(const struct expr *theNode, struct defclass *cls, unsigned nodeSlot)
     {
      if (theNode->type == OBJ_PN_CONSTANT)
        {
         bool general = UnpackObjectCmpPNConstant(ValueToBitMap(theNode->value)).general;
         return ConstantTestArgumentsFit(theNode, general) && (general || (nodeSlot > NAME_ID));
        }
      if (! PatternNetworkSlotRead(theNode->type)) return true;
      struct objectSlotRead reads[2];
      unsigned count = SlotReadsOf(theNode, reads);
      for (unsigned i = 0; i < count; i++)
        {
         if (reads[i].hasSlot && ! ClassHasSlot(cls, reads[i].slotNameID, reads[i].kind)) return false;
        }
      return true;
     }

   /* Whether every node of theExpression, evaluated at a node that tests
      slot nodeSlot, reads only slots that the instances of the class
      have. */
   bool PatternReadsFit(struct expr *theExpression, struct defclass *cls, unsigned nodeSlot)
     {
      auto fits = [cls, nodeSlot](struct expr *theNode, const struct loadedJoinReads &)
        { return PatternReadFits(theNode, cls, nodeSlot); };
      const struct loadedJoinReads noBinds {};
      return ExpressionReadsFit(theExpression, noBinds, fits);
     }

   /* The class of that id has every slot that the nodes from the
      terminal node's up to the top test and that their tests and the
      terminal node's right hash read. */
   bool PatternSlotsInClass(void *theEnv, struct objectAlphaNode *alphaPtr, unsigned id)
     {
      struct defclass *cls = LoadedClass(theEnv, id);
      if (cls == nullptr) return false;
      if (! PatternReadsFit(alphaPtr->header.rightHash, cls, (unsigned) alphaPtr->patternNode->slotNameID))
        { return false; }
      for (struct objectPatternNode *patternPtr = alphaPtr->patternNode; patternPtr != nullptr;
           patternPtr = patternPtr->lastLevel)
        {
         unsigned nodeSlot = (unsigned) patternPtr->slotNameID;
         if (! ClassHasSlot(cls, nodeSlot, CLASS_SLOT_ISA_OR_NAME) ||
             ! PatternReadsFit(patternPtr->networkTest, cls, nodeSlot))
           { return false; }
        }
      return true;
     }

   /* Every class whose instances the terminal node passes on answers a
      read of that slot id. */
   bool SlotInEveryClass(void *theEnv, struct objectAlphaNode *alphaPtr, unsigned slotNameID,
                         enum slotIdKind kind)
     {
      if (alphaPtr->classbmp == nullptr) return false;
      struct classBitMap *classes = BitMapOfAtom(alphaPtr->classbmp);
      for (unsigned id = 0; id <= classes->maxid; id++)
        {
         if (! BitMapHolds(classes, id)) continue;
         struct defclass *cls = LoadedClass(theEnv, id);
         if ((cls == nullptr) || ! ClassHasSlot(cls, slotNameID, kind)) return false;
        }
      return true;
     }

   /* Whether a fetch or comparison of the join network that reads
      instances names patterns (from 1) that the join can read, entered
      from terminal nodes of the object network, and slots that every
      class those nodes pass on has (is-a and name only where a general
      fetch reads them). */
   bool ObjectJoinReadFits(void *theEnv, const struct expr *theNode, const struct loadedJoinReads &reads)
     {
      if (! JoinNetworkSlotRead(theNode->type)) return true;
      struct objectReteBinaryData *data = ObjectReteBinaryData(theEnv);
      struct objectSlotRead slotReads[2];
      unsigned count = SlotReadsOf(theNode, slotReads);
      for (unsigned i = 0; i < count; i++)
        {
         const struct objectSlotRead &read = slotReads[i];
         long index = LoadedNodeOfHeader(ReadablePattern(reads, read.whichPattern - 1u), data->AlphaArray,
                                         data->AlphaNodeCount);
         if (index < 0) return false;
         if (read.hasSlot && ! SlotInEveryClass(theEnv, &data->AlphaArray[index], read.slotNameID, read.kind))
           { return false; }
        }
      return true;
     }

   /* The join network reads instances only where they are: a pattern
      node's test and a right hash read the instance being matched alone,
      no bind of a join, no procedure's frame and no fact that the fact
      network matches. */
   bool ObjectJoinReadsFit(void *theEnv)
     {
      auto fits = [theEnv](struct expr *theNode, const struct loadedJoinReads &reads)
        { return ObjectJoinReadFits(theEnv, theNode, reads); };
      auto patternFits = PatternTestFits<ObjectNetworkCode>(fits);
      const struct loadedJoinReads noBinds {};
      struct objectReteBinaryData *data = ObjectReteBinaryData(theEnv);
      for (long i = 0; i < data->PatternNodeCount; i++)
        {
         if (! ExpressionReadsFit(data->PatternArray[i].networkTest, noBinds, patternFits)) return false;
        }
      for (long i = 0; i < data->AlphaNodeCount; i++)
        {
         if (! ExpressionReadsFit(data->AlphaArray[i].header.rightHash, noBinds, patternFits)) return false;
        }
      return LoadedJoinReadsFit(theEnv, fits);
     }

   void ClearBloadObjectPatterns(void *theEnv)
     {
      struct objectReteBinaryData *data = ObjectReteBinaryData(theEnv);
      for (long i = 0; i < data->AlphaNodeCount; i++) ReleaseBitMaps(theEnv, &data->AlphaArray[i]);
      BloadFreeArray(theEnv, data->AlphaArray, data->AlphaNodeCount);
      BloadFreeArray(theEnv, data->PatternArray, data->PatternNodeCount);
      SetObjectNetworkPointer(theEnv, nullptr);
      SetObjectNetworkTerminalPointer(theEnv, nullptr);
     }

   /* Environment teardown: the alpha memory table is already gone, so the
      memories are not unlinked from it. */
   void DeallocateObjectReteBinaryData(void *theEnv)
     {
      struct objectReteBinaryData *data = ObjectReteBinaryData(theEnv);
      for (long i = 0; i < data->AlphaNodeCount; i++)
        { DestroyAlphaMemory(theEnv, &data->AlphaArray[i].header, FALSE); }
      BloadFreeArray(theEnv, data->AlphaArray, data->AlphaNodeCount);
      BloadFreeArray(theEnv, data->PatternArray, data->PatternNodeCount);
     }
  }

intBool ObjectNetworkFitsClasses(void *theEnv)
  {
   struct objectReteBinaryData *data = ObjectReteBinaryData(theEnv);
   for (long i = 0; i < data->AlphaNodeCount; i++)
     {
      struct objectAlphaNode *alphaPtr = &data->AlphaArray[i];
      /* A network whose records were not read leaves the image incomplete,
         which the load refuses in the end. */
      if (alphaPtr->classbmp == nullptr) return TRUE;
      struct classBitMap *classes = BitMapOfAtom(alphaPtr->classbmp);
      for (unsigned id = 0; id <= classes->maxid; id++)
        {
         if (! BitMapHolds(classes, id)) continue;
         if (! PatternSlotsInClass(theEnv, alphaPtr, id))
           { return Refused(theEnv, "A pattern of the object pattern network names a class or slot the image lacks."); }
        }
     }
   if (! ObjectJoinReadsFit(theEnv))
     { return Refused(theEnv, "A join of the object patterns reads a pattern or slot it does not have."); }
   return TRUE;
  }

void SetupObjectPatternsBload(void *theEnv)
  {
   AllocateEnvironmentData(theEnv, OBJECT_RETE_BINARY_DATA, sizeof(struct objectReteBinaryData),
                           DeallocateObjectReteBinaryData);
   AddBinaryItem(theEnv, "object patterns", 0, BsaveObjectPatternsFind, nullptr, BsaveStorageObjectPatterns,
                 BsaveObjectPatterns, BloadStorageObjectPatterns, BloadObjectPatterns, ClearBloadObjectPatterns);
  }

void NumberObjectPatternNodes(void *theEnv, long *alphaCount, long *patternCount)
  {
   long count = 0;
   for (struct objectAlphaNode *alphaPtr = ObjectNetworkTerminalPointer(theEnv); alphaPtr != nullptr;
        alphaPtr = alphaPtr->nxtTerminal)
     { alphaPtr->bsaveID = (std::int32_t) count++; }
   *alphaCount = count;
   count = 0;
   for (struct objectPatternNode *patternPtr = ObjectNetworkPointer(theEnv); patternPtr != nullptr;
        patternPtr = NextPatternNodeInPreorder(patternPtr))
     { patternPtr->bsaveID = (std::int32_t) count++; }
   *patternCount = count;
  }
