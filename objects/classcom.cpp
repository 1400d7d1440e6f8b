/*
 * Finds classes by name and carries out the requests made about them: deletion, listing, watching,
 * saving and the defaults mode. The lookup functions share FindClassInBucket, which walks one
 * bucket of the class hash table, and differ in the module test they hand it. Much of the rest
 * passes the class construct record or module item index to the generic construct functions and
 * adds what is particular to classes, such as saving handlers. The table, the record, the index
 * and the mode live in DefclassData, which must be set up first.
 */
#include "classcom.h"

#include <cstring>
#include <utility>

#include "argacces.h"
#include "bload.h"
#include "classini.h"
#include "cstrccom.h"
#include "modulutl.h"
#include "msgcom.h"
#include "prntutil.h"
#include "router.h"

/********************/
/* Lookup           */
/********************/

namespace
  {
   /* The first class of the bucket of that name that the test accepts,
      if it is installed; the name need not be a known symbol. An installed
      class holds a reference to its name, so a name that nobody holds (the
      name of a class being defined, when it is new) has none to find. */
   template <typename ClassTest>
   DEFCLASS *FindClassInBucket(void *theEnv, const char *className, ClassTest accepts)
     {
      struct symbolHashNode *name = FindSymbolHN(theEnv, className);
      if ((name == nullptr) || (name->count == 0)) return nullptr;

      // A bucket can hold classes of other names, and classes of the same name from different
      // modules, so both the name and the caller's test have to match.
      for (DEFCLASS *cls = DefclassData(theEnv)->ClassHashTable[HashClass(name)];
           cls != nullptr; cls = cls->nxtHash)
        {
         // Names are compared as symbol pointers, which works because equal texts share one
         // symbol. The first accepted class settles the search: if it is not yet installed the
         // answer is null, and later entries are not tried.
         if ((GetConstructNamePointer(&cls->header) == name) && accepts(cls))
           { return cls->installed ? cls : nullptr; }
        }
      return nullptr;
     }

   struct defmodule *ClassModule(DEFCLASS *cls)
     { return cls->header.whichModule->theModule; }

   /* Splits "module::name": the class part, or none when the module part
      names no module; *theModule receives the module. */
   const char *SplitClassName(void *theEnv, const char *classAndModuleName,
                              struct defmodule **theModule)
     {
      // Extracting the name can switch the current module to the one named, so that module is read
      // before the caller's is restored. For "A::b" the result is "b" with module A; without a
      // module part it is the caller's current module.
      SaveCurrentModule(theEnv);
      const char *className = ExtractModuleAndConstructName(theEnv, classAndModuleName);
      *theModule = EnvGetCurrentModule(theEnv);
      RestoreCurrentModule(theEnv);
      return className;
     }
  }

void *EnvFindDefclass(void *theEnv, const char *classAndModuleName)
  {
   struct defmodule *theModule;
   const char *className = SplitClassName(theEnv, classAndModuleName, &theModule);
   if (className == nullptr) return nullptr;
   // A system class is found whatever module was named or is current. Any other class must belong
   // to that very module; being visible there is not enough.
   return FindClassInBucket(theEnv, className,
      [&](DEFCLASS *cls) { return cls->system || (ClassModule(cls) == theModule); });
  }

DEFCLASS *LookupDefclassByMdlOrScope(void *theEnv, const char *classAndModuleName)
  {
   // A bare name is searched by scope, so it can find a class of another module that is visible
   // from the current one. A name with a module part must match that module exactly, and this
   // holds for system classes too, unlike in EnvFindDefclass.
   if (FindModuleSeparator(classAndModuleName) == 0)
     { return LookupDefclassInScope(theEnv, classAndModuleName); }

   struct defmodule *theModule;
   const char *className = SplitClassName(theEnv, classAndModuleName, &theModule);
   if (className == nullptr) return nullptr;
   return FindClassInBucket(theEnv, className,
      [&](DEFCLASS *cls) { return ClassModule(cls) == theModule; });
  }

DEFCLASS *LookupDefclassInScope(void *theEnv, const char *className)
  {
   return FindClassInBucket(theEnv, className,
      [&](DEFCLASS *cls) { return DefclassInScope(theEnv, cls, nullptr); });
  }

