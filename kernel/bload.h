#ifndef VORTE_BLOAD_H
#define VORTE_BLOAD_H

/*
 * Loading binary images: the bload command, the four bload hook lists, the
 * clearing of a loaded image, the guard that forbids defining or deleting
 * constructs while an image is in effect, and the checked reading that
 * every image item uses.
 *
 * Reading is checked throughout. Every read is bounded by the end of the
 * file and, inside a section, by the section's own byte count; a short read
 * fails the load. Items check every count against the bytes that remain
 * before they allocate for it, and every index against the records it
 * names, before they store anything. A load that fails releases what it
 * made and leaves the environment as clear leaves it.
 */

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "envrnmnt.h"
#include "memalloc.h"

struct FunctionDefinition;
struct callFunctionItem;

/* How an expression node of one type code names a record of a construct
   kind (a deffunction or generic function called, a template, global or
   class referred to): the image holds the record's index among the
   records that kind loads, and the kind resolves it. FALSE for an index
   it does not hold; -1 resolves to none. */
typedef intBool (*BloadReferenceFunction)(void *theEnv, long index, void **value);

struct bloadData
  {
   const char *BinaryPrefixID;
   const char *BinaryVersionID;
   /* The functions of the image being loaded, by table index. */
   struct FunctionDefinition **FunctionArray;
   long FunctionCount;
   intBool BloadActive;
   struct callFunctionItem *BeforeBloadFunctions;
   struct callFunctionItem *AfterBloadFunctions;
   struct callFunctionItem *ClearBloadReadyFunctions;
   struct callFunctionItem *AbortBloadFunctions;
   /* Where reading stands in the file, the file's size and the end of the
      part being read: the end of the current section, else of the file. */
   long Position;
   long FileSize;
   long ReadLimit;
   BloadReferenceFunction ReferenceTypes[MAXIMUM_PRIMITIVES];
  };

inline struct bloadData *BloadData(void *theEnv)
  { return (struct bloadData *) GetEnvironmentData(theEnv, BLOAD_DATA); }

void InitializeBloadData(void *theEnv);
int BloadCommand(void *theEnv);
intBool EnvBload(void *theEnv, const char *fileName);
/* The clear function of a loaded image; FALSE when a clear-bload-ready hook
   refuses. */
intBool ClearBload(void *theEnv);

/* TRUE while a binary image is loaded. */
intBool Bloaded(void *theEnv);
/* The error construct parsers print instead of defining while an image is
   loaded. */
void CannotLoadWithBloadMessage(void *theEnv, const char *constructName);
/* Whether a construct parser must stop at once: no construct is added to a
   loaded image, though its syntax may still be checked. TRUE after the
   error naming the construct. */
intBool ConstructRefusedByBload(void *theEnv, const char *constructName);

/* Hook lists; the clear-bload-ready hooks answer FALSE to refuse. */
intBool AddBeforeBloadFunction(void *theEnv, const char *name, void (*func)(void *), int priority);
intBool AddAfterBloadFunction(void *theEnv, const char *name, void (*func)(void *), int priority);
intBool AddClearBloadReadyFunction(void *theEnv, const char *name, int (*func)(void *), int priority);
intBool AddAbortBloadFunction(void *theEnv, const char *name, void (*func)(void *), int priority);

void SetBloadReferenceType(void *theEnv, unsigned short type, BloadReferenceFunction resolve);
/* The value of a reference node of that type and index (see above). */
intBool BloadReference(void *theEnv, unsigned short type, long index, void **value);

/* Checked reading. StartBloadReading bounds the reads that follow by the
   size of the binary file just opened (GenOpenReadBinary), from its start.
   BloadSectionSize reads the byte count that begins a
   section and bounds the reads that follow by it; the caller reads all of
   the section. */
void StartBloadReading(void *theEnv);
intBool BloadSectionSize(void *theEnv, long *size);
intBool BloadReadLong(void *theEnv, long *value);
intBool BloadReadBytes(void *theEnv, void *buffer, std::size_t size);
/* TRUE when count records of recordSize bytes can still follow. */
intBool BloadRecordsFit(void *theEnv, long count, std::size_t recordSize);
/* Reads objcnt records of objsz bytes in chunks and hands each to objupdate
   with its index, in order; FALSE as soon as one is refused or the file
   ends early. */
