/*
 * Status windows, their refresh, the periodic function, the two outside
 * programs of the Windows menu, the Browse menu's sensitivity, the
 * construct managers and the module selector.
 *
 * A status window is created at its first opening and lives until the
 * process ends; closing only pops it down. Its text is rebuilt whole, so it
 * is rebuilt only when the core's changed flag of its kind is set or the
 * current module changed: on every wait for a command, and during
 * execution at most a few times a second.
 */

#include "xmenu_wind.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include <X11/Shell.h>
#include <X11/Xaw/AsciiText.h>
#include <X11/Xaw/Command.h>
#include <X11/Xaw/Form.h>
#include <X11/Xaw/Label.h>
#include <X11/Xaw/List.h>
#include <X11/Xaw/Toggle.h>
#include <X11/Xaw/Viewport.h>

#include "vorte.h"
#include "xmenu.h"
#include "xmenu_exec.h"
#include "xvorte.h"
#include "xvortetext.h"

Widget facts_window, agenda_window, instances_window, globals_window, focus_window;

char list_change = 0;
char list1_change = 0;

namespace
  {
   /* How the shell's size follows the size of the main window's "dialog". */
   enum sizeRule
     {
      HEIGHT_THIRD_PLUS,   /* height = (dialog height + 150) / 3 */
      WIDTH_TWO_THIRDS,    /* width = 2 * dialog width / 3 */
      WIDTH_HEIGHT_THIRD   /* width = dialog height / 3 */
     };

   struct statusWindow
     {
      const char *firstTitle;       /* followed by the module, but for the focus stack */
      const char *refreshTitle;     /* NULL: the title stays as created */
      const char *formName;
      const char *textName;
      const char *logicalName;
      const char *routerError;
      int textWidth;
      enum sizeRule size;
      Widget *menuEntry;
      int (*getChanged)(void *);
      void (*setChanged)(void *, int);
      void (*list)(void *, std::string &);
      void (*create)();             /* CreateFactWindow and its twins */
      int (*printChanged)();        /* PrintChangedFacts and its twins */
      Widget shell;
      Widget form;
      Widget text;
     };

   /* Listing lines are cut at 511 characters. */
   const size_t LINE_SIZE = 512;

   void AppendLine(std::string &out, const char *line)
     {
      out.append(line);
      out.push_back('\n');
     }

   void ListAgenda(void *theEnv, std::string &out)
     {
      char line[LINE_SIZE];
      for (void *act = EnvGetNextActivation(theEnv, nullptr); act != nullptr;
           act = EnvGetNextActivation(theEnv, act))
        {
         EnvGetActivationPPForm(theEnv, line, LINE_SIZE - 1, act);
         AppendLine(out, line);
        }
     }

   void ListFacts(void *theEnv, std::string &out)
     {
      char line[LINE_SIZE];
      for (void *fact = EnvGetNextFact(theEnv, nullptr); fact != nullptr;
           fact = EnvGetNextFact(theEnv, fact))
        {
         EnvGetFactPPForm(theEnv, line, LINE_SIZE - 1, fact);
         AppendLine(out, line);
        }
     }

   void ListInstances(void *theEnv, std::string &out)
     {
      char line[LINE_SIZE];
      for (void *ins = EnvGetNextInstance(theEnv, nullptr); ins != nullptr;
           ins = EnvGetNextInstance(theEnv, ins))
        {
         EnvGetInstancePPForm(theEnv, line, LINE_SIZE - 1, ins);
         AppendLine(out, line);
        }
     }

   /* A defglobal without a stored text (from a binary image, or with
      memory conservation on) is shown by its name. */
   void ListGlobals(void *theEnv, std::string &out)
     {
      for (void *global = EnvGetNextDefglobal(theEnv, nullptr); global != nullptr;
           global = EnvGetNextDefglobal(theEnv, global))
        {
         struct constructHeader *header = (struct constructHeader *) global;
         const char *text = GetConstructPPForm(theEnv, header);
         if (text != nullptr) AppendLine(out, text);
         else AppendLine(out, ("?*" + std::string(GetConstructNameString(header)) + "*").c_str());
        }
     }

   void ListFocus(void *theEnv, std::string &out)
     {
      for (void *entry = EnvGetNextFocus(theEnv, nullptr); entry != nullptr;
           entry = EnvGetNextFocus(theEnv, entry))
        { AppendLine(out, EnvGetDefmoduleName(theEnv, ((struct focus *) entry)->theModule)); }
     }

   struct statusWindow windows[STATUS_WINDOW_COUNT] =
     {
      { "Agenda Window", "Agenda Window", "agenda_form", "agenda_text", "xagenda",
        "Could not allocate xagenda router!\n", 150, WIDTH_TWO_THIRDS, &agenda_window,
        EnvGetAgendaChanged, EnvSetAgendaChanged, ListAgenda,
        CreateAgendaWindow, PrintChangedAgenda, nullptr, nullptr, nullptr },
      { "Facts Window", "Fact Window", "facts_form", "facts_text", "xfacts",
        "Could not allocate xfacts router!\n", 250, HEIGHT_THIRD_PLUS, &facts_window,
        EnvGetFactListChanged, EnvSetFactListChanged, ListFacts,
        CreateFactWindow, PrintChangedFacts, nullptr, nullptr, nullptr },
      { "Instances Window", "Instances Window", "instances_form", "instances_text", "xinstances",
        "Could not allocate xinstances router!\n", 250, HEIGHT_THIRD_PLUS, &instances_window,
        EnvGetInstancesChanged, EnvSetInstancesChanged, ListInstances,
        CreateInstanceWindow, PrintChangedInstances, nullptr, nullptr, nullptr },
      { "Globals Window", "Globals Window", "globals_form", "globals_text", "xglobals",
        "Could not allocate xglobals router!\n", 250, HEIGHT_THIRD_PLUS, &globals_window,
        EnvGetGlobalsChanged, EnvSetGlobalsChanged, ListGlobals,
        CreateGlobalWindow, PrintChangedGlobals, nullptr, nullptr, nullptr },
      { "Focus Window", nullptr, "agenda_form", "focus_text", "xfocus",
        "Could not allocate xfocus router!\n", 150, WIDTH_HEIGHT_THIRD, &focus_window,
        EnvGetFocusChanged, EnvSetFocusChanged, ListFocus,
        CreateFocusWindow, PrintChangedFocus, nullptr, nullptr, nullptr }
     };

   /* 1 while the status window is open. */
   char Browse_status[STATUS_WINDOW_COUNT];

   /* The module change counter at the last wait for a command. */
   int LastModuleIndex = -1;

   /* The periodic function looks at the X connection at most every
      EVENT_POLL_MS and rebuilds status windows at most every REFRESH_MS. */
   const long EVENT_POLL_MS = 5;
   const long REFRESH_MS = 250;
   long lastEventPoll = 0;
   long lastRefresh = 0;

   long MonotonicMilliseconds()
     {
      struct timespec now;
      clock_gettime(CLOCK_MONOTONIC, &now);
      return (long) now.tv_sec * 1000 + now.tv_nsec / 1000000;
     }

   /* A window title: the words and the current module in parentheses, or
      the words alone without a current module. */
   std::string Title(const char *words)
     {
      void *theEnv = GetCurrentEnvironment();
      struct defmodule *module = EnvGetCurrentModule(theEnv);
      if (module == nullptr) return words;
      return std::string(words) + "(" + EnvGetDefmoduleName(theEnv, module) + ")";
     }

   /* Retitles the shell and replaces the whole text by the listing of the
      core's state; 0, as the rebuilding entries answer. */
   int Rebuild(int kind)
     {
      struct statusWindow &window = windows[kind];
      void *theEnv = GetCurrentEnvironment();
      if (window.refreshTitle != nullptr)
        {
         std::string title = Title(window.refreshTitle);
         XStoreName(XtDisplay(window.shell), XtWindow(window.shell), title.c_str());
        }
      std::string text;
      (*window.list)(theEnv, text);
      XtVaSetValues(window.text, XtNstring, text.c_str(), nullptr);
      return 0;
     }

   void Close(int kind)
     {
      XtPopdown(windows[kind].shell);
      SetCheckMark(*windows[kind].menuEntry, FALSE);
      Browse_status[kind] = 0;
     }

   void CloseFromWindowManager(Widget, XtPointer clientData, XtPointer)
     {
      int kind = (int) (long) clientData;
      if (Browse_status[kind]) Close(kind);
     }

   void Create(int kind)
     {
      struct statusWindow &window = windows[kind];
      Dimension dialogWidth, dialogHeight;
      XtVaGetValues(dialog, XtNwidth, &dialogWidth, XtNheight, &dialogHeight, nullptr);

      std::string title = (window.refreshTitle != nullptr) ? Title(window.firstTitle) :
                          window.firstTitle;
      switch (window.size)
        {
         case HEIGHT_THIRD_PLUS:
           window.shell = XtVaCreatePopupShell(title.c_str(), topLevelShellWidgetClass, toplevel,
                                               XtNheight, (Dimension) ((dialogHeight + 150) / 3),
                                               nullptr);
           break;
         case WIDTH_TWO_THIRDS:
           window.shell = XtVaCreatePopupShell(title.c_str(), topLevelShellWidgetClass, toplevel,
                                               XtNwidth, (Dimension) (2 * dialogWidth / 3),
                                               nullptr);
           break;
         case WIDTH_HEIGHT_THIRD:
           window.shell = XtVaCreatePopupShell(title.c_str(), topLevelShellWidgetClass, toplevel,
                                               XtNwidth, (Dimension) (dialogHeight / 3), nullptr);
           break;
        }
      window.form = XtVaCreateManagedWidget(window.formName, formWidgetClass, window.shell,
                                            XtNdefaultDistance, 0, nullptr);
      window.text = XtVaCreateManagedWidget(window.textName, asciiTextWidgetClass, window.form,
                                            XtNwidth, window.textWidth,
                                            XtNeditType, XawtextAppend,
                                            XtNscrollHorizontal, XawtextScrollAlways,
                                            XtNscrollVertical, XawtextScrollAlways, nullptr);
      XtOverrideTranslations(window.text, XtParseTranslationTable(xvorte_translation2));
      XtPopup(window.shell, XtGrabNone);
      SetWindowClose(window.shell, CloseFromWindowManager, (XtPointer) (long) kind);

      if (! AddRouter(window.logicalName, 10, XvorteQuery, XvortePrint, nullptr, nullptr,
                      XvorteExit))
        {
         EnvPrintRouter(GetCurrentEnvironment(), WERROR, window.routerError);
         XvorteFail();
        }
     }

   /* Pops a closed window up (making it at its first opening), marks it
      open and shows the core's state. */
   void Open(int kind, int clearFlag)
     {
      struct statusWindow &window = windows[kind];
      if (window.shell != nullptr) XtPopup(window.shell, XtGrabNone);
      else (*window.create)();
      if (clearFlag) (*window.setChanged)(GetCurrentEnvironment(), FALSE);
      (*window.printChanged)();
      SetCheckMark(*window.menuEntry, TRUE);
      Browse_status[kind] = 1;
     }

   void Toggle(int kind)
     {
      if (Browse_status[kind]) Close(kind);
      else Open(kind, TRUE);
     }

   /* Rebuilds an open window when asked to or when the core says its kind
      changed; the flag is cleared first, so that a change made while the
      text is built is seen next time. */
   void RefreshIfChanged(int kind, int force)
     {
      void *theEnv = GetCurrentEnvironment();
      if (! Browse_status[kind]) return;
      if (! (force || (*windows[kind].getChanged)(theEnv))) return;
      (*windows[kind].setChanged)(theEnv, FALSE);
      (*windows[kind].printChanged)();
     }

   /* Dispatches what the X connection holds without waiting: events, and
      the toolkit's timers and inputs. */
   void DispatchPending()
     {
      XtInputMask pending;
      while ((pending = XtAppPending(app_con)) != 0)
        {
         if (pending & XtIMXEvent)
           {
            XtAppNextEvent(app_con, &event);
            XtDispatchEvent(&event);
           }
         else XtAppProcessEvent(app_con, pending);
        }
     }

   /* The Browse manager entries and the construct kind whose first item of
      the current module makes each sensitive. */
   struct managerEntry
     {
      Widget *entry;
      const char *constructName;
     };

   const managerEntry managerEntries[] =
     {
      { &defrule_manager, "defrule" }, { &deffact_manager, "deffacts" },
      { &deftemplate_manager, "deftemplate" }, { &deffunction_manager, "deffunction" },
      { &defglobal_manager, "defglobal" }, { &defgeneric_manager, "defgeneric" },
      { &definstances_manager, "definstances" }, { &defclass_manager, "defclass" }
     };

   int KindHasItem(void *theEnv, const char *constructName)
     {
      struct construct *kind = FindConstruct(theEnv, constructName);
      if ((kind == nullptr) || (kind->getNextItemFunction == nullptr)) return FALSE;
      return (*kind->getNextItemFunction)(theEnv, nullptr) != nullptr;
     }
  }

