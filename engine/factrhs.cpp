/*
 * Turns the text of right-hand-side facts into expression lists and fills facts from such lists.
 * GetRHSPattern reads one fact: it resolves the relation name to a deftemplate, then leaves the
 * slots of an explicit template to ParseAssertTemplate or gathers the fields of an ordered fact
 * one GetAssertArgument at a time. BuildRHSAssert repeats that up to the closing parenthesis and
 * wraps each fact in an assert call, while StringToFact does it once for a string and evaluates
 * the result through StoreFactValues. The parsers share the caller's token and error flag, so a
 * null result means either the end of the list or a failure, and the flag must be read to tell
 * which. A failing parser frees what it has built before it returns.
 */
#include "factrhs.h"

#include <cstring>

#include "bload.h"
#include "constrct.h"
#include "cstrcpsr.h"
#include "exprnops.h"
#include "exprnpsr.h"
#include "extnfunc.h"
#include "factmngr.h"
#include "moduldef.h"
#include "modulpsr.h"
#include "modulutl.h"
#include "pattern.h"
#include "pprint.h"
#include "prntutil.h"
#include "router.h"
#include "strngrtr.h"
#include "symbol.h"
#include "tmpltdef.h"
#include "tmpltrhs.h"
#include "tmpltutl.h"

/* The string source from which assert-string reads its fact. */
#define ASSERT_STRING_SOURCE "assert_str"

/* A call of the stored-multifield primitive without arguments yet; its
   argument is a bit map of one zero byte that nothing reads. */
struct expr *GenStoreMultifield(void *theEnv)
  {
   static const char nullBitMap[1] = { '\0' };
   return GenConstant(theEnv, FACT_STORE_MULTIFIELD, AddBitMap(theEnv, nullBitMap, 1));
  }

// When readFirstParen is false, the caller has already read the first token of the list into
// theToken. Each pattern becomes the argument list of its own assert call, and the calls are
// chained through nextArg in reading order.
struct expr *BuildRHSAssert(void *theEnv, const char *logicalName, struct token *theToken,
                            int *error, int atLeastOne, int readFirstParen,
                            const char *whereParsed)
  {
   struct expr *assertList = nullptr, *lastOne = nullptr;

   *error = FALSE;

   /* The list is over before it began: the pretty-print form stays as it
      is. */
   if ((! readFirstParen) && (theToken->type == RIGHT_PAREN))
     {
      if (atLeastOne)
        {
         *error = TRUE;
         SyntaxErrorMessage(theEnv, whereParsed);
        }
      return nullptr;
     }

   struct expr *nextOne;
   // A null result ends the loop both at the closing parenthesis and after an error; GetRHSPattern
   // resets the error flag on each call, so its value afterwards belongs to the last attempt.
   while ((nextOne = GetRHSPattern(theEnv, logicalName, theToken, error, FALSE, readFirstParen,
                                   TRUE, RIGHT_PAREN)) != nullptr)
     {
      PPCRAndIndent(theEnv);
      struct expr *stub = GenConstant(theEnv, FUNCTION_CALL, FindFunction(theEnv, "assert"));
      stub->argList = nextOne;
      if (lastOne == nullptr) assertList = stub;
      else lastOne->nextArg = stub;
      lastOne = stub;
      // Only the first pattern can have its opening parenthesis read by the caller; the later ones
      // must read their own.
      readFirstParen = TRUE;
     }

   if (*error)
     {
      // This frees the calls already chained; the pattern that failed was freed where it failed.
      ReturnExpression(theEnv, assertList);
      return nullptr;
     }

   if (theToken->type == RIGHT_PAREN)
     {
      // The loop has put a line break after the last pattern and the scanner has then added the
      // parenthesis. Both are taken back, so that the parenthesis follows the last pattern
      // directly.
      PPBackup(theEnv);
      PPBackup(theEnv);
      SavePPBuffer(theEnv, ")");
     }

   // An empty list gets here when the closing parenthesis was read inside GetRHSPattern; one read
   // by the caller has been dealt with at the top.
   if (assertList == nullptr)
     {
      if (atLeastOne)
        {
         *error = TRUE;
         SyntaxErrorMessage(theEnv, whereParsed);
        }
      return nullptr;
     }

   // A single assert stands alone, while two or more become the arguments of one progn, as in
   // (progn (assert (a)) (assert (b))), so the caller gets one expression either way.
   if (assertList->nextArg != nullptr)
     {
      struct expr *stub = GenConstant(theEnv, FUNCTION_CALL, FindFunction(theEnv, "progn"));
      stub->argList = assertList;
      assertList = stub;
     }
   return assertList;
  }

