#ifndef VORTE_OBJCMP_H
#define VORTE_OBJCMP_H

/*
 * The "objects" code generator of constructs-to-c: the whole class world
 * as static initialisers in thirteen array families, in the order of their
 * prefixes: the defclass module items, the class records, the class links
 * (direct superclasses, direct subclasses, precedence list of each class in
 * turn), the own slots, the instance templates, the slot-name maps, the
 * message handlers, the handler order maps, the slot-name entries, the
 * slot-name hash table, the class hash table, the class id map and the
 * variable holding the number of class ids.
 *
 * Classes and slot-name entries are referred to by their index in a family
 * (element index % limit of array index / limit + 1). The entries of one
 * class are never split over two arrays, so an array of links, slots,
 * template slots, maps or handlers may hold more than the entry limit; a
 * slot is therefore referred to by the array number and position it was
 * written at, kept in its bsaveIndex as position * 65536 + array number.
 */

#include <cstdio>

#include "envrnmnt.h"

struct CodeGeneratorItem;
struct defclass;
struct slotName;

struct objectCompilerData
  {
   struct CodeGeneratorItem *ObjectCodeItem;
  };

inline struct objectCompilerData *ObjectCompilerData(void *theEnv)
  { return (struct objectCompilerData *) GetEnvironmentData(theEnv, OBJECT_COMPILER_DATA); }

/* Registers the code generator of classes and handlers and the writer of
   class references in expressions. */
void SetupObjectsCompiler(void *theEnv);

/* Writes "&D_<image>_<array>[<index>]" for a class, "NULL" for none. */
void PrintClassReference(void *theEnv, FILE *theFile, struct defclass *theDefclass,
                         int imageID, int maxIndices);

/* "MIHS &<prefix><image>_<array>[<element>]": the defclass module item of
   a module number. */
void DefclassCModuleReference(void *theEnv, FILE *theFile, int moduleIndex, int imageID, int maxIndices);

/* Called by the initialisation function of generated C with the class
   hash table, the slot-name hash table, the class id map and the number
   of class ids. A program built from generated C defines it, installing
   the compiled tables in the environment's class data without freeing or
   reallocating them; this system only declares it. */
void ObjectsRunTimeInitialize(void *theEnv, struct defclass **classTable, struct slotName **slotNameTable,
                              struct defclass **classIDMap, unsigned maxClassID);

#endif
