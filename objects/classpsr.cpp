#include "classpsr.h"

#include <cstring>

#include "bload.h"
#include "classcom.h"
#include "classini.h"
#include "clsltpsr.h"
#include "cstrcpsr.h"
#include "inherpsr.h"
#include "memalloc.h"
#include "modulutl.h"
#include "msgfun.h"
#include "msgpsr.h"
#include "pprint.h"
#include "prntutil.h"
#include "router.h"
#include "scanner.h"

/********************/
/* Qualifiers       */
/********************/

/* A system class cannot be redefined, nor a class that it or a subclass
   still has references to; *theDefclass receives the class the new one
   replaces, none when the name is new. */
static intBool ValidClassName(void *theEnv, const char *theClassName, DEFCLASS **theDefclass)
  {
   *theDefclass = (DEFCLASS *) EnvFindDefclass(theEnv, theClassName);
   if (*theDefclass == nullptr)
     {
      if (ConstructData(theEnv)->CheckSyntaxMode || ClassIdAvailable(theEnv)) return TRUE;
      PrintErrorIDFormatted(theEnv, "CLASSPSR", 5, FALSE, "No class id is left: at most %u classes may exist.\n",
                            (unsigned) MAXIMUM_CLASS_IDS);
      return FALSE;
     }

   if ((*theDefclass)->system)
     {
      PrintErrorIDFormatted(theEnv, "CLASSPSR", 2, FALSE, "Cannot redefine a predefined system class.\n");
      return FALSE;
     }
   if ((! EnvIsDefclassDeletable(theEnv, *theDefclass)) && (! ConstructData(theEnv)->CheckSyntaxMode))
     {
      PrintErrorIDFormatted(theEnv, "CLASSPSR", 3, FALSE,
                            "%s class cannot be redefined while\n"
                            "    outstanding references to it still exist.\n", theClassName);
      return FALSE;
     }
   return TRUE;
  }

/* Reads "word)" of a role or pattern-match qualifier: the set word gives
   1, the clear word 0. */
static intBool ParseSimpleQualifier(void *theEnv, const char *readSource, const char *qualifier,
                                    const char *clearRelation, const char *setRelation,
                                    int *qualifierSpecified, int *binaryFlag)
  {
   if (*qualifierSpecified)
     {
      PrintErrorIDFormatted(theEnv, "CLASSPSR", 4, FALSE, "Class %s already declared.\n", qualifier);
      return FALSE;
     }
   SavePPBuffer(theEnv, " ");

   struct token *theToken = &DefclassData(theEnv)->ClassParseToken;
   GetToken(theEnv, readSource, theToken);
   intBool known = FALSE;
   if (theToken->type == SYMBOL)
     {
      const char *word = ValueToString(theToken->value);
      if (std::strcmp(word, setRelation) == 0)
        {
         *binaryFlag = TRUE;
         known = TRUE;
        }
      else if (std::strcmp(word, clearRelation) == 0)
        {
         *binaryFlag = FALSE;
         known = TRUE;
        }
     }
   if (known)
     {
      GetToken(theEnv, readSource, theToken);
      if (theToken->type == RIGHT_PAREN)
        {
         *qualifierSpecified = TRUE;
         return TRUE;
        }
     }
   SyntaxErrorMessage(theEnv, "defclass");
   return FALSE;
  }

/* The text of a handler declaration is only checked for balanced
   parentheses; it is recorded with single blanks between tokens and none
   after "(" or before ")". */
static intBool ReadUntilClosingParen(void *theEnv, const char *readSource, struct token *inputToken)
  {
   int depth = 1;
   intBool afterLeftParen = FALSE;
   do
     {
      if (! afterLeftParen) SavePPBuffer(theEnv, " ");
      GetToken(theEnv, readSource, inputToken);
      if (inputToken->type == END_OF_INPUT)
        {
         SyntaxErrorMessage(theEnv, "message-handler declaration");
         return FALSE;
        }
      if (inputToken->type == LEFT_PAREN)
        {
         depth++;
         afterLeftParen = TRUE;
         continue;
        }
      if ((inputToken->type == RIGHT_PAREN) && (! afterLeftParen))
        {
         PPBackup(theEnv);
         PPBackup(theEnv);
         SavePPBuffer(theEnv, ")");
        }
      if (inputToken->type == RIGHT_PAREN) depth--;
      afterLeftParen = FALSE;
     }
   while (depth > 0);
   return TRUE;
  }

