/*
 * Keeps one environment's registry of pattern parsers and reserved symbols, and builds, copies,
 * converts and frees the parse nodes of rule conditions. Parsers lie both in an array, where a
 * position finds them, and in a list ordered by priority, which the entity walk follows. Fields
 * are parsed top down: RestrictionParse reads the items of a slot, ConjuctiveRestrictionParse
 * joins the terms of one item, and LiteralRestrictionParse reads one term, all three sharing the
 * caller's token. In the resulting tree an item's bottom leads to its alternatives, and right
 * links either the terms of one alternative or the items of a slot. InitializePatterns must run
 * before the functions that use the registry.
 */
#include "pattern.h"

#include <cstring>

#include "constrnt.h"
#include "cstrnutl.h"
#include "exprnops.h"
#include "exprnpsr.h"
#include "extnfunc.h"
#include "memalloc.h"
#include "pprint.h"
#include "prntutil.h"
#include "reteutil.h"
#include "router.h"
#include "utility.h"

/****************************/
/* Registry and set-up.     */
/****************************/

/* The slot's cleanup: the registry owns its parser records. */
static void DeallocatePatternData(void *theEnv)
  {
   // The array needs no pass of its own: it points at the same parser records as the list, so
   // freeing the list's chain covers both.
   struct patternData *data = PatternData(theEnv);
   ReturnStructChain(theEnv, data->ReservedSymbols);
   ReturnStructChain(theEnv, data->PatternParserList);
  }

void InitializePatterns(void *theEnv)
  {
   AllocateEnvironmentData(theEnv, PATTERN_DATA, sizeof(struct patternData), DeallocatePatternData);
  }

// On success the registry owns the record, which must be one that ReturnStructChain can free. When
// the table is full the record is untouched, the result is FALSE and the caller still owns it.
intBool AddPatternParser(void *theEnv, struct patternParser *newPtr)
  {
   struct patternData *data = PatternData(theEnv);

   if (data->PatternParserCount >= MAXIMUM_NUMBER_OF_PATTERNS) return FALSE;

   // The position is the order of registration and never follows the priority, so it stays valid
   // as a handle for GetPatternParser when later parsers are put in front of this one in the list.
   newPtr->positionInArray = data->PatternParserCount;
   data->PatternParserArray[data->PatternParserCount] = newPtr;
   data->PatternParserCount++;

   /* Descending priority; a new parser goes before those of equal
      priority. */
   struct patternParser *lastPtr = nullptr;
   struct patternParser *currentPtr = data->PatternParserList;
   // The strict comparison places equals: with priorities 20, 10 and 0 on the list, a new 10
   // passes 20, since 10 < 20, and stops before the old 10.
   while ((currentPtr != nullptr) && (newPtr->priority < currentPtr->priority))
     {
      lastPtr = currentPtr;
      currentPtr = currentPtr->next;
     }

   newPtr->next = currentPtr;
   if (lastPtr == nullptr) data->PatternParserList = newPtr;
   else lastPtr->next = newPtr;
   VORTE_ASSERT(PrioritiesDescend(data->PatternParserList));
   return TRUE;
  }

struct patternParser *FindPatternParser(void *theEnv, const char *name)
  {
   return *LinkToNamedRecord(&PatternData(theEnv)->PatternParserList, &patternParser::name, name);
  }

struct patternParser *GetPatternParser(void *theEnv, int position)
  {
   if ((position < 0) || (position >= MAXIMUM_NUMBER_OF_PATTERNS)) return nullptr;
   return PatternData(theEnv)->PatternParserArray[position];
  }

// Walks the entities of every registered parser, in list order. The two pointers are the whole
// state of the walk: begin with *theParser none and hand the same pair back on each call. At the
// end both are none, so one more call would start the walk again.
struct patternEntity *GetNextPatternEntity(void *theEnv, struct patternParser **theParser,
                                           struct patternEntity **theEntity)
  {
   if (theEntity == nullptr)
     {
      SystemError(theEnv, "PATTERN", 1);
      EnvExitRouter(theEnv, 1);
      return nullptr;
     }

   // A walk under way first asks the current parser for the entity after the last one; only when
   // that parser has no more does the loop below try the parsers after it.
   if (*theParser != nullptr)
     {
      *theEntity = (struct patternEntity *)
        (*(*theParser)->entityType->base.getNextFunction)(theEnv, *theEntity);
      if (*theEntity != nullptr) return *theEntity;
      *theParser = (*theParser)->next;
     }
   else
     {
      *theParser = PatternData(theEnv)->PatternParserList;
      *theEntity = nullptr;
     }

   // Passing no entity asks a parser for its first one. Parsers without entities are passed over
   // here, so a caller sees none only when the whole list is done.
   while (*theParser != nullptr)
     {
      *theEntity = (struct patternEntity *)
        (*(*theParser)->entityType->base.getNextFunction)(theEnv, nullptr);
      if (*theEntity != nullptr) return *theEntity;
      *theParser = (*theParser)->next;
     }

   return nullptr;
  }

