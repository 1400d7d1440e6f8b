/*
 * The dialog window's text actions and the translation tables of the
 * shell's text widgets.
 *
 * The dialog text shows the transcript; what the user types goes at its
 * end and into the core's command string at once, and only while the
 * shell waits for a command (no command executing, no manager list open).
 * A key the command string does not take (a key of another character set,
 * a control character) is not shown either; Tab goes to both as a blank.
 */

#include "xvortetext.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <X11/Xaw/Text.h>

#include "vorte.h"
#include "xedit.h"
#include "xmenu_exec.h"
#include "xmenu_file.h"
#include "xmenu_wind.h"
#include "xvorte.h"

namespace
  {
   /* Whether typing reaches the command string now: the shell waits for a
      command and no manager list takes the keys. Keys handled while
      commands run (a batch among them, whose next command is read into the
      command string) are not typing. */
   int TypingAccepted()
     {
      return (! quit_get_event) && ShellWaitsForCommand() && (get_vorte_command() != 0) &&
             (GetManagerList() == nullptr);
     }

   /* The character a key adds to the command and the window, or 0 for a
      key that adds nothing. */
   char TypedCharacter(const char *translation, int length, KeySym typedKey)
     {
      if ((typedKey == XK_Tab) || (typedKey == XK_KP_Tab)) return ' ';
      if ((length < 1) || (typedKey < 0x20) || (typedKey > 0x7E)) return 0;
      unsigned char c = (unsigned char) translation[0];
      return ((c >= 0x20) && (c <= 0x7E)) ? (char) c : 0;
     }

   int IsHexDigits(const char *text)
     {
      if (*text == '\0') return FALSE;
      for (; *text != '\0'; text++)
        { if (std::strchr("0123456789abcdefABCDEF", *text) == nullptr) return FALSE; }
      return TRUE;
     }

   /* The byte that "0x" followed by hexadecimal digits stands for, taken
      modulo 256. */
   char HexByte(const char *digits)
     {
      unsigned value = 0;
      for (; *digits != '\0'; digits++)
        {
         char c = *digits;
         unsigned digit = (c <= '9') ? (unsigned) (c - '0') :
                          (unsigned) ((c | 0x20) - 'a' + 10);
         value = ((value << 4) | digit) & 0xFF;
        }
      return (char) value;
     }

   /* A paste that began with the middle button in the dialog window goes
      to the command string and the window alike, taken by its length; NUL
      bytes, which the command string cannot hold, are left out of both. */
   void ReceivePaste(const char *bytes, unsigned long length)
     {
      if (! send_to_vorte) return;
      send_to_vorte = 0;
      /* The selection may come only once a command runs: it is dropped. */
      if (! ShellWaitsForCommand()) return;

      std::string text;
      for (unsigned long i = 0; i < length; i++)
        { if (bytes[i] != '\0') text.push_back(bytes[i]); }
      if (text.empty()) return;

      AppendNCommandString(GetCurrentEnvironment(), text.data(), (unsigned) text.size());
      if (! AppendText(dialog_text, text.data(), (long) text.size()))
        { XBell(XtDisplay(dialog_text), 0); }
     }

   /* The cut buffer number of a cut-buffer atom, or -1. */
   int CutBufferIndex(Atom selection)
     {
      const Atom buffers[] = { XA_CUT_BUFFER0, XA_CUT_BUFFER1, XA_CUT_BUFFER2, XA_CUT_BUFFER3,
                               XA_CUT_BUFFER4, XA_CUT_BUFFER5, XA_CUT_BUFFER6, XA_CUT_BUFFER7 };
      for (int i = 0; i < 8; i++)
        { if (buffers[i] == selection) return i; }
      return -1;
     }

   /* The selection names still to try when a request fails. */
   typedef std::vector<std::string> nameList;

   void TryNames(Widget w, Time time, const nameList &names)
     {
      std::vector<String> pointers;
      for (const std::string &name : names) pointers.push_back(name.c_str());
      VorteGetSelection(w, time, pointers.data(), (Cardinal) pointers.size());
     }

   void SelectionReceived(Widget w, XtPointer clientData, Atom *, Atom *type, XtPointer value,
                          unsigned long *length, int *)
     {
      std::unique_ptr<nameList> rest((nameList *) clientData);
      if ((*type == XT_CONVERT_FAIL) || (*type == None) || (value == nullptr) || (*length == 0))
        {
         if (value != nullptr) XtFree((char *) value);
         if (! rest->empty()) TryNames(w, XtLastTimestampProcessed(XtDisplay(w)), *rest);
         return;
        }
      ReceivePaste((const char *) value, *length);
      XtFree((char *) value);
     }
  }

