/*
 * Keeps the registry of external functions that calls reach by name. The records form one linked
 * list, newest first, and a hash table of small cells points at the same records for quick lookup.
 * The defining variants all end in DefineFunction3, which adds a record or refills the one already
 * held under that name. AddFunctionParser, RemoveFunctionParser and FuncSeqOvlFlags then adjust a
 * record found by name, so they must run after the definition, and again after a redefinition. The
 * list and the table live in the environment's data and must change together.
 */
#include "extnfunc.h"

#include <cctype>
#include <cstring>

#include "memalloc.h"
#include "router.h"
#include "symbol.h"
#include "userdata.h"

static void DeallocateExternalFunctionData(void *theEnv);
static void InitializeFunctionHashTable(void *theEnv);
static void ReturnFunctionHashCells(void *theEnv);
static intBool ValidReturnType(int returnType);
static intBool ValidCountCharacter(char c);
static const char *WellFormedRestrictions(const char *restrictions);
static int RestrictionCount(struct FunctionDefinition *theFunction, size_t position);

void InitializeExternalFunctionData(void *theEnv)
  {
   AllocateEnvironmentData(theEnv, EXTERNAL_FUNCTION_DATA, sizeof(struct externalFunctionData),
                           DeallocateExternalFunctionData);
  }

/* The name symbols go with the atom tables; only the records, their user
   data and the hash cells are returned here. */
static void DeallocateExternalFunctionData(void *theEnv)
  {
   // The table pointer is null when no function was ever added, because AddHashFunction creates
   // the table on first use. The cells go before the bucket array, since they can be reached only
   // through it.
   struct externalFunctionData *data = ExternalFunctionData(theEnv);

   if (data->FunctionHashTable != nullptr)
     {
      ReturnFunctionHashCells(theEnv);
      genfree(theEnv, data->FunctionHashTable, sizeof(struct FunctionHash *) * SIZE_FUNCTION_HASH);
     }

   struct FunctionDefinition *fd = data->ListOfFunctions;
   while (fd != nullptr)
     {
      // The link is read before the record is returned, because the record's memory may not be
      // touched afterwards.
      struct FunctionDefinition *next = fd->next;
      ClearUserDataList(theEnv, fd->usrData);
      rtn_struct(theEnv, FunctionDefinition, fd);
      fd = next;
     }
  }

static void InitializeFunctionHashTable(void *theEnv)
  {
   struct FunctionHash **table = (struct FunctionHash **)
     genalloc(theEnv, sizeof(struct FunctionHash *) * SIZE_FUNCTION_HASH);
   // Every bucket walk stops at a null pointer, so the fresh array must be cleared before its
   // first use.
   for (unsigned i = 0; i < SIZE_FUNCTION_HASH; i++)
     { table[i] = nullptr; }
   ExternalFunctionData(theEnv)->FunctionHashTable = table;
  }

/* Empties every bucket, leaving the table itself in place. */
static void ReturnFunctionHashCells(void *theEnv)
  {
   struct FunctionHash **table = ExternalFunctionData(theEnv)->FunctionHashTable;

   for (unsigned i = 0; i < SIZE_FUNCTION_HASH; i++)
     {
      ReturnStructChain(theEnv, table[i]);
      // A cleared bucket lets InstallFunctionList refill the same table without following cells
      // that were already returned.
      table[i] = nullptr;
     }
  }

int DefineFunction(const char *name, int returnType, GenericFunctionPtr pointer,
                   const char *actualName)
  {
   // The two variants without an environment argument use the current environment and store FALSE
   // as the environment-aware flag; the Env variants store TRUE.
   return DefineFunction3(GetCurrentEnvironment(), name, returnType, pointer, actualName,
                          nullptr, FALSE, nullptr);
  }

int DefineFunction2(const char *name, int returnType, GenericFunctionPtr pointer,
                    const char *actualName, const char *restrictions)
  {
   return DefineFunction3(GetCurrentEnvironment(), name, returnType, pointer, actualName,
                          restrictions, FALSE, nullptr);
  }

int EnvDefineFunction(void *theEnv, const char *name, int returnType, GenericFunctionPtr pointer,
                      const char *actualName)
  {
   return DefineFunction3(theEnv, name, returnType, pointer, actualName, nullptr, TRUE, nullptr);
  }

int EnvDefineFunction2(void *theEnv, const char *name, int returnType, GenericFunctionPtr pointer,
                       const char *actualName, const char *restrictions)
  {
   return DefineFunction3(theEnv, name, returnType, pointer, actualName, restrictions, TRUE,
                          nullptr);
  }