// A null module accepts a class of any module. When several modules have a class of that name, the
// first in the bucket is the one considered.
DEFCLASS *LookupDefclassAnywhere(void *theEnv, struct defmodule *theModule, const char *className)
  {
   return FindClassInBucket(theEnv, className,
      [&](DEFCLASS *cls) { return (theModule == nullptr) || (ClassModule(cls) == theModule); });
  }

// The scope map holds one bit for each module, at the position given by the module's bsaveID. A
// null module stands for the current one.
intBool DefclassInScope(void *theEnv, DEFCLASS *theDefclass, struct defmodule *theModule)
  {
   if (theModule == nullptr) theModule = EnvGetCurrentModule(theEnv);
   unsigned moduleID = (unsigned) theModule->bsaveID;
   struct bitMapHashNode *scopeMap = theDefclass->scopeMap;
   // The size is in bytes, and the test keeps the bit lookup inside the map: module 10 lies in
   // byte 1, so a map of one byte answers FALSE. A class without a map is in scope nowhere.
   if ((scopeMap == nullptr) || ((moduleID / 8) >= scopeMap->size)) return FALSE;
   return TestBitMap(scopeMap->contents, moduleID);
  }

void *EnvGetNextDefclass(void *theEnv, void *ptr)
  {
   return GetNextConstructItem(theEnv, (struct constructHeader *) ptr,
                               DefclassData(theEnv)->ModuleItemIndex);
  }

/********************/
/* Deletion         */
/********************/

intBool EnvIsDefclassDeletable(void *theEnv, void *ptr)
  {
   DEFCLASS *cls = (DEFCLASS *) ptr;
   if (! ConstructsDeletable(theEnv)) return FALSE;
   // A system class is refused even when nothing uses it.
   if (cls->system) return FALSE;
   return IsClassBeingUsed(cls) ? FALSE : TRUE;
  }

int EnvUndefclass(void *theEnv, void *theDefclass)
  {
   // While a binary image is loaded nothing is deleted, be it one class or all of them.
   if (Bloaded(theEnv)) return FALSE;
   // A null class asks for the removal of all user classes.
   if (theDefclass == nullptr) return RemoveAllUserClasses(theEnv);
   return DeleteClassUAG(theEnv, (DEFCLASS *) theDefclass);
  }

/********************/
/* Commands         */
/********************/

void UndefclassCommand(void *theEnv)
  {
   UndefconstructCommand(theEnv, "undefclass", DefclassData(theEnv)->ConstructRecord);
  }

void PPDefclassCommand(void *theEnv)
  {
   PPConstructCommand(theEnv, "ppdefclass", DefclassData(theEnv)->ConstructRecord);
  }

void ListDefclassesCommand(void *theEnv)
  {
   ListConstructCommand(theEnv, "list-defclasses", DefclassData(theEnv)->ConstructRecord);
  }

void EnvListDefclasses(void *theEnv, const char *logicalName, struct defmodule *theModule)
  {
   ListConstruct(theEnv, DefclassData(theEnv)->ConstructRecord, logicalName, theModule);
  }

void GetDefclassListFunction(void *theEnv, DATA_OBJECT_PTR_ARG returnValue)
  {
   GetConstructListFunction(theEnv, "get-defclass-list", returnValue,
                            DefclassData(theEnv)->ConstructRecord);
  }

void EnvGetDefclassList(void *theEnv, DATA_OBJECT_PTR returnValue, struct defmodule *theModule)
  {
   GetConstructList(theEnv, returnValue, DefclassData(theEnv)->ConstructRecord, theModule);
  }

/********************/
/* Watch flags      */
/********************/

unsigned EnvGetDefclassWatchInstances(void *, void *theClass)
  {
   return ((DEFCLASS *) theClass)->traceInstances;
  }

/* No instance of an abstract class is ever made, so none is traced. */
void EnvSetDefclassWatchInstances(void *, unsigned newState, void *theClass)
  {
   DEFCLASS *cls = (DEFCLASS *) theClass;
   if (cls->abstract) return;
   // Any nonzero state is stored as 1, so a state of 2 reads back as 1.
   cls->traceInstances = newState ? 1 : 0;
  }

