/*
 * Builds, copies, compares, hashes, parses and prints multifields, and manages their lifetime. A
 * segment from CreateMultifield2 belongs to its maker until AddToMultifieldList links it into the
 * environment's list; EnvCreateMultifield does both steps. Listed segments stay until
 * FlushMultifields finds them not busy and made deeper than the current evaluation depth, so code
 * that keeps one must hold it with MultifieldInstall and later release it with
 * MultifieldDeinstall. Ranges are 0-based and inclusive, and an end one below the begin means
 * empty. Joining values and reading or writing text go through scratch blocks from the
 * environment's allocator, which are returned with the same size they were obtained with.
 */
#include "multifld.h"

#include <cstdint>
#include <cstring>

#include "evaluatn.h"
#include "expressn.h"
#include "insmngr.h"
#include "memalloc.h"
#include "prntutil.h"
#include "router.h"
#include "scanner.h"
#include "strngrtr.h"
#include "symbol.h"
#include "utility.h"

namespace
  {
   /* A multifield is one pooled block: the head with room for one field,
      plus the others; an empty one still has room for one. */
   size_t MultifieldTailSize(long length)
     { return (length > 1) ? sizeof(struct field) * (size_t) (length - 1) : 0; }

   // With ephemeral set, the segment is on the list and FlushMultifields may free it; otherwise
   // the caller owns it and has to return or list it.
   struct multifield *MakeMultifield(void *theEnv, long length, int ephemeral)
     {
      if (ephemeral) return (struct multifield *) EnvCreateMultifield(theEnv, length);
      return CreateMultifield2(theEnv, length);
     }

   // Both indexes are inclusive, so 2 to 4 copies three fields. The copy is shallow: values are
   // shared with the source and no atom count is raised. The result is not on the ephemeral list.
   struct multifield *CopyRange(void *theEnv, struct multifield *source, long begin, long end)
     {
      long length = end - begin + 1;
      // An empty range such as 0 to -1 gives 0 here; anything lower is clamped so that no negative
      // length is stored in the segment.
      if (length < 0) length = 0;
      struct multifield *copy = CreateMultifield2(theEnv, length);
      if (length > 0)
        { std::memcpy(copy->theFields, &source->theFields[begin], sizeof(struct field) * (size_t) length); }
      return copy;
     }

   // Counts along nextArg, so the arguments of a nested call are not included.
   long CountArguments(struct expr *argument)
     {
      long count = 0;
      for ( ; argument != nullptr; argument = argument->nextArg) count++;
      return count;
     }

   // Must agree with FillFromValues, since StoreInMultifield sizes the segment from this sum. A
   // range 2 to 4 counts 3, an empty range 0, a void value 0 and a single atom 1.
   long FieldCount(const DATA_OBJECT *value)
     {
      if (value->type == MULTIFIELD) return (value->end - value->begin) + 1;
      if (value->type == RVOID) return 0;
      return 1;
     }

   /* Copies the fields that the values contribute, in order. */
   void FillFromValues(struct multifield *theSegment, const DATA_OBJECT *values, long valueCount)
     {
      // The next free slot, which runs apart from i because a value may add no field or several.
      // For a, (b c) and a void value, a goes to slot 0, b and c to 1 and 2, and the void adds
      // nothing.
      long position = 0;
      for (long i = 0; i < valueCount; i++)
        {
         const DATA_OBJECT *value = &values[i];
         if (value->type == MULTIFIELD)
           {
            long length = FieldCount(value);
            if (length > 0)
              {
               std::memcpy(&theSegment->theFields[position],
                           &((struct multifield *) value->value)->theFields[value->begin],
                           sizeof(struct field) * (size_t) length);
               position += length;
              }
           }
         else if (value->type != RVOID)
           {
            theSegment->theFields[position].type = value->type;
            theSegment->theFields[position].value = value->value;
            position++;
           }
        }
     }

   /* Tokens that are not values keep their print form as a string. */
   void TokenToField(void *theEnv, const struct token *theToken, struct field *theField)
     {
      // A parenthesis in the text, for example, is not an atom and becomes the string "(".
      if (IsAtomType(theToken->type))
        {
         theField->type = theToken->type;
         theField->value = theToken->value;
        }
      else
        {
         theField->type = STRING;
         theField->value = EnvAddSymbol(theEnv, theToken->printForm);
        }
     }

   /* Grows the scratch array of fields by doubling. */
   void GrowFields(void *theEnv, struct field **fields, long *capacity)
     {
      // Gives 16, 32, 64 and so on. The capacity has to be kept exact, because it is the old size
      // handed to genrealloc and the size with which StringToMultifield frees the array.
      long newCapacity = (*capacity == 0) ? 16 : *capacity * 2;
      *fields = (struct field *) genrealloc(theEnv, *fields,
                                            sizeof(struct field) * (size_t) *capacity,
                                            sizeof(struct field) * (size_t) newCapacity);
      *capacity = newCapacity;
     }

   /* The imploded text, a pooled block of `maximum` bytes. */
   struct implodeText
     {
      // Null until the first append, which ImplodeMultifield uses to tell that nothing was
      // written.
      char *text;
      // Length of the text so far, without its terminator; the next piece starts here and
      // overwrites that terminator.
      size_t position;
      // Has to match the allocated size, as both genrealloc and the final rm are given it.
      size_t maximum;
     };

   /* The block grows by doubling, so that a long range costs a few copies
      rather than one per piece. */
   void AppendTextN(void *theEnv, struct implodeText *out, const char *str, size_t length)
     {
      // The extra byte is for the terminator. It also makes an empty piece allocate the block the
      // first time, since 1 is above a maximum of 0.
      size_t needed = out->position + length + 1;
      if (needed > out->maximum)
        {
         // The larger of double the block and the need, and at least 64. With 60 bytes used of 64,
         // a 10-byte piece needs 71 and gets 128, while a 200-byte piece needs 261 and gets
         // exactly that.
         size_t newMaximum = (2 * out->maximum > needed) ? 2 * out->maximum : needed;
         if (newMaximum < 64) newMaximum = 64;
         out->text = (char *) genrealloc(theEnv, out->text, out->maximum, newMaximum);
         out->maximum = newMaximum;
        }
      std::memcpy(out->text + out->position, str, length);
      out->position += length;
      // str need not end after length bytes, so the terminator is written here to keep the block a
      // valid C string after each piece.
      out->text[out->position] = '\0';
     }

   void AppendText(void *theEnv, struct implodeText *out, const char *str)
     { AppendTextN(theEnv, out, str, std::strlen(str)); }

   void AppendBracketed(void *theEnv, struct implodeText *out, const char *name)
     {
      AppendText(theEnv, out, "[");
      AppendText(theEnv, out, name);
      AppendText(theEnv, out, "]");
     }

   /* A string is written so that it reads back as the same string. */
   void AppendEscapedString(void *theEnv, struct implodeText *out, const char *str)
     {
      AppendText(theEnv, out, "\"");
      while (*str != '\0')
        {
         // Length of the run that needs no escape, copied in one go. For a"b the run is a, then \"
         // is written, then the run b reaches the end.
         size_t span = std::strcspn(str, "\"\\");
         if (span > 0) AppendTextN(theEnv, out, str, span);
         str += span;
         // The run stopped either at the end of the string or at a quote or backslash; only the
         // latter two get a backslash in front.
         if (*str != '\0')
           {
            AppendText(theEnv, out, "\\");
            AppendTextN(theEnv, out, str, 1);
            str++;
           }
        }
      AppendText(theEnv, out, "\"");
     }

   /* An instance address is written by its name, qualified by its module
      where the current module needs it (the dummy instance has no name of
      its own). Fact and external addresses, and any other kind, take the
      text that a host program gets for the value. */
   void AppendFieldText(void *theEnv, struct implodeText *out, const struct field *theField)
     {
      switch (theField->type)
        {
         case FLOAT:
           AppendText(theEnv, out, FloatToString(theEnv, ValueToDouble(theField->value)));
           break;
         case INTEGER:
           AppendText(theEnv, out, LongIntegerToString(theEnv, ValueToLong(theField->value)));
           break;
         case SYMBOL:
           AppendText(theEnv, out, ValueToString(theField->value));
           break;
         case STRING:
           AppendEscapedString(theEnv, out, ValueToString(theField->value));
           break;
         case INSTANCE_NAME:
           AppendBracketed(theEnv, out, ValueToString(theField->value));
           break;
         case INSTANCE_ADDRESS:
           AppendBracketed(theEnv, out,
                           ValueToString(GetFullInstanceName(theEnv, (struct instance *) theField->value)));
           break;
         default:
           {
            DATA_OBJECT value;
            value.supplementalInfo = nullptr;
            value.type = theField->type;
            value.value = theField->value;
            value.begin = 0;
            // A nested multifield is given its whole range, 0 to length minus 1; other kinds have
            // no range to name.
            value.end = (theField->type == MULTIFIELD) ? GetMFLength(theField->value) - 1 : -1;
            value.next = nullptr;
            AppendText(theEnv, out, DataObjectToString(theEnv, &value));
            break;
           }
        }
     }

   // Values are compared by pointer, not by content. With nested set, fields that are themselves
   // multifields are compared by content through MultifieldsEqual, which calls back here; without
   // it they too must be the same segment. A length of 0 answers TRUE.
   intBool SameFields(const struct field *fields1, const struct field *fields2, long length,
                      intBool nested)
     {
      for (long i = 0; i < length; i++)
        {
         // The type is checked first, so a SYMBOL and a STRING holding the same atom differ.
         if (fields1[i].type != fields2[i].type) return FALSE;
         if (nested && (fields1[i].type == MULTIFIELD))
           {
            if (! MultifieldsEqual((struct multifield *) fields1[i].value,
                                   (struct multifield *) fields2[i].value))
              { return FALSE; }
           }
         else if (fields1[i].value != fields2[i].value)
           { return FALSE; }
        }
      return TRUE;
     }

   /* Every term is computed in unsigned 32 bits, as the atom hashes are, so
      that the sum is the same whatever the width of a long. */
   std::uint32_t FieldHash(const struct field *theField, std::uint32_t weight, unsigned long theRange)
     {
      switch (theField->type)
        {
         case FLOAT:
           {
            double number = ValueToDouble(theField->value);
            std::uint64_t bits;
            std::memcpy(&bits, &number, sizeof(bits));
            // Uses the low 32 bits of the double's pattern. For 1.0 these are all zero, so its
            // weight has no effect and just the integer term counts.
            return (weight * (std::uint32_t) bits) + (std::uint32_t) DoubleToInteger(number);
           }
         case INTEGER:
           {
            std::uint32_t number = (std::uint32_t) ValueToLong(theField->value);
            // With weight 29, the integer 2 gives 58 + 2 = 60.
            return (weight * number) + number;
           }
         case SYMBOL:
         case STRING:
         case INSTANCE_NAME:
           return (std::uint32_t) HashSymbol(ValueToString(theField->value), theRange) * weight;
         case MULTIFIELD:
           // The weight is not used, so a nested multifield adds the same amount at whatever
           // position it stands.
           return (std::uint32_t) HashMultifield((struct multifield *) theField->value, theRange);
         case EXTERNAL_ADDRESS:
         case FACT_ADDRESS:
         case INSTANCE_ADDRESS:
           // Hashes the address itself, cut to 32 bits, so the result holds only while the object
           // stays where it is and is not repeatable between runs.
           return weight * (std::uint32_t) (std::uintptr_t) theField->value;
         default:
           return 0;
        }
     }
  }

