#ifndef VORTE_TEST_GENERATED_C_H
#define VORTE_TEST_GENERATED_C_H

/*
 * A fixture for tests of constructs-to-c: a program loaded from a scratch
 * file, the files generated into the scratch directory, and the check that
 * they compile with the project's compiler against its headers.
 */

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "fixture.h"
#include "scratch_dir.h"

class GeneratedCTest : public EnvironmentTest
  {
   protected:
      ScratchDirectory scratch;

      void LoadProgram(const char *program)
        {
         scratch.Write("program.vtx", program);
         SetPrintWhileLoading(theEnv, FALSE);
         ASSERT_EQ(EnvLoad(theEnv, scratch.Path("program.vtx").c_str()), 1);
        }

      std::string Generate(const std::string &base, int id, int max)
        {
         std::string command = "(constructs-to-c \"" + scratch.Path(base) + "\" " + std::to_string(id) +
                               " " + std::to_string(max) + ")";
         return Run(command.c_str());
        }

      bool Exists(const std::string &name)
        { return std::filesystem::exists(scratch.Path(name)); }

      std::vector<std::string> CFiles()
        {
         std::vector<std::string> files;
         for (const auto &entry : std::filesystem::directory_iterator(scratch.Path("")))
           { if (entry.path().extension() == ".c") files.push_back(entry.path().filename().string()); }
         return files;
        }

      /* The text of the generated file that defines the array (its
         definition line "<type> <name>[] = {"); empty when none does. */
      std::string ArrayFile(const std::string &definition)
        {
         for (const std::string &file : CFiles())
           {
            std::string text = scratch.Read(file);
            if (text.find(definition + "[] = {\n") != std::string::npos) return text;
           }
         return "";
        }

      /* The element that a reference "&<array>[<k>]" names, as written on
         its own line (for arrays that write one element a line), without
         the separator after it; empty when there is none. */
      std::string Element(const std::string &reference)
        {
         std::size_t open = reference.find('[');
         if ((reference.empty()) || (reference[0] != '&') || (open == std::string::npos)) return "";
         std::string name = reference.substr(1, open - 1);
         long index = std::stol(reference.substr(open + 1));
         for (const std::string &file : CFiles())
           {
            std::string text = scratch.Read(file);
            std::size_t at = text.find(" " + name + "[] = {\n");
            if (at == std::string::npos) continue;
            at = text.find('\n', at) + 1;
            for (long i = 0; (i < index) && (at != 0); i++) at = text.find('\n', at) + 1;
            if (at == 0) return "";
            std::string line = text.substr(at, text.find('\n', at) - at);
            if (line.ends_with("};")) line.resize(line.size() - 2);
            else if (line.ends_with(",")) line.resize(line.size() - 1);
            return line;
           }
         return "";
        }

      /* An array's files are named base, file number, "_", part number
         and ".c": a later part is one whose part number is above 1. */
      static bool LaterPartOfAnArray(const std::string &file)
        {
         std::size_t underscore = file.rfind('_');
         if ((underscore == std::string::npos) || (underscore == 0) || ! file.ends_with(".c") ||
             ! std::isdigit((unsigned char) file[underscore - 1]))
           { return false; }
         std::string part = file.substr(underscore + 1, file.size() - underscore - 3);
         return ! part.empty() && (part != "1") &&
                std::all_of(part.begin(), part.end(), [](char c) { return std::isdigit((unsigned char) c); });
        }

      /* The exit status of compiling the generated files, syntax only: all
         of them as one translation unit, which also finds two files that
         define the same name, and alone the files of the first part of each
         array and the files that are no array's part, which shows that each
         kind of file includes what it uses. A later part of an array is
         written like the first; compiling each file alone would parse the
         project's headers again for every one of hundreds of files. */
      int CompileGeneratedFiles()
        {
         std::string unity;
         std::string alone;
         for (const std::string &file : CFiles())
           {
            unity += "#include \"" + file + "\"\n";
            if (! LaterPartOfAnArray(file)) alone += " " + file;
           }
         scratch.Write("all_files.cc", unity);
         const std::string compiler = VORTE_CXX_COMPILER " -fsyntax-only -x c++ -std=c++20 -Wall -Werror"
                                      " -I" VORTE_SOURCE_DIR "/kernel -I" VORTE_SOURCE_DIR "/procedural"
                                      " -I" VORTE_SOURCE_DIR "/engine -I" VORTE_SOURCE_DIR "/objects";
         std::string command = "cd " + scratch.Path("") + " && " + compiler + " all_files.cc 2>&1 && echo" + alone +
                               " | xargs -n 8 -P 8 " + compiler + " 2>&1";
         return std::system(command.c_str());
        }
  };

inline std::size_t Occurrences(const std::string &text, const std::string &what)
  {
   std::size_t count = 0;
   for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) count++;
   return count;
  }

#endif
