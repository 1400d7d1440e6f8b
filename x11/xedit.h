#ifndef XVORTE_XEDIT_H
#define XVORTE_XEDIT_H

/*
 * Editor windows: any number of windows beside the main one, each editing
 * one file in a text widget, with menus to save the file, to load the
 * whole text or its selection as constructs, to run the selection as
 * commands, to cut, paste and search, to find a matching parenthesis, to
 * change the font and to show the key bindings.
 */

#include <X11/Intrinsic.h>

/* Opens an editor window on the file named in the dialog that is the
   parent of w (the acceptance button of the file dialog). */
int EditNewFile(Widget w, XtPointer clientData, XtPointer callData);
/* Selects from the parenthesis at the insertion point of the text widget
   given as client data to the one that matches it. */
void FindMatchingParenthesisCallback(Widget w, XtPointer clientData, XtPointer callData);

#endif
