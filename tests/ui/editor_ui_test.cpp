/*
 * Interface tests of the editor windows: opening a file (made empty when
 * it does not exist; an absolute name as typed), saving, Save As, Revert
 * and the exit dialog, the loads of the selection and of the whole text,
 * the batch of the selection, cut, paste and search, Balance, fonts and
 * the key bindings.
 */

#include "ui_fixture.h"

#include <sys/stat.h>
#include <unistd.h>

namespace
  {
   enum { SAVE_ROW = 0, SAVE_AS_ROW = 1, REVERT_ROW = 2, LOAD_SELECTION_ROW = 4,
          BATCH_SELECTION_ROW = 5, LOAD_BUFFER_ROW = 6, EXIT_ROW = 8 };
   enum { CUT_ROW = 2, PASTE_ROW = 3, SEARCH_ROW = 4, BALANCE_ROW = 5, BEGINNING_ROW = 7,
          END_ROW = 8 };
   enum { FILE_ENTRY = 0, EDIT_ENTRY = 1, FONT_ENTRY = 2, HELP_ENTRY = 3 };

   struct EditorWindow
     {
      std::string title;
      Window shell = None;
      Window text = None;
      std::vector<Window> menus;
     };

   class Editor : public XvorteUi
     {
     protected:
      /* Opens an editor through Ctrl-V and the file dialog. */
      EditorWindow Open(const std::string &name)
        {
         x.Key(text, "v", ControlMask);
         Window file = x.WaitWindow("File");
         Window value = DialogValue(x.Rows(x.Children(file).front())[1].front());
         x.Type(value, name + "\n");
         EditorWindow editor;
         editor.title = name;
         editor.shell = x.WaitWindow(name);
         Window paned = x.Children(editor.shell).front();
         std::vector<std::vector<Window>> panes = x.Rows(paned);
         editor.menus = x.Rows(panes.front().front()).front();
         editor.text = x.Children(panes.back().front()).front();
         return editor;
        }

      void Choose(const EditorWindow &editor, int menu, int row)
        {
         x.ChooseFromMenuButton(editor.menus[(size_t) menu], row);
        }

      /* The buttons of the dialog that an editor entry pops up. */
      std::vector<Window> Asked(const std::string &title = "popup")
        {
         return DialogButtons(x.WaitWindow(title));
        }

      void Answer(const std::vector<Window> &buttons, size_t index, const std::string &title = "popup")
        {
         x.ClickCenter(buttons[index]);
         EXPECT_TRUE(x.WaitGone(title)) << title;
        }

      /* Types into the value field of a popup's dialog and presses its
         first button. */
      void AnswerWith(const std::string &value)
        {
         Window popup = x.WaitWindow("popup");
         x.Type(DialogValue(x.Children(popup).front()), value);
         Answer(DialogButtons(popup), 0);
        }

      bool Exists(const std::string &name)
        {
         return access((x.Directory() + "/" + name).c_str(), F_OK) == 0;
        }

      /* A command typed after the editor's actions: its answer shows that
         they were all handled. */
      std::string Settled()
        {
         return Command("(+ 20 22)", "42\n");
        }
     };
  }

