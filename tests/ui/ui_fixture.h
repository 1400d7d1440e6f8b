#ifndef VORTE_UI_FIXTURE_H
#define VORTE_UI_FIXTURE_H

/*
 * The fixture of the interface tests: a driver with its own virtual X
 * server, the shell started on it (after a batch file when one is given),
 * and the waits on the dialog window that the tests share.
 */

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <chrono>
#include <functional>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "driver.h"

namespace ui
  {
   inline const std::string BANNER = "                  XVORTE for:         VORTE (V6.30 Alpha 11/19/06)\n";
   inline const std::string PROMPT = "VORTE> ";

   /* Menus of the bar and their rows, separators counted. */
   enum { FILE_MENU = 1, EXECUTION_MENU = 2, WINDOWS_MENU = 4 };
   enum { LOAD_ROW = 3, DRIBBLE_ROW = 6, QUIT_ROW = 10 };
   enum { RESET_ROW = 0, RUN_ROW = 1, STEP_ROW = 2, WATCH_ROW = 3, OPTIONS_ROW = 4,
          CLEAR_VORTE_ROW = 6, CLEAR_WINDOW_ROW = 7 };
   enum { FACTS_ROW = 0, AGENDA_ROW = 1, INSTANCES_ROW = 2, GLOBALS_ROW = 3, FOCUS_ROW = 4,
          ALL_ROW = 6, NONE_ROW = 7, COMMAND_LINE_ROW = 9, COLOR_ROW = 10 };

   inline bool EndsWith(const std::string &text, const std::string &suffix)
     {
      return (text.size() >= suffix.size()) &&
             (text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0);
     }

   inline size_t Count(const std::string &text, const std::string &part)
     {
      size_t count = 0;
      for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        { count++; }
      return count;
     }

   class XvorteUi : public ::testing::Test
     {
     protected:
      XvorteDriver x;
      Window text = None;
      /* The column of the dialog window's first line that reading clicks:
         the banner's first word, or the start once the window was emptied. */
      int column = 19;

      /* Starts the shell, running the batch file first when one is given,
         and waits for the prompt. */
      void Start(const std::string &batch = "", std::vector<std::string> arguments = {})
        {
         if (! batch.empty())
           {
            x.WriteFile("start.bat", batch);
            arguments.push_back("-f");
            arguments.push_back("start.bat");
           }
         x.Start(arguments);
         text = x.DialogText();
         ASSERT_TRUE(EndsWith(WaitPrompt(), PROMPT));
        }

      /* The dialog window's text, read from the banner's first word. */
      std::string Transcript() { return x.ReadText(text, column); }

      std::string WaitFor(const std::string &part)
        { return x.WaitTextContaining(text, part, column); }

      /* Waits until the dialog window ends with the prompt (after the
         given text, when one is given). */
      std::string WaitPrompt(const std::string &before = "")
        {
         return x.WaitText(text, [&](const std::string &t)
           { return EndsWith(t, before + PROMPT); }, column);
        }

      /* Types a command and waits for what it prints and the next prompt. */
      std::string Command(const std::string &command, const std::string &output)
        {
         x.Type(text, command + "\n");
         return WaitPrompt(command + "\n" + output);
        }

      /* Polls the condition until it holds or the time is up. */
      bool Eventually(const std::function<bool()> &holds, double seconds = 5)
        {
         auto deadline = std::chrono::steady_clock::now() +
                         std::chrono::milliseconds((long) (seconds * 1000));
         while (! holds())
           {
            if (std::chrono::steady_clock::now() >= deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
           }
         return true;
        }

      /* Types a command and waits for the prompt after the end of what it
         prints. */
      std::string CommandEnding(const std::string &command, const std::string &tail)
        {
         x.Type(text, command + "\n");
         return WaitPrompt(tail);
        }

      /* The buttons of a dialog, the bottom row of the Athena dialog widget
         that the shell holds (directly or in a form). */
      std::vector<Window> DialogButtons(Window shell)
        {
         Window inner = x.Children(shell).front();
         std::vector<std::vector<Window>> rows = x.Rows(inner);
         if ((rows.size() < 3) && (x.Rows(rows.back().front()).size() >= 2))
           { rows = x.Rows(rows.back().front()); }
         return rows.back();
        }

      /* The text field of a dialog widget: its middle row. */
      Window DialogValue(Window dialogWidget)
        {
         std::vector<std::vector<Window>> rows = x.Rows(dialogWidget);
         return rows[rows.size() - 2].front();
        }

      void TearDown() override
        {
         if (! HasFailure()) return;
         const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
         std::string file = std::string(UI_FAILURE_DIR) + "/" + info->name() + ".png";
         x.Screenshot(file);
         std::cerr << "screenshot of the failure: " << file << "\n"
                   << "program output:\n" << x.ReadFile("xvorte.out") << "\n";
        }
     };
  }

using namespace ui;

#endif
