/*
 * Writes the deftemplates of an environment as C source: three families of arrays, for module
 * items, templates and slots, whose elements refer to one another by array name and index.
 * DeftemplateCompilerSetup registers the generator and the routine that prints a DEFTEMPLATE_PTR
 * reference. DeftemplatesToCode then drives the output, writing a template's record and its slots
 * through two callbacks that share one running slot counter. The printed field order has to match
 * the struct declarations, because the initializers are positional.
 */
#include "tmpltcmp.h"

#include "conscomp.h"
#include "cstrncmp.h"
#include "factcmp.h"
#include "symblcmp.h"
#include "tmpltdef.h"

namespace
  {
   struct CodeGeneratorItem *CodeItem(void *theEnv)
     { return DeftemplateData(theEnv)->DeftemplateCodeItem; }

   /* The slots of the templates written so far, in one array family. */
   struct slotWriting
     {
      struct codeArray slots;
      // Running index over the slots of the templates so far. With templates of 2, 0 and 3 slots,
      // the first points to slot 0, the second gets NULL and the third points to slot 2.
      long slotCount;
     };

   void SlotToCode(void *theEnv, FILE *fp, struct templateSlot *slotPtr, long index, int imageID, int maxIndices)
     {
      std::fprintf(fp, "{");
      PrintSymbolReference(theEnv, fp, slotPtr->slotName);
      std::fprintf(fp, ",%d,%d,%d,%d,", slotPtr->multislot, slotPtr->noDefault, slotPtr->defaultPresent,
                   slotPtr->defaultDynamic);
      PrintConstraintReference(theEnv, fp, slotPtr->constraints, imageID, maxIndices);
      std::fprintf(fp, ",");
      PrintHashedExpressionReference(theEnv, fp, slotPtr->defaultList, imageID, maxIndices);
      std::fprintf(fp, ",");
      // A template's slots are written one after the other, so the next slot in the list is the
      // element after this one; the last slot ends the chain with NULL.
      if (slotPtr->next == nullptr) std::fprintf(fp, "NULL");
      else PrintArrayReference(fp, CodeItem(theEnv)->arrayNames[2], imageID, maxIndices, index + 1);
      std::fprintf(fp, "}");
     }

   int DeftemplatesToCode(void *theEnv, const char *fileName, int fileID, FILE *headerFP, int imageID,
                          int maxIndices)
     {
      std::fprintf(headerFP, "#include \"tmpltdef.h\"\n");
      struct codeFiles files = CodeFiles(fileName, fileID, headerFP, imageID, maxIndices);
      struct codeArray modules = CodeArray("struct deftemplateModule", CodeItem(theEnv)->arrayNames[0]);
      struct codeArray templates = CodeArray("struct deftemplate", CodeItem(theEnv)->arrayNames[1]);
      struct slotWriting writing = { CodeArray("struct templateSlot", CodeItem(theEnv)->arrayNames[2]), 0 };

      // The record callback must run before the slot callback of the same template: it prints
      // slotCount as the index of the first slot, and the slot callback then advances it.
      intBool written = ConstructsOfKindToCode(theEnv, &files, DeftemplateData(theEnv)->DeftemplateModuleIndex,
                                               &modules, &templates, "}",
                                               [&](FILE *fp, struct constructHeader *theConstruct)
        {
         struct deftemplate *theDeftemplate = (struct deftemplate *) theConstruct;
         std::fprintf(fp, ",");
         if (theDeftemplate->slotList == nullptr) std::fprintf(fp, "NULL");
         else PrintArrayReference(fp, writing.slots.prefix, imageID, maxIndices, writing.slotCount);
         // The two zeros are watch and inScope, which start cleared in the generated image, while
         // busyCount keeps its present value.
         std::fprintf(fp, ",%d,0,0,%d,%ld,", theDeftemplate->implied, theDeftemplate->numberOfSlots,
                      (long) theDeftemplate->busyCount);
         FactPatternNodeReference(theEnv, theDeftemplate->patternNetwork, fp, imageID, maxIndices);
         std::fprintf(fp, ",NULL,NULL");
        },
                                               [&](struct constructHeader *theConstruct)
        {
         for (struct templateSlot *slotPtr = ((struct deftemplate *) theConstruct)->slotList;
              slotPtr != nullptr;
              slotPtr = slotPtr->next)
           {
            FILE *fp = StartCodeElement(theEnv, &files, &writing.slots);
            if (fp == nullptr) return FALSE;
            SlotToCode(theEnv, fp, slotPtr, writing.slotCount++, imageID, maxIndices);
            EndCodeElement(theEnv, &files, &writing.slots);
           }
         return TRUE;
        });
      EndCodeArray(theEnv, &files, &writing.slots);
      return written;
     }

   void DeftemplateCConstructReference(void *theEnv, FILE *theFile, void *theValue, int imageID, int maxIndices)
     {
      // The saved ID serves as the element index, so IDs must follow the order in which the
      // templates are written.
      PrintArrayReference(theFile, CodeItem(theEnv)->arrayNames[1], imageID, maxIndices,
                          ((struct deftemplate *) theValue)->header.bsaveID);
     }
  }

void DeftemplateCompilerSetup(void *theEnv)
  {
   // Three array names are reserved: 0 for module items, 1 for templates, 2 for slots.
   DeftemplateData(theEnv)->DeftemplateCodeItem =
      AddCodeGeneratorItem(theEnv, "deftemplate", 0, nullptr, nullptr, DeftemplatesToCode, 3);
   SetCodeReferenceType(theEnv, DEFTEMPLATE_PTR, DeftemplateCConstructReference);
  }

void DeftemplateCModuleReference(void *theEnv, FILE *theFile, int count, int imageID, int maxIndices)
  { PrintModuleItemReference(theFile, CodeItem(theEnv)->arrayNames[0], imageID, maxIndices, count); }
