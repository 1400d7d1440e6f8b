#include "bload.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "argacces.h"
#include "bsave.h"
#include "constrct.h"
#include "cstrcbin.h"
#include "cstrnbin.h"
#include "exprnbin.h"
#include "extnfunc.h"
#include "memalloc.h"
#include "moduldef.h"
#include "prntutil.h"
#include "router.h"
#include "symblbin.h"
#include "sysdep.h"
#include "utility.h"

namespace
  {
   const char BINARY_PREFIX_ID[] = "\1\2\3\4" PRODUCT_NAME;
   const char BINARY_VERSION_ID[] = "V6.20";

   enum functionTableOutcome { FUNCTIONS_FOUND, FUNCTIONS_MISSING, FUNCTIONS_DAMAGED };

   void DeallocateBloadData(void *theEnv)
     {
      struct bloadData *data = BloadData(theEnv);
      DeallocateCallList(theEnv, data->BeforeBloadFunctions);
      DeallocateCallList(theEnv, data->AfterBloadFunctions);
      DeallocateCallList(theEnv, data->ClearBloadReadyFunctions);
      DeallocateCallList(theEnv, data->AbortBloadFunctions);
     }

   void ClearBloadHook(void *theEnv)
     { ClearBload(theEnv); }

   /* The next bytes must be the text with its terminating NUL. */
   intBool TextFollows(void *theEnv, const char *text)
     {
      std::size_t size = std::strlen(text) + 1;
      char buffer[32];
      return (size <= sizeof(buffer)) && BloadReadBytes(theEnv, buffer, size) &&
             (std::memcmp(buffer, text, size) == 0);
     }

   void FreeFunctionArray(void *theEnv)
     {
      struct bloadData *data = BloadData(theEnv);
      if (data->FunctionArray != nullptr)
        {
         genlongfree(theEnv, data->FunctionArray,
                     sizeof(struct FunctionDefinition *) * (unsigned long) data->FunctionCount);
        }
      data->FunctionArray = nullptr;
      data->FunctionCount = 0;
     }

   /* Looks a name up from the function after the one found last, wrapping
      round, since an image lists its functions in the order of the
      function list; after a miss the search starts at the head. */
   struct FunctionDefinition *FastFindFunction(void *theEnv, const char *functionName,
                                               struct FunctionDefinition *lastFunction)
     {
      struct FunctionDefinition *head = GetFunctionList(theEnv);
      if (head == nullptr) return nullptr;

      struct FunctionDefinition *start = (lastFunction == nullptr) ? head : lastFunction->next;
      if (start == nullptr) start = head;
      struct FunctionDefinition *theFunction = start;
      do
        {
         if (std::strcmp(functionName, ValueToString(theFunction->callFunctionName)) == 0)
           { return theFunction; }
         theFunction = (theFunction->next == nullptr) ? head : theFunction->next;
        }
      while (theFunction != start);
      return nullptr;
     }

   enum functionTableOutcome ReadNeededFunctions(void *theEnv)
     {
      struct bloadData *data = BloadData(theEnv);
      long count, size;
      if (! BloadReadLong(theEnv, &count) || ! BloadReadLong(theEnv, &size) ||
          ! BloadTextsFit(theEnv, count, size))
        { return FUNCTIONS_DAMAGED; }

      if (count > 0)
        {
         data->FunctionArray = (struct FunctionDefinition **)
            genlongalloc(theEnv, sizeof(struct FunctionDefinition *) * (unsigned long) count);
         data->FunctionCount = count;
        }

      struct FunctionDefinition *lastFound = nullptr;
      intBool missing = FALSE;
      intBool read = BloadTexts(theEnv, count, size, FALSE, [&](long i, const char *name, unsigned)
        {
         struct FunctionDefinition *found = FastFindFunction(theEnv, name, lastFound);
         data->FunctionArray[i] = found;
         if (found != nullptr)
           {
            lastFound = found;
            return;
           }
         if (! missing)
           {
            PrintErrorID(theEnv, "BLOAD", 6, FALSE);
            EnvPrintRouter(theEnv, WERROR, "The following undefined functions are ");
            EnvPrintRouter(theEnv, WERROR, "referenced by this binary image:\n");
            missing = TRUE;
           }
         EnvPrintRouter(theEnv, WERROR, "   ");
         EnvPrintRouter(theEnv, WERROR, name);
         EnvPrintRouter(theEnv, WERROR, "\n");
         lastFound = nullptr;
        });

      if (! read) return FUNCTIONS_DAMAGED;
      return missing ? FUNCTIONS_MISSING : FUNCTIONS_FOUND;
     }

   /* A 20-byte name field holds the text NUL-padded. */
   bool NameFieldHolds(const char *field, const char *text)
     {
      char expected[BINARY_ITEM_NAME_SIZE] = { 0 };
      std::size_t length = std::strlen(text);
      std::memcpy(expected, text, (length < sizeof(expected)) ? length : sizeof(expected));
      return std::memcmp(field, expected, sizeof(expected)) == 0;
     }

   struct BinaryItem *FindBinaryItem(void *theEnv, const char *field)
     {
      for (struct BinaryItem *item = GetBinaryItemList(theEnv); item != nullptr; item = item->next)
        { if (NameFieldHolds(field, item->name)) return item; }
      return nullptr;
     }

   /* The section of an item this program does not have is skipped by its
      byte count. */
   intBool SkipSection(void *theEnv, const char *field, bool storage)
     {
      struct bloadData *data = BloadData(theEnv);
      long size;
      if (! BloadReadLong(theEnv, &size)) return FALSE;
      if ((size < 0) || (size > data->ReadLimit - data->Position)) return FALSE;
      GetSeekCurBinary(theEnv, size);
      data->Position += size;

      if (storage && (size != 0))
        {
         char name[BINARY_ITEM_NAME_SIZE + 1] = { 0 };
         std::memcpy(name, field, BINARY_ITEM_NAME_SIZE);
         EnvPrintRouter(theEnv, WDIALOG, "\nSkipping ");
         EnvPrintRouter(theEnv, WDIALOG, name);
         EnvPrintRouter(theEnv, WDIALOG, " constructs because of unavailibility\n");
        }
      return TRUE;
     }

   /* One item's section: the item must read all of it, and no more. */
   intBool ReadItemSection(void *theEnv, intBool (*reader)(void *))
     {
      struct bloadData *data = BloadData(theEnv);
      if (! (*reader)(theEnv)) return FALSE;
      if ((data->ReadLimit == data->FileSize) || (data->Position != data->ReadLimit)) return FALSE;
      data->ReadLimit = data->FileSize;
      return TRUE;
     }

   /* The storage or data sections up to the footer. Each item may appear
      once; the items read are collected in itemsRead. */
   intBool ReadSections(void *theEnv, bool storage, std::vector<struct BinaryItem *> &itemsRead)
     {
      for (;;)
        {
         char field[BINARY_ITEM_NAME_SIZE];
         if (! BloadReadBytes(theEnv, field, sizeof(field))) return FALSE;
         if (NameFieldHolds(field, BloadData(theEnv)->BinaryPrefixID)) return TRUE;

         struct BinaryItem *item = FindBinaryItem(theEnv, field);
         intBool (*reader)(void *) = nullptr;
         if (item != nullptr) reader = storage ? item->bloadStorageFunction : item->bloadFunction;
         if (reader == nullptr)
           {
            if (! SkipSection(theEnv, field, storage)) return FALSE;
            continue;
           }

         for (struct BinaryItem *seen : itemsRead)
           { if (seen == item) return FALSE; }
         itemsRead.push_back(item);
         if (! ReadItemSection(theEnv, reader)) return FALSE;
        }
     }

   /* Every item of this program that reads images must have read both its
      sections, since this program writes them for every item: an image
      without one would leave its kind without even what a clear makes. The
      image holds the module MAIN, which every environment has and which
      reset and clear focus, and each module's constructs of each kind are
      listed in that module's item. */
   intBool ImageComplete(void *theEnv, std::vector<struct BinaryItem *> &storageRead,
                         std::vector<struct BinaryItem *> &dataRead)
     {
      auto wasRead = [](std::vector<struct BinaryItem *> &items, struct BinaryItem *item)
        { return std::find(items.begin(), items.end(), item) != items.end(); };
      for (struct BinaryItem *item = GetBinaryItemList(theEnv); item != nullptr; item = item->next)
        {
         if ((item->bloadStorageFunction != nullptr) && ! wasRead(storageRead, item)) return FALSE;
         if ((item->bloadFunction != nullptr) && ! wasRead(dataRead, item)) return FALSE;
        }
      return (EnvFindDefmodule(theEnv, "MAIN") != nullptr) && LoadedModuleListsSound(theEnv);
     }

   /* Reads everything after the function table. */
   intBool ReadImage(void *theEnv)
     {
      std::vector<struct BinaryItem *> storageRead;
      std::vector<struct BinaryItem *> dataRead;
      return ReadNeededAtomicValues(theEnv) && AllocateExpressions(theEnv) &&
             ReadSections(theEnv, true, storageRead) && RefreshExpressions(theEnv) &&
             ReadNeededConstraints(theEnv) && ReadSections(theEnv, false, dataRead) &&
             ImageComplete(theEnv, storageRead, dataRead);
     }

   void ReleaseImage(void *theEnv)
     {
      for (struct BinaryItem *item = GetBinaryItemList(theEnv); item != nullptr; item = item->next)
        { if (item->clearFunction != nullptr) (*item->clearFunction)(theEnv); }
      ClearBloadedExpressions(theEnv);
      ClearBloadedConstraints(theEnv);
     }

   /* A damaged image: what its reading made is released and the
      environment is cleared, so that it is as clear leaves it. */
   void AbandonBload(void *theEnv, const char *fileName)
     {
      PrintErrorIDFormatted(theEnv, "BLOAD", 4, FALSE,
                            "File %s is a damaged binary construct file.\n", fileName);
      GenCloseBinary(theEnv);
      FreeFunctionArray(theEnv);
      FreeAtomicValueStorage(theEnv);
      ReleaseImage(theEnv);
      EnvClear(theEnv);
     }

   intBool RefuseFile(void *theEnv, int errorID, const char *fileName, const char *what)
     {
      PrintErrorIDFormatted(theEnv, "BLOAD", errorID, FALSE, "File %s is %s binary construct file.\n",
                            fileName, what);
      GenCloseBinary(theEnv);
      return FALSE;
     }
  }

