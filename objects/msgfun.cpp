/*
 * Stores a class's message-handlers, finds and deletes them, and prints them for errors, watching
 * and previews. A class holds two arrays: the records in the order of their insertion, and an
 * order map of record indexes sorted by name bucket, the handlers of one name side by side. Lookup
 * searches the map, insertion appends a record and opens a gap in the map, and deletion marks
 * records first and then rebuilds both arrays. The room of the arrays is worked out from
 * handlerCount, so arrays and count must change together. The run-time checks and watch output
 * read the running message from the environment data.
 */
#include "msgfun.h"

#include <cstring>

#include "classcom.h"
#include "classfun.h"
#include "extnfunc.h"
#include "insfun.h"
#include "memalloc.h"
#include "msgpass.h"
#include "prccode.h"
#include "prntutil.h"
#include "router.h"

namespace
  {
   const char *TypeName(void *theEnv, const HANDLER *theHandler)
     { return MessageHandlerData(theEnv)->HandlerTypeNames[theHandler->type]; }

   /* The text of a handler and its memory, but not its place in the table. */
   void ReleaseHandler(void *theEnv, HANDLER *theHandler)
     {
      DecrementSymbolCount(theEnv, theHandler->name);
      // The expression is deinstalled while its memory still exists; returning it first would
      // leave nothing to walk.
      ExpressionDeinstall(theEnv, theHandler->actions);
      ReturnPackedExpression(theEnv, theHandler->actions);
      ClearUserDataList(theEnv, theHandler->usrData);
      // The size given back counts the terminating null, so ppForm must have been allocated at
      // exactly its string length plus one.
      if (theHandler->ppForm != nullptr)
        { rm(theEnv, theHandler->ppForm, std::strlen(theHandler->ppForm) + 1); }
     }

   /* A table with room for `room` handlers: both arrays, not filled. */
   void AllocateHandlerTable(void *theEnv, unsigned room, HANDLER **handlers, unsigned **orderMap)
     {
      *handlers = (HANDLER *) gm2(theEnv, sizeof(HANDLER) * room);
      *orderMap = (unsigned *) gm2(theEnv, sizeof(unsigned) * room);
     }

   // The room is recomputed from count, so count must be the handler count the arrays were sized
   // for. A room of 0 means that no arrays exist.
   void ReturnHandlerArrays(void *theEnv, HANDLER *handlers, unsigned *orderMap, unsigned count)
     {
      unsigned room = DoublingRoom(count);
      if (room == 0) return;
      rm(theEnv, handlers, sizeof(HANDLER) * room);
      rm(theEnv, orderMap, sizeof(unsigned) * room);
     }

   /* Where the order map takes a new handler of the name: in front of the
      name's group, or behind every name of its bucket when the name has no
      handler yet. The map is sorted by bucket, so the second case is the
      first position whose bucket is greater. */
   unsigned OrderMapInsertPosition(DEFCLASS *cls, struct symbolHashNode *mname)
     {
      // A new handler goes in front of its name's group, so the handlers of one name stand newest
      // first in the map.
      int group = FindHandlerNameGroup(cls, mname);
      if (group != -1) return (unsigned) group;

      unsigned low = 0;
      unsigned high = cls->handlerCount;
      while (low < high)
        {
         unsigned middle = low + (high - low) / 2;
         // The "<=" carries the search past equal buckets. With map buckets 2, 5, 5, 9 and a new
         // name of bucket 5, middle 2 moves low to 3, middle 3 moves high to 3, and the answer is
         // 3, behind both fives. Stopping at the first five could split another name's group.
         if (cls->handlers[cls->handlerOrderMap[middle]].name->bucket <= mname->bucket) low = middle + 1;
         else high = middle;
        }
      return low;
     }

   /* Doubles the room of a full table, keeping records and order. */
   void GrowHandlerTable(void *theEnv, DEFCLASS *cls)
     {
      unsigned count = cls->handlerCount;
      HANDLER *handlers;
      unsigned *orderMap;
      // handlerCount is still the old count here, and the room is taken for one handler more.
      // InsertHandlerHeader raises the count once the new record is filled, which brings count and
      // room back into step.
      AllocateHandlerTable(theEnv, DoublingRoom(count + 1), &handlers, &orderMap);
      if (count > 0)
        {
         // The records are copied as they are, so the new array takes over their names, actions
         // and texts. Only the old arrays are returned afterwards, not what the records point to.
         std::memcpy(handlers, cls->handlers, sizeof(HANDLER) * count);
         std::memcpy(orderMap, cls->handlerOrderMap, sizeof(unsigned) * count);
        }
      ReturnHandlerArrays(theEnv, cls->handlers, cls->handlerOrderMap, count);
      cls->handlers = handlers;
      cls->handlerOrderMap = orderMap;
     }

   intBool IsWildcardName(struct symbolHashNode *mname)
     { return (std::strcmp(ValueToString(mname), "*") == 0) ? TRUE : FALSE; }

   /* Marks every non-system handler of the type (-1: of any type). */
   void MarkAllUserHandlers(DEFCLASS *cls, int mtype)
     {
      for (unsigned i = 0; i < cls->handlerCount; i++)
        {
         HANDLER *theHandler = &cls->handlers[i];
         if ((! theHandler->system) && ((mtype == -1) || ((int) theHandler->type == mtype)))
           { theHandler->mark = 1; }
        }
     }

   /* Deletion of every type of the name: a system handler is refused
      whatever indicateMissing says. */
   int MarkHandlersOfAnyType(void *theEnv, DEFCLASS *cls, struct symbolHashNode *mname)
     {
      int success = TRUE;
      intBool found = FALSE;
      for (unsigned mtype = MAROUND; mtype <= MAFTER; mtype++)
        {
         // A name has at most one handler looked at per type here, and the walk relies on the type
         // constants from MAROUND to MAFTER being consecutive.
         HANDLER *theHandler = FindHandlerByAddress(cls, mname, mtype);
         if (theHandler == nullptr) continue;
         found = TRUE;
         if (theHandler->system)
           {
            SystemHandlerError(theEnv);
            success = FALSE;
           }
         else
           { theHandler->mark = 1; }
        }
      // "*" is read as a wildcard only when no handler really bears that name. In the wildcard
      // case system handlers are passed over without an error, whereas naming one directly is
      // refused.
      if ((! found) && IsWildcardName(mname)) MarkAllUserHandlers(cls, -1);
      return success;
     }

   // Marks one handler, or every user handler of the type for "*", which succeeds even if nothing
   // matches. indicateMissing controls only the error messages: a system handler or a missing name
   // gives FALSE either way.
   int MarkHandlerOfType(void *theEnv, DEFCLASS *cls, struct symbolHashNode *mname, int mtype,
                         int indicateMissing)
     {
      HANDLER *theHandler = FindHandlerByAddress(cls, mname, (unsigned) mtype);
      if (theHandler != nullptr)
        {
         if (! theHandler->system)
           {
            theHandler->mark = 1;
            return TRUE;
           }
         if (indicateMissing) SystemHandlerError(theEnv);
         return FALSE;
        }
      if (IsWildcardName(mname))
        {
         MarkAllUserHandlers(cls, mtype);
         return TRUE;
        }
      if (indicateMissing) HandlerDeleteError(theEnv, GetConstructNameString(&cls->header));
      return FALSE;
     }

   void PrintEvaluationDepthAndArguments(void *theEnv, const char *logName)
     {
      EnvPrintRouter(theEnv, logName, "ED:");
      PrintLongInteger(theEnv, logName, (vorteInteger) EvaluationData(theEnv)->EvaluationDepth);
      PrintProcParamArray(theEnv, logName);
     }

   // Prints one preview line, indented by one bar per level: sdepth 2 with ">>" starts the line
   // with "| | >> ".
   void PrintPreviewHandler(void *theEnv, const char *logicalName, HANDLER_LINK *cptr, int sdepth,
                            const char *tstr)
     {
      for (int i = 0; i < sdepth; i++) EnvPrintRouter(theEnv, logicalName, "| ");
      EnvPrintRouter(theEnv, logicalName, tstr);
      EnvPrintRouter(theEnv, logicalName, " ");
      PrintHandler(theEnv, logicalName, cptr->hnd, TRUE);
     }

   /* Before and after handlers show their entry and exit one after the
      other: nothing runs inside them. */
   HANDLER_LINK *DisplayAuxiliaryHandlers(void *theEnv, const char *logicalName, HANDLER_LINK *core,
                                          int sdepth, unsigned mtype)
     {
      while ((core != nullptr) && (core->hnd->type == mtype))
        {
         PrintPreviewHandler(theEnv, logicalName, core, sdepth, ">>");
         PrintPreviewHandler(theEnv, logicalName, core, sdepth, "<<");
         core = core->nxt;
        }
      // The answer is the first link of another type, or null at the end of the list, which is
      // where the caller's next group begins.
      return core;
     }
  }

