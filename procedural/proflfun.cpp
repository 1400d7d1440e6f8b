#include "proflfun.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "argacces.h"
#include "classcom.h"
#include "constrct.h"
#include "dffnxfun.h"
#include "evaluatn.h"
#include "extnfunc.h"
#include "genrccom.h"
#include "memalloc.h"
#include "msgcom.h"
#include "router.h"
#include "ruledef.h"
#include "sysdep.h"

/* Name, entries, self time and percentage, time with children and
   percentage: one row of a profile report. */
#define DEFAULT_OUTPUT_STRING "%-40s %7ld %15.6f  %8.2f%%  %15.6f  %8.2f%%\n"

namespace
  {
   /* The pending headings of a construct report: a section's banner and
      the name of the generic function or class whose items follow. They
      are printed just before the first row printed under them. */
   struct profileHeading
     {
      const char *banner;
      const char *owner;
     };

   /* A report of the timed functions under way. */
   struct functionReport
     {
      double elapsed;
      struct profileHeading heading;
     };
  }

static void DeallocateProfileData(void *theEnv);
static struct constructProfileInfo *ProfileOf(void *theEnv, struct userData *theList);
static void ResetProfileFigures(struct constructProfileInfo *theInfo);
static void ResetProfileOf(void *theEnv, struct userData *theList);
static double ElapsedProfileTime(void *theEnv);
static void PrintProfileHeader(void *theEnv, const char *column, const char *rule);
static void OutputProfileInfo(void *theEnv, const char *itemName,
                              struct constructProfileInfo *profileInfo, double elapsed,
                              struct profileHeading *heading);
static void ForEachTimedFunction(void *theEnv,
                                 void (*action)(void *, const char *, struct userData **, void *),
                                 void *context);
static void OutputUserFunctionsInfo(void *theEnv, double elapsed);
static void OutputConstructsCodeInfo(void *theEnv, double elapsed);
static struct userData *RemoveProfileOf(void *theEnv, struct userData *theList);

void ConstructProfilingFunctionDefinitions(void *theEnv)
  {
   AllocateEnvironmentData(theEnv, PROFLFUN_DATA, sizeof(struct profileData), DeallocateProfileData);

   struct profileData *theData = ProfileData(theEnv);
   theData->OutputString = DEFAULT_OUTPUT_STRING;

   DEFINE_FUNCTION(theEnv, "profile", 'v', ProfileCommand, "11w");
   DEFINE_FUNCTION(theEnv, "profile-info", 'v', ProfileInfoCommand, "01w");
   DEFINE_FUNCTION(theEnv, "profile-reset", 'v', ProfileResetCommand, "00");
   DEFINE_FUNCTION(theEnv, "set-profile-percent-threshold", 'd',
                      SetProfilePercentThresholdCommand, "11n");
   DEFINE_FUNCTION(theEnv, "get-profile-percent-threshold", 'd',
                      GetProfilePercentThresholdCommand, "00");

   /* Every timed function and construct keeps its figures in its own
      user-data list under this record's id. */
   theData->ProfileDataRecord.createUserData = CreateProfileData;
   theData->ProfileDataRecord.deleteUserData = DeleteProfileData;
   theData->ProfileDataID = (unsigned char) InstallUserDataRecord(theEnv, &theData->ProfileDataRecord);

   EnvAddClearFunction(theEnv, "profile", ProfileClearFunction, 0);
  }

/* The type descriptors belong to their modules, which do not release their
   user data; the profile records in them go here. The external functions
   release theirs with the function registry. */
