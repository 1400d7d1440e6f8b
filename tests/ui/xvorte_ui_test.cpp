/*
 * Interface tests of the windowed shell: each test runs the real xvorte on
 * a virtual X server of its own and works it as a user would, through the
 * keyboard, the mouse and the window manager's close request, reading back
 * what the windows show. Where the interface is not the subject, the core
 * is set up by a batch file given with -f.
 */

#include "ui_fixture.h"

#include <unistd.h>

// Builds one transcript step by step: each comparison takes in what the steps before it left in
// the window, so the order of the steps matters.
TEST_F(XvorteUi, FirstLineTypingBackSpaceTabAndLiteralOutput)
  {
   Start();
   EXPECT_EQ(Transcript(), BANNER + PROMPT);

   // With nothing typed yet, BackSpace must leave the prompt alone. The comparison below is with
   // the whole text, so even a lost blank of "VORTE> " would show.
   x.Key(text, "BackSpace");
   x.Type(text, "(+ 1 2");
   EXPECT_EQ(WaitFor("(+ 1 2"), BANNER + PROMPT + "(+ 1 2");

   /* A partial command waits; what is taken back leaves both the window
      and the command: "3ab" less two characters is "3". */
   x.Type(text, "\n3ab");
   // The two presses take back "b" and then "a". The line break before the 3 stays, and the
   // command is then "(+ 1 2", a line break and "3".
   x.Key(text, "BackSpace");
   x.Key(text, "BackSpace");
   // The wait is for text that ends with the 3, since "\n3ab" already contains "\n3" and a wait
   // for that part could return before the keys were handled.
   EXPECT_EQ(x.WaitText(text, [](const std::string &t) { return EndsWith(t, "\n3"); }, column),
             BANNER + PROMPT + "(+ 1 2\n3");
   // 1 + 2 + 3 + 4 is 10, so the command string was shortened along with the window. The expected
   // text also shows that no prompt comes between the lines of an unfinished command.
   EXPECT_EQ(Command(" 4)", "10\n"), BANNER + PROMPT + "(+ 1 2\n3 4)\n10\n" + PROMPT);

   /* Tab goes to the window and the command as a blank. */
   x.Type(text, "(+\t5\t6)\n");
   // The sum of 11 shows that the blank separates the numbers in the command too, and not just on
   // the screen.
   EXPECT_TRUE(EndsWith(WaitPrompt("(+ 5 6)\n11\n"), PROMPT + "(+ 5 6)\n11\n" + PROMPT));

   /* Printed text goes in as it is. */
   EXPECT_TRUE(EndsWith(Command("(printout t \"0x41\" crlf)", "0x41\n"),
                        "(printout t \"0x41\" crlf)\n0x41\n" + PROMPT));
  }

// Follows one line typed for (read) from its echo to its return value, then ends the shell by a
// command.
TEST_F(XvorteUi, ReadEchoesTakesBackAndEndsWithReturnThenExitGivesZero)
  {
   Start();
   // The command keeps running while it reads, so no prompt follows. The wait is therefore for the
   // echoed command and not for the prompt.
   x.Type(text, "(read)\n");
   WaitFor("(read)\n");
   // Nothing has been typed for the read yet. The expected "(read)\nac" shows that this BackSpace
   // does not take back the line break after the command.
   x.Key(text, "BackSpace");
   x.Type(text, "ab");
   x.Key(text, "BackSpace");
   x.Type(text, "c");
   // A cursor key adds nothing to the line being read: "ab" less "b" plus "c" is still "ac" after
   // it.
   x.Key(text, "Left");
   EXPECT_TRUE(EndsWith(x.WaitText(text, [](const std::string &t) { return EndsWith(t, "ac"); },
                                   column),
                        "(read)\nac"));
   x.Type(text, "\n");
   // The first "ac" is the echo of the typing, the second is the value that (read) returned,
   // printed as the result of the command.
   EXPECT_TRUE(EndsWith(WaitPrompt("ac\n"), "(read)\nac\nac\n" + PROMPT));

   x.Type(text, "(exit 3)\n");
   // The process ends with status 0 even though the command passes 3.
   EXPECT_EQ(x.WaitExit(20), 0);
  }

