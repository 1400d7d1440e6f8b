#ifndef VORTE_PATTERN_H
#define VORTE_PATTERN_H

/*
 * The pattern-parser registry and the parse nodes of rule conditions.
 *
 * Rule conditions match several kinds of pattern entities (facts, instances).
 * Neither the rule parser nor the join builder knows these kinds: each kind
 * registers one patternParser record, a table of functions that recognises
 * its patterns, parses them into parse nodes, generates the tests evaluated
 * by the pattern and join networks, and places and removes patterns in its
 * own pattern network. The registry owns the records it is given and frees
 * them with the environment.
 *
 * This module also holds the reserved pattern symbols (the CE keywords), the
 * lhsParseNode record in which a rule condition is held while it is
 * compiled, with its helpers, and the field-restriction parser that every
 * pattern parser uses for the value of a field or slot.
 */

#include <cstdio>

#include "envrnmnt.h"
#include "evaluatn.h"
#include "expressn.h"
#include "scanner.h"
#include "symbol.h"

struct constraintRecord;
struct patternNodeHeader;
struct patternEntity;

/* The registry holds at most this many pattern kinds. */
#define MAXIMUM_NUMBER_OF_PATTERNS 8

struct lhsParseNode;

struct patternParser
  {
   const char *name;
   struct patternEntityRecord *entityType;
   int positionInArray;
   int (*recognizeFunction)(struct symbolHashNode *);
   struct lhsParseNode *(*parseFunction)(void *, const char *, struct token *, int);
   int (*postAnalysisFunction)(void *, struct lhsParseNode *);
   struct patternNodeHeader *(*addPatternFunction)(void *, struct lhsParseNode *);
   /* Empties the node's alpha memory, once the entities it holds have
      forgotten their matches of the node, and frees what no other pattern
      uses. */
   void (*removePatternFunction)(void *, struct patternNodeHeader *);
   struct expr *(*genJNConstantFunction)(void *, struct lhsParseNode *);
   int (*replaceGetJNValueFunction)(void *, struct expr *, struct lhsParseNode *, int);
   struct expr *(*genGetJNValueFunction)(void *, struct lhsParseNode *);
   struct expr *(*genCompareJNValuesFunction)(void *, struct lhsParseNode *, struct lhsParseNode *);
   struct expr *(*genPNConstantFunction)(void *, struct lhsParseNode *);
   int (*replaceGetPNValueFunction)(void *, struct expr *, struct lhsParseNode *);
   struct expr *(*genGetPNValueFunction)(void *, struct lhsParseNode *);
   struct expr *(*genComparePNValuesFunction)(void *, struct lhsParseNode *, struct lhsParseNode *);
   void (*returnUserDataFunction)(void *, void *);
   void *(*copyUserDataFunction)(void *, void *);
   void (*markIRPatternFunction)(void *, struct patternNodeHeader *, int);
   void (*incrementalResetFunction)(void *);
   struct lhsParseNode *(*initialPatternFunction)(void *);
   void (*codeReferenceFunction)(void *, void *, FILE *, int, int);
   int priority;
   struct patternParser *next;
  };

/* A pattern symbol reserved for everybody (reservedBy none) or for every
   kind but the one named. */
struct reservedSymbol
  {
   const char *theSymbol;
   const char *reservedBy;
   struct reservedSymbol *next;
  };

/*
 * One node of a parsed rule condition. What right and bottom link depends on
 * the node's place:
 * - CE lists are chained through bottom; an and, or or not CE holds its
 *   first CE in right;
 * - a pattern CE holds its first field or slot in right, and the fields and
 *   slots of one pattern are chained through right;
 * - a field chains its or-alternatives through bottom (from its own bottom)
 *   and the &-terms of one alternative through right; a field whose first
 *   term is a plain variable is that variable (bindingVariable), otherwise
 *   it is a wildcard whose bottom is the first alternative;
 * - a multifield slot (multifieldSlot) holds its items in bottom, chained
 *   through right;
 * - an expression held as nodes: a call holds its first argument in bottom,
 *   and arguments are chained through right.
 */
