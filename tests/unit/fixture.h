#ifndef VORTE_TEST_FIXTURE_H
#define VORTE_TEST_FIXTURE_H

/*
 * The unit-test fixture: a fresh environment per test, a capture router that
 * collects what is printed on the standard logical names, and a leak check
 * at tear-down: DestroyEnvironment must succeed without the
 * "[ENVRNMNT8]" report.
 */

#include <string>

#include <gtest/gtest.h>

#include "vorte.h"

class CaptureRouter
  {
   public:
      /* Installs a router of the given priority that takes every standard
         logical name and keeps what is printed on it. */
      explicit CaptureRouter(void *theEnv, int priority = 100);
      ~CaptureRouter();
      CaptureRouter(const CaptureRouter &) = delete;
      CaptureRouter &operator=(const CaptureRouter &) = delete;

      /* What was printed since the last call, which empties the capture. */
      std::string Take();

   private:
      static int Query(void *theEnv, const char *logicalName);
      static int Print(void *theEnv, const char *logicalName, const char *str);

      void *env;
      std::string text;
  };

class EnvironmentTest : public ::testing::Test
  {
   protected:
      void SetUp() override;
      void TearDown() override;

      /* Evaluates a command as the command loop does and returns what it
         printed. */
      std::string Run(const char *command);

      void *theEnv = nullptr;
      CaptureRouter *capture = nullptr;
  };

#endif