static void DeallocateMultifieldData(void *theEnv);

void InitializeMultifieldData(void *theEnv)
  {
   AllocateEnvironmentData(theEnv, MULTIFIELD_DATA, sizeof(struct multifieldData),
                           DeallocateMultifieldData);
  }

// Frees the listed segments whatever their busy count or depth, and leaves the ephemeral totals
// alone. Segments not on the list are not reached.
static void DeallocateMultifieldData(void *theEnv)
  {
   struct multifield *theSegment = MultifieldData(theEnv)->ListOfMultifields;
   while (theSegment != nullptr)
     {
      // Read before the segment is returned, as its memory may not be touched afterwards.
      struct multifield *nextSegment = theSegment->next;
      ReturnMultifield(theEnv, theSegment);
      theSegment = nextSegment;
     }
   MultifieldData(theEnv)->ListOfMultifields = nullptr;
  }

void *EnvCreateMultifield(void *theEnv, long size)
  {
   struct multifield *theSegment = CreateMultifield2(theEnv, size);
   AddToMultifieldList(theEnv, theSegment);
   return theSegment;
  }

// The fields are left unset, so the caller must fill them before the segment is installed,
// compared, hashed or printed.
struct multifield *CreateMultifield2(void *theEnv, long size)
  {
   struct multifield *theSegment = get_var_struct(theEnv, multifield, MultifieldTailSize(size));
   theSegment->busyCount = 0;
   theSegment->depth = (short) EvaluationData(theEnv)->EvaluationDepth;
   theSegment->multifieldLength = size;
   theSegment->next = nullptr;
   return theSegment;
  }

