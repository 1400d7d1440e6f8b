/*
 * Prints the describe-class and browse-classes reports and answers questions about classes and
 * slots, both for user functions and for host calls. The user functions check their arguments,
 * report failures and turn a name into a class; the host operations take a class pointer and
 * answer a missing slot with FALSE and no message. Both ways end in the same facet tests on a slot
 * descriptor taken from the class's instance template, which holds inherited slots as well as own
 * ones. Whether a slot is the class's own is therefore decided by comparing the descriptor's class
 * with the class asked about. The reports build their lines in fixed buffers of DESCRIBE_LINE_SIZE
 * and send them to a logical name.
 */
#include "classexm.h"

#include <cstdio>
#include <cstring>

#include "argacces.h"
#include "classcom.h"
#include "classfun.h"
#include "classini.h"
#include "constrnt.h"
#include "cstrccom.h"
#include "exprnops.h"
#include "insfun.h"
#include "msgcom.h"
#include "msgfun.h"
#include "prntutil.h"
#include "router.h"
#include "strngrtr.h"

/* A describe-class line: 80 visible characters, the newline and the
   terminator. */
#define DESCRIBE_LINE_SIZE 82

namespace
  {
   /********************/
   /* Slot lookup      */
   /********************/

   /* The template slot of that name, or none; the name need not be a
      symbol yet. */
   SLOT_DESC *FindTemplateSlotByText(void *theEnv, DEFCLASS *cls, const char *slotName)
     {
      // Slot names are compared as symbol pointers, so a text that is not in the symbol table
      // cannot name a slot, and the search can end here.
      struct symbolHashNode *ssym = FindSymbolHN(theEnv, slotName);
      if (ssym == nullptr) return nullptr;
      int position = FindInstanceTemplateSlot(theEnv, cls, ssym);
      if (position == -1) return nullptr;
      VORTE_ASSERT(cls->instanceTemplate[position]->slotName->name == ssym);
      return cls->instanceTemplate[position];
     }

   /* The argument check of the slot predicates: argument 1 names a class,
      argument 2 one of its template slots. A missing slot is error INSFUN 3
      only with existenceError; an inherited one is refused with CLASSEXM 1
      unless inherited slots are accepted. */
   SLOT_DESC *CheckSlotExists(void *theEnv, const char *func, DEFCLASS **cls,
                              intBool existenceError, intBool acceptInherited)
     {
      // CheckClassAndSlot has already dealt with the error when it answers none, so nothing more
      // is reported here. After success *cls is set and can be used below.
      struct symbolHashNode *ssym = CheckClassAndSlot(theEnv, func, cls);
      if (ssym == nullptr) return nullptr;

      int position = FindInstanceTemplateSlot(theEnv, *cls, ssym);
      if (position == -1)
        {
         if (existenceError) SlotExistError(theEnv, ValueToString(ssym), func);
         return nullptr;
        }

      SLOT_DESC *sd = (*cls)->instanceTemplate[position];
      VORTE_ASSERT(sd->slotName->name == ssym);
      // The template also holds slots defined by superclasses. For those sd->cls is the defining
      // class and differs from *cls.
      if ((sd->cls == *cls) || acceptInherited) return sd;

      PrintErrorID(theEnv, "CLASSEXM", 1, FALSE);
      EnvPrintRouter(theEnv, WERROR, "Inherited slot ");
      EnvPrintRouter(theEnv, WERROR, ValueToString(ssym));
      EnvPrintRouter(theEnv, WERROR, " from class ");
      PrintClassName(theEnv, WERROR, sd->cls, FALSE);
      EnvPrintRouter(theEnv, WERROR, " is not valid for function ");
      EnvPrintRouter(theEnv, WERROR, func);
      EnvPrintRouter(theEnv, WERROR, "\n");
      // The message alone would not mark the call as failed; the error flag does that for the
      // evaluation in progress.
      SetEvaluationError(theEnv, TRUE);
      return nullptr;
     }

   /* The class named by a symbol argument; none after the argument error or
      CLASSFUN 1. */
   DEFCLASS *ClassArgument(void *theEnv, const char *func, int position)
     {
      DATA_OBJECT temp;
      if (EnvArgTypeCheck(theEnv, func, position, SYMBOL, &temp) == FALSE) return nullptr;
      // The text may carry a module, as in "module::name"; a plain name is looked up in the scope
      // of the current module.
      DEFCLASS *cls = LookupDefclassByMdlOrScope(theEnv, DOToString(temp));
      if (cls == nullptr) ClassExistError(theEnv, func, DOToString(temp));
      return cls;
     }

   /* The facet tests shared by the user functions and host operations. */
   intBool SlotWritable(SLOT_DESC *sd)
     { return (sd->noWrite || sd->initializeOnly) ? FALSE : TRUE; }
   // An initialize-only slot passes here even if it is also marked noWrite, while SlotWritable
   // refuses it. With noWrite set and initializeOnly clear, both tests answer FALSE.
   intBool SlotInitable(SLOT_DESC *sd)
     { return (sd->noWrite && (! sd->initializeOnly)) ? FALSE : TRUE; }
   // A slot that is not public is open only to the class that defines it: a subclass that inherits
   // it gets FALSE, because sd->cls is then the superclass.
   intBool SlotDirectAccess(SLOT_DESC *sd, DEFCLASS *cls)
     { return (sd->publicVisibility || (sd->cls == cls)) ? TRUE : FALSE; }

   // Callers must preset both outputs. *result is left alone when there is no stored default, and
   // *ok is written only when a dynamic default is evaluated.
   void SlotDefaultValue(void *theEnv, SLOT_DESC *sd, DATA_OBJECT *result, intBool *ok)
     {
      if (sd->noDefault)
        {
         // A slot declared without a default is no failure: the answer is the symbol ?NONE and *ok
         // keeps its preset value.
         SetResultSymbol(theEnv, result, "?NONE");
         return;
        }
      // For a dynamic default, defaultValue holds an expression that is evaluated anew on each
      // call; for a static one it holds a finished DATA_OBJECT. The flag must be tested before the
      // pointer is cast.
      if (sd->dynamicDefault)
        {
         *ok = EvaluateAndStoreInDataObject(theEnv, (int) sd->multiple,
                                            (struct expr *) sd->defaultValue, result, TRUE);
         return;
        }
      // This copies the structure only, so whatever its pointers refer to stays shared with the
      // slot. With a null pointer the caller's preset, the symbol FALSE in both callers, remains
      // the answer.
      if (sd->defaultValue != nullptr) *result = *((DATA_OBJECT *) sd->defaultValue);
     }

   /* A slot predicate: the facet test on the slot found, FALSE when the
      lookup failed. */
   int SlotPredicate(void *theEnv, const char *func, intBool acceptInherited,
                     intBool (*test)(SLOT_DESC *, DEFCLASS *))
     {
      DEFCLASS *cls;
      // A missing slot is reported as an error here, unlike in slot-existp. cls is filled by this
      // call and handed to the test, which may need it to tell own slots from inherited ones.
      SLOT_DESC *sd = CheckSlotExists(theEnv, func, &cls, TRUE, acceptInherited);
      if (sd == nullptr) return FALSE;
      return (*test)(sd, cls);
     }

   /********************/
   /* Class tree       */
   /********************/

   void PrintClassBrowse(void *theEnv, const char *logicalName, DEFCLASS *cls, long depth)
     {
      // Walks the subclasses depth first, indenting by two blanks for each level, so a class at
      // depth 3 starts after six blanks.
      for (long i = 0; i < depth; i++) EnvPrintRouter(theEnv, logicalName, "  ");
      EnvPrintRouter(theEnv, logicalName, GetConstructNameString(&cls->header));
      // The star marks a class with several direct superclasses. Such a class can turn up more
      // than once in the tree, each time with its whole subtree.
      if (cls->directSuperclasses.classCount > 1) EnvPrintRouter(theEnv, logicalName, " *");
      EnvPrintRouter(theEnv, logicalName, "\n");
      for (unsigned i = 0; i < cls->directSubclasses.classCount; i++)
        { PrintClassBrowse(theEnv, logicalName, cls->directSubclasses.classArray[i], depth + 1); }
     }

   /********************/
   /* Class report     */
   /********************/

   void DisplaySeparator(void *theEnv, const char *logicalName, char *buf, int maxlen, int sepchar)
     {
      // Needs maxlen of at least 2 and a buffer of that size. With 82, positions 0 to 79 take the
      // separator character, 80 the newline and 81 the terminator.
      int i;
      for (i = 0; i < maxlen - 2; i++) buf[i] = (char) sepchar;
      buf[i++] = '\n';
      buf[i] = '\0';
      EnvPrintRouter(theEnv, logicalName, buf);
     }

   /* The width of the longest of the names, kept between the bounds. */
   size_t BoundedWidth(size_t longest, size_t minimum, size_t maximum)
     {
      // With bounds 5 and 16, a longest name of 3 gives 5, one of 9 gives 9 and one of 20 gives
      // 16.
      if (longest < minimum) return minimum;
      return (longest > maximum) ? maximum : longest;
     }

   /* Prints the sources of the slot from the class at that position of the
      precedence list on: the nearest class with an own slot of that name
      (inheritable, or any at the first position), preceded by the sources
      of a composite slot. TRUE when anything was printed. */
   intBool PrintSlotSources(void *theEnv, const char *logicalName, struct symbolHashNode *sname,
                            PACKED_CLASS_LINKS *sprec, unsigned theIndex, intBool inhp)
     {
      // inhp holds for the starting position only; the loop step clears it, so later classes count
      // only if their slot can be inherited.
      for ( ; theIndex < sprec->classCount; theIndex++, inhp = FALSE)
        {
         DEFCLASS *cls = sprec->classArray[theIndex];
         SLOT_DESC *csp = FindClassSlot(cls, sname);
         if ((csp == nullptr) || (csp->noInherit && (! inhp))) continue;

         // The recursion prints before this class does, so the most distant source comes first. If
         // A's slot is composite and the next class B has a plain inheritable slot of that name,
         // the output is "B A". The blank is printed only if the recursion found a source.
         if (csp->composite &&
             PrintSlotSources(theEnv, logicalName, sname, sprec, theIndex + 1, FALSE))
           { EnvPrintRouter(theEnv, logicalName, " "); }
         PrintClassName(theEnv, logicalName, cls, FALSE);
         // The walk ends at the first class that qualifies; classes further along can appear only
         // through the composite recursion above.
         return TRUE;
        }
      return FALSE;
     }

   /* The four-character code of the create-accessor column: a one-letter
      text between blanks, "RW" and "NIL" left-justified. */
   void CreateAccessorCode(SLOT_DESC *sd, char *code)
     {
      // code needs room for five characters. "R" becomes " R  ", "RW" becomes "RW  " and "NIL"
      // becomes "NIL ", which keeps the column four wide. A text longer than four characters would
      // overrun it.
      const char *text = GetCreateAccessorString(sd);
      size_t length = std::strlen(text);
      std::memset(code, ' ', 4);
      std::memcpy(code + ((length == 1) ? 1 : 0), text, length);
      code[4] = '\0';
     }

   // Prints the facet table, one row per template slot. Both format strings come from
   // DescribeClassSlots and must take exactly one string argument; the heading and the rows use
   // the same formats, which keeps the columns aligned.
   void DisplaySlotBasicInfo(void *theEnv, const char *logicalName, const char *slotNamePrintFormat,
                             const char *overrideMessagePrintFormat, DEFCLASS *cls)
     {
      char buffer[DESCRIBE_LINE_SIZE];
      std::snprintf(buffer, sizeof(buffer), slotNamePrintFormat, "SLOTS");
      EnvPrintRouter(theEnv, logicalName, buffer);
      // Nine headings of four characters each, in the same order as the nine codes printed for a
      // slot below. A new column has to be added in both places.
      EnvPrintRouter(theEnv, logicalName, "FLD DEF PRP ACC STO MCH SRC VIS CRT ");
      std::snprintf(buffer, sizeof(buffer), overrideMessagePrintFormat, "OVRD-MSG");
      EnvPrintRouter(theEnv, logicalName, buffer);
      EnvPrintRouter(theEnv, logicalName, "SOURCE(S)\n");

      for (unsigned i = 0; i < cls->instanceSlotCount; i++)
        {
         SLOT_DESC *sp = cls->instanceTemplate[i];
         std::snprintf(buffer, sizeof(buffer), slotNamePrintFormat,
                       ValueToString(sp->slotName->name));
         EnvPrintRouter(theEnv, logicalName, buffer);

         // initializeOnly is tested first, so such a slot shows INT even when noWrite is also set.
         const char *access = sp->initializeOnly ? "INT " : (sp->noWrite ? " R  " : "RW  ");
         // noDefault takes precedence over dynamicDefault, the same order as in SlotDefaultValue.
         const char *defaultCode = sp->noDefault ? "NIL " : (sp->dynamicDefault ? "DYN " : "STC ");
         char accessor[5];
         CreateAccessorCode(sp, accessor);
         // Every piece is four characters wide, so the text is 36 characters long and fits the
         // buffer with room to spare.
         std::snprintf(buffer, sizeof(buffer), "%s%s%s%s%s%s%s%s%s",
                       sp->multiple ? "MLT " : "SGL ", defaultCode,
                       sp->noInherit ? "NIL " : "INH ", access,
                       sp->shared ? "SHR " : "LCL ", sp->reactive ? "RCT " : "NIL ",
                       sp->composite ? "CMP " : "EXC ", sp->publicVisibility ? "PUB " : "PRV ",
                       accessor);
         EnvPrintRouter(theEnv, logicalName, buffer);

         // A slot that cannot be written shows NIL, and its overrideMessage is not read.
         // DescribeClassSlots leaves out the same slots when it measures this column.
         std::snprintf(buffer, sizeof(buffer), overrideMessagePrintFormat,
                       sp->noWrite ? "NIL" : ValueToString(sp->overrideMessage));
         EnvPrintRouter(theEnv, logicalName, buffer);
         // The search runs over the precedence list of the class that defines the slot, not that
         // of cls. TRUE lets a no-inherit slot at the first position count as its own source.
         PrintSlotSources(theEnv, logicalName, sp->slotName->name, &sp->cls->allSuperclasses, 0,
                          TRUE);
         EnvPrintRouter(theEnv, logicalName, "\n");
        }
     }

   // Gives a four-character cell: blank if the type is not allowed, "+" if it is allowed freely,
   // "#" if it is allowed with a restriction. anyAllowed opens every type, and anyRestriction
   // turns every allowed type into "#".
   const char *ConstraintCode(CONSTRAINT_RECORD *cr, unsigned allowed, unsigned restricted)
     {
      if (allowed || cr->anyAllowed)
        { return (restricted || cr->anyRestriction) ? " #  " : " +  "; }
      return "    ";
     }

   /* The type, range and cardinality codes of one slot, written on the
      string destination that fills the rest of the line. */
   void PrintSlotConstraintCodes(void *theEnv, const char *logicalName, SLOT_DESC *sp)
     {
      CONSTRAINT_RECORD *cr = sp->constraint;
      // Without a constraint record everything is allowed: eight "+" cells under the eight type
      // headings, then an unbounded range and, for a multifield slot, an unbounded cardinality.
      if (cr == nullptr)
        {
         EnvPrintRouter(theEnv, logicalName, " +   +   +   +   +   +   +   +  RNG:[-oo..+oo]");
         if (sp->multiple) EnvPrintRouter(theEnv, logicalName, " CRD:[0..+oo]");
         return;
        }

      EnvPrintRouter(theEnv, logicalName, ConstraintCode(cr, cr->symbolsAllowed, cr->symbolRestriction));
      EnvPrintRouter(theEnv, logicalName, ConstraintCode(cr, cr->stringsAllowed, cr->stringRestriction));
      // Instance names can be limited by a list of names or by allowed classes, so either one
      // gives "#"; for instance addresses only the class restriction counts.
      EnvPrintRouter(theEnv, logicalName,
                     ConstraintCode(cr, cr->instanceNamesAllowed,
                                    cr->instanceNameRestriction || cr->allowedClassesRestriction));
      EnvPrintRouter(theEnv, logicalName,
                     ConstraintCode(cr, cr->instanceAddressesAllowed, cr->allowedClassesRestriction));
      // External and fact addresses have no restriction flag of their own here, so "#" can appear
      // for them only through anyRestriction.
      EnvPrintRouter(theEnv, logicalName, ConstraintCode(cr, cr->externalAddressesAllowed, 0));
      EnvPrintRouter(theEnv, logicalName, ConstraintCode(cr, cr->factAddressesAllowed, 0));
      EnvPrintRouter(theEnv, logicalName, ConstraintCode(cr, cr->integersAllowed, cr->integerRestriction));
      EnvPrintRouter(theEnv, logicalName, ConstraintCode(cr, cr->floatsAllowed, cr->floatRestriction));

      // The range has a meaning only for numbers, so it is left out when neither integers nor
      // floats can be stored.
      if (cr->anyAllowed || cr->floatsAllowed || cr->integersAllowed)
        {
         EnvPrintRouter(theEnv, logicalName, "RNG:[");
         PrintExpression(theEnv, logicalName, cr->minValue);
         EnvPrintRouter(theEnv, logicalName, "..");
         PrintExpression(theEnv, logicalName, cr->maxValue);
         EnvPrintRouter(theEnv, logicalName, "] ");
        }
      if (sp->multiple)
        {
         EnvPrintRouter(theEnv, logicalName, "CRD:[");
         PrintExpression(theEnv, logicalName, cr->minFields);
         EnvPrintRouter(theEnv, logicalName, "..");
         PrintExpression(theEnv, logicalName, cr->maxFields);
         EnvPrintRouter(theEnv, logicalName, "]");
        }
     }

   // Prints the constraint table. Each row is put together in a buffer through a string
   // destination, because PrintExpression writes to a logical name and the finished line has to be
   // limited in length.
   void DisplaySlotConstraintInfo(void *theEnv, const char *logicalName,
                                  const char *slotNamePrintFormat, DEFCLASS *cls)
     {
      static const char *const destination = "***describe-class***";
      char buffer[DESCRIBE_LINE_SIZE];
      std::snprintf(buffer, sizeof(buffer), slotNamePrintFormat, "SLOTS");
      EnvPrintRouter(theEnv, logicalName, buffer);
      EnvPrintRouter(theEnv, logicalName, "SYM STR INN INA EXA FTA INT FLT\n");

      for (unsigned i = 0; i < cls->instanceSlotCount; i++)
        {
         SLOT_DESC *sp = cls->instanceTemplate[i];
         // The return value is the position where the codes start. The precision in the format
         // bounds it: a name column of 16 plus " : " gives 19, well inside the buffer, even if the
         // slot name is longer.
         int length = std::snprintf(buffer, sizeof(buffer), slotNamePrintFormat,
                                    ValueToString(sp->slotName->name));
         /* Room for the codes up to the 80th character of the line; what
            does not fit is cut off. */
         OpenStringDestination(theEnv, destination, buffer + length,
                               (size_t) (DESCRIBE_LINE_SIZE - 1 - length));
         // Everything printed to this destination lands in buffer behind the slot name. With
         // length 19 the destination is given 82 - 1 - 19 = 62 characters of space.
         PrintSlotConstraintCodes(theEnv, destination, sp);
         // The same destination name is opened again for the next slot, so it has to be closed at
         // the end of each row.
         CloseStringDestination(theEnv, destination);
         // The one character held back from the destination's size is what makes room for this
         // newline.
         std::strcat(buffer, "\n");
         EnvPrintRouter(theEnv, logicalName, buffer);
        }
     }

   // Measures the names first and prints afterwards, since both tables need the column widths
   // before their first line. buf is scratch space for the separator and must hold
   // DESCRIBE_LINE_SIZE characters.
   void DescribeClassSlots(void *theEnv, const char *logicalName, DEFCLASS *cls, char *buf)
     {
      DisplaySeparator(theEnv, logicalName, buf, DESCRIBE_LINE_SIZE, '-');

      size_t longestSlotName = 0;
      size_t longestOverride = 0;
      for (unsigned i = 0; i < cls->instanceSlotCount; i++)
        {
         SLOT_DESC *sp = cls->instanceTemplate[i];
         size_t length = std::strlen(ValueToString(sp->slotName->name));
         if (length > longestSlotName) longestSlotName = length;
         if (! sp->noWrite)
           {
            length = std::strlen(ValueToString(sp->overrideMessage));
            if (length > longestOverride) longestOverride = length;
           }
        }
      // The lower bounds 5 and 8 are the lengths of the headings "SLOTS" and "OVRD-MSG", so a
      // heading is never cut. Names beyond 16 or 12 characters are cut in the tables.
      long slotWidth = (long) BoundedWidth(longestSlotName, 5, 16);
      long overrideWidth = (long) BoundedWidth(longestOverride, 8, 12);

      char slotNamePrintFormat[12];
      char overrideMessagePrintFormat[12];
      // Builds a format out of numbers: width 16 gives "%-16.16s : ", where the first number pads
      // and the second cuts. That is 11 characters plus the terminator and fills the array
      // exactly, so a width of three digits would need a larger array.
      std::snprintf(slotNamePrintFormat, sizeof(slotNamePrintFormat), "%%-%ld.%lds : ",
                    slotWidth, slotWidth);
      std::snprintf(overrideMessagePrintFormat, sizeof(overrideMessagePrintFormat), "%%-%ld.%lds ",
                    overrideWidth, overrideWidth);

      DisplaySlotBasicInfo(theEnv, logicalName, slotNamePrintFormat, overrideMessagePrintFormat,
                           cls);
      EnvPrintRouter(theEnv, logicalName, "\nConstraint information for slots:\n\n");
      DisplaySlotConstraintInfo(theEnv, logicalName, slotNamePrintFormat, cls);
     }

   // Looks at the whole precedence list, so a class without handlers of its own still gets the
   // handler section when it inherits some.
   intBool PrecedenceListHasHandlers(DEFCLASS *cls)
     {
      for (unsigned i = 0; i < cls->allSuperclasses.classCount; i++)
        { if (cls->allSuperclasses.classArray[i]->handlerCount > 0) return TRUE; }
      return FALSE;
     }
  }

