#ifndef VORTE_CONSCOMP_H
#define VORTE_CONSCOMP_H

/*
 * The construct compiler: constructs-to-c writes the whole environment
 * (atoms, external functions, expressions, constraint records, modules and
 * every construct) as C source: arrays of initialised records spread over
 * numbered files, a header that declares them, and an initialisation
 * function that recreates the environment without parsing.
 *
 * Files: <base>.h, <base>.c (InitCImage_<id>), <base>_init.c
 * (FixupCImage_<id>) and the array files <base><kind>_<n>.c, kind 1 the
 * atoms, 2 the functions, 3 the expressions, 4 the constraint records, then
 * one kind per code generator in list order. Element k of an array family
 * is element k % max of array k / max + 1, max being the largest number of
 * elements per array.
 */

#include <cstdio>

#include "constrct.h"
#include "envrnmnt.h"
#include "expressn.h"
#include "moduldef.h"

/* One code generator. Its array prefixes are handed out at registration. */
struct CodeGeneratorItem
  {
   const char *name;
   void (*beforeFunction)(void *);
   void (*initFunction)(void *, FILE *, int, int);
   int (*generateFunction)(void *, const char *, int, FILE *, int, int);
   int priority;
   char **arrayNames;
   int arrayCount;
   struct CodeGeneratorItem *next;
  };

/* Where an array's file lives, so that a writer can close it between
   elements and open it again for appending. */
struct CodeGeneratorFile
  {
   const char *filePrefix;
   int id;
   int version;
  };

/* How an expression node of one type code that names a construct record
   (a deffunction or generic function called, a template, global or class
   referred to) is written: the reference to the record's element. */
typedef void (*CodeReferenceFunction)(void *theEnv, FILE *theFile, void *theValue, int imageID,
                                      int maxIndices);

struct constructCompilerData
  {
   int ImageID;
   FILE *HeaderFP;
   int ItemsPerFile;
   FILE *ExpressionFP;
   FILE *FixupFP;
   const char *FilePrefix;
   intBool ExpressionHeader;
   long ExpressionCount;
   int ExpressionVersion;
   int CodeGeneratorCount;
   struct CodeGeneratorItem *ListOfCodeGeneratorItems;
   /* Set when a file could not be opened or written. */
   intBool CodeGenerationFailed;
   CodeReferenceFunction ReferenceTypes[MAXIMUM_PRIMITIVES];
  };

inline struct constructCompilerData *ConstructCompilerData(void *theEnv)
  { return (struct constructCompilerData *) GetEnvironmentData(theEnv, CONSTRUCT_COMPILER_DATA); }

/* The files that hold the arrays of the shared tables. */
#define ATOM_FILE_ID 1
#define FUNCTION_FILE_ID 2
#define EXPRESSION_FILE_ID 3
#define CONSTRAINT_FILE_ID 4

void InitializeConstructCompilerData(void *theEnv);
void ConstructsToCCommandDefinition(void *theEnv);
void ConstructsToCCommand(void *theEnv);
intBool ConstructsToC(void *theEnv, const char *fileName, int theImageID, int max);

struct CodeGeneratorItem *AddCodeGeneratorItem(void *theEnv, const char *name, int priority,
                                               void (*beforeFunction)(void *),
                                               void (*initFunction)(void *, FILE *, int, int),
                                               int (*generateFunction)(void *, const char *, int,
                                                                       FILE *, int, int),
                                               int arrayCount);
void SetCodeReferenceType(void *theEnv, unsigned short type, CodeReferenceFunction writer);

/* Files. */
FILE *NewCFile(void *theEnv, const char *fileName, int fileID, int version, int reopenOldFile);
FILE *OpenFileIfNeeded(void *theEnv, FILE *theFile, const char *fileName, int fileID, int imageID,
                       int *fileCount, int arrayVersion, FILE *headerFP, const char *structureName,
                       const char *structPrefix, int reopenOldFile, struct CodeGeneratorFile *codeFile);
FILE *CloseFileIfNeeded(void *theEnv, FILE *theFile, int *theCount, int *arrayVersion, int maxIndices,
                        int *canBeReopened, struct CodeGeneratorFile *codeFile);
/* Closes a finished file; a write that failed fails the whole run. */
void CloseCFile(void *theEnv, FILE *theFile, const char *name);

/* The files of one code generator while it writes (its file kind, the
   number of its next file), and one of its array families, whose current
   array stays open until it is full. */
struct codeFiles
  {
   const char *fileName;
   int fileID;
   int imageID;
   int maxIndices;
   FILE *headerFP;
   int fileCount;
  };

struct codeArray
  {
   const char *structureName;
   const char *prefix;
   FILE *fp;
   int count;
   int arrayVersion;
  };

inline struct codeFiles CodeFiles(const char *fileName, int fileID, FILE *headerFP, int imageID, int maxIndices)
  { return { fileName, fileID, imageID, maxIndices, headerFP, 1 }; }

inline struct codeArray CodeArray(const char *structureName, const char *prefix)
  { return { structureName, prefix, nullptr, 0, 1 }; }

