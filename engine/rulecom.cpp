/*
 * Registers the rule commands for running, focus, breakpoints, dependencies and strategy, and
 * implements the join hashing setting and the match listings. A listing command resolves its rule
 * argument and calls the host function, which goes through the rule's disjuncts and then the
 * agenda. Each part of the output is a MatchListing section: the caller supplies a loop that feeds
 * it partial matches, and a false result means execution was halted and ends the listing. Both
 * listing commands share this walk, and a flag in the listing decides between printing the matches
 * and printing their number.
 */
#include "rulecom.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "agenda.h"
#include "argacces.h"
#include "crstrtgy.h"
#include "engine.h"
#include "extnfunc.h"
#include "incrrset.h"
#include "lgcldpnd.h"
#include "router.h"
#include "ruledef.h"

void DefruleCommands(void *theEnv)
  {
   // A star in a restriction string leaves that bound open: "*1i" sets no minimum and a maximum of
   // one, while "1*w" asks for at least one argument and sets no maximum.
   DEFINE_FUNCTION(theEnv, "run", 'v', RunCommand, "*1i");
   DEFINE_FUNCTION(theEnv, "halt", 'v', HaltCommand, "00");
   DEFINE_FUNCTION(theEnv, "focus", 'b', FocusCommand, "1*w");
   DEFINE_FUNCTION(theEnv, "clear-focus-stack", 'v', ClearFocusStackCommand, "00");
   DEFINE_FUNCTION(theEnv, "get-focus-stack", 'm', GetFocusStackFunction, "00");
   DEFINE_FUNCTION(theEnv, "pop-focus", 'w', PopFocusFunction, "00");
   DEFINE_FUNCTION(theEnv, "get-focus", 'w', GetFocusFunction, "00");
   DEFINE_FUNCTION(theEnv, "set-break", 'v', SetBreakCommand, "11w");
   DEFINE_FUNCTION(theEnv, "remove-break", 'v', RemoveBreakCommand, "*1w");
   DEFINE_FUNCTION(theEnv, "show-breaks", 'v', ShowBreaksCommand, "01w");
   DEFINE_FUNCTION(theEnv, "matches", 'v', MatchesCommand, "11w");
   DEFINE_FUNCTION(theEnv, "matches-count", 'v', MatchesCountCommand, "11w");
   DEFINE_FUNCTION(theEnv, "list-focus-stack", 'v', ListFocusStackCommand, "00");
   DEFINE_FUNCTION(theEnv, "dependencies", 'v', DependenciesCommand, "11h");
   DEFINE_FUNCTION(theEnv, "dependents", 'v', DependentsCommand, "11h");
   DEFINE_FUNCTION(theEnv, "get-incremental-reset", 'b', GetIncrementalResetCommand, "00");
   DEFINE_FUNCTION(theEnv, "set-incremental-reset", 'b', SetIncrementalResetCommand, "11");
   DEFINE_FUNCTION(theEnv, "get-join-hashing", 'b', GetJoinHashingCommand, "00");
   DEFINE_FUNCTION(theEnv, "set-join-hashing", 'b', SetJoinHashingCommand, "11");
   DEFINE_FUNCTION(theEnv, "get-strategy", 'w', GetStrategyCommand, "00");
   DEFINE_FUNCTION(theEnv, "set-strategy", 'w', SetStrategyCommand, "11w");
  }

/********************/
/* Join hashing     */
/********************/

intBool EnvGetJoinHashing(void *theEnv)
  { return DefruleData(theEnv)->JoinHashing; }

// Returns -1 when rules exist and the setting is left alone, otherwise the previous setting. As -1
// is nonzero, callers have to compare against it before reading the result as a truth value.
intBool EnvSetJoinHashing(void *theEnv, intBool value)
  {
   if (AnyRulesDefined(theEnv)) return -1;
   return std::exchange(DefruleData(theEnv)->JoinHashing, value);
  }

int GetJoinHashingCommand(void *theEnv)
  {
   EnvArgCountCheck(theEnv, "get-join-hashing", EXACTLY, 0);
   return EnvGetJoinHashing(theEnv);
  }

