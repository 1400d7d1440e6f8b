/*
 * Turns the text of calls that make, initialize, modify or duplicate an instance into an argument
 * chain under the call's expression node. The chain starts with the instance or its name, goes on
 * with a class or new name where the call has one, and ends with slot overrides as pairs of slot
 * name and TRUE marker, the values hanging under the marker. ParseInitializeInstance accepts
 * general expressions and keeps the pretty-print buffer in step; ParseSimpleInstance builds the
 * same shape from constants alone. The helpers pass the lookahead through one shared token, so a
 * step must leave there exactly the token the next one tests first.
 */
#include "inspsr.h"

#include <cstring>

#include "classcom.h"
#include "classfun.h"
#include "classini.h"
#include "evaluatn.h"
#include "exprnops.h"
#include "exprnpsr.h"
#include "expressn.h"
#include "extnfunc.h"
#include "pprint.h"
#include "prntutil.h"
#include "router.h"
#include "scanner.h"

namespace
  {
   enum CallKind { MAKE_CALL, INITIALIZE_CALL, MODIFY_CALL, DUPLICATE_CALL };

   // Compares function definitions by pointer, so top->value must already hold the called
   // function.
   intBool CallsOneOf(void *theEnv, struct expr *top, const char *first, const char *second)
     {
      return (top->value == (void *) FindFunction(theEnv, first)) ||
             (top->value == (void *) FindFunction(theEnv, second));
     }

   // Decides which fixed arguments come before the overrides. Plain and active forms of a function
   // parse alike.
   CallKind KindOfCall(void *theEnv, struct expr *top)
     {
      if (CallsOneOf(theEnv, top, "make-instance", "active-make-instance")) return MAKE_CALL;
      if (CallsOneOf(theEnv, top, "initialize-instance", "active-initialize-instance"))
        { return INITIALIZE_CALL; }
      if (CallsOneOf(theEnv, top, "modify-instance", "active-modify-instance") ||
          CallsOneOf(theEnv, top, "message-modify-instance", "active-message-modify-instance"))
        { return MODIFY_CALL; }
      // This is the fallback, not a test: a function that matches none of the names above is
      // parsed with the duplicate syntax.
      return DUPLICATE_CALL;
     }

   // The type is tested first, so a string "of" or an instance name [of] does not count as the
   // word.
   intBool IsSymbolWord(unsigned short type, void *value, const char *word)
     {
      return (type == SYMBOL) && (std::strcmp(ValueToString(value), word) == 0);
     }

   struct expr *GensymCall(void *theEnv)
     {
      return GenConstant(theEnv, FUNCTION_CALL, FindFunction(theEnv, "gensym*"));
     }

   // The same token is returned to every helper of an environment, so what one reads last is what
   // its caller sees next.
   struct token *ParseToken(void *theEnv)
     {
      return &DefclassData(theEnv)->ClassParseToken;
     }

   /* One argument that must be there; the syntax error names what is
      missing. */
   struct expr *RequiredArgument(void *theEnv, const char *readSource, const char *what)
     {
      int error;
      struct expr *arg = ArgumentParse(theEnv, readSource, &error);
      // A null argument without the error flag means there was nothing to parse, which only this
      // message reports. With the flag set no second message is added.
      if ((arg == nullptr) && ! error) SyntaxErrorMessage(theEnv, what);
      return arg;
     }

   /* The new-name argument of a duplicate call: "to" and an expression, or
      a generated name. On return the token after it has been read. */
   intBool ParseDuplicateName(void *theEnv, struct expr *top, const char *readSource)
     {
      struct token *tok = ParseToken(theEnv);
      PPCRAndIndent(theEnv);
      GetToken(theEnv, readSource, tok);
      if (! IsSymbolWord(tok->type, tok->value, "to"))
        {
         // The token just read is not part of a name. It stays in tok as the start of the
         // overrides or the closing parenthesis.
         top->argList->nextArg = GensymCall(theEnv);
         return TRUE;
        }

      // Takes back the word and the line break before it, so that "to" is printed on the same line
      // as the instance.
      PPBackup(theEnv);
      PPBackup(theEnv);
      SavePPBuffer(theEnv, tok->printForm);
      SavePPBuffer(theEnv, " ");
      top->argList->nextArg = RequiredArgument(theEnv, readSource, "instance name");
      if (top->argList->nextArg == nullptr) return FALSE;
      PPCRAndIndent(theEnv);
      GetToken(theEnv, readSource, tok);
      return TRUE;
     }

   /* The name and class of a make-instance call: "name of class",
      "of class" (a generated name) or "of of class" (the name of). On
      return the token after the class has been read. */
   intBool ParseMakeNameAndClass(void *theEnv, struct expr *top, const char *readSource)
     {
      struct token *tok = ParseToken(theEnv);
      struct expr *nameExp = top->argList;

      // The first argument has already been parsed by the caller, so "of" shows up here as a
      // symbol expression and not as a token.
      if (! IsSymbolWord(nameExp->type, nameExp->value, "of"))
        {
         GetToken(theEnv, readSource, tok);
         if (! IsSymbolWord(tok->type, tok->value, "of"))
           {
            SyntaxErrorMessage(theEnv, "make-instance");
            return FALSE;
           }
         SavePPBuffer(theEnv, " ");
         nameExp->nextArg = RequiredArgument(theEnv, readSource, "instance class");
        }
      else
        {
         // Kept off the chain until its role is known: it is either the class or a second "of".
         struct expr *next = RequiredArgument(theEnv, readSource, "instance class");
         if (next == nullptr) return FALSE;
         if (IsSymbolWord(next->type, next->value, "of"))
           {
            // In "of of C" the first "of" stays in place as the name, and only this second one is
            // dropped.
            ReturnExpression(theEnv, next);
            SavePPBuffer(theEnv, " ");
            nameExp->nextArg = RequiredArgument(theEnv, readSource, "instance class");
           }
         else
           {
            // In "of C" the generated name takes the place of the word. The old node is released
            // before anything is linked behind it, so the class expression survives.
            top->argList = GensymCall(theEnv);
            ReturnExpression(theEnv, nameExp);
            top->argList->nextArg = next;
           }
        }

      struct expr *classExp = top->argList->nextArg;
      // The null test covers a failed class argument from either branch above; its error has been
      // reported by then.
      if ((classExp == nullptr) || ! ReplaceClassNameWithReference(theEnv, classExp)) return FALSE;
      PPCRAndIndent(theEnv);
      GetToken(theEnv, readSource, tok);
      return TRUE;
     }

   /* A constant of an instance file's slot value: an atom, or "(create$)"
      for an empty multifield. None for anything else. */
   struct expr *SimpleSlotValue(void *theEnv, const char *readSource, struct token *tok)
     {
      // Starts from a token already read and stops on the last token of the value, so the caller
      // reads the next one. "(create$ 1)" gives none, because only the empty form is accepted.
      switch (tok->type)
        {
         case FLOAT:
         case INTEGER:
         case SYMBOL:
         case STRING:
         case INSTANCE_NAME:
           return GenConstant(theEnv, tok->type, tok->value);
         case LEFT_PAREN:
           GetToken(theEnv, readSource, tok);
           if (! IsSymbolWord(tok->type, tok->value, "create$")) return nullptr;
           GetToken(theEnv, readSource, tok);
           if (tok->type != RIGHT_PAREN) return nullptr;
           return GenConstant(theEnv, FUNCTION_CALL, FindFunction(theEnv, "create$"));
         default:
           return nullptr;
        }
     }

   /* The slots of a simple instance up to its closing parenthesis, after
      lastArg; FALSE on a malformed slot. */
   intBool ParseSimpleSlots(void *theEnv, const char *readSource, struct expr *lastArg)
     {
      // The slot "(x 1 2)" becomes the name x followed by a marker whose argList is 1, then 2. A
      // slot without values leaves the marker's argList empty.
      struct token *tok = ParseToken(theEnv);
      GetToken(theEnv, readSource, tok);
      while (tok->type != RIGHT_PAREN)
        {
         if (tok->type != LEFT_PAREN) return FALSE;
         GetToken(theEnv, readSource, tok);
         if (tok->type != SYMBOL) return FALSE;

         struct expr *slotName = GenConstant(theEnv, SYMBOL, tok->value);
         struct expr *marker = GenConstant(theEnv, SYMBOL, EnvTrueSymbol(theEnv));
         slotName->nextArg = marker;
         VORTE_ASSERT(lastArg->nextArg == nullptr);
         // Linked before the values are read, so that after a malformed value the whole partial
         // slot is still reachable from top and is released with it.
         lastArg->nextArg = slotName;
         lastArg = marker;

         struct expr *lastValue = nullptr;
         GetToken(theEnv, readSource, tok);
         while (tok->type != RIGHT_PAREN)
           {
            struct expr *value = SimpleSlotValue(theEnv, readSource, tok);
            if (value == nullptr) return FALSE;
            if (lastValue == nullptr) marker->argList = value;
            else lastValue->nextArg = value;
            lastValue = value;
            GetToken(theEnv, readSource, tok);
           }
         GetToken(theEnv, readSource, tok);
        }
      return TRUE;
     }

   /* The name and class of a simple instance; FALSE after an error. */
   intBool ParseSimpleNameAndClass(void *theEnv, struct expr *top, const char *readSource)
     {
      struct token *tok = ParseToken(theEnv);
      GetToken(theEnv, readSource, tok);
      if ((tok->type != INSTANCE_NAME) && (tok->type != SYMBOL)) return FALSE;

      // A leading "of" here always means an unnamed instance. There is no "of of C" form as in the
      // full syntax: a second "of" would be looked up as the class.
      if (IsSymbolWord(tok->type, tok->value, "of"))
        { top->argList = GensymCall(theEnv); }
      else
        {
         // A plain symbol and an instance name both end up as an INSTANCE_NAME constant.
         top->argList = GenConstant(theEnv, INSTANCE_NAME, EnvAddSymbol(theEnv, ValueToString(tok->value)));
         GetToken(theEnv, readSource, tok);
         if (! IsSymbolWord(tok->type, tok->value, "of")) return FALSE;
        }

      GetToken(theEnv, readSource, tok);
      if (tok->type != SYMBOL) return FALSE;
      top->argList->nextArg = GenConstant(theEnv, SYMBOL, tok->value);
      return ReplaceClassNameWithReference(theEnv, top->argList->nextArg);
     }

   // Releases the call node with whatever was linked to it, so top must not be used afterwards.
   // Helpers can therefore return FALSE and leave a partial chain in place.
   struct expr *ParseFailure(void *theEnv, struct expr *top)
     {
      SetEvaluationError(theEnv, TRUE);
      ReturnExpression(theEnv, top);
      return nullptr;
     }
  }

