#ifndef XVORTE_XEDIT_H
#define XVORTE_XEDIT_H

/*
 * Editor windows. This version of the shell has none: opening a file for
 * editing and the balance key do nothing yet.
 */

#include <X11/Intrinsic.h>

/* Opens an editor window on the file named in the dialog that is the
   parent of w. */
int EditNewFile(Widget w, XtPointer clientData, XtPointer callData);
/* Shows the parenthesis matching the one at the insertion point of the
   text widget given as client data. */
void FindMatchingParenthesisCallback(Widget w, XtPointer clientData, XtPointer callData);

#endif
