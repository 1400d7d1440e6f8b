/*
 * Saves an environment's constructs as a binary image and keeps the registry of items that supply
 * its parts. A save first lets every item mark and count what it needs, then turns those marks
 * into table indices, and only then writes, since the tables and sections depend on the finished
 * numbering. The body goes out as function table, atoms, expression count, storage sections,
 * expressions, constraints and data sections. Marks sit in the function and atom records
 * themselves, while the item list, the count queue and the refusal flag belong to the
 * environment's bsaveData.
 */
#include "bsave.h"

#include <cerrno>
#include <cstring>

#include "argacces.h"
#include "bload.h"
#include "cstrnbin.h"
#include "evaluatn.h"
#include "exprnbin.h"
#include "extnfunc.h"
#include "memalloc.h"
#include "moduldef.h"
#include "prntutil.h"
#include "router.h"
#include "symblbin.h"
#include "sysdep.h"

namespace
  {
   void DeallocateBsaveData(void *theEnv)
     {
      struct bsaveData *data = BsaveData(theEnv);
      ReturnStructChain(theEnv, data->ListOfBinaryItems);
      ReturnStructChain(theEnv, data->BloadCountSaveTop, &BLOADCNTSV::nxt);
      data->BloadCountSaveTop = nullptr;
     }

   // Each atom kind keeps its flag in its own node type, so the cast must follow the kind that
   // AtomKindOf reports. A type that is no atom is passed over without touching the value.
   void MarkNeededAtom(void *theEnv, unsigned short type, void *value)
     {
      switch (AtomKindOf(theEnv, type))
        {
         case SYMBOL_ATOM:
           ((struct symbolHashNode *) value)->neededSymbol = TRUE;
           break;
         case FLOAT_ATOM:
           ((struct floatHashNode *) value)->neededFloat = TRUE;
           break;
         case INTEGER_ATOM:
           ((struct integerHashNode *) value)->neededInteger = TRUE;
           break;
         case BITMAP_ATOM:
           ((struct bitMapHashNode *) value)->neededBitMap = TRUE;
           break;
         case NOT_AN_ATOM:
           break;
        }
     }

   /* The function table: each needed function gets the next index, every
      other one -1; then the count, the bytes of the names and the names. */
   void WriteNeededFunctions(void *theEnv, FILE *fp)
     {
      // bsaveIndex holds a mark on entry and an index on exit, so it is tested before it is
      // overwritten. With f, g and h in the list and only f and h marked, the values 1, 0, 1
      // become 0, -1, 1; the -1 keeps an unneeded function apart from index 0.
      long count = 0;
      long size = 0;
      for (struct FunctionDefinition *fd = GetFunctionList(theEnv); fd != nullptr; fd = fd->next)
        {
         if (fd->bsaveIndex)
           {
            fd->bsaveIndex = (short int) count++;
            size += (long) std::strlen(ValueToString(fd->callFunctionName)) + 1;
           }
         else fd->bsaveIndex = -1;
        }

      BsaveInteger32(fp, count);
      BsaveInteger32(fp, size);
      for (struct FunctionDefinition *fd = GetFunctionList(theEnv); fd != nullptr; fd = fd->next)
        {
         // This walk follows the same list order as the numbering above, so the position of a name
         // in the table equals its function's index.
         if (fd->bsaveIndex < 0) continue;
         const char *name = ValueToString(fd->callFunctionName);
         GenWrite(name, std::strlen(name) + 1, fp);
        }
     }

   // An earlier save leaves indices and -1 behind, and any nonzero value would count as a mark in
   // the next one.
   void ClearFunctionNeededMarks(void *theEnv)
     {
      for (struct FunctionDefinition *fd = GetFunctionList(theEnv); fd != nullptr; fd = fd->next)
        { fd->bsaveIndex = 0; }
     }

   /* Every item's section of one kind, each behind its name. */
   void WriteSections(void *theEnv, FILE *fp, bool storage)
     {
      for (struct BinaryItem *item = BsaveData(theEnv)->ListOfBinaryItems; item != nullptr; item = item->next)
        {
         void (*writer)(void *, FILE *) = storage ? item->bsaveStorageFunction : item->bsaveFunction;
         if (writer == nullptr) continue;
         BsaveNameField(fp, item->name);
         (*writer)(theEnv, fp);
        }
      // The prefix text in a name field closes the series of sections, in the place where another
      // item's name would stand.
      BsaveNameField(fp, BloadData(theEnv)->BinaryPrefixID);
     }

   void WriteHeader(void *theEnv, FILE *fp)
     {
      struct bloadData *bloadData = BloadData(theEnv);
      GenWrite(bloadData->BinaryPrefixID, std::strlen(bloadData->BinaryPrefixID) + 1, fp);
      GenWrite(bloadData->BinaryVersionID, std::strlen(bloadData->BinaryVersionID) + 1, fp);
     }

   // Must add up to exactly the bytes WriteHeader writes, both terminators included, or the header
   // would overrun the body or leave zeros before it.
   std::size_t HeaderSize(void *theEnv)
     {
      struct bloadData *bloadData = BloadData(theEnv);
      return std::strlen(bloadData->BinaryPrefixID) + 1 + std::strlen(bloadData->BinaryVersionID) + 1;
     }

   /* Marks, numbers and writes everything but the header. */
   void WriteImageBody(void *theEnv, FILE *fp)
     {
      struct expressionData *exprData = ExpressionData(theEnv);
      struct BinaryItem *items = BsaveData(theEnv)->ListOfBinaryItems;

      // The find pass adds up the expressions from zero; the total is written after the atom
      // table, before any expression is.
      exprData->ExpressionCount = 0;
      ClearFunctionNeededMarks(theEnv);
      InitAtomicValueNeededFlags(theEnv);
      FindHashedExpressions(theEnv);
      for (struct BinaryItem *item = items; item != nullptr; item = item->next)
        { if (item->findFunction != nullptr) (*item->findFunction)(theEnv); }

      // A refusal does not end the pass. The remaining writers still run, so counts that find
      // functions queued can be restored and the atom buckets are put back below.
      if (! SetAtomicValueIndices(theEnv, FALSE)) RefuseBsave(theEnv);

      WriteNeededFunctions(theEnv, fp);
      WriteNeededAtomicValues(theEnv, fp);
      BsaveInteger32(fp, exprData->ExpressionCount);

      WriteSections(theEnv, fp, true);

      // Counting starts again, this time as the running position of the expressions being written.
      exprData->ExpressionCount = 0;
      BsaveHashedExpressions(theEnv, fp);
      long hashedExpressionCount = exprData->ExpressionCount;
      for (struct BinaryItem *item = items; item != nullptr; item = item->next)
        { if (item->expressionFunction != nullptr) (*item->expressionFunction)(theEnv, fp); }
      // The data writers start from the same count as the expression functions did, just past the
      // hashed expressions. Without this step they would start from the total instead.
      exprData->ExpressionCount = hashedExpressionCount;

      WriteNeededConstraints(theEnv, fp);
      WriteSections(theEnv, fp, false);

      RestoreAtomicValueBuckets(theEnv);
     }
  }

