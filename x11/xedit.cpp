/*
 * Editor windows.
 *
 * An editor's text is an ascii text widget on its file. Loads feed the
 * construct loader through a temporary router that reads the text as it
 * stood when the load began; the router is added and deleted within the
 * menu callback. A load runs only while the shell waits for a command, so
 * there is never more than one, and never one under a running command.
 * A batch gets a copy of the selection from the memory pools, which the
 * core's batch owns and gives back when it has read it: closing the
 * editor never takes the text from under a pending batch.
 *
 * A save that fails says so in a warning window and leaves the editor
 * open with its text.
 */

#include "xedit.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <X11/Shell.h>
#include <X11/Xaw/AsciiSrc.h>
#include <X11/Xaw/AsciiText.h>
#include <X11/Xaw/Dialog.h>
#include <X11/Xaw/Form.h>
#include <X11/Xaw/MenuButton.h>
#include <X11/Xaw/Paned.h>
#include <X11/Xaw/SimpleMenu.h>
#include <X11/Xaw/SmeBSB.h>
#include <X11/Xaw/SmeLine.h>
#include <X11/Xaw/Text.h>

#include "vorte.h"
#include "xmenu.h"
#include "xmenu_file.h"
#include "xvorte.h"
#include "xvortetext.h"

namespace
  {
   /* The text source a load reads: a copy of the editor's whole text,
      taken when the load began, since the window may be edited or closed
      while the load runs (the periodic function dispatches events then).
      CurrentPosition is the next position to read, EndPosition the end of
      the part being read, both positions of the text. */
   std::string CurrentSource;
   long CurrentPosition = 0;
   long EndPosition = 0;

   /* The one parameter of the text widget's search. */
   String params[] = { (String) "forward" };

   /* Fonts are loaded once and kept: every editor may show them. */
   std::map<std::string, XFontStruct *> loadedFonts;

   const char *const bindings[] =
     {
      "Ctrl-a   Begining Of Line",
      "Ctrl-b   Search for matching parenthesis",
      "Crtl-d   Delete Next Character",
      "Crtl-e   End Of Line",
      "Crtl-f   Forward Character",
      "Crtl-g   Multiply Reset",
      "Crtl-h   Delete Previous Character",
      "Crtl-j   Newline And Indent",
      "Crtl-k   Kill To End Of Line",
      "Crtl-l   Redraw Display",
      "Crtl-m   Newline",
      "Crtl-n   Next Line",
      "Crtl-o   Newline And Backup",
      "Crtl-p   Previous Line",
      "Crtl-r   Search/Replace Backward",
      "Crtl-s   Search/Replace Forward",
      "Crtl-t   Transpose Characters",
      "Crtl-u   Multiply by 4",
      "Crtl-v   Next Page",
      "Crtl-w   Kill Selection",
      "Crtl-y   Unkill",
      "Crtl-z   Scroll One Line Up",
      "Meta-b   Backward Word",
      "Meta-D   Kill Word",
      "Meta-d   Delete Next Word",
      "Meta-f   Forward Word",
      "Meta-H   Backward Kill Word",
      "Meta-h   Delete Previous Word",
      "Meta-i   Insert File",
      "Meta-k   Kill To End Of Paragraph",
      "Meta-q   Form Paragraph",
      "Meta-v   Previous Page",
      "Meta-y   Insert Current Selection",
      "Meta-z   Scroll One Line Down",
      "Meta-<   Begining Of File",
      "Meta->   End Of File",
      "Meta-]   Forward Paragraph",
      "Meta-[   Backward Paragraph",
      "Meta-Delete    Delete Previous Word",
      "Meta-Shift Delete    Kill Previous Word",
      "Meta-Backspace Delete Previous Word",
      "Meta-Shift Backspace Kill Previous Word",
      nullptr
     };

   void Bell(Widget w, int volume)
     {
      XBell(XtDisplay(w), volume);
     }

   void WarningWindow(const char *message)
     {
      const confirmButton okay[] = { { "Okay", CancelPopupSelect } };
      Confirm(message, okay, 1);
     }

   void SaveFailed()
     {
      WarningWindow("The file could not\nbe written!");
     }

   /* The file the text shows. */
   std::string FileOf(Widget text)
     {
      String name = nullptr;
      XtVaGetValues(XawTextGetSource(text), XtNstring, &name, nullptr);
      return (name == nullptr) ? "" : name;
     }

   /* Makes the file the text's own; the text is read from it again, the
      insertion point staying where it was as far as the text goes. */
   void ShowFile(Widget text, const std::string &name)
     {
      XawTextPosition insertion = XawTextGetInsertionPoint(text);
      XtVaSetValues(XawTextGetSource(text), XtNstring, name.c_str(), nullptr);
      XawTextSetInsertionPoint(text, std::min(insertion, XawTextLastPosition(text)));
     }

   /* The editor's window, destroyed with its text. */
   void CloseEditor(Widget text)
     {
      DestroyPopup(ShellOf(text));
     }

   /* A button of an editor dialog and its client data; a button without
      client data of its own ("Cancel") is called with the dialog. */
   struct dialogButton
     {
      const char *name;
      XtCallbackProc callback;
      XtPointer clientData;
     };

   const dialogButton CANCEL = { "Cancel", CancelPopupSelect, nullptr };

   /* A popup of the editor of the text (named "popup" unless named
      otherwise) holding a dialog of that name with the label, the logo, a
      text field when a value is given, and the buttons; it takes the input
      of the shell until it is answered. Its buttons act on the text, so it
      goes with the editor when the editor is closed first (the window
      manager can close the editor while the dialog waits). */
   Widget EditorDialog(Widget text, const char *dialogName, const char *label, const char *value,
                       const std::vector<dialogButton> &buttons, const char *shellName = "popup")
     {
      Widget shell = CreateDialogShell(shellName, ShellOf(text));
      Widget dialogWidget = XtVaCreateManagedWidget(dialogName, dialogWidgetClass, shell,
                                                    XtNlabel, label, XtNicon, vorte_logo, nullptr);
      if (value != nullptr) XtVaSetValues(dialogWidget, XtNvalue, value, nullptr);
      for (const dialogButton &button : buttons)
        {
         XtPointer clientData = (button.clientData != nullptr) ? button.clientData : dialogWidget;
         XawDialogAddButton(dialogWidget, button.name, button.callback, clientData);
        }
      XtPopup(shell, XtGrabNonexclusive);
      return dialogWidget;
     }

   /* The popup of a dialog's button. */
   void CloseDialog(Widget button)
     {
      DestroyPopup(ShellOf(button));
     }

   /********************************/
   /* Saving                       */
   /********************************/

   void EditorSave(Widget w, XtPointer clientData, XtPointer)
     {
      CloseDialog(w);
      if (! XawAsciiSave(XawTextGetSource((Widget) clientData))) SaveFailed();
     }

   void EditorSaveCallback(Widget, XtPointer clientData, XtPointer)
     {
      EditorDialog((Widget) clientData, "confirm", "This will overwrite\nthe old file!", nullptr,
                   { { "Overwrite", EditorSave, clientData }, CANCEL });
     }

   /* A Save As waiting for the answer to its question: the text and the
      name typed. */
   struct saveAsRequest
     {
      Widget text;
      std::string name;
     };

   void FreeSaveAsRequest(Widget, XtPointer clientData, XtPointer)
     {
      delete (saveAsRequest *) clientData;
     }

   /* Writes the text to the file, which later saves then go to. */
   void SaveAsFile(Widget text, const std::string &name)
     {
      if (XawAsciiSaveAsFile(XawTextGetSource(text), name.c_str())) ShowFile(text, name);
      else SaveFailed();
     }

   void EditorSaveAsConfirmed(Widget w, XtPointer clientData, XtPointer)
     {
      saveAsRequest *request = (saveAsRequest *) clientData;
      Widget text = request->text;
      std::string name = request->name;
      CloseDialog(w);
      SaveAsFile(text, name);
     }

   int SameFile(const std::string &a, const std::string &b)
     {
      struct stat first, second;
      if ((stat(a.c_str(), &first) != 0) || (stat(b.c_str(), &second) != 0)) return FALSE;
      return (first.st_dev == second.st_dev) && (first.st_ino == second.st_ino);
     }

   /* The typed name is taken as it stands, relative to the working
      directory. Another file that exists is overwritten only when the
      user says so. */
   void EditorSaveAs(Widget w, XtPointer clientData, XtPointer)
     {
      Widget text = (Widget) clientData;
      std::string name = XawDialogGetValueString(XtParent(w));
      CloseDialog(w);
      if (name.empty()) return;
      if ((access(name.c_str(), F_OK) != 0) || SameFile(name, FileOf(text)))
        {
         SaveAsFile(text, name);
         return;
        }
      saveAsRequest *request = new saveAsRequest { text, name };
      Widget question = EditorDialog(text, "confirm", "This will overwrite\nthe old file!", nullptr,
                                     { { "Overwrite", EditorSaveAsConfirmed, request }, CANCEL },
                                     "Confirmation");
      XtAddCallback(ShellOf(question), XtNdestroyCallback, FreeSaveAsRequest, request);
     }

   void EditorSaveAsCallback(Widget, XtPointer clientData, XtPointer)
     {
      file_item = FILE_ITEM_EDITOR_SAVE_AS;
      EditorDialog((Widget) clientData, "file_dialog", "Enter new file name:", "",
                   { { "Save", EditorSaveAs, clientData }, CANCEL });
     }

   void EditorRevert(Widget w, XtPointer clientData, XtPointer)
     {
      std::string name = XawDialogGetValueString(XtParent(w));
      CloseDialog(w);
      if (access(name.c_str(), F_OK) == 0) ShowFile((Widget) clientData, name);
     }

   void EditorRevertCallback(Widget, XtPointer clientData, XtPointer)
     {
      file_item = FILE_ITEM_EDITOR_REVERT;
      std::string name = FileOf((Widget) clientData);
      EditorDialog((Widget) clientData, "confirm", "You will loose\nall your changes!",
                   name.c_str(), { { "Revert", EditorRevert, clientData }, CANCEL });
     }

   /********************************/
   /* Loading and batches          */
   /********************************/

   int NextCharacter()
     {
      if (CurrentPosition >= EndPosition) return -1;
      return (unsigned char) CurrentSource[(size_t) CurrentPosition++];
     }

   int StepBack(int ch)
     {
      if ((ch != -1) && (CurrentPosition > 0)) CurrentPosition--;
      return 1;
     }

   int FindSelection(const char *logicalName)
     {
      return std::strcmp(logicalName, "XeditSelection") == 0;
     }

   int FileFind(const char *logicalName)
     {
      return std::strcmp(logicalName, "XeditBuffer") == 0;
     }

   int SelectionGetc(const char *) { return NextCharacter(); }
   int FileGetc(const char *) { return NextCharacter(); }
   int SelectionUngetc(int ch, const char *) { return StepBack(ch); }
   int FileUngetc(int ch, const char *) { return StepBack(ch); }

   int LoadXFile(const char *routerName, const char *logicalName)
     {
      void *theEnv = GetCurrentEnvironment();
      EnvActivateRouter(theEnv, routerName);
      SetPrintWhileLoading(theEnv, TRUE);
      LoadConstructsFromLogicalName(theEnv, logicalName);
      EnvDeactivateRouter(theEnv, routerName);
      SetPrintWhileLoading(theEnv, FALSE);
      EnvDeleteRouter(theEnv, routerName);
      return 0;
     }

   /* The router a load reads through. */
   struct loadRouter
     {
      const char *routerName;
      const char *logicalName;
      int (*query)(const char *);
      int (*getc)(const char *);
      int (*ungetc)(int, const char *);
     };

   const loadRouter selectionRouter =
     { "xvorteSelection", "XeditSelection", FindSelection, SelectionGetc, SelectionUngetc };
   const loadRouter fileRouter = { "xvorteFile", "XeditBuffer", FileFind, FileGetc, FileUngetc };

   /* Loads the constructs of a part of the text, then shows a fresh prompt
      so that the command loop waits afresh. */
   void LoadText(Widget text, long from, long to, const loadRouter &router)
     {
      if (! ShellWaitsForCommand())
        {
         Bell(text, 50);
         return;
        }
      void *theEnv = GetCurrentEnvironment();
      CurrentSource = ReadText(text, 0, XawTextLastPosition(text));
      CurrentPosition = from;
      EndPosition = std::min(to, (long) CurrentSource.size());
      if (AddRouter(router.routerName, 90, router.query, nullptr, router.getc, router.ungetc,
                    nullptr))
        { LoadXFile(router.routerName, router.logicalName); }
      else Bell(text, 50);
      CurrentSource.clear();
      PrintPrompt(theEnv);
      quit_get_event = 1;
     }

   void EditorCompileSelectionCallback(Widget, XtPointer clientData, XtPointer)
     {
      Widget text = (Widget) clientData;
      XawTextPosition begin, end;
      XawTextGetSelectionPos(text, &begin, &end);
      if (begin == end) return;
      LoadText(text, begin, end, selectionRouter);
     }

   void EditorCompileFileCallback(Widget, XtPointer clientData, XtPointer)
     {
      Widget text = (Widget) clientData;
      LoadText(text, 0, XawTextLastPosition(text), fileRouter);
     }

   /* The selection and a line break become a batch read ahead of any
      other. The copy is taken from the pools (gm2), because the batch gives
      it back there (rm), as a block of its length and one, which the pools
      raise to their smallest block for a short selection; a NUL byte,
      which would cut that length short, is left out. While a command runs
      (a batch of the selection among them) the selection is refused, and
      says so. */
   void EditorBatchSelectionCb(Widget, XtPointer clientData, XtPointer)
     {
      Widget text = (Widget) clientData;
      if (! ShellWaitsForCommand())
        {
         Bell(text, 50);
         WarningWindow("A command is running:\nthe selection is not run!");
         return;
        }
      void *theEnv = GetCurrentEnvironment();
      XawTextPosition begin, end;
      XawTextGetSelectionPos(text, &begin, &end);
      std::string selected;
      for (char c : ReadText(text, begin, end)) { if (c != '\0') selected.push_back(c); }
      selected.push_back('\n');

      char *BatchString = (char *) gm2(theEnv, selected.size() + 1);
      std::memcpy(BatchString, selected.c_str(), selected.size() + 1);
      if (! OpenStringBatch(theEnv, "editBatch", BatchString, FALSE))
        {
         rm(theEnv, BatchString, selected.size() + 1);
         Bell(text, 50);
         return;
        }
      quit_get_event = 1;
     }

   /********************************/
   /* Leaving                      */
   /********************************/

   void ExitEditor(Widget w, XtPointer clientData, XtPointer)
     {
      CloseDialog(w);
      CloseEditor((Widget) clientData);
     }

   void EditorSaveFirst(Widget w, XtPointer clientData, XtPointer)
     {
      Widget text = (Widget) clientData;
      CloseDialog(w);
      if (XawAsciiSave(XawTextGetSource(text))) CloseEditor(text);
      else SaveFailed();
     }

   /* "Save First" is offered only when the text changed since it was read
      or saved. */
   void EditorExitCallback(Widget, XtPointer clientData, XtPointer)
     {
      Widget text = (Widget) clientData;
      Widget outerForm = XtParent(XtParent(text));
      std::vector<dialogButton> buttons = { { "Exit", ExitEditor, outerForm }, CANCEL };
      if (XawAsciiSourceChanged(XawTextGetSource(text)))
        { buttons.push_back({ "Save First", EditorSaveFirst, text }); }
      EditorDialog(text, "confirm", "Exit this editor!\nAre you sure?", nullptr, buttons);
     }

   void ExitRequested(Widget, XtPointer clientData, XtPointer callData)
     {
      EditorExitCallback(nullptr, clientData, callData);
     }

   /********************************/
   /* The Edit menu                */
   /********************************/

   void EditorCutCallback(Widget, XtPointer clientData, XtPointer)
     {
      Widget text = (Widget) clientData;
      XawTextPosition begin, end;
      XawTextGetSelectionPos(text, &begin, &end);
      if (begin == end) return;
      XawTextBlock nothing = { 0, 0, nullptr, XawFmt8Bit };
      XawTextReplace(text, begin, end, &nothing);
     }

   /* Cut buffer 0 goes in at the insertion point, without its NUL bytes. */
   void EditorPasteCallback(Widget, XtPointer clientData, XtPointer)
     {
      Widget text = (Widget) clientData;
      int length = 0;
      char *bytes = XFetchBuffer(XtDisplay(text), &length, 0);
      std::string pasted;
      for (int i = 0; i < length; i++) { if (bytes[i] != '\0') pasted.push_back(bytes[i]); }
      if (bytes != nullptr) XFree(bytes);
      if ((! pasted.empty()) && (! InsertText(text, pasted.data(), (long) pasted.size())))
        { Bell(text, 50); }
     }

   void EditorSearchReplaceCallback(Widget, XtPointer clientData, XtPointer)
     {
      XtCallActionProc((Widget) clientData, "search", &event, params, 1);
     }

   void EditorBeginingOfFileCallback(Widget, XtPointer clientData, XtPointer)
     {
      XawTextSetInsertionPoint((Widget) clientData, 0);
     }

   void EditorEndOfFileCallback(Widget, XtPointer clientData, XtPointer)
     {
      MoveEndOfFile((Widget) clientData);
     }

   /* From the "(" at the position, the position just after the ")" that
      closes it; parentheses in strings and comments count like any. */
   int SearchForward(const std::string &text, long position, long *after)
     {
      int depth = 1;
      for (size_t i = (size_t) position + 1; i < text.size(); i++)
        {
         if (text[i] == '(') depth++;
         else if ((text[i] == ')') && (--depth == 0))
           {
            *after = (long) i + 1;
            return TRUE;
           }
        }
      return FALSE;
     }

   /* From the ")" at the position, the position of the "(" it closes. */
   int SearchBackward(const std::string &text, long position, long *opening)
     {
      int depth = 1;
      for (long i = position - 1; i >= 0; i--)
        {
         if (text[(size_t) i] == ')') depth++;
         else if ((text[(size_t) i] == '(') && (--depth == 0))
           {
            *opening = i;
            return TRUE;
           }
        }
      return FALSE;
     }

   /********************************/
   /* Fonts and help               */
   /********************************/

   /* The entry's name is the font's; a font the server lacks is ignored. */
   void EditorFontSelect(Widget w, XtPointer clientData, XtPointer)
     {
      Widget text = (Widget) clientData;
      std::string name = XtName(w);
      XFontStruct *&font = loadedFonts[name];
      if (font == nullptr) font = XLoadQueryFont(XtDisplay(text), name.c_str());
      if (font != nullptr) XtVaSetValues(text, XtNfont, font, nullptr);
     }

   void EditorHelpSelect(Widget, XtPointer, XtPointer)
     { PopupLineList("help", "help_form", 2, bindings); }

   /********************************/
   /* The window                   */
   /********************************/

   /* One menu entry; a NULL label is a separator line. */
   struct editorEntry
     {
      const char *label;
      XtCallbackProc callback;
     };

   const editorEntry LINE = { nullptr, nullptr };

   const std::vector<editorEntry> fileEntries =
     {
      { "Save", EditorSaveCallback }, { "Save As", EditorSaveAsCallback },
      { "Revert", EditorRevertCallback }, LINE,
      { "Load Selection", EditorCompileSelectionCallback },
      { "Batch Selection", EditorBatchSelectionCb }, { "Load Buffer", EditorCompileFileCallback },
      LINE, { "Exit", EditorExitCallback }
     };

   const std::vector<editorEntry> editEntries =
     {
      { "Complete...   ^C", CompletionEditCallback }, LINE, { "Cut", EditorCutCallback },
      { "Paste", EditorPasteCallback }, { "Search/Replace...", EditorSearchReplaceCallback },
      { "Balance       ^B", FindMatchingParenthesisCallback }, LINE,
      { "Beginning of File", EditorBeginingOfFileCallback },
      { "End of File", EditorEndOfFileCallback }
     };

   const std::vector<editorEntry> fontEntries =
     {
      { "5x8", EditorFontSelect }, { "6x10", EditorFontSelect }, { "6x13bold", EditorFontSelect },
      { "7x13bold", EditorFontSelect }, { "8x13bold", EditorFontSelect },
      { "9x15bold", EditorFontSelect }, { "10x20", EditorFontSelect },
      { "12x24", EditorFontSelect }
     };

   const std::vector<editorEntry> helpEntries = { { "Key Bindings", EditorHelpSelect } };

   /* A menu button right of the previous one, its menu's entries called
      with the text widget. */
   Widget CreateEditorMenu(Widget form, const char *name, Widget left,
                           const std::vector<editorEntry> &entries, Widget text)
     {
      Widget button = XtVaCreateManagedWidget(name, menuButtonWidgetClass, form,
                                              XtNfromHoriz, left, nullptr);
      Widget menu = XtVaCreatePopupShell("menu", simpleMenuWidgetClass, button, nullptr);
      for (const editorEntry &entry : entries)
        {
         if (entry.label == nullptr)
           {
            XtVaCreateManagedWidget("line", smeLineObjectClass, menu, nullptr);
            continue;
           }
         Widget item = XtVaCreateManagedWidget(entry.label, smeBSBObjectClass, menu, nullptr);
         XtAddCallback(item, XtNcallback, entry.callback, text);
        }
      return button;
     }

   void CreateEditorWindow(const std::string &title, const std::string &file)
     {
      Dimension width, height;
      XtVaGetValues(dialog, XtNwidth, &width, XtNheight, &height, nullptr);

      Widget shell = XtVaCreatePopupShell(title.c_str(), topLevelShellWidgetClass, toplevel, nullptr);
      Widget outerForm = XtVaCreateManagedWidget("outer_form", panedWidgetClass, shell,
                                                 XtNwidth, width, XtNheight, height, nullptr);
      Widget buttonForm = XtVaCreateManagedWidget("buttonForm", formWidgetClass, outerForm, nullptr);
      Widget asciiForm = XtVaCreateManagedWidget("asciiform", formWidgetClass, outerForm, nullptr);
      Widget text = XtVaCreateManagedWidget("dialog_text", asciiTextWidgetClass, asciiForm,
                                            XtNwidth, width,
                                            XtNheight, (Dimension) ((height > 35) ? height - 35 : 1),
                                            XtNresize, XawtextResizeNever, XtNtype, XawAsciiFile,
                                            XtNeditType, XawtextEdit,
                                            XtNscrollVertical, XawtextScrollWhenNeeded,
                                            XtNscrollHorizontal, XawtextScrollWhenNeeded,
                                            XtNstring, file.c_str(), nullptr);
      XtOverrideTranslations(text, XtParseTranslationTable(xvorte_translation3));

      Widget button = CreateEditorMenu(buttonForm, "File", nullptr, fileEntries, text);
      button = CreateEditorMenu(buttonForm, "Edit", button, editEntries, text);
      button = CreateEditorMenu(buttonForm, "Font", button, fontEntries, text);
      CreateEditorMenu(buttonForm, "Help", button, helpEntries, text);

      SetWindowClose(shell, ExitRequested, text);
      XtPopup(shell, XtGrabNone);
     }

   /* A failure to open: the message, and the command loop waits afresh. */
   void CannotEdit(const std::string &message)
     {
      void *theEnv = GetCurrentEnvironment();
      EnvPrintRouter(theEnv, WPROMPT, message.c_str());
      quit_get_event = 1;
      PrintPrompt(theEnv);
     }
  }

