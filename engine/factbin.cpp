#include "factbin.h"

#include <algorithm>
#include <vector>

#include "bload.h"
#include "bsave.h"
#include "cstrccom.h"
#include "exprnbin.h"
#include "factgen.h"
#include "factmch.h"
#include "memalloc.h"
#include "rulebin.h"
#include "tmpltbin.h"
#include "tmpltdef.h"
#include "tmpltutl.h"

namespace
  {
   const std::size_t BSAVE_FACT_PATTERN_SIZE = 40;

   template <typename Action>
   void ForEveryFactPatternNode(void *theEnv, Action action)
     {
      ForEachConstructOfKind(theEnv, DeftemplateData(theEnv)->DeftemplateModuleIndex,
                             [&](struct defmodule *, struct constructHeader *theConstruct)
        {
         for (struct factPatternNode *theNode = ((struct deftemplate *) theConstruct)->patternNetwork;
              theNode != nullptr;
              theNode = NextPatternNodeInPreorder(theNode))
           { action(theNode); }
         return TRUE;
        });
     }

   long NodeIndex(struct factPatternNode *theNode)
     { return (theNode == nullptr) ? -1L : theNode->bsaveID; }

   void BsaveFind(void *theEnv)
     {
      struct factBinaryData *data = FactBinaryData(theEnv);
      SaveBloadCount(theEnv, data->NumberOfPatterns);
      data->NumberOfPatterns = NumberFactPatternNodes(theEnv);
     }

   void BsaveStorage(void *theEnv, FILE *fp)
     {
      BsaveInteger32(fp, 4);
      BsaveInteger32(fp, FactBinaryData(theEnv)->NumberOfPatterns);
     }

   void BsaveFactPattern(void *theEnv, FILE *fp, struct factPatternNode *theNode)
     {
      AssignBsavePatternHeaderValues(theEnv, fp, &theNode->header);
      BsaveUnsigned16(fp, theNode->whichSlot);
      BsaveUnsigned16(fp, theNode->whichField);
      BsaveUnsigned16(fp, theNode->leaveFields);
      BsaveUnsigned16(fp, 0);
      BsaveInteger32(fp, HashedExpressionIndex(theEnv, theNode->networkTest));
      BsaveInteger32(fp, NodeIndex(theNode->nextLevel));
      BsaveInteger32(fp, NodeIndex(theNode->lastLevel));
      BsaveInteger32(fp, NodeIndex(theNode->leftNode));
      BsaveInteger32(fp, NodeIndex(theNode->rightNode));
     }

   void BsaveBinaryItem(void *theEnv, FILE *fp)
     {
      struct factBinaryData *data = FactBinaryData(theEnv);
      BsaveInteger32(fp, (long) BSAVE_FACT_PATTERN_SIZE * data->NumberOfPatterns);
      ForEveryFactPatternNode(theEnv, [theEnv, fp](struct factPatternNode *theNode)
        { BsaveFactPattern(theEnv, fp, theNode); });
      RestoreBloadCount(theEnv, &data->NumberOfPatterns);
     }

   intBool BloadStorage(void *theEnv)
     {
      struct factBinaryData *data = FactBinaryData(theEnv);
      long size, count;
      if (! BloadSectionSize(theEnv, &size) || (size != 4) || ! BloadReadLong(theEnv, &count) ||
          ! BloadAllocateArray(theEnv, count, BSAVE_FACT_PATTERN_SIZE, &data->FactPatternArray))
        { return FALSE; }
      data->NumberOfPatterns = count;
      return TRUE;
     }

   intBool UpdateFactPatterns(void *theEnv, const unsigned char *record, long index)
     {
      struct factBinaryData *data = FactBinaryData(theEnv);
      struct factPatternNode *theNode = &data->FactPatternArray[index];
      long nextLevel = BloadInteger32(record + 24);
      long lastLevel = BloadInteger32(record + 28);
      long leftNode = BloadInteger32(record + 32);
      long rightNode = BloadInteger32(record + 36);
      if (! PatternLinksInPreorder(index, nextLevel, lastLevel, leftNode, rightNode)) return FALSE;

      theNode->whichSlot = (unsigned short) BloadUnsigned16(record + 12);
      theNode->whichField = (unsigned short) BloadUnsigned16(record + 14);
      theNode->leaveFields = (unsigned short) BloadUnsigned16(record + 16);
      theNode->bsaveID = 0;
      return UpdatePatternNodeHeader(theEnv, record, &theNode->header) &&
             BloadExpression(theEnv, BloadInteger32(record + 20), &theNode->networkTest) &&
             BloadFactPatternNode(theEnv, nextLevel, &theNode->nextLevel) &&
             BloadFactPatternNode(theEnv, lastLevel, &theNode->lastLevel) &&
             BloadFactPatternNode(theEnv, leftNode, &theNode->leftNode) &&
             BloadFactPatternNode(theEnv, rightNode, &theNode->rightNode);
     }

   /* The nodes form trees: every link has its counterpart, and every
      template's network starts at a first node of the top level that no
      other template's network starts at, since a network's tests read the
      slots of its own template's facts. */
   intBool NetworksAreTrees(void *theEnv)
     {
      struct factBinaryData *data = FactBinaryData(theEnv);
      for (long i = 0; i < data->NumberOfPatterns; i++)
        { if (! PatternLinksAgree(&data->FactPatternArray[i])) return FALSE; }

      std::vector<bool> rootTaken((std::size_t) data->NumberOfPatterns, false);
      struct deftemplateBinaryData *templates = DeftemplateBinaryData(theEnv);
      for (long i = 0; i < templates->NumberOfDeftemplates; i++)
        {
         struct factPatternNode *theRoot = templates->LoadedDeftemplates[i].patternNetwork;
         if (theRoot == nullptr) continue;
         std::size_t index = (std::size_t) (theRoot - data->FactPatternArray);
         if ((theRoot->lastLevel != nullptr) || (theRoot->leftNode != nullptr) || rootTaken[index])
           { return FALSE; }
         rootTaken[index] = true;
        }
      return TRUE;
     }

   /* Whether the slot numbers that a packed test or fetch of the pattern
      network reads, anywhere in theTest, are below slots, and every
      constant test holds its constant as its argument: the network indexes
      the fact's fields with them, and reads the constant, unchecked. */
   intBool PackedSlotsFit(struct expr *theTest, unsigned slots)
     {
      for (; theTest != nullptr; theTest = theTest->nextArg)
        {
         const void *record = (theTest->type >= FACT_PN_CMP1) && (theTest->type <= FACT_PN_CONSTANT2) ?
                              ValueToBitMap(theTest->value) : nullptr;
         bool fits = true;
         switch (theTest->type)
           {
            case FACT_PN_CMP1:
              {
               struct factCompVarsPN1Call hack = UnpackFactCompVarsPN1(record);
               fits = (hack.field1 < slots) && (hack.field2 < slots);
               break;
              }
            case FACT_SLOT_LENGTH:
              fits = UnpackFactCheckLengthPN(record).whichSlot < slots;
              break;
            case FACT_PN_VAR1:
              {
               struct factGetVarPN1Call hack = UnpackFactGetVarPN1(record);
               fits = hack.factAddress || (hack.whichSlot < slots);
               break;
              }
            case FACT_PN_VAR2:
              fits = UnpackFactGetVarPN2(record).whichSlot < slots;
              break;
            case FACT_PN_VAR3:
              fits = UnpackFactGetVarPN3(record).whichSlot < slots;
              break;
            case FACT_PN_CONSTANT1:
              fits = (UnpackFactConstantPN1(record).whichSlot < slots) && (theTest->argList != nullptr);
              break;
            case FACT_PN_CONSTANT2:
              fits = (UnpackFactConstantPN2(record).whichSlot < slots) && (theTest->argList != nullptr);
              break;
            default:
              break;
           }
         if (! fits || ! PackedSlotsFit(theTest->argList, slots)) return FALSE;
        }
      return TRUE;
     }

   /* What is known of the facts that reach a loaded node: their template
      (none for a node that no template's network reaches, which no fact
      reaches), and slot by slot the fewest fields the slot holds once the
      length tests of the node and of the nodes above it have passed. */
   struct loadedNodeFacts
     {
      struct deftemplate *theDeftemplate = nullptr;
      std::vector<unsigned> leastLengths;
     };

   /* The slots of the template's facts, -1 for no template: an ordered
      fact holds its values in its one field. */
   long SlotCount(const struct deftemplate *theDeftemplate)
     {
      if (theDeftemplate == nullptr) return -1L;
      return theDeftemplate->implied ? 1L : (long) theDeftemplate->numberOfSlots;
     }

   /* The template of every loaded node, by node index. */
   std::vector<struct loadedNodeFacts> TemplatesOfLoadedNodes(void *theEnv)
     {
      struct factBinaryData *data = FactBinaryData(theEnv);
      std::vector<struct loadedNodeFacts> facts((std::size_t) data->NumberOfPatterns);
      struct deftemplateBinaryData *templates = DeftemplateBinaryData(theEnv);
      for (long i = 0; i < templates->NumberOfDeftemplates; i++)
        {
         struct deftemplate *theDeftemplate = &templates->LoadedDeftemplates[i];
         for (struct factPatternNode *theNode = theDeftemplate->patternNetwork;
              theNode != nullptr;
              theNode = NextPatternNodeInPreorder(theNode))
           { facts[(std::size_t) (theNode - data->FactPatternArray)].theDeftemplate = theDeftemplate; }
        }
      return facts;
     }

   /* Every test and fetch of a template's network, and every fetch of a
      right hash, names a slot that the template's facts have. */
   intBool SlotsFitTheirTemplates(void *theEnv, const std::vector<struct loadedNodeFacts> &facts)
     {
      struct factBinaryData *data = FactBinaryData(theEnv);
      for (long i = 0; i < data->NumberOfPatterns; i++)
        {
         struct factPatternNode *theNode = &data->FactPatternArray[i];
         long slots = SlotCount(facts[(std::size_t) i].theDeftemplate);
         unsigned count = (slots < 0) ? 0u : (unsigned) slots;
         if (! PackedSlotsFit(theNode->networkTest, count) || ! PackedSlotsFit(theNode->header.rightHash, count))
           { return FALSE; }
        }
      return TRUE;
     }

   /* Whether a fetch of the range from beginOffset fields after the
      beginning of a multifield slot to endOffset fields before its end
      stays within a slot of leastLength fields or more: the range is
      handed on unchecked, and a slot shorter than both offsets together
      would give a range that ends before it begins. Fetches of a single
      field are checked against the slot where they read it. */
   bool RangeFits(unsigned fromBeginning, unsigned fromEnd, unsigned beginOffset, unsigned endOffset,
                  unsigned leastLength)
     { return ! (fromBeginning && fromEnd) || (beginOffset + endOffset <= leastLength); }

   /* Whether a node of an expression, if a range fetch of the pattern
      network, fits the fewest fields its slot holds. */
   bool RangeReadFits(const struct expr *theNode, const std::vector<unsigned> &leastLengths)
     {
      if (theNode->type != FACT_PN_VAR3) return true;
      struct factGetVarPN3Call hack = UnpackFactGetVarPN3(ValueToBitMap(theNode->value));
      return (hack.whichSlot < leastLengths.size()) &&
             RangeFits(hack.fromBeginning, hack.fromEnd, hack.beginOffset, hack.endOffset,
                       leastLengths[hack.whichSlot]);
     }

   /* The same for every node of theExpression, following arguments
      included. */
   bool PatternRangesFit(struct expr *theExpression, const std::vector<unsigned> &leastLengths)
     {
      auto fits = [&leastLengths](struct expr *theNode, const struct loadedJoinReads &)
        { return RangeReadFits(theNode, leastLengths); };
      const struct loadedJoinReads noBinds {};
      return ExpressionReadsFit(theExpression, noBinds, fits);
     }

   /* Checks the range fetches of a node's test conjunct after conjunct,
      adding to leastLengths what each length test guarantees: one outside
      any "or" holds for the conjuncts after it and for every fact that
      passes the node. */
   bool TestRangesFit(void *theEnv, struct expr *theTest, std::vector<unsigned> &leastLengths)
     {
      if ((theTest->type == FUNCTION_CALL) && (theTest->value == (void *) ExpressionData(theEnv)->AndDefinition))
        {
         for (struct expr *conjunct = theTest->argList; conjunct != nullptr; conjunct = conjunct->nextArg)
           { if (! TestRangesFit(theEnv, conjunct, leastLengths)) return false; }
         return true;
        }
      if (theTest->type == FACT_SLOT_LENGTH)
        {
         struct factCheckLengthPNCall hack = UnpackFactCheckLengthPN(ValueToBitMap(theTest->value));
         if (hack.whichSlot < leastLengths.size())
           { leastLengths[hack.whichSlot] = std::max(leastLengths[hack.whichSlot], hack.minLength); }
         return true;
        }
      return RangeReadFits(theTest, leastLengths) && PatternRangesFit(theTest->argList, leastLengths);
     }

   /* Whether slot whichSlot of the template's facts holds a multifield. */
   bool MultifieldSlot(struct deftemplate *theDeftemplate, unsigned whichSlot)
     {
      struct templateSlot *theSlot = GetNthSlot(theDeftemplate, (int) whichSlot);
      return (theSlot != nullptr) && theSlot->multislot;
     }

   /* Whether the ranges that a multifield node binds stay within its
      slot. Each binding starts at the node's field plus the offset that
      matching carries from the bindings of the slot above it, and fetches
      find it by the field plus the lengths of those bindings; both agree
      only when the slot is a multifield one, a node that does not end its
      slot leads on within the slot, and the nearest node above that binds
      fields of the slot is the nearest multifield node above and does not
      end the slot. */
   bool MultifieldNodeFits(const struct factPatternNode *theNode, struct deftemplate *theDeftemplate)
     {
      if (! theNode->header.multifieldNode) return true;
      if (theDeftemplate->implied ? (theNode->whichSlot != 0) : ! MultifieldSlot(theDeftemplate, theNode->whichSlot))
        { return false; }
      if (! theNode->header.endSlot && (theNode->nextLevel != nullptr) &&
          (theNode->nextLevel->whichSlot != theNode->whichSlot))
        { return false; }
      const struct factPatternNode *nearest = nullptr;
      for (const struct factPatternNode *above = theNode->lastLevel; above != nullptr; above = above->lastLevel)
        {
         if (! above->header.multifieldNode) continue;
         if (nearest == nullptr) nearest = above;
         if (above->whichSlot == theNode->whichSlot) return (above == nearest) && ! above->header.endSlot;
        }
      return true;
     }

   /* Every multifield node of the loaded networks binds ranges within its
      slot, and every range fetch of their tests and right hashes fits its
      slot; leaves the fewest fields of each node's slots in facts. Nodes
      come before the nodes below them. */
   bool PatternNodesFit(void *theEnv, std::vector<struct loadedNodeFacts> &facts)
     {
      struct factBinaryData *data = FactBinaryData(theEnv);
      for (long i = 0; i < data->NumberOfPatterns; i++)
        {
         struct factPatternNode *theNode = &data->FactPatternArray[i];
         struct loadedNodeFacts &nodeFacts = facts[(std::size_t) i];
         if (nodeFacts.theDeftemplate == nullptr) continue;
         if (theNode->lastLevel == nullptr)
           { nodeFacts.leastLengths.assign((std::size_t) SlotCount(nodeFacts.theDeftemplate), 0u); }
         else
           {
            const struct loadedNodeFacts &above = facts[(std::size_t) (theNode->lastLevel - data->FactPatternArray)];
            VORTE_ASSERT(above.theDeftemplate == nodeFacts.theDeftemplate);
            nodeFacts.leastLengths = above.leastLengths;
           }
         bool testFits = (theNode->networkTest == nullptr) ||
                         TestRangesFit(theEnv, theNode->networkTest, nodeFacts.leastLengths);
         if (! testFits || ! MultifieldNodeFits(theNode, nodeFacts.theDeftemplate) ||
             ! PatternRangesFit(theNode->header.rightHash, nodeFacts.leastLengths))
           { return false; }
        }
      return true;
     }

   /* Whether a test or fetch of the join network that reads facts names
      patterns that the join can read, entered from fact pattern nodes,
      slots those patterns' facts have, and ranges that fit those slots.
      The comparisons read their first side from the right-hand match. */
   bool FactJoinReadFits(void *theEnv, const struct expr *theNode, const struct loadedJoinReads &reads,
                         const std::vector<struct loadedNodeFacts> &facts)
     {
      unsigned short type = theNode->type;
      if ((type != FACT_JN_CMP1) && (type != FACT_JN_CMP2) && ((type < FACT_JN_VAR1) || (type > FACT_JN_VAR3)))
        { return true; }
      struct factBinaryData *data = FactBinaryData(theEnv);
      /* What is known of the facts of that pattern, none when it reads
         none. */
      auto factsOf = [&](struct patternNodeHeader *theHeader) -> const struct loadedNodeFacts *
        {
         long index = LoadedNodeOfHeader(theHeader, data->FactPatternArray, data->NumberOfPatterns);
         return (index < 0) ? nullptr : &facts[(std::size_t) index];
        };
      auto slotsOf = [&](struct patternNodeHeader *theHeader)
        {
         const struct loadedNodeFacts *patternFacts = factsOf(theHeader);
         return (patternFacts == nullptr) ? -1L : SlotCount(patternFacts->theDeftemplate);
        };
      const void *record = ValueToBitMap(theNode->value);
      switch (type)
        {
         case FACT_JN_VAR1:
           {
            struct factGetVarJN1Call hack = UnpackFactGetVarJN1(record);
            long slots = slotsOf(ReadablePattern(reads, hack.whichPattern));
            return hack.factAddress ? (slots >= 0) : ((long) hack.whichSlot < slots);
           }
         case FACT_JN_VAR2:
           {
            struct factGetVarJN2Call hack = UnpackFactGetVarJN2(record);
            return (long) hack.whichSlot < slotsOf(ReadablePattern(reads, hack.whichPattern));
           }
         case FACT_JN_VAR3:
           {
            struct factGetVarJN3Call hack = UnpackFactGetVarJN3(record);
            struct patternNodeHeader *theHeader = ReadablePattern(reads, hack.whichPattern);
            return ((long) hack.whichSlot < slotsOf(theHeader)) &&
                   RangeFits(hack.fromBeginning, hack.fromEnd, hack.beginOffset, hack.endOffset,
                             factsOf(theHeader)->leastLengths[hack.whichSlot]);
           }
         case FACT_JN_CMP1:
           {
            struct factCompVarsJN1Call hack = UnpackFactCompVarsJN1(record);
            return ((long) hack.slot1 < slotsOf(RightHandPattern(reads))) &&
                   ((long) hack.slot2 < slotsOf(ReadablePattern(reads, hack.pattern2 - 1u)));
           }
         case FACT_JN_CMP2:
           {
            struct factCompVarsJN2Call hack = UnpackFactCompVarsJN2(record);
            return ((long) hack.slot1 < slotsOf(RightHandPattern(reads))) &&
                   ((long) hack.slot2 < slotsOf(ReadablePattern(reads, hack.pattern2 - 1u)));
           }
         default:
           return true;
        }
     }

   /* The join network reads facts only where they are: a pattern node's
      test and a right hash read the fact being matched alone, no bind of a
      join, no procedure's frame and no instance that the object network
      matches. */
   intBool FactJoinReadsFit(void *theEnv, const std::vector<struct loadedNodeFacts> &facts)
     {
      auto fits = [theEnv, &facts](struct expr *theNode, const struct loadedJoinReads &reads)
        { return FactJoinReadFits(theEnv, theNode, reads, facts); };
      auto patternFits = PatternTestFits<FactNetworkCode>(fits);
      const struct loadedJoinReads noBinds {};
      struct factBinaryData *data = FactBinaryData(theEnv);
      for (long i = 0; i < data->NumberOfPatterns; i++)
        {
         struct factPatternNode *theNode = &data->FactPatternArray[i];
         if (! ExpressionReadsFit(theNode->networkTest, noBinds, patternFits) ||
             ! ExpressionReadsFit(theNode->header.rightHash, noBinds, patternFits))
           { return FALSE; }
        }
      return LoadedJoinReadsFit(theEnv, fits);
     }

   /* The slot and pattern numbers and the multifield offsets of the
      loaded networks, once their links are known to be sound. */
   intBool LoadedNumbersFit(void *theEnv)
     {
      std::vector<struct loadedNodeFacts> facts = TemplatesOfLoadedNodes(theEnv);
      return SlotsFitTheirTemplates(theEnv, facts) && PatternNodesFit(theEnv, facts) &&
             FactJoinReadsFit(theEnv, facts);
     }

   /* The bytes of the record that a test or fetch of the fact networks
      packs, by type from FACT_PN_CMP1 to FACT_PN_CONSTANT2, as the packing
      functions of factgen make them. */
   const std::size_t FACT_PACKED_RECORD_SIZES[] = { 4, 4, 8, 8, 8, 2, 8, 8, 4, 12, 4, 4 };
   static_assert(sizeof(FACT_PACKED_RECORD_SIZES) / sizeof(FACT_PACKED_RECORD_SIZES[0]) ==
                 FACT_PN_CONSTANT2 - FACT_PN_CMP1 + 1);

   /* The last pattern network of an image: every join must then have what
      it is entered from. */
   intBool BloadBinaryItem(void *theEnv)
     {
      struct factBinaryData *data = FactBinaryData(theEnv);
      long size;
      return BloadSectionSize(theEnv, &size) &&
             (size == (long) BSAVE_FACT_PATTERN_SIZE * data->NumberOfPatterns) &&
             LoadedPackedRecordsFit(theEnv, FACT_PN_CMP1, FACT_PN_CONSTANT2, FACT_PACKED_RECORD_SIZES) &&
             BloadandRefresh(theEnv, data->NumberOfPatterns, BSAVE_FACT_PATTERN_SIZE, UpdateFactPatterns) &&
             NetworksAreTrees(theEnv) && EveryJoinHasItsRightSide(theEnv) && LoadedNumbersFit(theEnv);
     }

   /* The loaded networks go at once, and with them every level indexed
      by constant. */
   void ClearBload(void *theEnv)
     {
      DropConstantLevels(theEnv);
      struct factBinaryData *data = FactBinaryData(theEnv);
      BloadFreeArray(theEnv, data->FactPatternArray, data->NumberOfPatterns);
     }

   /* Environment teardown: the alpha memory table is already gone, so the
      memories are not unlinked from it. */
   void DeallocateFactBloadData(void *theEnv)
     {
      struct factBinaryData *data = FactBinaryData(theEnv);
      for (long i = 0; i < data->NumberOfPatterns; i++)
        { DestroyAlphaMemory(theEnv, &data->FactPatternArray[i].header, FALSE); }
      BloadFreeArray(theEnv, data->FactPatternArray, data->NumberOfPatterns);
     }
  }

void FactBinarySetup(void *theEnv)
  {
   AllocateEnvironmentData(theEnv, FACTBIN_DATA, sizeof(struct factBinaryData), DeallocateFactBloadData);
   AddBinaryItem(theEnv, "facts", 0, BsaveFind, nullptr, BsaveStorage, BsaveBinaryItem,
                 BloadStorage, BloadBinaryItem, ClearBload);
  }

intBool BloadFactPatternNode(void *theEnv, long index, struct factPatternNode **result)
  {
   struct factBinaryData *data = FactBinaryData(theEnv);
   return BloadElement(data->FactPatternArray, data->NumberOfPatterns, index, result);
  }

long NumberFactPatternNodes(void *theEnv)
  {
   long count = 0;
   ForEveryFactPatternNode(theEnv, [&count](struct factPatternNode *theNode) { theNode->bsaveID = count++; });
   return count;
  }
