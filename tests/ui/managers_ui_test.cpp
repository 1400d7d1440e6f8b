/*
 * Interface tests of the construct managers of the Browse menu and of the
 * module selector. A manager window takes the input of the whole shell
 * while it is open, so the dialog window is read after the window is
 * closed: every echo and every command's output is there by then, since a
 * button prints its echo at once and the closing is handled after it.
 */

#include "ui_fixture.h"

namespace
  {
   // Menu and row numbers go to ChooseMenu as positions, so they must follow the layout of the
   // Browse menu. The rows skip 1, which none of these tests opens.
   enum { BROWSE_MENU = 3 };
   enum { MODULE_ROW = 0, DEFRULE_ROW = 2, DEFFACTS_ROW = 3, DEFTEMPLATE_ROW = 4,
          DEFFUNCTION_ROW = 5, DEFGLOBAL_ROW = 6, DEFGENERIC_ROW = 7, DEFCLASS_ROW = 8,
          DEFINSTANCES_ROW = 9, AGENDA_MANAGER_ROW = 10 };

   /* A manager window: its list, and its column of buttons and check boxes
      from top to bottom, "Done" last. */
   struct ManagerWindow
     {
      // Has to be the title the window bears now, because Done waits for a window of this title to
      // vanish. Retitled keeps it up to date after a refresh.
      std::string title;
      Window shell = None;
      Window list = None;
      // Tests address the entries by position, 0 being the top one. The meaning of a position
      // differs between managers: entry 2 is Matches for rules but opens the method window for
      // generic functions.
      std::vector<Window> column;
      // The lines the list is expected to show, in order. Clicks and the highlight check work from
      // this copy, so it must be replaced whenever the window rebuilds its list.
      std::vector<std::string> items;
     };

   // Manager reads the layout of an open window once, and Choose and Press then act on it by
   // index. After a removal that leaves items, a test calls Retitled before it uses the window
   // again, since both the title and the indexes have changed. Done ends each visit, which frees
   // the shell's input for the next command.
   class Managers : public XvorteUi
     {
     protected:
      /* The window titled so, showing the items. */
      ManagerWindow Manager(const std::string &title, const std::vector<std::string> &items)
        {
         ManagerWindow m;
         m.title = title;
         m.items = items;
         m.shell = x.WaitWindow(title);
         Window form = x.Children(m.shell).front();
         std::vector<Window> children = x.Children(form);
         Window viewport = children.front();
         // The list's viewport is recognised by its place, as the leftmost child of the form. On
         // equal positions the earlier child stays.
         for (Window child : children)
           { if (x.Geometry(child).x < x.Geometry(viewport).x) viewport = child; }
         // The largest child of the viewport holds the list, so smaller siblings are passed over.
         m.list = x.Children(x.LargestChild(viewport)).front();
         // -1 means that no column is found yet. The first pass finds the smallest x among the
         // children other than the viewport, the second collects those at exactly that x. With the
         // viewport at 4 and others at 200, 200 and 260, columnX becomes 200 and the child at 260
         // is left out.
         int columnX = -1;
         for (Window child : children)
           {
            int left = x.Geometry(child).x;
            if ((child != viewport) && ((columnX < 0) || (left < columnX))) columnX = left;
           }
         for (Window child : children)
           { if ((child != viewport) && (x.Geometry(child).x == columnX)) m.column.push_back(child); }
         // Sorting by height makes the indexes independent of the order in which the children are
         // returned: 0 is the top entry and the last one is "Done".
         std::sort(m.column.begin(), m.column.end(), [&](Window a, Window b)
           { return x.Geometry(a).y < x.Geometry(b).y; });
         return m;
        }

      // The title passed must be the one shown on opening. It can differ from the title after a
      // refresh, even in spacing.
      ManagerWindow Open(int row, const std::string &title, const std::vector<std::string> &items)
        {
         x.ChooseMenu(BROWSE_MENU, row);
         return Manager(title, items);
        }

      /* Windows open at one place: the one acted on is raised first. */
      void Choose(const ManagerWindow &m, int index)
        {
         x.Raise(m.shell);
         x.ClickListItem(m.list, index, m.items, true);
        }

      // Only sends the click. A test that depends on the effect has to wait for it, for example
      // with WaitSet, Retitled or Done.
      void Press(const ManagerWindow &m, int entry)
        {
         x.Raise(m.shell);
         x.ClickCenter(m.column[(size_t) entry]);
        }

      /* Waits for the window's new title after a refresh. */
      void Retitled(ManagerWindow &m, const std::string &title, const std::vector<std::string> &items)
        {
         // The same shell must come back under the new title: a refresh renames the open window
         // and does not create another one. The column found earlier therefore stays usable.
         EXPECT_EQ(x.WaitWindow(title), m.shell) << title;
         m.title = title;
         m.items = items;
        }

      // Presses the last entry and waits until the title is gone. Without the wait a following
      // command could meet a shell whose input is still held by the manager.
      void Done(const ManagerWindow &m)
        {
         Press(m, (int) m.column.size() - 1);
         EXPECT_TRUE(x.WaitGone(m.title)) << m.title;
        }

      // Reads the state from the screen: a toggle counts as set when more than half of its area is
      // dark.
      bool Set(Window toggle)
        {
         return x.DarkShare(toggle) > 0.5;
        }

      /* Waits until the toggle shows the state. */
      bool WaitSet(Window toggle, bool state)
        {
         // The redraw comes some time after the click, so the state is polled instead of read
         // once.
         return Eventually([&] { return Set(toggle) == state; });
        }

      /* A highlighted item is drawn in reverse: its left part is dark. */
      bool Highlighted(const ManagerWindow &m, int index)
        {
         Rect row = x.ListRow(m.list, index);
         // Samples a strip 12 pixels wide starting 5 pixels from the left and trims one pixel at
         // the top and bottom, which keeps neighbouring rows out. A row at y 20 with height 15 is
         // read from y 21 over 13 pixels.
         return x.DarkShare(m.list, Rect { 5, row.y + 1, 12, row.height - 2 }) > 0.5;
        }

      /* Waits until exactly that item of the list is highlighted. */
      bool WaitHighlighted(const ManagerWindow &m, int index)
        {
         // Every row is compared on each try, so a second highlighted row fails the check just as
         // a missing one does. An index outside the list would wait for no highlight at all.
         return Eventually([&]
           {
            for (int i = 0; i < (int) m.items.size(); i++)
              { if (Highlighted(m, i) != (i == index)) return false; }
            return true;
           });
        }
     };

   /* One button of one manager: the item chosen, the echo and a part of
      what the command prints after it. */
   struct buttonCase
     {
      int row;
      std::string title;
      std::vector<std::string> items;
      // Index into items, counted from 0.
      int item;
      // Index into the window's column. 0 is the Remove button, which the test treats specially
      // when the list has a single item.
      int button;
      // The echoed command with its newline. The test looks for it directly after a prompt.
      std::string echo;
      // An empty string means that the command must print nothing, so that the next prompt follows
      // the echo at once.
      std::string printed;
     };
  }