unsigned EnvGetDefclassWatchSlots(void *, void *theClass)
  {
   return ((DEFCLASS *) theClass)->traceSlots;
  }

void EnvSetDefclassWatchSlots(void *, unsigned newState, void *theClass)
  {
   ((DEFCLASS *) theClass)->traceSlots = newState ? 1 : 0;
  }

// Code 0 selects the instance flag and any other code the slot flag. The choice must agree with
// the codes registered for the watch items and with DefclassWatchPrint, or a command would set one
// flag and list the other.
unsigned DefclassWatchAccess(void *theEnv, int code, unsigned newState, struct expr *argExprs)
  {
   if (code == 0)
     {
      return ConstructSetWatchAccess(theEnv, DefclassData(theEnv)->ConstructRecord, newState,
                                     argExprs, EnvGetDefclassWatchInstances,
                                     EnvSetDefclassWatchInstances);
     }
   return ConstructSetWatchAccess(theEnv, DefclassData(theEnv)->ConstructRecord, newState,
                                  argExprs, EnvGetDefclassWatchSlots, EnvSetDefclassWatchSlots);
  }

// Reads the code just as DefclassWatchAccess does, so that a listing shows the flag that was set.
unsigned DefclassWatchPrint(void *theEnv, const char *logName, int code, struct expr *argExprs)
  {
   if (code == 0)
     {
      return ConstructPrintWatchAccess(theEnv, DefclassData(theEnv)->ConstructRecord, logName,
                                       argExprs, EnvGetDefclassWatchInstances,
                                       EnvSetDefclassWatchInstances);
     }
   return ConstructPrintWatchAccess(theEnv, DefclassData(theEnv)->ConstructRecord, logName,
                                    argExprs, EnvGetDefclassWatchSlots, EnvSetDefclassWatchSlots);
  }

/********************/
/* Saving           */
/********************/

/* A class writes its text, then the text of each of its handlers
   (accessor handlers have none). A system class has no text, but the
   handlers a program gave it are that program's own: they are written, and
   load back onto the class that every environment has. A class defined
   while memory was conserved writes nothing: its handlers would name a
   class the file does not define. */
static void SaveDefclass(void *theEnv, struct constructHeader *theConstruct, void *userBuffer)
  {
   const char *logName = (const char *) userBuffer;
   char *ppForm = GetConstructPPForm(theEnv, theConstruct);
   if (ppForm != nullptr)
     {
      // The class goes out before its handlers because a handler names its class, which must exist
      // when the file is read back.
      PrintInChunks(theEnv, logName, ppForm);
      EnvPrintRouter(theEnv, logName, "\n");
     }
   else if (! ((struct defclass *) theConstruct)->system) return;

   // Handler index 0 both starts the walk and marks its end, so it never stands for a handler.
   for (unsigned hnd = EnvGetNextDefmessageHandler(theEnv, theConstruct, 0); hnd != 0;
        hnd = EnvGetNextDefmessageHandler(theEnv, theConstruct, hnd))
     {
      char *handlerForm = EnvGetDefmessageHandlerPPForm(theEnv, theConstruct, hnd);
      if (handlerForm == nullptr) continue;
      PrintInChunks(theEnv, logName, handlerForm);
      EnvPrintRouter(theEnv, logName, "\n");
     }
  }

void SaveDefclasses(void *theEnv, void *theModule, const char *logName)
  {
   // The cast drops const to fit the callback's buffer parameter. SaveDefclass casts it back and
   // does not write through it.
   DoForAllConstructsInModule(theEnv, theModule, SaveDefclass, DefclassData(theEnv)->ModuleItemIndex,
                              FALSE, (void *) logName);
  }

/********************/
/* Defaults mode    */
/********************/

const char *GetClassDefaultsModeName(unsigned short mode)
  {
   // The first two names are the ones SetClassDefaultsModeCommand accepts, so an answered mode can
   // be given back to that command later. "unknown" cannot.
   switch (mode)
     {
      case CONVENIENCE_MODE: return "convenience";
      case CONSERVATION_MODE: return "conservation";
      default: return "unknown";
     }
  }