/********************/
/* Assembly         */
/********************/

static void BuildSubclassLinks(void *theEnv, DEFCLASS *cls)
  {
   for (unsigned i = 0; i < cls->directSuperclasses.classCount; i++)
     { AddClassLink(theEnv, &cls->directSuperclasses.classArray[i]->directSubclasses, cls, -1); }
  }

/* Pushes the class's own slots, from the last to the first, on the front
   of the list, skipping names already in it (and no-inherit slots of a
   superclass). */
static TEMP_SLOT_LINK *MergeSlots(void *theEnv, TEMP_SLOT_LINK *old, DEFCLASS *cls,
                                  unsigned *scnt, intBool inheriting)
  {
   for (unsigned i = cls->slotCount; i-- > 0;)
     {
      SLOT_DESC *sd = &cls->slots[i];
      if (inheriting && sd->noInherit) continue;

      TEMP_SLOT_LINK *cur = old;
      while ((cur != nullptr) && (cur->desc->slotName != sd->slotName)) cur = cur->nxt;
      if (cur != nullptr) continue;

      TEMP_SLOT_LINK *node = get_struct(theEnv, tempSlotLink);
      node->desc = sd;
      node->nxt = old;
      old = node;
      (*scnt)++;
     }
   return old;
  }

/* Slots of more general classes come first, each class's in the order
   written; a name appears once, with the descriptor of its most specific
   class. */
static void FormInstanceTemplate(void *theEnv, DEFCLASS *cls)
  {
   unsigned scnt = 0;
   TEMP_SLOT_LINK *islots = MergeSlots(theEnv, nullptr, cls, &scnt, FALSE);
   VORTE_ASSERT(cls->allSuperclasses.classArray[0] == cls);
   for (unsigned i = 1; i < cls->allSuperclasses.classCount; i++)
     { islots = MergeSlots(theEnv, islots, cls->allSuperclasses.classArray[i], &scnt, TRUE); }

   cls->instanceSlotCount = scnt;
   cls->localInstanceSlotCount = 0;
   cls->instanceTemplate = (scnt == 0) ? nullptr : (SLOT_DESC **) gm2(theEnv, sizeof(SLOT_DESC *) * scnt);
   for (unsigned i = 0; i < scnt; i++)
     {
      cls->instanceTemplate[i] = islots->desc;
      if (! islots->desc->shared) cls->localInstanceSlotCount++;
      TEMP_SLOT_LINK *next = islots->nxt;
      rtn_struct(theEnv, tempSlotLink, islots);
      islots = next;
     }
  }

static void FormSlotNameMap(void *theEnv, DEFCLASS *cls)
  {
   cls->maxSlotNameID = 0;
   cls->slotNameMap = nullptr;
   if (cls->instanceSlotCount == 0) return;

   for (unsigned i = 0; i < cls->instanceSlotCount; i++)
     {
      unsigned id = cls->instanceTemplate[i]->slotName->id;
      if (id > cls->maxSlotNameID) cls->maxSlotNameID = id;
     }
   cls->slotNameMap = (unsigned *) gm2(theEnv, sizeof(unsigned) * (cls->maxSlotNameID + 1));
   for (unsigned i = 0; i <= cls->maxSlotNameID; i++) cls->slotNameMap[i] = 0;
   for (unsigned i = 0; i < cls->instanceSlotCount; i++)
     { cls->slotNameMap[cls->instanceTemplate[i]->slotName->id] = i + 1; }
  }

/* The parsed descriptors become the class's slot array, each shared-value
   cell referring back to its own descriptor. */