struct expr *ParseInitializeInstance(void *theEnv, struct expr *top, const char *readSource)
  {
   // Only the type is filled in; the function itself must already be in top->value, since
   // KindOfCall looks at it.
   if (top->type == UNKNOWN_VALUE) top->type = FUNCTION_CALL;
   else SavePPBuffer(theEnv, " ");
   // Undone on both ways out, the early return below and the common end, so the indentation is
   // restored after errors too.
   IncrementIndentDepth(theEnv, 3);

   top->argList = RequiredArgument(theEnv, readSource, "instance");
   if (top->argList == nullptr)
     {
      DecrementIndentDepth(theEnv, 3);
      return ParseFailure(theEnv, top);
     }
   SavePPBuffer(theEnv, " ");

   struct token *tok = ParseToken(theEnv);
   intBool ok = TRUE;
   switch (KindOfCall(theEnv, top))
     {
      case INITIALIZE_CALL:
      case MODIFY_CALL:
        // These calls have no further fixed argument, so the token that ParseSlotOverrides expects
        // is read here. The other two cases read it in their helpers.
        PPCRAndIndent(theEnv);
        GetToken(theEnv, readSource, tok);
        break;
      case DUPLICATE_CALL:
        ok = ParseDuplicateName(theEnv, top, readSource);
        break;
      case MAKE_CALL:
        ok = ParseMakeNameAndClass(theEnv, top, readSource);
        break;
     }

   if (ok)
     {
      // The last fixed argument is the first one for initialize and modify, and the second for
      // make and duplicate.
      struct expr *lastArg = top->argList;
      while (lastArg->nextArg != nullptr)
        { lastArg = lastArg->nextArg; }
      int error;
      lastArg->nextArg = ParseSlotOverrides(theEnv, readSource, &error);
      ok = ! error;
     }
   // The override loop stops at the first token that is not an opening parenthesis. In
   // "(make-instance a of B 5)" that is the 5, which is rejected here.
   if (ok && (tok->type != RIGHT_PAREN))
     {
      SyntaxErrorMessage(theEnv, "slot-override");
      ok = FALSE;
     }

   DecrementIndentDepth(theEnv, 3);
   return ok ? top : ParseFailure(theEnv, top);
  }