void InitializeBsaveData(void *theEnv)
  {
   AllocateEnvironmentData(theEnv, BSAVE_DATA, sizeof(struct bsaveData), DeallocateBsaveData);
  }

int BsaveCommand(void *theEnv)
  {
   if (EnvArgCountCheck(theEnv, "bsave", EXACTLY, 1) == -1) return FALSE;
   const char *fileName = GetFileName(theEnv, "bsave", 1);
   if (fileName == nullptr) return FALSE;
   return EnvBsave(theEnv, fileName);
  }

/* The header's place is filled with zeros first and the header written
   only once everything else has reached the file without error. */
intBool EnvBsave(void *theEnv, const char *fileName)
  {
   // Checked before the file is opened, because mode "wb" empties an existing file.
   if (Bloaded(theEnv))
     {
      PrintErrorID(theEnv, "BSAVE", 1, FALSE);
      EnvPrintRouter(theEnv, WERROR, "Cannot perform a binary save while a binary load is in effect.\n");
      return FALSE;
     }

   FILE *fp = GenOpen(theEnv, fileName, "wb");
   if (fp == nullptr)
     {
      OpenErrorMessage(theEnv, "bsave", fileName);
      return FALSE;
     }

   struct bsaveData *data = BsaveData(theEnv);
   // The flag outlasts a save, so one refused earlier would otherwise make this one fail too.
   data->SaveRefused = FALSE;
   // No path returns between here and RestoreCurrentModule, which keeps the two calls paired.
   SaveCurrentModule(theEnv);

   BsaveZeros(fp, HeaderSize(theEnv));
   WriteImageBody(theEnv, fp);

   int writeError = 0;
   if (! data->SaveRefused)
     {
      // A write that failed earlier shows up in ferror but may leave errno at zero now, in which
      // case EIO stands in as the reason. The flush comes first so that errors of the buffered
      // body surface before the header is written.
      errno = 0;
      if ((std::fflush(fp) != 0) || std::ferror(fp) || (std::fseek(fp, 0L, SEEK_SET) != 0))
        { writeError = (errno != 0) ? errno : EIO; }
      else WriteHeader(theEnv, fp);
     }

   // A refused save arrives here with writeError still 0, so its FALSE result comes from
   // SaveRefused and not from the closing.
   intBool written = GenCloseWritten(theEnv, fp, "file", fileName, writeError);
   RestoreCurrentModule(theEnv);
   return written && ! data->SaveRefused;
  }

