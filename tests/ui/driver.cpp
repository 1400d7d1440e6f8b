/*
 * The interface test driver (see driver.h).
 */

#include "driver.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
  {
   using Clock = std::chrono::steady_clock;

   /* The interval at which waits look again. */
   const auto POLL = std::chrono::milliseconds(20);

   /* Every timeout is stretched by this factor: a checking build of the
      shell started while several builds run takes many times its usual
      time. A wait ends as soon as its condition holds, so the patience
      costs nothing but the time of a wait that fails. */
   const double PATIENCE = 3;

   // Turns a timeout into a point on the monotonic clock, so a change of the system time cannot
   // shorten a wait. The factor is applied here, so callers pass unstretched seconds: 5 becomes 5
   // * 3 * 1000 = 15000 ms.
   Clock::time_point Deadline(double seconds)
     {
      return Clock::now() + std::chrono::milliseconds((long) (seconds * PATIENCE * 1000));
     }

   /* Ends a child: a polite signal, then a forced one if it lingers. */
   void EndChild(pid_t pid)
     {
      // A pid of 0 or less must not reach kill, where 0 means the driver's own process group and
      // -1 every process it may signal.
      if (pid <= 0) return;
      kill(pid, SIGTERM);
      auto deadline = Deadline(3);
      while (Clock::now() < deadline)
        {
         // WNOHANG makes waitpid answer at once: 0 while the child still runs, its pid once it has
         // ended and been reaped.
         if (waitpid(pid, nullptr, WNOHANG) == pid) return;
         std::this_thread::sleep_for(POLL);
        }
      kill(pid, SIGKILL);
      // This wait may block because SIGKILL cannot be caught; it also keeps the child from staying
      // behind as a zombie.
      waitpid(pid, nullptr, 0);
     }

   // Being noreturn, it can stand at the end of a function that returns a value, as in WaitWindow,
   // without a return after it.
   [[noreturn]] void Fail(const std::string &what)
     {
      throw std::runtime_error(what);
     }

   /* Starts the virtual server and answers its display name, read from
      the descriptor it writes the display number to once it is ready. */
   pid_t StartServer(std::string *displayName)
     {
      int fds[2];
      if (pipe(fds) != 0) Fail("pipe");
      pid_t pid = fork();
      if (pid == 0)
        {
         close(fds[0]);
         int devnull = open("/dev/null", O_WRONLY);
         dup2(devnull, 1);
         dup2(devnull, 2);
         // The write end stays open across exec, so the server needs only its number, passed as an
         // argument.
         std::string fd = std::to_string(fds[1]);
         execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1600x1200x24",
                "-nolisten", "tcp", "-noreset", (char *) nullptr);
         // Reached only when exec failed. _exit leaves out the exit handlers and buffered output
         // that the child copied from the driver.
         _exit(127);
        }
      // The driver must drop its own copy of the write end: only then does read report end of file
      // when the server dies early, instead of the loop running until the deadline.
      close(fds[1]);

      std::string number;
      auto deadline = Deadline(20);
      while (Clock::now() < deadline)
        {
         // Waiting in slices of 100 ms lets the loop look at the deadline even when the server
         // writes nothing.
         struct pollfd p = { fds[0], POLLIN, 0 };
         if (poll(&p, 1, 100) <= 0) continue;
         char c;
         // Bytes are taken one at a time up to the newline, so "99\n" gives the number 99 and the
         // display name ":99". End of file or an error also ends the loop.
         ssize_t n = read(fds[0], &c, 1);
         if (n <= 0) break;
         if (c == '\n') break;
         number += c;
        }
      close(fds[0]);
      // No digits means a timeout, a failed exec or a server that died; the child is reaped before
      // the failure is thrown.
      if (number.empty())
        {
         EndChild(pid);
         Fail("the virtual X server did not start");
        }
      *displayName = ":" + number;
      return pid;
     }

   std::string WindowName(Display *display, Window w)
     {
      char *name = nullptr;
      // A window without a name, or one that is gone, counts as having an empty title. Xlib
      // allocates the name, so it is copied and then released with XFree.
      if (! XFetchName(display, w, &name) || (name == nullptr)) return "";
      std::string result = name;
      XFree(name);
      return result;
     }

   bool Viewable(Display *display, Window w)
     {
      XWindowAttributes attributes;
      // A window that vanished is simply not viewable. IsViewable also demands that all ancestors
      // are mapped, which a map state of IsUnviewable would not satisfy.
      if (! XGetWindowAttributes(display, w, &attributes)) return false;
      return attributes.map_state == IsViewable;
     }

   bool OverrideRedirect(Display *display, Window w)
     {
      XWindowAttributes attributes;
      if (! XGetWindowAttributes(display, w, &attributes)) return false;
      return attributes.override_redirect;
     }

   /* X errors of windows that went away meanwhile are no fault of the
      test. */
   int IgnoreErrors(Display *, XErrorEvent *)
     {
      // Xlib ignores this value. What matters is that the default handler, which ends the process,
      // is replaced; calls on a vanished window then report failure through their own results.
      return 0;
     }
  }

