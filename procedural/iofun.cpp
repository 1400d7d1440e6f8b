#include "iofun.h"

#include <cctype>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "argacces.h"
#include "bmathfun.h"
#include "extnfunc.h"
#include "filertr.h"
#include "memalloc.h"
#include "prntutil.h"
#include "router.h"
#include "scanner.h"
#include "strngfun.h"
#include "strngrtr.h"
#include "sysdep.h"
#include "utility.h"

namespace
  {
   const char *const READ_ERROR_TEXT = "*** READ ERROR ***";

   /* Input buffers grow by this many characters at a time. */
   const size_t INPUT_BUFFER_INCREMENT = 80;

   /* A format directive is looked for within this many characters after
      its "%". */
   const size_t MAXIMUM_DIRECTIVE_SCAN = 80;

   /* The largest width and the largest precision a directive may ask for;
      a larger one would make the formatted text of one value unbounded. */
   const unsigned long MAXIMUM_FORMAT_FIELD = 9999;

   /* Room for a rebuilt directive: "%", what the scan may collect, a length
      modifier and the terminator. */
   const size_t FORMAT_DIRECTIVE_SIZE = MAXIMUM_DIRECTIVE_SCAN + 4;

   /* The formatted text of one directive is built here when it fits. */
   const size_t FORMATTED_LOCAL_SIZE = 128;

   /*************************************/
   /* Results, flags and logical names. */
   /*************************************/

   void HaltWithError(void *theEnv)
     {
      SetHaltExecution(theEnv, TRUE);
      SetEvaluationError(theEnv, TRUE);
     }

   void SetReadError(void *theEnv, DATA_OBJECT *result)
     {
      SetResultString(theEnv, result, READ_ERROR_TEXT);
     }

   /* A character from a router, end of input excluded, classified as an
      unsigned byte. */
   intBool IsWhiteSpace(int inchar)
     {
      return (inchar != EOF) && std::isspace((unsigned char) inchar);
     }

   intBool IsNamed(const char *logicalName, const char *name)
     {
      return (std::strcmp(logicalName, name) == 0);
     }

   /* The source of read, readline, read-number and get-char: "stdin" without
      an argument, else argument 1 with "t" meaning "stdin". None after the
      message when the argument count or the name is wrong; both flags are
      then set. */
   const char *GetInputSource(void *theEnv, const char *functionName)
     {
      int argumentCount = EnvArgCountCheck(theEnv, functionName, NO_MORE_THAN, 1);
      if (argumentCount == -1) return nullptr;
      if (argumentCount == 0) return STDIN;

      const char *logicalName = GetLogicalName(theEnv, 1, STDIN);
      if (logicalName == nullptr)
        {
         IllegalLogicalNameMessage(theEnv, functionName);
         HaltWithError(theEnv);
         return nullptr;
        }
      if (! QueryRouters(theEnv, logicalName))
        {
         UnrecognizedRouterMessage(theEnv, logicalName);
         HaltWithError(theEnv);
         return nullptr;
        }
      return logicalName;
     }

   /* The destination of printout and format: argument 1 with "t" meaning
      "stdout". None after [IOFUN1] with both flags set. */
   const char *GetOutputDestination(void *theEnv, const char *functionName)
     {
      const char *logicalName = GetLogicalName(theEnv, 1, STDOUT);
      if (logicalName == nullptr)
        {
         IllegalLogicalNameMessage(theEnv, functionName);
         HaltWithError(theEnv);
        }
      return logicalName;
     }

   /**************************************/
   /* The locale of numeric conversions. */
   /**************************************/

   /* While a conversion runs, the numeric category is the environment's
      locale. The category in force before is kept as an exact copy, since
      the text setlocale answers is overwritten by the next call; nothing is
      switched when the two already agree. */
   struct numericLocaleSwitch
     {
      char *previous;
      size_t size;
     };

   void SwitchNumericLocale(void *theEnv, struct numericLocaleSwitch *saved)
     {
      saved->previous = nullptr;
      saved->size = 0;

      const char *wanted = ValueToString(IOFunctionData(theEnv)->locale);
      const char *current = std::setlocale(LC_NUMERIC, nullptr);
      if ((current == nullptr) || (std::strcmp(current, wanted) == 0)) return;

      saved->size = std::strlen(current) + 1;
      saved->previous = (char *) genalloc(theEnv, saved->size);
      std::memcpy(saved->previous, current, saved->size);
      std::setlocale(LC_NUMERIC, wanted);
     }

   void RestoreNumericLocale(void *theEnv, struct numericLocaleSwitch *saved)
     {
      if (saved->previous == nullptr) return;
      std::setlocale(LC_NUMERIC, saved->previous);
      genfree(theEnv, saved->previous, saved->size);
      saved->previous = nullptr;
     }

   /*******************/
   /* Reading a line. */
   /*******************/

   /* A growing text: the block, its length and its allocated size. */
   struct textBuffer
     {
      char *text;
      size_t length;
      size_t size;
     };

   void ReleaseText(void *theEnv, struct textBuffer *buffer)
     {
      if (buffer->text != nullptr) rm(theEnv, buffer->text, buffer->size);
      buffer->text = nullptr;
      buffer->length = 0;
      buffer->size = 0;
     }

   /* Appends a character read from the user; a backspace takes back the
      last one. The length is published in CommandInputCount so that a front
      end can erase what was typed. */
   void AppendInputChar(void *theEnv, struct textBuffer *buffer, int inchar)
     {
      buffer->text = ExpandStringWithChar(theEnv, inchar, buffer->text, &buffer->length,
                                          &buffer->size, buffer->size + INPUT_BUFFER_INCREMENT);
      RouterData(theEnv)->CommandInputCount = (int) buffer->length;
     }

   /* Collects characters until a newline, a carriage return, the end of
      input or the halt flag, and answers the character that ended the
      line. The terminator is not kept. */
   int CollectLine(void *theEnv, const char *logicalName, int inchar, struct textBuffer *buffer)
     {
      while ((inchar != '\n') && (inchar != '\r') && (inchar != EOF) &&
             (! GetHaltExecution(theEnv)))
        {
         AppendInputChar(theEnv, buffer, inchar);
         inchar = EnvGetcRouter(theEnv, logicalName);
        }
      return inchar;
     }

   /* Reads one line into the buffer; FALSE when the input had already
      ended (no line at all). */
   intBool FillBuffer(void *theEnv, const char *logicalName, struct textBuffer *buffer)
     {
      RouterData(theEnv)->CommandInputCount = 0;
      int inchar = EnvGetcRouter(theEnv, logicalName);
      if (inchar == EOF) return FALSE;
      CollectLine(theEnv, logicalName, inchar, buffer);
      return TRUE;
     }

   /**************************/
   /* Reading a token: read. */
   /**************************/

   /* Reads whole lines from "stdin" until one holds a token; the rest of
      that line is dropped. A blank line is skipped; the end of input gives
      the symbol EOF and an interrupt the read error. */
   void ReadTokenFromStdin(void *theEnv, struct token *theToken)
     {
      theToken->type = STOP;
      while (theToken->type == STOP)
        {
         struct textBuffer line = { nullptr, 0, 0 };
         RouterData(theEnv)->CommandInputCount = 0;
         int inchar = CollectLine(theEnv, STDIN, EnvGetcRouter(theEnv, STDIN), &line);

         if (OpenStringSource(theEnv, "read", line.text, 0))
           {
            GetToken(theEnv, "read", theToken);
            CloseStringSource(theEnv, "read");
           }
         ReleaseText(theEnv, &line);

         if (GetHaltExecution(theEnv))
           {
            theToken->type = STRING;
            theToken->value = EnvAddSymbol(theEnv, READ_ERROR_TEXT);
           }
         else if ((theToken->type == STOP) && (inchar == EOF))
           {
            theToken->type = SYMBOL;
            theToken->value = EnvAddSymbol(theEnv, "EOF");
           }
        }
     }

   /**********************************/
   /* Reading a number: read-number. */
   /**********************************/

   /* A conversion counts when it took at least one character and stopped
      at the end of the text or at white space. */
   intBool ConvertedWhole(const char *text, const char *end)
     {
      return (end != text) && ((*end == '\0') || std::isspace((unsigned char) *end));
     }

   void ConvertNumber(void *theEnv, const char *text, DATA_OBJECT *result)
     {
      struct numericLocaleSwitch saved;
      SwitchNumericLocale(theEnv, &saved);

      char *end;
      long integerValue = std::strtol(text, &end, 10);
      if (ConvertedWhole(text, end))
        {
         /* Out of the INTEGER range the value stops at the limit, as the
            scanner's integer literals do. */
         if (integerValue > VORTE_INTEGER_MAX) integerValue = VORTE_INTEGER_MAX;
         if (integerValue < VORTE_INTEGER_MIN) integerValue = VORTE_INTEGER_MIN;
         SetResultInteger(theEnv, result, (vorteInteger) integerValue);
        }
      else
        {
         double floatValue = std::strtod(text, &end);
         if (ConvertedWhole(text, end))
           {
            SetResultFloat(theEnv, result, floatValue);
           }
         else SetReadError(theEnv, result);
        }

      RestoreNumericLocale(theEnv, &saved);
     }

   /* Skips white space, then collects the number's text: from "stdin" the
      rest of the line, from any other name up to the next white space. The
      end of input gives EOF even after characters were collected. */
   void ReadNumber(void *theEnv, const char *logicalName, DATA_OBJECT *result)
     {
      RouterData(theEnv)->CommandInputCount = 0;
      int inchar = EnvGetcRouter(theEnv, logicalName);
      while (IsWhiteSpace(inchar) && (! GetHaltExecution(theEnv)))
        { inchar = EnvGetcRouter(theEnv, logicalName); }

      intBool wholeLine = IsNamed(logicalName, STDIN);
      struct textBuffer number = { nullptr, 0, 0 };
      while ((inchar != EOF) && (! GetHaltExecution(theEnv)))
        {
         if (wholeLine ? ((inchar == '\n') || (inchar == '\r')) : IsWhiteSpace(inchar)) break;
         AppendInputChar(theEnv, &number, inchar);
         inchar = EnvGetcRouter(theEnv, logicalName);
        }

      if (GetHaltExecution(theEnv)) SetReadError(theEnv, result);
      else if (inchar == EOF) SetResultSymbol(theEnv, result, "EOF");
      else ConvertNumber(theEnv, (number.text == nullptr) ? "" : number.text, result);

      ReleaseText(theEnv, &number);
      RouterData(theEnv)->CommandInputCount = -1;
     }

   /***********************/
   /* Formatting: format. */
   /***********************/

   /* Why a directive is refused. */
   enum directiveRefusal
     {
      DIRECTIVE_ACCEPTED,
      WIDTH_TOO_LARGE,
      PRECISION_TOO_LARGE,
      FOREIGN_CHARACTERS,
      ALTERNATE_FLAG_MISMATCH,
      ZERO_FLAG_MISMATCH,
      PRECISION_MISMATCH
     };

   /* One piece of a control string: either text copied to the output as it
      is, or a directive that formats the next value. */
   struct formatPiece
     {
      const char *text;
      size_t length;
      char conversion;
      char cFormat[FORMAT_DIRECTIVE_SIZE];
      /* Why a directive is refused (DIRECTIVE_ACCEPTED for every other
         piece). */
      enum directiveRefusal refusal;
     };

   intBool IsConversion(int c)
     {
      return (c != '\0') && (std::strchr("doxucsefg", c) != nullptr);
     }

   /* Reads the digits at text[*i] into *value; FALSE when they ask for
      more than MAXIMUM_FORMAT_FIELD. */
   intBool ScanFieldSize(const char *text, size_t *i, unsigned long *value)
     {
      *value = 0;
      while (std::isdigit((unsigned char) text[*i]))
        {
         *value = (*value * 10) + (unsigned long) (text[*i] - '0');
         if (*value > MAXIMUM_FORMAT_FIELD) return FALSE;
         (*i)++;
        }
      return TRUE;
     }

   /* Whether the flags and the precision go with the conversion: "#" goes
      with o, x, e, f and g; "0" not with c or s; a precision not with c. */
   enum directiveRefusal ConversionMismatch(intBool alternate, intBool zeroPadded,
                                            intBool hasPrecision, char conversion)
     {
      if (alternate && (std::strchr("oxefg", conversion) == nullptr)) return ALTERNATE_FLAG_MISMATCH;
      if (zeroPadded && ((conversion == 'c') || (conversion == 's'))) return ZERO_FLAG_MISMATCH;
      if (hasPrecision && (conversion == 'c')) return PRECISION_MISMATCH;
      return DIRECTIVE_ACCEPTED;
     }

   /* Checks a directive (text from "%" through the conversion character)
      and rebuilds it for the C formatter with the length modifier that
      matches the value passed: "l" for d, o, u and x (a long), none
      otherwise. Only flags, a width, a precision and one "l" just before
      the conversion are accepted, and only in combinations the C formatter
      defines. Anything else could read an argument that was never passed
      (an asterisk), write through one (n) or ask for an unbounded text. */
   enum directiveRefusal BuildDirective(const char *text, size_t length, struct formatPiece *piece)
     {
      char conversion = text[length - 1];
      intBool alternate = FALSE, zeroPadded = FALSE, hasPrecision = FALSE;
      size_t i = 1;

      for (; (text[i] != '\0') && (std::strchr("-+ #0", text[i]) != nullptr); i++)
        {
         if (text[i] == '#') alternate = TRUE;
         if (text[i] == '0') zeroPadded = TRUE;
        }

      unsigned long width, precision;
      if (! ScanFieldSize(text, &i, &width)) return WIDTH_TOO_LARGE;
      if (text[i] == '.')
        {
         hasPrecision = TRUE;
         i++;
         if (! ScanFieldSize(text, &i, &precision)) return PRECISION_TOO_LARGE;
        }
      size_t prefixLength = i;
      if (text[i] == 'l') i++;
      if (i != length - 1) return FOREIGN_CHARACTERS;

      enum directiveRefusal mismatch = ConversionMismatch(alternate, zeroPadded, hasPrecision, conversion);
      if (mismatch != DIRECTIVE_ACCEPTED) return mismatch;

      std::memcpy(piece->cFormat, text, prefixLength);
      if (std::strchr("doux", conversion) != nullptr) piece->cFormat[prefixLength++] = 'l';
      piece->cFormat[prefixLength++] = conversion;
      piece->cFormat[prefixLength] = '\0';
      piece->conversion = conversion;
      return DIRECTIVE_ACCEPTED;
     }

   /* The piece that starts at the "%" at control[*position]; *position moves
      past it. A "%" followed by no conversion character within the scan
      limit is dropped and the characters collected after it are copied as
      they are. A directive that is refused says why in piece->refusal. */
   void FindFormatFlag(const char *control, size_t *position, struct formatPiece *piece)
     {
      /* Pairs of the letter after "%" and the character it stands for. */
      static const char *const escapes = "%%n\nr\rt\tv\v";
      size_t start = *position;
      char next = control[start + 1];

      piece->conversion = '\0';
      piece->refusal = DIRECTIVE_ACCEPTED;
      for (const char *e = escapes; (next != '\0') && (*e != '\0'); e += 2)
        {
         if (*e != next) continue;
         piece->text = e + 1;
         piece->length = 1;
         *position = start + 2;
         return;
        }

      piece->text = control + start + 1;
      size_t k = 1;
      for (; k <= MAXIMUM_DIRECTIVE_SCAN; k++)
        {
         char c = control[start + k];
         if ((c == '\0') || (c == '%'))
           {
            piece->length = k - 1;
            *position = start + k;
            return;
           }
         if (IsConversion(c))
           {
            *position = start + k + 1;
            piece->length = k;
            piece->refusal = BuildDirective(control + start, k + 1, piece);
            return;
           }
        }
      piece->length = MAXIMUM_DIRECTIVE_SCAN;
      *position = start + k;
     }

   /* A directive that format cannot use: the message names it (the "%"
      before the piece's text) and says why. */
   void RefusedDirectiveMessage(void *theEnv, const struct formatPiece *piece)
     {
      static const char *const reasons[] =
        {
         "",
         "a width above 9999",
         "a precision above 9999",
         "only flags, a width, a precision and an l just before the conversion are allowed",
         "the flag # does not apply to the conversion ",
         "the flag 0 does not apply to the conversion ",
         "a precision does not apply to the conversion "
        };
      intBool namesConversion = (piece->refusal >= ALTERNATE_FLAG_MISMATCH);
      PrintErrorIDFormatted(theEnv, "IOFUN", 3, FALSE,
                            "Function format refused the directive %%%.*s: %s%.*s.\n",
                            (int) piece->length, piece->text, reasons[piece->refusal],
                            namesConversion ? 1 : 0, piece->text + piece->length - 1);
     }

   /* Argument 2 must be a string holding as many value-taking directives as
      there are arguments after it, and no directive that is refused. None
      after the message otherwise. */
   const char *ControlStringCheck(void *theEnv, int argumentCount)
     {
      DATA_OBJECT control;
      if (! EnvArgTypeCheck(theEnv, "format", 2, STRING, &control)) return nullptr;

      const char *text = DOToString(control);
      long directives = 0;
      struct formatPiece piece;
      for (size_t position = 0; text[position] != '\0';)
        {
         if (text[position] != '%')
           {
            position++;
            continue;
           }
         FindFormatFlag(text, &position, &piece);
         if (piece.refusal != DIRECTIVE_ACCEPTED)
           {
            RefusedDirectiveMessage(theEnv, &piece);
            SetEvaluationError(theEnv, TRUE);
            return nullptr;
           }
         if (piece.conversion != '\0') directives++;
        }

      if ((long) argumentCount != directives + 2)
        {
         ExpectedCountError(theEnv, "format", EXACTLY, (int) (directives + 2));
         SetEvaluationError(theEnv, TRUE);
         return nullptr;
        }
      return text;
     }

   void AppendText(void *theEnv, struct textBuffer *buffer, const char *text, size_t length)
     {
      buffer->text = AppendNToString(theEnv, text, buffer->text, length, &buffer->length,
                                     &buffer->size);
     }

   /* Formats one value under a checked directive and appends it. Most
      texts fit the local block; a longer one is formatted again into a
      block of exactly the size it needs. */
   template <typename T>
   intBool AppendFormatted(void *theEnv, struct textBuffer *buffer, const char *cFormat, T value)
     {
      char local[FORMATTED_LOCAL_SIZE];
      int length = std::snprintf(local, sizeof(local), cFormat, value);
      if (length < 0) return FALSE;
      if ((size_t) length < sizeof(local))
        {
         AppendText(theEnv, buffer, local, (size_t) length);
         return TRUE;
        }

      size_t size = (size_t) length + 1;
      char *formatted = (char *) genalloc(theEnv, size);
      std::snprintf(formatted, size, cFormat, value);
      AppendText(theEnv, buffer, formatted, (size_t) length);
      genfree(theEnv, formatted, size);
      return TRUE;
     }

   template <typename T>
   intBool AppendFormattedNumber(void *theEnv, struct textBuffer *buffer, const char *cFormat,
                                 T value)
     {
      struct numericLocaleSwitch saved;
      SwitchNumericLocale(theEnv, &saved);
      intBool appended = AppendFormatted(theEnv, buffer, cFormat, value);
      RestoreNumericLocale(theEnv, &saved);
      return appended;
     }

   intBool PrintCharacterFlag(void *theEnv, struct formatPiece *piece, int whichArg,
                              struct textBuffer *buffer)
     {
      DATA_OBJECT value;
      if (EnvRtnUnknown(theEnv, whichArg, &value) == nullptr) return FALSE;

      int character;
      if (IsLexemeType(value.type))
        { character = (unsigned char) DOToString(value)[0]; }
      else if (value.type == INTEGER)
        { character = (int) ((std::uint32_t) DOToLong(value) & 0xFF); }
      else
        {
         ExpectedTypeError1(theEnv, "format", whichArg, "symbol, string, or integer");
         return FALSE;
        }
      return AppendFormatted(theEnv, buffer, piece->cFormat, character);
     }

   /* d, o, u and x format the value as an INTEGER: a float is truncated
      towards zero within the INTEGER range; o, u and x show its 32 bits
      unsigned. */
   intBool PrintIntegerFlag(void *theEnv, struct formatPiece *piece, DATA_OBJECT *value,
                            struct textBuffer *buffer)
     {
      vorteInteger number = (value->type == INTEGER) ? DOPToLong(value)
                                                     : DoubleToInteger(DOPToDouble(value));
      if (piece->conversion == 'd')
        { return AppendFormattedNumber(theEnv, buffer, piece->cFormat, (long) number); }
      return AppendFormattedNumber(theEnv, buffer, piece->cFormat,
                                   (unsigned long) (std::uint32_t) number);
     }

   /* Formats argument whichArg under the directive; FALSE after the
      argument's error message. */
   intBool PrintFormatFlag(void *theEnv, struct formatPiece *piece, int whichArg,
                           struct textBuffer *buffer)
     {
      DATA_OBJECT value;
      switch (piece->conversion)
        {
         case 'c':
           return PrintCharacterFlag(theEnv, piece, whichArg, buffer);

         case 's':
           if (! EnvArgTypeCheck(theEnv, "format", whichArg, LEXEME, &value)) return FALSE;
           return AppendFormatted(theEnv, buffer, piece->cFormat, DOToString(value));

         case 'e':
         case 'f':
         case 'g':
           if (! EnvArgTypeCheck(theEnv, "format", whichArg, NUMBER, &value)) return FALSE;
           return AppendFormattedNumber(theEnv, buffer, piece->cFormat, NumberValueToDouble(&value));

         default:
           if (! EnvArgTypeCheck(theEnv, "format", whichArg, NUMBER, &value)) return FALSE;
           return PrintIntegerFlag(theEnv, piece, &value, buffer);
        }
     }

   /* Builds the formatted text into the buffer; FALSE when a value failed
      its check (the buffer is then released). */
   intBool FormatControlString(void *theEnv, const char *control, struct textBuffer *buffer)
     {
      int whichArg = 3;
      struct formatPiece piece;
      for (size_t position = 0; control[position] != '\0';)
        {
         intBool ok = TRUE;
         if (control[position] != '%')
           {
            size_t run = std::strcspn(control + position, "%");
            AppendText(theEnv, buffer, control + position, run);
            position += run;
           }
         else
           {
            FindFormatFlag(control, &position, &piece);
            if (piece.conversion == '\0') AppendText(theEnv, buffer, piece.text, piece.length);
            else ok = PrintFormatFlag(theEnv, &piece, whichArg++, buffer);
           }

         if (! ok)
           {
            ReleaseText(theEnv, buffer);
            return FALSE;
           }
        }
      return TRUE;
     }

   /********************/
   /* Printing values. */
   /********************/

   /* The symbols that stand for control characters in printout. */
   const char *PrintoutSymbolText(const char *name)
     {
      if (IsNamed(name, "crlf") || IsNamed(name, "t")) return "\n";
      if (IsNamed(name, "tab")) return "\t";
      if (IsNamed(name, "vtab")) return "\v";
      if (IsNamed(name, "ff")) return "\f";
      return name;
     }

   void PrintoutValue(void *theEnv, const char *logicalName, DATA_OBJECT *value)
     {
      if (value->type == SYMBOL)
        { EnvPrintRouter(theEnv, logicalName, PrintoutSymbolText(DOPToString(value))); }
      else if (value->type == STRING)
        { EnvPrintRouter(theEnv, logicalName, DOPToString(value)); }
      else PrintDataObject(theEnv, logicalName, value);
     }

   /* The argument named a file that open or close may act on: not "t",
      and a symbol, string, instance name or number. None after [IOFUN1]
      with both flags set. */
   const char *GetFileLogicalName(void *theEnv, const char *functionName, int whichArg)
     {
      const char *logicalName = GetLogicalName(theEnv, whichArg, nullptr);
      if (logicalName == nullptr)
        {
         HaltWithError(theEnv);
         IllegalLogicalNameMessage(theEnv, functionName);
        }
      return logicalName;
     }

   /* The mode of open: "r" without a third argument; otherwise a string of
      the allowed modes. None after the message. */
   const char *GetOpenMode(void *theEnv, int argumentCount)
     {
      if (argumentCount < 3) return "r";

      DATA_OBJECT mode;
      if (! EnvArgTypeCheck(theEnv, "open", 3, STRING, &mode)) return nullptr;

      const char *text = DOToString(mode);
      for (const char *allowed : { "r", "r+", "w", "a", "wb" })
        { if (IsNamed(text, allowed)) return text; }

      HaltWithError(theEnv);
      ExpectedTypeError1(theEnv, "open", 3,
                         "string with value \"r\", \"r+\", \"w\", \"wb\", or \"a\"");
      return nullptr;
     }
  }

