#ifndef VORTE_CONSTRNT_H
#define VORTE_CONSTRNT_H

/*
 * Constraint records: the values a slot, a variable or an argument may take
 * (types, allowed constants, allowed classes, numeric ranges, cardinality).
 *
 * A record is unshared from creation (bucket -1) and owns its linked lists.
 * AddConstraint makes it shared: equal records are then one record in a
 * 167-bucket table, counted by use, whose lists are shared packed
 * expressions. A shared record must never be changed; code that needs a
 * different record copies it first (CopyConstraintRecord).
 *
 * This module also keeps the static and dynamic checking switches and
 * their four commands.
 */

#include "envrnmnt.h"
#include "expressn.h"

#define SIZE_CONSTRAINT_HASH 167

struct constraintRecord
  {
   unsigned int anyAllowed : 1;
   unsigned int symbolsAllowed : 1;
   unsigned int stringsAllowed : 1;
   unsigned int floatsAllowed : 1;
   unsigned int integersAllowed : 1;
   unsigned int instanceNamesAllowed : 1;
   unsigned int instanceAddressesAllowed : 1;
   unsigned int externalAddressesAllowed : 1;
   unsigned int factAddressesAllowed : 1;
   unsigned int voidAllowed : 1;
   unsigned int anyRestriction : 1;
   unsigned int symbolRestriction : 1;
   unsigned int stringRestriction : 1;
   unsigned int floatRestriction : 1;
   unsigned int integerRestriction : 1;
   unsigned int allowedClassesRestriction : 1;
   unsigned int instanceNameRestriction : 1;
   unsigned int multifieldsAllowed : 1;
   unsigned int singlefieldsAllowed : 1;
   unsigned short bsaveIndex;
   struct expr *allowedClassList;
   struct expr *restrictionList;
   /* Element k of minValue and element k of maxValue form one range; the
      symbols -oo and +oo stand for an open end. minFields and maxFields
      hold the cardinality ranges in the same form. */
   struct expr *minValue;
   struct expr *maxValue;
   struct expr *minFields;
   struct expr *maxFields;
   /* The record that applies to the fields of a multifield value. */
   struct constraintRecord *multifield;
   struct constraintRecord *next;
   int bucket;
   int count;
  };

typedef struct constraintRecord CONSTRAINT_RECORD;

struct constraintData
  {
   struct constraintRecord **ConstraintHashtable;
   intBool StaticConstraintChecking;
   intBool DynamicConstraintChecking;
   /* The records of a loaded binary image: an array of NumberOfConstraints
      records taken with genalloc. They are not in the hash table. */
   struct constraintRecord *LoadedConstraints;
   unsigned long NumberOfConstraints;
  };

inline struct constraintData *ConstraintData(void *theEnv)
  { return (struct constraintData *) GetEnvironmentData(theEnv, CONSTRAINT_DATA); }

/* Calls action on every shared record, bucket by bucket and in chain
   order, the order in which binary images and generated C number them. */
template <typename Action>
void ForEachConstraint(void *theEnv, Action action)
  {
   struct constraintRecord **table = ConstraintData(theEnv)->ConstraintHashtable;
   for (int i = 0; i < SIZE_CONSTRAINT_HASH; i++)
     {
      for (struct constraintRecord *c = table[i]; c != nullptr; c = c->next)
        { action(c); }
     }
  }

void InitializeConstraints(void *theEnv);

int GetDynamicConstraintCheckingCommand(void *theEnv);
int SetDynamicConstraintCheckingCommand(void *theEnv);
int GetStaticConstraintCheckingCommand(void *theEnv);
int SetStaticConstraintCheckingCommand(void *theEnv);
intBool EnvSetDynamicConstraintChecking(void *theEnv, int value);
intBool EnvGetDynamicConstraintChecking(void *theEnv);
intBool EnvSetStaticConstraintChecking(void *theEnv, int value);
intBool EnvGetStaticConstraintChecking(void *theEnv);

/* Sharing. AddConstraint takes over the given record and returns the one
   to use instead (a shared record gains one use); RemoveConstraint drops
   one use. A record of a loaded image is left alone by both. */
struct constraintRecord *AddConstraint(void *theEnv, struct constraintRecord *theConstraint);
void RemoveConstraint(void *theEnv, struct constraintRecord *theConstraint);
unsigned long HashConstraint(struct constraintRecord *theConstraint);
intBool ConstraintCompare(struct constraintRecord *constraint1,
                          struct constraintRecord *constraint2);
void InstallConstraintRecord(void *theEnv, struct constraintRecord *theConstraint);
void DeinstallConstraintRecord(void *theEnv, struct constraintRecord *theConstraint);
/* Frees a record, its multifield record and, when the record is unshared,
   its lists. */
void ReturnConstraintRecord(void *theEnv, struct constraintRecord *theConstraint);

#endif
