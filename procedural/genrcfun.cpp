/*
 * Looks after the storage of generic functions and their methods: finding a method by index,
 * describing it as text, keeping the busy counts, and deleting. A method is removed in two steps:
 * DeleteMethodInfo frees what it holds, then KeepMethods builds a smaller array without it. Busy
 * counts tie this to dispatch: RemoveAllExplicitMethods refuses while a method is busy, and
 * ClearDefgenerics keeps a generic whose own count is not 0. Deleting a method wraps its work in a
 * hold on the generic's count, so that calls from the method to its own generic leave that count
 * unchanged.
 */
#include "genrcfun.h"

#include <cstdio>
#include <cstring>

#include "bload.h"
#include "classfun.h"
#include "cstrccom.h"
#include "cstrcpsr.h"
#include "genrccom.h"
#include "genrcexe.h"
#include "memalloc.h"
#include "prntutil.h"
#include "router.h"
#include "userdata.h"
#include "utility.h"

namespace
  {
   /* A text that is cut, never overflowed, at its capacity. */
   struct boundedText
     {
      char *buffer;
      size_t size;
      // Characters written so far, without the terminator; it stays at or below size - 1, so size
      // must be at least 1.
      size_t used;
     };

   // Cuts the piece to the room left and keeps the text terminated after each call. With size 10
   // and used 7, room is 2, so "<qry>" adds only "<q", used becomes 9 and the terminator lands in
   // the last byte.
   void AppendBounded(struct boundedText *text, const char *piece)
     {
      size_t room = text->size - 1 - text->used;
      size_t length = std::strlen(piece);
      if (length > room) length = room;
      std::memcpy(text->buffer + text->used, piece, length);
      text->used += length;
      text->buffer[text->used] = '\0';
     }

   // Writes the class names separated by blanks, then "<qry>" in place of the query's text: a
   // restriction to INTEGER with a query gives "INTEGER <qry>".
   void AppendRestriction(struct boundedText *text, const RESTRICTION *rptr)
     {
      for (unsigned i = 0; i < rptr->tcnt; i++)
        {
         if (i > 0) AppendBounded(text, " ");
         AppendBounded(text, GetConstructNameString(&rptr->types[i]->header));
        }
      if (rptr->query != nullptr)
        {
         if (rptr->tcnt > 0) AppendBounded(text, " ");
         AppendBounded(text, "<qry>");
        }
     }

   void ReleaseMethodPPForm(void *theEnv, DEFMETHOD *meth)
     {
      if (meth->ppForm == nullptr) return;
      // The size given back is worked out from the text, so ppForm must have been allocated at
      // exactly its length plus one and not shortened since.
      rm(theEnv, meth->ppForm, std::strlen(meth->ppForm) + 1);
      meth->ppForm = nullptr;
     }

   void ReleaseMethodUserData(void *theEnv, DEFMETHOD *meth)
     {
      ClearUserDataList(theEnv, meth->usrData);
      meth->usrData = nullptr;
     }

   // restrictionCount gives the size to free, so it must still be the count the array was
   // allocated with.
   void ReturnRestrictionArray(void *theEnv, DEFMETHOD *meth)
     {
      if (meth->restrictions != nullptr)
        { rm(theEnv, meth->restrictions, sizeof(RESTRICTION) * (size_t) meth->restrictionCount); }
      meth->restrictions = nullptr;
     }

   void ReturnClassArray(void *theEnv, RESTRICTION *rptr)
     {
      if (rptr->types != nullptr)
        { rm(theEnv, rptr->types, sizeof(struct defclass *) * rptr->tcnt); }
      rptr->types = nullptr;
     }

   void ReturnMethodArray(void *theEnv, DEFMETHOD *methods, unsigned count)
     {
      if (methods != nullptr) rm(theEnv, methods, sizeof(DEFMETHOD) * count);
     }

   /* Replaces the generic's methods by those of the old array for which
      keep answers TRUE, in their order; the others must have been deleted
      already. */
   void KeepMethods(void *theEnv, DEFGENERIC *gfunc, intBool (*keep)(DEFMETHOD *, void *), void *context)
     {
      // The first pass counts and the second copies, so keep must give the same answer both times.
      // The old array has to survive until the copying ends, because keep may compare addresses
      // within it.
      unsigned kept = 0;
      for (unsigned i = 0; i < gfunc->mcnt; i++)
        { if ((*keep)(&gfunc->methods[i], context)) kept++; }

      DEFMETHOD *newMethods = nullptr;
      if (kept > 0)
        {
         newMethods = (DEFMETHOD *) gm2(theEnv, sizeof(DEFMETHOD) * kept);
         unsigned j = 0;
         // A plain struct copy hands the method's body, restrictions and other pointers over to
         // the new array, which is why only the old array itself is freed below.
         for (unsigned i = 0; i < gfunc->mcnt; i++)
           { if ((*keep)(&gfunc->methods[i], context)) newMethods[j++] = gfunc->methods[i]; }
         VORTE_ASSERT(j == kept);
        }

      ReturnMethodArray(theEnv, gfunc->methods, gfunc->mcnt);
      // Pointers to methods taken before this point are now stale, even for the methods that were
      // kept.
      gfunc->methods = newMethods;
      gfunc->mcnt = kept;
     }

   intBool IsSystemMethod(DEFMETHOD *meth, void *)
     { return meth->system ? TRUE : FALSE; }

   // The context is the address of the method to drop, inside the array being walked.
   intBool IsNotMethodAt(DEFMETHOD *meth, void *context)
     { return (meth != (DEFMETHOD *) context) ? TRUE : FALSE; }
  }

