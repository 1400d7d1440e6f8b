/*
 * Parses the left side of a rule up to "=>" into a tree of lhsParseNode records, siblings chained
 * through bottom and the contents of a group hung from right. ParseRuleLHS drives it:
 * RuleBodyParse reads an optional declaration and the conditional elements, ReorderPatterns
 * rearranges the tree, and CheckRuleLimits refuses disjuncts that are too large. Nested groups
 * recurse from LHSPattern through ConnectedPatternParse and GroupPatterns back to LHSPattern.
 * Salience, auto-focus and the nesting state travel in PatternData instead of in return values, so
 * ParseRuleLHS must reset them before parsing starts. A null node does not by itself mean failure;
 * the error flag decides.
 */
#include "rulelhs.h"

#include <cstring>
#include <iterator>

#include "constrct.h"
#include "cstrcpsr.h"
#include "evaluatn.h"
#include "exprnops.h"
#include "exprnpsr.h"
#include "memalloc.h"
#include "pprint.h"
#include "prntutil.h"
#include "reorder.h"
#include "reteutil.h"
#include "router.h"
#include "ruledef.h"
#include "scanner.h"

namespace
  {
   bool IsSymbolText(struct token *theToken, const char *text)
     {
      // The type is tested first, so a string token spelled like a keyword does not match, and the
      // value is read as text only when it is a symbol.
      return (theToken->type == SYMBOL) &&
             (std::strcmp(ValueToString(theToken->value), text) == 0);
     }

   /* Frees the salience expression of a declaration that failed. */
   void DropSalienceExpression(void *theEnv)
     {
      // This uses ReturnExpression, so it fits only the linked form that the parser builds. Once
      // DeclarationParse has stored the packed copy, this function must not be called on it. The
      // pointer is cleared so that a later error path cannot free the expression twice.
      ReturnExpression(theEnv, PatternData(theEnv)->RuleSalienceExpression);
      PatternData(theEnv)->RuleSalienceExpression = nullptr;
     }
  }

// Declared ahead because the parsing is mutually recursive: GroupPatterns calls LHSPattern, which
// reaches GroupPatterns again through ConnectedPatternParse.
static struct lhsParseNode *LHSPattern(void *theEnv, const char *readSource, int terminator,
                                       const char *terminatorString, int *error,
                                       int allowDeclaration, struct token *firstToken,
                                       const char *ruleName);

void PropagatePatternType(struct lhsParseNode *theLHS, struct patternParser *theParser)
  {
   // Siblings are handled by the loop and only right and expression by recursion, so a long chain
   // of fields does not deepen the stack. The walk also covers the siblings of the node passed in,
   // so a caller that wants a single pattern marked must call before chaining it to others.
   for (; theLHS != nullptr; theLHS = theLHS->bottom)
     {
      theLHS->patternType = theParser;
      if (theLHS->right != nullptr) PropagatePatternType(theLHS->right, theParser);
      if (theLHS->expression != nullptr) PropagatePatternType(theLHS->expression, theParser);
     }
  }

/************************/
/* Declarations.        */
/************************/

/* A constant salience can be checked without evaluating anything; in
   check-syntax mode nothing else is, so that checking a text never runs its
   code. FALSE when the value could not be determined. */
static intBool SalienceValue(void *theEnv, struct expr *theExpression, const char *ruleName,
                             DATA_OBJECT *salienceValue, int *error)
  {
   // In check-syntax mode a call such as (+ 5 5) skips this branch, and the function returns FALSE
   // with the error flag untouched. ParseSalience then stops without complaint, the expression
   // stays stored and the salience keeps the 0 set by ParseRuleLHS.
   if (ConstantExpression(theExpression) || (! ConstructData(theEnv)->CheckSyntaxMode))
     {
      // An evaluation error left over from earlier work is cleared first, so that it is not taken
      // for a failure of this salience.
      SetEvaluationError(theEnv, FALSE);
      auto evaluate = [&]() { return EvaluateExpression(theEnv, theExpression, salienceValue); };
      if (EvaluateDuringConstructParse(theEnv, evaluate))
        {
         SalienceInformationError(theEnv, "defrule", ruleName);
         *error = TRUE;
        }
      // The flag is FALSE on entry, since RuleBodyParse clears it and parsing stops at the first
      // error, so the result here reflects this evaluation alone.
      return ! *error;
     }
   return FALSE;
  }

