/*
 * Answers questions about classes and their slots, each as a C call taking a class pointer and,
 * for most, as a user command that parses its arguments first. Class commands go through
 * ClassInfoCommand and slot commands through SlotInfoCommand, which turn an argument error into an
 * empty multifield and otherwise call the matching Env function. Slot queries then find the slot
 * through SlotInfoSlot, which prepares an empty result before anything can fail. Lists are sized
 * before they are filled, so a query that walks classes or handlers makes two passes that must
 * visit the same items. The class records are only read, apart from the traversal marks set while
 * walking subclasses.
 */
#include "classinf.h"

#include <cstring>

#include "argacces.h"
#include "classcom.h"
#include "classexm.h"
#include "classfun.h"
#include "classini.h"
#include "constrnt.h"
#include "exprnops.h"
#include "insfun.h"
#include "memalloc.h"
#include "msgfun.h"
#include "multifld.h"
#include "prntutil.h"

// Answers the class named by the first argument, or null once an error has been reported. *inhp
// becomes TRUE only just before a successful return, so a caller that gets null finds it FALSE.
struct defclass *ClassInfoFnxArgs(void *theEnv, const char *fnx, int *inhp)
  {
   *inhp = FALSE;
   int argCount = EnvRtnArgCount(theEnv);
   if (argCount == 0)
     {
      // A call without arguments is refused here, so a command that gives that case a meaning, as
      // get-defmessage-handler-list does, must test for it before calling.
      ExpectedCountError(theEnv, fnx, AT_LEAST, 1);
      SetEvaluationError(theEnv, TRUE);
      return nullptr;
     }

   DATA_OBJECT argument;
   if (! EnvArgTypeCheck(theEnv, fnx, 1, SYMBOL, &argument)) return nullptr;
   DEFCLASS *cls = LookupDefclassByMdlOrScope(theEnv, DOToString(argument));
   if (cls == nullptr)
     {
      ClassExistError(theEnv, fnx, DOToString(argument));
      return nullptr;
     }

   if (argCount == 2)
     {
      // The same DATA_OBJECT is reused for the second argument. This is possible because cls has
      // already been looked up; the class name is no longer available from here on.
      if (! EnvArgTypeCheck(theEnv, fnx, 2, SYMBOL, &argument)) return nullptr;
      if (std::strcmp(DOToString(argument), "inherit") != 0)
        {
         SyntaxErrorMessage(theEnv, fnx);
         SetEvaluationError(theEnv, TRUE);
         return nullptr;
        }
      *inhp = TRUE;
     }
   return cls;
  }