/* The file to write the next element of the family in (none when it cannot
   be opened); then the end of the element, and of the last array. */
FILE *StartCodeElement(void *theEnv, struct codeFiles *files, struct codeArray *theArray);
void EndCodeElement(void *theEnv, struct codeFiles *files, struct codeArray *theArray);
void EndCodeArray(void *theEnv, struct codeFiles *files, struct codeArray *theArray);

/* References. */
void PrintFunctionReference(void *theEnv, FILE *fp, struct FunctionDefinition *funcPtr);
intBool ExpressionToCode(void *theEnv, FILE *fp, struct expr *exprPtr);
void PrintHashedExpressionReference(void *theEnv, FILE *theFile, struct expr *theExpression,
                                    int imageID, int maxIndices);
/* "&<prefix><image>_<array>[<element>]" for element index of a family. */
void PrintArrayReference(FILE *theFile, const char *prefix, int imageID, int maxIndices, long index);

/* Construct kinds. */
void MarkConstructBsaveIDs(void *theEnv, int constructModuleIndex);
void ConstructHeaderToCode(void *theEnv, FILE *theFile, struct constructHeader *theConstruct,
                           int imageID, int maxIndices, int moduleCount,
                           const char *constructModulePrefix, const char *constructPrefix);
void ConstructModuleToCode(void *theEnv, FILE *theFile, struct defmodule *theModule, int imageID,
                           int maxIndices, int constructIndex, const char *constructPrefix);
/* "MIHS &<prefix><image>_<array>[<element>]": a module's item of a kind. */
void PrintModuleItemReference(FILE *theFile, const char *prefix, int imageID, int maxIndices, int moduleIndex);
/* The elements of a construct kind, numbered beforehand: for each module,
   its module item ("{", the module item, moduleTail) in the modules family,
   then each of its constructs ("{", the header, what writeBody writes, "}")
   in the constructs family, each followed by whatever after writes in
   arrays of the kind's own. FALSE when a file cannot be opened. */
template <typename WriteBody, typename After>
intBool ModuleItemsAndConstructsToCode(void *theEnv, struct codeFiles *files, int moduleItemIndex,
                                       struct codeArray *modules, struct codeArray *constructs,
                                       const char *moduleTail, WriteBody writeBody, After after)
  {
   int moduleCount = 0;
   for (struct defmodule *theModule = EnvGetNextDefmodule(theEnv, nullptr);
        theModule != nullptr;
        theModule = EnvGetNextDefmodule(theEnv, theModule), moduleCount++)
     {
      FILE *fp = StartCodeElement(theEnv, files, modules);
      if (fp == nullptr) return FALSE;
      std::fprintf(fp, "{");
      ConstructModuleToCode(theEnv, fp, theModule, files->imageID, files->maxIndices, moduleItemIndex,
                            constructs->prefix);
      std::fprintf(fp, "%s", moduleTail);
      EndCodeElement(theEnv, files, modules);

      for (struct constructHeader *theConstruct = GetModuleItem(theEnv, theModule, moduleItemIndex)->firstItem;
           theConstruct != nullptr;
           theConstruct = theConstruct->next)
        {
         fp = StartCodeElement(theEnv, files, constructs);
         if (fp == nullptr) return FALSE;
         std::fprintf(fp, "{");
         ConstructHeaderToCode(theEnv, fp, theConstruct, files->imageID, files->maxIndices, moduleCount,
                               modules->prefix, constructs->prefix);
         writeBody(fp, theConstruct);
         std::fprintf(fp, "}");
         EndCodeElement(theEnv, files, constructs);
         if (! after(theConstruct)) return FALSE;
        }
     }
   return TRUE;
  }

/* The arrays of a construct kind, as above, ended and their files closed
   whether or not every element could be written. */
template <typename WriteBody, typename After>
intBool ConstructsOfKindToCode(void *theEnv, struct codeFiles *files, int moduleItemIndex,
                               struct codeArray *modules, struct codeArray *constructs,
                               const char *moduleTail, WriteBody writeBody, After after)
  {
   intBool written = ModuleItemsAndConstructsToCode(theEnv, files, moduleItemIndex, modules, constructs,
                                                    moduleTail, writeBody, after);
   EndCodeArray(theEnv, files, modules);
   EndCodeArray(theEnv, files, constructs);
   return written;
  }

/* The same for a kind with no arrays of its own. */
template <typename WriteBody>
intBool ConstructsOfKindToCode(void *theEnv, struct codeFiles *files, int moduleItemIndex,
                               struct codeArray *modules, struct codeArray *constructs,
                               const char *moduleTail, WriteBody writeBody)
  {
   return ConstructsOfKindToCode(theEnv, files, moduleItemIndex, modules, constructs, moduleTail,
                                 writeBody, [](struct constructHeader *) { return TRUE; });
  }

/* The text in double quotes, as a C literal that holds exactly its bytes:
   backslashes before quotes and backslashes, newlines as \n, every other
   byte outside printable ASCII as a three-digit octal escape (which cannot
   swallow the digits after it), and the second of two question marks as \?
   so that no run of the text reads as a trigraph. */
void PrintCString(FILE *theFile, const char *str);

#endif
