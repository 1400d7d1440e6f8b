/*
 * Writes the rule network as C initialisers in three arrays: module items, rule disjuncts and
 * joins. Elements refer to each other by array position, taken from the bsaveID numbers, so
 * BeforeDefrulesCode has to number the network before DefrulesToCode runs, and the elements have
 * to be written in the order of that numbering. RuleModulesToCode drives the walk, and the mark on
 * each join keeps a shared join from being written twice. PatternNodeHeaderToCode serves the
 * pattern networks, whose nodes point back into the join array.
 */
#include "rulecmp.h"

#include <initializer_list>

#include "conscomp.h"
#include "pattern.h"
#include "reteutil.h"
#include "rulebin.h"
#include "ruledef.h"

namespace
  {
   struct CodeGeneratorItem *CodeItem(void *theEnv)
     { return DefruleData(theEnv)->DefruleCodeItem; }

   // The array names are used by fixed index: 0 for module items, 1 for disjuncts, 2 for joins.
   const char *JoinPrefix(void *theEnv)
     { return CodeItem(theEnv)->arrayNames[2]; }

   /* Numbering marks every join; writing a join clears its mark. */
   void BeforeDefrulesCode(void *theEnv)
     {
      // TagRuleNetwork reports its counts through these variables, but only the marks and numbers
      // it leaves on the network are used afterwards.
      long moduleCount, ruleCount, joinCount;
      TagRuleNetwork(theEnv, &moduleCount, &ruleCount, &joinCount);
     }

   // The reference depends on the join's number alone, so it can be printed before the join itself
   // has been written, as DisjunctToCode does for lastJoin.
   void PrintJoinReference(void *theEnv, FILE *fp, struct joinNode *theJoin, int imageID, int maxIndices)
     {
      if (theJoin == nullptr) std::fprintf(fp, "NULL");
      else PrintArrayReference(fp, JoinPrefix(theEnv), imageID, maxIndices, (long) theJoin->bsaveID);
     }

   // Each disjunct is an array element with its own number, so the reference leads to exactly the
   // disjunct passed in and not to the first one of its rule.
   void PrintRuleReference(void *theEnv, FILE *fp, struct defrule *theRule, int imageID, int maxIndices)
     {
      if (theRule == nullptr) std::fprintf(fp, "NULL");
      else PrintArrayReference(fp, CodeItem(theEnv)->arrayNames[1], imageID, maxIndices, theRule->header.bsaveID);
     }

   /* A join entered from a pattern reaches it through the pattern kind's own
      reference to its node. */
   void PrintRightSide(void *theEnv, FILE *fp, struct joinNode *theJoin, int imageID, int maxIndices)
     {
      // The field holds either a join or a pattern node, so joinFromTheRight must be consulted
      // before the pointer is cast.
      if (theJoin->rightSideEntryStructure == nullptr) std::fprintf(fp, "NULL");
      else if (theJoin->joinFromTheRight)
        { PrintJoinReference(theEnv, fp, (struct joinNode *) theJoin->rightSideEntryStructure, imageID, maxIndices); }
      else
        {
         // rhsType tells which pattern kind owns the node. A kind without a code reference
         // function gets NULL, which keeps the initialiser complete.
         struct patternParser *theParser = GetPatternParser(theEnv, (int) theJoin->rhsType);
         if ((theParser == nullptr) || (theParser->codeReferenceFunction == nullptr)) std::fprintf(fp, "NULL");
         else
           {
            std::fprintf(fp, "VS ");
            (*theParser->codeReferenceFunction)(theEnv, theJoin->rightSideEntryStructure, fp, imageID, maxIndices);
           }
        }
     }

   // The initialiser is positional: its values have to follow the field order of struct joinNode,
   // and a field added there needs a value at the same place here. Fields written as a literal 0
   // or NULL do not carry over what the running environment holds in them.
   void JoinToCode(void *theEnv, FILE *fp, struct joinNode *theJoin, int imageID, int maxIndices)
     {
      theJoin->marked = 0;
      std::fprintf(fp, "{%d,%d,%d,%d,0,0,%d,%d,0,NULL,NULL,", theJoin->firstJoin, theJoin->logicalJoin,
                   theJoin->joinFromTheRight, theJoin->patternIsNegated, theJoin->rhsType, theJoin->depth);
      PrintHashedExpressionReference(theEnv, fp, theJoin->networkTest, imageID, maxIndices);
      std::fprintf(fp, ",");
      PrintHashedExpressionReference(theEnv, fp, theJoin->leftHash, imageID, maxIndices);
      std::fprintf(fp, ",");
      PrintRightSide(theEnv, fp, theJoin, imageID, maxIndices);
      // The list follows the field order. All four links have the same type, so swapping two would
      // still compile but would connect the joins wrongly.
      for (struct joinNode *link : { theJoin->nextLevel, theJoin->lastLevel, theJoin->rightDriveNode,
                                     theJoin->rightMatchNode })
        {
         std::fprintf(fp, ",");
         PrintJoinReference(theEnv, fp, link, imageID, maxIndices);
        }
      std::fprintf(fp, ",");
      PrintRuleReference(theEnv, fp, theJoin->ruleToActivate, imageID, maxIndices);
      std::fprintf(fp, ",{NULL,0,0},{NULL,0,0},NULL}");
     }

   // The construct header comes first because it is the first member of struct defrule, which the
   // cast from constructHeader in RuleModulesToCode also relies on. moduleCount is the position of
   // the owning module's item in the module array.
   void DisjunctToCode(void *theEnv, FILE *fp, struct defrule *theDisjunct, int moduleCount, int imageID,
                       int maxIndices)
     {
      ConstructHeaderToCode(theEnv, fp, &theDisjunct->header, imageID, maxIndices, moduleCount,
                            CodeItem(theEnv)->arrayNames[0], CodeItem(theEnv)->arrayNames[1]);
      std::fprintf(fp, ",%d,%d,%d,%d,%d,%d,%d,%d,", (int) theDisjunct->salience, (int) theDisjunct->localVarCnt,
                   theDisjunct->complexity, theDisjunct->afterBreakpoint, theDisjunct->watchActivation,
                   theDisjunct->watchFiring, theDisjunct->autoFocus, theDisjunct->executing);
      ExpressionToCode(theEnv, fp, theDisjunct->dynamicSalience);
      std::fprintf(fp, ",");
      ExpressionToCode(theEnv, fp, theDisjunct->actions);
      std::fprintf(fp, ",");
      PrintJoinReference(theEnv, fp, theDisjunct->logicalJoin, imageID, maxIndices);
      std::fprintf(fp, ",");
      PrintJoinReference(theEnv, fp, theDisjunct->lastJoin, imageID, maxIndices);
      std::fprintf(fp, ",");
      // These references rebuild the chain of disjuncts: a rule with three takes three elements,
      // the first pointing to the second, the second to the third, and the third holding NULL.
      PrintRuleReference(theEnv, fp, theDisjunct->disjunct, imageID, maxIndices);
      std::fprintf(fp, "}");
     }

   /* Each module's item, then each of its disjuncts followed by the joins
      it reaches first. FALSE when a file cannot be opened. */
   intBool RuleModulesToCode(void *theEnv, struct codeFiles *files, struct codeArray *modules,
                             struct codeArray *rules, struct codeArray *joins)
     {
      int imageID = files->imageID;
      int maxIndices = files->maxIndices;
      // Advances with the module loop, so rules of the first module refer to item 0 and those of
      // the second to item 1, matching the order in which the items are written.
      int moduleCount = 0;
      for (struct defmodule *theModule = EnvGetNextDefmodule(theEnv, nullptr);
           theModule != nullptr;
           theModule = EnvGetNextDefmodule(theEnv, theModule), moduleCount++)
        {
         // Starting an element can involve opening a file, so fp is fetched anew for each element
         // and used only until the matching EndCodeElement.
         FILE *fp = StartCodeElement(theEnv, files, modules);
         if (fp == nullptr) return FALSE;
         std::fprintf(fp, "{");
         ConstructModuleToCode(theEnv, fp, theModule, imageID, maxIndices, DefruleData(theEnv)->DefruleModuleIndex,
                               rules->prefix);
         std::fprintf(fp, ",NULL}");
         EndCodeElement(theEnv, files, modules);

         for (struct constructHeader *theRule = GetDefruleModuleItem(theEnv, theModule)->header.firstItem;
              theRule != nullptr;
              theRule = theRule->next)
           {
            for (struct defrule *theDisjunct = (struct defrule *) theRule; theDisjunct != nullptr;
                 theDisjunct = theDisjunct->disjunct)
              {
               fp = StartCodeElement(theEnv, files, rules);
               if (fp == nullptr) return FALSE;
               std::fprintf(fp, "{");
               DisjunctToCode(theEnv, fp, theDisjunct, moduleCount, imageID, maxIndices);
               EndCodeElement(theEnv, files, rules);

               for (struct joinNode *theJoin = theDisjunct->lastJoin; theJoin != nullptr; theJoin = JoinWalkPrevious(theJoin))
                 {
                  // An unmarked join was already written for an earlier disjunct. The walk
                  // continues past it instead of ending: if two rules share joins 1 and 2 and each
                  // has its own third, the first rule writes 3, 2 and 1, and the second adds just
                  // its own third.
                  if (! theJoin->marked) continue;
                  fp = StartCodeElement(theEnv, files, joins);
                  if (fp == nullptr) return FALSE;
                  JoinToCode(theEnv, fp, theJoin, imageID, maxIndices);
                  EndCodeElement(theEnv, files, joins);
                 }
              }
           }
        }
      return TRUE;
     }

   /* The three arrays are ended, and their files closed, whether or not
      every element could be written. */
   int DefrulesToCode(void *theEnv, const char *fileName, int fileID, FILE *headerFP, int imageID,
                      int maxIndices)
     {
      // The arrays are declared with struct types from ruledef.h, so the generated header has to
      // include it.
      std::fprintf(headerFP, "#include \"ruledef.h\"\n");
      struct codeFiles files = CodeFiles(fileName, fileID, headerFP, imageID, maxIndices);
      struct codeArray modules = CodeArray("struct defruleModule", CodeItem(theEnv)->arrayNames[0]);
      struct codeArray rules = CodeArray("struct defrule", CodeItem(theEnv)->arrayNames[1]);
      struct codeArray joins = CodeArray("struct joinNode", JoinPrefix(theEnv));
      intBool written = RuleModulesToCode(theEnv, &files, &modules, &rules, &joins);
      EndCodeArray(theEnv, &files, &modules);
      EndCodeArray(theEnv, &files, &rules);
      EndCodeArray(theEnv, &files, &joins);
      return written;
     }
  }

