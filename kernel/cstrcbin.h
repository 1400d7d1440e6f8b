#ifndef VORTE_CSTRCBIN_H
#define VORTE_CSTRCBIN_H

/*
 * The records every construct kind writes into binary images: the 12-byte
 * construct header (name symbol index, module index, index of the next
 * construct of the kind in the module) and the 12-byte module item header
 * of a kind's per-module record (module index, first and last construct
 * index), with the helpers that mark, write and rebuild them.
 */

#include <cstddef>
#include <cstdio>

#include "bload.h"
#include "bsave.h"
#include "cstrccom.h"
#include "envrnmnt.h"
#include "exprnbin.h"

struct constructHeader;
struct defmoduleItemHeader;

#define BSAVE_CONSTRUCT_HEADER_SIZE 12
#define BSAVE_MODULE_ITEM_HEADER_SIZE 12

/* Marks the construct's name as needed and gives it its image index. */
void MarkConstructHeaderNeededItems(struct constructHeader *theConstruct, long theBsaveID);
void BsaveConstructHeader(void *theEnv, FILE *fp, struct constructHeader *theConstruct);
void BsaveDefmoduleItemHeader(void *theEnv, FILE *fp, struct defmoduleItemHeader *theHeader);

/* For find functions: gives every construct of a kind its image index
   (module by module, in list order), marks its name as needed and hands it
   to markItems when given; answers the numbers of modules and constructs. */
void MarkConstructsForBsave(void *theEnv, int moduleItemIndex, long *moduleCount, long *constructCount,
                            void (*markItems)(void *, struct constructHeader *));
/* For data writers: every module's item header of a kind, in module
   order. */
void BsaveModuleItemHeaders(void *theEnv, FILE *fp, int moduleItemIndex);
/* Once every item is loaded: TRUE when each module's list of each kind
   holds constructs of that module only, of distinct names, and ends at the
   list's last construct. */
intBool LoadedModuleListsSound(void *theEnv);

/* Rebuilds construct index of an array of itemCount constructs of itemSize
   bytes from its record: the name (whose count is raised), the module item
   (element of an array of moduleCount items of itemModuleSize bytes) and
   the next construct, which lies further on in the array; no pretty-print
   form, image index or user data.
   FALSE, with nothing held, for a record that names what the image does
   not hold. */
intBool UpdateConstructHeader(void *theEnv, const unsigned char *record,
                              struct constructHeader *theConstruct,
                              std::size_t itemModuleSize, void *itemModuleArray, long moduleCount,
                              std::size_t itemSize, void *itemArray, long itemCount, long index);
/* Releases what UpdateConstructHeader made the construct hold. */
void UnmarkConstructHeader(void *theEnv, struct constructHeader *theConstruct);
/* Rebuilds the module item header index of a kind from its record; each
   module's record comes in module order, and first and last name
   constructs of an array of itemCount constructs of itemSize bytes. */
intBool UpdateDefmoduleItemHeader(void *theEnv, const unsigned char *record,
                                  struct defmoduleItemHeader *theHeader,
                                  std::size_t itemSize, void *itemArray, long itemCount, long index);

/* The typed forms for a kind whose loaded module items and constructs are
   arrays: element index of each is rebuilt from its record, with the
   element sizes taken from the arrays' own types. */
template <typename Module, typename Construct>
inline intBool UpdateLoadedConstructHeader(void *theEnv, const unsigned char *record, long index,
                                           Module *modules, long moduleCount,
                                           Construct *constructs, long constructCount)
  {
   return UpdateConstructHeader(theEnv, record, &constructs[index].header, sizeof(Module), modules, moduleCount,
                                sizeof(Construct), constructs, constructCount, index);
  }

template <typename Module, typename Construct>
inline intBool UpdateLoadedModuleItem(void *theEnv, const unsigned char *record, long index, Module *modules,
                                      Construct *constructs, long constructCount)
  {
   return UpdateDefmoduleItemHeader(theEnv, record, &modules[index].header, sizeof(Construct), constructs,
                                    constructCount, index);
  }

/* The storage section of a kind with per-module records: its byte count
   (8, or 0 for none of the kind) and the two counts, the module count
   first or second, then both arrays allocated for records of the sizes
   they have in the file. */