void IOFunctionDefinitions(void *theEnv)
  {
   AllocateEnvironmentData(theEnv, IO_FUNCTION_DATA, sizeof(struct ioFunctionData), nullptr);
   const char *startupLocale = std::setlocale(LC_ALL, nullptr);
   IOFunctionData(theEnv)->locale = KeptSymbol(theEnv, (startupLocale == nullptr) ? "C" : startupLocale);

   DEFINE_FUNCTION(theEnv, "printout", 'v', PrintoutFunction, "1*");
   DEFINE_FUNCTION(theEnv, "read", 'u', ReadFunction, "*1");
   DEFINE_FUNCTION(theEnv, "open", 'b', OpenFunction, "23*k");
   DEFINE_FUNCTION(theEnv, "close", 'b', CloseFunction, "*1");
   DEFINE_FUNCTION(theEnv, "get-char", 'i', GetCharFunction, "*1");
   DEFINE_FUNCTION(theEnv, "remove", 'b', RemoveFunction, "11k");
   DEFINE_FUNCTION(theEnv, "rename", 'b', RenameFunction, "22k");
   DEFINE_FUNCTION(theEnv, "format", 's', FormatFunction, "2**us");
   DEFINE_FUNCTION(theEnv, "readline", 'k', ReadlineFunction, "*1");
   DEFINE_FUNCTION(theEnv, "set-locale", 'u', SetLocaleFunction, "*1");
   DEFINE_FUNCTION(theEnv, "read-number", 'u', ReadNumberFunction,
                      "*1");
  }