/* The deftemplate of a relation name visible from the current module; an
   unknown name gets an implied deftemplate, except while a binary image is
   loaded and in check-syntax mode (where the answer is none). FALSE after an
   error. */
static intBool FindRelationDeftemplate(void *theEnv, struct symbolHashNode *relation,
                                       struct deftemplate **theDeftemplate)
  {
   const char *name = ValueToString(relation);
   int count;

   *theDeftemplate = (struct deftemplate *)
      FindImportedConstruct(theEnv, "deftemplate", nullptr, name, &count, TRUE, nullptr);
   if (count > 1)
     {
      AmbiguousReferenceErrorMessage(theEnv, "deftemplate", name);
      return FALSE;
     }
   if (*theDeftemplate != nullptr) return TRUE;

   // In check-syntax mode the answer for an unknown name is TRUE with a null template, so callers
   // must accept a null template as a success.
   intBool checking = ConstructData(theEnv)->CheckSyntaxMode;
   if (Bloaded(theEnv) && (! checking))
     {
      PrintErrorIDFormatted(theEnv, "FACTRHS", 1, FALSE, "Template %s does not exist for assert.\n",
                            name);
      return FALSE;
     }
   // The implied deftemplate would add a new name to the current module, so a clash with imports
   // or exports is ruled out before it is created.
   if (FindImportExportConflict(theEnv, "deftemplate", EnvGetCurrentModule(theEnv), name))
     {
      ImportExportConflictMessage(theEnv, "implied deftemplate", name, nullptr, nullptr);
      return FALSE;
     }
   if (! checking) *theDeftemplate = CreateImpliedDeftemplate(theEnv, relation, TRUE);
   return TRUE;
  }

/* The relation symbol of a pattern; none after reporting why it cannot
   be one. */
static struct symbolHashNode *ReadRelation(void *theEnv, const char *readSource,
                                           struct token *tempToken)
  {
   GetToken(theEnv, readSource, tempToken);
   // The scanner returns "=" and ":" as ordinary symbols, so they have to be refused by their
   // text.
   if ((tempToken->type != SYMBOL) ||
       (std::strcmp(ValueToString(tempToken->value), "=") == 0) ||
       (std::strcmp(ValueToString(tempToken->value), ":") == 0))
     {
      SyntaxErrorMessage(theEnv, "first field of a RHS pattern");
      return nullptr;
     }

   const char *name = ValueToString(tempToken->value);
   if (ReservedPatternSymbol(theEnv, name, nullptr))
     {
      ReservedPatternSymbolErrorMsg(theEnv, name, "a relation name");
      return nullptr;
     }
   if (FindModuleSeparator(name))
     {
      IllegalModuleSpecifierMessage(theEnv);
      return nullptr;
     }
   return (struct symbolHashNode *) tempToken->value;
  }

struct expr *GetRHSPattern(void *theEnv, const char *readSource, struct token *tempToken,
                           int *error, int constantsOnly, int readFirstParen,
                           int checkFirstParen, int endType)
  {
   *error = FALSE;
   if (readFirstParen) GetToken(theEnv, readSource, tempToken);

   if (checkFirstParen)
     {
      // This comes before the parenthesis test because the end token is a valid outcome here,
      // reported by a null result with the error flag still FALSE.
      if (tempToken->type == endType) return nullptr;
      if (tempToken->type != LEFT_PAREN)
        {
         SyntaxErrorMessage(theEnv, "RHS patterns");
         *error = TRUE;
         return nullptr;
        }
     }

   struct deftemplate *theDeftemplate;
   struct symbolHashNode *relation = ReadRelation(theEnv, readSource, tempToken);
   if ((relation == nullptr) || (! FindRelationDeftemplate(theEnv, relation, &theDeftemplate)))
     {
      *error = TRUE;
      return nullptr;
     }

   struct expr *firstOne = GenConstant(theEnv, DEFTEMPLATE_PTR, theDeftemplate);

   // A null template, as check-syntax mode gives for an unknown name, is parsed like an ordered
   // fact.
   if ((theDeftemplate != nullptr) && (! theDeftemplate->implied))
     {
      firstOne->nextArg = ParseAssertTemplate(theEnv, readSource, tempToken, error, endType,
                                              constantsOnly, theDeftemplate);
      if (*error)
        {
         ReturnExpression(theEnv, firstOne);
         return nullptr;
        }
      return firstOne;
     }

   // All fields of an ordered fact go into one stored multifield: (a 1 2) gives the reference to a
   // followed by one item with the arguments 1 and 2, and (a) gives the same item without
   // arguments. It is linked in before any field is read, so freeing firstOne on an error frees
   // the fields too.
   struct expr *argHead = GenStoreMultifield(theEnv);
   firstOne->nextArg = argHead;

   SavePPBuffer(theEnv, " ");
   struct expr *nextOne, *lastOne = nullptr;
   int printError;
   while ((nextOne = GetAssertArgument(theEnv, readSource, tempToken, error, endType,
                                       constantsOnly, &printError)) != nullptr)
     {
      if (lastOne == nullptr) argHead->argList = nextOne;
      else lastOne->nextArg = nextOne;
      lastOne = nextOne;
      SavePPBuffer(theEnv, " ");
     }

   if (*error)
     {
      // After a failed function call printError is FALSE, and no general syntax message is added
      // here.
      if (printError) SyntaxErrorMessage(theEnv, "RHS patterns");
      ReturnExpression(theEnv, firstOne);
      return nullptr;
     }

   // The last two pieces in the buffer are the space written after the last field, or after the
   // relation name, and the end token; the token is written again without the space.
   PPBackup(theEnv);
   PPBackup(theEnv);
   SavePPBuffer(theEnv, tempToken->printForm);
   return firstOne;
  }

