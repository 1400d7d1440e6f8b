/*
 * Parses the object patterns of rules, works out which classes can match them, and places them in
 * a network whose nodes are shared between patterns. SetupObjectPatternStuff registers the
 * functions; a pattern is parsed, analysed and then placed, and may later be detached. The
 * candidate classes travel with the pattern as a bit map indexed by class id: a private working
 * map while parsing, then a counted bit-map atom in a parse node's userData, and finally the
 * classbmp of an alpha node. The analysis must run before placement, because it moves that atom to
 * an appended last node, which placement takes as the end of the pattern.
 */
#include "objrtbld.h"

#include <cstring>
#include <vector>

#include "classcom.h"
#include "classfun.h"
#include "classini.h"
#include "constrct.h"
#include "constrnt.h"
#include "cstrnchk.h"
#include "cstrnops.h"
#include "cstrnutl.h"
#include "engine.h"
#include "exprnops.h"
#include "exprnpsr.h"
#include "extnfunc.h"
#include "insfun.h"
#include "memalloc.h"
#include "objrtbin.h"
#include "objrtcmp.h"
#include "objrtfnx.h"
#include "objrtgen.h"
#include "objrtmch.h"
#include "pattern.h"
#include "pprint.h"
#include "prntutil.h"
#include "router.h"
#include "scanner.h"

#define OBJECT_PATTERN_INDICATOR "object"

/* Item positions of a multifield slot restriction that the network's
   8-bit fields can hold. */
#define OBJECT_ITEM_LIMIT 255

/*****************************************/
/* Class bit maps.                       */
/*****************************************/

struct classBitMap *NewClassBitMap(void *theEnv, int maxid, int set)
  {
   // ObjectLHSParse passes ClassIdCount - 1, which is -1 when there are no class ids; the map then
   // covers id 0 alone and stays empty.
   if (maxid == -1) maxid = 0;
   unsigned size = ClassBitMapSize((unsigned) maxid);
   struct classBitMap *bmp = (struct classBitMap *) gm2(theEnv, size);
   // The whole structure is cleared, padding included, because KeepClassBitMap hands it to
   // AddBitMap as a plain block of bytes; leftover bytes could make two equal sets look different.
   std::memset(bmp, 0, size);
   bmp->maxid = (unsigned short) maxid;
   if (set) InitializeClassBitMap(theEnv, bmp, TRUE);
   return bmp;
  }

void InitializeClassBitMap(void *theEnv, struct classBitMap *bmp, int set)
  {
   // Ids run from 0 to maxid inclusive, so maxid 7 needs one byte and maxid 8 needs two.
   std::memset(bmp->map, 0, bmp->maxid / 8u + 1u);
   if (! set) return;

   struct defclassData *data = DefclassData(theEnv);
   // The second bound matters for the map made when ClassIdCount is 0: its maxid is 0, yet there
   // is no entry 0 to read.
   for (unsigned id = 0; (id <= bmp->maxid) && (id < data->ClassIdCount); id++)
     {
      // An id may have no class, hence the null test. Abstract classes have no direct instances,
      // so they get no bit; neither do non-reactive classes nor those out of scope.
      struct defclass *cls = data->ClassById[id];
      if ((cls != nullptr) && (! cls->abstract) && cls->reactive && DefclassInScope(theEnv, cls, nullptr))
        { SetBitMap(bmp->map, id); }
     }
  }

void DeleteIntermediateClassBitMap(void *theEnv, struct classBitMap *bmp)
  {
   // The size is computed again from maxid, so maxid must still be what it was when NewClassBitMap
   // allocated the block.
   if (bmp != nullptr) rm(theEnv, bmp, ClassBitMapSize(bmp->maxid));
  }

// Registered as copyUserDataFunction. Copied parse nodes share the one atom and the count goes up,
// so the result must be given back through DeleteClassBitMap and its bits must not be edited.
void *CopyClassBitMap(void *, void *gset)
  {
   if (gset != nullptr) IncrementBitMapCount(gset);
   return gset;
  }

// Registered as returnUserDataFunction; gives up one count on the atom. Working maps that never
// became atoms go through DeleteIntermediateClassBitMap instead.
void DeleteClassBitMap(void *theEnv, void *gset)
  {
   if (gset != nullptr) DecrementBitMapCount(theEnv, (struct bitMapHashNode *) gset);
  }

// PlaceObjectPattern calls this with 1 and DetachObjectPattern with -1, so a class stays busy
// while an alpha node names it. Just the sign of offset counts: 2 still adds one, and 0 subtracts
// one.
void MarkBitMapClassesBusy(void *theEnv, struct bitMapHashNode *bmphn, int offset)
  {
   // During a clear the counts are left as they are, whatever the direction.
   if (ConstructData(theEnv)->ClearInProgress) return;

   struct classBitMap *bmp = BitMapOfAtom(bmphn);
   struct defclassData *data = DefclassData(theEnv);
   for (unsigned id = 0; id <= bmp->maxid; id++)
     {
      if (! BitMapHolds(bmp, id)) continue;
      struct defclass *cls = data->ClassById[id];
      VORTE_ASSERT(cls != nullptr);
      if (offset > 0) IncrementDefclassBusyCount(theEnv, cls);
      else DecrementDefclassBusyCount(theEnv, cls);
     }
  }

// Whole bytes are tested, so a bit set beyond maxid in the last byte would make the map count as
// non-empty; ids must be checked against maxid before they are set.
intBool EmptyClassBitMap(struct classBitMap *bmp)
  {
   for (unsigned i = 0; i <= bmp->maxid / 8u; i++)
     { if (bmp->map[i] != 0) return FALSE; }
   return TRUE;
  }

intBool IdenticalClassBitMap(struct classBitMap *cs1, struct classBitMap *cs2)
  {
   // Maps of different width are unequal even when they hold the same ids, so compare maps made
   // with the same maxid, as ReorderAndAnalyzeObjectPattern does.
   if (cs1->maxid != cs2->maxid) return FALSE;
   return (std::memcmp(cs1->map, cs2->map, cs1->maxid / 8u + 1u) == 0) ? TRUE : FALSE;
  }

// The result goes into cs1 and the loop follows the width of cs2. cs1 must be at least as wide,
// and ids of cs1 beyond the last byte of cs2 would survive the intersection. The callers here pass
// maps of equal maxid.
void IntersectClassBitMaps(struct classBitMap *cs1, struct classBitMap *cs2)
  {
   for (unsigned i = 0; i <= cs2->maxid / 8u; i++) cs1->map[i] = (char) (cs1->map[i] & cs2->map[i]);
  }

// As with the intersection, cs1 receives the result and must be at least as wide as cs2, or the
// loop writes past its end.
void UnionClassBitMaps(struct classBitMap *cs1, struct classBitMap *cs2)
  {
   for (unsigned i = 0; i <= cs2->maxid / 8u; i++) cs1->map[i] = (char) (cs1->map[i] | cs2->map[i]);
  }

struct classBitMap *PackClassBitMap(void *theEnv, struct classBitMap *oldset)
  {
   // Finds the highest id in the set. With maxid 20 and ids 3 and 9, newmax stops at 9 and the map
   // shrinks from three bytes to two; an empty set stops at 0.
   unsigned newmax = oldset->maxid;
   while ((newmax > 0) && (! BitMapHolds(oldset, newmax))) newmax--;
   // The caller must go on with the returned pointer: it is either the old map itself or a new
   // one, and in the second case the old map has been freed.
   if (newmax == oldset->maxid) return oldset;

   struct classBitMap *newset = NewClassBitMap(theEnv, (int) newmax, FALSE);
   // The bits above newmax in the last byte copied are already clear, since the search above
   // passed over them.
   std::memcpy(newset->map, oldset->map, newmax / 8u + 1u);
   DeleteIntermediateClassBitMap(theEnv, oldset);
   return newset;
  }

namespace
  {
   /* The packed map made a bit-map atom with one count for its holder;
      the working map is freed. */
   struct bitMapHashNode *KeepClassBitMap(void *theEnv, struct classBitMap *bmp)
     {
      // Packing gives equal sets the same width and bytes, so AddBitMap finds the same atom for
      // them. PlaceObjectPattern depends on this when it compares classbmp by pointer.
      bmp = PackClassBitMap(theEnv, bmp);
      struct bitMapHashNode *kept =
        (struct bitMapHashNode *) AddBitMap(theEnv, bmp, ClassBitMapSize(bmp->maxid));
      // This count belongs to whoever stores the pointer, here the userData of a parse node, and
      // is given up through DeleteClassBitMap.
      IncrementBitMapCount(kept);
      DeleteIntermediateClassBitMap(theEnv, bmp);
      return kept;
     }

   // Unlike CopyClassBitMap this duplicates the bits. It is used to get an editable map from an
   // atom, whose own bits may be shared with other patterns.
   struct classBitMap *CopyOfClassBitMap(void *theEnv, struct classBitMap *bmp)
     {
      struct classBitMap *copy = NewClassBitMap(theEnv, bmp->maxid, FALSE);
      std::memcpy(copy->map, bmp->map, bmp->maxid / 8u + 1u);
      return copy;
     }
  }