static void ParseSalience(void *theEnv, const char *readSource, const char *ruleName, int *error)
  {
   SavePPBuffer(theEnv, " ");

   struct expr *theExpression = ParseAtomOrExpression(theEnv, readSource, nullptr);
   // Stored before any check, because the error returns below do not free it. DeclarationParse
   // releases it through PatternData when the error flag is set.
   PatternData(theEnv)->RuleSalienceExpression = theExpression;
   if (theExpression == nullptr)
     {
      *error = TRUE;
      return;
     }

   DATA_OBJECT salienceValue;
   if (! SalienceValue(theEnv, theExpression, ruleName, &salienceValue, error)) return;

   // Tests the evaluated value, not the expression, so a call that yields an integer passes while
   // a float such as 10.0 is refused.
   if (salienceValue.type != INTEGER)
     {
      SalienceNonIntegerError(theEnv);
      *error = TRUE;
      return;
     }

   // The range is checked at full integer width, before the cast to int below, so a huge value
   // cannot be cut down into the valid range. Both bounds are inclusive: 10000 is accepted and
   // 10001 is refused.
   vorteInteger salience = ValueToLong(salienceValue.value);
   if ((salience > MAX_DEFRULE_SALIENCE) || (salience < MIN_DEFRULE_SALIENCE))
     {
      SalienceRangeError(theEnv, MIN_DEFRULE_SALIENCE, MAX_DEFRULE_SALIENCE);
      *error = TRUE;
      return;
     }

   /* Only a salience that can change is kept as an expression. */
   if (theExpression->type == INTEGER) DropSalienceExpression(theEnv);
   // The value is recorded in both cases. (salience 10) leaves 10 here and no expression, while
   // (salience (+ 5 5)) leaves 10 here and also keeps the call.
   PatternData(theEnv)->RuleSalience = (int) salience;
  }

static void ParseAutoFocus(void *theEnv, const char *readSource, int *error)
  {
   SavePPBuffer(theEnv, " ");

   struct token theToken;
   GetToken(theEnv, readSource, &theToken);
   if (IsSymbolText(&theToken, "TRUE")) PatternData(theEnv)->RuleAutoFocus = TRUE;
   else if (IsSymbolText(&theToken, "FALSE")) PatternData(theEnv)->RuleAutoFocus = FALSE;
   else
     {
      SyntaxErrorMessage(theEnv, "auto-focus statement");
      *error = TRUE;
     }
  }

/* One declaration: "(" has been read. A declaration may appear once. */
static void ParseOneDeclaration(void *theEnv, const char *readSource, const char *ruleName,
                                bool *salienceParsed, bool *autoFocusParsed, int *error)
  {
   struct token theToken;
   GetToken(theEnv, readSource, &theToken);
   if (IsSymbolText(&theToken, "salience"))
     {
      // The first expression is still stored when a second salience is found. It is left alone
      // here, and DeclarationParse frees it on seeing the error.
      if (*salienceParsed)
        {
         AlreadyParsedErrorMessage(theEnv, "salience declaration", nullptr);
         *error = TRUE;
        }
      else ParseSalience(theEnv, readSource, ruleName, error);
      *salienceParsed = true;
     }
   else if (IsSymbolText(&theToken, "auto-focus"))
     {
      if (*autoFocusParsed)
        {
         AlreadyParsedErrorMessage(theEnv, "auto-focus declaration", nullptr);
         *error = TRUE;
        }
      else ParseAutoFocus(theEnv, readSource, error);
      *autoFocusParsed = true;
     }
   else
     {
      SyntaxErrorMessage(theEnv, "declare statement");
      *error = TRUE;
     }
  }

/* A declare statement that is not well formed gives up its salience. */
static void DeclarationSyntaxError(void *theEnv, int *error)
  {
   DropSalienceExpression(theEnv);
   SyntaxErrorMessage(theEnv, "declare statement");
   *error = TRUE;
  }

