/*
 * Keeps three print settings per environment and turns values into text, either sent to a router
 * under a logical name or returned as symbol text. The settings steer the printing path, while the
 * string path formats numbers without consulting them. The error helpers put a bracketed module
 * and number before their text.
 */
#ifndef VORTE_PRNTUTIL_H
#define VORTE_PRNTUTIL_H

/*
 * Print utilities: the print forms of atoms and numbers, text of any value,
 * long texts in pieces, tallies, and the standard error, warning and
 * system-error messages.
 */

#include "envrnmnt.h"
#include "evaluatn.h"

struct printUtilityData
  {
   /* When set, strings print through StringPrintForm, and a float whose 15 digits would read back
      as infinity gets the shortest digits that restore it. */
   intBool KeepEscapes;
   intBool PrintAddressesAsStrings;
   /* DataObjectToString clears this and PrintAddressesAsStrings around a fact or instance print
      call, then restores both. */
   intBool PrintInstanceAddressesAsNames;
  };

inline struct printUtilityData *PrintUtilityData(void *theEnv)
  { return (struct printUtilityData *) GetEnvironmentData(theEnv, PRINT_UTILITY_DATA); }

void InitializePrintUtilityData(void *theEnv);
/* Needs writable text, since a terminator is briefly stored at each cut: 1200 characters go out as
   500, 500 and 200. A halt stops it between pieces. */
void PrintInChunks(void *theEnv, const char *logicalName, char *bigString);
void PrintFloat(void *theEnv, const char *fileid, double number);
void PrintLongInteger(void *theEnv, const char *logicalName, vorteInteger number);
void PrintAtom(void *theEnv, const char *logicalName, int type, void *value);
void PrintTally(void *theEnv, const char *logicalName, long count, const char *singular,
                const char *plural);
/* The text belongs to a symbol, so callers must not free it; 3 gives "3.0". */
const char *FloatToString(void *theEnv, double number);
const char *LongIntegerToString(void *theEnv, vorteInteger number);
const char *DataObjectToString(void *theEnv, DATA_OBJECT *theDO);
/* Also sets the evaluation error flag, as SlotExistError does; the salience messages only print. */
void SyntaxErrorMessage(void *theEnv, const char *location);
void SystemError(void *theEnv, const char *module, int errorID);
void PrintErrorID(void *theEnv, const char *module, int errorID, int printCR);
void PrintWarningID(void *theEnv, const char *module, int warningID, int printCR);
/* PrintErrorID followed by the printf-style text on "werror", in one call;
   the text is formatted in full whatever its length. */
void PrintErrorIDFormatted(void *theEnv, const char *module, int errorID, int printCR,
                           const char *format, ...) __attribute__((format(printf, 5, 6)));
void CantFindItemErrorMessage(void *theEnv, const char *itemType, const char *itemName);
void CantFindItemInFunctionErrorMessage(void *theEnv, const char *itemType, const char *itemName,
                                        const char *func);
void CantDeleteItemErrorMessage(void *theEnv, const char *itemType, const char *itemName);
void AlreadyParsedErrorMessage(void *theEnv, const char *itemType, const char *itemName);
void LocalVariableErrorMessage(void *theEnv, const char *byWhat);
void DivideByZeroErrorMessage(void *theEnv, const char *functionName);
void SalienceInformationError(void *theEnv, const char *constructType, const char *constructName);
void SalienceRangeError(void *theEnv, int min, int max);
void SalienceNonIntegerError(void *theEnv);
void SlotExistError(void *theEnv, const char *sname, const char *func);

#endif
