#include "scanner.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "memalloc.h"
#include "pprint.h"
#include "prntutil.h"
#include "router.h"
#include "symbol.h"
#include "utility.h"

/* The token text grows by this many characters at a time. */
#define TOKEN_TEXT_INCREMENT 80

/* An exponent beyond this decides overflow or underflow by its sign
   alone. */
#define MAXIMUM_EXPONENT_TEXT 1000000L

static int ReadCharacter(void *theEnv, const char *logicalName);
static void ReadToken(void *theEnv, const char *logicalName, struct token *theToken);
static int SkipBlanksAndComments(void *theEnv, const char *logicalName);
static void ScanSymbol(void *theEnv, const char *logicalName, struct token *theToken);
static void ScanString(void *theEnv, const char *logicalName, struct token *theToken);
static void ScanNumber(void *theEnv, const char *logicalName, int firstChar, struct token *theToken);
static void ScanVariable(void *theEnv, const char *logicalName, struct token *theToken,
                         const char *prefix, unsigned short variableType,
                         unsigned short globalType, unsigned short wildcardType);
static void SetSymbolToken(void *theEnv, struct token *theToken, unsigned short type, const char *text);

void InitializeScannerData(void *theEnv)
  {
   AllocateEnvironmentData(theEnv, SCANNER_DATA, sizeof(struct scannerData), DeallocateScannerData);
  }

static void FreeTokenText(void *theEnv)
  {
   struct scannerData *theData = ScannerData(theEnv);

   if (theData->TokenText != nullptr)
     { rm(theEnv, theData->TokenText, theData->TokenTextMaximum); }
   theData->TokenText = nullptr;
   theData->TokenTextMaximum = 0;
   theData->TokenTextPosition = 0;
  }

void DeallocateScannerData(void *theEnv)
  {
   FreeTokenText(theEnv);
  }

static void AddTokenChar(void *theEnv, int inchar)
  {
   struct scannerData *theData = ScannerData(theEnv);

   theData->TokenText = AppendCharToString(theEnv, inchar, theData->TokenText,
                                           &theData->TokenTextPosition, &theData->TokenTextMaximum,
                                           theData->TokenTextMaximum + TOKEN_TEXT_INCREMENT);
  }

static const char *TokenText(void *theEnv)
  {
   const char *text = ScannerData(theEnv)->TokenText;
   return (text != nullptr) ? text : "";
  }

/* Printable characters are the codes 32 to 126; everything beyond counts
   as non-printable, whatever the platform's character classes say. */
static bool IsPrintable(int c)
  { return (c >= 32) && (c <= 126); }

static bool IsLetter(int c)
  { return ((c >= 'A') && (c <= 'Z')) || ((c >= 'a') && (c <= 'z')); }

static bool IsDigit(int c)
  { return (c >= '0') && (c <= '9'); }

/* The characters that end a symbol or a number. */
static bool IsDelimiter(int c)
  {
   if (! IsPrintable(c)) return true;
   return (std::strchr(" \"&();<|~", c) != nullptr);
  }

int ReadNulAsBlank(void *theEnv, int inchar)
  {
   if (inchar != 0) return inchar;
   PrintErrorID(theEnv, "SCANNER", 2, FALSE);
   EnvPrintRouter(theEnv, WERROR, "Illegal character NUL (code 0) in input; it is read as a blank.\n");
   return ' ';
  }

static int ReadCharacter(void *theEnv, const char *logicalName)
  {
   return ReadNulAsBlank(theEnv, EnvGetcRouter(theEnv, logicalName));
  }

void GetToken(void *theEnv, const char *logicalName, struct token *theToken)
  {
   theToken->type = UNKNOWN_TOKEN;
   theToken->value = nullptr;
   theToken->printForm = "unknown";
   ScannerData(theEnv)->TokenTextPosition = 0;

   ReadToken(theEnv, logicalName, theToken);
   SaveTokenPPForm(theEnv, theToken);
   FreeTokenText(theEnv);
  }

void SaveTokenPPForm(void *theEnv, const struct token *theToken)
  {
   if (theToken->type == INSTANCE_NAME)
     {
      SavePPBuffer(theEnv, "[");
      SavePPBuffer(theEnv, theToken->printForm);
      SavePPBuffer(theEnv, "]");
     }
   else
     { SavePPBuffer(theEnv, theToken->printForm); }
  }