TEST_F(XvorteUi, PasteByTheMiddleButtonGoesToWindowAndCommand)
  {
   Start();
   /* The selection is taken by its length; its NUL byte is left out of both
      the window and the command. */
   x.OfferSelection(std::string("(* 6 ") + '\0' + " 7)");
   // The selection has to be on offer before this click, because button 2 makes the shell ask for
   // it. The NUL was added to the string as a single character, since inside a literal it would
   // have ended the text early.
   x.Click(text, 300, 300, 2);
   // The blanks on both sides of the NUL stay, which is why two of them stand between 6 and 7.
   std::string pasted = WaitFor("(* 6  7)");
   EXPECT_TRUE(EndsWith(pasted, PROMPT + "(* 6  7)")) << pasted;
   // The empty command types just the line break. The answer 42 shows that the pasted text reached
   // the command string as well as the window.
   EXPECT_TRUE(EndsWith(Command("", "42\n"), "(* 6  7)\n42\n" + PROMPT));
  }

// Text printed to stdin and wagenda shows up in the dialog window, text for xfocus does not, and a
// file opened under the name of a window takes that name over until it is closed.
TEST_F(XvorteUi, RoutingOfTheWindowNames)
  {
   Start("(reset)\n"
         "(printout xfocus \"hidden\" crlf)\n"
         "(printout stdin \"to-stdin\" crlf)\n"
         "(printout wagenda \"to-wagenda\" crlf)\n"
         "(open \"routed.txt\" xfacts \"w\")\n"
         "(printout xfacts \"in-file\" crlf)\n"
         "(close xfacts)\n");
   std::string shown = Transcript();
   // The line breaks around the searched text tell printed output from the echoed batch command,
   // in which a double quote stands on either side of the same words.
   EXPECT_NE(shown.find("\nto-stdin\n"), std::string::npos) << shown;
   EXPECT_NE(shown.find("\nto-wagenda\n"), std::string::npos) << shown;
   EXPECT_EQ(shown.find("hidden\n"), std::string::npos) << shown;
   EXPECT_EQ(shown.find("\nin-file"), std::string::npos) << shown;
   // The batch has closed the file by now, so its text can be compared whole.
   EXPECT_EQ(x.ReadFile("routed.txt"), "in-file\n");

   x.ChooseMenu(WINDOWS_MENU, FOCUS_ROW);
   Window focus = x.WaitWindow("Focus Window");
   Window focusText = x.Rows(x.Children(focus).front()).front().front();
   // The window shows the focus stack alone: the "hidden" text printed to its name before it was
   // opened is not kept for it.
   EXPECT_EQ(x.ReadText(focusText), "MAIN\n");
  }

// Takes one facts window through its life: opened over existing facts, updated by a command, typed
// into, retitled by a module change and closed by the window manager.
TEST_F(XvorteUi, FactsWindowTitleSizeUpdatesRetitlingAndReadOnlyKeys)
  {
   Start("(reset)\n(assert (a 1))\n");
   // Measured first because the expected height of the facts window is worked out from it.
   Rect dialogArea = x.Geometry(x.Children(x.MainWindow()).front());

   x.ChooseMenu(WINDOWS_MENU, FACTS_ROW);
   Window facts = x.WaitWindow("Fact Window(MAIN)");
   // The division is in whole numbers: a dialog area 600 high would give a facts window of (600 +
   // 150) / 3 = 250.
   EXPECT_EQ(x.Geometry(facts).height, (dialogArea.height + 150) / 3);
   EXPECT_TRUE(x.MenuRowMarked(WINDOWS_MENU, FACTS_ROW));
   Window factsText = x.Children(x.Children(facts).front()).front();
   EXPECT_EQ(x.ReadText(factsText), "f-0     (initial-fact)\nf-1     (a 1)\n");

   // f-0 and f-1 are taken, so the new fact is number 2. The open window has to pick it up without
   // being opened again.
   Command("(assert (b 2))", "<Fact-2>\n");
   EXPECT_EQ(x.WaitTextContaining(factsText, "(b 2)"),
             "f-0     (initial-fact)\nf-1     (a 1)\nf-2     (b 2)\n");

   // Neither typed characters nor BackSpace may change this window; the text read back is still
   // the three facts.
   x.Type(factsText, "xyz\n");
   x.Key(factsText, "BackSpace");
   EXPECT_EQ(x.ReadText(factsText), "f-0     (initial-fact)\nf-1     (a 1)\nf-2     (b 2)\n");

   // A defmodule prints nothing, so the prompt follows the echo directly. It also makes B the
   // current module, and the title of the open window changes to match.
   Command("(defmodule B)", "");
   x.WaitWindow("Fact Window(B)");

   /* The window manager's close acts like the entry: the mark goes. */
   x.RequestClose(x.WaitWindow("Fact Window(B)"));
   // The mark is read only after the window is gone, so that the close request has been handled by
   // then.
   EXPECT_TRUE(x.WaitGone("Fact Window(B)"));
   EXPECT_FALSE(x.MenuRowMarked(WINDOWS_MENU, FACTS_ROW));
  }

