/*
 * Saves constraint records to a binary image and rebuilds them from it. Saving numbers the
 * records, then writes each as a flag word and six expression indexes; other data refers to a
 * record by the number ConstraintIndex gives. Loading reads the count, fills one array in the same
 * order and lets BloadConstraint turn such a number back into a pointer. WriteNeededConstraints
 * therefore has to run before ConstraintIndex, and ReadNeededConstraints before BloadConstraint.
 */
#include "cstrnbin.h"

#include "bload.h"
#include "bsave.h"
#include "constrnt.h"
#include "exprnbin.h"
#include "memalloc.h"
#include "prntutil.h"
#include "router.h"

namespace
  {
   /* The record index is 16 bits wide. */
   const unsigned long MAXIMUM_BSAVE_CONSTRAINTS = 65536;

   /* The bits of the flag word; bit 12 is unused. */
   enum constraintBit
     {
      // The positions are part of the image format: a name inserted in the middle would shift the
      // later bits and make saved images read wrongly.
      ANY_ALLOWED_BIT = 0, SYMBOLS_ALLOWED_BIT, STRINGS_ALLOWED_BIT, FLOATS_ALLOWED_BIT,
      INTEGERS_ALLOWED_BIT, INSTANCE_NAMES_ALLOWED_BIT, INSTANCE_ADDRESSES_ALLOWED_BIT,
      EXTERNAL_ADDRESSES_ALLOWED_BIT, FACT_ADDRESSES_ALLOWED_BIT, ANY_RESTRICTION_BIT,
      SYMBOL_RESTRICTION_BIT, STRING_RESTRICTION_BIT,
      // The explicit 13 steps over the unused bit; counting goes on from there to 18, so the word
      // fits easily into the 32 bits written.
      FLOAT_RESTRICTION_BIT = 13, INTEGER_RESTRICTION_BIT, ALLOWED_CLASSES_RESTRICTION_BIT,
      INSTANCE_NAME_RESTRICTION_BIT, MULTIFIELDS_ALLOWED_BIT, SINGLEFIELDS_ALLOWED_BIT
     };

   // Any nonzero flag becomes exactly 1 before the shift, so a field cannot spill into its
   // neighbours. A set FLOATS_ALLOWED_BIT, position 3, gives 8.
   inline unsigned long Bit(unsigned flag, enum constraintBit bit)
     { return (unsigned long) (flag ? 1u : 0u) << bit; }

   inline unsigned HasBit(unsigned long flags, enum constraintBit bit)
     { return (unsigned) ((flags >> bit) & 1u); }

   // Packs the flags into one word. A record allowing just symbols and single fields, with no
   // restriction, gives 2 + 262144 = 262146. A flag added here needs its counterpart in
   // SetConstraintFlags.
   unsigned long ConstraintFlags(const struct constraintRecord *c)
     {
      return Bit(c->anyAllowed, ANY_ALLOWED_BIT) | Bit(c->symbolsAllowed, SYMBOLS_ALLOWED_BIT) |
             Bit(c->stringsAllowed, STRINGS_ALLOWED_BIT) | Bit(c->floatsAllowed, FLOATS_ALLOWED_BIT) |
             Bit(c->integersAllowed, INTEGERS_ALLOWED_BIT) |
             Bit(c->instanceNamesAllowed, INSTANCE_NAMES_ALLOWED_BIT) |
             Bit(c->instanceAddressesAllowed, INSTANCE_ADDRESSES_ALLOWED_BIT) |
             Bit(c->externalAddressesAllowed, EXTERNAL_ADDRESSES_ALLOWED_BIT) |
             Bit(c->factAddressesAllowed, FACT_ADDRESSES_ALLOWED_BIT) |
             Bit(c->anyRestriction, ANY_RESTRICTION_BIT) |
             Bit(c->symbolRestriction, SYMBOL_RESTRICTION_BIT) |
             Bit(c->stringRestriction, STRING_RESTRICTION_BIT) |
             Bit(c->floatRestriction, FLOAT_RESTRICTION_BIT) |
             Bit(c->integerRestriction, INTEGER_RESTRICTION_BIT) |
             Bit(c->allowedClassesRestriction, ALLOWED_CLASSES_RESTRICTION_BIT) |
             Bit(c->instanceNameRestriction, INSTANCE_NAME_RESTRICTION_BIT) |
             Bit(c->multifieldsAllowed, MULTIFIELDS_ALLOWED_BIT) |
             Bit(c->singlefieldsAllowed, SINGLEFIELDS_ALLOWED_BIT);
     }

   void SetConstraintFlags(struct constraintRecord *c, unsigned long flags)
     {
      c->anyAllowed = HasBit(flags, ANY_ALLOWED_BIT);
      c->symbolsAllowed = HasBit(flags, SYMBOLS_ALLOWED_BIT);
      c->stringsAllowed = HasBit(flags, STRINGS_ALLOWED_BIT);
      c->floatsAllowed = HasBit(flags, FLOATS_ALLOWED_BIT);
      c->integersAllowed = HasBit(flags, INTEGERS_ALLOWED_BIT);
      c->instanceNamesAllowed = HasBit(flags, INSTANCE_NAMES_ALLOWED_BIT);
      c->instanceAddressesAllowed = HasBit(flags, INSTANCE_ADDRESSES_ALLOWED_BIT);
      c->externalAddressesAllowed = HasBit(flags, EXTERNAL_ADDRESSES_ALLOWED_BIT);
      c->factAddressesAllowed = HasBit(flags, FACT_ADDRESSES_ALLOWED_BIT);
      // This flag has no bit in the image, so it is set outright instead of being left with
      // whatever the new memory held.
      c->voidAllowed = 0;
      c->anyRestriction = HasBit(flags, ANY_RESTRICTION_BIT);
      c->symbolRestriction = HasBit(flags, SYMBOL_RESTRICTION_BIT);
      c->stringRestriction = HasBit(flags, STRING_RESTRICTION_BIT);
      c->floatRestriction = HasBit(flags, FLOAT_RESTRICTION_BIT);
      c->integerRestriction = HasBit(flags, INTEGER_RESTRICTION_BIT);
      c->allowedClassesRestriction = HasBit(flags, ALLOWED_CLASSES_RESTRICTION_BIT);
      c->instanceNameRestriction = HasBit(flags, INSTANCE_NAME_RESTRICTION_BIT);
      c->multifieldsAllowed = HasBit(flags, MULTIFIELDS_ALLOWED_BIT);
      c->singlefieldsAllowed = HasBit(flags, SINGLEFIELDS_ALLOWED_BIT);
     }

   // Writes seven 32-bit integers, 28 bytes. Their order has to match the offsets 0, 4, 8 and so
   // on up to 24 that CopyFromBsaveConstraintRecord reads.
   void WriteConstraint(void *theEnv, FILE *fp, struct constraintRecord *c)
     {
      BsaveInteger32(fp, (long) ConstraintFlags(c));
      BsaveInteger32(fp, HashedExpressionIndex(theEnv, c->allowedClassList));
      BsaveInteger32(fp, HashedExpressionIndex(theEnv, c->restrictionList));
      BsaveInteger32(fp, HashedExpressionIndex(theEnv, c->minValue));
      BsaveInteger32(fp, HashedExpressionIndex(theEnv, c->maxValue));
      BsaveInteger32(fp, HashedExpressionIndex(theEnv, c->minFields));
      BsaveInteger32(fp, HashedExpressionIndex(theEnv, c->maxFields));
     }

   // Fills the array element at the record's own position, which keeps the saved numbers valid as
   // array indexes.
   intBool CopyFromBsaveConstraintRecord(void *theEnv, const unsigned char *record, long index)
     {
      struct constraintRecord *c = &ConstraintData(theEnv)->LoadedConstraints[index];
      SetConstraintFlags(c, (unsigned long) BloadInteger32(record));
      // These fields are not in the image, so each gets a neutral start value; the bucket of -1 is
      // no valid table position.
      c->bsaveIndex = 0;
      c->multifield = nullptr;
      c->next = nullptr;
      c->bucket = -1;
      c->count = 0;
      // The chain stops at the first expression that cannot be resolved and answers FALSE, leaving
      // the later pointers of the record unset.
      return BloadExpression(theEnv, BloadInteger32(record + 4), &c->allowedClassList) &&
             BloadExpression(theEnv, BloadInteger32(record + 8), &c->restrictionList) &&
             BloadExpression(theEnv, BloadInteger32(record + 12), &c->minValue) &&
             BloadExpression(theEnv, BloadInteger32(record + 16), &c->maxValue) &&
             BloadExpression(theEnv, BloadInteger32(record + 20), &c->minFields) &&
             BloadExpression(theEnv, BloadInteger32(record + 24), &c->maxFields);
     }
  }

