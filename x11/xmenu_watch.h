#ifndef XVORTE_XMENU_WATCH_H
#define XVORTE_XMENU_WATCH_H

/*
 * The Watch dialog: one toggle per watch item of the core. Each opening
 * shows the core's items; All and None set every toggle; only Okay changes
 * the core. While it is open the rest of the shell takes no input.
 */

#include <X11/Intrinsic.h>

void WatchWindow(Widget w, XtPointer clientData, XtPointer callData);
void OkWatchCallback(Widget w, XtPointer clientData, XtPointer callData);
void WatchAllCallback(Widget w, XtPointer clientData, XtPointer callData);
void WatchNoneCallback(Widget w, XtPointer clientData, XtPointer callData);

#endif
