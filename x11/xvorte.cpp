/*
 * The windowed shell's joint with the core: the logical-name table, the
 * router "wvorte", the event function and the shared X state. One thread
 * runs everything; the X event queue is read only by the event function
 * while the command loop waits, by the periodic function while the core
 * executes (xmenu_wind), and by the router while a function reads "stdin".
 */

#include "xvorte.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <X11/Xaw/SmeBSB.h>
#include <X11/Xaw/Text.h>
#include <X11/Xaw/TextSrc.h>

#include "vorte.h"
#include "xmenu_file.h"
#include "xmenu_wind.h"

// Output travels from the core through XvortePrint either straight into a status window's text or
// into a buffer that FlushDialogOutput empties into the dialog window. Input travels the other
// way: GetEvent dispatches X events until a handler sets quit_get_event, and XvorteGetc turns key
// presses into characters for a reading function. The logical-name table decides which names the
// router claims, so InitializeInterface fills it before adding the router. Exit requests and
// startup failures both end in EndProcess, which takes the router and the table down again.
XtAppContext app_con;
Widget toplevel;
Widget dialog;
Widget dialog_form;
Widget dialog_text;
// Shared by the wait loops of GetEvent and XvorteGetc: a read started from a dispatched event
// overwrites it, so its contents can't be relied on after a dispatch returns.
XEvent event;
KeySym keysym;
XComposeStatus compose_status;
Pixmap checker;
Pixmap vorte_logo;

Widget FileItemWidgets[FILE_ITEM_COUNT];
Widget ExecItemWidgets[EXEC_ITEM_COUNT];
Widget defrule_manager, deffact_manager, deftemplate_manager, deffunction_manager,
       defglobal_manager, defgeneric_manager, definstances_manager, defclass_manager,
       agenda_manager;

// GetEvent clears this on entry, so only a value set by something it dispatches ends the wait; one
// set earlier is lost.
char quit_get_event = 0;
char send_to_vorte = 0;
char periodicChecking = 0;

