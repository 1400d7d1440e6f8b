#ifndef XVORTE_XMENU_H
#define XVORTE_XMENU_H

/*
 * The menu bar of the main window: the logo button with the about box and
 * the File, Execution, Browse and Windows menus; the confirmation dialogs
 * the entries ask with; the acceptance of a file dialog, which acts on the
 * typed name by the pending file operation.
 */

#include <X11/Intrinsic.h>

void CreatePullDownMenus(Widget parent);

void AboutXVORTE(Widget w, XtPointer clientData, XtPointer callData);
/* Destroys, or pops down, the parent of the client data widget: the Cancel
   buttons of the dialogs made on each use and of those kept. */
void CancelPopupSelect(Widget w, XtPointer clientData, XtPointer callData);
void PopdownSelect(Widget w, XtPointer clientData, XtPointer callData);
/* Acceptance of the file selection dialog (its SELECT button, or Return in
   its text field through the action DialogReturn). */
void MenuFunc(Widget w, XtPointer clientData, XtPointer callData);
void DialogReturn(Widget w, XEvent *theEvent, String *params, Cardinal *count);

/* A confirmation: a popup "Confirmation" holding a dialog "confirm" with the
   question, the logo and one button per entry, each called with the dialog
   as client data; it takes the input of the rest of the shell until it is
   answered. A window manager's close is the last button (Cancel). */
struct confirmButton
  {
   const char *name;
   XtCallbackProc callback;
  };
void Confirm(const char *question, const confirmButton *buttons, int count);

/* A popup made on each use: a top-level shell whose window manager close
   destroys it. It belongs to the owner's window and is destroyed with it;
   without an owner it belongs to the application. */
Widget CreateDialogShell(const char *name, Widget owner = nullptr);
/* Pops a popup down, ending its grab, and destroys it. */
void DestroyPopup(Widget shell);
/* A popup made on each use, shellName, whose form formName holds a list
   "menu" of the lines (ended by none) in columns; a click on the list
   destroys it. */
void PopupLineList(const char *shellName, const char *formName, int columns, const char *const *lines);

#endif