// Adds an empty record for the name and type and answers it for the caller to fill. It does not
// look for an existing handler of the same name and type, and it does not count the use of the
// name: the caller increments the symbol, as ReleaseHandler later decrements it. Growing the table
// moves the records, so HANDLER pointers into this class taken earlier may no longer hold.
HANDLER *InsertHandlerHeader(void *theEnv, DEFCLASS *cls, struct symbolHashNode *mname, int mtype)
  {
   unsigned count = cls->handlerCount;
   unsigned position = OrderMapInsertPosition(cls, mname);
   VORTE_ASSERT(position <= count);
   // A count equal to its own room means that the table is full. This must come before the map
   // pointer is read below, because growing replaces both arrays.
   if (count == DoublingRoom(count)) GrowHandlerTable(theEnv, cls);

   unsigned *orderMap = cls->handlerOrderMap;
   // The ranges overlap, hence memmove. With count 3 and position 1, entries 1 and 2 move to 2 and
   // 3, and entry 1 then takes index 3, the place of the new record.
   std::memmove(&orderMap[position + 1], &orderMap[position], sizeof(unsigned) * (count - position));
   orderMap[position] = count;

   HANDLER *theHandler = &cls->handlers[count];
   theHandler->system = 0;
   theHandler->type = (unsigned) mtype;
   theHandler->mark = 0;
   // A new handler starts out traced if message-handlers are being watched at this moment.
   theHandler->trace = MessageHandlerData(theEnv)->WatchMessageHandlers ? 1 : 0;
   theHandler->busy = 0;
   theHandler->name = mname;
   theHandler->cls = cls;
   theHandler->minParams = 0;
   theHandler->maxParams = 0;
   theHandler->localVarCount = 0;
   theHandler->actions = nullptr;
   theHandler->ppForm = nullptr;
   theHandler->usrData = nullptr;

   cls->handlerCount = count + 1;
   return theHandler;
  }

