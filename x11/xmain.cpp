/*
 * The windowed shell's entry point: the main window (the menu bar, a title
 * line and the dialog window in which commands are typed and all output is
 * shown), then the environment, the front end's joint with it, the console
 * options and the command loop, which owns the process until it ends
 * through a router exit.
 */

#include <X11/Intrinsic.h>
#include <X11/StringDefs.h>
#include <X11/Shell.h>
#include <X11/Xaw/AsciiText.h>
#include <X11/Xaw/Form.h>
#include <X11/Xaw/Label.h>
#include <X11/Xaw/Paned.h>

#include "vorte.h"
#include "xmenu.h"
#include "xmenu_file.h"
#include "xvorte.h"
#include "xvortetext.h"

namespace
  {
   // Xt uses this list only when it finds no application defaults for the class, so the shell must
   // be usable with these values alone. The nullptr ends the list. In the translations, the
   // doubled backslash leaves a backslash and an n in the string, which the resource manager turns
   // into the line break that must follow #override. The action names there must match those in
   // actionTable.
   String fallback_resources[] =
     {
      "*allowHoriz:                 True",
      "*allowVert:                  True",
      "*borderWidth:                4",
      "*lineWidth:                  4",
      "*defaultColumns:             1",
      "*forceColumns:               True",
      "*showGrip:                   off",
      "*MenuButton.width:           75",
      "*MenuButton3D.width:           75",
      "*watchButton.width:          75",
      "*Form.file_dialog*translations:   #override \\n <Key>Return: DialogReturn(client_data)",
      "*Form.match_dialog*translations:  #override \\n <Key>Return: MatchDialogReturnD(client_data)",
      "*Form.match_editor*translations:  #override \\n <Key>Return: MatchDialogReturnE(client_data)",
      "*manager_viewport.height:    300",
      "*manager_viewport.width:     300",
      "*manager_form.Command.width: 150",
      "*Paned*internalBorderWidth:  0",
      nullptr
     };

   // Links the action names used in the translations above to functions. The word client_data in
   // those translations reaches the function as a plain string in params, not as a widget or
   // pointer.
   XtActionsRec actionTable[] =
     {
      { "DialogReturn", DialogReturn },
      { "MatchDialogReturnD", MatchDialogReturnD },
      { "MatchDialogReturnE", MatchDialogReturnE }
     };

   /* The check mark of menu entries, 11 by 11. */
   const unsigned char checker_bits[] =
     {
      0x00, 0x00, 0x00, 0x04, 0x00, 0x06, 0x00, 0x03, 0x80, 0x01, 0xc3, 0x00,
      0x66, 0x00, 0x3c, 0x00, 0x18, 0x00, 0x00, 0x00, 0x00, 0x00
     };

   /* The logo, 30 by 27: a V in a frame. */
   const unsigned char vorte_logo_bits[] =
     {
      0xff, 0xff, 0xff, 0x3f, 0x01, 0x00, 0x00, 0x20, 0x01, 0x00, 0x00, 0x20,
      0x1d, 0x00, 0xe0, 0x2e, 0x19, 0x00, 0x60, 0x26, 0x31, 0x00, 0x30, 0x23,
      0x31, 0x00, 0x30, 0x23, 0x61, 0x00, 0x18, 0x21, 0x61, 0x00, 0x18, 0x21,
      0xc1, 0x00, 0x8c, 0x20, 0xc1, 0x00, 0x8c, 0x20, 0x81, 0x01, 0x46, 0x20,
      0x81, 0x01, 0x46, 0x20, 0x01, 0x03, 0x23, 0x20, 0x01, 0x03, 0x23, 0x20,
      0x01, 0x86, 0x11, 0x20, 0x01, 0x86, 0x11, 0x20, 0x01, 0xcc, 0x08, 0x20,
      0x01, 0xcc, 0x08, 0x20, 0x01, 0x78, 0x04, 0x20, 0x01, 0x78, 0x04, 0x20,
      0x01, 0x30, 0x02, 0x20, 0x01, 0x30, 0x02, 0x20, 0x01, 0x00, 0x00, 0x20,
      0x01, 0x00, 0x00, 0x20, 0x01, 0x00, 0x00, 0x20, 0xff, 0xff, 0xff, 0x3f
     };

   /* Closing the main window from the window manager asks as Quit does. */
   void CloseMainWindow(Widget, XtPointer, XtPointer)
     {
      // QuitCallback only opens a confirmation, so the window stays until Quit or Restart is
      // chosen. It ignores its widget argument, and dialog_text merely fills the place.
      QuitCallback(dialog_text, nullptr, nullptr);
     }

   void CreateBitmaps()
     {
      // The bitmaps are made on the root window because toplevel is not realized yet and has no
      // window of its own. They must exist before the menu bar is built, since the logo button
      // takes vorte_logo when it is created.
      Display *display = XtDisplay(toplevel);
      Window root = RootWindowOfScreen(XtScreen(toplevel));
      // The sizes must agree with the tables, whose rows are padded to whole bytes: 11 bits take 2
      // bytes, so 11 rows make 22 bytes, and 30 bits take 4, so 27 rows make 108.
      checker = XCreateBitmapFromData(display, root, (const char *) checker_bits, 11, 11);
      vorte_logo = XCreateBitmapFromData(display, root, (const char *) vorte_logo_bits, 30, 27);
     }

   void CreateMainWindow()
     {
      // The pane stacks its children in order of creation, so the order of the calls below puts
      // the menu bar on top, then the title line, then the dialog window.
      dialog = XtVaCreateManagedWidget("dialog", panedWidgetClass, toplevel, nullptr);
      CreatePullDownMenus(dialog);
      XtVaCreateManagedWidget("menu", labelWidgetClass, dialog,
                              XtNlabel, "Xvorte - The VORTE Developers", nullptr);
      dialog_form = XtVaCreateManagedWidget("dialog_form", formWidgetClass, dialog, nullptr);
      dialog_text = XtVaCreateManagedWidget("dialog_text", asciiTextWidgetClass, dialog_form,
                                            XtNheight, 500, XtNwidth, 600,
                                            XtNeditType, XawtextEdit, XtNtype, XawAsciiString,
                                            XtNscrollHorizontal, XawtextScrollNever,
                                            XtNscrollVertical, XawtextScrollWhenNeeded,
                                            XtNwrap, XawtextWrapWord,
                                            XtNresize, XawtextResizeNever, nullptr);
      // Overriding replaces only the bindings for the events named in the table and keeps the text
      // widget's other ones.
      XtOverrideTranslations(dialog_text, XtParseTranslationTable(xvorte_translation1));
      // Keys typed anywhere in the form go to the text, wherever the pointer is within it.
      XtSetKeyboardFocus(dialog_form, dialog_text);
      XtRealizeWidget(toplevel);
      SetWindowClose(toplevel, CloseMainWindow, nullptr);
     }
  }

int main(int argc, char *argv[])
  {
   // Xt takes the options it knows, such as -display, out of argc and argv, so RerouteStdin below
   // sees only what is left.
   toplevel = XtAppInitialize(&app_con, "Xvorte", nullptr, 0, &argc, argv, fallback_resources,
                              nullptr, 0);
   // Both tables are registered before a widget is realized, because Xt resolves action names when
   // it binds translations.
   XtAppAddActions(app_con, actionTable, XtNumber(actionTable));
   XtAppAddActions(app_con, VorteTxtActsTable, VorteTxtActsTableCount);
   CreateBitmaps();
   CreateMainWindow();

   InitializeEnvironment();
   InitializeInterface();
   void *theEnv = GetCurrentEnvironment();
   RerouteStdin(theEnv, argc, argv);
   CommandLoop(theEnv);
   // Reached only if the command loop returns, hence the non-zero status.
   return 1;
  }

/* The shell registers no functions of its own. */
void UserFunctions(void)
  {
  }

void EnvUserFunctions(void *)
  {
  }