// Makes two passes over the records, numbering and then writing. Both have to visit them in the
// same order, or a bsaveIndex would not match the position of its record in the image.
void WriteNeededConstraints(void *theEnv, FILE *fp)
  {
   unsigned long count = 0;
   ForEachConstraint(theEnv, [&](struct constraintRecord *c)
     { c->bsaveIndex = (unsigned short) count++; });

   // With 65536 records the last number is 65535, the largest that fits in 16 bits. One more would
   // wrap to 0 and share the number of the first record.
   if (count > MAXIMUM_BSAVE_CONSTRAINTS)
     {
      PrintErrorIDFormatted(theEnv, "CSTRNBIN", 2, FALSE,
                            "A binary image holds at most %lu constraint records.\n",
                            MAXIMUM_BSAVE_CONSTRAINTS);
      RefuseBsave(theEnv);
     }

   if (! EnvGetDynamicConstraintChecking(theEnv))
     {
      if (count != 0)
        {
         PrintWarningID(theEnv, "CSTRNBIN", 1, FALSE);
         EnvPrintRouter(theEnv, WWARNING, "Constraints are not saved with a binary image\n");
         EnvPrintRouter(theEnv, WWARNING, "  when dynamic constraint checking is disabled.\n");
        }
      // A count of 0 is written even though nothing is saved, because ReadNeededConstraints
      // expects a count in this place.
      BsaveInteger32(fp, 0);
      return;
     }

   BsaveInteger32(fp, (long) count);
   ForEachConstraint(theEnv, [&](struct constraintRecord *c) { WriteConstraint(theEnv, fp, c); });
  }