namespace
  {
   // Chained buckets that own their entries and the name copies. The handles below point into
   // these chains and dangle once ReleaseLogTable has run.
   struct logname *log_table[LOG_TABLE_SIZE];

   /* The entries the router tells apart by handle. */
   struct logname *xvorte_log;
   struct logname *stdin_log;
   struct logname *xagenda_log;
   struct logname *xfacts_log;
   struct logname *xinstances_log;
   struct logname *xglobals_log;
   struct logname *xfocus_log;

   /* Characters pushed back by the core, returned last pushed first. */
   const int UNGET_SIZE = 512;
   char unget_buf[UNGET_SIZE];
   // Both the number of characters held and the index of the next free slot of unget_buf.
   int char_counter = 0;

   int send_vorte_command = 1;

   /* 1 while the event function handles an event of its wait for a
      command; 1 while a read of "stdin" handles events. */
   char dispatchingForCommand = 0;
   char readingStdin = 0;

   /* Output gathered for the dialog window, and when the oldest part of it
      was gathered. */
   std::string pendingOutput;
   // Has a meaning only while pendingOutput is not empty; the first text put into an empty buffer
   // sets it.
   long pendingSince = 0;
   const long OUTPUT_FLUSH_MS = 40;

   // The monotonic clock keeps the flush interval right when the system time is changed. 5 s and
   // 250000000 ns give 5250.
   long MonotonicMilliseconds()
     {
      struct timespec now;
      clock_gettime(CLOCK_MONOTONIC, &now);
      return (long) now.tv_sec * 1000 + now.tv_nsec / 1000000;
     }

   /* A file opened by the open function keeps its output even under one
      of the window names. */
   int OpenedByOpen(void *theEnv, const char *logicalName)
     {
      for (struct fileRouter *file = FileRouterData(theEnv)->OpenFileList; file != nullptr;
           file = file->next)
        { if (std::strcmp(file->logicalName, logicalName) == 0) return TRUE; }
      return FALSE;
     }

   /* The exit function runs the exit operation of every router; the exit
      command ends the shell normally whatever status it was given, while
      any other caller (a system error, exhausted memory) is a failure whose
      status is kept. */
   int ExitCommandRunning(void *theEnv)
     {
      // No expression is being evaluated when this is NULL, so such a call counts as a failure and
      // keeps its status.
      struct expr *running = EvaluationData(theEnv)->EvaluatingExpression;
      return (running != nullptr) && (running->type == FUNCTION_CALL) &&
             (running->value == FindFunction(theEnv, "exit"));
     }

   // The order matters: the router goes before the widgets it prints into and before the table its
   // query function searches.
   [[noreturn]] void EndProcess(int status)
     {
      void *theEnv = GetCurrentEnvironment();
      EnvDribbleOff(theEnv);
      EnvDeleteRouter(theEnv, "wvorte");
      XtDestroyApplicationContext(app_con);
      ReleaseLogTable();
      std::exit(status);
     }

   /* The text widget of a status window name, or NULL for the others. */
   Widget StatusTextOf(struct logname *entry)
     {
      if (entry == xagenda_log) return StatusWindowText(AGENDA_WINDOW);
      if (entry == xfacts_log) return StatusWindowText(FACTS_WINDOW);
      if (entry == xinstances_log) return StatusWindowText(INSTANCES_WINDOW);
      if (entry == xglobals_log) return StatusWindowText(GLOBALS_WINDOW);
      if (entry == xfocus_log) return StatusWindowText(FOCUS_WINDOW);
      return nullptr;
     }

   // StatusTextOf answers NULL both for other names and for a status window not opened yet. This
   // test separates the two, so that XvortePrint drops text for an unopened window instead of
   // showing it in the dialog.
   int IsStatusName(struct logname *entry)
     {
      return (entry == xagenda_log) || (entry == xfacts_log) || (entry == xinstances_log) ||
             (entry == xglobals_log) || (entry == xfocus_log);
     }

   /* One key of the dialog window while a function reads "stdin": the
      character it yields, or -1 when it yields none. What is echoed or
      taken back in the window is exactly what the reader gets. */
   int ReadKey(XKeyEvent *keyEvent)
     {
      char ch[2] = { 0, 0 };
      int count = XLookupString(keyEvent, ch, 1, &keysym, &compose_status);
      void *theEnv = GetCurrentEnvironment();

      // Return is recognized by its keysym because X translates it to a carriage return, while the
      // reader is given a newline.
      if ((keysym == XK_Return) || (keysym == XK_Linefeed) || (keysym == XK_KP_Enter))
        {
         AppendText(dialog_text, "\n", 1);
         return '\n';
        }
      if ((keysym == XK_Delete) || (keysym == XK_BackSpace))
        {
         // Without typed input to take back the key does nothing; otherwise it would erase the
         // prompt or other output in front of the input.
         if (RouterData(theEnv)->CommandInputCount <= 0) return -1;
         // Gathered output must be in the widget before the last position is taken, or the
         // position would not be the real end of the text.
         FlushDialogOutput();
         XawTextPosition last = XawTextLastPosition(dialog_text);
         XawTextBlock nothing = { 0, 0, nullptr, XawFmt8Bit };
         // Replacing a range with an empty block deletes it: with last at 120, the character
         // between 119 and 120 goes.
         if (last > 0) XawTextReplace(dialog_text, last - 1, last, &nothing);
         MoveEndOfFile(dialog_text);
         return 8;
        }
      // Both the keysym and the character are checked because modifiers change only the latter:
      // Control with c has the keysym 0x63 but yields 0x03, which is refused.
      if ((keysym >= 0x20) && (keysym <= 0x7E) && (count == 1) &&
          ((unsigned char) ch[0] >= 0x20) && ((unsigned char) ch[0] <= 0x7E))
        {
         AppendText(dialog_text, ch, 1);
         return (signed char) ch[0];
        }
      return -1;
     }

   // Entries that were not created are NULL and are skipped.
   void SetItemsSensitive(Widget *items, int count, Boolean sensitive)
     {
      for (int i = 0; i < count; i++)
        { if (items[i] != nullptr) XtSetSensitive(items[i], sensitive); }
     }

   /* The record behind a window manager's close request. */
   struct closeAction
     {
      // Called with the shell, the stored client data and NULL call data, so a callback used here
      // must not read its call data.
      XtCallbackProc onClose;
      XtPointer clientData;
     };

   Atom DeleteWindowAtom(Display *display)
     {
      return XInternAtom(display, "WM_DELETE_WINDOW", False);
     }

   // Registered for nonmaskable events, so other kinds arrive here too; only a client message
   // whose first data item is the delete atom counts as a close request.
   void CloseRequested(Widget shell, XtPointer clientData, XEvent *theEvent, Boolean *)
     {
      if (theEvent->type != ClientMessage) return;
      if ((Atom) theEvent->xclient.data.l[0] != DeleteWindowAtom(XtDisplay(shell))) return;
      struct closeAction *action = (struct closeAction *) clientData;
      (*action->onClose)(shell, action->clientData, nullptr);
     }

   // Runs when the shell is destroyed, so the record lasts as long as the handler that uses it.
   void FreeCloseAction(Widget, XtPointer clientData, XtPointer)
     {
      delete (struct closeAction *) clientData;
     }

   // The protocol is a property of the X window, which an unrealized shell lacks; the map event
   // proves that the window exists. A later map sets the same list again.
   void AnnounceProtocol(Widget shell, XtPointer, XEvent *theEvent, Boolean *)
     {
      if (theEvent->type != MapNotify) return;
      Atom deleteWindow = DeleteWindowAtom(XtDisplay(shell));
      XSetWMProtocols(XtDisplay(shell), XtWindow(shell), &deleteWindow, 1);
     }

   /* Output gathered for the dialog window goes out at once when it is
      older than the flush interval, so that a long listing shows while it
      runs. */
   void GatherDialogOutput(const char *text)
     {
      // The age is checked only when text arrives. With text at 1000 ms, more at 1020 ms is held
      // and more at 1045 ms sends everything out; a remainder stays until some other call flushes
      // it.
      if (pendingOutput.empty()) pendingSince = MonotonicMilliseconds();
      pendingOutput.append(text);
      if (MonotonicMilliseconds() - pendingSince >= OUTPUT_FLUSH_MS) FlushDialogOutput();
     }

   /* A name of the shell's own directory: the program file of the running
      process. */
   std::string OwnDirectory()
     {
      std::string buffer(256, '\0');
      while (true)
        {
         ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
         if (length < 0) return "";
         // readlink neither terminates the name nor reports truncation, so a completely filled
         // buffer may hold a cut name. It is then doubled, 256 to 512 and so on, and read again.
         if ((size_t) length < buffer.size())
           {
            buffer.resize((size_t) length);
            break;
           }
         buffer.resize(buffer.size() * 2);
        }
      size_t slash = buffer.rfind('/');
      // The slash is kept so that a program name can be appended directly: /opt/x/prog gives
      // /opt/x/. An empty answer means the directory is unknown.
      return (slash == std::string::npos) ? "" : buffer.substr(0, slash + 1);
     }

   /* A text quoted for the command processor. */
   std::string ShellQuoted(const std::string &text)
     {
      std::string quoted = "'";
      for (char c : text)
        {
         // A single quote can't stand inside single quotes, so the quoting is closed, an escaped
         // quote added and the quoting reopened: it's becomes 'it'\''s'.
         if (c == '\'') quoted += "'\\''";
         else quoted += c;
        }
      return quoted + "'";
     }
  }