/*****************************************/
/* Parse nodes.                          */
/*****************************************/

namespace
  {
   bool IsMultifieldNode(struct lhsParseNode *theNode)
     { return (theNode->type == MULTI_VARIABLE) || (theNode->type == MULTI_WILDCARD); }

   bool IsSingleFieldNode(struct lhsParseNode *theNode)
     { return (theNode->type == SINGLE_VARIABLE) || (theNode->type == SINGLE_WILDCARD); }

   /* Frees one node with what hangs below it, not its right chain. */
   void ReturnOneNode(void *theEnv, struct lhsParseNode *theNode)
     {
      // ReturnLHSParseNodes frees a whole right chain, so the link is cut first; a caller that
      // still needs the next node must have read it before this call.
      theNode->right = nullptr;
      ReturnLHSParseNodes(theEnv, theNode);
     }

   struct lhsParseNode *FindRestriction(struct lhsParseNode *theList, struct symbolHashNode *slotName)
     {
      // Slot names are hashed symbols, so comparing pointers is enough to compare names.
      for (; theList != nullptr; theList = theList->right)
        { if (theList->slot == slotName) return theList; }
      return nullptr;
     }

   void NoMatchingObjectsError(void *theEnv)
     {
      PrintErrorIDFormatted(theEnv, "OBJRTBLD", 1, FALSE, "No objects of existing classes can satisfy pattern.\n");
     }

   void NoMatchingRestrictionError(void *theEnv, const char *restriction)
     {
      PrintErrorIDFormatted(theEnv, "OBJRTBLD", 2, FALSE,
                            "No objects of existing classes can satisfy %s restriction in object pattern.\n",
                            restriction);
     }
  }

/*****************************************/
/* The is-a restriction.                 */
/*****************************************/

namespace
  {
   /* The classes an or-term of an is-a field admits: every concrete,
      reactive class in scope that belongs to each class named in it (or,
      for a negated name, does not); FALSE after OBJRTBLD5. *mixed is set
      when the term also holds something else than class names. */
   bool OrTermClasses(void *theEnv, struct lhsParseNode *orTerm, struct classBitMap *termMap, bool *mixed)
     {
      // scratch has the width of termMap so that the two can be intersected, and it is rebuilt for
      // each class name in the term.
      struct classBitMap *scratch = NewClassBitMap(theEnv, termMap->maxid, FALSE);
      // The term starts with all candidate classes and each class name joined by & can only take
      // some away. A term without class names thus keeps them all.
      InitializeClassBitMap(theEnv, termMap, TRUE);
      *mixed = false;

      // Alternatives of a field hang on bottom and the parts joined by & hang on right, so this
      // walks a single alternative.
      for (struct lhsParseNode *andTerm = orTerm; andTerm != nullptr; andTerm = andTerm->right)
        {
         if (andTerm->type != SYMBOL)
           {
            *mixed = true;
            // A variable or an expression says nothing about classes at this point; it stays in
            // the field to be tested later.
            continue;
           }
         struct defclass *cls = LookupDefclassInScope(theEnv, ValueToString(andTerm->value));
         if (cls == nullptr)
           {
            PrintErrorIDFormatted(theEnv, "OBJRTBLD", 5, FALSE, "Undefined class in object pattern.\n");
            // Only scratch is freed here; termMap belongs to ProcessClassRestriction, which frees
            // it on success and on failure.
            DeleteIntermediateClassBitMap(theEnv, scratch);
            return false;
           }
         // A plain name starts from an empty set and adds the class with its subclasses; a negated
         // one starts from the full set and removes them. If the candidates are 5, 6 and 7, and
         // class A is 5 with subclass 7, then A gives 5 and 7, and ~A gives 6.
         InitializeClassBitMap(theEnv, scratch, andTerm->negated ? TRUE : FALSE);
         MarkBitMapSubclasses(scratch->map, cls, andTerm->negated ? 0 : 1);
         // Intersecting also keeps out marked subclasses that are not candidates, such as abstract
         // ones, because termMap began with candidates only.
         IntersectClassBitMaps(termMap, scratch);
        }

      DeleteIntermediateClassBitMap(theEnv, scratch);
      return true;
     }

   /* The or-term without its class names: they are what the class map
      already guarantees when the term is the field's only one. */
   struct lhsParseNode *DropClassNames(void *theEnv, struct lhsParseNode *orTerm)
     {
      struct lhsParseNode *head = nullptr;
      struct lhsParseNode *last = nullptr;
      while (orTerm != nullptr)
        {
         // The successor is read first, since both branches below destroy or clear the right link.
         struct lhsParseNode *next = orTerm->right;
         if (orTerm->type == SYMBOL) ReturnOneNode(theEnv, orTerm);
         else
           {
            orTerm->right = nullptr;
            if (last == nullptr) head = orTerm;
            else last->right = orTerm;
            last = orTerm;
           }
         orTerm = next;
        }
      return head;
     }

   /* One or-term for one class: that class's name, compared exactly, and
      copies of the terms of the original or-term that are not class
      names. */
   struct lhsParseNode *ClassOrTerm(void *theEnv, struct defclass *cls, struct lhsParseNode *orTerm)
     {
      struct lhsParseNode *head = GetLHSParseNode(theEnv);
      // The head starts as a copy of the first part to take over its remaining fields, then is
      // turned into a positive class-name constant.
      CopyLHSParseNode(theEnv, head, orTerm, TRUE);
      head->type = SYMBOL;
      head->value = GetConstructNamePointer(&cls->header);
      head->negated = FALSE;
      head->bindingVariable = FALSE;
      // The copied expression is freed because the head is now a plain constant; the original
      // orTerm keeps its own.
      ReturnLHSParseNodes(theEnv, head->expression);
      head->expression = nullptr;

      struct lhsParseNode *last = head;
      // The walk starts at orTerm itself: if the first part is not a class name, the head has
      // overwritten its copy, and it must be copied again here.
      for (struct lhsParseNode *andTerm = orTerm; andTerm != nullptr; andTerm = andTerm->right)
        {
         if (andTerm->type == SYMBOL) continue;
         struct lhsParseNode *copy = GetLHSParseNode(theEnv);
         CopyLHSParseNode(theEnv, copy, andTerm, TRUE);
         last->right = copy;
         last = copy;
        }
      return head;
     }
  }

/* One or-term for each class that each or-term admits (termMaps holds
   their classes, in order), in or-term and class id order. */
static struct lhsParseNode *OrTermsPerClass(void *theEnv, struct lhsParseNode *orTerms,
                                            const std::vector<struct classBitMap *> &termMaps)
  {
   // The old or-terms are read but not changed; ProcessClassRestriction frees them once the new
   // list is built.
   struct lhsParseNode *newTerms = nullptr;
   struct lhsParseNode *lastTerm = nullptr;
   size_t which = 0;
   struct defclassData *data = DefclassData(theEnv);
   for (struct lhsParseNode *orTerm = orTerms; orTerm != nullptr; orTerm = orTerm->bottom, which++)
     {
      // For A&:(p)|B, where A admits ids 5 and 7 and B admits 6, this yields three or-terms: class
      // 5 with (p), class 7 with (p), and class 6 alone. A class admitted by two or-terms gets one
      // new term for each.
      for (unsigned id = 0; id <= termMaps[which]->maxid; id++)
        {
         if (! BitMapHolds(termMaps[which], id)) continue;
         struct lhsParseNode *newTerm = ClassOrTerm(theEnv, data->ClassById[id], orTerm);
         if (lastTerm == nullptr) newTerms = newTerm;
         else lastTerm->bottom = newTerm;
         lastTerm = newTerm;
        }
     }
   return newTerms;
  }

/* Computes the classes an is-a field admits into clsset (every concrete,
   reactive class in scope for a field without or-terms when
   initializeIfEmpty is set) and rewrites the field so that it tests only
   what the class map cannot: an or-term made of class names alone goes;
   when another or-term holds more than class names, a single or-term
   keeps its other terms, and several or-terms become one or-term per
   admitted class, each comparing the class name exactly, so that every
   term applies to the classes it names and their subclasses only. */
