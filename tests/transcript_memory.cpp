/*
 * The memory check of a transcript script: runs the script in the current
 * directory as the regression driver runs its scripts (in batch mode, in a
 * fresh environment), then destroys the environment, which reports
 * "[ENVRNMNT8]" and fails when any block taken from its pools was not given
 * back, or was given back with another size. The console never destroys its
 * environment, so the transcript comparison alone cannot see such a fault.
 *
 *   transcript_memory NAME.bat
 *
 * Exit status 0 when the environment gave everything back, 1 when it did
 * not, 2 when it could not be created. What the script prints is not
 * examined here (its transcript test compares it).
 */

#include "vorte.h"

namespace
  {
   void *TheEnvironment = nullptr;

   /* The language's exit ends the script, not the process: the batch is
      closed and whatever runs stops, so that the environment can still be
      destroyed and its memory counted. */
   void EndScriptAtExit(int)
     {
      SetHaltExecution(TheEnvironment, TRUE);
      SetHaltCommandLoopBatch(TheEnvironment, TRUE);
     }
  }

int main(int argc, char *argv[])
  {
   if (argc != 2) return 2;
   TheEnvironment = CreateEnvironment();
   if (TheEnvironment == nullptr) return 2;
   SetExitHandler(EndScriptAtExit);

   Batch(TheEnvironment, argv[1]);
   CommandLoopBatch(TheEnvironment);
   return DestroyEnvironment(TheEnvironment) ? 0 : 1;
  }

/* The check registers no functions of its own. */
void UserFunctions(void)
  {
  }

void EnvUserFunctions(void *)
  {
  }