/*************************/
/* The logical-name table */
/*************************/

int GetHashValue(const char *name, int size)
  {
   // Each character is weighted by its position from 1, so the order of letters counts: "ab" sums
   // to 97 + 196 = 293, "ba" to 98 + 194 = 292. The sum is unsigned, so negative characters wrap
   // and the remainder still lies in 0 to size - 1. The size must be positive.
   unsigned long sum = 0;
   for (int position = 0; name[position] != '\0'; position++)
     { sum += (unsigned long) ((long) (signed char) name[position] * (position + 1)); }
   return (int) (sum % (unsigned long) size);
  }

// Copies the name and appends the entry to its bucket. NULL means either that memory ran out or
// that the name is already there; the table is unchanged in both cases.
struct logname *LogInsert(const char *name)
  {
   struct logname *entry = (struct logname *) std::malloc(sizeof(struct logname));
   if (entry == nullptr) return nullptr;
   entry->name = (char *) std::malloc(std::strlen(name) + 1);
   if (entry->name == nullptr)
     {
      std::free(entry);
      return nullptr;
     }
   std::strcpy(entry->name, name);
   entry->next = nullptr;

   // Walking the links instead of the entries lets an empty bucket and the end of a chain be
   // filled by the same assignment.
   struct logname **link = &log_table[GetHashValue(name, LOG_TABLE_SIZE)];
   for (; *link != nullptr; link = &(*link)->next)
     {
      if (std::strcmp((*link)->name, name) == 0)
        {
         std::free(entry->name);
         std::free(entry);
         return nullptr;
        }
     }
   *link = entry;
   return entry;
  }