static void ReadToken(void *theEnv, const char *logicalName, struct token *theToken)
  {
   int inchar = SkipBlanksAndComments(theEnv, logicalName);

   /* The first character of a symbol goes straight into the token text;
      "<" ends a symbol everywhere but in first place, so the symbol scan
      must not see it first. */
   if (IsLetter(inchar) || (inchar == '<'))
     {
      AddTokenChar(theEnv, inchar);
      ScanSymbol(theEnv, logicalName, theToken);
      return;
     }

   if (IsDigit(inchar) || (inchar == '+') || (inchar == '-') || (inchar == '.'))
     {
      ScanNumber(theEnv, logicalName, inchar, theToken);
      return;
     }

   switch (inchar)
     {
      case EOF:
      case 3:
        theToken->type = STOP;
        theToken->value = EnvAddSymbol(theEnv, "stop");
        theToken->printForm = "";
        return;

      case '"':
        ScanString(theEnv, logicalName, theToken);
        return;

      case '$':
        {
         int next = ReadCharacter(theEnv, logicalName);
         if (next == '?')
           {
            ScanVariable(theEnv, logicalName, theToken, "$?", MULTI_VARIABLE,
                         MULTI_GBL_VARIABLE, MULTI_WILDCARD);
            return;
           }
         AddTokenChar(theEnv, '$');
         EnvUngetcRouter(theEnv, next, logicalName);
         ScanSymbol(theEnv, logicalName, theToken);
         return;
        }

      case '?':
        ScanVariable(theEnv, logicalName, theToken, "?", SINGLE_VARIABLE,
                     GBL_VARIABLE, SINGLE_WILDCARD);
        return;

      case '&': SetSymbolToken(theEnv, theToken, AND_CONNECTIVE, "&"); return;
      case '|': SetSymbolToken(theEnv, theToken, OR_CONNECTIVE, "|"); return;
      case '~': SetSymbolToken(theEnv, theToken, NOT_CONNECTIVE, "~"); return;
      case '(': SetSymbolToken(theEnv, theToken, LEFT_PAREN, "("); return;
      case ')': SetSymbolToken(theEnv, theToken, RIGHT_PAREN, ")"); return;

      default:
        if (IsPrintable(inchar))
          {
           AddTokenChar(theEnv, inchar);
           ScanSymbol(theEnv, logicalName, theToken);
          }
        else
          { theToken->printForm = "<<<unprintable character>>>"; }
        return;
     }
  }

/* Skips white space and comments; a comment runs from ";" to the end of
   its line. Answers the first other character (end of input included). */
static int SkipBlanksAndComments(void *theEnv, const char *logicalName)
  {
   for (;;)
     {
      int inchar = ReadCharacter(theEnv, logicalName);

      if ((inchar == ' ') || (inchar == '\t') || (inchar == '\n') ||
          (inchar == '\f') || (inchar == '\r'))
        { continue; }

      if (inchar == ';')
        {
         do
           { inchar = ReadCharacter(theEnv, logicalName); }
         while ((inchar != '\n') && (inchar != '\r') && (inchar != EOF));
         if (inchar != EOF) continue;
        }

      return inchar;
     }
  }

static void SetSymbolToken(void *theEnv, struct token *theToken, unsigned short type, const char *text)
  {
   theToken->type = type;
   theToken->value = EnvAddSymbol(theEnv, text);
   theToken->printForm = ValueToString(theToken->value);
  }

/* Reads up to the next delimiter onto the characters already in the token
   text. A text of three or more characters in brackets is an instance
   name. */
static void ScanSymbol(void *theEnv, const char *logicalName, struct token *theToken)
  {
   int inchar = ReadCharacter(theEnv, logicalName);

   while (! IsDelimiter(inchar))
     {
      AddTokenChar(theEnv, inchar);
      inchar = ReadCharacter(theEnv, logicalName);
     }
   EnvUngetcRouter(theEnv, inchar, logicalName);

   const char *text = TokenText(theEnv);
   size_t length = ScannerData(theEnv)->TokenTextPosition;

   if ((length >= 3) && (text[0] == '[') && (text[length - 1] == ']'))
     {
      ScannerData(theEnv)->TokenText[length - 1] = '\0';
      SetSymbolToken(theEnv, theToken, INSTANCE_NAME, text + 1);
     }
   else
     { SetSymbolToken(theEnv, theToken, SYMBOL, text); }
  }

