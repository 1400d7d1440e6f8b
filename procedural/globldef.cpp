/*
 * Keeps the defglobal records of an environment and carries out their definition, lookup,
 * evaluation and deletion. InitializeDefglobals must run first, since it allocates the shared data
 * and registers the callbacks through which parsing, clearing and evaluation reach this code. New
 * values, whether from a definition, an assignment or a reset, go through StoreGlobalValue, which
 * keeps a private copy, releases the old value and raises ChangeFlag. Reads hand out copies in
 * turn. Deletion is governed by busyCount, which resolved references and running initial-value
 * evaluations raise.
 */
#include "globldef.h"

#include "bload.h"
#include "constrct.h"
#include "globlbin.h"
#include "globlcmp.h"
#include "cstrccom.h"
#include "globlbsc.h"
#include "globlcom.h"
#include "globlpsr.h"
#include "memalloc.h"
#include "modulutl.h"
#include "pprint.h"
#include "prntutil.h"
#include "router.h"
#include "strngrtr.h"
#include "utility.h"

// AddDefglobal merges this into the watch bit of the variable it defines; when a value changes,
// only that bit is consulted.
unsigned WatchGlobals = 0;

static intBool GetDefglobalValue2(void *theEnv, void *theValue, DATA_OBJECT_PTR vPtr);
static void IncrementDefglobalBusyCount(void *theEnv, void *vTheGlobal);
static void DecrementDefglobalBusyCount(void *theEnv, void *vTheGlobal);

/* The type descriptors of unresolved references (?*name*, looked up when
   evaluated) and of references resolved at parse time. */
static const struct entityRecord GlobalInfo =
  { "GBL_VARIABLE", GBL_VARIABLE, 0, 0, 0,
    nullptr, nullptr, nullptr, GetDefglobalValue2,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr };

// The busy-count callbacks let an expression that refers to a defglobal hold it against deletion.
// GlobalInfo has none, because an unresolved reference carries only a name and no record to count
// on.
static const struct entityRecord DefglobalPtrRecord =
  { "DEFGLOBAL_PTR", DEFGLOBAL_PTR, 0, 0, 0,
    nullptr, nullptr, nullptr, QGetDefglobalValue,
    nullptr, DecrementDefglobalBusyCount, IncrementDefglobalBusyCount,
    nullptr, nullptr, nullptr, nullptr, nullptr };

/********************/
/* Set-up           */
/********************/

static void *AllocateModule(void *theEnv)
  { return get_struct(theEnv, defglobalModule); }

// The constructs are freed before the module item, because the list of them starts in that item's
// header.
static void ReturnModule(void *theEnv, void *theItem)
  {
   FreeConstructHeaderModule(theEnv, (struct defmoduleItemHeader *) theItem,
                             DefglobalData(theEnv)->DefglobalConstruct);
   rtn_struct(theEnv, defglobalModule, theItem);
  }

/* Releases the value a defglobal holds; a multifield value is the
   defglobal's own copy. */
static void ReleaseGlobalValue(void *theEnv, struct defglobal *theGlobal)
  {
   // The deinstall comes first because it has to read the fields of the multifield, which is given
   // back right after.
   ValueDeinstall(theEnv, &theGlobal->current);
   if (theGlobal->current.type == MULTIFIELD)
     { ReturnMultifield(theEnv, (struct multifield *) theGlobal->current.value); }
  }

// Accepts null and does nothing then. The initial expression sits in a shared table, so this
// defglobal's use of it is removed there instead of freeing the tree directly. ChangeFlag is
// raised so that a display of the defglobals notices the removal.
static void ReturnDefglobal(void *theEnv, void *vTheGlobal)
  {
   struct defglobal *theGlobal = (struct defglobal *) vTheGlobal;

   if (theGlobal == nullptr) return;
   ReleaseGlobalValue(theEnv, theGlobal);
   if (theGlobal->initial != nullptr) RemoveHashedExpression(theEnv, theGlobal->initial);
   DeinstallConstructHeader(theEnv, &theGlobal->header);
   rtn_struct(theEnv, defglobal, theGlobal);
   DefglobalData(theEnv)->ChangeFlag = TRUE;
  }

/* Environment tear-down frees the records without touching the shared
   tables, which are torn down on their own. */
static void DestroyDefglobalAction(void *theEnv, struct constructHeader *theConstruct, void *)
  {
   struct defglobal *theGlobal = (struct defglobal *) theConstruct;

   if (theGlobal->current.type == MULTIFIELD)
     { ReturnMultifield(theEnv, (struct multifield *) theGlobal->current.value); }
   DestroyConstructHeader(theEnv, &theGlobal->header);
   rtn_struct(theEnv, defglobal, theGlobal);
  }