/********************/
/* Reports          */
/********************/

void EnvDescribeClass(void *theEnv, const char *logicalName, void *theDefclass)
  {
   // buf is shared by all the separators of the report, including the one in DescribeClassSlots;
   // each call fills it anew, so nothing in it has to survive between calls.
   DEFCLASS *cls = (DEFCLASS *) theDefclass;
   char buf[DESCRIBE_LINE_SIZE];

   DisplaySeparator(theEnv, logicalName, buf, DESCRIBE_LINE_SIZE, '=');
   DisplaySeparator(theEnv, logicalName, buf, DESCRIBE_LINE_SIZE, '*');
   // The reactive line speaks of direct instances, which an abstract class cannot have, so it is
   // printed for concrete classes only.
   if (cls->abstract)
     { EnvPrintRouter(theEnv, logicalName, "Abstract: direct instances of this class cannot be created.\n\n"); }
   else
     {
      EnvPrintRouter(theEnv, logicalName, "Concrete: direct instances of this class can be created.\n");
      EnvPrintRouter(theEnv, logicalName,
                     cls->reactive ?
                        "Reactive: direct instances of this class can match defrule patterns.\n\n" :
                        "Non-reactive: direct instances of this class cannot match defrule patterns.\n\n");
     }

   PrintPackedClassLinks(theEnv, logicalName, "Direct Superclasses:", &cls->directSuperclasses);
   PrintPackedClassLinks(theEnv, logicalName, "Inheritance Precedence:", &cls->allSuperclasses);
   PrintPackedClassLinks(theEnv, logicalName, "Direct Subclasses:", &cls->directSubclasses);

   // A class without an instance template has no slot rows to show, so both slot tables are left
   // out together with their separator.
   if (cls->instanceTemplate != nullptr) DescribeClassSlots(theEnv, logicalName, cls, buf);

   if (PrecedenceListHasHandlers(cls))
     {
      DisplaySeparator(theEnv, logicalName, buf, DESCRIBE_LINE_SIZE, '-');
      EnvPrintRouter(theEnv, logicalName, "Recognized message-handlers:\n");
      DisplayHandlersInLinks(theEnv, logicalName, &cls->allSuperclasses, 0);
     }

   DisplaySeparator(theEnv, logicalName, buf, DESCRIBE_LINE_SIZE, '*');
   DisplaySeparator(theEnv, logicalName, buf, DESCRIBE_LINE_SIZE, '=');
  }

