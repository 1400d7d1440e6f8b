#include "insfile.h"

#include <cstring>

#include "argacces.h"
#include "bload.h"
#include "bsave.h"
#include "classcom.h"
#include "classfun.h"
#include "classini.h"
#include "exprnops.h"
#include "extnfunc.h"
#include "inscom.h"
#include "insfun.h"
#include "insmngr.h"
#include "inspsr.h"
#include "memalloc.h"
#include "multifld.h"
#include "prntutil.h"
#include "router.h"
#include "scanner.h"
#include "strngrtr.h"
#include "symblbin.h"
#include "sysdep.h"
#include "utility.h"

/* Instance data is read in chunks of at most this many bytes. */
#define INSTANCE_READ_CHUNK 10240

/* The bytes of the records of one instance: its head (name, class and slot
   count), each slot record (slot name and value count), the total value
   count, each value record (type, padding and atom index). */
#define INSTANCE_HEAD_SIZE 12
#define SLOT_RECORD_SIZE 8
#define VALUE_COUNT_SIZE 4
#define VALUE_RECORD_SIZE 8
/* The index of a value that refers to no atom. */
#define NO_ATOM_INDEX 0xFFFFFFFFu

static const char BinaryInstancePrefix[] = "\005\006\007VORTE";
static const char BinaryInstanceVersion[] = "V6.00";

