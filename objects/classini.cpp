#include "classini.h"

#include <cstring>
#include <vector>

#include "bload.h"
#include "classcom.h"
#include "classexm.h"
#include "classinf.h"
#include "classpsr.h"
#include "constrct.h"
#include "cstrccom.h"
#include "defins.h"
#include "extnfunc.h"
#include "inscom.h"
#include "insquery.h"
#include "memalloc.h"
#include "modulutl.h"
#include "msgcom.h"
#include "objbin.h"
#include "objcmp.h"
#include "objrtbld.h"
#include "watch.h"

/* The type descriptor of class references: only their busy counts. */
static const struct entityRecord DefclassEntityRecord =
  { "DEFCLASS_PTR", DEFCLASS_PTR, 1, 0, 0,
    nullptr, nullptr, nullptr, nullptr, nullptr,
    DecrementDefclassBusyCount, IncrementDefclassBusyCount,
    nullptr, nullptr, nullptr, nullptr, nullptr };

/********************/
/* Module items     */
/********************/

static void *AllocateModule(void *theEnv)
  {
   return get_struct(theEnv, defclassModule);
  }

/* Every class goes with its module; the slot names "is-a" and "name",
   which the system classes brought in, go with the classes. */
static void ReturnModule(void *theEnv, void *theItem)
  {
   FreeConstructHeaderModule(theEnv, (struct defmoduleItemHeader *) theItem,
                             DefclassData(theEnv)->ConstructRecord);
   DeleteSlotName(theEnv, FindIDSlotNameHash(theEnv, ISA_ID));
   DeleteSlotName(theEnv, FindIDSlotNameHash(theEnv, NAME_ID));
   rtn_struct(theEnv, defclassModule, theItem);
  }

/********************/
/* System classes   */
/********************/

/* An abstract, non-reactive, installed system class, visible in MAIN
   (module 0), inheriting the whole precedence list of its superclass. */
static DEFCLASS *AddSystemClass(void *theEnv, const char *name, DEFCLASS *superclass)
  {
   DEFCLASS *cls = NewClass(theEnv, (struct symbolHashNode *) EnvAddSymbol(theEnv, name));
   cls->abstract = 1;
   cls->reactive = 0;
   IncrementSymbolCount(GetConstructNamePointer(&cls->header));
   cls->installed = 1;
   cls->system = 1;
   cls->hashTableIndex = HashClass(GetConstructNamePointer(&cls->header));

   AddClassLink(theEnv, &cls->allSuperclasses, cls, -1);
   if (superclass != nullptr)
     {
      AddClassLink(theEnv, &cls->directSuperclasses, superclass, -1);
      AddClassLink(theEnv, &superclass->directSubclasses, cls, -1);
      for (unsigned i = 0; i < superclass->allSuperclasses.classCount; i++)
        { AddClassLink(theEnv, &cls->allSuperclasses, superclass->allSuperclasses.classArray[i], -1); }
     }

   DEFCLASS **table = DefclassData(theEnv)->ClassHashTable;
   cls->nxtHash = table[cls->hashTableIndex];
   table[cls->hashTableIndex] = cls;

   char mainOnly = 1;
   cls->scopeMap = (struct bitMapHashNode *) AddBitMap(theEnv, &mainOnly, sizeof(mainOnly));
   IncrementBitMapCount(cls->scopeMap);
   return cls;
  }

/* The classes of the type codes get the ids of their codes because they
   are entered first, after a clear has released every id. */
