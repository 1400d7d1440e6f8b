/*
 * Writes the deffacts of an environment as C source: one array of module items and one of deffacts
 * records. DeffactsCompilerSetup registers the callbacks and keeps the returned item, whose array
 * names the other functions then use.
 */
#include "dffctcmp.h"

#include "conscomp.h"
#include "dffctdef.h"

namespace
  {
   struct CodeGeneratorItem *CodeItem(void *theEnv)
     { return DeffactsData(theEnv)->DeffactsCodeItem; }

   void BeforeDeffactsToCode(void *theEnv)
     { MarkConstructBsaveIDs(theEnv, DeffactsData(theEnv)->DeffactsModuleIndex); }

   int DeffactsToCode(void *theEnv, const char *fileName, int fileID, FILE *headerFP, int imageID,
                      int maxIndices)
     {
      // The generated arrays are of types declared in dffctdef.h.
      std::fprintf(headerFP, "#include \"dffctdef.h\"\n");
      struct codeFiles files = CodeFiles(fileName, fileID, headerFP, imageID, maxIndices);
      // Name 0 is the module array and name 1 the deffacts array; DeffactsCModuleReference relies
      // on the same numbering.
      struct codeArray modules = CodeArray("struct deffactsModule", CodeItem(theEnv)->arrayNames[0]);
      struct codeArray deffacts = CodeArray("struct deffacts", CodeItem(theEnv)->arrayNames[1]);
      return ConstructsOfKindToCode(theEnv, &files, DeffactsData(theEnv)->DeffactsModuleIndex,
                                    &modules, &deffacts, "}",
                                    [theEnv](FILE *fp, struct constructHeader *theConstruct)
        {
         // The assert list follows the header, in the field order of struct deffacts.
         std::fprintf(fp, ",");
         ExpressionToCode(theEnv, fp, ((struct deffacts *) theConstruct)->assertList);
        });
     }
  }

void DeffactsCompilerSetup(void *theEnv)
  {
   // The final 2 covers the two array names, 0 and 1.
   DeffactsData(theEnv)->DeffactsCodeItem =
      AddCodeGeneratorItem(theEnv, "deffacts", 0, BeforeDeffactsToCode, nullptr, DeffactsToCode, 2);
  }

void DeffactsCModuleReference(void *theEnv, FILE *theFile, int count, int imageID, int maxIndices)
  { PrintModuleItemReference(theFile, CodeItem(theEnv)->arrayNames[0], imageID, maxIndices, count); }
