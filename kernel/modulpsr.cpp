#include "modulpsr.h"

#include <cstring>

#include "bload.h"
#include "constrct.h"
#include "cstrccom.h"
#include "cstrcpsr.h"
#include "memalloc.h"
#include "moduldef.h"
#include "modulutl.h"
#include "pprint.h"
#include "prntutil.h"
#include "router.h"
#include "scanner.h"

namespace
  {
   /* The import and export lists of a module being redefined, kept aside
      while the new ones are parsed. */
   struct portLists
     {
      struct portItem *importList;
      struct portItem *exportList;
     };
  }

static void *FindDefmoduleByName(void *theEnv, const char *defmoduleName);
static int DeleteDefmodule(void *theEnv, void *theConstruct);
static intBool ParsePortSpecifications(void *theEnv, const char *readSource, struct token *theToken,
                                       struct defmodule *theDefmodule);
static intBool ParseImportSpec(void *theEnv, const char *readSource, struct token *theToken,
                               struct defmodule *newModule);
static intBool ParseExportSpec(void *theEnv, const char *readSource, struct token *theToken,
                               struct defmodule *newModule, struct defmodule *importModule);
static intBool ParseAllOrNone(void *theEnv, const char *readSource, struct token *theToken,
                              struct defmodule *newModule, struct defmodule *importModule,
                              struct symbolHashNode *constructType, const char *errorMessage);
static void CloseSpecificationForm(void *theEnv);
static void AddPortItem(void *theEnv, struct defmodule *newModule, struct defmodule *importModule,
                        struct symbolHashNode *constructType, struct symbolHashNode *constructName);
static intBool ExportCovers(struct defmodule *exporter, struct portItem *theImport);
static intBool CheckImportedItems(void *theEnv, struct defmodule *exporter, struct portItem *newItems,
                                  struct portItem *oldItems);
static void NotExportedErrorMessage(void *theEnv, const char *theModule, const char *theConstruct,
                                    const char *theName);
static const char *DoublyImportedName(void *theEnv, struct defmodule *newModule,
                                      struct defmodule *testModule,
                                      struct portConstructItem *thePCItem);
static intBool FindMultiImportConflict(void *theEnv, struct defmodule *theModule);
static void HoldPortItems(struct portItem *thePort);
static void InstallDefmodule(void *theEnv, struct defmodule *newDefmodule, intBool isNew,
                             struct portLists *oldLists);
static void AbandonDefmodule(void *theEnv, struct defmodule *newDefmodule, intBool isNew,
                             struct portLists *oldLists);

/*******************/
/* The construct   */
/*******************/

static void *FindDefmoduleByName(void *theEnv, const char *defmoduleName)
  {
   return EnvFindDefmodule(theEnv, defmoduleName);
  }

/* A module is never deleted by redefinition; MAIN may be redefined while it
   has neither imports nor exports since the last clear. */
static int DeleteDefmodule(void *theEnv, void *theConstruct)
  {
   if (std::strcmp(EnvGetDefmoduleName(theEnv, theConstruct), "MAIN") == 0)
     { return DefmoduleData(theEnv)->MainRedefinable; }
   return FALSE;
  }

int ParseDefmodule(void *theEnv, const char *readSource)
  {
   struct token inputToken;

   SetPPBufferStatus(theEnv, TRUE);
   FlushPPBuffer(theEnv);
   SetIndentDepth(theEnv, 3);
   SavePPBuffer(theEnv, "(defmodule ");

   if (ConstructRefusedByBload(theEnv, "defmodule")) return 1;

   struct symbolHashNode *defmoduleName =
      GetConstructNameAndComment(theEnv, readSource, &inputToken, "defmodule", FindDefmoduleByName,
                                 DeleteDefmodule, "+", TRUE, TRUE, FALSE);
   if (defmoduleName == nullptr) return 1;

   /* An existing module (MAIN, or any module while only checking syntax)
      keeps its record; its lists are kept aside until the new ones hold. */
   struct portLists oldLists = { nullptr, nullptr };
   struct defmodule *newDefmodule = FindDefmoduleBySymbol(theEnv, defmoduleName);
   intBool isNew = (newDefmodule == nullptr);

   if (isNew) newDefmodule = NewDefmodule(theEnv, defmoduleName);
   else
     {
      oldLists.importList = newDefmodule->importList;
      oldLists.exportList = newDefmodule->exportList;
     }
   newDefmodule->importList = nullptr;
   newDefmodule->exportList = nullptr;

   intBool parseError = ParsePortSpecifications(theEnv, readSource, &inputToken, newDefmodule);
   if (! parseError) parseError = FindMultiImportConflict(theEnv, newDefmodule);

   if (parseError || ConstructData(theEnv)->CheckSyntaxMode)
     {
      AbandonDefmodule(theEnv, newDefmodule, isNew, &oldLists);
      return parseError ? 1 : 0;
     }

   InstallDefmodule(theEnv, newDefmodule, isNew, &oldLists);
   return 0;
  }

