/*
 * The parser of the standard constraint attributes.
 *
 * Each attribute's text goes into the pretty-print buffer as it is read: a
 * blank before every token, and at the closing parenthesis the blank and
 * the parenthesis are taken back and ")" saved, so the saved form is the
 * attribute name and its values separated by single blanks.
 */

#include "cstrnpsr.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "cstrnchk.h"
#include "cstrnutl.h"
#include "exprnops.h"
#include "pprint.h"
#include "prntutil.h"
#include "router.h"
#include "scanner.h"
#include "symbol.h"

namespace
  {
   /* The attributes, in the order of the parse record's flags. */
   enum attributeIndex
     {
      // These values index attributeNames, and NO_ATTRIBUTE serves both as the table size and as
      // the "not found" result, so it must stay last. A new attribute needs an entry in the name
      // table, a case in GetAttributeParseValue and SetParseFlag, and a reset in
      // InitializeConstraintParseRecord. Without the cases its flag reads FALSE, so a repeated use
      // would go unnoticed.
      TYPE_ATTRIBUTE, RANGE_ATTRIBUTE, ALLOWED_SYMBOLS, ALLOWED_STRINGS, ALLOWED_LEXEMES,
      ALLOWED_FLOATS, ALLOWED_INTEGERS, ALLOWED_NUMBERS, ALLOWED_VALUES, ALLOWED_CLASSES,
      ALLOWED_INSTANCE_NAMES, CARDINALITY_ATTRIBUTE, NO_ATTRIBUTE
     };

   // The position of each string must match its attributeIndex value. The same strings are matched
   // against the input and printed in error messages.
   const char *const attributeNames[NO_ATTRIBUTE] =
     {
      "type", "range", "allowed-symbols", "allowed-strings", "allowed-lexemes",
      "allowed-floats", "allowed-integers", "allowed-numbers", "allowed-values",
      "allowed-classes", "allowed-instance-names", "cardinality"
     };

   // Maps the spelling used in a type attribute to its type code. The lookup uses strcmp, so case
   // matters: "symbol" in lower case finds no entry and ends as a syntax error.
   struct typeName
     {
      const char *name;
      int type;
     };

   const typeName typeNames[] =
     {
      { "SYMBOL", SYMBOL }, { "STRING", STRING }, { "LEXEME", LEXEME },
      { "INTEGER", INTEGER }, { "FLOAT", FLOAT }, { "NUMBER", NUMBER },
      { "INSTANCE-NAME", INSTANCE_NAME }, { "INSTANCE-ADDRESS", INSTANCE_ADDRESS },
      { "INSTANCE", INSTANCE }, { "EXTERNAL-ADDRESS", EXTERNAL_ADDRESS },
      { "FACT-ADDRESS", FACT_ADDRESS }
     };

   /* The allowed- attributes of one type group, in the order in which the
      conjunction checks and the overlay visit them. */
   struct allowedAttribute
     {
      int attribute;
      // Can be a group code as well as a single type: LEXEME covers symbols and strings, NUMBER
      // covers integers and floats, as TokenMatchesType spells out.
      int type;
     };

   // allowed-values and allowed-classes have no entry here, because they have restriction fields
   // of their own and SetAttributeRestriction handles them apart. The order also decides which
   // attribute a conflict message names: with both allowed-strings and allowed-symbols parsed,
   // FirstTypedAllowedParsed reports allowed-symbols.
   const allowedAttribute typedAllowedAttributes[] =
     {
      { ALLOWED_SYMBOLS, SYMBOL }, { ALLOWED_STRINGS, STRING }, { ALLOWED_LEXEMES, LEXEME },
      { ALLOWED_INTEGERS, INTEGER }, { ALLOWED_FLOATS, FLOAT }, { ALLOWED_NUMBERS, NUMBER },
      { ALLOWED_INSTANCE_NAMES, INSTANCE_NAME }
     };

   // Returns a pointer into the static table, so the caller must not free it. The result is null
   // for type, range, cardinality, allowed-values and allowed-classes, which callers have to test
   // for.
   const allowedAttribute *FindAllowedAttribute(int attribute)
     {
      for (const allowedAttribute &entry : typedAllowedAttributes)
        {
         if (entry.attribute == attribute) return &entry;
        }
      return nullptr;
     }

   // Exact, case-sensitive match. StandardConstraint uses the NO_ATTRIBUTE result to tell whether
   // a name belongs to this parser at all.
   int AttributeIndex(const char *constraintName)
     {
      for (int i = 0; i < NO_ATTRIBUTE; i++)
        {
         if (std::strcmp(constraintName, attributeNames[i]) == 0) return i;
        }
      return NO_ATTRIBUTE;
     }

   // Reads a flag by index, so that the parse record can be searched and looped over like an array
   // although its flags are named fields. An index with no case, such as NO_ATTRIBUTE, reads as
   // FALSE.
   intBool GetAttributeParseValue(int attribute, struct constraintParseRecord *pc)
     {
      switch (attribute)
        {
         case TYPE_ATTRIBUTE: return pc->type;
         case RANGE_ATTRIBUTE: return pc->range;
         case ALLOWED_SYMBOLS: return pc->allowedSymbols;
         case ALLOWED_STRINGS: return pc->allowedStrings;
         case ALLOWED_LEXEMES: return pc->allowedLexemes;
         case ALLOWED_FLOATS: return pc->allowedFloats;
         case ALLOWED_INTEGERS: return pc->allowedIntegers;
         case ALLOWED_NUMBERS: return pc->allowedNumbers;
         case ALLOWED_VALUES: return pc->allowedValues;
         case ALLOWED_CLASSES: return pc->allowedClasses;
         case ALLOWED_INSTANCE_NAMES: return pc->allowedInstanceNames;
         case CARDINALITY_ATTRIBUTE: return pc->cardinality;
         default: return FALSE;
        }
     }

   // Counterpart of GetAttributeParseValue; the two switches must pair the same index with the
   // same field. Flags are set here but not cleared, so setting one twice does no harm, and
   // NO_ATTRIBUTE is ignored.
   void SetParseFlag(struct constraintParseRecord *pc, int attribute)
     {
      switch (attribute)
        {
         case TYPE_ATTRIBUTE: pc->type = TRUE; break;
         case RANGE_ATTRIBUTE: pc->range = TRUE; break;
         case ALLOWED_SYMBOLS: pc->allowedSymbols = TRUE; break;
         case ALLOWED_STRINGS: pc->allowedStrings = TRUE; break;
         case ALLOWED_LEXEMES: pc->allowedLexemes = TRUE; break;
         case ALLOWED_FLOATS: pc->allowedFloats = TRUE; break;
         case ALLOWED_INTEGERS: pc->allowedIntegers = TRUE; break;
         case ALLOWED_NUMBERS: pc->allowedNumbers = TRUE; break;
         case ALLOWED_VALUES: pc->allowedValues = TRUE; break;
         case ALLOWED_CLASSES: pc->allowedClasses = TRUE; break;
         case ALLOWED_INSTANCE_NAMES: pc->allowedInstanceNames = TRUE; break;
         case CARDINALITY_ATTRIBUTE: pc->cardinality = TRUE; break;
         default: break;
        }
     }

   /* The name of the first of the listed attributes already parsed, or
      none. */
   const char *FirstParsed(struct constraintParseRecord *pc,
                           std::initializer_list<int> attributes)
     {
      // The order of the caller's list decides which name is reported when several are parsed. The
      // result points at a static string.
      for (int attribute : attributes)
        {
         if (GetAttributeParseValue(attribute, pc)) return attributeNames[attribute];
        }
      return nullptr;
     }

   /* The type code that an allowed- attribute stands for. */
   int GetConstraintTypeFromAllowedName(int attribute)
     {
      // A class restriction concerns instances, hence INSTANCE here, although the values written
      // in the attribute are class names; ReadAllowedValues therefore expects SYMBOL tokens for it
      // instead of asking this function. allowed-values has no table entry and gets UNKNOWN_TOKEN,
      // which TokenMatchesType takes as "no particular type".
      if (attribute == ALLOWED_CLASSES) return INSTANCE;
      const allowedAttribute *entry = FindAllowedAttribute(attribute);
      return (entry != nullptr) ? entry->type : UNKNOWN_TOKEN;
     }

   // Returns -1 for an unknown name. ParseTypeAttribute must test for that before it passes the
   // code on to SetConstraintType.
   int GetConstraintTypeFromTypeName(const char *constraintName)
     {
      for (const typeName &entry : typeNames)
        {
         if (std::strcmp(constraintName, entry.name) == 0) return entry.type;
        }
      return -1;
     }

   /* Sets or clears the restriction flags that an allowed- attribute
      stands for. */
   void SetAttributeRestriction(struct constraintRecord *constraints, int attribute,
                                unsigned int value)
     {
      if (attribute == ALLOWED_VALUES)
        { constraints->anyRestriction = value; }
      else if (attribute == ALLOWED_CLASSES)
        { constraints->allowedClassesRestriction = value; }
      else if (const allowedAttribute *entry = FindAllowedAttribute(attribute))
        {
         // The flags are read, changed and written back as one mask, so that restrictions set by
         // other attributes survive. With flags 0101 and own 0010, setting gives 0111 and clearing
         // again gives 0101. An attribute without a table entry, such as range, changes nothing.
         unsigned int flags = GetValueRestrictionFlags(constraints);
         unsigned int own = ConstraintTypeFlags(entry->type);
         SetValueRestrictionFlags(constraints, value ? (flags | own) : (flags & ~own));
        }
     }

   /* The first typed allowed- attribute already parsed, or none. */
   const char *FirstTypedAllowedParsed(struct constraintParseRecord *pc)
     {
      for (const allowedAttribute &entry : typedAllowedAttributes)
        {
         if (GetAttributeParseValue(entry.attribute, pc)) return attributeNames[entry.attribute];
        }
      return nullptr;
     }

   // Recognises ?VARIABLE, the "no restriction" mark. The token's value is compared without the
   // question mark, and any other variable name fails the test, so callers treat it as a syntax
   // error.
   intBool IsVariableToken(struct token *theToken)
     {
      return ((theToken->type == SINGLE_VARIABLE) &&
              (std::strcmp(ValueToString(theToken->value), "VARIABLE") == 0));
     }

   /* Saves a blank, then reads the next token (which the scanner saves). */
   void NextAttributeToken(void *theEnv, const char *readSource, struct token *theToken)
     {
      // The blank has to go in before GetToken, since the scanner appends the token's own text.
      // CloseAttributeText relies on this order when it takes both pieces back.
      SavePPBuffer(theEnv, " ");
      GetToken(theEnv, readSource, theToken);
     }

   /* At the closing parenthesis: takes back its blank and saves it alone. */
   void CloseAttributeText(void *theEnv)
     {
      // The first backup removes the ")" that the scanner saved, the second the blank before it,
      // so "(type SYMBOL )" becomes "(type SYMBOL)". This works only directly after
      // NextAttributeToken has read the parenthesis; anything saved in between would be removed
      // instead.
      PPBackup(theEnv);
      PPBackup(theEnv);
      SavePPBuffer(theEnv, ")");
     }

   void AttributeSyntaxError(void *theEnv, const char *constraintName)
     {
      // The longest name in attributeNames, "allowed-instance-names", gives 32 characters with "
      // attribute", so 64 bytes are ample. snprintf would cut a longer name short and not overrun
      // the buffer.
      char location[64];
      std::snprintf(location, sizeof(location), "%s attribute", constraintName);
      SyntaxErrorMessage(theEnv, location);
     }

   // Reports a contradiction between attributes that were each parsed without error, as found by
   // CheckConstraintParseConflicts. NoConjunctiveUseError is for pairs that may not appear
   // together whatever their values.
   void AttributeConflictErrorMessage(void *theEnv, const char *attribute1,
                                      const char *attribute2)
     {
      PrintErrorIDFormatted(theEnv, "CSTRNPSR", 1, TRUE,
                            "The %s attribute conflicts with the %s attribute.\n",
                            attribute1, attribute2);
     }

   void NoConjunctiveUseError(void *theEnv, const char *attribute1, const char *attribute2)
     {
      PrintErrorIDFormatted(theEnv, "CSTRNPSR", 3, TRUE,
                            "The %s attribute cannot be used\n"
                            "in conjunction with the %s attribute.\n", attribute1, attribute2);
     }

   intBool ParseTypeAttribute(void *theEnv, const char *readSource,
                              struct constraintRecord *constraints)
     {
      // These two flags enforce that ?VARIABLE stands alone: once a type was read it is refused,
      // and once it was read nothing may follow. If both are still FALSE at the closing
      // parenthesis, the attribute was empty.
      intBool typeParsed = FALSE, variableParsed = FALSE;
      struct token inputToken;

      // One token is read ahead before the loop and again at the end of each pass. A token that is
      // neither a symbol nor ?VARIABLE, including the end of the input, takes the error branch, so
      // a missing parenthesis cannot keep the loop running.
      NextAttributeToken(theEnv, readSource, &inputToken);
      while (inputToken.type != RIGHT_PAREN)
        {
         intBool error = FALSE;
         if (inputToken.type == SYMBOL)
           {
            int theType = GetConstraintTypeFromTypeName(ValueToString(inputToken.value));
            // The tests short-circuit, so SetConstraintType sees neither an unknown type name nor
            // a type that follows ?VARIABLE. A true result from it counts as an error too.
            error = variableParsed || (theType < 0) || SetConstraintType(theType, constraints);
            // Naming a type closes a record that was open to all types. With (type ?VARIABLE) this
            // line is not reached and anyAllowed keeps the value the caller gave it.
            constraints->anyAllowed = FALSE;
            typeParsed = TRUE;
           }
         else if (IsVariableToken(&inputToken))
           {
            error = typeParsed || variableParsed;
            variableParsed = TRUE;
           }
         else
           { error = TRUE; }

         if (error)
           {
            SyntaxErrorMessage(theEnv, "type attribute");
            return FALSE;
           }
         NextAttributeToken(theEnv, readSource, &inputToken);
        }

      CloseAttributeText(theEnv);
      // Reached for (type) with nothing in it, which is refused.
      if (! (typeParsed || variableParsed))
        {
         SyntaxErrorMessage(theEnv, "type attribute");
         return FALSE;
        }
      return TRUE;
     }

   /* The conflicting attribute that forbids parsing this one, or none. */
   const char *AllowedValuesConflict(int attribute, struct constraintParseRecord *pc)
     {
      // The tests run in order and the first hit is kept, since each later one requires other to
      // be null. For allowed-integers after both range and allowed-numbers, the message names
      // range.
      const char *other = nullptr;
      if (attribute == ALLOWED_VALUES) other = FirstTypedAllowedParsed(pc);
      // A range limits numbers, so it excludes the numeric attributes and allowed-values, while
      // allowed-symbols or allowed-strings may stand beside it. ParseRangeCardinalityAttribute
      // makes the matching test for a range that comes second, so the order in which the two are
      // written doesn't matter.
      if ((other == nullptr) && pc->range &&
          ((attribute == ALLOWED_VALUES) || (attribute == ALLOWED_NUMBERS) ||
           (attribute == ALLOWED_INTEGERS) || (attribute == ALLOWED_FLOATS)))
        { other = "range"; }
      if ((other == nullptr) && (attribute != ALLOWED_VALUES) && pc->allowedValues)
        { other = "allowed-values"; }
      // A group attribute and its members exclude each other in both directions. This test catches
      // allowed-numbers coming after allowed-floats or allowed-integers, and the next one the
      // opposite order; the lexeme tests below form the same pair.
      if ((other == nullptr) && (attribute == ALLOWED_NUMBERS))
        { other = FirstParsed(pc, { ALLOWED_FLOATS, ALLOWED_INTEGERS }); }
      if ((other == nullptr) && pc->allowedNumbers &&
          ((attribute == ALLOWED_INTEGERS) || (attribute == ALLOWED_FLOATS)))
        { other = "allowed-number"; }
      if ((other == nullptr) && (attribute == ALLOWED_LEXEMES))
        { other = FirstParsed(pc, { ALLOWED_SYMBOLS, ALLOWED_STRINGS }); }
      if ((other == nullptr) && pc->allowedLexemes &&
          ((attribute == ALLOWED_SYMBOLS) || (attribute == ALLOWED_STRINGS)))
        { other = "allowed-lexemes"; }
      return other;
     }

   /* The tokens that can stand in an allowed- attribute as values. */
   intBool IsValueToken(int tokenType)
     {
      // This is only the first sieve; TokenMatchesType then narrows the token to the attribute's
      // own type.
      return IsAtomType(tokenType);
     }

   // Accepts a token for its own type or for the group that holds it: an INTEGER token passes for
   // INTEGER and for NUMBER, but not for FLOAT, so 3 is refused in allowed-floats while 3.0 is
   // accepted.
   intBool TokenMatchesType(int tokenType, int expectedType)
     {
      // The allowed-values case: a token of any atom type passes.
      if (expectedType == UNKNOWN_TOKEN) return TRUE;
      switch (tokenType)
        {
         case FLOAT: return ((expectedType == FLOAT) || (expectedType == NUMBER));
         case INTEGER: return ((expectedType == INTEGER) || (expectedType == NUMBER));
         case SYMBOL: return ((expectedType == SYMBOL) || (expectedType == LEXEME));
         case STRING: return ((expectedType == STRING) || (expectedType == LEXEME));
         case INSTANCE_NAME: return (expectedType == INSTANCE_NAME);
         default: return FALSE;
        }
     }

   void WrongValueTypeError(void *theEnv, const char *constraintName)
     {
      PrintErrorIDFormatted(theEnv, "CSTRNPSR", 4, TRUE,
                            "Value does not match the expected type for the %s attribute\n",
                            constraintName);
     }

   /* Reads the values of an allowed- attribute up to its ")", appending each
      at listEnd as a constant; FALSE after an error. ?VARIABLE is noted but
      not put on the list: it is no value, so an allowed-values list holding
      it would hand a variable out as one of the slot's allowed values, and
      a class list holding it would name no class and fail every instance. */
   intBool ReadAllowedValues(void *theEnv, const char *readSource, int attribute,
                             struct expr **listEnd, intBool *variableParsed)
     {
      // On an error the constants read so far remain linked into the record's list, because
      // listEnd points into it. They are freed with the record, so nothing is cleaned up here.
      const char *constraintName = attributeNames[attribute];
      int expectedType = (attribute == ALLOWED_CLASSES) ? SYMBOL
                                                         : GetConstraintTypeFromAllowedName(attribute);
      intBool constantParsed = FALSE;
      struct token inputToken;

      *variableParsed = FALSE;
      for (NextAttributeToken(theEnv, readSource, &inputToken);
           inputToken.type != RIGHT_PAREN;
           NextAttributeToken(theEnv, readSource, &inputToken))
        {
         intBool syntaxError;
         // Tested before the token is judged as a value, and remembered, because such a token must
         // neither be type-checked nor appended.
         intBool isVariable = IsVariableToken(&inputToken);
         if (isVariable)
           {
            // ?VARIABLE after a constant is an error, and so is a constant after ?VARIABLE,
            // through the flag set here. Thus (allowed-symbols a ?VARIABLE) and (allowed-symbols
            // ?VARIABLE a) both fail.
            syntaxError = constantParsed;
            *variableParsed = TRUE;
           }
         else if (IsValueToken(inputToken.type))
           {
            if (! TokenMatchesType(inputToken.type, expectedType))
              {
               // A value of the wrong type gets this message and returns at once, ahead of the
               // syntax test, so a misplaced value that also has the wrong type is reported as a
               // type mismatch.
               WrongValueTypeError(theEnv, constraintName);
               return FALSE;
              }
            syntaxError = *variableParsed;
            constantParsed = TRUE;
           }
         else
           { syntaxError = TRUE; }

         if (syntaxError)
           {
            AttributeSyntaxError(theEnv, constraintName);
            return FALSE;
           }

         if (isVariable) continue;
         *listEnd = GenConstant(theEnv, inputToken.type, inputToken.value);
         // Moves to the link field of the node just added, which keeps the values in the order
         // they were written and makes each append cheap.
         listEnd = &(*listEnd)->nextArg;
        }

      CloseAttributeText(theEnv);
      if (constantParsed || *variableParsed) return TRUE;
      AttributeSyntaxError(theEnv, constraintName);
      return FALSE;
     }

   intBool ParseAllowedValuesAttribute(void *theEnv, const char *readSource, int attribute,
                                       struct constraintRecord *constraints,
                                       struct constraintParseRecord *pc)
     {
      // Must run before anything is changed or read: on a conflict the record keeps its
      // restrictions and lists, and the values are left unread.
      const char *other = AllowedValuesConflict(attribute, pc);
      if (other != nullptr)
        {
         NoConjunctiveUseError(theEnv, attributeNames[attribute], other);
         return FALSE;
        }

      // Set before the values are read, so it stays set if reading fails. The restriction flag,
      // not the list, says that values are limited.
      SetAttributeRestriction(constraints, attribute, TRUE);

      /* Values of an earlier attribute on the same list stay in front. */
      struct expr **listEnd = (attribute == ALLOWED_CLASSES) ? &constraints->allowedClassList
                                                              : &constraints->restrictionList;
      while (*listEnd != nullptr) listEnd = &(*listEnd)->nextArg;

      // The typed attributes and allowed-values share restrictionList, so (allowed-symbols a)
      // followed by (allowed-strings "b") leaves a and then "b" on it. allowed-classes has its own
      // list, which keeps class names apart from slot values.
      intBool variableParsed;
      if (! ReadAllowedValues(theEnv, readSource, attribute, listEnd, &variableParsed)) return FALSE;
      // ?VARIABLE means no restriction for this type, so the flag set above is taken back. Only
      // this attribute's flags are cleared; those of other types keep their values.
      if (variableParsed) SetAttributeRestriction(constraints, attribute, FALSE);
      return TRUE;
     }

   /* Reads one bound of a range or cardinality: a number replaces the first
      element of the list, ?VARIABLE keeps the open default. */
   intBool ParseBound(void *theEnv, const char *readSource, const char *constraintName,
                      intBool range, struct expr **theList)
     {
      // A FLOAT is accepted for a range but not for a cardinality, which counts fields. An
      // existing node is overwritten in place, so no node is lost and the list stays owned by the
      // record. ?VARIABLE leaves the list untouched, even if it is null.
      struct token inputToken;
      NextAttributeToken(theEnv, readSource, &inputToken);
      if ((inputToken.type == INTEGER) || (range && (inputToken.type == FLOAT)))
        {
         if (*theList == nullptr)
           { *theList = GenConstant(theEnv, inputToken.type, inputToken.value); }
         else
           {
            (*theList)->type = inputToken.type;
            (*theList)->value = inputToken.value;
           }
         return TRUE;
        }
      if (IsVariableToken(&inputToken)) return TRUE;

      AttributeSyntaxError(theEnv, constraintName);
      return FALSE;
     }

   intBool ParseRangeCardinalityAttribute(void *theEnv, const char *readSource, int attribute,
                                          struct constraintRecord *constraints,
                                          struct constraintParseRecord *pc,
                                          int multipleValuesAllowed)
     {
      const char *constraintName = attributeNames[attribute];
      intBool range = (attribute == RANGE_ATTRIBUTE);

      SetParseFlag(pc, attribute);
      // Checked before any bound is read. multipleValuesAllowed comes from the caller and has no
      // effect on a range.
      if ((! range) && (! multipleValuesAllowed))
        {
         PrintErrorIDFormatted(theEnv, "CSTRNPSR", 5, TRUE,
                               "The cardinality attribute "
                               "can only be used with multifield slots.\n");
         return FALSE;
        }

      if (range)
        {
         const char *other = FirstParsed(pc, { ALLOWED_VALUES, ALLOWED_INTEGERS, ALLOWED_FLOATS,
                                               ALLOWED_NUMBERS });
         if (other != nullptr)
           {
            NoConjunctiveUseError(theEnv, "range", other);
            return FALSE;
           }
        }

      // From here on range and cardinality share one path, through pointers to the record's own
      // list heads, so that ParseBound can also fill an empty list. The minimum has to be read
      // first, as that is the order in which the bounds are written.
      struct expr **minList = range ? &constraints->minValue : &constraints->minFields;
      struct expr **maxList = range ? &constraints->maxValue : &constraints->maxFields;
      if (! ParseBound(theEnv, readSource, constraintName, range, minList) ||
          ! ParseBound(theEnv, readSource, constraintName, range, maxList))
        { return FALSE; }

      struct token inputToken;
      NextAttributeToken(theEnv, readSource, &inputToken);
      if (inputToken.type != RIGHT_PAREN)
        {
         SyntaxErrorMessage(theEnv, "range attribute");
         return FALSE;
        }
      CloseAttributeText(theEnv);

      // Both lists must hold a node here. A number guarantees that, but ?VARIABLE does not create
      // one, so the record must come in with default bounds. Equal bounds pass: (range 3 3) is
      // accepted and (range 5 3) is refused.
      if (CompareNumbers(theEnv, (*minList)->type, (*minList)->value,
                         (*maxList)->type, (*maxList)->value) == GREATER_THAN)
        {
         const char *what = range ? "range" : "cardinality";
         PrintErrorIDFormatted(theEnv, "CSTRNPSR", 2, TRUE,
                               "Minimum %s value must be less than\n"
                               "or equal to the maximum %s value\n", what, what);
         return FALSE;
        }
      return TRUE;
     }

   /* The first bound of a range that names a number of a type the record
      does not allow. */
   intBool RangeOfDisallowedType(struct expr *bound, struct constraintRecord *constraints)
     {
      // Bounds that are neither INTEGER nor FLOAT, such as a default that is no number, cannot
      // conflict. With (type INTEGER) and (range 0 5.5), the minimum passes and the maximum is
      // reported because floats are not allowed.
      if (bound == nullptr) return FALSE;
      return (((bound->type == INTEGER) && ! constraints->integersAllowed) ||
              ((bound->type == FLOAT) && ! constraints->floatsAllowed));
     }

   /* The allowed- attribute that the type attribute contradicts, or none. */
   const char *TypeConflict(void *theEnv, struct constraintRecord *constraints)
     {
      // Meant for records whose type was narrowed, so the caller checks anyAllowed first. A
      // restriction on a type the record doesn't allow is a contradiction, as in (type INTEGER)
      // with (allowed-symbols a). The first one found is returned.
      if (constraints->symbolRestriction && ! constraints->symbolsAllowed)
        { return "allowed-symbols"; }
      if (constraints->stringRestriction && ! constraints->stringsAllowed)
        { return "allowed-strings"; }
      // The message names two attributes because the flag alone doesn't tell which of them set it.
      if (constraints->integerRestriction && ! constraints->integersAllowed)
        { return "allowed-integers/numbers"; }
      if (constraints->floatRestriction && ! constraints->floatsAllowed)
        { return "allowed-floats/numbers"; }
      // Either form of instance is enough to make a class restriction meaningful, so both must be
      // missing for a conflict.
      if (constraints->allowedClassesRestriction && ! constraints->instanceNamesAllowed &&
          ! constraints->instanceAddressesAllowed)
        { return "allowed-classes"; }
      if (constraints->instanceNameRestriction && ! constraints->instanceNamesAllowed)
        { return "allowed-instance-names"; }
      if (constraints->anyRestriction)
        {
         // allowed-values can mix types, so each value is checked against the record by itself.
         // One unfit value is enough: (type SYMBOL) with (allowed-values a 3) fails at 3.
         for (struct expr *tmp = constraints->restrictionList; tmp != nullptr; tmp = tmp->nextArg)
           {
            if (ConstraintCheckValue(theEnv, tmp->type, tmp->value, constraints) != NO_VIOLATION)
              { return "allowed-values"; }
           }
        }
      return nullptr;
     }

   /* Puts the values of one type from the source's allowed-values list in
      front of the destination's, in their order, leaving out values that
      are there already. */
   void AddToRestrictionList(void *theEnv, int theType, struct constraintRecord *cdst,
                             struct constraintRecord *csrc)
     {
      // The new nodes are collected on a list of their own and joined to the destination at the
      // end. Adding source values a b c to a destination b d gives a c b d. If nothing qualifies,
      // tail still points at head and the destination list comes out unchanged.
      struct expr *head = nullptr, **tail = &head;
      for (struct expr *tmp = csrc->restrictionList; tmp != nullptr; tmp = tmp->nextArg)
        {
         if (tmp->type != theType) continue;
         intBool present = FALSE;
         for (struct expr *old = cdst->restrictionList; old != nullptr; old = old->nextArg)
           {
            // Values are compared by pointer, not by content, so two values count as equal only if
            // they share one stored object.
            if ((old->type == tmp->type) && (old->value == tmp->value)) present = TRUE;
           }
         // Only the destination's old list is searched; the nodes gathered in this call are not
         // yet part of it.
         if (present) continue;
         *tail = GenConstant(theEnv, tmp->type, tmp->value);
         tail = &(*tail)->nextArg;
        }
      *tail = cdst->restrictionList;
      cdst->restrictionList = head;
     }

   // The copy gives the target its own nodes, so both records can be freed separately. Source and
   // target must be different lists, since the old target is freed before the source is copied. A
   // null source clears the target.
   void ReplaceList(void *theEnv, struct expr **target, struct expr *source)
     {
      ReturnExpression(theEnv, *target);
      *target = CopyExpression(theEnv, source);
     }

   /* Step four of the overlay: the allowed-values family of attributes.
      Once the slot gave an attribute of one type group, each other group's
      restriction comes from the source with its values; otherwise the
      source's whole allowed-values restriction does. */
   void OverlayAllowedValues(void *theEnv, struct constraintParseRecord *pc,
                             struct constraintRecord *cdst, struct constraintRecord *csrc)
     {
      if (FirstTypedAllowedParsed(pc) != nullptr)
        {
         // Single types only: a group such as LEXEME is broken down into these, because
         // AddToRestrictionList compares the type of each stored value with exactly one code.
         const int valueTypes[] = { SYMBOL, STRING, INTEGER, FLOAT, INSTANCE_NAME };
         for (const allowedAttribute &entry : typedAllowedAttributes)
           {
            // The source must have every flag of the group set, so a group attribute isn't taken
            // over on the strength of one member. A group the slot gave itself is skipped here,
            // which leaves its own restriction in charge.
            unsigned int restrictions = ConstraintTypeFlags(entry.type);
            if (GetAttributeParseValue(entry.attribute, pc) ||
                ((GetValueRestrictionFlags(csrc) & restrictions) != restrictions))
              { continue; }
            SetAttributeRestriction(cdst, entry.attribute, TRUE);
            for (int theType : valueTypes)
              {
               // Picks the value types whose flags overlap the group's, so the source's values of
               // unrelated types stay out of the destination.
               if (ConstraintTypeFlags(theType) & restrictions)
                 { AddToRestrictionList(theEnv, theType, cdst, csrc); }
              }
           }
         return;
        }

      // With no typed attribute in the slot, the old list is replaced and not merged. Flags and
      // values are taken together, since a restriction flag without its values would refuse
      // everything it covers.
      cdst->anyRestriction = csrc->anyRestriction;
      SetValueRestrictionFlags(cdst, GetValueRestrictionFlags(csrc));
      cdst->allowedClassesRestriction = csrc->allowedClassesRestriction;
      ReplaceList(theEnv, &cdst->restrictionList, csrc->restrictionList);
     }
  }

