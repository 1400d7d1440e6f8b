#include "prntutil.h"

#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "memalloc.h"
#include "multifld.h"
#include "router.h"
#include "symbol.h"
#include "utility.h"

/* Room for any "%.15g" text with ".0" added, and for any integer. */
#define NUMBER_TEXT_SIZE 40

/* Room for "<Pointer-%p>". */
#define ADDRESS_TEXT_SIZE 60

/* What DataObjectToString answers for a type it does not know. */
#define UNKNOWN_TYPE_TEXT "TBD"

/* The pieces PrintInChunks prints at a time. */
#define CHUNK_SIZE 500

/* The logical name under which DataObjectToString collects the long print
   form of a fact or instance address. */
#define ADDRESS_FORM_NAME "DataObjectToString"

void InitializePrintUtilityData(void *theEnv)
  {
   AllocateEnvironmentData(theEnv, PRINT_UTILITY_DATA, sizeof(struct printUtilityData), nullptr);
  }

/*
 * Number formats. Both are independent of the process locale, so that a
 * float always prints with a decimal point and reads back as a float.
 */

/* "%.15g", then ".0" unless the text already shows a point or an
   exponent. */
static void FormatFloat(char *buffer, double number)
  {
   std::to_chars_result result =
     std::to_chars(buffer, buffer + NUMBER_TEXT_SIZE - 3, number, std::chars_format::general, 15);
   *result.ptr = '\0';

   for (const char *p = buffer; *p != '\0'; p++)
     { if ((*p == '.') || (*p == 'e')) return; }
   std::strcpy(result.ptr, ".0");
  }

/* Below this magnitude no float's 15 digits round it past the largest
   double (1.7976931348623157e308). */
#define LARGEST_ROUNDING_SAFE_FLOAT 1e308

/* The form of a float in text that is to be read back, as the fact and
   instance savers write it with KeepEscapes set: the print form, unless
   its 15 digits round the float up past the largest double, so that it
   would read back as an infinity; such a float takes the fewest digits
   that read back as itself. Only floats near the largest double have
   their print form read back to tell. */
static void FormatFloatToReadBack(char *buffer, double number)
  {
   FormatFloat(buffer, number);
   if (std::isfinite(number) && (std::fabs(number) > LARGEST_ROUNDING_SAFE_FLOAT) &&
       std::isinf(std::strtod(buffer, nullptr)))
     {
      std::to_chars_result result = std::to_chars(buffer, buffer + NUMBER_TEXT_SIZE - 1, number);
      *result.ptr = '\0';
     }
  }

static void FormatInteger(char *buffer, long number)
  {
   std::to_chars_result result = std::to_chars(buffer, buffer + NUMBER_TEXT_SIZE - 1, number);
   *result.ptr = '\0';
  }

void PrintInChunks(void *theEnv, const char *logicalName, char *bigString)
  {
   if (bigString == nullptr) return;

   for (size_t remaining = std::strlen(bigString); remaining > CHUNK_SIZE; remaining -= CHUNK_SIZE)
     {
      if (EvaluationData(theEnv)->HaltExecution) return;

      /* The piece is cut off in place for the moment it is printed. */
      char saved = bigString[CHUNK_SIZE];
      bigString[CHUNK_SIZE] = '\0';
      EnvPrintRouter(theEnv, logicalName, bigString);
      bigString[CHUNK_SIZE] = saved;
      bigString += CHUNK_SIZE;
     }

   EnvPrintRouter(theEnv, logicalName, bigString);
  }

void PrintFloat(void *theEnv, const char *fileid, double number)
  {
   char buffer[NUMBER_TEXT_SIZE];

   FormatFloat(buffer, number);
   EnvPrintRouter(theEnv, fileid, buffer);
  }

void PrintLongInteger(void *theEnv, const char *logicalName, vorteInteger number)
  {
   char buffer[NUMBER_TEXT_SIZE];

   FormatInteger(buffer, number);
   EnvPrintRouter(theEnv, logicalName, buffer);
  }

static void FormatExternalAddress(char *buffer, void *value)
  {
   std::snprintf(buffer, ADDRESS_TEXT_SIZE, "<Pointer-%p>", value);
  }

static void PrintExternalAddress(void *theEnv, const char *logicalName, void *value)
  {
   char buffer[ADDRESS_TEXT_SIZE];
   intBool quoted = PrintUtilityData(theEnv)->PrintAddressesAsStrings;

   FormatExternalAddress(buffer, value);
   if (quoted) EnvPrintRouter(theEnv, logicalName, "\"");
   EnvPrintRouter(theEnv, logicalName, buffer);
   if (quoted) EnvPrintRouter(theEnv, logicalName, "\"");
  }

