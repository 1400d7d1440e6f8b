#ifndef XVORTE_XMENU_FILE_H
#define XVORTE_XMENU_FILE_H

/*
 * The File menu: the file selection dialog and the file name dialog, the
 * commands they build (load, batch, bload, bsave, save, dribble-on and
 * dribble-off, put into the command string and echoed as if typed), the
 * Dribble mark, Quit and Restart, and command completion ("Complete...",
 * Ctrl-C) in the dialog window and in editor texts.
 */

#include <string>

#include <X11/Intrinsic.h>

/* The pending file operation of the open file dialog. */
enum fileOperation
  {
   FILE_ITEM_EDIT = 0,
   FILE_ITEM_BATCH = 1,
   FILE_ITEM_BINARY_LOAD = 2,
   FILE_ITEM_LOAD_FACTS = 3,
   FILE_ITEM_LOAD_CONSTRUCTS = 4,
   FILE_ITEM_DRIBBLE_ON = 5,
   FILE_ITEM_EDITOR_SAVE_AS = 6,
   FILE_ITEM_BINARY_SAVE = 7,
   FILE_ITEM_SAVE_FACTS = 8,
   FILE_ITEM_SAVE_CONSTRUCTS = 9,
   FILE_ITEM_EDITOR_REVERT = 10
  };

extern int file_item;
/* The directory the file selection dialog shows, ending with "/". */
extern std::string path;
/* The "Dribble..." entry, marked while a transcript is being written. */
extern Widget file_dribble;

void EditCallback(Widget w, XtPointer clientData, XtPointer callData);
void LoadBatchCallback(Widget w, XtPointer clientData, XtPointer callData);
void LoadBinaryCallback(Widget w, XtPointer clientData, XtPointer callData);
void LoadFactsCallback(Widget w, XtPointer clientData, XtPointer callData);
void LoadRulesCallback(Widget w, XtPointer clientData, XtPointer callData);
void DribbleCallback(Widget w, XtPointer clientData, XtPointer callData);
void SaveBinaryCallback(Widget w, XtPointer clientData, XtPointer callData);
void SaveFactsCallback(Widget w, XtPointer clientData, XtPointer callData);
void SaveRulesCallback(Widget w, XtPointer clientData, XtPointer callData);
void QuitCallback(Widget w, XtPointer clientData, XtPointer callData);
void IntSave(Widget w, XtPointer clientData, XtPointer callData);
void FileToDialog(Widget w, XtPointer clientData, XtPointer callData);
void Restart(Widget w, XtPointer clientData, XtPointer callData);
void Quit(Widget w, XtPointer clientData, XtPointer callData);

void FileSelect();
void VorteSave();
int IsDirectory(const std::string &name);
void LoadBatch(const std::string &name);
void LoadBinary(const std::string &name);
void LoadTheFacts(const std::string &name);
void LoadRules(const std::string &name);
void IntDribbleOn(const std::string &name);
/* The file a name typed into the file dialog stands for: an absolute name
   as typed, any other relative to the directory shown. */
std::string FullFileName(const std::string &typed);
/* A file name as a string of the language: in double quotes, with a
   backslash before each double quote and backslash in it. */
std::string GetFileForVORTE(const std::string &name);

/* The core's dribble-status hook: the Dribble entry shows the mark exactly
   while the core writes a transcript. */
int XvorteDribbleStatus(void *theEnv, int on);

/* Completion. */
void CompletionDialogCallback(Widget w, XtPointer clientData, XtPointer callData);
void CompletionEditCallback(Widget w, XtPointer clientData, XtPointer callData);
void printMatch(Widget w, XtPointer clientData, XtPointer callData);
void printMatchForTextEdit(Widget w, XtPointer clientData, XtPointer callData);
void MatchDialogReturnD(Widget w, XEvent *theEvent, String *params, Cardinal *count);
void MatchDialogReturnE(Widget w, XEvent *theEvent, String *params, Cardinal *count);

#endif