TEST_F(Managers, TitlesCountTheItemsAndNamesAreInByteOrder)
  {
   Start("(deffunction f1 () 1)\n(deffunction f2 () 2)\n(deffunction f3 () 3)\n"
         "(defclass C (is-a USER) (role concrete))\n"
         "(definstances ia (a of C))\n(definstances ib (b of C))\n"
         "(defrule rule2 =>)\n(defrule rule10 =>)\n(defrule Rule1 =>)\n");

   // On opening, this title has two blanks after the hyphen. After the refresh below it has one,
   // so the two strings are not interchangeable.
   ManagerWindow functions = Open(DEFFUNCTION_ROW, "Deffunction Manager -  3 Items",
                                  { "f1", "f2", "f3" });
   Choose(functions, 0);
   Press(functions, 0);
   Retitled(functions, "Deffunction Manager - 2 Items", { "f2", "f3" });
   Done(functions);
   WaitPrompt("(undeffunction f1)\n");

   /* The definstances of initial-object is there from the start. */
   ManagerWindow instances = Open(DEFINSTANCES_ROW, "Definstance Manager - 3 Items",
                                  { "ia", "ib", "initial-object" });
   Choose(instances, 1);
   Press(instances, 0);
   // The first word changes as well: the window opens as "Definstance Manager" and is called
   // "Definstances Manager" once its list has been rebuilt.
   Retitled(instances, "Definstances Manager - 2 Items", { "ia", "initial-object" });
   Done(instances);
   WaitPrompt("(undefinstances ib)\n");

   /* Upper case first, rule10 before rule2. */
   ManagerWindow rules = Open(DEFRULE_ROW, "Defrule Manager - 3 Items", { "Rule1", "rule10", "rule2" });
   // Index 1 is rule10: bytes are compared one by one, and the '1' in rule10 comes before the '2'
   // in rule2. A numeric order would put rule2 here and the echo below would differ.
   Choose(rules, 1);
   // Matches changes no construct, so the title stays and Done can follow without Retitled.
   Press(rules, 2);
   Done(rules);
   std::string shown = WaitPrompt();
   // The two echoes must stand next to each other with just a prompt between them, which also
   // shows that the removal printed nothing.
   EXPECT_NE(shown.find(PROMPT + "(undefinstances ib)\n" + PROMPT + "(matches rule10)\n"),
             std::string::npos) << shown;
   EXPECT_TRUE(EndsWith(Command("(get-deffunction-list)", "(f2 f3)\n"), "(f2 f3)\n" + PROMPT));
  }