Widget StatusWindowText(int kind)
  {
   return windows[kind].text;
  }

void CreateFactWindow() { Create(FACTS_WINDOW); }
void CreateAgendaWindow() { Create(AGENDA_WINDOW); }
void CreateInstanceWindow() { Create(INSTANCES_WINDOW); }
void CreateGlobalWindow() { Create(GLOBALS_WINDOW); }
void CreateFocusWindow() { Create(FOCUS_WINDOW); }

int PrintChangedAgenda() { return Rebuild(AGENDA_WINDOW); }
int PrintChangedFacts() { return Rebuild(FACTS_WINDOW); }
int PrintChangedInstances() { return Rebuild(INSTANCES_WINDOW); }
int PrintChangedGlobals() { return Rebuild(GLOBALS_WINDOW); }
int PrintChangedFocus() { return Rebuild(FOCUS_WINDOW); }

void FactsWindowCallback(Widget, XtPointer, XtPointer) { Toggle(FACTS_WINDOW); }
void AgendaWindowCallback(Widget, XtPointer, XtPointer) { Toggle(AGENDA_WINDOW); }
void InstancesWindowCallback(Widget, XtPointer, XtPointer) { Toggle(INSTANCES_WINDOW); }
void GlobalsWindowCallback(Widget, XtPointer, XtPointer) { Toggle(GLOBALS_WINDOW); }
void FocusWindowCallback(Widget, XtPointer, XtPointer) { Toggle(FOCUS_WINDOW); }

void AllWindowsCallback(Widget, XtPointer, XtPointer)
  {
   for (int kind : { FACTS_WINDOW, AGENDA_WINDOW, INSTANCES_WINDOW, GLOBALS_WINDOW, FOCUS_WINDOW })
     { if (! Browse_status[kind]) Open(kind, FALSE); }
  }

void NoWindowsCallback(Widget, XtPointer, XtPointer)
  {
   for (int kind : { GLOBALS_WINDOW, INSTANCES_WINDOW, FACTS_WINDOW, AGENDA_WINDOW, FOCUS_WINDOW })
     { if (Browse_status[kind]) Close(kind); }
  }

void CommandLineVORTECallback(Widget, XtPointer, XtPointer)
  {
   StartProgram("xterm -e " + ProgramCommand("vorte") + " &");
  }

void ColorUtilityCallback(Widget, XtPointer, XtPointer)
  {
   StartProgram("color&");
  }