void CreateSystemClasses(void *theEnv)
  {
   struct defclassData *data = DefclassData(theEnv);
   AddSlotName(theEnv, data->IsaSymbol, ISA_ID, TRUE);
   AddSlotName(theEnv, data->NameSymbol, NAME_ID, TRUE);

   DEFCLASS **ofType = data->ClassOfType;
   DEFCLASS *object = AddSystemClass(theEnv, OBJECT_TYPE_NAME, nullptr);
   DEFCLASS *primitive = AddSystemClass(theEnv, PRIMITIVE_TYPE_NAME, object);
   DEFCLASS *user = AddSystemClass(theEnv, USER_TYPE_NAME, object);
   DEFCLASS *number = AddSystemClass(theEnv, NUMBER_TYPE_NAME, primitive);
   ofType[INTEGER] = AddSystemClass(theEnv, "INTEGER", number);
   ofType[FLOAT] = AddSystemClass(theEnv, "FLOAT", number);
   DEFCLASS *lexeme = AddSystemClass(theEnv, LEXEME_TYPE_NAME, primitive);
   ofType[SYMBOL] = AddSystemClass(theEnv, "SYMBOL", lexeme);
   ofType[STRING] = AddSystemClass(theEnv, "STRING", lexeme);
   ofType[MULTIFIELD] = AddSystemClass(theEnv, "MULTIFIELD", primitive);
   DEFCLASS *address = AddSystemClass(theEnv, ADDRESS_TYPE_NAME, primitive);
   ofType[EXTERNAL_ADDRESS] = AddSystemClass(theEnv, "EXTERNAL-ADDRESS", address);
   ofType[FACT_ADDRESS] = AddSystemClass(theEnv, "FACT-ADDRESS", address);
   DEFCLASS *instance = AddSystemClass(theEnv, INSTANCE_TYPE_NAME, primitive);
   ofType[INSTANCE_ADDRESS] = AddSystemClass(theEnv, "INSTANCE-ADDRESS", instance);
   ofType[INSTANCE_NAME] = AddSystemClass(theEnv, "INSTANCE-NAME", instance);
   DEFCLASS *initialObject = AddSystemClass(theEnv, INITIAL_OBJECT_CLASS_NAME, user);

   initialObject->abstract = 0;
   initialObject->reactive = 1;

   /* An instance address is an address as well as an instance. */
   DEFCLASS *instanceAddress = ofType[INSTANCE_ADDRESS];
   AddClassLink(theEnv, &instanceAddress->directSuperclasses, address, -1);
   AddClassLink(theEnv, &instanceAddress->allSuperclasses, address, 2);
   AddClassLink(theEnv, &address->directSubclasses, instanceAddress, -1);

   DEFCLASS *const moduleOrder[] =
     { ofType[FLOAT], ofType[INTEGER], ofType[SYMBOL], ofType[STRING], ofType[MULTIFIELD],
       ofType[EXTERNAL_ADDRESS], ofType[FACT_ADDRESS], ofType[INSTANCE_ADDRESS],
       ofType[INSTANCE_NAME], object, primitive, number, lexeme, address, instance, user,
       initialObject };
   for (DEFCLASS *cls : moduleOrder) AddConstructToModule(&cls->header);
   for (DEFCLASS *cls : moduleOrder) AssignClassID(theEnv, cls);
   VORTE_ASSERT(ofType[INSTANCE_NAME]->id == INSTANCE_NAME);
   VORTE_ASSERT(initialObject->id == INITIAL_OBJECT_TYPE_CODE);
  }

/********************/
/* Module scope     */
/********************/

/* The modules whose classes the new module can see: itself and the modules
   it imports from, directly or through their imports, marked by module
   index. They are found when a class outside the new module first asks, so
   that a module defined while only the system classes exist searches no
   imports. */
struct classSources
  {
   struct defmodule *newModule;
   bool found;
   std::vector<bool> marked;
  };

static bool ClassSourceHolds(void *theEnv, struct classSources *sources, struct defmodule *theModule)
  {
   if (theModule == sources->newModule) return true;
   if (! sources->found)
     {
      sources->marked.assign((std::size_t) GetNumberOfDefmodules(theEnv), false);
      for (struct defmodule *imported : ImportedModules(theEnv, sources->newModule))
        { sources->marked[(std::size_t) imported->bsaveID] = true; }
      sources->found = true;
     }
   VORTE_ASSERT((std::size_t) theModule->bsaveID < sources->marked.size());
   return sources->marked[(std::size_t) theModule->bsaveID];
  }

/* Whether the class is visible in the new module: a system class always,
   any other when the new module finds it through its imports. */
