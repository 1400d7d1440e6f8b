#ifndef VORTE_UI_DRIVER_H
#define VORTE_UI_DRIVER_H

/*
 * A driver for interface tests of the windowed shell. Each driver starts a
 * virtual X server of its own (Xvfb, its display found through
 * -displayfd) and runs xvorte on it in a temporary directory. Windows are
 * found by title, widgets by the geometry of the live window tree; input
 * goes through the XTest extension; a text widget is read whole by
 * selecting all of it with a multi-click and asking for the selection. Every
 * wait polls its condition and gives up after a timeout.
 */

#include <X11/Xlib.h>

#include <functional>
#include <string>
#include <vector>

#include <sys/types.h>

/* A window's area in root coordinates, inside its border. */
struct Rect
  {
   int x, y, width, height;
  };

class XvorteDriver
  {
  public:
   XvorteDriver();
   ~XvorteDriver();
   XvorteDriver(const XvorteDriver &) = delete;
   XvorteDriver &operator=(const XvorteDriver &) = delete;

   /* The temporary directory the program runs in, and files in it. */
   const std::string &Directory() const { return directory; }
   void WriteFile(const std::string &name, const std::string &contents) const;
   std::string ReadFile(const std::string &name) const;
   /* Reads the file until it holds the text or the time is up; answers
      what it last held (programs started in the background write late). */
   std::string WaitFile(const std::string &name, const std::string &text, double seconds = 10) const;
   /* A directory of stub programs put in front of PATH: each records its
      arguments, one line per run, in the file stub-NAME.log. */
   void AddStub(const std::string &name) const;

   /* Starts xvorte with the given arguments after the options that fix
      its look for the driver: popups off the main window, the font
      "fixed", menu rows 20 pixels high, multi-clicks within 100 ms. */
   void Start(const std::vector<std::string> &arguments);
   /* The exit status once the program ended within the time, -1 when it
      did not end, -2 when a signal ended it. */
   int WaitExit(double seconds);

   /* Waits for a mapped top-level window with the title that is not
      marked stale. */
   Window WaitWindow(const std::string &title, double seconds = 10);
   /* Marks a window stale: the searches by title pass it over. A program
      that ended may leave its windows shown a while, until the server
      notices that it is gone. */
   void MarkStale(Window w);
   /* Whether a mapped top-level window has the title. */
   bool Shown(const std::string &title);
   bool WaitGone(const std::string &title, double seconds = 5);
   std::vector<Window> Children(Window w) const;
   /* The largest mapped child: the clip window of a viewport beside its
      scroll bars. */
   Window LargestChild(Window w) const;
   Rect Geometry(Window w) const;

   Window MainWindow();
   Window DialogText();
   /* The buttons of the menu bar: 0 the logo, 1 File, 2 Execution, 3 Browse,
      4 Windows. */
   Window MenuButton(int index);
   /* Chooses the row (separators counted) of a menu of the bar, or of the
      menu a menu button pops up; returns once the program took the menu
      down. */
   void ChooseMenu(int menu, int row);
   void ChooseFromMenuButton(Window button, int row);
   /* Whether a row of a menu of the bar shows a mark in its left margin;
      the menu is closed again without choosing. */
   bool MenuRowMarked(int menu, int row);
   /* The child windows of a window grouped in rows by their top edge, top
      row first, each row from left to right. */
   std::vector<std::vector<Window>> Rows(Window w) const;
   /* Clicks an item of an Athena list window showing the items, in
      columns filled top to bottom (the file list) or in one column. */
   void ClickListItem(Window list, int index, const std::vector<std::string> &items,
                      bool oneColumn = false);

   /* The area of an item of a one-column Athena list window. */
   Rect ListRow(Window list, int index) const;

   void Click(Window w, int x, int y, int button = 1);
   /* Clicks the centres of the windows one after the other while the
      program is stopped, so that it finds them all waiting when it reads
      the first: what the first click starts runs before the others are
      handled. */
   void ClickAll(const std::vector<Window> &windows);
   void ClickCenter(Window w, int button = 1);
   void MovePointer(Window w, int x, int y);
   /* Types the text into the window under the pointer, moved into w. */
   void Type(Window w, const std::string &text);
   void Key(Window w, const char *keysymName, unsigned modifiers = 0);

   /* Clicks at a character of a text widget's window: at the left edge of
      the cell of that line and column. The click comes later than the
      multi-click time after the one before, so that it starts a selection
      of its own. */
   void ClickText(Window text, int line, int column, int button = 1);

   /* The whole text of a text widget's window; empty when nothing could be
      selected within the time. The clicks go to the given column of the
      first line, which must hold a letter or a digit (a click elsewhere
      selects the next word, which the next click does not hold). */
   std::string ReadText(Window text, int column = 0, double seconds = 5);
   /* Reads the text until the condition holds or the time is up; answers
      the last text read. */
   std::string WaitText(Window text, const std::function<bool(const std::string &)> &holds,
                        int column = 0, double seconds = 10);
   std::string WaitTextContaining(Window text, const std::string &part, int column = 0,
                                  double seconds = 10);

   /* The text that the owner of PRIMARY holds, empty when there is none. */
   std::string Selection(double seconds = 2);
   /* Asks for the selection until it is the text or the time is up;
      answers what it last was. */
   std::string WaitSelection(const std::string &expected, double seconds = 5);
   /* The share of the pixels of an area of a window (inside its border)
      that are dark: most of them in a highlighted list item or a set
      toggle. */
   double DarkShare(Window w, const Rect &area);
   /* The share of dark pixels of the whole window. */
   double DarkShare(Window w);
   /* The pixels of a window, to tell whether what it shows changed. */
   std::vector<unsigned long> Pixels(Window w);

   /* Makes the driver the owner of PRIMARY, holding the bytes. */
   void OfferSelection(const std::string &bytes);

   /* A window manager's request to close a top-level window. */
   void RequestClose(Window shell);
   void Raise(Window shell);
   /* Moves a top-level window (there is no window manager to ask). */
   void Move(Window shell, int x, int y);
   void Screenshot(const std::string &file) const;

   Display *display = nullptr;

  private:
   std::string directory;
   std::string displayName;
   std::string stubs;
   pid_t server = -1;
   pid_t program = -1;
   int status = -1;
   bool ended = false;

   /* A window of the driver's own that owns and receives selections. */
   Window helper = None;
   std::string offered;
   int charWidth = 6;
   int lineHeight = 13;

   Window FindTitled(const std::string &title);
   Atom StaleMark();
   bool MarkedStale(Window w);
   Time ServerTime();
   /* Handles the driver's pending events: requests for its selection;
      answers the property of a selection conversion that arrived, or
      false when none did (or it failed). */
   bool HandleEvents(Atom property, std::string *converted, bool *failed);
   /* Converts PRIMARY to the target, waiting for the answer. */
   bool Convert(Atom target, std::string *value, double seconds);
   Window WaitMenu(const Rect &below, double seconds);
   Window OpenMenu(Window button);
   /* Releases the button that holds a menu open and waits until the
      program took the menu down. */
   void ReleaseMenu(Window shown);
  };

#endif