void EnvBrowseClasses(void *theEnv, const char *logicalName, void *theDefclass)
  {
   PrintClassBrowse(theEnv, logicalName, (DEFCLASS *) theDefclass, 0);
  }

void DescribeClassCommand(void *theEnv)
  {
   DEFCLASS *cls = ClassArgument(theEnv, "describe-class", 1);
   if (cls != nullptr) EnvDescribeClass(theEnv, WDISPLAY, cls);
  }

void BrowseClassesCommand(void *theEnv)
  {
   DEFCLASS *cls;
   // Without an argument the tree starts at the class named by OBJECT_TYPE_NAME. This path does
   // not go through ClassArgument, so if the lookup finds nothing, nothing is printed.
   if (EnvRtnArgCount(theEnv) == 0)
     { cls = LookupDefclassByMdlOrScope(theEnv, OBJECT_TYPE_NAME); }
   else
     { cls = ClassArgument(theEnv, "browse-classes", 1); }
   if (cls != nullptr) EnvBrowseClasses(theEnv, WDISPLAY, cls);
  }

/********************/
/* Class tests      */
/********************/

intBool EnvSubclassP(void *, void *firstClass, void *secondClass)
  {
   // TRUE when the first class lies below the second. HasSuperclass looks for proper superclasses,
   // so a class is not a subclass of itself.
   return HasSuperclass((DEFCLASS *) firstClass, (DEFCLASS *) secondClass);
  }

