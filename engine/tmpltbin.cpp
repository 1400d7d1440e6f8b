/*
 * Saves deftemplates and their slots in a binary image and loads them back. Saving first counts
 * the constructs and marks their symbols, then writes the counts, and last the records: module
 * headers, templates, slots. Loading allocates one array for each kind from the counts, fills the
 * arrays in the same order while turning indices into pointers, and then checks the result as a
 * whole. Both directions use the same counters in deftemplateBinaryData, so a save sets the counts
 * of a loaded image aside first and restores them at its end. DeftemplateBinarySetup registers all
 * of this.
 */
#include "tmpltbin.h"

#include "bload.h"
#include "bsave.h"
#include "constrnt.h"
#include "cstrcbin.h"
#include "cstrccom.h"
#include "cstrnbin.h"
#include "exprnbin.h"
#include "extnfunc.h"
#include "factbin.h"
#include "factmngr.h"
#include "factrhs.h"
#include "memalloc.h"
#include "prccode.h"
#include "prntutil.h"
#include "symblbin.h"
#include "tmpltutl.h"

namespace
  {
   // A construct header of 12 bytes, the first slot's index (4), the shape (2), padding (2) and
   // the pattern node's index (4). UpdateDeftemplate reads at these fixed offsets, so a change
   // here has to be made there too.
   const std::size_t BSAVE_DEFTEMPLATE_SIZE = 24;
   // Name (4), flags (1), padding (3), constraint (4), default (4) and end mark (4), as BsaveSlots
   // writes them and UpdateDeftemplateSlot reads them.
   const std::size_t BSAVE_TEMPLATE_SLOT_SIZE = 20;

   /* The slot count shares its 16 bits with the implied flag. */
   const unsigned MAXIMUM_BSAVE_SLOTS = 0x7FFF;

   int ModuleIndex(void *theEnv)
     { return DeftemplateData(theEnv)->DeftemplateModuleIndex; }

   void MarkSlots(void *theEnv, struct constructHeader *theConstruct)
     {
      struct deftemplate *theDeftemplate = (struct deftemplate *) theConstruct;
      // 32767 slots still fit into the 15 bits left beside the implied flag; 32768 would lose its
      // top bit in the record.
      if (theDeftemplate->numberOfSlots > MAXIMUM_BSAVE_SLOTS)
        {
         PrintErrorIDFormatted(theEnv, "TMPLTBIN", 1, FALSE,
                               "Deftemplate %s has more than %u slots and cannot be saved in a binary image.\n",
                               ValueToString(theDeftemplate->header.name), MAXIMUM_BSAVE_SLOTS);
         RefuseBsave(theEnv);
        }
      for (struct templateSlot *slotPtr = theDeftemplate->slotList; slotPtr != nullptr; slotPtr = slotPtr->next)
        {
         DeftemplateBinaryData(theEnv)->NumberOfTemplateSlots++;
         // The slot record refers to its name by index, so the name has to be among the symbols
         // that the image saves.
         slotPtr->slotName->neededSymbol = TRUE;
        }
     }

   void BsaveFind(void *theEnv)
     {
      struct deftemplateBinaryData *data = DeftemplateBinaryData(theEnv);
      SaveBloadCount(theEnv, data->NumberOfDeftemplates);
      SaveBloadCount(theEnv, data->NumberOfTemplateSlots);
      SaveBloadCount(theEnv, data->NumberOfTemplateModules);
      // MarkSlots only ever adds to this counter, so it has to start at zero, after the loaded
      // image's value has been set aside.
      data->NumberOfTemplateSlots = 0;
      MarkConstructsForBsave(theEnv, ModuleIndex(theEnv), &data->NumberOfTemplateModules,
                             &data->NumberOfDeftemplates, MarkSlots);
     }

   void BsaveStorage(void *theEnv, FILE *fp)
     {
      struct deftemplateBinaryData *data = DeftemplateBinaryData(theEnv);
      // The section's length: three counts of 4 bytes. BloadStorage accepts no other length and
      // reads the counts in this order.
      BsaveInteger32(fp, 12);
      BsaveInteger32(fp, data->NumberOfDeftemplates);
      BsaveInteger32(fp, data->NumberOfTemplateSlots);
      BsaveInteger32(fp, data->NumberOfTemplateModules);
     }

   /* The file and the index of the next template's first slot. */
   struct templateWriting
     {
      FILE *fp;
      long slotIndex;
     };

   void BsaveDeftemplate(void *theEnv, struct constructHeader *theConstruct, void *buffer)
     {
      // Templates store only where their slots begin. For templates with 3, 0 and 2 slots the
      // indices written are 0, -1 and 3, and slotIndex ends at 5. This holds because BsaveSlots
      // later visits the templates in the same order.
      struct templateWriting *writing = (struct templateWriting *) buffer;
      FILE *fp = writing->fp;
      struct deftemplate *theDeftemplate = (struct deftemplate *) theConstruct;

      BsaveConstructHeader(theEnv, fp, &theDeftemplate->header);
      BsaveInteger32(fp, (theDeftemplate->slotList == nullptr) ? -1 : writing->slotIndex);
      // The implied flag takes bit 0 and the count the bits above it: an ordinary template with 3
      // slots gives 6, an implied one without slots gives 1.
      BsaveUnsigned16(fp, theDeftemplate->implied | ((theDeftemplate->numberOfSlots & MAXIMUM_BSAVE_SLOTS) << 1));
      BsaveUnsigned16(fp, 0);
      BsaveInteger32(fp, (theDeftemplate->patternNetwork == nullptr) ? -1 : theDeftemplate->patternNetwork->bsaveID);
      for (struct templateSlot *slotPtr = theDeftemplate->slotList; slotPtr != nullptr; slotPtr = slotPtr->next)
        { writing->slotIndex++; }
     }

   void BsaveSlots(void *theEnv, struct constructHeader *theConstruct, void *vfp)
     {
      FILE *fp = (FILE *) vfp;
      for (struct templateSlot *slotPtr = ((struct deftemplate *) theConstruct)->slotList;
           slotPtr != nullptr;
           slotPtr = slotPtr->next)
        {
         BsaveInteger32(fp, BsaveAtomIndex(slotPtr->slotName));
         // One bit for each flag, from multislot in bit 0 to defaultDynamic in bit 3. A multislot
         // with a dynamic default gives 1 + 8 = 9.
         BsaveByte(fp, slotPtr->multislot | (slotPtr->noDefault << 1) | (slotPtr->defaultPresent << 2) |
                       (slotPtr->defaultDynamic << 3));
         BsaveZeros(fp, 3);
         BsaveInteger32(fp, ConstraintIndex(theEnv, slotPtr->constraints));
         BsaveInteger32(fp, HashedExpressionIndex(theEnv, slotPtr->defaultList));
         // Not an index but a mark: -1 ends the template's list, 0 says that the next record
         // belongs to it too. That is enough because a template's slots are written one after
         // another.
         BsaveInteger32(fp, (slotPtr->next == nullptr) ? -1 : 0);
        }
     }

   void BsaveBinaryItem(void *theEnv, FILE *fp)
     {
      struct deftemplateBinaryData *data = DeftemplateBinaryData(theEnv);
      // The length covers everything written below. With one module, two templates and five slots
      // it is 100 + 48 bytes plus one module header, and BloadBinaryItem computes the same sum.
      BsaveInteger32(fp, (long) BSAVE_TEMPLATE_SLOT_SIZE * data->NumberOfTemplateSlots +
                    (long) BSAVE_DEFTEMPLATE_SIZE * data->NumberOfDeftemplates +
                    (long) BSAVE_MODULE_ITEM_HEADER_SIZE * data->NumberOfTemplateModules);
      BsaveModuleItemHeaders(theEnv, fp, ModuleIndex(theEnv));

      struct templateWriting writing = { fp, 0 };
      // Two passes, so that all template records come before the first slot record and each kind
      // can be loaded as one block.
      DoForAllConstructs(theEnv, BsaveDeftemplate, ModuleIndex(theEnv), FALSE, &writing);
      DoForAllConstructs(theEnv, BsaveSlots, ModuleIndex(theEnv), FALSE, fp);

      // The counters take back the values that BsaveFind set aside, in the order in which it saved
      // them. Until this point they describe the constructs being saved.
      RestoreBloadCount(theEnv, &data->NumberOfDeftemplates);
      RestoreBloadCount(theEnv, &data->NumberOfTemplateSlots);
      RestoreBloadCount(theEnv, &data->NumberOfTemplateModules);
     }

   intBool BloadStorage(void *theEnv)
     {
      struct deftemplateBinaryData *data = DeftemplateBinaryData(theEnv);
      long size, templateCount, slotCount, moduleCount;
      // The operands run from left to right, so the counts are read in the order in which they
      // were written, and the first failure ends the load.
      if (! BloadSectionSize(theEnv, &size) || (size != 12) ||
          ! BloadReadLong(theEnv, &templateCount) || ! BloadReadLong(theEnv, &slotCount) ||
          ! BloadReadLong(theEnv, &moduleCount) ||
          ! BloadAllocateArray(theEnv, moduleCount, BSAVE_MODULE_ITEM_HEADER_SIZE, &data->ModuleArray))
        { return FALSE; }
      // Each count is stored only after its array has been allocated. FreeLoadedArrays passes the
      // counts as array sizes, so a count without its array would mislead it after a load that
      // broke off.
      data->NumberOfTemplateModules = moduleCount;
      // A template record names its module, so templates without any module record cannot be
      // valid.
      if ((moduleCount == 0) && (templateCount != 0)) return FALSE;
      if (! BloadAllocateArray(theEnv, templateCount, BSAVE_DEFTEMPLATE_SIZE, &data->LoadedDeftemplates))
        { return FALSE; }
      data->NumberOfDeftemplates = templateCount;
      if (! BloadAllocateArray(theEnv, slotCount, BSAVE_TEMPLATE_SLOT_SIZE, &data->SlotArray)) return FALSE;
      data->NumberOfTemplateSlots = slotCount;
      return TRUE;
     }

   intBool UpdateDeftemplateModule(void *theEnv, const unsigned char *record, long index)
     {
      struct deftemplateBinaryData *data = DeftemplateBinaryData(theEnv);
      return UpdateLoadedModuleItem(theEnv, record, index, data->ModuleArray, data->LoadedDeftemplates,
                                    data->NumberOfDeftemplates);
     }

   intBool UpdateDeftemplate(void *theEnv, const unsigned char *record, long index)
     {
      struct deftemplateBinaryData *data = DeftemplateBinaryData(theEnv);
      struct deftemplate *theDeftemplate = &data->LoadedDeftemplates[index];
      if (! UpdateLoadedConstructHeader(theEnv, record, index, data->ModuleArray, data->NumberOfTemplateModules,
                                        data->LoadedDeftemplates, data->NumberOfDeftemplates))
        { return FALSE; }

      // The reverse of the packing in BsaveDeftemplate: 6 gives an ordinary template with 3 slots.
      // The count is taken on trust of the record here, since the slots are not loaded yet;
      // SlotListsMatch compares it later.
      unsigned shape = BloadUnsigned16(record + 16);
      theDeftemplate->implied = shape & 1u;
      theDeftemplate->numberOfSlots = (unsigned short) (shape >> 1);
      // The image holds none of these. The watch flag follows the current setting for facts, and
      // the template starts with no facts and no users.
      theDeftemplate->watch = FactData(theEnv)->WatchFacts ? 1 : 0;
      theDeftemplate->inScope = 0;
      theDeftemplate->busyCount = 0;
      theDeftemplate->factList = nullptr;
      theDeftemplate->lastFact = nullptr;
      return BloadElement(data->SlotArray, data->NumberOfTemplateSlots, BloadInteger32(record + 12),
                          &theDeftemplate->slotList) &&
             BloadFactPatternNode(theEnv, BloadInteger32(record + 20), &theDeftemplate->patternNetwork);
     }

   /* A slot as the parser makes it: at most one of its default flags
      set, a constraint record that allows multifields exactly when the
      slot is a multislot, a default that reads no frame (it is evaluated
      wherever a fact is made), and for a single-field slot a default of one
      expression, which a static default must have (none when derived).
      Facts and their patterns take the slot's kind from the flag, and a
      single-field slot's default is read unchecked. */
   bool SlotShapeAgrees(const struct templateSlot *slotPtr)
     {
      // Each flag is 0 or 1, so the sum counts those that are set: noDefault with defaultDynamic
      // gives 2 and is refused, while 0 stands for a derived default.
      if (slotPtr->noDefault + slotPtr->defaultPresent + slotPtr->defaultDynamic > 1) return false;
      if (! ProcReferencesFit(slotPtr->defaultList, NoFrame())) return false;
      if ((slotPtr->constraints != nullptr) && (slotPtr->constraints->multifieldsAllowed != slotPtr->multislot))
        { return false; }
      // A multislot may have a default of several expressions or none, so the tests below concern
      // single-field slots only.
      if (slotPtr->multislot) return true;
      if (slotPtr->defaultList == nullptr) return ! slotPtr->defaultPresent;
      return slotPtr->defaultList->nextArg == nullptr;
     }

   intBool UpdateDeftemplateSlot(void *theEnv, const unsigned char *record, long index)
     {
      struct deftemplateBinaryData *data = DeftemplateBinaryData(theEnv);
      struct templateSlot *slotPtr = &data->SlotArray[index];
      struct symbolHashNode *name;
      if (! BloadSymbol(theEnv, BloadInteger32(record), &name)) return FALSE;
      slotPtr->slotName = name;
      // Counted as soon as the name is stored, because ClearBload gives back one count for each
      // slot that has a name.
      IncrementSymbolCount(name);

      unsigned flags = record[4];
      slotPtr->multislot = flags & 1u;
      slotPtr->noDefault = (flags >> 1) & 1u;
      slotPtr->defaultPresent = (flags >> 2) & 1u;
      slotPtr->defaultDynamic = (flags >> 3) & 1u;
      // Only the two marks that BsaveSlots writes are accepted.
      long last = BloadInteger32(record + 16);
      if ((last != 0) && (last != -1)) return FALSE;
      // The order matters: SlotShapeAgrees reads the constraint and the default, so both must be
      // resolved first. The next link is either none or the element right after this one, so a
      // slot list only runs forward and cannot form a loop.
      return BloadConstraint(theEnv, BloadInteger32(record + 8), &slotPtr->constraints) &&
             BloadExpression(theEnv, BloadInteger32(record + 12), &slotPtr->defaultList) &&
             SlotShapeAgrees(slotPtr) &&
             BloadElement(data->SlotArray, data->NumberOfTemplateSlots, (last == -1) ? -1 : index + 1,
                          &slotPtr->next);
     }

   /* A template's slots end where its record says, and facts rely on
      their count. */
   intBool SlotListsMatch(void *theEnv)
     {
      // Runs after all slots are linked. If a record says 2 slots but the end mark comes with the
      // third, the walk counts 3 and the image is refused.
      struct deftemplateBinaryData *data = DeftemplateBinaryData(theEnv);
      for (long i = 0; i < data->NumberOfDeftemplates; i++)
        {
         struct deftemplate *theDeftemplate = &data->LoadedDeftemplates[i];
         long count = 0;
         for (struct templateSlot *slotPtr = theDeftemplate->slotList; slotPtr != nullptr; slotPtr = slotPtr->next)
           { count++; }
         // An implied template must have no slots at all, even if count and record agree.
         if ((count != theDeftemplate->numberOfSlots) || (theDeftemplate->implied && (count != 0)))
           { return FALSE; }
        }
      return TRUE;
     }

   /* Every assert call of the image, in any construct, holds values that
      fit the template it names. */
   intBool AssertCallsFit(void *theEnv)
     {
      struct FunctionDefinition *assertFunction = FindFunction(theEnv, "assert");
      struct expressionData *expressions = ExpressionData(theEnv);
      // The loaded expressions lie in one array, so a plain loop over it also meets calls nested
      // inside other calls, without following any links.
      for (long i = 0; i < expressions->NumberOfExpressions; i++)
        {
         const struct expr *node = &expressions->LoadedExpressions[i];
         if ((node->type == FUNCTION_CALL) && (node->value == (void *) assertFunction) &&
             ! AssertArgumentsFit(node->argList))
           { return FALSE; }
        }
      return TRUE;
     }

   intBool BloadBinaryItem(void *theEnv)
     {
      struct deftemplateBinaryData *data = DeftemplateBinaryData(theEnv);
      long size;
      // The size is compared before any record is read. The blocks are then read in the order in
      // which they were written, and the checks over whole lists come last, since they need the
      // slots linked. A failure at any step skips the rest.
      return BloadSectionSize(theEnv, &size) &&
             (size == (long) BSAVE_TEMPLATE_SLOT_SIZE * data->NumberOfTemplateSlots +
                      (long) BSAVE_DEFTEMPLATE_SIZE * data->NumberOfDeftemplates +
                      (long) BSAVE_MODULE_ITEM_HEADER_SIZE * data->NumberOfTemplateModules) &&
             BloadandRefresh(theEnv, data->NumberOfTemplateModules, BSAVE_MODULE_ITEM_HEADER_SIZE,
                             UpdateDeftemplateModule) &&
             BloadandRefresh(theEnv, data->NumberOfDeftemplates, BSAVE_DEFTEMPLATE_SIZE, UpdateDeftemplate) &&
             BloadandRefresh(theEnv, data->NumberOfTemplateSlots, BSAVE_TEMPLATE_SLOT_SIZE,
                             UpdateDeftemplateSlot) &&
             SlotListsMatch(theEnv) && AssertCallsFit(theEnv);
     }

   void FreeLoadedArrays(void *theEnv)
     {
      // Releases only the arrays. The symbol counts held by the records are not given back here,
      // so ClearBload does that before it calls this.
      struct deftemplateBinaryData *data = DeftemplateBinaryData(theEnv);
      BloadFreeArray(theEnv, data->ModuleArray, data->NumberOfTemplateModules);
      BloadFreeArray(theEnv, data->LoadedDeftemplates, data->NumberOfDeftemplates);
      BloadFreeArray(theEnv, data->SlotArray, data->NumberOfTemplateSlots);
     }

   /* A cleared environment has the deftemplate initial-fact, as after an
      ordinary clear. */
   void ClearBload(void *theEnv)
     {
      struct deftemplateBinaryData *data = DeftemplateBinaryData(theEnv);
      // Headers and slot names are read from the loaded arrays, so their symbols must be released
      // before the arrays are freed.
      for (long i = 0; i < data->NumberOfDeftemplates; i++)
        { UnmarkConstructHeader(theEnv, &data->LoadedDeftemplates[i].header); }
      for (long i = 0; i < data->NumberOfTemplateSlots; i++)
        {
         struct templateSlot *slotPtr = &data->SlotArray[i];
         // A slot without a name has taken no symbol count, so there is none to return.
         if (slotPtr->slotName != nullptr) DecrementSymbolCount(theEnv, slotPtr->slotName);
        }
      FreeLoadedArrays(theEnv);
      CreateImpliedDeftemplate(theEnv, (struct symbolHashNode *) EnvAddSymbol(theEnv, "initial-fact"), FALSE);
     }

   intBool DeftemplateReference(void *theEnv, long index, void **value)
     {
      // Turns the template index saved in an expression into a pointer into the loaded array. The
      // setup registers it for values of type DEFTEMPLATE_PTR.
      struct deftemplateBinaryData *data = DeftemplateBinaryData(theEnv);
      return BloadElement(data->LoadedDeftemplates, data->NumberOfDeftemplates, index,
                          (struct deftemplate **) value);
     }
  }

void DeftemplateBinarySetup(void *theEnv)
  {
   // FreeLoadedArrays is given as the cleanup of this data, so the arrays go with the environment
   // even when no ClearBload has run.
   AllocateEnvironmentData(theEnv, TMPLTBIN_DATA, sizeof(struct deftemplateBinaryData), FreeLoadedArrays);
   AddBinaryItem(theEnv, "deftemplate", 0, BsaveFind, nullptr, BsaveStorage, BsaveBinaryItem,
                 BloadStorage, BloadBinaryItem, ClearBload);
   SetBloadReferenceType(theEnv, DEFTEMPLATE_PTR, DeftemplateReference);
  }

void *BloadDeftemplateModuleReference(void *theEnv, int theIndex)
  {
   // Gives other constructs' loaders the module item at an index, with the module count passed
   // along as the bound.
   struct deftemplateBinaryData *data = DeftemplateBinaryData(theEnv);
   return BloadModuleItemReference(data->ModuleArray, data->NumberOfTemplateModules, theIndex);
  }