/********************/
/* Methods          */
/********************/

int FindMethodByIndex(DEFGENERIC *gfunc, long theIndex)
  {
   // Returns the position in the array, not the index users see. Methods stand in precedence
   // order, so method #3 may well be at position 0.
   for (unsigned i = 0; i < gfunc->mcnt; i++)
     { if ((long) gfunc->methods[i].index == theIndex) return (int) i; }
   return -1;
  }

// A method's count is raised while its restrictions are being tested as well as while its body
// runs, so this also answers TRUE from within a query.
intBool MethodsExecuting(DEFGENERIC *gfunc)
  {
   for (unsigned i = 0; i < gfunc->mcnt; i++)
     { if (gfunc->methods[i].busy > 0) return TRUE; }
   return FALSE;
  }

void MethodAlterError(void *theEnv, DEFGENERIC *gfunc)
  {
   PrintErrorIDFormatted(theEnv, "GENRCFUN", 1, FALSE,
                         "Defgeneric %s cannot be modified while one of its methods is executing.\n",
                         EnvGetDefgenericName(theEnv, gfunc));
  }

// Builds the index, padded to two columns, and then the restrictions. Method #2 taking an INTEGER
// and then any number of unrestricted arguments gives "2  (INTEGER) $?"; a system method has "SYS"
// before its index.
void PrintMethod(void *, char *buffer, size_t bufferSize, DEFMETHOD *meth)
  {
   struct boundedText text = { buffer, bufferSize, 0 };
   buffer[0] = '\0';

   char number[32];
   std::snprintf(number, sizeof(number), "%s%-2u ", meth->system ? "SYS" : "", meth->index);
   AppendBounded(&text, number);

   for (int j = 0; j < meth->restrictionCount; j++)
     {
      RESTRICTION *rptr = &meth->restrictions[j];
      if (j > 0) AppendBounded(&text, " ");
      // A maxRestrictions of -1 means the last restriction is a wildcard that covers all remaining
      // arguments.
      if ((j == meth->restrictionCount - 1) && (meth->maxRestrictions == -1))
        {
         if ((rptr->tcnt == 0) && (rptr->query == nullptr))
           {
            AppendBounded(&text, "$?");
            break;
           }
         AppendBounded(&text, "($? ");
        }
      else
        { AppendBounded(&text, "("); }
      AppendRestriction(&text, rptr);
      AppendBounded(&text, ")");
     }
  }