/* The other arguments are not evaluated when the name is "nil". */
void PrintoutFunction(void *theEnv)
  {
   if (EnvArgCountCheck(theEnv, "printout", AT_LEAST, 1) == -1) return;

   const char *logicalName = GetOutputDestination(theEnv, "printout");
   if (logicalName == nullptr) return;
   if (IsNamed(logicalName, "nil")) return;
   if (! QueryRouters(theEnv, logicalName))
     {
      UnrecognizedRouterMessage(theEnv, logicalName);
      return;
     }

   DATA_OBJECT value;
   for (struct expr *theArgument = GetNextArgument(GetFirstArgument());
        theArgument != nullptr;
        theArgument = GetNextArgument(theArgument))
     {
      EvaluateExpression(theEnv, theArgument, &value);
      if (GetEvaluationError(theEnv)) return;
      PrintoutValue(theEnv, logicalName, &value);
     }
  }

/* From "stdin" a whole line is read and its first token taken; from any
   other name the token is read in place and the rest stays for later. */
void ReadFunction(void *theEnv, DATA_OBJECT_PTR_ARG returnValue)
  {
   const char *logicalName = GetInputSource(theEnv, "read");
   if (logicalName == nullptr)
     {
      SetReadError(theEnv, returnValue);
      return;
     }

   struct token theToken;
   if (IsNamed(logicalName, STDIN)) ReadTokenFromStdin(theEnv, &theToken);
   else GetToken(theEnv, logicalName, &theToken);
   RouterData(theEnv)->CommandInputCount = -1;

   TokenToFieldValue(theEnv, &theToken, READ_ERROR_TEXT, returnValue);
  }