XtActionsRec VorteTxtActsTable[] =
  {
   { "delete-vorte-previous-character", DeleteVorteBackwardChar },
   { "Vortenewline", InsertVorteNewLine },
   { "insert-vorte-selection", InsertVorteSelection },
   { "insert-vorte-string", InsertVorteString },
   { "insert-vorte-char", InsertVorteChar },
   { "clear-vorte", Clear_VORTE },
   { "reset", IntReset },
   { "facts-window", FactsWindow },
   { "agenda-window", AgendaWindow },
   { "load-constructs", LoadRulesProc },
   { "dribble", Dribble },
   { "quit", QuitProc },
   { "run", IntRun },
   { "save-rules", SaveRules },
   { "step", Step },
   { "edit", Edit },
   { "command-line-vorte", CommandLineVORTE },
   { "balance", FindBalance },
   { "clear-screen", ClearScreen },
   { "complete-construct-dialog", CompleteConstructInDialog },
   { "complete-construct-editor", CompleteConstructInEditor },
   { "stop-execution", StopExecution }
  };

const Cardinal VorteTxtActsTableCount = XtNumber(VorteTxtActsTable);

const char xvorte_translation1[] =
   "Ctrl<Key>A: no-op()\n"
   "Ctrl<Key>B: no-op()\n"
   "Ctrl<Key>C: complete-construct-dialog()\n"
   "Ctrl<Key>D: dribble()\n"
   "Ctrl<Key>E: reset()\n"
   "Ctrl<Key>F: no-op()\n"
   "Ctrl<Key>G: no-op()\n"
   "Ctrl<Key>H: stop-execution()\n"
   "Ctrl<Key>I: no-op()\n"
   "Ctrl<Key>J: no-op()\n"
   "Ctrl<Key>K: clear-vorte()\n"
   "Ctrl<Key>L: load-constructs()\n"
   "Ctrl<Key>M: no-op()\n"
   "Ctrl<Key>N: clear-screen()\n"
   "Ctrl<Key>O: no-op()\n"
   "Ctrl<Key>P: no-op()\n"
   "Ctrl<Key>Q: quit()\n"
   "Ctrl<Key>R: run()\n"
   "Ctrl<Key>S: save-rules()\n"
   "Ctrl<Key>T: step()\n"
   "Ctrl<Key>U: no-op()\n"
   "Ctrl<Key>V: edit()\n"
   "Ctrl<Key>W: no-op()\n"
   "Ctrl<Key>X: no-op()\n"
   "Ctrl<Key>Y: no-op()\n"
   "Ctrl<Key>Z: command-line-vorte()\n"
   "Meta<Key>I: no-op()\n"
   "Meta<Key>K: no-op()\n"
   "Meta<Key>Q: no-op()\n"
   ":Meta<Key>d: no-op()\n"
   ":Meta<Key>D: no-op()\n"
   ":Meta<Key>h: no-op()\n"
   ":Meta<Key>H: no-op()\n"
   ":Meta<Key>bracketright: no-op()\n"
   ":Meta<Key>bracketleft: no-op()\n"
   "~Shift Meta<Key>Delete: no-op()\n"
   "Shift Meta<Key>Delete: no-op()\n"
   "~Shift Meta<Key>BackSpace: no-op()\n"
   "Shift Meta<Key>BackSpace: no-op()\n"
   "<Key>Return: Vortenewline()\n"
   "<Key>Linefeed: Vortenewline()\n"
   "<Key>Delete: delete-vorte-previous-character()\n"
   "<Key>BackSpace: delete-vorte-previous-character()\n"
   "<Key>: insert-vorte-char()\n"
   "<Btn2Down>: insert-vorte-selection(PRIMARY, CUT_BUFFER0)";