void PrintAtom(void *theEnv, const char *logicalName, int type, void *value)
  {
   switch (type)
     {
      case FLOAT:
        if (PrintUtilityData(theEnv)->KeepEscapes)
          {
           char buffer[NUMBER_TEXT_SIZE];
           FormatFloatToReadBack(buffer, ValueToDouble(value));
           EnvPrintRouter(theEnv, logicalName, buffer);
          }
        else
          { PrintFloat(theEnv, logicalName, ValueToDouble(value)); }
        return;

      case INTEGER:
        PrintLongInteger(theEnv, logicalName, ValueToLong(value));
        return;

      case SYMBOL:
        EnvPrintRouter(theEnv, logicalName, ValueToString(value));
        return;

      case STRING:
        if (PrintUtilityData(theEnv)->KeepEscapes)
          { EnvPrintRouter(theEnv, logicalName, StringPrintForm(theEnv, ValueToString(value))); }
        else
          {
           EnvPrintRouter(theEnv, logicalName, "\"");
           EnvPrintRouter(theEnv, logicalName, ValueToString(value));
           EnvPrintRouter(theEnv, logicalName, "\"");
          }
        return;

      case EXTERNAL_ADDRESS:
        PrintExternalAddress(theEnv, logicalName, value);
        return;

      case INSTANCE_NAME:
        EnvPrintRouter(theEnv, logicalName, "[");
        EnvPrintRouter(theEnv, logicalName, ValueToString(value));
        EnvPrintRouter(theEnv, logicalName, "]");
        return;

      case RVOID:
        return;

      default:
        {
         struct entityRecord *record = GetPrimitive(theEnv, type);
         if (record == nullptr) return;
         if (record->longPrintFunction == nullptr)
           {
            EnvPrintRouter(theEnv, logicalName, "<unknown atom type>");
            return;
           }
         (*record->longPrintFunction)(theEnv, logicalName, value);
         return;
        }
     }
  }

void PrintTally(void *theEnv, const char *logicalName, long count, const char *singular,
                const char *plural)
  {
   char buffer[NUMBER_TEXT_SIZE];

   if (count == 0) return;

   FormatInteger(buffer, count);
   EnvPrintRouter(theEnv, logicalName, "For a total of ");
   EnvPrintRouter(theEnv, logicalName, buffer);
   EnvPrintRouter(theEnv, logicalName, " ");
   EnvPrintRouter(theEnv, logicalName, (count == 1) ? singular : plural);
   EnvPrintRouter(theEnv, logicalName, ".\n");
  }

const char *FloatToString(void *theEnv, double number)
  {
   char buffer[NUMBER_TEXT_SIZE];

   FormatFloat(buffer, number);
   return ValueToString(EnvAddSymbol(theEnv, buffer));
  }

const char *LongIntegerToString(void *theEnv, vorteInteger number)
  {
   char buffer[NUMBER_TEXT_SIZE];

   FormatInteger(buffer, number);
   return ValueToString(EnvAddSymbol(theEnv, buffer));
  }

/* The three texts joined, entered as a symbol. */
static const char *JoinToSymbol(void *theEnv, const char *first, const char *second, const char *third)
  {
   size_t length1 = std::strlen(first), length2 = std::strlen(second), length3 = std::strlen(third);
   size_t size = length1 + length2 + length3 + 1;
   char *buffer = (char *) genalloc(theEnv, size);

   std::memcpy(buffer, first, length1);
   std::memcpy(buffer + length1, second, length2);
   std::memcpy(buffer + length1 + length2, third, length3 + 1);

   const char *result = ValueToString(EnvAddSymbol(theEnv, buffer));
   genfree(theEnv, buffer, size);
   return result;
  }

/* The text collected from one print call, a growable text (utility.h). */
struct collectedText
  {
   char *text;
   size_t position;
   size_t maximum;
  };

static int FindAddressForm(void *, const char *logicalName)
  {
   return (std::strcmp(logicalName, ADDRESS_FORM_NAME) == 0) ? TRUE : FALSE;
  }

static int CollectAddressForm(void *theEnv, const char *, const char *str)
  {
   struct collectedText *collected = (struct collectedText *) GetEnvironmentRouterContext(theEnv);
   collected->text = AppendToString(theEnv, str, collected->text, &collected->position,
                                    &collected->maximum);
   return TRUE;
  }

