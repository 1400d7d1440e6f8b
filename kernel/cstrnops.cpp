/*
 * Intersection and union of constraint records.
 *
 * Neither operation changes its arguments, which may be shared records:
 * where a record that allows any type (or restricts any value) counts as
 * allowing (restricting) each type, the flags are expanded into local
 * copies, never into the record.
 */

#include "cstrnops.h"

#include <unordered_set>

#include "cstrnchk.h"
#include "cstrnutl.h"
#include "exprnops.h"
#include "memalloc.h"

namespace
  {
   /* The type flags of a record, all of them when it allows any type. */
   unsigned int ExpandedTypeFlags(struct constraintRecord *c)
     { return c->anyAllowed ? ALL_TYPE_FLAGS : GetTypeFlags(c); }

   /* The value restrictions of a record, all of them when it restricts
      any value. */
   unsigned int ExpandedValueRestrictions(struct constraintRecord *c)
     { return c->anyRestriction ? VALUE_RESTRICTION_FLAGS : GetValueRestrictionFlags(c); }

   // With useValue clear, theValue is ignored and the question is only whether the list has a
   // constant of this type.
   intBool FindItemInExpression(int theType, void *theValue, intBool useValue,
                                struct expr *theList)
     {
      for (; theList != nullptr; theList = theList->nextArg)
        {
         if ((theList->type == theType) && ((! useValue) || (theList->value == theValue)))
           { return TRUE; }
        }
      return FALSE;
     }

   void PushConstant(void *theEnv, struct expr **theList, struct expr *item)
     {
      // Makes a new node from type and value alone, so the list that the item comes from stays
      // untouched.
      struct expr *tmp = GenConstant(theEnv, item->type, item->value);
      // The new node goes in front, so repeated calls build a list in reverse: a, then b, gives (b
      // a). Given the address of a link inside a list, it inserts at that place.
      tmp->nextArg = *theList;
      *theList = tmp;
     }

   /* Leaves the record allowing no type at all. */
   void ClearAllTypes(struct constraintRecord *rv)
     {
      SetAnyAllowedFlags(rv, TRUE);
      rv->anyAllowed = FALSE;
     }

   /* A record without numeric ranges can hold no float or integer. */
   void DisallowNumbers(struct constraintRecord *rv)
     {
      // While anyAllowed is set the single flags are not consulted, so it must first be expanded
      // into them, or clearing two of them would change nothing.
      if (rv->anyAllowed) SetAnyAllowedFlags(rv, FALSE);
      rv->floatsAllowed = FALSE;
      rv->integersAllowed = FALSE;
     }

   // Returns the address of the list head, so that callers can replace the list as well as read
   // it. With range set the value ranges are meant, otherwise the limits on the number of fields.
   struct expr **MinimumList(struct constraintRecord *c, intBool range)
     { return range ? &c->minValue : &c->minFields; }

   struct expr **MaximumList(struct constraintRecord *c, intBool range)
     { return range ? &c->maxValue : &c->maxFields; }

   void ReplaceNumericLists(void *theEnv, struct constraintRecord *rv, intBool range,
                            struct expr *minList, struct expr *maxList)
     {
      // The record gives up its present lists and takes over the new ones. It must therefore be
      // the result being built, not one of the arguments.
      ReturnExpression(theEnv, *MinimumList(rv, range));
      ReturnExpression(theEnv, *MaximumList(rv, range));
      *MinimumList(rv, range) = minList;
      *MaximumList(rv, range) = maxList;
     }

   /* The types whose values an allowed-values list can restrict. */
   const int valueTypes[] = { SYMBOL, STRING, FLOAT, INTEGER, INSTANCE_NAME };

   /* A restricted type stays allowed only while the allowed-values list
      holds a value of it; an empty list under anyRestriction admits
      nothing. */
   void UpdateRestrictionFlags(struct constraintRecord *rv)
     {
      // Has to come before the flags are read below, so that they are taken from the cleared
      // record.
      if (rv->anyRestriction && (rv->restrictionList == nullptr)) ClearAllTypes(rv);

      unsigned int allowed = GetTypeFlags(rv);
      unsigned int restricted = GetValueRestrictionFlags(rv) & allowed;
      for (int theType : valueTypes)
        {
         unsigned int flag = ConstraintTypeFlags(theType);
         // With symbols and integers allowed and both restricted, a list that holds only 3 keeps
         // integers and drops symbols, since no symbol could pass any more.
         if ((restricted & flag) &&
             ! FindItemInExpression(theType, nullptr, FALSE, rv->restrictionList))
           { allowed &= ~flag; }
        }
      SetTypeFlags(rv, allowed);
     }

   void IntersectAllowedTypes(struct constraintRecord *c1, struct constraintRecord *c2,
                              struct constraintRecord *rv)
     {
      // The new result record is left as it was created, allowing any type.
      if (c1->anyAllowed && c2->anyAllowed) return;
      rv->anyAllowed = FALSE;
      // Any type together with symbols and integers gives symbols and integers, because the first
      // side counts as all flags.
      SetTypeFlags(rv, ExpandedTypeFlags(c1) & ExpandedTypeFlags(c2));
     }

   void IntersectRestrictionFlags(struct constraintRecord *c1, struct constraintRecord *c2,
                                  struct constraintRecord *rv)
     {
      // One side that restricts every type is enough for the result to do so too. The single flags
      // are then not needed, as the value check accepts either.
      if (c1->anyRestriction || c2->anyRestriction)
        {
         rv->anyRestriction = TRUE;
         return;
        }
      rv->anyRestriction = FALSE;
      // A value must satisfy both records, so a type is restricted as soon as one of them
      // restricts it.
      SetValueRestrictionFlags(rv, GetValueRestrictionFlags(c1) | GetValueRestrictionFlags(c2));
      rv->allowedClassesRestriction = (c1->allowedClassesRestriction ||
                                       c2->allowedClassesRestriction);
     }

   /* The elements of both lists that both records admit, the first list's
      first; the result is in reverse order of collection. */
   struct expr *IntersectLists(void *theEnv, struct expr *list1, struct expr *list2,
                               struct constraintRecord *c1, struct constraintRecord *c2,
                               intBool (*admits)(void *, int, void *, struct constraintRecord *))
     {
      struct expr *result = nullptr;
      // With (a b c) and (b c d) as the allowed values, this pass drops a, which the second record
      // refuses, and collects (c b). The second pass finds b and c already taken and drops d.
      for (struct expr *tmp = list1; tmp != nullptr; tmp = tmp->nextArg)
        {
         if (admits(theEnv, tmp->type, tmp->value, c1) && admits(theEnv, tmp->type, tmp->value, c2))
           { PushConstant(theEnv, &result, tmp); }
        }
      // The second list is needed too, since the records may restrict different types. If one
      // restricts symbols to a and the other integers to 3, each admits the other's constant and
      // both stay.
      for (struct expr *tmp = list2; tmp != nullptr; tmp = tmp->nextArg)
        {
         if (FindItemInExpression(tmp->type, tmp->value, TRUE, result)) continue;
         if (admits(theEnv, tmp->type, tmp->value, c1) && admits(theEnv, tmp->type, tmp->value, c2))
           { PushConstant(theEnv, &result, tmp); }
        }
      return result;
     }

   // Adds the environment parameter, so that IntersectLists can take this check and the one for
   // classes through the same function pointer.
   intBool AdmitsValue(void *, int theType, void *theValue, struct constraintRecord *c)
     { return CheckAllowedValuesConstraint(theType, theValue, c); }

   // Intersects each range of one record with each range of the other. The range 1 to 10 against 0
   // to 3 and 8 to 20 gives 1 to 3 and 8 to 10.
   void IntersectNumericExpressions(void *theEnv, struct constraintRecord *c1,
                                    struct constraintRecord *c2, struct constraintRecord *rv,
                                    intBool range)
     {
      struct expr *minList = nullptr, *maxList = nullptr;
      struct expr *lastMin = nullptr, *lastMax = nullptr;

      for (struct expr *min1 = *MinimumList(c1, range), *max1 = *MaximumList(c1, range);
           (min1 != nullptr) && (max1 != nullptr); min1 = min1->nextArg, max1 = max1->nextArg)
        {
         for (struct expr *min2 = *MinimumList(c2, range), *max2 = *MaximumList(c2, range);
              (min2 != nullptr) && (max2 != nullptr); min2 = min2->nextArg, max2 = max2->nextArg)
           {
            // Skips pairs with a gap between them. Ranges that only touch still share one number:
            // 1 to 5 and 5 to 9 give 5 to 5.
            if ((CompareNumbers(theEnv, max1->type, max1->value, min2->type, min2->value) == LESS_THAN) ||
                (CompareNumbers(theEnv, min1->type, min1->value, max2->type, max2->value) == GREATER_THAN))
              { continue; }

            // The overlap runs from the larger minimum to the smaller maximum.
            struct expr *larger =
              (CompareNumbers(theEnv, min1->type, min1->value, min2->type, min2->value) == GREATER_THAN)
              ? min1 : min2;
            struct expr *smaller =
              (CompareNumbers(theEnv, max1->type, max1->value, max2->type, max2->value) == LESS_THAN)
              ? max1 : max2;

            struct expr *newMin = GenConstant(theEnv, larger->type, larger->value);
            struct expr *newMax = GenConstant(theEnv, smaller->type, smaller->value);
            // Both lists grow at their ends in step, which keeps each minimum at the same position
            // as its maximum.
            if (lastMin == nullptr)
              {
               minList = newMin;
               maxList = newMax;
              }
            else
              {
               lastMin->nextArg = newMin;
               lastMax->nextArg = newMax;
              }
            lastMin = newMin;
            lastMax = newMax;
           }
        }

      if (minList != nullptr)
        { ReplaceNumericLists(theEnv, rv, range, minList, maxList); }
      else if (range)
        { DisallowNumbers(rv); }
      else
        {
         // No common number of fields means that no value of any type can match. Clearing
         // multifieldsAllowed also keeps IntersectConstraints from going on to the multifield
         // record.
         ClearAllTypes(rv);
         rv->singlefieldsAllowed = FALSE;
         rv->multifieldsAllowed = FALSE;
        }
     }

   // Tells whether constants of this type still have a meaning in the lists of the result.
   // UnionLists uses it to decide which ones to keep.
   intBool RestrictsType(int theType, struct constraintRecord *rv)
     {
      if (rv->anyRestriction) return TRUE;
      switch (theType)
        {
         case SYMBOL: return rv->symbolRestriction;
         case STRING: return rv->stringRestriction;
         case FLOAT: return rv->floatRestriction;
         case INTEGER: return rv->integerRestriction;
         case INSTANCE_ADDRESS: return rv->allowedClassesRestriction;
         // Instance names can be limited in two ways, by class or by name, and either one counts.
         case INSTANCE_NAME: return (rv->allowedClassesRestriction || rv->instanceNameRestriction);
         default: return FALSE;
        }
     }

   /* A constant of a restriction or class list, as the lists compare them:
      by type and atom. */
   struct ListItem
     {
      int type;
      void *value;

      bool operator==(const ListItem &other) const
        { return (type == other.type) && (value == other.value); }
     };

   // Built from the same two members that equality compares, so equal items have equal hashes. The
   // order within the set does not matter, since the result list is built in the order of the
   // walk.
   struct ListItemHash
     {
      size_t operator()(const ListItem &item) const
        { return std::hash<void *>()(item.value) ^ (size_t) item.type; }
     };

   /* The elements of both lists, each once, whose type the result
      restricts: the first list's first, the result in reverse order of
      collection. The elements taken are kept in a set, so that uniting
      the alternatives of a field one by one stays quadratic, not cubic. */
   struct expr *UnionLists(void *theEnv, struct expr *list1, struct expr *list2,
                           struct constraintRecord *rv)
     {
      struct expr *result = nullptr;
      std::unordered_set<ListItem, ListItemHash> taken;
      for (struct expr *theList : { list1, list2 })
        {
         for (; theList != nullptr; theList = theList->nextArg)
           {
            // A type that only one record restricts is unrestricted in the union, so its constants
            // are dropped: the symbol a united with any symbol gives any symbol. The restriction
            // flags of the result must be set before this runs.
            if (! RestrictsType(theList->type, rv)) continue;
            // The insertion reports whether the item was new, so (a b) and (b c) collect a, b and
            // c once each and give (c b a).
            if (taken.insert({ theList->type, theList->value }).second)
              { PushConstant(theEnv, &result, theList); }
           }
        }
      return result;
     }

   int Compare(void *theEnv, struct expr *e1, struct expr *e2)
     { return CompareNumbers(theEnv, e1->type, e1->value, e2->type, e2->value); }

   // Overwrites the number in place and leaves nextArg alone, so the node keeps its position in
   // the list.
   void SetNumber(struct expr *target, struct expr *source)
     {
      target->type = source->type;
      target->value = source->value;
     }

   /* Widens every pair that the range overlaps or touches; FALSE when there
      was none. */
   intBool WidenOverlappingPairs(void *theEnv, struct expr *addMin, struct expr *addMax,
                                 struct expr *minList, struct expr *maxList)
     {
      intBool widened = FALSE;
      // Only the minimum list is tested for its end, so both lists must have the same length.
      for (; minList != nullptr; minList = minList->nextArg, maxList = maxList->nextArg)
        {
         // The comparisons are strict, so a range that shares just an end point is widened too.
         // Ranges such as 1 to 3 and 4 to 6 share no number and stay apart, even for integers.
         if ((Compare(theEnv, addMax, minList) == LESS_THAN) ||
             (Compare(theEnv, addMin, maxList) == GREATER_THAN))
           { continue; }
         // Adding 2 to 6 to the pairs 1 to 3 and 5 to 7 gives 1 to 6 and 2 to 7. The pairs may
         // overlap afterwards, and JoinNeighbouringPairs resolves that.
         if (Compare(theEnv, addMin, minList) == LESS_THAN) SetNumber(minList, addMin);
         if (Compare(theEnv, addMax, maxList) == GREATER_THAN) SetNumber(maxList, addMax);
         widened = TRUE;
        }
      return widened;
     }

   /* Joins each pair with the following ones that it reaches. The pairs are
      in ascending order, so the later pair's maximum is never the smaller. */
   void JoinNeighbouringPairs(void *theEnv, struct expr *minList, struct expr *maxList)
     {
      // Reads through minList at once, so the lists must not be empty.
      while (minList->nextArg != nullptr)
        {
         struct expr *nextMin = minList->nextArg;
         struct expr *nextMax = maxList->nextArg;
         int order = Compare(theEnv, maxList, nextMin);
         // The current pair ends below the start of the next one, so it is finished and the walk
         // moves on.
         if ((order != GREATER_THAN) && (order != EQUAL))
           {
            minList = nextMin;
            maxList = nextMax;
            continue;
           }
         // The pair stays current after a join, so it is compared with the following one as well.
         // Continuing the example, 1 to 6 reaches 2 to 7 and becomes 1 to 7.
         SetNumber(maxList, nextMax);
         // The joined nodes are unlinked first and then released one by one, so the rest of the
         // lists stays in place.
         minList->nextArg = nextMin->nextArg;
         maxList->nextArg = nextMax->nextArg;
         rtn_struct(theEnv, expr, nextMin);
         rtn_struct(theEnv, expr, nextMax);
        }
     }

   /* Merges one range into a list of pairs kept in ascending order. */
   void UnionRangeMinMaxValueWithList(void *theEnv, struct expr *addMin, struct expr *addMax,
                                      struct expr **theMinList, struct expr **theMaxList)
     {
      // A range that lies wholly inside an existing pair changes nothing.
      for (struct expr *minList = *theMinList, *maxList = *theMaxList;
           minList != nullptr; minList = minList->nextArg, maxList = maxList->nextArg)
        {
         if ((Compare(theEnv, addMin, minList) != LESS_THAN) &&
             (Compare(theEnv, addMax, maxList) != GREATER_THAN))
           { return; }
        }

      // A range that meets no pair becomes a pair of its own. This is also how the first range
      // enters the empty lists, so they hold at least one pair when they are joined below.
      if (! WidenOverlappingPairs(theEnv, addMin, addMax, *theMinList, *theMaxList))
        {
         struct expr **minLink = theMinList, **maxLink = theMaxList;
         // No pair overlaps the range here, so each pair that starts no higher than addMax lies
         // wholly below it. Adding 5 to 7 to 1 to 3 and 10 to 12 steps over the first pair and
         // stops at the second.
         while ((*minLink != nullptr) && (Compare(theEnv, *minLink, addMax) != GREATER_THAN))
           {
            minLink = &(*minLink)->nextArg;
            maxLink = &(*maxLink)->nextArg;
           }
         // Both links have advanced equally far, so minimum and maximum are inserted at the same
         // position and the order stays ascending.
         PushConstant(theEnv, minLink, addMin);
         PushConstant(theEnv, maxLink, addMax);
        }

      JoinNeighbouringPairs(theEnv, *theMinList, *theMaxList);
     }

   // The record's own lists are only read, since the merge copies numbers into the nodes of the
   // result.
   void AddPairsToUnion(void *theEnv, struct constraintRecord *c, intBool range,
                        struct expr **minList, struct expr **maxList)
     {
      for (struct expr *theMin = *MinimumList(c, range), *theMax = *MaximumList(c, range);
           (theMin != nullptr) && (theMax != nullptr);
           theMin = theMin->nextArg, theMax = theMax->nextArg)
        { UnionRangeMinMaxValueWithList(theEnv, theMin, theMax, minList, maxList); }
     }

   void UnionNumericExpressions(void *theEnv, struct constraintRecord *c1,
                                struct constraintRecord *c2, struct constraintRecord *rv,
                                intBool range)
     {
      struct expr *minList = nullptr, *maxList = nullptr;
      // The ranges of both records go into one list that starts empty, so 1 to 5 and 3 to 9 come
      // out as 1 to 9.
      AddPairsToUnion(theEnv, c1, range, &minList, &maxList);
      AddPairsToUnion(theEnv, c2, range, &minList, &maxList);

      if (minList != nullptr)
        { ReplaceNumericLists(theEnv, rv, range, minList, maxList); }
      else if (range)
        { DisallowNumbers(rv); }
      else
        { SetAnyAllowedFlags(rv, TRUE); }
     }

   void UnionAllowedTypes(struct constraintRecord *c1, struct constraintRecord *c2,
                          struct constraintRecord *rv)
     {
      // If one side allows any type, so does the union, and the new record is left that way.
      if (c1->anyAllowed || c2->anyAllowed) return;
      rv->anyAllowed = FALSE;
      SetTypeFlags(rv, GetTypeFlags(c1) | GetTypeFlags(c2));
     }

   // A value needs to satisfy only one of the records, so a restriction survives only when both
   // have it.
   void UnionRestrictionFlags(struct constraintRecord *c1, struct constraintRecord *c2,
                              struct constraintRecord *rv)
     {
      if (c1->anyRestriction && c2->anyRestriction)
        {
         rv->anyRestriction = TRUE;
         return;
        }
      rv->anyRestriction = FALSE;
      // If one record restricts every type and the other only symbols, the result restricts
      // symbols alone. UnionLists then drops the first record's constants of other types.
      SetValueRestrictionFlags(rv, ExpandedValueRestrictions(c1) & ExpandedValueRestrictions(c2));
      rv->allowedClassesRestriction = (c1->allowedClassesRestriction &&
                                       c2->allowedClassesRestriction);
     }

   /* Without two records to combine the result is a copy of the one given,
      or the default record (with multifields for an intersection). */
   struct constraintRecord *TrivialCombination(void *theEnv, struct constraintRecord *c1,
                                               struct constraintRecord *c2,
                                               intBool multifieldsAllowed)
     {
      // A copy is made even when only one record is given, so that the result can be changed or
      // released without touching an argument.
      if (c1 != nullptr) return CopyConstraintRecord(theEnv, c1);
      if (c2 != nullptr) return CopyConstraintRecord(theEnv, c2);
      struct constraintRecord *rv = GetConstraintRecord(theEnv);
      rv->multifieldsAllowed = multifieldsAllowed;
      return rv;
     }
  }