TEST_F(XvorteUi, AllWindowsThenNone)
  {
   // B becomes the current module, which the titles of four of the windows name. The focus window
   // has no module in its title.
   Start("(defmodule B)\n");
   Rect dialogArea = x.Geometry(x.Children(x.MainWindow()).front());
   x.ChooseMenu(WINDOWS_MENU, ALL_ROW);
   for (const char *title : { "Fact Window(B)", "Agenda Window(B)", "Instances Window(B)",
                              "Globals Window(B)", "Focus Window" })
     { x.WaitWindow(title); }
   // The product is formed before the division: a width of 800 gives 1600 / 3 = 533, whereas
   // doubling 800 / 3 would give 532.
   EXPECT_EQ(x.Geometry(x.WaitWindow("Agenda Window(B)")).width, 2 * dialogArea.width / 3);
   // The width of this window comes from the height of the dialog area, not from its width.
   EXPECT_EQ(x.Geometry(x.WaitWindow("Focus Window")).width, dialogArea.height / 3);
   for (int row : { FACTS_ROW, AGENDA_ROW, INSTANCES_ROW, GLOBALS_ROW, FOCUS_ROW })
     { EXPECT_TRUE(x.MenuRowMarked(WINDOWS_MENU, row)) << row; }

   x.ChooseMenu(WINDOWS_MENU, NONE_ROW);
   for (const char *title : { "Fact Window(B)", "Agenda Window(B)", "Instances Window(B)",
                              "Globals Window(B)", "Focus Window" })
     { EXPECT_TRUE(x.WaitGone(title)) << title; }
   for (int row : { FACTS_ROW, AGENDA_ROW, INSTANCES_ROW, GLOBALS_ROW, FOCUS_ROW })
     { EXPECT_FALSE(x.MenuRowMarked(WINDOWS_MENU, row)) << row; }
  }

TEST_F(XvorteUi, RunUpdatesWindowsCtrlRStartsNothingCtrlHStops)
  {
   // The rule replaces its own fact by one with the next number and so activates itself again. The
   // run does not end by itself, which gives the test time to watch and stop it.
   Start("(defrule count ?f <- (count ?n) => (retract ?f) (assert (count (+ ?n 1))))\n"
         "(reset)\n(assert (count 0))\n");
   x.ChooseMenu(WINDOWS_MENU, AGENDA_ROW);
   Window agenda = x.WaitWindow("Agenda Window(MAIN)");
   Window agendaText = x.Children(x.Children(agenda).front()).front();
   // The batch's reset made f-0, so the asserted count is f-1, and the rule waits on the agenda
   // with salience 0.
   EXPECT_EQ(x.ReadText(agendaText), "0      count: f-1\n");
   x.ChooseMenu(WINDOWS_MENU, FACTS_ROW);
   Window factsText = x.Children(x.Children(x.WaitWindow("Fact Window(MAIN)")).front()).front();

   // Pressed while nothing runs, Ctrl+H must not linger and stop the run typed next.
   x.Key(text, "h", ControlMask);
   x.Type(text, "(run)\n");
   /* While the rule fires the facts window follows: two readings during
      the run show different counts. */
   std::string first = x.WaitTextContaining(factsText, "(count ");
   // A reading without a count, as between the retract and the assert, is passed over; only a
   // different count ends the wait.
   std::string second = x.WaitText(factsText, [&](const std::string &t)
     { return (t.find("(count ") != std::string::npos) && (t != first); });
   EXPECT_NE(first, second);
   EXPECT_FALSE(EndsWith(Transcript(), PROMPT));

   // During a run the key still echoes its command, hence the second "(run)" in the window, but it
   // must not queue another run.
   x.Key(text, "r", ControlMask);
   WaitFor("(run)\n(run)\n");
   // This stops the endless rule. Had Ctrl+R queued a run, the rule would start again and the sum
   // typed below would get no answer.
   x.Key(text, "h", ControlMask);
   WaitPrompt();
   /* Nothing runs now: a command typed next is answered. */
   EXPECT_TRUE(EndsWith(Command("(+ 1 1)", "2\n"), "(+ 1 1)\n2\n" + PROMPT));
  }

