/*
 * The Execution Options dialog, built at its first opening and kept.
 * Choices made in it are pending until OKay; Cancel, or the next opening,
 * discards them.
 */

#include "xmenu_opt.h"

#include <cstring>

#include <X11/Shell.h>
#include <X11/Xaw/Command.h>
#include <X11/Xaw/Form.h>
#include <X11/Xaw/MenuButton.h>
#include <X11/Xaw/SimpleMenu.h>
#include <X11/Xaw/SmeBSB.h>
#include <X11/Xaw/Toggle.h>

#include "vorte.h"
#include "xmenu.h"
#include "xvorte.h"

namespace
  {
   // The position of a label is the number handed to the core: choosing "Every Cycle" (entry 2)
   // leaves 2 in optionFlags[0], which OKay passes to EnvSetSalienceEvaluation. The order must
   // therefore match the core's numbering.
   const char *optionList3[] = { "When Defined", "When Activated", "Every Cycle" };
   // As with salience, the index is the strategy number given to EnvSetStrategy, so "LEX" stands
   // for 2 and "Random" for 6.
   const char *optionList2[] = { "Depth", "Breadth", "LEX", "MEA", "Complexity", "Simplicity",
                                 "Random" };

   /* The seven settings: label, getter and setter. */
   struct option
     {
      // Doubles as the widget name of the toggle, which a toggle without its own label resource
      // displays.
      const char *label;
      intBool (*get)(void *);
      intBool (*set)(void *, int);
     };

   // An entry's index ties it to option_widgets and to applyOrder, and also fixes its place on the
   // screen from top to bottom. Moving an entry means renumbering applyOrder.
   const option optionList1[] =
     {
      { "Static Constraint Checking", EnvGetStaticConstraintChecking,
        EnvSetStaticConstraintChecking },
      { "Dynamic Constraint Checking", EnvGetDynamicConstraintChecking,
        EnvSetDynamicConstraintChecking },
      { "Reset Global Variables", EnvGetResetGlobals, EnvSetResetGlobals },
      { "Sequence Expansion Operator Recognition", EnvGetSequenceOperatorRecognition,
        EnvSetSequenceOperatorRecognition },
      { "Incremental Reset", EnvGetIncrementalReset, EnvSetIncrementalReset },
      { "Auto-Float Dividend", EnvGetAutoFloatDividend, EnvSetAutoFloatDividend },
      { "Fact Duplication", EnvGetFactDuplication, EnvSetFactDuplication }
     };

   /* The order in which OKay applies the toggles. */
   const int applyOrder[] = { 6, 1, 0, 3, 5, 4, 2 };

   // These counts must equal the lengths of optionList3, optionList2 and optionList1. The loops
   // index the tables by them with no other bound.
   const int SALIENCE_COUNT = 3;
   const int STRATEGY_COUNT = 7;
   const int OPTION_COUNT = 7;

   // Null until the first opening; OptionsWindow uses that to decide whether to build the dialog.
   Widget optionsShell;
   Widget optionsForm;
   Widget sal_opt_widgets[SALIENCE_COUNT];
   Widget strategy_widgets[STRATEGY_COUNT];
   Widget option_widgets[OPTION_COUNT];
   /* The pending choices: [0] salience evaluation, [1] strategy. */
   int optionFlags[2] = { 0, 0 };

   // Sets or clears the mark of each entry in one pass, so at most one stays marked. With count 3
   // and chosen 2, entries 0 and 1 are cleared and entry 2 is marked.
   void MarkChoice(Widget *entries, int count, int chosen)
     {
      for (int i = 0; i < count; i++) SetCheckMark(entries[i], i == chosen);
     }

   // Builds a button with its pull-down menu and returns the button, so that the next one can be
   // placed to its right. A null left puts it at the form's left edge, 4 pixels in instead of 10
   // from a neighbour.
   Widget CreateChoiceMenu(const char *name, const char *caption, Widget left, int width,
                           const char **labels, int count, Widget *entries,
                           XtCallbackProc callback)
     {
      Pixmap image = CaptionBitmap(optionsForm, caption, 153, 18);
      Widget menuButton = XtVaCreateManagedWidget(name, menuButtonWidgetClass, optionsForm,
                                                  XtNbitmap, image, XtNwidth, width,
                                                  XtNfromHoriz, left,
                                                  XtNhorizDistance, (left != nullptr) ? 10 : 4,
                                                  nullptr);
      // A menu button finds its menu by name, and "menu" is the name it looks for by default.
      Widget menu = XtVaCreatePopupShell("menu", simpleMenuWidgetClass, menuButton, nullptr);
      for (int i = 0; i < count; i++)
        {
         entries[i] = XtVaCreateManagedWidget(labels[i], smeBSBObjectClass, menu,
                                              XtNleftMargin, 15, nullptr);
         // The entry's index travels as the client data itself, widened through long to pointer
         // size; the callbacks narrow it back the same way.
         XtAddCallback(entries[i], XtNcallback, callback, (XtPointer) (long) i);
        }
      return menuButton;
     }

   // Pending choices need no undoing here, because the next opening reloads them from the core.
   void CancelFromWindowManager(Widget, XtPointer, XtPointer)
     {
      XtPopdown(optionsShell);
     }

   void CreateOptionsDialog(Widget parent)
     {
      optionsShell = XtVaCreatePopupShell("Execution Options", topLevelShellWidgetClass, parent,
                                          nullptr);
      optionsForm = XtVaCreateManagedWidget("watch_form", formWidgetClass, optionsShell,
                                            XtNwidth, 250, XtNheight, 400, nullptr);
      Widget salience = CreateChoiceMenu("salienceEvaluation", "Salience Evaluation", nullptr,
                                         180, optionList3, SALIENCE_COUNT, sal_opt_widgets,
                                         SetSalienceCallback);
      CreateChoiceMenu("strategy", "Strategy", salience, 150, optionList2, STRATEGY_COUNT,
                       strategy_widgets, SetStrategyCallback);

      // Each toggle hangs below the one before it, the first below the salience button. The last
      // one then anchors Cancel and OKay.
      Widget above = salience;
      for (int i = 0; i < OPTION_COUNT; i++)
        {
         // The toggles get no callback: their pending state lives in the widgets until OKay reads
         // it.
         option_widgets[i] = XtVaCreateManagedWidget(optionList1[i].label, toggleWidgetClass,
                                                     optionsForm, XtNwidth, 200,
                                                     XtNfromVert, above, XtNhorizDistance, 80,
                                                     XtNvertDistance, 5, nullptr);
         above = option_widgets[i];
        }

      Widget cancel = XtVaCreateManagedWidget("watchButton", commandWidgetClass, optionsForm,
                                              XtNlabel, "Cancel", XtNfromVert, above,
                                              XtNvertDistance, 31, XtNshapeStyle,
                                              XawShapeRoundedRectangle, XtNwidth, 150, nullptr);
      XtAddCallback(cancel, XtNcallback, PopdownSelect, optionsForm);
      Widget okay = XtVaCreateManagedWidget("watchButton", commandWidgetClass, optionsForm,
                                            XtNlabel, "OKay", XtNfromVert, above,
                                            XtNvertDistance, 31, XtNfromHoriz, cancel,
                                            XtNhorizDistance, 30, XtNshapeStyle,
                                            XawShapeRoundedRectangle, XtNwidth, 150, nullptr);
      XtAddCallback(okay, XtNcallback, OkayOptionsCallback, nullptr);
      SetWindowClose(optionsShell, CancelFromWindowManager, nullptr);
     }
  }