namespace
  {
   /********************/
   /* Results          */
   /********************/

   /* A new multifield of that many fields as the whole result. */
   struct multifield *NewResultMultifield(void *theEnv, DATA_OBJECT *result, long count)
     {
      struct multifield *mf = (struct multifield *) EnvCreateMultifield(theEnv, count);
      // The range of the result counts from 0 while SetMFType and SetMFValue count fields from 1.
      // Three fields give the range 0 to 2; a count of 0 gives 0 to -1, which is how an empty
      // multifield is expressed.
      SetResultMultifield(result, mf, 0, count - 1);
      return mf;
     }

   // The position counts from 1, so callers that loop from 0 pass i + 1. Type and value have to be
   // set together, since a new multifield's fields hold nothing usable until both are stored.
   void StoreSymbol(struct multifield *mf, long position, struct symbolHashNode *symbol)
     {
      SetMFType(mf, position, SYMBOL);
      SetMFValue(mf, position, symbol);
     }

   /* The names of the classes of a list from position start on. */
   void ClassNamesResult(void *theEnv, DATA_OBJECT *result, PACKED_CLASS_LINKS *plinks,
                         unsigned start)
     {
      // The subtraction is unsigned, so a list shorter than start would wrap to a huge count
      // without the test. With 4 classes and start 1 the count is 3, and fields 1 to 3 take array
      // entries 1 to 3.
      long count = (plinks->classCount > start) ? (long) (plinks->classCount - start) : 0;
      struct multifield *mf = NewResultMultifield(theEnv, result, count);
      for (long i = 0; i < count; i++)
        { StoreSymbol(mf, i + 1, GetConstructNamePointer(&plinks->classArray[start + i]->header)); }
     }

   /********************/
   /* Subclasses       */
   /********************/

   /* One pass over the subclass graph under a traversal id: counts the
      subclasses not yet marked, and stores them from position on when
      store is given, as addresses or as names. Answers the position after
      the last one. */
   long WalkSubclasses(DEFCLASS *cls, int inhp, int traversalID, struct multifield *store,
                       intBool asAddresses, long position)
     {
      // The walk is depth first, and the class it starts from is neither marked nor counted. If A
      // has the subclasses B and C, and D is below both, the order is B, D, C and the answer is 3.
      for (unsigned i = 0; i < cls->directSubclasses.classCount; i++)
        {
         DEFCLASS *subclass = cls->directSubclasses.classArray[i];
         // With multiple inheritance a class can be reached by several paths. Its mark makes the
         // later paths skip it and everything below it, so it gets one field only.
         if (TestTraversalID(subclass->traversalRecord, traversalID)) continue;
         SetTraversalID(subclass->traversalRecord, traversalID);
         if (store != nullptr)
           {
            // The position counts from 0 here and is the number of classes stored so far, hence
            // the + 1 for the field. The counting pass must have seen the same graph with the same
            // inhp, or the fields would run out.
            VORTE_ASSERT(position < GetMFLength(store));
            if (asAddresses)
              {
               SetMFType(store, position + 1, DEFCLASS_PTR);
               SetMFValue(store, position + 1, subclass);
              }
            else
              { StoreSymbol(store, position + 1, GetConstructNamePointer(&subclass->header)); }
           }
         // Advanced in both passes, whether or not something is stored; this makes the result of
         // the counting pass the exact size for the storing pass.
         position++;
         if (inhp && (subclass->directSubclasses.classCount != 0))
           { position = WalkSubclasses(subclass, inhp, traversalID, store, asAddresses, position); }
        }
      return position;
     }

   /* Counts, then stores, each pass under its own traversal id. */
   void SubclassesResult(void *theEnv, DEFCLASS *cls, DATA_OBJECT *result, int inhp,
                         intBool asAddresses)
     {
      long count = 0;
      // The id is released right after counting, so at most one id is held here at a time. When
      // none can be had, the count stays 0 and the result is an empty multifield.
      int traversalID = GetTraversalID(theEnv);
      if (traversalID != -1)
        {
         count = WalkSubclasses(cls, inhp, traversalID, nullptr, asAddresses, 0);
         ReleaseTraversalID(theEnv);
        }

      if (count > 0)
        {
         // The storing pass needs a newly obtained id, whose bit is clear in every class. Under
         // the marks left by the first pass each subclass would look visited and nothing would be
         // stored. A class without subclasses skips this second request.
         traversalID = GetTraversalID(theEnv);
         if (traversalID == -1) count = 0;
        }
      struct multifield *mf = NewResultMultifield(theEnv, result, count);
      if (count > 0)
        {
         /* Nothing changes the classes between the passes. */
         long stored = WalkSubclasses(cls, inhp, traversalID, mf, asAddresses, 0);
         VORTE_ASSERT(stored == count);
         ReleaseTraversalID(theEnv);
        }
     }

   /********************/
   /* Handlers         */
   /********************/

   /* The classes whose handlers a class contributes: the class alone, or
      its precedence list from the most general class to the class. */
   template <typename Visit>
   void ForEachHandlerClass(DEFCLASS *cls, int inhp, Visit visit)
     {
      // Without inheritance only the class's own handlers count, so the precedence list is not
      // consulted at all.
      if (! inhp)
        {
         visit(cls);
         return;
        }
      // The index is unsigned, so the loop runs from classCount down to 1 and reads entry i - 1; a
      // test for i >= 0 would never end. For the precedence list C, B, A the visits are A, B, C.
      for (unsigned i = cls->allSuperclasses.classCount; i > 0; i--)
        { visit(cls->allSuperclasses.classArray[i - 1]); }
     }

   /* Visits the class, or every class of the current module for none. */
   template <typename Visit>
   void ForEachListedClass(void *theEnv, DEFCLASS *cls, Visit visit)
     {
      if (cls != nullptr)
        {
         visit(cls);
         return;
        }
      // A null argument asks for the first class, and each class then leads to the next. The
      // visitor must not delete the class it is given, because the loop still needs it to go on.
      for (void *next = EnvGetNextDefclass(theEnv, nullptr); next != nullptr;
           next = EnvGetNextDefclass(theEnv, next))
        { visit((DEFCLASS *) next); }
     }

   /********************/
   /* Slots            */
   /********************/

   /* The template slot of that name, with the result made an empty
      multifield to begin with; none after error INSFUN 3 (when the name is
      a symbol), with the evaluation error set. */
   SLOT_DESC *SlotInfoSlot(void *theEnv, DATA_OBJECT *result, DEFCLASS *cls, const char *sname,
                           const char *fnxname)
     {
      // Done before the lookup so that callers can simply return when they get none: the result is
      // already a valid empty multifield.
      EnvSetMultifieldErrorValue(theEnv, result);
      struct symbolHashNode *ssym = FindSymbolHN(theEnv, sname);
      // The search is in the instance template, so inherited slots are found as well as those the
      // class defines itself. The descriptor returned may therefore belong to a superclass, which
      // sp->cls tells.
      int position = (ssym == nullptr) ? -1 : FindInstanceTemplateSlot(theEnv, cls, ssym);
      if (position == -1)
        {
         if (ssym != nullptr) SlotExistError(theEnv, sname, fnxname);
         SetEvaluationError(theEnv, TRUE);
         return nullptr;
        }
      return cls->instanceTemplate[position];
     }

   /* A multifield of the values of an expression chain. */
   void ExpressionValuesResult(void *theEnv, DATA_OBJECT *result, struct expr *chain)
     {
      struct multifield *mf = NewResultMultifield(theEnv, result, ExpressionSize(chain));
      long position = 1;
      // Only the nextArg chain is followed, one field for each item; an argument list hanging from
      // an item would not be stored. Types and values are taken over as they stand, without
      // evaluation.
      for (struct expr *item = chain; item != nullptr; item = item->nextArg, position++)
        {
         SetMFType(mf, position, item->type);
         SetMFValue(mf, position, item->value);
        }
     }

   /* One end of a range: the first value of its chain, or the given value
      for a chain that is missing. */
   void StoreRangeEnd(struct multifield *mf, long position, struct expr *end,
                      unsigned short missingType, void *missingValue)
     {
      // Type and value are chosen by the same test, so a default value is never paired with the
      // type of a chain item. Items after the first in the chain are ignored.
      SetMFType(mf, position, (end == nullptr) ? missingType : end->type);
      SetMFValue(mf, position, (end == nullptr) ? missingValue : end->value);
     }
   /* The user function of a slot operation: on an argument error the
      result is an empty multifield. */
   void SlotInfoCommand(void *theEnv, DATA_OBJECT *result, const char *fnxname,
                        void (*operation)(void *, void *, const char *, DATA_OBJECT *))
     {
      DEFCLASS *cls;
      // The slot argument comes back as a symbol and cls is filled in on the way. The operation
      // receives the name as text and looks the slot up again itself, so it also works when called
      // directly from C.
      struct symbolHashNode *ssym = CheckClassAndSlot(theEnv, fnxname, &cls);
      if (ssym == nullptr)
        {
         EnvSetMultifieldErrorValue(theEnv, result);
         return;
        }
      (*operation)(theEnv, cls, ValueToString(ssym), result);
     }

   /* The user function of a class operation. */
   void ClassInfoCommand(void *theEnv, DATA_OBJECT *result, const char *fnxname,
                         void (*operation)(void *, void *, DATA_OBJECT *, int))
     {
      // Filled in by ClassInfoFnxArgs and handed on unchanged; what inheritance means is decided
      // by each operation.
      int inhp;
      DEFCLASS *cls = ClassInfoFnxArgs(theEnv, fnxname, &inhp);
      if (cls == nullptr)
        {
         EnvSetMultifieldErrorValue(theEnv, result);
         return;
        }
      (*operation)(theEnv, cls, result, inhp);
     }

   /* The one argument of class-abstractp and class-reactivep; none after
      an error. */
   DEFCLASS *ClassPredicateArgument(void *theEnv, const char *fnxname)
     {
      DATA_OBJECT temp;
      if (! EnvArgTypeCheck(theEnv, fnxname, 1, SYMBOL, &temp)) return nullptr;
      DEFCLASS *cls = LookupDefclassByMdlOrScope(theEnv, DOToString(temp));
      if (cls == nullptr) ClassExistError(theEnv, fnxname, DOToString(temp));
      return cls;
     }
  }