// Returns only the two arrays. What the records own is not released, and the class keeps its old
// pointers and count.
void ReturnHandlerTable(void *theEnv, DEFCLASS *cls)
  { ReturnHandlerArrays(theEnv, cls->handlers, cls->handlerOrderMap, cls->handlerCount); }

// Removes the marked handlers and closes the gaps. Record indexes change for the handlers behind a
// removed one, and all survivors move to new memory, so indexes and pointers taken before the call
// must be looked up again.
void DeallocateMarkedHandlers(void *theEnv, DEFCLASS *cls)
  {
   unsigned count = cls->handlerCount;
   unsigned marked = 0;
   for (unsigned i = 0; i < count; i++)
     {
      if (! cls->handlers[i].mark) continue;
      VORTE_ASSERT(cls->handlers[i].busy == 0);
      // Only what the record points to is released here. The record itself stays readable until
      // the old arrays are returned, and the later passes still need its mark.
      ReleaseHandler(theEnv, &cls->handlers[i]);
      marked++;
     }
   if (marked == 0) return;

   HANDLER *oldHandlers = cls->handlers;
   unsigned *oldOrderMap = cls->handlerOrderMap;
   // An empty table is kept as null arrays with count 0, not as arrays without entries.
   if (marked == count)
     {
      ReturnHandlerArrays(theEnv, oldHandlers, oldOrderMap, count);
      cls->handlers = nullptr;
      cls->handlerOrderMap = nullptr;
      cls->handlerCount = 0;
      return;
     }

   /* Each survivor's index drops by the number of marked handlers that
      stood before it, which the first pass records per position. */
   unsigned survivors = count - marked;
   HANDLER *handlers;
   unsigned *orderMap;
   AllocateHandlerTable(theEnv, DoublingRoom(survivors), &handlers, &orderMap);
   unsigned *newIndex = (unsigned *) gm2(theEnv, sizeof(unsigned) * count);
   for (unsigned i = 0, j = 0; i < count; i++)
     {
      // For records A, B, C, D with B marked, newIndex becomes 0, 1, 1, 2. An old order map of 2,
      // 1, 0, 3 then turns into 1, 0, 2: the entry of B drops out and the sorted order stays, so
      // no new sort is needed.
      newIndex[i] = j;
      if (! oldHandlers[i].mark) handlers[j++] = oldHandlers[i];
     }
   unsigned mapped = 0;
   for (unsigned i = 0; i < count; i++)
     {
      if (! oldHandlers[oldOrderMap[i]].mark) orderMap[mapped++] = newIndex[oldOrderMap[i]];
     }
   /* The order map named every handler once. */
   VORTE_ASSERT(mapped == survivors);
   rm(theEnv, newIndex, sizeof(unsigned) * count);

   // The old arrays go back under the old count, since their room is derived from it.
   ReturnHandlerArrays(theEnv, oldHandlers, oldOrderMap, count);
   cls->handlers = handlers;
   cls->handlerOrderMap = orderMap;
   cls->handlerCount = survivors;
  }

