/*
 * Constraint records: the shared-record table, the checking switches and
 * their commands.
 */

#include "constrnt.h"

#include <utility>

#include "argacces.h"
#include "evaluatn.h"
#include "extnfunc.h"
#include "memalloc.h"
#include "router.h"
#include "symbol.h"

namespace
  {
   void DeallocateConstraintData(void *theEnv);
   void ReturnConstraintShell(void *theEnv, struct constraintRecord *theConstraint);
   intBool SetCheckingFromArgument(void *theEnv, const char *functionName, intBool *flag);
  }

/* Allocates the constraint record, the empty shared-record table and
   registers the checking commands. */
void InitializeConstraints(void *theEnv)
  {
   // The data record has to be allocated first, because each later statement that uses
   // ConstraintData looks it up. The deallocation function is registered with it and gives back
   // the table created below.
   AllocateEnvironmentData(theEnv, CONSTRAINT_DATA, sizeof(struct constraintData),
                           DeallocateConstraintData);
   ConstraintData(theEnv)->StaticConstraintChecking = TRUE;

   struct constraintRecord **table = (struct constraintRecord **)
     genalloc(theEnv, sizeof(struct constraintRecord *) * SIZE_CONSTRAINT_HASH);
   // An empty bucket must be a null pointer: AddConstraint, ForEachConstraint and the teardown
   // walk a chain until they meet one.
   for (int i = 0; i < SIZE_CONSTRAINT_HASH; i++)
     { table[i] = nullptr; }
   ConstraintData(theEnv)->ConstraintHashtable = table;

   DEFINE_FUNCTION(theEnv, "get-dynamic-constraint-checking", 'b',
                      GetDynamicConstraintCheckingCommand, "00");
   DEFINE_FUNCTION(theEnv, "set-dynamic-constraint-checking", 'b',
                      SetDynamicConstraintCheckingCommand, "11");
   DEFINE_FUNCTION(theEnv, "get-static-constraint-checking", 'b',
                      GetStaticConstraintCheckingCommand, "00");
   DEFINE_FUNCTION(theEnv, "set-static-constraint-checking", 'b',
                      SetStaticConstraintCheckingCommand, "11");
  }

