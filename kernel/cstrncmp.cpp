/*
 * Writes the constraint records as C arrays, split over several files of at most maxIndices
 * records each. ConstraintsToCode first numbers all records, then declares the arrays in the
 * header and fills them in the same walking order. PrintConstraintReference turns such a number
 * into an array reference, so it gives correct results only after the numbering.
 */
#include "cstrncmp.h"

#include "conscomp.h"
#include "constrnt.h"
#include "prntutil.h"
#include "router.h"

namespace
  {
   void WriteConstraint(void *theEnv, FILE *fp, struct constraintRecord *c, int imageID, int maxIndices)
     {
      // The initializer is positional, so the order of flags and lists here must stay that of the
      // members of CONSTRAINT_RECORD.
      std::fprintf(fp, "{%d,%d,%d,%d,%d,%d,%d,%d,%d,0,%d,%d,%d,%d,%d,%d,%d,%d,%d,0,",
                   c->anyAllowed, c->symbolsAllowed, c->stringsAllowed, c->floatsAllowed,
                   c->integersAllowed, c->instanceNamesAllowed, c->instanceAddressesAllowed,
                   c->externalAddressesAllowed, c->factAddressesAllowed, c->anyRestriction,
                   c->symbolRestriction, c->stringRestriction, c->floatRestriction,
                   c->integerRestriction, c->allowedClassesRestriction, c->instanceNameRestriction,
                   c->multifieldsAllowed, c->singlefieldsAllowed);
      struct expr *lists[] = { c->allowedClassList, c->restrictionList, c->minValue, c->maxValue,
                               c->minFields, c->maxFields };
      for (unsigned i = 0; i < sizeof(lists) / sizeof(lists[0]); i++)
        {
         if (i > 0) std::fprintf(fp, ",");
         PrintHashedExpressionReference(theEnv, fp, lists[i], imageID, maxIndices);
        }
      std::fprintf(fp, ",NULL,");
      // The next record may be one that is written later, which works because every record already
      // has its number.
      PrintConstraintReference(theEnv, fp, c->next, imageID, maxIndices);
      // The closing brace is left to ConstraintsToCode, which knows whether another record follows
      // in the array. The written use count is one above the live one.
      std::fprintf(fp, ",%d,%d", c->bucket, c->count + 1);
     }
  }

intBool ConstraintsToCode(void *theEnv, const char *fileName, int fileID, FILE *headerFP,
                          int imageID, int maxIndices)
  {
   long count = 0;
   // Numbers the records even when none will be written, which also yields the count for the
   // warning below.
   ForEachConstraint(theEnv, [&count](struct constraintRecord *c) { c->bsaveIndex = (unsigned short) count++; });

   if (! EnvGetDynamicConstraintChecking(theEnv))
     {
      if (count != 0)
        {
         PrintWarningID(theEnv, "CSTRNCMP", 1, FALSE);
         EnvPrintRouter(theEnv, WWARNING, "Constraints are not saved with a constructs-to-c image\n");
         EnvPrintRouter(theEnv, WWARNING, "  when dynamic constraint checking is disabled.\n");
        }
      return TRUE;
     }
   // Having nothing to write counts as success.
   if (count == 0) return TRUE;

   for (long j = 1; j <= count / maxIndices + 1; j++)
     { std::fprintf(headerFP, "extern CONSTRAINT_RECORD C%d_%ld[];\n", imageID, j); }

   FILE *fp = nullptr;
   long index = 0;
   intBool opened = TRUE;
   ForEachConstraint(theEnv, [&](struct constraintRecord *c)
     {
      if (! opened) return;
      // A new file and array start at each multiple of maxIndices: with 250 records and a limit of
      // 100, at 0, 100 and 200, for the arrays 1, 2 and 3.
      if ((index % maxIndices) == 0)
        {
         fp = NewCFile(theEnv, fileName, fileID, (int) (index / maxIndices) + 1, FALSE);
         if (fp == nullptr)
           {
            // The walk cannot be left early, so this flag turns the remaining calls into no-ops
            // and becomes the result.
            opened = FALSE;
            return;
           }
         std::fprintf(fp, "CONSTRAINT_RECORD C%d_%ld[] = {\n", imageID, index / maxIndices + 1);
        }
      WriteConstraint(theEnv, fp, c, imageID, maxIndices);
      index++;
      // The index has already moved on, so it equals the count after the last record. In the
      // example the arrays close at 100, 200 and 250.
      bool lastOfArray = (index == count) || ((index % maxIndices) == 0);
      std::fprintf(fp, lastOfArray ? "}};\n" : "},\n");
      if (lastOfArray) CloseCFile(theEnv, fp, fileName);
     });
   return opened;
  }

void PrintConstraintReference(void *theEnv, FILE *fp, struct constraintRecord *cPtr, int imageID,
                              int maxIndices)
  {
   if ((cPtr == nullptr) || ! EnvGetDynamicConstraintChecking(theEnv))
     {
      std::fprintf(fp, "NULL");
      return;
     }
   PrintArrayReference(fp, "C", imageID, maxIndices, cPtr->bsaveIndex);
  }