// Deletes the handlers of a name, of one type or of any type for mtype -1. Marking and removal are
// separate steps, so the search never runs on a table that is being rebuilt.
int DeleteHandler(void *theEnv, DEFCLASS *cls, struct symbolHashNode *mname, int mtype,
                  int indicateMissing)
  {
   if (cls->handlerCount == 0)
     {
      // Finding nothing to delete in an empty class is a failure only if the caller asked to hear
      // about missing handlers.
      if (! indicateMissing) return TRUE;
      HandlerDeleteError(theEnv, GetConstructNameString(&cls->header));
      return FALSE;
     }
   // One running handler blocks deletion for the whole class, even of other handlers, because the
   // rebuild moves all records while links of the running message still point at them. The error
   // is printed whatever indicateMissing says.
   if (HandlersExecuting(cls))
     {
      HandlerDeleteError(theEnv, GetConstructNameString(&cls->header));
      return FALSE;
     }

   int success = (mtype == -1) ? MarkHandlersOfAnyType(theEnv, cls, mname)
                               : MarkHandlerOfType(theEnv, cls, mname, mtype, indicateMissing);
   // Runs even after a refusal. If a name has a system primary and a user-defined before handler,
   // the before handler is deleted and the answer is still FALSE.
   DeallocateMarkedHandlers(theEnv, cls);
   return success;
  }

intBool HandlersExecuting(DEFCLASS *cls)
  {
   /* A core link that holds a handler holds its class busy as well, so an
      idle class has no busy handler and needs no walk of its table. */
   if (cls->busy == 0) return FALSE;
   for (unsigned i = 0; i < cls->handlerCount; i++)
     {
      if (cls->handlers[i].busy > 0) return TRUE;
     }
   return FALSE;
  }

// Answers the position in the order map, not in the handler array, of the first handler of the
// name, or -1. Names are compared by address, so mname must be the symbol itself and not just
// equal text.
int FindHandlerNameGroup(DEFCLASS *cls, struct symbolHashNode *mname)
  {
   if (cls->handlerCount == 0) return -1;

   const HANDLER *handlers = cls->handlers;
   const unsigned *orderMap = cls->handlerOrderMap;
   int low = 0;
   int high = (int) cls->handlerCount - 1;
   while (low <= high)
     {
      int middle = (low + high) / 2;
      unsigned bucket = handlers[orderMap[middle]].name->bucket;
      if (mname->bucket < bucket)
        {
         high = middle - 1;
         continue;
        }
      if (mname->bucket > bucket)
        {
         low = middle + 1;
         continue;
        }

      /* Names of one bucket stand together, but the binary search may land
         anywhere among them: look below, then above. */
      int start = -1;
      // The walk goes on after a match, so start ends at the lowest position of the name. Stopping
      // at low is enough, since entries below it have smaller buckets.
      for (int i = middle; (i >= low) && (handlers[orderMap[i]].name->bucket == mname->bucket); i--)
        {
         if (handlers[orderMap[i]].name == mname) start = i;
        }
      if (start != -1) return start;
      // Nothing at or below middle bears the name, so the first match above is the start of its
      // group. If the names a, b, b, c share a bucket, a search for c lands on 1, finds nothing
      // downwards and answers 3.
      for (int i = middle + 1; (i <= high) && (handlers[orderMap[i]].name->bucket == mname->bucket); i++)
        {
         if (handlers[orderMap[i]].name == mname) return i;
        }
      return -1;
     }
   return -1;
  }

