/*
 * Defines a construct kind whose records hold a header and a busy flag, and plugs it into the
 * engine's construct, module, save and cleanup machinery. RegisterThingKind stores a module index
 * and a construct record in two variables shared by the callbacks and commands, so it has to run
 * before any of them is used. Source text passes through ParseDefthing, which builds a record and
 * links it into a module. Removal goes through DeleteThing while the environment lives and through
 * DestroyThings when it is destroyed.
 */
#include "thingkind.h"

#include <cstring>

namespace
  {
   struct thingModule
     {
      // Has to stay the first member, since the callbacks cast between thingModule and
      // defmoduleItemHeader pointers.
      struct defmoduleItemHeader header;
     };

   /* One environment at a time registers the kind. */
   struct construct *thingConstruct = nullptr;
   // Registration overwrites both variables, so they match the environment registered last.
   int thingModuleIndex = -1;

   void *FindThingByName(void *theEnv, const char *name)
     { return FindNamedConstruct(theEnv, name, thingConstruct); }

   void *NextThing(void *theEnv, void *theThing)
     { return GetNextConstructItem(theEnv, (struct constructHeader *) theThing, thingModuleIndex); }

   // Both conditions must hold: a busy thing is refused even while the environment allows
   // deletions.
   intBool ThingDeletable(void *theEnv, void *theThing)
     { return ConstructsDeletable(theEnv) && (! ((struct thing *) theThing)->busy); }

   int DeleteThing(void *theEnv, void *theThing)
     { return Undefconstruct(theEnv, theThing, thingConstruct); }

   void FreeThing(void *theEnv, void *theThing)
     {
      // The header lies inside the record, so it is released before the record is given back.
      DeinstallConstructHeader(theEnv, (struct constructHeader *) theThing);
      rtn_struct(theEnv, thing, (struct thing *) theThing);
     }

   void *AllocateThingModule(void *theEnv)
     { return get_struct(theEnv, thingModule); }

   void FreeThingModule(void *theEnv, void *theItem)
     {
      // Needs the item's header, so it comes before the item is returned.
      FreeConstructHeaderModule(theEnv, (struct defmoduleItemHeader *) theItem, thingConstruct);
      rtn_struct(theEnv, thingModule, (struct thingModule *) theItem);
     }

   /* At destruction the atoms are gone already: things are freed without
      touching their names. */
   void DestroyThings(void *theEnv)
     {
      for (struct defmodule *theModule = EnvGetNextDefmodule(theEnv, nullptr);
           theModule != nullptr;
           theModule = EnvGetNextDefmodule(theEnv, theModule))
        {
         struct defmoduleItemHeader *theItem = GetModuleItem(theEnv, theModule, thingModuleIndex);
         // A module without an item of this kind has nothing to free.
         if (theItem == nullptr) continue;
         struct constructHeader *theThing = theItem->firstItem;
         while (theThing != nullptr)
           {
            // The link is read now because the record that holds it is returned below.
            struct constructHeader *nextThing = theThing->next;
            DestroyConstructHeader(theEnv, theThing);
            rtn_struct(theEnv, thing, (struct thing *) theThing);
            theThing = nextThing;
           }
         // Returned as a thingModule, the type it was allocated with, and only after its list has
         // been walked.
         rtn_struct(theEnv, thingModule, (struct thingModule *) theItem);
        }
     }

   // The type is tested first, so a quoted "busy" does not match: its token is a string, not a
   // symbol.
   intBool IsWord(struct token *theToken, const char *word)
     { return (theToken->type == SYMBOL) && (std::strcmp(ValueToString(theToken->value), word) == 0); }

   // Returns 1 for a rejected construct and 0 for an accepted one. The name step leaves the
   // following token in theToken: for (defthing a busy) that is busy, so the flag is set and one
   // more token is read, which must be the closing parenthesis.
   int ParseDefthing(void *theEnv, const char *readSource)
     {
      struct token theToken;

      SetPPBufferStatus(theEnv, TRUE);
      // The flush precedes the save; otherwise the text kept as ppForm would begin with whatever
      // the buffer held before.
      FlushPPBuffer(theEnv);
      SetIndentDepth(theEnv, 3);
      SavePPBuffer(theEnv, "(defthing ");

      struct symbolHashNode *name =
         GetConstructNameAndComment(theEnv, readSource, &theToken, "defthing", FindThingByName,
                                    DeleteThing, "?", TRUE, TRUE, TRUE);
      if (name == nullptr) return 1;

      int busy = FALSE;
      if (IsWord(&theToken, "busy"))
        {
         busy = TRUE;
         GetToken(theEnv, readSource, &theToken);
        }
      if (theToken.type != RIGHT_PAREN)
        {
         SyntaxErrorMessage(theEnv, "defthing");
         return 1;
        }
      // In a syntax check the text has been judged by now, and leaving here keeps the module
      // unchanged.
      if (ConstructData(theEnv)->CheckSyntaxMode) return 0;

      struct thing *newThing = get_struct(theEnv, thing);
      InitializeConstructHeader(theEnv, "defthing", &newThing->header, name);
      // The record points to the symbol, so it counts as a user; an uncounted symbol could be
      // garbage collected under it.
      IncrementSymbolCount(name);
      newThing->busy = busy;
      SavePPBuffer(theEnv, "\n");
      newThing->header.ppForm = CopyPPBuffer(theEnv);
      // Linked last, when all fields are set.
      AddConstructToModule(&newThing->header);
      return 0;
     }

   void SaveThings(void *theEnv, void *theModule, const char *logicalName)
     { SaveConstruct(theEnv, theModule, logicalName, thingConstruct); }

   void ListThingsCommand(void *theEnv)
     { ListConstructCommand(theEnv, "list-defthings", thingConstruct); }

   void UndefthingCommand(void *theEnv)
     { UndefconstructCommand(theEnv, "undefthing", thingConstruct); }

   void PPDefthingCommand(void *theEnv)
     { PPConstructCommand(theEnv, "ppdefthing", thingConstruct); }

   void GetThingListFunction(void *theEnv, DATA_OBJECT_PTR_ARG returnValue)
     { GetConstructListFunction(theEnv, "get-defthing-list", returnValue, thingConstruct); }

   void *ThingModuleCommand(void *theEnv)
     { return GetConstructModuleCommand(theEnv, "defthing-module", thingConstruct); }
  }