void ReadlineFunction(void *theEnv, DATA_OBJECT_PTR_ARG returnValue)
  {
   const char *logicalName = GetInputSource(theEnv, "readline");
   if (logicalName == nullptr)
     {
      SetReadError(theEnv, returnValue);
      return;
     }

   struct textBuffer line = { nullptr, 0, 0 };
   intBool lineRead = FillBuffer(theEnv, logicalName, &line);
   RouterData(theEnv)->CommandInputCount = -1;

   if (GetHaltExecution(theEnv)) SetReadError(theEnv, returnValue);
   else if (! lineRead) SetResultSymbol(theEnv, returnValue, "EOF");
   else SetResultString(theEnv, returnValue, (line.text == nullptr) ? "" : line.text);
   ReleaseText(theEnv, &line);
  }

void ReadNumberFunction(void *theEnv, DATA_OBJECT_PTR_ARG returnValue)
  {
   const char *logicalName = GetInputSource(theEnv, "read-number");
   if (logicalName == nullptr)
     {
      SetReadError(theEnv, returnValue);
      return;
     }
   ReadNumber(theEnv, logicalName, returnValue);
  }

int GetCharFunction(void *theEnv)
  {
   const char *logicalName = GetInputSource(theEnv, "get-char");
   if (logicalName == nullptr) return -1;
   return EnvGetcRouter(theEnv, logicalName);
  }

