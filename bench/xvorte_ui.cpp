/*
 * Timings of the windowed shell's own windows, driven through a virtual X
 * server by the interface test driver: the defrule manager opened on one
 * rule and on 10,001 rules and refreshed after a Remove, and a 1 MB text
 * loaded by the load command and by an editor's Load Buffer. Each row has
 * the columns of bench/run; the driver looks at the screen and at files
 * every 20 ms, so a time is good to about that much.
 */

#include "driver.h"

#include <chrono>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include <X11/keysym.h>

namespace
  {
   using Clock = std::chrono::steady_clock;

   enum { FILE_MENU_BUTTON = 0, BROWSE_MENU = 3, DEFRULE_ROW = 2, LOAD_BUFFER_ROW = 6 };

   const int RULES = 10000;
   const size_t TEXT_SIZE = 1 << 20;

   void Row(const std::string &name, long size, double seconds, const std::string &note)
     {
      std::printf("%-28s %-8ld %10.2f %12s  %s\n", name.c_str(), size, seconds, "-", note.c_str());
      std::fflush(stdout);
     }

   double Since(Clock::time_point start)
     {
      return std::chrono::duration<double>(Clock::now() - start).count();
     }

   std::string Ratio(double seconds, double base)
     {
      char note[64];
      std::snprintf(note, sizeof(note), "%.2f x the time of load", (base > 0) ? seconds / base : 0.0);
      return note;
     }

   /* An expression that writes the file with its name as contents: it ends
      the work whose end is to be seen (typing is not read while a command
      runs, so it is part of the command). */
   std::string Marker(const std::string &name)
     {
      return "(progn (open \"" + name + "\" marker \"w\") (printout marker \"" + name +
             "\") (close marker))";
     }

   /* Opens the defrule manager from the Browse menu; answers the seconds
      until its window shows the title. */
   double OpenRuleManager(XvorteDriver &x, const std::string &title)
     {
      Clock::time_point start = Clock::now();
      x.ChooseMenu(BROWSE_MENU, DEFRULE_ROW);
      x.WaitWindow(title, 60);
      return Since(start);
     }

   /* The list widget and the top button ("Remove") of a manager window:
      the viewport is the form's leftmost child, the buttons stand right of
      it, the top one first. */
   void ManagerParts(XvorteDriver &x, Window shell, Window *list, Window *remove)
     {
      std::vector<Window> children = x.Children(x.Children(shell).front());
      Window viewport = children.front();
      for (Window child : children)
        { if (x.Geometry(child).x < x.Geometry(viewport).x) viewport = child; }
      *remove = None;
      for (Window child : children)
        {
         if ((child == viewport) || (x.Geometry(child).x == x.Geometry(viewport).x)) continue;
         if ((*remove == None) || (x.Geometry(child).y < x.Geometry(*remove).y)) *remove = child;
        }
      *list = x.Children(x.LargestChild(viewport)).front();
     }

   void CloseManager(XvorteDriver &x, Window shell, const std::string &title)
     {
      x.RequestClose(shell);
      x.WaitGone(title);
     }

   void RuleManager()
     {
      XvorteDriver x;
      x.WriteFile("rules.bat", "(unwatch compilations)\n(defrule r0 =>)\n" + Marker("one.txt") + "\n");
      x.Start({ "-f", "rules.bat" });
      x.WaitFile("one.txt", "one.txt", 60);
      const std::string oneTitle = "Defrule Manager - 1 Items";
      double one = OpenRuleManager(x, oneTitle);
      CloseManager(x, x.WaitWindow(oneTitle), oneTitle);

      x.Type(x.DialogText(), "(progn (loop-for-count (?i 1 " + std::to_string(RULES) + ") "
                             "(build (str-cat \"(defrule r\" ?i \" =>)\"))) " + Marker("all.txt") + ")\n");
      x.WaitFile("all.txt", "all.txt", 300);
      const std::string allTitle = "Defrule Manager - " + std::to_string(RULES + 1) + " Items";
      double all = OpenRuleManager(x, allTitle);
      char note[64];
      std::snprintf(note, sizeof(note), "%.2f s on 1 rule", one);
      Row("rule-manager-open", RULES + 1, all, note);

      /* Remove of the first rule, r0: the list is rebuilt and retitled. */
      Window shell = x.WaitWindow(allTitle), list = None, remove = None;
      ManagerParts(x, shell, &list, &remove);
      x.ClickListItem(list, 0, { "r0" }, true);
      Clock::time_point start = Clock::now();
      x.ClickCenter(remove);
      const std::string refreshed = "Defrule Manager - " + std::to_string(RULES) + " Items";
      x.WaitWindow(refreshed, 60);
      Row("rule-manager-refresh", RULES, Since(start), "after Remove of one rule");
      CloseManager(x, shell, refreshed);
     }

   /* About 1 MB of deffunctions, the last construct a defglobal whose value
      writes done.txt: the load is over when the file is there. */
   std::string BigText()
     {
      std::string text;
      for (long i = 0; text.size() < TEXT_SIZE; i++)
        { text += "(deffunction f" + std::to_string(i) + " (?x) (+ ?x " + std::to_string(i) + "))\n"; }
      return text + "(defglobal ?*done* = " + Marker("done.txt") + ")\n";
     }

   double LoadCommand(const std::string &text)
     {
      XvorteDriver x;
      x.WriteFile("big.vtx", text);
      x.Start({});
      Window dialogText = x.DialogText();
      x.Type(dialogText, "(load \"big.vtx\")");
      Clock::time_point start = Clock::now();
      x.Key(dialogText, "Return");
      x.WaitFile("done.txt", "done.txt", 600);
      return Since(start);
     }

   /* The editor is opened through Ctrl-V and the file dialog's text field
      (the middle row of its dialog widget). */
   double LoadBuffer(const std::string &text)
     {
      XvorteDriver x;
      x.WriteFile("big.vtx", text);
      x.Start({});
      x.Key(x.DialogText(), "v", ControlMask);
      Window file = x.WaitWindow("File");
      std::vector<std::vector<Window>> rows = x.Rows(x.Rows(x.Children(file).front())[1].front());
      x.Type(rows[rows.size() - 2].front(), "big.vtx\n");
      Window editor = x.WaitWindow("big.vtx", 60);
      std::vector<std::vector<Window>> panes = x.Rows(x.Children(editor).front());
      Window fileMenu = x.Rows(panes.front().front()).front()[FILE_MENU_BUTTON];
      Clock::time_point start = Clock::now();
      x.ChooseFromMenuButton(fileMenu, LOAD_BUFFER_ROW);
      x.WaitFile("done.txt", "done.txt", 600);
      return Since(start);
     }
  }

int main()
  {
   try
     {
      RuleManager();
      std::string text = BigText();
      double load = LoadCommand(text);
      Row("load-1mb (xvorte)", (long) text.size(), load, "");
      double buffer = LoadBuffer(text);
      Row("load-buffer-1mb (xvorte)", (long) text.size(), buffer, Ratio(buffer, load));
     }
   catch (const std::exception &failure)
     {
      std::fprintf(stderr, "xvorte_ui: %s\n", failure.what());
      return 1;
     }
   return 0;
  }