static intBool VisibleInNewModule(void *theEnv, DEFCLASS *cls, struct classSources *sources)
  {
   if (cls->system) return TRUE;
   struct defmodule *classModule = cls->header.whichModule->theModule;
   if (! ClassSourceHolds(theEnv, sources, classModule)) return FALSE;
   int count;
   return FindImportedConstruct(theEnv, "defclass", classModule, GetConstructNameString(&cls->header),
                                &count, TRUE, nullptr) != nullptr;
  }

/* Gives the class the map of its bits so far widened to mapSize bytes,
   with the new module's bit when it is visible there. */
static void WidenScopeMap(void *theEnv, DEFCLASS *cls, char *newScopeMap, unsigned mapSize,
                          unsigned newModuleID, intBool visible)
  {
   ClearBitString(newScopeMap, mapSize);
   std::memcpy(newScopeMap, ValueToBitMap(cls->scopeMap), cls->scopeMap->size);
   DecrementBitMapCount(theEnv, cls->scopeMap);
   if (visible) SetBitMap(newScopeMap, newModuleID);

   cls->scopeMap = (struct bitMapHashNode *) AddBitMap(theEnv, newScopeMap, mapSize);
   IncrementBitMapCount(cls->scopeMap);
  }

/* Run with the new module current: every class gains the new module's bit
   when it is a system class or imported into the module, its map widened
   to the number of modules. A class whose map is already that wide and
   either is not visible or has the bit (MAIN redefined) keeps its map, the
   one that entering the same bits would find again; so only every eighth
   module, whose bit needs a byte more, makes every class a new map. Until
   then, when no other class can be visible in the new module (there is
   none, or the module neither imports nor holds any), only the system
   classes change; they are visible in every module and so share one map,
   which the first of them makes whichever it is and the others take. */
static void UpdateDefclassesScope(void *theEnv)
  {
   struct defclassData *data = DefclassData(theEnv);
   struct defmodule *newModule = EnvGetCurrentModule(theEnv);
   unsigned newModuleID = (unsigned) newModule->bsaveID;
   unsigned mapSize = (unsigned) (GetNumberOfDefmodules(theEnv) / 8) + 1;
   char *newScopeMap = (char *) gm2(theEnv, mapSize);
   DEFCLASS *firstSystemClass = data->ClassById[0];
   VORTE_ASSERT((firstSystemClass != nullptr) && firstSystemClass->system);

   bool widening = (firstSystemClass->scopeMap->size != mapSize);
   bool onlySystemClasses =
      (data->ClassIdCount <= INITIAL_OBJECT_TYPE_CODE + 1) ||
      ((newModule->importList == nullptr) &&
       (GetModuleItem(theEnv, newModule, data->ModuleItemIndex)->firstItem == nullptr));
   if ((! widening) && onlySystemClasses)
     {
      struct bitMapHashNode *sharedMap = firstSystemClass->scopeMap;
      if (! TestBitMap(sharedMap->contents, newModuleID))
        { WidenScopeMap(theEnv, firstSystemClass, newScopeMap, mapSize, newModuleID, TRUE); }
      for (unsigned id = 1; id <= INITIAL_OBJECT_TYPE_CODE; id++)
        {
         DEFCLASS *cls = data->ClassById[id];
         VORTE_ASSERT(cls->system && (cls->scopeMap == sharedMap));
         DecrementBitMapCount(theEnv, cls->scopeMap);
         cls->scopeMap = firstSystemClass->scopeMap;
         IncrementBitMapCount(cls->scopeMap);
        }
     }
   else
     {
      struct classSources sources = { newModule, false, { } };
      for (unsigned i = 0; i < CLASS_TABLE_HASH_SIZE; i++)
        {
         for (DEFCLASS *cls = data->ClassHashTable[i]; cls != nullptr; cls = cls->nxtHash)
           {
            intBool visible = VisibleInNewModule(theEnv, cls, &sources);
            VORTE_ASSERT(cls->scopeMap->size <= mapSize);
            if ((cls->scopeMap->size == mapSize) &&
                ((! visible) || TestBitMap(cls->scopeMap->contents, newModuleID)))
              { continue; }
            WidenScopeMap(theEnv, cls, newScopeMap, mapSize, newModuleID, visible);
           }
        }
     }
   rm(theEnv, newScopeMap, mapSize);
  }

