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
#include "envrnmnt.h"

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

#endif
