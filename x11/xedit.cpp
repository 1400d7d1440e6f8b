/*
 * Editor windows: not in this version of the shell (see xedit.h); asking
 * for one rings the bell.
 */

#include "xedit.h"

int EditNewFile(Widget w, XtPointer, XtPointer)
  {
   XBell(XtDisplay(w), 50);
   return 0;
  }

void FindMatchingParenthesisCallback(Widget w, XtPointer, XtPointer)
  {
   XBell(XtDisplay(w), 50);
  }