// The type is a parser's position in the array, as AddPatternParser handed it out; a position that
// yields no parser makes this a no-op.
void DetachPattern(void *theEnv, int rhsType, struct patternNodeHeader *theHeader)
  {
   struct patternParser *theParser = GetPatternParser(theEnv, rhsType);
   if (theParser == nullptr) return;

   (*theParser->removePatternFunction)(theEnv, theHeader);
  }

// Gives each pattern on the bottom chain to its parser's own analysis, if it has one. The first
// analysis that returns TRUE ends the walk and its result is passed on, so later patterns are then
// not analysed.
intBool PostPatternAnalysis(void *theEnv, struct lhsParseNode *theLHS)
  {
   for (; theLHS != nullptr; theLHS = theLHS->bottom)
     {
      if ((theLHS->type != PATTERN_CE) || (theLHS->patternType == nullptr)) continue;
      if (theLHS->patternType->postAnalysisFunction == nullptr) continue;
      if ((*theLHS->patternType->postAnalysisFunction)(theEnv, theLHS)) return TRUE;
     }
   return FALSE;
  }

/****************************/
/* Reserved symbols.        */
/****************************/

void AddReservedPatternSymbol(void *theEnv, const char *theSymbol, const char *reservedBy)
  {
   struct reservedSymbol *newSymbol = get_struct(theEnv, reservedSymbol);
   // Both strings are kept by pointer and not copied, so they must live as long as the registry.
   newSymbol->theSymbol = theSymbol;
   newSymbol->reservedBy = reservedBy;
   newSymbol->next = PatternData(theEnv)->ReservedSymbols;
   PatternData(theEnv)->ReservedSymbols = newSymbol;
  }

// Tells whether a symbol is reserved against the one who asks. The party that reserved it gets
// FALSE and may use it; when either party is unnamed, the symbol counts as reserved. The newest
// entry for a symbol decides alone, because entries are added at the front and the search ends at
// the first match.
intBool ReservedPatternSymbol(void *theEnv, const char *theSymbol, const char *checkedBy)
  {
   for (struct reservedSymbol *currentSymbol = PatternData(theEnv)->ReservedSymbols;
        currentSymbol != nullptr;
        currentSymbol = currentSymbol->next)
     {
      if (std::strcmp(theSymbol, currentSymbol->theSymbol) != 0) continue;
      if ((currentSymbol->reservedBy == nullptr) || (checkedBy == nullptr)) return TRUE;
      return (std::strcmp(currentSymbol->reservedBy, checkedBy) != 0) ? TRUE : FALSE;
     }
   return FALSE;
  }

void ReservedPatternSymbolErrorMsg(void *theEnv, const char *theSymbol, const char *usedAs)
  {
   PrintErrorIDFormatted(theEnv, "PATTERN", 1, TRUE,
                         "The symbol %s has special meaning\nand may not be used as %s.\n",
                         theSymbol, usedAs);
  }

/****************************/
/* Parse nodes.             */
/****************************/

struct lhsParseNode *GetLHSParseNode(void *theEnv)
  {
   // A new node owns nothing and is linked to nothing. CopyLHSParseNode does not copy whichCE,
   // marked, right and bottom, so a copy made into a fresh node keeps the values set here for
   // them.
   struct lhsParseNode *newNode = get_struct(theEnv, lhsParseNode);

   newNode->type = UNKNOWN_TOKEN;
   newNode->value = nullptr;
   newNode->negated = FALSE;
   newNode->logical = FALSE;
   newNode->multifieldSlot = FALSE;
   newNode->bindingVariable = FALSE;
   newNode->derivedConstraints = FALSE;
   newNode->userCE = TRUE;
   newNode->whichCE = 0;
   newNode->marked = FALSE;
   newNode->withinMultifieldSlot = FALSE;
   newNode->multiFieldsBefore = 0;
   newNode->multiFieldsAfter = 0;
   newNode->singleFieldsBefore = 0;
   newNode->singleFieldsAfter = 0;
   newNode->constraints = nullptr;
   newNode->referringNode = nullptr;
   newNode->patternType = nullptr;
   newNode->pattern = -1;
   newNode->index = -1;
   newNode->slot = nullptr;
   newNode->slotNumber = -1;
   newNode->beginNandDepth = 1;
   newNode->endNandDepth = 1;
   newNode->networkTest = nullptr;
   newNode->leftHashValues = nullptr;
   newNode->rightHashValues = nullptr;
   newNode->expression = nullptr;
   newNode->userData = nullptr;
   newNode->right = nullptr;
   newNode->bottom = nullptr;
   return newNode;
  }