// The steps depend on each other: the directory exists before anything is written to it, and the
// server runs before the display is opened. The font measured here is the one Start gives the
// program, so charWidth and lineHeight can be used to find characters and list rows in its
// windows.
XvorteDriver::XvorteDriver()
  {
   char pattern[] = "/tmp/xvorte-ui-XXXXXX";
   if (mkdtemp(pattern) == nullptr) Fail("mkdtemp");
   directory = pattern;
   stubs = directory + "/stubs";
   mkdir(stubs.c_str(), 0755);

   server = StartServer(&displayName);
   display = XOpenDisplay(displayName.c_str());
   if (display == nullptr) Fail("cannot open " + displayName);
   XSetErrorHandler(IgnoreErrors);
   XFontStruct *font = XLoadQueryFont(display, "fixed");
   if (font == nullptr) Fail("no font \"fixed\"");
   charWidth = font->max_bounds.width;
   // This window is never mapped. It carries the properties through which ServerTime and Convert
   // get their answers, and it owns the selection the driver offers.
   helper = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
   // Without this mask the server would send no PropertyNotify events, and ServerTime would wait
   // in vain.
   XSelectInput(display, helper, PropertyChangeMask);
   lineHeight = font->ascent + font->descent;
   XFreeFont(display, font);
  }

XvorteDriver::~XvorteDriver()
  {
   // A program already reaped by WaitExit is left alone, since its pid may belong to another
   // process by now. The display is closed before the server is ended, because Xlib treats a lost
   // connection as fatal.
   if (! ended) EndChild(program);
   if (display != nullptr) XCloseDisplay(display);
   EndChild(server);
   std::string command = "rm -rf '" + directory + "'";
   if (std::system(command.c_str()) != 0) std::fprintf(stderr, "could not remove %s\n", directory.c_str());
  }

void XvorteDriver::WriteFile(const std::string &name, const std::string &contents) const
  {
   std::ofstream out(directory + "/" + name, std::ios::binary);
   out << contents;
  }

// A file that does not exist reads as an empty string, so WaitFile can begin looking before the
// program has created it.
std::string XvorteDriver::ReadFile(const std::string &name) const
  {
   std::ifstream in(directory + "/" + name, std::ios::binary);
   std::stringstream text;
   text << in.rdbuf();
   return text.str();
  }

// Waits for the whole contents to equal the text, not merely to contain it. On a timeout the last
// contents are returned, so the caller must compare them and can show the difference.
std::string XvorteDriver::WaitFile(const std::string &name, const std::string &text,
                                   double seconds) const
  {
   auto deadline = Deadline(seconds);
   std::string held = ReadFile(name);
   while ((held != text) && (Clock::now() < deadline))
     {
      std::this_thread::sleep_for(POLL);
      held = ReadFile(name);
     }
   return held;
  }

// Puts a script in place of a command: each call appends its arguments as one line to a log in the
// test directory. For a stub named lpr, the call "lpr a b" adds "a b" to stub-lpr.log. Start puts
// the stubs first in PATH, so they are found before the real commands.
void XvorteDriver::AddStub(const std::string &name) const
  {
   std::string file = stubs + "/" + name;
   std::ofstream out(file);
   out << "#!/bin/sh\necho \"$*\" >> '" << directory << "/stub-" << name << ".log'\n";
   // Closing writes out the buffered script, and an executable file still open for writing could
   // not be run.
   out.close();
   chmod(file.c_str(), 0755);
  }

