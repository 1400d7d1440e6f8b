#ifndef VORTE_TEST_SEAMS_H
#define VORTE_TEST_SEAMS_H

/*
 * Test helpers for the process-wide seams: an exit that is recorded instead
 * of ending the process, and a system allocator that fails on chosen calls.
 * Each installs itself for the lifetime of the object.
 */

#include <cstdlib>
#include <string>
#include <vector>

#include "vorte.h"

class ExitRecorder
  {
   public:
      ExitRecorder() : previous(SetExitHandler(Record)) { Codes().clear(); }
      ~ExitRecorder() { SetExitHandler(previous); }
      ExitRecorder(const ExitRecorder &) = delete;
      ExitRecorder &operator=(const ExitRecorder &) = delete;

      static std::vector<int> &Codes()
        {
         static std::vector<int> codes;
         return codes;
        }

   private:
      static void Record(int code) { Codes().push_back(code); }

      ExitHandler previous;
  };

/* Fails `count` consecutive requests starting with request number `first`
   (1-based) among those it watches: all requests, or only those of
   `onlySize` bytes when that is not 0. A count of -1 fails for ever. */
class FailAllocations
  {
   public:
      FailAllocations(int first, int count, size_t onlySize = 0)
        {
         State() = { 0, first, count, onlySize };
         previous = SetSystemAllocator(Allocate);
        }
      ~FailAllocations() { SetSystemAllocator(previous); }
      FailAllocations(const FailAllocations &) = delete;
      FailAllocations &operator=(const FailAllocations &) = delete;

      /* How many watched requests were refused; how many were made. */
      static int Failures() { return State().failures; }
      static int Requests() { return State().watched; }

   private:
      struct state
        {
         int watched;
         int first;
         int count;
         size_t onlySize;
         int failures = 0;
        };

      static state &State()
        {
         static state current;
         return current;
        }

      static void *Allocate(size_t size)
        {
         state &s = State();
         if ((s.onlySize == 0) || (size == s.onlySize))
           {
            s.watched++;
            if ((s.watched >= s.first) && ((s.count < 0) || (s.watched < s.first + s.count)))
              {
               s.failures++;
               return nullptr;
              }
           }
         return std::malloc(size);
        }

      SystemAllocatorFunction previous;
  };

/* A clock that stands still unless the test moves it (Set), so every
   figure timed against it is known. */
class StoppedClock
  {
   public:
      StoppedClock() : previous(SetClockFunction(Read)) { Now() = 0.0; }
      ~StoppedClock() { SetClockFunction(previous); }
      StoppedClock(const StoppedClock &) = delete;
      StoppedClock &operator=(const StoppedClock &) = delete;

      static void Set(double seconds) { Now() = seconds; }

   private:
      static double &Now()
        {
         static double now = 0.0;
         return now;
        }
      static double Read() { return Now(); }

      ClockFunction previous;
  };

/* What SystemError prints for a module word and number such as "SYMBOL4". */
inline std::string SystemErrorBanner(const std::string &id)
  {
   return "\n[PRNTUTIL3] \n*** VORTE SYSTEM ERROR ***\nID = " + id +
          "\nVORTE data structures are in an inconsistent or corrupted state.\n"
          "This error may have occurred from errors in user defined code.\n"
          "**************************\n";
  }

#endif