intBool AddBinaryItem(void *theEnv, const char *name, int priority,
                      void (*findFunction)(void *),
                      void (*expressionFunction)(void *, FILE *),
                      void (*bsaveStorageFunction)(void *, FILE *),
                      void (*bsaveFunction)(void *, FILE *),
                      intBool (*bloadStorageFunction)(void *),
                      intBool (*bloadFunction)(void *),
                      void (*clearFunction)(void *))
  {
   struct BinaryItem *newItem = get_struct(theEnv, BinaryItem);
   // Only the pointer is kept, so the name must live as long as the registry does.
   newItem->name = name;
   newItem->findFunction = findFunction;
   newItem->bloadStorageFunction = bloadStorageFunction;
   newItem->bloadFunction = bloadFunction;
   newItem->clearFunction = clearFunction;
   newItem->expressionFunction = expressionFunction;
   newItem->bsaveStorageFunction = bsaveStorageFunction;
   newItem->bsaveFunction = bsaveFunction;
   newItem->priority = priority;

   /* In front of the first item of lower or equal priority. */
   struct BinaryItem **place = &BsaveData(theEnv)->ListOfBinaryItems;
   // Stepping through links instead of nodes lets an insertion at the head work like any other.
   // Adding priority 20 to 30, 20, 10 stops at the existing 20, so among equals the item
   // registered last comes first.
   while ((*place != nullptr) && ((*place)->priority > priority))
     { place = &(*place)->next; }
   newItem->next = *place;
   *place = newItem;

   VORTE_ASSERT(PrioritiesDescend(BsaveData(theEnv)->ListOfBinaryItems));
   return TRUE;
  }

struct BinaryItem *GetBinaryItemList(void *theEnv)
  { return BsaveData(theEnv)->ListOfBinaryItems; }

// Siblings are handled by the loop and arguments by recursion, so the stack depth follows the
// nesting of calls and not the length of an argument list. A null expression marks nothing.
void MarkNeededItems(void *theEnv, struct expr *theExpression)
  {
   for (; theExpression != nullptr; theExpression = theExpression->nextArg)
     {
      if (theExpression->type == FUNCTION_CALL)
        { ((struct FunctionDefinition *) theExpression->value)->bsaveIndex = TRUE; }
      else if ((theExpression->type != RVOID) && (theExpression->value != nullptr))
        { MarkNeededAtom(theEnv, theExpression->type, theExpression->value); }
      MarkNeededItems(theEnv, theExpression->argList);
     }
  }

