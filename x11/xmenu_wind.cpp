/*
 * Status windows, their refresh, the periodic function, the two outside
 * programs of the Windows menu, and the Browse menu's sensitivity.
 *
 * A status window is created at its first opening and lives until the
 * process ends; closing only pops it down. Its text is rebuilt whole, so it
 * is rebuilt only when the core's changed flag of its kind is set or the
 * current module changed: on every wait for a command, and during
 * execution at most a few times a second.
 */

#include "xmenu_wind.h"

#include <cstring>
#include <ctime>
#include <string>

#include <X11/Shell.h>
#include <X11/Xaw/AsciiText.h>
#include <X11/Xaw/Form.h>

#include "vorte.h"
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
        EnvGetAgendaChanged, EnvSetAgendaChanged, ListAgenda, nullptr, nullptr, nullptr },
      { "Facts Window", "Fact Window", "facts_form", "facts_text", "xfacts",
        "Could not allocate xfacts router!\n", 250, HEIGHT_THIRD_PLUS, &facts_window,
        EnvGetFactListChanged, EnvSetFactListChanged, ListFacts, nullptr, nullptr, nullptr },
      { "Instances Window", "Instances Window", "instances_form", "instances_text", "xinstances",
        "Could not allocate xinstances router!\n", 250, HEIGHT_THIRD_PLUS, &instances_window,
        EnvGetInstancesChanged, EnvSetInstancesChanged, ListInstances, nullptr, nullptr, nullptr },
      { "Globals Window", "Globals Window", "globals_form", "globals_text", "xglobals",
        "Could not allocate xglobals router!\n", 250, HEIGHT_THIRD_PLUS, &globals_window,
        EnvGetGlobalsChanged, EnvSetGlobalsChanged, ListGlobals, nullptr, nullptr, nullptr },
      { "Focus Window", nullptr, "agenda_form", "focus_text", "xfocus",
        "Could not allocate xfocus router!\n", 150, WIDTH_HEIGHT_THIRD, &focus_window,
        EnvGetFocusChanged, EnvSetFocusChanged, ListFocus, nullptr, nullptr, nullptr }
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

   void Rebuild(int kind)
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
      else Create(kind);
      if (clearFlag) (*window.setChanged)(GetCurrentEnvironment(), FALSE);
      Rebuild(kind);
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
      Rebuild(kind);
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
   if (list_change || list1_change) RefreshMngrList();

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

/* No manager window exists in this version of the shell: no manager list
   is ever open, and the Browse entries open nothing. */
Widget GetManagerList()
  {
   return nullptr;
  }

int RefreshMngrList()
  {
   list_change = 0;
   list1_change = 0;
   return 0;
  }

void ModuleCallback(Widget, XtPointer, XtPointer) {}
void DefruleManagerCallback(Widget, XtPointer, XtPointer) {}
void DeffactManagerCallback(Widget, XtPointer, XtPointer) {}
void DeftemplateManagerCallback(Widget, XtPointer, XtPointer) {}
void DeffunctionManagerCallback(Widget, XtPointer, XtPointer) {}
void DefglobalManagerCallback(Widget, XtPointer, XtPointer) {}
void DefgenericManagerCallback(Widget, XtPointer, XtPointer) {}
void DefclassManagerCallback(Widget, XtPointer, XtPointer) {}
void DefinstancesManagerCallback(Widget, XtPointer, XtPointer) {}
void AgendaManagerCallback(Widget, XtPointer, XtPointer) {}