TEST_F(XvorteUi, RunStepAndResetReplaceHalfTypedText)
  {
   // The batch leaves a rule but no facts, so the first Reset has nothing to ask about.
   Start("(defrule r (go) => (printout t \"fired\" crlf))\n");
   x.Type(text, "(+ 1");
   x.ChooseMenu(EXECUTION_MENU, RESET_ROW);
   // The window keeps the half-typed text in front of the menu's command, but the command string
   // is replaced. Otherwise "(+ 1(reset)" would be an unfinished command and no prompt would come.
   EXPECT_TRUE(EndsWith(WaitPrompt("(+ 1(reset)\n"), PROMPT + "(+ 1(reset)\n" + PROMPT));
   EXPECT_FALSE(x.Shown("Confirmation"));

   // The reset put in f-0, so this fact gets number 1 and activates the rule once.
   Command("(assert (go))", "<Fact-1>\n");
   x.Type(text, "(foo");
   x.ChooseMenu(EXECUTION_MENU, STEP_ROW);
   // Step sends (run 1), so the limit is reached by the one firing and its message follows
   // "fired".
   const std::string step = "(foo(run 1)\nfired\nrule firing limit reached\n";
   std::string stepped = WaitPrompt(step);
   EXPECT_TRUE(EndsWith(stepped, step + PROMPT)) << stepped;
   x.ChooseMenu(EXECUTION_MENU, RUN_ROW);
   // Step used up the only activation, so this run prints nothing before the prompt.
   EXPECT_TRUE(EndsWith(WaitPrompt("(run)\n"), PROMPT + "(run)\n" + PROMPT));

   /* With facts, Reset asks; Cancel sends nothing, Reset does. */
   x.ChooseMenu(EXECUTION_MENU, RESET_ROW);
   Window confirm = x.WaitWindow("Confirmation");
   std::vector<Window> buttons = DialogButtons(confirm);
   ASSERT_EQ(buttons.size(), 2u);
   x.ClickCenter(buttons[1]);
   // The next Confirmation is found by the same title, so the cancelled one has to be gone first.
   EXPECT_TRUE(x.WaitGone("Confirmation"));
   x.ChooseMenu(EXECUTION_MENU, RESET_ROW);
   x.ClickCenter(DialogButtons(x.WaitWindow("Confirmation"))[0]);
   EXPECT_TRUE(EndsWith(WaitPrompt("(reset)\n"), "(run)\n" + PROMPT + "(reset)\n" + PROMPT));
   // The two are the reset that replaced "(+ 1" and the confirmed one; the cancelled one left no
   // trace.
   EXPECT_EQ(Count(Transcript(), "(reset)"), 2u);
  }

TEST_F(XvorteUi, ClearWindowAndClearVorte)
  {
   Start("(deffunction f () 1)\n");
   x.ChooseMenu(EXECUTION_MENU, CLEAR_WINDOW_ROW);
   // The banner is gone and the first line is now what is typed, so reading has to click near its
   // start. This must be set before the next reading.
   column = 3;
   x.Type(text, "(+ 2 2)\n");
   // Clearing the window leaves no prompt behind, so the text begins with the command itself.
   EXPECT_EQ(x.WaitText(text, [](const std::string &t) { return EndsWith(t, "4\n" + PROMPT); },
                        column),
             "(+ 2 2)\n4\n" + PROMPT);

   x.ChooseMenu(EXECUTION_MENU, CLEAR_VORTE_ROW);
   x.ClickCenter(DialogButtons(x.WaitWindow("Confirmation"))[0]);
   WaitPrompt("(clear)\n");
   // The empty list shows that the function f of the batch was removed from the core, and not just
   // from the window.
   EXPECT_TRUE(EndsWith(Command("(get-deffunction-list)", "()\n"),
                        "(clear)\nVORTE> (get-deffunction-list)\n()\n" + PROMPT));
  }

