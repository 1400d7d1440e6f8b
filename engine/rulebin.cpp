/*
 * Saves the rules and their join network to a binary image as fixed-size records, and rebuilds
 * them from such an image in three arrays: modules, rule disjuncts and joins. Links are written as
 * array indexes, so numbering comes before writing on a save, and the arrays are allocated before
 * records are decoded on a load. Once the records are decoded, a series of checks confirms that
 * links, depths and code references agree. The counts in defruleBinaryData serve both directions,
 * so a save sets the loaded values aside and restores them at its end. Joins entered by a pattern
 * get their right side later, when the pattern headers are loaded. Clearing removes facts,
 * instances and agendas before the arrays they point into are freed.
 */
#include "rulebin.h"

#include <vector>

#include "agenda.h"
#include "bload.h"
#include "bsave.h"
#include "cstrcbin.h"
#include "cstrccom.h"
#include "engine.h"
#include "exprnbin.h"
#include "betaidx.h"
#include "memalloc.h"
#include "moduldef.h"
#include "pattern.h"
#include "prccode.h"

namespace
  {
   // Bytes per record, which must agree with what BsaveDisjunct and BsaveJoin write and with the
   // offsets the Update functions read. A disjunct is a 12-byte header and eight 4-byte integers,
   // 12 + 32 = 44; a join is nine 4-byte integers, 36.
   const std::size_t BSAVE_DEFRULE_SIZE = 44;
   const std::size_t BSAVE_JOIN_SIZE = 36;

   int ModuleIndex(void *theEnv)
     { return DefruleData(theEnv)->DefruleModuleIndex; }

   // An index stands for a link in the image, with -1 for none. It is meaningful only after
   // BsaveFind has numbered the network.
   long JoinIndex(struct joinNode *theJoin)
     { return (theJoin == nullptr) ? -1L : (long) theJoin->bsaveID; }

   long RuleIndex(struct defrule *theRule)
     { return (theRule == nullptr) ? -1L : theRule->header.bsaveID; }

   /* Calls action for every rule (its first disjunct) in module and list
      order. */
   template <typename Action>
   void ForEveryRule(void *theEnv, Action action)
     {
      ForEachConstructOfKind(theEnv, DefruleData(theEnv)->DefruleModuleIndex,
                             [&action](struct defmodule *, struct constructHeader *theRule)
                               {
                                // The cast relies on the construct header being at the very start
                                // of struct defrule.
                                action((struct defrule *) theRule);
                                return TRUE;
                               });
     }

   void BsaveFind(void *theEnv)
     {
      // The count fields may describe a loaded image that is still in use, so they are put aside
      // before TagRuleNetwork overwrites them with the counts for this save. BsaveBinaryItem
      // restores them, naming them in the same order.
      struct defruleBinaryData *data = DefruleBinaryData(theEnv);
      SaveBloadCount(theEnv, data->NumberOfDefruleModules);
      SaveBloadCount(theEnv, data->NumberOfDefrules);
      SaveBloadCount(theEnv, data->NumberOfJoins);

      TagRuleNetwork(theEnv, &data->NumberOfDefruleModules, &data->NumberOfDefrules, &data->NumberOfJoins);
      ForEveryRule(theEnv, [theEnv](struct defrule *theRule)
        {
         // The header is handled for the first disjunct alone, and so is the dynamic salience,
         // which is stored once per rule; actions belong to each disjunct and are visited
         // separately.
         MarkConstructHeaderNeededItems(&theRule->header, theRule->header.bsaveID);
         BsaveFindExpression(theEnv, theRule->dynamicSalience);
         for (struct defrule *theDisjunct = theRule; theDisjunct != nullptr; theDisjunct = theDisjunct->disjunct)
           { BsaveFindExpression(theEnv, theDisjunct->actions); }
        });
      // Sets the marks that BsaveBinaryItem tests and BsaveJoin clears, so that a join shared by
      // several rules yields one record.
      MarkRuleNetwork(theEnv, 1);
     }

   void BsaveExpressions(void *theEnv, FILE *fp)
     {
      // The walk has the same order as the one in BsaveFind: salience once per rule, then the
      // actions of its disjuncts. Keep the two alike when adding an expression to a rule.
      ForEveryRule(theEnv, [theEnv, fp](struct defrule *theRule)
        {
         BsaveExpression(theEnv, theRule->dynamicSalience, fp);
         for (struct defrule *theDisjunct = theRule; theDisjunct != nullptr; theDisjunct = theDisjunct->disjunct)
           { BsaveExpression(theEnv, theDisjunct->actions, fp); }
        });
     }

   void BsaveStorage(void *theEnv, FILE *fp)
     {
      struct defruleBinaryData *data = DefruleBinaryData(theEnv);
      // The section size comes first: three 4-byte counts make 12. BloadStorage accepts this size
      // or 0 and nothing else.
      BsaveInteger32(fp, 12);
      BsaveInteger32(fp, data->NumberOfDefruleModules);
      BsaveInteger32(fp, data->NumberOfDefrules);
      BsaveInteger32(fp, data->NumberOfJoins);
     }

   void BsaveDisjunct(void *theEnv, FILE *fp, struct defrule *theDisjunct, long salienceIndex)
     {
      // Field order fixes the offsets that UpdateDefrule reads: header at 0, salience at 12, local
      // count at 16, flags at 20, salience expression at 24, actions at 28, logical join at 32,
      // last join at 36, next disjunct at 40.
      BsaveConstructHeader(theEnv, fp, &theDisjunct->header);
      BsaveInteger32(fp, theDisjunct->salience);
      BsaveInteger32(fp, theDisjunct->localVarCnt);
      // Complexity takes bits 0 to 10 and the auto-focus flag bit 12, leaving bit 11 zero. A
      // complexity of 5 with auto-focus on gives 5 + 4096 = 4101.
      BsaveInteger32(fp, (long) ((theDisjunct->complexity & 0x7FFu) | (theDisjunct->autoFocus << 12)));
      BsaveInteger32(fp, salienceIndex);
      BsaveInteger32(fp, BsaveExpressionIndex(theEnv, theDisjunct->actions));
      BsaveInteger32(fp, JoinIndex(theDisjunct->logicalJoin));
      BsaveInteger32(fp, JoinIndex(theDisjunct->lastJoin));
      BsaveInteger32(fp, RuleIndex(theDisjunct->disjunct));
     }

   void BsaveJoin(void *theEnv, FILE *fp, struct joinNode *theJoin)
     {
      // Clearing the mark here keeps a later walk that reaches the same join from writing it
      // again.
      theJoin->marked = 0;
      // Four one-bit flags, then three bits of rhsType from bit 4 and the depth from bit 7. With
      // rhsType 0, a plain first join at depth 1 gives 1 + 128 = 129, and a negated join at depth
      // 2 gives 8 + 256 = 264.
      BsaveInteger32(fp, (long) (theJoin->firstJoin | (theJoin->logicalJoin << 1) |
                            (theJoin->joinFromTheRight << 2) | (theJoin->patternIsNegated << 3) |
                            (theJoin->rhsType << 4) | (theJoin->depth << 7)));
      BsaveInteger32(fp, HashedExpressionIndex(theEnv, theJoin->networkTest));
      BsaveInteger32(fp, HashedExpressionIndex(theEnv, theJoin->leftHash));
      // Only a join from the right names its right side here, because that side is another join.
      // For the rest it is a pattern header, which this section cannot index;
      // UpdatePatternNodeHeader reattaches it from the pattern's end.
      BsaveInteger32(fp, theJoin->joinFromTheRight ? JoinIndex((struct joinNode *) theJoin->rightSideEntryStructure)
                                              : -1L);
      BsaveInteger32(fp, JoinIndex(theJoin->nextLevel));
      BsaveInteger32(fp, JoinIndex(theJoin->lastLevel));
      BsaveInteger32(fp, JoinIndex(theJoin->rightDriveNode));
      BsaveInteger32(fp, JoinIndex(theJoin->rightMatchNode));
      BsaveInteger32(fp, RuleIndex(theJoin->ruleToActivate));
     }

   /* Disjuncts rule by rule, then the joins in the order they were
      numbered: each once, on the first walk that reaches it. */
   void BsaveBinaryItem(void *theEnv, FILE *fp)
     {
      struct defruleBinaryData *data = DefruleBinaryData(theEnv);
      // The total must be exact, as BloadBinaryItem compares it with the same sum. Two joins and
      // three disjuncts, for example, add 72 + 132 = 204 bytes to the module headers.
      BsaveInteger32(fp, (long) BSAVE_JOIN_SIZE * data->NumberOfJoins +
                    (long) BSAVE_DEFRULE_SIZE * data->NumberOfDefrules +
                    (long) BSAVE_MODULE_ITEM_HEADER_SIZE * data->NumberOfDefruleModules);
      BsaveModuleItemHeaders(theEnv, fp, ModuleIndex(theEnv));

      ForEveryRule(theEnv, [theEnv, fp](struct defrule *theRule)
        {
         // Looked up once from the first disjunct and written into every disjunct's record, so all
         // of them share one salience expression after loading.
         long salienceIndex = BsaveExpressionIndex(theEnv, theRule->dynamicSalience);
         for (struct defrule *theDisjunct = theRule; theDisjunct != nullptr; theDisjunct = theDisjunct->disjunct)
           { BsaveDisjunct(theEnv, fp, theDisjunct, salienceIndex); }
        });

      ForEveryRule(theEnv, [theEnv, fp](struct defrule *theRule)
        {
         for (struct defrule *theDisjunct = theRule; theDisjunct != nullptr; theDisjunct = theDisjunct->disjunct)
           {
            // A record does not carry its own number: its position in the section becomes its
            // array index on loading. This walk must therefore meet unmarked joins in the order
            // TagRuleNetwork numbered them, or every saved link would lead to the wrong join.
            for (struct joinNode *theJoin = theDisjunct->lastJoin; theJoin != nullptr; theJoin = JoinWalkPrevious(theJoin))
              { if (theJoin->marked) BsaveJoin(theEnv, fp, theJoin); }
           }
        });

      // Nothing after this point of the save may use the counts as those of the saved network,
      // since they describe the loaded image again.
      RestoreBloadCount(theEnv, &data->NumberOfDefruleModules);
      RestoreBloadCount(theEnv, &data->NumberOfDefrules);
      RestoreBloadCount(theEnv, &data->NumberOfJoins);
     }

   intBool BloadStorage(void *theEnv)
     {
      struct defruleBinaryData *data = DefruleBinaryData(theEnv);
      long size, moduleCount, ruleCount, joinCount;
      if (! BloadSectionSize(theEnv, &size)) return FALSE;
      // An empty section is valid and means there is nothing to allocate.
      if (size == 0) return TRUE;
      if ((size != 12) || ! BloadReadLong(theEnv, &moduleCount) || ! BloadReadLong(theEnv, &ruleCount) ||
          ! BloadReadLong(theEnv, &joinCount) ||
          ! BloadAllocateArray(theEnv, moduleCount, BSAVE_MODULE_ITEM_HEADER_SIZE, &data->ModuleArray))
        { return FALSE; }
      // Each count is stored only after its array has been allocated. If a later allocation fails,
      // the counts set so far still match arrays that exist, which the cleanup loops depend on.
      data->NumberOfDefruleModules = moduleCount;
      if (! BloadAllocateArray(theEnv, ruleCount, BSAVE_DEFRULE_SIZE, &data->DefruleArray)) return FALSE;
      data->NumberOfDefrules = ruleCount;
      if (! BloadAllocateArray(theEnv, joinCount, BSAVE_JOIN_SIZE, &data->JoinArray)) return FALSE;
      data->NumberOfJoins = joinCount;
      return TRUE;
     }

   intBool UpdateDefruleModule(void *theEnv, const unsigned char *record, long index)
     {
      struct defruleBinaryData *data = DefruleBinaryData(theEnv);
      struct defruleModule *theItem = &data->ModuleArray[index];
      // Agenda state is not part of the image, so a loaded module starts with no activations and
      // no salience groups.
      theItem->salienceGroups = nullptr;
      theItem->agenda = nullptr;
      return UpdateLoadedModuleItem(theEnv, record, index, data->ModuleArray, data->DefruleArray,
                                    data->NumberOfDefrules);
     }

   intBool LoadedJoin(void *theEnv, long index, struct joinNode **theJoin)
     {
      // The inverse of JoinIndex. The address is usable before the target's own record has been
      // decoded, because the whole array was allocated in BloadStorage; forward links need no
      // second pass.
      struct defruleBinaryData *data = DefruleBinaryData(theEnv);
      return BloadElement(data->JoinArray, data->NumberOfJoins, index, theJoin);
     }

   intBool LoadedRule(void *theEnv, long index, struct defrule **theRule)
     {
      struct defruleBinaryData *data = DefruleBinaryData(theEnv);
      return BloadElement(data->DefruleArray, data->NumberOfDefrules, index, theRule);
     }

   /* The disjuncts of a rule follow one another. */
   intBool UpdateDefrule(void *theEnv, const unsigned char *record, long index)
     {
      struct defruleBinaryData *data = DefruleBinaryData(theEnv);
      struct defrule *theRule = &data->DefruleArray[index];
      // The header goes first, and a failure here stops the load before the rule's own fields are
      // set.
      if (! UpdateLoadedConstructHeader(theEnv, record, index, data->ModuleArray, data->NumberOfDefruleModules,
                                        data->DefruleArray, data->NumberOfDefrules))
        { return FALSE; }

      long salience = BloadInteger32(record + 12);
      long localVarCnt = BloadInteger32(record + 16);
      unsigned long flags = (unsigned long) BloadInteger32(record + 20);
      long disjunct = BloadInteger32(record + 40);
      // The only disjunct link accepted is none or the very next record: record 4 may name 5 or
      // -1. Links thus always go forward, so a chain of disjuncts cannot loop. Salience is checked
      // before it is narrowed to 32 bits.
      if ((salience < MIN_DEFRULE_SALIENCE) || (salience > MAX_DEFRULE_SALIENCE) ||
          (localVarCnt < 0) || ((disjunct != -1) && (disjunct != index + 1)))
        { return FALSE; }

      theRule->salience = (std::int32_t) salience;
      theRule->localVarCnt = (std::int32_t) localVarCnt;
      // The masks and shifts mirror the packing in BsaveDisjunct and must change together with it.
      theRule->complexity = (unsigned) (flags & 0x7FFu);
      theRule->autoFocus = (unsigned) ((flags >> 12) & 1u);
      // Run-time state is set afresh, with the watch flags taken from the environment's present
      // settings and not from the image.
      theRule->afterBreakpoint = 0;
      theRule->executing = 0;
      theRule->watchActivation = AgendaData(theEnv)->WatchActivations ? 1 : 0;
      theRule->watchFiring = DefruleData(theEnv)->WatchRules ? 1 : 0;
      return BloadExpression(theEnv, BloadInteger32(record + 24), &theRule->dynamicSalience) &&
             BloadExpression(theEnv, BloadInteger32(record + 28), &theRule->actions) &&
             LoadedJoin(theEnv, BloadInteger32(record + 32), &theRule->logicalJoin) &&
             LoadedJoin(theEnv, BloadInteger32(record + 36), &theRule->lastJoin) &&
             LoadedRule(theEnv, disjunct, &theRule->disjunct);
     }

   intBool UpdateJoin(void *theEnv, const unsigned char *record, long index)
     {
      struct defruleBinaryData *data = DefruleBinaryData(theEnv);
      struct joinNode *theJoin = &data->JoinArray[index];
      // Unpacks what BsaveJoin packed. The depth is cut to seven bits, so a loaded join has a
      // depth of at most 127.
      unsigned long flags = (unsigned long) BloadInteger32(record);
      theJoin->firstJoin = (unsigned) (flags & 1u);
      theJoin->logicalJoin = (unsigned) ((flags >> 1) & 1u);
      theJoin->joinFromTheRight = (unsigned) ((flags >> 2) & 1u);
      theJoin->patternIsNegated = (unsigned) ((flags >> 3) & 1u);
      theJoin->rhsType = (unsigned) ((flags >> 4) & 7u);
      theJoin->depth = (unsigned) ((flags >> 7) & 0x7Fu);
      // The image holds no matches, so memories and index bookkeeping start empty. The null
      // pointers also matter to ClearBload and teardown, which hand both memories of every join to
      // the release functions.
      theJoin->initialize = 0;
      theJoin->marked = 0;
      theJoin->bsaveID = 0;
      theJoin->beta = nullptr;
      theJoin->blockedList = nullptr;
      theJoin->leftMemoryUse = memoryIndexUse {};
      theJoin->groupMemoryUse = memoryIndexUse {};
      theJoin->memoryIndexes = nullptr;
      // Null means that no right side has been attached yet. UpdatePatternNodeHeader refuses a
      // join where this is already set, and EveryJoinHasItsRightSide looks for joins where it is
      // still null.
      theJoin->rightSideEntryStructure = nullptr;

      long rightEntry = BloadInteger32(record + 12);
      struct joinNode *rightJoin = nullptr;
      // The flag and the index must agree: a join from the right needs a right-hand join, and any
      // other join must not have one. Later checks dereference the right side of a join from the
      // right without testing it for null.
      if (theJoin->joinFromTheRight ? (rightEntry == -1) : (rightEntry != -1)) return FALSE;
      if (! LoadedJoin(theEnv, rightEntry, &rightJoin)) return FALSE;
      theJoin->rightSideEntryStructure = rightJoin;

      return BloadExpression(theEnv, BloadInteger32(record + 4), &theJoin->networkTest) &&
             BloadExpression(theEnv, BloadInteger32(record + 8), &theJoin->leftHash) &&
             LoadedJoin(theEnv, BloadInteger32(record + 16), &theJoin->nextLevel) &&
             LoadedJoin(theEnv, BloadInteger32(record + 20), &theJoin->lastLevel) &&
             LoadedJoin(theEnv, BloadInteger32(record + 24), &theJoin->rightDriveNode) &&
             LoadedJoin(theEnv, BloadInteger32(record + 28), &theJoin->rightMatchNode) &&
             LoadedRule(theEnv, BloadInteger32(record + 32), &theJoin->ruleToActivate);
     }

   /* Following one link from any join must end: the links of a sound
      network form no cycle. */
   template <typename Next>
   bool LinksEnd(struct joinNode *joins, long count, Next next)
     {
      // Each join is marked as it is first met, so the work stays proportional to the number of
      // joins however many chains share a tail. UNSEEN is the starting state, ON_WALK belongs to
      // the current walk, and DONE is known to end.
      enum { UNSEEN, ON_WALK, DONE };
      std::vector<unsigned char> state((std::size_t) count, UNSEEN);
      for (long i = 0; i < count; i++)
        {
         long j = i;
         while ((j != -1) && (state[(std::size_t) j] == UNSEEN))
           {
            state[(std::size_t) j] = ON_WALK;
            struct joinNode *successor = next(&joins[j]);
            // The subtraction needs the successor to lie in the same array, which holds because
            // the links were made from indexes into it.
            j = (successor == nullptr) ? -1 : (long) (successor - joins);
           }
         // The walk stopped on a join it had marked itself, which is a cycle. With links 0 to 1, 1
         // to 2 and 2 to 0, the walk from 0 returns to 0 while it is ON_WALK. Stopping on a DONE
         // join is fine, since that chain was already followed to its end.
         if ((j != -1) && (state[(std::size_t) j] == ON_WALK)) return false;
         // Goes over the same chain again to turn its marks to DONE. Left as ON_WALK, they would
         // make a later walk that joins this chain look like a cycle.
         for (j = i; (j != -1) && (state[(std::size_t) j] == ON_WALK);)
           {
            state[(std::size_t) j] = DONE;
            struct joinNode *successor = next(&joins[j]);
            j = (successor == nullptr) ? -1 : (long) (successor - joins);
           }
        }
      return true;
     }

   bool JoinLinksEnd(struct defruleBinaryData *data)
     {
      // Has to run before the other network checks and before any matching, as those follow the
      // links with plain loops that would not return on a cycle. The last test covers the mixed
      // path of JoinWalkPrevious, which can loop even if every single link field does not.
      struct joinNode *joins = data->JoinArray;
      long count = data->NumberOfJoins;
      return LinksEnd(joins, count, [](struct joinNode *j) { return j->lastLevel; }) &&
             LinksEnd(joins, count, [](struct joinNode *j) { return j->nextLevel; }) &&
             LinksEnd(joins, count, [](struct joinNode *j) { return j->rightDriveNode; }) &&
             LinksEnd(joins, count, [](struct joinNode *j) { return j->rightMatchNode; }) &&
             LinksEnd(joins, count, [](struct joinNode *j) { return JoinWalkPrevious(j); });
     }

   /* A join's output match holds depth binds: one at a first join, one
      more than its left input's at any other (the blocker slot of a
      not-match included), so the tests and fetches that name patterns by
      those binds find them. A join from the right compares each left
      match with the binds that its group's last join holds. */
   bool JoinDepthsAgree(struct defruleBinaryData *data)
     {
      for (long i = 0; i < data->NumberOfJoins; i++)
        {
         struct joinNode *theJoin = &data->JoinArray[i];
         struct joinNode *leftInput = theJoin->lastLevel;
         // A join without a left input must be flagged as first and have depth 1; a join whose
         // left input has depth 2 must have depth 3. As loaded depths stop at 127, a chain that
         // would need 128 fails here.
         if ((theJoin->firstJoin != (leftInput == nullptr)) ||
             (theJoin->depth != ((leftInput == nullptr) ? 1u : leftInput->depth + 1u)))
           { return false; }
         if (! theJoin->joinFromTheRight) continue;
         struct joinNode *groupEnd = (struct joinNode *) theJoin->rightSideEntryStructure;
         // The left match holds depth - 1 binds and the group's end must hold at least as many.
         // For a join from the right of depth 3, a group ending at depth 2 passes, and one ending
         // at depth 1 is rejected because 1 + 1 is less than 3.
         if (groupEnd->depth + 1u < theJoin->depth) return false;
        }
      return true;
     }

   /* A join's matches are driven into the joins of its successor list
      (nextLevel, then each rightDriveNode), which read them as matches of
      their left input, or into the one join from the right whose group it
      ends: every join of the list has it as its left input. */
   bool SuccessorsTakeTheirLeftInput(struct defruleBinaryData *data)
     {
      for (long i = 0; i < data->NumberOfJoins; i++)
        {
         struct joinNode *theJoin = &data->JoinArray[i];
         struct joinNode *successor = theJoin->nextLevel;
         // A join that ends a group feeds the right side of its successor, so the left-input test
         // below does not apply to it.
         if ((successor != nullptr) && ClosesGroup(successor, theJoin)) continue;
         for (; successor != nullptr; successor = successor->rightDriveNode)
           { if (successor->lastLevel != theJoin) return false; }
        }
      return true;
     }

   /* A rule's actions read the binds of the matches its last join makes,
      so the join that activates a rule is its last join. Its logical join
      is one of those its matches came through, and gives its matches the
      dependents slot that the rule's logical support is kept in. */
   bool RulesFitTheirJoins(struct defruleBinaryData *data)
     {
      for (long i = 0; i < data->NumberOfJoins; i++)
        {
         struct defrule *theRule = data->JoinArray[i].ruleToActivate;
         // Most joins activate no rule, and null is accepted for them.
         if ((theRule != nullptr) && (theRule->lastJoin != &data->JoinArray[i])) return false;
        }
      for (long i = 0; i < data->NumberOfDefrules; i++)
        {
         struct defrule *theRule = &data->DefruleArray[i];
         // A rule without logical support needs no logical join, so there is nothing to check.
         if (theRule->logicalJoin == nullptr) continue;
         // Follows left inputs from the last join until the logical join or the start of the
         // chain. Reaching null means the logical join is not on this rule's path. The loop ends
         // because JoinLinksEnd has already passed.
         struct joinNode *theJoin = theRule->lastJoin;
         while ((theJoin != nullptr) && (theJoin != theRule->logicalJoin)) theJoin = theJoin->lastLevel;
         // Being on the path is not enough: the join must carry the logical flag too, since that
         // is what gives its matches the dependents slot.
         if ((theJoin == nullptr) || ! theJoin->logicalJoin) return false;
        }
      return true;
     }

   /* Whether code reads only the binds of its match and a frame of
      localCount locals: the join network evaluates its tests outside any
      procedure, and a rule's actions in a frame of its locals alone. */
   bool ReadsFitARuleFrame(struct expr *code, int localCount)
     { return ProcReferencesFit(code, { 0, false, localCount, false, true }); }

   /* The tests and left hashes of the joins read no frame, the dynamic
      salience of a rule reads nothing a command lacks, and its actions
      read the frame of its locals. */
   bool RulesReadWhatIsThere(struct defruleBinaryData *data)
     {
      for (long i = 0; i < data->NumberOfJoins; i++)
        {
         struct joinNode *theJoin = &data->JoinArray[i];
         // With zero locals allowed, a test or hash that refers to any local variable is refused.
         if (! ReadsFitARuleFrame(theJoin->networkTest, 0) || ! ReadsFitARuleFrame(theJoin->leftHash, 0))
           { return false; }
        }
      for (long i = 0; i < data->NumberOfDefrules; i++)
        {
         struct defrule *theRule = &data->DefruleArray[i];
         // Every disjunct is an element of its own in this array, so its actions are checked
         // against its own local count, not that of the rule's first disjunct.
         if (! ProcReferencesFit(theRule->dynamicSalience, NoFrame()) ||
             ! ReadsFitARuleFrame(theRule->actions, theRule->localVarCnt))
           { return false; }
        }
      return true;
     }

   intBool BloadBinaryItem(void *theEnv)
     {
      struct defruleBinaryData *data = DefruleBinaryData(theEnv);
      long size;
      // The short-circuit order matters. The size is compared with the counts from BloadStorage
      // before any record is read, the records are decoded in the order they were written, and the
      // checks come last because they follow links between finished records. JoinLinksEnd leads
      // the checks for the loops that come after it.
      return BloadSectionSize(theEnv, &size) &&
             (size == (long) BSAVE_JOIN_SIZE * data->NumberOfJoins +
                      (long) BSAVE_DEFRULE_SIZE * data->NumberOfDefrules +
                      (long) BSAVE_MODULE_ITEM_HEADER_SIZE * data->NumberOfDefruleModules) &&
             BloadandRefresh(theEnv, data->NumberOfDefruleModules, BSAVE_MODULE_ITEM_HEADER_SIZE,
                             UpdateDefruleModule) &&
             BloadandRefresh(theEnv, data->NumberOfDefrules, BSAVE_DEFRULE_SIZE, UpdateDefrule) &&
             BloadandRefresh(theEnv, data->NumberOfJoins, BSAVE_JOIN_SIZE, UpdateJoin) &&
             JoinLinksEnd(data) && JoinDepthsAgree(data) && SuccessorsTakeTheirLeftInput(data) &&
             RulesFitTheirJoins(data) && RulesReadWhatIsThere(data);
     }

   void FreeLoadedArrays(void *theEnv)
     {
      // The counts give the size of each array being returned, so they must still be those the
      // arrays were allocated with.
      struct defruleBinaryData *data = DefruleBinaryData(theEnv);
      BloadFreeArray(theEnv, data->ModuleArray, data->NumberOfDefruleModules);
      BloadFreeArray(theEnv, data->DefruleArray, data->NumberOfDefrules);
      BloadFreeArray(theEnv, data->JoinArray, data->NumberOfJoins);
     }

   /* Every fact and instance goes first, which empties the alpha and beta
      memories, then every agenda; only then the records. */
   void ClearBload(void *theEnv)
     {
      struct defruleBinaryData *data = DefruleBinaryData(theEnv);

      struct patternParser *theParser = nullptr;
      struct patternEntity *theEntity = nullptr;
      while ((theEntity = GetNextPatternEntity(theEnv, &theParser, &theEntity)) != nullptr)
        {
         (*theEntity->theInfo->base.deleteFunction)(theEnv, theEntity);
         // The search restarts from the beginning after each deletion, because the entity just
         // deleted can no longer serve as the position to continue from.
         theParser = nullptr;
         theEntity = nullptr;
        }
      // Matches set aside by those deletions are released now, while the joins they belong to are
      // still in place.
      FlushGarbagePartialMatches(theEnv);

      // Activations are removed for the current module, so each module is made current in turn and
      // the caller's module is put back afterwards.
      SaveCurrentModule(theEnv);
      for (struct defmodule *theModule = EnvGetNextDefmodule(theEnv, nullptr);
           theModule != nullptr;
           theModule = EnvGetNextDefmodule(theEnv, theModule))
        {
         // A module without a rule item has no agenda to empty.
         if (GetDefruleModuleItem(theEnv, theModule) == nullptr) continue;
         EnvSetCurrentModule(theEnv, theModule);
         RemoveAllActivations(theEnv);
        }
      RestoreCurrentModule(theEnv);
      EnvClearFocusStack(theEnv);

      // All indexes are dropped in a pass of their own, before any memory is flushed, so that none
      // is left referring to a memory that has gone.
      for (long i = 0; i < data->NumberOfJoins; i++) DropJoinIndexes(theEnv, &data->JoinArray[i]);
      for (long i = 0; i < data->NumberOfJoins; i++)
        {
         FlushAlphaBetaMemory(theEnv, data->JoinArray[i].beta);
         FlushAlphaBetaMemory(theEnv, data->JoinArray[i].blockedList);
         data->JoinArray[i].beta = nullptr;
         data->JoinArray[i].blockedList = nullptr;
        }
      // The headers lie inside DefruleArray, so what they hold has to be given up before the array
      // is freed.
      for (long i = 0; i < data->NumberOfDefrules; i++)
        { UnmarkConstructHeader(theEnv, &data->DefruleArray[i].header); }
      FreeLoadedArrays(theEnv);
     }

   /* Environment teardown: the memories and agendas go back to the pools
      without bookkeeping. */
   void DeallocateDefruleBloadData(void *theEnv)
     {
      // Unlike ClearBload, this does not delete entities or activations one at a time. The order
      // still counts: indexes before memories, and agendas before ModuleArray, which holds the
      // pointers to them.
      struct defruleBinaryData *data = DefruleBinaryData(theEnv);
      for (long i = 0; i < data->NumberOfJoins; i++) DropJoinIndexes(theEnv, &data->JoinArray[i]);
      for (long i = 0; i < data->NumberOfJoins; i++)
        {
         DestroyAlphaBetaMemory(theEnv, data->JoinArray[i].beta);
         DestroyAlphaBetaMemory(theEnv, data->JoinArray[i].blockedList);
        }
      for (long i = 0; i < data->NumberOfDefruleModules; i++)
        { ReturnModuleAgenda(theEnv, &data->ModuleArray[i]); }
      FreeLoadedArrays(theEnv);
     }
  }

