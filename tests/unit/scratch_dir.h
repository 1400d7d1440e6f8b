/*
 * Makes a uniquely named directory at construction and turns plain names into paths below it for
 * whole-file binary writes and reads. A test checks Valid first, since a failed creation shows up
 * there and not as an exception.
 */
#ifndef VORTE_TEST_SCRATCH_DIR_H
#define VORTE_TEST_SCRATCH_DIR_H

/*
 * A scratch directory for tests that read and write files, removed with
 * everything in it when the object goes.
 */

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

class ScratchDirectory
  {
   public:
      ScratchDirectory()
        {
         char pattern[] = "/tmp/vorte-test-XXXXXX";
         /* mkdtemp replaces the X's in place, so the pattern must be a writable array; on failure
            directory stays empty. */
         if (mkdtemp(pattern) != nullptr) directory = pattern;
        }
      ~ScratchDirectory()
        {
         std::error_code ignored;
         /* The error_code overload reports a failed removal there instead of throwing out of the
            destructor. */
         if (! directory.empty()) std::filesystem::remove_all(directory, ignored);
        }
      ScratchDirectory(const ScratchDirectory &) = delete;
      ScratchDirectory &operator=(const ScratchDirectory &) = delete;

      bool Valid() const { return ! directory.empty(); }
      std::string Path(const std::string &name) const { return directory + "/" + name; }

      void Write(const std::string &name, const std::string &contents) const
        {
         std::ofstream file(Path(name), std::ios::binary);
         file << contents;
        }

      std::string Read(const std::string &name) const
        {
         std::ifstream file(Path(name), std::ios::binary);
         std::ostringstream contents;
         contents << file.rdbuf();
         return contents.str();
        }

   private:
      std::string directory;
  };

#endif
