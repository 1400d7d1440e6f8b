/*
 * Gives each test its own environment and diverts its printing into a string. SetUp creates the
 * environment, then the router, whose static callbacks find their object again through the
 * registered context pointer; Run evaluates a command and takes all text gathered so far. TearDown
 * goes in reverse, since the router's destructor still needs the environment.
 */
#include "fixture.h"

#include <cstring>

namespace
  {
   const char *const capturedNames[] =
     { STDOUT, WPROMPT, WDIALOG, WDISPLAY, WERROR, WWARNING, WTRACE };
  }

CaptureRouter::CaptureRouter(void *theEnv, int priority) : env(theEnv)
  {
   SetEnvironmentRouterContext(theEnv, nullptr);
   EnvAddRouterWithContext(theEnv, "test-capture", priority, Query, Print,
                           nullptr, nullptr, nullptr, this);
  }

CaptureRouter::~CaptureRouter()
  {
   EnvDeleteRouter(env, "test-capture");
  }

std::string CaptureRouter::Take()
  {
   std::string result;
   result.swap(text);
   return result;
  }

int CaptureRouter::Query(void *, const char *logicalName)
  {
   for (const char *name : capturedNames)
     { if (std::strcmp(name, logicalName) == 0) return TRUE; }
   return FALSE;
  }

int CaptureRouter::Print(void *theEnv, const char *, const char *str)
  {
   CaptureRouter *self = (CaptureRouter *) GetEnvironmentRouterContext(theEnv);
   self->text += str;
   return TRUE;
  }

void EnvironmentTest::SetUp()
  {
   theEnv = CreateEnvironment();
   ASSERT_NE(theEnv, nullptr);
   capture = new CaptureRouter(theEnv);
  }

void EnvironmentTest::TearDown()
  {
   delete capture;
   capture = nullptr;
   // The capture router is gone by now, so a report printed during destruction has to be caught on
   // stdout itself.
   testing::internal::CaptureStdout();
   intBool destroyed = DestroyEnvironment(theEnv);
   std::string report = testing::internal::GetCapturedStdout();
   EXPECT_TRUE(destroyed);
   EXPECT_EQ(report.find("[ENVRNMNT8]"), std::string::npos) << report;
   theEnv = nullptr;
  }

std::string EnvironmentTest::Run(const char *command)
  {
   RouteCommand(theEnv, command, TRUE);
   EndTopLevelCommand(theEnv);
   PeriodicCleanup(theEnv, TRUE, FALSE);
   return capture->Take();
  }