struct constraintRecord *IntersectConstraints(void *theEnv, struct constraintRecord *c1,
                                              struct constraintRecord *c2)
  {
   // A missing record restricts nothing, so the other one decides the result. This also ends the
   // recursion through the multifield records.
   if ((c1 == nullptr) || (c2 == nullptr)) return TrivialCombination(theEnv, c1, c2, TRUE);

   struct constraintRecord *rv = GetConstraintRecord(theEnv);
   // The records agree neither on multifields nor on single fields, as when one takes only
   // multifields and the other only single fields. The result is then returned with anyAllowed
   // cleared, before any lists are combined.
   if ((c1->multifieldsAllowed != c2->multifieldsAllowed) &&
       (c1->singlefieldsAllowed != c2->singlefieldsAllowed))
     {
      rv->anyAllowed = FALSE;
      return rv;
     }

   rv->multifieldsAllowed = (c1->multifieldsAllowed && c2->multifieldsAllowed);
   rv->singlefieldsAllowed = (c1->singlefieldsAllowed && c2->singlefieldsAllowed);
   IntersectAllowedTypes(c1, c2, rv);
   IntersectRestrictionFlags(c1, c2, rv);
   rv->restrictionList = IntersectLists(theEnv, c1->restrictionList, c2->restrictionList,
                                        c1, c2, AdmitsValue);
   rv->allowedClassList = IntersectLists(theEnv, c1->allowedClassList, c2->allowedClassList,
                                         c1, c2, CheckAllowedClassesConstraint);
   // Must follow IntersectAllowedTypes, which sets the type flags as a whole and would undo the
   // clearing done here when no range is left.
   IntersectNumericExpressions(theEnv, c1, c2, rv, TRUE);
   IntersectNumericExpressions(theEnv, c1, c2, rv, FALSE);
   // Comes after the flags and the restriction list are final, since it drops the types for which
   // the list kept no value.
   UpdateRestrictionFlags(rv);

   if (rv->multifieldsAllowed)
     {
      rv->multifield = IntersectConstraints(theEnv, c1->multifield, c2->multifield);
      // If no element could ever match, the result takes no multifields either.
      if (UnmatchableConstraint(rv->multifield)) rv->multifieldsAllowed = FALSE;
     }
   return rv;
  }