intBool EnvSuperclassP(void *, void *firstClass, void *secondClass)
  {
   // The same test with the classes exchanged: the first class is a superclass of the second
   // exactly when the second has it as a proper superclass.
   return HasSuperclass((DEFCLASS *) secondClass, (DEFCLASS *) firstClass);
  }

/* The two class arguments, looked up in order; FALSE after the first
   failure. */
static intBool ClassPairArguments(void *theEnv, const char *func, DEFCLASS **first,
                                  DEFCLASS **second)
  {
   *first = ClassArgument(theEnv, func, 1);
   // After a failure the second argument is not looked at, so one call reports at most one bad
   // class.
   if (*first == nullptr) return FALSE;
   *second = ClassArgument(theEnv, func, 2);
   return (*second != nullptr) ? TRUE : FALSE;
  }

int SuperclassPCommand(void *theEnv)
  {
   DEFCLASS *first, *second;
   // FALSE here can mean a failed argument as well as a negative answer; the two differ in the
   // error already reported.
   if (! ClassPairArguments(theEnv, "superclassp", &first, &second)) return FALSE;
   return EnvSuperclassP(theEnv, first, second);
  }

int SubclassPCommand(void *theEnv)
  {
   DEFCLASS *first, *second;
   if (! ClassPairArguments(theEnv, "subclassp", &first, &second)) return FALSE;
   return EnvSubclassP(theEnv, first, second);
  }