namespace
  {
   /* The records of the table own no lists: those are shared expressions,
      which the expression module frees with its table. */
   void DeallocateConstraintData(void *theEnv)
     {
      struct constraintData *data = ConstraintData(theEnv);
      if (data->ConstraintHashtable != nullptr)
        {
         for (int i = 0; i < SIZE_CONSTRAINT_HASH; i++)
           {
            struct constraintRecord *tmp = data->ConstraintHashtable[i];
            while (tmp != nullptr)
              {
               // ReturnConstraintShell frees the record, so the link to the rest of the chain has
               // to be read before the call.
               struct constraintRecord *next = tmp->next;
               ReturnConstraintShell(theEnv, tmp);
               tmp = next;
              }
           }
         genfree(theEnv, data->ConstraintHashtable,
                 sizeof(struct constraintRecord *) * SIZE_CONSTRAINT_HASH);
        }
      // The records of an image are one block and go back in one call, with the size computed from
      // NumberOfConstraints. That count must still be the one the array was allocated with.
      if ((data->LoadedConstraints != nullptr) && (data->NumberOfConstraints > 0))
        {
         genfree(theEnv, data->LoadedConstraints,
                 sizeof(struct constraintRecord) * data->NumberOfConstraints);
        }
     }

   /* Returns a record and its multifield records, leaving their lists. */
   void ReturnConstraintShell(void *theEnv, struct constraintRecord *theConstraint)
     { ReturnStructChain(theEnv, theConstraint, &constraintRecord::multifield); }

   /* The common part of the two setters: the symbol FALSE turns a switch
      off, any other value on; a wrong argument count changes nothing. */
   intBool SetCheckingFromArgument(void *theEnv, const char *functionName, intBool *flag)
     {
      // The old setting is the answer on both paths, so it is read before the switch can change.
      // With the switch on, passing FALSE answers TRUE and turns it off; passing FALSE again
      // answers FALSE.
      intBool previous = *flag;
      if (EnvArgCountCheck(theEnv, functionName, EXACTLY, 1) == -1)
        { return previous; }

      DATA_OBJECT arg;
      // The argument may have any type. The string "FALSE" and the integer 0 both turn the switch
      // on, since the test wants the type SYMBOL as well as the FALSE node itself.
      EnvRtnUnknown(theEnv, 1, &arg);
      *flag = ! ((GetType(arg) == SYMBOL) && (GetValue(arg) == EnvFalseSymbol(theEnv)));
      return previous;
     }

   // Expects lists that the record still owns. Running it twice on one record would hand shared
   // expressions to ReturnExpression, which is meant here for the linked originals.
   void SetListsShared(void *theEnv, struct constraintRecord *theConstraint)
     {
      // The array holds the addresses of the fields, not their values, so that the loop can store
      // the shared expression back into the record.
      struct expr **lists[] =
        { &theConstraint->allowedClassList, &theConstraint->restrictionList,
          &theConstraint->minValue, &theConstraint->maxValue,
          &theConstraint->minFields, &theConstraint->maxFields };
      for (struct expr **list : lists)
        {
         if (*list == nullptr) continue;
         // The shared expression is obtained while the original list still exists; only then is
         // the original freed. ReleaseSharedLists later gives up the use taken here.
         struct expr *shared = AddHashedExpression(theEnv, *list);
         ReturnExpression(theEnv, *list);
         *list = shared;
        }
     }

   /* Replaces the lists of a record and of its multifield records by shared
      packed copies. The multifield records take the record's bucket so that
      they too are known to hold shared lists. */
   void InstallInBucket(void *theEnv, struct constraintRecord *theConstraint, int bucket)
     {
      for (; theConstraint != nullptr; theConstraint = theConstraint->multifield)
        {
         SetListsShared(theEnv, theConstraint);
         theConstraint->bucket = bucket;
        }
     }

   // Counterpart of SetListsShared for one record. The fields keep their old pointers, so after
   // this call the lists must not be read through the record.
   void ReleaseSharedLists(void *theEnv, struct constraintRecord *theConstraint)
     {
      struct expr *lists[] =
        { theConstraint->allowedClassList, theConstraint->restrictionList,
          theConstraint->minValue, theConstraint->maxValue,
          theConstraint->minFields, theConstraint->maxFields };
      for (struct expr *list : lists)
        {
         if (list != nullptr) RemoveHashedExpression(theEnv, list);
        }
     }

   // Adds the hash of each element to sum and advances the caller's position, which makes the
   // order of elements count. An empty list changes neither sum nor position.
   unsigned long HashExpressionList(struct expr *list, unsigned long sum, int *position)
     {
      for (; list != nullptr; list = list->nextArg)
        { sum += GetAtomicHashValue(list->type, list->value, (*position)++); }
      return sum;
     }

   // Compares types and value pointers element by element, so the lists (a b) and (b a) differ.
   // Nested argument lists are not looked at.
   intBool SameExpressionList(struct expr *list1, struct expr *list2)
     {
      for (; (list1 != nullptr) && (list2 != nullptr);
           list1 = list1->nextArg, list2 = list2->nextArg)
        {
         if ((list1->type != list2->type) || (list1->value != list2->value))
           { return FALSE; }
        }
      // The loop stops at the end of the shorter list. For (a b) against (a), one pointer is still
      // set here and the answer is FALSE; two empty lists are equal.
      return ((list1 == nullptr) && (list2 == nullptr));
     }

   // A flag added to constraintRecord has to be added here too, or AddConstraint would merge
   // records that differ in that flag alone.
   intBool SameFlags(struct constraintRecord *c1, struct constraintRecord *c2)
     {
      return ((c1->anyAllowed == c2->anyAllowed) &&
              (c1->symbolsAllowed == c2->symbolsAllowed) &&
              (c1->stringsAllowed == c2->stringsAllowed) &&
              (c1->floatsAllowed == c2->floatsAllowed) &&
              (c1->integersAllowed == c2->integersAllowed) &&
              (c1->instanceNamesAllowed == c2->instanceNamesAllowed) &&
              (c1->instanceAddressesAllowed == c2->instanceAddressesAllowed) &&
              (c1->externalAddressesAllowed == c2->externalAddressesAllowed) &&
              (c1->factAddressesAllowed == c2->factAddressesAllowed) &&
              (c1->voidAllowed == c2->voidAllowed) &&
              (c1->anyRestriction == c2->anyRestriction) &&
              (c1->symbolRestriction == c2->symbolRestriction) &&
              (c1->stringRestriction == c2->stringRestriction) &&
              (c1->floatRestriction == c2->floatRestriction) &&
              (c1->integerRestriction == c2->integerRestriction) &&
              (c1->allowedClassesRestriction == c2->allowedClassesRestriction) &&
              (c1->instanceNameRestriction == c2->instanceNameRestriction) &&
              (c1->multifieldsAllowed == c2->multifieldsAllowed) &&
              (c1->singlefieldsAllowed == c2->singlefieldsAllowed));
     }

   /* A record of a loaded binary image lies in the image's array. */
   intBool IsLoadedConstraint(void *theEnv, struct constraintRecord *theConstraint)
     {
      struct constraintData *data = ConstraintData(theEnv);
      if (data->LoadedConstraints == nullptr) return FALSE;
      // The upper bound is exclusive: with 10 loaded records, elements 0 to 9 match and the
      // address just past the array does not.
      return ((theConstraint >= data->LoadedConstraints) &&
              (theConstraint < data->LoadedConstraints + data->NumberOfConstraints));
     }
  }