TEST_F(Editor, ANewFileIsMadeEmptyThenSavedSavedAsAndReverted)
  {
   Start();
   EditorWindow editor = Open("new.vtx");
   EXPECT_TRUE(Exists("new.vtx"));
   EXPECT_EQ(x.ReadFile("new.vtx"), "");

   const std::string one = "(deffunction one () 1)\n";
   x.Type(editor.text, one);
   Choose(editor, FILE_ENTRY, SAVE_ROW);
   Answer(Asked(), 0);
   EXPECT_EQ(x.WaitFile("new.vtx", one), one);

   /* Save As writes the new file, and Save goes there from then on. */
   Choose(editor, FILE_ENTRY, SAVE_AS_ROW);
   AnswerWith("other.vtx");
   EXPECT_EQ(x.WaitFile("other.vtx", one), one);
   const std::string two = "(deffunction two () 2)\n";
   Choose(editor, EDIT_ENTRY, END_ROW);
   x.Type(editor.text, two);
   Choose(editor, FILE_ENTRY, SAVE_ROW);
   Answer(Asked(), 0);
   EXPECT_EQ(x.WaitFile("other.vtx", one + two), one + two);
   EXPECT_EQ(x.ReadFile("new.vtx"), one);

   /* Save As onto another file that exists asks; Cancel keeps it. */
   Choose(editor, FILE_ENTRY, SAVE_AS_ROW);
   AnswerWith("new.vtx");
   std::vector<Window> question = Asked("Confirmation");
   ASSERT_EQ(question.size(), 2u);
   Answer(question, 1, "Confirmation");
   EXPECT_EQ(x.ReadFile("new.vtx"), one);

   /* Revert shows the file again, without the edits. */
   Choose(editor, EDIT_ENTRY, END_ROW);
   x.Type(editor.text, "junk");
   EXPECT_EQ(x.WaitTextContaining(editor.text, "junk", 1), one + two + "junk");
   Choose(editor, FILE_ENTRY, REVERT_ROW);
   Answer(Asked(), 0);
   EXPECT_EQ(x.WaitText(editor.text, [&](const std::string &t) { return t == one + two; }, 1),
             one + two);
   EXPECT_EQ(x.ReadFile("other.vtx"), one + two);
  }

TEST_F(Editor, ExitOffersSaveFirstOnlyAfterAChangeAndAFailedSaveKeepsTheText)
  {
   x.WriteFile("kept.vtx", "(deffunction kept () 1)\n");
   Start();
   EditorWindow editor = Open("kept.vtx");
   Choose(editor, FILE_ENTRY, EXIT_ROW);
   std::vector<Window> buttons = Asked();
   EXPECT_EQ(buttons.size(), 2u);
   Answer(buttons, 1);

   x.Type(editor.text, "x");
   Choose(editor, FILE_ENTRY, EXIT_ROW);
   buttons = Asked();
   ASSERT_EQ(buttons.size(), 3u);
   Answer(buttons, 1);

   /* The file turned into a directory cannot be written: Save and Save
      First say so and the editor stays with its text. */
   std::string file = x.Directory() + "/kept.vtx";
   ASSERT_EQ(unlink(file.c_str()), 0);
   ASSERT_EQ(mkdir(file.c_str(), 0755), 0);
   Choose(editor, FILE_ENTRY, SAVE_ROW);
   Answer(Asked(), 0);
   Answer(Asked("Confirmation"), 0, "Confirmation");
   Choose(editor, FILE_ENTRY, EXIT_ROW);
   Answer(Asked(), 2);
   Answer(Asked("Confirmation"), 0, "Confirmation");
   EXPECT_TRUE(x.Shown("kept.vtx"));
   EXPECT_EQ(x.ReadText(editor.text), "x(deffunction kept () 1)\n");

   Choose(editor, FILE_ENTRY, EXIT_ROW);
   Answer(Asked(), 0);
   EXPECT_TRUE(x.WaitGone("kept.vtx"));
  }

TEST_F(Editor, LoadSelectionLoadsExactlyTheSelectedCharacters)
  {
   x.WriteFile("code.vtx", "(deffunction one () 1)\n(deffunction two () 2)");
   Start();
   EditorWindow editor = Open("code.vtx");
   std::string before = Transcript();
   Choose(editor, FILE_ENTRY, LOAD_SELECTION_ROW);
   EXPECT_EQ(Settled(), before + "(+ 20 22)\n42\n" + PROMPT);

   /* The second line, to the very end of the text. The dialog window is
      read first: selecting in it takes the editor's selection away. */
   before = Transcript();
   x.ClickText(editor.text, 1, 0);
   x.ClickText(editor.text, 1, 40, 3);
   EXPECT_EQ(x.WaitSelection("(deffunction two () 2)"), "(deffunction two () 2)");
   Choose(editor, FILE_ENTRY, LOAD_SELECTION_ROW);
   EXPECT_EQ(WaitPrompt("Defining deffunction: two\n"),
             before + "Defining deffunction: two\n" + PROMPT);
   EXPECT_TRUE(EndsWith(Command("(get-deffunction-list)", "(two)\n"), "(two)\n" + PROMPT));
  }

