#include "factlhs.h"

#include "constrct.h"
#include "cstrcpsr.h"
#include "moduldef.h"
#include "modulpsr.h"
#include "modulutl.h"
#include "pattern.h"
#include "pprint.h"
#include "prntutil.h"
#include "router.h"
#include "tmpltdef.h"
#include "tmpltlhs.h"
#include "tmpltutl.h"

/* The packed tests of fact patterns hold slot numbers and offsets within a
   multifield slot in 7 bits: a pattern may test the first 128 slots of a
   template and hold up to 128 restrictions in one multifield slot. */
#define FACT_PATTERN_POSITION_LIMIT 128

namespace
  {
   int RestrictionCount(struct lhsParseNode *slotNode)
     {
      int count = 0;
      for (struct lhsParseNode *item = slotNode->bottom; item != nullptr; item = item->right) count++;
      return count;
     }
  }

/* Refuses a pattern whose positions the packed tests cannot hold. */
static intBool FactPatternWithinLimits(void *theEnv, struct lhsParseNode *thePattern)
  {
   for (struct lhsParseNode *slotNode = thePattern; slotNode != nullptr; slotNode = slotNode->right)
     {
      VORTE_ASSERT(slotNode->slotNumber >= 1);
      if (slotNode->slotNumber > FACT_PATTERN_POSITION_LIMIT)
        {
         PrintErrorIDFormatted(theEnv, "FACTLHS", 2, TRUE,
                               "Slot %s lies at position %d of its deftemplate: patterns can test "
                               "the slots at positions 1 to %d only.\n",
                               ValueToString(slotNode->slot), (int) slotNode->slotNumber,
                               FACT_PATTERN_POSITION_LIMIT);
         return FALSE;
        }
      if (slotNode->multifieldSlot && (RestrictionCount(slotNode) > FACT_PATTERN_POSITION_LIMIT))
        {
         PrintErrorIDFormatted(theEnv, "FACTLHS", 3, TRUE,
                               "A pattern can hold at most %d restrictions in one multifield slot.\n",
                               FACT_PATTERN_POSITION_LIMIT);
         return FALSE;
        }
     }
   return TRUE;
  }

/* Every relation name can begin a fact pattern. */
int FactPatternParserFind(struct symbolHashNode *)
  { return TRUE; }

struct lhsParseNode *FactRelationNode(void *theEnv, void *relationName, short index)
  {
   struct lhsParseNode *topNode = GetLHSParseNode(theEnv);
   topNode->type = SINGLE_WILDCARD;
   topNode->index = index;
   topNode->slotNumber = 1;
   topNode->bottom = GetLHSParseNode(theEnv);
   topNode->bottom->type = SYMBOL;
   topNode->bottom->value = relationName;
   return topNode;
  }

struct lhsParseNode *SequenceRestrictionParse(void *theEnv, const char *readSource, struct token *theToken)
  {
   struct lhsParseNode *topNode = FactRelationNode(theEnv, theToken->value, -1);

   SavePPBuffer(theEnv, " ");
   GetToken(theEnv, readSource, theToken);
   if ((theToken->type == OR_CONNECTIVE) || (theToken->type == AND_CONNECTIVE))
     {
      ReturnLHSParseNodes(theEnv, topNode);
      SyntaxErrorMessage(theEnv, "the first field of a pattern");
      return nullptr;
     }

   struct lhsParseNode *nextField = RestrictionParse(theEnv, readSource, theToken, TRUE, nullptr, 1, nullptr, 1);
   if (nextField == nullptr)
     {
      ReturnLHSParseNodes(theEnv, topNode);
      return nullptr;
     }
   topNode->right = nextField;

   if (theToken->type != RIGHT_PAREN)
     {
      PPSpaceBeforeToken(theEnv, theToken);
      SyntaxErrorMessage(theEnv, "fact patterns");
      ReturnLHSParseNodes(theEnv, topNode);
      return nullptr;
     }

   /* (foo) pretty-prints without a blank before its parenthesis. */
   if (nextField->bottom == nullptr)
     {
      PPBackup(theEnv);
      PPBackup(theEnv);
      SavePPBuffer(theEnv, ")");
     }

   return topNode;
  }

struct lhsParseNode *FactPatternParse(void *theEnv, const char *readSource, struct token *theToken,
                                      int)
  {
   const char *relationName = ValueToString(theToken->value);

   if (FindModuleSeparator(relationName))
     {
      IllegalModuleSpecifierMessage(theEnv);
      return nullptr;
     }

   int count;
   struct deftemplate *theDeftemplate = (struct deftemplate *)
     FindImportedConstruct(theEnv, "deftemplate", nullptr, relationName, &count, TRUE, nullptr);
   if (count > 1)
     {
      AmbiguousReferenceErrorMessage(theEnv, "deftemplate", relationName);
      return nullptr;
     }

   if (theDeftemplate == nullptr)
     {
      if (FindImportExportConflict(theEnv, "deftemplate", EnvGetCurrentModule(theEnv), relationName))
        {
         ImportExportConflictMessage(theEnv, "implied deftemplate", relationName, nullptr, nullptr);
         return nullptr;
        }
      if (! ConstructData(theEnv)->CheckSyntaxMode)
        { theDeftemplate = CreateImpliedDeftemplate(theEnv, (struct symbolHashNode *) theToken->value, TRUE); }
     }

   struct lhsParseNode *thePattern;
   if ((theDeftemplate != nullptr) && (! theDeftemplate->implied))
     { thePattern = DeftemplateLHSParse(theEnv, readSource, theDeftemplate); }
   else
     { thePattern = SequenceRestrictionParse(theEnv, readSource, theToken); }

   if ((thePattern != nullptr) && (! FactPatternWithinLimits(theEnv, thePattern)))
     {
      ReturnLHSParseNodes(theEnv, thePattern);
      return nullptr;
     }
   return thePattern;
  }

/* A rule with no pattern of its own matches initial-fact. When none is
   visible from the rule's module one is made there, unless that would make
   the name ambiguous for a module importing it together with another
   module's initial-fact: the rule is then refused, as a pattern of any
   other implied template would be, so that no module other than MAIN ever
   sees a name twice. */
struct lhsParseNode *CreateInitialFactPattern(void *theEnv)
  {
   void *initialFact = EnvAddSymbol(theEnv, "initial-fact");

   int count;
   if (FindImportedConstruct(theEnv, "deftemplate", nullptr, "initial-fact", &count, TRUE, nullptr) == nullptr)
     {
      if (FindImportExportConflict(theEnv, "deftemplate", EnvGetCurrentModule(theEnv), "initial-fact"))
        {
         ImportExportConflictMessage(theEnv, "implied deftemplate", "initial-fact", nullptr, nullptr);
         return nullptr;
        }
      if (! ConstructData(theEnv)->CheckSyntaxMode)
        {
         PrintWarningID(theEnv, "FACTLHS", 1, FALSE);
         EnvPrintRouter(theEnv, WWARNING, "Creating implied initial-fact deftemplate in module ");
         EnvPrintRouter(theEnv, WWARNING, EnvGetDefmoduleName(theEnv, EnvGetCurrentModule(theEnv)));
         EnvPrintRouter(theEnv, WWARNING, ".\n");
         EnvPrintRouter(theEnv, WWARNING, "  You probably want to import this deftemplate from the MAIN module.\n");
         CreateImpliedDeftemplate(theEnv, (struct symbolHashNode *) initialFact, FALSE);
        }
     }

   return FactRelationNode(theEnv, initialFact, 0);
  }
