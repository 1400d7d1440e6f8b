/*
 * The start-up hooks of the unit-test program, which links the core as an
 * embedding program does. Each registers one function, so that a test can
 * see that both ran, in every environment, after the built-in functions.
 */

#include "vorte.h"

namespace
  {
   void HostFunction(void)
     {
     }

   void EnvHostFunction(void *)
     {
     }
  }

/* Runs while the new environment is the current one. */
void UserFunctions(void)
  {
   DefineFunction("t-host-plain", 'v', PTIF HostFunction, "HostFunction");
  }

void EnvUserFunctions(void *theEnv)
  {
   EnvDefineFunction(theEnv, "t-host", 'v', PTIEF EnvHostFunction, "EnvHostFunction");
  }
