/*
 * The File menu and its dialogs, and command completion.
 *
 * A file operation is chosen by an entry (file_item), the file in a
 * dialog; accepting the dialog builds the command. The command string gets
 * the command word, the quoted name and ")\n"; the window gets the same
 * with a blank after the word, unless a command is executing, when the new
 * command is dropped by the command loop anyway.
 */

#include "xmenu_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <X11/Shell.h>
#include <X11/Xaw/Dialog.h>
#include <X11/Xaw/Form.h>
#include <X11/Xaw/List.h>
#include <X11/Xaw/Text.h>
#include <X11/Xaw/Viewport.h>

#include "vorte.h"
#include "xmenu.h"
#include "xvorte.h"

int file_item = FILE_ITEM_LOAD_CONSTRUCTS;
std::string path = "/";
Widget file_dribble;

namespace
  {
   /* 1 while the core writes a transcript. */
   char Dribble_status = 0;

   /* The listing of the file selection dialog. */
   shownList filenames;

   /* Completion: the prefix being completed and the list of matches. */
   std::string completionString;
   shownList matchList;

   void Bell(int volume)
     {
      XBell(XtDisplay(toplevel), volume);
     }

   /* Sends a command built by a dialog, echoing it unless a command is
      executing; one built while the shell does not wait for a command is
      dropped. */
   void SendBuiltCommand(const std::string &echo, const std::string &command)
     {
      void *theEnv = GetCurrentEnvironment();
      if (! CommandLineData(theEnv)->TopLevelCommandActive)
        { EnvPrintRouter(theEnv, WPROMPT, echo.c_str()); }
      if (! ShellWaitsForCommand()) return;
      SetCommandString(theEnv, command.c_str());
      quit_get_event = 1;
     }

   void SendFileCommand(const char *word, const std::string &name)
     {
      std::string quoted = GetFileForVORTE(name);
      SendBuiltCommand(std::string("(") + word + " " + quoted + ")\n",
                       std::string("(") + word + quoted + ")\n");
     }

   /* The listing of the directory shown, read in one pass: "." never, ".."
      but at the root, directories with "/" after the name, in byte order.
      A directory that cannot be read lists only "../". */
   std::vector<std::string> GetDirectory()
     {
      std::vector<std::string> names;
      DIR *directory = opendir(path.c_str());
      if (directory == nullptr)
        {
         names.push_back("../");
         return names;
        }
      while (struct dirent *entry = readdir(directory))
        {
         std::string name = entry->d_name;
         if ((name == ".") || ((name == "..") && (path == "/"))) continue;
         if (IsDirectory(path + name)) name += "/";
         names.push_back(name);
        }
      closedir(directory);
      std::sort(names.begin(), names.end());
      return names;
     }

   void ShowDirectory(Widget list)
     {
      shownList listing;
      listing.names = GetDirectory();
      listing.Point();
      XawListChange(list, listing.pointers.data(), (int) listing.names.size(), 0, True);
      std::swap(filenames, listing);
     }

   /* The current working directory, ending with "/". */
   void SetPathToWorkingDirectory()
     {
      std::string buffer(256, '\0');
      while (getcwd(buffer.data(), buffer.size()) == nullptr)
        {
         if (errno != ERANGE)
           {
            std::printf("Error getting current working directory '%s'\n", std::strerror(errno));
            path = "./";
            return;
           }
         buffer.resize(buffer.size() * 2);
        }
      path = buffer.c_str();
      if (path.empty() || (path.back() != '/')) path += "/";
     }

   /* A dialog with a text field under another widget of its form. */
   Widget CreateNameDialog(const char *name, Widget form, Widget above, const char *label)
     {
      return XtVaCreateManagedWidget(name, dialogWidgetClass, form, XtNresizable, True,
                                     XtNlabel, label, XtNvalue, "", XtNfromVert, above,
                                     XtNicon, vorte_logo, XtNleft, XawChainLeft,
                                     XtNright, XawChainRight, XtNtop, XawChainBottom,
                                     XtNbottom, XawChainBottom, nullptr);
     }

   void OpenFileSelection(int operation)
     {
      MoveEndOfFile(dialog_text);
      file_item = operation;
      FileSelect();
     }

   void OpenFileNameDialog(int operation)
     {
      MoveEndOfFile(dialog_text);
      file_item = operation;
      VorteSave();
     }

   /* The part of a completed name after the prefix, nothing for a name
      shortened below it. */
   std::string Rest(const char *completed)
     {
      size_t length = std::strlen(completed);
      if (length <= completionString.size()) return "";
      return completed + completionString.size();
     }

   void AppendToCommand(const std::string &rest)
     {
      if (rest.empty() || (! ShellWaitsForCommand())) return;
      void *theEnv = GetCurrentEnvironment();
      AppendCommandString(theEnv, rest.c_str());
      EnvPrintRouter(theEnv, STDIN, rest.c_str());
     }

   void InsertInEditor(Widget text, const std::string &rest)
     {
      if (! rest.empty()) InsertText(text, rest.data(), (long) rest.size());
     }

   void sortList(std::vector<std::string> &names)
     {
      std::sort(names.begin(), names.end());
     }

   /* Replaces the match list by the names of the matches, sorted; answers
      their number. */
   int GetMatchList(struct symbolMatch *matches)
     {
      shownList list;
      for (struct symbolMatch *match = matches; match != nullptr; match = match->next)
        { list.names.push_back(match->match->contents); }
      sortList(list.names);
      list.Point();
      std::swap(matchList, list);
      return (int) matchList.names.size();
     }

   /* Choosing a name of the match list puts it into the dialog's value. */
   void MatchToDialog(Widget, XtPointer clientData, XtPointer callData)
     {
      XawListReturnStruct *chosen = (XawListReturnStruct *) callData;
      XtVaSetValues((Widget) clientData, XtNvalue, chosen->string, nullptr);
     }

   /* The list belongs to the window of the text it completes: closing an
      editor takes its list along. */
   void DisplayMatchedList(Widget text)
     {
      Widget shell = CreateDialogShell("Matches", ShellOf(text));
      Widget form = XtVaCreateManagedWidget("manager_form", formWidgetClass, shell, nullptr);
      Widget viewport = XtVaCreateManagedWidget("manager_viewport", viewportWidgetClass, form,
                                                XtNallowHoriz, True, XtNallowVert, True,
                                                nullptr);
      Widget list = XtVaCreateManagedWidget("manager_list", listWidgetClass, viewport,
                                            XtNlist, matchList.pointers.data(),
                                            XtNnumberStrings, (int) matchList.names.size(),
                                            nullptr);
      int inDialogWindow = (text == dialog_text);
      Widget matchDialog = CreateNameDialog(inDialogWindow ? "match_dialog" : "match_editor",
                                            form, viewport, "");
      if (inDialogWindow) XawDialogAddButton(matchDialog, "SELECT", printMatch, nullptr);
      else XawDialogAddButton(matchDialog, "SELECT", printMatchForTextEdit, text);
      XawDialogAddButton(matchDialog, "CANCEL", CancelPopupSelect, form);
      XtAddCallback(list, XtNcallback, MatchToDialog, matchDialog);
      XtPopup(shell, XtGrabNonexclusive);
     }

   /* Completes a text: one match is answered by its rest, several are
      offered in the list dialog, none (or nothing to complete) rings the
      bell. */
   void Complete(Widget text, const std::string &typed, void (*withRest)(Widget, const std::string &))
     {
      void *theEnv = GetCurrentEnvironment();
      const char *prefix = GetCommandCompletionString(theEnv, typed.c_str(), (unsigned) typed.size());
      if (prefix == nullptr)
        {
         Bell(100);
         return;
        }
      completionString = prefix;

      unsigned count = 0;
      struct symbolMatch *matches = FindSymbolMatches(theEnv, completionString.c_str(), &count,
                                                      nullptr);
      if (count == 0) Bell(100);
      else if (count == 1) (*withRest)(text, Rest(matches->match->contents));
      else if (GetMatchList(matches) > 0) DisplayMatchedList(text);
      ReturnSymbolMatches(theEnv, matches);
     }

   void CompleteCommand(Widget, const std::string &rest)
     {
      AppendToCommand(rest);
     }

   /* The text of an editor from after the last blank before the insertion
      point up to it. */
   std::string GetBufferFromTextEdit(Widget text)
     {
      std::string before = ReadText(text, 0, XawTextGetInsertionPoint(text));
      size_t blank = before.find_last_of(" \t\n");
      return (blank == std::string::npos) ? before : before.substr(blank + 1);
     }
  }