void UpdateMenus()
  {
   UpdateWindowsMenu();

   int changeCount = DefmoduleData(GetCurrentEnvironment())->ModuleChangeCount;
   int moduleChanged = (LastModuleIndex != changeCount);
   LastModuleIndex = changeCount;

   for (int kind : { AGENDA_WINDOW, FOCUS_WINDOW, FACTS_WINDOW, INSTANCES_WINDOW, GLOBALS_WINDOW })
     { RefreshIfChanged(kind, moduleChanged); }
  }

void UpdateWindowsMenu()
  {
   void *theEnv = GetCurrentEnvironment();
   if (ManagerWindowOpen() || list_change || list1_change) RefreshMngrList();

   for (const managerEntry &manager : managerEntries)
     { XtSetSensitive(*manager.entry, KindHasItem(theEnv, manager.constructName)); }
   XtSetSensitive(agenda_manager, EnvGetNextActivation(theEnv, nullptr) != nullptr);
  }

void PeriodicUpdate()
  {
   if (periodicChecking) return;
   long now = MonotonicMilliseconds();
   if (now - lastEventPoll < EVENT_POLL_MS) return;
   lastEventPoll = now;

   FlushDialogOutput();
   periodicChecking = 1;
   DispatchPending();
   periodicChecking = 0;
   FlushDialogOutput();

   if (now - lastRefresh < REFRESH_MS) return;
   lastRefresh = now;
   for (int kind : { AGENDA_WINDOW, FACTS_WINDOW, INSTANCES_WINDOW, GLOBALS_WINDOW, FOCUS_WINDOW })
     { RefreshIfChanged(kind, FALSE); }
  }


/***************************************/
/* Construct managers: the framework    */
/***************************************/

/* A manager window lists the constructs of the current module (or its
   agenda) and turns its buttons into commands typed for the user. Its list
   may go stale while it is open: commands change the constructs and the
   current module. So every entry to the event function compares the open
   lists with the core and rebuilds those that differ, and every callback
   finds its item again in the module the list was made in and does
   nothing when it is gone. */

