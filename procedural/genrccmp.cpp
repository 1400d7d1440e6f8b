/*
 * Writes the loaded generic functions out as C source, with module items, generics, methods,
 * restrictions and classes each in an array of their own. DefgenericsToCode writes the generics'
 * records and hands their methods to MethodToCode, which hands each restriction to
 * RestrictionToCode. A record points to its children by the number of the first one, so the
 * running counts must grow in the order in which the elements are written. ReadyDefgenericsForCode
 * numbers the generics for PrintGenericFunctionReference, and GeneratorItem must be stored before
 * Prefix can be used.
 */
#include "genrccmp.h"

#include "conscomp.h"
#include "genrcfun.h"
#include "objcmp.h"

namespace
  {
   const char *Prefix(void *theEnv, int whichArray)
     { return DefgenericData(theEnv)->GeneratorItem->arrayNames[whichArray]; }

   void ReadyDefgenericsForCode(void *theEnv)
     { MarkConstructBsaveIDs(theEnv, DefgenericData(theEnv)->ModuleItemIndex); }

   /* The families of methods, restrictions and classes, each numbered as
      its elements are written. */
   struct genericWriting
     {
      struct codeFiles *files;
      struct codeArray methods;
      struct codeArray restrictions;
      struct codeArray types;
      long methodCount;
      long restrictionCount;
      long typeCount;
     };

   // Names the first element of a run of consecutive elements. An empty run has no first element,
   // and index would then belong to the next owner's run or to none, so NULL is written instead.
   void PrintRunReference(FILE *fp, const char *prefix, int imageID, int maxIndices, long index, long count)
     {
      if (count == 0) std::fprintf(fp, "NULL");
      else PrintArrayReference(fp, prefix, imageID, maxIndices, index);
     }

   // The record is written before its classes, so typeCount is still the number of the first of
   // them. With restrictions of 2 and 1 classes, the first refers to class 0 and the second to
   // class 2.
   intBool RestrictionToCode(void *theEnv, struct genericWriting *w, RESTRICTION *rptr)
     {
      int imageID = w->files->imageID;
      int maxIndices = w->files->maxIndices;
      FILE *fp = StartCodeElement(theEnv, w->files, &w->restrictions);
      if (fp == nullptr) return FALSE;
      std::fprintf(fp, "{");
      PrintRunReference(fp, w->types.prefix, imageID, maxIndices, w->typeCount, rptr->tcnt);
      std::fprintf(fp, ",");
      ExpressionToCode(theEnv, fp, rptr->query);
      std::fprintf(fp, ",%u}", rptr->tcnt);
      EndCodeElement(theEnv, w->files, &w->restrictions);

      for (unsigned k = 0; k < rptr->tcnt; k++, w->typeCount++)
        {
         fp = StartCodeElement(theEnv, w->files, &w->types);
         if (fp == nullptr) return FALSE;
         PrintClassReference(theEnv, fp, rptr->types[k], imageID, maxIndices);
         EndCodeElement(theEnv, w->files, &w->types);
        }
      return TRUE;
     }

   intBool MethodToCode(void *theEnv, struct genericWriting *w, DEFMETHOD *meth)
     {
      FILE *fp = StartCodeElement(theEnv, w->files, &w->methods);
      if (fp == nullptr) return FALSE;
      // The values are positional and must keep the order of the members of DEFMETHOD. The
      // restrictionCount here is the method's own; the one in w, used for the reference below,
      // runs on over all generics.
      std::fprintf(fp, "{%u,0,%d,%d,%d,%d,%u,0,", meth->index, meth->restrictionCount, meth->minRestrictions,
                   meth->maxRestrictions, meth->localVarCount, meth->system);
      PrintRunReference(fp, w->restrictions.prefix, w->files->imageID, w->files->maxIndices, w->restrictionCount,
                        meth->restrictionCount);
      std::fprintf(fp, ",");
      ExpressionToCode(theEnv, fp, meth->actions);
      std::fprintf(fp, ",NULL}");
      EndCodeElement(theEnv, w->files, &w->methods);

      for (int j = 0; j < meth->restrictionCount; j++, w->restrictionCount++)
        { if (! RestrictionToCode(theEnv, w, &meth->restrictions[j])) return FALSE; }
      return TRUE;
     }

   int DefgenericsToCode(void *theEnv, const char *fileName, int fileID, FILE *headerFP, int imageID,
                         int maxIndices)
     {
      std::fprintf(headerFP, "#include \"genrcfun.h\"\n");
      struct codeFiles files = CodeFiles(fileName, fileID, headerFP, imageID, maxIndices);
      struct codeArray modules = CodeArray("DEFGENERIC_MODULE", Prefix(theEnv, 0));
      struct codeArray generics = CodeArray("DEFGENERIC", Prefix(theEnv, 1));
      struct genericWriting w = { &files, CodeArray("DEFMETHOD", Prefix(theEnv, 2)),
                                  CodeArray("RESTRICTION", Prefix(theEnv, 3)), CodeArray("DEFCLASS *", Prefix(theEnv, 4)),
                                  0, 0, 0 };

      // Advances by mcnt as the generics' records are written, so a reference does not depend on
      // the methods being written already. Generics with 2, 0 and 3 methods refer to 0, NULL and
      // 2.
      long methodIndex = 0;
      intBool written = ConstructsOfKindToCode(theEnv, &files, DefgenericData(theEnv)->ModuleItemIndex,
                                               &modules, &generics, "}",
                                               [&](FILE *fp, struct constructHeader *theConstruct)
        {
         DEFGENERIC *gfunc = (DEFGENERIC *) theConstruct;
         std::fprintf(fp, ",0,0,");
         PrintRunReference(fp, w.methods.prefix, imageID, maxIndices, methodIndex, gfunc->mcnt);
         std::fprintf(fp, ",%u,0", gfunc->mcnt);
         methodIndex += gfunc->mcnt;
        },
                                               [&](struct constructHeader *theConstruct)
        {
         DEFGENERIC *gfunc = (DEFGENERIC *) theConstruct;
         for (unsigned i = 0; i < gfunc->mcnt; i++)
           { if (! MethodToCode(theEnv, &w, &gfunc->methods[i])) return FALSE; }
         return TRUE;
        });
      // Reached after a failure too, so these three arrays are closed either way.
      EndCodeArray(theEnv, &files, &w.methods);
      EndCodeArray(theEnv, &files, &w.restrictions);
      EndCodeArray(theEnv, &files, &w.types);
      return written;
     }

   void PrintGenericFunctionReference(void *theEnv, FILE *theFile, void *theValue, int imageID, int maxIndices)
     {
      PrintArrayReference(theFile, Prefix(theEnv, 1), imageID, maxIndices,
                          ((DEFGENERIC *) theValue)->header.bsaveID);
     }
  }

void SetupGenericsCompiler(void *theEnv)
  {
   // The 5 is the number of array names and must cover the indexes 0 to 4 given to Prefix.
   DefgenericData(theEnv)->GeneratorItem =
      AddCodeGeneratorItem(theEnv, "generics", 0, ReadyDefgenericsForCode, nullptr, DefgenericsToCode, 5);
   SetCodeReferenceType(theEnv, GCALL, PrintGenericFunctionReference);
  }

void DefgenericCModuleReference(void *theEnv, FILE *theFile, int count, int imageID, int maxIndices)
  { PrintModuleItemReference(theFile, Prefix(theEnv, 0), imageID, maxIndices, count); }