/********************/
/* Classes          */
/********************/

void ClassSubclassAddresses(void *theEnv, void *theDefclass, DATA_OBJECT *result, int inhp)
  {
   // The fields hold class pointers of type DEFCLASS_PTR instead of name symbols; the order and
   // the removal of duplicates are the same as for EnvClassSubclasses.
   SubclassesResult(theEnv, (DEFCLASS *) theDefclass, result, inhp, TRUE);
  }

void EnvClassSubclasses(void *theEnv, void *theDefclass, DATA_OBJECT *result, int inhp)
  {
   SubclassesResult(theEnv, (DEFCLASS *) theDefclass, result, inhp, FALSE);
  }

intBool EnvClassAbstractP(void *, void *theDefclass)
  {
   return ((DEFCLASS *) theDefclass)->abstract;
  }

intBool EnvClassReactiveP(void *, void *theDefclass)
  {
   return ((DEFCLASS *) theDefclass)->reactive;
  }

void EnvClassSlots(void *theEnv, void *theDefclass, DATA_OBJECT *result, int inhp)
  {
   DEFCLASS *cls = (DEFCLASS *) theDefclass;
   // Count and source must be chosen by the same flag: instanceTemplate has instanceSlotCount
   // entries and includes inherited slots, slots has slotCount entries. The template holds
   // pointers and slots holds the records themselves, hence the address taken in the loop.
   long count = (long) (inhp ? cls->instanceSlotCount : cls->slotCount);
   struct multifield *mf = NewResultMultifield(theEnv, result, count);
   for (long i = 0; i < count; i++)
     {
      SLOT_DESC *sd = inhp ? cls->instanceTemplate[i] : &cls->slots[i];
      StoreSymbol(mf, i + 1, sd->slotName->name);
     }
  }