void PrintGenericName(void *theEnv, const char *logicalName, DEFGENERIC *gfunc)
  {
   struct defmodule *theModule = gfunc->header.whichModule->theModule;
   if (theModule != EnvGetCurrentModule(theEnv))
     {
      EnvPrintRouter(theEnv, logicalName, EnvGetDefmoduleName(theEnv, theModule));
      EnvPrintRouter(theEnv, logicalName, "::");
     }
   EnvPrintRouter(theEnv, logicalName, EnvGetDefgenericName(theEnv, gfunc));
  }

DEFGENERIC *CheckGenericExists(void *theEnv, const char *fname, const char *gname)
  {
   DEFGENERIC *gfunc = LookupDefgenericByMdlOrScope(theEnv, gname);
   if (gfunc == nullptr)
     {
      PrintErrorIDFormatted(theEnv, "GENRCFUN", 3, FALSE,
                            "Unable to find generic function %s in function %s.\n", gname, fname);
      SetEvaluationError(theEnv, TRUE);
     }
   return gfunc;
  }

// Returns the array position, as FindMethodByIndex does, or -1 with the error printed and the
// evaluation error set.
int CheckMethodExists(void *theEnv, const char *fname, DEFGENERIC *gfunc, long mi)
  {
   int fi = FindMethodByIndex(gfunc, mi);
   if (fi == -1)
     {
      PrintErrorIDFormatted(theEnv, "GENRCFUN", 2, FALSE,
                            "Unable to find method %s #%ld in function %s.\n",
                            EnvGetDefgenericName(theEnv, gfunc), mi, fname);
      SetEvaluationError(theEnv, TRUE);
     }
   return fi;
  }

void IncrementGenericBusyCount(void *, void *value)
  { ((DEFGENERIC *) value)->busy++; }

void DecrementGenericBusyCount(void *theEnv, void *value)
  {
   if (ConstructData(theEnv)->ClearInProgress) return;
   // A count of 0 is accepted for the held generic only: releasing a body that calls its own
   // generic may take the count below what it started with, and RestoreGenericBusyCount then puts
   // it right.
   VORTE_ASSERT((((DEFGENERIC *) value)->busy > 0) ||
                (value == DefgenericData(theEnv)->BusyCountHolder));
   ((DEFGENERIC *) value)->busy--;
  }

// Remembers the count so that changes made until the restore are undone. With busy at 1 and a body
// holding two calls to its own generic, the release lowers it twice and the restore brings back 1.
// Holds may nest, but only for the same generic.
genericBusyHold HoldGenericBusyCount(void *theEnv, DEFGENERIC *gfunc)
  {
   genericBusyHold hold = { gfunc, gfunc->busy, DefgenericData(theEnv)->BusyCountHolder };
   VORTE_ASSERT((hold.outerHolder == nullptr) || (hold.outerHolder == gfunc));
   DefgenericData(theEnv)->BusyCountHolder = gfunc;
   return hold;
  }

// Holds must be restored in the reverse order of their making, since each one puts back the holder
// it found.
void RestoreGenericBusyCount(void *theEnv, const genericBusyHold &hold)
  {
   VORTE_ASSERT(DefgenericData(theEnv)->BusyCountHolder == hold.generic);
   hold.generic->busy = hold.busy;
   DefgenericData(theEnv)->BusyCountHolder = hold.outerHolder;
  }