static void PackSlots(void *theEnv, DEFCLASS *cls, TEMP_SLOT_LINK *slots)
  {
   unsigned count = 0;
   for (TEMP_SLOT_LINK *stmp = slots; stmp != nullptr; stmp = stmp->nxt) count++;

   cls->slotCount = count;
   cls->slots = (SLOT_DESC *) gm2(theEnv, sizeof(SLOT_DESC) * count);
   unsigned i = 0;
   while (slots != nullptr)
     {
      SLOT_DESC *sd = &cls->slots[i++];
      *sd = *slots->desc;
      sd->cls = cls;
      sd->sharedValue.desc = sd;
      sd->sharedValue.value = nullptr;
      TEMP_SLOT_LINK *next = slots->nxt;
      rtn_struct(theEnv, slotDescriptor, slots->desc);
      rtn_struct(theEnv, tempSlotLink, slots);
      slots = next;
     }
   VORTE_ASSERT(i == count);
  }

/* Bit N is set when the class is visible from the module of index N. */
static void CreateClassScopeMap(void *theEnv, DEFCLASS *cls)
  {
   unsigned scopeMapSize = (unsigned) (GetNumberOfDefmodules(theEnv) / 8) + 1;
   char *scopeMap = (char *) gm2(theEnv, scopeMapSize);
   ClearBitString(scopeMap, scopeMapSize);

   struct defmodule *matchModule = cls->header.whichModule->theModule;
   const char *className = GetConstructNameString(&cls->header);
   VisitAllModules(theEnv, [&](struct defmodule *theModule)
     {
      int count;
      if (FindImportedConstruct(theEnv, "defclass", matchModule, className, &count, TRUE,
                                nullptr) != nullptr)
        { SetBitMap(scopeMap, (unsigned) theModule->bsaveID); }
      return TRUE;
     });

   cls->scopeMap = (struct bitMapHashNode *) AddBitMap(theEnv, scopeMap, scopeMapSize);
   IncrementBitMapCount(cls->scopeMap);
   rm(theEnv, scopeMap, scopeMapSize);
  }

/* The accessors made here are the class's only handlers so far. */
static void CreatePublicSlotMessageHandlers(void *theEnv, DEFCLASS *cls)
  {
   for (unsigned i = 0; i < cls->slotCount; i++) CreateGetAndPutHandlers(theEnv, &cls->slots[i]);
   for (unsigned i = 0; i < cls->handlerCount; i++) cls->handlers[i].system = 1;
  }

/* Installs a new class, replacing a class of the same name together with
   all its subclasses and their handlers. */
static void AddClass(void *theEnv, DEFCLASS *cls)
  {
   cls->hashTableIndex = HashClass(GetConstructNamePointer(&cls->header));

   unsigned oldTraceInstances = 0, oldTraceSlots = 0;
   DEFCLASS *ctmp = (DEFCLASS *) EnvFindDefclass(theEnv, GetConstructNameString(&cls->header));
   if (ctmp != nullptr)
     {
      oldTraceInstances = ctmp->traceInstances;
      oldTraceSlots = ctmp->traceSlots;
      DeleteClassUAG(theEnv, ctmp);
     }

   PutClassInTable(theEnv, cls);
   BuildSubclassLinks(theEnv, cls);
   InstallClass(theEnv, cls, TRUE);
   AddConstructToModule(&cls->header);

   FormInstanceTemplate(theEnv, cls);
   FormSlotNameMap(theEnv, cls);
   AssignClassID(theEnv, cls);

   if (cls->abstract)
     {
      cls->traceInstances = 0;
      cls->traceSlots = 0;
     }
   else
     {
      if (oldTraceInstances) cls->traceInstances = 1;
      if (oldTraceSlots) cls->traceSlots = 1;
     }

   if (! EnvGetConserveMemory(theEnv)) SetConstructPPForm(theEnv, &cls->header, CopyPPBuffer(theEnv));

   CreateClassScopeMap(theEnv, cls);
   CreatePublicSlotMessageHandlers(theEnv, cls);
  }

/********************/
/* The construct    */
/********************/