static void DeallocateDefglobalData(void *theEnv)
  {
   if (Bloaded(theEnv)) return;

   DestroyConstructKind(theEnv, DestroyDefglobalAction, DefglobalData(theEnv)->DefglobalModuleIndex,
                        sizeof(struct defglobalModule));
  }

void InitializeDefglobals(void *theEnv)
  {
   AllocateEnvironmentData(theEnv, DEFGLOBAL_DATA, sizeof(struct defglobalData),
                           DeallocateDefglobalData);
   struct defglobalData *data = DefglobalData(theEnv);
   data->ResetGlobals = TRUE;
   // No scope update has been made yet; GetNextDefglobalInScope compares this with the module
   // change count to decide whether the marks are stale.
   data->LastModuleIndex = -1;
   data->GlobalInfo = GlobalInfo;
   data->DefglobalPtrRecord = DefglobalPtrRecord;

   // The environment's own copies of the descriptors are installed, not the static ones, so the
   // pointers handed over stay good as long as the environment data does.
   InstallPrimitive(theEnv, &data->GlobalInfo, GBL_VARIABLE);
   InstallPrimitive(theEnv, &data->DefglobalPtrRecord, DEFGLOBAL_PTR);
   AddConstructReferenceType(theEnv, DEFGLOBAL_PTR);

   data->DefglobalModuleIndex =
      RegisterModuleItem(theEnv, "defglobal", AllocateModule, ReturnModule,
                         BloadDefglobalModuleReference, DefglobalCModuleReference,
                         EnvFindDefglobal);
   AddPortConstructItem(theEnv, "defglobal", SYMBOL);

   DefglobalBasicCommands(theEnv);
   DefglobalCommandDefinitions(theEnv);

   data->DefglobalConstruct =
      AddConstruct(theEnv, "defglobal", "defglobals", ParseDefglobal, EnvFindDefglobal,
                   GetConstructNamePointer, GetConstructPPForm, GetConstructModuleItem,
                   EnvGetNextDefglobal, SetNextConstruct, EnvIsDefglobalDeletable,
                   EnvUndefglobal, ReturnDefglobal);
  }

/********************/
/* Lookups          */
/********************/

void *EnvFindDefglobal(void *theEnv, const char *globalName)
  { return FindNamedConstruct(theEnv, globalName, DefglobalData(theEnv)->DefglobalConstruct); }

// Takes a symbol already in the symbol table and looks in the current module only;
// FindVisibleDefglobal is the lookup that also sees imported defglobals.
struct defglobal *QFindDefglobal(void *theEnv, struct symbolHashNode *globalName)
  {
   return (struct defglobal *) FindConstructInCurrentModule(theEnv, globalName,
                                                            DefglobalData(theEnv)->DefglobalConstruct);
  }

struct defglobal *FindVisibleDefglobal(void *theEnv, const char *variableName,
                                       void (*notFoundMessage)(void *, const char *))
  {
   int count;
   void *theGlobal =
      FindImportedConstruct(theEnv, "defglobal", nullptr, variableName, &count, TRUE, nullptr);

   if (theGlobal == nullptr)
     {
      (*notFoundMessage)(theEnv, variableName);
      return nullptr;
     }
   if (count > 1)
     {
      AmbiguousReferenceErrorMessage(theEnv, "defglobal", variableName);
      return nullptr;
     }
   return (struct defglobal *) theGlobal;
  }

void *EnvGetNextDefglobal(void *theEnv, void *defglobalPtr)
  {
   return GetNextConstructItem(theEnv, (struct constructHeader *) defglobalPtr,
                               DefglobalData(theEnv)->DefglobalModuleIndex);
  }

// Two conditions must hold: constructs may be deleted at all at this moment, and nothing refers to
// this one. While QSetDefglobalValue evaluates an initial value, for example, the count goes from
// 0 to 1 and the answer is FALSE.
intBool EnvIsDefglobalDeletable(void *theEnv, void *ptr)
  {
   if (! ConstructsDeletable(theEnv)) return FALSE;
   return (((struct defglobal *) ptr)->busyCount == 0) ? TRUE : FALSE;
  }

// Null for a null module, which lets GetNextDefglobalInScope step past the last module without a
// test of its own.
static struct defglobal *FirstDefglobalOf(void *theEnv, struct defmodule *theModule)
  {
   if (theModule == nullptr) return nullptr;
   struct defmoduleItemHeader *theItem =
      GetModuleItem(theEnv, theModule, DefglobalData(theEnv)->DefglobalModuleIndex);
   return (struct defglobal *) theItem->firstItem;
  }