TEST_F(XvorteUi, FileDialogListsWalksAndLoadsByFullName)
  {
   x.WriteFile("a.vtx", "(deffunction from-a () a)\n");
   x.WriteFile("q\"x.vtx", "(deffunction from-q () q)\n");
   std::string sub = x.Directory() + "/sub";
   // The directory has to exist before c.vtx is written into it below. The assertion ends the test
   // here if it cannot be made, since the walk through the listing depends on it.
   ASSERT_EQ(system(("mkdir '" + sub + "' && echo '(deffunction from-b () b)' > '" + sub +
                     "/b.vtx'").c_str()), 0);
   std::string elsewhere = x.Directory() + "/sub/c.vtx";
   x.WriteFile("sub/c.vtx", "(deffunction from-c () c)\n");
   Start();

   /* The listing, in byte order: ../ a.vtx q"x.vtx stubs/ sub/ xvorte.out */
   x.ChooseMenu(FILE_MENU, LOAD_ROW);
   Window file = x.WaitWindow("File");
   // The form has two rows: the view with the list on top, the dialog widget with the name and the
   // buttons below it.
   std::vector<std::vector<Window>> formRows = x.Rows(x.Children(file).front());
   Window view = formRows[0].front();
   Window fileDialog = formRows[1].front();
   Window list = x.Children(x.LargestChild(view)).front();
   Window value = DialogValue(fileDialog);
   const std::vector<std::string> top = { "../", "a.vtx", "q\"x.vtx", "stubs/", "sub/",
                                          "xvorte.out" };
   x.ClickListItem(list, 1, top);
   EXPECT_EQ(x.WaitTextContaining(value, "a.vtx"), "a.vtx");
   // Items count from 0, so 4 is "sub/". Picking it moves the dialog into that directory, and the
   // next click is given the new listing.
   x.ClickListItem(list, 4, top);
   x.ClickListItem(list, 1, { "../", "b.vtx", "c.vtx" });
   EXPECT_EQ(x.WaitTextContaining(value, "b.vtx"), "b.vtx");
   x.Key(value, "Return");
   std::string loaded = WaitPrompt("TRUE\n");
   // The file was picked by its short name, but the command carries the full name of the directory
   // walked to.
   EXPECT_NE(loaded.find("(load \"" + sub + "/b.vtx\")\n"), std::string::npos) << loaded;
   EXPECT_TRUE(EndsWith(Command("(from-b)", "b\n"), "b\n" + PROMPT));

   /* A name with a double quote, typed; then an absolute name. */
   x.Key(text, "l", ControlMask);
   Window valueQ = DialogValue(x.Rows(x.Children(x.WaitWindow("File")).front())[1].front());
   x.Type(valueQ, "q\"x.vtx\n");
   std::string quoted = WaitPrompt("TRUE\n");
   // The typed name is joined to the test's directory, although the last dialog ended in sub. The
   // quote in the name gets a backslash, or it would end the string of the command early.
   EXPECT_NE(quoted.find("(load \"" + x.Directory() + "/q\\\"x.vtx\")\n"), std::string::npos)
      << quoted;
   EXPECT_TRUE(EndsWith(Command("(from-q)", "q\n"), "q\n" + PROMPT));

   x.Key(text, "l", ControlMask);
   Window valueC = DialogValue(x.Rows(x.Children(x.WaitWindow("File")).front())[1].front());
   x.Type(valueC, elsewhere + "\n");
   std::string absolute = WaitPrompt("TRUE\n");
   // A name that is already absolute is passed on as typed, with no directory put before it.
   EXPECT_NE(absolute.find("(load \"" + elsewhere + "\")\n"), std::string::npos) << absolute;
   EXPECT_TRUE(EndsWith(Command("(from-c)", "c\n"), "c\n" + PROMPT));
  }