/* A file that does not exist is created empty before its window opens.
   The text holds a regular file only: what else opens for reading and
   writing (a pipe, a device) is refused like a directory, which does not
   open so. */
int EditNewFile(Widget w, XtPointer, XtPointer)
  {
   std::string typed = XawDialogGetValueString(XtParent(w));
   std::string file = FullFileName(typed);

   FILE *opened = std::fopen(file.c_str(), "r+");
   if ((opened == nullptr) && (errno == ENOENT))
     {
      opened = std::fopen(file.c_str(), "w");
      if (opened == nullptr)
        {
         CannotEdit("Can't open file " + file + " for edit\n");
         return 0;
        }
     }
   struct stat status;
   int regular = (opened != nullptr) && (fstat(fileno(opened), &status) == 0) &&
                 S_ISREG(status.st_mode);
   if (opened != nullptr) std::fclose(opened);
   if (! regular)
     {
      CannotEdit("Permission denied, can't open file " + file + " \n");
      return 0;
     }
   CreateEditorWindow(typed, file);
   return 0;
  }

void FindMatchingParenthesisCallback(Widget, XtPointer clientData, XtPointer)
  {
   Widget text = (Widget) clientData;
   XawTextPosition at = XawTextGetInsertionPoint(text);
   std::string all = ReadText(text, 0, XawTextLastPosition(text));
   if ((at < 0) || ((size_t) at >= all.size()))
     {
      Bell(text, 100);
      return;
     }

   long other = 0;
   if (all[(size_t) at] == '(')
     {
      if (SearchForward(all, at, &other)) XawTextSetSelection(text, at, other);
      else
        {
         Bell(text, 100);
         WarningWindow("There is no\n matching parenthesis!");
        }
     }
   else if (all[(size_t) at] == ')')
     {
      if (SearchBackward(all, at, &other)) XawTextSetSelection(text, other, at + 1);
      else
        {
         Bell(text, 100);
         WarningWindow("There is no\nmatching parenthesis!");
        }
     }
   else Bell(text, 100);
  }