TEST_F(Managers, ButtonsEchoAndRunTheirCommands)
  {
   // No deftemplate is written for a: the pattern in the rule and the fact in d create it
   // implicitly, which is why the template list below has three items.
   Start("(defrule r (a) =>)\n(deffacts d (a))\n(deftemplate t (slot s))\n"
         "(defglobal ?*g* = 1)\n(deffunction f () 1)\n(defgeneric gf)\n"
         "(defmethod gf ((?x INTEGER)) ?x)\n(defclass C (is-a USER) (role concrete))\n"
         "(definstances di (x of C))\n");
   // The cases run in order in one session, so the order matters. The printing buttons come first
   // while every construct still exists, and the removals follow. The implied template a is still
   // expected after r and d are gone. C has no Remove case here.
   const std::vector<buttonCase> cases =
     {
      { DEFRULE_ROW, "Defrule Manager - 1 Items", { "r" }, 0, 1, "(refresh r)\n", "" },
      { DEFRULE_ROW, "Defrule Manager - 1 Items", { "r" }, 0, 2, "(matches r)\n",
        "Matches for Pattern 1\n" },
      { DEFRULE_ROW, "Defrule Manager - 1 Items", { "r" }, 0, 3, "(ppdefrule r)\n", "(defrule " },
      { DEFFACTS_ROW, "Deffacts Manager - 2 Items", { "d", "initial-fact" }, 0, 1,
        "(ppdeffacts d)\n", "(deffacts " },
      { DEFTEMPLATE_ROW, "Deftemplate Manager - 3 Items", { "a", "initial-fact", "t" }, 2, 1,
        "(ppdeftemplate t)\n", "(deftemplate " },
      { DEFGLOBAL_ROW, "Defglobal Manager - 1 Items", { "g" }, 0, 1, "(ppdefglobal g)\n",
        "?*g* = 1" },
      { DEFFUNCTION_ROW, "Deffunction Manager -  1 Items", { "f" }, 0, 1, "(ppdeffunction f)\n",
        "(deffunction " },
      { DEFGENERIC_ROW, "Defgeneric Manager - 1 Items", { "gf" }, 0, 1, "(ppdefgeneric gf)\n",
        "(defgeneric " },
      { DEFINSTANCES_ROW, "Definstance Manager - 2 Items", { "di", "initial-object" }, 0, 1,
        "(ppdefinstances di)\n", "(definstances " },
      /* The system classes are MAIN's as well. */
      { DEFCLASS_ROW, "Defclass Manager - 18 Items",
        { "ADDRESS", "C", "EXTERNAL-ADDRESS", "FACT-ADDRESS", "FLOAT", "INITIAL-OBJECT", "INSTANCE",
          "INSTANCE-ADDRESS", "INSTANCE-NAME", "INTEGER", "LEXEME", "MULTIFIELD", "NUMBER", "OBJECT",
          "PRIMITIVE", "STRING", "SYMBOL", "USER" }, 1, 3, "(ppdefclass C)\n", "(defclass " },
      { DEFRULE_ROW, "Defrule Manager - 1 Items", { "r" }, 0, 0, "(undefrule r)\n", "" },
      { DEFFACTS_ROW, "Deffacts Manager - 2 Items", { "d", "initial-fact" }, 0, 0,
        "(undeffacts d)\n", "" },
      { DEFTEMPLATE_ROW, "Deftemplate Manager - 3 Items", { "a", "initial-fact", "t" }, 2, 0,
        "(undeftemplate t)\n", "" },
      { DEFGLOBAL_ROW, "Defglobal Manager - 1 Items", { "g" }, 0, 0, "(undefglobal g)\n", "" },
      { DEFFUNCTION_ROW, "Deffunction Manager -  1 Items", { "f" }, 0, 0, "(undeffunction f)\n", "" },
      { DEFGENERIC_ROW, "Defgeneric Manager - 1 Items", { "gf" }, 0, 0, "(undefgeneric gf)\n", "" }
     };
   for (const buttonCase &c : cases)
     {
      ManagerWindow m = Open(c.row, c.title, c.items);
      Choose(m, c.item);
      Press(m, c.button);
      /* A Remove of the only item closes the window at the next wait. */
      if ((c.button == 0) && (c.items.size() == 1)) EXPECT_TRUE(x.WaitGone(c.title)) << c.echo;
      else Done(m);
      std::string shown = WaitPrompt();
      // The transcript grows from case to case, so the search runs backwards for the latest echo.
      // Including the prompt ensures that the match is a command line and not part of some output.
      size_t echo = shown.rfind(PROMPT + c.echo);
      // Must stop the test on failure: adding the lengths to npos would wrap round to a small
      // offset, and the text compared next would be unrelated.
      ASSERT_NE(echo, std::string::npos) << shown;
      std::string printed = shown.substr(echo + PROMPT.size() + c.echo.size());
      if (c.printed.empty()) EXPECT_EQ(printed, PROMPT) << c.echo;
      else EXPECT_NE(printed.find(c.printed), std::string::npos) << printed;
     }
   EXPECT_TRUE(EndsWith(Command("(get-defrule-list)", "()\n"), "()\n" + PROMPT));
  }