/* Frees what one node owns besides its links. */
static void ReturnLHSParseNodeContents(void *theEnv, struct lhsParseNode *waste)
  {
   ReturnExpression(theEnv, waste->networkTest);
   ReturnExpression(theEnv, waste->leftHashValues);
   ReturnExpression(theEnv, waste->rightHashValues);
   // A constraint record belongs to the node only when derivedConstraints is set. Otherwise it is
   // borrowed, as when RestrictionParse hands a slot's own record to a node, and freeing it here
   // would take it from its owner.
   if (waste->derivedConstraints) ReturnConstraintRecord(theEnv, waste->constraints);
   if ((waste->userData != nullptr) && (waste->patternType != nullptr) &&
       (waste->patternType->returnUserDataFunction != nullptr))
     { (*waste->patternType->returnUserDataFunction)(theEnv, waste->userData); }
  }

void ReturnLHSParseNodes(void *theEnv, struct lhsParseNode *waste)
  {
   /* The right chain is walked in a loop: it holds a pattern's fields and
      a call's arguments, which may be many. */
   while (waste != nullptr)
     {
      // The link is read before the node is freed. Only bottom and expression recurse, so the
      // depth of the stack follows the nesting of the tree and not the length of a field list.
      struct lhsParseNode *next = waste->right;
      ReturnLHSParseNodes(theEnv, waste->bottom);
      ReturnLHSParseNodes(theEnv, waste->expression);
      ReturnLHSParseNodeContents(theEnv, waste);
      rtn_struct(theEnv, lhsParseNode, waste);
      waste = next;
     }
  }

// Copies a node's contents but not its links: right and bottom of dest stay as they are, and
// connecting the copy is the caller's work. What dest held before is overwritten without being
// freed, so dest should own nothing.
void CopyLHSParseNode(void *theEnv, struct lhsParseNode *dest, struct lhsParseNode *src, int duplicate)
  {
   dest->type = src->type;
   dest->value = src->value;
   dest->negated = src->negated;
   dest->bindingVariable = src->bindingVariable;
   dest->withinMultifieldSlot = src->withinMultifieldSlot;
   dest->multifieldSlot = src->multifieldSlot;
   dest->multiFieldsBefore = src->multiFieldsBefore;
   dest->multiFieldsAfter = src->multiFieldsAfter;
   dest->singleFieldsBefore = src->singleFieldsBefore;
   dest->singleFieldsAfter = src->singleFieldsAfter;
   dest->logical = src->logical;
   dest->userCE = src->userCE;
   dest->referringNode = src->referringNode;
   dest->patternType = src->patternType;
   dest->pattern = src->pattern;
   dest->index = src->index;
   dest->slot = src->slot;
   dest->slotNumber = src->slotNumber;
   dest->beginNandDepth = src->beginNandDepth;
   dest->endNandDepth = src->endNandDepth;

   // Without duplication both nodes point at the same tests, expression and user data, so only one
   // of them may later free these. The constraint record is marked as not derived in dest, which
   // leaves its ownership with src.
   if (! duplicate)
     {
      dest->networkTest = src->networkTest;
      dest->leftHashValues = src->leftHashValues;
      dest->rightHashValues = src->rightHashValues;
      dest->userData = src->userData;
      dest->expression = src->expression;
      dest->constraints = src->constraints;
      dest->derivedConstraints = FALSE;
      return;
     }

   dest->networkTest = CopyExpression(theEnv, src->networkTest);
   dest->leftHashValues = CopyExpression(theEnv, src->leftHashValues);
   dest->rightHashValues = CopyExpression(theEnv, src->rightHashValues);
   if ((src->userData != nullptr) && (src->patternType != nullptr) &&
       (src->patternType->copyUserDataFunction != nullptr))
     { dest->userData = (*src->patternType->copyUserDataFunction)(theEnv, src->userData); }
   else
     { dest->userData = src->userData; }
   dest->expression = CopyLHSParseNodes(theEnv, src->expression);
   dest->constraints = CopyConstraintRecord(theEnv, src->constraints);
   // The copied record belongs to dest even when src only borrowed its own, so the flag follows
   // from whether there is a copy and not from src.
   dest->derivedConstraints = (dest->constraints != nullptr) ? TRUE : FALSE;
  }