static void AbandonDefmodule(void *theEnv, struct defmodule *newDefmodule, intBool isNew,
                             struct portLists *oldLists)
  {
   ReturnPortItems(theEnv, newDefmodule->importList, FALSE);
   ReturnPortItems(theEnv, newDefmodule->exportList, FALSE);

   if (isNew)
     {
      rtn_struct(theEnv, defmodule, newDefmodule);
      return;
     }
   newDefmodule->importList = oldLists->importList;
   newDefmodule->exportList = oldLists->exportList;
  }

static void HoldPortItems(struct portItem *thePort)
  {
   for (; thePort != nullptr; thePort = thePort->next)
     {
      if (thePort->moduleName != nullptr) IncrementSymbolCount(thePort->moduleName);
      if (thePort->constructType != nullptr) IncrementSymbolCount(thePort->constructType);
      if (thePort->constructName != nullptr) IncrementSymbolCount(thePort->constructName);
     }
  }

static void InstallDefmodule(void *theEnv, struct defmodule *newDefmodule, intBool isNew,
                             struct portLists *oldLists)
  {
   struct defmoduleData *data = DefmoduleData(theEnv);

   if (isNew) IncrementSymbolCount(newDefmodule->name);
   else
     {
      ReturnPortItems(theEnv, oldLists->importList, TRUE);
      ReturnPortItems(theEnv, oldLists->exportList, TRUE);
     }

   if ((std::strcmp(ValueToString(newDefmodule->name), "MAIN") == 0) &&
       ((newDefmodule->importList != nullptr) || (newDefmodule->exportList != nullptr)))
     { data->MainRedefinable = FALSE; }

   HoldPortItems(newDefmodule->importList);
   HoldPortItems(newDefmodule->exportList);

   if (isNew) AllocateModuleItems(theEnv, newDefmodule);

   SavePPBuffer(theEnv, "\n");
   if (newDefmodule->ppForm != nullptr)
     {
      rm(theEnv, newDefmodule->ppForm, std::strlen(newDefmodule->ppForm) + 1);
      newDefmodule->ppForm = nullptr;
     }
   if (! EnvGetConserveMemory(theEnv)) newDefmodule->ppForm = CopyPPBuffer(theEnv);

   if (isNew)
     {
      newDefmodule->bsaveID = data->ModuleCount;
      data->ModuleCount++;
      if (data->LastModule == nullptr) data->ModuleList = newDefmodule;
      else data->LastModule->next = newDefmodule;
      data->LastModule = newDefmodule;
     }

   EnvSetCurrentModule(theEnv, newDefmodule);
   CallAfterModuleDefinedFunctions(theEnv);
  }

/*******************/
/* Specifications  */
/*******************/

static intBool ParsePortSpecifications(void *theEnv, const char *readSource, struct token *theToken,
                                       struct defmodule *theDefmodule)
  {
   if (theToken->type == RIGHT_PAREN) return FALSE;

   while (TRUE)
     {
      if (theToken->type != LEFT_PAREN)
        {
         SyntaxErrorMessage(theEnv, "defmodule");
         return TRUE;
        }

      GetToken(theEnv, readSource, theToken);
      intBool error;
      if ((theToken->type == SYMBOL) && (std::strcmp(ValueToString(theToken->value), "import") == 0))
        { error = ParseImportSpec(theEnv, readSource, theToken, theDefmodule); }
      else if ((theToken->type == SYMBOL) && (std::strcmp(ValueToString(theToken->value), "export") == 0))
        { error = ParseExportSpec(theEnv, readSource, theToken, theDefmodule, nullptr); }
      else
        {
         SyntaxErrorMessage(theEnv, "defmodule");
         return TRUE;
        }
      if (error) return TRUE;

      PPCRAndIndent(theEnv);
      GetToken(theEnv, readSource, theToken);
      if (theToken->type == RIGHT_PAREN)
        {
         CloseSpecificationForm(theEnv);
         return FALSE;
        }
     }
  }