void EnvClassSuperclasses(void *theEnv, void *theDefclass, DATA_OBJECT *result, int inhp)
  {
   DEFCLASS *cls = (DEFCLASS *) theDefclass;
   /* The precedence list begins with the class itself, which is left out. */
   VORTE_ASSERT(cls->allSuperclasses.classArray[0] == cls);
   // For a class C with the precedence list C, B, A and the is-a list B, inherit gives B, A and
   // the plain form gives B. The is-a list does not contain the class, so it is read from entry 0.
   if (inhp) ClassNamesResult(theEnv, result, &cls->allSuperclasses, 1);
   else ClassNamesResult(theEnv, result, &cls->directSuperclasses, 0);
  }

void EnvGetDefmessageHandlerList(void *theEnv, void *theDefclass, DATA_OBJECT *result, int inhp)
  {
   DEFCLASS *listed = (DEFCLASS *) theDefclass;
   // For a whole module each class lists only its own handlers. With inheritance, a superclass's
   // handlers would be repeated for each class below it.
   if (listed == nullptr) inhp = FALSE;

   // The first pass only adds up handlerCount. It goes through the same two iterators with the
   // same inhp as the second, so the multifield has exactly the room that the second pass fills.
   long count = 0;
   ForEachListedClass(theEnv, listed, [&](DEFCLASS *cls)
     { ForEachHandlerClass(cls, inhp, [&](DEFCLASS *holder) { count += holder->handlerCount; }); });

   // Each handler takes three fields: class name, handler name, handler type. A class with 2
   // handlers whose superclass has 1 gives 3 * 3 = 9 fields with inherit, the superclass's handler
   // in fields 1 to 3.
   struct multifield *mf = NewResultMultifield(theEnv, result, count * 3);
   const char *const *typeNames = MessageHandlerData(theEnv)->HandlerTypeNames;
   long position = 1;
   ForEachListedClass(theEnv, listed, [&](DEFCLASS *cls)
     {
      ForEachHandlerClass(cls, inhp, [&](DEFCLASS *holder)
        {
         for (unsigned i = 0; i < holder->handlerCount; i++)
           {
            HANDLER *hnd = &holder->handlers[i];
            // The class named is the one that holds the handler, not the one asked about, so
            // inherited handlers can be told apart.
            StoreSymbol(mf, position++, GetConstructNamePointer(&holder->header));
            StoreSymbol(mf, position++, hnd->name);
            StoreSymbol(mf, position++,
                        (struct symbolHashNode *) EnvAddSymbol(theEnv, typeNames[hnd->type]));
           }
        });
     });
  }

int ClassAbstractPCommand(void *theEnv)
  {
   DEFCLASS *cls = ClassPredicateArgument(theEnv, "class-abstractp");
   // FALSE is also the answer after an argument error; the reported error is what distinguishes it
   // from a class that is not abstract.
   return (cls == nullptr) ? FALSE : EnvClassAbstractP(theEnv, cls);
  }