void InitializeBloadData(void *theEnv)
  {
   AllocateEnvironmentData(theEnv, BLOAD_DATA, sizeof(struct bloadData), nullptr);
   AddEnvironmentCleanupFunction(theEnv, "bload", DeallocateBloadData, -1500);
   BloadData(theEnv)->BinaryPrefixID = BINARY_PREFIX_ID;
   BloadData(theEnv)->BinaryVersionID = BINARY_VERSION_ID;
  }

int BloadCommand(void *theEnv)
  {
   if (EnvArgCountCheck(theEnv, "bload", EXACTLY, 1) == -1) return FALSE;
   const char *fileName = GetFileName(theEnv, "bload", 1);
   if (fileName == nullptr) return FALSE;
   return EnvBload(theEnv, fileName);
  }

intBool EnvBload(void *theEnv, const char *fileName)
  {
   struct bloadData *data = BloadData(theEnv);

   /* An image is read through the one binary stream: a bload asked for
      while another reads its file (by a delete handler that clearing the
      environment for it runs) is refused, or it would close that file. */
   if (SystemDependentData(theEnv)->BinaryFile != nullptr) return FALSE;
   if (! GenOpenReadBinary(theEnv, "bload", fileName)) return FALSE;
   StartBloadReading(theEnv);
   if (! TextFollows(theEnv, data->BinaryPrefixID))
     { return RefuseFile(theEnv, 2, fileName, "not a"); }
   if (! TextFollows(theEnv, data->BinaryVersionID))
     { return RefuseFile(theEnv, 3, fileName, "an incompatible"); }

   /* The environment must be ready to be cleared before the loaded image
      goes: a bload asked for by a rule, handler or function of that image
      would otherwise free the actions it is running. */
   if (! ClearReady(theEnv))
     {
      GenCloseBinary(theEnv);
      EnvPrintRouter(theEnv, WERROR, "The " PRODUCT_NAME " environment could not be cleared.\n");
      EnvPrintRouter(theEnv, WERROR, "Binary load cannot continue.\n");
      return FALSE;
     }

   if (data->BloadActive && ! ClearBload(theEnv))
     {
      GenCloseBinary(theEnv);
      return FALSE;
     }

   /* The hooks free every construct at once, as clear does. */
   ConstructData(theEnv)->ClearInProgress = TRUE;
   CallFunctionList(theEnv, data->BeforeBloadFunctions, FALSE);
   ConstructData(theEnv)->ClearInProgress = FALSE;

   switch (ReadNeededFunctions(theEnv))
     {
      case FUNCTIONS_MISSING:
        FreeFunctionArray(theEnv);
        GenCloseBinary(theEnv);
        CallFunctionList(theEnv, data->AbortBloadFunctions, FALSE);
        return FALSE;
      case FUNCTIONS_DAMAGED:
        AbandonBload(theEnv, fileName);
        return FALSE;
      case FUNCTIONS_FOUND:
        break;
     }

   if (! ReadImage(theEnv))
     {
      AbandonBload(theEnv, fileName);
      return FALSE;
     }

   GenCloseBinary(theEnv);
   FreeFunctionArray(theEnv);
   FreeAtomicValueStorage(theEnv);
   /* The after-bload hooks give the loaded defglobals their initial values
      as a reset does; a clear or reset that those values ask for is
      refused as during a reset, since the image is not yet installed. The
      image counts as loaded while they run: a construct that those values
      would define or delete lies in the image's arrays (or would be linked
      into them), so it is refused as it is once the load is done. */
   data->BloadActive = TRUE;
   struct constructData *constructs = ConstructData(theEnv);
   int resetInProgress = constructs->ResetInProgress;
   constructs->ResetInProgress = TRUE;
   CallFunctionList(theEnv, data->AfterBloadFunctions, FALSE);
   constructs->ResetInProgress = resetInProgress;
   EnvAddClearFunction(theEnv, "bload", ClearBloadHook, 10000);
   return TRUE;
  }