void SaveBloadCount(void *theEnv, long cnt)
  {
   struct bsaveData *data = BsaveData(theEnv);
   struct BLOADCNTSV *entry = get_struct(theEnv, BLOADCNTSV);
   entry->val = cnt;
   entry->nxt = nullptr;
   if (data->BloadCountSaveTail == nullptr) data->BloadCountSaveTop = entry;
   else data->BloadCountSaveTail->nxt = entry;
   data->BloadCountSaveTail = entry;
  }

// Counts come back in the order they were saved: after saving 5 and 12, the first call yields 5.
// Items must therefore restore as many counts as they saved, in the same order. The queue must not
// be empty.
void RestoreBloadCount(void *theEnv, long *cnt)
  {
   struct bsaveData *data = BsaveData(theEnv);
   struct BLOADCNTSV *entry = data->BloadCountSaveTop;
   VORTE_ASSERT(entry != nullptr);
   *cnt = entry->val;
   data->BloadCountSaveTop = entry->nxt;
   // Otherwise the tail would still point to the entry released below, and the next SaveBloadCount
   // would link to it.
   if (data->BloadCountSaveTop == nullptr) data->BloadCountSaveTail = nullptr;
   rtn_struct(theEnv, BLOADCNTSV, entry);
  }

void RefuseBsave(void *theEnv)
  { BsaveData(theEnv)->SaveRefused = TRUE; }

namespace
  {
   /* The low count bytes of the value, least significant first. */
   void WriteLittleEndian(FILE *fp, std::uint64_t value, unsigned count)
     {
      // Shifting takes the bytes by value, so the machine's own byte order plays no part: 0x0102
      // with a count of 2 gives 02 01. The count may be 8 at most.
      unsigned char bytes[8];
      for (unsigned i = 0; i < count; i++) bytes[i] = (unsigned char) (value >> (8 * i));
      GenWrite(bytes, count, fp);
     }
  }

void BsaveInteger32(FILE *fp, std::int32_t value)
  { WriteLittleEndian(fp, (std::uint32_t) value, 4); }

void BsaveUnsigned32(FILE *fp, std::uint32_t value)
  { WriteLittleEndian(fp, value, 4); }

void BsaveUnsigned16(FILE *fp, std::uint16_t value)
  { WriteLittleEndian(fp, value, 2); }

// Only the low eight bits are kept, so 300 is written as 44.
void BsaveByte(FILE *fp, unsigned value)
  { WriteLittleEndian(fp, value, 1); }

void BsaveDouble(FILE *fp, double value)
  {
   // The bit pattern is copied, since a conversion to an integer would lose the fraction.
   std::uint64_t bits;
   std::memcpy(&bits, &value, sizeof(bits));
   WriteLittleEndian(fp, bits, 8);
  }

void BsaveZeros(FILE *fp, std::size_t count)
  {
   static const unsigned char zeros[64] = { 0 };
   while (count > 0)
     {
      // A count of 150 goes out as 64, 64 and 22 bytes; a count of 0 writes nothing.
      std::size_t chunk = (count < sizeof(zeros)) ? count : sizeof(zeros);
      GenWrite(zeros, chunk, fp);
      count -= chunk;
     }
  }

void BsaveNameField(FILE *fp, const char *text)
  {
   char field[BINARY_ITEM_NAME_SIZE] = { 0 };
   std::size_t length = std::strlen(text);
   // A text of 20 bytes or more fills the field without a terminator and loses what lies beyond,
   // so a reader must go by the field's size.
   std::memcpy(field, text, (length < sizeof(field)) ? length : sizeof(field));
   GenWrite(field, sizeof(field), fp);
  }