namespace
  {
   /* The open-flags of the manager kinds. */
   char defrulemanager_flag, deffactsmanager_flag, deftemplatemanager_flag, deffunctionmanager_flag,
        defglobalmanager_flag, defgenericmanager_flag, definstancesmanager_flag,
        defclassmanager_flag, agendamanager_flag, defmethodmanager_flag, defmessagehandler_flag;

   struct managerKind;

   /* The open primary window: its list widget, the items it shows, the
      module they belong to, its kind and its check boxes. */
   Widget manager_list;
   shownList item_list;
   std::string listModule;
   const managerKind *openKind;
   std::vector<Widget> CheckBoxes;

   /* The open secondary window: the methods of the generic function or the
      handlers of the class curr_def_name of the module list1Module. */
   Widget manager_list1;
   shownList item_list1;
   std::string list1Module;
   std::string curr_def_name;
   Widget watch;

   /* A method's description is cut at 59 characters. */
   const size_t METHOD_DESCRIPTION_SIZE = 60;
   const size_t TITLE_SIZE = 512;

   std::string CurrentModuleName(void *theEnv)
     {
      struct defmodule *module = EnvGetCurrentModule(theEnv);
      return (module == nullptr) ? "" : EnvGetDefmoduleName(theEnv, module);
     }

   std::string ManagerTitle(const char *format, int count)
     {
      char title[TITLE_SIZE];
      std::snprintf(title, sizeof(title), format, count);
      return title;
     }

   std::string ManagerTitle(const char *format, const std::string &name, int count)
     {
      char title[TITLE_SIZE];
      std::snprintf(title, sizeof(title), format, name.c_str(), count);
      return title;
     }

   void Bell()
     {
      XBell(XtDisplay(toplevel), 50);
     }

   /* The selected item of a list widget; FALSE when none is. */
   int SelectedItem(Widget list, std::string *text, int *index)
     {
      XawListReturnStruct *current = XawListShowCurrent(list);
      int selected = (current != nullptr) && (current->list_index != XAW_LIST_NONE);
      if (selected)
        {
         *text = current->string;
         if (index != nullptr) *index = current->list_index;
        }
      if (current != nullptr) XtFree((char *) current);
      return selected;
     }

   /* A construct of the current module by name, provided the current
      module is still the one named; NULL otherwise. */
   void *FindInModule(void *(*find)(void *, const char *), const std::string &name,
                      const std::string &module)
     {
      void *theEnv = GetCurrentEnvironment();
      if (CurrentModuleName(theEnv) != module) return nullptr;
      void *construct = (*find)(theEnv, name.c_str());
      if (construct == nullptr) return nullptr;
      struct defmoduleItemHeader *item = GetConstructModuleItem((struct constructHeader *) construct);
      return (item->theModule == EnvGetCurrentModule(theEnv)) ? construct : nullptr;
     }

   /* Names of a kind's constructs in the current module, in byte order. */
   int ConstructNames(void *(*getNext)(void *, void *), std::vector<std::string> &items)
     {
      void *theEnv = GetCurrentEnvironment();
      items.clear();
      for (void *construct = (*getNext)(theEnv, nullptr); construct != nullptr;
           construct = (*getNext)(theEnv, construct))
        { items.push_back(GetConstructNameString((struct constructHeader *) construct)); }
      std::sort(items.begin(), items.end());
      return (int) items.size();
     }

   int IntGetDefruleLis(std::vector<std::string> &items)
     { return ConstructNames(EnvGetNextDefrule, items); }
   int IntGetFactList(std::vector<std::string> &items)
     { return ConstructNames(EnvGetNextDeffacts, items); }
   int IntGetDeftemplateList(std::vector<std::string> &items)
     { return ConstructNames(EnvGetNextDeftemplate, items); }
   int IntGetDeffunctionList(std::vector<std::string> &items)
     { return ConstructNames(EnvGetNextDeffunction, items); }
   int IntGetDefglobalList(std::vector<std::string> &items)
     { return ConstructNames(EnvGetNextDefglobal, items); }
   int IntGetDefgenericList(std::vector<std::string> &items)
     { return ConstructNames(EnvGetNextDefgeneric, items); }
   int IntGetDefinstancesList(std::vector<std::string> &items)
     { return ConstructNames(EnvGetNextDefinstances, items); }
   int IntGetDefclassList(std::vector<std::string> &items)
     { return ConstructNames(EnvGetNextDefclass, items); }

   /* The current module's agenda as the agenda command prints it, in its
      order. */
   int IntGetAgendaList(std::vector<std::string> &items)
     {
      void *theEnv = GetCurrentEnvironment();
      char line[LINE_SIZE];
      items.clear();
      for (void *act = EnvGetNextActivation(theEnv, nullptr); act != nullptr;
           act = EnvGetNextActivation(theEnv, act))
        {
         EnvGetActivationPPForm(theEnv, line, LINE_SIZE - 1, act);
         items.push_back(line);
        }
      return (int) items.size();
     }

   int IntGetDefmethodList(const std::string &name, std::vector<std::string> &items)
     {
      void *theEnv = GetCurrentEnvironment();
      items.clear();
      void *generic = FindInModule(EnvFindDefgeneric, name, CurrentModuleName(theEnv));
      if (generic == nullptr) return 0;
      char description[METHOD_DESCRIPTION_SIZE];
      for (unsigned index = EnvGetNextDefmethod(theEnv, generic, 0); index != 0;
           index = EnvGetNextDefmethod(theEnv, generic, index))
        {
         EnvGetDefmethodDescription(theEnv, description, sizeof(description), generic, index);
         items.push_back(description);
        }
      std::sort(items.begin(), items.end());
      return (int) items.size();
     }

   int IntGetDefmessgHndlerList(const std::string &name, std::vector<std::string> &items)
     {
      void *theEnv = GetCurrentEnvironment();
      items.clear();
      void *theClass = FindInModule(EnvFindDefclass, name, CurrentModuleName(theEnv));
      if (theClass == nullptr) return 0;
      for (unsigned index = EnvGetNextDefmessageHandler(theEnv, theClass, 0); index != 0;
           index = EnvGetNextDefmessageHandler(theEnv, theClass, index))
        {
         items.push_back(std::string(EnvGetDefmessageHandlerName(theEnv, theClass, index)) + " " +
                         EnvGetDefmessageHandlerType(theEnv, theClass, index));
        }
      std::sort(items.begin(), items.end());
      return (int) items.size();
     }

   /* The buttons and check boxes of a window, top to bottom. */
   struct managerButton
     {
      const char *label;
      XtCallbackProc callback;
     };

   struct windowLayout
     {
      std::vector<managerButton> buttons;
      std::vector<managerButton> checkBoxes;
      /* Whether the labels beside the check boxes keep the default border. */
      bool labelBorder;
      /* Called when an item is chosen: it shows the item's flags. */
      XtCallbackProc selectCallback;
     };

   struct managerKind
     {
      char *openFlag;
      int (*build)(std::vector<std::string> &);
      /* The construct of an item by name; none for the agenda. */
      void *(*find)(void *, const char *);
      const char *openTitle;
      const char *refreshTitle;
      windowLayout layout;
     };

   /* Builds a manager window around the items and pops it up; answers its
      list widget. The toggles of the check boxes go to toggles. */
   Widget CreateManagerWindow(const std::string &title, shownList &items, const windowLayout &layout,
                              XtCallbackProc done, std::vector<Widget> *toggles)
     {
      Widget shell = XtVaCreatePopupShell(title.c_str(), topLevelShellWidgetClass, toplevel, nullptr);
      Widget form = XtVaCreateManagedWidget("manager_form", formWidgetClass, shell, nullptr);
      Widget viewport = XtVaCreateManagedWidget("manager_viewport", viewportWidgetClass, form,
                                                XtNallowHoriz, True, XtNallowVert, True, nullptr);
      Widget list = XtVaCreateManagedWidget("manager_list", listWidgetClass, viewport,
                                            XtNlist, items.pointers.data(),
                                            XtNnumberStrings, (int) items.names.size(), nullptr);
      if (layout.selectCallback != nullptr)
        { XtAddCallback(list, XtNcallback, layout.selectCallback, nullptr); }

      Widget above = nullptr;
      for (const managerButton &button : layout.buttons)
        {
         above = XtVaCreateManagedWidget("managerButton", commandWidgetClass, form,
                                         XtNlabel, button.label, XtNfromHoriz, viewport,
                                         XtNfromVert, above, nullptr);
         XtAddCallback(above, XtNcallback, button.callback, list);
        }
      toggles->clear();
      for (const managerButton &checkBox : layout.checkBoxes)
        {
         Widget toggle = XtVaCreateManagedWidget("managerButton", toggleWidgetClass, form,
                                                 XtNlabel, " ", XtNfromHoriz, viewport,
                                                 XtNfromVert, above, nullptr);
         Widget label = XtVaCreateManagedWidget("checkBoxLabel", labelWidgetClass, form,
                                                XtNlabel, checkBox.label, XtNfromHoriz, toggle,
                                                XtNfromVert, above, nullptr);
         if (! layout.labelBorder) XtVaSetValues(label, XtNborderWidth, 0, nullptr);
         XtAddCallback(toggle, XtNcallback, checkBox.callback, list);
         toggles->push_back(toggle);
         above = toggle;
        }
      Widget cancel = XtVaCreateManagedWidget("managerCancel", commandWidgetClass, form,
                                              XtNlabel, "Done", XtNfromHoriz, viewport,
                                              XtNfromVert, above, nullptr);
      XtAddCallback(cancel, XtNcallback, done, shell);
      SetWindowClose(shell, done, shell);
      XtPopup(shell, XtGrabNonexclusive);
      return list;
     }

   /* Shows new items in an open window under a new title. The widget holds
      the new array before the old one goes. */
   void ShowItems(Widget list, shownList &shown, std::vector<std::string> &names,
                  const std::string &title)
     {
      Widget shell = ShellOf(list);
      XStoreName(XtDisplay(shell), XtWindow(shell), title.c_str());
      shownList fresh;
      fresh.names.swap(names);
      fresh.Point();
      XawListChange(list, fresh.pointers.data(), (int) fresh.names.size(), 0, True);
      std::swap(shown, fresh);
     }

   void ClearPrimaryFlags()
     {
      for (char *flag : { &defrulemanager_flag, &deffactsmanager_flag, &deftemplatemanager_flag,
                          &deffunctionmanager_flag, &defglobalmanager_flag, &defgenericmanager_flag,
                          &definstancesmanager_flag, &defclassmanager_flag, &agendamanager_flag })
        { *flag = 0; }
     }

   void ClearParameters()
     {
      list_change = 0;
      manager_list = nullptr;
     }

   Widget SetManagerList(Widget list)
     {
      manager_list = list;
      return list;
     }

   void CancelSelectPrimary(Widget, XtPointer clientData, XtPointer)
     {
      DestroyPopup((Widget) clientData);
      ClearParameters();
      item_list = shownList();
      openKind = nullptr;
      CheckBoxes.clear();
      ClearPrimaryFlags();
     }

   void CancelSelectSecondary(Widget, XtPointer clientData, XtPointer)
     {
      DestroyPopup((Widget) clientData);
      list1_change = 0;
      manager_list1 = nullptr;
      curr_def_name.clear();
      item_list1 = shownList();
      watch = nullptr;
      defmethodmanager_flag = 0;
      defmessagehandler_flag = 0;
     }

   void ClosePrimary()
     {
      if (manager_list != nullptr) CancelSelectPrimary(nullptr, ShellOf(manager_list), nullptr);
     }

   void CloseSecondary()
     {
      if (manager_list1 != nullptr) CancelSelectSecondary(nullptr, ShellOf(manager_list1), nullptr);
     }

   void OpenManager(const managerKind &kind)
     {
      ClosePrimary();
      shownList items;
      int count = (*kind.build)(items.names);
      if (count == 0)
        {
         *kind.openFlag = 0;
         ClearParameters();
         return;
        }
      items.Point();
      std::swap(item_list, items);
      *kind.openFlag = 1;
      openKind = &kind;
      listModule = CurrentModuleName(GetCurrentEnvironment());
      SetManagerList(CreateManagerWindow(ManagerTitle(kind.openTitle, count), item_list,
                                         kind.layout, CancelSelectPrimary, &CheckBoxes));
     }

   /* The secondary list of the open secondary window, built anew. */
   int BuildSecondary(std::vector<std::string> &names)
     {
      if (defmethodmanager_flag) return IntGetDefmethodList(curr_def_name, names);
      return IntGetDefmessgHndlerList(curr_def_name, names);
     }

   const char *SecondaryTitle()
     {
      return defmethodmanager_flag ? "%s Defmethod Manager - %d Items" :
                                     "%s Defmessage-Handler Manager - %d Items";
     }

   /* The open primary list follows the core: closed when empty, rebuilt
      when asked to or when it differs from what is shown, which also
      covers a change of the current module. */
   void RefreshPrimary()
     {
      int marked = list_change;
      list_change = 0;
      std::vector<std::string> names;
      int count = (*openKind->build)(names);
      if (count == 0)
        {
         ClosePrimary();
         return;
        }
      std::string module = CurrentModuleName(GetCurrentEnvironment());
      if ((! marked) && (module == listModule) && (names == item_list.names)) return;
      listModule = module;
      ShowItems(manager_list, item_list, names, ManagerTitle(openKind->refreshTitle, count));
     }

   /* The open secondary list belongs to one construct of one module: it
      closes when that module is no longer current or the list is empty. */
   void RefreshSecondary()
     {
      int marked = list1_change;
      list1_change = 0;
      if (CurrentModuleName(GetCurrentEnvironment()) != list1Module)
        {
         CloseSecondary();
         return;
        }
      std::vector<std::string> names;
      int count = BuildSecondary(names);
      if (count == 0)
        {
         CloseSecondary();
         return;
        }
      if ((! marked) && (names == item_list1.names)) return;
      ShowItems(manager_list1, item_list1, names,
                ManagerTitle(SecondaryTitle(), curr_def_name, count));
     }

   /* Puts a command into the command string piece by piece, echoing each
      piece on "wvorte" (the first one with its own echo when one is
      given), and ends the wait of the event function. The first piece
      replaces what was typed, or is appended to it. */
   void IssueCommand(const std::vector<std::string> &pieces, int appendFirst,
                     const char *firstEcho = nullptr)
     {
      void *theEnv = GetCurrentEnvironment();
      MoveEndOfFile(dialog_text);
      for (size_t i = 0; i < pieces.size(); i++)
        {
         if ((i == 0) && (! appendFirst)) SetCommandString(theEnv, pieces[i].c_str());
         else AppendCommandString(theEnv, pieces[i].c_str());
         EnvPrintRouter(theEnv, WPROMPT, ((i == 0) && (firstEcho != nullptr)) ? firstEcho :
                                         pieces[i].c_str());
        }
      quit_get_event = 1;
     }

   /* A command runs only when the shell waits for one; else the bell. */
   int CommandAllowed()
     {
      if (ShellWaitsForCommand()) return TRUE;
      Bell();
      return FALSE;
     }

   void SetToggle(Widget toggle, unsigned on)
     {
      XtVaSetValues(toggle, XtNstate, on ? True : False, nullptr);
     }

   /********************************/
   /* The construct managers       */
   /********************************/

   /* The construct of the selected item of the primary list, found again. */
   void *SelectedConstruct(Widget list, std::string *name)
     {
      if ((list != manager_list) || (openKind == nullptr) || (openKind->find == nullptr))
        { return nullptr; }
      if (! SelectedItem(list, name, nullptr)) return nullptr;
      return FindInModule(openKind->find, *name, listModule);
     }

   enum { NO_FORM_CHECK, FORM_CHECK };
   enum { KEEPS_LIST, CHANGES_LIST };

   /* A command on the selected construct: the word, the name and ")\n". */
   void ConstructCommand(Widget list, const char *word, int formCheck, int changesList)
     {
      std::string name;
      void *construct = SelectedConstruct(list, &name);
      if (construct == nullptr) return;
      if ((formCheck == FORM_CHECK) &&
          (GetConstructPPForm(GetCurrentEnvironment(), (struct constructHeader *) construct) == nullptr))
        { return; }
      if (! CommandAllowed()) return;
      IssueCommand({ word, name, ")\n" }, FALSE);
      if (changesList == CHANGES_LIST) list_change = 1;
     }

   /* A check box that flips a flag of the selected construct in the core. */
   void FlipConstructFlag(Widget list, unsigned (*get)(void *, void *),
                          void (*set)(void *, unsigned, void *))
     {
      std::string name;
      void *construct = SelectedConstruct(list, &name);
      if (construct == nullptr) return;
      void *theEnv = GetCurrentEnvironment();
      (*set)(theEnv, (*get)(theEnv, construct) ? 0 : 1, construct);
     }

   /* A chosen item shows its flags in the window's check boxes. */
   void ShowConstructFlags(Widget list, const std::vector<unsigned (*)(void *, void *)> &getters)
     {
      std::string name;
      void *construct = SelectedConstruct(list, &name);
      if ((construct == nullptr) || (CheckBoxes.size() != getters.size())) return;
      void *theEnv = GetCurrentEnvironment();
      for (size_t i = 0; i < getters.size(); i++)
        { SetToggle(CheckBoxes[i], (*getters[i])(theEnv, construct)); }
     }

   unsigned RuleHasBreakpoint(void *theEnv, void *rule)
     {
      return EnvDefruleHasBreakpoint(theEnv, rule) ? 1 : 0;
     }

   void DefruleRemoveCallback(Widget, XtPointer list, XtPointer)
     { ConstructCommand((Widget) list, "(undefrule ", NO_FORM_CHECK, CHANGES_LIST); }
   void DefruleRefreshCallback(Widget, XtPointer list, XtPointer)
     { ConstructCommand((Widget) list, "(refresh ", NO_FORM_CHECK, KEEPS_LIST); }
   void DefruleMatchesCallback(Widget, XtPointer list, XtPointer)
     { ConstructCommand((Widget) list, "(matches ", NO_FORM_CHECK, KEEPS_LIST); }
   void DefrulePprintCallback(Widget, XtPointer list, XtPointer)
     { ConstructCommand((Widget) list, "(ppdefrule ", FORM_CHECK, KEEPS_LIST); }

   /* The breakpoint follows the toggle's own look. */
   void DefruleBreakPointCallback(Widget w, XtPointer list, XtPointer)
     {
      std::string name;
      void *rule = SelectedConstruct((Widget) list, &name);
      if (rule == nullptr) return;
      void *theEnv = GetCurrentEnvironment();
      Boolean state = False;
      XtVaGetValues(w, XtNstate, &state, nullptr);
      if (state) EnvSetBreak(theEnv, rule);
      else if (! EnvRemoveBreak(theEnv, rule))
        {
         EnvPrintRouter(theEnv, WERROR, "Rule ");
         EnvPrintRouter(theEnv, WERROR, name.c_str());
         EnvPrintRouter(theEnv, WERROR, " does not have a breakpoint set.\n");
        }
     }

   void DefruleActivationCallback(Widget, XtPointer list, XtPointer)
     { FlipConstructFlag((Widget) list, EnvGetDefruleWatchActivations, EnvSetDefruleWatchActivations); }
   void DefruleFiringsCallback(Widget, XtPointer list, XtPointer)
     { FlipConstructFlag((Widget) list, EnvGetDefruleWatchFirings, EnvSetDefruleWatchFirings); }
   void DefruleMngrCheckboxesCallback(Widget w, XtPointer, XtPointer)
     {
      ShowConstructFlags(w, { RuleHasBreakpoint, EnvGetDefruleWatchActivations,
                              EnvGetDefruleWatchFirings });
     }

   void DeffactsRemove(Widget, XtPointer list, XtPointer)
     { ConstructCommand((Widget) list, "(undeffacts ", NO_FORM_CHECK, CHANGES_LIST); }
   void DeffactsPprint(Widget, XtPointer list, XtPointer)
     { ConstructCommand((Widget) list, "(ppdeffacts ", NO_FORM_CHECK, KEEPS_LIST); }

   void DeftemplateRemove(Widget, XtPointer list, XtPointer)
     { ConstructCommand((Widget) list, "(undeftemplate ", NO_FORM_CHECK, CHANGES_LIST); }
   void DeftemplatePprint(Widget, XtPointer list, XtPointer)
     { ConstructCommand((Widget) list, "(ppdeftemplate ", NO_FORM_CHECK, KEEPS_LIST); }
   void DeftemplateWatchCallback(Widget, XtPointer list, XtPointer)
     { FlipConstructFlag((Widget) list, EnvGetDeftemplateWatch, EnvSetDeftemplateWatch); }
   void DeftemplateMngrCheckboxCallback(Widget w, XtPointer, XtPointer)
     { ShowConstructFlags(w, { EnvGetDeftemplateWatch }); }

   void DeffunctionRemoveCallback(Widget, XtPointer list, XtPointer)
     { ConstructCommand((Widget) list, "(undeffunction ", NO_FORM_CHECK, CHANGES_LIST); }
   void DeffunctionPprintCallback(Widget, XtPointer list, XtPointer)
     { ConstructCommand((Widget) list, "(ppdeffunction ", FORM_CHECK, KEEPS_LIST); }
   void DeffunctionWatchCallback(Widget, XtPointer list, XtPointer)
     { FlipConstructFlag((Widget) list, EnvGetDeffunctionWatch, EnvSetDeffunctionWatch); }
   void DeffunctionMngrCheckboxCallback(Widget w, XtPointer, XtPointer)
     { ShowConstructFlags(w, { EnvGetDeffunctionWatch }); }

   void DefglobalRemoveCallback(Widget, XtPointer list, XtPointer)
     { ConstructCommand((Widget) list, "(undefglobal ", NO_FORM_CHECK, CHANGES_LIST); }
   void DefglobalPprintCallback(Widget, XtPointer list, XtPointer)
     { ConstructCommand((Widget) list, "(ppdefglobal ", FORM_CHECK, KEEPS_LIST); }

   void DefgenericRemoveCallback(Widget, XtPointer list, XtPointer)
     { ConstructCommand((Widget) list, "(undefgeneric ", NO_FORM_CHECK, CHANGES_LIST); }
   void DefgenericPprintCallback(Widget, XtPointer list, XtPointer)
     { ConstructCommand((Widget) list, "(ppdefgeneric ", FORM_CHECK, KEEPS_LIST); }
   void DefgenericWatchCallback(Widget, XtPointer list, XtPointer)
     { FlipConstructFlag((Widget) list, EnvGetDefgenericWatch, EnvSetDefgenericWatch); }
   void DefgenericMngrCheckBoxCallback(Widget w, XtPointer, XtPointer)
     { ShowConstructFlags(w, { EnvGetDefgenericWatch }); }

   void DefinstancesRemoveCallback(Widget, XtPointer list, XtPointer)
     { ConstructCommand((Widget) list, "(undefinstances ", NO_FORM_CHECK, CHANGES_LIST); }
   void DefinstancesPprintCallback(Widget, XtPointer list, XtPointer)
     { ConstructCommand((Widget) list, "(ppdefinstances ", FORM_CHECK, KEEPS_LIST); }

   void DefclassRemoveCallback(Widget, XtPointer list, XtPointer)
     { ConstructCommand((Widget) list, "(undefclass ", NO_FORM_CHECK, CHANGES_LIST); }
   void DefclassDescribeCallback(Widget, XtPointer list, XtPointer)
     { ConstructCommand((Widget) list, "(describe-class ", NO_FORM_CHECK, KEEPS_LIST); }
   void DefclassBrowseCallback(Widget, XtPointer list, XtPointer)
     { ConstructCommand((Widget) list, "(browse-classes ", NO_FORM_CHECK, KEEPS_LIST); }
   void DefclassPprintCallback(Widget, XtPointer list, XtPointer)
     { ConstructCommand((Widget) list, "(ppdefclass ", FORM_CHECK, KEEPS_LIST); }
   void WatchInstancesCallback(Widget, XtPointer list, XtPointer)
     { FlipConstructFlag((Widget) list, EnvGetDefclassWatchInstances, EnvSetDefclassWatchInstances); }
   void WatchSlotCallback(Widget, XtPointer list, XtPointer)
     { FlipConstructFlag((Widget) list, EnvGetDefclassWatchSlots, EnvSetDefclassWatchSlots); }
   void DefclssMngrChckbxCallback(Widget w, XtPointer, XtPointer)
     { ShowConstructFlags(w, { EnvGetDefclassWatchInstances, EnvGetDefclassWatchSlots }); }

   /********************************/
   /* The agenda manager           */
   /********************************/

   /* The activation of the selected item, found again: the walk of the
      current module's agenda must reach the item's place and find an
      activation that still reads as listed. */
   struct activation *SelectedActivation(Widget list)
     {
      std::string text;
      int index = 0;
      if ((list != manager_list) || (! SelectedItem(list, &text, &index))) return nullptr;
      void *theEnv = GetCurrentEnvironment();
      if (CurrentModuleName(theEnv) != listModule) return nullptr;
      void *act = nullptr;
      for (int i = 0; i <= index; i++)
        {
         act = EnvGetNextActivation(theEnv, act);
         if (act == nullptr) return nullptr;
        }
      char line[LINE_SIZE];
      EnvGetActivationPPForm(theEnv, line, LINE_SIZE - 1, act);
      return (text == line) ? (struct activation *) act : nullptr;
     }

   /* Whether the next firing comes from the current module's agenda: the
      first module on the focus stack with activations is the current one
      (a run focuses MAIN when the stack is empty). The agendas are read
      with the activations that wait to be placed placed. */
   int RunTakesCurrentModule(void *theEnv)
     {
      PlacePendingActivations(theEnv);
      struct defmodule *current = EnvGetCurrentModule(theEnv);
      void *entry = EnvGetNextFocus(theEnv, nullptr);
      if (entry == nullptr) return current == EnvFindDefmodule(theEnv, "MAIN");
      for (; entry != nullptr; entry = EnvGetNextFocus(theEnv, entry))
        {
         struct focus *theFocus = (struct focus *) entry;
         if (theFocus->theDefruleModule->agenda != nullptr) return theFocus->theModule == current;
        }
      return FALSE;
     }

   /* Makes the activation the first of the current module's agenda, with
      the salience groups kept consistent. The agenda is ordered by
      salience, so an activation below the salience of the first one takes
      that salience and the module's agenda is ordered again, which
      rebuilds the groups; then it becomes the first of its group. The run
      that follows fires it at once, so the borrowed salience is never
      shown. */
   void PutFirst(void *theEnv, struct activation *theActivation)
     {
      struct activation *first = (struct activation *) EnvGetNextActivation(theEnv, nullptr);
      if (theActivation->salience < first->salience)
        {
         EnvSetActivationSalience(theEnv, theActivation, first->salience);
         EnvReorderAgenda(theEnv, EnvGetCurrentModule(theEnv));
        }
      MoveActivationToTop(theEnv, theActivation);
     }

   void AgendaRemove(Widget, XtPointer list, XtPointer)
     {
      struct activation *act = SelectedActivation((Widget) list);
      if ((act == nullptr) || (! CommandAllowed())) return;
      EnvDeleteActivation(GetCurrentEnvironment(), act);
      quit_get_event = 1;
      list_change = 1;
     }

   /* Fire runs one rule: the selected activation goes first and "(run 1)"
      fires it. When a run would take its activation from another module's
      agenda, nothing is done but the bell. */
   void AgendaFire(Widget, XtPointer list, XtPointer)
     {
      struct activation *act = SelectedActivation((Widget) list);
      if ((act == nullptr) || (! CommandAllowed())) return;
      void *theEnv = GetCurrentEnvironment();
      if (! RunTakesCurrentModule(theEnv))
        {
         Bell();
         return;
        }
      PutFirst(theEnv, act);
      SendCommand("(run 1)\n");
      list_change = 1;
     }

   /********************************/
   /* The method window            */
   /********************************/

   void *SecondaryGeneric()
     {
      if (! defmethodmanager_flag) return nullptr;
      return FindInModule(EnvFindDefgeneric, curr_def_name, list1Module);
     }

   /* A method of the method window: the index its item begins with, none
      for a system method, whose item begins with "SYS". */
   struct methodItem
     {
      void *generic;
      unsigned index;
      std::string indexText;
     };

   /* The generic function and the method of the selected item, found
      again: a method of the generic function must still read as listed. */
   int SelectedMethod(Widget list, methodItem *method)
     {
      std::string item;
      if ((list != manager_list1) || (! SelectedItem(list, &item, nullptr))) return FALSE;
      method->generic = SecondaryGeneric();
      if (method->generic == nullptr) return FALSE;
      void *theEnv = GetCurrentEnvironment();
      char description[METHOD_DESCRIPTION_SIZE];
      for (unsigned index = EnvGetNextDefmethod(theEnv, method->generic, 0); index != 0;
           index = EnvGetNextDefmethod(theEnv, method->generic, index))
        {
         EnvGetDefmethodDescription(theEnv, description, sizeof(description), method->generic, index);
         if (item != description) continue;
         size_t digits = item.find_first_not_of("0123456789");
         method->index = index;
         method->indexText = item.substr(0, (digits == std::string::npos) ? item.size() : digits);
         return TRUE;
        }
      return FALSE;
     }

   /* Remove of a system method names no index: the core reports the
      command's error. */
   void RemoveDefmethodCallback(Widget, XtPointer list, XtPointer)
     {
      methodItem method;
      if ((! SelectedMethod((Widget) list, &method)) || (! CommandAllowed())) return;
      IssueCommand({ "(undefmethod  ", curr_def_name, " ", method.indexText, ")\n" }, FALSE,
                   "(undefmethod ");
      list1_change = 1;
     }

   void DefmethodPprintCallback(Widget, XtPointer list, XtPointer)
     {
      methodItem method;
      if ((! SelectedMethod((Widget) list, &method)) || method.indexText.empty()) return;
      if (EnvGetDefmethodPPForm(GetCurrentEnvironment(), method.generic, method.index) == nullptr)
        { return; }
      if (! CommandAllowed()) return;
      IssueCommand({ "(ppdefmethod ", curr_def_name, " ", method.indexText, ")\n" }, TRUE);
     }

   void DefmethodWatchCallback(Widget, XtPointer list, XtPointer)
     {
      methodItem method;
      if ((! SelectedMethod((Widget) list, &method)) || method.indexText.empty()) return;
      void *theEnv = GetCurrentEnvironment();
      unsigned on = EnvGetDefmethodWatch(theEnv, method.generic, method.index);
      EnvSetDefmethodWatch(theEnv, on ? 0 : 1, method.generic, method.index);
     }

   void DefmethodMngrCheckBoxCallback(Widget w, XtPointer, XtPointer)
     {
      methodItem method;
      if ((! SelectedMethod(w, &method)) || method.indexText.empty()) return;
      SetToggle(watch, EnvGetDefmethodWatch(GetCurrentEnvironment(), method.generic, method.index));
     }

   /********************************/
   /* The handler window           */
   /********************************/

   struct handlerItem
     {
      void *theClass;
      unsigned index;
      std::string name;
      std::string type;
     };

   /* The class and the handler of the selected item, found again. An item
      is the handler's name, a blank and its type. */
   int SelectedHandler(Widget list, handlerItem *handler)
     {
      std::string item;
      if ((list != manager_list1) || (! defmessagehandler_flag) ||
          (! SelectedItem(list, &item, nullptr)))
        { return FALSE; }
      size_t blank = item.find(' ');
      if (blank == std::string::npos) return FALSE;
      size_t type = item.find_first_not_of(' ', blank);
      handler->name = item.substr(0, blank);
      handler->type = (type == std::string::npos) ? "" : item.substr(type);
      handler->theClass = FindInModule(EnvFindDefclass, curr_def_name, list1Module);
      if (handler->theClass == nullptr) return FALSE;
      handler->index = EnvFindDefmessageHandler(GetCurrentEnvironment(), handler->theClass,
                                                handler->name.c_str(), handler->type.c_str());
      return handler->index != 0;
     }

   void RemoveMessageHandlerCallback(Widget, XtPointer list, XtPointer)
     {
      handlerItem handler;
      if ((! SelectedHandler((Widget) list, &handler)) || (! CommandAllowed())) return;
      IssueCommand({ "(undefmessage-handler  ", curr_def_name, " ", handler.name, " ",
                     " " + handler.type, ")\n" }, TRUE);
      list1_change = 1;
     }

   void MessageHandlerPprintCallback(Widget, XtPointer list, XtPointer)
     {
      handlerItem handler;
      if (! SelectedHandler((Widget) list, &handler)) return;
      if (EnvGetDefmessageHandlerPPForm(GetCurrentEnvironment(), handler.theClass, handler.index) == nullptr)
        { return; }
      if (! CommandAllowed()) return;
      IssueCommand({ "(ppdefmessage-handler  ", curr_def_name, " ", handler.name, " ",
                     handler.type, ")\n" }, TRUE);
     }

   void DefmessHdlrMngrWatchCallback(Widget, XtPointer list, XtPointer)
     {
      handlerItem handler;
      if (! SelectedHandler((Widget) list, &handler)) return;
      void *theEnv = GetCurrentEnvironment();
      unsigned on = EnvGetDefmessageHandlerWatch(theEnv, handler.theClass, handler.index);
      EnvSetDefmessageHandlerWatch(theEnv, on ? 0 : 1, handler.theClass, handler.index);
     }

   void DefmessHdlrMngrCheckBoxCallback(Widget w, XtPointer, XtPointer)
     {
      handlerItem handler;
      if (! SelectedHandler(w, &handler)) return;
      SetToggle(watch, EnvGetDefmessageHandlerWatch(GetCurrentEnvironment(), handler.theClass,
                                                    handler.index));
     }

   /********************************/
   /* Opening the secondary window */
   /********************************/

   const windowLayout methodLayout =
     {
      { { "Remove", RemoveDefmethodCallback }, { "Pprint", DefmethodPprintCallback } },
      { { "Watch", DefmethodWatchCallback } }, true, DefmethodMngrCheckBoxCallback
     };

   const windowLayout handlerLayout =
     {
      { { "Remove", RemoveMessageHandlerCallback }, { "Pprint", MessageHandlerPprintCallback } },
      { { "Watch", DefmessHdlrMngrWatchCallback } }, true, DefmessHdlrMngrCheckBoxCallback
     };

   /* The methods or handlers of the selected construct of the primary list
      in a secondary window of their own; one already open closes first. */
   void OpenSecondary(Widget list, char *openFlag,
                      int (*build)(const std::string &, std::vector<std::string> &),
                      const char *titleFormat, const windowLayout &layout)
     {
      std::string name;
      if (SelectedConstruct(list, &name) == nullptr) return;
      CloseSecondary();
      shownList items;
      int count = (*build)(name, items.names);
      if (count == 0)
        {
         *openFlag = 0;
         return;
        }
      items.Point();
      std::swap(item_list1, items);
      curr_def_name = name;
      list1Module = listModule;
      *openFlag = 1;
      std::vector<Widget> toggles;
      manager_list1 = CreateManagerWindow(ManagerTitle(titleFormat, name, count), item_list1,
                                          layout, CancelSelectSecondary, &toggles);
      watch = toggles.front();
     }

   void DefgenericMethodCallback(Widget, XtPointer list, XtPointer)
     {
      OpenSecondary((Widget) list, &defmethodmanager_flag, IntGetDefmethodList,
                    "%s Defmethod Manager - %d Items", methodLayout);
     }

   void DefclassMessageHandlersCallback(Widget, XtPointer list, XtPointer)
     {
      OpenSecondary((Widget) list, &defmessagehandler_flag, IntGetDefmessgHndlerList,
                    "%s Defmessage-Handler Manager - %d Items", handlerLayout);
     }

   /********************************/
   /* The kinds                    */
   /********************************/

   const managerKind defruleManager =
     {
      &defrulemanager_flag, IntGetDefruleLis, EnvFindDefrule,
      "Defrule Manager - %d Items", "Defrule Manager - %d Items",
      { { { "Remove", DefruleRemoveCallback }, { "Refresh", DefruleRefreshCallback },
          { "Matches", DefruleMatchesCallback }, { "Pprint", DefrulePprintCallback } },
        { { "Breakpoint", DefruleBreakPointCallback },
          { "Watch Activation", DefruleActivationCallback },
          { "Watch Firing", DefruleFiringsCallback } },
        false, DefruleMngrCheckboxesCallback }
     };

   const managerKind deffactsManager =
     {
      &deffactsmanager_flag, IntGetFactList, EnvFindDeffacts,
      "Deffacts Manager - %d Items", "Deffacts Manager - %d Items",
      { { { "Remove", DeffactsRemove }, { "Pprint", DeffactsPprint } }, {}, false, nullptr }
     };

   const managerKind deftemplateManager =
     {
      &deftemplatemanager_flag, IntGetDeftemplateList, EnvFindDeftemplate,
      "Deftemplate Manager - %d Items", "Deftemplate Manager - %d Items",
      { { { "Remove", DeftemplateRemove }, { "Pprint", DeftemplatePprint } },
        { { "Watch", DeftemplateWatchCallback } }, false, DeftemplateMngrCheckboxCallback }
     };

   const managerKind deffunctionManager =
     {
      &deffunctionmanager_flag, IntGetDeffunctionList, EnvFindDeffunction,
      "Deffunction Manager -  %d Items", "Deffunction Manager - %d Items",
      { { { "Remove", DeffunctionRemoveCallback }, { "Pprint", DeffunctionPprintCallback } },
        { { "Watch", DeffunctionWatchCallback } }, true, DeffunctionMngrCheckboxCallback }
     };

   const managerKind defglobalManager =
     {
      &defglobalmanager_flag, IntGetDefglobalList, EnvFindDefglobal,
      "Defglobal Manager - %d Items", "Defglobal Manager - %d Items",
      { { { "Remove", DefglobalRemoveCallback }, { "Pprint", DefglobalPprintCallback } }, {},
        false, nullptr }
     };

   const managerKind defgenericManager =
     {
      &defgenericmanager_flag, IntGetDefgenericList, EnvFindDefgeneric,
      "Defgeneric Manager - %d Items", "Defgeneric Manager - %d Items",
      { { { "Remove", DefgenericRemoveCallback }, { "Pprint", DefgenericPprintCallback },
          { "Methods...", DefgenericMethodCallback } },
        { { "Watch", DefgenericWatchCallback } }, true, DefgenericMngrCheckBoxCallback }
     };

   const managerKind definstancesManager =
     {
      &definstancesmanager_flag, IntGetDefinstancesList, EnvFindDefinstances,
      "Definstance Manager - %d Items", "Definstances Manager - %d Items",
      { { { "Remove", DefinstancesRemoveCallback }, { "Pprint", DefinstancesPprintCallback } }, {},
        false, nullptr }
     };

   const managerKind defclassManager =
     {
      &defclassmanager_flag, IntGetDefclassList, EnvFindDefclass,
      "Defclass Manager - %d Items", "Defclass Manager - %d Items",
      { { { "Remove", DefclassRemoveCallback }, { "Describe", DefclassDescribeCallback },
          { "Browse", DefclassBrowseCallback }, { "Pprint", DefclassPprintCallback },
          { "Message Handlers...", DefclassMessageHandlersCallback } },
        { { "Watch Instances", WatchInstancesCallback }, { "Watch Slots", WatchSlotCallback } },
        false, DefclssMngrChckbxCallback }
     };

   const managerKind agendaManager =
     {
      &agendamanager_flag, IntGetAgendaList, nullptr,
      "Agenda Manager - %d Items", "Agenda Manager - %d Items",
      { { { "Remove", AgendaRemove }, { "Fire", AgendaFire } }, {}, false, nullptr }
     };

   /********************************/
   /* The module selector          */
   /********************************/

   int IntGetModuleList(std::vector<std::string> &names)
     {
      void *theEnv = GetCurrentEnvironment();
      names.clear();
      for (void *module = EnvGetNextDefmodule(theEnv, nullptr); module != nullptr;
           module = EnvGetNextDefmodule(theEnv, module))
        { names.push_back(EnvGetDefmoduleName(theEnv, module)); }
      return (int) names.size();
     }

   /* The selector marks the entry of the current module, the first one of
      that name; none when the current module is not listed. */
   void MarkCurrentModule(Widget list)
     {
      String *names = nullptr;
      int count = 0;
      XtVaGetValues(list, XtNlist, &names, XtNnumberStrings, &count, nullptr);
      std::string current = CurrentModuleName(GetCurrentEnvironment());
      for (int i = 0; i < count; i++)
        {
         if (current == names[i])
           {
            XawListHighlight(list, i);
            return;
           }
        }
      XawListUnhighlight(list);
     }

   /* A module chosen becomes current while the shell waits for a command;
      a module that no longer exists (a clear came since the list was made)
      changes nothing. The mark stays on the current module. */
   void DefmoduleSelectCallback(Widget, XtPointer clientData, XtPointer callData)
     {
      Widget list = (Widget) clientData;
      XawListReturnStruct *chosen = (XawListReturnStruct *) callData;
      void *theEnv = GetCurrentEnvironment();
      struct defmodule *module = EnvFindDefmodule(theEnv, chosen->string);
      if ((module != nullptr) && CommandAllowed())
        {
         EnvSetCurrentModule(theEnv, module);
         quit_get_event = 1;
        }
      MarkCurrentModule(list);
     }

   void DoneSelectDefmoduleCallback(Widget w, XtPointer, XtPointer)
     {
      DestroyPopup(ShellOf(w));
     }

   void CloseSelector(Widget shell, XtPointer, XtPointer)
     {
      DestroyPopup(shell);
     }

   /* The names live as long as the selector's window. */
   void FreeModuleList(Widget, XtPointer clientData, XtPointer)
     {
      delete (shownList *) clientData;
     }
  }