/* The opening double quote has been read. A backslash takes the next
   character into the text whatever it is. */
static void ScanString(void *theEnv, const char *logicalName, struct token *theToken)
  {
   int inchar = ReadCharacter(theEnv, logicalName);

   while ((inchar != '"') && (inchar != EOF))
     {
      if (inchar == '\\')
        {
         inchar = ReadCharacter(theEnv, logicalName);
         if (inchar == EOF) break;
        }
      AddTokenChar(theEnv, inchar);
      inchar = ReadCharacter(theEnv, logicalName);
     }

   if ((inchar == EOF) && (! ScannerData(theEnv)->IgnoreCompletionErrors))
     { EnvPrintRouter(theEnv, WERROR, "\nEncountered End-Of-File while scanning a string\n"); }

   theToken->type = STRING;
   theToken->value = EnvAddSymbol(theEnv, TokenText(theEnv));
   theToken->printForm = StringPrintForm(theEnv, ValueToString(theToken->value));
  }

/* "?" or "$?" has been read. A name that begins and ends with "*" (and is
   more than that one character) names a global variable. */
static void ScanVariable(void *theEnv, const char *logicalName, struct token *theToken,
                         const char *prefix, unsigned short variableType,
                         unsigned short globalType, unsigned short wildcardType)
  {
   int inchar = ReadCharacter(theEnv, logicalName);

   if (! (IsLetter(inchar) || (inchar == '*')))
     {
      EnvUngetcRouter(theEnv, inchar, logicalName);
      SetSymbolToken(theEnv, theToken, wildcardType, prefix);
      return;
     }

   AddTokenChar(theEnv, inchar);
   ScanSymbol(theEnv, logicalName, theToken);

   const char *name = ValueToString(theToken->value);
   size_t length = std::strlen(name);

   theToken->printForm = AppendStrings(theEnv, prefix, name);
   if ((length > 1) && (name[0] == '*') && (name[length - 1] == '*'))
     {
      ScannerData(theEnv)->TokenText[length - 1] = '\0';
      theToken->type = globalType;
      theToken->value = EnvAddSymbol(theEnv, TokenText(theEnv) + 1);
     }
   else
     { theToken->type = variableType; }
  }

/*
 * Number text to values. Both conversions ignore the process locale: a
 * literal means the same whatever decimal separator the platform uses.
 */

/* Decimal integer text with an optional sign, saturated at the limits of
   the INTEGER type. */
static vorteInteger ConvertInteger(const char *text)
  {
   bool negative = false;
   std::int64_t magnitude = 0;
   const std::int64_t limit = (std::int64_t) VORTE_INTEGER_MAX + 1;

   if ((*text == '+') || (*text == '-'))
     { negative = (*text == '-'); text++; }

   for (; IsDigit(*text); text++)
     {
      magnitude = (magnitude * 10) + (*text - '0');
      if (magnitude > limit) magnitude = limit;
     }

   if (negative) return (vorteInteger) -magnitude;
   if (magnitude > VORTE_INTEGER_MAX) return VORTE_INTEGER_MAX;
   return (vorteInteger) magnitude;
  }

/* Whether a float text out of the range of doubles is too large (rather
   than too small): the decimal position of its first significant digit plus
   its exponent tells. */
static bool FloatTextOverflows(const char *text)
  {
   long position = 0;
   bool seenPoint = false, seenSignificant = false;

   for (; (*text != '\0') && (*text != 'e') && (*text != 'E'); text++)
     {
      if (*text == '.') { seenPoint = true; continue; }
      if (! IsDigit(*text)) continue;
      if (*text != '0') seenSignificant = true;
      if (! seenPoint && seenSignificant) position++;
      else if (seenPoint && ! seenSignificant) position--;
     }

   if ((*text == 'e') || (*text == 'E'))
     {
      long exponent = std::strtol(text + 1, nullptr, 10);
      if (exponent > MAXIMUM_EXPONENT_TEXT) return true;
      if (exponent < -MAXIMUM_EXPONENT_TEXT) return false;
      position += exponent;
     }
   return position > 0;
  }