TEST_F(Managers, ClassButtonsAndNothingSelectedDoesNothing)
  {
   // M is defined last and is therefore the current module when C and D are loaded. Its class list
   // holds just these two, while the system classes belong to MAIN and are not listed.
   Start("(defmodule MAIN (export ?ALL))\n(defmodule M (import MAIN ?ALL))\n"
         "(defclass C (is-a USER) (role concrete))\n(defclass D (is-a C) (role concrete))\n");
   const std::vector<std::string> classes = { "C", "D" };
   // Taken before any window opens, so the comparisons below cover everything a button might have
   // printed.
   std::string before = Transcript();
   ManagerWindow m = Open(DEFCLASS_ROW, "Defclass Manager - 2 Items", classes);
   /* Nothing chosen: no button prints or runs anything. */
   for (int button : { 0, 1, 2, 3 }) Press(m, button);
   Done(m);
   EXPECT_EQ(Transcript(), before);

   m = Open(DEFCLASS_ROW, "Defclass Manager - 2 Items", classes);
   Choose(m, 0);
   Press(m, 2);
   Done(m);
   std::string browsed = WaitPrompt("(browse-classes C)\nC\n  D\n");
   // The whole transcript is compared, so browsing must add exactly one echo, the class tree and a
   // prompt. The indented D shows that the subclass is listed below C.
   EXPECT_EQ(browsed, before + "(browse-classes C)\nC\n  D\n" + PROMPT);

   m = Open(DEFCLASS_ROW, "Defclass Manager - 2 Items", classes);
   Choose(m, 1);
   Press(m, 1);
   Done(m);
   EXPECT_NE(WaitPrompt().find(PROMPT + "(describe-class D)\n"), std::string::npos);

   m = Open(DEFCLASS_ROW, "Defclass Manager - 2 Items", classes);
   Choose(m, 1);
   // D is the one removed because nothing is derived from it, whereas C still has D as a subclass.
   Press(m, 0);
   Retitled(m, "Defclass Manager - 1 Items", { "C" });
   Done(m);
   EXPECT_TRUE(EndsWith(Command("(get-defclass-list)", "(C)\n"), "(undefclass D)\n" + PROMPT +
                        "(get-defclass-list)\n(C)\n" + PROMPT));
  }

TEST_F(Managers, AfterABinaryLoadOnlyDeffactsAndDeftemplatePprintRun)
  {
   // The constructs are saved to a binary image, cleared and loaded back from it. They exist again
   // afterwards but without their source text, which is the state this test needs.
   Start("(defrule r (a) =>)\n(deffacts d (a))\n(deffunction f () 1)\n(defglobal ?*g* = 1)\n"
         "(defgeneric gf)\n(defmethod gf ((?x INTEGER)) ?x)\n(bsave \"image.bin\")\n(clear)\n"
         "(bload \"image.bin\")\n");
   std::string before = Transcript();
   /* No stored form: the Pprint buttons that look for one do nothing. */
   const struct { int row; std::string title; std::string item; int button; } silent[] =
     {
      { DEFRULE_ROW, "Defrule Manager - 1 Items", "r", 3 },
      { DEFFUNCTION_ROW, "Deffunction Manager -  1 Items", "f", 1 },
      { DEFGLOBAL_ROW, "Defglobal Manager - 1 Items", "g", 1 },
      { DEFGENERIC_ROW, "Defgeneric Manager - 1 Items", "gf", 1 }
     };
   for (const auto &c : silent)
     {
      ManagerWindow m = Open(c.row, c.title, { c.item });
      Choose(m, 0);
      Press(m, c.button);
      Done(m);
     }
   // The method window is opened from the generic function's window and its Pprint is covered too.
   // The inner window is closed first, then the outer one.
   ManagerWindow generics = Open(DEFGENERIC_ROW, "Defgeneric Manager - 1 Items", { "gf" });
   Choose(generics, 0);
   Press(generics, 2);
   ManagerWindow methods = Manager("gf Defmethod Manager - 1 Items", { "1  (INTEGER)" });
   Choose(methods, 0);
   Press(methods, 1);
   Done(methods);
   Done(generics);
   // Covers the four managers in the loop and the method window in one comparison: a single echo
   // from any of them would make the transcripts differ.
   EXPECT_EQ(Transcript(), before);

   /* The deffacts and deftemplate Pprint buttons issue their commands. */
   ManagerWindow facts = Open(DEFFACTS_ROW, "Deffacts Manager - 2 Items", { "d", "initial-fact" });
   Choose(facts, 0);
   Press(facts, 1);
   Done(facts);
   WaitPrompt("(ppdeffacts d)\n");
   ManagerWindow templates = Open(DEFTEMPLATE_ROW, "Deftemplate Manager - 2 Items",
                                  { "a", "initial-fact" });
   Choose(templates, 0);
   Press(templates, 1);
   Done(templates);
   EXPECT_EQ(WaitPrompt("(ppdeftemplate a)\n"),
             before + "(ppdeffacts d)\n" + PROMPT + "(ppdeftemplate a)\n" + PROMPT);
  }