// Copies a whole tree: the loop follows right, and recursion follows bottom. The expression below
// each node is copied by CopyLHSParseNode, which calls back here, so the copy can be changed or
// freed without touching the tree of nodes it came from.
struct lhsParseNode *CopyLHSParseNodes(void *theEnv, struct lhsParseNode *listOfCEs)
  {
   struct lhsParseNode *head = nullptr;
   struct lhsParseNode *last = nullptr;

   for (; listOfCEs != nullptr; listOfCEs = listOfCEs->right)
     {
      struct lhsParseNode *newNode = GetLHSParseNode(theEnv);
      CopyLHSParseNode(theEnv, newNode, listOfCEs, TRUE);
      newNode->bottom = CopyLHSParseNodes(theEnv, listOfCEs->bottom);
      if (last == nullptr) head = newNode;
      else last->right = newNode;
      last = newNode;
     }

   return head;
  }

// Turns argList into bottom and nextArg into right: for (+ ?x 3) the node of the call has ?x as
// its bottom, and ?x has 3 as its right. The expression is only read, so the caller still has to
// free it.
struct lhsParseNode *ExpressionToLHSParseNodes(void *theEnv, struct expr *expressionList)
  {
   struct lhsParseNode *head = nullptr;
   struct lhsParseNode *last = nullptr;

   for (; expressionList != nullptr; expressionList = expressionList->nextArg)
     {
      struct lhsParseNode *newNode = GetLHSParseNode(theEnv);
      newNode->type = expressionList->type;
      newNode->value = expressionList->value;
      newNode->bottom = ExpressionToLHSParseNodes(theEnv, expressionList->argList);

      /* A variable passed to an external function is known to satisfy the
         restriction of its argument position. */
      if (newNode->type == FUNCTION_CALL)
        {
         struct FunctionDefinition *theFunction = (struct FunctionDefinition *) newNode->value;
         // Argument positions count from 1, and the count moves on past arguments that are not
         // variables. In (f 3 ?x) the variable therefore gets the restriction of position 2.
         int position = 1;
         for (struct lhsParseNode *argument = newNode->bottom;
              argument != nullptr;
              argument = argument->right, position++)
           {
            if (argument->type != SINGLE_VARIABLE) continue;
            argument->constraints =
              ArgumentTypeToConstraintRecord(theEnv, GetNthRestriction(theFunction, position));
            // The record was made for this argument alone, so the node must own it or
            // ReturnLHSParseNodes would leave it behind.
            argument->derivedConstraints = TRUE;
           }
        }

      if (last == nullptr) head = newNode;
      else last->right = newNode;
      last = newNode;
     }

   return head;
  }

// The reverse of ExpressionToLHSParseNodes. Only type, value and the shape of the tree pass over;
// negation, constraints and what hangs on a node's expression field are dropped. The nodes are not
// freed.
struct expr *LHSParseNodesToExpression(void *theEnv, struct lhsParseNode *nodeList)
  {
   struct expr *head = nullptr;
   struct expr *last = nullptr;

   for (; nodeList != nullptr; nodeList = nodeList->right)
     {
      struct expr *newExpression = GenConstant(theEnv, nodeList->type, nodeList->value);
      newExpression->argList = LHSParseNodesToExpression(theEnv, nodeList->bottom);
      if (last == nullptr) head = newExpression;
      else last->nextArg = newExpression;
      last = newExpression;
     }

   return head;
  }

/****************************/
/* Field restrictions.      */
/****************************/