const char xvorte_translation2[] =
   "Ctrl<Key>D: no-op()\n"
   "Ctrl<Key>G: no-op()\n"
   "Ctrl<Key>J: no-op()\n"
   "Ctrl<Key>K: no-op()\n"
   "Ctrl<Key>M: no-op()\n"
   "Ctrl<Key>O: no-op()\n"
   "Ctrl<Key>R: search(forward)\n"
   "Meta<Key>Q: no-op()\n"
   ":Meta<Key>d: no-op()\n"
   ":Meta<Key>D: no-op()\n"
   ":Meta<Key>h: no-op()\n"
   ":Meta<Key>H: no-op()\n"
   ":Meta<Key>bracketright: no-op()\n"
   ":Meta<Key>bracketleft: no-op()\n"
   "~Shift Meta<Key>Delete: no-op()\n"
   "Shift Meta<Key>Delete: no-op()\n"
   "~Shift Meta<Key>BackSpace: no-op()\n"
   "Shift Meta<Key>BackSpace: no-op()\n"
   "<Key>Return: no-op()\n"
   "<Key>Delete: no-op()\n"
   "<Key>BackSpace: no-op()\n"
   "<Key>: no-op()\n"
   "<Btn2Down>: no-op()";

const char xvorte_translation3[] =
   "Ctrl<Key>B: balance()\n"
   "Ctrl<Key>C: complete-construct-editor()";

void InsertVorteChar(Widget w, XEvent *theEvent, String *, Cardinal *)
  {
   MoveEndOfFile(w);
   if ((theEvent->type != KeyPress) && (theEvent->type != KeyRelease)) return;

   char translation[1024];
   KeySym typedKey;
   int length = XLookupString(&theEvent->xkey, translation, sizeof(translation), &typedKey,
                              &compose_status);
   if (! TypingAccepted()) return;
   char c = TypedCharacter(translation, length, typedKey);
   if (c == 0) return;

   ExpandCommandString(GetCurrentEnvironment(), c);
   if (! AppendText(w, &c, 1)) XBell(XtDisplay(w), 50);
  }

void InsertVorteNewLine(Widget w, XEvent *, String *, Cardinal *)
  {
   MoveEndOfFile(w);
   if (! TypingAccepted()) return;
   ExpandCommandString(GetCurrentEnvironment(), '\n');
   quit_get_event = 1;
   AppendText(w, "\n", 1);
  }

/* Takes back the last character typed since the prompt, from the command
   and the window; the prompt and the transcript before it stay. */
void DeleteVorteBackwardChar(Widget w, XEvent *, String *, Cardinal *)
  {
   void *theEnv = GetCurrentEnvironment();
   MoveEndOfFile(w);
   if (RouterData(theEnv)->CommandInputCount <= 0) return;
   if (! TypingAccepted()) return;
   const char *command = GetCommandString(theEnv);
   if ((command == nullptr) || (*command == '\0')) return;

   ExpandCommandString(theEnv, 8);
   XawTextPosition last = XawTextLastPosition(w);
   XawTextBlock nothing = { 0, 0, nullptr, XawFmt8Bit };
   XawTextReplace(w, last - 1, last, &nothing);
   MoveEndOfFile(w);
  }

void InsertVorteSelection(Widget w, XEvent *theEvent, String *params, Cardinal *count)
  {
   MoveEndOfFile(dialog_text);
   Time time = ((theEvent != nullptr) && (theEvent->type == ButtonPress)) ?
               theEvent->xbutton.time : XtLastTimestampProcessed(XtDisplay(w));
   VorteGetSelection(w, time, params, *count);
  }

