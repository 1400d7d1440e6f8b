#ifndef XVORTE_XMENU_EXEC_H
#define XVORTE_XMENU_EXEC_H

/*
 * The Execution menu: Reset, Run and Step put their command into the
 * command string (replacing what was typed) and echo it, as if typed;
 * Reset asks first when there are facts, Clear VORTE always; Clear Window
 * empties the dialog window. Also the command that a menu entry sends.
 */

#include <X11/Intrinsic.h>

void ResetCallback(Widget w, XtPointer clientData, XtPointer callData);
void RunCallback(Widget w, XtPointer clientData, XtPointer callData);
void StepCallback(Widget w, XtPointer clientData, XtPointer callData);
void ClearVORTECallback(Widget w, XtPointer clientData, XtPointer callData);
void ClearScreenCallback(Widget w, XtPointer clientData, XtPointer callData);
void ResetVorte(Widget w, XtPointer clientData, XtPointer callData);
void ClearVorte(Widget w, XtPointer clientData, XtPointer callData);

/* Echoes a whole command on "wvorte", makes it the command string and ends
   the event function's wait, so that the command loop runs it. */
void SendCommand(const char *command);

#endif