namespace
  {
   typedef void (*InstanceOperation)(void *, void *, struct instance *);
   typedef long (*SaveOperation)(void *, const char *, int, struct expr *, intBool);
   typedef long (*LoadOperation)(void *, const char *);

   /********************/
   /* Class lists      */
   /********************/

   void ReturnSaveClassList(void *theEnv, DATA_OBJECT *classList)
     { ReturnStructChain(theEnv, classList); }

   /* A class that may stand in the list: it exists where the save code
      looks, is concrete unless subclasses are saved too, and is neither in
      the list already nor, with inherit, related to a class in it. */
   DEFCLASS *SaveListClass(void *theEnv, DATA_OBJECT *value, int saveCode, intBool inheritFlag,
                           DATA_OBJECT *classList)
     {
      if (value->type != SYMBOL) return nullptr;
      DEFCLASS *cls = (saveCode == LOCAL_SAVE) ?
                         LookupDefclassAnywhere(theEnv, EnvGetCurrentModule(theEnv), DOPToString(value)) :
                         LookupDefclassInScope(theEnv, DOPToString(value));
      if ((cls == nullptr) || (cls->abstract && ! inheritFlag)) return nullptr;
      for (DATA_OBJECT *listed = classList; listed != nullptr; listed = listed->next)
        {
         VORTE_ASSERT(listed->type == DEFCLASS_PTR);
         DEFCLASS *other = (DEFCLASS *) listed->value;
         if (other == cls) return nullptr;
         if (inheritFlag && (HasSuperclass(cls, other) || HasSuperclass(other, cls))) return nullptr;
        }
      return cls;
     }

   /* The classes named by the expressions, as a chain of class values in
      argument order; none after an error (and for no expressions). */
   DATA_OBJECT *ProcessSaveClassList(void *theEnv, const char *functionName, struct expr *classExps,
                                     int saveCode, intBool inheritFlag)
     {
      DATA_OBJECT *head = nullptr;
      DATA_OBJECT *bottom = nullptr;
      int argIndex = inheritFlag ? 4 : 3;

      for ( ; classExps != nullptr; classExps = classExps->nextArg, argIndex++)
        {
         DATA_OBJECT temp;
         DEFCLASS *cls = nullptr;
         if (! EvaluateExpression(theEnv, classExps, &temp))
           { cls = SaveListClass(theEnv, &temp, saveCode, inheritFlag, head); }
         if (cls == nullptr)
           {
            ExpectedTypeError1(theEnv, functionName, argIndex,
                               inheritFlag ? "valid class name" : "valid concrete class name");
            ReturnSaveClassList(theEnv, head);
            SetEvaluationError(theEnv, TRUE);
            return nullptr;
           }

         DATA_OBJECT *entry = get_struct(theEnv, dataObject);
         SetResult(entry, DEFCLASS_PTR, cls);
         entry->next = nullptr;
         if (head == nullptr) head = entry;
         else bottom->next = entry;
         bottom = entry;
        }
      return head;
     }

   /********************/
   /* Selection        */
   /********************/

   /* The class's instances when the save code takes them, then (with
      inherit) those of its subclasses, each class once. */
   long SaveOrMarkInstancesOfClass(void *theEnv, void *theOutput, struct defmodule *currentModule,
                                   int saveCode, DEFCLASS *cls, intBool inheritFlag,
                                   int traversalID, InstanceOperation operation)
     {
      if (TestTraversalID(cls->traversalRecord, traversalID)) return 0;
      SetTraversalID(cls->traversalRecord, traversalID);

      long count = 0;
      intBool taken = (saveCode == LOCAL_SAVE) ? (cls->header.whichModule->theModule == currentModule)
                                               : DefclassInScope(theEnv, cls, currentModule);
      if (taken)
        {
         for (void *ins = EnvGetNextInstanceInClass(theEnv, cls, nullptr); ins != nullptr;
              ins = EnvGetNextInstanceInClass(theEnv, cls, ins))
           {
            if (operation != nullptr) (*operation)(theEnv, theOutput, (struct instance *) ins);
            count++;
           }
        }
      if (inheritFlag)
        {
         for (unsigned i = 0; i < cls->directSubclasses.classCount; i++)
           {
            count += SaveOrMarkInstancesOfClass(theEnv, theOutput, currentModule, saveCode,
                                                cls->directSubclasses.classArray[i], inheritFlag,
                                                traversalID, operation);
           }
        }
      return count;
     }

   /* The selected instances, handed one by one to the operation; answers
      how many were selected. */
   long SaveOrMarkInstances(void *theEnv, void *theOutput, int saveCode, DATA_OBJECT *classList,
                            intBool inheritFlag, intBool interruptable, InstanceOperation operation)
     {
      struct defmodule *currentModule = EnvGetCurrentModule(theEnv);
      long count = 0;
      if (classList == nullptr)
        {
         for (void *ins = GetNextInstanceInScope(theEnv, nullptr);
              (ins != nullptr) && ! GetHaltExecution(theEnv);
              ins = GetNextInstanceInScope(theEnv, ins))
           {
            struct instance *theInstance = (struct instance *) ins;
            if ((saveCode == VISIBLE_SAVE) ||
                (theInstance->cls->header.whichModule->theModule == currentModule))
              {
               if (operation != nullptr) (*operation)(theEnv, theOutput, theInstance);
               count++;
              }
           }
         return count;
        }

      int traversalID = GetTraversalID(theEnv);
      if (traversalID == -1) return 0;
      for (DATA_OBJECT *entry = classList; entry != nullptr; entry = entry->next)
        {
         if (interruptable && GetHaltExecution(theEnv)) break;
         count += SaveOrMarkInstancesOfClass(theEnv, theOutput, currentModule, saveCode,
                                             (DEFCLASS *) entry->value, inheritFlag, traversalID,
                                             operation);
        }
      ReleaseTraversalID(theEnv);
      return count;
     }

   /* The arguments of save-instances and bsave-instances: a file name, then
      local or visible, then the class names, the first of which may be the
      word inherit written as such. */
   int InstancesSaveCommandParser(void *theEnv, const char *functionName, SaveOperation saveOperation)
     {
      DATA_OBJECT temp;
      if (! EnvArgTypeCheck(theEnv, functionName, 1, LEXEME, &temp)) return 0;
      const char *fileFound = DOToString(temp);

      int saveCode = LOCAL_SAVE;
      intBool inheritFlag = FALSE;
      struct expr *classList = nullptr;
      int argCount = EnvRtnArgCount(theEnv);
      if (argCount >= 2)
        {
         const char *code = EnvArgTypeCheck(theEnv, functionName, 2, SYMBOL, &temp) ?
                               DOToString(temp) : "";
         if (std::strcmp(code, "local") == 0) saveCode = LOCAL_SAVE;
         else if (std::strcmp(code, "visible") == 0) saveCode = VISIBLE_SAVE;
         else
           {
            ExpectedTypeError1(theEnv, functionName, 2, "symbol \"local\" or \"visible\"");
            SetEvaluationError(theEnv, TRUE);
            return 0;
           }
        }
      if (argCount >= 3)
        {
         classList = GetFirstArgument()->nextArg->nextArg;
         if ((classList->type == SYMBOL) && (classList->nextArg != nullptr) &&
             (std::strcmp(ValueToString(classList->value), "inherit") == 0))
           {
            inheritFlag = TRUE;
            classList = classList->nextArg;
           }
        }
      return (int) (*saveOperation)(theEnv, fileFound, saveCode, classList, inheritFlag);
     }

   /* A load command: the file name argument (0 after its type error), the
      load, and the count of instances made, with an error that tells the
      file was not processed whole. */
   int InstancesLoadCommand(void *theEnv, const char *functionName, LoadOperation loadOperation)
     {
      DATA_OBJECT temp;
      if (! EnvArgTypeCheck(theEnv, functionName, 1, LEXEME, &temp)) return 0;
      const char *fileName = DOToString(temp);
      long count = (*loadOperation)(theEnv, fileName);
      if (GetEvaluationError(theEnv))
        {
         PrintErrorIDFormatted(theEnv, "INSFILE", 1, FALSE,
                               "Function %s could not completely process file %s.\n",
                               functionName, fileName);
        }
      return (int) count;
     }

   /* The file a save writes; none after the open error, with the class
      list given back and the evaluation error set. */
   FILE *OpenSaveFile(void *theEnv, const char *functionName, const char *file, const char *mode,
                      DATA_OBJECT *classList)
     {
      FILE *stream = GenOpen(theEnv, file, mode);
      if (stream == nullptr)
        {
         OpenErrorMessage(theEnv, functionName, file);
         ReturnSaveClassList(theEnv, classList);
         SetEvaluationError(theEnv, TRUE);
        }
      return stream;
     }

   /********************/
   /* Text files       */
   /********************/

   void SaveSingleInstanceText(void *theEnv, void *theOutput, struct instance *ins)
     {
      const char *logicalName = (const char *) theOutput;
      EnvPrintRouter(theEnv, logicalName, "([");
      EnvPrintRouter(theEnv, logicalName, ValueToString(ins->name));
      EnvPrintRouter(theEnv, logicalName, "] of ");
      EnvPrintRouter(theEnv, logicalName, GetConstructNameString(&ins->cls->header));
      for (unsigned i = 0; i < ins->cls->instanceSlotCount; i++)
        {
         INSTANCE_SLOT *sp = ins->slotAddresses[i];
         EnvPrintRouter(theEnv, logicalName, "\n   (");
         EnvPrintRouter(theEnv, logicalName, ValueToString(sp->desc->slotName->name));
         if (sp->type != MULTIFIELD)
           {
            EnvPrintRouter(theEnv, logicalName, " ");
            PrintAtom(theEnv, logicalName, (int) sp->type, sp->value);
           }
         else if (GetMFLength(sp->value) > 0)
           {
            EnvPrintRouter(theEnv, logicalName, " ");
            PrintMultifield(theEnv, logicalName, (struct multifield *) sp->value, 0,
                            GetMFLength(sp->value) - 1, FALSE);
           }
         EnvPrintRouter(theEnv, logicalName, ")");
        }
      EnvPrintRouter(theEnv, logicalName, ")\n\n");
     }

   /* A multifield slot saved with no fields is written as its bare name,
      which an override of make-instance reads as "take the default"; in a
      file it means the empty slot, so such an override gets an empty
      value. */
   void KeepEmptyMultifieldSlots(void *theEnv, struct expr *top)
     {
      struct defclass *cls = (struct defclass *) top->argList->nextArg->value;
      struct FunctionDefinition *createEmpty = FindFunction(theEnv, "create$");
      for (struct expr *slotName = top->argList->nextArg->nextArg; slotName != nullptr;
           slotName = slotName->nextArg->nextArg)
        {
         struct expr *marker = slotName->nextArg;
         int position = FindInstanceTemplateSlot(theEnv, cls, (struct symbolHashNode *) slotName->value);
         if ((marker->argList == nullptr) && (position != -1) && cls->instanceTemplate[position]->multiple)
           { marker->argList = GenConstant(theEnv, FUNCTION_CALL, createEmpty); }
        }
     }

   /* Reads instances from the logical name and makes each, with or without
      messages; stops at the first one that cannot be read or made. */
   long LoadInstancesFromLogicalName(void *theEnv, const char *ilog, intBool usemsgs)
     {
      struct instanceData *data = InstanceData(theEnv);
      struct token *theToken = &DefclassData(theEnv)->ClassParseToken;
      struct FunctionDefinition *makeInstance = FindFunction(theEnv, "make-instance");
      long count = 0;

      int savedMessages = data->UseInstanceMessages;
      data->UseInstanceMessages = usemsgs;
      GetToken(theEnv, ilog, theToken);
      while ((theToken->type != END_OF_INPUT) && ! GetHaltExecution(theEnv))
        {
         if (theToken->type != LEFT_PAREN)
           {
            SyntaxErrorMessage(theEnv, "instance definition");
            break;
           }
         struct expr *top = GenConstant(theEnv, FUNCTION_CALL, makeInstance);
         if (ParseSimpleInstance(theEnv, top, ilog) == nullptr) break;
         KeepEmptyMultifieldSlots(theEnv, top);

         /* make-instance answers the new instance's name, or FALSE without
            an error when the instance was not made all the same (an init
            handler that never reached init-slots): only the names count. */
         DATA_OBJECT temp;
         ExpressionInstall(theEnv, top);
         EvaluateExpression(theEnv, top, &temp);
         ExpressionDeinstall(theEnv, top);
         if (! GetEvaluationError(theEnv) && (temp.type == INSTANCE_NAME)) count++;
         ReturnExpression(theEnv, top);
         GetToken(theEnv, ilog, theToken);
        }
      data->UseInstanceMessages = savedMessages;
      return count;
     }

   long LoadOrRestoreInstances(void *theEnv, const char *file, intBool usemsgs)
     {
      FILE *stream = GenOpen(theEnv, file, "r");
      if (stream == nullptr)
        {
         SetEvaluationError(theEnv, TRUE);
         return -1;
        }
      FILE *outerFile = GetFastLoad(theEnv);
      SetFastLoad(theEnv, stream);
      long count = LoadInstancesFromLogicalName(theEnv, (const char *) stream, usemsgs);
      GenClose(theEnv, stream);
      SetFastLoad(theEnv, outerFile);
      return count;
     }

   long LoadOrRestoreInstancesFromString(void *theEnv, const char *theString, long theMax,
                                         intBool usemsgs)
     {
      const char *source = "*** load-instances-from-string ***";
      int opened = (theMax == -1) ? OpenStringSource(theEnv, source, theString, 0)
                                  : OpenTextSource(theEnv, source, theString, 0, (size_t) theMax);
      if (! opened) return -1;
      long count = LoadInstancesFromLogicalName(theEnv, source, usemsgs);
      CloseStringSource(theEnv, source);
      return count;
     }

   /********************/
   /* Binary saving    */
   /********************/

   void MarkNeededAtom(void *theEnv, unsigned short type, void *value)
     {
      switch (type)
        {
         case FLOAT: ((FLOAT_HN *) value)->neededFloat = TRUE; break;
         case INTEGER: ((INTEGER_HN *) value)->neededInteger = TRUE; break;
         case SYMBOL:
         case STRING:
         case INSTANCE_NAME: ((SYMBOL_HN *) value)->neededSymbol = TRUE; break;
         case INSTANCE_ADDRESS:
           GetFullInstanceName(theEnv, (struct instance *) value)->neededSymbol = TRUE;
           break;
         default: break;
        }
     }

   /* The number of values a slot writes: a multifield's fields, or one. */
   unsigned long SlotValueCount(INSTANCE_SLOT *sp)
     {
      return (sp->type == MULTIFIELD) ? (unsigned long) GetMFLength(sp->value) : 1;
     }

   template <typename Visit>
   void ForEachSlotValue(INSTANCE_SLOT *sp, Visit visit)
     {
      if (sp->type != MULTIFIELD)
        {
         visit(sp->type, sp->value);
         return;
        }
      for (long i = 1; i <= GetMFLength(sp->value); i++)
        { visit(GetMFType(sp->value, i), GetMFValue(sp->value, i)); }
     }

   /* The marking pass: the atoms an instance's records name, and the size
      they add to the declared data size. */
   void MarkSingleInstance(void *theEnv, void *, struct instance *ins)
     {
      struct instanceFileData *data = InstanceFileData(theEnv);
      unsigned slotCount = ins->cls->instanceSlotCount;
      data->BinaryDataSize += 8;
      data->BinaryDataSize += (std::uint32_t) (16 + 8 * slotCount);
      ins->name->neededSymbol = TRUE;
      GetConstructNamePointer(&ins->cls->header)->neededSymbol = TRUE;
      for (unsigned i = 0; i < slotCount; i++)
        {
         INSTANCE_SLOT *sp = ins->slotAddresses[i];
         sp->desc->slotName->name->neededSymbol = TRUE;
         ForEachSlotValue(sp, [&](unsigned short type, void *value)
           {
            data->BinaryDataSize += 8;
            MarkNeededAtom(theEnv, type, value);
           });
        }
     }

   void SaveAtomBinary(void *theEnv, unsigned short type, void *value, FILE *fp)
     {
      std::uint32_t index = NO_ATOM_INDEX;
      switch (type)
        {
         case FLOAT:
         case INTEGER:
         case SYMBOL:
         case STRING:
         case INSTANCE_NAME:
           index = ((GENERIC_HN *) value)->bucket;
           break;
         case INSTANCE_ADDRESS:
           type = INSTANCE_NAME;
           index = GetFullInstanceName(theEnv, (struct instance *) value)->bucket;
           break;
         default:
           break;
        }
      BsaveUnsigned16(fp, type);
      BsaveUnsigned16(fp, 0);
      BsaveUnsigned32(fp, index);
     }

   /* The writing pass: atoms are named by their numbers in the atom
      section, which their bucket fields hold meanwhile. */
   void SaveSingleInstanceBinary(void *theEnv, void *theOutput, struct instance *ins)
     {
      FILE *fp = (FILE *) theOutput;
      unsigned slotCount = ins->cls->instanceSlotCount;
      BsaveUnsigned32(fp, ins->name->bucket);
      BsaveUnsigned32(fp, GetConstructNamePointer(&ins->cls->header)->bucket);
      BsaveUnsigned32(fp, slotCount);
      if (slotCount == 0) return;

      unsigned long totalValues = 0;
      for (unsigned i = 0; i < slotCount; i++)
        {
         INSTANCE_SLOT *sp = ins->slotAddresses[i];
         BsaveUnsigned32(fp, sp->desc->slotName->name->bucket);
         BsaveUnsigned32(fp, (std::uint32_t) SlotValueCount(sp));
         totalValues += SlotValueCount(sp);
        }
      BsaveUnsigned32(fp, (std::uint32_t) totalValues);
      for (unsigned i = 0; i < slotCount; i++)
        {
         ForEachSlotValue(ins->slotAddresses[i], [&](unsigned short type, void *value)
           { SaveAtomBinary(theEnv, type, value, fp); });
        }
     }

   long SaveBinaryInstancesFile(void *theEnv, const char *file, int saveCode,
                                struct expr *classExpressionList, intBool inheritFlag)
     {
      DATA_OBJECT *classList =
         ProcessSaveClassList(theEnv, "bsave-instances", classExpressionList, saveCode, inheritFlag);
      if ((classList == nullptr) && (classExpressionList != nullptr)) return 0;

      struct instanceFileData *data = InstanceFileData(theEnv);
      data->BinaryDataSize = 0;
      InitAtomicValueNeededFlags(theEnv);
      long instanceCount = SaveOrMarkInstances(theEnv, nullptr, saveCode, classList, inheritFlag,
                                               FALSE, MarkSingleInstance);

      FILE *stream = OpenSaveFile(theEnv, "bsave-instances", file, "wb", classList);
      if (stream == nullptr) return 0;

      std::fwrite(data->BinaryPrefix, 1, sizeof(BinaryInstancePrefix), stream);
      std::fwrite(data->BinaryVersion, 1, sizeof(BinaryInstanceVersion), stream);
      WriteNeededAtomicValues(theEnv, stream);
      BsaveUnsigned32(stream, data->BinaryDataSize);
      BsaveUnsigned32(stream, (std::uint32_t) instanceCount);

      intBool numbered = SetAtomicValueIndices(theEnv, FALSE);
      if (numbered)
        {
         /* Nothing runs between the passes, so both select the same
            instances. */
         long savedCount = SaveOrMarkInstances(theEnv, stream, saveCode, classList, inheritFlag, FALSE,
                                               SaveSingleInstanceBinary);
         VORTE_ASSERT(savedCount == instanceCount);
        }
      RestoreAtomicValueBuckets(theEnv);
      ReturnSaveClassList(theEnv, classList);
      intBool written = GenCloseWritten(theEnv, stream, "file", file, 0);
      return (numbered && written) ? instanceCount : 0;
     }

   /********************/
   /* Binary loading   */
   /********************/

   void FreeReadBuffer(void *theEnv)
     {
      struct instanceFileData *data = InstanceFileData(theEnv);
      if (data->ReadBufferSize != 0) genlongfree(theEnv, data->ReadBuffer, data->ReadBufferSize);
      data->ReadBuffer = nullptr;
      data->ReadBufferSize = 0;
      data->ReadBufferPosition = 0;
     }

   /* Bytes of instance data that may still be read: what the buffer holds
      and what is left of the declared data, which the load has cut to what
      the file has. */
   unsigned long InstanceBytesLeft(void *theEnv)
     {
      struct instanceFileData *data = InstanceFileData(theEnv);
      return (unsigned long) (data->ReadBufferSize - data->ReadBufferPosition) +
             (unsigned long) (data->BinaryDataSize - data->BinaryDataRead);
     }

   /* Hands out the next n bytes of instance data, reading the file a chunk
      at a time (a single request of more than a chunk in one read). FALSE,
      with nothing handed out, when the file does not have them. */
   intBool BufferedRead(void *theEnv, void *buf, unsigned long n)
     {
      struct instanceFileData *data = InstanceFileData(theEnv);
      if (n > InstanceBytesLeft(theEnv)) return FALSE;

      char *destination = (char *) buf;
      while (n > 0)
        {
         if (data->ReadBuffer == nullptr)
           {
            unsigned long available = InstanceBytesLeft(theEnv);
            unsigned long size = (n > INSTANCE_READ_CHUNK) ? n : INSTANCE_READ_CHUNK;
            if (size > available) size = available;
            data->ReadBuffer = (char *) genlongalloc(theEnv, size);
            data->ReadBufferSize = (std::uint32_t) size;
            data->ReadBufferPosition = 0;
            GenReadBinary(theEnv, data->ReadBuffer, size);
            data->BinaryDataRead += (std::uint32_t) size;
           }
         unsigned long taken = data->ReadBufferSize - data->ReadBufferPosition;
         if (taken > n) taken = n;
         std::memcpy(destination, data->ReadBuffer + data->ReadBufferPosition, taken);
         destination += taken;
         n -= taken;
         data->ReadBufferPosition += (std::uint32_t) taken;
         if (data->ReadBufferPosition == data->ReadBufferSize) FreeReadBuffer(theEnv);
        }
      return TRUE;
     }

   /* A block of the next n bytes of instance data, taken from the pools;
      none when the file does not have them. */
   char *ReadRecords(void *theEnv, unsigned long n)
     {
      if ((n == 0) || (n > InstanceBytesLeft(theEnv))) return nullptr;
      char *records = (char *) genlongalloc(theEnv, n);
      BufferedRead(theEnv, records, n);
      return records;
     }

   intBool VerifyBinaryHeader(void *theEnv, const char *file)
     {
      struct instanceFileData *data = InstanceFileData(theEnv);
      char buf[sizeof(BinaryInstancePrefix)];
      GenReadBinary(theEnv, buf, sizeof(BinaryInstancePrefix));
      if (std::memcmp(buf, data->BinaryPrefix, sizeof(BinaryInstancePrefix)) != 0)
        {
         PrintErrorIDFormatted(theEnv, "INSFILE", 2, FALSE,
                               "%s file is not a binary instances file.\n", file);
         return FALSE;
        }
      GenReadBinary(theEnv, buf, sizeof(BinaryInstanceVersion));
      if (std::memcmp(buf, data->BinaryVersion, sizeof(BinaryInstanceVersion)) != 0)
        {
         PrintErrorIDFormatted(theEnv, "INSFILE", 3, FALSE,
                               "%s file is not a compatible binary instances file.\n", file);
         return FALSE;
        }
      return TRUE;
     }

   void BinaryLoadInstanceError(void *theEnv, struct symbolHashNode *instanceName, DEFCLASS *cls)
     {
      PrintErrorID(theEnv, "INSFILE", 4, FALSE);
      EnvPrintRouter(theEnv, WERROR, "Function bload-instances unable to load instance [");
      EnvPrintRouter(theEnv, WERROR, ValueToString(instanceName));
      EnvPrintRouter(theEnv, WERROR, "] of class ");
      PrintClassName(theEnv, WERROR, cls, TRUE);
     }

   /* The loaded symbol of an index read from the file; none for an index
      beyond the atom section. */
   struct symbolHashNode *LoadedSymbol(void *theEnv, std::uint32_t index)
     {
      struct symbolData *data = SymbolData(theEnv);
      return ((long) index < data->NumberOfSymbols) ? data->LoadedSymbols[index] : nullptr;
     }

   /* The atom of a value record; FALSE for a type or an index that the
      atom section does not have. */
   intBool GetBinaryAtomValue(void *theEnv, const char *record, DATA_OBJECT *value)
     {
      struct symbolData *data = SymbolData(theEnv);
      unsigned short type = BloadUnsigned16(record);
      std::uint32_t index = BloadUnsigned32(record + 4);
      void *atom = nullptr;
      switch (type)
        {
         case FLOAT:
           if ((long) index < data->NumberOfFloats) atom = data->LoadedFloats[index];
           break;
         case INTEGER:
           if ((long) index < data->NumberOfIntegers) atom = data->LoadedIntegers[index];
           break;
         case SYMBOL:
         case STRING:
         case INSTANCE_NAME:
           atom = LoadedSymbol(theEnv, index);
           break;
         case FACT_ADDRESS:
           atom = EvaluationData(theEnv)->FactServices.dummyFact;
           break;
         case EXTERNAL_ADDRESS:
           SetResult(value, type, nullptr);
           return TRUE;
         default:
           return FALSE;
        }
      if (atom == nullptr) return FALSE;
      SetResult(value, type, atom);
      return TRUE;
     }

   /* The value of a slot from its value records: none gives an empty
      multifield, one its single value, more a new multifield. */
   intBool CreateSlotValue(void *theEnv, DATA_OBJECT *result, const char *records,
                           unsigned long count)
     {
      if (count == 1) return GetBinaryAtomValue(theEnv, records, result);

      DATA_OBJECT field;
      for (unsigned long i = 0; i < count; i++)
        { if (! GetBinaryAtomValue(theEnv, records + (i * VALUE_RECORD_SIZE), &field)) return FALSE; }

      struct multifield *mf = (struct multifield *) EnvCreateMultifield(theEnv, (long) count);
      SetResultMultifield(result, mf, 0, (long) count - 1);
      for (unsigned long i = 0; i < count; i++)
        {
         GetBinaryAtomValue(theEnv, records + (i * VALUE_RECORD_SIZE), &field);
         SetMFType(mf, (long) i + 1, field.type);
         SetMFValue(mf, (long) i + 1, field.value);
        }
      return TRUE;
     }

   /* The slots of a new instance from its slot and value records: each
      slot record must name the instance's slot at its position, and the
      value counts must add up to the total. */
   intBool PutBinarySlots(void *theEnv, struct instance *ins, const char *slotRecords,
                          const char *valueRecords, unsigned long totalValues)
     {
      unsigned long used = 0;
      for (unsigned i = 0; i < ins->cls->instanceSlotCount; i++)
        {
         const char *slotRecord = slotRecords + (i * SLOT_RECORD_SIZE);
         INSTANCE_SLOT *sp = ins->slotAddresses[i];
         unsigned long valueCount = BloadUnsigned32(slotRecord + 4);
         if ((LoadedSymbol(theEnv, BloadUnsigned32(slotRecord)) != sp->desc->slotName->name) ||
             (valueCount > totalValues - used))
           { return FALSE; }

         DATA_OBJECT slotValue, stored;
         if (! CreateSlotValue(theEnv, &slotValue, valueRecords + (used * VALUE_RECORD_SIZE),
                               valueCount))
           { return FALSE; }
         used += valueCount;
         if (! PutSlotValue(theEnv, ins, sp, &slotValue, &stored, "bload-instances")) return FALSE;
        }
      return used == totalValues;
     }

   /* Reads and puts the slots of a new instance; FALSE for records that
      the file does not have whole or that do not fit the instance. */
   intBool LoadBinarySlots(void *theEnv, struct instance *ins)
     {
      unsigned slotCount = ins->cls->instanceSlotCount;
      unsigned long slotBytes = (unsigned long) slotCount * SLOT_RECORD_SIZE;
      char *slotRecords = ReadRecords(theEnv, slotBytes);
      if (slotRecords == nullptr) return FALSE;

      intBool loaded = FALSE;
      char countBytes[VALUE_COUNT_SIZE];
      if (BufferedRead(theEnv, countBytes, VALUE_COUNT_SIZE))
        {
         unsigned long totalValues = BloadUnsigned32(countBytes);
         if (totalValues == 0)
           { loaded = PutBinarySlots(theEnv, ins, slotRecords, nullptr, 0); }
         else if (totalValues <= InstanceBytesLeft(theEnv) / VALUE_RECORD_SIZE)
           {
            unsigned long valueBytes = totalValues * VALUE_RECORD_SIZE;
            char *valueRecords = ReadRecords(theEnv, valueBytes);
            loaded = PutBinarySlots(theEnv, ins, slotRecords, valueRecords, totalValues);
            genlongfree(theEnv, valueRecords, valueBytes);
           }
        }
      genlongfree(theEnv, slotRecords, slotBytes);
      return loaded;
     }

   intBool LoadSingleBinaryInstance(void *theEnv)
     {
      char head[INSTANCE_HEAD_SIZE];
      if (! BufferedRead(theEnv, head, INSTANCE_HEAD_SIZE)) return FALSE;
      struct symbolHashNode *instanceName = LoadedSymbol(theEnv, BloadUnsigned32(head));
      struct symbolHashNode *className = LoadedSymbol(theEnv, BloadUnsigned32(head + 4));
      if ((instanceName == nullptr) || (className == nullptr)) return FALSE;

      DEFCLASS *cls = LookupDefclassInScope(theEnv, ValueToString(className));
      if (cls == nullptr)
        {
         ClassExistError(theEnv, "bload-instances", ValueToString(className));
         return FALSE;
        }
      if (BloadUnsigned32(head + 8) != cls->instanceSlotCount)
        {
         BinaryLoadInstanceError(theEnv, instanceName, cls);
         return FALSE;
        }

      struct instance *ins = BuildInstance(theEnv, instanceName, cls, FALSE);
      if ((ins == nullptr) || ins->garbage)
        {
         BinaryLoadInstanceError(theEnv, instanceName, cls);
         return FALSE;
        }
      if (cls->instanceSlotCount == 0) return TRUE;

      EnvIncrementInstanceCount(theEnv, ins);
      intBool loaded = LoadBinarySlots(theEnv, ins) && ! ins->garbage;
      EnvDecrementInstanceCount(theEnv, ins);
      if (! loaded)
        {
         BinaryLoadInstanceError(theEnv, instanceName, cls);
         QuashInstance(theEnv, ins);
        }
      return loaded;
     }

   /* Reads the instances after the atom section; answers how many were
      made, with the evaluation error set when the file ended or failed
      before the last. */
   long LoadBinaryInstances(void *theEnv)
     {
      struct instanceFileData *data = InstanceFileData(theEnv);
      data->BinaryDataRead = 0;
      data->BinaryDataSize = 0;
      char counts[8];
      if (GenBinaryBytesLeft(theEnv) < (long) sizeof(counts))
        {
         SetEvaluationError(theEnv, TRUE);
         return 0;
        }
      GenReadBinary(theEnv, counts, sizeof(counts));
      data->BinaryDataSize = BloadUnsigned32(counts);
      std::uint32_t instanceCount = BloadUnsigned32(counts + 4);
      /* The declared size is an upper bound of the data; no read may go
         beyond what the file holds. */
      long inFile = GenBinaryBytesLeft(theEnv);
      if ((long) data->BinaryDataSize > inFile) data->BinaryDataSize = (std::uint32_t) inFile;

      long loaded = 0;
      for ( ; (std::uint32_t) loaded < instanceCount; loaded++)
        {
         if (! LoadSingleBinaryInstance(theEnv))
           {
            SetEvaluationError(theEnv, TRUE);
            break;
           }
        }
      FreeReadBuffer(theEnv);
      return loaded;
     }

   /* What a binary load keeps beyond its own frame while its instances are
      made: the open file, the read buffer and the atom tables of the
      file. The delete and create messages of the load may run a handler
      that loads another binary instance file; that load puts them aside
      and gives them back when it is done. */
   struct binaryLoadState
     {
      FILE *file;
      std::uint32_t dataSize, dataRead;
      char *buffer;
      std::uint32_t bufferSize, bufferPosition;
      long symbolCount, floatCount, integerCount, bitMapCount;
      struct symbolHashNode **symbols;
      struct floatHashNode **floats;
      struct integerHashNode **integers;
      struct bitMapHashNode **bitMaps;
     };

   void PutAsideBinaryLoad(void *theEnv, struct binaryLoadState *saved)
     {
      struct systemDependentData *system = SystemDependentData(theEnv);
      struct instanceFileData *data = InstanceFileData(theEnv);
      struct symbolData *atoms = SymbolData(theEnv);
      *saved = { system->BinaryFile, data->BinaryDataSize, data->BinaryDataRead, data->ReadBuffer,
                 data->ReadBufferSize, data->ReadBufferPosition, atoms->NumberOfSymbols,
                 atoms->NumberOfFloats, atoms->NumberOfIntegers, atoms->NumberOfBitMaps,
                 atoms->LoadedSymbols, atoms->LoadedFloats, atoms->LoadedIntegers, atoms->LoadedBitMaps };
      system->BinaryFile = nullptr;
      data->ReadBuffer = nullptr;
      data->ReadBufferSize = data->ReadBufferPosition = 0;
      atoms->NumberOfSymbols = atoms->NumberOfFloats = atoms->NumberOfIntegers = atoms->NumberOfBitMaps = 0;
      atoms->LoadedSymbols = nullptr;
      atoms->LoadedFloats = nullptr;
      atoms->LoadedIntegers = nullptr;
      atoms->LoadedBitMaps = nullptr;
     }

   void TakeBackBinaryLoad(void *theEnv, const struct binaryLoadState *saved)
     {
      struct systemDependentData *system = SystemDependentData(theEnv);
      struct instanceFileData *data = InstanceFileData(theEnv);
      struct symbolData *atoms = SymbolData(theEnv);
      VORTE_ASSERT((system->BinaryFile == nullptr) && (data->ReadBuffer == nullptr) &&
                   (atoms->LoadedSymbols == nullptr));
      system->BinaryFile = saved->file;
      data->BinaryDataSize = saved->dataSize;
      data->BinaryDataRead = saved->dataRead;
      data->ReadBuffer = saved->buffer;
      data->ReadBufferSize = saved->bufferSize;
      data->ReadBufferPosition = saved->bufferPosition;
      atoms->NumberOfSymbols = saved->symbolCount;
      atoms->NumberOfFloats = saved->floatCount;
      atoms->NumberOfIntegers = saved->integerCount;
      atoms->NumberOfBitMaps = saved->bitMapCount;
      atoms->LoadedSymbols = saved->symbols;
      atoms->LoadedFloats = saved->floats;
      atoms->LoadedIntegers = saved->integers;
      atoms->LoadedBitMaps = saved->bitMaps;
     }

   long LoadBinaryInstancesFile(void *theEnv, const char *file)
     {
      if (! GenOpenReadBinary(theEnv, "bload-instances", file))
        {
         SetEvaluationError(theEnv, TRUE);
         return -1;
        }
      if (! VerifyBinaryHeader(theEnv, file))
        {
         GenCloseBinary(theEnv);
         SetEvaluationError(theEnv, TRUE);
         return -1;
        }

      EnvIncrementGCLocks(theEnv);
      long loaded = 0;
      StartBloadReading(theEnv);
      if (ReadNeededAtomicValues(theEnv))
        {
         loaded = LoadBinaryInstances(theEnv);
         FreeAtomicValueStorage(theEnv);
        }
      else
        { SetEvaluationError(theEnv, TRUE); }
      GenCloseBinary(theEnv);
      EnvDecrementGCLocks(theEnv);
      return loaded;
     }
  }

