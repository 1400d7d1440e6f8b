/*
 * Writes deffunctions and their module items as C array elements, along with the references that
 * point into those arrays. Setup registers the generator and keeps the returned item, whose first
 * array name serves the module items and whose second serves the deffunctions. The construct IDs
 * must be marked before a reference is printed, because a PCALL node finds its deffunction's
 * element through that ID.
 */
#include "dffnxcmp.h"

#include "conscomp.h"
#include "dffnxfun.h"

namespace
  {
   struct CodeGeneratorItem *CodeItem(void *theEnv)
     { return DeffunctionData(theEnv)->DeffunctionCodeItem; }

   void ReadyDeffunctionsForCode(void *theEnv)
     { MarkConstructBsaveIDs(theEnv, DeffunctionData(theEnv)->DeffunctionModuleIndex); }

   int DeffunctionsToCode(void *theEnv, const char *fileName, int fileID, FILE *headerFP, int imageID,
                          int maxIndices)
     {
      std::fprintf(headerFP, "#include \"dffnxfun.h\"\n");
      struct codeFiles files = CodeFiles(fileName, fileID, headerFP, imageID, maxIndices);
      struct codeArray modules = CodeArray("DEFFUNCTION_MODULE", CodeItem(theEnv)->arrayNames[0]);
      struct codeArray deffunctions = CodeArray("DEFFUNCTION", CodeItem(theEnv)->arrayNames[1]);
      return ConstructsOfKindToCode(theEnv, &files, DeffunctionData(theEnv)->DeffunctionModuleIndex,
                                    &modules, &deffunctions, "}",
                                    [theEnv](FILE *fp, struct constructHeader *theConstruct)
        {
         // The three zeros fill busy, executing and trace. The values are positional, so they must
         // follow the field order of deffunctionStruct: a field added or moved there needs the
         // same change here.
         DEFFUNCTION *dptr = (DEFFUNCTION *) theConstruct;
         std::fprintf(fp, ",0,0,0,");
         ExpressionToCode(theEnv, fp, dptr->code);
         std::fprintf(fp, ",%d,%d,%d", dptr->minNumberOfParameters, dptr->maxNumberOfParameters,
                      dptr->numberOfLocalVars);
        });
     }

   void PrintDeffunctionReference(void *theEnv, FILE *theFile, void *theValue, int imageID, int maxIndices)
     {
      // The position comes from the bsaveID that ReadyDeffunctionsForCode had assigned.
      PrintArrayReference(theFile, CodeItem(theEnv)->arrayNames[1], imageID, maxIndices,
                          ((DEFFUNCTION *) theValue)->header.bsaveID);
     }
  }

void SetupDeffunctionCompiler(void *theEnv)
  {
   DeffunctionData(theEnv)->DeffunctionCodeItem =
      AddCodeGeneratorItem(theEnv, "deffunctions", 0, ReadyDeffunctionsForCode, nullptr, DeffunctionsToCode, 2);
   SetCodeReferenceType(theEnv, PCALL, PrintDeffunctionReference);
  }

void DeffunctionCModuleReference(void *theEnv, FILE *theFile, int count, int imageID, int maxIndices)
  { PrintModuleItemReference(theFile, CodeItem(theEnv)->arrayNames[0], imageID, maxIndices, count); }