HANDLER *FindHandlerByAddress(DEFCLASS *cls, struct symbolHashNode *mname, unsigned mtype)
  {
   int theIndex = FindHandlerByIndex(cls, mname, mtype);
   return (theIndex == -1) ? nullptr : &cls->handlers[theIndex];
  }

// Answers an index into the handler array, unlike FindHandlerNameGroup, which answers a map
// position. It walks the name's group until the type matches, and a different name ends the group.
int FindHandlerByIndex(DEFCLASS *cls, struct symbolHashNode *mname, unsigned mtype)
  {
   int start = FindHandlerNameGroup(cls, mname);
   if (start == -1) return -1;
   for (unsigned i = (unsigned) start; i < cls->handlerCount; i++)
     {
      unsigned theIndex = cls->handlerOrderMap[i];
      const HANDLER *theHandler = &cls->handlers[theIndex];
      if (theHandler->name != mname) return -1;
      if (theHandler->type == mtype) return (int) theIndex;
     }
   return -1;
  }

/* The body is one call of the named function without argument
   expressions, packed like every handler body. */
void NewSystemHandler(void *theEnv, const char *cname, const char *mname, const char *fname,
                      int extraargs)
  {
   DEFCLASS *cls = LookupDefclassInScope(theEnv, cname);
   VORTE_ASSERT(cls != nullptr);
   HANDLER *theHandler = InsertHandlerHeader(theEnv, cls, (struct symbolHashNode *) EnvAddSymbol(theEnv, mname),
                                             MPRIMARY);
   IncrementSymbolCount(theHandler->name);
   theHandler->system = 1;
   // The parameter counts include the object that receives the message. With extraargs 0 both are
   // 1, which CheckHandlerArgCount reports as 0 arguments. Equal limits mean that no wildcard
   // parameter is taken.
   theHandler->minParams = extraargs + 1;
   theHandler->maxParams = extraargs + 1;
   theHandler->localVarCount = 0;

   struct FunctionDefinition *theFunction = FindFunction(theEnv, fname);
   VORTE_ASSERT(theFunction != nullptr);
   struct expr call = { FUNCTION_CALL, theFunction, nullptr, nullptr };
   theHandler->actions = PackExpression(theEnv, &call);
   // ReleaseHandler undoes these two steps in reverse, deinstalling the actions and then returning
   // the packed expression.
   ExpressionInstall(theEnv, theHandler->actions);
  }

// The type constants index HandlerTypeNames, so the position of the matching word is the type
// itself. The comparison is exact, and func only names the caller in the error.
unsigned HandlerType(void *theEnv, const char *func, const char *str)
  {
   const char *const *names = MessageHandlerData(theEnv)->HandlerTypeNames;
   for (unsigned i = MAROUND; i <= MAFTER; i++)
     {
      if (std::strcmp(str, names[i]) == 0) return i;
     }
   PrintErrorIDFormatted(theEnv, "MSGFUN", 7, FALSE, "Unrecognized message-handler type in %s.\n", func);
   return MERROR;
  }

// Checks the arguments of the active handler; maxParams -1 stands for a wildcard parameter. With
// minParams 3, a handler without wildcard needs a ParameterCount of 3 and one with a wildcard 3 or
// more. The message says 2, leaving out the receiving object.
int CheckHandlerArgCount(void *theEnv)
  {
   HANDLER *theHandler = MessageHandlerData(theEnv)->ActiveLink->hnd;
   int count = ProceduralPrimitiveData(theEnv)->ParameterCount;
   intBool wildcard = (theHandler->maxParams == -1) ? TRUE : FALSE;
   if (wildcard ? (count >= theHandler->minParams) : (count == theHandler->minParams)) return TRUE;

   SetEvaluationError(theEnv, TRUE);
   PrintErrorIDFormatted(theEnv, "MSGFUN", 2, FALSE,
                         "Message-handler %s %s in class %s expected %s%d argument(s).\n",
                         ValueToString(theHandler->name), TypeName(theEnv, theHandler),
                         GetConstructNameString(&theHandler->cls->header),
                         wildcard ? "at least " : "exactly ", theHandler->minParams - 1);
   return FALSE;
  }