/*************************/
/* File names and commands */
/*************************/

std::string FullFileName(const std::string &typed)
  {
   return ((! typed.empty()) && (typed[0] == '/')) ? typed : path + typed;
  }

std::string GetFileForVORTE(const std::string &name)
  {
   std::string quoted = "\"";
   for (char c : name)
     {
      if ((c == '"') || (c == '\\')) quoted += '\\';
      quoted += c;
     }
   return quoted + "\"";
  }

int IsDirectory(const std::string &name)
  {
   struct stat status;
   return (stat(name.c_str(), &status) == 0) && S_ISDIR(status.st_mode);
  }

void LoadBatch(const std::string &name) { SendFileCommand("batch", name); }
void LoadBinary(const std::string &name) { SendFileCommand("bload", name); }
void LoadTheFacts(const std::string &name) { SendFileCommand("load-facts", name); }
void LoadRules(const std::string &name) { SendFileCommand("load", name); }
void IntDribbleOn(const std::string &name) { SendFileCommand("dribble-on", name); }

int XvorteDribbleStatus(void *, int on)
  {
   Dribble_status = on ? 1 : 0;
   SetCheckMark(file_dribble, on);
   return 0;
  }

/*************************/
/* The entries            */
/*************************/

void EditCallback(Widget, XtPointer, XtPointer) { OpenFileSelection(FILE_ITEM_EDIT); }
void LoadBatchCallback(Widget, XtPointer, XtPointer) { OpenFileSelection(FILE_ITEM_BATCH); }
void LoadBinaryCallback(Widget, XtPointer, XtPointer) { OpenFileSelection(FILE_ITEM_BINARY_LOAD); }
void LoadFactsCallback(Widget, XtPointer, XtPointer) { OpenFileSelection(FILE_ITEM_LOAD_FACTS); }
void LoadRulesCallback(Widget, XtPointer, XtPointer) { OpenFileSelection(FILE_ITEM_LOAD_CONSTRUCTS); }
void SaveBinaryCallback(Widget, XtPointer, XtPointer) { OpenFileNameDialog(FILE_ITEM_BINARY_SAVE); }
void SaveFactsCallback(Widget, XtPointer, XtPointer) { OpenFileNameDialog(FILE_ITEM_SAVE_FACTS); }
void SaveRulesCallback(Widget, XtPointer, XtPointer) { OpenFileNameDialog(FILE_ITEM_SAVE_CONSTRUCTS); }