// Callers can use this to decide whether a name is one for ParseStandardConstraint, which reports
// no message of its own for an unknown name and just returns FALSE.
intBool StandardConstraint(const char *constraintName)
  { return (AttributeIndex(constraintName) != NO_ATTRIBUTE); }

// The attribute name must already have been read, so that the next token is the first value; the
// closing parenthesis is consumed on success. After a failure the record may be partly filled, and
// it still belongs to the caller.
intBool ParseStandardConstraint(void *theEnv, const char *readSource, const char *constraintName,
                                struct constraintRecord *constraints,
                                struct constraintParseRecord *parsedConstraints,
                                int multipleValuesAllowed)
  {
   int attribute = AttributeIndex(constraintName);
   // Tested before any token is read. Without it a second (allowed-symbols ...) would simply
   // append to the values of the first.
   if (GetAttributeParseValue(attribute, parsedConstraints))
     {
      AlreadyParsedErrorMessage(theEnv, constraintName, " attribute");
      return FALSE;
     }

   intBool rv = FALSE;
   if ((attribute == RANGE_ATTRIBUTE) || (attribute == CARDINALITY_ATTRIBUTE))
     {
      rv = ParseRangeCardinalityAttribute(theEnv, readSource, attribute, constraints,
                                          parsedConstraints, multipleValuesAllowed);
     }
   else if (attribute == TYPE_ATTRIBUTE)
     { rv = ParseTypeAttribute(theEnv, readSource, constraints); }
   else if (attribute != NO_ATTRIBUTE)
     {
      rv = ParseAllowedValuesAttribute(theEnv, readSource, attribute, constraints,
                                       parsedConstraints);
     }

   // Set even when parsing failed, so a repeat of the attribute is then reported as already
   // parsed.
   SetParseFlag(parsedConstraints, attribute);
   return rv;
  }