// The block size is worked out again from multifieldLength, so that length must not change after
// creation. Atom counts are not lowered and the list is not searched: a listed segment has to be
// unlinked first.
void ReturnMultifield(void *theEnv, struct multifield *theSegment)
  {
   if (theSegment == nullptr) return;
   rtn_var_struct(theEnv, multifield, MultifieldTailSize(theSegment->multifieldLength), theSegment);
  }

// Raises the count of each field's atom on every call, not just the first, so each install needs
// its own MultifieldDeinstall.
void MultifieldInstall(void *theEnv, struct multifield *theSegment)
  {
   if (theSegment == nullptr) return;
   theSegment->busyCount++;
   for (long i = 0; i < theSegment->multifieldLength; i++)
     { AtomInstall(theEnv, theSegment->theFields[i].type, theSegment->theFields[i].value); }
  }

// Reaching a busy count of 0 frees nothing here; a listed segment then waits for FlushMultifields,
// and an unlisted one for its owner.
void MultifieldDeinstall(void *theEnv, struct multifield *theSegment)
  {
   if (theSegment == nullptr) return;
   VORTE_ASSERT(theSegment->busyCount > 0);
   theSegment->busyCount--;
   for (long i = 0; i < theSegment->multifieldLength; i++)
     { AtomDeinstall(theEnv, theSegment->theFields[i].type, theSegment->theFields[i].value); }
  }