struct logname *LogLookup(const char *name)
  {
   for (struct logname *entry = log_table[GetHashValue(name, LOG_TABLE_SIZE)]; entry != nullptr;
        entry = entry->next)
     { if (std::strcmp(entry->name, name) == 0) return entry; }
   return nullptr;
  }

void ReleaseLogTable()
  {
   // The bucket is taken by reference, so each head ends up NULL and a second call finds nothing
   // to free.
   for (struct logname *&bucket : log_table)
     {
      while (bucket != nullptr)
        {
         struct logname *next = bucket->next;
         std::free(bucket->name);
         std::free(bucket);
         bucket = next;
        }
     }
  }

int InitalizeLogTable()
  {
   // The heads are cleared without freeing anything, so this belongs before the first LogInsert.
   for (struct logname *&bucket : log_table) bucket = nullptr;

   // Names without a handle need no case of their own: XvortePrint sends them to the dialog
   // window.
   struct { const char *name; struct logname **handle; } names[] =
     {
      { "wvorte", &xvorte_log }, { "wdialog", nullptr }, { "wdisplay", nullptr },
      { "wwarning", nullptr }, { "werror", nullptr }, { "wtrace", nullptr },
      { "wagenda", nullptr }, { "stdin", &stdin_log }, { "stdout", nullptr },
      { "xagenda", &xagenda_log }, { "xfacts", &xfacts_log }, { "xinstances", &xinstances_log },
      { "xglobals", &xglobals_log }, { "xfocus", &xfocus_log }
     };
   for (auto &item : names)
     {
      struct logname *entry = LogInsert(item.name);
      if (entry == nullptr) return FALSE;
      if (item.handle != nullptr) *item.handle = entry;
     }
   return TRUE;
  }

/**********************/
/* The router "wvorte" */
/**********************/

int XvorteQuery(const char *logicalName)
  {
   // FALSE leaves the name to the other routers.
   if (LogLookup(logicalName) == nullptr) return FALSE;
   return ! OpenedByOpen(GetCurrentEnvironment(), logicalName);
  }

int XvortePrint(const char *logicalName, const char *text)
  {
   struct logname *entry = LogLookup(logicalName);
   if (entry == nullptr) return 0;

   if (IsStatusName(entry))
     {
      Widget statusText = StatusTextOf(entry);
      if (statusText != nullptr) AppendText(statusText, text, (long) std::strlen(text));
     }
   else GatherDialogOutput(text);
   return 0;
  }

int XvorteGetc(const char *logicalName)
  {
   // Pushed-back characters come before new keys, whatever name is being read. The signed
   // conversion brings a pushed-back -1 back as -1.
   if (char_counter > 0)
     {
      char_counter--;
      return (signed char) unget_buf[char_counter];
     }
   if (LogLookup(logicalName) == nullptr) return 0;

   // A prompt still in the buffer has to be visible before the wait for a key begins.
   FlushDialogOutput();
   // A dispatched event can start another read; restoring the outer value keeps the flag set until
   // the outermost read is done.
   char outerReading = readingStdin;
   readingStdin = 1;
   while (true)
     {
      XtAppNextEvent(app_con, &event);
      // Key presses in the dialog text are kept from the widget, since ReadKey does the echo
      // itself. The other events are dispatched, so the windows go on working during a read.
      if ((event.type == KeyPress) && (event.xkey.window == XtWindow(dialog_text)))
        {
         int ch = ReadKey(&event.xkey);
         if (ch >= 0)
           {
            readingStdin = outerReading;
            return ch;
           }
        }
      else
        {
         XtDispatchEvent(&event);
         FlushDialogOutput();
        }
     }
  }