/* Marks each defglobal visible from the current module: found by its name
   among the defglobals of its own module. */
void UpdateDefglobalScope(void *theEnv)
  {
   UpdateConstructScope(theEnv, "defglobal", DefglobalData(theEnv)->DefglobalModuleIndex,
                        [](struct constructHeader *theConstruct, unsigned inScope)
     { ((struct defglobal *) theConstruct)->inScope = inScope; });
   // Remembers the count the marks belong to, so a later walk repeats the marking only when the
   // count has moved, say from 7 to 8.
   DefglobalData(theEnv)->LastModuleIndex = DefmoduleData(theEnv)->ModuleChangeCount;
  }

/* Walks every module's defglobals in order; the module being walked is
   kept in TheDefmodule between calls. */
struct defglobal *GetNextDefglobalInScope(void *theEnv, struct defglobal *theGlobal)
  {
   // The cursor is shared by the whole environment, so only one walk can be under way at a time: a
   // second one started with null moves TheDefmodule under the first. The marks are refreshed only
   // at the start of a walk, and a defglobal passed in must still exist, as its next link is
   // followed.
   struct defglobalData *data = DefglobalData(theEnv);

   if (theGlobal == nullptr)
     {
      if (data->LastModuleIndex != DefmoduleData(theEnv)->ModuleChangeCount)
        { UpdateDefglobalScope(theEnv); }
      data->TheDefmodule = EnvGetNextDefmodule(theEnv, nullptr);
      theGlobal = FirstDefglobalOf(theEnv, data->TheDefmodule);
     }
   else
     { theGlobal = (struct defglobal *) theGlobal->header.next; }

   // The inner loop skips hidden defglobals and the outer one moves to the next module when a list
   // runs out. With a hidden a and a visible b in the first module, none in the second and a
   // visible c in the third, successive calls return b, c and then null.
   while (data->TheDefmodule != nullptr)
     {
      for (; theGlobal != nullptr; theGlobal = (struct defglobal *) theGlobal->header.next)
        { if (theGlobal->inScope) return theGlobal; }
      data->TheDefmodule = EnvGetNextDefmodule(theEnv, data->TheDefmodule);
      theGlobal = FirstDefglobalOf(theEnv, data->TheDefmodule);
     }

   return nullptr;
  }

/********************/
/* Values           */
/********************/

/* The value proper; a caller's link to further values stays as it is. */
static void CopyValueFields(DATA_OBJECT *destination, const DATA_OBJECT *source)
  {
   destination->type = source->type;
   destination->value = source->value;
   destination->begin = source->begin;
   destination->end = source->end;
  }

/* Copies a value for a defglobal to keep: a multifield range becomes the
   defglobal's own multifield, installed. */
static void KeepValue(void *theEnv, DATA_OBJECT *destination, DATA_OBJECT *value)
  {
   CopyValueFields(destination, value);
   // The duplicate replaces the value and range just copied, so a range of three fields out of ten
   // is kept as a multifield of three. It must come before the install, so that the counts are
   // raised for the copy the defglobal owns.
   if (value->type == MULTIFIELD) DuplicateMultifield(theEnv, destination, value);
   ValueInstall(theEnv, destination);
  }

/* The new value is kept before the old one is released, since it may be
   made of the old one's atoms, which the release could leave unheld. */
static void StoreGlobalValue(void *theEnv, struct defglobal *theGlobal, DATA_OBJECT *value)
  {
   DATA_OBJECT newValue;
   KeepValue(theEnv, &newValue, value);
   ReleaseGlobalValue(theEnv, theGlobal);
   // Ownership moves with this assignment: newValue is already installed and must not be released
   // here as well.
   theGlobal->current = newValue;
   DefglobalData(theEnv)->ChangeFlag = TRUE;
  }

// Prints the new value first and the old one after it, as in ":== ?*x* ==> 5 <== 3". The old value
// is read from the defglobal, so this has to be called before the new one is stored.
static void TraceValueChange(void *theEnv, struct defglobal *theGlobal, DATA_OBJECT *newValue)
  {
   EnvPrintRouter(theEnv, WTRACE, ":== ?*");
   EnvPrintRouter(theEnv, WTRACE, ValueToString(theGlobal->header.name));
   EnvPrintRouter(theEnv, WTRACE, "* ==> ");
   PrintDataObject(theEnv, WTRACE, newValue);
   EnvPrintRouter(theEnv, WTRACE, " <== ");
   PrintDataObject(theEnv, WTRACE, &theGlobal->current);
   EnvPrintRouter(theEnv, WTRACE, "\n");
  }