/* (declare (salience ...) (auto-focus ...) ...): the "declare" symbol has
   been read. */
static void DeclarationParse(void *theEnv, const char *readSource, const char *ruleName, int *error)
  {
   struct token theToken;
   bool salienceParsed = false;
   bool autoFocusParsed = false;

   SavePPBuffer(theEnv, " ");
   GetToken(theEnv, readSource, &theToken);
   // An empty (declare) fails here, because the token read is then the closing parenthesis. No
   // salience has been parsed yet, so nothing has to be released.
   if (theToken.type != LEFT_PAREN)
     {
      SyntaxErrorMessage(theEnv, "declare statement");
      *error = TRUE;
      return;
     }

   // On each pass the opening parenthesis of a declaration has already been read. The pass reads
   // the declaration and its closing parenthesis, then one more token: a right parenthesis ends
   // the whole declare statement, a left one starts the next declaration, and anything else is an
   // error.
   for (;;)
     {
      ParseOneDeclaration(theEnv, readSource, ruleName, &salienceParsed, &autoFocusParsed, error);
      if (*error)
        {
         DropSalienceExpression(theEnv);
         return;
        }

      GetToken(theEnv, readSource, &theToken);
      if (theToken.type != RIGHT_PAREN)
        {
         PPSpaceBeforeToken(theEnv, &theToken);
         DeclarationSyntaxError(theEnv, error);
         return;
        }

      GetToken(theEnv, readSource, &theToken);
      if (theToken.type == RIGHT_PAREN) break;
      if (theToken.type != LEFT_PAREN)
        {
         DeclarationSyntaxError(theEnv, error);
         return;
        }
      // GetToken has already put the parenthesis in the pretty-print buffer. It is taken out and
      // written again with a space before it, which separates adjacent declarations.
      PPBackup(theEnv);
      SavePPBuffer(theEnv, " (");
     }

   // The linked expression is replaced by a packed copy and then freed. From here on the salience
   // must be released with ReturnPackedExpression, as rule deletion does with a rule's
   // dynamicSalience.
   struct expr *packed = PackExpression(theEnv, PatternData(theEnv)->RuleSalienceExpression);
   ReturnExpression(theEnv, PatternData(theEnv)->RuleSalienceExpression);
   PatternData(theEnv)->RuleSalienceExpression = packed;
  }

/************************/
/* Conditional elements. */
/************************/

/* The CEs of a group up to its terminator, chained through bottom. */
static struct lhsParseNode *GroupPatterns(void *theEnv, const char *readSource, int terminator,
                                          const char *terminatorString, int *error)
  {
   struct lhsParseNode *theNode = nullptr;
   struct lhsParseNode *lastNode = nullptr;

   for (;;)
     {
      // Declarations are not allowed here, so a null node without an error can only mean that the
      // terminator was read.
      struct lhsParseNode *newNode = LHSPattern(theEnv, readSource, terminator, terminatorString,
                                                error, FALSE, nullptr, nullptr);
      if (*error)
        {
         // The group is dropped as a whole: the CEs gathered so far are freed here and the caller
         // receives null, so it has nothing of this group left to release.
         ReturnLHSParseNodes(theEnv, theNode);
         return nullptr;
        }

      if (newNode == nullptr)
        {
         // The buffer ends with the line break added after the previous CE, followed by the
         // terminator itself. Both are removed so that a closing parenthesis sits directly behind
         // the last CE, while "=>" is given a fresh line.
         PPBackup(theEnv);
         PPBackup(theEnv);
         if (terminator != RIGHT_PAREN) PPCRAndIndent(theEnv);
         SavePPBuffer(theEnv, terminatorString);
         return theNode;
        }

      if (lastNode == nullptr) theNode = newNode;
      else lastNode->bottom = newNode;
      lastNode = newNode;

      PPCRAndIndent(theEnv);
     }
  }

// Marks a whole subtree as logical. Exists and forall need no case of their own, because
// ExpandConnectedCE has already rewritten them as not and and nodes by the time an enclosing
// logical CE is tagged.
static void TagLHSLogicalNodes(struct lhsParseNode *nodePtr)
  {
   for (; nodePtr != nullptr; nodePtr = nodePtr->bottom)
     {
      nodePtr->logical = TRUE;
      if ((nodePtr->type == AND_CE) || (nodePtr->type == OR_CE) || (nodePtr->type == NOT_CE))
        { TagLHSLogicalNodes(nodePtr->right); }
     }
  }