void DefruleBinarySetup(void *theEnv)
  {
   // The data block comes first, since every callback registered below reaches its counts and
   // arrays through it.
   AllocateEnvironmentData(theEnv, RULEBIN_DATA, sizeof(struct defruleBinaryData),
                           DeallocateDefruleBloadData);
   AddBinaryItem(theEnv, "defrule", 20, BsaveFind, BsaveExpressions, BsaveStorage, BsaveBinaryItem,
                 BloadStorage, BloadBinaryItem, ClearBload);
  }

void *BloadDefruleModuleReference(void *theEnv, int theIndex)
  {
   // Lets a saved module index be turned back into the address of its loaded rule item; it needs
   // ModuleArray to be allocated already.
   struct defruleBinaryData *data = DefruleBinaryData(theEnv);
   return BloadModuleItemReference(data->ModuleArray, data->NumberOfDefruleModules, theIndex);
  }

intBool EveryJoinHasItsRightSide(void *theEnv)
  {
   // Meaningful only once the pattern headers have been loaded. Joins from the right received
   // their right side in UpdateJoin, so a null found here is a join that no pattern's chain
   // reached. With no joins at all the answer is TRUE.
   struct defruleBinaryData *data = DefruleBinaryData(theEnv);
   for (long i = 0; i < data->NumberOfJoins; i++)
     { if (data->JoinArray[i].rightSideEntryStructure == nullptr) return FALSE; }
   return TRUE;
  }