int ClassReactivePCommand(void *theEnv)
  {
   DEFCLASS *cls = ClassPredicateArgument(theEnv, "class-reactivep");
   return (cls == nullptr) ? FALSE : EnvClassReactiveP(theEnv, cls);
  }

void ClassSlotsCommand(void *theEnv, DATA_OBJECT_PTR_ARG result)
  {
   ClassInfoCommand(theEnv, result, "class-slots", EnvClassSlots);
  }

void ClassSuperclassesCommand(void *theEnv, DATA_OBJECT_PTR_ARG result)
  {
   ClassInfoCommand(theEnv, result, "class-superclasses", EnvClassSuperclasses);
  }

void ClassSubclassesCommand(void *theEnv, DATA_OBJECT_PTR_ARG result)
  {
   ClassInfoCommand(theEnv, result, "class-subclasses", EnvClassSubclasses);
  }

void GetDefmessageHandlersListCmd(void *theEnv, DATA_OBJECT_PTR_ARG result)
  {
   // Tested first because ClassInfoFnxArgs treats a missing class as an error, whereas here it
   // stands for all classes of the current module.
   if (EnvRtnArgCount(theEnv) == 0)
     {
      EnvGetDefmessageHandlerList(theEnv, nullptr, result, FALSE);
      return;
     }
   ClassInfoCommand(theEnv, result, "get-defmessage-handler-list", EnvGetDefmessageHandlerList);
  }

/********************/
/* Slots            */
/********************/

void EnvSlotFacets(void *theEnv, void *theDefclass, const char *slotName, DATA_OBJECT *result)
  {
   SLOT_DESC *sp = SlotInfoSlot(theEnv, result, (DEFCLASS *) theDefclass, slotName, "slot-facets");
   if (sp == nullptr) return;

   // The order of the entries is the order of the result, so callers depend on positions: a new
   // facet in the middle would shift those after it. Where two flags share an entry the first test
   // wins: noDefault hides dynamicDefault, and initializeOnly hides noWrite. The override message
   // is read only for a slot that can be written.
   const char *const facets[] =
     {
      sp->multiple ? "MLT" : "SGL",
      sp->noDefault ? "NIL" : (sp->dynamicDefault ? "DYN" : "STC"),
      sp->noInherit ? "NIL" : "INH",
      sp->initializeOnly ? "INT" : (sp->noWrite ? "R" : "RW"),
      sp->shared ? "SHR" : "LCL",
      sp->reactive ? "RCT" : "NIL",
      sp->composite ? "CMP" : "EXC",
      sp->publicVisibility ? "PUB" : "PRV",
      GetCreateAccessorString(sp),
      sp->noWrite ? "NIL" : ValueToString(sp->overrideMessage)
     };
   // Taken from the array itself, so the multifield keeps the right size when entries are added or
   // removed.
   const long count = (long) (sizeof(facets) / sizeof(facets[0]));
   struct multifield *mf = NewResultMultifield(theEnv, result, count);
   for (long i = 0; i < count; i++)
     { StoreSymbol(mf, i + 1, (struct symbolHashNode *) EnvAddSymbol(theEnv, facets[i])); }
  }

/* A composite slot takes its facets from the classes above it up to the
   first one whose slot is exclusive: those are its sources, most general
   first. */
