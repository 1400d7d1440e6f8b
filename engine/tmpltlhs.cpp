/*
 * Parses the slot tests of a rule pattern on an explicit deftemplate into a chain of parse nodes.
 * DeftemplateLHSParse reads the first token and hands it to GetLHSSlots, which has
 * GetSingleLHSSlot parse one parenthesised slot at a time and links the results through right in
 * the order written; the relation node is put in front last. One token struct is shared down the
 * calls, so each step relies on where the previous one left the scanner. After an error the nodes
 * built so far are released and null is returned.
 */
#include "tmpltlhs.h"

#include "factlhs.h"
#include "pattern.h"
#include "pprint.h"
#include "prntutil.h"
#include "scanner.h"
#include "tmpltdef.h"
#include "tmpltutl.h"

namespace
  {
   // Compares symbol pointers, not text, which works because equal symbols share one hash node. An
   // empty chain gives false, so the first slot of a pattern passes.
   bool SlotAlreadyParsed(struct lhsParseNode *theSlots, struct symbolHashNode *slotName)
     {
      for (; theSlots != nullptr; theSlots = theSlots->right)
        { if (theSlots->slot == slotName) return true; }
      return false;
     }
  }

/* The restrictions of one slot: "(" has been read. */
static struct lhsParseNode *GetSingleLHSSlot(void *theEnv, const char *readSource, struct token *tempToken,
                                             struct deftemplate *theDeftemplate,
                                             struct lhsParseNode *parsedSlots)
  {
   GetToken(theEnv, readSource, tempToken);
   if (tempToken->type != SYMBOL)
     {
      SyntaxErrorMessage(theEnv, "deftemplate patterns");
      return nullptr;
     }

   struct symbolHashNode *slotName = (struct symbolHashNode *) tempToken->value;
   short position;
   // FindSlot also gives the slot's position, counted from 1, which is passed on to the
   // restriction parser; the relation node is made with 0.
   struct templateSlot *slotPtr = FindSlot(theDeftemplate, slotName, &position);
   if (slotPtr == nullptr)
     {
      InvalidDeftemplateSlotMessage(theEnv, ValueToString(slotName),
                                    ValueToString(theDeftemplate->header.name), TRUE);
      return nullptr;
     }
   VORTE_ASSERT((position >= 1) && (position <= theDeftemplate->numberOfSlots));
   if (SlotAlreadyParsed(parsedSlots, slotName))
     {
      AlreadyParsedErrorMessage(theEnv, "slot ", ValueToString(slotName));
      return nullptr;
     }

   SavePPBuffer(theEnv, " ");
   GetToken(theEnv, readSource, tempToken);

   struct lhsParseNode *nextSlot;
   if (! slotPtr->multislot)
     {
      nextSlot = RestrictionParse(theEnv, readSource, tempToken, FALSE, slotName, position,
                                  slotPtr->constraints, 0);
      if (nextSlot == nullptr) return nullptr;
      // A single-field slot holds exactly one value, so (age $?x) is refused when age was declared
      // with slot. The nodes already exist by now and must be released.
      if ((nextSlot->type == MULTI_VARIABLE) || (nextSlot->type == MULTIFIELD))
        {
         SingleFieldSlotCardinalityError(theEnv, ValueToString(slotName));
         ReturnLHSParseNodes(theEnv, nextSlot);
         return nullptr;
        }
     }
   else
     {
      nextSlot = RestrictionParse(theEnv, readSource, tempToken, TRUE, slotName, position,
                                  slotPtr->constraints, 1);
      if (nextSlot == nullptr) return nullptr;
     }

   if (tempToken->type != RIGHT_PAREN)
     {
      PPSpaceBeforeToken(theEnv, tempToken);
      SyntaxErrorMessage(theEnv, "deftemplate patterns");
      ReturnLHSParseNodes(theEnv, nextSlot);
      return nullptr;
     }

   /* (kids) pretty-prints without a blank before its parenthesis. */
   if (slotPtr->multislot && (nextSlot->bottom == nullptr))
     {
      // The last two buffer entries are the blank saved after the slot name and the closing
      // parenthesis just read. Both are taken out and the parenthesis is saved again alone.
      PPBackup(theEnv);
      PPBackup(theEnv);
      SavePPBuffer(theEnv, ")");
     }

   return nextSlot;
  }

/* The slots of the pattern up to its closing parenthesis; *error is set
   after an error. */
static struct lhsParseNode *GetLHSSlots(void *theEnv, const char *readSource, struct token *tempToken,
                                        struct deftemplate *theDeftemplate, int *error)
  {
   struct lhsParseNode *firstSlot = nullptr;
   struct lhsParseNode *lastSlot = nullptr;

   while (tempToken->type != RIGHT_PAREN)
     {
      PPSpaceBeforeToken(theEnv, tempToken);

      struct lhsParseNode *nextSlot = nullptr;
      if (tempToken->type != LEFT_PAREN)
        { SyntaxErrorMessage(theEnv, "deftemplate patterns"); }
      else
        { nextSlot = GetSingleLHSSlot(theEnv, readSource, tempToken, theDeftemplate, firstSlot); }

      if (nextSlot == nullptr)
        {
         *error = TRUE;
         // GetSingleLHSSlot has released the nodes of the failed slot itself; the slots linked
         // before it are released here.
         ReturnLHSParseNodes(theEnv, firstSlot);
         return nullptr;
        }

      if (lastSlot == nullptr) firstSlot = nextSlot;
      else lastSlot->right = nextSlot;
      lastSlot = nextSlot;

      // tempToken still holds the slot's own closing parenthesis, which would end the loop after
      // one slot, so the next token is read first.
      GetToken(theEnv, readSource, tempToken);
     }

   return firstSlot;
  }

struct lhsParseNode *DeftemplateLHSParse(void *theEnv, const char *readSource,
                                         struct deftemplate *theDeftemplate)
  {
   struct token theToken;
   GetToken(theEnv, readSource, &theToken);
   if ((theToken.type == OR_CONNECTIVE) || (theToken.type == AND_CONNECTIVE))
     {
      SyntaxErrorMessage(theEnv, "deftemplate patterns");
      return nullptr;
     }

   int error = FALSE;
   struct lhsParseNode *firstSlot = GetLHSSlots(theEnv, readSource, &theToken, theDeftemplate, &error);
   // Null alone is no error: a pattern such as (person) names no slots and gives an empty chain,
   // so the flag decides.
   if (error) return nullptr;

   struct lhsParseNode *head = FactRelationNode(theEnv, theDeftemplate->header.name, 0);
   head->right = firstSlot;
   return head;
  }