/* A new and, or or not node holding theCEs. */
static struct lhsParseNode *ConnectCEs(void *theEnv, unsigned short type, struct lhsParseNode *theCEs,
                                       int logical)
  {
   // The new node takes over the chain in theCEs, so freeing the node's tree later frees them too.
   // Callers must not keep using the chain as a separate list.
   struct lhsParseNode *theNode = GetLHSParseNode(theEnv);
   theNode->type = type;
   theNode->logical = logical;
   theNode->right = theCEs;
   return theNode;
  }

/* The CEs of a group as one CE: the CE itself, or an and of them. */
static struct lhsParseNode *GroupAsOneCE(void *theEnv, struct lhsParseNode *theCEs, int logical)
  {
   // The chain must hold at least one CE. ConnectedPatternParse rejects empty groups before the
   // expansion that leads here.
   if (theCEs->bottom == nullptr) return theCEs;
   return ConnectCEs(theEnv, AND_CE, theCEs, logical);
  }

namespace
  {
   /* A connected CE: its keyword, the node it makes, the name its syntax
      error gives, and what follows the keyword in the pretty-print form
      (a new line and indentation when none). */
   struct connectedCE
     {
      const char *keyword;
      unsigned short type;
      const char *errorCE;
      const char *separator;
      // Set for the logical keyword alone. Its group becomes an ordinary and, and this flag is
      // what makes ConnectedPatternParse tag the CEs inside it.
      bool logical;
     };

   // The logical entry has to stay last, because FindConnectedCE falls back on the final element.
   // A new keyword needs an entry here and also a test in LHSPattern, which decides what counts as
   // connected.
   const struct connectedCE ConnectedCEs[] =
     {
      { "or", OR_CE, "the or conditional element", "  ", false },
      { "and", AND_CE, "the and conditional element", " ", false },
      { "not", NOT_CE, "the not conditional element", " ", false },
      { "exists", EXISTS_CE, "the exists conditional element", nullptr, false },
      { "forall", FORALL_CE, "the forall conditional element", nullptr, false },
      { "logical", AND_CE, "the logical conditional element", nullptr, true }
     };

   /* The entry of a keyword that LHSPattern recognised as connected. */
   const struct connectedCE *FindConnectedCE(const char *keyword)
     {
      for (const struct connectedCE &entry : ConnectedCEs)
        { if (std::strcmp(entry.keyword, keyword) == 0) return &entry; }
      /* LHSPattern hands over these keywords only; the last is logical. */
      VORTE_ASSERT(false);
      return &ConnectedCEs[std::size(ConnectedCEs) - 1];
     }
  }

/* The node of a parsed group of CEs: exists and forall are written with
   not and and. */
static struct lhsParseNode *ExpandConnectedCE(void *theEnv, unsigned short connectorValue,
                                              struct lhsParseNode *theNode, int logical)
  {
   // With a single CE the inner and disappears: (exists A) becomes (not (not A)), and (forall A B)
   // becomes (not (and A (not B))).
   switch (connectorValue)
     {
      case EXISTS_CE:
        /* (exists A ...) is (not (not (and A ...))). */
        return ConnectCEs(theEnv, NOT_CE,
                          ConnectCEs(theEnv, NOT_CE, GroupAsOneCE(theEnv, theNode, logical), logical),
                          logical);

      case FORALL_CE:
        {
         /* (forall A B ...) is (not (and A (not (and B ...)))). */
         struct lhsParseNode *theRest = theNode->bottom;
         // A is cut off from the remaining CEs first. Otherwise B and its successors would hang
         // both from A and from the new not node, and the tree would hold them twice.
         theNode->bottom = nullptr;
         if (theRest->bottom == nullptr) theRest->logical = logical;
         theNode->bottom = ConnectCEs(theEnv, NOT_CE, GroupAsOneCE(theEnv, theRest, logical), logical);
         return ConnectCEs(theEnv, NOT_CE, ConnectCEs(theEnv, AND_CE, theNode, logical), logical);
        }

      default:
        return ConnectCEs(theEnv, connectorValue, theNode, logical);
     }
  }

