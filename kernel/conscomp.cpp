/*
 * Writes the program in memory as C source: arrays of atoms, functions, expressions, constraints
 * and constructs, plus a header that declares them and an initialization function.
 * ConstructsToCCommand checks the arguments and ConstructsToC drives a run, whose open files,
 * limits and failure flag sit in ConstructCompilerData. Construct kinds join in through
 * AddCodeGeneratorItem, and their generate functions can build arrays with StartCodeElement,
 * EndCodeElement and EndCodeArray. Arrays are split at a limit of elements, and a reference is
 * computed from an element's number and that same limit, so elements must be numbered before
 * anything refers to them.
 */
#include "conscomp.h"

#include <cstring>
#include <string>

#include "argacces.h"
#include "bload.h"
#include "constrct.h"
#include "cstrccom.h"
#include "cstrncmp.h"
#include "evaluatn.h"
#include "exprnbin.h"
#include "exprnops.h"
#include "extnfunc.h"
#include "memalloc.h"
#include "moduldef.h"
#include "modulcmp.h"
#include "prntutil.h"
#include "router.h"
#include "symblcmp.h"
#include "sysdep.h"
#include "utility.h"

namespace
  {
   /* Prefixes are handed out in registration order: these letters alone,
      then each capital letter followed by "_". The letters left out name
      the fixed arrays (atoms, functions, expressions, constraints). */
   const char FIRST_PREFIXES[] = "ADGHJKMNOQRTUVWXYZ";
   const char SECOND_PREFIXES[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
   // The 18 single letters plus the 26 letters with "_" make 44. Changing either string means
   // changing this count too, since NewArrayPrefix indexes the strings after checking only this
   // bound.
   const int MAXIMUM_ARRAY_PREFIXES = 44;

   /* The characters that generated file names add to the base name. */
   const std::size_t FILE_NAME_ALLOWANCE = 20;
   // The limit used when the command gets no third argument. ConstructsToC overwrites the value
   // that InitializeConstructCompilerData stored.
   const long DEFAULT_ITEMS_PER_FILE = 10000;

   // Frees each item with its prefixes. The prefixes were allocated at their exact length plus the
   // terminator, so strlen gives back the size that rm needs.
   void DeallocateConstructCompilerData(void *theEnv)
     {
      struct CodeGeneratorItem *item = ConstructCompilerData(theEnv)->ListOfCodeGeneratorItems;
      while (item != nullptr)
        {
         // Read before the item is returned to the pool, because its next field must not be used
         // afterwards.
         struct CodeGeneratorItem *next = item->next;
         for (int i = 0; i < item->arrayCount; i++)
           { rm(theEnv, item->arrayNames[i], std::strlen(item->arrayNames[i]) + 1); }
         // AddCodeGeneratorItem allocates this array just for a positive count, so the same test
         // guards its release.
         if (item->arrayCount > 0) rm(theEnv, item->arrayNames, sizeof(char *) * (std::size_t) item->arrayCount);
         rtn_struct(theEnv, CodeGeneratorItem, item);
         item = next;
        }
     }

   // Hands out the next unused prefix as text the caller owns. The counter only moves forward, so
   // two calls never give the same prefix, and the order of registration decides the array names
   // in the generated source.
   char *NewArrayPrefix(void *theEnv)
     {
      struct constructCompilerData *data = ConstructCompilerData(theEnv);
      int k = data->CodeGeneratorCount++;
      if (k >= MAXIMUM_ARRAY_PREFIXES)
        {
         SystemError(theEnv, "CONSCOMP", 2);
         EnvExitRouter(theEnv, EXIT_FAILURE);
        }
      std::string prefix;
      // The sizeof counts the terminator, hence the - 1. For example k = 0 gives "A", k = 17 gives
      // "Z", k = 18 gives "A_" and k = 43 gives "Z_".
      if (k < (int) (sizeof(FIRST_PREFIXES) - 1)) prefix = FIRST_PREFIXES[k];
      else
        {
         prefix = SECOND_PREFIXES[k - (int) (sizeof(FIRST_PREFIXES) - 1)];
         prefix += '_';
        }
      char *text = (char *) gm2(theEnv, prefix.size() + 1);
      std::memcpy(text, prefix.c_str(), prefix.size() + 1);
      return text;
     }

   /* A comment box around the title; blankLine adds an empty line. */
   void PrintBanner(FILE *fp, const char *title, bool blankLine)
     {
      // Four more stars than the title has characters make the lines equally wide: a title of 5
      // gets 9 stars, 11 columns with the slashes, as wide as the title between its comment marks
      // and spaces.
      std::string stars(std::strlen(title) + 4, '*');
      std::fprintf(fp, "/%s/\n/* %s */\n/%s/\n%s", stars.c_str(), title, stars.c_str(), blankLine ? "\n" : "");
     }

   // Opens a file for writing from empty. On failure the error is reported and the run marked as
   // failed here, so callers need only stop on a null result.
   FILE *OpenTextFile(void *theEnv, const std::string &name)
     {
      FILE *fp = GenOpen(theEnv, name.c_str(), "w");
      if (fp == nullptr)
        {
         OpenErrorMessage(theEnv, "constructs-to-c", name.c_str());
         ConstructCompilerData(theEnv)->CodeGenerationFailed = TRUE;
        }
      return fp;
     }

   /* The C types the functions of each return letter have in this system
      (an INTEGER is 32 bits and every float a double). */
   const char *ReturnTypeText(char letter)
     {
      switch (letter)
        {
         case 'a': case 'o': case 's': case 'w': case 'x':
           return "void * ";
         case 'b': case 'c': case 'i': case 'l':
           return "int ";
         case 'd': case 'f':
           return "double ";
         case 'j': case 'k': case 'm': case 'n': case 'u': case 'v':
           return "void ";
         default:
           return nullptr;
        }
     }

   // Tells whether the function gets its result record as an argument. Call it only for letters
   // that ReturnTypeText knows: strchr also finds the terminator, so a zero letter would match.
   // The letter 'v' is void as well but takes no record.
   bool FillsValueRecord(char letter)
     { return std::strchr("jkmnu", letter) != nullptr; }

   // Declares the C functions so that the function array can take their addresses. An
   // environment-aware function F with return letter 'k' gives "extern void F(void
   // *,DATA_OBJECT_PTR_ARG);".
   void PrintFunctionDeclarations(void *theEnv, FILE *fp)
     {
      std::fprintf(fp, "\n");
      PrintBanner(fp, "EXTERNAL FUNCTION DEFINITIONS   ", true);
      for (struct FunctionDefinition *fd = GetFunctionList(theEnv); fd != nullptr; fd = fd->next)
        {
         const char *returnType = ReturnTypeText(fd->returnValueType);
         if (returnType == nullptr)
           {
            SystemError(theEnv, "CONSCOMP", 1);
            // A letter without a C type is reported and gets no declaration, and the loop goes on
            // with the next function.
            continue;
           }
         const char *parameters;
         if (FillsValueRecord(fd->returnValueType))
           { parameters = fd->environmentAware ? "void *,DATA_OBJECT_PTR_ARG" : "DATA_OBJECT_PTR_ARG"; }
         else parameters = fd->environmentAware ? "void *" : "void";
         std::fprintf(fp, "extern %s%s(%s);\n", returnType, fd->actualFunctionName, parameters);
        }
     }

   // Starts the header and returns it open, since the array writers add an extern line for each
   // array they begin and WriteInitializationFile adds two prototypes. ConstructsToC closes it at
   // the end of the run.
   FILE *WriteHeaderFile(void *theEnv, const char *fileName)
     {
      FILE *fp = OpenTextFile(theEnv, std::string(fileName) + ".h");
      if (fp == nullptr) return nullptr;
      std::fprintf(fp, "#ifndef _CONSTRUCT_COMPILER_HEADER_\n#define _CONSTRUCT_COMPILER_HEADER_\n\n");
      std::fprintf(fp, "#include <stdio.h>\n#include \"setup.h\"\n#include \"expressn.h\"\n");
      std::fprintf(fp, "#include \"extnfunc.h\"\n#include \"vorte.h\"\n\n#define VS (void *)\n\n");
      PrintFunctionDeclarations(theEnv, fp);
      // The include guard ends before the extern lines that follow during the run. Those may be
      // seen twice by one source file, which C allows for matching declarations.
      std::fprintf(fp, "\n#endif\n\n");
      PrintBanner(fp, "EXTERN ARRAY DEFINITIONS", true);
      return fp;
     }

   // Starts the fixup function and leaves its body open. PrintAtomValue adds assignments while
   // expressions are written, and ConstructsToC writes the closing brace.
   FILE *WriteFixupFileStart(void *theEnv, const char *fileName, int imageID)
     {
      FILE *fp = OpenTextFile(theEnv, std::string(fileName) + "_init.c");
      if (fp == nullptr) return nullptr;
      std::fprintf(fp, "#include \"%s.h\"\n\n\n", fileName);
      PrintBanner(fp, "CONSTRUCT IMAGE FIXUP FUNCTION", false);
      std::fprintf(fp, "\nvoid FixupCImage_%d(\n  void *theEnv)\n  {\n", imageID);
      return fp;
     }

   /* The functions as arrays of maxIndices elements, one array per file. */
   void FunctionsToCode(void *theEnv, const char *fileName)
     {
      // A first pass numbers the functions, because each element refers to the one after it:
      // PrintFunctionReference needs the number of fd->next before the second pass gets there.
      // Expressions written later use the same numbers.
      struct constructCompilerData *data = ConstructCompilerData(theEnv);
      long count = 0;
      for (struct FunctionDefinition *fd = GetFunctionList(theEnv); fd != nullptr; fd = fd->next)
        { fd->bsaveIndex = (short int) count++; }

      FILE *fp = nullptr;
      long i = 0;
      for (struct FunctionDefinition *fd = GetFunctionList(theEnv); fd != nullptr; fd = fd->next, i++)
        {
         // Must split as PrintArrayReference does. With 2000 items per file, function 4500 is
         // element 500 of array 3, and function 2000 opens array 2 as its element 0.
         int arrayVersion = (int) (i / data->ItemsPerFile) + 1;
         if ((i % data->ItemsPerFile) == 0)
           {
            fp = NewCFile(theEnv, fileName, FUNCTION_FILE_ID, arrayVersion, FALSE);
            // The previous array was closed when it filled up, so no file of this loop is open
            // here. NewCFile has already marked the failure.
            if (fp == nullptr) return;
            if (i == 0)
              {
               std::fprintf(fp, "\n\n");
               PrintBanner(fp, "FUNCTION LIST DEFINITION        ", true);
              }
            std::fprintf(fp, "struct FunctionDefinition P%d_%d[] = {\n", data->ImageID, arrayVersion);
            std::fprintf(data->HeaderFP, "extern struct FunctionDefinition P%d_%d[];\n", data->ImageID, arrayVersion);
           }

         std::fprintf(fp, "{");
         PrintSymbolReference(theEnv, fp, fd->callFunctionName);
         // The name goes out twice: as a string, and as a C identifier that relies on the
         // declaration in the header.
         std::fprintf(fp, ",\"%s\",'%c',PTIF %s,NULL,", fd->actualFunctionName, fd->returnValueType,
                      fd->actualFunctionName);
         if (fd->restrictions != nullptr) std::fprintf(fp, "\"%s\",", fd->restrictions);
         else std::fprintf(fp, "NULL,");
         std::fprintf(fp, "0,0,%d,0,", fd->environmentAware ? 1 : 0);
         PrintFunctionReference(theEnv, fp, fd->next);

         // An array ends at the limit or at the end of the list. If both fall on the same
         // function, the loop stops with no empty array begun. The first brace printed closes the
         // element, the second the array.
         bool lastOfArray = (fd->next == nullptr) || (((i + 1) % data->ItemsPerFile) == 0);
         std::fprintf(fp, lastOfArray ? "}};\n" : "},\n");
         if (lastOfArray)
           {
            CloseCFile(theEnv, fp, fileName);
            fp = nullptr;
           }
        }
     }

   // Writes the shared expressions and records where each one starts, for
   // PrintHashedExpressionReference.
   void HashedExpressionsToCode(void *theEnv)
     {
      struct constructCompilerData *data = ConstructCompilerData(theEnv);
      for (EXPRESSION_HN *entry : HashedExpressionsInImageOrder(theEnv))
        {
         // Packs array and element into one number, and must run before ExpressionToCode moves the
         // count on. The count is below the limit here, as a full array is closed at once, so
         // division recovers both parts: with a limit of 2000, element 150 of array 2 gives 4150.
         entry->bsaveID = (long) data->ExpressionVersion * data->ItemsPerFile + data->ExpressionCount;
         // With no file for a reference, just the nodes are written.
         ExpressionToCode(theEnv, nullptr, entry->exp);
        }
     }

   /* The value field of the record of a node, element of the current
      expression array. Atoms go by the kinds that binary images give the
      types (AtomKindOf), so that both writers agree on which types hold
      which atoms. */
   void PrintAtomValue(void *theEnv, FILE *fp, struct expr *node, long element)
     {
      struct constructCompilerData *data = ConstructCompilerData(theEnv);
      switch (AtomKindOf(theEnv, node->type))
        {
         case SYMBOL_ATOM:
           PrintSymbolReference(theEnv, fp, (struct symbolHashNode *) node->value);
           return;
         case FLOAT_ATOM:
           PrintFloatReference(theEnv, fp, (struct floatHashNode *) node->value);
           return;
         case INTEGER_ATOM:
           PrintIntegerReference(theEnv, fp, (struct integerHashNode *) node->value);
           return;
         case BITMAP_ATOM:
           PrintBitMapReference(theEnv, fp, (struct bitMapHashNode *) node->value);
           return;
         case NOT_AN_ATOM:
           break;
        }

      // These types are not atoms. A function call refers to the function array by number, so
      // FunctionsToCode must have run first.
      switch (node->type)
        {
         case FUNCTION_CALL:
           PrintFunctionReference(theEnv, fp, (struct FunctionDefinition *) node->value);
           return;
         case FACT_ADDRESS:
         case INSTANCE_ADDRESS:
           std::fprintf(fp, "NULL");
           // The address of the dummy fact or instance depends on the environment, which exists
           // only when the generated program runs. The element therefore holds NULL until the
           // fixup function sets it. Element 7 of array 1 in image 3 gets a line that assigns to
           // E3_1[7].value.
           std::fprintf(data->FixupFP, "   E%d_%d[%ld].value = &%s;\n", data->ImageID,
                        data->ExpressionVersion, element,
                        (node->type == FACT_ADDRESS) ? "FactData(theEnv)->DummyFact"
                                                     : "InstanceData(theEnv)->DummyInstance");
           return;
         default:
           break;
        }

      // Other types go through the writers set by SetCodeReferenceType. The bound is tested first
      // because the type indexes that table. Without a writer or a value the field becomes NULL,
      // which keeps the initializer complete.
      CodeReferenceFunction writer = (node->type < MAXIMUM_PRIMITIVES) ? data->ReferenceTypes[node->type] : nullptr;
      if ((writer != nullptr) && (node->value != nullptr))
        { (*writer)(theEnv, fp, node->value, data->ImageID, data->ItemsPerFile); }
      else std::fprintf(fp, "NULL");
     }

   /* The nodes in preorder, each an element of the current array. */
   void DumpExpression(void *theEnv, struct expr *exprPtr)
     {
      // Links are computed before their targets are written, from the layout alone: the first
      // argument is the next element, and the next sibling follows the whole argument subtree. For
      // (+ a (* b c)) starting at 0, the elements are + 0, a 1, * 2, b 3, c 4, so a links on to 1
      // + 1 + 0 = 2. This works because the nodes of one expression stay in one array.
      struct constructCompilerData *data = ConstructCompilerData(theEnv);
      FILE *fp = data->ExpressionFP;
      for (; exprPtr != nullptr; exprPtr = exprPtr->nextArg)
        {
         // Taken before the recursion, which advances the count for the arguments.
         long element = data->ExpressionCount++;
         std::fprintf(fp, "{%d,VS ", exprPtr->type);
         PrintAtomValue(theEnv, fp, exprPtr, element);
         std::fprintf(fp, ",");
         if (exprPtr->argList == nullptr) std::fprintf(fp, "NULL,");
         else std::fprintf(fp, "&E%d_%d[%ld],", data->ImageID, data->ExpressionVersion, element + 1);
         if (exprPtr->nextArg == nullptr) std::fprintf(fp, "NULL}");
         else
           {
            std::fprintf(fp, "&E%d_%d[%ld]}", data->ImageID, data->ExpressionVersion,
                         element + 1 + ExpressionSize(exprPtr->argList));
           }
         if (exprPtr->argList != nullptr)
           {
            std::fprintf(fp, ",\n");
            // Recursion goes down the arguments and the loop along the siblings, so the depth
            // follows the nesting, not the length of an argument list.
            DumpExpression(theEnv, exprPtr->argList);
           }
         // Commas stand only between nodes. The last one gets none, since either ExpressionToCode
         // adds a comma before the next expression or the array is closed.
         if (exprPtr->nextArg != nullptr) std::fprintf(fp, ",\n");
        }
     }

   // Writes the function that builds the environment at run time. It needs the header still open
   // for the prototypes, and it names the arrays written before it, so ConstructsToC calls it
   // after a run without failures.
   void WriteInitializationFile(void *theEnv, const char *fileName)
     {
      struct constructCompilerData *data = ConstructCompilerData(theEnv);
      int id = data->ImageID;
      FILE *fp = OpenTextFile(theEnv, std::string(fileName) + ".c");
      if (fp == nullptr) return;

      std::fprintf(fp, "#include \"%s.h\"\n\n", fileName);
      std::fprintf(fp, "#include \"utility.h\"\n#include \"generate.h\"\n#include \"envrnmnt.h\"\n");
      std::fprintf(fp, "#include \"expressn.h\"\n#include \"extnfunc.h\"\n#include \"objrtmch.h\"\n");
      std::fprintf(fp, "#include \"rulebld.h\"\n\n");
      std::fprintf(data->HeaderFP, "   void *InitCImage_%d(void);\n", id);
      std::fprintf(data->HeaderFP, "   void FixupCImage_%d(void *);\n", id);

      std::fprintf(fp, "\n");
      PrintBanner(fp, "CONSTRUCT IMAGE INITIALIZATION FUNCTION", false);
      std::fprintf(fp, "\nvoid *InitCImage_%d()\n  {\n", id);
      std::fprintf(fp, "   static void *theEnv = NULL;\n\n");
      // The generated function works once: a second call returns NULL, not the environment made by
      // the first.
      std::fprintf(fp, "   if (theEnv != NULL) return(NULL);\n\n");
      std::fprintf(fp, "   theEnv = CreateRuntimeEnvironment(sht%d,fht%d,iht%d,bmht%d);\n\n", id, id, id, id);
      std::fprintf(fp, "   EnvClear(theEnv);\n");
      std::fprintf(fp, "   PeriodicCleanup(theEnv,TRUE,FALSE);\n");
      std::fprintf(fp, "   RefreshSpecialSymbols(theEnv);\n");
      // Naming the first array is enough, because the next pointers written by FunctionsToCode
      // lead from one array into the following one.
      std::fprintf(fp, "   InstallFunctionList(theEnv,P%d_1);\n\n", id);
      std::fprintf(fp, "   InitExpressionPointers(theEnv);\n");
      // The fixup assignments read the environment, so this call is generated after the one that
      // creates it.
      std::fprintf(fp, "   FixupCImage_%d(theEnv);\n\n", id);
      // The items add their own start-up code in list order, from high priority to low.
      for (struct CodeGeneratorItem *item = data->ListOfCodeGeneratorItems; item != nullptr; item = item->next)
        {
         if (item->initFunction == nullptr) continue;
         (*item->initFunction)(theEnv, fp, id, data->ItemsPerFile);
         std::fprintf(fp, "\n");
        }
      std::fprintf(fp, "   return(theEnv);\n  }\n");
      CloseCFile(theEnv, fp, fileName);
     }

   /* Everything after the header and the fixup file have been started; the
      atoms are numbered from the start of AtomicValuesToCode on. */
   void WriteArrays(void *theEnv, const char *fileName)
     {
      // The order matters: atoms and functions get their numbers before the expressions that refer
      // to them, and the shared expressions are placed before the constraints and constructs are
      // written.
      struct constructCompilerData *data = ConstructCompilerData(theEnv);
      if (! AtomicValuesToCode(theEnv, fileName)) return;
      FunctionsToCode(theEnv, fileName);
      HashedExpressionsToCode(theEnv);
      ConstraintsToCode(theEnv, fileName, CONSTRAINT_FILE_ID, data->HeaderFP, data->ImageID, data->ItemsPerFile);

      // The number becomes part of the file names, so each generator gets its own. It advances
      // only when a generator is called: if the second of three items has none, the first and
      // third get consecutive numbers.
      int fileID = CONSTRAINT_FILE_ID + 1;
      for (struct CodeGeneratorItem *item = data->ListOfCodeGeneratorItems; item != nullptr; item = item->next)
        {
         if (item->generateFunction == nullptr) continue;
         // Also catches failures from the functions, expressions and constraints above, so that no
         // generator starts in a run that has already failed.
         if (data->CodeGenerationFailed) return;
         if (! (*item->generateFunction)(theEnv, fileName, fileID++, data->HeaderFP, data->ImageID,
                                         data->ItemsPerFile))
           { data->CodeGenerationFailed = TRUE; }
        }
     }
  }

void InitializeConstructCompilerData(void *theEnv)
  {
   AllocateEnvironmentData(theEnv, CONSTRUCT_COMPILER_DATA, sizeof(struct constructCompilerData),
                           DeallocateConstructCompilerData);
   ConstructCompilerData(theEnv)->ItemsPerFile = 2000;
  }

void ConstructsToCCommandDefinition(void *theEnv)
  {
   DEFINE_FUNCTION(theEnv, "constructs-to-c", 'v', ConstructsToCCommand, "23*kii");
  }

void ConstructsToCCommand(void *theEnv)
  {
   int argCount = EnvArgRangeCheck(theEnv, "constructs-to-c", 2, 3);
   // The range check returns -1 for a wrong argument count.
   if (argCount == -1) return;

   DATA_OBJECT theArg;
   if (! EnvArgTypeCheck(theEnv, "constructs-to-c", 1, LEXEME, &theArg)) return;
   // The variable theArg is reused for the later arguments, so the name is taken out of it here.
   const char *fileName = DOToString(theArg);

   // The allowance covers what NewCFile and the others append. Even a two-digit file number with
   // the largest 32-bit version, as in "12_2147483647.c", adds 15 characters.
   if (std::strlen(fileName) + FILE_NAME_ALLOWANCE > MAXIMUM_FILE_NAME_LENGTH)
     {
      PrintErrorIDFormatted(theEnv, "CONSCOMP", 1, FALSE,
                            "Aborting because the base file name may cause the fopen maximum of %d to be violated when file names are generated.\n",
                            MAXIMUM_FILE_NAME_LENGTH);
      return;
     }
   if (std::strlen(fileName) > 3)
     {
      PrintWarningID(theEnv, "CONSCOMP", 1, FALSE);
      EnvPrintRouter(theEnv, WWARNING, "Base file name exceeds 3 characters.\n");
      EnvPrintRouter(theEnv, WWARNING, "  This may cause files to be overwritten if file name length\n");
      EnvPrintRouter(theEnv, WWARNING, "  is limited on your platform.\n");
     }

   // The type is tested first, since the value is read as an integer only when it is one. An image
   // number of 0 passes, as it is just a part of the array names.
   if ((EnvRtnUnknown(theEnv, 2, &theArg)->type != INTEGER) || (DOToLong(theArg) < 0))
     {
      ExpectedTypeError1(theEnv, "constructs-to-c", 2, "positive integer");
      return;
     }
   int id = (int) DOToLong(theArg);

   long max = DEFAULT_ITEMS_PER_FILE;
   if (argCount == 3)
     {
      // Zero is refused here, unlike for the image number, because the limit is a divisor wherever
      // an element's array is computed.
      if ((EnvRtnUnknown(theEnv, 3, &theArg)->type != INTEGER) || (DOToLong(theArg) <= 0))
        {
         ExpectedTypeError1(theEnv, "constructs-to-c", 3, "positive integer");
         return;
        }
      max = DOToLong(theArg);
     }

   ConstructsToC(theEnv, fileName, id, (int) max);
  }

// Runs one generation and returns TRUE if no step failed. Files already written stay in place
// after a failure.
intBool ConstructsToC(void *theEnv, const char *fileName, int theImageID, int max)
  {
   /* A loaded image keeps its constraint records and shared expressions in
      arrays of its own, outside the tables those arrays are written from:
      references to them would name arrays that no file defines. */
   if (Bloaded(theEnv))
     {
      PrintErrorID(theEnv, "CONSCOMP", 2, FALSE);
      EnvPrintRouter(theEnv, WERROR, "Cannot write constructs as C source while a binary load is in effect.\n");
      return FALSE;
     }

   struct constructCompilerData *data = ConstructCompilerData(theEnv);
   data->ItemsPerFile = max;
   data->ImageID = theImageID;
   // Keeps the pointer, not a copy, so the caller's text must last until the run ends. Files of
   // expressions are named from it whenever a new array starts.
   data->FilePrefix = fileName;
   data->CodeGenerationFailed = FALSE;

   // The before functions of all items run ahead of any writing, because one kind's array may
   // refer to another's and needs the numbers in place.
   for (struct CodeGeneratorItem *item = data->ListOfCodeGeneratorItems; item != nullptr; item = item->next)
     { if (item->beforeFunction != nullptr) (*item->beforeFunction)(theEnv); }
   PeriodicCleanup(theEnv, TRUE, FALSE);

   // No expression file is open yet. The header flag makes the next ExpressionToCode begin one.
   // Arrays count from 1 and elements from 0.
   data->ExpressionFP = nullptr;
   data->ExpressionHeader = TRUE;
   data->ExpressionVersion = 1;
   data->ExpressionCount = 0;

   // Both files must be open before the arrays: each new array adds a line to the header, and
   // expressions may add lines to the fixup function.
   data->HeaderFP = WriteHeaderFile(theEnv, fileName);
   if (data->HeaderFP == nullptr) return FALSE;
   data->FixupFP = WriteFixupFileStart(theEnv, fileName, theImageID);
   if (data->FixupFP == nullptr)
     {
      CloseCFile(theEnv, data->HeaderFP, fileName);
      return FALSE;
     }

   WriteArrays(theEnv, fileName);
   // Runs even when WriteArrays stopped early, so a failed run also gets its atom buckets
   // restored.
   RestoreAtomicValueBuckets(theEnv);

   // Closes an expression array that did not reach the limit. If the last expression filled it,
   // ExpressionToCode has closed it already and the pointer is null.
   if (data->ExpressionFP != nullptr)
     {
      std::fprintf(data->ExpressionFP, "};\n");
      CloseCFile(theEnv, data->ExpressionFP, fileName);
      data->ExpressionFP = nullptr;
     }
   std::fprintf(data->FixupFP, "  }\n");
   CloseCFile(theEnv, data->FixupFP, fileName);
   data->FixupFP = nullptr;

   if (! data->CodeGenerationFailed) WriteInitializationFile(theEnv, fileName);
   // Closed after the initialization file, which still adds its prototypes to the header.
   CloseCFile(theEnv, data->HeaderFP, fileName);
   data->HeaderFP = nullptr;
   // Read last, because closing a file can itself set the failure flag.
   return ! data->CodeGenerationFailed;
  }

// Registers a construct kind and returns its item, which the list owns. The three functions may be
// null and are then skipped. Among equal priorities the newest comes first: adding 5 to a list of
// 10, 5, 0 puts it before the old 5.
struct CodeGeneratorItem *AddCodeGeneratorItem(void *theEnv, const char *name, int priority,
                                               void (*beforeFunction)(void *),
                                               void (*initFunction)(void *, FILE *, int, int),
                                               int (*generateFunction)(void *, const char *, int,
                                                                       FILE *, int, int),
                                               int arrayCount)
  {
   struct CodeGeneratorItem *newItem = get_struct(theEnv, CodeGeneratorItem);
   // The name is not copied, so its text must outlive the item.
   newItem->name = name;
   newItem->beforeFunction = beforeFunction;
   newItem->initFunction = initFunction;
   newItem->generateFunction = generateFunction;
   newItem->priority = priority;
   newItem->arrayCount = arrayCount;
   newItem->arrayNames = nullptr;
   if (arrayCount > 0)
     {
      newItem->arrayNames = (char **) gm2(theEnv, sizeof(char *) * (std::size_t) arrayCount);
      for (int i = 0; i < arrayCount; i++) newItem->arrayNames[i] = NewArrayPrefix(theEnv);
     }

   /* Before the first item of lower or equal priority. */
   struct CodeGeneratorItem **place = &ConstructCompilerData(theEnv)->ListOfCodeGeneratorItems;
   while ((*place != nullptr) && ((*place)->priority > priority)) place = &(*place)->next;
   newItem->next = *place;
   *place = newItem;
   VORTE_ASSERT(PrioritiesDescend(ConstructCompilerData(theEnv)->ListOfCodeGeneratorItems));
   return newItem;
  }

// Sets how PrintAtomValue writes values of a type, replacing an earlier writer. It has no effect
// for atoms, function calls and fact or instance addresses, which are handled before the table is
// consulted.
void SetCodeReferenceType(void *theEnv, unsigned short type, CodeReferenceFunction writer)
  {
   VORTE_ASSERT(type < MAXIMUM_PRIMITIVES);
   ConstructCompilerData(theEnv)->ReferenceTypes[type] = writer;
  }

/*********/
/* Files */
/*********/

FILE *NewCFile(void *theEnv, const char *fileName, int fileID, int version, int reopenOldFile)
  {
   // Base name "ab", file 5 and version 2 give "ab5_2.c".
   std::string name = std::string(fileName) + std::to_string(fileID) + "_" + std::to_string(version) + ".c";
   FILE *fp = GenOpen(theEnv, name.c_str(), reopenOldFile ? "a" : "w");
   if (fp == nullptr)
     {
      OpenErrorMessage(theEnv, "constructs-to-c", name.c_str());
      ConstructCompilerData(theEnv)->CodeGenerationFailed = TRUE;
      return nullptr;
     }
   // A reopened file already has its include line, and its array is still unfinished, so nothing
   // may come in between.
   if (! reopenOldFile) std::fprintf(fp, "#include \"%s.h\"\n\n", fileName);
   return fp;
  }

// Makes the file ready for the next element. An open file gets a comma after the element before; a
// file closed in mid-array is reopened and gets the same comma; otherwise a new file and array are
// begun. A null result means that no element may be written.
FILE *OpenFileIfNeeded(void *theEnv, FILE *theFile, const char *fileName, int fileID, int imageID,
                       int *fileCount, int arrayVersion, FILE *headerFP, const char *structureName,
                       const char *structPrefix, int reopenOldFile, struct CodeGeneratorFile *codeFile)
  {
   if (theFile != nullptr)
     {
      std::fprintf(theFile, ",\n");
      return theFile;
     }

   if (reopenOldFile)
     {
      // Reopening needs the name parts that the call which created the file stored in codeFile.
      if (codeFile == nullptr)
        {
         SystemError(theEnv, "CONSCOMP", 5);
         EnvExitRouter(theEnv, EXIT_FAILURE);
         return nullptr;
        }
      theFile = NewCFile(theEnv, codeFile->filePrefix, codeFile->id, codeFile->version, TRUE);
      if (theFile != nullptr) std::fprintf(theFile, ",\n");
      return theFile;
     }

   // Files and arrays are counted apart. Several arrays can share one file number, and the common
   // file count keeps their names distinct even when their array versions are equal.
   theFile = NewCFile(theEnv, fileName, fileID, *fileCount, FALSE);
   if (theFile == nullptr) return nullptr;
   if (codeFile != nullptr)
     {
      codeFile->filePrefix = fileName;
      codeFile->id = fileID;
      codeFile->version = *fileCount;
     }
   (*fileCount)++;

   std::fprintf(theFile, "%s %s%d_%d[] = {\n", structureName, structPrefix, imageID, arrayVersion);
   std::fprintf(headerFP, "extern %s %s%d_%d[];\n", structureName, structPrefix, imageID, arrayVersion);
   return theFile;
  }

// Called after an element, with the count including it. Below the limit the array goes on, with
// its file left open or, if canBeReopened is given, closed for now. At the limit the array is
// ended, the count returns to 0 and the version moves on. The caller must store the result in
// place of its old file pointer.
FILE *CloseFileIfNeeded(void *theEnv, FILE *theFile, int *theCount, int *arrayVersion, int maxIndices,
                        int *canBeReopened, struct CodeGeneratorFile *codeFile)
  {
   const char *prefix = ConstructCompilerData(theEnv)->FilePrefix;
   if (*theCount < maxIndices)
     {
      if (canBeReopened == nullptr) return theFile;
      // Closed without the final brace: the array is continued later through OpenFileIfNeeded with
      // reopenOldFile set.
      if (theFile != nullptr) CloseCFile(theEnv, theFile, prefix);
      *canBeReopened = TRUE;
      return nullptr;
     }

   if (canBeReopened != nullptr) *canBeReopened = FALSE;
   // The array is to be ended but its file was closed between elements, so it is opened again for
   // appending just to write the closing brace.
   if (theFile == nullptr)
     {
      if (codeFile == nullptr)
        {
         SystemError(theEnv, "CONSCOMP", 3);
         EnvExitRouter(theEnv, EXIT_FAILURE);
         return nullptr;
        }
      theFile = NewCFile(theEnv, codeFile->filePrefix, codeFile->id, codeFile->version, TRUE);
      if (theFile == nullptr)
        {
         SystemError(theEnv, "CONSCOMP", 4);
         EnvExitRouter(theEnv, EXIT_FAILURE);
         return nullptr;
        }
     }

   std::fprintf(theFile, "};\n");
   CloseCFile(theEnv, theFile, prefix);
   *theCount = 0;
   (*arrayVersion)++;
   return nullptr;
  }

// Call before printing an element, and EndCodeElement after it. On null the element must be
// skipped.
FILE *StartCodeElement(void *theEnv, struct codeFiles *files, struct codeArray *theArray)
  {
   theArray->fp = OpenFileIfNeeded(theEnv, theArray->fp, files->fileName, files->fileID, files->imageID,
                                   &files->fileCount, theArray->arrayVersion, files->headerFP,
                                   theArray->structureName, theArray->prefix, FALSE, nullptr);
   return theArray->fp;
  }

// With a limit of 3, the third element brings the count to 3 and closes the array, and the next
// StartCodeElement opens a new file with the following version.
void EndCodeElement(void *theEnv, struct codeFiles *files, struct codeArray *theArray)
  {
   theArray->count++;
   theArray->fp = CloseFileIfNeeded(theEnv, theArray->fp, &theArray->count, &theArray->arrayVersion,
                                    files->maxIndices, nullptr, nullptr);
  }

void EndCodeArray(void *theEnv, struct codeFiles *files, struct codeArray *theArray)
  {
   // Null when nothing was written or when the last element just filled its array. Either way
   // there is nothing left to close.
   if (theArray->fp == nullptr) return;
   // Raising the count to the limit makes CloseFileIfNeeded end the array although it is not full.
   theArray->count = files->maxIndices;
   theArray->fp = CloseFileIfNeeded(theEnv, theArray->fp, &theArray->count, &theArray->arrayVersion,
                                    files->maxIndices, nullptr, nullptr);
  }

// Buffered output may fail to reach the disk only at the close, so a bad close fails the run as a
// bad open does.
void CloseCFile(void *theEnv, FILE *theFile, const char *name)
  {
   if (! GenCloseWritten(theEnv, theFile, "the files of", name, 0))
     { ConstructCompilerData(theEnv)->CodeGenerationFailed = TRUE; }
  }

/**************/
/* References */
/**************/

void PrintArrayReference(FILE *theFile, const char *prefix, int imageID, int maxIndices, long index)
  {
   // Indexes count from 0 and arrays from 1. With prefix A, image 1 and a limit of 2000, index
   // 4500 gives "&A1_3[500]".
   std::fprintf(theFile, "&%s%d_%ld[%ld]", prefix, imageID, index / maxIndices + 1, index % maxIndices);
  }

void PrintFunctionReference(void *theEnv, FILE *fp, struct FunctionDefinition *funcPtr)
  {
   if (funcPtr == nullptr)
     {
      std::fprintf(fp, "NULL");
      return;
     }
   struct constructCompilerData *data = ConstructCompilerData(theEnv);
   PrintArrayReference(fp, "P", data->ImageID, data->ItemsPerFile, funcPtr->bsaveIndex);
  }

// Writes the nodes to the expression file and a reference to them to fp, so it can be called in
// the middle of another array's element. FALSE also stands for an empty expression, so it does not
// by itself mean a failure.
intBool ExpressionToCode(void *theEnv, FILE *fp, struct expr *exprPtr)
  {
   struct constructCompilerData *data = ConstructCompilerData(theEnv);
   if (exprPtr == nullptr)
     {
      if (fp != nullptr) std::fprintf(fp, "NULL");
      return FALSE;
     }

   if (data->ExpressionHeader)
     {
      VORTE_ASSERT(data->ExpressionFP == nullptr);
      /* After a failure the run is over: a file that could not be opened
         is not tried again for each expression (nor reported again). */
      if (! data->CodeGenerationFailed)
        { data->ExpressionFP = NewCFile(theEnv, data->FilePrefix, EXPRESSION_FILE_ID, data->ExpressionVersion, FALSE); }
      if (data->ExpressionFP == nullptr)
        {
         // The caller's element still gets a value, which keeps its initializer well formed.
         if (fp != nullptr) std::fprintf(fp, "NULL");
         return FALSE;
        }
      std::fprintf(data->ExpressionFP, "struct expr E%d_%d[] = {\n", data->ImageID, data->ExpressionVersion);
      std::fprintf(data->HeaderFP, "extern struct expr E%d_%d[];\n", data->ImageID, data->ExpressionVersion);
      data->ExpressionHeader = FALSE;
     }
   else std::fprintf(data->ExpressionFP, ",\n");

   // Printed before the dump, while the count still names the element where the root will go.
   if (fp != nullptr)
     { std::fprintf(fp, "&E%d_%d[%ld]", data->ImageID, data->ExpressionVersion, data->ExpressionCount); }
   DumpExpression(theEnv, exprPtr);

   /* An expression is never split, so an array may exceed the limit. */
   if (data->ExpressionCount >= data->ItemsPerFile)
     {
      // With a limit of 2000, a five-node expression starting at 1998 ends at 2002, and the next
      // one starts a new array at 0. What must stay below the limit is the starting element, since
      // hashed references are decoded from it.
      std::fprintf(data->ExpressionFP, "};\n");
      CloseCFile(theEnv, data->ExpressionFP, data->FilePrefix);
      data->ExpressionFP = nullptr;
      data->ExpressionVersion++;
      data->ExpressionCount = 0;
      data->ExpressionHeader = TRUE;
     }
   return TRUE;
  }

void PrintHashedExpressionReference(void *theEnv, FILE *theFile, struct expr *theExpression,
                                    int imageID, int maxIndices)
  {
   if (theExpression == nullptr)
     {
      std::fprintf(theFile, "NULL");
      return;
     }
   long index = HashedExpressionIndex(theEnv, theExpression);
   // No 1 is added to the quotient, unlike in PrintArrayReference, because the number already
   // contains the array version, which starts at 1. With a limit of 2000, 4150 gives array 2,
   // element 150.
   std::fprintf(theFile, "&E%d_%ld[%ld]", imageID, index / maxIndices, index % maxIndices);
  }

/*******************/
/* Construct kinds */
/*******************/

namespace
  {
   // The buffer is the running counter of MarkConstructBsaveIDs. The construct takes its old
   // value, so numbers start at 0.
   void NumberConstruct(void *, struct constructHeader *theConstruct, void *buffer)
     { theConstruct->bsaveID = (*(long *) buffer)++; }

   /* "CHS &<prefix><image>_<array>[<element>]" or NULL. */
   void PrintConstructReference(FILE *theFile, struct constructHeader *theConstruct, const char *prefix,
                                int imageID, int maxIndices)
     {
      if (theConstruct == nullptr)
        {
         std::fprintf(theFile, "NULL");
         return;
        }
      std::fprintf(theFile, "CHS ");
      PrintArrayReference(theFile, prefix, imageID, maxIndices, theConstruct->bsaveID);
     }
  }

// Numbers the constructs of one kind with a single counter for the whole walk. It must run before
// references to them are printed, as PrintConstructReference turns the number into array and
// element.
void MarkConstructBsaveIDs(void *theEnv, int constructModuleIndex)
  {
   long count = 0;
   DoForAllConstructs(theEnv, NumberConstruct, constructModuleIndex, FALSE, &count);
  }

// Splits the module index as PrintArrayReference does, so the module items must be written one per
// module in index order.
void PrintModuleItemReference(FILE *theFile, const char *prefix, int imageID, int maxIndices, int moduleIndex)
  {
   std::fprintf(theFile, "MIHS &%s%d_%d[%d]", prefix, imageID, moduleIndex / maxIndices + 1,
                moduleIndex % maxIndices);
  }

// The values are positional, so their order must follow the fields of struct constructHeader. The
// link to the next construct uses its number, not its address, and is NULL at the end of the list.
void ConstructHeaderToCode(void *theEnv, FILE *theFile, struct constructHeader *theConstruct,
                           int imageID, int maxIndices, int moduleCount,
                           const char *constructModulePrefix, const char *constructPrefix)
  {
   std::fprintf(theFile, "{");
   PrintSymbolReference(theEnv, theFile, theConstruct->name);
   std::fprintf(theFile, ",NULL,");
   PrintModuleItemReference(theFile, constructModulePrefix, imageID, maxIndices, moduleCount);
   std::fprintf(theFile, ",0,");
   PrintConstructReference(theFile, theConstruct->next, constructPrefix, imageID, maxIndices);
   std::fprintf(theFile, "}");
  }

// Writes a module's item for one construct kind, with links to its first and last constructs. A
// null pointer in either place, as for an empty list, is written as NULL.
void ConstructModuleToCode(void *theEnv, FILE *theFile, struct defmodule *theModule, int imageID,
                           int maxIndices, int constructIndex, const char *constructPrefix)
  {
   struct defmoduleItemHeader *theItem = GetModuleItem(theEnv, theModule, constructIndex);
   std::fprintf(theFile, "{");
   PrintDefmoduleReference(theEnv, theFile, theModule);
   std::fprintf(theFile, ",");
   PrintConstructReference(theFile, theItem->firstItem, constructPrefix, imageID, maxIndices);
   std::fprintf(theFile, ",");
   PrintConstructReference(theFile, theItem->lastItem, constructPrefix, imageID, maxIndices);
   std::fprintf(theFile, "}");
  }

// Writes the text as a C string literal that compiles back to the same bytes. The text must not be
// null.
void PrintCString(FILE *theFile, const char *str)
  {
   std::fputc('"', theFile);
   // Unsigned, so that bytes above 127 do not turn negative where char is signed and print as more
   // than three octal digits.
   for (const unsigned char *c = (const unsigned char *) str; *c != '\0'; c++)
     {
      if ((*c == '"') || (*c == '\\')) std::fprintf(theFile, "\\%c", *c);
      else if (*c == '\n') std::fprintf(theFile, "\\n");
      else if ((*c < ' ') || (*c > '~')) std::fprintf(theFile, "\\%03o", *c);
      else if ((*c == '?') && (c != (const unsigned char *) str) && (c[-1] == '?')) std::fprintf(theFile, "\\?");
      else std::fputc(*c, theFile);
     }
   std::fputc('"', theFile);
  }
