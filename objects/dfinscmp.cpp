/*
 * Writes definstances as C arrays for constructs-to-c. Setup stores the generator item, and its
 * two array names serve both the array definitions and the references to module items, so the two
 * agree.
 */
#include "dfinscmp.h"

#include "conscomp.h"
#include "defins.h"

namespace
  {
   struct CodeGeneratorItem *CodeItem(void *theEnv)
     { return DefinstancesData(theEnv)->DefinstancesCodeItem; }

   void ReadyDefinstancesForCode(void *theEnv)
     { MarkConstructBsaveIDs(theEnv, DefinstancesData(theEnv)->ModuleItemIndex); }

   int DefinstancesToCode(void *theEnv, const char *fileName, int fileID, FILE *headerFP, int imageID,
                          int maxIndices)
     {
      std::fprintf(headerFP, "#include \"defins.h\"\n");
      struct codeFiles files = CodeFiles(fileName, fileID, headerFP, imageID, maxIndices);
      // Name 0 is for module items and name 1 for records; DefinstancesCModuleReference depends on
      // this order.
      struct codeArray modules = CodeArray("DEFINSTANCES_MODULE", CodeItem(theEnv)->arrayNames[0]);
      struct codeArray definstances = CodeArray("DEFINSTANCES", CodeItem(theEnv)->arrayNames[1]);
      return ConstructsOfKindToCode(theEnv, &files, DefinstancesData(theEnv)->ModuleItemIndex,
                                    &modules, &definstances, "}",
                                    [theEnv](FILE *fp, struct constructHeader *theConstruct)
        {
         // Follows the field order of struct definstances: after the header come busy, written as
         // 0, and mkinstance. A change to the struct must be repeated here.
         std::fprintf(fp, ",0,");
         ExpressionToCode(theEnv, fp, ((DEFINSTANCES *) theConstruct)->mkinstance);
        },
                                    [](struct constructHeader *) { return TRUE; });
     }
  }

void SetupDefinstancesCompiler(void *theEnv)
  {
   // The final 2 asks for the two array names used above.
   DefinstancesData(theEnv)->DefinstancesCodeItem =
      AddCodeGeneratorItem(theEnv, "definstances", 0, ReadyDefinstancesForCode, nullptr, DefinstancesToCode, 2);
  }

void DefinstancesCModuleReference(void *theEnv, FILE *theFile, int count, int imageID, int maxIndices)
  { PrintModuleItemReference(theFile, CodeItem(theEnv)->arrayNames[0], imageID, maxIndices, count); }