/********************/
/* Text files       */
/********************/

/* The print settings make strings keep their quotes and escapes and
   addresses print in a form that loads back. */
long EnvSaveInstances(void *theEnv, const char *file, int saveCode, struct expr *classExpressionList,
                      intBool inheritFlag)
  {
   DATA_OBJECT *classList =
      ProcessSaveClassList(theEnv, "save-instances", classExpressionList, saveCode, inheritFlag);
   if ((classList == nullptr) && (classExpressionList != nullptr)) return 0;

   FILE *stream = OpenSaveFile(theEnv, "save-instances", file, "w", classList);
   if (stream == nullptr) return 0;

   struct printUtilityData *flags = PrintUtilityData(theEnv);
   struct printUtilityData savedFlags = *flags;
   flags->KeepEscapes = TRUE;
   flags->PrintAddressesAsStrings = TRUE;
   flags->PrintInstanceAddressesAsNames = TRUE;
   SetFastSave(theEnv, stream);

   long count = SaveOrMarkInstances(theEnv, stream, saveCode, classList, inheritFlag, TRUE,
                                    SaveSingleInstanceText);

   SetFastSave(theEnv, nullptr);
   *flags = savedFlags;
   ReturnSaveClassList(theEnv, classList);
   return GenCloseWritten(theEnv, stream, "file", file, 0) ? count : 0;
  }

