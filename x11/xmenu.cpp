/*
 * The menu bar, the about box, confirmations and the acceptance of the file
 * selection dialog. Entries that run commands never call the engine: they
 * put a whole command into the command string and echo it, so that the
 * command loop runs it as if it had been typed.
 */

#include "xmenu.h"

#include <string>

#include <X11/Shell.h>
#include <X11/Xaw/Command.h>
#include <X11/Xaw/Dialog.h>
#include <X11/Xaw/Form.h>
#include <X11/Xaw/List.h>
#include <X11/Xaw/MenuButton.h>
#include <X11/Xaw/SimpleMenu.h>
#include <X11/Xaw/SmeBSB.h>
#include <X11/Xaw/SmeLine.h>

#include "vorte.h"
#include "xedit.h"
#include "xmenu_exec.h"
#include "xmenu_file.h"
#include "xmenu_opt.h"
#include "xmenu_watch.h"
#include "xmenu_wind.h"
#include "xvorte.h"

namespace
  {
   /* One menu entry; a NULL label is a separator line. */
   struct menuItem
     {
      // Serves as the widget's name and, as no label resource is set, as the text shown. A key
      // such as ^V in it is only text and binds nothing.
      const char *label;
      XtCallbackProc callback;
      // Where CreateMenu leaves the entry's widget so that other code can mark or enable it later;
      // nullptr when nobody needs it.
      Widget *store;
      // Space in pixels before the label; 15 leaves room for the check mark, which is 11 wide.
      int leftMargin;
      // False shows the entry greyed, and it cannot be chosen until it is made sensitive.
      Boolean sensitive;
     };

   // CreateMenu looks only at the null label, so the other members of a separator are not used.
   const menuItem LINE = { nullptr, nullptr, nullptr, 0, True };

   // The slots of FileItemWidgets do not follow the rows: separators take none and Dribble has its
   // own variable, so Save Binary, in the ninth row, is slot 5. Inserting an entry must not
   // renumber the others unless the users of the array change too.
   const menuItem fileMenu[] =
     {
      { "Edit...         ^V", EditCallback, &FileItemWidgets[0], 15, True },
      { "Complete...     ^C", CompletionDialogCallback, &FileItemWidgets[1], 15, True },
      LINE,
      { "Load...         ^L", LoadRulesCallback, &FileItemWidgets[2], 15, True },
      { "Load Batch...", LoadBatchCallback, &FileItemWidgets[3], 15, True },
      { "Load Binary...", LoadBinaryCallback, &FileItemWidgets[4], 15, True },
      { "Dribble...      ^D", DribbleCallback, &file_dribble, 15, True },
      LINE,
      { "Save Binary...", SaveBinaryCallback, &FileItemWidgets[5], 15, True },
      LINE,
      { "Quit            ^Q", QuitCallback, &FileItemWidgets[6], 15, True }
     };

   const menuItem executionMenu[] =
     {
      { "Reset        ^E", ResetCallback, &ExecItemWidgets[0], 0, True },
      { "Run          ^R", RunCallback, &ExecItemWidgets[1], 0, True },
      { "Step         ^T", StepCallback, &ExecItemWidgets[2], 0, True },
      { "Watch...", WatchWindow, nullptr, 0, True },
      { "Options...", OptionsWindow, nullptr, 0, True },
      LINE,
      { "Clear VORTE  ^K", ClearVORTECallback, &ExecItemWidgets[3], 0, True },
      { "Clear Window ^N", ClearScreenCallback, &ExecItemWidgets[4], 0, True }
     };

   // The eight construct managers start insensitive, and their widgets are stored so that they can
   // be enabled later. Module and the agenda manager can be chosen from the start.
   const menuItem browseMenu[] =
     {
      { "Module...", ModuleCallback, nullptr, 0, True },
      LINE,
      { "Defrule Manager...", DefruleManagerCallback, &defrule_manager, 15, False },
      { "Deffacts Manager...", DeffactManagerCallback, &deffact_manager, 15, False },
      { "Deftemplates Manager...", DeftemplateManagerCallback, &deftemplate_manager, 15, False },
      { "Deffunction Manager...", DeffunctionManagerCallback, &deffunction_manager, 15, False },
      { "Defglobal Manager...", DefglobalManagerCallback, &defglobal_manager, 15, False },
      { "Defgeneric Manager...", DefgenericManagerCallback, &defgeneric_manager, 15, False },
      { "Defclass Manager...", DefclassManagerCallback, &defclass_manager, 15, False },
      { "Definstances Manager...", DefinstancesManagerCallback, &definstances_manager, 15,
        False },
      { "Agenda Manager...", AgendaManagerCallback, &agenda_manager, 15, True }
     };

   const menuItem windowsMenu[] =
     {
      { "Facts Window", FactsWindowCallback, &facts_window, 15, True },
      { "Agenda Window", AgendaWindowCallback, &agenda_window, 15, True },
      { "Instances Window", InstancesWindowCallback, &instances_window, 15, True },
      { "Global Window", GlobalsWindowCallback, &globals_window, 15, True },
      { "Focus Window", FocusWindowCallback, &focus_window, 15, True },
      LINE,
      { "All Windows", AllWindowsCallback, nullptr, 15, True },
      { "None", NoWindowsCallback, nullptr, 15, True },
      LINE,
      { "Command Line VORTE ^Z", CommandLineVORTECallback, nullptr, 15, True },
      { "Color Utility", ColorUtilityCallback, nullptr, 15, True }
     };

   // The final nullptr is required, since PopupLineList passes no count and the list widget counts
   // lines up to it. Empty strings are blank lines and do not end the list.
   const char *about_info[] =
     {
      "XVORTE for VORTE version 6.0",
      "",
      "The VORTE Developers",
      "",
      "The windowed shell:",
      "  dialog window, menus, status windows,",
      "  dialogs, construct managers, editors",
      "",
      "The core:",
      "  rules, objects and procedures",
      "",
      "Choose any line to close this box.",
      "",
      nullptr
     };

   /* The most recently made button of the bar, the left neighbour of the
      next one. */
   Widget button;
   Widget button_form;

   /* A menu button right of the last button of the bar, and its menu. */
   void CreateMenu(Widget parent, const char *label, const menuItem *items, int count)
     {
      // The argument still holds the previous button when the call is made, and the assignment
      // then makes the new one the neighbour for the next call. Starting from the logo, this
      // chains File, Execution, Browse and Windows from left to right.
      button = XtVaCreateManagedWidget("button", menuButtonWidgetClass, parent,
                                       XtNlabel, label, XtNfromHoriz, button, nullptr);
      // The name matters: a menu button looks up its popup by name, and "menu" is the default it
      // looks for.
      Widget menu = XtVaCreatePopupShell("menu", simpleMenuWidgetClass, button, nullptr);
      for (int i = 0; i < count; i++)
        {
         const menuItem &item = items[i];
         if (item.label == nullptr)
           {
            XtVaCreateManagedWidget("line", smeLineObjectClass, menu, nullptr);
            continue;
           }
         Widget entry = XtVaCreateManagedWidget(item.label, smeBSBObjectClass, menu,
                                                XtNleftMargin, item.leftMargin,
                                                XtNsensitive, item.sensitive, nullptr);
         // Entries get no client data, so a callback shared by several entries could not tell them
         // apart by it.
         XtAddCallback(entry, XtNcallback, item.callback, nullptr);
         if (item.store != nullptr) *item.store = entry;
        }
     }

   // The entries are counted here, where the table is still an array; inside CreateMenu it is only
   // a pointer.
   void CreateFileMenu(Widget parent)
     { CreateMenu(parent, "File", fileMenu, XtNumber(fileMenu)); }

   void CreateExecutionMenu(Widget parent)
     { CreateMenu(parent, "Execution", executionMenu, XtNumber(executionMenu)); }

   void CreateBrowseMenu(Widget parent)
     { CreateMenu(parent, "Browse", browseMenu, XtNumber(browseMenu)); }

   void CreateWindowsMenu(Widget parent)
     { CreateMenu(parent, "Windows", windowsMenu, XtNumber(windowsMenu)); }

   void DestroyShellCallback(Widget shell, XtPointer, XtPointer)
     {
      DestroyPopup(shell);
     }
  }