// Lists every applicable method in precedence order without running one. The arguments tested are
// those of the current procedure frame, so the caller must have pushed it.
void DisplayGenericCore(void *theEnv, DEFGENERIC *gfunc)
  {
   intBool found = FALSE;
   char buffer[METHOD_DESCRIPTION_LENGTH + 1];

   for (unsigned i = 0; i < gfunc->mcnt; i++)
     {
      DEFMETHOD *meth = &gfunc->methods[i];
      // A query can run user code; the raised count makes RemoveAllExplicitMethods refuse, which
      // would otherwise free the array under this loop.
      meth->busy++;
      if (IsMethodApplicable(theEnv, meth))
        {
         found = TRUE;
         EnvPrintRouter(theEnv, WDISPLAY, EnvGetDefgenericName(theEnv, gfunc));
         EnvPrintRouter(theEnv, WDISPLAY, " #");
         PrintMethod(theEnv, buffer, sizeof(buffer), meth);
         EnvPrintRouter(theEnv, WDISPLAY, buffer);
         EnvPrintRouter(theEnv, WDISPLAY, "\n");
        }
      meth->busy--;
     }
   if (! found)
     {
      EnvPrintRouter(theEnv, WDISPLAY, "No applicable methods for ");
      EnvPrintRouter(theEnv, WDISPLAY, EnvGetDefgenericName(theEnv, gfunc));
      EnvPrintRouter(theEnv, WDISPLAY, ".\n");
     }
  }

/********************/
/* Deletion         */
/********************/

/* Frees what a method holds; with deinstall, the references its body and
   queries hold on atoms and constructs, and its classes' busy counts, are
   released first. */
static void ReleaseMethodInfo(void *theEnv, DEFMETHOD *meth, intBool deinstall)
  {
   // Deinstalling walks the expression, so it has to come before the expression is freed.
   if (deinstall) ExpressionDeinstall(theEnv, meth->actions);
   ReturnPackedExpression(theEnv, meth->actions);
   meth->actions = nullptr;
   ReleaseMethodUserData(theEnv, meth);
   ReleaseMethodPPForm(theEnv, meth);

   for (int j = 0; j < meth->restrictionCount; j++)
     {
      RESTRICTION *rptr = &meth->restrictions[j];
      if (deinstall)
        {
         // The class counts are lowered while the types array still exists; ReturnClassArray frees
         // it just after.
         for (unsigned k = 0; k < rptr->tcnt; k++)
           { DecrementDefclassBusyCount(theEnv, rptr->types[k]); }
         ExpressionDeinstall(theEnv, rptr->query);
        }
      ReturnClassArray(theEnv, rptr);
      ReturnPackedExpression(theEnv, rptr->query);
      rptr->query = nullptr;
     }
   ReturnRestrictionArray(theEnv, meth);
  }

// Leaves the emptied method in its slot; the caller must then drop the slot with KeepMethods or
// free the whole array.
void DeleteMethodInfo(void *theEnv, DEFGENERIC *gfunc, DEFMETHOD *meth)
  {
   genericBusyHold hold = HoldGenericBusyCount(theEnv, gfunc);
   ReleaseMethodInfo(theEnv, meth, TRUE);
   RestoreGenericBusyCount(theEnv, hold);
  }

// Touches no reference or busy counts, so it needs no hold on a generic.
void DestroyMethodInfo(void *theEnv, DEFMETHOD *meth)
  { ReleaseMethodInfo(theEnv, meth, FALSE); }

// The position is one from FindMethodByIndex, not a method index, and must not be -1.
intBool RemoveDefgenericMethod(void *theEnv, DEFGENERIC *gfunc, int position)
  {
   DEFMETHOD *meth = &gfunc->methods[position];
   if (meth->system)
     {
      SetEvaluationError(theEnv, TRUE);
      PrintErrorIDFormatted(theEnv, "GENRCCOM", 4, FALSE,
                            "Cannot remove implicit system function method for generic "
                            "function %s.\n", EnvGetDefgenericName(theEnv, gfunc));
      return FALSE;
     }

   DeleteMethodInfo(theEnv, gfunc, meth);
   // The method is already emptied, but its address still identifies the slot to leave out.
   KeepMethods(theEnv, gfunc, IsNotMethodAt, meth);
   return TRUE;
  }