struct expr *GetAssertArgument(void *theEnv, const char *logicalName, struct token *theToken,
                               int *error, int endType, int constantsOnly, int *printError)
  {
   *printError = TRUE;
   GetToken(theEnv, logicalName, theToken);
   if (theToken->type == endType) return nullptr;

   // A call can be written as =(+ 1 2) or as (+ 1 2). In the second form the parenthesis has
   // already been read, which is why the two forms go to different parse functions.
   intBool isCall = (theToken->type == SYMBOL) ? (std::strcmp(ValueToString(theToken->value), "=") == 0)
                                               : (theToken->type == LEFT_PAREN);
   if (isCall)
     {
      if (constantsOnly)
        {
         *error = TRUE;
         return nullptr;
        }

      struct expr *nextField = (theToken->type == LEFT_PAREN) ? Function1Parse(theEnv, logicalName)
                                                               : Function0Parse(theEnv, logicalName);
      if (nextField == nullptr)
        {
         *printError = FALSE;
         *error = TRUE;
         return nullptr;
        }

      /* Callers see the call as a closed item. */
      theToken->type = RIGHT_PAREN;
      theToken->value = EnvAddSymbol(theEnv, ")");
      theToken->printForm = ")";
      // The token now looks like the end of the list when endType is RIGHT_PAREN, so the caller
      // must go by the non-null result and not by the token type.
      return nextField;
     }

   switch (theToken->type)
     {
      case SINGLE_VARIABLE:
      case MULTI_VARIABLE:
      case GBL_VARIABLE:
      case MULTI_GBL_VARIABLE:
        if (constantsOnly)
          {
           *error = TRUE;
           return nullptr;
          }
        return GenConstant(theEnv, theToken->type, theToken->value);

      case SYMBOL:
      case STRING:
      case INSTANCE_NAME:
      case FLOAT:
      case INTEGER:
        return GenConstant(theEnv, theToken->type, theToken->value);

      // Any other token is an error, and printError is still TRUE, so the caller reports it.
      default:
        *error = TRUE;
        return nullptr;
     }
  }

intBool StoreFactValues(void *theEnv, struct fact *theFact, struct expr *values)
  {
   struct deftemplate *theDeftemplate = theFact->whichDeftemplate;
   // An implied template has no slots to walk; with a null slotPtr the single-field check is
   // skipped and the stored multifield goes into the fact's one field.
   struct templateSlot *slotPtr = theDeftemplate->implied ? nullptr : theDeftemplate->slotList;
   struct field *theFields = theFact->theProposition.theFields;
   intBool stored = TRUE;

   SetEvaluationError(theEnv, FALSE);
   for (long i = 0; values != nullptr; values = values->nextArg, i++)
     {
      // The caller must have made the fact with at least one field per value, since the loop is
      // bounded by the values and not by the fact.
      VORTE_ASSERT(i < theFact->theProposition.multifieldLength);
      DATA_OBJECT theValue;
      // A failure is only remembered, and the loop goes on so that every value's field receives a
      // type and a value.
      if (EvaluateExpression(theEnv, values, &theValue)) stored = FALSE;
      if ((slotPtr != nullptr) && (! slotPtr->multislot) && (theValue.type == MULTIFIELD))
        {
         MultiIntoSingleFieldSlotError(theEnv, slotPtr, theDeftemplate);
         theValue.type = SYMBOL;
         theValue.value = EnvFalseSymbol(theEnv);
         stored = FALSE;
        }
      theFields[i].type = theValue.type;
      theFields[i].value = theValue.value;
      if (slotPtr != nullptr) slotPtr = slotPtr->next;
     }
   return stored;
  }

