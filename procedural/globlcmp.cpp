/*
 * Writes the C source from which a generated program rebuilds its defglobals.
 * DefglobalCompilerSetup registers the callbacks and keeps the item it gets back; the other
 * functions take their array names from that item, so setup has to run first. References are
 * printed as a place in one of those arrays.
 */
#include "globlcmp.h"

#include "conscomp.h"
#include "globldef.h"

namespace
  {
   struct CodeGeneratorItem *CodeItem(void *theEnv)
     { return DefglobalData(theEnv)->DefglobalCodeItem; }

   // DefglobalCConstructReference prints header.bsaveID as the element's place, so the IDs must be
   // set before any reference is written.
   void BeforeDefglobalsToCode(void *theEnv)
     { MarkConstructBsaveIDs(theEnv, DefglobalData(theEnv)->DefglobalModuleIndex); }

   void InitDefglobalsCode(void *, FILE *initFP, int, int)
     { std::fprintf(initFP, "   ResetDefglobals(theEnv);\n"); }

   int DefglobalsToCode(void *theEnv, const char *fileName, int fileID, FILE *headerFP, int imageID,
                        int maxIndices)
     {
      std::fprintf(headerFP, "#include \"globldef.h\"\n");
      struct codeFiles files = CodeFiles(fileName, fileID, headerFP, imageID, maxIndices);
      struct codeArray modules = CodeArray("struct defglobalModule", CodeItem(theEnv)->arrayNames[0]);
      struct codeArray defglobals = CodeArray("struct defglobal", CodeItem(theEnv)->arrayNames[1]);
      return ConstructsOfKindToCode(theEnv, &files, DefglobalData(theEnv)->DefglobalModuleIndex,
                                    &modules, &defglobals, "}",
                                    [theEnv, imageID, maxIndices](FILE *fp, struct constructHeader *theConstruct)
        {
         struct defglobal *theGlobal = (struct defglobal *) theConstruct;
         // The zeros fill the watch and inScope bits. The value starts as RVOID because
         // ResetDefglobals evaluates it at start. The busy count is carried over: a count of 3
         // gives ",0,0,3,{NULL,RVOID},".
         std::fprintf(fp, ",0,0,%ld,{NULL,RVOID},", (long) theGlobal->busyCount);
         PrintHashedExpressionReference(theEnv, fp, theGlobal->initial, imageID, maxIndices);
        });
     }

   void DefglobalCConstructReference(void *theEnv, FILE *theFile, void *theValue, int imageID, int maxIndices)
     {
      PrintArrayReference(theFile, CodeItem(theEnv)->arrayNames[1], imageID, maxIndices,
                          ((struct defglobal *) theValue)->header.bsaveID);
     }
  }

void DefglobalCompilerSetup(void *theEnv)
  {
   // The closing 2 matches the two array names used above: index 0 for module items, index 1 for
   // defglobals.
   DefglobalData(theEnv)->DefglobalCodeItem =
      AddCodeGeneratorItem(theEnv, "defglobal", 0, BeforeDefglobalsToCode, InitDefglobalsCode,
                           DefglobalsToCode, 2);
   SetCodeReferenceType(theEnv, DEFGLOBAL_PTR, DefglobalCConstructReference);
  }

void DefglobalCModuleReference(void *theEnv, FILE *theFile, int count, int imageID, int maxIndices)
  { PrintModuleItemReference(theFile, CodeItem(theEnv)->arrayNames[0], imageID, maxIndices, count); }
