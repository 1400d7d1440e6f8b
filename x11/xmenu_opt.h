#ifndef XVORTE_XMENU_OPT_H
#define XVORTE_XMENU_OPT_H

/*
 * The Execution Options dialog: the salience evaluation mode and the
 * conflict resolution strategy as pull-down menus with a check mark, and
 * seven on/off settings of the core as toggles. Each opening shows the
 * core's settings; only OKay changes them, through the core's setters.
 */

#include <X11/Intrinsic.h>

void OptionsWindow(Widget w, XtPointer clientData, XtPointer callData);
void SetSalienceCallback(Widget w, XtPointer clientData, XtPointer callData);
void SetStrategyCallback(Widget w, XtPointer clientData, XtPointer callData);
void OkayOptionsCallback(Widget w, XtPointer clientData, XtPointer callData);
void UpdateOptionsMenu();

/* A bitmap of the caption text, for a button that shows an image. */
Pixmap CaptionBitmap(Widget w, const char *caption, unsigned width, unsigned height);

#endif