namespace
  {
   /* An expression giving one field's value: a deftemplate reference
      would be stored as what no field holds. */
   bool GivesOneValue(const struct expr *theValue)
     { return (theValue->type != FACT_STORE_MULTIFIELD) && (theValue->type != DEFTEMPLATE_PTR); }

   bool GivesAMultifield(const struct expr *theValue)
     {
      if (theValue->type != FACT_STORE_MULTIFIELD) return false;
      // A stored multifield cannot hold another one. Only the fields themselves are checked, not
      // the arguments of a call among them.
      for (const struct expr *field = theValue->argList; field != nullptr; field = field->nextArg)
        { if (! GivesOneValue(field)) return false; }
      return true;
     }
  }

intBool AssertArgumentsFit(const struct expr *arguments)
  {
   if ((arguments == nullptr) || (arguments->type != DEFTEMPLATE_PTR) || (arguments->value == nullptr))
     { return FALSE; }
   const struct deftemplate *theDeftemplate = (const struct deftemplate *) arguments->value;
   const struct expr *theValue = arguments->nextArg;
   if (theDeftemplate->implied)
     { return (theValue == nullptr) || (GivesAMultifield(theValue) && (theValue->nextArg == nullptr)); }

   // Slots and values advance together. For a single-field slot followed by a multislot, a plain
   // value and then a stored multifield fit; a missing second value fails inside the loop, and a
   // third value fails at the final return.
   for (const struct templateSlot *slotPtr = theDeftemplate->slotList;
        slotPtr != nullptr;
        slotPtr = slotPtr->next, theValue = theValue->nextArg)
     {
      if ((theValue == nullptr) || ! (slotPtr->multislot ? GivesAMultifield(theValue) : GivesOneValue(theValue)))
        { return FALSE; }
     }
   return theValue == nullptr;
  }

/* Whether a pattern read from a string names a local variable, which
   nothing binds there. Unlike ExpressionContainsVariables this does not
   count fact addresses: the only one a pattern can hold is the dummy fact
   derived as the default of a fact-address slot left out, which the fact
   takes as any assert gives it. */
static intBool NamesLocalVariable(const struct expr *theExpression)
  {
   // Siblings are walked by the loop and arguments by recursion, so the variable in (a (+ ?x 1))
   // is found. Global variables have other types and pass.
   for (; theExpression != nullptr; theExpression = theExpression->nextArg)
     {
      if ((theExpression->type == SINGLE_VARIABLE) || (theExpression->type == MULTI_VARIABLE))
        { return TRUE; }
      if (NamesLocalVariable(theExpression->argList)) return TRUE;
     }
   return FALSE;
  }

struct fact *StringToFact(void *theEnv, const char *str)
  {
   struct token theToken;
   int error = FALSE;

   SetEvaluationError(theEnv, FALSE);
   OpenStringSource(theEnv, ASSERT_STRING_SOURCE, str, 0);
   struct expr *assertArgs = GetRHSPattern(theEnv, ASSERT_STRING_SOURCE, &theToken, &error, FALSE,
                                           TRUE, TRUE, RIGHT_PAREN);
   CloseStringSource(theEnv, ASSERT_STRING_SOURCE);

   if (error) return nullptr;
   // No error and no pattern means that the text began with a closing parenthesis, which
   // GetRHSPattern takes as the end of a list.
   if (assertArgs == nullptr)
     {
      SyntaxErrorMessage(theEnv, "RHS patterns");
      return nullptr;
     }

   if (NamesLocalVariable(assertArgs))
     {
      LocalVariableErrorMessage(theEnv, "the assert-string function");
      SetEvaluationError(theEnv, TRUE);
      ReturnExpression(theEnv, assertArgs);
      return nullptr;
     }

   // The count covers the values after the template reference: one per slot for an explicit
   // template, but one in all for an ordered fact such as (a 1 2).
   struct fact *theFact = CreateFactBySize(theEnv, CountArguments(assertArgs->nextArg));
   // StoreFactValues reads the template from the fact, so it must be set before the values are
   // stored.
   theFact->whichDeftemplate = (struct deftemplate *) assertArgs->value;

   /* Held, not only installed: a dynamic default among the values may
      clear the environment, which must then refuse. */
   struct heldExpression hold;
   HoldExpression(theEnv, &hold, assertArgs);
   intBool stored = StoreFactValues(theEnv, theFact, assertArgs->nextArg);
   ReleaseHeldExpression(theEnv, &hold);
   ReturnExpression(theEnv, assertArgs);

   if (! stored)
     {
      ReturnFact(theEnv, theFact);
      return nullptr;
     }
   return theFact;
  }