// The caller must have saved a line break and then read the first token. A null result with *error
// FALSE means there were no overrides; after an error the partial chain has been released here.
struct expr *ParseSlotOverrides(void *theEnv, const char *readSource, int *error)
  {
   struct token *tok = ParseToken(theEnv);
   struct expr *top = nullptr;
   struct expr *bottom = nullptr;

   *error = FALSE;
   while (tok->type == LEFT_PAREN)
     {
      // The slot name is parsed as an argument, so it may be an expression and not just a symbol.
      struct expr *slotName = ArgumentParse(theEnv, readSource, error);
      if (slotName == nullptr)
        {
         if (! *error) SyntaxErrorMessage(theEnv, "slot-override");
         *error = TRUE;
         SetEvaluationError(theEnv, TRUE);
         ReturnExpression(theEnv, top);
         return nullptr;
        }

      struct expr *marker = GenConstant(theEnv, SYMBOL, EnvTrueSymbol(theEnv));
      if (CollectArguments(theEnv, marker, readSource) == nullptr)
        {
         *error = TRUE;
         // The name is not yet linked to the chain, so it has to be released separately from top.
         ReturnExpression(theEnv, slotName);
         ReturnExpression(theEnv, top);
         return nullptr;
        }
      /* The overrides are a flat chain of name and marker pairs. */
      VORTE_ASSERT(slotName->nextArg == nullptr);
      slotName->nextArg = marker;
      if (top == nullptr) top = slotName;
      else bottom->nextArg = slotName;
      bottom = marker;

      // Line break and token are saved as a pair, which the two backups after the loop undo when
      // the token turns out not to start another override.
      PPCRAndIndent(theEnv);
      GetToken(theEnv, readSource, tok);
     }

   /* The closing parenthesis follows the last override directly. */
   PPBackup(theEnv);
   PPBackup(theEnv);
   SavePPBuffer(theEnv, tok->printForm);
   return top;
  }