long EnvLoadInstances(void *theEnv, const char *file)
  {
   return LoadOrRestoreInstances(theEnv, file, TRUE);
  }

long EnvRestoreInstances(void *theEnv, const char *file)
  {
   return LoadOrRestoreInstances(theEnv, file, FALSE);
  }

long EnvLoadInstancesFromString(void *theEnv, const char *theString, long theMax)
  {
   return LoadOrRestoreInstancesFromString(theEnv, theString, theMax, TRUE);
  }

long EnvRestoreInstancesFromString(void *theEnv, const char *theString, long theMax)
  {
   return LoadOrRestoreInstancesFromString(theEnv, theString, theMax, FALSE);
  }

int SaveInstancesCommand(void *theEnv)
  {
   return InstancesSaveCommandParser(theEnv, "save-instances", EnvSaveInstances);
  }

int LoadInstancesCommand(void *theEnv)
  {
   return InstancesLoadCommand(theEnv, "load-instances", EnvLoadInstances);
  }

int RestoreInstancesCommand(void *theEnv)
  {
   return InstancesLoadCommand(theEnv, "restore-instances", EnvRestoreInstances);
  }

/********************/
/* Binary files     */
/********************/

/* The declared size is summed in InstanceFileData, where a binary load
   keeps the size its file declares; the delete and create messages of such
   a load may run a handler that saves instances, and the load gets its size
   back. */