struct lhsParseNode
  {
   unsigned short type;
   void *value;
   unsigned int negated : 1;
   unsigned int logical : 1;
   unsigned int multifieldSlot : 1;
   unsigned int bindingVariable : 1;
   unsigned int derivedConstraints : 1;
   unsigned int userCE : 1;
   unsigned int whichCE : 7;
   unsigned int marked : 1;
   unsigned int withinMultifieldSlot : 1;
   unsigned short multiFieldsBefore;
   unsigned short multiFieldsAfter;
   unsigned short singleFieldsBefore;
   unsigned short singleFieldsAfter;
   struct constraintRecord *constraints;
   struct lhsParseNode *referringNode;
   struct patternParser *patternType;
   short pattern;
   short index;
   struct symbolHashNode *slot;
   short slotNumber;
   int beginNandDepth;
   int endNandDepth;
   struct expr *networkTest;
   struct expr *leftHashValues;
   struct expr *rightHashValues;
   struct lhsParseNode *expression;
   void *userData;
   struct lhsParseNode *right;
   struct lhsParseNode *bottom;
  };

/* The largest CE number that whichCE holds. */
#define MAXIMUM_CE_NUMBER 127

struct variableMentions;

struct patternData
  {
   struct patternParser *PatternParserList;
   struct patternParser *PatternParserArray[MAXIMUM_NUMBER_OF_PATTERNS];
   int PatternParserCount;
   struct reservedSymbol *ReservedSymbols;
   /* Scratch state of the defrule parser. */
   int InsideNotCE;
   /* How many connected CEs enclose the one being parsed. */
   int CENestingDepth;
   int RuleSalience;
   int RuleAutoFocus;
   struct expr *RuleSalienceExpression;
   /* The variables each CE of the conditions being analysed names, while
      they are (analysis). */
   struct variableMentions *AnalysisMentions;
  };

inline struct patternData *PatternData(void *theEnv)
  { return (struct patternData *) GetEnvironmentData(theEnv, PATTERN_DATA); }

void InitializePatterns(void *theEnv);

/* Registry. AddPatternParser answers FALSE when the registry is full. */
intBool AddPatternParser(void *theEnv, struct patternParser *newPtr);
struct patternParser *FindPatternParser(void *theEnv, const char *name);
struct patternParser *GetPatternParser(void *theEnv, int position);
/* Enumerates every entity of every registered kind: start with both
   variables empty; none after the last. */
struct patternEntity *GetNextPatternEntity(void *theEnv, struct patternParser **theParser,
                                           struct patternEntity **theEntity);
/* A pattern no join enters any more leaves its kind's network. */
void DetachPattern(void *theEnv, int rhsType, struct patternNodeHeader *theHeader);
/* TRUE when a post-analysis function reported an error. */
intBool PostPatternAnalysis(void *theEnv, struct lhsParseNode *theLHS);

/* Reserved symbols. */
void AddReservedPatternSymbol(void *theEnv, const char *theSymbol, const char *reservedBy);
intBool ReservedPatternSymbol(void *theEnv, const char *theSymbol, const char *checkedBy);
void ReservedPatternSymbolErrorMsg(void *theEnv, const char *theSymbol, const char *usedAs);

/* The terms of a field restriction joined by "&" in a row form one chain,
   which the analysis of the rule walks recursively: a run of more than
   this many is refused with [PATTERN3] before that walk can exhaust the
   native stack. */
#define MAXIMUM_CONJUNCTION_TERMS 1000

/* Field restrictions: none after an error was reported. */
struct lhsParseNode *RestrictionParse(void *theEnv, const char *readSource,
                                      struct token *theToken, int multifieldSlot,
                                      struct symbolHashNode *theSlot, int slotNumber,
                                      struct constraintRecord *theConstraints, int position);

/* Parse nodes. */
struct lhsParseNode *GetLHSParseNode(void *theEnv);
void ReturnLHSParseNodes(void *theEnv, struct lhsParseNode *waste);
void CopyLHSParseNode(void *theEnv, struct lhsParseNode *dest, struct lhsParseNode *src, int duplicate);
struct lhsParseNode *CopyLHSParseNodes(void *theEnv, struct lhsParseNode *listOfCEs);
struct lhsParseNode *ExpressionToLHSParseNodes(void *theEnv, struct expr *expressionList);
struct expr *LHSParseNodesToExpression(void *theEnv, struct lhsParseNode *nodeList);

#endif