/* The binds left of a join are those of its left input's chain, pattern
   depth - 1 of a join being its own; a not join's or a join from the
   right's own bind holds its blocker, but a not join's test reads its
   own pattern from the right-hand match. */
void LoadedJoinReads(struct joinNode *theJoin, enum joinReadPlace place, struct loadedJoinReads *reads)
  {
   // Only a join test has a right-hand match to read from; at the other places the binds of the
   // left chain are all there is.
   reads->rightMatch = (place == AT_JOIN_TEST);
   reads->patterns = 0;
   if (theJoin == nullptr) return;
   // For a join of depth 3, the left hash sees the 2 binds of its left input, while the other
   // places see 3.
   reads->patterns = (place == AT_LEFT_HASH) ? theJoin->depth - 1u : theJoin->depth;
   struct joinNode *patternJoin = theJoin;
   // Fills the headers from the join's own pattern back to the first: for depth 3 the slots 2, 1
   // and 0. All depth slots are written even for a left hash, whose pattern count is one less, so
   // the array needs room for them. JoinDepthsAgree guarantees that the chain is exactly this
   // long.
   for (unsigned p = theJoin->depth; p-- > 0; patternJoin = patternJoin->lastLevel)
     {
      VORTE_ASSERT((patternJoin != nullptr) && (patternJoin->depth == p + 1u));
      // A null header marks a bind that is no pattern's match. A not join at depth 2 gives its own
      // header in slot 1 for its own test, but null when a later join of depth 3 looks back at it.
      // For a join from the right the test also prevents the cast below from treating a join as a
      // pattern header.
      bool holdsBlocker = patternJoin->joinFromTheRight ||
                          (patternJoin->patternIsNegated && ! (reads->rightMatch && (patternJoin == theJoin)));
      reads->headers[p] = holdsBlocker ? nullptr : (struct patternNodeHeader *) patternJoin->rightSideEntryStructure;
     }
  }