/* Turns a transcript on through the file dialog, or off at once; the mark
   follows the core. */
void DribbleCallback(Widget, XtPointer, XtPointer)
  {
   MoveEndOfFile(dialog_text);
   file_item = FILE_ITEM_DRIBBLE_ON;
   if (! Dribble_status) FileSelect();
   else SendBuiltCommand("(dribble-off)\n", "(dribble-off)\n");
  }

void QuitCallback(Widget, XtPointer, XtPointer)
  {
   const confirmButton buttons[] = { { "Quit", Quit }, { "Restart", Restart },
                                     { "Cancel", CancelPopupSelect } };
   Confirm("Quit XVORTE.\nAre you sure?", buttons, 3);
  }

void Quit(Widget, XtPointer, XtPointer)
  {
   XvorteExit(0);
  }

void Restart(Widget, XtPointer, XtPointer)
  {
   StartProgram(ProgramCommand("xvorte") + "&");
   XvorteExit(0);
  }

/*************************/
/* The dialogs            */
/*************************/

void FileSelect()
  {
   Widget file = CreateDialogShell("File");
   Widget form = XtVaCreateManagedWidget("file_form", formWidgetClass, file, nullptr);
   Widget view = XtVaCreateManagedWidget("view", viewportWidgetClass, form, XtNforceBars, True,
                                         XtNbottom, XawChainBottom, XtNheight, 150,
                                         XtNallowHoriz, True, XtNallowVert, True, nullptr);
   Widget fileDialog = CreateNameDialog("file_dialog", form, view, "Enter File Name");
   XawDialogAddButton(fileDialog, "SELECT", MenuFunc, fileDialog);
   XawDialogAddButton(fileDialog, "CANCEL", CancelPopupSelect, form);

   SetPathToWorkingDirectory();
   filenames.names = GetDirectory();
   filenames.Point();
   Widget file_list = XtVaCreateManagedWidget("file_dialog", listWidgetClass, view,
                                              XtNdefaultColumns, 4, XtNforceColumns, False,
                                              XtNverticalList, True, XtNinternalWidth, 10,
                                              XtNlist, filenames.pointers.data(),
                                              XtNnumberStrings, (int) filenames.names.size(),
                                              nullptr);
   XtAddCallback(file_list, XtNcallback, FileToDialog, fileDialog);
   XtPopup(file, XtGrabNonexclusive);
  }