namespace
  {
   /* What one defclass has parsed so far. */
   struct ClassParse
     {
      PACKED_CLASS_LINKS *superclasses = nullptr;
      PACKED_CLASS_LINKS *precedence = nullptr;
      TEMP_SLOT_LINK *slots = nullptr;
      int roleSpecified = FALSE;
      int abstract = FALSE;
      int patternMatchSpecified = FALSE;
      int reactive = TRUE;
     };

   /* While the class items are read, evaluating a slot default may run
      any code: the superclasses stay busy meanwhile, so that none of them
      can be deleted under the parse, and a clear is refused. */
   void HoldSuperclasses(void *theEnv, PACKED_CLASS_LINKS *precedence, intBool hold)
     {
      if (hold) DefclassData(theEnv)->ClassParsesHolding++;
      else
        {
         VORTE_ASSERT(DefclassData(theEnv)->ClassParsesHolding > 0);
         DefclassData(theEnv)->ClassParsesHolding--;
        }
      for (unsigned i = 1; i < precedence->classCount; i++)
        {
         if (hold) IncrementDefclassBusyCount(theEnv, precedence->classArray[i]);
         else DecrementDefclassBusyCount(theEnv, precedence->classArray[i]);
        }
     }

   void FreeClassParse(void *theEnv, ClassParse *parse)
     {
      DeletePackedClassLinks(theEnv, parse->superclasses, TRUE);
      DeletePackedClassLinks(theEnv, parse->precedence, TRUE);
      DeleteSlots(theEnv, parse->slots);
     }
  }

/* One "(item ...)" of the class body after its "(": FALSE after an
   error, which the failing step has printed. */
static intBool ParseClassItem(void *theEnv, const char *readSource, ClassParse *parse)
  {
   struct token *theToken = &DefclassData(theEnv)->ClassParseToken;
   if (theToken->type != SYMBOL)
     {
      SyntaxErrorMessage(theEnv, "defclass");
      return FALSE;
     }

   const char *item = ValueToString(theToken->value);
   if (std::strcmp(item, "role") == 0)
     {
      return ParseSimpleQualifier(theEnv, readSource, "role", "concrete", "abstract",
                                  &parse->roleSpecified, &parse->abstract);
     }
   if (std::strcmp(item, "pattern-match") == 0)
     {
      return ParseSimpleQualifier(theEnv, readSource, "pattern-match", "non-reactive", "reactive",
                                  &parse->patternMatchSpecified, &parse->reactive);
     }
   if ((std::strcmp(item, "slot") == 0) || (std::strcmp(item, "single-slot") == 0) ||
       (std::strcmp(item, "multislot") == 0))
     {
      intBool multiSlot = (std::strcmp(item, "multislot") == 0);
      intBool fieldSpecified = (std::strcmp(item, "slot") != 0);
      parse->slots = ParseSlot(theEnv, readSource, parse->slots, parse->precedence, multiSlot,
                               fieldSpecified);
      return (parse->slots != nullptr) ? TRUE : FALSE;
     }
   if (std::strcmp(item, "message-handler") == 0)
     { return ReadUntilClosingParen(theEnv, readSource, theToken); }

   SyntaxErrorMessage(theEnv, "defclass");
   return FALSE;
  }

/* Reads the class items up to the defclass's closing parenthesis. */
static intBool ParseClassItems(void *theEnv, const char *readSource, ClassParse *parse)
  {
   struct token *theToken = &DefclassData(theEnv)->ClassParseToken;
   GetToken(theEnv, readSource, theToken);
   while (theToken->type != RIGHT_PAREN)
     {
      if (theToken->type != LEFT_PAREN)
        {
         SyntaxErrorMessage(theEnv, "defclass");
         return FALSE;
        }
      PPBackup(theEnv);
      PPCRAndIndent(theEnv);
      SavePPBuffer(theEnv, "(");
      GetToken(theEnv, readSource, theToken);
      if (! ParseClassItem(theEnv, readSource, parse)) return FALSE;
      GetToken(theEnv, readSource, theToken);
     }
   SavePPBuffer(theEnv, "\n");
   return TRUE;
  }