int EnvDefineFunctionWithContext(void *theEnv, const char *name, int returnType,
                                 GenericFunctionPtr pointer, const char *actualName, void *context)
  {
   return DefineFunction3(theEnv, name, returnType, pointer, actualName, nullptr, TRUE, context);
  }

int EnvDefineFunction2WithContext(void *theEnv, const char *name, int returnType,
                                  GenericFunctionPtr pointer, const char *actualName,
                                  const char *restrictions, void *context)
  {
   return DefineFunction3(theEnv, name, returnType, pointer, actualName, restrictions, TRUE,
                          context);
  }

static intBool ValidReturnType(int returnType)
  {
   // The range test has to come first. strchr also finds the terminating null, so 0 would pass,
   // and it narrows its argument to char, so 353 would typically match 'a' (97).
   return ((returnType > 0) && (returnType < 128) &&
           (std::strchr("abcdfijklmnosuvwx", returnType) != nullptr)) ? TRUE : FALSE;
  }

static intBool ValidCountCharacter(char c)
  {
   // The cast matters because isdigit is undefined for negative values, which a plain char can
   // hold.
   return (std::isdigit((unsigned char) c) || (c == '*')) ? TRUE : FALSE;
  }

/* The restriction text as it is kept: a text that does not start with two
   count characters says nothing reliable and is dropped. */
static const char *WellFormedRestrictions(const char *restrictions)
  {
   if (restrictions == nullptr) return nullptr;
   // Testing character 0 first keeps the read of character 1 inside the text when it is empty. "2"
   // is dropped because its second character is the terminator, while "2*" and "11n" are kept.
   if (! ValidCountCharacter(restrictions[0])) return nullptr;
   if (! ValidCountCharacter(restrictions[1])) return nullptr;
   // The caller's pointer is kept, not a copy, so the text must live as long as the record does.
   return restrictions;
  }

/* A name registered again keeps its record, its place in the list and its
   hash cell; only what describes the implementation changes. */
int DefineFunction3(void *theEnv, const char *name, int returnType, GenericFunctionPtr pointer,
                    const char *actualName, const char *restrictions, intBool environmentAware,
                    void *context)
  {
   // Refusing a bad return type before the lookup leaves an earlier registration of the name
   // untouched.
   if (! ValidReturnType(returnType)) return FALSE;

   struct FunctionDefinition *newFunction = FindFunction(theEnv, name);
   if (newFunction == nullptr)
     {
      newFunction = get_struct(theEnv, FunctionDefinition);
      newFunction->callFunctionName = KeptSymbol(theEnv, name);
      newFunction->bsaveIndex = 0;
      newFunction->usrData = nullptr;
      newFunction->next = GetFunctionList(theEnv);
      ExternalFunctionData(theEnv)->ListOfFunctions = newFunction;
      // The hash cell is placed by the name's text, so callFunctionName must be set before this
      // call.
      AddHashFunction(theEnv, newFunction);
     }
   else
     {
      // User data attached under the former registration is released, so a redefined function
      // starts with none, as a new one does.
      ClearUserDataList(theEnv, newFunction->usrData);
      newFunction->usrData = nullptr;
     }

   newFunction->returnValueType = (char) returnType;
   newFunction->functionPointer = pointer;
   newFunction->actualFunctionName = actualName;
   newFunction->restrictions = WellFormedRestrictions(restrictions);
   newFunction->environmentAware = (short) (environmentAware ? TRUE : FALSE);
   newFunction->context = context;
   // A redefinition also resets these three fields, undoing earlier calls of AddFunctionParser and
   // FuncSeqOvlFlags for the name.
   newFunction->parser = nullptr;
   newFunction->overloadable = TRUE;
   newFunction->sequenceuseok = TRUE;
   return TRUE;
  }

int UndefineFunction(void *theEnv, const char *functionName)
  {
   // Registered names are symbols, so a name with no symbol cannot be in the list and the walk is
   // skipped.
   SYMBOL_HN *findValue = FindSymbolHN(theEnv, functionName);
   if (findValue == nullptr) return FALSE;

   // Trails one record behind fPtr, and stays null while fPtr is the list head; that decides below
   // which link is rewritten.
   struct FunctionDefinition *lastPtr = nullptr;
   for (struct FunctionDefinition *fPtr = ExternalFunctionData(theEnv)->ListOfFunctions;
        fPtr != nullptr; lastPtr = fPtr, fPtr = fPtr->next)
     {
      if (fPtr->callFunctionName != findValue) continue;

      DecrementSymbolCount(theEnv, fPtr->callFunctionName);
      /* Every listed function has its hash cell. */
      intBool hashed = RemoveHashFunction(theEnv, fPtr);
      // The removal is done outside the assertion, so it does not depend on the assertion being
      // compiled in.
      VORTE_ASSERT(hashed);
      if (lastPtr == nullptr)
        { ExternalFunctionData(theEnv)->ListOfFunctions = fPtr->next; }
      else
        { lastPtr->next = fPtr->next; }
      ClearUserDataList(theEnv, fPtr->usrData);
      rtn_struct(theEnv, FunctionDefinition, fPtr);
      return TRUE;
     }
   return FALSE;
  }