static intBool ProcessClassRestriction(void *theEnv, struct classBitMap *clsset, struct lhsParseNode **classRestrictions,
                                       int initializeIfEmpty)
  {
   std::vector<struct classBitMap *> termMaps;
   bool anyMixed = false;
   bool ok = true;

   for (struct lhsParseNode *orTerm = *classRestrictions; ok && (orTerm != nullptr); orTerm = orTerm->bottom)
     {
      struct classBitMap *termMap = NewClassBitMap(theEnv, clsset->maxid, FALSE);
      // The map is stored before it is filled, so the clean-up at the end frees it even when this
      // or-term fails.
      termMaps.push_back(termMap);
      bool mixed;
      // On failure OrTermClasses has already printed its message, so nothing is added here.
      if (! OrTermClasses(theEnv, orTerm, termMap, &mixed)) ok = false;
      else if (EmptyClassBitMap(termMap))
        {
         // One or-term that admits no class rejects the whole pattern, even when the other
         // or-terms admit some.
         NoMatchingRestrictionError(theEnv, "is-a");
         ok = false;
        }
      else
        {
         anyMixed = anyMixed || mixed;
         // The caller must pass clsset cleared, because the or-terms are added to it; a bit
         // already set would remain.
         UnionClassBitMaps(clsset, termMap);
        }
     }

   // A field that is a bare variable or wildcard has no or-terms and restricts nothing, so it
   // admits every candidate class.
   if (ok && (*classRestrictions == nullptr) && initializeIfEmpty) InitializeClassBitMap(theEnv, clsset, TRUE);

   if (ok && (*classRestrictions != nullptr))
     {
      struct lhsParseNode *oldTerms = *classRestrictions;
      if (! anyMixed)
        {
         // The class map says everything the names said, so the field is left without or-terms and
         // has no names to compare when matching.
         ReturnLHSParseNodes(theEnv, oldTerms);
         *classRestrictions = nullptr;
        }
      else if (oldTerms->bottom == nullptr)
        { *classRestrictions = DropClassNames(theEnv, oldTerms); }
      else
        {
         *classRestrictions = OrTermsPerClass(theEnv, oldTerms, termMaps);
         // The new terms hold copies, so the whole old list can go. With several or-terms the map
         // is a union that no longer tells which alternative admitted a class; that is why the
         // names had to be kept per class.
         ReturnLHSParseNodes(theEnv, oldTerms);
        }
     }

   for (struct classBitMap *termMap : termMaps) DeleteIntermediateClassBitMap(theEnv, termMap);
   return ok ? TRUE : FALSE;
  }

/*****************************************/
/* Slot restrictions.                    */
/*****************************************/

/* Clears from the class map every class without a reactive slot of that
   name; the union of the constraints of the slots of the classes kept, or
   none when no class kept the slot. *multip is set when the slot is a
   multifield slot in some class kept. */
static struct constraintRecord *ProcessSlotRestriction(void *theEnv, struct classBitMap *clsset,
                                                       struct symbolHashNode *slotName, int *multip)
  {
   struct constraintRecord *rv = nullptr;
   *multip = FALSE;

   struct defclassData *data = DefclassData(theEnv);
   for (unsigned i = 0; i < CLASS_TABLE_HASH_SIZE; i++)
     {
      // The caller's map is narrowed in place while the classes are visited, so after this call it
      // holds just those classes that can still match, and no separate intersection is needed.
      for (struct defclass *cls = data->ClassHashTable[i]; cls != nullptr; cls = cls->nxtHash)
        {
         if (! BitMapHolds(clsset, cls->id)) continue;
         int si = FindInstanceTemplateSlot(theEnv, cls, slotName);
         // A slot that exists but is not reactive counts as absent, so its class is dropped too.
         if ((si == -1) || (! cls->instanceTemplate[si]->reactive))
           {
            ClearBitMap(clsset->map, cls->id);
            continue;
           }
         struct slotDescriptor *sd = cls->instanceTemplate[si];
         if (sd->multiple) *multip = TRUE;
         struct constraintRecord *oldUnion = rv;
         // Each union is a new record and the previous one is freed. The slot's own constraint
         // stays with the slot, while the final record belongs to the caller.
         rv = UnionConstraints(theEnv, oldUnion, sd->constraint);
         if (oldUnion != nullptr) ReturnConstraintRecord(theEnv, oldUnion);
        }
     }
   return rv;
  }

namespace
  {
   /* The field of a class or name restriction: one single-field
      restriction followed by ")". */
   struct lhsParseNode *ParseSingleFieldRestriction(void *theEnv, const char *readSource, struct token *theToken,
                                                    struct symbolHashNode *slotName, int slotNumber,
                                                    struct constraintRecord *theConstraints, const char *location)
     {
      SavePPBuffer(theEnv, " ");
      GetToken(theEnv, readSource, theToken);
      struct lhsParseNode *tmpNode = RestrictionParse(theEnv, readSource, theToken, FALSE, slotName, slotNumber,
                                                      theConstraints, 0);
      if (tmpNode == nullptr)
        {
         // Until derivedConstraints is set the record is still owned here, so every early return
         // must remove it.
         RemoveConstraint(theEnv, theConstraints);
         return nullptr;
        }
      // The restriction parser has already read the token after the field, so this must be the
      // closing parenthesis. A multifield variable or wildcard is refused because a class or name
      // is a single value.
      if ((theToken->type != RIGHT_PAREN) || IsMultifieldNode(tmpNode))
        {
         if (theToken->type != RIGHT_PAREN) PPSpaceBeforeToken(theEnv, theToken);
         else PPBackup(theEnv);
         SyntaxErrorMessage(theEnv, location);
         ReturnLHSParseNodes(theEnv, tmpNode);
         RemoveConstraint(theEnv, theConstraints);
         return nullptr;
        }
      // From here the node owns the constraint record, and ReturnLHSParseNodes on the node
      // disposes of both.
      tmpNode->derivedConstraints = TRUE;
      return tmpNode;
     }

   struct lhsParseNode *ParseClassRestriction(void *theEnv, const char *readSource, struct token *theToken)
     {
      struct constraintRecord *rv = GetConstraintRecord(theEnv);
      // The is-a field can hold nothing but a class name, so its constraint is narrowed from any
      // type to symbols before the field is parsed against it.
      rv->anyAllowed = FALSE;
      rv->symbolsAllowed = TRUE;
      return ParseSingleFieldRestriction(theEnv, readSource, theToken, DefclassData(theEnv)->IsaSymbol, ISA_ID, rv,
                                         "class restriction in object pattern");
     }

   struct lhsParseNode *ParseNameRestriction(void *theEnv, const char *readSource, struct token *theToken)
     {
      struct constraintRecord *rv = GetConstraintRecord(theEnv);
      // Likewise the name field is narrowed to instance names, so a constant of another type
      // conflicts with it.
      rv->anyAllowed = FALSE;
      rv->instanceNamesAllowed = TRUE;
      return ParseSingleFieldRestriction(theEnv, readSource, theToken, DefclassData(theEnv)->NameSymbol, NAME_ID,
                                         rv, "name restriction in object pattern");
     }

   /* [OBJRTBLD6]: the items of a multifield slot restriction go beyond what
      the network's packed positions and offsets hold. */
   bool ItemsWithinLimits(void *theEnv, struct lhsParseNode *slotNode)
     {
      for (struct lhsParseNode *item = slotNode->bottom; item != nullptr; item = item->right)
        {
         // All three numbers must fit: an item at position 255 passes this part of the test and
         // one at 256 does not. The first item that breaks a limit ends the check, so a slot
         // reports one error at most.
         if ((item->index <= OBJECT_ITEM_LIMIT) && (item->singleFieldsBefore <= OBJECT_OFFSET_LIMIT) &&
             (item->singleFieldsAfter <= OBJECT_OFFSET_LIMIT))
           { continue; }
         PrintErrorIDFormatted(theEnv, "OBJRTBLD", 6, TRUE,
                               "Too many items for slot %s in object pattern: an item may stand at position %d "
                               "at most, with at most %d single-field items before or after it.\n",
                               ValueToString(slotNode->slot), OBJECT_ITEM_LIMIT, OBJECT_OFFSET_LIMIT);
         return false;
        }
      return true;
     }

   struct lhsParseNode *ParseSlotRestriction(void *theEnv, const char *readSource, struct token *theToken,
                                             struct constraintRecord *slotConstraints, int multip)
     {
      // The name is saved now because the next GetToken overwrites theToken.
      struct symbolHashNode *slotName = (struct symbolHashNode *) theToken->value;
      SavePPBuffer(theEnv, " ");
      GetToken(theEnv, readSource, theToken);
      struct lhsParseNode *tmpNode = RestrictionParse(theEnv, readSource, theToken, multip, slotName,
                                                      FindSlotNameID(theEnv, slotName), slotConstraints, 1);
      if (tmpNode == nullptr)
        {
         RemoveConstraint(theEnv, slotConstraints);
         return nullptr;
        }
      if (theToken->type != RIGHT_PAREN)
        {
         PPSpaceBeforeToken(theEnv, theToken);
         SyntaxErrorMessage(theEnv, "object slot pattern");
         ReturnLHSParseNodes(theEnv, tmpNode);
         RemoveConstraint(theEnv, slotConstraints);
         return nullptr;
        }
      // An empty restriction on a multifield slot leaves a space and then the parenthesis in the
      // print buffer. Both are taken back and the parenthesis is written again, so that it prints
      // as (x) and not (x ).
      if ((tmpNode->bottom == nullptr) && tmpNode->multifieldSlot)
        {
         PPBackup(theEnv);
         PPBackup(theEnv);
         SavePPBuffer(theEnv, ")");
        }
      tmpNode->derivedConstraints = TRUE;
      if (tmpNode->multifieldSlot && (! ItemsWithinLimits(theEnv, tmpNode)))
        {
         // No RemoveConstraint here, unlike above: derivedConstraints is already set, so the node
         // takes the record with it.
         ReturnLHSParseNodes(theEnv, tmpNode);
         return nullptr;
        }
      return tmpNode;
     }
  }