// With resetVar set, vPtr is only a place for the result: the initial expression is evaluated into
// it. Otherwise vPtr already holds the value to store. Either way the caller finds the value used
// in vPtr.
void QSetDefglobalValue(void *theEnv, struct defglobal *theGlobal, DATA_OBJECT_PTR vPtr,
                        int resetVar)
  {
   /* While its initial value is evaluated the defglobal counts as in use,
      so that what the value runs cannot delete it under the evaluation. */
   if (resetVar)
     {
      IncrementDefglobalBusyCount(theEnv, theGlobal);
      // A true result means the evaluation failed; the defglobal then gets FALSE instead of
      // keeping its previous value.
      if (EvaluateExpression(theEnv, theGlobal->initial, vPtr))
        {
         SetResultFalse(theEnv, vPtr);
        }
      DecrementDefglobalBusyCount(theEnv, theGlobal);
     }

   if (theGlobal->watch) TraceValueChange(theEnv, theGlobal, vPtr);
   StoreGlobalValue(theEnv, theGlobal, vPtr);

   /* Outside any evaluation nobody else collects what the old value left. */
   CleanupAfterHostOperation(theEnv);
  }

intBool QGetDefglobalValue(void *theEnv, void *vTheGlobal, DATA_OBJECT_PTR vPtr)
  {
   struct defglobal *theGlobal = (struct defglobal *) vTheGlobal;

   CopyValueFields(vPtr, &theGlobal->current);

   /* The caller gets a copy, which later changes of the defglobal leave
      alone; it is garbage once the caller drops it. */
   if (vPtr->type == MULTIFIELD)
     {
      DuplicateMultifield(theEnv, vPtr, &theGlobal->current);
      AddToMultifieldList(theEnv, (struct multifield *) vPtr->value);
     }

   return TRUE;
  }

/* Evaluation of a ?*name* reference that was not resolved when parsed. */
static void UnboundGlobalMessage(void *theEnv, const char *variableName)
  {
   PrintErrorIDFormatted(theEnv, "GLOBLDEF", 1, FALSE,
                         "Global variable ?*%s* is unbound.\n", variableName);
  }

// The name is looked up afresh at each evaluation, so the reference follows whatever defglobal is
// visible at that moment. When there is none, or more than one, the result is FALSE and the
// evaluation error is set, which tells the surrounding evaluation to stop.
static intBool GetDefglobalValue2(void *theEnv, void *theValue, DATA_OBJECT_PTR vPtr)
  {
   struct defglobal *theGlobal =
      FindVisibleDefglobal(theEnv, ValueToString(theValue), UnboundGlobalMessage);

   if (theGlobal == nullptr)
     {
      SetResultFalse(theEnv, vPtr);
      SetEvaluationError(theEnv, TRUE);
      return FALSE;
     }

   return QGetDefglobalValue(theEnv, theGlobal, vPtr);
  }

// When there is no such defglobal the answer is FALSE and vPtr is left unwritten, so callers must
// test the result before using the value.
intBool EnvGetDefglobalValue(void *theEnv, const char *variableName, DATA_OBJECT_PTR vPtr)
  {
   void *theGlobal = EnvFindDefglobal(theEnv, variableName);
   if (theGlobal == nullptr) return FALSE;
   return QGetDefglobalValue(theEnv, theGlobal, vPtr);
  }

intBool EnvSetDefglobalValue(void *theEnv, const char *variableName, DATA_OBJECT_PTR vPtr)
  {
   // A name without a symbol cannot belong to a defglobal, since AddDefglobal holds the symbol of
   // each name it records. Looking it up this way also avoids adding a symbol for an unknown name.
   struct symbolHashNode *name = FindSymbolHN(theEnv, variableName);
   struct defglobal *theGlobal = (name == nullptr) ? nullptr : QFindDefglobal(theEnv, name);

   if (theGlobal == nullptr) return FALSE;
   // FALSE for resetVar stores the caller's value and leaves the initial expression alone, so a
   // later reset can still bring the initial value back.
   QSetDefglobalValue(theEnv, theGlobal, vPtr, FALSE);
   return TRUE;
  }

void PrintDefglobalValueForm(void *theEnv, const char *logicalName, void *vTheGlobal)
  {
   struct defglobal *theGlobal = (struct defglobal *) vTheGlobal;

   EnvPrintRouter(theEnv, logicalName, "?*");
   EnvPrintRouter(theEnv, logicalName, ValueToString(theGlobal->header.name));
   EnvPrintRouter(theEnv, logicalName, "* = ");
   PrintDataObject(theEnv, logicalName, &theGlobal->current);
  }