void EnvSlotSources(void *theEnv, void *theDefclass, const char *slotName, DATA_OBJECT *result)
  {
   SLOT_DESC *sp = SlotInfoSlot(theEnv, result, (DEFCLASS *) theDefclass, slotName, "slot-sources");
   if (sp == nullptr) return;

   CLASS_LINK *sources = get_struct(theEnv, classLink);
   // The list starts with the class that defines the slot, which for an inherited slot is not the
   // class asked about. The search below follows that class's precedence list too.
   sources->cls = sp->cls;
   sources->nxt = nullptr;
   long count = 1;
   if (sp->composite)
     {
      struct symbolHashNode *sname = sp->slotName->name;
      PACKED_CLASS_LINKS *precedence = &sp->cls->allSuperclasses;
      // Entry 0 is the defining class, already in the list, so the search starts at 1.
      for (unsigned i = 1; i < precedence->classCount; i++)
        {
         SLOT_DESC *csp = FindClassSlot(precedence->classArray[i], sname);
         // FindClassSlot sees only slots a class defines itself. A class without one, or with one
         // that is not inheritable, contributes nothing but does not end the search.
         if ((csp == nullptr) || csp->noInherit) continue;
         // Each source goes in front of the earlier ones, which turns the specific-to-general
         // search into a general-to-specific list. If C and B are composite and A is exclusive,
         // the list grows from C to B, C to A, B, C, with a count of 3.
         CLASS_LINK *front = get_struct(theEnv, classLink);
         front->cls = precedence->classArray[i];
         front->nxt = sources;
         sources = front;
         count++;
         // Tested after the class was added, so the first exclusive slot is itself a source and
         // the classes beyond it are not.
         if (! csp->composite) break;
        }
     }

   struct multifield *mf = NewResultMultifield(theEnv, result, count);
   long position = 1;
   for (CLASS_LINK *link = sources; link != nullptr; link = link->nxt)
     { StoreSymbol(mf, position++, GetConstructNamePointer(&link->cls->header)); }
   // The links are only scaffolding: the multifield holds the name symbols, so the list can go
   // once they are stored.
   DeleteClassLinks(theEnv, sources);
  }

/* Ascending type code: the order of the primitive classes, not of the
   declaration. Without constraint information every type but multifield
   is allowed. */
void EnvSlotTypes(void *theEnv, void *theDefclass, const char *slotName, DATA_OBJECT *result)
  {
   SLOT_DESC *sp = SlotInfoSlot(theEnv, result, (DEFCLASS *) theDefclass, slotName, "slot-types");
   if (sp == nullptr) return;

   CONSTRAINT_RECORD *cr = sp->constraint;
   // A missing record makes this TRUE, and the || in the lines below then never reaches cr.
   // Without that order a slot with no constraint would read through a null pointer.
   intBool any = (cr == nullptr) || cr->anyAllowed;
   intBool allowed[PRIMITIVE_CLASSES] = { FALSE };
   allowed[FLOAT] = any || cr->floatsAllowed;
   allowed[INTEGER] = any || cr->integersAllowed;
   allowed[SYMBOL] = any || cr->symbolsAllowed;
   allowed[STRING] = any || cr->stringsAllowed;
   allowed[EXTERNAL_ADDRESS] = any || cr->externalAddressesAllowed;
   allowed[FACT_ADDRESS] = any || cr->factAddressesAllowed;
   allowed[INSTANCE_ADDRESS] = any || cr->instanceAddressesAllowed;
   allowed[INSTANCE_NAME] = any || cr->instanceNamesAllowed;

   long count = 0;
   for (intBool flag : allowed) { if (flag) count++; }
   struct multifield *mf = NewResultMultifield(theEnv, result, count);
   long position = 1;
   DEFCLASS **ofType = DefclassData(theEnv)->ClassOfType;
   // The type code indexes both allowed and ClassOfType. A constraint that allows only symbols and
   // integers has a count of 2, and the names come out by ascending code whatever order they were
   // declared in.
   for (int code = 0; code < PRIMITIVE_CLASSES; code++)
     {
      if (allowed[code]) StoreSymbol(mf, position++, GetConstructNamePointer(&ofType[code]->header));
     }
   VORTE_ASSERT(position == count + 1);
  }

void EnvSlotAllowedValues(void *theEnv, void *theDefclass, const char *slotName,
                          DATA_OBJECT *result)
  {
   SLOT_DESC *sp = SlotInfoSlot(theEnv, result, (DEFCLASS *) theDefclass, slotName,
                                "slot-allowed-values");
   if (sp == nullptr) return;
   // FALSE replaces the empty multifield and means that the slot exists but its values are not
   // restricted; an empty multifield is what remains after an error.
   if ((sp->constraint == nullptr) || (sp->constraint->restrictionList == nullptr))
     {
      SetResultFalse(theEnv, result);
      return;
     }
   ExpressionValuesResult(theEnv, result, sp->constraint->restrictionList);
  }

void EnvSlotAllowedClasses(void *theEnv, void *theDefclass, const char *slotName,
                           DATA_OBJECT *result)
  {
   SLOT_DESC *sp = SlotInfoSlot(theEnv, result, (DEFCLASS *) theDefclass, slotName,
                                "slot-allowed-classes");
   if (sp == nullptr) return;
   // As for allowed values, FALSE tells an existing slot without a class restriction from a slot
   // that was not found.
   if ((sp->constraint == nullptr) || (sp->constraint->allowedClassList == nullptr))
     {
      SetResultFalse(theEnv, result);
      return;
     }
   ExpressionValuesResult(theEnv, result, sp->constraint->allowedClassList);
  }