intBool ClearBload(void *theEnv)
  {
   struct bloadData *data = BloadData(theEnv);

   intBool ready = TRUE;
   for (struct callFunctionItem *hook = data->ClearBloadReadyFunctions; hook != nullptr; hook = hook->next)
     {
      if ((*(int (*)(void *)) PTIEF hook->func)(theEnv)) continue;
      if (ready)
        {
         PrintErrorID(theEnv, "BLOAD", 5, FALSE);
         EnvPrintRouter(theEnv, WERROR, "Some constructs are still in use by the current binary image:\n");
         ready = FALSE;
        }
      EnvPrintRouter(theEnv, WERROR, "   ");
      EnvPrintRouter(theEnv, WERROR, hook->name);
      EnvPrintRouter(theEnv, WERROR, "\n");
     }
   if (! ready)
     {
      EnvPrintRouter(theEnv, WERROR, "Binary clear cannot continue.\n");
      return FALSE;
     }

   ReleaseImage(theEnv);
   data->BloadActive = FALSE;
   EnvRemoveClearFunction(theEnv, "bload");
   return TRUE;
  }

intBool Bloaded(void *theEnv)
  {
   return BloadData(theEnv)->BloadActive;
  }

void CannotLoadWithBloadMessage(void *theEnv, const char *constructName)
  {
   PrintErrorIDFormatted(theEnv, "BLOAD", 1, TRUE,
                         "Cannot load %s construct with binary load in effect.\n", constructName);
  }