static intBool ParseImportSpec(void *theEnv, const char *readSource, struct token *theToken,
                               struct defmodule *newModule)
  {
   SavePPBuffer(theEnv, " ");
   GetToken(theEnv, readSource, theToken);
   if (theToken->type != SYMBOL)
     {
      SyntaxErrorMessage(theEnv, "defmodule import specification");
      return TRUE;
     }

   struct defmodule *exporter =
      FindDefmoduleBySymbol(theEnv, (struct symbolHashNode *) theToken->value);
   if (exporter == nullptr)
     {
      CantFindItemErrorMessage(theEnv, "defmodule", ValueToString(theToken->value));
      return TRUE;
     }

   if (exporter->exportList == nullptr)
     {
      NotExportedErrorMessage(theEnv, EnvGetDefmoduleName(theEnv, exporter), nullptr, nullptr);
      return TRUE;
     }

   struct portItem *oldImportList = newModule->importList;
   if (ParseExportSpec(theEnv, readSource, theToken, newModule, exporter)) return TRUE;
   return CheckImportedItems(theEnv, exporter, newModule->importList, oldImportList);
  }

/* An import item must be covered by the exporter's export list, and an item
   that names a construct must find it in the exporter (or through its own
   imports). Every item of the import is checked, each name of a
   multi-name import included. */
static intBool CheckImportedItems(void *theEnv, struct defmodule *exporter, struct portItem *newItems,
                                  struct portItem *oldItems)
  {
   const char *exporterName = EnvGetDefmoduleName(theEnv, exporter);

   for (struct portItem *thePort = newItems; thePort != oldItems; thePort = thePort->next)
     {
      if ((thePort->constructType == nullptr) || ExportCovers(exporter, thePort)) continue;
      NotExportedErrorMessage(theEnv, exporterName, ValueToString(thePort->constructType),
                              (thePort->constructName == nullptr) ? nullptr : ValueToString(thePort->constructName));
      return TRUE;
     }

   intBool error = FALSE;
   SaveCurrentModule(theEnv);
   EnvSetCurrentModule(theEnv, exporter);
   for (struct portItem *thePort = newItems; (thePort != oldItems) && (! error); thePort = thePort->next)
     {
      if ((thePort->constructType == nullptr) || (thePort->constructName == nullptr)) continue;

      int count;
      if (FindImportedConstruct(theEnv, ValueToString(thePort->constructType), nullptr,
                                ValueToString(thePort->constructName), &count, TRUE, nullptr) != nullptr)
        { continue; }
      NotExportedErrorMessage(theEnv, exporterName, ValueToString(thePort->constructType),
                              ValueToString(thePort->constructName));
      error = TRUE;
     }
   RestoreCurrentModule(theEnv);
   return error;
  }

static intBool ExportCovers(struct defmodule *exporter, struct portItem *theImport)
  {
   for (struct portItem *theExport = exporter->exportList; theExport != nullptr; theExport = theExport->next)
     {
      if (theExport->constructType == nullptr) return TRUE;
      if (theExport->constructType != theImport->constructType) continue;
      if ((theImport->constructName == nullptr) || (theExport->constructName == nullptr) ||
          (theExport->constructName == theImport->constructName))
        { return TRUE; }
     }
   return FALSE;
  }

static void NotExportedErrorMessage(void *theEnv, const char *theModule, const char *theConstruct,
                                    const char *theName)
  {
   PrintErrorIDFormatted(theEnv, "MODULPSR", 1, TRUE, "Module %s does not export ", theModule);

   if (theConstruct == nullptr) EnvPrintRouter(theEnv, WERROR, "any constructs");
   else if (theName == nullptr)
     {
      EnvPrintRouter(theEnv, WERROR, "any ");
      EnvPrintRouter(theEnv, WERROR, theConstruct);
      EnvPrintRouter(theEnv, WERROR, " constructs");
     }
   else
     {
      EnvPrintRouter(theEnv, WERROR, "the ");
      EnvPrintRouter(theEnv, WERROR, theConstruct);
      EnvPrintRouter(theEnv, WERROR, " ");
      EnvPrintRouter(theEnv, WERROR, theName);
     }

   EnvPrintRouter(theEnv, WERROR, ".\n");
  }