// The cast keeps the low byte only, and with 512 characters held a further one is dropped; the
// answer is 0 either way.
int XvorteUngetc(int ch, const char *)
  {
   if (char_counter < UNGET_SIZE)
     {
      unget_buf[char_counter] = (char) ch;
      char_counter++;
     }
   return 0;
  }

int XvorteExit(int exitCode)
  {
   EndProcess(ExitCommandRunning(GetCurrentEnvironment()) ? 0 : exitCode);
  }

void XvorteFail()
  {
   EndProcess(EXIT_FAILURE);
  }

/**************************/
/* Joining the core       */
/**************************/

void InitializeInterface()
  {
   void *theEnv = GetCurrentEnvironment();

   // This must precede AddRouter, because XvorteQuery searches the table as soon as the router is
   // asked about a name.
   if (! InitalizeLogTable())
     {
      EnvPrintRouter(theEnv, WERROR, "Could not initialize logical name hash table\n");
      XvorteFail();
     }
   SetDribbleStatusFunction(theEnv, XvorteDribbleStatus);
   SetEventFunction(theEnv, GetEvent);
   AddPeriodicFunction("PeriodicUpdate", PeriodicUpdate, 90);
   if (! AddRouter("wvorte", 10, XvorteQuery, XvortePrint, XvorteGetc, XvorteUngetc, XvorteExit))
     {
      std::fputs("Could not allocate xvorte router!\n", stdout);
      XvorteFail();
     }
   EnvPrintRouter(theEnv, WPROMPT, "                  XVORTE for:");
  }

int GetEvent(void *)
  {
   quit_get_event = 0;
   // The File and Execution entries can be used only during this wait; they are disabled again
   // before control returns to the core.
   SetItemsSensitive(FileItemWidgets, FILE_ITEM_COUNT, True);
   SetItemsSensitive(ExecItemWidgets, EXEC_ITEM_COUNT, True);
   UpdateMenus();
   FlushDialogOutput();

   while (! quit_get_event)
     {
      XtAppNextEvent(app_con, &event);
      dispatchingForCommand = 1;
      if (event.type == ButtonPress)
        {
         // The flag is raised before the dispatch so that whatever the middle click triggers
         // already finds it set.
         if ((event.xbutton.window == XtWindow(dialog_text)) && (GetManagerList() == nullptr) &&
             (event.xbutton.button == Button2))
           { send_to_vorte = 1; }
         XtDispatchEvent(&event);
        }
      else
        {
         XtDispatchEvent(&event);
         // Set after the dispatch, so a 0 stored by a handler lasts no longer than its event.
         // Button presses leave the value alone.
         set_vorte_command(1);
        }
      dispatchingForCommand = 0;
      /* What a callback printed (an echo, a completion) shows at once. */
      FlushDialogOutput();
     }

   SetItemsSensitive(FileItemWidgets, FILE_ITEM_COUNT, False);
   SetItemsSensitive(ExecItemWidgets, EXEC_ITEM_COUNT, False);
   // The widgets are copied here, at the end of the wait, so their current values are used. The
   // count passed below must match this list.
   Widget managers[] = { defrule_manager, deffact_manager, deftemplate_manager,
                         deffunction_manager, defglobal_manager, defgeneric_manager,
                         definstances_manager, defclass_manager, agenda_manager };
   SetItemsSensitive(managers, 9, False);
   return 0;
  }

// True only inside a handler run by GetEvent's loop. Handlers run by the periodic function or by a
// read of "stdin" get FALSE, since the core is then in the middle of something.
int ShellWaitsForCommand()
  {
   return dispatchingForCommand && (! periodicChecking) && (! readingStdin);
  }

int set_vorte_command(int value)
  {
   send_vorte_command = value;
   return 0;
  }

int get_vorte_command()
  {
   return send_vorte_command;
  }

/*************************/
/* Dialog window output   */
/*************************/

void FlushDialogOutput()
  {
   if (pendingOutput.empty()) return;
   std::string text;
   // The buffer must be empty before AppendText is called, because AppendText flushes the dialog
   // output itself and would otherwise call back here without end.
   text.swap(pendingOutput);
   // Text the widget refuses is not put back; the bell is the only sign of it.
   if (! AppendText(dialog_text, text.data(), (long) text.size()))
     { XBell(XtDisplay(dialog_text), 50); }
  }

void DiscardDialogOutput()
  {
   pendingOutput.clear();
  }