/* A function called from a deffunction or method that a handler called
   runs in another body than the handler's, so it is outside the
   handler. */
intBool HandlerBodyRunning(void *theEnv)
  {
   // The running body is recognised by the address of its actions, so an active link alone is not
   // enough.
   HANDLER_LINK *active = MessageHandlerData(theEnv)->ActiveLink;
   return ((active != nullptr) &&
           (active->hnd->actions == ProceduralPrimitiveData(theEnv)->ActiveProcedureActions)) ? TRUE : FALSE;
  }

intBool CheckCurrentMessage(void *theEnv, const char *func, int instanceRequired)
  {
   if (! HandlerBodyRunning(theEnv))
     {
      PrintErrorIDFormatted(theEnv, "MSGFUN", 4, FALSE,
                            "%s may only be called from within message-handlers.\n", func);
      SetEvaluationError(theEnv, TRUE);
      return FALSE;
     }

   // Argument 0 is the object that received the message. It is read only after the check above has
   // shown that a handler body is running.
   DATA_OBJECT *self = GetNthMessageArgument(theEnv, 0);
   if (self->type != INSTANCE_ADDRESS)
     {
      if (! instanceRequired) return TRUE;
      PrintErrorIDFormatted(theEnv, "MSGFUN", 5, FALSE, "%s operates only on instances.\n", func);
      SetEvaluationError(theEnv, TRUE);
      return FALSE;
     }
   // Checked even when no instance is required, because argument 0 can still hold the address of
   // an instance already marked as garbage. The cast relies on the type test before it.
   if (((struct instance *) self->value)->garbage)
     {
      StaleInstanceAddress(theEnv, func, 0);
      SetEvaluationError(theEnv, TRUE);
      return FALSE;
     }
   return TRUE;
  }

void PrintHandler(void *theEnv, const char *logName, HANDLER *theHandler, int crtn)
  {
   EnvPrintRouter(theEnv, logName, ValueToString(theHandler->name));
   EnvPrintRouter(theEnv, logName, " ");
   EnvPrintRouter(theEnv, logName, TypeName(theEnv, theHandler));
   EnvPrintRouter(theEnv, logName, " in class ");
   PrintClassName(theEnv, logName, theHandler->cls, crtn);
  }

// theIndex is 1-based and must name an existing handler; 0 would address memory in front of the
// array.
void PrintHandlerWatchFlag(void *theEnv, const char *logName, void *theClass, unsigned theIndex)
  {
   DEFCLASS *cls = (DEFCLASS *) theClass;
   HANDLER *theHandler = &cls->handlers[theIndex - 1];
   EnvPrintRouter(theEnv, logName, GetConstructNameString(&cls->header));
   EnvPrintRouter(theEnv, logName, " ");
   EnvPrintRouter(theEnv, logName, ValueToString(theHandler->name));
   EnvPrintRouter(theEnv, logName, " ");
   EnvPrintRouter(theEnv, logName, TypeName(theEnv, theHandler));
   EnvPrintRouter(theEnv, logName, theHandler->trace ? " = on\n" : " = off\n");
  }

void WatchMessage(void *theEnv, const char *logName, const char *tstring)
  {
   EnvPrintRouter(theEnv, logName, "MSG ");
   EnvPrintRouter(theEnv, logName, tstring);
   EnvPrintRouter(theEnv, logName, " ");
   EnvPrintRouter(theEnv, logName, ValueToString(MessageHandlerData(theEnv)->ActiveMessageName));
   EnvPrintRouter(theEnv, logName, " ");
   PrintEvaluationDepthAndArguments(theEnv, logName);
  }

void WatchHandler(void *theEnv, const char *logName, HANDLER_LINK *hndl, const char *tstring)
  {
   EnvPrintRouter(theEnv, logName, "HND ");
   EnvPrintRouter(theEnv, logName, tstring);
   EnvPrintRouter(theEnv, logName, " ");
   PrintHandler(theEnv, logName, hndl->hnd, TRUE);
   // The arguments follow on a second line, indented beneath the handler.
   EnvPrintRouter(theEnv, logName, "       ");
   PrintEvaluationDepthAndArguments(theEnv, logName);
  }