/*****************************************/
/* The pattern.                          */
/*****************************************/

int PatternParserFind(struct symbolHashNode *value)
  {
   return (std::strcmp(ValueToString(value), OBJECT_PATTERN_INDICATOR) == 0) ? TRUE : FALSE;
  }

namespace
  {
   /* The working maps of one pattern's parse: the pattern's classes and
      the classes its current restriction admits. */
   struct patternParse
     {
      // Classes still possible after the restrictions read so far; it only shrinks during the
      // parse and ends up as the pattern's class map.
      struct classBitMap *clsset;
      // Refilled for each restriction. Its emptiness tells that the restriction can never hold by
      // itself, as opposed to conflicting with earlier ones.
      struct classBitMap *tmpset;
      // Restrictions accepted so far, chained through right. ObjectLHSParse frees them from here
      // after an error.
      struct lhsParseNode *firstNode;
      struct lhsParseNode *lastNode;
     };

   /* One restriction: "(" has been read; the slot symbol is in theToken.
      None after an error. */
   struct lhsParseNode *ParseRestriction(void *theEnv, const char *readSource, struct token *theToken,
                                         struct patternParse *parse)
     {
      struct defclassData *data = DefclassData(theEnv);
      struct symbolHashNode *slotName = (struct symbolHashNode *) theToken->value;

      // A second restriction on the same slot, as in (x 1) (x 2), is an error and not a
      // conjunction; is-a and name are covered as well because they sit in the same chain.
      if (FindRestriction(parse->firstNode, slotName) != nullptr)
        {
         PrintErrorIDFormatted(theEnv, "OBJRTBLD", 4, TRUE, "Multiple restrictions on attribute %s not allowed.\n",
                               ValueToString(slotName));
         return nullptr;
        }

      struct lhsParseNode *theNode;
      if (slotName == data->IsaSymbol)
        {
         theNode = ParseClassRestriction(theEnv, readSource, theToken);
         if (theNode == nullptr) return nullptr;
         // ProcessClassRestriction adds to the map it gets, so what the previous restriction left
         // must be cleared first.
         InitializeClassBitMap(theEnv, parse->tmpset, FALSE);
         if (! ProcessClassRestriction(theEnv, parse->tmpset, &theNode->bottom, TRUE))
           {
            ReturnLHSParseNodes(theEnv, theNode);
            return nullptr;
           }
         IntersectClassBitMaps(parse->clsset, parse->tmpset);
        }
      else if (slotName == data->NameSymbol)
        {
         theNode = ParseNameRestriction(theEnv, readSource, theToken);
         if (theNode == nullptr) return nullptr;
         // A name restriction excludes no class, so the full map is used and clsset stays as it
         // is.
         InitializeClassBitMap(theEnv, parse->tmpset, TRUE);
        }
      else
        {
         int multip;
         // The constraints and multip come from the classes still in clsset, so the order of
         // restrictions matters: an is-a written before a slot narrows what that slot is checked
         // against, while one written after it does not.
         struct constraintRecord *slotConstraints = ProcessSlotRestriction(theEnv, parse->clsset, slotName, &multip);
         if (slotConstraints != nullptr)
           {
            InitializeClassBitMap(theEnv, parse->tmpset, TRUE);
            theNode = ParseSlotRestriction(theEnv, readSource, theToken, slotConstraints, multip);
            if (theNode == nullptr) return nullptr;
           }
         else
           {
            // No remaining class has a reactive slot of this name. The empty map leads to the
            // error below, and the node exists only to supply the slot name for its message.
            InitializeClassBitMap(theEnv, parse->tmpset, FALSE);
            theNode = GetLHSParseNode(theEnv);
            theNode->slot = slotName;
           }
        }

      if (EmptyClassBitMap(parse->tmpset))
        {
         NoMatchingRestrictionError(theEnv, ValueToString(theNode->slot));
         ReturnLHSParseNodes(theEnv, theNode);
         return nullptr;
        }
      // The restriction is possible by itself but not with those before it. If just class A has
      // slot x, then (x 1) leaves A, a following (is-a B) admits B, and the intersection is empty.
      if (EmptyClassBitMap(parse->clsset))
        {
         NoMatchingObjectsError(theEnv);
         ReturnLHSParseNodes(theEnv, theNode);
         return nullptr;
        }
      return theNode;
     }

   /* The restrictions up to the pattern's ")"; FALSE after an error. */
   bool ParseRestrictions(void *theEnv, const char *readSource, struct patternParse *parse)
     {
      struct token theToken;
      GetToken(theEnv, readSource, &theToken);
      while (theToken.type != RIGHT_PAREN)
        {
         PPSpaceBeforeToken(theEnv, &theToken);
         if (theToken.type != LEFT_PAREN)
           {
            SyntaxErrorMessage(theEnv, "object pattern");
            return false;
           }
         // The token after "(" must be the slot name; a variable or any other type is a syntax
         // error.
         GetToken(theEnv, readSource, &theToken);
         if (theToken.type != SYMBOL)
           {
            SyntaxErrorMessage(theEnv, "object pattern");
            return false;
           }

         struct lhsParseNode *theNode = ParseRestriction(theEnv, readSource, &theToken, parse);
         // ParseRestriction has freed its own node and printed the message; the earlier nodes are
         // left for ObjectLHSParse.
         if (theNode == nullptr) return false;
         // The node is linked before the next restriction is read, so the duplicate check can find
         // it and an error further on frees it.
         if (parse->lastNode == nullptr) parse->firstNode = theNode;
         else parse->lastNode->right = theNode;
         parse->lastNode = theNode;

         PPCRAndIndent(theEnv);
         GetToken(theEnv, readSource, &theToken);
        }
      return true;
     }
  }

struct lhsParseNode *ObjectLHSParse(void *theEnv, const char *readSource, struct token *, int)
  {
   struct patternParse parse = { nullptr, nullptr, nullptr, nullptr };
   // Valid ids run from 0 to ClassIdCount - 1, so this width covers every class id in use. The map
   // starts with all the candidates, and the restrictions take some away.
   parse.clsset = NewClassBitMap(theEnv, (int) DefclassData(theEnv)->ClassIdCount - 1, TRUE);
   if (EmptyClassBitMap(parse.clsset))
     {
      NoMatchingObjectsError(theEnv);
      DeleteIntermediateClassBitMap(theEnv, parse.clsset);
      return nullptr;
     }
   // Same width as clsset, as the intersection in ParseRestriction requires.
   parse.tmpset = NewClassBitMap(theEnv, parse.clsset->maxid, TRUE);
   IncrementIndentDepth(theEnv, 7);

   bool ok = ParseRestrictions(theEnv, readSource, &parse);
   if (ok && (parse.firstNode == nullptr))
     {
      if (EmptyClassBitMap(parse.clsset))
        {
         NoMatchingObjectsError(theEnv);
         ok = false;
        }
      else
        {
         // The pattern (object) has no restriction, but the class map needs a node to travel on,
         // so a wildcard is-a node is made for it.
         parse.firstNode = GetLHSParseNode(theEnv);
         parse.firstNode->type = SINGLE_WILDCARD;
         parse.firstNode->slot = DefclassData(theEnv)->IsaSymbol;
         parse.firstNode->slotNumber = ISA_ID;
         parse.firstNode->index = 1;
        }
     }
   else if (ok)
     {
      // After the last restriction the print buffer holds a line break with indentation and then
      // the parenthesis; both are taken back so that the parenthesis follows directly.
      PPBackup(theEnv);
      PPBackup(theEnv);
      SavePPBuffer(theEnv, ")");
     }

   // The scratch map and the indentation are given back before the error check, so both outcomes
   // pass through here.
   DeleteIntermediateClassBitMap(theEnv, parse.tmpset);
   DecrementIndentDepth(theEnv, 7);
   if (! ok)
     {
      // The map is not yet an atom at this point, so it is freed as a working map and no count is
      // involved.
      DeleteIntermediateClassBitMap(theEnv, parse.clsset);
      ReturnLHSParseNodes(theEnv, parse.firstNode);
      return nullptr;
     }

   // The atom rides on the first restriction, whatever slot that is. FilterObjectPattern expects
   // it there and moves it to a node of its own.
   parse.firstNode->userData = KeepClassBitMap(theEnv, parse.clsset);
   return parse.firstNode;
  }