namespace
  {
   bool IsSymbolToken(struct token *theToken, const char *text)
     {
      // The type is tested first because the value is read as a string only when the token is a
      // symbol.
      return (theToken->type == SYMBOL) &&
             (std::strcmp(ValueToString(theToken->value), text) == 0);
     }

   /* What one node of a field contributes to the mixing check. */
   void NoteFieldKind(void *theEnv, struct lhsParseNode *theNode, bool *single, bool *multiple)
     {
      // Wildcards and predicate calls set neither flag, since they fit a field of either kind. The
      // flags are only ever set, so the caller can gather several nodes into one pair.
      if ((theNode->type == SINGLE_VARIABLE) || IsAtomType(theNode->type))
        { *single = true; }
      else if (theNode->type == MULTI_VARIABLE)
        { *multiple = true; }
      else if ((theNode->type == RETURN_VALUE_RESTRICTION) &&
               (theNode->expression != nullptr) &&
               (theNode->expression->type == FUNCTION_CALL))
        {
         // For a "=" call the kind comes from what the function is declared to return. A function
         // that may return anything sets no flag; the record is made for this check and freed
         // after it.
         struct constraintRecord *returned =
           FunctionCallToConstraintRecord(theEnv, theNode->expression->value);
         if (returned->anyAllowed) { /* neither kind */ }
         else if (returned->multifieldsAllowed) *multiple = true;
         else *single = true;
         ReturnConstraintRecord(theEnv, returned);
        }
     }
  }

/* A field may not hold both single-field and multifield constraints. */
static intBool CheckForVariableMixing(void *theEnv, struct lhsParseNode *theRestriction)
  {
   bool single = false;
   bool multiple = false;

   // The field node counts only when it binds a variable itself; otherwise it is a wildcard made
   // to hold the terms. In ?x&$?y the node ?x sets single and the term $?y sets multiple, so the
   // field is refused.
   if (theRestriction->bindingVariable) NoteFieldKind(theEnv, theRestriction, &single, &multiple);

   for (struct lhsParseNode *alternative = theRestriction->bottom;
        alternative != nullptr;
        alternative = alternative->bottom)
     {
      for (struct lhsParseNode *term = alternative; term != nullptr; term = term->right)
        { NoteFieldKind(theEnv, term, &single, &multiple); }
     }

   if (single && multiple)
     {
      PrintErrorIDFormatted(theEnv, "PATTERN", 2, TRUE,
                            "Single and multifield constraints cannot be mixed in a field constraint\n");
      return TRUE;
     }
   return FALSE;
  }

/* One term: a constant, a variable, or a ":" or "=" call, optionally
   negated. The token holds the term's first token. */
static struct lhsParseNode *LiteralRestrictionParse(void *theEnv, const char *readSource,
                                                    struct token *theToken)
  {
   struct lhsParseNode *topNode = GetLHSParseNode(theEnv);

   if (theToken->type == NOT_CONNECTIVE)
     {
      GetToken(theEnv, readSource, theToken);
      // The negation is noted on the node and the token moves on, so everything below sees the
      // term as if it had no negation sign.
      topNode->negated = TRUE;
     }

   topNode->type = theToken->type;

   // This test must come before the one for atoms: "=" and ":" arrive as symbol tokens and would
   // otherwise be taken for constants.
   if (IsSymbolToken(theToken, "=") || IsSymbolToken(theToken, ":"))
     {
      topNode->type = IsSymbolToken(theToken, "=") ? RETURN_VALUE_RESTRICTION
                                                   : PREDICATE_RESTRICTION;
      struct expr *theExpression = Function0Parse(theEnv, readSource);
      if (theExpression == nullptr)
        {
         ReturnLHSParseNodes(theEnv, topNode);
         return nullptr;
        }
      topNode->expression = ExpressionToLHSParseNodes(theEnv, theExpression);
      // The nodes are a separate tree, so the parsed expression is no longer needed. The token
      // still holds "=" or ":" here, and the caller reads the token after the call.
      ReturnExpression(theEnv, theExpression);
      return topNode;
     }

   if (IsAtomType(theToken->type) || IsVariableType(theToken->type))
     {
      topNode->value = theToken->value;
      return topNode;
     }

   SyntaxErrorMessage(theEnv, "defrule");
   ReturnLHSParseNodes(theEnv, topNode);
   return nullptr;
  }

/* One restriction: terms joined by "&" and "|". On return the token holds
   the token after the restriction. */