long EnvBinarySaveInstances(void *theEnv, const char *file, int saveCode,
                            struct expr *classExpressionList, intBool inheritFlag)
  {
   struct instanceFileData *data = InstanceFileData(theEnv);
   std::uint32_t loadDataSize = data->BinaryDataSize;
   long count = SaveBinaryInstancesFile(theEnv, file, saveCode, classExpressionList, inheritFlag);
   data->BinaryDataSize = loadDataSize;
   return count;
  }

/* The atoms the file refers to are held from collection until every
   instance is made. A load made by a handler that another load runs
   leaves that one's state as it found it. */
long EnvBinaryLoadInstances(void *theEnv, const char *file)
  {
   struct binaryLoadState saved;
   PutAsideBinaryLoad(theEnv, &saved);
   long loaded = LoadBinaryInstancesFile(theEnv, file);
   TakeBackBinaryLoad(theEnv, &saved);
   return loaded;
  }

int BinarySaveInstancesCommand(void *theEnv)
  {
   return InstancesSaveCommandParser(theEnv, "bsave-instances", EnvBinarySaveInstances);
  }

int BinaryLoadInstancesCommand(void *theEnv)
  {
   return InstancesLoadCommand(theEnv, "bload-instances", EnvBinaryLoadInstances);
  }

/********************/
/* Set-up           */
/********************/

void SetupInstanceFileCommands(void *theEnv)
  {
   AllocateEnvironmentData(theEnv, INSTANCE_FILE_DATA, sizeof(struct instanceFileData), nullptr);
   InstanceFileData(theEnv)->BinaryPrefix = BinaryInstancePrefix;
   InstanceFileData(theEnv)->BinaryVersion = BinaryInstanceVersion;

   DEFINE_FUNCTION(theEnv, "save-instances", 'l', SaveInstancesCommand, "1*wk");
   DEFINE_FUNCTION(theEnv, "load-instances", 'l', LoadInstancesCommand, "11k");
   DEFINE_FUNCTION(theEnv, "restore-instances", 'l', RestoreInstancesCommand, "11k");
   DEFINE_FUNCTION(theEnv, "bsave-instances", 'l', BinarySaveInstancesCommand, "1*wk");
   DEFINE_FUNCTION(theEnv, "bload-instances", 'l', BinaryLoadInstancesCommand, "11k");
  }
