/*
 * The regression driver: runs the examples, then the scripts, and reports
 * nothing of its own. It takes no arguments and always returns -1.
 */

#include "vorte.h"

#include "runner.h"

int main()
  {
   RunAllExamples();
   RunAllTests();
   return -1;
  }

/* The driver registers no functions of its own. */
void UserFunctions(void)
  {
  }

void EnvUserFunctions(void *)
  {
  }