intBool ConstructRefusedByBload(void *theEnv, const char *constructName)
  {
   if ((! Bloaded(theEnv)) || ConstructData(theEnv)->CheckSyntaxMode) return FALSE;
   CannotLoadWithBloadMessage(theEnv, constructName);
   return TRUE;
  }

intBool AddBeforeBloadFunction(void *theEnv, const char *name, void (*func)(void *), int priority)
  {
   struct bloadData *data = BloadData(theEnv);
   data->BeforeBloadFunctions =
      AddFunctionToCallList(theEnv, name, priority, func, data->BeforeBloadFunctions, TRUE);
   return TRUE;
  }

intBool AddAfterBloadFunction(void *theEnv, const char *name, void (*func)(void *), int priority)
  {
   struct bloadData *data = BloadData(theEnv);
   data->AfterBloadFunctions =
      AddFunctionToCallList(theEnv, name, priority, func, data->AfterBloadFunctions, TRUE);
   return TRUE;
  }

intBool AddClearBloadReadyFunction(void *theEnv, const char *name, int (*func)(void *), int priority)
  {
   struct bloadData *data = BloadData(theEnv);
   data->ClearBloadReadyFunctions =
      AddFunctionToCallList(theEnv, name, priority, (void (*)(void *)) PTIEF func,
                            data->ClearBloadReadyFunctions, TRUE);
   return TRUE;
  }