TEST_F(Managers, RuleCheckBoxesShowAndSetBreakpointsAndWatches)
  {
   // Watching is switched off so that every toggle starts clear. The salience of 10 makes r1 fire
   // before r2, on which the expected output of the run rests.
   Start("(defrule r1 (declare (salience 10)) (go) => (printout t \"r1 fired\" crlf))\n"
         "(defrule r2 (go) => (printout t \"r2 fired\" crlf))\n"
         "(unwatch all)\n(reset)\n(assert (go))\n");
   ManagerWindow m = Open(DEFRULE_ROW, "Defrule Manager - 2 Items", { "r1", "r2" });
   Window breakpoint = m.column[4], firings = m.column[6];
   /* A toggle pressed before any rule is chosen changes nothing. */
   Press(m, 5);
   // The toggle itself does turn dark, though no rule receives the flag. Waiting for that first
   // gives meaning to the later check that choosing r1 clears it.
   ASSERT_TRUE(WaitSet(m.column[5], true));
   Choose(m, 1);
   Press(m, 4);
   // The breakpoint must be seen set for r2 before r1 is chosen. Otherwise the cleared toggle
   // expected next could simply be a press that had not been handled yet.
   ASSERT_TRUE(WaitSet(breakpoint, true));
   Choose(m, 0);
   EXPECT_TRUE(WaitSet(breakpoint, false));
   EXPECT_TRUE(WaitSet(m.column[5], false));
   Press(m, 6);
   ASSERT_TRUE(WaitSet(firings, true));
   /* Choosing a rule again shows its flags as the core holds them. */
   Choose(m, 1);
   EXPECT_TRUE(WaitSet(breakpoint, true));
   EXPECT_TRUE(WaitSet(firings, false));
   Choose(m, 0);
   EXPECT_TRUE(WaitSet(firings, true));
   Done(m);

   // r1 fires first and is traced because its firings are watched. The run then halts before r2,
   // so neither a FIRE line nor "r2 fired" appears. The fact is f-1 because the reset has already
   // asserted f-0.
   std::string run = Command("(run)", "FIRE    1 r1: f-1\nr1 fired\nBreaking on rule r2.\n");
   EXPECT_TRUE(EndsWith(run, "(run)\nFIRE    1 r1: f-1\nr1 fired\nBreaking on rule r2.\n" + PROMPT))
      << run;
   EXPECT_TRUE(EndsWith(Command("(show-breaks)", "r2\n"), "(show-breaks)\nr2\n" + PROMPT));
  }

TEST_F(Managers, WatchCheckBoxesOfTemplatesFunctionsGenericsAndClasses)
  {
   // K lives in a module of its own, so that its class list has one item. MAIN is made current
   // again because the template, function and generic function are listed there.
   Start("(defmodule MAIN (export ?ALL))\n(deftemplate t (slot s))\n(deffunction f () 1)\n"
         "(defgeneric g)\n(defmethod g ((?x INTEGER)) ?x)\n"
         "(defclass C (is-a USER) (role concrete))\n(defmodule M (import MAIN ?ALL))\n"
         "(defclass K (is-a C) (role concrete) (slot s))\n(set-current-module MAIN)\n"
         "(unwatch all)\n");
   // The toggle index depends on the manager: for generic functions it is 3, as the button that
   // opens the method window takes entry 2.
   const struct { int row; std::string title; std::vector<std::string> items; int item; int toggle; }
      boxes[] =
     {
      { DEFTEMPLATE_ROW, "Deftemplate Manager - 2 Items", { "initial-fact", "t" }, 1, 2 },
      { DEFFUNCTION_ROW, "Deffunction Manager -  1 Items", { "f" }, 0, 2 },
      { DEFGENERIC_ROW, "Defgeneric Manager - 1 Items", { "g" }, 0, 3 }
     };
   for (const auto &box : boxes)
     {
      ManagerWindow m = Open(box.row, box.title, box.items);
      Choose(m, box.item);
      Press(m, box.toggle);
      EXPECT_TRUE(WaitSet(m.column[(size_t) box.toggle], true)) << box.title;
      Done(m);
     }
   // The call returns the module that was current before, hence MAIN in the answer.
   Command("(set-current-module M)", "MAIN\n");
   ManagerWindow classes = Open(DEFCLASS_ROW, "Defclass Manager - 1 Items", { "K" });
   Choose(classes, 0);
   Press(classes, 5);
   Press(classes, 6);
   EXPECT_TRUE(WaitSet(classes.column[6], true));
   Done(classes);

   // One command triggers all the watches at once. MAIN's constructs can be reached from M through
   // its import. No reset has run, so the asserted fact is f-0.
   std::string traced = CommandEnding("(progn (assert (t (s 1))) (f) (g 2) "
                                      "(make-instance k of K (s 3)))", "[k]\n");
   for (const char *line : { "==> f-0     (t (s 1))\n", "DFN >> MAIN::f ", "GNC >> MAIN::g ",
                             "==> instance [k] of K\n", "::= local slot s in instance k <- 3\n" })
     { EXPECT_NE(traced.find(line), std::string::npos) << line << "\n" << traced; }
  }