int ClassExistPCommand(void *theEnv)
  {
   DATA_OBJECT temp;
   // The lookup is made directly instead of through ClassArgument, because an unknown class is an
   // ordinary FALSE here and not an error.
   if (EnvArgTypeCheck(theEnv, "class-existp", 1, SYMBOL, &temp) == FALSE) return FALSE;
   return (LookupDefclassByMdlOrScope(theEnv, DOToString(temp)) != nullptr) ? TRUE : FALSE;
  }

/* Only the class's own handlers count, not inherited ones. */
int MessageHandlerExistPCommand(void *theEnv)
  {
   const char *func = "message-handler-existp";
   DEFCLASS *cls = ClassArgument(theEnv, func, 1);
   if (cls == nullptr) return FALSE;

   DATA_OBJECT temp;
   if (EnvArgTypeCheck(theEnv, func, 2, SYMBOL, &temp) == FALSE) return FALSE;
   // The name is taken out now because temp is used again for the third argument.
   struct symbolHashNode *mname = (struct symbolHashNode *) GetValue(temp);

   // Without a third argument the question is about a primary handler.
   unsigned mtype = MPRIMARY;
   if (EnvRtnArgCount(theEnv) == 3)
     {
      if (EnvArgTypeCheck(theEnv, func, 3, SYMBOL, &temp) == FALSE) return FALSE;
      mtype = HandlerType(theEnv, func, DOToString(temp));
      // MERROR stands for a text that is no handler type; it must not reach the handler search as
      // if it were one.
      if (mtype == MERROR)
        {
         SetEvaluationError(theEnv, TRUE);
         return FALSE;
        }
     }
   return (FindHandlerByAddress(cls, mname, mtype) != nullptr) ? TRUE : FALSE;
  }