TEST_F(XvorteUi, SaveByCtrlSAndTheDribbleMark)
  {
   Start("(deffunction kept () 1)\n");
   x.Key(text, "s", ControlMask);
   Window save = x.WaitWindow("File");
   // This dialog has no list, so the shell holds the dialog widget directly and not inside a form.
   Window saveDialog = x.Children(save).front();
   x.Type(DialogValue(saveDialog), "saved.vtx");
   x.ClickCenter(DialogButtons(save)[0]);
   // Unlike a name from the load dialog, the typed name goes into the command without a directory.
   EXPECT_NE(WaitPrompt("TRUE\n").find("(save \"saved.vtx\")\n"), std::string::npos);
   EXPECT_NE(x.ReadFile("saved.vtx").find("kept"), std::string::npos);

   EXPECT_FALSE(x.MenuRowMarked(FILE_MENU, DRIBBLE_ROW));
   x.Key(text, "d", ControlMask);
   Window valueD = DialogValue(x.Rows(x.Children(x.WaitWindow("File")).front())[1].front());
   x.Type(valueD, "log.txt\n");
   WaitPrompt("(dribble-on \"" + x.Directory() + "/log.txt\")\nTRUE\n");
   EXPECT_TRUE(x.MenuRowMarked(FILE_MENU, DRIBBLE_ROW));
   Command("(+ 20 22)", "42\n");
   // With the dribble on, the same key sends (dribble-off) at once and opens no dialog.
   x.Key(text, "d", ControlMask);
   WaitPrompt("(dribble-off)\nTRUE\n");
   EXPECT_FALSE(x.MenuRowMarked(FILE_MENU, DRIBBLE_ROW));
   // Read after the dribble was turned off, so that the file is closed and holds the output.
   EXPECT_NE(x.ReadFile("log.txt").find("42\n"), std::string::npos);

   /* A dribble file that cannot be opened leaves the mark off. */
   x.Key(text, "d", ControlMask);
   Window valueF = DialogValue(x.Rows(x.Children(x.WaitWindow("File")).front())[1].front());
   x.Type(valueF, "/no-such-directory/log.txt\n");
   WaitPrompt("FALSE\n");
   EXPECT_FALSE(x.MenuRowMarked(FILE_MENU, DRIBBLE_ROW));
  }

/* A file dialog accepted while the value of a construct reads stdin sets
   a command, which is dropped when the construct's command ends; the
   construct is read on to its end all the same. */
TEST_F(XvorteUi, ACommandSetWhileAConstructReadsStdinIsDropped)
  {
   Start();
   x.Type(text, "(defglobal ?*x* = (read) ?*y* = 8)\n");
   // The (read) runs while the construct is still being parsed, so the typed line is waited for
   // and not a prompt.
   WaitFor("?*y* = 8)\n");
   x.ChooseMenu(FILE_MENU, DRIBBLE_ROW);
   Window value = DialogValue(x.Rows(x.Children(x.WaitWindow("File")).front())[1].front());
   x.Type(value, "log.txt\n");
   // The 7 that ends the read is typed only after the dialog has set its command, which is the
   // order this test is about.
   EXPECT_TRUE(x.WaitGone("File"));
   x.Type(text, "7\n");
   WaitPrompt("7\n");
   // 7 + 8 is 15: the read got the typed value, and the second global was still parsed after the
   // interruption.
   std::string shown = Command("(+ ?*x* ?*y*)", "15\n");
   EXPECT_TRUE(EndsWith(shown, "?*y* = 8)\n(dribble-on \"" + x.Directory() + "/log.txt\")\n7\n" +
                        PROMPT + "(+ ?*x* ?*y*)\n15\n" + PROMPT)) << shown;
   EXPECT_FALSE(x.MenuRowMarked(FILE_MENU, DRIBBLE_ROW));
   // The echo of the dribble command is in the window, but no file was made, so the command was
   // not run.
   EXPECT_NE(access((x.Directory() + "/log.txt").c_str(), F_OK), 0);
  }

/* Keys handled while a batch runs are no typing: the command string is the
   batch's. A key pressed while a command of it runs is handled between two
   of its commands, where it went before the next one. */
TEST_F(XvorteUi, KeysWhileABatchRunsLeaveItsCommandsAlone)
  {
   x.WriteFile("start.bat", "(system \"sleep 1\")\n(printout t \"after\" crlf)\n");
   // The driver is started directly because the fixture's Start waits for a prompt first, and the
   // keys must arrive while the batch sleeps. The text window then has to be looked up here as
   // well.
   x.Start({ "-f", "start.bat" });
   text = x.DialogText();
   x.Type(text, "zz");
   x.Key(text, "BackSpace");
   EXPECT_EQ(WaitPrompt("after\n"), BANNER + PROMPT + "(system \"sleep 1\")\n" + PROMPT +
                                    "(printout t \"after\" crlf)\nafter\n" + PROMPT);
  }