/*****************************************/
/* Analysis after the rule's.            */
/*****************************************/

/* Appends to the restrictions the node that carries the pattern's class
   map (taken from the first restriction) and finds the is-a and name
   restrictions. */
static struct lhsParseNode *FilterObjectPattern(void *theEnv, struct patternParser *selfPatternType,
                                                struct lhsParseNode *unfilteredSlots,
                                                struct lhsParseNode **classSlot, struct lhsParseNode **nameSlot)
  {
   struct lhsParseNode *newNode = GetLHSParseNode(theEnv);
   newNode->type = SINGLE_WILDCARD;
   newNode->slot = DefclassData(theEnv)->IsaSymbol;
   newNode->slotNumber = ISA_ID;
   newNode->index = 1;
   newNode->pattern = unfilteredSlots->pattern;
   newNode->patternType = selfPatternType;
   // The atom is moved and not copied: its count stays the same, and the old pointer is cleared so
   // that freeing the first restriction does not release it a second time.
   newNode->userData = unfilteredSlots->userData;
   unfilteredSlots->userData = nullptr;

   *classSlot = nullptr;
   *nameSlot = nullptr;
   struct lhsParseNode *lastNode = unfilteredSlots;
   // The search runs before the new node is linked; otherwise its is-a slot number would make it
   // pass for a restriction the user wrote.
   for (struct lhsParseNode *theSlot = unfilteredSlots; theSlot != nullptr; theSlot = theSlot->right)
     {
      if (theSlot->slotNumber == ISA_ID) *classSlot = theSlot;
      else if (theSlot->slotNumber == NAME_ID) *nameSlot = theSlot;
      lastNode = theSlot;
     }
   // The node must come last, because PlaceRestrictions stops at the first following node with
   // userData and would ignore whatever stood behind it.
   lastNode->right = newNode;
   return newNode;
  }

namespace
  {
   bool ConstraintsMatchable(void *theEnv, struct constraintRecord *c1, struct constraintRecord *c2)
     {
      struct constraintRecord *intersection = IntersectConstraints(theEnv, c1, c2);
      bool matchable = ! UnmatchableConstraint(intersection);
      ReturnConstraintRecord(theEnv, intersection);
      return matchable;
     }

   /* An item of a multifield slot is tested with the slot's cardinality,
      its own being that of one item. */
   bool ItemMatchable(void *theEnv, struct lhsParseNode *item, struct constraintRecord *slotConstraint)
     {
      struct constraintRecord *theConstraint = item->constraints;
      // For a multifield item the values are described by the nested multifield record, so that
      // one is compared with the slot.
      if ((theConstraint != nullptr) && IsMultifieldNode(item)) theConstraint = theConstraint->multifield;
      // Without a constraint on one of the two sides nothing can conflict.
      if ((theConstraint == nullptr) || (slotConstraint == nullptr)) return true;

      // The item borrows the slot's limits for one comparison. An item of exactly one field in a
      // slot that takes 3 to 5 would otherwise seem impossible, although it fits as one of
      // several.
      struct expr *savedMinimum = theConstraint->minFields;
      struct expr *savedMaximum = theConstraint->maxFields;
      theConstraint->minFields = slotConstraint->minFields;
      theConstraint->maxFields = slotConstraint->maxFields;
      bool matchable = ConstraintsMatchable(theEnv, theConstraint, slotConstraint);
      // The item's own limits go back before anything else uses the record; if left, they would be
      // shared with the slot's constraint.
      theConstraint->minFields = savedMinimum;
      theConstraint->maxFields = savedMaximum;
      return matchable;
     }

   /* TRUE when the restriction can hold for some instance of the class. */
   bool RestrictionMatchable(void *theEnv, struct lhsParseNode *theNode, struct defclass *cls)
     {
      // The slot is found for every class asked about, since ProcessSlotRestriction has cleared
      // the classes that lack it from the map.
      int si = FindInstanceTemplateSlot(theEnv, cls, theNode->slot);
      VORTE_ASSERT(si != -1);
      struct constraintRecord *slotConstraint = cls->instanceTemplate[si]->constraint;

      // The field as a whole is checked first; for a multifield slot each item must then be
      // possible too, and one that is not rules the class out.
      if (! ConstraintsMatchable(theEnv, theNode->constraints, slotConstraint)) return false;
      if (! theNode->multifieldSlot) return true;
      for (struct lhsParseNode *item = theNode->bottom; item != nullptr; item = item->right)
        { if (! ItemMatchable(theEnv, item, slotConstraint)) return false; }
      return true;
     }

   /* The classes named by the constants the analysis left as the only
      values the is-a field can take. */
   void ClassesOfAllowedValues(void *theEnv, struct constraintRecord *isaConstraints, struct classBitMap *keptMap,
                               struct classBitMap *tmpset)
     {
      for (struct expr *theValue = isaConstraints->restrictionList; theValue != nullptr; theValue = theValue->nextArg)
        {
         if (theValue->type != SYMBOL) continue;
         struct defclass *cls = LookupDefclassInScope(theEnv, ValueToString(theValue->value));
         // Just the named class is set, not its subclasses: the or-terms that remain compare one
         // exact class name each. Requiring the class to be in keptMap means the analysis can
         // never add a class the parse excluded.
         if ((cls != nullptr) && BitMapHolds(keptMap, cls->id)) SetBitMap(tmpset->map, cls->id);
        }
     }
  }

/* Clears from the map every class for which some slot restriction of the
   list, up to the appended is-a node, cannot hold; TRUE when one was. */
static bool DropUnmatchableClasses(void *theEnv, struct lhsParseNode *restrictions, struct lhsParseNode *newIsaNode,
                                   struct classBitMap *tmpset)
  {
   bool changed = false;
   struct defclassData *data = DefclassData(theEnv);
   for (struct lhsParseNode *theNode = restrictions; theNode != newIsaNode; theNode = theNode->right)
     {
      // The is-a field has its own treatment in ClassesOfAllowedValues, and a name restriction
      // does not depend on the class.
      if ((theNode->slotNumber == ISA_ID) || (theNode->slotNumber == NAME_ID)) continue;
      for (unsigned id = 0; id <= tmpset->maxid; id++)
        {
         // A class ruled out by an earlier restriction is not checked again.
         if (! BitMapHolds(tmpset, id)) continue;
         if (RestrictionMatchable(theEnv, theNode, data->ClassById[id])) continue;
         ClearBitMap(tmpset->map, id);
         changed = true;
        }
     }
   return changed;
  }

// Returns 1 after an error and 0 otherwise. Besides the check it prepares the node chain for
// placement.
int ReorderAndAnalyzeObjectPattern(void *theEnv, struct lhsParseNode *topNode)
  {
   struct lhsParseNode *classSlot;
   struct lhsParseNode *nameSlot;
   // This comes before the test for static checking because PlaceObjectPattern needs the appended
   // class-map node in either case.
   struct lhsParseNode *newIsaNode =
     FilterObjectPattern(theEnv, topNode->patternType, topNode->right, &classSlot, &nameSlot);

   if (! EnvGetStaticConstraintChecking(theEnv)) return 0;

   // keptMap points into the atom, which other patterns may share, so the narrowing is done in
   // tmpset and the atom is replaced afterwards.
   struct classBitMap *keptMap = BitMapOfAtom((struct bitMapHashNode *) newIsaNode->userData);
   struct classBitMap *tmpset;
   bool changed = false;
   if ((classSlot != nullptr) && (classSlot->constraints != nullptr) &&
       (classSlot->constraints->restrictionList != nullptr))
     {
      tmpset = NewClassBitMap(theEnv, keptMap->maxid, FALSE);
      ClassesOfAllowedValues(theEnv, classSlot->constraints, keptMap, tmpset);
      // The widths are equal, so this compares the sets alone. If keptMap holds 5, 6 and 7 and the
      // allowed values name 5 and 6, the map has changed.
      changed = ! IdenticalClassBitMap(tmpset, keptMap);
     }
   else tmpset = CopyOfClassBitMap(theEnv, keptMap);

   // The result is only ever raised to true, so a change found through the is-a field is not lost
   // when no slot restriction drops a class.
   if (DropUnmatchableClasses(theEnv, topNode->right, newIsaNode, tmpset)) changed = true;

   if (! changed)
     {
      DeleteIntermediateClassBitMap(theEnv, tmpset);
      return 0;
     }
   if (EmptyClassBitMap(tmpset))
     {
      PrintErrorID(theEnv, "OBJRTBLD", 3, TRUE);
      EnvPrintRouter(theEnv, WERROR, "No objects of existing classes can satisfy pattern #");
      PrintLongInteger(theEnv, WERROR, (vorteInteger) topNode->whichCE);
      EnvPrintRouter(theEnv, WERROR, ".\n");
      // The old atom stays on the appended node and is released together with the parse nodes;
      // only the working map is freed here.
      DeleteIntermediateClassBitMap(theEnv, tmpset);
      return 1;
     }
   DeleteClassBitMap(theEnv, newIsaNode->userData);
   // keptMap must not be used after the atom has been released above. KeepClassBitMap consumes
   // tmpset and hands over one count on the new atom.
   newIsaNode->userData = KeepClassBitMap(theEnv, tmpset);
   return 0;
  }