/* Role and pattern-match not given follow the first direct superclass,
   except that in convenience mode a class directly under a system class
   is concrete, and reactive unless abstract. */
static void DecideClassDefaults(void *theEnv, ClassParse *parse)
  {
   DEFCLASS *parent = parse->precedence->classArray[1];
   intBool convenience = (DefclassData(theEnv)->ClassDefaultsMode == CONVENIENCE_MODE);
   if (! parse->roleSpecified)
     { parse->abstract = (parent->system && convenience) ? FALSE : parent->abstract; }
   if (! parse->patternMatchSpecified)
     {
      parse->reactive = (parent->system && (! parse->abstract) && convenience) ? TRUE
                                                                                : parent->reactive;
     }
  }

/* The new class takes over the two link arrays, itself at position 0 of
   its precedence list, and the parsed slots. */
static void BuildClass(void *theEnv, struct symbolHashNode *className, ClassParse *parse)
  {
   DEFCLASS *cls = NewClass(theEnv, className);
   cls->abstract = parse->abstract ? 1 : 0;
   cls->reactive = parse->reactive ? 1 : 0;
   cls->directSuperclasses = *parse->superclasses;
   cls->allSuperclasses = *parse->precedence;
   cls->allSuperclasses.classArray[0] = cls;
   rtn_struct(theEnv, packedClassLinks, parse->superclasses);
   rtn_struct(theEnv, packedClassLinks, parse->precedence);
   parse->superclasses = nullptr;
   parse->precedence = nullptr;
   if (parse->slots != nullptr) PackSlots(theEnv, cls, parse->slots);
   parse->slots = nullptr;
   AddClass(theEnv, cls);
  }

int ParseDefclass(void *theEnv, const char *readSource)
  {
   SetPPBufferStatus(theEnv, TRUE);
   FlushPPBuffer(theEnv);
   SetIndentDepth(theEnv, 3);
   SavePPBuffer(theEnv, "(defclass ");

   if (ConstructRefusedByBload(theEnv, "defclass")) return 1;

   struct symbolHashNode *className =
      GetConstructNameAndComment(theEnv, readSource, &DefclassData(theEnv)->ClassParseToken,
                                 "defclass", EnvFindDefclass, nullptr, "#", TRUE, TRUE, TRUE);
   if (className == nullptr) return 1;

   DEFCLASS *existing;
   if (! ValidClassName(theEnv, ValueToString(className), &existing)) return 1;

   ClassParse parse;
   parse.superclasses = ParseSuperclasses(theEnv, readSource, className);
   if (parse.superclasses == nullptr) return 1;
   parse.precedence = FindPrecedenceList(theEnv, existing, parse.superclasses);
   if (parse.precedence == nullptr)
     {
      DeletePackedClassLinks(theEnv, parse.superclasses, TRUE);
      return 1;
     }

   HoldSuperclasses(theEnv, parse.precedence, TRUE);
   intBool parsed = ParseClassItems(theEnv, readSource, &parse);
   HoldSuperclasses(theEnv, parse.precedence, FALSE);
   if (! parsed)
     {
      FreeClassParse(theEnv, &parse);
      return 1;
     }

   DecideClassDefaults(theEnv, &parse);
   if (parse.abstract && parse.reactive)
     {
      PrintErrorIDFormatted(theEnv, "CLASSPSR", 1, FALSE, "An abstract class cannot be reactive.\n");
      FreeClassParse(theEnv, &parse);
      return 1;
     }

   /* The slot defaults evaluated meanwhile may have put the class being
      replaced to use. */
   if (ConstructData(theEnv)->CheckSyntaxMode ||
       (! ValidClassName(theEnv, ValueToString(className), &existing)))
     {
      FreeClassParse(theEnv, &parse);
      return ConstructData(theEnv)->CheckSyntaxMode ? 0 : 1;
     }

   BuildClass(theEnv, className, &parse);
   return 0;
  }