// Returns the mode that was in force, so a caller can switch for a while and put it back. The
// value is stored without a check; one that is neither mode is named "unknown".
unsigned short EnvSetClassDefaultsMode(void *theEnv, unsigned short value)
  {
   return std::exchange(DefclassData(theEnv)->ClassDefaultsMode, value);
  }

unsigned short EnvGetClassDefaultsMode(void *theEnv)
  {
   return DefclassData(theEnv)->ClassDefaultsMode;
  }

static void *ClassDefaultsModeSymbol(void *theEnv, unsigned short mode)
  {
   return EnvAddSymbol(theEnv, GetClassDefaultsModeName(mode));
  }

void *GetClassDefaultsModeCommand(void *theEnv)
  {
   // The result of the count check is not used: the mode is answered either way.
   EnvArgCountCheck(theEnv, "get-class-defaults-mode", EXACTLY, 0);
   return ClassDefaultsModeSymbol(theEnv, EnvGetClassDefaultsMode(theEnv));
  }

/* A wrong argument leaves the mode as it is and answers it. */
void *SetClassDefaultsModeCommand(void *theEnv)
  {
   const char *functionName = "set-class-defaults-mode";
   // Taken before any change, because the command answers the earlier mode and not the one it
   // sets.
   unsigned short oldMode = EnvGetClassDefaultsMode(theEnv);
   DATA_OBJECT argPtr;

   // The count is checked first, so the type check runs only when there is exactly one argument.
   if ((EnvArgCountCheck(theEnv, functionName, EXACTLY, 1) == -1) ||
       (EnvArgTypeCheck(theEnv, functionName, 1, SYMBOL, &argPtr) == FALSE))
     { return ClassDefaultsModeSymbol(theEnv, oldMode); }

   const char *argument = DOToString(argPtr);
   if (std::strcmp(argument, "conservation") == 0)
     { EnvSetClassDefaultsMode(theEnv, CONSERVATION_MODE); }
   else if (std::strcmp(argument, "convenience") == 0)
     { EnvSetClassDefaultsMode(theEnv, CONVENIENCE_MODE); }
   else
     { ExpectedTypeError1(theEnv, functionName, 1, "symbol with value conservation or convenience"); }
   return ClassDefaultsModeSymbol(theEnv, oldMode);
  }

/********************/
/* Examination      */
/********************/

/* Position 0 of the precedence list is the class itself. */
intBool HasSuperclass(DEFCLASS *theDefclass, DEFCLASS *other)
  {
   VORTE_ASSERT(theDefclass->allSuperclasses.classArray[0] == theDefclass);
   // Starting at 1 keeps a class from counting as its own superclass. With the list C, B, A,
   // asking C about B or A gives TRUE and about C gives FALSE. Indirect superclasses are in the
   // list too, so no climbing is needed.
   for (unsigned i = 1; i < theDefclass->allSuperclasses.classCount; i++)
     { if (theDefclass->allSuperclasses.classArray[i] == other) return TRUE; }
   return FALSE;
  }

// Reads argument 1 as a class and argument 2 as a slot name, and returns the slot's symbol without
// looking the slot up. Callers must test the result and not *cls: after a failure *cls can be
// unset, null or a valid class, depending on which check failed.
struct symbolHashNode *CheckClassAndSlot(void *theEnv, const char *func, DEFCLASS **cls)
  {
   DATA_OBJECT temp;
   if (EnvArgTypeCheck(theEnv, func, 1, SYMBOL, &temp) == FALSE) return nullptr;
   *cls = LookupDefclassByMdlOrScope(theEnv, DOToString(temp));
   if (*cls == nullptr)
     {
      ClassExistError(theEnv, func, DOToString(temp));
      return nullptr;
     }
   // temp is used again here; the class name it held is no longer needed, as *cls has the class.
   if (EnvArgTypeCheck(theEnv, func, 2, SYMBOL, &temp) == FALSE) return nullptr;
   // The type check let only a SYMBOL through, so the value can be taken as a symbol node.
   return (struct symbolHashNode *) GetValue(temp);
  }
