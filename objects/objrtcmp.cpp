/*
 * Writes the object pattern network out as C source: one array of initializers for the
 * intermediate nodes and one for the terminal nodes. Pointers between nodes become references to
 * array elements, found from each node's bsaveID, so the nodes must be numbered before anything is
 * printed. Setup registers the callbacks and keeps the returned generator item, whose two array
 * names each definition and reference uses. The initializers are positional and depend on the
 * member order of the node structures in objrtbld.h.
 */
#include "objrtcmp.h"

#include <initializer_list>

#include "conscomp.h"
#include "objrtbin.h"
#include "objrtbld.h"
#include "objrtfnx.h"
#include "objrtmch.h"
#include "rulebin.h"
#include "rulecmp.h"
#include "symblcmp.h"

namespace
  {
   struct CodeGeneratorItem *CodeItem(void *theEnv)
     { return ObjectReteData(theEnv)->GeneratorItem; }

   // Gives the nodes the bsaveID values that the references are printed from. The two counts are
   // required by the call but not used here.
   void BeforeObjectPatternsToCode(void *theEnv)
     {
      long alphaCount, patternCount;
      NumberObjectPatternNodes(theEnv, &alphaCount, &patternCount);
     }

   void PrintPatternReference(void *theEnv, FILE *fp, struct objectPatternNode *patternPtr, int imageID,
                              int maxIndices)
     {
      if (patternPtr == nullptr) std::fprintf(fp, "NULL");
      else PrintArrayReference(fp, CodeItem(theEnv)->arrayNames[0], imageID, maxIndices, patternPtr->bsaveID);
     }

   void PrintAlphaReference(void *theEnv, FILE *fp, struct objectAlphaNode *alphaPtr, int imageID, int maxIndices)
     {
      if (alphaPtr == nullptr) std::fprintf(fp, "NULL");
      else PrintArrayReference(fp, CodeItem(theEnv)->arrayNames[1], imageID, maxIndices, alphaPtr->bsaveID);
     }

   // Writes one positional initializer, so a member added to or moved in objectPatternNode needs
   // the same change here.
   void IntermediatePatternNodeToCode(void *theEnv, FILE *fp, struct objectPatternNode *patternPtr, int imageID,
                                      int maxIndices)
     {
      // The leading 0 is blocked and 0L is matchTimeTag, both matching state that starts cleared.
      // A single-field item at position 2 that ends its slot, with one item after it and slot id
      // 7, gives "{0,0,1,2,1,0L,7,".
      std::fprintf(fp, "{0,%u,%u,%u,%u,0L,%u,", (unsigned) patternPtr->multifieldNode,
                   (unsigned) patternPtr->endSlot, (unsigned) patternPtr->whichField,
                   (unsigned) patternPtr->leaveFields, (unsigned) patternPtr->slotNameID);
      PrintHashedExpressionReference(theEnv, fp, patternPtr->networkTest, imageID, maxIndices);
      // The links must stay in the order the structure declares them, since swapping two would
      // still compile but join the wrong nodes.
      for (struct objectPatternNode *link : { patternPtr->nextLevel, patternPtr->lastLevel, patternPtr->leftNode,
                                              patternPtr->rightNode })
        {
         std::fprintf(fp, ",");
         PrintPatternReference(theEnv, fp, link, imageID, maxIndices);
        }
      std::fprintf(fp, ",");
      PrintAlphaReference(theEnv, fp, patternPtr->alphaNode, imageID, maxIndices);
      std::fprintf(fp, ",0L}");
     }

   // Follows the member order of objectAlphaNode: the header comes first, and the two 0L values
   // are matchTimeTag and bsaveID.
   void AlphaPatternNodeToCode(void *theEnv, FILE *fp, struct objectAlphaNode *alphaPtr, int imageID,
                               int maxIndices)
     {
      std::fprintf(fp, "{");
      PatternNodeHeaderToCode(theEnv, fp, &alphaPtr->header, imageID, maxIndices);
      std::fprintf(fp, ",0L,");
      PrintBitMapReference(theEnv, fp, alphaPtr->classbmp);
      std::fprintf(fp, ",");
      PrintBitMapReference(theEnv, fp, alphaPtr->slotbmp);
      std::fprintf(fp, ",");
      PrintPatternReference(theEnv, fp, alphaPtr->patternNode, imageID, maxIndices);
      std::fprintf(fp, ",");
      PrintAlphaReference(theEnv, fp, alphaPtr->nxtInGroup, imageID, maxIndices);
      std::fprintf(fp, ",");
      PrintAlphaReference(theEnv, fp, alphaPtr->nxtTerminal, imageID, maxIndices);
      std::fprintf(fp, ",0L}");
     }

   /* Both arrays continue one numbering of files. */
   int ObjectPatternsToCode(void *theEnv, const char *fileName, int fileID, FILE *headerFP, int imageID,
                            int maxIndices)
     {
      // Terminal nodes hang from intermediate ones, so an empty network has neither array to write
      // and counts as success.
      if (ObjectNetworkPointer(theEnv) == nullptr) return TRUE;
      std::fprintf(headerFP, "#include \"objrtmch.h\"\n");
      struct codeFiles files = CodeFiles(fileName, fileID, headerFP, imageID, maxIndices);
      struct codeArray patterns = CodeArray("OBJECT_PATTERN_NODE", CodeItem(theEnv)->arrayNames[0]);
      // Elements are written in preorder, and this order must agree with the bsaveID numbering or
      // references would reach the wrong elements.
      for (struct objectPatternNode *patternPtr = ObjectNetworkPointer(theEnv); patternPtr != nullptr;
           patternPtr = NextPatternNodeInPreorder(patternPtr))
        {
         FILE *fp = StartCodeElement(theEnv, &files, &patterns);
         if (fp == nullptr) return FALSE;
         IntermediatePatternNodeToCode(theEnv, fp, patternPtr, imageID, maxIndices);
         EndCodeElement(theEnv, &files, &patterns);
        }
      EndCodeArray(theEnv, &files, &patterns);

      struct codeArray alphas = CodeArray("OBJECT_ALPHA_NODE", CodeItem(theEnv)->arrayNames[1]);
      // Terminal nodes are reached through the nxtTerminal list instead of the tree, and their
      // numbering must follow that list.
      for (struct objectAlphaNode *alphaPtr = ObjectNetworkTerminalPointer(theEnv); alphaPtr != nullptr;
           alphaPtr = alphaPtr->nxtTerminal)
        {
         FILE *fp = StartCodeElement(theEnv, &files, &alphas);
         if (fp == nullptr) return FALSE;
         AlphaPatternNodeToCode(theEnv, fp, alphaPtr, imageID, maxIndices);
         EndCodeElement(theEnv, &files, &alphas);
        }
      EndCodeArray(theEnv, &files, &alphas);
      return TRUE;
     }

   // Writes the two statements that attach the arrays to the environment; an empty network yields
   // "SetObjectNetworkPointer(theEnv,NULL);".
   void InitObjectPatternsCode(void *theEnv, FILE *fp, int imageID, int maxIndices)
     {
      std::fprintf(fp, "   SetObjectNetworkPointer(theEnv,");
      PrintPatternReference(theEnv, fp, ObjectNetworkPointer(theEnv), imageID, maxIndices);
      std::fprintf(fp, ");\n   SetObjectNetworkTerminalPointer(theEnv,");
      PrintAlphaReference(theEnv, fp, ObjectNetworkTerminalPointer(theEnv), imageID, maxIndices);
      std::fprintf(fp, ");\n");
     }
  }

void ObjectPatternsCompilerSetup(void *theEnv)
  {
   // The item must be stored because the callbacks read their array names from it through
   // CodeItem; index 0 names the intermediate nodes' array and index 1 the terminal nodes'.
   ObjectReteData(theEnv)->GeneratorItem =
      AddCodeGeneratorItem(theEnv, "object-patterns", 0, BeforeObjectPatternsToCode, InitObjectPatternsCode,
                           ObjectPatternsToCode, 2);
  }

// The pointer must be to a terminal node, not an intermediate one. As the header is the first
// member of objectAlphaNode, a pointer to a pattern's header has the same address.
void ObjectPatternNodeReference(void *theEnv, void *theVPattern, FILE *theFile, int imageID, int maxIndices)
  { PrintAlphaReference(theEnv, theFile, (struct objectAlphaNode *) theVPattern, imageID, maxIndices); }