TEST_F(Editor, LoadBufferLoadsTheUnsavedText)
  {
   Start();
   EditorWindow editor = Open("buffer.vtx");
   x.Type(editor.text, "(deffunction three () 3)\n(deffunction four () 4)");
   x.WaitTextContaining(editor.text, "4)", 1);
   std::string before = Transcript();
   Choose(editor, FILE_ENTRY, LOAD_BUFFER_ROW);
   EXPECT_EQ(WaitPrompt("Defining deffunction: four\n"),
             before + "Defining deffunction: three\nDefining deffunction: four\n" + PROMPT);
   EXPECT_TRUE(EndsWith(Command("(+ (three) (four))", "7\n"), "7\n" + PROMPT));
   EXPECT_EQ(x.ReadFile("buffer.vtx"), "");
  }

TEST_F(Editor, BatchSelectionRunsItsLinesRefusesASecondOneAndOutlivesTheEditor)
  {
   /* The first line waits for the file go.txt. */
   x.WriteFile("batch.vtx", "(while (not (open \"go.txt\" go \"r\")) do)\n(close go)\n"
                            "(printout t \"second\" crlf)");
   Start();
   EditorWindow editor = Open("batch.vtx");
   std::string before = Transcript();
   EXPECT_NE(x.ReadText(editor.text, 1).find("second"), std::string::npos);
   Choose(editor, FILE_ENTRY, BATCH_SELECTION_ROW);
   WaitFor("(while");

   /* A second batch is refused while the first one runs, and so are the
      loads: nothing of the text is loaded as constructs. */
   Choose(editor, FILE_ENTRY, BATCH_SELECTION_ROW);
   Answer(Asked("Confirmation"), 0, "Confirmation");
   Choose(editor, FILE_ENTRY, LOAD_BUFFER_ROW);
   Choose(editor, FILE_ENTRY, LOAD_SELECTION_ROW);

   /* While the batch runs the editor is closed; the batch goes on. */
   Choose(editor, FILE_ENTRY, EXIT_ROW);
   Answer(Asked(), 0);
   EXPECT_TRUE(x.WaitGone("batch.vtx"));
   x.WriteFile("go.txt", "");
   EXPECT_EQ(WaitPrompt("second\n"),
             before + "(while (not (open \"go.txt\" go \"r\")) do)\nFALSE\n" + PROMPT +
             "(close go)\nTRUE\n" +
             PROMPT + "(printout t \"second\" crlf)\nsecond\n" + PROMPT);
  }

TEST_F(Editor, AnAbsoluteNameIsOpenedAsTyped)
  {
   ASSERT_EQ(mkdir((x.Directory() + "/elsewhere").c_str(), 0755), 0);
   Start();
   const std::string name = x.Directory() + "/elsewhere/abs.vtx";
   EditorWindow editor = Open(name);
   EXPECT_TRUE(Exists("elsewhere/abs.vtx"));
   x.Type(editor.text, "(deffunction abs () 1)\n");
   Choose(editor, FILE_ENTRY, SAVE_ROW);
   Answer(Asked(), 0);
   EXPECT_EQ(x.WaitFile("elsewhere/abs.vtx", "(deffunction abs () 1)\n"), "(deffunction abs () 1)\n");
  }