static double ConvertFloat(const char *text)
  {
   const char *start = text;
   bool negative = false;
   double value = 0.0;

   if ((*start == '+') || (*start == '-'))
     { negative = (*start == '-'); start++; }

   std::from_chars_result result =
     std::from_chars(start, start + std::strlen(start), value, std::chars_format::general);

   if (result.ec == std::errc::result_out_of_range)
     { value = FloatTextOverflows(start) ? HUGE_VAL : 0.0; }

   return negative ? -value : value;
  }

enum numberPhase
  {
   NUMBER_START,
   NUMBER_INTEGER,
   NUMBER_FRACTION,
   NUMBER_EXPONENT_SIGN,
   NUMBER_EXPONENT
  };

/* Reads the text of a number; answers FALSE when a character showed that
   the text is a symbol (the scan then stops at that character, which is in
   the token text). */
static bool ReadNumberText(void *theEnv, const char *logicalName, int firstChar, bool *digitFound,
                           bool *processFloat, int *delimiter)
  {
   enum numberPhase phase = NUMBER_START;

   for (int inchar = firstChar; ; inchar = ReadCharacter(theEnv, logicalName))
     {
      if (IsDelimiter(inchar))
        {
         const char *text = TokenText(theEnv);
         size_t length = ScannerData(theEnv)->TokenTextPosition;

         /* An exponent without digits: no number at all. */
         if ((phase == NUMBER_EXPONENT_SIGN) ||
             ((phase == NUMBER_EXPONENT) &&
              ((text[length - 1] == '+') || (text[length - 1] == '-'))))
           { *digitFound = false; }
         *delimiter = inchar;
         return true;
        }

      AddTokenChar(theEnv, inchar);

      /* A leading sign is all the start phase adds to the integer phase. */
      if (phase == NUMBER_START)
        {
         phase = NUMBER_INTEGER;
         if ((inchar == '+') || (inchar == '-')) continue;
        }

      switch (phase)
        {
         case NUMBER_INTEGER:
           if (IsDigit(inchar)) *digitFound = true;
           else if (inchar == '.') { *processFloat = true; phase = NUMBER_FRACTION; }
           else if ((inchar == 'e') || (inchar == 'E')) { *processFloat = true; phase = NUMBER_EXPONENT_SIGN; }
           else return false;
           break;

         case NUMBER_FRACTION:
           if (IsDigit(inchar)) *digitFound = true;
           else if ((inchar == 'e') || (inchar == 'E')) phase = NUMBER_EXPONENT_SIGN;
           else return false;
           break;

         case NUMBER_EXPONENT_SIGN:
           if (IsDigit(inchar) || (inchar == '+') || (inchar == '-')) phase = NUMBER_EXPONENT;
           else return false;
           break;

         default:
           if (! IsDigit(inchar)) return false;
           break;
        }
     }
  }

static void ScanNumber(void *theEnv, const char *logicalName, int firstChar, struct token *theToken)
  {
   bool digitFound = false, processFloat = false;
   int delimiter;

   if (! ReadNumberText(theEnv, logicalName, firstChar, &digitFound, &processFloat, &delimiter))
     {
      ScanSymbol(theEnv, logicalName, theToken);
      return;
     }
   EnvUngetcRouter(theEnv, delimiter, logicalName);

   const char *text = TokenText(theEnv);

   if (! digitFound)
     {
      SetSymbolToken(theEnv, theToken, SYMBOL, text);
      return;
     }

   if (processFloat)
     {
      double number = ConvertFloat(text);
      theToken->type = FLOAT;
      theToken->value = EnvAddDouble(theEnv, number);
      theToken->printForm = FloatToString(theEnv, number);
      return;
     }

   vorteInteger number = ConvertInteger(text);
   if ((number == VORTE_INTEGER_MAX) || (number == VORTE_INTEGER_MIN))
     {
      PrintWarningID(theEnv, "SCANNER", 1, FALSE);
      EnvPrintRouter(theEnv, WWARNING, "Over or underflow of long integer.\n");
     }
   theToken->type = INTEGER;
   theToken->value = EnvAddLong(theEnv, number);
   theToken->printForm = LongIntegerToString(theEnv, number);
  }

void CopyToken(struct token *destination, struct token *source)
  {
   destination->type = source->type;
   destination->value = source->value;
   destination->printForm = source->printForm;
  }
