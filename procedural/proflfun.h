#ifndef VORTE_PROFLFUN_H
#define VORTE_PROFLFUN_H

/*
 * Profiling: the frames that bracket every timed activation (external
 * function calls, deffunctions, methods, message handlers, rule firings),
 * with the figures of each timed item kept in its own user-data list, and
 * the commands that switch profiling on and off and report the figures.
 */

#include "envrnmnt.h"
#include "userdata.h"

#define NO_PROFILE 0
#define USER_FUNCTIONS 1
#define CONSTRUCTS_CODE 2

struct constructProfileInfo
  {
   struct userData usrData;
   long numberOfEntries;
   unsigned int childCall : 1;
   double startTime;
   double totalSelfTime;
   double totalWithChildrenTime;
  };

struct profileFrameInfo
  {
   unsigned int parentCall : 1;
   unsigned int profileOnExit : 1;
   double parentStartTime;
   struct constructProfileInfo *oldProfileFrame;
  };

struct profileData
  {
   double ProfileStartTime;
   double ProfileEndTime;
   double ProfileTotalTime;
   int LastProfileInfo;
   double PercentThreshold;
   struct userDataRecord ProfileDataRecord;
   unsigned char ProfileDataID;
   int ProfilingFunctions;
   int ProfilingConstructs;
   struct constructProfileInfo *ActiveProfileFrame;
   const char *OutputString;
  };

inline struct profileData *ProfileData(void *theEnv)
  { return (struct profileData *) GetEnvironmentData(theEnv, PROFLFUN_DATA); }

void ConstructProfilingFunctionDefinitions(void *theEnv);
void ProfileCommand(void *theEnv);
void ProfileInfoCommand(void *theEnv);
void ProfileResetCommand(void *theEnv);
double SetProfilePercentThresholdCommand(void *theEnv);
double GetProfilePercentThresholdCommand(void *theEnv);
/* Switches profiling to "constructs", "user-functions" or "off"; FALSE for
   any other word. */
intBool Profile(void *theEnv, const char *argument);
/* The old threshold, or -1 (and no change) outside 0 to 100. */
double SetProfilePercentThreshold(void *theEnv, double value);
double GetProfilePercentThreshold(void *theEnv);
void ProfileClearFunction(void *theEnv);
/* The bracket of a timed activation. Both run on every function call, so
   the test whether there is anything to do is made in line; the work is in
   the two activation operations. */
void StartProfileActivation(void *theEnv, struct profileFrameInfo *theFrame,
                            struct userData **theList);
void EndProfileActivation(void *theEnv, struct profileFrameInfo *theFrame);

inline void StartProfile(void *theEnv, struct profileFrameInfo *theFrame, struct userData **theList,
                         intBool checkFlag)
  {
   theFrame->profileOnExit = FALSE;
   if (checkFlag) StartProfileActivation(theEnv, theFrame, theList);
  }

inline void EndProfile(void *theEnv, struct profileFrameInfo *theFrame)
  {
   if (theFrame->profileOnExit) EndProfileActivation(theEnv, theFrame);
  }

void *CreateProfileData(void *theEnv);
void DeleteProfileData(void *theEnv, void *theData);
void ResetProfileInfo(struct constructProfileInfo *info);
const char *SetProfileOutputString(void *theEnv, const char *value);

#endif