/* (and ...), (or ...), (not ...), (exists ...), (forall ...) and
   (logical ...): the keyword is in theToken. */
static struct lhsParseNode *ConnectedPatternParse(void *theEnv, const char *readSource,
                                                  struct token *theToken, int *error)
  {
   // Each group level costs several nested calls, so this bounds the stack used for deeply nested
   // input. The test comes before the depth is raised, so exactly MAXIMUM_CE_NESTING levels are
   // accepted. Nothing has been changed yet, so this return has no state to restore.
   if (PatternData(theEnv)->CENestingDepth >= MAXIMUM_CE_NESTING)
     {
      PrintErrorIDFormatted(theEnv, "RULELHS", 4, TRUE,
                            "Conditional elements nested deeper than %d levels cannot be parsed.\n",
                            MAXIMUM_CE_NESTING);
      *error = TRUE;
      return nullptr;
     }

   const struct connectedCE *theCE = FindConnectedCE(ValueToString(theToken->value));
   unsigned short connectorValue = theCE->type;
   int logical = theCE->logical ? TRUE : FALSE;

   /* The CEs of the group are indented under its first one. */
   IncrementIndentDepth(theEnv, 5);
   if (theCE->separator != nullptr) SavePPBuffer(theEnv, theCE->separator);
   else PPCRAndIndent(theEnv);

   // Checked before the group is parsed, with InsideNotCE still describing the surrounding groups.
   // The indentation was already raised above and has to be lowered again before returning.
   if (PatternData(theEnv)->InsideNotCE && logical)
     {
      DecrementIndentDepth(theEnv, 5);
      PrintErrorIDFormatted(theEnv, "RULELHS", 1, TRUE,
                            "The logical CE cannot be used within a not/exists/forall CE.\n");
      *error = TRUE;
      return nullptr;
     }

   // The old value is saved because groups nest. In (not (and (not A) B)), leaving the inner not
   // must keep the flag TRUE for B, which is still inside the outer one.
   int savedInsideNotCE = PatternData(theEnv)->InsideNotCE;
   if ((connectorValue == NOT_CE) || (connectorValue == EXISTS_CE) || (connectorValue == FORALL_CE))
     { PatternData(theEnv)->InsideNotCE = TRUE; }

   // The depth, the indentation and InsideNotCE are all put back before the error flag is
   // examined, so a failed group leaves them balanced. ParseRuleLHS asserts that the depth is zero
   // when the next rule starts.
   PatternData(theEnv)->CENestingDepth++;
   struct lhsParseNode *theNode = GroupPatterns(theEnv, readSource, RIGHT_PAREN, ")", error);
   PatternData(theEnv)->CENestingDepth--;
   DecrementIndentDepth(theEnv, 5);

   PatternData(theEnv)->InsideNotCE = savedInsideNotCE;

   if (*error)
     {
      ReturnLHSParseNodes(theEnv, theNode);
      return nullptr;
     }

   if (logical) TagLHSLogicalNodes(theNode);

   // Rejects groups with the wrong number of CEs: an empty group of any kind, a not with more than
   // one CE such as (not A B), and a forall with only one. ExpandConnectedCE relies on this when
   // it takes the second CE of a forall.
   if ((theNode == nullptr) ||
       ((connectorValue == NOT_CE) && (theNode->bottom != nullptr)) ||
       ((connectorValue == FORALL_CE) && (theNode->bottom == nullptr)))
     {
      SyntaxErrorMessage(theEnv, theCE->errorCE);
      ReturnLHSParseNodes(theEnv, theNode);
      *error = TRUE;
      return nullptr;
     }

   /* A group of one CE is that CE. */
   if (((connectorValue == AND_CE) || (connectorValue == OR_CE)) && (theNode->bottom == nullptr))
     {
      theNode->logical = logical;
      return theNode;
     }

   return ExpandConnectedCE(theEnv, connectorValue, theNode, logical);
  }