int OpenFunction(void *theEnv)
  {
   int argumentCount = EnvArgRangeCheck(theEnv, "open", 2, 3);
   if (argumentCount == -1) return FALSE;

   const char *fileName = GetFileName(theEnv, "open", 1);
   if (fileName == nullptr) return FALSE;

   const char *logicalName = GetFileLogicalName(theEnv, "open", 2);
   if (logicalName == nullptr) return FALSE;

   if (FindFile(theEnv, logicalName))
     {
      HaltWithError(theEnv);
      PrintErrorIDFormatted(theEnv, "IOFUN", 2, FALSE,
                            "Logical name %s already in use.\n", logicalName);
      return FALSE;
     }

   const char *mode = GetOpenMode(theEnv, argumentCount);
   if (mode == nullptr) return FALSE;

   return OpenAFile(theEnv, fileName, mode, logicalName);
  }

int CloseFunction(void *theEnv)
  {
   int argumentCount = EnvArgCountCheck(theEnv, "close", NO_MORE_THAN, 1);
   if (argumentCount == -1) return FALSE;
   if (argumentCount == 0) return CloseAllFiles(theEnv);

   const char *logicalName = GetFileLogicalName(theEnv, "close", 1);
   if (logicalName == nullptr) return FALSE;
   return CloseFile(theEnv, logicalName);
  }

