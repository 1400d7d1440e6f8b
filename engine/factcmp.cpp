/*
 * Turns the fact pattern networks of the deftemplates into C source: one array of factPatternNode
 * initializers whose links are references to elements of that same array. A numbering step runs
 * before the code is written, then the networks are walked and each node is emitted as one
 * element. Links between nodes and references from elsewhere are printed by the same function,
 * which works from the number in bsaveID. The order of emission must therefore agree with the
 * numbering, or links would name the wrong elements.
 */
#include "factcmp.h"

#include "conscomp.h"
#include "cstrccom.h"
#include "factbin.h"
#include "factbld.h"
#include "factmngr.h"
#include "rulecmp.h"
#include "tmpltdef.h"

namespace
  {
   struct CodeGeneratorItem *CodeItem(void *theEnv)
     { return FactData(theEnv)->FactCodeItem; }

   /* Templates and nodes get the indices their references use. */
   void BeforePatternNetworkToCode(void *theEnv)
     {
      MarkConstructBsaveIDs(theEnv, DeftemplateData(theEnv)->DeftemplateModuleIndex);
      NumberFactPatternNodes(theEnv);
     }

   void PrintNodeLink(void *theEnv, FILE *fp, struct factPatternNode *theNode, int imageID, int maxIndices)
     { FactPatternNodeReference(theEnv, theNode, fp, imageID, maxIndices); }

   // Goes down by recursion and along siblings by the loop. A node A with child B and right
   // sibling C is written A, B, C, the preorder that the numbering uses.
   intBool NetworkToCode(void *theEnv, struct codeFiles *files, struct codeArray *nodes,
                         struct factPatternNode *theNode)
     {
      int imageID = files->imageID;
      int maxIndices = files->maxIndices;
      for (; theNode != nullptr; theNode = theNode->rightNode)
        {
         FILE *fp = StartCodeElement(theEnv, files, nodes);
         if (fp == nullptr) return FALSE;
         std::fprintf(fp, "{");
         PatternNodeHeaderToCode(theEnv, fp, &theNode->header, imageID, maxIndices);
         // The values follow the member order of struct factPatternNode, with 0 in the place of
         // bsaveID. A change to the struct has to be made here as well.
         std::fprintf(fp, ",0,%d,%d,%d,", theNode->whichField, theNode->whichSlot, theNode->leaveFields);
         PrintHashedExpressionReference(theEnv, fp, theNode->networkTest, imageID, maxIndices);
         std::fprintf(fp, ",");
         PrintNodeLink(theEnv, fp, theNode->nextLevel, imageID, maxIndices);
         std::fprintf(fp, ",");
         PrintNodeLink(theEnv, fp, theNode->lastLevel, imageID, maxIndices);
         std::fprintf(fp, ",");
         PrintNodeLink(theEnv, fp, theNode->leftNode, imageID, maxIndices);
         std::fprintf(fp, ",");
         PrintNodeLink(theEnv, fp, theNode->rightNode, imageID, maxIndices);
         std::fprintf(fp, "}");
         EndCodeElement(theEnv, files, nodes);
         if (! NetworkToCode(theEnv, files, nodes, theNode->nextLevel)) return FALSE;
        }
      return TRUE;
     }

   int PatternNetworkToCode(void *theEnv, const char *fileName, int fileID, FILE *headerFP, int imageID,
                            int maxIndices)
     {
      std::fprintf(headerFP, "#include \"factbld.h\"\n");
      struct codeFiles files = CodeFiles(fileName, fileID, headerFP, imageID, maxIndices);
      // One array serves the networks of all templates, so the elements of the next network
      // continue where the last one ended.
      struct codeArray nodes = CodeArray("struct factPatternNode", CodeItem(theEnv)->arrayNames[0]);
      intBool written = ForEachConstructOfKind(theEnv, DeftemplateData(theEnv)->DeftemplateModuleIndex,
                                               [&](struct defmodule *, struct constructHeader *theConstruct)
        { return NetworkToCode(theEnv, &files, &nodes, ((struct deftemplate *) theConstruct)->patternNetwork); });
      if (! written) return FALSE;
      EndCodeArray(theEnv, &files, &nodes);
      return TRUE;
     }
  }

void FactPatternsCompilerSetup(void *theEnv)
  {
   FactData(theEnv)->FactCodeItem =
      AddCodeGeneratorItem(theEnv, "facts", 0, BeforePatternNetworkToCode, nullptr, PatternNetworkToCode, 1);
  }

void FactPatternNodeReference(void *theEnv, void *theVPattern, FILE *theFile, int imageID, int maxIndices)
  {
   struct factPatternNode *theNode = (struct factPatternNode *) theVPattern;
   // The ends of sibling and level chains come here as null links, as does the network of a
   // template without patterns.
   if (theNode == nullptr)
     {
      std::fprintf(theFile, "NULL");
      return;
     }
   PrintArrayReference(theFile, CodeItem(theEnv)->arrayNames[0], imageID, maxIndices, theNode->bsaveID);
  }