/* A pattern whose first field, a symbol, is in theToken. */
static struct lhsParseNode *SimplePatternParse(void *theEnv, const char *readSource,
                                               struct token *theToken, int *error)
  {
   if (theToken->type != SYMBOL)
     {
      SyntaxErrorMessage(theEnv, "the first field of a pattern");
      *error = TRUE;
      return nullptr;
     }
   // These two symbols are refused before any pattern parser is asked, so no parser can claim them
   // as the name of a pattern.
   if (IsSymbolText(theToken, "=") || IsSymbolText(theToken, ":"))
     {
      SyntaxErrorMessage(theEnv, "the field field of a pattern");
      *error = TRUE;
      return nullptr;
     }

   // The first parser that recognizes the symbol gets the pattern, so the order of the list
   // decides when several would accept it. There is no second attempt: if the chosen parser fails,
   // the pattern fails.
   for (struct patternParser *tempParser = PatternData(theEnv)->PatternParserList;
        tempParser != nullptr;
        tempParser = tempParser->next)
     {
      // The result is more than a yes or no for this code: the same value is handed on to the
      // parse function below.
      int recognized = (*tempParser->recognizeFunction)((struct symbolHashNode *) theToken->value);
      if (! recognized) continue;

      struct lhsParseNode *theNode = GetLHSParseNode(theEnv);
      theNode->type = PATTERN_CE;
      theNode->patternType = tempParser;
      theNode->right = (*tempParser->parseFunction)(theEnv, readSource, theToken, recognized);
      if (theNode->right == nullptr)
        {
         *error = TRUE;
         ReturnLHSParseNodes(theEnv, theNode);
         return nullptr;
        }
      // Done while the node is not yet chained to other CEs, so the type reaches this pattern's
      // own fields and expressions only.
      PropagatePatternType(theNode, tempParser);
      return theNode;
     }

   *error = TRUE;
   SyntaxErrorMessage(theEnv, "the field field of a pattern");
   return nullptr;
  }

/* ?var <- pattern: the variable has been read. */
static struct lhsParseNode *AssignmentParse(void *theEnv, const char *readSource,
                                            struct symbolHashNode *factAddress, int *error)
  {
   // InsideNotCE is also set within exists and forall, so a binding is refused there as well, at
   // any depth below them.
   if (PatternData(theEnv)->InsideNotCE)
     {
      PrintErrorIDFormatted(theEnv, "RULELHS", 2, TRUE,
                            "A pattern CE cannot be bound to a pattern-address within a not CE\n");
      *error = TRUE;
      return nullptr;
     }

   struct token theToken;
   SavePPBuffer(theEnv, " ");
   GetToken(theEnv, readSource, &theToken);
   if (! IsSymbolText(&theToken, "<-"))
     {
      SyntaxErrorMessage(theEnv, "binding patterns");
      *error = TRUE;
      return nullptr;
     }

   SavePPBuffer(theEnv, " ");
   GetToken(theEnv, readSource, &theToken);
   if (theToken.type != LEFT_PAREN)
     {
      SyntaxErrorMessage(theEnv, "binding patterns");
      *error = TRUE;
      return nullptr;
     }

   GetToken(theEnv, readSource, &theToken);
   struct lhsParseNode *theNode = SimplePatternParse(theEnv, readSource, &theToken, error);
   if (*error)
     {
      ReturnLHSParseNodes(theEnv, theNode);
      return nullptr;
     }

   // The variable goes on the pattern's top node, and this is set only after the pattern has
   // parsed.
   theNode->value = factAddress;
   return theNode;
  }

/* (test call): the "test" symbol has been read. */
static struct lhsParseNode *TestPattern(void *theEnv, const char *readSource, int *error)
  {
   SavePPBuffer(theEnv, " ");

   struct expr *theExpression = Function0Parse(theEnv, readSource);
   if (theExpression == nullptr)
     {
      *error = TRUE;
      return nullptr;
     }

   struct lhsParseNode *theNode = GetLHSParseNode(theEnv);
   theNode->type = TEST_CE;
   // The parse nodes are built from the expression, which is then freed, so from here on the CE
   // has to be released through ReturnLHSParseNodes alone.
   theNode->expression = ExpressionToLHSParseNodes(theEnv, theExpression);
   ReturnExpression(theEnv, theExpression);

   struct token theToken;
   GetToken(theEnv, readSource, &theToken);
   if (theToken.type != RIGHT_PAREN)
     {
      SyntaxErrorMessage(theEnv, "test conditional element");
      *error = TRUE;
      ReturnLHSParseNodes(theEnv, theNode);
      return nullptr;
     }

   return theNode;
  }

