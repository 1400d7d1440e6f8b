#ifndef VORTE_BSAVE_H
#define VORTE_BSAVE_H

/*
 * Writing binary images: the registry of image items (one per construct
 * kind or network, each writing and reading sections of its own), the
 * marking of what an image needs, the queue of counts that items save for
 * an image already loaded, and the bsave command itself.
 *
 * Every number of an image is written field by field in little-endian
 * order, whatever the machine: a "long" is a signed 32-bit integer, a short
 * an unsigned 16-bit one, a float an IEEE 754 double. The same constructs
 * therefore give the same bytes in every process and on every build.
 *
 * The file's 16-byte header is written last: until everything else has
 * reached the file, its place holds zeros, so a failed or refused save
 * leaves no file that bload would accept.
 */

#include <cstdint>
#include <cstdio>

#include "envrnmnt.h"
#include "expressn.h"

/* One image item. The find function marks what the item needs and numbers
   its records; the writers write its expressions and its two sections; the
   readers read the sections back (FALSE when what they read is not a sound
   image, see bload.h) and the clear function releases what a load made. Any of them may be absent. */
struct BinaryItem
  {
   const char *name;
   void (*findFunction)(void *);
   intBool (*bloadStorageFunction)(void *);
   intBool (*bloadFunction)(void *);
   void (*clearFunction)(void *);
   void (*expressionFunction)(void *, FILE *);
   void (*bsaveStorageFunction)(void *, FILE *);
   void (*bsaveFunction)(void *, FILE *);
   int priority;
   struct BinaryItem *next;
  };

/* An entry of the count queue. */
struct BLOADCNTSV
  {
   long val;
   struct BLOADCNTSV *nxt;
  };

struct bsaveData
  {
   /* In descending priority: the order of the sections in the file. */
   struct BinaryItem *ListOfBinaryItems;
   /* The count queue, first in first out. */
   struct BLOADCNTSV *BloadCountSaveTop;
   struct BLOADCNTSV *BloadCountSaveTail;
   /* Set while an image is written when something of the environment
      cannot be represented in it: the file is then left without its
      header and bsave answers FALSE. */
   intBool SaveRefused;
  };

inline struct bsaveData *BsaveData(void *theEnv)
  { return (struct bsaveData *) GetEnvironmentData(theEnv, BSAVE_DATA); }

/* Item names and footers are NUL-padded fields of this size. */
#define BINARY_ITEM_NAME_SIZE 20

void InitializeBsaveData(void *theEnv);
int BsaveCommand(void *theEnv);
intBool EnvBsave(void *theEnv, const char *fileName);

/* Registers an item (the argument order differs from the field order). */
intBool AddBinaryItem(void *theEnv, const char *name, int priority,
                      void (*findFunction)(void *),
                      void (*expressionFunction)(void *, FILE *),
                      void (*bsaveStorageFunction)(void *, FILE *),
                      void (*bsaveFunction)(void *, FILE *),
                      intBool (*bloadStorageFunction)(void *),
                      intBool (*bloadFunction)(void *),
                      void (*clearFunction)(void *));
struct BinaryItem *GetBinaryItemList(void *theEnv);

/* Marks every function, atom and bit map an expression tree needs. */
void MarkNeededItems(void *theEnv, struct expr *theExpression);

/* The count queue: item find functions save the counts of a loaded image
   here before they overwrite them, and their data writers restore them. */
void SaveBloadCount(void *theEnv, long cnt);
void RestoreBloadCount(void *theEnv, long *cnt);

/* Makes the image being written unacceptable (see SaveRefused); the caller
   has reported why. */
void RefuseBsave(void *theEnv);

/* Field writers. */
void BsaveInteger32(FILE *fp, std::int32_t value);
void BsaveUnsigned32(FILE *fp, std::uint32_t value);
void BsaveUnsigned16(FILE *fp, std::uint16_t value);
void BsaveByte(FILE *fp, unsigned value);
/* The 8 bytes of the IEEE double. */
void BsaveDouble(FILE *fp, double value);
void BsaveZeros(FILE *fp, std::size_t count);
/* A text in a NUL-padded field of BINARY_ITEM_NAME_SIZE bytes. */
void BsaveNameField(FILE *fp, const char *text);

#endif