// The final 3 is the number of array names to reserve, used as indices 0 to 2 in this code; a
// fourth array would need a larger count.
void DefruleCompilerSetup(void *theEnv)
  {
   DefruleData(theEnv)->DefruleCodeItem =
      AddCodeGeneratorItem(theEnv, "defrules", 0, BeforeDefrulesCode, nullptr, DefrulesToCode, 3);
  }

// count has to follow the same module order as moduleCount in RuleModulesToCode, or the reference
// would pick another module's item.
void DefruleCModuleReference(void *theEnv, FILE *theFile, int count, int imageID, int maxIndices)
  { PrintModuleItemReference(theFile, CodeItem(theEnv)->arrayNames[0], imageID, maxIndices, count); }

// Prints just the braced header. The caller adds the comma and the remaining fields of its node,
// and the values again have to stay in the field order of the struct.
void PatternNodeHeaderToCode(void *theEnv, FILE *fp, struct patternNodeHeader *theHeader, int imageID,
                             int maxIndices)
  {
   std::fprintf(fp, "{NULL,NULL,");
   PrintJoinReference(theEnv, fp, theHeader->entryJoin, imageID, maxIndices);
   std::fprintf(fp, ",");
   PrintHashedExpressionReference(theEnv, fp, theHeader->rightHash, imageID, maxIndices);
   std::fprintf(fp, ",%d,%d,%d,0,0,%d,%d}", theHeader->singlefieldNode, theHeader->multifieldNode,
                theHeader->stopNode, theHeader->beginSlot, theHeader->endSlot);
  }