int GetDynamicConstraintCheckingCommand(void *theEnv)
  {
   // The result of the count check is not used, so the current setting is answered either way.
   EnvArgCountCheck(theEnv, "get-dynamic-constraint-checking", EXACTLY, 0);
   return EnvGetDynamicConstraintChecking(theEnv);
  }

int SetDynamicConstraintCheckingCommand(void *theEnv)
  {
   return SetCheckingFromArgument(theEnv, "set-dynamic-constraint-checking",
                                  &ConstraintData(theEnv)->DynamicConstraintChecking);
  }

int GetStaticConstraintCheckingCommand(void *theEnv)
  {
   EnvArgCountCheck(theEnv, "get-static-constraint-checking", EXACTLY, 0);
   return EnvGetStaticConstraintChecking(theEnv);
  }

int SetStaticConstraintCheckingCommand(void *theEnv)
  {
   return SetCheckingFromArgument(theEnv, "set-static-constraint-checking",
                                  &ConstraintData(theEnv)->StaticConstraintChecking);
  }

intBool EnvSetDynamicConstraintChecking(void *theEnv, int value)
  {
   // The value is stored as given and the former setting is returned. Unlike the command, this
   // takes a plain integer, so 0 means off.
   return std::exchange(ConstraintData(theEnv)->DynamicConstraintChecking, value);
  }

intBool EnvGetDynamicConstraintChecking(void *theEnv)
  { return ConstraintData(theEnv)->DynamicConstraintChecking; }

intBool EnvSetStaticConstraintChecking(void *theEnv, int value)
  {
   return std::exchange(ConstraintData(theEnv)->StaticConstraintChecking, value);
  }

intBool EnvGetStaticConstraintChecking(void *theEnv)
  { return ConstraintData(theEnv)->StaticConstraintChecking; }