TEST_F(Managers, AgendaFireFiresTheChosenActivationAloneAndRemovePrintsNothing)
  {
   // Activations of equal salience are listed newest first, so f-4 heads the group of rule a. Rule
   // low stands last because of its salience of -5, although its fact f-5 is the newest.
   Start("(defrule a (n ?x) => (printout t \"a \" ?x crlf))\n"
         "(defrule low (declare (salience -5)) (m ?x) => (printout t \"low \" ?x crlf))\n"
         "(reset)\n(assert (n 1) (n 2) (n 3) (n 4) (m 1))\n");
   x.ChooseMenu(WINDOWS_MENU, AGENDA_ROW);
   Window agendaText = x.Children(x.Children(x.WaitWindow("Agenda Window(MAIN)")).front()).front();
   std::string before = Transcript();

   ManagerWindow m = Open(AGENDA_MANAGER_ROW, "Agenda Manager - 5 Items",
                          { "0      a: f-4", "0      a: f-3", "0      a: f-2", "0      a: f-1",
                            "-5     low: f-5" });
   // Index 2 is the activation for f-2, which is neither first nor last in its group. A plain run
   // would have fired f-4 instead, so the output "a 2" shows that the choice was honoured.
   Choose(m, 2);
   Press(m, 1);
   Retitled(m, "Agenda Manager - 4 Items",
            { "0      a: f-4", "0      a: f-3", "0      a: f-1", "-5     low: f-5" });
   Choose(m, 0);
   Press(m, 0);
   Retitled(m, "Agenda Manager - 3 Items", { "0      a: f-3", "0      a: f-1", "-5     low: f-5" });
   /* An activation of lower salience fires when chosen. */
   Choose(m, 2);
   Press(m, 1);
   Retitled(m, "Agenda Manager - 2 Items", { "0      a: f-3", "0      a: f-1" });
   Done(m);

   // Between the two runs there is nothing but a prompt, so the Remove of f-4 in between left no
   // echo.
   EXPECT_EQ(WaitPrompt("(run 1)\nlow 1\nrule firing limit reached\n"),
             before + "(run 1)\na 2\nrule firing limit reached\n" + PROMPT +
             "(run 1)\nlow 1\nrule firing limit reached\n" + PROMPT);
   // The separate agenda window has to follow the manager's changes as well.
   EXPECT_EQ(x.WaitTextContaining(agendaText, "a: f-3"), "0      a: f-3\n0      a: f-1\n");

   /* The groups still bound their runs: new activations go to their places. */
   Command("(assert (m 2) (n 5))", "<Fact-7>\n");
   // The assertions give f-6 for (m 2) and f-7 for (n 5). f-7 goes to the top of the salience 0
   // group, while f-6 starts the -5 group afresh, as its last member had fired.
   EXPECT_TRUE(EndsWith(CommandEnding("(agenda)", "activations.\n"),
                        "(agenda)\n0      a: f-7\n0      a: f-3\n0      a: f-1\n-5     low: f-6\n"
                        "For a total of 4 activations.\n" + PROMPT));
  }

TEST_F(Managers, ARuleRemovedUnderItsButtonsAndTogglesIsLeftAlone)
  {
   /* The other presses arrive with Remove: they are handled when the
      removal ends, before the list is rebuilt. r2 is gone by then and
      nothing acts on it. */
   Start("(defrule r1 (go) =>)\n(defrule r2 (go) =>)\n(unwatch all)\n");
   std::string before = Transcript();
   ManagerWindow m = Open(DEFRULE_ROW, "Defrule Manager - 2 Items", { "r1", "r2" });
   Choose(m, 1);
   std::vector<Window> presses = { m.column[0] };
   // Remove stays first in the sequence and the check boxes and other buttons follow. The "Done"
   // entry is left out, since the window must survive to show its new title.
   for (int entry : { 4, 5, 6, 2, 3, 1 }) presses.push_back(m.column[(size_t) entry]);
   // The clicks go out together. Pressing them one at a time would let the list be rebuilt in
   // between, and the case would not arise.
   x.ClickAll(presses);
   Retitled(m, "Defrule Manager - 1 Items", { "r1" });
   Done(m);
   EXPECT_EQ(WaitPrompt("(undefrule r2)\n"), before + "(undefrule r2)\n" + PROMPT);
   // An empty answer shows that the breakpoint press reached no rule: neither the removed r2 nor
   // the remaining r1.
   EXPECT_TRUE(EndsWith(Command("(show-breaks)", ""), "(show-breaks)\n" + PROMPT));
   EXPECT_TRUE(EndsWith(Command("(get-defrule-list)", "(r1)\n"), "(r1)\n" + PROMPT));
  }

TEST_F(Managers, AfterAModuleChangeTheAgendaListIsRebuiltAndActsOnlyInFocus)
  {
   // Asserting (go) activates go and other in MAIN and b in B. MAIN is current, so its manager
   // lists two items, with go on top through its salience.
   Start("(defmodule MAIN (export ?ALL))\n"
         "(defrule go (declare (salience 10)) (go) => (focus B))\n(defrule other (go) =>)\n"
         "(defmodule B (import MAIN deftemplate ?ALL))\n(defrule B::b (go) =>)\n"
         "(set-current-module MAIN)\n(reset)\n(assert (go))\n");
   std::string before = Transcript();
   ManagerWindow m = Open(AGENDA_MANAGER_ROW, "Agenda Manager - 2 Items",
                          { "10     go: f-1", "0      other: f-1" });
   Choose(m, 0);
   Press(m, 1);
   // There is deliberately no wait after Fire: this choice and the Remove are aimed at the old
   // list, where index 1 is the rule other.
   Choose(m, 1);
   Press(m, 0);
   /* The fired rule focused B, which is now current: the list shows B's
      agenda, and the Remove meant for MAIN's list did nothing. */
   Retitled(m, "Agenda Manager - 1 Items", { "0      b: f-1" });
   Done(m);
   EXPECT_EQ(WaitPrompt("(run 1)\nrule firing limit reached\n"),
             before + "(run 1)\nrule firing limit reached\n" + PROMPT);
   // The activation of other is still on MAIN's agenda, so the late Remove took nothing away there
   // either.
   EXPECT_TRUE(EndsWith(Command("(agenda MAIN)", "0      other: f-1\nFor a total of 1 activation.\n"),
                        "(agenda MAIN)\n0      other: f-1\nFor a total of 1 activation.\n" + PROMPT));

   /* B holds the focus: from MAIN's agenda Fire runs nothing. */
   Command("(set-current-module MAIN)", "B\n");
   before = Transcript();
   m = Open(AGENDA_MANAGER_ROW, "Agenda Manager - 1 Items", { "0      other: f-1" });
   Choose(m, 0);
   Press(m, 1);
   Done(m);
   EXPECT_EQ(Transcript(), before);
  }

