/*
 * Walks the linked lists that a fresh environment holds and compares them with literal expected
 * lists. The tests flatten the nodes to strings, mostly a name followed by its priority, so that
 * one comparison covers order, names, numbers and length together. Nothing is registered or run
 * here: the fixture supplies theEnv and the tests read its data structures directly. A subsystem
 * that adds, drops or renames an entry, or initialises at another point, has to be matched by a
 * change to the literals.
 */
#include "fixture.h"

#include <string>
#include <vector>

/*
 * What environment start-up leaves registered. The order of every list is
 * behaviour (reset, clear and save run their hooks in list order, watch
 * items list in it, modules hold one list per module item by index), and it
 * follows only from the fixed order in which the subsystems initialise, so
 * these lists are checked whole.
 */

namespace
  {
   typedef std::vector<std::string> names;

   // Turns a hook list into entries such as "defrule 70", from the head onward. An empty list
   // gives an empty result, so a list that was never filled fails the comparison instead of
   // passing unnoticed.
   names HookList(struct callFunctionItem *item)
     {
      names result;
      for (; item != nullptr; item = item->next)
        { result.push_back(std::string(item->name) + " " + std::to_string(item->priority)); }
      return result;
     }

   class StartupTest : public EnvironmentTest {};
  }

// Priorities fall along the list. Where two are equal, as with "instances 60" and "facts 60", the
// number does not settle the order, and the literal pins which comes first.
TEST_F(StartupTest, ResetHooksRunInTheFixedOrder)
  {
   /* The hooks that only refuse come first: a refused reset changes
      nothing. */
   EXPECT_EQ(HookList(ConstructData(theEnv)->ResetFunctionList),
             (names{ "instances-matching 1000", "facts-matching 1000", "defrule 70",
                     "instances 60", "facts 60", "defglobal 50", "definstances 0",
                     "deffacts 0" }));
  }

// Clearing has two lists, one asked for readiness and one that does the work. A name may occur
// more than once in a list: defclass is in the second at 0 and again at -100, so entries cannot be
// looked up by name alone.
TEST_F(StartupTest, ClearReadyAndClearHooksRunInTheFixedOrder)
  {
   /* The hooks that only refuse come first: a refused clear deletes
      nothing. */
   EXPECT_EQ(HookList(ConstructData(theEnv)->ClearReadyFunctionList),
             (names{ "defmessage-handler 1000", "defgeneric 1000", "defrule-firing 1000",
                     "definstances 0", "defclass 0", "facts 0", "deffunction 0", "defrule 0" }));
   /* Without a binary image there is no "bload" hook in front. */
   EXPECT_EQ(HookList(ConstructData(theEnv)->ClearFunctionList),
             (names{ "defmodule 2000", "defclass 0", "deftemplate 0", "deffacts 0",
                     "defrule 0", "agenda 0", "profile 0", "defclass -100",
                     "definstances -1000" }));
  }

// Functions are registered twice, as deffunction-headers at 1000 and as deffunctions at 0, with
// the globals, classes and templates between them; defmethod closes the list at -1000.
TEST_F(StartupTest, SaveHooksWriteTheKindsInTheFixedOrder)
  {
   EXPECT_EQ(HookList(ConstructData(theEnv)->SaveFunctionList),
             (names{ "defmodule 1100", "deffunction-headers 1000", "defgeneric 1000",
                     "defglobal 40", "defclass 10", "deftemplate 10", "deffacts 10",
                     "definstances 0", "deffunctions 0", "defrule 0", "defmethod -1000" }));
  }

// Read backwards this is the order of registration: defrule first, defmodule last. Without
// defmodule, defmethod and defmessage-handler it is the same sequence as the module item list
// below.
TEST_F(StartupTest, ConstructKindsAreListedNewestFirst)
  {
   names kinds;
   for (struct construct *kind = ConstructData(theEnv)->ConstructList; kind != nullptr; kind = kind->next)
     { kinds.push_back(kind->constructName); }
   EXPECT_EQ(kinds, (names{ "defmodule", "definstances", "defmessage-handler", "defclass",
                            "deftemplate", "defglobal", "deffunction", "defmethod",
                            "defgeneric", "deffacts", "defrule" }));
  }

TEST_F(StartupTest, ModuleItemsAreIndexedInStartupOrder)
  {
   names items;
   int index = 0;
   for (struct moduleItem *item = DefmoduleData(theEnv)->ModuleItemList; item != nullptr; item = item->next)
     {
      // The stored index must equal the position in the list, from 0 for defrule to 7 for
      // definstances. The name is streamed so that a failure tells which item is out of step.
      EXPECT_EQ(item->moduleIndex, index++) << item->name;
      items.push_back(item->name);
     }
   EXPECT_EQ(items, (names{ "defrule", "deffacts", "defgeneric", "deffunction", "defglobal",
                            "deftemplate", "defclass", "definstances" }));
  }

