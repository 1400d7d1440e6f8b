#ifndef VORTE_TEST_IMAGE_TEST_H
#define VORTE_TEST_IMAGE_TEST_H

/*
 * A fixture for tests of binary images: programs are loaded from a
 * scratch directory, saved into an image and loaded back from one.
 */

#include <string>

#include "fixture.h"
#include "scratch_dir.h"

class ImageTest : public EnvironmentTest
  {
   protected:
      ScratchDirectory scratch;

      void LoadProgram(void *env, const char *program)
        {
         scratch.Write("program.vtx", program);
         SetPrintWhileLoading(env, FALSE);
         ASSERT_EQ(EnvLoad(env, scratch.Path("program.vtx").c_str()), 1);
        }

      /* The image of the program, with the environment cleared after. */
      std::string ImageOf(const char *program)
        {
         LoadProgram(theEnv, program);
         EXPECT_TRUE(EnvBsave(theEnv, scratch.Path("image.bin").c_str()));
         Run("(clear)");
         return scratch.Read("image.bin");
        }

      intBool Bload(const std::string &image)
        {
         scratch.Write("load.bin", image);
         return EnvBload(theEnv, scratch.Path("load.bin").c_str());
        }
  };

#endif
