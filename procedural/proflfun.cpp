#include "proflfun.h"

#include "memalloc.h"
#include "sysdep.h"

/* Name, entries, self time and percentage, time with children and
   percentage: one row of a profile report. */
#define DEFAULT_OUTPUT_STRING "%-40s %7ld %15.6f  %8.2f%%  %15.6f  %8.2f%%\n"

void ConstructProfilingFunctionDefinitions(void *theEnv)
  {
   AllocateEnvironmentData(theEnv, PROFLFUN_DATA, sizeof(struct profileData), nullptr);

   struct profileData *theData = ProfileData(theEnv);
   theData->OutputString = DEFAULT_OUTPUT_STRING;

   /* Every timed function and construct keeps its figures in its own
      user-data list under this record's id. */
   theData->ProfileDataRecord.createUserData = CreateProfileData;
   theData->ProfileDataRecord.deleteUserData = DeleteProfileData;
   theData->ProfileDataID = (unsigned char) InstallUserDataRecord(theEnv, &theData->ProfileDataRecord);
  }

void *CreateProfileData(void *theEnv)
  {
   struct constructProfileInfo *theInfo =
     (struct constructProfileInfo *) genalloc(theEnv, sizeof(struct constructProfileInfo));

   theInfo->usrData.dataID = 0;
   theInfo->usrData.next = nullptr;
   ResetProfileInfo(theInfo);
   return theInfo;
  }

void DeleteProfileData(void *theEnv, void *theData)
  {
   genfree(theEnv, theData, sizeof(struct constructProfileInfo));
  }

void ResetProfileInfo(struct constructProfileInfo *info)
  {
   info->numberOfEntries = 0;
   info->childCall = FALSE;
   info->startTime = 0.0;
   info->totalSelfTime = 0.0;
   info->totalWithChildrenTime = 0.0;
  }

/*
 * The frames of timed activations. The innermost activation is the active
 * one: its own time runs, its callers' stands still. Time with children is
 * counted only for the outermost activation of an item, so recursion does
 * not count it twice.
 */

void StartProfile(void *theEnv, struct profileFrameInfo *theFrame, struct userData **theList,
                  intBool checkFlag)
  {
   struct profileData *theData = ProfileData(theEnv);

   theFrame->profileOnExit = FALSE;
   if (! checkFlag) return;

   struct constructProfileInfo *profileInfo =
     (struct constructProfileInfo *) FetchUserData(theEnv, theData->ProfileDataID, theList);
   if (profileInfo == nullptr) return;

   double startTime = gentime();
   theFrame->profileOnExit = TRUE;
   theFrame->parentCall = FALSE;

   theFrame->oldProfileFrame = theData->ActiveProfileFrame;
   if (theData->ActiveProfileFrame != nullptr)
     { theData->ActiveProfileFrame->totalSelfTime += startTime - theData->ActiveProfileFrame->startTime; }

   theData->ActiveProfileFrame = profileInfo;
   profileInfo->numberOfEntries++;
   profileInfo->startTime = startTime;

   if (! profileInfo->childCall)
     {
      theFrame->parentCall = TRUE;
      theFrame->parentStartTime = startTime;
      profileInfo->childCall = TRUE;
     }
  }

void EndProfile(void *theEnv, struct profileFrameInfo *theFrame)
  {
   struct profileData *theData = ProfileData(theEnv);

   if (! theFrame->profileOnExit) return;

   double endTime = gentime();
   struct constructProfileInfo *active = theData->ActiveProfileFrame;

   if (active != nullptr)
     {
      if (theFrame->parentCall)
        {
         active->totalWithChildrenTime += endTime - theFrame->parentStartTime;
         active->childCall = FALSE;
        }
      active->totalSelfTime += endTime - active->startTime;
     }

   if (theFrame->oldProfileFrame != nullptr)
     { theFrame->oldProfileFrame->startTime = endTime; }
   theData->ActiveProfileFrame = theFrame->oldProfileFrame;
  }

const char *SetProfileOutputString(void *theEnv, const char *value)
  {
   const char *oldString = ProfileData(theEnv)->OutputString;

   if (value != nullptr) ProfileData(theEnv)->OutputString = value;
   return oldString;
  }