// Draws the caption in 1 bits on a 0 background in a pixmap of depth 1. The pixmap belongs to the
// caller, while the GC and the font are released here.
Pixmap CaptionBitmap(Widget w, const char *caption, unsigned width, unsigned height)
  {
   Display *display = XtDisplay(w);
   Pixmap image = XCreatePixmap(display, RootWindowOfScreen(XtScreen(w)), width, height, 1);
   // A GC works only with drawables of its own depth, so it is made on the pixmap rather than on
   // the window.
   GC gc = XCreateGC(display, image, 0, nullptr);
   XSetForeground(display, gc, 0);
   // The contents of a new pixmap are undefined, so it is cleared before any text is drawn.
   XFillRectangle(display, image, gc, 0, 0, width, height);
   XSetForeground(display, gc, 1);
   XFontStruct *font = XLoadQueryFont(display, "fixed");
   // Used when the "fixed" font can't be loaded and the GC's default font draws the text. A height
   // of 18 gives baseline 13.
   int baseline = (int) height - 5;
   if (font != nullptr)
     {
      XSetFont(display, gc, font->fid);
      // Centres the text vertically: with height 18, ascent 11 and descent 2 the baseline is (18 +
      // 11 - 2) / 2 = 13.
      baseline = ((int) height + font->ascent - font->descent) / 2;
     }
   XDrawString(display, image, gc, 4, baseline, caption, (int) std::strlen(caption));
   if (font != nullptr) XFreeFont(display, font);
   XFreeGC(display, gc);
   return image;
  }

