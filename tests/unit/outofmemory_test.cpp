/*
 * Running out of memory anywhere in a real program: for each n, the system
 * allocator refuses the n-th request and every one after it. Whatever point
 * that is, the program either runs to its end or the process ends with
 * error MEMORY 1 and status 1 (or, at the very start, without an
 * environment); it never crashes. Each run is a child process that creates
 * its own environment, so one run cannot disturb the next.
 */

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vorte.h"
#include "scratch_dir.h"
#include "seams.h"

namespace
  {
   const char *const OutOfMemoryReport = "\n[MEMORY1] Out of memory.\n";

   /* The exit of a child: the process ends at once, its output flushed,
      without the exit handlers of the test program. */
   [[noreturn]] void ChildExit(int code)
     {
      std::fflush(nullptr);
      _exit(code);
     }

   int GiveUp(void *, size_t)
     {
      return TRUE;
     }

   /* What one run did. */
   struct runOutcome
     {
      bool exited;
      int status;
      int signal;
      std::string printed;
     };

   /* The program of every run, in a fresh environment: creation, set-up
      and the commands, each printing its result on standard output. */
   class AllocationSweep
     {
      public:
         explicit AllocationSweep(intBool givesUp) : hostGivesUp(givesUp)
           {
            const std::string file = scratch.Path("sweep.txt");
            program =
              {
               "(defglobal ?*count* = 0 ?*names* = (create$))",
               "(deffunction remember (?name)"
               "   (bind ?*count* (+ ?*count* 1))"
               "   (bind ?*names* (create$ ?*names* ?name))"
               "   (length$ ?*names*))",
               "(deffunction describe ($?items)"
               "   (bind ?text \"\")"
               "   (progn$ (?item ?items) (bind ?text (str-cat ?text (upcase ?item) \"-\")))"
               "   ?text)",
               "(remember alpha)",
               "(remember \"beta gamma\")",
               "(remember (sym-cat delta (* ?*count* 7)))",
               "(describe ?*names* epsilon)",
               "(open \"" + file + "\" out \"w\")",
               "(printout out (describe ?*names*) crlf (implode$ ?*names*) crlf 42 crlf)",
               "(close out)",
               "(open \"" + file + "\" in \"r\")",
               "(readline in)",
               "(explode$ (readline in))",
               "(read in)",
               "(close in)",
               "(subseq$ (sort > 5 3 9 1) 2 3)",
               "(format nil \"%s has %d names\" (nth$ 1 ?*names*) (length$ ?*names*))",
               "(str-index \"gam\" (implode$ ?*names*))",
               "(remove \"" + file + "\")",
              };
           }

         bool Ready() const { return scratch.Valid(); }

         /* One run in a child process in which the system allocator fails
            from request `failFrom` on (0: never). `requests` receives how
            many requests a run without failures made. */
         runOutcome Run(int failFrom, int *requests = nullptr)
           {
            int output[2];
            int counts[2];
            if ((pipe(output) != 0) || (pipe(counts) != 0)) return { false, -1, 0, "no pipe" };
            std::fflush(nullptr);
            pid_t child = fork();
            if (child == 0)
              {
               close(output[0]);
               close(counts[0]);
               dup2(output[1], STDOUT_FILENO);
               dup2(output[1], STDERR_FILENO);
               close(output[1]);
               RunProgram(failFrom, counts[1]);
              }

            close(output[1]);
            close(counts[1]);
            runOutcome outcome = { false, -1, 0, ReadAll(output[0]) };
            std::string made = ReadAll(counts[0]);
            if (requests != nullptr) *requests = made.empty() ? 0 : std::stoi(made);
            int status = 0;
            waitpid(child, &status, 0);
            outcome.exited = WIFEXITED(status);
            if (outcome.exited) outcome.status = WEXITSTATUS(status);
            if (WIFSIGNALED(status)) outcome.signal = WTERMSIG(status);
            return outcome;
           }

      private:
         /* The child's part: status 0 after the whole program and a clean
            destruction, 2 when no environment could be made, 3 when its
            destruction left memory behind. */
         [[noreturn]] void RunProgram(int failFrom, int countsOutput)
           {
            SetExitHandler(ChildExit);
            FailAllocations failure((failFrom > 0) ? failFrom : 1, (failFrom > 0) ? -1 : 0);
            void *theEnv = CreateEnvironment();
            if (theEnv == nullptr) ChildExit(2);
            if (hostGivesUp) EnvSetOutOfMemoryFunction(theEnv, GiveUp);
            /* With empty pools every block the program takes is a request
               of its own, so that every one of them is a failure point. */
            EnvReleaseMem(theEnv, -1, FALSE);
            for (const std::string &command : program)
              {
               RouteCommand(theEnv, command.c_str(), TRUE);
               EndTopLevelCommand(theEnv);
               PeriodicCleanup(theEnv, TRUE, FALSE);
              }
            intBool destroyed = DestroyEnvironment(theEnv);
            std::string made = std::to_string(FailAllocations::Requests());
            if (write(countsOutput, made.data(), made.size()) < 0) ChildExit(4);
            close(countsOutput);
            ChildExit(destroyed ? 0 : 3);
           }

         static std::string ReadAll(int fd)
           {
            std::string text;
            char buffer[4096];
            ssize_t count;
            while ((count = read(fd, buffer, sizeof(buffer))) > 0) text.append(buffer, (size_t) count);
            close(fd);
            return text;
           }

         intBool hostGivesUp;
         ScratchDirectory scratch;
         std::vector<std::string> program;
     };

   /* The failure points: every request among the first and the last few
      hundred (environment creation, and the program itself, which comes
      last), a sample of those between, and one beyond the last request. */
   std::vector<int> FailurePoints(int requests)
     {
      const int dense = 400;
      std::vector<int> points;
      for (int n = 1; n <= requests;)
        {
         points.push_back(n);
         bool inDenseRange = (n < dense) || (n > requests - dense);
         n += inDenseRange ? 1 : 1 + (n / 100);
        }
      points.push_back(requests + 1);
      return points;
     }

   void Sweep(intBool hostGivesUp)
     {
      AllocationSweep sweep(hostGivesUp);
      ASSERT_TRUE(sweep.Ready());
      int requests = 0;
      runOutcome baseline = sweep.Run(0, &requests);
      ASSERT_TRUE(baseline.exited && (baseline.status == 0)) << baseline.printed;
      ASSERT_GT(requests, 100);
      ASSERT_EQ(baseline.printed.find("[MEMORY1]"), std::string::npos) << baseline.printed;
      ASSERT_NE(baseline.printed.find("\"ALPHA-BETA GAMMA-DELTA14-EPSILON-\""), std::string::npos)
        << baseline.printed;

      for (int n : FailurePoints(requests))
        {
         runOutcome run = sweep.Run(n);
         ASSERT_TRUE(run.exited) << "failing from request " << n << ": signal " << run.signal;
         if (n > requests)
           {
            EXPECT_EQ(run.status, 0) << "failing after the last request:\n" << run.printed;
            EXPECT_EQ(run.printed, baseline.printed);
            continue;
           }
         if (run.status == 2)
           {
            /* The environment's own records could not be had. */
            EXPECT_EQ(run.printed.find("\n[ENVRNMNT"), 0u) << "failing from request " << n;
            continue;
           }
         EXPECT_EQ(run.status, 1) << "failing from request " << n << ":\n" << run.printed;
         size_t length = std::strlen(OutOfMemoryReport);
         ASSERT_GE(run.printed.size(), length) << "failing from request " << n;
         EXPECT_EQ(run.printed.substr(run.printed.size() - length), OutOfMemoryReport)
           << "failing from request " << n << ":\n" << run.printed;
        }
     }
  }

TEST(AllocationFailureSweep, HostFunctionThatGivesUp)
  {
   Sweep(TRUE);
  }

TEST(AllocationFailureSweep, DefaultFunction)
  {
   Sweep(FALSE);
  }