void AddToMultifieldList(void *theEnv, struct multifield *theSegment)
  {
   // Replaces the depth set at creation, so a segment listed later counts as made at the depth
   // where it was listed.
   theSegment->depth = (short) EvaluationData(theEnv)->EvaluationDepth;
   // The link is overwritten, so a segment must not be added while it is already on the list.
   theSegment->next = MultifieldData(theEnv)->ListOfMultifields;
   MultifieldData(theEnv)->ListOfMultifields = theSegment;
   UtilityData(theEnv)->EphemeralCount++;
   // Three fields add 24 + 24 = 48 bytes. FlushMultifields subtracts the same formula, which
   // balances as long as the length is unchanged.
   UtilityData(theEnv)->EphemeralBytes += MULTIFIELD_EPHEMERAL_BYTES(theSegment->multifieldLength);
  }

void FlushMultifields(void *theEnv)
  {
   int currentDepth = EvaluationData(theEnv)->EvaluationDepth;
   // Points at the link that leads to the current segment, so the head and later segments are
   // unlinked in the same way.
   struct multifield **link = &MultifieldData(theEnv)->ListOfMultifields;

   while (*link != nullptr)
     {
      struct multifield *theSegment = *link;
      // The comparison is strict: a segment made at depth 3 survives a flush at depth 3 and can go
      // at depth 2. A busy one stays listed and is looked at again by a later flush.
      if ((theSegment->busyCount == 0) && (theSegment->depth > currentDepth))
        {
         *link = theSegment->next;
         VORTE_ASSERT(UtilityData(theEnv)->EphemeralCount > 0);
         UtilityData(theEnv)->EphemeralCount--;
         UtilityData(theEnv)->EphemeralBytes -= MULTIFIELD_EPHEMERAL_BYTES(theSegment->multifieldLength);
         ReturnMultifield(theEnv, theSegment);
        }
      else
        { link = &theSegment->next; }
     }
  }