// Gives the bucket, 0 to 166, from the flags, the six lists and the multifield record. Everything
// hashed here is also compared by ConstraintCompare, so equal records land in the same bucket. The
// flag singlefieldsAllowed is compared but not hashed; records differing only there share a bucket
// and are told apart by the comparison.
unsigned long HashConstraint(struct constraintRecord *theConstraint)
  {
   struct weightedFlag
     {
      unsigned int set;
      unsigned long weight;
     };
   // The weights of the set flags are summed. A record without lists that has
   // factAddressesAllowed, anyRestriction and symbolRestriction set gets 79 + 59 + 61 = 199, and
   // 199 % 167 puts it in bucket 32.
   const weightedFlag flags[] =
     {
      { theConstraint->anyAllowed, 17 }, { theConstraint->symbolsAllowed, 5 },
      { theConstraint->stringsAllowed, 23 }, { theConstraint->floatsAllowed, 19 },
      { theConstraint->integersAllowed, 29 }, { theConstraint->instanceNamesAllowed, 31 },
      { theConstraint->instanceAddressesAllowed, 17 },
      { theConstraint->externalAddressesAllowed, 29 },
      { theConstraint->factAddressesAllowed, 79 }, { theConstraint->voidAllowed, 29 },
      { theConstraint->anyRestriction, 59 }, { theConstraint->symbolRestriction, 61 },
      { theConstraint->stringRestriction, 3 }, { theConstraint->floatRestriction, 37 },
      { theConstraint->integerRestriction, 9 },
      { theConstraint->allowedClassesRestriction, 11 },
      { theConstraint->instanceNameRestriction, 7 },
      { theConstraint->multifieldsAllowed, 29 }
     };

   unsigned long sum = 0;
   for (const weightedFlag &flag : flags)
     {
      if (flag.set) sum += flag.weight;
     }

   // One position runs through all six lists, so the second list continues where the first
   // stopped. Since empty lists do not advance it, a lone constant hashes alike in minValue and in
   // maxValue; ConstraintCompare separates those cases.
   int position = 0;
   sum = HashExpressionList(theConstraint->allowedClassList, sum, &position);
   sum = HashExpressionList(theConstraint->restrictionList, sum, &position);
   sum = HashExpressionList(theConstraint->minValue, sum, &position);
   sum = HashExpressionList(theConstraint->maxValue, sum, &position);
   sum = HashExpressionList(theConstraint->minFields, sum, &position);
   sum = HashExpressionList(theConstraint->maxFields, sum, &position);

   // The recursive call returns a value already reduced to a bucket number. It is added to the
   // sum, and the total is reduced again below.
   if (theConstraint->multifield != nullptr)
     { sum += HashConstraint(theConstraint->multifield); }

   return sum % SIZE_CONSTRAINT_HASH;
  }

intBool ConstraintCompare(struct constraintRecord *constraint1,
                          struct constraintRecord *constraint2)
  {
   if (! SameFlags(constraint1, constraint2)) return FALSE;
   if (! SameExpressionList(constraint1->allowedClassList, constraint2->allowedClassList) ||
       ! SameExpressionList(constraint1->restrictionList, constraint2->restrictionList) ||
       ! SameExpressionList(constraint1->minValue, constraint2->minValue) ||
       ! SameExpressionList(constraint1->maxValue, constraint2->maxValue) ||
       ! SameExpressionList(constraint1->minFields, constraint2->minFields) ||
       ! SameExpressionList(constraint1->maxFields, constraint2->maxFields))
     { return FALSE; }

   // If either record lacks a multifield record, the two match only when both lack it. Past this
   // test both pointers are set and the recursion is valid.
   if ((constraint1->multifield == nullptr) || (constraint2->multifield == nullptr))
     { return (constraint1->multifield == constraint2->multifield); }
   return ConstraintCompare(constraint1->multifield, constraint2->multifield);
  }

// After this call the caller must use the returned pointer, because the record passed in may have
// been freed in favour of an equal one.
struct constraintRecord *AddConstraint(void *theEnv, struct constraintRecord *theConstraint)
  {
   if ((theConstraint == nullptr) || IsLoadedConstraint(theEnv, theConstraint)) return theConstraint;

   /* Handing in a record that is shared already adds a use of it, rather
      than freeing the record that the table holds. */
   if (theConstraint->bucket >= 0)
     {
      theConstraint->count++;
      return theConstraint;
     }

   // The hash is taken while the record still has its own linked lists. It selects the one chain
   // where an equal record can be.
   unsigned long hashValue = HashConstraint(theConstraint);
   struct constraintData *data = ConstraintData(theEnv);
   for (struct constraintRecord *tmp = data->ConstraintHashtable[hashValue];
        tmp != nullptr; tmp = tmp->next)
     {
      if (ConstraintCompare(theConstraint, tmp))
        {
         // The table's record gains the caller's use, and the duplicate is freed together with its
         // lists, which it still owns because its bucket is negative.
         tmp->count++;
         ReturnConstraintRecord(theEnv, theConstraint);
         return tmp;
        }
     }

   // No equal record exists, so this one becomes the shared one. Its count starts at 1 for the
   // caller's use, and it goes to the head of the chain, which makes the newest record the first
   // one ForEachConstraint meets in the bucket.
   InstallInBucket(theEnv, theConstraint, (int) hashValue);
   theConstraint->count = 1;
   theConstraint->next = data->ConstraintHashtable[hashValue];
   data->ConstraintHashtable[hashValue] = theConstraint;
   return theConstraint;
  }