void OptionsWindow(Widget w, XtPointer, XtPointer)
  {
   // The parent of the first widget that opens the dialog becomes the shell's parent for good,
   // since the dialog is built once.
   if (optionsShell == nullptr) CreateOptionsDialog(XtParent(w));
   // Must come after the creation, as it writes to the widgets, and before the popup, so that
   // choices left from a cancelled opening are never shown.
   UpdateOptionsMenu();
   XtPopup(optionsShell, XtGrabNonexclusive);
  }

// Copies the core's settings into optionFlags, the marks and the toggles, overwriting whatever was
// pending. The dialog must already be built.
void UpdateOptionsMenu()
  {
   void *theEnv = GetCurrentEnvironment();
   optionFlags[0] = EnvGetSalienceEvaluation(theEnv);
   optionFlags[1] = EnvGetStrategy(theEnv);
   MarkChoice(strategy_widgets, STRATEGY_COUNT, optionFlags[1]);
   MarkChoice(sal_opt_widgets, SALIENCE_COUNT, optionFlags[0]);
   for (int i = 0; i < OPTION_COUNT; i++)
     {
      Boolean on = (*optionList1[i].get)(theEnv) ? True : False;
      XtVaSetValues(option_widgets[i], XtNstate, on, nullptr);
     }
  }

// Records the choice and moves the mark; the core keeps its old mode until OKay.
void SetSalienceCallback(Widget, XtPointer clientData, XtPointer)
  {
   MoveEndOfFile(dialog_text);
   optionFlags[0] = (int) (long) clientData;
   MarkChoice(sal_opt_widgets, SALIENCE_COUNT, optionFlags[0]);
   // Ends the wait of the event function.
   quit_get_event = 1;
  }

void SetStrategyCallback(Widget, XtPointer clientData, XtPointer)
  {
   MoveEndOfFile(dialog_text);
   optionFlags[1] = (int) (long) clientData;
   MarkChoice(strategy_widgets, STRATEGY_COUNT, optionFlags[1]);
   quit_get_event = 1;
  }

// Applies the pending choices, strategy first, then salience evaluation, then the toggles. A
// setter is called only where the choice differs from the core's present value, so pressing OKay
// without changes sets nothing.
void OkayOptionsCallback(Widget w, XtPointer, XtPointer)
  {
   void *theEnv = GetCurrentEnvironment();
   if (optionFlags[1] != EnvGetStrategy(theEnv)) EnvSetStrategy(theEnv, optionFlags[1]);
   if (optionFlags[0] != EnvGetSalienceEvaluation(theEnv))
     { EnvSetSalienceEvaluation(theEnv, optionFlags[0]); }

   // Each index from 0 to 6 appears once in applyOrder; one left out would leave its toggle
   // without effect. Fact Duplication (6) goes first and Reset Global Variables (2) last.
   for (int index : applyOrder)
     {
      // Must be a Boolean: the toolkit stores just that many bytes at the address, so a wider
      // variable would be left partly unset.
      Boolean on;
      XtVaGetValues(option_widgets[index], XtNstate, &on, nullptr);
      // Reduced to TRUE or FALSE so that it compares with the toggle as a truth value, whatever
      // nonzero number the getter answers.
      int setting = (*optionList1[index].get)(theEnv) ? TRUE : FALSE;
      if (on && (! setting)) (*optionList1[index].set)(theEnv, TRUE);
      else if ((! on) && setting) (*optionList1[index].set)(theEnv, FALSE);
     }

   XtPopdown(ShellOf(w));
   quit_get_event = 1;
  }