// Answers -1 for no constraint, and also when dynamic checking is off, as no records are written
// then. The setting has to stay the same throughout one save, or the numbers would not agree with
// the records.
long ConstraintIndex(void *theEnv, struct constraintRecord *theConstraint)
  {
   if ((theConstraint == nullptr) || ! EnvGetDynamicConstraintChecking(theEnv)) return -1;
   return theConstraint->bsaveIndex;
  }

intBool ReadNeededConstraints(void *theEnv)
  {
   struct constraintData *data = ConstraintData(theEnv);
   long count;
   if (! BloadReadLong(theEnv, &count)) return FALSE;
   // The count comes from the image, so it is tested before it is used as a size; negative values
   // go first, as the cast to size_t would make them huge.
   if ((count < 0) || ! BloadRecordsFit(theEnv, count, BSAVE_CONSTRAINT_SIZE)) return FALSE;
   // No array is allocated for an empty image, so LoadedConstraints keeps the value it had before
   // the call.
   if (count == 0) return TRUE;

   data->LoadedConstraints =
      (struct constraintRecord *) genalloc(theEnv, sizeof(struct constraintRecord) * (size_t) count);
   // Set before the records are read, so that after a failure halfway ClearBloadedConstraints can
   // still free the array with its full size.
   data->NumberOfConstraints = (unsigned long) count;
   return BloadandRefresh(theEnv, count, BSAVE_CONSTRAINT_SIZE, CopyFromBsaveConstraintRecord);
  }

// Frees the array using the stored count, so the count is reset only afterwards. With both fields
// reset, a second call does nothing.
void ClearBloadedConstraints(void *theEnv)
  {
   struct constraintData *data = ConstraintData(theEnv);
   if (data->LoadedConstraints != nullptr)
     {
      genfree(theEnv, data->LoadedConstraints,
              sizeof(struct constraintRecord) * data->NumberOfConstraints);
     }
   data->LoadedConstraints = nullptr;
   data->NumberOfConstraints = 0;
  }

// Passes the number of loaded records along with the index. The pointers handed out lead into the
// LoadedConstraints array and are valid only until ClearBloadedConstraints frees it.
intBool BloadConstraint(void *theEnv, long index, struct constraintRecord **result)
  {
   struct constraintData *data = ConstraintData(theEnv);
   return BloadElement(data->LoadedConstraints, (long) data->NumberOfConstraints, index, result);
  }