/*************************/
/* Text widget helpers    */
/*************************/

int AppendText(Widget text, const char *str, long length)
  {
   // Nothing to add counts as success, and gathered output is not flushed in that case.
   if (length <= 0) return TRUE;
   // Earlier output must go in first, or this text would appear ahead of it. The end position is
   // therefore taken only afterwards.
   if (text == dialog_text) FlushDialogOutput();
   XawTextPosition last = XawTextLastPosition(text);
   XawTextBlock block = { 0, (int) length, (char *) str, XawFmt8Bit };
   if (XawTextReplace(text, last, last, &block) != XawEditDone) return FALSE;
   XawTextSetInsertionPoint(text, last + length);
   return TRUE;
  }

// Inserts at the cursor and moves it behind the new text: 3 characters at position 10 leave it at
// 13. On a refusal the cursor stays where it was.
int InsertText(Widget text, const char *str, long length)
  {
   XawTextPosition position = XawTextGetInsertionPoint(text);
   XawTextBlock block = { 0, (int) length, (char *) str, XawFmt8Bit };
   if (XawTextReplace(text, position, position, &block) != XawEditDone) return FALSE;
   XawTextSetInsertionPoint(text, position + length);
   return TRUE;
  }

void MoveEndOfFile(Widget text)
  {
   if (text == dialog_text) FlushDialogOutput();
   XawTextSetInsertionPoint(text, XawTextLastPosition(text));
  }

// Reads from the first position up to, but not including, the last. The source may hand out less
// than was asked for, so the pieces are joined in a loop.
std::string ReadText(Widget text, long from, long to)
  {
   std::string result;
   Widget source = XawTextGetSource(text);
   XawTextPosition position = from;
   while (position < to)
     {
      XawTextBlock block;
      XawTextPosition next = XawTextSourceRead(source, position, &block, (int) (to - position));
      // A read that makes no progress marks the end of the source; without this test a range
      // reaching past the end would loop forever.
      if ((block.length <= 0) || (next <= position)) break;
      result.append(block.ptr, (size_t) block.length);
      position = next;
     }
   return result;
  }

/*************************/
/* Windows and programs   */
/*************************/

Widget ShellOf(Widget w)
  {
   while ((w != nullptr) && (! XtIsShell(w))) w = XtParent(w);
   // A widget that is itself a shell is returned as it is; NULL comes back when no shell is found.
   return w;
  }

void SetWindowClose(Widget shell, XtCallbackProc onClose, XtPointer clientData)
  {
   struct closeAction *action = new closeAction { onClose, clientData };
   // Client messages have no event mask, so the handler is registered as nonmaskable with an empty
   // mask.
   XtAddEventHandler(shell, NoEventMask, True, CloseRequested, action);
   XtAddCallback(shell, XtNdestroyCallback, FreeCloseAction, action);
   // A realized shell may already be mapped, and no further map event need come, so the protocol
   // is set at once.
   if (XtIsRealized(shell))
     {
      Atom deleteWindow = DeleteWindowAtom(XtDisplay(shell));
      XSetWMProtocols(XtDisplay(shell), XtWindow(shell), &deleteWindow, 1);
     }
   else XtAddEventHandler(shell, StructureNotifyMask, False, AnnounceProtocol, nullptr);
  }

void SetCheckMark(Widget entry, int on)
  {
   // Setting None as the bitmap removes the mark.
   XtVaSetValues(entry, XtNleftBitmap, on ? checker : None, nullptr);
  }

void StartProgram(const std::string &commandLine)
  {
   // The call waits until the command processor returns, and no X events are handled meanwhile, so
   // a long-running program has to be put in the background by the command line itself. Only a
   // failure to run the command processor gives -1; a command that fails rings no bell.
   if (std::system(commandLine.c_str()) == -1) XBell(XtDisplay(toplevel), 50);
  }

std::string ProgramCommand(const char *programName)
  {
   std::string beside = OwnDirectory() + programName;
   // The length test fails when the directory is unknown, which keeps a file in the current
   // directory from being taken. The bare name is then left to the command processor's search
   // path.
   if ((beside.size() > std::strlen(programName)) && (access(beside.c_str(), X_OK) == 0))
     { return ShellQuoted(beside); }
   return programName;
  }