Widget GetManagerList()
  {
   return manager_list;
  }

int RefreshMngrList()
  {
   if (manager_list != nullptr) RefreshPrimary();
   else list_change = 0;
   if (manager_list1 != nullptr) RefreshSecondary();
   else list1_change = 0;
   return 0;
  }

int ManagerWindowOpen()
  {
   return (manager_list != nullptr) || (manager_list1 != nullptr);
  }

void ModuleCallback(Widget, XtPointer, XtPointer)
  {
   shownList *moduleList = new shownList;
   if (IntGetModuleList(moduleList->names) == 0) moduleList->names.push_back("");
   moduleList->Point();

   Widget shell = XtVaCreatePopupShell("Defmodule", topLevelShellWidgetClass, toplevel, nullptr);
   XtAddCallback(shell, XtNdestroyCallback, FreeModuleList, moduleList);
   Widget form = XtVaCreateManagedWidget("manager_form", formWidgetClass, shell, nullptr);
   Widget viewport = XtVaCreateManagedWidget("manager_viewport", viewportWidgetClass, form,
                                             XtNallowHoriz, True, XtNallowVert, True, nullptr);
   Widget list = XtVaCreateManagedWidget("manager_list", listWidgetClass, viewport,
                                         XtNlist, moduleList->pointers.data(),
                                         XtNnumberStrings, (int) moduleList->names.size(), nullptr);
   XtAddCallback(list, XtNcallback, DefmoduleSelectCallback, list);
   Widget done = XtVaCreateManagedWidget("managerButton", commandWidgetClass, form,
                                         XtNlabel, "Done", XtNfromHoriz, viewport, nullptr);
   XtAddCallback(done, XtNcallback, DoneSelectDefmoduleCallback, moduleList);
   SetWindowClose(shell, CloseSelector, nullptr);
   XtPopup(shell, XtGrabNonexclusive);
   MarkCurrentModule(list);
  }

void DefruleManagerCallback(Widget, XtPointer, XtPointer) { OpenManager(defruleManager); }
void DeffactManagerCallback(Widget, XtPointer, XtPointer) { OpenManager(deffactsManager); }
void DeftemplateManagerCallback(Widget, XtPointer, XtPointer) { OpenManager(deftemplateManager); }
void DeffunctionManagerCallback(Widget, XtPointer, XtPointer) { OpenManager(deffunctionManager); }
void DefglobalManagerCallback(Widget, XtPointer, XtPointer) { OpenManager(defglobalManager); }
void DefgenericManagerCallback(Widget, XtPointer, XtPointer) { OpenManager(defgenericManager); }
void DefclassManagerCallback(Widget, XtPointer, XtPointer) { OpenManager(defclassManager); }
void DefinstancesManagerCallback(Widget, XtPointer, XtPointer) { OpenManager(definstancesManager); }
void AgendaManagerCallback(Widget, XtPointer, XtPointer) { OpenManager(agendaManager); }