struct multifield *GetMultifieldList(void *theEnv)
  {
   return MultifieldData(theEnv)->ListOfMultifields;
  }

// Answers null for a value of another type. Otherwise the copy holds just the value's range and
// belongs to the caller.
struct multifield *DOToMultifield(void *theEnv, struct dataObject *theValue)
  {
   if (theValue->type != MULTIFIELD) return nullptr;
   return CopyRange(theEnv, (struct multifield *) theValue->value, theValue->begin, theValue->end);
  }

void DuplicateMultifield(void *theEnv, struct dataObject *dst, struct dataObject *src)
  {
   struct multifield *copy = CopyRange(theEnv, (struct multifield *) src->value, src->begin, src->end);
   // The copy starts at 0, so the range is shifted: 2 to 4 becomes 0 to 2, and an empty 3 to 2
   // becomes 0 to -1. The copy is not on the ephemeral list.
   SetResultMultifield(dst, copy, 0, src->end - src->begin);
  }

struct multifield *CopyMultifield(void *theEnv, struct multifield *src)
  {
   return CopyRange(theEnv, src, 0, src->multifieldLength - 1);
  }

/* An evaluation error in any argument gives the empty multifield, never a
   partial one. */
void StoreInMultifield(void *theEnv, struct dataObject *returnValue, struct expr *expptr,
                       int garbageSegment)
  {
   long argCount = CountArguments(expptr);
   if (argCount == 0)
     {
      SetResultMultifield(returnValue, MakeMultifield(theEnv, 0, garbageSegment), 0, -1);
      return;
     }

   long scratchSize = (long) sizeof(DATA_OBJECT) * argCount;
   // The results are held here because the segment's length is known only after the last argument
   // has been evaluated.
   DATA_OBJECT *values = (DATA_OBJECT *) gm3(theEnv, scratchSize);

   long fieldCount = 0;
   for (long i = 0; i < argCount; i++, expptr = expptr->nextArg)
     {
      EvaluateExpression(theEnv, expptr, &values[i]);
      // Checked after each argument, so the ones after a failure are not evaluated. The scratch
      // block must be returned on this path as well.
      if (EvaluationData(theEnv)->EvaluationError)
        {
         rm3(theEnv, values, scratchSize);
         SetResultMultifield(returnValue, MakeMultifield(theEnv, 0, garbageSegment), 0, -1);
         return;
        }
      fieldCount += FieldCount(&values[i]);
     }

   struct multifield *theSegment = MakeMultifield(theEnv, fieldCount, garbageSegment);
   FillFromValues(theSegment, values, argCount);
   rm3(theEnv, values, scratchSize);
   SetResultMultifield(returnValue, theSegment, 0, fieldCount - 1);
  }