// Builds a record that admits what either argument admits. The result may admit more, for instance
// when overlapping ranges are joined or a restriction that only one side has is dropped.
struct constraintRecord *UnionConstraints(void *theEnv, struct constraintRecord *c1,
                                          struct constraintRecord *c2)
  {
   if ((c1 == nullptr) || (c2 == nullptr)) return TrivialCombination(theEnv, c1, c2, FALSE);

   struct constraintRecord *rv = GetConstraintRecord(theEnv);
   rv->multifieldsAllowed = (c1->multifieldsAllowed || c2->multifieldsAllowed);
   UnionAllowedTypes(c1, c2, rv);
   // Must run before the two lists are united, since UnionLists reads these flags from the result
   // to decide which constants to keep.
   UnionRestrictionFlags(c1, c2, rv);

   rv->restrictionList = UnionLists(theEnv, c1->restrictionList, c2->restrictionList, rv);
   rv->allowedClassList = UnionLists(theEnv, c1->allowedClassList, c2->allowedClassList, rv);

   UnionNumericExpressions(theEnv, c1, c2, rv, TRUE);
   UnionNumericExpressions(theEnv, c1, c2, rv, FALSE);

   // When only one side has a multifield record, the recursive call returns a copy of it.
   if (rv->multifieldsAllowed)
     { rv->multifield = UnionConstraints(theEnv, c1->multifield, c2->multifield); }
   return rv;
  }

// Changes the given record in place, unlike the two operations above, so the caller must not pass
// one whose other users should keep the constant.
void RemoveConstantFromConstraint(void *theEnv, int theType, void *theValue,
                                  struct constraintRecord *theConstraint)
  {
   if (theConstraint == nullptr) return;

   // Holds the address of the link that leads to the current node, so removing the first node
   // needs no special case.
   struct expr **link = &theConstraint->restrictionList;
   while (*link != nullptr)
     {
      struct expr *tmp = *link;
      if ((tmp->type == theType) && (tmp->value == theValue))
        {
         *link = tmp->nextArg;
         // Cut off first, so that releasing the node does not take the rest of the list with it.
         // The walk then goes on and removes further matches too.
         tmp->nextArg = nullptr;
         ReturnExpression(theEnv, tmp);
        }
      else
        { link = &tmp->nextArg; }
     }
   // Removing the last value of a restricted type makes the type itself disallowed: with the list
   // (a 3) and symbols restricted, taking out a leaves no symbol that could pass.
   UpdateRestrictionFlags(theConstraint);
  }