// The five kinds stand in the reverse of their module item order; defrule, deffacts and
// definstances have module items but no entry here.
TEST_F(StartupTest, OnlyNamedKindsCanBeImportedAndExported)
  {
   names ports;
   for (struct portConstructItem *item = DefmoduleData(theEnv)->PortConstructItems; item != nullptr;
        item = item->next)
     {
      EXPECT_EQ(item->typeExpected, SYMBOL) << item->constructName;
      ports.push_back(item->constructName);
     }
   EXPECT_EQ(ports, (names{ "defclass", "deftemplate", "defglobal", "deffunction", "defgeneric" }));
  }

TEST_F(StartupTest, WatchItemsAreListedByPriority)
  {
   names items;
   for (struct watchItem *item = WatchData(theEnv)->ListOfWatchItems; item != nullptr; item = item->next)
     {
      // An entry reads name, code, priority and then "access" if the item has an access function:
      // "slots 1 74 access" has code 1 and priority 74.
      items.push_back(std::string(item->name) + " " + std::to_string(item->code) + " " +
                      std::to_string(item->priority) + ((item->accessFunc != nullptr) ? " access" : ""));
      // The access and print functions come as a pair. An item has both or, like "messages 0 36",
      // neither.
      EXPECT_EQ(item->accessFunc == nullptr, item->printFunc == nullptr) << item->name;
     }
   EXPECT_EQ(items, (names{ "facts 0 80 access", "instances 0 75 access", "slots 1 74 access",
                            "rules 0 70 access", "activations 1 40 access", "messages 0 36",
                            "message-handlers 0 35 access", "generic-functions 0 34 access",
                            "methods 0 33 access", "deffunctions 0 32 access", "compilations 0 30",
                            "statistics 0 20", "globals 0 0 access", "focus 0 0" }));
  }

TEST_F(StartupTest, EnvironmentCleanupsRunObjectsThenModulesThenImage)
  {
   names cleanups;
   // theEnv is an untyped pointer, so it is cast to the environment structure to reach the cleanup
   // list.
   for (struct environmentCleanupFunction *cell = ((struct environmentData *) theEnv)->listOfCleanupEnvironmentFunctions;
        cell != nullptr; cell = cell->next)
     { cleanups.push_back(std::string(cell->name) + " " + std::to_string(cell->priority)); }
   EXPECT_EQ(cleanups, (names{ "defclasses -500", "defmodules -1000", "bload -1500" }));
  }

/* The items write their sections in list order, which is the file's. */
TEST_F(StartupTest, ImageItemsAreListedByPriorityNewestFirst)
  {
   // The priority 20 puts defrule in front although it starts up first; among the items at 0 the
   // newest leads, which leaves deffacts at the end.
   names items;
   for (struct BinaryItem *item = GetBinaryItemList(theEnv); item != nullptr; item = item->next)
     { items.push_back(std::string(item->name) + " " + std::to_string(item->priority)); }
   EXPECT_EQ(items, (names{ "defrule 20", "defmodule 0", "object patterns 0", "defclass 0", "definstances 0",
                            "deftemplate 0", "facts 0", "defglobal 0", "deffunctions 0", "generic functions 0",
                            "deffacts 0" }));
  }

/* Generators write their files, and take their array prefixes, in list
   order. */
TEST_F(StartupTest, CodeGeneratorsAreListedByPriorityNewestFirst)
  {
   names generators;
   for (struct CodeGeneratorItem *item = ConstructCompilerData(theEnv)->ListOfCodeGeneratorItems; item != nullptr;
        item = item->next)
     {
      // The array prefixes follow the priority, so "defglobal 0 U V" stands for two arrays. No
      // prefix occurs twice in the expected list; "R" of deffunctions and "R_" of defmodule differ
      // by the underscore.
      std::string prefixes;
      for (int i = 0; i < item->arrayCount; i++) prefixes += std::string(" ") + item->arrayNames[i];
      generators.push_back(std::string(item->name) + " " + std::to_string(item->priority) + prefixes);
     }
   EXPECT_EQ(generators, (names{ "defmodule 200 R_ S_ T_", "object-patterns 0 P_ Q_",
                                 "objects 0 C_ D_ E_ F_ G_ H_ I_ J_ K_ L_ M_ N_ O_", "definstances 0 A_ B_",
                                 "deftemplate 0 X Y Z", "facts 0 W", "defglobal 0 U V", "deffunctions 0 R T",
                                 "generics 0 K M N O Q", "deffacts 0 H J", "defrules 0 A D G" }));
  }