/* A directory chosen in the list is shown ("../" the one above); a file
   becomes the dialog's value. */
void FileToDialog(Widget w, XtPointer clientData, XtPointer callData)
  {
   std::string chosen = ((XawListReturnStruct *) callData)->string;
   if (chosen == "../")
     {
      if (path.size() > 1)
        {
         path.pop_back();
         path.erase(path.rfind('/') + 1);
        }
      ShowDirectory(w);
     }
   else if (chosen.find('/') != std::string::npos)
     {
      path += chosen;
      ShowDirectory(w);
     }
   else XtVaSetValues((Widget) clientData, XtNvalue, chosen.c_str(), nullptr);
  }

void VorteSave()
  {
   Widget file = CreateDialogShell("File");
   Widget fileDialog = XtVaCreateManagedWidget("file_dialog", dialogWidgetClass, file,
                                               XtNlabel, "Enter file name:", XtNvalue, "",
                                               XtNicon, vorte_logo, nullptr);
   XawDialogAddButton(fileDialog, "Save", IntSave, fileDialog);
   XawDialogAddButton(fileDialog, "Cancel", CancelPopupSelect, fileDialog);
   XtPopup(file, XtGrabNonexclusive);
  }

/* The typed name is used as it is, relative to the working directory. */
void IntSave(Widget w, XtPointer, XtPointer)
  {
   std::string name = XawDialogGetValueString(XtParent(w));
   Widget shell = ShellOf(w);
   switch (file_item)
     {
      case FILE_ITEM_BINARY_SAVE: SendFileCommand("bsave", name); break;
      case FILE_ITEM_SAVE_FACTS: SendFileCommand("save-facts", name); break;
      case FILE_ITEM_SAVE_CONSTRUCTS: SendFileCommand("save", name); break;
      default: break;
     }
   DestroyPopup(shell);
  }

/*************************/
/* Completion             */
/*************************/

/* Completes the symbol at the end of the command being typed; only while
   the shell waits for a command, since what it adds goes to that command. */
void CompletionDialogCallback(Widget, XtPointer, XtPointer)
  {
   completionString.clear();
   if (quit_get_event || (! ShellWaitsForCommand())) return;
   const char *command = GetCommandString(GetCurrentEnvironment());
   if ((command == nullptr) || (*command == '\0'))
     {
      Bell(100);
      return;
     }
   Complete(dialog_text, command, CompleteCommand);
  }

/* Completes the selected text of an editor, or the word before its
   insertion point. */
void CompletionEditCallback(Widget, XtPointer clientData, XtPointer)
  {
   Widget text = (Widget) clientData;
   completionString.clear();

   XawTextPosition begin, end;
   XawTextGetSelectionPos(text, &begin, &end);
   std::string typed;
   if (begin != end)
     {
      typed = ReadText(text, begin, end);
      XawTextUnsetSelection(text);
      XawTextSetInsertionPoint(text, end);
     }
   else typed = GetBufferFromTextEdit(text);
   Complete(text, typed, InsertInEditor);
  }

void printMatch(Widget w, XtPointer, XtPointer)
  {
   AppendToCommand(Rest(XawDialogGetValueString(XtParent(w))));
   DestroyPopup(ShellOf(w));
  }

void printMatchForTextEdit(Widget w, XtPointer clientData, XtPointer)
  {
   InsertInEditor((Widget) clientData, Rest(XawDialogGetValueString(XtParent(w))));
   DestroyPopup(ShellOf(w));
  }

void MatchDialogReturnD(Widget w, XEvent *, String *, Cardinal *)
  {
   printMatch(w, nullptr, nullptr);
  }

/* Return in the editor's match list does nothing: SELECT must be pressed. */
void MatchDialogReturnE(Widget, XEvent *, String *, Cardinal *)
  {
  }
