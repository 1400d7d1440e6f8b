#ifndef XVORTE_XVORTETEXT_H
#define XVORTE_XVORTETEXT_H

/*
 * The dialog window's text actions. They keep what the window shows and
 * the core's command string in step: a key the command string does not
 * take is not shown either, and typed or pasted text goes to both. Control
 * keys run the menu functions; the editing keys that could disturb the
 * transcript do nothing. Also the translation tables of the status window
 * texts (read-only) and of the editor texts, and the stop key.
 */

#include <X11/Intrinsic.h>

extern XtActionsRec VorteTxtActsTable[];
extern const Cardinal VorteTxtActsTableCount;

extern const char xvorte_translation1[];
extern const char xvorte_translation2[];
extern const char xvorte_translation3[];

void DeleteVorteBackwardChar(Widget w, XEvent *theEvent, String *params, Cardinal *count);
void InsertVorteNewLine(Widget w, XEvent *theEvent, String *params, Cardinal *count);
void InsertVorteSelection(Widget w, XEvent *theEvent, String *params, Cardinal *count);
void InsertVorteString(Widget w, XEvent *theEvent, String *params, Cardinal *count);
void InsertVorteChar(Widget w, XEvent *theEvent, String *params, Cardinal *count);
void StopExecution(Widget w, XEvent *theEvent, String *params, Cardinal *count);

/* The actions of the control keys: each runs the callback of a menu entry
   (or of the editor's Balance and Complete entries) with the widget of the
   key, and that widget as client data where the callback works on the
   text it was typed in. */
void Clear_VORTE(Widget w, XEvent *theEvent, String *params, Cardinal *count);
void IntReset(Widget w, XEvent *theEvent, String *params, Cardinal *count);
void FactsWindow(Widget w, XEvent *theEvent, String *params, Cardinal *count);
void AgendaWindow(Widget w, XEvent *theEvent, String *params, Cardinal *count);
void LoadRulesProc(Widget w, XEvent *theEvent, String *params, Cardinal *count);
void Dribble(Widget w, XEvent *theEvent, String *params, Cardinal *count);
void QuitProc(Widget w, XEvent *theEvent, String *params, Cardinal *count);
void IntRun(Widget w, XEvent *theEvent, String *params, Cardinal *count);
void SaveRules(Widget w, XEvent *theEvent, String *params, Cardinal *count);
void Step(Widget w, XEvent *theEvent, String *params, Cardinal *count);
void Edit(Widget w, XEvent *theEvent, String *params, Cardinal *count);
void CommandLineVORTE(Widget w, XEvent *theEvent, String *params, Cardinal *count);
void FindBalance(Widget w, XEvent *theEvent, String *params, Cardinal *count);
void ClearScreen(Widget w, XEvent *theEvent, String *params, Cardinal *count);
void CompleteConstructInDialog(Widget w, XEvent *theEvent, String *params, Cardinal *count);
void CompleteConstructInEditor(Widget w, XEvent *theEvent, String *params, Cardinal *count);

/* Requests the first available of the named selections (PRIMARY,
   CUT_BUFFER0, ...) for the dialog window. */
void VorteGetSelection(Widget w, Time time, String *names, Cardinal count);

#endif