void EnvGetDefglobalValueForm(void *theEnv, char *buffer, size_t bufferLength, void *vTheGlobal)
  {
   // Output printed to this logical name lands in the buffer, so opening, printing and closing
   // must all use the same name, and the close is needed to end the redirection.
   OpenStringDestination(theEnv, "GlobalValueForm", buffer, bufferLength);
   PrintDefglobalValueForm(theEnv, "GlobalValueForm", vTheGlobal);
   CloseStringDestination(theEnv, "GlobalValueForm");
  }

static void IncrementDefglobalBusyCount(void *, void *vTheGlobal)
  { ((struct defglobal *) vTheGlobal)->busyCount++; }

static void DecrementDefglobalBusyCount(void *theEnv, void *vTheGlobal)
  {
   // During a clear the record may already have been freed, so the return has to come before the
   // pointer is followed.
   if (ConstructData(theEnv)->ClearInProgress) return;
   struct defglobal *theGlobal = (struct defglobal *) vTheGlobal;
   VORTE_ASSERT(theGlobal->busyCount > 0);
   theGlobal->busyCount--;
  }

int EnvGetGlobalsChanged(void *theEnv)
  { return DefglobalData(theEnv)->ChangeFlag; }

void EnvSetGlobalsChanged(void *theEnv, int value)
  { DefglobalData(theEnv)->ChangeFlag = value; }

unsigned EnvGetDefglobalWatch(void *, void *theGlobal)
  { return ((struct defglobal *) theGlobal)->watch; }

// The flag is one bit wide: a state of 2 assigned directly would be stored as 0, so any nonzero
// state is turned into 1 first.
void EnvSetDefglobalWatch(void *, unsigned newState, void *theGlobal)
  { ((struct defglobal *) theGlobal)->watch = newState ? 1 : 0; }

/********************/
/* Definition       */
/********************/

void AddDefglobal(void *theEnv, struct symbolHashNode *name, DATA_OBJECT_PTR vPtr,
                  struct expr *ePtr)
  {
   struct defglobal *theGlobal = QFindDefglobal(theEnv, name);
   intBool newGlobal = (theGlobal == nullptr);
   unsigned watch = WatchGlobals;

   /* A redefinition keeps the record, so that compiled references to it
      stay valid, and keeps its place in the module's list. */
   if (newGlobal)
     {
      theGlobal = get_struct(theEnv, defglobal);
      InitializeConstructHeader(theEnv, "defglobal", &theGlobal->header, name);
      theGlobal->busyCount = 0;
      // Gives StoreGlobalValue an old value to release: RVOID is not a multifield, so nothing is
      // freed for a variable that has never held a value.
      theGlobal->current.type = RVOID;
      theGlobal->current.value = nullptr;
      theGlobal->initial = nullptr;
     }
   else
     {
      // A redefinition never switches watching off: the bit stays on if it was on before, even
      // when WatchGlobals is 0.
      if (theGlobal->watch) watch = 1;
      // The old header contents are let go here; the name, its count and the pretty-print form are
      // set again below.
      DeinstallConstructHeader(theEnv, &theGlobal->header);
     }

   /* As with values, the new expression is held before the old one is
      let go, since the two may share their atoms or be the same entry. */
   StoreGlobalValue(theEnv, theGlobal, vPtr);
   struct expr *oldInitial = theGlobal->initial;
   theGlobal->initial = AddHashedExpression(theEnv, ePtr);
   RemoveHashedExpression(theEnv, oldInitial);
   // The table keeps its own copy of the expression, so the parsed tree can go once it has been
   // added. The caller must not use ePtr afterwards.
   ReturnExpression(theEnv, ePtr);

   theGlobal->watch = watch ? 1 : 0;
   theGlobal->header.name = name;
   // The header holds its symbol through this count, for a new defglobal as well as for a
   // redefined one whose header was deinstalled above.
   IncrementSymbolCount(name);
   SavePPBuffer(theEnv, "\n");
   // When memory is conserved no source text is kept, so readers of ppForm must be ready for null.
   if (EnvGetConserveMemory(theEnv)) theGlobal->header.ppForm = nullptr;
   else theGlobal->header.ppForm = CopyPPBuffer(theEnv);
   // A defglobal is visible in its own module, which is the current one. Defining it does not by
   // itself call for a scope update, so without this mark a walk could pass over it until the
   // module changes.
   theGlobal->inScope = TRUE;

   // Done last, when the record is complete. A redefined defglobal is already in the list, and
   // adding it again would break the next links.
   if (newGlobal) AddConstructToModule(&theGlobal->header);
  }