void RemoveConstraint(void *theEnv, struct constraintRecord *theConstraint)
  {
   if ((theConstraint == nullptr) || IsLoadedConstraint(theEnv, theConstraint)) return;

   // An unshared record has no uses to count and is in no chain, so it is freed at once.
   if (theConstraint->bucket < 0)
     {
      ReturnConstraintRecord(theEnv, theConstraint);
      return;
     }
   if (theConstraint->bucket >= SIZE_CONSTRAINT_HASH) return;

   // Walking by the address of the link rather than by record lets the first record of a bucket be
   // unlinked in the same way as a later one.
   struct constraintRecord **link = &ConstraintData(theEnv)->ConstraintHashtable[theConstraint->bucket];
   while ((*link != nullptr) && (*link != theConstraint))
     { link = &(*link)->next; }
   // A record can carry a bucket number without being in the chain: InstallConstraintRecord sets
   // the number but does not link, and multifield records get the number of their owner. Such a
   // record is left as it is.
   if (*link == nullptr) return;

   // A record in the table has at least one use, since AddConstraint starts it at 1 and the last
   // removal unlinks it. A count of 2 drops to 1 and the record stays; a count of 1 drops to 0 and
   // it goes.
   VORTE_ASSERT(theConstraint->count > 0);
   if (--theConstraint->count > 0) return;

   *link = theConstraint->next;
   // The shared lists are released before the shell is freed, because their pointers are read from
   // the record and its multifield records.
   DeinstallConstraintRecord(theEnv, theConstraint);
   ReturnConstraintShell(theEnv, theConstraint);
  }

// Shares the lists and sets the bucket without entering the record in the table or setting its
// count. The record must not be null, since HashConstraint reads it at once, and its lists must
// still be its own.
void InstallConstraintRecord(void *theEnv, struct constraintRecord *theConstraint)
  {
   InstallInBucket(theEnv, theConstraint, (int) HashConstraint(theConstraint));
  }

// Releases the lists of the record and of its multifield records but leaves bucket unchanged. A
// later ReturnConstraintRecord therefore skips those lists and frees the records alone.
void DeinstallConstraintRecord(void *theEnv, struct constraintRecord *theConstraint)
  {
   for (; theConstraint != nullptr; theConstraint = theConstraint->multifield)
     { ReleaseSharedLists(theEnv, theConstraint); }
  }

void ReturnConstraintRecord(void *theEnv, struct constraintRecord *theConstraint)
  {
   if (theConstraint == nullptr) return;
   for (struct constraintRecord *tmp = theConstraint; tmp != nullptr; tmp = tmp->multifield)
     {
      // A non-negative bucket marks lists that are shared expressions, not owned ones. Passing
      // them to ReturnExpression would free storage that other records may be using. The test is
      // made for each multifield record separately.
      if (tmp->bucket >= 0) continue;
      ReturnExpression(theEnv, tmp->allowedClassList);
      ReturnExpression(theEnv, tmp->restrictionList);
      ReturnExpression(theEnv, tmp->minValue);
      ReturnExpression(theEnv, tmp->maxValue);
      ReturnExpression(theEnv, tmp->minFields);
      ReturnExpression(theEnv, tmp->maxFields);
     }
   // The shells go last, because the loop above still needs the multifield links to reach every
   // record.
   ReturnConstraintShell(theEnv, theConstraint);
  }