static void DeallocateProfileData(void *theEnv)
  {
   unsigned char profileID = ProfileData(theEnv)->ProfileDataID;

   for (int i = 0; i < MAXIMUM_PRIMITIVES; i++)
     {
      struct entityRecord *theRecord = EvaluationData(theEnv)->PrimitiveTable[i];
      if (theRecord != nullptr) theRecord->usrData = DeleteUserData(theEnv, profileID, theRecord->usrData);
     }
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

void StartProfileActivation(void *theEnv, struct profileFrameInfo *theFrame,
                            struct userData **theList)
  {
   struct profileData *theData = ProfileData(theEnv);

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

void EndProfileActivation(void *theEnv, struct profileFrameInfo *theFrame)
  {
   struct profileData *theData = ProfileData(theEnv);

   double endTime = gentime();
   struct constructProfileInfo *active = theData->ActiveProfileFrame;
   /* Activations nest: the one ending is the innermost, made active when
      it started and again when its last inner activation ended. */
   VORTE_ASSERT(active != nullptr);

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

/***************************/
/* Switching               */
/***************************/

/* Switching on starts a new period; only "off" adds the running period to
   the total. */
intBool Profile(void *theEnv, const char *argument)
  {
   struct profileData *theData = ProfileData(theEnv);

   if (std::strcmp(argument, "user-functions") == 0)
     {
      theData->ProfileStartTime = gentime();
      theData->ProfilingFunctions = TRUE;
      theData->ProfilingConstructs = FALSE;
      theData->LastProfileInfo = USER_FUNCTIONS;
     }
   else if (std::strcmp(argument, "constructs") == 0)
     {
      theData->ProfileStartTime = gentime();
      theData->ProfilingFunctions = FALSE;
      theData->ProfilingConstructs = TRUE;
      theData->LastProfileInfo = CONSTRUCTS_CODE;
     }
   else if (std::strcmp(argument, "off") == 0)
     {
      if (theData->ProfilingFunctions || theData->ProfilingConstructs)
        {
         theData->ProfileEndTime = gentime();
         theData->ProfileTotalTime += theData->ProfileEndTime - theData->ProfileStartTime;
         theData->ProfilingFunctions = FALSE;
         theData->ProfilingConstructs = FALSE;
        }
     }
   else
     { return FALSE; }

   return TRUE;
  }

void ProfileCommand(void *theEnv)
  {
   DATA_OBJECT theValue;

   if (EnvArgCountCheck(theEnv, "profile", EXACTLY, 1) == -1) return;
   if (! EnvArgTypeCheck(theEnv, "profile", 1, SYMBOL, &theValue)) return;

   if (! Profile(theEnv, DOToString(theValue)))
     {
      ExpectedTypeError1(theEnv, "profile", 1,
                         "symbol with value constructs, user-functions, or off");
     }
  }

/***************************/
/* The report              */
/***************************/

static struct constructProfileInfo *ProfileOf(void *theEnv, struct userData *theList)
  {
   return (struct constructProfileInfo *) TestUserData(ProfileData(theEnv)->ProfileDataID, theList);
  }

/* The running period counts as far as it has run, without being ended, so
   that it still counts once when it ends. */
static double ElapsedProfileTime(void *theEnv)
  {
   struct profileData *theData = ProfileData(theEnv);

   if (theData->ProfilingFunctions || theData->ProfilingConstructs)
     { return theData->ProfileTotalTime + (gentime() - theData->ProfileStartTime); }
   return theData->ProfileTotalTime;
  }

/* The column title and its rule of hyphens are padded to 41 characters. */
static void PrintProfileHeader(void *theEnv, const char *column, const char *rule)
  {
   char buffer[64];

   std::snprintf(buffer, sizeof(buffer), "%-41s", column);
   EnvPrintRouter(theEnv, WDISPLAY, buffer);
   EnvPrintRouter(theEnv, WDISPLAY, "Entries         Time           %          Time+Kids     %+Kids\n");
   std::snprintf(buffer, sizeof(buffer), "%-41s", rule);
   EnvPrintRouter(theEnv, WDISPLAY, buffer);
   EnvPrintRouter(theEnv, WDISPLAY, "-------        ------        -----        ---------     ------\n");
  }

/* One row of the report, for an item entered at least once whose share of
   the elapsed time reaches the threshold. */
static void OutputProfileInfo(void *theEnv, const char *itemName,
                              struct constructProfileInfo *profileInfo, double elapsed,
                              struct profileHeading *heading)
  {
   struct profileData *theData = ProfileData(theEnv);
   double percent = 0.0, percentWithKids = 0.0;

   if ((profileInfo == nullptr) || (profileInfo->numberOfEntries == 0)) return;

   if (elapsed != 0.0)
     {
      percent = (profileInfo->totalSelfTime * 100.0) / elapsed;
      if (percent < 0.005) percent = 0.0;
      percentWithKids = (profileInfo->totalWithChildrenTime * 100.0) / elapsed;
      if (percentWithKids < 0.005) percentWithKids = 0.0;
     }
   if (percent < theData->PercentThreshold) return;

   if (heading->banner != nullptr)
     {
      EnvPrintRouter(theEnv, WDISPLAY, heading->banner);
      heading->banner = nullptr;
     }
   if (heading->owner != nullptr)
     {
      EnvPrintRouter(theEnv, WDISPLAY, "\n");
      EnvPrintRouter(theEnv, WDISPLAY, heading->owner);
      EnvPrintRouter(theEnv, WDISPLAY, "\n");
      heading->owner = nullptr;
     }

   if (std::strlen(itemName) >= 40)
     {
      EnvPrintRouter(theEnv, WDISPLAY, itemName);
      EnvPrintRouter(theEnv, WDISPLAY, "\n");
      itemName = "";
     }

   char buffer[512];
   std::snprintf(buffer, sizeof(buffer), theData->OutputString, itemName,
                 profileInfo->numberOfEntries, profileInfo->totalSelfTime, percent,
                 profileInfo->totalWithChildrenTime, percentWithKids);
   EnvPrintRouter(theEnv, WDISPLAY, buffer);
  }

/* What user-function profiling times, in report order: the external
   functions in the order of the function list, then the value types that
   have a type descriptor, by type code. The action gets each item's name
   and the address of its user-data list. */
static void ForEachTimedFunction(void *theEnv,
                                 void (*action)(void *, const char *, struct userData **, void *),
                                 void *context)
  {
   for (struct FunctionDefinition *theFunction = GetFunctionList(theEnv);
        theFunction != nullptr; theFunction = theFunction->next)
     { (*action)(theEnv, ValueToString(theFunction->callFunctionName), &theFunction->usrData, context); }

   for (int i = 0; i < MAXIMUM_PRIMITIVES; i++)
     {
      struct entityRecord *theRecord = EvaluationData(theEnv)->PrimitiveTable[i];
      if (theRecord != nullptr) (*action)(theEnv, theRecord->name, &theRecord->usrData, context);
     }
  }

static void OutputTimedFunction(void *theEnv, const char *name, struct userData **theList, void *context)
  {
   struct functionReport *report = (struct functionReport *) context;
   OutputProfileInfo(theEnv, name, ProfileOf(theEnv, *theList), report->elapsed, &report->heading);
  }

static void OutputUserFunctionsInfo(void *theEnv, double elapsed)
  {
   struct functionReport report = { elapsed, { nullptr, nullptr } };
   ForEachTimedFunction(theEnv, OutputTimedFunction, &report);
  }

/* Each construct of the current module that the walk gives, by name. */
static void OutputModuleConstructs(void *theEnv, void *(*nextFunction)(void *, void *), double elapsed,
                                   struct profileHeading *heading)
  {
   for (void *theConstruct = (*nextFunction)(theEnv, nullptr); theConstruct != nullptr;
        theConstruct = (*nextFunction)(theEnv, theConstruct))
     {
      struct constructHeader *theHeader = (struct constructHeader *) theConstruct;
      OutputProfileInfo(theEnv, GetConstructNameString(theHeader),
                        ProfileOf(theEnv, theHeader->usrData), elapsed, heading);
     }
  }

/* The constructs of the current module, section by section. */
static void OutputConstructsCodeInfo(void *theEnv, double elapsed)
  {
   struct profileHeading heading = { "\n*** Deffunctions ***\n\n", nullptr };
   OutputModuleConstructs(theEnv, EnvGetNextDeffunction, elapsed, &heading);

   heading.banner = "\n*** Defgenerics ***\n";
   for (void *theGeneric = EnvGetNextDefgeneric(theEnv, nullptr); theGeneric != nullptr;
        theGeneric = EnvGetNextDefgeneric(theEnv, theGeneric))
     {
      DEFGENERIC *gfunc = (DEFGENERIC *) theGeneric;
      heading.owner = EnvGetDefgenericName(theEnv, gfunc);
      for (unsigned i = 0; i < gfunc->mcnt; i++)
        {
         char description[METHOD_PROFILE_DESCRIPTION_LENGTH + 1];
         PrintMethod(theEnv, description, sizeof(description), &gfunc->methods[i]);
         OutputProfileInfo(theEnv, description, ProfileOf(theEnv, gfunc->methods[i].usrData), elapsed,
                           &heading);
        }
     }

   heading.banner = "\n*** Defclasses ***\n";
   for (void *theDefclass = EnvGetNextDefclass(theEnv, nullptr); theDefclass != nullptr;
        theDefclass = EnvGetNextDefclass(theEnv, theDefclass))
     {
      heading.owner = GetConstructNameString((struct constructHeader *) theDefclass);
      for (unsigned handlerIndex = EnvGetNextDefmessageHandler(theEnv, theDefclass, 0);
           handlerIndex != 0;
           handlerIndex = EnvGetNextDefmessageHandler(theEnv, theDefclass, handlerIndex))
        {
         struct messageHandler *theHandler = GetDefmessageHandlerPointer(theDefclass, handlerIndex);
         OutputProfileInfo(theEnv, EnvGetDefmessageHandlerName(theEnv, theDefclass, handlerIndex),
                           ProfileOf(theEnv, theHandler->usrData), elapsed, &heading);
        }
     }

   heading.banner = "\n*** Defrules ***\n\n";
   heading.owner = nullptr;
   OutputModuleConstructs(theEnv, EnvGetNextDefrule, elapsed, &heading);
  }

void ProfileInfoCommand(void *theEnv)
  {
   struct profileData *theData = ProfileData(theEnv);
   DATA_OBJECT theValue;

   int argCount = EnvArgCountCheck(theEnv, "profile-info", NO_MORE_THAN, 1);
   if (argCount == -1) return;
   if ((argCount == 1) && (! EnvArgTypeCheck(theEnv, "profile-info", 1, SYMBOL, &theValue))) return;

   double elapsed = ElapsedProfileTime(theEnv);

   if (theData->LastProfileInfo != NO_PROFILE)
     {
      char buffer[128];
      std::snprintf(buffer, sizeof(buffer), "Profile elapsed time = %g seconds\n", elapsed);
      EnvPrintRouter(theEnv, WDISPLAY, buffer);
     }

   if (theData->LastProfileInfo == USER_FUNCTIONS)
     {
      PrintProfileHeader(theEnv, "Function Name", "-------------");
      OutputUserFunctionsInfo(theEnv, elapsed);
     }
   else if (theData->LastProfileInfo == CONSTRUCTS_CODE)
     {
      PrintProfileHeader(theEnv, "Construct Name", "--------------");
      OutputConstructsCodeInfo(theEnv, elapsed);
     }
  }

/***************************/
/* Resetting and clearing  */
/***************************/

/* An activation of the record's item is running while childCall is set:
   its frames will still add to the record when they end, so its running
   state (childCall, startTime) stays and only the figures go. */
static void ResetProfileFigures(struct constructProfileInfo *theInfo)
  {
   if (! theInfo->childCall)
     {
      ResetProfileInfo(theInfo);
      return;
     }
   theInfo->numberOfEntries = 0;
   theInfo->totalSelfTime = 0.0;
   theInfo->totalWithChildrenTime = 0.0;
  }

static void ResetProfileOf(void *theEnv, struct userData *theList)
  {
   struct constructProfileInfo *theInfo = ProfileOf(theEnv, theList);
   if (theInfo != nullptr) ResetProfileFigures(theInfo);
  }

static void ResetModuleConstructs(void *theEnv, void *(*nextFunction)(void *, void *))
  {
   for (void *theConstruct = (*nextFunction)(theEnv, nullptr); theConstruct != nullptr;
        theConstruct = (*nextFunction)(theEnv, theConstruct))
     { ResetProfileOf(theEnv, ((struct constructHeader *) theConstruct)->usrData); }
  }

static void ResetTimedFunction(void *theEnv, const char *, struct userData **theList, void *)
  { ResetProfileOf(theEnv, *theList); }

/* A period running now starts again at the reset: a start time of 0 would
   count everything since the process began. */
void ProfileResetCommand(void *theEnv)
  {
   struct profileData *theData = ProfileData(theEnv);

   if (EnvArgCountCheck(theEnv, "profile-reset", EXACTLY, 0) == -1) return;

   theData->ProfileStartTime =
     (theData->ProfilingFunctions || theData->ProfilingConstructs) ? gentime() : 0.0;
   theData->ProfileEndTime = 0.0;
   theData->ProfileTotalTime = 0.0;
   theData->LastProfileInfo = NO_PROFILE;

   ForEachTimedFunction(theEnv, ResetTimedFunction, nullptr);

   ResetModuleConstructs(theEnv, EnvGetNextDeffunction);

   for (void *theGeneric = EnvGetNextDefgeneric(theEnv, nullptr); theGeneric != nullptr;
        theGeneric = EnvGetNextDefgeneric(theEnv, theGeneric))
     {
      DEFGENERIC *gfunc = (DEFGENERIC *) theGeneric;
      ResetProfileOf(theEnv, gfunc->header.usrData);
      for (unsigned i = 0; i < gfunc->mcnt; i++) ResetProfileOf(theEnv, gfunc->methods[i].usrData);
     }

   for (void *theDefclass = EnvGetNextDefclass(theEnv, nullptr); theDefclass != nullptr;
        theDefclass = EnvGetNextDefclass(theEnv, theDefclass))
     {
      ResetProfileOf(theEnv, ((struct constructHeader *) theDefclass)->usrData);
      for (unsigned handlerIndex = EnvGetNextDefmessageHandler(theEnv, theDefclass, 0);
           handlerIndex != 0;
           handlerIndex = EnvGetNextDefmessageHandler(theEnv, theDefclass, handlerIndex))
        { ResetProfileOf(theEnv, GetDefmessageHandlerPointer(theDefclass, handlerIndex)->usrData); }
     }

   ResetModuleConstructs(theEnv, EnvGetNextDefrule);
  }

/* Removes the profile record from the list, unless an activation of its
   item is still running (the clear itself is one while user functions are
   profiled): that record stays, emptied, for its frames to end on. */
static struct userData *RemoveProfileOf(void *theEnv, struct userData *theList)
  {
   struct constructProfileInfo *theInfo = ProfileOf(theEnv, theList);

   if (theInfo == nullptr) return theList;
   if (theInfo->childCall)
     {
      ResetProfileFigures(theInfo);
      return theList;
     }
   return DeleteUserData(theEnv, ProfileData(theEnv)->ProfileDataID, theList);
  }

static void ClearTimedFunction(void *theEnv, const char *, struct userData **theList, void *)
  { *theList = RemoveProfileOf(theEnv, *theList); }

/* The records of constructs go with their constructs. */
void ProfileClearFunction(void *theEnv)
  {
   ForEachTimedFunction(theEnv, ClearTimedFunction, nullptr);
  }

/***************************/
/* Threshold               */
/***************************/

double SetProfilePercentThreshold(void *theEnv, double value)
  {
   if (! ((value >= 0.0) && (value <= 100.0))) return -1.0;

   return std::exchange(ProfileData(theEnv)->PercentThreshold, value);
  }

double GetProfilePercentThreshold(void *theEnv)
  {
   return ProfileData(theEnv)->PercentThreshold;
  }

double SetProfilePercentThresholdCommand(void *theEnv)
  {
   DATA_OBJECT theValue;

   if (EnvArgCountCheck(theEnv, "set-profile-percent-threshold", EXACTLY, 1) == -1)
     { return GetProfilePercentThreshold(theEnv); }
   if (! EnvArgTypeCheck(theEnv, "set-profile-percent-threshold", 1, NUMBER, &theValue))
     { return GetProfilePercentThreshold(theEnv); }

   double newThreshold = (GetType(theValue) == INTEGER) ? (double) DOToLong(theValue)
                                                        : DOToDouble(theValue);
   if (! ((newThreshold >= 0.0) && (newThreshold <= 100.0)))
     {
      ExpectedTypeError1(theEnv, "set-profile-percent-threshold", 1, "number in the range 0 to 100");
      return -1.0;
     }
   return SetProfilePercentThreshold(theEnv, newThreshold);
  }

double GetProfilePercentThresholdCommand(void *theEnv)
  {
   EnvArgCountCheck(theEnv, "get-profile-percent-threshold", EXACTLY, 0);
   return GetProfilePercentThreshold(theEnv);
  }