static struct lhsParseNode *ConjuctiveRestrictionParse(void *theEnv, const char *readSource,
                                                       struct token *theToken)
  {
   struct lhsParseNode *firstTerm = LiteralRestrictionParse(theEnv, readSource, theToken);
   if (firstTerm == nullptr) return nullptr;

   GetToken(theEnv, readSource, theToken);

   struct lhsParseNode *fieldNode;
   struct lhsParseNode *lastAlternative;
   // An unnegated variable that does not begin an alternative becomes the field node itself and
   // binds, as in ?x or ?x&~a. For ~?x, ?x|a or a constant, a wildcard is made to stand for the
   // field, with the first term below it.
   if (IsVariableType(firstTerm->type) &&
       (! firstTerm->negated) && (theToken->type != OR_CONNECTIVE))
     {
      fieldNode = firstTerm;
      fieldNode->bindingVariable = TRUE;
      lastAlternative = nullptr;
     }
   else
     {
      fieldNode = GetLHSParseNode(theEnv);
      fieldNode->type = (firstTerm->type == MULTI_VARIABLE) ? MULTI_WILDCARD : SINGLE_WILDCARD;
      fieldNode->bottom = firstTerm;
      lastAlternative = firstTerm;
     }
   // Both pointers are none for a binding variable. The first pass of the loop then hangs its term
   // below the field and sets both, so lastTerm is never followed while it is none.
   struct lhsParseNode *lastTerm = lastAlternative;
   int conjunctionTerms = 1;

   while ((theToken->type == AND_CONNECTIVE) || (theToken->type == OR_CONNECTIVE))
     {
      int connective = theToken->type;
      // Each "|" starts the count again, as the limit holds for one alternative: a&b|c&d&e counts
      // 1, 2, 1, 2, 3. A binding variable is the first term of its conjunction.
      conjunctionTerms = (connective == OR_CONNECTIVE) ? 1 : conjunctionTerms + 1;
      if (conjunctionTerms > MAXIMUM_CONJUNCTION_TERMS)
        {
         PrintErrorIDFormatted(theEnv, "PATTERN", 3, TRUE,
                               "A field constraint can join at most %d terms with &\n",
                               MAXIMUM_CONJUNCTION_TERMS);
         // All terms accepted so far hang below the field node, so freeing it frees them too. A
         // term that failed to parse has already freed itself.
         ReturnLHSParseNodes(theEnv, fieldNode);
         return nullptr;
        }

      GetToken(theEnv, readSource, theToken);
      struct lhsParseNode *nextTerm = LiteralRestrictionParse(theEnv, readSource, theToken);
      if (nextTerm == nullptr)
        {
         ReturnLHSParseNodes(theEnv, fieldNode);
         return nullptr;
        }

      // Trace of ?x&~a&~b|c: ~a becomes the bottom of ?x, ~b the right of ~a, and c the bottom of
      // ~a. Alternatives thus hang from the first term of the one before, and "&" binds tighter
      // than "|".
      if ((connective == OR_CONNECTIVE) || (lastAlternative == nullptr))
        {
         if (lastAlternative == nullptr) fieldNode->bottom = nextTerm;
         else lastAlternative->bottom = nextTerm;
         lastAlternative = nextTerm;
        }
      else
        { lastTerm->right = nextTerm; }
      lastTerm = nextTerm;

      GetToken(theEnv, readSource, theToken);
     }

   if (CheckForVariableMixing(theEnv, fieldNode))
     {
      ReturnLHSParseNodes(theEnv, fieldNode);
      return nullptr;
     }

   return fieldNode;
  }

/* Gives each item of a multifield slot, and every term below it, the
   numbers of single-field and multifield items before and after it. */