// Reads from the instance name through the closing parenthesis of the instance, without touching
// the indentation or saving any spacing.
struct expr *ParseSimpleInstance(void *theEnv, struct expr *top, const char *readSource)
  {
   if (! ParseSimpleNameAndClass(theEnv, top, readSource))
     {
      SyntaxErrorMessage(theEnv, "make-instance");
      return ParseFailure(theEnv, top);
     }
   if (! ParseSimpleSlots(theEnv, readSource, top->argList->nextArg))
     {
      SyntaxErrorMessage(theEnv, "slot-override");
      return ParseFailure(theEnv, top);
     }
   return top;
  }

intBool ReplaceClassNameWithReference(void *theEnv, struct expr *theExp)
  {
   // A class given by a variable or a call is left as it is and counts as success.
   if (theExp->type != SYMBOL) return TRUE;

   const char *className = ValueToString(theExp->value);
   struct defclass *cls = LookupDefclassInScope(theEnv, className);
   if (cls == nullptr)
     {
      CantFindItemErrorMessage(theEnv, "class", className);
      return FALSE;
     }
   if (cls->abstract)
     {
      PrintErrorIDFormatted(theEnv, "INSMNGR", 3, FALSE,
                            "Cannot create instances of abstract class %s.\n", className);
      return FALSE;
     }
   // Type and value change together, and only after both checks, so a refused node is still the
   // plain symbol.
   theExp->type = DEFCLASS_PTR;
   theExp->value = cls;
   return TRUE;
  }