void XvorteDriver::Start(const std::vector<std::string> &arguments)
  {
   // Other methods rely on these resources: rowHeight 20 on the row arithmetic of the menus,
   // multiClickTime 100 on the click delays of ClickText and ReadText, and the font on charWidth
   // and lineHeight. Change them together.
   std::vector<std::string> argv = { XVORTE_PROGRAM,
                                     "-xrm", "*TopLevelShell.geometry: +650+0",
                                     "-xrm", "*SimpleMenu.rowHeight: 20",
                                     "-xrm", "*multiClickTime: 100",
                                     "-xrm", "*font: fixed" };
   argv.insert(argv.end(), arguments.begin(), arguments.end());

   program = fork();
   if (program == 0)
     {
      // From here to _exit only the child runs. It works in the test directory, so relative names
      // mean the same files as in WriteFile and ReadFile.
      if (chdir(directory.c_str()) != 0) _exit(127);
      setenv("DISPLAY", displayName.c_str(), 1);
      std::string pathValue = stubs + ":" + (getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin");
      setenv("PATH", pathValue.c_str(), 1);
      /* The shell ends through exit() with its environment alive, as the
         language's exit does; that memory is not a leak. */
      std::string sanitizer = std::string("detect_leaks=0") +
                              (getenv("ASAN_OPTIONS") ? std::string(":") + getenv("ASAN_OPTIONS") : "");
      setenv("ASAN_OPTIONS", sanitizer.c_str(), 1);
      int out = open((directory + "/xvorte.out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(out, 1);
      dup2(out, 2);
      std::vector<char *> pointers;
      // execv wants a null-terminated array of pointers. They point into the strings of argv,
      // which must not change after this.
      for (std::string &a : argv) pointers.push_back(a.data());
      pointers.push_back(nullptr);
      execv(pointers[0], pointers.data());
      // Reached only if the program could not be executed; WaitExit then answers 127.
      _exit(127);
     }
  }

// Answers the exit status, -2 if a signal ended the program, or -1 if it still runs at the
// deadline. A process can be reaped only once, so the result is kept and given again on later
// calls.
int XvorteDriver::WaitExit(double seconds)
  {
   if (ended) return status;
   auto deadline = Deadline(seconds);
   while (Clock::now() < deadline)
     {
      int waitStatus;
      if (waitpid(program, &waitStatus, WNOHANG) == program)
        {
         ended = true;
         status = WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : -2;
         return status;
        }
      std::this_thread::sleep_for(POLL);
     }
   return -1;
  }

/* The mark is a property of the window itself, so that it goes with the
   window: a window made later under the same id (the server hands out a
   gone program's ids again) does not carry it. */
void XvorteDriver::MarkStale(Window w)
  {
   // The property has no contents, as its presence alone is the mark. MarkedStale looks only at
   // whether it has a type.
   XChangeProperty(display, w, StaleMark(), XA_STRING, 8, PropModeReplace, nullptr, 0);
   XSync(display, False);
  }

Atom XvorteDriver::StaleMark()
  {
   return XInternAtom(display, "XVORTE_UI_STALE", False);
  }

bool XvorteDriver::MarkedStale(Window w)
  {
   Atom type = None;
   int format;
   unsigned long count, after;
   unsigned char *data = nullptr;
   // A length of 0 asks for no data: the type comes back as None when the property is absent. For
   // a window that is gone the call fails, and the window counts as unmarked.
   int read = XGetWindowProperty(display, w, StaleMark(), 0, 0, False, AnyPropertyType, &type,
                                 &format, &count, &after, &data);
   if (data != nullptr) XFree(data);
   return (read == Success) && (type != None);
  }

// Looks only at direct children of the root, where top-level windows stay as long as no window
// manager puts frames around them. The title must match exactly. XQueryTree lists the stack from
// the bottom, so of several matches the lowest is taken.
Window XvorteDriver::FindTitled(const std::string &title)
  {
   Window root, parent, *children = nullptr;
   unsigned count = 0;
   if (! XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
     { return None; }
   Window found = None;
   for (unsigned i = 0; (i < count) && (found == None); i++)
     {
      if (Viewable(display, children[i]) && (WindowName(display, children[i]) == title) &&
          (! MarkedStale(children[i])))
        { found = children[i]; }
     }
   if (children != nullptr) XFree(children);
   return found;
  }

// Throws when the window does not appear in time, so a returned window is never None. WaitGone, by
// contrast, answers false on a timeout.
Window XvorteDriver::WaitWindow(const std::string &title, double seconds)
  {
   auto deadline = Deadline(seconds);
   while (Clock::now() < deadline)
     {
      Window w = FindTitled(title);
      if (w != None) return w;
      std::this_thread::sleep_for(POLL);
     }
   Fail("no window titled \"" + title + "\"");
  }

bool XvorteDriver::Shown(const std::string &title)
  {
   return FindTitled(title) != None;
  }

bool XvorteDriver::WaitGone(const std::string &title, double seconds)
  {
   auto deadline = Deadline(seconds);
   while (Clock::now() < deadline)
     {
      if (! Shown(title)) return true;
      std::this_thread::sleep_for(POLL);
     }
   return false;
  }

/* The mapped children, top of the stack last. */
std::vector<Window> XvorteDriver::Children(Window w) const
  {
   std::vector<Window> result;
   Window root, parent, *children = nullptr;
   unsigned count = 0;
   if (! XQueryTree(display, w, &root, &parent, &children, &count)) return result;
   for (unsigned i = 0; i < count; i++)
     { if (Viewable(display, children[i])) result.push_back(children[i]); }
   if (children != nullptr) XFree(children);
   return result;
  }

// Of children with equal areas the first one listed, the lowest in the stack, is kept.
Window XvorteDriver::LargestChild(Window w) const
  {
   Window largest = None;
   long largestArea = -1;
   for (Window child : Children(w))
     {
      Rect r = Geometry(child);
      if ((long) r.width * r.height > largestArea)
        {
         largestArea = (long) r.width * r.height;
         largest = child;
        }
     }
   if (largest == None) Fail("a window without children");
   return largest;
  }

Rect XvorteDriver::Geometry(Window w) const
  {
   XWindowAttributes attributes;
   if (! XGetWindowAttributes(display, w, &attributes)) Fail("window gone");
   int x, y;
   Window child;
   // The attributes give a position relative to the parent, but the fake pointer events need root
   // coordinates, so the window's origin is translated.
   XTranslateCoordinates(display, w, DefaultRootWindow(display), 0, 0, &x, &y, &child);
   return Rect { x, y, attributes.width, attributes.height };
  }

/* The main window holds the paned widget, whose panes from top to bottom
   are the menu bar, the title line and the form of the dialog text. */
Window XvorteDriver::MainWindow()
  {
   return WaitWindow("xvorte");
  }

namespace
  {
   // Children come in stacking order, which says nothing about their place on the screen; sorting
   // by position makes an index mean "from the top" or "from the left". The list is passed by
   // value, so the caller's own stays as it was.
   std::vector<Window> SortedBy(const XvorteDriver &driver, std::vector<Window> windows,
                                bool byX)
     {
      std::sort(windows.begin(), windows.end(), [&](Window a, Window b)
        {
         Rect ra = driver.Geometry(a), rb = driver.Geometry(b);
         return byX ? (ra.x < rb.x) : (ra.y < rb.y);
        });
      return windows;
     }

   Window OnlyChild(const XvorteDriver &driver, Window w)
     {
      std::vector<Window> children = driver.Children(w);
      if (children.empty()) Fail("a window without children");
      return children.front();
     }
  }

Window XvorteDriver::DialogText()
  {
   Window paned = OnlyChild(*this, MainWindow());
   std::vector<Window> panes = SortedBy(*this, Children(paned), false);
   if (panes.size() != 3) Fail("the main window does not have three panes");
   return OnlyChild(*this, panes[2]);
  }

// Buttons are counted from the left, 0 to 4; the index itself is not checked.
Window XvorteDriver::MenuButton(int index)
  {
   Window paned = OnlyChild(*this, MainWindow());
   std::vector<Window> panes = SortedBy(*this, Children(paned), false);
   std::vector<Window> buttons = SortedBy(*this, Children(panes[0]), true);
   if (buttons.size() != 5) Fail("the menu bar does not have five buttons");
   return buttons[(size_t) index];
  }

/* A menu is an override-redirect window that appears just below its
   button. */
Window XvorteDriver::WaitMenu(const Rect &below, double seconds)
  {
   auto deadline = Deadline(seconds);
   while (Clock::now() < deadline)
     {
      for (Window w : Children(DefaultRootWindow(display)))
        {
         if (! OverrideRedirect(display, w)) continue;
         Rect r = Geometry(w);
         // The tolerances allow for borders and shadows. For a button at y 0 with a height of 24,
         // a menu whose top lies from 5 to 43 is accepted, if its left edge is less than 40 pixels
         // from the button's.
         if ((std::abs(r.y - (below.y + below.height)) < 20) && (std::abs(r.x - below.x) < 40))
           { return w; }
        }
      std::this_thread::sleep_for(POLL);
     }
   Fail("the menu did not appear");
  }

/* Menu rows are 20 pixels high (a start option). */
Window XvorteDriver::OpenMenu(Window button)
  {
   Rect r = Geometry(button);
   MovePointer(button, r.width / 2, r.height / 2);
   // The button is pressed and stays down: the menu remains open until ReleaseMenu lets go, so
   // each OpenMenu needs one ReleaseMenu.
   XTestFakeButtonEvent(display, 1, True, CurrentTime);
   XFlush(display);
   return WaitMenu(r, 5);
  }

/* The program takes a menu down when it handles the release, before it
   runs the chosen entry: once the menu is unmapped, whatever the driver
   sends next reaches the program after the choice. Without this wait the
   next menu opened on the same button could be taken for this one, still
   shown, and its choice would be lost. */
void XvorteDriver::ReleaseMenu(Window shown)
  {
   XTestFakeButtonEvent(display, 1, False, CurrentTime);
   XFlush(display);
   auto deadline = Deadline(10);
   while (Viewable(display, shown))
     {
      if (Clock::now() >= deadline) Fail("the menu did not close");
      std::this_thread::sleep_for(POLL);
     }
  }

void XvorteDriver::ChooseFromMenuButton(Window button, int row)
  {
   Window shown = OpenMenu(button);
   Rect m = Geometry(shown);
   // Aims at the middle of the row: row 2 covers y 40 to 59, and the pointer goes to 50.
   MovePointer(shown, m.width / 2, row * 20 + 10);
   // The second move, one pixel aside in the same row, gives the menu a motion that also starts
   // inside it.
   MovePointer(shown, m.width / 2 + 1, row * 20 + 10);
   ReleaseMenu(shown);
  }

void XvorteDriver::ChooseMenu(int menu, int row)
  {
   ChooseFromMenuButton(MenuButton(menu), row);
  }

/* The mark stands in the left margin (15 pixels) of the row: any pixel
   there that differs from the row's own background. */
bool XvorteDriver::MenuRowMarked(int menu, int row)
  {
   Window shown = OpenMenu(MenuButton(menu));
   XSync(display, False);
   int width = Geometry(shown).width;
   /* A menu is mapped before it is drawn: the row is read once its label
      shows, the mark being drawn with it. */
   bool marked = false;
   // Fifty looks, 20 ms apart, give the menu at least a second to be drawn. This limit is not
   // stretched by PATIENCE.
   for (int attempt = 0; attempt < 50; attempt++)
     {
      XImage *image = XGetImage(display, shown, 0, row * 20, (unsigned) width, 20, AllPlanes,
                                ZPixmap);
      if (image == nullptr)
        {
         std::this_thread::sleep_for(POLL);
         continue;
        }
      unsigned long background = XGetPixel(image, 0, 0);
      bool drawn = false;
      // Cleared for each image, so that only the last one decides.
      marked = false;
      for (int y = 0; y < 20; y++)
        for (int x = 0; x < width; x++)
          {
           if (XGetPixel(image, x, y) == background) continue;
           if (x < 15) marked = true;
           else drawn = true;
          }
      XDestroyImage(image);
      if (drawn) break;
      std::this_thread::sleep_for(POLL);
     }
   // Moving off the menu before the release keeps this check from choosing an entry and so
   // changing the state it reads.
   MovePointer(DialogText(), 300, 300);
   ReleaseMenu(shown);
   return marked;
  }

// Groups children into rows by their top edges. Each is compared with the child before it, not
// with the first of its row: tops of 10, 14 and 30 give two rows, the first holding 10 and 14.
// Within a row the exact top edge orders before the left edge.
std::vector<std::vector<Window>> XvorteDriver::Rows(Window w) const
  {
   std::vector<Window> children = Children(w);
   std::sort(children.begin(), children.end(), [&](Window a, Window b)
     {
      Rect ra = Geometry(a), rb = Geometry(b);
      return (ra.y != rb.y) ? (ra.y < rb.y) : (ra.x < rb.x);
     });
   std::vector<std::vector<Window>> rows;
   int lastY = -100000;
   for (Window child : children)
     {
      int y = Geometry(child).y;
      if (rows.empty() || (std::abs(y - lastY) > 8)) rows.push_back({});
      lastY = y;
      rows.back().push_back(child);
     }
   return rows;
  }

/* An Athena list lays its items out in cells as wide as the longest item
   and 6 pixels, beside its internal margin (10 across, as the shell sets
   it, 2 down), with rows of the font's height and 2 pixels between them;
   as many columns as fit, filled top to bottom. */
void XvorteDriver::ClickListItem(Window list, int index, const std::vector<std::string> &items,
                                 bool oneColumn)
  {
   // The items must be the complete list as shown, since the longest sets the column width. With 7
   // items, the longest of 10 characters, a character width of 6 and a list 170 wide, a column
   // takes 66 pixels, (170 - 20) / 66 gives 2 columns, and rounding up gives 4 rows: index 5 is
   // row 1 of column 1.
   Rect r = Geometry(list);
   size_t longest = 0;
   for (const std::string &item : items) longest = std::max(longest, item.size());
   int columnWidth = (int) longest * charWidth + 6;
   int rowHeight = lineHeight + 2;
   int count = (int) items.size();
   int columns = oneColumn ? 1 : std::max(1, std::min(count, (r.width - 20) / columnWidth));
   int rows = (count + columns - 1) / columns;
   int row = oneColumn ? index : index % rows;
   int column = oneColumn ? 0 : index / rows;
   int left = oneColumn ? 4 : 10;
   Click(list, left + column * columnWidth + charWidth, 2 + row * rowHeight + rowHeight / 2);
  }

// The area of one row of a one-column list, relative to the list and without the gap between rows.
// With a line height of 13, index 3 starts at 2 + 3 * 15 = 47.
Rect XvorteDriver::ListRow(Window list, int index) const
  {
   int rowHeight = lineHeight + 2;
   return Rect { 0, 2 + index * rowHeight, Geometry(list).width, lineHeight };
  }

// The position is given relative to the window but sent in root coordinates. The server delivers
// later clicks to whatever window lies on top there, so the target must not be covered.
void XvorteDriver::MovePointer(Window w, int x, int y)
  {
   Rect r = Geometry(w);
   XTestFakeMotionEvent(display, DefaultScreen(display), r.x + x, r.y + y, CurrentTime);
   XFlush(display);
  }

void XvorteDriver::Click(Window w, int x, int y, int button)
  {
   MovePointer(w, x, y);
   XTestFakeButtonEvent(display, (unsigned) button, True, CurrentTime);
   XTestFakeButtonEvent(display, (unsigned) button, False, CurrentTime);
   XFlush(display);
  }

void XvorteDriver::ClickAll(const std::vector<Window> &windows)
  {
   std::vector<Rect> areas;
   for (Window w : windows) areas.push_back(Geometry(w));
   // The stopped program cannot react to the first click before the last has been sent, so all of
   // them are aimed at the windows as they stood when measured.
   kill(program, SIGSTOP);
   for (const Rect &r : areas)
     {
      XTestFakeMotionEvent(display, DefaultScreen(display), r.x + r.width / 2, r.y + r.height / 2,
                           CurrentTime);
      XTestFakeButtonEvent(display, 1, True, CurrentTime);
      XTestFakeButtonEvent(display, 1, False, CurrentTime);
     }
   /* Once the server has handled the requests, the events are on their
      way to the program. */
   XSync(display, False);
   kill(program, SIGCONT);
  }

void XvorteDriver::ClickCenter(Window w, int button)
  {
   Rect r = Geometry(w);
   Click(w, r.width / 2, r.height / 2, button);
  }

namespace
  {
   void PressKeysym(Display *display, KeySym sym, unsigned modifiers)
     {
      KeyCode code = XKeysymToKeycode(display, sym);
      if (code == 0) Fail("no key for a keysym");
      // Tells whether the symbol needs Shift: for "A" the key gives "a" plain and "A" shifted, so
      // Shift is added; for "a" it is not.
      bool shifted = (XkbKeycodeToKeysym(display, code, 0, 0) != sym) &&
                     (XkbKeycodeToKeysym(display, code, 0, 1) == sym);
      if (shifted) modifiers |= ShiftMask;
      KeyCode shift = XKeysymToKeycode(display, XK_Shift_L);
      KeyCode control = XKeysymToKeycode(display, XK_Control_L);
      // Modifiers go down before the key and come up after it, so none stays pressed for later
      // events. Only Shift and Control are handled; other bits have no effect.
      if (modifiers & ShiftMask) XTestFakeKeyEvent(display, shift, True, CurrentTime);
      if (modifiers & ControlMask) XTestFakeKeyEvent(display, control, True, CurrentTime);
      XTestFakeKeyEvent(display, code, True, CurrentTime);
      XTestFakeKeyEvent(display, code, False, CurrentTime);
      if (modifiers & ControlMask) XTestFakeKeyEvent(display, control, False, CurrentTime);
      if (modifiers & ShiftMask) XTestFakeKeyEvent(display, shift, False, CurrentTime);
     }

   KeySym CharacterKeysym(char c)
     {
      if (c == '\n') return XK_Return;
      if (c == '\t') return XK_Tab;
      // Latin-1 characters have keysyms equal to their codes. The cast through unsigned char keeps
      // bytes above 127 from becoming negative.
      return (KeySym) (unsigned char) c;
     }
  }

void XvorteDriver::Type(Window w, const std::string &text)
  {
   Rect r = Geometry(w);
   // Fake keys name no window: the server delivers them by focus and pointer position, so the
   // pointer is put over the window first.
   MovePointer(w, r.width / 2, r.height / 2);
   for (char c : text) PressKeysym(display, CharacterKeysym(c), 0);
   XFlush(display);
  }

void XvorteDriver::Key(Window w, const char *keysymName, unsigned modifiers)
  {
   Rect r = Geometry(w);
   MovePointer(w, r.width / 2, r.height / 2);
   KeySym sym = XStringToKeysym(keysymName);
   if (sym == NoSymbol) Fail(std::string("unknown keysym ") + keysymName);
   PressKeysym(display, sym, modifiers);
   XFlush(display);
  }

/* The server's time: that of a property change of the driver's window. */
Time XvorteDriver::ServerTime()
  {
   Atom property = XInternAtom(display, "XVORTE_UI_TIME", False);
   // Appending zero bytes leaves the property unchanged but still causes a PropertyNotify event,
   // which carries the server's time.
   XChangeProperty(display, helper, property, XA_STRING, 8, PropModeAppend, nullptr, 0);
   XFlush(display);
   auto deadline = Deadline(5);
   while (Clock::now() < deadline)
     {
      XEvent e;
      // Takes only property events of the helper from the queue; selection events stay there for
      // HandleEvents.
      if (XCheckTypedWindowEvent(display, helper, PropertyNotify, &e) &&
          (e.xproperty.atom == property))
        { return e.xproperty.time; }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
     }
   Fail("no answer from the server");
  }

// Claiming the selection sends no data. The bytes are kept and handed out when HandleEvents meets
// a request for them, and they are dropped when another client takes the selection.
void XvorteDriver::OfferSelection(const std::string &bytes)
  {
   offered = bytes;
   XSetSelectionOwner(display, XA_PRIMARY, helper, CurrentTime);
   XFlush(display);
  }

// Works through all waiting events, serving requests for the offered selection on the way. It
// returns true only when the answer to the driver's own request came; failed and converted are set
// only in that case.
bool XvorteDriver::HandleEvents(Atom property, std::string *converted, bool *failed)
  {
   bool arrived = false;
   while (XPending(display) > 0)
     {
      XEvent e;
      XNextEvent(display, &e);
      if (e.type == SelectionRequest)
        {
         XSelectionRequestEvent &request = e.xselectionrequest;
         XEvent answer;
         std::memset(&answer, 0, sizeof(answer));
         answer.xselection.type = SelectionNotify;
         answer.xselection.requestor = request.requestor;
         answer.xselection.selection = request.selection;
         answer.xselection.target = request.target;
         answer.xselection.time = request.time;
         // A property of None means refusal, and that is the answer unless a string is asked for
         // by another window while there are bytes to give.
         answer.xselection.property = None;
         if ((request.target == XA_STRING) && (request.requestor != helper) && (! offered.empty()))
           {
            // The data must be stored on the requestor's window before the notification goes out,
            // as the requestor reads it on that event.
            XChangeProperty(display, request.requestor, request.property, XA_STRING, 8,
                            PropModeReplace, (const unsigned char *) offered.data(),
                            (int) offered.size());
            answer.xselection.property = request.property;
           }
         XSendEvent(display, request.requestor, False, NoEventMask, &answer);
         XFlush(display);
        }
      else if (e.type == SelectionClear)
        { offered.clear(); }
      else if ((e.type == SelectionNotify) && (e.xselection.requestor == helper))
        {
         arrived = true;
         *failed = (e.xselection.property == None);
         if (*failed) continue;
         Atom type;
         int format;
         unsigned long count, after;
         unsigned char *data = nullptr;
         // The length counts units of 4 bytes, so 1 << 24 allows 64 MB. True deletes the property
         // once it has been read completely.
         XGetWindowProperty(display, helper, property, 0, 1 << 24, True, AnyPropertyType,
                            &type, &format, &count, &after, &data);
         // Xlib hands out 32-bit items as an array of long, whatever the size of long. A TIMESTAMP
         // comes this way and is passed on as decimal text.
         if (format == 32) *converted = std::to_string(((long *) data)[0]);
         else converted->assign((char *) data, count);
         if (data != nullptr) XFree(data);
        }
     }
   return arrived;
  }

bool XvorteDriver::Convert(Atom target, std::string *value, double seconds)
  {
   Atom property = XInternAtom(display, "XVORTE_UI_TEXT", False);
   XConvertSelection(display, XA_PRIMARY, target, property, helper, CurrentTime);
   XFlush(display);
   auto deadline = Deadline(seconds);
   while (Clock::now() < deadline)
     {
      bool failed = false;
      // A refusal ends the wait at once with false; only silence uses up the whole time.
      if (HandleEvents(property, value, &failed)) return ! failed;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
     }
   return false;
  }

namespace
  {
   /* The left edge of a text's characters: beside a vertical scroll bar on
      the left, when there is one. */
   int TextLeft(const XvorteDriver &driver, Window text)
     {
      Rect area = driver.Geometry(text);
      int left = 0;
      for (Window bar : driver.Children(text))
        {
         Rect r = driver.Geometry(bar);
         // Only a bar taller than wide and near the left edge counts, so a horizontal bar moves
         // nothing. A bar at offset 0 and 14 wide gives 14.
         if ((r.height > r.width) && (r.x - area.x < 10)) left = std::max(left, r.x - area.x + r.width);
        }
      return left;
     }
  }

void XvorteDriver::ClickText(Window text, int line, int column, int button)
  {
   /* The shell is started with a multi-click time of 100 ms. */
   const unsigned long APART = 120;
   MovePointer(text, TextLeft(*this, text) + 2 + column * charWidth + 1,
               2 + line * lineHeight + lineHeight / 2);
   // The last argument is a delay in milliseconds before the press; 120 exceeds the multi-click
   // time, so the click is not joined with an earlier one.
   XTestFakeButtonEvent(display, (unsigned) button, True, APART);
   XTestFakeButtonEvent(display, (unsigned) button, False, CurrentTime);
   XFlush(display);
  }

/* Six clicks in a row at a character select all of an Athena text (each
   click widens the selection while it holds the click's position). The
   clicks are 25 ms apart, so that the time at which the text took PRIMARY
   (its TIMESTAMP) tells the sixth click from the others; then the text is
   asked for as a string. */
std::string XvorteDriver::ReadText(Window text, int column, double seconds)
  {
   const unsigned long GAP = 25;
   MovePointer(text, TextLeft(*this, text) + 2 + column * charWidth + charWidth / 2,
               2 + lineHeight / 2);
   // Taken after the pointer has moved and just before the clicks, since the click times are
   // reckoned from it.
   Time start = ServerTime();
   for (int i = 0; i < 6; i++)
     {
      XTestFakeButtonEvent(display, 1, True, GAP);
      XTestFakeButtonEvent(display, 1, False, CurrentTime);
     }
   XFlush(display);

   // The presses fall at about 25, 50 and so on to 150 ms after start. The bound is 150 - 12 =
   // 138, between the fifth at 125 and the sixth, so ownership taken at or after it belongs to the
   // sixth.
   Time lastClick = start + 6 * GAP - GAP / 2;
   Atom timestamp = XInternAtom(display, "TIMESTAMP", False);
   auto deadline = Deadline(seconds);
   while (Clock::now() < deadline)
     {
      std::string owned;
      if (Convert(timestamp, &owned, 1) && (std::stoul(owned) >= lastClick))
        {
         std::string value;
         if (Convert(XA_STRING, &value, 2)) return value;
        }
      std::this_thread::sleep_for(POLL);
     }
   // An empty result can also mean that the selection was not obtained in time.
   return "";
  }

std::string XvorteDriver::WaitText(Window text,
                                   const std::function<bool(const std::string &)> &holds,
                                   int column, double seconds)
  {
   auto deadline = Deadline(seconds);
   std::string last;
   while (Clock::now() < deadline)
     {
      // Each attempt clicks in the text again, so waiting also changes the selection and the
      // insertion point.
      last = ReadText(text, column, 2);
      if (holds(last)) return last;
      std::this_thread::sleep_for(POLL);
     }
   return last;
  }

// Answers the whole text, or the last one read on a timeout, so the caller still has to check for
// the part.
std::string XvorteDriver::WaitTextContaining(Window text, const std::string &part, int column,
                                             double seconds)
  {
   return WaitText(text, [&](const std::string &t) { return t.find(part) != std::string::npos; },
                   column, seconds);
  }

std::string XvorteDriver::Selection(double seconds)
  {
   std::string value;
   return Convert(XA_STRING, &value, seconds) ? value : "";
  }

namespace
  {
   /* The window's image, taken again while the window is being mapped. */
   XImage *WindowImage(Display *display, Window w, const Rect &area)
     {
      XSync(display, False);
      for (int attempt = 0; attempt < 50; attempt++)
        {
         // XGetImage gives no image while the window is not viewable or when the area reaches
         // outside it; the ignored error lets the loop try again.
         XImage *image = XGetImage(display, w, area.x, area.y, (unsigned) area.width,
                                   (unsigned) area.height, AllPlanes, ZPixmap);
         if (image != nullptr) return image;
         std::this_thread::sleep_for(POLL);
        }
      Fail("no image of a window");
     }
  }

std::string XvorteDriver::WaitSelection(const std::string &expected, double seconds)
  {
   /* A request that reaches an owner which has just given the selection
      up is never answered: each attempt waits a little only. */
   const double ATTEMPT = 0.3;
   auto deadline = Deadline(seconds);
   // One attempt is made whatever the deadline. Deadline stretches 0.3 to 0.9 seconds for each.
   std::string last = Selection(ATTEMPT);
   while ((last != expected) && (Clock::now() < deadline))
     {
      std::this_thread::sleep_for(POLL);
      last = Selection(ATTEMPT);
     }
   return last;
  }

double XvorteDriver::DarkShare(Window w, const Rect &area)
  {
   XImage *image = WindowImage(display, w, area);
   long dark = 0;
   for (int y = 0; y < area.height; y++)
     for (int x = 0; x < area.width; x++)
       {
        unsigned long pixel = XGetPixel(image, x, y);
        int level = (int) (((pixel >> 16) & 0xFF) + ((pixel >> 8) & 0xFF) + (pixel & 0xFF));
        // A pixel is dark when its three channels average below 128: 0x404040 sums to 192 and
        // counts, 0xC0C0C0 sums to 576 and does not. The shifts fit the 24-bit screen the server
        // is started with.
        if (level < 3 * 128) dark++;
       }
   XDestroyImage(image);
   return (double) dark / ((double) area.width * area.height);
  }

double XvorteDriver::DarkShare(Window w)
  {
   Rect r = Geometry(w);
   return DarkShare(w, Rect { 0, 0, r.width, r.height });
  }

// Pixels are stored row by row, so the one at (x, y) has index y * width + x; two results compare
// equal only if every pixel does.
std::vector<unsigned long> XvorteDriver::Pixels(Window w)
  {
   Rect r = Geometry(w);
   XImage *image = WindowImage(display, w, Rect { 0, 0, r.width, r.height });
   std::vector<unsigned long> pixels;
   for (int y = 0; y < r.height; y++)
     for (int x = 0; x < r.width; x++) pixels.push_back(XGetPixel(image, x, y));
   XDestroyImage(image);
   return pixels;
  }

// Sends the message a window manager sends when the user closes a window. It is only a request:
// the program decides what to do, so the caller has to wait for the effect.
void XvorteDriver::RequestClose(Window shell)
  {
   XEvent message;
   std::memset(&message, 0, sizeof(message));
   message.xclient.type = ClientMessage;
   message.xclient.window = shell;
   message.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
   message.xclient.format = 32;
   message.xclient.data.l[0] = (long) XInternAtom(display, "WM_DELETE_WINDOW", False);
   message.xclient.data.l[1] = CurrentTime;
   XSendEvent(display, shell, False, NoEventMask, &message);
   XFlush(display);
  }

void XvorteDriver::Raise(Window shell)
  {
   XRaiseWindow(display, shell);
   // Once the sync returns, the server has restacked the windows, and a click sent next meets the
   // new order.
   XSync(display, False);
  }

void XvorteDriver::Move(Window shell, int x, int y)
  {
   XMoveWindow(display, shell, x, y);
   XSync(display, False);
  }

void XvorteDriver::Screenshot(const std::string &file) const
  {
   std::string command = "import -display " + displayName + " -window root '" + file + "'";
   // A failure is only printed, so a system without the import command does not fail a test for
   // want of a picture.
   if (std::system(command.c_str()) != 0) std::fprintf(stderr, "no screenshot taken\n");
  }