/* A fact or instance address reads as the long print form of its entity
   record ("<Fact-3>", "<Instance-a>", "<Dummy Instance>" ...), written
   with the address settings off, so that it is never quoted nor shown as a
   name. Without that print function the type is unknown. */
static const char *AddressFormToString(void *theEnv, DATA_OBJECT *theDO)
  {
   struct entityRecord *record = GetPrimitive(theEnv, GetpType(theDO));
   if ((record == nullptr) || (record->longPrintFunction == nullptr))
     { return ValueToString(EnvAddSymbol(theEnv, UNKNOWN_TYPE_TEXT)); }

   struct collectedText collected = { nullptr, 0, 0 };
   EnvAddRouterWithContext(theEnv, ADDRESS_FORM_NAME, 0, FindAddressForm, CollectAddressForm,
                           nullptr, nullptr, nullptr, &collected);

   struct printUtilityData *settings = PrintUtilityData(theEnv);
   intBool asStrings = settings->PrintAddressesAsStrings;
   intBool asNames = settings->PrintInstanceAddressesAsNames;
   settings->PrintAddressesAsStrings = FALSE;
   settings->PrintInstanceAddressesAsNames = FALSE;
   (*record->longPrintFunction)(theEnv, ADDRESS_FORM_NAME, DOPToPointer(theDO));
   settings->PrintAddressesAsStrings = asStrings;
   settings->PrintInstanceAddressesAsNames = asNames;
   EnvDeleteRouter(theEnv, ADDRESS_FORM_NAME);

   const char *result =
      ValueToString(EnvAddSymbol(theEnv, (collected.text != nullptr) ? collected.text : ""));
   if (collected.text != nullptr) rm(theEnv, collected.text, collected.maximum);
   return result;
  }

const char *DataObjectToString(void *theEnv, DATA_OBJECT *theDO)
  {
   switch (GetpType(theDO))
     {
      case FLOAT:
        return FloatToString(theEnv, DOPToDouble(theDO));

      case INTEGER:
        return LongIntegerToString(theEnv, DOPToLong(theDO));

      case SYMBOL:
        return DOPToString(theDO);

      case STRING:
        return JoinToSymbol(theEnv, "\"", DOPToString(theDO), "\"");

      case MULTIFIELD:
        return JoinToSymbol(theEnv, "(", ValueToString(ImplodeMultifield(theEnv, theDO)), ")");

      case EXTERNAL_ADDRESS:
        {
         char buffer[ADDRESS_TEXT_SIZE];
         FormatExternalAddress(buffer, DOPToPointer(theDO));
         return ValueToString(EnvAddSymbol(theEnv, buffer));
        }

      case FACT_ADDRESS:
      case INSTANCE_ADDRESS:
        return AddressFormToString(theEnv, theDO);

      case INSTANCE_NAME:
        return JoinToSymbol(theEnv, "[", DOPToString(theDO), "]");

      case RVOID:
        return ValueToString(EnvAddSymbol(theEnv, ""));

      default:
        return ValueToString(EnvAddSymbol(theEnv, UNKNOWN_TYPE_TEXT));
     }
  }

/*
 * Message identifiers and the standard messages.
 */

static void PrintMessageID(void *theEnv, const char *logicalName, const char *module, int id,
                           int printCR, const char *ending)
  {
   char buffer[NUMBER_TEXT_SIZE];

   FormatInteger(buffer, id);
   if (printCR) EnvPrintRouter(theEnv, logicalName, "\n");
   EnvPrintRouter(theEnv, logicalName, "[");
   EnvPrintRouter(theEnv, logicalName, module);
   EnvPrintRouter(theEnv, logicalName, buffer);
   EnvPrintRouter(theEnv, logicalName, ending);
  }

void PrintErrorID(void *theEnv, const char *module, int errorID, int printCR)
  {
   PrintMessageID(theEnv, WERROR, module, errorID, printCR, "] ");
  }

void PrintWarningID(void *theEnv, const char *module, int warningID, int printCR)
  {
   PrintMessageID(theEnv, WWARNING, module, warningID, printCR, "] WARNING: ");
  }