static void TallyFieldTypes(struct lhsParseNode *theRestrictions)
  {
   unsigned short totalSingleFields = 0;
   unsigned short totalMultiFields = 0;

   for (struct lhsParseNode *item = theRestrictions; item != nullptr; item = item->right)
     {
      // The type of the item's top node tells its kind, also for constants, because
      // ConjuctiveRestrictionParse puts those below a wildcard of the matching kind.
      if ((item->type == SINGLE_VARIABLE) || (item->type == SINGLE_WILDCARD)) totalSingleFields++;
      else totalMultiFields++;
     }

   unsigned short singlesBefore = 0;
   unsigned short multisBefore = 0;
   for (struct lhsParseNode *item = theRestrictions; item != nullptr; item = item->right)
     {
      bool single = (item->type == SINGLE_VARIABLE) || (item->type == SINGLE_WILDCARD);
      // The item itself counts neither before nor after. In (a ?x $?y b) there are 3 single fields
      // and 1 multifield: for $?y this gives 2 before and 3 - 2 - 0 = 1 after, with no other
      // multifield on either side.
      unsigned short singlesAfter = (unsigned short) (totalSingleFields - singlesBefore - (single ? 1 : 0));
      unsigned short multisAfter = (unsigned short) (totalMultiFields - multisBefore - (single ? 0 : 1));

      for (struct lhsParseNode *alternative = item; alternative != nullptr; alternative = alternative->bottom)
        {
         // The right link of the item itself leads to the next item of the slot, while that of a
         // term below it leads to a further "&" term. The walk therefore stops after the item's
         // own node; going on would give the counts of this item to its neighbours.
         for (struct lhsParseNode *term = alternative; term != nullptr;
              term = (term == item) ? nullptr : term->right)
           {
            term->withinMultifieldSlot = TRUE;
            term->singleFieldsBefore = singlesBefore;
            term->singleFieldsAfter = singlesAfter;
            term->multiFieldsBefore = multisBefore;
            term->multiFieldsAfter = multisAfter;
           }
        }

      if (single) singlesBefore++;
      else multisBefore++;
     }
  }

namespace
  {
   /* Replaces a record's cardinality by the range -oo to +oo. */
   void OpenCardinality(void *theEnv, struct constraintRecord *theConstraint)
     {
      // The old bounds are owned by the record and are freed before they are replaced. An item's
      // copy has the slot's cardinality, which counts the fields of the whole slot and says
      // nothing about one item.
      ReturnExpression(theEnv, theConstraint->minFields);
      ReturnExpression(theEnv, theConstraint->maxFields);
      theConstraint->minFields = GenConstant(theEnv, SYMBOL, SymbolData(theEnv)->NegativeInfinity);
      theConstraint->maxFields = GenConstant(theEnv, SYMBOL, SymbolData(theEnv)->PositiveInfinity);
     }

   /* A cardinality bound minus the number of single-field items. */
   struct expr *NarrowedBound(void *theEnv, struct expr *bound, int singleFields)
     {
      // The caller must have checked that the bound is an integer, since an infinity is a symbol.
      // With 2 single-field items a maximum of 5 leaves 3, and a minimum of 1 gives -1, which is
      // raised to 0.
      vorteInteger value = IntegerSubtract(ValueToLong(bound->value), (vorteInteger) singleFields);
      if (value < 0) value = 0;
      return GenConstant(theEnv, INTEGER, EnvAddLong(theEnv, value));
     }
  }

/* The constraint records of the items of a multifield slot. */
static void SetMultifieldItemConstraints(void *theEnv, struct lhsParseNode *items,
                                         struct constraintRecord *theConstraints,
                                         int singleFields, int multiFields)
  {
   for (struct lhsParseNode *item = items; item != nullptr; item = item->right)
     {
      struct constraintRecord *itemConstraints = nullptr;
      // Each item gets a copy of its own, because its cardinality is changed next and the slot's
      // record must stay as it is. Without a slot record, only a single-field variable gets a
      // fresh one at this point.
      if (theConstraints != nullptr)
        { itemConstraints = CopyConstraintRecord(theEnv, theConstraints); }
      else if (item->type == SINGLE_VARIABLE)
        { itemConstraints = GetConstraintRecord(theEnv); }

      if (itemConstraints != nullptr) OpenCardinality(theEnv, itemConstraints);
      item->constraints = itemConstraints;
      item->derivedConstraints = TRUE;

      if ((item->type != MULTI_VARIABLE) && (item->type != MULTI_WILDCARD)) continue;

      /* A multifield item binds a multifield value whose fields obey the
         item's record; its length is what the slot leaves to it. */
      struct constraintRecord *multiConstraints = GetConstraintRecord(theEnv);
      SetConstraintType(MULTIFIELD, multiConstraints);
      multiConstraints->singlefieldsAllowed = FALSE;
      multiConstraints->multifield = itemConstraints;

      if (theConstraints != nullptr)
        {
         // The maximum holds for each multifield item, as none can take more than the single
         // fields leave: a maximum of 6 with one single field gives 5. The others may be empty, so
         // it is not divided among them.
         if ((theConstraints->maxFields != nullptr) &&
             (theConstraints->maxFields->type == INTEGER))
           {
            ReturnExpression(theEnv, multiConstraints->maxFields);
            multiConstraints->maxFields = NarrowedBound(theEnv, theConstraints->maxFields, singleFields);
           }
         // A minimum can be placed on an item only when it is the sole multifield: a slot minimum
         // of 3 with one single field then asks 2 of it. With two such items either may be empty
         // while the other makes up the number.
         if ((multiFields == 1) && (theConstraints->minFields != nullptr) &&
             (theConstraints->minFields->type == INTEGER))
           {
            ReturnExpression(theEnv, multiConstraints->minFields);
            multiConstraints->minFields = NarrowedBound(theEnv, theConstraints->minFields, singleFields);
           }
        }
      item->constraints = multiConstraints;
     }
  }

