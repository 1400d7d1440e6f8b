#ifndef XVORTE_XVORTE_H
#define XVORTE_XVORTE_H

/*
 * The windowed shell's joint with the core: the process-wide X state that
 * every module of the front end shares (one main window, the current
 * environment), the logical-name table, the router "wvorte" that shows the
 * core's output and serves reads of "stdin" from the X event queue, and the
 * event function that the command loop calls while it waits for a command.
 *
 * Output for the dialog window is gathered and written to the widget in
 * one piece whenever the front end is about to look at events (and at
 * least every few hundredths of a second while output streams), so that a
 * program printing many lines does not redraw the window for each one.
 */

#include <string>
#include <vector>

#include <X11/Intrinsic.h>
#include <X11/StringDefs.h>

/* The X state shared by the front end. */
extern XtAppContext app_con;
extern Widget toplevel;
extern Widget dialog;
extern Widget dialog_form;
extern Widget dialog_text;
extern XEvent event;
extern KeySym keysym;
extern XComposeStatus compose_status;
extern Pixmap checker;
extern Pixmap vorte_logo;

#define FILE_ITEM_COUNT 7
#define EXEC_ITEM_COUNT 5
extern Widget FileItemWidgets[FILE_ITEM_COUNT];
extern Widget ExecItemWidgets[EXEC_ITEM_COUNT];
extern Widget defrule_manager, deffact_manager, deftemplate_manager, deffunction_manager,
              defglobal_manager, defgeneric_manager, definstances_manager, defclass_manager,
              agenda_manager;

/* Input state: quit_get_event ends the event function's wait so that the
   command loop looks at the command string; send_to_vorte marks a paste
   begun by the middle button in the dialog window, whose text also goes to
   the command string; periodicChecking is set while the periodic function
   dispatches events during execution. */
extern char quit_get_event;
extern char send_to_vorte;
extern char periodicChecking;

/* The logical-name table: 15 buckets of names that the router answers. */
struct logname
  {
   char *name;
   struct logname *next;
  };

#define LOG_TABLE_SIZE 15

int InitalizeLogTable();
void ReleaseLogTable();
struct logname *LogInsert(const char *name);
struct logname *LogLookup(const char *name);
int GetHashValue(const char *name, int size);

/* The router operations, in the form without environment argument. */
int XvorteQuery(const char *logicalName);
int XvortePrint(const char *logicalName, const char *text);
int XvorteGetc(const char *logicalName);
int XvorteUngetc(int ch, const char *logicalName);
int XvorteExit(int exitCode);

/* Ends the process after a failure of the front end itself (a router or
   the logical-name table that cannot be made): the same tear-down as
   XvorteExit, but with a non-zero exit status. */
[[noreturn]] void XvorteFail();

void InitializeInterface();
int GetEvent(void *theEnv);
/* Whether the shell waits for a command: an event of the event function's
   own wait is being handled, not one that a running command, a batch, a
   load or a read of "stdin" dispatches. Only then does anything reach the
   command string (typing, pastes, completions, the commands of menus,
   keys, dialogs and managers) or act like a typed command (a load from an
   editor): at any other moment the command string belongs to the command
   loop, which may be reading a batch's next command into it. */
int ShellWaitsForCommand();

int set_vorte_command(int value);
int get_vorte_command();

/* Output of the dialog window: what the router has gathered goes into the
   widget; DiscardDialogOutput drops it (the window is being emptied). */
void FlushDialogOutput();
void DiscardDialogOutput();

/* Text widget helpers. AppendText inserts a text literally at the end of a
   text widget and puts the insertion point behind it; it answers FALSE
   when the widget refused the text. MoveEndOfFile puts the insertion point
   of the widget at the end of its text. */
int AppendText(Widget text, const char *str, long length);
/* Inserts a text at the insertion point and puts the insertion point
   behind it; FALSE when the widget refused it. */
int InsertText(Widget text, const char *str, long length);
void MoveEndOfFile(Widget text);
/* The text of a widget from one position to another. */
std::string ReadText(Widget text, long from, long to);

/* A list shown by a list widget: the names and the NULL-terminated array
   of pointers into them that the widget holds. */
struct shownList
  {
   std::vector<std::string> names;
   std::vector<String> pointers;

   void Point()
     {
      pointers.clear();
      for (const std::string &name : names) pointers.push_back(name.c_str());
      pointers.push_back(nullptr);
     }
  };

/* The nearest shell at or above a widget: the popup that holds it. */
Widget ShellOf(Widget w);
/* A window manager's request to close the shell runs the callback (with
   the shell as widget), as the window's own close button would. */
void SetWindowClose(Widget shell, XtCallbackProc onClose, XtPointer clientData);
/* Puts the check mark in the left margin of a menu entry, or takes it away. */
void SetCheckMark(Widget entry, int on);

/* Starts an outside program through the command processor without waiting. */
void StartProgram(const std::string &commandLine);
/* The command that starts one of this system's programs: the one beside
   the running program when there is one (quoted for the command
   processor), else the name alone, found through PATH. */
std::string ProgramCommand(const char *programName);

#endif