// Puts a cell at the front of the name's bucket without looking for an existing one. Adding a
// record twice would leave two cells, of which RemoveHashFunction takes out one.
void AddHashFunction(void *theEnv, struct FunctionDefinition *fdPtr)
  {
   if (ExternalFunctionData(theEnv)->FunctionHashTable == nullptr)
     { InitializeFunctionHashTable(theEnv); }

   struct FunctionHash *newhash = get_struct(theEnv, FunctionHash);
   unsigned long hashValue = HashSymbol(ValueToString(fdPtr->callFunctionName), SIZE_FUNCTION_HASH);
   newhash->fdPtr = fdPtr;
   newhash->next = ExternalFunctionData(theEnv)->FunctionHashTable[hashValue];
   ExternalFunctionData(theEnv)->FunctionHashTable[hashValue] = newhash;
  }

// Returns the cell but not the record, which still belongs to the list. The name must be the one
// the record was hashed under, or the wrong bucket is searched.
int RemoveHashFunction(void *theEnv, struct FunctionDefinition *fdPtr)
  {
   struct FunctionHash **table = ExternalFunctionData(theEnv)->FunctionHashTable;
   if (table == nullptr) return FALSE;

   unsigned long hashValue = HashSymbol(ValueToString(fdPtr->callFunctionName), SIZE_FUNCTION_HASH);
   // Walking the address of each link lets the first cell of a bucket be unlinked in the same way
   // as a later one.
   for (struct FunctionHash **link = &table[hashValue]; *link != nullptr; link = &(*link)->next)
     {
      if ((*link)->fdPtr != fdPtr) continue;

      struct FunctionHash *found = *link;
      *link = found->next;
      rtn_struct(theEnv, FunctionHash, found);
      return TRUE;
     }
   return FALSE;
  }

/* Names are interned, so the bucket walk compares symbol pointers. */
struct FunctionDefinition *FindFunction(void *theEnv, const char *functionName)
  {
   struct FunctionHash **table = ExternalFunctionData(theEnv)->FunctionHashTable;
   if (table == nullptr) return nullptr;

   SYMBOL_HN *findValue = FindSymbolHN(theEnv, functionName);
   if (findValue == nullptr) return nullptr;

   for (struct FunctionHash *fhPtr = table[HashSymbol(functionName, SIZE_FUNCTION_HASH)];
        fhPtr != nullptr; fhPtr = fhPtr->next)
     {
      if (fhPtr->fdPtr->callFunctionName == findValue) return fhPtr->fdPtr;
     }
   return nullptr;
  }

struct FunctionDefinition *GetFunctionList(void *theEnv)
  {
   return ExternalFunctionData(theEnv)->ListOfFunctions;
  }

// Makes the given list the registry and rebuilds the hash cells from it; a null list leaves the
// registry empty. The records of the previous list are not released here, so a caller that still
// needs them must fetch them with GetFunctionList beforehand.
void InstallFunctionList(void *theEnv, struct FunctionDefinition *value)
  {
   if (ExternalFunctionData(theEnv)->FunctionHashTable == nullptr)
     { InitializeFunctionHashTable(theEnv); }
   else
     { ReturnFunctionHashCells(theEnv); }

   ExternalFunctionData(theEnv)->ListOfFunctions = value;
   for (; value != nullptr; value = value->next)
     { AddHashFunction(theEnv, value); }
  }

/* A function that parses its own arguments has no restriction text to check
   against, and a generic function could not take over its parsing. */
int AddFunctionParser(void *theEnv, const char *functionName,
                      struct expr *(*functionPtr)(void *, struct expr *, const char *))
  {
   struct FunctionDefinition *fdPtr = FindFunction(theEnv, functionName);
   if (fdPtr == nullptr)
     {
      EnvPrintRouter(theEnv, WERROR, "Function parsers can only be added for existing functions.\n");
      return FALSE;
     }

   // Without the text, GetMinimumArgs and GetMaximumArgs answer -1 and GetNthRestriction answers
   // 'u' for this function.
   fdPtr->restrictions = nullptr;
   fdPtr->parser = functionPtr;
   fdPtr->overloadable = FALSE;
   return TRUE;
  }