/********************/
/* Tear-down        */
/********************/

static void DestroyDefclassAction(void *theEnv, struct constructHeader *theConstruct, void *)
  {
   if (theConstruct != nullptr) DestroyDefclass(theEnv, theConstruct);
  }

/* Runs after the atom tables are gone: nothing here touches an atom. The
   records of a loaded image are the image's to free. */
static void DeallocateDefclassData(void *theEnv)
  {
   struct defclassData *data = DefclassData(theEnv);

   if (! DefclassesBloaded(theEnv))
     {
      DestroyConstructKind(theEnv, DestroyDefclassAction, data->ModuleItemIndex,
                           sizeof(struct defclassModule));
      if (data->ClassIdCapacity != 0)
        { rm(theEnv, data->ClassById, sizeof(DEFCLASS *) * data->ClassIdCapacity); }
     }

   rm(theEnv, data->ClassHashTable, sizeof(DEFCLASS *) * CLASS_TABLE_HASH_SIZE);

   if (! DefclassesBloaded(theEnv))
     {
      for (unsigned i = 0; i < SLOT_NAME_TABLE_HASH_SIZE; i++)
        { ReturnStructChain(theEnv, data->SlotNameHashTable[i], &SLOT_NAME::nxt); }
     }
   rm(theEnv, data->SlotNameHashTable, sizeof(SLOT_NAME *) * SLOT_NAME_TABLE_HASH_SIZE);
   ForgetSlotNameIds(theEnv);
  }

/********************/
/* Set-up           */
/********************/