TEST_F(Editor, BalanceSelectsFromEitherParenthesisToItsMatch)
  {
   x.WriteFile("balance.vtx", "(a (b) c)\n");
   Start();
   EditorWindow editor = Open("balance.vtx");
   Choose(editor, EDIT_ENTRY, BEGINNING_ROW);
   x.Key(editor.text, "b", ControlMask);
   EXPECT_EQ(x.WaitSelection("(a (b) c)"), "(a (b) c)");

   /* From the last one, with another selection made first. */
   x.ClickText(editor.text, 0, 1);
   x.ClickText(editor.text, 0, 2, 3);
   EXPECT_EQ(x.WaitSelection("a"), "a");
   Choose(editor, EDIT_ENTRY, END_ROW);
   x.Key(editor.text, "Left");
   x.Key(editor.text, "Left");
   Choose(editor, EDIT_ENTRY, BALANCE_ROW);
   EXPECT_EQ(x.WaitSelection("(a (b) c)"), "(a (b) c)");

   /* An inner pair; then on a letter: the bell, and nothing else. */
   Choose(editor, EDIT_ENTRY, BEGINNING_ROW);
   for (int i = 0; i < 3; i++) x.Key(editor.text, "Right");
   x.Key(editor.text, "b", ControlMask);
   EXPECT_EQ(x.WaitSelection("(b)"), "(b)");
   /* Moving the insertion point ends the selection; Balance makes none. The
      shell answers for the selection after it handled the keys. */
   x.Key(editor.text, "Right");
   EXPECT_EQ(x.WaitSelection(""), "");
   x.Key(editor.text, "b", ControlMask);
   EXPECT_EQ(x.Selection(0.5), "");
   Settled();
   EXPECT_FALSE(x.Shown("Confirmation"));
   EXPECT_EQ(x.ReadText(editor.text, 1), "(a (b) c)\n");
  }

TEST_F(Editor, CutPasteAndSearch)
  {
   x.WriteFile("cut.vtx", "(a b c)\n");
   Start();
   EditorWindow editor = Open("cut.vtx");
   x.ClickText(editor.text, 0, 3);
   x.ClickText(editor.text, 0, 4, 3);
   EXPECT_EQ(x.WaitSelection("b"), "b");
   Choose(editor, EDIT_ENTRY, CUT_ROW);
   EXPECT_EQ(x.WaitText(editor.text, [](const std::string &t) { return t == "(a  c)\n"; }, 1),
             "(a  c)\n");

   /* Paste takes cut buffer 0, at the insertion point. */
   XStoreBytes(x.display, "xyz", 3);
   XSync(x.display, False);
   Choose(editor, EDIT_ENTRY, BEGINNING_ROW);
   Choose(editor, EDIT_ENTRY, PASTE_ROW);
   EXPECT_EQ(x.WaitText(editor.text, [](const std::string &t) { return t == "xyz(a  c)\n"; }, 1),
             "xyz(a  c)\n");

   /* The text's own search popup opens (the wait throws when it does not). */
   Choose(editor, EDIT_ENTRY, SEARCH_ROW);
   x.WaitWindow("search");
  }

TEST_F(Editor, AFontTheServerLacksIsIgnoredAndTheKeyBindingsShow)
  {
   x.WriteFile("font.vtx", "(deffunction f () 1)\n");
   Start();
   EditorWindow editor = Open("font.vtx");
   /* The window is mapped before its text is drawn: it is read once the
      shell has answered a later command. */
   Settled();
   std::vector<unsigned long> shown = x.Pixels(editor.text);

   /* Only the server's built-in fonts are left: 12x24 is not among them. */
   int count = 0;
   char **fontPath = XGetFontPath(x.display, &count);
   char builtIns[] = "built-ins";
   char *onlyBuiltIns[] = { builtIns };
   XSetFontPath(x.display, onlyBuiltIns, 1);
   XSync(x.display, False);
   Choose(editor, FONT_ENTRY, 7);
   Settled();
   EXPECT_EQ(x.Pixels(editor.text), shown);

   XSetFontPath(x.display, fontPath, count);
   XFreeFontPath(fontPath);
   XSync(x.display, False);
   Choose(editor, FONT_ENTRY, 7);
   Settled();
   EXPECT_NE(x.Pixels(editor.text), shown);

   Choose(editor, HELP_ENTRY, 0);
   Window help = x.WaitWindow("help");
   x.ClickCenter(x.Children(x.Children(help).front()).front());
   EXPECT_TRUE(x.WaitGone("help"));
  }