TEST_F(Managers, MethodWindowButtonsCheckBoxAndSystemMethods)
  {
   Start("(defgeneric g)\n(defmethod g ((?x INTEGER)) ?x)\n(defmethod g ((?x STRING)) ?x)\n"
         "(defmethod + ((?a STRING) (?b STRING)) (str-cat ?a ?b))\n(unwatch all)\n");
   // '+' sorts before 'g' by byte value. The generic function + is listed because the user's
   // method for strings was added to it.
   ManagerWindow generics = Open(DEFGENERIC_ROW, "Defgeneric Manager - 2 Items", { "+", "g" });
   Choose(generics, 1);
   Press(generics, 2);
   const std::vector<std::string> methods = { "1  (INTEGER)", "2  (STRING)" };
   ManagerWindow g = Manager("g Defmethod Manager - 2 Items", methods);
   Choose(g, 0);
   Press(g, 2);
   ASSERT_TRUE(WaitSet(g.column[2], true));
   Choose(g, 1);
   // The flag belongs to the single method: the toggle clears for method 2 and comes back when
   // method 1 is chosen again.
   EXPECT_TRUE(WaitSet(g.column[2], false));
   Choose(g, 0);
   EXPECT_TRUE(WaitSet(g.column[2], true));
   Press(g, 1);
   Done(g);
   Done(generics);
   std::string shown = WaitPrompt();
   EXPECT_NE(shown.find(PROMPT + "(ppdefmethod g 1)\n(defmethod "), std::string::npos) << shown;
   // Checks the effect in the core and not just the drawing: calling g with an integer selects
   // method 1, whose trace line must appear.
   EXPECT_NE(CommandEnding("(g 5)", "5\n").find("MTH >> g:#1"), std::string::npos);

   /* Remove: one blank shown after the command word. */
   generics = Open(DEFGENERIC_ROW, "Defgeneric Manager - 2 Items", { "+", "g" });
   Choose(generics, 1);
   Press(generics, 2);
   g = Manager("g Defmethod Manager - 2 Items", methods);
   Choose(g, 1);
   Press(g, 0);
   Retitled(g, "g Defmethod Manager - 1 Items", { "1  (INTEGER)" });

   /* Methods... with a method window open replaces it. A system method
      gives no index: Pprint and Watch do nothing, Remove names none. */
   Choose(generics, 0);
   Press(generics, 2);
   // The old window must be gone before the new one is examined, which proves a replacement and
   // not a second method window.
   EXPECT_TRUE(x.WaitGone("g Defmethod Manager - 1 Items"));
   ManagerWindow plus = Manager("+ Defmethod Manager - 2 Items",
                                { "2  (STRING) (STRING)", "SYS1  (NUMBER) (NUMBER) ($? NUMBER)" });
   Choose(plus, 1);
   Press(plus, 1);
   Press(plus, 2);
   Press(plus, 0);
   Done(plus);
   Done(generics);
   shown = WaitPrompt();
   // The second echo has a blank where the index would stand, because the chosen line was a system
   // method.
   size_t removed = shown.find(PROMPT + "(undefmethod g 2)\n" + PROMPT + "(undefmethod + )\n");
   EXPECT_NE(removed, std::string::npos) << shown;
   EXPECT_EQ(shown.find("(ppdefmethod +"), std::string::npos) << shown;
   EXPECT_TRUE(EndsWith(Command("(list-defmethods g)", "g #1  (INTEGER)\nFor a total of 1 method.\n"),
                        "For a total of 1 method.\n" + PROMPT));
  }

TEST_F(Managers, AGenericRemovedUnderItsMethodWindowIsLeftAlone)
  {
   Start("(defgeneric g)\n(defmethod g ((?x INTEGER)) ?x)\n(unwatch all)\n");
   std::string before = Transcript();
   ManagerWindow generics = Open(DEFGENERIC_ROW, "Defgeneric Manager - 1 Items", { "g" });
   Choose(generics, 0);
   Press(generics, 2);
   ManagerWindow g = Manager("g Defmethod Manager - 1 Items", { "1  (INTEGER)" });
   Choose(g, 0);
   /* With the primary window moved aside, its Remove and the method
      window's check box and buttons arrive at once: those of the method
      window are handled once the generic function is gone. */
   Rect shown = x.Geometry(g.shell);
   // The windows open at one place, so the first is put 20 pixels to the right of the method
   // window. With that one at x 100 and 300 wide, the new x is 420. Both then stay uncovered and
   // can be clicked without raising either.
   x.Move(generics.shell, shown.x + shown.width + 20, shown.y);
   // The Remove of the generic function has to be the first click, as the others are meant to find
   // it gone.
   x.ClickAll({ generics.column[0], g.column[2], g.column[1], g.column[0] });
   EXPECT_TRUE(x.WaitGone(generics.title));
   // The method window closes by itself; no "Done" is pressed in either window.
   EXPECT_TRUE(x.WaitGone(g.title));
   EXPECT_EQ(WaitPrompt("(undefgeneric g)\n"), before + "(undefgeneric g)\n" + PROMPT);
   EXPECT_TRUE(EndsWith(Command("(get-defgeneric-list)", "()\n"), "()\n" + PROMPT));
  }