struct lhsParseNode *CreateInitialObjectPattern(void *theEnv)
  {
   struct defclassData *data = DefclassData(theEnv);
   struct defclass *initialObject = data->ClassById[INITIAL_OBJECT_TYPE_CODE];
   VORTE_ASSERT(initialObject != nullptr);

   // The one class needs a map no wider than its own id, which is also the packed form.
   struct classBitMap *clsset = NewClassBitMap(theEnv, initialObject->id, FALSE);
   SetBitMap(clsset->map, initialObject->id);

   struct lhsParseNode *topNode = GetLHSParseNode(theEnv);
   // The same layout as from ObjectLHSParse: the atom sits on the first restriction, where
   // FilterObjectPattern looks for it.
   topNode->userData = KeepClassBitMap(theEnv, clsset);
   topNode->type = SINGLE_WILDCARD;
   topNode->slot = data->NameSymbol;
   topNode->slotNumber = NAME_ID;
   topNode->index = 1;
   // The constant below the wildcard limits the pattern to the instance with this name, so class
   // and name are both fixed.
   topNode->bottom = GetLHSParseNode(theEnv);
   topNode->bottom->type = INSTANCE_NAME;
   topNode->bottom->value = data->InitialObjectSymbol;
   return topNode;
  }

/*****************************************/
/* object-pattern-match-delay.           */
/*****************************************/

struct expr *ObjectMatchDelayParse(void *theEnv, struct expr *top, const char *infile)
  {
   struct token tkn;
   IncrementIndentDepth(theEnv, 3);
   PPCRAndIndent(theEnv);
   // The body is read as a group of actions, and tkn is left holding the token that ended it.
   top->argList = GroupActions(theEnv, infile, &tkn, TRUE, nullptr, FALSE);
   // The last two pieces of the print buffer are replaced by the closing token alone, which
   // removes the line break before it.
   PPBackup(theEnv);
   PPBackup(theEnv);
   SavePPBuffer(theEnv, tkn.printForm);
   DecrementIndentDepth(theEnv, 3);
   if (top->argList == nullptr)
     {
      // On a parse failure the call expression is freed here, and the caller gets a null pointer
      // and nothing to release.
      ReturnExpression(theEnv, top);
      return nullptr;
     }
   return top;
  }

/*****************************************/
/* Placing a pattern.                    */
/*****************************************/

/* The slot bit map of the slots (is-a and name included) the pattern
   restricts; none when it restricts no other slot. */
static struct bitMapHashNode *FormSlotBitMap(void *theEnv, struct lhsParseNode *thePattern)
  {
   int maxSlotID = -1;
   for (struct lhsParseNode *node = thePattern; node != nullptr; node = node->right)
     { if (node->slotNumber > maxSlotID) maxSlotID = node->slotNumber; }
   // The is-a and name slots have ids up to NAME_ID, so a pattern restricting nothing else gets no
   // slot map, and the alpha node stores null.
   if (maxSlotID <= NAME_ID) return nullptr;

   // The class bit map layout is reused with slot name ids as bit numbers. Its maxid is the
   // highest bit that gets set, so no packing is needed for equal sets to share an atom.
   struct classBitMap *bmp = NewClassBitMap(theEnv, maxSlotID, FALSE);
   for (struct lhsParseNode *node = thePattern; node != nullptr; node = node->right)
     { if (node->slotNumber >= 0) SetBitMap(bmp->map, (unsigned) node->slotNumber); }
   // No count is taken here; PlaceObjectPattern takes one if it makes a new alpha node for the
   // map.
   struct bitMapHashNode *hshBmp = (struct bitMapHashNode *) AddBitMap(theEnv, bmp, ClassBitMapSize(bmp->maxid));
   DeleteIntermediateClassBitMap(theEnv, bmp);
   return hshBmp;
  }

namespace
  {
   struct lhsParseNode *RemoveNode(void *theEnv, struct lhsParseNode **chain, struct lhsParseNode *previous,
                                   struct lhsParseNode *theNode)
     {
      struct lhsParseNode *next = theNode->right;
      // Without a previous node the removed one was the head, so the caller's chain pointer has to
      // move as well.
      if (previous == nullptr) *chain = next;
      else previous->right = next;
      ReturnOneNode(theEnv, theNode);
      return next;
     }
  }

/* Drops the restrictions that test nothing the class map does not
   already guarantee (a variable or wildcard that only binds), gives each
   multifield slot its length test, and yields the pattern's class map. */
static struct lhsParseNode *RemoveSlotExistenceTests(void *theEnv, struct lhsParseNode *chain,
                                                     struct bitMapHashNode **bmp)
  {
   struct lhsParseNode *previous = nullptr;
   struct lhsParseNode *node = chain;
   while (node != nullptr)
     {
      // The class-map node is kept whatever its type, and its atom is reported to the caller; no
      // count changes.
      if (node->userData != nullptr) *bmp = (struct bitMapHashNode *) node->userData;
      else if (IsSingleFieldNode(node) && (node->networkTest == nullptr))
        {
         // previous stays where it is, since the node after the removed one now follows it.
         node = RemoveNode(theEnv, &chain, previous, node);
         continue;
        }
      else if (IsMultifieldNode(node) && (! node->multifieldSlot) && (node->multiFieldsBefore == 0) &&
               (node->multiFieldsAfter == 0))
        {
         if (node->networkTest == nullptr)
           {
            node = RemoveNode(theEnv, &chain, previous, node);
            continue;
           }
         // As the sole multifield item its extent is fixed by its neighbours: in (x a $?y b) a
         // slot of 6 values gives $?y exactly 4. Its test therefore runs once, and the node can be
         // treated as a single field.
         node->type = SINGLE_WILDCARD;
        }
      else if (node->multifieldSlot && (node->bottom == nullptr))
        {
         // An empty restriction matches an empty slot only. Clearing multifieldSlot also keeps
         // PlaceRestrictions from stepping down to items that do not exist.
         node->type = SINGLE_WILDCARD;
         node->multifieldSlot = FALSE;
         GenObjectZeroLengthTest(theEnv, node);
        }
      else if (node->multifieldSlot)
        {
         // The length test is generated first because it is handed the first item, which the
         // recursive call on the next line may remove.
         GenObjectLengthTest(theEnv, node->bottom);
         node->bottom = RemoveSlotExistenceTests(theEnv, node->bottom, bmp);
         if (node->bottom == nullptr)
           {
            // Nothing is left to test among the items, so the slot node goes too;
            // PlaceRestrictions relies on multifield slot nodes having at least one item.
            node = RemoveNode(theEnv, &chain, previous, node);
            continue;
           }
        }
      previous = node;
      node = node->right;
     }
   return chain;
  }

namespace
  {
   /* TRUE when some item of the multifield slot is still a multifield
      item: only then do item positions vary with the instance. */
   bool HoldsMultifieldItem(struct lhsParseNode *slotNode)
     {
      // The answer holds for the chain after RemoveSlotExistenceTests, which has by then dropped a
      // lone multifield item or turned it into a single-field node.
      for (struct lhsParseNode *item = slotNode->bottom; item != nullptr; item = item->right)
        { if (IsMultifieldNode(item)) return true; }
      return false;
     }
  }

// Returns a reference to the link itself, so callers can also assign a new first node, whether it
// hangs on a parent or on the network root.
struct objectPatternNode *&FirstOfLevel(void *theEnv, struct objectPatternNode *parent)
  { return (parent == nullptr) ? ObjectReteData(theEnv)->NetworkRoot : parent->nextLevel; }