// To be called once all attributes are in: they may be written in any order, so a type can only be
// compared with the others at the end. It changes nothing in the record and reports the first
// conflict alone.
intBool CheckConstraintParseConflicts(void *theEnv, struct constraintRecord *constraints)
  {
   const char *conflict = nullptr;
   if (! constraints->anyAllowed)
     {
      conflict = TypeConflict(theEnv, constraints);
      // The bounds are looked at only if TypeConflict found nothing, which keeps the output to one
      // message.
      if ((conflict == nullptr) &&
          (RangeOfDisallowedType(constraints->maxValue, constraints) ||
           RangeOfDisallowedType(constraints->minValue, constraints)))
        { conflict = "range"; }
     }
   // Looks at the class list itself, whereas TypeConflict looks at the restriction flag. The list
   // can hold names without that flag being part of the test.
   if ((conflict == nullptr) && (constraints->allowedClassList != nullptr) &&
       ! (constraints->anyAllowed || constraints->instanceNamesAllowed ||
          constraints->instanceAddressesAllowed))
     { conflict = "allowed-class"; }

   if (conflict == nullptr) return TRUE;
   AttributeConflictErrorMessage(theEnv, "type", conflict);
   return FALSE;
  }

// Fills in what the slot left unsaid: an attribute flagged in pc keeps the value in cdst, the
// others come from csrc. csrc is only read and its lists are copied, so it may go on being used
// elsewhere, but cdst is modified and must be a different record.
void OverlayConstraint(void *theEnv, struct constraintParseRecord *pc,
                       struct constraintRecord *cdst, struct constraintRecord *csrc)
  {
   if (! pc->type)
     {
      // The type flags move as one group. Copying just some of them could leave anyAllowed at odds
      // with the single types.
      cdst->anyAllowed = csrc->anyAllowed;
      cdst->symbolsAllowed = csrc->symbolsAllowed;
      cdst->stringsAllowed = csrc->stringsAllowed;
      cdst->floatsAllowed = csrc->floatsAllowed;
      cdst->integersAllowed = csrc->integersAllowed;
      cdst->instanceNamesAllowed = csrc->instanceNamesAllowed;
      cdst->instanceAddressesAllowed = csrc->instanceAddressesAllowed;
      cdst->externalAddressesAllowed = csrc->externalAddressesAllowed;
      cdst->factAddressesAllowed = csrc->factAddressesAllowed;
      cdst->voidAllowed = csrc->voidAllowed;
     }

   // Both bounds depend on the one range flag, so a slot that gave (range 1 ?VARIABLE) keeps its
   // open maximum and doesn't inherit the source's.
   if (! pc->range)
     {
      ReplaceList(theEnv, &cdst->minValue, csrc->minValue);
      ReplaceList(theEnv, &cdst->maxValue, csrc->maxValue);
     }

   if (! pc->allowedClasses)
     { ReplaceList(theEnv, &cdst->allowedClassList, csrc->allowedClassList); }

   // An explicit allowed-values covers all types, so nothing of this family is inherited then. In
   // other cases the typed flags in pc decide between merging and replacing.
   if (! pc->allowedValues) OverlayAllowedValues(theEnv, pc, cdst, csrc);

   if (! pc->cardinality)
     {
      ReplaceList(theEnv, &cdst->minFields, csrc->minFields);
      ReplaceList(theEnv, &cdst->maxFields, csrc->maxFields);
     }
  }

