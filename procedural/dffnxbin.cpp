/*
 * Writes deffunctions to a binary image and rebuilds them from one. Saving first marks and counts
 * the constructs, then writes their body expressions, the two counts and finally the module
 * headers and fixed-size records; loading reads the counts to set up the arrays, then fills them
 * record by record. Both directions share the counts in deffunctionBinaryData, so a save sets the
 * current values aside at its start and puts them back after its last write. Clearing unmarks the
 * loaded headers before it frees the arrays.
 */
#include "dffnxbin.h"

#include "bload.h"
#include "bsave.h"
#include "cstrcbin.h"
#include "cstrccom.h"
#include "exprnbin.h"
#include "memalloc.h"
#include "prccode.h"

namespace
  {
   // Bytes per record: the construct header fills the first 12, and five 4-byte integers follow at
   // offsets 12, 16, 20, 24 and 28. BsaveDeffunction and UpdateDeffunction must change together
   // with this value.
   const std::size_t BSAVE_DEFFUNCTION_SIZE = 32;

   int ModuleIndex(void *theEnv)
     { return DeffunctionData(theEnv)->DeffunctionModuleIndex; }

   void MarkBody(void *theEnv, struct constructHeader *theConstruct)
     { BsaveFindExpression(theEnv, ((DEFFUNCTION *) theConstruct)->code); }

   void BsaveDeffunctionFind(void *theEnv)
     {
      struct deffunctionBinaryData *data = DeffunctionBinaryData(theEnv);
      // The counts also give the sizes of the arrays of a loaded image, which are needed to free
      // them, so they are set aside before the save reuses these fields.
      SaveBloadCount(theEnv, data->ModuleCount);
      SaveBloadCount(theEnv, data->DeffunctionCount);
      MarkConstructsForBsave(theEnv, ModuleIndex(theEnv), &data->ModuleCount, &data->DeffunctionCount,
                             MarkBody);
     }

   // Bodies go out apart from the records, which refer to them only by expression index.
   void BsaveBody(void *theEnv, struct constructHeader *theConstruct, void *fp)
     { BsaveExpression(theEnv, ((DEFFUNCTION *) theConstruct)->code, (FILE *) fp); }

   void BsaveExpressions(void *theEnv, FILE *fp)
     { DoForAllConstructs(theEnv, BsaveBody, ModuleIndex(theEnv), FALSE, fp); }

   void BsaveStorage(void *theEnv, FILE *fp)
     {
      struct deffunctionBinaryData *data = DeffunctionBinaryData(theEnv);
      // Byte length of what follows: two counts of 4 bytes each.
      BsaveInteger32(fp, 8);
      BsaveInteger32(fp, data->ModuleCount);
      BsaveInteger32(fp, data->DeffunctionCount);
     }

   void BsaveDeffunction(void *theEnv, struct constructHeader *theConstruct, void *vfp)
     {
      FILE *fp = (FILE *) vfp;
      DEFFUNCTION *dptr = (DEFFUNCTION *) theConstruct;
      BsaveConstructHeader(theEnv, fp, &dptr->header);
      BsaveInteger32(fp, dptr->minNumberOfParameters);
      BsaveInteger32(fp, dptr->maxNumberOfParameters);
      BsaveInteger32(fp, dptr->numberOfLocalVars);
      // Fills bytes 24 to 27, which loading does not read, so that the expression index lands at
      // offset 28.
      BsaveInteger32(fp, 0);
      BsaveInteger32(fp, BsaveExpressionIndex(theEnv, dptr->code));
     }

   void BsaveBinaryItem(void *theEnv, FILE *fp)
     {
      struct deffunctionBinaryData *data = DeffunctionBinaryData(theEnv);
      // The length covers both the module headers and the records written below. Three
      // deffunctions contribute 96 bytes, plus one header size for each module counted.
      BsaveInteger32(fp, (long) BSAVE_DEFFUNCTION_SIZE * data->DeffunctionCount +
                    (long) BSAVE_MODULE_ITEM_HEADER_SIZE * data->ModuleCount);
      BsaveModuleItemHeaders(theEnv, fp, ModuleIndex(theEnv));
      DoForAllConstructs(theEnv, BsaveDeffunction, ModuleIndex(theEnv), FALSE, fp);
      // Restored in the order they were saved, and only now, because the length above still needed
      // the counts of this save.
      RestoreBloadCount(theEnv, &data->ModuleCount);
      RestoreBloadCount(theEnv, &data->DeffunctionCount);
     }

   intBool BloadStorage(void *theEnv)
     {
      struct deffunctionBinaryData *data = DeffunctionBinaryData(theEnv);
      return BloadConstructStorage(theEnv, true, BSAVE_DEFFUNCTION_SIZE, data->ModuleArray, data->ModuleCount,
                                   data->LoadedDeffunctions, data->DeffunctionCount);
     }

   intBool UpdateDeffunctionModule(void *theEnv, const unsigned char *record, long index)
     {
      struct deffunctionBinaryData *data = DeffunctionBinaryData(theEnv);
      return UpdateLoadedModuleItem(theEnv, record, index, data->ModuleArray, data->LoadedDeffunctions,
                                    data->DeffunctionCount);
     }

   // Rebuilds one deffunction from its record; FALSE reports a record that does not fit.
   intBool UpdateDeffunction(void *theEnv, const unsigned char *record, long index)
     {
      struct deffunctionBinaryData *data = DeffunctionBinaryData(theEnv);
      DEFFUNCTION *dptr = &data->LoadedDeffunctions[index];
      if (! UpdateLoadedConstructHeader(theEnv, record, index, data->ModuleArray, data->ModuleCount,
                                        data->LoadedDeffunctions, data->DeffunctionCount))
        { return FALSE; }

      // Run-time state is not part of the record: the use counters start at 0, and tracing follows
      // the watch setting in force at load time.
      dptr->busy = 0;
      dptr->executing = 0;
      dptr->trace = (std::uint16_t) DeffunctionData(theEnv)->WatchDeffunctions;
      dptr->minNumberOfParameters = (int) BloadInteger32(record + 12);
      dptr->maxNumberOfParameters = (int) BloadInteger32(record + 16);
      dptr->numberOfLocalVars = (int) BloadInteger32(record + 20);
      // A maximum of -1 means any number of further arguments; otherwise it must equal the
      // minimum. So 2 and 2 or 2 and -1 are accepted, and 2 and 3 are refused.
      if ((dptr->minNumberOfParameters < 0) || (dptr->numberOfLocalVars < 0) ||
          ((dptr->maxNumberOfParameters != -1) && (dptr->maxNumberOfParameters != dptr->minNumberOfParameters)))
        { return FALSE; }
      // The order matters: the body is resolved first, and only if that succeeds are its parameter
      // and local variable references checked against the counts just read.
      return BloadExpression(theEnv, BloadInteger32(record + 28), &dptr->code) &&
             ProcReferencesFit(dptr->code, { dptr->minNumberOfParameters, dptr->maxNumberOfParameters == -1,
                                             dptr->numberOfLocalVars, false, false });
     }

   intBool BloadBinaryItem(void *theEnv)
     {
      struct deffunctionBinaryData *data = DeffunctionBinaryData(theEnv);
      return BloadConstructData(theEnv, data->ModuleCount, data->DeffunctionCount, BSAVE_DEFFUNCTION_SIZE,
                                UpdateDeffunctionModule, UpdateDeffunction);
     }

   // Serves both as the cleanup function of the environment data and as the last step of
   // ClearDeffunctionBload. The counts must still match the arrays when it runs.
   void DeallocateDeffunctionBloadData(void *theEnv)
     {
      struct deffunctionBinaryData *data = DeffunctionBinaryData(theEnv);
      BloadFreeArray(theEnv, data->ModuleArray, data->ModuleCount);
      BloadFreeArray(theEnv, data->LoadedDeffunctions, data->DeffunctionCount);
     }

   void ClearDeffunctionBload(void *theEnv)
     {
      struct deffunctionBinaryData *data = DeffunctionBinaryData(theEnv);
      // The headers lie inside the array freed below, so they have to be unmarked first.
      for (long i = 0; i < data->DeffunctionCount; i++)
        { UnmarkConstructHeader(theEnv, &data->LoadedDeffunctions[i].header); }
      DeallocateDeffunctionBloadData(theEnv);
     }

   // Turns the deffunction index stored in a saved PCALL expression into a pointer into the loaded
   // array.
   intBool DeffunctionReference(void *theEnv, long index, void **value)
     {
      struct deffunctionBinaryData *data = DeffunctionBinaryData(theEnv);
      return BloadElement(data->LoadedDeffunctions, data->DeffunctionCount, index, (DEFFUNCTION **) value);
     }
  }

void SetupDeffunctionsBload(void *theEnv)
  {
   // The binary data is allocated before the callbacks that use it are registered.
   AllocateEnvironmentData(theEnv, DFFNXBIN_DATA, sizeof(struct deffunctionBinaryData),
                           DeallocateDeffunctionBloadData);
   AddBinaryItem(theEnv, "deffunctions", 0, BsaveDeffunctionFind, BsaveExpressions, BsaveStorage,
                 BsaveBinaryItem, BloadStorage, BloadBinaryItem, ClearDeffunctionBload);
   SetBloadReferenceType(theEnv, PCALL, DeffunctionReference);
  }

// Maps a saved module index to its entry in the loaded module array, with the count passed along
// as the bound.
void *BloadDeffunctionModuleReference(void *theEnv, int theIndex)
  {
   struct deffunctionBinaryData *data = DeffunctionBinaryData(theEnv);
   return BloadModuleItemReference(data->ModuleArray, data->ModuleCount, theIndex);
  }