TEST_F(XvorteUi, OptionsShowAndSetTheCoreCancelChangesNothing)
  {
   Start("(set-strategy breadth)\n(defrule r =>)\n");
   x.ChooseMenu(EXECUTION_MENU, OPTIONS_ROW);
   Window options = x.WaitWindow("Execution Options");
   std::vector<std::vector<Window>> rows = x.Rows(x.Children(options).front());
   ASSERT_EQ(rows.size(), 9u);
   // These windows are used again after the dialog is closed and reopened, so the test relies on
   // the shell keeping the same widgets.
   Window strategy = rows[0][1];
   Window factDuplication = rows[7][0];
   Window incrementalReset = rows[5][0];

   /* Random and Fact Duplication, then Cancel: nothing changes. */
   x.ChooseFromMenuButton(strategy, 6);
   x.ClickCenter(factDuplication);
   // In the last row of this dialog Cancel comes first and OKay second, the reverse of the watch
   // dialog.
   x.ClickCenter(rows[8][0]);
   EXPECT_TRUE(x.WaitGone("Execution Options"));
   Command("(get-strategy)", "breadth\n");
   Command("(get-fact-duplication)", "FALSE\n");

   /* The same with OKay; Incremental Reset is refused while a rule exists. */
   x.ChooseMenu(EXECUTION_MENU, OPTIONS_ROW);
   x.WaitWindow("Execution Options");
   x.ChooseFromMenuButton(strategy, 6);
   // One click turns the option on only if the reopened dialog shows the core's FALSE. Had the
   // cancelled click been kept, this one would turn it off again.
   x.ClickCenter(factDuplication);
   x.ClickCenter(incrementalReset);
   x.ClickCenter(rows[8][1]);
   EXPECT_TRUE(x.WaitGone("Execution Options"));
   Command("(get-strategy)", "random\n");
   Command("(get-fact-duplication)", "TRUE\n");
   Command("(get-incremental-reset)", "TRUE\n");
  }

TEST_F(XvorteUi, WatchShowsAndSetsTheCoreAndHoldsTheInput)
  {
   Start("(unwatch all)\n(watch statistics)\n");
   x.ChooseMenu(EXECUTION_MENU, WATCH_ROW);
   Window watch = x.WaitWindow("Watch Menu");
   std::vector<std::vector<Window>> rows = x.Rows(x.Children(watch).front());
   ASSERT_EQ(rows.size(), 9u);
   /* While the dialog is up the main window takes no typing. */
   x.Type(text, "(+ 1 1)\n");
   // None is picked and then cancelled, so statistics, turned on by the batch, must stay on.
   x.ClickCenter(rows[7][1]);     /* None */
   x.ClickCenter(rows[8][1]);     /* Cancel */
   EXPECT_TRUE(x.WaitGone("Watch Menu"));
   // The sum typed during the dialog was dropped and not held back, so its answer must not appear
   // once the dialog closes.
   EXPECT_FALSE(EndsWith(Transcript(), "2\n" + PROMPT));
   Command("(list-watch-items compilations)", "compilations = off\n");
   Command("(list-watch-items statistics)", "statistics = on\n");

   x.ChooseMenu(EXECUTION_MENU, WATCH_ROW);
   x.WaitWindow("Watch Menu");
   x.ClickCenter(rows[7][0]);     /* All */
   x.ClickCenter(rows[8][0]);     /* Okay */
   EXPECT_TRUE(x.WaitGone("Watch Menu"));
   Command("(list-watch-items compilations)", "compilations = on\n");
   Command("(list-watch-items statistics)", "statistics = on\n");

   x.ChooseMenu(EXECUTION_MENU, WATCH_ROW);
   x.WaitWindow("Watch Menu");
   x.ClickCenter(rows[7][1]);     /* None */
   x.ClickCenter(rows[8][0]);     /* Okay */
   EXPECT_TRUE(x.WaitGone("Watch Menu"));
   Command("(list-watch-items compilations)", "compilations = off\n");
   Command("(list-watch-items statistics)", "statistics = off\n");
  }