void CreatePullDownMenus(Widget parent)
  {
   button_form = XtVaCreateManagedWidget("buttonForm", formWidgetClass, parent, nullptr);
   // The logo must be made before the menus, because CreateMenu places the first of them to the
   // right of whatever button holds.
   button = XtVaCreateManagedWidget("button", commandWidgetClass, button_form,
                                    XtNbitmap, vorte_logo, XtNinternalHeight, 0,
                                    XtNinternalWidth, 0, XtNshapeStyle, XawShapeOval,
                                    XtNborderWidth, 0, nullptr);
   XtAddCallback(button, XtNcallback, AboutXVORTE, nullptr);

   CreateFileMenu(button_form);
   CreateExecutionMenu(button_form);
   CreateBrowseMenu(button_form);
   CreateWindowsMenu(button_form);
  }

Widget CreateDialogShell(const char *name, Widget owner)
  {
   Widget shell = XtVaCreatePopupShell(name, topLevelShellWidgetClass,
                                       (owner != nullptr) ? owner : toplevel, nullptr);
   SetWindowClose(shell, DestroyShellCallback, nullptr);
   return shell;
  }

void DestroyPopup(Widget shell)
  {
   // Xt puts off the real destruction until the event being dispatched has been handled. A
   // button's callback may therefore destroy the shell it sits in and still use its own widget, as
   // MenuFunc does when it passes w to EditNewFile afterwards.
   XtPopdown(shell);
   XtDestroyWidget(shell);
  }