void RegisterThingKind(void *theEnv)
  {
   thingModuleIndex = RegisterModuleItem(theEnv, "defthing", AllocateThingModule, FreeThingModule,
                                         nullptr, nullptr, FindThingByName);
   thingConstruct = AddConstruct(theEnv, "defthing", "defthings", ParseDefthing, FindThingByName,
                                 GetConstructNamePointer, GetConstructPPForm, GetConstructModuleItem,
                                 NextThing, SetNextConstruct, ThingDeletable, DeleteThing, FreeThing);
   AddPortConstructItem(theEnv, "defthing", SYMBOL);
   AddSaveFunction(theEnv, "defthing", SaveThings, 0);
   AddEnvironmentCleanupFunction(theEnv, "defthings", DestroyThings, 0);

   // In the restriction strings the first two characters are the least and greatest number of
   // arguments: 01w lets the argument be left out, 11w demands exactly one.
   EnvDefineFunction2(theEnv, "list-defthings", 'v', PTIEF ListThingsCommand, "ListThingsCommand", "01w");
   EnvDefineFunction2(theEnv, "undefthing", 'v', PTIEF UndefthingCommand, "UndefthingCommand", "11w");
   EnvDefineFunction2(theEnv, "ppdefthing", 'v', PTIEF PPDefthingCommand, "PPDefthingCommand", "11w");
   EnvDefineFunction2(theEnv, "get-defthing-list", 'm', PTIEF GetThingListFunction,
                      "GetThingListFunction", "01w");
   EnvDefineFunction2(theEnv, "defthing-module", 'w', PTIEF ThingModuleCommand,
                      "ThingModuleCommand", "11w");
  }

struct construct *ThingConstruct()
  { return thingConstruct; }

int ThingModuleIndex()
  { return thingModuleIndex; }

struct thing *FindThing(void *theEnv, const char *name)
  { return (struct thing *) LookupConstruct(theEnv, thingConstruct, name, TRUE); }
