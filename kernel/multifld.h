#ifndef VORTE_MULTIFLD_H
#define VORTE_MULTIFLD_H

/*
 * Multifield values: a counted array of fields with a busy count and the
 * evaluation depth at which it was made. A value that denotes a multifield
 * names a range of it by 0-based begin and end indexes. A multifield on the
 * ephemeral list (EnvCreateMultifield, AddToMultifieldList) is freed by the
 * first collection at a smaller depth that finds it not busy; the others
 * belong to their makers.
 */

#include "envrnmnt.h"

struct expr;
struct dataObject;

struct field
  {
   unsigned short type;
   void *value;
  };

struct multifield
  {
   long busyCount;
   short depth;
   long multifieldLength;
   struct multifield *next;
   struct field theFields[1];
  };

typedef struct field FIELD;
typedef struct field *FIELD_PTR;
typedef struct multifield SEGMENT;
typedef struct multifield *SEGMENT_PTR;
typedef struct multifield *MULTIFIELD_PTR;

/* Bytes added to the ephemeral estimate for a multifield of n fields. */
#define MULTIFIELD_EPHEMERAL_BYTES(n) (24UL + 8UL * (unsigned long) (n))

struct multifieldData
  {
   struct multifield *ListOfMultifields;
  };

inline struct multifieldData *MultifieldData(void *theEnv)
  { return (struct multifieldData *) GetEnvironmentData(theEnv, MULTIFIELD_DATA); }

/* Field access; positions are 1-based as in the host interface. */
#define GetMFLength(target) (((struct multifield *) (target))->multifieldLength)
#define GetMFPtr(target, index) (&(((struct field *) ((struct multifield *) (target))->theFields)[(index) - 1]))
#define SetMFType(target, index, value) (((struct field *) ((struct multifield *) (target))->theFields)[(index) - 1].type = (unsigned short) (value))
#define SetMFValue(target, index, val) (((struct field *) ((struct multifield *) (target))->theFields)[(index) - 1].value = (void *) (val))
#define GetMFType(target, index) (((struct field *) ((struct multifield *) (target))->theFields)[(index) - 1].type)
#define GetMFValue(target, index) (((struct field *) ((struct multifield *) (target))->theFields)[(index) - 1].value)

void InitializeMultifieldData(void *theEnv);
void *EnvCreateMultifield(void *theEnv, long size);
struct multifield *CreateMultifield2(void *theEnv, long size);
void ReturnMultifield(void *theEnv, struct multifield *theSegment);
void MultifieldInstall(void *theEnv, struct multifield *theSegment);
void MultifieldDeinstall(void *theEnv, struct multifield *theSegment);
void AddToMultifieldList(void *theEnv, struct multifield *theSegment);
void FlushMultifields(void *theEnv);
struct multifield *GetMultifieldList(void *theEnv);
struct multifield *DOToMultifield(void *theEnv, struct dataObject *theValue);
void DuplicateMultifield(void *theEnv, struct dataObject *dst, struct dataObject *src);
struct multifield *CopyMultifield(void *theEnv, struct multifield *src);
void StoreInMultifield(void *theEnv, struct dataObject *returnValue, struct expr *expptr,
                       int garbageSegment);
void *StringToMultifield(void *theEnv, const char *theString);
void *ImplodeMultifield(void *theEnv, struct dataObject *value);
void PrintMultifield(void *theEnv, const char *fileid, struct multifield *segment,
                     long begin, long end, int printParens);
intBool MultifieldDOsEqual(struct dataObject *dobj1, struct dataObject *dobj2);
intBool MultifieldsEqual(struct multifield *segment1, struct multifield *segment2);
unsigned long HashMultifield(struct multifield *theSegment, unsigned long theRange);

#endif