/* Pushes one item on the import list (for an import) or the export list. */
static void AddPortItem(void *theEnv, struct defmodule *newModule, struct defmodule *importModule,
                        struct symbolHashNode *constructType, struct symbolHashNode *constructName)
  {
   struct portItem *newPort = get_struct(theEnv, portItem);

   newPort->moduleName = (importModule == nullptr) ? nullptr : importModule->name;
   newPort->constructType = constructType;
   newPort->constructName = constructName;

   struct portItem **theList = (importModule == nullptr) ? &newModule->exportList : &newModule->importList;
   newPort->next = *theList;
   *theList = newPort;
  }

/* The token in hand is ?ALL or ?NONE (anything else is an error) for the
   given kind, or for every kind when none is given; a ")" must follow. */
static intBool ParseAllOrNone(void *theEnv, const char *readSource, struct token *theToken,
                              struct defmodule *newModule, struct defmodule *importModule,
                              struct symbolHashNode *constructType, const char *errorMessage)
  {
   const char *theWord = ValueToString(theToken->value);

   if (std::strcmp(theWord, "ALL") == 0)
     { AddPortItem(theEnv, newModule, importModule, constructType, nullptr); }
   else if (std::strcmp(theWord, "NONE") != 0)
     {
      SyntaxErrorMessage(theEnv, errorMessage);
      return TRUE;
     }

   SavePPBuffer(theEnv, " ");
   GetToken(theEnv, readSource, theToken);
   if (theToken->type != RIGHT_PAREN)
     {
      SyntaxErrorMessage(theEnv, errorMessage);
      return TRUE;
     }
   CloseSpecificationForm(theEnv);
   return FALSE;
  }

/* Takes back the ")" just read and the separator saved before it (a blank,
   or a new line), and puts the ")" right behind the last word. */
static void CloseSpecificationForm(void *theEnv)
  {
   PPBackup(theEnv);
   PPBackup(theEnv);
   SavePPBuffer(theEnv, ")");
  }

static intBool ParseExportSpec(void *theEnv, const char *readSource, struct token *theToken,
                               struct defmodule *newModule, struct defmodule *importModule)
  {
   const char *errorMessage = (importModule == nullptr) ? "defmodule export specification"
                                                        : "defmodule import specification";

   SavePPBuffer(theEnv, " ");
   GetToken(theEnv, readSource, theToken);
   if (theToken->type == SINGLE_VARIABLE)
     { return ParseAllOrNone(theEnv, readSource, theToken, newModule, importModule, nullptr, errorMessage); }

   struct portConstructItem *thePortConstruct = nullptr;
   if (theToken->type == SYMBOL)
     { thePortConstruct = ValidPortConstructItem(theEnv, ValueToString(theToken->value)); }
   if (thePortConstruct == nullptr)
     {
      SyntaxErrorMessage(theEnv, errorMessage);
      return TRUE;
     }
   struct symbolHashNode *constructType = (struct symbolHashNode *) theToken->value;

   SavePPBuffer(theEnv, " ");
   GetToken(theEnv, readSource, theToken);
   if (theToken->type == SINGLE_VARIABLE)
     { return ParseAllOrNone(theEnv, readSource, theToken, newModule, importModule, constructType, errorMessage); }

   if (theToken->type == RIGHT_PAREN)
     {
      SyntaxErrorMessage(theEnv, errorMessage);
      return TRUE;
     }

   while (theToken->type != RIGHT_PAREN)
     {
      if (theToken->type != thePortConstruct->typeExpected)
        {
         SyntaxErrorMessage(theEnv, errorMessage);
         return TRUE;
        }
      AddPortItem(theEnv, newModule, importModule, constructType, (struct symbolHashNode *) theToken->value);
      SavePPBuffer(theEnv, " ");
      GetToken(theEnv, readSource, theToken);
     }

   CloseSpecificationForm(theEnv);
   return FALSE;
  }

/*******************/
/* Conflicts       */
/*******************/

/* The name of a construct of the kind in testModule that the new module
   would import from more than one module, or none. */