int RemoveFunction(void *theEnv)
  {
   if (EnvArgCountCheck(theEnv, "remove", EXACTLY, 1) == -1) return FALSE;

   const char *fileName = GetFileName(theEnv, "remove", 1);
   if (fileName == nullptr) return FALSE;
   return genremove(fileName);
  }

int RenameFunction(void *theEnv)
  {
   if (EnvArgCountCheck(theEnv, "rename", EXACTLY, 2) == -1) return FALSE;

   const char *oldFileName = GetFileName(theEnv, "rename", 1);
   if (oldFileName == nullptr) return FALSE;
   const char *newFileName = GetFileName(theEnv, "rename", 2);
   if (newFileName == nullptr) return FALSE;
   return genrename(oldFileName, newFileName);
  }

/* The locale is only remembered here: format and read-number switch to it
   around each number they convert. */
void SetLocaleFunction(void *theEnv, DATA_OBJECT_PTR_ARG returnValue)
  {
   int argumentCount = EnvArgCountCheck(theEnv, "set-locale", NO_MORE_THAN, 1);
   if (argumentCount == -1)
     {
      SetResultFalse(theEnv, returnValue);
      return;
     }

   struct ioFunctionData *data = IOFunctionData(theEnv);
   if (argumentCount == 0)
     {
      SetResult(returnValue, STRING, data->locale);
      return;
     }

   DATA_OBJECT newLocale;
   if (! EnvArgTypeCheck(theEnv, "set-locale", 1, STRING, &newLocale))
     {
      SetResultFalse(theEnv, returnValue);
      return;
     }

   SetResult(returnValue, STRING, data->locale);
   DecrementSymbolCount(theEnv, data->locale);
   data->locale = (struct symbolHashNode *) newLocale.value;
   IncrementSymbolCount(data->locale);
  }

/* The text is built whole and printed in one piece; a failed value check
   leaves the empty string and prints nothing. */
void *FormatFunction(void *theEnv)
  {
   void *empty = EnvAddSymbol(theEnv, "");

   int argumentCount = EnvArgCountCheck(theEnv, "format", AT_LEAST, 2);
   if (argumentCount == -1) return empty;

   const char *logicalName = GetOutputDestination(theEnv, "format");
   if (logicalName == nullptr) return empty;
   intBool toNil = IsNamed(logicalName, "nil");
   if ((! toNil) && (! QueryRouters(theEnv, logicalName)))
     {
      UnrecognizedRouterMessage(theEnv, logicalName);
      return empty;
     }

   const char *control = ControlStringCheck(theEnv, argumentCount);
   if (control == nullptr) return empty;

   struct textBuffer formatted = { nullptr, 0, 0 };
   if (! FormatControlString(theEnv, control, &formatted)) return empty;
   if (formatted.length == 0)
     {
      ReleaseText(theEnv, &formatted);
      return empty;
     }

   void *result = EnvAddSymbol(theEnv, formatted.text);
   if (! toNil) EnvPrintRouter(theEnv, logicalName, formatted.text);
   ReleaseText(theEnv, &formatted);
   return result;
  }