void PopupLineList(const char *shellName, const char *formName, int columns, const char *const *lines)
  {
   Widget shell = CreateDialogShell(shellName);
   Widget form = XtVaCreateManagedWidget(formName, formWidgetClass, shell, XtNdefaultDistance, 0, nullptr);
   // The list widget keeps the pointer to the lines instead of copying them, so they must outlive
   // the popup; about_info is static.
   Widget list = XtVaCreateManagedWidget("menu", listWidgetClass, form, XtNborderWidth, 0,
                                         XtNdefaultColumns, columns, XtNforceColumns, True,
                                         XtNlist, lines, nullptr);
   // The form is passed because CancelPopupSelect destroys the parent of its client data, here the
   // shell.
   XtAddCallback(list, XtNcallback, CancelPopupSelect, form);
   XtPopup(shell, XtGrabNone);
  }

void AboutXVORTE(Widget, XtPointer, XtPointer)
  { PopupLineList("About XVORTE", "about_form", 1, about_info); }

void CancelPopupSelect(Widget, XtPointer clientData, XtPointer)
  {
   // The client data must be a direct child of the shell; for a widget deeper down, XtParent would
   // yield an inner container instead of the popup.
   DestroyPopup(XtParent((Widget) clientData));
  }

void PopdownSelect(Widget, XtPointer clientData, XtPointer)
  {
   // The shell and its contents are kept, so the same dialog can be popped up again.
   XtPopdown(XtParent((Widget) clientData));
  }

void Confirm(const char *question, const confirmButton *buttons, int count)
  {
   Widget shell = CreateDialogShell("Confirmation");
   Widget confirm = XtVaCreateManagedWidget("confirm", dialogWidgetClass, shell,
                                            XtNlabel, question, XtNicon, vorte_logo, nullptr);
   // The array is read completely before Confirm returns, so callers can pass a local one. Each
   // callback receives the dialog, whose parent is the shell, which is what CancelPopupSelect
   // expects.
   for (int i = 0; i < count; i++)
     { XawDialogAddButton(confirm, buttons[i].name, buttons[i].callback, confirm); }
   // This does not wait for an answer: Confirm returns at once and the chosen button's callback
   // carries on later.
   XtPopup(shell, XtGrabNonexclusive);
  }

/* The typed name is taken relative to the directory shown, unless it is an
   absolute name. */
void MenuFunc(Widget w, XtPointer clientData, XtPointer callData)
  {
   // Whether w is the SELECT button or the text field in which Return was pressed, its parent is
   // the dialog.
   Widget fileDialog = XtParent(w);
   // The name is copied because the dialog that owns the text is destroyed below. An empty name
   // leaves the dialog open for another try.
   std::string value = XawDialogGetValueString(fileDialog);
   if (value.empty()) return;

   // With path "/tmp/", the name "a.txt" becomes "/tmp/a.txt", while "/etc/b" stays as it is.
   std::string fullName = FullFileName(value);
   MoveEndOfFile(dialog_text);

   // file_item was set by the menu entry that opened the dialog; the dialog itself does not know
   // its purpose.
   switch (file_item)
     {
      case FILE_ITEM_EDIT:
        DestroyPopup(ShellOf(w));
        // EditNewFile gets the widget instead of fullName, as it finds the file name through the
        // dialog that is the parent of w.
        EditNewFile(w, clientData, callData);
        break;
      case FILE_ITEM_BATCH:
        DestroyPopup(ShellOf(w));
        LoadBatch(fullName);
        break;
      case FILE_ITEM_BINARY_LOAD:
        DestroyPopup(ShellOf(w));
        LoadBinary(fullName);
        break;
      case FILE_ITEM_LOAD_FACTS:
        DestroyPopup(ShellOf(w));
        LoadTheFacts(fullName);
        break;
      case FILE_ITEM_LOAD_CONSTRUCTS:
        DestroyPopup(ShellOf(w));
        LoadRules(fullName);
        break;
      case FILE_ITEM_DRIBBLE_ON:
        DestroyPopup(ShellOf(w));
        IntDribbleOn(fullName);
        break;
      case FILE_ITEM_BINARY_SAVE:
      case FILE_ITEM_SAVE_FACTS:
      case FILE_ITEM_SAVE_CONSTRUCTS:
        // IntSave reads the name from the dialog again, uses it as typed instead of fullName, and
        // destroys the shell itself, so there is no DestroyPopup here.
        IntSave(w, clientData, callData);
        break;
      default:
        break;
     }
  }

void DialogReturn(Widget w, XEvent *, String *params, Cardinal *)
  {
   // The params are the action's strings, not the dialog that the SELECT button supplies as client
   // data. MenuFunc only passes them on and finds the dialog through w.
   MenuFunc(w, (XtPointer) params, nullptr);
  }