void VorteGetSelection(Widget w, Time time, String *names, Cardinal count)
  {
   Display *display = XtDisplay(w);
   for (Cardinal i = 0; i < count; i++)
     {
      Atom selection = XInternAtom(display, names[i], False);
      int buffer = CutBufferIndex(selection);
      if (buffer < 0)
        {
         nameList *rest = new nameList(names + i + 1, names + count);
         XtGetSelectionValue(w, selection, XA_STRING, SelectionReceived, rest, time);
         return;
        }

      int length = 0;
      char *bytes = XFetchBuffer(display, &length, buffer);
      if ((bytes != nullptr) && (length > 0))
        {
         ReceivePaste(bytes, (unsigned long) length);
         XFree(bytes);
         return;
        }
      if (bytes != nullptr) XFree(bytes);
     }
  }

void InsertVorteString(Widget w, XEvent *, String *params, Cardinal *count)
  {
   for (Cardinal i = 0; i < *count; i++)
     {
      const char *text = params[i];
      if (*text == '\0') continue;
      int inserted;
      if ((std::strncmp(text, "0x", 2) == 0) && IsHexDigits(text + 2))
        {
         char byte = HexByte(text + 2);
         inserted = InsertText(w, &byte, 1);
        }
      else inserted = InsertText(w, text, (long) std::strlen(text));
      if (! inserted)
        {
         XBell(XtDisplay(w), 50);
         return;
        }
     }
  }

/* The actions of the control keys run the menu entries' callbacks, also
   while a command executes (the periodic function dispatches their
   events then). The callbacks that work on the text the key was typed in
   get that widget as client data. */
void Clear_VORTE(Widget w, XEvent *, String *, Cardinal *)
  { ClearVORTECallback(w, nullptr, nullptr); }

void IntReset(Widget w, XEvent *, String *, Cardinal *)
  { ResetCallback(w, nullptr, nullptr); }

void FactsWindow(Widget w, XEvent *, String *, Cardinal *)
  { FactsWindowCallback(w, nullptr, nullptr); }

void AgendaWindow(Widget w, XEvent *, String *, Cardinal *)
  { AgendaWindowCallback(w, nullptr, nullptr); }

void LoadRulesProc(Widget w, XEvent *, String *, Cardinal *)
  { LoadRulesCallback(w, nullptr, nullptr); }

void Dribble(Widget w, XEvent *, String *, Cardinal *)
  { DribbleCallback(w, nullptr, nullptr); }

void QuitProc(Widget w, XEvent *, String *, Cardinal *)
  { QuitCallback(w, nullptr, nullptr); }

void IntRun(Widget w, XEvent *, String *, Cardinal *)
  { RunCallback(w, nullptr, nullptr); }

void SaveRules(Widget w, XEvent *, String *, Cardinal *)
  { SaveRulesCallback(w, nullptr, nullptr); }

void Step(Widget w, XEvent *, String *, Cardinal *)
  { StepCallback(w, nullptr, nullptr); }

void Edit(Widget w, XEvent *, String *, Cardinal *)
  { EditCallback(w, nullptr, nullptr); }

void CommandLineVORTE(Widget w, XEvent *, String *, Cardinal *)
  { CommandLineVORTECallback(w, nullptr, nullptr); }

void FindBalance(Widget w, XEvent *, String *, Cardinal *)
  { FindMatchingParenthesisCallback(w, w, nullptr); }

void ClearScreen(Widget w, XEvent *, String *, Cardinal *)
  { ClearScreenCallback(w, w, nullptr); }

void CompleteConstructInDialog(Widget w, XEvent *, String *, Cardinal *)
  { CompletionDialogCallback(w, nullptr, nullptr); }

void CompleteConstructInEditor(Widget w, XEvent *, String *, Cardinal *)
  { CompletionEditCallback(w, w, nullptr); }

/* Ctrl-H stops a running program at the core's next test of the halt flag;
   it acts only while the periodic function dispatches events during
   execution. */
void StopExecution(Widget, XEvent *, String *, Cardinal *)
  {
   if (! periodicChecking) return;
   void *theEnv = GetCurrentEnvironment();
   SetHaltExecution(theEnv, TRUE);
   CloseAllFiles(theEnv);
  }