static const char *DoublyImportedName(void *theEnv, struct defmodule *newModule,
                                      struct defmodule *testModule,
                                      struct portConstructItem *thePCItem)
  {
   struct construct *constructClass = FindConstruct(theEnv, thePCItem->constructName);
   if ((constructClass == nullptr) || (constructClass->getNextItemFunction == nullptr)) return nullptr;

   EnvSetCurrentModule(theEnv, testModule);
   for (void *theConstruct = (*constructClass->getNextItemFunction)(theEnv, nullptr);
        theConstruct != nullptr;
        theConstruct = (*constructClass->getNextItemFunction)(theEnv, theConstruct))
     {
      const char *constructName =
         ValueToString((*constructClass->getConstructNameFunction)((struct constructHeader *) theConstruct));
      int count;

      EnvSetCurrentModule(theEnv, newModule);
      FindImportedConstruct(theEnv, thePCItem->constructName, nullptr, constructName, &count,
                            FALSE, nullptr);
      EnvSetCurrentModule(theEnv, testModule);
      if (count > 1) return constructName;
     }
   return nullptr;
  }

/* The first name of any port kind in testModule that the new module would
   import from more than one module, with its kind, or none. */
static const char *FirstDoublyImportedName(void *theEnv, struct defmodule *newModule,
                                           struct defmodule *testModule,
                                           struct portConstructItem **theKind)
  {
   for (struct portConstructItem *thePCItem = DefmoduleData(theEnv)->PortConstructItems;
        thePCItem != nullptr;
        thePCItem = thePCItem->next)
     {
      const char *constructName = DoublyImportedName(theEnv, newModule, testModule, thePCItem);
      if (constructName != nullptr)
        {
         *theKind = thePCItem;
         return constructName;
        }
     }
   return nullptr;
  }

/* Whether, through its imports, some exported name would reach the new
   module from more than one module. Such a name is defined in two of the
   modules it imports from, so those alone are searched. */
static intBool ImportsSomeNameTwice(void *theEnv, struct defmodule *theModule)
  {
   SaveCurrentModule(theEnv);
   struct portConstructItem *theKind = nullptr;
   intBool twice = FALSE;
   for (struct defmodule *imported : ImportedModules(theEnv, theModule))
     {
      if (FirstDoublyImportedName(theEnv, theModule, imported, &theKind) != nullptr)
        {
         twice = TRUE;
         break;
        }
     }
   RestoreCurrentModule(theEnv);
   return twice;
  }

/* Whether every import of the module names one module other than MAIN. The
   new module then sees, of each name, what that module sees from itself
   (less what the new module's own items leave out), and no module other
   than MAIN sees a name twice: its own definition was refused if it would,
   and so is every construct whose name would then reach some module twice.
   MAIN alone can be redefined with imports after constructs of its own are
   defined, without those being counted. A long chain of modules, each
   importing the one before, is so checked in a step instead of a search
   through all the modules before it. */
static intBool ImportsFromOneCheckedModule(struct defmodule *theModule)
  {
   struct portItem *first = theModule->importList;
   if ((first == nullptr) || (std::strcmp(ValueToString(first->moduleName), "MAIN") == 0))
     { return FALSE; }
   for (struct portItem *theImport = first->next; theImport != nullptr; theImport = theImport->next)
     {
      if (theImport->moduleName != first->moduleName) return FALSE;
     }
   return TRUE;
  }

/* Defining the module fails when, through its imports, some exported name
   would reach it from more than one module; all modules are then searched
   in their order, for the name to report. */
static intBool FindMultiImportConflict(void *theEnv, struct defmodule *theModule)
  {
   if (ImportsFromOneCheckedModule(theModule))
     {
      VORTE_ASSERT(! ImportsSomeNameTwice(theEnv, theModule));
      return FALSE;
     }
   if (! ImportsSomeNameTwice(theEnv, theModule)) return FALSE;

   SaveCurrentModule(theEnv);
   for (struct defmodule *testModule = EnvGetNextDefmodule(theEnv, nullptr);
        testModule != nullptr;
        testModule = EnvGetNextDefmodule(theEnv, testModule))
     {
      struct portConstructItem *theKind = nullptr;
      const char *constructName = FirstDoublyImportedName(theEnv, theModule, testModule, &theKind);
      if (constructName == nullptr) continue;

      ImportExportConflictMessage(theEnv, "defmodule", ValueToString(theModule->name),
                                  theKind->constructName, constructName);
      break;
     }
   RestoreCurrentModule(theEnv);
   return TRUE;
  }

/* Whether, with a construct of the name about to be defined in matchModule,
   the search from the module finds more than one. */