intBool AddAbortBloadFunction(void *theEnv, const char *name, void (*func)(void *), int priority)
  {
   struct bloadData *data = BloadData(theEnv);
   data->AbortBloadFunctions =
      AddFunctionToCallList(theEnv, name, priority, func, data->AbortBloadFunctions, TRUE);
   return TRUE;
  }

void SetBloadReferenceType(void *theEnv, unsigned short type, BloadReferenceFunction resolve)
  {
   VORTE_ASSERT(type < MAXIMUM_PRIMITIVES);
   BloadData(theEnv)->ReferenceTypes[type] = resolve;
  }

intBool BloadReference(void *theEnv, unsigned short type, long index, void **value)
  {
   *value = nullptr;
   BloadReferenceFunction resolve = (type < MAXIMUM_PRIMITIVES) ? BloadData(theEnv)->ReferenceTypes[type] : nullptr;
   if (resolve == nullptr) return (index == -1);
   return (*resolve)(theEnv, index, value);
  }

/*******************/
/* Checked reading */
/*******************/

void StartBloadReading(void *theEnv)
  {
   struct bloadData *data = BloadData(theEnv);
   GenTellBinary(theEnv, &data->Position);
   if (data->Position < 0) data->Position = 0;
   data->FileSize = data->Position + GenBinaryBytesLeft(theEnv);
   data->ReadLimit = data->FileSize;
  }

intBool BloadReadBytes(void *theEnv, void *buffer, std::size_t size)
  {
   struct bloadData *data = BloadData(theEnv);
   if (size > (std::size_t) (data->ReadLimit - data->Position)) return FALSE;
   std::size_t got = GenReadBinary(theEnv, buffer, size);
   data->Position += (long) got;
   return got == size;
  }

namespace
  {
   std::uint64_t ReadLittleEndian(const void *bytes, unsigned count)
     {
      const unsigned char *p = (const unsigned char *) bytes;
      std::uint64_t value = 0;
      for (unsigned i = count; i > 0; i--) value = (value << 8) | p[i - 1];
      return value;
     }
  }

std::int32_t BloadInteger32(const void *bytes)
  {
   return (std::int32_t) (std::uint32_t) ReadLittleEndian(bytes, 4);
  }

std::uint32_t BloadUnsigned32(const void *bytes)
  {
   return (std::uint32_t) ReadLittleEndian(bytes, 4);
  }

std::uint16_t BloadUnsigned16(const void *bytes)
  {
   return (std::uint16_t) ReadLittleEndian(bytes, 2);
  }