static void SetupDefclasses(void *theEnv)
  {
   struct defclassData *data = DefclassData(theEnv);
   InstallPrimitive(theEnv, &data->ClassEntityRecord, DEFCLASS_PTR);
   AddConstructReferenceType(theEnv, DEFCLASS_PTR);

   data->ModuleItemIndex =
      RegisterModuleItem(theEnv, "defclass", AllocateModule, ReturnModule,
                         BloadDefclassModuleReference, DefclassCModuleReference, EnvFindDefclass);
   data->ConstructRecord =
      AddConstruct(theEnv, "defclass", "defclasses", ParseDefclass, EnvFindDefclass,
                   GetConstructNamePointer, GetConstructPPForm, GetConstructModuleItem,
                   EnvGetNextDefclass, SetNextConstruct, EnvIsDefclassDeletable, EnvUndefclass,
                   RemoveDefclass);

   AddClearReadyFunction(theEnv, "defclass", InstancesPurge, 0);
   EnvAddClearFunction(theEnv, "defclass", CreateSystemClasses, 0);
   InitializeClasses(theEnv);
   AddPortConstructItem(theEnv, "defclass", SYMBOL);
   AddAfterModuleDefinedFunction(theEnv, "defclass", UpdateDefclassesScope, 0);

   DEFINE_FUNCTION(theEnv, "undefclass", 'v', UndefclassCommand, "11w");
   AddSaveFunction(theEnv, "defclass", SaveDefclasses, 10);
   DEFINE_FUNCTION(theEnv, "list-defclasses", 'v', ListDefclassesCommand, "01");
   DEFINE_FUNCTION(theEnv, "ppdefclass", 'v', PPDefclassCommand, "11w");
   DEFINE_FUNCTION(theEnv, "describe-class", 'v', DescribeClassCommand, "11w");
   DEFINE_FUNCTION(theEnv, "browse-classes", 'v', BrowseClassesCommand, "01w");
   DEFINE_FUNCTION(theEnv, "get-defclass-list", 'm', GetDefclassListFunction, "01");
   DEFINE_FUNCTION(theEnv, "superclassp", 'b', SuperclassPCommand, "22w");
   DEFINE_FUNCTION(theEnv, "subclassp", 'b', SubclassPCommand, "22w");
   DEFINE_FUNCTION(theEnv, "class-existp", 'b', ClassExistPCommand, "11w");
   DEFINE_FUNCTION(theEnv, "message-handler-existp", 'b', MessageHandlerExistPCommand, "23w");
   DEFINE_FUNCTION(theEnv, "class-abstractp", 'b', ClassAbstractPCommand, "11w");
   DEFINE_FUNCTION(theEnv, "class-reactivep", 'b', ClassReactivePCommand, "11w");
   DEFINE_FUNCTION(theEnv, "class-slots", 'm', ClassSlotsCommand, "12w");
   DEFINE_FUNCTION(theEnv, "class-superclasses", 'm', ClassSuperclassesCommand, "12w");
   DEFINE_FUNCTION(theEnv, "class-subclasses", 'm', ClassSubclassesCommand, "12w");
   DEFINE_FUNCTION(theEnv, "get-defmessage-handler-list", 'm', GetDefmessageHandlersListCmd, "02w");
   DEFINE_FUNCTION(theEnv, "slot-existp", 'b', SlotExistPCommand, "23w");
   DEFINE_FUNCTION(theEnv, "slot-facets", 'm', SlotFacetsCommand, "22w");
   DEFINE_FUNCTION(theEnv, "slot-sources", 'm', SlotSourcesCommand, "22w");
   DEFINE_FUNCTION(theEnv, "slot-types", 'm', SlotTypesCommand, "22w");
   DEFINE_FUNCTION(theEnv, "slot-allowed-values", 'm', SlotAllowedValuesCommand, "22w");
   DEFINE_FUNCTION(theEnv, "slot-allowed-classes", 'm', SlotAllowedClassesCommand, "22w");
   DEFINE_FUNCTION(theEnv, "slot-range", 'm', SlotRangeCommand, "22w");
   DEFINE_FUNCTION(theEnv, "slot-cardinality", 'm', SlotCardinalityCommand, "22w");
   DEFINE_FUNCTION(theEnv, "slot-writablep", 'b', SlotWritablePCommand, "22w");
   DEFINE_FUNCTION(theEnv, "slot-initablep", 'b', SlotInitablePCommand, "22w");
   DEFINE_FUNCTION(theEnv, "slot-publicp", 'b', SlotPublicPCommand, "22w");
   DEFINE_FUNCTION(theEnv, "slot-direct-accessp", 'b', SlotDirectAccessPCommand, "22w");
   DEFINE_FUNCTION(theEnv, "slot-default-value", 'u', SlotDefaultValueCommand, "22w");
   DEFINE_FUNCTION(theEnv, "defclass-module", 'w', GetDefclassModuleCommand, "11w");
   DEFINE_FUNCTION(theEnv, "get-class-defaults-mode", 'w', GetClassDefaultsModeCommand, "00");
   DEFINE_FUNCTION(theEnv, "set-class-defaults-mode", 'w', SetClassDefaultsModeCommand, "11w");

   AddWatchItem(theEnv, "instances", 0, &data->WatchInstances, 75, DefclassWatchAccess,
                DefclassWatchPrint);
   AddWatchItem(theEnv, "slots", 1, &data->WatchSlots, 74, DefclassWatchAccess,
                DefclassWatchPrint);
  }

/* The order of the set-up calls is the order of every registration list
   the object system enters (functions, hooks, image items, generators). */
void SetupObjectSystem(void *theEnv)
  {
   AllocateEnvironmentData(theEnv, DEFCLASS_DATA, sizeof(struct defclassData), nullptr);
   AddEnvironmentCleanupFunction(theEnv, "defclasses", DeallocateDefclassData, -500);

   struct defclassData *data = DefclassData(theEnv);
   data->ClassEntityRecord = DefclassEntityRecord;
   data->ClassDefaultsMode = CONVENIENCE_MODE;
   data->IsaSymbol = KeptSymbol(theEnv, "is-a");
   data->NameSymbol = KeptSymbol(theEnv, "name");
   data->InitialObjectSymbol = KeptSymbol(theEnv, "initial-object");

   SetupDefclasses(theEnv);
   SetupInstances(theEnv);
   SetupMessageHandlers(theEnv);
   SetupDefinstances(theEnv);
   SetupQuery(theEnv);
   SetupObjectsBload(theEnv);
   SetupObjectsCompiler(theEnv);
   SetupObjectPatternStuff(theEnv);
  }