// All or nothing: one busy method, even a system one, leaves every method in place. Otherwise the
// system methods remain, and the array becomes null when there are none.
intBool RemoveAllExplicitMethods(void *theEnv, DEFGENERIC *gfunc)
  {
   if (MethodsExecuting(gfunc)) return FALSE;

   for (unsigned i = 0; i < gfunc->mcnt; i++)
     {
      if (! gfunc->methods[i].system) DeleteMethodInfo(theEnv, gfunc, &gfunc->methods[i]);
     }
   KeepMethods(theEnv, gfunc, IsSystemMethod, nullptr);
   return TRUE;
  }

// Frees the generic with its system methods and without looking at busy, so callers must check
// that first and take it out of its module, as ClearDefgenerics does.
void RemoveDefgeneric(void *theEnv, void *vgfunc)
  {
   DEFGENERIC *gfunc = (DEFGENERIC *) vgfunc;

   for (unsigned i = 0; i < gfunc->mcnt; i++)
     { DeleteMethodInfo(theEnv, gfunc, &gfunc->methods[i]); }
   ReturnMethodArray(theEnv, gfunc->methods, gfunc->mcnt);
   gfunc->methods = nullptr;
   gfunc->mcnt = 0;

   DeinstallConstructHeader(theEnv, &gfunc->header);
   rtn_struct(theEnv, defgeneric, gfunc);
  }

// Goes on after a generic that refuses, so FALSE can still mean that other generics lost their
// explicit methods. With a binary image loaded, nothing is touched.
intBool ClearDefmethods(void *theEnv)
  {
   if (Bloaded(theEnv)) return FALSE;

   intBool success = TRUE;
   for (DEFGENERIC *gfunc = (DEFGENERIC *) EnvGetNextDefgeneric(theEnv, nullptr); gfunc != nullptr;
        gfunc = (DEFGENERIC *) EnvGetNextDefgeneric(theEnv, gfunc))
     {
      if (! RemoveAllExplicitMethods(theEnv, gfunc)) success = FALSE;
     }
   return success;
  }

/* A generic that something still calls, or that runs, stays (with its
   system methods): freeing it would leave those calls on freed memory. */
intBool ClearDefgenerics(void *theEnv)
  {
   if (Bloaded(theEnv)) return FALSE;

   intBool success = TRUE;
   DEFGENERIC *gfunc = (DEFGENERIC *) EnvGetNextDefgeneric(theEnv, nullptr);
   while (gfunc != nullptr)
     {
      // Fetched first, because the current generic may be freed below.
      DEFGENERIC *nextOne = (DEFGENERIC *) EnvGetNextDefgeneric(theEnv, gfunc);
      // The order matters: explicit methods go first, then the generic's own count decides. A
      // generic still called from elsewhere therefore stays, but without its explicit methods.
      if (RemoveAllExplicitMethods(theEnv, gfunc) && (gfunc->busy == 0))
        {
         RemoveConstructFromModule(theEnv, &gfunc->header);
         RemoveDefgeneric(theEnv, gfunc);
        }
      else
        {
         CantDeleteItemErrorMessage(theEnv, "generic function", EnvGetDefgenericName(theEnv, gfunc));
         success = FALSE;
        }
      gfunc = nextOne;
     }
   return success;
  }

// Both tests are needed: while a top-level call evaluates its arguments, ExecutingGeneric is still
// null but CallsInProgress is already 1, so a clear asked for by an argument is refused.
int ClearDefgenericsReady(void *theEnv)
  {
   struct defgenericData *data = DefgenericData(theEnv);
   return ((data->ExecutingGeneric == nullptr) && (data->CallsInProgress == 0)) ? TRUE : FALSE;
  }