intBool BloadandRefresh(void *theEnv, long objcnt, std::size_t objsz,
                        intBool (*objupdate)(void *, const unsigned char *, long));

/* The record arrays of a loaded image: zero-filled, none for a count of
   0. FALSE when the count is negative or count records of fileSize bytes
   can no longer follow in the file. */
intBool BloadAllocateRecords(void *theEnv, long count, std::size_t fileSize,
                             std::size_t memorySize, void **array);
void BloadFreeRecords(void *theEnv, void *array, long count, std::size_t memorySize);

template <typename Record>
inline intBool BloadAllocateArray(void *theEnv, long count, std::size_t fileSize, Record **array)
  { return BloadAllocateRecords(theEnv, count, fileSize, sizeof(Record), (void **) array); }

template <typename Record>
inline void BloadFreeArray(void *theEnv, Record *&array, long &count)
  {
   BloadFreeRecords(theEnv, array, count, sizeof(Record));
   array = nullptr;
   count = 0;
  }

/* A part of count texts in size bytes: each text takes one byte at least,
   and the bytes must still follow. */
inline intBool BloadTextsFit(void *theEnv, long count, long size)
  { return (count >= 0) && (count <= size) && BloadRecordsFit(theEnv, size, 1); }

/* Reads size bytes holding count texts, NUL-terminated ones or, when
   prefixed is set, ones led by a length byte, and hands each to
   store(index, text, length). Every text must end within the bytes and the
   texts must fill them exactly. */
template <typename Store>
intBool BloadTexts(void *theEnv, long count, long size, intBool prefixed, Store store)
  {
   if (size == 0) return (count == 0);

   char *buffer = (char *) genlongalloc(theEnv, (unsigned long) size);
   intBool ok = BloadReadBytes(theEnv, buffer, (std::size_t) size);
   long place = 0;
   for (long i = 0; ok && (i < count); i++)
     {
      if (place >= size)
        {
         ok = FALSE;
         break;
        }
      if (prefixed)
        {
         unsigned length = (unsigned char) buffer[place];
         if (place + 1 + (long) length > size) ok = FALSE;
         else
           {
            store(i, buffer + place + 1, length);
            place += 1 + (long) length;
           }
        }
      else
        {
         const char *end = (const char *) std::memchr(buffer + place, '\0', (std::size_t) (size - place));
         if (end == nullptr) ok = FALSE;
         else
           {
            store(i, buffer + place, (unsigned) (end - (buffer + place)));
            place = (long) (end - buffer) + 1;
           }
        }
     }
   if (place != size) ok = FALSE;
   genlongfree(theEnv, buffer, (unsigned long) size);
   return ok;
  }

/* The function of a table index of the image being loaded. */
intBool BloadFunction(void *theEnv, long index, struct FunctionDefinition **result);

/* The little-endian numbers whose bytes start at bytes. */
std::int32_t BloadInteger32(const void *bytes);
std::uint32_t BloadUnsigned32(const void *bytes);
std::uint16_t BloadUnsigned16(const void *bytes);
double BloadDouble(const void *bytes);

/* Element index of an array of count records, or none for -1; FALSE for
   any other index. */
template <typename Record>
inline intBool BloadElement(Record *array, long count, long index, Record **element)
  {
   if (index == -1)
     {
      *element = nullptr;
      return TRUE;
     }
   if ((index < 0) || (index >= count) || (array == nullptr)) return FALSE;
   *element = &array[index];
   return TRUE;
  }

/* The link to the next record of a list written in order: none (-1) or the
   record right after this one. A link anywhere else is refused, so a list
   read from an image always ends. */
template <typename Record>
inline intBool BloadNextElement(Record *array, long count, long index, long next, Record **element)
  {
   if ((next != -1) && (next != index + 1)) return FALSE;
   return BloadElement(array, count, next, element);
  }

#endif