int SetJoinHashingCommand(void *theEnv)
  {
   // The shared command receives the field's address and the refusal message, so this path does
   // not pass through EnvSetJoinHashing.
   return SetRuleSettingCommand(theEnv, "set-join-hashing", "RULECOM",
                                "The join hashing behavior cannot be changed with rules loaded.\n",
                                &DefruleData(theEnv)->JoinHashing);
  }

/********************/
/* Matches          */
/********************/

namespace
  {
   /* One listing of matches or matches-count: each heading is followed by
      its matches, one a line, or " None"; or by ": " and their count. The
      listing stops without further output once execution is halted. */
   class MatchListing
     {
      public:
         MatchListing(void *env, bool counting) : theEnv(env), countOnly(counting) {}

         /* FALSE when execution was halted. */
         template <typename MatchVisitor>
         bool Section(const char *heading, MatchVisitor forEachMatch)
           {
            // Tested before the heading, so a halt between two sections leaves no heading without
            // content.
            if (GetHaltExecution(theEnv)) return false;
            EnvPrintRouter(theEnv, WDISPLAY, heading);

            long count = 0;
            // The loop over the matches belongs to the caller and cannot be left from inside the
            // callback. Once this is set, the remaining calls return at once.
            bool halted = false;
            forEachMatch([&](struct partialMatch *theMatch)
              {
               if (halted) return;
               count++;
               // Counting returns before the halt test, so a count that has begun is completed and
               // printed; a halt then takes effect at the next section.
               if (countOnly) return;
               if (GetHaltExecution(theEnv))
                 {
                  halted = true;
                  return;
                 }
               PrintPartialMatch(theEnv, WDISPLAY, theMatch);
               EnvPrintRouter(theEnv, WDISPLAY, "\n");
              });
            if (halted) return false;

            if (countOnly)
              {
               // A count of 3 completes the line as "Matches for Pattern 1: 3". Even a 64-bit
               // number of 20 characters needs only 24 bytes here, terminator included.
               char buffer[32];
               std::snprintf(buffer, sizeof(buffer), ": %ld\n", count);
               EnvPrintRouter(theEnv, WDISPLAY, buffer);
              }
            else if (count == 0) EnvPrintRouter(theEnv, WDISPLAY, " None\n");
            return true;
           }

         bool CountOnly() const { return countOnly; }

      private:
         void *theEnv;
         bool countOnly;
     };

   /* The headings end with a newline when matches follow them. */
   std::string Heading(const MatchListing &listing, const char *text, long number)
     {
      // A negative number means the heading has none, as with "Activations". The longest text
      // passed, "Partial matches for CEs 1 - ", has 28 characters and leaves 36 bytes for the
      // number and terminator.
      char buffer[64];
      if (number < 0) std::snprintf(buffer, sizeof(buffer), "%s", text);
      else std::snprintf(buffer, sizeof(buffer), "%s%ld", text, number);
      std::string heading(buffer);
      if (! listing.CountOnly()) heading += "\n";
      return heading;
     }

   /* The pattern node headers of a disjunct's patterns, pattern 1 first:
      joins from the right lead into their nested group and take no
      number. */
   std::vector<struct patternNodeHeader *> DisjunctPatterns(struct defrule *theDisjunct)
     {
      // Filled from the back, because the joins are walked from last to first: with three patterns
      // position starts at 3, the last pattern lands in slot 2 and the first in slot 0.
      std::vector<struct patternNodeHeader *> headers(GetPatternNumberFromJoin(theDisjunct->lastJoin));
      size_t position = headers.size();
      for (struct joinNode *theJoin = theDisjunct->lastJoin; theJoin != nullptr; )
        {
         if (theJoin->joinFromTheRight)
           {
            // position stays as it is, since this join brings in no pattern of its own. The walk
            // goes on at the join on its right side instead of at lastLevel.
            theJoin = (struct joinNode *) theJoin->rightSideEntryStructure;
            continue;
           }
         // Both assertions tie the walk to GetPatternNumberFromJoin: one join too many trips this
         // one, and one too few leaves position above 0 at the end.
         VORTE_ASSERT(position > 0);
         headers[--position] = (struct patternNodeHeader *) theJoin->rightSideEntryStructure;
         theJoin = theJoin->lastLevel;
        }
      VORTE_ASSERT(position == 0);
      return headers;
     }

   bool ListDisjunct(MatchListing &listing, struct defrule *theDisjunct)
     {
      std::vector<struct patternNodeHeader *> headers = DisjunctPatterns(theDisjunct);
      for (size_t j = 0; j < headers.size(); j++)
        {
         std::string heading = Heading(listing, "Matches for Pattern ", (long) (j + 1));
         bool completed = listing.Section(heading.c_str(), [&](auto visit)
           {
            // A pattern's matches are spread over several hashed memories, so each memory of the
            // node has to be visited, and within it the whole chain of matches.
            for (struct alphaMemoryHash *theMemory = headers[j]->firstHash; theMemory != nullptr; theMemory = theMemory->nextHash)
              {
               for (struct partialMatch *theMatch = theMemory->alphaMemory; theMatch != nullptr; theMatch = theMatch->nextInMemory)
                 { visit(theMatch); }
              }
           });
         if (! completed) return false;
        }

      // Sized one above the last depth so that a depth can serve as index: a last join at depth 3
      // gives 4 slots. This walk follows lastLevel only, unlike DisjunctPatterns, so a nested
      // group counts as a single step.
      std::vector<struct joinNode *> joinsByDepth(theDisjunct->lastJoin->depth + 1, nullptr);
      for (struct joinNode *theJoin = theDisjunct->lastJoin; theJoin != nullptr; theJoin = theJoin->lastLevel)
        { joinsByDepth[theJoin->depth] = theJoin; }

      // Starts at 2 because a single CE combines nothing. Depth 3 gives sections "1 - 2" and "1 -
      // 3", and a disjunct whose last join has depth 1 gets none.
      for (size_t k = 2; k < joinsByDepth.size(); k++)
        {
         std::string heading = Heading(listing, "Partial matches for CEs 1 - ", (long) k);
         bool completed = listing.Section(heading.c_str(), [&](auto visit)
           {
            // Blocked matches stay in the join's memory, so they have to be filtered out here to
            // be neither printed nor counted.
            for (struct partialMatch *theMatch = joinsByDepth[k]->beta; theMatch != nullptr; theMatch = theMatch->nextInMemory)
              { if (! theMatch->blocked) visit(theMatch); }
           });
         if (! completed) return false;
        }
      return true;
     }

   void ListRuleMatches(void *theEnv, struct defrule *theRule, bool countOnly)
     {
      MatchListing listing(theEnv, countOnly);

      // Pattern and CE numbers begin again with each disjunct. A halt in one of them ends the
      // whole listing, activations included.
      for (struct defrule *theDisjunct = theRule; theDisjunct != nullptr; theDisjunct = theDisjunct->disjunct)
        { if (! ListDisjunct(listing, theDisjunct)) return; }

      std::string heading = Heading(listing, "Activations", -1);
      listing.Section(heading.c_str(), [&](auto visit)
        {
         for (struct activation *agendaPtr = (struct activation *) EnvGetNextActivation(theEnv, nullptr);
              agendaPtr != nullptr;
              agendaPtr = (struct activation *) EnvGetNextActivation(theEnv, agendaPtr))
           {
            // The activation may belong to any disjunct, each a defrule of its own, so comparing
            // rule pointers would find only those of the first. The disjuncts share their name,
            // and equal names share one symbol, so comparing the name pointers is enough.
            if (agendaPtr->theRule->header.name == theRule->header.name) visit(agendaPtr->basis);
           }
        });
     }
  }

// Expects the first disjunct, since the listing follows the chain onwards from it. The result is
// TRUE even when a halt cut the listing short.
intBool EnvMatches(void *theEnv, void *theRule)
  {
   ListRuleMatches(theEnv, (struct defrule *) theRule, false);
   return TRUE;
  }

intBool EnvMatchesCount(void *theEnv, void *theRule)
  {
   ListRuleMatches(theEnv, (struct defrule *) theRule, true);
   return TRUE;
  }

void MatchesCommand(void *theEnv)
  {
   // A null result means there is no rule to list, and the command ends without a listing.
   void *rulePtr = DefruleArgument(theEnv, "matches");
   if (rulePtr != nullptr) EnvMatches(theEnv, rulePtr);
  }

void MatchesCountCommand(void *theEnv)
  {
   void *rulePtr = DefruleArgument(theEnv, "matches-count");
   if (rulePtr != nullptr) EnvMatchesCount(theEnv, rulePtr);
  }
