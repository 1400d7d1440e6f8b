/*
 * The Watch dialog, built at its first opening and kept: fourteen toggles
 * in two columns, and All, None, Okay and Cancel.
 */

#include "xmenu_watch.h"

#include <X11/Shell.h>
#include <X11/Xaw/Command.h>
#include <X11/Xaw/Form.h>
#include <X11/Xaw/Toggle.h>

#include "vorte.h"
#include "xmenu.h"
#include "xvorte.h"

namespace
  {
   // Must stay even for two columns. With 15 items, column would be 7 and item 14 would start a
   // third one.
   const int WATCH_COUNT = 14;

   // The names by which the core knows the items, paired by index with the labels in WidgetName.
   // Both tables must change together, or a toggle would switch a different item from the one it
   // shows.
   const char *WatchName[WATCH_COUNT] =
     {
      "compilations", "facts", "rules", "statistics", "activations", "focus", "globals",
      "deffunctions", "generic-functions", "methods", "instances", "slots", "message-handlers",
      "messages"
     };

   // Shown to the user only; the spelling here may differ from WatchName because these strings
   // never reach the core's watch functions.
   const char *WidgetName[WATCH_COUNT] =
     {
      "Compilations", "Facts", "Rules", "Statistics", "Activations", "Focus", "Globals",
      "Deffunctions", "Generic Functions", "Methods", "Instances", "Slots", "Messages-handlers",
      "Messages"
     };

   Widget watchShell;
   Widget watchForm;
   Widget watch_widgets[WATCH_COUNT];

   /* An item the core does not know (its subsystem absent) shows as off. */
   Boolean WatchedNow(void *theEnv, int index)
     {
      // The test is for exactly 1, not for nonzero, so that any other answer, a negative one
      // included, reads as off.
      return (EnvGetWatchItem(theEnv, WatchName[index]) == 1) ? True : False;
     }

   // Changes the toggles' look only. The core's items stay as they are until Okay compares the
   // two.
   void SetAllToggles(Boolean state)
     {
      for (Widget toggle : watch_widgets) XtVaSetValues(toggle, XtNstate, state, nullptr);
     }

   Widget CreateButton(const char *label, Widget fromHoriz, int horizDistance, Widget fromVert,
                       int vertDistance, XtCallbackProc callback, XtPointer clientData)
     {
      Widget b = XtVaCreateManagedWidget("watchButton", commandWidgetClass, watchForm,
                                         XtNlabel, label, XtNcornerRoundPercent, 40,
                                         XtNshapeStyle, XawShapeRoundedRectangle,
                                         XtNwidth, 150, XtNfromHoriz, fromHoriz,
                                         XtNfromVert, fromVert, XtNvertDistance, vertDistance,
                                         nullptr);
      // The distance applies only beside a neighbour; a button without one keeps the form's
      // default, and its horizDistance of 0 is ignored.
      if (fromHoriz != nullptr) XtVaSetValues(b, XtNhorizDistance, horizDistance, nullptr);
      XtAddCallback(b, XtNcallback, callback, clientData);
      return b;
     }

   void CancelFromWindowManager(Widget, XtPointer, XtPointer)
     {
      XtPopdown(watchShell);
     }

   // The toggles take the core's state as they are created, which is why WatchWindow refreshes
   // them only at later openings.
   void CreateWatchDialog(Widget parent)
     {
      void *theEnv = GetCurrentEnvironment();
      watchShell = XtVaCreatePopupShell("Watch Menu", topLevelShellWidgetClass, parent, nullptr);
      watchForm = XtVaCreateManagedWidget("watch_form", formWidgetClass, watchShell, nullptr);

      const int column = WATCH_COUNT / 2;
      for (int i = 0; i < WATCH_COUNT; i++)
        {
         // Items fill the first column, then the second, with column = 7. Item 7 has nothing above
         // and item 0 to its left; item 8 has item 7 above and item 1 to its left. Both neighbours
         // have lower indexes, so they already exist.
         Widget above = ((i % column) == 0) ? nullptr : watch_widgets[i - 1];
         Widget left = (i < column) ? nullptr : watch_widgets[i - column];
         watch_widgets[i] = XtVaCreateManagedWidget(WidgetName[i], toggleWidgetClass, watchForm,
                                                    XtNwidth, 150, XtNfromVert, above,
                                                    XtNfromHoriz, left,
                                                    XtNstate, WatchedNow(theEnv, i), nullptr);
         // Indents the first column; the second follows from its left neighbours.
         if (i < column) XtVaSetValues(watch_widgets[i], XtNhorizDistance, 15, nullptr);
        }

      // Item 6, the bottom of the first column, anchors a two by two block: All and None below it,
      // then Okay under All and Cancel under None.
      Widget lastOfFirst = watch_widgets[column - 1];
      Widget all = CreateButton("All", nullptr, 0, lastOfFirst, 31, WatchAllCallback, nullptr);
      Widget none = CreateButton("None", all, 30, lastOfFirst, 31, WatchNoneCallback, nullptr);
      Widget okay = CreateButton("Okay", nullptr, 0, all, 15, OkWatchCallback, nullptr);
      CreateButton("Cancel", okay, 30, none, 15, PopdownSelect, watchForm);
      SetWindowClose(watchShell, CancelFromWindowManager, nullptr);
     }
  }

void WatchWindow(Widget w, XtPointer, XtPointer)
  {
   // Toggles changed before a Cancel keep their look while the dialog is down, so a later opening
   // must load the core's state again.
   if (watchShell == nullptr) CreateWatchDialog(XtParent(w));
   else
     {
      void *theEnv = GetCurrentEnvironment();
      for (int i = 0; i < WATCH_COUNT; i++)
        { XtVaSetValues(watch_widgets[i], XtNstate, WatchedNow(theEnv, i), nullptr); }
     }
   XtPopup(watchShell, XtGrabExclusive);
  }

// Like None, only prepares the toggles; the user still has to press Okay, and Cancel drops the
// change.
void WatchAllCallback(Widget, XtPointer, XtPointer)
  {
   SetAllToggles(True);
   quit_get_event = 1;
  }

void WatchNoneCallback(Widget, XtPointer, XtPointer)
  {
   SetAllToggles(False);
   quit_get_event = 1;
  }

/* Turning an item on or off prints nothing. */
void OkWatchCallback(Widget w, XtPointer, XtPointer)
  {
   void *theEnv = GetCurrentEnvironment();
   for (int i = 0; i < WATCH_COUNT; i++)
     {
      Boolean on;
      XtVaGetValues(watch_widgets[i], XtNstate, &on, nullptr);
      // Read again at this moment rather than remembered from the opening, so the comparison is
      // with what the core holds now. An item already in the wanted state is not set again.
      Boolean watched = WatchedNow(theEnv, i);
      if (on && (! watched)) EnvSetWatchItem(theEnv, WatchName[i], TRUE, nullptr);
      else if ((! on) && watched) EnvSetWatchItem(theEnv, WatchName[i], FALSE, nullptr);
     }
   // The shell is only popped down, since WatchWindow reuses it and its toggles.
   XtPopdown(ShellOf(w));
   quit_get_event = 1;
  }
