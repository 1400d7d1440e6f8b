/*
 * Attaches extra data items to linked lists, with a table in each environment of the kinds of item
 * that can exist. Installing a record gives its kind an ID, and that ID then selects the record
 * whose callbacks create and delete items. A kind must therefore be installed before items of it
 * are fetched. The lists belong to the callers, who pass in the head.
 */
#include "userdata.h"

void InitializeUserDataData(void *theEnv)
  {
   AllocateEnvironmentData(theEnv, USER_DATA_DATA, sizeof(struct userDataRecordData), nullptr);
  }

int InstallUserDataRecord(void *theEnv, struct userDataRecord *theRecord)
  {
   struct userDataRecordData *theData = UserDataRecordData(theEnv);

   if (theData->UserDataRecordCount >= MAXIMUM_USER_DATA_RECORDS) return -1;

   // The ID is the array slot, so RecordOf can index directly: with two records installed, the
   // third gets ID 2 and the count becomes 3.
   theRecord->dataID = theData->UserDataRecordCount;
   theData->UserDataRecordArray[theData->UserDataRecordCount] = theRecord;
   return theData->UserDataRecordCount++;
  }

static struct userDataRecord *RecordOf(void *theEnv, unsigned char userDataID)
  {
   struct userDataRecordData *theData = UserDataRecordData(theEnv);

   if (userDataID >= theData->UserDataRecordCount) return nullptr;
   return theData->UserDataRecordArray[userDataID];
  }

/* The item of that kind in the list, made and pushed at the head when it is
   missing; none for a kind that was never installed. */
struct userData *FetchUserData(void *theEnv, unsigned char userDataID, struct userData **theList)
  {
   struct userData *theItem = TestUserData(userDataID, *theList);
   if (theItem != nullptr) return theItem;

   struct userDataRecord *theRecord = RecordOf(theEnv, userDataID);
   if (theRecord == nullptr) return nullptr;

   theItem = (struct userData *) (*theRecord->createUserData)(theEnv);
   if (theItem == nullptr) return nullptr;

   // The ID and link are set here, whatever the create callback left in them.
   theItem->dataID = userDataID;
   theItem->next = *theList;
   *theList = theItem;
   return theItem;
  }

struct userData *TestUserData(unsigned char userDataID, struct userData *theList)
  {
   for (; theList != nullptr; theList = theList->next)
     { if (theList->dataID == userDataID) return theList; }
   return nullptr;
  }

static void DeleteUserDataItem(void *theEnv, struct userData *theItem)
  {
   struct userDataRecord *theRecord = RecordOf(theEnv, theItem->dataID);
   if (theRecord != nullptr) (*theRecord->deleteUserData)(theEnv, theItem);
  }

void ClearUserDataList(void *theEnv, struct userData *theList)
  {
   while (theList != nullptr)
     {
      // Read the link first, since the delete callback may free the item.
      struct userData *next = theList->next;
      DeleteUserDataItem(theEnv, theList);
      theList = next;
     }
  }

struct userData *DeleteUserData(void *theEnv, unsigned char userDataID, struct userData *theList)
  {
   // Because link starts at the local head, removing the first item needs no special case; callers
   // must keep the returned head.
   struct userData **link = &theList;

   while ((*link != nullptr) && ((*link)->dataID != userDataID))
     { link = &(*link)->next; }
   if (*link == nullptr) return theList;

   struct userData *theItem = *link;
   *link = theItem->next;
   DeleteUserDataItem(theEnv, theItem);
   return theList;
  }