/********************/
/* Slot tests       */
/********************/

/* A missing slot answers FALSE silently, before the third argument is
   looked at. */
int SlotExistPCommand(void *theEnv)
  {
   const char *func = "slot-existp";
   DEFCLASS *cls;
   // Both flags are chosen to keep the lookup quiet: a missing slot gives no error, and an
   // inherited one is accepted so that the steps below can decide about it.
   SLOT_DESC *sd = CheckSlotExists(theEnv, func, &cls, FALSE, TRUE);
   if (sd == nullptr) return FALSE;

   // With two arguments only a slot defined by the class itself counts; an inherited slot needs
   // the keyword "inherit" to answer TRUE.
   if (EnvRtnArgCount(theEnv) == 2) return (sd->cls == cls) ? TRUE : FALSE;

   DATA_OBJECT temp;
   if (EnvArgTypeCheck(theEnv, func, 3, SYMBOL, &temp) == FALSE) return FALSE;
   if (std::strcmp(DOToString(temp), "inherit") != 0)
     {
      ExpectedTypeError1(theEnv, func, 3, "keyword \"inherit\"");
      SetEvaluationError(theEnv, TRUE);
      return FALSE;
     }
   return TRUE;
  }

int SlotWritablePCommand(void *theEnv)
  {
   // The lambda captures nothing, so it converts to the plain function pointer that SlotPredicate
   // takes; it only drops the class, which this test does not need.
   return SlotPredicate(theEnv, "slot-writablep", TRUE,
                        [](SLOT_DESC *sd, DEFCLASS *) { return SlotWritable(sd); });
  }