void AssignBsavePatternHeaderValues(void *theEnv, FILE *fp, struct patternNodeHeader *theHeader)
  {
   // A 12-byte record: entry join at 0, right hash at 4, flags at 8, then padding.
   BsaveInteger32(fp, JoinIndex(theHeader->entryJoin));
   BsaveInteger32(fp, HashedExpressionIndex(theEnv, theHeader->rightHash));
   // Bits 3 to 5 stay zero. A single-field stop node with no slot flags gives 1 + 4 = 5.
   BsaveByte(fp, theHeader->singlefieldNode | (theHeader->multifieldNode << 1) |
                 (theHeader->stopNode << 2) | (theHeader->beginSlot << 6) | (theHeader->endSlot << 7));
   // Fills the record up to a multiple of four bytes after the single flag byte.
   BsaveZeros(fp, 3);
  }

/* The joins a pattern enters are those of its entry join's chain of right
   match nodes; none of them is entered from the right. */
intBool UpdatePatternNodeHeader(void *theEnv, const unsigned char *record,
                                struct patternNodeHeader *theHeader)
  {
   // The joins must have been decoded before this runs: it walks their links, and UpdateJoin would
   // reset the right sides that it sets.
   unsigned flags = record[8];
   InitializeAlphaMemory(theHeader);
   theHeader->singlefieldNode = flags & 1u;
   theHeader->multifieldNode = (flags >> 1) & 1u;
   theHeader->stopNode = (flags >> 2) & 1u;
   theHeader->beginSlot = (flags >> 6) & 1u;
   theHeader->endSlot = (flags >> 7) & 1u;
   theHeader->initialize = 0;
   theHeader->marked = 0;
   theHeader->entryJoin = nullptr;
   if (! BloadExpression(theEnv, BloadInteger32(record + 4), &theHeader->rightHash) ||
       ! LoadedJoin(theEnv, BloadInteger32(record), &theHeader->entryJoin))
     { return FALSE; }

   for (struct joinNode *theJoin = theHeader->entryJoin; theJoin != nullptr; theJoin = theJoin->rightMatchNode)
     {
      // A join takes its right side from one pattern only, so one already claimed, by another
      // header or by this one, fails the load. Joins set earlier in the walk keep their new right
      // side when that happens.
      if (theJoin->joinFromTheRight || (theJoin->rightSideEntryStructure != nullptr)) return FALSE;
      theJoin->rightSideEntryStructure = theHeader;
     }
   return TRUE;
  }
