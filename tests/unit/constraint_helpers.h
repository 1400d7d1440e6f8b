#ifndef VORTE_TEST_CONSTRAINT_HELPERS_H
#define VORTE_TEST_CONSTRAINT_HELPERS_H

/*
 * Helpers shared by the constraint tests: records built from attribute
 * text through the attribute parser, and readable forms of value lists.
 *
 * The lists of an unshared record do not hold their atoms, so a test keeps
 * no unshared record across a periodic cleanup.
 */

#include <cstdio>
#include <cstring>
#include <string>

#include "fixture.h"

/* Reads "(name values...)" attributes from text until its end and hands
   each to ParseStandardConstraint. ok tells whether all parsed. */
inline struct constraintRecord *ParseAttributes(void *theEnv, const char *text, bool multislot,
                                                bool *ok,
                                                struct constraintParseRecord *parsed = nullptr)
  {
   struct constraintParseRecord localParsed;
   if (parsed == nullptr) parsed = &localParsed;
   InitializeConstraintParseRecord(parsed);

   struct constraintRecord *rv = GetConstraintRecord(theEnv);
   if (multislot) rv->multifieldsAllowed = TRUE;

   *ok = true;
   OpenStringSource(theEnv, "constraint-test", text, 0);
   struct token theToken;
   for (GetToken(theEnv, "constraint-test", &theToken); theToken.type == LEFT_PAREN;
        GetToken(theEnv, "constraint-test", &theToken))
     {
      GetToken(theEnv, "constraint-test", &theToken);
      if ((theToken.type != SYMBOL) ||
          ! ParseStandardConstraint(theEnv, "constraint-test", ValueToString(theToken.value),
                                    rv, parsed, multislot))
        {
         *ok = false;
         break;
        }
     }
   CloseStringSource(theEnv, "constraint-test");
   return rv;
  }

/* A record from text that must parse. */
inline struct constraintRecord *Record(void *theEnv, const char *text, bool multislot = false)
  {
   bool ok;
   struct constraintRecord *rv = ParseAttributes(theEnv, text, multislot, &ok);
   EXPECT_TRUE(ok) << text;
   return rv;
  }

inline std::string AtomText(unsigned short type, void *value)
  {
   char buffer[64];
   switch (type)
     {
      case SYMBOL: return ValueToString(value);
      case STRING: return std::string("\"") + ValueToString(value) + "\"";
      case INSTANCE_NAME: return std::string("[") + ValueToString(value) + "]";
      case INTEGER:
        snprintf(buffer, sizeof(buffer), "%ld", (long) ValueToLong(value));
        return buffer;
      case FLOAT:
        snprintf(buffer, sizeof(buffer), "%g", ValueToDouble(value));
        return std::string(buffer) + "f";
      default:
        snprintf(buffer, sizeof(buffer), "<type %d>", type);
        return buffer;
     }
  }

/* The elements of a list separated by blanks; floats end with "f". */
inline std::string ListText(struct expr *theList)
  {
   std::string text;
   for (; theList != nullptr; theList = theList->nextArg)
     {
      if (! text.empty()) text += " ";
      text += AtomText(theList->type, theList->value);
     }
   return text;
  }

/* The ranges of a record as "min..max" pairs. */
inline std::string RangeText(struct expr *minList, struct expr *maxList)
  {
   std::string text;
   for (; (minList != nullptr) && (maxList != nullptr);
        minList = minList->nextArg, maxList = maxList->nextArg)
     {
      if (! text.empty()) text += " ";
      text += AtomText(minList->type, minList->value) + ".." +
              AtomText(maxList->type, maxList->value);
     }
   return text;
  }

/* The allowed types of a record in a fixed order, "any" for anyAllowed. */
inline std::string TypesText(struct constraintRecord *c)
  {
   if (c->anyAllowed) return "any";
   std::string text;
   const struct { unsigned int flag; const char *name; } flags[] =
     {
      { c->symbolsAllowed, "SYMBOL" }, { c->stringsAllowed, "STRING" },
      { c->floatsAllowed, "FLOAT" }, { c->integersAllowed, "INTEGER" },
      { c->instanceNamesAllowed, "INSTANCE-NAME" },
      { c->instanceAddressesAllowed, "INSTANCE-ADDRESS" },
      { c->externalAddressesAllowed, "EXTERNAL-ADDRESS" },
      { c->factAddressesAllowed, "FACT-ADDRESS" }, { c->voidAllowed, "VOID" }
     };
   for (const auto &entry : flags)
     {
      if (! entry.flag) continue;
      if (! text.empty()) text += " ";
      text += entry.name;
     }
   return text;
  }

#endif