// Previews a non-empty list of links that must be ordered around, before, primary, after. For
// around A, before B, primaries P and Q and after C, A encloses everything at depth 0; B, P and C
// open and close at depth 1, and Q does so at depth 2 inside P.
void DisplayCore(void *theEnv, const char *logicalName, HANDLER_LINK *core, int sdepth)
  {
   if (core->hnd->type == MAROUND)
     {
      PrintPreviewHandler(theEnv, logicalName, core, sdepth, ">>");
      if (core->nxt != nullptr) DisplayCore(theEnv, logicalName, core->nxt, sdepth + 1);
      PrintPreviewHandler(theEnv, logicalName, core, sdepth, "<<");
      return;
     }

   core = DisplayAuxiliaryHandlers(theEnv, logicalName, core, sdepth, MBEFORE);
   // The list may end after the before handlers, so the link is tested before its type is read.
   if ((core != nullptr) && (core->hnd->type == MPRIMARY))
     { core = DisplayPrimaryCore(theEnv, logicalName, core, sdepth); }
   DisplayAuxiliaryHandlers(theEnv, logicalName, core, sdepth, MAFTER);
  }

/* Each shadowed primary runs inside the one before it, one level deeper. */
HANDLER_LINK *DisplayPrimaryCore(void *theEnv, const char *logicalName, HANDLER_LINK *core,
                                 int pdepth)
  {
   PrintPreviewHandler(theEnv, logicalName, core, pdepth, ">>");
   HANDLER_LINK *rtn = core->nxt;
   if ((rtn != nullptr) && (rtn->hnd->type == MPRIMARY))
     { rtn = DisplayPrimaryCore(theEnv, logicalName, rtn, pdepth + 1); }
   PrintPreviewHandler(theEnv, logicalName, core, pdepth, "<<");
   // Every level hands back the same link, the first one behind the primaries, from which
   // DisplayCore goes on with the after handlers.
   return rtn;
  }

void PrintNoHandlerError(void *theEnv, const char *msg)
  {
   PrintErrorIDFormatted(theEnv, "MSGFUN", 1, FALSE,
                         "No applicable primary message-handlers found for %s.\n", msg);
  }

void HandlerDeleteError(void *theEnv, const char *cname)
  {
   PrintErrorIDFormatted(theEnv, "MSGFUN", 8, FALSE,
                         "Unable to delete message-handler(s) from class %s.\n", cname);
  }

void SystemHandlerError(void *theEnv)
  {
   PrintErrorIDFormatted(theEnv, "MSGPSR", 3, FALSE, "System message-handlers may not be modified.\n");
  }

// instanceFlag decides how the last argument is read: TRUE takes it as an instance, FALSE as a
// class. A flag that does not match the pointer would make the cast wrong.
void SlotAccessViolationError(void *theEnv, const char *slotName, intBool instanceFlag,
                              void *theInstanceOrClass)
  {
   PrintErrorIDFormatted(theEnv, "MSGFUN", 3, FALSE, "%s slot in ", slotName);
   if (instanceFlag)
     { PrintInstanceNameAndClass(theEnv, WERROR, (struct instance *) theInstanceOrClass, FALSE); }
   else
     {
      EnvPrintRouter(theEnv, WERROR, "class ");
      PrintClassName(theEnv, WERROR, (DEFCLASS *) theInstanceOrClass, FALSE);
     }
   EnvPrintRouter(theEnv, WERROR, ": write access denied.\n");
  }

// Two classes are named: the one the slot description belongs to, and theDefclass, whose handler
// tried to reach the slot.
void SlotVisibilityViolationError(void *theEnv, SLOT_DESC *sd, DEFCLASS *theDefclass)
  {
   PrintErrorIDFormatted(theEnv, "MSGFUN", 6, FALSE, "Private slot %s of class ",
                         ValueToString(sd->slotName->name));
   PrintClassName(theEnv, WERROR, sd->cls, FALSE);
   EnvPrintRouter(theEnv, WERROR, " cannot be accessed directly\n   by handlers attached to class ");
   PrintClassName(theEnv, WERROR, theDefclass, TRUE);
  }

// Needs an active message, as ActiveLink is followed without a test.
void UnboundHandlerErr(void *theEnv)
  {
   EnvPrintRouter(theEnv, WERROR, "message-handler ");
   PrintHandler(theEnv, WERROR, MessageHandlerData(theEnv)->ActiveLink->hnd, TRUE);
  }
