#ifndef VORTE_TEST_IMAGE_TEST_H
#define VORTE_TEST_IMAGE_TEST_H

/*
 * A fixture for tests of binary images: programs are loaded from a
 * scratch directory, saved into an image and loaded back from one.
 */

#include <random>
#include <string>
#include <utility>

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

      /* How an image is damaged: cut after every length from cutFrom on
         (the step growing by one for every cutSpread bytes past cutFrom,
         the last footer always left out), then rounds copies with one to
         maxChanges random bytes from changeFrom on replaced. */
      struct imageDamage
        {
         std::size_t cutFrom;
         std::size_t cutSpread;
         std::size_t changeFrom;
         int rounds;
         int maxChanges;
         unsigned seed;
        };

      /* Loads every damaged copy; a refused one must leave no image and
         MAIN in place. The environment is cleared after each. Answers how
         many were tried and how many refused. */
      std::pair<int, int> LoadDamagedImages(const std::string &image, const imageDamage &how)
        {
         std::mt19937 random(how.seed);
         int refused = 0;
         int trials = 0;
         auto tryImage = [&](const std::string &damaged)
           {
            trials++;
            if (! Bload(damaged))
              {
               refused++;
               EXPECT_FALSE(Bloaded(theEnv));
               EXPECT_NE(EnvGetNextDefmodule(theEnv, nullptr), nullptr);
              }
            capture->Take();
            EnvClear(theEnv);
           };

         for (std::size_t length = how.cutFrom; length + 20 < image.size();
              length += 1 + (length - how.cutFrom) / how.cutSpread)
           { tryImage(image.substr(0, length)); }
         for (int i = 0; i < how.rounds; i++)
           {
            std::string damaged = image;
            int changes = 1 + (int) (random() % (unsigned) how.maxChanges);
            for (int c = 0; c < changes; c++)
              { damaged[how.changeFrom + random() % (damaged.size() - how.changeFrom)] = (char) (random() % 256); }
            tryImage(damaged);
           }
         return { trials, refused };
        }
  };

#endif