/* One CE, or none at the group's terminator or after a declaration. */
static struct lhsParseNode *LHSPattern(void *theEnv, const char *readSource, int terminator,
                                       const char *terminatorString, int *error,
                                       int allowDeclaration, struct token *firstToken,
                                       const char *ruleName)
  {
   struct token theToken;
   // RuleBodyParse passes in the first token because it had to look at it for "=>". Reading
   // another one here would lose it.
   if (firstToken == nullptr) GetToken(theEnv, readSource, &theToken);
   else CopyToken(&theToken, firstToken);

   struct lhsParseNode *theNode;
   if (theToken.type == LEFT_PAREN)
     {
      GetToken(theEnv, readSource, &theToken);
      if (theToken.type != SYMBOL)
        {
         SyntaxErrorMessage(theEnv, "the first field of a pattern");
         *error = TRUE;
         return nullptr;
        }

      // When declarations are not allowed, "declare" matches none of the keywords below and is
      // handed to SimplePatternParse like any other first field. That is the case for every CE
      // after the first and for those in nested groups.
      if (allowDeclaration && IsSymbolText(&theToken, "declare"))
        {
         if (ruleName == nullptr) SystemError(theEnv, "RULELHS", 1);
         DeclarationParse(theEnv, readSource, (ruleName != nullptr) ? ruleName : "", error);
         theNode = nullptr;
        }
      else if (IsSymbolText(&theToken, "test"))
        { theNode = TestPattern(theEnv, readSource, error); }
      else if (IsSymbolText(&theToken, "and") || IsSymbolText(&theToken, "logical") ||
               IsSymbolText(&theToken, "not") || IsSymbolText(&theToken, "exists") ||
               IsSymbolText(&theToken, "forall") || IsSymbolText(&theToken, "or"))
        { theNode = ConnectedPatternParse(theEnv, readSource, &theToken, error); }
      else
        { theNode = SimplePatternParse(theEnv, readSource, &theToken, error); }
     }
   else if (theToken.type == SINGLE_VARIABLE)
     { theNode = AssignmentParse(theEnv, readSource, (struct symbolHashNode *) theToken.value, error); }
   else if ((theToken.type == terminator) &&
            (std::strcmp(theToken.printForm, terminatorString) == 0))
     { return nullptr; }
   else
     {
      // A terminator must match in both type and text. Inside a nested group the terminator is the
      // right parenthesis, so a "=>" before the group is closed ends up here as a syntax error.
      SyntaxErrorMessage(theEnv, "defrule");
      *error = TRUE;
      return nullptr;
     }

   if (*error)
     {
      ReturnLHSParseNodes(theEnv, theNode);
      return nullptr;
     }
   return theNode;
  }

/* The CEs up to "=>"; the first may be a declaration. */
static struct lhsParseNode *RuleBodyParse(void *theEnv, const char *readSource, struct token *theToken,
                                          const char *ruleName, int *error)
  {
   *error = FALSE;

   // A rule without conditional elements yields null with no error. ParseRuleLHS still passes that
   // null to ReorderPatterns, which must turn it into a real tree, because CheckRuleLimits reads
   // its type at once.
   if (IsSymbolText(theToken, "=>")) return nullptr;

   struct lhsParseNode *theNode = LHSPattern(theEnv, readSource, SYMBOL, "=>", error, TRUE,
                                             theToken, ruleName);
   if (*error)
     {
      ReturnLHSParseNodes(theEnv, theNode);
      return nullptr;
     }

   PPCRAndIndent(theEnv);

   struct lhsParseNode *otherNodes = GroupPatterns(theEnv, readSource, SYMBOL, "=>", error);
   if (*error)
     {
      ReturnLHSParseNodes(theEnv, theNode);
      return nullptr;
     }

   // The first element was a declaration, whose results are already in PatternData, so the tree
   // starts with the CEs that follow it.
   if (theNode == nullptr) return otherNodes;
   theNode->bottom = otherNodes;
   return theNode;
  }