TEST_F(XvorteUi, CompletionWithOneSeveralAndNoMatch)
  {
   Start("(deffunction zebra-two () 2)\n(deffunction zebra-one () 1)\n"
         "(deffunction quagga-x () 3)\n");
   x.Type(text, "(quag");
   x.Key(text, "c", ControlMask);
   // With a single match the rest of the name is filled in directly, without a dialog.
   WaitFor(PROMPT + "(quagga-x");
   EXPECT_TRUE(EndsWith(Command(")", "3\n"), "(quagga-x)\n3\n" + PROMPT));

   x.Type(text, "(qqqq");
   x.Key(text, "c", ControlMask);
   // A completion without a match changes nothing that could be waited for. The blank typed after
   // it shows when the key has been handled and that nothing was put in before it.
   x.Type(text, " ");
   EXPECT_TRUE(EndsWith(x.WaitTextContaining(text, "(qqqq ", column), PROMPT + "(qqqq "));
   EXPECT_FALSE(x.Shown("Matches"));
   x.Type(text, ")\n");
   WaitPrompt();

   x.Type(text, "(zebra");
   x.Key(text, "c", ControlMask);
   Window matches = x.WaitWindow("Matches");
   std::vector<std::vector<Window>> rows = x.Rows(x.Children(matches).front());
   Window list = x.Children(x.LargestChild(rows[0].front())).front();
   Window value = DialogValue(rows[1].front());
   // The names are listed in sorted order, although the batch defines zebra-two first.
   x.ClickListItem(list, 0, { "zebra-one", "zebra-two" }, true);
   EXPECT_EQ(x.WaitTextContaining(value, "zebra"), "zebra-one");
   x.ClickListItem(list, 1, { "zebra-one", "zebra-two" }, true);
   // The wait is for "-two" because the value already contains "zebra" from the first click.
   EXPECT_EQ(x.WaitTextContaining(value, "-two"), "zebra-two");
   x.Key(value, "Return");
   EXPECT_TRUE(x.WaitGone("Matches"));
   EXPECT_TRUE(EndsWith(Command(")", "2\n"), "(zebra-two)\n2\n" + PROMPT));
  }

TEST_F(XvorteUi, OutsideProgramsQuitConfirmationAndRestart)
  {
   // The stubs take the place of the outside programs and log how they were called. They are set
   // up before the shell that calls them starts.
   x.AddStub("xterm");
   x.AddStub("color");
   Start();
   x.ChooseMenu(WINDOWS_MENU, COLOR_ROW);
   x.Key(text, "z", ControlMask);
   x.ChooseMenu(WINDOWS_MENU, COMMAND_LINE_ROW);
   Command("(+ 1 1)", "2\n");
   std::string vorte = std::string(XVORTE_PROGRAM);
   // Swaps the last part of the path: "/build/xvorte" would give "/build/vorte". The + 1 keeps the
   // slash.
   vorte = vorte.substr(0, vorte.rfind('/') + 1) + "vorte";
   EXPECT_EQ(x.WaitFile("stub-color.log", "\n"), "\n");
   // Ctrl+Z and the menu row start the same terminal command, hence the same line twice.
   const std::string twice = "-e " + vorte + "\n-e " + vorte + "\n";
   EXPECT_EQ(x.WaitFile("stub-xterm.log", twice), twice);

   /* The window manager's close of the main window asks as Quit does. */
   x.RequestClose(x.MainWindow());
   std::vector<Window> buttons = DialogButtons(x.WaitWindow("Confirmation"));
   ASSERT_EQ(buttons.size(), 3u);
   x.ClickCenter(buttons[2]);
   EXPECT_TRUE(x.WaitGone("Confirmation"));
   // -1 means that the program has not ended: the third button cancels the close.
   EXPECT_EQ(x.WaitExit(0.2), -1);

   x.ChooseMenu(FILE_MENU, QUIT_ROW);
   Window restart = DialogButtons(x.WaitWindow("Confirmation"))[1];
   /* The main window of the shell that ends may still show for a while. */
   x.MarkStale(x.MainWindow());
   x.ClickCenter(restart);
   EXPECT_EQ(x.WaitExit(20), 0);
   /* Restart started a new shell. */
   Window restarted = x.WaitWindow("xvorte", 20);
   // The first shell has already ended, so the driver's wait does not cover the new one and the
   // test ends it here. Without the flush the request could stay in the client's buffer.
   XKillClient(x.display, restarted);
   XFlush(x.display);
  }
