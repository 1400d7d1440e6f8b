/*
 * The console shell: one environment, the command-line options, then the
 * command loop, which owns the process until it ends through exit.
 */

#include <cstdlib>

#include "vorte.h"

int main(int argc, char *argv[])
  {
   void *theEnv = CreateEnvironment();
   if (theEnv == nullptr) return EXIT_FAILURE;

   RerouteStdin(theEnv, argc, argv);
   CommandLoop(theEnv);
   return EXIT_FAILURE;
  }

/* The shell registers no functions of its own. */
void UserFunctions(void)
  {
  }

void EnvUserFunctions(void *)
  {
  }