int SlotInitablePCommand(void *theEnv)
  {
   return SlotPredicate(theEnv, "slot-initablep", TRUE,
                        [](SLOT_DESC *sd, DEFCLASS *) { return SlotInitable(sd); });
  }

int SlotPublicPCommand(void *theEnv)
  {
   // Inherited slots are not accepted here, so asking about one is error CLASSEXM 1, while
   // EnvSlotPublicP simply answers FALSE for it.
   return SlotPredicate(theEnv, "slot-publicp", FALSE,
                        [](SLOT_DESC *sd, DEFCLASS *) -> intBool { return sd->publicVisibility; });
  }

int SlotDirectAccessPCommand(void *theEnv)
  {
   return SlotPredicate(theEnv, "slot-direct-accessp", TRUE, SlotDirectAccess);
  }

void SlotDefaultValueCommand(void *theEnv, DATA_OBJECT_PTR_ARG result)
  {
   // Sets the answer for a failed lookup and also the preset that SlotDefaultValue leaves in place
   // when no default value is stored.
   SetResultFalse(theEnv, result);
   DEFCLASS *cls;
   SLOT_DESC *sd = CheckSlotExists(theEnv, "slot-default-value", &cls, TRUE, TRUE);
   if (sd == nullptr) return;
   intBool ok = TRUE;
   SlotDefaultValue(theEnv, sd, result, &ok);
  }