TEST_F(Editor, AFileThatCannotBeOpenedOpensNoWindow)
  {
   ASSERT_EQ(mkdir((x.Directory() + "/folder").c_str(), 0755), 0);
   /* A pipe opens for reading and writing, but it is no file to edit. */
   ASSERT_EQ(mkfifo((x.Directory() + "/pipe").c_str(), 0644), 0);
   Start();
   const std::string refused = "Permission denied, can't open file ";
   /* The last one does not exist, in a directory that does not either. */
   const struct { const char *name; std::string message; } cases[] =
     {
      { "folder", refused + x.Directory() + "/folder \n" },
      { "pipe", refused + x.Directory() + "/pipe \n" },
      { "none/x.vtx", "Can't open file " + x.Directory() + "/none/x.vtx for edit\n" }
     };
   for (const auto &refusal : cases)
     {
      x.Key(text, "v", ControlMask);
      Window file = x.WaitWindow("File");
      x.Type(DialogValue(x.Rows(x.Children(file).front())[1].front()),
             std::string(refusal.name) + "\n");
      std::string shown = WaitPrompt(refusal.message);
      EXPECT_TRUE(EndsWith(shown, PROMPT + refusal.message + PROMPT)) << shown;
      EXPECT_FALSE(x.Shown(refusal.name));
     }
   EXPECT_TRUE(EndsWith(Settled(), "(+ 20 22)\n42\n" + PROMPT));
  }

/* The window manager can close an editor while one of its dialogs waits for
   an answer; the dialog acts on the editor's text, so it goes with it. */
TEST_F(Editor, TheWindowManagerClosingAnEditorTakesItsDialogsAlong)
  {
   Start("(deffunction hello1 () 1)\n(deffunction hello2 () 2)\n");
   const struct { int row; const char *title; } waiting[] =
     {
      { SAVE_ROW, "popup" }, { SAVE_AS_ROW, "popup" }, { REVERT_ROW, "popup" },
      { EXIT_ROW, "popup" }, { -1, "Matches" }
     };
   for (const auto &dialogCase : waiting)
     {
      EditorWindow editor = Open("closed.vtx");
      if (dialogCase.row >= 0) Choose(editor, FILE_ENTRY, dialogCase.row);
      else
        {
         x.Type(editor.text, "(hello");
         x.Key(editor.text, "c", ControlMask);
        }
      Window pending = x.WaitWindow(dialogCase.title);
      x.MarkStale(pending);

      x.RequestClose(editor.shell);
      Window exitDialog = x.WaitWindow("popup");
      x.ClickCenter(DialogButtons(exitDialog)[0]);
      EXPECT_TRUE(x.WaitGone("closed.vtx")) << dialogCase.row;
      EXPECT_TRUE(Eventually([&]
        {
         XWindowAttributes attributes;
         return (! XGetWindowAttributes(x.display, pending, &attributes)) ||
                (attributes.map_state != IsViewable);
        })) << dialogCase.row;
     }
   EXPECT_TRUE(EndsWith(Settled(), "(+ 20 22)\n42\n" + PROMPT));
  }

/* A short selection makes a batch text shorter than the smallest block of
   the memory pools, which take it back when the batch is read. */
TEST_F(Editor, ShortSelectionsRunAsBatches)
  {
   x.WriteFile("short.vtx", "(a) (bcdefgh)\n");
   Start();
   EditorWindow editor = Open("short.vtx");
   for (int i = 0; i < 3; i++)
     {
      /* Balance at the start of the text selects "(a)". */
      x.Key(editor.text, "b", ControlMask);
      Choose(editor, FILE_ENTRY, BATCH_SELECTION_ROW);
      const std::string error = "(a)\n\n[EXPRNPSR3] Missing function declaration for a.\n";
      EXPECT_TRUE(EndsWith(WaitPrompt(error), PROMPT + error + PROMPT)) << i;
      EXPECT_TRUE(EndsWith(Command("(create$ a b c d e f g)", "(a b c d e f g)\n"),
                           "(a b c d e f g)\n" + PROMPT)) << i;
     }
  }