TEST_F(Managers, HandlerWindowButtonsAndCheckBox)
  {
   // As M is current, the class list shows C alone and not the system classes of MAIN.
   Start("(defmodule MAIN (export ?ALL))\n(defmodule M (import MAIN ?ALL))\n"
         "(defclass C (is-a USER) (role concrete))\n"
         "(defmessage-handler C h () 1)\n(defmessage-handler C k () 2)\n");
   ManagerWindow classes = Open(DEFCLASS_ROW, "Defclass Manager - 1 Items", { "C" });
   Choose(classes, 0);
   Press(classes, 4);
   const std::vector<std::string> handlers = { "h primary", "k primary" };
   ManagerWindow c = Manager("C Defmessage-Handler Manager - 2 Items", handlers);
   Choose(c, 0);
   Press(c, 2);
   ASSERT_TRUE(WaitSet(c.column[2], true));
   Choose(c, 1);
   EXPECT_TRUE(WaitSet(c.column[2], false));
   Choose(c, 0);
   EXPECT_TRUE(WaitSet(c.column[2], true));
   Press(c, 1);
   Done(c);
   Done(classes);
   std::string shown = WaitPrompt();
   // The echo has two blanks after the command word, and the search depends on them.
   EXPECT_NE(shown.find(PROMPT + "(ppdefmessage-handler  C h primary)\n(defmessage-handler "),
             std::string::npos) << shown;
   // The two lines are searched for as one string, so h must be on and k off in the same listing.
   EXPECT_NE(CommandEnding("(list-watch-items message-handlers C)", "C k primary = off\n")
                .find("C h primary = on\nC k primary = off\n"), std::string::npos);

   classes = Open(DEFCLASS_ROW, "Defclass Manager - 1 Items", { "C" });
   Choose(classes, 0);
   Press(classes, 4);
   c = Manager("C Defmessage-Handler Manager - 2 Items", handlers);
   Choose(c, 1);
   Press(c, 0);
   Retitled(c, "C Defmessage-Handler Manager - 1 Items", { "h primary" });
   /* Closing the class manager leaves the handler window open. */
   Done(classes);
   EXPECT_TRUE(x.Shown(c.title));
   Done(c);
   // Here two blanks also stand between the handler's name and its type.
   EXPECT_NE(WaitPrompt().find(PROMPT + "(undefmessage-handler  C k  primary)\n" + PROMPT),
             std::string::npos);
  }

TEST_F(Managers, TheSelectorMarksTheCurrentModuleAndMakesTheChosenOneCurrent)
  {
   Start("(defmodule B)\n(defmodule C)\n(set-current-module B)\n");
   x.ChooseMenu(WINDOWS_MENU, FACTS_ROW);
   x.WaitWindow("Fact Window(B)");
   // The modules appear in order of definition with MAIN first, not sorted by name. B is therefore
   // at index 1 and C at index 2.
   ManagerWindow selector = Open(MODULE_ROW, "Defmodule", { "MAIN", "B", "C" });
   EXPECT_TRUE(WaitHighlighted(selector, 1));
   Choose(selector, 2);
   // The fact window's title names the current module, so its change proves that the choice took
   // effect while the selector was still open.
   x.WaitWindow("Fact Window(C)");
   EXPECT_TRUE(WaitHighlighted(selector, 2));
   Done(selector);
   EXPECT_TRUE(EndsWith(Command("(get-current-module)", "C\n"), "C\n" + PROMPT));
  }

TEST_F(Managers, TheSelectorIgnoresAModuleThatAClearRemoved)
  {
   /* The batch waits for the file go.txt, so that the selector is opened
      while it runs; then it clears and leaves done.txt. */
   x.WriteFile("start.bat", "(defmodule B)\n(while (not (open \"go.txt\" go \"r\")) do)\n"
               "(close go)\n(clear)\n(open \"done.txt\" done \"w\")\n(printout done \"done\")\n"
               "(close done)\n");
   x.Start({ "-f", "start.bat" });
   // The program is started directly with a batch file here and not through Start, so the dialog
   // text has to be set by hand.
   text = x.DialogText();
   // Ensures that B is defined and the batch has reached its loop before the selector is opened.
   WaitFor("(while");
   ManagerWindow selector = Open(MODULE_ROW, "Defmodule", { "MAIN", "B" });
   EXPECT_TRUE(WaitHighlighted(selector, 1));
   x.WriteFile("go.txt", "");
   // Choosing B any earlier could still find the module in place.
   EXPECT_EQ(x.WaitFile("done.txt", "done"), "done");
   /* B is gone: the mark goes back to the current module. */
   Choose(selector, 1);
   EXPECT_TRUE(WaitHighlighted(selector, 0));
   Done(selector);
   EXPECT_TRUE(EndsWith(Command("(get-current-module)", "MAIN\n"), "MAIN\n" + PROMPT));
  }