intBool EnvSlotExistP(void *theEnv, void *theDefclass, const char *slotName, intBool inherit)
  {
   SLOT_DESC *sd = FindTemplateSlotByText(theEnv, (DEFCLASS *) theDefclass, slotName);
   if (sd == nullptr) return FALSE;
   // With inherit set any template slot counts, otherwise only one that the class defines itself.
   return (inherit || (sd->cls == (DEFCLASS *) theDefclass)) ? TRUE : FALSE;
  }

intBool EnvSlotWritableP(void *theEnv, void *theDefclass, const char *slotName)
  {
   SLOT_DESC *sd = FindTemplateSlotByText(theEnv, (DEFCLASS *) theDefclass, slotName);
   return (sd == nullptr) ? FALSE : SlotWritable(sd);
  }

intBool EnvSlotInitableP(void *theEnv, void *theDefclass, const char *slotName)
  {
   SLOT_DESC *sd = FindTemplateSlotByText(theEnv, (DEFCLASS *) theDefclass, slotName);
   return (sd == nullptr) ? FALSE : SlotInitable(sd);
  }

intBool EnvSlotPublicP(void *theEnv, void *theDefclass, const char *slotName)
  {
   SLOT_DESC *sd = FindTemplateSlotByText(theEnv, (DEFCLASS *) theDefclass, slotName);
   // The template lookup also finds inherited slots, so the defining class has to be compared
   // before the visibility is answered.
   if ((sd == nullptr) || (sd->cls != (DEFCLASS *) theDefclass)) return FALSE;
   return sd->publicVisibility;
  }

intBool EnvSlotDirectAccessP(void *theEnv, void *theDefclass, const char *slotName)
  {
   SLOT_DESC *sd = FindTemplateSlotByText(theEnv, (DEFCLASS *) theDefclass, slotName);
   return (sd == nullptr) ? FALSE : SlotDirectAccess(sd, (DEFCLASS *) theDefclass);
  }

intBool EnvSlotDefaultValue(void *theEnv, void *theDefclass, const char *slotName,
                            DATA_OBJECT_PTR result)
  {
   SetResultFalse(theEnv, result);
   SLOT_DESC *sd = FindTemplateSlotByText(theEnv, (DEFCLASS *) theDefclass, slotName);
   if (sd == nullptr) return FALSE;
   intBool ok = TRUE;
   SlotDefaultValue(theEnv, sd, result, &ok);
   // FALSE means that the slot is missing or that evaluating its dynamic default did not succeed.
   // A slot without a default still gives TRUE, with ?NONE as the result.
   return ok;
  }

// Both flags are tested together first, since either single test would otherwise hide the "RW"
// case. The answers are string literals, so callers must not change or free them, and
// CreateAccessorCode relies on their being short.
const char *GetCreateAccessorString(struct slotDescriptor *sd)
  {
   if (sd->createReadAccessor && sd->createWriteAccessor) return "RW";
   if (sd->createReadAccessor) return "R";
   if (sd->createWriteAccessor) return "W";
   return "NIL";
  }

void *GetDefclassModuleCommand(void *theEnv)
  {
   return GetConstructModuleCommand(theEnv, "defclass-module", DefclassData(theEnv)->ConstructRecord);
  }