int RemoveFunctionParser(void *theEnv, const char *functionName)
  {
   struct FunctionDefinition *fdPtr = FindFunction(theEnv, functionName);
   if (fdPtr == nullptr)
     {
      EnvPrintRouter(theEnv, WERROR, "Function parsers can only be removed from existing functions.\n");
      return FALSE;
     }

   // The restriction text and the overloadable flag stay as AddFunctionParser left them; defining
   // the function again sets both anew.
   fdPtr->parser = nullptr;
   return TRUE;
  }

int FuncSeqOvlFlags(void *theEnv, const char *functionName, int seqp, int ovlp)
  {
   struct FunctionDefinition *fdPtr = FindFunction(theEnv, functionName);
   if (fdPtr == nullptr)
     {
      EnvPrintRouter(theEnv, WERROR,
                     "Only existing functions can be marked as using sequence expansion arguments/overloadable or not.\n");
      return FALSE;
     }

   // Both flags are written on every call, so a caller changing one must pass the present value of
   // the other.
   fdPtr->sequenceuseok = (short) (seqp ? TRUE : FALSE);
   fdPtr->overloadable = (short) (ovlp ? TRUE : FALSE);
   return TRUE;
  }

/* The type letter for argument `position` (from 1): its own letter when the
   text has one (an asterisk included), else the default letter of
   character 3. */
int GetNthRestriction(struct FunctionDefinition *theFunction, int position)
  {
   if (theFunction == nullptr) return 'u';

   const char *restrictions = theFunction->restrictions;
   if (restrictions == nullptr) return 'u';

   size_t length = std::strlen(restrictions);
   // Two characters or fewer hold counts but no type letters.
   if (length <= 2) return 'u';

   // With "23nsi", argument 1 gives 's' and argument 2 gives 'i'; argument 3 would need length 6,
   // so it falls back to the default 'n'. Testing position first keeps a negative value from being
   // cast to size_t.
   if ((position >= 1) && (length >= (size_t) position + 3))
     { return restrictions[position + 2]; }

   // An asterisk as default letter sets no particular type, so "2**" yields 'u' for every
   // argument.
   return (restrictions[2] == '*') ? 'u' : restrictions[2];
  }

const char *GetArgumentTypeName(int theRestriction)
  {
   // The letters differ from the return types: 'e', 'g', 'h', 'p', 'q', 'y' and 'z' name argument
   // types alone. An asterisk handed on from GetNthRestriction ends in the default case.
   switch ((char) theRestriction)
     {
      case 'a': return "external address";
      case 'd':
      case 'f': return "float";
      case 'e': return "instance address, instance name, or symbol";
      case 'g': return "integer, float, or symbol";
      case 'h': return "instance address, instance name, fact address, integer, or symbol";
      case 'i':
      case 'l': return "integer";
      case 'j': return "symbol, string, or instance name";
      case 'k': return "symbol or string";
      case 'm': return "multifield";
      case 'n': return "integer or float";
      case 'o': return "instance name";
      case 'p': return "instance name or symbol";
      case 'q': return "multifield, symbol, or string";
      case 's': return "string";
      case 'u': return "non-void return value";
      case 'w': return "symbol";
      case 'x': return "instance address";
      case 'y': return "fact-address";
      case 'z': return "fact-address, integer, or symbol";
      default: return "unknown argument type";
     }
  }

/* The count of character `position` (0 or 1) of the restriction text, or -1
   when there is no text or the character is not a digit. */
static int RestrictionCount(struct FunctionDefinition *theFunction, size_t position)
  {
   const char *restrictions = theFunction->restrictions;
   if (restrictions == nullptr) return -1;
   // In an empty text character 1 lies beyond the terminator and must not be read.
   if ((position == 1) && (restrictions[0] == '\0')) return -1;

   char theChar = restrictions[position];
   // A count is a single digit, so 9 is the largest. For "1*" the minimum is 1 and the maximum -1,
   // meaning that no number is stated.
   return std::isdigit((unsigned char) theChar) ? (theChar - '0') : -1;
  }

int GetMinimumArgs(struct FunctionDefinition *theFunction)
  {
   return RestrictionCount(theFunction, 0);
  }

int GetMaximumArgs(struct FunctionDefinition *theFunction)
  {
   return RestrictionCount(theFunction, 1);
  }