void *StringToMultifield(void *theEnv, const char *theString)
  {
   struct field *fields = nullptr;
   long capacity = 0;
   long count = 0;
   struct token theToken;

   OpenStringSource(theEnv, "multifield-str", theString, 0);
   for (GetToken(theEnv, "multifield-str", &theToken);
        theToken.type != STOP;
        GetToken(theEnv, "multifield-str", &theToken))
     {
      // Also true on the first token, when both are 0, which makes the first allocation.
      if (count == capacity) GrowFields(theEnv, &fields, &capacity);
      TokenToField(theEnv, &theToken, &fields[count++]);
     }
   CloseStringSource(theEnv, "multifield-str");

   // The scratch array may have spare slots, so the segment is made to the exact count. Text
   // without tokens gives an empty multifield.
   struct multifield *theSegment = (struct multifield *) EnvCreateMultifield(theEnv, count);
   if (count > 0)
     { std::memcpy(theSegment->theFields, fields, sizeof(struct field) * (size_t) count); }
   // Freed by capacity, not count: 20 tokens leave an array of 32 fields.
   if (fields != nullptr) rm(theEnv, fields, sizeof(struct field) * (size_t) capacity);
   return theSegment;
  }

// The fields a, "b c" and 3 give the text a "b c" 3, with the quotes kept so that the string can
// be told from two symbols.
void *ImplodeMultifield(void *theEnv, struct dataObject *value)
  {
   struct multifield *theSegment = (struct multifield *) value->value;
   struct implodeText out = { nullptr, 0, 0 };

   for (long i = value->begin; i <= value->end; i++)
     {
      if (i > value->begin) AppendText(theEnv, &out, " ");
      AppendFieldText(theEnv, &out, &theSegment->theFields[i]);
     }

   // An empty range appends nothing and leaves the text null, so the empty string is used instead.
   void *result = EnvAddSymbol(theEnv, (out.text != nullptr) ? out.text : "");
   if (out.text != nullptr) rm(theEnv, out.text, out.maximum);
   return result;
  }

// The range is inclusive, with a blank between fields and none after the last. An empty range
// prints "()" with printParens and nothing without it.
void PrintMultifield(void *theEnv, const char *fileid, struct multifield *segment,
                     long begin, long end, int printParens)
  {
   if (printParens) EnvPrintRouter(theEnv, fileid, "(");
   for (long i = begin; i <= end; i++)
     {
      PrintAtom(theEnv, fileid, segment->theFields[i].type, segment->theFields[i].value);
      if (i < end) EnvPrintRouter(theEnv, fileid, " ");
     }
   if (printParens) EnvPrintRouter(theEnv, fileid, ")");
  }

// Compares ranges, not whole segments, so 1 to 2 of one segment can equal 4 to 5 of another.
// Nested multifields match only when they are the same segment, unlike in MultifieldsEqual.
intBool MultifieldDOsEqual(struct dataObject *dobj1, struct dataObject *dobj2)
  {
   long length = dobj1->end - dobj1->begin + 1;
   if (length != (dobj2->end - dobj2->begin + 1)) return FALSE;
   // Two empty ranges are equal; answering here avoids forming field addresses from their indexes.
   if (length <= 0) return TRUE;
   return SameFields(&((struct multifield *) dobj1->value)->theFields[dobj1->begin],
                     &((struct multifield *) dobj2->value)->theFields[dobj2->begin],
                     length, FALSE);
  }

intBool MultifieldsEqual(struct multifield *segment1, struct multifield *segment2)
  {
   if (segment1->multifieldLength != segment2->multifieldLength) return FALSE;
   return SameFields(segment1->theFields, segment2->theFields, segment1->multifieldLength, TRUE);
  }

/* The sum is not reduced by the range: callers reduce it. */
unsigned long HashMultifield(struct multifield *theSegment, unsigned long theRange)
  {
   std::uint32_t count = 0;
   // The weight starts at 29 and grows with the position, so order matters: the integers (1 2)
   // give 30 + 62 = 92, and (2 1) give 60 + 31 = 91. An empty multifield hashes to 0.
   for (long i = 0; i < theSegment->multifieldLength; i++)
     { count += FieldHash(&theSegment->theFields[i], (std::uint32_t) i + 29u, theRange); }
   return count;
  }
