/*
 * Generates C source that recreates the modules as static arrays: one of item list pointers, one
 * of module structures and one of port items. BeforeDefmodulesToCode numbers the modules first,
 * because the module links, the offsets into the pointer array and PrintDefmoduleReference all
 * rely on those numbers. DefmodulesToCode then writes the three arrays in turn, and
 * InitDefmoduleCode emits the startup lines that install the module list and choose the current
 * module. The passes walk modules and port lists in one order, which keeps the printed references
 * in step with the elements.
 */
#include "modulcmp.h"

#include "conscomp.h"
#include "moduldef.h"
#include "symblcmp.h"

namespace
  {
   // The three prefix functions share the code item's name slots: 0 for item pointers, 1 for
   // modules and 2 for port items. They need DefmoduleCompilerSetup to have run.
   const char *ItemPointerPrefix(void *theEnv)
     { return DefmoduleData(theEnv)->DefmoduleCodeItem->arrayNames[0]; }

   const char *ModulePrefix(void *theEnv)
     { return DefmoduleData(theEnv)->DefmoduleCodeItem->arrayNames[1]; }

   const char *PortItemPrefix(void *theEnv)
     { return DefmoduleData(theEnv)->DefmoduleCodeItem->arrayNames[2]; }

   void BeforeDefmodulesToCode(void *theEnv)
     {
      // Numbers from 0 in list order, overwriting any number left by an earlier save.
      long count = 0;
      for (struct defmodule *theModule = EnvGetNextDefmodule(theEnv, nullptr);
           theModule != nullptr;
           theModule = EnvGetNextDefmodule(theEnv, theModule))
        { theModule->bsaveID = count++; }
     }

   void InitDefmoduleCode(void *theEnv, FILE *initFP, int imageID, int)
     {
      // The first module is the first element of the first module array, so the array's name is
      // the address of the list head. With no modules the generated code sets an empty list.
      if (EnvGetNextDefmodule(theEnv, nullptr) != nullptr)
        { std::fprintf(initFP, "   SetListOfDefmodules(theEnv,(void *) %s%d_1);\n", ModulePrefix(theEnv), imageID); }
      else std::fprintf(initFP, "   SetListOfDefmodules(theEnv,NULL);\n");
      std::fprintf(initFP, "   EnvSetCurrentModule(theEnv,(void *) EnvGetNextDefmodule(theEnv,NULL));\n");
     }

   long PortListLength(struct portItem *thePort)
     {
      long length = 0;
      for (; thePort != nullptr; thePort = thePort->next) length++;
      return length;
     }

   /* Every module's list of each kind, in one array that is never split. */
   intBool ItemPointersToCode(void *theEnv, const char *fileName, int fileID, FILE *headerFP, int imageID,
                              int maxIndices)
     {
      // A single array lets ModulesToCode address any module's row with a plain offset, without
      // working out which file it is in.
      FILE *fp = NewCFile(theEnv, fileName, fileID, 1, FALSE);
      if (fp == nullptr) return FALSE;
      std::fprintf(fp, "struct defmoduleItemHeader *%s%d_1[] = {\n", ItemPointerPrefix(theEnv), imageID);
      std::fprintf(headerFP, "extern struct defmoduleItemHeader *%s%d_1[];\n", ItemPointerPrefix(theEnv), imageID);

      int moduleIndex = 0;
      for (struct defmodule *theModule = EnvGetNextDefmodule(theEnv, nullptr);
           theModule != nullptr;
           theModule = EnvGetNextDefmodule(theEnv, theModule), moduleIndex++)
        {
         if (moduleIndex > 0) std::fprintf(fp, ",\n");
         // Entries are written in the order of the list of kinds, with nothing to say which kind
         // each belongs to. That order must therefore agree with the moduleIndex used to read
         // itemsArray.
         for (struct moduleItem *theItem = GetListOfModuleItems(theEnv); theItem != nullptr; theItem = theItem->next)
           {
            if (theItem != GetListOfModuleItems(theEnv)) std::fprintf(fp, ",");
            // The NULL keeps the place of a kind that has no reference printer, so that every row
            // has the same length.
            if (theItem->constructsToCModuleReference == nullptr) std::fprintf(fp, "NULL");
            else (*theItem->constructsToCModuleReference)(theEnv, fp, moduleIndex, imageID, maxIndices);
           }
        }
      std::fprintf(fp, "};\n");
      CloseCFile(theEnv, fp, fileName);
      return TRUE;
     }

   void PrintPortListReference(void *theEnv, FILE *fp, struct portItem *thePort, long index, int imageID,
                               int maxIndices)
     {
      if (thePort == nullptr) std::fprintf(fp, "NULL");
      else PrintArrayReference(fp, PortItemPrefix(theEnv), imageID, maxIndices, index);
     }

   intBool ModulesToCode(void *theEnv, struct codeFiles *files)
     {
      struct codeArray modules = CodeArray("struct defmodule", ModulePrefix(theEnv));
      int itemCount = GetNumberOfModuleItems(theEnv);
      // Counts port items in the order PortItemListToCode will write them, so each list's first
      // element is known before that array exists.
      long portIndex = 0;
      for (struct defmodule *theModule = EnvGetNextDefmodule(theEnv, nullptr);
           theModule != nullptr;
           theModule = EnvGetNextDefmodule(theEnv, theModule))
        {
         FILE *fp = StartCodeElement(theEnv, files, &modules);
         if (fp == nullptr) return FALSE;
         // The initializer is positional, so the values must follow the field order of struct
         // defmodule. The source text and user data are written as NULL and the visited flag as 0.
         std::fprintf(fp, "{");
         PrintSymbolReference(theEnv, fp, theModule->name);
         // Start of the module's row in the pointer array: with 12 kinds, module 2 begins at
         // element 24.
         std::fprintf(fp, ",NULL,&%s%d_1[%ld],", ItemPointerPrefix(theEnv), files->imageID,
                      theModule->bsaveID * itemCount);
         PrintPortListReference(theEnv, fp, theModule->importList, portIndex, files->imageID, files->maxIndices);
         // Advanced even when the list is empty, where the length is 0 and the index stays put.
         portIndex += PortListLength(theModule->importList);
         std::fprintf(fp, ",");
         PrintPortListReference(theEnv, fp, theModule->exportList, portIndex, files->imageID, files->maxIndices);
         portIndex += PortListLength(theModule->exportList);
         std::fprintf(fp, ",0,%ld,NULL,", theModule->bsaveID);
         PrintDefmoduleReference(theEnv, fp, theModule->next);
         std::fprintf(fp, "}");
         EndCodeElement(theEnv, files, &modules);
        }
      EndCodeArray(theEnv, files, &modules);
      return TRUE;
     }

   intBool PortItemListToCode(void *theEnv, struct codeFiles *files, struct portItem *thePort, long *portIndex,
                              struct codeArray *ports)
     {
      for (; thePort != nullptr; thePort = thePort->next)
        {
         FILE *fp = StartCodeElement(theEnv, files, ports);
         if (fp == nullptr) return FALSE;
         std::fprintf(fp, "{");
         PrintSymbolReference(theEnv, fp, thePort->moduleName);
         std::fprintf(fp, ",");
         PrintSymbolReference(theEnv, fp, thePort->constructType);
         std::fprintf(fp, ",");
         PrintSymbolReference(theEnv, fp, thePort->constructName);
         std::fprintf(fp, ",");
         (*portIndex)++;
         // The index was raised just above, so it already names the next element, which follows
         // directly in the array. At the end of a list it is left at the start of the next list.
         if (thePort->next == nullptr) std::fprintf(fp, "NULL");
         else PrintArrayReference(fp, PortItemPrefix(theEnv), files->imageID, files->maxIndices, *portIndex);
         std::fprintf(fp, "}");
         EndCodeElement(theEnv, files, ports);
        }
      return TRUE;
     }

   int DefmodulesToCode(void *theEnv, const char *fileName, int fileID, FILE *headerFP, int imageID,
                        int maxIndices)
     {
      // The generated header needs the structure definitions before the extern declarations that
      // come after it.
      std::fprintf(headerFP, "#include \"moduldef.h\"\n");
      if (! ItemPointersToCode(theEnv, fileName, fileID, headerFP, imageID, maxIndices)) return FALSE;

      struct codeFiles files = CodeFiles(fileName, fileID, headerFP, imageID, maxIndices);
      // File number 1 was taken by ItemPointersToCode, so the modules and port items continue from
      // 2.
      files.fileCount = 2;
      if (! ModulesToCode(theEnv, &files)) return FALSE;

      struct codeArray ports = CodeArray("struct portItem", PortItemPrefix(theEnv));
      // Starts from 0 again, like the index in ModulesToCode, and runs on across all modules;
      // imports must come before exports here as they do there.
      long portIndex = 0;
      for (struct defmodule *theModule = EnvGetNextDefmodule(theEnv, nullptr);
           theModule != nullptr;
           theModule = EnvGetNextDefmodule(theEnv, theModule))
        {
         if (! PortItemListToCode(theEnv, &files, theModule->importList, &portIndex, &ports) ||
             ! PortItemListToCode(theEnv, &files, theModule->exportList, &portIndex, &ports))
           { return FALSE; }
        }
      EndCodeArray(theEnv, &files, &ports);
      return TRUE;
     }
  }

void DefmoduleCompilerSetup(void *theEnv)
  {
   // The returned item is kept because the prefix functions read the array names from it; the
   // final 3 asks for one name for each generated array.
   DefmoduleData(theEnv)->DefmoduleCodeItem =
      AddCodeGeneratorItem(theEnv, "defmodule", 200, BeforeDefmodulesToCode, InitDefmoduleCode,
                           DefmodulesToCode, 3);
  }

// Also usable outside this generator, since it takes the image ID and items per file from the
// compiler data. It needs the module's bsaveID to be current, and a null module, such as the
// successor of the last one, prints as NULL.
void PrintDefmoduleReference(void *theEnv, FILE *theFile, struct defmodule *theModule)
  {
   if (theModule == nullptr)
     {
      std::fprintf(theFile, "NULL");
      return;
     }
   struct constructCompilerData *data = ConstructCompilerData(theEnv);
   PrintArrayReference(theFile, ModulePrefix(theEnv), data->ImageID, data->ItemsPerFile, theModule->bsaveID);
  }
