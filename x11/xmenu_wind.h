#ifndef XVORTE_XMENU_WIND_H
#define XVORTE_XMENU_WIND_H

/*
 * The Windows and Browse menus: the five status windows that list the
 * agenda, the facts, the instances, the globals and the focus stack while
 * they are open, their refresh on every wait for a command and while rules
 * fire (the periodic function, which also keeps the menus and the stop key
 * alive during execution), the two outside programs, and the construct
 * managers and the module selector behind the Browse entries.
 */

#include <X11/Intrinsic.h>

/* The status windows, in the order of their open-flags. */
enum statusWindowKind
  {
   AGENDA_WINDOW,
   FACTS_WINDOW,
   INSTANCES_WINDOW,
   GLOBALS_WINDOW,
   FOCUS_WINDOW,
   STATUS_WINDOW_COUNT
  };

/* The Windows menu entries, made by the menu bar (xmenu). */
extern Widget facts_window, agenda_window, instances_window, globals_window, focus_window;

/* The text widget of a status window, NULL until the window was first opened. */
Widget StatusWindowText(int kind);

/* Each builds its status window at its first opening: the shell, its form
   and read-only text, and the router that prints into the text. */
void CreateFactWindow();
void CreateAgendaWindow();
void CreateInstanceWindow();
void CreateGlobalWindow();
void CreateFocusWindow();
/* Each rebuilds its status window from the core's state: the title (but
   for the focus window) and the whole text; they answer 0. */
int PrintChangedAgenda();
int PrintChangedFacts();
int PrintChangedInstances();
int PrintChangedGlobals();
int PrintChangedFocus();

void FactsWindowCallback(Widget w, XtPointer clientData, XtPointer callData);
void AgendaWindowCallback(Widget w, XtPointer clientData, XtPointer callData);
void InstancesWindowCallback(Widget w, XtPointer clientData, XtPointer callData);
void GlobalsWindowCallback(Widget w, XtPointer clientData, XtPointer callData);
void FocusWindowCallback(Widget w, XtPointer clientData, XtPointer callData);
void AllWindowsCallback(Widget w, XtPointer clientData, XtPointer callData);
void NoWindowsCallback(Widget w, XtPointer clientData, XtPointer callData);
void CommandLineVORTECallback(Widget w, XtPointer clientData, XtPointer callData);
void ColorUtilityCallback(Widget w, XtPointer clientData, XtPointer callData);

/* Called on every entry to the event function: the Browse entries and the
   open status windows follow the core. */
void UpdateMenus();
void UpdateWindowsMenu();
/* The periodic function: dispatches pending events (at most every few
   milliseconds) and refreshes changed status windows (a few times a
   second at most) while the core executes. */
void PeriodicUpdate();

/* The construct managers of the Browse menu. GetManagerList is the list
   widget of the open manager window, NULL when none is open; while one
   is, typing does not reach the command string. RefreshMngrList rebuilds
   the open manager lists that changed (list_change and list1_change ask
   for it after a command that removes items); the event function calls it
   through UpdateWindowsMenu whenever a manager window is open. */
extern char list_change;
extern char list1_change;
Widget GetManagerList();
int RefreshMngrList();
int ManagerWindowOpen();
void ModuleCallback(Widget w, XtPointer clientData, XtPointer callData);
void DefruleManagerCallback(Widget w, XtPointer clientData, XtPointer callData);
void DeffactManagerCallback(Widget w, XtPointer clientData, XtPointer callData);
void DeftemplateManagerCallback(Widget w, XtPointer clientData, XtPointer callData);
void DeffunctionManagerCallback(Widget w, XtPointer clientData, XtPointer callData);
void DefglobalManagerCallback(Widget w, XtPointer clientData, XtPointer callData);
void DefgenericManagerCallback(Widget w, XtPointer clientData, XtPointer callData);
void DefclassManagerCallback(Widget w, XtPointer clientData, XtPointer callData);
void DefinstancesManagerCallback(Widget w, XtPointer clientData, XtPointer callData);
void AgendaManagerCallback(Widget w, XtPointer clientData, XtPointer callData);

#endif