template <typename Module, typename Construct>
intBool BloadConstructStorage(void *theEnv, bool modulesFirst, std::size_t constructRecordSize,
                              Module *&modules, long &moduleCount,
                              Construct *&constructs, long &constructCount)
  {
   long size, first, second;
   if (! BloadSectionSize(theEnv, &size)) return FALSE;
   if (size == 0) return TRUE;
   if ((size != 8) || ! BloadReadLong(theEnv, &first) || ! BloadReadLong(theEnv, &second))
     { return FALSE; }
   long modulesRead = modulesFirst ? first : second;
   long constructsRead = modulesFirst ? second : first;
   if ((modulesRead == 0) && (constructsRead != 0)) return FALSE;
   if (! BloadAllocateArray(theEnv, modulesRead, BSAVE_MODULE_ITEM_HEADER_SIZE, &modules)) return FALSE;
   moduleCount = modulesRead;
   if (! BloadAllocateArray(theEnv, constructsRead, constructRecordSize, &constructs)) return FALSE;
   constructCount = constructsRead;
   return TRUE;
  }

/* The data section of such a kind: its byte count, the module records,
   then the construct records. */
inline intBool BloadConstructData(void *theEnv, long moduleCount, long constructCount,
                                  std::size_t constructRecordSize,
                                  intBool (*updateModule)(void *, const unsigned char *, long),
                                  intBool (*updateConstruct)(void *, const unsigned char *, long))
  {
   long size;
   return BloadSectionSize(theEnv, &size) &&
          (size == (long) constructRecordSize * constructCount +
                   (long) BSAVE_MODULE_ITEM_HEADER_SIZE * moduleCount) &&
          BloadandRefresh(theEnv, moduleCount, BSAVE_MODULE_ITEM_HEADER_SIZE, updateModule) &&
          BloadandRefresh(theEnv, constructCount, constructRecordSize, updateConstruct);
  }

/* The module item of a loaded module index, or none. */
template <typename Module>
inline void *BloadModuleItemReference(Module *modules, long moduleCount, int theIndex)
  {
   Module *theModule;
   if (! BloadElement(modules, moduleCount, theIndex, &theModule)) return nullptr;
   return theModule;
  }

/* Where the loaded module items and constructs of a kind, and their
   counts, live in its data record; modulesFirst tells the order of the two
   counts in its storage section. */
template <typename Module, typename Construct>
struct constructImageArrays
  {
   int moduleItemIndex;
   bool modulesFirst;
   Module *&modules;
   long &moduleCount;
   Construct *&constructs;
   long &constructCount;
  };

#define BSAVE_EXPRESSION_CONSTRUCT_SIZE 16

/* The whole image item of a construct kind whose constructs hold one
   expression besides their header (the list of what they make at a
   reset): a module item record per module and a record of the construct
   header and the expression's index per construct. ArraysOf describes the
   kind's data record, Expression is the field of the expression, and
   ExpressionFits tells whether a loaded expression is one that the kind's
   parser makes (an image holding any other is refused). */
template <typename Module, typename Construct, constructImageArrays<Module, Construct> (*ArraysOf)(void *),
          struct expr *Construct::*Expression, bool (*ExpressionFits)(void *, const struct expr *)>