/*****************************/
/* Limits of the rule records. */
/*****************************/

/* The joins that a disjunct needs: one per pattern and one per nested group
   that closes. */
static int DisjunctJoinCount(struct lhsParseNode *disjunct)
  {
   int joins = 0;
   for (struct lhsParseNode *theCE = disjunct->right; theCE != nullptr; theCE = theCE->bottom)
     {
      if (theCE->type == PATTERN_CE) joins++;
      // Counts every group that ends at this CE. One whose depth goes from 3 at its beginning to 1
      // at its end closes two groups and adds two joins, besides the one for a pattern.
      if (theCE->endNandDepth < theCE->beginNandDepth) joins += theCE->beginNandDepth - theCE->endNandDepth;
     }
   /* Reordering gave every disjunct a pattern to start from. */
   VORTE_ASSERT(joins >= 1);
   return joins;
  }

static int DisjunctUserCECount(struct lhsParseNode *disjunct)
  {
   int count = 0;
   for (struct lhsParseNode *theCE = disjunct->right; theCE != nullptr; theCE = theCE->bottom)
     { if (theCE->userCE) count++; }
   return count;
  }

/* CE numbers and join depths have fixed widths: a disjunct that exceeds
   them is refused rather than numbered wrongly. */
static intBool CheckRuleLimits(void *theEnv, struct lhsParseNode *theLHS, const char *ruleName)
  {
   // An or at the top holds the disjuncts in its right chain. Any other top node is itself the
   // single disjunct, and the loop then runs once without following its bottom.
   struct lhsParseNode *disjunct = (theLHS->type == OR_CE) ? theLHS->right : theLHS;
   for (; disjunct != nullptr; disjunct = (theLHS->type == OR_CE) ? disjunct->bottom : nullptr)
     {
      // A disjunct exactly at either limit passes. These counts read depths and flags from the
      // reordered tree, so this check has to come after ReorderPatterns.
      if ((DisjunctUserCECount(disjunct) > MAXIMUM_CE_NUMBER) ||
          (DisjunctJoinCount(disjunct) > MAXIMUM_JOIN_DEPTH))
        {
         PrintErrorIDFormatted(theEnv, "RULELHS", 3, TRUE,
                               "Rule %s is too large: each of its disjuncts may hold at most %d "
                               "conditional elements and %d patterns and nested groups.\n",
                               ruleName, MAXIMUM_CE_NUMBER, MAXIMUM_JOIN_DEPTH);
         return FALSE;
        }
     }
   return TRUE;
  }

// Returns null only on failure. On success the caller owns the returned tree and finds the
// salience, its expression if one was kept, and the auto-focus setting in PatternData, where they
// stay until the next call resets them.
struct lhsParseNode *ParseRuleLHS(void *theEnv, const char *readSource, struct token *theToken,
                                  const char *ruleName)
  {
   // These are the values of a rule without a declaration. Without the reset, such a rule would
   // take over the settings of the rule parsed before it.
   PatternData(theEnv)->RuleSalience = 0;
   PatternData(theEnv)->RuleAutoFocus = FALSE;
   PatternData(theEnv)->RuleSalienceExpression = nullptr;
   PatternData(theEnv)->InsideNotCE = FALSE;
   VORTE_ASSERT(PatternData(theEnv)->CENestingDepth == 0);

   SetIndentDepth(theEnv, 3);

   int error;
   struct lhsParseNode *theLHS = RuleBodyParse(theEnv, readSource, theToken, ruleName, &error);
   PatternData(theEnv)->InsideNotCE = FALSE;
   if (error) return nullptr;

   theLHS = ReorderPatterns(theEnv, theLHS, &error);
   if (error) return nullptr;

   if (! CheckRuleLimits(theEnv, theLHS, ruleName))
     {
      ReturnLHSParseNodes(theEnv, theLHS);
      return nullptr;
     }

   return theLHS;
  }