// Searches one level for a node that can be shared. It returns null when there is none, with
// nodeSlotGroup set to the first node for the same slot and field, or null, so that a new node can
// be put into its group.
static struct objectPatternNode *FindObjectPatternNode(void *theEnv, struct objectPatternNode *listOfNodes,
                                                       struct lhsParseNode *thePattern,
                                                       struct objectPatternNode **nodeSlotGroup, unsigned endSlot)
  {
   *nodeSlotGroup = nullptr;
   /* A test that is not in the table of hashed expressions is no node's
      test: only the group is looked for then. */
   bool sharable = (thePattern->networkTest == nullptr) ||
                   (HashedExpressionIndex(theEnv, thePattern->networkTest) >= 0);
   unsigned multifieldNode = IsMultifieldNode(thePattern) ? 1 : 0;

   for (; listOfNodes != nullptr; listOfNodes = listOfNodes->rightNode)
     {
      if (! SameGroup(listOfNodes, thePattern->slotNumber, (unsigned) thePattern->index)) continue;
      if (*nodeSlotGroup == nullptr) *nodeSlotGroup = listOfNodes;
      // Sharing needs all of these to agree, since they decide what the node matches; two equal
      // tests that leave a different number of fields behind them get separate nodes.
      if (sharable && (listOfNodes->multifieldNode == multifieldNode) &&
          (listOfNodes->leaveFields == thePattern->singleFieldsAfter) && (listOfNodes->endSlot == endSlot) &&
          IdenticalExpression(listOfNodes->networkTest, thePattern->networkTest))
        { return listOfNodes; }
     }
   return nullptr;
  }

static struct objectPatternNode *CreateNewObjectPatternNode(void *theEnv, struct lhsParseNode *thePattern,
                                                            struct objectPatternNode *nodeSlotGroup,
                                                            struct objectPatternNode *upperLevel, unsigned endSlot)
  {
   struct objectPatternNode *newNode = get_struct(theEnv, objectPatternNode);
   newNode->blocked = FALSE;
   newNode->multifieldNode = IsMultifieldNode(thePattern) ? 1 : 0;
   newNode->endSlot = endSlot;
   newNode->whichField = (unsigned) thePattern->index;
   newNode->leaveFields = thePattern->singleFieldsAfter;
   newNode->matchTimeTag = 0;
   newNode->slotNameID = thePattern->slotNumber;
   // The node stores a hashed expression; ReturnObjectPatternNode gives it back when the node is
   // freed.
   newNode->networkTest = AddHashedExpression(theEnv, thePattern->networkTest);
   newNode->nextLevel = nullptr;
   newNode->lastLevel = upperLevel;
   newNode->leftNode = nullptr;
   newNode->rightNode = nullptr;
   newNode->alphaNode = nullptr;
   newNode->bsaveID = 0;
   NoteNewObjectNode(theEnv, newNode);

   // A reference is needed, because the insertions below may replace the first node of the level.
   struct objectPatternNode *&firstOfLevel = FirstOfLevel(theEnv, upperLevel);
   if (nodeSlotGroup == nullptr)
     {
      // No node of this slot and field exists yet, so the new one starts its group at the front of
      // the level and cannot split another group.
      newNode->rightNode = firstOfLevel;
      if (firstOfLevel != nullptr) firstOfLevel->leftNode = newNode;
      firstOfLevel = newNode;
      return newNode;
     }

   /* Inside its group the node goes after the tests that are not
      constant equality tests and before those that are. */
   struct objectPatternNode *previous = nullptr;
   // With tests t1, t2, =a, =b in the group, a new t3 goes between t2 and =a, and a new =c goes
   // there too, ahead of the older constants.
   struct objectPatternNode *before = nodeSlotGroup;
   while ((before != nullptr) && (! IsConstantEquality(before->networkTest)) &&
          SameGroup(before, newNode->slotNameID, newNode->whichField))
     {
      previous = before;
      before = before->rightNode;
     }

   if (before == nullptr)
     {
      // The group reached the end of the level without a constant test. previous is set, because
      // nodeSlotGroup was not null and the loop ran at least once.
      previous->rightNode = newNode;
      newNode->leftNode = previous;
      return newNode;
     }
   // before is either the group's first constant test or the first node of the next group; in both
   // cases the new node goes directly ahead of it.
   newNode->rightNode = before;
   newNode->leftNode = before->leftNode;
   if (before->leftNode == nullptr) firstOfLevel = newNode;
   else before->leftNode->rightNode = newNode;
   before->leftNode = newNode;
   return newNode;
  }

/* Places the restrictions one level below the other, sharing the nodes
   that exist; the node of the last one. */
static struct objectPatternNode *PlaceRestrictions(void *theEnv, struct lhsParseNode *thePattern)
  {
   struct objectPatternNode *upperLevel = nullptr;
   struct lhsParseNode *multifieldSlot = nullptr;

   while (true)
     {
      if (thePattern->multifieldSlot)
        {
         // The items are placed one below the other in place of the slot node, which is remembered
         // as the way back to the next restriction.
         multifieldSlot = thePattern;
         thePattern = thePattern->bottom;
        }

      // Set for the last item of a multifield slot, provided a multifield item is left. In (x $?a
      // 3 $?b) both multifield items remain and $?b is marked; in a slot with fixed positions none
      // is.
      unsigned endSlot = ((multifieldSlot != nullptr) && (thePattern->right == nullptr) &&
                          (IsMultifieldNode(thePattern) || HoldsMultifieldItem(multifieldSlot))) ? 1 : 0;
      struct objectPatternNode *currentLevel = FirstOfLevel(theEnv, upperLevel);
      struct objectPatternNode *nodeSlotGroup;
      struct objectPatternNode *found = FindObjectPatternNode(theEnv, currentLevel, thePattern, &nodeSlotGroup, endSlot);
      // Once one node is new, the levels below it are empty, so the rest of the pattern gets new
      // nodes as well.
      if (found == nullptr) found = CreateNewObjectPatternNode(theEnv, thePattern, nodeSlotGroup, upperLevel, endSlot);
      upperLevel = found;

      struct lhsParseNode *next = thePattern->right;
      // After the last item the walk returns to the restriction that follows the slot.
      if ((next == nullptr) && (multifieldSlot != nullptr))
        {
         next = multifieldSlot->right;
         multifieldSlot = nullptr;
        }
      // A following node with userData is the class map and marks the end. The first node is
      // placed without this check, so a pattern reduced to its class-map node still gets one
      // network node.
      if ((next == nullptr) || (next->userData != nullptr)) return upperLevel;
      thePattern = next;
     }
  }

struct patternNodeHeader *PlaceObjectPattern(void *theEnv, struct lhsParseNode *thePattern)
  {
   ObjectNetworkChanged(theEnv);
   struct expr *rightHash = thePattern->rightHashValues;
   // Taken before the tests are dropped, so a slot that is merely bound to a variable, as in (x
   // ?v), is still listed in the slot map.
   struct bitMapHashNode *newSlotBitMap = FormSlotBitMap(theEnv, thePattern->right);
   struct bitMapHashNode *newClassBitMap = nullptr;
   thePattern->right = RemoveSlotExistenceTests(theEnv, thePattern->right, &newClassBitMap);
   VORTE_ASSERT(newClassBitMap != nullptr);

   struct objectPatternNode *lastNode = PlaceRestrictions(theEnv, thePattern->right);

   for (struct objectAlphaNode *alphaPtr = lastNode->alphaNode; alphaPtr != nullptr; alphaPtr = alphaPtr->nxtInGroup)
     {
      // Bit-map atoms are unique, so comparing pointers compares the sets. An identical pattern
      // gets the existing alpha node, and no counts are raised, since that node already holds its
      // own.
      if ((alphaPtr->classbmp == newClassBitMap) && (alphaPtr->slotbmp == newSlotBitMap) &&
          IdenticalExpression(alphaPtr->header.rightHash, rightHash))
        { return &alphaPtr->header; }
     }

   struct objectReteData *data = ObjectReteData(theEnv);
   struct objectAlphaNode *newAlpha = get_struct(theEnv, objectAlphaNode);
   InitializePatternHeader(theEnv, &newAlpha->header);
   newAlpha->header.rightHash = AddHashedExpression(theEnv, rightHash);
   newAlpha->matchTimeTag = 0;
   newAlpha->patternNode = lastNode;
   newAlpha->classbmp = newClassBitMap;
   // The alpha node takes its own count, separate from the parse node's, so the map outlives the
   // parse nodes. DetachObjectPattern undoes this count, the busy marks and the slot map's count.
   IncrementBitMapCount(newClassBitMap);
   MarkBitMapClassesBusy(theEnv, newClassBitMap, 1);
   newAlpha->slotbmp = newSlotBitMap;
   if (newSlotBitMap != nullptr) IncrementBitMapCount(newSlotBitMap);
   // The alpha node joins two lists: those ending at the same network node, and all terminals.
   // UnlinkTerminal must take it out of both.
   newAlpha->nxtInGroup = lastNode->alphaNode;
   lastNode->alphaNode = newAlpha;
   newAlpha->nxtTerminal = data->TerminalList;
   data->TerminalList = newAlpha;
   newAlpha->bsaveID = 0;
   NoteNewObjectNode(theEnv, newAlpha);
   return &newAlpha->header;
  }

/*****************************************/
/* Detaching a pattern.                  */
/*****************************************/