static intBool SeesNameTwice(void *theEnv, struct defmodule *theModule, const char *constructName,
                             const char *findName, struct defmodule *matchModule)
  {
   int count;
   EnvSetCurrentModule(theEnv, theModule);
   FindImportedConstruct(theEnv, constructName, nullptr, findName, &count, TRUE, matchModule);
   return (count > 1);
  }

static intBool SomeModuleSeesNameTwice(void *theEnv, const char *constructName, const char *findName,
                                       struct defmodule *matchModule)
  {
   for (struct defmodule *theModule = EnvGetNextDefmodule(theEnv, nullptr);
        theModule != nullptr;
        theModule = EnvGetNextDefmodule(theEnv, theModule))
     {
      if (SeesNameTwice(theEnv, theModule, constructName, findName, matchModule)) return TRUE;
     }
   return FALSE;
  }

int FindImportExportConflict(void *theEnv, const char *constructName, struct defmodule *matchModule,
                             const char *findName)
  {
   if (ValidPortConstructItem(theEnv, constructName) == nullptr) return FALSE;
   if (FindModuleSeparator(findName)) return FALSE;

   /* Every construct holds a reference to its name: a name that nobody
      holds names no construct, and the one about to be defined can then
      be its only match from any module. */
   struct symbolHashNode *name = FindSymbolHN(theEnv, findName);
   if ((name == nullptr) || (name->count == 0)) return FALSE;

   struct construct *constructClass = FindConstruct(theEnv, constructName);
   if ((constructClass == nullptr) || (constructClass->findFunction == nullptr)) return FALSE;

   /* No search enters a module that exports nothing, so the new construct
      is found from its own module alone; and no module other than MAIN
      sees a name twice already (see ImportsFromOneCheckedModule). Those
      two answer for all: many modules that each define their own construct
      of one name are so checked in a step each. */
   intBool conflict;
   SaveCurrentModule(theEnv);
   if ((matchModule != nullptr) && (matchModule->exportList == nullptr))
     {
      struct defmodule *mainModule = EnvGetNextDefmodule(theEnv, nullptr);
      conflict = SeesNameTwice(theEnv, matchModule, constructName, findName, matchModule) ||
                 SeesNameTwice(theEnv, mainModule, constructName, findName, matchModule);
      VORTE_ASSERT(conflict == SomeModuleSeesNameTwice(theEnv, constructName, findName, matchModule));
     }
   else conflict = SomeModuleSeesNameTwice(theEnv, constructName, findName, matchModule);
   RestoreCurrentModule(theEnv);
   return conflict;
  }

/* Whether any module holds a construct of the kind and name: the lists
   are walked comparing name atoms, a name that is no atom naming nothing. */
static intBool SomeModuleDefines(void *theEnv, const char *kindName, const char *findName)
  {
   struct moduleItem *theItem = FindModuleItem(theEnv, kindName);
   struct symbolHashNode *name = FindSymbolHN(theEnv, findName);
   if ((theItem == nullptr) || (name == nullptr)) return FALSE;
   return ! ForEachConstructOfKind(theEnv, theItem->moduleIndex, [name](struct defmodule *,
                                                                         struct constructHeader *theConstruct)
                                   { return theConstruct->name != name; });
  }

/* A deffunction and a generic function of one name must not both be
   visible from one module: a call there would take the generic and pass
   over the deffunction, and a saved file, which defines each module's
   constructs in turn, would be refused when loaded back. The searches
   through the imports are made only when the other kind has a construct
   of the name at all, which it mostly has not. */
int FindVisibleKindConflict(void *theEnv, const char *constructName, struct defmodule *matchModule,
                            const char *otherKind, const char *findName)
  {
   if (FindModuleSeparator(findName)) return FALSE;
   if (! SomeModuleDefines(theEnv, otherKind, findName)) return FALSE;

   SaveCurrentModule(theEnv);
   intBool conflict = FALSE;
   for (struct defmodule *theModule = EnvGetNextDefmodule(theEnv, nullptr);
        (theModule != nullptr) && (! conflict);
        theModule = EnvGetNextDefmodule(theEnv, theModule))
     {
      int newCount, otherCount;
      EnvSetCurrentModule(theEnv, theModule);
      FindImportedConstruct(theEnv, constructName, nullptr, findName, &newCount, TRUE, matchModule);
      if (newCount == 0) continue;
      FindImportedConstruct(theEnv, otherKind, nullptr, findName, &otherCount, TRUE, nullptr);
      conflict = (otherCount > 0);
     }
   RestoreCurrentModule(theEnv);
   return conflict;
  }