// On entry the token holds the first token of the slot's contents. A multifield slot is read up to
// its closing parenthesis; any other slot returns after one item, with the token after that item
// left for the caller to judge. None means that an error was found, and the nodes read so far are
// freed.
struct lhsParseNode *RestrictionParse(void *theEnv, const char *readSource,
                                      struct token *theToken, int multifieldSlot,
                                      struct symbolHashNode *theSlot, int slotNumber,
                                      struct constraintRecord *theConstraints, int position)
  {
   struct lhsParseNode *topNode = nullptr;
   struct lhsParseNode *lastNode = nullptr;
   int startPosition = position;
   int singleFields = 0;
   int multiFields = 0;

   while (theToken->type != RIGHT_PAREN)
     {
      struct lhsParseNode *nextItem;
      if ((theToken->type == SINGLE_WILDCARD) || (theToken->type == MULTI_WILDCARD))
        {
         nextItem = GetLHSParseNode(theEnv);
         nextItem->type = theToken->type;
         // Reading on here matches what ConjuctiveRestrictionParse does, so on both paths the
         // token is the one after the item.
         GetToken(theEnv, readSource, theToken);
        }
      else
        {
         nextItem = ConjuctiveRestrictionParse(theEnv, readSource, theToken);
         if (nextItem == nullptr)
           {
            ReturnLHSParseNodes(theEnv, topNode);
            return nullptr;
           }
        }

      /* Items of a multifield slot are separated by one space. */
      if ((theToken->type != RIGHT_PAREN) && multifieldSlot)
        {
         PPSpaceBeforeToken(theEnv, theToken);
        }

      if ((nextItem->type == SINGLE_WILDCARD) || (nextItem->type == SINGLE_VARIABLE)) singleFields++;
      else multiFields++;

      nextItem->index = (short) position++;
      nextItem->slot = theSlot;
      nextItem->slotNumber = (short) slotNumber;

      if (! multifieldSlot)
        {
         // The slot's record is lent to the node, whose derivedConstraints stays FALSE, so freeing
         // the node leaves the record alone. A record made here for a variable is owned by the
         // node.
         if (theConstraints != nullptr)
           { nextItem->constraints = theConstraints; }
         else if (nextItem->type == SINGLE_VARIABLE)
           {
            nextItem->constraints = GetConstraintRecord(theEnv);
            nextItem->derivedConstraints = TRUE;
           }
         return nextItem;
        }

      /* A field keeps its terms below it, so the items chain through right
         without losing any. */
      VORTE_ASSERT(nextItem->right == nullptr);
      if (lastNode == nullptr) topNode = nextItem;
      else lastNode->right = nextItem;
      lastNode = nextItem;
     }

   // Only an empty single-field slot gets here, since one item would have returned above. No node
   // has been made yet, so there is nothing to free.
   if (! multifieldSlot)
     {
      SyntaxErrorMessage(theEnv, "defrule");
      return nullptr;
     }

   // Both passes need the complete list, as the bounds and the "after" numbers depend on items
   // further right. For an empty slot the list is none, both loops do nothing, and the slot node
   // below is returned without a bottom.
   SetMultifieldItemConstraints(theEnv, topNode, theConstraints, singleFields, multiFields);
   TallyFieldTypes(topNode);

   struct lhsParseNode *slotNode = GetLHSParseNode(theEnv);
   slotNode->type = MULTI_WILDCARD;
   slotNode->multifieldSlot = TRUE;
   slotNode->bottom = topNode;
   // The slot node takes the position given by the caller, which is also that of its first item,
   // because position itself has moved on with the items.
   slotNode->index = (short) startPosition;
   slotNode->slot = theSlot;
   slotNode->slotNumber = (short) slotNumber;
   // The record is again only borrowed: derivedConstraints keeps the FALSE it got in
   // GetLHSParseNode, while the items below own their copies.
   slotNode->constraints = theConstraints;
   return slotNode;
  }