void RemoveObjectPartialMatches(void *theEnv, struct instance *ins, struct patternNodeHeader *phead)
  {
   // link points at the pointer that leads to the current match, so removing the first match needs
   // no special case.
   struct patternMatch **link = (struct patternMatch **) &ins->partialMatchList;
   while (*link != nullptr)
     {
      struct patternMatch *theMatch = *link;
      if (theMatch->matchingPattern != phead)
        {
         link = &theMatch->next;
         continue;
        }
      *link = theMatch->next;
      rtn_struct(theEnv, patternMatch, theMatch);
      // The instance carries one busy count per match, given up here together with the match. The
      // loop goes on afterwards, because one pattern may have several matches for the same
      // instance.
      VORTE_ASSERT(ins->busy > 0);
      ins->busy--;
     }
  }

void ClearObjectPatternMatches(void *theEnv, struct objectAlphaNode *alphaPtr)
  {
   // The instances are reached through the alpha memory, so their match lists must be cleaned
   // before it is flushed. An instance met twice is harmless, as the second pass finds nothing to
   // remove.
   ForEachAlphaMemoryEntity(&alphaPtr->header, [theEnv, alphaPtr](struct patternEntity *entity)
     { RemoveObjectPartialMatches(theEnv, (struct instance *) entity, &alphaPtr->header); });
   FlushAlphaMemory(theEnv, &alphaPtr->header);
  }

namespace
  {
   void ReturnObjectPatternNode(void *theEnv, struct objectPatternNode *node)
     {
      RemoveHashedExpression(theEnv, node->networkTest);
      rtn_struct(theEnv, objectPatternNode, node);
     }

   void UnlinkTerminal(void *theEnv, struct objectAlphaNode *alphaPtr)
     {
      struct objectAlphaNode **link = &ObjectReteData(theEnv)->TerminalList;
      // Both lists are singly linked, so each is walked from its start; the node must be on them,
      // and reaching the end is a broken network.
      while (*link != alphaPtr)
        {
         VORTE_ASSERT(*link != nullptr);
         link = &(*link)->nxtTerminal;
        }
      *link = alphaPtr->nxtTerminal;

      link = &alphaPtr->patternNode->alphaNode;
      while (*link != alphaPtr)
        {
         VORTE_ASSERT(*link != nullptr);
         link = &(*link)->nxtInGroup;
        }
      *link = alphaPtr->nxtInGroup;
     }
  }

void DetachObjectPattern(void *theEnv, struct patternNodeHeader *thePattern)
  {
   ObjectNetworkChanged(theEnv);
   struct objectAlphaNode *alphaPtr = (struct objectAlphaNode *) thePattern;
   // The matches refer to this header, so they go while it still exists.
   ClearObjectPatternMatches(theEnv, alphaPtr);
   // The classes are read from the map, so this must come before the count on the map is dropped,
   // which may free it.
   MarkBitMapClassesBusy(theEnv, alphaPtr->classbmp, -1);
   DeleteClassBitMap(theEnv, alphaPtr->classbmp);
   if (alphaPtr->slotbmp != nullptr) DecrementBitMapCount(theEnv, alphaPtr->slotbmp);
   UnlinkTerminal(theEnv, alphaPtr);

   // Saved now, because the alpha node is freed two lines further on.
   struct objectPatternNode *patternPtr = alphaPtr->patternNode;
   RemoveHashedExpression(theEnv, alphaPtr->header.rightHash);
   rtn_struct(theEnv, objectAlphaNode, alphaPtr);
   // Other patterns still end at this node, so it and everything above it must stay.
   if (patternPtr->alphaNode != nullptr) return;

   /* Frees the node and every node above it that nothing else uses. */
   while (patternPtr->nextLevel == nullptr)
     {
      struct objectPatternNode *upperLevel = patternPtr->lastLevel;
      // A left sibling remains, so the parent still has children and its link to the first of them
      // is unaffected; the climb ends.
      if (patternPtr->leftNode != nullptr)
        {
         patternPtr->leftNode->rightNode = patternPtr->rightNode;
         if (patternPtr->rightNode != nullptr) patternPtr->rightNode->leftNode = patternPtr->leftNode;
         ReturnObjectPatternNode(theEnv, patternPtr);
         return;
        }
      // The node was the first of its level, so the parent, or the network root, must now point to
      // the right sibling.
      if (patternPtr->rightNode != nullptr)
        {
         patternPtr->rightNode->leftNode = nullptr;
         FirstOfLevel(theEnv, upperLevel) = patternPtr->rightNode;
         ReturnObjectPatternNode(theEnv, patternPtr);
         return;
        }
      // It was the only node of its level, so the parent becomes a leaf, and the cleared link lets
      // the loop condition hold for it.
      FirstOfLevel(theEnv, upperLevel) = nullptr;
      ReturnObjectPatternNode(theEnv, patternPtr);
      // A parent that still ends another pattern is kept. With nodes A, B and C below each other,
      // where A has an alpha node and B has none, removing the last pattern at C frees C and B and
      // keeps A.
      if ((upperLevel == nullptr) || (upperLevel->alphaNode != nullptr)) return;
      patternPtr = upperLevel;
     }
  }

/*****************************************/
/* Incremental reset.                    */
/*****************************************/

void MarkObjectPtnIncrementalReset(void *, struct patternNodeHeader *theHeader, int value)
  {
   // A header whose flag is already 0 is left alone, so this call can keep or clear the mark but
   // never set it anew.
   if (theHeader->initialize) theHeader->initialize = value ? 1 : 0;
  }

/* Existing instances enter the new patterns only: an instance whose
   assert is queued is matched in full when the queue is processed. */
void ObjectIncrementalReset(void *theEnv)
  {
   BeginObjectPriming(theEnv);
   for (struct instance *ins = InstanceData(theEnv)->InstanceList; ins != nullptr; ins = ins->nxtList)
     {
      if ((! ins->cls->reactive) || ObjectAssertQueued(theEnv, ins)) continue;
      IncrementalResetObject(theEnv, ins);
     }
   EndObjectPriming(theEnv);
  }

/*****************************************/
/* Set-up.                               */
/*****************************************/

void SetupObjectPatternStuff(void *theEnv)
  {
   // The word must not be reserved already, since the parser is recognised by it; a clash at
   // set-up ends the program.
   if (ReservedPatternSymbol(theEnv, OBJECT_PATTERN_INDICATOR, nullptr))
     {
      SystemError(theEnv, "OBJRTBLD", 1);
      EnvExitRouter(theEnv, 1);
     }
   AddReservedPatternSymbol(theEnv, OBJECT_PATTERN_INDICATOR, nullptr);

   struct patternParser *newPtr = get_struct(theEnv, patternParser);
   newPtr->name = "objects";
   newPtr->entityType = &InstanceData(theEnv)->InstanceEntityRecord;
   newPtr->positionInArray = 0;
   newPtr->recognizeFunction = PatternParserFind;
   newPtr->parseFunction = ObjectLHSParse;
   newPtr->postAnalysisFunction = ReorderAndAnalyzeObjectPattern;
   newPtr->addPatternFunction = PlaceObjectPattern;
   newPtr->removePatternFunction = DetachObjectPattern;
   newPtr->genJNConstantFunction = nullptr;
   newPtr->replaceGetJNValueFunction = ReplaceGetJNObjectValue;
   newPtr->genGetJNValueFunction = GenGetJNObjectValue;
   newPtr->genCompareJNValuesFunction = ObjectJNVariableComparison;
   newPtr->genPNConstantFunction = GenObjectPNConstantCompare;
   newPtr->replaceGetPNValueFunction = ReplaceGetPNObjectValue;
   newPtr->genGetPNValueFunction = GenGetPNObjectValue;
   newPtr->genComparePNValuesFunction = ObjectPNVariableComparison;
   // This function and the copy function below must stay a pair: one raises the atom's count and
   // the other lowers it.
   newPtr->returnUserDataFunction = DeleteClassBitMap;
   newPtr->copyUserDataFunction = CopyClassBitMap;
   newPtr->markIRPatternFunction = MarkObjectPtnIncrementalReset;
   newPtr->incrementalResetFunction = ObjectIncrementalReset;
   newPtr->initialPatternFunction = CreateInitialObjectPattern;
   newPtr->codeReferenceFunction = ObjectPatternNodeReference;
   newPtr->priority = 20;
   newPtr->next = nullptr;
   AddPatternParser(theEnv, newPtr);

   // The definition comes first, since the next two calls refer to the function by its name.
   DEFINE_FUNCTION(theEnv, "object-pattern-match-delay", 'u', ObjectMatchDelay, nullptr);
   AddFunctionParser(theEnv, "object-pattern-match-delay", ObjectMatchDelayParse);
   FuncSeqOvlFlags(theEnv, "object-pattern-match-delay", FALSE, FALSE);

   InstallObjectPrimitives(theEnv);
   SetupObjectPatternsBload(theEnv);
   ObjectPatternsCompilerSetup(theEnv);
  }
