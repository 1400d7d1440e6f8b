/*
 * The Execution menu's callbacks. A command sent from a menu replaces
 * whatever was typed: the window shows the unfinished text followed by the
 * echo, and only the menu's command runs. One sent while another command
 * executes (or a batch runs) is echoed and dropped: the command string is
 * left to the running command and the batch.
 */

#include "xmenu_exec.h"

#include <X11/Xaw/Text.h>

#include "vorte.h"
#include "xmenu.h"
#include "xvorte.h"

void SendCommand(const char *command)
  {
   void *theEnv = GetCurrentEnvironment();
   MoveEndOfFile(dialog_text);
   EnvPrintRouter(theEnv, WPROMPT, command);
   if (! ShellWaitsForCommand()) return;
   SetCommandString(theEnv, command);
   quit_get_event = 1;
  }

void RunCallback(Widget, XtPointer, XtPointer)
  {
   SendCommand("(run)\n");
  }

void StepCallback(Widget, XtPointer, XtPointer)
  {
   SendCommand("(run 1)\n");
  }

void ResetCallback(Widget, XtPointer, XtPointer)
  {
   MoveEndOfFile(dialog_text);
   if (EnvGetNextFact(GetCurrentEnvironment(), nullptr) == nullptr)
     {
      SendCommand("(reset)\n");
      return;
     }
   const confirmButton buttons[] = { { "Reset", ResetVorte }, { "Cancel", CancelPopupSelect } };
   Confirm("The fact list\nis not empty!", buttons, 2);
  }

void ResetVorte(Widget w, XtPointer, XtPointer)
  {
   DestroyPopup(ShellOf(w));
   SendCommand("(reset)\n");
  }

void ClearVORTECallback(Widget, XtPointer, XtPointer)
  {
   const confirmButton buttons[] = { { "Clear", ClearVorte }, { "Cancel", CancelPopupSelect } };
   Confirm("Clear VORTE!\nAre you sure?", buttons, 2);
  }

void ClearVorte(Widget w, XtPointer, XtPointer)
  {
   DestroyPopup(ShellOf(w));
   SendCommand("(clear)\n");
  }

/* The whole transcript goes, prompt included; the core is not told, so the
   next output starts at the top. */
void ClearScreenCallback(Widget, XtPointer, XtPointer)
  {
   DiscardDialogOutput();
   XtVaSetValues(dialog_text, XtNstring, "", nullptr);
  }