struct expressionConstructImage
  {
   static void MarkExpression(void *theEnv, struct constructHeader *theConstruct)
     { BsaveFindExpression(theEnv, ((Construct *) theConstruct)->*Expression); }

   static void Find(void *theEnv)
     {
      constructImageArrays<Module, Construct> arrays = ArraysOf(theEnv);
      SaveBloadCount(theEnv, arrays.moduleCount);
      SaveBloadCount(theEnv, arrays.constructCount);
      MarkConstructsForBsave(theEnv, arrays.moduleItemIndex, &arrays.moduleCount, &arrays.constructCount,
                             MarkExpression);
     }

   static void SaveExpression(void *theEnv, struct constructHeader *theConstruct, void *fp)
     { BsaveExpression(theEnv, ((Construct *) theConstruct)->*Expression, (FILE *) fp); }

   static void Expressions(void *theEnv, FILE *fp)
     { DoForAllConstructs(theEnv, SaveExpression, ArraysOf(theEnv).moduleItemIndex, FALSE, fp); }

   static void Storage(void *theEnv, FILE *fp)
     {
      constructImageArrays<Module, Construct> arrays = ArraysOf(theEnv);
      BsaveInteger32(fp, 8);
      BsaveInteger32(fp, arrays.modulesFirst ? arrays.moduleCount : arrays.constructCount);
      BsaveInteger32(fp, arrays.modulesFirst ? arrays.constructCount : arrays.moduleCount);
     }

   static void SaveConstruct(void *theEnv, struct constructHeader *theConstruct, void *fp)
     {
      BsaveConstructHeader(theEnv, (FILE *) fp, theConstruct);
      BsaveInteger32((FILE *) fp, BsaveExpressionIndex(theEnv, ((Construct *) theConstruct)->*Expression));
     }

   static void Data(void *theEnv, FILE *fp)
     {
      constructImageArrays<Module, Construct> arrays = ArraysOf(theEnv);
      BsaveInteger32(fp, (long) BSAVE_MODULE_ITEM_HEADER_SIZE * arrays.moduleCount +
                         (long) BSAVE_EXPRESSION_CONSTRUCT_SIZE * arrays.constructCount);
      BsaveModuleItemHeaders(theEnv, fp, arrays.moduleItemIndex);
      DoForAllConstructs(theEnv, SaveConstruct, arrays.moduleItemIndex, FALSE, fp);
      RestoreBloadCount(theEnv, &arrays.moduleCount);
      RestoreBloadCount(theEnv, &arrays.constructCount);
     }

   static intBool BloadStorage(void *theEnv)
     {
      constructImageArrays<Module, Construct> arrays = ArraysOf(theEnv);
      return BloadConstructStorage(theEnv, arrays.modulesFirst, BSAVE_EXPRESSION_CONSTRUCT_SIZE, arrays.modules,
                                   arrays.moduleCount, arrays.constructs, arrays.constructCount);
     }

   static intBool UpdateModule(void *theEnv, const unsigned char *record, long index)
     {
      constructImageArrays<Module, Construct> arrays = ArraysOf(theEnv);
      return UpdateLoadedModuleItem(theEnv, record, index, arrays.modules, arrays.constructs, arrays.constructCount);
     }

   /* Every field but the header and the expression starts at zero. */
   static intBool UpdateConstruct(void *theEnv, const unsigned char *record, long index)
     {
      constructImageArrays<Module, Construct> arrays = ArraysOf(theEnv);
      Construct *theConstruct = &arrays.constructs[index];
      *theConstruct = Construct {};
      return UpdateLoadedConstructHeader(theEnv, record, index, arrays.modules, arrays.moduleCount,
                                         arrays.constructs, arrays.constructCount) &&
             BloadExpression(theEnv, BloadInteger32(record + 12), &(theConstruct->*Expression)) &&
             ExpressionFits(theEnv, theConstruct->*Expression);
     }

   static intBool Bload(void *theEnv)
     {
      constructImageArrays<Module, Construct> arrays = ArraysOf(theEnv);
      return BloadConstructData(theEnv, arrays.moduleCount, arrays.constructCount,
                                BSAVE_EXPRESSION_CONSTRUCT_SIZE, UpdateModule, UpdateConstruct);
     }

   /* Each array goes by its own count. */
   static void FreeLoaded(void *theEnv)
     {
      constructImageArrays<Module, Construct> arrays = ArraysOf(theEnv);
      BloadFreeArray(theEnv, arrays.modules, arrays.moduleCount);
      BloadFreeArray(theEnv, arrays.constructs, arrays.constructCount);
     }

   static void Clear(void *theEnv)
     {
      constructImageArrays<Module, Construct> arrays = ArraysOf(theEnv);
      for (long i = 0; i < arrays.constructCount; i++) UnmarkConstructHeader(theEnv, &arrays.constructs[i].header);
      FreeLoaded(theEnv);
     }

   /* The data record (slot dataSlot, of size dataSize) and the item. */
   static void Setup(void *theEnv, int dataSlot, std::size_t dataSize, const char *name)
     {
      AllocateEnvironmentData(theEnv, dataSlot, dataSize, FreeLoaded);
      AddBinaryItem(theEnv, name, 0, Find, Expressions, Storage, Data, BloadStorage, Bload, Clear);
     }
  };

#endif