double BloadDouble(const void *bytes)
  {
   std::uint64_t bits = ReadLittleEndian(bytes, 8);
   double value;
   std::memcpy(&value, &bits, sizeof(value));
   return value;
  }

intBool BloadReadLong(void *theEnv, long *value)
  {
   unsigned char bytes[4];
   if (! BloadReadBytes(theEnv, bytes, sizeof(bytes))) return FALSE;
   *value = BloadInteger32(bytes);
   return TRUE;
  }

intBool BloadSectionSize(void *theEnv, long *size)
  {
   struct bloadData *data = BloadData(theEnv);
   if (! BloadReadLong(theEnv, size)) return FALSE;
   if ((*size < 0) || (*size > data->ReadLimit - data->Position)) return FALSE;
   data->ReadLimit = data->Position + *size;
   return TRUE;
  }

intBool BloadRecordsFit(void *theEnv, long count, std::size_t recordSize)
  {
   struct bloadData *data = BloadData(theEnv);
   if (count < 0) return FALSE;
   return (unsigned long) count <= (unsigned long) (data->ReadLimit - data->Position) / recordSize;
  }

intBool BloadAllocateRecords(void *theEnv, long count, std::size_t fileSize,
                             std::size_t memorySize, void **array)
  {
   struct bloadData *data = BloadData(theEnv);
   *array = nullptr;
   if ((count < 0) ||
       ((unsigned long) count > (unsigned long) (data->FileSize - data->Position) / fileSize))
     { return FALSE; }
   if (count > 0) *array = gm1(theEnv, memorySize * (std::size_t) count);
   return TRUE;
  }

void BloadFreeRecords(void *theEnv, void *array, long count, std::size_t memorySize)
  {
   if (array != nullptr) rm(theEnv, array, memorySize * (std::size_t) count);
  }

namespace
  {
   int BloadOutOfMemoryFunction(void *, size_t)
     { return TRUE; }
  }

intBool BloadandRefresh(void *theEnv, long objcnt, std::size_t objsz,
                        intBool (*objupdate)(void *, const unsigned char *, long))
  {
   if (objcnt == 0) return TRUE;
   if (! BloadRecordsFit(theEnv, objcnt, objsz)) return FALSE;

   /* The buffer halves until it fits; when not even one record fits, the
      previous out-of-memory function decides whether to go on trying. */
   int (*previous)(void *, size_t) = EnvSetOutOfMemoryFunction(theEnv, BloadOutOfMemoryFunction);
   unsigned long perBuffer = (unsigned long) objcnt;
   unsigned char *buffer;
   while ((buffer = (unsigned char *) TryGenlongalloc(theEnv, objsz * perBuffer)) == nullptr)
     {
      if (perBuffer > 1)
        {
         perBuffer /= 2;
         continue;
        }
      if ((*previous)(theEnv, objsz))
        {
         EnvSetOutOfMemoryFunction(theEnv, previous);
         return FALSE;
        }
     }
   EnvSetOutOfMemoryFunction(theEnv, previous);

   intBool ok = TRUE;
   for (long first = 0; ok && (first < objcnt); first += (long) perBuffer)
     {
      long chunk = ((unsigned long) (objcnt - first) < perBuffer) ? objcnt - first : (long) perBuffer;
      if (! BloadReadBytes(theEnv, buffer, objsz * (std::size_t) chunk))
        {
         ok = FALSE;
         break;
        }
      for (long i = 0; ok && (i < chunk); i++)
        { ok = (*objupdate)(theEnv, buffer + objsz * (std::size_t) i, first + i); }
     }
   genlongfree(theEnv, buffer, objsz * perBuffer);
   return ok;
  }

intBool BloadFunction(void *theEnv, long index, struct FunctionDefinition **result)
  {
   struct bloadData *data = BloadData(theEnv);
   if ((index < 0) || (index >= data->FunctionCount) || (data->FunctionArray[index] == nullptr))
     { return FALSE; }
   *result = data->FunctionArray[index];
   return TRUE;
  }