// Must run before the first attribute is parsed: an uninitialised flag could make
// ParseStandardConstraint refuse an attribute as a repeat or OverlayConstraint skip it.
void InitializeConstraintParseRecord(struct constraintParseRecord *parsedConstraints)
  {
   parsedConstraints->type = FALSE;
   parsedConstraints->range = FALSE;
   parsedConstraints->allowedSymbols = FALSE;
   parsedConstraints->allowedStrings = FALSE;
   parsedConstraints->allowedLexemes = FALSE;
   parsedConstraints->allowedFloats = FALSE;
   parsedConstraints->allowedIntegers = FALSE;
   parsedConstraints->allowedNumbers = FALSE;
   parsedConstraints->allowedValues = FALSE;
   parsedConstraints->allowedClasses = FALSE;
   parsedConstraints->allowedInstanceNames = FALSE;
   parsedConstraints->cardinality = FALSE;
  }

// Forms the union of the two sets of flags in dst. Flags already set there stay set, and src is
// left as it was, so after an overlay dst can stand for the attributes given at either level.
void OverlayConstraintParseRecord(struct constraintParseRecord *dst,
                                  struct constraintParseRecord *src)
  {
   for (int attribute = 0; attribute < NO_ATTRIBUTE; attribute++)
     {
      if (GetAttributeParseValue(attribute, src)) SetParseFlag(dst, attribute);
     }
  }