void PrintErrorIDFormatted(void *theEnv, const char *module, int errorID, int printCR,
                           const char *format, ...)
  {
   char buffer[512];
   std::va_list arguments;

   PrintErrorID(theEnv, module, errorID, printCR);
   va_start(arguments, format);
   int length = std::vsnprintf(buffer, sizeof(buffer), format, arguments);
   va_end(arguments);
   if (length < 0) return;
   if ((size_t) length < sizeof(buffer))
     {
      EnvPrintRouter(theEnv, WERROR, buffer);
      return;
     }

   /* Too long for the buffer: format again into a block of the exact size. */
   size_t size = (size_t) length + 1;
   char *text = (char *) genalloc(theEnv, size);
   va_start(arguments, format);
   std::vsnprintf(text, size, format, arguments);
   va_end(arguments);
   EnvPrintRouter(theEnv, WERROR, text);
   genfree(theEnv, text, size);
  }

void SyntaxErrorMessage(void *theEnv, const char *location)
  {
   if (location == nullptr)
     { PrintErrorIDFormatted(theEnv, "PRNTUTIL", 2, TRUE, "Syntax Error.\n"); }
   else
     {
      PrintErrorIDFormatted(theEnv, "PRNTUTIL", 2, TRUE,
                            "Syntax Error:  Check appropriate syntax for %s.\n", location);
     }
   SetEvaluationError(theEnv, TRUE);
  }

void SystemError(void *theEnv, const char *module, int errorID)
  {
   PrintErrorIDFormatted(theEnv, "PRNTUTIL", 3, TRUE,
                         "\n*** %s SYSTEM ERROR ***\n"
                         "ID = %s%d\n"
                         "%s data structures are in an inconsistent or corrupted state.\n"
                         "This error may have occurred from errors in user defined code.\n"
                         "**************************\n",
                         PRODUCT_NAME, module, errorID, PRODUCT_NAME);
  }

void CantFindItemErrorMessage(void *theEnv, const char *itemType, const char *itemName)
  {
   PrintErrorIDFormatted(theEnv, "PRNTUTIL", 1, FALSE, "Unable to find %s %s.\n", itemType,
                         itemName);
  }

void CantFindItemInFunctionErrorMessage(void *theEnv, const char *itemType, const char *itemName,
                                        const char *func)
  {
   PrintErrorIDFormatted(theEnv, "PRNTUTIL", 1, FALSE, "Unable to find %s %s in function %s.\n",
                         itemType, itemName, func);
  }

void CantDeleteItemErrorMessage(void *theEnv, const char *itemType, const char *itemName)
  {
   PrintErrorIDFormatted(theEnv, "PRNTUTIL", 4, FALSE, "Unable to delete %s %s.\n", itemType,
                         itemName);
  }

/* The type and the name are printed as given, without a separator: callers
   pass "slot " with its blank, or a whole phrase and no name. */
void AlreadyParsedErrorMessage(void *theEnv, const char *itemType, const char *itemName)
  {
   PrintErrorIDFormatted(theEnv, "PRNTUTIL", 5, TRUE, "The %s%s has already been parsed.\n",
                         (itemType != nullptr) ? itemType : "",
                         (itemName != nullptr) ? itemName : "");
  }

void LocalVariableErrorMessage(void *theEnv, const char *byWhat)
  {
   PrintErrorIDFormatted(theEnv, "PRNTUTIL", 6, TRUE,
                         "Local variables can not be accessed by %s.\n", byWhat);
  }

void DivideByZeroErrorMessage(void *theEnv, const char *functionName)
  {
   PrintErrorIDFormatted(theEnv, "PRNTUTIL", 7, FALSE,
                         "Attempt to divide by zero in %s function.\n", functionName);
  }

void SalienceInformationError(void *theEnv, const char *constructType, const char *constructName)
  {
   if (constructName == nullptr)
     {
      PrintErrorIDFormatted(theEnv, "PRNTUTIL", 8, TRUE,
                            "This error occurred while evaluating the salience.\n");
      return;
     }
   PrintErrorIDFormatted(theEnv, "PRNTUTIL", 8, TRUE,
                         "This error occurred while evaluating the salience for %s %s.\n",
                         constructType, constructName);
  }

void SalienceRangeError(void *theEnv, int min, int max)
  {
   PrintErrorIDFormatted(theEnv, "PRNTUTIL", 9, TRUE, "Salience value out of range %d to %d.\n",
                         min, max);
  }

void SalienceNonIntegerError(void *theEnv)
  {
   PrintErrorID(theEnv, "PRNTUTIL", 10, TRUE);
   EnvPrintRouter(theEnv, WERROR, "Salience value must be an integer value.\n");
  }

void SlotExistError(void *theEnv, const char *sname, const char *func)
  {
   PrintErrorIDFormatted(theEnv, "INSFUN", 3, FALSE, "No such slot %s in function %s.\n", sname,
                         func);
   SetEvaluationError(theEnv, TRUE);
  }