/* A slot without constraint information allows every type, numbers
   included, so its range is the whole line, as slot-types and
   describe-class tell. */
void EnvSlotRange(void *theEnv, void *theDefclass, const char *slotName, DATA_OBJECT *result)
  {
   SLOT_DESC *sp = SlotInfoSlot(theEnv, result, (DEFCLASS *) theDefclass, slotName, "slot-range");
   if (sp == nullptr) return;

   CONSTRAINT_RECORD *cr = sp->constraint;
   // The null test must come first, as the other tests read the record. A slot that allows neither
   // floats nor integers has no range and answers FALSE.
   if ((cr == nullptr) || cr->anyAllowed || cr->floatsAllowed || cr->integersAllowed)
     {
      struct multifield *mf = NewResultMultifield(theEnv, result, 2);
      // Each end is defaulted on its own: with a minimum chain starting with the integer 5 and no
      // maximum chain, the result is 5 and the positive infinity symbol.
      StoreRangeEnd(mf, 1, (cr == nullptr) ? nullptr : cr->minValue, SYMBOL,
                    SymbolData(theEnv)->NegativeInfinity);
      StoreRangeEnd(mf, 2, (cr == nullptr) ? nullptr : cr->maxValue, SYMBOL,
                    SymbolData(theEnv)->PositiveInfinity);
     }
   else
     { SetResultFalse(theEnv, result); }
  }

void EnvSlotCardinality(void *theEnv, void *theDefclass, const char *slotName,
                        DATA_OBJECT *result)
  {
   SLOT_DESC *sp = SlotInfoSlot(theEnv, result, (DEFCLASS *) theDefclass, slotName,
                                "slot-cardinality");
   // A single-field slot has no cardinality: it keeps the empty multifield made by SlotInfoSlot,
   // but unlike an unknown slot it sets no evaluation error.
   if ((sp == nullptr) || (! sp->multiple)) return;

   CONSTRAINT_RECORD *cr = sp->constraint;
   struct multifield *mf = NewResultMultifield(theEnv, result, 2);
   // The missing lower end is the integer 0 and the missing upper end is a symbol, so a caller
   // must check the type of a field before using it as a number.
   StoreRangeEnd(mf, 1, (cr == nullptr) ? nullptr : cr->minFields, INTEGER,
                 SymbolData(theEnv)->IntegerZero);
   StoreRangeEnd(mf, 2, (cr == nullptr) ? nullptr : cr->maxFields, SYMBOL,
                 SymbolData(theEnv)->PositiveInfinity);
  }

void SlotFacetsCommand(void *theEnv, DATA_OBJECT_PTR_ARG result)
  {
   // The name given here is used for argument errors; the Env function carries its own copy for a
   // slot that is not found, so a renamed command needs both changed. The same holds for the slot
   // commands below.
   SlotInfoCommand(theEnv, result, "slot-facets", EnvSlotFacets);
  }

void SlotSourcesCommand(void *theEnv, DATA_OBJECT_PTR_ARG result)
  {
   SlotInfoCommand(theEnv, result, "slot-sources", EnvSlotSources);
  }

void SlotTypesCommand(void *theEnv, DATA_OBJECT_PTR_ARG result)
  {
   SlotInfoCommand(theEnv, result, "slot-types", EnvSlotTypes);
  }

void SlotAllowedValuesCommand(void *theEnv, DATA_OBJECT_PTR_ARG result)
  {
   SlotInfoCommand(theEnv, result, "slot-allowed-values", EnvSlotAllowedValues);
  }

void SlotAllowedClassesCommand(void *theEnv, DATA_OBJECT_PTR_ARG result)
  {
   SlotInfoCommand(theEnv, result, "slot-allowed-classes", EnvSlotAllowedClasses);
  }

void SlotRangeCommand(void *theEnv, DATA_OBJECT_PTR_ARG result)
  {
   SlotInfoCommand(theEnv, result, "slot-range", EnvSlotRange);
  }

void SlotCardinalityCommand(void *theEnv, DATA_OBJECT_PTR_ARG result)
  {
   SlotInfoCommand(theEnv, result, "slot-cardinality", EnvSlotCardinality);
  }
